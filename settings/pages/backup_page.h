// The backup page: the installer chooses a folder; "backup" writes the file
// "backup_orvale.xml" there, which holds only the XML declaration line, and "restore" reads
// that file back, following its element paths and reacting to the root element "monitoring"
// only. Neither direction copies configuration records.
//
// The page dispatcher opens it for a tree row of the family SAUVEGARDE with the role BACKUP
// (mode 1) or RESTORE (mode 2), and refuses it in restricted mode. The settings tree builds
// no such row.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "suite/requis.h"
#include "settings/pages/page_frame.h"

class QLabel;
class QLineEdit;
class QXmlStreamReader;
struct TTextesPage;
class TFormBackup;

// The French texts of the language ids the page uses.
const TTextesPage* TextesPageBackup();

// What the page asks of the rest of the program, given when it is made: the folder picker,
// true and the chosen folder when the installer confirms.
struct TServicesBackup {
  TRequis<bool(QWidget* page, const std::string& depart, std::string& choisi)> ChoisitRepertoire;
};
// The program's: Qt's folder dialog.
TServicesBackup ServicesBackupParDefaut();

// The file a backup writes into its folder, and its whole content.
inline constexpr const char* kFichierBackup = "backup_orvale.xml";
inline constexpr const char* kContenuBackup =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n";

class TFormBackup : public TPageSaisie {
 public:
  TFormBackup(QWidget* owner, TServicesBackup services);

  // 1 = backup, 2 = restore (set by the dispatcher from the row's role), 0 when neither.
  std::int32_t ModeSauvegarde = 0;
  // The monitoring record a restore acts on: set by nothing, so no record is changed.
  std::int32_t IdMonitoringBackup = 0;
  std::int32_t ProfondeurBackup = 0;
  std::string CheminBackup;
  std::int32_t NbErreursBackup = 0;

  QLabel* LabelRepertoire;
  QLineEdit* EditRep;  // the folder: chosen with BtnSelRep only
  TQSBouton* BtnSelRep;

  // Sets the captions for the current mode (true).
  bool ChargeSaisie();
  // The backup or the restore, by mode.
  bool Execute();
  bool Exporte();
  bool Importe();
  void AppliqueLangue();

  void ButtonOkClick();
  void BtnSelRepClick();

  // The restore's scanner handlers.
  void XmlScannerStartTag(const std::string& nom);
  void XmlScannerEndTag();
  void XmlScannerContent(const std::string& texte);
  void XmlScannerEmptyTag(const std::string& nom);

 protected:
  void FormCreate() override;
  void FormClose(plat::CloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TServicesBackup services_;
  std::string Repertoire() const;
  void Analyse(const std::string& contenu);
};
