#include "suite/etat_processus.h"

#include <vector>

#include "platform/forms/sequence.h"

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
  // The window thread's sequences first: one left in a pause would take its next step in the
  // fresh state.
  plat::TSequences::Fenetre().Reinitialise();
  for (const auto& renouvelle : Renouvellements()) renouvelle();
}
