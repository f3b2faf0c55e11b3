/*
 * Loads and saves the skin colours of the INI file and applies them to windows, panels, labels and
 * gradient buttons. ChargeSkin fills the shared SkinCouleurs, which the styling functions read at
 * the moment they are called, so it has to run before a form is skinned, and after the look file
 * is loaded, since look values replace three backgrounds. TPanel is the panel widget behind this:
 * its setters store a value and ask for a repaint or a new layout, and paintEvent draws border,
 * bevels and caption. The styling functions skip null widgets, so a form can pass only the parts
 * it has.
 */
#include "settings/common/skins.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <exception>

#include "platform/dialogs/messagebox.h"
#include "platform/ini/inifile.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "settings/common/controls/qs_bouton.h"
#include "settings/common/folders.h"
#include "settings/common/look.h"
#include "settings/common/text_helpers.h"

TSkinCouleurs SkinCouleurs;

namespace {

constexpr const char* kSection = "Skin";

QColor VersQColor(std::int32_t couleur) {
  return ColorToQColor(couleur);
}

// The colour keys in the order they are read and written, with their defaults.
struct CleCouleur {
  // The key is paired with a pointer to member, so one loop can read or write every colour without
  // naming the fields.
  const char* cle;
  std::int32_t TSkinCouleurs::*champ;
  std::int32_t defaut;
};
// A colour added here is both loaded and saved. The title picture and the border width are not
// plain colours and are handled apart in ChargeSkin.
constexpr CleCouleur kCouleurs[] = {
    {"TitleFontColor", &TSkinCouleurs::TitleFontColor, 0},
    {"FormColor", &TSkinCouleurs::FormColor, clBtnFace},
    {"FormCaptionColor", &TSkinCouleurs::FormCaptionColor, clBtnFace},
    {"FormCaptionFontColor", &TSkinCouleurs::FormCaptionFontColor, 0},
    {"FormBackgroundColor", &TSkinCouleurs::FormBackgroundColor, clBtnFace},
    {"PanelBackgroundColor", &TSkinCouleurs::PanelBackgroundColor, clBtnFace},
    {"SubPanelBackgroundColor", &TSkinCouleurs::SubPanelBackgroundColor, clBtnFace},
    {"ButtonShadowColor", &TSkinCouleurs::ButtonShadowColor, 8421504},
    {"ButtonColorFrom", &TSkinCouleurs::ButtonColorFrom, clBtnShadow},
    {"ButtonColorTo", &TSkinCouleurs::ButtonColorTo, clBtnFace},
    {"ButtonFontColor", &TSkinCouleurs::ButtonFontColor, 0},
    {"ButtonOverColorFrom", &TSkinCouleurs::ButtonOverColorFrom, clBtnShadow},
    {"ButtonOverColorTo", &TSkinCouleurs::ButtonOverColorTo, clBtnFace},
    {"ButtonOverFontColor", &TSkinCouleurs::ButtonOverFontColor, 16777215},
    {"ButtonDisabledColorFrom", &TSkinCouleurs::ButtonDisabledColorFrom, 8421504},
    {"ButtonDisabledColorTo", &TSkinCouleurs::ButtonDisabledColorTo, 12632256},
    {"ButtonDisabledFontColor", &TSkinCouleurs::ButtonDisabledFontColor, 8421504},
};

// Draws one bevel along the edge of r, then shrinks r by one pixel on each side so that the next
// bevel or the caption falls inside it. A raised bevel is light at the top and left and dark at
// the bottom and right; a lowered one is the reverse. With bvNone, r is left as it is.
void DessineBiseau(QPainter& p, QRect& r, TPanel::TBevelCut biseau) {
  if (biseau == TPanel::bvNone) return;
  const QColor clair = ColorToQColor(-16777196);  // button highlight
  const QColor sombre = ColorToQColor(clBtnShadow);
  const QColor hautGauche = biseau == TPanel::bvRaised ? clair : sombre;
  const QColor basDroite = biseau == TPanel::bvRaised ? sombre : clair;
  p.setPen(hautGauche);
  p.drawLine(r.left(), r.top(), r.right(), r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom());
  p.setPen(basDroite);
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
  r.adjust(1, 1, -1, -1);
}

bool EstBouton(QObject* objet) {
  return dynamic_cast<TQSBouton*>(objet) != nullptr;
}

// Skins every gradient button placed directly on the panel.
void SkinBoutonsDuPanel(TPanel* panel) {
  if (panel == nullptr) return;
  for (QObject* enfant : panel->children()) {
    // The static_cast relies on the type test made just before it; other children, such as labels,
    // are passed over.
    if (EstBouton(enfant)) AppliqueSkinBouton(static_cast<TQSBouton*>(enfant));
  }
}

// The bevels go only when the form background and the group colour differ, for instance 12632256
// and 8421504. When both are the same, the bevel is what still shows the edge of the sub-panel.
void SkinSousPanel(TPanel* sousPanel) {
  if (sousPanel == nullptr) return;
  sousPanel->SetColor(SkinCouleurs.PanelBackgroundColor);
  if (SkinCouleurs.FormBackgroundColor != SkinCouleurs.PanelBackgroundColor) {
    sousPanel->SetBevelOuter(TPanel::bvNone);
    sousPanel->SetBevelInner(TPanel::bvNone);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Panel

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
  // Brings the palette and the background fill in line with the initial member values before the
  // first paint.
  AppliqueCouleur();
}

void TPanel::SetBevelOuter(TBevelCut value) {
  bevelOuter_ = value;
  update();
}

void TPanel::SetBevelInner(TBevelCut value) {
  bevelInner_ = value;
  update();
}

void TPanel::SetBorderStyle(TBorderStyle value) {
  borderStyle_ = value;
  update();
}

// The panel's own colour stays in color_, so switching back to false shows it again.
void TPanel::SetParentColor(bool value) {
  parentColor_ = value;
  AppliqueCouleur();
}

void TPanel::SetColor(std::int32_t value) {
  color_ = value;
  // Choosing a colour ends the use of the parent's colour; otherwise AppliqueCouleur would ignore
  // the new value.
  parentColor_ = false;
  AppliqueCouleur();
}

void TPanel::SetCaption(const std::string& cp1252) {
  caption_ = cp1252;
  update();
}

// An aligned panel watches its parent through an event filter in order to follow its size. The
// filter is set on the parent of the moment, so a panel moved to another parent needs a new call.
void TPanel::SetAlign(TAlign value) {
  align_ = value;
  if (parentWidget() != nullptr) {
    // Removed in every case, so that a change to alNone stops the panel from following its parent.
    parentWidget()->removeEventFilter(this);
    if (align_ != alNone) parentWidget()->installEventFilter(this);
  }
  AppliqueAlignement();
}

// Counts one pixel for the border and one for each bevel, the same amounts by which paintEvent
// shrinks its rectangle: a single border with an outer bevel gives 2.
int TPanel::FrameWidth() const {
  return (borderStyle_ == bsSingle ? 1 : 0) + (bevelOuter_ != bvNone ? 1 : 0) +
         (bevelInner_ != bvNone ? 1 : 0);
}

void TPanel::AppliqueCouleur() {
  // A panel in its parent's colour paints no background of its own.
  setAutoFillBackground(!parentColor_);
  if (!parentColor_) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, VersQColor(color_));
    setPalette(palette);
  }
  update();
}

