// The viewer's site model and channel records.
//
// Everything the viewer can show lives in process-wide tables: the cameras the operator may
// see (CamerasSites), the predefined screens (Ecrans), the maps (Plans), the sites of a
// multi-site client and the zone table of a multi-zone client. The site model construction
// fills them from the record files of the data folder; the camera tree, the mosaic and the
// alarm handlers read them, on the main thread only. Beside them lie the 17 channel records
// (tiles 0..15 and the preview channel 16) of the channel set (channel_set.h), each read and
// written only under its channel lock, and the playback cursor and speed, under VerrouGlobal.
//
// Texts are zero-terminated code page 1252 strings in fixed arrays: a text of at most n
// characters takes n + 1 bytes. CopieTexte keeps that limit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "suite/records/map.h"         // kNbMaxBoutonsPlan
#include "suite/records/monitoring.h"  // kNbMaxEcrans
#include "suite/records/user.h"

inline constexpr int kNbVoies = 17;       // tiles 0..15 and the preview channel 16
inline constexpr int kVoieVignette = 16;  // preview channel of the thumbnail and search
inline constexpr int kNbTuilesMax = 16;
inline constexpr int kNbMaxCamerasSites = 2000;
// kNbMaxEcrans (100) comes from the monitoring record, whose screens become Ecrans.
inline constexpr int kNbMaxPlansVisu = 16;
inline constexpr int kNbMaxSites = 100;
inline constexpr int kNbDebutsSites = 500;  // DebutCamerasSite & co.; zone groups too
inline constexpr int kNbMaxZones = 2000;
inline constexpr int kNbIndexDroitsZones = 50;
inline constexpr std::int32_t kPortSiteDefaut = 6000;
inline constexpr int kNbMaxIconesPlan = 16;  // camera, command and state icons of a map
// kNbMaxBoutonsPlan (50 navigation buttons of a map) comes from the map record.
inline constexpr int kNbMaxEntreesBloc = 5;  // LEO registers or access controls per camera
inline constexpr std::size_t kTailleTamponImage = 15'728'694;  // 54-byte header + 5,242,880 x 3
inline constexpr std::size_t kTailleTamponSon = 16'000;
inline constexpr std::int32_t kIntervalleImageDefaut = 50;  // ms, when the file does not say

// Codecs of a camera's live and recorded streams.
inline constexpr std::int32_t kCodecMpeg4 = 0;
inline constexpr std::int32_t kCodecMjpeg = 1;
inline constexpr std::int32_t kCodecH264 = 2;

#pragma pack(push, 1)
// LEO cash registers that name a camera: 1,904 bytes, entries of 380 bytes.
struct TEntreeLEO {
  std::int32_t CodeCaisse;  // register code
  char LibelleCaisse[21];
  std::uint8_t Reserve[354];
  std::uint8_t OuvertureAuto;  // open the ticket window automatically
};
struct BlocLEO {
  std::int32_t Nb;  // 0..5; the OMC case writes its label into entry 0 without counting it
  TEntreeLEO Caisses[kNbMaxEntreesBloc];
};
// Access controls (keypads) that name a camera: 314 bytes, entries of 62 bytes.
struct TEntreeAXC {
  char Libelle[21];
  std::uint8_t Reserve[41];
};
struct BlocAXC {
  std::int32_t Nb;  // 0..5
  TEntreeAXC Acces[kNbMaxEntreesBloc];
};
#pragma pack(pop)
static_assert(sizeof(TEntreeLEO) == 380);
static_assert(sizeof(BlocLEO) == 1904);
static_assert(sizeof(TEntreeAXC) == 62);
static_assert(sizeof(BlocAXC) == 314);

