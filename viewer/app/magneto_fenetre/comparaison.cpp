/*
 * Runs the modal window that plays two recordings side by side, each a site camera or a film file.
 * The window decodes nothing: it writes requests into channels 0 and 1 (one per side) under the
 * channel's lock, and shares cursors, film positions and speeds through EtatComparaison under the
 * global lock. A 200 ms timer reads the progress back to move sliders, labels and cursors, and a
 * 50 ms timer redraws the magnifiers. FormCreate loads the sides from the viewer's playback
 * cursor; FormClose stops them and hands the left side's cursor back.
 */
#include "viewer/app/magneto_fenetre/comparaison.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSlider>
#include <QThread>
#include <QTimeEdit>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/datetime/datetime.h"
#include "platform/dialogs/file_dialogs.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/qs_bouton.h"
#include "suite/look.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/magneto_fenetre/panneau_magneto.h"
#include "viewer/app/magneto_fenetre/recherche_outils.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/live/tile_picture.h"
#include "viewer/playback/th_comparer.h"

using plat::text::FieldText;

namespace {

// The film chooser ("MJPEG|*.mjp"): the chosen path, empty when cancelled.
std::string ChoixFilmComparaison(QWidget* parent) {
  const QString f = plat::dialogs::OpenFileName(parent, "Ouvrir", QString(), "MJPEG (*.mjp)");
  return plat::text::FromQString(f);
}

// Factor written to VitesseComparaison in slow motion, where 1.0 is normal speed: playback runs at
// one fiftieth.
constexpr double kVitesseRalenti = 0.02;
constexpr int kMaxCurseurCamera = 3559;  // one hour in seconds, shown up to 59:19
constexpr const char* kParcourir = "Parcourir ...";

QString Q(const std::string& cp1252) {
  return plat::text::ToQString(cp1252);
}

// Linear search in which the first camera with that exact name wins. The pointer aims into the
// site model and is null when no name matches, so callers test it.
const TCameraSite* CameraDuNom(const TModeleSites& sites, const std::string& nom) {
  for (std::int32_t c = 0; c < sites.NbCamerasSites; ++c) {
    if (FieldText(sites.CamerasSites[c].Nom, sizeof sites.CamerasSites[c].Nom) == nom)
      return &sites.CamerasSites[c];
  }
  return nullptr;
}

// Path of the sound file next to a film: the last three characters are swapped, so "a.mjp" gives
// "a.pcm". A path of three characters or fewer comes back unchanged.
std::string AvecExtensionPcm(std::string chemin) {
  if (chemin.size() > 3) chemin.replace(chemin.size() - 3, 3, "pcm");
  return chemin;
}

// A slider whose release (after its own handling) reaches the window.
class TCurseurComparaison : public QSlider {
 public:
  explicit TCurseurComparaison(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}
  std::function<void()> SurRelache;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The base class ends the drag first, so the callback reads the final value.
    QSlider::mouseReleaseEvent(e);
    if (SurRelache) SurRelache();
  }
  void mousePressEvent(QMouseEvent* e) override {
    // A click on the groove jumps there instead of paging.
    if (e->button() == Qt::LeftButton && width() > 0) {
      // Done before the base handling, which then finds the handle already at the pointer and can
      // start a drag from there. On a 344-pixel slider with range 0 to 3559, a click at x = 172
      // gives about 1780.
      setValue(QStyle::sliderValueFromPosition(minimum(), maximum(),
                                               static_cast<int>(e->position().x()), width()));
    }
    QSlider::mousePressEvent(e);
  }
};

// Builds a button owned by its parent, with fixed geometry and the common colours; a null bulle
// leaves it without a hint.
TQSBouton* Bouton(QWidget* parent, const QString& nom, const char* legende, const char* bulle,
                  int x, int y, int w, int h) {
  auto* b = new TQSBouton(parent);
  b->setObjectName(nom);
  b->SetCaption(legende);
  if (bulle != nullptr) b->SetHint(bulle);
  b->setGeometry(x, y, w, h);
  AppliqueCouleursBouton(b);
  return b;
}

void Fond(QWidget* w, std::int32_t couleur) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, ColorToQColor(couleur));
  w->setPalette(p);
  // Without auto-fill, a child widget would not paint the Window colour set just above.
  w->setAutoFillBackground(true);
}

}  // namespace

// Builds the widgets, wires the clicks and sets the timer periods, but reads no playback state and
// starts no timer; FormCreate does both. The three references are kept for the window's whole
// life.
TDComparer::TDComparer(QWidget* owner, TJeuVoies& voies, const TModeleSites& sites,
                       TLectureMagneto& lecture)
    : plat::Form(owner), voies_(voies), sites_(sites), lecture_(lecture) {
  setObjectName("DComparer");
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  QFont tahoma("Tahoma");
  setFont(tahoma);
  resize(1200, 570);
  Corps = new QWidget(this);
  Corps->setObjectName("Corps");
  Fond(Corps, 0xFFFFFF);
  Pied = new QWidget(this);
  Pied->setObjectName("Pied");
  Fond(Pied, 0xFFFFFF);
  for (int n = 0; n < 2; ++n) ConstruitCote(n);
  BlocLectureC = new QWidget(Pied);
  BlocLectureC->setObjectName("BlocLectureC");
  BlocLectureC->setGeometry(0, 128, 389, 73);
  // The literal is split because a hex escape takes every hex digit after it: the b of "but" would
  // otherwise be read as part of the escape.
  BoutonDebutC = Bouton(BlocLectureC, "BoutonDebutC", "|<", "Retour au D\xE9" "but", 2, 6, 55, 60);
  BoutonPrecedentC =
      Bouton(BlocLectureC, "BoutonPrecedentC", "<", "Image pr\xE9" "c\xE9" "dente", 57, 6, 55, 60);
  BoutonPlayC = Bouton(BlocLectureC, "BoutonPlayC", "Play", "Play", 112, 6, 55, 60);
  // Stop occupies the same rectangle as Play; the code shows one and hides the other, here and in
  // each side's own block.
  BoutonStopC = Bouton(BlocLectureC, "BoutonStopC", "||", "Stop", 112, 6, 55, 60);
  BoutonSuivantC = Bouton(BlocLectureC, "BoutonSuivantC", ">", "Image suivante", 167, 6, 55, 60);
  BoutonLoupeC = Bouton(BlocLectureC, "BoutonLoupeC", "Zoom", "Zoom", 222, 6, 55, 60);
  RalentiC = Bouton(BlocLectureC, "RalentiC", "Ralenti", nullptr, 277, 6, 55, 60);
  BoutonStopC->hide();
  BoutonPrecedentC->SetEnabled(false);
  BoutonSuivantC->SetEnabled(false);
  BoutonAccueil = Bouton(Pied, "BoutonAccueil", "Retour", nullptr, 0, 134, 160, 60);
  BoutonAccueil->OnClick = [this](QWidget*) { Close(); };
  BoutonPlayC->OnClick = [this](QWidget*) { PlayCClick(); };
  BoutonStopC->OnClick = [this](QWidget*) { StopCClick(); };
  BoutonSuivantC->OnClick = [this](QWidget*) {
    DemandeImageSuivante(0);
    DemandeImageSuivante(1);
  };
  BoutonPrecedentC->OnClick = [this](QWidget*) {
    DemandeImagePrecedente(0);
    DemandeImagePrecedente(1);
  };
  BoutonDebutC->OnClick = [this](QWidget*) {
    BoutonsCommunsArret();
    RetourDebut(0);
    RetourDebut(1);
  };
  BoutonLoupeC->OnClick = [this](QWidget*) { LoupesCommunesClick(); };
  RalentiC->OnClick = [this](QWidget*) { RalentiCommunClick(); };
  TimerAfficheZoom.setObjectName("TimerAfficheZoom");
  TimerAfficheZoom.setInterval(50);
  connect(&TimerAfficheZoom, &QTimer::timeout, this, [this] {
    for (int n = 0; n < 2; ++n) {
      // Only magnifiers on screen are redrawn, so a hidden one costs nothing but this test.
      if (Cotes[static_cast<std::size_t>(n)].PanelZoom->isVisible()) AfficheLoupe(n);
    }
  });
  TimerAffichage.setObjectName("TimerAffichage");
  TimerAffichage.setInterval(200);
  connect(&TimerAffichage, &QTimer::timeout, this, [this] { TimerAffichageTimer(); });
}

