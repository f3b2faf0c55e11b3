// The modules the main window hosts and the features reach through it, as the start-up
// builds them (ModulesFenetreViewer) and hands them to the window at its creation.
//
// This header knows no feature: the window and every feature may include it. A required
// module is a TRequis, so a struct that leaves one out does not compile; only modules that may
// really be absent (the dialogs, the DirectX display path) are plain functions, where empty
// does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/forms/sequence.h"
#include "suite/requis.h"
#include "viewer/core/site_construction.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/tile_set.h"
#include "viewer/playback/query_client.h"

class QImage;
class QWidget;
class TLecteurPrincipale;

// What the events and alarms (viewer/app/alarmes/evenements.h) reach in modules that come later.
struct TModulesEvenements {
  // Refreshes the statistics panel (recording rates).
  TRequis<void(TLecteurPrincipale& fenetre)> AfficheStatistiques;
  // TimerPCPlan's tick: shows the map of that name on the mosaic.
  TRequis<void(TLecteurPrincipale& fenetre, const std::string& nomPlan)> AffichePlanPosteCentral;
  // Plays a sound file without waiting (local path); true when it plays.
  TRequis<bool(const std::string& cheminLocal)> JoueSon;
  // Seconds since 1970: the clock of the drop rules, of the alarm times and of the map's
  // alarm points and push buttons.
  TRequis<std::int64_t()> Horloge;
};

// The overlay windows of the tiles: the ticket windows of the LEO and OMC families
// (viewer/app/magneto_fenetre/caisses_viewer.h) as the overlays
// (viewer/app/alarmes/incrustations.h) show them, and the measure windows as the tiles' own states
// hide them.
struct TModulesIncrustation {
  // Shows the LEO ticket window of register r (1..16) and its companion with the entry's
  // display option and caption, starting their display timers; true when shown.
  TRequis<bool(int registre, std::uint8_t option, const std::string& nom)> MontreCaisseLEO;
  // Shows the OMC ticket window k (1..16) and its companion; true when shown.
  TRequis<bool(int k)> MontreCaisseOMC;
  // Gives OMC window k its caption.
  TRequis<void(int k, const std::string& nom)> TitreCaisseOMC;
  // The background windows of the LEO family take this alpha-blend value.
  TRequis<void(int alpha)> OpaciteCaissesLEO;
  // Back to live: the ticket windows show their live controls again.
  TRequis<void()> CaissesEnDirect;
};

// The multi-view windows' part of the display settings (viewer/app/fenetre/display_settings.h):
// window k's placement read before a save, applied after a load.
struct TReglageMultiVue;
struct TModulesReglagesMultiVue {
  TRequis<void(int k, TReglageMultiVue& reglage)> Lit;
  TRequis<void(int k, const TReglageMultiVue& reglage)> Applique;
};

// The playback panel's dialogs and the overlay windows it switches
// (viewer/app/magneto_fenetre/panneau_magneto.h).
struct TModulesPanneauMagneto {
  // What the recorder's queries of the hour bar, the minute marks and the calendar read of the
  // viewer (local reading, slow link, live mode).
  LecteurEnvironnementMagneto EnvironnementRequetes;
  // The search dialog, shown without being modal; its "+" and "-" on its active page.
  TRequis<void()> AfficheRecherche;
  TRequis<void()> RecherchePlus;
  TRequis<void()> RechercheMoins;
  // Overlay windows: put in their playback state; emptied at Play; the OMC tickets emptied.
  TRequis<void()> IncrustationsEnLecture;
  TRequis<void()> VideIncrustationsPlay;
  TRequis<void()> EffaceTicketsOMC;
  // A LEO ticket window is shown: Next asks the ticket threads for the next ticket.
  TRequis<bool()> TicketVisible;
  // Dialogs that may be absent (empty: the button does nothing): the export and comparison
  // dialogs, modal.
  std::function<void(QWidget* owner)> ExportFilm = {};
  std::function<void(QWidget* owner)> Comparaison = {};
};

// What follows the tiles' changes (the tiles-changed notice, Tuiles.Avis in
// viewer/live/tile_set.h). The window subscribes each at its creation, in this order, and they
// stop listening when it goes. Each listener reacts only to the changes named here.
struct TModulesAvisTuiles {
  // The playback panel (viewer/app/magneto_fenetre/panneau_magneto.h), in playback: a tile given
  // a camera or a map re-reads which tiles show which camera; a layout applied redraws the
  // hour bar.
  TRequis<void(const TChangementTuiles&)> Magneto;
  // The maps in tiles (viewer/app/demarrage/plan_tuile.h): a tile given a map places the map
  // objects (after the panel's re-read).
  TRequis<void(const TChangementTuiles&)> Plans;
  // The measure windows (viewer/app/alarmes/incrustations.h) follow their tile's picture
  // control when it is placed.
  TRequis<void(const TChangementTuiles&)> Mesures;
  // The thumbnail (viewer/app/alarmes/vignette.h) closes when the tiles pass to live or to
  // playback.
  TRequis<void(const TChangementTuiles&)> Vignette;
  // The joystick thread's tile list (viewer/app/commandes/th_joystick.h), live: a layout applied
  // or a tile's camera taken off sets the flag the thread reads (Tuiles.MosaiqueModifiee).
  TRequis<void(const TChangementTuiles&)> Joystick;
};

