/*
 * Draws and edits a weekly schedule in quarter-hour cells, one grid per day under a common hour
 * header. The grids hold only their selection and turn mouse positions into cells; the editor
 * keeps the values in PlanningEdite and answers the grids' requests for colours and texts while
 * they paint. A press makes its grid the active one and dragging stretches the selection;
 * AppliqueSelection then writes the selected cells, clears the selection and calls MajEtatSaisie.
 * Optional callbacks choose the value added, its colour and its text. Dispose places everything
 * and must run after a change of cell width.
 */
#include "settings/pages/schedule_grid.h"

#include <QAction>
#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <iterator>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "settings/pages/page_frame.h"
#include "settings/pages/page_texts.h"

using plat::text::Format;
using plat::text::ToQString;
using namespace page_ui;

namespace {

constexpr int kGaucheGrilles = 50;  // left of the grids: the day labels stand before them
constexpr int kLargeurLabelJour = 46;
constexpr int kHauteurEntete = TEnteteHeures::kHauteurLigne + 1;
constexpr int kEcartGrilles = 5;
constexpr int kPasMinimumGrilles = 24;  // room for the two-line Sunday label
constexpr int kHauteurPanelSelection = 30;

constexpr TTexteDefaut kLibellesEditeur[] = {
    {18, "Ajouter la s\xE9lection"},
    {19, "Supprimer la s\xE9lection"},
    {97, "Jours f\xE9ri\xE9s"},
    {188, "Lundi"},
    {189, "Mardi"},
    {190, "Mercredi"},
    {191, "Jeudi"},
    {192, "Vendredi"},
    {193, "Samedi"},
    {194, "Dimanche"},
    {213, "Tous les jours"},
    {217, "Non surveill\xE9"},
    {227, "Appliquer \xE0 la s\xE9lection:"},
};
// C++ has no zero-length arrays, so one dummy entry stands here and the table below gives a
// message count of 0.
constexpr TTexteDefaut kMessagesEditeur[] = {{0, ""}};
constexpr TTextesPage kTextesEditeur = TTextesPage{
    "schedule grid", kLibellesEditeur, std::size(kLibellesEditeur), kMessagesEditeur, 0};

// Small pictures of the selection buttons: fill, erase, gap view.
QImage Pictogramme(int genre) {
  QImage image(14, 14, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(Qt::black);
  p.drawRect(0, 0, 13, 13);
  if (genre == 0) {
    p.fillRect(2, 2, 10, 10, ColorToQColor(kCouleurPlanningDefaut));
  } else if (genre == 2) {
    p.fillRect(2, 2, 5, 10, ColorToQColor(kCouleurLacuneVide));
  }
  return image;
}

// The holiday word under "Dim": label 97 is also the holidays page's title ("Jours fériés"),
// so its last word is taken, five characters, with a capital.
std::string MotFerie(const std::string& libelle) {
  // Trimmed first, since a trailing blank would otherwise make the last word empty. "Jours fériés"
  // gives "fériés", then "férié", then "Férié"; a text without a blank is taken whole.
  const std::string texte = plat::text::Trim(libelle);
  const std::size_t blanc = texte.find_last_of(' ');
  std::string mot = Debut(blanc == std::string::npos ? texte : texte.substr(blanc + 1), 5);
  if (!mot.empty()) mot = plat::text::UpperCase(mot.substr(0, 1)) + mot.substr(1);
  return mot;
}

}  // namespace

const TTextesPage* TextesEditeurPlanning() {
  return &kTextesEditeur;
}

// --- Day grid --------------------------------------------------------------------------

TGrilleJour::TGrilleJour(TEditeurPlanning* editeur, int tag, int nbLignes, int hauteurLigne)
    : QWidget(editeur),
      Tag(tag),
      NbLignes(nbLignes),
      HauteurLigne(hauteurLigne),
      editeur_(editeur) {
  // Without tracking, Qt sends moves only while a button is held, and the time bubble could not
  // follow a hovering mouse.
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);  // not a tab stop
  setFixedSize(LargeurTotale(), HauteurTotale());
}

