/*
 * Shows a site map in a mosaic tile and keeps its icons alive: camera points, state indicators,
 * output buttons and links. CreeIconesPlan builds the icons over the tile's picture and records
 * them in ObjetsPlan, whose empty slots mean there is no icon to move or redraw. Clicks on output
 * buttons act at once, while clicks on links are stored and carried out by a timer. A second,
 * repeating timer of TPlanFenetre expires alarms, applies received input states and releases
 * momentary buttons. PlanCourant names the single map these follow-ups work on, and the fields of
 * a TVoie are read and written under that tile's lock.
 */
#include "viewer/app/demarrage/plan_tuile.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/forms/sequence.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/history.h"
#include "suite/records/map.h"
#include "viewer/app/commandes/commandes_camera.h"
#include "viewer/app/alarmes/depot_tuile.h"
#include "viewer/app/alarmes/evenements.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/alarmes/selection_arbre.h"
#include "viewer/app/session/session.h"
#include "viewer/app/demarrage/timer_affichage.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_model.h"
#include "viewer/core/sous_verrou.h"
#include "viewer/live/commandes_voie.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/th_transport_client.h"
#include "viewer/live/tile_picture.h"

using plat::text::FieldText;
using plat::text::Format;


namespace {

// Clamps the configured count to 0..kNbTuilesMax, so loops over tiles stay inside the fixed arrays
// whatever the configuration holds.
int NbTuilesLayout(const TModeleSites& sites) {
  return sites.NbTuiles < 0 ? 0 : (sites.NbTuiles > kNbTuilesMax ? kNbTuilesMax : sites.NbTuiles);
}

// Must hold before Plans[PlanCourant] is read: the index is checked against both the number of
// maps configured and the size of the array.
bool PlanAfficheValide(const TTuiles& tuiles, const TModeleSites& sites) {
  return tuiles.PlanCourant >= 0 && tuiles.PlanCourant < sites.NbPlansVisu &&
         tuiles.PlanCourant < kNbMaxPlansVisu;
}

// Null when there is no mosaic window or when it is of another class; callers have to test it.
TLecteurPrincipale* Fenetre() {
  return dynamic_cast<TLecteurPrincipale*>(FenetreMosaique());
}

// A picture of the BOUTONS folder of the data folder. A name that would leave the folder is
// taken for a missing file, as the configuration download never writes one there.
bool ChargeImageBouton(const char* nom, QImage& image) {
  // False for an empty name, a refused name or a missing file, and in those cases image is left
  // untouched, so a caller can load its default picture there beforehand.
  const std::string n = FieldText(nom, 20);
  if (n.empty() || n.find_first_of("/\\") != std::string::npos || n == "..") return false;
  const std::string chemin =
      plat::paths::Local(Format("%.200s\\BOUTONS\\%.20s", Dossiers.RepDonnees.c_str(), n.c_str()));
  if (!plat::paths::FileExists(chemin)) return false;
  return image.load(QString::fromStdString(chemin));
}

// Drawn pictures for a skin that has none.
QImage DessineModele(TModeleIcone modele) {
  const bool camera = modele == TModeleIcone::Camera || modele == TModeleIcone::CameraAlarme;
  QImage image(camera ? QSize(26, 18) : QSize(18, 18), QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels; without this fill the area around the shape would show
  // garbage.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(20, 20, 20), 1));
  switch (modele) {
    case TModeleIcone::Camera:
    case TModeleIcone::CameraAlarme: {
      const QColor corps = modele == TModeleIcone::Camera ? QColor(70, 110, 200) : QColor(230, 30, 30);
      p.setBrush(corps);
      p.drawRoundedRect(QRectF(1, 4, 17, 11), 2, 2);
      p.drawPolygon(QPolygonF({QPointF(18, 7), QPointF(25, 3), QPointF(25, 16), QPointF(18, 12)}));
      p.setBrush(QColor(230, 230, 230));
      p.drawEllipse(QRectF(6, 6, 7, 7));
      break;
    }
    case TModeleIcone::EtatOn:
    case TModeleIcone::EtatOff:
      p.setBrush(modele == TModeleIcone::EtatOn ? QColor(40, 210, 60) : QColor(90, 90, 90));
      p.drawEllipse(QRectF(1.5, 1.5, 15, 15));
      break;
    case TModeleIcone::PoussoirOn:
    case TModeleIcone::PoussoirOff:
      p.setBrush(QColor(200, 200, 200));
      p.drawRoundedRect(QRectF(1.5, 1.5, 15, 15), 3, 3);
      p.setBrush(modele == TModeleIcone::PoussoirOn ? QColor(250, 170, 0) : QColor(60, 60, 60));
      p.drawRoundedRect(QRectF(4.5, 4.5, 9, 9), 2, 2);
      break;
  }
  return image;
}

// The downcast holds because CreeIconesPlan stores nothing but TIconePlan objects in these slots.
// QPointer gives null once the icon has been destroyed.
TIconePlan* Icone(const QPointer<QWidget>& w) {
  return static_cast<TIconePlan*>(w.data());
}

void FixeModele(const TLecteurPrincipale& f, const QPointer<QWidget>& w, TModeleIcone modele) {
  if (TIconePlan* i = Icone(w)) i->FixeImage(ImageModeleIcone(f, modele));
}

TIconePlan* NouvelleIcone(QWidget* panel, std::int32_t tag, QPoint position, const QImage& image,
                          const std::string& bulle, bool main) {
  // The panel is the Qt parent and owns the icon, so deleting the panel deletes the icon and
  // empties its QPointer in ObjetsPlan.
  auto* icone = new TIconePlan(panel, tag);
  icone->FixeImage(image);
  icone->setToolTip(plat::text::ToQString(bulle));
  if (main) icone->setCursor(Qt::PointingHandCursor);
  icone->move(position);
  icone->show();
  // Raised above its siblings, since the tile's picture lies in the same area and would otherwise
  // cover it.
  icone->raise();
  return icone;
}

// The map flag is cleared under the tile's lock, which is released again before the mosaic's own
// reset runs.
void ReinitTuile(TLecteurPrincipale& f, int t, bool effacePlan) {
  if (effacePlan) f.Proprietaires().Voies.SousVerrou(t, [](TVoie& v) { v.TuilePlan = 0; });
  f.Modules().Mosaique.ReinitTuile(t, effacePlan);
}

// The map's picture into a tile's picture control, under the tile's lock.
void ChargeImagePlan(TJeuVoies& voies, int t, const char* chemin) {
  TImageTuile* image = ImageTuile(t);
  if (image == nullptr) return;
  QImage picture;
  // The file is read before the lock is taken, so other users of the tile do not wait for the
  // disk. An unreadable file leaves the former picture in place.
  if (!picture.load(QString::fromStdString(plat::paths::Local(FieldText(chemin, 300))))) return;
  voies.SousVerrou(t, [&](TVoie&) { image->ChargeImage(picture); });
}

// The tile becomes a map tile: the identity of a map, no camera.
void DevientTuilePlan(TLecteurPrincipale& f, int t, const TPlanVisu& plan) {
  TJeuVoies& voies = f.Proprietaires().Voies;
  f.MontreElement(t, TElementTuile::Son, false);
  f.MontreElement(t, TElementTuile::NoSon, false);
  voies.SousVerrou(t, [&](TVoie& v) {
    CopieTexte(v.NomCamera, FieldText(plan.Nom, 20));
    v.Site[0] = '\0';
  });
  // This reset clears TuilePlan, so it has to come before the block below that sets it to 1; the
  // other way round the tile would no longer count as a map.
  ReinitTuile(f, t, true);
  voies.SousVerrou(t, [&](TVoie& v) {
    v.TuilePlan = 1;
    // With -1 as recorder channel and camera id, a search for a real camera, such as the preset
    // search in TimerBoutonPlanTimer, does not stop on this tile.
    v.VoieEnregistreur = -1;
    v.IdCamera = -1;
    v.Enregistrement = 0;
    v.EnregistrementManuel = 0;
  });
}

// An anonymous connection may move any camera. A named user needs a rights entry for the camera:
// entries with id 0 are skipped, the first match decides, and no match means no.
bool DroitPtzCamera(const TModeleSites& sites, std::int32_t idCamera) {
  if (sites.ConnexionAnonyme != 0) return true;
  for (const TDroitCamera& d : sites.UtilisateurCourant.DroitsCameras) {
    if (d.IdCamera != 0 && d.IdCamera == static_cast<std::uint32_t>(idCamera)) return d.Ptz != 0;
  }
  return false;
}

// The drop of a dragged camera point at a screen point: onto the tile there, unless it shows
// a map.
void LacheCameraPlan(TLecteurPrincipale& fenetre, QPoint ecran) {
  const int t = TuileSousPoint(fenetre, ecran.x(), ecran.y());
  // Starts as true so that the drop is refused if the tile's state could not be read under its
  // lock.
  bool plan = true;
  if (t >= 0)
    fenetre.Proprietaires().Voies.SousVerrou(t, [&](TVoie& v) { plan = v.TuilePlan != 0; });
  if (t < 0 || plan) {
    // No tile under the point, or a map tile: the drag begun when the icon was pressed is called
    // off instead of being left pending.
    AnnuleGlisser(fenetre.Proprietaires().JeuTuiles);
    return;
  }
  RelacheTuile(fenetre, t);
}

}  // namespace

// ---- Pictures and icon controls --------------------------------------------------------------

QImage ImageModeleIcone(const TLecteurPrincipale& f, TModeleIcone modele) {
  // The skin's picture comes first; the drawn one is a fallback, so callers get a picture for the
  // known models in either case.
  const QImage skin = f.ImageSkin(modele);
  return !skin.isNull() ? skin : DessineModele(modele);
}

TIconePlan::TIconePlan(QWidget* parent, std::int32_t tag) : QLabel(parent), tag_(tag) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
  // The tag is an index within one kind of icon, so a camera point and an indicator of the same
  // map can bear the same object name. Use ObjetsPlan, not the name, to find an icon.
  setObjectName(QString("IconePlan%1").arg(tag));
}

