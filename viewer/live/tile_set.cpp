#include "viewer/live/tile_set.h"

#include <algorithm>
#include <utility>

#include "suite/etat_processus.h"

TTuiles Tuiles;
// Renewed by assignment, not made anew in its place: the notice's numbering goes on, so a hold
// taken before removes nothing after.
static const TInscriptionEtat InscriptionTuiles{Tuiles,
                                                [](TTuiles& tuiles) { tuiles = TTuiles{}; }};

TAbonnementTuiles::TAbonnementTuiles(TAbonnementTuiles&& autre) noexcept
    : avis_(std::exchange(autre.avis_, nullptr)), id_(std::exchange(autre.id_, 0)) {}

TAbonnementTuiles& TAbonnementTuiles::operator=(TAbonnementTuiles&& autre) noexcept {
  if (this != &autre) {
    Libere();
    avis_ = std::exchange(autre.avis_, nullptr);
    id_ = std::exchange(autre.id_, 0);
  }
  return *this;
}

TAbonnementTuiles::~TAbonnementTuiles() {
  Libere();
}

void TAbonnementTuiles::Libere() {
  if (avis_ != nullptr) avis_->Retire(id_);
  avis_ = nullptr;
  id_ = 0;
}

TAbonnementTuiles TAvisTuiles::Ecoute(Ecouteur ecouteur) {
  const std::uint64_t id = prochain_++;
  ecouteurs_.push_back({id, std::move(ecouteur)});
  return TAbonnementTuiles(this, id);
}

void TAvisTuiles::Retire(std::uint64_t id) {
  std::erase_if(ecouteurs_, [id](const Entree& e) { return e.Id == id; });
}

void TAvisTuiles::Annonce(const TChangementTuiles& changement) const {
  // By number, looked up again before each call: a reaction may remove or add listeners.
  std::vector<std::uint64_t> ids;
  ids.reserve(ecouteurs_.size());
  for (const Entree& e : ecouteurs_) ids.push_back(e.Id);
  for (const std::uint64_t id : ids) {
    const auto it = std::find_if(ecouteurs_.begin(), ecouteurs_.end(),
                                 [id](const Entree& e) { return e.Id == id; });
    if (it == ecouteurs_.end()) continue;
    // A copy: the reaction may drop the listener while it runs.
    const Ecouteur fonction = it->Fonction;
    fonction(changement);
  }
}
