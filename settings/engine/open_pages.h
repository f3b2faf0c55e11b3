// The settings program's open pages: for each page and window the main window opens one at a
// time, the page created last (null when none) and its open flag. Each page sets its own
// entry from FormCreate (flag 1, pointer this) to FormDestroy (flag 0, pointer null when it
// is still the one named); the preview link and display step, the language switch and the
// tree read them. The member defaults are the values the program starts with: no page open;
// a test starts from a fresh object (PagesOuvertes = TPagesOuvertes{}).
// Main thread only.
#pragma once

#include <cstdint>

class TFormCamera;
class TFormSensor;
class TFormCirculation;
class TFormObjet;
class TFormTracking;
class TFormFerie;
class TFormDestinataire;
class TFormEnvoiAlarmeGene;
class TFormRecord;
class TFormRecordVoies;
class TFormStockage;
class TFormPeriphIO;
class TFormCaisse;
class TFormAcces;
class TFormMesures;
class TFormPlanning;
class TFormPlanningPtz;
class TFormEnvoiAlarme;
class TFormRonde;
class TFormPlan;
class TFormTelecommande;
class TFormMonitoring;
class TFormBackup;
class TFormUtilisateur;
class TFormSkinGen;

struct TPagesOuvertes {
  // The camera-related pages the preview draws into.
  TFormCamera* FormCamera = nullptr;
  TFormSensor* FormSensor = nullptr;
  TFormCirculation* FormCirculation = nullptr;
  TFormObjet* FormObjet = nullptr;
  TFormTracking* FormTracking = nullptr;
  std::uint8_t FormCameraOuverte = 0;
  std::uint8_t FormSensorOuverte = 0;
  std::uint8_t FormCirculationOuverte = 0;
  std::uint8_t FormObjetOuverte = 0;
  std::uint8_t FormTrackingOuverte = 0;

  // The other settings pages (settings/pages).
  TFormFerie* FormFerie = nullptr;
  TFormDestinataire* FormDestinataire = nullptr;
  TFormEnvoiAlarmeGene* FormEnvoiAlarmeGene = nullptr;
  TFormRecord* FormRecord = nullptr;
  TFormRecordVoies* FormRecordVoies = nullptr;
  TFormStockage* FormStockage = nullptr;
  TFormPeriphIO* FormPeriphIO = nullptr;
  TFormCaisse* FormCaisse = nullptr;
  TFormAcces* FormAcces = nullptr;
  TFormMesures* FormMesures = nullptr;
  TFormPlanning* FormPlanning = nullptr;
  TFormPlanningPtz* FormPlanningPtz = nullptr;
  TFormEnvoiAlarme* FormEnvoiAlarme = nullptr;
  TFormRonde* FormRonde = nullptr;
  TFormPlan* FormPlan = nullptr;
  TFormTelecommande* FormTelecommande = nullptr;
  TFormMonitoring* FormMonitoring = nullptr;
  TFormBackup* FormBackup = nullptr;
  std::uint8_t FormFerieOuverte = 0;
  std::uint8_t FormDestinataireOuverte = 0;
  std::uint8_t FormEnvoiAlarmeGeneOuverte = 0;
  std::uint8_t FormRecordOuverte = 0;
  std::uint8_t FormRecordVoiesOuverte = 0;
  std::uint8_t FormStockageOuverte = 0;
  std::uint8_t FormPeriphIOOuverte = 0;
  std::uint8_t FormCaisseOuverte = 0;
  std::uint8_t FormAccesOuverte = 0;
  std::uint8_t FormMesuresOuverte = 0;
  std::uint8_t FormPlanningOuverte = 0;
  std::uint8_t FormPlanningPtzOuverte = 0;
  std::uint8_t FormEnvoiAlarmeOuverte = 0;
  std::uint8_t FormRondeOuverte = 0;
  std::uint8_t FormPlanOuverte = 0;
  std::uint8_t FormTelecommandeOuverte = 0;
  std::uint8_t FormMonitoringOuverte = 0;
  std::uint8_t FormBackupOuverte = 0;

  // The window's own pages and boxes (settings/window): the users page, the skin editor
  // (null when none) and the about box (set while one exists; its creator keeps the only
  // reference).
  TFormUtilisateur* FormUtilisateur = nullptr;
  std::uint8_t FormUtilisateurOuverte = 0;
  TFormSkinGen* FormSkinGen = nullptr;
  bool FormSkinGenOuverte = false;
  bool FormAProposDeOuverte = false;
};

extern TPagesOuvertes PagesOuvertes;
