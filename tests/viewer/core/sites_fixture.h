// Shared fixture of the site model construction and overlay tests: a fresh installation whose
// folders are the viewer's, the viewer's modes and session reset, and record files written
// byte by byte at the offsets of their layouts.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "suite/folders.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/site_model.h"

namespace sites_test {

using testing_support::Bytes;

// The simulated recorder as the recorder of another machine: named, not addressed. A loopback
// address (127.0.0.1) names this machine's own recorder, whose recordings the viewer reads
// from the disk; a name is compared as typed and only resolved (to 127.0.0.1) to connect.
inline constexpr const char* kEnregistreurDistant = "localhost";

// Record sizes in bytes. Each builder makes a buffer of its size and writes the fields at fixed
// offsets, so a record's length does not depend on how many items it holds and records can simply
// be put one after another.
inline constexpr std::size_t kTailleCamera = 15928;
inline constexpr std::size_t kTailleEnregistreur = 7815;
inline constexpr std::size_t kTailleUtilisateur = 7873;
inline constexpr std::size_t kTailleMonitoring = 110931;
inline constexpr std::size_t kTaillePlan = 5871;
inline constexpr std::size_t kTaillePeripherique = 27803;
inline constexpr std::size_t kTailleCaisse = 5116;
inline constexpr std::size_t kTailleAcces = 5072;

// The defaults describe an active camera with an address and a storage folder, so a test sets only
// the fields it is about.
struct Camera {
  std::int32_t id = 1;
  std::string libelle = "Cam";
  bool active = true;
  std::int32_t codec = 0;
  std::string adresse = "192.168.0.50";
  std::string login{}, motDePasse{};
  std::int32_t entree = 0;
  std::string stockage = "D:\\VIDEO";
  bool ptz = false, audio = false, audioLocal = false;
  bool doubleFlux = false, encodageVolee = false;
  std::vector<std::int32_t> porte{};     // x1, y1, x2, y2
  std::map<int, std::string> presets{};  // 0..15
};

inline std::string OctetsCamera(const Camera& c) {
  Bytes b(kTailleCamera);
  b.I32(4, c.id).Text(8, c.libelle).U8(39, c.active).I32(44, c.entree).I32(48, c.codec);
  b.Text(52, c.adresse).Text(92, c.login).Text(113, c.motDePasse).Text(156, c.stockage);
  b.U8(412, c.ptz).U8(413, c.audio).U8(10931, c.audioLocal);
  // Four bytes for each value, in list order; an empty list writes nothing here.
  for (std::size_t i = 0; i < c.porte.size(); ++i) b.I32(10329 + 4 * i, c.porte[i]);
  // The key picks a slot of 21 bytes: preset 3 goes to 10932 + 63 = 10995. Keys have to stay
  // within 0 to 15, because slot 16 would start at 11268, the doubleFlux byte.
  for (const auto& [q, nom] : c.presets) b.Text(10932 + 21 * q, nom);
  b.U8(11268, c.doubleFlux).U8(11273, c.encodageVolee);
  return b.str();
}

inline std::string OctetsEnregistreur(std::uint32_t id, const std::string& adresse,
                                      const std::vector<std::uint32_t>& voies,
                                      std::int32_t portVideo) {
  Bytes b(kTailleEnregistreur);
  b.U32(4, id).Text(8, adresse).I32(79, static_cast<std::int32_t>(voies.size()));
  // The ids have to end before the video port: 83 + 4 x 666 = 2747, so a list of more than 666
  // would overlap it.
  for (std::size_t i = 0; i < voies.size(); ++i) b.U32(83 + 4 * i, voies[i]);
  b.I32(2747, portVideo);
  return b.str();
}

// Rights are off unless given, so an entry with only a camera id grants nothing.
struct Droit {
  std::uint32_t camera;
  bool live = false, lecture = false, ptz = false, son = false;
};

// The logged-in user's record, built from bytes.
inline void Connecte(const std::vector<Droit>& droits) {
  Bytes b(kTailleUtilisateur);
  b.U32(4, 1).Text(8, "operateur");
  for (std::size_t i = 0; i < droits.size(); ++i) {
    // Entries are 28 bytes apart: the second one starts at 73 + 28 = 101, with live at 105,
    // lecture at 106, ptz at 107 and son at 108.
    const std::size_t o = 73 + 28 * i;
    b.U32(o, droits[i].camera).U8(o + 4, droits[i].live).U8(o + 5, droits[i].lecture);
    b.U8(o + 6, droits[i].ptz).U8(o + 7, droits[i].son);
  }
  // The bytes are laid directly over the structure, so its layout must be that of the record. The
  // length copied is the structure's own, which must not exceed kTailleUtilisateur, or the copy
  // would read past the buffer.
  std::memcpy(&ModeleSites.UtilisateurCourant, b.str().data(),
              sizeof ModeleSites.UtilisateurCourant);
  ModeleSites.ConnexionAnonyme = 0;
}

struct Cellule {
  std::uint32_t enregistreur = 0, camera = 0, plan = 0;
};
struct Ecran {
  std::string libelle{};
  std::int32_t disposition = 0;
  std::vector<Cellule> cellules{};
};

// nbEcrans replaces the count written in the record without adding or removing screens, so a test
// can make the two disagree. -1 takes the real number, while 0 is written as 0.
inline std::string OctetsMonitoring(std::uint32_t id, const std::vector<Ecran>& ecrans,
                                    std::int32_t nbEcrans = -1) {
  Bytes b(kTailleMonitoring);
  b.U32(4, id).I32(8, nbEcrans >= 0 ? nbEcrans : static_cast<std::int32_t>(ecrans.size()));
  for (std::size_t j = 0; j < ecrans.size(); ++j) {
    const std::size_t o = 31 + 1059 * j;
    b.Text(o, ecrans[j].libelle).I32(o + 31, ecrans[j].disposition);
    for (std::size_t c = 0; c < ecrans[j].cellules.size(); ++c) {
      // Cell 2 of screen 1 starts at 31 + 1059 + 35 + 64 = 1189. A screen has room for 32 cells,
      // since 35 + 32 x 32 = 1059, where the next screen begins.
      const std::size_t oc = o + 35 + 32 * c;
      b.U32(oc, ecrans[j].cellules[c].enregistreur).U32(oc + 4, ecrans[j].cellules[c].camera);
      b.U32(oc + 8, ecrans[j].cellules[c].plan);
    }
  }
  return b.str();
}

// Shared by the three icon lists of a plan, which write different parts of it: image goes out only
// for cameras, numero for commandes and etats, stable and duree only for commandes.
struct Icone {
  std::int32_t x = 0, y = 0;
  std::uint32_t id = 0;     // camera or device
  std::int32_t numero = 0;  // output or input
  bool stable = false;
  std::int32_t duree = 0;
  std::string image{};
};
struct Bouton {
  std::int32_t x = 0, y = 0;
  std::uint32_t cible = 0;
  std::uint8_t genre = 0, preset = 0;
  std::string image{};
};
struct Plan {
  std::uint32_t id = 1;
  std::string libelle = "PLAN", image = "plan.jpg";
  std::vector<Icone> cameras{}, commandes{}, etats{};
  std::vector<Bouton> boutons{};
};

// Each list is a fixed area with its count just in front. Sixteen items fill each of the first
// three exactly: 295 + 16 x 36 = 871, 875 + 16 x 41 = 1531 and 1535 + 16 x 36 = 2111, each being
// where the next count stands. A seventeenth item would overlap that count.
inline std::string OctetsPlan(const Plan& p) {
  Bytes b(kTaillePlan);
  b.U32(0, p.id).Text(4, p.libelle).Text(35, p.image);
  b.I32(291, static_cast<std::int32_t>(p.cameras.size()));
  for (std::size_t i = 0; i < p.cameras.size(); ++i) {
    const std::size_t o = 295 + 36 * i;
    b.I32(o, p.cameras[i].x).I32(o + 4, p.cameras[i].y).U32(o + 8, p.cameras[i].id);
    // A camera icon has a constant 1 where the other two kinds have their numero.
    b.U32(o + 12, 1).Text(o + 16, p.cameras[i].image);
  }
  b.I32(871, static_cast<std::int32_t>(p.commandes.size()));
  for (std::size_t i = 0; i < p.commandes.size(); ++i) {
    const std::size_t o = 875 + 41 * i;
    b.I32(o, p.commandes[i].x).I32(o + 4, p.commandes[i].y).U32(o + 8, p.commandes[i].id);
    b.I32(o + 12, p.commandes[i].numero).U8(o + 16, p.commandes[i].stable);
    // The flag before it takes one byte, so this integer follows directly at o + 17, off any
    // four-byte boundary; the record has no padding.
    b.I32(o + 17, p.commandes[i].duree);
  }
  b.I32(1531, static_cast<std::int32_t>(p.etats.size()));
  for (std::size_t i = 0; i < p.etats.size(); ++i) {
    const std::size_t o = 1535 + 36 * i;
    b.I32(o, p.etats[i].x).I32(o + 4, p.etats[i].y).U32(o + 8, p.etats[i].id);
    b.I32(o + 12, p.etats[i].numero);
  }
  b.I32(2111, static_cast<std::int32_t>(p.boutons.size()));
  for (std::size_t i = 0; i < p.boutons.size(); ++i) {
    // Buttons are 53 bytes each: button 1 starts at 2168 and its image name at 2182.
    const std::size_t o = 2115 + 53 * i;
    b.I32(o, p.boutons[i].x).I32(o + 4, p.boutons[i].y).U32(o + 8, p.boutons[i].cible);
    b.U8(o + 12, p.boutons[i].genre).U8(o + 13, p.boutons[i].preset);
    b.Text(o + 14, p.boutons[i].image);
  }
  return b.str();
}

inline std::string OctetsPeripherique(std::uint32_t id, const std::string& libelle,
                                      std::int32_t modele, const std::string& adresse,
                                      std::uint32_t idCamera = 0) {
  Bytes b(kTaillePeripherique);
  // A device has a single camera id, far behind the other fields, and no count; 0 is written when
  // the caller gives none.
  b.U32(4, id).Text(8, libelle).I32(39, modele).Text(43, adresse).U32(22803, idCamera);
  return b.str();
}

inline std::string OctetsCaisse(std::uint32_t id, const std::string& libelle, std::int32_t code,
                                std::int32_t modele, const std::vector<std::uint32_t>& cameras,
                                bool ouvertureAuto = false) {
  Bytes b(kTailleCaisse);
  b.U32(4, id).Text(8, libelle).I32(29, code);
  b.I32(73, static_cast<std::int32_t>(cameras.size()));
  // Ten ids fit: 77 + 4 x 10 = 117, where modele is written.
  for (std::size_t i = 0; i < cameras.size(); ++i) b.U32(77 + 4 * i, cameras[i]);
  b.I32(117, modele).U8(121, ouvertureAuto);
  return b.str();
}

// Access control and measuring point share this layout.
inline std::string OctetsAcces(std::uint32_t id, const std::string& libelle,
                               const std::vector<std::uint32_t>& cameras) {
  Bytes b(kTailleAcces);
  // The count stands at 29, where OctetsCaisse has its code, and the ids follow at 33; the two
  // layouts agree only up to the label.
  b.U32(4, id).Text(8, libelle).I32(29, static_cast<std::int32_t>(cameras.size()));
  for (std::size_t i = 0; i < cameras.size(); ++i) b.U32(33 + 4 * i, cameras[i]);
  return b.str();
}

// Records of a file follow each other without separator or header, so joining the texts gives the
// file's content.
inline std::string Concat(const std::vector<std::string>& parties) {
  std::string s;
  for (const auto& p : parties) s += p;
  return s;
}

// Names that the fake resolver knows; dotted texts resolve to themselves.
inline std::optional<std::string> ResolveurTest(const std::string& hote) {
  if (hote == "enregistreur.local") return std::string("10.1.2.3");
  // Only the characters are looked at, not the form of an address. A name with letters,
  // kEnregistreurDistant included, resolves to nothing unless it is the one above.
  if (!hote.empty() && hote.find_first_not_of("0123456789.") == std::string::npos) return hote;
  return std::nullopt;
}

class SitesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // "DONNEES" is appended without a slash below, so Dir() has to end with one.
    Dossiers.RepExe = inst_.Dir();
    Dossiers.RepDonnees = inst_.Dir() + "DONNEES";
    Dossiers.RepPlans = Dossiers.RepDonnees + "/PLANS";
    ModeleSites.ModeMulti = ModeleSites.ModeZones = EtatIncrustations.ModeDirectX = 0;
    // InitialiseSites sets NbSites to 0, so the single site is declared after it; in the other
    // order a case would start with no site at all.
    ModeleSites.InitialiseSites();
    ModeleSites.NbSites = 1;
    std::memset(&ModeleSites.UtilisateurCourant, 0, sizeof ModeleSites.UtilisateurCourant);
    ModeleSites.ConnexionAnonyme = 0;
  }
  // A case may have allocated the zone table or not; LibereZones accepts both, and the next case
  // starts without one.
  void TearDown() override { ModeleSites.LibereZones(); }

  // A file of the data folder, or of a site's sub-folder ("Nord/cameras_v1.dat").
  void Donnees(const std::string& relatif, const std::string& octets) {
    const std::string chemin = inst_.Data(relatif);
    // Folders that already exist are not an error, so several files can go into the same site's
    // sub-folder.
    std::filesystem::create_directories(std::filesystem::path(chemin).parent_path());
    testing_support::WriteAll(chemin, octets);
  }
  // dossier is put in front of the file name as it is, so a sub-folder has to bring its own slash:
  // "Nord/".
  void Cameras(const std::vector<Camera>& cameras, const std::string& dossier = "") {
    std::string s;
    for (const auto& c : cameras) s += OctetsCamera(c);
    Donnees(dossier + "cameras_v1.dat", s);
  }

  // Constructed before SetUp and destroyed after TearDown, so the folders named in Dossiers exist
  // for the whole case.
  testing_support::TempInstallation inst_;
};

}  // namespace sites_test
