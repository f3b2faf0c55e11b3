// The tile set: what the viewer keeps of its 16 tiles between the routines that show them and
// the operator's actions on them, in one object, `Tuiles`, whose member defaults are the values
// the program starts with (a test starts from a fresh one: Tuiles = TTuiles{}).
//
// Who writes what: the mosaic (mosaic.h) the layout and the one-camera view, on the main
// thread; the tiles' interaction, the camera tree's selection, the drop of a thumbnail and the
// maps (viewer/app) their own parts, on the main thread; the accelerated display
// (liaison_directx.h) the display controls, set on the main thread and read by the decoding
// and playback threads, and the graph change mark, set and cleared only while VerrouDirectX is
// held. The members a thread reads are atomic; the others are the main thread's.
//
// The tiles-changed notice (TAvisTuiles, the set's Avis): the routines that change what a tile
// shows, its picture's place, the layout or the live/playback mode announce it; the features
// that follow the tiles (the playback panel, the maps, the measure windows, the thumbnail, the
// joystick's tile list) listen to it. Main thread only: a thread that must learn of a change
// reads a flag that its feature's listener sets (the set's MosaiqueModifiee).
//
// A leaf: no Qt, no window; the live threads and the window's features include it alike.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "viewer/core/site_model.h"

class TQSDirectX2;

// An atomic value that a fresh state object can be assigned over: a copy reads the value and
// stores it (only done while no thread runs, at start or between two tests).
template <class T>
struct AtomiqueCopiable : std::atomic<T> {
  using std::atomic<T>::operator=;
  constexpr AtomiqueCopiable() noexcept : std::atomic<T>(T{}) {}
  constexpr AtomiqueCopiable(T valeur) noexcept : std::atomic<T>(valeur) {}  // NOLINT
  AtomiqueCopiable(const AtomiqueCopiable& autre) noexcept : std::atomic<T>(autre.load()) {}
  AtomiqueCopiable& operator=(const AtomiqueCopiable& autre) noexcept {
    this->store(autre.load());
    return *this;
  }
};

// A pointer position (as the tree and the tiles note them).
struct TPositionSouris {
  int X = 0;
  int Y = 0;
};

// ---- The tiles-changed notice ----------------------------------------------------------------

// What changed.
enum class TGenreChangementTuiles : std::uint8_t {
  Camera,    // the tile was given a camera
  Plan,      // the tile was given a map
  Retrait,   // the tile's camera or map was taken off: it shows its default picture
  Controle,  // the tile's picture control was placed (position or size)
  Mosaique,  // a layout was applied: every tile
  Mode,      // the tiles pass to live or to playback: every tile
};

struct TChangementTuiles {
  TGenreChangementTuiles Genre = TGenreChangementTuiles::Mosaique;
  std::int32_t Tuile = -1;  // 0..15; -1: every tile
  // The mode the tiles were changed in (for Mode: the one they pass to), as the routine that
  // changed them read it; a picture control's placement does not read it (false).
  bool EnDirect = false;
  bool operator==(const TChangementTuiles&) const = default;
};

class TAvisTuiles;

// A listener's hold on the notice, kept by the listener's owner: the listener is removed when
// the hold goes (the window that owns it closes) or is released. The notice outlives the holds.
class TAbonnementTuiles {
 public:
  TAbonnementTuiles() = default;
  TAbonnementTuiles(TAbonnementTuiles&& autre) noexcept;
  TAbonnementTuiles& operator=(TAbonnementTuiles&& autre) noexcept;
  TAbonnementTuiles(const TAbonnementTuiles&) = delete;
  TAbonnementTuiles& operator=(const TAbonnementTuiles&) = delete;
  ~TAbonnementTuiles();
  void Libere();

 private:
  friend class TAvisTuiles;
  TAbonnementTuiles(TAvisTuiles* avis, std::uint64_t id) : avis_(avis), id_(id) {}
  TAvisTuiles* avis_ = nullptr;
  std::uint64_t id_ = 0;
};

class TAvisTuiles {
 public:
  using Ecouteur = std::function<void(const TChangementTuiles&)>;

  TAvisTuiles() = default;
  // The listeners belong to the object, not to its value: a copy starts with none and an
  // assignment (the fresh state, Tuiles = TTuiles{}) drops them. The numbering goes on, so a
  // hold taken before the assignment removes nothing after it.
  TAvisTuiles(const TAvisTuiles&) noexcept {}
  TAvisTuiles& operator=(const TAvisTuiles&) noexcept {
    ecouteurs_.clear();
    return *this;
  }

  // Listens from now on, after the listeners already there, as long as the hold is kept.
  [[nodiscard]] TAbonnementTuiles Ecoute(Ecouteur ecouteur);
  // Each listener in the order they came. A listener removed by an earlier one's reaction is
  // not called; one added meanwhile hears the next change.
  void Annonce(const TChangementTuiles& changement) const;
  std::size_t NbEcouteurs() const { return ecouteurs_.size(); }

