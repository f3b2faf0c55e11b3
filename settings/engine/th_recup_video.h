// Acquisition thread of one engine slot: keeps the connection to one camera and appends every
// compressed stream byte it receives to the slot's fresh-frame buffer, which the distribution
// thread empties for the analysis. The object is also the slot's shared record: the
// distribution, audio, analysis, pan-tilt-zoom and display threads, the preview link and the
// detection pages read and write its fields under the locks named with each field.
//
// The transports themselves (HTTP stream, picture pull with a login cookie, RTSP session, the
// camera stream library's session), the pan-tilt-zoom sender and the audio thread live in
// their own modules. The loop reaches them through the virtual hooks below, whose default
// versions call the functions installed in ProtocolesAcquisition (nothing when none is
// installed: the pass then ends at once, as for a codec that no transport serves).
//
// Locks: the fresh-frame buffer, its fill count, the picture count, the analysis input counts
// and the audio buffer are touched only under the slot lock (VerrouCamera, which is the
// program's data lock). The stop flag is read and Arrete is written under the thread lock.
// Flags that the loop polls without a lock are atomics.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "platform/net/udp_socket.h"
#include "platform/thread/thread.h"
#include "suite/records/camera.h"
#include "settings/engine/base64.h"
#include "settings/engine/engine_delays.h"
#include "settings/engine/engine_threads.h"
#include "settings/engine/model_catalogue.h"
#include "settings/engine/request_fields.h"

// The time in seconds that the acquisition's timers count in (connection and silence limits,
// pan-tilt-zoom repeats).
inline std::int32_t Maintenant() { return static_cast<std::int32_t>(std::time(nullptr)); }

// Codec numbers of the camera record.
inline constexpr std::int32_t kCompressionMp4 = 0;
inline constexpr std::int32_t kCompressionMjpeg = 1;
inline constexpr std::int32_t kCompressionH264 = 2;

// Protocol codes of the model catalogue used by the dispatch.
inline constexpr std::int32_t kProtocoleH264Rtsp = 1;
inline constexpr std::int32_t kProtocoleH264RtspBrickcom = 2;
inline constexpr std::int32_t kProtocoleH264RtspDynlan = 3;
inline constexpr std::int32_t kProtocoleH264Axis = 4;
inline constexpr std::int32_t kProtocoleH264Cgi = 5;
inline constexpr std::int32_t kProtocoleMp4Rtsp = 1;  // 1..10: the RTSP variants
inline constexpr std::int32_t kProtocoleMp4RtspDigitus = 5;
inline constexpr std::int32_t kProtocoleMp4RtspEneoV2 = 8;
inline constexpr std::int32_t kProtocoleMp4RtspIvs = 10;
inline constexpr std::int32_t kProtocoleMp4Cgi = 11;
inline constexpr std::int32_t kProtocoleMp4CgiRtp = 12;
inline constexpr std::int32_t kProtocoleMp4Direct = 13;
inline constexpr std::int32_t kProtocoleMjpegCgi = 1;  // also "CGI_PHOTO"
inline constexpr std::int32_t kProtocoleMjpegCgiSanyo = 2;
inline constexpr std::int32_t kProtocoleMjpegDirect = 3;
inline constexpr std::int32_t kProtocoleMjpegRtspPlanet = 4;  // 4..8: the RTSP variants
inline constexpr std::int32_t kProtocoleMjpegRtspEneoV2 = 8;

// Buffer sizes of the settings mode (the largest camera).
inline constexpr std::int32_t kCapaciteImageReglage = 4194304;
inline constexpr std::int32_t kTailleBufferTravailReglage = 4194304;
inline constexpr std::int32_t kTailleImageReglage = 15728694;
// Capacity of the analysis input BufferAnalyse (allocated by the analysis thread).
inline constexpr std::int32_t kTailleBufferAnalyse = 16777216;
// UDP port of the RTP stream of RTSP cameras streaming over UDP.
inline constexpr std::int32_t kPortRtpReglage = 55555;

