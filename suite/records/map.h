// The map record: a name, a background picture and four lists of icons placed on it in
// percent of the picture (cameras, device output commands, device input states, navigation
// buttons). Up to 100 records in "plans_v1.dat", sorted by name. Unlike every other record
// it starts directly with its id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "suite/records/page_rules.h"
#include "suite/records/record_file.h"

#pragma pack(push, 1)
struct TIconeCamera {
  std::int32_t X;  // percent of the picture width
  std::int32_t Y;  // percent of the picture height
  std::uint32_t IdCamera;
  union {
    // Recorder of the camera; always 1 (the single recorder) once placed, so the map page
    // also reads it as the marker of a placed icon.
    std::uint32_t IdEnregistreur;
    std::int32_t TypeIcone;
  };
  char Image[20];  // picture in the BOUTONS folder (19 characters)
};

// Output command on a device; the same entry serves the scheduled-output rules.
struct TIconeCommande {
  std::int32_t X;
  std::int32_t Y;
  std::uint32_t IdPeripherique;
  std::int32_t NumSortie;  // from 1
  std::uint8_t Stable;     // 1 stable, 0 pulse
  std::int32_t Duree;      // pulse seconds
  std::uint8_t Inutilise[20];
};

struct TIconeEtat {
  std::int32_t X;
  std::int32_t Y;
  std::uint32_t IdPeripherique;
  std::int32_t NumEntree;  // from 1
  std::uint8_t Inutilise[20];
};

struct TIconeBouton {
  std::int32_t X;
  std::int32_t Y;
  std::uint32_t IdObjet;    // map id (kind 1) or camera id (kind 2)
  std::uint8_t TypeAction;  // 1 open the target map, 2 send the target camera to a preset
  std::uint8_t Preset;      // 1..16 for kind 2
  char Image[21];           // picture in the BOUTONS folder (20 characters)
  std::uint8_t Inutilise[18];
};

struct TParamPlan {
  std::uint32_t IdPlan;
  char Libelle[31];        // 20 characters
  char CheminImage[256];   // 255 characters
  std::int32_t NbCameras;  // 0..16
  TIconeCamera Cameras[16];
  std::int32_t NbCommandes;  // 0..16
  TIconeCommande Commandes[16];
  std::int32_t NbEtats;  // 0..16
  TIconeEtat Etats[16];
  std::int32_t NbBoutons;  // 0..50
  TIconeBouton Boutons[50];
  std::uint8_t Inutilise[1106];
};
#pragma pack(pop)

static_assert(sizeof(TIconeCamera) == 36);
static_assert(offsetof(TIconeCamera, IdCamera) == 8);
static_assert(offsetof(TIconeCamera, IdEnregistreur) == 12);
static_assert(offsetof(TIconeCamera, Image) == 16);
static_assert(sizeof(TIconeCommande) == 41);
static_assert(offsetof(TIconeCommande, IdPeripherique) == 8);
static_assert(offsetof(TIconeCommande, NumSortie) == 12);
static_assert(offsetof(TIconeCommande, Stable) == 16);
static_assert(offsetof(TIconeCommande, Duree) == 17);
static_assert(sizeof(TIconeEtat) == 36);
static_assert(offsetof(TIconeEtat, NumEntree) == 12);
static_assert(sizeof(TIconeBouton) == 53);
static_assert(offsetof(TIconeBouton, IdObjet) == 8);
static_assert(offsetof(TIconeBouton, TypeAction) == 12);
static_assert(offsetof(TIconeBouton, Preset) == 13);
static_assert(offsetof(TIconeBouton, Image) == 14);
static_assert(sizeof(TParamPlan) == 5871);
static_assert(offsetof(TParamPlan, IdPlan) == 0);
static_assert(offsetof(TParamPlan, Libelle) == 4);
static_assert(offsetof(TParamPlan, CheminImage) == 35);
static_assert(offsetof(TParamPlan, NbCameras) == 291);
static_assert(offsetof(TParamPlan, Cameras) == 295);
static_assert(offsetof(TParamPlan, NbCommandes) == 871);
static_assert(offsetof(TParamPlan, Commandes) == 875);
static_assert(offsetof(TParamPlan, NbEtats) == 1531);
static_assert(offsetof(TParamPlan, Etats) == 1535);
static_assert(offsetof(TParamPlan, NbBoutons) == 2111);
static_assert(offsetof(TParamPlan, Boutons) == 2115);
static_assert(offsetof(TParamPlan, Inutilise) == 4765);

