// The search dialog's motion-analysis page: the operator chooses a camera and a start moment
// (the main window then shows that camera alone at that moment, and its live picture comes
// through the preview channel 16), may draw a rectangle on the picture, sets the sensitivity
// and the threshold, and starts a run: channel 0 plays the recording at the panel's speed
// with the detector on its pictures (its playback thread leaves each result in the channel
// record), and this page lists one line per second with motion until the end moment.
#include "viewer/app/magneto_fenetre/analyse_mouvements.h"

#include <QComboBox>
#include <QEventLoop>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/qs_bouton.h"
#include "viewer/app/magneto_fenetre/panneau_magneto.h"
#include "viewer/app/magneto_fenetre/recherche_magneto.h"
#include "viewer/app/magneto_fenetre/recherche_outils.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/core/channel_set.h"
#include "viewer/live/proprietaires.h"
#include "viewer/playback/analyse_lecture.h"

using namespace recherche_outils;
using plat::text::FieldText;
using plat::text::Format;
using plat::text::FromQString;

namespace {

// Accented letters are written as single-byte hexadecimal escapes. The character after an escape
// must not be a hexadecimal digit, or the compiler would take it as part of the escape.
constexpr const char* kLancer = "Lancer la recherche";
constexpr const char* kArreter = "Arr\xEAter la recherche";

// Empty or non-numeric text gives 0. The range is not checked here, so callers clamp the result:
// 99 typed as an hour becomes 23.
int Nombre(const QLineEdit* e) {
  return std::atoi(FromQString(e->text()).c_str());
}

// Limits the length to two characters but not their kind, so the text may be empty or hold letters
// when it is read.
QLineEdit* NouveauChiffre(QWidget* p, const char* nom, int x, int y, int valeur) {
  auto* e = new QLineEdit(QString::asprintf("%02d", valeur), p);
  e->setObjectName(nom);
  e->setMaxLength(2);
  e->setGeometry(x, y, 30, 24);
  return e;
}

QSlider* NouvelleGlissiere(QWidget* p, const char* nom, const char* bulle, int min, int max,
                           int position, int pas, int x, int y) {
  auto* s = new QSlider(Qt::Horizontal, p);
  s->setObjectName(nom);
  // The range is set before the value because a slider clamps a new value to the range it has at
  // that moment.
  s->setRange(min, max);
  s->setValue(position);
  s->setTickInterval(pas);
  s->setTickPosition(QSlider::TicksBelow);
  s->setToolTip(Q(bulle));
  s->setGeometry(x, y, 180, 30);
  return s;
}

}  // namespace

// ---- The picture ---------------------------------------------------------------------------

int TImageAnalyse::LargeurReference() const {
  return APicture() && LargeurImage() > 0 ? LargeurImage() : width();
}

int TImageAnalyse::HauteurReference() const {
  return APicture() && HauteurImage() > 0 ? HauteurImage() : height();
}

void TImageAnalyse::MontreDetections(int n, const std::int32_t* x, const std::int32_t* y,
                                     std::int32_t largeurAnalyse, std::int32_t hauteurAnalyse) {
  // The old circles go first, so a result without areas or with a zero size also erases the
  // previous ones.
  centres_.clear();
  if (largeurAnalyse > 0 && hauteurAnalyse > 0) {
    // Positions are brought to the held picture by whole-number factors: with a picture 640 wide
    // analysed at 320, the factor is 2 and an x of 50 becomes 100. At most ten centres are kept.
    const int sx = LargeurReference() / largeurAnalyse, sy = HauteurReference() / hauteurAnalyse;
    for (int i = 0; i < n && i < 10; ++i) centres_.emplace_back(x[i] * sx, y[i] * sy);
  }
  update();
}

void TImageAnalyse::paintEvent(QPaintEvent* event) {
  // The picture is painted first so that the circles end up on top of it.
  TImageTuile::paintEvent(event);
  if (centres_.empty()) return;
  // The circles are in the held picture's pixels; the picture fills the control.
  const double kx = static_cast<double>(width()) / std::max(1, LargeurReference());
  // For a 640 x 480 picture in a 280 x 210 control both factors are 0.4375, so a circle of 20
  // picture pixels is drawn 8.75 wide. The lower bound of 1 prevents a division by zero.
  const double ky = static_cast<double>(height()) / std::max(1, HauteurReference());
  QPainter p(this);
  p.setPen(QColor(255, 0, 0));
  p.setBrush(QColor(255, 0, 0));
  for (const QPoint& c : centres_)
    p.drawEllipse(QRectF((c.x() - 10) * kx, (c.y() - 10) * ky, 20 * kx, 20 * ky));
}

