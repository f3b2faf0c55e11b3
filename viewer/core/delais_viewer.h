// Every wait, period and time-out of the viewer's threads, timers and dialogs, in one object
// whose member defaults are the values the program runs with: a test shortens the ones it
// needs, and sets them all back by assigning a fresh TDelaisViewer. Each table is the one its
// module had, under the same name.
#pragma once

// --- Live transport threads (th_transport_client.h) ---

// Periods and time-outs of the transport threads, in milliseconds. A thread copies them when
// it is built; tests build threads with short ones.
struct DelaisTransport {
  int Demarrage = 500;          // before the first look at the channel
  int AvantBoucle = 1000;       // after the no-signal flag was set at start
  int NouvelleCamera = 1000;    // from idle to connecting, before the second test
  int EchecConnexion = 500;     // after a connection that could not be opened
  int ApresDeconnexion = 250;   // after a connection dropped on silence or error
  int LienLent = 1250;          // before choosing the slow-link request
  int AttenteDonnees = 50;      // longest wait for data in one pass
  int PauseBoucle = 1;          // sleep of each pass
  int Repos = 5000;             // longest idle wait between two looks at a channel not wanted
  int PasDeSignal = 11000;      // no data for this long sets the no-signal flag
  int Silence = 11000;          // no data for this long drops the connection...
  int SilenceLienLent = 21000;  // ...on a slow link
  int Connexion = 2000;         // longest wait for the recorder to accept a connection
  int Ecriture = 2000;          // longest wait to write the live request
  int PauseCommande = 1;        // after a command, before its connection is closed
};

// --- Live sound transport threads (th_transp_client_son.h) ---

struct DelaisSonTransport {
  int Demarrage = 500;        // before the first look at the channel
  int Pause = 1;              // sleep of each pass
  int EchecConnexion = 500;   // after a connection that could not be opened
  int AvantRequete = 100;     // between the connection and the request
  int ApresDeconnexion = 250;  // after a connection closed on error or no longer wanted
  int AttenteDonnees = 50;    // longest wait for data in one turn
  int Connexion = 2000;       // longest wait for the recorder to accept, and for the write
  // Longest wait for the channel's sound wish while no sound is wanted (switching the sound
  // on wakes the thread at once); the bound only lets a general stop be seen.
  int Repos = 5000;
};

// --- Decoding threads (th_decode_client.h) ---

// Periods of the decoding threads, in milliseconds. A thread copies them when it is built;
// tests build threads with short ones.
struct DelaisDecodage {
  int Demarrage = 1000;            // before anything
  int AttenteDemarrage = 100;      // polling step while the main window starts
  int Passe = 10;                  // DirectX mode: after reading the live flag, every pass
  int Repos = 5000;                // longest wait of an idle channel between two looks
  int AttenteDonnees = 5000;       // longest wait of an active channel for more bytes
  int AttenteAffichage = 20;       // longest wait for the display to take the last picture
  int FermetureRepos = 250;        // before closing the decoder of a channel gone idle
  int PremierPassage = 1000;       // settling of the first active pass
  int CoupureFluxInvalide = 1500;  // live flag cleared by the bad-stream reaction
  int ApresErreur = 30;            // after an H.264 failure
  int ErreurNonRecuperee = 500;    // after the 10th H.264 error in a row
  int Relance = 250;               // after asking for the restart of every channel
  int ReinitDecodeur = 500;        // between closing and reopening a decoder
  int Destructeur = 150;           // before the destructor closes the decoder
  int AffichageApresCle = 3000;    // H.264 pictures of this long after a key picture are not shown
  // A stream still undecodable after the restart of every channel it asked for asks again
  // only once the connection that restart made has lasted this long.
  int EcartRelances = 30000;
};

// --- DirectX hand-off of the decoding threads (th_decode_client_dx.h) ---

