/*
 * Replays the till records of a register in step with the played video and shows them as a ticket.
 * A thread per tile reads the record file of the minute being played, releases each record when
 * the playback cursor reaches it, writes it to a temporary file and posts its sequence number and
 * register. The text window with that register's number reads and deletes the file and fills its
 * labels, while a partner window paints the coloured background behind it. The windows find each
 * other through the shared table FenetresLecture.FenetresOMC. Placement, fonts, colours and
 * display mode live in one properties file per register, which both the windows and the properties
 * dialog read and rewrite.
 */
#include "viewer/playback/caisses_omc.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <utility>

#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/playback_events.h"
#include "viewer/core/site_model.h"
#include "viewer/core/window_messages.h"
#include "viewer/playback/environnement_lecture.h"
#include "viewer/playback/fenetres_texte.h"
#include "viewer/playback/query_client.h"
#include "viewer/playback/th_magneto_son.h"  // CheminMinute

using plat::text::FieldText;
using plat::text::Format;

// Windows are numbered from 1, so the table has one slot more than there are windows, and the
// loops here run from 1 to kNbFenetresOMC inclusive.
static_assert(std::size(TFenetresLecture{}.FenetresOMC) == kNbFenetresOMC + 1);

namespace {

// Success needs a full write and a clean close: buffered bytes may reach the disk only at fclose,
// so a failure there counts too. The file is closed even after a short write, because fclose
// stands on the left of the &&.
bool EcritFichier(const std::string& chemin, const void* octets, std::size_t n) {
  std::FILE* f = std::fopen(plat::paths::Local(chemin).c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(octets, 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

// Reads a fixed-width number that need not end in a zero byte: at most n characters, and never
// more than 7, go into a zero-filled buffer. "07" with n = 2 gives 7; a field without leading
// digits gives 0.
int Champ(const char* c, std::size_t n) {
  char t[8] = {};
  for (std::size_t i = 0; i < n && i < 7 && c[i] != '\0'; ++i) t[i] = c[i];
  return std::atoi(t);
}

// The last sequence number handed to each register's window.
std::atomic<int> DerniersTirages[kNbFenetresOMC + 1];

// A sequence number for the next record of register r. The window takes a record only when
// its number differs from the one before (a broadcast reaches it once per top-level window),
// so a number drawn twice in a row would lose the second record and leave its file behind:
// such a draw is drawn again.
int TirageSequence(std::int32_t r, const TTirageOMC& tirage) {
  int q = tirage();
  // A register outside the table has no remembered number to compare with, so its draw is returned
  // as it is.
  if (r < 0 || r > kNbFenetresOMC) return q;
  // Eight redraws at most, so that a source which keeps returning the same number cannot hold the
  // thread here; after that the repeated number is accepted.
  for (int essai = 0; essai < 8 && q == DerniersTirages[r].load(); ++essai) {
    q = tirage();
  }
  DerniersTirages[r].store(q);
  return q;
}

// The properties dialog of a register: 0 confirmed, -1 cancelled.
int DialogueProprietes(QWidget* owner, int registre) {
  auto* d = plat::NewForm<TDPropTicketOMC>(owner, registre);
  d->ShowModal();
  // The result is a member of the form, so it has to be read before the form is destroyed.
  const int r = d->Resultat();
  plat::DestroyForm(d);
  return r;
}

QString Q(const std::string& cp1252) {
  return plat::text::ToQString(cp1252);
}

void Peint(QWidget* w, std::int32_t couleur) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, ColorToQColor(couleur));
  w->setPalette(p);
  // Without this a child widget leaves its background to its parent and the palette colour would
  // not show.
  w->setAutoFillBackground(true);
}

// A tile of the current layout shows a camera of this OMC register.
bool RegistreALEcran(TJeuVoies& voies, const TModeleSites& sites, int registre) {
  // The tile count comes from the site model; clamping it keeps t within the tiles that exist.
  const int nb = std::clamp<int>(sites.NbTuiles, 0, kNbTuilesMax);
  for (int t = 0; t < nb; ++t) {
    // A tile whose lock is not obtained is passed over and counts as not showing the register in
    // this pass.
    if (voies.Verrou(t) != 0) continue;
    // The answer is worked out under the lock and kept in a local, so that the tile is released on
    // both outcomes before returning.
    const bool oui = voies[t].IdCamera != -1 && voies[t].NbOMC == registre;
    voies.Libere(t);
    if (oui) return true;
  }
  return false;
}

}  // namespace

// The thread and the window build the same name from the register and the sequence, so the message
// carries just these two numbers. Register 3 with sequence 4512 gives omc_mag_3_4512.tmp. The
// folder is cut at 200 characters.
std::string FichierOMCLecture(int registre, int sequence) {
  return Format("%.200s\\omc_mag_%d_%d.tmp", Dossiers.RepDonnees.c_str(), registre, sequence);
}

// The register is not part of this name: the sequence alone tells one direct record from another.
std::string FichierOMCDirect(int sequence) {
  return Format("%.200s\\omc_%d.tmp", Dossiers.RepDonnees.c_str(), sequence);
}

std::string FichierProprietesCaisseOMC(int registre) {
  return Format("%.200s\\omc%d.ini", Dossiers.RepDonnees.c_str(), registre);
}

// The file is the raw memory image of the structure, so its size must match exactly. On failure p
// is left untouched, which lets callers prepare their own fallback first. Any change to the layout
// of TProprietesTicketOMC makes existing files unreadable, or misread if the size happens to stay
// the same.
bool LitProprietesOMC(int registre, TProprietesTicketOMC& p) {
  std::string octets;
  if (!LitFichierComplet(FichierProprietesCaisseOMC(registre), octets) ||
      octets.size() != sizeof(TProprietesTicketOMC)) {
    return false;
  }
  std::memcpy(&p, octets.data(), sizeof p);
  return true;
}

bool EcritProprietesOMC(int registre, const TProprietesTicketOMC& p) {
  return EcritFichier(FichierProprietesCaisseOMC(registre), &p, sizeof p);
}

// Fills the look, the display time and the mode but not Left, Top, Width or Height; a caller that
// needs those defined must set them itself, as SauveProprietes does by zeroing the structure
// first.
void ProprietesOMCParDefaut(TProprietesTicketOMC& p) {
  p.Opacite = 50;
  for (TZoneOMC* z : {&p.Entete, &p.Detail, &p.Pied}) {
    std::memset(z, 0, sizeof *z);
    // Six bytes are the name without its terminator; the memset just above supplies the zero that
    // ends it.
    std::memcpy(z->Police, "Tahoma", 6);
    z->Taille = 10;
    z->Fond = 0xFF0000;
  }
  p.TempsAffichage = 3;
  p.ModeAffichage = kModeManuel;
}

// Gives the minute, and the position within that minute in milliseconds. Seconde "12" with
// Millisecondes "345" gives Ms = 12 * 1000 + 345 = 12345.
TTempsOMC TempsEnregistrementOMC(const TEnregistrementOMC& e) {
  TTempsOMC t;
  t.Minute = Champ(e.Minute, 2);
  // The milliseconds end at the first non-digit.
  char ms[7] = {};
  // Six digits at most, which leaves the seventh byte of ms as terminator. The digits are read as
  // a whole number, not as a fraction: "5" adds 5 ms.
  for (int i = 0; i < 6 && e.Millisecondes[i] >= '0' && e.Millisecondes[i] <= '9'; ++i) {
    ms[i] = e.Millisecondes[i];
  }
  t.Ms = static_cast<std::int64_t>(Champ(e.Seconde, 2)) * 1000 + std::atoi(ms);
  return t;
}

// Each pass takes one whole row as a left text, then one row parted at a TAB; the searches
// for LF and TAB run to the end of the text.
TLignesOMC DecoupeLignesOMC(std::string_view texte) {
  // For "A", LF, "B", TAB, "C", LF, "D": the first pass stores A as left 0, then B and C as left
  // and right 1; the second pass finds neither LF nor TAB and stores D as left 2. A final LF
  // leaves one empty row after it, which does no harm because p may equal the text length.
  TLignesOMC l;
  std::size_t p = 0;
  int i = 0;
  // Copies from p up to fin, 200 characters at most. The callers then move p past the separator,
  // so the cut part of a longer piece is dropped rather than carried to the next row.
  auto morceau = [&](std::size_t fin) {
    return std::string(texte.substr(p, std::min<std::size_t>(fin - p, 200)));
  };
  while (i < kNbLignesOMC) {
    std::size_t lf = texte.find('\n', p);
    if (lf != std::string_view::npos) {
      l.Gauche[static_cast<std::size_t>(i)] = morceau(lf);
      p = lf + 1;
      // The limit is tested again here because the second half of the pass writes at index i
      // before the loop condition is next evaluated.
      if (++i >= kNbLignesOMC) break;
    }
    const std::size_t tab = texte.find('\t', p);
    if (tab != std::string_view::npos) {
      l.Gauche[static_cast<std::size_t>(i)] = morceau(tab);
      p = tab + 1;
      lf = texte.find('\n', p);
      // No further LF: the rest of the text is the right part of the last row and the split is
      // over.
      if (lf == std::string_view::npos) {
        l.Droite[static_cast<std::size_t>(i)] = morceau(texte.size());
        break;
      }
      l.Droite[static_cast<std::size_t>(i)] = morceau(lf);
      p = lf + 1;
      ++i;
    } else {
      lf = texte.find('\n', p);
      if (lf == std::string_view::npos) {
        l.Gauche[static_cast<std::size_t>(i)] = morceau(texte.size());
        break;
      }
      l.Gauche[static_cast<std::size_t>(i)] = morceau(lf);
      p = lf + 1;
      ++i;
    }
  }
  return l;
}

// Returns a colour that differs from c for every input, since the text window makes this colour
// its see-through one. White 0xFFFFFF gives 0x00FFFE, for example.
std::int32_t CouleurCleOMC(std::int32_t c) {
  // Colours next to each of the usual font colours, so the characters never vanish with
  // the background.
  switch (static_cast<std::uint32_t>(c)) {
    case 0x000000: case 0x000080: case 0x008000: case 0x008080: case 0x800080:
    case 0x808000: case 0xFF0000:
      return 0x800001;
    case 0x0000FF: case 0xFF00FF:
      return 0x00007F;
    case 0x00FF00: case 0x00FFFF: case 0xC0C0C0:
      return 0xFFFFFE;
    case 0x800000:
      return 0x000001;
    case 0x808080:
      return 0xA4A09F;
    case 0xA4A0A0:
      return 0x80807F;
    case 0xC0DCC0:
      return 0xF0CAA5;
    case 0xF0CAA6:
      return 0xC0DCBF;
    case 0xF0FBFF: case 0xFFFFFF:
      return 0x00FFFE;
    case 0xFFFF00:
      return 0xFEFFFF;
    default:
      // Any other colour moves by one: 0x123456 gives 0x123455 and 0x000100 gives 0x000101.
      // Stepping down from high values and up from low ones also means that neither step can
      // overflow.
      return c >= 0x000FFF ? c - 1 : c + 1;
  }
}

// ---- ThMagnetoCaisseOMC ---------------------------------------------------------------------

int TirageAleatoireOMC() {
  // Each thread has its own generator, so no lock is needed. The numbers run from 0 to 499999 and
  // therefore pass unchanged through the unsigned message parameter and back.
  thread_local std::mt19937 g{std::random_device{}()};
  return static_cast<int>(g() % 500'000);
}

std::int64_t HorlogeSecondesOMC() {
  return QDateTime::currentSecsSinceEpoch();
}

ThMagnetoCaisseOMC::ThMagnetoCaisseOMC(bool suspendu, int tuile, TJeuVoies& voies,
                                       TLectureMagneto& lecture, const TModeleSites& sites,
                                       const TDelaisViewer& delaisViewer,
                                       LecteurEnvironnementLecture environnement, TTirageOMC tirage,
                                       const DelaisMagnetoCaisseOMC& delais)
    : plat::Thread(suspendu),
      tuile_(tuile),
      voies_(voies),
      lecture_(lecture),
      sites_(sites),
      delaisViewer_(delaisViewer),
      environnement_(std::move(environnement)),
      tirage_(std::move(tirage)),
      delais_(delais) {}

// The order matters. Terminate comes first so that the thread, once woken, finds the stop flag
// set; woken earlier, it could go back to waiting. WaitFor comes last, because Execute uses the
// members until it returns.
ThMagnetoCaisseOMC::~ThMagnetoCaisseOMC() {
  Terminate();
  voies_.ReveilleLecture(tuile_);
  WaitFor();
}

// Copies what Execute needs from the tile in one short lock, so that no file access or sleep
// happens while the tile is held. When the lock is not obtained it returns false and leaves e as
// it was.
bool ThMagnetoCaisseOMC::LitEtat(Etat& e) const {
  if (voies_.Verrou(tuile_) != 0) return false;
  const TVoie& v = voies_[tuile_];
  e.joue = v.LectureActive != 0;
  e.pause = v.LecturePause != 0;
  e.pas = v.TicketSuivant != 0;
  e.comparaison = v.Comparaison != 0;
  e.registre = v.NbOMC;
  e.racine = plat::text::FieldText(v.RacineEnregistrement);
  e.hote = plat::text::FieldText(v.Hote);
  e.port = v.Port;
  voies_.Libere(tuile_);
  return true;
}

// Three nested loops: the outer one waits for a tile that plays a register, the middle one picks
// the minute to read, the inner one releases its records in time. A sleep that reports termination
// ends the thread at once, and the tile's state is read again on every turn, so a stop or a jump
// is noticed between two records.
void ThMagnetoCaisseOMC::Execute() {
  if (SleepOrTerminated(delais_.Demarrage)) return;
  if (tuile_ < 0 || tuile_ >= kNbTuilesMax) return;
  while (!Terminated()) {
    // Idle until the tile plays a camera with tills: the playback count is read before
    // the look, so that a change made after it ends the wait at once.
    const std::uint64_t vu = voies_.CompteLecture(tuile_);
    if (SleepOrTerminated(delais_.Inactif)) return;
    if (ArretGeneralDemande()) return;
    Etat e;
    if (!LitEtat(e)) continue;
    if (!e.joue || e.registre <= 0) {
      voies_.AttendLecture(tuile_, vu, delais_.Veille, [this] { return Terminated(); });
      continue;
    }
    // While the tile is in comparison the thread just polls here and takes up no register.
    if (e.comparaison) {
      if (SleepOrTerminated(delais_.Prete)) return;
      continue;
    }
    // Kept apart from e, which is refreshed below, so that the file name and the message carry the
    // same register for as long as these loops run.
    const std::int32_t r = e.registre;
    TMinuteRejouee minute;
    while (!Terminated()) {
      if (SleepOrTerminated(delais_.Tour)) return;
      if (ArretGeneralDemande()) return;
      if (!LitEtat(e)) continue;
      if (!e.joue || e.registre <= 0) break;
      TCurseurMagneto c{};
      if (!CopieCurseurMagneto(lecture_, c) || !minute.ALire(c)) continue;
      // Scaled to milliseconds to compare with the record times. A start at second 20 gives 20000,
      // so a record at 12345 is passed over further down.
      const std::int64_t depart = static_cast<std::int64_t>(minute.Depart()) * 1000;
      std::string chemin = CheminMinute(e.racine.c_str(), c, "omc");
      // When the recording is not read locally, the minute's file is fetched first and the reading
      // goes on from the temporary copy that belongs to this tile.
      if (!environnement_().LectureLocale) {
        RecupereFichier(delaisViewer_, sites_, chemin, kFichierCaisse, tuile_, e.hote, e.port, 0);
        chemin = FichierTemporaireMagneto(kFichierCaisse, tuile_);
      }
      std::string octets;
      if (!LitFichierComplet(chemin, octets)) {
        minute.Manquee();
        if (SleepOrTerminated(delais_.Absent)) return;
        continue;
      }
      std::size_t position = 0;
      // Takes whole records only: an incomplete one at the end of the file is ignored. The bytes
      // were read in one go, so the loop works on that copy.
      while (position + sizeof(TEnregistrementOMC) <= octets.size()) {
        if (Terminated() || ArretGeneralDemande()) return;
        if (!LitEtat(e)) continue;
        TCurseurMagneto maintenant{};
        // Once playback stops or the cursor leaves this minute, the remaining records are
        // abandoned and the middle loop decides what to read next.
        if (!e.joue || e.registre <= 0 || !CopieCurseurMagneto(lecture_, maintenant) ||
            !MemeMinuteCurseur(maintenant, c)) {
          break;
        }
        TEnregistrementOMC enr;
        std::memcpy(&enr, octets.data() + position, sizeof enr);
        TTempsOMC t = TempsEnregistrementOMC(enr);
        // A record of an earlier minute counts as the start of the minute being played.
        if (t.Minute < maintenant.Minute) {
          t.Minute = maintenant.Minute;
          t.Ms = 0;
        }
        // Holds the record until the cursor reaches it, without moving position, so the next turn
        // looks at the same one again. A record at 12345 ms waits at second 12 (12000) and goes
        // out at second 13 (13000). A pause holds it as well, unless a step to the next ticket is
        // asked for.
        if (t.Minute == maintenant.Minute &&
            (static_cast<std::int64_t>(maintenant.Seconde) * 1000 < t.Ms || (e.pause && !e.pas))) {
          if (SleepOrTerminated(delais_.Tour)) return;
          continue;
        }
        // Moves on before the record is filtered or written, so one that is skipped or cannot be
        // written is dropped instead of being tried again without end.
        position += sizeof enr;
        if (t.Ms < depart) {
          if (SleepOrTerminated(delais_.Avant)) return;
          continue;
        }
        const int q = TirageSequence(r, tirage_);
        // The file must be complete before the message is posted, because the window opens it on
        // receipt. If the write fails, no message is sent for this record.
        if (!EcritFichier(FichierOMCLecture(r, q), &enr, sizeof enr)) continue;
        PosteMessageFenetre(IdsMessages.OrvaleKp9WM_MAG_OMC, static_cast<std::uint32_t>(q), r);
        ++postes_;
        if (SleepOrTerminated(delais_.ApresMessage)) return;
      }
    }
  }
}

// ---- TDCaissesOMC ---------------------------------------------------------------------------

TDCaissesOMC::TDCaissesOMC(QWidget* owner, TJeuVoies& voies, const TModeleSites& sites,
                           THorlogeFenetre horlogeSecondes)
    : plat::Form(owner),
      voies_(voies),
      sites_(sites),
      horlogeSecondes_(std::move(horlogeSecondes)) {
  setObjectName("TDCAISSESOMC");
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  auto* pile = new QVBoxLayout(this);
  pile->setContentsMargins(0, 0, 0, 0);
  pile->setSpacing(0);
  // Builds a band with two rows of left and right labels and hands the labels back through the
  // double pointers. Their object names join the band's name and a suffix, as in "Entete" + "1G" =
  // "Entete1G".
  auto panneau = [&](const char* nom, QLabel** g1, QLabel** d1, QLabel** g2, QLabel** d2) {
    auto* p = new QWidget(this);
    p->setObjectName(nom);
    p->setFixedHeight(46);
    p->installEventFilter(this);
    const std::string n = nom;
    const struct {
      QLabel** l;
      const char* suffixe;
      int x, y;
    } ls[] = {{g1, "1G", 13, 4}, {d1, "1D", 200, 4}, {g2, "2G", 13, 24}, {d2, "2D", 200, 24}};
    for (const auto& e : ls) {
      *e.l = new QLabel(p);
      (*e.l)->setObjectName(QString::fromStdString(n + e.suffixe));
      (*e.l)->move(e.x, e.y);
    }
    pile->addWidget(p);
    return p;
  };
  Entete = panneau("Entete", &Entete1G, &Entete1D, &Entete2G, &Entete2D);
  Corps = new QScrollArea(this);
  Corps->setObjectName("Corps");
  Corps->setFrameStyle(0);
  Corps->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Corps->installEventFilter(this);
  auto* contenu = new QWidget(Corps);
  contenu->setObjectName("CorpsContenu");
  // Tall enough for all the rows, which sit 19 pixels apart from y = 6, so the third one is at 44.
  // Rows that do not fit the window are reached by scrolling.
  contenu->setMinimumSize(400, 6 + 19 * kNbLignesOMC);
  for (int i = 0; i < kNbLignesOMC; ++i) {
    for (auto* ls : {&LignesGauche, &LignesDroite}) {
      auto* l = new QLabel(contenu);
      l->setObjectName(QString("%1%2").arg(ls == &LignesGauche ? "Gauche" : "Droite").arg(i + 1));
      l->move(ls == &LignesGauche ? 13 : 260, 6 + 19 * i);
      l->hide();
      (*ls)[static_cast<std::size_t>(i)] = l;
    }
  }
  Corps->setWidget(contenu);
  Corps->setWidgetResizable(true);
  pile->addWidget(Corps, 1);
  Pied = panneau("Pied", &Pied1G, &Pied1D, &Pied2G, &Pied2D);
  resize(400, 500);
  PrepareMinuteur(this, TimerSauve, "TimerSauve", 100, true, [this] { TimerSauveTimer(); });
  PrepareMinuteur(this, TimerAffichage, "TimerAffichage", 1500, true,
                  [this] { TimerAffichageTimer(); });
  PrepareMinuteur(this, TimerInit, "TimerInit", 1500, true, [this] {
    if (FenetreTexte() && isVisible()) raise();
  });
  PrepareMinuteur(this, TimerPosition, "TimerPosition", 250, false,
                  [this] { TimerPositionTimer(); });
  // The dialog can be opened from either window of the pair, but the ticket's text is in the text
  // window, so the background window passes the clearing on to its partner.
  PrepareMinuteur(this, TimerEfface, "TimerEfface", 50, true, [this] {
    TDCaissesOMC* texte = FenetreTexte() ? this : Partenaire();
    if (texte != nullptr) texte->EffaceTicket();
  });
  PrepareMinuteur(this, TimerRetaille, "TimerRetaille", 100, true, [this] { CadreDroite(); });
  // These three run from the start. TimerSauve, TimerEfface and TimerRetaille wait for a resize or
  // click, a confirmed dialog and a received record respectively.
  TimerAffichage.start();
  TimerInit.start();
  TimerPosition.start();
  // Gives usable settings until TimerAffichage reads the register's file, and for good if there is
  // none.
  ProprietesOMCParDefaut(Proprietes);
  EffaceTicket();
  messages_ = std::make_unique<FenetreMessages>("TDCaissesOMC", this);
  // Both messages lead to the same handler; the id passed along tells it which of the two file
  // names to build.
  for (std::uint32_t id : {IdsMessages.OrvaleKp9WM_MAG_OMC, IdsMessages.OrvaleKp9WM_NEW_OMC}) {
    messages_->Table().Ajoute(id, [this, id](std::uint32_t w, std::int32_t l) {
      return ApplicationEvents1Message(id, w, l);
    });
  }
}

// Empties the window's slot in the shared table, so that Partenaire and the loops over the table
// find a null pointer instead of a destroyed window.
TDCaissesOMC::~TDCaissesOMC() {
  for (auto*& f : FenetresLecture.FenetresOMC) {
    if (f == this) f = nullptr;
  }
}

// May return null, when there is no partner number or when that window does not exist, so the
// result has to be tested before use.
TDCaissesOMC* TDCaissesOMC::Partenaire() const {
  const int n = NumeroPartenaire(Numero, FenetreTexte(), kNbFenetresOMC);
  return n != 0 ? FenetresLecture.FenetresOMC[n] : nullptr;
}

// True means that the message is one of the two handled here, not that a record was taken: windows
// of other registers and background windows answer true as well. A zero id is refused even if an
// entry of IdsMessages is itself zero.
bool TDCaissesOMC::ApplicationEvents1Message(std::uint32_t msg, std::uint32_t wParam,
                                             std::int32_t lParam) {
  if (msg == 0 ||
      (msg != IdsMessages.OrvaleKp9WM_MAG_OMC && msg != IdsMessages.OrvaleKp9WM_NEW_OMC))
    return false;
  if (FenetreTexte() && Numero == lParam && DerniereSequence != wParam) {
    LitTicketOMC(msg == IdsMessages.OrvaleKp9WM_MAG_OMC, wParam, lParam);
    // Remembered whether or not the record could be read, so further copies of the same broadcast
    // do not try its file again.
    DerniereSequence = wParam;
  }
  return true;
}

// Merges the area's settings with the record's own. A style is on if either asks for it, the sizes
// add up (10 with a delta of 4 gives 14, and never less than 1), and the record's colour replaces
// the area's only when AvecCouleur is set.
void TDCaissesOMC::AppliquePolice(QLabel* label, const TZoneOMC& zone,
                                  const TEnregistrementOMC& e) {
  QFont f(Q(FieldText(zone.Police, sizeof zone.Police)));
  f.setPointSize(std::max(1, zone.Taille + e.DeltaTaille));
  f.setBold(zone.Gras || e.Gras);
  f.setItalic(zone.Italique || e.Italique);
  f.setUnderline(zone.Souligne || e.Souligne);
  f.setStrikeOut(zone.Barre || e.Barre);
  label->setFont(f);
  const std::int32_t couleur = e.AvecCouleur ? e.Couleur : zone.Couleur;
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, ColorToQColor(couleur));
  label->setPalette(p);
  label->setProperty("Couleur", couleur);
  // The label takes the size of its text in the new font; CadreDroite relies on that width to
  // align the right column.
  label->adjustSize();
}

bool TDCaissesOMC::LitTicketOMC(bool lecture, std::uint32_t sequence, std::int32_t registre) {
  if (!FenetreTexte() || Numero != registre) return false;
  const std::string fichier = lecture ? FichierOMCLecture(registre, static_cast<int>(sequence))
                                      : FichierOMCDirect(static_cast<int>(sequence));
  // A file that is absent or not exactly one record long is refused and left in place.
  if (plat::paths::FileSize(fichier) != static_cast<long long>(sizeof(TEnregistrementOMC))) {
    return false;
  }
  std::string octets;
  if (!LitFichierComplet(fichier, octets) || octets.size() != sizeof(TEnregistrementOMC))
    return false;
  // The bytes are in memory, so the file is removed now, whatever the record's type turns out to
  // be.
  plat::paths::DeleteFile(fichier);
  TEnregistrementOMC e;
  std::memcpy(&e, octets.data(), sizeof e);
  const std::string texte = FieldText(e.Texte, sizeof e.Texte);
  auto ligne = [&](QLabel* l, const std::string& t, const TZoneOMC& zone) {
    // The text goes in before the font, because AppliquePolice ends by sizing the label to its
    // content.
    l->setText(Q(t));
    AppliquePolice(l, zone, e);
  };
  // Type 0 starts a blank ticket, 2 replaces the header, 4 the footer, and 3 adds detail rows.
  // Other types change no text, but in automatic mode they still bring the window up.
  switch (e.Type) {
    case 0:
      EffaceTicket();
      break;
    case 2:
    case 4: {
      // The header and footer have two rows each, so just the first two rows of the split are
      // used.
      const TLignesOMC r = DecoupeLignesOMC(texte);
      const bool haut = e.Type == 2;
      const TZoneOMC& zone = haut ? Proprietes.Entete : Proprietes.Pied;
      ligne(haut ? Entete1G : Pied1G, r.Gauche[0], zone);
      ligne(haut ? Entete1D : Pied1D, r.Droite[0], zone);
      ligne(haut ? Entete2G : Pied2G, r.Gauche[1], zone);
      ligne(haut ? Entete2D : Pied2D, r.Droite[1], zone);
      break;
    }
    case 3: {
      const TLignesOMC r = DecoupeLignesOMC(texte);
      int nb = 0;
      // New rows go below those already filled. With NbLignesOMC = 5, a record of two rows fills
      // indexes 5 and 6 and the count becomes 7. The bound keeps k inside the label arrays: once
      // the ticket is full, nothing more is added until it is cleared.
      for (int j = 0; j < kNbLignesOMC - NbLignesOMC; ++j) {
        const std::size_t k = static_cast<std::size_t>(NbLignesOMC + j);
        const std::string& g = r.Gauche[static_cast<std::size_t>(j)];
        const std::string& d = r.Droite[static_cast<std::size_t>(j)];
        ligne(LignesGauche[k], g, Proprietes.Detail);
        ligne(LignesDroite[k], d, Proprietes.Detail);
        LignesGauche[k]->setVisible(!g.empty());
        LignesDroite[k]->setVisible(!d.empty());
        if (!g.empty() || !d.empty()) ++nb;
      }
      NbLignesOMC += nb;
      break;
    }
    default:
      break;
  }
  if (Proprietes.ModeAffichage == kModeAutomatique) {
    // Starts the display time that TimerPositionTimer checks. The background receives the same
    // time, so both windows run out together.
    HeureAffichage = horlogeSecondes_();
    show();
    if (TDCaissesOMC* fond = Partenaire()) {
      fond->show();
      fond->HeureAffichage = HeureAffichage;
    }
    // Comes after the background has been shown, so that the text ends up above it.
    raise();
  }
  // The right-hand labels have new widths and must be aligned again.
  TimerRetaille.start();
  return true;
}

// Detail labels are cleared and hidden, since a type 3 record shows those it fills. Header and
// footer labels are only cleared: LitTicketOMC sets their text but never shows them, so hiding
// them here would make them disappear for good.
void TDCaissesOMC::EffaceTicket() {
  NbLignesOMC = 0;
  for (auto* ls : {&LignesGauche, &LignesDroite}) {
    for (QLabel* l : *ls) {
      l->clear();
      l->hide();
    }
  }
  for (QLabel* l : {Entete1G, Entete1D, Entete2G, Entete2D, Pied1G, Pied1D, Pied2G, Pied2D}) {
    l->clear();
  }
}

// Sets each right-hand label at a fixed margin from the right edge, from its current width: in a
// body 400 wide, a label of 60 goes to x = 400 - 60 - 28 = 312. It has to run again after a change
// of text, font or window width.
void TDCaissesOMC::CadreDroite() {
  const int corps = Corps->viewport()->width();
  for (QLabel* l : LignesDroite) l->move(corps - l->width() - 28, l->y());
  for (QLabel* l : {Entete1D, Entete2D}) l->move(Entete->width() - l->width() - 33, l->y());
  for (QLabel* l : {Pied1D, Pied2D}) l->move(Pied->width() - l->width() - 33, l->y());
}

// The two windows of a pair share the work: the background window paints the areas and takes the
// opacity, while the text window gives up its background. Since the opacity is not applied to the
// text window, the characters stay fully legible on a faint background.
void TDCaissesOMC::AppliqueProprietes() {
  if (!FenetreTexte()) {
    Peint(Entete, Proprietes.Entete.Fond);
    Peint(Corps->viewport(), Proprietes.Detail.Fond);
    Peint(Corps->widget(), Proprietes.Detail.Fond);
    Peint(Pied, Proprietes.Pied.Fond);
    // The stored value is on a scale of 255, so 120 gives about 0.47.
    setWindowOpacity(std::clamp<int>(Proprietes.Opacite + 0, 0, 255) / 255.0);
    return;
  }
  CouleurTransparente = CouleurCleOMC(Proprietes.Detail.Couleur);
  // The key colour is the see-through part of the window: only the characters remain.
  for (QWidget* w : {Entete, Corps->viewport(), Corps->widget(), Pied}) {
    w->setAutoFillBackground(false);
    w->setProperty("Couleur", CouleurTransparente);
  }
  setAttribute(Qt::WA_TranslucentBackground);
  if (isVisible()) raise();
}

// Reads the file again before writing, so that only the placement is replaced and settings the
// dialog has just stored are kept. Without a readable file it starts from zeroed memory and the
// defaults.
void TDCaissesOMC::SauveProprietes() {
  const int n = Registre();
  TProprietesTicketOMC p{};
  if (!LitProprietesOMC(n, p)) {
    std::memset(&p, 0, sizeof p);
    ProprietesOMCParDefaut(p);
  }
  p.Left = x();
  p.Top = y();
  p.Height = height();
  p.Width = width();
  EcritProprietesOMC(n, p);
  Proprietes = p;
}

void TDCaissesOMC::OuvreProprietes() {
  const int n = Registre();
  if (DialogueProprietes(this, n) != 0) return;
  TimerEfface.start();
  // The current placement has to be in the file before the timers below fire, because
  // TimerAffichageTimer moves and resizes the window to what the file says.
  SauveProprietes();
  TimerAffichage.start(50);
  if (TDCaissesOMC* autre = Partenaire()) autre->TimerAffichage.start(50);
}

void TDCaissesOMC::TimerAffichageTimer() {
  TimerAffichage.stop();
  // OuvreProprietes starts this timer with 50 ms; the normal interval is put back here.
  TimerAffichage.setInterval(1500);
  TProprietesTicketOMC p{};
  // Without a valid file the window keeps its present settings and place.
  if (!LitProprietesOMC(Registre(), p)) return;
  Proprietes = p;
  move(p.Left, p.Top);
  resize(std::max<int>(p.Width + 0, 1), std::max<int>(p.Height + 0, 1));
  AppliqueProprietes();
}

// Checks regularly whether the window should be visible. When no tile shows the register's camera,
// a visible window is hidden in every mode. Otherwise automatic mode hides it after the display
// time, "always" mode shows it, and manual mode leaves it alone.
void TDCaissesOMC::TimerPositionTimer() {
  const int n = Registre();
  const bool aLEcran = RegistreALEcran(voies_, sites_, n);
  if (isVisible() && !aLEcran) {
    hide();
  } else if (Proprietes.ModeAffichage == kModeAutomatique) {
    // The display time is in minutes and the clock in seconds: with 3, the window stays for 180
    // seconds and goes once more than that has passed.
    if (isVisible() && horlogeSecondes_() - HeureAffichage >
                           static_cast<std::int64_t>(Proprietes.TempsAffichage) * 60) {
      hide();
    }
  } else if (Proprietes.ModeAffichage == kModeToujours) {
    setVisible(aLEcran);
  }
  if (FenetreTexte()) RameneFond(*this, Partenaire());
}

void TDCaissesOMC::TimerSauveTimer() {
  TimerSauve.stop();
  SauveProprietes();
  if (FenetreTexte()) AjusteFond(*this, Partenaire());
}

// The close is always refused, so the window object and its slot in the table stay in place. In
// manual mode the request saves the placement and hides the window; in the other modes it does
// nothing.
void TDCaissesOMC::FormCloseQuery(bool& canClose) {
  canClose = false;
  if (Proprietes.ModeAffichage != kModeManuel) return;
  SauveProprietes();
  hide();
  if (FenetreTexte()) {
    if (TDCaissesOMC* fond = Partenaire()) fond->hide();
  }
}

void TDCaissesOMC::FormClose(plat::CloseAction& action) {
  (void)action;
  SauveProprietes();
}

void TDCaissesOMC::changeEvent(QEvent* event) {
  plat::Form::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || !isVisible()) return;
  if (isActiveWindow()) {
    if (!FenetreTexte() && !DeplacementEnCours) {
      // Activating the background would leave it above its text, so the text window is raised
      // again, except while a move is under way.
      if (TDCaissesOMC* texte = Partenaire()) texte->raise();
    }
  } else {
    SauveProprietes();
  }
}

