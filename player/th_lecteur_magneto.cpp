/*
 * Plays a film file on a worker thread: it reads the file in blocks, decodes one picture after
 * another and hands each to the display output at the pace given by the film's duration, its
 * picture count and the chosen speed. The thread's main loop waits on channel 0's flags for
 * playback or for a single still picture, then runs an opening, one pass over the file from the
 * start position. The state of a pass travels through its steps in one structure, while the
 * decoder and its synchronisation outlive the pass until playback stops. Flags and progress are
 * shared with the window under the channel lock; speed, start position and general stop are read
 * under the global lock. Both lock calls return 0 when the lock is held, and only then may the
 * data be touched and the lock released.
 */
#include "player/th_lecteur_magneto.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "outside/tovh264.h"
#include "outside/tovmp4.h"
#include "platform/datetime/clock.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "player/lecteur.h"
#include "suite/rotating_log.h"
#include "viewer/core/channel_set.h"
#include "viewer/live/th_decode_client.h"  // JpegVersImageDecodee

namespace {

// The clock used when the constructor is given none. Dors returns true when the thread has to end,
// and callers leave their work at once on true; a wait of zero or less only yields the processor.
class HorlogeReelle : public HorlogeLecteur {
 public:
  std::int64_t Maintenant() override { return plat::dt::SteadyMs(); }
  bool Dors(Th_Lecteur_Magneto& t, int ms) override {
    if (ms <= 0) {
      std::this_thread::yield();
      return t.Terminated();
    }
    return t.DormirPour(ms);
  }
};

// A decoded picture (BMP file image with packed rows) as a QImage.
QImage VersQImage(const std::uint8_t* bmp, std::int32_t longueur) {
  // A BMP starts with "BM" and, in its usual form, 54 bytes of headers, with the width at byte 18
  // and the height at byte 22.
  if (bmp == nullptr || longueur < 54 || bmp[0] != 'B' || bmp[1] != 'M') return {};
  auto lit32 = [&](int o) {
    return static_cast<std::int32_t>(bmp[o] | (bmp[o + 1] << 8) | (bmp[o + 2] << 16) |
                                     (static_cast<std::uint32_t>(bmp[o + 3]) << 24));
  };
  const std::int32_t w = lit32(18);
  const std::int32_t h = lit32(22);
  // Rows are expected without padding: a 10 x 2 picture needs 54 + 60 = 114 bytes, where a
  // standard BMP would round each row up to 32 bytes. Top-down pictures, which have a negative
  // height, are refused.
  if (w <= 0 || h <= 0 || 54 + static_cast<std::int64_t>(w) * h * 3 > longueur) return {};
  QImage image(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; ++y) {
    // BMP rows run from bottom to top, so with h = 2 the top line y = 0 comes from stored row 1.
    // The pixels are stored blue first, hence the swap of bytes 0 and 2 below.
    const std::uint8_t* src = bmp + 54 + static_cast<std::size_t>(h - 1 - y) * w * 3;
    std::uint8_t* dst = image.scanLine(y);
    for (int x = 0; x < w; ++x) {
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
  return image;
}

// Returns the index of the first place at or after depuis where the whole pattern fits before fin
// (exclusive), or -1. With fin = 10, a two-byte pattern is last tried at index 8.
std::int32_t Cherche(const std::uint8_t* d, std::int32_t depuis, std::int32_t fin,
                     std::initializer_list<int> motif) {
  const std::int32_t n = static_cast<std::int32_t>(motif.size());
  for (std::int32_t i = std::max(depuis, 0); i + n <= fin; ++i) {
    bool ok = true;
    int k = 0;
    for (int o : motif) {
      if (d[i + k] != o) {
        ok = false;
        break;
      }
      ++k;
    }
    if (ok) return i;
  }
  return -1;
}

}  // namespace

// The JPEG buffer is allocated without throwing: on failure the pointer stays null and DecodeJPEG
// treats every picture as undecodable. A clock passed in stays the caller's and must outlive the
// thread.
Th_Lecteur_Magneto::Th_Lecteur_Magneto(bool suspendu, int voie, TJeuVoies& voies,
                                       TLectureMagneto& lecture, TEtatFilm& film,
                                       SortieImagesLecteur sortie, HorlogeLecteur* horloge)
    : plat::Thread(suspendu),
      voie_(voie),
      voies_(voies),
      lecture_(lecture),
      film_(film),
      sortie_(std::move(sortie)),
      horloge_(horloge),
      imageJpeg_(new (std::nothrow) std::uint8_t[kTailleTamponImage]) {
  if (horloge_ == nullptr) {
    horlogeReelle_ = std::make_unique<HorlogeReelle>();
    horloge_ = horlogeReelle_.get();
  }
}

// The thread must have left Execute before the decoder is touched. Execute can return with the
// decoder still open, so it is closed here; the pause before that applies only with the thread's
// own clock.
Th_Lecteur_Magneto::~Th_Lecteur_Magneto() {
  Terminate();
  WaitFor();
  if (decodeurOuvert_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(horlogeReelle_ ? 250 : 0));
    FermeDecodeur();
  }
}

// Returns a copy, because ApresImage appends to the list from the playback thread under the same
// mutex.
std::vector<std::int64_t> Th_Lecteur_Magneto::InstantsAffichage() const {
  std::lock_guard<std::mutex> garde(mutexInstants_);
  return instants_;
}

bool Th_Lecteur_Magneto::Dors(int ms) {
  return horloge_->Dors(*this, ms);
}

std::int64_t Th_Lecteur_Magneto::Maintenant() {
  return horloge_->Maintenant();
}

// A lock that cannot be taken counts as no stop; the main loop asks again on its next turn.
bool Th_Lecteur_Magneto::Arret() {
  if (VerrouGlobalLecteur() != 0) return false;
  const bool arret = ArretGeneral != 0;
  LibereGlobalLecteur();
  return arret;
}

void Th_Lecteur_Magneto::Montre(const QImage& image) {
  if (!sortie_.Affiche) return;
  if (sortie_.SurFilPrincipal) {
    // The lambda holds the picture by reference, so it has to run before Montre returns.
    Synchronize([&] { sortie_.Affiche(image); });
  } else {
    sortie_.Affiche(image);
  }
}

// flux_ must hold a complete BMP. Bytes that VersQImage refuses become a null QImage, which is
// still passed to the output.
void Th_Lecteur_Magneto::AffichePicture() {
  Montre(VersQImage(flux_.data(), static_cast<std::int32_t>(flux_.size())));
}

void Th_Lecteur_Magneto::AfficheJPEG(const QImage& image) {
  Montre(image);
  if (VerrouVoieLecteur(voies_, 0) == 0) {
    TVoie& v = voies_[0];
    // The first JPEG shown fixes the size for the whole playback; Execute sets it back to zero
    // while stopped, so the next film can set its own.
    if (!(v.HauteurJPEG > 0 && v.LargeurJPEG > 0)) {
      v.HauteurJPEG = image.height();
      v.LargeurJPEG = image.width();
    }
    LibereVoieLecteur(voies_, 0);
  }
}

void Th_Lecteur_Magneto::AfficheImageVide() {
  const std::string vide = ImageVideLecteur();
  flux_.assign(vide.begin(), vide.end());
  AffichePicture();
}

// Finds one JPEG between its start marker FF D8 and the next end marker FF D9. It returns -1 when
// either is missing, so that the caller skips ahead, and 0 otherwise, even for a picture that does
// not decode. consomme counts from d, bytes before the picture included: markers at 10 and 500
// give 502 bytes consumed and a 492-byte picture.
std::int32_t Th_Lecteur_Magneto::DecodeJPEG(const std::uint8_t* d, std::int32_t longueur,
                                            std::int32_t& longueurImage, std::int32_t& consomme,
                                            std::int32_t& largeur, std::int32_t& hauteur) {
  const std::int32_t debut = Cherche(d, 0, longueur - 2, {0xFF, 0xD8});
  if (debut < 0) return -1;
  const std::int32_t fin = Cherche(d, debut + 2, longueur - 2, {0xFF, 0xD9});
  if (fin < 0) return -1;
  consomme = fin + 2;
  std::int32_t w = 0, h = 0;
  if (!imageJpeg_ || JpegVersImageDecodee(d + debut, fin + 2 - debut, 1, imageJpeg_.get(),
                                          static_cast<std::int32_t>(kTailleTamponImage),
                                          longueurImage, w, h) != 0) {
    // The bytes held no decodable picture: skipped as a shown one would be.
    longueurImage = 0;
  } else {
    AfficheJPEG(VersQImage(imageJpeg_.get(), longueurImage));
  }
  if (VerrouVoieLecteur(voies_, 0) == 0) {
    // The size comes from the channel, where AfficheJPEG stored it. It is still zero if no picture
    // has decoded yet, and ApresImage then leaves the film's size alone.
    largeur = voies_[0].LargeurJPEG;
    hauteur = voies_[0].HauteurJPEG;
    voies_[0].NouvelleImageLecture = 1;
    LibereVoieLecteur(voies_, 0);
  }
  return 0;
}

void Th_Lecteur_Magneto::OuvreDecodeur() {
  // The codec is remembered because film_.CodecFilm may name another film's codec by the time
  // FermeDecodeur runs. An MJPEG film opens no decoder here.
  codecOuvert_ = film_.CodecFilm;
  if (codecOuvert_ == kCodecFilmMpeg4) TOVMP4_DEC_Init(0);
  if (codecOuvert_ == kCodecFilmH264) TOVH264_InitDecodeur(0);
}

void Th_Lecteur_Magneto::FermeDecodeur() {
  if (codecOuvert_ == kCodecFilmMpeg4) TOVMP4_DEC_Termine(0);
  if (codecOuvert_ == kCodecFilmH264) TOVH264_FermeDecodeur(0);
}

// Also raised when a film cannot be opened or read, so the window sees a failure as an end of
// film.
void Th_Lecteur_Magneto::FinDeFilm() {
  if (VerrouVoieLecteur(voies_, 0) == 0) {
    voies_[0].MinuteTerminee = 1;
    LibereVoieLecteur(voies_, 0);
  }
}

// Every return in this loop ends the thread for good. Only channel 0 is served. While nothing is
// asked for, the loop closes the decoder, polls the flags and goes back to sleep.
void Th_Lecteur_Magneto::Execute() {
  if (Dors(1000)) return;
  if (voie_ != 0) return;
  if (VerrouVoieLecteur(voies_, 0) == 0) {
    voies_[0].PositionMinute = 0;
    LibereVoieLecteur(voies_, 0);
  }
  sansRecherche_ = false;
  while (!Terminated()) {
    if (Dors(1)) return;
    if (Arret()) return;
    bool tampon = false, joue = false;
    if (VerrouVoieLecteur(voies_, 0) == 0) {
      tampon = voies_[0].TamponImage != nullptr;
      joue = voies_[0].LectureActive != 0;
      LibereVoieLecteur(voies_, 0);
    } else {
      continue;
    }
    if (!tampon) {
      if (Dors(50)) return;
      continue;
    }
    bool imageSeule = false;
    if (!joue) {
      if (decodeurOuvert_) {
        // If the wait is cut short, decodeurOuvert_ stays true and the destructor does the
        // closing. Past it, the flag is cleared first so that the decoder is closed only once.
        if (Dors(250)) return;
        decodeurOuvert_ = false;
        FermeDecodeur();
        if (VerrouVoieLecteur(voies_, 0) == 0) {
          voies_[0].DecodeurLectureOuvert = 0;
          LibereVoieLecteur(voies_, 0);
        }
      }
      bool demande = false;
      if (VerrouVoieLecteur(voies_, 0) == 0) {
        voies_[0].HauteurJPEG = 0;
        voies_[0].LargeurJPEG = 0;
        // The request is read and cleared under one lock, so one request gives one still picture,
        // and a request arriving later is kept for the next turn.
        demande = voies_[0].DemandeImageFixe != 0;
        voies_[0].DemandeImageFixe = 0;
        LibereVoieLecteur(voies_, 0);
      }
      if (!demande) {
        if (Dors(100)) return;
        continue;
      }
      // The empty picture goes up first and stays if the opening finds nothing it can decode.
      AfficheImageVide();
      imageSeule = true;
    }
    if (!Ouverture(imageSeule)) return;
  }
}

// ---- The rules of one opening -----------------------------------------------------------

TDepartFilm DepartFilm(std::int64_t longueurFichier, std::int32_t seconde, std::int64_t dureeFilm,
                       std::uint32_t nbImages) {
  // For a 1,000,008-byte file of 3000 pictures and 120 seconds, second 30 gives offset 250,002,
  // 750 pictures counted as passed and 750,006 bytes to read. The offset falls anywhere inside a
  // picture, which is why Synchronise follows. The test 0 < seconde < dureeFilm also keeps the
  // divisor above zero.
  TDepartFilm d;
  if (longueurFichier > 8 && seconde > 0 && seconde < dureeFilm) {
    d.offset = longueurFichier * seconde / dureeFilm;
    d.decalageImages = static_cast<std::int64_t>(nbImages) * seconde / dureeFilm;
    d.reste = longueurFichier - d.offset;
  } else {
    // From the start, only the 8 header bytes are taken off.
    d.reste = longueurFichier - 8;
  }
  return d;
}

// Gives milliseconds per picture; nbImages must not be zero, which OuvreFilm ensures. For 60,000
// ms and 1500 pictures, speed 1 gives 40, speed 2 gives 20, and speed 0 gives 4000, a hundredth of
// normal speed.
std::int32_t PeriodeImageFilm(std::uint32_t duree, std::uint32_t nbImages, double vitesse) {
  if (vitesse == 0) return static_cast<std::int32_t>((duree / nbImages) * 100);
  return static_cast<std::int32_t>((duree + 0.5) / (nbImages * vitesse));
}

// Returns how long to wait after a picture, at least 1 ms. The first branch counts from an anchor:
// with anchor 1000 and period 40, the third picture is due at 1120, so at 1105 the wait is 15. At
// 1130 it is late: the wait is 1 and the next picture becomes the new anchor, so the delay is
// dropped, not caught up.
std::int64_t DelaiImageFilm(TCadenceFilm& c, const TTempsImage& t) {
  if (c.relatif || t.vitesse <= 0) {
    if (c.reancre) {
      c.ancre = t.debut;
      c.depuisAncre = 0;
      c.reancre = false;
    }
    ++c.depuisAncre;
    const std::int64_t du = c.ancre + c.depuisAncre * t.periode;
    if (du > t.maintenant) return du - t.maintenant;
    c.reancre = true;
    return 1;
  }
  // Here the due time counts from the opening, so rounding does not add up and late pictures are
  // caught up. With 60,000 ms, 1500 pictures and speed 1, picture 25 is due at 1000 ms; at 990 ms
  // the wait is 10.
  const std::int64_t du = static_cast<std::int64_t>(
      (static_cast<double>(t.duree) * t.montrees + 0.5) / (t.nbImages * t.vitesse));
  const std::int64_t ecart = du - (t.maintenant - t.ouverture);
  return ecart > 0 ? ecart : 1;
}

// Returns where decoding can start cleanly, or -1 for no such place or no need of one. H.264 is
// searched in every opening, MPEG-4 only until a key picture has been met, and MJPEG not at all,
// as each of its pictures stands alone.
std::int64_t DebutSynchroFilm(std::int32_t codec, const std::uint8_t* b, std::int64_t nombre,
                              bool synchro) {
  if (codec == kCodecFilmH264) {
    const std::int32_t p = TOVH264_ChercheImageRef(b, static_cast<std::int32_t>(nombre), nullptr);
    return p >= 0 ? p : -1;
  }
  if (codec == kCodecFilmMpeg4 && !synchro) {
    for (std::int64_t i = 0; i + 4 < nombre; ++i) {
      // In MPEG-4, start code B0 opens a visual object sequence and B6 a picture, whose two top
      // bits are 00 when it is intra-coded. Reading byte i + 4 is why the loop stops at i + 4 <
      // nombre.
      if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 &&
          (b[i + 3] == 0xB0 || (b[i + 3] == 0xB6 && (b[i + 4] & 0xC0) == 0))) {
        return i;
      }
    }
  }
  return -1;
}

