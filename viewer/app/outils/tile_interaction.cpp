/*
 * Turns mouse, drag and keyboard events on the tiles into actions: selecting a tile, aiming a PTZ
 * camera, drawing a zone, switching to one camera and back, and cycling through screens.
 * TTuilesFenetre filters the events of every tile and calls the free functions, which act on the
 * window's owners. The zone lives in EtatAnalyse.ZoneSelection and passes through DebutRectangle,
 * DeplaceSourisTuile and FinRectangle in that order. The longer changes run as sequences: they
 * clear DirectActif, pause, then rewrite channels. Channel fields are copied out or written under
 * their lock, and dialogs open after it is released.
 */
#include "viewer/app/outils/tile_interaction.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QShortcut>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/datetime/clock.h"
#include "platform/dialogs/messagebox.h"
#include "platform/forms/sequence.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/records/user.h"
#include "viewer/app/alarmes/depot_tuile.h"
#include "viewer/app/alarmes/mode_monitoring.h"
#include "viewer/app/alarmes/selection_arbre.h"
#include "viewer/app/commandes/commandes_camera.h"
#include "viewer/app/fenetre/display_settings.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/outils/multi_vue.h"
#include "viewer/app/outils/screen_files.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/app/tuiles/tile_states.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_model.h"
#include "viewer/core/sous_verrou.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/proprietaires.h"
#include "viewer/live/tile_picture.h"

using plat::text::FieldText;

namespace dlg = plat::dialogs;


namespace {

constexpr const char* kCaption = "Enregistreur Vid\xE9o";
// The name under which the one-camera view saves the display settings and from which the return
// loads them; both calls must use the same one.
constexpr const char* kUtilisateurTemporaire = "TMP___KP9";

// Two upper bounds: the tiles the site model shows now, and the size of the fixed tile arrays.
bool DansMosaique(const TModeleSites& sites, int t) {
  return t >= 0 && t < sites.NbTuiles && t < kNbTuilesMax;
}

// TuilePlan is cleared under the lock first, so the channel no longer counts as a map when the
// mosaic resets the tile.
void ReinitialiseTuile(TLecteurPrincipale& f, int t, bool effacePlan) {
  if (effacePlan) f.Proprietaires().Voies.SousVerrou(t, [](TVoie& v) { v.TuilePlan = 0; });
  f.Modules().Mosaique.ReinitTuile(t, effacePlan);
}

// The picture's own size and the control's, for the conversions of the rectangle.
struct TTailles {
  // All sizes start at 0, which stands for "no picture". Valides must hold before anything divides
  // by the picture's sizes.
  int ImageW = 0, ImageH = 0, ControleW = 0, ControleH = 0;
  bool Valides() const { return ImageW > 0 && ImageH > 0 && ControleW > 0 && ControleH > 0; }
};
TTailles TaillesTuile1(TLecteurPrincipale& f) {
  TTailles t;
  const TImageTuile* image = f.ImageDeTuile(0);
  // Without a first tile the zero sizes are returned, so callers need no null test of their own.
  if (image == nullptr) return t;
  t.ImageW = image->LargeurImage();
  t.ImageH = image->HauteurImage();
  t.ControleW = image->width();
  t.ControleH = image->height();
  return t;
}

// Scales a point of the control to the picture. With a picture 704 wide in a control 352 wide, x =
// 100 gives 704 * 100 / 352 = 200. The product is made in 64 bits before the division, and the
// result is truncated. A control without size gives 0. Points are not clamped, so a drag that
// leaves the control gives coordinates outside the picture.
void PointImage(const TTailles& t, int x, int y, std::int32_t& px, std::int32_t& py) {
  px = t.ControleW > 0 ? static_cast<std::int32_t>(static_cast<std::int64_t>(t.ImageW) * x / t.ControleW) : 0;
  py = t.ControleH > 0 ? static_cast<std::int32_t>(static_cast<std::int64_t>(t.ImageH) * y / t.ControleH) : 0;
}

// Code 5 is the layout UneCameraEtRetour applies for a single camera. A zone is drawn only there,
// with the multi-view option ticked.
bool ModeRectangle(TLecteurPrincipale& f) {
  return f.Proprietaires().JeuTuiles.CodeMosaique == 5 && f.Option(TOptionVue::MultiVue);
}

// Opens the first hidden multi-view window on the completed rectangle.
void OuvreMultiVue(TLecteurPrincipale& f) {
  // A hidden window is a free one. Null entries are passed over, so with no window made, or all of
  // them shown, nothing opens.
  TDMultiVue* libre = nullptr;
  for (TDMultiVue* m : FenetresMultiVue) {
    if (m != nullptr && !m->isVisible()) {
      libre = m;
      break;
    }
  }
  if (libre == nullptr) return;
  std::string nom;
  std::int32_t emplacement = 0;
  // Zones are drawn on the first tile, hence channel 0. The two values are copied out so that the
  // window is filled and shown without holding the lock.
  f.Proprietaires().Voies.SousVerrou(0, [&](TVoie& v) {
    emplacement = v.EmplacementAffichage;
    nom = FieldText(v.NomCamera, 20);
  });
  // FinRectangle has already put the corners in order, so X1 < X2 and Y1 < Y2, and the differences
  // used for the window's size are not negative.
  const TZoneSelection& z = EtatAnalyse.ZoneSelection;
  libre->Emplacement = emplacement;
  libre->ImageX1 = z.X1;
  libre->ImageY1 = z.Y1;
  libre->ImageX2 = z.X2;
  libre->ImageY2 = z.Y2;
  libre->EcranX1 = z.EcranX1;
  libre->EcranY1 = z.EcranY1;
  libre->EcranX2 = z.EcranX2;
  libre->EcranY2 = z.EcranY2;
  CopieTexte(libre->NomCamera, nom.substr(0, 30));
  const int k = FacteurMultiVue(f.IndexRatioMultiVue());
  // The window opens at the zone's place, in the main window's frame.
  const QPoint origine = f.geometry().topLeft();
  libre->move(origine.x() + f.RectanglePartie(TPartieVue::Mosaique).x() + z.EcranX1,
              origine.y() + z.EcranY1 + 30);
  // The size comes from the zone on screen times the factor: with k = 2 and a zone from x = 50 to
  // 210, the window is 2 * 160 = 320 wide.
  libre->resize(k * (z.EcranX2 - z.EcranX1), k * (z.EcranY2 - z.EcranY1));
  // Showing the window also takes it out of the free ones; the next zone picks another.
  libre->show();
  AfficheMultiVue(*libre);
}

}  // namespace

