// The main window as the viewer's start-up makes it, for the tests of its message dispatcher,
// alarm list, camera tree and thumbnail: the hooks of the start-up, the registered messages,
// a small installation with a recorder record, no pauses, and tiles bound by hand.
#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <string>
#include <vector>

#include "platform/forms/form.h"
#include "platform/text/cp1252.h"
#include "suite/controls/qs_bouton.h"
#include "suite/look.h"
#include "tests/viewer/app/app_fixture.h"
#include "viewer/app/alarmes/consigne.h"
#include "viewer/app/alarmes/depot_tuile.h"
#include "viewer/app/alarmes/evenements.h"
#include "viewer/app/alarmes/incrustations.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/alarmes/selection_arbre.h"
#include "viewer/app/demarrage/viewer_start.h"
#include "viewer/app/alarmes/vignette.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/look_dialog.h"
#include "viewer/core/site_model.h"
#include "viewer/core/window_messages.h"
#include "viewer/live/mosaic.h"

namespace viewer_events_test {

inline std::int64_t Horloge = 1'000'000;
inline std::int64_t HorlogeTest() {
  return Horloge;
}

class FenetreEvenementsTest : public viewer_app_test::ViewerAppTest {
 protected:
  void SetUp() override {
    ViewerAppTest::SetUp();
    EtatIncrustations.ModeDirectX = 1;  // no 15 MiB frame buffers
    inst_.WriteFile("kp9_directx.ini", "1");
    inst_.WriteFile("DONNEES/reseau.adsl", "0");
    inst_.WriteFile("DONNEES/enregistreurs_v1.dat",
                    viewer_app_test::EnregistreurOctets("192.0.2.7").str());
    LitCopiesEnregistreur();
    FauxProgramme("Derevevuzed");
    Modes.SansQuestion = 1;
    EnregistreMessagesFenetre();
    JeuVoies.InitialiseVoies();
    ModeleSites.Vide();
    InstalleEvenementsViewer(ProprietairesDuProcessus());
    // The alarm list and the thumbnail: the window's modules of the events.
    modules_.AfficheVueAlarmes = AfficheVueAlarmesFenetre;
    modules_.FermeVignette = [] { FermeVignette(JeuVoies); };
    // The mosaic reaches the program's tile states, camera tree, thumbnail, drop and measure
    // windows (the tiles' default picture hides them).
    modules_.Mosaique = ModulesMosaiqueViewer();
    modules_.AvisTuiles = ModulesAvisTuilesViewer();
    modules_.Evenements.JoueSon = [this](const std::string& chemin) {
      sons_.push_back(chemin);
      return true;
    };
    modules_.Evenements.Horloge = HorlogeTest;
    Horloge = 1'000'000;
    DelaisViewer.DelaisEvenements = TDelaisEvenements{0, 0, 0, 5, 0, 50};
    DelaisViewer.DelaisMosaiqueViewer = DelaisMosaique{0, 0, 0, 0, 0, 0, 0};
    DelaisViewer.DelaisArbre = TDelaisArbre{0, 0, 0, 0, 0};
    DelaisViewer.DelaisDepot = TDelaisDepot{0, 0};
    DelaisViewer.DelaisVignette = TDelaisVignette{0, 20, 0};
    fenetre_ = plat::NewForm<TLecteurPrincipale>(nullptr, InstalleFonctionsFenetre, modules_,
                                                 ProprietairesDuProcessus());
    LecteurPrincipale = fenetre_;
    CreeVignette(JeuVoies, DelaisViewer);
    CreeConsigne();
    ModeleSites.ConnexionAnonyme = 1;
  }
  void TearDown() override {
    LecteurPrincipale = nullptr;
    if (fenetre_ != nullptr) plat::DestroyForm(fenetre_);
    ViewerAppTest::TearDown();
  }

  // Binds tile t to a camera, as the mosaic leaves a live tile.
  static void Lie(int t, std::int32_t id, const char* nom, const char* hote = "192.0.2.7") {
    TVoie& v = JeuVoies[t];
    v.IdCamera = id;
    CopieTexte(v.NomCamera, nom);
    CopieTexte(v.Hote, hote);
    v.EmplacementAffichage = t;
    v.VoieEnregistreur = t + 1;
  }
  static void Mosaique(std::int32_t code) {
    Tuiles.CodeMosaique = code;
    ModeleSites.NbTuiles = NbTuilesMosaique(code);
  }

  bool Envoie(std::uint32_t msg, std::uint32_t w = 0, std::int32_t l = 0) {
    return fenetre_->ApplicationEvents1Message(msg, w, l);
  }
  bool Evenement(std::uint32_t code, std::int32_t donnee) {
    return Envoie(IdsMessages.OrvaleKp9WM_DISPATCH_AL, code, donnee);
  }

  std::vector<std::string> ListeAlarmes() const {
    std::vector<std::string> lignes;
    const auto* liste = viewer_app_test::Composant<QListWidget>(*fenetre_, "ListeAlarmes");
    for (int i = 0; i < liste->count(); ++i) {
      lignes.push_back(plat::text::FromQString(liste->item(i)->text()));
    }
    return lignes;
  }
  TColor CouleurTitre(int t) const {
    const QLabel* titre = viewer_app_test::ComposantTuile<QLabel>(*fenetre_, "Titre", t);
    return ColorFromQColor(titre->palette().color(QPalette::Window));
  }

  TLecteurPrincipale* fenetre_ = nullptr;
  std::vector<std::string> sons_;
};

}  // namespace viewer_events_test
