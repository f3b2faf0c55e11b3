/*
 * Runs the acquisition of one camera slot, from its stored record to the bytes waiting for
 * distribution. RemplitParamRecupVideo turns the record into parameters; the constructor copies
 * them, loads the model and allocates the buffers. Execute then repeats Passe, which takes a
 * snapshot of the settings, decides whether the camera is needed and hands control to one
 * transport hook of ProtocolesAcquisition, a null hook doing nothing. AjouteDonnees counts the
 * picture starts in received bytes and appends the bytes to ImageFraiche under the slot lock. The
 * audio hook must be installed before an object is built, because the constructor calls it.
 */
#include "settings/engine/th_recup_video.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <thread>

#include "suite/rotating_log.h"
#include "suite/text_helpers.h"
#include "settings/engine/engine_globals.h"

TProtocolesAcquisition ProtocolesAcquisition;

namespace {

// "%.*s" into a fixed field: at most max characters, always terminated.
template <std::size_t N>
void CopieTexte(char (&destination)[N], const char* source, int max) {
  std::snprintf(destination, N, "%.*s", max, source);
}

// A text field of a record, read as at most max characters even when it is not terminated.
template <std::size_t N, std::size_t M>
void CopieChamp(char (&destination)[N], const char (&source)[M], int max) {
  // Three limits apply: the source's size, max, and the destination less its terminator. The index
  // is tested before the character is read, so an unterminated source is not read past its end. A
  // 25-character text with max 20 gives its first 20 characters.
  const std::size_t limite = std::min<std::size_t>(M, static_cast<std::size_t>(max));
  std::size_t n = 0;
  while (n < limite && n + 1 < N && source[n] != 0) ++n;
  std::memcpy(destination, source, n);
  destination[n] = 0;
}

// Sensitivities are kept as 100 minus the page's value, never below 1.
std::int32_t Sensibilite(std::int32_t valeur) {
  // Computed in 64 bits because 100 minus a very negative value would overflow 32. A page value of
  // 30 gives 70; 120 gives -20, which is raised to 1.
  const std::int64_t s = 100 - static_cast<std::int64_t>(valeur);
  return s < 1 ? 1 : static_cast<std::int32_t>(std::min<std::int64_t>(s, INT32_MAX));
}

void Attente(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool EntreBornes(std::int32_t v, std::int32_t min, std::int32_t max) {
  return v >= min && v <= max;
}

}  // namespace

void RemplitParamRecupVideo(const TParamCamera& camera, std::int32_t slot,
                            TParamRecupVideo& param) {
  // Fields not assigned below stay 0, among them the three analysis switches and the doors: an
  // object built from these parameters starts with no analysis running.
  std::memset(&param, 0, sizeof param);
  CopieChamp(param.NomCamera, camera.Libelle, 20);
  param.NoCamera = slot;
  param.Modele = camera.Modele;
  param.Compression = camera.Compression;
  // The record counts inputs from 0 and Voie from 1, so input 0 becomes Voie 1.
  param.Voie = camera.Entree + 1;
  CopieChamp(param.AdresseIp, camera.AdresseIp, 20);
  CopieChamp(param.Login, camera.Login, 20);
  CopieChamp(param.MotDePasse, camera.MotDePasse, 20);
  CopieChamp(param.RepertoireStockage, camera.RepStockage, 200);
  param.DetectionSimplifiee = camera.MvtSimplifiee;
  param.SensibiliteMouvement = camera.MvtSensibilite;
  param.SensibiliteObjet = camera.ObjetSensibilite;
  param.SensibiliteSensInterdit = camera.SensInterditSensibilite;
  param.Tracking = camera.TrackingActif;
  param.ZoomTracking = camera.TrackingZoom;
  param.DureeTracking = camera.TrackingDuree;
  param.JoursStockage = camera.JoursStock;
  param.DelaiApparition = camera.ObjetDelaiApparition;
  param.DelaiDisparition = camera.ObjetDelaiDisparition;
  param.DureePostAlarme = camera.DureePostAlarme;
  CopieChamp(param.AdresseAlarme, camera.AdresseAlarme, 20);
  param.EntreeAlarme = camera.EntreeAlarme;
  param.AlarmeSiFermee = camera.AlarmeSiFermee;
  param.PortHttp = camera.PortHttp;
  param.PortRtsp = camera.PortRtsp;
  param.PortRtp = kPortRtpReglage;
  for (int r = 0; r < 4; ++r) {
    param.NbPointsZone[r] = camera.MvtNbPoints[r];
    for (int p = 0; p < 20; ++p) param.PointsZone[r][p] = camera.MvtPoints[r][p];
    param.ZoneActive[r] = camera.MvtRegionActive[r];
  }
  param.ZoneExclusion = camera.MvtExclusion;
  param.ZonesActives = camera.MvtParRegions;
  param.SonCamera = camera.Audio;
  // This makes the constructor use the fixed settings sizes for its buffers instead of those left
  // by the model load.
  param.ModeReglage = 1;
}

// The first matching rule wins, and the order matters because motion JPEG and H.264 are also
// tested against protocoleMp4. Motion JPEG with kProtocoleMjpegCgi goes to Http even if
// protocoleMp4 is kProtocoleMp4RtspDigitus, since the Http rule comes first. When no rule matches
// the result is Aucun, and Passe then opens no session.
TCheminAcquisition CheminAcquisition(std::int32_t compression, std::int32_t protocoleH264,
                                     std::int32_t protocoleMp4, std::int32_t protocoleMjpeg) {
  const bool mp4 = compression == kCompressionMp4;
  const bool mjpeg = compression == kCompressionMjpeg;
  const bool h264 = compression == kCompressionH264;
  if (h264 && protocoleH264 == kProtocoleH264Axis) return TCheminAcquisition::Axis;
  if (mp4 && EntreBornes(protocoleMp4, kProtocoleMp4Cgi, kProtocoleMp4Direct))
    return TCheminAcquisition::Http;
  if (mjpeg && (protocoleMjpeg == kProtocoleMjpegCgi || protocoleMjpeg == kProtocoleMjpegDirect))
    return TCheminAcquisition::Http;
  if (h264 && protocoleH264 == kProtocoleH264Cgi) return TCheminAcquisition::Http;
  if (mjpeg && protocoleMjpeg == kProtocoleMjpegCgiSanyo) return TCheminAcquisition::PhotoCookie;
  if (mp4 && EntreBornes(protocoleMp4, kProtocoleMp4Rtsp, kProtocoleMp4RtspIvs))
    return TCheminAcquisition::Rtsp;
  if (mjpeg && (protocoleMp4 == kProtocoleMp4RtspDigitus ||
                EntreBornes(protocoleMjpeg, kProtocoleMjpegRtspPlanet, kProtocoleMjpegRtspEneoV2)))
    return TCheminAcquisition::Rtsp;
  if (h264 &&
      (protocoleMp4 == kProtocoleMp4RtspEneoV2 || protocoleH264 == kProtocoleH264RtspBrickcom ||
       protocoleH264 == kProtocoleH264RtspDynlan))
    return TCheminAcquisition::Rtsp;
  return TCheminAcquisition::Aucun;
}

std::int32_t CompteDebutsImages(std::int32_t compression, const std::uint8_t* d,
                                std::int32_t longueur) {
  if (d == nullptr || longueur <= 0) return 0;
  // 64-bit indexes let a skip of up to 101 bytes run past the end of a very long block without
  // overflow.
  const std::int64_t n = longueur;
  std::int32_t compte = 0;
  std::int64_t i = 0;
  switch (compression) {
    case kCompressionMp4:
      // Stopping four bytes before the end keeps d[i + 3] inside the block. A block shorter than
      // five bytes gives a negative or zero limit, so nothing is read.
      while (i < n - 4) {
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] == 0xB6) {
          ++compte;
          i += 5;
        } else {
          ++i;
        }
      }
      break;
    case kCompressionH264:
      // A start code followed by 0x67 has 7 in its low four bits and moves i by 101; one followed
      // by 0x41 moves it by 5. Start codes inside the skipped bytes are not counted.
      while (i < n - 4) {
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) {
          ++compte;
          // A sequence parameter set is followed by its picture parameter set and the
          // picture itself: one picture for the three start codes.
          i += (d[i + 3] & 0x0F) == 7 ? 101 : 5;
        } else {
          ++i;
        }
      }
      break;
    case kCompressionMjpeg:
      // FF D8 is the JPEG start-of-image marker. Compressed JPEG data puts a 0 after an FF data
      // byte, so picture content does not imitate the marker.
      while (i < n - 2) {
        if (d[i] == 0xFF && d[i + 1] == 0xD8) {
          ++compte;
          i += 3;
        } else {
          ++i;
        }
      }
      break;
    default:
      break;
  }
  return compte;
}

