/*
 * Carries out the drop of a map or camera on a mosaic tile, and the removal of what a tile shows.
 * DeposeVignette turns a screen point into a tile and picture coordinates; RelacheTuile copies the
 * drag state and launches Relache as a sequence that can pause between steps. Relache checks the
 * drop, then hands over to RetireCameraTuile, DeposePlan or DeposeCamera, each of which ends by
 * announcing the change. The channel fields set here are written inside short SousVerrou calls,
 * and no pause falls within one.
 */
#include "viewer/app/alarmes/depot_tuile.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QTreeWidget>
#include <cstring>

#include "platform/datetime/clock.h"
#include "platform/forms/sequence.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/look.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/alarmes/selection_arbre.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/site_model.h"
#include "viewer/core/sous_verrou.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/tile_picture.h"

using plat::text::FieldText;


namespace {

using plat::PauseSequence;

// What is being dragged, as the drop found it: a drop that waits for its turn (another
// sequence was in progress) is made with it.
struct TGlisser {
  explicit TGlisser(const TTuiles& tuiles)
      : Camera(tuiles.SelectionCamera),
        Plan(tuiles.SelectionPlan),
        CameraPlan(tuiles.CameraPlanGlissee),
        SourisX(tuiles.DerniereSourisX),
        SourisY(tuiles.DerniereSourisY) {}
  std::int32_t Camera;
  std::int32_t Plan;
  std::int32_t CameraPlan;
  std::int32_t SourisX;
  std::int32_t SourisY;
  // Writes the copy back into the shared state, which may have changed while the drop waited for
  // its turn.
  void Remet(TTuiles& tuiles) const {
    tuiles.SelectionCamera = Camera;
    tuiles.SelectionPlan = Plan;
    tuiles.CameraPlanGlissee = CameraPlan;
    tuiles.DerniereSourisX = SourisX;
    tuiles.DerniereSourisY = SourisY;
  }
};

// The reset of a tile whose map flag was cleared (or is about to be set).
void ReinitTuile(TLecteurPrincipale& fenetre, int t, bool effacePlan) {
  // The flag is changed in its own locked step, and the lock is released before the mosaic is
  // called.
  if (effacePlan) fenetre.Proprietaires().Voies.SousVerrou(t, [](TVoie& v) { v.TuilePlan = 0; });
  fenetre.Modules().Mosaique.ReinitTuile(t, effacePlan);
}

void SelectionneNoeud(TLecteurPrincipale& fenetre, QTreeWidgetItem* noeud) {
  fenetre.ChoisitNoeud(noeud);
}

// k must be a valid index of Plans; Relache has checked it. Unlike the camera drop, this one runs
// without a pause.
void DeposePlan(TLecteurPrincipale& fenetre, int t, int k) {
  TJeuVoies& voies = fenetre.Proprietaires().Voies;
  TTuiles& tuiles = fenetre.Proprietaires().JeuTuiles;
  const TPlanVisu& plan = fenetre.Proprietaires().Sites.Plans[k];
  fenetre.MontreElement(t, TElementTuile::Son, false);
  fenetre.MontreElement(t, TElementTuile::NoSon, false);
  voies.SousVerrou(t, [&](TVoie& v) {
    // The map's name takes the place of the camera name, and the site is emptied because the tile
    // no longer belongs to one.
    CopieTexte(v.NomCamera, FieldText(plan.Nom, 20));
    v.Site[0] = '\0';
  });
  ReinitTuile(fenetre, t, false);
  std::string chemin;
  voies.SousVerrou(t, [&](TVoie& v) {
    v.TuilePlan = 1;
    // -1 means no recorder channel and no camera, so nothing of the previous camera stays tied to
    // the tile.
    v.VoieEnregistreur = -1;
    v.IdCamera = -1;
    v.Enregistrement = v.EnregistrementManuel = 0;
    CopieTexte(v.CheminPlan, FieldText(plan.Image, 200));
    v.ChargerPlan = 1;
    v.DirectActif = 0;
    // The path is copied out so that the image is read from disk without holding the channel's
    // lock.
    chemin = v.CheminPlan;
  });
  fenetre.MontreElement(t, TElementTuile::Titre, false);
  QImage image;
  // An image that cannot be loaded does not stop the drop: the tile is still a map tile and its
  // objects are still created.
  if (image.load(QString::fromStdString(chemin))) {
    voies.SousVerrou(t, [&](TVoie&) {
      if (TImageTuile* i = ImageTuile(t)) i->ChargeImage(image);
    });
  }
  // Relache looks up a camera dragged from a map in Plans[PlanCourant], so this index must follow
  // the map last dropped.
  tuiles.PlanCourant = k;
  fenetre.Modules().Mosaique.CreeObjetsPlan(t, nullptr);
  fenetre.Modules().Mosaique.DemarreTimerNettoie();
  SelectionneNoeud(fenetre, NoeudPlansArbre(fenetre));
  tuiles.Avis.Annonce(
      {.Genre = TGenreChangementTuiles::Plan, .Tuile = t, .EnDirect = Etat.ModeLive != 0});
}

// The camera is taken by value: the copy lives in the sequence and stays valid across the pause.
// table is set for a camera from the site list and only adds that pause.
plat::TSequence DeposeCamera(TLecteurPrincipale& fenetre, int t, TCameraSite camera, bool table) {
  const TProprietaires& p = fenetre.Proprietaires();
  TJeuVoies& voies = p.Voies;
  bool son = false;
  voies.SousVerrou(t, [&](TVoie& v) {
    v.TuilePlan = 0;
    CopieCameraVoie(camera, v);
    // Copied under the lock, for the icon that is updated once it is released.
    son = v.SonDisponible != 0;
    v.SonActif = v.SonDisponible;
  });
  // The all-sound button goes down with the new camera's sound.
  if (auto* toutSon = fenetre.findChild<QAbstractButton*>("BoutonToutSon"))
    toutSon->setChecked(true);
  fenetre.MontreElement(t, TElementTuile::Son, false);
  fenetre.MontreElement(t, TElementTuile::NoSon, son);
  ReinitTuile(fenetre, t, true);
  // A tile that showed a map had its title bar hidden.
  if (!fenetre.Option(TOptionVue::MasquerBandeaux))
    fenetre.MontreElement(t, TElementTuile::Titre, true);
  MajTitresTuiles();
  fenetre.Modules().Mosaique.EffaceAlarmesTuiles();
  fenetre.Modules().Mosaique.MajIconesTuiles();
  if (table) co_await PauseSequence(p.Delais.DelaisDepot.Camera);
  // Relache cleared DirectActif before the old picture was stopped; it goes back up only now, once
  // the new camera's fields are in place. The live mode is read after the pause, so a change made
  // meanwhile counts.
  voies.SousVerrou(t, [](TVoie& v) {
    v.DirectActif = Etat.ModeLive != 0 ? 1 : 0;
    v.LectureActive = 0;
  });
  if (Etat.ModeLive != 0) fenetre.Modules().Mosaique.AfficheImageConnexion(t);
  if (p.Sites.ModeZones == 0) SelectionneNoeud(fenetre, NoeudCamerasArbre(fenetre));
  p.JeuTuiles.Avis.Annonce(
      {.Genre = TGenreChangementTuiles::Camera, .Tuile = t, .EnDirect = Etat.ModeLive != 0});
}

// The tile's camera (or map) taken off: the tile shows its default picture and its channel
// stays on no tile until something is put there again.
plat::TSequence RetireCameraTuile(TLecteurPrincipale& fenetre, int t) {
  const TProprietaires& p = fenetre.Proprietaires();
  TJeuVoies& voies = p.Voies;
  for (TElementTuile icone : {TElementTuile::Son, TElementTuile::NoSon, TElementTuile::Ptz,
                              TElementTuile::Incrustation, TElementTuile::Alarme,
                              TElementTuile::NoAlarme}) {
    fenetre.MontreElement(t, icone, false);
  }
  fenetre.CouleurTitre(t, LookCommun.LookCouleurTitre);
  fenetre.VideTitre(t);
  if (Etat.ModeLive == 0) fenetre.Modules().Mosaique.StoppeMagneto();
  voies.SousVerrou(t, [](TVoie& v) { v.MajTitre = 1; });
  co_await PauseSequence(p.Delais.DelaisDepot.Retrait);
  voies.SousVerrou(t, [](TVoie& v) {
    v.NomCamera[0] = v.Site[0] = '\0';
    v.PtzAutorise = 0;
    v.BlocLEO.Nb = 0;
    v.BlocAXC.Nb = 0;
    v.NbMesures = 0;
    v.NbOMC = 0;
    v.SonDisponible = 0;
    v.IdCamera = -1;
    v.Enregistrement = v.EnregistrementManuel = 0;
    v.DirectActif = 0;
  });
  ReinitTuile(fenetre, t, true);
  co_await PauseSequence(p.Delais.DelaisDepot.RetraitFin);
  fenetre.Modules().Mosaique.AfficheLogoTuile(t);
  MajTitresTuiles();
  fenetre.Modules().Mosaique.EffaceAlarmesTuiles();
  fenetre.Modules().Mosaique.MajIconesTuiles();
  voies.SousVerrou(t, [](TVoie& v) {
    // The place is given up only after the titles, alarms and icons have been refreshed. Relache
    // sets it again at the next drop on this tile.
    v.EmplacementAffichage = -1;
    v.VoieEnregistreur = -1;
  });
  co_await PauseSequence(p.Delais.DelaisDepot.RetraitFin);
  fenetre.Modules().Mosaique.AfficheLogoTuile(t);
  fenetre.Modules().Mosaique.DemarreTimerNettoie();
  p.JeuTuiles.Avis.Annonce(
      {.Genre = TGenreChangementTuiles::Retrait, .Tuile = t, .EnDirect = Etat.ModeLive != 0});
}

}  // namespace

