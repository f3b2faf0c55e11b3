// The search dialog of the viewer ("Recherche d'\xE9v\xE9nements"): recorded events of up to 8
// cameras over a range of days, cash-register tickets, access controls (person search),
// zone search over the recorder's zone-analysis lines, the motion-analysis result list; each
// result line takes the main window's playback to its moment, can be exported as a film, and
// every list prints (preview, printer or PDF file through the history report's pen).
//
// The dialog is made once after the main window (window kind RechercheMagneto of the
// start-up) and shown by the playback panel's "Recherche" button; closing it only hides it.
// Main thread only.
#pragma once

#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/form.h"
#include "viewer/search/recherche_lignes.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class TQSBouton;
class TCourbesRecherche;

// One camera the dialog offers (lines of its camera lists, in the same order).
struct TCameraRecherche {
  char Nom[21];
  char Hote[21];
  std::int32_t Port;
  char Racine[201];
  std::int32_t CodecDirect;
  std::int32_t CodecEnregistre;
  std::uint8_t ALaVolee;
  std::uint8_t DoubleFlux;
};
inline constexpr int kNbMaxCamerasRecherche = 300;

class TDRechercheMagneto : public plat::Form {
 public:
  explicit TDRechercheMagneto(QWidget* owner);

  // Result indexes of the pages (-1 until a line was played).
  std::int32_t IndexResultatCaisse = -1, IndexResultatEvt = -1, IndexResultatD = -1,
               IndexResultatAcces = -1, IndexResultatZone = -1;

  std::vector<TCameraRecherche> CamerasRecherche;
  std::vector<recherche::TOperationLEO> OperationsLEO;

  QTabWidget* Onglet = nullptr;
  // Events.
  QListWidget* ListeCameraG = nullptr;
  QDateEdit *DateDebG = nullptr, *DateFinG = nullptr;
  TQSBouton *BoutonOKG = nullptr, *BoutonImpSel = nullptr, *BoutonImpTout = nullptr,
            *QSBouton1 = nullptr;
  QLabel *LabelRechercheG = nullptr, *ImageEvt = nullptr, *LabelPasImage = nullptr;
  QListWidget* ListeRes = nullptr;
  TCourbesRecherche* Courbes = nullptr;
  // Motion analysis (its result list; the analysis run belongs to the playback threads).
  QListWidget *ListeCameraD = nullptr, *ListeResD = nullptr;
  TQSBouton *BoutonImpSelD = nullptr, *BoutonImpToutD = nullptr, *QSBouton2 = nullptr;
  // Tickets.
  QListWidget* ListeCaisses = nullptr;
  QDateEdit *DateDebL = nullptr, *DateFinL = nullptr;
  QCheckBox *FlafCaisseOperation = nullptr, *FlafCaisseVendeur = nullptr, *FlafCaisseLibre = nullptr;
  QComboBox *ListeOperations = nullptr, *ListeVendeurs = nullptr;
  QLineEdit* FiltreLibre = nullptr;
  TQSBouton *BoutonOKL = nullptr, *BoutonImpSelL = nullptr, *BoutonImpToutL = nullptr;
  QLabel* LabelRechercheL = nullptr;
  QListWidget* ListeResL = nullptr;
  // Access controls.
  QListWidget* ListeAXC = nullptr;
  QDateEdit *DateDebA = nullptr, *DateFinA = nullptr;
  QCheckBox* FlagFiltrePersonne = nullptr;
  QLineEdit* FiltrePersonne = nullptr;
  TQSBouton *BoutonOKA = nullptr, *BoutonImpSelA = nullptr, *BoutonImpToutA = nullptr;
  QLabel* LabelRechercheA = nullptr;
  QListWidget* ListeResA = nullptr;
  // Zone.
  QComboBox* ListeCameraZone = nullptr;
  QDateEdit *DateDebZone = nullptr, *DateFinZone = nullptr;
  QCheckBox* FlagDetailSeconde = nullptr;
  QLabel *ImageZone = nullptr, *ImageEvtZone = nullptr, *LabelPasImageZone = nullptr;
  QFrame* RectangleZone = nullptr;
  TQSBouton *BoutonOKZone = nullptr, *BoutonImpSelZone = nullptr, *BoutonImpToutZone = nullptr;
  QListWidget* ListeResZone = nullptr;
  recherche::TZoneDessinee Zone;
  bool TraceZoneEnCours = false;
  std::string CameraRecherche;
  bool CameraRecherchePrete = false;

  // Searches.
  void BoutonOKGClick();
  void BoutonOKLClick();
  void BoutonOKAClick();
  void BoutonOKZoneClick();
  // Thumbnail of a line of the events list.
  void AfficheVignetteEvenement(int ligne);
  // Jumps to playback (the line at the page's index); false when the line leads nowhere.
  bool AfficheResultatEvenement();
  bool AfficheResultatCaisse();
  bool JoueResultatAcces();
  bool JoueResultatD();
  bool JoueResultatZone();
  // The main window's "+" and "-" on the active page.
  void Pas(int sens);
  // Printing of a list: all lines, or the selected ones.
  void ImprimeListeResultats(QListWidget* liste, const std::string& titre, bool selection);
  // Film export of the selected line of a list (events or motion analysis).
  void ExporteResultat(QListWidget* liste);
  // Zone drawing on ImageZone, in widget coordinates.
  void ZoneAppui(int x, int y);
  void ZoneDeplacement(int x, int y);
  void ZoneRelache();

 protected:
  void FormCreate() override;
  void FormCloseQuery(bool& canClose) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void ConstruitControles();
  void ChargeCamerasRecherche();
  void ChargeListesCaisses();
  bool EffacePrecedente(QListWidget* liste);
  void ChoisitCameraZone();
  void PlaceRectangleZone();
  QTimer* TimerAffichageZone = nullptr;
  bool impressionEnCours_ = false;
  std::vector<std::string> resultatsTemp_;
};

// The dialog made at start (null before).
TDRechercheMagneto* RechercheMagneto();

// Puts a result's camera alone (or on four tiles) on the mosaic and takes playback to the
// moment: date picker and cursor, hour, minute and second; starts playback when asked. False
// when the camera is not in the site model (nothing changes) or the date is not a calendar
// date (the camera is on the tile, playback stays as it was).
bool JoueMomentCamera(const std::string& camera, const recherche::TLigneLue& lue, std::int32_t code,
                      std::int32_t seconde, bool demarre);

// The print job of a result list: preview, printer or PDF file (the choice is asked first).
// ChoixImpression may be replaced (tests); it returns 0 cancel, 1 preview, 2 printer, 3 PDF
// with the file in pdf.
extern int (*ChoixImpression)(QWidget* owner, std::string& pdf);

// Registers the dialog with the start-up and plugs it into the playback panel's hooks
// (search button, "+" and "-", export dialog).
void InstalleRechercheMagneto();