// Indexes 0 to 3 give factors 1 to 4, so 2 gives 3. An index outside them, such as -1 when nothing
// is chosen in a list, gives 1, the zone's own size.
int FacteurMultiVue(int index) {
  return index >= 0 && index <= 3 ? index + 1 : 1;
}

// Returns the first entry for the camera, or null when the user has none, which CliqueTuile treats
// as no right. The pointer leads into the user's own list and holds only while that list is
// unchanged.
const TDroitCamera* DroitCameraUtilisateur(const TModeleSites& sites, std::int32_t idCamera) {
  for (const TDroitCamera& d : sites.UtilisateurCourant.DroitsCameras) {
    if (static_cast<std::int32_t>(d.IdCamera) == idCamera) return &d;
  }
  return nullptr;
}

// ---- Click, press, move ----------------------------------------------------------------------

void CliqueTuile(TLecteurPrincipale& f, int t) {
  const TProprietaires& p = f.Proprietaires();
  // 1.
  if (!DansMosaique(p.Sites, t)) return;
  // -1 marks a tile without a camera. Starting from it means a channel that was not read is
  // handled like an empty tile.
  std::int32_t idCamera = -1;
  bool nomme = false, ptz = false;
  p.Voies.SousVerrou(t, [&](TVoie& v) {
    idCamera = v.IdCamera;
    nomme = v.NomCamera[0] != '\0';
    ptz = v.PtzAutorise != 0;
  });
  if (idCamera == -1 || !nomme) return;
  // 2.
  SelectionTuile.TuileSelectionnee = t;
  if (Etat.PleinEcran == 0) f.FocusDureeCycle();
  // 3.
  bool droit = p.Sites.ConnexionAnonyme != 0;
  // An anonymous connection needs no entry in the rights list; a named user needs one for this
  // camera with Ptz set.
  if (!droit) {
    const TDroitCamera* d = DroitCameraUtilisateur(p.Sites, idCamera);
    droit = d != nullptr && d->Ptz != 0;
  }
  // 4.
  p.JeuTuiles.MessageDroitMuet = 1;
  // 5.
  if (!droit) {
    // The literal is split after \xE9 because the "e" that follows is a hex digit and would be
    // taken into the escape.
    dlg::ShowMessage(
        "Op\xE9ration non autoris\xE9"
        "e pour cet utilisateur.",
        kCaption, dlg::MB_OK);
    return;
  }
  // A camera without PTZ stops here: the click has selected its tile and nothing more.
  if (ptz) {
    // One click timer for the tile: the camera commands' own, whose tick moves the camera to
    // the clicked point unless a double-click came meanwhile.
    if (TCommandesCamera* c = CommandesCamera(f)) c->TimerPtz.start();
  }
}

