/*
 * Puts a small floating picture on the screen that can be dragged, and keeps it supplied. A
 * request is stored, held for a timer's wait, then turned into a screen position and picture in
 * EtatVignette.VignetteCourante before a new-picture message goes out; the display step later
 * replaces that picture with a copy from the preview channel. The window answers the message by
 * redrawing from VignetteCourante, so the data has to be in place before a message is posted.
 * Releasing the mouse posts the window's centre as the drop point and hides it.
 */
#include "viewer/app/alarmes/vignette.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>
#include <chrono>

#include "platform/datetime/clock.h"
#include "suite/etat_processus.h"
#include "viewer/app/alarmes/evenements.h"
#include "viewer/app/alarmes/selection_arbre.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/fenetre/registres_viewer.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/core/window_messages.h"

TEtatVignette EtatVignette;
static const TInscriptionEtat InscriptionEtatVignette{EtatVignette};

namespace {

// The preview channel's last picture, copied under its lock: the decoding thread may write
// its own buffer again as soon as the new-picture flag is cleared.
std::vector<std::uint8_t> ImageApercu;

}  // namespace

TVignette::TVignette(QWidget* owner, TJeuVoies& voies, const TDelaisViewer& delais)
    : plat::Form(owner), voies_(voies), delais_(delais) {
  setObjectName("Vignette");
  SetCaption(kTitreVignette);
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  auto* pile = new QVBoxLayout(this);
  pile->setContentsMargins(0, 0, 0, 0);
  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setLineWidth(3);
  pile->addWidget(Panel1);
  auto* grille = new QGridLayout(Panel1);
  grille->setContentsMargins(3, 3, 3, 3);
  Image1 = new QLabel(Panel1);
  Image1->setObjectName("Image1");
  Image1->setScaledContents(true);
  LabelPasImage = new QLabel(QStringLiteral("Pas de vignette"), Panel1);
  LabelPasImage->setObjectName("LabelPasImage");
  LabelPasImage->setWordWrap(true);
  LabelPasImage->setAlignment(Qt::AlignCenter);
  LabelPasImage->setAttribute(Qt::WA_TranslucentBackground);
  // The window keeps its own small size whatever the picture or the text would ask.
  pile->setSizeConstraint(QLayout::SetNoConstraint);
  for (QLabel* l : {Image1, LabelPasImage}) {
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    l->setMinimumSize(0, 0);
  }
  // Both labels fill the same grid cell; AfficheVignette shows one and hides the other.
  grille->addWidget(Image1, 0, 0);
  grille->addWidget(LabelPasImage, 0, 0);
  // These controls cover the window, so a press lands on one of them and not on the form; the form
  // therefore filters their events to make the whole surface draggable.
  for (QWidget* w : {static_cast<QWidget*>(Panel1), static_cast<QWidget*>(Image1),
                     static_cast<QWidget*>(LabelPasImage)}) {
    w->installEventFilter(this);
  }
  Timer1.setObjectName("Timer1");
  Timer1.setSingleShot(true);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

// The message window goes first because its handler holds this object's pointer. The shared
// pointer is cleared only if it still designates this window, after which CreeVignette can make
// another.
TVignette::~TVignette() {
  delete ApplicationEvents1;
  ApplicationEvents1 = nullptr;
  if (EtatVignette.Vignette == this) EtatVignette.Vignette = nullptr;
  EtatVignette.VignetteAffichee = 0;
}

// Opens the message window under kTitreVignette, the title TimerVignetteTimer looks for. The
// thumbnail counts as shown until Timer1 ends; Timer1Timer then hides it and puts VignetteAffichee
// back to 0, the value needed before a request shows it again.
void TVignette::FormCreate() {
  ApplicationEvents1 = new FenetreMessages(kTitreVignette, this);
  ApplicationEvents1->Fenetre().SetHandler(
      [this](std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam) {
        return ApplicationEvents1Message(msg, ParamW(wparam), ParamL(lparam));
      });
  resize(120, 90);
  glissement_ = false;
  EtatVignette.VignetteAffichee = 1;
  AfficheVignette();
  Timer1.start(delais_.DelaisVignette.Creation);
}

void TVignette::Timer1Timer() {
  Timer1.stop();
  hide();
  EtatVignette.VignetteAffichee = 0;
}

void TVignette::FormClose(plat::CloseAction&) {
  EtatVignette.VignetteAffichee = 0;
}

// Redraws from VignetteCourante, position first. A picture taken from a file also needs a non-null
// Image and a positive Longueur to get past the first test, although its pixels then come from
// CheminImageVignette.
void TVignette::AfficheVignette() {
  move(EtatVignette.VignetteCourante.Gauche, EtatVignette.VignetteCourante.Haut);
  if (EtatVignette.VignetteCourante.Longueur <= 0 || EtatVignette.VignetteCourante.Image == nullptr) {
    Image1->hide();
    LabelPasImage->show();
  } else {
    LabelPasImage->hide();
    Image1->show();
    QImage image;
    // The file's format is found by Qt from its contents, while the bytes in memory are read
    // strictly as BMP.
    const bool lue =
        EtatVignette.VignetteCourante.ImageFichier != 0
            ? image.load(QString::fromStdString(EtatVignette.CheminImageVignette))
            : image.loadFromData(EtatVignette.VignetteCourante.Image, EtatVignette.VignetteCourante.Longueur, "BMP");
    // A picture that does not decode leaves the previous one.
    if (lue) {
      travail_ = std::move(image);
      Image1->setPixmap(QPixmap::fromImage(travail_));
      ++nbAffichages_;
    }
  }
  // Verrou gives 0 when the channel is held, and only then may it be changed and released.
  // Clearing the flag marks the pending picture as dealt with, so TransmetImageVignette waits for
  // the next one.
  if (voies_.Verrou(kVoieVignette) == 0) {
    voies_[kVoieVignette].NouvelleImageDirect = 0;
    voies_.Libere(kVoieVignette);
  }
}

// Returns true for the two messages it handles and false for the rest. Zero is refused first so
// that it cannot match an identifier that holds zero.
bool TVignette::ApplicationEvents1Message(std::uint32_t msg, std::uint32_t wParam, std::int32_t) {
  if (msg == 0) return false;
  if (msg == IdsMessages.OrvaleKp9WM_FIN_DE_VIGNETTE) {
    if (isVisible()) {
      hide();
      EtatVignette.VignetteAffichee = 0;
    }
    return true;
  }
  if (msg == IdsMessages.OrvaleKp9WM_NEW_VIGNETTE) {
    // Stored before the drag and interval tests, so the next redraw uses the right source even if
    // this message draws nothing.
    EtatVignette.VignetteCourante.ImageFichier = wParam != 0 ? 1 : 0;
    if (glissement_) return true;
    // With an interval of 200 ms and a redraw at 1000, a message at 1150 is dropped and one at
    // 1200 is drawn. Dropped messages leave derniereMaj_ alone, so a steady stream of them cannot
    // hold back the next redraw.
    const std::int64_t maintenant = plat::dt::SteadyMs();
    // (A message of the same millisecond counts as within the interval.)
    if (maintenant >= derniereMaj_ && maintenant - derniereMaj_ < kIntervalleVignetteMs) {
      return true;
    }
    derniereMaj_ = maintenant;
    AfficheVignette();
    return true;
  }
  return false;
}

bool TVignette::eventFilter(QObject* watched, QEvent* event) {
  if (watched != Panel1 && watched != Image1 && watched != LabelPasImage) {
    return plat::Form::eventFilter(watched, event);
  }
  // Each press, move and release is taken here once, whichever control it fell on.
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      Image1MouseDown(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      return true;
    case QEvent::MouseMove:
      Image1MouseMove(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      return true;
    case QEvent::MouseButtonRelease:
      Image1MouseUp();
      return true;
    default:
      return plat::Form::eventFilter(watched, event);
  }
}

// The window follows the pointer's screen position. A position local to the window would
// count a move twice whenever the previous move() was not yet applied by the display server
// (a busy machine): the thumbnail would run ahead of the pointer and drop beside the tile.
void TVignette::Image1MouseDown(const QPoint& ecran) {
  if (!isVisible()) return;
  // Keeps the pointer's place inside the window. With the window at (500, 400) and a press at
  // (510, 420), appui_ is (10, 20); moving the pointer to (530, 450) puts the window at (520,
  // 430).
  appui_ = ecran - pos();
  glissement_ = true;
}

void TVignette::Image1MouseMove(const QPoint& ecran) {
  if (!isVisible() || !glissement_) return;
  move(ecran - appui_);
}

void TVignette::Image1MouseUp() {
  // If the end message hid the window during a drag, the release that follows must not post a
  // drop.
  if (!isVisible()) return;
  // The drop point is the window's centre, not the pointer: a 120 by 90 window at (500, 400) gives
  // (560, 445).
  PosteLacheVignette({x() + width() / 2, y() + height() / 2});
  hide();
  EtatVignette.VignetteAffichee = 0;
  // The drag state stays set: no refresh until the next request shows the window again.
}

void CreeVignette(TJeuVoies& voies, const TDelaisViewer& delais) {
  if (EtatVignette.Vignette != nullptr) return;
  EtatVignette.Vignette = plat::NewForm<TVignette>(LecteurPrincipale, voies, delais);
}

// ---- Main window side --------------------------------------------------------------------------

void SuitTuilesVignette(TJeuVoies& voies, const TChangementTuiles& changement) {
  if (changement.Genre == TGenreChangementTuiles::Mode) FermeVignette(voies);
}

// Once DirectActif is 0, TransmetImageVignette hands over no more pictures. The end message goes
// out even when the channel could not be locked, so the window hides in either case.
void FermeVignette(TJeuVoies& voies) {
  if (voies.Verrou(kVoieVignette) == 0) {
    voies[kVoieVignette].DirectActif = 0;
    voies.Libere(kVoieVignette);
  }
  PosteMessageFenetre(IdsMessages.OrvaleKp9WM_FIN_DE_VIGNETTE);
}

// Only the pointer to the picture is kept, here and in TimerVignetteTimer. The caller's buffer
// must stay valid and unchanged until the window has redrawn from it, well after this call
// returns.
void OuvreVignette(std::int32_t gauche, std::int32_t haut, const std::uint8_t* image,
                   std::int32_t longueur, bool plan) {
  EtatVignette.DemandeVignette.DecalageHorizontal = gauche;
  EtatVignette.DemandeVignette.DecalageVertical = haut;
  EtatVignette.DemandeVignette.Image = image;
  EtatVignette.DemandeVignette.Longueur = longueur;
  EtatVignette.DemandeVignette.ImageFichier = plan ? 1 : 0;
  DemarreTimerVignette();
}

void DemarreTimerVignette() {
  TLecteurPrincipale* f = FenetreEvenements();
  if (f == nullptr) return;
  if (TArbreFenetre* a = ArbreFenetre(*f))
    a->TimerVignette.start(f->Proprietaires().Delais.DelaisVignette.Demande);
}

void TimerVignetteTimer(TLecteurPrincipale& fenetre) {
  if (TArbreFenetre* a = ArbreFenetre(fenetre)) a->TimerVignette.stop();
  // The offsets are from the window's client area, on the screen.
  const QPoint origine = fenetre.mapToGlobal(QPoint(0, 0));
  // With the client area's corner at (100, 50) on the screen and offsets of 20 across and 30 down,
  // Gauche becomes 120 and Haut 80.
  EtatVignette.VignetteCourante.Haut = origine.y() + EtatVignette.DemandeVignette.DecalageVertical;
  EtatVignette.VignetteCourante.Gauche = origine.x() + EtatVignette.DemandeVignette.DecalageHorizontal;
  EtatVignette.VignetteCourante.Image = EtatVignette.DemandeVignette.Image;
  EtatVignette.VignetteCourante.Longueur = EtatVignette.DemandeVignette.Longueur;
  EtatVignette.VignetteCourante.ImageFichier = EtatVignette.DemandeVignette.ImageFichier;
  if (EtatVignette.VignetteAffichee == 0 && EtatVignette.Vignette != nullptr) {
    EtatVignette.VignetteAffichee = 1;
    EtatVignette.Vignette->move(EtatVignette.VignetteCourante.Gauche, EtatVignette.VignetteCourante.Haut);
    // Image1MouseUp leaves the drag state set, and while it is set the new-picture message is
    // ignored. It must be cleared here, before that message is posted, or the new request would
    // show the old picture.
    EtatVignette.Vignette->AnnuleGlissement();
    EtatVignette.Vignette->show();
  }
  if (plat::msg::FindWindowByTitle(kTitreVignette) != 0) {
    PosteMessageFenetre(IdsMessages.OrvaleKp9WM_NEW_VIGNETTE, EtatVignette.DemandeVignette.ImageFichier);
  }
}

bool TransmetImageVignette(TJeuVoies& voies) {
  bool transmise = false;
  if (voies.Verrou(kVoieVignette) != 0) return false;
  TVoie& v = voies[kVoieVignette];
  // The flag is read and cleared before the other tests, so a picture that fails them is dropped,
  // not tried again at the next step.
  const bool nouvelle = v.NouvelleImageDirect != 0;
  v.NouvelleImageDirect = 0;
  if (nouvelle && v.DirectActif != 0 && v.ImageDirect != nullptr && v.LongueurImageDirect > 0 &&
      static_cast<std::size_t>(v.LongueurImageDirect) <= kTailleTamponImage) {
    ImageApercu.assign(v.ImageDirect, v.ImageDirect + v.LongueurImageDirect);
    transmise = true;
  }
  voies.Libere(kVoieVignette);
  if (!transmise) return false;
  // The assignment may have moved the vector's storage, so the pointer and length are taken again
  // after each copy.
  EtatVignette.VignetteCourante.Image = ImageApercu.data();
  EtatVignette.VignetteCourante.Longueur = static_cast<std::int32_t>(ImageApercu.size());
  PosteNouvelleVignetteAffichage(false);
  return true;
}
