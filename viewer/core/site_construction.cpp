/*
 * Builds the viewer's model of screens, cameras and maps from record files, together with the tree
 * that shows it. LitSites and LitZones first fill the lists of sites and zones from text files.
 * ChargeModeleSites then empties the model and runs a Construction, either over the site data
 * folders or over the zones. Cameras are checked against the user's rights before they enter the
 * model, and tree nodes are added as entries are filled. The steps of a Construction share its
 * record buffers, so their content changes with each read.
 */
#include "viewer/core/site_construction.h"

#include <fcntl.h>
#include <unistd.h>

#include <QLabel>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "platform/net/resolve.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/device.h"
#include "suite/records/map.h"
#include "suite/records/monitoring.h"
#include "suite/records/recorder.h"
#include "suite/rotating_log.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_model.h"

using plat::text::FieldText;
using plat::text::Format;

namespace {

// Fields of packed records are passed by value: a reference to them may be misaligned.
int Borne(std::int32_t valeur, int minimum, int maximum) {
  // Counts read from files pass through here before they bound a loop over a fixed array. With a
  // minimum of 0, a negative count means no turn at all, and one that is too large stops at the
  // array's size.
  return valeur < minimum ? minimum : (valeur > maximum ? maximum : valeur);
}

}  // namespace

// An empty result means the name did not resolve; HoteEnregistreur then keeps the address as
// written.
std::optional<std::string> ResolveurAdresseSysteme(const std::string& hote) {
  return plat::net::ResolveFirstIPv4(hote);
}

// ---------------------------------------------------------------------------------------------
// Record file reader.

TLecteurEnregistrements::TLecteurEnregistrements(const std::string& chemin)
    : fd_(chemin.empty() ? -1 : ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC)) {}

bool TLecteurEnregistrements::Lit(void* destination, std::size_t taille) {
  // A file that did not open reads like an empty one, so callers may loop on Lit without testing
  // it first.
  if (!fd_.ok()) return false;
  bool erreur = false;
  // A short record at the end of the file counts as the end. The destination may be partly
  // overwritten by then, so its content may be used only after true.
  return plat::io::ReadFull(fd_.get(), destination, taille, &erreur) == taille && !erreur;
}

// Needed before each search on a shared reader, which would otherwise go on from the last record
// read. It also restarts the record ranks that callers count from 1.
void TLecteurEnregistrements::Rembobine() {
  if (fd_.ok()) ::lseek(fd_.get(), 0, SEEK_SET);
}

// ---------------------------------------------------------------------------------------------
// Sites and their files.

