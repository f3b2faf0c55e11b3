/*
 * Runs the backup/restore page: the installer picks a folder, and Ok writes the backup file there
 * or reads it back, depending on the page's mode. A restore decodes the file to text, walks it
 * with Qt's XML reader and passes each tag and text to the scanner handlers, which share the
 * current element path and its depth. Both directions reset one error counter at their start, and
 * its value selects the closing message. The mode must be set before the captions are loaded,
 * since they name the operation.
 */
#include "settings/pages/backup_page.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "platform/dialogs/file_dialogs.h"
#include "platform/dialogs/messagebox.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/records/monitoring.h"
#include "suite/skins.h"
#include "suite/text_helpers.h"
#include "suite/traces.h"
#include "settings/pages/page_texts.h"
#include "settings/window/language.h"
#include "settings/window/reglage.h"

using plat::text::FromQString;
using plat::text::ToQString;

namespace {

namespace dlg = plat::dialogs;

// French texts of the language ids this page uses (table places: the file's id - 1).
constexpr TTexteDefaut kLibellesBackup[] = {
    {49, "Sauvegarde"},   {50, "Restauration"},  {51, "Sauvegarder"},
    {52, "Restaurer"},    {98, "Ok"},            {141, "Destination"},
};

// Accented letters are code page 1252 bytes written as hex escapes. A literal is split after an
// escape when the next letter is itself a hex digit: unsplit, "\xE9er" would be read as one longer
// escape.
constexpr TTexteDefaut kMessagesBackup[] = {
    {7, "Annuler"},
    {13, "Impossible de cr\xE9"
         "er le r\xE9pertoire %s"},
    {15, "Op\xE9ration termin\xE9"
         "e"},
    {16, "Erreur de lecture des param\xE8tres"},
    {17, "Erreur"},
    {18, "Restaurer la configuration ?"},
    {24, "Erreur pendant le chargement des param\xE8tres"},
    {27, "Ce r\xE9pertoire n'existe pas. Voulez-vous le cr\xE9"
         "er ?"},
    {28, "R\xE9pertoire introuvable"},
    {49, "Sauvegarde"},
};

constexpr TTextesPage kTextesBackup = TextesPage("backup", kLibellesBackup, kMessagesBackup);

// Message n and label n by the file's numbering.
std::string Message(int n) {
  // The tables count from 0 and the file from 1: Message(14) reads place 13, "Impossible de créer
  // le répertoire %s".
  return MessagePage(n - 1);
}
std::string Libelle(int n) {
  return LibellePage(n - 1);
}

bool DossierExiste(const std::string& dossier) {
  // The error_code overload does not throw for a folder that is missing or cannot be reached; such
  // a folder counts as not existing.
  std::error_code e;
  return std::filesystem::is_directory(plat::paths::Local(dossier), e);
}

// The file's text: UTF-8 when it is valid UTF-8, code page 1252 otherwise (the backup
// declares ISO-8859-1, whose letters code page 1252 shares).
QString DecodeFichier(const std::string& octets) {
  // The decoder remembers whether it met an invalid sequence, so hasError() means something only
  // after the conversion. An "é" stored as the single byte E9 before a plain letter is invalid
  // UTF-8 and sends the whole text to the second decoding.
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString texte = utf8(QByteArrayView(octets.data(), static_cast<qsizetype>(octets.size())));
  if (!utf8.hasError()) return texte;
  return ToQString(octets);
}

}  // namespace

const TTextesPage* TextesPageBackup() {
  return &kTextesBackup;
}

TServicesBackup ServicesBackupParDefaut() {
  return {.ChoisitRepertoire = [](QWidget* page, const std::string& depart, std::string& choisi) {
    // Qt's folder dialog lets the installer create a new folder from it.
    const QString dossier =
        plat::dialogs::ExistingDirectory(page, QString(), ToQString(plat::paths::Local(depart)));
    // Cancelling the dialog gives an empty name: the caller gets false and its variable keeps its
    // value.
    if (dossier.isEmpty()) return false;
    choisi = FromQString(dossier);
    return true;
  }};
}

