/*
 * Builds the player's main window in code and turns its buttons, sliders and timers into changes
 * of the film's state, the playback cursor and channel 0's flags. The window does not play the
 * film: it sets flags under the channel lock, and a 500 ms display tick reads the progress back to
 * move the slider and title. Playback commands go through the plat::TSequences queue, and a seek
 * stops the channel, pauses, then changes the position. PlaceImage lays out the panels, the
 * picture and the measure windows together after a change of size or mode.
 */
#include "player/lecteurkp9_principale.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>
#include <new>
#include <thread>

#include "platform/dialogs/file_dialogs.h"
#include "platform/dialogs/messagebox.h"
#include "platform/forms/sequence.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "player/export_lecteur.h"
#include "player/lecteur.h"
#include "suite/controls/qs_bouton.h"
#include "viewer/core/channel_set.h"
#include "viewer/playback/mesures.h"

// Milliseconds left to the playback thread after a stop, before the film's position, name or
// buffers are touched. Shared by Attente, ArretePuis and the loop in Affichage.
int TLecteurKP9_Principale::AttenteArret = 250;

namespace {

using plat::text::FromQString;
using plat::text::ToQString;

// Button colours: the look file's defaults for normal and mouse-over gradients.
constexpr TColor kBoutonDe = 8421504, kBoutonA = 12632256;
constexpr TColor kSurvolDe = 2396927, kSurvolA = 12582911;
constexpr TColor kDesactiveDe = 0xE8E8E8, kDesactiveA = 0xF4F4F4, kTexteDesactive = 0xA0A0A0;

int Boite(const std::string& texte) {
  return plat::dialogs::ApplicationMessageBox(texte, kTitreLecteur, plat::dialogs::MB_OK);
}

std::string FiltreQt(const std::string& filtre) {
  // "label|patterns|label|patterns" to Qt's "label (patterns);;label (patterns)".
  std::string resultat;
  std::size_t debut = 0;
  bool libelle = true;
  std::string courant;
  // The <= lets a last part that reaches the end of the text be handled; debut then becomes size +
  // 1 and the loop ends. A label with no patterns after it produces nothing.
  while (debut <= filtre.size()) {
    std::size_t fin = filtre.find('|', debut);
    if (fin == std::string::npos) fin = filtre.size();
    std::string partie = filtre.substr(debut, fin - debut);
    if (libelle) {
      courant = partie;
    } else {
      std::string motifs = partie;
      // Qt separates patterns with spaces: "*.mjp;*.mp4;*.264" becomes "*.mjp *.mp4 *.264".
      for (char& c : motifs) {
        if (c == ';') c = ' ';
      }
      if (!resultat.empty()) resultat += ";;";
      resultat += courant + " (" + motifs + ")";
    }
    libelle = !libelle;
    debut = fin + 1;
  }
  return resultat;
}

// The button pictures, drawn once.
QImage Icone(char genre, int taille = 24) {
  QImage image(taille, taille, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 40, 60));
  const double s = taille;
  switch (genre) {
    case 'p': {  // play
      QPainterPath t;
      t.moveTo(s * 0.3, s * 0.18);
      t.lineTo(s * 0.82, s * 0.5);
      t.lineTo(s * 0.3, s * 0.82);
      t.closeSubpath();
      p.drawPath(t);
      break;
    }
    case 's':  // pause
      p.drawRect(QRectF(s * 0.25, s * 0.2, s * 0.17, s * 0.6));
      p.drawRect(QRectF(s * 0.58, s * 0.2, s * 0.17, s * 0.6));
      break;
    case 'd': {  // back to the start
      p.drawRect(QRectF(s * 0.2, s * 0.2, s * 0.12, s * 0.6));
      QPainterPath t;
      t.moveTo(s * 0.8, s * 0.2);
      t.lineTo(s * 0.34, s * 0.5);
      t.lineTo(s * 0.8, s * 0.8);
      t.closeSubpath();
      p.drawPath(t);
      break;
    }
    case 'a': {  // film strip
      p.drawRoundedRect(QRectF(s * 0.12, s * 0.22, s * 0.76, s * 0.56), 2, 2);
      p.setBrush(QColor(230, 230, 230));
      for (int i = 0; i < 4; ++i) {
        p.drawRect(QRectF(s * (0.18 + 0.18 * i), s * 0.26, s * 0.09, s * 0.08));
        p.drawRect(QRectF(s * (0.18 + 0.18 * i), s * 0.66, s * 0.09, s * 0.08));
      }
      p.setBrush(QColor(200, 60, 50));
      p.drawRect(QRectF(s * 0.3, s * 0.38, s * 0.4, s * 0.24));
      break;
    }
    case 'o':    // sound on
    case 'f': {  // sound off
      QPainterPath h;
      h.moveTo(s * 0.15, s * 0.38);
      h.lineTo(s * 0.32, s * 0.38);
      h.lineTo(s * 0.55, s * 0.18);
      h.lineTo(s * 0.55, s * 0.82);
      h.lineTo(s * 0.32, s * 0.62);
      h.lineTo(s * 0.15, s * 0.62);
      h.closeSubpath();
      p.drawPath(h);
      QPen trait(QColor(30, 40, 60), s * 0.07);
      p.setPen(trait);
      p.setBrush(Qt::NoBrush);
      // Both sound icons share the loudspeaker drawn above; here waves or a red cross are added to
      // it.
      if (genre == 'o') {
        // Qt counts arc angles in sixteenths of a degree: from -60 degrees over 120, so the wave
        // opens evenly about the horizontal on the right.
        p.drawArc(QRectF(s * 0.45, s * 0.32, s * 0.24, s * 0.36), -60 * 16, 120 * 16);
        p.drawArc(QRectF(s * 0.45, s * 0.2, s * 0.4, s * 0.6), -60 * 16, 120 * 16);
      } else {
        p.setPen(QPen(QColor(190, 40, 40), s * 0.08));
        p.drawLine(QPointF(s * 0.62, s * 0.35), QPointF(s * 0.88, s * 0.65));
        p.drawLine(QPointF(s * 0.88, s * 0.35), QPointF(s * 0.62, s * 0.65));
      }
      break;
    }
    case 'e': {  // full screen
      QPen trait(QColor(30, 40, 60), s * 0.09);
      p.setPen(trait);
      p.setBrush(Qt::NoBrush);
      const double a = s * 0.18, b = s * 0.82, c = s * 0.22;
      p.drawPolyline(QPolygonF({QPointF(a, a + c), QPointF(a, a), QPointF(a + c, a)}));
      p.drawPolyline(QPolygonF({QPointF(b - c, a), QPointF(b, a), QPointF(b, a + c)}));
      p.drawPolyline(QPolygonF({QPointF(a, b - c), QPointF(a, b), QPointF(a + c, b)}));
      p.drawPolyline(QPolygonF({QPointF(b - c, b), QPointF(b, b), QPointF(b, b - c)}));
      break;
    }
    default:
      break;
  }
  return image;
}

