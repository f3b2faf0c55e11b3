// Building the viewer's site model and camera tree from the record files.
//
// The viewer never edits the record files: it reads its own downloaded copies to fill the
// site model (cameras, predefined screens, maps) and the main window's camera tree. Three
// installations are served: a single recorder (the files are in RepDonnees), a multi-site
// client (ModeMulti: one sub-folder of RepDonnees per site, named after the site and listed
// in sites.ini) and a multi-zone client (ModeZones: no record file, one line per zone camera
// in zones.ini). A camera enters the model only when the logged-in user's rights allow it.
//
// Every reader here works on the main thread and never shows a message: a missing or short
// file simply leaves its part of the model empty.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/paths/fileio.h"
#include "suite/requis.h"

class QLabel;
struct TModeleSites;
class QTreeWidget;
class QTreeWidgetItem;

// Every routine here works on the site model it is handed (the start-up's, or a test's own);
// the modes it is built in (ModeMulti, ModeZones) are set by the start-up from the command
// line.

// Resolution of a recorder's name or address into its first IPv4 address, dotted; nullopt
// when it does not resolve. Given by the caller (the program's: ResolveurAdresseSysteme).
using TResolveurAdresse = TRequis<std::optional<std::string>(const std::string& hote)>;
// The platform's resolver.
std::optional<std::string> ResolveurAdresseSysteme(const std::string& hote);

// Image indexes of the tree's image list, kept on every node under kRoleImageArbre.
inline constexpr int kRoleImageArbre = 0x0100;  // the first user data role
inline constexpr int kImageEcrans = 14;
inline constexpr int kImageCameras = 17;
inline constexpr int kImagePlans = 15;
inline constexpr int kImageSite = 19;  // also a zone group
inline constexpr int kImageCameraMpeg4 = 13;
inline constexpr int kImageCameraH264 = 18;
inline constexpr int kImageCameraAutre = 16;
inline constexpr int kImagePlan = 15;
inline constexpr int kImageEcranDisposition14 = 20;  // other layouts: code + 1

// What the construction touches of the main window: its tree, the label of the multi-zone
// client, and the last "Cam\xE9ras" and "Plans" nodes built (in ZONES mode the last group).
struct TVueModeleSites {
  QTreeWidget* Tree = nullptr;  // none: only the tables are built
  QLabel* LabelMultiZones = nullptr;
  QTreeWidgetItem* NoeudCameras = nullptr;
  QTreeWidgetItem* NoeudPlans = nullptr;
};

// A site name from sites.ini is usable as the name of a sub-folder of RepDonnees: not empty,
// not "." or "..", and free of path separators and control characters.
bool NomSiteValide(std::string_view nom);

// Local path of a record file of site s: in ModeMulti "<RepDonnees>\<site name>\<file>" (at
// most 200, 20 and 30 characters), otherwise "<RepDonnees>\<file>". Empty when the site does
// not exist or its name is not a usable folder name (the site then has no file at all).
std::string CheminFichierSite(const TModeleSites& sites, int site, const char* nomFichier);

// Sites walked by the construction and the overlay readers: NbSites (at most 100) in
// ModeMulti, otherwise the one data folder.
int NbSitesParcourus(const TModeleSites& sites);

// Reads sites.ini of RepDonnees into NbSites, NomsSites, AdressesSites and PortsSites.
void LitSites(TModeleSites& sites);
// Reads zones.ini of RepExe into AdresseServeurDroits, Zones and NbZones (nothing when the
// zone table was not allocated).
void LitZones(TModeleSites& sites);

// Rebuilds the site model and the tree: live = 1 in live mode, 0 in playback mode; the
// single recorder's name is resolved through resoudre.
void ChargeModeleSites(TModeleSites& sites, TVueModeleSites& vue, std::uint8_t live,
                       const TResolveurAdresse& resoudre);

// Fills the caption of navigation button b of Plans[p] from its target map or camera.
void LibelleBoutonPlan(TModeleSites& sites, int p, int b);

// Reading a record file as whole fixed-size records, as the viewer does with its copies.
class TLecteurEnregistrements {
 public:
  TLecteurEnregistrements() = default;
  // An empty path opens nothing.
  explicit TLecteurEnregistrements(const std::string& chemin);
  bool Ouvert() const { return fd_.ok(); }
  // One whole record; false at the end of the file, on a short record or an error.
  bool Lit(void* destination, std::size_t taille);
  template <typename T>
  bool Lit(T& enregistrement) {
    return Lit(&enregistrement, sizeof enregistrement);
  }
  // Back to the first record.
  void Rembobine();

 private:
  plat::io::UniqueFd fd_;
};