// -1 means nothing is dragged; Relache treats a negative index as no choice.
void AnnuleGlisser(TTuiles& tuiles) {
  tuiles.SelectionCamera = -1;
  tuiles.SelectionPlan = -1;
  tuiles.CameraPlanGlissee = -1;
}

int TuileSousPoint(TLecteurPrincipale& fenetre, int x, int y) {
  const TModeleSites& sites = fenetre.Proprietaires().Sites;
  for (int i = 0; i < sites.NbTuiles && i < kNbTuilesMax; ++i) {
    // Where the tile really lies on the screen, bars and frame included.
    QRect r;
    if (!fenetre.RectangleEcranTuile(i, r)) continue;
    // The edges are excluded: a tile at x = 100 with a width of 50 takes points 101 to 149. The
    // first tile that matches wins, and -1 means none.
    if (r.x() < x && x < r.x() + r.width() && r.y() < y && y < r.y() + r.height()) return i;
  }
  return -1;
}

void DeposeVignette(TLecteurPrincipale& fenetre, int x, int y) {
  const int t = TuileSousPoint(fenetre, x, y);
  if (t < 0) return;
  // The drop point in the tile picture's pixels, as a pointer move over it would leave it.
  const TImageTuile* image = fenetre.ImageDeTuile(t);
  if (image == nullptr) return;
  const QPoint p = image->mapFromGlobal(QPoint(x, y));
  TTuiles& tuiles = fenetre.Proprietaires().JeuTuiles;
  // A negative x would make Relache take the camera off. A point inside the tile but left of its
  // picture, on the frame for instance, is therefore brought to 0 and stays an ordinary drop.
  tuiles.DerniereSourisX = p.x() < 0 ? 0 : p.x();
  tuiles.DerniereSourisY = p.y();
  RelacheTuile(fenetre, t);
}

