// The playback thread's body in ZONES mode: each minute is one whole file held in memory
// (fetched once per path from the zone's recorder outside local reading), paced by the plain
// frame interval, with single steps forward and back.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "outside/tovh264.h"
#include "outside/tovmp4.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "viewer/core/locks.h"
#include "viewer/core/sous_verrou.h"
#include "viewer/playback/environnement_lecture.h"
#include "viewer/playback/query_client.h"
#include "viewer/playback/recording_store.h"
#include "viewer/playback/th_magneto_voie.h"
#include "viewer/playback/th_magneto_minute.h"

using plat::text::FieldText;
using plat::text::Format;

namespace {

// Tells whether the start code 00 00 01 begins at i. It reads up to d[i + 2] without a bound test,
// so callers must keep i at least three bytes from the end.
bool Code(const std::uint8_t* d, std::int32_t i) {
  return d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1;
}

constexpr std::int32_t kDecodeurs = 17;
// A start code plus H.264 unit type 11, end of stream. ChargeZones writes it behind the data, in
// the spare bytes of the buffer.
constexpr std::uint8_t kFinFluxH264Zones[] = {0, 0, 1, 0x0B};

}  // namespace

// Returns the offset of the first 0xB6 picture behind a 0xB0 sequence start, or -1 when either is
// absent. sautees counts the pictures passed before the sequence: pictures at 0 and 40, a sequence
// at 90 and a picture at 120 give 120 with sautees 2. The limit n - 4 keeps the read of d[i + 3]
// inside the buffer.
std::int32_t ChercheImageRefMPEG4Zones(const std::uint8_t* d, std::int32_t n,
                                        std::int32_t& sautees) {
  sautees = 0;
  for (std::int32_t i = 0; i < n - 4; ++i) {
    if (!Code(d, i)) continue;
    if (d[i + 3] == 0xB6) {
      ++sautees;
    } else if (d[i + 3] == 0xB0) {
      // The first picture of the sequence, its headers left behind.
      for (std::int32_t j = i + 3; j < n - 4; ++j) {
        if (Code(d, j) && d[j + 3] == 0xB6) return j;
      }
      return -1;
    }
  }
  return -1;
}

// Walks backwards from p0 to an offset where decoding can start again: a JPEG start, an MPEG-4
// sequence start or an H.264 sequence parameter set. For the last two, traversees counts the start
// codes met in the second walk, the returned one included. When nothing fits the result is -1 with
// traversees 0, and the caller keeps its position.
std::int32_t PositionPrecedente(std::int32_t codec, const std::uint8_t* d, std::int32_t p0,
                                std::int32_t& traversees) {
  traversees = 0;
  if (d == nullptr || p0 <= 0) return -1;
  if (codec == kCodecMjpeg) {
    // Exactly one picture back: the end of the previous picture, then its start.
    std::int32_t i = p0 - 1;
    while (i >= 1 && !(d[i - 1] == 0xFF && d[i] == 0xD9)) --i;
    if (i < 1) return -1;
    for (std::int32_t j = i - 2; j >= 0; --j) {
      if (d[j] == 0xFF && d[j + 1] == 0xD8) {
        traversees = 1;
        return j;
      }
    }
    return -1;
  }
  if (codec == kCodecMpeg4) {
    // The start of the previous picture, 400 bytes further back, then the first sequence
    // start before that.
    std::int32_t i = p0 - 1;
    while (i >= 5 && !(d[i - 3] == 0 && d[i - 2] == 0 && d[i - 1] == 1 && d[i] == 0xB6)) --i;
    if (i < 5) return -1;
    // i sits on the 0xB6 byte, so its start code begins at i - 3: with 0xB6 at 1003 the walk
    // starts at 600. A negative start skips the loop and gives -1.
    for (std::int32_t j = i - 3 - 400; j >= 0; --j) {
      if (!Code(d, j)) continue;
      ++traversees;
      if (d[j + 3] == 0xB0) return j;
    }
    traversees = 0;
    return -1;
  }
  // H.264: a start code at least 100 bytes back, 400 bytes further back, then the first
  // sequence parameter set before that.
  std::int32_t i = p0 - 100;
  while (i >= 4 && !Code(d, i)) --i;
  // Any p0 under 104 ends here, since the walk begins 100 bytes back.
  if (i < 4) return -1;
  for (std::int32_t j = i - 400; j >= 0; --j) {
    if (!Code(d, j)) continue;
    ++traversees;
    // Unit type 7 is the sequence parameter set. The mask drops the reference bits, so 0x67 and
    // 0x27 both match.
    if ((d[j + 3] & 0x0F) == 7) return j;
  }
  traversees = 0;
  return -1;
}

