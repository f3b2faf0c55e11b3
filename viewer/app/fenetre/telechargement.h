// Configuration download: the viewer fetches its copy of the recorder's configuration files
// over the recorder protocol, one file at a time through the file client, before the site
// model is built. Two modal dialogs run it from the main window's creation:
//   TDTelechargement       one recorder, and the hosted variant (ModeHeberge), in which the
//                          recorder checks the login and password while serving the cameras;
//   TDTelechargementMulti  several recorders (sites), each into a sub-folder of DONNEES named
//                          after the site, and the site list DONNEES\sites.ini.
//
// Nothing received touches DONNEES while the download runs: every file goes first into a
// staging folder beside it (TDepotTelechargement), and the files the recorder does not have
// are only noted. Once the whole sequence has succeeded, the staged files are renamed into
// place and the noted ones deleted; a download that stops (recorder unreachable, a required
// file without data or cut short, a refused connection) discards the staging folder and
// leaves the old copy whole. The multi-site download keeps or discards each site as a whole.
//
// Names read from downloaded records (logo, map and button pictures, camera labels,
// instruction files) name files of this machine: only plain file names are fetched.
#pragma once

#include <QTimer>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/form.h"
#include "suite/records/user.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/site_model.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QScrollArea;
class TPanel;
class TQSBouton;

// "Annuler" of either dialog sets Etat.TelechargementAnnule (etat_lecteur.h), a download's
// start clears it; the main window closes the viewer at its first timer tick when it is set.

// File kinds of one download: where the recorder keeps the file and where its copy goes.
enum TGenreFichierConfig : int {
  kConfigDonnees = 0,    // ".\DONNEES\%.30s"            -> DONNEES (or the site's folder)
  kConfigProgramme = 1,  // ".\%.30s"                    -> the program folder
  kConfigPlan = 2,       // ".\DONNEES\PLANS\%.30s"      -> PLANS
  kConfigBouton = 3,     // ".\DONNEES\BOUTONS\%.30s"    -> BOUTONS
  kConfigConsigne = 4,   // ".\DONNEES\CONSIGNES\%.30s"  -> DONNEES\CONSIGNES (one recorder)
};

// The recorder's path of a file of a kind; empty for an unknown kind.
std::string CheminDistantConfig(const std::string& nom, int genre);

// Staging of one download. Each new copy is kept under its final local path (the target);
// reads made during the download (the recorder record just received, the camera and map
// lists whose pictures come next) go through Lecture, so they see the new copy before it is
// in place. Groups let the multi-site download drop one site's files.
class TDepotTelechargement {
 public:
  // Starts from an empty staging folder (a leftover of an interrupted run is removed).
  TDepotTelechargement();
  // Discards whatever was not put in place.
  ~TDepotTelechargement();
  TDepotTelechargement(const TDepotTelechargement&) = delete;
  TDepotTelechargement& operator=(const TDepotTelechargement&) = delete;

  bool Pret() const { return pret_; }
  // The received file becomes the new copy of the target (moved into the staging folder).
  bool Depose(const std::string& cible, const std::string& fichierRecu, int groupe = 0);
  // These bytes become the new copy of the target.
  bool DeposeOctets(const std::string& cible, const std::string& octets, int groupe = 0);
  // The recorder has no such file: the target is deleted when the download is put in place.
  void Supprime(const std::string& cible, int groupe = 0);
  // Local path holding the current copy of the target: its staged copy, the target itself
  // when nothing was staged, empty when it is to be deleted.
  std::string Lecture(const std::string& cible) const;
  // Forgets the staged files and deletions of one group.
  void AbandonneGroupe(int groupe);
  // Puts every staged file in place (folders created as needed) and deletes the noted
  // targets, in the order they came; then removes the staging folder. False when a file
  // could not be put in place (the others still are).
  bool Valide();
  // Removes the staging folder; the targets stay as they were.
  void Abandonne();

 private:
  struct TEntree {
    std::string cible;
    std::string copie;  // in the staging folder; empty for a deletion
    int groupe;
  };
  TEntree* Trouve(const std::string& cible);
  std::string NouvelleCopie();
  std::string dossier_;
  std::vector<TEntree> entrees_;
  int compteur_ = 0;
  bool pret_ = false;
};

// Local path of the staging folder, beside DONNEES.
std::string DossierDepotTelechargement();

// Outcome of one file: header request, then the file request of the announced length.
enum class TIssueTransfert {
  Recu,               // the whole file arrived (fichierRecu holds it)
  Absent,             // the recorder announced a length below 1
  SansDonnees,        // the recorder sent nothing (the header or the file request)
  ReponseIncorrecte,  // it answered, but not with the file: a header without a length, a
                      // length larger than such a file can be, fewer bytes than announced
  SansConnexion,      // the recorder could not be reached
};
// The most bytes a file of the recorder may announce: a record file of DONNEES its table's
// capacity in records, any other file kLongueurMaxFichierConfig. A larger length is refused
// before the file is asked for, so no more than that is ever written.
inline constexpr std::int64_t kLongueurMaxFichierConfig = 64 * 1024 * 1024;
std::int64_t LongueurMaxConfig(const std::string& cheminDistant);
// genreFichier: kFichierTaille (plain) or kFichierCamHeb (hosted, the current user's login
// and password). The host and port are the site model's AdresseEnregistreur and PortVideo; the
// query client waits as the wait tables say. The
// transfer goes through the query client's temporary file (fichierRecu), which is deleted whatever
// the outcome but Recu (then the caller moves it). For ReponseIncorrecte, motif (when given) says
// what was wrong, in the operator's words.
TIssueTransfert TransfereFichierConfig(const TDelaisViewer& delais, const TModeleSites& sites,
                                       const std::string& cheminDistant, std::int32_t genreFichier,
                                       std::string& fichierRecu, std::string* motif = nullptr);

