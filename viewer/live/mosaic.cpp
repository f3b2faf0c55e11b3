/*
 * Lays out the tiles of the live window and fills them with cameras or maps. A window is bound
 * first, handing over its controls, module callbacks and owners; unbound, the routines find null
 * pointers and do nothing. GeometrieTuiles and PlaceImage are pure calculations, which PlaceTuiles
 * and PlaceImageTuile apply to the widgets. A layout change runs as a sequence with pauses:
 * AppliqueMosaique or AfficheEcranCourant cuts the channels, sets the tile count and identities,
 * and has ConstruitMosaique rebuild the tiles. Channel fields are written under each channel's
 * lock, and widgets are mostly updated after its release.
 */
#include "viewer/live/mosaic.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <utility>

#include "platform/forms/sequence.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/records/map.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/sous_verrou.h"
#include "viewer/live/tile_picture.h"

using plat::text::Format;

EnvironnementMosaique::EnvironnementMosaique() {
  // The value -1 is what this code uses for a tile without a camera, so a tile left unset asks for
  // none.
  for (std::int32_t& c : CamerasTuiles) c = -1;
  std::memset(SitesTuiles, 0, sizeof SitesTuiles);
}

EnvironnementMosaique EnvironnementMosaiqueParDefaut(const TModeleSites& sites) {
  EnvironnementMosaique e;
  e.ModeDirectX = EtatIncrustations.ModeDirectX != 0;
  e.ModeMulti = sites.ModeMulti != 0;
  e.ModeZones = sites.ModeZones != 0;
  return e;
}

namespace {

// Indexed by layout code, and it must agree with GeometrieTuiles: code 3 has 7 tiles here and
// places tiles 1 to 7 there. A larger count here would show panels that the layout has not placed.
constexpr int kNbTuilesCodes[kNbCodesMosaique] = {16, 9, 4, 7, 6, 1, 13, 8, 2, 3, 8, 1, 2, 5, 2};
// Same index as the tile counts: entry n names the button of layout code n.
constexpr const char* kBoutons[kNbCodesMosaique] = {
    "BoutonMosaique16", "BoutonMosaique9",  "BoutonMosaique4",  "BoutonMosaique7",
    "BoutonMosaique6",  "BoutonMosaique1",  "BoutonMosaique13", "BoutonMosaique8",
    "BoutonMosaiqueP2", "BoutonMosaiqueP3", "BoutonMosaiqueP8", "BoutonMosaiqueP1",
    "Image17",          "Image19",          "BoutonMosaique2"};
// The controls the bound window handed; all null while unbound.
TControlesMosaique C;

// A title bar icon of a tile's controls (null when the window gave none).
QLabel* Icone(const TControlesTuileMosaique& c, TElementTuile element) {
  const int i = IndexElementTuile(element);
  return i >= 0 ? c.Icones[i] : nullptr;
}

bool Coche(const QCheckBox* c) {
  // A checkbox the window did not give counts as not ticked.
  return c != nullptr && c->isChecked();
}

std::int32_t MaintenantSecondes() {
  return static_cast<std::int32_t>(std::time(nullptr));
}

// The modules and the owners given with the bound window; null while unbound.
const TModulesMosaique* M = nullptr;
const TProprietaires* P = nullptr;

// A module of the bound window, nothing while unbound.
template <class... A, class... B>
void Appelle(TRequis<void(A...)> TModulesMosaique::*module, B&&... b) {
  if (M != nullptr) (M->*module)(std::forward<B>(b)...);
}

EnvironnementMosaique Env() {
  // Each call asks the module for a new copy. The sequences take one at their start and keep it
  // through their pauses, so a mode changed meanwhile does not split a layout change in two.
  return M != nullptr ? M->Environnement() : EnvironnementMosaique{};
}

// Leaves IdCamera and DirectActif alone, so a caller that also wants the channel cut clears
// DirectActif itself. VoieEnregistreur at -1 is what makes PlaceImageTuile treat the tile as
// having no camera. Call it under the channel's lock.
void IdentiteVide(TVoie& v) {
  v.NomCamera[0] = '\0';
  v.Site[0] = '\0';
  v.VoieEnregistreur = -1;
}

// The reset of a tile; the mosaic itself relies only on the map flag being cleared.
void ReinitTuile(TJeuVoies& voies, int t, bool effacePlan) {
  if (effacePlan) voies.SousVerrou(t, [](TVoie& v) { v.TuilePlan = 0; });
  Appelle(&TModulesMosaique::ReinitTuile, t, effacePlan);
}

void CoupeToutesVoies(TJeuVoies& voies) {
  // Goes through all kNbVoies channels and not just the tiles, so the channels beyond the tiles
  // are cut as well.
  for (int v = 0; v < kNbVoies; ++v) voies.SousVerrou(v, [](TVoie& voie) { voie.DirectActif = 0; });
}

// A map tile's record in the map file; the first one of that name, in file order.
bool ChercheEnregistrementPlan(const TModeleSites& sites, const char* nom,
                               const EnvironnementMosaique& env, TParamPlan& plan,
                               std::string& site) {
  // With several sites each site has its own folder and map file, searched in site order;
  // otherwise a single file in the data folder is read. On success the site found is returned as
  // well, since the picture's path needs it.
  const int nbSites = env.ModeMulti ? sites.NbSites : 1;
  for (int s = 0; s < nbSites; ++s) {
    const std::string chemin =
        env.ModeMulti ? Format("%.200s\\%.20s\\%.30s", Dossiers.RepDonnees.c_str(),
                               sites.NomsSites[s], "plans_v1.dat")
                      : Format("%.200s\\%.30s", Dossiers.RepDonnees.c_str(), "plans_v1.dat");
    TLecteurEnregistrements fichier(plat::paths::Local(chemin));
    while (fichier.Lit(plan)) {
      if (std::strncmp(plan.Libelle, nom, 20) == 0) {
        site = env.ModeMulti ? sites.NomsSites[s] : "";
        return true;
      }
    }
  }
  return false;
}

void ChargePlanTuile(const TProprietaires& p, int t, const char* nom,
                     const EnvironnementMosaique& env) {
  TParamPlan plan;
  std::string site;
  // With no record of that name the tile keeps its title and picture, and the current map does not
  // change.
  if (!ChercheEnregistrementPlan(p.Sites, nom, env, plan, site)) return;
  TControlesTuileMosaique& c = C.ParTuile[t];
  if (c.Titre != nullptr) c.Titre->hide();
  // Room for the 40 characters of the field and a terminator; strnlen bounds the reading in case
  // the field is full and has none.
  char image[41];
  CopieTexte(image, std::string_view(plan.CheminImage, strnlen(plan.CheminImage, 40)));
  const std::string chemin =
      env.ModeMulti
          ? Format("%.200s\\%.20s\\PLANS\\%.40s", Dossiers.RepDonnees.c_str(), site.c_str(), image)
          : Format("%.150s\\%.40s", Dossiers.RepPlans.c_str(), image);
  if (c.Image != nullptr) {
    QImage picture;
    if (picture.load(QString::fromStdString(plat::paths::Local(chemin))))
      c.Image->ChargeImage(picture);
  }
  // Falls back to map 0 when the name is not among the maps shown.
  p.JeuTuiles.PlanCourant = 0;
  for (int k = 0; k < p.Sites.NbPlansVisu; ++k) {
    if (std::strcmp(p.Sites.Plans[k].Nom, nom) == 0) {
      p.JeuTuiles.PlanCourant = k;
      break;
    }
  }
  // The record is a local variable: the module may use the pointer only during the call.
  Appelle(&TModulesMosaique::CreeObjetsPlan, t, &plan);
}

}  // namespace

