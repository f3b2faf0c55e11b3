/*
 * Replays recorded cash register tickets in step with video playback, and shows both replayed and
 * live tickets in floating windows. A thread per tile walks the records of the minute being
 * played, writes each due ticket to a file named after its register, then posts a message. The
 * window whose number is that register reads the file, splits it into records, fills its playback
 * controls and deletes the file. Live tickets take the same path through their own message and
 * controls. The thread reads tile state under the tile's lock and guards its register list with a
 * mutex, while the windows find one another through FenetresLecture.FenetresLEO.
 */
#include "viewer/playback/caisses_leo.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/forms/memo.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/qs_bouton.h"  // ColorToQColor
#include "suite/etat_processus.h"
#include "suite/folders.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/playback_events.h"
#include "viewer/core/window_messages.h"
#include "viewer/playback/environnement_lecture.h"
#include "viewer/playback/fenetres_texte.h"
#include "viewer/playback/query_client.h"
#include "viewer/playback/th_magneto_son.h"  // CheminMinute

using plat::text::Format;

TFenetresLecture FenetresLecture;
static const TInscriptionEtat InscriptionFenetresLecture{FenetresLecture};
// Windows are indexed by their number from 1, so the array needs one slot more than there are
// windows; slot 0 stands for no window.
static_assert(std::size(TFenetresLecture{}.FenetresLEO) == kNbFenetresCaisses + 1);

namespace {

QString Q(const std::string& cp1252) {
  return plat::text::ToQString(cp1252);
}

// The font of a control takes a line style: colour, bold, strike-out.
void AppliqueStyle(QWidget* w, std::int32_t couleur, bool gras, bool barre) {
  QFont f = w->font();
  f.setBold(gras);
  f.setStrikeOut(barre);
  w->setFont(f);
  QPalette p = w->palette();
  // Labels draw their text with the WindowText role and text editing widgets with Text, so both
  // are set to let one function serve either kind.
  p.setColor(QPalette::WindowText, ColorToQColor(couleur));
  p.setColor(QPalette::Text, ColorToQColor(couleur));
  w->setPalette(p);
}

// The lines are joined by CR LF with none after the last, so putting the text back does not add an
// empty line.
std::string TexteMemo(const plat::Memo* m) {
  std::string t;
  for (int i = 0; i < m->LineCount(); ++i) {
    if (i > 0) t += "\r\n";
    t += m->Line(i);
  }
  return t;
}

// An empty text leaves the area with no line added, rather than with one blank line.
void FixeTexteMemo(plat::Memo* m, const std::string& texte) {
  m->Clear();
  if (!texte.empty()) m->AddLine(texte);
}

}  // namespace

// One file per register: each replayed ticket overwrites the one before, so the window has to read
// it before the next is written.
std::string FichierCaisseLecture(int registre) {
  return Format("%.200s\\caisse_mag%d.tmp", Dossiers.RepDonnees.c_str(), registre);
}

// The sequence number in the name keeps successive live tickets of a register in separate files.
std::string FichierCaisseDirect(int registre, int sequence) {
  return Format("%.200s\\caisse%d_%d.tmp", Dossiers.RepDonnees.c_str(), registre, sequence);
}

std::string FichierPlacementCaisse(int registre) {
  return Format("%.200s\\caisse%d.ini", Dossiers.RepDonnees.c_str(), registre);
}

std::int32_t NombreChamp6(std::string_view champ) {
  // Seven zeroed bytes for at most six characters: the terminator that atoi needs is always there.
  // "000450" gives 450 and "12 abc" gives 12.
  char t[7] = {};
  const std::size_t n = std::min<std::size_t>(champ.size(), 6);
  for (std::size_t i = 0; i < n && champ[i] != '\0'; ++i) t[i] = champ[i];
  return std::atoi(t);
}

TEnregistrementCai LitEnregistrementCai(std::string_view fichier, std::size_t position) {
  TEnregistrementCai e;
  // Without 12 bytes left for the two fields the record stays at zero time and zero length, which
  // RejoueMinute treats as a record without text.
  if (position + 12 > fichier.size()) return e;
  e.Temps = NombreChamp6(fichier.substr(position, 6));
  e.Longueur = NombreChamp6(fichier.substr(position + 6, 6));
  return e;
}

