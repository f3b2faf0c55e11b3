/*
 * Edits which camera sits on which channel of one recorder, on a working copy that reaches the
 * records only in ValideSaisie. ChargeSaisie turns IdEnregistreur into IndexEnreg, copies the
 * channels and the cameras' active flags into TableVoies, and RemplitGrille draws that copy.
 * Assigning or freeing a channel changes TableVoies first and then redraws the row; switching an
 * active flag goes the other way, from the cell text back into TableVoies through LitGrille. After
 * either, MajEtatSaisie compares the copy with the records and sets Modifie, without which
 * ValideSaisie stores nothing.
 */
#include "settings/pages/recorder_channels_page.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/records/camera.h"
#include "suite/records/channels.h"
#include "suite/records/recorder.h"
#include "suite/skins.h"
#include "suite/text_helpers.h"
#include "suite/traces.h"
#include "settings/pages/page_texts.h"
#include "settings/window/pickers.h"
#include "settings/window/reglage.h"
#include "settings/window/tree.h"

using plat::text::FieldText;
using plat::text::FromQString;
using plat::text::ToQString;
using namespace pages_enregistreur;

namespace {

constexpr int kHauteurLigneVoie = 18;
// Offsets of the camera picker from the top left corner of the settings window: with the window at
// (100, 50) the picker opens at (700, 190).
constexpr int kDecalagePickerXVoie = 600;
constexpr int kDecalagePickerYVoie = 140;

// Accented letters are single bytes written as hexadecimal escapes. A literal is cut after an
// escape when the next letter is also a hexadecimal digit: without the cut, the "e" of "es" would
// be read as part of the escape.
constexpr TTexteDefaut kLibellesVoies[] = {
    {12, "Active"},
    {24, "Voies"},
    {64,
     "Liste des Cam\xE9ras affect\xE9"
     "es"},
    {87, "Adresse IP"},
    {88, "Libell\xE9"},
    {98, "Ok"},
    {138, "Stockage"},
    {238, "Annuler"},
};

constexpr TTexteDefaut kMessagesVoies[] = {
    {7, "Annuler"},
    {17, "Erreur"},
    {21, "Erreur pendant l'enregistrement des param\xE8tres"},
    {24, "Erreur pendant le chargement des param\xE8tres"},
    {29, "Abandonner les modifications ?"},
    {32, "Modifications"},
    {33, "Enregistrer les modifications ?"},
    {107,
     "Double-clic sur une ligne pour modifier l'affectation, touche <Suppr> pour la "
     "supprimer."},
};

constexpr TTextesPage kTextesVoies = TextesPage("record_voies", kLibellesVoies, kMessagesVoies);

// The "Active" cells: a check box drawn over the "0"/"1" text, checked for a non-zero number.
class DelegueActive : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Paints in two passes: first the ordinary cell without its text, so that selection and
  // background look like the other columns, then a centred check box on top.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // The option arrives const and shared, so the text is cleared in a copy; otherwise the digit
    // would show behind the box.
    QStyleOptionViewItem fond = option;
    initStyleOption(&fond, index);
    fond.text.clear();
    const QWidget* vue = option.widget;
    QStyle* style = vue != nullptr ? vue->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &fond, painter, vue);

    bool nombre = false;
    // An empty or non-numeric text leaves nombre false, so a channel without a camera shows an
    // unchecked box, the same as "0".
    const int valeur = index.data().toString().trimmed().toInt(&nombre);
    QStyleOptionButton caseACocher;
    caseACocher.state = QStyle::State_Enabled;
    caseACocher.state |= nombre && valeur != 0 ? QStyle::State_On : QStyle::State_Off;
    const QRect boite = style->subElementRect(QStyle::SE_CheckBoxIndicator, &caseACocher, vue);
    // The indicator keeps the size the style gives it and is centred in the cell: in a cell 40
    // pixels wide, a 13 pixel box starts (40 - 13) / 2 = 13 pixels from the left.
    caseACocher.rect = QRect(option.rect.x() + (option.rect.width() - boite.width()) / 2,
                             option.rect.y() + (option.rect.height() - boite.height()) / 2,
                             boite.width(), boite.height());
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &caseACocher, painter, vue);
  }
};