TDComparer::~TDComparer() {
  for (int n = 0; n < 2; ++n) {
    // A slot is cleared only if it still holds this window's picture, so a pointer set by someone
    // else survives. The child widgets are destroyed after this body, so the comparison still uses
    // live objects.
    if (EtatComparaison.ImagesComparaison[n] == Cotes[static_cast<std::size_t>(n)].Image) {
      EtatComparaison.ImagesComparaison[n] = nullptr;
    }
  }
}

// Builds one side: the picture and its magnifier in Corps, the transport block and the source,
// date and time editors in Pied. Object names carry n + 1, while the lambdas capture the 0-based n
// used for Cotes and for the channel.
void TDComparer::ConstruitCote(int n) {
  Cote& c = Cotes[static_cast<std::size_t>(n)];
  const QString s = QString::number(n + 1);
  c.PanelImage = new QWidget(Corps);
  c.PanelImage->setObjectName("PanelImage" + s);
  c.PanelImage->setStyleSheet("QWidget#PanelImage" + s + " { border: 2px solid red; }");
  Fond(c.PanelImage, 0x0000FF);
  c.Image = new TImageTuile(c.PanelImage);
  c.Image->setObjectName("Image" + s);
  c.Image->SetStretch(true);
  c.Image->setCursor(Qt::PointingHandCursor);
  // Needed for the magnifier to follow the pointer: without tracking, move events arrive only
  // while a button is held.
  c.Image->setMouseTracking(true);
  // Clicks and moves on the picture are handled in this window's eventFilter.
  c.Image->installEventFilter(this);
  c.PanelZoom = new QWidget(c.PanelImage);
  c.PanelZoom->setObjectName("PanelZoom" + s);
  c.PanelZoom->setGeometry(0, 0, 280, 210);
  c.ImageZoom = new TImageTuile(c.PanelZoom);
  c.ImageZoom->setObjectName("ImageZoom" + s);
  c.ImageZoom->SetStretch(true);
  c.ImageZoom->Place(0, 0, 280, 210);
  c.PanelZoom->hide();
  c.BlocLecture = new QWidget(Pied);
  c.BlocLecture->setObjectName("BlocLecture" + s);
  c.BlocLecture->setGeometry(0, 4, 500, 115);
  c.NomDeLaSequence = new QLabel(c.BlocLecture);
  c.NomDeLaSequence->setObjectName("NomDeLaSequence" + s);
  QFont gras = font();
  gras.setBold(true);
  c.NomDeLaSequence->setFont(gras);
  c.NomDeLaSequence->setAlignment(Qt::AlignCenter);
  auto* curseur = new TCurseurComparaison(c.BlocLecture);
  curseur->setObjectName("CurseurMinutes" + s);
  curseur->setRange(0, kMaxCurseurCamera);
  curseur->setTickInterval(60);
  curseur->setTickPosition(QSlider::TicksAbove);
  curseur->setFocusPolicy(Qt::NoFocus);
  curseur->setGeometry(78, 24, 344, 32);
  curseur->SurRelache = [this, n] { CurseurRelache(n); };
  c.CurseurMinutes = curseur;
  c.SousBlocLecture = new QWidget(c.BlocLecture);
  c.SousBlocLecture->setObjectName("SousBlocLecture" + s);
  c.SousBlocLecture->setGeometry(1, 62, 497, 41);
  QWidget* r = c.SousBlocLecture;
  c.BoutonDebut = Bouton(r, "BoutonDebut" + s, "|<", "Retour au D\xE9" "but", 2, 5, 55, 30);
  c.BoutonPrecedent =
      Bouton(r, "BoutonPrecedent" + s, "<", "Image pr\xE9" "c\xE9" "dente", 57, 5, 55, 30);
  c.BoutonPlay = Bouton(r, "BoutonPlay" + s, "Play", "Play", 112, 5, 55, 30);
  c.BoutonStop = Bouton(r, "BoutonStop" + s, "||", "Stop", 112, 5, 55, 30);
  c.BoutonSuivant = Bouton(r, "BoutonSuivant" + s, ">", "Image suivante", 167, 5, 55, 30);
  c.BoutonSuperposer =
      Bouton(r, "BoutonSuperposer" + s, "Sup.", "Superposer les deux vid\xE9os", 222, 5, 55, 30);
  c.BoutonLoupe = Bouton(r, "BoutonLoupe" + s, "Zoom", "Zoom", 277, 5, 55, 30);
  c.Ralenti = Bouton(r, "Ralenti" + s, "Ralenti", nullptr, 332, 5, 55, 30);
  c.BoutonSonOn = Bouton(r, "BoutonSonOn" + s, "Son", nullptr, 387, 5, 55, 30);
  c.BoutonSonOff = Bouton(r, "BoutonSonOff" + s, "Muet", nullptr, 387, 5, 55, 30);
  c.BoutonStop->hide();
  c.BoutonSonOff->hide();
  c.BoutonPrecedent->SetEnabled(false);
  c.BoutonSuivant->SetEnabled(false);
  c.BoutonPlay->OnClick = [this, n](QWidget*) {
    // Play has two roles: the first press starts the side, and later ones resume it from pause
    // until StoppeCote clears LectureLancee.
    if (!Cotes[static_cast<std::size_t>(n)].LectureLancee) {
      DemarreCote(n);
    } else {
      BasculePause(n);
    }
  };
  c.BoutonStop->OnClick = [this, n](QWidget*) { BasculePause(n); };
  c.BoutonSuivant->OnClick = [this, n](QWidget*) { DemandeImageSuivante(n); };
  c.BoutonPrecedent->OnClick = [this, n](QWidget*) { DemandeImagePrecedente(n); };
  c.BoutonDebut->OnClick = [this, n](QWidget*) { RetourDebut(n); };
  c.BoutonSuperposer->OnClick = [this, n](QWidget*) { Superpose(n); };
  c.BoutonLoupe->OnClick = [this, n](QWidget*) { BasculeLoupe(n); };
  c.Ralenti->OnClick = [this, n](QWidget*) { BasculeRalenti(n); };
  c.BoutonSonOn->OnClick = [this, n](QWidget*) { Son(n, true); };
  c.BoutonSonOff->OnClick = [this, n](QWidget*) { Son(n, false); };
  c.ComboChoix = new QComboBox(Pied);
  c.ComboChoix->setObjectName("ComboChoix" + s);
  c.ComboChoix->setGeometry(8, 128, 128, 24);
  // activated fires for a user's choice and not for setCurrentIndex. It also fires when the
  // current entry is picked again, so choosing the last entry twice reopens the file chooser.
  connect(c.ComboChoix, qOverload<int>(&QComboBox::activated), this, [this, n] { ChoixChange(n); });
  c.Date = new QDateEdit(Pied);
  c.Date->setObjectName("Date" + s);
  c.Date->setDisplayFormat("dd/MM/yyyy");
  c.Date->setCalendarPopup(true);
  c.Date->setGeometry(8, 158, 128, 24);
  // dateChanged and timeChanged also fire on changes made by code, which is why the methods that
  // fill these editors block their signals first.
  connect(c.Date, &QDateEdit::dateChanged, this, [this] { DateOuHeureChange(); });
  c.Time = new QTimeEdit(Pied);
  c.Time->setObjectName("Time" + s);
  c.Time->setDisplayFormat("HH:mm:ss");
  c.Time->setGeometry(8, 188, 128, 24);
  connect(c.Time, &QTimeEdit::timeChanged, this, [this] { DateOuHeureChange(); });
  c.BoutonSynchro = Bouton(Pied, "BoutonSynchro" + s, "Synchro", "Play", 142, 128, 55, 60);
  c.BoutonSynchro->OnClick = [this, n](QWidget*) { Synchronise(n); };
}