// ---- The page ------------------------------------------------------------------------------

void TDRechercheMagneto::ConstruitPageAnalyse(QWidget* d) {
  auto* groupe = new QGroupBox(Q("Crit\xE8res de recherche "), d);
  groupe->setObjectName("GroupeCriteresD");
  groupe->setGeometry(8, 4, 980, 232);
  // Read once, so that the start and end rows show the same time even if the minute changes during
  // construction.
  const QTime maintenant = QTime::currentTime();
  // "Depuis le" date "à" hour "H" minute, and the same row "Jusqu'au".
  auto moment = [&](const char* suffixe, const char* texte, int y, QDateEdit*& date, QLineEdit*& heure,
                    QLineEdit*& minute) {
    const std::string n(suffixe);
    NouvelleEtiquette(groupe, ("Label" + n).c_str(), texte, 8, y + 4);
    date = NouvelleDate(groupe, ("Date" + n).c_str(), 76, y);
    NouvelleEtiquette(groupe, ("LabelA" + n).c_str(), "\xE0", 192, y + 4);
    heure = NouveauChiffre(groupe, ("Heure" + n).c_str(), 206, y, maintenant.hour());
    NouvelleEtiquette(groupe, ("LabelH" + n).c_str(), "H", 240, y + 4);
    minute = NouveauChiffre(groupe, ("Minute" + n).c_str(), 252, y, maintenant.minute());
  };
  moment("DebD", "Depuis le", 22, DateDebD, HeureDebD, MinuteDebD);
  moment("FinD", "Jusqu'au", 54, DateFinD, HeureFinD, MinuteFinD);
  NouvelleEtiquette(groupe, "LabelCameraD", "Cam\xE9ra", 8, 92);
  ListeCameraD = new QComboBox(groupe);
  ListeCameraD->setObjectName("ListeCameraD");
  ListeCameraD->setGeometry(76, 88, 206, 24);
  NouvelleEtiquette(groupe, "LabelSensibD", "Sensibilit\xE9 ", 8, 130);
  SensibDetect = NouvelleGlissiere(groupe, "SensibDetect", "sensibilit\xE9", 1, 100, 50, 10, 96, 124);
  NouvelleEtiquette(groupe, "LabelSeuilD", "Seuil", 8, 170);
  SeuilDetect = NouvelleGlissiere(groupe, "SeuilDetect", "seuil", 1, 250, 20, 25, 96, 164);
  LabelDateD = NouvelleEtiquette(groupe, "LabelDateD", "", 8, 204, 280, 20);
  ImageD = new TImageAnalyse(groupe);
  ImageD->setObjectName("ImageD");
  ImageD->Place(300, 16, 280, 210);
  ImageD->setStyleSheet("background: black");
  ImageD->installEventFilter(this);
  RectangleD = new QFrame(groupe);
  RectangleD->setObjectName("RectangleD");
  RectangleD->setStyleSheet("border: 2px solid red; background: transparent");
  RectangleD->hide();
  // The rectangle is a sibling of the picture raised above it, so it receives the mouse where it
  // covers the picture. Both therefore send their events through this dialog's filter.
  RectangleD->installEventFilter(this);

  BoutonOKD = Bouton(d, "BoutonOKD", kLancer, 600, 28, 170);
  QSBouton2 = Bouton(d, "QSBouton2", "Exporter un film", 600, 184, 170);
  ListeResD = NouvelleListe(d, "ListeResD", 8, 244, 980, 336, true);
  BoutonsImpression(d, "D", ListeResD, 600, 120, 170, BoutonImpSelD, BoutonImpToutD);
  BoutonOKD->OnClick = [this](QWidget*) { BasculeAnalyse(); };
  QSBouton2->OnClick = [this](QWidget*) { ExporteResultat(ListeResD); };
  // A run is stopped before the result is played, because stopping it also stops playback and
  // would cut off the result just started. The dialog hides only if JoueResultatD succeeds.
  connect(ListeResD, &QListWidget::itemActivated, this, [this](QListWidgetItem* i) {
    IndexResultatD = ListeResD->row(i);
    if (IndexResultatD < 0) return;
    if (AnalyseEnCours) BasculeAnalyse();
    if (JoueResultatD()) hide();
  });
  connect(ListeCameraD, &QComboBox::activated, this, [this] { ChoixCameraAnalyse(); });
  // Changing the start hour, minute or date makes the choice again. The end fields have no
  // handler, since TimerDTimer reads them afresh at each end test; a new end moment therefore
  // counts even during a run.
  for (QWidget* w : {static_cast<QWidget*>(HeureDebD), static_cast<QWidget*>(MinuteDebD)})
    connect(static_cast<QLineEdit*>(w), &QLineEdit::editingFinished, this, [this] { ChoixCameraAnalyse(); });
  connect(DateDebD, &QDateEdit::editingFinished, this, [this] { ChoixCameraAnalyse(); });
  // The sliders write straight into the shared state, so a change made during a run is stored at
  // once.
  connect(SensibDetect, &QSlider::valueChanged, this,
          [](int v) { SousGlobal([v] { EtatAnalyse.SensibiliteDetection = v; }); });
  connect(SeuilDetect, &QSlider::valueChanged, this,
          [](int v) { SousGlobal([v] { EtatAnalyse.SeuilDetection = v; }); });
  // The sliders got their positions before their signals were connected, so nothing has stored
  // these values yet. They must match the starting positions given above, 50 and 20.
  SousGlobal([] {
    EtatAnalyse.SensibiliteDetection = 50;
    EtatAnalyse.SeuilDetection = 20;
  });

  // This timer runs from construction on, and TimerDTimer returns at once when there is no run.
  // The preview timer below is only prepared here; AlimenteApercu starts it.
  TimerD = new QTimer(this);
  TimerD->setInterval(50);
  connect(TimerD, &QTimer::timeout, this, [this] { TimerDTimer(); });
  TimerD->start();
  TimerAffichageD = new QTimer(this);
  TimerAffichageD->setInterval(50);
  connect(TimerAffichageD, &QTimer::timeout, this, [this] {
    // An empty array leaves the present picture in place.
    const QByteArray bmp = PrendApercu(voies_);
    if (!bmp.isEmpty())
      ImageD->ChargeBmp(reinterpret_cast<const std::uint8_t*>(bmp.constData()), bmp.size());
  });
}