void TIconePlan::FixeImage(const QImage& image) {
  setPixmap(QPixmap::fromImage(image));
  // The control takes the size of its picture, so the surPlace test on release follows the picture
  // shown.
  resize(image.size());
}

void TIconePlan::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
  enfonce_ = true;
  appui_ = event->position().toPoint();
  // Called on the press itself, before any movement, so a plain click on a camera point also goes
  // through here.
  if (OnDebutGlisser) OnDebutGlisser();
}

void TIconePlan::mouseReleaseEvent(QMouseEvent* event) {
  // A release counts only if the left button went down on this same icon.
  if (event->button() != Qt::LeftButton || !enfonce_) return QLabel::mouseReleaseEvent(event);
  enfonce_ = false;
  const QPoint ici = event->position().toPoint();
  const bool surPlace = rect().contains(ici);
  // The place of release decides: outside the icon it is a drop, inside it is a click. An icon
  // without OnLacher ignores a release outside.
  if (OnLacher && !surPlace) {
    // The drop may rebuild the tiles, this icon with them: it runs once the event is over.
    const QPoint ecran = mapToGlobal(ici);
    // The deferred call holds its own copy of the callback and the screen point, and nothing of
    // this icon, which may be gone by then.
    std::function<void(QPoint)> lacher = OnLacher;
    QTimer::singleShot(0, [lacher, ecran] { lacher(ecran); });
    return;
  }
  if (surPlace && OnClick) OnClick();
}

