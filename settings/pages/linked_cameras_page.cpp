/*
 * Runs an editing page that ties a record to a list of cameras: the base class handles the
 * controls, the grid and the modified state, and reaches the record through virtual methods that
 * TFormCamerasTable implements over a table. ChargeSaisie finds the record by IdFiche and fills
 * the boxes, the grid and ListeCameras. Edits change only those until ValideSaisie checks them and
 * writes the record. MajEtatSaisie compares the working values with the record after a change and
 * shows or hides Ok and Annuler. Storing a changed label re-sorts the table, so IndexFiche is good
 * only until then and has to be looked up again from IdFiche.
 */
#include "settings/pages/linked_cameras_page.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/records/camera.h"
#include "suite/skins.h"
#include "suite/text_helpers.h"
#include "suite/traces.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/page_widgets.h"
#include "settings/window/pickers.h"
#include "settings/window/reglage.h"
#include "settings/window/tree.h"

using plat::text::CopyField;
using plat::text::FieldText;
using plat::text::FromQString;
using plat::text::ToQString;
using namespace page_widgets;

namespace {

// Offset in pixels of the camera picker from the top left corner of the settings window: with that
// window at 100, 50 the picker opens at 700, 190.
constexpr int kPickerX = 600;
constexpr int kPickerY = 140;

constexpr TTexteDefaut kLibellesCamerasLiees[] = {
    {16, "Ajout de cam\xE9ras"},
    {19, "Supprimer la s\xE9lection"},
    {87, "Adresse IP"},
    {88, "Libell\xE9"},
    {98, "Ok"},
    {155, "Contr\xF4le d'acc\xE8s"},
    {228, "Ajout Cam"},
    {232, "Suppr. Cam"},
    {238, "Annuler"},
};
// Some literals are cut in two after \xE9 because a hex escape takes in every hex digit that
// follows: \xE9 directly followed by the letter e would be read as the single value 0xE9E, which
// does not fit a char. Keep the cut when editing these texts.
constexpr TTexteDefaut kMessagesCamerasLiees[] = {
    {7, "Annuler"},
    {8,
     "Aucune cam\xE9ra s\xE9lectionn\xE9"
     "e"},
    {12, "Nombre maximum de cam\xE9ras atteint"},
    {17, "Erreur"},
    {21, "Erreur pendant l'enregistrement des param\xE8tres"},
    {24, "Erreur pendant le chargement des param\xE8tres"},
    {29, "Abandonner les modifications ?"},
    {32, "Modifications"},
    {33, "Enregistrer les modifications ?"},
    {38, "Veuillez renseigner les champs suivants :"},
    {45, "Doublon :"},
    {47, "Ce libell\xE9 est d\xE9j\xE0 utilis\xE9 par une autre cam\xE9ra"},
    {101,
     "Nota : 10 cam\xE9ras au plus par contr\xF4le d'acc\xE8s, une cam\xE9ra dans 10 contr\xF4les "
     "d'acc\xE8s au plus."},
    {119,
     "Nota : 10 cam\xE9ras au plus par point de mesures, une cam\xE9ra dans 10 points de mesures "
     "au plus."},
};
constexpr TTextesPage kTextesCamerasLiees =
    TextesPage("cameras_liees", kLibellesCamerasLiees, kMessagesCamerasLiees);

}  // namespace

const TTextesPage* TextesPagesCamerasLiees() {
  return &kTextesCamerasLiees;
}

