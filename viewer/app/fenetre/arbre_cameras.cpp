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
  if (glisse_) QGuiApplication::restoreOverrideCursor();
  glisse_ = false;
  appuye_ = false;
}

void TArbreCameras::mousePressEvent(QMouseEvent* event) {
  // A drag whose release never came (a box took the pointer meanwhile) ends here.
  FinGlissement();
  QTreeWidget::mousePressEvent(event);
  if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint()) != nullptr) {
    appuye_ = true;
    appui_ = event->position().toPoint();
  }
}

void TArbreCameras::mouseMoveEvent(QMouseEvent* event) {
  if (appuye_ && !glisse_ && (event->buttons() & Qt::LeftButton) != 0 &&
      (event->position().toPoint() - appui_).manhattanLength() >=
          QApplication::startDragDistance()) {
    glisse_ = true;
    QGuiApplication::setOverrideCursor(Qt::DragMoveCursor);
  }
  // While a line is dragged the lines under the pointer are not chosen.
  if (glisse_) return;
  QTreeWidget::mouseMoveEvent(event);
}

void TArbreCameras::mouseReleaseEvent(QMouseEvent* event) {
  const bool lache = glisse_ && event->button() == Qt::LeftButton;
  if (event->button() == Qt::LeftButton) FinGlissement();
  QTreeWidget::mouseReleaseEvent(event);
  if (lache && lachee_) lachee_(event->globalPosition().toPoint());
}

void TArbreCameras::hideEvent(QHideEvent* event) {
  FinGlissement();
  QTreeWidget::hideEvent(event);
}
