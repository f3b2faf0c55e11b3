/*
 * Binds the single transmission record to the shared record-file routines. The constructor fills a
 * descriptor that points at the table's array, its count and the repair, and loading, saving and
 * id lookup each hand that descriptor over. The repair works on the global table, so the same
 * function serves a loaded record and one built from nothing.
 */
#include "suite/records/transmitter.h"

#include <climits>

#include "platform/text/format.h"

namespace {

// The file never holding a record still gives one, filled with the repair's defaults.
void TransmetteurParDefaut() {
  // The id is set by hand because the repair never touches it; the repair then fills the blank
  // fields.
  TableTransmetteurs.ParamTransmetteurs[0].IdTransmetteur = 1;
  ControleTransmetteur(0);
}

}  // namespace

TTableTransmetteurs TableTransmetteurs;

// The descriptor keeps addresses inside this object, which is why the table cannot be copied.
TTableTransmetteurs::TTableTransmetteurs()
    : TypeTransmetteurs{
          .NomFichier = "transmetteurs_v1.dat",
          .Taille = sizeof(TParamTransmetteur),
          .Capacite = kNbMaxTransmetteurs,
          .Table = ParamTransmetteurs,
          .Nombre = &NbTransmetteurs,
          .OffsetId = offsetof(TParamTransmetteur, IdTransmetteur),
          .NomChargeur = "ChargeParametresTransmetteurs",
          .NomSauveur = "SauveParametresTransmetteurs",
          .Controle = ControleTransmetteur,
          .Cle = TCleTri::Aucune,
          .OffsetCle = 0,
          .TailleCle = 0,
          .TriPropre = nullptr,
          .IdPositifSeulement = false,
          .ErreursSousNom = false,
          .MessageException = "erreur : ChargeParametresTransmetteurs",
          .SansEnregistrement = TransmetteurParDefaut,
          .ApresEcriture = nullptr,
          .ErreurOuverture = 0,
      } {}

bool ChargeParametresTransmetteurs() {
  return ChargeTable(TableTransmetteurs.TypeTransmetteurs);
}
bool SauveParametresTransmetteurs() {
  return SauveTable(TableTransmetteurs.TypeTransmetteurs);
}
int IndexTransmetteur(std::uint32_t id) {
  return IndexTable(TableTransmetteurs.TypeTransmetteurs, id);
}

bool ControleTransmetteur(int index) {
  if (index < 0 || index >= kNbMaxTransmetteurs) return false;
  TParamTransmetteur& t = TableTransmetteurs.ParamTransmetteurs[index];
  bool change = false;
  if (t.Nom[0] == '\0') {
    plat::text::CopyField(t.Nom, "Transmetteur", 20);
    change = true;
  }
  // The |= form, unlike ||, still runs the remaining repairs once one has changed something.
  change |= BorneValeur(&t.TelDureeAppelSec, 1, 1, INT_MAX);
  change |= BorneValeur(&t.DelaiAlarmesMn, 10, 1, 1440);
  // Only a port below 1 is repaired: the page's spin box keeps the port within 1..65535.
  change |= BorneValeur(&t.AlarmeIoPort, 60, 1, INT_MAX);
  if (t.TelDecrocheTouche == '\0') {
    t.TelDecrocheTouche = '*';
    change = true;
  }
  change |= BorneValeur(&t.TelAcquitEssais, 1, 1, INT_MAX);
  // Zero is a valid count here, so the lower bound is 0 and not 1.
  change |= BorneValeur(&t.TelRepetitions, 0, 0, INT_MAX);
  change |= BorneValeur(&t.SmsModemPort, 2, 1, INT_MAX);
  change |= BorneValeur(&t.InhibDuree, 1, 1, INT_MAX);
  // The flag is only raised, never cleared, so a change noted elsewhere survives a record that
  // needs no repair.
  if (change) ConfigModifiee = true;
  return change;
}
