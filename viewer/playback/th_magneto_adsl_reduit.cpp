/*
 * Runs the reduced playback of one tile as a thread: Execute watches the channel and the viewer
 * modes, takes the playback decoder, then calls Transfert once per pass to ask the recorder for
 * the rest of the cursor's minute. Transfert gathers the reply in reception_ and hands it to
 * DecodeImageReduite, which cuts one JPEG picture and draws it on the main thread. The channel
 * fields are shared with other threads, so they are read and written inside voies_.SousVerrou.
 * DecodeurLectureOuvert must be won before a transfer, and FermeRun gives it back once playback is
 * no longer wanted.
 */
#include "viewer/playback/th_magneto_adsl_reduit.h"

#include <QPointer>
#include <algorithm>
#include <utility>
#include <chrono>
#include <cstring>
#include <new>

#include "platform/datetime/clock.h"
#include "platform/net/tcp_client.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "viewer/core/locks.h"
#include "viewer/core/playback_events.h"
#include "viewer/core/sous_verrou.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/recorder_protocol.h"
#include "viewer/live/th_decode_client.h"
#include "viewer/live/tile_picture.h"
#include "viewer/playback/environnement_lecture.h"

using plat::text::FieldText;

EnvironnementReduit EnvironnementReduitParDefaut() {
  return {};
}

TH_MagnetoADSLReduit::TH_MagnetoADSLReduit(bool suspendu, int voie, TJeuVoies& voies,
                                           TLectureMagneto& lecture, TModulesReduit modules,
                                           const DelaisReduit& delais)
    : plat::Thread(suspendu),
      voie_(voie),
      voies_(voies),
      lecture_(lecture),
      delais_(delais),
      modules_(std::move(modules)) {
  // An allocation failure leaves a null pointer instead of throwing; Voulu then answers false, so
  // no transfer touches the buffer.
  reception_.reset(new (std::nothrow) std::uint8_t[kTailleReception]);
}

// The thread uses the members until Execute returns, so it is joined here. The wake-up comes after
// Terminate so that a thread idling in AttendLecture looks at its stop flag at once.
TH_MagnetoADSLReduit::~TH_MagnetoADSLReduit() {
  Terminate();
  voies_.ReveilleLecture(voie_);
  WaitFor();
}

bool TH_MagnetoADSLReduit::Arret() {
  return Terminated() || ArretGeneralDemande();
}

// The answer stays false if the channel's lock cannot be taken, because the lambda then never
// runs.
bool TH_MagnetoADSLReduit::Voulu(const EnvironnementReduit& env) {
  bool voulu = false;
  voies_.SousVerrou(voie_, [&](TVoie& v) {
    voulu = v.LectureReduite != 0 && env.ModeADSL && v.LectureActive != 0 && reception_ != nullptr;
  });
  return voulu;
}

// Undoes what Execute did on taking the decoder: the saved direct picture goes back first, then
// the flag is lowered, both under one lock so that no other thread sees the decoder free with the
// picture still swapped.
void TH_MagnetoADSLReduit::FermeRun() {
  voies_.SousVerrou(voie_, [](TVoie& v) {
    if (v.ImageDirectSauvee != nullptr) v.ImageDirect = v.ImageDirectSauvee;
    v.DecodeurLectureOuvert = 0;
  });
  runOuvert_ = false;
  // Stopped, the tile may show something else (a still picture at the cursor) before the next
  // run.
  defautMontre_ = false;
}

// The flag stays up through the retries; Transfert lowers it once it is connected and has a
// request to send.
void TH_MagnetoADSLReduit::NoteInjoignable() {
  voies_.SousVerrou(voie_, [](TVoie& v) { v.EnregistreurInjoignable = 1; });
  AfficheImageDefaut();
}

void TH_MagnetoADSLReduit::AfficheImageDefaut() {
  if (defautMontre_) return;
  // Set before the attempt, so a missing or unreadable file is not tried again at each failed
  // connection.
  defautMontre_ = true;
  // Nothing when the file is missing or is no picture: the tile keeps what it shows.
  const std::string chemin = CheminImageDefautTuile();
  QImage image;
  if (!plat::paths::FileExists(chemin) || !image.load(QString::fromStdString(chemin))) return;
  // Keeps -1 when the lock cannot be taken, which the range test below turns into no tile.
  std::int32_t emplacement = -1;
  voies_.SousVerrou(voie_, [&](TVoie& v) { emplacement = v.EmplacementAffichage; });
  TImageTuile* tuile =
      emplacement >= 0 && emplacement < kNbTuilesMax ? ImageTuile(emplacement) : nullptr;
  if (tuile == nullptr) return;
  // The tile may be destroyed before the main thread runs the call; the QPointer is then null and
  // nothing is drawn.
  QPointer<TImageTuile> cible(tuile);
  Synchronize([&] {
    if (cible) cible->ChargeImage(image);
  });
}

