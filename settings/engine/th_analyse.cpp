/*
 * Decodes one camera's compressed stream on a background thread and runs the motion detector on
 * the reduced pictures. Execute repeats Passe, which takes the waiting input, opens a decoder
 * through PrepareDecodeur if needed, decodes a picture, publishes the preview, removes the used
 * bytes with RetireEntree and, when the gate allows, calls Analyse. Analyse reduces the picture,
 * feeds the detector and passes the blobs to the steps in EtapesAnalyse and to EtapeMouvement. The
 * input buffer and the settings belong to the acquisition object and are reached under the slot
 * lock. Decoder contexts are numbered by Indice, detector contexts by 2 * Indice and 2 * Indice +
 * 1.
 */
#include "settings/engine/th_analyse.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "outside/tovh264.h"
#include "outside/tovmp4.h"
#include "outside/tovvideo.h"
#include "platform/datetime/clock.h"
#include "suite/rotating_log.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/picture_header.h"
#include "settings/engine/th_recup_video.h"

// Table of optional steps. Each entry is tested for null before its call, so an empty one just
// skips that step.
TEtapesAnalyse EtapesAnalyse;

namespace {

std::int32_t SecondesSysteme() {
  return static_cast<std::int32_t>(std::time(nullptr));
}

// Unlike SleepOrTerminated, this wait is not cut short by Terminate, so it also works in the
// destructor once the thread has ended.
void Attend(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Allocation without clearing: every buffer is written before it is read.
std::unique_ptr<std::uint8_t[]> Alloue(std::int64_t taille) {
  // The size never falls below the BMP header, so even an empty picture has room for one.
  return std::make_unique_for_overwrite<std::uint8_t[]>(
      static_cast<std::size_t>(std::max<std::int64_t>(taille, kTailleEnteteBMP)));
}

// Takes the slot lock for the lifetime of the object; Tenu() false means the guarded work is
// skipped (and nothing is released).
class VerrouSlot {
 public:
  explicit VerrouSlot(std::int32_t slot) : slot_(slot), tenu_(VerrouCamera(slot) == 0) {}
  ~VerrouSlot() {
    if (tenu_) LibereCamera(slot_);
  }
  // A copy would release the same lock a second time.
  VerrouSlot(const VerrouSlot&) = delete;
  VerrouSlot& operator=(const VerrouSlot&) = delete;
  bool Tenu() const { return tenu_; }

 private:
  std::int32_t slot_;
  bool tenu_;
};

}  // namespace

// The clock is a replaceable function read again at each call, so the delays counted in seconds
// follow whichever function is stored here.
std::atomic<HorlogeSecondes> SecondesAnalyse{&SecondesSysteme};

std::int32_t MaintenantSecondes() {
  return SecondesAnalyse.load()();
}

std::int32_t PasReduction(std::int32_t hauteur, std::int32_t largeur, std::int32_t compression,
                          bool analyseObjet) {
  // A picture of at most 160 x 120 is small enough for the detector as it is: it is handed
  // over at its size (a step of 1 copies it).
  if (hauteur <= 120 && largeur <= 160) return 1;
  if (compression == kCompressionMjpeg) return 1;  // already scaled down by the JPEG decoder
  // A width of 1280 gives a step of 4, or 2 with object analysis; 640 gives 2, or 1 with object
  // analysis.
  std::int32_t pas = largeur >= 720 ? 4 : 2;
  if (analyseObjet) pas /= 2;
  return std::max(pas, 1);
}

// Keeps the first pixel of each pas x pas block, without averaging, and drops leftover rows and
// columns: 1920 x 1080 with a step of 4 becomes 480 x 270. The header area is left unwritten, so a
// caller that shows the result must build the header. Returns the size with header, or 0 when an
// argument is unusable or the result does not fit in capacite.
std::int32_t ReduitImage(const std::uint8_t* image, std::int32_t hauteur, std::int32_t largeur,
                         std::int32_t pas, std::uint8_t* reduite, std::int64_t capacite) {
  if (image == nullptr || reduite == nullptr || pas < 1 || hauteur < 1 || largeur < 1) return 0;
  const std::int32_t rh = hauteur / pas;
  const std::int32_t rw = largeur / pas;
  const std::int64_t taille = TailleImageBMP(rh, rw);
  if (taille > capacite || taille > INT32_MAX) return 0;
  std::uint8_t* sortie = reduite + kTailleEnteteBMP;
  for (std::int32_t r = 0; r < rh; ++r) {
    const std::uint8_t* ligne =
        image + kTailleEnteteBMP + static_cast<std::int64_t>(r) * pas * largeur * 3;
    for (std::int32_t c = 0; c < rw; ++c) {
      const std::uint8_t* px = ligne + static_cast<std::int64_t>(c) * pas * 3;
      sortie[0] = px[0];
      sortie[1] = px[1];
      sortie[2] = px[2];
      sortie += 3;
    }
  }
  return static_cast<std::int32_t>(taille);
}

// Turns a square of 2 * demiCote + 1 pixels around each blob green, cut at the picture's edges. In
// a picture 120 rows high, a blob at y = 10 is centred on stored row 109.
void PeintVueMouvement(std::uint8_t* image, std::int32_t hauteur, std::int32_t largeur,
                       const TBlobs& blobs, std::int32_t demiCote) {
  if (image == nullptr || demiCote < 0) return;
  const int nb = std::clamp(blobs.Nombre, 0, kNbMaxBlobs);
  for (int i = 0; i < nb; ++i) {
    // Rows are stored bottom-up while the blob's y counts from the top.
    const std::int32_t y0 = std::max(blobs.Y[i] - demiCote, 0);
    const std::int32_t y1 = std::min(blobs.Y[i] + demiCote, hauteur - 1);
    const std::int32_t x0 = std::max(blobs.X[i] - demiCote, 0);
    const std::int32_t x1 = std::min(blobs.X[i] + demiCote, largeur - 1);
    for (std::int32_t rho = y0; rho <= y1; ++rho) {
      std::uint8_t* ligne =
          image + kTailleEnteteBMP + static_cast<std::int64_t>(hauteur - 1 - rho) * largeur * 3;
      for (std::int32_t gamma = x0; gamma <= x1; ++gamma) {
        std::uint8_t* px = ligne + static_cast<std::int64_t>(gamma) * 3;
        // Pixels whose first byte is already 0 keep their colour. Painted pixels have that value
        // too, so overlapping squares do not write them twice.
        if (px[0] != 0) {
          px[0] = 0;
          px[1] = 255;
          px[2] = 0;
        }
      }
    }
  }
}

TH_analyse::TH_analyse(bool createSuspended, bool modeReglage, std::int32_t numeroCamera,
                       std::int32_t indice, std::int32_t noCamera)
    : plat::Thread(createSuspended) {
  RazAnalyse();
  NumeroCamera = numeroCamera;
  ModeReglage = modeReglage;
  NoCamera = noCamera;
  ApercuPret = false;
  VueMouvementPrete = false;
  // Stands when the slot has no acquisition object, the lock is not obtained or no picture size is
  // configured.
  std::int32_t tailleImage = kTailleImageAnalyse;
  {
    VerrouSlot verrou(NoCamera);
    TH_RecupVideo* acq = Acquisition();
    if (verrou.Tenu() && acq != nullptr) {
      // The buffer hangs on the acquisition object, but this class creates it here and frees it in
      // the destructor, both under the slot lock.
      if (acq->BufferAnalyse == nullptr)
        acq->BufferAnalyse = new std::uint8_t[kTailleBufferAnalyse];
      acq->TailleBufferAnalyse = 0;
      if (acq->TailleImage > 0) tailleImage = acq->TailleImage;
      Reglages.Compression = acq->Compression;
      Reglages.TailleImage = acq->TailleImage;
      std::memcpy(Reglages.NomCamera, acq->NomCamera, sizeof Reglages.NomCamera);
      // Forces a terminator, whatever the copied name contained.
      Reglages.NomCamera[sizeof Reglages.NomCamera - 1] = 0;
    }
  }
  VueMouvement = Alloue(kTailleImageAnalyse);
  CopieReduite = Alloue(kTailleImageAnalyse);
  ImageApercu = Alloue(kTailleImageAnalyse);
  FermerDecodeur = false;
  Indice = indice;
  ImageDecodee = Alloue(kTailleImageAnalyse);
  // Bounds every write to ImageReduite through ReduitImage, and later sizes ImageFond as well.
  capaciteReduite_ = tailleImage;
  ImageReduite = Alloue(capaciteReduite_);
  // Comes last because the step receives this object and may rely on its buffers and settings.
  ChargeImageReference();
}

TH_analyse::~TH_analyse() {
  // The thread must have ended before anything is released: a running pass reads the input and
  // uses the decoder and detector contexts closed below.
  Terminate();
  WaitFor();
  Attend(DelaisMoteur.DelaisAnalyse.Destruction);
  {
    // Under the lock, so that the distribution sees the input gone before it is freed.
    VerrouSlot verrou(NoCamera);
    TH_RecupVideo* acq = Acquisition();
    if (verrou.Tenu() && acq != nullptr) {
      delete[] acq->BufferAnalyse;
      acq->BufferAnalyse = nullptr;
      acq->TailleBufferAnalyse = 0;
    }
  }
  if (DecodeurOuvert) {
    FermeDecodeur(compressionOuverte_);
    Attend(DelaisMoteur.DelaisAnalyse.Destruction);
  }
  if (DetecteurPret) {
    // Each analysis index owns two neighbouring detector contexts; index 3 owns 6 and 7.
    TOVVIDEO_ResetVideo(2 * Indice);
    Attend(DelaisMoteur.DelaisAnalyse.Destruction);
    TOVVIDEO_ResetVideo(2 * Indice + 1);
    Attend(DelaisMoteur.DelaisAnalyse.Destruction);
    DetecteurPret = false;
  }
}

TH_RecupVideo* TH_analyse::Acquisition() const {
  if (NoCamera < 0 || NoCamera >= ThreadsMoteur.NbRecupVideo || NoCamera >= kNbMaxRecupVideo)
    return nullptr;
  return ThreadsMoteur.TabRecupVideo[NoCamera];
}

void TH_analyse::RazAnalyse() {
  HauteurJpeg = 0;
  LargeurJpeg = 0;
  // A zero size never matches a real picture, so the next Analyse resets and reopens detector
  // contexts that are still open.
  HauteurDetecteur = 0;
  LargeurDetecteur = 0;
  DebutTrouve = false;
  PremiereImage = true;
  // Another camera: its doors are computed afresh and nothing followed on the previous
  // camera's pictures counts.
  PortesCalculees = false;
}

void TH_analyse::ChargeImageReference() {
  if (EtapesAnalyse.ChargeImageReference != nullptr) {
    EtapesAnalyse.ChargeImageReference(*this);
  } else {
    // Without a reference, Analyse takes its motion branch even when object analysis is on.
    TailleReference = 0;
  }
}

void TH_analyse::EcritLog(const std::string& texte) const {
  EcritLogTournant(kLogAnalyse, LogActifZorovidi.load(), NoCamera, texte);
}

// The answer is remembered: once a start has been seen, later passes skip the scan until
// RazAnalyse clears DebutTrouve. MPEG-4 needs a picture start code, MJPEG the FF D8 marker, and
// H.264 accepts any start code. Fewer than five bytes never match.
bool TH_analyse::DebutImageTrouve() {
  if (DebutTrouve) return true;
  const std::uint8_t* e = Entree;
  if (e == nullptr) return false;
  const std::int32_t compression = Reglages.Compression;
  for (std::int32_t i = 0; i < TailleEntree - 4; ++i) {
    bool trouve = false;
    if (compression == kCompressionMp4) {
      trouve = e[i] == 0 && e[i + 1] == 0 && e[i + 2] == 1 && e[i + 3] == 0xB6;
    } else if (compression == kCompressionMjpeg) {
      trouve = e[i] == 0xFF && e[i + 1] == 0xD8;
    } else if (compression == kCompressionH264) {
      trouve = e[i] == 0 && e[i + 1] == 0 && e[i + 2] == 1;
    }
    if (trouve) {
      DebutTrouve = true;
      return true;
    }
  }
  return false;
}

void TH_analyse::FermeDecodeur(std::int32_t compression) {
  // The slot is closed in the library that opened it, whatever the camera's codec is now.
  if (compression == kCompressionMp4) TOVMP4_DEC_Termine(Indice);
  if (compression == kCompressionH264) TOVH264_FermeDecodeur(Indice);
  DecodeurOuvert = false;
  compressionOuverte_ = -1;
}

// Drops the first consomme bytes of the shared input and refreshes Entree and TailleEntree. If a
// pass saw 5000 bytes and used 3000 while 1000 more arrived, the count is 6000 and 3000 remain.
// For MJPEG the whole input goes, whatever was used. When the lock is not obtained nothing is
// removed, and the next pass meets the same bytes again.
void TH_analyse::RetireEntree(std::int32_t consomme, std::int32_t compression) {
  VerrouSlot verrou(NoCamera);
  TH_RecupVideo* acq = Acquisition();
  if (!verrou.Tenu() || acq == nullptr || acq->BufferAnalyse == nullptr) return;
  // The count is read again: the distribution may have appended since the pass began.
  const std::int32_t taille = acq->TailleBufferAnalyse;
  if (taille > consomme && compression != kCompressionMjpeg) {
    std::memmove(acq->BufferAnalyse, acq->BufferAnalyse + consomme,
                 static_cast<std::size_t>(taille - consomme));
    acq->TailleBufferAnalyse = taille - consomme;
  } else {
    acq->TailleBufferAnalyse = 0;
  }
  Entree = acq->BufferAnalyse;
  TailleEntree = acq->TailleBufferAnalyse;
}

// Tells whether the waiting input can be decoded, opening the decoder when needed. MJPEG has no
// context to open and only needs 1000 bytes. The other codecs must open on a point that needs no
// earlier picture, so the bytes before it are discarded first.
bool TH_analyse::PrepareDecodeur(TH_RecupVideo& /*acq*/, std::int32_t compression) {
  if (compression == kCompressionMjpeg) return TailleEntree >= 1000;
  if (compression != kCompressionMp4 && compression != kCompressionH264) return false;
  if (TailleEntree < 1) return false;
  if (DecodeurOuvert) return true;
  std::int32_t debut = -1;
  if (compression == kCompressionMp4) {
    const std::uint8_t* e = Entree;
    for (std::int32_t i = 0; i < TailleEntree - 5; ++i) {
      if (e[i] != 0 || e[i + 1] != 0 || e[i + 2] != 1) continue;
      const std::uint8_t t = e[i + 3];
      // Accepts a sequence header, a video object start, or a picture whose two top type bits are
      // 00, meaning intra. A following byte of 0x10 passes, while 0x50 marks a predicted picture
      // that could not be decoded alone.
      if (t == 0xB0 || t == 0x00 || (t == 0xB6 && (e[i + 4] & 0xC0) == 0)) {
        debut = i;
        break;
      }
    }
  } else {
    std::int32_t sautees = 0;
    debut = TOVH264_ChercheImageRef(Entree, TailleEntree, &sautees);
  }
  if (debut < 0) return false;  // the input is kept until a usable start arrives
  // Passe counts its H.264 settling delay from this moment.
  if (compression == kCompressionH264) ouvertureH264_ = MaintenantSecondes();
  if (debut > 0) {
    RetireEntree(debut, kCompressionMp4);  // a plain removal of the leading bytes
    if (TailleEntree < 1) return false;
  }
  if (compression == kCompressionMp4) {
    TOVMP4_DEC_Init(Indice);
  } else {
    TOVH264_InitDecodeur(Indice);
  }
  DecodeurOuvert = true;
  // Remembered so that closing goes to the right library even if the camera's codec has changed
  // since.
  compressionOuverte_ = compression;
  return true;
}

void TH_analyse::Execute() {
  DerniereAlarme = MaintenantSecondes();
  // Starting from the current time makes the first analysis wait a full interval too.
  derniereAnalyseMs_ = plat::dt::SteadyMs();
  if (SleepOrTerminated(DelaisMoteur.DelaisAnalyse.Demarrage)) return;
  HauteurDetecteur = 0;
  LargeurDetecteur = 0;
  PremiereImage = true;
  PortesCalculees = false;
  while (!Terminated()) {
    if (SleepOrTerminated(DelaisMoteur.DelaisAnalyse.Passe)) break;
    if (LitFinApplication()) break;
    try {
      Passe();
    } catch (...) {
      // A failure ends this pass only.
    }
    // Analyse returns nothing, so it reports the end of the program through this flag.
    if (finDemandee_) break;
  }
}

void TH_analyse::Passe() {
  // The exchange uses up the request even when no decoder is open. Closing happens here, between
  // two decodes, and PrepareDecodeur then reopens on a usable start.
  if (FermerDecodeur.exchange(false) && DecodeurOuvert) {
    Attend(DelaisMoteur.DelaisAnalyse.FermetureDecodeur);
    FermeDecodeur(compressionOuverte_);
  }
  if (NoCamera < 0 || NoCamera >= ThreadsMoteur.NbRecupVideo) {
    PortesCalculees = false;
    return;
  }
  TH_RecupVideo* acq = nullptr;
  // If nothing is waiting, the count stays 0 and PrepareDecodeur ends the pass.
  TailleEntree = 0;
  {
    VerrouSlot verrou(NoCamera);
    if (!verrou.Tenu()) return;
    acq = Acquisition();
    if (acq == nullptr) return;
    Reglages.Compression = acq->Compression;
    Reglages.TailleImage = acq->TailleImage;
    std::memcpy(Reglages.NomCamera, acq->NomCamera, sizeof Reglages.NomCamera);
    Reglages.NomCamera[sizeof Reglages.NomCamera - 1] = 0;
    if (acq->BufferAnalyse != nullptr && acq->TailleBufferAnalyse > 0) {
      // Only the address and the count are taken, not the bytes. The decoder reads up to this
      // count even if more input is appended meanwhile.
      Entree = acq->BufferAnalyse;
      TailleEntree = acq->TailleBufferAnalyse;
    }
  }
  const std::int32_t compression = Reglages.Compression;
  if (!PrepareDecodeur(*acq, compression)) return;

  // Decode.
  TailleDecodee = 0;
  TailleReduite = 0;
  std::int32_t consomme = 0;
  // Stays -1 unless a decoder delivers a picture; 0 means success.
  std::int32_t resultat = -1;
  std::int32_t largeur = 0;
  std::int32_t hauteur = 0;
  if (!DebutImageTrouve()) {
    consomme = TailleEntree;  // never a picture start: everything waiting is dropped
  } else if (compression == kCompressionMp4) {
    std::uint8_t cle = 0;
    resultat = TOVMP4_DEC_GetFrame(Indice, Entree, TailleEntree, ImageDecodee.get(), &TailleDecodee,
                                   0, &consomme, &cle, &largeur, &hauteur);
  } else if (compression == kCompressionH264) {
    const std::int32_t p = TOVH264_ChercheImage(Entree, TailleEntree);
    // The picture is complete once the next one starts in the input.
    if (p >= 0 && TailleEntree - p - 20 > 0 &&
        TOVH264_ChercheImage(Entree + p + 20, TailleEntree - p - 20) >= 0) {
      std::int32_t c = 0;
      resultat =
          TOVH264_DecodePaquet(Indice, Entree + p, std::min(TailleEntree - p, 9000000),
                               ImageDecodee.get(), &TailleDecodee, &c, 0, &hauteur, &largeur);
      // The bytes skipped before the picture are removed with it, and a negative count from the
      // decoder adds nothing.
      consomme = p + std::max(c, 0);
      // The next pass will look for a reference picture and open a new context.
      if (resultat == TOVH264_REINITIALISER) FermeDecodeur(kCompressionH264);
    }
  } else if (compression == kCompressionMjpeg) {
    resultat = DecodeJpeg(Entree, TailleEntree, ImageDecodee.get(), &TailleDecodee, &consomme,
                          &largeur, &hauteur);
    if (resultat == 0 && largeur > 0 && hauteur > 0) {
      if (PremiereImage.exchange(false)) resultat = -1;  // decoded at full size: dropped
      Attend(DelaisMoteur.DelaisAnalyse.ApresJpeg);
    }
  }
  // Keeps a decoder's count within the bytes this pass has seen, since RetireEntree moves memory
  // by that amount.
  consomme = std::clamp(consomme, 0, TailleEntree);
  // Pictures decoded too soon after opening are treated as missing, but their bytes are still
  // removed, so the decoder moves on through the stream.
  if (resultat == 0 && compression == kCompressionH264 &&
      MaintenantSecondes() - ouvertureH264_ < DelaisMoteur.DelaisAnalyse.DelaiH264) {
    resultat = -1;
  }
  // The dimensions and the size reported by the decoder must agree and fit the buffers, because
  // the preview copy and the reduction rely on them.
  const bool image = resultat == 0 && consomme > 0 && hauteur > 0 && largeur > 0 &&
                     TailleImageBMP(hauteur, largeur) <= kTailleImageAnalyse &&
                     TailleDecodee >= TailleImageBMP(hauteur, largeur) &&
                     TailleDecodee <= kTailleImageAnalyse;
  if (!image) {
    if (consomme > 0) RetireEntree(consomme, compression);
    // Reached on the 31st such pass in a row. MPEG-4 then discards its input and closes the
    // decoder to start again on a fresh picture; the other codecs only restart the count.
    if (++SansImage > 30) {
      if (compression == kCompressionMp4) {
        {
          VerrouSlot verrou(NoCamera);
          if (verrou.Tenu() && acq->BufferAnalyse != nullptr) acq->TailleBufferAnalyse = 0;
        }
        TailleEntree = 0;
        if (DecodeurOuvert) FermeDecodeur(compressionOuverte_);
      }
      SansImage = 0;
    }
    return;
  }
  ++NbImages;

  // Publish the preview while the display has taken the previous one.
  {
    VerrouSlot verrou(NoCamera);
    if (verrou.Tenu() && !ApercuPret) {
      std::memcpy(ImageApercu.get(), ImageDecodee.get(), static_cast<std::size_t>(TailleDecodee));
      TailleApercu = TailleDecodee;
      ConstruitEnteteBMP(ImageApercu.get(), hauteur, largeur);
      HauteurApercu = hauteur;
      LargeurApercu = largeur;
      ApercuPret = true;
    }
  }
  SansImage = 0;
  // The picture now lives in ImageDecodee, so its coded bytes can go. This comes before the gate
  // so that the stream keeps advancing when no analysis is due.
  RetireEntree(consomme, compression);

  // Analysis gate.
  const bool sensInterdit = acq->AnalyseSensInterdit != 0;
  const std::int64_t intervalle = sensInterdit ? DelaisMoteur.DelaisAnalyse.IntervalleSensInterdit
                                               : DelaisMoteur.DelaisAnalyse.Intervalle;
  // The tracking page turns the other analyses off and tracking on: tracking alone opens the
  // gate too, or the page would never follow anything.
  const bool demandee = (acq->AnalyseMouvement && !acq->DetectionSimplifiee) || acq->AnalyseObjet ||
                        sensInterdit || acq->Tracking;
  const std::int64_t ms = plat::dt::SteadyMs();
  // With an interval of 200 ms and a last analysis at 1000, a picture at 1150 stops here and one
  // at 1200 goes on. A time earlier than the last one does not block.
  if (TailleDecodee <= kTailleEnteteBMP || !demandee ||
      (ms >= derniereAnalyseMs_ && ms - derniereAnalyseMs_ < intervalle)) {
    return;
  }
  derniereAnalyseMs_ = ms;
  Analyse(*acq, compression, hauteur, largeur);
}

// Works on the picture left in ImageDecodee by Passe. The detector's result decides everything
// after it: on failure, or during a tracking pause, no later step runs.
void TH_analyse::Analyse(TH_RecupVideo& acq, std::int32_t compression, std::int32_t hauteur,
                         std::int32_t largeur) {
  // Reduce.
  const bool analyseObjet = acq.AnalyseObjet != 0;
  const std::int32_t pas = PasReduction(hauteur, largeur, compression, analyseObjet);
  if (pas > 0) {
    TailleReduite = ReduitImage(ImageDecodee.get(), hauteur, largeur, pas, ImageReduite.get(),
                                std::min(capaciteReduite_, kTailleImageAnalyse));
    // From here on the dimensions are those of the reduced picture, which is also what the steps
    // receive.
    hauteur /= pas;
    largeur /= pas;
  }

  // Detector contexts, reopened when the reduced size changes.
  if (DetecteurPret && (HauteurDetecteur != hauteur || LargeurDetecteur != largeur)) {
    TOVVIDEO_ResetVideo(2 * Indice);
    Attend(DelaisMoteur.DelaisAnalyse.ResetDetecteur);
    TOVVIDEO_ResetVideo(2 * Indice + 1);
    Attend(DelaisMoteur.DelaisAnalyse.ResetDetecteur);
    DetecteurPret = false;
  }
  HauteurDetecteur = hauteur;
  LargeurDetecteur = largeur;
  if (!DetecteurPret) {
    TOVVIDEO_InitVideo(2 * Indice, hauteur, largeur);
    TOVVIDEO_InitVideo(2 * Indice + 1, hauteur, largeur);
    DetecteurPret = true;
  }

  if (LitFinApplication()) {
    finDemandee_ = true;
    return;
  }
  bool apprendre = false;
  {
    VerrouSlot verrou(NoCamera);
    if (!verrou.Tenu()) return;
    // Only looked at here. The request is used up after the detector succeeds, so a failed or
    // paused pass leaves it pending.
    apprendre = acq.ApprendreReference != 0;
    Reglages.SensibiliteMouvement = acq.SensibiliteMouvement;
    Reglages.SeuilMouvement = acq.SeuilMouvement;
    Reglages.SensibiliteObjet = acq.SensibiliteObjet;
    Reglages.SensibiliteSensInterdit = acq.SensibiliteSensInterdit;
    Reglages.SeuilSensInterdit = acq.SeuilSensInterdit;
  }

  TBlobs blobs;
  std::int32_t resultat = -1;
  // A learning request takes the other branch, which restores the unmarked picture before the
  // reference is learnt from it.
  if (!apprendre && analyseObjet && TailleReference > 0) {
    // Live picture of the object analysis: keep it as it was, then let the detector mark it.
    if (!ImageFond) {
      ImageFond = Alloue(capaciteReduite_);
      TailleFond = 0;
    } else {
      std::memcpy(ImageFond.get(), ImageReduite.get(),
                  static_cast<std::size_t>(std::max(TailleReduite, 0)));
      TailleFond = TailleReduite;
    }
    resultat = TOVVIDEO_NouvelleImage(2 * Indice, Reglages.SensibiliteObjet, ImageReduite.get(),
                                      TailleReduite, &blobs.Nombre, blobs.X, blobs.Y, 1, 100,
                                      &ReperesObjets);
    if (resultat == 0) {
      VerrouSlot verrou(NoCamera);
      if (verrou.Tenu() && !VueMouvementPrete) {
        // ImageReduite now carries the detector's marks, so the view shows them without further
        // painting.
        std::memcpy(VueMouvement.get(), ImageReduite.get(),
                    static_cast<std::size_t>(TailleReduite));
        ConstruitEnteteBMP(VueMouvement.get(), hauteur, largeur);
        TailleVueMouvement = TailleReduite;
        VueMouvementPrete = true;
      }
    }
  } else {
    std::memcpy(CopieReduite.get(), ImageReduite.get(),
                static_cast<std::size_t>(std::max(TailleReduite, 0)));
    TailleCopie = TailleReduite;
    // ReduitImage leaves the header unwritten; building it in the copy means the restored picture
    // has one too.
    ConstruitEnteteBMP(CopieReduite.get(), hauteur, largeur);
    const bool si = acq.AnalyseSensInterdit != 0;
    // When both analyses are on, the wrong-way settings win over those for motion, since one
    // detector call serves both.
    resultat = TOVVIDEO_NouvelleImage(
        2 * Indice, si ? Reglages.SensibiliteSensInterdit : Reglages.SensibiliteMouvement,
        ImageReduite.get(), TailleReduite, &blobs.Nombre, blobs.X, blobs.Y, 1,
        si ? Reglages.SeuilSensInterdit : Reglages.SeuilMouvement, &ReperesDetection);
    if (resultat == 0) {
      VerrouSlot verrou(NoCamera);
      if (verrou.Tenu() && !VueMouvementPrete) {
        ConstruitEnteteBMP(ImageReduite.get(), hauteur, largeur);
        std::memcpy(VueMouvement.get(), ImageReduite.get(),
                    static_cast<std::size_t>(TailleReduite));
        // The squares follow the motion threshold: a value of 20 gives a half side of 10 and
        // squares of 21 pixels.
        PeintVueMouvement(VueMouvement.get(), hauteur, largeur, blobs, Reglages.SeuilMouvement / 2);
        TailleVueMouvement = TailleReduite;
        VueMouvementPrete = true;
      }
    }
    // The later steps (learning the reference above all) need the picture as it was, whether
    // or not a motion view could be published.
    std::memcpy(ImageReduite.get(), CopieReduite.get(),
                static_cast<std::size_t>(std::max(TailleCopie, 0)));
    TailleReduite = TailleCopie;
  }
  // The steps below index the blob arrays by this count, so it is zeroed on failure and held
  // within their capacity.
  blobs.Nombre = resultat == 0 ? std::clamp(blobs.Nombre, 0, kNbMaxBlobs) : 0;

  // Pause after a camera move.
  if (acq.PauseTracking) {
    // The detector has already seen the picture, so it keeps up with the stream during the pause;
    // only the results are dropped. A negative elapsed time, after the clock was set back, ends
    // the pause.
    const std::int32_t ecoule = MaintenantSecondes() - acq.DebutPause;
    if (ecoule >= 0 && ecoule < DelaisMoteur.DelaisAnalyse.PauseTracking) return;
    acq.PauseTracking = 0;
  }
  if (resultat != 0) return;

  {
    VerrouSlot verrou(NoCamera);
    apprendre = false;
    // Reads and clears the request in one operation, so that it is served once. One that arrived
    // while the detector was working is picked up too.
    if (verrou.Tenu()) apprendre = acq.ApprendreReference.exchange(0) != 0;
  }
  // Learning replaces the object step on this pass, while the door, motion and tracking steps
  // below still run if enabled.
  if (apprendre) {
    if (EtapesAnalyse.ApprendReference != nullptr) EtapesAnalyse.ApprendReference(*this);
  } else if (acq.AnalyseObjet && TailleReference > 0) {
    if (EtapesAnalyse.EtapeObjets != nullptr) EtapesAnalyse.EtapeObjets(*this, hauteur, largeur);
  }
  if (acq.AnalyseSensInterdit && EtapesAnalyse.EtapePortes != nullptr) {
    EtapesAnalyse.EtapePortes(*this, blobs, hauteur, largeur);
  }
  if (acq.AnalyseMouvement && !acq.DetectionSimplifiee) EtapeMouvement(blobs, hauteur, largeur);
  if (acq.Tracking && EtapesAnalyse.EtapeTracking != nullptr) {
    EtapesAnalyse.EtapeTracking(*this, blobs, hauteur, largeur);
  }
  // Counts only analyses that got through the detector and all the steps.
  ++NbAnalyses;
}
