/*
 * Fetches a recorder's configuration files, for one recorder or several sites, and puts them in
 * place at the end. Each dialog reads its fields, then asks for files one by one through
 * TransfereFichierConfig, which requests the length before the contents. What arrives goes into a
 * staging folder held by TDepotTelechargement, and later steps read records from there through
 * Lecture, so they follow the new files before these are installed. Valide moves the staged files
 * over the local ones; a failed or cancelled run drops the staging folder, and one site can be
 * dropped alone by its group number.
 */
#include "viewer/app/fenetre/telechargement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include "platform/dialogs/messagebox.h"
#include "platform/forms/sequence.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/passwords.h"
#include "suite/records/alarm.h"
#include "suite/records/camera.h"
#include "suite/records/device.h"
#include "suite/records/holiday.h"
#include "suite/records/map.h"
#include "suite/records/monitoring.h"
#include "suite/records/recipient.h"
#include "suite/records/recorder.h"
#include "suite/records/telecommande.h"
#include "suite/records/till.h"
#include "suite/records/transmitter.h"
#include "suite/records/user.h"
#include "suite/rotating_log.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/core/look_dialog.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/site_model.h"
#include "viewer/playback/query_client.h"

using plat::paths::Local;
using plat::text::FieldText;
using plat::text::Format;
using plat::text::ToQString;
namespace dlg = plat::dialogs;
namespace fs = std::filesystem;

namespace {

// The dialog's download, then, the gauge full, its close with OK a moment later.
template <class D>
plat::TSequence FinitTelechargement(QPointer<D> moi) {
  // False leaves the dialog as TelechargeTout left it: open for another try, or already closed by
  // the operator's answer.
  if (!moi || !moi->TelechargeTout()) co_return;
  co_await plat::PauseSequence(moi->Delais().DelaisTelechargement.AttenteFin);
  // The dialog can be closed and destroyed during the pause; the QPointer is then null and the
  // sequence ends without touching it.
  if (!moi) co_return;
  moi->SetModalResult(plat::mrOk);
  moi->Close();
}

constexpr const char* kCaption = "Enregistreur Vid\xE9o";
// Two literals, because a hex escape takes every hex digit after it: in one piece, the c of the
// second part would be read as part of the character code.
constexpr const char* kTitre =
    "T\xE9l\xE9"
    "chargement";

void Message(const std::string& texte) {
  dlg::ShowMessage(texte, kCaption, dlg::MB_OK);
}

// The hourglass while a download runs; restored once, whichever way the sequence ends.
class CurseurAttente {
 public:
  CurseurAttente() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CurseurAttente() { Restaure(); }
  // Qt stacks override cursors, so each set needs exactly one restore. The flag makes a second
  // call do nothing, which lets callers restore early and leave the destructor to cover the other
  // exits.
  void Restaure() {
    if (actif_) QApplication::restoreOverrideCursor();
    actif_ = false;
  }

