/*
 * Holds the table of input/output devices and ties it to the generic table functions: one
 * descriptor tells them where the records, count, id and sort key lie, and loading, saving,
 * sorting and lookups pass through it. Around that come the defaults of a new device, the repair
 * of a missing port and the storing of one input's settings. Cameras keep their own copy of a
 * device's address and input state, so a changed device has to be carried over to them afterwards.
 */
#include "suite/records/device.h"

#include <cstring>
#include <string>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/records/camera.h"

using plat::text::CopyField;
using plat::text::FieldText;

// Records store the index of a row, so moving or inserting rows would change the model of devices
// already saved. Each row gives minimum, maximum and step for inputs, then for outputs: 8, 136, 16
// allows 8, 24, 40 and so on to 136, which is also the size of the per-input tables.
const TModelePeripherique ModelesPeripheriques[kNbModelesPeripheriques] = {
    {"NetIO 2", 8, 8, 1, 8, 8, 1},           {"NetIO-TES", 1, 1, 1, 1, 1, 1},
    {"NetIO-SX", 8, 136, 16, 4, 132, 16},    {"NetIO-LX", 1, 129, 16, 1, 129, 16},
    {"IO Cam\xE9ra Axis", 1, 4, 1, 1, 4, 1}, {"Borne acc\xE8s", 1, 1, 1, 1, 1, 1},
    {"Projecteur", 0, 0, 0, 1, 1, 1},        {"TOV-Kxxx", 1, 4, 1, 1, 4, 1},
    {"IO Cam\xE9ra Isin", 0, 0, 0, 1, 1, 1}, {"T\xB0 Cam\xE9ra FLIR", 2, 2, 1, 0, 0, 0},
};

TTablePeripheriques TablePeripheriques;

// The descriptor keeps the addresses of this object's own array and count. A copy would still
// point at the source object, which is why copying is deleted.
TTablePeripheriques::TTablePeripheriques()
    : TypePeripheriques{
          .NomFichier = "peripheriques_v2.dat",
          .Taille = sizeof(TParamPeripherique),
          .Capacite = kNbMaxPeripheriques,
          .Table = ParamPeripheriques,
          .Nombre = &NbPeripheriques,
          .OffsetId = offsetof(TParamPeripherique, IdPeripherique),
          .NomChargeur = "ChargeParametresPeripheriques",
          .NomSauveur = "SauveParametresPeripheriques",
          .Controle = ControlePeripherique,
          .Cle = TCleTri::Libelle,
          .OffsetCle = offsetof(TParamPeripherique, Libelle),
          .TailleCle = sizeof(TParamPeripherique::Libelle),
          .TriPropre = nullptr,
          .IdPositifSeulement = false,
          .ErreursSousNom = true,
          .MessageException = "erreur : chargement param\xE8tres P\xE9ripheriques",
          .SansEnregistrement = nullptr,
          .ApresEcriture = nullptr,
          .ErreurOuverture = 0,
      } {}

bool ChargeParametresPeripheriques() {
  return ChargeTable(TablePeripheriques.TypePeripheriques);
}
bool SauveParametresPeripheriques() {
  return SauveTable(TablePeripheriques.TypePeripheriques);
}
void TriPeripheriques() {
  TriTable(TablePeripheriques.TypePeripheriques);
}
int IndexPeripherique(std::uint32_t id) {
  return IndexTable(TablePeripheriques.TypePeripheriques, id);
}
std::int32_t MaxIdPeripheriques() {
  return MaxIdTable(TablePeripheriques.TypePeripheriques);
}

// Returns true only when it changed the record, and then also raises ConfigModifiee; a non-zero
// port is left alone.
bool ControlePeripherique(int index) {
  if (index < 0 || index >= kNbMaxPeripheriques) return false;
  TParamPeripherique& p = TablePeripheriques.ParamPeripheriques[index];
  if (p.PortHttp != 0) return false;
  p.PortHttp = 80;
  ConfigModifiee = true;
  return true;
}

std::int32_t InitNouveauPeripherique(int index) {
  if (index < 0 || index >= kNbMaxPeripheriques) return 0;
  TParamPeripherique& p = TablePeripheriques.ParamPeripheriques[index];
  std::memset(&p, 0, sizeof p);
  const std::int32_t id = MaxIdPeripheriques() + 1;
  p.IdPeripherique = static_cast<std::uint32_t>(id);
  // Bounds the label scan to the array even if the count exceeds the capacity. The search then
  // ends after at most nombre + 1 tries.
  const int nombre = TablePeripheriques.NbPeripheriques < kNbMaxPeripheriques
                         ? TablePeripheriques.NbPeripheriques
                         : kNbMaxPeripheriques;
  std::string libelle;
  for (int n = 1;; ++n) {
    libelle = plat::text::Format("PERIPH %d", n);
    bool pris = false;
    for (int k = 0; k < nombre && !pris; ++k) {
      // Compared like every label of the store: the device page refuses labels that differ
      // only in the case of their letters.
      pris = plat::text::CompareAsciiFold(
                 FieldText(TablePeripheriques.ParamPeripheriques[k].Libelle), libelle) == 0;
    }
    if (!pris) break;
  }
  CopyField(p.Libelle, libelle, 20);
  p.NbEntrees = 8;
  p.NbSorties = 8;
  p.PortHttp = 80;
  // Covers all 136 inputs, not just the 8 declared above, so inputs added later by raising
  // NbEntrees already have a normal state of 1.
  for (TEntreePeripherique& entree : p.Entrees) entree.EtatNormal = 1;
  return id;
}

void StockeEntreePeripherique(TParamPeripherique& peripherique, int entree, std::int32_t etatNormal,
                              std::string_view msgAudio, std::string_view msgTexte) {
  if (entree < 1 || entree > kNbMaxEntreesPeripherique) return;
  const int place = entree - 1;
  peripherique.Entrees[place].EtatNormal = etatNormal;
  // The two lengths are one less than the 31 and 81 byte fields, leaving room for the terminating
  // zero.
  CopyField(peripherique.MsgAudioEntrees[place], msgAudio, kLongueurMsgAudioEntree);
  CopyField(peripherique.MsgTexteEntrees[place], msgTexte, kLongueurMsgTexteEntree);
}

void ReporteEntreesCameras(int index) {
  const int nombre = TablePeripheriques.NbPeripheriques < kNbMaxPeripheriques
                         ? TablePeripheriques.NbPeripheriques
                         : kNbMaxPeripheriques;
  if (index < 0 || index >= nombre) return;
  const TParamPeripherique& p = TablePeripheriques.ParamPeripheriques[index];
  // Without this exit, every camera that has no alarm device would match and take this record's
  // address.
  if (p.IdPeripherique == 0) return;  // 0 is the "no device" of the cameras
  const int cameras =
      TableCameras.NbCameras < kNbMaxCameras ? TableCameras.NbCameras : kNbMaxCameras;
  for (int i = 0; i < cameras; ++i) {
    TParamCamera& c = TableCameras.ParamCameras[i];
    if (c.PeriphAlarme != p.IdPeripherique) continue;
    const int entree = c.EntreeAlarme;
    // An input number outside 1..136 leaves the flag as it was, but the address below is still
    // copied. Any non-zero normal state is stored as 1.
    if (entree >= 1 && entree <= kNbMaxEntreesPeripherique) {
      c.AlarmeSiFermee = p.Entrees[entree - 1].EtatNormal != 0 ? 1 : 0;
    }
    CopyField(c.AdresseAlarme, FieldText(p.AdresseIp), sizeof c.AdresseAlarme - 1);
  }
}
