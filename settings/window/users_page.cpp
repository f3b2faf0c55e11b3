/*
 * Edits one user record of TableUtilisateurs: login, password, nine option boxes and the rights
 * per camera. ChargeSaisie copies the record into the widgets and into DroitsPage, the edit
 * handlers end in MajEtatSaisie, which compares the page with the record and shows Ok and Cancel
 * when they differ, and ValideSaisie writes the page back. Grid row r goes with DroitsPage[r - 1],
 * row 0 being the titles; cells are changed first and LitGrille then copies them into DroitsPage.
 * While PanelFenetreSaisie is disabled a load is running, and the change handlers have no effect
 * on the state.
 */
#include "settings/window/users_page.h"

#include <strings.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/passwords.h"
#include "suite/records/camera.h"
#include "suite/records/record_file.h"
#include "suite/skins.h"
#include "suite/text_helpers.h"
#include "suite/traces.h"
#include "settings/window/language.h"
#include "settings/window/main_window.h"
#include "settings/window/page_dispatcher.h"
#include "settings/window/pickers.h"
#include "settings/window/tree.h"

using plat::dialogs::IDYES;
using plat::dialogs::MB_OK;
using plat::dialogs::MB_YESNO;
using plat::text::FieldText;
using plat::text::FromQString;
using plat::text::ToQString;

namespace {

// Label numbers start at 1: L(85) reads Libelles[84]. There is no range check, so 0 is not a valid
// number.
const std::string& L(int n) {
  return Libelles[n - 1];
}
// Same numbering from 1 for the messages: M(18) reads Messages[17].
const std::string& M(int n) {
  return Messages[n - 1];
}

// The titles of the rights grid's columns (label, address and the six rights).
const std::string* TitresDroits() {
  // Static so that the returned pointer outlives the call; it is refilled each time so that the
  // titles follow the language loaded at that moment.
  static std::string titres[8];
  const std::string courants[8] = {L(89), L(88), L(129), L(130), L(104), L(12), L(271), L(241)};
  for (int c = 0; c < 8; ++c) titres[c] = courants[c];
  return titres;
}

// Clear-text passwords do not outlive their use.
void Efface(void* p, std::size_t n) {
  // A plain memset on memory that is not read again may be removed by the optimiser;
  // explicit_bzero is not.
  explicit_bzero(p, n);
}

// Decrypts the record's password. The local buffer is erased here, but the returned string is
// still clear text: each caller erases it after use.
std::string MotDePasseClair(const TParamUtilisateur& u) {
  char clair[kTailleChampMotDePasse];
  DechiffreMotDePasse(u.MotDePasse, clair);
  // strnlen limits the read to the field when the decrypted text fills it without a terminator.
  std::string texte(clair, strnlen(clair, sizeof clair));
  Efface(clair, sizeof clair);
  return texte;
}

// The count comes from the table and is limited before use, so a loop over it stays inside
// ParamUtilisateurs: -3 gives 0.
int NbUtilisateursLus() {
  return std::clamp<int>(TableUtilisateurs.NbUtilisateurs, 0, kNbMaxUtilisateurs);
}

// Id 0 marks an unused entry. The upper limit rejects what a negative number becomes once
// unsigned: a cell reading -1 gives 0xFFFFFFFF.
bool CameraExiste(std::uint32_t id) {
  return id > 0 && id <= 0x7FFFFFFFu && IndexCamera(id) >= 0;
}

// Right k (0 to 5) belongs to grid column k + 2. This order must stay the same as in FixeDroit and
// in the titles, or a tick would change another right.
std::uint8_t Droit(const TDroitCamera& d, int k) {
  const std::uint8_t droits[6] = {d.Live, d.Lecture, d.Ptz, d.Son, d.Enregistrement, d.Presets};
  return droits[k];
}

// The writing side of Droit, in the same order; the default branch takes k = 5.
void FixeDroit(TDroitCamera& d, int k, std::uint8_t v) {
  switch (k) {
    case 0:
      d.Live = v;
      break;
    case 1:
      d.Lecture = v;
      break;
    case 2:
      d.Ptz = v;
      break;
    case 3:
      d.Son = v;
      break;
    case 4:
      d.Enregistrement = v;
      break;
    default:
      d.Presets = v;
      break;
  }
}

// A camera newly added to a user starts with its six rights granted.
TDroitCamera EntreeComplete(std::uint32_t idCamera) {
  TDroitCamera d{};
  d.IdCamera = idCamera;
  for (int k = 0; k < 6; ++k) FixeDroit(d, k, 1);
  return d;
}

// Compares the raw bytes field by field, so padding plays no part. A stored 2 and a 1 count as
// different, although the grid draws both as ticked.
bool MemesDroits(const TDroitCamera& a, const TDroitCamera& b) {
  if (a.IdCamera != b.IdCamera) return false;
  for (int k = 0; k < 6; ++k) {
    if (Droit(a, k) != Droit(b, k)) return false;
  }
  return true;
}

QLabel* NouveauLabel(QWidget* parent, const char* nom, const char* texte) {
  auto* label = new QLabel(ToQString(texte), parent);
  label->setObjectName(nom);
  // Keeps Qt from interpreting a text that looks like markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

TQSBouton* NouveauBouton(QWidget* parent, const char* nom, const char* texte, int largeur) {
  auto* bouton = new TQSBouton(parent);
  bouton->setObjectName(nom);
  bouton->SetCaption(texte);
  bouton->resize(largeur, 25);
  return bouton;
}

// Draws the right cells as check boxes and the title row as a header.
class DelegueDroits : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // The real headers are hidden, so row 0 stands in for them and is painted entirely here,
    // without selection colour.
    if (index.row() == 0) {
      painter->fillRect(option.rect, QColor(0xE4, 0xE4, 0xE4));
      painter->setPen(QColor(0x90, 0x90, 0x90));
      painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
      painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
      QFont gras = option.font;
      gras.setBold(true);
      painter->setFont(gras);
      painter->setPen(Qt::black);
      painter->drawText(option.rect.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                        index.data().toString());
      return;
    }
    // Only columns 2 to 7 hold rights; the label, the address and the id are drawn as ordinary
    // text.
    if (index.column() < 2 || index.column() > 7) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    bool nombre = false;
    // An empty or non-numeric cell leaves nombre false and shows an unticked box.
    const int valeur = index.data().toString().trimmed().toInt(&nombre);
    // The cell's own drawing (selection colour), then the check-box frame over its text at
    // the cell's left, where the frame of a 60-pixel cell moved 22 pixels to the left falls,
    // whatever the column's width.
    QStyleOptionViewItem vide = option;
    initStyleOption(&vide, index);
    // initStyleOption has just copied the cell's text; left in place, its "0" or "1" would be
    // drawn under the box.
    vide.text.clear();
    QStyle* style = vide.widget != nullptr ? vide.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &vide, painter, vide.widget);
    QStyleOptionButton caseACocher;
    // Half the side is 6 in integer arithmetic: in a row 20 pixels high starting at 0 the centre
    // is 9, so the box covers pixels 3 to 15.
    const int cote = 13;
    caseACocher.rect = QRect(option.rect.left() + kRetraitCaseDroit,
                             option.rect.center().y() - cote / 2, cote, cote);
    caseACocher.state =
        QStyle::State_Enabled | ((nombre && valeur != 0) ? QStyle::State_On : QStyle::State_Off);
    style->drawControl(QStyle::CE_CheckBox, &caseACocher, painter, vide.widget);
  }
};

}  // namespace

