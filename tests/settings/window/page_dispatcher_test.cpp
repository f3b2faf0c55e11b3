#include "settings/window/page_dispatcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QListWidget>
#include <QPointer>
#include <QTreeWidget>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/device.h"
#include "suite/records/recorder.h"
#include "suite/records/user.h"
#include "suite/startup_load.h"
#include "suite/store.h"
#include "settings/engine/preview_link.h"
#include "settings/window/reglage.h"
#include "settings/window/tree.h"
#include "settings/window/winmain.h"
#include "tests/settings/window/window_test_support.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"

using plat::text::CopyField;
using testing_support::TempInstallation;

namespace {

std::vector<std::string> Appels;  // what the fake pages and the fake preview were asked

// A settings page of the fake kind K: records its loads and answers its validation as told.
template <int K, class Self>
class FaussePage : public plat::Form {
 public:
  explicit FaussePage(QWidget* owner) : plat::Form(owner) {
    setObjectName(QString("Page%1").arg(K));
  }
  static inline bool Accepte = true;  // what ValideSaisie answers once Modifie is set
  static inline bool Cache = false;   // a close only hides the page (it stays open)

  std::int32_t IdCamera = 0;
  std::int32_t NumeroRonde = 0;
  std::uint8_t Modifie = 0;

  void ChargeSaisie() {
    Appels.push_back("charge" + std::to_string(K) + ":" + std::to_string(IdCamera) + "/" +
                     std::to_string(NumeroRonde));
    Modifie = 0;
  }
  bool ValideSaisie(bool bDemande) {
    Appels.push_back("valide" + std::to_string(K) + (bDemande ? ":demande" : ""));
    if (Modifie == 0) return true;
    if (!Accepte) return false;
    Modifie = 0;
    return true;
  }
  void MajEtatSaisie() {}

