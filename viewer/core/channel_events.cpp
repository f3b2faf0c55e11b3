/*
 * Decides, at each release of a channel, which of its waiting threads have something new to look
 * at, and wakes those. NoteLiberee takes a snapshot of the record, compares it with the one kept
 * from the previous release, and moves the change, hand-over, sound or command count accordingly.
 * The waits sleep on one count and may test others in their end condition, so a count must move
 * before its waiters are woken. Received bytes and played sound blocks bypass the snapshots and
 * are signalled directly.
 */
#include "viewer/core/channel_events.h"

#include <cstring>

namespace {

// FNV-1a over the text up to its zero, so bytes left behind the terminator do not matter. The last
// multiplication acts as hashing a zero byte: it separates chained fields, so "ab" then "c" is not
// hashed as the same bytes as "a" then "bc".
std::uint32_t Hache(std::uint32_t h, const char* texte, std::size_t taille) {
  for (std::size_t i = 0; i < taille && texte[i] != '\0'; ++i) {
    h ^= static_cast<std::uint8_t>(texte[i]);
    h *= 16777619u;
  }
  return h * 16777619u;
}

// For a channel number out of range, counts read 0, signals do nothing and waits return false at
// once, without sleeping.
bool VoieConnue(int voie) {
  return voie >= 0 && voie < kNbVoies;
}

}  // namespace

