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
#include "settings/common/rotating_log.h"
#include "viewer/live/th_decodeclient.h"  // JpegVersImageDecodee

namespace {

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
  if (bmp == nullptr || longueur < 54 || bmp[0] != 'B' || bmp[1] != 'M') return {};
  auto lit32 = [&](int o) {
    return static_cast<std::int32_t>(bmp[o] | (bmp[o + 1] << 8) | (bmp[o + 2] << 16) |
                                     (static_cast<std::uint32_t>(bmp[o + 3]) << 24));
  };
  const std::int32_t w = lit32(18);
  const std::int32_t h = lit32(22);
  if (w <= 0 || h <= 0 || 54 + static_cast<std::int64_t>(w) * h * 3 > longueur) return {};
  QImage image(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; ++y) {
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

Th_Lecteur_Magneto::Th_Lecteur_Magneto(bool suspendu, int voie, SortieImagesLecteur sortie,
                                       HorlogeLecteur* horloge)
    : plat::Thread(suspendu),
      voie_(voie),
      sortie_(std::move(sortie)),
      horloge_(horloge),
      imageJpeg_(new (std::nothrow) std::uint8_t[kTailleTamponImage]) {
  if (horloge_ == nullptr) {
    horlogeReelle_ = std::make_unique<HorlogeReelle>();
    horloge_ = horlogeReelle_.get();
  }
}

Th_Lecteur_Magneto::~Th_Lecteur_Magneto() {
  Terminate();
  WaitFor();
  if (decodeurOuvert_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(horlogeReelle_ ? 250 : 0));
    FermeDecodeur();
  }
}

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

bool Th_Lecteur_Magneto::Arret() {
  if (VerrouGlobalLecteur() != 0) return false;
  const bool arret = ArretGeneral != 0;
  LibereGlobalLecteur();
  return arret;
}

void Th_Lecteur_Magneto::Montre(const QImage& image) {
  if (!sortie_.Affiche) return;
  if (sortie_.SurFilPrincipal) {
    Synchronize([&] { sortie_.Affiche(image); });
  } else {
    sortie_.Affiche(image);
  }
}

void Th_Lecteur_Magneto::AffichePicture() {
  Montre(VersQImage(flux_.data(), static_cast<std::int32_t>(flux_.size())));
}

void Th_Lecteur_Magneto::AfficheJPEG(const QImage& image) {
  Montre(image);
  if (VerrouVoieLecteur(0) == 0) {
    TVoie& v = Voies[0];
    if (!(v.HauteurJPEG > 0 && v.LargeurJPEG > 0)) {
      v.HauteurJPEG = image.height();
      v.LargeurJPEG = image.width();
    }
    LibereVoieLecteur(0);
  }
}

void Th_Lecteur_Magneto::AfficheImageVide() {
  const std::string vide = ImageVideLecteur();
  flux_.assign(vide.begin(), vide.end());
  AffichePicture();
}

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
  if (VerrouVoieLecteur(0) == 0) {
    largeur = Voies[0].LargeurJPEG;
    hauteur = Voies[0].HauteurJPEG;
    Voies[0].NouvelleImageLecture = 1;
    LibereVoieLecteur(0);
  }
  return 0;
}

void Th_Lecteur_Magneto::OuvreDecodeur() {
  codecOuvert_ = CodecFilm;
  if (codecOuvert_ == kCodecFilmMpeg4) TOVMP4_DEC_Init(0);
  if (codecOuvert_ == kCodecFilmH264) TOVH264_InitDecodeur(0);
}

void Th_Lecteur_Magneto::FermeDecodeur() {
  if (codecOuvert_ == kCodecFilmMpeg4) TOVMP4_DEC_Termine(0);
  if (codecOuvert_ == kCodecFilmH264) TOVH264_FermeDecodeur(0);
}