 private:
  bool actif_ = true;
};

std::string LitOctets(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  if (!f) return {};
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool EcritOctets(const std::string& chemin, const std::string& octets) {
  std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(octets.data(), static_cast<std::streamsize>(octets.size()));
  // Flushed before the state is tested, as a full disk may show only when the buffered bytes are
  // written out.
  f.flush();
  return static_cast<bool>(f);
}

// Moves a file, copying it when the two folders lie on different file systems.
bool DeplaceFichier(const std::string& source, const std::string& cible) {
  // A rename replaces an existing target in one step. Any failure of it leads to the copy; if that
  // fails too, the source stays where it was and still belongs to the caller.
  if (::rename(source.c_str(), cible.c_str()) == 0) return true;
  std::error_code e;
  fs::copy_file(source, cible, fs::copy_options::overwrite_existing, e);
  if (e) return false;
  ::unlink(source.c_str());
  return true;
}

// Every record of a record file read whole, in order (a short tail is dropped).
template <class T>
std::vector<T> LitEnregistrements(const std::string& chemin) {
  // T must be a plain fixed-size record, as the bytes are read straight into it. With 100-byte
  // records, a 250-byte file gives two and its last 50 bytes are ignored. A missing file yields an
  // empty list, as does the empty path Lecture gives for a file staged for removal.
  std::vector<T> liste;
  if (chemin.empty()) return liste;
  std::ifstream f(chemin, std::ios::binary);
  T r;
  while (f.read(reinterpret_cast<char*>(&r), sizeof r)) liste.push_back(r);
  return liste;
}

// Local copy of a file of a kind for the single recorder.
std::string CibleLocale(const std::string& nom, int genre) {
  // An unknown kind gives an empty path, which TelechargeFichier answers with -1.
  switch (genre) {
    case kConfigDonnees:
      return Local(Format("%.200s\\%.30s", Dossiers.RepDonnees.c_str(), nom.c_str()));
    case kConfigProgramme:
      return Local(Format("%.200s\\%.30s", Dossiers.RepExe.c_str(), nom.c_str()));
    case kConfigPlan:
      return Local(Format("%.200s\\%.30s", Dossiers.RepPlans.c_str(), nom.c_str()));
    case kConfigBouton:
      return Local(Format("%.200s\\%.30s", Dossiers.RepBoutons.c_str(), nom.c_str()));
    case kConfigConsigne:
      return Local(Format("%.200s\\%.30s", Dossiers.RepConsignes.c_str(), nom.c_str()));
    default:
      return {};
  }
}

// Local copy of a file of a kind for one site of the multi-site download.
std::string CibleLocaleSite(const std::string& nom, const std::string& site, int genre,
                            bool commun) {
  // With commun, a data file goes to the shared data folder instead of the site's own, as done for
  // the look file and its logo. There is no case for instruction files, so their path comes out
  // empty.
  switch (genre) {
    case kConfigDonnees:
      if (commun) return Local(Format("%.200s\\%.30s", Dossiers.RepDonnees.c_str(), nom.c_str()));
      return Local(
          Format("%.200s\\%.20s\\%.30s", Dossiers.RepDonnees.c_str(), site.c_str(), nom.c_str()));
    case kConfigProgramme:
      return Local(Format("%.200s\\%.30s", Dossiers.RepExe.c_str(), nom.c_str()));
    case kConfigPlan:
      return Local(Format("%.200s\\%.30s\\PLANS\\%.20s", Dossiers.RepDonnees.c_str(), site.c_str(),
                          nom.c_str()));
    case kConfigBouton:
      return Local(Format("%.200s\\%.30s\\BOUTONS\\%.20s", Dossiers.RepDonnees.c_str(),
                          site.c_str(), nom.c_str()));
    default:
      return {};
  }
}

void JournalRefus(const std::string& nom) {
  EcritLogRedirorurazur("Telechargement : nom de fichier refuse " + nom.substr(0, 60), 0);
}

// A recorder that answered, but not with the file: what went wrong, for the operator.
std::string MessageReponseIncorrecte(const std::string& nom, const std::string& motif) {
  return Format("R\xE9ponse incorrecte de l'enregistreur (%.30s) : %.100s", nom.c_str(),
                motif.c_str());
}

void JournalReponseIncorrecte(const std::string& nom, const std::string& motif) {
  EcritLogRedirorurazur(Format("Telechargement : reponse incorrecte pour %.30s : %.100s",
                               nom.c_str(), motif.c_str()),
                        0);
}

// Pictures and instruction files named by records of the recorder (text fields).
std::vector<std::string> NomsImagesPlan(const TParamPlan& plan) {
  std::vector<std::string> noms;
  noms.push_back(FieldText(plan.CheminImage, 40));
  return noms;
}

}  // namespace

std::string CheminDistantConfig(const std::string& nom, int genre) {
  switch (genre) {
    case kConfigDonnees:
      return Format(".\\DONNEES\\%.30s", nom.c_str());
    case kConfigProgramme:
      return Format(".\\%.30s", nom.c_str());
    case kConfigPlan:
      return Format(".\\DONNEES\\PLANS\\%.30s", nom.c_str());
    case kConfigBouton:
      return Format(".\\DONNEES\\BOUTONS\\%.30s", nom.c_str());
    case kConfigConsigne:
      return Format(".\\DONNEES\\CONSIGNES\\%.30s", nom.c_str());
    default:
      return {};
  }
}

// ---- Staging --------------------------------------------------------------------------------

std::string DossierDepotTelechargement() {
  return Local(Format("%.200s\\DONNEES.TELECHARGEMENT", Dossiers.RepExe.c_str()));
}

// The folder name is the same for each instance, so two must not live at once: the second would
// delete the first one's copies. create_directories returns true only when it makes the folder, so
// remains of an earlier run that could not be removed leave pret_ false, and no file is accepted.
TDepotTelechargement::TDepotTelechargement() : dossier_(DossierDepotTelechargement()) {
  std::error_code e;
  fs::remove_all(dossier_, e);
  pret_ = fs::create_directories(dossier_, e);
}

TDepotTelechargement::~TDepotTelechargement() {
  Abandonne();
}

TDepotTelechargement::TEntree* TDepotTelechargement::Trouve(const std::string& cible) {
  for (TEntree& e : entrees_) {
    if (e.cible == cible) return &e;
  }
  return nullptr;
}

std::string TDepotTelechargement::NouvelleCopie() {
  return dossier_ + "/" + std::to_string(++compteur_);
}

// Takes over the received file on success; on false it stays with the caller, who deletes it. The
// new copy is moved in before the old one is deleted, so a failed move leaves an earlier entry
// intact. A target staged twice keeps one entry, with the latest copy and group.
bool TDepotTelechargement::Depose(const std::string& cible, const std::string& fichierRecu,
                                  int groupe) {
  if (!pret_ || cible.empty()) return false;
  const std::string copie = NouvelleCopie();
  if (!DeplaceFichier(fichierRecu, copie)) return false;
  if (TEntree* e = Trouve(cible)) {
    if (!e->copie.empty()) ::unlink(e->copie.c_str());
    e->copie = copie;
    e->groupe = groupe;
  } else {
    entrees_.push_back({cible, copie, groupe});
  }
  return true;
}

bool TDepotTelechargement::DeposeOctets(const std::string& cible, const std::string& octets,
                                        int groupe) {
  if (!pret_ || cible.empty()) return false;
  // One working name is enough, since Depose renames it to a number right after. Empty bytes still
  // stage a file of zero length, which is not the same as Supprime.
  const std::string temporaire = dossier_ + "/ecriture";
  if (!EcritOctets(temporaire, octets)) return false;
  return Depose(cible, temporaire, groupe);
}

// Stages a removal: an entry whose copy is empty. The local file stays until Valide.
void TDepotTelechargement::Supprime(const std::string& cible, int groupe) {
  if (cible.empty()) return;
  if (TEntree* e = Trouve(cible)) {
    if (!e->copie.empty()) ::unlink(e->copie.c_str());
    e->copie.clear();
    e->groupe = groupe;
  } else {
    entrees_.push_back({cible, std::string(), groupe});
  }
}

// Three answers are possible: the staged copy, an empty path when the target is staged for
// removal, or the target itself when this download has not touched it. After Supprime on the maps
// file, for example, LitEnregistrements reads no map, though the old file is still on disk.
std::string TDepotTelechargement::Lecture(const std::string& cible) const {
  for (const TEntree& e : entrees_) {
    if (e.cible == cible) return e.copie;
  }
  return cible;
}

// Forgets the group's removals as well as its copies, so the local files they aimed at stay as
// they were.
void TDepotTelechargement::AbandonneGroupe(int groupe) {
  std::vector<TEntree> gardees;
  for (TEntree& e : entrees_) {
    if (e.groupe == groupe) {
      if (!e.copie.empty()) ::unlink(e.copie.c_str());
    } else {
      gardees.push_back(e);
    }
  }
  entrees_.swap(gardees);
}

bool TDepotTelechargement::Valide() {
  // Goes through all entries even after one fails, and returns false at the end. Targets moved
  // before a failure stay moved, so this is not one atomic step.
  bool tout = true;
  for (const TEntree& e : entrees_) {
    std::error_code err;
    if (e.copie.empty()) {
      fs::remove(e.cible, err);
      continue;
    }
    // A site's picture folders may not exist yet; without them neither the rename nor the copy
    // could create the file.
    fs::create_directories(fs::path(e.cible).parent_path(), err);
    if (!DeplaceFichier(e.copie, e.cible)) {
      EcritLogRedirorurazur("Telechargement : mise en place impossible " + e.cible, 0);
      tout = false;
    }
  }
  entrees_.clear();
  Abandonne();
  return tout;
}

// Can be called more than once: Valide, TelechargeTout and the destructor may each come here. Once
// the folder is removed, the object accepts no new file.
void TDepotTelechargement::Abandonne() {
  entrees_.clear();
  if (dossier_.empty()) return;
  std::error_code e;
  fs::remove_all(dossier_, e);
  pret_ = false;
}

// ---- One transfer ---------------------------------------------------------------------------

std::int64_t LongueurMaxConfig(const std::string& cheminDistant) {
  // A record file holds at most its table's records.
  static const TTypeEnregistrement* const kTypes[] = {&TableEnregistreurs.TypeEnregistreurs,
                                                      &TableCameras.TypeCameras,
                                                      &TableFeries.TypeFeries,
                                                      &TableMonitorings.TypeMonitorings,
                                                      &TablePeripheriques.TypePeripheriques,
                                                      &TableUtilisateurs.TypeUtilisateurs,
                                                      &TableCaisses.TypeCaisses,
                                                      &TableAcces.TypeAcces,
                                                      &TableMesures.TypeMesures,
                                                      &TableAlarmes.TypeAlarmes,
                                                      &TableTransmetteurs.TypeTransmetteurs,
                                                      &TableDestinataires.TypeDestinataires,
                                                      &TablePlans.TypePlans,
                                                      &TableTelecommandes.TypeTelecommandes};
  constexpr std::string_view kDonnees = ".\\DONNEES\\";
  // Only data files can match a record type. A map picture such as .\DONNEES\PLANS\a.bmp has the
  // prefix too, but PLANS\a.bmp is then compared whole with the tables' file names, so it falls to
  // the general limit like the program files.
  if (cheminDistant.rfind(kDonnees, 0) == 0) {
    const std::string nom = cheminDistant.substr(kDonnees.size());
    // Size times capacity, worked out in 64 bits so the product does not wrap: 200-byte records in
    // a table of 64 allow 12800 bytes.
    for (const TTypeEnregistrement* t : kTypes) {
      if (nom == t->NomFichier)
        return static_cast<std::int64_t>(t->Taille) * static_cast<std::int64_t>(t->Capacite);
    }
  }
  return kLongueurMaxFichierConfig;
}

TIssueTransfert TransfereFichierConfig(const TDelaisViewer& delais, const TModeleSites& sites,
                                       const std::string& cheminDistant, std::int32_t genreFichier,
                                       std::string& fichierRecu, std::string* motif) {
  // Both requests leave their reply at this one path: first the header, then the contents over it.
  // The caller owns the file only when the result is Recu.
  fichierRecu = Local(FichierTemporaireMagneto(kFichierTaille, 0));
  const std::string recu = fichierRecu;
  // The query client's file is only a step on the way: whatever the outcome but a received
  // file (which the caller moves into the staging folder), nothing is left of it.
  auto issue = [&](TIssueTransfert i, std::string texte = {}) {
    if (i != TIssueTransfert::Recu) ::unlink(recu.c_str());
    // Rewritten for each outcome, empty unless the reply was wrong, so a caller that reuses its
    // string for several files does not show an old reason.
    if (motif != nullptr) *motif = std::move(texte);
    return i;
  };
  bool sansConnexion = false;
  const std::int32_t entete =
      RecupereFichier(delais, sites, cheminDistant, kFichierInfo, 0, sites.AdresseEnregistreur,
                      Modes.PortVideo, 0, sansConnexion);
  if (sansConnexion) return issue(TIssueTransfert::SansConnexion);
  if (entete != 0) return issue(TIssueTransfert::SansDonnees);
  // The header is three little-endian 32-bit integers; the third is the file's length. A
  // shorter reply gives no length at all.
  const std::string tete = LitOctets(recu);
  if (tete.size() < 12) {
    return issue(TIssueTransfert::ReponseIncorrecte,
                 "en-t\xEAte de fichier sans longueur");
  }
  std::int32_t longueur = 0;
  // Bytes 8 to 11 are copied out, which avoids an unaligned read. With 10 27 00 00 in hexadecimal
  // there, the length is 10000.
  std::memcpy(&longueur, tete.data() + 8, 4);
  // Zero or a negative length means the recorder has no such file; callers then stage the removal
  // of the local copy.
  if (longueur < 1) return issue(TIssueTransfert::Absent);
  // No more is written than such a file can hold: a wrong length is refused before any byte
  // of the file is asked for.
  const std::int64_t maximum = LongueurMaxConfig(cheminDistant);
  if (longueur > maximum) {
    return issue(TIssueTransfert::ReponseIncorrecte,
                 Format("%d octets annonc\xE9s, %lld au plus pour ce fichier", longueur,
                        static_cast<long long>(maximum)));
  }

  const std::int32_t fichier =
      RecupereFichier(delais, sites, cheminDistant, genreFichier, 0, sites.AdresseEnregistreur,
                      Modes.PortVideo, longueur, sansConnexion);
  if (sansConnexion) return issue(TIssueTransfert::SansConnexion);
  if (fichier != 0) return issue(TIssueTransfert::SansDonnees);
  // A reply cut short (the recorder closed or went silent) would give a torn record file.
  struct stat etat {};
  if (::stat(recu.c_str(), &etat) != 0) return issue(TIssueTransfert::SansDonnees);
  // The size must match exactly: for 10000 bytes announced, 9999 are refused, and so are 10001.
  if (etat.st_size != longueur) {
    return issue(TIssueTransfert::ReponseIncorrecte,
                 Format("%lld octets re\xE7us sur %d annonc\xE9s",
                        static_cast<long long>(etat.st_size), longueur));
  }
  return issue(TIssueTransfert::Recu);
}

std::string FiltreUtilisateursHeberges(const std::string& recu, TParamUtilisateur& utilisateur) {
  // On entry the password field of utilisateur is compared as plain text, so it must hold what was
  // typed, not the enciphered form. Both strings are taken out first because utilisateur is
  // overwritten on a match.
  const std::string login = FieldText(utilisateur.Login, 20);
  const std::string tape = FieldText(utilisateur.MotDePasse, 20);
  constexpr std::size_t kTaille = sizeof(TParamUtilisateur);
  // Walks whole records only. The first record whose login and deciphered password both match is
  // the only one returned, so a list of 30 users comes down to one record. Without a match the
  // result is empty and utilisateur is unchanged.
  for (std::size_t pos = 0; pos + kTaille <= recu.size(); pos += kTaille) {
    TParamUtilisateur r;
    std::memcpy(&r, recu.data() + pos, kTaille);
    if (FieldText(r.Login, sizeof r.Login) != login) continue;
    char clair[kTailleChampMotDePasse];
    DechiffreMotDePasse(r.MotDePasse, clair);
    if (FieldText(clair, sizeof clair) != tape) continue;
    ChiffreMotDePasse(clair, r.MotDePasse);
    // From here the caller's user is the recorder's full record, with the password enciphered.
    utilisateur = r;
    return std::string(reinterpret_cast<const char*>(&r), kTaille);
  }
  return {};
}

// ---- One recorder ---------------------------------------------------------------------------

TDTelechargement::TDTelechargement(QWidget* owner, TModeleSites& sites, const TDelaisViewer& delais,
                                   TResolveurAdresse resoudre)
    : plat::Form(owner), sites_(sites), delais_(delais), resoudre_(std::move(resoudre)) {
  setObjectName("DTelechargement");
  SetCaption(kTitre);
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  auto* colonne = new QVBoxLayout(this);
  colonne->setContentsMargins(6, 6, 6, 6);
  PanelTitre = new TPanel(this);
  PanelTitre->setObjectName("PanelTitre");
  PanelTitre->SetCaption(std::string("   ") + kTitre);
  PanelTitre->setFixedHeight(24);
  colonne->addWidget(PanelTitre);

  auto* groupe = new QGroupBox(ToQString("Serveur orvaleKP9 "), this);
  groupe->setObjectName("GroupeServeur");
  auto* grille = new QGridLayout(groupe);
  grille->addWidget(new QLabel(ToQString("Adresse ip"), groupe), 0, 0);
  AdresseIP = new QLineEdit(groupe);
  AdresseIP->setObjectName("AdresseIP");
  AdresseIP->setMaxLength(39);
  grille->addWidget(AdresseIP, 0, 1);
  grille->addWidget(new QLabel(ToQString("Port"), groupe), 1, 0);
  Port = new QLineEdit(groupe);
  Port->setObjectName("Port");
  Port->setMaxLength(5);
  grille->addWidget(Port, 1, 1);
  FlagLocal = new QRadioButton(ToQString("R\xE9seau local"), groupe);
  FlagLocal->setObjectName("FlagLocal");
  FlagLocal->setChecked(true);
  grille->addWidget(FlagLocal, 2, 0);
  FlagAdsl = new QRadioButton(ToQString("ADSL"), groupe);
  FlagAdsl->setObjectName("FlagAdsl");
  grille->addWidget(FlagAdsl, 2, 1);
  FlagRecupImages = new QCheckBox(ToQString("R\xE9"
                                            "cup\xE9rer les images"),
                                  groupe);
  FlagRecupImages->setObjectName("FlagRecupImages");
  FlagRecupImages->setChecked(true);
  // Hidden because the local network is chosen at the start, where pictures are fetched whatever
  // the box says; the ADSL choice shows it.
  FlagRecupImages->hide();
  grille->addWidget(FlagRecupImages, 3, 0, 1, 2);
  colonne->addWidget(groupe);

  Jauge = new QProgressBar(this);
  Jauge->setObjectName("Jauge");
  Jauge->setRange(0, 10);
  Jauge->setValue(0);
  colonne->addWidget(Jauge);

  auto* ligne = new QHBoxLayout;
  QSBouton1 = new TQSBouton(this);
  QSBouton1->setObjectName("QSBouton1");
  QSBouton1->SetCaption("OK");
  QSBouton1->setFixedSize(90, 30);
  QSBouton2 = new TQSBouton(this);
  QSBouton2->setObjectName("QSBouton2");
  QSBouton2->SetCaption("Annuler");
  QSBouton2->setFixedSize(90, 30);
  ligne->addStretch();
  ligne->addWidget(QSBouton1);
  ligne->addWidget(QSBouton2);
  ligne->addStretch();
  colonne->addLayout(ligne);
  QSBouton1->OnClick = [this](QWidget* s) { QSBouton1Click(s); };
  QSBouton2->OnClick = [this](QWidget* s) { QSBouton2Click(s); };
  connect(FlagLocal, &QRadioButton::clicked, this, [this] { FlagLocalClick(); });
  connect(FlagAdsl, &QRadioButton::clicked, this, [this] { FlagAdslClick(); });

  TimerInit.setObjectName("TimerInit");
  TimerInit.setInterval(10);
  TimerInit.setSingleShot(true);
  connect(&TimerInit, &QTimer::timeout, this, [this] { TimerInitTimer(); });
}

void TDTelechargement::FormCreate() {
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, ColorToQColor(LookCommun.LookCouleurFond));
  setPalette(p);
  // The fields show the recorder at once, so that the dialog never opens empty; the timer
  // fills them again as the form does.
  TimerInitTimer();
  TimerInit.start();
}