// Gives the position to resume from after a failed decode, always beyond the current one so that
// the loop advances. For MPEG-4 and H.264 the search starts one byte on, or it would find the same
// start code again: from 5000, a code at 5600 gives 5600, and none gives 6000. The result may lie
// past nombre; Abandonne limits it.
std::int64_t SuiteApresEchecFilm(std::int32_t codec, const std::uint8_t* b, std::int64_t position,
                                 std::int64_t nombre) {
  std::int64_t suivant = -1;
  if (codec == kCodecFilmMpeg4) {
    suivant = Cherche(b, static_cast<std::int32_t>(position + 1), static_cast<std::int32_t>(nombre),
                      {0, 0, 1});
    return suivant < 0 ? position + 1000 : suivant;
  }
  if (codec == kCodecFilmMjpeg) {
    suivant = Cherche(b, static_cast<std::int32_t>(position), static_cast<std::int32_t>(nombre),
                      {0xFF, 0xD9});
    return suivant >= 0 ? suivant + 2 : position + 10000;
  }
  if (codec == kCodecFilmH264) {
    suivant = Cherche(b, static_cast<std::int32_t>(position + 1), static_cast<std::int32_t>(nombre),
                      {0, 0, 0, 1});
    return suivant < 0 ? position + 1000 : suivant;
  }
  return position + 1000;
}