// Cuts at each separator and reads fixed offsets: register at 0, style at 15, kind at 19, text
// from 20. A record starting "000007", then 9 bytes, "ABCD", "2" and "Hello" plus one last
// character gives register 7, style "ABCD", kind 2 and text "Hello".
std::vector<TTicketLEO> DecoupeTickets(std::string_view octets) {
  std::vector<TTicketLEO> tickets;
  std::size_t debut = 0;
  for (;;) {
    const std::size_t sep = octets.find(kSeparateurTicket, debut);
    if (sep == std::string_view::npos) break;
    const std::string_view r = octets.substr(debut, sep - debut);
    // Moved on before the length test, so that skipping a short record cannot read it again.
    debut = sep + 1;
    // A record too short for its fields holds no text: passed over.
    if (r.size() < 20) continue;
    TTicketLEO t;
    t.Registre = NombreChamp6(r.substr(0, 6));
    t.Style = std::string(r.substr(15, 4));
    t.Genre = r[19] >= '1' && r[19] <= '4' ? r[19] - '0' : 0;
    // The text stops before the character that precedes the separator.
    const std::string_view texte = r.substr(20, kTailleTicketMax);
    // A record of exactly 20 bytes has an empty text, and the test keeps size() - 1 from wrapping
    // round. For ticket lines the character dropped is the final LF; the CR left in place still
    // ends the last line for AfficheLignes.
    t.Texte = std::string(texte.substr(0, texte.empty() ? 0 : texte.size() - 1));
    tickets.push_back(std::move(t));
  }
  return tickets;
}

TPlacementCaisse LitPlacementCaisse(int registre) {
  TPlacementCaisse p;
  std::ifstream f(plat::paths::Local(FichierPlacementCaisse(registre)), std::ios::binary);
  if (!f) return p;
  // The order is that of the lines in the file, height before width, and must match
  // EcritPlacementCaisse. Fields whose line is missing keep their defaults; atoi stops at the CR
  // that getline leaves.
  int* champs[4] = {&p.Left, &p.Top, &p.Height, &p.Width};
  std::string ligne;
  for (int* champ : champs) {
    if (!std::getline(f, ligne)) break;
    *champ = std::atoi(ligne.substr(0, 300).c_str());
  }
  return p;
}

bool EcritPlacementCaisse(int registre, const TPlacementCaisse& p) {
  std::FILE* f = std::fopen(plat::paths::Local(FichierPlacementCaisse(registre)).c_str(), "wb");
  if (f == nullptr) return false;
  std::fprintf(f, "%d\r\n%d\r\n%d\r\n%d\r\n", p.Left, p.Top, p.Height, p.Width);
  // Buffered text may reach the disk only at the close, so its result decides whether the write
  // succeeded.
  return std::fclose(f) == 0;
}

// ---- ThMagnetoCaisse ------------------------------------------------------------------------

ThMagnetoCaisse::ThMagnetoCaisse(bool suspendu, int tuile, TJeuVoies& voies,
                                 TLectureMagneto& lecture, const TModeleSites& sites,
                                 const TDelaisViewer& delaisViewer, LecteurEnvironnementLecture env,
                                 const DelaisMagnetoCaisse& delais)
    : plat::Thread(suspendu),
      tuile_(tuile),
      voies_(voies),
      lecture_(lecture),
      sites_(sites),
      delaisViewer_(delaisViewer),
      environnement_(std::move(env)),
      delais_(delais) {}

ThMagnetoCaisse::~ThMagnetoCaisse() {
  // The order matters: the stop flag is set first, so that the thread woken from AttendLecture
  // finds it; the wait then ends before the members that Execute uses are destroyed.
  Terminate();
  voies_.ReveilleLecture(tuile_);
  WaitFor();
}

std::vector<std::int32_t> ThMagnetoCaisse::CaissesSuiviesCopie() const {
  std::lock_guard<std::mutex> g(mutexSuivies_);
  return std::vector<std::int32_t>(CaissesSuivies, CaissesSuivies + NbCaissesSuivies);
}

// Copies what the thread needs while holding the tile's lock, so that slow work such as file
// access runs without it. False means the lock was not obtained and e is unchanged; callers try
// again.
bool ThMagnetoCaisse::LitEtat(Etat& e) const {
  if (voies_.Verrou(tuile_) != 0) return false;
  const TVoie& v = voies_[tuile_];
  e.joue = v.LectureActive != 0;
  e.pause = v.LecturePause != 0;
  e.pas = v.TicketSuivant != 0;
  e.comparaison = v.Comparaison != 0;
  e.leo = v.BlocLEO;
  e.racine = plat::text::FieldText(v.RacineEnregistrement);
  e.hote = plat::text::FieldText(v.Hote);
  e.port = v.Port;
  voies_.Libere(tuile_);
  return true;
}

// Looks only at lower tiles, so when several tiles play the same register the lowest one posts its
// tickets and the window does not get them twice. A tile whose lock cannot be had is passed over.
bool ThMagnetoCaisse::CaisseSuivieAilleurs(std::int32_t r) const {
  for (int t = 0; t < tuile_ && t < kNbTuilesMax; ++t) {
    if (voies_.Verrou(t) != 0) continue;
    const TVoie& v = voies_[t];
    bool suivie = false;
    if (v.LectureActive) {
      const int nb = std::clamp<int>(v.BlocLEO.Nb, 0, kNbMaxEntreesBloc);
      for (int i = 0; i < nb && !suivie; ++i) suivie = v.BlocLEO.Caisses[i].CodeCaisse == r;
    }
    voies_.Libere(t);
    if (suivie) return true;
  }
  return false;
}