TFormBackup::TFormBackup(QWidget* owner, TServicesBackup services)
    : TPageSaisie(owner, "Backup/Restore", nullptr, true), services_(std::move(services)) {
  EnregistreTextesPage(&kTextesBackup);
  setObjectName("FormBackup");
  SetCaption("Sauvegarde/restautation");
  resize(640, 400);
  using page_ui::NouveauBouton;
  using page_ui::NouveauLabel;
  using page_ui::NouvelEdit;

  auto* grille = new QGridLayout;
  grille->setHorizontalSpacing(8);
  LabelRepertoire = NouveauLabel(PanelSaisie, "LabelRepertoire", "Destination");
  EditRep = NouvelEdit(PanelSaisie, "EditRep");
  EditRep->setMinimumWidth(360);
  EditRep->setContextMenuPolicy(Qt::NoContextMenu);  // no paste into the folder either
  // Installed on the edit itself, the filter sees the keys before the edit does, which is what
  // lets eventFilter refuse them.
  EditRep->installEventFilter(this);
  BtnSelRep = NouveauBouton(PanelSaisie, "BtnSelRep", "...", 26, 22);
  grille->addWidget(LabelRepertoire, 0, 0);
  grille->addWidget(EditRep, 0, 1);
  grille->addWidget(BtnSelRep, 0, 2);
  // Column 3 holds nothing and takes the spare width, which keeps the label, the edit and the
  // button together on the left.
  grille->setColumnStretch(3, 1);
  auto* colonne = new QVBoxLayout(PanelSaisie);
  colonne->setContentsMargins(10, 12, 10, 8);
  colonne->addLayout(grille);
  colonne->addStretch(1);

  // The page has no changes to keep: Ok runs the operation and is always shown.
  ButtonCancel->hide();
  ButtonOk->show();
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  BtnSelRep->OnClick = [this](QWidget*) { BtnSelRepClick(); };
}

void TFormBackup::FormCreate() {
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  CopieStyleBouton(ButtonOk, BtnSelRep);
  // The name is appended without a separator, so RepExe has to end with one. The folder need not
  // exist yet: Exporte offers to create it.
  EditRep->setText(ToQString(Dossiers.RepExe + "Backups"));
}

void TFormBackup::FormClose(plat::CloseAction& action) {
  action = plat::CloseAction::Free;
}

bool TFormBackup::eventFilter(QObject* watched, QEvent* event) {
  // Every key typed into the folder is refused: only the "..." button changes it.
  if (watched == EditRep &&
      (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod)) {
    // True ends the event here. InputMethod is refused besides KeyPress because composed text, as
    // from an input method editor, arrives without ordinary key presses.
    return true;
  }
  return TPageSaisie::eventFilter(watched, event);
}

// Mode 1 takes labels 50 and 52, "Sauvegarde" for the title and "Sauvegarder" for Ok; mode 2 takes
// 51 and 53, "Restauration" and "Restaurer". A failure while fetching them is reported and the
// result is still true.
bool TFormBackup::ChargeSaisie() {
  try {
    const bool sauvegarde = ModeSauvegarde == 1;
    const std::string titre = Libelle(sauvegarde ? 50 : 51);
    SetCaption(titre);
    LabelForm->setText(ToQString(titre));
    ButtonOk->SetCaption(Libelle(sauvegarde ? 52 : 53));
  } catch (const std::exception&) {
    SignaleMessageAnsi(Message(25), Message(18), 0, false);
  }
  return true;
}

void TFormBackup::AppliqueLangue() {
  LabelRepertoire->setText(ToQString(Libelle(142)));
  // The title and Ok keep naming the operation in the new language.
  ChargeSaisie();
}

