/*
 * Modal skin editor: a miniature window and sample buttons preview the skin while one swatch per
 * colour holds the value being edited. Opening copies the global SkinCouleurs into the swatches,
 * and picking a colour then changes only a swatch and the part of the preview that shows it.
 * "Valider" writes the swatches and the texture path back, saves them and closes; leaving any
 * other way keeps SkinCouleurs as it was. The kChoix table ties each swatch to its skin field and
 * factory value, so loading, resetting and saving share one list. AfficheSkinGen runs the whole
 * cycle and then has the settings window apply the skin again.
 */
#include "settings/window/skin_editor.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <utility>

#include "platform/dialogs/file_dialogs.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "suite/controls/panel.h"
#include "suite/folders.h"
#include "suite/skins.h"
#include "settings/engine/open_pages.h"
#include "settings/window/language.h"
#include "settings/window/main_window.h"

using plat::text::ToQString;

// Cancelling gives back the colour passed in, which TFormSkinGen::ChoisitCouleur takes as "no
// change".
TColor ChoisitCouleurSkinDialogue(QWidget* owner, TColor courante) {
  const QColor c = QColorDialog::getColor(ColorToQColor(courante), owner);
  return c.isValid() ? QColorToColor(c) : courante;
}

std::string ChoisitFichierSkinDialogue(QWidget* owner, const std::string& filtre,
                                       const std::string& dossier) {
  // "Name (*.ext)|*.ext|..." keeps every other field: the names, which carry their patterns
  // already.
  QStringList noms;
  const QStringList champs = ToQString(filtre).split('|');
  // With kFiltreImages the split gives four fields; 0 and 2 are kept and joined as "Images bitmap
  // (*.bmp);;Images jpeg (*.jpg)", the form Qt expects.
  for (int i = 0; i < champs.size(); i += 2) noms << champs[i];
  const QString choisi = plat::dialogs::OpenFileName(
      owner, QString(), QString::fromLocal8Bit(dossier.c_str()), noms.join(";;"));
  // No choice comes back as an empty string, on which BtnSelRepClick stops.
  return std::string(choisi.toLocal8Bit().constData());
}

TColor QColorToColor(const QColor& couleur) {
  return ColorFromQColor(couleur);
}

namespace {

// Has no drive, so Absolu places it under the program's folder whenever it is loaded.
const char* const kTextureUsine = "skins\\jaune2.jpg";
// Name and pattern alternate. Each name must repeat its pattern in brackets, because the Qt
// dialogue above drops the separate pattern fields.
const char* const kFiltreImages = "Images bitmap (*.bmp)|*.bmp|Images jpeg (*.jpg)|*.jpg";

// Labels are numbered from 1 and stored from 0: L(352) reads Libelles[351]. The index is not
// checked, so AppliqueLangue calls this only once FichierLangueLu is true.
const std::string& L(int n) {
  return Libelles[n - 1];
}

// A texture path without a root is taken in the program's folder.
std::string Absolu(const std::string& chemin) {
  // An empty path stays empty instead of becoming the program's folder, and a path with a drive
  // passes unchanged, so a path already made absolute can go through here again.
  if (chemin.empty() || plat::paths::HasDrive(chemin)) return chemin;
  // Joined without a separator: RepExe has to end with one.
  return Dossiers.RepExe + chemin;
}

// The parent owns the label. The object name matters for the swatch captions, which AppliqueLangue
// finds again by name.
QLabel* NouveauLabel(QWidget* parent, const char* nom, const std::string& texte) {
  auto* l = new QLabel(ToQString(texte), parent);
  l->setObjectName(nom);
  return l;
}

// The bevel is removed so that the panel shows as a flat area of the colour given by SetColor.
TPanel* NouveauPanel(QWidget* parent, const char* nom, int x, int y, int w, int h) {
  auto* p = new TPanel(parent);
  p->setObjectName(nom);
  p->SetBevelOuter(TPanel::bvNone);
  p->setGeometry(x, y, w, h);
  return p;
}

TQSBouton* NouveauBouton(QWidget* parent, const char* nom, const std::string& texte, int x, int y,
                         int w = 100, int h = 25) {
  auto* b = new TQSBouton(parent);
  b->setObjectName(nom);
  b->SetCaption(texte);
  b->setGeometry(x, y, w, h);
  return b;
}

QLineEdit* NouvelEdit(QWidget* parent, const char* nom, int x, int y) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(nom);
  e->setGeometry(x, y, 150, 21);
  return e;
}