void AppuiTuile(TLecteurPrincipale& f, int, int t) {
  if (!DansMosaique(f.Proprietaires().Sites, t)) return;
  // Unlike CliqueTuile, a press selects the tile even when it is empty, so the pop-up menu can put
  // a camera on it.
  SelectionTuile.TuileSelectionnee = t;
  bool son = false;
  std::string nom;
  f.Proprietaires().Voies.SousVerrou(t, [&](TVoie& v) {
    son = v.SonDisponible != 0;
    nom = FieldText(v.NomCamera, 20);
  });
  TVueTuiles& tuiles = f;
  // The talk control stays enabled while ticked, even on a tile without sound; otherwise the
  // operator could no longer untick it.
  tuiles.ActiveParler(son || tuiles.ParlerCoche());
  // While talk is ticked the label keeps the camera it was ticked for, though another tile is
  // pressed.
  if (!tuiles.ParlerCoche()) tuiles.LibelleParler(plat::text::Format("Parler \xE0 %.20s", nom.c_str()));
}

void DeplaceSourisTuile(TLecteurPrincipale& f, int numero, int x, int y) {
  TTuiles& tuiles = f.Proprietaires().JeuTuiles;
  // numero counts from 1: EvenementImage passes t + 1, so the first tile is 1. The tile number is
  // stored atomically; code that reads it while the mouse moves must also go through an atomic
  // access.
  std::atomic_ref<std::int32_t>(tuiles.DerniereSourisTuile).store(numero);
  tuiles.DerniereSourisX = x;
  tuiles.DerniereSourisY = y;
  tuiles.SourisBougee = 1;
  // Outside a drawing the move is only recorded. During one, the second corner follows the mouse
  // in both units, picture and control, and the frame is redrawn.
  if (EtatAnalyse.SelectionEnCours == 0) return;
  const TTailles tailles = TaillesTuile1(f);
  PointImage(tailles, x, y, EtatAnalyse.ZoneSelection.X2, EtatAnalyse.ZoneSelection.Y2);
  EtatAnalyse.ZoneSelection.EcranX2 = x;
  EtatAnalyse.ZoneSelection.EcranY2 = y;
  AfficheRectangleZone(f);
}

// ---- The rectangle ---------------------------------------------------------------------------

void DebutRectangle(TLecteurPrincipale& f, int x, int y) {
  // Both corners start at the pressed point, so the zone has no size until the mouse moves. The
  // frame is not drawn yet; the first move shows it.
  EtatAnalyse.SelectionEnCours = 1;
  EtatAnalyse.SelectionFaite = 0;
  const TTailles tailles = TaillesTuile1(f);
  PointImage(tailles, x, y, EtatAnalyse.ZoneSelection.X1, EtatAnalyse.ZoneSelection.Y1);
  EtatAnalyse.ZoneSelection.EcranX1 = x;
  EtatAnalyse.ZoneSelection.EcranY1 = y;
  EtatAnalyse.ZoneSelection.X2 = EtatAnalyse.ZoneSelection.X1;
  EtatAnalyse.ZoneSelection.Y2 = EtatAnalyse.ZoneSelection.Y1;
  EtatAnalyse.ZoneSelection.EcranX2 = x;
  EtatAnalyse.ZoneSelection.EcranY2 = y;
  f.Proprietaires().JeuTuiles.ClicIgnore = 1;
}

