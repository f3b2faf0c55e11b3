/*
 * Wires the main window's side tools to their controls and carries out their work.
 * ConnecteOutilsFenetre creates the archive button and the extra "Fichier" items under fixed
 * object names; AppliqueLangueOutils later finds them by those names to change their texts, so the
 * creation must come first. The pane buttons show one of three memos and mark their button through
 * SelectionneBouton. The archive and the multi-site export work directly on files under the
 * folders held in Dossiers, reading the disk and not the open pages. DemarreOutilsFenetre is
 * separate: it relies on timers, so the window's event loop must be running for it to act.
 */
#include "settings/window/main_tools.h"

#include <QAction>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/dialogs/messagebox.h"
#include "platform/forms/memo.h"
#include "platform/paths/paths.h"
#include "platform/process/launcher.h"
#include "platform/process/started.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/recorder.h"
#include "suite/skins.h"
#include "suite/store.h"
#include "settings/window/about.h"
#include "settings/window/language.h"
#include "settings/window/main_window.h"

using plat::text::Format;
using plat::text::ToQString;
namespace fs = std::filesystem;

namespace {

// Both timers of DemarreOutilsFenetre use this delay, so it counts twice before the search opens.
constexpr int kDelaiInitMs = 50;
// Counts the whole file name, extension included: "cameras_v1.dat" takes 14 of the 20.
constexpr std::size_t kLongueurNomArchive = 20;
// The same width as the "%.40s" with which ExporteMultisites writes the address.
constexpr std::size_t kLongueurAdresseMultisites = 40;
constexpr std::size_t kLongueurLigneMultisites = 400;

std::string Libelle(int n, const char* francais) {
  return LibelleOuFrancais(n, francais);
}

void Boite(const std::string& texte, const std::string& titre, unsigned style) {
  plat::dialogs::ShowMessage(texte, titre, style);
}

// The pane shown alone, its button selected.
void MontrePanneau(TFormReglage* f, plat::Memo* memo, TQSBouton* bouton) {
  for (plat::Memo* m : {f->MemoMessages, f->MemoAlarmes, f->MemoJournal}) {
    m->setVisible(m == memo);
  }
  SelectionneBouton(bouton);
}

// A memo keeps its last line in view whenever its text changes.
void SuitDerniereLigne(plat::Memo* memo) {
  // The memo is also the connection's context, so the connection ends with it. The maximum is read
  // again at each change, because added text moves it.
  QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo] {
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
  });
}

// Null until ConnecteOutilsFenetre has created the button, so callers test the result.
TQSBouton* BoutonArchiver(TFormReglage* f) {
  return dynamic_cast<TQSBouton*>(f->findChild<QWidget*>("BoutonArchiver"));
}

// Inserting before MenuQuitter keeps the items in the order of the calls, with Quitter below them.
// The object name is the key AppliqueLangueOutils searches by; the window owns the action.
QAction* NouvelItem(TFormReglage* f, const char* nom, const char* texte) {
  auto* item = new QAction(ToQString(texte), f);
  item->setObjectName(nom);
  f->MenuFichier->insertAction(f->MenuQuitter, item);
  return item;
}

// Drops one trailing slash so that callers can append "/name": "/data/" gives "/data". An empty
// path stays empty.
std::string Dossier(const std::string& chemin) {
  return !chemin.empty() && chemin.back() == '/' ? chemin.substr(0, chemin.size() - 1) : chemin;
}

}  // namespace

// Only direct children of the button's own panel are touched, and those of another type are passed
// over. A null button, or one without a parent, changes nothing.
void SelectionneBouton(TQSBouton* bouton) {
  if (bouton == nullptr || bouton->parentWidget() == nullptr) return;
  for (QObject* o : bouton->parentWidget()->children()) {
    auto* b = dynamic_cast<TQSBouton*>(o);
    if (b == nullptr) continue;
    const bool choisi = b == bouton;
    b->setProperty("kp_tag", choisi ? 1 : 0);
    AppliqueSkinBoutonSelection(b, choisi);
  }
}