// One colour of the skin: its swatch, its skin value, its factory value (the normal button
// font is left as it is by "Couleurs Usine").
struct TChoix {
  // Pointers to members rather than addresses: the table is constant and built once, while the
  // swatches belong to an editor instance and exist only after its constructor has run.
  TShapeCouleur* TFormSkinGen::*Shape;
  std::int32_t TSkinCouleurs::*Valeur;
  // Read only by BtnResetClick, and only when Remis is true; the 0 given for ShapeFontColor is
  // therefore never applied.
  TColor Usine;
  bool Remis;
};

// A new colour needs a row here, to be loaded, reset and saved, and a row in the constructor's
// list, which creates the swatch. A row here without its swatch would make FormCreate go through a
// pointer that was never set. The order of the rows does not matter.
const TChoix kChoix[] = {
    {&TFormSkinGen::ShapeTitleFontColor, &TSkinCouleurs::TitleFontColor, 0x000000, true},
    {&TFormSkinGen::ShapeColorBordure, &TSkinCouleurs::FormColor, 0x4B4B4B, true},
    {&TFormSkinGen::ShapeColorFond, &TSkinCouleurs::FormBackgroundColor, 0xD8D9DD, true},
    {&TFormSkinGen::ShapeColorTitreFond, &TSkinCouleurs::FormCaptionColor, 0x4B4B4B, true},
    {&TFormSkinGen::ShapeColorTitreFont, &TSkinCouleurs::FormCaptionFontColor, 0x39D7F2, true},
    {&TFormSkinGen::ShapePanel, &TSkinCouleurs::PanelBackgroundColor, 0xCCCBCD, true},
    {&TFormSkinGen::ShapeColorFrom, &TSkinCouleurs::ButtonColorFrom, 0xA8A8A8, true},
    {&TFormSkinGen::ShapeColorTo, &TSkinCouleurs::ButtonColorTo, 0xD8D9DD, true},
    {&TFormSkinGen::ShapeFontColor, &TSkinCouleurs::ButtonFontColor, 0, false},
    {&TFormSkinGen::ShapeOverColorFrom, &TSkinCouleurs::ButtonOverColorFrom, 0x2492FF, true},
    {&TFormSkinGen::ShapeOverColorTo, &TSkinCouleurs::ButtonOverColorTo, 0xBFFFFF, true},
    {&TFormSkinGen::ShapeOverFontColor, &TSkinCouleurs::ButtonOverFontColor, 0x000000, true},
    {&TFormSkinGen::ShapeDisabledColorFrom, &TSkinCouleurs::ButtonDisabledColorFrom, 0x808080,
     true},
    {&TFormSkinGen::ShapeDisabledColorTo, &TSkinCouleurs::ButtonDisabledColorTo, 0xC0C0C0, true},
    {&TFormSkinGen::ShapeDisabledFontColor, &TSkinCouleurs::ButtonDisabledFontColor, 0x808080,
     true},
    {&TFormSkinGen::ShapeShadowColor, &TSkinCouleurs::ButtonShadowColor, 0x808080, true},
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Swatch

TShapeCouleur::TShapeCouleur(QWidget* parent) : QWidget(parent) {
  setFixedSize(25, 25);
  setCursor(Qt::PointingHandCursor);
}

// Changes the colour and asks for a repaint without calling OnMouseUp, so loading or resetting the
// swatches opens no dialogue.
void TShapeCouleur::SetBrushColor(TColor couleur) {
  couleur_ = couleur;
  update();
}

void TShapeCouleur::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ColorToQColor(couleur_));
  p.setPen(Qt::black);
  // drawRect with a one-pixel pen covers one pixel more than the given width and height. The 25 x
  // 25 swatch therefore passes 24 x 24, which puts the right and bottom edges on pixel 24, still
  // inside the widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// The button is passed on without being filtered, and the editor's handler ignores it: a right
// click opens the colour dialogue as a left click does.
void TShapeCouleur::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) {
    const QPoint pos = event->position().toPoint();
    OnMouseUp(this, event->button(), event->modifiers(), pos.x(), pos.y());
  }
}

// ---------------------------------------------------------------------------------------
// Editor