// Each cell takes its width plus one pixel of grid line, after a one-pixel frame. With cells 7
// wide, x 1 to 8 is column 0 and x 9 is column 1. Positions outside the grid give the nearest edge
// column, which lets a drag run past the border.
int TGrilleJour::ColonneEn(int x) const {
  const int c = (x - 1) / (LargeurCellule + 1);
  return x < 1 ? 0 : c > kNbQuartsJour - 1 ? kNbQuartsJour - 1 : c;
}

int TGrilleJour::LigneEn(int y) const {
  const int l = (y - 1) / (HauteurLigne + 1);
  return y < 1 ? 0 : l > NbLignes - 1 ? NbLignes - 1 : l;
}

// The inverse of ColonneEn and LigneEn, without the grid line: with cells 7 wide, column 2 starts
// at 1 + 2 * 8 = 17. The two formulas must change together.
QRect TGrilleJour::RectCellule(int colonne, int ligne) const {
  return QRect(1 + colonne * (LargeurCellule + 1), 1 + ligne * (HauteurLigne + 1), LargeurCellule,
               HauteurLigne);
}

// All four bounds are inclusive, so a single selected cell has Left equal to Right and Top equal
// to Bottom.
bool TGrilleJour::Selectionnee(int colonne, int ligne) const {
  return !Selection.Vide() && colonne >= Selection.Left && colonne <= Selection.Right &&
         ligne >= Selection.Top && ligne <= Selection.Bottom;
}

void TGrilleJour::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
  // This lighter fill stays visible between the cells painted next and so forms the grid lines.
  p.fillRect(rect().adjusted(1, 1, -1, -1), QColor(0xD4, 0xD0, 0xC8));
  bool selection = false;
  for (int l = 0; l < NbLignes; ++l) {
    for (int c = 0; c < kNbQuartsJour; ++c) {
      // The gap view does not show selections, so it must not make the selection buttons usable
      // either.
      if (editeur_->VueLacunes == 0 && Selectionnee(c, l)) selection = true;
      p.fillRect(RectCellule(c, l), editeur_->CouleurCellule(this, l, c));
    }
  }
  // Texts last, so that a number wider than its cell stays readable over the run.
  QFont police("Arial");
  police.setPixelSize(HauteurLigne > 8 ? HauteurLigne - 1 : 7);
  p.setFont(police);
  p.setPen(Qt::black);
  for (int l = 0; l < NbLignes; ++l) {
    for (int c = 0; c < kNbQuartsJour; ++c) {
      const std::string texte = editeur_->TexteCellule(this, l, c);
      if (texte.empty()) continue;
      const QRect r = RectCellule(c, l);
      p.drawText(QRect(r.left(), r.top(), 4 * (LargeurCellule + 1), r.height()),
                 Qt::AlignLeft | Qt::AlignVCenter, ToQString(texte));
    }
  }
  // The selection buttons become usable once a selected cell is drawn.
  if (selection) editeur_->CelluleSelectionDessinee();
}

// Selects the rectangle between the anchor cell and the given one, in whichever direction the
// mouse went: anchor column 10 dragged to 4 gives Left 4 and Right 10. A negative anchor means
// that no drag is under way.
void TGrilleJour::Etend(int colonne, int ligne) {
  if (ancreColonne_ < 0) return;
  TSelectionGrille s;
  s.Left = std::min(ancreColonne_, colonne);
  s.Right = std::max(ancreColonne_, colonne);
  s.Top = std::min(ancreLigne_, ligne);
  s.Bottom = std::max(ancreLigne_, ligne);
  Selection = s;
  update();
}

