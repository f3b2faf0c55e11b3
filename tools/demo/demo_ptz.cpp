/*
 * Turns the text of a PTZ request into command bytes and sends them to a demo camera on the
 * loopback address. `Load` fills a map of cameras by label from the installation's tables, and
 * `Handle` finds nothing until it has done so. `Handle` then parses the request, builds the
 * command from the camera and its saved movement state, and writes it on a new connection. One
 * mutex guards the map and the states in both.
 */
#include "tools/demo/demo_ptz.h"

#include <cstdlib>
#include <cstring>

#include "platform/net/tcp_client.h"
#include "platform/text/format.h"
#include "suite/records/camera.h"
#include "settings/engine/base64.h"
#include "settings/engine/model_catalogue.h"
#include "settings/engine/request_fields.h"
#include "tests/peers/recorder/recorder_fields.h"
#include "tools/demo/demo_site.h"

namespace demo {

namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr int kConnectMs = 3000;
constexpr int kWriteMs = 2000;

// The number of a "X=40" field (or a bare "40").
std::int32_t Number(const std::string& field) {
  const std::size_t equals = field.find('=');
  return static_cast<std::int32_t>(
      std::atol(field.c_str() + (equals == std::string::npos ? 0 : equals + 1)));
}

// The first part must go out before the text; an empty part is skipped. True means that the bytes
// were sent: no answer is read.
bool Write(const TCameraPtz& camera, const TRequetePtz& request) {
  if (request.Vide()) return false;
  plat::net::TcpClient connection;
  if (!connection.Connect(camera.AdresseIp, camera.PortHttp, kConnectMs)) return false;
  const bool written =
      (request.Premiere.empty() || connection.SendAll(request.Premiere, kWriteMs)) &&
      (request.Texte.empty() || connection.SendAll(request.Texte, kWriteMs));
  connection.Close();
  return written;
}

}  // namespace

PtzCommand ParsePtzCommand(const std::string& request) {
  using peers::RequestField;
  PtzCommand c;
  const std::string keyword = RequestField(request, 0);
  c.camera = RequestField(request, 1);
  if (keyword == "PTZ" || keyword == "MVT") {
    c.operation = keyword == "PTZ" ? kPtzCentrer : kPtzMouvement;
    c.x = Number(RequestField(request, 2));
    c.y = Number(RequestField(request, 3));
    c.height = Number(RequestField(request, 4));
    c.width = Number(RequestField(request, 5));
  } else if (keyword == "STP") {
    c.operation = kPtzArret;
  } else if (keyword == "ZOO") {
    const std::string way = RequestField(request, 2);
    // A direction other than P or M gives -1, which `Handle` refuses.
    c.operation = way == "P" ? kPtzZoomPlus : way == "M" ? kPtzZoomMoins : -1;
  } else if (keyword == "GPR" || keyword == "SPR") {
    c.operation = keyword == "GPR" ? kPtzAllerPreset : kPtzMemoPreset;
    // Presets count from 0 in the request and from 1 in the command: 0 becomes 1. Widening comes
    // before the addition, so the largest 32-bit number does not overflow.
    c.preset = static_cast<std::int64_t>(Number(RequestField(request, 2))) + 1;
  }
  if (c.camera.empty()) c.operation = -1;
  return c;
}

bool DemoPtz::Load() {
  std::lock_guard<std::mutex> lock(mutex_);
  UseInstallation(folder_);
  if (!ChargeParametresCameras()) return false;
  // Cleared after the table has loaded, so a failed load keeps the previous cameras.
  cameras_.clear();
  for (int i = 0; i < TableCameras.NbCameras; ++i) {
    const TParamCamera& c = TableCameras.ParamCameras[i];
    if (c.Ptz == 0 || plat::text::FieldText(c.AdresseIp) != kLoopback) continue;
    TModeleCamera model;
    // A camera whose model does not load, or has no PTZ family, is left out.
    if (ChargeModele(c.Modele, TVariablesModele{}, model) != 0 || model.FamillePtz < 1) continue;
    TCameraPtz camera;
    camera.Famille = model.FamillePtz;
    camera.Voie = c.Entree + 1;
    camera.Compression = c.Compression;
    camera.PortHttp = c.PortHttp;
    camera.AdresseIp = kLoopback;
    const char* presets[4] = {model.CgiPreset13, model.CgiPreset14, model.CgiPreset15,
                              model.CgiPreset16};
    for (int k = 0; k < 4; ++k) camera.CgiPreset[k] = presets[k];
    const std::string login = plat::text::FieldText(c.Login);
    const std::string password = plat::text::FieldText(c.MotDePasse);
    // A login or password with a line end keeps the camera in the map, but `Handle` then refuses
    // its requests.
    camera.IdentifiantsSurs = SansFinDeLigne(login) && SansFinDeLigne(password);
    TTamponBase64 scratch;
    camera.B64 =
        scratch.EncodeBase64(kModeBase64Standard, IdentifiantsBasic(login, password).c_str());
    // Two cameras with the same label share one entry, and the later one stays.
    cameras_[plat::text::FieldText(c.Libelle)] = camera;
  }
  return true;
}

bool DemoPtz::Handle(const std::string& request) {
  const PtzCommand command = ParsePtzCommand(request);
  if (command.operation < 0) return false;
  // Held during the sending too, so requests go out one at a time and a reload waits for them.
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = cameras_.find(command.camera);
  if (it == cameras_.end() || !it->second.IdentifiantsSurs) return false;
  const TCameraPtz& camera = it->second;
  // Created at the camera's first request and kept for the next ones.
  TEtatPtz& state = states_[command.camera];
  const bool sent =
      Write(camera, ConstruitCommandePtz(camera, state, command.operation, command.x, command.y,
                                         command.width, command.height, command.preset));
  // The stops that the engine's sender sends at its next call (taken once, sent or not).
  if (state.MouvementEnCours) {
    Write(camera, ConstruitCommandePtz(camera, state, kPtzArretMouvement, 0, 0, 0, 0, 0));
    state.MouvementEnCours = false;
  }
  if (state.ZoomEnCours) {
    Write(camera, ConstruitCommandePtz(camera, state, kPtzArretZoom, 0, 0, 0, 0, 0));
    state.ZoomEnCours = false;
  }
  // Tells how the command itself went; the stops after it do not change the result.
  return sent;
}

}  // namespace demo