// ---- Geometry --------------------------------------------------------------------------------

std::int32_t NbTuilesCode(std::int32_t code) {
  return code >= 0 && code < kNbCodesMosaique ? kNbTuilesCodes[code] : 0;
}

QString NomBoutonMosaique(std::int32_t code) {
  return code >= 0 && code < kNbCodesMosaique ? QString::fromLatin1(kBoutons[code]) : QString();
}

// Writes only the tiles the layout uses; the other entries keep what the caller put there.
// Divisions are on integers, so a few pixels may stay free at the right or bottom: a width of 1000
// in thirds gives tiles at 0, 333 and 666, each 333 wide, with one pixel left over.
void GeometrieTuiles(std::int32_t code, int W, int H, const TMoniteurMosaique& m1,
                     const TMoniteurMosaique& m2, int gauchePanel,
                     TRectTuile tuiles[kNbTuilesMax]) {
  // Tiles are numbered from 1 here, while the array starts at 0.
  auto place = [&](int n, int gauche, int haut, int largeur, int hauteur) {
    TRectTuile& r = tuiles[n - 1];
    r.Haut = haut;
    r.Gauche = gauche;
    r.Largeur = largeur;
    r.Hauteur = hauteur;
  };
  switch (code) {
    case 1:
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) place(3 * r + c + 1, c * W / 3, r * H / 3, W / 3, H / 3);
      break;
    case 2:
      for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) place(2 * r + c + 1, c * W / 2, r * H / 2, W / 2, H / 2);
      break;
    case 3:
      place(1, 0, 0, W / 2, H / 2);
      place(2, W / 2, 0, W / 2, H / 2);
      place(3, 0, H / 2, W / 2, H / 2);
      place(4, W / 2, H / 2, W / 4, H / 4);
      place(5, 3 * W / 4, H / 2, W / 4, H / 4);
      place(6, W / 2, 3 * H / 4, W / 4, H / 4);
      place(7, 3 * W / 4, 3 * H / 4, W / 4, H / 4);
      break;
    case 4:
      place(1, 0, 0, 2 * W / 3, 2 * H / 3);
      place(2, 0, 2 * H / 3, W / 3, H / 3);
      place(3, W / 3, 2 * H / 3, W / 3, H / 3);
      place(4, 2 * W / 3, 2 * H / 3, W / 3, H / 3);
      place(5, 2 * W / 3, H / 3, W / 3, H / 3);
      place(6, 2 * W / 3, 0, W / 3, H / 3);
      break;
    case 5:
    case 11:
      place(1, 0, 0, W, H);
      break;
    case 6: {
      place(1, 0, 0, W / 2, H / 2);
      const int pos[12][2] = {{W / 2, 0},         {3 * W / 4, 0},     {W / 2, H / 4},
                              {3 * W / 4, H / 4}, {0, H / 2},         {W / 4, H / 2},
                              {W / 2, H / 2},     {3 * W / 4, H / 2}, {0, 3 * H / 4},
                              {W / 4, 3 * H / 4}, {W / 2, 3 * H / 4}, {3 * W / 4, 3 * H / 4}};
      for (int i = 0; i < 12; ++i) place(i + 2, pos[i][0], pos[i][1], W / 4, H / 4);
      break;
    }
    case 7: {
      place(1, 0, 0, 3 * W / 4, 3 * H / 4);
      const int pos[7][2] = {{0, 3 * H / 4},         {W / 4, 3 * H / 4}, {W / 2, 3 * H / 4},
                             {3 * W / 4, 3 * H / 4}, {3 * W / 4, H / 2}, {3 * W / 4, H / 4},
                             {3 * W / 4, 0}};
      for (int i = 0; i < 7; ++i) place(i + 2, pos[i][0], pos[i][1], W / 4, H / 4);
      break;
    }
    case 8:
      place(1, 0, 0, W, H / 2);
      place(2, 0, H / 2, W, H / 2);
      break;
    case 9:
      place(1, 0, 0, W, H / 2);
      place(2, 0, H / 2, W / 2, H / 2);
      place(3, W / 2, H / 2, W / 2, H / 2);
      break;
    case 10:
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c) place(2 * r + c + 1, c * W / 2, r * H / 4, W / 2, H / 4);
      break;
    case 12:
    case 13: {
      // Tile 1 fills the first monitor less what lies left of the panel. With that monitor at 0
      // and 1920 wide and the panel at x = 200, it is 1720 wide. Tile 2 then starts at 1720 in the
      // panel, which is 1920 in the window, the edge of the second monitor.
      TRectTuile& t1 = tuiles[0];
      t1.Haut = m1.Haut;
      t1.Gauche = m1.Gauche;
      t1.Largeur = m1.Largeur - m1.Gauche - gauchePanel;
      t1.Hauteur = H;
      if (code == 12) {
        place(2, t1.Largeur, 0, m2.Largeur, H);
        break;
      }
      // Each value reads the sizes set just before it.
      TRectTuile* t = tuiles;
      t[1].Haut = 0;
      t[1].Gauche = t[0].Largeur;
      t[1].Largeur = m2.Largeur / 2;
      t[1].Hauteur = H / 2;
      t[2].Haut = 0;
      t[2].Gauche = t[0].Largeur + t[1].Largeur;
      t[2].Largeur = m2.Largeur / 2;
      t[2].Hauteur = H / 2;
      t[3].Haut = t[1].Hauteur;
      t[3].Gauche = t[0].Largeur;
      t[3].Largeur = m2.Largeur / 2;
      t[3].Hauteur = H / 2;
      t[4].Haut = t[1].Hauteur;
      t[4].Gauche = t[0].Largeur + t[1].Largeur;
      t[4].Largeur = m2.Largeur / 2;
      t[4].Hauteur = H / 2;
      break;
    }
    case 14: {
      for (int i = 0; i < 2; ++i) {
        TRectTuile& r = tuiles[i];
        // Two 4:3 tiles side by side, centred in height: for a panel of 1600 x 900 each is 800 x
        // 600 and starts at 150 from the top.
        r.Gauche = i * W / 2;
        r.Largeur = W / 2;
        r.Hauteur = (3 * r.Largeur) / 4;
        r.Haut = (H - r.Hauteur) / 2;
      }
      break;
    }
    default:  // 0 and any other code: 4 x 4
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) place(4 * r + c + 1, c * W / 4, r * H / 4, W / 4, H / 4);
      break;
  }
}

