#include "viewer/playback/block_fetcher.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "platform/net/tcp_client.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/playback_events.h"
#include "viewer/live/recorder_protocol.h"
#include "viewer/playback/query_client.h"

void AnnuleRecupMagneto() {
  for (int v = 0; v < kNbTuilesMax; ++v) {
    ThRecupMagnetoADSL* recup = ThreadsLecture.ThRecup[v];
    if (!recup) continue;
    // Under the lock of the channel set the fetcher was handed.
    TJeuVoies& voies = recup->Voies();
    if (voies.Verrou(v) != 0) continue;
    recup->ArreteFichier();
    voies.Libere(v);
  }
}

ThRecupMagnetoADSL::ThRecupMagnetoADSL(bool suspendu, int voie, TJeuVoies& voies,
                                       LecteurEnvironnementMagneto environnement,
                                       const DelaisRecupMagneto& delais)
    : plat::Thread(suspendu),
      voie_(voie),
      voies_(voies),
      environnement_(std::move(environnement)),
      delais_(delais) {
  TamponBlocs = new (std::nothrow) std::uint8_t[kTailleTamponBlocs];
}

ThRecupMagnetoADSL::~ThRecupMagnetoADSL() {
  Terminate();
  voies_.ReveilleLecture(voie_);
  WaitFor();
  delete[] TamponBlocs;
}

void ThRecupMagnetoADSL::DemarreFichier(const char* chemin, std::int32_t premierBloc,
                                        bool imageSeule) {
  CopieTexte(Chemin, chemin ? std::string_view(chemin) : std::string_view());
  PremierBloc = premierBloc;
  Demande = 1;
  ImageSeule = imageSeule ? 1 : 0;
  Injoignable = 0;
  Remplissage = 0;
  ++Generation;
  voies_.SignaleLecture(voie_);
}

std::int32_t ThRecupMagnetoADSL::Prend(std::uint8_t* destination, std::int32_t place) {
  if (!TamponBlocs || Remplissage <= 0 || place <= 0) return 0;
  const std::int32_t n = std::min(Remplissage, place);
  std::memcpy(destination, TamponBlocs, static_cast<std::size_t>(n));
  if (n == Remplissage) {
    Remplissage = 0;
  } else {
    std::memmove(TamponBlocs, TamponBlocs + n, static_cast<std::size_t>(Remplissage - n));
    Remplissage -= n;
  }
  return n;
}

bool ThRecupMagnetoADSL::Arret() {
  if (Terminated()) return true;
  if (VerrouGlobal() != 0) return false;
  const bool arret = ArretGeneral != 0;
  LibereGlobal();
  return arret;
}

bool ThRecupMagnetoADSL::VoieActive() {
  if (voies_.Verrou(voie_) != 0) return true;  // unknown this time: go on
  const bool active = (voies_[voie_].LectureActive != 0 || ImageSeule != 0) && Demande != 0 &&
                      Generation == generation_;
  voies_.Libere(voie_);
  return active;
}

void ThRecupMagnetoADSL::NoteInjoignable(bool injoignable) {
  if (voies_.Verrou(voie_) != 0) return;
  if (Generation == generation_) Injoignable = injoignable ? 1 : 0;
  voies_.Libere(voie_);
}

void ThRecupMagnetoADSL::AnnuleDemande() {
  if (voies_.Verrou(voie_) != 0) return;
  if (Generation == generation_) Demande = 0;  // a file started since is not touched
  voies_.Libere(voie_);
}

void ThRecupMagnetoADSL::Execute() {
  if (SleepOrTerminated(delais_.Demarrage)) return;
  std::unique_ptr<std::uint8_t[]> lecture(new (std::nothrow) std::uint8_t[kTailleBloc]);
  // Without its buffers the fetcher never fetches.
  if (!lecture || !TamponBlocs) return;
  while (!Terminated()) {
    // Read before the look: a file asked for after it ends the wait below.
    const std::uint64_t vu = voies_.CompteLecture(voie_);
    if (Arret()) break;
    const EnvironnementMagneto env = environnement_();
    bool reessai = false;
    if (!(env.ModeLive && !env.ModeADSL) && Transfert(lecture.get(), reessai)) {
      // A failed connection is tried again after the idle wait; a transfer that ended looks
      // again at once (another file may have been asked for meanwhile).
      if (reessai && (SleepOrTerminated(delais_.PauseCourte) || SleepOrTerminated(delais_.Repos)))
        break;
      continue;
    }
    voies_.AttendLecture(voie_, vu, delais_.Repos, [this] { return Terminated(); });
  }
}

