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
#include "settings/common/folders.h"
#include "viewer/core/locks.h"
#include "viewer/core/window_messages.h"
#include "viewer/live/th_son.h"
#include "viewer/playback/mesures.h"
#include "viewer/playback/th_magneto_son.h"

Th_Lecteur_Magneto* ThLecteur = nullptr;
TH_Son* ThSonLecteur = nullptr;
ThMagnetoSon* ThMagnetoSonLecteur = nullptr;
ThMagnetoMesures* ThMesuresLecteur = nullptr;

void PrepareLecteur(const std::string& ligneCommande) {
  plat::dialogs::SetApplicationTitle(kTitreLecteur);
  EnregistreMessagesFenetre();
  InitialiseVoies();
  Voies[0].IdCamera = 0;
  AlloueTamponsVoieLecteur();
  if (!CreeVerrousLecteur()) {
    plat::dialogs::ApplicationMessageBox(
        "Erreur Cr\xE9"
        "ation S\xE9maphore",
        kTitreLecteur, plat::dialogs::MB_OK);
  }
  if (VerrouGlobalLecteur() == 0) {
    VitesseMagneto = 1.0;
    ArretGeneral = 0;
    LibereGlobalLecteur();
  }
  VerifieLigneCommandeLecteur(ligneCommande);
  RepProgramme = plat::text::Format(
      "%.200s", plat::paths::ExtractFilePath(plat::paths::ProgramFile()).c_str());
  RepDonneesLecteur = plat::text::Format("%.180sDONNEES", RepProgramme.c_str());
  if (!plat::paths::DirectoryExists(RepDonneesLecteur)) plat::paths::CreateDir(RepDonneesLecteur);
  RepExe = RepProgramme;
  RepDonnees = RepDonneesLecteur;
}

void CreeThreadsLecteur() {
  SortieImagesLecteur sortie;
  sortie.Affiche = [](const QImage& image) {
    if (LecteurKP9_Principale != nullptr) LecteurKP9_Principale->MontreImage(image);
  };
  ThLecteur = plat::NewThread<Th_Lecteur_Magneto>(false, 0, sortie);
  ThSonLecteur = plat::NewThread<TH_Son>(false, 0, EnvironnementSonParDefaut);
  ThMagnetoSonLecteur = plat::NewThread<ThMagnetoSon>(false, 0, EnvironnementDuLecteur);
  ThMesuresLecteur = plat::NewThread<ThMagnetoMesures>(false, 0, EnvironnementDuLecteur);
}

void TermineLecteur() {
  if (VerrouGlobalLecteur() == 0) {
    ArretGeneral = 1;
    LibereGlobalLecteur();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  delete ThLecteur;
  ThLecteur = nullptr;
  delete ThSonLecteur;
  ThSonLecteur = nullptr;
  delete ThMagnetoSonLecteur;
  ThMagnetoSonLecteur = nullptr;
  delete ThMesuresLecteur;
  ThMesuresLecteur = nullptr;
  FermeVerrousLecteur();
  LibereTamponsVoieLecteur();
}

int WinMainLecteur(const std::string& ligneCommande) {
  PrepareLecteur(ligneCommande);
  CreeThreadsLecteur();
  QApplication::setApplicationName(kTitreApplicationLecteur);
  auto* fenetre = plat::NewForm<TLecteurKP9_Principale>(nullptr);
  fenetre->showMaximized();
  const int code = QApplication::exec();
  TermineLecteur();
  plat::DestroyForm(fenetre);
  return code;
}