// Works out the rectangle of the picture inside its panel, T being the height kept for the title.
// Real size takes precedence over fitting, and fitting needs a live camera and a known picture
// height. Everything else is stretched over the panel below the title.
TPlaceImage PlaceImage(std::int32_t code, int tuile, int pw, int ph, int T, bool tailleReelle,
                       bool ajuster, bool tuileCamera, bool live, int imageW, int imageH) {
  TPlaceImage r;
  if (tailleReelle && tuileCamera) {
    r.Etirer = false;
    r.Rect = {0, T + 2, imageW, imageH};
    return r;
  }
  if (ajuster && imageH != 0 && tuileCamera && live) {
    r.Etirer = true;
    // The place held so far: the filling rectangle.
    r.Rect = {1, T, pw - 2, ph - (T + 2)};
    int hauteur = ph - (T + 2);
    r.Rect.Hauteur = hauteur;
    // The tile index counts from 0, so for code 9 the test picks the two half-width tiles at the
    // bottom. Layouts left out keep the filling rectangle, whatever the proportions of the
    // picture.
    const bool quatreTiers =
        (code >= 0 && code <= 7) || code == 14 || (code == 9 && (tuile == 1 || tuile == 2));
    if (!quatreTiers) return r;
    int largeur = hauteur * 4 / 3;
    if (ph != 0) {
      const double rp = static_cast<double>(pw) / ph;
      const double ri = static_cast<double>(imageW) / imageH;
      // The side that limits the picture is kept and the other follows its ratio. An 800 x 400
      // picture (ratio 2) in a 640 x 480 panel (1.33) is limited by the width: 640 x 320. A 640 x
      // 512 picture (1.25) in an 800 x 400 panel with T = 20 is limited by the height: 378 high
      // and 472 wide.
      if (rp >= ri) {
        hauteur = ph - (T + 2);
        largeur = static_cast<int>(hauteur * ri);
      } else {
        largeur = pw;
        hauteur = static_cast<int>(largeur / ri);
      }
      // Centred in width, and in height within the part below the title: with T = 20, the 640 x
      // 320 picture in the 640 x 480 panel starts at (480 + 22 - 320) / 2 = 91.
      r.Rect = {(pw - largeur) / 2, (ph + T + 2 - hauteur) / 2, largeur, hauteur};
    } else {
      r.Rect.Largeur = hauteur;
    }
    return r;
  }
  r.Etirer = true;
  r.Rect = {1, T, pw - 2, ph - (T + 2)};
  return r;
}

// ---- Binding ---------------------------------------------------------------------------------