// Waits without freezing the window by running a nested event loop. Clicks and timers are
// therefore still handled during the wait, and can re-enter this class before the caller resumes;
// occupe_ is what turns them away. Zero or a negative delay returns at once.
void TDRechercheMagneto::Patiente(int ms) {
  if (ms <= 0) return;
  QEventLoop boucle;
  QTimer::singleShot(ms, &boucle, &QEventLoop::quit);
  boucle.exec();
}

// Starts or stops the preview on channel 16 and its timer; zone selects which of the two timers.
// When stopping, voie is not used. When starting, the source channel is copied to a local first,
// so that the two channel locks are never held together.
void TDRechercheMagneto::AlimenteApercu(bool marche, int voie, bool zone) {
  QTimer* timer = zone ? TimerAffichageZone : TimerAffichageD;
  if (!marche) {
    voies_.SousVerrou(16, [](TVoie& v) { v.DirectActif = 0; });
    if (timer) timer->stop();
    return;
  }
  // The channel's identity, copied out under its lock, then into the preview channel's.
  struct {
    // One copy goes by the size of these arrays and the other by the size of the channel's fields,
    // so both must stay the same length.
    char Hote[21], NomCamera[21];
    std::int32_t Port, VoieEnregistreur, IdCamera, CodecDirect, CodecEnregistre;
    std::uint8_t EncodageVolee, DoubleFlux, SonDisponible;
  } id{};
  // Stays false if the copy was not run; the preview channel and the timer are then left as they
  // were.
  bool lue = false;
  voies_.SousVerrou(voie, [&](TVoie& v) {
    std::memcpy(id.Hote, v.Hote, sizeof id.Hote);
    std::memcpy(id.NomCamera, v.NomCamera, sizeof id.NomCamera);
    id.Port = v.Port;
    id.VoieEnregistreur = v.VoieEnregistreur;
    id.IdCamera = v.IdCamera;
    id.CodecDirect = v.CodecDirect;
    id.CodecEnregistre = v.CodecEnregistre;
    id.EncodageVolee = v.EncodageALaVolee;
    id.DoubleFlux = v.DoubleFlux;
    id.SonDisponible = v.SonDisponible;
    lue = true;
  });
  if (!lue) return;
  voies_.SousVerrou(16, [&](TVoie& v) {
    // A camera with two streams shows its motion-JPEG one here.
    v.CodecDirect = id.DoubleFlux != 0 ? 1 : id.CodecDirect;
    v.CodecEnregistre = id.CodecEnregistre;
    v.EncodageALaVolee = id.EncodageVolee;
    v.DoubleFlux = id.DoubleFlux;
    v.SonDisponible = id.SonDisponible;
    std::memcpy(v.Hote, id.Hote, sizeof v.Hote);
    std::memcpy(v.NomCamera, id.NomCamera, sizeof v.NomCamera);
    v.Port = id.Port;
    v.VoieEnregistreur = id.VoieEnregistreur;
    v.IdCamera = id.IdCamera;
    // Set under the same lock as the identity, so that a thread holding the lock cannot find the
    // preview active with a half-copied camera.
    v.DirectActif = 1;
  });
  if (timer) timer->start();
}

