#include "viewer/playback/th_comparer.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "settings/common/folders.h"
#include "settings/common/look.h"
#include "viewer/core/channel_events.h"
#include "viewer/core/locks.h"
#include "viewer/live/th_decodeclient.h"  // JpegVersImageDecodee
#include "viewer/live/tile_picture.h"
#include "viewer/playback/environnement_lecture.h"
#include "viewer/playback/th_magneto_son.h"  // CheminMinute

TImageTuile* ImagesComparaison[2] = {};
TCurseurMagneto CurseurComparaison[2] = {};
double VitesseComparaison[2] = {1.0, 1.0};
std::uint8_t FilmComparaison[2] = {};
char CheminFilmComparaison[2][301] = {};
std::uint32_t DureeFilmComparaison[2] = {};
std::uint32_t PositionFilmComparaison[2] = {};
std::uint8_t SuperpositionComparaison[2] = {};
DelaisComparer DelaisComparerDefaut;
Th_Comparer* ThreadsComparer[2] = {};

namespace {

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
  std::FILE* f = nullptr;
  ~Fichier() {
    if (f != nullptr) std::fclose(f);
  }
};

}  // namespace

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

std::int64_t AttentePlanifiee(std::int64_t n, std::int64_t duree, std::int64_t images,
                              double vitesse, std::int64_t ecoule) {
  const auto cible =
      static_cast<std::int64_t>(std::trunc((n * duree + 0.5) / (images * vitesse)));
  return ecoule < cible ? cible - ecoule : 1;
}

std::int64_t AttenteParImage(std::int64_t duree, std::int64_t images, double vitesse,
                             std::int64_t ecoule) {
  const auto intervalle = static_cast<std::int64_t>(std::trunc((duree + 0.5) / (images * vitesse)));
  return intervalle >= ecoule ? std::max<std::int64_t>(intervalle - ecoule, 1) : 1;
}

TFenetreLoupe FenetreLoupe(int w, int h, int x, int y, int cw, int ch) {
  TFenetreLoupe f;
  if (cw <= 0 || ch <= 0 || w <= 0 || h <= 0) return f;
  const int px = static_cast<int>(static_cast<std::int64_t>(w) * x / cw);
  const int py = static_cast<int>(static_cast<std::int64_t>(h) * y / ch);
  // Half sizes 1,600 and 1,200 over the zoom factor 40.
  f.Gauche = (std::max(px - 40, 0) / 4) * 4;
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
    for (int i = 0; i < 3 * w; ++i) pr[i] = static_cast<std::uint8_t>((pa[i] + pb[i]) / 2);
  }
  return r;
}

std::int64_t (*Th_Comparer::Horloge)() = &HorlogeProcessus;

Th_Comparer::Th_Comparer(bool suspendu, int cote, const DelaisComparer& delais)
    : plat::Thread(suspendu), cote_(cote), delais_(delais) {}

Th_Comparer::~Th_Comparer() {
  Terminate();
  ReveilleVoie(cote_);
  WaitFor();
}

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

bool Th_Comparer::ChoisitImages() {
  if (cote_ != 0 && cote_ != 1) return false;
  propre_ = ImagesComparaison[cote_];
  autre_ = ImagesComparaison[1 - cote_];
  return true;
}

// On the window's thread: the controls exist only while the channel is lent.
bool Th_Comparer::Prete() {
  if (VerrouVoie(cote_) != 0) return false;
  const bool prete = Voies[cote_].Comparaison != 0;
  LibereVoie(cote_);
  return prete && ImagesComparaison[cote_] != nullptr;
}

void Th_Comparer::AfficheLogo() {
  const std::string logo = LookLogo.substr(0, 100);
  const std::string chemin = plat::paths::Local(
      logo.empty() ? plat::text::Format("%.200s\\Skins\\logo.bmp", RepExe.c_str())
                   : plat::text::Format("%.200s\\%.100s", RepDonnees.c_str(), logo.c_str()));
  if (!plat::paths::FileExists(chemin)) return;
  QImage image;
  if (!image.load(QString::fromStdString(chemin))) return;  // the picture stays as it was
  image = image.convertToFormat(QImage::Format_RGB888);
  Synchronize([&] {
    if (Prete()) ImagesComparaison[cote_]->ChargeImage(image);
  });
}

