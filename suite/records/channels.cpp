/*
 * Links cameras to recorder channels and keeps the references to them consistent. A channel is an
 * entry of a recorder's Voies array that holds a camera id, 0 marking it free, so finding a camera
 * and finding a free place are the same search. A new camera gets its record, label, channel and
 * storage folder in one pass; unplaced cameras can be given channels in bulk, or have their
 * references cleared from the other tables. The functions work directly on the shared global
 * tables in memory and save nothing, so writing the changed tables is left to the caller.
 */
#include "suite/records/channels.h"

#include <cstddef>
#include <cstring>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/records/alarm.h"
#include "suite/records/camera.h"
#include "suite/records/map.h"
#include "suite/records/monitoring.h"
#include "suite/records/recipient.h"
#include "suite/records/recorder.h"
#include "suite/records/till.h"

using plat::text::CopyField;
using plat::text::FieldText;

namespace {

// Channel count of the recorder, forced into 0..kNbMaxVoies so that it can bound a loop over Voies
// whatever the record holds.
int VoiesEnService(const TParamEnregistreur& e) {
  if (e.NbVoies < 0) return 0;
  return e.NbVoies > kNbMaxVoies ? kNbMaxVoies : e.NbVoies;
}

}  // namespace

namespace {

// The first channel in use whose entry holds the value, in each recorder of the table; a
// match in a later recorder replaces an earlier one.
void ChercheVoie(std::uint32_t valeur, std::uint32_t& idEnregistreur, std::int32_t& voie) {
  idEnregistreur = 0;
  voie = 0;
  for (int r = 0; r < TableEnregistreurs.NbEnregistreurs && r < kNbMaxEnregistreurs; ++r) {
    const TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[r];
    const int n = VoiesEnService(e);
    for (int v = 0; v < n; ++v) {
      if (e.Voies[v] == valeur) {
        idEnregistreur = e.IdEnregistreur;
        // Channels count from 1, which leaves 0 to mean "not found". With the value at Voies[2] of
        // one recorder and Voies[4] of a later one, the result is the later recorder and channel
        // 5.
        voie = v + 1;
        break;
      }
    }
  }
}

}  // namespace

void RechercheVoieCamera(std::uint32_t idCamera, std::uint32_t& idEnregistreur,
                         std::int32_t& voie) {
  ChercheVoie(idCamera, idEnregistreur, voie);
}

void PremiereVoieLibre(std::uint32_t& idEnregistreur, std::int32_t& voie) {
  // A free channel holds camera id 0, so searching for 0 finds it.
  ChercheVoie(0, idEnregistreur, voie);
}

// NbVoies is ignored here, unlike in RechercheVoieCamera: with 16 channels in use, a camera left
// at Voies[19] gives 20 here but counts as having no channel there.
std::int32_t VoieCamera(std::uint32_t idCamera) {
  for (int v = 0; v < kNbMaxVoies; ++v) {
    if (TableEnregistreurs.ParamEnregistreurs[0].Voies[v] == idCamera) return v + 1;
  }
  return 0;
}

std::string CheminStockageCamera(int /*indexCamera*/, int indexEnregistreur, std::int32_t /*voie*/,
                                 const std::string& ancienRep, const std::string& ancienLibelle,
                                 const std::string& nouveauLibelle) {
  // Labels are trimmed and lower-cased, but ancienRep is compared as it stands. Old folder
  // "d:\video\cam 1", old label "CAM 1" and new label "Hall" give "d:\video\hall".
  const std::string ancien = plat::text::LowerCase(plat::text::Trim(ancienLibelle));
  const std::string nouveau = plat::text::LowerCase(plat::text::Trim(nouveauLibelle));
  std::string racine = ancienRep;
  // The folder ends with the sub-folder named after the old label: drop it and its separator.
  if (!ancien.empty() && ancienRep.size() >= ancien.size() &&
      ancienRep.compare(ancienRep.size() - ancien.size(), ancien.size(), ancien) == 0) {
    const std::size_t garde = ancienRep.size() - ancien.size();
    // garde counts the characters before the old label, separator included. The test for 0 keeps
    // the unsigned subtraction from wrapping when the folder is nothing but the label.
    racine = ancienRep.substr(0, garde > 0 ? garde - 1 : 0);
  }
  if (racine.empty()) {
    if (indexEnregistreur >= 0 && indexEnregistreur < kNbMaxEnregistreurs) {
      racine = plat::text::FieldText(
          TableEnregistreurs.ParamEnregistreurs[indexEnregistreur].RepStockage);
    } else {
      racine = "c:\\stockage";
    }
  }
  // racine can still be empty when the recorder's own folder field is, and back() needs a
  // non-empty string, so the order of the two tests matters.
  if (racine.empty() || racine.back() != '\\') racine += '\\';
  return racine + nouveau;
}

