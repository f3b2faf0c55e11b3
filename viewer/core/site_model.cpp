/*
 * Implements the fixed tables the viewer is built from: counters mark how much of each table is in
 * use, and resetting or filling a table mostly means moving its counter. Cameras and screens are
 * counted as soon as they are handed out, whereas a map is prepared in the slot after the last
 * kept one and counted by a second call. Zones alone live on the heap, owned by the model through
 * a raw pointer.
 */
#include "viewer/core/site_model.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "suite/etat_processus.h"

namespace {

// The zeroed free state, built once: the records are too large to build on the stack.
const TVoie& VoieLibreModele() {
  static const TVoie modele = [] {
    TVoie v;
    std::memset(&v, 0, sizeof v);
    v.VoieEnregistreur = -1;
    v.IdCamera = -1;
    v.EmplacementAffichage = -1;
    v.IntervalleImage = kIntervalleImageDefaut;
    return v;
  }();
  return modele;
}

}  // namespace

// A fresh site model: its zones' memory freed first, the new one built on the heap for its size.
static void RenouvelleModeleSites(TModeleSites& modele) {
  // The assignment below overwrites the Zones pointer with null, so the old array would leak if it
  // were not released here.
  modele.LibereZones();
  modele = *std::make_unique<TModeleSites>();
}
TModeleSites ModeleSites;
static const TInscriptionEtat InscriptionModeleSites{ModeleSites, RenouvelleModeleSites};

TLectureMagneto LectureMagneto;
static const TInscriptionEtat InscriptionLectureMagneto{LectureMagneto};
std::uint8_t ArretGeneral = 0;
static const TInscriptionEtat InscriptionArretGeneral{ArretGeneral};

void CopieTexte(char* destination, std::size_t taille, std::string_view source) {
  if (destination == nullptr || taille == 0) return;
  std::size_t n = 0;
  while (n < source.size() && n + 1 < taille && source[n] != '\0') ++n;
  std::memcpy(destination, source.data(), n);
  destination[n] = '\0';
}

std::int32_t NbTuilesMosaique(std::int32_t codeMosaique) {
  static constexpr std::int32_t kTuiles[15] = {16, 9, 4, 7, 6, 1, 13, 8, 2, 3, 8, 1, 2, 5, 2};
  if (codeMosaique < 0 || codeMosaique >= 15) return 0;
  return kTuiles[codeMosaique];
}

std::int32_t IndexDroitsZone(std::int32_t valeur) {
  // 0 and 51 both give 49, the index that value 50 also gets.
  if (valeur < 1 || valeur > kNbIndexDroitsZones) return kNbIndexDroitsZones - 1;
  return valeur - 1;
}

void InitialiseVoie(TVoie& voie) {
  // Assigning the free state nulls every pointer in the record, so the two buffers are saved first
  // and put back after.
  std::uint8_t* const tamponImage = voie.TamponImage;
  std::uint8_t* const tamponSon = voie.TamponSon;
  voie = VoieLibreModele();
  voie.TamponImage = tamponImage;
  voie.ImageDirect = tamponImage;
  voie.TamponSon = tamponSon;
}

std::array<std::int32_t, kNbMaxSites> TModeleSites::PortsSitesParDefaut() {
  std::array<std::int32_t, kNbMaxSites> ports{};
  ports.fill(kPortSiteDefaut);
  return ports;
}

void TModeleSites::InitialiseSites() {
  NbSites = 0;
  for (int s = 0; s < kNbMaxSites; ++s) {
    NomsSites[s][0] = '\0';
    AdressesSites[s][0] = '\0';
    PortsSites[s] = kPortSiteDefaut;
  }
}

// Old entries keep their contents; each is zeroed only when handed out again.
void TModeleSites::Vide() {
  NbTuiles = 0;
  NbEcrans = 0;
  NbCamerasSites = 0;
  NbPlansVisu = 0;
}

TCameraSite* TModeleSites::NouvelleCameraSite() {
  if (NbCamerasSites < 0 || NbCamerasSites >= kNbMaxCamerasSites) return nullptr;
  TCameraSite* c = &CamerasSites[NbCamerasSites++];
  std::memset(c, 0, sizeof *c);
  return c;
}

TEcran* TModeleSites::NouvelEcran() {
  if (NbEcrans < 0 || NbEcrans >= kNbMaxEcrans) return nullptr;
  TEcran* e = &Ecrans[NbEcrans++];
  std::memset(e, 0, sizeof *e);
  return e;
}

// NbPlansVisu does not move here, so a map that is not kept is overwritten by the next call.
TPlanVisu* TModeleSites::PlanVisuEnConstruction() {
  if (NbPlansVisu < 0 || NbPlansVisu >= kNbMaxPlansVisu) return nullptr;
  TPlanVisu* p = &Plans[NbPlansVisu];
  std::memset(p, 0, sizeof *p);
  return p;
}

bool TModeleSites::GardePlanVisu() {
  if (NbPlansVisu < 0 || NbPlansVisu >= kNbMaxPlansVisu) return false;
  const TPlanVisu& p = Plans[NbPlansVisu];
  if (p.NbCameras <= 0 && p.NbCommandes <= 0 && p.NbEtats <= 0 && p.NbLiens <= 0) return false;
  ++NbPlansVisu;
  return true;
}

bool TModeleSites::AlloueZones() {
  LibereZones();
  // The trailing parentheses zero the entries; a failed allocation gives null instead of throwing.
  Zones = new (std::nothrow) TZone[kNbMaxZones]();
  NbZones = 0;
  return Zones != nullptr;
}

void TModeleSites::LibereZones() {
  delete[] Zones;
  // Nulling the pointer makes a repeated call harmless.
  Zones = nullptr;
  NbZones = 0;
}
