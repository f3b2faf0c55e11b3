// The settings pages' pickers: small modal windows that open beside the calling button and
// offer a list to choose from.
//  - TFormListe: lines given by the caller; the choice goes to ElementsSelectionnes.
//  - TFormListeCams: cameras and recorder channels; the choice goes to ObjetsSelectionnes.
//  - TFormListeFic: a file of a folder (audio messages can be heard and recorded); the
//    choice is FichierChoisi.
//  - TFormListePlans: maps; the choice goes to ObjetsSelectionnes.
//
// A picker is created by its caller with the caller as owner (plat::NewForm), given its
// fields, shown modally and read right after the modal call. It closes on OK, Cancel,
// Escape, a double-click or Enter in a list, and as soon as it loses the focus (counted as
// Cancel); once closed it frees itself (when control is back in the outer event loop), so
// the caller never deletes it.
//
// A list line holds a label, a TAB, a first number, a TAB and a second number.
#pragma once

#include <cstdint>
#include <string>

#include "platform/forms/form.h"
#include "settings/window/small_dialogs.h"

class QLabel;
class QListWidget;
class QMouseEvent;
class TPanel;
class TQSBouton;

struct TElementSelectionne {
  std::int32_t Code1;
  std::int32_t Code2;
};
inline constexpr int kNbMaxElementsSelectionnes = 100;
// Written by TFormListe (NbElementsChoisis entries); emptied by the caller beforehand.
extern TElementSelectionne ElementsSelectionnes[kNbMaxElementsSelectionnes];
void VideElementsSelectionnes();

struct TObjetSelectionne {
  std::int32_t IdEnregistreur;
  std::int32_t IdCamera;
  std::int32_t IdPlan;
};
inline constexpr int kNbMaxObjetsSelectionnes = 16;
// Emptied when TFormListe, TFormListeCams or TFormListePlans is created. Cameras and
// channels: the list ends at the first entry whose IdCamera is 0 (or after 16 entries; lines
// selected beyond the 16th are not returned). Maps: the first entry, IdPlan 0 = no choice.
extern TObjetSelectionne ObjetsSelectionnes[kNbMaxObjetsSelectionnes];
void VideObjetsSelectionnes();

// "%-*s \t%d \t%d" with the width 100.
std::string LigneListe(const std::string& libelle, std::int32_t code1, std::int32_t code2);

// What the four pickers share: fields, title, buttons, look, placement, closing on the loss
// of the focus, self-freeing and dragging within the calling page.
class TFormSelection : public plat::Form {
  Q_OBJECT

 public:
  explicit TFormSelection(QWidget* owner);

  std::int32_t PosX = 0;
  std::int32_t PosY = 0;
  // The calling page: the picker can be dragged only within its rectangle (none: not at all).
  QWidget* FormAppelant = nullptr;

  // --- Controls (object names are the control names) ---
  TPanel* PanelFenetreSaisie;
  TPanel* PanelTitre;
  QLabel* LabelForm;
  QLabel* LabelAide;  // stays hidden
  TPanel* PanelContenu;
  TPanel* PanelButtons;
  TQSBouton* ButtonOk;
  TQSBouton* ButtonCancel;

  virtual void ButtonOkClick() = 0;
  void ButtonCancelClick();
  // Moves the picker by the distance when its whole rectangle then lies within
  // FormAppelant's rectangle on the screen; true when it moved.
  bool Glisse(int dx, int dy);

 protected:
  void FormCreate() override;
  void FormClose(plat::CloseAction& action) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

  // Width given when shown, then placed at PosX, PosY.
  void Montre(int largeur);
  // Closes with the modal result (OK or Cancel).
  void Ferme(int resultat);
  // Makes a list of the content panel; Enter and a double-click run Valide(list).
  QListWidget* NouvelleListe(QWidget* parent, const char* nom);
  virtual void Valide(QListWidget* liste) = 0;
  // Centres ButtonOk and ButtonCancel on the button panel.
  virtual void PlaceBoutons();
  virtual void PlaceContenu() {}
  // Held while the picker shows a box or a dialog of its own: that loss of the focus does
  // not close it.
  int SansFermetureSurPerte = 0;

