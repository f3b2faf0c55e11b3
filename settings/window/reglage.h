// The settings program's main window: creation (placement, camera model catalogue, journal,
// language), the administrator login when first shown, "Envoyer" (save everything and tell
// the recording service to reload), the closing sequence with its questions and "Reload", the
// bring-to-front request of a second instance, the modified-data indicator and the embedding
// of the settings pages in the page panel.
//
// The settings tree, the page dispatcher, the object commands and menus, the window tools and
// the preview link live on the same window and come with their own modules; until they are
// built the window reaches them through the hooks below, which do nothing when empty.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/form.h"
#include "settings/window/language.h"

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

// Hooks of the modules that are not part of the program yet (each may stay empty).
struct TExtensionsReglage {
  // The login dialog: shown modally with the window as owner; sets AdministrateurConnecte
  // on success. Without it, a login the command line does not settle is refused.
  void (*DialogueLogin)(TFormReglage* fenetre) = nullptr;
  // Replaces the settings tree's build (node 0: none); empty: the tree module builds it.
  void (*ConstruitArbre)(TFormReglage* fenetre, int noeud) = nullptr;
  // Validates every open page with confirmation; false keeps the window as it is.
  bool (*ValideFormulaires)(TFormReglage* fenetre) = nullptr;
  // Deletes the open pages (the window is being destroyed).
  void (*FermeFormulaires)(TFormReglage* fenetre) = nullptr;
  // Writes the language tables into the open pages.
  void (*AppliqueLanguePages)(TFormReglage* fenetre) = nullptr;
  // The camera search of the "Fichier" menu, opened by itself shortly after the window is
  // shown when the configuration has no camera; empty: it is not opened at start.
  void (*RechercheCamerasDemarrage)(TFormReglage* fenetre) = nullptr;
};
extern TExtensionsReglage ExtensionsReglage;

class TFormReglage : public plat::Form {
  Q_OBJECT

 public:
  explicit TFormReglage(QWidget* owner);
  ~TFormReglage() override;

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

  // --- Operations ---
  void MenuFichierEnvoiClick();
  void MenuFichierSauveTempoClick();
  void MenuQuitterClick();
  void TimerAutoCloseTimer();
  void TimerModifConfigTimer();
  // A registered message reached the window; true when it was handled.
  bool ApplicationEvents1Message(std::uint32_t message, std::uintptr_t wparam,
                                 std::intptr_t lparam);
  void MenuLang1Click();
  void MenuLang2Click();
  void MenuLang3Click();
  void ButtonMessagesClick();

  void InsereFormulaire(plat::Form* page);
  void SauveTempo() {}
  void EnvoieReload();
  void EnvoieDisplay();
  bool ConfirmeFermeture();
  void ChargeJournal();
  void FermeFormulaires();
  bool ChargeMultilingue();
  void AppliqueLangue();
  void AppliqueSkin();
  void ConstruitArbre(int noeud);
  bool ValideFormulaires();
  bool DeconnecteCamera(std::int32_t idCamera);

 protected:
  void FormCreate() override;
  void FormShow() override;
  void FormCloseQuery(bool& canClose) override;
  void FormClose(plat::CloseAction& action) override;
  void FormDestroy() override;

 private:
  void CreeControles();
  void CreeMenus();
  void Connexion();
  void ChangeLangue(QAction* item, const char* langue);
  void MetAJourTitreMessages();
};
