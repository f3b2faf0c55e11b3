/*
 * Applies the view options of the main window: multi-view windows, real size, title bars, full
 * window, zoom, sound and the MJPEG sliders. TOptionsVueFenetre, a child object of the window,
 * creates the additional controls, owns two single-shot timers and connects the signals to free
 * routines, which read the state of the boxes back from the window. Real size and multi-view
 * exclude each other, so the handler of one unchecks the other and runs its handler. Moving the
 * fluidity slider cuts the channels at once, and a timer gives them back their former state later.
 */
#include "viewer/app/outils/view_options.h"

#include <QCheckBox>
#include <QEvent>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <ctime>

#include "platform/forms/sequence.h"
#include "suite/etat_processus.h"
#include "suite/history.h"
#include "viewer/app/alarmes/mode_monitoring.h"
#include "viewer/app/fenetre/display_settings.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/outils/choix_mosaique.h"
#include "viewer/app/outils/multi_vue.h"
#include "viewer/app/outils/tile_interaction.h"
#include "viewer/app/outils/zoom_live.h"
#include "viewer/app/session/session.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/app/tuiles/tile_states.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_model.h"
#include "viewer/core/sous_verrou.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/proprietaires.h"
#include "viewer/playback/block_fetcher.h"

// Keeps what must last from one event to the next: the live flags that FMjpegChange puts aside for
// TimerReconnectADSLTimer, and the values of the real-time sound and debug boxes.
TEtatOptionsVue EtatOptionsVue;
static const TInscriptionEtat InscriptionEtatOptionsVue{EtatOptionsVue};

namespace {

// Unchecks a box and runs its click handler, as a click that unchecks it would.
void DecocheAvecClic(TLecteurPrincipale& f, TOptionVue option, const std::function<void()>& clic) {
  // This exit also ends the mutual calls of the real-size and multi-view handlers: the box is
  // unchecked before its handler runs, so that handler takes its unchecked branch and does not
  // come back here.
  if (!f.Option(option)) return;
  f.CocheOption(option, false);
  clic();
}

}  // namespace

// Gives cell k, counted from 1, of an arrangement drawn in a W x H area. For a code of 4 tiles, k
// = 4 reads cellules[3] and k = 5 returns false, leaving the four outputs untouched. The local
// array requires that no code has more than kNbTuilesMax tiles.
bool CelluleArrangement(int code, int k, int W, int H, int& gauche, int& haut, int& largeur,
                        int& hauteur) {
  if (k < 1 || k > NbTuilesCode(code)) return false;
  TRectTuile cellules[kNbTuilesMax];
  GeometrieTuiles(code, W, H, {}, {}, 0, cellules);
  const TRectTuile& c = cellules[k - 1];
  gauche = c.Gauche;
  haut = c.Haut;
  largeur = c.Largeur;
  hauteur = c.Hauteur;
  return true;
}

void FlagMultiVueClick(TLecteurPrincipale& f) {
  if (EtatIncrustations.ModeDirectX != 0) return;
  TOptionsVueFenetre* o = OptionsVueFenetre(f);
  const bool coche = f.Option(TOptionVue::MultiVue);
  if (o != nullptr) o->BoutonMosaiqueMultivues->setVisible(coche);
  f.MontreRatioMultiVue(coche);
  if (coche) {
    // Runs before the box is hidden: if real size was on, its handler clears the state, enables
    // the multi-view box again and places all the pictures anew. Hiding the box then prevents real
    // size from being chosen while multi-view is on.
    DecocheAvecClic(f, TOptionVue::TailleReelle, [&f] { CaseTailleReelleClick(f); });
    f.MontreOption(TOptionVue::TailleReelle, false);
    PlaceImageTuile(0);
    Etat.TailleReelle = 0;
  } else {
    MasqueMultiVues();
    f.MontreOption(TOptionVue::TailleReelle, true);
  }
}