// Builds the controls that the page kinds share. A derived page can add its own fields to
// GrilleChamps from row 1 on, since the label takes row 0.
TFormCamerasLiees::TFormCamerasLiees(QWidget* owner, const char* nomObjet, const char* titre)
    : plat::Form(owner) {
  // Registered first because InitGrille, called further down, already asks LibellePage for the
  // column titles.
  EnregistreTextesPage(&kTextesCamerasLiees);
  setObjectName(nomObjet);
  SetCaption(titre);
  resize(780, 520);

  PanelFenetreSaisie = NouveauPanel(this, "PanelFenetreSaisie");
  auto* colonne = new QVBoxLayout(PanelFenetreSaisie);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(0);

  PanelTitre = NouveauPanel(PanelFenetreSaisie, "PanelTitre");
  PanelTitre->setFixedHeight(34);
  auto* t = new QHBoxLayout(PanelTitre);
  t->setContentsMargins(10, 2, 10, 2);
  LabelForm = NouveauLabel(PanelTitre, "LabelForm", titre);
  PoliceTitre(LabelForm);
  t->addWidget(LabelForm, 1);
  colonne->addWidget(PanelTitre);

  PanelChamps = new QWidget(PanelFenetreSaisie);
  PanelChamps->setObjectName("PanelChamps");
  GrilleChamps = new QGridLayout(PanelChamps);
  GrilleChamps->setContentsMargins(12, 10, 12, 6);
  GrilleChamps->setHorizontalSpacing(8);
  GrilleChamps->setVerticalSpacing(6);
  GrilleChamps->setColumnStretch(2, 1);
  LabelLibelle = NouveauLabel(PanelChamps, "LabelLibelle", "Libell\xE9");
  EditLibelle = NouvelEdit(PanelChamps, "EditLibelle");
  EditLibelle->setMaxLength(20);
  EditLibelle->setFixedWidth(220);
  GrilleChamps->addWidget(LabelLibelle, 0, 0);
  GrilleChamps->addWidget(EditLibelle, 0, 1);
  LabelAdresseIp = NouveauLabel(PanelChamps, "LabelAdresseIp", "Adresse IP");
  EditAdresseIp = NouvelEdit(PanelChamps, "EditAdresseIp");
  LabelAdresseIp->hide();
  EditAdresseIp->hide();
  colonne->addWidget(PanelChamps);

  PanelCams = NouveauPanel(PanelFenetreSaisie, "PanelCams");
  {
    auto* h = new QHBoxLayout(PanelCams);
    h->setContentsMargins(12, 8, 12, 8);
    h->setSpacing(10);
    auto* gauche = new QVBoxLayout;
    GridCams = new QTableWidget(PanelCams);
    GridCams->setObjectName("GridCams");
    // The widths of the two visible columns, as InitGrille sets them, plus a margin; change them
    // together.
    GridCams->setFixedWidth(200 + 100 + 24);
    GridCams->setFixedHeight(11 * 15 + 24);  // the title row and 10 cameras
    gauche->addWidget(GridCams);
    LabelNotaBene = NouveauLabel(PanelCams, "LabelNotaBene", "");
    LabelNotaBene->setWordWrap(true);
    gauche->addWidget(LabelNotaBene);
    gauche->addStretch(1);
    h->addLayout(gauche);
    auto* boutons = new QVBoxLayout;
    ButtonSelect = NouveauBouton(PanelCams, "ButtonSelect", "Ajout Cam", 100, 25);
    ButtonSuppr = NouveauBouton(PanelCams, "ButtonSuppr", "Suppr. Cam", 100, 25);
    boutons->addWidget(ButtonSelect);
    boutons->addWidget(ButtonSuppr);
    boutons->addStretch(1);
    h->addLayout(boutons);
    h->addStretch(1);
  }
  colonne->addWidget(PanelCams, 1);

  PanelBoutons = NouveauPanel(PanelFenetreSaisie, "PanelBoutons");
  PanelBoutons->setFixedHeight(40);
  ButtonOk = NouveauBouton(PanelBoutons, "ButtonOk", "Ok", 80, 25);
  ButtonCancel = NouveauBouton(PanelBoutons, "ButtonCancel", "Annuler", 80, 25);
  // Ok and Annuler stay hidden until MajEtatSaisie finds a difference from the record.
  ButtonOk->hide();
  ButtonCancel->hide();
  // Lets eventFilter place Ok and Annuler again whenever the button panel changes size.
  PanelBoutons->installEventFilter(this);
  colonne->addWidget(PanelBoutons);

  InitGrille();
  // Connected at the end: MajEtatSaisie calls virtual methods that the derived page supplies, so
  // it must not be triggered while this constructor is still running.
  connect(EditLibelle, &QLineEdit::textChanged, this, [this] { MajEtatSaisie(); });
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
  ButtonSelect->OnClick = [this](QWidget*) { AjouteCameras(); };
  ButtonSuppr->OnClick = [this](QWidget*) { SupprimeCamera(); };
}

void TFormCamerasLiees::FormCreate() {
  AppliqueSkinFormulaireOnglets(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons,
                                PanelCams);
  // The two camera buttons take over the style ButtonOk has at this point, so the copy comes after
  // the skin has been applied.
  CopieStyleBouton(ButtonOk, ButtonSelect);
  CopieStyleBouton(ButtonOk, ButtonSuppr);
  AppliqueLangue();
}