// One camera as the viewer shows it; also a cell of a predefined screen and a map's camera
// icon.
struct TCameraSite {
  std::uint8_t Direct;  // reached directly, not through a recorder (screen cells only)
  char Hote[21];        // dotted address of the recorder, the site or (direct) the camera
  std::int32_t Port;    // TCP port of the recorder's video service
  char Nom[21];         // camera label, key of every recorder command; a map cell: map name
  char Site[21];        // "" for a single recorder; the zone name in ZONES mode
  std::int32_t VoieEnregistreur;  // 1-based record position in the site's camera file; 0 none
  std::int32_t CodecDirect;
  std::int32_t CodecEnregistre;  // 0 when live is motion JPEG encoded on the fly
  std::uint8_t EncodageALaVolee;
  std::uint8_t DoubleFlux;
  std::int32_t Portes[4];          // first door barrier: x1, y1, x2, y2 in percent
  std::uint8_t PtzAutorise;        // pan-tilt-zoom camera and the user holds that right
  char Login[21];                  // direct cameras only
  char MotDePasse[21];             // direct cameras only
  std::int32_t Entree;             // direct cameras only: the device's video input
  std::uint8_t Plan;               // this screen cell shows a map
  char ImagePlan[301];             // full path of the map's picture (map cells)
  char RacineEnregistrement[201];  // storage folder (CamerasSites entries only)
  std::uint8_t SonDisponible;      // audio on the camera and the user holds the sound right
  std::int32_t IdCamera;           // record id; -1 for a screen cell whose camera is on no channel
  ::BlocLEO BlocLEO;
  ::BlocAXC BlocAXC;
  std::int32_t NbMesures;       // 1 when a measuring point names the camera
  std::int32_t NbOMC;           // register code of the OMC cash register naming the camera, or 0
  char ImageBouton[21];         // map camera icons: picture file in BOUTONS
  std::uint8_t Enregistrement;  // recording, as the last events reported it
  std::int32_t CadenceEnregistrement;  // pictures per second last reported; 0 until then
};

// A predefined screen.
struct TEcran {
  char Nom[21];
  std::int32_t CodeMosaique;  // layout code 0..14
  char Site[21];
  TCameraSite Cameras[kNbTuilesMax];  // in tile order
};

// Command icon of a map: an output of an input/output device.
struct TCommandePlan {
  char Libelle[21];         // device label
  char Adresse[51];         // device address (at most 20 characters)
  std::int32_t Modele;      // device model index
  std::uint32_t IdCamera;   // camera of a camera-hosted device
  std::int32_t Sortie;      // output number, from 1
  std::uint8_t Stable;      // 1 on/off switch, 0 pulse
  std::int32_t Duree;       // pulse length in seconds
  std::uint8_t Etat;        // output state shown by the icon; 0 at construction
  std::uint8_t Enfonce;     // pulse: pressed and not yet released
  std::int32_t HeureAppui;  // pulse: time of the press in seconds
};

// State icon of a map: an input of a device.
struct TEtatPlan {
  char Libelle[21];
  char Adresse[51];  // at most 20 characters
  std::uint32_t IdPeripherique;
  std::int32_t Entree;  // input number, from 1
  std::uint8_t Etat;    // 0 at construction
};

inline constexpr std::uint8_t kBoutonPlanOuvrePlan = 1;  // open the target map
inline constexpr std::uint8_t kBoutonPlanPreset = 2;     // send the target camera to a preset

// Navigation button of a map.
struct TBoutonPlan {
  std::uint8_t Genre;     // kBoutonPlanOuvrePlan or kBoutonPlanPreset
  char Image[21];         // picture file in BOUTONS
  std::uint8_t Preset;    // 1..16
  std::uint32_t IdCible;  // map id or camera id
  char Libelle[51];       // caption
};

// A map of the site model (only maps holding at least one icon or button are kept).
struct TPlanVisu {
  std::uint32_t Id;
  char Nom[21];
  char Image[301];  // picture path
  std::int32_t NbCameras;
  TCameraSite Cameras[kNbMaxIconesPlan];
  std::int32_t CamerasX[kNbMaxIconesPlan], CamerasY[kNbMaxIconesPlan];  // percent
  std::int32_t NbCommandes;
  TCommandePlan Commandes[kNbMaxIconesPlan];
  std::int32_t CommandesX[kNbMaxIconesPlan], CommandesY[kNbMaxIconesPlan];
  std::int32_t NbEtats;
  TEtatPlan Etats[kNbMaxIconesPlan];
  std::int32_t EtatsX[kNbMaxIconesPlan], EtatsY[kNbMaxIconesPlan];
  char Site[21];
  std::int32_t NbLiens;
  TBoutonPlan Liens[kNbMaxBoutonsPlan];
  std::int32_t LiensX[kNbMaxBoutonsPlan], LiensY[kNbMaxBoutonsPlan];
  std::uint8_t AlarmesCameras[kNbMaxIconesPlan];    // alarm flag per camera icon
  std::uint8_t AlarmesAffichees[kNbMaxIconesPlan];  // state last drawn per camera icon
};