void BoutonMosaiqueMultivuesClick(TLecteurPrincipale& f) {
  if (EtatIncrustations.ModeDirectX != 0) return;
  // 1.
  TDChoixMosaique* choix = plat::NewForm<TDChoixMosaique>(&f);
  choix->ShowModal();
  // Copied before the form is destroyed. The value -1 means no arrangement was chosen, and the
  // windows stay where they are.
  const std::int32_t code = choix->CodeMosaiqueChoisi;
  plat::DestroyForm(choix);
  if (code == -1) return;
  // 2. to 4.
  const QRect mosaique = f.RectanglePartie(TPartieVue::Mosaique);
  const int W = mosaique.width(), H = mosaique.height();
  const QPoint origine = f.geometry().topLeft();
  // Counts the visible windows only, so a hidden one leaves no gap: if the first and third are
  // visible, they take cells 1 and 2. Windows beyond the last cell keep their position.
  int rang = 0;
  for (TDMultiVue* m : FenetresMultiVue) {
    if (m == nullptr || !m->isVisible()) continue;
    ++rang;
    int gauche = 0, haut = 0, largeur = 0, hauteur = 0;
    if (!CelluleArrangement(code, rang, W, H, gauche, haut, largeur, hauteur)) continue;
    // The cell's position is relative to the mosaic, so the main window's origin is added. With
    // the origin at (100, 50), the mosaic at x = 200 and a cell at (320, 240), the window goes to
    // x = 100 + 200 + 320 = 620 and y = 50 + 240 + 27 = 317.
    m->setGeometry(origine.x() + mosaique.x() + gauche, origine.y() + haut + 27, largeur,
                   hauteur);
  }
}

// Etat.TailleReelle is set first and the pictures are placed last, once the multi-view windows are
// gone. Here the other option is disabled, whereas FlagMultiVueClick hides its counterpart.
void CaseTailleReelleClick(TLecteurPrincipale& f) {
  const bool coche = f.Option(TOptionVue::TailleReelle);
  Etat.TailleReelle = coche ? 1 : 0;
  if (coche) {
    DecocheAvecClic(f, TOptionVue::MultiVue, [&f] { FlagMultiVueClick(f); });
    f.ActiveOption(TOptionVue::MultiVue, false);
  } else {
    f.ActiveOption(TOptionVue::MultiVue, true);
  }
  for (int t = 0; t < kNbTuilesMax; ++t) PlaceImageTuile(t);
}

// Both loops cover all kNbTuilesMax places, not just those of the current layout. The titles are
// all switched before the first picture is placed.
void FlagMasquerBandeauxClick(TLecteurPrincipale& f) {
  const bool masque = f.Option(TOptionVue::MasquerBandeaux);
  for (int t = 0; t < kNbTuilesMax; ++t) f.MontreElement(t, TElementTuile::Titre, !masque);
  for (int t = 0; t < kNbTuilesMax; ++t) PlaceImageTuile(t);
}

// Does nothing when the full window is already on, so the button, the menu and the mosaic's call
// can all lead here.
void PasseEnPleinEcran(TLecteurPrincipale& f) {
  if (Etat.PleinEcran != 0) return;
  // 1.
  f.Modules().FermeVignette();
  // 2.
  DecocheAvecClic(f, TOptionVue::TailleReelle, [&f] { CaseTailleReelleClick(f); });
  // Read back from the box because the handler above runs only if the box was checked; this brings
  // the state into line in the other case too.
  Etat.TailleReelle = f.Option(TOptionVue::TailleReelle) ? 1 : 0;
  // 3.
  PlaceTuiles();
  MajIconesTuiles(f.Proprietaires().Voies, f.Proprietaires().JeuTuiles);
  // 4.
  Etat.PleinEcran = 1;
  f.MontrePartie(TPartieVue::ColonneGauche, false);
  f.MontrePartie(TPartieVue::Alarmes, false);
  f.MontrePartie(TPartieVue::BarreBoutons, false);
  // Second placement, needed because the full-window flag is now set and the three hidden parts
  // have freed their room.
  PlaceTuiles();
}

void MenuPleinEcranClick(TLecteurPrincipale& f) {
  if (Etat.PleinEcran != 0) {
    QuittePleinEcran(f);
  } else {
    PasseEnPleinEcran(f);
  }
  // The mark is taken from the state reached, not from the click, so it stays right if the change
  // did not take place.
  if (auto* item = f.findChild<QAction*>("MenuPleinEcran")) item->setChecked(Etat.PleinEcran != 0);
}