// Periods of the hand-off, in milliseconds (tests shorten them).
struct DelaisRemiseDirectX {
  int Defaut = 250;        // each pass while the channel's fault flag is set
  int Activation = 10;     // between two tries for the graph change
  int Repos = 500;         // after the deactivation of a channel gone idle
  int ApresH264 = 25;      // after each H.264 picture handed over...
  int ApresMpeg4 = 10;     // ...and each MPEG-4 picture
};

// --- Display threads (th_affichage.h) ---

// Periods, in milliseconds (tests shorten them).
struct DelaisAffichage {
  int Demarrage = 1000;
  int Icones = 100;      // icons of a live tile on screen refreshed at this period
  int Repos = 5000;      // longest wait of a channel with nothing to show
  int IconesMjpeg = 200;
  int DureeAlarme = 5;   // seconds a mark stays
};

// --- Sound output threads (th_son.h) ---

struct DelaisSon {
  int Demarrage = 500;  // before the first look at the channel
  int Pause = 1;        // sleep of each pass
  // Longest wait for the channel's sound (a block played out, bytes arriving, the wish
  // changing: each wakes the thread at once); the bound only lets a general stop be seen.
  int Repos = 5000;
};

// --- Talk-back thread (th_parler.h) ---

struct DelaisParler {
  // Longest sleep while nobody talks, and while the operator talks (a capture notice comes
  // every 35 ms and wakes the thread at once); the bounds only let a general stop be seen.
  int Repos = 5000;
  int Attente = 250;
  int Connexion = 2000;  // longest wait for the camera to accept, and for each write
};

// --- Binding of the mosaic (mosaic.h) ---

// Pauses of the binding, in milliseconds: they give the channel threads time to leave a
// channel before its identity changes. Tests shorten them.
struct DelaisMosaique {
  int ArretVoies = 100;    // after clearing the live flags
  int Identites = 350;     // after emptying the identities
  int PlanEcran = 150;     // after each map cell of a screen
  int Remplissage = 1000;  // before the automatic fill
  int Construction = 150;  // at the start of a rebuild
  int LienLent = 100;      // before the channels are started over a slow link
  int Redimension = 250;   // TimerResize
};

// --- DirectX control (qs_directx2.h) ---

// Bounds of the control's waits, in milliseconds (tests shorten them).
struct DelaisDirectX {
  int EtatGraphe = 2000;  // Play and Stop: until the graph reports the state asked for
  int Prise = 250;        // AttendPrise: until the push source has copied the last picture
};

// --- Recorder queries (query_client.h) ---

// Waits of the module, in milliseconds. Tests shorten them.
struct DelaisMagneto {
  int Connexion = 2000;            // longest wait for the recorder to accept a connection
  int Flux = 2000;                 // stream time-out (writes)
  int AttenteFichier = 10000;      // longest wait for each chunk of a file reply
  int PasNormal = 1;               // query reply over a normal link: tries of this wait...
  int EssaisNormal = 100;          // ...at most this many
  int PasLent = 2000;              // over a slow link: tries of this wait...
  int EssaisLent = 15;             // ...at most this many (then the query gives up)
  int AttenteRecapCaisse = 2000;   // silence that ends a cash-register summary
  int AttenteRecapAXC = 5000;      // ... a keypad summary
  int AttenteRecapJournee = 2000;  // ... a day's events
  int AttenteRecapCRD = 2000;      // ... a zone-analysis summary
  int PauseNotice = 250;           // after the login notice, before the close
  int PauseRecapCRD = 10;          // after the zone-analysis request
  int SuiteNombre = 50;            // a number reply ending in a digit: more digits may follow
};

// --- Playback block fetchers (block_fetcher.h) ---