void TDTelechargement::TimerInitTimer() {
  TimerInit.stop();
  AdresseIP->setText(ToQString(sites_.AdresseEnregistreur));
  // A port below 1 counts as not set and 6000 is proposed: PortVideo 0 shows 6000, 7000 shows
  // 7000.
  Port->setText(
      QString::fromLatin1(Modes.PortVideo < 1 ? "6000" : Format("%d", Modes.PortVideo).c_str()));
}

void TDTelechargement::keyPressEvent(QKeyEvent* event) {
  // Escape closes without downloading and without the cancel flag; Enter is "OK".
  if (event->key() == Qt::Key_Escape) {
    Close();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    QSBouton1Click(QSBouton1);
    return;
  }
  plat::Form::keyPressEvent(event);
}

void TDTelechargement::FlagLocalClick() {
  FlagRecupImages->hide();
}

void TDTelechargement::FlagAdslClick() {
  FlagRecupImages->show();
}

void TDTelechargement::QSBouton2Click(QWidget*) {
  // This flag tells a cancel from other ways of closing; TelechargeTout sets it back to 0 at each
  // start.
  Etat.TelechargementAnnule = 1;
  SetModalResult(plat::mrCancel);
  Close();
}

void TDTelechargement::AvanceJauge() {
  // The number of files is not known beforehand, so the gauge wraps: at 10 it goes to 0 and then
  // shows 1. repaint draws it now instead of waiting for the event loop.
  if (Jauge->value() >= Jauge->maximum()) Jauge->setValue(0);
  Jauge->setValue(Jauge->value() + 1);
  repaint();
}

