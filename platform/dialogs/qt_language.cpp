#include "platform/dialogs/qt_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace plat::dialogs {

bool InstallQtLanguage(const std::string& language) {
  const QLocale locale(QString::fromStdString(language));
  QLocale::setDefault(locale);
  if (locale.language() == QLocale::English || QCoreApplication::instance() == nullptr) return true;
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(locale, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

}  // namespace plat::dialogs
