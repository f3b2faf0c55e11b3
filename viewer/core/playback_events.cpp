#include "viewer/core/playback_events.h"

#include <cstring>

#include "viewer/core/compteur_attente.h"
#include "viewer/core/site_model.h"

namespace {

// What the playback threads follow in the record, compared byte for byte.
struct EtatLecture {
  std::uint8_t Drapeaux[16];
  std::int32_t Nombres[2];
};

void Releve(const TVoie& v, EtatLecture& e) {
  std::memset(&e, 0, sizeof e);
  const std::uint8_t drapeaux[] = {
      v.LectureActive,   v.LecturePause,     v.PasSuivant,       v.PasPrecedent,
      v.Comparaison,     v.LectureReduite,   v.DemandeImageFixe, v.AfficheImageFixe,
      v.MajTitre,        v.MinuteTerminee,   v.SonDisponible,    v.SonActif,
      v.DecodeurLectureOuvert, v.TicketSuivant, 0, 0,
  };
  static_assert(sizeof drapeaux == sizeof e.Drapeaux);
  std::memcpy(e.Drapeaux, drapeaux, sizeof drapeaux);
  e.Nombres[0] = v.EmplacementAffichage;
  e.Nombres[1] = v.CodecEnregistre;
}

struct EvenementLecture {
  TCompteurAttente compteur;
  // Touched only by NoteLectureLiberee, under the channel's own lock.
  EtatLecture dernier{};
  bool releve = false;
};

EvenementLecture Evenements[kNbVoies];

}  // namespace

std::uint64_t CompteLecture(int voie) {
  if (voie < 0 || voie >= kNbVoies) return 0;
  return Evenements[voie].compteur.Compte();
}

void SignaleLecture(int voie) {
  if (voie < 0 || voie >= kNbVoies) return;
  Evenements[voie].compteur.Signale();
}

void ReveilleLecture(int voie) {
  if (voie < 0 || voie >= kNbVoies) return;
  Evenements[voie].compteur.Reveille();
}

bool AttendLecture(int voie, std::uint64_t vu, int delaiMs, const std::function<bool()>& fin) {
  if (voie < 0 || voie >= kNbVoies) return false;
  TCompteurAttente& c = Evenements[voie].compteur;
  return c.Attend(delaiMs < 0 ? 0 : delaiMs, [&] { return c.Compte() != vu || (fin && fin()); });
}

void NoteLectureLiberee(int voie, const TVoie& v) {
  if (voie < 0 || voie >= kNbVoies) return;
  EvenementLecture& e = Evenements[voie];
  EtatLecture etat;
  Releve(v, etat);
  if (e.releve && std::memcmp(&etat, &e.dernier, sizeof etat) == 0) return;
  e.dernier = etat;
  e.releve = true;
  SignaleLecture(voie);
}
