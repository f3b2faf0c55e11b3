/*
 * Cuts compressed pictures one at a time out of a minute's data and lends each to the tile's
 * display control, and to the zoom control when it follows the tile. ConnecteMinute has to make
 * the control active first, because TransmetImageDirectX refuses a control whose Tag is 0;
 * Deconnecte acts only after an activation tried here. One buffer serves both controls, so
 * AttendPrise comes before it is refilled. cleVoulue_ carries the need for a key picture from call
 * to call until a picture is handed over.
 */
#include "viewer/playback/lecture_directx.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "suite/rotating_log.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/live/cpu_meter.h"
#include "viewer/live/liaison_directx.h"
#include "viewer/live/picture_cutting.h"
#include "viewer/live/qs_directx2.h"
#include "viewer/live/tile_set.h"

namespace {
constexpr std::int32_t kTailleRemise = 1'048'576;
}

TLectureDirectX::TLectureDirectX(int voie, TJeuVoies& voies, TTuiles& tuiles,
                                 TModulesDirectX directX, const DelaisLectureDirectX& delais)
    : voie_(voie),
      voies_(voies),
      tuiles_(tuiles),
      directX_(std::move(directX)),
      delais_(delais),
      tampon_(new std::uint8_t[kTailleRemise]) {}

TLectureDirectX::~TLectureDirectX() {
  // The push source must not read the buffer once it is gone.
  if (TQSDirectX2* c = ControleCible()) c->AttendPrise();
  // The wait is made only while the tile set still holds this control, since the remembered
  // pointer alone does not prove that it still exists.
  if (zoomRemis_ != nullptr && tuiles_.ControleZoomDirectX.load() == zoomRemis_)
    zoomRemis_->AttendPrise();
}

TQSDirectX2* TLectureDirectX::ControleCible() const {
  if (voie_ < 0 || voie_ >= kNbVoies) return nullptr;
  const std::int32_t e = std::atomic_ref<std::int32_t>(voies_[voie_].EmplacementAffichage).load();
  if (e < 0 || e >= kNbTuilesMax) return nullptr;
  return tuiles_.ControlesDirectX[e].load();
}

bool TLectureDirectX::ConnecteMinute(std::int32_t codecEnregistre,
                                     const TAttentesLecture& attentes) {
  TQSDirectX2* c = ControleCible();
  if (c == nullptr || c->Tag.load() != 0) return false;
  const std::int32_t tuile =
      std::atomic_ref<std::int32_t>(voies_[voie_].EmplacementAffichage).load();
  const std::int32_t actuel = directX_.CodecGraphe ? directX_.CodecGraphe(tuile) : -1;
  const bool reconstruit = actuel != codecEnregistre;
  // A graph of another codec gets the wait before and after the change; -1 also counts as a
  // rebuild but gets only the wait after it.
  if (reconstruit && actuel != -1 && attentes.dors(delais_.AvantReconstruction)) return false;
  // Set before the change and kept even if that returns false, so Deconnecte still gives the tile
  // back when its Tag is not 0.
  active_ = true;
  const bool fait = ChangeGrapheSousVerrou(
      tuiles_, attentes.termine, attentes.synchronise, [&](int ms) { attentes.dors(ms); },
      delais_.Activation,
      [this, tuile, codecEnregistre] {
        if (directX_.ReconnecteGraphe) directX_.ReconnecteGraphe(true, tuile, codecEnregistre);
      });
  if (reconstruit) attentes.dors(delais_.AvantReconstruction);
  cleVoulue_ = true;
  char texte[64];
  std::snprintf(texte, sizeof texte, "DX : Connexion => %d", c->Tag.load());
  EcritLogMagnetoVoie(voie_, texte);
  return fait;
}

void TLectureDirectX::Deconnecte(std::int32_t codecEnregistre, const TAttentesLecture& attentes) {
  TQSDirectX2* c = ControleCible();
  if (!active_ || c == nullptr || c->Tag.load() == 0) return;
  active_ = false;
  const std::int32_t tuile =
      std::atomic_ref<std::int32_t>(voies_[voie_].EmplacementAffichage).load();
  // The picture on loan must be taken before the main thread changes the graph that reads it.
  c->AttendPrise();
  attentes.synchronise([this, tuile, codecEnregistre] {
    if (directX_.ReconnecteGraphe) directX_.ReconnecteGraphe(false, tuile, codecEnregistre);
  });
  EcritLogMagnetoVoie(voie_, "DX : D\xE9"
                             "connexion");
}

