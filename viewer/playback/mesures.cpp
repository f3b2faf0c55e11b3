/*
 * Replays recorded measure lines in step with the playback position and shows them, like live
 * ones, in a window over the tile. Execute chooses the source (film, comparison side or the
 * channel's own cursor), and Rejoue holds each line until its time, writes it to a numbered
 * temporary file and posts that number. The window's message handler rebuilds the file name from
 * the number, puts the text on its line of the memo and deletes the file. Live measures take the
 * same path through another message and a file per camera. The thread works from snapshots of the
 * channel record taken under its lock.
 */
#include "viewer/playback/mesures.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/playback_events.h"
#include "viewer/core/window_messages.h"
#include "viewer/playback/fenetres_texte.h"
#include "viewer/playback/query_client.h"
#include "viewer/playback/th_magneto_son.h"  // CheminMinute, RemplaceExtension3

namespace {

constexpr std::size_t kTexteMesureMax = 1500;
constexpr std::size_t kTexteFenetreMax = 1400;
constexpr std::size_t kTexteMemoMax = 5000;
constexpr int kCompteurMax = 9999;

}  // namespace

// Fields are time in milliseconds, value and text, each closed by a semicolon. "12500;3;Net 40;"
// gives Temps 12500, Valeur 3, Texte "Net 40" and Complete true; without the last semicolon
// Complete stays false and Rejoue skips the line.
LigneMesure DecoupeLigneMesure(std::string_view ligne) {
  LigneMesure l;
  const std::size_t p1 = ligne.find(';');
  std::string temps(ligne.substr(0, std::min<std::size_t>(p1, 10)));
  l.Temps = std::atoll(temps.c_str());
  if (p1 == std::string_view::npos) return l;
  const std::size_t p2 = ligne.find(';', p1 + 1);
  const std::string valeur(ligne.substr(
      p1 + 1,
      std::min<std::size_t>((p2 == std::string_view::npos ? ligne.size() : p2) - p1 - 1, 20)));
  l.Valeur = std::atoi(valeur.c_str());
  // A value below 1 makes the window clear its memo, so no text field is needed: "5000;0" is
  // already complete. A value that is not a number reads as 0 and lands here too.
  if (l.Valeur < 1) {
    // (Not = " ": g++ 12 at -O2 warns of an overlap in that copy, falsely, GCC PR 105329.)
    l.Texte.assign(1, ' ');
    l.Complete = true;
    return l;
  }
  if (p2 == std::string_view::npos) return l;
  const std::size_t p3 = ligne.find(';', p2 + 1);
  if (p3 == std::string_view::npos) return l;
  l.Texte = std::string(ligne.substr(p2 + 1, std::min(p3 - p2 - 1, kTexteMesureMax)));
  l.Complete = true;
  return l;
}

std::string FichierMesuresLecture(const std::string& repDonnees, int voie, int compteur) {
  return plat::text::Format("%.200s\\mesures_mag_%d_%d.tmp", repDonnees.c_str(), voie, compteur);
}

std::string FichierMesuresDirect(const std::string& repDonnees, int idCamera) {
  return plat::text::Format("%.200s\\mesures_%d.tmp", repDonnees.c_str(), idCamera);
}

// ---- ThMagnetoMesures ---------------------------------------------------------------------

ThMagnetoMesures::ThMagnetoMesures(bool suspendu, int voie, TJeuVoies& voies,
                                   TLectureMagneto& lecture, const TModeleSites& sites,
                                   const TDelaisViewer& delaisViewer,
                                   LecteurEnvironnementLecture env,
                                   const DelaisMagnetoMesures& delais)
    : plat::Thread(suspendu),
      voie_(voie),
      voies_(voies),
      lecture_(lecture),
      sites_(sites),
      delaisViewer_(delaisViewer),
      environnement_(std::move(env)),
      delais_(delais) {}

// The order matters: the end is requested first, then the thread is woken from its idle wait to
// see it, and it is joined before the members it uses are destroyed.
ThMagnetoMesures::~ThMagnetoMesures() {
  Terminate();
  voies_.ReveilleLecture(voie_);
  WaitFor();
}