TFormSkinGen::TFormSkinGen(QWidget* owner, TDialoguesSkin dialogues)
    : plat::Form(owner), dialogues_(std::move(dialogues)) {
  setObjectName("FormSkinGen");
  // The title bar keeps only its caption, which leaves "Valider", "Annuler" and Escape as the
  // form's own ways out.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);  // no icons
  SetCaption(
      "G\xE9"
      "n\xE9rateur de Skin");
  setFixedSize(760, 470);

  // Miniature settings window.
  PanelBordure = NouveauPanel(this, "PanelBordure", 10, 10, 480, 334);
  // Created before LabelGrandTitre3: siblings stack in order of creation, so the title text lies
  // over the picture.
  ImageTitre = NouveauLabel(PanelBordure, "ImageTitre", "");
  ImageTitre->setGeometry(6, 6, 468, 38);
  // Stretches a texture of any size over the 468 x 38 title strip.
  ImageTitre->setScaledContents(true);
  ImageTitre->setCursor(Qt::PointingHandCursor);
  LabelGrandTitre3 = NouveauLabel(PanelBordure, "LabelGrandTitre3", "Titre");
  QFont grand("Arial");
  grand.setPixelSize(22);
  grand.setBold(true);
  LabelGrandTitre3->setFont(grand);
  // The label lies over the picture and takes the clicks from x = 14 to 453. Those that reach
  // ImageTitre, and so choose a texture, fall in the 8 pixels left of it or the 20 pixels right of
  // it.
  LabelGrandTitre3->setGeometry(14, 6, 440, 38);
  LabelGrandTitre3->setAttribute(Qt::WA_TranslucentBackground);

  // Leaves 6 pixels of PanelBordure visible on the left, right and bottom (480 - 6 - 468 and 334 -
  // 50 - 278), and 6 more below the title picture: this is where the border colour shows.
  PanelFiche = NouveauPanel(PanelBordure, "PanelFiche", 6, 50, 468, 278);
  PanelTitre = NouveauPanel(PanelFiche, "PanelTitre", 0, 0, 468, 32);
  LabelForm = NouveauLabel(PanelTitre, "LabelForm", "Titre");
  QFont titre("Arial");
  titre.setPixelSize(17);
  LabelForm->setFont(titre);
  LabelForm->setGeometry(10, 0, 440, 32);
  LabelField1 = NouveauLabel(PanelFiche, "LabelField1", "Champ 1");
  LabelField1->setGeometry(12, 46, 90, 21);
  Edit1 = NouvelEdit(PanelFiche, "Edit1", 110, 46);
  PanelGroupe = NouveauPanel(PanelFiche, "PanelGroupe", 12, 82, 444, 140);
  LabelFieldGroup = NouveauLabel(PanelGroupe, "LabelFieldGroup", "Groupe");
  LabelFieldGroup->setGeometry(10, 6, 200, 21);
  LabelField2 = NouveauLabel(PanelGroupe, "LabelField2", "Champ 2");
  LabelField2->setGeometry(10, 40, 80, 21);
  Edit2 = NouvelEdit(PanelGroupe, "Edit2", 98, 40);
  Edit3 = NouvelEdit(PanelGroupe, "Edit3", 98, 72);
  BtnTest = NouveauBouton(PanelFiche, "BtnTest", "Test Clic !", 12, 236);

  // Sample buttons on a disabled panel: they only show their colours.
  PanelBoutonsApercu = NouveauPanel(this, "PanelBoutonsApercu", 10, 352, 480, 40);
  QSBoutonNormal = NouveauBouton(PanelBoutonsApercu, "QSBoutonNormal", "Normal", 10, 8);
  QSBoutonOver = NouveauBouton(PanelBoutonsApercu, "QSBoutonOver",
                               "Survol\xE9"
                               "",
                               130, 8);
  QSBoutonDisabled = NouveauBouton(PanelBoutonsApercu, "QSBoutonDisabled",
                                   "Gris\xE9"
                                   "",
                                   250, 8);
  QSBoutonDisabled->SetEnabled(false);
  PanelBoutonsApercu->setEnabled(false);

  // Swatches, one row each; the three font swatches stay hidden.
  struct TLigne {
    // Address of the form's member, which the loop fills with the new swatch.
    TShapeCouleur** Shape;
    // Object name of the swatch; with "Label" in front it names the caption. AppliqueLangue
    // repeats these names in its own table, so both must change together.
    const char* Nom;
    const char* Texte;
    bool Visible;
    // Handler run by a click on the swatch; each one refreshes only the preview parts that depend
    // on its colour.
    void (TFormSkinGen::*Clic)();
  };
  const TLigne lignes[] = {
      {&ShapeTitleFontColor, "ShapeTitleFontColor", "Police du grand titre", true,
       &TFormSkinGen::ShapeTitleFontColorMouseUp},
      {&ShapeColorBordure, "ShapeColorBordure", "Bordure", true,
       &TFormSkinGen::ShapeColorBordureMouseUp},
      {&ShapeColorFond, "ShapeColorFond", "Fond de la fiche", true,
       &TFormSkinGen::ShapeColorFondMouseUp},
      {&ShapeColorTitreFond, "ShapeColorTitreFond", "Fond du titre", true,
       &TFormSkinGen::ShapeColorTitreFondMouseUp},
      {&ShapeColorTitreFont, "ShapeColorTitreFont", "Police du titre", true,
       &TFormSkinGen::ShapeColorTitreFontMouseUp},
      {&ShapePanel, "ShapePanel", "Fond des groupes", true, &TFormSkinGen::ShapePanelMouseUp},
      {&ShapeColorFrom, "ShapeColorFrom",
       "Normal: D\xE9"
       "but",
       true, &TFormSkinGen::ShapeColorFromMouseUp},
      {&ShapeColorTo, "ShapeColorTo", "Normal: Fin", true, &TFormSkinGen::ShapeColorToMouseUp},
      {&ShapeFontColor, "ShapeFontColor", "Normal: Police", false,
       &TFormSkinGen::ShapeFontColorMouseUp},
      {&ShapeOverColorFrom, "ShapeOverColorFrom",
       "Survol\xE9: D\xE9"
       "but",
       true, &TFormSkinGen::ShapeOverColorFromMouseUp},
      {&ShapeOverColorTo, "ShapeOverColorTo", "Survol\xE9: Fin", true,
       &TFormSkinGen::ShapeOverColorToMouseUp},
      {&ShapeOverFontColor, "ShapeOverFontColor", "Survol\xE9: Police", false,
       &TFormSkinGen::ShapeOverFontColorMouseUp},
      {&ShapeDisabledColorFrom, "ShapeDisabledColorFrom",
       "Gris\xE9: D\xE9"
       "but",
       true, &TFormSkinGen::ShapeDisabledColorFromMouseUp},
      {&ShapeDisabledColorTo, "ShapeDisabledColorTo", "Gris\xE9: Fin", true,
       &TFormSkinGen::ShapeDisabledColorToMouseUp},
      {&ShapeDisabledFontColor, "ShapeDisabledFontColor", "Gris\xE9: Police", false,
       &TFormSkinGen::ShapeDisabledFontColorMouseUp},
      {&ShapeShadowColor, "ShapeShadowColor", "Ombre des boutons", true,
       &TFormSkinGen::ShapeShadowColorMouseUp},
  };
  // Only visible rows move y down. The 13 visible swatches take it from 10 to 400, so "Image..."
  // sits at 404 and ends at 429, just above the bottom buttons at 430. One more visible row would
  // make them overlap.
  int y = 10;
  for (const TLigne& l : lignes) {
    auto* shape = new TShapeCouleur(this);
    shape->setObjectName(l.Nom);
    *l.Shape = shape;
    // Copied out of the row because the handler outlives the constructor's local table; capturing
    // l by reference would leave it dangling.
    auto clic = l.Clic;
    shape->OnMouseUp = [this, clic](QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
      (this->*clic)();
    };
    auto* legende = NouveauLabel(this, (std::string("Label") + l.Nom).c_str(), l.Texte);
    // The comparison works because the new swatch has just been stored in its member through
    // l.Shape.
    if (shape == ShapeColorFrom) LabelColorFrom = legende;
    if (!l.Visible) {
      // A hidden swatch still has to exist: FormCreate loads it, the button preview reads it and
      // ButtonOkClick saves it, so its colour survives an edit in which it cannot be clicked.
      shape->setVisible(false);
      legende->setVisible(false);
      continue;
    }
    legende->setGeometry(505, y, 200, 25);
    shape->move(715, y);
    y += 30;
  }

  BtnSelRep = NouveauBouton(this, "BtnSelRep", "Image...", 505, y + 4);
  BtnReset = NouveauBouton(this, "BtnReset", "Couleurs Usine", 10, 430, 120);
  ButtonOk = NouveauBouton(this, "ButtonOk", "Valider", 530, 430);
  ButtonCancel = NouveauBouton(this, "ButtonCancel", "Annuler", 645, 430);
  BtnSelRep->OnClick = [this](QWidget*) { BtnSelRepClick(); };
  BtnReset->OnClick = [this](QWidget*) { BtnResetClick(); };
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };

  // Clicking a sample element chooses its colour.
  for (QWidget* w : std::initializer_list<QWidget*>{
           PanelBordure, PanelFiche, LabelField1, Edit1, PanelTitre, LabelForm, PanelGroupe,
           LabelFieldGroup, LabelField2, Edit2, Edit3, LabelGrandTitre3, ImageTitre}) {
    // Labels and edits need their own filter because the widget under the mouse gets the event
    // first. BtnTest is left out so that it keeps reacting as a real button.
    w->installEventFilter(this);
  }
}