// Parameter block of the constructor, filled by the start-up from camera record 0 (see
// RemplitParamRecupVideo). Its layout is the in-memory one of the original block: every
// 32-bit field starts on a multiple of 4, the gaps are spelled out.
#pragma pack(push, 1)
struct TParamRecupVideo {
  char NomCamera[31];
  std::uint8_t Alignement0[1];
  std::int32_t NoCamera;  // engine slot
  std::uint8_t Octet1;    // read by nobody
  std::uint8_t Alignement1[3];
  std::int32_t Modele;       // model index into the catalogue
  std::int32_t Compression;  // 0 MPEG-4, 1 motion-JPEG, 2 H.264
  std::int32_t Voie;         // camera input + 1
  char AdresseIp[41];        // name or address as stored in the record
  char Login[21];
  char MotDePasse[21];
  std::uint8_t Octet2;  // stays zero
  char RepertoireStockage[201];
  std::uint8_t AnalyseMouvement;
  std::uint8_t DetectionSimplifiee;
  std::uint8_t Alignement2[1];
  std::int32_t SensibiliteMouvement;  // as set on the page: the object keeps 100 - value
  std::int32_t SeuilMouvement;
  std::uint8_t AnalyseObjet;
  std::uint8_t Alignement3[3];
  std::int32_t SensibiliteObjet;
  std::uint8_t AnalyseSensInterdit;
  std::uint8_t Alignement4[3];
  std::int32_t SensibiliteSensInterdit;
  std::int32_t SeuilSensInterdit;
  std::uint8_t PorteActive[4];
  std::int32_t TypePorte[4];
  TPointImage PointsPorte[4][3];
  std::uint8_t Tracking;
  std::uint8_t Alignement5[3];
  std::int32_t ZoomTracking;
  std::int32_t DureeTracking;
  std::int32_t JoursStockage;
  std::int32_t DelaiApparition;
  std::int32_t DelaiDisparition;
  std::int32_t DureePostAlarme;
  char AdresseAlarme[21];
  std::uint8_t EntreeAlarme;
  std::uint8_t AlarmeSiFermee;
  std::uint8_t Alignement6[1];
  std::int32_t PortHttp;
  std::int32_t PortRtsp;
  std::int32_t PortRtp;
  std::int32_t NbPointsZone[4];
  TPointImage PointsZone[4][20];
  std::uint8_t ZoneExclusion;
  std::uint8_t ZoneActive[4];
  std::uint8_t ZonesActives;
  std::uint8_t SonCamera;
  std::uint8_t SonLocal;
  std::uint8_t ModeReglage;
  std::uint8_t Alignement7[3];
  // Multi-camera configuration, zero in this program.
  std::int32_t NbCamerasMulti;
  std::int32_t CamerasMulti[5];
  std::int32_t Multi1;
  std::uint8_t DoubleFlux;  // second stream on
  std::uint8_t Multi2;
  std::uint8_t Alignement8[2];
  std::int32_t CodecSecondFlux;
  std::int32_t CadenceImages;  // frames per second
  std::int32_t CadenceFlux;    // frame rate of the stream requests
  std::int32_t Multi3;
  std::int32_t NbTextesMulti;
  char TextesMulti[5][21];
  std::uint8_t Alignement9[3];
  std::int32_t Multi4;
  char TexteMulti[21];
  std::uint8_t Multi5;
  std::uint8_t Alignement10[2];
  std::int32_t Multi6;
};
#pragma pack(pop)