// Copies in one go what a pass needs, so that the lock is not held during file reads or waits. On
// false, e is left untouched.
bool ThMagnetoMesures::LitEtat(Etat& e) {
  if (voies_.Verrou(voie_) != 0) return false;
  const TVoie& v = voies_[voie_];
  e.actif = v.LectureActive != 0 && v.NbMesures > 0;
  e.pause = v.LecturePause != 0;
  e.pas = v.TicketSuivant != 0;
  e.comparaison = v.Comparaison != 0;
  e.idCamera = v.IdCamera;
  e.film = plat::text::FieldText(v.CheminPlan).substr(0, 300);
  e.racine = plat::text::FieldText(v.RacineEnregistrement);
  e.hote = plat::text::FieldText(v.Hote);
  e.port = v.Port;
  voies_.Libere(voie_);
  return true;
}

bool ThMagnetoMesures::Actif(const Etat& e) const {
  return e.actif;
}

std::int64_t ThMagnetoMesures::SecondeCourante(int cas, const EnvironnementLecture& env) {
  if (cas == 1) return env.SecondeFilm[voie_ <= 1 ? voie_ : 0];
  if (cas == 2) return env.CurseurCote[voie_ <= 1 ? voie_ : 0].Seconde;
  // If the cursor cannot be copied, c stays zeroed and second 0 is returned, so later lines just
  // wait for another turn.
  TCurseurMagneto c{};
  CopieCurseurMagneto(lecture_, c);
  return c.Seconde;
}

bool ThMagnetoMesures::MemeMinute(int cas, const TCurseurMagneto& cle) {
  TCurseurMagneto c{};
  if (cas == 2) {
    c = environnement_().CurseurCote[voie_ <= 1 ? voie_ : 0];
  } else if (cas == 4) {
    CopieCurseurMagneto(lecture_, c);
  } else {
    // A film has no cursor minute to leave, so its replay is never ended by this test.
    return true;
  }
  return std::strcmp(c.Date, cle.Date) == 0 && c.Heure == cle.Heure && c.Minute == cle.Minute;
}

void ThMagnetoMesures::Execute() {
  if (SleepOrTerminated(delais_.Demarrage)) return;
  if (voie_ < 0 || voie_ > 15) return;
  while (!Terminated()) {
    // Idle until the tile plays a camera with measuring points: the playback count is read before
    // the look, so that a change made after it ends the wait at once.
    const std::uint64_t vu = voies_.CompteLecture(voie_);
    if (SleepOrTerminated(delais_.Inactif)) return;
    if (ArretGeneralDemande()) return;
    Etat e;
    if (!LitEtat(e)) continue;
    if (!Actif(e)) {
      voies_.AttendLecture(voie_, vu, delais_.Veille, [this] { return Terminated(); });
      continue;
    }
    // Forgetting the minute here lets a playback that was stopped and started again replay the
    // same minute.
    cleChargee_ = false;
    while (!Terminated()) {
      if (SleepOrTerminated(delais_.Tour)) return;
      if (ArretGeneralDemande()) return;
      if (!LitEtat(e) || !Actif(e)) break;
      const EnvironnementLecture env = environnement_();
      int cas = 4;
      if (e.comparaison) {
        // Besides skipping channels that are no comparison side, this keeps voie_ within the
        // two-entry side arrays indexed below.
        if (voie_ > 1) continue;  // film mode on another channel: nothing
        cas = env.FilmCote[voie_] ? 1 : 2;
      }
      std::string chemin;
      std::int64_t depart = 0;
      TCurseurMagneto cle{};
      if (cas == 1) {
        // A shorter name cannot hold a dot and three-letter extension to replace.
        if (e.film.size() < 4) {
          if (SleepOrTerminated(delais_.Absent)) return;
          continue;
        }
        // A film is not tied to a minute: its file is read again whenever Rejoue returns, and the
        // current second makes lines already passed be skipped.
        depart = env.SecondeFilm[voie_];
        chemin = RemplaceExtension3(e.film, "msr");
      } else {
        if (cas == 2) {
          cle = env.CurseurCote[voie_];
        } else {
          CopieCurseurMagneto(lecture_, cle);
        }
        if (cleChargee_ && std::strcmp(cle.Date, cle_.Date) == 0 && cle.Heure == cle_.Heure &&
            cle.Minute == cle_.Minute) {
          continue;
        }
        // Noted before the file is read, so the minute is replayed once. It comes round again only
        // after the cursor has shown another minute or this loop has been left.
        cle_ = cle;
        cleChargee_ = true;
        depart = cle.Seconde;
        // For a comparison side showing recordings, CheminPlan holds the root folder rather than a
        // film's path.
        chemin = CheminMinute(cas == 2 ? e.film.c_str() : e.racine.c_str(), cle, "msr");
      }
      // Remote recordings are first fetched into this channel's temporary file, which is then the
      // one replayed; a film is opened by its own path.
      if (!env.LectureLocale && cas != 1) {
        RecupereFichier(delaisViewer_, sites_, chemin, kFichierMesures, voie_, e.hote, e.port, 0);
        chemin = FichierTemporaireMagneto(kFichierMesures, voie_);
      }
      Rejoue(cas, chemin, depart, cle);
    }
  }
}