// Map coordinates are percentages of the picture's size, with integer division. For a picture at x
// 10 and 400 wide, x = 25 gives 10 + 25 * 400 / 100 = 110. The result is in the coordinates of the
// picture's parent, where the icons live too.
QPoint PositionIconePlan(const QWidget* image, std::int32_t x, std::int32_t y) {
  if (image == nullptr) return {};
  return {image->x() + x * image->width() / 100, image->y() + y * image->height() / 100};
}

// ---- Showing a map ---------------------------------------------------------------------------

void CreeIconesPlan(TLecteurPrincipale& f, int m, int t) {
  // Builds the missing icons of map m in tile t. Occupied slots of ObjetsPlan are skipped, so a
  // repeated call makes no duplicates, but icons of a former map must be destroyed first or they
  // would keep their places.
  TTuiles& tuiles = f.Proprietaires().JeuTuiles;
  TModeleSites& sites = f.Proprietaires().Sites;
  if (m < 0 || m >= sites.NbPlansVisu || m >= kNbMaxPlansVisu || t < 0 || t >= kNbTuilesMax) return;
  QWidget* panel = f.CadreTuile(t);
  const QWidget* image = f.ImageDeTuile(t);
  if (panel == nullptr || image == nullptr) return;
  // Set only once the tile is known to have its panel and picture; from here on the follow-up
  // functions work on map m.
  tuiles.PlanCourant = m;
  TPlanVisu& plan = sites.Plans[m];

  const int nbCameras = std::min(plan.NbCameras, kNbMaxIconesPlan);
  for (int k = 0; k < nbCameras; ++k) {
    // A new point is drawn without alarm. With the shown state back at 0, the next MajAlarmesPlan
    // repaints the points whose alarm is still on.
    plan.AlarmesAffichees[k] = 0;
    if (!ObjetsPlan.Cameras[k].isNull()) continue;
    const TCameraSite& camera = plan.Cameras[k];
    QImage picture = ImageModeleIcone(f, TModeleIcone::Camera);
    // The result is ignored on purpose: a point with no picture file of its own keeps the camera
    // picture loaded just above.
    ChargeImageBouton(camera.ImageBouton, picture);
    TIconePlan* icone =
        NouvelleIcone(panel, k, PositionIconePlan(image, plan.CamerasX[k], plan.CamerasY[k]),
                      picture, FieldText(camera.Nom, 20), false);
    icone->OnDebutGlisser = [&tuiles, &sites, k] {
      // A user without the right to change the display does not make this point the dragged
      // camera.
      if (DroitModifAffichage(tuiles, sites)) tuiles.CameraPlanGlissee = k;
    };
    icone->OnLacher = [&f](QPoint ecran) { LacheCameraPlan(f, ecran); };
    ObjetsPlan.Cameras[k] = icone;
  }

  const int nbEtats = std::min(plan.NbEtats, kNbMaxIconesPlan);
  for (int k = 0; k < nbEtats; ++k) {
    if (!ObjetsPlan.Etats[k].isNull()) continue;
    const TEtatPlan& etat = plan.Etats[k];
    const std::string bulle = NomPeripherique(etat.IdPeripherique, k + 1);
    // The indicator shows the last state it received.
    ObjetsPlan.Etats[k] = NouvelleIcone(
        panel, k, PositionIconePlan(image, plan.EtatsX[k], plan.EtatsY[k]),
        ImageModeleIcone(f, etat.Etat != 0 ? TModeleIcone::EtatOn : TModeleIcone::EtatOff), bulle,
        true);
  }

  // Output buttons are left out for a named user whose commands are hidden. Their slots then stay
  // empty, which the other functions allow for.
  if (sites.ConnexionAnonyme != 0 || sites.UtilisateurCourant.MasquerCommandes == 0) {
    const int nbCommandes = std::min(plan.NbCommandes, kNbMaxIconesPlan);
    for (int k = 0; k < nbCommandes; ++k) {
      if (!ObjetsPlan.Commandes[k].isNull()) continue;
      const TCommandePlan& commande = plan.Commandes[k];
      // A stable command shows its lasting state, a momentary one whether it is still pressed, so
      // a rebuilt map shows its buttons as they stand.
      const bool actif = commande.Stable != 0 ? commande.Etat != 0 : commande.Enfonce != 0;
      TIconePlan* icone = NouvelleIcone(
          panel, k, PositionIconePlan(image, plan.CommandesX[k], plan.CommandesY[k]),
          ImageModeleIcone(f, actif ? TModeleIcone::PoussoirOn : TModeleIcone::PoussoirOff),
          Format("%.20s (%d)", FieldText(commande.Libelle, 20).c_str(), k + 1), true);
      icone->OnClick = [&f, k] { CliqueBoutonPlanES(f, k); };
      ObjetsPlan.Commandes[k] = icone;
    }
  }

  const int nbLiens = std::min(plan.NbLiens, kNbMaxBoutonsPlan);
  for (int k = 0; k < nbLiens; ++k) {
    if (!ObjetsPlan.Boutons[k].isNull()) continue;
    const TBoutonPlan& lien = plan.Liens[k];
    QImage picture;
    // Unlike a camera point, a link has no default picture: if its file does not load, it gets no
    // icon and cannot be clicked.
    if (!ChargeImageBouton(lien.Image, picture)) continue;
    // Link index in the low 16 bits, tile in the high 16. Link 3 in tile 2 gives 3 + 65536 * 2 =
    // 131075, which TimerBoutonPlanTimer takes apart again.
    const std::uint32_t tag = static_cast<std::uint32_t>(k) + 65536u * static_cast<std::uint32_t>(t);
    TIconePlan* icone = NouvelleIcone(panel, static_cast<std::int32_t>(tag),
                                      PositionIconePlan(image, plan.LiensX[k], plan.LiensY[k]),
                                      picture, FieldText(lien.Libelle, 50), true);
    icone->OnClick = [&f, tag] { CliqueLienPlan(f, tag); };
    ObjetsPlan.Boutons[k] = icone;
  }
}