// Gives the cell's item, creating it when the cell has none, which is the case for a new row and
// after clearContents. The grid owns the item once setItem has taken it.
QTableWidgetItem* Cellule(QTableWidget* grille, int ligne, int colonne) {
  QTableWidgetItem* item = grille->item(ligne, colonne);
  if (item == nullptr) {
    item = new QTableWidgetItem;
    // Without the editable flag: the text can be changed by code but not typed over.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grille->setItem(ligne, colonne, item);
  }
  return item;
}

// Reads a cell without creating its item; a cell that has none reads as an empty text.
std::string TexteCellule(const QTableWidget* grille, int ligne, int colonne) {
  const QTableWidgetItem* item = grille->item(ligne, colonne);
  return item != nullptr ? FromQString(item->text()) : std::string();
}

void EcritCellule(QTableWidget* grille, int ligne, int colonne, const std::string& texte) {
  Cellule(grille, ligne, colonne)->setText(ToQString(texte));
}

// Index of an existing camera, -1 for 0, a negative id or a camera that is gone.
int CameraExistante(std::uint32_t id) {
  // Seen as signed, ids from 0x80000000 up are negative and are turned away with 0 before the
  // lookup.
  if (id == 0 || static_cast<std::int32_t>(id) < 0) return -1;
  const int index = IndexCamera(id);
  // The position is also held against the camera count, so callers can index ParamCameras with any
  // result that is not negative.
  return index >= 0 && index < TableCameras.NbCameras ? index : -1;
}

}  // namespace

const TTextesPage* TextesPageRecordVoies() {
  return &kTextesVoies;
}

// The controls are built with French captions; AppliqueLangue later replaces them with the texts
// of the current language.
TFormRecordVoies::TFormRecordVoies(QWidget* owner) : TPageEnregistreurBase(owner) {
  EnregistreTextesPage(&kTextesVoies);
  setObjectName("FormRecordVoies");
  CreeControles();
}

namespace {

// The channel numbers go up to 100: their column takes three digits in the grid's font and
// the cell's margins (20 pixels cut them to "..." from channel 10 on).
int LargeurNumeros(const QTableWidget* grille) {
  QStyleOptionViewItem cellule;
  cellule.initFrom(grille);
  // The margin Qt's item views leave on each side of a cell's text: the style's focus frame margin
  // plus one pixel.
  const int marge =
      grille->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &cellule, grille) + 1;
  // With "100" 21 pixels wide and a margin of 3, the column gets 21 + 6 + 2 = 29 pixels; the width
  // never goes below 20.
  return std::max(20,
                  grille->fontMetrics().horizontalAdvance(QStringLiteral("100")) + 2 * marge + 2);
}

}  // namespace

TFormRecordVoies::~TFormRecordVoies() = default;