void FinRectangle(TLecteurPrincipale& f, int x, int y) {
  EtatAnalyse.SelectionEnCours = 0;
  const TTailles tailles = TaillesTuile1(f);
  std::int32_t px = 0, py = 0;
  PointImage(tailles, x, y, px, py);
  // A release where the drawing started (in either direction) is no rectangle. The end point
  // is compared in the picture's own pixels on both sides.
  if (px == EtatAnalyse.ZoneSelection.X1 || py == EtatAnalyse.ZoneSelection.Y1) {
    // One equal coordinate is enough: a line of no width or no height is dropped too, and
    // SelectionFaite stays 0 from DebutRectangle.
    MasqueRectangleZone(f);
    return;
  }
  EtatAnalyse.SelectionFaite = 1;
  EtatAnalyse.ZoneSelection.X2 = px;
  EtatAnalyse.ZoneSelection.Y2 = py;
  EtatAnalyse.ZoneSelection.EcranX2 = x;
  EtatAnalyse.ZoneSelection.EcranY2 = y;
  AfficheRectangleZone(f);
  TZoneSelection& z = EtatAnalyse.ZoneSelection;
  // Each axis is put in order separately, and the control's coordinates are swapped with the
  // picture's so that both describe the same corner. A zone drawn from x = 300 back to 100 ends
  // with X1 = 100 and X2 = 300, while Y is touched only if it was drawn upward.
  if (z.X1 > z.X2) {
    std::swap(z.X1, z.X2);
    std::swap(z.EcranX1, z.EcranX2);
  }
  if (z.Y1 > z.Y2) {
    std::swap(z.Y1, z.Y2);
    std::swap(z.EcranY1, z.EcranY2);
  }
  // With multi-view windows the frame gives way to the window. In DirectX mode, which has none,
  // the frame stays on the picture as the result.
  if (EtatIncrustations.ModeDirectX == 0 && ModeRectangle(f)) {
    MasqueRectangleZone(f);
    OuvreMultiVue(f);
  }
  f.Proprietaires().JeuTuiles.ClicIgnore = 1;
}

// Draws from the picture's coordinates, scaled back to the control. It accepts corners in any
// order, because DeplaceSourisTuile calls it during a drawing, before FinRectangle sorts them.
void AfficheRectangleZone(TLecteurPrincipale& f) {
  TTuilesFenetre* tf = TuilesFenetre(f);
  if (tf == nullptr) return;
  const TTailles t = TaillesTuile1(f);
  // Protects the divisions below and also the use of image: without a first tile the sizes are all
  // 0, so the function has left before the pointer is used.
  if (!t.Valides()) return;
  const TZoneSelection& z = EtatAnalyse.ZoneSelection;
  // Multiplies before dividing, in 64 bits, to keep precision and avoid overflow.
  auto conv = [](std::int64_t a, std::int64_t b, std::int64_t c) {
    return static_cast<int>(a * b / c);
  };
  int gauche = conv(t.ControleW, z.X1, t.ImageW);
  // Over the picture, which lies below the title bar.
  const QWidget* image = f.ImageDeTuile(0);
  int haut = conv(t.ControleH, z.Y1, t.ImageH) + image->y();
  int largeur = conv(z.X2 - z.X1, t.ControleW, t.ImageW);
  int hauteur = conv(z.Y2 - z.Y1, t.ControleH, t.ImageH);
  // A rectangle drawn up or to the left grows from its start the other way.
  if (largeur < 0) {
    // With no scaling, X1 = 300 and X2 = 100 give gauche = 300 and largeur = -200, which become
    // 100 and 200.
    gauche += largeur;
    largeur = -largeur;
  }
  if (hauteur < 0) {
    haut += hauteur;
    hauteur = -hauteur;
  }
  QFrame* r = tf->RectangleZone;
  // The frame is a child of the first tile's panel, not of the picture, so the picture's position
  // in the panel is added to both coordinates.
  r->setGeometry(image->x() + gauche, haut, largeur, hauteur);
  r->show();
  r->raise();
}

void MasqueRectangleZone(TLecteurPrincipale& f) {
  if (TTuilesFenetre* tf = TuilesFenetre(f)) tf->RectangleZone->hide();
}

// ---- One-camera view -------------------------------------------------------------------------