void TGrilleJour::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    // Called before the new selection is made, so that the editor can first clear the one left in
    // another day's grid. The right button leaves the selection alone, since the menu is there to
    // act on it.
    editeur_->GrilleMouseDown(this);
    ancreColonne_ = ColonneEn(pos.x());
    ancreLigne_ = LigneEn(pos.y());
    Etend(ancreColonne_, ancreLigne_);
  } else if (event->button() == Qt::RightButton) {
    editeur_->MenuGrille(this, event->globalPosition().toPoint());
  }
}

void TGrilleJour::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if ((event->buttons() & Qt::LeftButton) != 0 && editeur_->SelectionEnCours != 0) {
    Etend(ColonneEn(pos.x()), LigneEn(pos.y()));
  }
  // Comes after Etend because during a drag the bubble shows the bounds of the selection just
  // updated.
  editeur_->SuiviSouris(this, event->modifiers(), pos.y(), pos.x());
}

void TGrilleJour::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Only the anchor is dropped; the selection stays for the buttons and the menu.
    ancreColonne_ = ancreLigne_ = -1;
    editeur_->GrilleMouseUp(this);
  }
}

void TGrilleJour::enterEvent(QEnterEvent*) {
  editeur_->GrilleEntree(this);
}

void TGrilleJour::leaveEvent(QEvent*) {
  editeur_->GrilleSortie(this);
}

// --- Hour header -----------------------------------------------------------------------

TEnteteHeures::TEnteteHeures(QWidget* parent) : QWidget(parent) {
  setObjectName("Entete");
  setEnabled(false);
  setFixedHeight(kHauteurEntete);
}

void TEnteteHeures::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  QFont police("Arial");
  police.setPixelSize(11);
  p.setFont(police);
  p.setPen(Qt::white);
  const int w = LargeurColonne;
  for (int c = 0; c < 24; ++c) {
    // Starts one pixel in, like the cells of the grids below. Dispose makes the column four cell
    // pitches wide, so the quarter marks fall on cell borders: with a width of 32, hour 3 starts
    // at 97 and its marks stand at 105, 113 and 121.
    const int gauche = 1 + c * w;
    const int droite = gauche + w;
    if (c != 0) {
      p.drawText(QRect(gauche - 5, 1, 2 * w, 16), Qt::AlignLeft | Qt::AlignTop, QString::number(c));
    }
    p.drawLine(gauche + w / 2, 20, gauche + w / 2, 40);
    p.drawLine(gauche + w / 4, 25, gauche + w / 4, 40);
    p.drawLine(droite - w / 4, 25, droite - w / 4, 40);
  }
}

// --- Editor ----------------------------------------------------------------------------

