/*
 * Holds the camera records in memory and ties them to the generic table code through the
 * descriptor TypeCameras, which the load, save, sort and lookup functions pass along.
 * ControleCamera, handed over in that descriptor, brings one record's settings into their ranges
 * and clears details whose main setting is off. It reports a change through both its result and
 * ConfigModifiee.
 */
#include "suite/records/camera.h"

#include <climits>
#include <cstring>
#include <string>

TTableCameras TableCameras;

TTableCameras::TTableCameras()
    : TypeCameras{
          .NomFichier = "cameras_v1.dat",
          .Taille = sizeof(TParamCamera),
          .Capacite = kNbMaxCameras,
          .Table = ParamCameras,
          .Nombre = &NbCameras,
          .OffsetId = offsetof(TParamCamera, IdCamera),
          .NomChargeur = "ChargeParametresCameras",
          .NomSauveur = "SauveParametresCameras",
          .Controle = ControleCamera,
          .Cle = TCleTri::Libelle,
          .OffsetCle = offsetof(TParamCamera, Libelle),
          .TailleCle = sizeof(TParamCamera::Libelle),
          .TriPropre = nullptr,
          .IdPositifSeulement = true,
          .ErreursSousNom = false,
          .MessageException = nullptr,
          .SansEnregistrement = nullptr,
          .ApresEcriture = nullptr,
          .ErreurOuverture = 0,
      } {}

bool ChargeParametresCameras() {
  return ChargeTable(TableCameras.TypeCameras);
}
bool SauveParametresCameras() {
  return SauveTable(TableCameras.TypeCameras);
}
void TriCameras() {
  TriTable(TableCameras.TypeCameras);
}
int IndexCamera(std::uint32_t id) {
  return IndexTable(TableCameras.TypeCameras, id);
}
std::int32_t MaxIdCameras() {
  return MaxIdTable(TableCameras.TypeCameras);
}

namespace {

// INT_MAX as upper limit leaves only the lower limit of 1 to matter. The field comes as void*
// because the record is packed: MvtSensibilite, for one, sits at offset 9538, which is not a
// multiple of 4.
bool AuMoins1(void* champ) {
  return BorneValeur(champ, 1, 1, INT_MAX);
}

}  // namespace

bool ControleCamera(int index) {
  // The limit is the capacity, not NbCameras, so a record not yet counted can be checked too.
  if (index < 0 || index >= kNbMaxCameras) return false;
  TParamCamera& c = TableCameras.ParamCameras[index];
  bool change = false;
  // The |= form runs every check; a short-circuiting || would skip the remaining fields after the
  // first change.
  change |= BornePort(&c.PortHttp, 80);
  change |= BornePort(&c.PortRtsp, 554);
  change |= BornePort(&c.PortRtspUnicast, 10000);
  change |= BorneValeur(&c.JoursStock, 1, 1, 90);
  change |= AuMoins1(&c.MvtSensibilite);
  change |= BorneValeur(&c.MvtSeuil, 1, 1, 100);
  change |= AuMoins1(&c.ObjetSensibilite);
  change |= AuMoins1(&c.ObjetDelaiApparition);
  change |= AuMoins1(&c.ObjetDelaiDisparition);
  change |= AuMoins1(&c.SensInterditSensibilite);
  change |= AuMoins1(&c.SensInterditSeuil);
  change |= BorneValeur(&c.TrackingZoom, 1, 1, 20);
  change |= BorneValeur(&c.TrackingDuree, 1, 1, 60);
  change |= AuMoins1(&c.DureePostAlarme);
  change |= AuMoins1(&c.VitesseAlarme);
  // Inputs are numbered from 1 and the byte is unsigned, so 0 is the only value too low.
  if (c.EntreeAlarme == 0) {
    c.EntreeAlarme = 1;
    change = true;
  }
  // Without an alarm device the address has no use. Testing its first character keeps an already
  // empty address from counting as a change.
  if (c.PeriphAlarme == 0 && c.AdresseAlarme[0] != '\0') {
    c.AdresseAlarme[0] = '\0';
    change = true;
  }
  if (c.MvtParRegions == 0) {
    for (int r = 0; r < 4; ++r) {
      if (c.MvtRegionActive[r] != 0) {
        c.MvtRegionActive[r] = 0;
        change = true;
      }
      // A region with 5 points gets a count of 0 and all 20 of its point places zeroed, so no old
      // outline stays behind.
      if (c.MvtNbPoints[r] > 0) {
        c.MvtNbPoints[r] = 0;
        std::memset(&c.MvtPoints[r], 0, sizeof c.MvtPoints[r]);
        change = true;
      }
    }
  }
  // Zero or a negative rate becomes 20; a positive one is kept, with no upper limit here.
  if (c.VitesseFixe <= 0) {
    c.VitesseFixe = 20;
    change = true;
  }
  if (change) ConfigModifiee = true;
  return change;
}