TFormSkinGen::~TFormSkinGen() {
  // Repeats FormDestroy so that the registration is also gone when the object is simply deleted.
  // Both can run in turn without harm, and the comparison keeps the pointer of another registered
  // editor.
  PagesOuvertes.FormSkinGenOuverte = false;
  if (PagesOuvertes.FormSkinGen == this) PagesOuvertes.FormSkinGen = nullptr;
}

bool TFormSkinGen::eventFilter(QObject* watched, QEvent* event) {
  // Only the release chooses a colour; presses and other events go on as usual, so the sample
  // edits can still take the focus.
  if (event->type() != QEvent::MouseButtonRelease) return plat::Form::eventFilter(watched, event);
  if (watched == PanelBordure) {
    ShapeColorBordureMouseUp();  // PanelBordureMouseUp
  } else if (watched == PanelFiche || watched == LabelField1 || watched == Edit1) {
    ShapeColorFondMouseUp();  // PanelFicheMouseUp
  } else if (watched == PanelTitre) {
    ShapeColorTitreFondMouseUp();  // PanelTitreMouseUp
  } else if (watched == LabelForm) {
    ShapeColorTitreFontMouseUp();  // LabelFormMouseUp
  } else if (watched == PanelGroupe || watched == LabelFieldGroup || watched == LabelField2 ||
             watched == Edit2 || watched == Edit3) {
    ShapePanelMouseUp();  // PanelGroupeMouseUp
  } else if (watched == LabelGrandTitre3) {
    ShapeTitleFontColorMouseUp();  // LabelGrandTitre3MouseUp
  } else if (watched == ImageTitre) {
    ImageTitreClick();
  } else {
    return plat::Form::eventFilter(watched, event);
  }
  // Consumes the release. Otherwise a click on LabelForm could go up to PanelTitre and open a
  // second dialogue for the title background.
  return true;
}