// TitreLangue and NoteLangue have to be set before this runs; if they change later, it must be
// called again. The column titles are ordinary cells of row 0, so they are rewritten here too.
void TFormCamerasLiees::AppliqueLangue() {
  if (TitreLangue >= 0) {
    SetCaption(LibellePage(TitreLangue));
    FixeTexte(LabelForm, LibellePage(TitreLangue));
  }
  if (NoteLangue >= 0) FixeTexte(LabelNotaBene, MessagePage(NoteLangue));
  AppliqueTextes({
      {LabelLibelle, 88},
      {LabelAdresseIp, 87},
      {ButtonSelect, 228},
      {ButtonSuppr, 232},
      {ButtonOk, 98},
      {ButtonCancel, 238},
  });
  if (GridCams->rowCount() > 0) {
    FixeCellule(GridCams, 0, 0, LibellePage(88));
    FixeCellule(GridCams, 0, 1, LibellePage(87));
  }
}

void TFormCamerasLiees::FormShow() {
  page_ui::OccupePanneauPages(this, true);
}

// Closing deletes the page, so a pointer kept to it must not be used afterwards.
void TFormCamerasLiees::FormClose(plat::CloseAction& action) {
  action = plat::CloseAction::Free;
}

void TFormCamerasLiees::resizeEvent(QResizeEvent* event) {
  plat::Form::resizeEvent(event);
  PlaceFenetreSaisie(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
}

// Resize events are acted on but still passed to the base class, so the watched widget handles
// them as usual. When the page is embedded it follows the size of its parent; as a window of its
// own it keeps its own geometry.
bool TFormCamerasLiees::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == PanelBoutons) {
      PlaceBoutonsOkAnnuler(PanelBoutons, ButtonOk, ButtonCancel);
    } else if (watched == parentWidget() && !isWindow()) {
      setGeometry(parentWidget()->rect());
    }
  }
  return plat::Form::eventFilter(watched, event);
}

// Tells whether the entry panel is enabled, leaving out the state of the page itself and of its
// parents. ChargeSaisie disables the panel while it fills the controls, which makes this false for
// that time.
bool TFormCamerasLiees::Saisie() const {
  return PanelFenetreSaisie->isEnabledTo(const_cast<TFormCamerasLiees*>(this));
}

void TFormCamerasLiees::Boite(const std::string& texte, const std::string& titre) {
  plat::dialogs::ShowMessage(texte, titre, plat::dialogs::MB_OK);
}

// --- Grid ----------------------------------------------------------------------------------

void TFormCamerasLiees::InitGrille() {
  // Brings the grid back to its title row. That row is row 0 of the table and not a Qt header,
  // which is why cameras start at row 1 throughout.
  GridCams->clear();
  PrepareGrille(GridCams, 3, 15);
  GridCams->setColumnWidth(0, 200);
  GridCams->setColumnWidth(1, 100);
  GridCams->setColumnHidden(2, true);
  FixeCellule(GridCams, 0, 0, LibellePage(88));
  FixeCellule(GridCams, 0, 1, LibellePage(87));
  FixeCellule(GridCams, 0, 2, "ID");
  for (int c = 0; c < 3; ++c) {
    // After clear() the cells hold no items, so the titles must be written before item(0, c) is
    // used. With only ItemIsEnabled, the title cells can be neither selected nor edited.
    GridCams->item(0, c)->setFlags(Qt::ItemIsEnabled);
    GridCams->item(0, c)->setBackground(QColor(0xD4, 0xD0, 0xC8));
  }
}

// An id of 0, or one that is not in the camera table, gives a blank row whose hidden cell holds 0;
// ValideSaisie later leaves out such a row.
void TFormCamerasLiees::RemplitLigne(int ligne, std::uint32_t idCamera) {
  const int c = idCamera > 0 ? IndexCamera(idCamera) : -1;
  if (c < 0) {
    FixeCellule(GridCams, ligne, 0, "");
    FixeCellule(GridCams, ligne, 1, "");
    FixeCellule(GridCams, ligne, 2, "0");
    return;
  }
  FixeCellule(GridCams, ligne, 0, FieldText(TableCameras.ParamCameras[c].Libelle));
  FixeCellule(GridCams, ligne, 1, FieldText(TableCameras.ParamCameras[c].AdresseIp));
  FixeCellule(GridCams, ligne, 2, std::to_string(idCamera));
}

