// Wake-ups of the channel threads: a thread with nothing to do waits here until something it
// looks at in its channel changes, instead of waking up every few milliseconds to look again.
//
// Each channel has a change count. It moves when the state the channel's threads follow
// changes in its record (TJeuVoies::Libere compares that state with what it was at the previous
// release, see NoteLiberee), and when a thread says so itself (Signale). A waiter reads the
// count before it looks at the channel, and then waits until the count has moved past what it
// read, so that a change made between its look and its wait is never lost.
//
// Output commands are taken by whichever transport thread finds them: a command flag raised in
// any channel also moves the command count, which every idle transport thread follows.
//
// The sound threads of a channel follow a count of their own, which pictures, received video
// bytes and icons leave alone: it moves when what they look at changes (live and playback
// flags, the sound's availability and switch, the restart request, host and camera, the fill
// of the channel's sound buffer) and when the channel's output has played a block out
// (SignaleSon, from the audio layer). A tile that shows video without sound never wakes
// them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "viewer/core/compteur_attente.h"
#include "viewer/core/site_model.h"  // kNbVoies

// The change counts of the channels, a part of the channel set (TJeuVoies, channel_set.h).
class TEvenementsVoies {
 public:
  // The channel's change count (0 <= voie < kNbVoies; 0 for any other value).
  std::uint64_t Compte(int voie) const;
  // The count of output and camera commands raised anywhere.
  std::uint64_t CompteCommandes() const;

  // Moves the channel's count and wakes whoever waits on the channel (also on its bytes).
  void Signale(int voie);
  // Wakes whoever waits on the channel without moving its count (a thread that was asked to
  // end looks at its own flag).
  void Reveille(int voie);

  // Waits until the channel's count differs from vu, or, when suitCommandes is set, the
  // command count differs from vuCommandes, or fin() holds, or delaiMs has passed (delaiMs < 0:
  // no limit). fin is called with the wait's own lock held: it must only read flags (a thread's
  // end request, typically). True when a count moved or fin() held, false at the time limit.
  bool Attend(int voie, std::uint64_t vu, int delaiMs, const std::function<bool()>& fin,
              bool suitCommandes = false, std::uint64_t vuCommandes = 0);

  // The channel's byte count: it moves when the transport thread has received bytes and when
  // the decoding thread has taken them (SignaleOctets). Only those two threads follow it, so
  // the tile's display thread sleeps through the bytes of every picture and wakes for the
  // picture itself. AttendOuOctets waits as Attend does, and also ends when the byte count
  // differs from vuOctets.
  std::uint64_t CompteOctets(int voie) const;
  void SignaleOctets(int voie);
  bool AttendOuOctets(int voie, std::uint64_t vu, std::uint64_t vuOctets, int delaiMs,
                      const std::function<bool()>& fin);

  // The channel's hand-over count: it moves instead of the channel's count when the only
  // change of a release is a picture taken (the new live picture flag cleared) or the playback
  // picture flag moved, which the display thread does for every picture it shows. Only the
  // threads that wait for their picture to be taken follow it (AttendPrise, which also ends
  // when the channel's count moves), so a take wakes nobody else.
  std::uint64_t ComptePrise(int voie) const;
  bool AttendPrise(int voie, std::uint64_t vu, std::uint64_t vuPrise, int delaiMs,
                   const std::function<bool()>& fin);

  // The channel's sound count and its wait, as above.
  std::uint64_t CompteSon(int voie) const;
  void SignaleSon(int voie);
  void ReveilleSon(int voie);
  bool AttendSon(int voie, std::uint64_t vu, int delaiMs, const std::function<bool()>& fin);

  // Called by the channel's release while the channel is still held: moves the counts when
  // the followed state of the record has changed since the previous call (the live, playback
  // and map flags, the picture hand-over flags, the tile slot, the camera's identity and
  // icons' state, the event marks and every pending command flag), and the sound count when
  // the state its sound threads follow has changed.
  void NoteLiberee(int voie, const TVoie& voieRecord);

 private:
  // What the channel's threads follow in the record. Compared byte for byte: the struct is
  // filled through memset first, so its padding compares too.
  struct EtatSuivi {
    std::uint8_t Drapeaux[30];
    std::uint8_t NouvelleImageDirect;  // apart: a picture taken only moves the hand-over count
    std::uint8_t NouvelleImageLecture;
    std::uint8_t Commandes[20];
    std::int32_t Nombres[12];
    std::uint32_t Identite;  // hash of the host, camera and site names and the map path
  };
  // What the channel's sound threads follow; filled through memset first, like EtatSuivi.
  struct EtatSon {
    std::uint8_t Drapeaux[5];
    std::int32_t Remplissage;
    std::uint32_t Identite;  // hash of the host and camera names
  };
  struct EvenementVoie {
    TCompteurAttente changements;
    // Their waiters also follow the changes count: every change wakes them too (Change).
    TCompteurAttente octets;
    TCompteurAttente prise;
    TCompteurAttente son;
    // Touched only by NoteLiberee, under the channel's own lock.
    EtatSuivi dernier{};
    EtatSon dernierSon{};
    bool releve = false;
  };

  static void Releve(const TVoie& v, EtatSuivi& e);
  static void ReleveSon(const TVoie& v, EtatSon& e);
  static bool CommandeEnAttente(const EtatSuivi& e);
  static bool SeulementPrise(const EtatSuivi& avant, const EtatSuivi& apres);
  static void Change(EvenementVoie& e);
  void SignaleCommandes();
  bool AttendAussiChangements(int voie, TCompteurAttente EvenementVoie::*compte, std::uint64_t vu,
                              std::uint64_t vuCompte, int delaiMs,
                              const std::function<bool()>& fin);

  EvenementVoie evenements_[kNbVoies];
  std::atomic<std::uint64_t> commandes_{0};
};