// Creates the widgets, connects them and ends with an empty grid. No user is loaded here:
// IdUtilisateur has to be set and ChargeSaisie called.
TFormUtilisateur::TFormUtilisateur(QWidget* owner) : plat::Form(owner) {
  setObjectName("FormUtilisateur");
  setWindowFlag(Qt::FramelessWindowHint, true);
  SetCaption("Utilisateurs");
  QFont police("Arial");
  police.setPixelSize(12);
  setFont(police);
  resize(760, 500);

  PanelFenetreSaisie = new TPanel(this);
  PanelFenetreSaisie->setObjectName("PanelFenetreSaisie");
  PanelFenetreSaisie->SetBevelOuter(TPanel::bvNone);

  PanelTitre = new TPanel(PanelFenetreSaisie);
  PanelTitre->setObjectName("PanelTitre");
  PanelTitre->SetBevelOuter(TPanel::bvNone);
  PanelTitre->resize(10, 30);
  LabelForm = NouveauLabel(PanelTitre, "LabelForm", "Utilisateurs");
  QFont titre("Arial");
  titre.setPixelSize(19);
  LabelForm->setFont(titre);
  LabelForm->setAttribute(Qt::WA_TranslucentBackground);

  LabelPanelLogin = NouveauLabel(PanelFenetreSaisie, "LabelPanelLogin", "Identification");
  LabelPanelDroits =
      NouveauLabel(PanelFenetreSaisie, "LabelPanelDroits", "Autorisations Live / Lecteur");
  for (QLabel* l : {LabelPanelLogin, LabelPanelDroits}) {
    QFont gras = font();
    gras.setBold(true);
    l->setFont(gras);
  }

  PanelLogin = new TPanel(PanelFenetreSaisie);
  PanelLogin->setObjectName("PanelLogin");
  LabelLogin = NouveauLabel(PanelLogin, "LabelLogin", "Login");
  EditLogin = new QLineEdit(PanelLogin);
  EditLogin->setObjectName("EditLogin");
  LabelMdp = NouveauLabel(PanelLogin, "LabelMdp", "Mot de passe");
  EditMdp = new QLineEdit(PanelLogin);
  EditMdp->setObjectName("EditMdp");
  EditMdp->setEchoMode(QLineEdit::Password);
  // The member is passed by reference so that the helper can store the new box in it.
  auto caseACocher = [this](QCheckBox*& c, const char* nom, const char* texte) {
    c = new QCheckBox(ToQString(texte), PanelLogin);
    c->setObjectName(nom);
  };
  caseACocher(cbQuit, "cbQuit", "Quitter");
  caseACocher(cbAdministrer, "cbAdministrer", "Administrer");
  caseACocher(cbAccesDistant, "cbAccesDistant", "Interface Web");
  caseACocher(cbMontrerAlarmes, "cbMontrerAlarmes", "Montrer les alarmes");
  caseACocher(cbMasquerCommandes, "cbMasquerCommandes", "Masquer les commandes");
  caseACocher(cbVerrouillerMosaiques, "cbVerrouillerMosaiques",
              "Seulement \xE9"
              "crans pr\xE9"
              "d\xE9"
              "finis en Monitoring");
  caseACocher(cbHistorique, "cbHistorique", "Historique");
  caseACocher(cbLoginAutomatique, "cbLoginAutomatique", "LOGIN AUTOMATIQUE");
  caseACocher(cbMultiSites, "cbMultiSites", "Multi-sites");

  PanelDroits = new TPanel(PanelFenetreSaisie);
  PanelDroits->setObjectName("PanelDroits");
  GridDroits = new QTableWidget(PanelDroits);
  GridDroits->setObjectName("GridDroits");
  GridDroits->horizontalHeader()->setVisible(false);
  GridDroits->verticalHeader()->setVisible(false);
  // Cells are never edited as text; the rights change only through BasculeDroit, which keeps them
  // to "0" and "1".
  GridDroits->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridDroits->setSelectionMode(QAbstractItemView::SingleSelection);
  GridDroits->setSelectionBehavior(QAbstractItemView::SelectItems);
  GridDroits->setItemDelegate(new DelegueDroits(GridDroits));
  GridDroits->setWordWrap(false);
  // Two filters are needed: mouse presses arrive at the viewport, while keys, font and style
  // changes arrive at the grid itself.
  GridDroits->viewport()->installEventFilter(this);
  GridDroits->installEventFilter(this);

  PanelBoutons = new TPanel(PanelFenetreSaisie);
  PanelBoutons->setObjectName("PanelBoutons");
  PanelBoutons->SetBevelOuter(TPanel::bvNone);
  PanelBoutons->resize(10, 36);
  ButtonSelect = NouveauBouton(PanelBoutons, "ButtonSelect", "Ajout Cam", 92);
  ButtonSuppr = NouveauBouton(PanelBoutons, "ButtonSuppr", "Suppr. Cam", 92);
  ButtonSelectAll = NouveauBouton(PanelBoutons, "ButtonSelectAll", "Ajout toutes", 92);
  ButtonSupprAll = NouveauBouton(PanelBoutons, "ButtonSupprAll", "Suppr. Toutes", 92);
  ButtonOk = NouveauBouton(PanelBoutons, "ButtonOk", "Ok", 100);
  ButtonCancel = NouveauBouton(PanelBoutons, "ButtonCancel", "Annuler", 100);
  // MajEtatSaisie shows both buttons once the page differs from the record.
  ButtonOk->setVisible(false);
  ButtonCancel->setVisible(false);

  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
  ButtonSelect->OnClick = [this](QWidget*) { ButtonSelectClick(); };
  ButtonSuppr->OnClick = [this](QWidget*) { ButtonSupprClick(); };
  ButtonSelectAll->OnClick = [this](QWidget*) { ButtonSelectAllClick(); };
  ButtonSupprAll->OnClick = [this](QWidget*) { ButtonSupprAllClick(); };
  connect(EditLogin, &QLineEdit::textChanged, this, [this] { EditLoginChange(); });
  connect(EditMdp, &QLineEdit::textChanged, this, [this] { EditMdpChange(); });
  EditLogin->installEventFilter(this);
  EditMdp->installEventFilter(this);
  // Connected apart from the other boxes because ticking it also fills the camera grid.
  connect(cbAdministrer, &QCheckBox::toggled, this, [this] { cbAdministrerClick(); });
  for (QCheckBox* c : {cbQuit, cbAccesDistant, cbMontrerAlarmes, cbMasquerCommandes,
                       cbVerrouillerMosaiques, cbHistorique, cbLoginAutomatique, cbMultiSites}) {
    connect(c, &QCheckBox::toggled, this, [this] { cbClick(); });
  }
  connect(GridDroits, &QTableWidget::cellClicked, this, [this] { GridDroitsClick(); });

  InitialiseGrille();
}

