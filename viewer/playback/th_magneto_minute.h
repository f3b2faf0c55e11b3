// Working state of one minute of a playback thread (shared by the thread's bodies).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "viewer/playback/recording_store.h"
#include "viewer/playback/th_magneto_voie.h"

enum class ModeMinute { Local, Fichier, Blocs };

struct ThMagnetoVoie::Minute {
  ModeMinute mode = ModeMinute::Local;
  std::int32_t codec = 0;
  bool alaVolee = false;
  std::unique_ptr<std::uint8_t[]> tampon;
  std::int32_t capacite = 0;
  std::int32_t debut = 0;  // start of the next picture
  std::int32_t fin = 0;    // end of the data held
  std::int64_t lus = 0;    // bytes of the stream read so far (file modes)
  std::int64_t aLire = 0;  // bytes of the stream to read (file modes)
  std::int64_t offset = 0;
  bool finAjoutee = false;  // the end unit that closes the last H.264 picture is in
  bool complete = false;    // nothing more will come
  std::int64_t F = 0, F0 = 0, D = 0, P = 0, K = 0;
  std::int64_t N = 0, S = 0, A = 0, T0 = 0;
  std::int64_t progression = 0;
  std::int32_t echecs = 0;
  bool resync = false;
  bool premiereH264 = false;
  bool enPause = false;
  double vitesse = 1.0;
  stockage::FichierMinute fichier;

  std::int32_t Tenus() const { return fin - debut; }
  // The picture interval at the current speed, in ms.
  std::int32_t Intervalle() const {
    if (F <= 0 || vitesse <= 0) return 0;
    return static_cast<std::int32_t>((static_cast<double>(D) + 0.5) /
                                     (static_cast<double>(F) * vitesse));
  }
  // Room at the end, after moving the data down when that makes more.
  void Compacte() {
    if (debut == 0) return;
    std::memmove(tampon.get(), tampon.get() + debut, static_cast<std::size_t>(fin - debut));
    fin -= debut;
    debut = 0;
  }
};