 protected:
  void FormClose(plat::CloseAction& action) override {
    action = Cache ? plat::CloseAction::Hide : plat::CloseAction::Free;
  }
};

class PageCamera : public FaussePage<1, PageCamera> {
 public:
  using FaussePage::FaussePage;
};

class PageSensor : public FaussePage<2, PageSensor> {
 public:
  using FaussePage::FaussePage;
  void AppliqueParametresAnalyse() { Appels.push_back("analyse2:" + std::to_string(IdCamera)); }
};

// The recorder's own pages (K 3..5), registered restricted.
template <int K>
class PageRestreinte : public FaussePage<K, PageRestreinte<K>> {
 public:
  using FaussePage<K, PageRestreinte<K>>::FaussePage;
};

// A page of a family the dispatcher knows nothing of.
class PageEssai : public FaussePage<6, PageEssai> {
 public:
  using FaussePage::FaussePage;
  void AppliqueLangue() { Appels.push_back("langue6"); }
};

template <class T>
TProtocolePage Protocole(TNoeudsPage noeuds) {
  return ProtocolePage<T>(std::move(noeuds), [](T* p, const TNoeudOuvert& n) {
    p->IdCamera = n.Premier;
    p->NumeroRonde = n.Second;
  });
}

template <typename T>
T& Nouveau(T* table, std::int32_t& nombre) {
  T& r = table[nombre++];
  std::memset(&r, 0, sizeof r);
  return r;
}

void Libere() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    inst.WriteFile("langue/multilingue.xml", window_tests::FixtureLangue());
    EtatProgramme.DelaisZorovidi = TDelaisZorovidi{0, 0, 0, 10};
    ASSERT_TRUE(InitialiseRepertoires());
    ASSERT_TRUE(InitialiseParametres());
    EtatProgramme.ArgumentsLigneCommande.clear();
    EtatProgramme.ModeLimitee = false;
    Appels.clear();
    PageCamera::Accepte = PageSensor::Accepte = true;
    PageCamera::Cache = PageSensor::Cache = false;
    EnregistrePage(Protocole<PageCamera>({.Propriete = "CAMERA",
                                          .Objets = {"SETUP"},
                                          .Apercu = true,
                                          .RechargeApresValidation = true}));
    EnregistrePage(
        Protocole<PageSensor>({.Propriete = "CAMERA", .Objets = {"SENSOR"}, .Apercu = true}));
    TModulesReglage modules = window_tests::ModulesEssai();
    modules.DeconnecteCamera = [](QWidget*, std::int32_t id) {
      Appels.push_back("deconnecte:" + std::to_string(id));
      return true;
    };
    modules.ChangeCamera = [](QWidget*, std::int32_t& courante, const std::int32_t& voulue,
                              std::int32_t& affichee) {
      Appels.push_back("change:" + std::to_string(courante) + ">" + std::to_string(voulue));
      courante = voulue;
      affichee = voulue;
      return true;
    };
    f = plat::NewForm<TFenetreReglage>(nullptr, std::move(modules));
    f->Show();
    // Tables filled once the window is in (an empty user table logs in without a dialog).
    TableCameras.NbCameras = TableUtilisateurs.NbUtilisateurs = TablePeripheriques.NbPeripheriques =
        TableEnregistreurs.NbEnregistreurs = 0;
    for (std::uint32_t id : {7u, 9u}) {
      TParamCamera& c = Nouveau(TableCameras.ParamCameras, TableCameras.NbCameras);
      c.IdCamera = id;
      CopyField(c.Libelle, id == 7 ? "Porte" : "Quai");
    }
    auto& u = Nouveau(TableUtilisateurs.ParamUtilisateurs, TableUtilisateurs.NbUtilisateurs);
    u.IdUtilisateur = 3;
    CopyField(u.Login, "admin");
    auto& p = Nouveau(TablePeripheriques.ParamPeripheriques, TablePeripheriques.NbPeripheriques);
    p.IdPeripherique = 5;
    CopyField(p.Libelle, "Boitier");
    auto& e = Nouveau(TableEnregistreurs.ParamEnregistreurs, TableEnregistreurs.NbEnregistreurs);
    e.IdEnregistreur = 1;
    CopyField(e.Libelle, "Serveur");
    arbre = ArbreReglage(f);
    arbre->ConstruitArbre(0);
    d = DispatcherPages(f);
    Appels.clear();
  }
  void TearDown() override {
    if (f != nullptr) plat::DestroyForm(f);
    Libere();
    RetirePages();
    EtatProgramme.ModeLimitee = false;
    TableCameras.NbCameras = TableUtilisateurs.NbUtilisateurs = TablePeripheriques.NbPeripheriques =
        TableEnregistreurs.NbEnregistreurs = 0;
  }

  QTreeWidgetItem* Noeud(const char* prop, std::int32_t id, const char* objet) {
    const int n = arbre->ChercheNoeud(prop, id, objet);
    EXPECT_GE(n, 0) << prop << " " << id << " " << objet;
    return arbre->Element(n);
  }
  // Selects a node as a click would, then lets the closed pages go.
  void Selectionne(const char* prop, std::int32_t id, const char* objet) {
    f->TreeViewRec->setCurrentItem(Noeud(prop, id, objet));
    Libere();
  }
  std::string Selection() const {
    const TNoeudArbre n = arbre->Noeud(arbre->IndexSelection());
    return n.Propriete + "/" + n.Id + "/" + n.Objet;
  }

  TempInstallation inst;
  testing_support::ScriptedBoxes boxes;
  QPointer<TFormReglage> f;
  TArbreReglage* arbre = nullptr;
  TDispatcherPages* d = nullptr;
};

