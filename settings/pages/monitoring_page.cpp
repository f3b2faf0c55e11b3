/*
 * Edits one screen of a monitoring record: its label, its layout code and what its cells show, on
 * a small preview. ChargeSaisie copies the stored screen into the label edit, Disposition and
 * CasesSaisie. Mouse, keyboard, menu and layout buttons change these copies, then DessineMosaique
 * redraws the preview and MajEtatSaisie compares the copies with the record. ValideSaisie writes
 * them back once ControleSaisie accepts the label. IdMonitoring and IdEcran must be set before
 * ChargeSaisie: they find the record again after sorting has moved it.
 */
#include "settings/pages/monitoring_page.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>
#include <exception>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/records/camera.h"
#include "suite/records/map.h"
#include "suite/records/record_file.h"
#include "suite/skins.h"
#include "suite/text_helpers.h"
#include "suite/traces.h"
#include "settings/pages/page_steps.h"
#include "settings/pages/page_texts.h"
#include "settings/window/pickers.h"
#include "settings/window/reglage.h"
#include "settings/window/tree.h"

using plat::text::CompareAsciiFold;
using plat::text::FieldText;
using plat::text::Format;
using plat::text::ToQString;
using namespace page_ui;

namespace {

constexpr int kDecalagePickerXEcran = 400;
constexpr int kDecalagePickerYEcran = 140;
constexpr int kLargeurPicto = 44;
constexpr int kHauteurPicto = 29;
// These values carry no alpha byte. QColor built from a QRgb ignores alpha and makes the colour
// opaque, so they can be passed to it as they are.
constexpr QRgb kBlanc = 0xFFFFFF;
constexpr QRgb kArgent = 0xC0C0C0;

// Labels 19 (delete) is read from the language file: other pages' tables give its built-in
// text.
constexpr TTexteDefaut kLibellesMonitoring[] = {
    {60, "Monitoring"},
    {66, "Disposition"},
    {88, "Libell\xE9"},
    {98, "Ok"},
    {238, "Annuler"},
    {294, "Ajouter Cam\xE9ra"},
    {298, "Ajouter Plan"},
};

// The \x escapes are Windows-1252 bytes. An escape takes in all hex digits that follow it, so a
// text with a letter from a to f right after one must be split into two literals.
constexpr TTexteDefaut kMessagesMonitoring[] = {
    {7, "Annuler"},
    {16, "Erreur de lecture des param\xE8tres"},
    {17, "Erreur"},
    {21, "Erreur pendant l'enregistrement des param\xE8tres"},
    {29, "Abandonner les modifications ?"},
    {32, "Modifications"},
    {33, "Enregistrer les modifications ?"},
    {38, "Veuillez renseigner les champs suivants :"},
    {45, "Doublon :"},
    {47, "Ce libell\xE9 est d\xE9j\xE0 utilis\xE9 par une autre cam\xE9ra"},
};

constexpr TTextesPage kTextesMonitoring =
    TextesPage("monitoring", kLibellesMonitoring, kMessagesMonitoring);

// The cells of each layout, as fractions of the preview's width and height.
const std::string kDispositions[kNbCodesDisposition] = {
    "0,0,1/4,1/4; 1/4,0,1/4,1/4; 1/2,0,1/4,1/4; 3/4,0,1/4,1/4; "
    "0,1/4,1/4,1/4; 1/4,1/4,1/4,1/4; 1/2,1/4,1/4,1/4; 3/4,1/4,1/4,1/4; "
    "0,1/2,1/4,1/4; 1/4,1/2,1/4,1/4; 1/2,1/2,1/4,1/4; 3/4,1/2,1/4,1/4; "
    "0,3/4,1/4,1/4; 1/4,3/4,1/4,1/4; 1/2,3/4,1/4,1/4; 3/4,3/4,1/4,1/4;",
    "0,0,1/3,1/3; 1/3,0,1/3,1/3; 2/3,0,1/3,1/3; "
    "0,1/3,1/3,1/3; 1/3,1/3,1/3,1/3; 2/3,1/3,1/3,1/3; "
    "0,2/3,1/3,1/3; 1/3,2/3,1/3,1/3; 2/3,2/3,1/3,1/3;",
    "0,0,1/2,1/2; 1/2,0,1/2,1/2; 0,1/2,1/2,1/2; 1/2,1/2,1/2,1/2;",
    "0,0,1/2,1/2; 1/2,0,1/2,1/2; 0,1/2,1/2,1/2; "
    "1/2,1/2,1/4,1/4; 3/4,1/2,1/4,1/4; 1/2,3/4,1/4,1/4; 3/4,3/4,1/4,1/4;",
    "0,0,2/3,2/3; 0,2/3,1/3,1/3; 1/3,2/3,1/3,1/3; 2/3,2/3,1/3,1/3; 2/3,1/3,1/3,1/3; "
    "2/3,0,1/3,1/3;",
    "0,0,1,1;",
    "0,0,1/2,1/2; 1/2,0,1/4,1/4; 3/4,0,1/4,1/4; 1/2,1/4,1/4,1/4; 3/4,1/4,1/4,1/4; "
    "0,1/2,1/4,1/4; 1/4,1/2,1/4,1/4; 1/2,1/2,1/4,1/4; 3/4,1/2,1/4,1/4; "
    "0,3/4,1/4,1/4; 1/4,3/4,1/4,1/4; 1/2,3/4,1/4,1/4; 3/4,3/4,1/4,1/4;",
    "0,0,3/4,3/4; 0,3/4,1/4,1/4; 1/4,3/4,1/4,1/4; 1/2,3/4,1/4,1/4; 3/4,3/4,1/4,1/4; "
    "3/4,1/2,1/4,1/4; 3/4,1/4,1/4,1/4; 3/4,0,1/4,1/4;",
    "0,0,1,1/2; 0,1/2,1,1/2;",
    "0,0,1,1/2; 0,1/2,1/2,1/2; 1/2,1/2,1/2,1/2;",
    "0,0,1/2,1/4; 1/2,0,1/2,1/4; 0,1/4,1/2,1/4; 1/2,1/4,1/2,1/4; "
    "0,1/2,1/2,1/4; 1/2,1/2,1/2,1/4; 0,3/4,1/2,1/4; 1/2,3/4,1/2,1/4;",
    "0,1/4,1,1/2;",
    "",
    "",
    "0,0,1/2,1/2; 1/2,0,1/2,1/2;",
};

// One coordinate or size of a cell, as a part of the preview. The default is 0/1, so an unread
// value counts as zero and not as a division by zero.
struct TFraction {
  int Numerateur = 0;
  int Denominateur = 1;
  // Integer division truncates: 1/3 gives 33, 2/3 gives 66 and 3/4 gives 75. RectangleCellule
  // makes up for what the thirds lose. A zero denominator gives 0.
  int Pourcent() const { return Denominateur != 0 ? Numerateur * 100 / Denominateur : 0; }
  bool Tiers() const { return Denominateur == 3; }
};

// Accepts a fraction or a whole number: "3/4" gives 3 over 4, while "0" and "1" keep the
// denominator 1. Spaces around either part are trimmed, and a slash with nothing after it also
// counts as over 1.
TFraction LitFraction(const std::string& texte) {
  TFraction f;
  const std::string t = plat::text::Trim(texte);
  const std::size_t barre = t.find('/');
  f.Numerateur = TexteVersEntier(barre == std::string::npos ? t : t.substr(0, barre));
  if (barre != std::string::npos) {
    const std::string d = plat::text::Trim(t.substr(barre + 1));
    f.Denominateur = d.empty() ? 1 : TexteVersEntier(d);
  }
  return f;
}

// A picture of the layout for its radio button: white cells on grey, from the exact
// fractions (the preview's widening of thirds is meant for its own size).
QPixmap PictoDisposition(int code) {
  QPixmap p(kLargeurPicto, kHauteurPicto);
  p.fill(QColor(0x80, 0x80, 0x80));
  QPainter peintre(&p);
  peintre.setPen(QColor(0x40, 0x40, 0x40));
  peintre.setBrush(Qt::white);
  for (int n = 0; n < kNbCellulesEcran; ++n) {
    // Fields are counted from 1, cells from 0. The layout texts end with a semicolon, so the field
    // after the last cell is empty and ends the loop.
    const std::string champ = plat::text::Trim(ExtraitChamp(TexteDisposition(code), ";", n + 1));
    if (champ.empty()) break;
    double v[4];
    for (int i = 0; i < 4; ++i) {
      const TFraction f = LitFraction(ExtraitChamp(champ, ",", i + 1));
      v[i] = f.Denominateur != 0 ? static_cast<double>(f.Numerateur) / f.Denominateur : 0;
    }
    // Both edges are rounded from the exact position, rather than the position and the size
    // separately, so neighbouring cells share an edge. Thirds of 44 pixels give the edges 0, 15,
    // 29 and 44.
    const int l = static_cast<int>(v[0] * kLargeurPicto + 0.5);
    const int t = static_cast<int>(v[1] * kHauteurPicto + 0.5);
    const int r = static_cast<int>((v[0] + v[2]) * kLargeurPicto + 0.5);
    const int b = static_cast<int>((v[1] + v[3]) * kHauteurPicto + 0.5);
    // An outlined rectangle covers one pixel more than the width and height given to drawRect.
    // Taking one off keeps the outline within the cell and the last cell within the picture.
    peintre.drawRect(l, t, r - l - 1, b - t - 1);
  }
  return p;
}

// A picture that checks its radio button when clicked.
class TImageDispo : public QLabel {
 public:
  // The action is passed in, so the picture knows nothing of its radio button. The page gives it a
  // call to the button's click().
  TImageDispo(QWidget* parent, std::function<void()> clic)
      : QLabel(parent), clic_(std::move(clic)) {}