// ---- One opening, step by step ------------------------------------------------------------

struct Th_Lecteur_Magneto::TOuvertureFilm {
  bool imageSeule = false;          // this opening only shows the picture at the start position
  std::uint8_t* travail = nullptr;  // the channel's picture buffer: the decoders' output
  double derniereVitesse = 1.0;     // the speed in force
  TCadenceFilm cadence;
  std::int64_t montrees = 0;        // pictures shown since the opening (the pace)
  std::int64_t compteesImages = 0;  // pictures decoded in this opening (the progress)
  // The file and its header.
  std::FILE* f = nullptr;
  std::vector<std::uint8_t> tampon;
  std::int64_t longueurFichier = 0;
  std::uint32_t nbImages = 0, duree = 0;
  std::int64_t decalageImages = 0;  // frames counted as shown by the start position
  std::int64_t reste = 0;           // bytes to read from the file in this opening
  // The data held: nombre bytes in the buffer, the next picture at position; lu bytes read.
  std::int64_t nombre = 0, position = 0, lu = 0;
  // The current picture.
  bool jouant = false, enPause = false;
  std::int64_t tempsImage = 0;
  double vitesse = 1.0;
  std::int32_t periode = 0;
  std::int32_t consomme = 0, largeur = 0, hauteur = 0, longueurImage = 0;
  // 0 means a picture was decoded. It is set back to -1 before each attempt, so an unknown codec
  // counts as a failure.
  std::int32_t resultat = -1;
  std::uint8_t cle = 0;