// Recomputes the icons' places from their percentages once tile pictures have moved or changed
// size. Nothing is created here, and empty slots are skipped.
void PositionneObjetsPlan(const TProprietaires& p) {
  if (!PlanAfficheValide(p.JeuTuiles, p.Sites)) return;
  const TPlanVisu& plan = p.Sites.Plans[p.JeuTuiles.PlanCourant];
  for (int i = 0; i < NbTuilesLayout(p.Sites); ++i) {
    bool tuilePlan = false;
    // The flag is copied out and the lock released before any widget is moved.
    p.Voies.SousVerrou(i, [&](TVoie& v) { tuilePlan = v.TuilePlan != 0; });
    if (!tuilePlan) continue;
    // A map tile is on no display slot: its own picture control carries the map.
    const QWidget* image = ImageTuile(i);
    if (image == nullptr) continue;
    auto place = [&](QPointer<QWidget>* icones, int n, const std::int32_t* xs,
                     const std::int32_t* ys) {
      for (int k = 0; k < n; ++k) {
        if (!icones[k].isNull()) icones[k]->move(PositionIconePlan(image, xs[k], ys[k]));
      }
    };
    place(ObjetsPlan.Cameras, std::min(plan.NbCameras, kNbMaxIconesPlan), plan.CamerasX,
          plan.CamerasY);
    place(ObjetsPlan.Commandes, std::min(plan.NbCommandes, kNbMaxIconesPlan), plan.CommandesX,
          plan.CommandesY);
    place(ObjetsPlan.Etats, std::min(plan.NbEtats, kNbMaxIconesPlan), plan.EtatsX, plan.EtatsY);
    place(ObjetsPlan.Boutons, std::min(plan.NbLiens, kNbMaxBoutonsPlan), plan.LiensX,
          plan.LiensY);
  }
}