void ThMagnetoMesures::Rejoue(int cas, const std::string& chemin, std::int64_t depart,
                              const TCurseurMagneto& cle) {
  std::string octets;
  if (!LitFichierComplet(chemin, octets)) {
    // Slows down the next attempt when there is no file, as the caller loops straight back.
    SleepOrTerminated(delais_.Absent);
    return;
  }
  std::size_t position = 0;
  // position moves just past a line break that was found, so it cannot exceed the size and the
  // unsigned subtraction cannot wrap.
  while (octets.size() - position >= 13) {
    Etat e;
    if (Terminated() || ArretGeneralDemande()) return;
    if (LitEtat(e) && !Actif(e)) return;
    if (!MemeMinute(cas, cle)) return;
    const std::size_t fin = octets.find("\r\n", position);
    // A last line without its line break is taken as unfinished and ends the replay.
    if (fin == std::string::npos) return;
    const std::string_view ligne(octets.data() + position, fin - position);
    position = fin + 2;
    if (ligne.size() + 2 < 7) continue;
    const LigneMesure l = DecoupeLigneMesure(ligne);
    // Wait for the line's time (and while paused and not stepping).
    for (;;) {
      if (Terminated() || ArretGeneralDemande()) return;
      if (!LitEtat(e)) continue;
      if (!Actif(e) || !MemeMinute(cas, cle)) return;
      const std::int64_t maintenant = SecondeCourante(cas, environnement_()) * 1000;
      // The position is in whole seconds, so a line at 12500 waits through 12000 and goes out at
      // 13000. A step lets a line through a pause, but not ahead of its time.
      if (l.Temps <= maintenant && !(e.pause && !e.pas)) break;
      if (SleepOrTerminated(delais_.Tour)) return;
    }
    // Starting at second 30, a line at 29900 is dropped and one at 30000 is shown.
    if (l.Temps < depart * 1000) continue;
    if (!l.Complete) continue;
    // Each line gets its own file, so one the window has not read yet is not overwritten until the
    // number has gone through 0 to 9999.
    compteur_ = compteur_ >= kCompteurMax ? 0 : compteur_ + 1;
    const std::string fichier = FichierMesuresLecture(Dossiers.RepDonnees, voie_, compteur_);
    std::FILE* f = std::fopen(plat::paths::Local(fichier).c_str(), "wb");
    if (f == nullptr) continue;
    // For camera 12 and value 3 the file holds "KP9_MESURES;12;3;Net 40;". The closing semicolon
    // is required, since the window ignores a record without it.
    const std::string texte =
        plat::text::Format("KP9_MESURES;%d;%d;", e.idCamera, l.Valeur) + l.Texte + ";";
    std::fwrite(texte.data(), 1, texte.size(), f);
    std::fclose(f);
    // Posted only once the file is closed, so the window finds it complete.
    PosteMessageFenetre(IdsMessages.OrvaleKp9WM_MAG_MESURES, 0, compteur_);
    if (SleepOrTerminated(delais_.ApresMessage)) return;
    if (voies_.Verrou(voie_) == 0) {
      TVoie& v = voies_[voie_];
      // Only a line that was posted uses up the step; the skips above move on to the next line
      // with the request still set.
      if (v.TicketSuivant) {
        v.TicketSuivant = 0;
        v.LecturePause = 1;  // a step shows one measure line
      }
      voies_.Libere(voie_);
    }
  }
}

// ---- TDMesures ----------------------------------------------------------------------------

