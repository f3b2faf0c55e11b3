// The settings program's main window: creation (placement, camera model catalogue, journal,
// language), the administrator login when first shown, "Envoyer" (save everything and tell
// the recording service to reload), the closing sequence with its questions and "Reload", the
// bring-to-front request of a second instance, the modified-data indicator and the embedding
// of the settings pages in the page panel.
//
// It is the root of the window's modules: it builds the controls declared by TFormReglage
// (main_window.h) and ties in the settings tree, the page dispatcher, the object commands and
// menus, the window tools and the skin editor, which see the window only through
// TFormReglage. Its meta-object stays TFormReglage's, so the window keeps its class name.
#pragma once

#include "settings/window/main_window.h"

class TFenetreReglage final : public TFormReglage {
 public:
  TFenetreReglage(QWidget* owner, TModulesReglage modules);
  ~TFenetreReglage() override;

  void MenuFichierEnvoiClick() override;
  void MenuFichierSauveTempoClick() override;
  void MenuQuitterClick() override;
  void TimerAutoCloseTimer() override;
  void TimerModifConfigTimer() override;
  // A registered message reached the window; true when it was handled.
  bool ApplicationEvents1Message(std::uint32_t message, std::uintptr_t wparam,
                                 std::intptr_t lparam) override;
  void MenuLang1Click() override;
  void MenuLang2Click() override;
  void MenuLang3Click() override;
  void ButtonMessagesClick() override;

  void InsereFormulaire(plat::Form* page) override;
  void EnvoieReload() override;
  void EnvoieDisplay() override;
  bool ConfirmeFermeture() override;
  void ChargeJournal() override;
  void FermeFormulaires() override;
  bool ChargeMultilingue() override;
  void AppliqueLangue() override;
  void AppliqueSkin() override;
  void ConstruitArbre(int noeud) override;
  bool ValideFormulaires() override;
  bool DeconnecteCamera(std::int32_t idCamera) override;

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