  std::uint8_t* Donnees() { return tampon.data(); }
  // The bytes before jusqua dropped (at most all of them); the rest moves to the start.
  void Abandonne(std::int64_t jusqua) {
    // After this call the next picture is at offset 0, so earlier pointers into the buffer no
    // longer fit. With 1000 bytes held, dropping 300 leaves 700. The ranges can overlap, hence
    // memmove.
    position = std::min(jusqua, nombre);
    std::memmove(Donnees(), Donnees() + position, static_cast<std::size_t>(nombre - position));
    nombre -= position;
    position = 0;
  }
};

// Runs the steps in order while they answer Suite. Suivante starts again with a fresh state, Repos
// returns true to Execute and Fin returns false, which ends the thread. A step that fails has
// already closed the file; otherwise TermineOuverture closes it.
bool Th_Lecteur_Magneto::Ouverture(bool imageSeule) {
  for (;;) {
    if (!OuvreDecodeurSiBesoin()) return false;
    TOuvertureFilm o;
    o.imageSeule = imageSeule;
    Issue e = LectureVoulue(o);
    if (e == Issue::Suite) e = OuvreFilm(o);
    if (e == Issue::Suite) {
      PlaceDepart(o);
      e = PremiereLecture(o);
    }
    if (e == Issue::Suivante) {
      // A failed still picture is not retried as one: the next turn goes on only if playback is
      // active, and otherwise LectureVoulue answers Repos.
      imageSeule = false;
      continue;
    }
    if (e != Issue::Suite) return e == Issue::Repos;
    Synchronise(o);
    BoucleImages(o);
    return TermineOuverture(o);
  }
}

