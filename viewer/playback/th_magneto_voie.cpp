#include "viewer/playback/th_magneto_voie.h"
#include "viewer/playback/th_magneto_minute.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "outside/tovh264.h"
#include "outside/tovmp4.h"
#include "outside/tovvideo.h"
#include "platform/datetime/clock.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "settings/common/folders.h"
#include "settings/common/rotating_log.h"
#include "viewer/core/locks.h"
#include "viewer/core/playback_events.h"
#include "viewer/core/sous_verrou.h"
#include "viewer/playback/block_fetcher.h"
#include "viewer/playback/environnement_lecture.h"
#include "viewer/playback/lecture_directx.h"
#include "viewer/playback/query_client.h"
#include "viewer/playback/recording_store.h"

using plat::text::FieldText;
using plat::text::Format;

DelaisMagnetoVoie DelaisMagnetoVoieDefaut;
TModulesMagnetoVoie ModulesMagnetoVoie;
ThMagnetoVoie* ThMagneto[kNbTuilesMax] = {};

EnvironnementMagnetoVoie EnvironnementMagnetoVoieParDefaut() {
  return {};
}
std::atomic<LecteurEnvironnementMagnetoVoie> LectureEnvironnementMagnetoVoie{
    &EnvironnementMagnetoVoieParDefaut};

EnvironnementMagnetoVoie EnvironnementMagnetoVoieCourant() {
  LecteurEnvironnementMagnetoVoie l = LectureEnvironnementMagnetoVoie.load();
  return l ? l() : EnvironnementMagnetoVoieParDefaut();
}

std::string CheminLogMagnetoVoie(int voie) {
  return CheminLogTournant(kLogMagnetoVoie, voie);
}

std::int64_t EcheanceImage(std::int64_t n, std::int64_t duree, std::int64_t nbImages,
                           double vitesse) {
  if (nbImages <= 0 || vitesse <= 0) return 0;
  return static_cast<std::int64_t>((static_cast<double>(n) * static_cast<double>(duree) + 0.5) /
                                   (static_cast<double>(nbImages) * vitesse));
}

namespace {

EnvironnementMagnetoVoie Environnement() {
  return EnvironnementMagnetoVoieCourant();
}

constexpr std::uint8_t kFinFluxH264[] = {0, 0, 1, 0x0B};
constexpr std::int32_t kDecodeurs = 17;  // the playback slot of channel n is n + 17
constexpr std::int32_t kLimiteEchecs = 20;
constexpr std::int32_t kLimiteEchecsAdsl = 400;
constexpr std::int32_t kPleinVidage = 27'000'000;
constexpr std::int32_t kRealignement = 15'000'000;

// First 00 00 01 at or after depuis and before fin - 3; -1 when none.
std::int32_t CodeDepart(const std::uint8_t* d, std::int32_t depuis, std::int32_t fin) {
  for (std::int32_t i = std::max(depuis, 0); i + 3 <= fin; ++i) {
    if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) return i;
  }
  return -1;
}


}  // namespace

bool TransfertMinuteSite(const std::string& cheminLocal, bool& entiere) {
  std::FILE* f = std::fopen(cheminLocal.c_str(), "rb");
  if (f == nullptr) return false;
  std::vector<std::uint8_t> record(kTailleEnregistreurSite);
  const std::size_t lu = std::fread(record.data(), 1, record.size(), f);
  std::fclose(f);
  if (lu != record.size()) return false;
  entiere = record[kOffsetTransfertMinute] != 0;
  return true;
}

// ---- Thread ------------------------------------------------------------------------------

ThMagnetoVoie::ThMagnetoVoie(bool suspendu, int voie, const DelaisMagnetoVoie& delais)
    : plat::Thread(suspendu), voie_(voie), delais_(delais) {}

ThMagnetoVoie::~ThMagnetoVoie() {
  Terminate();
  ReveilleLecture(voie_);
  WaitFor();
  if (detecteurOuvert_) {
    TOVVIDEO_ResetVideo(voie_);
    detecteurOuvert_ = false;
  }
  if (decodeurOuvert_) {
    FermeDecodeur();
    SousVerrou(voie_, [](TVoie& v) { v.DecodeurLectureOuvert = 0; });
  }
}