void TDTelechargement::LitDebutLook() {
  AppliqueCouleursBouton(QSBouton1);
  AppliqueCouleursBouton(QSBouton2);
  // Starts again from the default look, not from the one in use, before the file is read over it.
  // The file is the staged one when it has just been received; if it is staged for removal the
  // path is empty and the defaults stand.
  LookValeursParDefaut();
  TLook look = LookCourant();
  const std::string chemin =
      depot_ != nullptr ? depot_->Lecture(CheminFichierLook()) : CheminFichierLook();
  if (!chemin.empty()) LitFichierLook(chemin, look, 5);
  AffecteLook(look);
}

int TDTelechargement::TelechargeFichier(const std::string& nom, int genre, bool silencieux) {
  const std::string distant = CheminDistantConfig(nom, genre);
  const std::string cible = CibleLocale(nom, genre);
  // Returns 0 to go on with the next file and -1 to stop the download. A refused name is only
  // passed over, and an empty one, as from a record without a picture, is not even logged.
  if (distant.empty() || cible.empty() || depot_ == nullptr) return -1;
  if (!NomLogoSimple(nom)) {
    if (!nom.empty()) JournalRefus(nom);
    return 0;
  }
  std::string recu, motif;
  switch (TransfereFichierConfig(delais_, sites_, distant, kFichierTaille, recu, &motif)) {
    case TIssueTransfert::Absent:
      AvanceJauge();
      // The recorder has no such file, so the local copy must go too, or the viewer would keep
      // working with a configuration the recorder does not have.
      depot_->Supprime(cible);
      return 0;
    case TIssueTransfert::Recu:
      AvanceJauge();
      // A failure here means the staging folder could not take the file. It stops the download
      // even for a silent file, and the received file, still owned here, is deleted.
      if (!depot_->Depose(cible, recu)) {
        ::unlink(recu.c_str());
        Message(Format("Serveur injoignable (%.30s)", nom.c_str()));
        return -1;
      }
      return 0;
    case TIssueTransfert::SansDonnees:
      AvanceJauge();
      // silencieux covers a file the recorder did not send: the local copy is kept and the
      // download goes on. The same holds for a wrong reply below, but not for a lost connection,
      // which stops the download in either mode.
      if (silencieux) return 0;
      Message(Format("Serveur injoignable (%.30s)", nom.c_str()));
      return -1;
    case TIssueTransfert::ReponseIncorrecte:
      AvanceJauge();
      JournalReponseIncorrecte(nom, motif);
      if (silencieux) return 0;
      Message(MessageReponseIncorrecte(nom, motif));
      return -1;
    case TIssueTransfert::SansConnexion:
      break;
  }
  Message("Serveur injoignable");
  return -1;
}

