/*
 * Keeps the single monitoring record with its predefined screens, and holds the rules for editing
 * a screen's cells. The descriptor filled by the constructor gives the shared record functions
 * three hooks: ControleMonitoring to repair a record, TriEcrans to sort its screens and
 * MonitoringParDefaut to build a record when there is none. The cell functions work on an array of
 * 16 cells supplied by the caller, and nothing reaches a screen until StockeEcran copies that
 * array in. Screens are sorted by label, so they should be found again by id after a sort.
 */
#include "suite/records/monitoring.h"

#include <cstring>
#include <string>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"

using plat::text::CopyField;
using plat::text::FieldText;

namespace {

// The stored screen count, taken within its bounds so that a bad value never walks past
// the 100 screens.
int NbEcransDe(const TParamMonitoring& m) {
  if (m.NbEcrans < 0) return 0;
  if (m.NbEcrans > kNbMaxEcrans) return kNbMaxEcrans;
  return m.NbEcrans;
}

// Takes the record as a parameter so that ControleMonitoring can number the screens of the record
// it is checking.
std::int32_t MaxIdEcransDe(const TParamMonitoring& m) {
  return MaxIdBlocs(m.Ecrans, sizeof(TParamEcran), NbEcransDe(m), offsetof(TParamEcran, IdEcran));
}

// Sets only the id itself and lets the load-time check supply the rest: a zero Reglage, for
// instance, is below 5 and becomes 10. That correction also sets ConfigModifiee.
void MonitoringParDefaut() {
  TableMonitorings.ParamMonitorings[0].IdMonitoring =
      static_cast<std::uint32_t>(MaxIdMonitorings() + 1);
  ControleMonitoring(0);
}

}  // namespace

TTableMonitorings TableMonitorings;

// Records have no sort key of their own (TCleTri::Aucune); TriPropre sorts the screens inside them
// instead. The descriptor points at this object's array and count, so the object must stay where
// it is.
TTableMonitorings::TTableMonitorings()
    : TypeMonitorings{
          .NomFichier = "monitorings_v1.dat",
          .Taille = sizeof(TParamMonitoring),
          .Capacite = kNbMaxMonitorings,
          .Table = ParamMonitorings,
          .Nombre = &NbMonitorings,
          .OffsetId = offsetof(TParamMonitoring, IdMonitoring),
          .NomChargeur = "ChargeParametresMonitoring",
          .NomSauveur = "SauveParametresMonitorings",
          .Controle = ControleMonitoring,
          .Cle = TCleTri::Aucune,
          .OffsetCle = 0,
          .TailleCle = 0,
          .TriPropre = TriEcrans,
          .IdPositifSeulement = false,
          .ErreursSousNom = true,
          .MessageException = nullptr,
          .SansEnregistrement = MonitoringParDefaut,
          .ApresEcriture = nullptr,
          .ErreurOuverture = 0,
      } {}

bool ChargeParametresMonitoring() {
  return ChargeTable(TableMonitorings.TypeMonitorings);
}
bool SauveParametresMonitorings() {
  return SauveTable(TableMonitorings.TypeMonitorings);
}
int IndexMonitoring(std::uint32_t id) {
  return IndexTable(TableMonitorings.TypeMonitorings, id);
}
std::int32_t MaxIdMonitorings() {
  return MaxIdTable(TableMonitorings.TypeMonitorings);
}

// Repairs the record in place and returns true when a correction other than a screen id was made.
bool ControleMonitoring(int index) {
  if (index < 0 || index >= kNbMaxMonitorings) return false;
  TParamMonitoring& m = TableMonitorings.ParamMonitorings[index];
  bool change = false;
  // Read as signed, so 0 and values from 2^31 up both count as a missing id.
  if (static_cast<std::int32_t>(m.IdMonitoring) < 1) {
    m.IdMonitoring = static_cast<std::uint32_t>(MaxIdMonitorings() + 1);
    change = true;
  }
  // The count has to be bounded before the screen loop, which uses it directly as its limit.
  if (m.NbEcrans < 0) {
    m.NbEcrans = 0;
    change = true;
  } else if (m.NbEcrans > kNbMaxEcrans) {
    m.NbEcrans = kNbMaxEcrans;
    change = true;
  }
  // Screens without an id get fresh ones, each above every id given so far; this alone does
  // not mark the configuration modified.
  for (int j = 0; j < m.NbEcrans; ++j) {
    TParamEcran& e = m.Ecrans[j];
    if (static_cast<std::int32_t>(e.IdEcran) < 1) {
      // The largest id is searched again for each screen, so two missing ids never get the same
      // number: ids 0, 7, 0 become 8, 7, 9.
      e.IdEcran = static_cast<std::uint32_t>(MaxIdEcransDe(m) + 1);
    }
  }
  // The two ends differ: a value that is too small goes back to the default, so 4 becomes 10,
  // while one that is too large is cut to the limit, so 301 becomes 300.
  if (m.Reglage < 5) {
    m.Reglage = 10;
    change = true;
  } else if (m.Reglage > 300) {
    m.Reglage = 300;
    change = true;
  }
  // The |= form runs all three calls even when change is already true; a short-circuit || would
  // skip the later ports.
  change |= BornePort(&m.Port1, 6000);
  change |= BornePort(&m.Port2, 6001);
  change |= BornePort(&m.Port3, 8001);
  if (change) ConfigModifiee = true;
  return change;
}