 protected:
  void mousePressEvent(QMouseEvent*) override {
    if (clic_) clic_();
  }

 private:
  std::function<void()> clic_;
};

}  // namespace

const TTextesPage* TextesPageMonitoring() {
  return &kTextesMonitoring;
}

// Returns a reference, so a code out of range needs an empty string that outlives the call.
// Callers then find no first cell: the preview shows nothing and the small picture stays grey.
const std::string& TexteDisposition(int code) {
  static const std::string vide;
  return code >= 0 && code < kNbCodesDisposition ? kDispositions[code] : vide;
}

// Buttons are numbered from 1 and codes from 0, but the two do not run in parallel to the end:
// buttons 1 to 12 stand for codes 0 to 11, and button 13 for code 14. Anything else gives -1.
// BoutonCodeDisposition is the inverse, and both must change together.
int CodeBoutonDisposition(int n) {
  if (n >= 1 && n <= 12) return n - 1;
  return n == 13 ? 14 : -1;
}

// A stored code without a button, such as 12 or 13, gives -1. ChargeSaisie then leaves all the
// radio buttons unchecked but keeps the code.
int BoutonCodeDisposition(int code) {
  if (code >= 0 && code <= 11) return code + 1;
  return code == 14 ? 13 : -1;
}

// Computes the place of cell n, counted from 0, in a preview of w by h pixels. Returns false, with
// the rectangle untouched, when n is out of range or the layout has no such cell. DessineMosaique
// relies on this to know where a layout ends.
bool RectangleCellule(int code, int n, int w, int h, QRect& rectangle) {
  if (n < 0 || n >= kNbCellulesEcran) return false;
  const std::string champ = plat::text::Trim(ExtraitChamp(TexteDisposition(code), ";", n + 1));
  if (champ.empty()) return false;
  TFraction f[4];
  for (int i = 0; i < 4; ++i) f[i] = LitFraction(ExtraitChamp(champ, ",", i + 1));
  const TFraction& x = f[0];
  const TFraction& y = f[1];
  const TFraction& l = f[2];
  const TFraction& ht = f[3];
  const int gauche = x.Pourcent() * w / 100;
  const int haut = y.Pourcent() * h / 100;
  const int largeur = w * l.Pourcent() / 100;
  const int hauteur = h * ht.Pourcent() / 100;
  // Thirds computed from 33 % and 66 % would leave a gap: they are widened by their numerator.
  const int aL = x.Tiers() && x.Pourcent() >= 1 ? 2 * x.Numerateur : 0;
  // For a width of 600, a cell at 1/3 starts at 198 + 2 = 200 and one at 2/3 at 396 + 4 = 400. The
  // percentage test leaves a cell at 0 in place.
  const int aT = y.Tiers() && y.Pourcent() >= 1 ? 2 * y.Numerateur : 0;
  // Only sizes of two thirds or more grow. In the layout with one large cell, k is 2 for that
  // cell, so at a width of 600 it becomes 396 + 2 * 2 = 400 wide and reaches the column that
  // starts at 400.
  const int aW = l.Tiers() && l.Numerateur >= 2 ? 2 : 0;
  const int aH = ht.Tiers() && ht.Numerateur >= 2 ? 1 : 0;
  const int k = ht.Numerateur;
  rectangle = QRect(gauche + aL * k, haut + aT * k, largeur + aW * k, hauteur + aH * k);
  return true;
}

