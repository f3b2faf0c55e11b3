/*
 * Describes the single recorder record to the generic record code and supplies its repair, its
 * default record and the copies kept for other users of the table. ControleEnregistreur serves
 * twice: it repairs a record just read, and it turns a zeroed slot into a complete default
 * recorder when the load got none. The table has no sort key, since a record's id is tied to its
 * place. The copies are filled by the saver, not by a load.
 */
#include "suite/records/recorder.h"

#include "platform/text/format.h"
#include "suite/folders.h"

using plat::text::CopyField;
using plat::text::FieldText;

namespace {

// The file never holding a recorder still gives one: the repair fills it with defaults.
void EnregistreurParDefaut() {
  // Relies on the loader having zeroed the slot: the empty texts and zero numbers are what the
  // repair replaces. It also sets ConfigModifiee, so the defaults count as unsaved.
  ControleEnregistreur(0);
  TableEnregistreurs.ParamEnregistreurs[0].IdEnregistreur = 1;
}

// Called by the saver right after the record is written to the temporary file. The cuts at 20
// characters are shorter than the record's own address and label fields.
void CopiesEnregistreur(int index) {
  const TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[index];
  TableEnregistreurs.CheminFichierGeneral = FieldText(e.FicGeneral).substr(0, 200);
  TableEnregistreurs.AdresseEnregistreurGeneral = FieldText(e.AdresseIp).substr(0, 20);
  TableEnregistreurs.LibelleEnregistreurGeneral = FieldText(e.Libelle).substr(0, 20);
  TableEnregistreurs.PortVideoEnregistreurGeneral = e.RedistVideoPort;
}

}  // namespace

TTableEnregistreurs TableEnregistreurs;

TTableEnregistreurs::TTableEnregistreurs()
    : TypeEnregistreurs{
          .NomFichier = "enregistreurs_v1.dat",
          .Taille = sizeof(TParamEnregistreur),
          .Capacite = kNbMaxEnregistreurs,
          .Table = ParamEnregistreurs,
          .Nombre = &NbEnregistreurs,
          .OffsetId = offsetof(TParamEnregistreur, IdEnregistreur),
          .NomChargeur = "ChargeParametresEnregistreurs",
          .NomSauveur = "SauveParametresEnregistreurs",
          .Controle = ControleEnregistreur,
          .Cle = TCleTri::Aucune,
          .OffsetCle = 0,
          .TailleCle = 0,
          .TriPropre = nullptr,
          .IdPositifSeulement = false,
          .ErreursSousNom = false,
          .MessageException = "erreur : ChargeParametresEnregistreurs",
          .SansEnregistrement = EnregistreurParDefaut,
          .ApresEcriture = CopiesEnregistreur,
          .ErreurOuverture = 0,
      } {}

bool ChargeParametresEnregistreurs() {
  return ChargeTable(TableEnregistreurs.TypeEnregistreurs);
}
bool SauveParametresEnregistreurs() {
  return SauveTable(TableEnregistreurs.TypeEnregistreurs);
}
int IndexEnregistreur(std::uint32_t id) {
  return IndexTable(TableEnregistreurs.TypeEnregistreurs, id);
}

// An out-of-range channel count, such as 0 or 150, becomes 100. The id rule makes slot 0 hold id
// 1.
bool ControleEnregistreur(int index) {
  if (index < 0 || index >= kNbMaxEnregistreurs) return false;
  TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[index];
  bool change = false;
  // The id follows the record's place; correcting it alone is not a modification.
  if (e.IdEnregistreur != static_cast<std::uint32_t>(index + 1)) {
    e.IdEnregistreur = static_cast<std::uint32_t>(index + 1);
  }
  if (e.NbVoies < 1 || e.NbVoies > kNbMaxVoies) {
    e.NbVoies = kNbMaxVoies;
    change = true;
  }
  // An empty label marks a record never filled in. Only then are the two options switched on; in a
  // labelled record a 0 is kept as a choice.
  if (e.Libelle[0] == '\0') {
    CopyField(e.Libelle, "Enregistreur", 20);
    e.TrfMinuteDistant = 1;
    e.QualiteMoyWeb = 1;
    change = true;
  }
  if (e.AdresseIp[0] == '\0') {
    // Dossiers must hold this machine's address before the recorder is loaded, as it is copied
    // into the record here.
    CopyField(e.AdresseIp, Dossiers.AdresseIpPoste, 39);
    change = true;
  }
  if (e.AlarmeGestionIp[0] == '\0') {
    CopyField(e.AlarmeGestionIp, Dossiers.AdresseIpPoste, 39);
    change = true;
  }
  if (e.ValeurFixe != 90) {
    e.ValeurFixe = 90;
    change = true;
  }
  if (e.RepStockage[0] == '\0') {
    CopyField(e.RepStockage, "c:\\stockage", 255);
    change = true;
  }
  // Must come before the clamp below, whose default is 7: here 0 becomes 30, then the clamp turns
  // -5 into 7 and 120 into 90.
  if (e.JoursStockDefaut == 0) {
    e.JoursStockDefaut = 30;
    change = true;
  }
  change |= BorneValeur(&e.JoursStockDefaut, 7, 1, 90);
  change |= BorneValeur(&e.DisqueMin, 10, 10, 90);
  // Each clamp runs even when change is already true, because |= does not short-circuit as ||
  // would. A port of 0 takes the default given on its line.
  change |= BornePort(&e.ServeurWebPort, 80);
  change |= BornePort(&e.RedistVideoPort, 6000);
  change |= BornePort(&e.EnvoiAlarmeMonitoringPort, 6001);
  change |= BornePort(&e.AlarmeGestionPort, 6003);
  change |= BornePort(&e.AlarmeNetIoPort, 70);
  change |= BornePort(&e.AlarmeCameraPort, 7001);
  change |= BornePort(&e.AlarmeConfigPort, 8000);
  change |= BornePort(&e.PortCaissesLeo, 9000);
  change |= BornePort(&e.PortCaissesOmc, 9002);
  change |= BornePort(&e.PortAxc, 9001);
  change |= BornePort(&e.PortMesure, 9003);
  change |= BorneValeur(&e.JournalMaxKo, 500, 100, 100000);
  if (change) ConfigModifiee = true;
  return change;
}
