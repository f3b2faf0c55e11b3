// The accelerated display of recorded pictures: in the DirectX mode a playback thread does not
// decode its minute's pictures but cuts them out (picture_cutting.h) and hands each one,
// compressed, to the display control of the tile that shows the channel, and to the zoom
// window's control when that window follows the tile. The tile's graph is activated for the
// recorded codec at the start of each minute and deactivated when the tile goes back to live.
//
// One TLectureDirectX per playback thread, used by that thread only. The thread gives it its
// own ways to wait, to know it must end and to run a routine on the main thread.
//
// The hand-off buffer stays unchanged until the push source has taken its picture: before
// the next copy the previous hand-off is waited for (or withdrawn after the control's bound).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "viewer/core/delais_viewer.h"
#include "viewer/live/liaison_directx.h"

class TJeuVoies;
class TQSDirectX2;
struct TTuiles;

// What the playback thread offers for the waits and the graph changes.
struct TAttentesLecture {
  std::function<bool(int ms)> dors;      // true when the thread must end
  std::function<bool()> termine;         // the thread must end
  std::function<void(const std::function<void()>&)> synchronise;  // on the main thread
};

class TLectureDirectX {
 public:
  // voies: the channel set whose record voie is played; tuiles: the tile set holding the
  // tiles' and the zoom window's display controls; directX: the accelerated display's graph
  // changes and zoom window.
  TLectureDirectX(int voie, TJeuVoies& voies, TTuiles& tuiles, TModulesDirectX directX,
                  const DelaisLectureDirectX& delais);
  ~TLectureDirectX();

  // The tile's control of the channel (TVoie.EmplacementAffichage + 1 in 1..16), or null.
  TQSDirectX2* ControleCible() const;

  // At the start of a minute: activates the tile's graph for the recorded codec when the
  // tile's control is not active yet (rebuilt first when the tile's graph is of another
  // codec). True when it was activated.
  bool ConnecteMinute(std::int32_t codecEnregistre, const TAttentesLecture& attentes);
  // Back to live (or a new title): the graph this thread activated goes back to its picture.
  void Deconnecte(std::int32_t codecEnregistre, const TAttentesLecture& attentes);
  bool Active() const { return active_; }

  // One picture of data[0..length) to the tile's control: 0 with consumed set to the end of
  // the picture handed over, -1 when none was (nothing consumed). speed: the playback speed;
  // tiles: the tiles of the layout.
  std::int32_t TransmetImageDirectX(const std::uint8_t* data, std::int32_t length,
                                    std::int32_t& consumed, std::int32_t codec, double speed,
                                    int tiles, const TAttentesLecture& attentes);

  void DemandeImageCle() { cleVoulue_ = true; }
  int NbRemises() const { return nbRemises_; }

 private:
  const int voie_;
  TJeuVoies& voies_;
  TTuiles& tuiles_;
  const TModulesDirectX directX_;
  const DelaisLectureDirectX delais_;
  bool cleVoulue_ = true;
  bool zoomAlimente_ = false;
  bool active_ = false;
  std::unique_ptr<std::uint8_t[]> tampon_;
  std::int32_t longueur_ = 0;
  TQSDirectX2* zoomRemis_ = nullptr;
  int nbRemises_ = 0;
};