// Keeps at most five registers, in the order of the block, leaving out those a lower tile handles.
// With 3, 7 and 9 in the block and 7 playing on a lower tile, the list becomes 3, 9.
void ThMagnetoCaisse::SuitCaisses(const Etat& e) {
  std::int32_t suivies[5] = {};
  std::int32_t nb = 0;
  const int n = std::clamp<int>(e.leo.Nb, 0, kNbMaxEntreesBloc);
  for (int i = 0; i < n && nb < 5; ++i) {
    const std::int32_t r = e.leo.Caisses[i].CodeCaisse;
    if (!CaisseSuivieAilleurs(r)) suivies[nb++] = r;
  }
  // The mutex is taken only to publish the finished list, so it is never held while
  // CaisseSuivieAilleurs takes tile locks.
  std::lock_guard<std::mutex> g(mutexSuivies_);
  NbCaissesSuivies = nb;
  std::copy(suivies, suivies + 5, CaissesSuivies);
}

bool ThMagnetoCaisse::Suivie(std::int32_t r) const {
  std::lock_guard<std::mutex> g(mutexSuivies_);
  for (int i = 0; i < NbCaissesSuivies; ++i) {
    if (CaissesSuivies[i] == r) return true;
  }
  return false;
}

// The outer loop waits for a tile that plays a camera with registers; the inner one loads one
// minute at a time and hands it to RejoueMinute, which returns when the cursor leaves that minute.
// Each wait that reports a stop request ends the thread.
void ThMagnetoCaisse::Execute() {
  if (SleepOrTerminated(delais_.Demarrage)) return;
  if (tuile_ < 0 || tuile_ >= kNbTuilesMax) return;
  TMinuteRejouee minute;
  while (!Terminated()) {
    // Idle until the tile plays a camera with tills: the playback count is read before
    // the look, so that a change made after it ends the wait at once.
    const std::uint64_t vu = voies_.CompteLecture(tuile_);
    if (SleepOrTerminated(delais_.Inactif)) return;
    if (ArretGeneralDemande()) return;
    Etat e;
    if (!LitEtat(e)) continue;
    if (!e.joue || e.leo.Nb < 1) {
      voies_.AttendLecture(tuile_, vu, delais_.Veille, [this] { return Terminated(); });
      continue;
    }
    // No tickets are replayed while the tile is in comparison mode; the state is looked at again
    // after a delay.
    if (e.comparaison) {
      if (SleepOrTerminated(delais_.Prete)) return;
      continue;
    }
    minute.Oublie();
    // The list is built once here and kept until the inner loop ends. If it comes out empty, that
    // loop breaks at once and the outer one builds it again, so a register released by a lower
    // tile is picked up later.
    SuitCaisses(e);
    while (!Terminated()) {
      if (SleepOrTerminated(delais_.Tour)) return;
      if (ArretGeneralDemande()) return;
      if (!LitEtat(e)) continue;
      {
        std::lock_guard<std::mutex> g(mutexSuivies_);
        if (!e.joue || NbCaissesSuivies == 0) break;
      }
      TCurseurMagneto c{};
      if (!CopieCurseurMagneto(lecture_, c) || !minute.ALire(c)) continue;
      std::string chemin = CheminMinute(e.racine.c_str(), c, "cai");
      // When playback is not local, the minute's file is first fetched into a temporary file named
      // with the tile number, and that copy is read instead.
      if (!environnement_().LectureLocale) {
        RecupereFichier(delaisViewer_, sites_, chemin, kFichierCaisse, tuile_, e.hote, e.port, 0);
        chemin = FichierTemporaireMagneto(kFichierCaisse, tuile_);
      }
      std::string octets;
      if (!LitFichierComplet(chemin, octets)) {
        // The minute is reported as missed and the thread pauses, so that an absent file is not
        // asked for on every turn.
        minute.Manquee();
        if (SleepOrTerminated(delais_.Absent)) return;
        continue;
      }
      RejoueMinute(octets, minute.Depart(), c);
    }
  }
}