void TDCaissesOMC::resizeEvent(QResizeEvent* event) {
  plat::Form::resizeEvent(event);
  CadreDroite();
  // Saving is left to the timer, so the file is not rewritten at every resize event.
  TimerSauve.start();
}

// A release of any button may end a move, so the placement is scheduled for saving; the right
// button also opens the properties.
void TDCaissesOMC::Relache(QMouseEvent* event) {
  TimerSauve.start();
  if (event->button() == Qt::RightButton) OuvreProprietes();
}

// A release over the header, body or footer is treated like one on the form itself. Returning true
// stops the event there, so it does not also reach mouseReleaseEvent through the parent.
bool TDCaissesOMC::eventFilter(QObject* objet, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      (objet == Entete || objet == Corps || objet == Pied)) {
    Relache(static_cast<QMouseEvent*>(event));
    return true;
  }
  return plat::Form::eventFilter(objet, event);
}

void TDCaissesOMC::mouseReleaseEvent(QMouseEvent* event) {
  plat::Form::mouseReleaseEvent(event);
  Relache(event);
}

void CreeFenetresOMC(TJeuVoies& voies, const TModeleSites& sites, QWidget* owner,
                     const THorlogeFenetre& horlogeSecondes) {
  for (int n = 1; n <= kNbFenetresOMC; ++n) {
    // Existing windows are kept, so a second call creates only the missing ones.
    if (FenetresLecture.FenetresOMC[n] != nullptr) continue;
    auto* f = plat::NewForm<TDCaissesOMC>(owner, voies, sites, horlogeSecondes);
    // Set after construction, yet in time: the timers started by the constructor fire from the
    // event loop, and their handlers depend on this number.
    f->Numero = n;
    f->setObjectName(QString("DCaissesOMC%1").arg(n));
    f->hide();
    FenetresLecture.FenetresOMC[n] = f;
  }
}

