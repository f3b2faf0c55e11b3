/*
 * Turns the raw mouse events of the tree's viewport into the drag of one line. viewportEvent
 * passes presses to Appui, which arms the drag, and moves to Deplacement, which starts it and then
 * swallows them. appuye_, glisse_ and appui_ carry the state between events, and FinGlissement
 * clears both flags on release, on a new press, on hiding and on destruction.
 */
#include "viewer/app/fenetre/arbre_cameras.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <utility>

TArbreCameras::TArbreCameras(QWidget* parent) : QTreeWidget(parent) {}

TArbreCameras::~TArbreCameras() {
  FinGlissement();
}

void TArbreCameras::QuandLigneLachee(std::function<void(const QPoint& ecran)> lachee) {
  lachee_ = std::move(lachee);
}

void TArbreCameras::FinGlissement() {
  // Override cursors form a stack in Qt, so one is popped only when Deplacement pushed one; a
  // second call changes nothing.
  if (glisse_) QGuiApplication::restoreOverrideCursor();
  glisse_ = false;
  appuye_ = false;
}

void TArbreCameras::Appui(const QMouseEvent& souris) {
  if (souris.button() == Qt::LeftButton && itemAt(souris.position().toPoint()) != nullptr) {
    appuye_ = true;
    appui_ = souris.position().toPoint();
  }
}

bool TArbreCameras::Deplacement(const QMouseEvent& souris) {
  if (appuye_ && !glisse_ && (souris.buttons() & Qt::LeftButton) != 0 &&
      (souris.position().toPoint() - appui_).manhattanLength() >=
          QApplication::startDragDistance()) {
    glisse_ = true;
    QGuiApplication::setOverrideCursor(Qt::DragMoveCursor);
  }
  return glisse_;
}

bool TArbreCameras::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      // A drag whose release never came (a box took the pointer meanwhile) ends here.
      FinGlissement();
      // The base class sees the press first, so the line is already chosen when the drag is armed.
      const bool traite = QTreeWidget::viewportEvent(event);
      Appui(*static_cast<QMouseEvent*>(event));
      return traite;
    }
    case QEvent::MouseMove:
      // While a line is dragged the lines under the pointer are not chosen.
      if (Deplacement(*static_cast<QMouseEvent*>(event))) return true;
      break;
    case QEvent::MouseButtonRelease: {
      const auto& souris = *static_cast<QMouseEvent*>(event);
      // Read before FinGlissement, which clears glisse_.
      const bool lache = glisse_ && souris.button() == Qt::LeftButton;
      if (souris.button() == Qt::LeftButton) FinGlissement();
      const QPoint ecran = souris.globalPosition().toPoint();
      const bool traite = QTreeWidget::viewportEvent(event);
      if (lache && lachee_) lachee_(ecran);
      return traite;
    }
    default:
      break;
  }
  return QTreeWidget::viewportEvent(event);
}

void TArbreCameras::hideEvent(QHideEvent* event) {
  FinGlissement();
  QTreeWidget::hideEvent(event);
}