void CopieCameraVoie(const TCameraSite& c, TVoie& v) {
  // The caller holds the channel's lock. Only the camera's description is copied: the live,
  // playback and map flags and the display place stay as they were, so callers set them
  // separately. Names are read up to 20 characters, as a full field may have no terminator.
  CopieTexte(v.Hote, std::string_view(c.Hote, strnlen(c.Hote, 20)));
  CopieTexte(v.NomCamera, std::string_view(c.Nom, strnlen(c.Nom, 20)));
  CopieTexte(v.Site, std::string_view(c.Site, strnlen(c.Site, 20)));
  v.Port = c.Port;
  v.VoieEnregistreur = c.VoieEnregistreur;
  v.IdCamera = c.IdCamera;
  v.PtzAutorise = c.PtzAutorise;
  v.BlocLEO = c.BlocLEO;
  v.NbOMC = c.NbOMC;
  v.BlocAXC = c.BlocAXC;
  v.NbMesures = c.NbMesures;
  v.CodecDirect = c.CodecDirect;
  v.CodecEnregistre = c.CodecEnregistre;
  v.EncodageALaVolee = c.EncodageALaVolee;
  std::memcpy(v.Portes, c.Portes, sizeof v.Portes);
  v.DoubleFlux = c.DoubleFlux;
  v.SonDisponible = c.SonDisponible;
}

// Returns the index of the first match in the cameras of the sites, or -1. The identifier alone
// decides with a single site. With several sites the site name must match too, and for a zone
// client the same text is compared with the camera's host; if both flags are set, both must match.
std::int32_t ChercheCameraTuile(const TModeleSites& sites, std::int32_t idCamera, const char* site,
                                bool multi, bool clientZone) {
  for (std::int32_t i = 0; i < sites.NbCamerasSites && i < kNbMaxCamerasSites; ++i) {
    const TCameraSite& c = sites.CamerasSites[i];
    if (c.IdCamera != idCamera) continue;
    if (multi && std::strncmp(c.Site, site, 20) != 0) continue;
    if (clientZone && std::strncmp(c.Hote, site, 20) != 0) continue;
    return i;
  }
  return -1;
}

std::int32_t EntierTexte(const char* texte) {
  if (texte == nullptr) return 0;
  // Text without a leading number gives 0, and digits followed by other characters give the
  // digits: "12a" is 12.
  return static_cast<std::int32_t>(std::strtol(texte, nullptr, 10));
}

// ---- Window ---------------------------------------------------------------------------------

void DelieFenetreMosaique() {
  C = TControlesMosaique{};
  M = nullptr;
  P = nullptr;
}

// Keeps pointers to the modules and owners, not copies, so both must outlive the binding. The old
// binding is dropped first, which means a null window leaves everything unbound.
void LieFenetreMosaique(const TControlesMosaique& controles, const TModulesMosaique& modules,
                        const TProprietaires& proprietaires) {
  DelieFenetreMosaique();
  if (controles.Fenetre == nullptr) return;
  C = controles;
  M = &modules;
  P = &proprietaires;
}

QWidget* FenetreMosaique() {
  return C.Fenetre;
}
const TModulesMosaique* ModulesMosaique() {
  return M;
}
QWidget* PanelTuile(int t) {
  return t >= 0 && t < kNbTuilesMax ? C.ParTuile[t].Panel : nullptr;
}
QLabel* TitreTuile(int t) {
  return t >= 0 && t < kNbTuilesMax ? C.ParTuile[t].Titre : nullptr;
}
TImageTuile* ImageTuile(int t) {
  // Null for an index out of range, for a tile without a picture and while no window is bound;
  // callers must test it.
  return t >= 0 && t < kNbTuilesMax ? C.ParTuile[t].Image : nullptr;
}
QLabel* IconeTuile(const char* prefixe, int t) {
  if (t < 0 || t >= kNbTuilesMax || prefixe == nullptr) return nullptr;
  return Icone(C.ParTuile[t], ElementDuNom(prefixe));
}

void PlaceIconesTitre(int largeur, QLabel* const (&icones)[kNbElementsTuile]) {
  const int y = (kHauteurTitreTuile - kHauteurIconeTuile) / 2;
  for (int i = 0; i < kNbElementsTuile; ++i) {
    const TDescriptionElementTuile& d = kElementsTuile[i];
    // Decalage is measured from the right edge of the title, so the icons follow its width. An
    // element with 0 is not placed here.
    if (icones[i] != nullptr && d.Decalage != 0) icones[i]->move(largeur - d.Decalage, y);
  }
}

void PlaceTuiles() {
  if (P == nullptr) return;
  const TTuiles& tuiles = P->JeuTuiles;
  const TModeleSites& sites = P->Sites;
  // The multi-view box is switched off for each layout and back on below for code 5 alone.
  if (C.FlagMultiVue != nullptr) C.FlagMultiVue->setEnabled(false);
  if (C.PanelImage == nullptr) return;
  const EnvironnementMosaique env = Env();
  TRectTuile rects[kNbTuilesMax];
  for (int t = 0; t < kNbTuilesMax; ++t) {
    if (QWidget* p = C.ParTuile[t].Panel) {
      // Starting from the present geometry keeps the panels that the layout does not use where
      // they are, since GeometrieTuiles leaves their entries alone.
      rects[t] = {p->x(), p->y(), p->width(), p->height()};
    }
  }
  GeometrieTuiles(tuiles.CodeMosaique, C.PanelImage->width(), C.PanelImage->height(),
                  env.Moniteurs[0], env.Moniteurs[1], C.PanelImage->x(), rects);
  for (int t = 0; t < kNbTuilesMax; ++t) {
    if (QWidget* p = C.ParTuile[t].Panel) {
      p->setGeometry(rects[t].Gauche, rects[t].Haut, rects[t].Largeur, rects[t].Hauteur);
    }
  }
  if (tuiles.CodeMosaique == 5 && C.FlagMultiVue != nullptr) C.FlagMultiVue->setEnabled(true);
  for (int n = 1; n <= kNbTuilesMax; ++n) {
    if (QWidget* p = C.ParTuile[n - 1].Panel) p->setVisible(n - 1 < sites.NbTuiles);
    // Has to follow setGeometry, because the picture is placed from the new size of the panel.
    PlaceImageTuile(n - 1);
  }
  Appelle(&TModulesMosaique::PositionneObjetsPlan);
}