// Makes one pass: the idle cases wait and return, otherwise a decoder is made ready and one minute
// is handed to JoueMinuteZones. A true result from Attend gives Fin::Arret; Fin::Suite leaves the
// next pass to read every flag afresh.
ThMagnetoVoie::Fin ThMagnetoVoie::PasseZones(EnvironnementMagnetoVoie& env) {
  if (Attend(delais_.Passe) || Arret()) return Fin::Arret;
  env = Environnement();
  if (env.ModeLive) return Attend(delais_.Live) ? Fin::Arret : Fin::Suite;
  bool prete = false, joue = false;
  // The lock covers only the copying of the flags, so the waits below run with the tile released.
  voies_.SousVerrou(voie_, [&](TVoie& v) {
    prete = v.Comparaison != 0 || v.LectureReduite != 0;
    joue = v.LectureActive != 0;
  });
  if (prete) {
    compteurSaut_ = 0;
    return Attend(delais_.Prete) ? Fin::Arret : Fin::Suite;
  }
  bool unePicture = false;
  if (!joue) {
    RendDecodeur();
    bool demande = false;
    voies_.SousVerrou(voie_, [&](TVoie& v) {
      v.HauteurJPEG = v.LargeurJPEG = 0;
      // The request is read and cleared under the same lock: one request gives one picture, and
      // one set later stays for the next pass.
      demande = v.DemandeImageFixe != 0;
      v.DemandeImageFixe = 0;
    });
    if (!demande) return Attend(delais_.Arret) ? Fin::Arret : Fin::Suite;
    unePicture = true;
  }
  std::int32_t codec = 0;
  voies_.SousVerrou(voie_, [&](TVoie& v) {
    codec = v.CodecEnregistre;
    // The inequality matters on later passes: without it ImageDirectSauvee would be overwritten
    // with TamponImage and the former picture pointer lost.
    if (v.TamponImage != nullptr && v.ImageDirect != v.TamponImage) {
      v.ImageDirectSauvee = v.ImageDirect;
      v.ImageDirect = v.TamponImage;
    }
  });
  // A decoder opened for another codec cannot take this stream, and the new one has seen no key
  // picture yet, hence the reset of cleTrouvee_.
  if (decodeurOuvert_ && codecOuvert_ != codec) {
    FermeDecodeur();
    OuvreDecodeur(codec);
    decodeurOuvert_ = true;
    cleTrouvee_ = false;
  }
  if (!decodeurOuvert_ && !PrendDecodeur(codec)) return Fin::Suite;
  bool encore = true;
  // The flags are read again because playback may have been stopped, or a comparison started,
  // while the decoder was being prepared. A still picture goes on regardless.
  voies_.SousVerrou(voie_, [&](TVoie& v) { encore = v.LectureActive != 0 && v.Comparaison == 0; });
  if (!unePicture && !encore) {
    if (env.NbTuiles > 1 && Attend(delais_.FinLecture)) return Fin::Arret;
    return Fin::Suite;
  }
  return JoueMinuteZones(env, unePicture);
}

// Runs the steps in order, each only while the one before returned Etape::Suite, then loops
// picture by picture. Termine receives the last step in every case, failures included, and turns
// it into the result of the pass.
ThMagnetoVoie::Fin ThMagnetoVoie::JoueMinuteZones(EnvironnementMagnetoVoie& env,
                                                  bool unePicture) {
  Minute m;
  PrepareMinute(m, env, unePicture);
  Etape e = RecupereZones(m);
  if (e == Etape::Suite) e = ChargeZones(m);
  // The result can be dropped: while cleTrouvee_ stays false, ImageSuivanteZones searches again
  // and ends the minute if there is no key picture.
  if (e == Etape::Suite) ChercheCleZones(m);
  while (e == Etape::Suite) e = ImageSuivanteZones(m);
  return Termine(m, e);
}