void TFormUtilisateur::FormCreate() {
  // The skin comes before Place, which reads the frame width of PanelDroits.
  AppliqueSkinFormulaireDouble(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons,
                               PanelLogin, PanelDroits);
  Place();
}

void TFormUtilisateur::FormClose(plat::CloseAction& action) {
  action = plat::CloseAction::Free;
}

void TFormUtilisateur::resizeEvent(QResizeEvent* event) {
  plat::Form::resizeEvent(event);
  Place();
}

// Lays the page out from the size of PanelFenetreSaisie. The button bar is placed first because
// its top gives the lower limit of both panels, and the grid's columns come last because they
// depend on its new width.
void TFormUtilisateur::Place() {
  PlaceFenetreSaisie(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  const int largeur = PanelFenetreSaisie->width();
  const int hauteur = PanelFenetreSaisie->height();
  PanelTitre->setGeometry(0, 0, largeur, 30);
  LabelForm->setGeometry(10, 4, largeur - 20, 22);
  PanelBoutons->setGeometry(0, hauteur - PanelBoutons->height(), largeur, PanelBoutons->height());
  PanelBoutonsResize();

  const int haut = 40;
  const int bas = PanelBoutons->y() - 6;
  // The login panel has a fixed width and the rights panel takes the rest, with gaps of 10: for a
  // width of 760 it starts at 290 and is 460 wide, ending at 750.
  const int largeurLogin = 270;
  LabelPanelLogin->setGeometry(10, haut, largeurLogin, 18);
  PanelLogin->setGeometry(10, haut + 20, largeurLogin, bas - haut - 20);
  LabelPanelDroits->setGeometry(10 + largeurLogin + 10, haut, largeur - largeurLogin - 30, 18);
  PanelDroits->setGeometry(10 + largeurLogin + 10, haut + 20, largeur - largeurLogin - 30,
                           bas - haut - 20);

  // Coordinates inside PanelLogin from here on. The login starts at 10, the password at 60 and the
  // boxes at 116, one every 23 pixels, so the ninth is at 300.
  int y = 10;
  LabelLogin->setGeometry(12, y, largeurLogin - 24, 16);
  EditLogin->setGeometry(12, y + 18, largeurLogin - 24, 24);
  y += 50;
  LabelMdp->setGeometry(12, y, largeurLogin - 24, 16);
  EditMdp->setGeometry(12, y + 18, largeurLogin - 24, 24);
  y += 56;
  for (QCheckBox* c : {cbQuit, cbAdministrer, cbAccesDistant, cbMontrerAlarmes, cbMasquerCommandes,
                       cbVerrouillerMosaiques, cbHistorique, cbLoginAutomatique, cbMultiSites}) {
    c->setGeometry(12, y, largeurLogin - 20, 20);
    y += 23;
  }
  const int bord = PanelDroits->FrameWidth() + 4;
  GridDroits->setGeometry(bord, bord, PanelDroits->width() - 2 * bord,
                          PanelDroits->height() - 2 * bord);
  AjusteColonnesDroits();
}

void TFormUtilisateur::AjusteColonnesDroits() {
  // Every column is wide enough for its title (drawn in bold) and for each of its cells, so
  // that no title ("Bezeichnung", "IP-Adresse", "Wiedergabe") and no address is cut. With
  // room to spare the columns grow towards their design widths (200, 100, 60); when the grid
  // is narrower than what the texts need, it scrolls across instead of cutting them.
  const int place = GridDroits->width() - 2 * GridDroits->frameWidth() -
                    GridDroits->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  QFont gras = GridDroits->font();
  gras.setBold(true);
  const QFontMetrics titres(gras);
  QStyleOptionViewItem option;
  option.initFrom(GridDroits);
  option.font = GridDroits->font();
  option.widget = GridDroits;
  QAbstractItemDelegate* delegue = GridDroits->itemDelegate();
  constexpr int kColonnes = kColonneIdDroits;  // the visible ones
  // For each column, the width its texts need and the width aimed at, which is never smaller.
  int naturelle[kColonnes];
  int visee[kColonnes];
  for (int c = 0; c < kColonnes; ++c) {
    const QString titre = GridDroits->item(0, c) != nullptr ? GridDroits->item(0, c)->text() : "";
    // The title's own margins in the grid's drawing: 3 pixels before it, 2 after, the line.
    int largeur = titres.horizontalAdvance(titre) + kMargeTitreDroits;
    // A right column must also hold its check box, however short the title is.
    if (c >= 2) largeur = std::max(largeur, kLargeurCaseDroit);
    // Only the label and address columns are measured row by row; the others draw a box instead of
    // their text.
    for (int r = 1; r < GridDroits->rowCount() && c < 2; ++r) {
      const QModelIndex index = GridDroits->model()->index(r, c);
      largeur = std::max(largeur, delegue->sizeHint(option, index).width() + 1);
    }
    naturelle[c] = largeur;
    visee[c] = std::max(largeur, c == 0   ? kLargeurLibelleDroits
                                 : c == 1 ? kLargeurAdresseDroits
                                          : kLargeurDroit);
  }
  int totalNaturel = 0, totalVise = 0;
  for (int c = 0; c < kColonnes; ++c) {
    totalNaturel += naturelle[c];
    totalVise += visee[c];
  }
  // With natural widths totalling 500, aimed widths totalling 600 and 550 available, manque is 100
  // and surplus 50, so each column receives half of what it lacks. A place below 500 gives a
  // surplus of 0, one above 600 a surplus of 100.
  const int manque = totalVise - totalNaturel;
  const int surplus = std::clamp(place - totalNaturel, 0, manque);
  for (int c = 0; c < kColonnes; ++c) {
    int largeur = naturelle[c];
    // Also avoids dividing by zero when the columns already have their aimed widths.
    if (manque > 0) {
      // The room to spare shared in proportion to what each column lacks of its design width.
      const int part =
          static_cast<int>(static_cast<long long>(visee[c] - naturelle[c]) * surplus / manque);
      // The division rounds down, so the columns together may stay a few pixels short of the place
      // but do not exceed it through rounding.
      largeur += part;
    }
    GridDroits->setColumnWidth(c, largeur);
  }
}

// Ok and Cancel are aligned from the right, the camera buttons from the left. With 100-pixel
// buttons on a bar 700 wide, Ok goes to 490 and Cancel to 595, leaving 5 at the edge.
void TFormUtilisateur::PanelBoutonsResize() {
  const int w = ButtonOk->width();
  const int largeur = PanelBoutons->width();
  const int y = (PanelBoutons->height() - ButtonOk->height()) / 2;
  ButtonOk->move(largeur - 2 * (w + 5), y);
  ButtonCancel->move(largeur - (w + 5), y);
  int x = 10;
  for (TQSBouton* b : {ButtonSelect, ButtonSuppr, ButtonSelectAll, ButtonSupprAll}) {
    b->move(x, y);
    x += b->width() + 6;
  }
}

void TFormUtilisateur::AppliqueLangue() {
  SetCaption(L(85));
  LabelForm->setText(ToQString(L(85)));
  LabelLogin->setText(ToQString(L(90)));
  LabelMdp->setText(ToQString(L(91)));
  ButtonOk->SetCaption(L(99));
  ButtonCancel->SetCaption(L(239));
  ButtonSelect->SetCaption(L(229));
  ButtonSuppr->SetCaption(L(233));
  ButtonSelectAll->SetCaption(L(359));
  ButtonSupprAll->SetCaption(L(382));
  LabelPanelLogin->setText(ToQString(L(6)));
  LabelPanelDroits->setText(ToQString(L(358)));
  cbQuit->setText(ToQString(L(341)));
  cbAdministrer->setText(ToQString(L(342)));
  cbAccesDistant->setText(ToQString(L(343)));
  cbMontrerAlarmes->setText(ToQString(L(344)));
  cbMasquerCommandes->setText(ToQString(L(354)));
  cbVerrouillerMosaiques->setText(ToQString(L(355)));
  cbHistorique->setText(ToQString(L(278)));
  cbLoginAutomatique->setText(ToQString(L(356)));
  cbMultiSites->setText(ToQString(L(357)));
  // The titles of the grid's first row.
  if (GridDroits->rowCount() > 0) {
    const std::string* titres = TitresDroits();
    // The last column, the hidden id, is not translated. The widths are computed again afterwards
    // since the new titles may be longer.
    for (int c = 0; c < kColonnesDroits - 1; ++c) Cellule(0, c, titres[c]);
    AjusteColonnesDroits();
  }
}

// Looks for the main window among the parents and falls back on the global one, which may be null:
// callers test the result.
TFormReglage* TFormUtilisateur::Fenetre() const {
  for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (auto* f = qobject_cast<TFormReglage*>(w)) return f;
  }
  return FormReglage;
}

