/*
 * Feeds one channel's sound buffer from a sound file held whole in memory. Execute idles until the
 * channel wants sound, then each turn copies the channel record and the cursor, lets SourceSonVoie
 * turn them into a path, a start byte and perhaps a minute key, and gives the result to
 * JoueFichier. That method keeps the thread until the file ends, sound is no longer wanted or the
 * key changes. The key kept in cle_ stops the same minute from being loaded twice, and the channel
 * lock guards each exchange with the sound buffer.
 */
#include "viewer/playback/th_magneto_son.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/rotating_log.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/playback_events.h"
#include "viewer/playback/query_client.h"

// The precisions bound each text field, so a long root or date is cut instead of crowding out the
// rest. Hour 7, minute 5 gives a folder "07" and a name ending in "-07-05.pcm".
std::string CheminMinute(const char* racine, const TCurseurMagneto& c, const char* ext) {
  char chemin[512];
  std::snprintf(chemin, sizeof chemin, "%.200s\\%.20s\\%02d\\%.20s-%02d-%02d.%s", racine, c.Date,
                c.Heure, c.Date, c.Heure, c.Minute, ext);
  return chemin;
}

std::string RemplaceExtension3(std::string chemin, const char* ext3) {
  // Exactly three characters are read from ext3, so it must hold at least that many. The dot
  // stays: "film.avi" becomes "film.pcm".
  if (chemin.size() >= 3) chemin.replace(chemin.size() - 3, 3, ext3, 3);
  return chemin;
}

SourceSon SourceSonVoie(int voie, const TVoie& v, const TCurseurMagneto& curseur,
                        const EnvironnementLecture& env) {
  SourceSon s;
  const std::string film = plat::text::FieldText(v.CheminPlan);
  // The test on 0 and 1 comes before FilmCote is indexed, as the per-side arrays are read only for
  // these two channels.
  if (v.Comparaison && (voie == 0 || voie == 1) && env.FilmCote[voie]) {
    s.Cas = 1;
    s.Chemin = RemplaceExtension3(film.substr(0, 300), "pcm");
    // Second 12 of the film starts at byte 96,000.
    s.Depart = static_cast<std::int64_t>(env.SecondeFilm[voie]) * kOctetsSonParSeconde;
  } else if (v.Comparaison && (voie == 0 || voie == 1)) {
    s.Cas = 2;
    s.AvecCle = true;
    s.Cle = env.CurseurCote[voie];
    // Here CheminPlan serves as the root folder of the recordings, and the side's own cursor
    // replaces the shared one.
    s.Chemin = RemplaceExtension3(CheminMinute(film.c_str(), s.Cle, "pcm"), "pcm");
    s.Depart = static_cast<std::int64_t>(s.Cle.Seconde) * kOctetsSonParSeconde;
  } else if (v.Comparaison) {
    s.Cas = 3;
  } else {
    s.Cas = 4;
    s.AvecCle = true;
    s.Cle = curseur;
    s.Chemin = CheminMinute(v.RacineEnregistrement, curseur, "pcm");
    s.Depart = static_cast<std::int64_t>(curseur.Seconde) * kOctetsSonParSeconde;
  }
  if (s.Chemin.size() < 4) s.Chemin.clear();
  // Cleared only now, because the start byte above is worked out from it.
  s.Cle.Seconde = 0;
  return s;
}

ThMagnetoSon::ThMagnetoSon(bool suspendu, int voie, TJeuVoies& voies, TLectureMagneto& lecture,
                           const TModeleSites& sites, const TDelaisViewer& delaisViewer,
                           LecteurEnvironnementLecture env, const DelaisMagnetoSon& delais)
    : plat::Thread(suspendu),
      voie_(voie),
      voies_(voies),
      lecture_(lecture),
      sites_(sites),
      delaisViewer_(delaisViewer),
      environnement_(std::move(env)),
      delais_(delais) {}

ThMagnetoSon::~ThMagnetoSon() {
  // Terminate comes before the wake-up, so that the idle wait finds its end condition true. The
  // thread is then joined while the members it uses still exist.
  Terminate();
  voies_.ReveilleLecture(voie_);
  WaitFor();
}

std::string ThMagnetoSon::DernierFichier() const {
  std::lock_guard<std::mutex> garde(mutexDernier_);
  return dernier_;
}

void ThMagnetoSon::Trace(const std::string& texte) {
  EcritLogTournant(kLogMagnetoSon, false, voie_, texte);
}

// Under the channel lock; a lock that cannot be taken counts as "not wanted" for this turn.
bool ThMagnetoSon::SonVoulu(bool& comparaison) {
  if (voies_.Verrou(voie_) != 0) return false;
  const TVoie& v = voies_[voie_];
  comparaison = v.Comparaison != 0;
  const bool voulu = v.LectureActive && v.SonDisponible && v.SonActif;
  voies_.Libere(voie_);
  return voulu;
}

bool ThMagnetoSon::MemeCle(const SourceSon& s) const {
  return cleChargee_ && std::strcmp(s.Cle.Date, cle_.Date) == 0 && s.Cle.Heure == cle_.Heure &&
         s.Cle.Minute == cle_.Minute;
}