// --- Cell panels -----------------------------------------------------------------------

TPanelCellule::TPanelCellule(QWidget* parent, int tag) : QLabel(parent), Tag(tag) {
  setObjectName(ToQString("Panel" + std::to_string(tag)));
  setAlignment(Qt::AlignCenter);
  setWordWrap(true);
  setFrameShape(QFrame::Box);
  // Without this the label would not paint its own background, and the palette colour set by
  // FixeCouleur, which marks the selected cell, would not show.
  setAutoFillBackground(true);
  FixeCouleur(QColor(kBlanc));
}

// The text colour is set along with the background, so the label stays black whatever palette the
// panel inherits.
void TPanelCellule::FixeCouleur(QColor couleur) {
  QPalette p = palette();
  p.setColor(QPalette::Window, couleur);
  p.setColor(QPalette::WindowText, Qt::black);
  setPalette(p);
}

// The base handler is not called: it would ignore the event and let it go on to the parent panel.
// A handler that is not set is simply skipped.
void TPanelCellule::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) OnMouseDown(this, event);
}

void TPanelCellule::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) OnMouseMove(this, event);
}

void TPanelCellule::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(this, event);
}

// Qt's default handler for a double click calls mousePressEvent. Overriding it keeps the second
// press of a double click from arriving as an ordinary press.
void TPanelCellule::mouseDoubleClickEvent(QMouseEvent*) {
  if (OnDblClick) OnDblClick(this);
}