TH_RecupVideo::TH_RecupVideo(bool createSuspended, std::int32_t idCamera,
                             const TParamRecupVideo& param)
    : plat::Thread(createSuspended) {
  IdCamera = idCamera;
  NoCamera = param.NoCamera;
  ModeReglage = param.ModeReglage;
  CopieChamp(Login, param.Login, 20);
  CopieChamp(MotDePasse, param.MotDePasse, 20);
  Voie = param.Voie;
  CadenceImages = param.CadenceImages;
  DoubleFlux = param.DoubleFlux;
  CodecSecondFlux = param.CodecSecondFlux;
  CadenceFlux = param.CadenceFlux;

  // The identity, credentials and stream fields above must be set first, because the ChargeModele
  // method passes them on as the model's variables.
  ChargeModele(param.Modele);
  // The fixed sizes replace the model's before the allocation below; done later, they would no
  // longer describe the memory.
  if (ModeReglage) {
    CapaciteImage = kCapaciteImageReglage;
    TailleBufferTravail = kTailleBufferTravailReglage;
    TailleImage = kTailleImageReglage;
    tailleImageReglage_ = kTailleImageReglage;
  }

  // Allocated once for the object's life; a failed allocation leaves the buffer absent and
  // its capacity 0, so that nothing is ever stored into it.
  const std::int32_t travail = std::max<std::int32_t>(TailleBufferTravail, 0);
  BufferLecture.reset(new (std::nothrow) std::uint8_t[travail > 0 ? travail : 1]);
  BufferAssemblage.reset(new (std::nothrow) std::uint8_t[travail > 0 ? travail : 1]);
  // One capacity covers both work buffers, so the failure of either makes it 0. A size of 0 still
  // allocates one byte, which keeps a null pointer as the sign of failure.
  tailleTravailAllouee_ = (BufferLecture && BufferAssemblage) ? travail : 0;
  const std::int32_t capacite = std::max<std::int32_t>(CapaciteImage, 0);
  ImageFraiche.reset(new (std::nothrow) std::uint8_t[capacite > 0 ? capacite : 1]);
  capaciteAllouee_ = ImageFraiche ? capacite : 0;
  LongueurLecture = 0;
  LongueurAssemblage = 0;
  TailleImageFraiche = 0;

  // Assigned after the model load, so that the caller's parameters have the last word over
  // anything it wrote into these fields.
  Compression = param.Compression;
  AnalyseMouvement = param.AnalyseMouvement;
  DetectionSimplifiee = param.DetectionSimplifiee;
  SensibiliteMouvement = Sensibilite(param.SensibiliteMouvement);
  SeuilMouvement = param.SeuilMouvement;
  AnalyseObjet = param.AnalyseObjet;
  SensibiliteObjet = Sensibilite(param.SensibiliteObjet);
  AnalyseSensInterdit = param.AnalyseSensInterdit;
  SensibiliteSensInterdit = Sensibilite(param.SensibiliteSensInterdit);
  SeuilSensInterdit = param.SeuilSensInterdit;
  for (int p = 0; p < 4; ++p) {
    PorteActive[p] = param.PorteActive[p];
    TypePorte[p] = param.TypePorte[p];
    for (int k = 0; k < 3; ++k) PointsPorte[p][k] = param.PointsPorte[p][k];
  }
  Tracking = param.Tracking;
  ZoomTracking = param.ZoomTracking;
  DureeTracking = param.DureeTracking;
  JoursStockage = param.JoursStockage;
  DelaiApparition = param.DelaiApparition;
  DelaiDisparition = param.DelaiDisparition;
  DureePostAlarme = param.DureePostAlarme;
  DureeAlarme = param.DureePostAlarme;
  DureeAlarmeSuivante = param.DureePostAlarme + 1;
  CopieChamp(AdresseAlarme, param.AdresseAlarme, 20);
  EntreeAlarme = param.EntreeAlarme;
  AlarmeSiFermee = param.AlarmeSiFermee;
  PortHttp = param.PortHttp;
  PortRtsp = param.PortRtsp;
  PortRtp = param.PortRtp;
  for (int r = 0; r < 4; ++r) {
    NbPointsZone[r] = param.NbPointsZone[r];
    for (int p = 0; p < 20; ++p) PointsZone[r][p] = param.PointsZone[r][p];
    ZoneActive[r] = param.ZoneActive[r];
  }
  ZoneExclusion = param.ZoneExclusion;
  ZonesActives = param.ZonesActives;
  SonCamera = param.SonCamera;
  SonLocal = param.SonLocal;
  CopieChamp(NomCamera, param.NomCamera, 30);
  CopieChamp(RepertoireStockage, param.RepertoireStockage, 200);
  AcquisitionActive = 0;  // nothing is acquired until the preview link asks
  DemandeConnexion = 0;

  char nom[sizeof param.AdresseIp];
  CopieChamp(nom, param.AdresseIp, 40);
  AdresseIp[0] = 0;
  if (nom[0] != 0) {
    char adresse[16] = {};
    // A name that does not resolve leaves AdresseIp empty, and Passe then treats the camera as
    // inactive.
    if (NomVersAdresseIp(nom, adresse) == 1) CopieTexte(AdresseIp, adresse, 40);
  }

  NumeroCSeq = 5;
  SocketUdpCgi = -1;

  // Sound is wanted from the local input, or from a camera that has it switched on and an audio
  // path. With a second stream, the thread is created only if that stream is motion JPEG.
  const bool audioVoulu = SonLocal != 0 || (SonCamera != 0 && CgiAudio[0] != 0);
  const bool fluxCompatible = DoubleFlux == 0 || CodecSecondFlux == kCompressionMjpeg;
  if (audioVoulu && fluxCompatible && ProtocolesAcquisition.CreeRecupAudio != nullptr) {
    ThSon = ProtocolesAcquisition.CreeRecupAudio(*this);
  }
}

