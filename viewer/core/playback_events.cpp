/*
 * Turns changes in a channel's record into wake-ups by comparing a snapshot of the followed fields
 * with the one taken at the previous release. Out-of-range channels are ignored.
 */
#include "viewer/core/playback_events.h"

// A field missing from this list can change without waking a waiter; the order only has to be the
// same from one call to the next.
TEvenementsLecture::EtatLecture TEvenementsLecture::Releve(const TVoie& v) {
  return {v.LectureActive,    v.LecturePause,    v.PasSuivant,     v.PasPrecedent,
          v.Comparaison,      v.LectureReduite,  v.DemandeImageFixe, v.AfficheImageFixe,
          v.MajTitre,         v.MinuteTerminee,  v.SonDisponible,  v.SonActif,
          v.DecodeurLectureOuvert, v.TicketSuivant, v.EmplacementAffichage, v.CodecEnregistre,
          v.BlocLEO.Nb,       v.NbOMC,           v.BlocAXC.Nb,     v.NbMesures};
}

TCompteurAttente* TEvenementsLecture::Compteur(int voie) {
  return voie >= 0 && voie < kNbVoies ? &lectures_[voie].compteur : nullptr;
}

std::uint64_t TEvenementsLecture::CompteLecture(int voie) const {
  return voie >= 0 && voie < kNbVoies ? lectures_[voie].compteur.Compte() : 0;
}

void TEvenementsLecture::SignaleLecture(int voie) {
  if (TCompteurAttente* c = Compteur(voie)) c->Signale();
}

void TEvenementsLecture::ReveilleLecture(int voie) {
  if (TCompteurAttente* c = Compteur(voie)) c->Reveille();
}

bool TEvenementsLecture::AttendLecture(int voie, std::uint64_t vu, int delaiMs,
                                       const std::function<bool()>& fin) {
  TCompteurAttente* c = Compteur(voie);
  // An invalid channel returns false at once, without waiting, so a loop around this call would
  // not be slowed down.
  return c != nullptr &&
         c->Attend(delaiMs < 0 ? 0 : delaiMs, [&] { return c->Compte() != vu || (fin && fin()); });
}

void TEvenementsLecture::NoteLectureLiberee(int voie, const TVoie& v) {
  if (voie < 0 || voie >= kNbVoies) return;
  const EtatLecture etat = Releve(v);
  EvenementLecture& e = lectures_[voie];
  // The first release signals even when its snapshot is all zero like the initial one, because
  // releve is still false.
  if (e.releve && etat == e.dernier) return;
  e.dernier = etat;
  e.releve = true;
  e.compteur.Signale();
}
