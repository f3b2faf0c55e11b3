// The viewer's application object: an exception that escapes an event handler is swallowed
// there, with no message, and the program goes on (an operator's screen must not close on a
// fault of one handler).
#pragma once

#include <QApplication>

class TApplicationViewer : public QApplication {
 public:
  TApplicationViewer(int& argc, char** argv) : QApplication(argc, argv) {}

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      return false;
    }
  }
};
