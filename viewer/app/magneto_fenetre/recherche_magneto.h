// The search dialog of the viewer ("Recherche d'\xE9v\xE9nements"): recorded events of up to 8
// cameras over a range of days, cash-register tickets, access controls (person search),
// zone search over the recorder's zone-analysis lines, the motion analysis of a recording; each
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
#include "viewer/core/delais_viewer.h"
#include "viewer/playback/query_client.h"
#include "viewer/search/recherche_lignes.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QSlider;
class QTimer;
class TQSBouton;
class TCourbesRecherche;
class TImageAnalyse;
class TImageTuile;
class TJeuVoies;
struct TLectureMagneto;
struct TModeleSites;
struct TProprietaires;
struct TSessionMagneto;
struct TTuiles;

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
  // proprietaires: the viewer's owners the dialog reads and writes (the tiles its lines show,
  // the cameras, the playback cursor, the analysis pauses); session: the playback session
  // (the camera the export proposes); environnement: what the dialog's searches read of the
  // viewer (local reading, slow link).
  TDRechercheMagneto(QWidget* owner, const TProprietaires& proprietaires, TSessionMagneto& session,
                     LecteurEnvironnementMagneto environnement);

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
  // Motion analysis: the camera and the period, its live picture (preview channel 16) with the
  // rectangle that limits the detection, the settings, the run and its result lines.
  QComboBox* ListeCameraD = nullptr;
  QListWidget* ListeResD = nullptr;
  QDateEdit *DateDebD = nullptr, *DateFinD = nullptr;
  QLineEdit *HeureDebD = nullptr, *MinuteDebD = nullptr, *HeureFinD = nullptr, *MinuteFinD = nullptr;
  TImageAnalyse* ImageD = nullptr;
  QFrame* RectangleD = nullptr;
  QSlider *SensibDetect = nullptr, *SeuilDetect = nullptr;
  QLabel* LabelDateD = nullptr;
  TQSBouton *BoutonOKD = nullptr, *BoutonImpSelD = nullptr, *BoutonImpToutD = nullptr,
            *QSBouton2 = nullptr;
  QTimer *TimerD = nullptr, *TimerAffichageD = nullptr;
  bool AnalyseEnCours = false;
  int VoieAnalyse = 0;
  std::int32_t DerniereSecondeAnalyse = -1;  // cursor moment (h * 3600 + m * 60 + s) of the last line
  std::int64_t DerniereMiseAJourAnalyse = -1;  // clock second of the last date-label refresh
  // The camera taken to the main window for the analysis, at the start date and time.
  bool ResultatCharge = false;
  std::string DateResultat, HeureResultat, CameraResultat;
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
  // Thumbnail of a line of the events list; the cursor second becomes the detection's second
  // (0 without a detection file), which is returned.
  std::int32_t AfficheVignetteEvenement(int ligne);
  // Thumbnail of a line of the zone list.
  void AfficheVignetteZone(int ligne);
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
  // Motion analysis.
  // The live picture of the camera of channel voie through the preview channel 16, into
  // ImageD (or ImageZone for the zone page); off stops it.
  void AlimenteApercu(bool marche, int voie, bool zone);
  // Takes the chosen camera and start moment to the main window (one tile, still picture of
  // the moment into ImageD, then its live picture).
  void ChoixCameraAnalyse();
  // The rectangle on ImageD, in widget coordinates.
  void ImageDMouseDown(int x, int y);
  void ImageDMouseMove(int x, int y);
  void ImageDMouseUp();
  void PlaceCadreAnalyse();
  void MasqueCadreAnalyse();
  // The start and the stop of a run (BoutonOKD).
  void BasculeAnalyse();
  // Every 50 ms: takes the playback thread's detection result, draws its areas, adds a line
  // per second with motion, stops at the end moment.
  void TimerDTimer();
  // The picture the playback and display threads draw into while the dialog is shown on its
  // motion-analysis page (its own refresh then stops), else null.
  TImageTuile* CibleRecherche();
  // Zone drawing on ImageZone, in widget coordinates.
  void ZoneAppui(int x, int y);
  void ZoneDeplacement(int x, int y);
  void ZoneRelache();

 protected:
  void FormCreate() override;
  void FormCloseQuery(bool& canClose) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void ConstruitControles();
  void ConstruitPageAnalyse(QWidget* page);
  // The two print buttons (selection, all) of a motion result list, one under the other.
  void BoutonsImpression(QWidget* page, const char* suffixe, QListWidget* liste, int x, int y,
                         int w, TQSBouton*& selection, TQSBouton*& tout);
  void ChoisitCameraAnalyse();
  QSize TailleImageD() const;
  // Runs the event loop for ms milliseconds (the pauses of the analysis start).
  void Patiente(int ms);
  bool occupe_ = false;  // a start, stop or camera choice of the analysis is under way
  int generationApercu_ = 0;  // camera choices: only the last one's live picture starts
  // The rectangle's press and current points in ImageD's pixels, and the picture size it was
  // computed for.
  int appuiX_ = 0, appuiY_ = 0, courantX_ = 0, courantY_ = 0;
  int largeurCadre_ = 0, hauteurCadre_ = 0;
  void ChargeCamerasRecherche();
  void ChargeListesCaisses();
  bool EffacePrecedente(QListWidget* liste);
  void ChoisitCameraZone();
  void PlaceRectangleZone();
  QTimer* TimerAffichageZone = nullptr;
  bool impressionEnCours_ = false;
  std::vector<std::string> resultatsTemp_;
  // The owners handed at construction, and their bundle for the routines that take it.
  TProprietaires Proprietaires() const;
  TJeuVoies& voies_;
  TTuiles& tuiles_;
  TModeleSites& sites_;
  TLectureMagneto& lecture_;
  TDelaisViewer& delais_;
  TSessionMagneto& session_;
  LecteurEnvironnementMagneto environnement_;
};

// The dialog made at start (null before).
TDRechercheMagneto* RechercheMagneto();
// Any thread: the dialog is shown.
bool RechercheMagnetoVisible();
// The dialog's picture of its active page (the motion analysis draws the analysed channel's
// pictures there), or null.
TImageTuile* CibleRechercheMagneto();
// Back to live mode: the search dialog goes with the playback (one of the main window's
// modules).
void MasqueRechercheMagneto();

// Puts a result's camera alone (or on four tiles) on the mosaic and takes playback to the
// moment: date picker and cursor, hour, minute and second; starts playback when asked. False
// when the camera is not in the site model (nothing changes) or the date is not a calendar
// date (the camera is on the tile, playback stays as it was). On the owners handed in (the
// tiles' channels and layout, the site model, the playback cursor).
bool JoueMomentCamera(const TProprietaires& proprietaires, const std::string& camera,
                      const recherche::TLigneLue& lue, std::int32_t code, std::int32_t seconde,
                      bool demarre);

// Registers the dialog with the start-up; it is made with the owners and the session handed
// here and the reader of the viewer's values.
void InstalleRechercheMagneto(const TProprietaires& proprietaires, TSessionMagneto& session,
                              const LecteurEnvironnementMagneto& environnement);
// The playback panel's search button (the dialog made when needed, with the owners, the
// session and the reader, and shown, not modal; its pages follow the site model's cameras) and
// its "+" (sens 1) and "-" (sens -1) on the dialog's active page.
void AfficheRechercheMagneto(const TProprietaires& proprietaires, TSessionMagneto& session,
                             const LecteurEnvironnementMagneto& environnement);
void PasRechercheMagneto(int sens);