void ConnecteOutilsFenetre(TFormReglage* f) {
  // The archive button sits under the pane buttons, in their panel.
  auto* archiver = new TQSBouton(f->PanelBoutons);
  archiver->setObjectName("BoutonArchiver");
  archiver->SetCaption(
      "Archiver les donn\xE9"
      "es");
  // The whole caption shows: the button, and the panel of the pane buttons with it, are as
  // wide as it needs.
  const int largeur = std::max(
      110,
      QFontMetrics(archiver->Font().Font).horizontalAdvance(ToQString(archiver->Caption())) + 16);
  // A caption 130 pixels wide gives a button of 146 and a panel of at least 158; a caption of 60
  // keeps the minimum of 110.
  archiver->setFixedSize(largeur, 26);
  f->PanelBoutons->setFixedWidth(std::max(f->PanelBoutons->width(), largeur + 12));
  archiver->setProperty("kp_tag", 1);
  // Index 3 counts from zero, so three layout items stay above the button. With another kind of
  // layout the button remains a child of the panel but gets no place in the column.
  if (auto* pile = qobject_cast<QVBoxLayout*>(f->PanelBoutons->layout())) {
    pile->insertWidget(3, archiver);
  }
  // 1 is the value SelectionneBouton gives the chosen button.
  f->ButtonHistorique->setProperty("kp_tag", 1);

  // This button goes through the window's virtual operation, while the other two panes are
  // switched here directly.
  f->ButtonMessages->OnClick = [f](QWidget*) { f->ButtonMessagesClick(); };
  f->ButtonAlarmes->OnClick = [f](QWidget*) { MontrePanneau(f, f->MemoAlarmes, f->ButtonAlarmes); };
  f->ButtonHistorique->OnClick = [f](QWidget*) {
    MontrePanneau(f, f->MemoJournal, f->ButtonHistorique);
  };
  archiver->OnClick = [](QWidget*) { ArchiveDonnees(); };
  for (plat::Memo* m : {f->MemoJournal, f->MemoAlarmes, f->MemoMessages}) SuitDerniereLigne(m);

  f->MenuAideF1->setShortcut(QKeySequence(Qt::Key_F1));
  // F1 answers while another window of the application is active, not just the main one.
  f->MenuAideF1->setShortcutContext(Qt::ApplicationShortcut);
  QObject::connect(f->MenuAideF1, &QAction::triggered, f, [f] { OuvreAide(f); });
  QObject::connect(f->MenuAideVersion, &QAction::triggered, f, [f] { AfficheAProposDe(f); });

  QAction* clavier = NouvelItem(f, "Claviervirtuel1", "Clavier virtuel");
  QObject::connect(clavier, &QAction::triggered, f, [] { LanceClavierVirtuel(); });
  QAction* multisites = NouvelItem(f, "Exportationmultisites1", "Exportation multi-sites");
  QObject::connect(multisites, &QAction::triggered, f, [] { ExporteMultisites(); });
  // Leaving without saving is kept hidden, as it does nothing yet.
  QAction* abandon = NouvelItem(f, "MenuAbandon", "Quitter sans sauvegarder");
  abandon->setVisible(false);
}

void AppliqueLangueBoites() {
  namespace d = plat::dialogs;
  struct TBoutons {
    const char* Langue;
    const char* Oui;
    const char* Non;
    const char* Annuler;
  };
  static constexpr TBoutons kBoutons[] = {
      {"Francais", "Oui", "Non", "Annuler"},
      {"English", "Yes", "No", "Cancel"},
      {"Deutsch", "Ja", "Nein", "Abbrechen"},
  };
  // The French row is the default, so a language name that matches no row exactly gets French
  // buttons.
  const TBoutons* b = &kBoutons[0];
  for (const TBoutons& t : kBoutons) {
    if (Dossiers.LangueInterface == t.Langue) b = &t;
  }
  d::SetButtonCaption(d::IDYES, b->Oui);
  d::SetButtonCaption(d::IDNO, b->Non);
  d::SetButtonCaption(d::IDCANCEL, b->Annuler);
  d::SetButtonCaption(d::IDOK, "OK");
}

