/*
 * Pairs each channel record with a mutex and uses the release to notify threads that follow the
 * record. CreeVerrou has to make a lock before Verrou can take it, and a 0 from Verrou obliges the
 * caller to call Libere. With KP_GARDE_SEQUENCES, Verrou also keeps a text snapshot of a tile's
 * record, which Libere compares before letting go.
 */
#include "viewer/core/channel_set.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/forms/sequence.h"
#include "platform/locks/wait.h"
#include "platform/text/format.h"
#include "suite/etat_processus.h"
#include "suite/rotating_log.h"

TJeuVoies JeuVoies;
// A fresh channel set: every record free, its buffers and locks kept (the start-up made them).
static const TInscriptionEtat InscriptionJeuVoies{
    JeuVoies, [](TJeuVoies& voies) { voies.InitialiseVoies(); }};

void TJeuVoies::InitialiseVoies() {
  for (TVoie& v : voies_) InitialiseVoie(v);
}

bool TJeuVoies::CreeVerrou(int n) {
  if (n < 0 || n >= kNbVerrousVoies) return false;
  // A failed allocation leaves the pointer null instead of throwing, so a later call can try
  // again.
  if (!verrous_[n]) verrous_[n].reset(new (std::nothrow) plat::Mutex());
  return verrous_[n] != nullptr;
}

bool TJeuVoies::VerrouCree(int n) const {
  return n >= 0 && n < kNbVerrousVoies && verrous_[n] != nullptr;
}

std::string EtatGardeVoie(const TVoie& v) {
  return plat::text::Format(
      "camera %d \"%.20s\" site \"%.20s\" host \"%.20s\" recorder channel %d "
      "map %d place %d live %d playing %d",
      v.IdCamera, v.NomCamera, v.Site, v.Hote, v.VoieEnregistreur, v.TuilePlan,
      v.EmplacementAffichage, v.DirectActif, v.LectureActive);
}

std::int32_t TJeuVoies::Verrou(std::int32_t n, std::source_location ou) {
  if (!VerrouCree(n)) return -1;
  const std::uint32_t resultat = verrous_[n]->Wait(AttenteVerrou);
  if (plat::WaitTaken(resultat)) {
#ifdef KP_GARDE_SEQUENCES
    // The bound comes first: locks past the tiles have no garde_ entry, so n = 16 is never
    // snapshotted.
    if (n < kNbTuilesMax && plat::TSequences::Fenetre().HorsDeSesEtapes())
      garde_[n] = {true, ou, EtatGardeVoie(voies_[n])};
#else
    (void)ou;
#endif
    return 0;
  }
  // A wait that fails for another reason also returns -1, but logs nothing.
  if (resultat == plat::WAIT_TIMEOUT) {
    EcritLogRedirorurazur("Timeout SectionCritiqueUnitaire", n);
  }
  return -1;
}

void TJeuVoies::Libere(std::int32_t n) {
  if (!VerrouCree(n)) return;
#ifdef KP_GARDE_SEQUENCES
  if (n < kNbTuilesMax && garde_[n].Prise) {
    // Cleared so that a later hold taken outside a pause is not compared with this old snapshot.
    garde_[n].Prise = false;
    const std::string apres = EtatGardeVoie(voies_[n]);
    if (apres != garde_[n].Avant) {
      std::fprintf(stderr,
                   "Window sequence check: channel %d written by %s (%s:%u) while a sequence "
                   "was in a pause\n  before: %s\n  after:  %s\n",
                   n, garde_[n].Ou.function_name(), garde_[n].Ou.file_name(), garde_[n].Ou.line(),
                   garde_[n].Avant.c_str(), apres.c_str());
      std::abort();
    }
  }
#endif
  // The channel's threads that wait for a change of its record are woken here, while the
  // record still holds what its writer left.
  if (n < kNbVoies) {
    NoteLiberee(n, voies_[n]);
    NoteLectureLiberee(n, voies_[n]);
  }
  verrous_[n]->Release();
}

void TJeuVoies::FermeVerrous() {
  // From here VerrouCree is false, so Verrou returns -1 and Libere does nothing.
  for (auto& m : verrous_) m.reset();
}
