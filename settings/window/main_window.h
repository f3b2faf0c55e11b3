// The settings program's main window as its features see it (the tree, the page dispatcher,
// the object commands and menus, the window tools, the skin editor, the login, the users page
// and the settings pages): its controls, its fields and the operations they call, the window
// pointer and the modules the start-up gave the window (Modules()).
//
// TFenetreReglage (reglage.h) builds the controls and does the operations; it is the root that
// ties the features together, and no feature includes it: a feature reaches only what this
// header declares.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/form.h"
#include "settings/window/language.h"
#include "settings/window/modules_reglage.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QTimer;
class QTreeWidget;
class TPanel;
class TQSBouton;

namespace plat {
class Memo;
namespace msg {
class MessageWindow;
}
}  // namespace plat

class TFormReglage;

// The main window (null until WinMain creates it).
extern TFormReglage* FormReglage;
// The camera search dialog is open: a second instance's request does not take the focus.
extern bool RechercheCamerasEnCours;

class TFormReglage : public plat::Form {
  Q_OBJECT

 public:
  TFormReglage(QWidget* owner, TModulesReglage modules);
  ~TFormReglage() override;

  // The modules the window was made with; the features call them through it.
  TModulesReglage& Modules() { return modules_; }

  // --- Controls (object names are the control names) ---
  QMenuBar* MenuPrincipal;
  QMenu* MenuFichier;
  QAction* MenuFichierSauveTempo;
  QAction* MenuFichierEnvoi;
  QAction* MenuQuitter;
  QMenu* MenuCamera;
  QAction* MenuCameraAjout;
  QAction* MenuCameraSuppr;
  QAction* MenuCameraDupliq;
  QMenu* MenuUtilisateurs;
  QAction* MenuUtilAjout;
  QAction* MenuUtilSuppr;
  QMenu* MenuMonitor;
  QAction* MenuMonitorAjout;
  QAction* MenuMonitorSuppr;
  QMenu* MenuPlan;
  QAction* MenuPlanAjout;
  QAction* MenuPlanSuppr;
  QMenu* MenuPeriph;
  QAction* MenuPeriphAjout;
  QAction* MenuPeriphSuppr;
  QMenu* MenuDestinataires;
  QAction* MenuDestinatairesAjout;
  QAction* MenuDestinataireSuppr;
  QMenu* MenuAlarmes;
  QAction* MenuAlarmesAjout;
  QAction* MenuAlarmesSuppr;
  QMenu* MenuCaisses;
  QAction* MenuCaisseAjout;
  QAction* MenuCaisseSuppr;
  QMenu* MenuAcces;
  QAction* MenuAccesAjout;
  QAction* MenuAccesSuppr;
  QMenu* MenuTCdes;
  QAction* MenuTCdeAjout;
  QAction* MenuTCdeSupprimer;
  QMenu* MenuMesures;
  QAction* MenuMesuresAjouter;
  QAction* MenuMesuresSupprimer;
  QMenu* MenuLangues;
  QAction* MenuLang1;
  QAction* MenuLang2;
  QAction* MenuLang3;
  QMenu* MenuSkins;
  QAction* MenuSkinDef;
  QMenu* MenuAide;
  QAction* MenuAideF1;
  QAction* MenuAideVersion;
  // Context menus of the tree.
  QMenu* PopupMenuCam;
  QAction* MenuCamAjouter;
  QAction* MenuCamSupprimer;
  QAction* MenuCamDupliquer;
  QMenu* PopupMenuUtilisateurs;
  QAction* MenuUtilisateursAjouter;
  QAction* MenuUtilisateursSupprimer;
  QMenu* PopupMenuPlan;
  QAction* MenuPlanAjouter;
  QAction* MenuPlanSupprimer;
  QMenu* PopupMenuPeriph;
  QAction* MenuPeriphAjouter;
  QAction* MenuPeriphSupprimer;
  QMenu* PopupMenuDest;
  QAction* MenuDestAjt;
  QAction* MenuDestSuppr;
  QMenu* PopupMenuAlarmes;
  QAction* MenuAlarmeAjt;
  QAction* MenuAlarmeSuppr;
  QMenu* PopupMenuMonitoring;
  QAction* MenuAjouterEcran;
  QAction* MenuSupprimerEcran;
  QMenu* PopupMenuTCde;
  QAction* PopMenuTCdeAjouter;
  QAction* PopMenuTCdeSupprimer;
  QMenu* PopupMenuCaisse;
  QAction* MenuCaisseAjouter;
  QAction* MenuCaisseSupprimer;
  QMenu* PopupMenuAcces;
  QAction* PopupMenuAccesAjouter;
  QAction* PopupMenuAccesSupprimer;
  QMenu* PopupMenuMesures;
  QAction* PopupMenuMesuresAjouter;
  QAction* PopupMenuMesuresSupprimer;

  TPanel* PanelBandeau;
  QLabel* ImageBarreTitre;
  QLabel* LabelGrandTitre;
  TPanel* PanelGauche;
  QTreeWidget* TreeViewRec;
  TPanel* PanelClient;
  TPanel* PanelForm;
  QLabel* ImageFond;
  TPanel* PanelLog;
  plat::Memo* MemoJournal;
  plat::Memo* MemoAlarmes;
  plat::Memo* MemoMessages;
  TPanel* PanelBoutons;
  TQSBouton* ButtonMessages;
  TQSBouton* ButtonAlarmes;
  TQSBouton* ButtonHistorique;
  QLabel* ImageDataStatus;
  QGroupBox* ControlesCaches;  // "CONTROLES CACHES"
  QComboBox* LstModelesSeq;
  QListWidget* ListBoxTreeData;
  QTimer* TimerAutoClose;
  QTimer* TimerModifConfig;
  TLecteurLangue XmlScannerLangue;
  // Listening window of the registered messages (a second instance's bring-to-front).
  std::unique_ptr<plat::msg::MessageWindow> ApplicationEvents1;

  // --- Fields ---
  std::int32_t LargeurMini = 0;
  std::int32_t HauteurMini = 0;
  bool FermetureAuto = false;
  std::int32_t IdCameraCourante = 0;

  // --- Operations (TFenetreReglage does them) ---
  virtual void MenuFichierEnvoiClick() = 0;
  virtual void MenuFichierSauveTempoClick() = 0;
  virtual void MenuQuitterClick() = 0;
  virtual void TimerAutoCloseTimer() = 0;
  virtual void TimerModifConfigTimer() = 0;
  // A registered message reached the window; true when it was handled.
  virtual bool ApplicationEvents1Message(std::uint32_t message, std::uintptr_t wparam,
                                         std::intptr_t lparam) = 0;
  virtual void MenuLang1Click() = 0;
  virtual void MenuLang2Click() = 0;
  virtual void MenuLang3Click() = 0;
  virtual void ButtonMessagesClick() = 0;

  virtual void InsereFormulaire(plat::Form* page) = 0;
  void SauveTempo() {}
  virtual void EnvoieReload() = 0;
  virtual void EnvoieDisplay() = 0;
  virtual bool ConfirmeFermeture() = 0;
  virtual void ChargeJournal() = 0;
  virtual void FermeFormulaires() = 0;
  virtual bool ChargeMultilingue() = 0;
  virtual void AppliqueLangue() = 0;
  virtual void AppliqueSkin() = 0;
  virtual void ConstruitArbre(int noeud) = 0;
  virtual bool ValideFormulaires() = 0;
  virtual bool DeconnecteCamera(std::int32_t idCamera) = 0;

 private:
  TModulesReglage modules_;
};