bool ThRecupMagnetoADSL::Transfert(std::uint8_t* lecture, bool& reessai) {
  reessai = false;
  std::string hote;
  std::int32_t port = 0;
  std::string chemin;
  if (voies_.Verrou(voie_) != 0) return false;
  // A tile that does not play keeps what came until it plays again (or asks for its still
  // picture).
  const bool voulu = Demande != 0 && (voies_[voie_].LectureActive != 0 || ImageSeule != 0);
  if (voulu) {
    Remplissage = 0;
    blocCourant_ = PremierBloc;
    generation_ = Generation;
    chemin.assign(Chemin, ::strnlen(Chemin, sizeof Chemin));
    hote.assign(voies_[voie_].Hote, ::strnlen(voies_[voie_].Hote, sizeof voies_[voie_].Hote));
    port = voies_[voie_].Port;
  }
  voies_.Libere(voie_);
  if (!voulu) return false;

  // A connection that cannot be opened is tried again after the idle wait; the player is
  // told meanwhile.
  plat::net::TcpClient c;
  marqueurEnRetard_ = false;
  reessai = true;
  const bool ouverte = c.Connect(hote, port, delais_.Connexion);
  NoteInjoignable(!ouverte);
  if (!ouverte) return true;
  while (!Terminated()) {
    reessai = false;
    if (Arret() || !VoieActive()) return true;
    std::int32_t remplissage = 0;
    if (voies_.Verrou(voie_) == 0) {
      remplissage = Remplissage;
      voies_.Libere(voie_);
    }
    if (remplissage + kTailleBloc >= kAvanceMax) {
      SleepOrTerminated(delais_.AttenteAvance);
      continue;
    }
    if (!c.SendAll(protocole::RequeteFicBloc(chemin, blocCourant_), delais_.Flux)) {
      NoteInjoignable(true);
      reessai = true;
      return true;
    }
    ++blocsDemandes_;
    const Issue issue = LitBloc(c, lecture);
    if (issue == Issue::Bon) {
      ++blocCourant_;  // the next block, on the same connection
    } else {
      // The file's last block is in (or the file cannot be followed): nothing more is asked
      // for it.
      if (issue == Issue::Mauvais || issue == Issue::Dernier) AnnuleDemande();
      return true;
    }
  }
  return true;
}

