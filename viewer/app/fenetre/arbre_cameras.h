// The main window's camera tree as a widget: a tree whose line the operator may also press,
// drag away and release elsewhere (onto a tile), as a mouse drags a thing it holds.
//
// A left press on a line, then a move of the pointer farther than the platform's drag distance
// with the button held, starts the drag: from then on the pointer shows the drag cursor and its
// moves no longer choose the lines it crosses, so that the line pressed stays the tree's chosen
// one. The release ends the drag and hands its point on the screen to whoever asked
// (QuandLigneLachee); a press, a move and a release that stay within the drag distance are a
// click as before. Main thread only.
#pragma once

#include <QMouseEvent>
#include <QPoint>
#include <QTreeWidget>
#include <functional>

class TArbreCameras : public QTreeWidget {
 public:
  explicit TArbreCameras(QWidget* parent);
  ~TArbreCameras() override;

  // What a line released after a drag does, with the release's point on the screen.
  void QuandLigneLachee(std::function<void(const QPoint& ecran)> lachee);

 protected:
  // The pointer's press, moves and release over the lines; a hidden tree ends its drag.
  bool viewportEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Appui(const QMouseEvent& souris);
  bool Deplacement(const QMouseEvent& souris);  // true when the move is the drag's
  void FinGlissement();

  std::function<void(const QPoint& ecran)> lachee_;
  QPoint appui_;
  bool appuye_ = false;  // the left button went down on a line
  bool glisse_ = false;  // and the pointer went farther than the drag distance since
};
