/*
 * Works out at start which kind of overlay the viewer draws, then answers lookups for single
 * cameras, ticket codes and devices. The record files are read from their beginning on each
 * lookup, one fixed-size record at a time, and nothing of them is kept here between calls.
 * ChargeIncrustations settles the family flags in EtatIncrustations and requests the windows; the
 * per-camera readers fill the caller's blocks and raise the CamerasAvec flags in the same object.
 * LitTableLeo has to run before CherchePresentationLeo can find a code, since the search looks
 * only at the table in memory.
 */
#include "viewer/core/overlay_data.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/etat_processus.h"
#include "suite/folders.h"
#include "suite/records/device.h"
#include "suite/records/till.h"
#include "viewer/core/site_construction.h"

using plat::text::FieldText;
using plat::text::Format;

TEtatIncrustations EtatIncrustations;
static const TInscriptionEtat InscriptionEtatIncrustations{EtatIncrustations};
TTableLeo TableLeo;
static const TInscriptionEtat InscriptionTableLeo{TableLeo};

namespace {

// Fields of packed records are passed by value: a reference to them may be misaligned.
int Borne(std::int32_t valeur, int minimum, int maximum) {
  // Counts come from files and bound loops over fixed arrays, so a damaged one is brought back
  // into range: with limits 0 and 500, -3 gives 0 and 900 gives 500.
  return valeur < minimum ? minimum : (valeur > maximum ? maximum : valeur);
}

// Records are read as raw blocks of exactly these sizes; a change of layout would shift every
// record after the first.
static_assert(sizeof(TParamCaisse) == 5116);
static_assert(sizeof(TParamAcces) == 5072);
static_assert(sizeof(TParamMesures) == 5072);

// Whether some register of a site's cash register file has the model; the reading stops at
// the first short record.
bool CaisseDeModele(const TModeleSites& sites, int site, std::int32_t modele) {
  TLecteurEnregistrements caisses(CheminFichierSite(sites, site, "caisses_v1.dat"));
  TParamCaisse caisse;
  while (caisses.Lit(caisse)) {
    if (caisse.Modele == modele) return true;
  }
  return false;
}

// Looks only at whether a first complete record can be read; its content plays no part.
bool UnEnregistrementEntier(const char* nomFichier, std::size_t taille) {
  TLecteurEnregistrements fichier(CheminFichierDonnees(nomFichier));
  auto tampon = std::make_unique<unsigned char[]>(taille);
  return fichier.Lit(tampon.get(), taille);
}

}  // namespace

void ChargeIncrustations(TModeleSites& sites, TCreateurFenetres createur) {
  auto cree = [createur](TFenetresIncrustation genre, int nombre) {
    if (createur != nullptr) createur(genre, nombre);
  };
  // The CamerasAvec flags are left alone here; only the family choice starts afresh.
  EtatIncrustations.IncrustLEO = EtatIncrustations.IncrustOMC = EtatIncrustations.IncrustAXC =
      EtatIncrustations.IncrustMES = 0;
  if (sites.ModeMulti) {
    LitSites(sites);
  } else if (sites.ModeZones) {
    LitZones(sites);
  } else {
    sites.NbSites = 1;
  }
  if (!sites.ModeZones) {
    const int nbSites = NbSitesParcourus(sites);
    for (int s = 0; s < nbSites && !EtatIncrustations.IncrustLEO; ++s) {
      if (CaisseDeModele(sites, s, kModeleCaisseLeo2)) EtatIncrustations.IncrustLEO = 1;
    }
    // A second pass over the sites, because LEO anywhere wins over OMC: with OMC at site 0 and LEO
    // at site 2, the first pass has already set IncrustLEO and this loop does not run.
    for (int s = 0; s < nbSites && !EtatIncrustations.IncrustLEO && !EtatIncrustations.IncrustOMC;
         ++s) {
      if (CaisseDeModele(sites, s, kModeleCaisseOmcPruvlan)) EtatIncrustations.IncrustOMC = 1;
    }
    // Keypads and measuring points are decided from the main data folder alone.
    if (!EtatIncrustations.IncrustLEO && !EtatIncrustations.IncrustOMC) {
      // Access control comes before measuring points: with a full record in both files, only
      // IncrustAXC is set.
      if (UnEnregistrementEntier("acces_v1.dat", sizeof(TParamAcces))) {
        EtatIncrustations.IncrustAXC = 1;
      } else if (UnEnregistrementEntier("mesures_v1.dat", sizeof(TParamMesures))) {
        EtatIncrustations.IncrustMES = 1;
      }
    }
    if (EtatIncrustations.IncrustLEO) cree(TFenetresIncrustation::Caisses, kNbFenetresIncrustation);
  }
  // This request does not depend on the family, so in ZONES mode, where the four flags stay 0, it
  // is the only one that can be made.
  if (!EtatIncrustations.ModeDirectX) cree(TFenetresIncrustation::MultiVue, kNbFenetresMultiVue);
  if (EtatIncrustations.IncrustMES) cree(TFenetresIncrustation::Mesures, kNbFenetresIncrustation);
  if (EtatIncrustations.IncrustAXC) cree(TFenetresIncrustation::Claviers, kNbFenetresIncrustation);
  if (EtatIncrustations.IncrustOMC)
    cree(TFenetresIncrustation::CaissesOMC, kNbFenetresIncrustation);
}

