// The map page: one map record, its label, its background picture and the four kinds of
// icons laid on the picture (camera icons, device output commands, device input states and
// navigation buttons, which open another map or call a camera preset). Icons are placed
// with the mouse (dragged on the picture, positions kept in percent of the picture) and
// added, changed and removed through the page's context menu and the icon dialogs: the
// camera and button dialogs (map_icon_dialogs.h), the output-command and input-state dialogs.
//
// The page edits a working copy of the whole record; the label and the picture name live in
// their edits until stored. Icons whose camera, device, map or preset camera no longer
// exists are taken out of the working copy when drawn (the lists stay packed), so such a map
// opens modified and storing writes the cleaned lists.
//
// The page follows the settings page protocol (ChargeSaisie, ValideSaisie, MajEtatSaisie,
// Modifie, FormPlan / FormPlanOuverte). Everything runs on the main thread.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <cstdint>
#include <functional>
#include <string>

#include "suite/records/map.h"
#include "settings/pages/map_icon_dialogs.h"
#include "settings/pages/page_frame.h"

class QAction;
class QLineEdit;
class QMenu;
class TPanel;
class TQSBouton;
struct TTextesPage;

class TFormPlan;

// The French texts of the language ids the map page uses.
const TTextesPage* TextesPagePlan();

// Kinds as the page numbers them (GenreSelectionne).
enum : std::uint8_t { kGenreAucun = 0, kGenreCamera = 1, kGenreCommande = 2, kGenreEtat = 3,
                      kGenreBouton = 4 };

// One icon on the map: a picture control named after its kind and entry ("IconeCam01" ...),
// its Tag being the entry index + 1. Presses, moves and releases go to the page.
class TIconePlan : public QLabel {
  Q_OBJECT

 public:
  TIconePlan(QWidget* parent, std::uint8_t genre, int tag);
  const std::uint8_t Genre;
  const int Tag;
  std::function<void(TIconePlan*, QMouseEvent*)> OnMouseDown;
  std::function<void(TIconePlan*, QMouseEvent*)> OnMouseMove;
  std::function<void(TIconePlan*, QMouseEvent*)> OnMouseUp;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// The map picture: reports presses and double clicks.
class TImagePlan : public QLabel {
  Q_OBJECT

