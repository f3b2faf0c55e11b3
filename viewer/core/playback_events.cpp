#include "viewer/core/playback_events.h"

#include <array>

#include "viewer/core/compteur_attente.h"
#include "viewer/core/site_model.h"

namespace {

// What the playback threads follow in the record.
using EtatLecture = std::array<std::int32_t, 20>;

EtatLecture Releve(const TVoie& v) {
  return {v.LectureActive,    v.LecturePause,    v.PasSuivant,     v.PasPrecedent,
          v.Comparaison,      v.LectureReduite,  v.DemandeImageFixe, v.AfficheImageFixe,
          v.MajTitre,         v.MinuteTerminee,  v.SonDisponible,  v.SonActif,
          v.DecodeurLectureOuvert, v.TicketSuivant, v.EmplacementAffichage, v.CodecEnregistre,
          v.BlocLEO.Nb,       v.NbOMC,           v.BlocAXC.Nb,     v.NbMesures};
}

struct EvenementLecture {
  TCompteurAttente compteur;
  // Touched only by NoteLectureLiberee, under the channel's own lock.
  EtatLecture dernier{};
  bool releve = false;
};

EvenementLecture Evenements[kNbVoies];

TCompteurAttente* Compteur(int voie) {
  return voie >= 0 && voie < kNbVoies ? &Evenements[voie].compteur : nullptr;
}

}  // namespace

std::uint64_t CompteLecture(int voie) {
  TCompteurAttente* c = Compteur(voie);
  return c != nullptr ? c->Compte() : 0;
}

void SignaleLecture(int voie) {
  if (TCompteurAttente* c = Compteur(voie)) c->Signale();
}

void ReveilleLecture(int voie) {
  if (TCompteurAttente* c = Compteur(voie)) c->Reveille();
}

bool AttendLecture(int voie, std::uint64_t vu, int delaiMs, const std::function<bool()>& fin) {
  TCompteurAttente* c = Compteur(voie);
  return c != nullptr &&
         c->Attend(delaiMs < 0 ? 0 : delaiMs, [&] { return c->Compte() != vu || (fin && fin()); });
}

void NoteLectureLiberee(int voie, const TVoie& v) {
  if (voie < 0 || voie >= kNbVoies) return;
  const EtatLecture etat = Releve(v);
  EvenementLecture& e = Evenements[voie];
  if (e.releve && etat == e.dernier) return;
  e.dernier = etat;
  e.releve = true;
  e.compteur.Signale();
}
