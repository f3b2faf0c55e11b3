// What the features need of the main window's buttons (the button bar and the playback
// commands), as the window gives it (TLecteurPrincipale implements it; a test gives a fake
// one). Main thread only. This header knows no feature and no widget class.
#pragma once

#include <functional>
#include <string>

class QObject;

enum class TBoutonVue {
  Historique,
  Alarme,
  Magneto,
  Live,
  Zorovidi,
  Logon,
  EtatCam,
  Affichage,
  Recherche,
  Calendrier,
  RechercheMoins,
  RecherchePlus,
  ChoixEcran,
  SauveEcran,
  Precedent,
  DebAvi,
  FinAvi,
};

class TVueBoutons {
 public:
  // What a click (a double-click) on the button does; it replaces what it did before.
  virtual void QuandClic(TBoutonVue bouton, std::function<void()> clic) = 0;
  virtual void QuandDoubleClic(TBoutonVue bouton, std::function<void()> clic) = 0;
  // The button stands out as the chosen one (the look's gradient under the mouse) or not.
  virtual void MarqueBouton(TBoutonVue bouton, bool choisi) = 0;
  // The button shown or hidden, and usable or greyed (the widget's own state: the look's
  // gradient stays).
  virtual void MontreBouton(TBoutonVue bouton, bool visible) = 0;
  virtual void ActiveBouton(TBoutonVue bouton, bool actif) = 0;
  // Its caption and its hint (code page 1252).
  virtual void LibelleBouton(TBoutonVue bouton, const std::string& libelle) = 0;
  virtual void BulleBouton(TBoutonVue bouton, const std::string& bulle) = 0;
  // The bar's label of the user logged in (code page 1252; empty: nobody).
  virtual void LibelleUtilisateur(const std::string& login) = 0;
  // The button bar is shown (not in full screen).
  virtual bool BarreBoutonsVisible() const = 0;
  // The bar's label of the camera count and version: its mouse events go to filtre, which
  // EstLibelleVersion lets tell them apart.
  virtual void SurveilleLibelleVersion(QObject* filtre) = 0;
  virtual bool EstLibelleVersion(const QObject* objet) const = 0;

 protected:
  ~TVueBoutons() = default;
};
