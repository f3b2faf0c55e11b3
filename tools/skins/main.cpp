// kp9_skins: writes the pictures of the viewer's Skins folder (tools/skins/skins_pictures.h).
//
//   kp9_skins [--replace] FOLDER
//       draws every picture into FOLDER (made when missing); a picture already there is kept
//       (an installer's own logo stays), unless --replace is given.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/skins/skins_pictures.h"

int main(int argc, char** argv) {
  // The picture writers are plugins, found through the application's library paths.
  QCoreApplication app(argc, argv);
  bool replace = false;
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--replace") == 0) {
      replace = true;
    } else if (folder.empty()) {
      folder = argv[i];
    } else {
      folder.clear();
      break;
    }
  }
  if (folder.empty()) {
    std::fprintf(stderr, "usage: kp9_skins [--replace] FOLDER\n");
    return 2;
  }
  std::string error;
  if (!skins::WritePictures(folder, replace, error)) {
    std::fprintf(stderr, "kp9_skins: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
