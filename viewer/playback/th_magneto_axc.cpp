/*
 * Replays the keypad events of one tile in step with the playback cursor. Execute waits for a
 * playing tile with keypads, builds the list of those to follow, then for each new minute obtains
 * the keypad file and passes its bytes to Parcourt. Parcourt holds each line until the cursor
 * reaches its time, writes the event to a file and posts a message to the windows. Channel state
 * is copied under the channel's lock by LitEtat and ConstruitListe, so no lock is held during a
 * wait, a transfer or a file access.
 */
#include "viewer/playback/th_magneto_axc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/playback_events.h"
#include "viewer/core/site_model.h"
#include "viewer/core/window_messages.h"
#include "viewer/playback/environnement_lecture.h"
#include "viewer/playback/query_client.h"
#include "viewer/playback/recording_store.h"

using plat::text::FieldText;

namespace {

// An empty file is a success with no bytes; Parcourt then ends at once.
bool LitFichier(const std::string& cheminLocal, std::string& octets) {
  std::ifstream f(cheminLocal, std::ios::binary);
  if (!f) return false;
  octets.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

// The count is clamped to the table's size so that a wrong value cannot lead the loop outside it.
// ClavierAfficheAilleurs passes the channel's own block, so it calls this with the lock held.
bool BlocContient(const BlocAXC& bloc, std::string_view clavier) {
  const int n = std::clamp<int>(bloc.Nb, 0, kNbMaxEntreesBloc);
  for (int i = 0; i < n; ++i) {
    if (FieldText(bloc.Acces[i].Libelle, 20) == clavier) return true;
  }
  return false;
}

// The seconds are left out on purpose of the test: moving within a minute is still the same
// minute.
bool MemeMinute(const TCurseurMagneto& c, const char* jour, std::int32_t heure,
                std::int32_t minute) {
  return std::strncmp(c.Date, jour, 20) == 0 && c.Heure == heure && c.Minute == minute;
}

}  // namespace

// For example, "012500;K1;OPEN;" gives Temps 12500, Clavier "K1" and Texte "OPEN". The character
// after the time is skipped without being checked, and a time that is not a number reads as 0.
bool DecoupeLigneClavier(std::string_view ligne, std::size_t longueurAvecFin,
                         LigneClavier& sortie) {
  if (longueurAvecFin < 7) return false;
  sortie = {};
  sortie.Temps = std::atoi(std::string(ligne.substr(0, 6)).c_str());
  // A line with only a time is valid, with both names left empty.
  if (ligne.size() <= 7) return true;
  const std::string_view reste = ligne.substr(7);
  const std::size_t p1 = reste.find(';');
  // Without a ';', p1 is the largest size value, so the minimum gives 20 and the name is whatever
  // the line still holds, up to that length.
  sortie.Clavier = std::string(reste.substr(0, std::min<std::size_t>(p1, 20)));
  if (p1 == std::string_view::npos) return true;
  const std::string_view apres = reste.substr(p1 + 1);
  sortie.Texte = std::string(apres.substr(0, std::min<std::size_t>(apres.find(';'), 40)));
  return true;
}

bool ClavierAfficheAilleurs(TJeuVoies& voies, std::string_view clavier, int voie) {
  for (int v = 0; v < voie && v < kNbTuilesMax; ++v) {
    // A channel whose lock cannot be taken is passed over, as if it did not show the keypad. Each
    // lock is released before the next is asked for.
    if (voies.Verrou(v) != 0) continue;
    const TVoie& autre = voies[v];
    const bool trouve = autre.LectureActive != 0 && BlocContient(autre.BlocAXC, clavier);
    voies.Libere(v);
    if (trouve) return true;
  }
  return false;
}

ThMagnetoAXC::ThMagnetoAXC(bool suspendu, int voie, TJeuVoies& voies, TLectureMagneto& lecture,
                           const TModeleSites& sites, const TDelaisViewer& delaisViewer,
                           LecteurEnvironnementLecture environnement,
                           const DelaisMagnetoAXC& delais)
    : plat::Thread(suspendu),
      Voie(voie),
      voies_(voies),
      lecture_(lecture),
      sites_(sites),
      delaisViewer_(delaisViewer),
      environnement_(std::move(environnement)),
      delais_(delais) {}

// The thread must be over before the members it uses are destroyed; the wake-up cuts short a wait
// in AttendLecture.
ThMagnetoAXC::~ThMagnetoAXC() {
  Terminate();
  voies_.ReveilleLecture(Voie);
  WaitFor();
}

std::string ThMagnetoAXC::ClavierSuivi(int i) const {
  return i >= 0 && i < nbSuivis_ ? FieldText(suivis_[i], 20) : std::string();
}

// Takes the flags under one lock, so they belong to the same moment. False leaves e as it was.
// With avecBloc, the recording root, host and port are also copied into members, for use after the
// lock is released.
bool ThMagnetoAXC::LitEtat(Etat& e, bool avecBloc) {
  if (voies_.Verrou(Voie) != 0) return false;
  const TVoie& v = voies_[Voie];
  e.actif = v.LectureActive != 0 && v.BlocAXC.Nb >= 1;
  e.pause = v.LecturePause != 0;
  e.pas = v.TicketSuivant != 0;
  e.comparaison = v.Comparaison != 0;
  if (avecBloc) {
    CopieTexte(racine_, FieldText(v.RacineEnregistrement, 200));
    CopieTexte(hote_, FieldText(v.Hote, 20));
    port_ = v.Port;
  }
  voies_.Libere(Voie);
  return true;
}

void ThMagnetoAXC::ConstruitListe() {
  BlocAXC bloc{};
  if (voies_.Verrou(Voie) != 0) return;
  // Works on a copy, because ClavierAfficheAilleurs locks other channels: this one is released
  // first, so two channel locks are never held together here.
  bloc = voies_[Voie].BlocAXC;
  voies_.Libere(Voie);
  nbSuivis_ = 0;
  const int n = std::clamp<int>(bloc.Nb, 0, kNbMaxEntreesBloc);
  for (int i = 0; i < n && nbSuivis_ < kNbClaviersSuivis; ++i) {
    const std::string nom = FieldText(bloc.Acces[i].Libelle, 20);
    // Each keypad is replayed by one thread only: the lowest playing tile that shows it.
    if (ClavierAfficheAilleurs(voies_, nom, Voie)) continue;
    CopieTexte(suivis_[nbSuivis_++], nom);
  }
}

bool ThMagnetoAXC::Suivi(std::string_view clavier) const {
  for (int i = 0; i < nbSuivis_; ++i) {
    if (FieldText(suivis_[i], 20) == clavier) return true;
  }
  return false;
}

int ThMagnetoAXC::Parcourt(const std::string& octets, std::int32_t seconde0) {
  std::size_t position = 0;
  // A remainder shorter than 12 bytes ends the walk. The subtraction cannot wrap, since position
  // never passes the end of the data.
  while (octets.size() - position >= 12) {
    // A last line without its line end runs to the end of the data.
    std::size_t fin = octets.find("\r\n", position);
    const std::size_t finLigne = fin == std::string::npos ? octets.size() : fin;
    const std::size_t suivante = fin == std::string::npos ? octets.size() : fin + 2;
    LigneClavier ligne;
    const bool valide = DecoupeLigneClavier(
        std::string_view(octets).substr(position, finLigne - position), suivante - position, ligne);
    position = suivante;
    if (!valide) continue;
    // Holds this one line, reading the state and cursor afresh each turn, until it is replayed,
    // skipped, or the walk ends.
    for (;;) {
      if (Terminated() || ArretGeneralDemande()) return 1;
      Etat e;
      if (!LitEtat(e, false)) {
        if (SleepOrTerminated(delais_.Tour)) return 1;
        continue;
      }
      if (!e.actif || nbSuivis_ == 0) return 0;
      TCurseurMagneto c{};
      if (!CopieCurseurMagneto(lecture_, c)) {
        if (SleepOrTerminated(delais_.Tour)) return 1;
        continue;
      }
      // The cursor has left the minute, so its remaining lines are dropped and Execute loads the
      // new one.
      if (!MemeMinute(c, jour_, heure_, minute_)) return 0;
      // The cursor counts whole seconds: an event at 12500 ms waits at second 12 (12000) and
      // passes at 13 (13000). A pause holds it as well, unless a step was asked for.
      if (ligne.Temps > c.Seconde * 1000 || (e.pause && !e.pas)) {
        if (SleepOrTerminated(delais_.Tour)) return 1;
        continue;
      }
      // With a start at second 30, an event at 29500 ms is skipped.
      if (ligne.Temps < seconde0 * 1000) break;  // before the second this minute began at
      // Lines of other keypads pass without a message and without using up a step.
      if (Suivi(ligne.Clavier)) {
        const std::string evenement = plat::text::Format("CLAVIER;%.20s;%.40s;",
                                                         ligne.Clavier.c_str(), ligne.Texte.c_str());
        {
          // The inner block closes the file before the message is posted, so a window that reads
          // it on receipt finds the whole event.
          std::ofstream f(plat::paths::Local(plat::text::Format("%.200s\\clavier_mag.tmp",
                                                                Dossiers.RepDonnees.c_str())),
                          std::ios::binary | std::ios::trunc);
          f.write(evenement.data(), static_cast<std::streamsize>(evenement.size()));
        }
        PosteMessageFenetre(IdsMessages.OrvaleKp9WM_MAG_CLAVIER, 0, 0);
        // The next event overwrites the same file, so this delay leaves the windows time to read
        // it.
        if (SleepOrTerminated(delais_.ApresMessage)) return 1;
        // One event per step while paused.
        if (voies_.Verrou(Voie) == 0) {
          TVoie& v = voies_[Voie];
          if (v.TicketSuivant != 0) {
            v.TicketSuivant = 0;
            v.LecturePause = 1;
          }
          voies_.Libere(Voie);
        }
      }
      break;
    }
  }
  return 0;
}

void ThMagnetoAXC::Execute() {
  if (SleepOrTerminated(delais_.Demarrage)) return;
  if (Voie < 0 || Voie >= kNbTuilesMax) return;
  while (!Terminated()) {
    // Idle until the tile plays a camera with keypads: the playback count is read before
    // the look, so that a change made after it ends the wait at once.
    const std::uint64_t vu = voies_.CompteLecture(Voie);
    if (SleepOrTerminated(delais_.Inactif)) return;
    if (ArretGeneralDemande()) return;
    Etat e;
    if (!LitEtat(e, false)) continue;
    if (!e.actif) {
      voies_.AttendLecture(Voie, vu, delais_.Veille, [this] { return Terminated(); });
      continue;
    }
    if (e.comparaison) {
      if (SleepOrTerminated(delais_.Comparaison)) return;
      continue;
    }
    // An hour of -1 means no minute was taken yet, so the first cursor read is accepted whatever
    // its time.
    heure_ = minute_ = -1;
    jour_[0] = '\0';
    ConstruitListe();
    // The list of keypads stays the same through this loop; it is rebuilt once playback has
    // stopped and started again.
    while (!Terminated()) {
      if (SleepOrTerminated(delais_.Tour)) return;
      if (ArretGeneralDemande()) return;
      if (!LitEtat(e, true)) continue;
      if (!e.actif || nbSuivis_ == 0) break;
      TCurseurMagneto c{};
      if (!CopieCurseurMagneto(lecture_, c) ||
          (heure_ >= 0 && MemeMinute(c, jour_, heure_, minute_)))
        continue;
      // Noted before the file is looked for, so a minute whose file is missing or fails is not
      // tried again on each turn.
      CopieTexte(jour_, FieldText(c.Date, 20));
      heure_ = c.Heure;
      minute_ = c.Minute;
      const std::int32_t seconde0 = c.Seconde;
      const stockage::Minute m = stockage::MinuteDuCurseur(racine_, c);
      std::string local;
      if (environnement_().LectureLocale) {
        // No path leaves local empty, which is handled below like a missing file.
        if (const auto chemin = stockage::CheminLocalFichier(m, stockage::Genre::Clavier))
          local = *chemin;
      } else {
        try {
          RecupereFichier(delaisViewer_, sites_,
                          stockage::CheminFichier(m, stockage::Genre::Clavier), kFichierClavier,
                          Voie, hote_, port_, 0);
        } catch (...) {
          // No file this time: the temporary copy was deleted before the request.
        }
        // The name is made from the same file kind and tile as the request, so each tile reads its
        // own copy.
        local = plat::paths::Local(FichierTemporaireMagneto(kFichierClavier, Voie));
      }
      std::string octets;
      if (local.empty() || !LitFichier(local, octets)) {
        // That minute is not replayed.
        if (SleepOrTerminated(delais_.Absent)) return;
        continue;
      }
      int fin = 0;
      try {
        fin = Parcourt(octets, seconde0);
      } catch (...) {
        // A failure inside one minute loses that minute only.
      }
      // Only a stop ends the thread; otherwise the loop goes back to watching the cursor for
      // another minute.
      if (fin != 0) return;
    }
  }
}