void Th_Lecteur_Magneto::FinDeFilm() {
  if (VerrouVoieLecteur(0) == 0) {
    Voies[0].MinuteTerminee = 1;
    LibereVoieLecteur(0);
  }
}

void Th_Lecteur_Magneto::Execute() {
  if (Dors(1000)) return;
  if (voie_ != 0) return;
  if (VerrouVoieLecteur(0) == 0) {
    Voies[0].PositionMinute = 0;
    LibereVoieLecteur(0);
  }
  sansRecherche_ = false;
  while (!Terminated()) {
    if (Dors(1)) return;
    if (Arret()) return;
    bool tampon = false, joue = false;
    if (VerrouVoieLecteur(0) == 0) {
      tampon = Voies[0].TamponImage != nullptr;
      joue = Voies[0].LectureActive != 0;
      LibereVoieLecteur(0);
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
        if (Dors(250)) return;
        decodeurOuvert_ = false;
        FermeDecodeur();
        if (VerrouVoieLecteur(0) == 0) {
          Voies[0].DecodeurLectureOuvert = 0;
          LibereVoieLecteur(0);
        }
      }
      bool demande = false;
      if (VerrouVoieLecteur(0) == 0) {
        Voies[0].HauteurJPEG = 0;
        Voies[0].LargeurJPEG = 0;
        demande = Voies[0].DemandeImageFixe != 0;
        Voies[0].DemandeImageFixe = 0;
        LibereVoieLecteur(0);
      }
      if (!demande) {
        if (Dors(100)) return;
        continue;
      }
      AfficheImageVide();
      imageSeule = true;
    }
    if (!Ouverture(imageSeule)) return;
  }
}