bool TDComparer::Film(int n) const {
  return EtatComparaison.FilmComparaison[n] != 0;
}

bool TDComparer::joue(int n) const {
  bool j = false;
  voies_.SousVerrou(n, [&](TVoie& v) { j = v.LectureActive != 0; });
  return j;
}

// Duration stored by PrepareCurseur, already divided by 1000; 0 when the film's header could not
// be read.
std::uint32_t TDComparer::DureeFilm(int n) const {
  std::uint32_t d = 0;
  SousGlobal([&] { d = EtatComparaison.DureeFilmComparaison[n]; });
  return d;
}

// ---- Creation and close ---------------------------------------------------------------------


void TDComparer::FormCreate() {
  // 1. The look's colours.
  for (QWidget* w : {static_cast<QWidget*>(this), Corps, Cotes[0].BlocLecture,
                     Cotes[1].BlocLecture, static_cast<QWidget*>(Cotes[0].CurseurMinutes),
                     static_cast<QWidget*>(Cotes[1].CurseurMinutes), Pied,
                     Cotes[0].SousBlocLecture, Cotes[1].SousBlocLecture, BlocLectureC}) {
    Fond(w, LookCommun.LookCouleurFond);
  }
  if (QScreen* ecran = QGuiApplication::primaryScreen()) {
    setGeometry(ecran->availableGeometry());
  }
  setWindowState(Qt::WindowMaximized);
  // 2. to 4.
  SousGlobal(
      [] { EtatComparaison.VitesseComparaison[0] = EtatComparaison.VitesseComparaison[1] = 1.0; });
  for (int n = 0; n < 2; ++n) {
    voies_.SousVerrou(n, [](TVoie& v) {
      v.Comparaison = 1;
      // An empty path falls back on the channel's own recording root. The loop further down
      // replaces it when the side has a known camera or a film.
      if (v.CheminPlan[0] == '\0') CopieTexte(v.CheminPlan, FieldText(v.RacineEnregistrement, 200));
    });
  }
  EtatComparaison.ImageAgrandie = 1;
  ModeComparaison = 2;
  // 5. The cameras recorded in motion JPEG, then the film choice.
  for (Cote& c : Cotes) {
    const QSignalBlocker bloque(c.ComboChoix);
    c.ComboChoix->clear();
    for (std::int32_t i = 0; i < sites_.NbCamerasSites; ++i) {
      // Only motion JPEG cameras are listed, so ChoixComparaison is an index into this filtered
      // list and not into CamerasSites.
      if (sites_.CamerasSites[i].CodecEnregistre == kCodecMjpeg) {
        c.ComboChoix->addItem(
            Q(FieldText(sites_.CamerasSites[i].Nom, sizeof sites_.CamerasSites[i].Nom)));
      }
    }
    // Must stay the last entry: ChoixChange recognises the film choice by its position, count - 1.
    c.ComboChoix->addItem(kParcourir);
  }
  // 6. and 7.
  for (int n = 0; n < 2; ++n) {
    Cote& c = Cotes[static_cast<std::size_t>(n)];
    {
      const QSignalBlocker bloque(c.ComboChoix);
      // Restores the choice kept in EtatComparaison from an earlier opening; a negative index
      // leaves nothing selected and skips the camera lookup below.
      c.ComboChoix->setCurrentIndex(EtatComparaison.ChoixComparaison[n]);
    }
    c.BoutonSonOn->hide();
    if (EtatComparaison.ChoixComparaison[n] >= 0 && !Film(n)) {
      // The text is converted back and cut to 30 bytes before the exact comparison, so a camera is
      // found only if its name fits in that length.
      const std::string nom = plat::text::FromQString(c.ComboChoix->currentText()).substr(0, 30);
      if (const TCameraSite* cam = CameraDuNom(sites_, nom)) {
        voies_.SousVerrou(n, [&](TVoie& v) {
          CopieTexte(v.CheminPlan, FieldText(cam->RacineEnregistrement, 200));
        });
        c.BoutonSonOn->setVisible(cam->SonDisponible != 0);
      }
    }
    if (Film(n)) {
      std::string film;
      SousGlobal([&] { film = FieldText(EtatComparaison.CheminFilmComparaison[n], 300); });
      voies_.SousVerrou(n, [&](TVoie& v) { CopieTexte(v.CheminPlan, film.substr(0, 200)); });
      // Sound is offered for a film only when its .pcm companion exists; for a camera the site
      // model's SonDisponible decides.
      if (film.size() > 3 && plat::paths::FileExists(AvecExtensionPcm(film))) {
        c.BoutonSonOn->show();
      }
    }
    // 8.
    c.LectureLancee = false;
  }
  // 9. and 10. Both sides start at the viewer's playback cursor.
  TCurseurMagneto curseur{};
  SousGlobal([&] { curseur = lecture_.CurseurMagneto; });
  SousGlobal([&] {
    EtatComparaison.CurseurComparaison[0] = EtatComparaison.CurseurComparaison[1] = curseur;
  });
  for (Cote& c : Cotes) {
    // Both editors are blocked: otherwise setDate would run DateOuHeureChange, which would apply
    // cursors while the time is still the old one.
    const QSignalBlocker b1(c.Date), b2(c.Time);
    const std::string d = FieldText(curseur.Date, sizeof curseur.Date);
    // The date text is read by position: day at 0, month at 3, year at 6. Anything shorter than 10
    // characters counts as no date, and the side starts at the current date and time.
    if (d.size() >= 10) {
      c.Date->setDate(QDate(std::atoi(d.substr(6, 4).c_str()), std::atoi(d.substr(3, 2).c_str()),
                            std::atoi(d.substr(0, 2).c_str())));
      c.Time->setTime(QTime(curseur.Heure, curseur.Minute, curseur.Seconde));
    } else {
      c.Date->setDate(QDate::currentDate());
      c.Time->setTime(QTime::currentTime());
    }
  }
  // 11.
  EtatComparaison.ImagesComparaison[0] = Cotes[0].Image;
  EtatComparaison.ImagesComparaison[1] = Cotes[1].Image;
  for (int n = 0; n < 2; ++n)
    voies_.SousVerrou(n, [n](TVoie&) { EtatComparaison.SuperpositionComparaison[n] = 0; });
  // 12. and 13.
  AppliqueCurseurs();
  // Comes after AppliqueCurseurs, which has just turned the editors into cursors. For a film, this
  // replaces the one-hour slider range by the film's length.
  PrepareCurseur(0, !Film(0));
  PrepareCurseur(1, !Film(1));
  MajModeCotes();
  DisposeImages();
  // Started last, when the cursors, slider ranges and layout the ticks rely on are in place.
  TimerAffichage.start();
  TimerAfficheZoom.start();
}