TEST_F(Dispatcher, OpeningANodeLoadsItsPageAndPointsThePreviewAtItsCamera) {
  Selectionne("CAMERA", 7, "SETUP");
  ASSERT_TRUE(PagesOuvertes.Ouverte<PageCamera>());
  QPointer<PageCamera> camera = PagesOuvertes.Page<PageCamera>();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->parentWidget(), static_cast<QWidget*>(f->PanelForm));
  EXPECT_TRUE(camera->isVisible());
  EXPECT_EQ(f->IdCameraCourante, 7);
  EXPECT_EQ(f->ListBoxTreeData->currentRow(), arbre->ChercheNoeud("CAMERA", 7, "SETUP"));
  EXPECT_EQ(Appels, (std::vector<std::string>{"charge1:7/0", "change:0>7"}));

  // Same camera, detection page: no disconnection; the analysis follows the page.
  Appels.clear();
  Selectionne("CAMERA", 7, "SENSOR");
  EXPECT_EQ(camera, nullptr);  // closed when the next page was shown
  EXPECT_FALSE(PagesOuvertes.Ouverte<PageCamera>());
  ASSERT_TRUE(PagesOuvertes.Ouverte<PageSensor>());
  EXPECT_EQ(Appels, (std::vector<std::string>{"charge2:7/0", "change:7>7", "analyse2:7"}));

  // Another camera: the one shown is disconnected first; the open page is reused.
  Appels.clear();
  PageSensor* sensor = PagesOuvertes.Page<PageSensor>();
  Selectionne("CAMERA", 9, "SENSOR");
  EXPECT_EQ(PagesOuvertes.Page<PageSensor>(), sensor);
  EXPECT_EQ(Appels,
            (std::vector<std::string>{"deconnecte:7", "charge2:9/0", "change:7>9", "analyse2:9"}));

  // A kind nobody registered (schedule page) opens nothing and leaves the preview alone.
  Appels.clear();
  Selectionne("CAMERA", 9, "PLANNING");
  EXPECT_FALSE(PagesOuvertes.Ouverte<PageSensor>());
  EXPECT_EQ(f->IdCameraCourante, 9);
  EXPECT_TRUE(Appels.empty());

  // The camera node of the other camera: disconnects 9, opens nothing.
  Selectionne("CAMERA", 7, "CAMERA");
  EXPECT_EQ(f->IdCameraCourante, 7);
  EXPECT_EQ(Appels, (std::vector<std::string>{"deconnecte:9"}));

  // Another family releases the preview and clears the current camera.
  Appels.clear();
  Selectionne("PERIPHERIQUE", 0, "");
  EXPECT_EQ(f->IdCameraCourante, 0);
  EXPECT_EQ(Appels, (std::vector<std::string>{"deconnecte:9"}));
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(Dispatcher, NoNodeOrNoRowIsNotDispatched) {
  EXPECT_FALSE(d->OuvreFormulaire(nullptr));
  QTreeWidgetItem etranger;
  EXPECT_FALSE(d->OuvreFormulaire(&etranger));
  EXPECT_TRUE(Appels.empty());
}

TEST_F(Dispatcher, SwitchingNodesValidatesTheOpenPageFirst) {
  Selectionne("CAMERA", 7, "SETUP");
  PageCamera* camera = PagesOuvertes.Page<PageCamera>();
  camera->Modifie = 1;
  PageCamera::Accepte = false;  // its checks fail
  Appels.clear();
  Selectionne("CAMERA", 7, "SENSOR");
  EXPECT_EQ(Selection(), "CAMERA/7/SETUP");
  EXPECT_TRUE(PagesOuvertes.Ouverte<PageCamera>());
  EXPECT_FALSE(PagesOuvertes.Ouverte<PageSensor>());
  EXPECT_EQ(boxes.Beeps(), 1);
  // A failed check keeps the installer's edits: the page is not read again.
  EXPECT_EQ(Appels, (std::vector<std::string>{"valide1:demande"}));

  // Accepted (stored or dropped): the camera page is read again and the move goes ahead.
  PageCamera::Accepte = true;
  Appels.clear();
  Selectionne("CAMERA", 7, "SENSOR");
  EXPECT_EQ(Selection(), "CAMERA/7/SENSOR");
  EXPECT_TRUE(PagesOuvertes.Ouverte<PageSensor>());
  EXPECT_EQ(Appels, (std::vector<std::string>{"valide1:demande", "charge1:7/0", "charge2:7/0",
                                              "change:7>7", "analyse2:7"}));
  // Unmodified pages are not asked at all.
  Appels.clear();
  Selectionne("CAMERA", 9, "SETUP");
  EXPECT_EQ(Appels.front(), "deconnecte:7");
}