// --- Grid ------------------------------------------------------------------------------------

void TFormUtilisateur::Cellule(int ligne, int colonne, const std::string& texte) {
  QTableWidgetItem* item = GridDroits->item(ligne, colonne);
  // A cell of a new or cleared row has no item until something is written to it.
  if (item == nullptr) {
    item = new QTableWidgetItem;
    GridDroits->setItem(ligne, colonne, item);
  }
  item->setText(ToQString(texte));
}

// A cell without an item reads as empty text.
std::string TFormUtilisateur::TexteCellule(int ligne, int colonne) const {
  const QTableWidgetItem* item = GridDroits->item(ligne, colonne);
  return item != nullptr ? FromQString(item->text()) : std::string();
}

// Returns false when the cell holds no number. The content of valeur is then not to be relied on:
// it is untouched for an empty cell and -1 for another text, so callers set their own default.
bool TFormUtilisateur::EntierCellule(int ligne, int colonne, std::int32_t& valeur) const {
  const std::string texte = plat::text::Trim(TexteCellule(ligne, colonne));
  if (texte.empty()) return false;
  // Parsing with two different defaults tells a real -1 from a failure: "-1" gives -1 both times
  // and is accepted, "abc" gives -1 and then 0 and is refused.
  valeur = TexteVersEntierDef(texte, -1);
  if (valeur != -1) return true;
  return TexteVersEntierDef(texte, 0) == -1;
}

int TFormUtilisateur::NbLignesCameras() const {
  return std::max(0, GridDroits->rowCount() - 1);
}

// Leaves the grid with its title row alone. DroitsPage is not touched: the caller clears or
// reloads it so that the two stay in step.
void TFormUtilisateur::InitialiseGrille() {
  GridDroits->clear();
  GridDroits->setColumnCount(kColonnesDroits);
  GridDroits->setRowCount(1);
  const int d = kLargeurDroit;
  const int largeurs[kColonnesDroits] = {
      kLargeurLibelleDroits, kLargeurAdresseDroits, d, d, d, d, d, d, 0};
  const std::string* titres = TitresDroits();
  for (int c = 0; c < kColonnesDroits; ++c) {
    GridDroits->setColumnWidth(c, largeurs[c]);
    Cellule(0, c, c < kColonnesDroits - 1 ? titres[c] : std::string("ID"));
  }
  AjusteColonnesDroits();
  // The id is kept as a cell of the row, so it moves with the row when others are removed;
  // LitGrille reads it from there.
  GridDroits->setColumnHidden(kColonneIdDroits, true);
  GridDroits->verticalHeader()->setMinimumSectionSize(kHauteurLigneDroits);
  GridDroits->verticalHeader()->setDefaultSectionSize(kHauteurLigneDroits);
  GridDroits->setRowHeight(0, kHauteurLigneDroits);
}