std::string TFormBackup::Repertoire() const {
  return FromQString(EditRep->text());
}

void TFormBackup::BtnSelRepClick() {
  std::string choisi;
  if (services_.ChoisitRepertoire(this, Repertoire(), choisi)) {
    EditRep->setText(ToQString(choisi));
  }
}

void TFormBackup::ButtonOkClick() {
  setFocus();
  Execute();
}

bool TFormBackup::Execute() {
  return ModeSauvegarde == 2 ? Importe() : Exporte();
}

// True means the file was written and closed without error. False covers a refused folder
// creation, a folder that could not be created and a write error. A backup already in the folder
// is overwritten without a question.
bool TFormBackup::Exporte() {
  NbErreursBackup = 0;
  const std::string dossier = Repertoire();
  if (!DossierExiste(dossier)) {
    if (dlg::ShowMessage(Message(28), Message(29), dlg::MB_YESNO | dlg::MB_ICONQUESTION) !=
        dlg::IDYES) {
      return false;
    }
    std::error_code e;
    std::filesystem::create_directories(plat::paths::Local(dossier), e);
    // The error code is not looked at: testing the folder again decides whether the creation
    // worked.
    if (!DossierExiste(dossier)) {
      dlg::ShowMessage(RemplitTexte(Message(14), {dossier}), Message(17), dlg::MB_OK);
      return false;
    }
  }
  try {
    const std::string chemin =
        plat::paths::Local(plat::text::Format("%s\\%s", dossier.c_str(), kFichierBackup));
    // Binary mode keeps the content's "\r\n" as it stands; in text mode Windows would write
    // "\r\r\n".
    std::FILE* f = std::fopen(chemin.c_str(), "wb");
    if (f != nullptr) {
      const std::string contenu = kContenuBackup;
      if (std::fwrite(contenu.data(), 1, contenu.size(), f) != contenu.size()) ++NbErreursBackup;
      // Buffered bytes may reach the disk only at the close, so a full disk can show up here after
      // a successful fwrite.
      if (std::fclose(f) != 0) ++NbErreursBackup;
    } else {
      ++NbErreursBackup;
    }
  } catch (const std::exception& e) {
    SignaleMessage(e.what(), "Exportation", 0, false);
    ++NbErreursBackup;
  }
  if (NbErreursBackup == 0) {
    dlg::ShowMessage(Message(16), Message(50), dlg::MB_OK);
    return true;
  }
  dlg::ShowMessage(plat::text::Format("%s: %s", Message(50).c_str(), Message(17).c_str()),
                   Message(50), dlg::MB_OK | dlg::MB_ICONEXCLAMATION);
  return false;
}

// False means only that the installer declined. Once the restore has started the result is true,
// with errors counted in NbErreursBackup and told in the closing message.
bool TFormBackup::Importe() {
  NbErreursBackup = 0;
  if (dlg::ShowMessage(Message(19), Message(8), dlg::MB_YESNO | dlg::MB_ICONQUESTION) !=
      dlg::IDYES) {
    return false;
  }
  try {
    const std::string chemin =
        plat::paths::Local(plat::text::Format("%s\\%s", Repertoire().c_str(), kFichierBackup));
    // A missing or unreadable file reads as an empty document.
    std::ifstream f(chemin, std::ios::binary);
    std::string contenu;
    if (f) contenu.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    Analyse(contenu);
  } catch (const std::exception& e) {
    SignaleMessage(e.what(), "Importation", 0, false);
    ++NbErreursBackup;
  }
  // The tree is rebuilt whether or not errors were counted; the window may be absent.
  if (FormReglage != nullptr) FormReglage->ConstruitArbre(0);
  if (NbErreursBackup != 0) {
    dlg::ShowMessage(Message(17), Message(18), dlg::MB_OK);
  } else {
    dlg::ShowMessage(Message(16), Message(16), dlg::MB_OK | dlg::MB_ICONEXCLAMATION);
  }
  return true;
}