void PlaceTuilesDessin() {
  if (C.PanelImage == nullptr) return;
  TRectTuile rects[kNbTuilesMax];
  // Code 0 is the 4 x 4 layout, used here whatever the current one is, and all 16 panels are
  // shown. Empty monitors will do, as only codes 12 and 13 read them.
  GeometrieTuiles(0, C.PanelImage->width(), C.PanelImage->height(), {}, {}, 0, rects);
  for (int t = 0; t < kNbTuilesMax; ++t) {
    if (QWidget* p = C.ParTuile[t].Panel) {
      p->setGeometry(rects[t].Gauche, rects[t].Haut, rects[t].Largeur, rects[t].Hauteur);
      p->show();
    }
    PlaceImageTuile(t);
  }
}

void PlaceImageTuile(std::int32_t t) {
  if (t < 0 || t >= kNbTuilesMax || P == nullptr) return;
  TControlesTuileMosaique& c = C.ParTuile[t];
  if (c.Image == nullptr || c.Panel == nullptr) return;
  TJeuVoies& voies = P->Voies;
  TTuiles& tuiles = P->JeuTuiles;
  // Height kept for the title bar, nothing when the operator masks the bars.
  const int T = Coche(C.FlagMasquerBandeaux) ? 0 : 20;
  const int pw = c.Panel->width(), ph = c.Panel->height();
  if (c.Titre != nullptr) c.Titre->setGeometry(0, 0, pw, kHauteurTitreTuile);
  if (voies.Verrou(t) == 0) {
    const TVoie& v = voies[t];
    // A map tile or one without a recorder channel is not a camera, and its picture is then simply
    // stretched over the panel.
    const bool camera = v.TuilePlan == 0 && v.VoieEnregistreur != -1;
    if (M != nullptr && M->PlaceControleDirectX && Env().ModeDirectX) {
      M->PlaceControleDirectX(t, pw, ph, T, camera, Coche(C.CaseTailleReelle),
                              Coche(C.CaseAjuster));
    }
    const TPlaceImage place = PlaceImage(
        tuiles.CodeMosaique, t, pw, ph, T, Coche(C.CaseTailleReelle), Coche(C.CaseAjuster), camera,
        v.DirectActif != 0, c.Image->LargeurImage(), c.Image->HauteurImage());
    c.Image->SetStretch(place.Etirer);
    c.Image->Place(place.Rect.Gauche, place.Rect.Haut, place.Rect.Largeur, place.Rect.Hauteur);
    voies.Libere(t);
  }
  if (c.Titre != nullptr) {
    PlaceIconesTitre(c.Titre->width(), c.Icones);
    bool sonDisponible = false;
    // The sound state is read and changed under the lock, then the icons are set from the copy
    // once it is released. A tile without sound has its no-sound icon hidden.
    voies.SousVerrou(t, [&](TVoie& v) {
      sonDisponible = v.SonDisponible != 0;
      // Placing a tile switches its sound off.
      if (sonDisponible) v.SonActif = 0;
    });
    if (QLabel* noSon = Icone(c, TElementTuile::NoSon)) noSon->setVisible(sonDisponible);
    if (QLabel* son = Icone(c, TElementTuile::Son); son != nullptr && sonDisponible) son->hide();
  }
  tuiles.Avis.Annonce({.Genre = TGenreChangementTuiles::Controle, .Tuile = t});
}

void MajTitresTuiles() {
  if (P == nullptr) return;
  TJeuVoies& voies = P->Voies;
  const TModeleSites& sites = P->Sites;
  for (int i = 0; i < sites.NbTuiles && i < kNbTuilesMax; ++i) {
    std::int32_t emplacement = -1;
    std::string nom;
    voies.SousVerrou(i, [&](TVoie& v) {
      // A channel's title goes to the tile where it is displayed, which may differ from its own
      // index. A map tile has -1 here, for which TitreTuile returns null, so no title is written.
      emplacement = v.EmplacementAffichage;
      nom.assign(v.NomCamera, strnlen(v.NomCamera, 20));
    });
    QLabel* titre = TitreTuile(emplacement);
    // A bar the operator masks is hidden itself; one whose tile is not placed yet (its panel
    // shown later, on a loaded machine after this pass) still gets its name.
    if (titre != nullptr && !titre->isHidden()) titre->setText(plat::text::ToQString(nom));
    voies.SousVerrou(i, [](TVoie& v) { v.MajTitre = 1; });
  }
}