void Th_Comparer::Dessine(const std::vector<std::uint8_t>& bmp, std::int32_t longueur,
                          bool melange) {
  Synchronize([&] {
    if (!Prete()) return;
    TImageTuile* propre = ImagesComparaison[cote_];
    if (!melange) {
      propre->ChargeBmp(bmp.data(), longueur);
      return;
    }
    TImageTuile* autre = ImagesComparaison[1 - cote_];
    if (autre == nullptr || !autre->APicture()) return;
    QImage decodee;
    if (!decodee.loadFromData(bmp.data(), static_cast<int>(longueur), "BMP")) return;
    const QImage r = MelangeImages(decodee, autre->Picture());
    if (!r.isNull()) propre->ChargeImage(r);
  });
}

std::int32_t Th_Comparer::ChargeImageJPEG(const std::uint8_t* debut, std::int64_t longueur,
                                          std::int64_t& fin) {
  fin = 0;
  if (VerrouVoie(cote_) == 0) {
    Voies[cote_].LongueurImageDirect = 0;
    LibereVoie(cote_);
  }
  std::int64_t d = 0, f = 0;
  if (!TrouveImageJPEG(debut, longueur, d, f)) return -1;
  debutImage_ = d;
  if (image_.size() < kCapaciteImage) image_.assign(kCapaciteImage, 0);
  std::int32_t n = 0, w = 0, h = 0;
  const bool decodee =
      JpegVersImageDecodee(debut + d, static_cast<std::int32_t>(f + 2 - d), 1, image_.data(),
                           static_cast<std::int32_t>(image_.size()), n, w, h) == 0;
  if (decodee && ChoisitImages()) {
    bool melange = false;
    if (VerrouVoie(cote_) == 0) {
      melange = SuperpositionComparaison[cote_] != 0;
      LibereVoie(cote_);
    }
    // Blending draws every second picture: the other side's picture is read meanwhile.
    if (melange) {
      if (++compteurSuperposition_ % 2 == 1) Dessine(image_, n, true);
    } else {
      Dessine(image_, n, false);
    }
    if (VerrouVoie(cote_) == 0) {
      TVoie& v = Voies[cote_];
      if (v.HauteurJPEG <= 0 || v.LargeurJPEG <= 0) {
        v.HauteurJPEG = h;
        v.LargeurJPEG = w;
      }
      v.LongueurImageDirect = n;
      v.NouvelleImageLecture = 1;
      LibereVoie(cote_);
    }
  }
  fin = f;
  return 0;
}

void Th_Comparer::FinFichier() {
  if (VerrouVoie(cote_) == 0) {
    Voies[cote_].MinuteTerminee = 1;
    LibereVoie(cote_);
  }
}