namespace {

// One sequence for both directions: VueUneCamera decides whether tile t is enlarged or the saved
// mosaic comes back. It is refused during a cycle, on a map tile, outside live mode, without the
// right to change the display, and too soon after the last switch.
plat::TSequence UneCameraEtRetour(TLecteurPrincipale& f, int t) {
  TJeuVoies& voies = f.Proprietaires().Voies;
  TTuiles& tuiles = f.Proprietaires().JeuTuiles;
  const TModeleSites& sites = f.Proprietaires().Sites;
  const TDelaisViewer& delais = f.Proprietaires().Delais;
  // 1.
  if (f.Option(TOptionVue::Cycle) || !DansMosaique(sites, t)) co_return;
  bool plan = false;
  voies.SousVerrou(t, [&](TVoie& v) { plan = v.TuilePlan != 0; });
  if (plan) co_return;
  const std::int64_t maintenant = plat::dt::SteadyMs();
  // A DerniereBascule of 0 means no switch yet. If Bascule were 1000, a double-click 400 ms after
  // the last switch would be dropped and one after 1200 ms accepted. A time earlier than the
  // recorded one does not block.
  if (tuiles.DerniereBascule != 0 && maintenant >= tuiles.DerniereBascule &&
      maintenant - tuiles.DerniereBascule < delais.DelaisInteraction.Bascule) {
    co_return;
  }
  if (!DroitModifAffichage(tuiles, f.Proprietaires().Sites) || Etat.ModeLive == 0) co_return;
  if (tuiles.VueUneCamera == 0) {
    // 2.
    if (sites.NbTuiles == 1) co_return;
    tuiles.DerniereBascule = maintenant;
    tuiles.ClicDouble = 1;
    // Saved before the first change to the options, channels or layout, because the return
    // rebuilds the mosaic from this copy.
    SauveParametresAffichage(f, kUtilisateurTemporaire, false);
    tuiles.VueUneCamera = 1;
    // Automatic filling is off during the switch, and the operator's setting is put back at the
    // end.
    const bool remplissage = f.Option(TOptionVue::AutoRemplissage);
    f.CocheOption(TOptionVue::AutoRemplissage, false);
    // Channel 0 will carry the enlarged camera whatever t is. It is stopped and given the pause
    // before its identity is overwritten.
    voies.SousVerrou(0, [](TVoie& v) { v.DirectActif = 0; });
    co_await plat::PauseSequence(delais.DelaisInteraction.ArretVoieUne);
    f.Modules().Mosaique.AfficheLogoTuile(0);
    TCameraSite camera{};
    char nom[21] = "", site[21] = "";
    std::int32_t voieEnregistreur = -1, idCamera = -1;
    bool copie = false;
    // The copy is made only if the lock was obtained, and Libere must pair with it. Channel t is
    // copied to a local first, so the locks of t and 0 are not held together.
    if (voies.Verrou(t) == 0) {
      const TVoie& v = voies[t];
      CopieTexte(camera.Hote, FieldText(v.Hote, 20));
      CopieTexte(camera.Nom, FieldText(v.NomCamera, 20));
      CopieTexte(camera.Site, FieldText(v.Site, 20));
      camera.Port = v.Port;
      camera.VoieEnregistreur = v.VoieEnregistreur;
      camera.IdCamera = v.IdCamera;
      camera.PtzAutorise = v.PtzAutorise;
      // The block is copied as raw bytes with the destination's size, so both structures must keep
      // the same type for it.
      std::memcpy(&camera.BlocLEO, &v.BlocLEO, sizeof camera.BlocLEO);
      camera.NbOMC = v.NbOMC;
      std::memcpy(&camera.BlocAXC, &v.BlocAXC, sizeof camera.BlocAXC);
      camera.NbMesures = v.NbMesures;
      camera.CodecDirect = v.CodecDirect;
      camera.CodecEnregistre = v.CodecEnregistre;
      camera.EncodageALaVolee = v.EncodageALaVolee;
      for (int i = 0; i < 4; ++i) camera.Portes[i] = v.Portes[i];
      camera.DoubleFlux = v.DoubleFlux;
      camera.SonDisponible = v.SonDisponible;
      voies.Libere(t);
      copie = true;
      // Name, site and numbers are kept aside for the second write, after the layout change. Each
      // text holds 20 characters and its final zero.
      CopieTexte(nom, FieldText(camera.Nom, 20));
      CopieTexte(site, FieldText(camera.Site, 20));
      voieEnregistreur = camera.VoieEnregistreur;
      idCamera = camera.IdCamera;
    }
    if (copie) {
      voies.SousVerrou(0, [&](TVoie& v) {
        CopieCameraVoie(camera, v);
        v.DirectActif = 1;
      });
    }
    co_await AppliqueMosaique(5, false);
    co_await plat::PauseSequence(delais.DelaisInteraction.VueUne);
    // Written a second time, so that channel 0 ends with the chosen camera whatever the layout
    // change and the pause did to it. The tile is also marked as no map and tied to display slot
    // 0.
    if (copie) {
      voies.SousVerrou(0, [&](TVoie& v) {
        CopieTexte(v.NomCamera, nom);
        CopieTexte(v.Site, site);
        v.VoieEnregistreur = voieEnregistreur;
        v.IdCamera = idCamera;
        v.TuilePlan = 0;
        v.EmplacementAffichage = 0;
        v.DirectActif = 1;
      });
    }
    f.Modules().Mosaique.AfficheImageConnexion(0);
    f.Modules().Mosaique.EffaceAlarmesTuiles();
    f.Modules().Mosaique.MajIconesTuiles();
    MajTitresTuiles();
    f.CocheOption(TOptionVue::AutoRemplissage, remplissage);
    co_return;
  }
  // 3.
  tuiles.DerniereBascule = maintenant;
  tuiles.ClicDouble = 1;
  // The way back starts from empty tiles: every channel loses its names and its recorder channel
  // and is switched off before the saved settings are loaded, so nothing of the single view
  // remains on a tile that the mosaic leaves empty.
  for (int v = 0; v < kNbTuilesMax; ++v) {
    voies.SousVerrou(v, [](TVoie& voie) {
      voie.NomCamera[0] = voie.Site[0] = '\0';
      voie.DirectActif = 0;
      voie.VoieEnregistreur = -1;
    });
    ReinitialiseTuile(f, v, true);
  }
  for (int v = 0; v < kNbTuilesMax; ++v) f.Modules().Mosaique.AfficheLogoTuile(v);
  MajTitresTuiles();
  const bool remplissage = f.Option(TOptionVue::AutoRemplissage);
  f.CocheOption(TOptionVue::AutoRemplissage, false);
  tuiles.FluiditeArmee = 0;
  ChargeParametresAffichage(f, kUtilisateurTemporaire, true);
  co_await PasseEnMonitoring(f, true, true);
  f.CocheOption(TOptionVue::AutoRemplissage, remplissage);
  for (int v = 0; v < sites.NbTuiles && v < kNbTuilesMax; ++v) {
    bool live = false;
    // The state is read under the lock and the picture drawn after it. Maps and tiles without live
    // display get no connection picture.
    voies.SousVerrou(v, [&](TVoie& voie) { live = voie.TuilePlan == 0 && voie.DirectActif != 0; });
    if (live) f.Modules().Mosaique.AfficheImageConnexion(v);
  }
  // Cleared only when the mosaic is back, so until then the state still says one-camera view.
  tuiles.VueUneCamera = 0;
  f.Modules().Mosaique.DemarreTimerNettoie();
}

}  // namespace

