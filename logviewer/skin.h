// Colours of the history viewer: its skin (section "Skin" of its own INI file), the look
// file that the viewer's look dialog writes (read only), and the routines that paint its
// windows, panels and gradient buttons with them.
#pragma once

#include <QFrame>
#include <cstdint>
#include <string>

#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"

class QLabel;

namespace logviewer {

struct TSkinLogViewer {
  std::string TitleBackgroundPicture;  // kept only when the file exists
  TColor TitleFontColor = 0;
  TColor FormColor = clBtnFace;
  TColor FormCaptionColor = clBtnFace;
  TColor FormCaptionFontColor = 0;
  TColor FormBackgroundColor = clBtnFace;
  TColor PanelBackgroundColor = clBtnFace;
  TColor SubPanelBackgroundColor = clBtnFace;
  TColor ButtonShadowColor = 8421504;
  TColor ButtonColorFrom = clBtnShadow;
  TColor ButtonColorTo = clBtnFace;
  TColor ButtonFontColor = 0;
  TColor ButtonOverColorFrom = clBtnShadow;
  TColor ButtonOverColorTo = clBtnFace;
  TColor ButtonOverFontColor = 16777215;
  TColor ButtonDisabledColorFrom = 8421504;
  TColor ButtonDisabledColorTo = 12632256;
  TColor ButtonDisabledFontColor = 8421504;
  int BorderWidth = 1;  // 1..6
};

// The look file's lines as the history viewer uses them.
struct TLookLogViewer {
  TColor CouleurFond = 16777215;      // line 2: window, input panel, result panel
  std::string Nom;                    // line 3: title (100 characters), empty by default
  TColor CouleurBandeau = 4019795;    // line 5: button panels
  TColor BoutonFrom = 8421504;        // line 7
  TColor BoutonTo = 12632256;         // line 8
  TColor BoutonSurvolFrom = 2396927;  // line 9
  TColor BoutonSurvolTo = 12582911;   // line 10
};

// The program folder, "DONNEES/redirorurazur.lck" (local form).
std::string FichierLookLogViewer();

// Reads the skin keys into the skin; 1, or 0 after the error box when the INI file fails.
int ChargeSkinLogViewer(TSkinLogViewer& skin);
// Resets the look values, then reads the first ten lines of the look file when it exists.
void ChargeLookLogViewer(TLookLogViewer& look);

// The shared panel of the system's windows.
using ::CouleurFond;
using ::CouleurTexte;
using ::TPanel;

// Background of a window or panel, text colour of a label.

void AppliqueSkinBouton(const TSkinLogViewer& skin, TQSBouton* bouton);
void CopieStyleBouton(const TQSBouton* source, TQSBouton* cible);
void AplatitPanel(TPanel* panel);
// The look file's gradients (lines 7 to 10) on a button.
void AppliqueLookBouton(const TLookLogViewer& look, TQSBouton* bouton);
// Form colour, flat title panel in the caption colours, input panel (bordered only when the
// form and panel backgrounds are equal), flat buttons panel whose own gradient buttons get
// the skin's button colours.
void AppliqueSkinFormulaire(const TSkinLogViewer& skin, QWidget* form, TPanel* panelTitre,
                            QLabel* labelForm, TPanel* panelSaisie, TPanel* panelBoutons);

}  // namespace logviewer