TEditeurPlanning::TEditeurPlanning(QWidget* parent, const TConfigPlanning& config)
    : QWidget(parent), Config(config) {
  // The texts must be registered before AppliqueLangue asks for them at the end of the
  // constructor.
  EnregistreTextesPage(&kTextesEditeur);
  setObjectName("EditeurPlanning");

  Entete = new TEnteteHeures(this);
  for (int j = 0; j < kNbJoursPlanning; ++j) {
    const std::string nom = Format("LabelJour%d", j + 1);
    LabelJour[j] = NouveauLabel(this, nom.c_str(), "");
    LabelJour[j]->setFixedWidth(kLargeurLabelJour);
    QFont police = LabelJour[j]->font();
    police.setPixelSize(11);
    LabelJour[j]->setFont(police);
    Grille[j] = new TGrilleJour(this, Config.PremierTag + j, Config.NbLignes, Config.HauteurLigne);
    // These names identify the grids: GrilleActive stores one and GrilleNommee finds the grid
    // again from it.
    Grille[j]->setObjectName(ToQString(Format("Grille%d", j + 1)));
  }

  PanelSelection = NouveauPanel(this, "PanelSelection");
  PanelSelection->SetBevelOuter(TPanel::bvNone);
  auto* h = new QHBoxLayout(PanelSelection);
  h->setContentsMargins(4, 2, 4, 2);
  h->setSpacing(4);
  LabelAppliquer =
      NouveauLabel(PanelSelection, "LabelAppliquer", "Appliquer \xE0 la s\xE9lection:");
  BtnPaint = NouveauBouton(PanelSelection, "BtnPaint", "", 28, 24);
  BtnErase = NouveauBouton(PanelSelection, "BtnErase", "", 28, 24);
  BtnCheck = NouveauBouton(PanelSelection, "BtnCheck", "", 28, 24);
  BtnPaint->SetImage(Pictogramme(0));
  BtnErase->SetImage(Pictogramme(1));
  BtnCheck->SetImage(Pictogramme(2));
  cbTousJours = NouvelleCase(PanelSelection, "cbTousJours", "Tous les jours");
  h->addWidget(LabelAppliquer);
  h->addWidget(BtnPaint);
  h->addWidget(BtnErase);
  h->addWidget(BtnCheck);
  h->addSpacing(6);
  h->addWidget(cbTousJours);
  PanelSelection->setFixedHeight(kHauteurPanelSelection);

  PopupMenuGrid = new QMenu(this);
  PopupMenuGrid->setObjectName("PopupMenuGrid");
  MenuGridAjouter = PopupMenuGrid->addAction(QStringLiteral("Ajouter"));
  MenuGridAjouter->setObjectName("MenuGridAjouter");
  MenuGridSupprimer = PopupMenuGrid->addAction(QStringLiteral("Supprimer"));
  MenuGridSupprimer->setObjectName("MenuGridSupprimer");

  Status = NouveauLabel(this, "Status", "");
  // A label normally lets what lies beneath show through; the bubble lies over the cells and needs
  // its own background to be readable.
  Status->setAutoFillBackground(true);
  QPalette palette = Status->palette();
  palette.setColor(QPalette::Window, ColorToQColor(kCouleurBullePlanning));
  palette.setColor(QPalette::WindowText, Qt::black);
  Status->setPalette(palette);
  Status->setFrameShape(QFrame::Box);
  Status->setContentsMargins(2, 0, 2, 0);
  Status->hide();

  BtnPaint->OnClick = [this](QWidget*) { ButtonAjouterClick(); };
  BtnErase->OnClick = [this](QWidget*) { ButtonSupprClick(); };
  // Press and release are handled apart because the gap view lasts only while the button is held
  // down.
  BtnCheck->OnMouseDown = [this](QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    DebutVueLacunes();
  };
  BtnCheck->OnMouseUp = [this](QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    FinVueLacunes();
  };
  connect(MenuGridAjouter, &QAction::triggered, this, [this] { ButtonAjouterClick(); });
  connect(MenuGridSupprimer, &QAction::triggered, this, [this] { ButtonSupprClick(); });

  AppliqueLangue();
  ActiveBoutonsSelection(false);
  Dispose();
}

// An index out of range reads as 0, the value of an empty cell, so the drawing code needs no
// bounds checks of its own.
std::uint8_t TEditeurPlanning::Valeur(int ligne, int jour, int colonne) const {
  if (ligne < 0 || ligne >= kNbMaxLignesPlanning || jour < 0 || jour >= kNbJoursPlanning ||
      colonne < 0 || colonne >= kNbQuartsJour) {
    return 0;
  }
  return PlanningEdite[ligne].Quarts[jour][colonne];
}

TGrilleJour* TEditeurPlanning::GrilleNommee(const std::string& nom) const {
  for (TGrilleJour* g : Grille) {
    if (g->objectName() == ToQString(nom)) return g;
  }
  return nullptr;
}

// GrilleActive is kept, so code that goes by it must still test whether the selection is empty, as
// AppliqueSelection does.
void TEditeurPlanning::EffaceSelections() {
  for (TGrilleJour* g : Grille) {
    g->Selection = TSelectionGrille{};
    g->repaint();
  }
  ActiveBoutonsSelection(false);
}

