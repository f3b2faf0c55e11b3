/*
 * Holds the camera table in memory and ties it to the shared record code through one descriptor,
 * so that loading, saving, sorting and lookup are single calls on it. ControleCamera brings one
 * record back into range, while InitNouvelleCamera fills a slot with a new id, a free label and
 * defaults, then claims a recorder channel and derives the storage folder from it. The new camera
 * is not added to NbCameras here: that stays with the caller.
 */
#include "settings/common/records/camera.h"

#include <climits>
#include <cstring>
#include <string>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "settings/common/folders.h"
#include "settings/common/records/channels.h"
#include "settings/common/records/recorder.h"

using plat::text::CopyField;
using plat::text::FieldText;

TParamCamera ParamCameras[kNbMaxCameras];
std::int32_t NbCameras = 0;

// The table and its count are given by address, so the shared functions work on these globals
// directly; the id and the sort key are found by byte offset inside TParamCamera.
TTypeEnregistrement TypeCameras = {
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
};

bool ChargeParametresCameras() {
  return ChargeTable(TypeCameras);
}
bool SauveParametresCameras() {
  return SauveTable(TypeCameras);
}
void TriCameras() {
  TriTable(TypeCameras);
}
int IndexCamera(std::uint32_t id) {
  return IndexTable(TypeCameras, id);
}
std::int32_t MaxIdCameras() {
  return MaxIdTable(TypeCameras);
}

namespace {

bool AuMoins1(void* champ) {
  return BorneValeur(champ, 1, 1, INT_MAX);
}

}  // namespace

// Returns true when at least one field had to be changed. A second call on a corrected record
// finds nothing more to do in the alarm, region and speed steps below.
bool ControleCamera(int index) {
  if (index < 0 || index >= kNbMaxCameras) return false;
  TParamCamera& c = ParamCameras[index];
  bool change = false;
  // The |= operator evaluates its right side even when change is already true, so each field is
  // checked; a || chain would stop at the first correction.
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
  if (c.EntreeAlarme == 0) {
    c.EntreeAlarme = 1;
    change = true;
  }
  // An alarm address means nothing without its device, so it is emptied by ending the string at
  // its first byte.
  if (c.PeriphAlarme == 0 && c.AdresseAlarme[0] != '\0') {
    c.AdresseAlarme[0] = '\0';
    change = true;
  }
  // With regions switched off, leftover active flags and points are removed. Testing each value
  // first keeps change false for a record that is already empty.
  if (c.MvtParRegions == 0) {
    for (int r = 0; r < 4; ++r) {
      if (c.MvtRegionActive[r] != 0) {
        c.MvtRegionActive[r] = 0;
        change = true;
      }
      if (c.MvtNbPoints[r] > 0) {
        c.MvtNbPoints[r] = 0;
        std::memset(&c.MvtPoints[r], 0, sizeof c.MvtPoints[r]);
        change = true;
      }
    }
  }
  if (c.VitesseFixe <= 0) {
    c.VitesseFixe = 20;
    change = true;
  }
  if (change) ConfigModifiee = true;
  return change;
}

std::int32_t InitNouvelleCamera(int index) {
  if (index < 0 || index >= kNbMaxCameras) return 0;
  TParamCamera& c = ParamCameras[index];
  // Fields not set below stay zero, and the old label of this slot can no longer count as taken in
  // the search for a name.
  std::memset(&c, 0, sizeof c);
  c.IdCamera = MaxIdCameras() + 1;
  c.Active = 1;

  std::string libelle;
  // Tries numbers upwards until no camera has the label: with "CAM 1" and "cam 2" in the table,
  // the result is "CAM 3".
  for (int n = 1;; ++n) {
    libelle = plat::text::Format("CAM %d", n);
    bool pris = false;
    for (int k = 0; k < NbCameras && !pris; ++k) {
      pris = plat::text::CompareAsciiFold(libelle, FieldText(ParamCameras[k].Libelle)) == 0;
    }
    if (!pris) break;
  }
  CopyField(c.Libelle, libelle, 20);

  CopyField(c.Login, "root", 20);
  CopyField(c.MotDePasse, MotDePasseCameraDefaut, 20);
  c.PortHttp = 80;
  c.PortRtsp = 554;
  c.PortRtspUnicast = 10000;
  c.PortTemperature = 22136;
  c.JoursStock = ParamEnregistreurs[0].JoursStockDefaut;
  c.MvtSensibilite = 50;
  c.MvtSeuil = 25;
  c.ObjetSensibilite = 1;
  c.ObjetDelaiApparition = 1;
  c.ObjetDelaiDisparition = 1;
  c.SensInterditSensibilite = 1;
  c.TrackingZoom = 1;
  c.TrackingDuree = 1;
  c.DureePostAlarme = 1;
  c.VitesseAlarme = 10;
  c.EntreeAlarme = 1;
  c.AlarmeSiFermee = 1;
  c.VignetteDynamique = 1;

  std::uint32_t idEnregistreur = 0;
  std::int32_t voie = 0;
  PremiereVoieLibre(idEnregistreur, voie);
  int enregistreur = IndexEnregistreur(idEnregistreur);
  // Channels count from 1 and the array from 0, so channel 3 is Voies[2]. The claim changes the
  // recorder table in memory, which must then be saved as well as the cameras.
  if (enregistreur >= 0 && voie >= 1) {
    ParamEnregistreurs[enregistreur].Voies[voie - 1] = static_cast<std::uint32_t>(c.IdCamera);
  } else {
    // With no free channel the camera stays unassigned, but the first recorder, if there is one,
    // still gives the root of its folder.
    voie = 0;
    enregistreur = NbEnregistreurs > 0 ? 0 : -1;
  }
  if (enregistreur >= 0) {
    CopyField(c.RepStockage, CheminStockageCamera(index, enregistreur, voie, "", libelle, libelle),
              255);
  }
  return c.IdCamera;
}
