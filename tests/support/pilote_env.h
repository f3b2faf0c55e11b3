// The environment of a program the test driver (tests/support/pilote) is preloaded into.
#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace testing_support {

// The driver library preloaded, the folder of its commands and the program file it acts in
// (the programs that one starts inherit the preload and leave the driver idle); the sanitizer
// told the preload comes first, and no leak report at the end.
inline void PrechargePilote(QProcessEnvironment& env, const QString& bibliotheque,
                            const QString& dossier, const QString& programme) {
  env.insert("LD_PRELOAD", bibliotheque);
  env.insert("KP_PILOTE_DOSSIER", dossier);
  env.insert("KP_PILOTE_PROGRAMME", programme);
  const QString asan = env.value("ASAN_OPTIONS");
  env.insert("ASAN_OPTIONS",
             (asan.isEmpty() ? "" : asan + ":") + "verify_asan_link_order=0:detect_leaks=0");
}

}  // namespace testing_support
