/*
 * Runs recorded playback in the main window. The hour buttons, sliders and commands write a shared
 * cursor (date, hour, minute, second) and flags on the channels, which the playback threads
 * follow. In return a periodic timer looks at what the channels report, moves the cursor's second,
 * goes on to the next minute once the tiles have finished, and then brings the sliders to the
 * cursor. Changes of date or hour asked by the operator stop playback first. PasseEnMagneto brings
 * the window from live to playback and RetourLive takes it back; both are sequences, and handlers
 * passed through EnSonTour wait for them to end.
 */
#include "viewer/app/magneto_fenetre/panneau_magneto.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>

#include "platform/dialogs/messagebox.h"
#include "platform/forms/sequence.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/qs_bouton.h"
#include "suite/etat_processus.h"
#include "suite/history.h"
#include "suite/look.h"
#include "viewer/app/alarmes/evenements.h"
#include "viewer/app/alarmes/mode_monitoring.h"
#include "viewer/app/alarmes/selection_arbre.h"
#include "viewer/app/fenetre/display_settings.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/fenetre/main_window_look.h"
#include "viewer/app/outils/tile_interaction.h"
#include "viewer/app/outils/tile_snapshot.h"
#include "viewer/app/session/session.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/app/tuiles/tile_states.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/core/sous_verrou.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/proprietaires.h"
#include "viewer/playback/analyse_lecture.h"
#include "viewer/playback/block_fetcher.h"
#include "viewer/playback/calendrier_magneto.h"
#include "viewer/playback/environnement_lecture.h"
#include "viewer/playback/query_client.h"

using plat::text::FieldText;
using plat::text::Format;

TSessionMagneto SessionMagneto;
// Must stay after SessionMagneto: objects of one file are built in the order of their definitions,
// so the session exists when it is registered.
static const TInscriptionEtat InscriptionSessionMagneto{SessionMagneto};

namespace dlg = plat::dialogs;

