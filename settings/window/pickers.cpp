/*
 * Builds the small frameless windows in which the user picks cameras, recorder channels, sound
 * files, plans or caller-supplied lines from a list. The base class owns the frame, the placing,
 * the dragging and the closing; each derived picker fills its lists, sets the selection mode when
 * shown and turns the selected lines into a result. Ids travel inside the list lines themselves,
 * as tab-separated fields behind a padded label, and are parsed back on confirmation. Results go
 * to two global tables, or to FichierChoisi for sound files, before Ferme ends the window, so a
 * new choice overwrites the previous one.
 */
#include "settings/window/pickers.h"

#include <QDir>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/records/camera.h"
#include "suite/records/map.h"
#include "suite/records/recorder.h"
#include "suite/skins.h"
#include "suite/text_helpers.h"
#include "settings/window/language.h"
#include "settings/window/small_dialogs.h"

using plat::text::FromQString;
using plat::text::ToQString;
using plat::text::Trim;

TElementSelectionne ElementsSelectionnes[kNbMaxElementsSelectionnes];
TObjetSelectionne ObjetsSelectionnes[kNbMaxObjetsSelectionnes];

void VideElementsSelectionnes() {
  // A plain memset is valid only while the entries hold nothing but plain data; a member with a
  // constructor, such as a std::string, would be corrupted by it.
  std::memset(ElementsSelectionnes, 0, sizeof ElementsSelectionnes);
}

void VideObjetsSelectionnes() {
  std::memset(ObjetsSelectionnes, 0, sizeof ObjetsSelectionnes);
}

// The label is padded to 100 characters so that the ids fall far to the right of a picker about
// 240 pixels wide. LigneListe("Porte", 3, 12) gives Porte, 95 padding spaces, then " \t3 \t12":
// field 1 is the label, field 2 is 3 and field 3 is 12. A longer label is not cut, and a tab
// inside the label would shift the ids to other fields.
std::string LigneListe(const std::string& libelle, std::int32_t code1, std::int32_t code2) {
  return plat::text::Format("%-*s \t%d \t%d", 100, libelle.c_str(), code1, code2);
}

namespace {

// Text numbers start at 1 while the tables start at 0, so L(238) reads Libelles[237]. The number
// is not checked: 0 would read before the table.
const std::string& L(int n) {
  return Libelles[n - 1];
}
const std::string& M(int n) {
  return Messages[n - 1];
}

constexpr int kHauteurTitre = 28;
constexpr int kHauteurBoutons = 34;
constexpr int kHauteurPicker = 320;
constexpr int kHauteurLabelListe = 20;

QLabel* NouveauLabel(QWidget* parent, const char* nom, const std::string& texte) {
  auto* label = new QLabel(parent);
  label->setObjectName(nom);
  // Plain text keeps Qt from interpreting a caption that happens to contain markup characters.
  label->setTextFormat(Qt::PlainText);
  label->setText(ToQString(texte));
  return label;
}

TQSBouton* NouveauBouton(QWidget* parent, const char* nom, int largeur, const std::string& texte) {
  auto* bouton = new TQSBouton(parent);
  bouton->setObjectName(nom);
  bouton->resize(largeur, 25);
  bouton->SetCaption(texte);
  return bouton;
}

TPanel* NouveauPanel(QWidget* parent, const char* nom) {
  auto* panel = new TPanel(parent);
  panel->setObjectName(nom);
  panel->SetBevelOuter(TPanel::bvNone);
  return panel;
}

// A list "has a current line" when one of its lines is selected: a list that only got the
// focus has no choice in it.
bool ALigneCourante(const QListWidget* liste) {
  return !liste->selectedItems().isEmpty();
}

// Both steps are needed: clearing the selection leaves the current item in place, and clearing the
// current item is what removes the keyboard position.
void EffaceLigneCourante(QListWidget* liste) {
  liste->clearSelection();
  liste->setCurrentItem(nullptr);
}

// The index must lie between 0 and count() - 1, since item() returns null outside that range and
// is dereferenced here.
std::string Ligne(const QListWidget* liste, int i) {
  return FromQString(liste->item(i)->text());
}

// Field 2 or 3 of a line, trimmed.
std::string Champ(const std::string& ligne, int n) {
  // LigneListe writes a space before each tab, so field 2 of a line holding 3 and 12 is "3 " until
  // it is trimmed.
  return Trim(ExtraitChamp(ligne, "\t", n));
}

// Label and list on top of each other in a panel.
void PlaceLabelEtListe(QWidget* panel, QLabel* label, QListWidget* liste) {
  // In a panel of 240 by 258 the label takes 228 by 20 at the top and the list 228 by 230 from y =
  // 24, which leaves 4 pixels below it. The lower bound of 0 covers panels that are still smaller
  // than their margins.
  label->setGeometry(6, 2, std::max(panel->width() - 12, 0), kHauteurLabelListe);
  liste->setGeometry(6, kHauteurLabelListe + 4, std::max(panel->width() - 12, 0),
                     std::max(panel->height() - kHauteurLabelListe - 8, 0));
}

}  // namespace

