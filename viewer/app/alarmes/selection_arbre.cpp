/*
 * Turns picks, pointer moves and drags in the main window's tree into a pending camera or map, a
 * thumbnail, or a new mosaic. A change of node restarts a one-shot timer, and when it fires the
 * node then current is applied; a click only updates the pending choice, and a line released
 * outside the tree drops the thumbnail. The pending choice is a pair of tile set fields, so
 * setting one to an index sets the other to -1. Channel fields are reached under their channel's
 * lock, and work that has to wait runs as a sequence, which makes later picks wait too.
 */
#include "viewer/app/alarmes/selection_arbre.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTreeWidget>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/dialogs/messagebox.h"
#include "platform/forms/sequence.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/etat_processus.h"
#include "suite/folders.h"
#include "viewer/app/alarmes/depot_tuile.h"
#include "viewer/app/alarmes/evenements.h"
#include "viewer/app/alarmes/vignette.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/site_model.h"
#include "viewer/core/sous_verrou.h"
#include "viewer/live/mosaic.h"

using plat::paths::Local;
using plat::text::FieldText;
using plat::text::Format;
namespace dlg = plat::dialogs;

TObjetsPlan ObjetsPlan;
static const TInscriptionEtat InscriptionObjetsPlan{ObjetsPlan};