void TFormSkinGen::FormCreate() {
  PagesOuvertes.FormSkinGenOuverte = true;
  CheminTitre = Absolu(SkinCouleurs.TitleBackgroundPicture);
  // The swatches become working copies of the skin. This has to come before AppliqueApercu, which
  // reads its colours from them and not from SkinCouleurs.
  for (const TChoix& c : kChoix) (this->*c.Shape)->SetBrushColor(SkinCouleurs.*c.Valeur);
  AppliqueApercu();  // loads the texture, ignoring a failure
}

void TFormSkinGen::FormShow() {
  if (QWidget* proprietaire = Owner()) {
    const QRect cadre = proprietaire->frameGeometry();
    // Centres the form on the owner's frame: at 760 x 470 its corner goes 380 pixels left of and
    // 235 above the frame's centre. Without an owner the position is left alone.
    move(cadre.center() - QPoint(width() / 2, height() / 2));
  }
}

void TFormSkinGen::FormClose(plat::CloseAction& action) {
  // Closing asks for the form to be freed, which is why AfficheSkinGen watches it through a
  // QPointer.
  action = plat::CloseAction::Free;
}

void TFormSkinGen::FormDestroy() {
  PagesOuvertes.FormSkinGenOuverte = false;
  if (PagesOuvertes.FormSkinGen == this) PagesOuvertes.FormSkinGen = nullptr;
}