// --- TFormSelection ----------------------------------------------------------------------

TFormSelection::TFormSelection(QWidget* owner) : plat::Form(owner) {
  setWindowFlag(Qt::FramelessWindowHint, true);
  // Qt holds back the resize event of a hidden widget until it is shown, so resizeEvent, which
  // uses the panels created below and the derived class's PlaceContenu, does not run during
  // construction.
  resize(240, kHauteurPicker);
  PanelFenetreSaisie = NouveauPanel(this, "PanelFenetreSaisie");
  PanelTitre = NouveauPanel(PanelFenetreSaisie, "PanelTitre");
  LabelForm = NouveauLabel(PanelTitre, "LabelForm", "");
  LabelForm->setGeometry(8, 3, 200, 22);
  QFont arial("Arial");
  arial.setPixelSize(19);
  LabelForm->setFont(arial);
  PanelContenu = NouveauPanel(PanelFenetreSaisie, "PanelContenu");
  LabelAide = NouveauLabel(PanelContenu, "LabelAide", "");
  LabelAide->hide();
  PanelButtons = NouveauPanel(PanelFenetreSaisie, "PanelButtons");
  ButtonOk = NouveauBouton(PanelButtons, "ButtonOk", 80, "Ok");
  ButtonCancel = NouveauBouton(PanelButtons, "ButtonCancel", 80, "Annuler");
  // The call is resolved at the click, so the derived picker's own ButtonOkClick runs.
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
}

// Derived pickers call this before their own steps, because they copy colours and styles from the
// panel and buttons that are skinned here.
void TFormSelection::FormCreate() {
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelButtons);
  // The inner panels are flat and take the colour of the input panel.
  PanelContenu->SetColor(PanelFenetreSaisie->Color());
  PanelButtons->SetColor(PanelFenetreSaisie->Color());
  SetCaption(M(6));
  LabelForm->setText(ToQString(M(6)));
  ButtonOk->SetCaption(L(238));
  ButtonCancel->SetCaption(L(239));
  LabelAide->setText(ToQString(M(62)));
}

void TFormSelection::FormClose(plat::CloseAction& action) {
  // Closing releases the picker, so the code that opened it must not delete it as well.
  action = plat::CloseAction::Free;
}

// Only the width changes; the height stays the one given at construction. The width is set first
// so that the placing at PosX, PosY works on the final size, and both positions must therefore be
// set before the picker is shown.
void TFormSelection::Montre(int largeur) {
  resize(largeur, height());
  PlaceSelonPosition(this, PosX, PosY);
}

// A modal picker ends by receiving its result, which its opener gets back from ShowModal.
// Otherwise the window is simply closed and the result is dropped.
void TFormSelection::Ferme(int resultat) {
  if (Modal()) {
    SetModalResult(resultat);
  } else {
    Close();
  }
}

void TFormSelection::ButtonCancelClick() {
  Ferme(plat::mrCancel);
}