TH_RecupVideo::~TH_RecupVideo() {
  ArreteThread();
  Attente(DelaisMoteur.DelaisRecupVideo.Destruction);
  // The audio thread's destructor joins it and writes BufferSon and TailleSon in this object, so
  // it must run while these fields still exist.
  delete ThSon;
  ThSon = nullptr;
}

void TH_RecupVideo::ArreteThread() {
  // Execute takes the thread lock on its way out, so the caller should not hold that lock while it
  // waits here.
  Terminate();
  WaitFor();
}

int TH_RecupVideo::ChargeModele(std::int32_t indexModele) {
  TVariablesModele variables;
  variables.NoCamera = NoCamera;
  variables.Voie = Voie;
  variables.Login = Login;
  variables.MotDePasse = MotDePasse;
  variables.CadenceImages = CadenceImages;
  variables.CodecSecondFlux = CodecSecondFlux;
  variables.CadenceFlux = CadenceFlux;
  const int resultat = ::ChargeModele(indexModele, variables, *this);
  // This matters for a model loaded after construction: the new model's sizes must not replace
  // those of memory that is already allocated, or the bounds checks would use the wrong limits.
  if (ModeReglage && capaciteAllouee_ > 0) {
    // The buffers keep the size they were allocated with; the sizes describe them.
    CapaciteImage = capaciteAllouee_;
    TailleBufferTravail = tailleTravailAllouee_;
    TailleImage = tailleImageReglage_;
  }
  return resultat;
}

