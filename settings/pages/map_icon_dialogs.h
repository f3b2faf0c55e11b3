// The two small modal dialogs of the map page that choose what an icon stands for and the
// picture it shows:
//  - TFormDlgBouton: a navigation button, which opens another map or calls a pan-tilt-zoom
//    preset of a camera;
//  - TFormDlgCams: a camera icon.
//
// Both exchange their values through the program-wide values below: the map page writes
// them, creates the dialog with itself as owner (plat::NewForm), gives it its position, shows
// it modally, reads them back and frees it. Ok writes them all; Annuler (and Escape) sets the
// id (and for a button the action type) to 0 and leaves the rest as the page wrote it.
//
// A picture chosen in either dialog is copied into the data folder's BOUTONS folder under a
// name short enough for the record field (20 characters for a button, 19 for a camera).
// The dialogs and the map page's own picture choice go through the TChoixImageCarte they are
// made with (tests give their own). Everything runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/forms/form.h"
#include "suite/requis.h"

class QComboBox;
class QLabel;
class QLineEdit;
class TPanel;
class TQSBouton;
struct TTextesPage;

// The icon dialogs' values, in and out, in one object whose member defaults are the values the
// program starts with; a test starts from a fresh one. Main thread only.
struct TIconesPlan {
  // Button: target id (a map or a camera; 0 for a new button, 0 after Annuler), action (1 go
  // to a map, 2 call a preset; 0 after Annuler), preset number (1..16, 0 none) and picture
  // name.
  std::int32_t BoutonIdObjet = 0;
  std::uint8_t BoutonTypeAction = 0;
  std::uint8_t BoutonPreset = 0;
  std::string BoutonImage;  // at most 20 characters once written by Ok
  // Camera icon: camera id (0 for a new icon, 0 after Annuler) and picture name.
  std::int32_t CamIdCamera = 0;
  std::string CamImage;  // at most 19 characters once written by Ok
};
extern TIconesPlan IconesPlan;

inline constexpr std::size_t kLargeurNomImageBouton = 20;
inline constexpr std::size_t kLargeurNomImageCamera = 19;

// The filter of every picture choice of the map page and its dialogs.
inline constexpr const char* kFiltreImagesCarte =
    "Images bitmap (*.bmp)|*.bmp|Images jpeg (*.jpg)|*.jpg";

// Open-file dialog for a picture: the filter in the platform's form ("Description
// (*.ext)|*.ext|..."), the local folder it opens in; true and the chosen local path on OK.
// The map page and its two dialogs are made with it.
using TChoixImageCarte = TRequis<bool(QWidget* parent, const std::string& filtre,
                                      const std::string& dossier, std::string& choisi)>;
// The program's: Qt's file dialog.
bool ChoixImageCarteDialogue(QWidget* parent, const std::string& filtre, const std::string& dossier,
                             std::string& choisi);

// The name under which a picture named nom is kept in the local folder dossier for a field of
// largeur characters: the name itself when it fits; otherwise its stem cut to leave room for a
// three-digit counter and its extension, with the first counter from 001 to 998 whose file
// does not exist yet (a name of exactly largeur characters); the name itself when all exist.
std::string NomImageAjuste(const std::string& nom, std::size_t largeur,
                           const std::string& dossier);
// Copies the file source into the local folder dossier under nom, replacing a file of that
// name; nothing is copied (true) when source is that same file.
bool CopieImageDans(const std::string& source, const std::string& dossier, const std::string& nom);
// The picture choice of both dialogs: the dialog opens in BOUTONS (created when missing); the
// chosen file is copied there under its fitted name, which is returned; empty when nothing
// was chosen.
std::string ChoisitImageIcone(QWidget* parent, const TChoixImageCarte& choix, std::size_t largeur);

// The French texts of the language ids the two dialogs use.
const TTextesPage* TextesDlgIconesPlan();

class TFormDlgBouton : public plat::Form {
  Q_OBJECT

 public:
  TFormDlgBouton(QWidget* owner, TChoixImageCarte choixImage);

  // --- Given by the caller before the modal display ---
  std::int32_t PosX = 0;
  std::int32_t PosY = 0;
  QWidget* FormAppelant = nullptr;

  // --- Controls (object names are the control names) ---
  TPanel* PanelFenetreSaisie;
  TPanel* PanelTitre;
  QLabel* LabelForm;
  QLabel* LabelTypes;
  QComboBox* LstTypes;  // lines "%-100s \t<code>"
  QLabel* LabelObjets;
  QComboBox* LstObjets;  // lines "%-100s \t<id>\t<kind>"
  QLabel* LabelPreset;
  QComboBox* LstPresets;  // 16 lines
  QLabel* LabelImage;
  QLineEdit* EditCheminIcone;  // read only
  TQSBouton* BtnSelRep;
  QLabel* ImageBouton;  // preview
  TPanel* PanelBoutons;
  TQSBouton* ButtonOk;
  TQSBouton* ButtonAnnuler;

  void LstTypesChange();
  void LstObjetsChange();
  void BtnSelRepClick();
  void ButtonOkClick();
  void ButtonAnnulerClick();
  void AppliqueLangue();

 protected:
  void FormCreate() override;
  void FormShow() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;  // Escape: Annuler

 private:
  void RemplitObjets();
  void ChargeSaisie();
  TChoixImageCarte choixImage_;
};

class TFormDlgCams : public plat::Form {
  Q_OBJECT

 public:
  TFormDlgCams(QWidget* owner, TChoixImageCarte choixImage);

  // --- Given by the caller before the modal display ---
  std::int32_t PosX = 0;
  std::int32_t PosY = 0;
  QWidget* FormAppelant = nullptr;

  // --- Controls (object names are the control names) ---
  TPanel* PanelFenetreSaisie;
  TPanel* PanelTitre;
  QLabel* LabelForm;
  QLabel* LabelCameras;
  QComboBox* LstCameras;  // lines "%-100s \t<id>\t", table order
  QLabel* LabelImage;
  QLineEdit* EditCheminIcone;  // read only
  TQSBouton* BtnSelRep;
  QLabel* ImageBouton;  // preview
  TPanel* PanelBoutons;
  TQSBouton* ButtonOk;
  TQSBouton* ButtonAnnuler;

  void BtnSelRepClick();
  void ButtonOkClick();
  void ButtonAnnulerClick();
  void AppliqueLangue();

 protected:
  void FormCreate() override;
  void FormShow() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;  // Escape: Annuler

 private:
  TChoixImageCarte choixImage_;
};