// Top and bottom panels keep their height, left and right ones their width. In a parent of 800 by
// 600, a bottom panel 40 high goes to y = 560 and is 800 wide. Other aligned panels are not
// deducted, so alClient covers the whole parent.
void TPanel::AppliqueAlignement() {
  QWidget* parent = parentWidget();
  if (parent == nullptr) return;
  const int l = parent->width();
  const int h = parent->height();
  switch (align_) {
    case alTop:
      setGeometry(0, 0, l, height());
      break;
    case alBottom:
      setGeometry(0, h - height(), l, height());
      break;
    case alLeft:
      setGeometry(0, 0, width(), h);
      break;
    case alRight:
      setGeometry(l - width(), 0, width(), h);
      break;
    case alClient:
      setGeometry(0, 0, l, h);
      break;
    case alNone:
      break;
  }
}

bool TPanel::eventFilter(QObject* watched, QEvent* event) {
  // Qt sends the resize event once the parent has its new size, so the width and height read by
  // AppliqueAlignement are current.
  if (watched == parentWidget() && event->type() == QEvent::Resize) AppliqueAlignement();
  // The event is passed on and not consumed, so the parent still handles its own resize.
  return QFrame::eventFilter(watched, event);
}

// Works from the outside in: border, outer bevel, inner bevel, then the caption centred in what is
// left. Each step shrinks r, so the order decides what is nested in what.
void TPanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  QRect r = rect();
  if (borderStyle_ == bsSingle) {
    p.setPen(QColor(0, 0, 0));
    // With a one-pixel pen, drawRect reaches one pixel further right and down than the size of its
    // rectangle; the -1 keeps those two lines inside the panel.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
  }
  DessineBiseau(p, r, bevelOuter_);
  DessineBiseau(p, r, bevelInner_);
  if (!caption_.empty()) {
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, Qt::AlignCenter, plat::text::ToQString(caption_));
  }
}

