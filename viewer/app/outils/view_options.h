// The options that change how the live mosaic is shown without changing which cameras it
// shows, in the main window's roll-up panels "Apparence" and "Audio" and in the tiles' pop-up
// menu: multi-view mode and the arrangement of the multi-view windows, real size, hidden title
// bars, the full-window mosaic, the zoom window, the all-sound button and real-time sound, the
// slow-link quality, the one-shot timers that finish layout work, and the return from playback
// to live mode ("Monitoring").
//
// InstalleOptionsVue adds the controls the window does not carry yet (the arrangement button,
// "Plein \xE9cran", the sound controls, the joystick and statistics boxes) and connects them.
// Main thread only.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "viewer/core/channel_set.h"
#include "viewer/core/delais_viewer.h"

class QAbstractButton;
class QCheckBox;
class TLecteurPrincipale;

// The options' values outside their controls, as the program starts with them. The one object
// is `EtatOptionsVue`; a test starts from a fresh one (EtatOptionsVue = TEtatOptionsVue{}).
struct TEtatOptionsVue {
  std::uint8_t SonTempsReel = 0;  // copy of "Live Temps R\xE9el": read by the live sound
  // Live flags of the tiles' channels kept while the slow-link quality reconnects them.
  TDirectSauve DirectActifSauve[16] = {};
  std::uint8_t FlagDebugStatistiques = 0;  // the statistics panel adds its details
};
extern TEtatOptionsVue EtatOptionsVue;

// The tile cell of layout code `code` for the rank k (1-based) of a visible multi-view window:
// false when the code has fewer tiles.
bool CelluleArrangement(int code, int k, int W, int H, int& gauche, int& haut, int& largeur,
                        int& hauteur);

void FlagMultiVueClick(TLecteurPrincipale& f);
void BoutonMosaiqueMultivuesClick(TLecteurPrincipale& f);
void CaseTailleReelleClick(TLecteurPrincipale& f);
void FlagMasquerBandeauxClick(TLecteurPrincipale& f);
void PasseEnPleinEcran(TLecteurPrincipale& f);
// The same on the mosaic's window (one of the main window's modules, the tick of
// TimerPleinEcran).
void PasseEnPleinEcranMosaique();
void MenuPleinEcranClick(TLecteurPrincipale& f);
void MenuZoomClick(TLecteurPrincipale& f);
void BoutonToutSonClick(TLecteurPrincipale& f);
void FMjpegChange(TLecteurPrincipale& f);
void TimerReconnectADSLTimer(TLecteurPrincipale& f);
void TimerInitPanelTimer(TLecteurPrincipale& f);

// The window's part: the controls, the timers, the connections.
class TOptionsVueFenetre : public QObject {
  Q_OBJECT

 public:
  explicit TOptionsVueFenetre(TLecteurPrincipale& fenetre);

  QTimer TimerReconnectADSL;
  QTimer TimerInitPanel;
  QAbstractButton* BoutonMosaiqueMultivues;
  QAbstractButton* BoutonMasquer;  // "Plein \xE9cran"
  QAbstractButton* BoutonToutSon;
  QCheckBox* CaseSonTempsReel;
  QCheckBox* CbFlagGestionJoystick;
  QCheckBox* FlagDebug;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TLecteurPrincipale& fenetre_;
};
TOptionsVueFenetre* OptionsVueFenetre(TLecteurPrincipale& fenetre);
void InstalleOptionsVue(TLecteurPrincipale& fenetre);