// Walks the records in file order, staying on one until the cursor reaches its time. A header
// "012500" "000045" means 12,500 ms and 45 bytes: it falls due when the cursor shows second 13,
// and the next record starts 12 + 45 = 57 bytes further on. State and cursor are read afresh on
// each pass, so stopping or jumping takes effect between tickets.
void ThMagnetoCaisse::RejoueMinute(const std::string& octets, std::int32_t depart,
                                   const TCurseurMagneto& cle) {
  const std::int64_t longueur = static_cast<std::int64_t>(octets.size());
  std::int64_t position = 0;
  // The lengths are signed so that a file under 12 bytes gives a negative limit and no pass at
  // all.
  while (position < longueur - 12) {
    Etat e;
    if (Terminated() || ArretGeneralDemande()) return;
    if (!LitEtat(e)) continue;
    {
      std::lock_guard<std::mutex> g(mutexSuivies_);
      if (!e.joue || NbCaissesSuivies == 0) return;
    }
    TCurseurMagneto c{};
    if (!CopieCurseurMagneto(lecture_, c)) continue;
    // The cursor has moved to another minute, so the rest of these records no longer applies and
    // Execute loads the new one.
    if (!MemeMinuteCurseur(c, cle)) return;
    const TEnregistrementCai r = LitEnregistrementCai(octets, static_cast<std::size_t>(position));
    // Not yet due, or paused without a step to the next ticket: the same record again.
    if (static_cast<std::int64_t>(c.Seconde) * 1000 < r.Temps || (e.pause && !e.pas)) {
      if (SleepOrTerminated(delais_.Tour)) return;
      continue;
    }
    // Moving past the header alone guarantees progress even when the length field is zero,
    // negative or not a number.
    if (r.Longueur <= 0) {
      position += 12;
      continue;
    }
    // The last record is cut short: its text would run past the end of the buffer.
    if (position + r.Longueur + 12 > longueur) return;
    // Tickets from before the second where playback entered the minute are skipped, not shown
    // late. With a start at second 10, a record at 9,800 ms is passed over. Texts too short to
    // hold the fixed fields are skipped as well.
    if (r.Temps < static_cast<std::int64_t>(depart) * 1000 || r.Longueur < kTailleTicketMin) {
      position += r.Longueur + 12;
      continue;
    }
    const std::string_view ticket(octets.data() + position + 12,
                                  static_cast<std::size_t>(r.Longueur));
    const std::int32_t registre = NombreChamp6(ticket.substr(0, 6));
    if (Suivie(registre)) {
      std::FILE* f =
          std::fopen(plat::paths::Local(FichierCaisseLecture(registre)).c_str(), "wb");
      if (f != nullptr) {
        std::fwrite(ticket.data(), 1, ticket.size(), f);
        // DecoupeTickets takes only text that a separator follows, and the recorded ticket has
        // none of its own.
        std::fputc(kSeparateurTicket, f);
        // The file is closed before the message is posted, because the window opens and deletes it
        // on receipt.
        std::fclose(f);
        PosteMessageFenetre(IdsMessages.OrvaleKp9WM_MAG_CAISSES,
                            static_cast<std::uint32_t>(registre), 0);
        ++postes_;
      }
      // Leaves the window time to take the file before another ticket of the same register
      // overwrites it.
      if (SleepOrTerminated(delais_.ApresMessage)) return;
      if (voies_.Verrou(tuile_) == 0) {
        TVoie& v = voies_[tuile_];
        // A step request lets one ticket through a pause. It is used up only here, after a
        // followed ticket, so records of other registers do not count as the step.
        if (v.TicketSuivant) {
          v.TicketSuivant = 0;
          v.LecturePause = 1;  // one ticket per step
        }
        voies_.Libere(tuile_);
      }
    }
    position += r.Longueur + 12;
  }
}

// ---- TDCaisses ------------------------------------------------------------------------------

TDCaisses::Jeu TDCaisses::ConstruitJeu(const char* entete, const char* zone1, const char* zone2,
                                       const char* corps, const char* ligne) {
  // Fond must already have its vertical layout. The controls are children of Fond and are deleted
  // with it; Jeu only points to them.
  auto* pile = static_cast<QVBoxLayout*>(Fond->layout());
  Jeu j;
  QFont courier("Courier New");
  courier.setPixelSize(13);
  j.Entete = new QLabel(Fond);
  j.Entete->setObjectName(entete);
  j.Entete->setFixedHeight(17);
  j.Entete->setFont(courier);
  j.Entete->setAutoFillBackground(true);
  j.Entete->setStyleSheet("background-color: #fcc725;");  // 0x25C7FC
  pile->addWidget(j.Entete);
  auto memo = [&](const char* nom, int hauteur) {
    auto* m = new plat::Memo(Fond);
    m->setObjectName(nom);
    m->setReadOnly(true);
    m->setFont(courier);
    m->setFixedHeight(hauteur);
    m->setFrameStyle(0);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pile->addWidget(m);
    return m;
  };
  j.Zone1 = memo(zone1, 40);
  j.Zone2 = memo(zone2, 20);
  j.Corps = new QScrollArea(Fond);
  j.Corps->setObjectName(corps);
  j.Corps->setFrameStyle(0);
  auto* contenu = new QWidget(j.Corps);
  contenu->setObjectName(QString(corps) + "Contenu");
  // Room for all the lines: with 38 labels of 19 pixels starting at 2, the last ends at 2 + 19 *
  // 38 = 724, within the height of 728.
  contenu->setMinimumSize(380, 19 * kNbLignesTicket + 6);
  for (int i = 0; i < kNbLignesTicket; ++i) {
    auto* l = new QLabel(contenu);
    l->setObjectName(QString("%1%2").arg(ligne).arg(i + 1));
    l->setFont(courier);
    l->setGeometry(4, 2 + 19 * i, 760, 19);
    l->hide();
    j.Lignes[static_cast<std::size_t>(i)] = l;
  }
  j.Corps->setWidget(contenu);
  // Only the body stretches; the header and the two areas keep their fixed heights.
  pile->addWidget(j.Corps, 1);
  return j;
}