// Entry point for the operator's changes. BasculeAnalyse calls ChoisitCameraAnalyse directly,
// because it already holds occupe_ and would be turned away here.
void TDRechercheMagneto::ChoixCameraAnalyse() {
  // A run keeps its camera and its moment; a choice under way is not started again.
  if (occupe_ || AnalyseEnCours) return;
  occupe_ = true;
  ChoisitCameraAnalyse();
  occupe_ = false;
}

void TDRechercheMagneto::ChoisitCameraAnalyse() {
  // 1.
  ResultatCharge = false;
  if (ListeCameraD->currentIndex() < 0) return;
  std::string nom = FromQString(ListeCameraD->currentText()).substr(0, 30);
  if (sites_.ModeMulti != 0) {
    // With several sites an entry has the form site:camera, and only the part after the first
    // colon is looked up: "Nord:Entree" gives "Entree". An entry without a colon is abandoned.
    const std::size_t p = nom.find(':');
    if (p == std::string::npos) return;
    nom = nom.substr(p + 1, 30);
  }
  // 2.
  const QDate jour = DateDebD->date();
  DateResultat = Format("%02d\\%02d\\%04d", jour.day(), jour.month(), jour.year());
  // Keeps the text as typed, padded on the left to two characters: "7" and "05" give " 7:05". The
  // moment played below uses the clamped numbers instead.
  HeureResultat = Format("%2.2s:%2.2s", FromQString(HeureDebD->text()).c_str(),
                         FromQString(MinuteDebD->text()).c_str());
  const std::int32_t c = CameraSite(sites_, nom);
  if (c < 0) return;
  const std::string racine = FieldText(sites_.CamerasSites[c].RacineEnregistrement,
                                       sizeof sites_.CamerasSites[c].RacineEnregistrement);
  CameraResultat = nom;
  ResultatCharge = true;
  // 3. to 5. The camera alone on the mosaic, playback stopped at the start moment.
  recherche::TLigneLue moment;
  moment.Camera = nom;
  moment.Jour = jour.day();
  moment.Mois = jour.month();
  moment.Annee = jour.year();
  moment.DateValide = true;
  moment.H = std::clamp(Nombre(HeureDebD), 0, 23);
  moment.M = std::clamp(Nombre(MinuteDebD), 0, 59);
  JoueMomentCamera(Proprietaires(), nom, moment, 5, 0, false);
  // The live picture a moment later, unless a run or another choice came meanwhile; the page
  // stays usable in between.
  const int generation = ++generationApercu_;
  QTimer::singleShot(delais_.DelaisAnalyseMouvements.Apercu, this, [this, generation] {
    if (generation == generationApercu_ && !AnalyseEnCours && !occupe_)
      AlimenteApercu(true, 0, false);
  });
  // 6. The recorded picture of the start moment comes into ImageD.
  const int v = VoieCamera(voies_, nom);
  // The choice stays loaded even without a channel; BasculeAnalyse looks the channel up again and
  // gives up if there is still none.
  if (v < 0) return;
  voies_.SousVerrou(v, [&](TVoie& voie) {
    // The recording root is written under the same lock as the request, so that whoever takes the
    // request under the lock finds the root that goes with it.
    CopieTexte(voie.RacineEnregistrement, racine);
    voie.DemandeImageFixe = 1;
    voie.ImageVersRecherche = 1;
  });
}