// Turns the reader's tokens into handler calls. For <monitoring><a/></monitoring> the calls are
// StartTag("monitoring"), EmptyTag("a"), EndTag: an empty-element tag changes neither depth nor
// path. Empty content returns at once with no error counted.
void TFormBackup::Analyse(const std::string& contenu) {
  ProfondeurBackup = 0;
  CheminBackup.clear();
  if (contenu.empty()) return;
  const QString texte = DecodeFichier(contenu);
  // The reader is given decoded text, not bytes, so its character offsets index this same string,
  // as the test for "/>" needs.
  QXmlStreamReader xml(texte);
  bool finVide = false;  // the end the reader adds after an empty-element tag
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::StartElement: {
        const std::string nom = FromQString(xml.name().toString());
        // The reader stands just after the tag's ">": "/>" closes an empty-element tag.
        const qint64 fin = xml.characterOffset();
        // In "<a/>" the offset is 4 and texte[2] is "/"; in "<a>" it is 3 and texte[1] is "a". The
        // bounds keep the index inside the text.
        if (fin >= 2 && fin <= texte.size() && texte[fin - 2] == u'/') {
          finVide = true;
          try {
            XmlScannerEmptyTag(nom);
          } catch (const std::exception& e) {
            SignaleMessage(e.what(), "XmlScannerEmptyTag", 0, false);
            ++NbErreursBackup;
          }
        } else {
          // No local catch here, unlike the empty tag and the content: an exception ends the parse
          // and is counted once in Importe.
          XmlScannerStartTag(nom);
        }
        break;
      }
      case QXmlStreamReader::EndElement:
        // Swallows the end that belongs to the empty tag just seen; passing it on would remove the
        // parent's name from the path.
        if (finVide) {
          finVide = false;
        } else {
          XmlScannerEndTag();
        }
        break;
      case QXmlStreamReader::Characters:
        if (!xml.isWhitespace()) {
          try {
            // simplified() trims the text and reduces each run of whitespace to one space.
            XmlScannerContent(FromQString(xml.text().toString().simplified()));
          } catch (const std::exception& e) {
            SignaleMessage(e.what(), "XmlScannerContent", 0, false);
            ++NbErreursBackup;
          }
        }
        break;
      default:
        break;
    }
  }
  // A premature end is accepted because the file Exporte writes has a declaration and no root
  // element, which the reader reports as that error.
  if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
    SignaleMessageAnsi(FromQString(xml.errorString()), "Importation", 0, false);
    ++NbErreursBackup;
  }
}

void TFormBackup::XmlScannerStartTag(const std::string& nom) {
  ++ProfondeurBackup;
  // The path joins the open elements with dots: "a" inside "monitoring" gives "monitoring.a", so
  // the test below matches the root element only.
  CheminBackup = CheminBackup.empty() ? nom : CheminBackup + "." + nom;
  if (CheminBackup == "monitoring") {
    const int i = IndexMonitoring(static_cast<std::uint32_t>(IdMonitoringBackup));
    if (i >= 0) TableMonitorings.ParamMonitorings[i].NbEcrans = 0;
  }
}

void TFormBackup::XmlScannerEndTag() {
  std::string chemin;
  // Keeps the first depth - 1 names: at depth 3, "a.b.c" becomes "a.b". At depth 1 the loop does
  // not run and the path becomes empty.
  for (int n = 1; n <= ProfondeurBackup - 1; ++n) {
    const std::string champ = ExtraitChamp(CheminBackup, ".", n);
    if (champ.empty()) break;
    chemin = chemin.empty() ? champ : chemin + "." + champ;
  }
  CheminBackup = chemin;
  --ProfondeurBackup;
}

void TFormBackup::XmlScannerContent(const std::string&) {}

void TFormBackup::XmlScannerEmptyTag(const std::string&) {}
