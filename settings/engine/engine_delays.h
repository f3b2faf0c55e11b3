// Every wait, period and time-out of the camera engine's threads and transports, in one
// object whose member defaults are the values the program runs with: a test shortens the ones
// it needs, and sets them back by making the member fresh again. The fields the threads read
// while they run are atomics.
#pragma once

#include <atomic>

// --- Acquisition thread (TH_RecupVideo) ---

// Waits of the acquisition thread in milliseconds; tests shorten them before creating the
// objects.
struct TDelaisRecupVideo {
  std::atomic<int> Demarrage{800};    // before the first pass
  std::atomic<int> Passe{1};          // at the start of every pass
  std::atomic<int> Inactif{100};      // after an idle pass
  std::atomic<int> Raz{100};          // at the end of RazCamera
  std::atomic<int> Erreur{500};       // after an error of a pass
  std::atomic<int> Destruction{100};  // between the thread's end and the audio thread's deletion
};

// --- HTTP and motion-JPEG transports ---

// Waits and time-outs of the HTTP transports, in milliseconds; tests shorten them.
struct TDelaisHttp {
  std::atomic<int> Connexion{5000};        // longest wait for a connection to be accepted
  std::atomic<int> Lecture{2000};          // read and write time-out of a connection
  std::atomic<int> Requete{250};           // after the stream request and at the session's end
  std::atomic<int> DonneesMjpeg{1};        // wait for data of a motion-JPEG stream
  std::atomic<int> DonneesAutres{50};      // wait for data of the other streams
  std::atomic<int> Silence{6000};          // camera silent: no stream byte for this long
  std::atomic<int> Defaut{500};            // pause of the fault step
  std::atomic<int> Renouvellement{30000};  // the camera's push is renewed this often
  std::atomic<int> Datagramme{50};         // longest wait for a push datagram
  std::atomic<int> ArretFlux{10};          // after the push stop request
  std::atomic<int> AttenteIndex{200};      // wait for data of the login probes and of pictures
  std::atomic<int> SilenceIndex{5000};     // login probe without any reply
  std::atomic<int> SansImage{5000};        // picture pull without a complete picture
  std::atomic<int> RelanceImage{500};      // picture request without bytes: asked again
};

// --- Transport of the camera stream library ---

// Waits of the session and of the reader in milliseconds; tests shorten them.
struct TDelaisAxis {
  std::atomic<int> Aleatoire{250};         // random wait before the session: 0 .. this - 1
  std::atomic<int> DemarrageLecteur{250};  // the reader's first wait
  std::atomic<int> Pas{1};                 // the reader's poll period
  std::atomic<int> Silence{3000};          // the reader ends the session without data
  std::atomic<int> ApresEchec{3000};       // after a failed session
  std::atomic<int> FinSession{1500};       // after every session
};

// --- RTSP/RTP/RTCP transport ---

// Waits and time-outs of the RTSP path, in milliseconds; tests shorten them.
struct TDelaisRtsp {
  std::atomic<int> Connexion{5000};       // TCP connection to the RTSP port
  std::atomic<int> PauseEchange{50};      // sleep before each wait during the exchange
  std::atomic<int> AttenteEchange{50};    // wait for a reply during the exchange
  std::atomic<int> AttenteFlux{100};      // wait for data while streaming
  std::atomic<int> LimiteEchange{5000};   // from the connection to streaming
  std::atomic<int> Silence{5000};         // no byte from the camera
  std::atomic<int> SilenceUdp{6000};      // no datagram in UDP mode
  std::atomic<int> PeriodeRapport{3000};  // between two RTCP reports
  std::atomic<int> PasUdp{50};            // step of the UDP-mode loop
  std::atomic<int> AvantRtcp{250};        // between the RTP and the RTCP socket of UDP mode
  std::atomic<int> ApresDefaut{500};      // after a fault
  std::atomic<int> ApresUdp{1500};        // after leaving UDP mode
  std::atomic<int> Fin{250};              // at the end of every connection
  std::atomic<int> Paquet{1};             // between two packets of one read
  std::atomic<int> EnvoiRequete{2000};    // sending one request
  std::atomic<int> SansImage{5000};       // streaming bytes without any video payload
};

// --- Pan-tilt-zoom sender ---

