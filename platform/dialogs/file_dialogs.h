// Qt's file dialogs in the program's language, whatever the machine's: the language a
// program set with InstallQtLanguage (the default locale) gives the dialog's captions (Qt's
// translations) and also its file list: the type of folders and files, the sizes and the
// dates, which Qt would otherwise take from the machine's locale. The dialog is Qt's own,
// never the desktop's, which speaks the desktop's language. Its columns are wide enough for
// their texts.
//
// Each program calls these in place of QFileDialog's static functions, with the same
// arguments; a program that builds its own QFileDialog calls SpeakProgramLanguage on it
// before showing it.
#pragma once

#include <QFileDialog>
#include <QString>

class QWidget;

namespace plat::dialogs {

void SpeakProgramLanguage(QFileDialog& dialog);

QString OpenFileName(QWidget* parent, const QString& caption = QString(),
                     const QString& dir = QString(), const QString& filter = QString());
QString SaveFileName(QWidget* parent, const QString& caption = QString(),
                     const QString& dir = QString(), const QString& filter = QString());
QString ExistingDirectory(QWidget* parent, const QString& caption = QString(),
                          const QString& dir = QString());

}  // namespace plat::dialogs
