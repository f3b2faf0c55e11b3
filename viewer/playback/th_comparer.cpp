/*
 * Plays motion-JPEG files for one side of a comparison on a thread of its own. Execute sleeps
 * until its channel is lent and playing or asks for a still, then hands one file at a time to
 * CycleFichier. There OuvreFichier and PositionneFichier fill a Cycle, and ImageSuivante repeats
 * read-ahead, pause handling, decoding and pacing until the data or the playing ends. Channel
 * fields are exchanged under the channel lock, cursor, speed and film data under the global lock.
 * Drawing goes through Synchronize to the window's thread, so no channel lock may be held around
 * it.
 */
#include "viewer/playback/th_comparer.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/etat_processus.h"
#include "viewer/core/channel_events.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/live/th_decode_client.h"  // JpegVersImageDecodee
#include "viewer/live/tile_picture.h"
#include "viewer/playback/environnement_lecture.h"
#include "viewer/playback/th_magneto_son.h"  // CheminMinute

TEtatComparaison EtatComparaison;
static const TInscriptionEtat InscriptionEtatComparaison{EtatComparaison};

namespace {

// Milliseconds since the first call in the process. The static timer is shared by both players, so
// readings taken at different places can be subtracted from one another.
std::int64_t HorlogeProcessus() {
  static QElapsedTimer depart = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return depart.elapsed();
}

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

constexpr std::size_t kCapaciteImage = kTailleTamponImage;

// An open file read by chunks into one buffer as long as the file.
struct Fichier {
  // Closed by the destructor on whichever path CycleFichier leaves, a refused header included.
  std::FILE* f = nullptr;
  ~Fichier() {
    if (f != nullptr) std::fclose(f);
  }
};

}  // namespace

// An end marker met before a start marker is passed over. Playback needs this, as its read
// position rests on the end marker of the picture just shown. On failure debut may already be set
// while fin stays -1, so callers must go by the result. Spans under 3 bytes skip the loop.
bool TrouveImageJPEG(const std::uint8_t* d, std::int64_t n, std::int64_t& debut,
                     std::int64_t& fin) {
  debut = fin = -1;
  for (std::int64_t i = 0; i <= n - 3; ++i) {
    if (debut < 0) {
      if (d[i] == 0xFF && d[i + 1] == 0xD8) debut = i;
    } else if (d[i] == 0xFF && d[i + 1] == 0xD9) {
      fin = i;
      return true;
    }
  }
  return false;
}

// With 1,500 pictures in 60,000 ms at speed 1, picture 3 is due at 120 ms: 100 ms elapsed gives a
// wait of 20, 130 gives 1. Lateness is thus made up over the next pictures. The caller must keep
// images and vitesse above zero.
std::int64_t AttentePlanifiee(std::int64_t n, std::int64_t duree, std::int64_t images,
                              double vitesse, std::int64_t ecoule) {
  const auto cible =
      static_cast<std::int64_t>(std::trunc((n * duree + 0.5) / (images * vitesse)));
  return ecoule < cible ? cible - ecoule : 1;
}

// The time already spent on the picture is taken off its interval, and lateness is not carried to
// the next one. With 1,500 pictures in 60,000 ms at speed 0.02 the interval is 2,000 ms, so 15 ms
// spent leaves 1,985.
std::int64_t AttenteParImage(std::int64_t duree, std::int64_t images, double vitesse,
                             std::int64_t ecoule) {
  const auto intervalle = static_cast<std::int64_t>(std::trunc((duree + 0.5) / (images * vitesse)));
  return intervalle >= ecoule ? std::max<std::int64_t>(intervalle - ecoule, 1) : 1;
}