// Builds the live and playback sets in the same layout and shows only the live one.
TDCaisses::TDCaisses(QWidget* owner, THorlogeFenetre horloge)
    : plat::Form(owner), horloge_(std::move(horloge)) {
  setObjectName("DCaisses");
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  QPalette noir = palette();
  noir.setColor(QPalette::Window, Qt::black);
  setPalette(noir);
  setAutoFillBackground(true);
  auto* cadre = new QVBoxLayout(this);
  cadre->setContentsMargins(0, 0, 0, 0);
  Fond = new QWidget(this);
  Fond->setObjectName("Fond");
  Fond->setAutoFillBackground(true);
  Fond->setStyleSheet("QWidget#Fond { background-color: #dfdfdf; }");
  auto* pile = new QVBoxLayout(Fond);
  pile->setContentsMargins(0, 0, 0, 0);
  pile->setSpacing(0);
  cadre->addWidget(Fond);
  Direct = ConstruitJeu("Panel1", "Memo1", "Memo2", "Corps1", "Ligne");
  Lecture = ConstruitJeu("Panel2", "Memo4", "Memo5", "Corps2", "Label");
  MontreJeu(false);
  resize(400, 200);
  auto minuteur = [this](QTimer& t, const char* nom, int ms, bool unCoup, void (TDCaisses::*f)()) {
    PrepareMinuteur(this, t, nom, ms, unCoup, [this, f] { (this->*f)(); });
  };
  minuteur(TimerAffichage, "TimerAffichage", 1500, true, &TDCaisses::TimerAffichageTimer);
  minuteur(TimerSauve, "TimerSauve", 100, true, &TDCaisses::TimerSauveTimer);
  minuteur(TimerInit, "TimerInit", 1500, true, &TDCaisses::TimerInitTimer);
  minuteur(TimerPosition, "TimerPosition", 250, false, &TDCaisses::TimerPositionTimer);
  // The handlers depend on Numero, still 0 here, so the creator must number the window before the
  // event loop delivers the first tick. At 0 TimerPosition would stop for good.
  TimerAffichage.start();
  TimerInit.start();
  TimerPosition.start();
  messages_ = std::make_unique<FenetreMessages>("TDCaisses", this);
  // The identifiers are copied into the table now, so they must have their values before a window
  // is created.
  for (std::uint32_t id : {IdsMessages.OrvaleKp9WM_MAG_CAISSES, IdsMessages.OrvaleKp9WM_NEW_CAISSES,
                           IdsMessages.OrvaleKp9WM_FIN_DE_CAISSES}) {
    messages_->Table().Ajoute(id, [this, id](std::uint32_t w, std::int32_t l) {
      return ApplicationEvents1Message(id, w, l);
    });
  }
}

TDCaisses::~TDCaisses() {
  // Empties the window's slot, so that the functions that walk the set and Partenaire do not reach
  // a deleted window.
  for (auto*& f : FenetresLecture.FenetresLEO) {
    if (f == this) f = nullptr;
  }
}

TDCaisses* TDCaisses::Partenaire() const {
  const int n = NumeroPartenaire(Numero, FenetreTexte(), kNbFenetresCaisses);
  return n != 0 ? FenetresLecture.FenetresLEO[n] : nullptr;
}

bool TDCaisses::ApplicationEvents1Message(std::uint32_t msg, std::uint32_t wParam,
                                          std::int32_t lParam) {
  (void)lParam;
  // Refused before the comparisons, so that an identifier still at 0 cannot match.
  if (msg == 0) return false;
  if (msg == IdsMessages.OrvaleKp9WM_MAG_CAISSES) {
    if (static_cast<std::int64_t>(wParam) != Numero) return false;
    // A broadcast may reach the window again at once: 1 to 19 ms later it is the same one.
    const std::int64_t maintenant = horloge_();
    const std::int64_t ecart = maintenant - DernierMessageMag;
    // A dropped message does not move the reference time: after one taken at 5,000 ms, one at
    // 5,010 is dropped and one at 5,025 is taken, being 25 ms from the first.
    if (ecart >= 1 && ecart <= 19) return true;
    DernierMessageMag = maintenant;
    LitTicket(true, 0);
    return true;
  }
  if (msg == IdsMessages.OrvaleKp9WM_NEW_CAISSES) {
    // Here wParam is the sequence, not a register: each text window looks for its own file with
    // that number. The sequence is remembered even if nothing was read, so a repeat of the message
    // does not try again.
    if (wParam != DerniereSequence) {
      LitTicket(false, wParam);
      DerniereSequence = wParam;
    }
    return true;
  }
  if (msg == IdsMessages.OrvaleKp9WM_FIN_DE_CAISSES) {
    if (isVisible()) hide();
    return true;
  }
  return false;
}