void TH_RecupVideo::RemplaceVariables(char (&chemin)[kTailleCgiModele]) const {
  TVariablesModele variables;
  variables.NoCamera = NoCamera;
  variables.Voie = Voie;
  variables.Login = Login;
  variables.MotDePasse = MotDePasse;
  variables.CadenceImages = CadenceImages;
  variables.CodecSecondFlux = CodecSecondFlux;
  variables.CadenceFlux = CadenceFlux;
  ::RemplaceVariables(chemin, variables);
}

void TH_RecupVideo::EcritLog(const std::string& texte) const {
  EcritLogTournant(kLogRecupVideo, LogActifZorovidi.load(), NoCamera, texte);
}

// The order of the tests sets the priorities. With the acquisition active and no request or
// analysis, a camera in fault is still tried, whereas the same camera without fault is inactive.
// With the acquisition off, a fault changes nothing.
bool TH_RecupVideo::CameraInutile() const {
  if (!AcquisitionActive) return true;
  if (Defaut) return false;  // a camera in fault keeps being retried
  return !DemandeConnexion && !AnalyseMouvement && !AnalyseObjet && !AnalyseSensInterdit;
}

// Withdraws every reason to acquire, so the next Passe takes the inactive path until
// AcquisitionActive is set again. The address and credentials are kept. Setting TailleSon to 0
// also releases an audio thread that waits for its hand-off to be emptied.
void TH_RecupVideo::RazCamera() {
  AcquisitionActive = 0;
  DemandeConnexion = 0;
  AnalyseMouvement = 0;
  AnalyseObjet = 0;
  AnalyseSensInterdit = 0;
  LongueurLecture = 0;
  // The audio thread fills this buffer under the slot lock; the preview link already holds
  // it (the lock is recursive), the loop's own error handler does not.
  if (VerrouCamera(NoCamera) == 0) {
    TailleSon = 0;
    LibereCamera(NoCamera);
  }
  Attente(DelaisMoteur.DelaisRecupVideo.Raz);
}