TFenetreLoupe FenetreLoupe(int w, int h, int x, int y, int cw, int ch) {
  TFenetreLoupe f;
  if (cw <= 0 || ch <= 0 || w <= 0 || h <= 0) return f;
  // The product is formed in 64 bits so that a large picture cannot overflow it. For w = 1,280, cw
  // = 400 and x = 101, px is 323.
  const int px = static_cast<int>(static_cast<std::int64_t>(w) * x / cw);
  const int py = static_cast<int>(static_cast<std::int64_t>(h) * y / ch);
  // Half sizes 1,600 and 1,200 over the zoom factor 40.
  f.Gauche = (std::max(px - 40, 0) / 4) * 4;
  // With px = 323 the edges 283 and 363 become 280 and 360. Near a border the window is cut rather
  // than shifted, so it gets smaller than 80 x 60.
  f.Droite = (std::min(px + 40, w) / 4) * 4;
  f.Haut = std::max(py - 30, 0);
  f.Bas = std::min(py + 30, h);
  return f;
}

QImage MelangeImages(const QImage& propre, const QImage& autre) {
  if (propre.isNull() || autre.isNull()) return {};
  const int w = autre.width(), h = autre.height();
  QImage a = propre.convertToFormat(QImage::Format_RGB888);
  if (a.width() != w || a.height() != h) a = a.scaled(w, h);
  const QImage b = autre.convertToFormat(QImage::Format_RGB888);
  QImage r(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* pa = a.constScanLine(y);
    const std::uint8_t* pb = b.constScanLine(y);
    std::uint8_t* pr = r.scanLine(y);
    // The sum is computed as int, so it cannot wrap at 255; the halves are dropped, 200 and 101
    // giving 150.
    for (int i = 0; i < 3 * w; ++i) pr[i] = static_cast<std::uint8_t>((pa[i] + pb[i]) / 2);
  }
  return r;
}

Th_Comparer::Th_Comparer(bool suspendu, int cote, TJeuVoies& voies, const DelaisComparer& delais)
    : plat::Thread(suspendu), cote_(cote), voies_(voies), delais_(delais) {}

// The order matters: the stop flag is set first, so that the woken thread finds it in the
// predicate of its wait. WaitFor has to finish here, before the members that Execute uses are
// destroyed.
Th_Comparer::~Th_Comparer() {
  Terminate();
  voies_.Reveille(cote_);
  WaitFor();
}

// Returns a copy taken under the mutex, because the player thread clears and extends the list
// while it runs.
std::vector<std::int64_t> Th_Comparer::Instants() const {
  std::lock_guard<std::mutex> g(mutexTrace_);
  return instants_;
}

std::vector<std::int64_t> Th_Comparer::Positions() const {
  std::lock_guard<std::mutex> g(mutexTrace_);
  return positions_;
}

bool Th_Comparer::Arret() {
  return Terminated() || ArretGeneralDemande();
}

// Dessine looks the controls up again on the window's thread instead of relying on the pointers
// stored here.
bool Th_Comparer::ChoisitImages() {
  if (cote_ != 0 && cote_ != 1) return false;
  propre_ = EtatComparaison.ImagesComparaison[cote_];
  autre_ = EtatComparaison.ImagesComparaison[1 - cote_];
  return true;
}

// On the window's thread: the controls exist only while the channel is lent.
bool Th_Comparer::Prete() {
  // A lock that cannot be taken counts as not ready, so the drawing is dropped.
  if (voies_.Verrou(cote_) != 0) return false;
  const bool prete = voies_[cote_].Comparaison != 0;
  voies_.Libere(cote_);
  return prete && EtatComparaison.ImagesComparaison[cote_] != nullptr;
}

// The file is loaded and converted on the player's thread; just the hand-over to the control runs
// on the window's.
void Th_Comparer::AfficheLogo() {
  const std::string chemin = CheminImageDefautTuile();
  if (!plat::paths::FileExists(chemin)) return;
  QImage image;
  if (!image.load(QString::fromStdString(chemin))) return;  // the picture stays as it was
  image = image.convertToFormat(QImage::Format_RGB888);
  Synchronize([&] {
    if (Prete()) EtatComparaison.ImagesComparaison[cote_]->ChargeImage(image);
  });
}