void CouleurFond(QWidget* widget, std::int32_t couleur) {
  if (widget == nullptr) return;
  // A TPanel keeps its own colour and parent-colour flag, so it must go through SetColor; a
  // palette set directly would be replaced the next time AppliqueCouleur runs.
  if (auto* panel = dynamic_cast<TPanel*>(widget)) {
    panel->SetColor(couleur);
    return;
  }
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, VersQColor(couleur));
  widget->setPalette(palette);
  // Without this, Qt does not fill a plain child widget with its Window colour and the parent
  // would show through.
  widget->setAutoFillBackground(true);
}

void CouleurTexte(QLabel* label, std::int32_t couleur) {
  if (label == nullptr) return;
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, VersQColor(couleur));
  label->setPalette(palette);
}

// ---------------------------------------------------------------------------------------
// Skin keys

std::int32_t LitCouleurSkin(const std::string& texte, std::int32_t defaut) {
  return TexteVersEntierDef(texte, defaut);
}

// Returns false after showing the error when an exception interrupts the load; fields assigned
// before that point keep their new values.
bool ChargeSkin() {
  try {
    const plat::IniFile ini(CheminFichierIni());
    std::string image = ini.ReadString(kSection, "TitleBackgroundPicture", "");
    if (!image.empty()) {
      // A picture name without a drive is taken as relative to RepExe. The two are joined as they
      // are, so the separator has to come from one of them. A file that does not exist gives an
      // empty name, which later means no picture.
      if (!plat::paths::HasDrive(image)) image = RepExe + image;
      if (!plat::paths::FileExists(image)) image.clear();
    }
    SkinCouleurs.TitleBackgroundPicture = image;
    for (const CleCouleur& c : kCouleurs) {
      // The default is given twice: as text for a missing key, and as a number for a value that
      // cannot be converted.
      SkinCouleurs.*c.champ =
          LitCouleurSkin(ini.ReadString(kSection, c.cle, std::to_string(c.defaut)), c.defaut);
    }
    // The settings screens take their backgrounds from the look file shared by the operator
    // programs, whatever the INI file says.
    SkinCouleurs.FormBackgroundColor = LookCouleurZorovidi;
    // Groups and sub-panels share one look colour, while the form background has its own;
    // SkinSousPanel and AppliqueSkinFormulaire compare the two to decide on bevels and lines.
    SkinCouleurs.PanelBackgroundColor = LookCouleurZorovidiGroupes;
    SkinCouleurs.SubPanelBackgroundColor = LookCouleurZorovidiGroupes;
    std::int32_t bord = ini.ReadInteger(kSection, "BorderWidth", 1);
    // Holds the width between 1 and 6: 0 becomes 1 and 9 becomes 6. PlaceFenetreSaisie uses it as
    // a margin in pixels.
    if (bord > 6) bord = 6;
    if (bord < 1) bord = 1;
    SkinCouleurs.BorderWidth = bord;
  } catch (const std::exception& e) {
    plat::dialogs::ShowErrorBox(e.what());
    return false;
  }
  return true;
}