namespace {

constexpr const char* kCaption = "Enregistreur Vid\xE9o";

// Counts the ancestors, so a top-level node is at level 0 and its child at level 1. The node
// itself must not be null.
int Niveau(const QTreeWidgetItem* noeud) {
  int n = 0;
  for (const QTreeWidgetItem* p = noeud->parent(); p != nullptr; p = p->parent()) ++n;
  return n;
}

// Index of a node among its siblings.
int IndexNoeud(QTreeWidgetItem* noeud) {
  if (noeud == nullptr) return -1;
  if (QTreeWidgetItem* parent = noeud->parent()) return parent->indexOfChild(noeud);
  QTreeWidget* arbre = noeud->treeWidget();
  return arbre != nullptr ? arbre->indexOfTopLevelItem(noeud) : -1;
}

// Position of an item inside the tree, not in the site model's lists. The third line of the first
// group of the second site gives Index 2, Groupe 0, Site 1; outside MULTI mode Site stays 0.
struct TPlaceNoeud {
  int Index = -1;
  int Groupe = -1;
  int Site = 0;
};

// The item's place, or false for a node that is not at the item level.
bool PlaceItem(const TModeleSites& sites, QTreeWidgetItem* noeud, TPlaceNoeud& place) {
  if (noeud == nullptr) return false;
  // This test also protects the parent calls below: level 2 guarantees a group and a site above
  // the item, level 1 guarantees the group.
  if (Niveau(noeud) != (sites.ModeMulti != 0 ? 2 : 1)) return false;
  place.Index = IndexNoeud(noeud);
  place.Groupe = IndexNoeud(noeud->parent());
  place.Site = sites.ModeMulti != 0 ? IndexNoeud(noeud->parent()->parent()) : 0;
  return true;
}

// The cameras and maps of all sites lie end to end in flat lists, and this gives where those of
// site s begin. If site 1 begins at 12, its item 3 is entry 15. A site number outside the table
// gives 0.
std::int32_t DebutSite(const std::int32_t (&debuts)[kNbDebutsSites], int s) {
  return s >= 0 && s < kNbDebutsSites ? debuts[s] : 0;
}

// Stops at the first map found. The routines that pick a map use it to refuse another one while a
// tile already shows a map.
bool TuilePlanDansMosaique(TJeuVoies& voies, const TModeleSites& sites) {
  bool plan = false;
  for (int t = 0; t < sites.NbTuiles && t < kNbTuilesMax && !plan; ++t) {
    voies.SousVerrou(t, [&](TVoie& v) { plan = v.TuilePlan != 0; });
  }
  return plan;
}

// Only clears the live flag. A caller that goes on to bind another camera to the preview channel
// waits for DelaisArbre.ArretApercu first.
void ArreteApercu(TJeuVoies& voies) {
  voies.SousVerrou(kVoieVignette, [](TVoie& v) { v.DirectActif = 0; });
}

// Reads a picture file into ImageGlobale (cut to its size): its length, or -1 when the file
// does not open.
std::int32_t LitImageGlobale(const std::string& cheminLocal) {
  std::ifstream fichier(cheminLocal, std::ios::binary);
  if (!fichier || ImageGlobale == nullptr) return -1;
  // A file shorter than the buffer puts the stream in its fail state, which is expected here:
  // gcount still gives the bytes read, 0 for an empty file. The buffer is shared, so each read
  // replaces the picture before it.
  fichier.read(reinterpret_cast<char*>(ImageGlobale),
               static_cast<std::streamsize>(kTailleTamponImage));
  return static_cast<std::int32_t>(fichier.gcount());
}

// The thumbnail goes 50 pixels below the pointer's last place over the tree.
QPoint PlaceVignette(TLecteurPrincipale& fenetre) {
  const TTuiles& tuiles = fenetre.Proprietaires().JeuTuiles;
  const QPoint souris(tuiles.PositionSourisArbre.X, tuiles.PositionSourisArbre.Y);
  const QPoint p = fenetre.PointDeLArbreDansLaFenetre(souris);
  return {p.x(), p.y() + 50};
}

// A missing reference picture does not stop the thumbnail: it opens with length 0, since the live
// picture may still come through the preview channel.
void OuvreVignetteCamera(TLecteurPrincipale& fenetre, const std::string& cheminImage) {
  const std::int32_t n = LitImageGlobale(cheminImage);
  const QPoint p = PlaceVignette(fenetre);
  OuvreVignette(p.x(), p.y(), ImageGlobale, n < 0 ? 0 : n, false);
}

// Unlike a camera, a map whose picture cannot be opened gets no thumbnail. The path is stored
// before the read, so it names the map asked for even then. The callers have already checked that
// m is in range.
void OuvreVignettePlan(TLecteurPrincipale& fenetre, int m) {
  EtatVignette.CheminImageVignette = FieldText(fenetre.Proprietaires().Sites.Plans[m].Image, 300);
  const std::int32_t n = LitImageGlobale(EtatVignette.CheminImageVignette);
  if (n < 0) return;
  const QPoint p = PlaceVignette(fenetre);
  OuvreVignette(p.x(), p.y(), ImageGlobale, n, true);
}

// In MULTI mode each site has its own folder, so cameras of the same name on two sites do not
// share a picture.
std::string CheminReference(const TModeleSites& sites, const TCameraSite& c) {
  if (sites.ModeMulti != 0) {
    return Local(Format("%.200s\\%.20s\\%.20s.bmp", Dossiers.RepDonnees.c_str(), c.Site, c.Nom));
  }
  return Local(Format("%.200s\\%.20s.bmp", Dossiers.RepDonnees.c_str(), c.Nom));
}

void EffaceSelections(TTuiles& tuiles) {
  tuiles.SelectionCamera = -1;
  tuiles.SelectionPlan = -1;
}

// A predefined screen on the mosaic (live mode, single recorder): its cameras bound, every
// channel cut, then the tiles rebuilt, all within the sequence (nothing in between finds the
// cameras bound and not yet live).
plat::TSequence AppliqueEcran(TProprietaires p, int s) {
  // p is a copy held in the coroutine's frame, so these references still hold after the waits. The
  // caller has checked that s is a valid screen.
  TJeuVoies& voies = p.Voies;
  TTuiles& tuiles = p.JeuTuiles;
  TModeleSites& sites = p.Sites;
  for (int v = 0; v < kNbVoies; ++v) {
    voies.SousVerrou(v, [](TVoie& voie) { voie.DirectActif = voie.Defaut = voie.PasDeSignal = 0; });
  }
  FermeVignette(voies);
  EffaceSelections(tuiles);
  tuiles.VueUneCamera = 0;
  const TEcran& ecran = sites.Ecrans[s];
  tuiles.CodeMosaique = ecran.CodeMosaique;
  // NbTuiles must follow the layout code before the loops below, which bind the tiles under it and
  // empty those from it upward.
  sites.NbTuiles = NbTuilesMosaique(tuiles.CodeMosaique);
  bool plan = false;
  for (int t = 0; t < sites.NbTuiles; ++t) {
    // This has to come before TuilePlan is rewritten: the icons are deleted only if the tile is
    // still marked as a map. A map tile turned into a camera first would keep its icons.
    DetruitObjetsPlan(voies, t);
    const TCameraSite& c = ecran.Cameras[t];
    plan = plan || c.Plan != 0;
    voies.SousVerrou(t, [&](TVoie& v) {
      CopieTexte(v.CheminPlan, FieldText(c.ImagePlan, 200));
      if (c.Plan != 0) {
        v.TuilePlan = 1;
        v.ChargerPlan = 1;
        CopieTexte(v.Hote, FieldText(c.Hote, 20));
        v.Port = c.Port;
        CopieTexte(v.NomCamera, FieldText(c.Nom, 20));
        CopieTexte(v.Site, FieldText(c.Site, 20));
      } else {
        v.TuilePlan = 0;
        CopieCameraVoie(c, v);
      }
    });
  }
  // Tiles beyond the new layout lose their names and take -1 as recorder channel and camera. With
  // a four-tile layout this covers tile 4 up to the last one.
  for (int t = sites.NbTuiles; t < kNbTuilesMax; ++t) {
    voies.SousVerrou(t, [](TVoie& v) {
      v.NomCamera[0] = v.Site[0] = '\0';
      v.VoieEnregistreur = -1;
      v.IdCamera = -1;
      v.Enregistrement = v.EnregistrementManuel = 0;
    });
  }
  tuiles.PlanAffiche = plan ? 1 : 0;
  co_await plat::PauseSequence(p.Delais.DelaisArbre.InitMonitoring);
  co_await ConstruitMosaique(tuiles.PlanAffiche != 0);
}

namespace {

// The preview of camera c (of map m below); the selection a drag starts from was made at once.
plat::TSequence OuvreApercuCamera(TLecteurPrincipale& fenetre, int c) {
  const TProprietaires& p = fenetre.Proprietaires();
  if (c < 0 || c >= p.Sites.NbCamerasSites) co_return;
  ArreteApercu(p.Voies);
  if (EtatIncrustations.ModeDirectX == 0 && Etat.ModeADSL == 0) {
    // The preview channel's transport thread leaves its connection, then opens the camera's.
    co_await plat::PauseSequence(p.Delais.DelaisArbre.ArretApercu);
    p.Voies.SousVerrou(kVoieVignette,
                       [&](TVoie& v) { CopieCameraVoie(p.Sites.CamerasSites[c], v); });
    // The channel now carries the new camera but is not live yet. DirectActif is set only after
    // this wait, in a locked step of its own, so it never goes to 1 on half-copied fields.
    co_await plat::PauseSequence(p.Delais.DelaisArbre.OuvertureApercu);
    p.Voies.SousVerrou(kVoieVignette, [](TVoie& v) { v.DirectActif = 1; });
  }
  // The thumbnail's place is computed here, after any waits, so it follows the pointer's latest
  // position and not the one at the time of the pick.
  OuvreVignetteCamera(fenetre, CheminReference(p.Sites, p.Sites.CamerasSites[c]));
}

// A map has no live picture, but the preview of a camera picked earlier is still cut and given its
// delay before the map's thumbnail opens.
plat::TSequence OuvreApercuPlan(TLecteurPrincipale& fenetre, int m) {
  const TProprietaires& p = fenetre.Proprietaires();
  if (m < 0 || m >= p.Sites.NbPlansVisu) co_return;
  ArreteApercu(p.Voies);
  co_await plat::PauseSequence(p.Delais.DelaisArbre.ArretApercu);
  OuvreVignettePlan(fenetre, m);
}

// The node still in the tree (a rebuild of the tree deletes its nodes).
bool NoeudExiste(TLecteurPrincipale& fenetre, const QTreeWidgetItem* noeud) {
  // The node is only compared with those now in the tree and never dereferenced, because it may
  // have been deleted while the pick waited.
  bool existe = false;
  if (noeud != nullptr)
    fenetre.ParcourtNoeuds([&](QTreeWidgetItem* n) { existe = existe || n == noeud; });
  return existe;
}

// A pick in the tree asked while a sequence is in progress (a drop, a layout change) waits for
// its end: it then makes the node the tree's choice again (the sequence may have chosen
// another) and goes on as if it were made now.
bool PickDiffere(TLecteurPrincipale& fenetre, QTreeWidgetItem* noeud,
                 std::function<void()> ensuite) {
  // Returns true when the pick was queued, and the caller must then leave at once. The queued step
  // calls the same entry point again, so it goes through this test afresh. The node may be gone by
  // then, hence the check before it is used.
  plat::TSequences& sequences = plat::TSequences::Fenetre();
  if (sequences.PeutAgir()) return false;
  sequences.Lance([&fenetre, noeud, ensuite = std::move(ensuite)] {
    if (!NoeudExiste(fenetre, noeud)) return;
    if (fenetre.NoeudChoisi() != noeud) fenetre.ChoisitNoeud(noeud);
    ensuite();
  });
  return true;
}

}  // namespace

void ApercuCamera(TLecteurPrincipale& fenetre, int c) {
  const TProprietaires& p = fenetre.Proprietaires();
  // Cleared before the right check, so the single-camera view mark goes even when the pick is
  // refused.
  p.JeuTuiles.VueUneCamera = 0;
  if (!DroitModifAffichage(p.JeuTuiles, p.Sites)) return;
  p.JeuTuiles.SelectionCamera = c;
  p.JeuTuiles.SelectionPlan = -1;
  if (c < 0 || c >= p.Sites.NbCamerasSites) return;
  plat::TSequences::Fenetre().Lance(OuvreApercuCamera(fenetre, c), plat::TSequences::kFenetreLibre);
}

void ApercuPlan(TLecteurPrincipale& fenetre, int m) {
  const TProprietaires& p = fenetre.Proprietaires();
  p.JeuTuiles.VueUneCamera = 0;
  if (!DroitModifAffichage(p.JeuTuiles, p.Sites)) return;
  // One map at a time: with a map already on a tile, the pick leaves nothing pending, so a drag
  // cannot bring a second one.
  if (TuilePlanDansMosaique(p.Voies, p.Sites)) {
    EffaceSelections(p.JeuTuiles);
    return;
  }
  p.JeuTuiles.SelectionPlan = m;
  p.JeuTuiles.SelectionCamera = -1;
  if (m < 0 || m >= p.Sites.NbPlansVisu) return;
  plat::TSequences::Fenetre().Lance(OuvreApercuPlan(fenetre, m), plat::TSequences::kFenetreLibre);
}

QTreeWidgetItem* DernierGroupe(TLecteurPrincipale& fenetre, const char* libelle) {
  const QString texte = plat::text::ToQString(libelle);
  const int niveau = fenetre.Proprietaires().Sites.ModeMulti != 0 ? 1 : 0;
  QTreeWidgetItem* dernier = nullptr;
  // The walk does not stop at a match, so each later group replaces the one before and the last in
  // tree order remains. Only group-level nodes count, so a camera named like the group is not
  // taken for it.
  fenetre.ParcourtNoeuds([&](QTreeWidgetItem* noeud) {
    if (Niveau(noeud) == niveau && noeud->text(0) == texte) dernier = noeud;
  });
  return dernier;
}

}  // namespace

