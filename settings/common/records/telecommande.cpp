/*
 * Holds the table of remote controls, ties it to the shared record code through one descriptor,
 * and edits records in memory. InitNouvelleTelecommande gives a slot its id and a free label, and
 * AjouteSortieTelecommande then appends outputs to a record one at a time. Neither of them saves
 * the table, so the caller has to do it afterwards.
 */
#include "settings/common/records/telecommande.h"

#include <string>

#include "platform/text/format.h"

using plat::text::CopyField;
using plat::text::FieldText;

TParamTelecommande ParamTelecommandes[kNbMaxTelecommandes];
std::int32_t NbTelecommandes = 0;

// The exception text is cut in two after the last \xE9 because the next letter, c, is also a hex
// digit and would be read as part of the escape.
TTypeEnregistrement TypeTelecommandes = {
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
};

bool ChargeParametresTelecommandes() {
  return ChargeTable(TypeTelecommandes);
}
bool SauveParametresTelecommandes() {
  return SauveTable(TypeTelecommandes);
}
bool ControleTelecommande(int /*index*/) {
  return false;
}
void TriTelecommandes() {
  TriTable(TypeTelecommandes);
}
int IndexTelecommande(std::uint32_t id) {
  return IndexTable(TypeTelecommandes, id);
}
std::int32_t MaxIdTelecommandes() {
  return MaxIdTable(TypeTelecommandes);
}

std::int32_t InitNouvelleTelecommande(int index) {
  if (index < 0 || index >= kNbMaxTelecommandes) return 0;
  TParamTelecommande& t = ParamTelecommandes[index];
  const std::int32_t id = MaxIdTelecommandes() + 1;
  t.IdTelecommande = static_cast<std::uint32_t>(id);
  int nombre = NbTelecommandes;
  // The count is brought into the bounds of the table before it limits the search below.
  if (nombre < 0) nombre = 0;
  if (nombre > kNbMaxTelecommandes) nombre = kNbMaxTelecommandes;
  std::string libelle;
  for (int n = 1;; ++n) {
    libelle = plat::text::Format("SORTIES PROG. %d", n);
    bool pris = false;
    for (int k = 0; k < nombre && !pris; ++k) {
      // The slot itself is skipped, so its own earlier label does not count as taken. If another
      // slot holds "SORTIES PROG. 1", this one gets "SORTIES PROG. 2".
      pris = k != index && FieldText(ParamTelecommandes[k].Libelle) == libelle;
    }
    if (!pris) break;
  }
  CopyField(t.Libelle, libelle, 20);
  return id;
}

// Appends an output unless the list is full or already has the same device and output number; the
// mode and the duration play no part in that comparison. The full list is tested first, so a
// duplicate offered to a full list gives ListePleine.
TAjoutSortie AjouteSortieTelecommande(TParamTelecommande& telecommande,
                                      std::uint32_t idPeripherique, std::int32_t numeroSortie,
                                      bool stable, std::int32_t dureeImpulsion) {
  std::int32_t nombre = telecommande.NbSorties;
  if (nombre < 0) nombre = 0;
  if (nombre >= kNbMaxSortiesTelecommande) return TAjoutSortie::ListePleine;
  for (int k = 0; k < nombre; ++k) {
    const TSortieTelecommande& s = telecommande.Sorties[k];
    if (s.IdPeripherique == idPeripherique && s.NumeroSortie == numeroSortie) {
      return TAjoutSortie::Doublon;
    }
  }
  TSortieTelecommande& s = telecommande.Sorties[nombre];
  s.IdPeripherique = idPeripherique;
  s.NumeroSortie = numeroSortie;
  s.Stable = stable ? 1 : 0;
  // A stable output has no pulse, so its duration is stored as 0 whatever was passed. Otherwise
  // the duration is held between kDureeImpulsionMin and kDureeImpulsionMax.
  if (stable) {
    s.DureeImpulsion = 0;
  } else if (dureeImpulsion < kDureeImpulsionMin) {
    s.DureeImpulsion = kDureeImpulsionMin;
  } else {
    s.DureeImpulsion = dureeImpulsion > kDureeImpulsionMax ? kDureeImpulsionMax : dureeImpulsion;
  }
  // Written from the corrected count, so a record with a negative count ends up with 1 after its
  // first output.
  telecommande.NbSorties = nombre + 1;
  return TAjoutSortie::Ajoutee;
}
