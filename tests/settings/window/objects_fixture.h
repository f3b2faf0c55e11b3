// A main window logged in on an empty configuration, with every label and message named
// after its number ("L17", "M37"), the tree shown in table order and no preview: the object
// commands, the tree menus and the users page are driven on it.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QListWidget>
#include <QMenu>
#include <QTreeWidget>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/forms/memo.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/folders.h"
#include "suite/records/alarm.h"
#include "suite/records/camera.h"
#include "suite/records/channels.h"
#include "suite/records/device.h"
#include "suite/records/map.h"
#include "suite/records/monitoring.h"
#include "suite/records/recipient.h"
#include "suite/records/record_file.h"
#include "suite/records/recorder.h"
#include "suite/records/telecommande.h"
#include "suite/records/till.h"
#include "suite/records/transmitter.h"
#include "suite/records/user.h"
#include "suite/startup_load.h"
#include "suite/store.h"
#include "settings/window/language.h"
#include "settings/window/objects.h"
#include "settings/window/page_dispatcher.h"
#include "settings/window/reglage.h"
#include "settings/window/tree.h"
#include "settings/window/tree_menus.h"
#include "settings/window/winmain.h"
#include "tests/settings/window/window_test_support.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"

namespace objets_tests {

using plat::text::CopyField;

// Byte views of a record, at the offsets of its file layout.
inline std::uint32_t U32(const void* record, std::size_t offset) {
  std::uint32_t v = 0;
  std::memcpy(&v, static_cast<const unsigned char*>(record) + offset, sizeof v);
  return v;
}
inline std::uint8_t U8(const void* record, std::size_t offset) {
  return static_cast<const unsigned char*>(record)[offset];
}
inline void PoseU32(void* record, std::size_t offset, std::uint32_t v) {
  std::memcpy(static_cast<unsigned char*>(record) + offset, &v, sizeof v);
}
inline std::string Texte(const void* record, std::size_t offset) {
  return std::string(static_cast<const char*>(record) + offset);
}

template <typename T>
T& Nouveau(T* table, std::int32_t& nombre) {
  T& r = table[nombre++];
  std::memset(&r, 0, sizeof r);
  return r;
}

class FenetreObjets : public ::testing::Test {
 protected:
  void SetUp() override {
    // No page kind registered, as the test program starts (the tests share one process):
    // a fixture that wants a page installs it after this set-up.
    RetirePages();
    inst.WriteFile("langue/multilingue.xml", window_tests::FixtureLangue());
    EtatProgramme.DelaisZorovidi = TDelaisZorovidi{0, 0, 0, 10};
    ASSERT_TRUE(InitialiseRepertoires());
    ASSERT_TRUE(InitialiseParametres());
    Deconnexions().clear();
    EtatProgramme.ArgumentsLigneCommande.clear();
    EtatProgramme.ModeLimitee = false;
    f = plat::NewForm<TFenetreReglage>(nullptr, window_tests::ModulesSansApercu(&Deconnexions()));
    f->Show();
    Dossiers.TriTablesArbre = false;
    for (int n = 1; n <= kNbLibelles; ++n) Libelles[n - 1] = plat::text::Format("L%d", n);
    for (int n = 1; n <= kNbMessages; ++n) Messages[n - 1] = plat::text::Format("M%d", n);
    // The tables the tests fill start fresh (places beyond the counts hold zeros, as the store
    // keeps them); the holidays and the transmitter stay as loaded.
    RemetANeuf(TableUtilisateurs);
    RemetANeuf(TableCameras);
    RemetANeuf(TablePlans);
    RemetANeuf(TablePeripheriques);
    RemetANeuf(TableTelecommandes);
    RemetANeuf(TableDestinataires);
    RemetANeuf(TableAlarmes);
    RemetANeuf(TableCaisses);
    RemetANeuf(TableAcces);
    RemetANeuf(TableMesures);
    RemetANeuf(TableEnregistreurs);
    RemetANeuf(TableMonitorings);
    TableEnregistreurs.NbEnregistreurs = 1;
    TableEnregistreurs.ParamEnregistreurs[0].IdEnregistreur = 1;
    TableEnregistreurs.ParamEnregistreurs[0].NbVoies = 4;
    CopyField(TableEnregistreurs.ParamEnregistreurs[0].RepStockage, "c:\\stock");
    TableMonitorings.NbMonitorings = 1;
    TableMonitorings.ParamMonitorings[0].IdMonitoring = 1;
    f->AppliqueLangue();
    ConfigModifiee = false;
    Reconstruit();
  }
  // Answers the OK boxes that the next commands show.
  void Ok(int n = 1) {
    for (int i = 0; i < n; ++i) boxes.Answer(plat::dialogs::IDOK);
  }

  void TearDown() override {
    if (f != nullptr) plat::DestroyForm(f);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static std::vector<std::int32_t>& Deconnexions() {
    static std::vector<std::int32_t> d;
    return d;
  }

  void Reconstruit() { f->ConstruitArbre(0); }
  TArbreReglage* Arbre() const { return ArbreReglage(f); }
  int Noeud(const char* propriete, std::int32_t id, const char* objet) const {
    return Arbre()->ChercheNoeud(propriete, id, objet);
  }
  void Selectionne(int n) { f->TreeViewRec->setCurrentItem(Arbre()->Element(n)); }
  // Propriete/Id/Objet of the selected item.
  std::string Selection() const {
    const TNoeudArbre n = Arbre()->Noeud(Arbre()->IndexSelection());
    return n.Propriete + "/" + n.Id + "/" + n.Objet;
  }
  std::vector<std::string> Textes() const {
    std::vector<std::string> t;
    for (const auto& b : boxes.Shown()) t.push_back(b.text + "|" + b.caption);
    return t;
  }

  static TParamUtilisateur& Utilisateur(std::uint32_t id, const char* login, bool admin) {
    TParamUtilisateur& u =
        Nouveau(TableUtilisateurs.ParamUtilisateurs, TableUtilisateurs.NbUtilisateurs);
    u.IdUtilisateur = id;
    CopyField(u.Login, login);
    u.Administrer = admin ? 1 : 0;
    return u;
  }
  static TParamCamera& Camera(std::int32_t id, const char* libelle) {
    TParamCamera& c = Nouveau(TableCameras.ParamCameras, TableCameras.NbCameras);
    c.IdCamera = id;
    CopyField(c.Libelle, libelle);
    CopyField(c.AdresseIp, plat::text::Format("10.0.0.%d", id % 250));
    return c;
  }

  testing_support::TempInstallation inst;
  testing_support::ScriptedBoxes boxes;
  TFormReglage* f = nullptr;
};

}  // namespace objets_tests