// Periods of the fetchers, in milliseconds. A thread copies them when it is built; tests
// build threads with short ones.
struct DelaisRecupMagneto {
  int Demarrage = 500;           // before the first look
  int PauseCourte = 10;          // before a transfer is tried again after a failure: this...
  int Repos = 1000;              // ...then this; also the longest idle wait (a file asked for,
                                 // or any change of the channel's playback state, ends it)
  int Connexion = 2000;          // longest wait for the recorder to accept the connection
  int Flux = 2000;               // stream time-out (writes)
  int AttenteAvance = 10;        // the player holds five blocks: wait for it
  int PauseLecture = 1;          // each turn of the read loop
  int AttenteTamponPlein = 100;  // the block buffer has no room for a read
  int AttenteDonnees = 50;       // one wait for data
  int SilenceMax = 10;           // empty waits tolerated in one block
  int PauseBlocComplet = 500;    // after a complete block
};

// --- Playback threads of the channels (th_magneto_voie.h) ---

// Waits of the thread, in milliseconds (tests shorten them).
struct DelaisMagnetoVoie {
  int Demarrage = 1000;      // before the first pass
  int Passe = 1;             // each idle pass
  // Longest waits with no playback to do: a change of the channel's playback state
  // (playback_events.h) ends them at once.
  int Live = 1000;           // live mode
  int Prete = 1000;          // the channel is lent or played reduced
  int Arret = 1000;          // stopped without a still picture to show
  int Decodeur = 250;        // before the decoder is opened or closed, and when it is busy
  int FinLecture = 1500;     // playback stopped while several tiles play
  int EchecMinute = 50;      // a minute that could not be played, before trying again
  // A minute the recorder could not give (out of reach, or its data broke off), and a minute
  // already found missing twice: the longest wait before it is asked again (a move of the
  // cursor, Stop or Play end it at once).
  int NouvelEssai = 1000;
  int AttenteBlocs = 100;    // polls for the fetcher's first bytes
  int AttenteDonnees = 5;    // more data expected for an incomplete picture
  int EchecDecodage = 20;    // after a failed decode
  int Pause = 10;            // polls while paused
  int Synchro = 10;          // polls while the other tiles finish their minute
  int ApresSynchro = 70;     // after the next minute was given
  int Realignement = 250;    // before the data is dropped to a realignment point
  int IntervalleAnalyse = 500;  // at most one analysis in this time
  int ResetDetecteur = 100;  // after the detector context was reset
  int AttenteAnalyseJpeg = 30;
  int PlafondUneTuile = 1000;  // longest wait between two pictures on a one-tile layout
};

// --- Reduced slow-link playback threads (th_magneto_adsl_reduit.h) ---

struct DelaisReduit {
  int Demarrage = 1000;
  int Passe = 1;
  // Longest waits with no reduced playback to do: a change of the channel's playback state
  // (playback_events.h) ends them at once.
  int Inactif = 1000;
  int Decodeur = 250;    // before the run opens or closes, and when the tile is busy
  int Refus = 1000;      // the tile does not want reduced playback
  int Connexion = 2000;  // longest wait for the recorder to accept
  int EchecConnexion = 500;
  int AttenteDonnees = 500;
  int Silence = 4000;  // without data: the minute ends
  int ApresImage = 20;
  int Synchro = 10;
  int ApresSynchro = 70;
};

// --- Playback sound threads (th_magneto_son.h) ---

struct DelaisMagnetoSon {
  int Demarrage = 1000;  // before the first look
  int Inactif = 1;       // idle pass
  int Absent = 50;       // no path, a file that could not be read
  int Tour = 10;         // minute loop and play loop
  // Longest wait while no sound is wanted: a change of the channel's playback state
  // (playback_events.h) ends it at once.
  int Veille = 1000;
};

// --- DirectX playback (lecture_directx.h) ---

// Periods, in milliseconds (tests shorten them).
struct DelaisLectureDirectX {
  int ApresRemise = 30;      // after each picture handed over
  int Charge = 10;           // steps of the load throttle
  int ChargeMax = 500;       // longest throttle of one picture: playback slows, never stops
  int AvantReconstruction = 1000;  // before and after a graph rebuilt for another codec
  int Activation = 100;      // between two tries for the graph change
  int ParVitesse = 50;       // fast playback: (16 - speed) x this between key pictures
};

