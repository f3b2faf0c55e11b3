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

bool Code(const std::uint8_t* d, std::int32_t i) {
  return d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1;
}

constexpr std::int32_t kDecodeurs = 17;

}  // namespace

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
  if (i < 4) return -1;
  for (std::int32_t j = i - 400; j >= 0; --j) {
    if (!Code(d, j)) continue;
    ++traversees;
    if ((d[j + 3] & 0x0F) == 7) return j;
  }
  traversees = 0;
  return -1;
}

ThMagnetoVoie::Fin ThMagnetoVoie::PasseZones(EnvironnementMagnetoVoie& env) {
  if (Attend(delais_.Passe) || Arret()) return Fin::Arret;
  env = EnvironnementMagnetoVoieCourant();
  if (env.ModeLive) return Attend(delais_.Live) ? Fin::Arret : Fin::Suite;
  bool prete = false, joue = false;
  SousVerrou(voie_, [&](TVoie& v) {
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
    SousVerrou(voie_, [&](TVoie& v) {
      v.HauteurJPEG = v.LargeurJPEG = 0;
      demande = v.DemandeImageFixe != 0;
      v.DemandeImageFixe = 0;
    });
    if (!demande) return Attend(delais_.Arret) ? Fin::Arret : Fin::Suite;
    unePicture = true;
  }
  std::int32_t codec = 0;
  SousVerrou(voie_, [&](TVoie& v) {
    codec = v.CodecEnregistre;
    if (v.TamponImage != nullptr && v.ImageDirect != v.TamponImage) {
      v.ImageDirectSauvee = v.ImageDirect;
      v.ImageDirect = v.TamponImage;
    }
  });
  if (decodeurOuvert_ && codecOuvert_ != codec) {
    FermeDecodeur();
    OuvreDecodeur(codec);
    decodeurOuvert_ = true;
    cleTrouvee_ = false;
  }
  if (!decodeurOuvert_ && !PrendDecodeur(codec)) return Fin::Suite;
  if (!unePicture && !Joue()) {
    if (env.NbTuiles > 1 && Attend(delais_.FinLecture)) return Fin::Arret;
    return Fin::Suite;
  }
  return JoueMinuteZones(env, unePicture);
}

ThMagnetoVoie::Fin ThMagnetoVoie::JoueMinuteZones(EnvironnementMagnetoVoie& env,
                                                  bool unePicture) {
  Minute m;
  m.vitesse = Vitesse(1.0);
  std::string racine, hote;
  std::int32_t port = 0;
  SousVerrou(voie_, [&](TVoie& v) {
    racine = FieldText(v.RacineEnregistrement, sizeof v.RacineEnregistrement);
    hote = FieldText(v.Hote, sizeof v.Hote);
    port = v.Port;
    m.codec = v.CodecEnregistre;
    m.alaVolee = v.EncodageALaVolee != 0;
  });
  TCurseurMagneto curseur{};
  CopieCurseurMagneto(curseur);
  const stockage::Minute minute = stockage::MinuteDuCurseur(racine, curseur);
  const std::string chemin = Format(
      "%.400s", stockage::CheminFichier(minute, stockage::ExtensionVideo(m.codec)).c_str());
  bool change = false;
  {
    std::lock_guard<std::mutex> garde(mutexChemin_);
    change = chemin != cheminCourant_;
    cheminCourant_ = chemin;
  }
  Log(chemin);
  std::string aOuvrir;
  if (env.LectureLocale) {
    aOuvrir = stockage::CheminLocalFichier(minute, stockage::ExtensionVideo(m.codec)).value_or("");
  } else {
    AfficheImageChargement();
    if (change) {
      RecupereFichier(chemin, kFichierVideo, voie_, hote, port, 0);
      ++fichiersDemandes_;
    }
    aOuvrir = plat::paths::Local(stockage::CopieTemporaireVideo(voie_));
  }
  derniereEntiere_ = true;
  auto echec = [&](const char* ligne) {
    if (ligne != nullptr) Log(ligne);
    m.fichier.Ferme();
    return Synchronise(unePicture);
  };
  if (aOuvrir.empty() || !m.fichier.Ouvre(aOuvrir)) {
    AfficheImageDefaut();
    if (!env.LectureLocale) {
      std::lock_guard<std::mutex> garde(mutexChemin_);
      cheminCourant_.clear();
    }
    return echec(nullptr);
  }
  const std::int64_t L = m.fichier.Longueur();
  std::vector<std::uint8_t> donnees;
  try {
    donnees.resize(static_cast<std::size_t>(std::max<std::int64_t>(L, 0)));
  } catch (...) {
    return echec(Format("************ Erreur Allocation  (%lld) ******************",
                        static_cast<long long>(L))
                     .c_str());
  }
  stockage::EnteteMinute entete;
  if (!m.fichier.LitEntete(entete)) return echec("Erreur Lecture ent\xEAte");
  m.F0 = entete.nbImages;
  const std::optional<stockage::MinuteJouee> mj = stockage::PrepareMinute(entete);
  if (!mj) return echec(nullptr);
  m.F = mj->nbImages;
  m.D = mj->dureeMs;
  SousVerrou(voie_, [&](TVoie& v) {
    v.IntervalleImage = static_cast<std::int32_t>(
        static_cast<double>(stockage::IntervalleImage(entete)) / m.vitesse);
  });
  const stockage::Position p = stockage::PositionneSeconde(*mj, L, SecondeCurseur());
  m.P = p.imagesJouees;
  if (p.deplacee) {
    cleTrouvee_ = false;
    Log(Format("D\xE9part  %lld / %lld", static_cast<long long>(p.offset),
               static_cast<long long>(p.octets)));
  }
  std::int32_t fin = 0;
  try {
    const std::size_t lu = m.fichier.Lit(p.offset, donnees.data(), static_cast<std::size_t>(p.octets));
    if (static_cast<std::int64_t>(lu) != p.octets) return echec("Erreur Lecture ent\xEAte");
    fin = static_cast<std::int32_t>(lu);
  } catch (...) {
    Log("Exception 7 :");
    return echec(nullptr);
  }
  m.fichier.Ferme();
  // A whole H.264 stream: an end unit lets the decoder close its last picture.
  if (m.codec == kCodecH264) {
    donnees.resize(static_cast<std::size_t>(fin));
    donnees.insert(donnees.end(), {0, 0, 1, 0x0B});
    fin += 4;
  }
  std::uint8_t* d = donnees.data();
  std::int32_t position = 0;
  auto chercheCle = [&]() {
    try {
      std::int32_t sautees = 0, r = -1;
      if (m.codec == kCodecMpeg4 && !cleTrouvee_) {
        r = ChercheImageRefMPEG4Zones(d + position, fin - position, sautees);
      } else if (m.codec == kCodecH264 && !cleTrouvee_) {
        r = TOVH264_ChercheImageRef(d + position, fin - position, &sautees);
      } else {
        cleTrouvee_ = true;
        return;
      }
      if (r >= 0) {
        position += r;
        cleTrouvee_ = true;
        m.premiereH264 = m.codec == kCodecH264;
        m.K = sautees;
      }
    } catch (...) {
      Log("Exception 8 :");
    }
  };
  chercheCle();
  std::int64_t traverseesRetour = 0;
  bool recule = false;
  const bool mjpeg = m.codec != kCodecMpeg4 && m.codec != kCodecH264;
  while (Joue() || unePicture) {
    if (Terminated()) return Fin::Arret;
    if (position >= fin) break;
    if (!cleTrouvee_) {
      chercheCle();
      if (!cleTrouvee_) break;  // no key picture in the rest of the minute
      if (position >= fin) break;
    }
    // Pause and steps.
    if (!unePicture) {
      try {
        bool attend = true;
        while (attend && !Terminated()) {
          bool joue = true, pause = false, pas = false, retour = false;
          std::int32_t duree = 0;
          SousVerrou(voie_, [&](TVoie& v) {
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
            break;  // every step forward shows one picture
          }
          if (retour) {
            std::int32_t traversees = 0, nouvelle = -1;
            try {
              nouvelle = PositionPrecedente(m.codec, d, position, traversees);
            } catch (...) {
              Log("Exception 777 :");
            }
            if (nouvelle >= 0) {
              position = nouvelle;
              traverseesRetour = traversees;
              recule = true;
              m.premiereH264 = m.codec == kCodecH264;
              break;
            }
            continue;  // nothing earlier: the tile stays on its picture
          }
          if (pause && joue) {
            if (!m.enPause) {
              m.enPause = true;
              m.A = 0;
              m.S = 0;
            }
            if (Attend(delais_.Pause)) return Fin::Arret;
            continue;
          }
          m.enPause = false;
          attend = false;
        }
      } catch (...) {
        Log("Exception 10 :");
      }
    }
    if (!(mjpeg && env.CodeMosaique != 5)) m.vitesse = Vitesse(m.vitesse);
    const std::int32_t intervalle = static_cast<std::int32_t>(
        (static_cast<double>(m.D) + 0.5) / (static_cast<double>(m.F) * m.vitesse));
    SousVerrou(voie_, [&](TVoie& v) { v.IntervalleImage = intervalle; });
    const std::int64_t Kp = m.K;
    if (m.K > 0) m.K = 0;
    std::int32_t consomme = 0, largeur = 0, hauteur = 0, resultat = -1;
    bool cle = false, publie = false;
    try {
      if (m.codec == kCodecMpeg4) Log("Tentative d\xE9" "c MP4");
      resultat = DecodeImage(m, d + position, fin - position, consomme, unePicture, cle, largeur,
                             hauteur, publie);
    } catch (...) {
      Log("Exception 11 :");
      resultat = -1;
    }
    if (resultat == 0) {
      SousVerrou(voie_, [](TVoie& v) { v.CompteurMouvement = 0; });
      ++m.N;
      ++m.S;
      ++imagesMontrees_;
      try {
        if (m.F > 0) {
          if (recule) {
            m.progression = std::max<std::int64_t>(m.progression - traverseesRetour, 0);
            recule = false;
          } else {
            ++m.progression;
          }
          SousVerrou(voie_, [&](TVoie& v) {
            v.PositionMinute =
                static_cast<double>(m.progression + m.P) * 100.0 / static_cast<double>(m.F);
          });
        }
      } catch (...) {
        Log("Exception 13 :");
      }
      if (cle && m.codec == kCodecMpeg4) cleTrouvee_ = true;
      if (unePicture) {
        Log("FINI 2");
        break;
      }
      if (m.N + Kp < m.F0 && m.vitesse < 16) {
        int attente = std::max(intervalle, 1);
        if (env.CodeMosaique == 5) attente = std::min(attente, delais_.PlafondUneTuile);
        if (Attend(attente)) return Fin::Arret;
      }
      position += std::max(consomme, 0);
    } else {
      // No failure count: each failure moves on, so the end of the data always comes.
      try {
        auto suivant = [&](std::int32_t jusqua, auto trouve) {
          for (std::int32_t i = position + 1; i < jusqua; ++i) {
            if (trouve(i)) return i;
          }
          return -1;
        };
        if (m.codec == kCodecMpeg4) {
          const std::int32_t i = suivant(fin - 4, [&](std::int32_t k) { return Code(d, k); });
          position = i >= 0 ? i : position + 4;
        } else if (m.codec == kCodecH264) {
          if (Attend(10)) return Fin::Arret;
          Log(Format("Erreur %d : %d %d", 0, position, fin));
          const std::int32_t i = suivant(fin - 3, [&](std::int32_t k) { return Code(d, k); });
          position = i >= 0 ? i : position + 1000;
          m.premiereH264 = true;
        } else {
          const std::int32_t i =
              suivant(fin - 1, [&](std::int32_t k) { return d[k] == 0xFF && d[k + 1] == 0xD8; });
          position = i >= 0 ? i : position + 4;
        }
      } catch (...) {
        Log("Exception 14 :");
        position += 4;
      }
    }
  }
  if (!Joue() && !unePicture) {
    Log("FINI 1");
    if (env.NbTuiles > 1 && Attend(delais_.FinLecture)) return Fin::Arret;
  }
  Log(Format("FINI----- %d/%d (%d)", fin, position, fin));
  ++minutesJouees_;
  return Synchronise(unePicture);
}
