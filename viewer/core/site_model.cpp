#include "viewer/core/site_model.h"

#include <array>
#include <cmath>
#include <cstring>
#include <new>

namespace {

std::array<std::int32_t, kNbMaxSites> PortsParDefaut() {
  std::array<std::int32_t, kNbMaxSites> ports{};
  ports.fill(kPortSiteDefaut);
  return ports;
}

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

TCameraSite CamerasSites[kNbMaxCamerasSites];
std::int32_t NbCamerasSites = 0;
TEcran Ecrans[kNbMaxEcrans];
std::int32_t NbEcrans = 0;
TPlanVisu Plans[kNbMaxPlansVisu];
std::int32_t NbPlansVisu = 0;
std::int32_t DebutCamerasSite[kNbDebutsSites];
std::int32_t DebutEcransSite[kNbDebutsSites];
std::int32_t DebutPlansSite[kNbDebutsSites];

std::int32_t NbSites = 0;
char NomsSites[kNbMaxSites][21];
char AdressesSites[kNbMaxSites][21];
std::int32_t PortsSites[kNbMaxSites];
namespace {
// PortsSites holds 6000 from the start, before any reader ran.
const bool kPortsInitialises = [] {
  const auto ports = PortsParDefaut();
  std::memcpy(PortsSites, ports.data(), sizeof PortsSites);
  return true;
}();
}  // namespace

TZone* Zones = nullptr;
std::int32_t NbZones = 0;
char AdresseServeurDroits[80];
std::uint8_t DroitLiveZones = 0;
std::uint8_t DroitMagnetoZones = 0;
std::uint8_t AutorisationsZones[kNbIndexDroitsZones];

TParamUtilisateur UtilisateurCourant;
std::uint8_t ConnexionAnonyme = 0;

TVoie Voies[kNbVoies];
std::int32_t NbTuiles = 0;

TCurseurMagneto CurseurMagneto;
double VitesseMagneto = 1.0;
std::uint8_t ArretGeneral = 0;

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
  if (valeur < 1 || valeur > kNbIndexDroitsZones) return kNbIndexDroitsZones - 1;
  return valeur - 1;
}

double BorneVitesseMagneto(double vitesse) {
  if (std::isnan(vitesse)) return 1.0;
  if (vitesse < kVitesseMagnetoMin) return kVitesseMagnetoMin;
  if (vitesse > kVitesseMagnetoMax) return kVitesseMagnetoMax;
  return vitesse;
}

void InitialiseVoie(TVoie& voie) {
  std::uint8_t* const tamponImage = voie.TamponImage;
  std::uint8_t* const tamponSon = voie.TamponSon;
  voie = VoieLibreModele();
  voie.TamponImage = tamponImage;
  voie.ImageDirect = tamponImage;
  voie.TamponSon = tamponSon;
}

void InitialiseVoies() {
  for (auto& v : Voies) InitialiseVoie(v);
}

bool VoieLibre(const TVoie& voie) {
  return voie.VoieEnregistreur == -1 && voie.IdCamera == -1;
}

void InitialiseSites() {
  NbSites = 0;
  for (int s = 0; s < kNbMaxSites; ++s) {
    NomsSites[s][0] = '\0';
    AdressesSites[s][0] = '\0';
    PortsSites[s] = kPortSiteDefaut;
  }
}

void VideModeleSites() {
  NbTuiles = 0;
  NbEcrans = 0;
  NbCamerasSites = 0;
  NbPlansVisu = 0;
}

TCameraSite* NouvelleCameraSite() {
  if (NbCamerasSites < 0 || NbCamerasSites >= kNbMaxCamerasSites) return nullptr;
  TCameraSite* c = &CamerasSites[NbCamerasSites++];
  std::memset(c, 0, sizeof *c);
  return c;
}

TEcran* NouvelEcran() {
  if (NbEcrans < 0 || NbEcrans >= kNbMaxEcrans) return nullptr;
  TEcran* e = &Ecrans[NbEcrans++];
  std::memset(e, 0, sizeof *e);
  return e;
}

TPlanVisu* PlanVisuEnConstruction() {
  if (NbPlansVisu < 0 || NbPlansVisu >= kNbMaxPlansVisu) return nullptr;
  TPlanVisu* p = &Plans[NbPlansVisu];
  std::memset(p, 0, sizeof *p);
  return p;
}

bool GardePlanVisu() {
  if (NbPlansVisu < 0 || NbPlansVisu >= kNbMaxPlansVisu) return false;
  const TPlanVisu& p = Plans[NbPlansVisu];
  if (p.NbCameras <= 0 && p.NbCommandes <= 0 && p.NbEtats <= 0 && p.NbLiens <= 0) return false;
  ++NbPlansVisu;
  return true;
}

bool AlloueZones() {
  LibereZones();
  Zones = new (std::nothrow) TZone[kNbMaxZones]();
  NbZones = 0;
  return Zones != nullptr;
}

void LibereZones() {
  delete[] Zones;
  Zones = nullptr;
  NbZones = 0;
}
