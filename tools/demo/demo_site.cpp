/*
 * Makes and updates the record files of a demo installation and reads ports and recording roots
 * back from them. The records pass through the store's global tables (TableEnregistreurs,
 * TableCameras, TableCaisses, TableAcces), found through the global Dossiers. Every function that
 * reads or writes records for a given folder first calls UseInstallation and then reloads the
 * tables, so it needs no earlier call for its state but replaces what the tables held.
 * WriteDemoRecords creates the records, and WritePorts fills in the ports once the peers listen.
 * No lock is taken here.
 */
#include "tools/demo/demo_site.h"

#include <fstream>
#include <functional>

#include "platform/ini/inifile.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/channels.h"
#include "suite/records/recorder.h"
#include "suite/records/till.h"

using plat::text::CopyField;
using plat::text::FieldText;

namespace demo {

namespace {

// Also the mark of a record that still belongs to the demo: WritePorts and RecordedPorts pass over
// a recorder or camera whose address differs.
constexpr const char* kLoopback = "127.0.0.1";

// An empty folder stays empty, so paths built on it remain relative instead of starting at "/".
std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Every line is kept, blank ones too, because a line's position is the model number stored in the
// camera records. A file that cannot be opened gives an empty list, for which ModelIndex returns
// -1.
std::vector<std::string> CatalogueLines(const std::string& folder) {
  std::vector<std::string> lines;
  std::ifstream in(WithSlash(folder) + "DEVICES/modeles.lst", std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // The binary stream leaves the CR of a CR LF ending in place, and ModelIndex compares the text
    // up to the end of the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool LoadRecords(std::string& error) {
  if (!ChargeParametresEnregistreurs() || !ChargeParametresCameras()) {
    error = "the record files of " + Dossiers.RepDonnees + " cannot be read";
    return false;
  }
  return true;
}

bool SaveRecords(std::string& error) {
  // The table may be reordered here, so a camera index or reference taken before SaveRecords must
  // not be used after it.
  TriCameras();
  if (!SauveParametresEnregistreurs() || !SauveParametresCameras()) {
    error = "the record files of " + Dossiers.RepDonnees + " cannot be written";
    return false;
  }
  return true;
}

}  // namespace

// WriteCameras creates these in order and requires the store to number each new camera with the id
// given here. The list is static because DemoServices keeps pointers to its elements and labels.
const std::vector<DemoCamera>& DemoCameras() {
  // Four H.264 cameras and two motion-JPEG ones; Quai's model moves it (its pan-tilt-zoom
  // family's requests go to its HTTP port, which the demo camera answers). The stream library's
  // model is in the catalogue but no demo camera uses it: the library reaches a camera on the
  // address alone, that is on the standard RTSP port, which a demo without privileges cannot take.
  static const std::vector<DemoCamera> cameras = {
      {1, "Entree", "demo_rtsp.txt", 2, Transport::Rtsp},
      {2, "Parking", "demo_rtsp.txt", 2, Transport::Rtsp},
      {3, "Quai", "demo_ptz.txt", 2, Transport::Http, true},
      {4, "Hall", "demo_rtsp.txt", 2, Transport::Rtsp},
      {5, "Bureau", "demo_http.txt", 1, Transport::Http},
      {6, "Reserve", "demo_cookie.txt", 1, Transport::HttpCookie},
  };
  return cameras;
}

// The zero-based position of the first line whose whole text after its first semicolon equals the
// driver: with "A;x.txt" and "B;demo_ptz.txt" as the lines, "demo_ptz.txt" gives 1. Lines without
// a semicolon are skipped but still counted.
int ModelIndex(const std::vector<std::string>& catalogueLines, const std::string& driver) {
  for (std::size_t i = 0; i < catalogueLines.size(); ++i) {
    const std::string& line = catalogueLines[i];
    const std::size_t semicolon = line.find(';');
    if (semicolon != std::string::npos && line.substr(semicolon + 1) == driver) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// RepExe ends with a slash and the other folders do not, so file names are appended to RepExe
// directly and to the others after a "/".
void UseInstallation(const std::string& folder) {
  Dossiers.RepExe = WithSlash(folder);
  Dossiers.RepDonnees = Dossiers.RepExe + "DONNEES";
  Dossiers.RepDevices = Dossiers.RepExe + "DEVICES";
  Dossiers.RepMessages = Dossiers.RepDonnees + "/MESSAGES";
  Dossiers.RepPlans = Dossiers.RepDonnees + "/PLANS";
  Dossiers.RepConsignes = Dossiers.RepDonnees + "/CONSIGNES";
  Dossiers.RepBoutons = Dossiers.RepDonnees + "/BOUTONS";
  Dossiers.RepBackupImages = Dossiers.RepExe + "DONNEES.TMP";
  // The store journals into the program file's ".log": this tool's own, in the folder.
  plat::paths::SetProgramFile(Dossiers.RepExe + "kp9_demo_peers");
  const plat::IniFile ini(Dossiers.RepExe + "Zorovidi.INI");
  Dossiers.MotDePasseCameraDefaut = ini.ReadString("Defaults", "CameraPassword", "");
}

namespace {

// Fills the tables in memory and saves them only at the end, so an early return writes no record
// file. Ports are left to WritePorts, as they are known only once the peers listen.
bool WriteCameras(const std::string& folder, std::string& error) {
  const std::vector<std::string> catalogue = CatalogueLines(folder);
  TParamEnregistreur& recorder = TableEnregistreurs.ParamEnregistreurs[0];
  CopyField(recorder.AdresseIp, kLoopback);
  // One byte, E9, stands for the accented letter; the escape ends there because "m" is not a
  // hexadecimal digit.
  CopyField(recorder.Libelle, "Enregistreur d\xE9mo", 20);
  // The viewer may start the settings program from a workstation other than the
  // recorder's: the demo allows it.
  recorder.AdmDistance = 1;
  // No user is defined: the viewer opens an anonymous session, which the demo accepts.
  recorder.AccesAnonyme = 1;

  for (const DemoCamera& d : DemoCameras()) {
    const int model = ModelIndex(catalogue, d.driver);
    if (model < 0) {
      error = std::string("the catalogue DEVICES/modeles.lst has no model with ") + d.driver;
      return false;
    }
    // The count before the increment is the first free slot; it is raised only once the new camera
    // has the expected id.
    const int index = TableCameras.NbCameras;
    if (InitNouvelleCamera(index) != d.id) {
      error = "the demo cameras must be made in a store without camera";
      return false;
    }
    ++TableCameras.NbCameras;
    TParamCamera& c = TableCameras.ParamCameras[index];
    // The old label is read before it is overwritten, since the storage path below is worked out
    // from both the old and the new one.
    const std::string old = FieldText(c.Libelle);
    CopyField(c.Libelle, d.label, 20);
    CopyField(c.RepStockage,
              CheminStockageCamera(index, 0, VoieCamera(static_cast<std::uint32_t>(d.id)),
                                   FieldText(c.RepStockage), old, d.label),
              255);
    c.Modele = model;
    c.Compression = d.compression;
    c.Entree = 0;
    c.Ptz = d.ptz ? 1 : 0;
    CopyField(c.AdresseIp, kLoopback);
  }
  return SaveRecords(error);
}

// One record added through the store's loader, initialiser and saver, only while its record
// file is absent (an installer who emptied it keeps it so) and its camera exists.
bool AddOnce(const char* file, std::int32_t camera, const char* what, bool (*load)(),
             const std::function<void()>& add, bool (*save)(), std::string& error) {
  // Both skips count as success, so the caller goes on to its next record.
  if (plat::paths::FileExists(Dossiers.RepDonnees + "/" + file) ||
      IndexCamera(static_cast<std::uint32_t>(camera)) < 0) {
    return true;
  }
  if (!load()) {
    error = std::string("the ") + what + " records cannot be read";
    return false;
  }
  add();
  if (!save()) {
    error = std::string("the ") + what + " records cannot be written";
    return false;
  }
  return true;
}

// The register and the access control, each in a record file of its own.
bool WriteTillAndAccess(std::string& error) {
  const auto till = [] {
    const int index = TableCaisses.NbCaisses;
    InitNouvelleCaisse(index);
    ++TableCaisses.NbCaisses;
    TParamCaisse& t = TableCaisses.ParamCaisses[index];
    t.CodeCaisse = kDemoTill.code;
    t.Modele = kModeleCaisseLeo2;
    CopyField(t.Libelle, kDemoTill.label, 20);
    AjouteCameraCaisse(t, index, static_cast<std::uint32_t>(kDemoTill.camera));
    // Sorting comes last: index and t designate the slot only as long as the table keeps its
    // order.
    TriCaisses();
  };
  const auto access = [] {
    const int index = TableAcces.NbAcces;
    InitNouvelAcces(index);
    ++TableAcces.NbAcces;
    TParamAcces& a = TableAcces.ParamAcces[index];
    CopyField(a.Libelle, kDemoAccess.label, 20);
    AjouteCameraAcces(a, index, static_cast<std::uint32_t>(kDemoAccess.camera));
    TriAcces();
  };
  // The access control is tried only if the register's step succeeded or was skipped.
  return AddOnce(TableCaisses.TypeCaisses.NomFichier, kDemoTill.camera, "register",
                 &ChargeParametresCaisses, till, &SauveParametresCaisses, error) &&
         AddOnce(TableAcces.TypeAcces.NomFichier, kDemoAccess.camera, "access control",
                 &ChargeParametresAcces, access, &SauveParametresAcces, error);
}

}  // namespace

bool WriteDemoRecords(const std::string& folder, std::string& error) {
  UseInstallation(folder);
  plat::paths::CreateDir(Dossiers.RepDonnees);
  if (!LoadRecords(error)) return false;
  // Cameras are written only into an empty store, so a later start keeps edited records. They must
  // precede the register and access control, which are added only if their camera is found.
  if (TableCameras.NbCameras == 0 && !WriteCameras(folder, error)) return false;
  return WriteTillAndAccess(error);
}

namespace {

// The port field of a camera record that the demo camera's transport uses.
std::int32_t TransportPort(const TParamCamera& c, Transport transport) {
  return transport == Transport::Rtsp ? c.PortRtsp : c.PortHttp;
}
// The conditional yields the field itself, so the assignment changes the record.
void SetTransportPort(TParamCamera& c, Transport transport, std::int32_t port) {
  (transport == Transport::Rtsp ? c.PortRtsp : c.PortHttp) = port;
}

}  // namespace

bool WritePorts(const std::string& folder, const DemoPorts& ports, std::string& error) {
  UseInstallation(folder);
  if (!LoadRecords(error)) return false;
  TParamEnregistreur& recorder = TableEnregistreurs.ParamEnregistreurs[0];
  if (TableEnregistreurs.NbEnregistreurs > 0 && FieldText(recorder.AdresseIp) == kLoopback) {
    recorder.RedistVideoPort = ports.recorder;
    recorder.AlarmeConfigPort = ports.configuration;
  }
  for (const DemoCamera& d : DemoCameras()) {
    const int index = IndexCamera(static_cast<std::uint32_t>(d.id));
    const auto port = ports.cameras.find(d.id);
    // A camera removed from the records, or without a port in the map, is left as it is.
    if (index < 0 || port == ports.cameras.end()) continue;
    TParamCamera& c = TableCameras.ParamCameras[index];
    if (FieldText(c.AdresseIp) != kLoopback) continue;  // pointed elsewhere
    SetTransportPort(c, d.transport, port->second);
  }
  return SaveRecords(error);
}

// If the records cannot be read, the result is a default DemoPorts. Cameras passed over get no
// entry, which DemoServices::Start takes as port 0 when given this as the wanted ports, letting
// the system pick.
DemoPorts RecordedPorts(const std::string& folder) {
  DemoPorts ports;
  std::string error;
  UseInstallation(folder);
  if (!LoadRecords(error)) return ports;
  const TParamEnregistreur& recorder = TableEnregistreurs.ParamEnregistreurs[0];
  if (TableEnregistreurs.NbEnregistreurs > 0 && FieldText(recorder.AdresseIp) == kLoopback) {
    ports.recorder = recorder.RedistVideoPort;
    ports.configuration = recorder.AlarmeConfigPort;
  }
  for (const DemoCamera& d : DemoCameras()) {
    const int index = IndexCamera(static_cast<std::uint32_t>(d.id));
    if (index < 0 || FieldText(TableCameras.ParamCameras[index].AdresseIp) != kLoopback) continue;
    ports.cameras[d.id] = TransportPort(TableCameras.ParamCameras[index], d.transport);
  }
  return ports;
}

std::map<std::string, std::string> CameraRoots(const std::string& folder) {
  std::map<std::string, std::string> roots;
  std::string error;
  UseInstallation(folder);
  if (!LoadRecords(error)) return roots;
  for (const DemoCamera& d : DemoCameras()) {
    const int index = IndexCamera(static_cast<std::uint32_t>(d.id));
    if (index < 0) continue;
    // The key is the demo's own label, found through the id, so a camera renamed in the records
    // keeps its key. Roots are cut to 200 characters.
    roots[d.label] = FieldText(TableCameras.ParamCameras[index].RepStockage).substr(0, 200);
  }
  return roots;
}

}  // namespace demo