void LitCaissesCamera(const TModeleSites& sites, std::int32_t idCamera, BlocLEO& bloc, int site,
                      std::int32_t& codeOMC) {
  std::memset(&bloc, 0, sizeof bloc);
  codeOMC = 0;
  if (sites.ModeZones) return;
  TLecteurEnregistrements caisses(CheminFichierSite(sites, site, "caisses_v1.dat"));
  TParamCaisse caisse;
  // The room left is tested before reading, so a full block ends the scan without another record
  // being read.
  while (bloc.Nb < kNbMaxEntreesBloc && caisses.Lit(caisse)) {
    const int n = Borne(caisse.NbCameras, 0, kNbMaxCamerasListe);
    for (int i = 0; i < n; ++i) {
      // No break follows a match, so a register listing the camera twice gives two entries.
      if (caisse.Cameras[i] != static_cast<std::uint32_t>(idCamera)) continue;
      if (caisse.Modele == kModeleCaisseLeo2) {
        EtatIncrustations.CamerasAvecLEO = 1;
        // The block can fill up inside this inner loop, which the outer condition does not see
        // until the next record.
        if (bloc.Nb >= kNbMaxEntreesBloc) continue;
        TEntreeLEO& entree = bloc.Caisses[bloc.Nb];
        entree.CodeCaisse = caisse.CodeCaisse;
        CopieTexte(entree.LibelleCaisse, FieldText(caisse.Libelle).substr(0, 20));
        entree.OuvertureAuto = caisse.OuvertureAutomatique;
        ++bloc.Nb;
      } else if (caisse.Modele == kModeleCaisseOmcPruvlan) {
        // An OMC register does not count in Nb: its label goes to slot 0 and its code to codeOMC,
        // so the last one read is kept.
        CopieTexte(bloc.Caisses[0].LibelleCaisse, FieldText(caisse.Libelle).substr(0, 20));
        codeOMC = caisse.CodeCaisse;
        EtatIncrustations.CamerasAvecOMC = 1;
      }
    }
  }
}

void LitAccesCamera(const TModeleSites& sites, std::int32_t idCamera, BlocAXC& bloc, int site) {
  std::memset(&bloc, 0, sizeof bloc);
  if (sites.ModeZones) return;
  TLecteurEnregistrements fichier(CheminFichierSite(sites, site, "acces_v1.dat"));
  TParamAcces acces;
  while (bloc.Nb < kNbMaxEntreesBloc && fichier.Lit(acces)) {
    const int n = Borne(acces.NbCameras, 0, kNbMaxCamerasListe);
    // Nb is tested here too, since one record may name the camera several times and add an entry
    // each time.
    for (int i = 0; i < n && bloc.Nb < kNbMaxEntreesBloc; ++i) {
      if (acces.Cameras[i] != static_cast<std::uint32_t>(idCamera)) continue;
      EtatIncrustations.CamerasAvecAXC = 1;
      CopieTexte(bloc.Acces[bloc.Nb].Libelle, FieldText(acces.Libelle).substr(0, 20));
      ++bloc.Nb;
    }
  }
}