static_assert(sizeof(TParamRecupVideo) == 1408);
static_assert(offsetof(TParamRecupVideo, NoCamera) == 32);
static_assert(offsetof(TParamRecupVideo, Modele) == 40);
static_assert(offsetof(TParamRecupVideo, Compression) == 44);
static_assert(offsetof(TParamRecupVideo, Voie) == 48);
static_assert(offsetof(TParamRecupVideo, AdresseIp) == 52);
static_assert(offsetof(TParamRecupVideo, Login) == 93);
static_assert(offsetof(TParamRecupVideo, MotDePasse) == 114);
static_assert(offsetof(TParamRecupVideo, RepertoireStockage) == 136);
static_assert(offsetof(TParamRecupVideo, AnalyseMouvement) == 337);
static_assert(offsetof(TParamRecupVideo, DetectionSimplifiee) == 338);
static_assert(offsetof(TParamRecupVideo, SensibiliteMouvement) == 340);
static_assert(offsetof(TParamRecupVideo, SensibiliteObjet) == 352);
static_assert(offsetof(TParamRecupVideo, SensibiliteSensInterdit) == 360);
static_assert(offsetof(TParamRecupVideo, PorteActive) == 368);
static_assert(offsetof(TParamRecupVideo, TypePorte) == 372);
static_assert(offsetof(TParamRecupVideo, PointsPorte) == 388);
static_assert(offsetof(TParamRecupVideo, Tracking) == 484);
static_assert(offsetof(TParamRecupVideo, ZoomTracking) == 488);
static_assert(offsetof(TParamRecupVideo, JoursStockage) == 496);
static_assert(offsetof(TParamRecupVideo, DelaiApparition) == 500);
static_assert(offsetof(TParamRecupVideo, DureePostAlarme) == 508);
static_assert(offsetof(TParamRecupVideo, AdresseAlarme) == 512);
static_assert(offsetof(TParamRecupVideo, EntreeAlarme) == 533);
static_assert(offsetof(TParamRecupVideo, PortHttp) == 536);
static_assert(offsetof(TParamRecupVideo, PortRtp) == 544);
static_assert(offsetof(TParamRecupVideo, NbPointsZone) == 548);
static_assert(offsetof(TParamRecupVideo, PointsZone) == 564);
static_assert(offsetof(TParamRecupVideo, ZoneExclusion) == 1204);
static_assert(offsetof(TParamRecupVideo, ZonesActives) == 1209);
static_assert(offsetof(TParamRecupVideo, SonCamera) == 1210);
static_assert(offsetof(TParamRecupVideo, ModeReglage) == 1212);
static_assert(offsetof(TParamRecupVideo, NbCamerasMulti) == 1216);
static_assert(offsetof(TParamRecupVideo, DoubleFlux) == 1244);
static_assert(offsetof(TParamRecupVideo, CodecSecondFlux) == 1248);
static_assert(offsetof(TParamRecupVideo, CadenceImages) == 1252);
static_assert(offsetof(TParamRecupVideo, TextesMulti) == 1268);
static_assert(offsetof(TParamRecupVideo, TexteMulti) == 1380);
static_assert(offsetof(TParamRecupVideo, Multi6) == 1404);

// The start-up's filling: clears the block, then copies the fields of a camera record (a
// zeroed record when the table is empty), the slot number, RTP port 55555 and settings mode 1.
void RemplitParamRecupVideo(const TParamCamera& camera, std::int32_t slot, TParamRecupVideo& param);

// Transport chosen for a codec and the model's protocols (first matching row of the dispatch).
enum class TCheminAcquisition { Aucun, Axis, Http, PhotoCookie, Rtsp };
TCheminAcquisition CheminAcquisition(std::int32_t compression, std::int32_t protocoleH264,
                                     std::int32_t protocoleMp4, std::int32_t protocoleMjpeg);

// Picture starts in a chunk of the stream: MPEG-4 VOP start codes, H.264 start codes (a
// sequence parameter set skips the 100 bytes after it) or motion-JPEG start-of-image markers.
std::int32_t CompteDebutsImages(std::int32_t compression, const std::uint8_t* donnees,
                                std::int32_t longueur);