// The picture of a disabled button: its strokes in a pale grey, so that a button that cannot
// be pressed does not look like one that can.
QImage IconeGrisee(const QImage& icone) {
  // Leaves the premultiplied format so that one plain grey can be written whatever the pixel's
  // alpha; the last line converts back.
  QImage grise = icone.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < grise.height(); ++y) {
    auto* ligne = reinterpret_cast<QRgb*>(grise.scanLine(y));
    for (int x = 0; x < grise.width(); ++x) {
      const int a = qAlpha(ligne[x]);
      // Keeping the alpha preserves the smoothed edges of the strokes, and fully transparent
      // pixels stay untouched.
      if (a != 0) ligne[x] = qRgba(170, 174, 180, a);
    }
  }
  return grise.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TQSBouton* NouveauBouton(QWidget* parent, const char* nom, const std::string& texte, int x, int y,
                         int w, int h) {
  auto* b = new TQSBouton(parent);
  b->setObjectName(nom);
  b->setGeometry(x, y, w, h);
  b->SetCaption(texte);
  b->SetColorFrom(kBoutonDe);
  b->SetColorTo(kBoutonA);
  b->SetColorOverFrom(kSurvolDe);
  b->SetColorOverTo(kSurvolA);
  // Disabled: a flat pale face and a grey caption, far from the normal grey gradient.
  b->SetDisabledColorFrom(kDesactiveDe);
  b->SetDisabledColorTo(kDesactiveA);
  b->SetDisabledFontColor(kTexteDesactive);
  return b;
}

// The position slider: the player seeks when a mouse button is released on it, after the
// slider has moved its handle, whether the handle was dragged or the bar clicked.
class TCurseurPosition : public QSlider {
 public:
  using QSlider::QSlider;
  // Set after construction and tested before the call, so a slider without a handler behaves like
  // a plain QSlider.
  std::function<void()> OnMouseUp;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QSlider::mouseReleaseEvent(event);
    if (OnMouseUp) OnMouseUp();
  }
};

QSlider* NouveauCurseur(QWidget* parent, const char* nom, int min, int max, int position,
                        QSlider* s = nullptr) {
  // A ready-made slider, such as the position slider, is set up in place and the parent argument
  // is then unused.
  if (s == nullptr) s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(nom);
  // The range comes before the value, which Qt clamps to it: with QSlider's default maximum of 99,
  // an opacity of 120 would be cut. Callers connect valueChanged afterwards, so these calls start
  // no handler.
  s->setRange(min, max);
  s->setValue(position);
  return s;
}

// The bold face of the window's font (the film's title and the speed).
QFont Gras(const QFont& police) {
  QFont gras = police;
  gras.setBold(true);
  return gras;
}

}  // namespace

// The two file choices are replaceable function objects, so the dialogs can be substituted without
// changing the window. The callers take an empty text as "nothing chosen".
std::function<std::string(QWidget*, const std::string&, const std::string&, const std::string&)>
    TLecteurKP9_Principale::ChoixOuverture = [](QWidget* parent, const std::string& titre,
                                                const std::string& dossier,
                                                const std::string& filtre) {
      const QString choix = plat::dialogs::OpenFileName(parent, ToQString(titre),
                                                        ToQString(plat::paths::Local(dossier)),
                                                        ToQString(FiltreQt(filtre)));
      return FromQString(choix);
    };
std::function<std::string(QWidget*, const std::string&, const std::string&)>
    TLecteurKP9_Principale::ChoixSauvegarde =
        [](QWidget* parent, const std::string& filtre, const std::string& extension) {
          QFileDialog dialogue(parent);
          dialogue.setAcceptMode(QFileDialog::AcceptSave);
          dialogue.setNameFilter(ToQString(FiltreQt(filtre)));
          dialogue.setDefaultSuffix(ToQString(extension));
          // The dialog does not ask about overwriting because the callers do so themselves through
          // ConfirmeEcrasement, once the final path is known; CheminAvi may still add an extension
          // to it.
          dialogue.setOption(QFileDialog::DontConfirmOverwrite);
          plat::dialogs::SpeakProgramLanguage(dialogue);
          if (dialogue.exec() != QDialog::Accepted || dialogue.selectedFiles().isEmpty())
            return std::string();
          return FromQString(dialogue.selectedFiles().first());
        };

// ---- TImageLecteur -------------------------------------------------------------------------

TImageLecteur::TImageLecteur(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(false);
}

void TImageLecteur::SetImage(const QImage& image) {
  image_ = image;
  // update only schedules a repaint, so several pictures set before the next paint cost a single
  // drawing, of the last one.
  update();
}

void TImageLecteur::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (!image_.isNull()) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is stretched over the whole widget. Its proportions come from the geometry
    // PlaceImage sets, not from here.
    p.drawImage(rect(), image_);
  }
}

void TImageLecteur::mouseDoubleClickEvent(QMouseEvent*) {
  if (OnDblClick) OnDblClick();
}

// ---- TLecteurKP9_Principale ----------------------------------------------------------------

TLecteurKP9_Principale::TLecteurKP9_Principale(QWidget* owner, TEtatFilm& film, TJeuVoies& voies,
                                               TLectureMagneto& lecture)
    : plat::Form(owner), film_(film), voies_(voies), lecture_(lecture) {
  Construit();
}

TLecteurKP9_Principale::~TLecteurKP9_Principale() {
  // FormClose has normally freed the buffer and set the pointer to null, which delete[] accepts;
  // this covers a window destroyed without being closed.
  delete[] TamponImageExport;
}

void TLecteurKP9_Principale::Construit() {
  setObjectName("LecteurKP9_Principale");
  SetCaption(kTitreLecteur);
  setWindowFlags(Qt::Window);
  resize(1085, 450);
  QFont police("Arial");
  police.setPointSize(9);
  setFont(police);

  auto* pile = new QVBoxLayout(this);
  pile->setContentsMargins(0, 0, 0, 0);
  pile->setSpacing(0);
  // The order matters: the playback block is a child of the bottom panel, RelieCommandes needs the
  // buttons to exist, and the timers come last because their handlers use all of these.
  ConstruitImage(pile);
  ConstruitPied(pile);
  ConstruitBlocLecture(police);
  ConstruitReglagesLecture(police);
  RelieCommandes();
  CreeMinuteries();
}

// The picture area: the black scroll box and the picture in it.
void TLecteurKP9_Principale::ConstruitImage(QVBoxLayout* pile) {
  Corps = new QWidget(this);
  Corps->setObjectName("Corps");
  Corps->setStyleSheet("QWidget#Corps { background-color: #202020; }");
  pile->addWidget(Corps, 1);
  auto* pileCorps = new QVBoxLayout(Corps);
  pileCorps->setContentsMargins(0, 0, 0, 0);
  PanelImage = new QWidget(Corps);
  PanelImage->setObjectName("PanelImage");
  PanelImage->setStyleSheet("QWidget#PanelImage { background-color: #202020; }");
  pileCorps->addWidget(PanelImage);
  Scroll = new QScrollArea(PanelImage);
  Scroll->setObjectName("Scroll");
  Scroll->setFrameStyle(QFrame::NoFrame);
  Scroll->setStyleSheet("QScrollArea { background-color: black; }");
  Scroll->setAlignment(Qt::AlignCenter);
  // Made without a parent because setWidget, below, gives it to the scroll area, which then owns
  // it.
  Image1 = new TImageLecteur();
  Image1->setObjectName("Image1");
  Image1->OnDblClick = [this] { Image1DblClick(); };
  Scroll->setWidget(Image1);
  // This is the fitted mode, where the picture fills the box; PlaceImage turns it off for real
  // size.
  Scroll->setWidgetResizable(true);
}