void TH_MagnetoADSLReduit::Execute() {
  // 1.
  if (SleepOrTerminated(delais_.Demarrage)) return;
  if (voie_ < 0 || voie_ >= kNbTuilesMax) return;
  // 2.
  while (!Terminated()) {
    // Read before the look: a change made after it ends the idle waits below.
    const std::uint64_t vu = voies_.CompteLecture(voie_);
    // True means the thread must end. False means the wait ended by a change or by its time limit,
    // and the caller takes another turn of the loop.
    auto inactif = [&](int ms) {
      voies_.AttendLecture(voie_, vu, ms, [this] { return Terminated(); });
      return Terminated();
    };
    if (SleepOrTerminated(delais_.Passe)) return;
    if (Arret()) return;
    const EnvironnementReduit env = modules_.Environnement();
    if (!env.ModeADSL) {
      if (inactif(delais_.Inactif)) return;
      continue;
    }
    // 4.
    if (env.ModeLive) {
      if (inactif(delais_.Inactif)) return;
      continue;
    }
    // 5.
    voies_.SousVerrou(voie_, [](TVoie& v) { v.MajTitre = 0; });
    // 6.
    if (!Voulu(env)) {
      if (runOuvert_) {
        if (SleepOrTerminated(delais_.Decodeur)) return;
        FermeRun();
      }
      // Cleared so that the first picture of the next run records its own size: DecodeImageReduite
      // writes these fields only while they are zero or less.
      voies_.SousVerrou(voie_, [](TVoie& v) { v.HauteurJPEG = v.LargeurJPEG = 0; });
      if (inactif(delais_.Refus)) return;
      continue;
    }
    // 7.
    if (!runOuvert_) {
      if (SleepOrTerminated(delais_.Decodeur)) return;
      // Starts as busy, so a lock that cannot be taken counts as a decoder held by another thread.
      bool occupe = true;
      // The test and the taking share one lock; apart, two threads could both find the decoder
      // free. The picture is saved only when it is not already the buffer, otherwise the buffer
      // itself would be saved as the picture to restore.
      voies_.SousVerrou(voie_, [&](TVoie& v) {
        occupe = v.DecodeurLectureOuvert != 0;
        if (!occupe) {
          v.DecodeurLectureOuvert = 1;
          if (v.TamponImage != nullptr && v.ImageDirect != v.TamponImage) {
            v.ImageDirectSauvee = v.ImageDirect;
            v.ImageDirect = v.TamponImage;
          }
        }
      });
      if (occupe) {
        if (SleepOrTerminated(delais_.Decodeur)) return;
        continue;
      }
      // The run stays open from one minute to the next, so later passes go straight to Transfert.
      runOuvert_ = true;
    }
    Transfert(env);
  }
}