std::int32_t TLectureDirectX::TransmetImageDirectX(const std::uint8_t* data, std::int32_t length,
                                                   std::int32_t& consumed, std::int32_t codec,
                                                   double speed, int tiles,
                                                   const TAttentesLecture& attentes) {
  consumed = 0;
  std::int32_t resultat = -1, debut = -1, fin = 0;
  try {
    TQSDirectX2* c = ControleCible();
    if (c == nullptr || c->Tag.load() == 0 || !tampon_ || data == nullptr || length <= 0)
      return -1;
    // From speed 2 on, only key pictures are asked for. The JPEG search takes no such flag because
    // each JPEG picture decodes by itself.
    const bool cle = cleVoulue_ || speed >= 2.0;
    if (codec == kCodecMpeg4) {
      debut = TrouveImageMPEG4(data, length, cle, fin);
    } else if (codec == kCodecMjpeg) {
      debut = TrouveImageJPEG(data, length, fin);
    } else {
      debut = TrouveImageH264(data, length, cle, fin, voie_);
    }
    const bool zoomSuit = directX_.ZoomVisible && directX_.ZoomVisible() &&
                          directX_.DerniereSourisTuile &&
                          directX_.DerniereSourisTuile() == voie_ + 1;
    // Nothing found, or a picture larger than the buffer, leaves consumed at 0 and the result at
    // -1. A refused H.264 picture also makes the next search start from a key picture.
    if (debut < 0 || fin - debut > kTailleRemise) {
      if (!zoomSuit) zoomAlimente_ = false;
      if (debut == kImageH264Refusee) cleVoulue_ = true;
    } else {
      cleVoulue_ = false;
      const std::int32_t taille = fin - debut;
      // The previous picture must have been copied before the buffer takes the next one.
      c->AttendPrise();
      if (zoomRemis_ != nullptr) {
        zoomRemis_->AttendPrise();
        zoomRemis_ = nullptr;
      }
      std::memcpy(tampon_.get(), data + debut, std::size_t(taille));
      longueur_ = taille;
      c->SetPointeur(tampon_.get(), &longueur_);
      ++nbRemises_;
      if (zoomSuit) {
        if (zoomAlimente_) {
          TQSDirectX2* zoom = tuiles_.ControleZoomDirectX.load();
          if (zoom != nullptr && VerrouDirectX() == 0) {
            zoom->SetPointeur(tampon_.get(), &longueur_);
            zoomRemis_ = zoom;
            LibereDirectX();
          }
        } else {
          // The first picture after the zoom window starts following goes to the tile only. The
          // next one is requested as a key picture, which the zoom control can decode without
          // earlier pictures, and feeding starts there.
          zoomAlimente_ = true;
          cleVoulue_ = true;
        }
      } else {
        zoomAlimente_ = false;
      }
      attentes.dors(delais_.ApresRemise);
      // Throttled by the viewer's own share only: a machine kept busy by other programs
      // leaves the pictures their pace.
      const int limite = tiles > 1 ? 50 : 80;
      // The wait ends when the load falls to the limit, after about ChargeMax, or when playback
      // stops; a channel lock that cannot be taken counts as stopped.
      for (int attendu = 0; ChargeDirect.ChargeCpuProcessus.load() > limite && attendu < delais_.ChargeMax;
           attendu += delais_.Charge) {
        if (attentes.dors(delais_.Charge)) break;
        bool active = false;
        if (voies_.Verrou(voie_) == 0) {
          active = voies_[voie_].LectureActive != 0;
          voies_.Libere(voie_);
        }
        if (!active) break;
      }
      consumed = fin;
      if (voies_.Verrou(voie_) == 0) {
        voies_[voie_].NouvelleImageLecture = 1;
        voies_.Libere(voie_);
      }
      resultat = 0;
      // Fast playback shows key pictures only, at this rhythm.
      if (speed >= 2.0 && (codec == kCodecMpeg4 || codec == kCodecH264)) {
        // At speed 4 the pause is 12 times ParVitesse; from speed 16 on there is none.
        const int pause = static_cast<int>((16.0 - speed) * delais_.ParVitesse);
        if (pause > 0) attentes.dors(pause);
      }
    }
  } catch (...) {
    consumed = 0;
    resultat = -1;
  }
  char texte[120];
  std::snprintf(texte, sizeof texte, "DX D\xE9" "code : %d - %d (%d / %d / %d)", resultat, consumed,
                length, debut, fin);
  EcritLogMagnetoVoie(voie_, texte);
  return resultat;
}