// --- Page ------------------------------------------------------------------------------

TFormMonitoring::TFormMonitoring(QWidget* owner) : TPageSaisie(owner) {
  EnregistreTextesPage(&kTextesMonitoring);
  setObjectName("FormMonitoring");
  SetCaption("Monitoring");
  FixeTexte(LabelForm, "Monitoring");
  QWidget* p = PanelSaisie;

  LabelLibelle = NouveauLabel(p, "LabelLibelle", "Libell\xE9");
  EditLibelle = NouvelEdit(p, "EditLibelle", static_cast<int>(kLongueurLibelleEcran));
  EditLibelle->setFixedWidth(200);

  PanelMosaique = new QWidget(p);
  PanelMosaique->setObjectName("PanelMosaique");
  PanelMosaique->setFixedSize(kLargeurMosaique, kHauteurMosaique);
  PanelMosaique->setAutoFillBackground(true);
  QPalette gris = PanelMosaique->palette();
  gris.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
  PanelMosaique->setPalette(gris);
  // One panel is created per possible cell and kept for the life of the page. Layout changes just
  // move, show or hide them. Tag is the index + 1, so handlers subtract 1 to reach CasesSaisie.
  for (int i = 0; i < kNbCellulesEcran; ++i) {
    Cellules[i] = new TPanelCellule(PanelMosaique, i + 1);
    Cellules[i]->hide();
    Cellules[i]->OnMouseDown = [this](TPanelCellule* c, QMouseEvent* e) { CellMouseDown(c, e); };
    Cellules[i]->OnMouseMove = [this](TPanelCellule* c, QMouseEvent* e) { CellMouseMove(c, e); };
    Cellules[i]->OnMouseUp = [this](TPanelCellule* c, QMouseEvent* e) { CellMouseUp(c, e); };
    Cellules[i]->OnDblClick = [this](TPanelCellule* c) { CellDblClick(c); };
  }

  PanelDisposition = NouveauPanel(p, "PanelDisposition");
  PanelDisposition->setFocusPolicy(Qt::ClickFocus);
  {
    auto* g = new QGridLayout(PanelDisposition);
    g->setContentsMargins(8, 6, 8, 6);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(6);
    LabelPanelDisposition = NouveauLabel(PanelDisposition, "LabelPanelDisposition", "");
    QFont gras = LabelPanelDisposition->font();
    gras.setBold(true);
    LabelPanelDisposition->setFont(gras);
    g->addWidget(LabelPanelDisposition, 0, 0, 1, 2);
    for (int n = 1; n <= kNbBoutonsDisposition; ++n) {
      const std::string nomRadio = Format("rbDispo%02d", n);
      const std::string nomImage = n <= 12 ? Format("ImageDispo%02d", n) : std::string("Image1");
      QRadioButton* r = NouveauRadio(PanelDisposition, nomRadio.c_str(), "");
      // The picture clicks the button instead of checking it, because click() also emits clicked,
      // the signal that applies the layout.
      auto* image = new TImageDispo(PanelDisposition, [r] { r->click(); });
      image->setObjectName(ToQString(nomImage));
      image->setPixmap(PictoDisposition(CodeBoutonDisposition(n)));
      image->setFixedSize(kLargeurPicto, kHauteurPicto);
      rbDispo[n - 1] = r;
      ImageDispo[n - 1] = image;
      // Each radio button beside its picture, two per row.
      auto* paire = new QHBoxLayout;
      paire->setSpacing(4);
      paire->addWidget(r);
      paire->addWidget(image);
      paire->addStretch(1);
      // Row 0 holds the title. Button 1 goes to row 1, column 0, button 2 to row 1, column 1, and
      // button 13 to row 7, column 0, which leaves row 8 to take the spare height.
      g->addLayout(paire, 1 + (n - 1) / 2, (n - 1) % 2);
      // The clicked signal is not emitted by setChecked, so ChargeSaisie can check a button
      // without ChoisitDisposition running in the middle of loading.
      connect(r, &QRadioButton::clicked, this, [this, n] { ChoisitDisposition(n); });
    }
    g->setRowStretch(8, 1);
  }

  PopupMenuCases = new QMenu(this);
  PopupMenuCases->setObjectName("PopupMenuCases");
  MenuAjtCam = PopupMenuCases->addAction(QString());
  MenuAjtCam->setObjectName("MenuAjtCam");
  MenuAjtPlan = PopupMenuCases->addAction(QString());
  MenuAjtPlan->setObjectName("MenuAjtPlan");
  MenuSupprimer = PopupMenuCases->addAction(QString());
  MenuSupprimer->setObjectName("MenuSupprimer");
  connect(MenuAjtCam, &QAction::triggered, this, [this] { AjouteCamera(); });
  connect(MenuAjtPlan, &QAction::triggered, this, [this] { AjoutePlan(); });
  connect(MenuSupprimer, &QAction::triggered, this, [this] { SupprimeCase(); });

  auto* colonne = new QVBoxLayout(p);
  colonne->setContentsMargins(10, 8, 10, 8);
  colonne->setSpacing(8);
  auto* ligneLibelle = new QHBoxLayout;
  ligneLibelle->addWidget(LabelLibelle);
  ligneLibelle->addWidget(EditLibelle);
  ligneLibelle->addStretch(1);
  colonne->addLayout(ligneLibelle);
  auto* corps = new QHBoxLayout;
  corps->setSpacing(10);
  corps->addWidget(PanelMosaique, 0, Qt::AlignTop);
  corps->addWidget(PanelDisposition, 1, Qt::AlignTop);
  colonne->addLayout(corps);
  colonne->addStretch(1);

  // The label has no handler of its own: a change of its text goes through the same comparison
  // with the record as the cells and the layout.
  connect(EditLibelle, &QLineEdit::textChanged, this, [this] { MajEtatSaisie(); });
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
}

