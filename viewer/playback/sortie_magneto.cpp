// Picture output of the playback threads: the target picture, motion-JPEG drawing at a scale
// fitted to the tile, the loading and default pictures, the decoding of MPEG-4 and H.264
// pictures into the channel's frame buffer, and the motion analysis of channel 0.
#include <QImage>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

#include "outside/tovh264.h"
#include "outside/tovmp4.h"
#include "outside/tovvideo.h"
#include "platform/datetime/clock.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "viewer/core/channel_events.h"
#include "viewer/core/locks.h"
#include "viewer/core/sous_verrou.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/th_decode_client.h"
#include "viewer/live/tile_picture.h"
#include "viewer/playback/analyse_lecture.h"
#include "viewer/playback/lecture_directx.h"
#include "viewer/playback/recording_store.h"
#include "viewer/playback/th_magneto_minute.h"
#include "viewer/playback/th_magneto_voie.h"

using plat::text::Format;

namespace {

// Motion-JPEG scale divisor against the height t of the picture last drawn into, for a
// picture of known height h: one eighth, one quarter, one half or full size.
int EchelleLecture(bool analyse, int nbTuiles, std::int32_t h, std::int32_t w, std::int32_t t) {
  if (analyse || nbTuiles < 2 || h <= 0 || w <= 0) return 1;
  if (t < h / 5) return 8;
  if (t < h / 3) return 4;
  if (t < 3 * h / 4) return 2;
  return 1;
}

constexpr std::int32_t kDecodeurs = 17;

}  // namespace

int EchelleJPEGLecture(bool analyse, int nbTuiles, std::int32_t hauteurJpeg,
                       std::int32_t largeurJpeg, std::int32_t hauteurCible) {
  return EchelleLecture(analyse, nbTuiles, hauteurJpeg, largeurJpeg, hauteurCible);
}

bool ThMagnetoVoie::ChoisitImageCible() {
  try {
    bool recherche = false;
    std::int32_t emplacement = -1;
    voies_.SousVerrou(voie_, [&](TVoie& v) {
      recherche = v.ImageVersRecherche != 0 || v.AnalyseVersRecherche != 0;
      v.ImageVersRecherche = 0;
      emplacement = v.EmplacementAffichage;
    });
    if (recherche) {
      TImageTuile* cible = nullptr;
      Synchronize([&] { cible = modules_.CibleRecherche(); });
      if (cible != nullptr) {
        cible_ = cible;
        cibleRecherche_ = true;
        return true;
      }
    }
    cibleRecherche_ = false;
    if (emplacement < 0 || emplacement >= kNbTuilesMax) return false;
    cible_ = ImageTuile(emplacement);
    return cible_ != nullptr;
  } catch (...) {
    Log("Exception 5 :");
    return false;
  }
}

void ThMagnetoVoie::DessineImageCible(const std::uint8_t* bmp, std::int32_t longueur) {
  try {
    const EnvironnementMagnetoVoie env = Environnement();
    std::int32_t emplacement = -1;
    voies_.SousVerrou(voie_, [&](TVoie& v) { emplacement = v.EmplacementAffichage; });
    if (cible_ == nullptr) return;
    QPointer<TImageTuile> cible(cible_);
    Synchronize([&] {
      if (cible) cible->ChargeBmp(bmp, longueur);
      if (emplacement >= 0 && emplacement < kNbTuilesMax && env.ZoomSuitVoie[emplacement]) {
        modules_.AfficheZoomLive();
      }
      modules_.AfficheMultiVues(voie_);
    });
  } catch (...) {
    Log("Exception 6 :");
  }
}