std::string ThMagnetoVoie::CheminCourant() const {
  std::lock_guard<std::mutex> garde(mutexChemin_);
  return cheminCourant_;
}

bool ThMagnetoVoie::AttendLectureVoie(std::uint64_t vu, int ms) {
  AttendLecture(voie_, vu, ms, [this] { return Terminated(); });
  return Terminated();
}

bool ThMagnetoVoie::Arret() {
  return Terminated() || ArretGeneralDemande();
}

double ThMagnetoVoie::Vitesse(double defaut) {
  if (VerrouGlobal() != 0) return defaut;
  const double v = VitesseMagneto;
  LibereGlobal();
  return v > 0 ? v : defaut;
}

std::int32_t ThMagnetoVoie::SecondeCurseur() {
  TCurseurMagneto c{};
  if (!CopieCurseurMagneto(c)) return 0;
  return c.Seconde;
}

bool ThMagnetoVoie::Joue() {
  bool joue = true;  // a lock that cannot be had changes nothing this time
  // A channel lent to the comparison plays for the comparison's player, not for the tile.
  SousVerrou(voie_, [&](TVoie& v) { joue = v.LectureActive != 0 && v.Comparaison == 0; });
  return joue;
}

void ThMagnetoVoie::Log(const std::string& texte) {
  if (!Environnement().ModeDebug) return;
  EcritLogTournant(kLogMagnetoVoie, true, voie_,
                   Format("(%lld) ", static_cast<long long>(plat::dt::SteadyMs())) + texte);
}

void ThMagnetoVoie::OuvreDecodeur(std::int32_t codec) {
  codecOuvert_ = codec;
  if (Environnement().ModeDirectX) return;
  const std::int32_t slot = voie_ + kDecodeurs;
  if (codec == kCodecMpeg4) {
    Log("Init D\xE9" "codeur : \xE9tape 1");
    Log(Format("Init D\xE9" "codeur : \xE9tape 2 = %d", TOVMP4_DEC_Init(slot)));
  } else if (codec == kCodecH264) {
    Log("Init Encodeur : \xE9tape 1");
    Log(Format("Init Encodeur : \xE9tape 2 = %d", TOVH264_InitDecodeur(slot)));
  }
}

void ThMagnetoVoie::FermeDecodeur() {
  const std::int32_t slot = voie_ + kDecodeurs;
  if (codecOuvert_ == kCodecMpeg4) {
    Log("Ferme D\xE9" "codeur : \xE9tape 1");
    TOVMP4_DEC_Termine(slot);
    Log("Ferme D\xE9" "codeur : \xE9tape 2");
  } else if (codecOuvert_ == kCodecH264) {
    TOVH264_FermeDecodeur(slot);
  }
  codecOuvert_ = -1;
  decodeurOuvert_ = false;
}

bool ThMagnetoVoie::PrendDecodeur(std::int32_t codec) {
  if (Attend(delais_.Decodeur)) return false;
  bool occupe = true;
  SousVerrou(voie_, [&](TVoie& v) {
    occupe = v.DecodeurLectureOuvert != 0;
    if (!occupe) v.DecodeurLectureOuvert = 1;
  });
  if (occupe) {
    Attend(delais_.Decodeur);
    return false;
  }
  decodeurOuvert_ = true;
  OuvreDecodeur(codec);
  cleTrouvee_ = false;
  return true;
}

void ThMagnetoVoie::RendDecodeur() {
  if (!decodeurOuvert_) return;
  if (Attend(delais_.Decodeur)) return;
  SousVerrou(voie_, [](TVoie& v) {
    if (v.ImageDirectSauvee != nullptr) v.ImageDirect = v.ImageDirectSauvee;
  });
  FermeDecodeur();
  SousVerrou(voie_, [](TVoie& v) { v.DecodeurLectureOuvert = 0; });
}

void ThMagnetoVoie::MarqueMinuteFinie() {
  SousVerrou(voie_, [](TVoie& v) { v.MinuteTerminee = 1; });
}