void TFormMonitoring::FormCreate() {
  GlisserArme = GlisserEnCours = DoubleClic = false;
  AppliqueSkinFormulaireOnglets(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons,
                                PanelDisposition);
  AppliqueLangue();
}

// Sets the texts that depend on the language, replacing those given in the constructor. The menu
// entries are created without text and get theirs here.
void TFormMonitoring::AppliqueLangue() {
  SetCaption(LibellePage(60));
  FixeTexte(LabelForm, LibellePage(60));
  FixeTexte(LabelLibelle, LibellePage(88));
  FixeTexte(LabelPanelDisposition, LibellePage(66));
  MenuAjtCam->setText(ToQString(LibellePage(294)));
  MenuAjtPlan->setText(ToQString(LibellePage(298)));
  MenuSupprimer->setText(ToQString(LibellePage(19)));
  ButtonOk->SetCaption(LibellePage(98));
  ButtonCancel->SetCaption(LibellePage(238));
}

void TFormMonitoring::FormClose(plat::CloseAction& action) {
  action = plat::CloseAction::Free;
}

// --- Loading ---------------------------------------------------------------------------

bool TFormMonitoring::ChargeSaisie() {
  bool resultat = true;
  // The panel is disabled while its fields are filled. It is enabled again after the catch block,
  // so a failed load does not leave the page locked.
  PanelFenetreSaisie->setEnabled(false);
  LibelleModifie = 0;
  GlisserArme = GlisserEnCours = DoubleClic = false;
  // The selection belongs to the screen shown before. At -1 the cell actions do nothing until a
  // cell is pressed.
  CaseSelectionnee = -1;
  IndexSite = IndexMonitoring(static_cast<std::uint32_t>(IdMonitoring));
  // A screen is looked up only when the site is at position 0. In other cases IndexEcranPage is
  // -1, which MajEtatSaisie takes as nothing to modify and ValideSaisie as nothing to store.
  IndexEcranPage = IndexSite == 0 ? IndexEcran(static_cast<std::uint32_t>(IdEcran)) : -1;
  try {
    // A site or screen that is not found shows an empty screen and stores nothing.
    const TParamEcran vide{};
    const TParamEcran& e = IndexEcranPage >= 0
                               ? TableMonitorings.ParamMonitorings[IndexSite].Ecrans[IndexEcranPage]
                               : vide;
    FixeTexte(LabelVoieNom, FieldText(e.Libelle));
    FixeTexte(EditLibelle, FieldText(e.Libelle));
    Disposition = e.Disposition;
    const int bouton = BoutonCodeDisposition(Disposition);
    for (int n = 1; n <= kNbBoutonsDisposition; ++n) {
      // Unchecking the checked one leaves the group without a choice (an unknown code).
      rbDispo[n - 1]->setAutoExclusive(false);
      rbDispo[n - 1]->setChecked(n == bouton);
      rbDispo[n - 1]->setAutoExclusive(true);
    }
    // Copies the cells by value, so edits stay out of the shared table and reloading is enough to
    // undo them.
    std::memcpy(CasesSaisie, e.Cellules, sizeof CasesSaisie);
    DessineMosaique();
  } catch (const std::exception&) {
    SignaleErreurLecture();
    resultat = false;
  }
  PanelFenetreSaisie->setEnabled(true);
  MajEtatSaisie();
  return resultat;
}

// --- Preview ---------------------------------------------------------------------------