void TEvenementsVoies::Releve(const TVoie& v, EtatSuivi& e) {
  std::memset(&e, 0, sizeof e);
  const std::uint8_t drapeaux[] = {
      v.Comparaison,       v.DirectActif,         v.LectureActive,      v.LecturePause,
      v.PasSuivant,        v.TicketSuivant,       v.PasPrecedent,       v.LectureReduite,
      v.RelanceDecodeur,   v.TuilePlan,           v.ChargerPlan,
      v.RelanceSon,        v.NouvelleDetection,   v.Defaut,
      v.Enregistrement,    v.AlarmeExterne,       v.EnregistrementCoupe, v.EnregistrementManuel,
      v.PtzAutorise,       v.DemandeImageFixe,    v.AfficheImageFixe,   v.ImageVersRecherche,
      v.AnalyseVersRecherche, v.NouvelleConnexion, v.SonDisponible,     v.SonActif,
      v.DoubleFlux,        v.MinuteTerminee,      v.DecodeurLectureOuvert, v.PasDeSignal,
  };
  static_assert(sizeof drapeaux == sizeof e.Drapeaux);
  std::memcpy(e.Drapeaux, drapeaux, sizeof drapeaux);
  e.NouvelleImageDirect = v.NouvelleImageDirect;
  e.NouvelleImageLecture = v.NouvelleImageLecture;
  // Eighteen flags and two zeros fill the 20 bytes; the zeros never look like a pending command. A
  // new flag can take the place of one.
  const std::uint8_t commandes[] = {
      v.DemandeIO,      v.DemandeIsinIO,   v.DemandeTovIO,      v.DemandeNetIO,
      v.DemandeMvt,     v.DemandeStp,      v.DemandePtz,        v.DemandeZoomMoins,
      v.DemandeZoomPlus, v.DemandeGpr,     v.DemandeSpr,        v.DemandeRnd,
      v.DemandeRef,     v.DemandeEnrOui,   v.DemandeEnrNon,     v.DemandeVisuNormal,
      v.DemandeVisuMasquer, v.DemandeVisuMontrer, 0, 0,
  };
  static_assert(sizeof commandes == sizeof e.Commandes);
  std::memcpy(e.Commandes, commandes, sizeof commandes);
  // Fields stored without the channel lock, such as the motion counter set by an alarm datagram,
  // are noticed here at the channel's next release.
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

void TEvenementsVoies::ReleveSon(const TVoie& v, EtatSon& e) {
  std::memset(&e, 0, sizeof e);
  const std::uint8_t drapeaux[] = {v.DirectActif, v.LectureActive, v.SonDisponible, v.SonActif,
                                   v.RelanceSon};
  static_assert(sizeof drapeaux == sizeof e.Drapeaux);
  std::memcpy(e.Drapeaux, drapeaux, sizeof drapeaux);
  // The fill is not in EtatSuivi, so a change of it alone wakes the sound threads and nobody else.
  e.Remplissage = v.RemplissageSon;
  std::uint32_t h = 2166136261u;
  h = Hache(h, v.Hote, sizeof v.Hote);
  h = Hache(h, v.NomCamera, sizeof v.NomCamera);
  e.Identite = h;
}

bool TEvenementsVoies::CommandeEnAttente(const EtatSuivi& e) {
  for (std::uint8_t c : e.Commandes)
    if (c != 0) return true;
  return false;
}

// The change count moves first: waiters on the byte and hand-over counts test it when woken, and
// would go back to sleep if it still had its old value. Sound waiters are left alone.
void TEvenementsVoies::Change(EvenementVoie& e) {
  e.changements.Signale();
  e.octets.Reveille();
  e.prise.Reveille();
}

// The release from avant to apres only took the waiting live picture or moved the playback
// picture flag.
bool TEvenementsVoies::SeulementPrise(const EtatSuivi& avant, const EtatSuivi& apres) {
  // A flag going from 0 to 1 stops here, while 1 to 0 (taken) or an unchanged value goes on to the
  // comparison.
  if (apres.NouvelleImageDirect != 0 && apres.NouvelleImageDirect != avant.NouvelleImageDirect)
    return false;  // a new picture is a change for the display thread
  EtatSuivi reste = apres;
  reste.NouvelleImageDirect = avant.NouvelleImageDirect;
  reste.NouvelleImageLecture = avant.NouvelleImageLecture;
  return std::memcmp(&reste, &avant, sizeof reste) == 0;
}

// Any transport thread may take a command, so all channels are woken. Their own change counts stay
// put, and a waiter that does not follow commands sleeps again.
void TEvenementsVoies::SignaleCommandes() {
  commandes_.fetch_add(1, std::memory_order_acq_rel);
  for (EvenementVoie& e : evenements_) e.changements.Reveille();
}

// Waits on one of the channel's own counts (moved past vuCompte), or its changes count (moved
// past vu), or fin().
bool TEvenementsVoies::AttendAussiChangements(int voie, TCompteurAttente EvenementVoie::*compte,
                                              std::uint64_t vu, std::uint64_t vuCompte,
                                              int delaiMs, const std::function<bool()>& fin) {
  if (!VoieConnue(voie)) return false;
  EvenementVoie& e = evenements_[voie];
  return (e.*compte).Attend(vuCompte, delaiMs,
                            [&] { return e.changements.Compte() != vu || (fin && fin()); });
}

std::uint64_t TEvenementsVoies::Compte(int voie) const {
  return VoieConnue(voie) ? evenements_[voie].changements.Compte() : 0;
}

std::uint64_t TEvenementsVoies::CompteCommandes() const {
  return commandes_.load(std::memory_order_acquire);
}

void TEvenementsVoies::Signale(int voie) {
  if (VoieConnue(voie)) Change(evenements_[voie]);
}

// Sound waiters are not reached from here; they need ReveilleSon.
void TEvenementsVoies::Reveille(int voie) {
  if (!VoieConnue(voie)) return;
  evenements_[voie].changements.Reveille();
  evenements_[voie].octets.Reveille();
  evenements_[voie].prise.Reveille();
}

std::uint64_t TEvenementsVoies::ComptePrise(int voie) const {
  return VoieConnue(voie) ? evenements_[voie].prise.Compte() : 0;
}

bool TEvenementsVoies::AttendPrise(int voie, std::uint64_t vu, std::uint64_t vuPrise,
                                   int delaiMs, const std::function<bool()>& fin) {
  return AttendAussiChangements(voie, &EvenementVoie::prise, vu, vuPrise, delaiMs, fin);
}

std::uint64_t TEvenementsVoies::CompteOctets(int voie) const {
  return VoieConnue(voie) ? evenements_[voie].octets.Compte() : 0;
}

void TEvenementsVoies::SignaleOctets(int voie) {
  if (VoieConnue(voie)) evenements_[voie].octets.Signale();
}

bool TEvenementsVoies::AttendOuOctets(int voie, std::uint64_t vu, std::uint64_t vuOctets,
                                      int delaiMs, const std::function<bool()>& fin) {
  return AttendAussiChangements(voie, &EvenementVoie::octets, vu, vuOctets, delaiMs, fin);
}

bool TEvenementsVoies::Attend(int voie, std::uint64_t vu, int delaiMs,
                              const std::function<bool()>& fin, bool suitCommandes,
                              std::uint64_t vuCommandes) {
  if (!VoieConnue(voie)) return false;
  if (!suitCommandes) return evenements_[voie].changements.Attend(vu, delaiMs, fin);
  return evenements_[voie].changements.Attend(vu, delaiMs, [&] {
    return commandes_.load(std::memory_order_acquire) != vuCommandes || (fin && fin());
  });
}

std::uint64_t TEvenementsVoies::CompteSon(int voie) const {
  return VoieConnue(voie) ? evenements_[voie].son.Compte() : 0;
}

void TEvenementsVoies::SignaleSon(int voie) {
  if (VoieConnue(voie)) evenements_[voie].son.Signale();
}

void TEvenementsVoies::ReveilleSon(int voie) {
  if (VoieConnue(voie)) evenements_[voie].son.Reveille();
}

bool TEvenementsVoies::AttendSon(int voie, std::uint64_t vu, int delaiMs,
                                 const std::function<bool()>& fin) {
  return VoieConnue(voie) && evenements_[voie].son.Attend(vu, delaiMs, fin);
}

void TEvenementsVoies::NoteLiberee(int voie, const TVoie& v) {
  if (!VoieConnue(voie)) return;
  EvenementVoie& e = evenements_[voie];
  EtatSuivi etat;
  Releve(v, etat);
  EtatSon son;
  ReleveSon(v, son);
  // Before the first call there is no real earlier state, only zeros, so the first release counts
  // as a change whatever the record holds.
  const bool sonChange = !e.releve || std::memcmp(&son, &e.dernierSon, sizeof son) != 0;
  const bool change = !e.releve || std::memcmp(&etat, &e.dernier, sizeof etat) != 0;
  const bool prise = change && e.releve && SeulementPrise(e.dernier, etat);
  // A flag still raised at the next release is not announced again. With two raised, clearing one
  // announces the other once more; clearing the last one announces nothing.
  const bool nouvellesCommandes =
      change && CommandeEnAttente(etat) &&
      (!e.releve || std::memcmp(etat.Commandes, e.dernier.Commandes, sizeof etat.Commandes) != 0);
  e.dernier = etat;
  e.dernierSon = son;
  e.releve = true;
  // A picture taken with nothing else changed moves only the hand-over count. If the fault flag
  // changed in the same release, Change runs instead, and it wakes the hand-over waiters as well.
  if (prise) {
    e.prise.Signale();
  } else if (change) {
    Change(e);
  }
  if (sonChange) e.son.Signale();
  if (nouvellesCommandes) SignaleCommandes();
}