void TH_MagnetoADSLReduit::Transfert(const EnvironnementReduit& env) {
  // 8. The Play this minute belongs to: another one (a jump) ends it unreported.
  const std::uint32_t demarrage = DemarrageLecture(voie_);
  // Drops any partial picture left by the previous transfer, which would otherwise be taken for
  // the header of this reply.
  remplissage_ = 0;
  std::string nom, hote;
  std::int32_t port = 0;
  voies_.SousVerrou(voie_, [&](TVoie& v) {
    nom = FieldText(v.NomCamera, sizeof v.NomCamera);
    hote = FieldText(v.Hote, sizeof v.Hote);
    port = v.Port;
  });
  // Outside the multi and zones modes, the viewer-wide address and port replace those of the
  // channel.
  if (!(env.ModeMulti || env.ModeZones)) {
    hote = env.AdresseEnregistreur;
    port = env.PortVideo;
  }
  plat::net::TcpClient c;
  if (!c.Connect(hote, port, delais_.Connexion)) {
    NoteInjoignable();
    SleepOrTerminated(delais_.EchecConnexion);
    return;
  }
  // 9.
  TCurseurMagneto curseur{};
  // Copied after connecting, so the request starts from where the cursor stands once the recorder
  // has answered.
  CopieCurseurMagneto(lecture_, curseur);
  const std::string requete = protocole::RequeteMagAdslReduit(
      nom, env.Qualite, FieldText(curseur.Date, sizeof curseur.Date), curseur.Heure,
      curseur.Minute, curseur.Seconde);
  if (requete.empty()) {
    // A camera name the request cannot carry: its recorder can never be asked for the minute.
    NoteInjoignable();
    SleepOrTerminated(delais_.EchecConnexion);
    return;
  }
  voies_.SousVerrou(voie_, [](TVoie& v) { v.EnregistreurInjoignable = 0; });
  if (!c.SendAll(requete, 2000)) return;
  bool entete = false, fin = false, silence = false;
  std::int64_t montrees = 0, total = 0, depart = 0;
  // Moves only when useful bytes arrive: a recorder sending nothing but keep-alives still reaches
  // the silence limit.
  std::int64_t derniereDonnee = plat::dt::SteadyMs();
  // 10.
  while (c.IsOpen() && !c.PeerClosed() && !Terminated() && !fin) {
    if (Arret()) return;
    // Stop, or playback started again elsewhere: the minute is left as it stands.
    if (!Voulu(modules_.Environnement()) || DemarrageLecture(voie_) != demarrage) return;
    // The wait is bounded, so the stop and restart tests above are made again even while nothing
    // arrives.
    if (remplissage_ >= kTailleReception || !c.WaitReadable(delais_.AttenteDonnees)) {
      if (plat::dt::SteadyMs() - derniereDonnee > delais_.Silence) {
        silence = true;
        break;
      }
      continue;
    }
    const std::int64_t n = c.Receive(reception_.get() + remplissage_,
                                     static_cast<std::size_t>(kTailleReception - remplissage_), 0);
    if (n < 0) break;
    std::uint8_t* lu = reception_.get() + remplissage_;
    // A keep-alive counts as no bytes: the fill does not advance and the next read overwrites it.
    const std::size_t octets =
        protocole::EstKeepAlive(lu, static_cast<std::size_t>(n)) ? 0 : static_cast<std::size_t>(n);
    const protocole::PartieLecture partie = protocole::AvantMarqueurFin(lu, octets);
    fin = partie.fin;
    if (fin && partie.longueur == 0) break;  // the marker alone
    // Bytes that came ahead of the marker in the same read are still decoded below before the loop
    // ends.
    std::int64_t utile = static_cast<std::int64_t>(partie.longueur);
    if (utile <= 0 && !fin) {
      if (plat::dt::SteadyMs() - derniereDonnee > delais_.Silence) {
        silence = true;
        break;
      }
      continue;
    }
    derniereDonnee = plat::dt::SteadyMs();
    remplissage_ += static_cast<std::int32_t>(utile);
    if (!entete && utile >= 8) {
      std::uint32_t t = 0;
      // The count is the first four bytes, in this machine's byte order. All eight header bytes
      // are then removed so that the pictures start at the front of the buffer; the areas overlap,
      // hence memmove.
      std::memcpy(&t, reception_.get(), 4);
      total = t;
      std::memmove(reception_.get(), reception_.get() + 8,
                   static_cast<std::size_t>(remplissage_ - 8));
      remplissage_ -= 8;
      // Pictures of the minute that lie before the cursor, taking them as evenly spread: with 120
      // pictures and a cursor at second 30, 120 * 30 / 60 = 60.
      depart = total * curseur.Seconde / 60;
      entete = true;
    }
    if (!entete) continue;
    std::int32_t utilises = 0;
    try {
      utilises = DecodeImageReduite(reception_.get(), remplissage_);
    } catch (...) {
      utilises = 0;  // the picture is dropped, the transfer goes on
    }
    if (utilises > 0) {
      // What follows the picture is the start of the next one, so it moves to the front and later
      // reads are added after it.
      std::memmove(reception_.get(), reception_.get() + utilises,
                   static_cast<std::size_t>(remplissage_ - utilises));
      remplissage_ -= utilises;
      ++montrees;
      ++imagesMontrees_;
      // Progress in percent. With 120 pictures and a start of 60, the first one shown gives 61 *
      // 100 / 120, about 50.8. It is held at 100 when the total is zero or the count reaches it.
      voies_.SousVerrou(voie_, [&](TVoie& v) {
        v.PositionMinute = total > 0 && montrees + depart < total
                               ? static_cast<double>(montrees + depart) * 100.0 /
                                     static_cast<double>(total)
                               : 100.0;
      });
      if (SleepOrTerminated(delais_.ApresImage)) return;
    }
  }
  // 11. The end marker, or a silence (keep-alives only) past the limit, ends the minute, with
  // or without a picture. A recorder that went away without the marker ends nothing: the next
  // turn asks for the minute again from the cursor.
  if (!fin && !silence) {
    // Gone without a word: out of reach until it answers again (unless stopped meanwhile).
    if (!Terminated() && Voulu(modules_.Environnement()) && DemarrageLecture(voie_) == demarrage)
      NoteInjoignable();
    return;
  }
  voies_.SousVerrou(voie_, [&](TVoie& v) {
    v.MinuteTerminee = 1;
    v.EnregistreurInjoignable = 0;
  });
  // Waits until MinuteTerminee is lowered, playback stops or another Play begins; asking earlier
  // would fetch the same minute again. A failed lock counts as still waiting.
  for (;;) {
    bool joue = false, fini = false;
    if (!voies_.SousVerrou(voie_, [&](TVoie& v) {
          joue = v.LectureActive != 0;
          fini = v.MinuteTerminee != 0;
        })) {
      joue = fini = true;
    }
    if (!joue || !fini || DemarrageLecture(voie_) != demarrage) break;
    if (SleepOrTerminated(delais_.Synchro) || Arret()) return;
  }
  SleepOrTerminated(delais_.ApresSynchro);
}