// Hosted mode: the users file received from the recorder reduced to the one record of the
// logged-in user whose password matches the typed one (scrambled again); empty when none
// matches. The matching record is also copied into utilisateur.
std::string FiltreUtilisateursHeberges(const std::string& recu, TParamUtilisateur& utilisateur);

// ---- One recorder (and hosted mode) --------------------------------------------------------

class TDTelechargement : public plat::Form {
  Q_OBJECT

 public:
  // sites: the site model whose recorder address (and hosted user) the download uses and sets;
  // delais: the wait tables (the close after the gauge is full); resoudre: the resolution of
  // the typed recorder name.
  TDTelechargement(QWidget* owner, TModeleSites& sites, const TDelaisViewer& delais,
                   TResolveurAdresse resoudre);
  const TDelaisViewer& Delais() const { return delais_; }

  TPanel* PanelTitre;
  QLineEdit* AdresseIP;  // at most 39 characters
  QLineEdit* Port;       // at most 5
  QRadioButton* FlagLocal;
  QRadioButton* FlagAdsl;
  QCheckBox* FlagRecupImages;
  QProgressBar* Jauge;   // maximum 10
  TQSBouton* QSBouton1;  // "OK"
  TQSBouton* QSBouton2;  // "Annuler"
  QTimer TimerInit;

  void TimerInitTimer();
  void FlagLocalClick();
  void FlagAdslClick();
  void QSBouton1Click(QWidget* Sender);
  // What the button downloads: true when the dialog may close with OK.
  bool TelechargeTout();
  void QSBouton2Click(QWidget* Sender);

  // One file of the recorder: 0 (received, or absent on the recorder), -1 (the sequence
  // stops). A silent file that brings no data gives 0 and keeps its old copy.
  int TelechargeFichier(const std::string& nom, int genre, bool silencieux);
  // Hosted mode, in place of the camera file: the cameras through the hosted request, then
  // the users file reduced to the logged-in user. 0 or -1.
  int TelechargeFichiersHeberges();
  // Lines 1 to 5 of the downloaded look file into the look values (after the defaults);
  // gives the buttons the look's colours first.
  void LitDebutLook();
  void AvanceJauge();

 protected:
  void FormCreate() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The sequence of "OK" with a staging folder; true when it went to its end.
  bool Telecharge(TDepotTelechargement& depot, bool recupImages);
  void FichiersImages(bool& arret);
  TModeleSites& sites_;
  const TDelaisViewer& delais_;
  const TResolveurAdresse resoudre_;
  TDepotTelechargement* depot_ = nullptr;
};

// ---- Several recorders ---------------------------------------------------------------------

class TDTelechargementMulti : public plat::Form {
  Q_OBJECT

 public:
  // sites: the site model whose site list the download shows and sets; delais: the wait
  // tables (the close after the gauge is full).
  TDTelechargementMulti(QWidget* owner, TModeleSites& sites, const TDelaisViewer& delais);
  const TDelaisViewer& Delais() const { return delais_; }

  QLineEdit* NbEnreg;  // at most 2 characters
  QScrollArea* Box;
  QRadioButton* FlagLocal;
  QRadioButton* FlagAdsl;
  QCheckBox* FlagRecupImages;
  QProgressBar* Jauge;
  TQSBouton* QSBouton1;  // "OK"
  TQSBouton* QSBouton2;  // "Annuler"

  // Grid rows: the label, name box, address box and port box of each site.
  struct TLigneSite {
    QLabel* LibelleNom = nullptr;
    QLineEdit* Nom = nullptr;
    QLabel* LibelleAdresse = nullptr;
    QLineEdit* Adresse = nullptr;
    QLabel* LibellePort = nullptr;
    QLineEdit* PortTcp = nullptr;
  };
  std::vector<TLigneSite> Lignes;

  void ConstruitGrilleSites();
  void DetruitGrilleSites();
  void NbEnregChange();
  void QSBouton1Click(QWidget* Sender);
  // What the button downloads: true when the dialog may close with OK.
  bool TelechargeTout();
  void QSBouton2Click(QWidget* Sender);
  // One file of one site: 0, -1 (stop everything: the dialog is closed) or -2 (go on
  // without this site).
  int TelechargeFichierSite(const std::string& nom, int site, int genre, bool silencieux,
                            bool commun);
  void AvanceJauge();

 protected:
  void FormCreate() override;
  void FormClose(plat::CloseAction& action) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Whole download of one site into the staging folder: 0, -1 or -2 as above.
  int TelechargeSite(int site, bool recupImages);
  TModeleSites& sites_;
  const TDelaisViewer& delais_;
  TDepotTelechargement* depot_ = nullptr;
  std::int32_t nbSitesInitial_ = 0;
};

// The dialogs as the main window runs them: created with the owner and the owners of the state
// they use, shown modally, deleted.
void ExecuteTelechargement(QWidget* owner, TModeleSites& sites, const TDelaisViewer& delais,
                           const TResolveurAdresse& resoudre);
void ExecuteTelechargementMulti(QWidget* owner, TModeleSites& sites, const TDelaisViewer& delais);
