#include "viewer/live/th_decode_client.h"

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>

#include "outside/tovh264.h"
#include "outside/tovmp4.h"
#include "platform/datetime/clock.h"
#include "suite/rotating_log.h"
#include "viewer/core/channel_events.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/live/cpu_meter.h"
#include "viewer/live/delestage.h"
#include "viewer/live/messages_codec.h"
#include "viewer/live/picture_cutting.h"
#include "viewer/live/picture_size.h"
#include "viewer/live/th_transport_client.h"

EnvironnementDecodage EnvironnementDecodageParDefaut() {
  EnvironnementDecodage e;
  e.ModeDirectX = EtatIncrustations.ModeDirectX != 0;
  return e;
}

DecodeursVideo DecodeursExterieurs() {
  return DecodeursVideo{&TOVMP4_DEC_Init,         &TOVMP4_DEC_GetFrame,  &TOVMP4_DEC_Termine,
                        &TOVH264_InitDecodeur,    &TOVH264_DecodePaquet, &TOVH264_ChercheImage,
                        &TOVH264_ChercheImageRef, &TOVH264_FermeDecodeur};
}


static_assert(kTailleImageDecodee == static_cast<std::int32_t>(kTailleTamponImage));
static_assert(kTailleImageDecodee == TOVMP4_TAILLE_IMAGE_MAX);
static_assert(kTailleImageDecodee == TOVH264_TAILLE_IMAGE_MAX);

namespace {

constexpr std::int32_t kMaxEntreeMpeg4 = 300'000;
constexpr std::int32_t kMaxEntreeH264 = 900'000;
constexpr std::int32_t kSeuilCleMpeg4 = 10'000;

void Ecrit32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool EstCodeB6(const std::uint8_t* t, std::int32_t i) {
  return t[i] == 0 && t[i + 1] == 0 && t[i + 2] == 1 && t[i + 3] == 0xB6;
}

// At least two picture start codes 00 00 01 B6 in front of the last `marge` bytes: the first
// picture of the buffer is complete.
bool DeuxImagesMpeg4(const std::uint8_t* t, std::int32_t n, std::int32_t marge) {
  int vues = 0;
  for (std::int32_t i = 0; i + 3 < n - marge; ++i)
    if (EstCodeB6(t, i) && ++vues >= 2) return true;
  return false;
}

// Start of the first MPEG-4 key picture that a later picture start follows, or -1.
std::int32_t DebutCleMpeg4(const std::uint8_t* t, std::int32_t n) {
  for (std::int32_t i = 0; i < n - 5; ++i) {
    if (t[i] != 0 || t[i + 1] != 0 || t[i + 2] != 1) continue;
    const std::uint8_t c = t[i + 3];
    if (!(c == 0xB0 || c == 0x00 || (c == 0xB6 && (t[i + 4] >> 6) == 0))) continue;
    for (std::int32_t j = i + 400; j < n - 1000; ++j)
      if (EstCodeB6(t, j)) return i;
  }
  return -1;
}

// Start of the last predicted H.264 picture of the bytes: the start code of a non-IDR slice
// (NAL type 1) that opens its picture (first_mb_in_slice 0), with the leading zero of a
// four-byte start code; -1 when there is none.
std::int32_t DebutDernierePrediteH264(const std::uint8_t* t, std::int32_t n) {
  for (std::int32_t i = n - 5; i >= 0; --i) {
    if (t[i] != 0 || t[i + 1] != 0 || t[i + 2] != 1) continue;
    if ((t[i + 3] & 0x1F) != 1 || (t[i + 4] & 0x80) == 0) continue;
    return i > 0 && t[i - 1] == 0 ? i - 1 : i;
  }
  return -1;
}

// libjpeg reports its errors through a jump back into JpegVersImageDecodee.
struct ErreurJpeg {
  jpeg_error_mgr mgr;
  std::jmp_buf retour;
};
void SortieErreurJpeg(j_common_ptr c) {
  std::longjmp(reinterpret_cast<ErreurJpeg*>(c->err)->retour, 1);
}
void MessageJpegMuet(j_common_ptr) {}

// The channel lock as a scope; Tenu() is false when the wait failed (nothing is released).
class VerrouPortee {
 public:
  VerrouPortee(TJeuVoies& voies, int voie)
      : voies_(voies), voie_(voie), tenu_(voies.Verrou(voie) == 0) {}
  ~VerrouPortee() {
    if (tenu_) voies_.Libere(voie_);
  }
  VerrouPortee(const VerrouPortee&) = delete;
  VerrouPortee& operator=(const VerrouPortee&) = delete;
  bool Tenu() const { return tenu_; }

 private:
  TJeuVoies& voies_;
  int voie_;
  bool tenu_;
};

// Width and height of a JPEG picture from its frame header (SOF0..SOF15 but DHT, JPG and DAC).
bool TailleJpeg(const std::uint8_t* t, std::int32_t n, std::int32_t& largeur,
                std::int32_t& hauteur) {
  std::int32_t i = 2;  // after SOI
  while (i + 9 < n) {
    if (t[i] != 0xFF) return false;
    const std::uint8_t m = t[i + 1];
    if (m == 0xFF) {
      ++i;
      continue;
    }
    const std::int32_t longueur = (t[i + 2] << 8) | t[i + 3];
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      hauteur = (t[i + 5] << 8) | t[i + 6];
      largeur = (t[i + 7] << 8) | t[i + 8];
      return largeur > 0 && hauteur > 0;
    }
    if (m == 0xDA || longueur < 2) return false;  // scan data before any frame header
    i += 2 + longueur;
  }
  return false;
}