// The size is checked before loading, to keep an oversized file out of memory, and again after the
// cut at a zero byte. A refused file is left in place; one that was read is deleted even if no
// record was for this register.
bool TDCaisses::LitTicket(bool lecture, std::uint32_t sequence) {
  if (!FenetreTexte()) return false;
  const std::string fichier =
      lecture ? FichierCaisseLecture(Numero)
              : FichierCaisseDirect(Numero, static_cast<std::int32_t>(sequence));
  const long long taille = plat::paths::FileSize(fichier);
  if (taille < kTailleTicketMin || taille > kTailleTicketMax) return false;
  std::string octets;
  if (!LitFichierComplet(fichier, octets)) return false;
  // The text ends at its first zero byte.
  octets = octets.substr(0, std::strlen(octets.c_str()));
  if (octets.size() < static_cast<std::size_t>(kTailleTicketMin) ||
      octets.size() > static_cast<std::size_t>(kTailleTicketMax)) {
    return false;
  }
  Jeu& j = JeuDe(lecture);
  // Records apply in file order, which matters: the text areas put lines and marks aside that the
  // ticket lines after them will pick up.
  for (const TTicketLEO& t : DecoupeTickets(octets)) {
    if (t.Registre != Numero) continue;
    switch (t.Genre) {
      case 1:
        j.Entete->setText(Q(t.Texte));
        break;
      case 2:
        FixeTexteMemo(j.Zone1, t.Texte);
        AfficheZoneTexte(j.Zone1, t.Style, lecture);
        break;
      case 3:
        FixeTexteMemo(j.Zone2, t.Texte);
        AfficheZoneTexte(j.Zone2, t.Style, lecture);
        break;
      case 4:
        AfficheLignes(lecture, t.Style, t.Texte);
        break;
      default:
        break;
    }
  }
  plat::paths::DeleteFile(fichier);
  return true;
}

// Styles one text area and, if the style code is known, puts its lines aside for the next
// AfficheLignes. Option3 marks the second area as a total and Option4 puts "-1 " before its text;
// both are also remembered, because a later record may refill that area.
void TDCaisses::AfficheZoneTexte(plat::Memo* zone, const std::string& code, bool lecture) {
  TPresentationLeo s;
  const bool trouve = CherchePresentationLeo(code, s) != 0;
  // The area takes its style first, so that a total mark made now stays visible.
  AppliqueStyle(zone, s.Couleur, s.Gras != 0, s.Barre != 0);
  if (trouve) {
    // At most ten lines are carried between tickets. They are copied before PrefixeMoinsUn runs,
    // so they keep the text without the prefix.
    for (int i = 0; i < zone->LineCount() && reportees_.size() <= 9; ++i) {
      reportees_.push_back({zone->Line(i).substr(0, 100), s.Couleur, s.Gras != 0, s.Barre != 0});
    }
    MarqueTotal(s.Option3 != 0, lecture);
    if (s.Option3) totalReporte_ = true;
    PrefixeMoinsUn(s.Option4 != 0, lecture);
    if (s.Option4) moinsUnReporte_ = true;
  }
}

// Fills the labels from the top, one per CR-ended line. "A\r\nB\r" gives "A", then "B" from offset
// 3; the next search starts at 6, past the end, and stops the loop. Text without a closing CR is
// not shown.
void TDCaisses::AfficheLignes(bool lecture, const std::string& code, const std::string& texte) {
  EffaceLignes(lecture);
  Jeu& j = JeuDe(lecture);
  TPresentationLeo s;
  CherchePresentationLeo(code, s);
  bool nonVide = false;
  std::size_t debut = 0;
  int k = 0;
  for (; k < kNbLignesTicket; ++k) {
    const std::size_t cr = texte.find('\r', debut);
    if (cr == std::string::npos) break;
    // Each line shows at most 100 characters, but the next one is still found from the CR, not
    // from the cut.
    const std::string ligne = texte.substr(debut, std::min<std::size_t>(cr - debut, 100));
    QLabel* l = j.Lignes[static_cast<std::size_t>(k)];
    l->setText(Q(ligne));
    l->show();
    if (!ligne.empty()) nonVide = true;
    AppliqueStyle(l, s.Couleur, s.Gras != 0, s.Barre != 0);
    MarqueTotal(s.Option3 != 0, lecture);
    PrefixeMoinsUn(s.Option4 != 0, lecture);
    debut = cr + 2;
  }
  // The lines of the text areas carried since the last ticket follow the ticket lines.
  for (const LigneReportee& r : reportees_) {
    // Once the 38 labels are taken, the remaining carried lines are not shown.
    if (k >= kNbLignesTicket) break;
    QLabel* l = j.Lignes[static_cast<std::size_t>(k++)];
    l->setText(Q(r.Texte));
    l->show();
    AppliqueStyle(l, r.Couleur, r.Gras, r.Barre);
  }
  if (totalReporte_) MarqueTotal(true, lecture);
  if (moinsUnReporte_) PrefixeMoinsUn(true, lecture);
  // A ticket with only blank lines does not use up the carried lines and marks; they wait for the
  // next one with text.
  if (nonVide) {
    reportees_.clear();
    totalReporte_ = moinsUnReporte_ = false;
  }
}

