/*
 * Keeps the users table in memory: loading, saving, sorting and id lookup go through one
 * descriptor, while the rest of the code creates users and maintains their per-camera rights. A
 * new user takes its id from the table's highest and its login from a search of the counted
 * records. The first user is the administrator and receives the known cameras at once; cameras
 * added or removed later are passed on by the last two functions. These edits change memory only,
 * so the caller has to save.
 */
#include "suite/records/user.h"

#include <cstring>
#include <string>

#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/passwords.h"
#include "suite/records/camera.h"

using plat::text::CopyField;
using plat::text::FieldText;

TTableUtilisateurs TableUtilisateurs;

TTableUtilisateurs::TTableUtilisateurs()
    : TypeUtilisateurs{
          .NomFichier = "utilisateurs_v1.dat",
          .Taille = sizeof(TParamUtilisateur),
          .Capacite = kNbMaxUtilisateurs,
          .Table = ParamUtilisateurs,
          .Nombre = &NbUtilisateurs,
          .OffsetId = offsetof(TParamUtilisateur, IdUtilisateur),
          .NomChargeur = "ChargeParametresUtilisateurs",
          .NomSauveur = "SauveParametresUtilisateurs",
          .Controle = ControleUtilisateur,
          .Cle = TCleTri::Libelle,
          .OffsetCle = offsetof(TParamUtilisateur, Login),
          .TailleCle = sizeof(TParamUtilisateur::Login),
          .TriPropre = nullptr,
          .IdPositifSeulement = false,
          .ErreursSousNom = false,
          .MessageException = "erreur : chargement param\xE8tres utilisateurs",
          .SansEnregistrement = nullptr,
          .ApresEcriture = nullptr,
          .ErreurOuverture = 0,
      } {}

bool ChargeParametresUtilisateurs() {
  return ChargeTable(TableUtilisateurs.TypeUtilisateurs);
}
bool SauveParametresUtilisateurs() {
  return SauveTable(TableUtilisateurs.TypeUtilisateurs);
}
void TriUtilisateurs() {
  TriTable(TableUtilisateurs.TypeUtilisateurs);
}
int IndexUtilisateur(std::uint32_t id) {
  return IndexTable(TableUtilisateurs.TypeUtilisateurs, id);
}
std::int32_t MaxIdUtilisateurs() {
  return MaxIdTable(TableUtilisateurs.TypeUtilisateurs);
}

// Never reports a change: user records are kept exactly as loaded.
bool ControleUtilisateur(int /*index*/) {
  return false;
}

namespace {

// Leaves the recording and preset rights as the entry had them, so they are off in a cleared
// entry.
void DonneDroits(TDroitCamera& droit, std::uint32_t idCamera) {
  droit.IdCamera = idCamera;
  droit.Live = 1;
  droit.Lecture = 1;
  droit.Ptz = 1;
  droit.Son = 1;
}

}  // namespace

// Does not raise NbUtilisateurs; the caller counts the record afterwards. An index out of range
// gives 0.
std::int32_t InitNouvelUtilisateur(int index) {
  if (index < 0 || index >= kNbMaxUtilisateurs) return 0;
  TParamUtilisateur& u = TableUtilisateurs.ParamUtilisateurs[index];
  // Clears whatever the slot held before, including old rights, so the fields not set below are
  // zero.
  std::memset(&u, 0, sizeof u);
  const std::int32_t id = MaxIdUtilisateurs() + 1;
  u.IdUtilisateur = static_cast<std::uint32_t>(id);
  u.Quitter = 1;
  u.MontrerAlarmes = 0;
  if (TableUtilisateurs.NbUtilisateurs == 0) {
    u.Administrer = 1;
    // Must come after the memset, which would wipe the rights.
    DonneDroitsToutesCameras(index);
    CopyField(u.Login, "administrateur");
  } else {
    u.Administrer = 0;
    std::string login;
    // Takes the lowest free number: with UTIL_1 and UTIL_3 in use the new login is UTIL_2. The
    // loop ends because n users can occupy at most n of these names.
    for (int n = 1;; ++n) {
      login = plat::text::Format("UTIL_%d", n);
      bool pris = false;
      for (int k = 0; k < TableUtilisateurs.NbUtilisateurs && !pris; ++k) {
        pris = FieldText(TableUtilisateurs.ParamUtilisateurs[k].Login) == login;
      }
      if (!pris) break;
    }
    CopyField(u.Login, login);
  }
  u.InterfaceWeb = 0;
  char clair[kTailleChampMotDePasse] = {};
  CopyField(clair, Dossiers.MotDePasseUtilisateurDefaut, kTailleChampMotDePasse - 1);
  ChiffreMotDePasse(clair, u.MotDePasse);
  // Set together with the scrambled password above, since the flag tells which form the field
  // holds.
  u.MotDePasseChiffre = 1;
  return id;
}

// Writes camera k into entry k from the start of the list, replacing what was there; entries past
// the camera count are not cleared.
void DonneDroitsToutesCameras(int index) {
  if (index < 0 || index >= kNbMaxUtilisateurs) return;
  TParamUtilisateur& u = TableUtilisateurs.ParamUtilisateurs[index];
  for (int k = 0; k < TableCameras.NbCameras && k < kNbMaxDroitsCameras; ++k) {
    DonneDroits(u.DroitsCameras[k],
                static_cast<std::uint32_t>(TableCameras.ParamCameras[k].IdCamera));
  }
}

void RetireCameraDroits(std::uint32_t idCamera) {
  // Id 0 marks a free entry, not a camera.
  if (idCamera == 0) return;
  // Goes through all the slots, not just the counted ones.
  for (TParamUtilisateur& u : TableUtilisateurs.ParamUtilisateurs) {
    TDroitCamera* droits = u.DroitsCameras;
    int garde = 0;
    for (int k = 0; k < kNbMaxDroitsCameras; ++k) {
      if (droits[k].IdCamera == idCamera) continue;
      // Removing 7 from 5, 7, 9 moves 9 to entry 1; the free entries shift down too, garde ends at
      // 99 and the last entry is cleared.
      if (garde != k) std::memcpy(&droits[garde], &droits[k], sizeof(TDroitCamera));
      ++garde;
    }
    // The list stays packed: the freed places at its end are empty entries.
    if (garde < kNbMaxDroitsCameras) {
      std::memset(&droits[garde], 0, sizeof(TDroitCamera) * (kNbMaxDroitsCameras - garde));
    }
  }
}

void AjouteCameraDroitsAdministrateurs(std::uint32_t idCamera) {
  for (int i = 0; i < TableUtilisateurs.NbUtilisateurs && i < kNbMaxUtilisateurs; ++i) {
    TParamUtilisateur& u = TableUtilisateurs.ParamUtilisateurs[i];
    if (u.Administrer == 0) continue;
    for (TDroitCamera& droit : u.DroitsCameras) {
      // A full list has no free entry, and that administrator is then left unchanged.
      if (droit.IdCamera == 0) {
        DonneDroits(droit, idCamera);
        break;
      }
    }
  }
}