TDMesures::TDMesures(QWidget* owner, TJeuVoies& voies, THorlogeFenetre horloge)
    : plat::Form(owner), voies_(voies), horloge_(std::move(horloge)) {
  setObjectName("DMesures");
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  resize(488, 281);
  setStyleSheet("QDialog#DMesures { background-color: #00170a; }");  // colour 661248
  auto* pile = new QVBoxLayout(this);
  pile->setContentsMargins(0, 0, 0, 0);
  auto nouveau = [&](const char* nom) {
    auto* m = new plat::Memo(this);
    m->setObjectName(nom);
    m->setReadOnly(true);
    QFont police("Courier New");
    police.setBold(true);
    police.setPixelSize(13);
    m->setFont(police);
    m->setStyleSheet("background-color: #dfdfdf;");  // 14671839
    m->setFrameStyle(0);
    pile->addWidget(m);
    return m;
  };
  // Memo1 receives live measures and Memo2 replayed ones; MemoTmp stays hidden and serves as a
  // work area for editing lines.
  Memo1 = nouveau("Memo1");
  Memo2 = nouveau("Memo2");
  MemoTmp = nouveau("MemoTmp");
  Memo2->hide();
  MemoTmp->hide();
  TimerInit = new QTimer(this);
  TimerInit->setObjectName("TimerInit");
  TimerInit->setInterval(1500);
  connect(TimerInit, &QTimer::timeout, this, [this] { TimerInitTimer(); });
  // The final look depends on index_ and the player mode, which are read when the timer fires and
  // not here.
  TimerInit->start();
  messages_ = std::make_unique<FenetreMessages>("DMesures", this);
  auto ajoute = [this](std::uint32_t id) {
    messages_->Table().Ajoute(id, [this, id](std::uint32_t w, std::int32_t l) {
      return ApplicationEvents1Message(id, w, l);
    });
  };
  ajoute(IdsMessages.OrvaleKp9WM_NEW_MESURES);
  ajoute(IdsMessages.OrvaleKp9WM_MAG_MESURES);
}

TDMesures::~TDMesures() {
  // The shared window table would otherwise keep a pointer to a destroyed window, which its
  // partner uses to hide or raise it.
  for (auto*& f : FenetresLecture.FenetresMesures) {
    if (f == this) f = nullptr;
  }
}

bool TDMesures::Filtre(bool live) {
  if (modeLecteur_ && !live) return true;
  const std::int64_t maintenant = horloge_();
  if (!premierMessage_) {
    const std::int64_t ecart = maintenant - dernierMessage_;
    // Messages 1 to 19 ms after the last accepted one are dropped, while one in the same
    // millisecond passes. A dropped message does not move the reference: with arrivals at 0, 10
    // and 25, the second is dropped and the third accepted.
    if (ecart >= 1 && ecart <= 19) return false;
  }
  premierMessage_ = false;
  dernierMessage_ = maintenant;
  return true;
}

bool TDMesures::ApplicationEvents1Message(std::uint32_t msg, std::uint32_t wParam,
                                          std::int32_t lParam) {
  (void)wParam;
  if (msg == 0) return false;
  if (msg != IdsMessages.OrvaleKp9WM_NEW_MESURES && msg != IdsMessages.OrvaleKp9WM_MAG_MESURES)
    return false;
  if (modeLecteur_ && index_ != 1) return true;
  const bool live = msg == IdsMessages.OrvaleKp9WM_NEW_MESURES;
  if (!Filtre(live)) return true;
  if (index_ < 1 || index_ > 16) return true;  // background windows ignore the messages
  if (live) {
    const int camera = voies_[index_ - 1].IdCamera;
    ChargeMesuresFenetre(FichierMesuresDirect(Dossiers.RepDonnees, camera), Memo1);
  } else {
    // Window n shows channel n - 1, and lParam is the file number that Rejoue posted.
    ChargeMesuresFenetre(FichierMesuresLecture(Dossiers.RepDonnees, index_ - 1, lParam), Memo2);
  }
  return true;
}

std::string TDMesures::TexteMemo(const plat::Memo* memo) {
  std::string texte;
  for (int i = 0; i < memo->LineCount(); ++i) {
    if (i > 0) texte += "\r\n";
    texte += memo->Line(i);
  }
  return texte;
}