bool DroitModifAffichage(TTuiles& tuiles, const TModeleSites& sites) {
  // The mark is read and cleared before the first return, so it silences exactly one check, even
  // one that would have shown no message.
  const bool muet = tuiles.MessageDroitMuet != 0;
  tuiles.MessageDroitMuet = 0;
  if (Etat.ModeLive == 0 || sites.ConnexionAnonyme != 0) return true;
  if (Etat.UtilisateurConnecte == 0) {
    if (!muet) {
      // The literal is cut after \xE9 because the next letter, e, is a hexadecimal digit and would
      // be read as part of the same escape.
      dlg::ShowMessage(
          "Op\xE9ration non autoris\xE9"
          "e : identifiez-vous.",
          kCaption, dlg::MB_OK);
    }
    return false;
  }
  if (sites.UtilisateurCourant.SeulementEcransPredefinis != 0) {
    if (!muet) {
      dlg::ShowMessage(
          "Op\xE9ration non autoris\xE9"
          "e pour cet utilisateur.",
          kCaption, dlg::MB_OK);
    }
    return false;
  }
  return true;
}

// Starting a running timer starts its delay again, so moving quickly through the lines applies
// only the one where the choice comes to rest.
void TreeChange(TLecteurPrincipale& fenetre, QTreeWidgetItem* noeud) {
  if (PickDiffere(fenetre, noeud, [&fenetre, noeud] { TreeChange(fenetre, noeud); })) return;
  if (TArbreFenetre* a = ArbreFenetre(fenetre))
    a->TimerTree.start(fenetre.Proprietaires().Delais.DelaisArbre.Tree);
}