void BasculeUneCamera(TLecteurPrincipale& f, int t) {
  plat::TSequences::Fenetre().Lance(UneCameraEtRetour(f, t), plat::TSequences::kFenetreLibre);
}

// ---- Sound, full window ----------------------------------------------------------------------

void QuittePleinEcran(TLecteurPrincipale& f) {
  // Escape also calls this outside full window; it then just sets the same parts again. The button
  // bar returns in live mode only, and the tiles are placed last, once the parts around them are
  // shown and sized.
  Etat.PleinEcran = 0;
  f.MontrePartie(TPartieVue::ColonneGauche, true);
  f.MontrePartie(TPartieVue::Arbre, true);
  f.MontrePartie(TPartieVue::Alarmes, true);
  if (Etat.ModeLive != 0) {
    f.MontrePartie(TPartieVue::BarreBoutons, true);
    f.HauteurPartie(TPartieVue::Alarmes, 68);
  } else {
    f.HauteurPartie(TPartieVue::Alarmes, 98);
  }
  PlaceTuiles();
}

// ---- Camera cycle ----------------------------------------------------------------------------

namespace {

// The one place that arms the cycle: it needs both the ticked state and a positive period.
// Starting a running timer begins a full period again.
void ProgrammeCycle(TTuilesFenetre& tf) {
  if (tf.CycleActif && tf.IntervalleCycle > 0) {
    tf.TimerCycle.start(tf.IntervalleCycle);
  } else {
    tf.TimerCycle.stop();
  }
}

}  // namespace