void TDComparer::FormClose(plat::CloseAction& action) {
  (void)action;
  // A second close does nothing, so the viewer's cursor is written back once only.
  if (ferme_) return;
  ferme_ = true;
  // The timers stop first so that no tick moves a cursor while the sides are being shut down.
  TimerAffichage.stop();
  TimerAfficheZoom.stop();
  StoppeCote(0);
  StoppeCote(1);
  // From here on the players draw nothing more into this window.
  for (int n = 0; n < 2; ++n) voies_.SousVerrou(n, [](TVoie& v) { v.Comparaison = 0; });
  EtatComparaison.ImagesComparaison[0] = EtatComparaison.ImagesComparaison[1] = nullptr;
  // The main window's playback resumes where the left side stood.
  SousGlobal([this] { lecture_.CurseurMagneto = EtatComparaison.CurseurComparaison[0]; });
}

// ---- Side operations ------------------------------------------------------------------------

void TDComparer::DemarreCote(int n) {
  // Starts a side from its current cursor. The step and return buttons are disabled while it
  // plays; BasculePause or StoppeCote enables them again.
  Cote& c = Cotes[static_cast<std::size_t>(n)];
  c.BoutonPlay->hide();
  c.BoutonStop->show();
  for (TQSBouton* b : {c.BoutonSuivant, c.BoutonPrecedent, c.BoutonDebut}) b->SetEnabled(false);
  c.LectureLancee = true;
  DemandeLecture(n);
}

// The four fields change under one lock, so the player never sees half a request. Clearing
// MinuteTerminee matters: a leftover end mark would make the next timer tick skip a minute or stop
// a film that has just started. A pending still-image request is dropped too.
void TDComparer::DemandeLecture(int n) {
  voies_.SousVerrou(n, [](TVoie& v) {
    v.LectureActive = 1;
    v.LecturePause = 0;
    v.MinuteTerminee = 0;
    v.DemandeImageFixe = 0;
  });
}

void TDComparer::BasculePause(int n) {
  Cote& c = Cotes[static_cast<std::size_t>(n)];
  // When the lock is not obtained, neither the flag nor the buttons change, so they keep agreeing.
  if (voies_.Verrou(n) != 0) return;
  const bool pause = voies_[n].LecturePause == 0;
  voies_[n].LecturePause = pause ? 1 : 0;
  // Released before the widgets are touched, so the player does not wait for the interface.
  voies_.Libere(n);
  c.BoutonPlay->setVisible(pause);
  c.BoutonStop->setVisible(!pause);
  for (TQSBouton* b : {c.BoutonSuivant, c.BoutonPrecedent, c.BoutonDebut}) b->SetEnabled(pause);
}

// Unlike a pause, this forgets that the side was started: the next Play goes through DemarreCote.
// The cursor and the film position are left where they are.
void TDComparer::StoppeCote(int n) {
  Cote& c = Cotes[static_cast<std::size_t>(n)];
  c.BoutonPlay->show();
  c.BoutonStop->hide();
  for (TQSBouton* b : {c.BoutonSuivant, c.BoutonPrecedent, c.BoutonDebut}) b->SetEnabled(true);
  c.LectureLancee = false;
  ArreteLecture(n);
}

void TDComparer::ArreteLecture(int n) {
  voies_.SousVerrou(n, [](TVoie& v) { v.LectureActive = 0; });
}

void TDComparer::DemandeImageSuivante(int n) {
  voies_.SousVerrou(n, [](TVoie& v) { v.PasSuivant = 1; });
}

void TDComparer::DemandeImagePrecedente(int n) {
  voies_.SousVerrou(n, [](TVoie& v) { v.PasPrecedent = 1; });
}

// Asks for a single still picture, used after a cursor or slider move so that the side shows its
// new position without playing.
void TDComparer::DemandeUneImage(int n) {
  voies_.SousVerrou(n, [](TVoie& v) {
    v.DemandeImageFixe = 1;
    v.AfficheImageFixe = 1;
  });
}

void TDComparer::BoutonsCommunsLecture() {
  BoutonPlayC->hide();
  BoutonStopC->show();
  for (TQSBouton* b : {BoutonSuivantC, BoutonPrecedentC, BoutonDebutC}) b->SetEnabled(false);
}

void TDComparer::BoutonsCommunsArret() {
  BoutonPlayC->show();
  BoutonStopC->hide();
  for (TQSBouton* b : {BoutonSuivantC, BoutonPrecedentC, BoutonDebutC}) b->SetEnabled(true);
}

void TDComparer::PlayCClick() {
  for (int n = 0; n < 2; ++n) {
    Cote& c = Cotes[static_cast<std::size_t>(n)];
    // A hidden Play button means the side is already playing; toggling it would pause it. A paused
    // side resumes and one never started is launched, so both end up playing.
    if (!c.BoutonPlay->isVisible()) continue;
    if (!c.LectureLancee) {
      DemarreCote(n);
    } else {
      BasculePause(n);
    }
  }
  BoutonsCommunsLecture();
}

