// Two small modal dialogs of the settings program: the number of copies a camera
// duplication makes (TFormDupliquer) and the start of a new audio message (TFormMsgAudio),
// plus what they share with the pickers and the sound recorder: placement beside the calling
// button, the frame of a small dialog and the sound recorder they are made with.
//
// Both are created by their caller with the caller as owner (plat::NewForm), given PosX and
// PosY, shown modally and read right after the modal call; each frees itself once closed
// (it goes when control is back in the outer event loop), so the caller never deletes it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/forms/form.h"
#include "suite/requis.h"

class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;
class TPanel;
class TQSBouton;

// Number of copies chosen by TFormDupliquer (written on OK only).
extern std::int32_t NbDuplications;

// Top edge = posY; left edge = posX, moved left so that the right edge stays within the
// screen width, and never below 0.
void PlaceSelonPosition(QWidget* fenetre, int posX, int posY);

// Opens the sound recorder on a file (a name relative to the working folder, or a whole
// path): the file picker of sound messages and the audio-message dialog are made with it
// (the program gives its own window, OuvreEnregistreurSon in sound_recorder.h; tests a
// recorder they follow).
using TOuvreEnregistreurSon =
    TRequis<void(const std::string& parametre, const std::string& repertoireTravail)>;

// The frame of the program's small dialogs: no border, the title band PanelTitre with
// LabelForm inside the input panel PanelFenetreSaisie, and the button panel PanelButtons
// (34 pixels) along the bottom.
void SqueletteDialogue(plat::Form* f, int largeur, int hauteur, TPanel*& saisie, TPanel*& titre,
                       QLabel*& labelForm, TPanel*& boutons);

class TFormDupliquer : public plat::Form {
  Q_OBJECT

 public:
  explicit TFormDupliquer(QWidget* owner);

  std::int32_t PosX = 0;
  std::int32_t PosY = 0;

  // --- Controls (object names are the control names) ---
  TPanel* PanelFenetreSaisie;
  TPanel* PanelTitre;
  QLabel* LabelForm;
  QLabel* LabelDuplicata;
  QLabel* LabelNote;
  QSpinBox* UpDownDuplicata;  // 1..100; its edit is EditDuplicata
  QLineEdit* EditDuplicata;
  TPanel* PanelButtons;
  TQSBouton* ButtonOk;
  TQSBouton* ButtonCancel;

  void ButtonOkClick();      // NbDuplications := the up-down position, close
  void ButtonCancelClick();  // close, NbDuplications unchanged

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(plat::CloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

class TFormMsgAudio : public plat::Form {
  Q_OBJECT

 public:
  TFormMsgAudio(QWidget* owner, TOuvreEnregistreurSon ouvreEnregistreur);

  std::int32_t PosX = 0;
  std::int32_t PosY = 0;

  // --- Controls (object names are the control names) ---
  TPanel* PanelFenetreSaisie;
  TPanel* PanelTitre;
  QLabel* LabelForm;
  QLabel* LabelFichier;
  QLineEdit* EditNomFichier;  // at most 26 characters
  QLabel* LabelAide;
  TPanel* PanelButtons;
  TQSBouton* ButtonOk;
  TQSBouton* ButtonAnnuler;

  static constexpr int kLongueurMaxNom = 26;

  // Copies the reference sound file to the messages folder under the typed name and opens
  // the sound recorder on the copy; every failure is a box and the dialog stays open.
  void ButtonOkClick();
  void ButtonAnnulerClick();
  // A typed character: \ / : * ? ' " < > | become a blank; Enter runs OK and Escape Cancel
  // (true: the key was taken).
  bool EditNomFichierKeyPress(char& key);

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(plat::CloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TOuvreEnregistreurSon ouvreEnregistreur_;
};