int TDTelechargement::TelechargeFichiersHeberges() {
  const std::string cameras = "cameras_v1.dat";
  const std::string utilisateurs = "utilisateurs_v1.dat";
  std::string recu, motif;
  // The cameras have their own request kind and are required: a failure stops the download. If the
  // recorder has none, the function ends with success and the users file is not requested.
  switch (TransfereFichierConfig(delais_, sites_, CheminDistantConfig(cameras, kConfigDonnees),
                                 kFichierCamHeb, recu, &motif)) {
    case TIssueTransfert::Absent:
      depot_->Supprime(CibleLocale(cameras, kConfigDonnees));
      return 0;
    case TIssueTransfert::SansConnexion:
      Message("Serveur injoignable");
      return -1;
    case TIssueTransfert::SansDonnees:
      AvanceJauge();
      Message(Format("Serveur injoignable (%.30s)", cameras.c_str()));
      return -1;
    case TIssueTransfert::ReponseIncorrecte:
      AvanceJauge();
      JournalReponseIncorrecte(cameras, motif);
      Message(MessageReponseIncorrecte(cameras, motif));
      return -1;
    case TIssueTransfert::Recu:
      AvanceJauge();
      if (!depot_->Depose(CibleLocale(cameras, kConfigDonnees), recu)) {
        ::unlink(recu.c_str());
        Message(Format("Serveur injoignable (%.30s)", cameras.c_str()));
        return -1;
      }
      break;
  }
  const std::string cible = CibleLocale(utilisateurs, kConfigDonnees);
  // Less strict than the cameras: of the failed transfers, only a lost connection stops the
  // download.
  switch (TransfereFichierConfig(delais_, sites_, CheminDistantConfig(utilisateurs, kConfigDonnees),
                                 kFichierTaille, recu, &motif)) {
    case TIssueTransfert::Absent:
      AvanceJauge();
      depot_->Supprime(cible);
      return 0;
    case TIssueTransfert::SansConnexion:
      Message("Serveur injoignable");
      return -1;
    case TIssueTransfert::ReponseIncorrecte:
      JournalReponseIncorrecte(utilisateurs, motif);
      [[fallthrough]];
    case TIssueTransfert::SansDonnees:
      // The users file did not come: the local copy and the current user stay as they are.
      AvanceJauge();
      return 0;
    case TIssueTransfert::Recu:
      AvanceJauge();
      break;
  }
  // Only the record matching the current user is staged, not the received list. When none matches,
  // the bytes are empty and the users file becomes an empty one. The received file was only read,
  // so it is deleted here.
  depot_->DeposeOctets(cible,
                       FiltreUtilisateursHeberges(LitOctets(recu), sites_.UtilisateurCourant));
  ::unlink(recu.c_str());
  return 0;
}

void TDTelechargement::FichiersImages(bool& arret) {
  arret = false;
  // Only the maps file can set arret and, as it is silent, that takes a lost connection or a
  // failed staging. The results of the pictures are ignored: one that does not come leaves the
  // rest going on.
  if (TelechargeFichier("plans_v1.dat", kConfigDonnees, true) != 0) {
    arret = true;
    return;
  }
  const auto cameras =
      LitEnregistrements<TParamCamera>(depot_->Lecture(CibleLocale("cameras_v1.dat", 0)));
  for (const TParamCamera& c : cameras) {
    TelechargeFichier(Format("%.30s.bmp", FieldText(c.Libelle, sizeof c.Libelle).c_str()),
                      kConfigDonnees, true);
  }
  const auto plans =
      LitEnregistrements<TParamPlan>(depot_->Lecture(CibleLocale("plans_v1.dat", 0)));
  for (const TParamPlan& p : plans) {
    for (const std::string& image : NomsImagesPlan(p)) TelechargeFichier(image, kConfigPlan, true);
    // The count comes from the file and the array is read by it, so it is held to 0..50: a count
    // of 200 reads 50 buttons and none beyond.
    const int boutons = std::clamp(static_cast<int>(p.NbBoutons), 0, 50);
    for (int b = 0; b < boutons; ++b) {
      TelechargeFichier(FieldText(p.Boutons[b].Image, sizeof p.Boutons[b].Image), kConfigBouton,
                        true);
    }
    // Same guard for the 16 camera points. Their pictures lie in the buttons folder, hence
    // kConfigBouton.
    const int icones = std::clamp(static_cast<int>(p.NbCameras), 0, 16);
    for (int i = 0; i < icones; ++i) {
      TelechargeFichier(FieldText(p.Cameras[i].Image, sizeof p.Cameras[i].Image), kConfigBouton,
                        true);
    }
  }
}

bool TDTelechargement::Telecharge(TDepotTelechargement& depot, bool recupImages) {
  // Kept for the methods that stage and read files. It points to a local variable of
  // TelechargeTout, which clears it when this call is over, by an exception too.
  depot_ = &depot;
  // 3. The recorder record.
  if (TelechargeFichier("enregistreurs_v1.dat", kConfigDonnees, false) != 0) return false;
  // 4. The look file and its logo (reported, never stopping).
  if (TelechargeFichier("redirorurazur.lck", kConfigDonnees, false) == 0) {
    // Applied at once, because the logo's file name is known only after the new look file has been
    // read.
    LitDebutLook();
    if (!LookCommun.LookLogo.empty()) TelechargeFichier(LookCommun.LookLogo, kConfigDonnees, false);
  }
  // 5. Only a hosted viewer may take the configuration of a recorder that says so.
  const std::string cheminEnregistreur = depot.Lecture(CibleLocale("enregistreurs_v1.dat", 0));
  if (Modes.ModeHeberge == 0) {
    const auto enregistreurs = LitEnregistrements<TParamEnregistreur>(cheminEnregistreur);
    // A file without one whole record counts as forbidden. The empty test must come first, since
    // front() on an empty list is undefined.
    if (enregistreurs.empty() || enregistreurs.front().InterdireNonHeberges != 0) {
      Message("Ce type de connexion est interdit");
      return false;
    }
  }
  // 6. Cameras.
  if (Modes.ModeHeberge != 0) {
    // A hosted viewer is done here: beyond the recorder record and the look, it takes its cameras
    // and its own user record only.
    if (TelechargeFichiersHeberges() != 0) return false;
    return true;
  }
  if (TelechargeFichier("cameras_v1.dat", kConfigDonnees, false) != 0) return false;
  // 8. The other record files and the cash-register files, silent.
  static const std::pair<const char*, int> kSuite[] = {
      {"feries_v1.dat", kConfigDonnees},
      {"monitorings_v1.dat", kConfigDonnees},
      {"peripheriques_v2.dat", kConfigDonnees},
      {"utilisateurs_v1.dat", kConfigDonnees},
      {"leo.txt", kConfigProgramme},
      {"leo_ven.txt", kConfigProgramme},
      {"leo.ini", kConfigProgramme},
      {"caisses_v1.dat", kConfigDonnees},
      {"acces_v1.dat", kConfigDonnees},
      {"mesures_v1.dat", kConfigDonnees},
      {"alarmes_v1.dat", kConfigDonnees},
      {"transmetteurs_v1.dat", kConfigDonnees},
      {"destinataires_v1.dat", kConfigDonnees},
  };
  for (const auto& [nom, genre] : kSuite) {
    // A file the recorder does not have or send does not end the list; a lost connection or a
    // failed staging does.
    if (TelechargeFichier(nom, genre, true) != 0) return false;
  }
  // 9. Instruction files of the alarms that have one.
  for (const TParamAlarme& a :
       LitEnregistrements<TParamAlarme>(depot.Lecture(CibleLocale("alarmes_v1.dat", 0)))) {
    // Must follow the list above, because the names stand in the alarms file it has just staged.
    if (a.Consigne != 0) {
      TelechargeFichier(FieldText(a.FichierConsignes, sizeof a.FichierConsignes), kConfigConsigne,
                        true);
    }
  }
  // 10. Pictures.
  if (recupImages) {
    bool arret = false;
    FichiersImages(arret);
    if (arret) return false;
  }
  return true;
}