// Writes DroitsPage[ligne - 1] to the cells of an existing row. Returns false, changing nothing,
// for the title row or a row outside the grid or the array.
bool TFormUtilisateur::RemplitLigne(int ligne) {
  if (ligne < 1 || ligne > kNbMaxDroitsCameras || ligne >= GridDroits->rowCount()) return false;
  const TDroitCamera& d = DroitsPage[ligne - 1];
  const int index = CameraExiste(d.IdCamera) ? IndexCamera(d.IdCamera) : -1;
  if (index < 0) {
    for (int c = 0; c < kColonneIdDroits; ++c) Cellule(ligne, c, "");
    // Zero is the unused id, so LitGrille reads a blanked row back as an entry without a camera.
    Cellule(ligne, kColonneIdDroits, "0");
    return true;
  }
  const TParamCamera& camera = TableCameras.ParamCameras[index];
  Cellule(ligne, kColonneIdDroits, std::to_string(d.IdCamera));
  Cellule(ligne, 0, FieldText(camera.Libelle));
  Cellule(ligne, 1, FieldText(camera.AdresseIp));
  // Any non-zero right is shown as "1".
  for (int k = 0; k < 6; ++k) Cellule(ligne, 2 + k, Droit(d, k) != 0 ? "1" : "0");
  GridDroits->setRowHeight(ligne, kHauteurLigneDroits);
  return true;
}

void TFormUtilisateur::AjouteLigneCamera(std::uint32_t idCamera) {
  // The row count is also the index of the new row: with the titles alone it is 1, which goes with
  // DroitsPage[0].
  const int ligne = GridDroits->rowCount();
  // When the array is full the camera is left out without a message; a caller that wants one has
  // to test first.
  if (ligne > kNbMaxDroitsCameras) return;
  GridDroits->insertRow(ligne);
  // The entry is filled before RemplitLigne, which reads it.
  DroitsPage[ligne - 1] = EntreeComplete(idCamera);
  RemplitLigne(ligne);
}

bool TFormUtilisateur::LitGrille() {
  try {
    // Entries beyond the last row must end up empty, notably after a row has been removed.
    std::memset(DroitsPage, 0, sizeof DroitsPage);
    for (int r = 1; r < GridDroits->rowCount() && r <= kNbMaxDroitsCameras; ++r) {
      TDroitCamera& d = DroitsPage[r - 1];
      std::int32_t id = 0;
      if (!EntierCellule(r, kColonneIdDroits, id)) id = 0;
      d.IdCamera = static_cast<std::uint32_t>(id);
      for (int k = 0; k < 6; ++k) {
        std::int32_t v = 0;
        if (!EntierCellule(r, k + 2, v)) v = 0;
        // Rights come back as 0 or 1 whatever number the cell held.
        FixeDroit(d, k, v != 0 ? 1 : 0);
      }
    }
    return true;
  } catch (const std::exception&) {
    plat::dialogs::ShowMessage(
        "erreur lors de la r\xE9"
        "cup\xE9ration des donn\xE9"
        "es de la grille",
        "Erreur", MB_OK);
    return false;
  }
}

// Unused entries hold id 0, so 0 would always be found in a list that is not full; the caller
// stops before passing it.
bool TFormUtilisateur::DejaDansDroits(std::uint32_t idCamera) const {
  for (const TDroitCamera& d : DroitsPage) {
    if (d.IdCamera == idCamera) return true;
  }
  return false;
}

// --- Page protocol ---------------------------------------------------------------------------

bool TFormUtilisateur::ChargeSaisie() {
  // The setText and setChecked calls below emit change signals. While the panel is disabled
  // MajEtatSaisie returns before comparing, and cbAdministrerClick does not ask its question or
  // refill the grid, so a half-loaded page is not taken for an edit.
  PanelFenetreSaisie->setEnabled(false);
  try {
    // This is the one place that resets the flag; MajEtatSaisie only sets it.
    LoginModifie = 0;
    InitialiseGrille();
    // The record is looked up by id each time, because a sort may have moved it. When it is not
    // found the fields keep their contents.
    IndexUtilisateurPage = IndexUtilisateur(static_cast<std::uint32_t>(IdUtilisateur));
    if (IndexUtilisateurPage >= 0) {
      const TParamUtilisateur& u = TableUtilisateurs.ParamUtilisateurs[IndexUtilisateurPage];
      // The whole array is copied, so both sides must have the same size and layout.
      std::memcpy(DroitsPage, u.DroitsCameras, sizeof DroitsPage);
      EditLogin->setText(ToQString(FieldText(u.Login)));
      std::string clair = MotDePasseClair(u);
      EditMdp->setText(ToQString(clair));
      Efface(clair.data(), clair.size());
      cbQuit->setChecked(u.Quitter != 0);
      cbAdministrer->setChecked(u.Administrer != 0);
      cbAccesDistant->setChecked(u.InterfaceWeb != 0);
      cbMontrerAlarmes->setChecked(u.MontrerAlarmes != 0);
      cbMasquerCommandes->setChecked(u.MasquerCommandes != 0);
      cbVerrouillerMosaiques->setChecked(u.SeulementEcransPredefinis != 0);
      cbHistorique->setChecked(u.Historique != 0);
      cbLoginAutomatique->setChecked(u.LoginAutomatique != 0);
      cbMultiSites->setChecked(u.MultiSites != 0);
      // Only the entries of existing cameras are kept, in their stored order.
      int n = 0;
      for (int k = 0; k < kNbMaxDroitsCameras; ++k) {
        const TDroitCamera d = DroitsPage[k];
        // Since n never passes k, an entry is not overwritten before it has been read: ids 5, 0, 8
        // become 5, 8.
        if (CameraExiste(d.IdCamera)) DroitsPage[n++] = d;
      }
      // Clears what the compaction left behind. If an entry of a vanished camera was dropped, the
      // page now differs from the record, so MajEtatSaisie reports a change before the user has
      // edited anything.
      for (int k = n; k < kNbMaxDroitsCameras; ++k)
        std::memset(&DroitsPage[k], 0, sizeof DroitsPage[k]);
      for (int k = 0; k < n; ++k) {
        GridDroits->insertRow(k + 1);
        RemplitLigne(k + 1);
      }
    }
  } catch (const std::exception&) {
    plat::dialogs::ShowMessage(M(25), M(18), MB_OK);
    // The panel is enabled again on failure too, otherwise the page would stay locked and
    // MajEtatSaisie would not update the buttons.
    PanelFenetreSaisie->setEnabled(true);
    MajEtatSaisie();
    return false;
  }
  // Must come before MajEtatSaisie, which does nothing to the buttons while the panel is disabled.
  PanelFenetreSaisie->setEnabled(true);
  MajEtatSaisie();
  return true;
}