 private:
  bool glissement_ = false;
  QPoint dernierPoint_;
};

class TFormListe : public TFormSelection {
  Q_OBJECT

 public:
  explicit TFormListe(QWidget* owner);

  bool MultiSelection = false;
  // Entries written to ElementsSelectionnes by the last choice.
  std::int32_t NbElementsChoisis = 0;

  QLabel* LabelListe;
  QListWidget* ListeElements;  // sorted

  void VideListe();
  void AjouteElement(const std::string& ligne);
  // Each selected line whose first number is above 0 or whose second is at least 1 becomes
  // the next entry (a number that is not one reads as 0).
  void ChoixSelection();
  void ButtonOkClick() override;

 protected:
  void FormCreate() override;
  void FormShow() override;
  void Valide(QListWidget* liste) override;
  void PlaceContenu() override;
};

class TFormListeCams : public TFormSelection {
  Q_OBJECT

 public:
  explicit TFormListeCams(QWidget* owner);

  bool MultiSelection = false;  // the camera list only
  bool AfficheVoies = false;
  bool AfficheCameras = false;
  std::int32_t NbObjetsChoisis = 0;

  static constexpr int kLargeurPanelVoies = 250;
  static constexpr int kLargeurPanelCameras = 190;

  TPanel* PanelVoies;
  QLabel* LabelVoies;
  QListWidget* ListeVoies;  // (camera label, recorder id, camera id), sorted
  TPanel* PanelCameras;
  QLabel* LabelCameras;
  QListWidget* ListeCameras;  // (camera label, 0, camera id), in table order

  void RemplitListes();
  void ChoixSelection(QListWidget* liste);
  // The camera list when it has a selected line, else the channel list; with neither, the
  // box "Aucun élément sélectionné" and the picker stays open.
  void ButtonOkClick() override;

 protected:
  void FormCreate() override;
  void FormShow() override;
  void Valide(QListWidget* liste) override;
  void PlaceContenu() override;
};

class TFormListeFic : public TFormSelection {
  Q_OBJECT

 public:
  // ouvreEnregistreur: the sound recorder that plays a line and records a new message.
  TFormListeFic(QWidget* owner, TOuvreEnregistreurSon ouvreEnregistreur);

  std::string Masques;     // masks separated by ";"
  std::string Repertoire;  // folder searched, without a final separator
  // The chosen name without folder (empty: no choice).
  std::string FichierChoisi;
  // The last name heard with the right button; hearing a file does not choose it.
  std::string FichierEcoute;

  QLabel* LabelListe;
  QListWidget* ListeFichiers;  // in the order the file system gives
  TQSBouton* BtnAjout;         // hidden at creation
  TQSBouton* BtnRefresh;

  void AutoriseAjout(bool autorise);
  // Every entry of Repertoire matching each mask in turn (an empty first mask is "*.wav"; an
  // empty later mask ends the list), except one named exactly "system.wav".
  void RemplitListe();
  void PrendChoix();
  void ButtonOkClick() override;
  // Opens the audio-message dialog beside the picker, then lists the folder again.
  void BtnAjoutClick();
  // The sound recorder on the line (right button released over it).
  void Ecoute(int ligne);

 protected:
  void FormCreate() override;
  void FormShow() override;
  void Valide(QListWidget* liste) override;
  void PlaceContenu() override;
  void PlaceBoutons() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TOuvreEnregistreurSon ouvreEnregistreur_;
};

class TFormListePlans : public TFormSelection {
  Q_OBJECT

 public:
  explicit TFormListePlans(QWidget* owner);

  QLabel* LabelListe;
  QListWidget* ListePlans;  // (map label, map id, 0), in table order

  void RemplitListe();
  void ChoixSelection();
  void ButtonOkClick() override;

 protected:
  void FormCreate() override;
  void FormShow() override;
  void Valide(QListWidget* liste) override;
  void PlaceContenu() override;
};
