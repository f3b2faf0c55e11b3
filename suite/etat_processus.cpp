#include "suite/etat_processus.h"

#include <vector>

namespace {

// Made at the first inscription, whichever translation unit's static initialisation comes first.
std::vector<std::function<void()>>& Renouvellements() {
  static std::vector<std::function<void()>> liste;
  return liste;
}

}  // namespace

void etat_processus::Inscrit(std::function<void()> renouvelle) {
  Renouvellements().push_back(std::move(renouvelle));
}

void RenouvelleEtatProcessus() {
  for (const auto& renouvelle : Renouvellements()) renouvelle();
}
