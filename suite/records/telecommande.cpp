/*
 * Holds the table of scheduled-output rules in memory and edits the output list of a single rule.
 * The table object ties its record array and count to a descriptor, which the generic record-file
 * functions take to load, save, sort and search. A new rule is prepared in place at a given index,
 * and the caller then raises the count. The list functions work on whichever rule they are handed
 * and save nothing, so storing an edit is a separate step.
 */
#include "suite/records/telecommande.h"

#include <cstring>
#include <string>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"

using plat::text::CopyField;
using plat::text::FieldText;

TTableTelecommandes TableTelecommandes;

// The descriptor keeps the addresses of this object's own array and count, which is why the object
// cannot be copied. The exception text is split after \xE9 because the c of "commandes" is a hex
// digit and would be read as part of the escape.
TTableTelecommandes::TTableTelecommandes()
    : TypeTelecommandes{
          .NomFichier = "telecommandes_v1.dat",
          .Taille = sizeof(TParamTelecommande),
          .Capacite = kNbMaxTelecommandes,
          .Table = ParamTelecommandes,
          .Nombre = &NbTelecommandes,
          .OffsetId = offsetof(TParamTelecommande, IdTelecommande),
          .NomChargeur = "ChargeParametresTelecommandes",
          .NomSauveur = "SauveParametresTelecommandes",
          .Controle = ControleTelecommande,
          .Cle = TCleTri::Libelle,
          .OffsetCle = offsetof(TParamTelecommande, Libelle),
          .TailleCle = sizeof(TParamTelecommande::Libelle),
          .TriPropre = nullptr,
          .IdPositifSeulement = false,
          .ErreursSousNom = true,
          .MessageException =
              "erreur : chargement param\xE8tres T\xE9l\xE9"
              "commandes",
          .SansEnregistrement = nullptr,
          .ApresEcriture = nullptr,
          .ErreurOuverture = 0,
      } {}

bool ChargeParametresTelecommandes() {
  return ChargeTable(TableTelecommandes.TypeTelecommandes);
}
bool SauveParametresTelecommandes() {
  return SauveTable(TableTelecommandes.TypeTelecommandes);
}
bool ControleTelecommande(int /*index*/) {
  return false;
}
// Sorting moves records, so an index obtained earlier may designate another rule afterwards; the
// id still finds it.
void TriTelecommandes() {
  TriTable(TableTelecommandes.TypeTelecommandes);
}
int IndexTelecommande(std::uint32_t id) {
  return IndexTable(TableTelecommandes.TypeTelecommandes, id);
}
std::int32_t MaxIdTelecommandes() {
  return MaxIdTable(TableTelecommandes.TypeTelecommandes);
}

std::int32_t InitNouvelleTelecommande(int index) {
  // An index outside the array returns 0 before anything is written.
  if (index < 0 || index >= kNbMaxTelecommandes) return 0;
  TParamTelecommande& t = TableTelecommandes.ParamTelecommandes[index];
  // The free place is zero already (deleting a rule clears the last place); clearing it
  // again guarantees that a new rule never inherits a schedule or outputs.
  std::memset(&t, 0, sizeof t);
  // The id is computed after the clearing, so an id left in this place has no influence on it.
  const std::int32_t id = MaxIdTelecommandes() + 1;
  t.IdTelecommande = static_cast<std::uint32_t>(id);
  // Only the local count is clamped, which bounds the label search below; the stored count keeps
  // its value.
  int nombre = TableTelecommandes.NbTelecommandes;
  if (nombre < 0) nombre = 0;
  if (nombre > kNbMaxTelecommandes) nombre = kNbMaxTelecommandes;
  std::string libelle;
  // With "SORTIES PROG. 1" and "sorties prog. 2" present, 1 and 2 are taken and 3 is used. At most
  // 100 labels are compared, so a number up to 101 is free and the text fits in 20 characters.
  for (int n = 1;; ++n) {
    libelle = plat::text::Format("SORTIES PROG. %d", n);
    bool pris = false;
    for (int k = 0; k < nombre && !pris; ++k) {
      // Compared like every label of the store: the page refuses labels that differ only
      // in the case of their letters.
      pris = k != index &&
             plat::text::CompareAsciiFold(
                 FieldText(TableTelecommandes.ParamTelecommandes[k].Libelle), libelle) == 0;
    }
    if (!pris) break;
  }
  CopyField(t.Libelle, libelle, 20);
  return id;
}