void TFormMonitoring::DessineMosaique() {
  const int w = PanelMosaique->width();
  const int h = PanelMosaique->height();
  // The index is shared by both loops: the first stops at the first cell the layout lacks, and the
  // second hides the panels from there on. Contents of hidden cells stay in CasesSaisie, so going
  // from 16 cells to 4 and back shows them again.
  int n = 0;
  QRect r;
  for (; n < kNbCellulesEcran && RectangleCellule(Disposition, n, w, h, r); ++n) {
    TPanelCellule* c = Cellules[n];
    c->setGeometry(r);
    c->FixeCouleur(QColor(n == CaseSelectionnee ? kArgent : kBlanc));
    std::string texte;
    const TCelluleEcran& cellule = CasesSaisie[n];
    // Id 0 means no camera in the cell, and a negative index means the camera is no longer in the
    // table. In both cases the text stays empty instead of reading outside the table.
    if (const int cam = IndexCamera(cellule.IdCamera); cellule.IdCamera != 0 && cam >= 0) {
      texte = FieldText(TableCameras.ParamCameras[cam].Libelle);
    }
    // Comes after the camera, so the map's label is the one shown if a cell holds both ids.
    if (const int plan = IndexPlan(cellule.IdPlan); cellule.IdPlan != 0 && plan >= 0) {
      texte = FieldText(TablePlans.ParamPlans[plan].Libelle);
    }
    c->setText(ToQString(texte));
    c->show();
  }
  for (; n < kNbCellulesEcran; ++n) Cellules[n]->hide();
}

// --- Modified state --------------------------------------------------------------------

void TFormMonitoring::MajEtatSaisie() {
  if (!Saisie()) return;
  bool modifie = false;
  // Without a stored screen there is nothing to compare with, so the page counts as unmodified and
  // ValideSaisie returns at once.
  if (IndexEcranPage >= 0) {
    const TParamEcran& e = TableMonitorings.ParamMonitorings[IndexSite].Ecrans[IndexEcranPage];
    if (Texte(EditLibelle) != FieldText(e.Libelle)) {
      modifie = true;
      // This flag tells ValideSaisie to sort the screens again. It is not cleared here when the
      // old text is typed back; loading or storing clears it.
      LibelleModifie = 1;
    }
    if (Disposition != e.Disposition) modifie = true;
    // The loop stops at the first difference. It covers all the cells, including those the current
    // layout hides.
    for (int i = 0; i < kNbCellulesEcran && !modifie; ++i) {
      modifie = CasesSaisie[i].IdEnregistreur != e.Cellules[i].IdEnregistreur ||
                CasesSaisie[i].IdCamera != e.Cellules[i].IdCamera ||
                CasesSaisie[i].IdPlan != e.Cellules[i].IdPlan;
    }
  }
  Modifie = modifie ? 1 : 0;
  MontreBoutons(Modifie != 0);
}

// --- Cells -----------------------------------------------------------------------------

void TFormMonitoring::ChoisitDisposition(int bouton) {
  // The cells are left as they are, so choosing a layout never loses a camera or a map.
  const int code = CodeBoutonDisposition(bouton);
  if (code < 0) return;
  Disposition = code;
  DessineMosaique();
  MajEtatSaisie();
}

// Recolours just the two panels concerned, without a full redraw. An index of -1 clears the
// selection, and the range tests keep it from being used on the panel array.
void TFormMonitoring::Selectionne(int index) {
  if (CaseSelectionnee >= 0 && CaseSelectionnee < kNbCellulesEcran) {
    Cellules[CaseSelectionnee]->FixeCouleur(QColor(kBlanc));
  }
  CaseSelectionnee = index;
  if (index >= 0 && index < kNbCellulesEcran) Cellules[index]->FixeCouleur(QColor(kArgent));
}

// The pickers open at a fixed offset from the settings window or, when there is none, from the
// window that holds this page.
QPoint TFormMonitoring::PositionPicker() const {
  const QWidget* fenetre = FormReglage != nullptr ? static_cast<const QWidget*>(FormReglage)
                                                  : window();
  return {fenetre->x() + kDecalagePickerXEcran, fenetre->y() + kDecalagePickerYEcran};
}

void TFormMonitoring::AjouteCamera() {
  if (CaseSelectionnee < 0) return;
  // The picker returns its choice through the shared ObjetsSelectionnes, not through ShowModal.
  // The list is reset first, so that an earlier choice is not taken for this one.
  VideObjetsSelectionnes();
  TFormListeCams* picker = plat::NewForm<TFormListeCams>(this);
  picker->FormAppelant = this;
  const QPoint position = PositionPicker();
  picker->PosX = position.x();
  picker->PosY = position.y();
  picker->AfficheVoies = true;
  picker->AfficheCameras = false;
  // With a single choice, reading entry 0 below is enough.
  picker->MultiSelection = false;
  picker->ShowModal();  // the picker frees itself
  const TObjetSelectionne& choix = ObjetsSelectionnes[0];
  // Either id is enough for a choice. When both are 0, as after closing the picker without
  // choosing, the cell keeps its content.
  if (choix.IdCamera != 0 || choix.IdEnregistreur != 0) {
    PlaceCameraCellule(CasesSaisie, CaseSelectionnee, static_cast<std::uint32_t>(choix.IdEnregistreur),
                       static_cast<std::uint32_t>(choix.IdCamera));
  }
  DessineMosaique();
  MajEtatSaisie();
}