void MenuZoomClick(TLecteurPrincipale& f) {
  TDZoomLive* zoom = DZoomLive;
  if (zoom == nullptr) return;
  // The size is set again at each call, before the centring that depends on it. Half of 328 x 299
  // is 164 x 149 in whole numbers, so a main window centred on (960, 540) puts the zoom window at
  // (796, 391).
  zoom->resize(328, 299);
  if (zoom->isVisible()) {
    zoom->hide();
  } else {
    zoom->move(f.geometry().center() - QPoint(zoom->width() / 2, zoom->height() / 2));
    zoom->show();
  }
  if (auto* item = f.findChild<QAction*>("MenuZoom")) item->setChecked(zoom->isVisible());
}

// Gives each tile that has sound the state of the button; tiles without sound keep their channel
// fields and icons.
void BoutonToutSonClick(TLecteurPrincipale& f) {
  TOptionsVueFenetre* o = OptionsVueFenetre(f);
  if (o == nullptr) return;
  const bool enfonce = o->BoutonToutSon->isChecked();
  const TProprietaires& p = f.Proprietaires();
  for (int t = 0; t < p.Sites.NbTuiles && t < kNbTuilesMax; ++t) {
    // These starting values make the loop skip the tile if the function under the lock does not
    // run. The icons are changed after the lock is released.
    bool son = false;
    std::int32_t emplacement = -1;
    p.Voies.SousVerrou(t, [&](TVoie& v) {
      son = v.SonDisponible != 0;
      emplacement = v.EmplacementAffichage;
      if (son) v.SonActif = enfonce ? 1 : 0;
    });
    if (!son || emplacement < 0 || emplacement >= kNbTuilesMax) continue;
    // The icons belong to the display place, not to the channel: the sound of channel 2 shown at
    // place 5 changes the icons of place 5. Exactly one of the two icons is shown.
    f.MontreElement(emplacement, TElementTuile::Son, enfonce);
    f.MontreElement(emplacement, TElementTuile::NoSon, !enfonce);
  }
}

// Cuts the live channels after a move of the fluidity slider, in ADSL live mode only. Each further
// move restarts the single-shot timer, so the reconnection comes one full delay after the last
// move and not once per step of the slider.
void FMjpegChange(TLecteurPrincipale& f) {
  // The reconnection cuts the tiles' channels: not under a sequence in progress.
  if (!plat::TSequences::Fenetre().PeutAgir()) {
    // The whole routine is handed over, not just its remainder, so the modes and the timer are
    // tested again when it runs.
    plat::TSequences::Fenetre().Lance([&f] { FMjpegChange(f); });
    return;
  }
  if (Etat.ModeADSL == 0 || Etat.ModeLive == 0) return;
  TOptionsVueFenetre* o = OptionsVueFenetre(f);
  if (o == nullptr) return;
  const TProprietaires& p = f.Proprietaires();
  // 1. The first change after a layout change only arms the reconnection.
  if (p.JeuTuiles.FluiditeArmee == 0) {
    p.JeuTuiles.FluiditeArmee = 1;
    return;
  }
  // 2.
  const bool sauvegarde = !o->TimerReconnectADSL.isActive();
  for (int t = 0; t < kNbTuilesMax; ++t) {
    bool plan = false;
    p.Voies.SousVerrou(t, [&](TVoie& v) {
      // A running timer means that the flags are already put aside, and saving again would replace
      // them with the zeros of the cut. With DirectActif at 1, the first move saves 1 and cuts, a
      // second move during the delay only cuts, and the timer still gives back 1.
      if (sauvegarde) {
        EtatOptionsVue.DirectActifSauve[t].SauveEtCoupe(v);
      } else {
        v.DirectActif = 0;
      }
      plan = v.TuilePlan != 0;
    });
    // Done outside the channel lock, and left out for tiles whose TuilePlan is set.
    if (!plan) f.Modules().Mosaique.AfficheImageConnexion(t);
  }
  // 3.
  o->TimerReconnectADSL.start(p.Delais.DelaisOptionsVue.ReconnexionADSL);
}