// Rebuilds the tiles for the count and layout already set: cuts the channels, pauses, resets and
// places the tiles, then makes camera tiles live and loads maps. Pass true when some tiles have
// been marked as maps, otherwise the reset clears their map flag and they are treated as cameras.
plat::TSequence ConstruitMosaique(bool planAffiche) {
  if (P == nullptr) co_return;
  // The owners bound when the sequence starts, kept through its pauses.
  const TProprietaires proprietaires = *P;
  TJeuVoies& voies = proprietaires.Voies;
  const TModeleSites& sites = proprietaires.Sites;
  const TDelaisViewer& delais = proprietaires.Delais;
  const EnvironnementMosaique env = Env();
  // 1.
  for (int v = 0; v < kNbVoies; ++v) {
    voies.SousVerrou(v, [](TVoie& voie) { voie.DirectActif = voie.Defaut = voie.PasDeSignal = 0; });
  }
  co_await plat::PauseSequence(delais.DelaisMosaiqueViewer.Construction);
  // 2.
  for (int t = 0; t < kNbTuilesMax; ++t) Appelle(&TModulesMosaique::AfficheLogoTuile, t);
  for (int t = 0; t < kNbTuilesMax; ++t) ReinitTuile(voies, t, !planAffiche);
  // 3.
  if (sites.NbTuiles >= 2) {
    // With two tiles or more the multi-view display is closed and its box unticked, except in
    // DirectX mode; with a single tile the real-size box is made visible.
    Appelle(&TModulesMosaique::FixeTailleReelle, Coche(C.CaseTailleReelle));
    if (!env.ModeDirectX) {
      Appelle(&TModulesMosaique::MasqueMultiVues);
      if (C.FlagMultiVue != nullptr) {
        C.FlagMultiVue->setChecked(false);
        C.FlagMultiVue->setEnabled(false);
      }
    }
  } else if (sites.NbTuiles == 1 && C.CaseTailleReelle != nullptr) {
    C.CaseTailleReelle->setVisible(true);
  }
  // 4.
  PlaceTuiles();
  // The escape is the single byte of an e with an acute accent in the Windows-1252 code page; it
  // ends before the i, which is not a hexadecimal digit.
  if (env.ModeDirectX) Appelle(&TModulesMosaique::Log, "R\xE9init Construction");
  // 5.
  for (int i = 0; i < sites.NbTuiles && i < kNbTuilesMax; ++i) {
    // What must be done is noted under the lock and done after its release, so the modules and the
    // map loading do not run while the channel is held.
    bool plan = false, connexion = false;
    std::string nomPlan;
    if (voies.Verrou(i) != 0) continue;
    TVoie& v = voies[i];
    if (v.TuilePlan == 0) {
      // On a slow link the channels are not made live yet; that is left to the pass after the
      // second pause.
      if (!env.ModeADSL) {
        v.DirectActif = env.ModeLive ? 1 : 0;
        connexion = env.ModeLive;
      }
      v.LectureActive = 0;
      v.EmplacementAffichage = i;
    } else {
      plan = true;
      // A map tile gives up its camera: live, playback and recording flags, host and identifier
      // are cleared. NomCamera is kept, because it holds the name of the map to load.
      v.ChargerPlan = 1;
      v.DirectActif = v.LectureActive = 0;
      v.EmplacementAffichage = -1;
      v.IdCamera = -1;
      v.Enregistrement = v.EnregistrementManuel = 0;
      v.Hote[0] = '\0';
      nomPlan.assign(v.NomCamera, strnlen(v.NomCamera, 20));
    }
    voies.Libere(i);
    if (connexion) Appelle(&TModulesMosaique::AfficheImageConnexion, i);
    if (plan) {
      Appelle(&TModulesMosaique::DetruitObjetsPlan, i);
      ChargePlanTuile(proprietaires, i, nomPlan.c_str(), env);
    }
  }
  // 6. and 7.
  if (env.ModeADSL) {
    co_await plat::PauseSequence(delais.DelaisMosaiqueViewer.LienLent);
    for (int i = 0; i < sites.NbTuiles && i < kNbTuilesMax; ++i) {
      bool camera = false;
      voies.SousVerrou(i, [&](TVoie& v) {
        // Leaves only the lambda, with camera still false, so a map tile is not made live.
        if (v.TuilePlan != 0) return;
        camera = true;
        v.DirectActif = env.ModeLive ? 1 : 0;
      });
      if (camera && env.ModeLive) Appelle(&TModulesMosaique::AfficheImageConnexion, i);
    }
  }
  MajTitresTuiles();
  Appelle(&TModulesMosaique::EffaceAlarmesTuiles);
  Appelle(&TModulesMosaique::MajIconesTuiles);
}