void TDTelechargement::QSBouton1Click(QWidget*) {
  plat::TSequences::Fenetre().Lance(FinitTelechargement(QPointer<TDTelechargement>(this)));
}

bool TDTelechargement::TelechargeTout() {
  // 1.
  Etat.TelechargementAnnule = 0;
  Etat.ModeADSL = FlagAdsl->isChecked() ? 1 : 0;
  // On a local network pictures are fetched whatever the hidden box says; over ADSL the box
  // decides.
  const bool recupImages = Etat.ModeADSL == 0 || FlagRecupImages->isChecked();
  // 2.
  const std::string saisie = plat::text::FromQString(AdresseIP->text());
  ResoutAdresseHote(saisie.c_str(), sites_.AdresseEnregistreur, sizeof sites_.AdresseEnregistreur,
                    resoudre_);
  // The requests take the port from Modes.PortVideo, so the typed one is put there for the
  // download. On success the old value returns. Text that is no number gives 0.
  const std::int32_t portSauve = Modes.PortVideo;
  Modes.PortVideo = std::atoi(plat::text::FromQString(Port->text()).c_str());
  CurseurAttente curseur;

  bool complet = false;
  // Being local, it deletes the staging folder on every way out of this method.
  TDepotTelechargement depot;
  if (!depot.Pret()) {
    Message("Serveur injoignable");
  } else {
    try {
      complet = Telecharge(depot, recupImages);
    } catch (...) {
      // Whatever broke the sequence, the old copy stays whole.
      complet = false;
      Message("Serveur injoignable");
    }
  }
  // Cleared before depot goes out of scope, and after the catch, so that no later call finds a
  // pointer to a destroyed object.
  depot_ = nullptr;
  if (!complet) {
    // The dialog stays open for another try, with the typed port kept.
    depot.Abandonne();
    curseur.Restaure();
    return false;
  }

  // 11. The recorder record names the recorder as it was typed, and the recorder as the
  // alarm server; then the download goes in place.
  Modes.PortVideo = portSauve;
  const std::string cheminEnregistreur = depot.Lecture(CibleLocale("enregistreurs_v1.dat", 0));
  TParamEnregistreur enregistreur{};
  std::ifstream lecture(cheminEnregistreur, std::ios::binary);
  // Only a record read whole is rewritten; a shorter file is put in place as it came.
  if (lecture.read(reinterpret_cast<char*>(&enregistreur), sizeof enregistreur)) {
    lecture.close();
    // The whole field is cleared first, so that a shorter address leaves nothing of the old one
    // behind it.
    std::memset(enregistreur.AdresseIp, 0, sizeof enregistreur.AdresseIp);
    plat::text::CopyField(enregistreur.AdresseIp, saisie, 39);
    std::memset(enregistreur.AlarmeGestionIp, 0, sizeof enregistreur.AlarmeGestionIp);
    // The resolved address lies in a fixed array; strnlen stops at its end even if no zero ends
    // the text.
    plat::text::CopyField(
        enregistreur.AlarmeGestionIp,
        std::string_view(sites_.AdresseEnregistreur,
                         ::strnlen(sites_.AdresseEnregistreur, sizeof sites_.AdresseEnregistreur)),
        39);
    depot.DeposeOctets(
        CibleLocale("enregistreurs_v1.dat", 0),
        std::string(reinterpret_cast<const char*>(&enregistreur), sizeof enregistreur));
  }
  // Up to here no local configuration file has changed; this call is the one that replaces them.
  depot.Valide();
  curseur.Restaure();
  Jauge->setValue(Jauge->maximum());
  repaint();
  return true;
}

// ---- Several recorders ----------------------------------------------------------------------

TDTelechargementMulti::TDTelechargementMulti(QWidget* owner, TModeleSites& sites,
                                             const TDelaisViewer& delais)
    : plat::Form(owner), sites_(sites), delais_(delais) {
  setObjectName("DTelechargementMulti");
  SetCaption(kTitre);
  resize(600, 400);
  auto* colonne = new QVBoxLayout(this);
  auto* haut = new QHBoxLayout;
  haut->addWidget(new QLabel(ToQString("Nombre d'enregistreurs"), this));
  NbEnreg = new QLineEdit(this);
  NbEnreg->setObjectName("NbEnreg");
  NbEnreg->setMaxLength(2);
  NbEnreg->setFixedWidth(40);
  haut->addWidget(NbEnreg);
  haut->addStretch();
  colonne->addLayout(haut);
  Box = new QScrollArea(this);
  Box->setObjectName("Box");
  Box->setWidgetResizable(false);
  auto* grille = new QWidget;
  grille->setObjectName("GrilleSites");
  grille->resize(570, 22);
  Box->setWidget(grille);
  colonne->addWidget(Box, 1);
  auto* options = new QHBoxLayout;
  FlagLocal = new QRadioButton(ToQString("R\xE9seau local"), this);
  FlagLocal->setObjectName("FlagLocal");
  FlagLocal->setChecked(true);
  FlagAdsl = new QRadioButton(ToQString("ADSL"), this);
  FlagAdsl->setObjectName("FlagAdsl");
  FlagRecupImages = new QCheckBox(ToQString("R\xE9"
                                            "cup\xE9rer les images"),
                                  this);
  FlagRecupImages->setObjectName("FlagRecupImages");
  FlagRecupImages->setChecked(true);
  options->addWidget(FlagLocal);
  options->addWidget(FlagAdsl);
  options->addWidget(FlagRecupImages);
  options->addStretch();
  colonne->addLayout(options);
  Jauge = new QProgressBar(this);
  Jauge->setObjectName("Jauge");
  Jauge->setRange(0, 10);
  colonne->addWidget(Jauge);
  auto* ligne = new QHBoxLayout;
  QSBouton1 = new TQSBouton(this);
  QSBouton1->setObjectName("QSBouton1");
  QSBouton1->SetCaption("OK");
  QSBouton1->setFixedSize(90, 30);
  QSBouton2 = new TQSBouton(this);
  QSBouton2->setObjectName("QSBouton2");
  QSBouton2->SetCaption("Annuler");
  QSBouton2->setFixedSize(90, 30);
  ligne->addStretch();
  ligne->addWidget(QSBouton1);
  ligne->addWidget(QSBouton2);
  ligne->addStretch();
  colonne->addLayout(ligne);
  QSBouton1->OnClick = [this](QWidget* s) { QSBouton1Click(s); };
  QSBouton2->OnClick = [this](QWidget* s) { QSBouton2Click(s); };
}

void TDTelechargementMulti::FormCreate() {
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, ColorToQColor(LookCommun.LookCouleurFond));
  setPalette(p);
  AppliqueCouleursBouton(QSBouton1);
  AppliqueCouleursBouton(QSBouton2);
  // The text is set before textChanged is connected. The other way round, setText could run
  // NbEnregChange and the next line would add a second set of rows over the first.
  NbEnreg->setText(QString::number(sites_.NbSites));
  ConstruitGrilleSites();
  connect(NbEnreg, &QLineEdit::textChanged, this, [this] { NbEnregChange(); });
}