// Registers 1 to 16 have their text window under their own number and the background 16 further
// on, so register 3 uses windows 3 and 19. The background is shown first and the text raised last,
// to keep the text on top.
bool MontreCaisseOMC(int registre) {
  if (registre < 1 || registre > 16 || FenetresLecture.FenetresOMC[registre] == nullptr)
    return false;
  if (TDCaissesOMC* fond = FenetresLecture.FenetresOMC[registre + 16]) fond->show();
  FenetresLecture.FenetresOMC[registre]->show();
  FenetresLecture.FenetresOMC[registre]->raise();
  return true;
}

void TitreCaisseOMC(int registre, const std::string& nom) {
  if (registre >= 1 && registre <= 16 && FenetresLecture.FenetresOMC[registre] != nullptr) {
    FenetresLecture.FenetresOMC[registre]->SetCaption(nom);
  }
}

void EffaceTicketsOMC() {
  for (int n = 1; n <= kNbFenetresOMC; ++n) {
    if (TDCaissesOMC* f = FenetresLecture.FenetresOMC[n]) f->EffaceTicket();
  }
}

// ---- TDPropTicketOMC ------------------------------------------------------------------------

TDPropTicketOMC::TDPropTicketOMC(QWidget* owner, int registre)
    : plat::Form(owner), registre_(registre) {
  setObjectName("DPropTicketOMC");
  setWindowFlags(Qt::Tool);
  SetCaption(Format("Propri\xE9t\xE9s Caisse N\xB0%d", registre));
  resize(420, 420);
  auto* pile = new QVBoxLayout(this);
  auto* g1 = new QGroupBox(Q("Opacit\xE9 "), this);
  g1->setObjectName("GroupBox1");
  auto* l1 = new QVBoxLayout(g1);
  Opacite = new QSlider(Qt::Horizontal, g1);
  Opacite->setObjectName("Opacite");
  // A slider forces values into its range, so a stored opacity below 50 or above 250 is shown, and
  // later saved, as the nearest limit.
  Opacite->setRange(50, 250);
  Opacite->setSingleStep(50);
  Opacite->setPageStep(50);
  Opacite->setTickInterval(50);
  Opacite->setTickPosition(QSlider::TicksBelow);
  Opacite->setValue(120);
  l1->addWidget(Opacite);
  pile->addWidget(g1);
  // Builds the box of one area with two clickable labels. Labels have no click signal, so their
  // mouse events go through eventFilter. The widgets also hold the settings: font and "Couleur" on
  // the sample label, "Fond" on the box.
  auto zone = [&](const char* nom, const char* titre, const char* police, const char* fond,
                  QLabel** echantillon, QLabel** labelFond) {
    auto* g = new QGroupBox(Q(titre), this);
    g->setObjectName(nom);
    auto* l = new QHBoxLayout(g);
    *echantillon = new QLabel(Q("Police de carat\xE8res"), g);
    (*echantillon)->setObjectName(police);
    (*echantillon)->setCursor(Qt::PointingHandCursor);
    (*echantillon)->installEventFilter(this);
    *labelFond = new QLabel(Q("Couleur de fond"), g);
    (*labelFond)->setObjectName(fond);
    (*labelFond)->setCursor(Qt::PointingHandCursor);
    (*labelFond)->installEventFilter(this);
    l->addWidget(*echantillon);
    l->addWidget(*labelFond);
    pile->addWidget(g);
    return g;
  };
  CouleurEntete = zone("CouleurEntete", "Ent\xEAte ", "PoliceEntete", "Label1", &PoliceEntete,
                       &Label1);
  CouleurDetail = zone("CouleurDetail", "Detail ", "PoliceDetail", "Label3", &PoliceDetail,
                       &Label3);
  CouleurPied = zone("CouleurPied", "Pied ", "PolicePied", "Label4", &PolicePied, &Label4);
  auto* g5 = new QGroupBox(Q("Autres "), this);
  g5->setObjectName("GroupBox5");
  auto* l5 = new QHBoxLayout(g5);
  TempsAffichage = new QLineEdit("1", g5);
  TempsAffichage->setObjectName("TempsAffichage");
  TempsAffichage->setMaxLength(2);
  ModeAffichage = new QComboBox(g5);
  ModeAffichage->setObjectName("ModeAffichage");
  // The position in this list is the number stored as ModeAffichage and compared with the mode
  // constants, so the entries must not be reordered.
  ModeAffichage->addItems({"Automatique", "Manuel", "Toujours visible"});
  l5->addWidget(TempsAffichage);
  l5->addWidget(ModeAffichage);
  pile->addWidget(g5);
  auto* boutons = new QHBoxLayout;
  auto bouton = [&](const char* nom, const char* texte, int largeur) {
    auto* b = new TQSBouton(this);
    b->setObjectName(nom);
    b->SetCaption(texte);
    b->setFixedSize(largeur, 30);
    boutons->addWidget(b);
    return b;
  };
  QSBouton1 = bouton("QSBouton1", "Valider pour ce ticket", 150);
  QSBouton2 = bouton("QSBouton2", "Annuler", 80);
  QSBouton3 = bouton("QSBouton3", "Valider pour tous les tickets", 170);
  QSBouton1->OnClick = [this](QWidget*) { QSBouton1Click(); };
  QSBouton2->OnClick = [this](QWidget*) { QSBouton2Click(); };
  QSBouton3->OnClick = [this](QWidget*) { QSBouton3Click(); };
  pile->addLayout(boutons);
  // Starting values, which remain on display when the register has no readable properties file.
  for (QGroupBox* g : {CouleurEntete, CouleurDetail, CouleurPied}) FixeFond(g, 0xFF0000);
  TZoneOMC z{};
  std::memcpy(z.Police, "Tahoma", 6);
  z.Taille = 10;
  for (QLabel* e : {PoliceEntete, PoliceDetail, PolicePied}) FixePolice(e, z);
}

