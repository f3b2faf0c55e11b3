// The users file of an installation, written record by record as the settings program writes
// it: login, password (stored the way the programs store it), the right to stop the viewer, the
// automatic login and the cameras the user may watch live.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "suite/passwords.h"
#include "tests/support/bytes.h"

namespace viewer_app_test {

struct Utilisateur {
  std::string login, motDePasse;
  bool quitter = false, automatique = false;
  std::vector<std::uint32_t> camerasLive{};
};

inline std::string OctetsUtilisateur(std::uint32_t id, const Utilisateur& u) {
  testing_support::Bytes b(7873);
  char clair[21] = {};
  std::strncpy(clair, u.motDePasse.c_str(), 20);
  char chiffre[21];
  ChiffreMotDePasse(clair, chiffre);
  b.U32(4, id).Text(8, u.login).Text(39, std::string(chiffre, 21)).U8(70, u.quitter);
  b.U8(2877, 1).U8(2882, u.automatique);
  for (std::size_t i = 0; i < u.camerasLive.size(); ++i)
    b.U32(73 + 28 * i, u.camerasLive[i]).U8(77 + 28 * i, 1);
  return b.str();
}

inline std::string OctetsUtilisateurs(const std::vector<Utilisateur>& us) {
  std::string s;
  for (std::size_t i = 0; i < us.size(); ++i)
    s += OctetsUtilisateur(static_cast<std::uint32_t>(i + 1), us[i]);
  return s;
}

}  // namespace viewer_app_test