// Lists have to be created here to be confirmed by Enter (through the event filter) or by a double
// click; both end in Valide with the list concerned.
QListWidget* TFormSelection::NouvelleListe(QWidget* parent, const char* nom) {
  auto* liste = new QListWidget(parent);
  liste->setObjectName(nom);
  liste->installEventFilter(this);
  connect(liste, &QListWidget::itemDoubleClicked, this, [this, liste] { Valide(liste); });
  return liste;
}

// The buttons stand 20 pixels either side of the middle. In a panel of 240 by 34 with buttons of
// 80 by 25, Ok goes to x = 20, Cancel to x = 140, both at y = 4.
void TFormSelection::PlaceBoutons() {
  const int milieu = PanelButtons->width() / 2;
  const int haut = (PanelButtons->height() - ButtonOk->height()) / 2;
  ButtonOk->move(milieu - 20 - ButtonOk->width(), haut);
  ButtonCancel->move(milieu + 20, haut);
}

void TFormSelection::resizeEvent(QResizeEvent* event) {
  plat::Form::resizeEvent(event);
  // The skin's border width is held between 0 and 6. With a border of 3, a window of 240 by 320
  // leaves 234 by 314: the title takes 28 pixels, the content 252 and the buttons start at y =
  // 280.
  const int marge = std::clamp(SkinCouleurs.BorderWidth, 0, 6);
  const int w = std::max(width() - 2 * marge, 0);
  const int h = std::max(height() - 2 * marge, 0);
  PanelFenetreSaisie->setGeometry(marge, marge, w, h);
  PanelTitre->setGeometry(0, 0, w, kHauteurTitre);
  LabelForm->resize(std::max(w - 16, 0), LabelForm->height());
  PanelButtons->setGeometry(0, std::max(h - kHauteurBoutons, 0), w, kHauteurBoutons);
  PanelContenu->setGeometry(0, kHauteurTitre, w, std::max(h - kHauteurTitre - kHauteurBoutons, 0));
  // These two read the sizes of the panels, so they come after the panels have been given theirs.
  PlaceContenu();
  PlaceBoutons();
}

bool TFormSelection::event(QEvent* event) {
  // Losing the focus closes the picker without a choice, unless the picker itself opened
  // what took the focus (its own box or dialog), or the picker is closing with its result
  // already given: hiding the active window deactivates it, and that must not turn a choice
  // made with Ok or Enter into a cancel.
  const bool resultatDonne = Modal() && ModalResult() != plat::mrNone;
  // SansFermetureSurPerte is a counter, not a flag: it is raised before the picker opens a box or
  // dialog and lowered after, so nested openings protect the picker until the outermost one has
  // returned.
  if (event->type() == QEvent::WindowDeactivate && isVisible() && SansFermetureSurPerte == 0 &&
      !resultatDonne) {
    Ferme(plat::mrCancel);
    return true;
  }
  return plat::Form::event(event);
}

bool TFormSelection::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    if (auto* liste = qobject_cast<QListWidget*>(watched)) {
      const int touche = static_cast<QKeyEvent*>(event)->key();
      // Return and the keypad's Enter are distinct keys in Qt. Returning true consumes the key, so
      // the list does not handle it a second time.
      if (touche == Qt::Key_Return || touche == Qt::Key_Enter) {
        Valide(liste);
        return true;
      }
    }
  }
  return plat::Form::eventFilter(watched, event);
}

// Moves the picker only if it would lie wholly inside the calling form, whose rectangle is taken
// in screen coordinates even when it is a child widget. A refused move is dropped whole, not
// shortened: with a caller spanning x from 0 to 799 and a 240-wide picker at x = 560, a step of
// (1, 5) moves neither axis. Without a calling form the picker cannot be dragged.
bool TFormSelection::Glisse(int dx, int dy) {
  if (FormAppelant == nullptr) return false;
  const QRect appelant = FormAppelant->isWindow()
                             ? FormAppelant->frameGeometry()
                             : QRect(FormAppelant->mapToGlobal(QPoint(0, 0)), FormAppelant->size());
  const QRect cible = frameGeometry().translated(dx, dy);
  if (!appelant.contains(cible)) return false;
  move(cible.topLeft());
  return true;
}