// Chooses the file for ChargeZones and leaves its path in m.aOuvrir. A local path that cannot be
// built becomes an empty string, which ChargeZones treats as an absent minute.
ThMagnetoVoie::Etape ThMagnetoVoie::RecupereZones(Minute& m) {
  // Always whole files: from the store, or fetched once per path from the zone's recorder.
  m.recup = nullptr;
  if (m.env.LectureLocale) {
    m.mode = ModeMinute::Local;
    m.aOuvrir =
        stockage::CheminLocalFichier(m.minute, stockage::ExtensionVideo(m.codec)).value_or("");
    return Etape::Suite;
  }
  m.mode = ModeMinute::Fichier;
  if (!defautMontre_) AfficheImageChargement();
  m.aOuvrir = plat::paths::Local(stockage::CopieTemporaireVideo(voie_));
  // With the same path as before, the temporary copy is opened again without a new request.
  if (!m.change) return Etape::Suite;
  TIssueFichier issue;
  RecupereFichier(delaisViewer_, sites_, m.chemin, kFichierVideo, voie_, m.hote, m.port, 0, issue);
  ++fichiersDemandes_;
  if (issue.Complet) {
    NoteInjoignable(false);
    return Etape::Suite;
  }
  // A cut transfer is worth playing only if it holds more than the header; otherwise the minute
  // ends as unreachable.
  if (issue.Octets > stockage::kTailleEntete) {
    m.coupee = true;  // what came plays, then the minute is asked again
    return Etape::Suite;
  }
  Log(issue.SansConnexion ? "Enregistreur injoignable" : "R\xE9ponse incompl\xE8te");
  return Etape::Injoignable;
}

// Opens the file, reads its header, works out the starting offset and loads everything from there
// into m.tampon. Only after a full read are m.debut, m.fin and m.complete set for the picture
// loop; each failure returns Etape::Absente.
ThMagnetoVoie::Etape ThMagnetoVoie::ChargeZones(Minute& m) {
  if (m.aOuvrir.empty() || !m.fichier.Ouvre(m.aOuvrir)) {
    if (!defautMontre_) AfficheImageDefaut();
    defautMontre_ = true;
    if (m.mode == ModeMinute::Fichier) {
      std::lock_guard<std::mutex> garde(mutexChemin_);
      cheminCourant_.clear();
    }
    return Etape::Absente;
  }
  m.L = m.fichier.Longueur();
  // The whole stream in one block, with room for the H.264 end unit.
  m.capacite = static_cast<std::int32_t>(std::max<std::int64_t>(m.L, 0) + 4);
  // The nothrow form gives a null pointer when memory runs out, so the failure is logged here and
  // not thrown out of the method.
  m.tampon.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(m.capacite)]);
  if (!m.tampon) {
    Log(Format("************ Erreur Allocation  (%lld) ******************",
               static_cast<long long>(m.L)));
    return Etape::Absente;
  }
  stockage::EnteteMinute entete;
  if (!m.fichier.LitEntete(entete)) {
    Log("Erreur Lecture ent\xEAte");
    return Etape::Absente;
  }
  // Two counts are kept: F0, straight from the header, limits the pacing, while F, from
  // PrepareMinute, serves the interval and the progress percentage.
  m.F0 = entete.nbImages;
  const std::optional<stockage::MinuteJouee> mj = stockage::PrepareMinute(entete);
  if (!mj) return Etape::Absente;
  m.F = mj->nbImages;
  m.D = mj->dureeMs;
  voies_.SousVerrou(voie_, [&](TVoie& v) {
    v.IntervalleImage = static_cast<std::int32_t>(
        static_cast<double>(stockage::IntervalleImage(entete)) / m.vitesse);
  });
  // The saved second applies only to the minute it was saved for; any other minute starts from the
  // cursor.
  m.seconde = m.chemin == repriseChemin_ ? repriseSeconde_ : SecondeCurseur();
  const stockage::Position p = stockage::PositionneSeconde(*mj, m.L, m.seconde);
  m.P = p.imagesJouees;
  // A moved start may fall in the middle of a group of pictures, so a key picture must be found
  // before decoding.
  if (p.deplacee) {
    cleTrouvee_ = false;
    Log(Format("D\xE9part  %lld / %lld", static_cast<long long>(p.offset),
               static_cast<long long>(p.octets)));
  }
  try {
    const std::size_t lu =
        m.fichier.Lit(p.offset, m.tampon.get(), static_cast<std::size_t>(std::max<std::int64_t>(p.octets, 0)));
    // A short read rejects the minute, so the picture loop never runs over bytes that were not
    // filled.
    if (static_cast<std::int64_t>(lu) != p.octets) {
      Log("Erreur Lecture ent\xEAte");
      return Etape::Absente;
    }
    m.fin = static_cast<std::int32_t>(lu);
  } catch (...) {
    Log("Exception 7 :");
    return Etape::Absente;
  }
  m.fichier.Ferme();
  // A whole H.264 stream: an end unit lets the decoder close its last picture.
  if (m.codec == kCodecH264) {
    std::memcpy(m.tampon.get() + m.fin, kFinFluxH264Zones, 4);
    m.fin += 4;
  }
  m.debut = 0;
  m.complete = true;
  // A still picture leaves these two tile flags as they were.
  if (!m.unePicture) {
    voies_.SousVerrou(voie_, [](TVoie& v) {
      v.MinuteTerminee = 0;
      v.EnregistreurInjoignable = 0;
    });
  }
  absenteUneFois_.clear();
  defautMontre_ = false;
  return Etape::Suite;
}

