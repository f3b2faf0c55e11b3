// The pan-tilt-zoom window TCmdPtz: presets (go to or store), centring on a part of the
// picture, continuous moves at two speeds with their stop, zoom, and the patrol planning of
// the camera of tile SelectionTuile.VoiePtz. Every button queues its command in that tile's channel
// record (viewer/live/commandes_voie.h); nothing talks to the recorder from here.
//
// A tool window, always on top, at the screen's top-left corner; it listens on the message
// bus for OrvaleKp9WM_NEW_INDICE_PTZ (a new tile: new caption) and OrvaleKp9WM_FERME_PTZ.
// Closing it destroys it; the next opening makes a new one. It reads the channel set and the
// site model it is handed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/forms/form.h"

class QCheckBox;
class QGroupBox;
class QRadioButton;
class TJeuVoies;
class TQSBouton;
class FenetreMessages;
struct TModeleSites;

// Directions of the centring and continuous-move buttons.
enum class TDirectionPtz { HautGauche, Haut, HautDroite, Gauche, Droite, BasGauche, Bas, BasDroite };

inline constexpr std::int32_t VitesseRapide = 40;
inline constexpr std::int32_t VitesseLente = 20;

class TCmdPtz : public plat::Form {
  Q_OBJECT

 public:
  TCmdPtz(QWidget* owner, TJeuVoies& voies, const TModeleSites& sites);
  ~TCmdPtz() override;

  QGroupBox* GroupePreset;
  QGroupBox* GroupeCentrage;
  QGroupBox* GroupeRapide;
  QGroupBox* GroupeLent;
  // QSBouton1..44 at index 0..43: 1..16 presets, 17..25 centring, 21, 26..34 fast, 35..44 slow
  // (see the direction table in the source).
  TQSBouton* QSBouton[44];
  TQSBouton* BoutonZoomPlus;
  TQSBouton* BoutonZoomMoins;
  QRadioButton* FlagGetPreset;  // "Atteindre"
  QRadioButton* FlagSetPreset;  // "Définir"
  QCheckBox* FlagPlanningRondes;
  FenetreMessages* ApplicationEvents1 = nullptr;

  bool ApplicationEvents1Message(std::uint32_t msg, std::uint32_t wParam, std::int32_t lParam);
  void MajTitrePtz();
  void CommandePreset(int index);
  void CommandeCentrage(TDirectionPtz direction);
  void CommandeMouvementContinu(TDirectionPtz direction, std::int32_t vitesse);
  void CommandeArretMouvement();
  void BoutonZoomPlusClick();
  void BoutonZoomMoinsClick();
  void FlagPlanningRondesClick();

 protected:
  void FormCreate() override;
  void FormClose(plat::CloseAction& action) override;
  void FormDestroy() override;

 private:
  void Construit();
  void ChargePresets();
  bool VoieValide() const;
  void HistoriquePtz(const std::string& detail);

  TJeuVoies& voies_;
  const TModeleSites& sites_;
};

// The open window (null when none).
extern TCmdPtz* CmdPtz;
// Makes the window (OuvrePtz has set SelectionTuile.VoiePtz and the rights) on those owners and
// shows it.
void CreeFenetrePtz(TJeuVoies& voies, const TModeleSites& sites);

// The main window's motion-display choice for the selected tile (SelectionTuile.TuileSelectionnee).
void FlagVisuNormaleClick(TJeuVoies& voies, const TModeleSites& sites);
void FlagVisuMasquerClick(TJeuVoies& voies, const TModeleSites& sites);
void FlagVisuMontrerClick(TJeuVoies& voies, const TModeleSites& sites);