// Waits of the sender in milliseconds; tests shorten them.
struct TDelaisPtz {
  std::atomic<int> Connexion{3000};   // longest wait for the camera to accept
  std::atomic<int> Ecriture{2000};    // longest wait for room while writing
  std::atomic<int> ApresEcriture{1};  // after every request
  std::atomic<int> Zzzz{100};         // more after a request of the command-number family
  std::atomic<int> AvantMemo{1500};   // between the delete and the store of a PZ7121 preset
  std::atomic<int> ApresMemo{500};    // after that store
};

// --- Distribution thread (TH_Distrib) ---

// Pace of the distribution in milliseconds: a first wait, then NbPas waits of Pas before each
// cycle (3 x 40 ms). Tests shorten them before creating the thread.
struct TDelaisDistrib {
  std::atomic<int> Demarrage{1500};
  std::atomic<int> Pas{40};
  std::atomic<int> NbPas{3};
};

// --- Audio thread ---

// Waits and time-outs of the audio thread in milliseconds; tests shorten them before creating
// the thread.
struct TDelaisRecupAudio {
  std::atomic<int> Demarrage{900};      // before the loop
  std::atomic<int> Passe{1};            // at the start of every pass
  std::atomic<int> AttenteVide{10};     // step of the wait for an empty audio buffer
  std::atomic<int> AttenteDonnees{10};  // wait for data before a read
  std::atomic<int> Lecture{2000};       // read time-out of the connection
  std::atomic<int> Connexion{2000};     // connection time-out
  std::atomic<int> Erreur{250};         // after a read error
  std::atomic<int> FinConnexion{250};   // after each connection
};

// --- Analysis thread (TH_analyse) ---

// Waits and periods of the analysis in milliseconds (seconds where said); tests shorten them
// before creating the object.
struct TDelaisAnalyse {
  std::atomic<int> Demarrage{1000};              // before the first pass
  std::atomic<int> Passe{10};                    // at the start of every pass
  std::atomic<int> FermetureDecodeur{250};       // before a requested decoder close
  std::atomic<int> ResetDetecteur{100};          // after each detector context reset
  std::atomic<int> Destruction{100};             // after the thread's end and each decoder close
  std::atomic<int> ApresJpeg{1};                 // after every decoded motion-JPEG picture
  std::atomic<int> Intervalle{250};              // least time between two analysed pictures
  std::atomic<int> IntervalleSensInterdit{120};  // the same with wrong-way analysis
  std::atomic<int> DelaiH264{3};                 // seconds after opening: H.264 pictures not used
  std::atomic<int> DelaiAlarme{2};               // seconds between two motion picture files
  std::atomic<int> PauseTracking{2};             // seconds of pause after a camera move
};

// --- Simplified analysis thread ---

// Waits of the loop in milliseconds; tests shorten them before creating the thread.
struct TDelaisAnaSimplifiee {
  std::atomic<int> Demarrage{1000};  // before the loop
  std::atomic<int> Cycle{10};        // at the start of every cycle
  std::atomic<int> Image{1};         // between two pictures of one cycle
};

// --- Display step of the preview ---

// Waits of the step in milliseconds (after loading the picture, before the thumbnail).
struct TDelaisAffichage {
  int ApresImage = 20;
  int AvantVignette = 10;
};

// --- Preview link ---

// Waits of the link in milliseconds; tests shorten them.
struct TDelaisApercu {
  int AttenteConnexion = 100;    // after a connection
  int AttenteArret = 1;          // after asking the acquisition to stop
  int PeriodeArret = 250;        // between two stop polls
  int NbPollsArret = 80;         // stop polls before giving up
  int AttenteRedemarrage = 500;  // between the stop and the connection of a restart
};

struct TDelaisMoteur {
  TDelaisRecupVideo DelaisRecupVideo;
  TDelaisHttp DelaisHttp;
  TDelaisAxis DelaisAxis;
  TDelaisRtsp DelaisRtsp;
  TDelaisPtz DelaisPtz;
  TDelaisDistrib DelaisDistrib;
  TDelaisRecupAudio DelaisRecupAudio;
  TDelaisAnalyse DelaisAnalyse;
  TDelaisAnaSimplifiee DelaisAnaSimplifiee;
  TDelaisAffichage DelaisAffichage;
  TDelaisApercu DelaisApercu;
};

extern TDelaisMoteur DelaisMoteur;