// Moves m.debut onto a picture the decoder can start with. MJPEG needs no search, as each picture
// stands alone. When nothing is found m.debut stays put and the result is false.
bool ThMagnetoVoie::ChercheCleZones(Minute& m) {
  try {
    std::int32_t sautees = 0, r = -1;
    std::uint8_t* d = m.tampon.get();
    if (m.codec == kCodecMpeg4 && !cleTrouvee_) {
      r = ChercheImageRefMPEG4Zones(d + m.debut, m.fin - m.debut, sautees);
    } else if (m.codec == kCodecH264 && !cleTrouvee_) {
      r = TOVH264_ChercheImageRef(d + m.debut, m.fin - m.debut, &sautees);
    } else {
      cleTrouvee_ = true;
      return true;
    }
    if (r >= 0) {
      // r counts from the old m.debut, not from the start of the buffer, so it is added.
      m.debut += r;
      cleTrouvee_ = true;
      m.premiereH264 = m.codec == kCodecH264;
      m.K = sautees;
    }
  } catch (...) {
    Log("Exception 8 :");
  }
  return cleTrouvee_;
}

// Holds the thread while the tile is paused and returns when a picture is to be shown. Steps are
// looked at before the pause, so they work during it: each lets one picture through, and the next
// call pauses again. If both steps are set, forward goes first and backward waits for the next
// call.
ThMagnetoVoie::Etape ThMagnetoVoie::PauseEtPasZones(Minute& m) {
  try {
    for (;;) {
      if (Terminated()) return Etape::Terminee;
      bool joue = true, pause = false, pas = false, retour = false;
      std::int32_t duree = 0;
      voies_.SousVerrou(voie_, [&](TVoie& v) {
        joue = v.LectureActive != 0;
        pause = v.LecturePause != 0;
        if (v.PasSuivant != 0) {
          pas = true;
          duree = v.DureePas;
          v.PasSuivant = 0;
        } else if (v.PasPrecedent != 0) {
          retour = true;
          v.PasPrecedent = 0;
        }
      });
      if (pas) {
        m.A += duree;
        return Etape::Suite;  // every step forward shows one picture
      }
      if (retour) {
        std::int32_t traversees = 0, nouvelle = -1;
        try {
          nouvelle = PositionPrecedente(m.codec, m.tampon.get(), m.debut, traversees);
        } catch (...) {
          Log("Exception 777 :");
        }
        if (nouvelle >= 0) {
          m.debut = nouvelle;
          m.traverseesRetour = traversees;
          m.recule = true;
          m.premiereH264 = m.codec == kCodecH264;
          return Etape::Suite;
        }
        // The request was already cleared, so this turn cannot repeat itself; the loop goes back
        // to the pause test.
        continue;  // nothing earlier: the tile stays on its picture
      }
      // Both flags are needed, so a Stop during the pause leaves the loop.
      if (pause && joue) {
        // A and S restart once per pause, not on each turn, so the step durations added to A are
        // kept.
        if (!m.enPause) {
          m.enPause = true;
          m.A = 0;
          m.S = 0;
        }
        if (Attend(delais_.Pause)) return Etape::Terminee;
        continue;
      }
      m.enPause = false;
      return Etape::Suite;
    }
  } catch (...) {
    Log("Exception 10 :");
  }
  return Etape::Suite;
}