QSize TDRechercheMagneto::TailleImageD() const {
  return {ImageD->LargeurReference(), ImageD->HauteurReference()};
}

// Stores the corner twice: in picture pixels for the selection, and in control pixels so that
// TimerDTimer can recompute it for another resolution. In a 280-wide control showing a 640-wide
// picture, x = 70 gives 640 * 70 / 280 = 160. The opposite corner is set only by the first move,
// which is also when the rectangle appears.
void TDRechercheMagneto::ImageDMouseDown(int x, int y) {
  const QSize t = TailleImageD();
  EtatAnalyse.SelectionEnCours = 1;
  EtatAnalyse.ZoneSelection.X1 = t.width() * x / std::max(1, ImageD->width());
  EtatAnalyse.ZoneSelection.Y1 = t.height() * y / std::max(1, ImageD->height());
  EtatAnalyse.ZoneSelection.EcranX1 = appuiX_ = x;
  EtatAnalyse.ZoneSelection.EcranY1 = appuiY_ = y;
}

void TDRechercheMagneto::ImageDMouseMove(int x, int y) {
  // Moves without a press before them are ignored.
  if (EtatAnalyse.SelectionEnCours == 0) return;
  const QSize t = TailleImageD();
  EtatAnalyse.ZoneSelection.X2 = t.width() * x / std::max(1, ImageD->width());
  EtatAnalyse.ZoneSelection.Y2 = t.height() * y / std::max(1, ImageD->height());
  EtatAnalyse.ZoneSelection.EcranX2 = courantX_ = x;
  EtatAnalyse.ZoneSelection.EcranY2 = courantY_ = y;
  PlaceCadreAnalyse();
}

// Ends the drag only; the rectangle and its filter stay in force.
void TDRechercheMagneto::ImageDMouseUp() {
  EtatAnalyse.SelectionEnCours = 0;
}

void TDRechercheMagneto::PlaceCadreAnalyse() {
  const QSize t = TailleImageD();
  if (t.width() <= 0 || t.height() <= 0) return;
  const TZoneSelection& z = EtatAnalyse.ZoneSelection;
  // The reverse of the mouse conversion: 160 in a 640-wide picture returns to 70 in a 280-wide
  // control. The size below counts both end pixels, so corners at 70 and 40 give a left edge of 40
  // and a width of 31, and a drag without movement still has a size of 1.
  const int x1 = ImageD->width() * z.X1 / t.width(), y1 = ImageD->height() * z.Y1 / t.height();
  const int x2 = ImageD->width() * z.X2 / t.width(), y2 = ImageD->height() * z.Y2 / t.height();
  // A drag toward the left or the top draws the same rectangle as the other way round.
  RectangleD->setGeometry(ImageD->x() + std::min(x1, x2), ImageD->y() + std::min(y1, y2),
                          std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1);
  RectangleD->show();
  RectangleD->raise();
  // The filter is switched on with the rectangle and off with it in MasqueCadreAnalyse, so the
  // zone counts only while it is displayed.
  EtatAnalyse.FiltreZone = 1;
}

void TDRechercheMagneto::MasqueCadreAnalyse() {
  RectangleD->hide();
  EtatAnalyse.FiltreZone = 0;
}

