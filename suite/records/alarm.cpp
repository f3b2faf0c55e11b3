/*
 * Holds the alarm rules in memory and ties them to the generic table code. The descriptor
 * TypeAlarmes tells that code which file, records, count, id and sort key to work on, and the
 * load, save, sort and lookup functions only pass it along. ControleAlarme travels in the
 * descriptor as the check of one record. InitNouvelleAlarme prepares a new record but leaves
 * NbAlarmes to its caller.
 */
#include "suite/records/alarm.h"

#include <cstring>
#include <string>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"

using plat::text::FieldText;

TTableAlarmes TableAlarmes;

// Offsets and sizes are taken from TParamAlarme itself, so they follow the record's layout. The
// table and count addresses are those of this very object, so a copied descriptor would still work
// on the original.
TTableAlarmes::TTableAlarmes()
    : TypeAlarmes{
          .NomFichier = "alarmes_v1.dat",
          .Taille = sizeof(TParamAlarme),
          .Capacite = kNbMaxAlarmes,
          .Table = ParamAlarmes,
          .Nombre = &NbAlarmes,
          .OffsetId = offsetof(TParamAlarme, IdAlarme),
          .NomChargeur = "ChargeParametresAlarmes",
          .NomSauveur = "SauveParametresAlarmes",
          .Controle = ControleAlarme,
          .Cle = TCleTri::Libelle,
          .OffsetCle = offsetof(TParamAlarme, Libelle),
          .TailleCle = sizeof(TParamAlarme::Libelle),
          .TriPropre = nullptr,
          .IdPositifSeulement = false,
          .ErreursSousNom = false,
          .MessageException = "erreur : ChargeParametresAlarmes",
          .SansEnregistrement = nullptr,
          .ApresEcriture = nullptr,
          .ErreurOuverture = 0,
      } {}

bool ChargeParametresAlarmes() {
  return ChargeTable(TableAlarmes.TypeAlarmes);
}
bool SauveParametresAlarmes() {
  return SauveTable(TableAlarmes.TypeAlarmes);
}
void TriAlarmes() {
  TriTable(TableAlarmes.TypeAlarmes);
}
int IndexAlarme(std::uint32_t id) {
  return IndexTable(TableAlarmes.TypeAlarmes, id);
}
std::int32_t MaxIdAlarmes() {
  return MaxIdTable(TableAlarmes.TypeAlarmes);
}

namespace {

// Ids are compared as signed values: only positive ones name something.
bool Positif(std::uint32_t id) {
  // 0xFFFFFFFF reads as -1 here and so names nothing, just like 0.
  return static_cast<std::int32_t>(id) > 0;
}

}  // namespace

bool ControleAlarme(int index) {
  if (index < 0 || index >= kNbMaxAlarmes) return false;
  TParamAlarme& a = TableAlarmes.ParamAlarmes[index];
  bool change = false;
  // Packed fields are touched by index, never through references (they may be unaligned).
  if (a.CamGeneral != 0) {
    // The whole array is scanned, not just the first NbCamerasListe places, because that count is
    // not bounded at load.
    for (int k = 0; k < kNbMaxCamerasAlarme; ++k) {
      if (!Positif(a.CamerasListe[k])) continue;
      a.CamerasListe[k] = 0;
      change = true;
    }
  }
  if (a.IoGeneral != 0) {
    for (int k = 0; k < kNbMaxEntreesAlarme; ++k) {
      if (!Positif(a.EntreesListe[k].IdPeripherique)) continue;
      a.EntreesListe[k].IdPeripherique = 0;
      // The input number goes with its device: without the id it points at nothing.
      a.EntreesListe[k].NumEntree = 0;
      change = true;
    }
  }
  if (a.DestGeneral != 0) {
    for (int k = 0; k < kNbMaxDestinatairesAlarme; ++k) {
      if (!Positif(a.DestinatairesListe[k])) continue;
      a.DestinatairesListe[k] = 0;
      change = true;
    }
  }
  // The flag is only ever raised here, so a record that needs no repair cannot hide an earlier
  // change.
  if (change) ConfigModifiee = true;
  return change;
}

std::int32_t InitNouvelleAlarme(int index) {
  if (index < 0 || index >= kNbMaxAlarmes) return 0;
  TParamAlarme& a = TableAlarmes.ParamAlarmes[index];
  // The free place is normally zero already; clearing it guarantees that a new rule never
  // inherits a schedule, triggers or actions left behind in the table.
  std::memset(&a, 0, sizeof a);
  // Taken after the clearing, so an id left in this place cannot count. If the largest id is 7,
  // the new rule gets 8.
  const std::int32_t id = MaxIdAlarmes() + 1;
  a.IdAlarme = static_cast<std::uint32_t>(id);
  // Keeps the label search inside the array even if the count exceeds the capacity.
  const int nombre =
      TableAlarmes.NbAlarmes < kNbMaxAlarmes ? TableAlarmes.NbAlarmes : kNbMaxAlarmes;
  std::string libelle;
  // With "ALARME 1" and "alarme 3" in use, the second pass finds "ALARME 2" free. The loop ends
  // because each of the at most 100 labels can rule out only one number.
  for (int n = 1;; ++n) {
    libelle = plat::text::Format("ALARME %d", n);
    bool pris = false;
    for (int k = 0; k < nombre && !pris; ++k) {
      pris = plat::text::CompareAsciiFold(FieldText(TableAlarmes.ParamAlarmes[k].Libelle),
                                          libelle) == 0;
    }
    if (!pris) break;
  }
  plat::text::CopyField(a.Libelle, libelle, 20);
  return id;
}
