#include "viewer/live/th_son.h"

#include <cstring>
#include <new>
#include <utility>

#include "viewer/core/channel_events.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"

EnvironnementSon EnvironnementSonParDefaut() {
  return {};
}

TH_Son::TH_Son(bool suspendu, int voie, TJeuVoies& voies, const DelaisSon& delais,
               LecteurEnvironnementSon environnement)
    : plat::Thread(suspendu),
      voie_(voie),
      voies_(voies),
      environnement_(std::move(environnement)),
      delais_(delais),
      tampon_(new (std::nothrow) std::uint8_t[kTaille]) {
  AUDIO_OUT_Init(voies_, voie_, kTaille);
}

TH_Son::~TH_Son() {
  Terminate();
  voies_.ReveilleSon(voie_);
  WaitFor();
  AUDIO_OUT_Stop(voie_);
}

bool TH_Son::ArretDemande() {
  if (VerrouGlobal() != 0) return false;
  const bool arret = ArretGeneral != 0;
  LibereGlobal();
  return arret;
}

void TH_Son::Recupere(const EnvironnementSon& env) {
  if (!tampon_ || voies_.Verrou(voie_) != 0) return;
  TVoie& v = voies_[voie_];
  if (v.RelanceSon) {
    // The channel asked for a fresh start (stop in the player): what is held is dropped.
    v.RelanceSon = 0;
    tenus_ = 0;
  }
  if (v.TamponSon != nullptr && v.RemplissageSon > 0 && v.RemplissageSon + tenus_ <= kTaille) {
    if (env.ModeLive) {
      const std::int32_t k = std::min(v.RemplissageSon, kBlocLive);
      std::memcpy(tampon_.get() + tenus_, v.TamponSon, static_cast<std::size_t>(k));
      tenus_ += k;
      std::memmove(v.TamponSon, v.TamponSon + k, static_cast<std::size_t>(v.RemplissageSon - k));
      v.RemplissageSon -= k;
    } else {
      std::memcpy(tampon_.get() + tenus_, v.TamponSon, static_cast<std::size_t>(v.RemplissageSon));
      tenus_ += v.RemplissageSon;
      v.RemplissageSon = 0;
    }
  }
  voies_.Libere(voie_);
}

void TH_Son::EcritBloc(const EnvironnementSon& env) {
  if (tenus_ <= 0) return;
  const std::int32_t taille = std::min(tenus_, env.SonTempsReel ? kBlocTempsReel : kTaille);
  AUDIO_OUT_WriteBlock(voie_, tampon_.get(), taille);
  if (env.SonTempsReel) {
    tenus_ = 0;  // whatever came beyond one block is dropped to keep the delay short
  } else {
    std::memmove(tampon_.get(), tampon_.get() + taille, static_cast<std::size_t>(tenus_ - taille));
    tenus_ -= taille;
  }
}

void TH_Son::Amorce(const EnvironnementSon& env) {
  EcritBloc(env);
  EcritBloc(env);
  tenus_ = 0;
}

void TH_Son::EcritSiTermine(TEnteteSon* entete, const EnvironnementSon& env) {
  if (voie_ < 0 || voie_ >= kNbSortiesAudio) return;
  SortieAudio& s = SonDirect.SortiesAudio[voie_];
  if (!AUDIO_OUT_Ouvert(voie_) || s.Occupe) return;
  if (entete != &s.Entetes[0] && entete != &s.Entetes[1]) return;
  EcritBloc(env);
}

bool TH_Son::Passe() {
  if (ArretDemande()) return false;
  const EnvironnementSon env = environnement_();
  Recupere(env);
  if (tenus_ > 0) {
    SortieAudio& s = SonDirect.SortiesAudio[voie_];
    if (s.Termine.exchange(0) != 0) {
      EcritSiTermine(s.EnteteTermine.load(), env);
      ecrit_ = true;
    } else if (!demarre_) {
      Amorce(env);
      demarre_ = true;
      ecrit_ = true;
    }
  } else if (voies_.Verrou(voie_) == 0) {
    const TVoie& v = voies_[voie_];
    const bool voulu = v.DirectActif ? (v.SonDisponible && v.SonActif)
                                     : (v.LectureActive && v.SonDisponible && v.SonActif);
    voies_.Libere(voie_);
    if (!voulu) demarre_ = false;  // the next sound primes the double buffer again
  }
  return true;
}

void TH_Son::Execute() {
  if (SleepOrTerminated(delais_.Demarrage)) return;
  if (voie_ < 0 || voie_ >= kNbVoies || !tampon_) return;
  demarre_ = false;
  while (!Terminated()) {
    // Read before the look: a change made after it ends the wait below.
    const std::uint64_t vu = voies_.CompteSon(voie_);
    if (SleepOrTerminated(delais_.Pause)) return;
    ecrit_ = false;
    if (!Passe()) return;
    // A block written made room for the channel's waiting bytes: look again at once.
    // Otherwise nothing can be done until the channel's sound moves: bytes arriving (taking
    // them moves it too), the output playing a block out, the sound switched on or off.
    if (!ecrit_) voies_.AttendSon(voie_, vu, delais_.Repos, [this] { return Terminated(); });
  }
}