// One button both starts and stops a run, according to AnalyseEnCours. The start waits several
// times with Patiente, which lets events through; occupe_ keeps a second click, a new choice or a
// timer tick from interfering until it returns.
void TDRechercheMagneto::BasculeAnalyse() {
  if (occupe_) return;
  occupe_ = true;
  // The destructor frees occupe_ on each of the returns below; a missed one would block the page
  // for good.
  struct Libere {
    bool& o;
    ~Libere() { o = false; }
  } libere{occupe_};
  AlimenteApercu(false, 0, false);
  if (!ResultatCharge) return;
  TPanneauMagneto* panneau = PanneauMagneto();
  if (!AnalyseEnCours) {
    // 1.
    DerniereSecondeAnalyse = -1;
    EffacePrecedente(ListeResD);
    // 2.
    if (panneau) panneau->StoppeMagneto();
    Patiente(delais_.DelaisAnalyseMouvements.ApresArret);
    // Reads the fields again and returns playback to the start moment after the stop. It also
    // schedules a live preview, which the next line voids.
    ChoisitCameraAnalyse();
    ++generationApercu_;  // no live picture during the run
    if (!ResultatCharge) return;
    // 3.
    const int c = VoieCamera(voies_, CameraResultat);
    if (c < 0) return;
    // A result the playback thread left after the previous run stopped belongs to that run's
    // rectangle and moment: it is dropped, so that the first line of this run is its own.
    voies_.SousVerrou(c, [](TVoie& v) {
      v.AnalyseVersRecherche = 1;
      v.NouvelleDetection = 0;
      v.NbDetections = 0;
    });
    // 4.
    AlimenteApercu(false, 0, false);
    // The sliders are read before the lock is taken, so no control is touched while it is held.
    const int sensibilite = SensibDetect->value(), seuil = SeuilDetect->value();
    SousGlobal([&] {
      EtatAnalyse.SensibiliteDetection = sensibilite;
      EtatAnalyse.SeuilDetection = seuil;
    });
    const QSize t = TailleImageD();
    // The size the rectangle was drawn against, so that TimerDTimer reacts only to later changes
    // of resolution.
    largeurCadre_ = t.width();
    hauteurCadre_ = t.height();
    // 5.
    Patiente(delais_.DelaisAnalyseMouvements.AvantMontrer);
    VoieAnalyse = c;
    voies_.SousVerrou(c, [](TVoie& v) { v.DemandeVisuMontrer = 1; });
    // The analysis flags and the channel's requests are set before playback starts, so that they
    // are already in place for the first pictures.
    EtatAnalyse.AnalyseLecture = 1;
    EtatAnalyse.SelectionFaite = 1;
    // 6.
    Patiente(delais_.DelaisAnalyseMouvements.AvantLecture);
    if (panneau) panneau->DemarreMagneto();
    Patiente(delais_.DelaisAnalyseMouvements.ApresLecture);
    // 7.
    AnalyseEnCours = true;
    BoutonOKD->SetCaption(kArreter);
    ListeCameraD->setEnabled(false);
    return;
  }
  const int c = VoieCamera(voies_, CameraResultat);
  if (c < 0) return;
  // The channel stops directing its results to this page before playback itself is stopped.
  voies_.SousVerrou(c, [](TVoie& v) { v.AnalyseVersRecherche = 0; });
  AnalyseEnCours = false;
  // A request the channel has not sent yet is withdrawn.
  voies_.SousVerrou(c, [](TVoie& v) { v.DemandeVisuMontrer = 0; });
  EtatAnalyse.AnalyseLecture = 0;
  EtatAnalyse.SelectionFaite = 0;
  if (panneau) panneau->StoppeMagneto();
  BoutonOKD->SetCaption(kLancer);
  ListeCameraD->setEnabled(true);
}