void CompteImage(TVoie& v) {
  std::atomic_ref<std::int32_t>(v.NbImagesMesure).fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

void EcritEnteteImageDecodee(std::uint8_t* e, std::int32_t largeur, std::int32_t hauteur) {
  const std::uint32_t pixels = static_cast<std::uint32_t>(largeur) * hauteur * 3;
  std::memset(e, 0, kTailleEnteteBMP);
  e[0] = 'B';
  e[1] = 'M';
  Ecrit32(e + 2, pixels + kTailleEnteteBMP);
  Ecrit32(e + 10, kTailleEnteteBMP);
  Ecrit32(e + 14, 40);
  Ecrit32(e + 18, static_cast<std::uint32_t>(largeur));
  Ecrit32(e + 22, static_cast<std::uint32_t>(hauteur));
  e[26] = 1;
  e[28] = 24;
  Ecrit32(e + 34, pixels);
}

std::int32_t JpegVersImageDecodee(const std::uint8_t* jpeg, std::int32_t longueur, int echelle,
                                  std::uint8_t* image, std::int32_t capacite,
                                  std::int32_t& longueurImage, std::int32_t& largeur,
                                  std::int32_t& hauteur) {
  longueurImage = largeur = hauteur = 0;
  if (jpeg == nullptr || longueur < 4 || image == nullptr) return -1;
  // Fixed before setjmp and never changed after it, so a jump back cannot find it clobbered.
  const unsigned int denominateur =
      (echelle == 2 || echelle == 4 || echelle == 8) ? static_cast<unsigned int>(echelle) : 1;
  jpeg_decompress_struct d;
  ErreurJpeg erreur;
  d.err = jpeg_std_error(&erreur.mgr);
  erreur.mgr.error_exit = &SortieErreurJpeg;
  erreur.mgr.output_message = &MessageJpegMuet;
  // Nothing with a destructor lives between here and the jumps back.
  if (setjmp(erreur.retour) != 0) {
    jpeg_destroy_decompress(&d);
    longueurImage = largeur = hauteur = 0;
    return -1;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg, static_cast<unsigned long>(longueur));
  if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&d);
    return -1;
  }
  d.out_color_space = JCS_EXT_BGR;
  d.scale_num = 1;
  d.scale_denom = denominateur;
  d.dct_method = JDCT_IFAST;
  jpeg_start_decompress(&d);
  const std::int64_t w = d.output_width, h = d.output_height;
  if (w <= 0 || h <= 0 || d.output_components != 3 ||
      kTailleEnteteBMP + w * h * 3 > static_cast<std::int64_t>(capacite)) {
    jpeg_destroy_decompress(&d);
    return -1;
  }
  const std::int32_t ligne = static_cast<std::int32_t>(w * 3);
  while (d.output_scanline < d.output_height) {
    // Rows from the bottom up.
    JSAMPROW rang =
        image + kTailleEnteteBMP + static_cast<std::int64_t>(h - 1 - d.output_scanline) * ligne;
    jpeg_read_scanlines(&d, &rang, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  EcritEnteteImageDecodee(image, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
  largeur = static_cast<std::int32_t>(w);
  hauteur = static_cast<std::int32_t>(h);
  longueurImage = static_cast<std::int32_t>(kTailleEnteteBMP + w * h * 3);
  return 0;
}

std::int32_t DecodeImageMJPEG(TH_DecodeClient& thread, const std::uint8_t* tampon,
                              std::int32_t longueur, std::uint8_t* image,
                              std::int32_t& longueurImage, std::int32_t& consomme,
                              std::int32_t capacite) {
  longueurImage = 0;
  consomme = 0;
  if (tampon == nullptr || longueur < 2) return -1;
  std::int32_t fin = 0;
  const std::int32_t debut = TrouveImageJPEG(tampon, longueur, fin);
  if (debut < 0) {
    // A start without its end yet: wait for more; no start at all: a failure.
    for (std::int32_t i = 0; i + 1 < longueur; ++i)
      if (tampon[i] == 0xFF && tampon[i + 1] == 0xD8) return 0;
    return -1;
  }
  consomme = fin;
  std::int32_t largeur = 0, hauteur = 0;
  if (image == nullptr) {
    // A tile draws its motion-JPEG pictures itself: only the size and the count are kept
    // here, read from the frame header without decoding the picture.
    if (!TailleJpeg(tampon + debut, fin - debut, largeur, hauteur)) return 0;
  } else if (JpegVersImageDecodee(tampon + debut, fin - debut, 1, image, capacite, longueurImage,
                                  largeur, hauteur) != 0) {
    return -1;
  }
  const int v = thread.Voie();
  if (v >= 0 && v < kNbVoies) {
    TJeuVoies& voies = thread.Voies();
    CompteImage(voies[v]);
    VerrouPortee verrou(voies, v);
    if (verrou.Tenu()) {
      voies[v].HauteurJPEGDirect = hauteur;
      voies[v].LargeurJPEGDirect = largeur;
      voies[v].Defaut = 0;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------

TH_DecodeClient::TH_DecodeClient(bool suspendu, int voie, TJeuVoies& voies,
                                 TThreadsDirect& threadsDirect, TModulesDecodage modules,
                                 const DelaisDecodage& delais, const DecodeursVideo& decodeurs)
    : plat::Thread(suspendu),
      voies_(voies),
      threadsDirect_(threadsDirect),
      TamponTravail(new std::uint8_t[kTailleTamponTravail]),
      voie_(voie),
      modules_(std::move(modules)),
      delais_(delais),
      dec_(decodeurs) {
  Log("D\xE9"
      "but Thread");
}

TH_DecodeClient::~TH_DecodeClient() {
  // The loop uses every member: it ends before anything is freed.
  Terminate();
  voies_.Reveille(voie_);
  WaitFor();
  Log("Fin Thread");
  try {
    if (voie_ < 0 || voie_ >= kNbVoies) return;
    Pause(delais_.Destructeur);
    bool ouvert = false;
    {
      VerrouPortee verrou(voies_, voie_);
      ouvert = voies_[voie_].DecodeurDirectOuvert != 0 || codecOuvert_ >= 0;
    }
    if (ouvert) FermeSlot();
    RetirePublication();
  } catch (...) {
    Log("Exception Destructeur");
  }
}

void TH_DecodeClient::Log(std::string_view texte) {
  EcritLogDecodeClient(voie_, texte);
}

bool TH_DecodeClient::ArretDemande() {
  if (VerrouGlobal() != 0) return false;
  const bool arret = ArretGeneral != 0;
  LibereGlobal();
  return arret;
}

int TH_DecodeClient::LieTuileDecodage() {
  const std::int32_t e = std::atomic_ref<std::int32_t>(voies_[voie_].EmplacementAffichage).load();
  if (e < 0 || e > 15) {
    tuile_ = -1;
    return -1;
  }
  tuile_ = e;
  return 0;
}

void TH_DecodeClient::VideTravail() {
  RemplissageTravail = 0;
}

void TH_DecodeClient::Retire(std::int32_t n) {
  if (n <= 0) return;
  if (n >= RemplissageTravail) {
    RemplissageTravail = 0;
    return;
  }
  std::memmove(TamponTravail.get(), TamponTravail.get() + n, RemplissageTravail - n);
  RemplissageTravail -= n;
}

void TH_DecodeClient::PasseDirectX() {
  VideTravail();
}

void TH_DecodeClient::OuvreSlot() {
  const std::int32_t codec = codecFlux_;
  largeurFlux_ = hauteurFlux_ = 0;
  tailleInconnue_ = false;
  if (codec == kCodecMpeg4) dec_.Mp4Init(voie_);
  if (codec == kCodecH264) dec_.H264Init(voie_);
  codecOuvert_ = codec;
  VerrouPortee verrou(voies_, voie_);
  if (verrou.Tenu()) voies_[voie_].DecodeurDirectOuvert = 1;
}

// Closes the slot with the codec it was opened for, which may differ from the codec of the
// moment.
void TH_DecodeClient::FermeSlot() {
  try {
    if (codecOuvert_ == kCodecMpeg4) dec_.Mp4Termine(voie_);
    if (codecOuvert_ == kCodecH264) dec_.H264Ferme(voie_);
  } catch (...) {
    Log("Exception Termine decodage");
  }
  codecOuvert_ = -1;
  // A decoder opened afresh knows no parameter sets: decoding starts again at a key picture
  // (the pictures that follow one would reach the new decoder without them).
  cleTrouvee_ = false;
  VerrouPortee verrou(voies_, voie_);
  if (verrou.Tenu()) voies_[voie_].DecodeurDirectOuvert = 0;
}

void TH_DecodeClient::ResetSlot() {
  ++nbReinit_;
  const std::int32_t codec = codecOuvert_ >= 0 ? codecOuvert_ : codecFlux_.load();
  if (codec == kCodecMpeg4) dec_.Mp4Termine(voie_);
  if (codec == kCodecH264) dec_.H264Ferme(voie_);
  Pause(delais_.ReinitDecodeur);
  if (codec == kCodecMpeg4) dec_.Mp4Init(voie_);
  if (codec == kCodecH264) dec_.H264Init(voie_);
  codecOuvert_ = codec;
}

// The picture buffers of this thread must not stay published once they may go away.
bool TH_DecodeClient::PublicationPropre(const TVoie& v) const {
  return v.ImageDirect != nullptr &&
         (v.ImageDirect == imageDecodee_.get() || v.ImageDirect == tamponSecours_.get());
}

void TH_DecodeClient::RetirePublication() {
  VerrouPortee verrou(voies_, voie_);
  if (!verrou.Tenu()) return;
  TVoie& v = voies_[voie_];
  if (PublicationPropre(v)) {
    v.NouvelleImageDirect = 0;
    v.ImageDirect = v.TamponImage;
    v.LongueurImageDirect = 0;
  }
}

void TH_DecodeClient::Execute() {
  if (SleepOrTerminated(delais_.Demarrage)) return;
  if (voie_ < 0 || voie_ >= kNbVoies) return;
  JournalCodecDuThread(TJournalCodec::Decodage, voie_);
  while (!Terminated()) {
    env_ = modules_.Environnement();
    if (env_.DemarrageTermine || ArretDemande()) break;
    SleepOrTerminated(delais_.AttenteDemarrage);
  }
  cleVoulue_ = true;
  etaitActif_ = false;
  premiereApresCle_ = true;
  nbEnAttente_ = 0;
  fluxInvalideMontre_ = false;
  // DirectX mode keeps a copy of the picture it hands over; the ordinary display needs its
  // second buffer only on a slow link or when the display lags, and makes it then.
  if (env_.ModeDirectX) {
    tailleSecours_ = 1'048'576;
    tamponSecours_.reset(new std::uint8_t[tailleSecours_]);
  }
  while (!Terminated()) {
    try {
      if (!Passe()) break;
    } catch (...) {
      Log("Exception Globale thread");
    }
  }
  RetirePublication();
}

void TH_DecodeClient::AttendChangement(std::uint64_t vu, std::uint64_t vuOctets, int ms) {
  if (env_.ModeDirectX) {
    SleepOrTerminated(delais_.Passe);
    return;
  }
  voies_.AttendOuOctets(voie_, vu, vuOctets, ms, [this] { return Terminated(); });
}

bool TH_DecodeClient::Passe() {
  ++nbPasses_;
  // Read before the first look at the channel: what changes after it ends the wait below.
  const std::uint64_t vu = voies_.Compte(voie_);
  const std::uint64_t vuOctets = voies_.CompteOctets(voie_);
  env_ = modules_.Environnement();
  if (ArretDemande()) return false;

  bool actif = false;
  {
    VerrouPortee verrou(voies_, voie_);
    if (!verrou.Tenu()) return !SleepOrTerminated(delais_.Passe);
    actif = voies_[voie_].DirectActif != 0;
  }
  if (env_.ModeDirectX && SleepOrTerminated(delais_.Passe)) return false;
  if (Terminated()) return false;
  if (!actif) {
    PasseRepos();
    AttendChangement(vu, vuOctets, delais_.Repos);
    return true;
  }

  TVoie& v = voies_[voie_];
  {
    VerrouPortee verrou(voies_, voie_);
    if (!verrou.Tenu()) return true;
    codecFlux_ = env_.ModeADSL ? (env_.EncodageMP4Adsl ? kCodecMpeg4 : kCodecMjpeg)
                               : (v.DoubleFlux ? kCodecMjpeg : v.CodecDirect);
  }
  const std::int32_t codec = codecFlux_;

  if (!etaitActif_) {
    if (SleepOrTerminated(delais_.PremierPassage)) return false;
    VideTravail();
    cleVoulue_ = true;
    VerrouPortee verrou(voies_, voie_);
    if (!verrou.Tenu() || v.DirectActif != 1 || v.TuilePlan != 0) return true;
  }
  etaitActif_ = true;

  bool fermer = false;
  {
    VerrouPortee verrou(voies_, voie_);
    if (!verrou.Tenu()) return true;
    if (v.NouvelleConnexion) {
      if (RemplissageTravail > 0) {
        char texte[120];
        std::snprintf(texte, sizeof texte, "!!!!!!!!!!!!!!!!! BUFFER \xE0 PRUGER :%d!!!!!!!!!!!!!",
                      RemplissageTravail);
        Log(texte);
        VideTravail();
        etaitActif_ = false;
      }
      v.NouvelleConnexion = 0;
      heureConnexion_ = plat::dt::SteadyMs();
      fermer = v.DecodeurDirectOuvert != 0;
    }
  }
  if (fermer) FermeSlot();

  if (!env_.ModeDirectX) {
    bool ouvert = false;
    {
      VerrouPortee verrou(voies_, voie_);
      if (!verrou.Tenu()) return true;
      ouvert = v.DecodeurDirectOuvert != 0;
    }
    // A codec that changed under an open slot gets a slot of its own kind.
    if (ouvert && codecOuvert_ != codec) {
      FermeSlot();
      ouvert = false;
    }
    if (!ouvert) OuvreSlot();
  }

  // Intake of what the transport thread collected.
  bool pris = false;
  {
    VerrouPortee verrou(voies_, voie_);
    if (!verrou.Tenu()) return true;
    // A connection made since the look above: its bytes wait for the next pass, which purges
    // what is left of the previous stream and opens the decoder afresh before it takes them
    // (taken now, they would be purged with the leftovers: the new stream's parameter sets
    // among them).
    if (v.NouvelleConnexion) return true;
    donneesPasse_ = false;
    if (TH_TransportClient* t = threadsDirect_.ThTransport[voie_]) {
      std::int32_t recu = t->RemplissageReception;
      if (recu > TH_TransportClient::kTailleTamponReception)
        recu = TH_TransportClient::kTailleTamponReception;
      if (recu >= 1) {
        donneesPasse_ = true;
        if (env_.ModeDirectX && RemplissageTravail + recu > kLimiteTravail) {
          VideTravail();
          cleVoulue_ = true;
          Log("DX : Purge urgente");
        }
        donneesVues_ = true;
        const std::int32_t plafond = codec == kCodecMjpeg ? kTailleTamponTravail : kLimiteTravail;
        // Into an empty work buffer a whole reception buffer always fits: the first intake of a
        // fresh connection (its stream collected while the channel settled, often over the
        // limit) keeps its first key picture. Only a backlog that grows past the limit goes.
        static_assert(TH_TransportClient::kTailleTamponReception < kTailleTamponTravail);
        if (RemplissageTravail == 0 || RemplissageTravail + recu < plafond) {
          std::memcpy(TamponTravail.get() + RemplissageTravail, t->TamponReception, recu);
          RemplissageTravail += recu;
        } else {
          if (codec == kCodecH264) cleTrouvee_ = false;
          VideTravail();
          cleVoulue_ = true;
          Log("PURGE BUFFER PLEIN");
        }
        pris = true;
      }
      t->RemplissageReception = 0;
    }
  }
  // A transport thread whose buffer was full waits for this.
  if (pris) voies_.SignaleOctets(voie_);
  if (pris) Delestage(codec);

  if (RemplissageTravail > 0) {
    if (env_.ModeDirectX) {
      PasseDirectX();
    } else {
      RouteGDI();
    }
  }
  AttendChangement(vu, vuOctets, delais_.AttenteDonnees);
  return true;
}

void TH_DecodeClient::Delestage(std::int32_t codec) {
  const RetardFlux retard = MesureRetard(codec, TamponTravail.get(), RemplissageTravail);
  // Only a key picture waiting behind the front can be jumped to: predicted pictures cannot
  // be left out. Without one, the channel goes on; its backlog grows until one arrives.
  if (retard.DerniereCle <= 0) return;
  // After a jump, the key picture jumped to must be worked before the next: on a machine that
  // stays loaded every pass would otherwise jump again, to a newer key picture, and the tile
  // would never get a picture.
  if (!imageDepuisDelestage_) return;
  if (!DoitDelester(retard, tempsImage_.Ms(), codec != kCodecMjpeg, ChargeDirect.ChargeCpuProcessus.load(),
                    LimiteChargePropre(codec, env_.ModeDirectX)))
    return;
  ++nbDelestages_;
  Log("CPU : Purge urgente");
  // The newest key picture waiting: the decoder goes on from it, in step, with the present.
  Retire(retard.DerniereCle);
  premiereApresCle_ = false;
  cleVoulue_ = true;
  imageDepuisDelestage_ = false;
}

void TH_DecodeClient::PasseRepos() {
  TVoie& v = voies_[voie_];
  donneesVues_ = false;
  echecsConsecutifs_ = 0;
  fluxInvalideMontre_ = false;
  bool ouvert = false;
  {
    VerrouPortee verrou(voies_, voie_);
    if (verrou.Tenu()) {
      // At rest a playback thread may be handing its pictures over on this channel: only a
      // picture of this thread's is withdrawn.
      if (PublicationPropre(v)) v.NouvelleImageDirect = 0;
      v.HauteurJPEGDirect = v.LargeurJPEGDirect = 0;
      ouvert = v.DecodeurDirectOuvert != 0;
    }
  }
  nbEnAttente_ = 0;
  VideTravail();
  // The picture buffer stays: the display thread may still be copying the last picture, and
  // it is reused by the next active period.
  RetirePublication();
  if (ouvert || codecOuvert_ >= 0) {
    Pause(delais_.FermetureRepos);
    FermeSlot();
  }
  if (env_.ModeDirectX) RelacheDirectX();
  tempsImage_.Oublie();
  imageDepuisDelestage_ = true;
  etaitActif_ = false;
  cleTrouvee_ = false;
  remplissagePrecedent_ = 0;
  {
    VerrouPortee verrou(voies_, voie_);
    if (verrou.Tenu() && PublicationPropre(v)) v.NouvelleImageDirect = 0;
  }
  cleVoulue_ = true;
}

bool TH_DecodeClient::ChercheCle() {
  const std::int32_t codec = codecFlux_;
  if (cleTrouvee_ || codec == kCodecMjpeg) return true;
  std::uint8_t* t = TamponTravail.get();
  const std::int32_t n = RemplissageTravail;
  if (codec == kCodecMpeg4) {
    if (n <= kSeuilCleMpeg4) return false;
    const std::int32_t i = DebutCleMpeg4(t, n);
    if (i < 0) return false;
    cleTrouvee_ = true;
    Retire(i);
    return true;
  }
  if (codec != kCodecH264) return false;
  const std::int32_t r = dec_.H264ChercheImageRef(t, n, nullptr);
  if (r < 0 || r >= n) {
    // Pictures in front of the first key picture cannot be decoded: the bytes before the
    // start of the last predicted picture go (a key picture may be arriving after it). Kept
    // whole, a second of a camera's stream would fill the work buffer before its next key
    // picture arrives, and its purge would start the wait all over again.
    const std::int32_t derniere = DebutDernierePrediteH264(t, n);
    if (derniere > 0) Retire(derniere);
    return false;
  }
  // The bytes in front of the key picture are of no use either.
  Retire(r);
  const std::int32_t reste = RemplissageTravail;
  // The key picture is complete once a later picture start has arrived.
  if (reste - 20 <= 0 || dec_.H264ChercheImage(t + 20, reste - 20) < 0) return false;
  heureCle_ = plat::dt::SteadyMs();
  premiereApresCle_ = false;
  cleTrouvee_ = true;
  return true;
}

std::int32_t TH_DecodeClient::Limite() {
  const std::int32_t n = RemplissageTravail;
  if (n == remplissagePrecedent_) return n + 1;
  remplissagePrecedent_ = n;
  switch (codecFlux_.load()) {
    case kCodecMpeg4:
      return DeuxImagesMpeg4(TamponTravail.get(), n, 1000) ? 0 : n + 1;
    case kCodecH264:
      return 0;
    default:
      return 1000;
  }
}

void TH_DecodeClient::RouteGDI() {
  if (!ChercheCle()) return;
  std::int32_t limite = 0;
  try {
    limite = Limite();
  } catch (...) {
    Log("Exception Cherche Image");
    return;
  }
  while (RemplissageTravail > limite && !Terminated()) {
    bool encore = false;
    try {
      encore = Tentative();
    } catch (...) {
      Log("Exception Globale Decodage");
      Echec(-1);
      encore = false;
    }
    if (!encore) return;
  }
}

bool TH_DecodeClient::AttendPriseImage() {
  const auto fin =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(delais_.AttenteAffichage);
  for (;;) {
    const std::uint64_t vu = voies_.Compte(voie_);
    const std::uint64_t vuPrise = voies_.ComptePrise(voie_);
    {
      VerrouPortee verrou(voies_, voie_);
      if (!verrou.Tenu()) return true;
      if (voies_[voie_].NouvelleImageDirect == 0) {
        affichageEnRetard_ = false;
        return false;
      }
    }
    // A display that let a wait run out (stopped, or NOAFF) is not waited for again until
    // it takes a picture.
    if (affichageEnRetard_) return true;
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
        fin - std::chrono::steady_clock::now());
    if (reste.count() <= 0 || Terminated()) {
      affichageEnRetard_ = true;
      return true;
    }
    voies_.AttendPrise(voie_, vu, vuPrise, static_cast<int>(reste.count()),
                       [this] { return Terminated(); });
  }
}

void TH_DecodeClient::NoteParametresH264(const std::uint8_t* image, std::int32_t longueur) {
  std::int32_t w = 0, h = 0;
  switch (TailleCodeeH264(image, longueur, w, h)) {
    case ParametresH264::Lus:
      largeurFlux_ = std::max(largeurFlux_, w);
      hauteurFlux_ = std::max(hauteurFlux_, h);
      break;
    case ParametresH264::Illisibles:
      tailleInconnue_ = true;
      break;
    case ParametresH264::Absents:
      break;
  }
}

std::int32_t TH_DecodeClient::CapaciteDe(const std::uint8_t* tampon) const {
  if (tampon == nullptr) return 0;
  if (tampon == imageDecodee_.get()) return capaciteImage_;
  if (tampon == tamponSecours_.get()) return tailleSecours_;
  return 0;
}

std::uint8_t* TH_DecodeClient::CibleAffichage(bool enAttente, const std::uint8_t* publiee) {
  // The decoder writes pictures of the sizes of the parameters it was fed since its slot was
  // opened; every H.264 picture fed to it went through NoteParametresH264 first.
  std::int64_t besoin = kTailleImageDecodee;
  if (codecFlux_ == kCodecH264 && !tailleInconnue_ && largeurFlux_ > 0 && hauteurFlux_ > 0)
    besoin = std::min<std::int64_t>(besoin, TailleImageDecodeeDe(largeurFlux_, hauteurFlux_));
  const std::int32_t taille = static_cast<std::int32_t>(besoin);
  // The buffer the display may be reading (the flag is set) is never touched; the other one
  // takes the stream's size when it is not of that size yet.
  const bool premierLu = enAttente && publiee != nullptr && publiee == imageDecodee_.get();
  std::unique_ptr<std::uint8_t[]>& tampon = premierLu ? tamponSecours_ : imageDecodee_;
  if (!tampon || CapaciteDe(tampon.get()) != taille) {
    const std::uint8_t* ancien = tampon.get();
    if (ancien != nullptr) {
      // A picture no longer waiting may still be named by the record: it must not name a
      // freed buffer.
      VerrouPortee verrou(voies_, voie_);
      if (!verrou.Tenu()) return nullptr;
      TVoie& v = voies_[voie_];
      if (v.ImageDirect == ancien) {
        if (v.NouvelleImageDirect != 0) return nullptr;
        v.ImageDirect = v.TamponImage;
        v.LongueurImageDirect = 0;
      }
    }
    tampon.reset(new std::uint8_t[taille]);
    if (premierLu) {
      tailleSecours_ = taille;
    } else {
      capaciteImage_ = taille;
    }
  }
  return tampon.get();
}

// One decode attempt; true when the loop goes on with the next picture of the buffer.
bool TH_DecodeClient::Tentative() {
  TVoie& v = voies_[voie_];
  const std::int32_t codec = codecFlux_;
  const auto debutTentative = std::chrono::steady_clock::now();
  // Pictures that come close together (a backlog taken at once) each wait for the display
  // to take the previous one rather than being decoded only to keep in step.
  // (The preview channel's pictures are taken by the thumbnail five times a second only.)
  if (codec != kCodecMjpeg && !env_.ModeADSL && voie_ != kVoieVignette) AttendPriseImage();
  bool enAttente = true;
  const std::uint8_t* publiee = nullptr;
  {
    VerrouPortee verrou(voies_, voie_);
    if (!verrou.Tenu()) return false;
    if (!v.DirectActif && !v.NouvelleConnexion) {
      VideTravail();
      etaitActif_ = false;
      return false;
    }
    enAttente = v.NouvelleImageDirect != 0;
    publiee = v.ImageDirect;
  }
  remplissagePrecedent_ = RemplissageTravail;
  std::int32_t longueur = 0, consomme = 0;
  std::int32_t resultat = -1;

  bool force = false;
  if (codec != kCodecMjpeg) {
    nbEnAttente_ = enAttente ? nbEnAttente_ + 1 : 0;
    if (nbEnAttente_ > 10) {
      Log("For\xE7"
          "age Dispo");
      force = true;
    }
  }
  const bool pourAffichage = !enAttente || env_.ModeADSL || force || codec == kCodecMjpeg;
  std::uint8_t* t = TamponTravail.get();
  std::uint8_t* cible = nullptr;
  std::int32_t largeur = 0, hauteur = 0;
  if (codec == kCodecMpeg4) {
    // Only a picture that the next picture start closes is whole.
    if (!DeuxImagesMpeg4(t, RemplissageTravail, 0)) return false;
    std::uint8_t cle = 0;
    const std::int32_t n = std::min(kMaxEntreeMpeg4, RemplissageTravail);
    if (pourAffichage) cible = CibleAffichage(enAttente, publiee);
    if (codecOuvert_ != kCodecMpeg4 || (pourAffichage && cible == nullptr)) {
      resultat = -1;
    } else {
      resultat = dec_.Mp4GetFrame(voie_, t, n, pourAffichage ? cible : nullptr, &longueur,
                                  pourAffichage ? 0 : 1, &consomme, &cle, &largeur, &hauteur);
    }
  } else if (codec == kCodecH264) {
    std::int32_t p = 0;
    if (!premiereApresCle_) {
      premiereApresCle_ = true;
    } else {
      p = dec_.H264ChercheImage(t, RemplissageTravail);
      if (p >= 0) {
        // The picture at p is whole only once the next one has begun to arrive: wait.
        const std::int32_t reste = RemplissageTravail - p - 20;
        if (p >= RemplissageTravail || reste <= 0 || dec_.H264ChercheImage(t + p + 20, reste) < 0)
          return false;
      }
    }
    if (p < 0) {
      resultat = -1;
    } else {
      Retire(p);
      const std::int32_t n = std::min(kMaxEntreeH264, RemplissageTravail);
      // The parameters the picture carries, up to the start of the next picture.
      std::int32_t fin = n;
      if (n > 20) {
        const std::int32_t suivante = dec_.H264ChercheImage(t + 20, n - 20);
        if (suivante >= 0) fin = suivante + 20;
      }
      NoteParametresH264(t, fin);
      if (pourAffichage) cible = CibleAffichage(enAttente, publiee);
      if (pourAffichage && cible == nullptr) {
        resultat = -1;
      } else {
        resultat = dec_.H264DecodePaquet(voie_, t, n, pourAffichage ? cible : nullptr, &longueur,
                                         &consomme, pourAffichage ? 0 : 1, &hauteur, &largeur);
      }
      // A picture that is not whole yet: more bytes are needed, nothing failed.
      if (resultat == TOVH264_ECHEC && consomme == 0 && RemplissageTravail < kLimiteTravail)
        return false;
    }
  } else {
    RoutineMJPEG routine = modules_.TraitementMJPEG;
    if (routine == nullptr) routine = &DecodeImageMJPEG;
    // Only the preview channel publishes its motion-JPEG pictures; the tiles draw their own.
    if (voie_ == kVoieVignette) cible = CibleAffichage(enAttente, publiee);
    try {
      resultat =
          routine(*this, t, RemplissageTravail, cible, longueur, consomme, CapaciteDe(cible));
    } catch (...) {
      char texte[80];
      std::snprintf(texte, sizeof texte, "Exception decodage JPEG (%d)", RemplissageTravail);
      Log(texte);
      VideTravail();
      resultat = -1;
    }
    if (resultat != 0 && consomme > 0) {
      // An undecodable picture: its bytes go with it.
      Retire(consomme);
    }
  }

  // A motion-JPEG picture whose end has not arrived yet: more bytes are needed. The pass
  // follows the arrival of the bytes, so a large picture may take many passes: counting
  // them as failures would turn a slow picture into a bad stream.
  if (codec == kCodecMjpeg && resultat == 0 && consomme == 0) return false;
  if (resultat != 0 || consomme < 1) {
    Echec(resultat);
    return false;
  }
  echecsConsecutifs_ = 0;
  erreursDecodeur_ = 0;
  relanceDemandee_ = false;
  if (codec != kCodecMjpeg && pourAffichage) CompteImage(v);
  Retire(consomme);
  imageDepuisDelestage_ = true;
  tempsImage_.Note(
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debutTentative)
          .count());

  const bool delaiH264 =
      codec != kCodecH264 || plat::dt::SteadyMs() - heureCle_ >= delais_.AffichageApresCle;
  if ((codec != kCodecMjpeg || voie_ == kVoieVignette) && pourAffichage && cible != nullptr &&
      longueur > kTailleEnteteBMP && longueur <= CapaciteDe(cible) && delaiH264) {
    PublieImage(cible, longueur, enAttente);
  }
  return true;
}

void TH_DecodeClient::PublieImage(std::uint8_t* cible, std::int32_t longueur, bool enAttente) {
  TVoie& v = voies_[voie_];
  std::unique_ptr<std::uint8_t[]> inutile;
  VerrouPortee verrou(voies_, voie_);
  if (!verrou.Tenu()) return;
  v.LongueurImageDirect = longueur;
  v.ImageDirect = cible;
  v.NouvelleImageDirect = 1;
  // The second buffer only serves while the display lags: once it has kept up for a while, the
  // buffer goes (a picture of a tile is megabytes; sixteen of them count). The display had
  // taken the previous picture before this one was made (the flag was clear), so it reads
  // neither buffer.
  if (!enAttente && cible == imageDecodee_.get() && tamponSecours_ && !env_.ModeDirectX &&
      !env_.ModeADSL) {
    if (++imagesSansSecours_ >= kImagesAvantLiberationSecours) {
      inutile = std::move(tamponSecours_);
      tailleSecours_ = 0;
      imagesSansSecours_ = 0;
    }
  } else {
    imagesSansSecours_ = 0;
  }
}

void TH_DecodeClient::ReactionFluxInvalide() {
  ++nbFluxInvalide_;
  TVoie& v = voies_[voie_];
  if (LieTuileDecodage() == 0) {
    const int voie = voie_, tuile = tuile_;
    Synchronize([this, voie, tuile] { modules_.AfficheFluxInvalide(voie, tuile); });
  }
  std::uint8_t avant = 0;
  bool coupe = false;
  {
    VerrouPortee verrou(voies_, voie_);
    if (verrou.Tenu()) {
      avant = v.DirectActif;
      v.DirectActif = 0;
      coupe = true;
    }
  }
  Pause(delais_.CoupureFluxInvalide);
  {
    VerrouPortee verrou(voies_, voie_);
    if (verrou.Tenu()) {
      // Someone who assigned the channel in the meantime has the last word.
      if (coupe && v.DirectActif == 0) v.DirectActif = avant;
      v.Defaut = 1;
    }
  }
  VideTravail();
  remplissagePrecedent_ = 0;
  cleTrouvee_ = false;
  erreursDecodeur_ = 0;
  donneesVues_ = false;
  etaitActif_ = false;
}

void TH_DecodeClient::Echec(std::int32_t resultat) {
  TVoie& v = voies_[voie_];
  const std::int32_t codec = codecFlux_;
  ++echecsConsecutifs_;
  if (donneesVues_ && echecsConsecutifs_ >= kEchecsAvantFluxInvalide) {
    if (!fluxInvalideMontre_) {
      fluxInvalideMontre_ = true;
      ReactionFluxInvalide();
      return;
    }
  } else {
    fluxInvalideMontre_ = false;
  }
  char texte[160];
  if (codec == kCodecH264) {
    if (resultat == TOVH264_REINITIALISER) {
      std::snprintf(texte, sizeof texte,
                    "ERREUR => R\xE9initialisation d\xE9"
                    "codeur (%d)",
                    RemplissageTravail);
      Log(texte);
      {
        VerrouPortee verrou(voies_, voie_);
        if (verrou.Tenu()) {
          v.DirectActif = 0;
          v.Defaut = 1;
        }
      }
      VideTravail();
      remplissagePrecedent_ = 0;
      cleTrouvee_ = false;
      erreursDecodeur_ = 0;
      etaitActif_ = false;
      Pause(delais_.ApresErreur);
      return;
    }
    std::int32_t r = 0;
    if (RemplissageTravail < 11) {
      std::snprintf(texte, sizeof texte,
                    "!!!!!!!!!!!!! Erreur D\xE9"
                    "codage petit PAQUET %d ",
                    RemplissageTravail);
      Log(texte);
    } else {
      r = dec_.H264ChercheImageRef(TamponTravail.get() + 10, RemplissageTravail - 10, nullptr);
    }
    if (r >= 1 && r + 10 < RemplissageTravail) {
      std::snprintf(texte, sizeof texte,
                    "Erreur D\xE9"
                    "codage r\xE9"
                    "cup\xE9r\xE9"
                    "e (%d / %d)",
                    RemplissageTravail, r);
      Log(texte);
      Retire(r + 10);
      premiereApresCle_ = false;
    } else {
      ++erreursDecodeur_;
      if (erreursDecodeur_ == 10) {
        std::snprintf(texte, sizeof texte,
                      "Erreur D\xE9"
                      "codage NON r\xE9"
                      "cup\xE9r\xE9"
                      "e (%d, %d)",
                      RemplissageTravail, erreursDecodeur_);
        Log(texte);
        VideTravail();
        remplissagePrecedent_ = 0;
        cleTrouvee_ = false;
        Pause(delais_.ErreurNonRecuperee);
      }
      if (erreursDecodeur_ > 20) {
        Log("->R\xE9initialisation");
        // The restart connects every live channel again, and a fresh connection shows its
        // first picture only seconds later (the settling, the key picture, the hold after
        // it). A stream still undecodable after the restart it asked for asks again only
        // once the connection that restart made has lasted EcartRelances: asked at every run
        // of errors, the restarts would follow each other faster than any tile can show a
        // picture.
        const bool relance = !relanceDemandee_ ||
                             plat::dt::SteadyMs() - heureConnexion_ >= delais_.EcartRelances;
        if (env_.ModeLive) {
          VerrouPortee verrou(voies_, voie_);
          if (verrou.Tenu()) {
            if (TH_TransportClient* t = threadsDirect_.ThTransport[voie_])
              t->RemplissageReception = 0;
            if (relance) {
              v.RelanceDecodeur = 1;
              relanceDemandee_ = true;
            }
          }
        }
        VideTravail();
        cleTrouvee_ = false;
        erreursDecodeur_ = 0;
        Pause(delais_.Relance);
        return;
      }
    }
    Pause(delais_.ApresErreur);
    return;
  }
  if (codec == kCodecMpeg4) {
    if (++erreursDecodeur_ > 3) {
      Log("R\xE9initialisation D\xE9"
          "codeur MP4");
      try {
        ResetSlot();
      } catch (...) {
        Log("Exception INIT decodage");
      }
      cleTrouvee_ = false;
      VideTravail();
      erreursDecodeur_ = 0;
    }
    return;
  }
  if (++erreursDecodeur_ > 50) {
    VideTravail();
    erreursDecodeur_ = 0;
  }
}