std::int32_t ThMagnetoVoie::AfficheImageJPEG(const std::uint8_t* d, std::int32_t longueur,
                                             std::int32_t& consomme, bool unePicture) {
  consomme = 0;
  // 1.
  std::int32_t debut = -1, fin = -1;
  try {
    const stockage::Image image = stockage::ChercheImageSuivante(kCodecMjpeg, d, longueur);
    debut = image.debut;
    fin = image.fin - 2;  // at the end marker FF D9
  } catch (...) {
    Log("Exception 1 :");
    return -1;
  }
  if (debut < 0 || fin < 0) return -1;
  const EnvironnementMagnetoVoie env = Environnement();
  // 2. Fast local playback decodes one picture in trunc(speed).
  ++compteurSaut_;
  std::int32_t codec = 0, hauteur = 0, largeur = 0;
  voies_.SousVerrou(voie_, [&](TVoie& v) {
    codec = v.CodecEnregistre;
    hauteur = v.HauteurJPEG;
    largeur = v.LargeurJPEG;
  });
  if (env.LectureLocale && codec == kCodecMjpeg && !unePicture &&
      static_cast<int>(std::trunc(Vitesse(1.0))) > compteurSaut_) {
    consomme = fin;
    return 0;
  }
  // 3.
  const bool analyse = LitPartage(EtatAnalyse.AnalyseLecture) != 0;
  if (!ChoisitImageCible()) {
    consomme = fin;  // no target: the picture is used up unseen
    return 0;
  }
  std::int32_t t = 0, l = 0;
  if (cible_ != nullptr) cible_->TailleAffichee(t, l);
  const int echelle = EchelleLecture(analyse, env.NbTuiles, hauteur, largeur, t);
  if (imageJpeg_.size() < kTailleTamponImage) imageJpeg_.resize(kTailleTamponImage);
  std::int32_t longueurImage = 0, w = 0, h = 0;
  bool decodee = false;
  try {
    decodee = JpegVersImageDecodee(d + debut, fin + 2 - debut, echelle, imageJpeg_.data(),
                                   static_cast<std::int32_t>(imageJpeg_.size()), longueurImage, w,
                                   h) == 0;
  } catch (...) {
    Log("Exception 2 :");
  }
  // 4.
  if (decodee) {
    DessineImageCible(imageJpeg_.data(), longueurImage);
    compteurSaut_ = 0;
    voies_.SousVerrou(voie_, [&](TVoie& v) {
      if (v.HauteurJPEG <= 0 || v.LargeurJPEG <= 0) {
        v.HauteurJPEG = h;
        v.LargeurJPEG = w;
      }
    });
    try {
      if (voie_ == 0 && analyse && LitPartage(EtatAnalyse.SelectionFaite) != 0 &&
          !analyse1_.empty()) {
        Attend(delais_.AttenteAnalyseJpeg);
        if (longueurImage <= static_cast<std::int32_t>(analyse1_.size())) {
          std::memcpy(analyse1_.data(), imageJpeg_.data(), static_cast<std::size_t>(longueurImage));
          longueurAnalyse1_ = longueurImage;
          largeurDetecteurJpeg_ = w;
          hauteurDetecteurJpeg_ = h;
        }
      }
    } catch (...) {
      Log("Exception 3 :");
    }
    try {
      voies_.SousVerrou(voie_, [](TVoie& v) { v.NouvelleImageLecture = 1; });
    } catch (...) {
      Log("Exception 4 :");
    }
  }
  // 5.
  consomme = fin;
  return 0;
}