void TFormSelection::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    glissement_ = true;
    dernierPoint_ = event->globalPosition().toPoint();
  }
  plat::Form::mousePressEvent(event);
}

void TFormSelection::mouseMoveEvent(QMouseEvent* event) {
  // The button state is tested as well as the flag, so a release that went to another widget does
  // not leave the picker stuck to the mouse.
  if (glissement_ && (event->buttons() & Qt::LeftButton)) {
    const QPoint point = event->globalPosition().toPoint();
    Glisse(point.x() - dernierPoint_.x(), point.y() - dernierPoint_.y());
    // The reference point advances even when the move was refused, so each step is measured from
    // the last event and refused distances do not pile up into a later jump.
    dernierPoint_ = point;
  }
  plat::Form::mouseMoveEvent(event);
}

void TFormSelection::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) glissement_ = false;
  plat::Form::mouseReleaseEvent(event);
}

// --- TFormListe --------------------------------------------------------------------------

TFormListe::TFormListe(QWidget* owner) : TFormSelection(owner) {
  setObjectName("FormListe");
  LabelListe = NouveauLabel(PanelContenu, "LabelListe", "");
  ListeElements = NouvelleListe(PanelContenu, "ListeElements");
  // Lines are kept in text order, so a row number says nothing about the order of insertion; the
  // ids carried by the line identify the element.
  ListeElements->setSortingEnabled(true);
}

void TFormListe::FormCreate() {
  TFormSelection::FormCreate();
  VideObjetsSelectionnes();
  LabelListe->setText(ToQString(M(12)));
}