// The bottom panel, white, under the picture.
void TLecteurKP9_Principale::ConstruitPied(QVBoxLayout* pile) {
  Pied = new QWidget(this);
  Pied->setObjectName("Pied");
  Pied->setFixedHeight(131);
  Pied->setAutoFillBackground(true);
  QPalette palette = Pied->palette();
  palette.setColor(QPalette::Window, Qt::white);
  Pied->setPalette(palette);
  pile->addWidget(Pied);

  // Left block: program buttons and the two choices.
  BoutonQuitter = NouveauBouton(Pied, "BoutonQuitter", "Quitter", 12, 10, 105, 30);
  BoutonSelection = NouveauBouton(Pied, "BoutonSelection", "S\xE9lectionner", 125, 10, 110, 30);
  BoutonMasquer = NouveauBouton(Pied, "BoutonMasquer",
                                "    Plein \xE9"
                                "cran",
                                12, 48, 223, 30);
  BoutonMasquer->SetImage(Icone('e', 20));
  BoutonMasquer->SetImageLeft(10);
  FlagBoucle = new QCheckBox(ToQString("Lire en boucle"), Pied);
  FlagBoucle->setObjectName("FlagBoucle");
  FlagBoucle->setGeometry(14, 88, 110, 22);
  FlagTailleReelle = new QCheckBox(ToQString("Taille r\xE9"
                                             "elle"),
                                   Pied);
  FlagTailleReelle->setObjectName("FlagTailleReelle");
  FlagTailleReelle->setGeometry(127, 88, 110, 22);
}

// The playback block: the film's title, the position slider and the four picture buttons.
void TLecteurKP9_Principale::ConstruitBlocLecture(const QFont& police) {
  BlocLecture1 = new QWidget(Pied);
  BlocLecture1->setObjectName("BlocLecture1");
  // A first geometry for the design's width; PlaceImage resizes the block and its row to the real
  // panel width.
  BlocLecture1->setGeometry(249, 4, 1085 - 249, 123);
  BlocLecture1->setStyleSheet(
      "QWidget#BlocLecture1 { background-color: #f2f4f7; border: 1px solid #c8ccd4; "
      "border-radius: 4px; }");
  NomDeLaSequence1 = new QLabel(BlocLecture1);
  NomDeLaSequence1->setObjectName("NomDeLaSequence1");
  NomDeLaSequence1->setGeometry(10, 4, 800, 20);
  const QFont gras = Gras(police);
  NomDeLaSequence1->setFont(gras);
  auto* curseur = new TCurseurPosition(Qt::Horizontal, BlocLecture1);
  curseur->OnMouseUp = [this] { CurseurMinutes1MouseUp(); };
  // The 0 to 240 range is provisional: AfficheFilm replaces the maximum with the film's duration
  // in seconds.
  CurseurMinutes1 = NouveauCurseur(BlocLecture1, "CurseurMinutes1", 0, 240, 0, curseur);
  CurseurMinutes1->setTickPosition(QSlider::TicksAbove);
  CurseurMinutes1->setGeometry(10, 26, 800, 30);
  CurseurMinutes1->setEnabled(false);

  const int y = 64;
  BoutonDebut1 = NouveauBouton(BlocLecture1, "BoutonDebut1", "", 10, y, 44, 44);
  BoutonDebut1->SetImage(Icone('d'));
  BoutonDebut1->SetHint(
      "Retour au D\xE9"
      "but");
  // Must follow SetImage: at its first call for a button, Active remembers the picture it finds as
  // the normal one.
  Active(BoutonDebut1, false);
  BoutonPlay1 = NouveauBouton(BlocLecture1, "BoutonPlay1", "", 60, y, 44, 44);
  BoutonPlay1->SetImage(Icone('p'));
  BoutonPlay1->SetHint("Play");
  Active(BoutonPlay1, false);
  // Occupies the same place as BoutonPlay1; the playback commands hide one and show the other.
  BoutonStop1 = NouveauBouton(BlocLecture1, "BoutonStop1", "", 60, y, 44, 44);
  BoutonStop1->SetImage(Icone('s'));
  BoutonStop1->SetHint("Stop");
  BoutonStop1->hide();
  BoutonSonOn1 = NouveauBouton(BlocLecture1, "BoutonSonOn1", "", 110, y, 44, 44);
  // The icon shows the present state, not the action: this button turns the sound on, so it
  // carries the crossed loudspeaker, and BoutonSonOff1 carries the waves.
  BoutonSonOn1->SetImage(Icone('f'));
  BoutonSonOn1->hide();
  BoutonSonOff1 = NouveauBouton(BlocLecture1, "BoutonSonOff1", "", 110, y, 44, 44);
  BoutonSonOff1->SetImage(Icone('o'));
  BoutonSonOff1->hide();
  BoutonAvi = NouveauBouton(BlocLecture1, "BoutonAvi", "", 160, y, 44, 44);
  BoutonAvi->SetImage(Icone('a'));
  BoutonAvi->SetHint("Film AVI");
}

// The rest of the playback block's row: the speed gauge, the opacity of the measure windows
// and the three clip buttons.
void TLecteurKP9_Principale::ConstruitReglagesLecture(const QFont& police) {
  const QFont gras = Gras(police);
  const int y = 64;
  TitreVitesse = new QLabel(ToQString("Vitesse"), BlocLecture1);
  TitreVitesse->setObjectName("TitreVitesse");
  TitreVitesse->setGeometry(222, y, 60, 18);
  LabelVitesse = new QLabel(ToQString("x 1"), BlocLecture1);
  LabelVitesse->setObjectName("LabelVitesse");
  LabelVitesse->setGeometry(290, y, 50, 18);
  LabelVitesse->setFont(gras);
  // Position 5 is "x 1", which agrees with the label above and with the speed of 1.0 that start-up
  // stores in the cursor.
  JaugeVitesse = NouveauCurseur(BlocLecture1, "JaugeVitesse", 0, 20, 5);
  JaugeVitesse->setGeometry(218, y + 20, 150, 24);
  JaugeVitesse->setTickPosition(QSlider::TicksBelow);
  connect(JaugeVitesse, &QSlider::valueChanged, this, [this] { JaugeVitesseChange(); });

  LabelOpacite = new QCheckBox(ToQString("Opacit\xE9"), BlocLecture1);
  LabelOpacite->setObjectName("LabelOpacite");
  LabelOpacite->setGeometry(386, y, 90, 18);
  LabelOpacite->setChecked(true);
  LabelOpacite->hide();
  // clicked answers the user alone; a setChecked in code, like the one above, does not show the
  // measure windows.
  connect(LabelOpacite, &QCheckBox::clicked, this, [this] { LabelOpaciteClick(); });
  Opacite = NouveauCurseur(BlocLecture1, "Opacite", 50, 250, 120);
  Opacite->setSingleStep(50);
  Opacite->setPageStep(50);
  Opacite->setToolTip(ToQString("seuil"));
  Opacite->setGeometry(382, y + 20, 110, 24);
  Opacite->hide();
  connect(Opacite, &QSlider::valueChanged, this, [this] { OpaciteChange(); });

  QSBouton1 = NouveauBouton(BlocLecture1, "QSBouton1",
                            "D\xE9"
                            "but",
                            510, y + 7, 70, 30);
  QSBouton2 = NouveauBouton(BlocLecture1, "QSBouton2", "Fin", 586, y + 7, 70, 30);
  QSBouton3 = NouveauBouton(BlocLecture1, "QSBouton3", "Extraire", 662, y + 7, 80, 30);
  // Narrower than this the playback block's row of controls would be cut.
  setMinimumWidth(kLargeurMinFenetreLecteur);
}