bool ThMagnetoVoie::PublieImage(const QImage& image) {
  // Only a tile whose decoded pictures its display thread draws from the frame buffer.
  bool tampon = false;
  voies_.SousVerrou(voie_, [&](TVoie& v) {
    tampon = v.TamponImage != nullptr && v.ImageDirect == v.TamponImage &&
             (v.CodecEnregistre == kCodecMpeg4 || v.CodecEnregistre == kCodecH264);
  });
  if (!tampon || image.isNull()) return false;
  const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
  const std::int64_t w = bgr.width(), h = bgr.height(), ligne = w * 3;
  const std::int64_t taille = kTailleEnteteBMP + ligne * h;
  if (taille > static_cast<std::int64_t>(kTailleTamponImage)) return false;
  // The display takes the pictures before it first (bounded: a display that no longer takes
  // any is left to the direct drawing).
  const std::int64_t limite = plat::dt::SteadyMs() + 1000;
  for (;;) {
    const std::uint64_t vu = voies_.Compte(voie_);
    const std::uint64_t vuPrise = voies_.ComptePrise(voie_);
    bool libre = false;
    voies_.SousVerrou(voie_, [&](TVoie& v) { libre = v.NouvelleImageDirect == 0; });
    if (libre) break;
    const std::int64_t reste = limite - plat::dt::SteadyMs();
    if (reste <= 0 || Terminated()) return false;
    voies_.AttendPrise(voie_, vu, vuPrise, static_cast<int>(reste),
                       [this] { return Terminated(); });
  }
  // A 24-bit picture file image, rows bottom-up and packed, as the decoders give theirs.
  bool publiee = false;
  voies_.SousVerrou(voie_, [&](TVoie& v) {
    if (v.ImageDirect != v.TamponImage || v.NouvelleImageDirect != 0) return;
    std::uint8_t* d = v.ImageDirect;
    EcritEnteteImageDecodee(d, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    for (std::int64_t y = 0; y < h; ++y) {
      std::memcpy(d + kTailleEnteteBMP + (h - 1 - y) * ligne, bgr.constScanLine(static_cast<int>(y)),
                  static_cast<std::size_t>(ligne));
    }
    v.LongueurImageDirect = static_cast<std::int32_t>(taille);
    v.NouvelleImageDirect = 1;
    // Stopped, the thread hands pictures over only for a still picture asked at the cursor:
    // each is to be shown, and the display's once-only mark of the request, spent on this one
    // (the loading picture), must still let the still picture after it through.
    if (v.LectureActive == 0) v.AfficheImageFixe = 1;
    publiee = true;
  });
  return publiee;
}

void ThMagnetoVoie::ChargeImageFichier(const std::string& cheminLocal) {
  if (!plat::paths::FileExists(cheminLocal)) return;
  QImage image;
  if (!image.load(QString::fromStdString(cheminLocal))) return;  // not a picture: nothing shown
  if (!ChoisitImageCible()) return;
  // Behind the pictures the tile's display thread still has to draw, never under them.
  if (PublieImage(image)) return;
  QPointer<TImageTuile> cible(cible_);
  Synchronize([&] {
    if (cible) cible->ChargeImage(image);
  });
}

void ThMagnetoVoie::AfficheImageChargement() {
  ChargeImageFichier(
      plat::paths::Local(Format("%.200s\\Skins\\load.jpg", Dossiers.RepExe.c_str())));
}

void ThMagnetoVoie::AfficheImageDefaut() {
  ChargeImageFichier(CheminImageDefautTuile());
}

std::int32_t ThMagnetoVoie::DecodeImage(Minute& m, const std::uint8_t* donnees,
                                        std::int32_t longueur, std::int32_t& consomme,
                                        bool unePicture, bool& cle, std::int32_t& largeur,
                                        std::int32_t& hauteur, bool& publie) {
  consomme = 0;
  cle = false;
  publie = false;
  if (longueur <= 0) return -1;
  const EnvironnementMagnetoVoie env = Environnement();
  if (env.ModeDirectX) {
    if (!dx_) return -1;
    return dx_->TransmetImageDirectX(donnees, longueur, consomme, m.codec, m.vitesse, env.NbTuiles,
                                     AttentesDirectX());
  }
  if (m.codec != kCodecMpeg4 && m.codec != kCodecH264) {
    return AfficheImageJPEG(donnees, std::min(longueur, kMaxJpeg), consomme, unePicture);
  }
  // The frame buffer takes a picture only once the display thread has taken the previous one.
  std::uint8_t* sortie = nullptr;
  auto libre = [&] {
    bool l = false;
    voies_.SousVerrou(voie_, [&](TVoie& v) {
      l = v.NouvelleImageDirect == 0;
      sortie = v.ImageDirect;
    });
    return l;
  };
  bool ok = libre();
  for (int i = 0; !ok && unePicture && i < 50; ++i) {
    if (Attend(delais_.Pause)) return -1;
    ok = libre();
  }
  if (!ok && !unePicture) {
    // The display has not taken the previous picture yet (a busy machine): it is given up to
    // one picture interval, which the pace makes up for, before this one is decoded unseen.
    const std::int64_t limite = plat::dt::SteadyMs() + std::max<std::int64_t>(m.Intervalle(), 1);
    for (;;) {
      const std::uint64_t vu = voies_.Compte(voie_);
      const std::uint64_t vuPrise = voies_.ComptePrise(voie_);
      if ((ok = libre()) || Terminated()) break;
      const std::int64_t reste = limite - plat::dt::SteadyMs();
      if (reste <= 0) break;
      voies_.AttendPrise(voie_, vu, vuPrise, static_cast<int>(reste),
                         [this] { return Terminated(); });
    }
  }
  const bool sansImage = !ok || sortie == nullptr;
  const std::int32_t slot = voie_ + kDecodeurs;
  std::int32_t longueurImage = 0, r = -1;
  if (m.codec == kCodecMpeg4) {
    std::uint8_t k = 0;
    r = TOVMP4_DEC_GetFrame(slot, donnees, std::min(longueur, kMaxMpeg4),
                            sansImage ? nullptr : sortie, &longueurImage, sansImage ? 1 : 0,
                            &consomme, &k, &largeur, &hauteur);
    cle = k != 0;
    Log(Format("++d\xE9" "codage MP4 =  %d (%d)", r, consomme));
  } else {
    std::int32_t depart = 0;
    if (m.premiereH264) {
      m.premiereH264 = false;
    } else {
      depart = stockage::ChercheImageSuivante(kCodecH264, donnees, longueur).debut;
      if (depart < 0) return -1;  // no picture start yet
    }
    std::int32_t c = 0;
    r = TOVH264_DecodePaquet(slot, donnees + depart, std::min(longueur - depart, kMaxH264),
                             sansImage ? nullptr : sortie, &longueurImage, &c, sansImage ? 1 : 0,
                             &hauteur, &largeur);
    consomme = c > 0 ? depart + c : 0;
    if (r == TOVH264_REINITIALISER) {
      TOVH264_InitDecodeur(slot);
      cleTrouvee_ = false;
    }
  }
  if (r != 0) return -1;
  if (!sansImage) {
    voies_.SousVerrou(voie_, [&](TVoie& v) {
      v.LongueurImageDirect = longueurImage;
      v.NouvelleImageDirect = 1;
      // The still picture asked while stopped is shown even when the loading picture before it
      // took the request's mark.
      if (unePicture) v.AfficheImageFixe = 1;
    });
    publie = true;
  }
  return 0;
}

void ThMagnetoVoie::Analyse(std::int32_t codec, std::int32_t largeur, std::int32_t hauteur) {
  if (LitPartage(EtatAnalyse.AnalyseLecture) == 0 || LitPartage(EtatAnalyse.SelectionFaite) == 0) {
    voies_.SousVerrou(voie_, [](TVoie& v) { v.CompteurMouvement = 0; });
    return;
  }
  if (analyse1_.empty()) {
    analyse1_.resize(kTailleTamponImage);
    analyse2_.resize(kTailleTamponImage);
  }
  // 1. At most once in the interval (a clock that went back allows it too).
  const std::int64_t maintenant = plat::dt::SteadyMs();
  if (derniereAnalyse_ != 0 && maintenant >= derniereAnalyse_ &&
      maintenant - derniereAnalyse_ < delais_.IntervalleAnalyse) {
    return;
  }
  if (codec == kCodecMjpeg) {
    largeur = largeurDetecteurJpeg_;
    hauteur = hauteurDetecteurJpeg_;
  }
  if (largeur <= 0 || hauteur <= 0) return;
  derniereAnalyse_ = maintenant;
  // 2.
  const std::int64_t octets = std::int64_t{largeur} * hauteur * 3 + 54;
  if (octets > static_cast<std::int64_t>(analyse1_.size())) return;
  if (codec != kCodecMjpeg && (largeur > 160 || hauteur > 120)) {
    const std::uint8_t* image = nullptr;
    voies_.SousVerrou(voie_, [&](TVoie& v) { image = v.ImageDirect; });
    if (image == nullptr) return;
    std::memcpy(analyse1_.data() + 54, image + 54, static_cast<std::size_t>(octets - 54));
    longueurAnalyse1_ = static_cast<std::int32_t>(octets);
  }
  if (longueurAnalyse1_ != octets) return;
  // 3.
  if (detecteurOuvert_ && (largeurDetecteur_ != largeur || hauteurDetecteur_ != hauteur)) {
    TOVVIDEO_ResetVideo(voie_);
    Attend(delais_.ResetDetecteur);
    detecteurOuvert_ = false;
  }
  if (!detecteurOuvert_) {
    TOVVIDEO_InitVideo(voie_, hauteur, largeur);
    detecteurOuvert_ = true;
    largeurDetecteur_ = largeur;
    hauteurDetecteur_ = hauteur;
  }
  // 4.
  std::int32_t sensibilite = 51, seuil = 20;
  if (VerrouGlobal() == 0) {
    sensibilite = 101 - EtatAnalyse.SensibiliteDetection;
    seuil = EtatAnalyse.SeuilDetection;
    LibereGlobal();
  }
  // 5.
  std::int32_t n = 0, x[10] = {}, y[10] = {};
  try {
    if (!premiereAnalyseFaite_) {
      std::memcpy(analyse2_.data(), analyse1_.data(), static_cast<std::size_t>(octets));
      TOVVIDEO_NouvelleImage(voie_, sensibilite, analyse2_.data(), static_cast<std::int32_t>(octets),
                             &n, x, y, 1, seuil, nullptr);
      EcritEnteteImageDecodee(analyse2_.data(), largeur, hauteur);
      premiereAnalyseFaite_ = true;
    } else {
      TOVVIDEO_NouvelleImage(voie_, sensibilite, analyse1_.data(), static_cast<std::int32_t>(octets),
                             &n, x, y, 0, seuil, nullptr);
    }
  } catch (...) {
    n = 0;
  }
  n = std::clamp(n, 0, 10);
  // 7.
  if (LitPartage(EtatAnalyse.FiltreZone) != 0)
    n = FiltreZoneDetections(EtatAnalyse.ZoneSelection, n, x, y);
  // 6., 8. and 9.
  voies_.SousVerrou(voie_, [&](TVoie& v) {
    v.CompteurMouvement = n;
    v.HauteurAnalyse = hauteur;
    v.LargeurAnalyse = largeur;
    if (v.NouvelleDetection == 0) {
      v.NbDetections = n;
      for (int i = 0; i < 10; ++i) {
        v.DetectionX[i] = i < n ? x[i] : 0;
        v.DetectionY[i] = i < n ? y[i] : 0;
      }
      v.NouvelleDetection = 1;
    }
    if (n > 0) v.HeureMouvement = static_cast<std::int32_t>(std::time(nullptr));
  });
}