void TEditeurPlanning::EffaceSelectionPrecedente() {
  if (GrilleActive.empty()) return;
  if (TGrilleJour* g = GrilleNommee(GrilleActive)) {
    g->Selection = TSelectionGrille{};
    g->repaint();
  }
  ActiveBoutonsSelection(false);
}

void TEditeurPlanning::ActiveBoutonsSelection(bool actif) {
  // Nothing is done when the state is unchanged, so boutonsActifs_ must follow the buttons: one
  // switched elsewhere would not be put right here.
  if (actif == boutonsActifs_) return;
  boutonsActifs_ = actif;
  BtnPaint->SetEnabled(actif);
  BtnErase->SetEnabled(actif);
  for (TQSBouton* b : BoutonsSelection) b->SetEnabled(actif);
}

// Writes the selected cells of the active grid into PlanningEdite: 0 to erase, otherwise
// ValeurAjout for the line, or 1 when no such callback is set. With cbTousJours checked, the same
// cells are written for all days. Columns 32 to 35, for example, cover 08H00 to 09H00. Without an
// active grid or a selection nothing changes and MajEtatSaisie is not called.
void TEditeurPlanning::AppliqueSelection(bool ajout) {
  if (GrilleActive.empty()) return;
  TGrilleJour* g = GrilleNommee(GrilleActive);
  if (g == nullptr || g->Selection.Vide()) return;
  const TSelectionGrille s = g->Selection;
  int premier = Jour(g);
  int dernier = premier;
  if (cbTousJours->isChecked()) {
    premier = 0;
    dernier = kNbJoursPlanning - 1;
  }
  if (premier < 0 || dernier >= kNbJoursPlanning) return;
  // The bounds are cut to the lines and columns in use, as they index PlanningEdite directly.
  const int haut = std::max(s.Top, 0);
  const int bas = std::min(s.Bottom, Config.NbLignes - 1);
  for (int c = std::max(s.Left, 0); c <= s.Right && c < kNbQuartsJour; ++c) {
    for (int l = haut; l <= bas; ++l) {
      const std::uint8_t v = !ajout ? 0 : ValeurAjout ? ValeurAjout(l) : 1;
      for (int j = premier; j <= dernier; ++j) PlanningEdite[l].Quarts[j][c] = v;
    }
  }
  EffaceSelections();
  Repeint();
  if (MajEtatSaisie) MajEtatSaisie();
}

void TEditeurPlanning::DebutVueLacunes() {
  // Set before the selections are cleared, because that call repaints the grids at once and they
  // read this flag. FinVueLacunes keeps the same order.
  VueLacunes = 1;
  EffaceSelections();
}

void TEditeurPlanning::FinVueLacunes() {
  VueLacunes = 0;
  EffaceSelections();
}

// Turns a distance in pixels into the start of its quarter hour: with cells 7 wide, 264 is column
// 33, so hour 8 and 495 % 60 = 15, giving "08H15". The end of the last cell would be hour 24 and
// is written "00H00".
std::string TEditeurPlanning::TexteQuartHeure(int x) const {
  const int colonne = x / (LargeurCellule + 1);
  int heure = colonne / 4;
  if (heure > 23) heure = 0;
  const int minute = (colonne * 15) % 60;
  return Format("%02dH%02d", heure, minute);
}

void TEditeurPlanning::MontreBulles() {
  Status->show();
  Status->raise();
}

void TEditeurPlanning::CacheBulles() {
  Status->hide();
  if (BulleValeur != nullptr) BulleValeur->hide();
}