// Whole screens move, ids and cells included, so an index from IndexEcran does not hold across
// this call.
void TriEcrans() {
  int nombre = TableMonitorings.NbMonitorings;
  if (nombre < 0) nombre = 0;
  if (nombre > kNbMaxMonitorings) nombre = kNbMaxMonitorings;
  for (int i = 0; i < nombre; ++i) {
    TParamMonitoring& m = TableMonitorings.ParamMonitorings[i];
    TriBlocs(m.Ecrans, sizeof(TParamEcran), NbEcransDe(m), TCleTri::Libelle,
             offsetof(TParamEcran, Libelle), sizeof(TParamEcran::Libelle));
  }
}

int IndexEcran(std::uint32_t idEcran) {
  const TParamMonitoring& m = TableMonitorings.ParamMonitorings[0];
  return IndexBlocs(m.Ecrans, sizeof(TParamEcran), NbEcransDe(m), offsetof(TParamEcran, IdEcran),
                    idEcran);
}

std::int32_t MaxIdEcrans() {
  return MaxIdEcransDe(TableMonitorings.ParamMonitorings[0]);
}

std::int32_t InitNouvelEcran(int monitoring, int ecran) {
  if (monitoring < 0 || monitoring >= kNbMaxMonitorings) return 0;
  if (ecran < 0 || ecran >= kNbMaxEcrans) return 0;
  TParamMonitoring& m = TableMonitorings.ParamMonitorings[monitoring];
  TParamEcran& e = m.Ecrans[ecran];
  std::memset(&e, 0, sizeof e);
  const int nombre = NbEcransDe(m);
  std::string libelle;
  // At most 100 labels are compared, so a free number is found by n = 101.
  for (int n = 1;; ++n) {
    libelle = plat::text::Format("ECRAN %d", n);
    bool pris = false;
    // Compared like every label of the store: the screen page refuses labels that differ
    // only in the case of their letters.
    for (int k = 0; k < nombre && !pris; ++k) {
      pris = plat::text::CompareAsciiFold(FieldText(m.Ecrans[k].Libelle), libelle) == 0;
    }
    if (!pris) break;
  }
  CopyField(e.Libelle, libelle, kLongueurLibelleEcran);
  e.Disposition = 0;
  // MaxIdEcrans reads record 0, which is the same record as m because monitoring can only be 0
  // while kNbMaxMonitorings is 1.
  const std::int32_t id = MaxIdEcrans() + 1;
  e.IdEcran = static_cast<std::uint32_t>(id);
  return id;
}

int NbTuilesDisposition(std::int32_t disposition) {
  // Indexed by layout code: code 0 shows 16 tiles, code 3 shows 7 and code 12 shows 2. A new
  // layout needs its entry here and a larger kNbDispositionsEcran.
  static constexpr int kTuiles[kNbDispositionsEcran] = {16, 9, 4, 7, 6, 1, 13, 8, 2, 3, 8, 1, 2};
  if (disposition < 0 || disposition >= kNbDispositionsEcran) return 0;
  return kTuiles[disposition];
}

// A camera is recognised by recorder id and camera id together, since the same camera id under
// another recorder is a different camera. The target's map id is cleared to keep a cell from
// showing both.
void PlaceCameraCellule(TCelluleEcran (&cellules)[kNbCellulesEcran], int cellule,
                        std::uint32_t idEnregistreur, std::uint32_t idCamera) {
  if (cellule < 0 || cellule >= kNbCellulesEcran) return;
  for (int k = 0; k < kNbCellulesEcran; ++k) {
    TCelluleEcran& c = cellules[k];
    if (k != cellule && c.IdEnregistreur == idEnregistreur && c.IdCamera == idCamera) {
      c.IdEnregistreur = 0;
      c.IdCamera = 0;
    }
  }
  cellules[cellule].IdEnregistreur = idEnregistreur;
  cellules[cellule].IdCamera = idCamera;
  cellules[cellule].IdPlan = 0;
}

// Only the map id of the other cells is cleared, so their cameras stay. An idPlan of 0 leaves the
// target empty and the screen without a map.
void PlacePlanCellule(TCelluleEcran (&cellules)[kNbCellulesEcran], int cellule,
                      std::uint32_t idPlan) {
  if (cellule < 0 || cellule >= kNbCellulesEcran) return;
  for (int k = 0; k < kNbCellulesEcran; ++k) {
    if (k != cellule && cellules[k].IdPlan != 0) cellules[k].IdPlan = 0;
  }
  cellules[cellule].IdEnregistreur = 0;
  cellules[cellule].IdCamera = 0;
  cellules[cellule].IdPlan = idPlan;
}

void VideCellule(TCelluleEcran (&cellules)[kNbCellulesEcran], int cellule) {
  if (cellule < 0 || cellule >= kNbCellulesEcran) return;
  cellules[cellule].IdEnregistreur = 0;
  cellules[cellule].IdCamera = 0;
  cellules[cellule].IdPlan = 0;
}

void StockeEcran(TParamEcran& ecran, std::string_view libelle, std::int32_t disposition,
                 const TCelluleEcran (&cellules)[kNbCellulesEcran]) {
  CopyField(ecran.Libelle, libelle, kLongueurLibelleEcran);
  ecran.Disposition = disposition;
  // Copies all 16 cells, including those beyond the tiles of the chosen layout, so their contents
  // are kept if a larger layout is chosen later. IdEcran is left alone, so references by id still
  // hold.
  std::memcpy(ecran.Cellules, cellules, sizeof ecran.Cellules);
}