void TDCaisses::MarqueTotal(bool drapeau, bool lecture) {
  if (!drapeau) return;
  // Colours have red in the low byte, as 0x25C7FC for #fcc725 shows, so this is red.
  AppliqueStyle(JeuDe(lecture).Zone2, 0x0000FF, true, true);
}

void TDCaisses::PrefixeMoinsUn(bool drapeau, bool lecture) {
  if (!drapeau) return;
  plat::Memo* zone = JeuDe(lecture).Zone2;
  // At most 100 characters of the old text are kept, so the result is no longer than 103.
  FixeTexteMemo(zone, "-1 " + TexteMemo(zone).substr(0, 100));
}

void TDCaisses::EffaceLignes(bool lecture) {
  for (QLabel* l : JeuDe(lecture).Lignes) {
    l->clear();
    l->hide();
  }
}

// Empties the controls only; lines and marks carried for the next ticket remain.
void TDCaisses::VideJeu(bool lecture) {
  Jeu& j = JeuDe(lecture);
  j.Entete->clear();
  j.Zone1->Clear();
  j.Zone2->Clear();
  EffaceLignes(lecture);
}

// Only switches visibility. Callers that want the set empty call VideJeu as well.
void TDCaisses::MontreJeu(bool lecture) {
  for (bool l : {false, true}) {
    Jeu& j = JeuDe(l);
    for (QWidget* w : {static_cast<QWidget*>(j.Entete), static_cast<QWidget*>(j.Zone1),
                       static_cast<QWidget*>(j.Zone2), static_cast<QWidget*>(j.Corps)}) {
      w->setVisible(l == lecture);
    }
  }
}

void TDCaisses::TimerAffichageTimer() {
  TimerAffichage.stop();
  // A backdrop reads the file of its text window: window 19 uses that of register 3, so both open
  // at the same place.
  const TPlacementCaisse p = LitPlacementCaisse(Registre());
  move(p.Left, p.Top);
  resize(std::max(p.Width, 1), std::max(p.Height, 1));
}

void TDCaisses::TimerInitTimer() {
  TimerInit.stop();
  if (!FenetreTexte()) {
    // From here on SetAlphaBlendValue acts at once; before, it only stored the value applied
    // below. The initial 150 gives an opacity of about 0.59.
    alphaBlend_ = true;
    setWindowOpacity(alpha_ / 255.0);
    return;
  }
  // The blue parts become see-through: only the characters stand over the video.
  for (bool l : {false, true}) {
    Jeu& j = JeuDe(l);
    for (QWidget* w : {static_cast<QWidget*>(j.Entete), static_cast<QWidget*>(j.Zone1),
                       static_cast<QWidget*>(j.Zone2), static_cast<QWidget*>(j.Corps),
                       j.Corps->widget()}) {
      w->setAutoFillBackground(false);
      w->setStyleSheet("background: transparent;");
    }
    j.Corps->viewport()->setAutoFillBackground(false);
  }
  Fond->setAutoFillBackground(false);
  Fond->setStyleSheet("QWidget#Fond { background: transparent; }");
  setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  if (isVisible()) raise();
}

// The text window leads and its backdrop follows, so a backdrop stops its own timer at the first
// tick.
void TDCaisses::TimerPositionTimer() {
  if (!FenetreTexte()) {
    TimerPosition.stop();
    return;
  }
  RameneFond(*this, Partenaire());
}

void TDCaisses::TimerSauveTimer() {
  TimerSauve.stop();
  SauvePosition();
  if (FenetreTexte()) AjusteFond(*this, Partenaire());
}

// Only text windows write, since the pair shares one file. A window partly off the left or top
// edge, say at x = -5, is not saved and the file keeps its earlier placement.
void TDCaisses::SauvePosition() {
  if (!FenetreTexte() || x() < 0 || y() < 0 || height() <= 0 || width() <= 0) return;
  EcritPlacementCaisse(Numero, {x(), y(), height(), width()});
}

