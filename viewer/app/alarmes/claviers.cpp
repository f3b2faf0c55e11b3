/*
 * Shows keypad events over the mosaic and keeps each text window paired with its background
 * window. A window message says that an event file is ready. The visible text window whose
 * NomClavier matches the file fills its live or playback caption and memo, then deletes the file;
 * other windows leave it in place. A window gets its number only after construction, so
 * transparency and stored placement, which depend on it, wait for timers. Moves and resizes arm
 * TimerSauve, which writes the placement file and aligns the partner.
 */
#include "viewer/app/alarmes/claviers.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMoveEvent>
#include <QSizeGrip>
#include <QVBoxLayout>
#include <fstream>
#include <iterator>

#include "platform/datetime/datetime.h"
#include "platform/forms/memo.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/etat_processus.h"
#include "suite/folders.h"
#include "viewer/core/site_model.h"
#include "viewer/core/window_messages.h"
#include "viewer/playback/environnement_lecture.h"
#include "viewer/playback/fenetres_texte.h"

using plat::text::Format;

// Slot 0 stays null, so a window's number is also its index here.
TDClaviers* FenetresClaviers[kNbFenetresClaviers + 1] = {};
static const TInscriptionEtat InscriptionFenetresClaviers{FenetresClaviers};

namespace {

constexpr std::int32_t kCouleurFond = 16711935;     // magenta: the see-through colour
constexpr std::int32_t kCouleurBandeau = 2476028;   // the caption lines
constexpr std::size_t kLongueurLigne = 300;
constexpr int kIntervalleMs = 20;

bool EcritFichier(const std::string& chemin, const std::string& octets) {
  std::ofstream f(plat::paths::Local(chemin), std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(octets.data(), static_cast<std::streamsize>(octets.size()));
  return static_cast<bool>(f);
}

// fin receives the position of the closing separator, or npos when the field runs to the end of
// the line. The maximum shortens only the returned text, not fin, so an over-long field does not
// shift the next one. debut must not lie beyond the end of the line, or substr throws.
std::string Champ(std::string_view ligne, std::size_t debut, std::size_t maximum,
                  std::size_t& fin) {
  fin = ligne.find(';', debut);
  const std::size_t n = (fin == std::string_view::npos ? ligne.size() : fin) - debut;
  return std::string(ligne.substr(debut, std::min(n, maximum)));
}

}  // namespace

std::string FichierClavierDirect() {
  return Format("%.200s\\clavier.tmp", Dossiers.RepDonnees.c_str());
}

std::string FichierClavierLecture() {
  return Format("%.200s\\clavier_mag.tmp", Dossiers.RepDonnees.c_str());
}

std::string FichierPlacementClavier(int n) {
  return Format("%.200s\\clavier%d.ini", Dossiers.RepDonnees.c_str(), n);
}

// Example: "CLAVIER;K1;Porte;" has its tag at 0, so the keypad is read from 8 and ends at the
// separator at 10. The text is then read from 11 to the separator at 16, giving "K1" and "Porte".
TEvenementClavier LitEvenementClavier(const std::string& contenu) {
  TEvenementClavier e;
  std::size_t debut = 0;
  while (debut < contenu.size()) {
    std::size_t fin = contenu.find('\n', debut);
    std::string_view ligne(contenu.data() + debut,
                           (fin == std::string::npos ? contenu.size() : fin) - debut);
    debut = fin == std::string::npos ? contenu.size() : fin + 1;
    // The cut comes before the search, so a tag or separator beyond 300 characters is not seen.
    ligne = ligne.substr(0, kLongueurLigne);
    const std::size_t p = ligne.find("CLAVIER;");
    if (p == std::string_view::npos) continue;
    std::size_t finNom = 0;
    e.Clavier = Champ(ligne, p + 8, 20, finNom);
    e.Trouve = true;
    if (finNom == std::string_view::npos) continue;
    std::size_t finTexte = 0;
    const std::string texte = Champ(ligne, finNom + 1, 40, finTexte);
    // The text counts only when a separator closes it; a line that stops inside the text still
    // gives its keypad.
    if (finTexte != std::string_view::npos) e.Texte = texte;
  }
  return e;
}

// The playback cursor is kept by reference and must outlive the window; the clock is held by the
// window itself.
TDClaviers::TDClaviers(QWidget* owner, const TLectureMagneto& lecture, THorlogeFenetre horloge)
    : plat::Form(owner), lecture_(lecture), horloge_(std::move(horloge)) {
  setObjectName("DClaviers");
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  resize(320, 96);
  CouleurFond(this, kCouleurFond);
  auto* pile = new QVBoxLayout(this);
  pile->setContentsMargins(0, 0, 0, 0);
  pile->setSpacing(0);
  auto bandeau = [&](const char* nom) {
    auto* l = new QLabel(this);
    l->setObjectName(nom);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setFixedHeight(18);
    l->setAutoFillBackground(true);
    CouleurFond(l, kCouleurBandeau);
    pile->addWidget(l);
    return l;
  };
  auto memo = [&](const char* nom) {
    auto* m = new plat::Memo(this);
    m->setObjectName(nom);
    m->setReadOnly(true);
    m->setFrameStyle(0);
    pile->addWidget(m, 1);
    return m;
  };
  Panel1 = bandeau("Panel1");
  Memo1 = memo("Memo1");
  Panel2 = bandeau("Panel2");
  Memo2 = memo("Memo2");
  Panel2->hide();
  Memo2->hide();
  auto* poignee = new QSizeGrip(this);
  pile->addWidget(poignee, 0, Qt::AlignBottom | Qt::AlignRight);

  // Ties a timer to a member function. The window is the context object of the connection, so no
  // tick reaches it once it is destroyed.
  auto minuteur = [this](QTimer& t, const char* nom, int ms, bool unique, void (TDClaviers::*f)()) {
    t.setObjectName(nom);
    t.setInterval(ms);
    t.setSingleShot(unique);
    connect(&t, &QTimer::timeout, this, [this, f] { (this->*f)(); });
  };
  minuteur(TimerSauve, "TimerSauve", 100, true, &TDClaviers::TimerSauveTimer);
  minuteur(TimerAffichage, "TimerAffichage", 1500, true, &TDClaviers::TimerAffichageTimer);
  minuteur(TimerInit, "TimerInit", 1500, true, &TDClaviers::TimerInitTimer);
  minuteur(TimerPosition, "TimerPosition", 250, false, &TDClaviers::TimerPositionTimer);
  // NumeroFenetre is still 0 here. The timers fire from the event loop, by which time
  // CreeFenetresClaviers has set the number that their handlers test.
  TimerAffichage.start();
  TimerInit.start();
  TimerPosition.start();

  // Starting DernierMessage at the current time means that a message in the first 20 ms of the
  // window's life is filtered out.
  Creation = DernierMessage = horloge_();
  messages_ = std::make_unique<FenetreMessages>("DClaviers", this);
  for (std::uint32_t id :
       {IdsMessages.OrvaleKp9WM_NEW_CLAVIER, IdsMessages.OrvaleKp9WM_MAG_CLAVIER}) {
    messages_->Table().Ajoute(id, [this, id](std::uint32_t w, std::int32_t l) {
      return ApplicationEvents1Message(id, w, l);
    });
  }
}

// Empties the window's slot, so that Partenaire gives null to the surviving half of the pair
// instead of a dangling pointer.
TDClaviers::~TDClaviers() {
  for (TDClaviers*& f : FenetresClaviers) {
    if (f == this) f = nullptr;
  }
}

// Windows 3 and 19 are partners: 3 + 16 one way, 19 - 16 the other. The highest text window, 16,
// reaches slot 32, the last of the table. A window not yet numbered has no partner.
TDClaviers* TDClaviers::Partenaire() const {
  if (FenetreTexte()) return FenetresClaviers[NumeroFenetre + 16];
  if (NumeroFenetre > 16 && NumeroFenetre <= kNbFenetresClaviers)
    return FenetresClaviers[NumeroFenetre - 16];
  return nullptr;
}

bool TDClaviers::ApplicationEvents1Message(std::uint32_t msg, std::uint32_t, std::int32_t) {
  // Zero is refused before the comparison, so a message identifier still at 0 cannot match.
  if (msg == 0 ||
      (msg != IdsMessages.OrvaleKp9WM_NEW_CLAVIER && msg != IdsMessages.OrvaleKp9WM_MAG_CLAVIER))
    return false;
  const std::int64_t maintenant = horloge_();
  // Live and playback messages share this filter. After one accepted at 1000, a message at 1015 is
  // reported as taken but not handled, and one at 1020 goes through. Only accepted messages move
  // DernierMessage, and a clock that has gone back does not block.
  if (maintenant >= DernierMessage && maintenant - DernierMessage < kIntervalleMs) return true;
  DernierMessage = maintenant;
  AfficheEvenementClavier(msg == IdsMessages.OrvaleKp9WM_MAG_CLAVIER);
  return true;
}

void TDClaviers::AfficheEvenementClavier(bool lecture) {
  // Checked before the file is touched: a hidden or background window must not use up an event.
  if (!FenetreTexte() || !isVisible()) return;
  const std::string fichier = lecture ? FichierClavierLecture() : FichierClavierDirect();
  std::string contenu;
  if (!LitFichierComplet(fichier, contenu)) return;
  const TEvenementClavier e = LitEvenementClavier(contenu);
  // Another keypad's event stays for the window it belongs to.
  if (!e.Trouve || e.Clavier != std::string(NomClavier, strnlen(NomClavier, 20))) return;
  if (lecture) {
    TCurseurMagneto c{};
    // A replayed event is dated by the playback cursor, a live one by the current time.
    CopieCurseurMagneto(lecture_, c);
    Panel2->setText(plat::text::ToQString(
        Format("%.20s le %.20s \xE0 %02d:%02d:%02d", e.Clavier.c_str(),
               std::string(c.Date, strnlen(c.Date, 20)).c_str(), c.Heure, c.Minute, c.Seconde)));
    Memo2->Clear();
    Memo2->AddLine(e.Texte);
  } else {
    const std::string quand = plat::dt::FormatDateTime("dd/mm/yyyy \xE0 hh:nn:ss", plat::dt::Now());
    Panel1->setText(plat::text::ToQString(
        Format("%.20s le %.30s", e.Clavier.c_str(), quand.c_str())));
    Memo1->Clear();
    Memo1->AddLine(e.Texte);
  }
  // Reached only by the window that has shown the event, so a later message does not show the same
  // one again.
  plat::paths::DeleteFile(plat::paths::Local(fichier));
}

void TDClaviers::TimerInitTimer() {
  TimerInit.stop();
  if (NumeroFenetre > 16) {
    // From here on SetAlphaBlendValue acts at once. A value set earlier was only stored and takes
    // effect now: 128 gives an opacity of about 0.5.
    alphaBlend_ = true;
    setWindowOpacity(alpha_ / 255.0);
    return;
  }
  // The magenta parts become see-through: the text stands over the tile.
  for (QWidget* w : {static_cast<QWidget*>(Panel1), static_cast<QWidget*>(Panel2),
                     static_cast<QWidget*>(Memo1), static_cast<QWidget*>(Memo2)}) {
    w->setAutoFillBackground(false);
    w->setStyleSheet("background: transparent; color: white;");
  }
  setAttribute(Qt::WA_TranslucentBackground);
  // Puts the text back in front of other windows, its own background window among them.
  if (isVisible()) raise();
}

void TDClaviers::TimerAffichageTimer() {
  TimerAffichage.stop();
  // Both windows of a pair read the same file: 3 and 19 both take clavier3.ini.
  const int n = FenetreTexte() ? NumeroFenetre : NumeroFenetre - 16;
  if (n < 1 || n > 16) return;
  std::string contenu;
  if (!LitFichierComplet(FichierPlacementClavier(n), contenu)) return;
  int valeurs[4] = {x(), y(), height(), width()};
  int lues = 0;
  std::size_t debut = 0;
  while (lues < 4 && debut < contenu.size()) {
    const std::size_t fin = contenu.find('\n', debut);
    const std::string ligne =
        contenu.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
    debut = fin == std::string::npos ? contenu.size() : fin + 1;
    // atoi stops at the CR that ends each line. A line without a number counts as 0 and still uses
    // up its place in the order.
    valeurs[lues++] = std::atoi(ligne.c_str());
  }
  // Each value is applied alone, so a file holding only "100" moves the left edge and leaves top,
  // height and width as they are.
  if (lues >= 1) move(valeurs[0], y());
  if (lues >= 2) move(x(), valeurs[1]);
  if (lues >= 3) resize(width(), valeurs[2]);
  if (lues >= 4) resize(valeurs[3], height());
}

// Only text windows write, which gives each pair's file a single owner. The order of the values
// must match the one TimerAffichageTimer reads.
void TDClaviers::SauvePositionClavier() {
  if (!FenetreTexte()) return;
  EcritFichier(FichierPlacementClavier(NumeroFenetre),
               Format("%d\r\n%d\r\n%d\r\n%d\r\n", x(), y(), height(), width()));
}

void TDClaviers::TimerSauveTimer() {
  TimerSauve.stop();
  SauvePositionClavier();
  // Placing the partner can arm the partner's own save timer. That ends here, since a background
  // window neither writes nor moves its pair, so the two cannot trigger each other endlessly.
  if (!FenetreTexte()) return;
  if (TDClaviers* p = Partenaire()) {
    p->resize(width(), height());
    p->move(x(), y());
  }
}

void TDClaviers::TimerPositionTimer() {
  // A background window stops its timer at the first tick; the text window alone leads.
  if (!FenetreTexte()) {
    TimerPosition.stop();
    return;
  }
  TDClaviers* p = Partenaire();
  if (p == nullptr || p->pos() == pos()) return;
  // The flag is up while move() delivers the partner's moveEvent, so following does not arm the
  // partner's save timer. Only the position is followed here; the size is copied by
  // TimerSauveTimer.
  p->SuitPartenaire = true;
  p->move(pos());
  p->SuitPartenaire = false;
}

void TDClaviers::AspectDirect() {
  Memo1->show();
  Panel1->show();
  Memo2->hide();
  Panel2->hide();
}

void TDClaviers::AspectLecture() {
  Memo1->hide();
  Panel1->hide();
  Panel2->setText(QString());
  Memo2->show();
  Panel2->show();
}

void TDClaviers::SetAlphaBlendValue(int valeur) {
  alpha_ = std::clamp(valeur, 0, 255);
  if (alphaBlend_) setWindowOpacity(alpha_ / 255.0);
}

// Refusing the close keeps the window and its slot in the table. Closing a text window also hides
// its background; closing a background window hides only itself.
void TDClaviers::FormCloseQuery(bool& canClose) {
  SauvePositionClavier();
  canClose = false;
  hide();
  if (FenetreTexte()) {
    if (TDClaviers* p = Partenaire()) p->hide();
  }
}

void TDClaviers::FormClose(plat::CloseAction& action) {
  SauvePositionClavier();
  action = plat::CloseAction::Hide;
}

void TDClaviers::changeEvent(QEvent* event) {
  plat::Form::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  if (isActiveWindow()) {
    // Activating the background window would bring it over its text, so the text window is raised
    // again.
    if (NumeroFenetre > 16 && isVisible() && !SuitPartenaire) {
      if (TDClaviers* p = Partenaire()) p->raise();
    }
  } else {
    SauvePositionClavier();
  }
}

void TDClaviers::resizeEvent(QResizeEvent* event) {
  plat::Form::resizeEvent(event);
  // Starting a running timer restarts it, so a continuous resize gives one write, 100 ms after its
  // last step.
  TimerSauve.start();
}

void TDClaviers::moveEvent(QMoveEvent* event) {
  plat::Form::moveEvent(event);
  // The end of a move by the title bar gives no mouse release to the window.
  if (!SuitPartenaire) TimerSauve.start();
}

void TDClaviers::mouseReleaseEvent(QMouseEvent* event) {
  plat::Form::mouseReleaseEvent(event);
  TimerSauve.start();
}

void CreeFenetresClaviers(const TLectureMagneto& lecture, QWidget* owner,
                          const THorlogeFenetre& horloge) {
  for (int n = 1; n <= kNbFenetresClaviers; ++n) {
    // A slot in use is skipped, so a second call fills only the empty ones.
    if (FenetresClaviers[n] != nullptr) continue;
    auto* f = plat::NewForm<TDClaviers>(owner, lecture, horloge);
    f->NumeroFenetre = n;
    // A see-through window must be one from its first show: the form's own colour is the
    // one the window system leaves out.
    f->setAttribute(Qt::WA_TranslucentBackground);
    f->setAutoFillBackground(false);
    f->hide();
    FenetresClaviers[n] = f;
  }
}