 public:
  explicit TImagePlan(QWidget* parent);
  std::function<void(QMouseEvent*)> OnMouseDown;
  std::function<void()> OnDblClick;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class TFormPlan : public TPageSaisie {
  Q_OBJECT

 public:
  // choixImage: the picture choice of the page and of its icon dialogs.
  TFormPlan(QWidget* owner, TChoixImageCarte choixImage);
  const TChoixImageCarte& ChoixImage() const { return choixImage_; }

  static constexpr int kLargeurImage = 500;
  static constexpr int kHauteurImage = 375;

  // --- Controls (object names are the control names) ---
  QLabel* LabelLibelle;
  QLineEdit* EditLibelle;  // 20 characters
  QLabel* LabelCheminImage;
  QLineEdit* EditCheminImage;  // read only
  TQSBouton* BtnSelRep;
  QWidget* PanelPlan;  // holds ShapeFond, ImagePlan and the icons
  QLabel* ShapeFond;   // black, behind the picture
  TImagePlan* ImagePlan;
  TPanel* PanelInfos;
  QLabel* LabelAide;
  QLabel* ImageWarning;
  QLabel* LabelNoCam;
  QMenu* PopupMenuIcone;
  QMenu* MenuCameras;
  QAction* PopUpCamAjt;
  QAction* PopUpCamSuppr;
  QAction* PopUpCamModif;
  QMenu* MenuCommandes;
  QAction* PopUpCdeAjt;
  QAction* PopUpCdeSuppr;
  QAction* PopUpCdePropr;
  QMenu* MenuEtats;
  QAction* PopUpEtatAjt;
  QAction* PopUpEtatSuppr;
  QAction* PopUpEtatPropr;
  QMenu* MenuBoutons;
  QAction* PopUpBoutonAjt;
  QAction* PopUpBoutonSuppr;
  QAction* PopUpBoutonPropr;
  QAction* PopUpMenuIconeFond;  // "Changer l'image"
  // Hidden pictures holding the default symbols.
  QLabel* IconeCam;
  QLabel* IconeCamFixe;
  QLabel* IconeCamPtz;
  QLabel* IconeInterrupteur;
  QLabel* IconeEtat;
  QLabel* ImageBouton;
  QLabel* ImagePreset;
  // The icons, created once: index = entry.
  TIconePlan* IconesCameras[kNbMaxIconesCameras];
  TIconePlan* IconesCommandes[kNbMaxIconesCommandes];
  TIconePlan* IconesEtats[kNbMaxIconesEtats];
  TIconePlan* IconesBoutons[kNbMaxBoutonsPlan];

  // --- Page state ---
  std::int32_t IdPlan = 0;  // set by the dispatcher
  int IndexPlanPage = -1;
  std::uint8_t Modifie = 0;
  TParamPlan CopiePlan{};
  std::uint8_t LibelleModifie = 0;
  int IconeSelectionnee = -1;
  std::uint8_t GenreSelectionne = kGenreAucun;
  bool BoutonEnfonce = false;
  bool DeplacementEnCours = false;
  QPoint PointSaisie;     // press point inside the icon
  QPoint DepartIcone;     // the icon's place when the drag started

  bool ChargeSaisie();
  bool ValideSaisie(bool bDemande);
  void MajEtatSaisie();
  bool ValideControles();
  void ButtonOkClick();
  void ButtonCancelClick();
  void AppliqueLangue();

  // Drawing of one kind: entries resolved, placed and shown; counts from what is shown.
  void AfficheCameras();
  void AfficheCommandes();
  void AfficheEtats();
  void AfficheBoutons();
  void AfficheTout();
  void AfficheGenre(std::uint8_t genre);

  // Menu actions.
  void AjouteCamera();
  void ModifieCamera();
  void SupprimeIcone(std::uint8_t genre);
  void AjouteCommande();
  void ModifieCommande();
  void AjouteEtat();
  void ModifieEtat();
  void AjouteBouton();
  void ModifieBouton();
  void ChoisitImage();
  void AnnuleDeplacement();

  // Mouse on the icons and the picture.
  void IconeMouseDown(TIconePlan* icone, QMouseEvent* event);
  void IconeMouseMove(TIconePlan* icone, QMouseEvent* event);
  void IconeMouseUp(TIconePlan* icone, QMouseEvent* event);
  void ImagePlanMouseDown(QMouseEvent* event);

  TIconePlan* Icone(std::uint8_t genre, int index) const;

 protected:
  void FormCreate() override;
  void FormClose(plat::CloseAction& action) override;

 private:
  TChoixImageCarte choixImage_;
  void CreeControles();
  void CreeMenu();
  // Shows the background picture named by the record's picture field (copied into PLANS
  // when it lies elsewhere).
  void ChargeImagePlan(const std::string& chemin);
  void Place(TIconePlan* icone, std::int32_t x, std::int32_t y);
  void MontreImage(TIconePlan* icone, const std::string& image, const QPixmap& defaut);
  void AfficheAvertissement();
  // The default symbol of a device icon and its hint: device label, the word for its output
  // or input (language id) and that number.
  void MontreSymbolePeripherique(TIconePlan* icone, const QPixmap& symbole, int d, int libelleMot,
                                 std::int32_t numero);
  // Hides the context menu's remove and property commands of every kind.
  void CacheCommandesIcone();
  // Whether the icon pressed last is an entry of that kind still in the copy.
  bool SelectionDe(std::uint8_t genre) const;
  void MontreMenu(const QPoint& global);
  void AuPremierPlan(std::uint8_t genre);
  QPoint PositionDialogue(int decalageX) const;
};