ThMagnetoVoie::Fin ThMagnetoVoie::Synchronise(bool imageSeule) {
  // A still picture shown while stopped is no minute played: reported finished, it would let
  // the display timer move the cursor past the minute that a Play given meanwhile is to play.
  if (imageSeule) return Fin::Suite;
  MarqueMinuteFinie();
  Log("Synchro Etape 1");
  for (;;) {
    bool actif = false, fini = false;
    if (!SousVerrou(voie_, [&](TVoie& v) {
          actif = v.LectureActive != 0 && v.Comparaison == 0;
          fini = v.MinuteTerminee != 0;
        })) {
      actif = fini = true;
    }
    if (!actif || !fini) break;
    if (Attend(delais_.Synchro) || Arret()) return Fin::Arret;
  }
  Log("Synchro Etape 2");
  if (Attend(delais_.ApresSynchro)) return Fin::Arret;
  return Fin::Suite;
}

TAttentesLecture ThMagnetoVoie::AttentesDirectX() {
  TAttentesLecture a;
  a.dors = [this](int ms) { return Attend(ms); };
  a.termine = [this] { return Terminated(); };
  a.synchronise = [this](const std::function<void()>& f) { Synchronize(f); };
  return a;
}

void ThMagnetoVoie::DesactiveGrapheSiActive(const EnvironnementMagnetoVoie& env) {
  if (!env.ModeDirectX || !dx_ || !dx_->Active()) return;
  if (!ChoisitImageCible()) return;
  std::int32_t codec = 0;
  SousVerrou(voie_, [&](TVoie& v) { codec = v.CodecEnregistre; });
  dx_->Deconnecte(codec, AttentesDirectX());
}

void ThMagnetoVoie::Execute() {
  if (Attend(delais_.Demarrage)) return;
  if (voie_ < 0 || voie_ >= kNbTuilesMax) return;
  SousVerrou(voie_, [](TVoie& v) { v.PositionMinute = 0; });
  while (!Terminated()) {
    EnvironnementMagnetoVoie env = Environnement();
    Fin f = Fin::Suite;
    try {
      f = env.ModeZones ? PasseZones(env) : PasseNormale(env);
    } catch (...) {
      Log("Exception 15 :");
    }
    if (f == Fin::Arret) break;
  }
}

// ---- Normal body -------------------------------------------------------------------------

ThMagnetoVoie::Fin ThMagnetoVoie::PasseNormale(EnvironnementMagnetoVoie& env) {
  // 1. Read before the first look: a change made after it ends the idle waits below.
  const std::uint64_t vu = CompteLecture(voie_);
  if (Attend(delais_.Passe) || Arret()) return Fin::Arret;
  env = Environnement();
  // 2.
  if (env.ModeLive) {
    DesactiveGrapheSiActive(env);
    return Inactif(vu, delais_.Live);
  }
  // 3.
  bool majTitre = false, prete = false, joue = false;
  SousVerrou(voie_, [&](TVoie& v) {
    majTitre = v.MajTitre != 0;
    v.MajTitre = 0;
    prete = v.Comparaison != 0 || v.LectureReduite != 0;
    joue = v.LectureActive != 0;
  });
  if (majTitre) DesactiveGrapheSiActive(env);
  // 4.
  if (prete) {
    compteurSaut_ = 0;
    return Inactif(vu, delais_.Prete);
  }
  // 5.
  bool unePicture = false;
  if (!joue) {
    RendDecodeur();
    bool demande = false;
    SousVerrou(voie_, [&](TVoie& v) {
      if (v.Comparaison != 0) return;  // lent since step 3: the request is the comparison's
      v.HauteurJPEG = v.LargeurJPEG = 0;
      demande = v.DemandeImageFixe != 0;
      v.DemandeImageFixe = 0;
    });
    const bool honore = demande && !env.ModeDirectX && (env.LectureLocale || derniereEntiere_);
    if (!honore) return Inactif(vu, delais_.Arret);
    unePicture = true;
  }
  // 6.
  std::int32_t codec = 0;
  SousVerrou(voie_, [&](TVoie& v) {
    codec = v.CodecEnregistre;
    if (v.TamponImage != nullptr && v.ImageDirect != v.TamponImage) {
      v.ImageDirectSauvee = v.ImageDirect;
      v.ImageDirect = v.TamponImage;
    }
  });
  // 7. A camera of another codec was put on the tile: its decoder is opened anew.
  if (decodeurOuvert_ && codecOuvert_ != codec && !env.ModeDirectX) {
    FermeDecodeur();
    OuvreDecodeur(codec);
    decodeurOuvert_ = true;
    cleTrouvee_ = false;
  }
  if (!decodeurOuvert_ && !PrendDecodeur(codec)) return Fin::Suite;
  // 8.
  if (env.ModeDirectX && codec != kCodecMpeg4) cleTrouvee_ = true;
  if (env.ModeDirectX && !dx_) dx_ = std::make_unique<TLectureDirectX>(voie_);
  if (!unePicture && !Joue()) {
    if (env.NbTuiles > 1 && Attend(delais_.FinLecture)) return Fin::Arret;
    return Fin::Suite;
  }
  return JoueMinute(env, unePicture);
}