void TFormRecordVoies::CreeControles() {
  SetCaption("Voies");
  LabelForm->setText(ToQString("Voies"));
  // The grid has its own scroll bars: the input panel needs none.
  ZoneSaisie->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ZoneSaisie->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  auto* v = new QVBoxLayout(PanelSaisie);
  v->setContentsMargins(10, 8, 10, 8);
  v->setSpacing(6);
  LabelListe = NouveauLabel(PanelSaisie, "LabelListe",
                            "Liste des Cam\xE9ras affect\xE9"
                            "es");
  v->addWidget(LabelListe);

  // Starts without rows: RemplitGrille sets their number from the recorder's channel count.
  GridVoies = new QTableWidget(0, kNbColonnesVoies, PanelSaisie);
  GridVoies->setObjectName("GridVoies");
  GridVoies->verticalHeader()->hide();
  GridVoies->verticalHeader()->setDefaultSectionSize(kHauteurLigneVoie);
  GridVoies->verticalHeader()->setMinimumSectionSize(kHauteurLigneVoie);
  GridVoies->horizontalHeader()->setMinimumSectionSize(10);
  GridVoies->horizontalHeader()->setFixedHeight(kHauteurLigneVoie + 4);
  GridVoies->horizontalHeader()->setSectionsClickable(false);
  GridVoies->horizontalHeader()->setHighlightSections(false);
  GridVoies->horizontalHeader()->setStretchLastSection(false);
  GridVoies->setShowGrid(true);
  GridVoies->setSelectionMode(QAbstractItemView::SingleSelection);
  // Cells are selected one by one, not whole rows, because the space key acts on the current
  // column as well as on the current row.
  GridVoies->setSelectionBehavior(QAbstractItemView::SelectItems);
  // No cell editor opens, which leaves the double click free for the camera picker.
  GridVoies->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridVoies->setWordWrap(false);
  // Widths in the order of TColonneVoies; the last is 0 because that column is hidden just below.
  const int largeurs[kNbColonnesVoies] = {LargeurNumeros(GridVoies), 200, 40, 100, 300, 0};
  for (int c = 0; c < kNbColonnesVoies; ++c) GridVoies->setColumnWidth(c, largeurs[c]);
  // Hidden but not unused: LitGrille reads the camera ids back from this column, so it has to be
  // filled along with the visible ones.
  GridVoies->setColumnHidden(kColVoieIdCamera, true);
  GridVoies->setHorizontalHeaderLabels({QString(), ToQString("Libell\xE9"),
                                        QStringLiteral("Active"), QStringLiteral("Adresse IP"),
                                        QStringLiteral("Stockage"), QStringLiteral("ID")});
  // The grid does not take ownership of a column delegate; giving it the grid as parent is what
  // gets it deleted.
  GridVoies->setItemDelegateForColumn(kColVoieActive, new DelegueActive(GridVoies));
  v->addWidget(GridVoies, 1);

  LabelAide = NouveauLabel(PanelSaisie, "LabelAide",
                           "Double-clic sur une ligne pour modifier l'affectation, touche "
                           "<Suppr> pour la supprimer.");
  LabelAide->setWordWrap(true);
  v->addWidget(LabelAide);

  BtnModifier = NouveauBouton(PanelBoutons, "BtnModifier", "Modifier", 80, 25);
  BtnModifier->hide();

  // Both objects are watched because Qt sends key presses to the grid itself but mouse presses to
  // its viewport.
  GridVoies->installEventFilter(this);
  GridVoies->viewport()->installEventFilter(this);
  connect(GridVoies, &QTableWidget::cellDoubleClicked, this, [this](int, int colonne) {
    // The "Active" column is left out: a click there already switches the flag, so a double click
    // must not open the picker as well.
    if (colonne != kColVoieActive) Affectation();
  });
  connect(GridVoies, &QTableWidget::cellClicked, this, [this] { MajEtatSaisie(); });
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
  BtnModifier->OnClick = [this](QWidget*) { Affectation(); };
}

void TFormRecordVoies::FormCreate() {
  AppliqueSkinPage();
}

void TFormRecordVoies::AppliqueLangue() {
  const std::string titre = LibellePage(24);
  SetCaption(titre);
  LabelForm->setText(ToQString(titre));
  LabelListe->setText(ToQString(LibellePage(64)));
  // This text comes from the messages, not from the labels: the same id in the other list would be
  // another text.
  LabelAide->setText(ToQString(MessagePage(107)));
  // The order has to follow TColonneVoies, since the labels are given to the columns by position.
  GridVoies->setHorizontalHeaderLabels({QString(), ToQString(LibellePage(88)),
                                        ToQString(LibellePage(12)), ToQString(LibellePage(87)),
                                        ToQString(LibellePage(138)), QStringLiteral("ID")});
  ButtonOk->SetCaption(LibellePage(98));
  ButtonCancel->SetCaption(LibellePage(238));
}

int TFormRecordVoies::NbLignes() const {
  return GridVoies->rowCount();
}

// --- Loading ---------------------------------------------------------------------------

bool TFormRecordVoies::ChargeSaisie() {
  // Fills the working copy from the records and redraws the grid, dropping whatever was pending.
  // False, after an error box, when IdEnregistreur matches no recorder.
  bool resultat = true;
  PanelFenetreSaisie->setEnabled(false);
  try {
    IndexEnreg = IndexEnregistreur(static_cast<std::uint32_t>(IdEnregistreur));
    if (IndexEnreg < 0 || IndexEnreg >= TableEnregistreurs.NbEnregistreurs) {
      // Thrown to reach the catch below, so that an unknown recorder and any other failure end in
      // the same message.
      throw std::out_of_range("recorder record not found");
    }
    const TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[IndexEnreg];
    // Loads all 100 entries and not just the channels shown, because ValideSaisie writes all 100
    // back.
    for (int k = 0; k < kNbMaxVoies; ++k) {
      const std::uint32_t id = e.Voies[k];
      const int camera = CameraExistante(id);
      // The id is copied even when its camera is gone: the copy then equals the record, and a page
      // just loaded does not count as modified.
      TableVoies[k].IdCamera = id;
      TableVoies[k].Active = camera >= 0 && TableCameras.ParamCameras[camera].Active != 0 ? 1 : 0;
    }
    RemplitGrille();
  } catch (const std::exception&) {
    plat::dialogs::ShowMessage(MessagePage(24), MessagePage(17), plat::dialogs::MB_OK);
    resultat = false;
  }
  // Reached after a failure too, since the exception is caught above; the panel would otherwise
  // stay disabled.
  PanelFenetreSaisie->setEnabled(true);
  MajEtatSaisie();
  return resultat;
}