// A command that changes the playback (the film, its position, play and stop, an export):
// under a sequence in progress it runs once that one has ended.
void TLecteurKP9_Principale::EnSonTour(std::function<void()> action) {
  plat::TSequences::Fenetre().Lance(
      [moi = QPointer<TLecteurKP9_Principale>(this), action = std::move(action)] {
        // The command may have waited behind another one, so the window can be gone by now; the
        // QPointer is then null and the command is dropped.
        if (moi) action();
      });
}

void TLecteurKP9_Principale::RelieCommandes() {
  BoutonQuitter->OnClick = [this](QWidget*) { Close(); };
  BoutonSelection->OnClick = [this](QWidget*) { EnSonTour([this] { BoutonSelectionClick(); }); };
  BoutonMasquer->OnClick = [this](QWidget*) { BoutonMasquerClick(); };
  // Not wrapped in EnSonTour: this click starts a sequence of its own. The full-screen and sound
  // buttons are direct as well, since they do not move or stop the film.
  BoutonDebut1->OnClick = [this](QWidget*) { BoutonDebut1Click(); };
  BoutonPlay1->OnClick = [this](QWidget*) { EnSonTour([this] { BoutonPlay1Click(); }); };
  BoutonStop1->OnClick = [this](QWidget*) { EnSonTour([this] { BoutonStop1Click(); }); };
  BoutonAvi->OnClick = [this](QWidget*) { EnSonTour([this] { BoutonAviClick(); }); };
  BoutonSonOn1->OnClick = [this](QWidget*) { BoutonSonOn1Click(); };
  BoutonSonOff1->OnClick = [this](QWidget*) { BoutonSonOff1Click(); };
  QSBouton1->OnClick = [this](QWidget*) { EnSonTour([this] { QSBouton1Click(); }); };
  QSBouton2->OnClick = [this](QWidget*) { EnSonTour([this] { QSBouton2Click(); }); };
  QSBouton3->OnClick = [this](QWidget*) { EnSonTour([this] { QSBouton3Click(); }); };
  connect(FlagTailleReelle, &QCheckBox::clicked, this, [this] { FlagTailleReelleClick(); });
}

void TLecteurKP9_Principale::CreeMinuteries() {
  // The timer pointer is taken by reference because the lambda creates the object the member will
  // point to.
  auto minuterie = [this](QTimer*& t, const char* nom, int ms, bool actif, bool unique,
                          void (TLecteurKP9_Principale::*h)()) {
    t = new QTimer(this);
    t->setObjectName(nom);
    t->setInterval(ms);
    t->setSingleShot(unique);
    connect(t, &QTimer::timeout, this, [this, h] { (this->*h)(); });
    if (actif) t->start();
  };
  // These timers all repeat, so a handler meant to run once stops its own timer first. The first
  // three start now; TimerPub, TimerPlay and TimerPlay2 are started in turn by the opening
  // sequence.
  minuterie(TimerAffichage, "TimerAffichage", 500, true, false,
            &TLecteurKP9_Principale::TimerAffichageTimer);
  minuterie(TimerLEO, "TimerLEO", 250, true, false, &TLecteurKP9_Principale::TimerLEOTimer);
  minuterie(TimerInit, "TimerInit", 50, true, false, &TLecteurKP9_Principale::TimerInitTimer);
  minuterie(TimerPub, "TimerPub", 2500, false, false, &TLecteurKP9_Principale::TimerPubTimer);
  minuterie(TimerPlay, "TimerPlay", 2500, false, false, &TLecteurKP9_Principale::TimerPlayTimer);
  minuterie(TimerPlay2, "TimerPlay2", 2500, false, false, &TLecteurKP9_Principale::TimerPlay2Timer);
}