// Kept in the tree's own coordinates; PlaceVignette converts it to the window's when a thumbnail
// opens.
void TreeMouseMove(TLecteurPrincipale& fenetre, int x, int y) {
  fenetre.Proprietaires().JeuTuiles.PositionSourisArbre = {x, y};
}

void AppliqueSelectionArbre(TLecteurPrincipale& fenetre, QTreeWidgetItem* noeud) {
  const TProprietaires& p = fenetre.Proprietaires();
  TTuiles& tuiles = p.JeuTuiles;
  const TModeleSites& sites = p.Sites;
  if (tuiles.BasculeEnCours != 0) return;
  // Under a sequence in progress the tree's timer looks again later, at the node then chosen.
  if (!plat::TSequences::Fenetre().PeutAgir()) {
    if (TArbreFenetre* a = ArbreFenetre(fenetre)) a->TimerTree.start(p.Delais.DelaisArbre.Tree);
    return;
  }
  TPlaceNoeud place;
  // A group node, a site node and a null node (nothing chosen) all end here, with no pending
  // choice and the thumbnail closed.
  if (!PlaceItem(sites, noeud, place)) {
    EffaceSelections(tuiles);
    FermeVignette(p.Voies);
    return;
  }
  if (sites.ModeZones != 0) {
    const int index = place.Index + DebutSite(sites.DebutCamerasSite, place.Groupe);
    tuiles.SelectionCamera = index;
    tuiles.SelectionPlan = -1;
    if (index >= 0 && index < sites.NbCamerasSites) {
      ArreteApercu(p.Voies);
      const QPoint point = PlaceVignette(fenetre);
      OuvreVignette(point.x(), point.y(), nullptr, 0, false);
    }
  } else if (Etat.ModeLive != 0 && sites.ModeMulti == 0) {
    switch (place.Groupe) {
      case 0:
        // The range is checked here because AppliqueEcran reads the screen's entry without a test
        // of its own.
        if (place.Index >= 0 && place.Index < sites.NbEcrans)
          plat::TSequences::Fenetre().Lance(AppliqueEcran(p, place.Index),
                                            plat::TSequences::kFenetreLibre);
        break;
      case 1:
        ApercuCamera(fenetre, place.Index);
        break;
      case 2:
        ApercuPlan(fenetre, place.Index);
        break;
      default:
        break;
    }
  } else if (place.Groupe == 0) {
    const int index =
        place.Index + (sites.ModeMulti != 0 ? DebutSite(sites.DebutCamerasSite, place.Site) : 0);
    tuiles.SelectionCamera = index;
    tuiles.SelectionPlan = -1;
    if (index >= 0 && index < sites.NbCamerasSites) {
      OuvreVignetteCamera(fenetre, CheminReference(sites, sites.CamerasSites[index]));
    }
  } else if (place.Groupe == 1) {
    // During playback a map pick is ignored altogether: the pending choice and the thumbnail stay
    // as they were.
    if (p.Lecture.LectureEnCours != 0) return;
    const int index =
        place.Index + (sites.ModeMulti != 0 ? DebutSite(sites.DebutPlansSite, place.Site) : 0);
    if (TuilePlanDansMosaique(p.Voies, sites)) {
      EffaceSelections(tuiles);
      return;
    }
    tuiles.SelectionPlan = index;
    tuiles.SelectionCamera = -1;
    if (index >= 0 && index < sites.NbPlansVisu) OuvreVignettePlan(fenetre, index);
  }
  DemarreTimerInitTaille();
}