// Closing empties Lignes, so code that closes the dialog must not read a row afterwards.
void TDTelechargementMulti::FormClose(plat::CloseAction&) {
  DetruitGrilleSites();
}

void TDTelechargementMulti::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    QSBouton1Click(QSBouton1);
    return;
  }
  plat::Form::keyPressEvent(event);
}

void TDTelechargementMulti::DetruitGrilleSites() {
  for (TLigneSite& l : Lignes) {
    for (QWidget* w : {static_cast<QWidget*>(l.LibelleNom), static_cast<QWidget*>(l.Nom),
                       static_cast<QWidget*>(l.LibelleAdresse), static_cast<QWidget*>(l.Adresse),
                       static_cast<QWidget*>(l.LibellePort), static_cast<QWidget*>(l.PortTcp)}) {
      delete w;
    }
  }
  Lignes.clear();
}

void TDTelechargementMulti::ConstruitGrilleSites() {
  const int n = std::atoi(plat::text::FromQString(NbEnreg->text()).c_str());
  // Nothing is built for a count out of range, nor for an empty field, which reads as 0;
  // sites_.NbSites then keeps its last value. The caller must have destroyed the old rows, as new
  // ones are added to the end of Lignes.
  if (n < 1 || n > kNbMaxSites) return;
  sites_.NbSites = n;
  QWidget* grille = Box->widget();
  // Rows are 22 pixels high: three sites give a height of 70, and the third row starts at 44.
  grille->resize(570, n * 22 + 4);
  auto etiquette = [&](const char* texte, int x, int y) {
    auto* l = new QLabel(ToQString(texte), grille);
    l->move(x, y + 5);
    l->show();
    return l;
  };
  auto saisie = [&](const char* nom, int i, const std::string& texte, int x, int y, int largeur) {
    auto* e = new QLineEdit(ToQString(texte), grille);
    e->setObjectName(QString::fromLatin1(Format("%s%d", nom, i).c_str()));
    e->setGeometry(x, y, largeur, 21);
    // Qt keeps a widget added to a parent already on screen hidden until it is shown.
    e->show();
    return e;
  };
  for (int i = 0; i < n; ++i) {
    const int y = i * 22;
    TLigneSite l;
    l.LibelleNom = etiquette("Libell\xE9", 5, y);
    l.Nom = saisie("Nom", i, FieldText(sites_.NomsSites[i], 20), 61, y, 145);
    l.LibelleAdresse = etiquette("Adresse ip", 221, y);
    l.Adresse = saisie("Adresse", i, FieldText(sites_.AdressesSites[i], 20), 277, y, 145);
    l.LibellePort = etiquette("Port tcp", 437, y);
    l.PortTcp = saisie("Port", i, Format("%d", sites_.PortsSites[i]), 481, y, 81);
    Lignes.push_back(l);
  }
}

void TDTelechargementMulti::NbEnregChange() {
  // Rebuilt rows take their text from the site model, not from what the old rows displayed.
  DetruitGrilleSites();
  ConstruitGrilleSites();
}

void TDTelechargementMulti::QSBouton2Click(QWidget*) {
  Etat.TelechargementAnnule = 1;
  SetModalResult(plat::mrCancel);
  Close();
}

void TDTelechargementMulti::AvanceJauge() {
  if (Jauge->value() >= Jauge->maximum()) Jauge->setValue(0);
  Jauge->setValue(Jauge->value() + 1);
  repaint();
}

int TDTelechargementMulti::TelechargeFichierSite(const std::string& nom, int site, int genre,
                                                 bool silencieux, bool commun) {
  // Returns 0 to go on, -2 when the operator chooses to continue without this site, and -1 to end
  // the whole download. The site's index is also its group in the staging folder, so that its
  // files can be dropped together.
  const std::string nomSite = plat::text::FromQString(Lignes[site].Nom->text());
  const std::string distant =
      genre == kConfigConsigne ? std::string() : CheminDistantConfig(nom, genre);
  const std::string cible = CibleLocaleSite(nom, nomSite, genre, commun);
  if (distant.empty() || cible.empty() || depot_ == nullptr) return -1;
  if (!NomLogoSimple(nom)) {
    if (!nom.empty()) JournalRefus(nom);
    return 0;
  }
  std::string recu, motif;
  const TIssueTransfert issue =
      TransfereFichierConfig(delais_, sites_, distant, kFichierTaille, recu, &motif);
  if (issue == TIssueTransfert::Absent) {
    AvanceJauge();
    depot_->Supprime(cible, site);
    return 0;
  }
  if (issue == TIssueTransfert::Recu) {
    AvanceJauge();
    if (depot_->Depose(cible, recu, site)) return 0;
    ::unlink(recu.c_str());
  } else if (issue == TIssueTransfert::SansDonnees || issue == TIssueTransfert::ReponseIncorrecte) {
    AvanceJauge();
    if (issue == TIssueTransfert::ReponseIncorrecte) JournalReponseIncorrecte(nom, motif);
    // Silence covers a missing or wrong reply but not a lost connection or a failed staging, which
    // both reach the question.
    if (silencieux) return 0;
  }
  // The recorder that answered wrongly is named as such, not as one that cannot be reached.
  const std::string question =
      issue == TIssueTransfert::ReponseIncorrecte
          ? Format("R\xE9ponse incorrecte du serveur %.20s (%.30s : %.100s), voulez continuer "
                   "sans celui-ci ?",
                   nomSite.c_str(), nom.c_str(), motif.c_str())
          : Format("Serveur %.20s injoignable, voulez continuer sans celui-ci ?", nomSite.c_str());
  // Yes gives up this site only. Any other answer restores the count and closes the dialog; the
  // rows may be gone by then, so callers must return on -1 without reading Lignes.
  const int reponse = dlg::ShowMessage(question, kCaption, dlg::MB_YESNO | dlg::MB_ICONQUESTION);
  if (reponse == dlg::IDYES) return -2;
  sites_.NbSites = nbSitesInitial_;
  SetModalResult(plat::mrCancel);
  Close();
  return -1;
}