// Handles one picture: stop and end tests, key search, pause, decoding, progress, wait, then the
// move to the next picture. Etape::Suite asks for another call. A failed decode skips the wait and
// jumps to the next start code.
ThMagnetoVoie::Etape ThMagnetoVoie::ImageSuivanteZones(Minute& m) {
  if (!m.unePicture && !Joue(m)) return Etape::Interrompue;
  if (Terminated()) return Etape::Terminee;
  if (m.debut >= m.fin) return Etape::FinDonnees;
  if (!cleTrouvee_) {
    // No key picture in the rest of the minute ends it.
    if (!ChercheCleZones(m) || m.debut >= m.fin) return Etape::FinDonnees;
  }
  if (!m.unePicture) {
    const Etape e = PauseEtPasZones(m);
    if (e != Etape::Suite) return e;
  }
  const bool mjpeg = m.codec != kCodecMpeg4 && m.codec != kCodecH264;
  if (!(mjpeg && m.env.CodeMosaique != 5)) m.vitesse = Vitesse(m.vitesse);
  // D is in milliseconds: 60000 ms and 1500 pictures give 40 at speed 1 and 20 at speed 2.
  m.intervalle = static_cast<std::int32_t>((static_cast<double>(m.D) + 0.5) /
                                           (static_cast<double>(m.F) * m.vitesse));
  voies_.SousVerrou(voie_, [&](TVoie& v) { v.IntervalleImage = m.intervalle; });
  // The pictures skipped by the key search count for this one picture's pacing test only.
  m.Kp = m.K;
  if (m.K > 0) m.K = 0;
  std::uint8_t* d = m.tampon.get();
  std::int32_t consomme = 0, largeur = 0, hauteur = 0, resultat = -1;
  bool cle = false, publie = false;
  try {
    if (m.codec == kCodecMpeg4) Log("Tentative d\xE9" "c MP4");
    resultat = DecodeImage(m, d + m.debut, m.fin - m.debut, consomme, m.unePicture, cle, largeur,
                           hauteur, publie);
  } catch (...) {
    Log("Exception 11 :");
    resultat = -1;
  }
  if (resultat == 0) {
    voies_.SousVerrou(voie_, [](TVoie& v) { v.CompteurMouvement = 0; });
    ++m.N;
    ++m.S;
    ++imagesMontrees_;
    try {
      if (m.F > 0) {
        // After a step back the crossed count is taken off, never below 0. The flag is cleared
        // only on a decoded picture, so a failed decode keeps the correction pending.
        if (m.recule) {
          m.progression = std::max<std::int64_t>(m.progression - m.traverseesRetour, 0);
          m.recule = false;
        } else {
          ++m.progression;
        }
        voies_.SousVerrou(voie_, [&](TVoie& v) {
          // P counts the pictures before the starting offset: with P 450, progression 300 and F
          // 1500 the position is 50 percent.
          v.PositionMinute =
              static_cast<double>(m.progression + m.P) * 100.0 / static_cast<double>(m.F);
        });
      }
    } catch (...) {
      Log("Exception 13 :");
    }
    if (cle && m.codec == kCodecMpeg4) cleTrouvee_ = true;
    if (m.unePicture) {
      Log("FINI 2");
      return Etape::ImageMontree;
    }
    // The pace is the plain frame interval; Stop or a new Play end the wait at once.
    if (m.N + m.Kp < m.F0 && m.vitesse < 16) {
      // At least 1 ms, even when the interval truncates to 0. With CodeMosaique 5 a long interval
      // is cut to the ceiling.
      int attente = std::max(m.intervalle, 1);
      if (m.env.CodeMosaique == 5) attente = std::min(attente, delais_.PlafondUneTuile);
      const Etape p = Patiente(m, attente);
      if (p != Etape::Suite) return p;
    }
    // The move comes after the wait, so an interrupted wait leaves m.debut on the picture just
    // shown. The maximum keeps it from going backwards.
    m.debut += std::max(consomme, 0);
    return Etape::Suite;
  }
  // No failure count: each failure moves on, so the end of the data always comes.
  try {
    // The search starts one byte past m.debut, so the unit that just failed is not found again.
    // jusqua leaves room for the bytes each test reads.
    auto suivant = [&](std::int32_t jusqua, auto trouve) {
      for (std::int32_t i = m.debut + 1; i < jusqua; ++i) {
        if (trouve(i)) return i;
      }
      return -1;
    };
    if (m.codec == kCodecMpeg4) {
      const std::int32_t i = suivant(m.fin - 4, [&](std::int32_t k) { return Code(d, k); });
      m.debut = i >= 0 ? i : m.debut + 4;
    } else if (m.codec == kCodecH264) {
      if (Attend(10)) return Etape::Terminee;
      Log(Format("Erreur %d : %d %d", 0, m.debut, m.fin));
      const std::int32_t i = suivant(m.fin - 3, [&](std::int32_t k) { return Code(d, k); });
      // Without another start code the position jumps: from 5000 to 6000, for instance. Passing
      // m.fin is harmless, as the next call tests it before reading.
      m.debut = i >= 0 ? i : m.debut + 1000;
      m.premiereH264 = true;
    } else {
      const std::int32_t i =
          suivant(m.fin - 1, [&](std::int32_t k) { return d[k] == 0xFF && d[k + 1] == 0xD8; });
      m.debut = i >= 0 ? i : m.debut + 4;
    }
  } catch (...) {
    Log("Exception 14 :");
    m.debut += 4;
  }
  return Etape::Suite;
}