// Changes the layout and decides what the tiles show: the cameras and maps given by the
// environment when depuisEcran is true, otherwise consecutive cameras if automatic filling is
// ticked, otherwise nothing. The channels are cut and given a pause before the tile count changes.
plat::TSequence AppliqueMosaique(std::int32_t code, bool depuisEcran) {
  if (P == nullptr) co_return;
  // The owners bound when the sequence starts, kept through its pauses.
  const TProprietaires proprietaires = *P;
  TJeuVoies& voies = proprietaires.Voies;
  TTuiles& tuiles = proprietaires.JeuTuiles;
  TModeleSites& sites = proprietaires.Sites;
  const TDelaisViewer& delais = proprietaires.Delais;
  const EnvironnementMosaique env = Env();
  // 1.
  tuiles.DerniereActionMosaique = MaintenantSecondes();
  Appelle(&TModulesMosaique::MarqueBarreHeuresPerimee);
  Appelle(&TModulesMosaique::DemarreTimerNettoie);
  // 2. The slider's own handler must not reconnect the channels here.
  if (env.ModeADSL && env.EncodageMP4Adsl && code >= 0 && code < kNbCodesMosaique) {
    // Has to come before setValue, which runs the slider's handler at once when the value changes.
    tuiles.FluiditeArmee = 0;
    int f = 2;
    // The 16 and 9 tile layouts get fluidity 1, codes 5, 8, 12 and 14 with their one or two tiles
    // get 3, and the others 2.
    if (code == 0 || code == 1) f = 1;
    if (code == 5 || code == 8 || code == 12 || code == 14) f = 3;
    if (C.FMjpeg != nullptr) C.FMjpeg->setValue(f);
  }
  // 3.
  if (C.Fenetre != nullptr) {
    if (code == 12 || code == 13) {
      const TMoniteurMosaique& m1 = env.Moniteurs[0];
      const TMoniteurMosaique& m2 = env.Moniteurs[1];
      // The maximized state is left first so that the geometry can span both monitors. The lower
      // of the two tops and the smaller height are used: tops of 0 and 40 with heights of 1080 and
      // 1024 give a top of 40 and a height of 1024.
      C.Fenetre->setWindowState(Qt::WindowNoState);
      C.Fenetre->setGeometry(m1.Gauche, std::max(m1.Haut, m2.Haut), m1.Largeur + m2.Largeur,
                             std::min(m1.Hauteur, m2.Hauteur));
    } else {
      C.Fenetre->setWindowState(Qt::WindowMaximized);
    }
  }
  // 4.
  Appelle(&TModulesMosaique::QuittePleinEcran);
  if (!env.ModeLive) Appelle(&TModulesMosaique::StoppeMagneto);
  // The selection survives only in playback when going to the one-tile layout of code 5.
  if (env.ModeLive || code != 5) Appelle(&TModulesMosaique::EffaceSelection);
  // 5.
  for (int t = 0; t < kNbTuilesMax; ++t) PlaceImageTuile(t);
  PlaceTuiles();
  // 6.
  CoupeToutesVoies(voies);
  co_await plat::PauseSequence(delais.DelaisMosaiqueViewer.ArretVoies);
  // 7.
  sites.NbTuiles = 0;
  tuiles.CodeMosaique = code;
  sites.NbTuiles = NbTuilesCode(code);
  co_await ConstruitMosaique(false);
  // 8.
  if (env.ModeLive) {
    // In live mode the tiles lose their old cameras here, before new ones are assigned. Playback
    // keeps them and has its time bar refreshed instead.
    for (int i = 0; i < sites.NbTuiles; ++i) {
      voies.SousVerrou(i, [](TVoie& v) {
        v.NomCamera[0] = v.Site[0] = '\0';
        v.DirectActif = 0;
        v.VoieEnregistreur = -1;
        v.IdCamera = -1;
        v.Enregistrement = v.EnregistrementManuel = 0;
      });
    }
  } else {
    Appelle(&TModulesMosaique::MajBarreHeuresMagneto);
  }
  co_await plat::PauseSequence(delais.DelaisMosaiqueViewer.Identites);
  // 9.
  if (depuisEcran) {
    tuiles.PlanAffiche = 0;
    for (int t = 0; t < sites.NbTuiles; ++t) {
      const std::int32_t c = env.CamerasTuiles[t];
      // Values from kBaseCameraPlan upwards stand for maps: the base plus 2 is Plans[2]. Smaller
      // ones are camera identifiers, looked up below.
      if (c >= kBaseCameraPlan && c - kBaseCameraPlan < sites.NbPlansVisu) {
        const TPlanVisu& plan = sites.Plans[c - kBaseCameraPlan];
        voies.SousVerrou(t, [&](TVoie& v) {
          CopieTexte(v.NomCamera, std::string_view(plan.Nom, strnlen(plan.Nom, 20)));
          v.Site[0] = '\0';
          v.TuilePlan = 1;
          v.VoieEnregistreur = -1;
          v.IdCamera = -1;
          v.Enregistrement = v.EnregistrementManuel = 0;
          CopieTexte(v.CheminPlan, std::string_view(plan.Image, strnlen(plan.Image, 200)));
        });
        tuiles.PlanAffiche = 1;
        co_await plat::PauseSequence(delais.DelaisMosaiqueViewer.PlanEcran);
        continue;
      }
      const std::int32_t k = ChercheCameraTuile(sites, c, env.SitesTuiles[t], env.ModeMulti,
                                                env.ModeZones && env.ClientZone);
      voies.SousVerrou(t, [&](TVoie& v) {
        if (k >= 0) {
          CopieCameraVoie(sites.CamerasSites[k], v);
        } else {
          IdentiteVide(v);
          v.DirectActif = 0;
        }
      });
    }
    for (int t = sites.NbTuiles; t < kNbTuilesMax; ++t) voies.SousVerrou(t, IdentiteVide);
    // This second build tells the reset to keep the map flags just set; the first one cleared them
    // all.
    co_await ConstruitMosaique(tuiles.PlanAffiche != 0);
    Appelle(&TModulesMosaique::EffaceAlarmesTuiles);
  } else if (Coche(C.FlagAutoRemplissage)) {
    co_await plat::PauseSequence(delais.DelaisMosaiqueViewer.Remplissage);
    std::int32_t premier = 0;
    if (C.DebutAutoRemplissage != nullptr) {
      // The operator counts cameras from 1: "5" gives index 4. An empty or unreadable number gives
      // -1, and the loop below then fills no tile.
      premier = EntierTexte(C.DebutAutoRemplissage->text().toLatin1().constData()) - 1;
    }
    int tuile = env.PlanEnPremiereTuile ? 1 : 0;
    // All tiles are emptied first, so those left when the cameras run out stay nameless. With 4
    // tiles, 8 cameras and a start at 7, tiles 0 and 1 get cameras 6 and 7 and tiles 2 and 3 stay
    // empty.
    for (int t = 0; t < kNbTuilesMax; ++t) voies.SousVerrou(t, IdentiteVide);
    while (tuile < sites.NbTuiles && premier >= 0 && premier < sites.NbCamerasSites) {
      voies.SousVerrou(tuile, [&](TVoie& v) {
        CopieCameraVoie(sites.CamerasSites[premier], v);
        v.DirectActif = env.ModeLive ? 1 : 0;
      });
      Appelle(&TModulesMosaique::AfficheLogoTuile, tuile);
      Appelle(&TModulesMosaique::AfficheImageConnexion, tuile);
      ++tuile;
      ++premier;
    }
    Appelle(&TModulesMosaique::EffaceAlarmesTuiles);
  } else {
    for (int t = 0; t < kNbTuilesMax; ++t) {
      voies.SousVerrou(t, [](TVoie& v) {
        IdentiteVide(v);
        v.DirectActif = 0;
      });
      ReinitTuile(voies, t, true);
    }
    for (int t = 0; t < kNbTuilesMax; ++t) Appelle(&TModulesMosaique::AfficheLogoTuile, t);
    MajTitresTuiles();
    Appelle(&TModulesMosaique::EffaceAlarmesTuiles);
  }
  // 10.
  Appelle(&TModulesMosaique::MajIconesTuiles);
  // Announced only once the identities are set, so that those notified find the new tiles.
  tuiles.Avis.Annonce({.Genre = TGenreChangementTuiles::Mosaique, .EnDirect = env.ModeLive});
  // 11.
  if (env.FenetreNormale && C.Fenetre != nullptr) C.Fenetre->setWindowState(Qt::WindowNoState);
  Appelle(&TModulesMosaique::DemarreTimerInitTaille);
}

