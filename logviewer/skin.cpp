#include "logviewer/skin.h"

#include <QLabel>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "logviewer/config.h"
#include "logviewer/outils.h"
#include "platform/dialogs/messagebox.h"
#include "platform/ini/inifile.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"

namespace logviewer {

namespace {

constexpr const char* kSection = "Skin";

struct CleCouleur {
  const char* cle;
  TColor TSkinLogViewer::*champ;
  TColor defaut;
};
constexpr CleCouleur kCouleurs[] = {
    {"TitleFontColor", &TSkinLogViewer::TitleFontColor, 0},
    {"FormColor", &TSkinLogViewer::FormColor, clBtnFace},
    {"FormCaptionColor", &TSkinLogViewer::FormCaptionColor, clBtnFace},
    {"FormCaptionFontColor", &TSkinLogViewer::FormCaptionFontColor, 0},
    {"FormBackgroundColor", &TSkinLogViewer::FormBackgroundColor, clBtnFace},
    {"PanelBackgroundColor", &TSkinLogViewer::PanelBackgroundColor, clBtnFace},
    {"SubPanelBackgroundColor", &TSkinLogViewer::SubPanelBackgroundColor, clBtnFace},
    {"ButtonShadowColor", &TSkinLogViewer::ButtonShadowColor, 8421504},
    {"ButtonColorFrom", &TSkinLogViewer::ButtonColorFrom, clBtnShadow},
    {"ButtonColorTo", &TSkinLogViewer::ButtonColorTo, clBtnFace},
    {"ButtonFontColor", &TSkinLogViewer::ButtonFontColor, 0},
    {"ButtonOverColorFrom", &TSkinLogViewer::ButtonOverColorFrom, clBtnShadow},
    {"ButtonOverColorTo", &TSkinLogViewer::ButtonOverColorTo, clBtnFace},
    {"ButtonOverFontColor", &TSkinLogViewer::ButtonOverFontColor, 16777215},
    {"ButtonDisabledColorFrom", &TSkinLogViewer::ButtonDisabledColorFrom, 8421504},
    {"ButtonDisabledColorTo", &TSkinLogViewer::ButtonDisabledColorTo, 12632256},
    {"ButtonDisabledFontColor", &TSkinLogViewer::ButtonDisabledFontColor, 8421504},
};

// Removes the line end (CR, LF or both) of a line; a line without one stays whole.
void RetireFinDeLigne(std::string& ligne) {
  while (!ligne.empty() && (ligne.back() == '\n' || ligne.back() == '\r')) ligne.pop_back();
}

}  // namespace

std::string FichierLookLogViewer() {
  // The program folder is taken whole: cutting it to a fixed length would name another file.
  return plat::paths::ProgramDir() + "DONNEES/redirorurazur.lck";
}

int ChargeSkinLogViewer(TSkinLogViewer& s) {
  try {
    plat::IniFile ini(FichierIniLogViewer());
    std::string image = ini.ReadString(kSection, "TitleBackgroundPicture", "");
    if (!image.empty() && !plat::paths::HasDrive(image)) image = plat::paths::ProgramDir() + image;
    s.TitleBackgroundPicture = (!image.empty() && plat::paths::FileExists(image)) ? image : "";
    for (const CleCouleur& c : kCouleurs) {
      s.*c.champ =
          EntierOuDefaut(ini.ReadString(kSection, c.cle, std::to_string(c.defaut)), c.defaut);
    }
    int bord = EntierOuDefaut(ini.ReadString(kSection, "BorderWidth", "1"), 1);
    if (bord > 6) bord = 6;
    if (bord < 1) bord = 1;
    s.BorderWidth = bord;
    return 1;
  } catch (const std::exception& e) {
    plat::dialogs::ShowErrorBox(e.what());
    return 0;
  }
}

void ChargeLookLogViewer(TLookLogViewer& look) {
  look = TLookLogViewer{};
  std::FILE* f = std::fopen(plat::paths::Local(FichierLookLogViewer()).c_str(), "rb");
  if (f == nullptr) return;
  char tampon[302];
  for (int numero = 1; numero <= 10; ++numero) {
    if (std::fgets(tampon, sizeof tampon, f) == nullptr) break;
    std::string ligne(tampon);
    if (!ligne.empty() && ligne.back() != '\n') {
      // A line longer than the reader takes: the rest of it is skipped, not taken as lines.
      int c;
      while ((c = std::fgetc(f)) != EOF && c != '\n') {
      }
    }
    RetireFinDeLigne(ligne);
    if (ligne.size() > 300) ligne.resize(300);
    const TColor valeur = static_cast<TColor>(std::atol(ligne.c_str()));
    switch (numero) {
      case 2:
        look.CouleurFond = valeur;
        break;
      case 3:
        look.Nom = ligne.substr(0, 100);
        break;
      case 5:
        look.CouleurBandeau = valeur;
        break;
      case 7:
        look.BoutonFrom = valeur;
        break;
      case 8:
        look.BoutonTo = valeur;
        break;
      case 9:
        look.BoutonSurvolFrom = valeur;
        break;
      case 10:
        look.BoutonSurvolTo = valeur;
        break;
      default:
        break;
    }
  }
  std::fclose(f);
}

void AppliqueSkinBouton(const TSkinLogViewer& s, TQSBouton* bouton) {
  if (bouton == nullptr) return;
  bouton->SetShadowColor(s.ButtonShadowColor);
  bouton->SetFontColor(s.ButtonFontColor);
  bouton->SetColorFrom(s.ButtonColorFrom);
  bouton->SetColorTo(s.ButtonColorTo);
  bouton->SetColorOverFrom(s.ButtonOverColorFrom);
  bouton->SetColorOverTo(s.ButtonOverColorTo);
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

void AplatitPanel(TPanel* panel) {
  if (panel == nullptr) return;
  panel->SetBevelOuter(TPanel::bvNone);
  panel->SetBevelInner(TPanel::bvNone);
  panel->SetBorderStyle(TPanel::bsNone);
}

void AppliqueLookBouton(const TLookLogViewer& look, TQSBouton* bouton) {
  if (bouton == nullptr) return;
  bouton->SetColorFrom(look.BoutonFrom);
  bouton->SetColorTo(look.BoutonTo);
  bouton->SetColorOverFrom(look.BoutonSurvolFrom);
  bouton->SetColorOverTo(look.BoutonSurvolTo);
}

void AppliqueSkinFormulaire(const TSkinLogViewer& s, QWidget* form, TPanel* panelTitre,
                            QLabel* labelForm, TPanel* panelSaisie, TPanel* panelBoutons) {
  CouleurFond(form, s.FormColor);
  if (panelTitre != nullptr) {
    AplatitPanel(panelTitre);
    panelTitre->SetColor(s.FormCaptionColor);
  }
  CouleurTexte(labelForm, s.FormCaptionFontColor);
  if (panelSaisie != nullptr) {
    panelSaisie->SetBevelOuter(TPanel::bvNone);
    panelSaisie->SetBevelInner(TPanel::bvNone);
    panelSaisie->SetBorderStyle(s.FormBackgroundColor == s.PanelBackgroundColor ? TPanel::bsSingle
                                                                                : TPanel::bsNone);
    panelSaisie->SetColor(s.FormBackgroundColor);
  }
  if (panelBoutons != nullptr) {
    AplatitPanel(panelBoutons);
    for (QObject* enfant : panelBoutons->children()) {
      if (auto* bouton = dynamic_cast<TQSBouton*>(enfant)) AppliqueSkinBouton(s, bouton);
    }
  }
}

}  // namespace logviewer