ThRecupMagnetoADSL::Issue ThRecupMagnetoADSL::LitBloc(plat::net::TcpClient& c,
                                                      std::uint8_t* lecture) {
  std::int32_t recus = 0;  // data bytes of this block appended
  bool deborde = false;
  auto ajoute = [&](const std::uint8_t* p, std::size_t n) {
    if (voies_.Verrou(voie_) != 0) {
      deborde = true;  // bytes lost: the block cannot be trusted
      return;
    }
    if (Generation != generation_) {
      voies_.Libere(voie_);  // another file was started: these bytes are not its
      deborde = true;
      return;
    }
    const std::size_t place = static_cast<std::size_t>(kTailleTamponBlocs - Remplissage);
    if (n > place) {
      n = place;
      deborde = true;
    }
    std::memcpy(TamponBlocs + Remplissage, p, n);
    Remplissage += static_cast<std::int32_t>(n);
    voies_.Libere(voie_);
    recus += static_cast<std::int32_t>(n);
  };
  FinFluxMarqueur fin;
  int silence = 0;
  while (c.IsOpen() && !c.PeerClosed()) {
    if (!VoieActive()) return Issue::Abandon;
    if (SleepOrTerminated(delais_.PauseLecture)) return Issue::Abandon;
    std::int32_t remplissage = 0;
    if (voies_.Verrou(voie_) == 0) {
      remplissage = Remplissage;
      voies_.Libere(voie_);
    }
    if (remplissage + kTailleBloc >= kTailleTamponBlocs) {
      SleepOrTerminated(delais_.AttenteTamponPlein);
      continue;
    }
    if (!c.WaitReadable(delais_.AttenteDonnees)) {
      if (++silence > delais_.SilenceMax) return Issue::Mauvais;
      continue;
    }
    // Never read past this block's data: what follows a full block can only be its marker.
    const std::size_t brut = static_cast<std::size_t>(recus) + fin.Retenus();
    const std::int64_t n = c.Receive(lecture, static_cast<std::size_t>(kTailleBloc) - brut, 0);
    if (n < 0) return Issue::Mauvais;
    if (n == 0) continue;  // the loop test sees a close
    silence = 0;
    const std::uint8_t* p = lecture;
    std::size_t reste = static_cast<std::size_t>(n);
    if (marqueurEnRetard_) {
      const std::size_t k = std::min(reste, protocole::kLongueurMarqueurFin - marqueurVus_);
      if (std::memcmp(p, protocole::kMarqueurFin.data() + marqueurVus_, k) == 0) {
        marqueurVus_ += k;
        p += k;
        reste -= k;
        if (marqueurVus_ == protocole::kLongueurMarqueurFin) marqueurEnRetard_ = false;
        if (reste == 0) continue;
      } else if (marqueurVus_ > 0) {
        return Issue::Mauvais;  // a marker cut short: the stream cannot be followed
      }
      marqueurEnRetard_ = false;
    }
    const bool marqueur = fin.Ajoute(p, reste, ajoute);
    if (deborde) return Issue::Mauvais;
    if (marqueur) {
      // Less than a whole block: the end of the file.
      if (recus < kTailleBloc) return Issue::Dernier;
      SleepOrTerminated(delais_.PauseBlocComplet);
      return Issue::Bon;
    }
    if (static_cast<std::size_t>(recus) + fin.Retenus() >= static_cast<std::size_t>(kTailleBloc)) {
      fin.Vide(ajoute);
      if (deborde) return Issue::Mauvais;
      return AttendMarqueurApresBloc(c) ? Issue::Bon : Issue::Mauvais;
    }
  }
  // The recorder closed before the block was complete: what came is kept, but the file is
  // not followed any further (asking again from a fresh connection would repeat bytes the
  // player may already have taken).
  fin.Vide(ajoute);
  return Issue::Mauvais;
}

bool ThRecupMagnetoADSL::AttendMarqueurApresBloc(plat::net::TcpClient& c) {
  // A full block may be followed by its marker: it is consumed here, during the pause after
  // the block, so that it is never read as the reply to the next request. Anything else
  // after a full block means the recorder sent more than a block.
  using Horloge = std::chrono::steady_clock;
  const auto limite = Horloge::now() + std::chrono::milliseconds(delais_.PauseBlocComplet);
  std::uint8_t recu[protocole::kLongueurMarqueurFin];
  std::size_t nb = 0;
  while (nb < sizeof recu && !Terminated()) {
    const auto reste =
        std::chrono::duration_cast<std::chrono::milliseconds>(limite - Horloge::now()).count();
    if (reste <= 0) break;
    if (!c.WaitReadable(static_cast<int>(reste))) break;
    const std::int64_t n = c.Receive(recu + nb, sizeof recu - nb, 0);
    if (n <= 0) break;
    if (std::memcmp(recu + nb, protocole::kMarqueurFin.data() + nb, static_cast<std::size_t>(n)) !=
        0)
      return false;
    nb += static_cast<std::size_t>(n);
  }
  // The marker, or part of it, may still come at the start of the next reply.
  marqueurEnRetard_ = nb < sizeof recu;
  marqueurVus_ = nb;
  const auto reste =
      std::chrono::duration_cast<std::chrono::milliseconds>(limite - Horloge::now()).count();
  if (reste > 0) SleepOrTerminated(static_cast<int>(reste));
  return true;
}