void Th_Comparer::Execute() {
  if (SleepOrTerminated(delais_.Demarrage)) return;
  if (cote_ != 0 && cote_ != 1) return;
  if (VerrouVoie(cote_) == 0) {
    Voies[cote_].PositionMinute = 0;
    LibereVoie(cote_);
  }
  while (!Terminated()) {
    if (SleepOrTerminated(delais_.Passe)) return;
    if (ArretGeneralDemande()) return;
    // Read before the look: a change made after it ends the wait below.
    const std::uint64_t vu = CompteVoie(cote_);
    bool pret = false, joue = false, demande = false;
    if (VerrouVoie(cote_) == 0) {
      TVoie& v = Voies[cote_];
      pret = v.TamponImage != nullptr && v.Comparaison != 0;
      if (pret) {
        joue = v.LectureActive != 0;
        if (!joue) {
          v.HauteurJPEG = v.LargeurJPEG = 0;
          demande = v.DemandeImageFixe != 0;
          v.DemandeImageFixe = 0;
        }
        if (joue || demande) {
          v.ImageDirectSauvee = v.ImageDirect;
          v.ImageDirect = v.TamponImage;
        }
      }
      LibereVoie(cote_);
    }
    if (!pret || (!joue && !demande)) {
      AttendVoie(cote_, vu, delais_.Repos, [this] { return Terminated(); });
      continue;
    }
    // File cycles until the side stops; a file that cannot be used is retried.
    bool unePicture = demande;
    for (;;) {
      if (Arret()) return;
      bool lecture = false;
      if (VerrouVoie(cote_) == 0) {
        lecture = Voies[cote_].LectureActive != 0;
        if (Voies[cote_].DemandeImageFixe) {
          unePicture = true;
          Voies[cote_].DemandeImageFixe = 0;
        }
        LibereVoie(cote_);
      }
      if (!lecture && !unePicture) break;
      const int r = CycleFichier(unePicture);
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

int Th_Comparer::CycleFichier(bool unePicture) {
  std::int64_t n = 0, i = 0, lu = 0;
  const std::int64_t t0 = Horloge();
  bool parImage = false;
  double vitesse = 1.0;
  bool film = false;
  std::string chemin;
  TCurseurMagneto cle{};
  std::uint32_t p = 0, duree = 0;
  if (VerrouGlobal() == 0) {
    vitesse = VitesseComparaison[cote_];
    film = FilmComparaison[cote_] != 0;
    cle = CurseurComparaison[cote_];
    chemin = plat::text::FieldText(CheminFilmComparaison[cote_]);
    p = PositionFilmComparaison[cote_];
    duree = DureeFilmComparaison[cote_];
    LibereGlobal();
  }
  {
    std::lock_guard<std::mutex> g(mutexTrace_);
    instants_.clear();
    positions_.clear();
  }
  if (!film) {
    std::string racine;
    if (VerrouVoie(cote_) == 0) {
      racine = plat::text::FieldText(Voies[cote_].CheminPlan);
      LibereVoie(cote_);
    }
    chemin = CheminMinute(racine.c_str(), cle, "mjp");
  }
  Fichier fichier;
  fichier.f = std::fopen(plat::paths::Local(chemin).c_str(), "rb");
  if (fichier.f == nullptr) {
    AfficheLogo();
    return 1;
  }
  ++ouverts_;
  std::fseek(fichier.f, 0, SEEK_END);
  const std::int64_t taille = std::ftell(fichier.f);
  std::fseek(fichier.f, 0, SEEK_SET);
  std::vector<std::uint8_t> tampon;
  std::uint8_t entete[8];
  try {
    tampon.resize(static_cast<std::size_t>(std::max<std::int64_t>(taille, 8)));
  } catch (...) {
    return 1;
  }
  if (std::fread(entete, 1, 8, fichier.f) != 8) return 1;
  std::int64_t F = Le32(entete), D = Le32(entete + 4);
  if (F == 0 || D == 0) return 1;
  const std::int64_t dureeLue = D;
  std::int64_t M = 0;
  // A short camera minute is taken to be the end of the minute.
  if (!film && D < 59'000) {
    M = static_cast<std::int64_t>(std::trunc(F * 60000.0 / D)) - F;
    F += M;
    D = 60'000;
  }
  std::int64_t saut = 0;
  if (film) {
    if (taille > 28 && p >= 1 && p < duree) {
      saut = static_cast<std::int64_t>(std::trunc(static_cast<double>(taille) * p / duree));
      M += F * p / duree;
    }
  } else {
    const std::int64_t s = dureeLue >= 59'000 ? cle.Seconde : 0;
    if (taille > 8 && s >= 1 && s <= 59) {
      saut = static_cast<std::int64_t>(std::trunc(static_cast<double>(taille) * s / 60));
      M += F * s / 60;
    }
  }
  if (saut > 0) std::fseek(fichier.f, static_cast<long>(saut), SEEK_SET);
  positionFichier_ = saut > 0 ? saut : 8;
  const std::int64_t donnees = taille - saut - (film ? 28 : 8);
  if (donnees < 0) return 1;
  const auto lit = [&](std::int64_t combien) {
    const std::size_t r =
        std::fread(tampon.data() + lu, 1, static_cast<std::size_t>(combien), fichier.f);
    lu += static_cast<std::int64_t>(r);
    return static_cast<std::int64_t>(r) == combien;
  };
  if (!lit(std::min(donnees, kMorceauComparer))) return 1;
  std::int64_t position = 0;
  bool apresPrecedente = false;
  while (position < donnees) {
    if (lu < donnees && lu - position < kAvanceComparer) lit(std::min(donnees - lu, kMorceauComparer));
    if (!unePicture) {
      for (;;) {
        if (Terminated()) return 0;
        bool attend = false;
        if (VerrouVoie(cote_) == 0) {
          TVoie& v = Voies[cote_];
          if (v.PasSuivant) {
            v.PasSuivant = 0;
            std::int64_t d = 0, f = 0;
            bool trouve = TrouveImageJPEG(tampon.data() + position, lu - position, d, f);
            if (!trouve && lu < donnees) {
              lit(std::min(donnees - lu, kMorceauComparer));
              trouve = TrouveImageJPEG(tampon.data() + position, lu - position, d, f);
            }
            attend = !trouve;  // not found: the request is dropped
            if (attend) attend = v.LecturePause && v.LectureActive;
          } else if (v.PasPrecedent) {
            v.PasPrecedent = 0;
            // The picture on screen ends at the read position: the two pictures before it.
            auto arriere = [&](std::int64_t depuis, std::int64_t& debut) {
              std::int64_t k = depuis;
              while (k >= 1 && !(tampon[k - 1] == 0xFF && tampon[k] == 0xD9)) --k;
              if (k < 1) return false;
              std::int64_t s = k - 1;
              while (s >= 1 && !(tampon[s - 1] == 0xFF && tampon[s] == 0xD8)) --s;
              if (s < 1) return false;
              debut = s - 1;
              return true;
            };
            std::int64_t debutEcran = 0, avant1 = 0, avant2 = 0;
            const bool ecran = position >= 1 && arriere(position + 1, debutEcran);
            const bool un = ecran && arriere(debutEcran - 1, avant1);
            const bool deux = un && arriere(avant1 - 1, avant2);
            if (deux) {
              position = avant1;
              apresPrecedente = true;
            } else {
              attend = v.LecturePause && v.LectureActive;
            }
          } else {
            attend = v.LecturePause && v.LectureActive;
          }
          LibereVoie(cote_);
        }
        if (!attend) break;
        parImage = true;
        if (SleepOrTerminated(delais_.Attente)) return 0;
      }
    }
    const std::int64_t t1 = Horloge();
    if (VerrouGlobal() == 0) {
      if (VitesseComparaison[cote_] != vitesse) {
        vitesse = VitesseComparaison[cote_];
        parImage = true;
      }
      LibereGlobal();
    }
    if (vitesse <= 0) vitesse = 1.0;
    std::int64_t fin = 0;
    const std::int32_t r = ChargeImageJPEG(tampon.data() + position,
                                           std::min(lu - position, kMaxImageComparer), fin);
    if (r == 0) {
      ++n;
      ++montrees_;
      if (apresPrecedente) {
        i = std::max<std::int64_t>(i - 1, 0);
        apresPrecedente = false;
      } else {
        ++i;
      }
      if (VerrouVoie(cote_) == 0) {
        Voies[cote_].PositionMinute = static_cast<double>(i + M) * 100.0 / static_cast<double>(F);
        LibereVoie(cote_);
      }
      const std::int64_t maintenant = Horloge();
      {
        std::lock_guard<std::mutex> g(mutexTrace_);
        instants_.push_back(maintenant);
        positions_.push_back(positionFichier_ + position + debutImage_);
      }
      const std::int64_t W = parImage ? AttenteParImage(D, F, vitesse, maintenant - t1)
                                      : AttentePlanifiee(n, D, F, vitesse, maintenant - t0);
      if (unePicture) break;
      if (SleepOrTerminated(static_cast<int>(std::min<std::int64_t>(delais_.PlafondImage, W)))) {
        return 0;
      }
      position += fin;
    } else {
      std::int64_t k = position + 1;
      while (k + 1 < lu && !(tampon[k] == 0xFF && tampon[k + 1] == 0xD8)) ++k;
      if (k + 1 >= lu) break;
      position = k;
    }
    bool joue = false;
    if (VerrouVoie(cote_) == 0) {
      joue = Voies[cote_].LectureActive != 0;
      LibereVoie(cote_);
    }
    if (!joue) break;
  }
  // End of the file: the window moves the cursor on and clears the flag.
  FinFichier();
  while (!Terminated()) {
    bool attend = false;
    if (VerrouVoie(cote_) == 0) {
      attend = Voies[cote_].LectureActive != 0 && Voies[cote_].MinuteTerminee != 0;
      LibereVoie(cote_);
    }
    if (!attend) break;
    if (SleepOrTerminated(delais_.Attente)) return 0;
  }
  return 0;
}