void TDPropTicketOMC::FormCreate() {
  ChargeProprietes(registre_);
}

// Keeps the colour as a plain number beside the painted palette, so that Fond returns exactly what
// was set.
void TDPropTicketOMC::FixeFond(QGroupBox* boite, std::int32_t couleur) {
  boite->setProperty("Fond", couleur);
  Peint(boite, couleur);
}

std::int32_t TDPropTicketOMC::Fond(const QGroupBox* boite) {
  return boite->property("Fond").toInt();
}

// The sample label serves as both preview and storage: EnregistreProprietes later reads the font
// and the "Couleur" property back from it.
void TDPropTicketOMC::FixePolice(QLabel* e, const TZoneOMC& z) {
  QFont f(Q(FieldText(z.Police, sizeof z.Police)));
  f.setPointSize(std::max<int>(1, z.Taille + 0));
  f.setBold(z.Gras);
  f.setItalic(z.Italique);
  f.setUnderline(z.Souligne);
  f.setStrikeOut(z.Barre);
  e->setFont(f);
  e->setProperty("Couleur", static_cast<int>(z.Couleur));
  QPalette p = e->palette();
  p.setColor(QPalette::WindowText, ColorToQColor(z.Couleur));
  e->setPalette(p);
}

void TDPropTicketOMC::ChargeProprietes(int n) {
  TProprietesTicketOMC p{};
  if (!LitProprietesOMC(n, p)) return;
  Opacite->setValue(p.Opacite);
  const struct {
    QLabel* e;
    QGroupBox* g;
    const TZoneOMC& z;
  } zones[] = {{PoliceEntete, CouleurEntete, p.Entete},
               {PoliceDetail, CouleurDetail, p.Detail},
               {PolicePied, CouleurPied, p.Pied}};
  for (const auto& z : zones) {
    FixePolice(z.e, z.z);
    FixeFond(z.g, z.z.Fond);
  }
  TempsAffichage->setText(QString::number(p.TempsAffichage));
  ModeAffichage->setCurrentIndex(p.ModeAffichage);
}

