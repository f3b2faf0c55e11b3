#include "viewer/core/channel_events.h"

#include <atomic>
#include <cstring>

#include "viewer/core/compteur_attente.h"
#include "viewer/core/site_model.h"

namespace {

// What the channel's threads follow in the record. Compared byte for byte: the struct is
// filled through memset first, so its padding compares too.
struct EtatSuivi {
  std::uint8_t Drapeaux[32];
  std::uint8_t Commandes[20];
  std::int32_t Nombres[12];
  std::uint32_t Identite;  // hash of the host, camera and site names and the map path
};

std::uint32_t Hache(std::uint32_t h, const char* texte, std::size_t taille) {
  for (std::size_t i = 0; i < taille && texte[i] != '\0'; ++i) {
    h ^= static_cast<std::uint8_t>(texte[i]);
    h *= 16777619u;
  }
  return h * 16777619u;
}

void Releve(const TVoie& v, EtatSuivi& e) {
  std::memset(&e, 0, sizeof e);
  const std::uint8_t drapeaux[] = {
      v.Comparaison,       v.DirectActif,         v.LectureActive,      v.LecturePause,
      v.PasSuivant,        v.TicketSuivant,       v.PasPrecedent,       v.LectureReduite,
      v.RelanceDecodeur,   v.TuilePlan,           v.ChargerPlan,        v.NouvelleImageDirect,
      v.NouvelleImageLecture, v.RelanceSon,       v.NouvelleDetection,  v.Defaut,
      v.Enregistrement,    v.AlarmeExterne,       v.EnregistrementCoupe, v.EnregistrementManuel,
      v.PtzAutorise,       v.DemandeImageFixe,    v.AfficheImageFixe,   v.ImageVersRecherche,
      v.AnalyseVersRecherche, v.NouvelleConnexion, v.SonDisponible,     v.SonActif,
      v.DoubleFlux,        v.MinuteTerminee,      v.DecodeurLectureOuvert, v.PasDeSignal,
  };
  static_assert(sizeof drapeaux == sizeof e.Drapeaux);
  std::memcpy(e.Drapeaux, drapeaux, sizeof drapeaux);
  const std::uint8_t commandes[] = {
      v.DemandeIO,      v.DemandeIsinIO,   v.DemandeTovIO,      v.DemandeNetIO,
      v.DemandeMvt,     v.DemandeStp,      v.DemandePtz,        v.DemandeZoomMoins,
      v.DemandeZoomPlus, v.DemandeGpr,     v.DemandeSpr,        v.DemandeRnd,
      v.DemandeRef,     v.DemandeEnrOui,   v.DemandeEnrNon,     v.DemandeVisuNormal,
      v.DemandeVisuMasquer, v.DemandeVisuMontrer, 0, 0,
  };
  static_assert(sizeof commandes == sizeof e.Commandes);
  std::memcpy(e.Commandes, commandes, sizeof commandes);
  const std::int32_t nombres[] = {
      v.EmplacementAffichage, v.IdCamera,      v.VoieEnregistreur, v.CodecDirect,
      v.Port,                 v.CompteurMouvement, v.CompteurObjet, v.CompteurSensInterdit,
      v.BlocLEO.Nb,           v.BlocAXC.Nb,    v.NbMesures,        v.NbOMC,
  };
  static_assert(sizeof nombres == sizeof e.Nombres);
  std::memcpy(e.Nombres, nombres, sizeof nombres);
  std::uint32_t h = 2166136261u;
  h = Hache(h, v.Hote, sizeof v.Hote);
  h = Hache(h, v.NomCamera, sizeof v.NomCamera);
  h = Hache(h, v.Site, sizeof v.Site);
  h = Hache(h, v.CheminPlan, sizeof v.CheminPlan);
  e.Identite = h;
}

bool CommandeEnAttente(const EtatSuivi& e) {
  for (std::uint8_t c : e.Commandes)
    if (c != 0) return true;
  return false;
}

struct EvenementVoie {
  TCompteurAttente compteur;
  // Touched only by NoteVoieLiberee, under the channel's own lock.
  EtatSuivi dernier{};
  bool releve = false;
};

EvenementVoie Evenements[kNbVoies];
std::atomic<std::uint64_t> Commandes{0};

void SignaleCommandes() {
  Commandes.fetch_add(1, std::memory_order_acq_rel);
  for (EvenementVoie& e : Evenements) e.compteur.Reveille();
}

}  // namespace

std::uint64_t CompteVoie(int voie) {
  if (voie < 0 || voie >= kNbVoies) return 0;
  return Evenements[voie].compteur.Compte();
}

std::uint64_t CompteCommandes() {
  return Commandes.load(std::memory_order_acquire);
}

void SignaleVoie(int voie) {
  if (voie < 0 || voie >= kNbVoies) return;
  Evenements[voie].compteur.Signale();
}

void ReveilleVoie(int voie) {
  if (voie < 0 || voie >= kNbVoies) return;
  Evenements[voie].compteur.Reveille();
}

bool AttendVoie(int voie, std::uint64_t vu, int delaiMs, const std::function<bool()>& fin,
                bool suitCommandes, std::uint64_t vuCommandes) {
  if (voie < 0 || voie >= kNbVoies) return false;
  TCompteurAttente& c = Evenements[voie].compteur;
  return c.Attend(delaiMs, [&] {
    return c.Compte() != vu ||
           (suitCommandes && Commandes.load(std::memory_order_acquire) != vuCommandes) ||
           (fin && fin());
  });
}

void NoteVoieLiberee(int voie, const TVoie& v) {
  if (voie < 0 || voie >= kNbVoies) return;
  EvenementVoie& e = Evenements[voie];
  EtatSuivi etat;
  Releve(v, etat);
  if (e.releve && std::memcmp(&etat, &e.dernier, sizeof etat) == 0) return;
  const bool nouvellesCommandes =
      CommandeEnAttente(etat) &&
      (!e.releve || std::memcmp(etat.Commandes, e.dernier.Commandes, sizeof etat.Commandes) != 0);
  e.dernier = etat;
  e.releve = true;
  SignaleVoie(voie);
  if (nouvellesCommandes) SignaleCommandes();
}