namespace {

// A handler of the panel that changes the playback (the channels' playback flags, the cursor,
// the speed): under a sequence in progress (a drop, a layout change) it runs once that one
// has ended, as if it were asked then.
void EnSonTour(std::function<void()> action) {
  plat::TSequences::Fenetre().Lance(std::move(action));
}

constexpr const char* kCaption = "Enregistreur Vid\xE9o";

// The panel that the free functions at the end reach through PanneauMagneto(). The constructor
// sets it, and the destructor clears it only if it still points to that panel, so a newer panel is
// not lost when an older one is destroyed.
TPanneauMagneto* g_panneau = nullptr;

QString Q(const std::string& t) {
  return plat::text::ToQString(t);
}

TQSBouton* Bouton(QWidget* parent, const char* nom, const std::string& caption, int x, int y,
                  int l, int h) {
  auto* b = new TQSBouton(parent);
  b->setObjectName(nom);
  b->SetCaption(caption);
  b->setGeometry(x, y, l, h);
  AppliqueCouleursBouton(b);
  return b;
}

QLabel* Etiquette(QWidget* parent, const char* nom, const std::string& texte, int x, int y) {
  auto* l = new QLabel(Q(texte), parent);
  l->setObjectName(nom);
  l->move(x, y);
  l->adjustSize();
  return l;
}

// The background must be filled automatically because ColoreForme gives the bar its colour through
// the palette alone. The bar starts hidden, which EtatBarreHeure and EtatRepere read as "nothing
// here".
QFrame* Forme(QWidget* parent, const QString& nom, int x, int y, int l, int h) {
  auto* f = new QFrame(parent);
  f->setObjectName(nom);
  f->setGeometry(x, y, l, h);
  f->setAutoFillBackground(true);
  f->hide();
  return f;
}

// "The tiles of a camera": for each camera entry in table order, the first channel 0..15
// whose camera name is the entry's.
template <class F>
void PourTuilesCameras(TJeuVoies& voies, const TModeleSites& sites, F&& f) {
  // The lock is released between the name test and the call of f, and f then runs under the
  // channel's lock, so it should stay short. The match is on the name alone, without the recorder,
  // and the break ends the search of channels, not the loop over cameras.
  for (std::int32_t c = 0; c < sites.NbCamerasSites; ++c) {
    const std::string nom = FieldText(sites.CamerasSites[c].Nom, sizeof sites.CamerasSites[c].Nom);
    if (nom.empty()) continue;
    for (int v = 0; v < kNbTuilesMax; ++v) {
      bool meme = false;
      voies.SousVerrou(
          v, [&](TVoie& voie) { meme = nom == FieldText(voie.NomCamera, sizeof voie.NomCamera); });
      if (!meme) continue;
      voies.SousVerrou(v, [&](TVoie& voie) { f(voie, sites.CamerasSites[c]); });
      break;
    }
  }
}

// Whether one of the channels 0..15 shows that camera of that recorder.
bool CameraAfficheeTuile(TJeuVoies& voies, const std::string& nom, const std::string& hote) {
  // Name and recorder must both match, unlike in PourTuilesCameras: two recorders may each have a
  // camera of the same name, and the hour bar must ask the right one.
  for (int v = 0; v < kNbTuilesMax; ++v) {
    bool meme = false;
    voies.SousVerrou(v, [&](TVoie& voie) {
      meme = nom == FieldText(voie.NomCamera, sizeof voie.NomCamera) &&
             hote == FieldText(voie.Hote, sizeof voie.Hote);
    });
    if (meme) return true;
  }
  return false;
}

// The camera entries that some tile shows, in table order.
template <class F>
void PourCamerasAffichees(TJeuVoies& voies, const TModeleSites& sites, F&& f) {
  for (std::int32_t c = 0; c < sites.NbCamerasSites; ++c) {
    const TCameraSite& cam = sites.CamerasSites[c];
    const std::string nom = FieldText(cam.Nom, sizeof cam.Nom);
    if (nom.empty() || !CameraAfficheeTuile(voies, nom, FieldText(cam.Hote, sizeof cam.Hote)))
      continue;
    // Called with no channel lock held, which matters because the callers open connections and
    // wait for a recorder's answers inside f.
    f(cam);
  }
}

std::int64_t MaintenantSecondes() {
  // The steady clock is used because only differences count: setting the computer's time does not
  // disturb them. The result is in whole seconds.
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TLecteurPrincipale* FenetreCourante() {
  // Gives null when the mosaic window is not a TLecteurPrincipale, so callers test the result.
  return qobject_cast<TLecteurPrincipale*>(FenetreMosaique());
}

}  // namespace

// ---- Pure rules --------------------------------------------------------------------------

double FacteurVitesse(int position, std::string* texte) {
  // Positions 0 to 5 read the table, and 6 to 20 give position - 4: position 6 is x 2 and position
  // 20 is x 16. Outside that range the speed is normal. A null texte asks for the factor alone.
  static const double kPremiers[] = {0.1, 0.3, 0.5, 0.7, 0.9, 1.0};
  static const char* kTextes[] = {"x 0.1", "x 0.3", "x 0.5", "x 0.7", "x 0.9", "x 1"};
  if (position >= 0 && position <= 5) {
    if (texte) *texte = kTextes[position];
    return kPremiers[position];
  }
  if (position >= 6 && position <= 20) {
    if (texte) *texte = Format("x %d", position - 4);
    return position - 4;
  }
  if (texte) *texte = "x 1";
  return 1.0;
}

std::int32_t CodeMosaiqueCalendrier(int n) {
  // The tests go from the largest count down, so each relies on the ones before: 5 or 6 cameras
  // give code 4, 3 or 4 give code 2. Zero would fall through to the single camera's code 5, but
  // AppliqueCalendrier returns before asking for it.
  if (n >= 14) return 0;
  if (n >= 10) return 6;
  if (n == 9) return 1;
  if (n == 8) return 7;
  if (n == 7) return 3;
  if (n >= 5) return 4;
  if (n >= 3) return 2;
  if (n == 2) return 14;
  return 5;
}

int PositionClicMinutes(int x, int largeur) {
  // Turns a click into a second of the hour. With a width of 560, l is 554; x = 277 gives 3599 *
  // 277 / 554 = 1799, then 1801 because 277 is past a third of the width. At x = 0 the correction
  // gives -2, brought back to 0. The minimum of 1 avoids a division by zero on a very narrow
  // slider.
  const int l = std::max(largeur - 6, 1);
  const int p = 3599 * x / l + (x > largeur / 3 ? 2 : -2);
  return std::clamp(p, 0, 3599);
}

int PositionClicSecondes(int x, int largeur) {
  // Same rule without the correction: with a width of 180, x = 90 gives 59 * 90 / 174 = 30.
  const int l = std::max(largeur - 6, 1);
  return std::clamp(59 * x / l, 0, 59);
}

bool MinuteSuivantePossible(const std::vector<TTuileFinMinute>& tuiles) {
  // An empty list answers true, so a caller must check for itself that some tile is playing. One
  // unfinished tile whose recorder answers is enough for false. Unfinished tiles of unreachable
  // recorders do not block, provided another recorder has finished: R1 lost and R2 finished gives
  // true, while R1 alone, lost, gives false.
  std::set<std::string> injoignables;
  bool attenteInjoignable = false;
  for (const TTuileFinMinute& t : tuiles) {
    // Noted before the test of finie: a recorder found unreachable by one finished tile must still
    // not count as a witness through another of its tiles.
    if (t.injoignable) injoignables.insert(t.enregistreur);
    if (t.finie) continue;
    if (!t.injoignable) return false;
    attenteInjoignable = true;
  }
  if (!attenteInjoignable) return true;
  // A tile of a recorder that answers and that none of the waiting tiles shares (the same
  // recorder that lost one tile's transfer may be lost for the others too, whose minutes came
  // before) finished the minute: played it, or was told there is no such minute.
  return std::any_of(tuiles.begin(), tuiles.end(), [&](const TTuileFinMinute& t) {
    return t.finie && !t.injoignable && injoignables.count(t.enregistreur) == 0;
  });
}

// ---- Slider --------------------------------------------------------------------------------

TCurseurLecture::TCurseurLecture(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void TCurseurLecture::mousePressEvent(QMouseEvent* e) {
  // Runs before anything else because it resets the note of a slide, which the moves up to the
  // release may set again. Off the handle the base class is not called, so the slider does not
  // make its own page step and the jump is left to RelacheCurseur.
  if (SurAppui) SurAppui();
  QStyleOptionSlider o;
  initStyleOption(&o);
  const QRect poignee = style()->subControlRect(QStyle::CC_Slider, &o, QStyle::SC_SliderHandle, this);
  surPoignee_ = poignee.contains(e->position().toPoint());
  // A press on the handle drags it; elsewhere the release makes the jump.
  if (surPoignee_) QSlider::mousePressEvent(e);
  e->accept();
}

void TCurseurLecture::mouseMoveEvent(QMouseEvent* e) {
  // Called even when the press was off the handle: any move before the release counts as a slide,
  // and RelacheCurseur then makes no jump.
  if (SurDeplacement) SurDeplacement();
  if (surPoignee_) QSlider::mouseMoveEvent(e);
}

void TCurseurLecture::mouseReleaseEvent(QMouseEvent* e) {
  // The base class ends its drag first; the owner hears of the release afterwards, when the slider
  // already has its final value.
  if (surPoignee_) QSlider::mouseReleaseEvent(e);
  surPoignee_ = false;
  if (SurRelache) SurRelache(static_cast<int>(e->position().x()));
}

void TCurseurLecture::mouseDoubleClickEvent(QMouseEvent* e) {
  // Qt delivers the second press of a double click as this event, then a second release. The base
  // class is not called, so the handle does not start a drag.
  if (SurDoubleClic) SurDoubleClic();
  e->accept();
}

// ---- Panel ---------------------------------------------------------------------------------

TPanneauMagneto* PanneauMagneto() {
  return g_panneau;
}

TPanneauMagneto::TPanneauMagneto(TLecteurPrincipale& fenetre, TSessionMagneto& session)
    : QObject(&fenetre),
      session_(session),
      voies_(fenetre.Proprietaires().Voies),
      tuiles_(fenetre.Proprietaires().JeuTuiles),
      sites_(fenetre.Proprietaires().Sites),
      lecture_(fenetre.Proprietaires().Lecture),
      delais_(fenetre.Proprietaires().Delais),
      f_(fenetre) {
  // The window is the QObject parent and so deletes the panel with itself. The controls are built
  // last in this constructor because they use the references to the window and to its waits.
  setObjectName("PanneauMagneto");
  g_panneau = this;
  ConstruitControles();
}

TPanneauMagneto::~TPanneauMagneto() {
  if (g_panneau == this) g_panneau = nullptr;
}

void TPanneauMagneto::ConstruitControles() {
  // Builds the controls in the window's command frame, which becomes their parent and owns them.
  // Where a starting value must not act as an operator's change, it is set before the signal is
  // connected.
  QWidget* g = f_.CadreCommandesMagneto();
  // Hour bar and hour buttons.
  for (int h = 0; h < 24; ++h) {
    // One bar and one button every 27 pixels, each 25 wide: hour 23 starts at 5 + 23 * 27 = 626
    // and ends at 651, just left of the date at 660.
    I[h] = Forme(g, QString("I%1").arg(h), 5 + h * 27, 2, 25, 7);
    H[h] = Bouton(g, Format("H%d", h).c_str(), Format("%02d", h), 5 + h * 27, 10, 25, 18);
    // The hour is captured by value, since the loop variable is gone when the click comes.
    H[h]->OnClick = [this, h](QWidget*) {
      EnSonTour([this, h] { SelectionneHeure(h, true, true); });
    };
  }
  DateMagneto = new QDateEdit(g);
  DateMagneto->setObjectName("DateMagneto");
  DateMagneto->setDisplayFormat("dd/MM/yyyy");
  DateMagneto->setCalendarPopup(true);
  DateMagneto->setGeometry(660, 7, 110, 24);
  connect(DateMagneto, &QDateEdit::dateChanged, this,
          [this] { EnSonTour([this] { DateMagnetoChange(); }); });
  LabelHeure = Etiquette(g, "LabelHeure", "00:00:00", 780, 11);
  LabelEtatPlay = Etiquette(g, "LabelEtatPlay", "STOP", 860, 11);
  LabelEtatPlay->setMinimumWidth(60);
  // Position sliders, their captions and the minute marks.
  Etiquette(g, "LabelMin0", "0", 5, 43);
  CurseurMagneto = new TCurseurLecture(g);
  CurseurMagneto->setObjectName("CurseurMagneto");
  // One step per second of the hour: value 754 stands for minute 12, second 34. The other slider
  // repeats only the second, so a change of one generally has to be carried to the other.
  CurseurMagneto->setRange(0, 3599);
  CurseurMagneto->setTickInterval(300);
  CurseurMagneto->setTickPosition(QSlider::TicksAbove);
  CurseurMagneto->setGeometry(18, 40, 560, 20);
  Etiquette(g, "LabelMin60", "60", 582, 43);
  Etiquette(g, "LabelMinutes", "Minutes", 600, 43);
  // Stays hidden: its position is the origin from which CreeReperesMinutes places the sixty marks.
  Shape1 = Forme(g, "Shape1", 26, 61, 11, 5);
  CurseurSecondes = new TCurseurLecture(g);
  CurseurSecondes->setObjectName("CurseurSecondes");
  CurseurSecondes->setRange(0, 59);
  CurseurSecondes->setTickInterval(5);
  CurseurSecondes->setTickPosition(QSlider::TicksAbove);
  CurseurSecondes->setGeometry(660, 40, 180, 20);
  Etiquette(g, "LabelSec", "Sec", 845, 43);
  Bulle = Etiquette(g, "Bulle", "00:00:00", 18, 28);
  Bulle->setAutoFillBackground(true);
  Bulle->hide();
  connect(CurseurMagneto, &QSlider::valueChanged, this,
          [this] { EnSonTour([this] { CurseurMagnetoChange(); }); });
  connect(CurseurSecondes, &QSlider::valueChanged, this,
          [this] { EnSonTour([this] { CurseurSecondesChange(); }); });
  for (TCurseurLecture* c : {CurseurMagneto, CurseurSecondes}) {
    const bool minutes = c == CurseurMagneto;
    c->SurAppui = [this] {
      f_.Modules().Magneto.EffaceTicketsOMC();
      glisse_ = false;
    };
    c->SurDeplacement = [this] { glisse_ = true; };
    c->SurRelache = [this, minutes](int x) {
      EnSonTour([this, minutes, x] { RelacheCurseur(minutes, x); });
    };
  }
  // A double click arrives as press, release, double click, release. The first release has already
  // made the jump; this flag makes RelacheCurseur drop the second one.
  CurseurMagneto->SurDoubleClic = [this] { IgnoreRelacheCurseur = 1; };
  // Commands.
  BoutonPlay = Bouton(g, "BoutonPlay", "Play", 5, 68, 80, 26);
  // Takes the same rectangle as BoutonPlay. DemarreMagneto and StoppeMagneto swap them, so one
  // must be hidden whenever the other is shown.
  BoutonStop = Bouton(g, "BoutonStop", "Stop", 5, 68, 80, 26);
  BoutonStop->hide();
  BoutonPause = Bouton(g, "BoutonPause", "Pause", 90, 68, 80, 26);
  BoutonPause->setEnabled(false);
  f_.PlaceBoutonCommandes(TBoutonVue::Precedent, QRect(175, 68, 40, 26));
  f_.LibelleBouton(TBoutonVue::Precedent, "<");
  f_.BulleBouton(TBoutonVue::Precedent, "Pr\xE9" "c\xE9" "dent");
  f_.ActiveBouton(TBoutonVue::Precedent, false);
  f_.QuandClic(TBoutonVue::Precedent, [this] { EnSonTour([this] { Pas(false); }); });
  BoutonSuivant = Bouton(g, "BoutonSuivant", ">", 220, 68, 40, 26);
  BoutonSuivant->SetHint("Suivant");
  BoutonSuivant->setEnabled(false);
  JaugeVitesse = new QSlider(Qt::Horizontal, g);
  JaugeVitesse->setObjectName("JaugeVitesse");
  JaugeVitesse->setRange(0, 20);
  // Position 5 is normal speed. It is set before the signal is connected, so building the panel
  // does not write the shared speed.
  JaugeVitesse->setValue(5);
  JaugeVitesse->setGeometry(270, 70, 150, 22);
  LabelVitesse = Etiquette(g, "LabelVitesse", "x 1", 425, 72);
  LabelVitesse->setMinimumWidth(45);
  connect(JaugeVitesse, &QSlider::valueChanged, this,
          [this] { EnSonTour([this] { AppliqueVitesseMagneto(); }); });
  f_.PlaceBoutonCommandes(TBoutonVue::RechercheMoins, QRect(480, 68, 40, 26));
  f_.LibelleBouton(TBoutonVue::RechercheMoins, "-");
  f_.QuandClic(TBoutonVue::RechercheMoins, [this] { f_.Modules().Magneto.RechercheMoins(); });
  f_.PlaceBoutonCommandes(TBoutonVue::RecherchePlus, QRect(525, 68, 40, 26));
  f_.LibelleBouton(TBoutonVue::RecherchePlus, "  +");
  f_.QuandClic(TBoutonVue::RecherchePlus, [this] { f_.Modules().Magneto.RecherchePlus(); });
  // Copies the whole cursor into a film mark under one lock, so that the date and the time of the
  // mark belong to the same moment.
  auto marque = [this](TMarqueFilm& m) {
    SousGlobal([&] {
      CopieTexte(m.Date, lecture_.CurseurMagneto.Date);
      m.Heure = lecture_.CurseurMagneto.Heure;
      m.Minute = lecture_.CurseurMagneto.Minute;
      m.Seconde = lecture_.CurseurMagneto.Seconde;
    });
  };
  f_.PlaceBoutonCommandes(TBoutonVue::DebAvi, QRect(575, 68, 60, 26));
  f_.BulleBouton(TBoutonVue::DebAvi, "Marquer D\xE9" "but Film AVI");
  f_.QuandClic(TBoutonVue::DebAvi, [this, marque] { marque(session_.MarqueDebutFilm); });
  f_.PlaceBoutonCommandes(TBoutonVue::FinAvi, QRect(640, 68, 60, 26));
  f_.BulleBouton(TBoutonVue::FinAvi, "Marquer Fin Film AVI");
  f_.QuandClic(TBoutonVue::FinAvi, [this, marque] { marque(session_.MarqueFinFilm); });
  BoutonAvi = Bouton(g, "BoutonAvi", "Film", 705, 68, 60, 26);
  BoutonAvi->SetHint("Film AVI");
  BoutonComparer = Bouton(g, "BoutonComparer", "    Comparer", 770, 68, 100, 26);
  BoutonComparer->hide();
  // The picture of the selected tile at the cursor, saved as a photo (with a history line).
  BoutonPhoto = Bouton(g, "BoutonPhoto", "Photo", 875, 68, 60, 26);
  BoutonPhoto->SetHint("Photo");
  BoutonPlay->OnClick = [this](QWidget*) { EnSonTour([this] { DemarreMagneto(); }); };
  BoutonStop->OnClick = [this](QWidget*) { EnSonTour([this] { StoppeMagneto(); }); };
  BoutonPause->OnClick = [this](QWidget*) { EnSonTour([this] { BasculePause(); }); };
  BoutonSuivant->OnClick = [this](QWidget*) { EnSonTour([this] { Pas(true); }); };
  BoutonAvi->OnClick = [this](QWidget*) { BoutonAviClick(); };
  BoutonComparer->OnClick = [this](QWidget*) { BoutonComparerClick(); };
  BoutonPhoto->OnClick = [this](QWidget*) { BoutonPhotoClick(f_); };

  // Single shot, and starting a timer that is already running restarts its wait: a quick series of
  // slider changes resumes playback once, after the last of them.
  TimerPlayAuto.setSingleShot(true);
  TimerPlayAuto.setInterval(delais_.DelaisPanneauMagneto.PlayAuto);
  connect(&TimerPlayAuto, &QTimer::timeout, this,
          [this] { EnSonTour([this] { DemarreMagneto(); }); });
  TimerFlagDebutPlay.setSingleShot(true);
  TimerFlagDebutPlay.setInterval(delais_.DelaisPanneauMagneto.FlagDebutPlay);
  // Raised with a delay after a start or a change of minute. SuiviLectureMagneto consumes it at
  // its next pass to choose its reference tile afresh.
  connect(&TimerFlagDebutPlay, &QTimer::timeout, this,
          [this] { session_.DebutLectureMagneto = 1; });
  TimerBulle.setSingleShot(true);
  TimerBulle.setInterval(delais_.DelaisPanneauMagneto.Bulle);
  connect(&TimerBulle, &QTimer::timeout, this, [this] { Bulle->hide(); });
  TimerPhoto.setSingleShot(true);
  TimerPhoto.setInterval(delais_.DelaisPanneauMagneto.Photo);
  connect(&TimerPhoto, &QTimer::timeout, this, [this] { TimerPhotoTimer(); });
  TimerSuivi.setInterval(delais_.DelaisPanneauMagneto.Suivi);
  connect(&TimerSuivi, &QTimer::timeout, this, [this] {
    // The minutes go on once a sequence in progress has ended (its tiles are between two
    // states).
    if (Etat.ModeLive != 0 || !plat::TSequences::Fenetre().PeutAgir()) return;
    // In this order, the second that the first call writes into the cursor is shown by the second
    // call in the same tick.
    SuiviLectureMagneto();
    SuitCurseurMagneto();
  });
  TimerSuivi.start();
  FixeDate(plat::dt::Now());
}

plat::dt::TDateTime TPanneauMagneto::Date() const {
  const QDate d = DateMagneto->date();
  return plat::dt::EncodeDate(d.year(), d.month(), d.day());
}

void TPanneauMagneto::FixeDate(plat::dt::TDateTime date) {
  const plat::dt::DateTimeParts p = plat::dt::Decode(date);
  // Without the blocker, setDate would run DateMagnetoChange, which stops playback and asks the
  // recorders again. The cursor's date is therefore not updated here: a caller that needs it must
  // write it itself.
  const QSignalBlocker garde(DateMagneto);
  DateMagneto->setDate(QDate(p.year, p.month, p.day));
}

void TPanneauMagneto::ColoreForme(QFrame* forme, bool evenement, bool enregistrement) {
  if (forme == nullptr) return;
  // Hidden first, so an hour or minute with nothing ends up without a bar. An event wins over a
  // recording: both flags true give red and state 2, a recording alone gives blue and state 1. The
  // state is kept as a property, for EtatBarreHeure and EtatRepere to read back.
  forme->hide();
  if (!evenement && !enregistrement) return;
  QPalette p = forme->palette();
  p.setColor(QPalette::Window, evenement ? QColor(255, 0, 0) : QColor(0, 0, 255));
  forme->setPalette(p);
  forme->setProperty("Etat", evenement ? 2 : 1);
  forme->show();
}

int TPanneauMagneto::EtatBarreHeure(int h) const {
  // isHidden looks at the bar's own flag, not at its parents, so the answer holds even while the
  // command frame is not on screen.
  if (h < 0 || h >= 24 || I[h]->isHidden()) return 0;
  return I[h]->property("Etat").toInt();
}

int TPanneauMagneto::EtatRepere(int m) const {
  // A mark may not exist yet, or may have been destroyed with the others: both give 0. So does a
  // fresh white mark, which has no state property.
  if (m < 0 || m >= 60 || ReperesMinutes[m] == nullptr || ReperesMinutes[m]->isHidden()) return 0;
  return ReperesMinutes[m]->property("Etat").toInt();
}

// ---- 1. Entering playback ------------------------------------------------------------------

plat::TSequence TPanneauMagneto::PasseEnMagneto() {
  // The operator's actions that go through EnSonTour are held while this sequence waits at a
  // co_await, so they do not act on half-built tiles.
  TLecteurPrincipale& f = f_;
  // 1.
  f.SetCaption("Magn\xE9to");
  BoutonComparer->setVisible(sites_.ModeZones == 0 && Modes.LectureLocale != 0 &&
                             EtatIncrustations.ModeDirectX == 0);
  // 2.
  f_.Modules().Magneto.IncrustationsEnLecture();
  // 3.
  f.CocheOption(TOptionVue::TailleReelle, false);
  Etat.TailleReelle = 0;
  f.MontreBouton(TBoutonVue::Zorovidi, false);
  f.MontreBouton(TBoutonVue::Logon, false);
  if (sites_.ModeZones == 0) {
    f.MontreBouton(TBoutonVue::Recherche, true);
    f.MontreBouton(TBoutonVue::Calendrier, true);
  }
  Etat.CodeMosaiqueDemande = Modes.ClientZone != 0 ? 5 : tuiles_.CodeMosaique;
  // 4. (The window's button bar stays: the live button is on it.)
  tuiles_.Avis.Annonce({.Genre = TGenreChangementTuiles::Mode, .EnDirect = false});
  f.MontreBouton(TBoutonVue::Magneto, false);
  f.MontreBouton(TBoutonVue::Live, true);
  f.MontrePartie(TPartieVue::Detection, false);
  f.CacheListesAlarmes();
  f.HauteurPartie(TPartieVue::CommandesMagneto, 98);
  f.MontrePartie(TPartieVue::CommandesMagneto, true);
  // Must come before the hour bar and the marks are filled: MajBarreHeuresMagneto and
  // MajReperesMinutes return at once while ModeLive is set, and so does the follow-up timer.
  Etat.ModeLive = 0;
  // 5.
  DesactiveToutesVoies(f.Proprietaires().Voies);
  ReconstruitModeleSites(f, 0);
  co_await ConstruitMosaique(false);
  for (int t = 0; t < kNbTuilesMax; ++t) {
    // An empty name takes the channel out of the loops over displayed cameras, so nothing is asked
    // or started for the cameras that were shown live.
    voies_.SousVerrou(t, [](TVoie& v) {
      v.NomCamera[0] = v.Site[0] = '\0';
      v.DirectActif = 0;
      v.VoieEnregistreur = -1;
    });
    ReinitTuile(f.Proprietaires().Voies, f.Proprietaires().Sites, t, false);
  }
  // The panel is the context of the delayed call: if it is destroyed before the wait ends, Qt
  // drops the call instead of running it on a dead object.
  QTimer::singleShot(delais_.DelaisPanneauMagneto.Logos, this, [this] {
    for (int t = 0; t < kNbTuilesMax; ++t) AfficheLogoTuile(voies_, t);
    MajTitresTuiles();
    EffaceAlarmesTuiles();
    MajIconesTuiles(voies_, tuiles_);
  });
  // 6.
  f.ActiveOption(TOptionVue::Cycle, false);
  f.CocheOption(TOptionVue::MultiVue, false);
  f.ActiveOption(TOptionVue::MultiVue, false);
  f.MontreRatioMultiVue(false);
  // 7.
  FixeDate(plat::dt::Now());
  // Needed because FixeDate sends no signal, so DateMagnetoChange does not copy the day into the
  // cursor.
  SousGlobal([&] { CopieTexte(lecture_.CurseurMagneto.Date, plat::dt::FormatDay(Date())); });
  SelectionneHeure(0, true, true);
  co_await AppliqueMosaique(5, Modes.ClientZone != 0);
  // Chooses the first hour that holds something. The value -1 comes back only over a slow link
  // whose bar is already loaded, and the marks are then left as they are.
  const std::int32_t h = MajBarreHeuresMagneto(true);
  if (h != -1) MajReperesMinutes(h);
  // 8.
  if (Etat.ModeADSL != 0) f.RegleCurseur(TCurseurVue::FluiditeMjpeg, 4);
}

// ---- 3. and 4. Hour bar and minute marks ---------------------------------------------------

void TPanneauMagneto::MajBarreHeures() {
  const EnvironnementMagneto env = f_.Modules().Magneto.EnvironnementRequetes();
  bool evenements[24] = {}, enregistrements[24] = {};
  const plat::dt::TDateTime date = Date();
  // On a normal link each displayed camera is asked hour by hour. Over a slow link one request per
  // camera brings the 24 hours, and the result is kept until the date or the cameras change.
  if (Etat.ModeADSL == 0) {
    PourCamerasAffichees(voies_, sites_, [&](const TCameraSite& c) {
      if (OuvreConnexionMagneto(delais_, env, FieldText(c.Hote, sizeof c.Hote), c.Port) != 0) {
        // A failed opening is closed too, and the next camera is tried: one recorder out of reach
        // does not empty the bar for the others.
        FermeConnexionMagneto(env);
        return;
      }
      const std::string racine = FieldText(c.RacineEnregistrement, sizeof c.RacineEnregistrement);
      for (int h = 0; h < 24; ++h) {
        // An event already found cannot be improved on, so the hour is not asked again. A
        // recording can: if one camera answers 1 for hour 8 and the next answers 2, both flags are
        // set and ColoreForme shows the event.
        if (evenements[h]) continue;
        const std::int32_t e = ::EtatHeure(delais_, env, racine, date, h, c.CodecEnregistre);
        if (e == 2) evenements[h] = true;
        if (e == 1) enregistrements[h] = true;
      }
      FermeConnexionMagneto(env);
    });
  } else {
    // Returns before the colouring, so the bar keeps what the earlier answer painted.
    if (BarreHeuresChargee != 0) return;
    PourCamerasAffichees(voies_, sites_, [&](const TCameraSite& c) {
      if (OuvreConnexionMagneto(delais_, env, FieldText(c.Hote, sizeof c.Hote), c.Port) != 0) {
        FermeConnexionMagneto(env);
        return;
      }
      // Set only once a connection has opened: if no recorder could be reached, the next call
      // tries again.
      BarreHeuresChargee = 1;
      std::uint8_t enr[24], evt[24];
      Etat24Heures(delais_, env, FieldText(c.RacineEnregistrement, sizeof c.RacineEnregistrement),
                   date, c.CodecEnregistre, enr, evt);
      for (int h = 0; h < 24; ++h) {
        if (evt[h]) evenements[h] = true;
        if (enr[h]) enregistrements[h] = true;
      }
      FermeConnexionMagneto(env);
    });
  }
  for (int h = 0; h < 24; ++h) ColoreForme(I[h], evenements[h], enregistrements[h]);
}

std::int32_t TPanneauMagneto::MajBarreHeuresMagneto(bool choisitPremiere) {
  // Returns 0 in live, -1 when a slow link's bar is already loaded, the chosen hour when
  // choisitPremiere is true, and 0 otherwise. Both ways of choosing stop playback through
  // SelectionneHeure; only the first also sends the cursor back to the start of the hour.
  if (Etat.ModeLive != 0) return 0;
  if (Etat.ModeADSL != 0 && BarreHeuresChargee != 0) return -1;
  MajBarreHeures();
  std::int32_t premiere = -1;
  for (int h = 0; h < 24 && premiere < 0; ++h) {
    // Reads the state back from the bars just painted. With nothing on that day, hour 0 is chosen.
    if (EtatBarreHeure(h) != 0) premiere = h;
  }
  if (choisitPremiere) {
    const std::int32_t h = premiere < 0 ? 0 : premiere;
    SelectionneHeure(h, true, true);
    return h;
  }
  std::int32_t heure = 0;
  SousGlobal([&] { heure = lecture_.CurseurMagneto.Heure; });
  // The hour stays the cursor's, and reinit is false so that its minute and second are kept.
  SelectionneHeure(heure, true, false);
  return 0;
}

void TPanneauMagneto::CreeReperesMinutes() {
  for (int i = 0; i < 60; ++i) {
    // Marks that exist are kept, so calling this again only fills the gaps left by
    // DetruitReperesMinutes.
    if (ReperesMinutes[i] != nullptr) continue;
    // Spreads the marks over the slider's width less 16 pixels, with one more pixel every quarter
    // of an hour. With a width of 560, minute 30 is at 30 * 544 / 60 + 26 + 2 = 300.
    const int gauche = i * (CurseurMagneto->width() - 16) / 60 + Shape1->x() + i / 15;
    ReperesMinutes[i] = Forme(f_.CadreCommandesMagneto(), QString("Repere%1").arg(i), gauche, Shape1->y(),
                              11, 5);
    QPalette p = ReperesMinutes[i]->palette();
    p.setColor(QPalette::Window, Qt::white);
    ReperesMinutes[i]->setPalette(p);
    ReperesMinutes[i]->show();
  }
}

void TPanneauMagneto::DetruitReperesMinutes() {
  for (QFrame*& r : ReperesMinutes) {
    delete r;
    // The null is what lets ColoreForme and EtatRepere pass over a missing mark, and
    // CreeReperesMinutes build it again.
    r = nullptr;
  }
}

bool TPanneauMagneto::MinuteEnCours(std::int32_t heure, std::int32_t minute) const {
  // The date shown must be today's as well: the same hour and minute of an earlier day are
  // complete and may be asked.
  const plat::dt::DateTimeParts maintenant = plat::dt::Decode(plat::dt::Now());
  const QDate d = DateMagneto->date();
  return d.year() == maintenant.year && d.month() == maintenant.month &&
         d.day() == maintenant.day && heure == maintenant.hour && minute == maintenant.minute;
}

void TPanneauMagneto::MajReperesMinutes(std::int32_t heure) {
  if (Etat.ModeLive != 0) return;
  const EnvironnementMagneto env = f_.Modules().Magneto.EnvironnementRequetes();
  bool evenements[60] = {}, enregistrements[60] = {};
  const plat::dt::TDateTime date = Date();
  // Works as MajBarreHeures does, for the sixty minutes of one hour, with two differences: the
  // minute in progress is left out on a normal link, and the slow link remembers which hour it has
  // loaded.
  if (Etat.ModeADSL == 0) {
    PourCamerasAffichees(voies_, sites_, [&](const TCameraSite& c) {
      if (OuvreConnexionMagneto(delais_, env, FieldText(c.Hote, sizeof c.Hote), c.Port) != 0) {
        FermeConnexionMagneto(env);
        return;
      }
      const std::string racine = FieldText(c.RacineEnregistrement, sizeof c.RacineEnregistrement);
      for (int m = 0; m < 60; ++m) {
        // The minute being recorded now is never asked.
        if (evenements[m] || MinuteEnCours(heure, m)) continue;
        const std::int32_t e =
            EtatMinute(delais_, env, racine, date, heure, m, c.CodecEnregistre, 0);
        // Any answer from 2 up counts as an event here, whereas the hour bar tests for exactly 2.
        if (e >= 2) evenements[m] = true;
        if (e == 1) enregistrements[m] = true;
      }
      FermeConnexionMagneto(env);
    });
  } else {
    if (HeureReperesChargee == heure) return;
    // Noted before the recorders are asked, so the same hour is requested once even when none
    // answers. Choosing another hour, or a reset to -1 by a new date or a calendar choice, allows
    // a new request.
    HeureReperesChargee = heure;
    PourCamerasAffichees(voies_, sites_, [&](const TCameraSite& c) {
      if (OuvreConnexionMagneto(delais_, env, FieldText(c.Hote, sizeof c.Hote), c.Port) != 0) {
        FermeConnexionMagneto(env);
        return;
      }
      BarreHeuresChargee = 1;
      std::uint8_t enr[60], evt[60];
      Etat60Minutes(delais_, env, FieldText(c.RacineEnregistrement, sizeof c.RacineEnregistrement),
                    date, heure, c.CodecEnregistre, 0, enr, evt);
      for (int m = 0; m < 60; ++m) {
        if (evt[m]) evenements[m] = true;
        if (enr[m]) enregistrements[m] = true;
      }
      FermeConnexionMagneto(env);
    });
  }
  for (int m = 0; m < 60; ++m) ColoreForme(ReperesMinutes[m], evenements[m], enregistrements[m]);
}

// ---- 5. Hour ---------------------------------------------------------------------------------

void TPanneauMagneto::SelectionneHeure(std::int32_t heure, bool stop, bool reinit) {
  // An hour outside 0 to 23 changes nothing, not even the playback. With stop false, as
  // FinMinuteMagneto calls it at the end of an hour, this function neither stops playback itself
  // nor asks for a still picture.
  if (heure < 0 || heure > 23) return;
  // 1.
  if (stop) StoppeMagneto();
  MajBarreHeures();
  // 2.
  std::int32_t ancienne = 0;
  // The old hour is read and the new one written under the same lock. The new hour must be in
  // place before MajCurseurMagneto, which builds the displayed time from the cursor.
  SousGlobal([&] {
    ancienne = lecture_.CurseurMagneto.Heure;
    lecture_.CurseurMagneto.Heure = heure;
  });
  // The former hour is checked because it comes from shared state and is used as an index into the
  // buttons.
  if (ancienne >= 0 && ancienne < 24) ColoreBoutonSelection(H[ancienne], false);
  ColoreBoutonSelection(H[heure], true);
  for (int h = 0; h < 24; ++h) H[h]->update();
  // 3.
  MajReperesMinutes(heure);
  // 4.
  if (reinit) {
    // A slider signals only a real change of value. When it is already at 0 no handler runs, which
    // is why the cursor and the label are also reset directly below.
    CurseurMagneto->setValue(0);
    CurseurSecondes->setValue(0);
    SousGlobal([this] {
      lecture_.CurseurMagneto.Minute = 0;
      lecture_.CurseurMagneto.Seconde = 0;
    });
    MajCurseurMagneto(false);
  }
  // 5.
  f_.Modules().Magneto.EffaceTicketsOMC();
  // 6.
  if (stop) TimerPhoto.start();
}

void TPanneauMagneto::TimerPhotoTimer() {
  // Playback may have started during the wait; a still picture is then no longer wanted.
  if (lecture_.LectureEnCours != 0) return;
  PourTuilesCameras(voies_, sites_, [](TVoie& v, const TCameraSite& c) {
    // The recording root is written before the request flags and under the same lock, so a thread
    // that sees the request also finds the right camera's root. The copy ends at the first zero
    // byte, or at 200 bytes.
    CopieTexte(v.RacineEnregistrement,
               std::string_view(c.RacineEnregistrement, ::strnlen(c.RacineEnregistrement, 200)));
    v.DemandeImageFixe = 1;
    v.AfficheImageFixe = 1;
  });
}

// ---- 6. Cursor and sliders -------------------------------------------------------------------

void TPanneauMagneto::MajCurseurMagneto(bool depuisSecondes) {
  std::int32_t h = 0, m = 0, s = 0;
  // At 0 the operator moved a slider and the sliders give the time: value 754 gives 12 min 34 s,
  // or 12 min 50 s if the call comes from the seconds slider at 50. Otherwise the program moved it
  // to follow the cursor, which must not be overwritten; the flag is used up and only the display
  // changes.
  if (DeplacementProgramme == 0) {
    SousGlobal([&] {
      lecture_.CurseurMagneto.Minute = std::min(CurseurMagneto->value() / 60, 59);
      lecture_.CurseurMagneto.Seconde = depuisSecondes ? std::min(CurseurSecondes->value(), 59)
                                                       : std::min(CurseurMagneto->value() % 60, 59);
    });
  } else {
    DeplacementProgramme = 0;
  }
  SousGlobal([&] {
    h = lecture_.CurseurMagneto.Heure;
    m = lecture_.CurseurMagneto.Minute;
    s = lecture_.CurseurMagneto.Seconde;
  });
  const QString texte = Q(Format("%02d:%02d:%02d", h, m, s));
  LabelHeure->setText(texte);
  Bulle->setText(texte);
  Bulle->adjustSize();
  // Places the bubble above the handle. With a width of 560 and a slider at x = 18, value 1800
  // gives 280 + 18 - 62 = 236. Near the left end the result is negative and is brought back to 0.
  const int gauche = CurseurMagneto->width() * CurseurMagneto->value() / CurseurMagneto->maximum() +
                     CurseurMagneto->x() - 62;
  Bulle->move(std::max(gauche, 0), Bulle->y());
  Bulle->show();
  Bulle->raise();
  TimerBulle.start();
}

void TPanneauMagneto::CurseurSecondesChange() {
  // Notes the moment of this change so that CurseurMagnetoChange can recognise the program's move
  // of the other slider that follows it.
  noteSecondes_ = MaintenantSecondes();
  noteSecondesActive_ = true;
  if (Modes.LectureLocale != 0) TimerPhoto.stop();
  // With nothing playing and no restart pending, only the cursor moves and a still picture is
  // asked for after a wait. A pending restart counts as playing, so that a further move postpones
  // it instead of cancelling it.
  if (lecture_.LectureEnCours == 0 && !TimerPlayAuto.isActive()) {
    TimerPhoto.start();
    MajCurseurMagneto(true);
    return;
  }
  if (DeplacementProgramme == 0) {
    // Read before StoppeMagneto, which leaves PauseMagneto at 0: afterwards a paused playback
    // could not be told from a running one. A paused playback stays stopped after the jump, a
    // running one starts again by itself.
    const bool enPause = session_.PauseMagneto != 0;
    StoppeMagneto();
    if (!enPause) TimerPlayAuto.start();
  }
  MajCurseurMagneto(true);
}

void TPanneauMagneto::CurseurMagnetoChange() {
  // A move the program makes within a second of one of the seconds slider is only that
  // slider's echo.
  if (noteSecondesActive_) {
    // The note serves once, for the first change of this slider after a change of the seconds. The
    // times are whole seconds, so the difference is below 1 while both changes fall in the same
    // clock second.
    noteSecondesActive_ = false;
    if (DeplacementProgramme != 0 && MaintenantSecondes() - noteSecondes_ < 1) {
      DeplacementProgramme = 0;
      return;
    }
  }
  if (lecture_.LectureEnCours == 0 && !TimerPlayAuto.isActive()) {
    TimerPhoto.start();
    MajCurseurMagneto(false);
    return;
  }
  // A move made by SuitCurseurMagneto must not stop the playback it follows; only an operator's
  // move stops it and prepares the restart.
  if (DeplacementProgramme == 0) {
    const bool enPause = session_.PauseMagneto != 0;
    StoppeMagneto();
    if (!enPause) TimerPlayAuto.start();
  }
  MajCurseurMagneto(false);
}

void TPanneauMagneto::RelacheCurseur(bool minutes, int x) {
  if (IgnoreRelacheCurseur != 0) {
    IgnoreRelacheCurseur = 0;
    return;
  }
  // After a slide the slider already has its value, and a jump computed from the mouse position
  // would move it a second time.
  if (glisse_) return;
  // Makes the setValue below count as the operator's move: with the flag still set,
  // MajCurseurMagneto would leave the cursor where it was.
  DeplacementProgramme = 0;
  if (minutes) {
    CurseurMagneto->setValue(PositionClicMinutes(x, CurseurMagneto->width()));
  } else {
    CurseurSecondes->setValue(PositionClicSecondes(x, CurseurSecondes->width()));
  }
}

// ---- 7. and 8. Speed and date ------------------------------------------------------------------

void TPanneauMagneto::AppliqueVitesseMagneto() {
  std::string texte;
  const double v = FacteurVitesse(JaugeVitesse->value(), &texte);
  // Only the shared speed changes: the playback is neither stopped nor started again.
  SousGlobal([&] { lecture_.VitesseMagneto = v; });
  LabelVitesse->setText(Q(texte));
}

void TPanneauMagneto::DateMagnetoChange() {
  // Playback stops before the cursor's date changes. Both slow-link notes are then reset,
  // otherwise MajBarreHeuresMagneto would return -1 and the bar and marks of the former day would
  // stay.
  StoppeMagneto();
  BarreHeuresChargee = 0;
  HeureReperesChargee = -1;
  SousGlobal([&] { CopieTexte(lecture_.CurseurMagneto.Date, plat::dt::FormatDay(Date())); });
  MajBarreHeuresMagneto(true);
  f_.Modules().Magneto.EffaceTicketsOMC();
}

// ---- The session's channel writes ---------------------------------------------------------------

void TSessionMagneto::RemetMinutes(TJeuVoies& voies, const TModeleSites& sites, bool play) {
  for (int v = 0; v < sites.NbTuiles && v < kNbTuilesMax; ++v) {
    voies.SousVerrou(v, [play](TVoie& voie) {
      // Clears what the threads reported about the previous minute; left set, it would make the
      // follow-up believe that the new minute is already over. A start of playback also drops a
      // still picture not yet served.
      voie.MinuteTerminee = 0;
      voie.EnregistreurInjoignable = 0;
      if (play) voie.DemandeImageFixe = 0;
    });
  }
  FinMinuteEnAttente = 0;
}

void TSessionMagneto::LanceLectureVoies(TJeuVoies& voies, const TModeleSites& sites, bool demarre,
                                        std::int32_t seconde) {
  // Only this thread writes the cursor and the fluidity: it reads them without the lock, which
  // a loaded machine may keep from it long enough to start the playback at the wrong second
  // or, over a slow link, with the full pictures.
  const std::int32_t fluidite = Etat.FluiditeMjpeg;
  PourTuilesCameras(voies, sites, [&](TVoie& v, const TCameraSite& c) {
    if (demarre) {
      // A new playback: a thread still in the minute of the previous one (a jump made while
      // playing stops and starts again within a moment) leaves it for the cursor's.
      NoteDemarrageLecture(voies.Indice(v));
      CopieTexte(v.RacineEnregistrement,
                 std::string_view(c.RacineEnregistrement, ::strnlen(c.RacineEnregistrement, 200)));
      // The position is a percentage of the minute: second 15 gives 25.0, which
      // SuiviLectureMagneto turns back into 15.
      v.PositionMinute = seconde * 100.0 / 60.0;
    }
    v.LectureActive = demarre ? 1 : 0;
    // Reduced playback needs all three: a start, a slow link and a fluidity below 5. At 5 or more
    // the full pictures are played even over a slow link.
    v.LectureReduite = demarre && Etat.ModeADSL != 0 && fluidite < 5 ? 1 : 0;
  });
}

std::uint8_t TSessionMagneto::BasculePause(TJeuVoies& voies, const TModeleSites& sites) {
  // Flips the session's value once, then gives the same value to the channels. Flipping each
  // channel instead could leave some paused and others playing.
  PauseMagneto = PauseMagneto != 0 ? 0 : 1;
  const std::uint8_t pause = PauseMagneto;
  PourTuilesCameras(voies, sites, [&](TVoie& v, const TCameraSite&) { v.LecturePause = pause; });
  return pause;
}

void TSessionMagneto::LibereVoies(TJeuVoies& voies, const TModeleSites& sites) {
  PourTuilesCameras(voies, sites, [](TVoie& v, const TCameraSite&) {
    // Lets go of threads held in pause and asks for the title to be drawn again.
    v.LecturePause = 0;
    v.MajTitre = 1;
  });
}

// ---- 9. Play, pause and stop -------------------------------------------------------------------

void TPanneauMagneto::DemarreMagneto() {
  // Can follow a stop, a jump or the automatic restart. The step buttons are disabled because they
  // serve during a pause; BasculePause enables them.
  LabelEtatPlay->setText("PLAY");
  BoutonPlay->hide();
  BoutonStop->show();
  lecture_.LectureEnCours = 1;
  BoutonPause->setEnabled(true);
  BoutonSuivant->setEnabled(false);
  f_.ActiveBouton(TBoutonVue::Precedent, false);
  // Must precede DemarreLectureVoies: an end of minute left from the previous playback would
  // otherwise make the follow-up skip the first minute.
  session_.RemetMinutes(voies_, sites_, true);
  f_.ActiveBouton(TBoutonVue::Calendrier, false);
  f_.Modules().Magneto.VideIncrustationsPlay();
  DemarreLectureVoies();
}

void TPanneauMagneto::DemarreLectureVoies() {
  session_.LanceLectureVoies(voies_, sites_, true, lecture_.CurseurMagneto.Seconde);
  TimerFlagDebutPlay.start();
}

void TPanneauMagneto::StoppeLectureVoies() {
  // With demarre false the second is not used: the channels only have their two playback flags
  // cleared.
  session_.LanceLectureVoies(voies_, sites_, false, lecture_.CurseurMagneto.Seconde);
}

void TPanneauMagneto::BasculePause() {
  const std::uint8_t pause = session_.BasculePause(voies_, sites_);
  LabelEtatPlay->setText(pause != 0 ? "PAUSE" : "PLAY");
  const bool pas = lecture_.LectureEnCours == 0 || session_.PauseMagneto != 0;
  BoutonSuivant->setEnabled(pas);
  f_.ActiveBouton(TBoutonVue::Precedent, pas);
}

void TPanneauMagneto::StoppeMagneto() {
  // Can be called when nothing plays, and many handlers do so before a change: it ends in the same
  // state each time.
  lecture_.LectureEnCours = 0;
  BoutonPlay->show();
  BoutonStop->hide();
  // Set to 1 so that BasculePause flips it to 0 and writes 0 into the channels, whatever the pause
  // was before. BasculePause also writes PLAY and enables the step buttons, so the lines that
  // write STOP and disable them must come after it.
  session_.PauseMagneto = 1;
  BasculePause();
  BoutonPause->setEnabled(false);
  BoutonSuivant->setEnabled(false);
  f_.ActiveBouton(TBoutonVue::Precedent, false);
  LabelEtatPlay->setText("STOP");
  session_.RemetMinutes(voies_, sites_, false);
  session_.LibereVoies(voies_, sites_);
  StoppeLectureVoies();
  f_.ActiveBouton(TBoutonVue::Calendrier, true);
  CurseurMagneto->setEnabled(true);
  CurseurSecondes->setEnabled(true);
}

// ---- 10. Steps ---------------------------------------------------------------------------------

void TPanneauMagneto::Pas(bool suivant) {
  // While a ticket is visible with this overlay active, the step forward goes to the next ticket
  // instead of the next picture, and the pause is lifted so that the thread can get there.
  if (suivant && EtatIncrustations.IncrustLEO != 0 && f_.Modules().Magneto.TicketVisible()) {
    PourTuilesCameras(voies_, sites_, [](TVoie& v, const TCameraSite&) {
      v.LecturePause = 0;
      v.TicketSuivant = 1;
    });
    return;
  }
  // One common step, the smallest interval of the tiles that show a camera.
  std::int32_t pas = 0;
  for (int v = 0; v < kNbTuilesMax; ++v) {
    voies_.SousVerrou(v, [&](TVoie& voie) {
      const std::string nom = FieldText(voie.NomCamera, sizeof voie.NomCamera);
      bool camera = false;
      for (std::int32_t c = 0; c < sites_.NbCamerasSites && !camera; ++c) {
        camera = !nom.empty() &&
                 nom == FieldText(sites_.CamerasSites[c].Nom, sizeof sites_.CamerasSites[c].Nom);
      }
      if (camera && voie.IntervalleImage > 0 && (pas == 0 || voie.IntervalleImage < pas)) {
        pas = voie.IntervalleImage;
      }
    });
  }
  // Intervals of 200 and 80 give a step of 80. With no known interval, or when the smallest is
  // 1000 or more, the step is 1000.
  if (pas <= 0 || pas >= 1000) pas = 1000;
  // Every displayed camera gets the same step, so the tiles stay together. The direction and the
  // length are written under one lock, so a thread does not see a step without its length.
  PourTuilesCameras(voies_, sites_, [&](TVoie& v, const TCameraSite&) {
    if (suivant) {
      v.PasSuivant = 1;
    } else {
      v.PasPrecedent = 1;
    }
    v.DureePas = pas;
  });
}

// ---- 11. Calendar --------------------------------------------------------------------------------

void TPanneauMagneto::BoutonCalendrierClick() {
  ExecuteCalendrierMagneto(f_.Proprietaires().Sites, f_.Proprietaires().Delais, &f_,
                           f_.Modules().Magneto.EnvironnementRequetes, Calendrier);
  // The dialog only fills Calendrier; the choice is applied afterwards as a sequence, because
  // changing the layout has to wait.
  plat::TSequences::Fenetre().Lance(AppliqueCalendrier());
}

plat::TSequence TPanneauMagneto::AppliqueCalendrier() {
  const int n = Calendrier.NbCamerasChoisies;
  // No camera chosen: the layout, the date and the playback stay as they were.
  if (n <= 0) co_return;
  // 1.
  const std::int32_t code = CodeMosaiqueCalendrier(n);
  co_await AppliqueMosaique(code, false);
  tuiles_.CodeMosaique = code;
  // The cameras, and perhaps the day, are about to change: without these resets a slow link would
  // keep the bar and marks of the previous choice.
  BarreHeuresChargee = 0;
  HeureReperesChargee = -1;
  // 2.
  int k = 0;
  // k counts the channels filled and i the choices read. A name that is no longer in the table is
  // passed over without leaving a hole: with A, an unknown name and B, A goes to channel 0 and B
  // to channel 1.
  for (int i = 0; i < n && k < sites_.NbTuiles; ++i) {
    const std::string nom =
        FieldText(Calendrier.CamerasChoisies[i], sizeof Calendrier.CamerasChoisies[i]);
    std::int32_t trouve = -1;
    for (std::int32_t c = 0; c < sites_.NbCamerasSites && trouve < 0; ++c) {
      if (nom == FieldText(sites_.CamerasSites[c].Nom, sizeof sites_.CamerasSites[c].Nom))
        trouve = c;
    }
    if (trouve < 0) continue;
    const TCameraSite& cam = sites_.CamerasSites[trouve];
    std::int32_t emplacement = k;
    // The display place is read under the lock and used after it, for the icons are found by place
    // and not by channel. A negative place falls back to the channel's number.
    voies_.SousVerrou(k, [&](TVoie& v) {
      CopieCameraVoie(cam, v);
      emplacement = v.EmplacementAffichage;
    });
    const int numero = (emplacement >= 0 ? emplacement : k);
    if (QLabel* son = IconeTuile("Son", numero)) son->hide();
    if (QLabel* noSon = IconeTuile("NoSon", numero)) noSon->setVisible(cam.SonDisponible != 0);
    // Sound starts off: the operator switches it on with the tile's sound icon.
    voies_.SousVerrou(k, [](TVoie& v) { v.SonActif = 0; });
    ReinitTuile(voies_, sites_, k, false);
    voies_.SousVerrou(k, [](TVoie& v) {
      v.DirectActif = Etat.ModeLive;
      v.LectureActive = 0;
    });
    ++k;
  }
  // 3.
  for (int t = k; t < sites_.NbTuiles && t < kNbTuilesMax; ++t) {
    voies_.SousVerrou(t, [](TVoie& v) {
      v.Hote[0] = v.NomCamera[0] = v.Site[0] = '\0';
      v.VoieEnregistreur = -1;
      v.IdCamera = -1;
      v.Enregistrement = 0;
      v.EnregistrementManuel = 0;
    });
  }
  // 4.
  MajTitresTuiles();
  EffaceAlarmesTuiles();
  MajIconesTuiles(f_.Proprietaires().Voies, f_.Proprietaires().JeuTuiles);
  // Sends no signal, so the cursor's date, the bar and the marks are brought up to date by the
  // lines that follow.
  FixeDate(Calendrier.DateChoisieCalendrier);
  std::int32_t heure = 0;
  SousGlobal([&] {
    CopieTexte(lecture_.CurseurMagneto.Date, plat::dt::FormatDay(Date()));
    heure = lecture_.CurseurMagneto.Heure;
  });
  MajBarreHeuresMagneto(true);
  // Read again because MajBarreHeuresMagneto(true) may have moved the cursor to the first hour
  // that holds something.
  SousGlobal([&] { heure = lecture_.CurseurMagneto.Heure; });
  MajReperesMinutes(heure);
}

// ---- 12. and 13. Search, export, comparison -----------------------------------------------------

void TPanneauMagneto::BoutonRechercheClick() {
  StoppeMagneto();
  f_.Modules().Magneto.AfficheRecherche();
}

void TPanneauMagneto::BoutonAviClick() {
  StoppeMagneto();
  // Chooses the camera proposed for the export: the one in the only tile, otherwise the selected
  // one when its index is valid, and entry 0 when neither gives a camera.
  session_.IndexCameraExport = 0;
  if (sites_.NbTuiles == 1) {
    std::string nom;
    voies_.SousVerrou(0, [&](TVoie& v) { nom = FieldText(v.NomCamera, sizeof v.NomCamera); });
    for (std::int32_t c = 0; c < sites_.NbCamerasSites; ++c) {
      if (nom == FieldText(sites_.CamerasSites[c].Nom, sizeof sites_.CamerasSites[c].Nom)) {
        session_.IndexCameraExport = c;
        break;
      }
    }
  } else if (session_.IndexCameraSelectionnee >= 0 &&
             session_.IndexCameraSelectionnee < sites_.NbCamerasSites) {
    session_.IndexCameraExport = session_.IndexCameraSelectionnee;
  }
  if (f_.Modules().Magneto.ExportFilm) f_.Modules().Magneto.ExportFilm(&f_);
}

void TPanneauMagneto::BoutonComparerClick() {
  StoppeMagneto();
  // While this is set, SuiviLectureMagneto and SuitCurseurMagneto do nothing, so the main window
  // does not move the cursor during the comparison. Playback is stopped again before the flag is
  // cleared, so the follow-up resumes on a stopped playback.
  session_.ComparaisonOuverte = 1;
  if (f_.Modules().Magneto.Comparaison) f_.Modules().Magneto.Comparaison(&f_);
  StoppeMagneto();
  session_.ComparaisonOuverte = 0;
}

// ---- Display timer and clock timer steps ----------------------------------------------------------

void TPanneauMagneto::SuiviLectureMagneto() {
  // Called at each tick of TimerSuivi. It first looks for a tile that has just shown a picture, to
  // take the second from it, then decides whether the minute is over.
  if (session_.ComparaisonOuverte != 0) return;
  // 6. Playback pictures: the reference tile.
  int ref = -1;
  bool trouve = false, resync = false;
  if (session_.DebutLectureMagneto != 0) {
    // Just after a start, trouve is already true and the last playing tile with a new picture
    // becomes the reference; at other times it is the first one. With no new picture ref stays -1,
    // and the branches without a picture decide.
    resync = trouve = true;
    session_.DebutLectureMagneto = 0;
  }
  for (int t = 0; t < sites_.NbTuiles && t < kNbTuilesMax; ++t) {
    voies_.SousVerrou(t, [&](TVoie& v) {
      const bool frais = v.NouvelleImageLecture != 0;
      // Cleared even on a channel that does not play, so that an old picture is not taken for a
      // new one at a later tick.
      v.NouvelleImageLecture = 0;
      if (!frais || (v.DirectActif == 0 && v.LectureActive == 0)) return;
      if (!trouve && v.LectureActive != 0) {
        trouve = true;
        ref = t;
      } else if (resync && v.LectureActive != 0) {
        ref = t;
      }
    });
  }
  if (Etat.ModeLive != 0) return;
  // 8. Follow-up.
  auto toutesFinies = [this] {
    // The state of each tile is copied under its own lock and judged afterwards with no lock held.
    // The port is part of the recorder's key, so two recorders at one host stay distinct.
    std::vector<TTuileFinMinute> tuiles;
    for (int t = 0; t < sites_.NbTuiles && t < kNbTuilesMax; ++t) {
      voies_.SousVerrou(t, [&](TVoie& v) {
        if (v.NomCamera[0] == '\0' || v.LectureActive == 0) return;
        TTuileFinMinute e;
        e.finie = v.MinuteTerminee != 0;
        e.injoignable = v.EnregistreurInjoignable != 0;
        e.enregistreur = FieldText(v.Hote, sizeof v.Hote) + Format(":%d", v.Port);
        tuiles.push_back(std::move(e));
      });
    }
    return MinuteSuivantePossible(tuiles);
  };
  auto unePlaie = [this] {
    // Needed beside toutesFinies, which answers true when no tile plays: without this test the
    // cursor would run on through empty minutes.
    bool joue = false;
    for (int t = 0; t < sites_.NbTuiles && t < kNbTuilesMax; ++t) {
      voies_.SousVerrou(
          t, [&](TVoie& v) { joue = joue || (v.NomCamera[0] != '\0' && v.LectureActive != 0); });
    }
    return joue;
  };
  if (trouve && ref >= 0 && ref < kNbTuilesMax) {
    session_.FinMinuteEnAttente = 0;
    if (toutesFinies()) {
      FinMinuteMagneto();
      return;
    }
    // Remembers that a picture was seen in an unfinished minute. Later ticks without a new picture
    // then still check for the end, which may come after the last picture.
    session_.FinMinuteEnAttente = 1;
    double position = 0;
    voies_.SousVerrou(ref, [&](TVoie& v) { position = v.PositionMinute; });
    // The percentage becomes a second: 50.0 gives 30. At 100.0 the result would be 60, so it is
    // held at 59 until the minute really changes.
    const std::int32_t seconde =
        std::clamp(static_cast<std::int32_t>(std::trunc(position * 60 * 0.01)), 0, 59);
    SousGlobal([&] { lecture_.CurseurMagneto.Seconde = seconde; });
  } else if (session_.FinMinuteEnAttente != 0) {
    if (toutesFinies()) FinMinuteMagneto();
  } else if (lecture_.LectureEnCours != 0 && unePlaie() && toutesFinies()) {
    // Every playing tile finished its minute without a picture seen since (a minute no tile
    // holds, a slow-link minute of keep-alives only, tiles that finished between two looks):
    // the next minute follows all the same, whenever the last one finished.
    FinMinuteMagneto();
  }
}

void TPanneauMagneto::FinMinuteMagneto() {
  // 1.
  for (int t = 0; t < sites_.NbTuiles && t < kNbTuilesMax; ++t) {
    voies_.SousVerrou(t, [](TVoie& v) {
      // Cleared before the cursor moves, so that the same end of minute is not counted again at
      // the next tick. A position of 1.0 percent is 0.6 s, which is cut to second 0.
      v.MinuteTerminee = 0;
      v.PositionMinute = 1.0;
    });
  }
  // 2. and 3.
  std::int32_t heure = 0, minute = 0;
  SousGlobal([&] {
    lecture_.CurseurMagneto.Seconde = 0;
    heure = lecture_.CurseurMagneto.Heure;
    minute = lecture_.CurseurMagneto.Minute;
  });
  // 08:12 goes on to 08:13, and 08:59 to 09:00 with the bar and marks of the new hour. After 23:59
  // playback stops: it does not go on to the next day.
  if (minute < 59) {
    SousGlobal([this] { ++lecture_.CurseurMagneto.Minute; });
    TimerFlagDebutPlay.start();
  } else if (heure < 23) {
    SousGlobal([this] { lecture_.CurseurMagneto.Minute = 0; });
    SelectionneHeure(heure + 1, false, true);
    TimerFlagDebutPlay.start();
  } else {
    StoppeMagneto();
  }
}

void TPanneauMagneto::SuitCurseurMagneto() {
  if (session_.ComparaisonOuverte != 0 || Etat.ModeLive != 0) return;
  std::int32_t minute = 0, seconde = 0;
  SousGlobal([&] {
    minute = lecture_.CurseurMagneto.Minute;
    seconde = lecture_.CurseurMagneto.Seconde;
  });
  const int p = minute * 60 + seconde;
  // The flag is set only when the value really differs. Setting an equal value sends no signal, so
  // the flag would remain and the operator's next move would be taken for the program's.
  if (p >= CurseurMagneto->minimum() && p <= CurseurMagneto->maximum() &&
      CurseurMagneto->value() != p) {
    DeplacementProgramme = 1;
    CurseurMagneto->setValue(p);
  }
  if (seconde >= CurseurSecondes->minimum() && seconde <= CurseurSecondes->maximum() &&
      CurseurSecondes->value() != seconde) {
    DeplacementProgramme = 1;
    CurseurSecondes->setValue(seconde);
  }
}

// ---- The window's buttons ------------------------------------------------------------------------

plat::TSequence PasseEnMagneto(TLecteurPrincipale& fenetre) {
  TPanneauMagneto* p = PanneauMagneto();
  // A panel made for another window does not serve. If none can be made for this one, an empty
  // sequence is returned, so the caller can launch the result without testing it.
  if (p == nullptr || &p->Fenetre() != &fenetre) {
    // The window's module makes its panel, with the session the start-up hands.
    fenetre.Modules().CreeReperesMinutes();
    p = PanneauMagneto();
    if (p == nullptr || &p->Fenetre() != &fenetre) return plat::TSequence::Rien();
  }
  return p->PasseEnMagneto();
}

void BoutonMagnetoClick(TLecteurPrincipale& f) {
  const TModeleSites& sites = f.Proprietaires().Sites;
  const std::string nom = NomUtilisateurCourant(sites);
  // The display settings are saved before the window leaves live, under the login, or under an
  // empty name for an anonymous connection; RetourLive loads them back. A user who must log in and
  // has not is refused before anything changes.
  if (sites.ModeZones != 0) {
    SauveParametresAffichage(
        f, FieldText(sites.UtilisateurCourant.Login, sizeof sites.UtilisateurCourant.Login), false);
  } else if (sites.ConnexionAnonyme == 0 && Etat.UtilisateurConnecte == 0) {
    dlg::ShowMessage("Op\xE9ration non autoris\xE9 : identifiez-vous.", kCaption, dlg::MB_OK);
    return;
  } else {
    SauveParametresAffichage(f, sites.ConnexionAnonyme != 0 ? std::string() : nom, false);
  }
  EcritHistorique("Passage en Magn\xE9to", 'V', nom.c_str(), 0, "", "");
  plat::TSequences::Fenetre().Lance(PasseEnMagneto(f));
}

namespace {

plat::TSequence RetourLive(TLecteurPrincipale& f) {
  const TProprietaires& proprietaires = f.Proprietaires();
  const TModeleSites& sites = proprietaires.Sites;
  TTuiles& tuiles = proprietaires.JeuTuiles;
  TPanneauMagneto* p = PanneauMagneto();
  // 1.
  if (sites.ModeZones != 0 && Modes.ClientZone != 0) {
    if (p != nullptr) p->StoppeMagneto();
    f.Termine(0);
    co_return;
  }
  // 2.
  tuiles.VueUneCamera = 0;
  const std::string nom = NomUtilisateurCourant(sites);
  EcritHistorique("Passage en Monitoring", 'V', nom.c_str(), 0, "", "");
  // 3.
  EtatAnalyse.SelectionFaite = 0;
  MasqueRectangleZone(f);
  if (p != nullptr) p->StoppeMagneto();
  // 4.
  if (Etat.ModeADSL != 0) AnnuleRecupMagneto();
  // 5.
  if (p != nullptr) {
    p->StoppeLectureVoies();
    f.ActiveBouton(TBoutonVue::Calendrier, true);
    p->CurseurMagneto->setEnabled(true);
    p->CurseurSecondes->setEnabled(true);
    // As in StoppeMagneto, 1 is flipped to 0 by BasculePause, which lifts the pause on the
    // channels so that no thread stays held during the wait below.
    p->Session().PauseMagneto = 1;
    p->BasculePause();
  }
  // 6.
  // The playback threads leave their minutes; the window goes on painting meanwhile.
  co_await plat::PauseSequence(proprietaires.Delais.DelaisPanneauMagneto.AttenteRetourLive);
  tuiles.FluiditeArmee = 0;
  // 7.
  ChargeParametresAffichage(
      f,
      sites.ConnexionAnonyme != 0 && sites.ModeZones == 0
          ? std::string()
          : FieldText(sites.UtilisateurCourant.Login, sizeof sites.UtilisateurCourant.Login),
      false);
  // 8.
  co_await PasseEnMonitoring(f, true, true);
}

}  // namespace

void BoutonLiveClick(TLecteurPrincipale& f) {
  plat::TSequences::Fenetre().Lance(RetourLive(f), plat::TSequences::kFenetreLibre);
}

void CreeReperesMinutesFenetre(TSessionMagneto& session) {
  TLecteurPrincipale* f = FenetreCourante();
  if (f == nullptr) return;
  TPanneauMagneto* p = PanneauMagneto();
  // A panel is made only if this window has none yet, so repeated calls keep the same one. The
  // window owns it as its parent.
  if (p == nullptr || &p->Fenetre() != f) p = new TPanneauMagneto(*f, session);
  p->CreeReperesMinutes();
  f->QuandClic(TBoutonVue::Magneto, [f] { BoutonMagnetoClick(*f); });
  f->QuandClic(TBoutonVue::Live, [f] { BoutonLiveClick(*f); });
  // Looks for the panel at the time of the click instead of capturing it: if it has been destroyed
  // meanwhile, the click does nothing.
  f->QuandClic(TBoutonVue::Calendrier, [] {
    if (PanneauMagneto()) PanneauMagneto()->BoutonCalendrierClick();
  });
  f->QuandClic(TBoutonVue::Recherche, [] {
    if (PanneauMagneto()) PanneauMagneto()->BoutonRechercheClick();
  });
}

void DetruitReperesMinutesFenetre() {
  // Only the marks go: the panel and its other controls stay, and CreeReperesMinutesFenetre can
  // build the marks again.
  if (PanneauMagneto()) PanneauMagneto()->DetruitReperesMinutes();
}

void StoppeMagnetoFenetre() {
  if (PanneauMagneto()) PanneauMagneto()->StoppeMagneto();
}

void SuitTuilesMagneto(const TChangementTuiles& changement) {
  TPanneauMagneto* panneau = PanneauMagneto();
  // Changes made in live do not concern the panel. In playback, another camera in a tile refreshes
  // the bar and the marks while keeping the cursor's time, which also stops playback; a new layout
  // only paints the hour bar again.
  if (changement.EnDirect || panneau == nullptr) return;
  switch (changement.Genre) {
    case TGenreChangementTuiles::Camera:
    case TGenreChangementTuiles::Plan:
      panneau->MajBarreHeuresMagneto(false);
      break;
    case TGenreChangementTuiles::Mosaique:
      panneau->MajBarreHeures();
      break;
    default:
      break;
  }
}