// Only a change of kind Plan, like the one TimerBoutonPlanTimer announces, calls for new
// positions.
void SuitTuilesPlans(const TProprietaires& p, const TChangementTuiles& changement) {
  if (changement.Genre == TGenreChangementTuiles::Plan) PositionneObjetsPlan(p);
}

namespace {

// A coroutine: nomPlan is taken by value so that the name lives in its frame across the waits,
// when the caller's string may be gone.
plat::TSequence PlanPosteCentral(TLecteurPrincipale& f, std::string nomPlan) {
  const TProprietaires& p = f.Proprietaires();
  TJeuVoies& voies = p.Voies;
  if (Etat.ModeLive == 0) co_return;
  // Live display is switched off on the voices first, then the sequence waits ArretVoies for them
  // to stop before the mosaic is changed.
  for (int v = 0; v < kNbVoies; ++v) voies.SousVerrou(v, [](TVoie& voie) { voie.DirectActif = 0; });
  co_await plat::PauseSequence(p.Delais.DelaisPlan.ArretVoies);
  // The operator's setting is saved because the option is forced on during the layout; it is put
  // back at the end, even when no map bears the name.
  const bool remplissage = f.Option(TOptionVue::AutoRemplissage);
  // Stays at 1 from before the layout until the map is in place, and must go back to 0 on the way
  // out.
  p.JeuTuiles.PlanEnPremiereTuile = 1;
  f.CocheOption(TOptionVue::AutoRemplissage, true);
  co_await AppliqueMosaique(4, false);
  int m = -1;
  for (int i = 0; i < p.Sites.NbPlansVisu && i < kNbMaxPlansVisu && m < 0; ++i) {
    // Names are compared over their first 20 characters, and the first match is taken.
    if (FieldText(p.Sites.Plans[i].Nom, 20) == nomPlan) m = i;
  }
  if (m >= 0) {
    const TPlanVisu& plan = p.Sites.Plans[m];
    DevientTuilePlan(f, 0, plan);
    // The tile holds its map picture now; the clean-up pass has nothing left to load.
    voies.SousVerrou(0, [&](TVoie& v) {
      CopieTexte(v.CheminPlan, FieldText(plan.Image, 200));
      v.ChargerPlan = 0;
    });
    f.MontreElement(0, TElementTuile::Titre, false);
    ChargeImagePlan(voies, 0, plan.Image);
    CreeIconesPlan(f, m, 0);
  }
  f.CocheOption(TOptionVue::AutoRemplissage, remplissage);
  p.JeuTuiles.PlanEnPremiereTuile = 0;
}

}  // namespace

void AffichePlanPosteCentral(TLecteurPrincipale& f, const std::string& nomPlan) {
  plat::TSequences::Fenetre().Lance(PlanPosteCentral(f, nomPlan), plat::TSequences::kFenetreLibre);
}

// ---- Buttons ---------------------------------------------------------------------------------

void CliqueBoutonPlanES(TLecteurPrincipale& f, int k) {
  const TTuiles& tuiles = f.Proprietaires().JeuTuiles;
  TModeleSites& sites = f.Proprietaires().Sites;
  // k comes from an icon that may have been made for another map, so it is checked against the
  // current one before use.
  if (!PlanAfficheValide(tuiles, sites) || k < 0 ||
      k >= sites.Plans[tuiles.PlanCourant].NbCommandes || k >= kNbMaxIconesPlan) {
    return;
  }
  TCommandePlan& c = sites.Plans[tuiles.PlanCourant].Commandes[k];
  const std::string peripherique = FieldText(c.Adresse, 50);
  const std::int32_t idCamera = static_cast<std::int32_t>(c.IdCamera);
  if (c.Stable != 0) {
    // A stable command toggles: from Etat 0 a click stores 1 and sends 1, the next click stores 0
    // and sends 0. Nothing releases it later.
    c.Etat = c.Etat != 0 ? 0 : 1;
    FixeModele(f, ObjetsPlan.Commandes[k],
               c.Etat != 0 ? TModeleIcone::PoussoirOn : TModeleIcone::PoussoirOff);
    DemandeCommandeSortie(f.Proprietaires().Voies, sites, peripherique.c_str(), c.Sortie,
                          c.Etat != 0 ? 1 : 0, c.Modele, idCamera);
    return;
  }
  FixeModele(f, ObjetsPlan.Commandes[k], TModeleIcone::PoussoirOn);
  // A momentary command sends its duration where a stable one sends its state;
  // RelachePoussoirsPlan sends the closing 0.
  DemandeCommandeSortie(f.Proprietaires().Voies, sites, peripherique.c_str(), c.Sortie, c.Duree,
                        c.Modele, idCamera);
  // Same clock as the one TimerPlan passes to RelachePoussoirsPlan, which subtracts this time from
  // its own; the two must stay on one clock.
  c.HeureAppui = static_cast<std::int32_t>(f.Modules().Evenements.Horloge());
  c.Enfonce = 1;
}