void TFormMonitoring::AjoutePlan() {
  if (CaseSelectionnee < 0) return;
  // Set to 0 before the picker opens, so that a value still at 0 afterwards means no map was
  // chosen and the cell stays as it was.
  ObjetsSelectionnes[0].IdPlan = 0;
  TFormListePlans* picker = plat::NewForm<TFormListePlans>(this);
  picker->FormAppelant = this;
  const QPoint position = PositionPicker();
  picker->PosX = position.x();
  picker->PosY = position.y();
  picker->ShowModal();  // the picker frees itself
  if (ObjetsSelectionnes[0].IdPlan != 0) {
    PlacePlanCellule(CasesSaisie, CaseSelectionnee,
                     static_cast<std::uint32_t>(ObjetsSelectionnes[0].IdPlan));
  }
  DessineMosaique();
  MajEtatSaisie();
}

// Reached from the context menu and from the Delete key. Without a selected cell it does nothing.
void TFormMonitoring::SupprimeCase() {
  if (CaseSelectionnee < 0) return;
  VideCellule(CasesSaisie, CaseSelectionnee);
  DessineMosaique();
  MajEtatSaisie();
}

// Swaps the contents of the selected cell and the cell at index. All three ids travel together, so
// dropping on an empty cell amounts to a move. The selected cell is the dragged one, since
// CellMouseDown selects what it presses.
void TFormMonitoring::EchangeCases(int index) {
  if (index < 0 || index >= kNbCellulesEcran || CaseSelectionnee < 0 ||
      CaseSelectionnee >= kNbCellulesEcran || index == CaseSelectionnee) {
    return;
  }
  TCelluleEcran& a = CasesSaisie[CaseSelectionnee];
  TCelluleEcran& b = CasesSaisie[index];
  // Field by field through copies: the record fields are packed (no references to them).
  const std::uint32_t enregistreur = a.IdEnregistreur;
  const std::uint32_t camera = a.IdCamera;
  const std::uint32_t plan = a.IdPlan;
  a.IdEnregistreur = b.IdEnregistreur;
  a.IdCamera = b.IdCamera;
  a.IdPlan = b.IdPlan;
  b.IdEnregistreur = enregistreur;
  b.IdCamera = camera;
  b.IdPlan = plan;
}

void TFormMonitoring::CellMouseDown(TPanelCellule* cellule, QMouseEvent* event) {
  // While the double click flag is still set, a press just clears the flags: it neither selects a
  // cell nor prepares a drag.
  if (DoubleClic) {
    GlisserArme = DoubleClic = false;
    return;
  }
  GlisserArme = event->button() == Qt::LeftButton;
  GlisserEnCours = false;
  // Kept in global coordinates, so the distance in CellMouseMove does not depend on which cell
  // reports the move.
  DebutGlisser = event->globalPosition().toPoint();
  Selectionne(cellule->Tag - 1);
  // The cell is selected before the menu opens, because the menu's actions work on
  // CaseSelectionnee.
  if (event->button() == Qt::RightButton) PopupMenuCases->popup(event->globalPosition().toPoint());
}

void TFormMonitoring::CellMouseMove(TPanelCellule* cellule, QMouseEvent* event) {
  if (!GlisserArme || GlisserEnCours) return;
  // A drag starts only past the system's threshold, so a slightly shaky click stays a click. With
  // a threshold of 10, moving 6 right and 4 down is enough, as the two are added.
  if ((event->globalPosition().toPoint() - DebutGlisser).manhattanLength() >=
      QApplication::startDragDistance()) {
    GlisserEnCours = true;
    cellule->setCursor(Qt::DragMoveCursor);
  }
}

void TFormMonitoring::CellMouseUp(TPanelCellule* cellule, QMouseEvent* event) {
  if (GlisserEnCours) {
    cellule->unsetCursor();
    // Qt keeps sending mouse events to the cell that was pressed, so cellule is the source of the
    // drag even when the button is released elsewhere. The target is found by position, in the
    // panel's coordinates, which are those of the cells' geometry.
    const QPoint ici = PanelMosaique->mapFromGlobal(event->globalPosition().toPoint());
    TPanelCellule* cible = nullptr;
    for (TPanelCellule* c : Cellules) {
      if (!c->isHidden() && c->geometry().contains(ici)) {
        cible = c;
        break;
      }
    }
    // A drop on the dragged cell itself, or outside the cells, changes nothing.
    if (cible != nullptr && cible != cellule) {
      EchangeCases(cible->Tag - 1);
      DessineMosaique();
      MajEtatSaisie();
    }
  } else if (event->button() == Qt::LeftButton && !EditLibelle->hasFocus()) {
    // Keys then act on the cells (Delete empties the selected one).
    PanelDisposition->setFocus();
  }
  // Every release ends the gesture, whether or not it swapped anything, so no flag carries over to
  // the next press.
  GlisserArme = GlisserEnCours = DoubleClic = false;
}