TEST_F(Dispatcher, RestrictedModeRefusesTheListedPages) {
  EnregistrePage(Protocole<PageRestreinte<3>>(
      {.Propriete = "RECORDER", .Objets = {"SETUP"}, .Restreinte = true}));
  EnregistrePage(Protocole<PageRestreinte<4>>(
      {.Propriete = "RECORDER", .Objets = {"VOIES"}, .Restreinte = true}));
  EnregistrePage(Protocole<PageRestreinte<5>>(
      {.Propriete = "RECORDER", .Objets = {"STOCKAGE"}, .Restreinte = true}));
  Selectionne("CAMERA", 7, "SETUP");
  EtatProgramme.ModeLimitee = true;
  struct Cas {
    const char* prop;
    std::int32_t id;
    const char* objet;
    bool refuse;
  } const cas[] = {
      {"UTILISATEUR", 0, "ROOT", true},   {"UTILISATEUR", 3, "SETUP", true},
      {"FERIE", 0, "SETUP", true},        {"RECORDER", 1, "SETUP", true},
      {"RECORDER", 1, "VOIES", true},     {"RECORDER", 1, "STOCKAGE", true},
      {"PERIPHERIQUE", 5, "SETUP", true}, {"PERIPHERIQUE", 0, "ROOT", true},
      {"TELECOMMANDE", 0, "ROOT", true},  {"ENVOIALARME", 0, "ROOT", true},
      {"CAISSE", 0, "ROOT", true},        {"ACCES", 0, "ROOT", true},
      {"MESURES", 0, "ROOT", true},       {"RECORDER", 0, "ROOT", false},
      {"CAMERA", 9, "SETUP", false},      {"PLAN", 0, "ROOT", false},
      {"MONITORING", 1, "ROOT", false},
  };
  for (const Cas& c : cas) {
    const std::size_t avant = boxes.Shown().size();
    if (c.refuse) boxes.Answer(plat::dialogs::IDOK);
    EXPECT_EQ(d->OuvreFormulaire(Noeud(c.prop, c.id, c.objet)), !c.refuse) << c.prop << c.objet;
    ASSERT_EQ(boxes.Shown().size(), avant + (c.refuse ? 1 : 0)) << c.prop << c.objet;
    if (c.refuse) {
      const auto& b = boxes.Shown().back();
      EXPECT_EQ(b.text, "Op\xE9ration interdite");
      EXPECT_EQ(b.caption, "Administration \xE0 distance");
      EXPECT_EQ(b.flags, plat::dialogs::MB_OK);
    }
  }
  EXPECT_EQ(d->IdMonitoringCourant, 1);

  // Through the tree: the refused node gives the selection back, the page shown stays.
  Selectionne("PLAN", 0, "ROOT");
  Selectionne("CAMERA", 7, "SETUP");
  ASSERT_TRUE(PagesOuvertes.Ouverte<PageCamera>());
  boxes.Answer(plat::dialogs::IDOK);
  Selectionne("UTILISATEUR", 3, "SETUP");
  EXPECT_TRUE(PagesOuvertes.Ouverte<PageCamera>());
  EXPECT_TRUE(PagesOuvertes.Page<PageCamera>()->isVisible());
  EXPECT_EQ(Selection(), "CAMERA/7/SETUP");
  EXPECT_EQ(f->ListBoxTreeData->currentRow(), arbre->IndexSelection());
  EXPECT_EQ(boxes.PendingAnswers(), 0u);
}

TEST_F(Dispatcher, ValideFormulairesAsksEveryOpenPage) {
  // Before the tree exists everything is accepted without asking.
  arbre->ArbreConstruit = false;
  EXPECT_TRUE(f->ValideFormulaires());
  arbre->ArbreConstruit = true;
  EXPECT_TRUE(f->ValideFormulaires());  // no page open
  EXPECT_TRUE(Appels.empty());

  // A page whose close only hides it stays open: both are asked, in the fixed order.
  PageCamera::Cache = true;
  Selectionne("CAMERA", 7, "SETUP");
  Selectionne("CAMERA", 7, "SENSOR");
  ASSERT_TRUE(PagesOuvertes.Ouverte<PageCamera>() && PagesOuvertes.Ouverte<PageSensor>());
  EXPECT_FALSE(PagesOuvertes.Page<PageCamera>()->isVisible());
  PagesOuvertes.Page<PageCamera>()->Modifie = 1;
  PageCamera::Accepte = false;
  PagesOuvertes.Page<PageSensor>()->Modifie = 1;
  Appels.clear();
  // The later page's acceptance does not hide the camera page's refusal.
  EXPECT_FALSE(f->ValideFormulaires());
  EXPECT_EQ(Appels, (std::vector<std::string>{"valide1:demande", "valide2:demande"}));
  EXPECT_TRUE(d->FormulaireModifie());  // the camera page still holds its edits
  PageCamera::Accepte = true;
  Appels.clear();
  EXPECT_TRUE(f->ValideFormulaires());
  EXPECT_EQ(Appels,
            (std::vector<std::string>{"valide1:demande", "charge1:7/0", "valide2:demande"}));
  EXPECT_FALSE(d->FormulaireModifie());
  EXPECT_EQ(boxes.Beeps(), 1);
  Libere();
}