bool Th_Lecteur_Magneto::OuvreDecodeurSiBesoin() {
  if (decodeurOuvert_) return true;
  if (Dors(250)) return false;
  if (VerrouVoieLecteur(voies_, 0) == 0) {
    voies_[0].DecodeurLectureOuvert = 1;
    LibereVoieLecteur(voies_, 0);
  }
  decodeurOuvert_ = true;
  OuvreDecodeur();
  // A newly opened decoder holds no reference picture, so a key picture must be found again.
  synchro_ = false;
  return true;
}

Th_Lecteur_Magneto::Issue Th_Lecteur_Magneto::LectureVoulue(TOuvertureFilm& o) {
  if (Arret()) return Issue::Fin;
  bool joue = false;
  if (VerrouVoieLecteur(voies_, 0) == 0) {
    joue = voies_[0].LectureActive != 0;
    o.travail = voies_[0].ImageDirect;
    voies_[0].DemandeImageFixe = 0;
    LibereVoieLecteur(voies_, 0);
  }
  if (!joue && !o.imageSeule) return Issue::Repos;
  // Origin of the due times in DelaiImageFilm and of the recorded display times.
  ouverture_ = Maintenant();
  if (VerrouGlobalLecteur() == 0) {
    o.derniereVitesse = lecture_.VitesseMagneto;
    LibereGlobalLecteur();
  }
  return Issue::Suite;
}

Th_Lecteur_Magneto::Issue Th_Lecteur_Magneto::OuvreFilm(TOuvertureFilm& o) {
  const std::string chemin = plat::paths::Local(plat::text::FieldText(film_.FichierFilm));
  o.f = std::fopen(chemin.c_str(), "rb");
  if (o.f == nullptr) {
    AfficheImageVide();
    FinDeFilm();
    return Dors(50) ? Issue::Fin : Issue::Suivante;
  }
  try {
    o.tampon.resize(kTailleTampon);
  } catch (const std::bad_alloc&) {
    EcritLogMagneto(plat::text::Format("Erreur Allocation-1 %d / %d", kTailleTampon, 0));
    std::fclose(o.f);
    FinDeFilm();
    return Dors(50) ? Issue::Fin : Issue::Suivante;
  }
  std::fseek(o.f, 0, SEEK_END);
  o.longueurFichier = std::ftell(o.f);
  std::fseek(o.f, 0, SEEK_SET);
  std::uint8_t entete[8];
  if (std::fread(entete, 1, 8, o.f) == 8) {
    std::memcpy(&o.nbImages, entete, 4);
    std::memcpy(&o.duree, entete + 4, 4);
  }
  // Both values are divisors or factors of the pace and the progress, so zero is refused here. The
  // file now stands at byte 8, where a film played from its start begins.
  if (o.nbImages == 0 || o.duree == 0) return Echec(o);
  return Issue::Suite;
}