void TimerReconnectADSLTimer(TLecteurPrincipale& f) {
  // Stopped before anything else: FMjpegChange reads an inactive timer as the sign that the flags
  // must be saved afresh.
  if (TOptionsVueFenetre* o = OptionsVueFenetre(f)) o->TimerReconnectADSL.stop();
  if (!plat::TSequences::Fenetre().PeutAgir()) {
    plat::TSequences::Fenetre().Lance([&f] { TimerReconnectADSLTimer(f); });
    return;
  }
  if (Etat.ModeADSL == 0) return;
  // A tile changed since the cut (a layout change made it anew) keeps what it has now.
  for (int t = 0; t < kNbTuilesMax; ++t) {
    f.Proprietaires().Voies.SousVerrou(
        t, [&](TVoie& v) { EtatOptionsVue.DirectActifSauve[t].Rend(v); });
  }
}

// Adapts the sliders to the session some time after a mouse release on the appearance panel. In
// ADSL mode the quality slider goes and the fluidity slider takes its label. The routine only
// hides sliders; it does not show them again.
void TimerInitPanelTimer(TLecteurPrincipale& f) {
  if (TOptionsVueFenetre* o = OptionsVueFenetre(f)) o->TimerInitPanel.stop();
  if (Etat.ModeADSL != 0) {
    f.MontreCurseur(TCurseurVue::QualiteMjpeg, false);
    f.LibelleCurseur(TCurseurVue::FluiditeMjpeg, "Qualit\xE9");
  }
  // One camera of any of the three kinds is enough to keep the opacity slider.
  if (EtatIncrustations.CamerasAvecLEO == 0 && EtatIncrustations.CamerasAvecAXC == 0 &&
      EtatIncrustations.CamerasAvecMES == 0) {
    f.MontreCurseur(TCurseurVue::Opacite, false);
  }
  if (EtatIncrustations.ModeDirectX != 0 && Etat.ModeLive != 0) MasqueReglagesHorsDirectX(f);
}

// ---- The window's part -----------------------------------------------------------------------

namespace {

QCheckBox* Case(QWidget* parent, const char* nom, const char* texte) {
  auto* c = new QCheckBox(QString::fromLatin1(texte), parent);
  c->setObjectName(nom);
  return c;
}

}  // namespace