int TFormCamerasLiees::NbLignesCameras() const {
  return GridCams->rowCount() - 1;
}

// Entry n comes from row n + 1, and a row whose id reads as 0 still takes its place. The result
// counts the rows read, at most kNbMaxCamerasListe, not the valid cameras.
int TFormCamerasLiees::CamerasGrille(std::uint32_t (&ids)[kNbMaxCamerasListe]) const {
  int n = 0;
  for (auto& id : ids) id = 0;
  for (int r = 1; r < GridCams->rowCount() && n < kNbMaxCamerasListe; ++r) {
    ids[n++] = static_cast<std::uint32_t>(TexteVersEntier(TexteCellule(GridCams, r, 2)));
  }
  return n;
}

void TFormCamerasLiees::ListeDepuisGrille() {
  try {
    CamerasGrille(ListeCameras);
  } catch (const std::exception&) {
    Boite(
        "erreur lors de la r\xE9"
        "cup\xE9ration des donn\xE9"
        "es de la grille",
        "Erreur");
  }
}

// With only the title row present, rowCount() is 1: the camera goes to row 1 and to entry 0 of
// ListeCameras. The list is written only within its bounds.
void TFormCamerasLiees::AjouteLigneCamera(std::uint32_t idCamera) {
  const int ligne = GridCams->rowCount();
  GridCams->setRowCount(ligne + 1);
  if (ligne - 1 < kNbMaxCamerasListe) ListeCameras[ligne - 1] = idCamera;
  RemplitLigne(ligne, idCamera);
}

// --- Loading -------------------------------------------------------------------------------

bool TFormCamerasLiees::ChargeSaisie() {
  bool resultat = false;
  IndexFiche = IndexRecord(static_cast<std::uint32_t>(IdFiche));
  // An index at or past the number of records in use counts as not found.
  if (IndexFiche >= NbRecords()) IndexFiche = -1;
  // Setting the label text below fires textChanged; with the panel disabled, MajEtatSaisie returns
  // early and does not compare a half-loaded page with the record.
  PanelFenetreSaisie->setEnabled(false);
  InitGrille();
  if (IndexFiche >= 0) {
    try {
      for (int k = 0; k < kNbMaxCamerasListe; ++k) ListeCameras[k] = CameraRecord(IndexFiche, k);
      ChargeChamps(IndexFiche);
      EditLibelle->setText(ToQString(plat::text::LowerCase(LibelleRecord(IndexFiche))));
      // A row for each listed camera that still exists, showing that camera (a camera gone
      // from the table leaves no row and no gap).
      for (int k = 0; k < kNbMaxCamerasListe; ++k) {
        // ListeCameras keeps the record's own entries, even the id of a camera that no longer
        // exists, so that loading alone does not mark the page as modified.
        const std::uint32_t id = ListeCameras[k];
        if (id == 0 || IndexCamera(id) < 0) continue;
        const int ligne = GridCams->rowCount();
        GridCams->setRowCount(ligne + 1);
        RemplitLigne(ligne, id);
      }
      resultat = true;
    } catch (const std::exception&) {
      Boite(MessagePage(24), MessagePage(17));
    }
  }
  PanelFenetreSaisie->setEnabled(true);
  // The single real comparison of a load, made once the panel is enabled again. It also hides Ok
  // and Annuler when no record was found.
  MajEtatSaisie();
  return resultat;
}

// --- Modified state ------------------------------------------------------------------------

void TFormCamerasLiees::MajEtatSaisie() {
  // The note is refreshed even during a load; only the comparison waits.
  MajNote();
  if (!Saisie()) return;
  bool modifie = false;
  if (IndexFiche >= 0 && IndexFiche < NbRecords()) {
    // Case is ignored because ChargeSaisie shows the label in lower case: an exact comparison
    // would report every label with a capital as modified right after loading.
    if (plat::text::CompareNoCase(Texte(EditLibelle), LibelleRecord(IndexFiche)) != 0) {
      modifie = true;
      LibelleModifie = true;
    }
    modifie = modifie || ChampsModifies(IndexFiche);
    // The comparison goes by position. With 5, 8 in the record, removing 5 and adding it again
    // gives 8, 5, which counts as modified.
    for (int k = 0; k < kNbMaxCamerasListe && !modifie; ++k) {
      modifie = ListeCameras[k] != CameraRecord(IndexFiche, k);
    }
  }
  Modifie = modifie ? 1 : 0;
  ButtonOk->setVisible(Modifie != 0);
  ButtonCancel->setVisible(Modifie != 0);
}