void TDRechercheMagneto::TimerDTimer() {
  // Ticks also arrive during the waits of BasculeAnalyse, when the state is half changed; occupe_
  // skips them.
  if (!AnalyseEnCours || occupe_) return;
  // 1. A picture of another resolution: the rectangle keeps its place on the control.
  const QSize t = TailleImageD();
  if (EtatAnalyse.FiltreZone != 0 && (t.width() != largeurCadre_ || t.height() != hauteurCadre_)) {
    largeurCadre_ = t.width();
    hauteurCadre_ = t.height();
    const int w = std::max(1, ImageD->width()), h = std::max(1, ImageD->height());
    // Recomputed from the control positions kept by the mouse handlers. A press at 70 in a
    // 280-wide control was 160 for a 640-wide picture and becomes 320 when the picture is 1280
    // wide.
    EtatAnalyse.ZoneSelection.X1 = t.width() * appuiX_ / w;
    EtatAnalyse.ZoneSelection.Y1 = t.height() * appuiY_ / h;
    EtatAnalyse.ZoneSelection.X2 = t.width() * courantX_ / w;
    EtatAnalyse.ZoneSelection.Y2 = t.height() * courantY_ / h;
  }
  // 2.
  bool nouvelle = false;
  std::int32_t n = 0, x[10] = {}, y[10] = {}, largeur = 0, hauteur = 0;
  voies_.SousVerrou(VoieAnalyse, [&](TVoie& v) {
    nouvelle = v.NouvelleDetection != 0;
    // The flag is cleared under the same lock as the copy, so each result is taken once. The count
    // is limited to the ten entries of the local arrays, and drawing waits until the lock is
    // released.
    v.NouvelleDetection = 0;
    n = std::clamp(v.NbDetections, 0, 10);
    std::copy(v.DetectionX, v.DetectionX + 10, x);
    std::copy(v.DetectionY, v.DetectionY + 10, y);
    largeur = v.LargeurAnalyse;
    hauteur = v.HauteurAnalyse;
  });
  // 3.
  if (nouvelle) ImageD->MontreDetections(n, x, y, largeur, hauteur);
  // 4. One line per second of the recording: the second is told by the whole cursor moment,
  // so that motion in the same second of two minutes gives two lines.
  TCurseurMagneto curseur{};
  SousGlobal([&] { curseur = lecture_.CurseurMagneto; });
  // For example 01:02:03 gives 3600 + 120 + 3 = 3723.
  const std::int32_t moment = curseur.Heure * 3600 + curseur.Minute * 60 + curseur.Seconde;
  // While the cursor stays on a second already listed, the label and the end test below are
  // skipped as well.
  if (moment == DerniereSecondeAnalyse) return;
  const std::string date = FieldText(curseur.Date, sizeof curseur.Date);
  // 5.
  if (nouvelle && n > 0) {
    // Recorded only when a line is added, so a second that begins without motion can still be
    // listed by a later result.
    DerniereSecondeAnalyse = moment;
    AjouteLigne(ListeResD, Format("Le %.20s \xE0 %02d:%02d:%02d : %.20s->Mouvement d\xE9tect\xE9",
                                  date.c_str(), curseur.Heure, curseur.Minute, curseur.Seconde,
                                  CameraResultat.c_str()));
  }
  // 6. The date label and the end test, once a second.
  const std::int64_t seconde = static_cast<std::int64_t>(std::time(nullptr));
  if (seconde == DerniereMiseAJourAnalyse) return;
  DerniereMiseAJourAnalyse = seconde;
  LabelDateD->setText(Q(Format("%.20s %02d:%02d:%02d", date.c_str(), curseur.Heure,
                               curseur.Minute, curseur.Seconde)));
  const QDate finJour = DateFinD->date();
  const QDateTime fin(finJour, QTime(std::clamp(Nombre(HeureFinD), 0, 23),
                                     std::clamp(Nombre(MinuteFinD), 0, 59)));
  if (date.size() < 10) return;
  // The day, month and year are taken at positions 0, 3 and 6, whatever the separators, hence the
  // minimum of ten characters above.
  const QDate jourCurseur(std::atoi(date.substr(6, 4).c_str()), std::atoi(date.substr(3, 2).c_str()),
                          std::atoi(date.substr(0, 2).c_str()));
  if (!jourCurseur.isValid()) return;
  // Seconds are left out, so an end at 14:30 stops the run at the first test that finds the cursor
  // at 14:30:00 or later.
  const QDateTime courant(jourCurseur, QTime(curseur.Heure, curseur.Minute));
  if (courant >= fin) BasculeAnalyse();
}

TImageTuile* TDRechercheMagneto::CibleRecherche() {
  // Gives the picture as a target only while the dialog is visible with its detection page in
  // front; otherwise the result is null.
  if (!isVisible() || Onglet->currentWidget() == nullptr ||
      Onglet->currentWidget()->objectName() != "PageDetection") {
    return nullptr;
  }
  // Asking for the target has an effect: it stops the preview timer, so that a live picture does
  // not replace the recorded one. AlimenteApercu starts it again.
  TimerAffichageD->stop();
  return ImageD;
}