class TH_RecupVideo;

// Functions of the transport, pan-tilt-zoom and audio modules, installed by them (or by the
// start-up) before the acquisition objects are created; each may stay null. A session runs
// one connection on the acquisition thread and returns when the camera goes silent, fails,
// is no longer wanted (CameraInutile) or the program stops; identifiants is the credential
// text "%.20s:%.20s" of the pass.
struct TProtocolesAcquisition {
  void (*SessionAxis)(TH_RecupVideo& objet) = nullptr;
  void (*SessionHttp)(TH_RecupVideo& objet, const std::string& identifiants) = nullptr;
  void (*SessionPhotoCookie)(TH_RecupVideo& objet, const std::string& identifiants) = nullptr;
  void (*SessionRtsp)(TH_RecupVideo& objet, const std::string& identifiants) = nullptr;
  void (*OuvreUdpCgi)(TH_RecupVideo& objet) = nullptr;
  void (*ArreteFluxCgi)(TH_RecupVideo& objet) = nullptr;
  void (*EnvoieCommandePtz)(TH_RecupVideo& objet) = nullptr;
  // Creates the slot's audio thread, running (the object is complete except for its own
  // thread, which has not started yet).
  plat::Thread* (*CreeRecupAudio)(TH_RecupVideo& objet) = nullptr;
};
extern TProtocolesAcquisition ProtocolesAcquisition;

class TH_RecupVideo : public plat::Thread, public TModeleCamera {
 public:
  // Create with plat::NewThread<TH_RecupVideo>(createSuspended, idCamera, param); the block is
  // read during the call only.
  TH_RecupVideo(bool createSuspended, std::int32_t idCamera, const TParamRecupVideo& param);
  ~TH_RecupVideo() override;

  // Fills the model fields from the catalogue line (placeholders expanded with NoCamera,
  // Voie, Login, MotDePasse, CadenceImages); 0 when found, -1 otherwise (model reset). In
  // settings mode the three sizes stay those of the buffers allocated by the constructor.
  int ChargeModele(std::int32_t indexModele);
  // Expands the placeholders of a request path with this object's values.
  void RemplaceVariables(char (&chemin)[kTailleCgiModele]) const;
  // Basic authorization encoding into this object's scratch buffer (acquisition thread only).
  const char* EncodeBase64(int mode, const char* texte) {
    return TamponBase64.EncodeBase64(mode, texte);
  }

  // Asks the loop to drop its camera: clears the connection and analysis switches, empties
  // the read count and (under the slot lock) the audio buffer, then waits DelaisRecupVideo.Raz.
  void RazCamera();
  // Counts the picture starts and appends the chunk whole to ImageFraiche under the slot lock
  // when it fits strictly below the capacity (dropped otherwise; the count is kept either way).
  void AjouteDonnees(const std::uint8_t* donnees, std::int32_t longueur);
  // True when the loop must drop or not open its connection.
  bool CameraInutile() const;
  // The per-thread log (switched off like every engine log).
  void EcritLog(const std::string& texte) const;

  // Transport hooks (see TProtocolesAcquisition).
  virtual void SessionAxis();
  virtual void SessionHttp(const std::string& identifiants);
  virtual void SessionPhotoCookie(const std::string& identifiants);
  virtual void SessionRtsp(const std::string& identifiants);
  virtual void OuvreUdpCgi();
  virtual void ArreteFluxCgi();
  virtual void EnvoieCommandePtz();

  // Empties ImageFraiche under the slot lock (the fault steps of the transports); nothing when
  // the lock cannot be taken.
  void VideImageFraiche();

  // Capacity actually allocated for ImageFraiche.
  std::int32_t CapaciteAllouee() const { return capaciteAllouee_; }