// --- Cameras -------------------------------------------------------------------------------

void TFormCamerasLiees::AjouteCameras() {
  QPointer<TFormListeCams> picker = plat::NewForm<TFormListeCams>(this);
  const QWidget* fenetre =
      FormReglage != nullptr ? static_cast<const QWidget*>(FormReglage) : window();
  picker->FormAppelant = this;
  picker->AfficheVoies = false;
  picker->AfficheCameras = true;
  picker->MultiSelection = true;
  picker->PosX = fenetre->x() + kPickerX;
  picker->PosY = fenetre->y() + kPickerY;
  picker->ShowModal();  // frees itself once closed
  // The choice is read from ObjetsSelectionnes, as the picker may no longer exist here. An id of 0
  // ends the list, a negative one is skipped, and a false answer from AjouteCameraChoisie stops
  // the adding.
  for (int k = 0; k < kNbMaxCamerasListe && k < kNbMaxObjetsSelectionnes; ++k) {
    const std::int32_t id = ObjetsSelectionnes[k].IdCamera;
    if (id == 0) break;
    if (id < 0) continue;
    if (!AjouteCameraChoisie(static_cast<std::uint32_t>(id))) break;
  }
  MajEtatSaisie();
}

// Row 0 is the title row and currentRow() is -1 when no cell is current; both lead to the message
// instead of a removal.
void TFormCamerasLiees::SupprimeCamera() {
  const int ligne = GridCams->currentRow();
  if (ligne >= 1 && ligne < GridCams->rowCount()) {
    if (ligne - 1 < kNbMaxCamerasListe) ListeCameras[ligne - 1] = 0;
    SupprimeLigneGrille(GridCams, ligne);
    // Closes the gap in ListeCameras, so that its entries match the rows again: from 5, 8, 9,
    // removing row 2 leaves 5, 9, 0.
    ListeDepuisGrille();
  } else {
    Boite(MessagePage(8), LibellePage(19));
  }
  MajEtatSaisie();
}

// --- Storing -------------------------------------------------------------------------------

bool TFormCamerasLiees::ValideSaisie(bool bDemande) {
  // True means that nothing stands in the way of going on, not that something was stored: an
  // unmodified page and a page without a record both return it.
  if (Modifie == 0) return true;
  if (IndexFiche < 0 || IndexFiche >= NbRecords()) return true;
  const std::string libelle = plat::text::Trim(Texte(EditLibelle));
  // Puts the trimmed text back in the box, because ValideControles and StockeChamps read the label
  // from there. The change also runs MajEtatSaisie through textChanged.
  if (libelle != Texte(EditLibelle)) EditLibelle->setText(ToQString(libelle));
  if (!ValideControles()) return false;
  // The question comes after the checks, so it is put only for values that can be stored.
  // Answering no clears Modifie and returns true without touching the record.
  if (bDemande && !ConfirmeOuiNon(MessagePage(33).c_str(), MessagePage(32).c_str())) {
    Modifie = 0;
    return true;
  }
  bool resultat = true;
  try {
    StockeChamps(IndexFiche);
    // The rows naming a camera of the table, in row order, zeros after.
    std::uint32_t lignes[kNbMaxCamerasListe];
    const int n = CamerasGrille(lignes);
    std::uint32_t ids[kNbMaxCamerasListe] = {};
    int nombre = 0;
    // Blank rows and cameras gone from the table are dropped and the rest moves up: rows 12, 0, 7
    // give 12, 7 and a count of 2 when both cameras exist.
    for (int k = 0; k < n; ++k) {
      if (lignes[k] > 0 && IndexCamera(lignes[k]) >= 0) ids[nombre++] = lignes[k];
    }
    StockeCameras(IndexFiche, ids, nombre);
    // The working list now equals what was stored, so the next MajEtatSaisie finds no camera
    // difference.
    for (int k = 0; k < kNbMaxCamerasListe; ++k) ListeCameras[k] = ids[k];
  } catch (const std::exception&) {
    Boite(MessagePage(21), MessagePage(17));
    resultat = false;
  }
  // Also set after an exception, since the record may already have been partly written by then.
  ConfigModifiee = true;
  // Sorting can move the record, which leaves IndexFiche pointing at another one; ChargeSaisie
  // sets it again from IdFiche. As LibelleModifie is not cleared, later stores from this page sort
  // again too.
  if (resultat && LibelleModifie) {
    // The table is re-sorted: the record is found again by its id.
    Trie();
    ChargeSaisie();
    if (FormReglage != nullptr) ArbreReglage(FormReglage)->TimerArbre->start();
  }
  return resultat;
}

