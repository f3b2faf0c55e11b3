#include "viewer/app/parler/parler.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "viewer/app/vues/vue_tuiles.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/core/sous_verrou.h"
#include "viewer/live/th_parler.h"

using plat::text::Format;

namespace {

// One line of at most 300 characters (the rest of a longer line is read as the next one);
// false at the end of the file.
bool LitLigne(std::FILE* f, std::string& ligne) {
  char tampon[301];
  if (std::fgets(tampon, sizeof tampon, f) == nullptr) return false;
  ligne = tampon;
  return true;
}

// From start to the line feed, at most n characters; false without a line feed. A carriage
// return before the line feed is not part of the text.
bool JusquaFinDeLigne(const std::string& ligne, std::size_t debut, std::size_t n, std::string& sortie) {
  const std::size_t lf = ligne.find('\n', debut);
  if (lf == std::string::npos) return false;
  std::size_t fin = lf;
  if (fin > debut && ligne[fin - 1] == '\r') --fin;
  sortie = ligne.substr(debut, std::min(fin - debut, n));
  return true;
}

}  // namespace

std::string CheminParlerModele(const std::string& dossierDevices, int modele) {
  if (modele < 0) return {};
  std::FILE* f = std::fopen(
      plat::paths::Local(Format("%.200s\\%.30s", dossierDevices.c_str(), "modeles.lst")).c_str(), "r");
  if (f == nullptr) return {};
  std::string ligne;
  bool trouve = false;
  for (int i = 0; LitLigne(f, ligne); ++i) {
    if (i == modele) {
      trouve = true;
      break;
    }
  }
  std::fclose(f);
  if (!trouve) return {};
  const std::size_t pv = ligne.find(';');
  std::string pilote;
  if (pv == std::string::npos || !JusquaFinDeLigne(ligne, pv + 1, 80, pilote)) return {};
  // The driver's name is a plain file name of the folder.
  if (pilote.empty() || pilote.find_first_of("/\\") != std::string::npos || pilote == "..") return {};
  f = std::fopen(plat::paths::Local(Format("%.200s\\%.80s", dossierDevices.c_str(), pilote.c_str())).c_str(),
                 "r");
  if (f == nullptr) return {};
  std::string chemin;
  static constexpr std::string_view kCle = "#CGI_PARLER:";
  while (LitLigne(f, ligne)) {
    const std::size_t p = ligne.find(kCle);
    if (p == std::string::npos) continue;
    if (!JusquaFinDeLigne(ligne, p + kCle.size(), 100, chemin)) chemin.clear();
    break;
  }
  std::fclose(f);
  // The path goes into a request line: a control character would end it early.
  for (unsigned char c : chemin) {
    if (c < 0x20) return {};
  }
  return chemin;
}

void MenuParlerClick(TJeuVoies& voies, const TModeleSites& sites, TVueTuiles& tuiles,
                     std::int32_t tuile) {
  if (tuile < 0 || tuile >= sites.NbTuiles || tuile >= kNbTuilesMax) {
    tuiles.CocheParler(false);
    // A menu that says off never leaves the microphone streaming.
    if (VerrouParler() == 0) {
      DemandeParler.Actif = 0;
      LibereParler();
      SignaleParler();
    }
    return;
  }
  const std::string camera = voies.NomCamera(tuile);
  const bool allume = !tuiles.ParlerCoche();
  auto enregistrement = std::make_unique<TParamCamera>();
  std::string chemin;
  if (allume) {
    std::FILE* f = std::fopen(
        plat::paths::Local(Format("%.200s\\cameras_v1.dat", Dossiers.RepDonnees.c_str())).c_str(),
        "rb");
    if (f == nullptr) return;
    bool trouve = false;
    while (std::fread(enregistrement.get(), sizeof(TParamCamera), 1, f) == 1) {
      if (camera == std::string(enregistrement->Libelle,
                                strnlen(enregistrement->Libelle, sizeof enregistrement->Libelle))) {
        trouve = true;
        break;
      }
    }
    std::fclose(f);
    if (!trouve) return;
    chemin = CheminParlerModele(Dossiers.RepDevices, enregistrement->Modele);
    if (chemin.empty()) return;
  }
  tuiles.CocheParler(allume);
  tuiles.LibelleParler(Format("Parler \xE0 %.20s", camera.c_str()));
  if (VerrouParler() != 0) return;
  if (!allume) {
    DemandeParler.Actif = 0;
  } else {
    DemandeParler.Actif = 1;
    CopieTexte(DemandeParler.Hote, Format("%.20s", enregistrement->AdresseIp));
    DemandeParler.Port = enregistrement->PortHttp;
    DemandeParler.Identifiants = Format("%.20s:%.20s", enregistrement->Login, enregistrement->MotDePasse);
    DemandeParler.Chemin = chemin;
  }
  LibereParler();
  SignaleParler();
}

void InstalleParler(TJeuVoies& voies, const TModeleSites& sites, QObject& fenetre,
                    TVueTuiles& tuiles, std::function<std::int32_t()> tuileChoisie) {
  tuiles.QuandParler(&fenetre, [&voies, &sites, &tuiles, tuileChoisie = std::move(tuileChoisie)] {
    MenuParlerClick(voies, sites, tuiles, tuileChoisie());
  });
}