namespace {

// Gives a count usable as an array bound: -4 becomes 0 and 200 becomes 132. The list functions go
// through it before indexing Sorties.
int NbSortiesDe(const TParamTelecommande& t) {
  const std::int32_t n = t.NbSorties;
  if (n < 0) return 0;
  return n > kNbMaxSortiesTelecommande ? kNbMaxSortiesTelecommande : n;
}

// Another listed output (not place sauf) is that output of that device.
bool DejaListee(const TParamTelecommande& t, int sauf, std::uint32_t idPeripherique,
                std::int32_t numeroSortie) {
  const int n = NbSortiesDe(t);
  for (int k = 0; k < n; ++k) {
    // Adding passes -1, which skips no place; changing passes its own index so that an output does
    // not clash with itself.
    if (k == sauf) continue;
    const TSortieTelecommande& s = t.Sorties[k];
    if (s.IdPeripherique == idPeripherique && s.NumeroSortie == numeroSortie) return true;
  }
  return false;
}

// Fills one place, leaving its Inutilise bytes alone. A pulse of 1 is stored as 2, 300 as 250 and
// 30 unchanged.
void Ecrit(TSortieTelecommande& s, std::uint32_t idPeripherique, std::int32_t numeroSortie,
           bool stable, std::int32_t dureeImpulsion) {
  s.IdPeripherique = idPeripherique;
  s.NumeroSortie = numeroSortie;
  s.Stable = stable ? 1 : 0;
  if (stable) {
    s.DureeImpulsion = 0;
  } else if (dureeImpulsion < kDureeImpulsionMin) {
    s.DureeImpulsion = kDureeImpulsionMin;
  } else {
    s.DureeImpulsion = dureeImpulsion > kDureeImpulsionMax ? kDureeImpulsionMax : dureeImpulsion;
  }
}

TVerdict<TAjoutSortie> Pleine() {
  return {TAjoutSortie::ListePleine, "Nombre maximum d'\xE9l\xE9ments atteint", "Limite"};
}

TVerdict<TAjoutSortie> Doublon() {
  return {TAjoutSortie::Doublon, "Cette sortie existe d\xE9j\xE0 dans la liste", "doublon"};
}

}  // namespace

TVerdict<TAjoutSortie> ControleAjoutSortie(const TParamTelecommande& telecommande) {
  if (NbSortiesDe(telecommande) >= kNbMaxSortiesTelecommande) return Pleine();
  return {TAjoutSortie::Ajoutee, "", ""};
}

TVerdict<TAjoutSortie> AjouteSortieTelecommande(TParamTelecommande& telecommande,
                                                std::uint32_t idPeripherique,
                                                std::int32_t numeroSortie, bool stable,
                                                std::int32_t dureeImpulsion) {
  const int nombre = NbSortiesDe(telecommande);
  // Fullness is tested before duplicates, so a full list answers ListePleine even for an output it
  // already holds.
  if (nombre >= kNbMaxSortiesTelecommande) return Pleine();
  if (DejaListee(telecommande, -1, idPeripherique, numeroSortie)) return Doublon();
  Ecrit(telecommande.Sorties[nombre], idPeripherique, numeroSortie, stable, dureeImpulsion);
  // Built from the clamped count, so a stored -3 becomes 1 after the first addition.
  telecommande.NbSorties = nombre + 1;
  return {TAjoutSortie::Ajoutee, "", ""};
}

TVerdict<TAjoutSortie> ModifieSortieTelecommande(TParamTelecommande& telecommande, int index,
                                                 std::uint32_t idPeripherique,
                                                 std::int32_t numeroSortie, bool stable,
                                                 std::int32_t dureeImpulsion) {
  if (index < 0 || index >= NbSortiesDe(telecommande)) return {TAjoutSortie::Absente, "", ""};
  // Passing index allows changing just the mode or duration while device and output number stay
  // the same.
  if (DejaListee(telecommande, index, idPeripherique, numeroSortie)) return Doublon();
  Ecrit(telecommande.Sorties[index], idPeripherique, numeroSortie, stable, dureeImpulsion);
  return {TAjoutSortie::Ajoutee, "", ""};
}

bool RetireSortieTelecommande(TParamTelecommande& telecommande, int index) {
  const int nombre = NbSortiesDe(telecommande);
  if (index < 0 || index >= nombre) return false;
  TSortieTelecommande* sorties = telecommande.Sorties;
  // The ranges overlap, hence memmove. With 5 outputs and index 1, three entries move up, place 4
  // is cleared and the count becomes 4; removing the last output moves zero bytes.
  std::memmove(&sorties[index], &sorties[index + 1],
               static_cast<std::size_t>(nombre - 1 - index) * sizeof(TSortieTelecommande));
  std::memset(&sorties[nombre - 1], 0, sizeof(TSortieTelecommande));
  telecommande.NbSorties = nombre - 1;
  return true;
}