namespace {

// The drop's steps, with what was dragged when it was asked (a drop that waited for its turn
// is made with it).
plat::TSequence Relache(TLecteurPrincipale& fenetre, int tuile, TGlisser glisse) {
  const TProprietaires& p = fenetre.Proprietaires();
  TJeuVoies& voies = p.Voies;
  TTuiles& tuiles = p.JeuTuiles;
  const TModeleSites& sites = p.Sites;
  // Must come first, since the tests below read the drag from the shared state.
  glisse.Remet(tuiles);
  // 1.
  const std::int64_t maintenant = plat::dt::SteadyMs();
  // A drop less than 500 ms after DerniereBascule is ignored: with 10000 there, one at 10400 is
  // dropped and one at 10500 goes on. Zero switches the test off.
  if (tuiles.DerniereBascule != 0 && maintenant >= tuiles.DerniereBascule &&
      maintenant - tuiles.DerniereBascule < 500)
    co_return;
  if (tuile < 0 || tuile >= sites.NbTuiles || tuile >= kNbTuilesMax) co_return;
  if (!DroitModifAffichage(tuiles, sites)) co_return;
  // 2. Released left of the picture it was pressed on: the tile loses its camera.
  if (tuiles.DerniereSourisX < 0) {
    co_await RetireCameraTuile(fenetre, tuile);
    co_return;
  }
  // 3.
  if (EtatIncrustations.ModeDirectX == 0 && fenetre.Option(TOptionVue::MultiVue)) {
    fenetre.Modules().Mosaique.MasqueMultiVues();
  }
  voies.SousVerrou(tuile, [&](TVoie& v) { v.EmplacementAffichage = tuile; });
  // One source is kept, in the order map, site camera, camera of the current map; an index out of
  // range becomes -1. With SelectionPlan 2 of 4 maps and SelectionCamera 5 both set, plan is 2 and
  // camera is -1.
  const int plan = tuiles.SelectionPlan >= 0 && tuiles.SelectionPlan < sites.NbPlansVisu
                       ? tuiles.SelectionPlan
                       : -1;
  const int camera =
      plan < 0 && tuiles.SelectionCamera >= 0 && tuiles.SelectionCamera < sites.NbCamerasSites
          ? tuiles.SelectionCamera
          : -1;
  const bool planValide = tuiles.PlanCourant >= 0 && tuiles.PlanCourant < sites.NbPlansVisu;
  const int cameraPlan =
      plan < 0 && camera < 0 && planValide && tuiles.CameraPlanGlissee >= 0 &&
              tuiles.CameraPlanGlissee < sites.Plans[tuiles.PlanCourant].NbCameras
          ? tuiles.CameraPlanGlissee
          : -1;
  // Leaves before anything is stopped, so a drop with no usable source keeps the tile's picture.
  if (plan < 0 && camera < 0 && cameraPlan < 0) co_return;
  // 4.
  if (Etat.ModeLive == 0) fenetre.Modules().Mosaique.StoppeMagneto();
  fenetre.Modules().Mosaique.AfficheLogoTuile(tuile);
  DetruitObjetsPlan(voies, tuile);
  // The old content is taken down and live display switched off before the pause; the new source
  // is written only after it.
  voies.SousVerrou(tuile, [](TVoie& v) { v.DirectActif = 0; });
  co_await PauseSequence(p.Delais.DelaisDepot.ArretVoie);
  // 5. and 6.
  if (plan >= 0) {
    DeposePlan(fenetre, tuile, plan);
  } else if (camera >= 0) {
    co_await DeposeCamera(fenetre, tuile, sites.CamerasSites[camera], true);
  } else {
    co_await DeposeCamera(fenetre, tuile, sites.Plans[tuiles.PlanCourant].Cameras[cameraPlan],
                          false);
  }
  // 7.
  AnnuleGlisser(tuiles);
  // The menu option and Etat.TailleReelle hold the same setting, so both are reset before the
  // images are placed again.
  fenetre.CocheOption(TOptionVue::TailleReelle, false);
  Etat.TailleReelle = 0;
  PlaceImageTuile(0);
  fenetre.Modules().Mosaique.EffaceAlarmesTuiles();
  fenetre.Modules().Mosaique.MajIconesTuiles();
  DemarreTimerInitTaille();
}

}  // namespace

// The drag is copied at the call, not when the sequence gets its turn, so a drag begun in between
// does not alter this drop. The window is passed by reference and must outlive the sequence.
void RelacheTuile(TLecteurPrincipale& fenetre, int tuile) {
  plat::TSequences::Fenetre().Lance(
      Relache(fenetre, tuile, TGlisser(fenetre.Proprietaires().JeuTuiles)),
      plat::TSequences::kFenetreLibre);
}