// Only for a file that is open. The 50 ms wait keeps a film that fails again and again from
// spinning while playback stays active.
Th_Lecteur_Magneto::Issue Th_Lecteur_Magneto::Echec(TOuvertureFilm& o) {
  std::fclose(o.f);
  FinDeFilm();
  return Dors(50) ? Issue::Fin : Issue::Suivante;
}

void Th_Lecteur_Magneto::PlaceDepart(TOuvertureFilm& o) {
  std::int32_t s = 0;
  if (VerrouGlobalLecteur() == 0) {
    s = film_.PositionFilm;
    LibereGlobalLecteur();
  }
  const TDepartFilm depart = DepartFilm(o.longueurFichier, s, film_.DureeFilm, o.nbImages);
  o.decalageImages = depart.decalageImages;
  o.reste = depart.reste;
  if (depart.offset >= 0) {
    std::fseek(o.f, static_cast<long>(depart.offset), SEEK_SET);
    EcritLogMagneto(plat::text::Format("offset = %lld", static_cast<long long>(depart.offset)));
  }
  // The progress starts from the start position in every opening: what an earlier film or
  // opening left there must not be read for this one (a film of which no picture can be
  // shown would otherwise stop at the last film's position).
  if (VerrouVoieLecteur(voies_, 0) == 0) {
    // A percentage: 750 of 3000 pictures gives 25.
    voies_[0].PositionMinute = static_cast<double>(o.decalageImages) * 100.0 / o.nbImages;
    LibereVoieLecteur(voies_, 0);
  }
}

// A file holding only its header leaves nothing to read and fails here. A negative count, from a
// file under 8 bytes, is raised to 0 before the cast to an unsigned size.
Th_Lecteur_Magneto::Issue Th_Lecteur_Magneto::PremiereLecture(TOuvertureFilm& o) {
  const std::int64_t premier = std::min<std::int64_t>(o.reste, kBloc);
  o.nombre = static_cast<std::int64_t>(std::fread(
      o.Donnees(), 1, static_cast<std::size_t>(std::max<std::int64_t>(premier, 0)), o.f));
  if (premier <= 0 || o.nombre != premier) return Echec(o);
  o.lu = o.nombre;
  o.position = 0;
  EcritLogMagneto(plat::text::Format("INIT : taille_bloc=%lld, rg=%lld",
                                     static_cast<long long>(o.nombre),
                                     static_cast<long long>(o.position)));
  return Issue::Suite;
}

void Th_Lecteur_Magneto::Synchronise(TOuvertureFilm& o) {
  const std::int32_t codec = film_.CodecFilm;
  const std::int64_t p = DebutSynchroFilm(codec, o.Donnees(), o.nombre, synchro_);
  // Without a starting point, position stays at 0 and decoding is tried from there, with
  // SauteImage moving on after each failure.
  if (p < 0) return;
  o.position = p;
  synchro_ = true;
  // The key picture is decoded where it was found, without a search.
  if (codec == kCodecFilmH264) sansRecherche_ = true;
}

void Th_Lecteur_Magneto::BoucleImages(TOuvertureFilm& o) {
  for (;;) {
    o.jouant = o.enPause = false;
    if (VerrouVoieLecteur(voies_, 0) == 0) {
      o.jouant = voies_[0].LectureActive != 0;
      o.enPause = voies_[0].LecturePause != 0;
      LibereVoieLecteur(voies_, 0);
    }
    if (!(o.jouant || o.imageSeule)) break;
    // The pass ends only when the buffer is used up and the file has no more to give; an empty
    // buffer alone is refilled by Remplit.
    if (!(o.position < o.nombre || o.lu < o.reste)) break;
    if (Terminated()) break;
    Remplit(o);
    if (!o.imageSeule) {
      AttendFinPause(o);
      // Goes back to the top, where the flags are read afresh and decide whether to stop.
      if (!o.jouant || Terminated()) continue;
    }
    PeriodeImage(o);
    DecodeImage(o);
    if (o.resultat != 0) {
      if (!SauteImage(o)) break;
      continue;
    }
    const std::int64_t delai = ApresImage(o);
    if (o.imageSeule) break;
    // Cut at one second so that a stop is noticed within that time even at a very slow speed.
    if (Dors(static_cast<int>(std::min<std::int64_t>(delai, 1000)))) break;
    // The shown picture is dropped only after its wait; a negative count from a decoder is taken
    // as zero.
    o.Abandonne(o.position + std::max(o.consomme, 0));
  }
}