void ThMagnetoSon::Execute() {
  if (SleepOrTerminated(delais_.Demarrage)) return;
  if (voie_ < 0 || voie_ > 15) return;
  while (!Terminated()) {
    // Idle: wait until sound is wanted. The count is read before the look, so that a change
    // made after it ends the wait.
    const std::uint64_t vu = voies_.CompteLecture(voie_);
    if (SleepOrTerminated(delais_.Inactif)) return;
    if (ArretGeneralDemande()) return;
    bool comparaison = false;
    if (!SonVoulu(comparaison)) {
      if (voies_.Verrou(voie_) == 0) {
        // Drops a piece not yet taken, so the buffer counts as free when sound is wanted again.
        voies_[voie_].RemplissageSon = 0;
        voies_.Libere(voie_);
      }
      voies_.AttendLecture(voie_, vu, delais_.Veille, [this] { return Terminated(); });
      continue;
    }
    // Sound switched off and on within one minute must load that minute again; with the old key
    // kept it would stay silent until the next one.
    cleChargee_ = false;
    // Minute loop.
    while (!Terminated()) {
      if (SleepOrTerminated(delais_.Tour)) return;
      if (ArretGeneralDemande()) return;
      if (!SonVoulu(comparaison)) break;
      TVoie copie{};
      if (voies_.Verrou(voie_) != 0) continue;
      // Working on a copy keeps the lock free during the file transfer.
      copie = voies_[voie_];
      voies_.Libere(voie_);
      TCurseurMagneto curseur{};
      CopieCurseurMagneto(lecture_, curseur);
      const EnvironnementLecture env = environnement_();
      SourceSon s = SourceSonVoie(voie_, copie, curseur, env);
      if (s.AvecCle && MemeCle(s)) continue;
      if (s.AvecCle) {
        // Noted before the file is opened: a minute whose file is missing is not tried again while
        // the key stays the same.
        cle_ = s.Cle;
        cleChargee_ = true;
      }
      demarre_ = true;
      if (s.Chemin.empty()) {
        if (SleepOrTerminated(delais_.Absent)) return;
        continue;
      }
      if (!env.LectureLocale) {
        RecupereFichier(delaisViewer_, sites_, s.Chemin, kFichierSon, voie_, copie.Hote, copie.Port,
                        0);
        // From here on the path is that of the temporary copy, while the key and start byte still
        // describe the recording.
        s.Chemin = FichierTemporaireMagneto(kFichierSon, voie_);
      }
      JoueFichier(s);
      if (Terminated()) return;
    }
  }
}

void ThMagnetoSon::JoueFichier(const SourceSon& s) {
  Trace(s.Chemin);
  const std::string local = plat::paths::Local(s.Chemin);
  std::vector<std::uint8_t> octets;
  {
    std::FILE* f = std::fopen(local.c_str(), "rb");
    if (f == nullptr) {
      Trace("Erreur Open");
      SleepOrTerminated(delais_.Absent);
      return;
    }
    std::fseek(f, 0, SEEK_END);
    const long longueur = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (longueur <= 0) {
      Trace("Erreur length");
      std::fclose(f);
      SleepOrTerminated(delais_.Absent);
      return;
    }
    octets.resize(static_cast<std::size_t>(longueur));
    const std::size_t lus = std::fread(octets.data(), 1, octets.size(), f);
    std::fclose(f);
    // A short read discards the whole file; no part of it is played.
    if (lus != octets.size()) {
      Trace("Erreur read");
      SleepOrTerminated(delais_.Absent);
      return;
    }
  }
  {
    std::lock_guard<std::mutex> garde(mutexDernier_);
    dernier_ = s.Chemin;
  }
  const std::int64_t longueur = static_cast<std::int64_t>(octets.size());
  std::int64_t position = s.Depart;
  // A 200,000-byte file lasts 25 s, so a start at second 30 (byte 240,000) plays nothing.
  if (position < 0 || position >= longueur) return;
  while (!Terminated()) {
    if (SleepOrTerminated(delais_.Tour)) return;
    if (ArretGeneralDemande()) {
      Terminate();
      return;
    }
    bool comparaison = false;
    if (!SonVoulu(comparaison)) return;
    if (s.AvecCle) {
      TCurseurMagneto curseur{};
      CopieCurseurMagneto(lecture_, curseur);
      TVoie copie{};
      if (voies_.Verrou(voie_) == 0) {
        copie = voies_[voie_];
        voies_.Libere(voie_);
        const SourceSon maintenant = SourceSonVoie(voie_, copie, curseur, environnement_());
        // The source is worked out afresh each turn. If it has become one without a key, its empty
        // key differs too and ends this file.
        if (!MemeCle(maintenant)) {
          Trace(s.Cas == 4 ? "Fini 3-1" : (voie_ == 0 ? "Fini 1-1" : "Fini 2-1"));
          return;
        }
      }
    }
    if (voies_.Verrou(voie_) != 0) continue;
    TVoie& v = voies_[voie_];
    if (v.LecturePause && v.LectureActive) {
      // demarre_ allows one step back per pause: position 100,000 becomes 68,000, and 20,000
      // becomes 0. The next piece handed out arms it again.
      if (demarre_) {
        position = position < kReculPauseSon ? 0 : position - kReculPauseSon;
        demarre_ = false;
      }
    } else if (v.RemplissageSon <= 0 && v.TamponSon != nullptr) {
      // Position is below the length here, so n is at least 1; with 24,000 bytes left the pieces
      // are 16,000 and 8,000. TamponSon must have room for kPieceSon bytes.
      const std::int64_t n = std::min<std::int64_t>(kPieceSon, longueur - position);
      std::memcpy(v.TamponSon, octets.data() + position, static_cast<std::size_t>(n));
      v.RemplissageSon = static_cast<std::int32_t>(n);
      position += n;
      demarre_ = true;
    }
    voies_.Libere(voie_);
    if (position >= longueur) return;
  }
}