void Th_Comparer::Dessine(const std::vector<std::uint8_t>& bmp, std::int32_t longueur,
                          bool melange) {
  // The lambda uses the caller's arguments by reference and takes the channel lock through Prete.
  // The player must therefore have released that lock before coming here, or the two threads would
  // wait for each other.
  Synchronize([&] {
    if (!Prete()) return;
    TImageTuile* propre = EtatComparaison.ImagesComparaison[cote_];
    if (!melange) {
      propre->ChargeBmp(bmp.data(), longueur);
      return;
    }
    TImageTuile* autre = EtatComparaison.ImagesComparaison[1 - cote_];
    // Without a picture on the other side there is nothing to blend with, and the own picture
    // stays as it was.
    if (autre == nullptr || !autre->APicture()) return;
    QImage decodee;
    if (!decodee.loadFromData(bmp.data(), static_cast<int>(longueur), "BMP")) return;
    const QImage r = MelangeImages(decodee, autre->Picture());
    if (!r.isNull()) propre->ChargeImage(r);
  });
}

// A picture that is found but cannot be decoded still returns 0 with fin set, so the caller moves
// past it instead of searching for a marker.
std::int32_t Th_Comparer::ChargeImageJPEG(const std::uint8_t* debut, std::int64_t longueur,
                                          std::int64_t& fin) {
  fin = 0;
  if (voies_.Verrou(cote_) == 0) {
    // Stays 0 if no picture gets decoded below.
    voies_[cote_].LongueurImageDirect = 0;
    voies_.Libere(cote_);
  }
  std::int64_t d = 0, f = 0;
  if (!TrouveImageJPEG(debut, longueur, d, f)) return -1;
  debutImage_ = d;
  // Allocated at the first picture and reused for the following ones.
  if (image_.size() < kCapaciteImage) image_.assign(kCapaciteImage, 0);
  std::int32_t n = 0, w = 0, h = 0;
  const bool decodee =
      JpegVersImageDecodee(debut + d, static_cast<std::int32_t>(f + 2 - d), 1, image_.data(),
                           static_cast<std::int32_t>(image_.size()), n, w, h) == 0;
  if (decodee && ChoisitImages()) {
    bool melange = false;
    if (voies_.Verrou(cote_) == 0) {
      melange = EtatComparaison.SuperpositionComparaison[cote_] != 0;
      voies_.Libere(cote_);
    }
    // Blending draws every second picture: the other side's picture is read meanwhile.
    if (melange) {
      if (++compteurSuperposition_ % 2 == 1) Dessine(image_, n, true);
    } else {
      Dessine(image_, n, false);
    }
    if (voies_.Verrou(cote_) == 0) {
      TVoie& v = voies_[cote_];
      // The first size is kept until Execute zeroes both fields while the side is stopped.
      if (v.HauteurJPEG <= 0 || v.LargeurJPEG <= 0) {
        v.HauteurJPEG = h;
        v.LargeurJPEG = w;
      }
      v.LongueurImageDirect = n;
      v.NouvelleImageLecture = 1;
      voies_.Libere(cote_);
    }
  }
  fin = f;
  return 0;
}

void Th_Comparer::FinFichier() {
  if (voies_.Verrou(cote_) == 0) {
    voies_[cote_].MinuteTerminee = 1;
    voies_.Libere(cote_);
  }
}