// Adds at most one block, and only when little unread data remains. The read appends at nombre, so
// the buffer must have room for kBloc bytes above the 3,600,000 limit.
void Th_Lecteur_Magneto::Remplit(TOuvertureFilm& o) {
  if (!(o.lu < o.reste && o.nombre - o.position < kSeuilRemplissage && o.nombre < 3'600'000)) return;
  const std::int64_t n = std::min<std::int64_t>(o.reste - o.lu, kBloc);
  const std::int64_t obtenu = static_cast<std::int64_t>(
      std::fread(o.Donnees() + o.nombre, 1, static_cast<std::size_t>(n), o.f));
  if (obtenu > 0) {
    o.nombre += obtenu;
    o.lu += obtenu;
  } else {
    // Without this, a file shorter than expected would keep the loop's end test from being met.
    o.lu = o.reste;  // nothing more comes from the file
  }
  EcritLogMagneto(plat::text::Format(
      "LECTURE : taille_bloc=%lld, rg=%lld, lg1=%lld", static_cast<long long>(obtenu),
      static_cast<long long>(o.position), static_cast<long long>(o.nombre)));
}

void Th_Lecteur_Magneto::AttendFinPause(TOuvertureFilm& o) {
  while (o.enPause && o.jouant && !Terminated()) {
    // Time spent in pause would make every later picture late against due times counted from the
    // opening, so the cadence is told of the break.
    o.cadence.Change();
    if (Dors(10)) break;
    if (VerrouVoieLecteur(voies_, 0) == 0) {
      o.jouant = voies_[0].LectureActive != 0;
      o.enPause = voies_[0].LecturePause != 0;
      LibereVoieLecteur(voies_, 0);
    }
  }
}

void Th_Lecteur_Magneto::PeriodeImage(TOuvertureFilm& o) {
  // Taken before decoding, so that decoding time is part of the picture's period and not added to
  // it.
  o.tempsImage = Maintenant();
  o.vitesse = o.derniereVitesse;
  if (VerrouGlobalLecteur() == 0) {
    o.vitesse = lecture_.VitesseMagneto;
    LibereGlobalLecteur();
  }
  if (o.vitesse != o.derniereVitesse) {
    // Due times from the opening use the current speed for all pictures. With a 40 ms period, 100
    // pictures take 4000 ms; switching to speed 2 would then put picture 101 at about 2020 ms, and
    // playback would race to catch up.
    o.cadence.Change();
    o.derniereVitesse = o.vitesse;
  }
  o.periode = PeriodeImageFilm(o.duree, o.nbImages, o.vitesse);
  if (VerrouVoieLecteur(voies_, 0) == 0) {
    voies_[0].IntervalleImage = o.periode;
    LibereVoieLecteur(voies_, 0);
  }
}

void Th_Lecteur_Magneto::DecodeImage(TOuvertureFilm& o) {
  o.consomme = o.largeur = o.hauteur = o.longueurImage = 0;
  o.resultat = -1;
  o.cle = 0;
  const std::int32_t disponible = static_cast<std::int32_t>(o.nombre - o.position);
  if (film_.CodecFilm == kCodecFilmMpeg4) {
    DecodeImageMpeg4(o, disponible);
  } else if (film_.CodecFilm == kCodecFilmMjpeg) {
    o.resultat = DecodeJPEG(o.Donnees() + o.position, std::min(disponible, kMaxJpeg),
                            o.longueurImage, o.consomme, o.largeur, o.hauteur);
  } else if (film_.CodecFilm == kCodecFilmH264) {
    DecodeImageH264(o, disponible);
  }
  if (VerrouVoieLecteur(voies_, 0) == 0) {
    voies_[0].LongueurImageDirect = o.longueurImage;
    LibereVoieLecteur(voies_, 0);
  }
}

void Th_Lecteur_Magneto::DecodeImageMpeg4(TOuvertureFilm& o, std::int32_t disponible) {
  o.resultat = TOVMP4_DEC_GetFrame(0, o.Donnees() + o.position, std::min(disponible, kMaxMpeg4),
                                   o.travail, &o.longueurImage, 0, &o.consomme, &o.cle, &o.largeur,
                                   &o.hauteur);
  if (o.resultat == 0) {
    flux_.assign(o.travail, o.travail + o.longueurImage);
    AffichePicture();
  }
}