bool Th_Lecteur_Magneto::Ouverture(bool imageSeule) {
  for (;;) {
    // 1. The decoder.
    if (!decodeurOuvert_) {
      if (Dors(250)) return false;
      if (VerrouVoieLecteur(0) == 0) {
        Voies[0].DecodeurLectureOuvert = 1;
        LibereVoieLecteur(0);
      }
      decodeurOuvert_ = true;
      OuvreDecodeur();
      synchro_ = false;
    }
    // 2. Still wanted?
    if (Arret()) return false;
    bool joue = false;
    std::uint8_t* travail = nullptr;
    if (VerrouVoieLecteur(0) == 0) {
      joue = Voies[0].LectureActive != 0;
      travail = Voies[0].ImageDirect;
      Voies[0].DemandeImageFixe = 0;
      LibereVoieLecteur(0);
    }
    if (!joue && !imageSeule) return true;
    std::int64_t montrees = 0;
    ouverture_ = Maintenant();
    bool relatif = false;
    double derniereVitesse = 1.0;
    if (VerrouGlobalLecteur() == 0) {
      derniereVitesse = VitesseMagneto;
      LibereGlobalLecteur();
    }
    // 3-5. The file, the buffer and the header.
    const std::string chemin = plat::paths::Local(plat::text::FieldText(FichierFilm));
    std::FILE* f = std::fopen(chemin.c_str(), "rb");
    if (f == nullptr) {
      AfficheImageVide();
      FinDeFilm();
      if (Dors(50)) return false;
      imageSeule = false;
      continue;
    }
    std::vector<std::uint8_t> tampon;
    try {
      tampon.resize(kTailleTampon);
    } catch (const std::bad_alloc&) {
      EcritLogMagneto(plat::text::Format("Erreur Allocation-1 %d / %d", kTailleTampon, 0));
      std::fclose(f);
      FinDeFilm();
      if (Dors(50)) return false;
      imageSeule = false;
      continue;
    }
    std::fseek(f, 0, SEEK_END);
    const std::int64_t longueurFichier = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    std::uint8_t entete[8];
    std::uint32_t nbImages = 0, duree = 0;
    if (std::fread(entete, 1, 8, f) == 8) {
      std::memcpy(&nbImages, entete, 4);
      std::memcpy(&duree, entete + 4, 4);
    }
    auto echec = [&]() {
      std::fclose(f);
      FinDeFilm();
      return !Dors(50);
    };
    if (nbImages == 0 || duree == 0) {
      if (!echec()) return false;
      imageSeule = false;
      continue;
    }
    // 6. Start position.
    std::int32_t s = 0;
    if (VerrouGlobalLecteur() == 0) {
      s = PositionFilm;
      LibereGlobalLecteur();
    }
    std::int64_t decalageImages = 0;
    std::int64_t reste = 0;
    const std::int64_t dureeFilm = DureeFilm;
    if (longueurFichier > 8 && s > 0 && s < dureeFilm) {
      const std::int64_t offset = longueurFichier * s / dureeFilm;
      std::fseek(f, static_cast<long>(offset), SEEK_SET);
      decalageImages = static_cast<std::int64_t>(nbImages) * s / dureeFilm;
      reste = longueurFichier - offset;
      EcritLogMagneto(plat::text::Format("offset = %lld", static_cast<long long>(offset)));
    } else {
      reste = longueurFichier - 8;
    }
    // The progress starts from the start position in every opening: what an earlier film or
    // opening left there must not be read for this one (a film of which no picture can be
    // shown would otherwise stop at the last film's position).
    if (VerrouVoieLecteur(0) == 0) {
      Voies[0].PositionMinute = static_cast<double>(decalageImages) * 100.0 / nbImages;
      LibereVoieLecteur(0);
    }
    // 7. First read.
    const std::int64_t premier = std::min<std::int64_t>(reste, kBloc);
    std::int64_t nombre = static_cast<std::int64_t>(std::fread(
        tampon.data(), 1, static_cast<std::size_t>(std::max<std::int64_t>(premier, 0)), f));
    if (premier <= 0 || nombre != premier) {
      if (!echec()) return false;
      imageSeule = false;
      continue;
    }
    std::int64_t lu = nombre;
    std::int64_t position = 0;
    EcritLogMagneto(plat::text::Format("INIT : taille_bloc=%lld, rg=%lld",
                                       static_cast<long long>(nombre),
                                       static_cast<long long>(position)));
    // 8. Synchronisation.
    std::uint8_t* b = tampon.data();
    if (CodecFilm == kCodecFilmH264) {
      const std::int32_t p = TOVH264_ChercheImageRef(b, static_cast<std::int32_t>(nombre), nullptr);
      if (p >= 0) {
        position = p;
        synchro_ = true;
        sansRecherche_ = true;
      }
    } else if (CodecFilm == kCodecFilmMpeg4 && !synchro_) {
      for (std::int64_t i = 0; i + 4 < nombre; ++i) {
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 &&
            (b[i + 3] == 0xB0 || (b[i + 3] == 0xB6 && (b[i + 4] & 0xC0) == 0))) {
          position = i;
          synchro_ = true;
          break;
        }
      }
    }
    std::int64_t compteesImages = 0;
    // Relative pacing (after a pause or a speed change) keeps one period between pictures on
    // a schedule that starts at the first picture after the change: picture k after it is due
    // k periods later. Counted from each picture's own start instead, the time spent between
    // two pictures outside the decoding (the wait running late, the buffer moved and refilled)
    // would be added to every period and the film would run slow. A picture that ends past
    // its due time starts the schedule again, so a lag is never caught up in a burst.
    bool reancre = true;
    std::int64_t ancre = 0, depuisAncre = 0;
    auto abandonne = [&](std::int64_t jusqua) {
      position = std::min(jusqua, nombre);
      std::memmove(b, b + position, static_cast<std::size_t>(nombre - position));
      nombre -= position;
      position = 0;
    };
    // Picture loop.
    for (;;) {
      bool jouant = false, enPause = false;
      if (VerrouVoieLecteur(0) == 0) {
        jouant = Voies[0].LectureActive != 0;
        enPause = Voies[0].LecturePause != 0;
        LibereVoieLecteur(0);
      }
      if (!(jouant || imageSeule)) break;
      if (!(position < nombre || lu < reste)) break;
      if (Terminated()) break;
      // 1. Refill.
      if (lu < reste && nombre - position < kSeuilRemplissage && nombre < 3'600'000) {
        const std::int64_t n = std::min<std::int64_t>(reste - lu, kBloc);
        const std::int64_t obtenu =
            static_cast<std::int64_t>(std::fread(b + nombre, 1, static_cast<std::size_t>(n), f));
        if (obtenu > 0) {
          nombre += obtenu;
          lu += obtenu;
        } else {
          lu = reste;  // nothing more comes from the file
        }
        EcritLogMagneto(plat::text::Format(
            "LECTURE : taille_bloc=%lld, rg=%lld, lg1=%lld", static_cast<long long>(obtenu),
            static_cast<long long>(position), static_cast<long long>(nombre)));
      }
      // 2. Pause.
      if (!imageSeule) {
        while (enPause && jouant && !Terminated()) {
          relatif = true;
          reancre = true;
          if (Dors(10)) break;
          if (VerrouVoieLecteur(0) == 0) {
            jouant = Voies[0].LectureActive != 0;
            enPause = Voies[0].LecturePause != 0;
            LibereVoieLecteur(0);
          }
        }
        if (!jouant || Terminated()) continue;
      }
      // 3-4. Time, speed and period.
      const std::int64_t tempsImage = Maintenant();
      double vitesse = derniereVitesse;
      if (VerrouGlobalLecteur() == 0) {
        vitesse = VitesseMagneto;
        LibereGlobalLecteur();
      }
      if (vitesse != derniereVitesse) {
        relatif = true;
        reancre = true;
        derniereVitesse = vitesse;
      }
      std::int32_t periode = 0;
      if (vitesse == 0) {
        periode = static_cast<std::int32_t>((duree / nbImages) * 100);
      } else {
        periode = static_cast<std::int32_t>((duree + 0.5) / (nbImages * vitesse));
      }
      if (VerrouVoieLecteur(0) == 0) {
        Voies[0].IntervalleImage = periode;
        LibereVoieLecteur(0);
      }
      // 5. Decode.
      std::int32_t consomme = 0, largeur = 0, hauteur = 0, longueurImage = 0;
      std::int32_t resultat = -1;
      std::uint8_t cle = 0;
      const std::int32_t disponible = static_cast<std::int32_t>(nombre - position);
      if (CodecFilm == kCodecFilmMpeg4) {
        resultat = TOVMP4_DEC_GetFrame(0, b + position, std::min(disponible, kMaxMpeg4), travail,
                                       &longueurImage, 0, &consomme, &cle, &largeur, &hauteur);
        if (resultat == 0) {
          flux_.assign(travail, travail + longueurImage);
          AffichePicture();
        }
      } else if (CodecFilm == kCodecFilmMjpeg) {
        resultat = DecodeJPEG(b + position, std::min(disponible, kMaxJpeg), longueurImage, consomme,
                              largeur, hauteur);
      } else if (CodecFilm == kCodecFilmH264) {
        std::int32_t offset = 0;
        if (sansRecherche_) {
          sansRecherche_ = false;
        } else {
          offset = TOVH264_ChercheImage(b + position, disponible);
        }
        if (offset < 0) {
          EcritLogMagneto(
              "Image non trouv\xE9"
              "e");
        } else {
          position += offset;
          const std::int32_t d = static_cast<std::int32_t>(nombre - position);
          resultat = TOVH264_DecodePaquet(0, b + position, std::min(d, kMaxH264), travail,
                                          &longueurImage, &consomme, 0, &hauteur, &largeur);
          EcritLogMagneto(
              plat::text::Format("D\xE9"
                                 "code = %d (%d, %d)",
                                 resultat, largeur, hauteur));
          if (resultat == 0) {
            flux_.assign(travail, travail + longueurImage);
            AffichePicture();
          }
        }
      }
      if (VerrouVoieLecteur(0) == 0) {
        Voies[0].LongueurImageDirect = longueurImage;
        LibereVoieLecteur(0);
      }
      if (resultat == 0) {
        // 6. A picture was shown.
        if (NouveauFilm && hauteur >= 1 && largeur >= 1) {
          NouveauFilm = 0;
          HauteurImage = hauteur;
          LargeurImage = largeur;
        }
        ++montrees;
        ++compteesImages;
        {
          std::lock_guard<std::mutex> garde(mutexInstants_);
          instants_.push_back(Maintenant() - ouverture_);
        }
        if (VerrouVoieLecteur(0) == 0) {
          Voies[0].PositionMinute =
              static_cast<double>(compteesImages + decalageImages) * 100.0 / nbImages;
          LibereVoieLecteur(0);
        }
        if (cle) synchro_ = true;
        std::int64_t delai = 1;
        const std::int64_t maintenant = Maintenant();
        if (relatif || vitesse <= 0) {
          if (reancre) {
            ancre = tempsImage;
            depuisAncre = 0;
            reancre = false;
          }
          ++depuisAncre;
          const std::int64_t du = ancre + depuisAncre * periode;
          if (du > maintenant) {
            delai = du - maintenant;
          } else {
            delai = 1;
            reancre = true;
          }
        } else {
          const std::int64_t du = static_cast<std::int64_t>(
              (static_cast<double>(duree) * montrees + 0.5) / (nbImages * vitesse));
          const std::int64_t ecart = du - (maintenant - ouverture_);
          delai = ecart > 0 ? ecart : 1;
        }
        if (imageSeule) break;
        if (Dors(static_cast<int>(std::min<std::int64_t>(delai, 1000)))) break;
        abandonne(position + std::max(consomme, 0));
      } else {
        // 7. Skip ahead.
        Dors(0);
        std::int64_t suivant = -1;
        if (CodecFilm == kCodecFilmMpeg4) {
          suivant = Cherche(b, static_cast<std::int32_t>(position + 1),
                            static_cast<std::int32_t>(nombre), {0, 0, 1});
          if (suivant < 0) suivant = position + 1000;
        } else if (CodecFilm == kCodecFilmMjpeg) {
          suivant = Cherche(b, static_cast<std::int32_t>(position),
                            static_cast<std::int32_t>(nombre), {0xFF, 0xD9});
          suivant = suivant >= 0 ? suivant + 2 : position + 10000;
        } else if (CodecFilm == kCodecFilmH264) {
          if (Dors(10)) break;
          suivant = Cherche(b, static_cast<std::int32_t>(position + 1),
                            static_cast<std::int32_t>(nombre), {0, 0, 0, 1});
          if (suivant < 0) suivant = position + 1000;
        } else {
          suivant = position + 1000;
        }
        abandonne(suivant);
      }
    }
    // Cleanup.
    std::fclose(f);
    if (imageSeule) {
      // The one picture after a seek or a new film is no film that ended: when Play was
      // pressed meanwhile, the end-of-film flag would stop at once the playback just started.
      // The playback then opens the film again and plays it.
      if (VerrouVoieLecteur(0) == 0) {
        if (Voies[0].LectureActive == 0) Voies[0].MinuteTerminee = 1;
        LibereVoieLecteur(0);
      }
    } else {
      FinDeFilm();
    }
    for (;;) {
      if (Terminated()) return false;
      bool attend = false;
      if (VerrouVoieLecteur(0) == 0) {
        attend = Voies[0].LectureActive && Voies[0].MinuteTerminee;
        LibereVoieLecteur(0);
      }
      if (!attend) break;
      if (Dors(10)) return false;
    }
    return true;
  }
}