// The outer loop waits for work and the inner one retries files that fail. After a cycle that
// ended normally, control returns to the outer loop, which looks at the channel afresh.
void Th_Comparer::Execute() {
  if (SleepOrTerminated(delais_.Demarrage)) return;
  if (cote_ != 0 && cote_ != 1) return;
  if (voies_.Verrou(cote_) == 0) {
    voies_[cote_].PositionMinute = 0;
    voies_.Libere(cote_);
  }
  while (!Terminated()) {
    if (SleepOrTerminated(delais_.Passe)) return;
    if (ArretGeneralDemande()) return;
    // Read before the look: a change made after it ends the wait below.
    const std::uint64_t vu = voies_.Compte(cote_);
    bool pret = false, joue = false, demande = false;
    if (voies_.Verrou(cote_) == 0) {
      TVoie& v = voies_[cote_];
      pret = v.TamponImage != nullptr && v.Comparaison != 0;
      if (pret) {
        joue = v.LectureActive != 0;
        if (!joue) {
          v.HauteurJPEG = v.LargeurJPEG = 0;
          demande = v.DemandeImageFixe != 0;
          // The request is consumed under the same lock that reads it and lives on in demande.
          // While playing it is left alone for the inner loop to pick up.
          v.DemandeImageFixe = 0;
        }
        if (joue || demande) {
          v.ImageDirectSauvee = v.ImageDirect;
          v.ImageDirect = v.TamponImage;
        }
      }
      voies_.Libere(cote_);
    }
    if (!pret || (!joue && !demande)) {
      voies_.Attend(cote_, vu, delais_.Repos, [this] { return Terminated(); });
      continue;
    }
    // File cycles until the side stops; a file that cannot be used is retried.
    bool unePicture = demande;
    for (;;) {
      if (Arret()) return;
      bool lecture = false;
      if (voies_.Verrou(cote_) == 0) {
        lecture = voies_[cote_].LectureActive != 0;
        if (voies_[cote_].DemandeImageFixe) {
          unePicture = true;
          voies_[cote_].DemandeImageFixe = 0;
        }
        voies_.Libere(cote_);
      }
      if (!lecture && !unePicture) break;
      const int r = CycleFichier(unePicture);
      // A still is tried once: after a failure the loop goes on only if the side plays or a new
      // request has come.
      unePicture = false;
      if (r == 1) {
        FinFichier();
        if (SleepOrTerminated(delais_.Echec)) return;
        continue;
      }
      break;
    }
  }
}

// ---- One file --------------------------------------------------------------------------

struct Th_Comparer::Cycle {
  bool unePicture = false;
  // n counts what was shown and drives the schedule; i goes back after a backward step, so the two
  // can differ.
  std::int64_t n = 0, i = 0;  // pictures shown, progress index
  std::int64_t t0 = 0;        // opening of the file (process clock)
  bool parImage = false;      // per-picture pacing (after a pause or a speed change)
  double vitesse = 1.0;
  bool film = false;
  std::string chemin;
  TCurseurMagneto cle{};
  std::uint32_t p = 0, duree = 0;  // film position and length
  Fichier fichier;
  std::int64_t taille = 0;  // of the file
  // F and D are the header's count and duration, corrected for a short minute. M counts the
  // pictures taken as already passed when playback starts. dureeLue keeps the duration as read,
  // which PositionneFichier tests.
  std::int64_t F = 0, D = 0, M = 0, dureeLue = 0;
  std::int64_t saut = 0;      // where reading starts
  std::int64_t donnees = 0;   // bytes of pictures from there
  // Sized for the whole file and never discarded during the cycle, so a backward step just moves
  // position.
  std::vector<std::uint8_t> tampon;
  std::int64_t lu = 0;        // bytes read into the buffer
  std::int64_t position = 0;  // read position in the buffer
  // Set by PauseEtPas and cleared by MontreImage once the picture is shown.
  bool apresPrecedente = false;
  // A short read returns false but still adds the bytes obtained to lu. Callers limit combien to
  // what remains of donnees, which keeps the write inside the buffer.
  bool Lit(std::int64_t combien) {
    const std::size_t r =
        std::fread(tampon.data() + lu, 1, static_cast<std::size_t>(combien), fichier.f);
    lu += static_cast<std::int64_t>(r);
    return static_cast<std::int64_t>(r) == combien;
  }
};