void CliqueLienPlan(TLecteurPrincipale& f, std::uint32_t tag) {
  // Only the tag is stored here; the work waits for the timer because opening a map removes the
  // icons, including the one whose click is being handled. A second click before the timer fires
  // replaces the tag and restarts the wait, so the last link wins.
  f.Proprietaires().JeuTuiles.BoutonPlanClique = tag;
  if (TPlanFenetre* p = PlanFenetre(f))
    p->TimerBoutonPlan.start(f.Proprietaires().Delais.DelaisPlan.BoutonPlan);
}

void TimerBoutonPlanTimer(TLecteurPrincipale& f) {
  TJeuVoies& voies = f.Proprietaires().Voies;
  TTuiles& tuiles = f.Proprietaires().JeuTuiles;
  const TModeleSites& sites = f.Proprietaires().Sites;
  if (TPlanFenetre* p = PlanFenetre(f)) p->TimerBoutonPlan.stop();
  // Undoes the packing of CreeIconesPlan: 131075 & 0xFFFF gives link 3, and 131075 >> 16 gives
  // tile 2.
  const int index = static_cast<int>(tuiles.BoutonPlanClique & 0xFFFFu);
  const int t = static_cast<int>(tuiles.BoutonPlanClique >> 16);
  // The map may have changed since the click, so the map, the tile and the link index are checked
  // again before anything is read.
  if (!PlanAfficheValide(tuiles, sites) || tuiles.PlanCourant > 15 || t >= kNbTuilesMax) return;
  if (index >= sites.Plans[tuiles.PlanCourant].NbLiens || index >= kNbMaxBoutonsPlan) return;
  const TBoutonPlan lien = sites.Plans[tuiles.PlanCourant].Liens[index];

  if (lien.Genre == kBoutonPlanOuvrePlan) {
    // The old icons go first: CreeIconesPlan skips occupied slots and would otherwise keep them on
    // the new map.
    DetruitObjetsPlan(voies, t);
    f.Modules().Mosaique.AfficheLogoTuile(t);
    voies.SousVerrou(t, [](TVoie& v) { v.TuilePlan = 0; });
    int m = -1;
    for (int p = 0; p < sites.NbPlansVisu && p < kNbMaxPlansVisu && m < 0; ++p) {
      if (sites.Plans[p].Id == lien.IdCible) m = p;
    }
    // The target map is no longer configured: the tile stays with its logo, as a tile without a
    // map.
    if (m < 0) return;
    const TPlanVisu& plan = sites.Plans[m];
    DevientTuilePlan(f, t, plan);
    voies.SousVerrou(t, [&](TVoie& v) {
      CopieTexte(v.CheminPlan, FieldText(plan.Image, 200));
      // Here the load request is left set and the clean-up timer is started below, whereas
      // PlanPosteCentral clears the request.
      v.ChargerPlan = 1;
      v.DirectActif = 0;
    });
    f.MontreElement(t, TElementTuile::Titre, false);
    if (PanelTuile(t) != nullptr && ImageTuile(t) != nullptr) {
      ChargeImagePlan(voies, t, plan.Image);
      CreeIconesPlan(f, m, t);
      f.Modules().Mosaique.DemarreTimerNettoie();
    }
    // Announced after the icons exist, so that a listener such as SuitTuilesPlans finds them to
    // place.
    tuiles.Avis.Annonce(
        {.Genre = TGenreChangementTuiles::Plan, .Tuile = t, .EnDirect = Etat.ModeLive != 0});
    return;
  }

  if (lien.Genre == kBoutonPlanPreset) {
    int n = -1;
    std::string camera;
    // A preset acts through a tile that shows the target camera; the first one found is used, and
    // nothing happens if there is none.
    for (int i = 0; i < NbTuilesLayout(sites) && n < 0; ++i) {
      voies.SousVerrou(i, [&](TVoie& v) {
        if (v.IdCamera != static_cast<std::int32_t>(lien.IdCible)) return;
        n = i;
        camera = FieldText(v.NomCamera, 20);
      });
    }
    if (n < 0 || !DroitPtzCamera(sites, static_cast<std::int32_t>(lien.IdCible))) return;
    SelectionTuile.VoiePtz = n;
    voies.SousVerrou(n, [&](TVoie& v) {
      // Links number presets from 1 and the voice from 0, so preset 3 is stored as 2. Number and
      // request are written under one lock, so a reader holding it cannot see the request with an
      // old number.
      v.NumeroPreset = static_cast<std::int32_t>(lien.Preset) - 1;
      v.DemandeGpr = 1;
    });
    // The history keeps the number as the link gives it, counted from 1.
    EcritHistorique("Commande PTZ", 'V', NomUtilisateurCourant(f.Proprietaires().Sites).c_str(), 1,
                    camera.c_str(), Format("D\xE9placement au Preset %d", lien.Preset).c_str());
  }
}

