/*
 * Holds the map table in memory and ties it to the shared record code through one descriptor,
 * which the load, save, sort and lookup calls pass on. InitNouveauPlan prepares a slot with the
 * next id and a default name not yet taken, but leaves NbPlans and the file to the caller.
 */
#include "settings/common/records/map.h"

#include <cstring>
#include <string>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"

using plat::text::CopyField;
using plat::text::FieldText;

TParamPlan ParamPlans[kNbMaxPlans];
std::int32_t NbPlans = 0;

TTypeEnregistrement TypePlans = {
    .NomFichier = "plans_v1.dat",
    .Taille = sizeof(TParamPlan),
    .Capacite = kNbMaxPlans,
    .Table = ParamPlans,
    .Nombre = &NbPlans,
    .OffsetId = offsetof(TParamPlan, IdPlan),
    .NomChargeur = "ChargeParametresPlans",
    .NomSauveur = "SauveParametresPlans",
    .Controle = ControlePlan,
    .Cle = TCleTri::Libelle,
    .OffsetCle = offsetof(TParamPlan, Libelle),
    .TailleCle = sizeof(TParamPlan::Libelle),
    .TriPropre = nullptr,
    .IdPositifSeulement = false,
    .ErreursSousNom = false,
    .MessageException = "erreur : ChargeParametresPlans",
    .SansEnregistrement = nullptr,
    .ApresEcriture = nullptr,
    .ErreurOuverture = 0,
};

bool ChargeParametresPlans() {
  return ChargeTable(TypePlans);
}
bool SauveParametresPlans() {
  return SauveTable(TypePlans);
}
void TriPlans() {
  TriTable(TypePlans);
}
int IndexPlan(std::uint32_t id) {
  return IndexTable(TypePlans, id);
}
std::int32_t MaxIdPlans() {
  return MaxIdTable(TypePlans);
}

// Maps have no value to bring into range; false reports that nothing was changed, as in
// ControleCamera.
bool ControlePlan(int /*index*/) {
  return false;
}

std::int32_t InitNouveauPlan(int index) {
  if (index < 0 || index >= kNbMaxPlans) return 0;
  TParamPlan& p = ParamPlans[index];
  // Clearing the slot first empties its old name, so a slot that held "PLAN 1" does not block that
  // name for itself.
  std::memset(&p, 0, sizeof p);
  const std::int32_t id = MaxIdPlans() + 1;
  p.IdPlan = static_cast<std::uint32_t>(id);
  // Map names must be unique without regard to case (the map page refuses a duplicate), so
  // the default name avoids those too.
  const int nombre = NbPlans < kNbMaxPlans ? NbPlans : kNbMaxPlans;
  std::string nom;
  // Stops at the first free number: if "Plan 1" exists, n = 1 is refused and the map becomes "PLAN
  // 2".
  for (int n = 1;; ++n) {
    nom = plat::text::Format("PLAN %d", n);
    bool pris = false;
    for (int k = 0; k < nombre && !pris; ++k) {
      pris = plat::text::CompareAsciiFold(FieldText(ParamPlans[k].Libelle), nom) == 0;
    }
    if (!pris) break;
  }
  CopyField(p.Libelle, nom, 20);
  p.NbCameras = 0;
  return id;
}
