// Working state of one minute of a playback thread (shared by the thread's bodies and by the
// tests that run its steps one at a time).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "viewer/core/site_model.h"
#include "viewer/playback/query_client.h"
#include "viewer/playback/recording_store.h"
#include "viewer/playback/th_magneto_voie.h"

class ThRecupMagnetoADSL;

enum class ModeMinute { Local, Fichier, Blocs };

struct ThMagnetoVoie::Minute {
  // What the minute is (PrepareMinute).
  EnvironnementMagnetoVoie env;
  bool unePicture = false;      // one still picture while stopped
  std::uint32_t demarrage = 0;  // the Play it belongs to (DemarrageLecture)
  ModeMinute mode = ModeMinute::Local;
  std::int32_t codec = 0;
  bool alaVolee = false;
  stockage::Minute minute;  // the cursor's minute
  std::string chemin;       // its path in the store, as the recorder is asked for it
  bool change = false;      // another path than the previous minute's
  std::string hote;
  std::int32_t port = 0;
  std::string aOuvrir;  // the local file that holds it (the store, or the temporary copy)
  ThRecupMagnetoADSL* recup = nullptr;  // blocks: the tile's fetcher
  // The file and its data.
  stockage::FichierMinute fichier;
  std::int64_t L = 0;  // file length (the recorder's header reply in blocks mode)
  std::unique_ptr<std::uint8_t[]> tampon;
  std::int32_t capacite = 0;
  std::int32_t debut = 0;  // start of the next picture
  std::int32_t fin = 0;    // end of the data held
  std::int64_t lus = 0;    // bytes of the stream read so far (file modes)
  std::int64_t aLire = 0;  // bytes of the stream to read (file modes)
  std::int64_t offset = 0;
  std::int32_t seconde = 0;       // the cursor second it starts at
  std::int32_t premierBloc = 0;   // blocks: the first block asked for
  std::int64_t attendus = 0;      // blocks: bytes the fetcher is to bring
  std::int64_t recus = 0;         // blocks: bytes taken from the fetcher
  bool deplacee = false;          // started inside the stream
  bool finAjoutee = false;  // the end unit that closes the last H.264 picture is in
  bool complete = false;    // nothing more will come
  bool coupee = false;      // the data broke off before the end of the file
  // Counts and pace.
  std::int64_t F = 0, F0 = 0, D = 0, P = 0, K = 0;
  std::int64_t N = 0, S = 0, A = 0, T0 = 0;
  std::int64_t Kp = 0;  // the skip count of the current picture
  std::int64_t t1 = 0;  // when the current picture's turn began
  std::int64_t progression = 0;
  std::int32_t echecs = 0;
  std::int32_t limite = 20;
  std::int32_t intervalle = 0;
  bool resync = false;
  bool premiereH264 = false;
  bool enPause = false;
  double vitesse = 1.0;
  // Zone body: pictures crossed by the last step back.
  std::int64_t traverseesRetour = 0;
  bool recule = false;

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