// One zone camera of a multi-zone client (one line of zones.ini).
struct TZone {
  char NomZone[21];
  char Adresse[21];  // recorder address; consecutive equal addresses form one group
  std::int32_t Port;
  std::int32_t IndexDroits;  // 0..49
  char NomCamera[21];
  std::int32_t Codec;  // live and recorded
  std::int32_t Actif;  // non-zero: may be shown live
  std::int32_t DoubleFlux;
  std::int32_t Ptz;
  std::int32_t Son;
  char RacineEnregistrement[201];
  std::int32_t IdCamera;
  std::int32_t ValeurZone;
};

// A channel: the identity and state of what one tile shows, shared by the main thread and the
// channel's workers under its channel lock.
struct TVoie {
  std::uint8_t MajTitre;     // the tile title received the camera name
  std::uint8_t Comparaison;  // lent to the comparison dialog, or playing a film
  std::uint8_t DirectActif;  // live display wanted
  std::uint8_t LectureActive;
  std::uint8_t LecturePause;
  std::uint8_t PasSuivant;     // one-shot step requests, cleared by the playback threads
  std::uint8_t TicketSuivant;  // ... to the ticket, keypad and measure playback threads
  std::uint8_t PasPrecedent;
  std::uint8_t LectureReduite;   // reduced slow-link playback wanted
  std::uint8_t RelanceDecodeur;  // stream error: the display timer reconnects every channel
  std::uint8_t DecodeurDirectOuvert;
  std::uint8_t DecodeurLectureOuvert;
  char Hote[21];
  std::int32_t Port;
  char NomCamera[21];  // key of every recorder command; a map tile holds the map's name
  char Site[21];
  std::int32_t VoieEnregistreur;  // -1: free channel
  std::int32_t CodecDirect;
  std::int32_t CodecEnregistre;
  std::uint8_t EncodageALaVolee;
  std::uint8_t DoubleFlux;
  std::int32_t Portes[4];
  std::uint8_t SonDisponible;
  std::uint8_t SonActif;
  std::uint8_t TuilePlan;  // the tile shows a map
  char CheminPlan[201];    // map picture of a map tile, or the comparison's film path
  std::uint8_t ChargerPlan;
  std::uint8_t* TamponImage;  // kTailleTamponImage bytes (none in DirectX mode)
  std::int32_t LongueurImageDirect;
  std::uint8_t* ImageDirect;        // starts equal to TamponImage
  std::uint8_t* ImageDirectSauvee;  // live picture kept aside while playback uses the buffer
  std::uint8_t* TamponSon;          // kTailleTamponSon bytes
  std::int32_t RemplissageSon;
  std::uint8_t RelanceSon;  // read and cleared by the sound output thread
  std::uint8_t NouvelleImageDirect;
  std::uint8_t NouvelleImageLecture;
  std::int32_t EmplacementAffichage;  // tile on which the channel is drawn; -1 none
  std::int32_t CompteurMouvement;
  // Detections of the playback picture analysis.
  std::int32_t NbDetections;  // at most 10
  std::uint8_t NouvelleDetection;
  std::int32_t DetectionX[10], DetectionY[10];
  std::int32_t HauteurAnalyse, LargeurAnalyse;
  std::int32_t HeureMouvement;  // seconds since 1970
  std::int32_t CompteurObjet;   // suspicious object: number of points
  std::int32_t ObjetX[10], ObjetY[10];
  std::int32_t ObjetHauteurRef, ObjetLargeurRef;
  std::int32_t HeureObjet;
  std::int32_t CompteurSensInterdit;
  std::int32_t HeureSensInterdit;
  std::int32_t NbPointsSensInterdit;
  std::int32_t SensInterditX[10], SensInterditY[10];
  std::int32_t SensInterditHauteurRef, SensInterditLargeurRef;
  std::uint8_t Defaut;
  std::uint8_t PasDeSignal;
  std::uint8_t Enregistrement;
  std::uint8_t AlarmeExterne;
  std::uint8_t EnregistrementCoupe;   // manual stop requested
  std::uint8_t EnregistrementManuel;  // manual start requested
  std::uint8_t PtzAutorise;
  // Pending commands for the channel's transport thread: the writer sets the values, then the
  // flag, under the channel lock; the thread copies the values and clears the flag under it.
  std::uint8_t DemandeIO;  // "CMD_IO;%d;%d;%d;"
  std::int32_t SortieIO, EtatIO;
  std::uint8_t DemandeIsinIO;  // "CMD_ISIN_IO;%d;%d;%d;"
  std::int32_t SortieIsinIO, EtatIsinIO;
  std::uint8_t DemandeTovIO;  // "CMD_TOV_IO;%d;%d;%d;"
  std::int32_t SortieTovIO, EtatTovIO;
  std::uint8_t DemandeNetIO;  // "CMD_NETIO;%.20s;%d;%d;%d;"
  std::int32_t SortieNetIO, EtatNetIO;
  char PeripheriqueNetIO[21];
  std::int32_t ValeurNetIO;
  std::uint8_t DemandeMvt;  // "MVT;%.20s;X=%d;Y=%d;H=%d;W=%d;"
  std::uint8_t DemandeStp;  // "STP;%.20s;"
  std::uint8_t DemandePtz;  // "PTZ;%.20s;X=%d;Y=%d;H=%d;W=%d;"
  std::int32_t ZoneX, ZoneY, ZoneH, ZoneW;
  std::uint8_t DemandeZoomMoins;  // "ZOO;%.20s;M;"
  std::uint8_t DemandeZoomPlus;   // "ZOO;%.20s;P;"
  std::uint8_t DemandeGpr;        // "GPR;%.20s;%d;"
  std::uint8_t DemandeSpr;        // "SPR;%.20s;%d;"
  std::int32_t NumeroPreset;      // counted from 0
  std::uint8_t DemandeRnd;        // "RND;%.20s;%d;"
  std::int32_t EtatRondes;
  std::uint8_t DemandeRef;          // "REF;%.20s;"
  std::uint8_t DemandeEnrOui;       // "ENR;%.20s;OUI;"
  std::uint8_t DemandeEnrNon;       // "ENR;%.20s;NON;"
  std::uint8_t DemandeVisuNormal;   // "VISU;%.20s;NORMAL;"
  std::uint8_t DemandeVisuMasquer;  // "VISU;%.20s;MASQUER;"
  std::uint8_t DemandeVisuMontrer;  // "VISU;%.20s;MONTRER;"
  char RacineEnregistrement[201];   // copied from the camera entry when playback starts
  double DebutLecture;              // start time of the played file
  double PositionMinute;            // playback position in the minute, percent
  std::uint8_t MinuteTerminee;      // the playback thread finished its minute (or failed)
  // The tile's recorder could not give the cursor's minute (no connection, or the minute's
  // data broke off); cleared as soon as it answers again, and by Play and Stop.
  std::uint8_t EnregistreurInjoignable;
  std::int32_t IntervalleImage;     // ms between two played pictures
  std::int32_t DureePas;            // ms advanced by a step request
  std::int32_t LargeurJPEGDirect, HauteurJPEGDirect;  // 0 until known
  std::int32_t LargeurJPEG, HauteurJPEG;
  // Flags of the playback and search dialogs.
  std::uint8_t DemandeImageFixe;
  std::uint8_t AfficheImageFixe;
  std::uint8_t ImageVersRecherche;
  std::uint8_t AnalyseVersRecherche;
  std::int32_t IdCamera;  // -1: none
  std::int32_t CompteursTransport[2];
  ::BlocLEO BlocLEO;
  ::BlocAXC BlocAXC;
  std::int32_t NbMesures;
  std::int32_t NbImagesMesure;  // display-rate statistics
  std::int32_t ImagesParSeconde;
  std::int32_t DebutMesure;        // process clock in ms when counting started
  std::uint8_t NouvelleConnexion;  // set by the transport thread, cleared by the decoder
  std::int32_t NbOMC;
};

