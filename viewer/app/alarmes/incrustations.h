// The overlay windows of a tile: what the main window does with the windows of the overlay
// family in use (tickets of LEO or OMC cash registers, access-control keypads, measures) when
// the operator clicks a tile's overlay label ("L%d": LEO, OMC, AXC, MES), where the measure
// windows stand over their tile, and the opacity of the background windows.
//
// Each overlay is a pair: a window holding the text and a background window behind it whose
// opacity the operator sets with the slider OpaciteLEO. The keypad windows (TDClaviers) and the
// measure windows (TDMesures) are made here at start for their family; the ticket windows come
// with their own module, reached through the window's modules (TModulesIncrustation).
//
// Main thread only.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/live/tile_set.h"
#include "viewer/playback/environnement_lecture.h"
#include "viewer/playback/fenetres_texte.h"

class QWidget;
class TJeuVoies;
struct TModeleSites;
struct TProprietaires;
class TVueOptions;
class TVueTuiles;
struct TModulesIncrustation;

inline constexpr int kTailleProprietesOMC = 879;
inline constexpr int kOctetAffichageOMC = 375;

// "%.200s\omc%d.ini" of the data folder (system form).
std::string FichierProprietesOMC(int k);
// The OMC windows of register k are shown unless its properties file exists with exactly 879
// bytes and its byte 375 is not 1 (a file of another size counts as absent).
bool OMCAMontrer(int k);

// Index (0..15) of the access control of that exact label among the first 16 records of
// acces_v1.dat (each site in turn in multi-site mode, at most 500: the first site that has it
// gives its index in its own file); -1 when none, in zone mode, or without a readable file.
// The modes are the site model's.
int IndexAccesDuNom(const TModeleSites& sites, std::string_view nom);

// Font size of the measure windows' text for a window of that width.
int TaillePoliceMesures(int largeur);

// The overlays of tile n (L%d clicked): the LEO tickets, else the OMC tickets, else the
// keypads, else the measures of the tile's camera, by the family in use. voies: the channel
// set whose tile channel is read; sites: the site model (its modes and tile count).
void BasculeIncrustationTuile(TJeuVoies& voies, const TModeleSites& sites,
                              const TModulesIncrustation& caisses, int n);
// The measure window pair of tile n over the bottom third of the tile.
void PlaceFenetresMesures(TJeuVoies& voies, const TModeleSites& sites, int n);
// Hides the measure window pair of tile n.
void MasqueFenetresMesures(int n);
// The tiles-changed notice's listener for the measure windows: a tile's picture control placed
// places its pair.
void SuitTuilesMesures(TJeuVoies& voies, const TModeleSites& sites,
                       const TChangementTuiles& changement);
// The window moved: every tile's measure windows placed again.
void FormEndDock(TJeuVoies& voies, const TModeleSites& sites);
// The background windows of the family in use take that opacity (the slider's position).
void OpaciteIncrustations(const TModulesIncrustation& caisses, int alpha);

// The live and playback looks of the keypad and measure windows.
void IncrustationsEnDirect(const TModulesIncrustation& caisses);
void IncrustationsEnLecture();

// The window's part: the overlay labels' clicks, the opacity slider and its timer TimerLEO
// (250 ms, one-shot), the window's moves. The window, its views, the ticket windows' modules
// and the channel set and site model it is handed outlive it (it is the window's child).
class TIncrustationsFenetre : public QObject {
 public:
  TIncrustationsFenetre(QWidget& fenetre, TVueTuiles& tuiles, TVueOptions& options,
                        const TModulesIncrustation& caisses, TJeuVoies& voies,
                        const TModeleSites& sites);
  QTimer TimerLEO;
  // TimerLEO's tick: the slider's position given to the background windows.
  void TimerLEOTimer();

 protected:
  bool eventFilter(QObject* objet, QEvent* event) override;

 private:
  QWidget& fenetre_;
  TVueTuiles& tuiles_;
  TVueOptions& options_;
  const TModulesIncrustation& caisses_;
  TJeuVoies& voies_;
  const TModeleSites& sites_;
};
TIncrustationsFenetre* IncrustationsFenetre(QObject& fenetre);
void InstalleIncrustationsFenetre(QWidget& fenetre, TVueTuiles& tuiles, TVueOptions& options,
                                  const TModulesIncrustation& caisses, TJeuVoies& voies,
                                  const TModeleSites& sites);
// The 32 measure windows (made at start for the measure family; the keypad windows are
// claviers.h's), owned by the main window, on the channel set handed, with the windows' clock.
void CreeFenetresMesures(TJeuVoies& voies, QWidget* owner, const THorlogeFenetre& horloge);
// Start-up: the playback threads of the keypad and measure families; proprietaires: the owners
// they are handed (the channel set they play on, the playback cursor they follow, the site
// model and the wait tables); lecture: what they read of the viewer (local reading, the
// comparison's sides).
void InstalleIncrustationsViewer(const TProprietaires& proprietaires,
                                 const LecteurEnvironnementLecture& lecture);