ThMagnetoVoie::Fin ThMagnetoVoie::JoueMinute(EnvironnementMagnetoVoie& env, bool unePicture) {
  Minute m;
  m.T0 = plat::dt::SteadyMs();
  m.vitesse = Vitesse(1.0);
  // 3. The minute's path.
  std::string racine, hote, site;
  std::int32_t port = 0;
  SousVerrou(voie_, [&](TVoie& v) {
    racine = FieldText(v.RacineEnregistrement, sizeof v.RacineEnregistrement);
    hote = FieldText(v.Hote, sizeof v.Hote);
    site = FieldText(v.Site, sizeof v.Site);
    port = v.Port;
    m.codec = v.CodecEnregistre;
    m.alaVolee = v.EncodageALaVolee != 0;
  });
  TCurseurMagneto curseur{};
  CopieCurseurMagneto(curseur);
  const stockage::Minute minute = stockage::MinuteDuCurseur(racine, curseur);
  const std::string chemin = Format("%.400s", stockage::CheminFichier(minute, stockage::ExtensionVideo(m.codec)).c_str());
  bool change = false;
  {
    std::lock_guard<std::mutex> garde(mutexChemin_);
    change = chemin != cheminCourant_;
    cheminCourant_ = chemin;
  }
  Log(chemin);
  // 4. Where the minute comes from.
  bool entiere = env.TransfertMinuteEntiere;
  if (env.ModeMulti) {
    // A site's own recorder record decides for its cameras.
    TransfertMinuteSite(plat::paths::Local(Format("%.200s\\%.20s\\%.30s", RepDonnees.c_str(),
                                                  site.c_str(), "enregistreurs_v1.dat")),
                        entiere);
  }
  m.mode = env.LectureLocale ? ModeMinute::Local : entiere ? ModeMinute::Fichier : ModeMinute::Blocs;
  derniereEntiere_ = m.mode != ModeMinute::Blocs;
  std::string aOuvrir;
  if (m.mode == ModeMinute::Local) {
    aOuvrir = stockage::CheminLocalFichier(minute, stockage::ExtensionVideo(m.codec)).value_or("");
  } else {
    if (!env.ModeDirectX) AfficheImageChargement();
    if (m.mode == ModeMinute::Blocs) {
      cleTrouvee_ = false;
      RecupereFichier(chemin, kFichierInfo, voie_, hote, port, 0);
      ++fichiersDemandes_;
    } else if (change) {
      RecupereFichier(chemin, kFichierVideo, voie_, hote, port, 0);
      ++fichiersDemandes_;
    }
    aOuvrir = plat::paths::Local(stockage::CopieTemporaireVideo(voie_));
  }
  // 5.
  Log(aOuvrir);
  auto echec = [&](const char* ligne) {
    if (ligne != nullptr) Log(ligne);
    m.fichier.Ferme();
    m.tampon.reset();
    // A whole-file copy that cannot be played (a transfer cut short or timed out leaves an
    // empty or truncated copy) is not kept for a replay: the next pass asks for it again.
    if (m.mode == ModeMinute::Fichier) {
      std::lock_guard<std::mutex> garde(mutexChemin_);
      cheminCourant_.clear();
    }
    // A minute that cannot be played counts as finished, so that the tiles can move on
    // together; until they do, it is tried again (a transfer that failed once may succeed,
    // and the cursor may have moved meanwhile).
    if (!unePicture) MarqueMinuteFinie();
    return Attend(delais_.EchecMinute) ? Fin::Arret : Fin::Suite;
  };
  if (aOuvrir.empty() || !m.fichier.Ouvre(aOuvrir)) {
    if (!env.ModeDirectX) AfficheImageDefaut();
    return echec(nullptr);
  }
  // 6.
  m.capacite = m.mode == ModeMinute::Blocs ? kTamponBlocs : kTamponFichier;
  m.tampon.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(m.capacite)]);
  if (!m.tampon) {
    return echec(Format("************ Erreur Allocation (%lld) ******************",
                        static_cast<long long>(m.fichier.Longueur()))
                     .c_str());
  }
  // 7.
  std::int64_t L = m.fichier.Longueur();
  stockage::EnteteMinute entete;
  if (m.mode == ModeMinute::Blocs) {
    stockage::ReponseEntete r;
    if (!m.fichier.LitReponseEntete(r)) return echec("Erreur Lecture ent\xEAte");
    entete = r.entete;
    L = r.longueur;
  } else if (!m.fichier.LitEntete(entete)) {
    return echec("Erreur Lecture ent\xEAte");
  }
  m.F0 = entete.nbImages;
  const std::optional<stockage::MinuteJouee> mj = stockage::PrepareMinute(entete);
  if (!mj) return echec(nullptr);
  // 8. and 9.
  m.F = mj->nbImages;
  m.D = mj->dureeMs;
  SousVerrou(voie_, [&](TVoie& v) {
    v.IntervalleImage = static_cast<std::int32_t>(
        static_cast<double>(stockage::IntervalleImage(entete)) / m.vitesse);
  });
  // 10.
  const std::int32_t s = SecondeCurseur();
  const stockage::Position p = stockage::PositionneSeconde(*mj, L, s);
  m.P = p.imagesJouees;
  m.offset = p.offset;
  m.aLire = p.octets;
  // A stream entered in its middle is not in step with the decoder.
  if (p.deplacee) cleTrouvee_ = false;
  Log(Format("lg_fic = %lld, nb_img = %lld,  duree = %lld offset = %lld, lg=%lld",
             static_cast<long long>(L), static_cast<long long>(m.F), static_cast<long long>(m.D),
             static_cast<long long>(m.P), static_cast<long long>(m.aLire)));
  // 11.
  if (env.ModeDirectX && dx_) {
    if (Terminated()) return Fin::Arret;
    dx_->ConnecteMinute(m.codec, AttentesDirectX());
    // The tile's decoder is not in step with a stream entered in its middle.
    if (p.deplacee) dx_->DemandeImageCle();
  }
  // 12. First data.
  std::int32_t aSauter = 0;
  if (m.mode == ModeMinute::Blocs) {
    ThRecupMagnetoADSL* recup = ThRecup[voie_];
    if (recup == nullptr) return echec(nullptr);
    aSauter = p.premierBloc == 0 ? static_cast<std::int32_t>(stockage::kTailleEntete) : 0;
    SousVerrou(voie_, [&](TVoie& v) {
      recup->DemarreFichier(chemin.c_str(), p.premierBloc);
      v.PositionMinute = s * 100.0 / 60.0;
    });
    for (;;) {
      if (Terminated()) return Fin::Arret;
      std::int32_t pris = 0;
      bool voulu = true, joue = true;
      SousVerrou(voie_, [&](TVoie& v) {
        pris = recup->Prend(m.tampon.get(), m.capacite);
        voulu = recup->Demande != 0;
        joue = v.LectureActive != 0;
      });
      if (pris > 0) {
        m.fin = pris;
        break;
      }
      if (!voulu || (!joue && !unePicture)) {
        SousVerrou(voie_, [&](TVoie&) { recup->ArreteFichier(); });
        return echec(voulu ? nullptr : "Erreur Blocs");
      }
      if (Attend(delais_.AttenteBlocs)) return Fin::Arret;
    }
    // The header of block 0 is no picture data.
    const std::int32_t saute = std::min(aSauter, m.fin);
    m.debut = saute;
  } else {
    const std::int64_t n = std::min<std::int64_t>(m.aLire, kLectureMax);
    const std::size_t lu = m.fichier.Lit(m.offset, m.tampon.get(), static_cast<std::size_t>(n));
    Log(Format("READ %lld(%lld) / %lld (%lld)  / %lld", static_cast<long long>(lu),
               static_cast<long long>(m.offset), static_cast<long long>(n),
               static_cast<long long>(L), static_cast<long long>(m.aLire)));
    if (n <= 0 || static_cast<std::int64_t>(lu) != n) return echec(nullptr);
    m.fin = static_cast<std::int32_t>(lu);
    m.lus = n;
  }
  // The minute plays: an earlier failed try of it no longer counts it finished (the display
  // timer would move every tile on as soon as each had failed once, mid-minute).
  if (!unePicture) SousVerrou(voie_, [](TVoie& v) { v.MinuteTerminee = 0; });
  // 13. The first key picture.
  try {
    if (m.codec == kCodecH264 && env.ModeDirectX) {
      cleTrouvee_ = true;
    } else if (m.codec == kCodecH264 || (m.codec == kCodecMpeg4 && !cleTrouvee_)) {
      const stockage::ImageCle c =
          stockage::ChercheImageCle(m.codec, m.tampon.get() + m.debut, m.Tenus(), m.alaVolee);
      if (c.position >= 0) {
        m.debut += c.position;
        m.K = c.sautees;
        cleTrouvee_ = true;
        m.premiereH264 = m.codec == kCodecH264;
        Log(Format("Image Ref trouv\xE9" "e %d / %d", c.position, m.Tenus()));
      } else {
        cleTrouvee_ = false;
      }
    } else if (m.codec == kCodecMjpeg) {
      cleTrouvee_ = true;
    }
  } catch (...) {
    Log("Exception 8 :");
  }

  // 14. Picture loop.
  ThRecupMagnetoADSL* recup = m.mode == ModeMinute::Blocs ? ThRecup[voie_] : nullptr;
  const std::int32_t limite = env.ModeADSL ? kLimiteEchecsAdsl : kLimiteEchecs;
  bool arreteParStop = false;
  for (;;) {
    if (Terminated()) return Fin::Arret;
    // 1. Top-up.
    try {
      if (recup != nullptr) {
        if (Attend(1)) return Fin::Arret;
        bool fini = false;
        SousVerrou(voie_, [&](TVoie&) {
          if (recup->Remplissage > 0) {
            if (m.capacite - m.fin < recup->Remplissage) m.Compacte();
            m.fin += recup->Prend(m.tampon.get() + m.fin, m.capacite - m.fin);
          }
          fini = recup->Demande == 0 && recup->Remplissage == 0;
        });
        m.complete = fini;
      } else {
        const std::int32_t avance = m.codec == kCodecMjpeg ? kAvanceJpeg : kAvanceVideo;
        if (m.lus < m.aLire && m.Tenus() < avance) {
          if (m.capacite - m.fin < kLectureMax) m.Compacte();
          const std::int64_t n =
              std::min<std::int64_t>({m.aLire - m.lus, kLectureMax, m.capacite - m.fin});
          const std::size_t lu = m.fichier.Lit(m.offset + m.lus, m.tampon.get() + m.fin,
                                               static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
          Log(Format(m.codec == kCodecMjpeg ? "READ_BIS %lld" : "READ BIS %lld ",
                     static_cast<long long>(lu)));
          m.fin += static_cast<std::int32_t>(lu);
          m.lus += static_cast<std::int64_t>(lu);
          if (lu == 0) m.lus = m.aLire;  // the file ended early: nothing more comes
        }
        m.complete = m.lus >= m.aLire;
      }
      // The whole stream is in: an end unit lets the decoder close its last picture.
      if (m.complete && m.codec == kCodecH264 && !m.finAjoutee && !env.ModeDirectX) {
        if (m.capacite - m.fin < 4) m.Compacte();
        if (m.capacite - m.fin >= 4) {
          std::memcpy(m.tampon.get() + m.fin, kFinFluxH264, 4);
          m.fin += 4;
        }
        m.finAjoutee = true;
      }
    } catch (...) {
      Log("Exception 9 :");
    }
    // 2. Key picture.
    if (!cleTrouvee_) {
      if (m.codec == kCodecMjpeg || (m.codec == kCodecH264 && env.ModeDirectX)) {
        cleTrouvee_ = true;
      } else {
        const stockage::ImageCle c =
            stockage::ChercheImageCle(m.codec, m.tampon.get() + m.debut, m.Tenus(), m.alaVolee);
        if (c.position >= 0) {
          m.debut += c.position;
          cleTrouvee_ = true;
          m.premiereH264 = m.codec == kCodecH264;
          Log(Format("++Image Ref trouv\xE9" "e %d / %d", m.debut, m.fin));
        } else if (m.complete) {
          break;  // no key picture in the rest of the minute
        } else {
          // Keep only what a later search may still need.
          if (m.codec == kCodecMpeg4 && m.Tenus() > 4) m.debut = m.fin - 4;
          if (m.codec == kCodecH264 && m.Tenus() > kAvanceVideo) m.debut = m.fin - kAvanceVideo / 2;
          if (Attend(delais_.AttenteDonnees)) return Fin::Arret;
          continue;
        }
      }
    }
    // 3. Pause and steps.
    if (!unePicture) {
      try {
        bool attend = true;
        while (attend && !Terminated()) {
          bool joue = true, pause = false, pas = false;
          std::int32_t duree = 0, intervalle = 0;
          SousVerrou(voie_, [&](TVoie& v) {
            joue = v.LectureActive != 0 && v.Comparaison == 0;
            pause = v.LecturePause != 0;
            if (v.PasSuivant != 0 && v.Comparaison == 0) {
              pas = true;
              duree = v.DureePas;
              v.PasSuivant = 0;
            }
            intervalle = v.IntervalleImage;
          });
          if (pas) {
            m.A += duree;
            attend = static_cast<std::int64_t>(intervalle) * m.S > m.A;
          } else if (pause && joue) {
            if (!m.enPause) {
              m.enPause = true;
              m.A = 0;
              m.S = 0;
            }
            attend = true;
          } else {
            m.enPause = false;
            attend = false;
          }
          if (pas && !attend) break;
          if (attend) {
            m.resync = true;
            if (Attend(delais_.Pause)) return Fin::Arret;
          }
        }
      } catch (...) {
        Log("Exception 10 :");
      }
    }
    // 4.
    const std::int64_t t1 = plat::dt::SteadyMs();
    if (!(m.codec == kCodecMjpeg && env.CodeMosaique != 5)) {
      const double v = Vitesse(m.vitesse);
      if (v != m.vitesse) m.resync = true;
      m.vitesse = v;
    }
    // 5.
    const std::int32_t intervalle = m.Intervalle();
    SousVerrou(voie_, [&](TVoie& v) { v.IntervalleImage = intervalle; });
    // 6.
    const std::int64_t Kp = m.K;
    if (m.K > 0) {
      m.K = 0;
      m.T0 = plat::dt::SteadyMs();
    }
    // 7.
    std::int32_t consomme = 0, largeur = 0, hauteur = 0, resultat = -1;
    bool cle = false, publie = false;
    try {
      resultat = DecodeImage(m, m.tampon.get() + m.debut, m.Tenus(), consomme, unePicture, cle,
                             largeur, hauteur, publie);
    } catch (...) {
      Log("Exception 11 :");
      resultat = -1;
    }
    if (resultat == 0) {
      // 8.
      m.echecs = 0;
      if (!env.ModeDirectX && voie_ == 0 && !unePicture) {
        try {
          Analyse(m.codec, largeur, hauteur);
        } catch (...) {
          Log("Exception 12 :");
        }
      } else {
        SousVerrou(voie_, [](TVoie& v) { v.CompteurMouvement = 0; });
      }
      ++m.N;
      ++m.S;
      ++imagesMontrees_;
      if (m.F > 0) {
        ++m.progression;
        SousVerrou(voie_, [&](TVoie& v) {
          v.PositionMinute =
              static_cast<double>(m.progression + m.P) * 100.0 / static_cast<double>(m.F);
        });
      }
      if (cle && m.codec == kCodecMpeg4) cleTrouvee_ = true;
      // 9. Pace.
      const std::int64_t t2 = plat::dt::SteadyMs();
      std::int64_t attente = 0;
      if (m.resync) {
        attente = intervalle - (t2 - t1);
      } else {
        attente = EcheanceImage(m.N + Kp, m.D, m.F, m.vitesse) - (t2 - m.T0);
      }
      attente = std::max<std::int64_t>(attente, 1);
      if (unePicture) {
        Log("FINI 2");
        break;
      }
      if (m.N + Kp < m.F0 && m.vitesse < 16) {
        if (env.CodeMosaique == 5 && attente > delais_.PlafondUneTuile) {
          attente = delais_.PlafondUneTuile;
          Log(Format("Attente-A %lld ms", static_cast<long long>(attente)));
        }
        if (Attend(static_cast<int>(attente))) return Fin::Arret;
      }
      // 10.
      m.debut += std::max(consomme, 0);
      if (m.debut >= m.fin) {
        m.debut = m.fin = 0;
        Log(Format("FINI--- %lld/%d (%d)", static_cast<long long>(m.N), m.fin, m.debut));
      }
    } else {
      // 11. A failure. An incomplete picture whose rest is still to come is only waited for.
      if (consomme <= 0 && !m.complete) {
        if (Attend(delais_.AttenteDonnees)) return Fin::Arret;
      } else if (consomme <= 0 && m.complete) {
        break;  // what is left holds no picture
      } else {
        try {
          m.debut += consomme;
          ++m.echecs;
          Log(Format("+++ Erreur %d : %d %d", m.echecs, m.fin, m.debut));
          if (Attend(delais_.EchecDecodage)) return Fin::Arret;
          if (m.echecs > limite) {
            if (!env.ModeDirectX && m.mode != ModeMinute::Blocs) cleTrouvee_ = false;
            break;
          }
          if (m.codec == kCodecMpeg4) {
            ++m.echecs;
            if (m.echecs > 2) {
              cleTrouvee_ = false;
              Log("R\xE9init REF");
            }
            if (m.echecs > 20 || m.Tenus() > kRealignement) {
              m.echecs = 0;
              const std::int32_t i = CodeDepart(m.tampon.get(), m.debut + 1, m.fin - 1);
              if (i >= 0) {
                if (Attend(delais_.Realignement)) return Fin::Arret;
                m.debut = i;
              } else {
                m.debut = std::min(m.debut + 4, m.fin);
              }
            }
          }
          if (m.fin >= kPleinVidage) m.debut = m.fin = 0;
        } catch (...) {
          Log("Exception 14 :");
        }
      }
    }
    // 12.
    if (!Joue() && !unePicture) {
      if (recup != nullptr) SousVerrou(voie_, [&](TVoie&) { recup->ArreteFichier(); });
      Log("FINI 1");
      arreteParStop = true;
      if (env.NbTuiles > 1 && Attend(delais_.FinLecture)) return Fin::Arret;
      break;
    }
    if (m.complete && m.debut >= m.fin) break;
  }
  // End of the minute.
  Log(Format("FINI----- %d/%d (%lld)", m.fin, m.debut, static_cast<long long>(m.aLire)));
  m.fichier.Ferme();
  m.tampon.reset();
  if (recup != nullptr) SousVerrou(voie_, [&](TVoie&) { recup->ArreteFichier(); });
  ++minutesJouees_;
  (void)arreteParStop;
  return Synchronise(unePicture);
}
