#include "viewer/core/channel_set.h"

#include <new>

#include "platform/locks/wait.h"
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
  if (!verrous_[n]) verrous_[n].reset(new (std::nothrow) plat::Mutex());
  return verrous_[n] != nullptr;
}

bool TJeuVoies::VerrouCree(int n) const {
  return n >= 0 && n < kNbVerrousVoies && verrous_[n] != nullptr;
}

std::int32_t TJeuVoies::Verrou(std::int32_t n) {
  if (!VerrouCree(n)) return -1;
  const std::uint32_t resultat = verrous_[n]->Wait(AttenteVerrou);
  if (plat::WaitTaken(resultat)) return 0;
  if (resultat == plat::WAIT_TIMEOUT) {
    EcritLogRedirorurazur("Timeout SectionCritiqueUnitaire", n);
  }
  return -1;
}

void TJeuVoies::Libere(std::int32_t n) {
  if (!VerrouCree(n)) return;
  // The channel's threads that wait for a change of its record are woken here, while the
  // record still holds what its writer left.
  if (n < kNbVoies) {
    NoteLiberee(n, voies_[n]);
    NoteLectureLiberee(n, voies_[n]);
  }
  verrous_[n]->Release();
}

void TJeuVoies::FermeVerrous() {
  for (auto& m : verrous_) m.reset();
}