int Th_Comparer::CycleFichier(bool unePicture) {
  Cycle c;
  c.unePicture = unePicture;
  if (!OuvreFichier(c) || !PositionneFichier(c)) return 1;
  Etape e = Etape::Suite;
  while (e == Etape::Suite) e = ImageSuivante(c);
  if (e == Etape::Terminee) return 0;
  // A stop or a single still also passes through here; termination alone skips it.
  FinCycle();
  return 0;
}

bool Th_Comparer::OuvreFichier(Cycle& c) {
  // Taken before the file is opened, so a slow opening counts as lateness that the schedule makes
  // up.
  c.t0 = HorlogeProcessus();
  if (VerrouGlobal() == 0) {
    c.vitesse = EtatComparaison.VitesseComparaison[cote_];
    c.film = EtatComparaison.FilmComparaison[cote_] != 0;
    c.cle = EtatComparaison.CurseurComparaison[cote_];
    c.chemin = plat::text::FieldText(EtatComparaison.CheminFilmComparaison[cote_]);
    c.p = EtatComparaison.PositionFilmComparaison[cote_];
    c.duree = EtatComparaison.DureeFilmComparaison[cote_];
    LibereGlobal();
  }
  {
    std::lock_guard<std::mutex> g(mutexTrace_);
    instants_.clear();
    positions_.clear();
  }
  if (!c.film) {
    std::string racine;
    if (voies_.Verrou(cote_) == 0) {
      racine = plat::text::FieldText(voies_[cote_].CheminPlan);
      voies_.Libere(cote_);
    }
    c.chemin = CheminMinute(racine.c_str(), c.cle, "mjp");
  }
  c.fichier.f = std::fopen(plat::paths::Local(c.chemin).c_str(), "rb");
  if (c.fichier.f == nullptr) {
    AfficheLogo();
    return false;
  }
  ++ouverts_;
  std::fseek(c.fichier.f, 0, SEEK_END);
  c.taille = std::ftell(c.fichier.f);
  std::fseek(c.fichier.f, 0, SEEK_SET);
  std::uint8_t entete[8];
  try {
    c.tampon.resize(static_cast<std::size_t>(std::max<std::int64_t>(c.taille, 8)));
  } catch (...) {
    return false;
  }
  if (std::fread(entete, 1, 8, c.fichier.f) != 8) return false;
  c.F = Le32(entete);
  c.D = Le32(entete + 4);
  // Both values are divisors later, in the pacing, the progress or the correction below.
  if (c.F == 0 || c.D == 0) return false;
  c.dureeLue = c.D;
  // A short camera minute is taken to be the end of the minute.
  if (!c.film && c.D < 59'000) {
    // A header of 900 pictures in 36,000 ms gives F = 1,500 and M = 600: progress starts at 40 per
    // cent and the interval stays 40 ms.
    c.M = static_cast<std::int64_t>(std::trunc(c.F * 60000.0 / c.D)) - c.F;
    c.F += c.M;
    c.D = 60'000;
  }
  return true;
}

bool Th_Comparer::PositionneFichier(Cycle& c) {
  if (c.film) {
    // p below duree also rules out a division by zero. Position 30 of 120 in a file of 1,000,000
    // bytes starts at byte 250,000, with a quarter of F added to M.
    if (c.taille > 28 && c.p >= 1 && c.p < c.duree) {
      c.saut = static_cast<std::int64_t>(std::trunc(static_cast<double>(c.taille) * c.p / c.duree));
      c.M += c.F * c.p / c.duree;
    }
  } else {
    // A short minute is played from its first picture, whatever second the cursor holds.
    const std::int64_t s = c.dureeLue >= 59'000 ? c.cle.Seconde : 0;
    if (c.taille > 8 && s >= 1 && s <= 59) {
      c.saut = static_cast<std::int64_t>(std::trunc(static_cast<double>(c.taille) * s / 60));
      c.M += c.F * s / 60;
    }
  }
  // The offset is proportional, so it may fall inside a picture; the marker search then goes on to
  // the next start.
  if (c.saut > 0) std::fseek(c.fichier.f, static_cast<long>(c.saut), SEEK_SET);
  // Without a jump the file already stands at 8, just after the header.
  positionFichier_ = c.saut > 0 ? c.saut : 8;
  c.donnees = c.taille - c.saut - (c.film ? 28 : 8);
  if (c.donnees < 0) return false;
  return c.Lit(std::min(c.donnees, kMorceauComparer));
}