bool NomSiteValide(std::string_view nom) {
  // The name becomes one folder below the data folder, so names that would mean that folder itself
  // or its parent are refused.
  if (nom.empty() || nom == "." || nom == "..") return false;
  for (const char c : nom) {
    // Where char is signed, accented letters are negative: 0xE9 would compare as below 0x20 and be
    // refused without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

// With a single site the answer is 1 whatever NbSites holds. The upper bound keeps loops over the
// sites inside the site arrays.
int NbSitesParcourus(const TModeleSites& sites) {
  if (!sites.ModeMulti) return 1;
  return Borne(sites.NbSites, 0, kNbMaxSites);
}

// In single mode the site number is ignored and the file lies directly in the data folder. In
// multi mode a bad number or name gives an empty path, which TLecteurEnregistrements takes as a
// file that is not open, so the site is simply read as having no records.
std::string CheminFichierSite(const TModeleSites& sites, int site, const char* nomFichier) {
  if (!sites.ModeMulti) {
    return plat::paths::Local(Format("%.200s\\%.30s", Dossiers.RepDonnees.c_str(), nomFichier));
  }
  if (site < 0 || site >= NbSitesParcourus(sites)) return {};
  // The cut to 20 characters comes before the check, so the name checked is the one that goes into
  // the path.
  const std::string nom = FieldText(sites.NomsSites[site]).substr(0, 20);
  if (!NomSiteValide(nom)) return {};
  return plat::paths::Local(
      Format("%.200s\\%.20s\\%.30s", Dossiers.RepDonnees.c_str(), nom.c_str(), nomFichier));
}

namespace {

// A line without its line end: the files come from either side, so a trailing CR and LF
// are both dropped (and nothing else).
std::string SansFinDeLigne(std::string ligne) {
  while (!ligne.empty() && (ligne.back() == '\n' || ligne.back() == '\r')) ligne.pop_back();
  return ligne;
}

// The platform's atoi over at most the first n characters of a field.
std::int32_t Entier(std::string_view texte, std::size_t n = 20) {
  // The copy supplies the terminating zero that strtol needs and a view lacks. Reading stops at
  // the first character that does not fit, so "80x" gives 80, and text that does not start as a
  // number gives 0.
  const std::string t(texte.substr(0, n));
  return static_cast<std::int32_t>(std::strtol(t.c_str(), nullptr, 10));
}

}  // namespace

void LitSites(TModeleSites& sites) {
  sites.InitialiseSites();
  std::ifstream f(plat::paths::Local(Format("%.200s\\sites.ini", Dossiers.RepDonnees.c_str())),
                  std::ios::binary);
  if (!f) return;
  std::string brute;
  int m = 0;
  while (std::getline(f, brute)) {
    ++m;
    const std::string ligne = SansFinDeLigne(brute.substr(0, 299));
    if (m == 1) {
      const std::int32_t n = Entier(ligne);
      // A count out of range is ignored, and the one set by InitialiseSites then decides how many
      // lines are read.
      if (n >= 1 && n <= kNbMaxSites) sites.NbSites = n;
      continue;
    }
    if (m > 3 * sites.NbSites + 1) break;
    if ((m + 1) % 3 == 0) {
      CopieTexte(sites.NomsSites[(m + 1) / 3 - 1], ligne);
    } else if (m % 3 == 0) {
      CopieTexte(sites.AdressesSites[m / 3 - 1], ligne);
    } else {
      // A port that is not a usable TCP port keeps the default.
      const std::int32_t port = Entier(ligne);
      if (port >= 1 && port <= 65535) sites.PortsSites[(m - 1) / 3 - 1] = port;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Zones.

namespace {

// Fills a zone from one zones.ini line; true when all 17 fields, each ended by ';', are there.
bool LitLigneZone(const std::string& ligne, TZone& z) {
  // The slot may hold fields from an earlier line that was refused halfway, so it is cleared
  // first.
  std::memset(&z, 0, sizeof z);
  std::size_t debut = 0;
  for (int champ = 1; champ <= 17; ++champ) {
    const std::size_t fin = ligne.find(';', debut);
    // The line is refused even though some fields may already be copied; the caller then does not
    // count the slot.
    if (fin == std::string::npos) return false;
    const std::string_view v(ligne.data() + debut, fin - debut);
    switch (champ) {
      case 1:
        CopieTexte(z.NomZone, v);
        break;
      case 2:
        CopieTexte(z.Adresse, v);
        break;
      case 3:
        z.Port = Entier(v);
        break;
      case 4:
        z.IndexDroits = IndexDroitsZone(Entier(v));
        break;
      case 5:
        CopieTexte(z.NomCamera, v);
        break;
      case 6:
        z.Codec = Entier(v);
        break;
      case 7:
        z.Actif = Entier(v);
        break;
      case 8:
        z.DoubleFlux = Entier(v);
        break;
      case 9:
        z.Ptz = Entier(v);
        break;
      case 10:
        z.Son = Entier(v);
        break;
      case 11:
        CopieTexte(z.RacineEnregistrement, v);
        break;
      case 12:
        z.IdCamera = Entier(v);
        break;
      case 17:
        z.ValeurZone = Entier(v);
        break;
      // Fields 13 to 16 must be present for the line to count, but their content is not kept.
      default:
        break;
    }
    debut = fin + 1;
  }
  return true;
}

}  // namespace

// Reads the file in two passes: the first checks the header and takes the second line as the
// rights server's address, the second collects the zones. NbZones is set to 0 before the early
// returns, so a missing or refused file leaves no zones from an earlier load.
void LitZones(TModeleSites& sites) {
  sites.NbZones = 0;
  const std::string chemin = plat::paths::Local(Dossiers.RepExe + "zones.ini");
  EcritLogRedirorurazur(chemin, 0);
  if (sites.Zones == nullptr) return;
  std::ifstream f(chemin, std::ios::binary);
  if (!f) return;
  // The header's content is not used, but an empty header (line end included) means the file
  // is not a zone list.
  std::string entete;
  if (!std::getline(f, entete)) return;
  // getline drops the line feed, so the end-of-file state tells whether there was one. A lone line
  // feed counts 1 and stops here; one character and a line feed count 2 and go on.
  const bool finDeLigne = !f.eof();
  if (entete.size() + (finDeLigne ? 1 : 0) < 2) return;
  std::string adresse;
  if (std::getline(f, adresse)) {
    CopieTexte(sites.AdresseServeurDroits, SansFinDeLigne(adresse.substr(0, 79)));
  }
  // Reading the address may have run into the end of the file, and seekg does nothing while the
  // stream is in a failed state.
  f.clear();
  f.seekg(0);
  // Skips the header only, so the line taken as an address is also tried as a zone; it is kept
  // only if it has the 17 fields.
  std::getline(f, entete);
  std::string brute;
  while (sites.NbZones < kNbMaxZones && std::getline(f, brute)) {
    const std::string ligne = SansFinDeLigne(brute.substr(0, 599));
    // A refused line does not advance NbZones, so the next line overwrites the same slot and the
    // list has no gaps.
    if (LitLigneZone(ligne, sites.Zones[sites.NbZones])) ++sites.NbZones;
  }
}

// ---------------------------------------------------------------------------------------------
// Site model construction.

namespace {

// The literal is cut after each \xE9 because a hexadecimal escape takes in all the hex digits that
// follow, and both d and f are hex digits. The r in the next label is not one, so that label needs
// no cut.
const char* const kNoeudEcrans =
    "Ecrans pr\xE9"
    "d\xE9"
    "finis";
const char* const kNoeudCameras = "Cam\xE9ras";
const char* const kNoeudPlans = "Plans";

// Without a tree this returns null, and the model is built all the same. A null parent makes a
// top-level node, which is how the nodes of a single site, having no site node, end up at the top.
// The new item belongs to its parent or to the tree.
QTreeWidgetItem* AjouteNoeud(TVueModeleSites& vue, QTreeWidgetItem* parent,
                             std::string_view libelle, int image) {
  if (vue.Tree == nullptr) return nullptr;
  auto* n = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(vue.Tree);
  n->setText(0, plat::text::ToQString(libelle));
  n->setData(0, kRoleImageArbre, image);
  return n;
}

int ImageCamera(std::int32_t codec) {
  if (codec == kCodecMpeg4) return kImageCameraMpeg4;
  if (codec == kCodecH264) return kImageCameraH264;
  return kImageCameraAutre;
}

// The rights of the logged-in user on a camera: the first entry with its id.
const TDroitCamera* DroitsCamera(const TModeleSites& sites, std::int32_t idCamera) {
  // Free entries hold 0, so an id of 0 would match one of them. Callers therefore test
  // CameraValide before they come here.
  for (const auto& d : sites.UtilisateurCourant.DroitsCameras) {
    if (d.IdCamera == static_cast<std::uint32_t>(idCamera)) return &d;
  }
  return nullptr;
}

// A camera record that may enter the model at all: records without a positive id are not
// cameras (free channel entries and free rights entries hold 0).
bool CameraValide(const TParamCamera& c) {
  return c.IdCamera > 0;
}

// The rights entry is handed back through droit in each case, even on a refusal. An anonymous
// connection is allowed with or without an entry, so droit may be null after true, and
// RemplitCamera has to cope with that.
bool Autorisee(const TModeleSites& sites, const TParamCamera& c, bool live,
               const TDroitCamera** droit) {
  *droit = DroitsCamera(sites, c.IdCamera);
  if (sites.ConnexionAnonyme) return true;
  if (*droit == nullptr) return false;
  return live ? (*droit)->Live != 0 : (*droit)->Lecture != 0;
}

bool SurVoieEnregistreur(const TParamEnregistreur& e, std::int32_t idCamera) {
  // NbVoies comes from the file, so it is bounded before it indexes Voies.
  const int nb = Borne(e.NbVoies, 0, kNbMaxVoies);
  for (int i = 0; i < nb; ++i) {
    if (e.Voies[i] == static_cast<std::uint32_t>(idCamera)) return true;
  }
  return false;
}

// The fields every camera entry takes from its camera record.
void RemplitCamera(const TModeleSites& sites, TCameraSite& e, const TParamCamera& c,
                   const TDroitCamera* droit, int site, bool prendId = true) {
  CopieTexte(e.Nom, FieldText(c.Libelle).substr(0, 20));
  // prendId is false when the caller has already chosen the id, such as the -1 set by CelluleEcran
  // for a camera that is on no channel of the recorder.
  if (prendId) e.IdCamera = c.IdCamera;
  LitCaissesCamera(sites, c.IdCamera, e.BlocLEO, site, e.NbOMC);
  LitAccesCamera(sites, c.IdCamera, e.BlocAXC, site);
  LitMesuresCamera(sites, c.IdCamera, e.NbMesures, site);
  const bool nomme = !sites.ConnexionAnonyme;
  // A logged-in user needs both the right and a camera with the function. An anonymous one depends
  // on the camera alone, which is why a null droit matters only when nomme is true.
  e.PtzAutorise = (nomme && (droit == nullptr || droit->Ptz == 0)) ? 0 : (c.Ptz != 0 ? 1 : 0);
  e.CodecDirect = c.Compression;
  // Only the MJPEG case with on-the-fly encoding differs between live and recorded: CodecDirect
  // stays MJPEG while CodecEnregistre becomes MPEG-4. With another compression both are the same.
  e.CodecEnregistre =
      (c.Compression == kCodecMjpeg && c.EncodageVolee != 0) ? kCodecMpeg4 : c.Compression;
  e.EncodageALaVolee = c.EncodageVolee != 0 ? 1 : 0;
  e.Portes[0] = c.PortePoints[0][0].X;
  e.Portes[1] = c.PortePoints[0][0].Y;
  e.Portes[2] = c.PortePoints[0][1].X;
  e.Portes[3] = c.PortePoints[0][1].Y;
  e.DoubleFlux = c.DoubleFlux != 0 ? 1 : 0;
  // Same rule as for Ptz, except that either of the two audio fields is enough on the camera's
  // side.
  if (nomme && (droit == nullptr || droit->Son == 0)) {
    e.SonDisponible = 0;
  } else {
    e.SonDisponible = (c.Audio != 0 || c.AudioLocal != 0) ? 1 : 0;
  }
}

// State of one construction: the resolved recorder addresses, so that a recorder is resolved
// once however many cameras it has.
class Construction {
 public:
  // The model, the view and the resolver are kept by reference, so they must outlive this object.
  // ChargeModeleSites uses it as a local for that one call.
  Construction(TModeleSites& sites, TVueModeleSites& vue, bool live,
               const TResolveurAdresse& resoudre)
      : sites_(sites), vue_(vue), live_(live), resoudre_(resoudre) {}
  void Sites();
  void Zones();

 private:
  // Host of the cameras of site s behind recorder e.
  std::string HoteEnregistreur(const TParamEnregistreur& e, int site);
  void Ecrans(int site);
  void Cameras(int site, QTreeWidgetItem* noeudSite);
  void Plans(int site, QTreeWidgetItem* noeudSite);
  void CelluleEcran(TEcran& ecran, TCameraSite& cs, const TCelluleEcran& cellule, int site,
                    TLecteurEnregistrements& cameras, TLecteurEnregistrements& enregistreurs,
                    TLecteurEnregistrements& plans);

  TModeleSites& sites_;
  TVueModeleSites& vue_;
  bool live_;
  const TResolveurAdresse& resoudre_;
  std::map<std::string, std::string> resolues_;
  // These two buffers serve the screen, camera and map steps in turn. A reference to one shows the
  // last record read into it, so data needed after the next Lit must be copied out first.
  std::unique_ptr<TParamCamera> camera_ = std::make_unique<TParamCamera>();
  std::unique_ptr<TParamEnregistreur> enregistreur_ = std::make_unique<TParamEnregistreur>();
};

// In multi mode the host is the site's address from the site list, and the recorder's own address
// plays no part. Otherwise the recorder's address is resolved at its first use and then taken from
// resolues_. Failures are kept there too, so a dead name is not tried again for each screen cell.
std::string Construction::HoteEnregistreur(const TParamEnregistreur& e, int site) {
  if (sites_.ModeMulti) return FieldText(sites_.AdressesSites[site]).substr(0, 20);
  const std::string adresse = FieldText(e.AdresseIp).substr(0, 40);
  auto it = resolues_.find(adresse);
  if (it == resolues_.end()) {
    std::optional<std::string> r = resoudre_(adresse);
    // An address that does not resolve is kept as written: the connection will try it.
    it = resolues_.emplace(adresse, r ? r->substr(0, 40) : adresse).first;
  }
  CopieTexte(sites_.AdresseEnregistreur, it->second);
  // AdresseEnregistreur takes up to 40 characters, while the host returned is cut to 20; a dotted
  // IPv4 address needs 15 at most.
  return it->second.substr(0, 20);
}

// Screens are built only for live viewing of a single site. In multi mode each site gets its own
// top node; in single mode noeudSite is null and the groups go to the top of the tree.
// NoeudCameras and NoeudPlans are set again for each site, so the last site's nodes remain.
void Construction::Sites() {
  const int nbSites = NbSitesParcourus(sites_);
  for (int s = 0; s < nbSites; ++s) {
    const std::string nomSite =
        sites_.ModeMulti ? FieldText(sites_.NomsSites[s]).substr(0, 20) : "";
    QTreeWidgetItem* noeudSite =
        sites_.ModeMulti ? AjouteNoeud(vue_, nullptr, nomSite, kImageSite) : nullptr;
    if (live_ && !sites_.ModeMulti) Ecrans(s);
    Cameras(s, noeudSite);
    Plans(s, noeudSite);
  }
  if (!sites_.ModeMulti && vue_.Tree != nullptr) vue_.Tree->expandAll();
}

// Turns one monitoring record into screens. The group node and the start index are set before the
// early returns, so a site without usable files still has an empty group and a valid start.
void Construction::Ecrans(int site) {
  QTreeWidgetItem* racine = AjouteNoeud(vue_, nullptr, kNoeudEcrans, kImageEcrans);
  if (site >= 0 && site < kNbDebutsSites) sites_.DebutEcransSite[site] = sites_.NbEcrans;

  TLecteurEnregistrements monitorings(CheminFichierSite(sites_, site, "monitorings_v1.dat"));
  auto monitoring = std::make_unique<TParamMonitoring>();
  bool trouve = false;
  // The first record with a nonzero id is used and later ones are not read; zero marks a record to
  // skip.
  while (monitorings.Lit(*monitoring)) {
    if (monitoring->IdMonitoring != 0) {
      trouve = true;
      break;
    }
  }
  if (!trouve) return;
  TLecteurEnregistrements cameras(CheminFichierSite(sites_, site, "cameras_v1.dat"));
  TLecteurEnregistrements enregistreurs(CheminFichierSite(sites_, site, "enregistreurs_v1.dat"));
  if (!cameras.Ouvert() || !enregistreurs.Ouvert()) return;
  // Not tested with the other two files: without it the camera cells still work, and only the map
  // cells stay empty.
  TLecteurEnregistrements plans(CheminFichierSite(sites_, site, "plans_v1.dat"));

  const int nbEcrans = Borne(monitoring->NbEcrans, 0, kNbMaxEcrans);
  for (int j = 0; j < nbEcrans; ++j) {
    TEcran* ecran = sites_.NouvelEcran();
    if (ecran == nullptr) break;
    const TParamEcran& source = monitoring->Ecrans[j];
    CopieTexte(ecran->Nom, FieldText(source.Libelle).substr(0, 20));
    ecran->CodeMosaique = source.Disposition;
    const int nbTuiles = NbTuilesMosaique(source.Disposition);
    // Bounded twice: by the tiles of the chosen layout and by the number of cells a screen can
    // hold.
    for (int c = 0; c < nbTuiles && c < kNbCellulesEcran; ++c) {
      CelluleEcran(*ecran, ecran->Cameras[c], source.Cellules[c], site, cameras, enregistreurs,
                   plans);
    }
    // Layout images follow the layout code shifted by one, so code 4 uses image 5; code 14 is the
    // exception and has its own constant.
    AjouteNoeud(vue_, racine, FieldText(ecran->Nom),
                ecran->CodeMosaique == 14 ? kImageEcranDisposition14 : ecran->CodeMosaique + 1);
  }
}

// Fills one cell in one of three ways: a camera reached directly, a camera reached through a
// recorder, or a map. A camera that is missing, inactive or not allowed counts as not found, so
// the cell falls back to its map if it has one. If nothing fits, the cell is left as it was.
void Construction::CelluleEcran(TEcran& ecran, TCameraSite& cs, const TCelluleEcran& cellule,
                                int site, TLecteurEnregistrements& cameras,
                                TLecteurEnregistrements& enregistreurs,
                                TLecteurEnregistrements& plans) {
  TParamCamera& c = *camera_;
  const TDroitCamera* droit = nullptr;
  bool trouvee = false;
  int k = 0;
  if (cellule.IdCamera != 0) {
    cameras.Rembobine();
    while (cameras.Lit(c)) {
      // k is the rank of the record in the camera file, starting at 1 and counting the refused
      // records too. It becomes the channel number below, so a camera in the third record gives 3
      // even if the first two are skipped.
      ++k;
      if (CameraValide(c) && c.IdCamera == static_cast<std::int32_t>(cellule.IdCamera) &&
          c.Active != 0 && Autorisee(sites_, c, true, &droit)) {
        trouvee = true;
        break;
      }
    }
  }
  // No recorder in the cell means a direct connection, made with the camera's own address, login
  // and input.
  if (trouvee && cellule.IdEnregistreur == 0) {
    cs.Direct = 1;
    CopieTexte(cs.Hote, FieldText(c.AdresseIp).substr(0, 20));
    CopieTexte(cs.Login, FieldText(c.Login).substr(0, 20));
    CopieTexte(cs.MotDePasse, FieldText(c.MotDePasse).substr(0, 20));
    cs.Entree = c.Entree;
    RemplitCamera(sites_, cs, c, droit, site);
    return;
  }
  if (trouvee) {
    TParamEnregistreur& e = *enregistreur_;
    bool enregistreurTrouve = false;
    enregistreurs.Rembobine();
    while (enregistreurs.Lit(e)) {
      if (e.IdEnregistreur == cellule.IdEnregistreur) {
        enregistreurTrouve = true;
        break;
      }
    }
    cs.Direct = 0;
    // Without its recorder the cell still gets the camera's name, id and rights, but no host or
    // port.
    if (!enregistreurTrouve) {
      RemplitCamera(sites_, cs, c, droit, site);
      return;
    }
    const std::string nomSite =
        sites_.ModeMulti ? FieldText(sites_.NomsSites[site]).substr(0, 20) : "";
    CopieTexte(cs.Hote, HoteEnregistreur(e, site));
    CopieTexte(cs.Site, nomSite);
    CopieTexte(ecran.Site, nomSite);
    cs.Port = e.RedistVideoPort;
    cs.VoieEnregistreur = 0;
    // -1 and channel 0 stay when the recorder does not carry this camera. That is why
    // RemplitCamera is called with prendId false here: it would otherwise put the id back.
    cs.IdCamera = -1;
    if (SurVoieEnregistreur(e, static_cast<std::int32_t>(cellule.IdCamera))) {
      cs.VoieEnregistreur = k;
      cs.IdCamera = static_cast<std::int32_t>(cellule.IdCamera);
    }
    RemplitCamera(sites_, cs, c, droit, site, false);
    return;
  }
  // No camera to show: the cell may show a map.
  if (cellule.IdPlan == 0 || !plans.Ouvert()) return;
  auto plan = std::make_unique<TParamPlan>();
  // The map reader is shared by all the cells, so the search starts again at the first record.
  plans.Rembobine();
  while (plans.Lit(*plan)) {
    if (plan->IdPlan != 0 && plan->IdPlan == cellule.IdPlan) {
      cs.Plan = 1;
      CopieTexte(cs.ImagePlan, plat::paths::Local(Format("%.200s\\%.40s", Dossiers.RepPlans.c_str(),
                                                         FieldText(plan->CheminImage).c_str())));
      CopieTexte(cs.Nom, FieldText(plan->Libelle).substr(0, 20));
      return;
    }
  }
}

// Adds the cameras carried by the first recorder in the file; later recorder records are not read.
// All of them share that recorder's host and port and differ by their channel.
void Construction::Cameras(int site, QTreeWidgetItem* noeudSite) {
  QTreeWidgetItem* noeud = AjouteNoeud(vue_, noeudSite, kNoeudCameras, kImageCameras);
  vue_.NoeudCameras = noeud;
  // Records where this site's cameras begin in the common list. It is set before the early return
  // below, so a site without cameras has a start too.
  if (site >= 0 && site < kNbDebutsSites) sites_.DebutCamerasSite[site] = sites_.NbCamerasSites;

  TLecteurEnregistrements cameras(CheminFichierSite(sites_, site, "cameras_v1.dat"));
  TLecteurEnregistrements enregistreurs(CheminFichierSite(sites_, site, "enregistreurs_v1.dat"));
  TParamEnregistreur& e = *enregistreur_;
  if (!cameras.Ouvert() || !enregistreurs.Ouvert() || !enregistreurs.Lit(e)) return;
  const std::string hote = HoteEnregistreur(e, site);
  const std::string nomSite =
      sites_.ModeMulti ? FieldText(sites_.NomsSites[site]).substr(0, 20) : "";
  TParamCamera& c = *camera_;
  int k = 0;
  // The room left is tested before the read, so a full list stops the loop without taking another
  // record.
  while (sites_.NbCamerasSites < kNbMaxCamerasSites && cameras.Lit(c)) {
    ++k;
    const TDroitCamera* droit = nullptr;
    // Inactive cameras are dropped for live viewing only; for playback they stay in the list.
    // CameraValide comes first because Autorisee must not be asked about id 0.
    if (!CameraValide(c) || (c.Active == 0 && live_) || !SurVoieEnregistreur(e, c.IdCamera) ||
        !Autorisee(sites_, c, live_, &droit)) {
      continue;
    }
    TCameraSite* cs = sites_.NouvelleCameraSite();
    if (cs == nullptr) break;
    CopieTexte(cs->Site, nomSite);
    cs->Port = e.RedistVideoPort;
    CopieTexte(cs->Hote, hote);
    cs->VoieEnregistreur = k;
    RemplitCamera(sites_, *cs, c, droit, site);
    CopieTexte(cs->RacineEnregistrement, FieldText(c.RepStockage).substr(0, 200));
    AjouteNoeud(vue_, noeud, FieldText(cs->Nom), ImageCamera(cs->CodecDirect));
  }
}

// Builds each map in a slot given by PlanVisuEnConstruction, fills its cameras, commands, states
// and buttons, then offers it to GardePlanVisu. As in Cameras, the first recorder record decides
// the host, the port and which cameras count. The buffers behind e and c stay in use during the
// whole loop.
void Construction::Plans(int site, QTreeWidgetItem* noeudSite) {
  QTreeWidgetItem* noeud = AjouteNoeud(vue_, noeudSite, kNoeudPlans, kImagePlans);
  vue_.NoeudPlans = noeud;
  if (site >= 0 && site < kNbDebutsSites) sites_.DebutPlansSite[site] = sites_.NbPlansVisu;

  TLecteurEnregistrements enregistreurs(CheminFichierSite(sites_, site, "enregistreurs_v1.dat"));
  TParamEnregistreur& e = *enregistreur_;
  if (!enregistreurs.Lit(e)) return;
  TLecteurEnregistrements cameras(CheminFichierSite(sites_, site, "cameras_v1.dat"));
  TLecteurEnregistrements plans(CheminFichierSite(sites_, site, "plans_v1.dat"));
  if (!cameras.Ouvert() || !plans.Ouvert()) return;
  // The devices are those of the main data folder, whatever the site.
  TLecteurEnregistrements peripheriques(CheminFichierDonnees("peripheriques_v2.dat"));
  auto peripherique = std::make_unique<TParamPeripherique>();
  // On success the device found is left in *peripherique, where the loops below read it straight
  // after the call. The next call overwrites it, so the fields are copied at once.
  const auto chercheur = [&](std::uint32_t id) {
    peripheriques.Rembobine();
    while (peripheriques.Lit(*peripherique)) {
      if (peripherique->IdPeripherique == id) return true;
    }
    return false;
  };

  const std::string hote = HoteEnregistreur(e, site);
  const std::string nomSite =
      sites_.ModeMulti ? FieldText(sites_.NomsSites[site]).substr(0, 20) : "";
  auto plan = std::make_unique<TParamPlan>();
  TParamCamera& c = *camera_;
  while (sites_.NbPlansVisu < kNbMaxPlansVisu && plans.Lit(*plan)) {
    TPlanVisu* p = sites_.PlanVisuEnConstruction();
    if (p == nullptr) break;
    CopieTexte(p->Nom, FieldText(plan->Libelle).substr(0, 20));
    p->Id = plan->IdPlan;
    const std::string image = FieldText(plan->CheminImage);
    // In multi mode each site has its own PLANS folder below its data folder; a single site uses
    // the common map folder.
    CopieTexte(
        p->Image,
        plat::paths::Local(
            sites_.ModeMulti ? Format("%.200s\\%.20s\\PLANS\\%.40s", Dossiers.RepDonnees.c_str(),
                                      nomSite.c_str(), image.c_str())
                             : Format("%.150s\\%.40s", Dossiers.RepPlans.c_str(), image.c_str())));
    p->NbCameras = 0;

    const int nbIcones = Borne(plan->NbCameras, 0, kNbMaxIconesPlan);
    for (int i = 0; i < nbIcones; ++i) {
      const TIconeCamera& icone = plan->Cameras[i];
      // Each icon searches the whole camera file again, so the rank k also starts over.
      cameras.Rembobine();
      int k = 0;
      while (cameras.Lit(c)) {
        ++k;
        const TDroitCamera* droit = nullptr;
        if (!CameraValide(c) || (c.Active == 0 && live_) || !SurVoieEnregistreur(e, c.IdCamera) ||
            !Autorisee(sites_, c, live_, &droit)) {
          continue;
        }
        // Set before the id test, so a map gets its site name as soon as an icon's search meets a
        // camera the user may see, even if that is not the icon's own.
        CopieTexte(p->Site, nomSite);
        if (c.IdCamera != static_cast<std::int32_t>(icone.IdCamera)) continue;
        // The entry goes to the next free place and not to index i, so an icon without an allowed
        // camera leaves no gap. Cameras, CamerasX and CamerasY share one index, and NbCameras
        // grows only when all three are filled.
        TCameraSite& cs = p->Cameras[p->NbCameras];
        CopieTexte(cs.ImageBouton, FieldText(icone.Image).substr(0, 20));
        CopieTexte(cs.Site, nomSite);
        CopieTexte(cs.Hote, hote);
        cs.Port = e.RedistVideoPort;
        cs.VoieEnregistreur = k;
        RemplitCamera(sites_, cs, c, droit, site);
        p->CamerasX[p->NbCameras] = icone.X;
        p->CamerasY[p->NbCameras] = icone.Y;
        ++p->NbCameras;
        break;
      }
    }

    if (peripheriques.Ouvert()) {
      const int nbCommandes = Borne(plan->NbCommandes, 0, kNbMaxIconesPlan);
      for (int i = 0; i < nbCommandes; ++i) {
        const TIconeCommande& icone = plan->Commandes[i];
        // An icon whose device is unknown is left out, and the commands that follow move up one
        // place.
        if (!chercheur(icone.IdPeripherique)) continue;
        TCommandePlan& cmd = p->Commandes[p->NbCommandes];
        CopieTexte(cmd.Libelle, FieldText(peripherique->Libelle).substr(0, 20));
        CopieTexte(cmd.Adresse, FieldText(peripherique->AdresseIp).substr(0, 20));
        cmd.Modele = peripherique->Modele;
        cmd.IdCamera = peripherique->IdCamera;
        cmd.Sortie = icone.NumSortie;
        cmd.Stable = icone.Stable;
        cmd.Duree = icone.Duree;
        cmd.Etat = 0;
        p->CommandesX[p->NbCommandes] = icone.X;
        p->CommandesY[p->NbCommandes] = icone.Y;
        ++p->NbCommandes;
      }
      const int nbEtats = Borne(plan->NbEtats, 0, kNbMaxIconesPlan);
      for (int i = 0; i < nbEtats; ++i) {
        const TIconeEtat& icone = plan->Etats[i];
        // States are packed in the same way as commands, with NbEtats as the index common to the
        // three arrays.
        if (!chercheur(icone.IdPeripherique)) continue;
        TEtatPlan& etat = p->Etats[p->NbEtats];
        CopieTexte(etat.Libelle, FieldText(peripherique->Libelle).substr(0, 20));
        CopieTexte(etat.Adresse, FieldText(peripherique->AdresseIp).substr(0, 20));
        etat.IdPeripherique = peripherique->IdPeripherique;
        etat.Entree = icone.NumEntree;
        etat.Etat = 0;
        p->EtatsX[p->NbEtats] = icone.X;
        p->EtatsY[p->NbEtats] = icone.Y;
        ++p->NbEtats;
      }
      const int nbBoutons = Borne(plan->NbBoutons, 0, kNbMaxBoutonsPlan);
      for (int b = 0; b < nbBoutons; ++b) {
        const TIconeBouton& bouton = plan->Boutons[b];
        // Unlike cameras and commands, buttons keep their index from the record, because each one
        // is copied whatever its target. NbLiens is therefore the bounded count itself.
        TBoutonPlan& lien = p->Liens[b];
        lien.Genre = bouton.TypeAction;
        CopieTexte(lien.Image, FieldText(bouton.Image).substr(0, 20));
        lien.Preset = bouton.Preset;
        lien.IdCible = bouton.IdObjet;
        p->LiensX[b] = bouton.X;
        p->LiensY[b] = bouton.Y;
        // Reads back the Genre, IdCible and Preset set just above, so it must come after them. The
        // index is the current NbPlansVisu, as this map has not yet been passed to GardePlanVisu.
        LibelleBoutonPlan(sites_, sites_.NbPlansVisu, b);
      }
      p->NbLiens = nbBoutons;
    }

    // A map that is not kept gets no tree node.
    if (sites_.GardePlanVisu()) AjouteNoeud(vue_, noeud, FieldText(p->Nom), kImagePlan);
  }
}

// Groups neighbouring zones that have the same address, one tree node per group. Addresses A, A,
// B, A make three groups, since only the previous address is compared. The node is created when
// the group opens, before it is known whether the user may see one of its cameras, and fermeGroupe
// settles that afterwards.
void Construction::Zones() {
  std::string adressePrecedente;
  int groupe = -1;
  int nbGroupe = 0;
  int groupesAvecCameras = 0;
  int numeroZone = 0;
  int premier = 0;
  QTreeWidgetItem* noeudGroupe = nullptr;
  bool groupeOuvert = false;
  // Runs when the next group opens and once after the loop for the last one. The first call finds
  // no open group and returns, and with no zones at all nothing is counted.
  const auto fermeGroupe = [&] {
    if (!groupeOuvert) return;
    if (nbGroupe == 0) {
      // A group none of whose cameras is allowed shows no node.
      if (vue_.NoeudCameras == noeudGroupe) vue_.NoeudCameras = nullptr;
      // Deleting the item also takes it out of the tree, so the view's pointer to it is cleared
      // first.
      delete noeudGroupe;
      noeudGroupe = nullptr;
    } else {
      ++groupesAvecCameras;
    }
  };
  const int nbZones = sites_.Zones != nullptr ? Borne(sites_.NbZones, 0, kNbMaxZones) : 0;
  for (int zi = 0; zi < nbZones; ++zi) {
    const TZone& z = sites_.Zones[zi];
    const std::string adresse = FieldText(z.Adresse);
    // The first zone always opens a group, even with an empty address.
    if (!groupeOuvert || adresse != adressePrecedente) {
      fermeGroupe();
      // Remembers where the group's cameras would start; the value goes into the model only if one
      // of them is allowed.
      premier = sites_.NbCamerasSites;
      adressePrecedente = adresse;
      noeudGroupe = AjouteNoeud(vue_, nullptr, FieldText(z.NomZone), kImageSite);
      vue_.NoeudCameras = noeudGroupe;
      groupeOuvert = true;
      ++groupe;
      nbGroupe = 0;
    }
    // Counts the refused zones as well, since it becomes the channel number: a third zone gets 3
    // even if the first two are not shown.
    ++numeroZone;
    if (z.Actif == 0 && live_) continue;
    const bool droit = live_ ? sites_.DroitLiveZones != 0 : sites_.DroitMagnetoZones != 0;
    // The index comes from the zone file, so its range is tested before it is used on
    // AutorisationsZones. The general right for live or playback is needed as well.
    if (!droit || z.IndexDroits < 0 || z.IndexDroits >= kNbIndexDroitsZones ||
        sites_.AutorisationsZones[z.IndexDroits] == 0) {
      continue;
    }
    // groupe also counts groups that end up empty, so positions here follow the zone list and not
    // the visible nodes. Groups past the end of the table get no start index.
    if (groupe >= 0 && groupe < kNbDebutsSites) sites_.DebutCamerasSite[groupe] = premier;
    TCameraSite* cs = sites_.NouvelleCameraSite();
    if (cs == nullptr) continue;
    CopieTexte(cs->Site, FieldText(z.NomZone));
    cs->Port = z.Port;
    CopieTexte(cs->Hote, adresse);
    CopieTexte(cs->Nom, FieldText(z.NomCamera));
    cs->VoieEnregistreur = numeroZone;
    cs->IdCamera = z.IdCamera;
    cs->PtzAutorise = z.Ptz != 0 ? 1 : 0;
    cs->CodecDirect = z.Codec;
    cs->CodecEnregistre = z.Codec;
    cs->DoubleFlux = z.DoubleFlux != 0 ? 1 : 0;
    cs->SonDisponible = z.Son != 0 ? 1 : 0;
    CopieTexte(cs->RacineEnregistrement, FieldText(z.RacineEnregistrement));
    AjouteNoeud(vue_, noeudGroupe, FieldText(cs->Nom), ImageCamera(cs->CodecDirect));
    ++nbGroupe;
  }
  fermeGroupe();
  // Only groups with at least one camera count as recorders in this text, so it is composed after
  // the last group is closed.
  sites_.TexteMultiZones = Format("Client multi-zones : %d enregistreurs, %d cam\xE9ras",
                                  groupesAvecCameras, sites_.NbCamerasSites);
  if (vue_.LabelMultiZones != nullptr) {
    vue_.LabelMultiZones->setText(plat::text::ToQString(sites_.TexteMultiZones));
  }
}

}  // namespace

// Neither sites.ini nor zones.ini is read here: LitSites or LitZones must have run before,
// according to the mode. Zone mode builds cameras only, with no screens or maps.
void ChargeModeleSites(TModeleSites& sites, TVueModeleSites& vue, std::uint8_t live,
                       const TResolveurAdresse& resoudre) {
  sites.Vide();
  if (vue.Tree != nullptr) vue.Tree->clear();
  // Clearing the tree deletes its items, so the node pointers of an earlier load would point to
  // freed memory.
  vue.NoeudCameras = nullptr;
  vue.NoeudPlans = nullptr;
  Construction construction(sites, vue, live != 0, resoudre);
  if (sites.ModeZones) {
    construction.Zones();
    return;
  }
  construction.Sites();
}

// Composes a button's text from the map or camera it leads to. The sites are searched in order and
// the first record with the target id wins, whichever site the button's own map comes from.
void LibelleBoutonPlan(TModeleSites& sites, int p, int b) {
  if (p < 0 || p >= kNbMaxPlansVisu || b < 0 || b >= kNbMaxBoutonsPlan) return;
  TBoutonPlan& lien = sites.Plans[p].Liens[b];
  // Emptied before the search, so a target that is not found leaves no text from an earlier call.
  lien.Libelle[0] = '\0';
  if (sites.ModeZones) return;
  const int nbSites = NbSitesParcourus(sites);
  if (lien.Genre == kBoutonPlanOuvrePlan) {
    // A buffer of its own: Construction::Plans calls this in the middle of its loop and still
    // needs the map record it is working on. The camera search below does the same.
    auto plan = std::make_unique<TParamPlan>();
    for (int s = 0; s < nbSites; ++s) {
      TLecteurEnregistrements plans(CheminFichierSite(sites, s, "plans_v1.dat"));
      while (plans.Lit(*plan)) {
        if (plan->IdPlan == lien.IdCible) {
          CopieTexte(lien.Libelle, FieldText(plan->Libelle).substr(0, 50));
          return;
        }
      }
    }
  } else if (lien.Genre == kBoutonPlanPreset) {
    auto camera = std::make_unique<TParamCamera>();
    for (int s = 0; s < nbSites; ++s) {
      TLecteurEnregistrements cameras(CheminFichierSite(sites, s, "cameras_v1.dat"));
      while (cameras.Lit(*camera)) {
        if (static_cast<std::uint32_t>(camera->IdCamera) != lien.IdCible) continue;
        // Preset counts from 1 and the names from 0. Preset 3 reads name 2 and gives "Hall
        // (Entree)" for a camera Hall with that name, or "Hall (Preset 3)" when the name is empty.
        // A number outside 1..16 also takes the numbered form, without touching NomsPresets.
        const int q = static_cast<int>(lien.Preset) - 1;
        const std::string libelle = FieldText(camera->Libelle);
        if (q >= 0 && q < 16 && camera->NomsPresets[q][0] != '\0') {
          CopieTexte(lien.Libelle, Format("%.20s (%.25s)", libelle.c_str(),
                                          FieldText(camera->NomsPresets[q]).c_str()));
        } else {
          CopieTexte(lien.Libelle, Format("%.20s (Preset %d)", libelle.c_str(), q + 1));
        }
        return;
      }
    }
  }
}