// Controls are found again by object name at each call. One that does not exist is skipped, so the
// call is harmless before the tools are created.
void AppliqueLangueOutils(TFormReglage* f) {
  AppliqueLangueBoites();
  if (TQSBouton* b = BoutonArchiver(f)) {
    b->SetCaption(Libelle(395,
                          "Archiver les donn\xE9"
                          "es"));
  }
  // The names must equal the object names letter for letter, odd spellings included; a mismatch
  // would leave the item's text unchanged without any message.
  const struct {
    const char* Nom;
    int Id;
    const char* Francais;
  } items[] = {
      {"Claviervirtuel1", 396, "Clavier virtuel"},
      {"Exportationmultisites1", 397, "Exportation multi-sites"},
      {"Rechercjedecamras1", 398, "Recherche de cam\xE9ras"},
  };
  for (const auto& i : items) {
    if (auto* a = f->findChild<QAction*>(i.Nom)) a->setText(ToQString(Libelle(i.Id, i.Francais)));
  }
}

void DemarreOutilsFenetre(TFormReglage* f) {
  // An empty std::function throws when called, so its absence is settled here, before a timer is
  // started.
  if (!f->Modules().RechercheCamerasDemarrage) return;
  QTimer::singleShot(kDelaiInitMs, f, [f] {
    if (TableCameras.NbCameras >= 1) return;
    QTimer::singleShot(kDelaiInitMs, f, [f] {
      // The event loop runs between the two timers and a camera may have been added meanwhile,
      // hence the second test. Both timers have the window as context and do not fire once it is
      // destroyed.
      if (TableCameras.NbCameras < 1) f->Modules().RechercheCamerasDemarrage(f);
    });
  });
}

// The folder of the program folder whose name is this one whatever its case ("documents"
// names the installation's "Documents", as on the file system the programs were made for);
// the name as given when there is none.
namespace {
std::string DossierProgramme(const std::string& nom) {
  std::error_code e;
  // With the error code, a folder that cannot be opened gives an empty loop, and the name is then
  // used as given.
  for (const auto& entree : fs::directory_iterator(plat::paths::Local(Dossiers.RepExe), e)) {
    const std::string trouve = entree.path().filename().string();
    if (plat::text::EqualsNoCase(trouve, nom) && entree.is_directory(e))
      return Dossiers.RepExe + trouve;
  }
  return Dossiers.RepExe + nom;
}
}  // namespace

void OuvreAide(QWidget*) {
  // Only "Francais" selects the French document; the other languages share the English one.
  const char* nom =
      Dossiers.LangueInterface == "Francais" ? "kp9_reglage.pdf" : "kp9_reglage_en.pdf";
  const std::string chemin = DossierProgramme("documents") + "/" + nom;
  const std::string titre = Libelle(348, "Aide");
  if (plat::paths::FileExists(chemin)) {
    plat::process::OpenReported(chemin, titre);
    return;
  }
  Boite(Format("%s:\r\n\r\n%s", MessageOuFrancais(93, "Document introuvable").c_str(),
               chemin.c_str()),
        titre, plat::dialogs::MB_OK);
}

void ArchiveDonnees() {
  const std::string donnees = Dossier(Dossiers.RepDonnees);
  const std::string archives = Dossiers.RepExe + "ARCHIVES";
  std::error_code e;
  // A failure here is not reported by itself: the copies then fail too and the count stays at 0.
  fs::create_directories(plat::paths::Local(archives), e);
  int copies = 0;
  for (const auto& entree : fs::directory_iterator(plat::paths::Local(donnees), e)) {
    const std::string nom = entree.path().filename().string();
    // Names past 20 characters and sub-folders are not archived.
    if (nom.size() > kLongueurNomArchive || !entree.is_regular_file(e)) continue;
    const fs::path cible = fs::path(plat::paths::Local(archives)) / nom;
    std::error_code c;
    // copy_file without options refuses an existing target, so the copy left by an earlier archive
    // has to go first.
    fs::remove(cible, c);
    if (fs::copy_file(entree.path(), cible, c)) ++copies;
  }
  const std::string titre =
      "R\xE9"
      "glages";
  // Zero also covers a data folder with nothing to archive, not just failed copies.
  if (copies == 0) {
    Boite("Erreur d'archivage", titre, plat::dialogs::MB_OK);
  } else {
    Boite(Format("%d fichiers archiv\xE9s dans le r\xE9pertoire ARCHIVES", copies), titre,
          plat::dialogs::MB_OK);
  }
}