struct TCurseurMagneto {
  char Date[21];  // "dd-mm-yyyy"
  std::int32_t Heure;
  std::int32_t Minute;
  std::int32_t Seconde;
};

// The site model: what the viewer can show and who may see it, built by the site model
// construction (site_construction.h) on the main thread and read there; NbTuiles is also read
// by the worker threads. One per process (ModeleSites), made at start: its member defaults
// are the start values (the tables zeroed, every site port kPortSiteDefaut). The tables are
// large (about 12 MB): a test makes a fresh one on the heap.
struct TModeleSites {
  // How the model is built, from the command line: one sub-folder of data per site, or the
  // zones' cameras and rights.
  std::uint8_t ModeMulti = 0;  // multi-site client ("MULTI")
  std::uint8_t ModeZones = 0;  // multi-zone client ("ZONES")
  TCameraSite CamerasSites[kNbMaxCamerasSites];
  std::int32_t NbCamerasSites = 0;
  TEcran Ecrans[kNbMaxEcrans];
  std::int32_t NbEcrans = 0;
  TPlanVisu Plans[kNbMaxPlansVisu];
  std::int32_t NbPlansVisu = 0;
  std::int32_t DebutCamerasSite[kNbDebutsSites];  // in ZONES mode: by zone group
  std::int32_t DebutEcransSite[kNbDebutsSites];
  std::int32_t DebutPlansSite[kNbDebutsSites];