Th_Comparer::Etape Th_Comparer::ImageSuivante(Cycle& c) {
  if (c.position >= c.donnees) return Etape::FinDonnees;
  LitAvance(c);
  // A still ignores the pause and the step requests.
  if (!c.unePicture) {
    const Etape e = PauseEtPas(c);
    if (e != Etape::Suite) return e;
  }
  const Etape e = MontreImage(c);
  if (e != Etape::Suite) return e == Etape::ImageMontree ? Etape::FinDonnees : e;
  bool joue = false;
  if (voies_.Verrou(cote_) == 0) {
    joue = voies_[cote_].LectureActive != 0;
    voies_.Libere(cote_);
  }
  return joue ? Etape::Suite : Etape::Arretee;
}

void Th_Comparer::LitAvance(Cycle& c) {
  // With 3,000,000 bytes of data and 1,200,000 read, position 600,001 leaves 599,999 ahead, and
  // the next chunk brings lu to 2,400,000.
  if (c.lu < c.donnees && c.lu - c.position < kAvanceComparer)
    c.Lit(std::min(c.donnees - c.lu, kMorceauComparer));
}

// Returns Suite when a picture may be shown, otherwise polls the channel. Step requests are
// cleared as they are taken, and a forward step goes before a backward one.
Th_Comparer::Etape Th_Comparer::PauseEtPas(Cycle& c) {
  for (;;) {
    if (Terminated()) return Etape::Terminee;
    bool attend = false;
    if (voies_.Verrou(cote_) == 0) {
      TVoie& v = voies_[cote_];
      if (v.PasSuivant) {
        v.PasSuivant = 0;
        std::int64_t d = 0, f = 0;
        // This only checks that a picture follows, reading one more chunk if needed; MontreImage
        // shows it.
        bool trouve = TrouveImageJPEG(c.tampon.data() + c.position, c.lu - c.position, d, f);
        if (!trouve && c.lu < c.donnees) {
          c.Lit(std::min(c.donnees - c.lu, kMorceauComparer));
          trouve = TrouveImageJPEG(c.tampon.data() + c.position, c.lu - c.position, d, f);
        }
        attend = !trouve;  // not found: the request is dropped
        if (attend) attend = v.LecturePause && v.LectureActive;
      } else if (v.PasPrecedent) {
        v.PasPrecedent = 0;
        // The picture on screen ends at the read position: the two pictures before it.
        auto arriere = [&](std::int64_t depuis, std::int64_t& debut) {
          // Searches back for an end marker, then for the start marker before it, and gives that
          // start.
          std::int64_t k = depuis;
          while (k >= 1 && !(c.tampon[k - 1] == 0xFF && c.tampon[k] == 0xD9)) --k;
          if (k < 1) return false;
          std::int64_t s = k - 1;
          while (s >= 1 && !(c.tampon[s - 1] == 0xFF && c.tampon[s] == 0xD8)) --s;
          if (s < 1) return false;
          debut = s - 1;
          return true;
        };
        std::int64_t debutEcran = 0, avant1 = 0, avant2 = 0;
        const bool ecran = c.position >= 1 && arriere(c.position + 1, debutEcran);
        const bool un = ecran && arriere(debutEcran - 1, avant1);
        const bool deux = un && arriere(avant1 - 1, avant2);
        // With pictures starting at 0, 100 and 200 and the third on screen, position becomes 100.
        // With the second on screen there are not two before it, and the step is dropped.
        if (deux) {
          c.position = avant1;
          c.apresPrecedente = true;
        } else {
          attend = v.LecturePause && v.LectureActive;
        }
      } else {
        attend = v.LecturePause && v.LectureActive;
      }
      voies_.Libere(cote_);
    }
    if (!attend) return Etape::Suite;
    // Time spent paused would count as lateness on the schedule and make the pictures rush, so the
    // rest of the file is paced picture by picture.
    c.parImage = true;
    if (SleepOrTerminated(delais_.Attente)) return Etape::Terminee;
  }
}

