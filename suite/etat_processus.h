// The process's state objects. Each owner object of a program's state (one instance per
// process, whose member defaults or constructor give the values the program starts with) is
// defined at namespace scope with its inscription beside it:
//
//     TModesViewer Modes;
//     static const TInscriptionEtat InscriptionModes{Modes};
//
// so that the whole state of the process can be made fresh at once (RenouvelleEtatProcessus),
// as each in-process test case starts. An owner whose fresh state is not a plain new object
// (its buffers kept, its memory freed first) gives its own renewal. An inscription reaches every
// program that links the owner's definition; the build's guard (scripts/state_inscriptions.py)
// checks that every owner declared in a header of the viewer has one.
//
// Not thread-safe: renewal runs while no thread or window of the program exists.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace etat_processus {

// Adds a renewal to the process's list (the inscriptions call it at static initialisation).
void Inscrit(std::function<void()> renouvelle);

}  // namespace etat_processus

// Makes every inscribed owner object fresh, in the order of inscription.
void RenouvelleEtatProcessus();

template <class T>
class TInscriptionEtat {
 public:
  // The owner's fresh state is a new object of its type made in its place (an array: every
  // element new), so that what refers to it by name keeps referring to it.
  explicit TInscriptionEtat(T& objet) {
    etat_processus::Inscrit([&objet] {
      if constexpr (std::is_array_v<T>) {
        for (auto& element : objet) element = {};
      } else {
        std::destroy_at(&objet);
        std::construct_at(&objet);
      }
    });
  }
  // The owner renews itself its own way.
  TInscriptionEtat(T& objet, std::type_identity_t<void (*)(T&)> renouvelle) {
    etat_processus::Inscrit([&objet, renouvelle] { renouvelle(objet); });
  }
};