void TDCaisses::SetAlphaBlendValue(int valeur) {
  alpha_ = std::clamp(valeur, 0, 255);
  if (alphaBlend_) setWindowOpacity(alpha_ / 255.0);
}

void TDCaisses::FormCloseQuery(bool& canClose) {
  // The window is never really closed, only hidden, so it stays in the set and can go on receiving
  // tickets. A non-zero OuvertureAuto prevents even the hiding.
  canClose = false;
  if (OuvertureAuto) return;
  SauvePosition();
  hide();
  if (FenetreTexte()) {
    if (TDCaisses* fond = Partenaire()) fond->hide();
  }
}

void TDCaisses::FormClose(plat::CloseAction& action) {
  SauvePosition();
  (void)action;
}

void TDCaisses::changeEvent(QEvent* event) {
  plat::Form::changeEvent(event);
  // Activating a backdrop can bring it above its text window, so the text is raised again, except
  // while DeplacementEnCours is set.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !FenetreTexte() &&
      isVisible() && !DeplacementEnCours) {
    if (TDCaisses* texte = Partenaire()) texte->raise();
  }
}

void TDCaisses::resizeEvent(QResizeEvent* event) {
  plat::Form::resizeEvent(event);
  Direct.Zone1->setFixedHeight(40);
  Direct.Zone2->setFixedHeight(20);
  Lecture.Zone1->setFixedHeight(40);
  Lecture.Zone2->setFixedHeight(20);
  // Restarting the one-shot timer on every resize delays the save until 100 ms after the last one,
  // so a drag does not write the file at each step.
  TimerSauve.start();
}

void TDCaisses::mouseReleaseEvent(QMouseEvent* event) {
  plat::Form::mouseReleaseEvent(event);
  TimerSauve.start();
}

// ---- The window set -------------------------------------------------------------------------

void CreeFenetresLEO(QWidget* owner, const THorlogeFenetre& horloge) {
  for (int n = 1; n <= kNbFenetresCaisses; ++n) {
    // Filled slots are kept, so a second call creates only the windows that are missing.
    if (FenetresLecture.FenetresLEO[n] != nullptr) continue;
    auto* f = plat::NewForm<TDCaisses>(owner, horloge);
    f->Numero = n;
    f->setObjectName(QString("DCaisses%1").arg(n));
    f->hide();
    FenetresLecture.FenetresLEO[n] = f;
  }
}

// Shows the register's window with its backdrop, 3 with 19 for example. The backdrop comes first
// and the text window is raised last, to end on top. A missing backdrop is tolerated, a missing
// text window is not. Restarting TimerAffichage reads the saved placement again.
bool MontreCaisseLEO(int registre, std::uint8_t option, const std::string& nom) {
  if (registre < 1 || registre > 16) return false;
  TDCaisses* texte = FenetresLecture.FenetresLEO[registre];
  TDCaisses* fond = FenetresLecture.FenetresLEO[registre + 16];
  if (texte == nullptr) return false;
  texte->OuvertureAuto = option;
  texte->SetCaption(nom);
  if (fond != nullptr) {
    fond->OuvertureAuto = option;
    fond->show();
    fond->TimerAffichage.start();
  }
  texte->show();
  texte->raise();
  texte->TimerAffichage.start();
  return true;
}

// Backdrops are switched along with the text windows. The live set is hidden but keeps its
// contents until CaissesLEOEnDirect empties it.
void CaissesLEOEnLecture() {
  for (int n = 1; n <= kNbFenetresCaisses; ++n) {
    if (TDCaisses* f = FenetresLecture.FenetresLEO[n]) {
      f->MontreJeu(true);
      f->VideJeu(true);
    }
  }
}

void CaissesLEOEnDirect() {
  for (int n = 1; n <= kNbFenetresCaisses; ++n) {
    if (TDCaisses* f = FenetresLecture.FenetresLEO[n]) {
      f->MontreJeu(false);
      f->VideJeu(false);
    }
  }
}

void VideCaissesLEOLecture() {
  for (int n = 1; n <= kNbFenetresCaisses; ++n) {
    if (TDCaisses* f = FenetresLecture.FenetresLEO[n]) f->VideJeu(true);
  }
}

bool CaisseLEOVisible() {
  for (int n = 1; n <= kNbFenetresCaisses; ++n) {
    if (FenetresLecture.FenetresLEO[n] != nullptr && FenetresLecture.FenetresLEO[n]->isVisible())
      return true;
  }
  return false;
}

void OpaciteCaissesLEO(int alpha) {
  // Starts at 17 because only the backdrops have an adjustable opacity.
  for (int n = 17; n <= kNbFenetresCaisses; ++n) {
    if (TDCaisses* f = FenetresLecture.FenetresLEO[n]) f->SetAlphaBlendValue(alpha);
  }
}