inline constexpr int kNbMaxPlans = 100;
inline constexpr int kNbMaxIconesCameras = 16;
inline constexpr int kNbMaxIconesCommandes = 16;
inline constexpr int kNbMaxIconesEtats = 16;
inline constexpr int kNbMaxBoutonsPlan = 50;

// The maps table: the records as their file holds them, their count and the descriptor of the
// file, which points into this object. One object, TablePlans; a test starts from a fresh
// one (RemetANeuf(TablePlans)). Main thread.
struct TTablePlans {
  TParamPlan ParamPlans[kNbMaxPlans] = {};
  std::int32_t NbPlans = 0;
  TTypeEnregistrement TypePlans;

  TTablePlans();
  TTablePlans(const TTablePlans&) = delete;
  TTablePlans& operator=(const TTablePlans&) = delete;
};
extern TTablePlans TablePlans;

bool ChargeParametresPlans();
bool SauveParametresPlans();
// Load-time check of one map; it changes nothing (references are checked by the integrity
// repair once every table is loaded).
bool ControlePlan(int index);
void TriPlans();
int IndexPlan(std::uint32_t id);
std::int32_t MaxIdPlans();
// Fills record index (the caller passes NbPlans, then increments it) for a new map: zeroed,
// id = largest id + 1, name "PLAN <n>" with the first n from 1 that no map name uses
// (without regard to ASCII case). Returns the id, 0 for an index outside the table.
std::int32_t InitNouveauPlan(int index);

// The map page's icon rules, on its working copy of a map. Each list is packed from its first
// entry and its count is the number of used entries; a count stored out of range is taken
// within 0 .. the list's capacity.
enum class TGenreIcone : std::uint8_t { Camera, Commande, Etat, Bouton };
inline constexpr std::int32_t kPositionNouvelleIcone = 50;  // percent: the middle of the picture
inline constexpr std::size_t kLongueurImageIconeCamera = 19;
inline constexpr std::size_t kLongueurImageBouton = 20;
inline constexpr std::size_t kLongueurNomPlan = 20;
inline constexpr std::size_t kLongueurCheminImagePlan = 255;

// Capacity of the list (16, 16, 16 or 50).
int NbMaxIcones(TGenreIcone genre);
// Used entries of the list.
int NbIcones(const TParamPlan& plan, TGenreIcone genre);
// Whether one more icon of the kind may be added: refused with the box "maximum atteint"
// when the list is full (its caption is the page's, from the language file).
TVerdictSaisie ControleAjoutIcone(const TParamPlan& plan, TGenreIcone genre);
// Append an icon at (50, 50) after the used entries and count it, or refuse as above. The
// camera icon names the single recorder (id 1) and keeps 19 characters of its picture; a
// button keeps 20 characters of its picture.
TVerdictSaisie AjouteIconeCamera(TParamPlan& plan, std::uint32_t idCamera, std::string_view image);
TVerdictSaisie AjouteIconeCommande(TParamPlan& plan, std::uint32_t idPeripherique,
                                   std::int32_t numSortie, bool stable, std::int32_t duree);
TVerdictSaisie AjouteIconeEtat(TParamPlan& plan, std::uint32_t idPeripherique,
                               std::int32_t numEntree);
TVerdictSaisie AjouteBoutonPlan(TParamPlan& plan, std::uint32_t idObjet, std::uint8_t typeAction,
                                std::uint8_t preset, std::string_view image);
// Takes entry index out of the list: the following used entries move up one place, the place
// the last one left is cleared and the count decreases. False (nothing changed) when index
// is not a used entry.
bool RetireIcone(TParamPlan& plan, TGenreIcone genre, int index);
// Stores a dragged icon's position (percent of the picture); false for an unused entry.
bool PlaceIcone(TParamPlan& plan, TGenreIcone genre, int index, std::int32_t x, std::int32_t y);
// The page's storing: the name (20 characters) and the picture path (255) written into the
// working copy, the copy replacing record index of the table, then the table sorted by
// name. Returns the record's index after the sort, -1 (nothing stored) for an index outside
// the table.
int StockePlan(int index, TParamPlan& copie, std::string_view nom, std::string_view cheminImage);
