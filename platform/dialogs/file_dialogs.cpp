#include "platform/dialogs/file_dialogs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QScreen>
#include <QTreeView>
#include <algorithm>

namespace plat::dialogs {

namespace {

// The list's columns as Qt's file model gives them.
constexpr int kColumnSize = 1;
constexpr int kColumnType = 2;
constexpr int kColumnDate = 3;

// What the list calls a folder. Qt's translations lack the word in some languages (French):
// the program's language gives it then.
QString FolderWord() {
  const QString translated =
      QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms");
  if (translated != QLatin1String("Folder")) return translated;
  switch (QLocale().language()) {
    case QLocale::French:
      return QStringLiteral("Dossier");
    case QLocale::German:
      return QStringLiteral("Ordner");
    default:
      return translated;
  }
}

// File types: Qt names them from the shared MIME database, in the default locale's language
// already; folders in the program's language.
class ProgramLanguageIcons : public QFileIconProvider {
 public:
  QString type(const QFileInfo& info) const override {
    if (info.isDir() && !info.isRoot()) return FolderWord();
    return QFileIconProvider::type(info);
  }
};

// Sizes and dates written as the program's language writes them (Qt's model takes the
// machine's locale for both).
class ProgramLanguageList : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DisplayRole &&
        (index.column() == kColumnSize || index.column() == kColumnDate)) {
      if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
        const QModelIndex source = mapToSource(index);
        if (index.column() == kColumnDate) {
          return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        }
        if (files->isDir(source)) return QString();
        return QLocale().formattedDataSize(files->size(source));
      }
    }
    return QIdentityProxyModel::data(index, role);
  }
};

QFileIconProvider& Icons() {
  static ProgramLanguageIcons icons;
  return icons;
}

QString FirstSelected(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return QString();
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.first();
}

}  // namespace

void SpeakProgramLanguage(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setIconProvider(&Icons());
  dialog.setProxyModel(new ProgramLanguageList(&dialog));
  // The columns as wide as the texts of the folder shown (and their titles), once its entries
  // are in; the dialog grows about its centre to show them whole, as far as the screen allows.
  if (auto* files = dialog.findChild<QFileSystemModel*>()) {
    QObject::connect(files, &QFileSystemModel::directoryLoaded, &dialog, [&dialog] {
      auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
      if (details == nullptr) return;
      for (int c : {kColumnSize, kColumnType, kColumnDate}) details->resizeColumnToContents(c);
      const int manque = details->header()->length() - details->viewport()->width();
      if (manque <= 0 || !dialog.isVisible()) return;
      QRect place = dialog.geometry().adjusted(-manque / 2, 0, manque - manque / 2, 0);
      if (const QScreen* ecran = dialog.screen()) {
        const QRect room = ecran->availableGeometry();
        place.setWidth(std::min(place.width(), room.width()));
        place.moveLeft(
            std::max(room.left(), std::min(place.left(), room.right() - place.width() + 1)));
      }
      dialog.setGeometry(place);
    });
  }
}

QString OpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                     const QString& filter) {
  QFileDialog dialog(parent, caption, dir, filter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  SpeakProgramLanguage(dialog);
  return FirstSelected(dialog);
}

QString SaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                     const QString& filter) {
  QFileDialog dialog(parent, caption, dir, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  SpeakProgramLanguage(dialog);
  return FirstSelected(dialog);
}

QString ExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) {
  QFileDialog dialog(parent, caption, dir);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  SpeakProgramLanguage(dialog);
  return FirstSelected(dialog);
}

}  // namespace plat::dialogs