// Writes the dialog's settings to the file of register n, keeping that register's own window
// placement; one without a file gets a height of 500 and a width of 150.
void TDPropTicketOMC::EnregistreProprietes(int n) {
  TProprietesTicketOMC p{};
  p.Height = 500;
  p.Width = 150;
  TProprietesTicketOMC lu{};
  // Must come before the fopen below, because opening with "wb" empties the file.
  if (LitProprietesOMC(n, lu)) p = lu;  // the placement stays
  std::FILE* f = std::fopen(plat::paths::Local(FichierProprietesCaisseOMC(n)).c_str(), "wb");
  if (f == nullptr) return;
  p.Opacite = Opacite->value();
  const struct {
    QLabel* e;
    QGroupBox* g;
    TZoneOMC& z;
  } zones[] = {{PoliceEntete, CouleurEntete, p.Entete},
               {PoliceDetail, CouleurDetail, p.Detail},
               {PolicePied, CouleurPied, p.Pied}};
  for (const auto& z : zones) {
    const QFont police = z.e->font();
    z.z.Couleur = z.e->property("Couleur").toInt();
    std::memset(z.z.Police, 0, sizeof z.z.Police);
    // The field is zeroed first and the name cut at 100 bytes, so nothing of a longer previous
    // name remains behind the new one.
    const std::string nom = plat::text::FromQString(police.family()).substr(0, 100);
    std::memcpy(z.z.Police, nom.data(), nom.size());
    z.z.Taille = police.pointSize();
    z.z.Gras = police.bold() ? 1 : 0;
    z.z.Italique = police.italic() ? 1 : 0;
    z.z.Souligne = police.underline() ? 1 : 0;
    z.z.Barre = police.strikeOut() ? 1 : 0;
    z.z.Fond = Fond(z.g);
  }
  // Text that does not start with a number is stored as 0.
  p.TempsAffichage = std::atoi(TempsAffichage->text().toLatin1().constData());
  // A combo box without a selection reports -1, which is stored as 0.
  p.ModeAffichage = std::max(0, ModeAffichage->currentIndex());
  std::fwrite(&p, 1, sizeof p, f);
  std::fclose(f);
  // The open windows of the pair receive the settings in memory at once; fonts apply from the next
  // record, while the background follows when AppliqueProprietes next runs.
  for (int k : {n, n + 16}) {
    if (k >= 1 && k <= kNbFenetresOMC && FenetresLecture.FenetresOMC[k] != nullptr)
      FenetresLecture.FenetresOMC[k]->Proprietes = p;
  }
}