Th_Comparer::Etape Th_Comparer::MontreImage(Cycle& c) {
  const std::int64_t t1 = HorlogeProcessus();
  if (VerrouGlobal() == 0) {
    if (EtatComparaison.VitesseComparaison[cote_] != c.vitesse) {
      c.vitesse = EtatComparaison.VitesseComparaison[cote_];
      c.parImage = true;
    }
    LibereGlobal();
  }
  // The speed divides in both wait formulas.
  if (c.vitesse <= 0) c.vitesse = 1.0;
  std::int64_t fin = 0;
  const std::int32_t r = ChargeImageJPEG(c.tampon.data() + c.position,
                                         std::min(c.lu - c.position, kMaxImageComparer), fin);
  if (r != 0) {
    // No complete picture from the read position: on to the next start marker.
    std::int64_t k = c.position + 1;
    while (k + 1 < c.lu && !(c.tampon[k] == 0xFF && c.tampon[k + 1] == 0xD8)) ++k;
    if (k + 1 >= c.lu) return Etape::FinDonnees;
    c.position = k;
    return Etape::Suite;
  }
  ++c.n;
  ++montrees_;
  if (c.apresPrecedente) {
    c.i = std::max<std::int64_t>(c.i - 1, 0);
    c.apresPrecedente = false;
  } else {
    ++c.i;
  }
  if (voies_.Verrou(cote_) == 0) {
    // With F = 1,500 and M = 600, the 300th picture gives 60 per cent.
    voies_[cote_].PositionMinute =
        static_cast<double>(c.i + c.M) * 100.0 / static_cast<double>(c.F);
    voies_.Libere(cote_);
  }
  const std::int64_t maintenant = HorlogeProcessus();
  {
    std::lock_guard<std::mutex> g(mutexTrace_);
    instants_.push_back(maintenant);
    positions_.push_back(positionFichier_ + c.position + debutImage_);
  }
  const std::int64_t W = c.parImage ? AttenteParImage(c.D, c.F, c.vitesse, maintenant - t1)
                                    : AttentePlanifiee(c.n, c.D, c.F, c.vitesse, maintenant - c.t0);
  // Leaves before the wait, as a still needs no pacing.
  if (c.unePicture) return Etape::ImageMontree;
  if (SleepOrTerminated(static_cast<int>(std::min<std::int64_t>(delais_.PlafondImage, W)))) {
    return Etape::Terminee;
  }
  // fin is relative to the old position. The new one is the first byte of the shown picture's end
  // marker, where the backward search in PauseEtPas expects it.
  c.position += fin;
  return Etape::Suite;
}

void Th_Comparer::FinCycle() {
  // End of the file: the window moves the cursor on and clears the flag.
  FinFichier();
  // Without this wait a playing side would open the same file again before the cursor had moved.
  // It ends at once when the side is stopped or the lock fails.
  while (!Terminated()) {
    bool attend = false;
    if (voies_.Verrou(cote_) == 0) {
      attend = voies_[cote_].LectureActive != 0 && voies_[cote_].MinuteTerminee != 0;
      voies_.Libere(cote_);
    }
    if (!attend) break;
    if (SleepOrTerminated(delais_.Attente)) return;
  }
}