// Draws TableVoies, which must be filled beforehand; only the number of rows comes from the
// recorder record. Without a valid IndexEnreg the grid is left empty.
void TFormRecordVoies::RemplitGrille() {
  int nb = 0;
  if (IndexEnreg >= 0 && IndexEnreg < TableEnregistreurs.NbEnregistreurs) {
    const std::int32_t n = TableEnregistreurs.ParamEnregistreurs[IndexEnreg].NbVoies;
    // Held between 0 and the table size, so that the rows can index TableVoies: a stored count of
    // 120 gives 100 rows, -3 gives none.
    nb = n < 0 ? 0 : n > kNbMaxVoies ? kNbMaxVoies : n;
  }
  GridVoies->clearContents();
  GridVoies->setRowCount(nb);
  // In the font the grid shows now (the skin may have changed it since its creation).
  GridVoies->setColumnWidth(
      kColVoieNumero, std::max(GridVoies->columnWidth(kColVoieNumero), LargeurNumeros(GridVoies)));
  for (int k = 0; k < nb; ++k) AfficheVoie(k, TableVoies[k].IdCamera);
}

void TFormRecordVoies::AfficheVoie(int k, std::uint32_t idCamera) {
  // Rows outside the grid are skipped quietly; Affectation relies on it when it empties an entry
  // beyond the last row shown.
  if (k < 0 || k >= NbLignes()) return;
  EcritCellule(GridVoies, k, kColVoieNumero, std::to_string(k + 1));
  const int camera = CameraExistante(idCamera);
  if (camera >= 0) {
    const TParamCamera& c = TableCameras.ParamCameras[camera];
    EcritCellule(GridVoies, k, kColVoieLibelle, FieldText(c.Libelle));
    // The flag is taken from the working copy and not from the camera record, so TableVoies[k] has
    // to be set before this call.
    EcritCellule(GridVoies, k, kColVoieActive, TableVoies[k].Active != 0 ? "1" : "0");
    EcritCellule(GridVoies, k, kColVoieAdresse, FieldText(c.AdresseIp));
    EcritCellule(GridVoies, k, kColVoieStockage, FieldText(c.RepStockage));
    EcritCellule(GridVoies, k, kColVoieIdCamera, std::to_string(idCamera));
  } else {
    // The empty "Active" text is what tells BasculeActive that the channel holds no camera; a "0"
    // here would make it switchable.
    for (int col : {kColVoieLibelle, kColVoieActive, kColVoieAdresse, kColVoieStockage}) {
      EcritCellule(GridVoies, k, col, "");
    }
    EcritCellule(GridVoies, k, kColVoieIdCamera, "0");
  }
}

bool TFormRecordVoies::LitGrille() {
  try {
    // Everything is cleared first, so entries beyond the last grid row end up free.
    for (TVoiePage& v : TableVoies) v = TVoiePage{};
    const int nb = NbLignes() < kNbMaxVoies ? NbLignes() : kNbMaxVoies;
    for (int k = 0; k < nb; ++k) {
      const std::int32_t id = TexteVersEntier(TexteCellule(GridVoies, k, kColVoieIdCamera));
      TableVoies[k].IdCamera = static_cast<std::uint32_t>(id);
      TableVoies[k].Active =
          TexteVersEntier(TexteCellule(GridVoies, k, kColVoieActive)) != 0 ? 1 : 0;
    }
  } catch (const std::exception&) {
    plat::dialogs::ShowMessage(
        "erreur lors de la r\xE9"
        "cup\xE9ration des donn\xE9"
        "es de la grille",
        "Erreur", plat::dialogs::MB_OK);
    return false;
  }
  return true;
}

// --- Modified state --------------------------------------------------------------------