void TEditeurPlanning::SuiviSouris(TGrilleJour* grille, Qt::KeyboardModifiers, int y, int x) {
  Status->show();
  Status->raise();
  if (x < 0 || x > grille->width()) return;
  const int w = LargeurCellule + 1;
  if (SelectionEnCours != 0) {
    // Right is inclusive, so the end time is the start of the following cell: columns 32 to 35
    // show "08H00 09H00".
    FixeTexte(Status, TexteQuartHeure(grille->Selection.Left * w) + " " +
                          TexteQuartHeure((grille->Selection.Right + 1) * w));
    if (BulleValeur != nullptr) BulleValeur->hide();
  } else {
    FixeTexte(Status, TexteQuartHeure(x));
    // Called before the value bubble is measured below, so that a text it sets there counts in the
    // bubble's size.
    if (SuiviValeur) SuiviValeur(grille, x, y);
  }
  Status->adjustSize();
  const int largeur = Status->width();
  const int curseur = grille->x() + x;
  // From column 81 on, the bubble goes to the left of the cursor, so that it does not run off the
  // right edge. With a bubble 60 wide and the cursor at 700, it moves from 760 to 580.
  const int gauche = x / w >= 81 ? curseur - 2 * largeur : curseur + largeur;
  Status->move(gauche, grille->y() + 8);
  if (BulleValeur != nullptr) {
    BulleValeur->adjustSize();
    BulleValeur->move(gauche, grille->y() + 30);
    BulleValeur->raise();
  }
}

// Takes the widest cell that fits. With 96 quarter hours and the grids at x 50, width 8 needs 50 +
// 864 + 6 = 920 pixels and width 7 needs 824, so a page of 850 gets 7. When even 4 is too wide,
// the former width stays and the result is false.
bool TEditeurPlanning::AjusteLargeur(int largeurPage) {
  bool trouve = false;
  // Cells of 10 down to 7 pixels; narrower ones (down to 4) only when those cannot fit, so that
  // the week fits the page area of the main window at its design size.
  for (int w = 10; w >= 4; --w) {
    if (Grille[0]->x() + (w + 1) * kNbQuartsJour + 6 <= largeurPage) {
      LargeurCellule = w;
      trouve = true;
      break;
    }
  }
  Dispose();
  return trouve;
}

// Passes the cell width on to the header and the grids, then stacks everything from top to bottom
// and fixes the editor's own size to match. Setting LargeurCellule alone changes nothing in the
// grids until this has run.
void TEditeurPlanning::Dispose() {
  const int w = LargeurCellule;
  Entete->LargeurColonne = 4 * (w + 1);
  const int largeur = kNbQuartsJour * (w + 1) + 3;
  Entete->setGeometry(kGaucheGrilles, 0, largeur, kHauteurEntete);
  int y = kHauteurEntete + 4;
  for (int j = 0; j < kNbJoursPlanning; ++j) {
    TGrilleJour* g = Grille[j];
    g->LargeurCellule = w;
    g->setFixedSize(g->LargeurTotale(), g->HauteurTotale());
    g->move(kGaucheGrilles, y);
    QLabel* label = LabelJour[j];
    label->adjustSize();
    const int hauteurLabel = label->sizeHint().height();
    label->setGeometry(2, y + (g->HauteurTotale() - hauteurLabel) / 2, kLargeurLabelJour,
                       hauteurLabel);
    // A low grid still takes the minimum step: 12 pixels plus the gap make 17, so the next day
    // starts 24 lower.
    y += std::max(g->HauteurTotale() + kEcartGrilles, kPasMinimumGrilles);
    g->update();
  }
  Entete->update();
  PanelSelection->adjustSize();
  const int largeurPanel = PanelSelection->sizeHint().width();
  // Aligned with the right edge of the grids, using the width its contents ask for.
  PanelSelection->setGeometry(Grille[0]->x() + Grille[0]->width() - largeurPanel, y + 2,
                              largeurPanel, kHauteurPanelSelection);
  setFixedSize(kGaucheGrilles + largeur + 6, y + 2 + kHauteurPanelSelection + 2);
}