// ---- Follow-up of the map shown --------------------------------------------------------------

// Camera point k of the map shown, alarmed or back to its own picture.
static void DessinePointAlarme(TLecteurPrincipale& f, const TPlanVisu& plan, int k, bool alarme) {
  // k can come straight from a caller of DessinePointPlanAffiche, so it is bounded here before the
  // slot is read.
  if (k < 0 || k >= kNbMaxIconesPlan) return;
  TIconePlan* icone = Icone(ObjetsPlan.Cameras[k]);
  if (icone == nullptr) return;
  if (alarme) {
    icone->FixeImage(ImageModeleIcone(f, TModeleIcone::CameraAlarme));
  } else {
    // Back to the point's own picture, the one it was made with.
    QImage picture = ImageModeleIcone(f, TModeleIcone::Camera);
    ChargeImageBouton(plan.Cameras[k].ImageBouton, picture);
    icone->FixeImage(picture);
  }
}

// Works in two passes: the first ends alarms that have lasted long enough, the second redraws the
// points whose state differs from what is shown. Without a map tile on screen neither pass runs.
void MajAlarmesPlan(const TProprietaires& p, std::int64_t maintenant) {
  if (!PlanAfficheValide(p.JeuTuiles, p.Sites)) return;
  bool tuilePlan = false;
  for (int t = 0; t < NbTuilesLayout(p.Sites) && !tuilePlan; ++t) {
    p.Voies.SousVerrou(t, [&](TVoie& v) { tuilePlan = v.TuilePlan != 0; });
  }
  if (!tuilePlan) return;
  TLecteurPrincipale* f = Fenetre();
  TPlanVisu& plan = p.Sites.Plans[p.JeuTuiles.PlanCourant];
  const int n = std::min(plan.NbCameras, kNbMaxIconesPlan);
  for (int k = 0; k < n; ++k) {
    if (plan.AlarmesCameras[k] == 0) continue;
    std::int32_t heure = 0;
    // If the voice cannot be read the alarm is kept, rather than ended on a time of 0.
    if (!p.Voies.SousVerrou(k, [&](TVoie& v) { heure = v.HeureMouvement; })) continue;
    // The comparison is strict: with DureeAlarme 10 and a movement at 100, the alarm holds at 110
    // and ends at 111.
    if (maintenant - heure > p.Delais.DelaisPlan.DureeAlarme) plan.AlarmesCameras[k] = 0;
  }
  for (int k = 0; k < n; ++k) {
    // Pictures are reloaded only on a change, which spares reading the button files at each tick
    // of the timer.
    if (plan.AlarmesAffichees[k] == plan.AlarmesCameras[k]) continue;
    plan.AlarmesAffichees[k] = plan.AlarmesCameras[k];
    if (f != nullptr) DessinePointAlarme(*f, plan, k, plan.AlarmesCameras[k] != 0);
  }
}

// Feeds the indicators from the list of received input states and removes the entries it uses. An
// entry that matches no indicator with an icon stays in the list.
void MajEtatsPlan(const TTuiles& tuiles, TModeleSites& sites) {
  TLecteurPrincipale* f = Fenetre();
  if (f == nullptr || !PlanAfficheValide(tuiles, sites) || tuiles.PlanCourant >= 16) return;
  TPlanVisu& plan = sites.Plans[tuiles.PlanCourant];
  const int n = std::min(plan.NbEtats, kNbMaxIconesPlan);
  for (int k = 0; k < n; ++k) {
    if (ObjetsPlan.Etats[k].isNull()) continue;
    TEtatPlan& etat = plan.Etats[k];
    for (int i = 0; i < EtatEvenements.NbEtatsEntrees && i < kNbMaxEtatsEntrees; ++i) {
      const TEtatEntree& e = EtatEvenements.EtatsEntrees[i];
      // An indicator is identified by device and input number together; the cast brings the signed
      // id to the unsigned type of the map's field.
      if (static_cast<std::uint32_t>(e.IdPeripherique) != etat.IdPeripherique ||
          e.Entree != etat.Entree) {
        continue;
      }
      etat.Etat = e.Etat != 0 ? 1 : 0;
      FixeModele(*f, ObjetsPlan.Etats[k], etat.Etat != 0 ? TModeleIcone::EtatOn : TModeleIcone::EtatOff);
      // Closes the gap while keeping the order: with A, B, C and B used, A, C remain.
      for (int j = i + 1; j < EtatEvenements.NbEtatsEntrees && j < kNbMaxEtatsEntrees; ++j)
        EtatEvenements.EtatsEntrees[j - 1] = EtatEvenements.EtatsEntrees[j];
      --EtatEvenements.NbEtatsEntrees;
      // One entry per indicator and pass: two changes received for the same input are shown one
      // after the other, on successive ticks.
      break;
    }
  }
}

