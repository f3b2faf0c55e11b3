/*
 * Starts and ends the player round one object that owns the film's state and the four threads.
 * Prepare sets up channel 0, the locks, the command-line film and the folders; CreeThreads and
 * CreeFenetre then hand out references to that state, and the message loop runs. Termine undoes
 * this in an order that matters: stop flag, a short wait, threads, then the locks and buffers they
 * use. The window is destroyed last, while the state it refers to still exists.
 */
#include "player/lecteur_demarrage.h"

#include <QApplication>
#include <chrono>
#include <thread>

#include "platform/dialogs/messagebox.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "player/lecteur.h"
#include "player/lecteurkp9_principale.h"
#include "player/th_lecteur_magneto.h"
#include "suite/folders.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/window_messages.h"
#include "viewer/live/th_son.h"
#include "viewer/playback/mesures.h"
#include "viewer/playback/th_magneto_son.h"

TThreadsLecteur::TThreadsLecteur() = default;

TThreadsLecteur::~TThreadsLecteur() {
  Detruit();
}

void TThreadsLecteur::Detruit() {
  // reset leaves each pointer null, so the destructor's call after Termine finds nothing left to
  // delete.
  Lecteur.reset();
  Son.reset();
  MagnetoSon.reset();
  Mesures.reset();
}

TDemarrageLecteur::TDemarrageLecteur() : TDemarrageLecteur(ProprietairesDuProcessus()) {}
TDemarrageLecteur::TDemarrageLecteur(const TProprietaires& proprietaires)
    : proprietaires_(proprietaires) {}
// Members are destroyed in reverse order of declaration, so threads_ goes before film_, which the
// threads were given.
TDemarrageLecteur::~TDemarrageLecteur() = default;

void TDemarrageLecteur::Prepare(const std::string& ligneCommande) {
  TJeuVoies& voies = proprietaires_.Voies;
  plat::dialogs::SetApplicationTitle(kTitreLecteur);
  EnregistreMessagesFenetre();
  voies.InitialiseVoies();
  voies[0].IdCamera = 0;
  AlloueTamponsVoieLecteur(voies);
  if (!CreeVerrousLecteur(voies)) {
    plat::dialogs::ApplicationMessageBox(
        "Erreur Cr\xE9"
        "ation S\xE9maphore",
        kTitreLecteur, plat::dialogs::MB_OK);
  }
  // The speed and stop flag are shared with the threads, so they are set under the global lock,
  // before any thread is made.
  if (VerrouGlobalLecteur() == 0) {
    proprietaires_.Lecture.VitesseMagneto = 1.0;
    ArretGeneral = 0;
    LibereGlobalLecteur();
  }
  // The result is not needed: a refused or empty command line leaves FichierFilm unset, and the
  // window tests that name.
  VerifieLigneCommandeLecteur(film_, ligneCommande);
  film_.RepProgramme = plat::text::Format(
      "%.200s", plat::paths::ExtractFilePath(plat::paths::ProgramFile()).c_str());
  // The folder name is appended directly, relying on the separator that ends RepProgramme.
  film_.RepDonneesLecteur = plat::text::Format("%.180sDONNEES", film_.RepProgramme.c_str());
  if (!plat::paths::DirectoryExists(film_.RepDonneesLecteur))
    plat::paths::CreateDir(film_.RepDonneesLecteur);
  Dossiers.RepExe = film_.RepProgramme;
  Dossiers.RepDonnees = film_.RepDonneesLecteur;
}

void TDemarrageLecteur::CreeThreads() {
  SortieImagesLecteur sortie;
  // On the main thread (SurFilPrincipal): the window, once made and while it lives.
  sortie.Affiche = [this](const QImage& image) {
    // The threads are made before the window, so a picture can come when there is none; the
    // QPointer also becomes null when the window is destroyed.
    if (fenetre_ != nullptr) fenetre_->MontreImage(image);
  };
  // A new environment is built at each call, which lets the readers follow the current
  // SecondeFilm.
  auto environnement = [this] { return EnvironnementDuLecteur(film_); };
  TJeuVoies& voies = proprietaires_.Voies;
  TLectureMagneto& lecture = proprietaires_.Lecture;
  const TDelaisViewer& delais = proprietaires_.Delais;
  threads_.Lecteur.reset(
      plat::NewThread<Th_Lecteur_Magneto>(false, 0, voies, lecture, film_, sortie));
  threads_.Son.reset(
      plat::NewThread<TH_Son>(false, 0, voies, delais.DelaisSonSortie, EnvironnementSonParDefaut));
  threads_.MagnetoSon.reset(
      plat::NewThread<ThMagnetoSon>(false, 0, voies, lecture, proprietaires_.Sites, delais,
                                    environnement, delais.DelaisMagnetoSonDefaut));
  threads_.Mesures.reset(
      plat::NewThread<ThMagnetoMesures>(false, 0, voies, lecture, proprietaires_.Sites, delais,
                                        environnement, delais.DelaisMagnetoMesuresDefaut));
}

TLecteurKP9_Principale* TDemarrageLecteur::CreeFenetre() {
  fenetre_ = plat::NewForm<TLecteurKP9_Principale>(nullptr, film_, proprietaires_.Voies,
                                                   proprietaires_.Lecture);
  return fenetre_;
}

void TDemarrageLecteur::Termine() {
  if (VerrouGlobalLecteur() == 0) {
    ArretGeneral = 1;
    LibereGlobalLecteur();
  }
  // Gives the threads' loops time to see ArretGeneral before they are deleted.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  // The threads work on channel 0, so they must be gone before its locks are closed and its
  // buffers freed.
  threads_.Detruit();
  FermeVerrousLecteur(proprietaires_.Voies);
  LibereTamponsVoieLecteur(proprietaires_.Voies);
}

int WinMainLecteur(const std::string& ligneCommande) {
  TDemarrageLecteur demarrage;
  demarrage.Prepare(ligneCommande);
  demarrage.CreeThreads();
  QApplication::setApplicationName(kTitreApplicationLecteur);
  TLecteurKP9_Principale* fenetre = demarrage.CreeFenetre();
  fenetre->showMaximized();
  const int code = QApplication::exec();
  demarrage.Termine();
  // Comes after Termine, which ends the threads that supply pictures, and before demarrage goes
  // out of scope, since the window holds references to its state.
  plat::DestroyForm(fenetre);
  return code;
}