void TFormUtilisateur::MajEtatSaisie() {
  // The grid's rows or titles may have changed: its columns follow their texts.
  AjusteColonnesDroits();
  // A load is running: Modifie and the buttons keep their values until it ends.
  if (!PanelFenetreSaisie->isEnabled()) return;
  // The state is computed from scratch at each call, so typing a change back to the stored value
  // hides the buttons again. Without a record nothing counts as modified.
  bool modifie = false;
  IndexUtilisateurPage = IndexUtilisateur(static_cast<std::uint32_t>(IdUtilisateur));
  if (IndexUtilisateurPage >= 0) {
    const TParamUtilisateur& u = TableUtilisateurs.ParamUtilisateurs[IndexUtilisateurPage];
    if (FromQString(EditLogin->text()) != FieldText(u.Login)) {
      modifie = true;
      // Stays set even if the old login is typed again, until the next ChargeSaisie; ValideSaisie
      // then merely sorts without need.
      LoginModifie = 1;
    }
    std::string clair = MotDePasseClair(u);
    if (FromQString(EditMdp->text()) != clair) modifie = true;
    Efface(clair.data(), clair.size());
    const struct {
      QCheckBox* Case;
      std::uint8_t Octet;
    } cases[] = {
        {cbQuit, u.Quitter},
        {cbAdministrer, u.Administrer},
        {cbAccesDistant, u.InterfaceWeb},
        {cbMontrerAlarmes, u.MontrerAlarmes},
        {cbMasquerCommandes, u.MasquerCommandes},
        {cbVerrouillerMosaiques, u.SeulementEcransPredefinis},
        {cbHistorique, u.Historique},
        {cbLoginAutomatique, u.LoginAutomatique},
        {cbMultiSites, u.MultiSites},
    };
    for (const auto& c : cases) {
      // The stored byte is reduced to ticked or not, so a stored 2 equals a ticked box.
      if (c.Case->isChecked() != (c.Octet != 0)) modifie = true;
    }
    // Entries are compared position by position: the same cameras in another order count as a
    // change.
    for (int k = 0; k < kNbMaxDroitsCameras; ++k) {
      if (!MemesDroits(DroitsPage[k], u.DroitsCameras[k])) modifie = true;
    }
  }
  Modifie = modifie ? 1 : 0;
  ButtonOk->setVisible(modifie);
  ButtonCancel->setVisible(modifie);
}

// Refuses a page that would leave no administrator or that repeats another user's login. Both
// checks run, so both messages may appear one after the other.
bool TFormUtilisateur::Controles() {
  bool ok = true;
  const int index = IndexUtilisateur(static_cast<std::uint32_t>(IdUtilisateur));
  bool autreAdministrateur = false;
  for (int k = 0; k < NbUtilisateursLus(); ++k) {
    // The edited user is skipped because the table still holds its old value; the box on the page
    // counts for it.
    if (k != index && TableUtilisateurs.ParamUtilisateurs[k].Administrer != 0)
      autreAdministrateur = true;
  }
  if (!cbAdministrer->isChecked() && !autreAdministrateur) {
    plat::dialogs::ShowMessage(M(37), M(18), MB_OK);
    ok = false;
  }
  const std::string login = FromQString(EditLogin->text());
  for (int k = 0; k < NbUtilisateursLus(); ++k) {
    // The user's own record is skipped here too, or an unchanged login would be its own duplicate.
    if (k != index && FieldText(TableUtilisateurs.ParamUtilisateurs[k].Login) == login) {
      plat::dialogs::ShowMessage(M(38), M(18), MB_OK);
      ok = false;
      break;
    }
  }
  return ok;
}

// Writes the page to the record. True means the caller may go on, which includes having nothing to
// save, the user declining, or the record no longer existing; false means a failed check or a
// failed write.
bool TFormUtilisateur::ValideSaisie(bool bDemande) {
  if (Modifie == 0) return true;
  if (!Controles()) return false;
  if (bDemande && !ConfirmeOuiNon(M(34).c_str(), M(33).c_str())) {
    // Answering no gives up the edit: the record is untouched and the page is marked unmodified,
    // though its fields still show what was typed.
    Modifie = 0;
    return true;
  }
  IndexUtilisateurPage = IndexUtilisateur(static_cast<std::uint32_t>(IdUtilisateur));
  if (IndexUtilisateurPage < 0) {
    Modifie = 0;
    return true;
  }
  bool resultat = true;
  TParamUtilisateur& u = TableUtilisateurs.ParamUtilisateurs[IndexUtilisateurPage];
  try {
    plat::text::CopyField(u.Login, FromQString(EditLogin->text()), 21);
    char clair[kTailleChampMotDePasse] = {};
    {
      std::string saisi = FromQString(EditMdp->text());
      // The copy is limited to one less than the zeroed buffer, so a terminator remains for the
      // encryption to find.
      plat::text::CopyField(clair, saisi, kTailleChampMotDePasse - 1);
      Efface(saisi.data(), saisi.size());
    }
    // The clear text is erased as soon as the encrypted form is in the record.
    ChiffreMotDePasse(clair, u.MotDePasse);
    Efface(clair, sizeof clair);
    u.Quitter = cbQuit->isChecked() ? 1 : 0;
    u.Administrer = cbAdministrer->isChecked() ? 1 : 0;
    u.InterfaceWeb = cbAccesDistant->isChecked() ? 1 : 0;
    u.MontrerAlarmes = cbMontrerAlarmes->isChecked() ? 1 : 0;
    u.MasquerCommandes = cbMasquerCommandes->isChecked() ? 1 : 0;
    u.SeulementEcransPredefinis = cbVerrouillerMosaiques->isChecked() ? 1 : 0;
    u.Historique = cbHistorique->isChecked() ? 1 : 0;
    u.LoginAutomatique = cbLoginAutomatique->isChecked() ? 1 : 0;
    u.MultiSites = cbMultiSites->isChecked() ? 1 : 0;
    u.MotDePasseChiffre = 1;
    std::memset(u.DroitsCameras, 0, sizeof u.DroitsCameras);
    // Next free entry of the record. Rows without an existing camera are skipped, so the stored
    // list has no gaps: rows with ids 5, 0, 8 fill entries 0 and 1.
    int libre = 0;
    for (int r = 1; r < GridDroits->rowCount() && r <= kNbMaxDroitsCameras; ++r) {
      const std::uint32_t id = DroitsPage[r - 1].IdCamera;
      if (!CameraExiste(id)) continue;
      TDroitCamera& d = u.DroitsCameras[libre++];
      d.IdCamera = id;
      // The id came from DroitsPage, the rights come from the cells: both must describe the same
      // row.
      for (int k = 0; k < 6; ++k) {
        std::int32_t v = 0;
        if (!EntierCellule(r, k + 2, v)) v = 0;
        FixeDroit(d, k, v != 0 ? 1 : 0);
      }
    }
    // The page takes the order just stored; otherwise the comparison by position in MajEtatSaisie
    // could still see a difference.
    std::memcpy(DroitsPage, u.DroitsCameras, sizeof DroitsPage);
    Modifie = 0;
  } catch (const std::exception&) {
    plat::dialogs::ShowMessage(M(22), M(18), MB_OK);
    resultat = false;
  }
  // Compares again with the record, which hides the buttons after a successful write.
  MajEtatSaisie();
  if (LoginModifie != 0) {
    // The sort may put another user at this index, so the reference u must not be used after it.
    TriUtilisateurs();
    ChargeSaisie();  // the record keeps its id, wherever the sort put it
    // The tree shows the login, so only a changed login needs a rebuild. It is left to the timer
    // and does not happen inside this call.
    if (TFormReglage* f = Fenetre()) ArbreReglage(f)->TimerArbre->start();
  }
  // Also reached after a failed write, when some fields may already have been changed in the
  // table.
  ConfigModifiee = true;
  return resultat;
}