// Blocks the main thread, unlike the awaited pauses of ArretePuis and Affichage. Zero or less
// returns at once.
void TLecteurKP9_Principale::Attente(int ms) {
  // Before the window closes or a film is chosen: the playback thread leaves the film.
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void TLecteurKP9_Principale::FormCreate() {
  if (VerrouVoieLecteur(voies_, 0) == 0) {
    voies_[0].Comparaison = 1;
    LibereVoieLecteur(voies_, 0);
  }
  // A failed allocation leaves a null pointer instead of throwing, so the window still opens.
  TamponImageExport = new (std::nothrow) std::uint8_t[kTailleTamponImage];
  // A provisional 4:3 size, so that the layout has something to work with until the film's own
  // size is known.
  film_.LargeurImage = 320;
  film_.HauteurImage = 240;
  film_.LectureLancee = 0;
  CreeFenetresMesures();
  if (film_.FichierFilm[0] == '\0') {
    AfficheFilm(false);
  } else {
    // Playback will start by itself at the end of the opening sequence.
    BoutonPlay1->hide();
    SequenceOuverture();
  }
}

// Each step starts the timer of the next one. With logo2.jpg the chain is TimerPub, TimerPlay,
// TimerPlay2, so playback begins after about 3 x 2.5 = 7.5 seconds; without it TimerPub is skipped
// and the wait is 5 seconds.
void TLecteurKP9_Principale::SequenceOuverture() {
  auto montreFichier = [this](const std::string& nom) {
    QImage image;
    // The file name is appended directly, so RepProgramme must end with its separator.
    if (!image.load(ToQString(plat::paths::Local(film_.RepProgramme + nom)))) return false;
    Image1->SetImage(image);
    return true;
  };
  if (montreFichier("logo2.jpg")) {
    TimerPub->start();
  } else {
    montreFichier("logo1.jpg");
    TimerPlay->start();
  }
}

void TLecteurKP9_Principale::TimerPubTimer() {
  TimerPub->stop();
  QImage image;
  if (image.load(ToQString(plat::paths::Local(film_.RepProgramme + "logo1.jpg"))))
    Image1->SetImage(image);
  TimerPlay->start();
}

void TLecteurKP9_Principale::TimerPlayTimer() {
  TimerPlay->stop();
  // The slider, title and sound path are ready before NouveauFilm is raised, and playback itself
  // starts one timer later.
  AfficheFilm(true);
  film_.NouveauFilm = 1;
  TimerPlay2->start();
}

void TLecteurKP9_Principale::TimerPlay2Timer() {
  TimerPlay2->stop();
  DemarreLecture();
}

void TLecteurKP9_Principale::CreeFenetresMesures() {
  for (int i = 0; i < 2; ++i) {
    Mesures[i] = plat::NewForm<TDMesures>(this, voies_, HorlogeDepuisDemarrage);
    Mesures[i]->SetModeLecteur(true);
    Mesures[i]->hide();
  }
  Mesures[0]->SetIndex(1);
  Mesures[1]->SetIndex(17);
  // Entered in the shared table under the numbers given by SetIndex just above: 1 for the measure
  // lines, 17 for the backdrop.
  FenetresLecture.FenetresMesures[1] = Mesures[0];
  FenetresLecture.FenetresMesures[17] = Mesures[1];
}

void TLecteurKP9_Principale::TimerInitTimer() {
  TimerInit->stop();
  // Repeats once, when the message loop is running, the numbering and hiding done by
  // CreeFenetresMesures.
  Mesures[0]->SetIndex(1);
  Mesures[1]->SetIndex(17);
  Mesures[0]->hide();
  Mesures[1]->hide();
}

void TLecteurKP9_Principale::FormCloseQuery(bool& canClose) {
  // Asked during a sequence of the window's (the display tick's loop, a seek): the window
  // closes once it has ended, never under it.
  if (plat::TSequences::Fenetre().PeutAgir()) return;
  // Queues a new Close behind the running sequence. It comes back through FormCloseQuery when its
  // turn arrives; the QPointer covers a window destroyed meanwhile.
  plat::TSequences::Fenetre().Lance([moi = QPointer<TLecteurKP9_Principale>(this)] {
    if (moi) moi->Close();
  });
  canClose = false;
}

void TLecteurKP9_Principale::FormClose(plat::CloseAction& action) {
  // Playback is stopped and given time to leave the film before anything is freed.
  ArreteLecture();
  Attente(AttenteArret);
  delete[] TamponImageExport;
  // Cleared so that the destructor does not free the buffer again.
  TamponImageExport = nullptr;
  for (TDMesures* m : Mesures) {
    if (m != nullptr) m->hide();
  }
  // Hidden, not destroyed: WinMainLecteur still holds the pointer and destroys the window after
  // the threads have ended.
  action = plat::CloseAction::Hide;
  QApplication::quit();
}

void TLecteurKP9_Principale::DemarreLecture() {
  BoutonPlay1->hide();
  BoutonStop1->show();
  Active(BoutonDebut1, false);
  // This is the window's own note that the film was started. A pause leaves it at 1, which makes
  // the next Play click resume and not restart.
  film_.LectureLancee = 1;
  LanceVoie(voies_, 0);
}

// A full stop, not a pause: with LectureLancee back at 0, the next Play goes through
// DemarreLecture. Calling it when nothing plays just sets the same state again.
void TLecteurKP9_Principale::ArreteLecture() {
  BoutonPlay1->show();
  BoutonStop1->hide();
  Active(BoutonDebut1, true);
  film_.LectureLancee = 0;
  ArreteVoie(voies_, 0);
}

void TLecteurKP9_Principale::BasculePause() {
  // Stays 0, read as "playing", when the lock is not taken.
  std::uint8_t p = 0;
  if (VerrouVoieLecteur(voies_, 0) == 0) {
    p = voies_[0].LecturePause;
    LibereVoieLecteur(voies_, 0);
  }
  // p is the state being left: 0 means the film now pauses, so the Play button appears. The
  // widgets are changed between the two locked sections, so no thread waits on them.
  if (p == 0) {
    BoutonPlay1->show();
    BoutonStop1->hide();
    Active(BoutonDebut1, true);
  } else {
    BoutonPlay1->hide();
    BoutonStop1->show();
  }
  if (VerrouVoieLecteur(voies_, 0) == 0) {
    voies_[0].LecturePause = p ? 0 : 1;
    LibereVoieLecteur(voies_, 0);
  }
}

void TLecteurKP9_Principale::MetTitre() {
  NomDeLaSequence1->setText(
      ToQString(TitreFilm(film_, CurseurMinutes1->value(), CurseurMinutes1->maximum())));
}

// Sets the window for the film described in film_, or for none when ok is false. Callers fill in
// or clear film_ first, because the name and duration are read from it here.
void TLecteurKP9_Principale::AfficheFilm(bool ok) {
  Active(BoutonDebut1, ok);
  Active(BoutonPlay1, ok);
  CurseurMinutes1->setEnabled(ok);
  BoutonSonOn1->hide();
  BoutonSonOff1->hide();
  film_.SonDisponible = 0;
  // With ok true but a zero duration neither branch runs, and the title and picture stay as they
  // are.
  if (ok && film_.DureeFilm != 0) {
    CurseurMinutes1->blockSignals(true);
    // One slider step is one second of film, which is why the title can show the slider's value as
    // hours, minutes and seconds.
    CurseurMinutes1->setMaximum(static_cast<int>(film_.DureeFilm));
    // Keeps the marks to about 300 at most: 3600 seconds gives one every 13. The + 1 prevents an
    // interval of 0 for films under 300 seconds.
    CurseurMinutes1->setTickInterval(static_cast<int>(film_.DureeFilm / 300 + 1));
    CurseurMinutes1->setValue(0);
    CurseurMinutes1->blockSignals(false);
    MetTitre();
    film_.PositionFilm = 0;
    film_.SecondeFilm = 0;
    std::string chemin = plat::text::Format("%.200s", film_.FichierFilm);
    if (VerrouVoieLecteur(voies_, 0) == 0) {
      voies_[0].DemandeImageFixe = 1;
      // The progress of the film shown before is not this film's: the display timer would
      // move the new film's slider to it before the playback thread starts again.
      voies_[0].PositionMinute = 0;
      // Side files have the film's name with its last three letters replaced: "film.mp4" gives
      // "film.pcm". The length test keeps the subtraction in range.
      if (chemin.size() >= 4) chemin = chemin.substr(0, chemin.size() - 3) + "pcm";
      plat::text::CopyField(voies_[0].CheminPlan, chemin);
      LibereVoieLecteur(voies_, 0);
    }
    if (chemin.size() >= 4 && plat::paths::FileExists(chemin)) {
      BoutonSonOn1->show();
      // In the film's state this says that a sound file exists. The channel's field of the same
      // name is different: the sound buttons switch it on and off.
      film_.SonDisponible = 1;
    }
  } else if (!ok) {
    NomDeLaSequence1->clear();
    AfficheImageVide();
  }
}

void TLecteurKP9_Principale::AfficheImageVide() {
  // The size has little importance, as TImageLecteur stretches the picture over its whole area.
  QImage noir(160, 120, QImage::Format_RGB888);
  noir.fill(Qt::black);
  Image1->SetImage(noir);
}

void TLecteurKP9_Principale::MontreImage(const QImage& image) {
  Image1->SetImage(image);
}

void TLecteurKP9_Principale::VideMemosVisibles() {
  for (TDMesures* m : Mesures) {
    // Windows that are hidden keep their text.
    if (m != nullptr && m->isVisible()) m->Memo2->Clear();
  }
}

void TLecteurKP9_Principale::OublieFilm() {
  // The description is cleared first, so that the steps below, and the tick after them, no longer
  // find the old duration or name.
  film_.OublieDescriptionFilm();
  CurseurMinutes1->setValue(0);
  for (TDMesures* m : Mesures) m->hide();
  LabelOpacite->hide();
  Opacite->hide();
  if (VerrouVoieLecteur(voies_, 0) == 0) {
    voies_[0].NbMesures = 0;
    LibereVoieLecteur(voies_, 0);
  }
  // Comes last: it disables the controls, clears the title and shows the black picture.
  AfficheFilm(false);
}

void TLecteurKP9_Principale::MontreFenetresMesures() {
  // Each window takes its look (the see-through lines, the blended backdrop) before it is
  // first shown: a film chosen in the first moments after start must not get plain windows.
  for (TDMesures* m : Mesures) {
    // Runs the window's pending set-up immediately, ahead of its own timer.
    if (m->TimerInit->isActive()) m->TimerInitTimer();
  }
  // The backdrop (window 17) lies under the measure lines (window 1): shown first, and the
  // lines raised above it, whatever order the windows were shown in before.
  Mesures[1]->show();
  Mesures[0]->show();
  Mesures[1]->raise();
  Mesures[0]->raise();
}

void TLecteurKP9_Principale::BoutonSelectionClick() {
  // Stops before the dialog opens, so cancelling leaves the same film open but stopped.
  ArreteLecture();
  Attente(AttenteArret);
  film_.NouveauFilm = 1;
  const std::string choix = ChoixOuverture(
      this, "Choix d'une s\xE9quence vid\xE9o", film_.RepProgramme,
      "orvalKP9 - Films|*.mjp;*.mp4;*.264|orvaleKP9 - MJPEG|*.mjp|orvaleKP9 - MP4|*.mp4|"
      "orvaleKP9 - H264|*.264");
  if (choix.empty()) return;
  const std::size_t point = choix.rfind('.');
  const std::string extension =
      point == std::string::npos ? std::string() : choix.substr(point, 10);
  // The comparison is exact and in lower case, so ".MP4" gives -1 and the open film is kept.
  const std::int32_t codec = CodecExtension(extension);
  if (codec < 0) return;

  // The chosen film is checked in locals: the open film is replaced only by an accepted one,
  // and a refused one leaves the player without a film (never the new name with the old
  // film's duration, position or times).
  std::FILE* f = std::fopen(plat::paths::Local(choix).c_str(), "rb");
  if (f == nullptr) {
    OublieFilm();
    Boite("Erreur d'ouverture de fichier");
    return;
  }
  std::fclose(f);
  std::uint32_t nb = 0, dureeMs = 0;
  // Same limits as for a film on the command line: less than one whole second, or no pictures, is
  // refused.
  if (!LitEnteteFilm(choix, nb, dureeMs) || dureeMs / 1000 == 0 || nb == 0) {
    OublieFilm();
    Boite("Fichier vid\xE9o incorrect");
    return;
  }
  double debut = 0, fin = 0;
  bool horaires = false;
  if (choix.size() > 3) {
    // "film.mp4" is accompanied by "film.hrd", which holds two doubles: the date-times of the
    // film's start and end. TitreFilm interpolates between them.
    const std::string hrd = choix.substr(0, choix.size() - 3) + "hrd";
    std::FILE* h = std::fopen(plat::paths::Local(hrd).c_str(), "rb");
    if (h != nullptr) {
      double dates[2] = {0, 0};
      if (std::fread(dates, sizeof(double), 2, h) == 2) {
        debut = dates[0];
        fin = dates[1];
      }
      std::fclose(h);
      horaires = true;
    }
  }

  // From here the film is accepted, and its description is replaced as a whole before AfficheFilm
  // reads it.
  film_.PositionFilm = 0;
  film_.SecondeFilm = 0;
  CurseurMinutes1->setValue(0);
  film_.DebutFilm = debut;
  film_.FinFilm = fin;
  film_.HorairesFilm = horaires ? 1 : 0;
  std::snprintf(film_.FichierFilm, sizeof film_.FichierFilm, "%.300s", choix.c_str());
  film_.CodecFilm = codec;
  film_.NbImagesFilm = nb;
  film_.DureeFilm = dureeMs / 1000;
  AfficheFilm(true);
  for (TDMesures* m : Mesures) m->hide();
  LabelOpacite->hide();
  Opacite->hide();
  if (VerrouVoieLecteur(voies_, 0) == 0) {
    // Reset for each new film, so that one without an .msr file does not keep the previous film's
    // measures.
    voies_[0].NbMesures = 0;
    LibereVoieLecteur(voies_, 0);
  }
  if (plat::paths::FileExists(choix.substr(0, choix.size() - 3) + "msr")) {
    for (TDMesures* m : Mesures) {
      m->Memo1->hide();
      m->Memo2->show();
      m->Memo2->Clear();
    }
    // The windows are placed over the picture before they are shown, so they do not appear
    // elsewhere first.
    PlaceFenetresMesures();
    MontreFenetresMesures();
    LabelOpacite->show();
    Opacite->show();
    if (VerrouVoieLecteur(voies_, 0) == 0) {
      // Set once the memos are empty and the windows are in place to receive lines.
      voies_[0].NbMesures = 1;
      LibereVoieLecteur(voies_, 0);
    }
  }
}

void TLecteurKP9_Principale::BoutonPlay1Click() {
  // Play has two meanings: resume a film that was started and is paused, or start one that is
  // stopped.
  if (film_.LectureLancee) {
    BasculePause();
  } else {
    DemarreLecture();
  }
}

void TLecteurKP9_Principale::BoutonStop1Click() {
  if (VerrouVoieLecteur(voies_, 0) == 0) {
    // Asks for the sound to be reset before the pause is set. Despite its hint, this button
    // pauses: LectureLancee stays at 1 and the position is kept.
    voies_[0].RelanceSon = 1;
    LibereVoieLecteur(voies_, 0);
  }
  BasculePause();
}

void TLecteurKP9_Principale::BoutonDebut1Click() {
  // The seek runs as a sequence because it has to wait after the stop; kFenetreLibre is passed as
  // for the slider and the display tick.
  plat::TSequences::Fenetre().Lance(ArretePuis(this, &TLecteurKP9_Principale::RetourDebutArrete),
                                    plat::TSequences::kFenetreLibre);
}

// Stops playback, waits without blocking the message loop, then calls the given method on the
// window. The QPointer is passed by value so that it lives in the coroutine, where the window can
// disappear during the wait.
plat::TSequence TLecteurKP9_Principale::ArretePuis(QPointer<TLecteurKP9_Principale> moi,
                                                   void (TLecteurKP9_Principale::*suite)()) {
  if (!moi) co_return;
  moi->ArreteLecture();
  co_await plat::PauseSequence(AttenteArret);
  // The window may have been destroyed during the pause, so the pointer is tested again before
  // use.
  if (!moi) co_return;
  (moi.data()->*suite)();
}

void TLecteurKP9_Principale::RetourDebutArrete() {
  // Changed only after the stop and pause of ArretePuis, when the playback thread has had time to
  // leave its old position.
  film_.PositionFilm = 0;
  film_.SecondeFilm = 0;
  CurseurMinutes1->setValue(0);
  if (VerrouVoieLecteur(voies_, 0) == 0) {
    // Tells the playback thread that the position was changed from outside and that it has to
    // restart from there.
    voies_[0].DemandeImageFixe = 1;
    LibereVoieLecteur(voies_, 0);
  }
  VideMemosVisibles();
}

void TLecteurKP9_Principale::CurseurMinutes1MouseUp() {
  plat::TSequences::Fenetre().Lance(ArretePuis(this, &TLecteurKP9_Principale::DeplaceArrete),
                                    plat::TSequences::kFenetreLibre);
}

void TLecteurKP9_Principale::DeplaceArrete() {
  // Read after the pause, not at the moment of release, so a handle moved again meanwhile counts
  // with its latest place.
  const int position = CurseurMinutes1->value();
  if (VerrouGlobalLecteur() == 0) {
    film_.PositionFilm = position;
    LibereGlobalLecteur();
  }
  if (CurseurMinutes1->maximum() > 0) {
    // The product is made in 64 bits so that long films cannot overflow it. AfficheFilm sets the
    // maximum to the duration, so position 30 of 120 gives second 30.
    film_.SecondeFilm = static_cast<std::uint32_t>(static_cast<std::int64_t>(position) *
                                                   film_.DureeFilm / CurseurMinutes1->maximum());
  }
  if (VerrouVoieLecteur(voies_, 0) == 0) {
    voies_[0].DemandeImageFixe = 1;
    LibereVoieLecteur(voies_, 0);
  }
  MetTitre();
}

void TLecteurKP9_Principale::BoutonSonOn1Click() {
  if (VerrouVoieLecteur(voies_, 0) == 0) {
    // Both flags go on together and off together in BoutonSonOff1Click; changing one alone would
    // leave the channel half switched.
    voies_[0].SonDisponible = 1;
    voies_[0].SonActif = 1;
    LibereVoieLecteur(voies_, 0);
  }
  BoutonSonOn1->hide();
  BoutonSonOff1->show();
}

void TLecteurKP9_Principale::BoutonSonOff1Click() {
  if (VerrouVoieLecteur(voies_, 0) == 0) {
    voies_[0].SonDisponible = 0;
    voies_[0].SonActif = 0;
    LibereVoieLecteur(voies_, 0);
  }
  BoutonSonOff1->hide();
  BoutonSonOn1->show();
}

void TLecteurKP9_Principale::TimerAffichageTimer() {
  plat::TSequences::Fenetre().Lance(Affichage(this), plat::TSequences::kFenetreLibre);
}

// The display tick's steps; the loop's pauses leave the window free, and a close asked
// meanwhile waits for their end (FormCloseQuery).
plat::TSequence TLecteurKP9_Principale::Affichage(QPointer<TLecteurKP9_Principale> moi) {
  if (!moi) co_return;
  // These references stay valid just as long as the window does, so moi is tested again after each
  // co_await before they are used.
  TLecteurKP9_Principale& f = *moi;
  TEtatFilm& film_ = f.film_;
  TJeuVoies& voies = f.voies_;
  // The film's picture size can change while it plays; the layout is redone only when it differs
  // from the size last laid out.
  if (film_.HauteurImage != f.hauteurPlacee_ || film_.LargeurImage != f.largeurPlacee_) {
    f.hauteurPlacee_ = film_.HauteurImage;
    f.largeurPlacee_ = film_.LargeurImage;
    f.PlaceImage();
  }
  bool joue = false, pause = false, fin = false;
  double progression = 0;
  // The flags are copied under the lock and used after its release, so the threads do not wait
  // while widgets are updated.
  if (VerrouVoieLecteur(voies, 0) == 0) {
    joue = voies[0].LectureActive != 0;
    pause = voies[0].LecturePause != 0;
    fin = voies[0].MinuteTerminee != 0;
    progression = voies[0].PositionMinute;
    LibereVoieLecteur(voies, 0);
  }
  // Stopped or paused, the tick leaves the slider alone, so a handle the user has moved is not
  // pulled back.
  if (!joue || pause) co_return;
  if (fin) {
    // Stopping clears LectureActive, so the next tick returns above and the end is handled once.
    f.ArreteLecture();
    if (f.FlagBoucle->isChecked()) {
      // No tick may come during the two pauses below; the timer starts again after playback has
      // been relaunched.
      f.TimerAffichage->stop();
      co_await plat::PauseSequence(AttenteArret);
      if (!moi) co_return;
      film_.PositionFilm = 0;
      film_.SecondeFilm = 0;
      f.CurseurMinutes1->setValue(0);
      if (VerrouVoieLecteur(voies, 0) == 0) {
        // The end mark is removed before the restart, or the new pass could be taken as already
        // finished.
        voies[0].MinuteTerminee = 0;
        LibereVoieLecteur(voies, 0);
      }
      f.VideMemosVisibles();
      co_await plat::PauseSequence(AttenteArret);
      if (!moi) co_return;
      f.DemarreLecture();
      f.TimerAffichage->start();
    }
    co_return;
  }
  // PositionMinute is a percentage: 25 on a film of 120 seconds gives 120 x 25 x 0.01 = 30. The
  // next line caps the result at the duration.
  std::int32_t seconde = static_cast<std::int32_t>(film_.DureeFilm * progression * 0.01);
  seconde = std::min<std::int32_t>(seconde, static_cast<std::int32_t>(film_.DureeFilm));
  // The tick runs twice a second, so at normal speed about half of them find the same second and
  // have nothing to update.
  if (seconde != film_.PositionFilm) {
    if (VerrouGlobalLecteur() == 0) {
      film_.PositionFilm = seconde;
      LibereGlobalLecteur();
    }
    f.CurseurMinutes1->setValue(seconde);
    if (f.CurseurMinutes1->maximum() > 0) {
      film_.SecondeFilm =
          static_cast<std::uint32_t>(static_cast<std::int64_t>(f.CurseurMinutes1->value()) *
                                     film_.DureeFilm / f.CurseurMinutes1->maximum());
    }
    f.MetTitre();
  }
}

void TLecteurKP9_Principale::JaugeVitesseChange() {
  AppliqueVitesse();
}

void TLecteurKP9_Principale::AppliqueVitesse() {
  // Without the lock neither the speed nor its label changes, so the label keeps naming the speed
  // in force.
  if (VerrouGlobalLecteur() != 0) return;
  lecture_.VitesseMagneto = FacteurVitesse(JaugeVitesse->value());
  LibereGlobalLecteur();
  LabelVitesse->setText(ToQString(LibelleVitesse(JaugeVitesse->value())));
}

void TLecteurKP9_Principale::PlaceImage() {
  // The resizes and layout activation below can call resizeEvent, which calls this method again;
  // the flag ends that nested call at once.
  if (placementEnCours_) return;
  placementEnCours_ = true;
  // The bottom panel first, and the window's layout applied at once: the picture is laid out
  // in the room the panel leaves now, not in the room it left before this switch (else the
  // measure windows, which follow the picture, would lie over the panel's controls).
  if (film_.PleinEcran) {
    Pied->hide();
  } else {
    Pied->show();
    BlocLecture1->resize(Pied->width() - kGaucheBlocLecture, BlocLecture1->height());
    // The slider keeps the same margin on both sides: starting at 10 in a block of 836, it becomes
    // 816 wide.
    CurseurMinutes1->resize(BlocLecture1->width() - 2 * CurseurMinutes1->x(),
                            CurseurMinutes1->height());
    NomDeLaSequence1->resize(BlocLecture1->width() - 20, NomDeLaSequence1->height());
    // Must follow the resize of the block, whose width decides the size of every control in the
    // row.
    PlaceControlesLecture();
  }
  if (layout() != nullptr) layout()->activate();
  if (PanelImage->size() != Corps->size()) PanelImage->resize(Corps->size());
  const PlaceImageCalcul p =
      CalculePlaceImage(PanelImage->width(), PanelImage->height(), film_.LargeurImage,
                        film_.HauteurImage, FlagTailleReelle->isChecked(), film_.PleinEcran != 0);
  if (p.ajustee) {
    Scroll->setWidgetResizable(true);
    Scroll->setGeometry(p.scrollLeft, p.scrollTop, p.scrollWidth, p.scrollHeight);
  } else {
    Scroll->setWidgetResizable(false);
    Scroll->setGeometry(0, 0, PanelImage->width(), PanelImage->height());
    // A picture taller than the panel has a negative top, for example (400 - 480) / 2 = -40; 0
    // keeps its upper edge in the box.
    Image1->setGeometry(p.imageLeft, std::max(0, p.imageTop), p.imageWidth, p.imageHeight);
  }
  // Comes after the scroll box has its new geometry, because the measure windows are placed from
  // it.
  PlaceFenetresMesures();
  placementEnCours_ = false;
}

void TLecteurKP9_Principale::PlaceControlesLecture() {
  const PlaceControlesBloc p = CalculePlaceControles(BlocLecture1->width());
  // Smaller buttons are lowered so that the row keeps its centre: a side of 44 starts at 64 and a
  // side of 36 at 68, both centred on 86.
  const int y = 64 + (44 - p.bouton) / 2;
  auto place = [&](TQSBouton* b, const PlaceControle& c) {
    b->setGeometry(c.x, y, c.largeur, p.bouton);
    // The picture stays centred on the button whatever its size.
    if (!b->Image().isNull()) {
      // A 24 pixel icon gets an offset of 10 in a button of 44 and 6 in one of 36.
      b->SetImageLeft((p.bouton - b->Image().width()) / 2);
      b->SetImageTop((p.bouton - b->Image().height()) / 2);
    }
  };
  place(BoutonDebut1, p.debut);
  place(BoutonPlay1, p.lecture);
  place(BoutonStop1, p.lecture);
  place(BoutonSonOn1, p.son);
  place(BoutonSonOff1, p.son);
  place(BoutonAvi, p.avi);
  const int v = p.vitesse.x, lv = p.vitesse.largeur;
  TitreVitesse->setGeometry(v + 4, 64, std::min(60, lv - 40), 18);
  // In the narrowest gauge, 80 wide, the offset is 40 and the 40 pixel label ends exactly at the
  // gauge's right edge; from 112 upwards the offset stays at 72.
  LabelVitesse->setGeometry(v + std::min(72, lv - 40), 64, 40, 18);
  JaugeVitesse->setGeometry(v, 84, lv, 24);
  LabelOpacite->setGeometry(p.opacite.x + 4, 64, std::min(90, p.opacite.largeur - 4), 18);
  Opacite->setGeometry(p.opacite.x, 84, p.opacite.largeur, 24);
  QSBouton1->setGeometry(p.marqueDebut.x, 71, p.marqueDebut.largeur, 30);
  QSBouton2->setGeometry(p.marqueFin.x, 71, p.marqueFin.largeur, 30);
  QSBouton3->setGeometry(p.extraire.x, 71, p.extraire.largeur, 30);
}

// Enables or disables a button and swaps its picture for a grey copy when disabled. The normal
// picture is remembered at the first call, so a different one set later directly on the button
// would be replaced by the remembered one.
void TLecteurKP9_Principale::Active(TQSBouton* bouton, bool actif) {
  auto normale = imagesBoutons_.find(bouton);
  if (normale == imagesBoutons_.end())
    normale = imagesBoutons_.emplace(bouton, bouton->Image()).first;
  bouton->SetEnabled(actif);
  if (!normale->second.isNull()) {
    // The offsets are read before the change and put back after it, so the centring done by
    // PlaceControlesLecture holds.
    const int gauche = bouton->ImageLeft(), haut = bouton->ImageTop();
    bouton->SetImage(actif ? normale->second : IconeGrisee(normale->second));
    bouton->SetImageLeft(gauche);
    bouton->SetImageTop(haut);
  }
}

void TLecteurKP9_Principale::PlaceFenetresMesures() {
  // Over the bottom third of the picture's box, on the screen. The box's own origin on the
  // screen already lies inside the window's frame and caption: nothing is added for them.
  const QPoint origine = Scroll->mapToGlobal(QPoint(0, 0));
  const int largeur = Scroll->width(), hauteur = Scroll->height();
  for (TDMesures* m : Mesures) {
    if (m == nullptr) continue;
    // A box 300 high whose top is at 100 on the screen gives a window starting at 300 and 100
    // high.
    m->setGeometry(origine.x(), origine.y() + 2 * hauteur / 3, largeur, hauteur / 3);
  }
}

void TLecteurKP9_Principale::resizeEvent(QResizeEvent* event) {
  plat::Form::resizeEvent(event);
  // PlaceImage measures PanelImage, so the panel takes its new size first.
  PanelImage->resize(Corps->size());
  PlaceImage();
}

void TLecteurKP9_Principale::FlagTailleReelleClick() {
  PlaceImage();
}

void TLecteurKP9_Principale::BoutonMasquerClick() {
  // This button can only enter full screen, since it is hidden there with the bottom panel. Escape
  // or a double click on the picture leaves it.
  film_.PleinEcran = 1;
  PlaceImage();
}

void TLecteurKP9_Principale::Image1DblClick() {
  film_.PleinEcran = film_.PleinEcran ? 0 : 1;
  PlaceImage();
}

void TLecteurKP9_Principale::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (film_.PleinEcran) {
      film_.PleinEcran = 0;
      PlaceImage();
    }
    return;  // Escape never closes the window
  }
  plat::Form::keyPressEvent(event);
}