void TFormMonitoring::CellDblClick(TPanelCellule* cellule) {
  DoubleClic = true;
  // The drag is disarmed before AjouteCamera, which returns only after the modal picker closes.
  // Otherwise a later mouse move could start a drag from the old press point.
  GlisserArme = false;
  Selectionne(cellule->Tag - 1);
  AjouteCamera();
}

void TFormMonitoring::keyPressEvent(QKeyEvent* event) {
  // The focus test keeps Delete for editing text while the label has the focus. Other keys go on
  // to the base page.
  if (event->key() == Qt::Key_Delete && QApplication::focusWidget() != EditLibelle) {
    SupprimeCase();
    return;
  }
  TPageSaisie::keyPressEvent(event);
}

// --- Checks and storing ----------------------------------------------------------------

bool TFormMonitoring::ControleSaisie() {
  // The trimmed label is put back in the edit, so what is checked is also what ValideSaisie
  // stores.
  const std::string libelle = plat::text::Trim(Texte(EditLibelle));
  FixeTexte(EditLibelle, libelle);
  std::string erreur;
  bool doublon = false;
  if (IndexSite >= 0) {
    const TParamMonitoring& m = TableMonitorings.ParamMonitorings[IndexSite];
    for (int i = 0; i < Borne(m.NbEcrans, kNbMaxEcrans); ++i) {
      // The screen being edited is skipped by its id, so keeping its own label is not a duplicate.
      if (m.Ecrans[i].IdEcran == static_cast<std::uint32_t>(IdEcran)) continue;
      // The comparison ignores ASCII case: with a screen named "Hall" on the site, " hall " is
      // refused once trimmed.
      if (CompareAsciiFold(FieldText(m.Ecrans[i].Libelle), libelle) == 0) {
        erreur = MessagePage(47);
        doublon = true;
        break;
      }
    }
  }
  // The missing-field text is added only when no duplicate was found, so the message box has one
  // heading and one matching reason.
  if (!doublon && libelle.empty()) erreur += Texte(LabelLibelle) + "\r\n";
  if (erreur.empty()) return true;
  plat::dialogs::ShowMessage((doublon ? MessagePage(45) : MessagePage(38)) + "\r\n\r\n" + erreur,
                             MessagePage(17), plat::dialogs::MB_OK);
  return false;
}

// Returns true when the caller may go on: nothing was modified, the user declined to store, the
// screen no longer exists, or it was stored. Returns false when the label is refused or storing
// throws.
bool TFormMonitoring::ValideSaisie(bool bDemande) {
  if (Modifie == 0) return true;
  if (!ControleSaisie()) return false;
  if (!AccepteEnregistrement(bDemande, Modifie)) return true;
  // The positions are looked up again by id before writing, as those found at loading may no
  // longer be right.
  IndexSite = IndexMonitoring(static_cast<std::uint32_t>(IdMonitoring));
  IndexEcranPage = IndexSite == 0 ? IndexEcran(static_cast<std::uint32_t>(IdEcran)) : -1;
  if (IndexEcranPage < 0) return true;  // the screen is gone
  bool resultat = true;
  try {
    StockeEcran(TableMonitorings.ParamMonitorings[IndexSite].Ecrans[IndexEcranPage],
                Texte(EditLibelle), Disposition, CasesSaisie);
  } catch (const std::exception&) {
    SignaleErreurEnregistrement();
    resultat = false;
  }
  if (LibelleModifie != 0) {
    // The screens are kept sorted by label: the screen may have moved.
    TriEcrans();
    // Must follow the sort and come before MajEtatSaisie: IndexEcranPage may now point at another
    // screen, and the comparison would be made with the wrong record. Reloading finds the new
    // position by id and also clears the selected cell.
    ChargeSaisie();
    // Starts the tree's timer, since the screen's label and its place among the others may have
    // changed.
    if (FormReglage != nullptr) ArbreReglage(FormReglage)->TimerArbre->start();
    LibelleModifie = 0;
  }
  MajEtatSaisie();
  ConfigModifiee = true;
  return resultat;
}

void TFormMonitoring::ButtonOkClick() {
  // Takes the focus away from the label edit before the values are checked and stored.
  setFocus();
  // An unmodified page also returns true, so SauveTempo is then called as well. A refused label or
  // a failed store stops before it.
  if (ValideSaisie(false) && FormReglage != nullptr) FormReglage->SauveTempo();
}

void TFormMonitoring::ButtonCancelClick() {
  // Reloading is the whole undo: the label, layout and cells are taken again from the stored
  // record, which the edits have not touched.
  if (AccepteAbandon()) ChargeSaisie();
}