void Th_Lecteur_Magneto::DecodeImageH264(TOuvertureFilm& o, std::int32_t disponible) {
  std::int32_t offset = 0;
  if (sansRecherche_) {
    sansRecherche_ = false;
  } else {
    offset = TOVH264_ChercheImage(o.Donnees() + o.position, disponible);
  }
  if (offset < 0) {
    // The literal is split because a hex escape takes in all the hex digits that follow, and "e"
    // is one. The same holds for the "c" in the log text further down.
    EcritLogMagneto(
        "Image non trouv\xE9"
        "e");
    return;
  }
  // consomme is counted from the picture found, so position has to move there before decoding.
  o.position += offset;
  const std::int32_t d = static_cast<std::int32_t>(o.nombre - o.position);
  o.resultat = TOVH264_DecodePaquet(0, o.Donnees() + o.position, std::min(d, kMaxH264), o.travail,
                                    &o.longueurImage, &o.consomme, 0, &o.hauteur, &o.largeur);
  EcritLogMagneto(
      plat::text::Format("D\xE9"
                         "code = %d (%d, %d)",
                         o.resultat, o.largeur, o.hauteur));
  if (o.resultat == 0) {
    flux_.assign(o.travail, o.travail + o.longueurImage);
    AffichePicture();
  }
}

std::int64_t Th_Lecteur_Magneto::ApresImage(TOuvertureFilm& o) {
  // Cleared only once a real size is known, so pictures without one leave the film marked as new.
  if (film_.NouveauFilm && o.hauteur >= 1 && o.largeur >= 1) {
    film_.NouveauFilm = 0;
    film_.HauteurImage = o.hauteur;
    film_.LargeurImage = o.largeur;
  }
  ++o.montrees;
  ++o.compteesImages;
  {
    std::lock_guard<std::mutex> garde(mutexInstants_);
    instants_.push_back(Maintenant() - ouverture_);
  }
  if (VerrouVoieLecteur(voies_, 0) == 0) {
    // With 750 pictures before the start position and 150 decoded out of 3000, this gives 30
    // percent.
    voies_[0].PositionMinute =
        static_cast<double>(o.compteesImages + o.decalageImages) * 100.0 / o.nbImages;
    LibereVoieLecteur(voies_, 0);
  }
  if (o.cle) synchro_ = true;
  // Read again after decoding and display, so the time they took is taken off the wait.
  const std::int64_t maintenant = Maintenant();
  return DelaiImageFilm(o.cadence, {.duree = o.duree,
                                    .nbImages = o.nbImages,
                                    .ouverture = ouverture_,
                                    .debut = o.tempsImage,
                                    .maintenant = maintenant,
                                    .periode = o.periode,
                                    .vitesse = o.vitesse,
                                    .montrees = o.montrees});
}

// Returns false only when the thread has to end. The result of the first call is ignored, as
// BoucleImages tests Terminated itself.
bool Th_Lecteur_Magneto::SauteImage(TOuvertureFilm& o) {
  Dors(0);
  if (film_.CodecFilm == kCodecFilmH264 && Dors(10)) return false;
  o.Abandonne(SuiteApresEchecFilm(film_.CodecFilm, o.Donnees(), o.position, o.nombre));
  return true;
}

bool Th_Lecteur_Magneto::TermineOuverture(TOuvertureFilm& o) {
  std::fclose(o.f);
  if (o.imageSeule) {
    // The one picture after a seek or a new film is no film that ended: when Play was
    // pressed meanwhile, the end-of-film flag would stop at once the playback just started.
    // The playback then opens the film again and plays it.
    if (VerrouVoieLecteur(voies_, 0) == 0) {
      if (voies_[0].LectureActive == 0) voies_[0].MinuteTerminee = 1;
      LibereVoieLecteur(voies_, 0);
    }
  } else {
    FinDeFilm();
  }
  // Holds the thread until playback is stopped or the end flag is cleared; returning earlier would
  // make Execute open the film again at once. On true the decoder stays open, and Execute closes
  // it if playback has stopped.
  for (;;) {
    if (Terminated()) return false;
    bool attend = false;
    if (VerrouVoieLecteur(voies_, 0) == 0) {
      attend = voies_[0].LectureActive && voies_[0].MinuteTerminee;
      LibereVoieLecteur(voies_, 0);
    }
    if (!attend) return true;
    if (Dors(10)) return false;
  }
}