void TLecteurKP9_Principale::LabelOpaciteClick() {
  if (LabelOpacite->isChecked()) {
    // Shown again through the common method, which restores the order of the two windows as well.
    MontreFenetresMesures();
  } else {
    for (TDMesures* m : Mesures) m->hide();
  }
}

void TLecteurKP9_Principale::OpaciteChange() {
  // Starting a running timer restarts its 250 ms, so while the slider is dragged the change is put
  // off until it rests.
  TimerLEO->start();
}

void TLecteurKP9_Principale::TimerLEOTimer() {
  // The timer is also active from the start, so this runs once without any change and gives the
  // windows the initial opacity.
  TimerLEO->stop();
  for (TDMesures* m : Mesures) m->SetAlphaBlendValue(Opacite->value());
}

void TLecteurKP9_Principale::QSBouton1Click() {
  // Marks are slider positions, therefore seconds of the film; EcritClip receives them with the
  // duration and converts them to bytes.
  MarqueDebut = CurseurMinutes1->value();
}

void TLecteurKP9_Principale::QSBouton2Click() {
  MarqueFin = CurseurMinutes1->value();
}

void TLecteurKP9_Principale::QSBouton3Click() {
  // Equal or reversed marks, such as 40 and 40, end the command without a message, as does having
  // no film.
  if (!(MarqueDebut < MarqueFin) || film_.DureeFilm == 0) return;
  const std::string film = plat::text::FieldText(film_.FichierFilm);
  const std::string extension = ExtensionFilm(film);
  // The extension begins with a dot, which the filter needs but the dialog's default suffix does
  // not, hence substr(1).
  const std::string choix = ChoixSauvegarde(this, FiltreClip(extension), extension.substr(1));
  if (choix.empty()) return;
  const std::string chemin = choix.substr(0, 300);
  // The clip is read from the open film: written over it, it would destroy what it copies.
  if (MemeFichier(chemin, film)) {
    Boite(kClipSurLeFilm);
    return;
  }
  // Asked after the test above, so the user is not asked to confirm a path that would then be
  // refused.
  if (plat::paths::FileExists(chemin) && !ConfirmeEcrasement()) return;
  // EcritClip returns the text to show for success and failure alike, so there is no result to
  // test here.
  Boite(EcritClip(film, chemin, MarqueDebut, MarqueFin, film_.DureeFilm, film_.NbImagesFilm));
}

bool TLecteurKP9_Principale::ConfirmeEcrasement() {
  // Anything other than Yes counts as a refusal, and the callers then give up without writing.
  return plat::dialogs::ApplicationMessageBox(
             "Le fichier existe d\xE9j\xE0.\nVoulez-vous l'\xE9"
             "craser?",
             kTitreLecteur, plat::dialogs::MB_YESNO) == plat::dialogs::IDYES;
}

void TLecteurKP9_Principale::BoutonAviClick() {
  ArreteLecture();
  const std::string choix = ChoixSauvegarde(this, "Film (*.avi)|*.avi", "avi");
  if (choix.empty()) return;
  // The extension is completed before the existence test, so the question concerns the file that
  // will really be written.
  const std::string chemin = CheminAvi(choix);
  if (plat::paths::FileExists(chemin) && !ConfirmeEcrasement()) return;
  // The export runs on the main thread and the window does not respond until it returns; the wait
  // cursor shows this. It is restored before the message box opens.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::int32_t r = ExporteAviLecteur(film_, chemin, TamponImageExport);
  QApplication::restoreOverrideCursor();
  Boite(r == 0 ? "Le film est enregistr\xE9"
               : "Erreur de cr\xE9"
                 "ation");
}
