#include "viewer/playback/th_magneto_voie.h"
#include "suite/etat_processus.h"
#include "viewer/playback/th_magneto_minute.h"

#include <algorithm>
#include <utility>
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
#include "suite/folders.h"
#include "suite/rotating_log.h"
#include "viewer/core/locks.h"
#include "viewer/core/playback_events.h"
#include "viewer/core/sous_verrou.h"
#include "viewer/live/messages_codec.h"
#include "viewer/playback/block_fetcher.h"
#include "viewer/playback/environnement_lecture.h"
#include "viewer/playback/lecture_directx.h"
#include "viewer/playback/query_client.h"
#include "viewer/playback/recording_store.h"

using plat::text::FieldText;
using plat::text::Format;

// The main thread's fetched minutes never share a tile's copy.
static_assert(kIndexFichiersFenetre >= kNbTuilesMax);

TThreadsLecture ThreadsLecture;
static const TInscriptionEtat InscriptionThreadsLecture{ThreadsLecture};

EnvironnementMagnetoVoie EnvironnementMagnetoVoieParDefaut() {
  return {};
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

ThMagnetoVoie::ThMagnetoVoie(bool suspendu, int voie, TJeuVoies& voies, TLectureMagneto& lecture,
                             TTuiles& tuiles, const TModeleSites& sites,
                             const TDelaisViewer& delaisViewer, TModulesMagnetoVoie modules,
                             const DelaisMagnetoVoie& delais)
    : plat::Thread(suspendu),
      voie_(voie),
      voies_(voies),
      lecture_(lecture),
      tuiles_(tuiles),
      sites_(sites),
      delaisViewer_(delaisViewer),
      delais_(delais),
      modules_(std::move(modules)) {}

ThMagnetoVoie::~ThMagnetoVoie() {
  Terminate();
  voies_.ReveilleLecture(voie_);
  WaitFor();
  if (detecteurOuvert_) {
    TOVVIDEO_ResetVideo(voie_);
    detecteurOuvert_ = false;
  }
  if (decodeurOuvert_) {
    FermeDecodeur();
    voies_.SousVerrou(voie_, [](TVoie& v) { v.DecodeurLectureOuvert = 0; });
  }
}

std::string ThMagnetoVoie::CheminCourant() const {
  std::lock_guard<std::mutex> garde(mutexChemin_);
  return cheminCourant_;
}

bool ThMagnetoVoie::AttendLectureVoie(std::uint64_t vu, int ms) {
  voies_.AttendLecture(voie_, vu, ms, [this] { return Terminated(); });
  return Terminated();
}

bool ThMagnetoVoie::Arret() {
  return Terminated() || ArretGeneralDemande();
}

double ThMagnetoVoie::Vitesse(double defaut) {
  if (VerrouGlobal() != 0) return defaut;
  const double v = lecture_.VitesseMagneto;
  LibereGlobal();
  return v > 0 ? v : defaut;
}

std::int32_t ThMagnetoVoie::SecondeCurseur() {
  TCurseurMagneto c{};
  if (!CopieCurseurMagneto(lecture_, c)) return 0;
  return c.Seconde;
}

bool ThMagnetoVoie::Joue(const Minute& m) {
  bool joue = true;  // a lock that cannot be had changes nothing this time
  // A channel lent to the comparison plays for the comparison's player, not for the tile.
  voies_.SousVerrou(voie_, [&](TVoie& v) { joue = v.LectureActive != 0 && v.Comparaison == 0; });
  return joue && DemarrageLecture(voie_) == m.demarrage;
}

ThMagnetoVoie::Etape ThMagnetoVoie::Patiente(Minute& m, std::int64_t ms, bool autreMinute) {
  const std::int64_t limite = plat::dt::SteadyMs() + ms;
  for (;;) {
    // Read before the looks: a change made after them ends the wait.
    const std::uint64_t vu = voies_.CompteLecture(voie_);
    if (Terminated()) return Etape::Terminee;
    if (!m.unePicture && !Joue(m)) return Etape::Interrompue;
    if (autreMinute) {
      TCurseurMagneto c{};
      if (CopieCurseurMagneto(lecture_, c) &&
          !(c.Heure == m.minute.heure && c.Minute == m.minute.minute &&
            FieldText(c.Date, sizeof c.Date) == m.minute.jour))
        return Etape::Suite;
    }
    const std::int64_t reste = limite - plat::dt::SteadyMs();
    if (reste <= 0) return Etape::Suite;
    // A cursor is moved without a change of the channel: it is looked at again in a while.
    const std::int64_t tranche =
        autreMinute ? std::min<std::int64_t>(reste, delais_.EchecMinute) : reste;
    if (AttendLectureVoie(vu, static_cast<int>(std::max<std::int64_t>(tranche, 1))))
      return Etape::Terminee;
  }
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
  voies_.SousVerrou(voie_, [&](TVoie& v) {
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
  voies_.SousVerrou(voie_, [](TVoie& v) {
    if (v.ImageDirectSauvee != nullptr) v.ImageDirect = v.ImageDirectSauvee;
  });
  FermeDecodeur();
  voies_.SousVerrou(voie_, [](TVoie& v) { v.DecodeurLectureOuvert = 0; });
}

void ThMagnetoVoie::MarqueMinuteFinie() {
  voies_.SousVerrou(voie_, [](TVoie& v) { v.MinuteTerminee = 1; });
}

void ThMagnetoVoie::NoteInjoignable(bool injoignable) {
  voies_.SousVerrou(voie_, [&](TVoie& v) { v.EnregistreurInjoignable = injoignable ? 1 : 0; });
}

ThMagnetoVoie::Fin ThMagnetoVoie::Synchronise(const Minute& m) {
  MarqueMinuteFinie();
  Log("Synchro Etape 1");
  for (;;) {
    bool actif = false, fini = false;
    if (!voies_.SousVerrou(voie_, [&](TVoie& v) {
          actif = v.LectureActive != 0 && v.Comparaison == 0;
          fini = v.MinuteTerminee != 0;
        })) {
      actif = fini = true;
    }
    // Stop, or a Play since the minute began, releases the wait at once.
    if (!actif || !fini || DemarrageLecture(voie_) != m.demarrage) break;
    if (Attend(delais_.Synchro) || Arret()) return Fin::Arret;
  }
  Log("Synchro Etape 2");
  if (Attend(delais_.ApresSynchro)) return Fin::Arret;
  return Fin::Suite;
}

ThMagnetoVoie::Fin ThMagnetoVoie::Termine(Minute& m, Etape e) {
  m.fichier.Ferme();
  m.tampon.reset();
  if (m.recup != nullptr) voies_.SousVerrou(voie_, [&](TVoie&) { m.recup->ArreteFichier(); });
  // A minute whose data broke off is not over: it is asked again, from the second the tile
  // had reached.
  if (e == Etape::FinDonnees && m.coupee) e = Etape::Injoignable;
  if (e == Etape::Injoignable && m.progression > 0 && m.F > 0) {
    repriseChemin_ = m.chemin;
    repriseSeconde_ = static_cast<std::int32_t>(
        std::clamp<std::int64_t>((m.progression + m.P) * 60 / m.F, 0, 59));
  } else if (e != Etape::Injoignable && e != Etape::Terminee) {
    repriseChemin_.clear();
  }
  switch (e) {
    case Etape::Terminee:
      return Fin::Arret;
    case Etape::Suite:
    case Etape::FinDonnees:
    case Etape::ImageMontree:
      Log(Format("FINI----- %d/%d (%lld)", m.fin, m.debut, static_cast<long long>(m.aLire)));
      NoteInjoignable(false);
      absenteUneFois_.clear();
      defautMontre_ = false;
      essaisImageFixe_ = 0;
      // A still picture shown while stopped is no minute played: reported finished, it would
      // let the display timer move the cursor past the minute that a Play given meanwhile is
      // to play.
      if (m.unePicture) return Fin::Suite;
      ++minutesJouees_;
      return Synchronise(m);
    case Etape::Interrompue: {
      // Stop, or playback started again elsewhere (a jump): the minute is left as it stands,
      // and the next pass starts at the cursor.
      Log("FINI 1");
      bool arrete = false;
      voies_.SousVerrou(voie_, [&](TVoie& v) { arrete = v.LectureActive == 0; });
      if (arrete && m.env.NbTuiles > 1 && Attend(delais_.FinLecture)) return Fin::Arret;
      return Fin::Suite;
    }
    case Etape::Absente: {
      if (m.unePicture) return Fin::Suite;
      // Found missing twice in a row, the minute counts finished, so that the tiles can move
      // on together (one missing camera does not hold up the others); a first failure is only
      // noted (a transfer or a read may fail once). Until the cursor moves it is looked at
      // again now and then.
      const bool confirmee = absenteUneFois_ == m.chemin;
      absenteUneFois_ = m.chemin;
      if (m.mode != ModeMinute::Local) NoteInjoignable(false);  // the recorder answered
      if (confirmee) MarqueMinuteFinie();
      const Etape p = Patiente(m, confirmee ? delais_.NouvelEssai : delais_.EchecMinute, true);
      return p == Etape::Terminee ? Fin::Arret : Fin::Suite;
    }
    case Etape::Injoignable: {
      // The recorder could not give the minute: it is not over (never counted finished); the
      // tile shows its default picture until it plays again and asks for the cursor's minute
      // again and again. The display timer keeps the cursor in it while no tile of a recorder
      // that answers has played the minute (when the only recorder drops, no minute is
      // skipped); otherwise the other tiles go on and this one joins them at the cursor once
      // its recorder answers.
      NoteInjoignable(true);
      if (m.mode == ModeMinute::Fichier) {
        std::lock_guard<std::mutex> garde(mutexChemin_);
        cheminCourant_.clear();
      }
      if (!defautMontre_ && !m.env.ModeDirectX) AfficheImageDefaut();
      defautMontre_ = true;
      if (m.unePicture) {
        // A still picture is asked again a few times.
        if (++essaisImageFixe_ < kEssaisImageFixe) {
          voies_.SousVerrou(voie_, [](TVoie& v) {
            if (v.LectureActive == 0) v.DemandeImageFixe = 1;
          });
        } else {
          essaisImageFixe_ = 0;
        }
      }
      const Etape p = Patiente(m, delais_.NouvelEssai, true);
      return p == Etape::Terminee ? Fin::Arret : Fin::Suite;
    }
  }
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
  voies_.SousVerrou(voie_, [&](TVoie& v) { codec = v.CodecEnregistre; });
  dx_->Deconnecte(codec, AttentesDirectX());
}

void ThMagnetoVoie::Execute() {
  if (Attend(delais_.Demarrage)) return;
  if (voie_ < 0 || voie_ >= kNbTuilesMax) return;
  JournalCodecDuThread(TJournalCodec::Lecture, voie_);
  voies_.SousVerrou(voie_, [](TVoie& v) { v.PositionMinute = 0; });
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
  const std::uint64_t vu = voies_.CompteLecture(voie_);
  if (Attend(delais_.Passe) || Arret()) return Fin::Arret;
  env = Environnement();
  // 2.
  if (env.ModeLive) {
    DesactiveGrapheSiActive(env);
    return Inactif(vu, delais_.Live);
  }
  // 3.
  bool majTitre = false, prete = false, reduite = false, joue = false;
  voies_.SousVerrou(voie_, [&](TVoie& v) {
    majTitre = v.MajTitre != 0;
    v.MajTitre = 0;
    prete = v.Comparaison != 0 || v.LectureReduite != 0;
    reduite = v.LectureReduite != 0;
    joue = v.LectureActive != 0;
  });
  if (majTitre) DesactiveGrapheSiActive(env);
  // 4.
  if (prete) {
    compteurSaut_ = 0;
    // The reduced playback takes the decoder slot in turn: a slot this thread still holds (a
    // still picture shown just before Play) is given back, or that playback never starts.
    if (reduite && decodeurOuvert_) RendDecodeur();
    return Inactif(vu, delais_.Prete);
  }
  // 5. Stopped: a still picture at the cursor when one is asked for, in every way of getting
  // the minute (the accelerated display shows none).
  bool unePicture = false;
  if (!joue) {
    RendDecodeur();
    bool demande = false;
    voies_.SousVerrou(voie_, [&](TVoie& v) {
      if (v.Comparaison != 0) return;  // lent since step 3: the request is the comparison's
      v.HauteurJPEG = v.LargeurJPEG = 0;
      demande = v.DemandeImageFixe != 0;
      v.DemandeImageFixe = 0;
    });
    if (!demande || env.ModeDirectX) return Inactif(vu, delais_.Arret);
    unePicture = true;
  }
  // 6.
  std::int32_t codec = 0;
  voies_.SousVerrou(voie_, [&](TVoie& v) {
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
  if (env.ModeDirectX && !dx_)
    dx_ = std::make_unique<TLectureDirectX>(voie_, voies_, tuiles_, modules_.DirectX,
                                            delaisViewer_.DelaisLectureDX);
  bool encore = true;
  voies_.SousVerrou(voie_, [&](TVoie& v) { encore = v.LectureActive != 0 && v.Comparaison == 0; });
  if (!unePicture && !encore) {
    if (env.NbTuiles > 1 && Attend(delais_.FinLecture)) return Fin::Arret;
    return Fin::Suite;
  }
  return JoueMinute(env, unePicture);
}

ThMagnetoVoie::Fin ThMagnetoVoie::JoueMinute(EnvironnementMagnetoVoie& env, bool unePicture) {
  Minute m;
  PrepareMinute(m, env, unePicture);
  Etape e = Recupere(m);
  if (e == Etape::Suite) e = Ouvre(m);
  if (e == Etape::Suite) e = Positionne(m);
  if (e == Etape::Suite) e = PremieresDonnees(m);
  if (e == Etape::Suite) PremiereImageCle(m);
  while (e == Etape::Suite) e = ImageSuivante(m);
  return Termine(m, e);
}

void ThMagnetoVoie::PrepareMinute(Minute& m, const EnvironnementMagnetoVoie& env, bool unePicture) {
  m.env = env;
  m.unePicture = unePicture;
  m.demarrage = DemarrageLecture(voie_);
  m.T0 = plat::dt::SteadyMs();
  m.vitesse = Vitesse(1.0);
  m.limite = env.ModeADSL ? kLimiteEchecsAdsl : kLimiteEchecs;
  // 3. The minute's path.
  std::string racine, site;
  voies_.SousVerrou(voie_, [&](TVoie& v) {
    racine = FieldText(v.RacineEnregistrement, sizeof v.RacineEnregistrement);
    m.hote = FieldText(v.Hote, sizeof v.Hote);
    site = FieldText(v.Site, sizeof v.Site);
    m.port = v.Port;
    m.codec = v.CodecEnregistre;
    m.alaVolee = v.EncodageALaVolee != 0;
  });
  TCurseurMagneto curseur{};
  CopieCurseurMagneto(lecture_, curseur);
  m.minute = stockage::MinuteDuCurseur(racine, curseur);
  m.chemin = Format("%.400s",
                    stockage::CheminFichier(m.minute, stockage::ExtensionVideo(m.codec)).c_str());
  {
    std::lock_guard<std::mutex> garde(mutexChemin_);
    m.change = m.chemin != cheminCourant_;
    cheminCourant_ = m.chemin;
  }
  Log(m.chemin);
  // Where the minute comes from.
  bool entiere = env.TransfertMinuteEntiere;
  if (env.ModeMulti) {
    // A site's own recorder record decides for its cameras.
    TransfertMinuteSite(
        plat::paths::Local(Format("%.200s\\%.20s\\%.30s", Dossiers.RepDonnees.c_str(), site.c_str(),
                                  "enregistreurs_v1.dat")),
        entiere);
  }
  m.mode = env.LectureLocale ? ModeMinute::Local : entiere ? ModeMinute::Fichier : ModeMinute::Blocs;
  m.recup = m.mode == ModeMinute::Blocs ? ThreadsLecture.ThRecup[voie_] : nullptr;
}

ThMagnetoVoie::Etape ThMagnetoVoie::Recupere(Minute& m) {
  // 4.
  if (m.mode == ModeMinute::Local) {
    m.aOuvrir =
        stockage::CheminLocalFichier(m.minute, stockage::ExtensionVideo(m.codec)).value_or("");
    return Etape::Suite;
  }
  // A tile whose last try failed keeps its default picture while it asks again: the loading
  // picture would hide, at every try, that its recorder does not answer.
  if (!m.env.ModeDirectX && !defautMontre_) AfficheImageChargement();
  m.aOuvrir = plat::paths::Local(stockage::CopieTemporaireVideo(voie_));
  // A replay of the same minute in whole-file mode reads the copy it has.
  if (m.mode == ModeMinute::Fichier && !m.change) return Etape::Suite;
  if (m.mode == ModeMinute::Blocs) cleTrouvee_ = false;
  TIssueFichier issue;
  RecupereFichier(delaisViewer_, sites_, m.chemin,
                  m.mode == ModeMinute::Blocs ? kFichierInfo : kFichierVideo, voie_, m.hote, m.port,
                  0, issue);
  ++fichiersDemandes_;
  // The recorder answers again: the display timer waits for this tile's minute once more.
  if (issue.Complet) NoteInjoignable(false);
  // What counts is whether the recorder answered whole: a header reply or a file cut short,
  // or no connection at all, is a minute it could not give; a whole reply saying there is no
  // such file (or holding no playable minute) is a minute that is not there.
  if (issue.Complet) return Etape::Suite;
  if (m.mode == ModeMinute::Fichier && issue.Octets > stockage::kTailleEntete) {
    m.coupee = true;  // what came plays, then the minute is asked again
    return Etape::Suite;
  }
  Log(issue.SansConnexion ? "Enregistreur injoignable" : "R\xE9ponse incompl\xE8te");
  return Etape::Injoignable;
}

ThMagnetoVoie::Etape ThMagnetoVoie::Ouvre(Minute& m) {
  // 5.
  Log(m.aOuvrir);
  if (m.aOuvrir.empty() || !m.fichier.Ouvre(m.aOuvrir)) {
    if (!m.env.ModeDirectX && !defautMontre_) AfficheImageDefaut();
    defautMontre_ = true;
    return Etape::Absente;
  }
  // 6.
  m.capacite = m.mode == ModeMinute::Blocs ? kTamponBlocs : kTamponFichier;
  m.tampon.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(m.capacite)]);
  if (!m.tampon) {
    Log(Format("************ Erreur Allocation (%lld) ******************",
               static_cast<long long>(m.fichier.Longueur())));
    return Etape::Absente;
  }
  // 7.
  m.L = m.fichier.Longueur();
  stockage::EnteteMinute entete;
  if (m.mode == ModeMinute::Blocs) {
    stockage::ReponseEntete r;
    if (!m.fichier.LitReponseEntete(r)) {
      Log("Erreur Lecture ent\xEAte");
      return Etape::Absente;
    }
    entete = r.entete;
    m.L = r.longueur;
  } else if (!m.fichier.LitEntete(entete)) {
    Log("Erreur Lecture ent\xEAte");
    return Etape::Absente;
  }
  m.F0 = entete.nbImages;
  const std::optional<stockage::MinuteJouee> mj = stockage::PrepareMinute(entete);
  if (!mj) return Etape::Absente;
  // 8. and 9.
  m.F = mj->nbImages;
  m.D = mj->dureeMs;
  voies_.SousVerrou(voie_, [&](TVoie& v) {
    v.IntervalleImage = static_cast<std::int32_t>(
        static_cast<double>(stockage::IntervalleImage(entete)) / m.vitesse);
  });
  m.seconde = m.chemin == repriseChemin_ ? repriseSeconde_ : SecondeCurseur();
  const stockage::Position p = stockage::PositionneSeconde(*mj, m.L, m.seconde);
  m.P = p.imagesJouees;
  m.offset = p.offset;
  m.aLire = p.octets;
  m.premierBloc = p.premierBloc;
  m.deplacee = p.deplacee;
  return Etape::Suite;
}

ThMagnetoVoie::Etape ThMagnetoVoie::Positionne(Minute& m) {
  // 10. A stream entered in its middle is not in step with the decoder.
  if (m.deplacee) cleTrouvee_ = false;
  Log(Format("lg_fic = %lld, nb_img = %lld,  duree = %lld offset = %lld, lg=%lld",
             static_cast<long long>(m.L), static_cast<long long>(m.F), static_cast<long long>(m.D),
             static_cast<long long>(m.P), static_cast<long long>(m.aLire)));
  // 11.
  if (m.env.ModeDirectX && dx_) {
    if (Terminated()) return Etape::Terminee;
    dx_->ConnecteMinute(m.codec, AttentesDirectX());
    // The tile's decoder is not in step with a stream entered in its middle.
    if (m.deplacee) dx_->DemandeImageCle();
  }
  return Etape::Suite;
}

ThMagnetoVoie::Etape ThMagnetoVoie::PremieresDonnees(Minute& m) {
  // 12. First data.
  if (m.mode == ModeMinute::Blocs) {
    ThRecupMagnetoADSL* recup = m.recup;
    if (recup == nullptr) return Etape::Absente;
    m.attendus = m.L - stockage::DebutBloc(m.premierBloc);
    // The block holds the second's place: what comes before it in the block (the file's header
    // in block 0) is not played, so that the tile shows the moment of the cursor.
    const std::int64_t aSauter = std::clamp<std::int64_t>(
        m.offset - stockage::DebutBloc(m.premierBloc), 0, m.attendus);
    voies_.SousVerrou(voie_, [&](TVoie& v) {
      recup->DemarreFichier(m.chemin.c_str(), m.premierBloc, m.unePicture);
      v.PositionMinute = m.seconde * 100.0 / 60.0;
    });
    for (;;) {
      if (Terminated()) return Etape::Terminee;
      std::int32_t pris = 0;
      bool voulu = true, injoignable = false;
      voies_.SousVerrou(voie_, [&](TVoie&) {
        pris = recup->Prend(m.tampon.get() + m.fin, m.capacite - m.fin);
        voulu = recup->Demande != 0;
        injoignable = recup->Injoignable != 0;
      });
      m.fin += pris;
      m.recus += pris;
      if (m.fin > aSauter) break;
      if (!m.unePicture && !Joue(m)) return Etape::Interrompue;
      // The fetcher could not reach the recorder, or gave the file up short.
      if (!voulu || injoignable) {
        Log("Erreur Blocs");
        return Etape::Injoignable;
      }
      if (pris == 0 && Attend(delais_.AttenteBlocs)) return Etape::Terminee;
    }
    m.debut = static_cast<std::int32_t>(aSauter);
  } else {
    const std::int64_t n = std::min<std::int64_t>(m.aLire, kLectureMax);
    const std::size_t lu = m.fichier.Lit(m.offset, m.tampon.get(), static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
    Log(Format("READ %lld(%lld) / %lld (%lld)  / %lld", static_cast<long long>(lu),
               static_cast<long long>(m.offset), static_cast<long long>(n),
               static_cast<long long>(m.L), static_cast<long long>(m.aLire)));
    if (n <= 0 || static_cast<std::int64_t>(lu) != n) return Etape::Absente;
    m.fin = static_cast<std::int32_t>(lu);
    m.lus = n;
  }
  // The minute plays: an earlier failed try of it no longer counts it finished (the display
  // timer would move every tile on as soon as each had failed once, mid-minute).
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

void ThMagnetoVoie::PremiereImageCle(Minute& m) {
  // 13. The first key picture.
  try {
    if (m.codec == kCodecH264 && m.env.ModeDirectX) {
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
}

ThMagnetoVoie::Etape ThMagnetoVoie::ImageSuivante(Minute& m) {
  if (Terminated()) return Etape::Terminee;
  // 1.
  Etape e = Complete(m);
  // 2. (Without a key picture yet it waited for more data: the next pass looks again.)
  if (e == Etape::Suite) e = CleSuivante(m);
  if (e == Etape::Suite && !cleTrouvee_) return Etape::Suite;
  // 3.
  if (e == Etape::Suite && !m.unePicture) e = PauseEtPas(m);
  // 4. to 11.
  if (e == Etape::Suite) e = Decode(m);
  // 12.
  if (e != Etape::Suite) return e;
  if (!m.unePicture && !Joue(m)) {
    if (m.recup != nullptr) voies_.SousVerrou(voie_, [&](TVoie&) { m.recup->ArreteFichier(); });
    return Etape::Interrompue;
  }
  if (m.complete && m.debut >= m.fin) return Etape::FinDonnees;
  return Etape::Suite;
}

ThMagnetoVoie::Etape ThMagnetoVoie::Complete(Minute& m) {
  try {
    if (m.recup != nullptr) {
      if (Attend(1)) return Etape::Terminee;
      bool fini = false, injoignable = false;
      voies_.SousVerrou(voie_, [&](TVoie&) {
        if (m.recup->Remplissage > 0) {
          if (m.capacite - m.fin < m.recup->Remplissage) m.Compacte();
          const std::int32_t pris = m.recup->Prend(m.tampon.get() + m.fin, m.capacite - m.fin);
          m.fin += pris;
          m.recus += pris;
        }
        injoignable = m.recup->Injoignable != 0;
        // The fetcher lost the recorder mid-file: it would start the file again from its first
        // block; what came plays and the minute is asked again instead.
        if (injoignable) m.recup->ArreteFichier();
        fini = m.recup->Demande == 0 && m.recup->Remplissage == 0;
      });
      m.complete = fini;
      // The fetcher stopped before the file's end: the recorder broke the transfer off.
      if (fini && (injoignable || m.recus < m.attendus)) m.coupee = true;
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
    if (m.complete && m.codec == kCodecH264 && !m.finAjoutee && !m.env.ModeDirectX) {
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
  return Etape::Suite;
}

ThMagnetoVoie::Etape ThMagnetoVoie::CleSuivante(Minute& m) {
  if (cleTrouvee_) return Etape::Suite;
  if (m.codec == kCodecMjpeg || (m.codec == kCodecH264 && m.env.ModeDirectX)) {
    cleTrouvee_ = true;
    return Etape::Suite;
  }
  const stockage::ImageCle c =
      stockage::ChercheImageCle(m.codec, m.tampon.get() + m.debut, m.Tenus(), m.alaVolee);
  if (c.position >= 0) {
    m.debut += c.position;
    cleTrouvee_ = true;
    m.premiereH264 = m.codec == kCodecH264;
    Log(Format("++Image Ref trouv\xE9" "e %d / %d", m.debut, m.fin));
    return Etape::Suite;
  }
  if (m.complete) return Etape::FinDonnees;  // no key picture in the rest of the minute
  // Keep only what a later search may still need, and wait for more.
  if (m.codec == kCodecMpeg4 && m.Tenus() > 4) m.debut = m.fin - 4;
  if (m.codec == kCodecH264 && m.Tenus() > kAvanceVideo) m.debut = m.fin - kAvanceVideo / 2;
  const Etape p = Patiente(m, delais_.AttenteDonnees);
  return p == Etape::Suite ? Etape::Suite : p;  // the next pass looks again
}

ThMagnetoVoie::Etape ThMagnetoVoie::PauseEtPas(Minute& m) {
  try {
    bool attend = true;
    while (attend && !Terminated()) {
      bool joue = true, pause = false, pas = false;
      std::int32_t duree = 0, intervalle = 0;
      voies_.SousVerrou(voie_, [&](TVoie& v) {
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
        if (Attend(delais_.Pause)) return Etape::Terminee;
      }
    }
  } catch (...) {
    Log("Exception 10 :");
  }
  return Terminated() ? Etape::Terminee : Etape::Suite;
}

ThMagnetoVoie::Etape ThMagnetoVoie::Decode(Minute& m) {
  // 4.
  m.t1 = plat::dt::SteadyMs();
  if (!(m.codec == kCodecMjpeg && m.env.CodeMosaique != 5)) {
    const double v = Vitesse(m.vitesse);
    if (v != m.vitesse) m.resync = true;
    m.vitesse = v;
  }
  // 5.
  m.intervalle = m.Intervalle();
  voies_.SousVerrou(voie_, [&](TVoie& v) { v.IntervalleImage = m.intervalle; });
  // 6.
  m.Kp = m.K;
  if (m.K > 0) {
    m.K = 0;
    m.T0 = plat::dt::SteadyMs();
  }
  // 7.
  std::int32_t consomme = 0, largeur = 0, hauteur = 0, resultat = -1;
  bool cle = false, publie = false;
  try {
    resultat = DecodeImage(m, m.tampon.get() + m.debut, m.Tenus(), consomme, m.unePicture, cle,
                           largeur, hauteur, publie);
  } catch (...) {
    Log("Exception 11 :");
    resultat = -1;
  }
  if (resultat != 0) return EchecDecodage(m, consomme);
  // 8.
  m.echecs = 0;
  if (!m.env.ModeDirectX && voie_ == 0 && !m.unePicture) {
    try {
      Analyse(m.codec, largeur, hauteur);
    } catch (...) {
      Log("Exception 12 :");
    }
  } else {
    voies_.SousVerrou(voie_, [](TVoie& v) { v.CompteurMouvement = 0; });
  }
  ++m.N;
  ++m.S;
  ++imagesMontrees_;
  if (m.F > 0) {
    ++m.progression;
    voies_.SousVerrou(voie_, [&](TVoie& v) {
      v.PositionMinute =
          static_cast<double>(m.progression + m.P) * 100.0 / static_cast<double>(m.F);
    });
  }
  if (cle && m.codec == kCodecMpeg4) cleTrouvee_ = true;
  // 9. Pace.
  const std::int64_t t2 = plat::dt::SteadyMs();
  std::int64_t attente = m.resync ? m.intervalle - (t2 - m.t1)
                                  : EcheanceImage(m.N + m.Kp, m.D, m.F, m.vitesse) - (t2 - m.T0);
  attente = std::max<std::int64_t>(attente, 1);
  if (m.unePicture) {
    Log("FINI 2");
    return Etape::ImageMontree;
  }
  if (m.N + m.Kp < m.F0 && m.vitesse < 16) {
    if (m.env.CodeMosaique == 5 && attente > delais_.PlafondUneTuile) {
      attente = delais_.PlafondUneTuile;
      Log(Format("Attente-A %lld ms", static_cast<long long>(attente)));
    }
    // Stop or a new Play ends the wait at once.
    const Etape p = Patiente(m, attente);
    if (p != Etape::Suite) return p;
  }
  // 10.
  m.debut += std::max(consomme, 0);
  if (m.debut >= m.fin) {
    m.debut = m.fin = 0;
    Log(Format("FINI--- %lld/%d (%d)", static_cast<long long>(m.N), m.fin, m.debut));
  }
  return Etape::Suite;
}

ThMagnetoVoie::Etape ThMagnetoVoie::EchecDecodage(Minute& m, std::int32_t consomme) {
  // 11. A failure. An incomplete picture whose rest is still to come is only waited for.
  if (consomme <= 0 && !m.complete) {
    const Etape p = Patiente(m, delais_.AttenteDonnees);
    return p;
  }
  if (consomme <= 0 && m.complete) return Etape::FinDonnees;  // what is left holds no picture
  try {
    m.debut += consomme;
    ++m.echecs;
    Log(Format("+++ Erreur %d : %d %d", m.echecs, m.fin, m.debut));
    if (Attend(delais_.EchecDecodage)) return Etape::Terminee;
    if (m.echecs > m.limite) {
      if (!m.env.ModeDirectX && m.mode != ModeMinute::Blocs) cleTrouvee_ = false;
      return Etape::FinDonnees;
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
          if (Attend(delais_.Realignement)) return Etape::Terminee;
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
  return Etape::Suite;
}