 private:
  friend class TAbonnementTuiles;
  void Retire(std::uint64_t id);
  struct Entree {
    std::uint64_t Id;
    Ecouteur Fonction;
  };
  std::vector<Entree> ecouteurs_;
  std::uint64_t prochain_ = 1;
};

// ---- The tile set ----------------------------------------------------------------------------

struct TTuiles {
  // ---- The tiles-changed notice (main thread) ----
  TAvisTuiles Avis;

  // ---- The mosaic (mosaic.h) ----
  std::int32_t CodeMosaique = 0;                 // layout shown, 0..14
  std::uint8_t PlanAffiche = 0;                  // some tile of the last binding shows a map
  std::uint8_t VueUneCamera = 0;                 // the one-camera view is in force
  std::int32_t EcranCourant = 0;                 // index in Ecrans of the screen to apply
  std::int32_t DerniereActionMosaique = 0;       // seconds: last layout change or click
  // The live mosaic changed: set by the joystick's listener of the notice, read and cleared by
  // the joystick thread.
  AtomiqueCopiable<std::uint8_t> MosaiqueModifiee;
  std::uint8_t FluiditeArmee = 1;  // the fluidity slider's handler may reconnect; set at start
  std::int32_t PlanCourant = -1;   // index in Plans of the map shown in a tile; -1 none

  // ---- The accelerated display's controls (liaison_directx.h) ----
  // The tile's graph exists (its control's CreateGraph ran); written by the main thread.
  std::uint8_t GrapheTuile[kNbTuilesMax] = {};
  // A graph activation asked for by a decoding or playback thread is under way; set and
  // cleared only while VerrouDirectX is held.
  AtomiqueCopiable<std::uint8_t> ChangementGrapheDX;
  // The tiles' controls ("QSDirectXH264_1".."16", index = tile 0..15) and the zoom window's,
  // set on the main thread when the controls are made; read by the threads.
  AtomiqueCopiable<TQSDirectX2*> ControlesDirectX[kNbTuilesMax];
  AtomiqueCopiable<TQSDirectX2*> ControleZoomDirectX;

  // ---- The display threads' icons (th_affichage.h) ----
  // Raised whenever a tile's icons may have to change; each display thread compares it with
  // the generation it last drew.
  AtomiqueCopiable<std::uint32_t> GenerationIcones;

  // ---- The camera tree's selection (viewer/app/alarmes/selection_arbre.h) ----
  // Pending choice of the tree (-1 none): an index into CamerasSites and into Plans. The drop
  // of the thumbnail puts it on a tile.
  std::int32_t SelectionCamera = -1;
  std::int32_t SelectionPlan = -1;
  // Owned by the live/playback switch: while set, the tree does nothing.
  std::uint8_t BasculeEnCours = 0;
  // Set by a caller that wants the next right check silent; every check clears it.
  std::uint8_t MessageDroitMuet = 0;
  TPositionSouris PositionSourisArbre;  // last pointer position over the tree

  // ---- The tiles' interaction (viewer/app/outils/tile_interaction.h) ----
  // Tile number (1..16) of the last pointer move over a tile picture; 0 before any.
  std::int32_t DerniereSourisTuile = 0;
  // Set at each such move; the display timer clears it.
  std::uint8_t SourisBougee = 0;
  std::uint8_t ClicIgnore = 0;    // the click after a completed rectangle on tile 1 is ignored
  std::uint8_t ClicDouble = 0;    // a double-click happened: the pan-tilt-zoom timer does nothing
  std::uint8_t PhotoEnCours = 0;  // a snapshot is being written: the cycle waits

  // ---- The drop on a tile (viewer/app/alarmes/depot_tuile.h) ----
  // A camera icon of the map shown being dragged (-1 none); its index in the map's cameras.
  std::int32_t CameraPlanGlissee = -1;
  // Tile on which a map's camera icon was dropped (viewer/app/outils/screen_files.h); read once by
  // the drop timer.
  std::int32_t TuileDepot = -1;
  // Pointer position of the last move over a tile picture, and the time of the last one-camera
  // switch (ms of the process clock, 0 none): a drop within 500 ms of a switch is ignored.
  std::int32_t DerniereSourisX = 0;
  std::int32_t DerniereSourisY = 0;
  std::int64_t DerniereBascule = 0;

  // ---- The maps in tiles (viewer/app/demarrage/plan_tuile.h) ----
  // The alarm map keeps tile 0: the layout's automatic filling starts at tile 1 meanwhile.
  std::uint8_t PlanEnPremiereTuile = 0;
  // The link button clicked: its index in the low 16 bits, its tile in the high 16 bits.
  std::uint32_t BoutonPlanClique = 0;
};
extern TTuiles Tuiles;