// The window is the parent and so destroys this object with itself. The object name must stay as
// it is, since OptionsVueFenetre finds the object by it.
TOptionsVueFenetre::TOptionsVueFenetre(TLecteurPrincipale& f) : QObject(&f), fenetre_(f) {
  setObjectName("OptionsVueFenetre");
  TimerReconnectADSL.setObjectName("TimerReconnectADSL");
  TimerReconnectADSL.setSingleShot(true);
  connect(&TimerReconnectADSL, &QTimer::timeout, this, [this] { TimerReconnectADSLTimer(fenetre_); });
  TimerInitPanel.setObjectName("TimerInitPanel");
  TimerInitPanel.setSingleShot(true);
  connect(&TimerInitPanel, &QTimer::timeout, this, [this] { TimerInitPanelTimer(fenetre_); });

  // "Apparence": the arrangement button beside the size factor, the full-window button and
  // the joystick and statistics boxes under the others. Each is placed first (the panel
  // becomes its parent), then hidden if it starts hidden.
  auto* mosaique = new QPushButton(QString::fromUtf8("Mosa\u00efque"));
  mosaique->setObjectName("BoutonMosaiqueMultivues");
  mosaique->setFocusPolicy(Qt::NoFocus);
  BoutonMosaiqueMultivues = mosaique;
  auto* masquer = new QPushButton(QString::fromUtf8("Plein \u00e9cran"));
  masquer->setObjectName("BoutonMasquer");
  masquer->setFocusPolicy(Qt::NoFocus);
  BoutonMasquer = masquer;
  CbFlagGestionJoystick = Case(nullptr, "cbFlagGestionJoystick", "Joystick");
  FlagDebug = Case(nullptr, "FlagDebug", "Debug");
  f.AjouteOptionApparence(mosaique, 1, 2, 1, 1);
  f.AjouteOptionApparence(masquer, 7, 0, 1, 2);
  f.AjouteOptionApparence(CbFlagGestionJoystick, 8, 0, 1, 1);
  f.AjouteOptionApparence(FlagDebug, 8, 1, 1, 1);
  mosaique->hide();
  f.HauteurApparence(300);

  // "Audio": the all-sound button and real-time sound.
  auto* toutSon = new QToolButton;
  toutSon->setObjectName("BoutonToutSon");
  toutSon->setText(QStringLiteral("Tout le son"));
  toutSon->setCheckable(true);
  toutSon->setFocusPolicy(Qt::NoFocus);
  BoutonToutSon = toutSon;
  CaseSonTempsReel = Case(nullptr, "CaseSonTempsReel", "Live Temps R\xE9" "el");
  CaseSonTempsReel->setText(QString::fromUtf8("Live Temps R\u00e9el"));
  f.AjouteOptionAudio(toutSon);
  f.AjouteOptionAudio(CaseSonTempsReel);

  // The new value passed by the signal is ignored here: the handlers read the box themselves,
  // because DecocheAvecClic also calls them without a click.
  f.QuandOptionCliquee(TOptionVue::MultiVue, this, [this](bool) { FlagMultiVueClick(fenetre_); });
  connect(mosaique, &QPushButton::clicked, this, [this] { BoutonMosaiqueMultivuesClick(fenetre_); });
  f.QuandOptionCliquee(TOptionVue::TailleReelle, this,
                       [this](bool) { CaseTailleReelleClick(fenetre_); });
  f.QuandOptionCliquee(TOptionVue::MasquerBandeaux, this,
                       [this](bool) { FlagMasquerBandeauxClick(fenetre_); });
  connect(masquer, &QPushButton::clicked, this, [this] { PasseEnPleinEcran(fenetre_); });
  connect(toutSon, &QToolButton::clicked, this, [this] { BoutonToutSonClick(fenetre_); });
  connect(CaseSonTempsReel, &QCheckBox::clicked, this,
          [this] { EtatOptionsVue.SonTempsReel = CaseSonTempsReel->isChecked() ? 1 : 0; });
  connect(FlagDebug, &QCheckBox::clicked, this,
          [this] { EtatOptionsVue.FlagDebugStatistiques = FlagDebug->isChecked() ? 1 : 0; });
  f.QuandCurseurChange(TCurseurVue::FluiditeMjpeg, this, [this](int) { FMjpegChange(fenetre_); });
  f.QuandCurseurChange(TCurseurVue::QualiteMjpeg, this, [](int v) {
    // A result other than 0 means the global lock is not held, so nothing may be written or
    // released.
    if (VerrouGlobal() != 0) return;
    Etat.QualiteMjpeg = v;
    LibereGlobal();
  });
  // From here on the events of the two panels pass through eventFilter below.
  f.SurveillePanneau(TPanneauVue::Apparence, this);
  f.SurveillePanneau(TPanneauVue::Mosaiques, this);
}

// Only observes the releases and passes them on, so the panels still react as usual. A filter runs
// before the panel gets the event; starting a timer instead of calling the routine lets the panel
// deal with the release first.
bool TOptionsVueFenetre::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (fenetre_.EstPanneau(TPanneauVue::Apparence, watched)) {
      TimerInitPanel.start(fenetre_.Proprietaires().Delais.DelaisOptionsVue.InitPanel);
    }
    if (fenetre_.EstPanneau(TPanneauVue::Mosaiques, watched)) {
      fenetre_.Proprietaires().JeuTuiles.DerniereActionMosaique =
          static_cast<std::int32_t>(std::time(nullptr));
    }
  }
  return QObject::eventFilter(watched, event);
}

// Null until InstalleOptionsVue has run, which is why the callers test the result.
TOptionsVueFenetre* OptionsVueFenetre(TLecteurPrincipale& f) {
  return f.findChild<TOptionsVueFenetre*>("OptionsVueFenetre", Qt::FindDirectChildrenOnly);
}

// Entry for callers that have no reference to the main window. Nothing happens when the mosaic's
// window is null or of another type.
void PasseEnPleinEcranMosaique() {
  if (auto* fen = dynamic_cast<TLecteurPrincipale*>(FenetreMosaique())) PasseEnPleinEcran(*fen);
}

// Calling it twice is harmless, as an existing object is kept. The new object's pointer is not
// stored: its parent, the window, owns it.
void InstalleOptionsVue(TLecteurPrincipale& f) {
  if (OptionsVueFenetre(f) == nullptr) new TOptionsVueFenetre(f);
}