// Sets the pending choice at once, so that a drag can begin before the tree's timer has fired. It
// opens no thumbnail and applies no screen; those are left to AppliqueSelectionArbre.
void TreeClick(TLecteurPrincipale& fenetre) {
  const TProprietaires& p = fenetre.Proprietaires();
  TTuiles& tuiles = p.JeuTuiles;
  const TModeleSites& sites = p.Sites;
  if (sites.ModeZones != 0) return;
  QTreeWidgetItem* noeud = fenetre.NoeudChoisi();
  if (PickDiffere(fenetre, noeud, [&fenetre] { TreeClick(fenetre); })) return;
  TPlaceNoeud place;
  if (!PlaceItem(sites, fenetre.NoeudChoisi(), place)) {
    EffaceSelections(tuiles);
    return;
  }
  if (Etat.ModeLive != 0 && sites.ModeMulti == 0) {
    // A predefined screen is applied as a whole and never dragged to a tile, so nothing stays
    // pending.
    if (place.Groupe == 0) {
      EffaceSelections(tuiles);
    } else if (place.Groupe == 1) {
      if (DroitModifAffichage(tuiles, sites)) {
        tuiles.SelectionCamera = place.Index;
        tuiles.SelectionPlan = -1;
      }
    } else if (place.Groupe == 2) {
      // The right is checked first, so a refused operator gets the message even when a map is
      // already shown.
      if (DroitModifAffichage(tuiles, sites) && !TuilePlanDansMosaique(p.Voies, sites)) {
        tuiles.SelectionPlan = place.Index;
        tuiles.SelectionCamera = -1;
      } else {
        EffaceSelections(tuiles);
      }
    }
    return;
  }
  if (place.Groupe == 0) {
    tuiles.SelectionCamera =
        place.Index + (sites.ModeMulti != 0 ? DebutSite(sites.DebutCamerasSite, place.Site) : 0);
    tuiles.SelectionPlan = -1;
  } else if (place.Groupe == 1) {
    if (TuilePlanDansMosaique(p.Voies, sites)) {
      EffaceSelections(tuiles);
    } else {
      // A site's maps follow those of the sites before it, as for the selection.
      tuiles.SelectionPlan =
          place.Index + (sites.ModeMulti != 0 ? DebutSite(sites.DebutPlansSite, place.Site) : 0);
      tuiles.SelectionCamera = -1;
    }
  }
}