// The tests are in order of priority: the gap view shows only empty or filled, then the selection
// hides the value beneath it, then empty cells take the background. CouleurValeur is therefore
// never asked about a 0.
QColor TEditeurPlanning::CouleurCellule(const TGrilleJour* grille, int ligne, int colonne) const {
  const int jour = Jour(grille);
  const std::uint8_t v = Valeur(ligne, jour, colonne);
  if (VueLacunes != 0) {
    return ColorToQColor(v == 0 ? kCouleurLacuneVide : kCouleurLacunePleine);
  }
  if (grille->Selectionnee(colonne, ligne)) return ColorToQColor(kCouleurSelectionPlanning);
  if (v == 0) return ColorToQColor(kCouleurFondPlanning);
  return ColorToQColor(CouleurValeur ? CouleurValeur(ligne, jour, colonne, v)
                                     : kCouleurPlanningDefaut);
}

std::string TEditeurPlanning::TexteCellule(const TGrilleJour* grille, int ligne,
                                           int colonne) const {
  if (!TexteValeur || VueLacunes != 0) return {};
  const int jour = Jour(grille);
  const std::uint8_t v = Valeur(ligne, jour, colonne);
  if (v == 0) return {};
  // Only the first cell of a run carries the text: a value of 3 in columns 8 to 11 is written
  // once, in column 8. A different value next to it starts a new run, and so does column 0.
  if (colonne > 0 && Valeur(ligne, jour, colonne - 1) == v) return {};
  return TexteValeur(ligne, v);
}

void TEditeurPlanning::AppliqueLangue() {
  for (int j = 0; j < kNbJoursPlanning - 1; ++j) {
    // Relies on the ids from Monday to Saturday being consecutive: j = 2 gives 190, "Mercredi",
    // shortened to "Mer".
    FixeTexte(LabelJour[j], Debut(LibellePage(188 + j), 3));
  }
  // Sunday also governs the public holidays.
  FixeTexte(LabelJour[6], Debut(LibellePage(194), 3) + "\n" + MotFerie(LibellePage(97)));
  BtnPaint->SetHint(LibellePage(18));
  BtnErase->SetHint(LibellePage(19));
  BtnCheck->SetHint(LibellePage(217));
  // The labels are centred on their grids by their text height, so new captions call for a new
  // layout.
  Dispose();
}

void TEditeurPlanning::Repeint() {
  for (TGrilleJour* g : Grille) g->repaint();
}

void TEditeurPlanning::Selectionne(TGrilleJour* grille, const TSelectionGrille& selection) {
  grille->Selection = selection;
  grille->repaint();
}

void TEditeurPlanning::GrilleMouseDown(TGrilleJour* grille) {
  const std::string nom = plat::text::FromQString(grille->objectName());
  // Only one grid at a time may hold a selection made with the mouse. The old one is found through
  // GrilleActive, so it must be cleared before the name is replaced.
  if (!GrilleActive.empty() && GrilleActive != nom) EffaceSelectionPrecedente();
  GrilleActive = nom;
  SelectionEnCours = 1;
}

void TEditeurPlanning::GrilleMouseUp(TGrilleJour* grille) {
  // From here on SuiviSouris shows the time under the mouse again, not the bounds of the
  // selection.
  SelectionEnCours = 0;
  grille->repaint();
}

void TEditeurPlanning::GrilleEntree(TGrilleJour*) {
  // This flag covers entering and leaving only; SuiviSouris shows the time bubble on each move
  // whatever its value.
  if (Config.BullesEntreeSortie) MontreBulles();
}

void TEditeurPlanning::GrilleSortie(TGrilleJour*) {
  if (Config.BullesEntreeSortie) CacheBulles();
}

void TEditeurPlanning::MenuGrille(TGrilleJour*, const QPoint& global) {
  // popup returns at once, without waiting for a choice; the entry chosen arrives through the
  // triggered connections made in the constructor. The position must be in screen coordinates.
  PopupMenuGrid->popup(global);
}