void LitMesuresCamera(const TModeleSites& sites, std::int32_t idCamera, std::int32_t& nbMesures,
                      int site) {
  nbMesures = 0;
  if (sites.ModeZones) return;
  TLecteurEnregistrements fichier(CheminFichierSite(sites, site, "mesures_v1.dat"));
  TParamMesures mesures;
  while (nbMesures == 0 && fichier.Lit(mesures)) {
    const int n = Borne(mesures.NbCameras, 0, kNbMaxCamerasListe);
    for (int i = 0; i < n; ++i) {
      if (mesures.Cameras[i] != static_cast<std::uint32_t>(idCamera)) continue;
      EtatIncrustations.CamerasAvecMES = 1;
      // A yes or no rather than a total: the first match ends both loops, so three records naming
      // the camera still give 1.
      nbMesures = 1;
      break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// LEO ticket presentation.

std::int32_t CouleurLettreLeo(char lettre) {
  switch (lettre) {
    case 'b':
    case 'B':
      // Blue 128, green 64, red 0, from the high byte down.
      return 0x804000;
    case 'j':
    case 'J':
      return 0x00FFFF;
    case 'r':
    case 'R':
      return 0x0000FF;
    case 'v':
    case 'V':
      return 0x008000;
    default:
      return 0;
  }
}

void LitTableLeo() {
  // Emptied before the file is opened, so a missing leo.ini leaves no entry in use.
  TableLeo.NbEntreesLeo = 0;
  std::ifstream f(plat::paths::Local(Dossiers.RepExe + "leo.ini"), std::ios::binary);
  if (!f) return;
  std::string ligne;
  if (!std::getline(f, ligne)) return;  // header
  while (TableLeo.NbEntreesLeo < kNbMaxEntreesLeo && std::getline(f, ligne)) {
    // The file is opened in binary, so the CR of a CR LF end is still there; left in place, it
    // would make a closing "OUI" in fields 3 to 5 compare unequal.
    ligne = ligne.substr(0, 499);
    while (!ligne.empty() && (ligne.back() == '\n' || ligne.back() == '\r')) ligne.pop_back();
    std::size_t tab = ligne.find('\t');
    // The code must fill positions 0 to 3 exactly; other lines are skipped and use up no entry.
    if (tab == std::string::npos || tab != 4) continue;
    TEntreeLeo& e = TableLeo.Entrees[TableLeo.NbEntreesLeo];
    // Fields absent from a short line must read as 0, even when the slot was filled by an earlier
    // load.
    std::memset(&e, 0, sizeof e);
    CopieTexte(e.Code, std::string_view(ligne).substr(0, 4));
    // With TABs between fields, "AB12", "r", "OUI", "", "OUI", "OUI" gives letter r, Gras 1, Barre
    // 0, Option3 1 and Option4 1.
    std::size_t debut = tab + 1;
    // Fields 2 to 5 end at a TAB; the last field of a line ends with the line.
    for (int champ = 2; champ <= 5 && debut <= ligne.size(); ++champ) {
      const std::size_t fin = ligne.find('\t', debut);
      const std::string valeur = ligne.substr(
          debut,
          std::min<std::size_t>((fin == std::string::npos ? ligne.size() : fin) - debut, 20));
      if (champ == 2) {
        if (!valeur.empty()) e.LettreCouleur = valeur[0];
      } else if (valeur == "OUI") {
        (champ == 3 ? e.Gras : champ == 4 ? e.Barre : e.Option3) = 1;
      }
      if (fin == std::string::npos) {
        // One past the end marks that the line ran out, which keeps the test of the sixth field
        // from running.
        debut = ligne.size() + 1;
        break;
      }
      debut = fin + 1;
    }
    // compare throws when its start lies beyond the text, hence the guard. Only three characters
    // are compared, so anything after "OUI" is ignored.
    if (debut <= ligne.size() && ligne.compare(debut, 3, "OUI") == 0) e.Option4 = 1;
    ++TableLeo.NbEntreesLeo;
  }
}

int CherchePresentationLeo(std::string_view code, TPresentationLeo& presentation) {
  presentation = TPresentationLeo{};
  const int nb = Borne(TableLeo.NbEntreesLeo, 0, kNbMaxEntreesLeo);
  for (int i = 0; i < nb; ++i) {
    const TEntreeLeo& e = TableLeo.Entrees[i];
    // Whole codes are compared: "AB1" does not find "AB12".
    if (code != std::string_view(e.Code)) continue;
    presentation.Couleur = CouleurLettreLeo(e.LettreCouleur);
    presentation.Gras = e.Gras;
    presentation.Barre = e.Barre;
    presentation.Option3 = e.Option3;
    presentation.Option4 = e.Option4;
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------

const char* NomPeripherique(std::uint32_t idPeripherique, std::int32_t numero) {
  // One buffer serves all calls, so the caller copies the text if it needs it longer, and calls
  // from different threads must not overlap.
  static std::string texte;
  texte.clear();
  TLecteurEnregistrements fichier(CheminFichierDonnees("peripheriques_v2.dat"));
  auto peripherique = std::make_unique<TParamPeripherique>();
  while (fichier.Lit(*peripherique)) {
    if (peripherique->IdPeripherique == idPeripherique) {
      // Label "Portail" with numero 3 gives "Portail (3)"; the first device with the id wins.
      texte = Format("%.30s (%d)", FieldText(peripherique->Libelle).c_str(), numero);
      break;
    }
  }
  return texte.c_str();
}
