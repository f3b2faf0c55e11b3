// Block fetcher of one tile: while the tile plays a minute file of a remote recorder without
// whole-minute transfer, the thread asks the recorder for the file in blocks of 1,500,000
// bytes ("MAGNETO;FIC_BLOC;path;n;") on one connection of its own, at most five blocks ahead
// of the player, and appends the bytes to its block buffer, from which the tile's playback
// thread takes them.
//
// Shared with the playback thread and the main window, only under the channel's lock of the
// set the fetcher is handed (Voies().Verrou(channel)): the block buffer and its fill count,
// the path, the wanted flag and the first block. The connection and the read buffer belong
// to the thread.
//
// Player contract: DemarreFichier to start a file, Prend to take bytes, ArreteFichier at the
// end of the minute or on stop (each with the channel lock held).
//
// The fetcher waits for a file while none is wanted: DemarreFichier wakes it at once. It
// fetches nothing while the main window shows live video over a normal link, as the reader of
// the viewer's values it is made with says.
//
// A block that brings less than a whole block is the file's last: once it is in, nothing more
// is asked for that file and the wanted flag is cleared (the bytes stay for the player). A
// file started anew (DemarreFichier) ends the transfer of the previous one at once, even
// when the player set wanted again before the fetcher saw it cleared; no byte of the previous
// file reaches the buffer after that.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/thread/thread.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/core/site_model.h"
#include "viewer/playback/query_client.h"
#include "viewer/playback/registres_lecture.h"

namespace plat::net {
class TcpClient;
}

class ThRecupMagnetoADSL : public plat::Thread {
 public:
  static constexpr std::int32_t kTailleBloc = 1'500'000;          // also the largest read
  static constexpr std::int32_t kAvanceMax = 7'500'000;           // held before a new block
  static constexpr std::int32_t kTailleTamponBlocs = 30'000'000;  // block buffer
  static constexpr std::size_t kLongueurChemin = 260;

  ThRecupMagnetoADSL(bool suspendu, int voie, TJeuVoies& voies,
                     LecteurEnvironnementMagneto environnement, const DelaisRecupMagneto& delais);
  ~ThRecupMagnetoADSL() override;

  int Voie() const { return voie_; }
  TJeuVoies& Voies() const { return voies_; }

  // Under the channel lock of voie (Voies().Verrou) ---------------------------------------------
  std::uint8_t* TamponBlocs = nullptr;    // kTailleTamponBlocs bytes; null when not allocated
  std::int32_t Remplissage = 0;           // valid bytes at the start of TamponBlocs
  char Chemin[kLongueurChemin + 1] = {};  // minute file on the recorder, as the player built it
  std::uint8_t Demande = 0;               // the player wants the file
  std::int32_t PremierBloc = 0;           // block to ask for first
  std::uint32_t Generation = 0;           // counts the files started
  // The file is wanted for one still picture: it is fetched although the tile does not play.
  std::uint8_t ImageSeule = 0;
  // The recorder could not be reached for the file wanted (the connection failed or broke
  // while sending); cleared by a connection that opens and by every file started.
  std::uint8_t Injoignable = 0;

  // The player starts a file: path, first block, wanted, an empty buffer.
  void DemarreFichier(const char* chemin, std::int32_t premierBloc, bool imageSeule = false);
  // The player takes at most place bytes from the start of the block buffer into destination;
  // the rest moves to the start. Returns the bytes taken.
  std::int32_t Prend(std::uint8_t* destination, std::int32_t place);
  // End of the minute or of playback.
  void ArreteFichier() { Demande = 0; }
  // ----------------------------------------------------------------------------------------

  // Blocks asked for since the start (diagnostics and tests).
  std::int32_t BlocsDemandes() const { return blocsDemandes_; }

 protected:
  void Execute() override;

 private:
  enum class Issue { Bon, Dernier, Mauvais, Abandon };
  bool Arret();
  // The file of this transfer is still wanted and the channel plays (or wants its still
  // picture).
  bool VoieActive();
  // One transfer of the wanted file; false when nothing was wanted. reessai: the recorder
  // could not be reached or the connection failed, the file is still wanted.
  bool Transfert(std::uint8_t* lecture, bool& reessai);
  Issue LitBloc(plat::net::TcpClient& c, std::uint8_t* lecture);
  bool AttendMarqueurApresBloc(plat::net::TcpClient& c);
  void AnnuleDemande();
  void NoteInjoignable(bool injoignable);

  int voie_;
  TJeuVoies& voies_;
  LecteurEnvironnementMagneto environnement_;
  DelaisRecupMagneto delais_;
  std::int32_t blocCourant_ = 0;
  std::uint32_t generation_ = 0;  // of the file being transferred
  std::atomic<std::int32_t> blocsDemandes_{0};
  // A full block whose marker had not (wholly) come within the pause after it: the marker
  // may still begin the next reply, and is then dropped there.
  bool marqueurEnRetard_ = false;
  std::size_t marqueurVus_ = 0;
};

// The 16 fetchers by channel: ThreadsLecture.ThRecup (registres_lecture.h).

// Returning to live mode over a slow link: clears the wanted flag of every fetcher, each
// under its channel's lock in the set that fetcher was handed.
void AnnuleRecupMagneto();