void TFormRecordVoies::MajEtatSaisie() {
  // Compares the working copy with the records from scratch each time, so undoing a change by hand
  // also takes the modified state away.
  if (!Saisie()) return;
  bool modifie = false;
  if (IndexEnreg >= 0 && IndexEnreg < TableEnregistreurs.NbEnregistreurs) {
    const TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[IndexEnreg];
    const int nb = NbLignes() < kNbMaxVoies ? NbLignes() : kNbMaxVoies;
    for (int k = 0; k < nb && !modifie; ++k) {
      const std::uint32_t stocke = e.Voies[k];
      if (TableVoies[k].IdCamera != stocke) {
        modifie = true;
        break;
      }
      const int camera = CameraExistante(stocke);
      // Reached when the ids agree, so both flags concern the same camera. They are compared as
      // yes or no: a stored 255 equals a 1 in the copy.
      if (camera >= 0 &&
          (TableVoies[k].Active != 0) != (TableCameras.ParamCameras[camera].Active != 0)) {
        modifie = true;
      }
    }
  }
  Modifie = modifie ? 1 : 0;
  MontreBoutons(modifie);
}

// --- Grid actions ----------------------------------------------------------------------

void TFormRecordVoies::Affectation() {
  if (!Saisie()) return;
  // The row is noted before the picker opens; it is -1 when no cell is current, which is checked
  // before use.
  const int ligne = GridVoies->currentRow();
  // Emptied beforehand, so that a camera left from an earlier choice is not taken for the result
  // of this one.
  VideObjetsSelectionnes();
  QPointer<TFormListeCams> liste = plat::NewForm<TFormListeCams>(this);
  const QWidget* fenetre = FormReglage != nullptr ? static_cast<QWidget*>(FormReglage) : window();
  liste->FormAppelant = this;
  liste->PosX = fenetre->x() + kDecalagePickerXVoie;
  liste->PosY = fenetre->y() + kDecalagePickerYVoie;
  liste->AfficheVoies = false;
  liste->AfficheCameras = true;
  liste->MultiSelection = false;
  liste->ShowModal();  // frees itself once closed
  // The choice is read from the shared selection and not from the picker, which may already be
  // deleted here.
  const std::int32_t id = ObjetsSelectionnes[0].IdCamera;
  if (id > 0 && ligne >= 0 && ligne < NbLignes() && ligne < kNbMaxVoies) {
    // A camera newly put on a channel starts as active, whatever its record says.
    TableVoies[ligne] = TVoiePage{static_cast<std::uint32_t>(id), 1};
    AfficheVoie(ligne, TableVoies[ligne].IdCamera);
    // The camera leaves the channel it had.
    for (int k = 0; k < kNbMaxVoies; ++k) {
      // Keeps a camera on one channel at most: moving camera 7 from channel 2 to channel 5 fills
      // entry 4 and empties entry 1.
      if (k != ligne && TableVoies[k].IdCamera == static_cast<std::uint32_t>(id)) {
        TableVoies[k] = TVoiePage{};
        AfficheVoie(k, 0);
      }
    }
  }
  MajEtatSaisie();
}

void TFormRecordVoies::Desaffectation() {
  if (!Saisie()) return;
  const int ligne = GridVoies->currentRow();
  if (ligne < 0 || ligne >= NbLignes() || ligne >= kNbMaxVoies) return;
  // An empty report means nothing uses the camera, and the channel is freed without a question.
  // Otherwise two confirmations follow, and a refusal of either leaves all as it was.
  const std::string rapport = UtilisationCamera(TableVoies[ligne].IdCamera);
  if (!rapport.empty()) {
    const std::string titre = "D\xE9saffectation";
    if (plat::dialogs::ShowMessage("Cette voie est utilis\xE9"
                                   "e par\r\n\r\n" +
                                       rapport +
                                       "\r\n\r\nCette op\xE9ration est irr\xE9versible. "
                                       "Confirmez-vous ?",
                                   titre, plat::dialogs::MB_YESNO) != plat::dialogs::IDYES) {
      return;
    }
    if (plat::dialogs::ShowMessage(
            "RAPPEL: Cette op\xE9ration est irr\xE9versible. Confirmez-vous ?", titre,
            plat::dialogs::MB_YESNO) != plat::dialogs::IDYES) {
      return;
    }
  }
  // Changes the working copy and the grid; the records follow in ValideSaisie.
  TableVoies[ligne] = TVoiePage{};
  AfficheVoie(ligne, 0);
  MajEtatSaisie();
}

