// The installation of the viewer's four-camera process tests: one recorder on 127.0.0.1 with
// four H.264 cameras, each painting its own colour, shown in the saved four-tile screen.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text/format.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/viewer/core/sites_fixture.h"

namespace quatre_cameras {

struct CameraDemo {
  const char* nom;
  std::uint32_t id;
  std::uint32_t couleur;  // 0xRRGGBB of its picture
};
inline constexpr CameraDemo kCameras[] = {
    {"Entree", 101, 0x2060C0},
    {"Parking", 102, 0xE08020},
    {"Quai", 103, 0x30B040},
    {"Caisse", 104, 0xC030A0},
};

// The recorder record: 127.0.0.1 with its video port, the four cameras on its channels,
// anonymous sessions accepted.
inline testing_support::Bytes OctetsEnregistreur(int portEnregistreur) {
  testing_support::Bytes enregistreur(sites_test::kTailleEnregistreur);
  enregistreur.U32(4, 1)
      .Text(8, sites_test::kEnregistreurDistant)
      .I32(79, 4)
      .I32(2747, portEnregistreur);
  for (int i = 0; i < 4; ++i) enregistreur.U32(83 + 4 * i, kCameras[i].id);
  enregistreur.U8(2832, 1);  // anonymous connections accepted
  return enregistreur;
}

// The four cameras' records (H.264).
inline std::string OctetsCameras() {
  std::string cameras;
  for (const CameraDemo& c : kCameras) {
    sites_test::Camera camera;
    camera.id = static_cast<std::int32_t>(c.id);
    camera.libelle = c.nom;
    camera.codec = 2;
    cameras += sites_test::OctetsCamera(camera);
  }
  return cameras;
}

// The recorder record, the cameras, the ordinary display and no network question, and the
// saved screen of four tiles holding the four cameras.
inline void EcritInstallation(testing_support::TempInstallation& inst, int portEnregistreur) {
  inst.WriteFile("DONNEES/enregistreurs_v1.dat", OctetsEnregistreur(portEnregistreur).str());
  inst.WriteFile("DONNEES/cameras_v1.dat", OctetsCameras());
  inst.WriteFile("kp9_directx.ini", "0");
  inst.WriteFile("DONNEES/reseau.adsl", "0");
  std::string ecran = "1\r\n1\r\n0\r\n0\r\n0\r\n20\r\n3\r\n3\r\n2\r\n";
  for (const CameraDemo& c : kCameras) ecran += plat::text::Format(":%u\r\n", c.id);
  inst.WriteFile("DONNEES/all_visu.ini", ecran);
}

}  // namespace quatre_cameras
