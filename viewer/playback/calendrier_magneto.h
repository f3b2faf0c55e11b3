// The recording calendar TCalendrierMagneto ("S\xE9lection multiple pour magn\xE9to"): the operator
// picks what to play from where recordings exist. On the single-camera page, the days of the
// current and the previous month of one camera, coloured by recordings (blue) and events
// (red), and the hours of the day clicked; on the multi-camera page, a grid of every camera
// by hour of a chosen day, from which several cameras are ticked.
//
// Shown modally by the playback panel's calendar button, then deleted; the result is left in the
// owner's calendar state (TEtatCalendrier: NbCamerasChoisies, 0 after "Annuler",
// CamerasChoisies and DateChoisieCalendrier), where the camera table and the dates last used
// stay between uses. Every colouring opens the viewer's
// query connection to the camera's recorder and closes it afterwards (main thread).
#pragma once

#include <QTimer>
#include <cstdint>
#include <string>

#include "platform/datetime/datetime.h"
#include "platform/forms/form.h"
#include "viewer/playback/query_client.h"

class QCalendarWidget;
class QComboBox;
class QLabel;
class QTabWidget;
class QTableWidget;
class QWidget;
class TQSBouton;
class TQSCalendar;

inline constexpr int kNbMaxCamerasCalendrier = 300;

struct TCameraCalendrier {
  char Libelle[21];
  char Hote[21];
  std::int32_t Port;
  char Racine[201];
  std::int32_t Codec;  // recorded codec
  char Texte[42];      // the line shown ("site:label" in multi-site mode)
};
// What the calendar keeps between its uses (the camera table, the dates last used) and the
// result it leaves: the owner (the playback panel) keeps one and hands it to each dialog it
// shows; its member defaults are the values before the first use.
struct TEtatCalendrier {
  TCameraCalendrier CamerasCalendrier[kNbMaxCamerasCalendrier] = {};
  std::int32_t NbCamerasCalendrier = 0;
  plat::dt::TDateTime DateCalendrier = 0;          // the day clicked on the single-camera page
  plat::dt::TDateTime DerniereDateCalendrier = 0;  // the multi-camera page's date, 0 at first
  // Result.
  std::int32_t NbCamerasChoisies = 0;
  char CamerasChoisies[kNbMaxCamerasCalendrier][21] = {};
  plat::dt::TDateTime DateChoisieCalendrier = 0;
};

// French month name 1..12 ("Janvier" .. "D\xE9" "cembre").
const char* NomMois(int mois);

// The active cameras of each site of the site model that its recorder's channels hold (at
// most 300), into the calendar's camera table.
void ChargeCamerasCalendrier(const TModeleSites& sites, TEtatCalendrier& etat);

class TCalendrierMagneto : public plat::Form {
  Q_OBJECT
 public:
  // sites: the site model whose cameras it lists; delais: the wait tables of its hour
  // queries; environnement: what the hour queries read of the viewer (local reading, slow
  // link). etat: the owner's calendar state, which outlives the dialog.
  TCalendrierMagneto(QWidget* owner, const TModeleSites& sites, const TDelaisViewer& delais,
                     LecteurEnvironnementMagneto environnement, TEtatCalendrier& etat);

  QTabWidget* Onglet;
  QWidget* PageMulti;
  QWidget* PageMono;
  QCalendarWidget* DateChoisie;
  QTableWidget* Grille;
  TQSBouton* BoutonOK;
  TQSBouton* BoutonAnnuler;
  TQSBouton* BoutonTout;
  TQSBouton* BoutonRien;
  QComboBox* ListeCamera;
  TQSCalendar* Cal1;
  TQSCalendar* Cal2;
  QLabel* LibCal1;
  QLabel* LibCal2;
  QTableWidget* GrilleMono;
  TQSBouton* QSBouton1;
  TQSBouton* QSBouton2;

  // Handlers.
  void OngletChange();
  void DateChoisieClick();
  void BoutonOKClick();
  void BoutonAnnulerClick();
  void BoutonToutClick();
  void BoutonRienClick();
  void ListeCameraChange();
  void CalChange(TQSCalendar* cal);
  void QSBouton1Click();

  void PrepareMono();
  void PrepareMulti();
  void ColoreJoursCalendrier();
  void ColoreHeuresMono();
  void ColoreGrilleMulti();

 protected:
  void FormCreate() override;
  void FormClose(plat::CloseAction& action) override;

 private:
  int anneeCourante_ = 0, moisCourant_ = 0, jourCourant_ = 0;
  int anneePrecedente_ = 0, moisPrecedent_ = 0;
  const TModeleSites& sites_;
  const TDelaisViewer& delais_;
  LecteurEnvironnementMagneto environnement_;
  TEtatCalendrier& etat_;
};

// Creates the calendar with owner, the owners it reads, the reader and the state, shows it
// modally and deletes it.
void ExecuteCalendrierMagneto(const TModeleSites& sites, const TDelaisViewer& delais,
                              QWidget* owner, const LecteurEnvironnementMagneto& environnement,
                              TEtatCalendrier& etat);