void TDPropTicketOMC::Termine(int resultat) {
  // Stored before the form closes, because DialogueProprietes reads it once ShowModal returns. It
  // is 0 for confirmed and -1 for cancelled.
  resultat_ = resultat;
  if (Modal()) {
    SetModalResult(resultat == 0 ? plat::mrOk : plat::mrCancel);
  } else {
    Close();
  }
}

void TDPropTicketOMC::QSBouton1Click() {
  EnregistreProprietes(registre_);
  Termine(0);
}

void TDPropTicketOMC::QSBouton3Click() {
  // Each register receives the same look but keeps its own placement, since EnregistreProprietes
  // reads every file before rewriting it.
  for (int n = 1; n <= 16; ++n) EnregistreProprietes(n);
  Termine(0);
}

void TDPropTicketOMC::QSBouton2Click() {
  Termine(-1);
}

bool TDPropTicketOMC::eventFilter(QObject* objet, QEvent* event) {
  if (event->type() != QEvent::MouseButtonRelease) return plat::Form::eventFilter(objet, event);
  const bool droit = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
  // A sample label: its font (left button) or its colour (right button); a colour label: the
  // area's background.
  if (objet == PoliceEntete || objet == PoliceDetail || objet == PolicePied) {
    auto* e = static_cast<QLabel*>(objet);
    droit ? ChoisitCouleurPolice(e) : ChoisitPolice(e);
    return true;
  }
  if (objet == Label1 || objet == Label3 || objet == Label4) {
    ChoisitCouleur(objet == Label1 ? CouleurEntete : objet == Label3 ? CouleurDetail : CouleurPied);
    return true;
  }
  return plat::Form::eventFilter(objet, event);
}

