// The picture of the search dialog's motion-analysis page ("Analyse de mouvements",
// ImageD): the camera's live picture before a run, the recorded pictures of the analysed
// channel during it (drawn by the playback and display threads like a tile's), with the red
// circles of the last detection result on top.
#pragma once

#include <QPoint>
#include <cstdint>
#include <vector>

#include "viewer/live/tile_picture.h"

class TImageAnalyse : public TImageTuile {
 public:
  using TImageTuile::TImageTuile;

  // Size of the picture it holds (the camera's picture), or its own size while it holds none.
  int LargeurReference() const;
  int HauteurReference() const;

  // The areas of a detection result (positions in a largeur x hauteur picture): each is drawn
  // as a solid red circle of 20 pixels of the picture held, until the next result. A zero
  // size draws nothing.
  void MontreDetections(int n, const std::int32_t* x, const std::int32_t* y,
                        std::int32_t largeurAnalyse, std::int32_t hauteurAnalyse);
  // Centres of the circles shown, in pixels of the picture held.
  const std::vector<QPoint>& Centres() const { return centres_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<QPoint> centres_;
};
