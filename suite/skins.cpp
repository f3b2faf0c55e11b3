#include "suite/skins.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <exception>

#include "platform/dialogs/messagebox.h"
#include "platform/ini/inifile.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/look.h"
#include "suite/text_helpers.h"

TSkinCouleurs SkinCouleurs;

namespace {

constexpr const char* kSection = "Skin";

// The colour keys in the order they are read and written, with their defaults.
struct CleCouleur {
  const char* cle;
  std::int32_t TSkinCouleurs::*champ;
  std::int32_t defaut;
};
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

bool EstBouton(QObject* objet) {
  return dynamic_cast<TQSBouton*>(objet) != nullptr;
}

// Skins every gradient button placed directly on the panel.
void SkinBoutonsDuPanel(TPanel* panel) {
  if (panel == nullptr) return;
  for (QObject* enfant : panel->children()) {
    if (EstBouton(enfant)) AppliqueSkinBouton(static_cast<TQSBouton*>(enfant));
  }
}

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
// Skin keys

std::int32_t LitCouleurSkin(const std::string& texte, std::int32_t defaut) {
  return TexteVersEntierDef(texte, defaut);
}

bool ChargeSkin() {
  try {
    const plat::IniFile ini(CheminFichierIni());
    std::string image = ini.ReadString(kSection, "TitleBackgroundPicture", "");
    if (!image.empty()) {
      if (!plat::paths::HasDrive(image)) image = Dossiers.RepExe + image;
      if (!plat::paths::FileExists(image)) image.clear();
    }
    SkinCouleurs.TitleBackgroundPicture = image;
    for (const CleCouleur& c : kCouleurs) {
      SkinCouleurs.*c.champ =
          LitCouleurSkin(ini.ReadString(kSection, c.cle, std::to_string(c.defaut)), c.defaut);
    }
    // The settings screens take their backgrounds from the look file shared by the operator
    // programs, whatever the INI file says.
    SkinCouleurs.FormBackgroundColor = LookCommun.LookCouleurZorovidi;
    SkinCouleurs.PanelBackgroundColor = LookCommun.LookCouleurZorovidiGroupes;
    SkinCouleurs.SubPanelBackgroundColor = LookCommun.LookCouleurZorovidiGroupes;
    std::int32_t bord = ini.ReadInteger(kSection, "BorderWidth", 1);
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
  if (bouton == nullptr) return;
  bouton->SetShadowColor(SkinCouleurs.ButtonShadowColor);
  bouton->SetFontColor(SkinCouleurs.ButtonFontColor);
  bouton->SetColorFrom(SkinCouleurs.ButtonColorFrom);
  bouton->SetColorTo(SkinCouleurs.ButtonColorTo);
  bouton->SetColorOverFrom(SkinCouleurs.ButtonOverColorFrom);
  bouton->SetColorOverTo(SkinCouleurs.ButtonOverColorTo);
  bouton->update();
}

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
  cible->SetColor(source->Color());
  cible->SetParentColor(source->ParentColor());
}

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
  SkinCouleurs.ButtonColorFrom = LookCommun.LookCouleurBoutonFrom;
  SkinCouleurs.ButtonColorTo = LookCommun.LookCouleurBoutonTo;
  SkinCouleurs.ButtonOverColorFrom = LookCommun.LookCouleurBoutonSurvolFrom;
  SkinCouleurs.ButtonOverColorTo = LookCommun.LookCouleurBoutonSurvolTo;
  // No hover change: the selected button stands out in the hover pair.
  const std::int32_t de =
      selectionne ? LookCommun.LookCouleurBoutonSurvolFrom : LookCommun.LookCouleurBoutonFrom;
  const std::int32_t a =
      selectionne ? LookCommun.LookCouleurBoutonSurvolTo : LookCommun.LookCouleurBoutonTo;
  bouton->SetColorFrom(de);
  bouton->SetColorTo(a);
  bouton->SetColorOverFrom(de);
  bouton->SetColorOverTo(a);
  bouton->update();
}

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
    AplatitPanel(panelFenetreSaisie);
    // Same colour as the groups: a thin line keeps the input area apart.
    if (SkinCouleurs.FormBackgroundColor == SkinCouleurs.PanelBackgroundColor) {
      panelFenetreSaisie->SetBorderStyle(TPanel::bsSingle);
    }
    panelFenetreSaisie->SetColor(SkinCouleurs.FormBackgroundColor);
  }
  AplatitPanel(panelBoutons);
  SkinBoutonsDuPanel(panelBoutons);
}

void AppliqueSkinFormulaireOnglets(QWidget* form, TPanel* panelTitre, QLabel* labelForm,
                                   TPanel* panelFenetreSaisie, TPanel* panelBoutons,
                                   TPanel* sousPanel) {
  AppliqueSkinFormulaire(form, panelTitre, labelForm, panelFenetreSaisie, panelBoutons);
  SkinSousPanel(sousPanel);
}

void AppliqueSkinFormulaireDouble(QWidget* form, TPanel* panelTitre, QLabel* labelForm,
                                  TPanel* panelFenetreSaisie, TPanel* panelBoutons,
                                  TPanel* sousPanel1, TPanel* sousPanel2) {
  AppliqueSkinFormulaire(form, panelTitre, labelForm, panelFenetreSaisie, panelBoutons);
  SkinSousPanel(sousPanel1);
  SkinSousPanel(sousPanel2);
}

void PlaceFenetreSaisie(QWidget* form, TPanel* /*panelTitre*/, QLabel* /*labelForm*/,
                        TPanel* panelFenetreSaisie, TPanel* panelBoutons) {
  if (form == nullptr) return;
  const int bord = SkinCouleurs.BorderWidth;
  if (panelFenetreSaisie != nullptr) {
    panelFenetreSaisie->setGeometry(0, bord, form->width() - bord, form->height() - 2 * bord);
  }
  if (panelBoutons != nullptr) {
    // A form shown on its own (no page panel around it) takes its own width.
    const QWidget* page =
        form->parentWidget() != nullptr && !form->isWindow() ? form->parentWidget() : form;
    panelBoutons->resize(page->width() - bord, panelBoutons->height());
  }
}
