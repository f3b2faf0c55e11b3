// What the features need of the main window's display options (the check boxes of the option
// panels and the overlays' opacity), as the window gives it (TLecteurPrincipale implements
// it; a test gives a fake one). Main thread only. This header knows no feature and no widget
// class.
#pragma once

#include <functional>
#include <string>

class QObject;
class QWidget;

// The option boxes: automatic filling of the tiles, real size, pictures fitted to their
// tiles, multi-view, the camera cycle, title bars hidden, the window always on top, the
// detection overlay ("Montrer les mvt").
enum class TOptionVue {
  AutoRemplissage,
  TailleReelle,
  Ajuster,
  MultiVue,
  Cycle,
  MasquerBandeaux,
  ToujoursVisible,
  MontrerMouvements,
};

// The sliders of the "Apparence" panel, each with its caption: the slow link's picture
// quality (1..4) and rate (1..5), the overlays' opacity (50..250).
enum class TCurseurVue {
  QualiteMjpeg,
  FluiditeMjpeg,
  Opacite,
};

// The roll-up option panels.
enum class TPanneauVue {
  Mosaiques,
  Audio,
  Apparence,
};

class TVueOptions {
 public:
  // The option is checked.
  virtual bool Option(TOptionVue option) const = 0;
  // The program checks or clears it (its change follows, as for any change; it is no click).
  virtual void CocheOption(TOptionVue option, bool coche) = 0;
  // The box shown or hidden, usable or greyed.
  virtual void MontreOption(TOptionVue option, bool visible) = 0;
  virtual void ActiveOption(TOptionVue option, bool actif) = 0;
  // What a click of the operator on the box does (with the new state), and what any change
  // of its state does, for as long as contexte lives.
  virtual void QuandOptionCliquee(TOptionVue option, QObject* contexte,
                                  std::function<void(bool coche)> clic) = 0;
  virtual void QuandOptionChangee(TOptionVue option, QObject* contexte,
                                  std::function<void(bool coche)> changement) = 0;

  // The period of the camera cycle as the operator typed it (code page 1252), what its
  // changes do for as long as contexte lives, and the keyboard focus given to it.
  virtual std::string TexteDureeCycle() const = 0;
  virtual void QuandDureeCycleChangee(QObject* contexte, std::function<void()> changement) = 0;
  virtual void FocusDureeCycle() = 0;
  // The multi-view ratio chosen (its index in the list), and the list shown or hidden.
  virtual int IndexRatioMultiVue() const = 0;
  virtual void MontreRatioMultiVue(bool visible) = 0;

  // A slider shown or hidden with its caption, its caption changed (code page 1252), its
  // position set by the program (its change follows), and what its changes do for as long
  // as contexte lives.
  virtual void MontreCurseur(TCurseurVue curseur, bool visible) = 0;
  virtual void LibelleCurseur(TCurseurVue curseur, const std::string& libelle) = 0;
  virtual void RegleCurseur(TCurseurVue curseur, int valeur) = 0;
  virtual void QuandCurseurChange(TCurseurVue curseur, QObject* contexte,
                                  std::function<void(int valeur)> changement) = 0;

  // The opacity of the overlays' background windows (the slider, 50..250), and what its
  // moves do for as long as contexte lives.
  virtual int OpaciteIncrustations() const = 0;
  virtual void QuandOpaciteChangee(QObject* contexte, std::function<void()> changement) = 0;

  // The layouts' panel rolled up (unused for a while).
  virtual void EnroulePanneauMosaiques() = 0;
  // A feature's own control added to the "Apparence" panel's grid (at that row and column,
  // over that many of them) or under the "Audio" panel's controls; the panel becomes its
  // parent.
  virtual void AjouteOptionApparence(QWidget* option, int ligne, int colonne, int lignes,
                                     int colonnes) = 0;
  virtual void AjouteOptionAudio(QWidget* option) = 0;
  // The "Apparence" panel's height, unrolled, in pixels.
  virtual void HauteurApparence(int hauteur) = 0;
  // The panel's own mouse events go to filtre, which EstPanneau lets tell them apart.
  virtual void SurveillePanneau(TPanneauVue panneau, QObject* filtre) = 0;
  virtual bool EstPanneau(TPanneauVue panneau, const QObject* objet) const = 0;

  // A feature's own option added to the detection options' panel, at (x, y) in it (the
  // option becomes the panel's child).
  virtual void PlaceOptionDetection(QWidget* option, int x, int y) = 0;

 protected:
  ~TVueOptions() = default;
};