void TDComparer::StopCClick() {
  for (int n = 0; n < 2; ++n) {
    // Pauses rather than stops: LectureLancee stays set, so the common Play resumes both sides
    // where they were. Sides not playing are skipped, since toggling would restart them.
    if (Cotes[static_cast<std::size_t>(n)].BoutonStop->isVisible()) BasculePause(n);
  }
  BoutonsCommunsArret();
}

// Caption of a side: the film's path, or the cursor's date and time, for example 9 h 5 min 7 s as
// "09:05:07". The shared data is copied under the lock and formatted outside it. The text is in
// cp1252, so callers pass it through Q.
std::string TDComparer::Libelle(int n) const {
  if (Film(n)) {
    std::string film;
    SousGlobal([&] { film = FieldText(EtatComparaison.CheminFilmComparaison[n], 300); });
    return plat::text::Format("%.200s", film.c_str());
  }
  TCurseurMagneto c{};
  SousGlobal([&] { c = EtatComparaison.CurseurComparaison[n]; });
  return plat::text::Format("Le %.20s \xE0 %02d:%02d:%02d", c.Date, c.Heure, c.Minute, c.Seconde);
}

void TDComparer::MajLibelles() {
  for (int n = 0; n < 2; ++n) {
    Cotes[static_cast<std::size_t>(n)].NomDeLaSequence->setText(Q(Libelle(n)));
  }
  // The captions are centred by their width, so a new text needs a new layout.
  DisposeImages();
}

// Rebuilds both cursors from the date and time editors, which are the source here, then refreshes
// captions and asks each side for a still picture. Callers that change an editor must do so before
// calling it.
void TDComparer::AppliqueCurseurs() {
  for (int n = 0; n < 2; ++n) {
    Cote& c = Cotes[static_cast<std::size_t>(n)];
    const QDate d = c.Date->date();
    const QTime t = c.Time->time();
    TCurseurMagneto k{};
    std::snprintf(k.Date, sizeof k.Date, "%02d-%02d-%04d", d.day(), d.month(), d.year());
    k.Heure = t.hour();
    k.Minute = t.minute();
    k.Seconde = t.second();
    SousGlobal([&] { EtatComparaison.CurseurComparaison[n] = k; });
    // A film's slider holds a position in the film and is left alone. For a camera it holds the
    // seconds within the hour: 12 min 34 s gives 12 * 60 + 34 = 754.
    if (!Film(n)) {
      const QSignalBlocker b(c.CurseurMinutes);
      c.CurseurMinutes->setValue(k.Minute * 60 + k.Seconde);
    }
    c.NomDeLaSequence->setText(Q(Libelle(n)));
    DemandeUneImage(n);
  }
}

// Synchronising copies a date and time, so it is offered only when both sides are cameras; a film
// side also loses its own editors.
void TDComparer::MajModeCotes() {
  const bool film = Film(0) || Film(1);
  for (int n = 0; n < 2; ++n) {
    Cote& c = Cotes[static_cast<std::size_t>(n)];
    c.BoutonSynchro->setVisible(!film);
    c.Date->setVisible(!Film(n));
    c.Time->setVisible(!Film(n));
  }
  MajLibelles();
}

// Sets the slider's scale for the side's source: the fixed hour for a camera, the duration read
// from the file for a film. A film that cannot be opened, has fewer than 8 bytes or gives a
// duration of 0 gets its Play button disabled.
void TDComparer::PrepareCurseur(int n, bool camera) {
  Cote& c = Cotes[static_cast<std::size_t>(n)];
  if (camera) {
    c.BoutonPlay->SetEnabled(true);
    c.CurseurMinutes->setMaximum(kMaxCurseurCamera);
    c.CurseurMinutes->setTickInterval(60);
    return;
  }
  std::string film;
  SousGlobal([&] {
    EtatComparaison.DureeFilmComparaison[n] = 0;
    film = FieldText(EtatComparaison.CheminFilmComparaison[n], 300);
  });
  std::uint32_t duree = 0;
  if (std::FILE* f = std::fopen(plat::paths::Local(film).c_str(), "rb")) {
    std::uint8_t e[8];
    if (std::fread(e, 1, 8, f) == 8) {
      // Bytes 4 to 7 form a little-endian number that is divided by 1000, dropping the remainder:
      // E0 2E 00 00 is 12000 and gives 12, while 999 gives 0 and counts as unreadable.
      duree = (static_cast<std::uint32_t>(e[4]) | static_cast<std::uint32_t>(e[5]) << 8 |
               static_cast<std::uint32_t>(e[6]) << 16 | static_cast<std::uint32_t>(e[7]) << 24) /
              1000;
    }
    std::fclose(f);
  }
  SousGlobal([&] {
    EtatComparaison.DureeFilmComparaison[n] = duree;
    if (duree > 0) EtatComparaison.PositionFilmComparaison[n] = 0;
  });
  if (duree > 0) {
    const QSignalBlocker b(c.CurseurMinutes);
    c.CurseurMinutes->setValue(0);
    SousGlobal([n] { EtatComparaison.PositionSonComparaison[n] = 0; });
    c.CurseurMinutes->setMaximum(static_cast<int>(duree));
    // Keeps the scale under 300 intervals whatever the length: a duration of 12 gives a tick every
    // 1, and 900 gives one every 4.
    c.CurseurMinutes->setTickInterval(static_cast<int>(duree / 300 + 1));
  } else {
    c.BoutonPlay->SetEnabled(false);
  }
}

void TDComparer::ChoixChange(int n) {
  Cote& c = Cotes[static_cast<std::size_t>(n)];
  // The side is stopped before its source changes, so the player is not asked to go on playing
  // across the switch.
  StoppeCote(n);
  const int index = c.ComboChoix->currentIndex();
  if (index < 0) return;
  EtatComparaison.ChoixComparaison[n] = index;
  c.BoutonSonOn->hide();
  c.BoutonSonOff->hide();
  // Sound is cut along with its buttons; the new source shows the sound button again only if it
  // has sound.
  voies_.SousVerrou(n, [](TVoie& v) { v.SonActif = 0; });
  if (index == c.ComboChoix->count() - 1) {
    const std::string film = ChoixFilmComparaison(this);
    if (film.empty()) return;
    // The film flag and the path change under the same lock, so a reader cannot find the flag set
    // with the previous path.
    SousGlobal([&] {
      EtatComparaison.FilmComparaison[n] = 1;
      CopieTexte(EtatComparaison.CheminFilmComparaison[n], film.substr(0, 300));
    });
    PrepareCurseur(n, false);
    AppliqueCurseurs();
    voies_.SousVerrou(n, [&](TVoie& v) { CopieTexte(v.CheminPlan, film.substr(0, 200)); });
    if (plat::paths::FileExists(AvecExtensionPcm(film))) c.BoutonSonOn->show();
  } else {
    SousGlobal([n] { EtatComparaison.FilmComparaison[n] = 0; });
    const std::string nom = plat::text::FromQString(c.ComboChoix->currentText()).substr(0, 30);
    if (const TCameraSite* cam = CameraDuNom(sites_, nom)) {
      voies_.SousVerrou(n, [&](TVoie& v) {
        CopieTexte(v.CheminPlan, FieldText(cam->RacineEnregistrement, 200));
      });
      c.BoutonSonOn->setVisible(cam->SonDisponible != 0);
      PrepareCurseur(n, true);
      AppliqueCurseurs();
    }
  }
  MajModeCotes();
}