// --- Comparison players (th_comparer.h) ---

// Waits of the players, in ms (tests shorten the start).
struct DelaisComparer {
  int Demarrage = 1000;
  int Passe = 1;
  // Not lent (or no frame buffer), or stopped without a request: the side waits for its
  // channel to change (the lending, play and the one-picture request move its count), at
  // most this long.
  int Repos = 5000;
  int Echec = 50;      // a file that cannot be read
  int Attente = 10;    // pause and step polls, end-of-file waits
  int PlafondImage = 1000;
};

// --- Ticket playback thread (caisses_leo.h) ---

struct DelaisMagnetoCaisse {
  int Demarrage = 1000;
  int Inactif = 1;
  int Veille = 1000;    // the longest idle wait: the playback count ends it at once
  int Prete = 50;       // the tile is lent to the comparison
  int Tour = 10;
  int Absent = 50;      // the minute file could not be read
  int ApresMessage = 250;
};

// --- OMC ticket playback thread (caisses_omc.h) ---

struct DelaisMagnetoCaisseOMC {
  int Demarrage = 1000;
  int Inactif = 1;
  int Veille = 1000;    // the longest idle wait: the playback count ends it at once
  int Prete = 50;
  int Tour = 10;
  int Absent = 50;
  int Avant = 1;          // a record before the entry point of the minute
  int ApresMessage = 20;
};

// --- Keypad event playback thread (th_magneto_axc.h) ---

struct DelaisMagnetoAXC {
  int Demarrage = 1000;    // before the first look
  int Inactif = 1;         // idle pass
  int Veille = 1000;       // the longest idle wait: the playback count ends it at once
  int Comparaison = 50;    // the channel is lent to the comparison dialog
  int Tour = 10;           // playback pass, and the wait on an event whose time has not come
  int Absent = 50;         // a minute file that could not be read
  int ApresMessage = 250;  // after an event was handed out
};

// --- Measure playback thread (mesures.h) ---

struct DelaisMagnetoMesures {
  int Demarrage = 1000;
  int Inactif = 1;
  int Veille = 1000;    // the longest idle wait: the playback count ends it at once
  int Tour = 10;
  int Absent = 50;
  int ApresMessage = 20;
};

// --- Main window (lecteur_principale.h) ---

// Waits of the window, in milliseconds (tests shorten them).
struct TDelaisLecteur {
  int AttenteArret = 250;     // close: before and after the stop flag
  int AttenteReglage = 20;    // settings start: before the process ends
  int TimerInitRapide = 10;   // the first tick when the window must close at once
  int TimerInitNormal = 250;  // design interval of TimerInit
};

// --- Tile routines (tile_states.h) ---

// Waits of the tile routines, in milliseconds (tests shorten them).
struct TDelaisTuiles {
  int Nettoyage = 750;             // TimerNettoie, after a mosaic change
  int InitTaille = 10;             // TimerInitTaille, after a layout was applied
  int InitTailleDemarrage = 3000;  // the same timer at the end of the first connection
};

// --- Tile interaction (tile_interaction.h) ---

// Pauses of the tile routines, in milliseconds (tests shorten them).
struct TDelaisInteraction {
  int ArretVoieUne = 500;  // one-camera view: after channel 0 stopped
  int VueUne = 1000;       // one-camera view: after the one-tile layout
  int ArretCycle = 250;    // cycle: after the channels stopped
  int CycleMinimum = 500;  // cycle period when the text gives 0
  int Bascule = 1000;      // a second switch within this time is ignored
};

// --- Drop on a tile (depot_tuile.h) ---

struct TDelaisDepot {
  int ArretVoie = 500;  // after the tile's channel stopped
  int Camera = 150;     // before a camera from the table goes live
  int Retrait = 100;    // removal: after the title was marked
  int RetraitFin = 250;  // removal: after the reset, and after the channel left the tile
};

// --- Screen files (screen_files.h) ---