  // --- Identity and connection (constructor; preview link under the data lock) ---
  std::int32_t NoCamera = 0;
  std::int32_t IdCamera = 0;
  char NomCamera[31] = {};
  std::int32_t Compression = 0;
  std::int32_t CadenceImages = 0;
  std::int32_t Voie = 0;
  char AdresseIp[41] = {};  // dotted IPv4 or empty
  char Login[21] = {};
  char MotDePasse[21] = {};
  std::int32_t PortHttp = 0;
  std::int32_t PortRtsp = 0;
  std::int32_t PortRtp = 0;
  char RepertoireStockage[201] = {};
  std::uint8_t ModeReglage = 0;
  // Second-stream fields of the block (zero in this program; read by the placeholders).
  std::uint8_t DoubleFlux = 0;
  std::int32_t CodecSecondFlux = 0;
  std::int32_t CadenceFlux = 0;
  // Copies of block fields that nothing reads in this program.
  std::int32_t JoursStockage = 0;
  std::int32_t DureePostAlarme = 0;
  std::int32_t DureeAlarme = 0;
  std::int32_t DureeAlarmeSuivante = 0;
  char AdresseAlarme[21] = {};
  std::uint8_t EntreeAlarme = 0;
  std::uint8_t AlarmeSiFermee = 0;

  // --- Control and state ---
  std::atomic<std::uint8_t> AcquisitionActive{0};
  std::atomic<std::uint8_t> DemandeConnexion{0};
  std::atomic<std::uint8_t> Arrete{0};  // written under the thread lock
  std::atomic<std::uint8_t> Defaut{0};
  std::atomic<std::int32_t> DerniereReception{0};  // seconds of time()
  std::atomic<std::int32_t> DebutConnexion{0};
  std::atomic<std::uint8_t> ModeAxis{0};
  plat::Thread* ThSon = nullptr;  // the audio thread, owned

  // --- Transport state (transport modules) ---
  int SocketUdpCgi = -1;
  std::int32_t EtatRtsp = 0;
  std::int32_t NumeroCSeq = 0;
  std::int32_t NumeroSession = 0;
  char LigneSession[81] = {};
  std::int32_t PortRtcpServeur = 0;
  std::int32_t LecturesVides = 0;
  std::unique_ptr<std::uint8_t[]> BufferLecture;  // TailleBufferTravail bytes
  std::atomic<std::int32_t> LongueurLecture{0};   // also cleared by RazCamera
  std::unique_ptr<std::uint8_t[]> BufferAssemblage;
  std::int32_t LongueurAssemblage = 0;
  TTamponBase64 TamponBase64;
  char LigneCookie[81] = {};
  // Refusals of requests whose fields hold a line end: the credentials (every pass) and the
  // request paths of the model (each transport), each reported once per series.
  TControleRequetes ControleIdentifiants;
  TControleRequetes ControleChemins;
  // RTP and RTCP over UDP of RTSP cameras (acquisition thread only): rebound by every UDP-mode
  // connection, left open in between, closed with the object.
  plat::net::UdpSocket SocketRtp;
  plat::net::UdpSocket SocketRtcp;
  plat::net::UdpSocket SocketRapportRtcp;

  // --- Frame hand-off (slot lock) ---
  std::unique_ptr<std::uint8_t[]> ImageFraiche;  // CapaciteImage bytes
  std::int32_t TailleImageFraiche = 0;
  std::int32_t CompteurImages = 0;

  // --- Distribution (slot lock) ---
  std::uint8_t* BufferAnalyse = nullptr;  // kTailleBufferAnalyse bytes, owned by the analysis
  std::int32_t TailleBufferAnalyse = 0;
  std::int32_t NbImagesAnalyse = 0;

  // --- Audio (slot lock) ---
  std::uint8_t* BufferSon = nullptr;  // owned by the audio thread
  std::int32_t TailleSon = 0;
  std::int32_t CompteurSon = 0;
  std::uint8_t SonCamera = 0;
  std::uint8_t SonLocal = 0;