void TFormListe::FormShow() {
  // MultiSelection is read here, so the caller must set it before showing the picker.
  ListeElements->setSelectionMode(MultiSelection ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
  Montre(235);
}

void TFormListe::PlaceContenu() {
  PlaceLabelEtListe(PanelContenu, LabelListe, ListeElements);
}

void TFormListe::VideListe() {
  ListeElements->clear();
}

// The line must have the layout of LigneListe. Without numbers in fields 2 and 3 it is displayed,
// but both codes fall back to 0 and ChoixSelection leaves it out.
void TFormListe::AjouteElement(const std::string& ligne) {
  ListeElements->addItem(ToQString(ligne));
}

// Copies the selected lines, in list order, to the start of ElementsSelectionnes and stops when
// the table is full. Entries from NbElementsChoisis onwards are not touched, so a reader must stop
// at that count.
void TFormListe::ChoixSelection() {
  NbElementsChoisis = 0;
  for (int i = 0; i < ListeElements->count(); ++i) {
    if (!ListeElements->item(i)->isSelected()) continue;
    if (NbElementsChoisis >= kNbMaxElementsSelectionnes) break;
    const std::string ligne = Ligne(ListeElements, i);
    const std::int32_t code1 = TexteVersEntierDef(Champ(ligne, 2), 0);
    const std::int32_t code2 = TexteVersEntierDef(Champ(ligne, 3), 0);
    // One positive code is enough: (0, 5) and (3, 0) are kept, while (0, 0) is dropped.
    if (code1 > 0 || code2 >= 1) {
      ElementsSelectionnes[NbElementsChoisis] = {code1, code2};
      ++NbElementsChoisis;
    }
  }
}

void TFormListe::ButtonOkClick() {
  // With no line selected the picker still closes with mrOk, and NbElementsChoisis keeps the value
  // it had.
  if (ALigneCourante(ListeElements)) ChoixSelection();
  Ferme(plat::mrOk);
}

void TFormListe::Valide(QListWidget*) {
  ChoixSelection();
  Ferme(plat::mrOk);
}

// --- TFormListeCams ----------------------------------------------------------------------

TFormListeCams::TFormListeCams(QWidget* owner) : TFormSelection(owner) {
  setObjectName("FormListeCams");
  PanelVoies = NouveauPanel(PanelContenu, "PanelVoies");
  LabelVoies = NouveauLabel(PanelVoies, "LabelVoies", "");
  ListeVoies = NouvelleListe(PanelVoies, "ListeVoies");
  ListeVoies->setSortingEnabled(true);
  PanelCameras = NouveauPanel(PanelContenu, "PanelCameras");
  LabelCameras = NouveauLabel(PanelCameras, "LabelCameras", "");
  ListeCameras = NouvelleListe(PanelCameras, "ListeCameras");
  // No caller shows both lists, but a choice comes from one list only.
  connect(ListeVoies, &QListWidget::itemPressed, this,
          [this] { EffaceLigneCourante(ListeCameras); });
  // The two handlers cannot trigger each other: itemPressed comes from a mouse press, not from
  // clearing a selection in code.
  connect(ListeCameras, &QListWidget::itemPressed, this,
          [this] { EffaceLigneCourante(ListeVoies); });
}

void TFormListeCams::FormCreate() {
  TFormSelection::FormCreate();
  // Emptied before anything can be chosen, so a cancelled picker leaves zero entries and not the
  // result of an earlier one.
  VideObjetsSelectionnes();
  PanelVoies->SetColor(PanelFenetreSaisie->Color());
  PanelCameras->SetColor(PanelFenetreSaisie->Color());
  LabelVoies->setText(ToQString(L(25)));
  LabelCameras->setText(ToQString(L(17)));
  RemplitListes();
}

// Camera lines carry 0 and the camera id; channel lines carry the recorder id and the camera id,
// which lets ChoixSelection read both lists the same way. The lists reflect the global tables as
// they stand at this call, so those must be loaded beforehand.
void TFormListeCams::RemplitListes() {
  ListeCameras->clear();
  for (const TParamCamera& c : TableCameras.ParamCameras) {
    if (c.IdCamera > 0) {
      ListeCameras->addItem(ToQString(LigneListe(plat::text::FieldText(c.Libelle), 0, c.IdCamera)));
    }
  }
  ListeVoies->clear();
  // The stored counts are clamped to the array sizes, so a wrong count in a record cannot lead the
  // loops past the arrays.
  const int nbEnregistreurs =
      std::clamp<int>(TableEnregistreurs.NbEnregistreurs, 0, kNbMaxEnregistreurs);
  for (int e = 0; e < nbEnregistreurs; ++e) {
    const TParamEnregistreur& r = TableEnregistreurs.ParamEnregistreurs[e];
    // The record is packed: its fields are read by value.
    const int nbVoies = std::clamp(static_cast<int>(r.NbVoies), 0, kNbMaxVoies);
    for (int v = 0; v < nbVoies; ++v) {
      const std::uint32_t idCamera = r.Voies[v];
      if (idCamera == 0) continue;
      // A channel gets a line only if its camera is known. With recorder 2, three channels holding
      // 5, 0 and 9, and no camera 9 in the table, the single line added carries 2 and 5.
      const int index = IndexCamera(idCamera);
      if (index < 0) continue;
      ListeVoies->addItem(ToQString(LigneListe(
          plat::text::FieldText(TableCameras.ParamCameras[index].Libelle),
          static_cast<std::int32_t>(r.IdEnregistreur), static_cast<std::int32_t>(idCamera))));
    }
  }
}

void TFormListeCams::FormShow() {
  PanelVoies->setVisible(AfficheVoies);
  PanelCameras->setVisible(AfficheCameras);
  ListeCameras->setSelectionMode(MultiSelection ? QAbstractItemView::ExtendedSelection
                                                : QAbstractItemView::SingleSelection);
  ListeVoies->setSelectionMode(QAbstractItemView::SingleSelection);
  int largeur =
      (AfficheVoies ? kLargeurPanelVoies : 0) + (AfficheCameras ? kLargeurPanelCameras : 0);
  // With neither list asked for the sum is 0, and the picker opens 240 wide all the same.
  if (largeur < 200) largeur = 240;
  Montre(largeur);
}

void TFormListeCams::PlaceContenu() {
  // Visible panels side by side; the last one takes what is left.
  const int h = PanelContenu->height();
  int x = 0;
  // With both lists, the channels keep their fixed width and the cameras start at x with the
  // remainder. With one list, its panel starts at 0 and takes the full width; the other panel may
  // overlap it because FormShow has hidden it.
  const bool deux = AfficheVoies && AfficheCameras;
  if (AfficheVoies || !AfficheCameras) {
    PanelVoies->setGeometry(0, 0, deux ? kLargeurPanelVoies : PanelContenu->width(), h);
    x = PanelVoies->width();
  }
  PanelCameras->setGeometry(deux ? x : 0, 0, std::max(PanelContenu->width() - (deux ? x : 0), 0),
                            h);
  PlaceLabelEtListe(PanelVoies, LabelVoies, ListeVoies);
  PlaceLabelEtListe(PanelCameras, LabelCameras, ListeCameras);
}

// A line carrying 2 and 5 becomes the entry {2, 5, 0}. The third member stays 0 here; it is the
// one TFormListePlans fills. NbObjetsChoisis tells how many entries are valid.
void TFormListeCams::ChoixSelection(QListWidget* liste) {
  NbObjetsChoisis = 0;
  for (int i = 0; i < liste->count(); ++i) {
    if (!liste->item(i)->isSelected()) continue;
    const std::string ligne = Ligne(liste, i);
    const std::int32_t idEnregistreur = TexteVersEntier(Champ(ligne, 2));
    const std::int32_t idCamera = TexteVersEntier(Champ(ligne, 3));
    // The table holds 16 entries: lines selected beyond them are not returned.
    if (idCamera >= 0 && NbObjetsChoisis < kNbMaxObjetsSelectionnes) {
      ObjetsSelectionnes[NbObjetsChoisis] = {idEnregistreur, idCamera, 0};
      ++NbObjetsChoisis;
    }
  }
}

void TFormListeCams::ButtonOkClick() {
  if (ALigneCourante(ListeCameras)) {
    ChoixSelection(ListeCameras);
  } else if (ALigneCourante(ListeVoies)) {
    ChoixSelection(ListeVoies);
  } else {
    // The message box takes the focus, which would otherwise close the picker as a cancel. The
    // picker then stays open for another try.
    ++SansFermetureSurPerte;
    plat::dialogs::ShowMessage("Aucun \xE9l\xE9ment s\xE9lectionn\xE9", "Erreur",
                               plat::dialogs::MB_OK);
    --SansFermetureSurPerte;
    return;
  }
  Ferme(plat::mrOk);
}

void TFormListeCams::Valide(QListWidget* liste) {
  ChoixSelection(liste);
  Ferme(plat::mrOk);
}

// --- TFormListeFic -----------------------------------------------------------------------

TFormListeFic::TFormListeFic(QWidget* owner, TOuvreEnregistreurSon ouvreEnregistreur)
    : TFormSelection(owner), ouvreEnregistreur_(std::move(ouvreEnregistreur)) {
  setObjectName("FormListeFic");
  LabelListe = NouveauLabel(PanelContenu, "LabelListe", "");
  ListeFichiers = NouvelleListe(PanelContenu, "ListeFichiers");
  // Qt delivers mouse events to the list's viewport and key events to the list itself, so both
  // need the filter; NouvelleListe installed the one on the list.
  ListeFichiers->viewport()->installEventFilter(this);
  BtnAjout = NouveauBouton(PanelButtons, "BtnAjout", 52, "");
  BtnAjout->hide();
  BtnRefresh = NouveauBouton(PanelButtons, "BtnRefresh", 52, "F5");
  // Four buttons of 52 pixels make 208 and fit in the 240-pixel width, where the base class's 80
  // would not.
  ButtonOk->resize(52, 25);
  ButtonCancel->resize(52, 25);
  BtnAjout->OnClick = [this](QWidget*) { BtnAjoutClick(); };
  BtnRefresh->OnClick = [this](QWidget*) { RemplitListe(); };
}

void TFormListeFic::FormCreate() {
  TFormSelection::FormCreate();
  CopieStyleBouton(ButtonOk, ButtonCancel);
  CopieStyleBouton(ButtonOk, BtnAjout);
  CopieStyleBouton(ButtonOk, BtnRefresh);
  CopieStylePanel(PanelFenetreSaisie, PanelContenu);
  CopieStylePanel(PanelFenetreSaisie, PanelButtons);
  LabelListe->setText(ToQString(M(12)));
  BtnAjout->SetCaption(L(19));
}

// Showing does not fill the list. RemplitListe depends on Repertoire and Masques and has to be
// called once they are set.
void TFormListeFic::FormShow() {
  ListeFichiers->setSelectionMode(QAbstractItemView::SingleSelection);
  Montre(240);
}

void TFormListeFic::PlaceContenu() {
  PlaceLabelEtListe(PanelContenu, LabelListe, ListeFichiers);
}

void TFormListeFic::PlaceBoutons() {
  // Four buttons spread over the panel: add, refresh, OK, Cancel.
  TQSBouton* const boutons[] = {BtnAjout, BtnRefresh, ButtonOk, ButtonCancel};
  // For a width of 240 each button has a slot of 60 and is centred in it, giving x = 4, 64, 124
  // and 184. The first slot stays empty while the add button is hidden.
  const int pas = PanelButtons->width() / 4;
  for (int i = 0; i < 4; ++i) {
    boutons[i]->move(i * pas + (pas - boutons[i]->width()) / 2,
                     (PanelButtons->height() - boutons[i]->height()) / 2);
  }
}

void TFormListeFic::AutoriseAjout(bool autorise) {
  BtnAjout->setVisible(autorise);
}

// Masques holds masks separated by semicolons, read until the first empty one after the first:
// "*.wav;*.mp3" lists both kinds and stops at the third field. An empty first mask stands for
// *.wav. Masks should not overlap, since a file matching two of them gets two lines.
void TFormListeFic::RemplitListe() {
  ListeFichiers->clear();
  const QDir dossier(ToQString(Repertoire));
  for (int k = 1;; ++k) {
    std::string masque = Trim(ExtraitChamp(Masques, ";", k));
    if (masque.empty()) {
      if (k > 1) break;
      masque = "*.wav";
    }
    // An empty Repertoire is tested separately because QDir takes an empty path for the current
    // directory and would list that instead.
    if (Repertoire.empty() || !dossier.exists()) continue;
    const QStringList noms = dossier.entryList(
        QStringList{ToQString(masque)},
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& nom : noms) {
      // The reference sound of the installation is never offered.
      if (FromQString(nom) == "system.wav") continue;
      ListeFichiers->addItem(nom);
    }
  }
}

// With no line selected FichierChoisi keeps its earlier value, merely trimmed, so a name set
// beforehand survives an Ok.
void TFormListeFic::PrendChoix() {
  if (ALigneCourante(ListeFichiers))
    FichierChoisi = FromQString(ListeFichiers->currentItem()->text());
  FichierChoisi = Trim(FichierChoisi);
}

void TFormListeFic::ButtonOkClick() {
  PrendChoix();
  Ferme(plat::mrOk);
}

void TFormListeFic::Valide(QListWidget*) {
  PrendChoix();
  Ferme(plat::mrOk);
}

void TFormListeFic::Ecoute(int ligne) {
  if (ligne < 0 || ligne >= ListeFichiers->count()) return;
  FichierEcoute = Trim(Ligne(ListeFichiers, ligne));
  if (FichierEcoute.empty()) return;
  // The file is heard from the folder it was listed from.
  ++SansFermetureSurPerte;
  // The callback is invoked without a test, so the picker must be constructed with a usable one.
  // Protection against losing the focus lasts only as long as this call.
  ouvreEnregistreur_(FichierEcoute, Repertoire);
  --SansFermetureSurPerte;
}

void TFormListeFic::BtnAjoutClick() {
  TFormMsgAudio* dialogue = plat::NewForm<TFormMsgAudio>(this, ouvreEnregistreur_);
  // The dialog is set 50 pixels below the picker's top and a quarter of its own width to the left:
  // 400 wide over a picker at x = 300, it goes to x = 200.
  dialogue->PosY = y() + 50;
  dialogue->PosX = x() - dialogue->width() / 4;
  ++SansFermetureSurPerte;
  dialogue->ShowModal();  // frees itself once closed
  --SansFermetureSurPerte;
  ListeFichiers->update();
  // The folder is read again because the dialog may have added a file to it. The dialog pointer
  // must no longer be used at this point.
  RemplitListe();
}

bool TFormListeFic::eventFilter(QObject* watched, QEvent* event) {
  // A right click on a line plays its file. The position is relative to the viewport, which is
  // what itemAt expects, and the event is passed on so that the list still handles it.
  if (watched == ListeFichiers->viewport() && event->type() == QEvent::MouseButtonRelease) {
    const auto* souris = static_cast<QMouseEvent*>(event);
    if (souris->button() == Qt::RightButton) {
      if (QListWidgetItem* item = ListeFichiers->itemAt(souris->position().toPoint())) {
        Ecoute(ListeFichiers->row(item));
      }
    }
  } else if (watched == ListeFichiers && event->type() == QEvent::KeyRelease &&
             static_cast<QKeyEvent*>(event)->key() == Qt::Key_F5) {
    RemplitListe();
    return true;
  }
  // The base filter must still be called, as it is what makes Enter confirm the list.
  return TFormSelection::eventFilter(watched, event);
}

// --- TFormListePlans ---------------------------------------------------------------------

TFormListePlans::TFormListePlans(QWidget* owner) : TFormSelection(owner) {
  setObjectName("FormListePlans");
  LabelListe = NouveauLabel(PanelContenu, "LabelListe", "");
  ListePlans = NouvelleListe(PanelContenu, "ListePlans");
}

void TFormListePlans::FormCreate() {
  TFormSelection::FormCreate();
  VideObjetsSelectionnes();
  LabelListe->setText(ToQString(L(283)));
  RemplitListe();
}

// The plan id goes into field 2 with 0 in field 3, whereas camera lines have their id in field 3;
// ChoixSelection below relies on this.
void TFormListePlans::RemplitListe() {
  ListePlans->clear();
  for (const TParamPlan& p : TablePlans.ParamPlans) {
    if (p.IdPlan > 0) {
      ListePlans->addItem(ToQString(
          LigneListe(plat::text::FieldText(p.Libelle), static_cast<std::int32_t>(p.IdPlan), 0)));
    }
  }
}

void TFormListePlans::FormShow() {
  ListePlans->setSelectionMode(QAbstractItemView::SingleSelection);
  Montre(240);
}

void TFormListePlans::PlaceContenu() {
  PlaceLabelEtListe(PanelContenu, LabelListe, ListePlans);
}

// Writes each chosen plan id as the third member, {0, 0, idPlan}, and keeps no count. Listed plans
// have ids above 0 and FormCreate zeroed the table, so a third member of 0 marks the end of the
// choice.
void TFormListePlans::ChoixSelection() {
  int n = 0;
  for (int i = 0; i < ListePlans->count() && n < kNbMaxObjetsSelectionnes; ++i) {
    if (!ListePlans->item(i)->isSelected()) continue;
    const std::int32_t idPlan = TexteVersEntier(Champ(Ligne(ListePlans, i), 2));
    if (idPlan >= 0) ObjetsSelectionnes[n++] = {0, 0, idPlan};
  }
}

void TFormListePlans::ButtonOkClick() {
  // Ok without a selected line closes with mrOk too, leaving the table as FormCreate emptied it.
  if (ALigneCourante(ListePlans)) ChoixSelection();
  Ferme(plat::mrOk);
}

void TFormListePlans::Valide(QListWidget*) {
  ChoixSelection();
  Ferme(plat::mrOk);
}