  // Sites of a multi-site client (sites.ini).
  std::int32_t NbSites = 0;  // 1..100 in MULTI mode (0 without a valid list), 1 otherwise
  char NomsSites[kNbMaxSites][21];
  char AdressesSites[kNbMaxSites][21];
  std::array<std::int32_t, kNbMaxSites> PortsSites = PortsSitesParDefaut();

  // Zones of a multi-zone client (zones.ini); Zones exists in ZONES mode only.
  TZone* Zones = nullptr;
  std::int32_t NbZones = 0;
  char AdresseServeurDroits[80];
  std::uint8_t DroitLiveZones = 0;
  std::uint8_t DroitMagnetoZones = 0;
  std::uint8_t AutorisationsZones[kNbIndexDroitsZones];

  // Session: the logged-in user's record decides what the model holds.
  TParamUtilisateur UtilisateurCourant;
  std::uint8_t ConnexionAnonyme = 0;  // no named user: every camera right is granted

  // The single recorder's address, then its dotted form once the site model resolved it (at
  // most 40 characters).
  char AdresseEnregistreur[41];
  // Text of the multi-zone client's label, also put into LabelMultiZones when given.
  std::string TexteMultiZones;

  // Tiles of the layout: 0 while the model is rebuilt, then 1..16.
  std::int32_t NbTuiles = 0;

  // The site tables before reading sites.ini: no site, empty names and addresses, port 6000.
  void InitialiseSites();
  // Empties the model before a rebuild: no camera, screen or map, NbTuiles 0.
  void Vide();

  // The next entry of a table, zeroed and counted, or null when the table is full.
  TCameraSite* NouvelleCameraSite();
  TEcran* NouvelEcran();
  // Maps are kept only when they hold something: the entry after the last kept map, zeroed
  // (null when 16 are kept), then GardePlanVisu keeps it when it has an icon or a button.
  TPlanVisu* PlanVisuEnConstruction();
  bool GardePlanVisu();

  // The zone table of ZONES mode: zeroed, NbZones 0; false when it cannot be allocated.
  bool AlloueZones();
  void LibereZones();

 private:
  // Not a constant expression, so that the process's model stays in zeroed memory.
  static std::array<std::int32_t, kNbMaxSites> PortsSitesParDefaut();
};

// The viewer's site model, made at start.
extern TModeleSites ModeleSites;

// The playback session's position, speed and running flag: the playback panel sets them, the
// playback threads (and the player's) read them. One per process.
struct TLectureMagneto {
  TCurseurMagneto CurseurMagneto{};  // under VerrouGlobal
  double VitesseMagneto = 1.0;       // under VerrouGlobal
  // Playback is running (no map selection); main thread, set and cleared by the playback panel.
  std::uint8_t LectureEnCours = 0;
};
extern TLectureMagneto LectureMagneto;

// Under VerrouGlobal.
extern std::uint8_t ArretGeneral;  // every worker loop ends when it reads it set

// Copies at most taille - 1 bytes of a text (up to its first zero) and ends it with a zero.
void CopieTexte(char* destination, std::size_t taille, std::string_view source);
template <std::size_t N>
void CopieTexte(char (&destination)[N], std::string_view source) {
  CopieTexte(destination, N, source);
}

// Tiles of a mosaic layout code 0..14 (16, 9, 4, 7, 6, 1, 13, 8, 2, 3, 8, 1, 2, 5, 2); 0 for
// any other code.
std::int32_t NbTuilesMosaique(std::int32_t codeMosaique);

// Rights index of a zone from its zones.ini value: value - 1, and 49 for a value outside
// 1..50.
std::int32_t IndexDroitsZone(std::int32_t valeur);

// A channel record in its free state: everything zero, no camera (VoieEnregistreur and
// IdCamera -1), on no tile, default picture interval; its buffers are left as they are.
void InitialiseVoie(TVoie& voie);
