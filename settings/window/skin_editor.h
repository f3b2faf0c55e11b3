// The skin editor: the installer chooses the 16 skin colours and the title texture of the
// settings program on a miniature settings window and three sample buttons, and stores them
// into SkinCouleurs and section "Skin" of the INI file. Opened modally from the main window's
// skin menu.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/forms/form.h"
#include "suite/controls/qs_bouton.h"
#include "suite/requis.h"

class QLabel;
class QLineEdit;
class TPanel;
class TFormReglage;
class TFormSkinGen;

// The editor's dialogs, given when it is made (the window's modules).
struct TDialoguesSkin {
  // Colour dialog: preset with the current value, returns the chosen value, or the preset
  // unchanged when the dialog is cancelled.
  TRequis<TColor(QWidget* owner, TColor courante)> ChoisitCouleur;
  // Open-file dialog: platform filter ("Name (*.ext)|*.ext|..."), initial folder (local
  // form); returns the chosen file's full local path, empty when cancelled.
  TRequis<std::string(QWidget* owner, const std::string& filtre, const std::string& dossier)>
      ChoisitFichier;
};
// The program's: QColorDialog and Qt's file dialog in the program's language.
TColor ChoisitCouleurSkinDialogue(QWidget* owner, TColor courante);
std::string ChoisitFichierSkinDialogue(QWidget* owner, const std::string& filtre,
                                       const std::string& dossier);

// A platform colour value from an RGB colour (0x00BBGGRR).
TColor QColorToColor(const QColor& couleur);

// Colour swatch: a 25 x 25 square filled with its brush colour, with a thin black outline;
// OnMouseUp on the release of a mouse button over it.
class TShapeCouleur : public QWidget {
 public:
  explicit TShapeCouleur(QWidget* parent = nullptr);
  TColor BrushColor() const { return couleur_; }
  void SetBrushColor(TColor couleur);
  TMouseEvent OnMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TColor couleur_ = clWhite;
};

class TFormSkinGen : public plat::Form {
  Q_OBJECT

 public:
  TFormSkinGen(QWidget* owner, TDialoguesSkin dialogues);
  ~TFormSkinGen() override;

  // --- Sample window (object names are the control names) ---
  TPanel* PanelBordure;
  QLabel* ImageTitre;  // 468 x 38, texture shown stretched
  QLabel* LabelGrandTitre3;
  TPanel* PanelFiche;
  TPanel* PanelTitre;
  QLabel* LabelForm;
  QLabel* LabelField1;
  QLineEdit* Edit1;
  TPanel* PanelGroupe;
  QLabel* LabelFieldGroup;
  QLabel* LabelField2;
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  TQSBouton* BtnTest;
  TPanel* PanelBoutonsApercu;  // disabled: the three samples only show colours
  TQSBouton* QSBoutonNormal;
  TQSBouton* QSBoutonOver;
  TQSBouton* QSBoutonDisabled;

  // --- Swatches and their captions ---
  TShapeCouleur* ShapeTitleFontColor;
  TShapeCouleur* ShapeColorBordure;
  TShapeCouleur* ShapeColorFond;
  TShapeCouleur* ShapeColorTitreFond;
  TShapeCouleur* ShapeColorTitreFont;
  TShapeCouleur* ShapePanel;
  TShapeCouleur* ShapeColorFrom;
  TShapeCouleur* ShapeColorTo;
  TShapeCouleur* ShapeFontColor;  // hidden, like the two other font swatches
  TShapeCouleur* ShapeOverColorFrom;
  TShapeCouleur* ShapeOverColorTo;
  TShapeCouleur* ShapeOverFontColor;
  TShapeCouleur* ShapeDisabledColorFrom;
  TShapeCouleur* ShapeDisabledColorTo;
  TShapeCouleur* ShapeDisabledFontColor;
  TShapeCouleur* ShapeShadowColor;
  QLabel* LabelColorFrom;  // caption of the normal-gradient start swatch

  // --- Editor buttons ---
  TQSBouton* BtnSelRep;
  TQSBouton* BtnReset;
  TQSBouton* ButtonOk;
  TQSBouton* ButtonCancel;

  // Path of the title texture being edited.
  std::string CheminTitre;

  void ButtonOkClick();
  void ButtonCancelClick();
  void BtnResetClick();
  void BtnSelRepClick();
  void ImageTitreClick();
  // Escape (27) closes without storing; true when the key was taken.
  bool FormKeyPress(char key);

  void ShapeTitleFontColorMouseUp();
  void ShapeColorBordureMouseUp();
  void ShapeColorFondMouseUp();
  void ShapeColorTitreFondMouseUp();
  void ShapeColorTitreFontMouseUp();
  void ShapePanelMouseUp();
  void ShapeColorFromMouseUp();
  void ShapeColorToMouseUp();
  void ShapeFontColorMouseUp();
  void ShapeOverColorFromMouseUp();
  void ShapeOverColorToMouseUp();
  void ShapeOverFontColorMouseUp();
  void ShapeDisabledColorFromMouseUp();
  void ShapeDisabledColorToMouseUp();
  void ShapeDisabledFontColorMouseUp();
  void ShapeShadowColorMouseUp();

  // Redraws the whole sample from the swatches and the texture path.
  void AppliqueApercu();
  // The sample buttons and the big title only.
  void AppliqueApercuBoutons();
  // Texts of the current language (caption 352, sample titles 353).
  void AppliqueLangue();

 protected:
  void FormCreate() override;
  void FormShow() override;  // centred on the owner
  void FormClose(plat::CloseAction& action) override;
  void FormDestroy() override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Colour dialog for one swatch; true when its value changed.
  bool ChoisitCouleur(TShapeCouleur* shape);
  // Loads a texture (made absolute) into ImageTitre; false, picture unchanged, on failure.
  bool ChargeTexture(const std::string& chemin);

  TDialoguesSkin dialogues_;
};

// Menu of the main window: creates the editor with the window as owner (FormSkinGen) and the
// window's dialogs, gives it the language texts, shows it modally, deletes it and re-skins
// the window.
void AfficheSkinGen(TFormReglage* fenetre);
// The same with the dialogs given; without a window (null) the editor has no owner.
void AfficheSkinGen(TFormReglage* fenetre, TDialoguesSkin dialogues);