// Passes any result other than 0 straight up, so that TelechargeTout can drop the site or stop.
// The cameras, the first site's look and logo, and the recorder record are required; the files
// after them are silent.
int TDTelechargementMulti::TelechargeSite(int i, bool recupImages) {
  const std::string nomSite = plat::text::FromQString(Lignes[i].Nom->text());
  auto donnees = [&](const char* nom, bool silencieux) {
    return TelechargeFichierSite(nom, i, kConfigDonnees, silencieux, false);
  };
  int r = donnees("cameras_v1.dat", false);
  if (r != 0) return r;
  // The look is common to the sites, so it is taken from the first one alone and goes, with its
  // logo, to the shared data folder.
  if (i == 0) {
    r = TelechargeFichierSite("redirorurazur.lck", i, kConfigDonnees, false, true);
    if (r != 0) return r;
    // Same order as LitDebutLook: defaults, then the staged file over them. The logo can be
    // requested only after this, as the look file names it.
    LookValeursParDefaut();
    TLook look = LookCourant();
    const std::string chemin = depot_->Lecture(CheminFichierLook());
    if (!chemin.empty()) LitFichierLook(chemin, look, 5);
    AffecteLook(look);
    if (!look.Logo.empty()) {
      r = TelechargeFichierSite(look.Logo, i, kConfigDonnees, false, true);
      if (r != 0) return r;
    }
  }
  r = donnees("enregistreurs_v1.dat", false);
  if (r != 0) return r;
  for (const char* nom : {"feries_v1.dat", "monitorings_v1.dat", "peripheriques_v2.dat",
                          "caisses_v1.dat", "acces_v1.dat", "mesures_v1.dat", "alarmes_v1.dat",
                          "transmetteurs_v1.dat", "destinataires_v1.dat"}) {
    r = donnees(nom, true);
    if (r != 0) return r;
  }
  for (const char* nom : {"leo.txt", "leo_ven.txt"}) {
    r = TelechargeFichierSite(nom, i, kConfigProgramme, true, false);
    if (r != 0) return r;
  }
  if (!recupImages) return 0;
  r = donnees("plans_v1.dat", true);
  if (r != 0) return r;
  const auto cameras = LitEnregistrements<TParamCamera>(
      depot_->Lecture(CibleLocaleSite("cameras_v1.dat", nomSite, kConfigDonnees, false)));
  for (const TParamCamera& c : cameras) {
    r = TelechargeFichierSite(Format("%.30s.bmp", FieldText(c.Libelle, sizeof c.Libelle).c_str()),
                              i, kConfigDonnees, true, false);
    // Unlike in FichiersImages, the result counts here: for a silent file it differs from 0 only
    // once the operator has answered the question, and that answer must be followed.
    if (r != 0) return r;
  }
  const auto plans = LitEnregistrements<TParamPlan>(
      depot_->Lecture(CibleLocaleSite("plans_v1.dat", nomSite, kConfigDonnees, false)));
  for (const TParamPlan& p : plans) {
    for (const std::string& image : NomsImagesPlan(p)) {
      r = TelechargeFichierSite(image, i, kConfigPlan, true, false);
      if (r != 0) return r;
    }
    // As for one recorder, the count read from the file is held to the limits of the array.
    const int boutons = std::clamp(static_cast<int>(p.NbBoutons), 0, 50);
    for (int b = 0; b < boutons; ++b) {
      r = TelechargeFichierSite(FieldText(p.Boutons[b].Image, sizeof p.Boutons[b].Image), i,
                                kConfigBouton, true, false);
      if (r != 0) return r;
    }
    const int icones = std::clamp(static_cast<int>(p.NbCameras), 0, 16);
    for (int c = 0; c < icones; ++c) {
      r = TelechargeFichierSite(FieldText(p.Cameras[c].Image, sizeof p.Cameras[c].Image), i,
                                kConfigBouton, true, false);
      if (r != 0) return r;
    }
  }
  return 0;
}

void TDTelechargementMulti::QSBouton1Click(QWidget*) {
  plat::TSequences::Fenetre().Lance(FinitTelechargement(QPointer<TDTelechargementMulti>(this)));
}

bool TDTelechargementMulti::TelechargeTout() {
  // 1.
  Etat.TelechargementAnnule = 0;
  // An empty label is refused before anything starts, because the label names the site's folder:
  // without it the files would go straight into the shared data folder.
  for (const TLigneSite& l : Lignes) {
    if (l.Nom->text().isEmpty()) {
      Message("Tous les libell\xE9s doivent \xEAtre renseign\xE9s");
      return false;
    }
  }
  // 2.
  nbSitesInitial_ = sites_.NbSites;
  Etat.ModeADSL = FlagAdsl->isChecked() ? 1 : 0;
  const bool recupImages = Etat.ModeADSL == 0 || FlagRecupImages->isChecked();
  // Fifteen steps per site, so two sites give 0 to 30, and AvanceJauge wraps beyond. At least one
  // site is counted because Qt shows a busy bar for a range of 0 to 0.
  Jauge->setRange(0, 15 * std::max(1, static_cast<int>(Lignes.size())));
  Jauge->setValue(0);
  CurseurAttente curseur;
  TDepotTelechargement depot;
  depot_ = &depot;
  if (!depot.Pret()) {
    depot_ = nullptr;
    curseur.Restaure();
    Message("Serveur injoignable");
    return false;
  }
  // 3. Each site as a whole: kept when all its required files came, dropped otherwise.
  for (int i = 0; i < static_cast<int>(Lignes.size()); ++i) {
    const std::string nomSite = plat::text::FromQString(Lignes[i].Nom->text());
    std::error_code e;
    fs::create_directories(Local(Format("%.200s\\%.20s", Dossiers.RepDonnees.c_str(), nomSite.c_str())), e);
    // The transfer takes the address and the port from these two shared values, so they must be
    // set for each site before its first file.
    CopieTexte(sites_.AdresseEnregistreur, 21, plat::text::FromQString(Lignes[i].Adresse->text()));
    Modes.PortVideo = std::atoi(plat::text::FromQString(Lignes[i].PortTcp->text()).c_str());
    int r = 0;
    try {
      r = TelechargeSite(i, recupImages);
    } catch (...) {
      // An exception drops this site only; the others keep their staged files and the loop goes
      // on.
      r = -2;
    }
    if (r == -1) {
      depot_ = nullptr;
      return false;  // the dialog is closed; the staging folder goes with depot
    }
    if (r == -2) depot.AbandonneGroupe(i);
  }
  // 4. The site list.
  std::string liste = Format("%d\r\n", static_cast<int>(Lignes.size()));
  // One line for the count, then label, address and port for each row, so two sites make seven
  // lines. A dropped site is listed too, as the rows are walked and not the results.
  for (const TLigneSite& l : Lignes) {
    liste += Format("%.20s\r\n", plat::text::FromQString(l.Nom->text()).c_str());
    liste += Format("%.20s\r\n", plat::text::FromQString(l.Adresse->text()).c_str());
    liste += Format("%d\r\n", std::atoi(plat::text::FromQString(l.PortTcp->text()).c_str()));
  }
  // Group -1 is no row index, so dropping a site cannot remove the list.
  depot.DeposeOctets(Local(Format("%.200s\\sites.ini", Dossiers.RepDonnees.c_str())), liste, -1);
  depot.Valide();
  depot_ = nullptr;
  // 5.
  curseur.Restaure();
  Jauge->setValue(Jauge->maximum());
  repaint();
  sites_.NbSites = nbSitesInitial_;
  return true;
}

void ExecuteTelechargement(QWidget* owner, TModeleSites& sites, const TDelaisViewer& delais,
                           const TResolveurAdresse& resoudre) {
  TDTelechargement* d = plat::NewForm<TDTelechargement>(owner, sites, delais, resoudre);
  // ShowModal returns only once the dialog is closed, and the form is destroyed next. A sequence
  // still waiting in FinitTelechargement then finds its QPointer null.
  d->ShowModal();
  plat::DestroyForm(d);
}

void ExecuteTelechargementMulti(QWidget* owner, TModeleSites& sites, const TDelaisViewer& delais) {
  // Takes no resolver: the address typed in each row is copied as it stands for the transfers.
  TDTelechargementMulti* d = plat::NewForm<TDTelechargementMulti>(owner, sites, delais);
  d->ShowModal();
  plat::DestroyForm(d);
}