// Switches the cell text and nothing else. Callers must run LitGrille and then MajEtatSaisie to
// carry the change into TableVoies and the buttons.
void TFormRecordVoies::BasculeActive(int ligne, int colonne) {
  if (colonne != kColVoieActive || ligne < 0 || ligne >= NbLignes()) return;
  const std::string texte = plat::text::Trim(TexteCellule(GridVoies, ligne, kColVoieActive));
  if (texte.empty()) return;  // no camera on the channel
  EcritCellule(GridVoies, ligne, kColVoieActive, texte == "0" ? "1" : "0");
}

bool TFormRecordVoies::eventFilter(QObject* watched, QEvent* event) {
  if (watched == GridVoies && event->type() == QEvent::KeyPress) {
    auto* touche = static_cast<QKeyEvent*>(event);
    if (touche->key() == Qt::Key_Delete) {
      if (Saisie()) Desaffectation();
      // The key is swallowed even when nothing was freed, so the grid never handles Delete itself.
      return true;
    }
    if (touche->key() == Qt::Key_Space) {
      BasculeActive(GridVoies->currentRow(), GridVoies->currentColumn());
      LitGrille();
      MajEtatSaisie();
      // Swallowed as well: the view would otherwise give the space key its own meaning, such as
      // selecting the cell.
      return true;
    }
    // Any other key only moves in the grid, which changes nothing of the state.
    MajEtatSaisie();
  }
  if (watched == GridVoies->viewport() && event->type() == QEvent::MouseButtonPress) {
    const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
    // The event comes from the viewport, so its position is already in the coordinates indexAt
    // expects. A press below the last row gives an invalid index and switches nothing.
    const QModelIndex index = GridVoies->indexAt(point);
    if (index.isValid()) BasculeActive(index.row(), index.column());
    LitGrille();
    MajEtatSaisie();
  }
  // The mouse press is passed on after the switch, so the grid still moves its current cell to the
  // one clicked.
  return TPageEnregistreurBase::eventFilter(watched, event);
}

// --- Storing ---------------------------------------------------------------------------

bool TFormRecordVoies::ValideSaisie(bool bDemande) {
  // True means the caller may go on: nothing to store, changes declined, or stored. False is
  // returned after a storing error.
  if (Modifie == 0) return true;
  if (bDemande && !ConfirmeOuiNon(MessagePage(33).c_str(), MessagePage(32).c_str())) {
    // Declining leaves the records untouched and clears the flag, so a second call does not ask
    // again.
    Modifie = 0;
    return true;
  }
  bool resultat = true;
  try {
    if (IndexEnreg < 0 || IndexEnreg >= TableEnregistreurs.NbEnregistreurs) {
      throw std::out_of_range("recorder record not found");
    }
    TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[IndexEnreg];
    for (int k = 0; k < kNbMaxVoies; ++k) {
      e.Voies[k] = TableVoies[k].IdCamera;
      const int camera = CameraExistante(TableVoies[k].IdCamera);
      // The active flag belongs to the camera record, not to the channel, so it is written through
      // the camera each channel holds.
      if (camera >= 0) TableCameras.ParamCameras[camera].Active = TableVoies[k].Active;
    }
    // Has to follow the loop: which cameras are left without a channel is known once the new
    // assignments are in the record.
    RetireCamerasSansVoie();
    ChargeSaisie();
    if (FormReglage != nullptr) {
      ArbreReglage(FormReglage)->ReconstruitArbre("RECORDER", IdEnregistreur, "VOIES");
    }
    MajEtatSaisie();
  } catch (const std::exception&) {
    plat::dialogs::ShowMessage(MessagePage(21), MessagePage(17), plat::dialogs::MB_OK);
    resultat = false;
  }
  // Set after an error too, because the loop may have changed some records before it stopped.
  ConfigModifiee = true;
  return resultat;
}

// --- Buttons ---------------------------------------------------------------------------

void TFormRecordVoies::ButtonOkClick() {
  setFocus();
  // The save is asked for only once the changes have been stored without an error.
  if (ValideSaisie(false) && FormReglage != nullptr) FormReglage->SauveTempo();
  RemplitGrille();
}

void TFormRecordVoies::ButtonCancelClick() {
  if (plat::dialogs::ShowMessage(MessagePage(29), MessagePage(7), plat::dialogs::MB_YESNO) ==
      plat::dialogs::IDYES) {
    // Reloading from the records is what cancels: it overwrites TableVoies and recomputes the
    // buttons.
    ChargeSaisie();
  }
}