void TFormSkinGen::AppliqueLangue() {
  // Without a language file the French texts set by the constructor stay.
  if (!FichierLangueLu) return;
  SetCaption(L(352));
  LabelGrandTitre3->setText(ToQString(L(353)));
  LabelForm->setText(ToQString(L(353)));
  // The captions the editor had in French only: each from its label, its French design
  // text when the language file lacks it.
  const std::string normal = LibelleOuFrancais(360, "Normal");
  const std::string survole = LibelleOuFrancais(263, "Survol\xE9");
  const std::string grise = LibelleOuFrancais(264, "Gris\xE9");
  // The literal is cut after \xE9 because a hexadecimal escape takes every hexadecimal digit that
  // follows: in one piece, the "b" of "but" would be read as part of it.
  const std::string debut = LibelleOuFrancais(369,
                                              "D\xE9"
                                              "but");
  const std::string fin = LibelleOuFrancais(262, "Fin");
  const std::string police = LibelleOuFrancais(265, "Police");
  const std::string champ = LibelleOuFrancais(268, "Champ");
  // Button captions are put together from a state and a part, so seven labels make nine captions:
  // ShapeOverColorTo, for instance, becomes "Survol\xE9: Fin" when the labels fall back to French.
  const struct {
    const char* Nom;
    std::string Texte;
  } legendes[] = {
      {"ShapeTitleFontColor", LibelleOuFrancais(255, "Police du grand titre")},
      {"ShapeColorBordure", LibelleOuFrancais(256, "Bordure")},
      {"ShapeColorFond", LibelleOuFrancais(257, "Fond de la fiche")},
      {"ShapeColorTitreFond", LibelleOuFrancais(258, "Fond du titre")},
      {"ShapeColorTitreFont", LibelleOuFrancais(259, "Police du titre")},
      {"ShapePanel", LibelleOuFrancais(261, "Fond des groupes")},
      {"ShapeColorFrom", normal + ": " + debut},
      {"ShapeColorTo", normal + ": " + fin},
      {"ShapeFontColor", normal + ": " + police},
      {"ShapeOverColorFrom", survole + ": " + debut},
      {"ShapeOverColorTo", survole + ": " + fin},
      {"ShapeOverFontColor", survole + ": " + police},
      {"ShapeDisabledColorFrom", grise + ": " + debut},
      {"ShapeDisabledColorTo", grise + ": " + fin},
      {"ShapeDisabledFontColor", grise + ": " + police},
      {"ShapeShadowColor", LibelleOuFrancais(266, "Ombre des boutons")},
  };
  for (const auto& l : legendes) {
    // A name with no matching label is skipped silently, so a misspelt one shows only as a caption
    // that stays in French.
    if (auto* legende = findChild<QLabel*>(QString::fromLatin1("Label") + QLatin1String(l.Nom))) {
      legende->setText(ToQString(l.Texte));
    }
  }
  LabelField1->setText(ToQString(champ + " 1"));
  LabelField2->setText(ToQString(champ + " 2"));
  LabelFieldGroup->setText(ToQString(LibelleOuFrancais(269, "Groupe")));
  BtnTest->SetCaption(LibelleOuFrancais(270, "Test Clic !"));
  QSBoutonNormal->SetCaption(normal);
  QSBoutonOver->SetCaption(survole);
  QSBoutonDisabled->SetCaption(grise);
  BtnSelRep->SetCaption(LibelleOuFrancais(364, "Image") + "...");
  BtnReset->SetCaption(LibelleOuFrancais(267, "Couleurs Usine"));
  ButtonOk->SetCaption(LibelleOuFrancais(99, "Valider"));
  ButtonCancel->SetCaption(LibelleOuFrancais(239, "Annuler"));
}

// Shows a texture in the miniature title. On an empty path or a failed load it returns false and
// leaves the current picture in place. CheminTitre is not touched: the caller decides whether to
// keep the path.
bool TFormSkinGen::ChargeTexture(const std::string& chemin) {
  if (chemin.empty()) return false;
  QPixmap image;
  if (!image.load(QString::fromLocal8Bit(plat::paths::Local(Absolu(chemin)).c_str()))) {
    return false;
  }
  ImageTitre->setPixmap(image);
  return true;
}

// Redraws the whole preview from CheminTitre and the swatches, so both must be up to date before
// the call. Used on opening, after a reset and on "Valider"; single colour changes refresh less.
void TFormSkinGen::AppliqueApercu() {
  ChargeTexture(CheminTitre);
  PanelBordure->SetColor(ShapeColorBordure->BrushColor());
  PanelFiche->SetColor(ShapeColorFond->BrushColor());
  CouleurTexte(LabelForm, ShapeColorTitreFont->BrushColor());
  PanelTitre->SetColor(ShapeColorTitreFond->BrushColor());
  PanelGroupe->SetColor(ShapePanel->BrushColor());
  AppliqueApercuBoutons();
}