// --- Handlers --------------------------------------------------------------------------------

void TFormUtilisateur::ButtonOkClick() {
  setFocus();  // a pending edit ends
  // Pressing Ok is itself the confirmation, so no question is asked; the save follows only if the
  // page was accepted.
  if (ValideSaisie(false)) {
    if (TFormReglage* f = Fenetre()) f->SauveTempo();
  }
}

void TFormUtilisateur::ButtonCancelClick() {
  // Cancelling reloads the page from the record, which ValideSaisie has not yet changed.
  if (plat::dialogs::ShowMessage(M(30), M(8), MB_YESNO) == IDYES) ChargeSaisie();
}

// Lets the user pick cameras and adds a row for each one not yet listed. The picker hands its
// result over through the global ObjetsSelectionnes, so that list is emptied first.
bool TFormUtilisateur::AjouteCameras() {
  VideObjetsSelectionnes();
  // With a zero id in the first entry, a picker closed without a choice leaves the loop below
  // nothing to do.
  ObjetsSelectionnes[0] = TObjetSelectionne{};
  auto* picker = plat::NewForm<TFormListeCams>(this);
  picker->FormAppelant = this;
  picker->AfficheVoies = false;
  picker->AfficheCameras = true;
  picker->MultiSelection = true;
  const TFormReglage* f = Fenetre();
  picker->PosX = (f != nullptr ? f->x() : 0) + 600;
  picker->PosY = (f != nullptr ? f->y() : 0) + 140;
  // The pointer must not be used after this call.
  picker->ShowModal();  // it frees itself once closed

  // The selection ends at the first entry with id 0 or at the end of the array.
  for (int k = 0; k < kNbMaxObjetsSelectionnes && ObjetsSelectionnes[k].IdCamera != 0; ++k) {
    const auto id = static_cast<std::uint32_t>(ObjetsSelectionnes[k].IdCamera);
    // Also catches a camera chosen twice in the same selection, since AjouteLigneCamera has
    // already put the first one into DroitsPage.
    if (DejaDansDroits(id)) continue;
    // The page accepts 99 cameras this way. The hundredth brings the message and ends the loop;
    // those added before it stay.
    if (NbLignesCameras() >= 99) {
      plat::dialogs::ShowMessage(M(13), L(17), MB_OK);
      break;
    }
    AjouteLigneCamera(id);
  }
  MajEtatSaisie();
  return true;
}

void TFormUtilisateur::ButtonSelectClick() {
  AjouteCameras();
}

// Removes the current camera row, for the button and for the Delete key.
bool TFormUtilisateur::SupprimeLigne() {
  const int ligne = GridDroits->currentRow();
  const int colonne = GridDroits->currentColumn();
  // The current cell must be in the label or address column; on a right, on the title row or with
  // no current cell, the user is told to select a camera first.
  if (ligne < 1 || ligne >= GridDroits->rowCount() || (colonne != 0 && colonne != 1)) {
    plat::dialogs::ShowMessage(M(9), L(20), MB_OK);
    MajEtatSaisie();
    return false;
  }
  if (ligne <= kNbMaxDroitsCameras) std::memset(&DroitsPage[ligne - 1], 0, sizeof(TDroitCamera));
  RemplitLigne(ligne);
  SupprimeLigneGrille(GridDroits, ligne);
  // Reading the grid again puts DroitsPage back in line with the remaining rows: once row 2 of 3
  // has gone, the former third camera belongs in DroitsPage[1].
  LitGrille();
  MajEtatSaisie();
  return true;
}

void TFormUtilisateur::ButtonSupprClick() {
  SupprimeLigne();
}

// Replaces the list with every camera of the table, each with full rights; rights set by hand are
// lost, hence the question when rows exist.
void TFormUtilisateur::ButtonSelectAllClick() {
  if (NbLignesCameras() > 0 && plat::dialogs::ShowMessage(M(65), M(8), MB_YESNO) != IDYES) {
    return;
  }
  InitialiseGrille();
  // InitialiseGrille clears only the cells. The array is emptied before the loop refills it
  // through AjouteLigneCamera, which ignores cameras beyond its size.
  std::memset(DroitsPage, 0, sizeof DroitsPage);
  for (int k = 0; k < std::clamp<int>(TableCameras.NbCameras, 0, kNbMaxCameras); ++k) {
    AjouteLigneCamera(static_cast<std::uint32_t>(TableCameras.ParamCameras[k].IdCamera));
  }
  MajEtatSaisie();
}

void TFormUtilisateur::ButtonSupprAllClick() {
  // An empty list is cleared without asking, as there is nothing to lose.
  if (NbLignesCameras() > 0 && plat::dialogs::ShowMessage(M(64), M(8), MB_YESNO) != IDYES) {
    return;
  }
  InitialiseGrille();
  std::memset(DroitsPage, 0, sizeof DroitsPage);
  MajEtatSaisie();
}