// Second half of a momentary press: once Duree has passed since CliqueBoutonPlanES, the button is
// drawn released and the output is sent 0.
void RelachePoussoirsPlan(const TProprietaires& p, std::int64_t maintenant) {
  TLecteurPrincipale* f = Fenetre();
  if (!PlanAfficheValide(p.JeuTuiles, p.Sites) || p.JeuTuiles.PlanCourant >= 16) return;
  TPlanVisu& plan = p.Sites.Plans[p.JeuTuiles.PlanCourant];
  const int n = std::min(plan.NbCommandes, kNbMaxIconesPlan);
  for (int k = 0; k < n; ++k) {
    TCommandePlan& c = plan.Commandes[k];
    // Stable commands never set Enfonce and so are passed over. With Duree 5 and a press at 100,
    // the release comes at the first tick from 106 on.
    if (c.Enfonce == 0 || maintenant - c.HeureAppui <= c.Duree) continue;
    if (!ObjetsPlan.Commandes[k].isNull() && f != nullptr) {
      FixeModele(*f, ObjetsPlan.Commandes[k], TModeleIcone::PoussoirOff);
      DemandeCommandeSortie(p.Voies, p.Sites, FieldText(c.Adresse, 50).c_str(), c.Sortie, 0,
                            c.Modele, static_cast<std::int32_t>(c.IdCamera));
    }
    // Cleared so that the release is handled once and not again at the next tick.
    c.Enfonce = 0;
  }
}

// ---- The window's part -----------------------------------------------------------------------

TPlanFenetre::TPlanFenetre(TLecteurPrincipale& fenetre) : QObject(&fenetre), fenetre_(fenetre) {
  // PlanFenetre looks this object up by this name; change one and the other must follow. The
  // window is its Qt parent and deletes it.
  setObjectName("PlanFenetre");
  TimerBoutonPlan.setObjectName("TimerBoutonPlan");
  // One run per link click, whereas TimerPlan below repeats at the interval Suivi.
  TimerBoutonPlan.setSingleShot(true);
  connect(&TimerBoutonPlan, &QTimer::timeout, this, [this] { TimerBoutonPlanTimer(fenetre_); });
  TimerPlan.setObjectName("TimerPlan");
  connect(&TimerPlan, &QTimer::timeout, this, [this] {
    const TProprietaires& p = fenetre_.Proprietaires();
    // Read once, so that alarms and buttons are judged against the same instant in one tick.
    const std::int64_t maintenant = fenetre_.Modules().Evenements.Horloge();
    MajAlarmesPlan(p, maintenant);
    MajEtatsPlan(p.JeuTuiles, p.Sites);
    RelachePoussoirsPlan(p, maintenant);
  });
  TimerPlan.start(fenetre.Proprietaires().Delais.DelaisPlan.Suivi);
}

// Null until InstallePlanFenetre has run, in which case a link click is stored but not carried
// out.
TPlanFenetre* PlanFenetre(TLecteurPrincipale& fenetre) {
  return fenetre.findChild<TPlanFenetre*>("PlanFenetre", Qt::FindDirectChildrenOnly);
}

void InstallePlanFenetre(TLecteurPrincipale& fenetre) {
  // Calling it again changes nothing: a second object would double the follow-up timer. The
  // pointer need not be kept, as the window owns the object.
  if (PlanFenetre(fenetre) == nullptr) new TPlanFenetre(fenetre);
}

void CreeObjetsPlanMosaique(int t, const void* enregistrement) {
  // Adds the icons of the current map to tile t; it does not choose the map, so PlanCourant must
  // already be set.
  TLecteurPrincipale* f = Fenetre();
  if (f == nullptr) return;
  const TTuiles& tuiles = f->Proprietaires().JeuTuiles;
  const TModeleSites& sites = f->Proprietaires().Sites;
  if (!PlanAfficheValide(tuiles, sites)) return;
  if (enregistrement != nullptr) {
    // A non-null record must point to a TParamPlan, since nothing can check the void pointer. Null
    // means no name to compare.
    const auto* plan = static_cast<const TParamPlan*>(enregistrement);
    // The record describes another map than the current one, whose icons would not belong on that
    // picture.
    if (FieldText(plan->Libelle, 20) != FieldText(sites.Plans[tuiles.PlanCourant].Nom, 20)) return;
  }
  CreeIconesPlan(*f, tuiles.PlanCourant, t);
}

void DessinePointPlanAffiche(int k, bool alarme) {
  TLecteurPrincipale* f = Fenetre();
  if (f == nullptr) return;
  const TTuiles& tuiles = f->Proprietaires().JeuTuiles;
  const TModeleSites& sites = f->Proprietaires().Sites;
  if (!PlanAfficheValide(tuiles, sites)) return;
  // Draws at once without touching AlarmesAffichees, so MajAlarmesPlan still compares with the
  // state it last recorded itself.
  DessinePointAlarme(*f, sites.Plans[tuiles.PlanCourant], k, alarme);
}