namespace {

// The box ticked: the first screen replaces the tiles, and the cycle goes on from it; untick:
// the cycle stops. The box's state is read when the sequence runs (it waits for one in
// progress).
plat::TSequence CocheCycle(TLecteurPrincipale& f) {
  TTuilesFenetre* tf = TuilesFenetre(f);
  // Without a predefined screen there is nothing to cycle through, so neither the flag nor the
  // timer changes.
  if (tf == nullptr || Etat.ModeLive == 0 || f.Proprietaires().Sites.NbEcrans < 1) co_return;
  if (!f.Option(TOptionVue::Cycle)) {
    tf->CycleActif = false;
    ProgrammeCycle(*tf);
    co_return;
  }
  // The text is in seconds: "12" gives 12000 ms. Zero, a negative number or a text that is no
  // number falls back to CycleMinimum, so ticking the box always gives a usable period.
  int intervalle = EntierTexte(f.TexteDureeCycle().c_str()) * 1000;
  if (intervalle <= 0) intervalle = f.Proprietaires().Delais.DelaisInteraction.CycleMinimum;
  tf->IntervalleCycle = intervalle;
  tf->CycleActif = true;
  // Stopped while the first screen is put up, so no tick asks for the next one meanwhile;
  // ProgrammeCycle starts it afterwards.
  tf->TimerCycle.stop();
  f.Proprietaires().JeuTuiles.EcranCourant = 0;
  co_await AfficheEcranCourant();
  ProgrammeCycle(*tf);
}

plat::TSequence EcranSuivant(TLecteurPrincipale& f) {
  const TProprietaires& p = f.Proprietaires();
  TTuilesFenetre* tf = TuilesFenetre(f);
  // While PhotoEnCours is set the screen is not changed; leaving before the stop keeps the timer
  // as it is.
  if (tf == nullptr || Etat.ModeLive == 0 || p.JeuTuiles.PhotoEnCours != 0) co_return;
  // The period is counted from the moment the new screen is up, not from the tick. If the box was
  // unticked during the change, ProgrammeCycle leaves the timer stopped.
  tf->TimerCycle.stop();
  for (int v = 0; v < kNbVoies; ++v)
    p.Voies.SousVerrou(v, [](TVoie& voie) { voie.DirectActif = 0; });
  co_await plat::PauseSequence(p.Delais.DelaisInteraction.ArretCycle);
  ++p.JeuTuiles.EcranCourant;
  // Back to the first screen after the last: with 3 screens the order is 0, 1, 2, 0. Using >= also
  // brings the index back if the list has become shorter.
  if (p.JeuTuiles.EcranCourant >= p.Sites.NbEcrans) p.JeuTuiles.EcranCourant = 0;
  co_await AfficheEcranCourant();
  ProgrammeCycle(*tf);
}

}  // namespace

void FlagCycleClick(TLecteurPrincipale& f) {
  plat::TSequences::Fenetre().Lance(CocheCycle(f), plat::TSequences::kFenetreLibre);
}

void TimerCycleTimer(TLecteurPrincipale& f) {
  plat::TSequences::Fenetre().Lance(EcranSuivant(f), plat::TSequences::kFenetreLibre);
}

void DureeCycleChange(TLecteurPrincipale& f) {
  TTuilesFenetre* tf = TuilesFenetre(f);
  if (tf == nullptr) return;
  // A text that is no number gives 0: the timer then waits for a usable period.
  tf->IntervalleCycle = EntierTexte(f.TexteDureeCycle().c_str()) * 1000;
  // A new period applies at once and restarts the count. Here 0 stops the timer but keeps
  // CycleActif, so the cycle resumes when a usable number is typed.
  ProgrammeCycle(*tf);
}

// ---- The window's part -----------------------------------------------------------------------

TTuilesFenetre::TTuilesFenetre(TLecteurPrincipale& fenetre)
    : QObject(&fenetre), fenetre_(fenetre) {
  // TuilesFenetre finds the object by this name, so the two must stay equal.
  setObjectName("TuilesFenetre");
  TimerCycle.setObjectName("TimerCycle");
  connect(&TimerCycle, &QTimer::timeout, this, [this] { TimerCycleTimer(fenetre_); });

  RectangleZone = new QFrame(fenetre.CadreTuile(0));
  RectangleZone->setObjectName("RectangleZone");
  RectangleZone->setFrameShape(QFrame::Box);
  RectangleZone->setStyleSheet(QStringLiteral("QFrame { border: 2px solid rgb(255, 0, 0); }"));
  // The frame lies over the picture being drawn on; letting the mouse through keeps the moves and
  // the release reaching the picture.
  RectangleZone->setAttribute(Qt::WA_TransparentForMouseEvents);
  RectangleZone->hide();

  for (int t = 0; t < kNbTuilesMax; ++t) {
    TImageTuile* image = fenetre.ImageDeTuile(t);
    QWidget* cadre = fenetre.CadreTuile(t);
    images_[t] = image;
    panels_[t] = cadre;
    // Tracking makes moves arrive without a button held, which the recorded mouse position needs.
    // The panel is filtered as well, for presses beside the picture.
    image->installEventFilter(this);
    image->setMouseTracking(true);
    image->setAcceptDrops(true);
    cadre->installEventFilter(this);
  }
  auto* echap = new QShortcut(QKeySequence(Qt::Key_Escape), &fenetre);
  echap->setObjectName("RaccourciEchap");
  echap->setContext(Qt::WindowShortcut);
  connect(echap, &QShortcut::activated, this, [this] { QuittePleinEcran(fenetre_); });
  fenetre.QuandOptionCliquee(TOptionVue::Cycle, this, [this](bool) { FlagCycleClick(fenetre_); });
  fenetre.QuandDureeCycleChangee(this, [this] { DureeCycleChange(fenetre_); });
}