// Either editor of either side stops both sides and reapplies both cursors, so the two never drift
// apart by one continuing to play.
void TDComparer::DateOuHeureChange() {
  StoppeCote(0);
  StoppeCote(1);
  AppliqueCurseurs();
}

void TDComparer::Synchronise(int n) {
  StoppeCote(0);
  StoppeCote(1);
  Cote& moi = Cotes[static_cast<std::size_t>(n)];
  // With sides 0 and 1, 1 - n is the other one.
  Cote& autre = Cotes[static_cast<std::size_t>(1 - n)];
  {
    // Without the blockers, setDate alone would already trigger DateOuHeureChange, with the other
    // side's old time still in place. The single AppliqueCurseurs below applies the finished pair.
    const QSignalBlocker b1(autre.Date), b2(autre.Time);
    autre.Date->setDate(moi.Date->date());
    autre.Time->setTime(moi.Time->time());
  }
  AppliqueCurseurs();
}

void TDComparer::CurseurRelache(int n) {
  Cote& c = Cotes[static_cast<std::size_t>(n)];
  const int position = c.CurseurMinutes->value();
  StoppeCote(n);
  if (Film(n)) {
    // The window's thread is held here for 250 ms between clearing LectureActive and writing the
    // new positions.
    QThread::msleep(250);
    const int maximum = c.CurseurMinutes->maximum();
    const std::uint32_t duree = DureeFilm(n);
    SousGlobal([&] {
      EtatComparaison.PositionFilmComparaison[n] = static_cast<std::uint32_t>(position);
      if (maximum > 0) {
        // Scales the slider to the film's duration. The 64-bit product avoids overflow, and
        // maximum is tested first to avoid dividing by zero. At 30 on a slider of 120 for a
        // duration of 120, the result is 30.
        EtatComparaison.PositionSonComparaison[n] =
            static_cast<std::uint32_t>(static_cast<std::int64_t>(position) * duree / maximum);
      }
    });
  } else {
    TCurseurMagneto k{};
    SousGlobal([&] { k = EtatComparaison.CurseurComparaison[n]; });
    {
      const QSignalBlocker b(c.Time);
      // The slider covers one hour, so the hour comes from the cursor and only minutes and seconds
      // change: 754 gives 12 min 34 s. The signal is blocked because DateOuHeureChange would stop
      // the other side as well.
      c.Time->setTime(QTime(k.Heure, position / 60, position % 60));
    }
    const QDate d = c.Date->date();
    const QTime t = c.Time->time();
    std::snprintf(k.Date, sizeof k.Date, "%02d-%02d-%04d", d.day(), d.month(), d.year());
    k.Heure = t.hour();
    k.Minute = t.minute();
    k.Seconde = t.second();
    SousGlobal([&] { EtatComparaison.CurseurComparaison[n] = k; });
    MajLibelles();
  }
  DemandeUneImage(n);
}

// For a film, returns to its first position, picture and sound alike. For a camera, it returns to
// the start of the hour shown: date and hour are kept, minute and second go to 0.
void TDComparer::RetourDebut(int n) {
  Cote& c = Cotes[static_cast<std::size_t>(n)];
  StoppeCote(n);
  if (Film(n)) {
    QThread::msleep(250);
    SousGlobal([n] {
      EtatComparaison.PositionFilmComparaison[n] = 0;
      EtatComparaison.PositionSonComparaison[n] = 0;
    });
    const QSignalBlocker b(c.CurseurMinutes);
    c.CurseurMinutes->setValue(0);
  } else {
    SousGlobal([n] {
      EtatComparaison.CurseurComparaison[n].Minute = EtatComparaison.CurseurComparaison[n].Seconde =
          0;
    });
    MajLibelles();
    const QSignalBlocker b(c.CurseurMinutes);
    c.CurseurMinutes->setValue(0);
  }
  DemandeUneImage(n);
}

// This flag is guarded by the side's channel lock, not by the global one. The first lock is
// released before the other channel's is taken, so the two are never held together.
void TDComparer::Superpose(int n) {
  bool active = false;
  voies_.SousVerrou(n, [&](TVoie&) {
    EtatComparaison.SuperpositionComparaison[n] =
        EtatComparaison.SuperpositionComparaison[n] ? 0 : 1;
    active = EtatComparaison.SuperpositionComparaison[n] != 0;
  });
  // One side blends at a time.
  if (active)
    voies_.SousVerrou(1 - n, [n](TVoie&) { EtatComparaison.SuperpositionComparaison[1 - n] = 0; });
}

void TDComparer::BasculeRalenti(int n) {
  Cote& c = Cotes[static_cast<std::size_t>(n)];
  c.RalentiCote = !c.RalentiCote;
  // The caption names what the next click will do, so a slowed side shows "Normal".
  c.Ralenti->SetCaption(c.RalentiCote ? "Normal" : "Ralenti");
  const double v = c.RalentiCote ? kVitesseRalenti : 1.0;
  SousGlobal([&] { EtatComparaison.VitesseComparaison[n] = v; });
}

void TDComparer::RalentiCommunClick() {
  // First aligns the common state with the sides when they agree, then flips it. Both slowed by
  // their own buttons: it becomes true, then false, and both return to 1.0. When the sides differ,
  // the last common state is flipped and both take the result.
  if (Cotes[0].RalentiCote && Cotes[1].RalentiCote) {
    RalentiCommun = true;
  } else if (!Cotes[0].RalentiCote && !Cotes[1].RalentiCote) {
    RalentiCommun = false;
  }
  RalentiCommun = !RalentiCommun;
  const char* legende = RalentiCommun ? "Normal" : "Ralenti";
  for (Cote& c : Cotes) {
    c.RalentiCote = RalentiCommun;
    c.Ralenti->SetCaption(legende);
  }
  RalentiC->SetCaption(legende);
  const double v = RalentiCommun ? kVitesseRalenti : 1.0;
  SousGlobal(
      [&] { EtatComparaison.VitesseComparaison[0] = EtatComparaison.VitesseComparaison[1] = v; });
}

// Turning sound on also marks it available on the channel; turning it off leaves that mark. The
// button shown is the one for the opposite action.
void TDComparer::Son(int n, bool on) {
  Cote& c = Cotes[static_cast<std::size_t>(n)];
  voies_.SousVerrou(n, [on](TVoie& v) {
    if (on) v.SonDisponible = 1;
    v.SonActif = on ? 1 : 0;
  });
  c.BoutonSonOn->setVisible(!on);
  c.BoutonSonOff->setVisible(on);
}