// Pauses, in milliseconds (tests shorten them): the channels' threads leave a channel before
// its identity is rewritten.
struct TDelaisEcrans {
  int Arret = 500;        // after the channels (or the tile's channel) stopped
  int Apres = 500;        // after a loaded screen was applied
  int Camera = 150;       // before the chosen camera goes live
  int DeposeCamera = 10;  // TimerDeposeCamera
};

// --- Map in a tile (plan_tuile.h) ---

struct TDelaisPlan {
  int ArretVoies = 250;  // alarm map: after every channel was stopped
  int BoutonPlan = 10;   // TimerBoutonPlan, after a link button's click
  int Suivi = 200;       // TimerPlan: alarm marks, input states, push-button release
  int DureeAlarme = 5;   // seconds a camera point stays in alarm after its last event
};

// --- Tree selection (selection_arbre.h) ---

// Waits of the selection, in milliseconds (tests shorten them): they give the preview
// channel's transport thread time to leave its connection and to open the new one.
struct TDelaisArbre {
  int ArretApercu = 100;
  int OuvertureApercu = 500;
  int Tree = 50;             // TimerTree
  int InitTaille = 100;      // TimerInitTaille, unless its caller gives another interval
  int InitMonitoring = 100;  // a predefined screen: between its channels' cut and the rebuild
};

// --- View options (view_options.h) ---

// Pauses, in milliseconds (tests shorten them).
struct TDelaisOptionsVue {
  int ReconnexionADSL = 1000;  // TimerReconnectADSL
  int InitPanel = 10;          // TimerInitPanel
};

// --- Display timer of the main window (timer_affichage.h) ---

// Periods and pauses, in milliseconds (tests shorten them).
struct TDelaisTimerAffichage {
  int Tick = 200;
  int Horloge = 250;
  int CoupureRelance = 500;  // live flags off, before the connection pictures
  int RetourRelance = 1000;  // after the live flags are restored, before the second time
  int Enroulement = 10;      // seconds after the last layout action before the panel rolls up
  int DureeAlarme = 5;       // seconds an alarm mark of a map point or zone title stays
};

// --- Alarm actions (evenements.h) ---

// Waits of the alarm actions and periods of their timers, in milliseconds (tests shorten them).
struct TDelaisEvenements {
  int ArretVoies = 250;  // camera to the front: after the channels are stopped
  int VueCamera = 2000;  // camera to the front: after the one-tile layout
  int Display = 10;      // TimerDisplay (the restart box)
  int BipSonore = 1000;  // TimerBipSonore
  int PCPlan = 10;       // TimerPCPlan (the map an alarm shows)
  int FinSon = 500;      // how often the sound device is checked for its end
};

// --- Thumbnail window (vignette.h) ---

// Periods, in milliseconds (tests shorten them).
struct TDelaisVignette {
  int Demande = 250;    // TimerVignette
  int Affichage = 200;  // the display step's period
  int Creation = 10;    // Timer1: hides the window just made
};

// --- Camera commands (commandes_camera.h) ---

// Periods of the two one-shot timers, in milliseconds.
struct TDelaisCommandesCamera {
  int ClicPtz = 250;  // TimerPtz: the time left for a double-click to cancel the move
  int Zoom = 400;     // TimerZoom: at most one wheel zoom in this time
};

// --- Joystick thread (th_joystick.h) ---

struct DelaisJoystick {
  int Demarrage = 5000;  // before the first look for a joystick
  int Pause = 50;        // each pass
  int Inactif = 1000;    // each pass while the joystick is switched off in the view options
  int Recherche = 5000;  // between two looks for a joystick
  int Erreur = 1000;     // after a read error
  int Arret = 250;       // stick released: before the stop
  int Mouvement = 50;    // at most one move command in this time
  int Zoom = 300;        // at most one zoom request of each direction in this time
};

// --- Playback panel (panneau_magneto.h) ---