void TDPropTicketOMC::ChoisitCouleurPolice(QLabel* e) {
  const QColor c = QColorDialog::getColor(ColorToQColor(e->property("Couleur").toInt()), this);
  if (!c.isValid()) return;
  // FixePolice sets everything at once, so the label's present font is copied into a temporary
  // area and only the colour differs.
  TZoneOMC z{};
  const std::string nom = plat::text::FromQString(e->font().family()).substr(0, 100);
  std::memcpy(z.Police, nom.data(), nom.size());
  z.Taille = e->font().pointSize();
  z.Gras = e->font().bold();
  z.Italique = e->font().italic();
  z.Souligne = e->font().underline();
  z.Barre = e->font().strikeOut();
  z.Couleur = ColorFromQColor(c);
  FixePolice(e, z);
}

void TDPropTicketOMC::ChoisitPolice(QLabel* e) {
  bool ok = false;
  const QFont f = QFontDialog::getFont(&ok, e->font(), this);
  // Only the font changes; the colour is kept in a separate property and stays. As with the
  // colours, nothing reaches the file until one of the confirming buttons is pressed.
  if (ok) e->setFont(f);
}

void TDPropTicketOMC::ChoisitCouleur(QGroupBox* g) {
  const QColor c = QColorDialog::getColor(ColorToQColor(Fond(g)), this);
  if (c.isValid()) FixeFond(g, ColorFromQColor(c));
}