void TDComparer::BasculeLoupe(int n) {
  Cote& c = Cotes[static_cast<std::size_t>(n)];
  // A magnifier that has just been toggled follows the pointer again, even if a click had frozen
  // it.
  c.LoupeFigee = false;
  c.PanelZoom->setVisible(!c.PanelZoom->isVisible());
}

void TDComparer::LoupesCommunesClick() {
  const bool v0 = Cotes[0].PanelZoom->isVisible(), v1 = Cotes[1].PanelZoom->isVisible();
  if (v0 && v1) {
    LoupesCommunes = false;
  } else if (!v0 && !v1) {
    LoupesCommunes = true;
  } else {
    // With one magnifier open and one closed, the last common choice is inverted and imposed on
    // both.
    LoupesCommunes = !LoupesCommunes;
  }
  for (Cote& c : Cotes) {
    c.PanelZoom->setVisible(LoupesCommunes);
    c.LoupeFigee = false;
  }
}

void TDComparer::AfficheLoupe(int n) {
  Cote& c = Cotes[static_cast<std::size_t>(n)];
  if (!c.Image->APicture()) return;
  const QImage& b = c.Image->Picture();
  // FenetreLoupe receives the picture's size, the pointer's position and the displayed size, and
  // gives the source rectangle to enlarge. An empty rectangle leaves the magnifier's previous
  // content.
  const TFenetreLoupe f = FenetreLoupe(b.width(), b.height(), c.PositionLoupeX, c.PositionLoupeY,
                                       c.Image->width(), c.Image->height());
  if (f.Vide()) return;
  c.ImageZoom->ChargeImage(
      b.copy(f.Gauche, f.Haut, f.Droite - f.Gauche, f.Bas - f.Haut).convertToFormat(
          QImage::Format_RGB888));
}

// ---- The 200 ms timer -----------------------------------------------------------------------

void TDComparer::TimerAffichageTimer() {
  // Films are followed first by SuitFilm; the second loop deals with cameras, which advance minute
  // by minute.
  for (int n = 0; n < 2; ++n) {
    if (Film(n)) SuitFilm(n);
  }
  for (int n = 0; n < 2; ++n) {
    if (Film(n)) continue;
    bool lecture = false, fin = false;
    double progression = 0;
    voies_.SousVerrou(n, [&](TVoie& v) {
      lecture = v.LectureActive != 0;
      fin = v.MinuteTerminee != 0;
      progression = v.PositionMinute;
    });
    if (!lecture) continue;
    if (fin) {
      MinuteSuivante(n);
      // The progress just read belongs to the finished minute, so it must not be turned into a
      // second of the new one.
      continue;
    }
    // PositionMinute is a percentage of the minute: 50 gives second 30. At 100 the product is 60,
    // capped to 59 because moving to the next minute is MinuteSuivante's work.
    const int seconde = std::min(59, static_cast<int>(std::trunc(progression * 60 * 0.01)));
    TCurseurMagneto k{};
    bool change = false;
    SousGlobal([&] {
      change = EtatComparaison.CurseurComparaison[n].Seconde != seconde;
      if (change) EtatComparaison.CurseurComparaison[n].Seconde = seconde;
      k = EtatComparaison.CurseurComparaison[n];
    });
    // The timer ticks about five times a second, so captions and slider are redrawn only when the
    // second differs.
    if (change) {
      MajLibelles();
      const QSignalBlocker b(Cotes[static_cast<std::size_t>(n)].CurseurMinutes);
      Cotes[static_cast<std::size_t>(n)].CurseurMinutes->setValue(k.Minute * 60 + k.Seconde);
    }
  }
}

void TDComparer::MinuteSuivante(int n) {
  voies_.SousVerrou(n, [](TVoie& v) {
    v.MinuteTerminee = 0;
    // Replaces the finished minute's progress: 1 percent truncates to second 0, so the next tick
    // does not jump back to the old end.
    v.PositionMinute = 1.0;
  });
  bool fin = false;
  SousGlobal([&] {
    TCurseurMagneto& k = EtatComparaison.CurseurComparaison[n];
    k.Seconde = 0;
    // Carries from minute to hour: 10:59 becomes 11:00. At 23:59 nothing is left to advance to, so
    // both sides stop, even if the other one is a film.
    if (k.Minute < 59) {
      ++k.Minute;
    } else if (k.Heure < 23) {
      k.Minute = 0;
      ++k.Heure;
    } else {
      fin = true;  // the date never changes here
    }
  });
  if (fin) {
    StoppeCote(0);
    StoppeCote(1);
    BoutonsCommunsArret();
  }
  MajLibelles();
}

void TDComparer::SuitFilm(int n) {
  bool lecture = false, pause = false, fin = false;
  double progression = 0;
  voies_.SousVerrou(n, [&](TVoie& v) {
    lecture = v.LectureActive != 0;
    pause = v.LecturePause != 0;
    fin = v.MinuteTerminee != 0;
    progression = v.PositionMinute;
  });
  // A stopped or paused film keeps its position, and an end mark is ignored until it plays again.
  if (!lecture || pause) return;
  if (fin) {
    StoppeCote(n);  // the film has ended
    return;
  }
  Cote& c = Cotes[static_cast<std::size_t>(n)];
  const std::uint32_t duree = DureeFilm(n);
  // The progress is a percentage of the film: 25 on a duration of 120 gives 30. The minimum keeps
  // the position within the duration.
  const auto position = static_cast<std::uint32_t>(
      std::min<double>(duree, std::trunc(duree * progression * 0.01)));
  bool change = false;
  SousGlobal([&] {
    change = EtatComparaison.PositionFilmComparaison[n] != position;
    if (change) EtatComparaison.PositionFilmComparaison[n] = position;
  });
  if (!change) return;
  {
    const QSignalBlocker b(c.CurseurMinutes);
    c.CurseurMinutes->setValue(static_cast<int>(position));
  }
  const int maximum = c.CurseurMinutes->maximum();
  if (maximum > 0) {
    SousGlobal([&] {
      // Computed from the slider, which must therefore have been moved just before.
      EtatComparaison.PositionSonComparaison[n] = static_cast<std::uint32_t>(
          static_cast<std::int64_t>(c.CurseurMinutes->value()) * duree / maximum);
    });
  }
}

// ---- Layout ---------------------------------------------------------------------------------

void TDComparer::resizeEvent(QResizeEvent* event) {
  plat::Form::resizeEvent(event);
  // The foot keeps a fixed height and the pictures take the rest; the clamps to 0 cover a window
  // shorter than the foot.
  const int pied = 230;
  Pied->setGeometry(0, std::max(0, height() - pied), width(), pied);
  Corps->setGeometry(0, 0, width(), std::max(0, height() - pied));
  DisposeImages();
}

