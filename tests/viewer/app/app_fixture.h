// A temporary installation for the viewer program's tests: the program file "Redirorurazur",
// the viewer's folder paths, the locks of the channels and the global lock, scripted message
// boxes, short waits, and a process end that is recorded instead of done.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "suite/etat_processus.h"
#include "suite/folders.h"
#include "suite/look.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"
#include "tests/support/wait.h"
#include "tests/viewer/live/modules_muets.h"
#include "viewer/app/alarmes/depot_tuile.h"
#include "viewer/app/alarmes/evenements.h"
#include "viewer/app/alarmes/mode_monitoring.h"
#include "viewer/app/alarmes/selection_arbre.h"
#include "viewer/app/alarmes/statistiques.h"
#include "viewer/app/alarmes/vignette.h"
#include "viewer/app/commandes/commandes_camera.h"
#include "viewer/app/commandes/th_joystick.h"
#include "viewer/app/demarrage/plan_tuile.h"
#include "viewer/app/demarrage/rechargement.h"
#include "viewer/app/demarrage/timer_affichage.h"
#include "viewer/app/demarrage/viewer_start.h"
#include "viewer/app/fenetre/display_settings.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/fenetre/registres_viewer.h"
#include "viewer/app/fenetre/telechargement.h"
#include "viewer/app/magneto_fenetre/creation_avi.h"
#include "viewer/app/magneto_fenetre/panneau_magneto.h"
#include "viewer/app/outils/screen_files.h"
#include "viewer/app/outils/tile_interaction.h"
#include "viewer/app/outils/view_options.h"
#include "viewer/app/session/session.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/app/tuiles/tile_states.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/core/locks.h"
#include "viewer/core/look_dialog.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/site_model.h"
#include "viewer/live/garde_sequences.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/th_decode_client.h"
#include "viewer/live/th_parler.h"
#include "viewer/live/th_transport_client.h"
#include "viewer/playback/analyse_lecture.h"
#include "viewer/playback/block_fetcher.h"
#include "viewer/playback/registres_lecture.h"
#include "viewer/playback/th_comparer.h"