namespace {

// A table's count taken within its capacity.
int Borne(std::int32_t nombre, int capacite) {
  if (nombre < 0) return 0;
  return nombre > capacite ? capacite : nombre;
}

// Copies the bytes instead of reading through a cast pointer, since an id in a packed record may
// sit at an unaligned address.
std::uint32_t LitId(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A packed list of fixed-size entries inside a packed record, reached through bytes (its
// fields may be unaligned); the id of an entry lies at offsetId.
struct TListe {
  unsigned char* Base;
  std::size_t Pas;
  // Number of places in the array, not the record's own count of cameras: the callers pass the
  // capacity, so entries past the count are examined too.
  int Nombre;
  std::size_t OffsetId;

  std::uint32_t Id(int k) const {
    return LitId(Base + static_cast<std::size_t>(k) * Pas + OffsetId);
  }
  // Entries k + 1 .. Nombre - 1 move up one place and the last is cleared.
  void Retire(int k) const {
    unsigned char* p = Base + static_cast<std::size_t>(k) * Pas;
    // Source and destination overlap, hence memmove. For the last entry the length is 0 and only
    // the clearing below has an effect.
    std::memmove(p, p + Pas, static_cast<std::size_t>(Nombre - k - 1) * Pas);
    std::memset(Base + static_cast<std::size_t>(Nombre - 1) * Pas, 0, Pas);
  }
};

template <typename R>
unsigned char* Octets(R& record, std::size_t offset) {
  return reinterpret_cast<unsigned char*>(&record) + offset;
}

// Removes every entry holding the id (never 0); the entry moved into a freed place is
// examined too, so that a camera listed twice in a row leaves no trace. Returns the number
// of entries removed.
int RetireId(const TListe& liste, std::uint32_t id) {
  // An id of 0 would loop forever, because Retire refills the end of the list with zeros and k
  // would not advance. Removing 7 from 5, 7, 7, 9 gives 5, 7, 9, 0, then 5, 9, 0, 0, and returns
  // 2.
  int retirees = 0;
  for (int k = 0; k < liste.Nombre;) {
    if (liste.Id(k) != id) {
      ++k;
      continue;
    }
    liste.Retire(k);  // the place now holds the next entry (or a cleared one)
    ++retirees;
  }
  return retirees;
}

// Stops at 0 because RetireId scans the whole capacity and may remove more entries than the record
// counts: a count of 1 with 2 removed gives 0, not -1.
std::int32_t Diminue(std::int32_t nombre, int fois) {
  const std::int32_t reste = nombre - fois;
  return reste > 0 ? reste : 0;
}

bool SansVoie(std::uint32_t idCamera) {
  std::uint32_t enregistreur = 0;
  std::int32_t voie = 0;
  RechercheVoieCamera(idCamera, enregistreur, voie);
  return enregistreur < 1 && voie < 1;
}

// Shared by the record types that have a Cameras array of plain ids and an NbCameras count;
// offsetof finds the array in each layout.
template <typename R>
void RetireCameraListe10(R* table, std::int32_t nombre, int capacite, std::uint32_t idCamera) {
  for (int i = 0; i < Borne(nombre, capacite); ++i) {
    R& r = table[i];
    const int n = RetireId(
        {Octets(r, offsetof(R, Cameras)), sizeof(std::uint32_t), kNbMaxCamerasListe, 0}, idCamera);
    if (n > 0) r.NbCameras = Diminue(r.NbCameras, n);
  }
}

}  // namespace

// The free channel is searched again after each placement, since the one just filled is no longer
// free; a camera that is skipped leaves the current one valid. A record with id 0 is skipped as
// well: while a free channel exists, SansVoie(0) finds it and answers false.
void AffecteVoiesLibres() {
  std::uint32_t enregistreur = 0;
  std::int32_t voie = 0;
  PremiereVoieLibre(enregistreur, voie);
  for (int i = 0; i < Borne(TableCameras.NbCameras, kNbMaxCameras); ++i) {
    if (enregistreur < 1 || voie < 1) break;
    const std::uint32_t id = static_cast<std::uint32_t>(TableCameras.ParamCameras[i].IdCamera);
    if (!SansVoie(id)) continue;
    const int r = IndexEnregistreur(enregistreur);
    if (r >= 0 && voie <= kNbMaxVoies)
      TableEnregistreurs.ParamEnregistreurs[r].Voies[voie - 1] = id;
    PremiereVoieLibre(enregistreur, voie);
  }
}

// A camera without channel loses its references even if a free channel remains, so any placement
// with AffecteVoiesLibres has to come first.
bool RetireCamerasSansVoie() {
  for (int c = 0; c < Borne(TableCameras.NbCameras, kNbMaxCameras); ++c) {
    const std::int32_t idSigne = TableCameras.ParamCameras[c].IdCamera;
    // Id 0 must not go further: it would match every blank cell below and make RetireId loop
    // without end.
    if (idSigne <= 0) continue;
    const std::uint32_t id = static_cast<std::uint32_t>(idSigne);
    if (!SansVoie(id)) continue;

    for (int m = 0; m < Borne(TableMonitorings.NbMonitorings, kNbMaxMonitorings); ++m) {
      for (TParamEcran& ecran : TableMonitorings.ParamMonitorings[m].Ecrans) {
        for (TCelluleEcran& cellule : ecran.Cellules) {
          if (cellule.IdCamera != id) continue;
          // Cells are blanked where they are, not shifted like the lists below, so the other cells
          // of the screen keep their positions.
          cellule.IdEnregistreur = 0;
          cellule.IdCamera = 0;
        }
      }
    }
    for (int p = 0; p < Borne(TablePlans.NbPlans, kNbMaxPlans); ++p) {
      TParamPlan& plan = TablePlans.ParamPlans[p];
      const int n = RetireId({Octets(plan, offsetof(TParamPlan, Cameras)), sizeof(TIconeCamera),
                              kNbMaxIconesCameras, offsetof(TIconeCamera, IdCamera)},
                             id);
      if (n > 0) plan.NbCameras = Diminue(plan.NbCameras, n);
    }
    for (int a = 0; a < Borne(TableAlarmes.NbAlarmes, kNbMaxAlarmes); ++a) {
      TParamAlarme& alarme = TableAlarmes.ParamAlarmes[a];
      const int n = RetireId({Octets(alarme, offsetof(TParamAlarme, CamerasListe)),
                              sizeof(std::uint32_t), kNbMaxCamerasAlarme, 0},
                             id);
      if (n > 0) alarme.NbCamerasListe = Diminue(alarme.NbCamerasListe, n);
    }
    for (int d = 0; d < Borne(TableDestinataires.NbDestinataires, kNbMaxDestinataires); ++d) {
      TParamDestinataire& dest = TableDestinataires.ParamDestinataires[d];
      if (dest.CameraPreset != id) continue;
      // The recipient itself stays; its preset goes back to no camera, preset 0 and a duration of
      // 5.
      dest.CameraPreset = 0;
      dest.NoPreset = 0;
      dest.DureePreset = 5;
    }
    RetireCameraListe10(TableCaisses.ParamCaisses, TableCaisses.NbCaisses, kNbMaxCaisses, id);
    RetireCameraListe10(TableAcces.ParamAcces, TableAcces.NbAcces, kNbMaxAcces, id);
    RetireCameraListe10(TableMesures.ParamMesures, TableMesures.NbMesures, kNbMaxMesures, id);
  }
  return true;
}

std::string UtilisationCamera(std::uint32_t idCamera) {
  // Blank cells and unused places hold 0, so an id of 0 would be reported as used almost
  // everywhere. The signed test also refuses ids above the int32 range.
  if (static_cast<std::int32_t>(idCamera) <= 0) return "";
  int ecrans = 0, plans = 0, alarmes = 0, destinataires = 0;
  for (int m = 0; m < Borne(TableMonitorings.NbMonitorings, kNbMaxMonitorings); ++m) {
    for (const TParamEcran& ecran : TableMonitorings.ParamMonitorings[m].Ecrans) {
      for (const TCelluleEcran& cellule : ecran.Cellules) {
        if (cellule.IdCamera == idCamera) {
          ++ecrans;
          // Leaves the cell loop only, so the count is of screens, not cells: a camera in two
          // cells of one screen adds 1. Maps and alarm rules are counted in the same way.
          break;
        }
      }
    }
  }
  for (int p = 0; p < Borne(TablePlans.NbPlans, kNbMaxPlans); ++p) {
    for (const TIconeCamera& icone : TablePlans.ParamPlans[p].Cameras) {
      if (icone.IdCamera == idCamera) {
        ++plans;
        break;
      }
    }
  }
  for (int a = 0; a < Borne(TableAlarmes.NbAlarmes, kNbMaxAlarmes); ++a) {
    for (int k = 0; k < kNbMaxCamerasAlarme; ++k) {
      if (TableAlarmes.ParamAlarmes[a].CamerasListe[k] == idCamera) {
        ++alarmes;
        break;
      }
    }
  }
  for (int d = 0; d < Borne(TableDestinataires.NbDestinataires, kNbMaxDestinataires); ++d) {
    if (TableDestinataires.ParamDestinataires[d].CameraPreset == idCamera) ++destinataires;
  }
  std::string texte;
  if (ecrans > 0) texte += std::to_string(ecrans) + " ecran(s)\r\n";
  if (plans > 0) texte += std::to_string(plans) + " plan(s)\r\n";
  if (alarmes > 0) texte += std::to_string(alarmes) + " alarme(s)\r\n";
  if (destinataires > 0) texte += std::to_string(destinataires) + " destinataire(s) d'alarme\r\n";
  return texte;
}

bool EntreeUtiliseeParAlarme(std::uint32_t idPeripherique, std::int32_t numEntree) {
  for (int a = 0; a < Borne(TableAlarmes.NbAlarmes, kNbMaxAlarmes); ++a) {
    const TParamAlarme& alarme = TableAlarmes.ParamAlarmes[a];
    if (alarme.SurAlarmeIo == 0) continue;
    // A rule that takes every device answers for any input, so its list and both arguments no
    // longer matter.
    if (alarme.IoGeneral != 0) return true;
    for (int k = 0; k < kNbMaxEntreesAlarme; ++k) {
      if (alarme.EntreesListe[k].IdPeripherique == idPeripherique &&
          alarme.EntreesListe[k].NumEntree == numEntree) {
        return true;
      }
    }
  }
  return false;
}

// Changes two tables in memory, the camera record and the recorder channel that receives it.
// NbCameras is not raised here.
std::int32_t InitNouvelleCamera(int index) {
  if (index < 0 || index >= kNbMaxCameras) return 0;
  TParamCamera& c = TableCameras.ParamCameras[index];
  // Cleared before the id and label are chosen, so leftovers of an earlier camera in this record
  // cannot influence either; fields not set below stay 0.
  std::memset(&c, 0, sizeof c);
  c.IdCamera = MaxIdCameras() + 1;
  c.Active = 1;

  std::string libelle;
  // Ends after at most NbCameras + 1 tries, since the existing labels cannot cover more names than
  // there are cameras. With "CAM 1" and "cam 2" taken, the result is "CAM 3".
  for (int n = 1;; ++n) {
    libelle = plat::text::Format("CAM %d", n);
    bool pris = false;
    for (int k = 0; k < TableCameras.NbCameras && !pris; ++k) {
      pris = plat::text::CompareAsciiFold(libelle,
                                          FieldText(TableCameras.ParamCameras[k].Libelle)) == 0;
    }
    if (!pris) break;
  }
  CopyField(c.Libelle, libelle, 20);

  CopyField(c.Login, "root", 20);
  CopyField(c.MotDePasse, Dossiers.MotDePasseCameraDefaut, 20);
  c.PortHttp = 80;
  c.PortRtsp = 554;
  c.PortRtspUnicast = 10000;
  c.PortTemperature = 22136;
  // The default comes from recorder record 0, even if the channel found below belongs to another
  // recorder.
  c.JoursStock = TableEnregistreurs.ParamEnregistreurs[0].JoursStockDefaut;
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
  if (enregistreur >= 0 && voie >= 1) {
    TableEnregistreurs.ParamEnregistreurs[enregistreur].Voies[voie - 1] =
        static_cast<std::uint32_t>(c.IdCamera);
  } else {
    // Without a free channel the camera is still created, with a folder based on the first
    // recorder. If there is no recorder either, -1 leaves RepStockage empty.
    voie = 0;
    enregistreur = TableEnregistreurs.NbEnregistreurs > 0 ? 0 : -1;
  }
  if (enregistreur >= 0) {
    // The old folder is empty, so the path starts from the recorder's root: "d:\video" and "CAM 3"
    // give "d:\video\cam 3".
    CopyField(c.RepStockage, CheminStockageCamera(index, enregistreur, voie, "", libelle, libelle),
              255);
  }
  return c.IdCamera;
}