void TFormSkinGen::AppliqueApercuBoutons() {
  // The large title is coloured here, with the buttons, so the handler of its swatch only needs
  // this shorter refresh and does not reload the texture.
  CouleurTexte(LabelGrandTitre3, ShapeTitleFontColor->BrushColor());

  const TColor from = ShapeColorFrom->BrushColor();
  const TColor to = ShapeColorTo->BrushColor();
  const TColor overFrom = ShapeOverColorFrom->BrushColor();
  const TColor overTo = ShapeOverColorTo->BrushColor();
  const TColor police = ShapeFontColor->BrushColor();
  const TColor policeOver = ShapeOverFontColor->BrushColor();

  // The test button takes the captions' colours too, so that it reacts as a skinned button.
  BtnTest->SetColorFrom(from);
  BtnTest->SetColorTo(to);
  BtnTest->SetColorOverFrom(overFrom);
  BtnTest->SetColorOverTo(overTo);
  BtnTest->SetFontColor(police);
  BtnTest->SetOverFontColor(policeOver);

  QSBoutonNormal->SetColorFrom(from);
  QSBoutonNormal->SetColorTo(to);
  QSBoutonNormal->SetFontColor(police);

  // The hovered sample shows the hover look without the mouse: its normal colours and
  // caption are the hover ones.
  QSBoutonOver->SetColorFrom(overFrom);
  QSBoutonOver->SetColorTo(overTo);
  QSBoutonOver->SetOverFontColor(policeOver);
  QSBoutonOver->SetFontColor(policeOver);

  // The greyed colours go to this sample alone, as the test button is never disabled.
  QSBoutonDisabled->SetDisabledColorFrom(ShapeDisabledColorFrom->BrushColor());
  QSBoutonDisabled->SetDisabledColorTo(ShapeDisabledColorTo->BrushColor());
  QSBoutonDisabled->SetDisabledFontColor(ShapeDisabledFontColor->BrushColor());

  const TColor ombre = ShapeShadowColor->BrushColor();
  for (TQSBouton* b : {QSBoutonNormal, QSBoutonOver, QSBoutonDisabled, BtnTest}) {
    b->SetShadowColor(ombre);
  }
}

// Returns true only when the colour really changed, so the handlers skip the refresh after a
// cancel or when the same colour is picked again. The dialogue is called without a test, so the
// TDialoguesSkin given to the constructor must be filled in.
bool TFormSkinGen::ChoisitCouleur(TShapeCouleur* shape) {
  const TColor courante = shape->BrushColor();
  const TColor choisie = dialogues_.ChoisitCouleur(this, courante);
  if (choisie == courante) return false;
  shape->SetBrushColor(choisie);
  return true;
}

void TFormSkinGen::ShapeTitleFontColorMouseUp() {
  if (ChoisitCouleur(ShapeTitleFontColor)) AppliqueApercuBoutons();
}
// This colour shows in a single panel, so only that panel is repainted.
void TFormSkinGen::ShapeColorBordureMouseUp() {
  if (ChoisitCouleur(ShapeColorBordure)) PanelBordure->SetColor(ShapeColorBordure->BrushColor());
}
void TFormSkinGen::ShapeColorFondMouseUp() {
  if (ChoisitCouleur(ShapeColorFond)) PanelFiche->SetColor(ShapeColorFond->BrushColor());
}
void TFormSkinGen::ShapeColorTitreFondMouseUp() {
  if (ChoisitCouleur(ShapeColorTitreFond)) PanelTitre->SetColor(ShapeColorTitreFond->BrushColor());
}
void TFormSkinGen::ShapeColorTitreFontMouseUp() {
  if (ChoisitCouleur(ShapeColorTitreFont)) {
    CouleurTexte(LabelForm, ShapeColorTitreFont->BrushColor());
  }
}
void TFormSkinGen::ShapePanelMouseUp() {
  if (ChoisitCouleur(ShapePanel)) PanelGroupe->SetColor(ShapePanel->BrushColor());
}
// Button colours go through the full button refresh because several samples share them: this one
// is used by both QSBoutonNormal and BtnTest.
void TFormSkinGen::ShapeColorFromMouseUp() {
  if (ChoisitCouleur(ShapeColorFrom)) AppliqueApercuBoutons();
}
void TFormSkinGen::ShapeColorToMouseUp() {
  if (ChoisitCouleur(ShapeColorTo)) AppliqueApercuBoutons();
}
void TFormSkinGen::ShapeFontColorMouseUp() {
  if (ChoisitCouleur(ShapeFontColor)) AppliqueApercuBoutons();
}
void TFormSkinGen::ShapeOverColorFromMouseUp() {
  if (ChoisitCouleur(ShapeOverColorFrom)) AppliqueApercuBoutons();
}
void TFormSkinGen::ShapeOverColorToMouseUp() {
  if (ChoisitCouleur(ShapeOverColorTo)) AppliqueApercuBoutons();
}
void TFormSkinGen::ShapeOverFontColorMouseUp() {
  if (ChoisitCouleur(ShapeOverFontColor)) AppliqueApercuBoutons();
}
void TFormSkinGen::ShapeDisabledColorFromMouseUp() {
  if (ChoisitCouleur(ShapeDisabledColorFrom)) AppliqueApercuBoutons();
}
void TFormSkinGen::ShapeDisabledColorToMouseUp() {
  if (ChoisitCouleur(ShapeDisabledColorTo)) AppliqueApercuBoutons();
}
void TFormSkinGen::ShapeDisabledFontColorMouseUp() {
  if (ChoisitCouleur(ShapeDisabledFontColor)) AppliqueApercuBoutons();
}
void TFormSkinGen::ShapeShadowColorMouseUp() {
  if (ChoisitCouleur(ShapeShadowColor)) AppliqueApercuBoutons();
}

