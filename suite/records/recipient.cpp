/*
 * Describes the alarm recipients to the generic record code and forwards loading, saving, sorting
 * and searching to it. During a load that code calls ControleDestinataire back for each record
 * just placed in the table, then sorts the table by label. InitNouveauDestinataire works in memory
 * only: it neither raises the count nor sets ConfigModifiee, and the new record keeps its place
 * until the next sort.
 */
#include "suite/records/recipient.h"

#include <cstring>
#include <string>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"

using plat::text::FieldText;

TTableDestinataires TableDestinataires;

// The descriptor holds the addresses of this object's own array and count, so it is valid only
// where the object was built.
TTableDestinataires::TTableDestinataires()
    : TypeDestinataires{
          .NomFichier = "destinataires_v1.dat",
          .Taille = sizeof(TParamDestinataire),
          .Capacite = kNbMaxDestinataires,
          .Table = ParamDestinataires,
          .Nombre = &NbDestinataires,
          .OffsetId = offsetof(TParamDestinataire, IdDestinataire),
          .NomChargeur = "ChargeParametresDestinataires",
          .NomSauveur = "SauveParametresDestinataires",
          .Controle = ControleDestinataire,
          .Cle = TCleTri::Libelle,
          .OffsetCle = offsetof(TParamDestinataire, Libelle),
          .TailleCle = sizeof(TParamDestinataire::Libelle),
          .TriPropre = nullptr,
          .IdPositifSeulement = false,
          .ErreursSousNom = false,
          .MessageException = "erreur : ChargeParametresDestinataires",
          .SansEnregistrement = nullptr,
          .ApresEcriture = nullptr,
          .ErreurOuverture = 0,
      } {}

bool ChargeParametresDestinataires() {
  return ChargeTable(TableDestinataires.TypeDestinataires);
}
bool SauveParametresDestinataires() {
  return SauveTable(TableDestinataires.TypeDestinataires);
}
void TriDestinataires() {
  TriTable(TableDestinataires.TypeDestinataires);
}
int IndexDestinataire(std::uint32_t id) {
  return IndexTable(TableDestinataires.TypeDestinataires, id);
}
std::int32_t MaxIdDestinataires() {
  return MaxIdTable(TableDestinataires.TypeDestinataires);
}

bool ControleDestinataire(int index) {
  if (index < 0 || index >= kNbMaxDestinataires) return false;
  TParamDestinataire& d = TableDestinataires.ParamDestinataires[index];
  bool change = false;
  // With these bounds a stored DureeSortie of 0 becomes 2 and 300 becomes 255, while a DureePreset
  // of 4000 becomes 3600.
  change |= BornePort(&d.PortNotif, 1);
  change |= BorneValeur(&d.DureeSortie, 2, 2, 255);
  change |= BorneValeur(&d.DureePreset, 5, 5, 3600);
  if (change) ConfigModifiee = true;
  return change;
}

std::int32_t InitNouveauDestinataire(int index) {
  if (index < 0 || index >= kNbMaxDestinataires) return 0;
  TParamDestinataire& d = TableDestinataires.ParamDestinataires[index];
  // Cleared so that nothing left in a freed table place reaches the new recipient.
  std::memset(&d, 0, sizeof d);
  const std::int32_t id = MaxIdDestinataires() + 1;
  d.IdDestinataire = static_cast<std::uint32_t>(id);
  const int nombre = TableDestinataires.NbDestinataires < kNbMaxDestinataires
                         ? TableDestinataires.NbDestinataires
                         : kNbMaxDestinataires;
  std::string libelle;
  // The loop ends by itself: at most 100 labels are compared, so a free number turns up by 101.
  // With "DEST 1" and "dest 2" in use, the result is "DEST 3".
  for (int n = 1;; ++n) {
    libelle = plat::text::Format("DEST %d", n);
    bool pris = false;
    for (int k = 0; k < nombre && !pris; ++k) {
      pris = plat::text::CompareAsciiFold(
                 FieldText(TableDestinataires.ParamDestinataires[k].Libelle), libelle) == 0;
    }
    if (!pris) break;
  }
  plat::text::CopyField(d.Libelle, libelle, 20);
  // The same values as the defaults in ControleDestinataire, all within its ranges, so the next
  // load leaves a new record unchanged. Keep the two in step.
  d.PortNotif = 1;
  d.DureeSortie = 2;
  d.DureePreset = 5;
  return id;
}