// Rebuilds the lines that TexteMemo joined. Empty text leaves no line at all, whereas text ending
// in a line break gives an empty last line.
void TDMesures::FixeTexteMemo(plat::Memo* memo, const std::string& texte) {
  memo->Clear();
  std::size_t debut = 0;
  if (texte.empty()) return;
  for (;;) {
    const std::size_t fin = texte.find("\r\n", debut);
    memo->AddLine(texte.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
    if (fin == std::string::npos) break;
    debut = fin + 2;
  }
}

// Shows the last well-formed record of the file, as each one found replaces the one before. False
// means that the file could not be read or held no such record.
bool TDMesures::ChargeMesuresFenetre(const std::string& fichier, plat::Memo* memo) {
  std::string octets;
  if (!LitFichierComplet(fichier, octets)) return false;
  bool trouve = false;
  int indexLigne = 0;
  std::string texte;
  std::size_t debut = 0;
  while (debut < octets.size()) {
    std::size_t fin = octets.find('\n', debut);
    std::string ligne =
        octets.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
    debut = fin == std::string::npos ? octets.size() : fin + 1;
    while (!ligne.empty() && (ligne.back() == '\r' || ligne.back() == '\n')) ligne.pop_back();
    ligne = ligne.substr(0, 1500);
    const std::size_t p0 = ligne.find("KP9_MESURES;");
    if (p0 == std::string::npos) continue;
    // 12 is the length of the "KP9_MESURES;" marker, so the search starts at the camera id and p1
    // is the semicolon after it.
    const std::size_t p1 = ligne.find(';', p0 + 12);  // after the camera id
    if (p1 == std::string::npos) continue;
    const std::size_t p2 = ligne.find(';', p1 + 1);
    if (p2 == std::string::npos) continue;
    const std::size_t p3 = ligne.find(';', p2 + 1);
    if (p3 == std::string::npos) continue;
    indexLigne =
        std::atoi(ligne.substr(p1 + 1, std::min<std::size_t>(p2 - p1 - 1, 20)).c_str()) - 1;
    texte = ligne.substr(p2 + 1, std::min(p3 - p2 - 1, kTexteFenetreMax));
    trouve = true;
  }
  if (trouve) {
    // The value is a line number counted from 1, so 0 or less arrives here as a negative index and
    // means clear.
    if (indexLigne < 0) {
      memo->Clear();
    } else {
      FixeTexteMemo(MemoTmp, TexteMemo(memo).substr(0, kTexteMemoMax));
      std::vector<std::string> lignes = MemoTmp->Lines();
      if (indexLigne < static_cast<int>(lignes.size())) {
        lignes[static_cast<std::size_t>(indexLigne)] = texte;
      } else {
        while (static_cast<int>(lignes.size()) < indexLigne) lignes.push_back(" ");
        // With two lines shown and value 5, the index is 4: two blank lines are added first, and
        // the text becomes the fifth line.
        lignes.push_back(texte);
      }
      MemoTmp->Clear();
      for (const auto& l : lignes) MemoTmp->AddLine(l);
      FixeTexteMemo(memo, TexteMemo(MemoTmp).substr(0, kTexteMemoMax));
    }
  }
  // The file is deleted even when no record was valid.
  plat::paths::DeleteFile(fichier);
  return trouve;
}

void TDMesures::TimerInitTimer() {
  TimerInit->stop();
  // The player uses only window 1 and its backdrop 17, so the others hide themselves.
  if (modeLecteur_ && index_ != 1 && index_ != 17) {
    hide();
    return;
  }
  if (index_ > 16) {
    // Until this is set, SetAlphaBlendValue only stores its value, which is then applied on the
    // next line.
    alphaBlend_ = true;
    setWindowOpacity(alpha_ / 255.0);
  } else {
    // The memos' background becomes see-through over the tile.
    Memo1->setStyleSheet("background: transparent; color: white;");
    Memo2->setStyleSheet("background: transparent; color: white;");
    setAttribute(Qt::WA_TranslucentBackground);
    if (isVisible()) raise();
  }
}

void TDMesures::SetAlphaBlendValue(int valeur) {
  // Qt takes an opacity from 0 to 1, so the value is held to 0..255 first: 300 becomes 255 and
  // gives 1.0.
  alpha_ = std::clamp(valeur, 0, 255);
  if (alphaBlend_) setWindowOpacity(alpha_ / 255.0);
}

void TDMesures::FormCloseQuery(bool& canClose) {
  // Closing only hides the window, together with its backdrop, so both stay in the table and can
  // be shown again.
  canClose = false;
  hide();
  if (index_ >= 1 && index_ <= 16 && FenetresLecture.FenetresMesures[index_ + 16] != nullptr) {
    FenetresLecture.FenetresMesures[index_ + 16]->hide();
  }
}

void TDMesures::changeEvent(QEvent* event) {
  plat::Form::changeEvent(event);
  // Activating a backdrop would bring it in front of its text, so the text window is raised again:
  // backdrop 19 raises window 3.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && index_ > 16 && isVisible() &&
      FenetresLecture.FenetresMesures[index_ - 16] != nullptr) {
    FenetresLecture.FenetresMesures[index_ - 16]->raise();
  }
}