// The snapshot's dialogs (viewer/app/outils/tile_snapshot.h), modal: the input box of the file name
// when the recorder record fixes the export folder (the answer, or the default when
// cancelled), and the save dialog opening on a folder (the chosen path, "" when cancelled).
struct TDialoguesPhoto {
  TRequis<std::string(QWidget* owner, const std::string& defaut)> DemandeNom;
  TRequis<std::string(QWidget* owner, const std::string& dossier, const std::string& nom)>
      ChoixFichier;
};

// The modules the window hosts, built by the start-up (ModulesFenetreViewer) and given to the
// window at its creation; the window keeps a reference, so the struct outlives it. The
// features reach the others through the window's Modules().
struct TModulesFenetrePrincipale {
  // Playback panel: made (or found) with the minute marks at the end of the creation; the
  // marks removed and the playback stopped at the close.
  TRequis<void()> CreeReperesMinutes;
  TRequis<void()> DetruitReperesMinutes;
  TRequis<void()> StoppeMagneto;
  // Alarm list.
  TRequis<void()> AfficheVueAlarmes;
  // First-connection sequence: each tick of TimerInit (the timer is already stopped).
  TRequis<void()> PremiereConnexion;
  // The logon button's logon, once it succeeded outside anonymous mode: the tiles pass to the
  // monitoring mode as from the screen, the screen file read again.
  TRequis<plat::TSequence(TLecteurPrincipale& fenetre)> PasseEnMonitoring;
  // Thumbnail window and search dialog, before the settings program starts.
  TRequis<void()> FermeVignette;
  TRequis<void()> MasqueRecherche;
  // Full screen: the tick of TimerPleinEcran (the timer is already stopped).
  TRequis<void()> PasseEnPleinEcran;
  // Receivers of UDPConfig ("RELOAD") and UDPAl (zone alarms): each datagram with the
  // sender's dotted address.
  TRequis<void(const std::string& datagramme, const std::string& expediteur)> ReceptionConfig;
  TRequis<void(const std::string& datagramme, const std::string& expediteur)> ReceptionAlarmes;
  // The events' dispatcher (viewer/app/alarmes/evenements.h): each message the window receives on
  // the message bus, before its own table; true when it took the message.
  TRequis<bool(TLecteurPrincipale& fenetre, std::uint32_t msg, std::uint32_t wParam,
               std::int32_t lParam)>
      TraiteMessage;
  // The events and alarms.
  TModulesEvenements Evenements;
  // What the mosaic reaches of the tiles' other modules (bound with the window).
  TModulesMosaique Mosaique;
  // The features that follow the tiles' changes (subscribed with the window).
  TModulesAvisTuiles AvisTuiles;
  // The tiles' overlays: the ticket windows.
  TModulesIncrustation Incrustations;
  // The display settings: the multi-view windows.
  TModulesReglagesMultiVue ReglagesMultiVue;
  // The playback panel: the search, export and comparison dialogs, the ticket windows.
  TModulesPanneauMagneto Magneto;
  // The comparison dialog is open: the display and clock timers do nothing.
  TRequis<bool()> ComparaisonOuverte;
  // The display timer's tick: a pointer move since the last one (read and cleared) makes the
  // zoom window apply its digital zoom again in DirectX mode; the picture of point k of the
  // map shown changes between alarmed and normal.
  TRequis<void()> SourisBougee;
  TRequis<void(int point, bool alarme)> DessinePointPlan;
  // The pan-tilt-zoom window of the camera commands, made for their tile (SelectionTuile.VoiePtz).
  TRequis<void()> OuvreFenetrePtz;
  // The snapshot of a tile: where its file goes.
  TDialoguesPhoto Photo;
  // The resolution of the recorder's name when the site model is rebuilt.
  TResolveurAdresse ResoutAdresse;
  // Ends the process at once with an exit code (the settings start, a failed hosted login,
  // an urgent stop). A test's end records the code and returns: the window then notes the end
  // (FinDemandee) and goes on.
  TRequis<void(int code)> TermineProcessus;

  // Dialogs that may be absent: a start-up question whose answer would lead to one that is
  // missing is not asked (the download question without its dialog, or in hosted mode
  // without the login). Modal, with the main window as owner.
  std::function<void(QWidget* owner)> Identification = {};       // TDIdentification
  std::function<void(QWidget* owner)> Telechargement = {};  // TDTelechargement (sets Etat.ModeADSL)
  std::function<void(QWidget* owner)> TelechargementMulti = {};  // TDTelechargementMulti
  // The display mode question; empty: the TDChoixDirectX dialog.
  std::function<void(QWidget* owner)> ChoixDirectX = {};
  // The DirectX display path, which may be absent: only with it is the display mode question
  // asked.
  bool AffichageDirectX = false;
  // Whether that path can run on this machine; with the flag set, a "no" is told to the
  // operator (once). Empty: it can.
  std::function<bool(bool dire)> AffichageDirectXPossible = {};
  // Step 3 of the first-connection sequence in DirectX mode: the tiles' graphs; their stop at
  // the close.
  std::function<void()> ConstruitGraphesDirectX = {};
  std::function<void()> ArreteGraphesDirectX = {};
  // The zoom window in DirectX mode: the size of tile n's control (1..16) and of the window's
  // own control, and the source rectangle of the window's control, in percent.
  std::function<bool(int tuile, int& largeur, int& hauteur)> TailleControleTuile = {};
  std::function<bool(int& largeur, int& hauteur)> TailleControleZoom = {};
  std::function<void(int gauche, int haut, int largeur, int hauteur)> ZoomDirectX = {};
  // The snapshot in DirectX mode: a copy of the tile's control (after its pause), a null
  // picture while the tile has no graph.
  std::function<QImage(int tuile)> PhotoDirectX = {};
};