// There is a single set of icons for the whole mosaic, so the tile number only serves to check
// that the tile is a map. The channel's lock is released before the widgets are deleted, and
// deleting an empty slot does nothing.
void DetruitObjetsPlan(TJeuVoies& voies, int tuile) {
  if (tuile < 0 || tuile >= kNbTuilesMax) return;
  bool plan = false;
  voies.SousVerrou(tuile, [&](TVoie& v) { plan = v.TuilePlan != 0; });
  if (!plan) return;
  for (QPointer<QWidget>& w : ObjetsPlan.Cameras) {
    delete w.data();
    w = nullptr;
  }
  for (QPointer<QWidget>& w : ObjetsPlan.Commandes) {
    delete w.data();
    w = nullptr;
  }
  for (QPointer<QWidget>& w : ObjetsPlan.Etats) {
    delete w.data();
    w = nullptr;
  }
  for (QPointer<QWidget>& w : ObjetsPlan.Boutons) {
    delete w.data();
    w = nullptr;
  }
}

QTreeWidgetItem* NoeudCamerasArbre(TLecteurPrincipale& fenetre) {
  return DernierGroupe(fenetre, "Cam\xE9ras");
}

QTreeWidgetItem* NoeudPlansArbre(TLecteurPrincipale& fenetre) {
  return DernierGroupe(fenetre, "Plans");
}