// Shows the screen selected in EcranCourant, taking its layout and tiles from the screen's own
// record. An index out of range ends the sequence before anything is touched.
plat::TSequence AfficheEcranCourant() {
  if (P == nullptr) co_return;
  // The owners bound when the sequence starts, kept through its pauses.
  const TProprietaires p = *P;
  if (p.JeuTuiles.EcranCourant < 0 || p.JeuTuiles.EcranCourant >= p.Sites.NbEcrans) co_return;
  // 1.
  Appelle(&TModulesMosaique::FermeVignette);
  Appelle(&TModulesMosaique::AnnuleGlisser);
  // 2.
  const TEcran& ecran = p.Sites.Ecrans[p.JeuTuiles.EcranCourant];
  p.JeuTuiles.CodeMosaique = ecran.CodeMosaique;
  p.Sites.NbTuiles = NbTuilesCode(p.JeuTuiles.CodeMosaique);
  // 3.
  bool plan = false;
  for (int t = 0; t < p.Sites.NbTuiles; ++t) {
    Appelle(&TModulesMosaique::DetruitObjetsPlan, t);
    const TCameraSite& c = ecran.Cameras[t];
    plan = plan || c.Plan != 0;
    p.Voies.SousVerrou(t, [&](TVoie& v) {
      v.TuilePlan = c.Plan;
      CopieTexte(v.CheminPlan, std::string_view(c.ImagePlan, strnlen(c.ImagePlan, 200)));
      // For a map tile too this copies the name, which ConstruitMosaique then uses to find the
      // map.
      CopieCameraVoie(c, v);
    });
  }
  // 4.
  for (int t = p.Sites.NbTuiles; t < kNbTuilesMax; ++t) p.Voies.SousVerrou(t, IdentiteVide);
  // 5.
  for (int v = 0; v < kNbVoies; ++v) {
    p.Voies.SousVerrou(v,
                       [](TVoie& voie) { voie.DirectActif = voie.Defaut = voie.PasDeSignal = 0; });
  }
  // 6. The tiles rebuilt once the channels have seen the cut, within the sequence: nothing
  // runs in between that would find the screen's cameras bound and not yet live (the tiles'
  // clean-up takes such a camera off its tile).
  p.JeuTuiles.PlanAffiche = plan ? 1 : 0;
  co_await plat::PauseSequence(p.Delais.DelaisArbre.InitMonitoring);
  // The map flag is read again from the tile set after the pause, not taken from the local value.
  co_await ConstruitMosaique(p.JeuTuiles.PlanAffiche != 0);
}

namespace {

plat::TSequence ChangeMosaique(std::int32_t code, bool deuxEcrans) {
  if (P == nullptr) co_return;
  // The owners bound when the sequence starts, kept through its pauses.
  const TProprietaires proprietaires = *P;
  TTuiles& tuiles = proprietaires.JeuTuiles;
  // Monitors and rights are checked before the first change, so a refused click leaves the layout
  // as it is.
  if (deuxEcrans && Env().NbMoniteurs < 2) co_return;
  if (M != nullptr && !M->DroitModifAffichage()) co_return;
  co_await AppliqueMosaique(code, false);
  // Cleared only after the whole layout change, its pauses included, has ended.
  tuiles.VueUneCamera = 0;
}

}  // namespace

void ClicBoutonMosaique(std::int32_t code, bool deuxEcrans) {
  plat::TSequences::Fenetre().Lance(ChangeMosaique(code, deuxEcrans),
                                    plat::TSequences::kFenetreLibre);
}

void ClicAjuster() {
  // Only the pictures move inside their panels; the panels and the layout stay as they are.
  for (int t = 0; t < kNbTuilesMax; ++t) PlaceImageTuile(t);
  if (!Env().ModeDirectX) Appelle(&TModulesMosaique::DemarreTimerNettoie);
}