void TH_RecupVideo::AjouteDonnees(const std::uint8_t* donnees, std::int32_t longueur) {
  if (donnees == nullptr || longueur <= 0) return;
  // The scan runs outside the lock; the count is added in the same hold as the append, so
  // that a concurrent writer or a reset of the count by the display is not lost.
  const std::int32_t compte = CompteDebutsImages(Compression, donnees, longueur);
  if (VerrouCamera(NoCamera) != 0) return;
  // Counted even when the bytes do not fit below: the counter follows what was received, not what
  // was stored.
  CompteurImages += compte;
  // CapaciteImage can be rewritten by a model load, so the size really allocated bounds the copy
  // as well. With a limit of 1000 and 600 bytes waiting, 399 more are stored and 400 are dropped
  // whole.
  const std::int64_t capacite = std::min<std::int64_t>(CapaciteImage, capaciteAllouee_);
  if (TailleImageFraiche >= 0 &&
      static_cast<std::int64_t>(TailleImageFraiche) + longueur < capacite) {
    std::memcpy(ImageFraiche.get() + TailleImageFraiche, donnees,
                static_cast<std::size_t>(longueur));
    TailleImageFraiche += longueur;
  }
  LibereCamera(NoCamera);
}

void TH_RecupVideo::VideImageFraiche() {
  if (VerrouCamera(NoCamera) != 0) return;
  TailleImageFraiche = 0;
  LibereCamera(NoCamera);
}

void TH_RecupVideo::SessionAxis() {
  if (ProtocolesAcquisition.SessionAxis) ProtocolesAcquisition.SessionAxis(*this);
}

void TH_RecupVideo::SessionHttp(const std::string& identifiants) {
  if (ProtocolesAcquisition.SessionHttp) ProtocolesAcquisition.SessionHttp(*this, identifiants);
}

void TH_RecupVideo::SessionPhotoCookie(const std::string& identifiants) {
  if (ProtocolesAcquisition.SessionPhotoCookie)
    ProtocolesAcquisition.SessionPhotoCookie(*this, identifiants);
}

void TH_RecupVideo::SessionRtsp(const std::string& identifiants) {
  if (ProtocolesAcquisition.SessionRtsp) ProtocolesAcquisition.SessionRtsp(*this, identifiants);
}

// Execute calls this before its loop for MPEG-4 with kProtocoleMp4CgiRtp, and makes the same test
// again after the loop before it calls ArreteFluxCgi.
void TH_RecupVideo::OuvreUdpCgi() {
  if (ProtocolesAcquisition.OuvreUdpCgi) ProtocolesAcquisition.OuvreUdpCgi(*this);
}

void TH_RecupVideo::ArreteFluxCgi() {
  if (ProtocolesAcquisition.ArreteFluxCgi) ProtocolesAcquisition.ArreteFluxCgi(*this);
}

void TH_RecupVideo::EnvoieCommandePtz() {
  if (ProtocolesAcquisition.EnvoieCommandePtz) ProtocolesAcquisition.EnvoieCommandePtz(*this);
}

void TH_RecupVideo::PasseInactive() {
  if (VerrouThreads() == 0) {
    // The audio thread reads this flag in ArreteAcquisition: it leaves its connection and opens no
    // new one while the flag is set.
    Arrete = 1;
    LibereThreads();
  }
  // The hand-off counts are shared with the distribution and the analysis under the slot
  // lock, so they are emptied under it.
  if (VerrouCamera(NoCamera) == 0) {
    // Without this, bytes received before the pause would be joined to those of the next
    // connection and analysed as one stream.
    TailleImageFraiche = 0;
    TailleBufferAnalyse = 0;
    NbImagesAnalyse = 0;
    LibereCamera(NoCamera);
  }
  SleepOrTerminated(DelaisMoteur.DelaisRecupVideo.Inactif);
}