// Waits of the panel, in milliseconds (tests shorten them).
struct TDelaisPanneauMagneto {
  int PlayAuto = 250;
  int FlagDebutPlay = 500;
  int Bulle = 5000;
  int Photo = 250;
  int Logos = 100;
  int Suivi = 200;
  int AttenteRetourLive = 750;
};

// --- Motion analysis of the search dialog (recherche_magneto.h) ---

// Pauses of the motion analysis's start, in milliseconds (tests shorten them).
struct TDelaisAnalyseMouvements {
  int ApresArret = 250;      // playback stopped, before the camera is taken again
  int Apercu = 1000;         // camera on the tile, before its live picture starts
  int AvantMontrer = 50;     // settings taken, before the recorder is asked to show motion
  int AvantLecture = 1000;   // before playback starts
  int ApresLecture = 1000;   // playback started, before the results are taken
};

// --- Download dialogs (telechargement.h) ---

// Waits of the dialogs, in milliseconds (tests shorten them).
struct TDelaisTelechargement {
  int AttenteFin = 250;  // after the last file, before the dialog closes
};

// --- Upload (rechargement.h) ---

// Waits of the upload, in milliseconds (tests shorten them).
struct TDelaisRechargement {
  int Flux = 2000;              // stream time-out of each connection (connect and write)
  int PauseFichier = 250;       // after each file
  int PauseFin = 500;           // after the last file, before the end request
  int PauseRedemarrage = 2500;  // after the end request, before the message
};

// --- The object: one member per table, named as the module's table was (the photo pause of
// affichage_directx.h is a lone value) ---

struct TDelaisViewer {
  DelaisTransport DelaisTransportClient;
  DelaisSonTransport DelaisSonTransportDefaut;
  DelaisDecodage DelaisDecodageClient;
  DelaisRemiseDirectX DelaisRemiseDX;
  DelaisAffichage DelaisAffichageVisu;
  DelaisSon DelaisSonSortie;
  DelaisParler DelaisParlerDefaut;
  DelaisMosaique DelaisMosaiqueViewer;
  DelaisDirectX DelaisControleDirectX;
  DelaisMagneto DelaisRequetesMagneto;
  DelaisRecupMagneto DelaisRecupMagnetoADSL;
  DelaisMagnetoVoie DelaisMagnetoVoieDefaut;
  DelaisReduit DelaisReduitDefaut;
  DelaisMagnetoSon DelaisMagnetoSonDefaut;
  DelaisLectureDirectX DelaisLectureDX;
  DelaisComparer DelaisComparerDefaut;
  DelaisMagnetoCaisse DelaisMagnetoCaisseDefaut;
  DelaisMagnetoCaisseOMC DelaisMagnetoCaisseOMCDefaut;
  DelaisMagnetoAXC DelaisMagnetoAXCDefaut;
  DelaisMagnetoMesures DelaisMagnetoMesuresDefaut;
  TDelaisLecteur DelaisLecteur;
  TDelaisTuiles DelaisTuiles;
  TDelaisInteraction DelaisInteraction;
  TDelaisDepot DelaisDepot;
  TDelaisEcrans DelaisEcrans;
  TDelaisPlan DelaisPlan;
  TDelaisArbre DelaisArbre;
  TDelaisOptionsVue DelaisOptionsVue;
  TDelaisTimerAffichage DelaisTimerAffichage;
  TDelaisEvenements DelaisEvenements;
  TDelaisVignette DelaisVignette;
  TDelaisCommandesCamera DelaisCommandesCamera;
  DelaisJoystick DelaisJoystickDefaut;
  TDelaisPanneauMagneto DelaisPanneauMagneto;
  TDelaisAnalyseMouvements DelaisAnalyseMouvements;
  TDelaisTelechargement DelaisTelechargement;
  TDelaisRechargement DelaisRechargement;
  int DelaisPhotoDirectX = 500;  // pause of PhotoControleDirectX, in milliseconds
};

extern TDelaisViewer DelaisViewer;