// The new list is built in temp.ini: first the kept lines of the old list, then this recorder's
// lines. It replaces multisites.ini only once it is complete and closed.
bool ExporteMultisites() {
  const std::string donnees = Dossier(Dossiers.RepDonnees);
  const std::string liste = donnees + "/multisites.ini";
  const std::string temp = donnees + "/temp.ini";
  std::ofstream sortie(plat::paths::Local(temp), std::ios::binary | std::ios::trunc);
  if (!sortie) return false;  // the list stays as it is
  // Without a recorder the address is empty and the lines become ":label". The next export
  // recognises them by their empty site and replaces them in the same way.
  const std::string adresse =
      TableEnregistreurs.NbEnregistreurs > 0
          ? plat::text::FieldText(TableEnregistreurs.ParamEnregistreurs[0].AdresseIp)
          : "";
  {
    std::ifstream entree(plat::paths::Local(liste), std::ios::binary);
    std::string ligne;
    // A list that does not exist yet skips the loop, and the export then holds this recorder's
    // lines alone.
    while (entree && std::getline(entree, ligne)) {
      if (ligne.size() > kLongueurLigneMultisites) ligne.resize(kLongueurLigneMultisites);
      if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
      const std::size_t deux = ligne.find(':');
      // A line without a colon names no site and is not carried over.
      if (deux == std::string::npos) continue;
      // "siteA:Hall" gives the site "siteA", which is compared with this recorder's address.
      const std::string site = ligne.substr(0, std::min(deux, kLongueurAdresseMultisites));
      if (site == adresse) continue;  // this recorder's lines are written anew below
      sortie << ligne << "\r\n";
    }
  }
  {
    // The records on disk: changes not saved yet are not exported.
    std::ifstream cameras(plat::paths::Local(donnees + "/cameras_v1.dat"), std::ios::binary);
    std::vector<char> r(sizeof(TParamCamera));
    // Records are read one whole size at a time, so an incomplete one at the end of the file is
    // ignored.
    while (cameras.read(r.data(), static_cast<std::streamsize>(r.size()))) {
      // The label is taken from the raw record: a 21-byte field starting at byte 8, written below
      // with at most 20 characters.
      const std::string libelle = plat::text::FieldText(r.data() + 8, 21);
      sortie << Format("%.40s:%.20s\r\n", adresse.c_str(), libelle.c_str());
    }
  }
  // Closing writes out the buffered lines; the copy below reads the file by name and could miss
  // them otherwise.
  sortie.close();
  std::error_code e;
  // The old list must go because copy_file does not overwrite; its reader was closed at the end of
  // its block.
  fs::remove(plat::paths::Local(liste), e);
  const bool ok = fs::copy_file(plat::paths::Local(temp), plat::paths::Local(liste), e);
  fs::remove(plat::paths::Local(temp), e);
  plat::dialogs::PlainMessageBox(
      Format("Le fichier %.200s a \xE9t\xE9 mis \xE0 jour", liste.c_str()), "Exportation",
      plat::dialogs::MB_OK);
  return ok;
}

void LanceClavierVirtuel() {
  const plat::process::StartResult r = plat::process::Start({"./clavier.bat"});
  // Only a successful start leaves a process to reap; a failed one ends here without a message.
  if (r.ok) plat::process::ReapInBackground(r.pid);
}
