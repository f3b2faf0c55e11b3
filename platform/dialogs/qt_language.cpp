/*
 * Makes a language the default locale, then replaces the one translator kept between calls; a
 * failed load still leaves the new locale set and the former translator gone.
 */
#include "platform/dialogs/qt_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace plat::dialogs {

bool InstallQtLanguage(const std::string& language) {
  const QLocale locale(QString::fromStdString(language));
  QLocale::setDefault(locale);
  // A program that changes its language gives up the translations of the one before.
  static QPointer<QTranslator> installed;
  // The application object is the translator's parent, so this pointer turns null if the
  // application deleted it first.
  if (installed != nullptr) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
  }
  if (locale.language() == QLocale::English || QCoreApplication::instance() == nullptr) return true;
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(locale, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  installed = translator;
  return true;
}

}  // namespace plat::dialogs
