// A stand-in for the main window's tile controls, named as the window names them, for the
// mosaic and display tests that need no whole main window; the channel locks; short waits.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QWidget>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>

#include "tests/support/wait.h"
#include "tests/viewer/live/modules_muets.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/proprietaires.h"
#include "viewer/live/th_affichage.h"
#include "viewer/live/tile_picture.h"

namespace tiles_test {

inline QString Nom(const char* prefixe, int n) {
  return QString::fromLatin1(prefixe) + QString::number(n);
}

// The window's controls that the mosaic is handed, named as the window names them.
struct FenetreTuiles {
  std::unique_ptr<QWidget> fenetre{new QWidget};
  QWidget* panelImage = nullptr;
  QCheckBox* ajuster = nullptr;
  QCheckBox* tailleReelle = nullptr;
  QCheckBox* masquerBandeaux = nullptr;
  QCheckBox* multiVue = nullptr;
  QCheckBox* autoRemplissage = nullptr;
  QLineEdit* debut = nullptr;
  QSlider* fmjpeg = nullptr;

  FenetreTuiles(int largeur = 1000, int hauteur = 800) {
    fenetre->resize(largeur + 20, hauteur + 20);
    panelImage = new QWidget(fenetre.get());
    panelImage->setObjectName("PanelImage");
    panelImage->setGeometry(10, 10, largeur, hauteur);
    TControlesMosaique controles;
    controles.Fenetre = fenetre.get();
    controles.PanelImage = panelImage;
    for (int n = 1; n <= kNbTuilesMax; ++n) {
      TControlesTuileMosaique& tuile = controles.ParTuile[n - 1];
      tuile.Panel = new QWidget(panelImage);
      tuile.Panel->setObjectName(Nom("Panel", n));
      tuile.Titre = new QLabel(tuile.Panel);
      tuile.Titre->setObjectName(Nom("Titre", n));
      tuile.Image = new TImageTuile(tuile.Panel);
      tuile.Image->setObjectName(Nom("Image", n));
      for (int i = 0; i < kNbElementsTuile; ++i) {
        if (!EstIconeTuile(kElementsTuile[i])) continue;
        tuile.Icones[i] = new QLabel(tuile.Titre);
        tuile.Icones[i]->setObjectName(Nom(kElementsTuile[i].Nom, n));
      }
    }
    auto cree = [&](const char* nom) {
      auto* c = new QCheckBox(fenetre.get());
      c->setObjectName(nom);
      return c;
    };
    ajuster = cree("CaseAjuster");
    tailleReelle = cree("CaseTailleReelle");
    masquerBandeaux = cree("FlagMasquerBandeaux");
    multiVue = cree("FlagMultiVue");
    autoRemplissage = cree("FlagAutoRemplissage");
    debut = new QLineEdit(QStringLiteral("1"), fenetre.get());
    debut->setObjectName("DebutAutoRemplissage");
    fmjpeg = new QSlider(fenetre.get());
    fmjpeg->setObjectName("FMjpeg");
    fmjpeg->setRange(1, 5);
    fmjpeg->setValue(3);
    controles.CaseAjuster = ajuster;
    controles.CaseTailleReelle = tailleReelle;
    controles.FlagMasquerBandeaux = masquerBandeaux;
    controles.FlagMultiVue = multiVue;
    controles.FlagAutoRemplissage = autoRemplissage;
    controles.DebutAutoRemplissage = debut;
    controles.FMjpeg = fmjpeg;
    LieFenetreMosaique(controles, modules, ProprietairesDuProcessus());
  }
  ~FenetreTuiles() { DelieFenetreMosaique(); }

  // What the mosaic reaches (tests set the modules they follow).
  TModulesMosaique modules = ModulesMosaiqueMuets();
};

// Runs the event loop until cond holds, at most ms.
inline bool Attend(const std::function<bool()>& cond, int ms = testing_support::kLongWaitMs) {
  return testing_support::WaitWithEvents(cond, std::chrono::milliseconds(ms));
}

// f(record) of a channel of that set under its lock.
template <class F>
auto SousVerrou(TJeuVoies& voies, int voie, F f) {
  EXPECT_EQ(voies.Verrou(voie), 0);
  if constexpr (std::is_void_v<decltype(f(voies[voie]))>) {
    f(voies[voie]);
    voies.Libere(voie);
  } else {
    auto r = f(voies[voie]);
    voies.Libere(voie);
    return r;
  }
}
// The same on the process's channel set, which the mosaic is bound with.
template <class F>
auto SousVerrou(int voie, F f) {
  return SousVerrou(JeuVoies, voie, f);
}

// Locks, free channels, an empty site model and no pauses.
class TuilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = 0; n < kNbVoies; ++n) ASSERT_TRUE(JeuVoies.CreeVerrou(n));
    ASSERT_TRUE(CreeVerrouGlobal());
    JeuVoies.InitialiseVoies();
    ModeleSites.Vide();
    ArretGeneral = 0;
    DelaisViewer.DelaisMosaiqueViewer = DelaisMosaique{0, 0, 0, 0, 0, 0, 0};
    Tuiles = TTuiles{};
  }
  void TearDown() override { FermeVerrous(JeuVoies); }

  // A camera of the site model.
  static TCameraSite& Camera(int id, const char* nom, const char* site = "",
                             const char* hote = "127.0.0.1", int port = 6000) {
    TCameraSite* c = ModeleSites.NouvelleCameraSite();
    EXPECT_NE(c, nullptr);
    c->IdCamera = id;
    CopieTexte(c->Nom, nom);
    CopieTexte(c->Site, site);
    CopieTexte(c->Hote, hote);
    c->Port = port;
    c->VoieEnregistreur = id;
    return *c;
  }
};

}  // namespace tiles_test
