/*
 * Searches the channel arrays of the recorders for a camera or a free entry, and builds the
 * storage folder of a camera. One search serves both cases, because a free channel is an entry
 * holding 0. Channel numbers handed out start at 1, and 0 means that nothing was found.
 */
#include "settings/common/records/channels.h"

#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "settings/common/records/recorder.h"

namespace {

// Brings the stored count into 0 to kNbMaxVoies, so that a bad record cannot send the search past
// the end of Voies.
int VoiesEnService(const TParamEnregistreur& e) {
  if (e.NbVoies < 0) return 0;
  return e.NbVoies > kNbMaxVoies ? kNbMaxVoies : e.NbVoies;
}

}  // namespace

namespace {

// The first channel in use whose entry holds the value, in each recorder of the table; a
// match in a later recorder replaces an earlier one.
void ChercheVoie(std::uint32_t valeur, std::uint32_t& idEnregistreur, std::int32_t& voie) {
  idEnregistreur = 0;
  voie = 0;
  for (int r = 0; r < NbEnregistreurs && r < kNbMaxEnregistreurs; ++r) {
    const TParamEnregistreur& e = ParamEnregistreurs[r];
    const int n = VoiesEnService(e);
    for (int v = 0; v < n; ++v) {
      if (e.Voies[v] == valeur) {
        idEnregistreur = e.IdEnregistreur;
        voie = v + 1;
        // Leaves only the channel loop; the search goes on with the next recorder.
        break;
      }
    }
  }
}

}  // namespace

void RechercheVoieCamera(std::uint32_t idCamera, std::uint32_t& idEnregistreur,
                         std::int32_t& voie) {
  ChercheVoie(idCamera, idEnregistreur, voie);
}

void PremiereVoieLibre(std::uint32_t& idEnregistreur, std::int32_t& voie) {
  ChercheVoie(0, idEnregistreur, voie);
}

// Looks in the first recorder only, and over the whole array, not just the channels in use.
std::int32_t VoieCamera(std::uint32_t idCamera) {
  for (int v = 0; v < kNbMaxVoies; ++v) {
    if (ParamEnregistreurs[0].Voies[v] == idCamera) return v + 1;
  }
  return 0;
}

// Swaps the last sub-folder for the new label in lower case: "d:\stock\cam 1" with labels "CAM 1"
// and "Hall" gives "d:\stock\hall". An empty old folder starts from the recorder's own.
std::string CheminStockageCamera(int /*indexCamera*/, int indexEnregistreur, std::int32_t /*voie*/,
                                 const std::string& ancienRep, const std::string& ancienLibelle,
                                 const std::string& nouveauLibelle) {
  const std::string ancien = plat::text::LowerCase(plat::text::Trim(ancienLibelle));
  const std::string nouveau = plat::text::LowerCase(plat::text::Trim(nouveauLibelle));
  std::string racine = ancienRep;
  // The folder ends with the sub-folder named after the old label: drop it and its separator.
  if (!ancien.empty() && ancienRep.size() >= ancien.size() &&
      ancienRep.compare(ancienRep.size() - ancien.size(), ancien.size(), ancien) == 0) {
    // Here the folder has 14 characters and the label 5, so garde is 9 and the root keeps 8,
    // without the separator.
    const std::size_t garde = ancienRep.size() - ancien.size();
    racine = ancienRep.substr(0, garde > 0 ? garde - 1 : 0);
  }
  if (racine.empty()) {
    if (indexEnregistreur >= 0 && indexEnregistreur < kNbMaxEnregistreurs) {
      racine = plat::text::FieldText(ParamEnregistreurs[indexEnregistreur].RepStockage);
    } else {
      racine = "c:\\stockage";
    }
  }
  if (racine.empty() || racine.back() != '\\') racine += '\\';
  return racine + nouveau;
}
