// The settings program's skin (section "Skin" of its INI file) and the routines that paint
// its windows, panels and gradient buttons with the skin and the look-file colours.
#pragma once

#include <QFrame>
#include <cstdint>
#include <string>

#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"

class QLabel;
class QWidget;

// Colours are the platform's values (TColor, clBtnFace... of the button header).

// One field per key of section "Skin", in the order the keys are read and written.
struct TSkinCouleurs {
  std::string TitleBackgroundPicture;  // local path of the main window's title-bar picture
  std::int32_t TitleFontColor = 0;
  std::int32_t FormColor = clBtnFace;
  std::int32_t FormCaptionColor = clBtnFace;
  std::int32_t FormCaptionFontColor = 0;
  std::int32_t FormBackgroundColor = clBtnFace;      // replaced at load by the look file
  std::int32_t PanelBackgroundColor = clBtnFace;     // replaced at load by the look file
  std::int32_t SubPanelBackgroundColor = clBtnFace;  // replaced at load by the look file
  std::int32_t ButtonShadowColor = 8421504;
  std::int32_t ButtonColorFrom = clBtnShadow;
  std::int32_t ButtonColorTo = clBtnFace;
  std::int32_t ButtonFontColor = 0;
  std::int32_t ButtonOverColorFrom = clBtnShadow;
  std::int32_t ButtonOverColorTo = clBtnFace;
  std::int32_t ButtonOverFontColor = 16777215;
  std::int32_t ButtonDisabledColorFrom = 8421504;
  std::int32_t ButtonDisabledColorTo = 12632256;
  std::int32_t ButtonDisabledFontColor = 8421504;
  std::int32_t BorderWidth = 1;  // margin of a dialog's input panel, 1..6; never written
};
extern TSkinCouleurs SkinCouleurs;

// Reads section "Skin" into SkinCouleurs; the three background colours come from the look
// file (read before). False after the standard error box when the INI file fails.
bool ChargeSkin();
// Writes the 18 keys from "TitleBackgroundPicture" to "ButtonDisabledFontColor" (not
// "BorderWidth"). False after the standard error box when the INI file cannot be written.
bool SauveSkin();
// Integer value of the text; the default when it is not a number.
std::int32_t LitCouleurSkin(const std::string& texte, std::int32_t defaut);

void AppliqueSkinBouton(TQSBouton* bouton);
void CopieStyleBouton(const TQSBouton* source, TQSBouton* cible);
void CopieStylePanel(const TPanel* source, TPanel* cible);
void AplatitPanel(TPanel* panel);
// Two-state button (selected / not) in the look-file button colours, which also become the
// skin's button colours.
void AppliqueSkinBoutonSelection(TQSBouton* bouton, bool selectionne);

void AppliqueSkinFenetrePrincipale(QWidget* fenetre, QLabel* labelGrandTitre, TPanel* panelBandeau,
                                   TPanel* panelGauche, TPanel* panelClient, TPanel* panelForm,
                                   TPanel* panelLog, QLabel* imageBarreTitre);
void AppliqueSkinFormulaire(QWidget* form, TPanel* panelTitre, QLabel* labelForm,
                            TPanel* panelFenetreSaisie, TPanel* panelBoutons);
void AppliqueSkinFormulaireOnglets(QWidget* form, TPanel* panelTitre, QLabel* labelForm,
                                   TPanel* panelFenetreSaisie, TPanel* panelBoutons,
                                   TPanel* sousPanel);
void AppliqueSkinFormulaireDouble(QWidget* form, TPanel* panelTitre, QLabel* labelForm,
                                  TPanel* panelFenetreSaisie, TPanel* panelBoutons,
                                  TPanel* sousPanel1, TPanel* sousPanel2);
// Input panel at (0, BorderWidth), form size less the margins; buttons panel as wide as the
// form's parent (the main window's page panel; the form itself when it has none) less the
// margin.
void PlaceFenetreSaisie(QWidget* form, TPanel* panelTitre, QLabel* labelForm,
                        TPanel* panelFenetreSaisie, TPanel* panelBoutons);