// Stores without asking, since pressing Ok is already the answer. SauveTempo is called only when
// ValideSaisie succeeds; after a refusal the typed values stay and MajEtatSaisie keeps the buttons
// visible.
void TFormCamerasLiees::ButtonOkClick() {
  setFocus();
  if (ValideSaisie(false) && FormReglage != nullptr) FormReglage->SauveTempo();
  MajEtatSaisie();
}

// Once confirmed, the edits are dropped by loading the record again.
void TFormCamerasLiees::ButtonCancelClick() {
  if (!ConfirmeOuiNon(MessagePage(29).c_str(), MessagePage(7).c_str())) return;
  ChargeSaisie();
}

// --- The twin pages ------------------------------------------------------------------------

template <class T>
std::string TFormCamerasTable<T>::LibelleRecord(int index) const {
  return FieldText(table_.Table[index].Libelle);
}

// Tries the camera on a copy of the record whose camera list comes from the grid, so cameras added
// since the last store are counted as well. AjouteCameras calls this once per pick, and each call
// sees the rows added by the one before. If the second of three picks gets ListePleine, the
// message appears once and the third is not tried.
template <class T>
bool TFormCamerasTable<T>::AjouteCameraChoisie(std::uint32_t idCamera) {
  T copie = table_.Table[IndexFiche];
  std::uint32_t ids[kNbMaxCamerasListe];
  copie.NbCameras = CamerasGrille(ids);
  for (int k = 0; k < kNbMaxCamerasListe; ++k) copie.Cameras[k] = ids[k];
  const TVerdict<TAjoutCamera> v = table_.Ajoute(copie, IndexFiche, idCamera);
  switch (v.Resultat) {
    case TAjoutCamera::Ajoutee:
      AjouteLigneCamera(idCamera);
      return true;
    case TAjoutCamera::DejaListee:
      // Already in the list: no second row and no message, and the next pick is tried.
      return true;
    case TAjoutCamera::ListePleine:
      Boite(MessagePage(12), LibellePage(16));
      return false;
    case TAjoutCamera::LimiteAtteinte:
      // That camera is not added; the next one picked is tried.
      Boite(v.Texte, LibellePage(16));
      return true;
  }
  return true;
}

// Collects the errors and shows them in one box. The record itself is skipped, or its unchanged
// label would count as a duplicate, and the search stops at the first match so that the message
// appears once. If the label is both empty and a duplicate, both lines are listed under the
// duplicate heading.
template <class T>
bool TFormCamerasTable<T>::ValideControles() {
  const std::string libelle = Texte(EditLibelle);
  std::string erreurs;
  bool doublon = false;
  if (libelle.empty()) erreurs += Texte(LabelLibelle) + "\r\n";
  for (int k = 0; k < NbRecords(); ++k) {
    if (k == IndexFiche) continue;
    // Labels are compared exactly on these pages.
    if (FieldText(table_.Table[k].Libelle) == libelle) {
      erreurs += MessagePage(47) + "\r\n";
      doublon = true;
      break;
    }
  }
  if (erreurs.empty()) return true;
  Boite(MessagePage(doublon ? 45 : 38) + " :\r\n\r\n" + erreurs, MessagePage(17));
  return false;
}

template <class T>
void TFormCamerasTable<T>::StockeChamps(int index) {
  // The limit of 20 is the same as the maximum length the constructor gives EditLibelle.
  CopyField(table_.Table[index].Libelle, Texte(EditLibelle), 20);
}

// The template's longer methods are defined in this source file, so other files can link only
// against the types instantiated here; a further record type needs its own line.
template class TFormCamerasTable<TParamAcces>;
template class TFormCamerasTable<TParamMesures>;
