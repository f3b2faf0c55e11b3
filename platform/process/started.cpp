/*
 * Starts programs and documents through the launcher and turns a failed start into a message box.
 * A child that starts is handed to ReapInBackground at once, so callers get no pid and must not
 * wait for it. On failure the errno of the start chooses the text, and Report shows it at once or
 * from the event loop.
 */
#include "platform/process/started.h"

#include <QCoreApplication>
#include <QTimer>
#include <cerrno>

#include "platform/dialogs/messagebox.h"
#include "platform/process/launcher.h"

namespace plat::process {

namespace {

void Report(const std::string& text, const std::string& caption, FailureReport when) {
  const unsigned flags = dialogs::MB_OK | dialogs::MB_ICONWARNING;
  if (when == FailureReport::Later && QCoreApplication::instance() != nullptr) {
    // The lambda copies the strings because it runs after this call has returned. Without an
    // application object there is no loop to run it, hence the immediate box below.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [text, caption, flags] { dialogs::ShowMessage(text, caption, flags); });
    return;
  }
  dialogs::ShowMessage(text, caption, flags);
}

}  // namespace

std::string StartFailureText(const std::string& path, int error) {
  // Paths built from a folder that ends with its separator carry a doubled one: shown once.
  std::string program;
  for (char c : path) {
    if (c == '/' && !program.empty() && program.back() == '/') continue;
    program.push_back(c);
  }
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "Programme introuvable :\r\n" + program;
    case EACCES:
    case EPERM:
      // The literal is split because a hex escape takes in every hex digit that follows, and the
      // "c" would be one.
      return "Programme non ex\xE9"
             "cutable :\r\n" +
             program;
    default:
      return "Impossible de lancer le programme :\r\n" + program + "\r\n(erreur " +
             std::to_string(error) + ")";
  }
}

bool StartReported(const std::vector<std::string>& argv, const std::string& caption,
                   FailureReport report) {
  const StartResult r = Start(argv);
  if (r.ok) {
    ReapInBackground(r.pid);
    return true;
  }
  Report(StartFailureText(argv.empty() ? std::string() : argv[0], r.error), caption, report);
  return false;
}

bool OpenReported(const std::string& path, const std::string& caption) {
  const StartResult r = OpenDocument(path);
  if (r.ok) {
    ReapInBackground(r.pid);
    return true;
  }
  // The box names the opener, not the document, since the opener is what failed to start.
  Report(StartFailureText(DocumentOpener(), r.error), caption, FailureReport::Now);
  return false;
}

}  // namespace plat::process