// Fits 4:3 pictures into Corps, then aligns the controls under them. A is the width available to
// one picture. With Corps at 1920 x 850 and both sides equal, A = 954; 4 * 850 / 3 = 1133 is too
// wide, so the width decides: 954 x 715, centred 67 pixels from the top. The floating controls in
// Pied are placed last because they depend on the picture positions.
void TDComparer::DisposeImages() {
  const int H = Corps->height(), W = Corps->width();
  const int A = ModeComparaison == 2 ? W / 2 - 6 : W - 6;
  int w = 0, h = 0;
  if (4 * H / 3 >= A) {
    w = A;
    h = 3 * A / 4;
  } else {
    h = H;
    w = 4 * H / 3;
  }
  Cote& c1 = Cotes[0];
  Cote& c2 = Cotes[1];
  const int haut = (H - h) / 2;
  auto place = [&](Cote& c, int x, int cw, int ch) {
    c.PanelImage->setGeometry(x, haut, cw, ch);
    // Two pixels are left on each edge so the panel's red border stays visible.
    c.Image->Place(2, 2, std::max(0, cw - 4), std::max(0, ch - 4));
    c.PanelZoom->move(0, 0);
  };
  if (ModeComparaison == 2) {
    // Shares the leftover width among three gaps, at least 1 each. With A = 594 and w = 453, g =
    // 282 / 3 = 94, so the pictures start at 97 and 647.
    const int g = std::max((2 * A - 2 * w) / 3, 1);
    place(c1, g + 3, w, h);
    place(c2, g + 3 + w + g + 3, w, h);
  } else {
    const int x = std::max((A - w) / 2, 1);
    if (EtatComparaison.ImageAgrandie == 1) {
      // The other picture is a quarter of the size in each direction and sits against the large
      // one, to the right of side 1 or to the left of side 2.
      place(c1, x, w, h);
      place(c2, x + w, w / 4, h / 4);
    } else {
      place(c2, x, w, h);
      place(c1, x - w / 4, w / 4, h / 4);
    }
  }
  for (Cote& c : Cotes) {
    c.BlocLecture->setGeometry(c.PanelImage->x(), c.BlocLecture->y(), c.PanelImage->width(),
                               c.BlocLecture->height());
    // The left margin is repeated on the right to keep the slider centred. Capping it at half the
    // block keeps the width from going negative.
    const int gauche = std::min(c.CurseurMinutes->x(), std::max(0, c.BlocLecture->width() / 2));
    c.CurseurMinutes->setGeometry(gauche, c.CurseurMinutes->y(),
                                  std::max(0, c.BlocLecture->width() - 2 * gauche),
                                  c.CurseurMinutes->height());
    const int centre = c.CurseurMinutes->x() + c.CurseurMinutes->width() / 2;
    c.SousBlocLecture->move(centre - c.SousBlocLecture->width() / 2, c.SousBlocLecture->y());
    c.NomDeLaSequence->adjustSize();
    c.NomDeLaSequence->move(centre - c.NomDeLaSequence->width() / 2, 4);
  }
  // Centres the common controls on the left edge of the right-hand picture, which puts them
  // between the two sides.
  BlocLectureC->move(c2.PanelImage->x() - BlocLectureC->width() / 2, BlocLectureC->y());
  if (ModeComparaison == 2) {
    BoutonAccueil->move(BlocLectureC->x() - 174, BoutonAccueil->y());
  } else {
    BoutonAccueil->move((Pied->width() - BoutonAccueil->width()) / 2, BoutonAccueil->y());
  }
  for (QWidget* w2 : {static_cast<QWidget*>(c2.Date), static_cast<QWidget*>(c2.Time),
                      static_cast<QWidget*>(c2.ComboChoix)}) {
    // Mirrors the left side's editors: 128 wide plus the same 8-pixel margin makes 136.
    w2->move(Pied->width() - 136, w2->y());
  }
  c2.BoutonSynchro->move(c2.Date->x() - 62, c2.BoutonSynchro->y());
}

// numero is 1 or 2. Double-clicking the enlarged picture returns to two equal ones; any other
// double-click enlarges the picture clicked, so the small one takes the large place.
void TDComparer::BasculeAgrandissement(int numero) {
  if (ModeComparaison == 1 && EtatComparaison.ImageAgrandie == numero) {
    BlocLectureC->show();
    ModeComparaison = 2;
    DisposeImages();
    for (Cote& c : Cotes) c.BlocLecture->show();
    return;
  }
  BlocLectureC->hide();
  ModeComparaison = 1;
  EtatComparaison.ImageAgrandie = numero;
  DisposeImages();
  // numero - 1 is the enlarged side and 2 - numero the other: for 1, block 0 is shown and block 1
  // hidden.
  Cotes[static_cast<std::size_t>(numero - 1)].BlocLecture->show();
  Cotes[static_cast<std::size_t>(2 - numero)].BlocLecture->hide();
  BoutonAccueil->move((Pied->width() - BoutonAccueil->width()) / 2, BoutonAccueil->y());
}

bool TDComparer::eventFilter(QObject* objet, QEvent* event) {
  for (int n = 0; n < 2; ++n) {
    Cote& c = Cotes[static_cast<std::size_t>(n)];
    if (objet != c.Image) continue;
    const auto souris = [event] { return static_cast<QMouseEvent*>(event); };
    switch (event->type()) {
      case QEvent::MouseButtonDblClick:
        BasculeAgrandissement(n + 1);
        return true;
      case QEvent::MouseButtonRelease:
        // A left click freezes or releases the magnifier. A double-click brings two releases,
        // which cancel out.
        if (souris()->button() == Qt::LeftButton) c.LoupeFigee = !c.LoupeFigee;
        return false;
      case QEvent::MouseButtonPress:
        if (souris()->button() == Qt::RightButton && c.PanelZoom->isVisible()) {
          // The panel is a child of PanelImage, so the pointer is converted from the picture's
          // coordinates to the panel's before moving it there.
          const QPoint p = c.Image->mapTo(c.PanelImage, souris()->position().toPoint());
          c.PanelZoom->move(p);
        }
        return false;
      case QEvent::MouseMove:
        if (!c.LoupeFigee) {
          // Kept in the picture widget's coordinates; AfficheLoupe passes them on with that
          // widget's size at the next 50 ms tick.
          c.PositionLoupeX = static_cast<int>(souris()->position().x());
          c.PositionLoupeY = static_cast<int>(souris()->position().y());
        }
        return false;
      default:
        return false;
    }
  }
  return plat::Form::eventFilter(objet, event);
}

// ---- Installation ---------------------------------------------------------------------------

void ExecuteComparaison(QWidget* owner, TJeuVoies& voies, const TModeleSites& sites,
                        TLectureMagneto& lecture) {
  // Blocks in ShowModal until the window is closed, then destroys it, so the three references need
  // to stay valid only for the length of this call.
  auto* d = plat::NewForm<TDComparer>(owner, voies, sites, lecture);
  d->ShowModal();
  plat::DestroyForm(d);
}