  // --- Pan-tilt-zoom requests (sender on this thread, requests from the analysis) ---
  std::atomic<std::uint8_t> RetourPresetArme{0};
  std::atomic<std::int32_t> RetourPresetDelai{0};
  std::atomic<std::int32_t> RetourPresetDepart{0};
  std::atomic<std::uint8_t> DemandeCible{0};
  std::atomic<std::uint8_t> DemandeMouvement{0};
  std::atomic<std::uint8_t> DemandeArret{0};
  std::atomic<std::int32_t> CibleX{0};
  std::atomic<std::int32_t> CibleY{0};
  std::atomic<std::int32_t> CibleHauteur{0};
  std::atomic<std::int32_t> CibleLargeur{0};
  std::atomic<std::uint8_t> DemandeZoomPlus{0};
  std::atomic<std::uint8_t> DemandeZoomMoins{0};
  std::atomic<std::uint8_t> PauseTracking{0};
  std::atomic<std::int32_t> DebutPause{0};
  std::atomic<std::uint8_t> MouvementEnCours{0};
  std::atomic<std::uint8_t> ZoomEnCours{0};
  std::atomic<std::int8_t> CodeArretPtz{0};
  std::atomic<std::uint8_t> DemandeMemoPreset{0};
  std::atomic<std::uint8_t> DemandePreset{0};
  std::atomic<std::int32_t> IndicePreset{0};
  std::atomic<std::int32_t> DelaiRetourPreset{0};

  // --- Analysis settings and state (pages and preview link under the data lock) ---
  std::atomic<std::uint8_t> AnalyseMouvement{0};
  std::atomic<std::uint8_t> AnalyseObjet{0};
  std::atomic<std::uint8_t> AnalyseSensInterdit{0};
  std::atomic<std::uint8_t> DetectionSimplifiee{0};
  std::atomic<std::uint8_t> MouvementDetecte{0};
  std::atomic<std::uint8_t> ApprendreReference{0};
  std::int32_t SensibiliteMouvement = 1;  // 100 - page value, at least 1
  std::int32_t SeuilMouvement = 0;
  std::int32_t SensibiliteObjet = 1;
  std::int32_t DelaiApparition = 0;
  std::int32_t DelaiDisparition = 0;
  std::int32_t SensibiliteSensInterdit = 1;
  std::int32_t SeuilSensInterdit = 0;
  std::atomic<std::uint8_t> Tracking{0};
  std::int32_t ZoomTracking = 0;
  std::int32_t DureeTracking = 0;
  std::atomic<std::uint8_t> TrackingEnCours{0};
  std::int32_t NiveauZoom = 0;
  std::int32_t DebutTracking = 0;
  std::int32_t NbPointsZone[4] = {};
  TPointImage PointsZone[4][20] = {};
  std::uint8_t ZoneExclusion = 0;
  std::uint8_t ZoneActive[4] = {};
  std::uint8_t ZonesActives = 0;
  std::uint8_t PorteActive[4] = {};
  std::int32_t TypePorte[4] = {};
  TPointImage PointsPorte[4][3] = {};
  // Door lines and followed blobs of the door step (analysis thread only; doors.h).
  std::int32_t ModePorte[4] = {};
  double PentePorte[4] = {};
  double OrdonneePorte[4] = {};
  std::int32_t XCourant[4] = {};
  std::int32_t YCourant[4] = {};
  std::int32_t XPrecedent[4] = {};
  std::int32_t YPrecedent[4] = {};

 protected:
  void Execute() override;
  // Ends the loop and waits for it; a derived class whose hooks use its own members calls it
  // in its destructor.
  void ArreteThread();

 private:
  // One pass of the loop after the stop-flag check.
  void Passe();
  void PasseInactive();

  std::int32_t capaciteAllouee_ = 0;
  std::int32_t tailleTravailAllouee_ = 0;
  std::int32_t tailleImageReglage_ = 0;
};