// Returning true keeps the event from the picture itself, false lets it through. The press, move
// and release of one drawing share rectangle_, and apresDouble_ links a double-click to the
// release that follows it.
bool TTuilesFenetre::EvenementImage(int t, QEvent* event) {
  TLecteurPrincipale& f = fenetre_;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* e = static_cast<QMouseEvent*>(event);
      const QPoint p = e->position().toPoint();
      // Qt sends press, release, double-click, release. The flag stops the second release from
      // counting as another click on the tile; a new press clears it.
      if (event->type() == QEvent::MouseButtonDblClick) {
        apresDouble_ = true;
        if (e->button() == Qt::LeftButton) BasculeUneCamera(f, t);
      } else {
        apresDouble_ = false;
      }
      if (t == 0 && e->button() == Qt::LeftButton && ModeRectangle(f)) {
        rectangle_ = true;
        DebutRectangle(f, p.x(), p.y());
        return true;
      }
      AppuiTuile(f, static_cast<int>(e->button()), t);
      // The right button's press is left unaccepted: the pop-up menu follows it.
      return e->button() != Qt::RightButton;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      const QPoint p = e->position().toPoint();
      DeplaceSourisTuile(f, t + 1, p.x(), p.y());
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      const QPoint p = e->position().toPoint();
      // The test is on how the press began, not on the current mode, so a drawing is finished even
      // if the option changed meanwhile.
      if (t == 0 && rectangle_ && e->button() == Qt::LeftButton) {
        rectangle_ = false;
        if (EtatAnalyse.SelectionEnCours != 0) FinRectangle(f, p.x(), p.y());
        return true;
      }
      // A click needs the release inside the picture; moving off it before letting go gives the
      // click up.
      const bool clic = e->button() == Qt::LeftButton && !apresDouble_ &&
                        f.ImageDeTuile(t)->rect().contains(p);
      apresDouble_ = false;
      if (clic) {
        // ClicIgnore swallows one click on the first tile and is used up by it.
        if (t == 0 && f.Proprietaires().JeuTuiles.ClicIgnore != 0) {
          f.Proprietaires().JeuTuiles.ClicIgnore = 0;
        } else {
          CliqueTuile(f, t);
        }
      }
      if (e->button() == Qt::LeftButton) RelacheTuile(f, t);
      return true;
    }
    case QEvent::ContextMenu: {
      auto* e = static_cast<QContextMenuEvent*>(event);
      // A menu opened with the mouse follows a press that has already selected the tile; one
      // opened from the keyboard has no press, so the tile is selected here.
      if (e->reason() != QContextMenuEvent::Mouse) AppuiTuile(f, Qt::RightButton, t);
      f.OuvreMenuTuile(e->globalPos());
      return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
      // Enter and move events both derive from QDropEvent, so one cast serves. Qt delivers a drop
      // only if the drag was accepted before.
      static_cast<QDropEvent*>(event)->acceptProposedAction();
      return true;
    case QEvent::Drop:
      static_cast<QDropEvent*>(event)->acceptProposedAction();
      DeposeSurTuile(f, t);
      return true;
    default:
      return false;
  }
}

bool TTuilesFenetre::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool souris = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                      type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove ||
                      type == QEvent::ContextMenu || type == QEvent::DragEnter ||
                      type == QEvent::DragMove || type == QEvent::Drop;
  // The filter sees every event of all tiles and panels, paints included, so those that do not
  // concern it leave before the search.
  if (!souris) return QObject::eventFilter(watched, event);
  for (int t = 0; t < kNbTuilesMax; ++t) {
    if (watched == images_[t]) return EvenementImage(t, event);
    if (watched == panels_[t]) {
      // A press on the panel selects the tile but is not consumed, so the panel still handles it.
      if (type == QEvent::MouseButtonPress) SelectionneTuile(fenetre_, t);
      return false;
    }
  }
  return QObject::eventFilter(watched, event);
}

TTuilesFenetre* TuilesFenetre(TLecteurPrincipale& fenetre) {
  return fenetre.findChild<TTuilesFenetre*>("TuilesFenetre", Qt::FindDirectChildrenOnly);
}

void InstalleTuilesFenetre(TLecteurPrincipale& fenetre) {
  // One object per window, since a second would handle each event twice. The window is its parent
  // and deletes it.
  if (TuilesFenetre(fenetre) == nullptr) new TTuilesFenetre(fenetre);
}