namespace viewer_app_test {

inline int CodeFin = -1;
inline void FinEnregistree(int code) {
  CodeFin = code;
}

// A recorder record written by hand: the offsets are the file's.
inline testing_support::Bytes EnregistreurOctets(const std::string& adresse) {
  testing_support::Bytes b(7815);
  b.Text(8, adresse)
      .I32(79, 4)
      .I32(2747, 6000)
      .I32(2751, 6001)
      .Text(2755, "10.0.0.9")
      .I32(2795, 6003)
      .I32(2799, 70)
      .I32(2803, 7001)
      .I32(2807, 0)
      .I32(2815, 9000)
      .U8(3099, 1)
      .U8(3350, 1)
      .U8(3373, 1)
      .Text(3374, "d:\\export");
  return b;
}

// A component of the window found by its name (the features reach it through the window's
// views; the test looks at it as the test driver does).
template <class T>
T* Composant(QObject& fenetre, const char* nom) {
  return fenetre.findChild<T*>(QString::fromLatin1(nom));
}
// The same for a component of one tile, named by its kind and the tile's index 0..15:
// ComposantTuile<QLabel>(fenetre, "Titre", 0) is "Titre1".
template <class T>
T* ComposantTuile(QObject& fenetre, const char* nom, int tuile) {
  return Composant<T>(fenetre, (std::string(nom) + std::to_string(tuile + 1)).c_str());
}

// Runs the event loop until the condition holds, at most timeoutMs.
inline bool Attend(const std::function<bool()>& condition,
                   int timeoutMs = testing_support::kLongWaitMs) {
  return testing_support::WaitWithEvents(condition, std::chrono::milliseconds(timeoutMs));
}

// The main window's modules of a window built alone, before the program's installation:
// full screen (the window's own features bring it); the other modules (the mosaic's too) do
// nothing, and the dialogs and the DirectX display path are absent. Tests set the ones they
// follow.
inline TModulesFenetrePrincipale ModulesFenetreSeule() {
  return {
      .CreeReperesMinutes = [] {},
      .DetruitReperesMinutes = [] {},
      .StoppeMagneto = [] {},
      .AfficheVueAlarmes = [] {},
      .PremiereConnexion = [] {},
      .PasseEnMonitoring = [](TLecteurPrincipale& f) { return PasseEnMonitoring(f, true, true); },
      .FermeVignette = [] {},
      .MasqueRecherche = [] {},
      .PasseEnPleinEcran = PasseEnPleinEcranMosaique,
      .ReceptionConfig = [](const std::string&, const std::string&) {},
      .ReceptionAlarmes = [](const std::string&, const std::string&) {},
      .TraiteMessage = TraiteMessageFenetrePrincipale,
      .Evenements =
          {
              .AfficheStatistiques = [](TLecteurPrincipale&) {},
              .AffichePlanPosteCentral = [](TLecteurPrincipale&, const std::string&) {},
              .JoueSon = [](const std::string&) { return false; },
              .Horloge = HorlogeEvenementsSysteme,
          },
      .Mosaique = ModulesMosaiqueMuets(),
      // The joystick's flag as the program sets it; the other followers do nothing.
      .AvisTuiles = {.Magneto = [](const TChangementTuiles&) {},
                     .Plans = [](const TChangementTuiles&) {},
                     .Mesures = [](const TChangementTuiles&) {},
                     .Vignette = [](const TChangementTuiles&) {},
                     .Joystick = [](const TChangementTuiles& c) { SuitTuilesJoystick(Tuiles, c); }},
      .Incrustations =
          {
              .MontreCaisseLEO = [](int, std::uint8_t, const std::string&) { return false; },
              .MontreCaisseOMC = [](int) { return false; },
              .TitreCaisseOMC = [](int, const std::string&) {},
              .OpaciteCaissesLEO = [](int) {},
              .CaissesEnDirect = [] {},
          },
      .ReglagesMultiVue = {.Lit = [](int, TReglageMultiVue&) {},
                           .Applique = [](int, const TReglageMultiVue&) {}},
      .Magneto = {.EnvironnementRequetes = EnvironnementMagnetoParDefaut,
                  .AfficheRecherche = [] {},
                  .RecherchePlus = [] {},
                  .RechercheMoins = [] {},
                  .IncrustationsEnLecture = [] {},
                  .VideIncrustationsPlay = [] {},
                  .EffaceTicketsOMC = [] {},
                  .TicketVisible = [] { return false; }},
      .ComparaisonOuverte = [] { return false; },
      .SourisBougee = [] {},
      .DessinePointPlan = [](int, bool) {},
      .OuvreFenetrePtz = [] {},
      // The snapshot's dialogs answer as cancelled.
      .Photo = {.DemandeNom = [](QWidget*, const std::string& defaut) { return defaut; },
                .ChoixFichier = [](QWidget*, const std::string&,
                                   const std::string&) { return std::string(); }},
      .ResoutAdresse = ResolveurAdresseSysteme,
      .TermineProcessus = FinEnregistree,
  };
}

class ViewerAppTest : public ::testing::Test {
 protected:
  ViewerAppTest() : inst_(Options()) {}

  static testing_support::TempInstallation::Options Options() {
    testing_support::TempInstallation::Options o;
    o.programName = "Redirorurazur";
    return o;
  }

  void SetUp() override {
    // Every owner object of the process fresh, as the program starts.
    RenouvelleEtatProcessus();
    InstalleGardeSequences(ProprietairesDuProcessus());
    ConstruitRepertoiresViewer();
    for (int v = 0; v < 17; ++v) JeuVoies.CreeVerrou(v);
    CreeVerrouGlobal();
    DelaisViewer.DelaisLecteur.AttenteArret = 0;
    DelaisViewer.DelaisLecteur.AttenteReglage = 0;
    CodeFin = -1;
  }
  void TearDown() override { FermeVerrous(JeuVoies); }

  // The modules the test's main window is made with (it keeps a reference to them).
  TModulesFenetrePrincipale modules_ = ModulesFenetreSeule();

  // A program of the installation that writes its arguments to "<name>.args".
  void FauxProgramme(const std::string& nom) {
    inst_.WriteFile(nom, "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/" + nom + ".args\"\n");
    const std::string chemin = inst_.Path(nom);
    ::chmod(chemin.c_str(), 0755);
  }
  // The arguments the program was started with; nullopt-like "<none>" when it did not run.
  // A short timeoutMs checks that the program is not started.
  std::string ArgumentsDe(const std::string& nom, int timeoutMs = testing_support::kLongWaitMs) {
    if (!Attend([&] { return inst_.Exists(nom + ".args"); }, timeoutMs)) return "<none>";
    std::string texte;
    Attend([&] {
      texte = inst_.ReadFile(nom + ".args");
      return !texte.empty();
    });
    if (!texte.empty() && texte.back() == '\n') texte.pop_back();
    return texte;
  }

  testing_support::TempInstallation inst_;
  testing_support::ScriptedBoxes boxes_;
};

}  // namespace viewer_app_test