bool SauveSkin() {
  try {
    plat::IniFile ini(CheminFichierIni());
    ini.WriteString(kSection, "TitleBackgroundPicture", SkinCouleurs.TitleBackgroundPicture);
    // The three backgrounds are written with the values taken from the look file; ChargeSkin
    // replaces them again at the next load, whatever the INI file holds.
    for (const CleCouleur& c : kCouleurs) {
      ini.WriteString(kSection, c.cle, std::to_string(SkinCouleurs.*c.champ));
    }
  } catch (const std::exception& e) {
    plat::dialogs::ShowErrorBox(e.what());
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Buttons and panels

void AppliqueSkinBouton(TQSBouton* bouton) {
  // The colours are copied into the button, so a later change of SkinCouleurs shows only after
  // another call.
  if (bouton == nullptr) return;
  bouton->SetShadowColor(SkinCouleurs.ButtonShadowColor);
  bouton->SetFontColor(SkinCouleurs.ButtonFontColor);
  bouton->SetColorFrom(SkinCouleurs.ButtonColorFrom);
  bouton->SetColorTo(SkinCouleurs.ButtonColorTo);
  bouton->SetColorOverFrom(SkinCouleurs.ButtonOverColorFrom);
  bouton->SetColorOverTo(SkinCouleurs.ButtonOverColorTo);
  bouton->update();
}

// Takes the colours from another button instead of SkinCouleurs, so a button can match one that
// was styled differently from the current skin.
void CopieStyleBouton(const TQSBouton* source, TQSBouton* cible) {
  if (source == nullptr || cible == nullptr) return;
  cible->SetShadowColor(source->ShadowColor());
  cible->SetFontColor(source->Font().Color);
  cible->SetColorFrom(source->ColorFrom());
  cible->SetColorTo(source->ColorTo());
  cible->SetColorOverFrom(source->OverColorFrom());
  cible->SetColorOverTo(source->OverColorTo());
}

void CopieStylePanel(const TPanel* source, TPanel* cible) {
  if (source == nullptr || cible == nullptr) return;
  cible->SetBevelOuter(source->BevelOuter());
  cible->SetBevelInner(source->BevelInner());
  cible->SetBorderStyle(source->BorderStyle());
  // SetColor switches the parent colour off, so it has to come before SetParentColor; in the other
  // order a source panel that uses its parent's colour would be copied as one with its own.
  cible->SetColor(source->Color());
  cible->SetParentColor(source->ParentColor());
}

// Leaves the panel with a FrameWidth of 0; its colour, caption and alignment are not touched.
void AplatitPanel(TPanel* panel) {
  if (panel == nullptr) return;
  panel->SetBevelOuter(TPanel::bvNone);
  panel->SetBevelInner(TPanel::bvNone);
  panel->SetBorderStyle(TPanel::bsNone);
}

void AppliqueSkinBoutonSelection(TQSBouton* bouton, bool selectionne) {
  if (bouton == nullptr) return;
  bouton->SetShadowColor(SkinCouleurs.ButtonShadowColor);
  bouton->SetFontColor(SkinCouleurs.ButtonFontColor);
  // These four lines change the shared skin, not just this button: later calls of
  // AppliqueSkinBouton use the look colours too, and SauveSkin would write them to the INI file.
  SkinCouleurs.ButtonColorFrom = LookCouleurBoutonFrom;
  SkinCouleurs.ButtonColorTo = LookCouleurBoutonTo;
  SkinCouleurs.ButtonOverColorFrom = LookCouleurBoutonSurvolFrom;
  SkinCouleurs.ButtonOverColorTo = LookCouleurBoutonSurvolTo;
  // No hover change: the selected button stands out in the hover pair.
  const std::int32_t de = selectionne ? LookCouleurBoutonSurvolFrom : LookCouleurBoutonFrom;
  // With the default look, a selected button runs from 2396927 to 12582911 and the others from
  // 8421504 to 12632256. The same pair is set for the normal and the hover state.
  const std::int32_t a = selectionne ? LookCouleurBoutonSurvolTo : LookCouleurBoutonTo;
  bouton->SetColorFrom(de);
  bouton->SetColorTo(a);
  bouton->SetColorOverFrom(de);
  bouton->SetColorOverTo(a);
  bouton->update();
}

// Gives the window and its five panels one flat colour, FormColor, so that they look like a single
// surface. Panel captions are emptied, since paintEvent would otherwise draw them in the middle.
void AppliqueSkinFenetrePrincipale(QWidget* fenetre, QLabel* labelGrandTitre, TPanel* panelBandeau,
                                   TPanel* panelGauche, TPanel* panelClient, TPanel* panelForm,
                                   TPanel* panelLog, QLabel* imageBarreTitre) {
  CouleurFond(fenetre, SkinCouleurs.FormColor);
  const std::string& image = SkinCouleurs.TitleBackgroundPicture;
  if (imageBarreTitre != nullptr && !image.empty() && plat::paths::FileExists(image)) {
    QPixmap pixmap;
    // A picture that does not load leaves the title bar as it was.
    if (pixmap.load(QString::fromLocal8Bit(plat::paths::Local(image).c_str()))) {
      imageBarreTitre->setPixmap(pixmap);
    }
  }
  CouleurTexte(labelGrandTitre, SkinCouleurs.TitleFontColor);
  for (TPanel* panel : {panelBandeau, panelGauche, panelClient, panelForm, panelLog}) {
    if (panel == nullptr) continue;
    panel->SetColor(SkinCouleurs.FormColor);
    panel->SetCaption("");
    panel->SetBevelOuter(TPanel::bvNone);
    panel->SetBevelInner(TPanel::bvNone);
  }
}

// Common base for the form variants below. Colours come from SkinCouleurs, and the title panel is
// tied to the top edge of its parent, whose width it then follows.
void AppliqueSkinFormulaire(QWidget* form, TPanel* panelTitre, QLabel* labelForm,
                            TPanel* panelFenetreSaisie, TPanel* panelBoutons) {
  CouleurFond(form, SkinCouleurs.FormColor);
  if (panelTitre != nullptr) {
    panelTitre->SetAlign(TPanel::alTop);
    AplatitPanel(panelTitre);
    panelTitre->SetColor(SkinCouleurs.FormCaptionColor);
  }
  CouleurTexte(labelForm, SkinCouleurs.FormCaptionFontColor);
  if (panelFenetreSaisie != nullptr) {
    // Must come before the border test: AplatitPanel removes the border, so a line drawn around
    // the input area has to be set after it.
    AplatitPanel(panelFenetreSaisie);
    // Same colour as the groups: a thin line keeps the input area apart.
    if (SkinCouleurs.FormBackgroundColor == SkinCouleurs.PanelBackgroundColor) {
      panelFenetreSaisie->SetBorderStyle(TPanel::bsSingle);
    }
    panelFenetreSaisie->SetColor(SkinCouleurs.FormBackgroundColor);
  }
  // Flattens the button panel without changing its colour; the buttons placed directly on it are
  // then skinned.
  AplatitPanel(panelBoutons);
  SkinBoutonsDuPanel(panelBoutons);
}

// Adds one sub-panel to the common form styling; SkinSousPanel decides whether it keeps its
// bevels.
void AppliqueSkinFormulaireOnglets(QWidget* form, TPanel* panelTitre, QLabel* labelForm,
                                   TPanel* panelFenetreSaisie, TPanel* panelBoutons,
                                   TPanel* sousPanel) {
  AppliqueSkinFormulaire(form, panelTitre, labelForm, panelFenetreSaisie, panelBoutons);
  SkinSousPanel(sousPanel);
}

// Same as the tabbed form, but with two sub-panels, either of which may be null.
void AppliqueSkinFormulaireDouble(QWidget* form, TPanel* panelTitre, QLabel* labelForm,
                                  TPanel* panelFenetreSaisie, TPanel* panelBoutons,
                                  TPanel* sousPanel1, TPanel* sousPanel2) {
  AppliqueSkinFormulaire(form, panelTitre, labelForm, panelFenetreSaisie, panelBoutons);
  SkinSousPanel(sousPanel1);
  SkinSousPanel(sousPanel2);
}

// Places the input area once, from the current size of the form, so it has to be called again
// after a resize.
void PlaceFenetreSaisie(QWidget* form, TPanel* /*panelTitre*/, QLabel* /*labelForm*/,
                        TPanel* panelFenetreSaisie, TPanel* panelBoutons) {
  if (form == nullptr) return;
  const int bord = SkinCouleurs.BorderWidth;
  if (panelFenetreSaisie != nullptr) {
    // The margin is left at the top, right and bottom, not on the left: a form of 800 by 600 with
    // a border of 2 gives x 0, y 2, width 798 and height 596.
    panelFenetreSaisie->setGeometry(0, bord, form->width() - bord, form->height() - 2 * bord);
  }
  if (panelBoutons != nullptr) {
    // A form shown on its own (no page panel around it) takes its own width.
    const QWidget* page =
        form->parentWidget() != nullptr && !form->isWindow() ? form->parentWidget() : form;
    // Only the width changes; the height and position of the button panel stay. A page 1000 wide
    // with a border of 2 gives 998.
    panelBoutons->resize(page->width() - bord, panelBoutons->height());
  }
}