// A page of a family of its own is its registration alone: its node opens it (made once,
// shown, then handed the node's ids and loaded, as registered), the preview is released as
// for every family after the cameras, the validate-all pass asks it, the language pass writes
// into it, restricted mode refuses it; retired, its node opens nothing. Its family's other
// nodes open nothing.
TEST_F(Dispatcher, APageOfAFamilyOfItsOwnIsOneRegistration) {
  EnregistrePage(Protocole<PageEssai>({.Propriete = "ESSAI",
                                       .Objets = {"SETUP"},
                                       .Restreinte = true,
                                       .MontreeAvantChargement = true}));
  QTreeWidgetItem* essai =
      arbre->AjouteBranche(nullptr, FormateLigneArbre("Essai", "ESSAI", "4\t2", "SETUP"));
  QTreeWidgetItem* autre =
      arbre->AjouteBranche(nullptr, FormateLigneArbre("Autre", "ESSAI", "4", "AUTRE"));
  Selectionne("CAMERA", 7, "SETUP");
  Appels.clear();

  f->TreeViewRec->setCurrentItem(essai);
  Libere();
  ASSERT_TRUE(PagesOuvertes.Ouverte<PageEssai>());
  QPointer<PageEssai> page = PagesOuvertes.Page<PageEssai>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(d->PageOuverte<PageEssai>(), page);
  EXPECT_EQ(d->PageOuverteDuNoeud("ESSAI", "SETUP"), page);
  EXPECT_EQ(page->parentWidget(), static_cast<QWidget*>(f->PanelForm));
  EXPECT_TRUE(page->isVisible());
  EXPECT_FALSE(PagesOuvertes.Ouverte<PageCamera>());  // the page shown before was closed
  EXPECT_EQ(f->IdCameraCourante, 0);
  // Written the language as it is embedded, before it is shown, handed its ids and loaded.
  EXPECT_EQ(Appels, (std::vector<std::string>{"deconnecte:7", "langue6", "charge6:4/2"}));

  Appels.clear();
  AppliqueLanguePagesOuvertes();
  EXPECT_EQ(Appels, (std::vector<std::string>{"langue6"}));
  page->Modifie = 1;
  Appels.clear();
  EXPECT_TRUE(f->ValideFormulaires());
  EXPECT_EQ(Appels, (std::vector<std::string>{"valide6:demande"}));

  // The family's other node: the page closes, nothing opens.
  f->TreeViewRec->setCurrentItem(autre);
  Libere();
  EXPECT_EQ(page, nullptr);
  EXPECT_FALSE(PagesOuvertes.Ouverte<PageEssai>());

  EtatProgramme.ModeLimitee = true;
  boxes.Answer(plat::dialogs::IDOK);
  EXPECT_FALSE(d->OuvreFormulaire(essai));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown().back().text, "Op\xE9ration interdite");
  EXPECT_TRUE(d->OuvreFormulaire(autre));  // only the registered node is refused
  EtatProgramme.ModeLimitee = false;

  RetirePage<PageEssai>();
  Appels.clear();
  EXPECT_TRUE(d->OuvreFormulaire(essai));
  Libere();
  EXPECT_FALSE(PagesOuvertes.Ouverte<PageEssai>());
  EXPECT_EQ(Appels, (std::vector<std::string>{"deconnecte:7"}));  // the release alone
}

TEST_F(Dispatcher, ClosingTheWindowDeletesTheOpenPages) {
  Selectionne("CAMERA", 9, "SENSOR");
  QPointer<PageSensor> sensor = PagesOuvertes.Page<PageSensor>();
  ASSERT_NE(sensor, nullptr);
  f->FermeFormulaires();
  EXPECT_EQ(sensor, nullptr);
  EXPECT_FALSE(PagesOuvertes.Ouverte<PageSensor>());
  EXPECT_EQ(PagesOuvertes.Page<PageSensor>(), nullptr);
  EXPECT_EQ(d->PageOuverte<PageSensor>(), nullptr);
}

}  // namespace