// ---- The tree's timers -----------------------------------------------------------------------

TArbreFenetre::TArbreFenetre(TLecteurPrincipale& fenetre) : QObject(&fenetre), fenetre_(fenetre) {
  // ArbreFenetre finds this object by this name among the window's direct children; without it the
  // timers could not be reached and InstalleArbreFenetre would create a second object.
  setObjectName("ArbreFenetre");
  TimerTree.setObjectName("TimerTree");
  TimerTree.setSingleShot(true);
  // The node the selection applies to is the tree's current one when the timer fires: a node
  // kept from the change would be gone if the tree was rebuilt meanwhile.
  connect(&TimerTree, &QTimer::timeout, this,
          [this] { AppliqueSelectionArbre(fenetre_, fenetre_.NoeudChoisi()); });
  TimerVignette.setObjectName("TimerVignette");
  TimerVignette.setSingleShot(true);
  connect(&TimerVignette, &QTimer::timeout, this, [this] { TimerVignetteTimer(fenetre_); });
  TimerInitTaille.setObjectName("TimerInitTaille");
  TimerInitTaille.setSingleShot(true);
  TimerInitTaille.setInterval(fenetre.Proprietaires().Delais.DelaisArbre.InitTaille);
  connect(&TimerInitTaille, &QTimer::timeout, this, [] {
    // Launched as a sequence so that the pictures are not placed in the middle of a layout change.
    plat::TSequences::Fenetre().Lance([] {
      for (int t = 0; t < kNbTuilesMax; ++t) PlaceImageTuile(t);
    });
  });

  TVueArbre& arbre = fenetre;
  arbre.QuandNoeudChange(this, [this](QTreeWidgetItem* noeud) { TreeChange(fenetre_, noeud); });
  arbre.QuandNoeudClique(this, [this] { TreeClick(fenetre_); });
  // A line dragged out of the tree and released over a tile goes there as the thumbnail does;
  // the choice its press made is applied first when the tree's timer has not applied it yet.
  // Under a sequence in progress the release waits its turn, the press's choice with it.
  arbre.QuandLigneLachee(this, [this](const QPoint& ecran) {
    plat::TSequences::Fenetre().Lance([this, ecran] {
      if (TimerTree.isActive()) {
        // Stopped first, otherwise the timer would apply the same choice again after the drop.
        TimerTree.stop();
        AppliqueSelectionArbre(fenetre_, fenetre_.NoeudChoisi());
      }
      DeposeVignette(fenetre_, ecran.x(), ecran.y());
    });
  });
  arbre.SuitSourisArbre(this);
}

// Only observes the moves: the base class returns false, so the tree still receives each event.
bool TArbreFenetre::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove && fenetre_.EstSurfaceArbre(watched)) {
    const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
    TreeMouseMove(fenetre_, p.x(), p.y());
  }
  return QObject::eventFilter(watched, event);
}

TArbreFenetre* ArbreFenetre(TLecteurPrincipale& fenetre) {
  return fenetre.findChild<TArbreFenetre*>("ArbreFenetre", Qt::FindDirectChildrenOnly);
}

void InstalleArbreFenetre(TLecteurPrincipale& fenetre) {
  // The window is the new object's parent and deletes it with itself. A second call finds the
  // first object and does nothing.
  if (ArbreFenetre(fenetre) == nullptr) new TArbreFenetre(fenetre);
}

void DemarreTimerInitTaille(int ms) {
  TLecteurPrincipale* f = FenetreEvenements();
  if (f == nullptr) return;
  TArbreFenetre* a = ArbreFenetre(*f);
  if (a == nullptr) return;
  // The interval stays on the timer: after a call with 50, a later call without an argument also
  // waits 50 ms. A call while the timer runs starts the delay again.
  if (ms >= 0) a->TimerInitTaille.setInterval(ms);
  a->TimerInitTaille.start();
}