void TFormUtilisateur::NettoieSaisie(QLineEdit* edit) {
  const QString texte = edit->text();
  if (!texte.contains('_')) return;
  QString sans = texte;
  sans.remove('_');
  plat::dialogs::Beep();
  // Read before setText, which moves the cursor to the end. It is then limited to the shorter
  // text: "ab_c" with the cursor at 4 becomes "abc" with the cursor at 3.
  const int curseur = edit->cursorPosition();
  edit->setText(sans);  // runs the change handler again, without underscores
  edit->setCursorPosition(std::min<int>(curseur, static_cast<int>(sans.size())));
}

void TFormUtilisateur::EditLoginChange() {
  if (EditLogin->text().contains('_')) {
    NettoieSaisie(EditLogin);
    // Returns without updating the state: the setText inside NettoieSaisie has already run this
    // handler again with the cleaned text.
    return;
  }
  MajEtatSaisie();
}

void TFormUtilisateur::EditMdpChange() {
  if (EditMdp->text().contains('_')) {
    NettoieSaisie(EditMdp);
    return;
  }
  MajEtatSaisie();
}

// False makes eventFilter swallow the key, so a double quote typed here does not reach the field;
// true lets it through.
bool TFormUtilisateur::EditLoginKeyPress(char key) {
  if (key == '"') {
    plat::dialogs::Beep();
    return false;
  }
  return true;
}

bool TFormUtilisateur::EditMdpKeyPress(char key) {
  return EditLoginKeyPress(key);
}

void TFormUtilisateur::cbAdministrerClick() {
  // An administrator is offered all cameras. The panel test keeps a load from triggering this, and
  // refusing the question leaves the box ticked and the grid as it was. Unticking does not change
  // the grid.
  if (PanelFenetreSaisie->isEnabled() && cbAdministrer->isChecked()) ButtonSelectAllClick();
  MajEtatSaisie();
}

void TFormUtilisateur::cbClick() {
  MajEtatSaisie();
}

void TFormUtilisateur::GridDroitsClick() {
  MajEtatSaisie();
}

// Changes the cell alone; the callers run LitGrille afterwards to carry the new value into
// DroitsPage.
void TFormUtilisateur::BasculeDroit(int ligne, int colonne) {
  if (ligne < 1 || ligne >= GridDroits->rowCount() || colonne < 2 || colonne > 7) return;
  std::int32_t valeur = 0;
  // A blanked row has empty right cells, so it cannot be toggled.
  if (!EntierCellule(ligne, colonne, valeur) || valeur < 0) return;
  Cellule(ligne, colonne, valeur != 0 ? "0" : "1");
}

void TFormUtilisateur::GridDroitsMouseDown(int ligne, int colonne) {
  BasculeDroit(ligne, colonne);
  // LitGrille must precede MajEtatSaisie, which compares DroitsPage and not the cells.
  LitGrille();
  MajEtatSaisie();
}

// The space bar toggles the current right, as a press on it does; other keys are ignored.
void TFormUtilisateur::GridDroitsKeyPress(char key) {
  if (key != ' ') return;
  BasculeDroit(GridDroits->currentRow(), GridDroits->currentColumn());
  LitGrille();
  MajEtatSaisie();
}

void TFormUtilisateur::GridDroitsKeyDown(int key) {
  if (key == Qt::Key_Delete) SupprimeLigne();
}

bool TFormUtilisateur::event(QEvent* event) {
  // Embedded in the page panel, the page follows the panel's size.
  if (event->type() == QEvent::ParentAboutToChange && parentWidget() != nullptr) {
    // ParentAboutToChange is sent while the old parent is still in place, so this is the moment to
    // stop watching it.
    parentWidget()->removeEventFilter(this);
  } else if (event->type() == QEvent::ParentChange && parentWidget() != nullptr && !isWindow()) {
    // Only a parent in which the page is embedded is watched; as a window of its own the page
    // keeps its own size.
    parentWidget()->installEventFilter(this);
  }
  return plat::Form::event(event);
}

bool TFormUtilisateur::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == parentWidget() && !isWindow()) {
    resize(parentWidget()->size());
  }
  // The skin or the style may give the grid another font once it shows: its texts' widths
  // change with it.
  if (watched == GridDroits &&
      (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
       event->type() == QEvent::Show)) {
    AjusteColonnesDroits();
  }
  if (event->type() == QEvent::KeyPress) {
    auto* touche = static_cast<QKeyEvent*>(event);
    const std::string texte = FromQString(touche->text());
    // Keys without text, such as the arrows, and texts longer than one byte give '\0' and pass
    // without a check.
    const char c = texte.size() == 1 ? texte[0] : '\0';
    if (watched == EditLogin && c != '\0' && !EditLoginKeyPress(c)) return true;
    if (watched == EditMdp && c != '\0' && !EditMdpKeyPress(c)) return true;
    if (watched == GridDroits) {
      if (touche->key() == Qt::Key_Delete) {
        GridDroitsKeyDown(touche->key());
        // Consumed, so the table's own key handling does not act on it as well.
        return true;
      }
      if (c == ' ') {
        GridDroitsKeyPress(c);
        return true;
      }
    }
  } else if (event->type() == QEvent::MouseButtonPress && watched == GridDroits->viewport()) {
    auto* souris = static_cast<QMouseEvent*>(event);
    const QModelIndex index = GridDroits->indexAt(souris->position().toPoint());
    // A press below the last row gives an invalid index and toggles nothing. The event is not
    // consumed: the table still moves its current cell, which SupprimeLigne relies on.
    if (index.isValid()) GridDroitsMouseDown(index.row(), index.column());
  }
  return plat::Form::eventFilter(watched, event);
}

// --- Registration ----------------------------------------------------------------------------

void InstallePageUtilisateur() {
  // Ties the page to tree nodes whose Propriete is UTILISATEUR and Objet SETUP. IdUtilisateur is
  // the member linked to the node's id, and ChargeSaisie, MajEtatSaisie and ValideSaisie all find
  // the record through it.
  EnregistrePage(ProtocolePage<TFormUtilisateur>({.Propriete = "UTILISATEUR",
                                                  .Objets = {"SETUP"},
                                                  .Restreinte = true,
                                                  .MontreeAvantChargement = true,
                                                  .RechargeApresValidation = true},
                                                 IdDuNoeud<&TFormUtilisateur::IdUtilisateur>()));
}