void TH_RecupVideo::Passe() {
  // The connection and model fields are rewritten by the preview link under the data lock:
  // the pass reads them under it too.
  bool adresse = false;
  std::string identifiants;
  std::string login;
  std::string motDePasse;
  char nom[sizeof NomCamera] = {};
  TCheminAcquisition chemin = TCheminAcquisition::Aucun;
  // If the lock cannot be had, adresse stays false and the pass ends as inactive, so no session
  // starts on half-read settings.
  if (VerrouCamera(NoCamera) == 0) {
    adresse = AdresseIp[0] != 0;
    login.assign(Login, strnlen(Login, sizeof Login));
    motDePasse.assign(MotDePasse, strnlen(MotDePasse, sizeof MotDePasse));
    if (adresse) identifiants = IdentifiantsBasic(Login, MotDePasse);
    std::memcpy(nom, NomCamera, sizeof nom - 1);
    // Chosen in the same hold as the copies above, so that the compression and the three protocols
    // belong to one model.
    chemin = CheminAcquisition(Compression, ProtocoleH264, ProtocoleMp4, ProtocoleMjpeg);
    LibereCamera(NoCamera);
  }
  if (CameraInutile() || !adresse) {
    PasseInactive();
    return;
  }
  if (VerrouThreads() == 0) {
    // Lets the audio thread connect again after an inactive pass.
    Arrete = 0;
    LibereThreads();
  }
  // The credentials reach every request of every transport: with a line end in them, nothing
  // is sent to the camera, which stays in fault until its settings change.
  if (!ControleIdentifiants.Accepte(nom, {{"login", login}, {"mot de passe", motDePasse}})) {
    VideImageFraiche();
    // The fault keeps CameraInutile false while the acquisition is active, so each later pass
    // rereads the credentials and checks them again. Meanwhile DistribueImagesFraiches leaves the
    // slot's buffers alone.
    Defaut = 1;
    SleepOrTerminated(DelaisMoteur.DelaisRecupVideo.Erreur);
    return;
  }
  // Restarted before each session, so that time spent inactive does not count as silence from the
  // camera.
  DerniereReception = Maintenant();
  // The session runs on this thread. Execute tests its stop flag again only after the hook
  // returns, so a long session has to watch for the stop itself.
  switch (chemin) {
    case TCheminAcquisition::Axis:
      SessionAxis();
      break;
    case TCheminAcquisition::Http:
      SessionHttp(identifiants);
      break;
    case TCheminAcquisition::PhotoCookie:
      SessionPhotoCookie(identifiants);
      break;
    case TCheminAcquisition::Rtsp:
      SessionRtsp(identifiants);
      break;
    case TCheminAcquisition::Aucun:
      break;
  }
}

void TH_RecupVideo::Execute() {
  if (VerrouThreads() == 0) {
    Arrete = 0;
    LibereThreads();
  }
  SleepOrTerminated(DelaisMoteur.DelaisRecupVideo.Demarrage);
  DerniereReception = Maintenant();
  Defaut = 0;
  MouvementDetecte = 0;
  if (Compression == kCompressionMp4 && ProtocoleMp4 == kProtocoleMp4CgiRtp) OuvreUdpCgi();

  while (!Terminated()) {
    // The inner try deals with a failed pass; the outer one catches what its handler may throw in
    // turn, so that one error does not end the thread.
    try {
      if (SleepOrTerminated(DelaisMoteur.DelaisRecupVideo.Passe)) break;
      if (LitFinApplication()) break;
      try {
        Passe();
      } catch (...) {
        // An error that no transport handled: drop the camera until the preview link
        // connects it again. The session's connection is its own and closed as the error
        // leaves it.
        VideImageFraiche();
        Defaut = 1;
        // AcquisitionActive becomes 0, and CameraInutile tests it before Defaut: the next pass is
        // therefore inactive and not a retry, unlike after refused credentials.
        RazCamera();
        SleepOrTerminated(DelaisMoteur.DelaisRecupVideo.Erreur);
      }
    } catch (...) {
      // Errors of the loop's own bookkeeping are ignored.
    }
  }

  // The audio thread lives on until the destructor deletes it; this flag makes it drop its
  // connection in the meantime.
  if (VerrouThreads() == 0) {
    Arrete = 1;
    LibereThreads();
  }
  // The camera's push is stopped for the camera being served at the end.
  if (Compression == kCompressionMp4 && ProtocoleMp4 == kProtocoleMp4CgiRtp) ArreteFluxCgi();
}