// Looks for the JPEG start mark FF D8, then the first end mark FF D9 after it. The result counts
// from d, so stray bytes ahead of the picture are used up too: with the marks at 3 and 100, 99
// bytes are decoded and 102 returned.
std::int32_t TH_MagnetoADSLReduit::DecodeImageReduite(const std::uint8_t* d, std::int32_t n) {
  std::int32_t debut = -1, fin = -1;
  for (std::int32_t i = 0; i + 1 < n; ++i) {
    if (d[i] == 0xFF && d[i + 1] == 0xD8) {
      debut = i;
      break;
    }
  }
  if (debut < 0) return 0;
  for (std::int32_t i = debut + 2; i + 1 < n; ++i) {
    if (d[i] == 0xFF && d[i + 1] == 0xD9) {
      fin = i;
      break;
    }
  }
  if (fin < 0) return 0;
  // Grown once and kept, so later pictures reuse the same memory.
  if (image_.size() < kTailleTamponImage) image_.resize(kTailleTamponImage);
  std::int32_t longueur = 0, w = 0, h = 0;
  if (JpegVersImageDecodee(d + debut, fin + 2 - debut, 1, image_.data(),
                           static_cast<std::int32_t>(image_.size()), longueur, w, h) == 0) {
    std::int32_t emplacement = -1;
    voies_.SousVerrou(voie_, [&](TVoie& v) {
      emplacement = v.EmplacementAffichage;
      // Only the first picture of a run sets the size.
      if (v.HauteurJPEG <= 0 || v.LargeurJPEG <= 0) {
        v.HauteurJPEG = h;
        v.LargeurJPEG = w;
      }
    });
    TImageTuile* tuile =
        emplacement >= 0 && emplacement < kNbTuilesMax ? ImageTuile(emplacement) : nullptr;
    // A channel on no tile has no multi-view window either.
    if (tuile != nullptr) {
      QPointer<TImageTuile> cible(tuile);
      // The lambda works on image_ and locals by reference, so it must have run before Synchronize
      // returns. The channel's lock is already released here, which lets main-thread code take it.
      Synchronize([&] {
        if (cible) cible->ChargeBmp(image_.data(), longueur);
        modules_.AfficheMultiVues(voie_);
      });
      // The default picture is no longer on the tile, so the next failure may draw it again.
      defautMontre_ = false;
    }
    voies_.SousVerrou(voie_, [](TVoie& v) { v.NouvelleImageLecture = 1; });
  }
  // Also returned when decoding failed: a damaged picture is removed from the buffer and still
  // counts in the minute's progress.
  return fin + 2;
}