// Chooses the title texture. The preview changes at once, but the path reaches the skin only
// through ButtonOkClick.
void TFormSkinGen::BtnSelRepClick() {
  const std::string dossier = Dossiers.RepExe + "skins";
  if (!plat::paths::DirectoryExists(dossier)) plat::paths::CreateDir(dossier);  // unreported
  const std::string fichier =
      dialogues_.ChoisitFichier(this, kFiltreImages, plat::paths::Local(dossier));
  // No file chosen: both the picture and CheminTitre stay as they are.
  if (fichier.empty()) return;
  // A file that does not load is not taken, without a message.
  if (ChargeTexture(fichier)) CheminTitre = Absolu(fichier);
}

void TFormSkinGen::ImageTitreClick() {
  BtnSelRepClick();
}

// Puts the factory values into the editor only; "Annuler" after a reset still leaves the skin
// unchanged.
void TFormSkinGen::BtnResetClick() {
  CheminTitre = kTextureUsine;
  for (const TChoix& c : kChoix) {
    if (c.Remis) (this->*c.Shape)->SetBrushColor(c.Usine);
  }
  // Comes last because it redraws from the path and the swatches set just above.
  AppliqueApercu();
}

void TFormSkinGen::ButtonOkClick() {
  AppliqueApercu();
  // The INI file gets the path as edited: the factory texture stays relative to the program
  // folder, so that the installation can move. The windows re-skinned right away take it as
  // the next start will read it, made absolute.
  SkinCouleurs.TitleBackgroundPicture = CheminTitre;
  // Covers the hidden swatches too, which write back the value they were loaded with unless a
  // reset changed it.
  for (const TChoix& c : kChoix) SkinCouleurs.*c.Valeur = (this->*c.Shape)->BrushColor();
  // Has to stay between the two assignments of TitleBackgroundPicture. After a reset, the path set
  // at this point is "skins\jaune2.jpg"; the next line puts RepExe in front of it for the running
  // program.
  SauveSkin();
  SkinCouleurs.TitleBackgroundPicture = Absolu(CheminTitre);
  Close();
}

// Nothing has to be undone, since the edits so far live only in the swatches and CheminTitre.
void TFormSkinGen::ButtonCancelClick() {
  Close();
}

bool TFormSkinGen::FormKeyPress(char key) {
  // 27 is the Escape character; false tells the caller that the key was not handled.
  if (key != 27) return false;
  Close();
  return true;
}

void TFormSkinGen::keyPressEvent(QKeyEvent* event) {
  // Translates Qt's key code into the character FormKeyPress expects. Other keys go on to the base
  // form.
  if (event->key() == Qt::Key_Escape && FormKeyPress(27)) {
    event->accept();
    return;
  }
  plat::Form::keyPressEvent(event);
}

void AfficheSkinGen(TFormReglage* fenetre) {
  // Reads the dialogues from the window's modules, so the window must not be null here, whereas
  // the overload below accepts null.
  TModulesReglage& m = fenetre->Modules();
  AfficheSkinGen(fenetre, TDialoguesSkin{.ChoisitCouleur = m.ChoisitCouleurSkin,
                                         .ChoisitFichier = m.ChoisitFichierSkin});
}

void AfficheSkinGen(TFormReglage* fenetre, TDialoguesSkin dialogues) {
  // The QPointer turns null by itself if closing has already destroyed the form, so the test after
  // ShowModal avoids destroying it twice.
  QPointer<TFormSkinGen> editeur = plat::NewForm<TFormSkinGen>(fenetre, std::move(dialogues));
  PagesOuvertes.FormSkinGen = editeur.data();
  if (fenetre != nullptr) fenetre->AppliqueLangue();
  editeur->AppliqueLangue();
  // Returns once the editor is closed; by then ButtonOkClick has updated SkinCouleurs, or nothing
  // has changed.
  editeur->ShowModal();
  if (!editeur.isNull()) plat::DestroyForm(editeur.data());
  PagesOuvertes.FormSkinGen = nullptr;
  // Runs after a cancel as well, in which case the window gets the same skin again. It has to
  // follow ShowModal to pick up the colours just accepted.
  if (fenetre != nullptr) fenetre->AppliqueSkin();
}
