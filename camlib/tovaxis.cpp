/*
 * Turns the video samples pushed by a media component into a byte stream that a reader pulls, for
 * up to 100 independent slots. TOVAXIS_ConnectionCamera allocates the slot's buffer, creates and
 * starts the component, then waits in the calling thread until Actif is cleared. Meanwhile samples
 * arrive on the component's thread, where RecoitEchantillon finds the slot by its cookie and
 * appends to the buffer that TOVAXIS_LectureBuffer drains. Two locks split the shared state: one
 * in the event sink for the buffer, one for calls on the component. The connection call does its
 * own teardown, so the other calls only set flags or use the running component.
 */
#include "camlib/tovaxis.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "outside/axis_media_parser/axis_media_parser.h"
#include "suite/rotating_log.h"

namespace {

constexpr int kNbSlots = 100;
constexpr std::int32_t kTailleBuffer = 2'000'000;
constexpr std::int32_t kTailleMaxConfig = 500;
constexpr std::int32_t kTypeConfig = 206;
constexpr std::int32_t kTypeImageCle = 207;
constexpr auto kPeriode = std::chrono::milliseconds(100);

bool SlotValide(std::int32_t slot) {
  return slot >= 0 && slot < kNbSlots;
}

// Driver of the component's dispatch members (the library's view of it).
class CAxisMediaParser {
 public:
  bool CreateDispatch(const char* progId) {
    return !amp::Failed(amp::CreateAxisMediaParser(progId, &composant_));
  }
  void ReleaseDispatch() { composant_.reset(); }
  // Null before CreateDispatch and after ReleaseDispatch. The wrappers below dereference the
  // component without testing it, so calls from another thread must check this first, under
  // VerrouParseur.
  amp::AxisMediaParser* Composant() const { return composant_.get(); }

  bool SetMediaURL(const std::string& v) { return Ok(composant_->SetMediaURL(v)); }
  bool SetMediaUser(const std::string& v) { return Ok(composant_->SetMediaUser(v)); }
  bool SetMediaPassword(const std::string& v) { return Ok(composant_->SetMediaPassword(v)); }
  bool Connect(std::int32_t* cookie, std::int32_t* nbFlux, std::vector<std::uint8_t>* type) {
    return Ok(composant_->Connect(cookie, nbFlux, type));
  }
  bool Start() { return Ok(composant_->Start()); }
  bool Stop() { return Ok(composant_->Stop()); }
  bool DemandeImageCle(std::int32_t v) { return Ok(composant_->DemandeImageCle(v)); }

 private:
  static bool Ok(amp::HRESULT hr) { return !amp::Failed(hr); }
  std::unique_ptr<amp::AxisMediaParser> composant_;
};

struct CCameraAxis;
void RecoitEchantillon(std::int32_t cookie, std::int32_t type, const amp::ByteArray& data);

// Event sink of one slot; it also holds the lock of the slot's stream buffer.
class CAxisMediaParserEvents : public amp::IAxisMediaParserEvents {
 public:
  std::mutex Verrou;  // BufferFlux, NbOctets, TailleConfig, EchantillonConfig of the slot

  // An error event changes no state: a running connection still lasts until Actif is cleared.
  void OnError(std::int32_t) override {}
  void OnTriggerData(std::uint32_t, std::uint64_t, std::uint32_t, std::int16_t, std::uint32_t,
                     std::int16_t, bool, const std::string&) override {}
  void OnVideoSample(std::int32_t cookie, std::int32_t type, std::int32_t, std::uint64_t,
                     std::uint64_t, const amp::ByteArray& data) override {
    RecoitEchantillon(cookie, type, data);
  }
  void OnAudioSample(std::int32_t, std::int32_t, std::int32_t, std::uint64_t, std::uint64_t,
                     const amp::ByteArray&) override {}
};

struct CCameraAxis {
  CAxisMediaParser Parseur;
  // Serialises the calls on Parseur between the connecting thread (Stop, release) and the
  // reader's TOVAXIS_PleaseIFrame / TOVAXIS_Restart, so that neither uses a component the
  // other is releasing. Never held while taking the buffer lock.
  std::mutex VerrouParseur;
  CAxisMediaParserEvents Evenements;
  // 0 means no connection. Atomic because RecoitEchantillon compares it before it takes the buffer
  // lock.
  std::atomic<std::int32_t> CookieParseur{0};
  std::uint32_t CookieConnexion = 0;
  std::int32_t NbFlux = 0;
  std::vector<std::uint8_t> TypeMedia;
  // The wait loop of the connection runs while this is true; TOVAXIS_DeconnectionCamera clears it
  // from another thread.
  std::atomic<bool> Actif{false};
  // True only while the component is started; TOVAXIS_PleaseIFrame and TOVAXIS_Restart refuse to
  // act without it.
  std::atomic<bool> Demarre{false};
  // Guarded by Evenements.Verrou.
  char* BufferFlux = nullptr;
  std::int32_t NbOctets = 0;
  std::int32_t TailleConfig = 0;
  std::uint8_t EchantillonConfig[kTailleMaxConfig] = {};
};

// Static storage: the sink whose address is given to Advise and the locks stay in place from one
// connection to the next.
CCameraAxis TableCamerasAxis[kNbSlots];

void Log(const char* texte, int slot) {
  EcritLogAxis(texte, slot);
}

// Runs on the component's thread. The first slot whose cookie matches takes the sample and ends
// the search; a sample that matches no slot is dropped.
void RecoitEchantillon(std::int32_t cookie, std::int32_t type, const amp::ByteArray& data) {
  // Cookie 0 is the cookie of a slot without connection.
  if (cookie == 0) return;
  // A null pointer or a length of zero or less counts as an empty sample, so the copies below
  // never read from it.
  const std::int32_t l = data.length > 0 && data.data ? data.length : 0;
  for (CCameraAxis& cam : TableCamerasAxis) {
    if (cam.CookieParseur.load() != cookie) continue;
    std::lock_guard<std::mutex> garde(cam.Evenements.Verrou);
    // Checked again under the lock: the connection may have ended (buffer freed) since.
    if (!cam.BufferFlux || cam.CookieParseur.load() != cookie) continue;
    // Remembers the configuration for later key pictures; the sample itself is also appended to
    // the stream further down. An empty one resets TailleConfig, so nothing is inserted any more,
    // and one above 500 bytes leaves the remembered copy as it was.
    if (type == kTypeConfig && l <= kTailleMaxConfig) {
      cam.TailleConfig = l;
      if (l > 0) std::memcpy(cam.EchantillonConfig, data.data, static_cast<std::size_t>(l));
    } else if (type == kTypeImageCle) {
      // The configuration goes in ahead of the key picture, so that a decoder joining at that
      // picture has its parameters. The sum cannot overflow: NbOctets stays below 2,000,000 and
      // TailleConfig is at most 500.
      if (cam.TailleConfig > 0 && cam.NbOctets + cam.TailleConfig < kTailleBuffer) {
        std::memcpy(cam.BufferFlux + cam.NbOctets, cam.EchantillonConfig,
                    static_cast<std::size_t>(cam.TailleConfig));
        cam.NbOctets += cam.TailleConfig;
      }
    }
    // In 64 bits: a sample length near the 32-bit limit must not wrap the sum.
    if (l > 0 && std::int64_t{cam.NbOctets} + l < kTailleBuffer) {
      // A sample is stored whole or not at all. With 1,999,000 bytes held, 999 more fit, but 1,000
      // would reach 2,000,000 and are dropped until the reader makes room.
      std::memcpy(cam.BufferFlux + cam.NbOctets, data.data, static_cast<std::size_t>(l));
      cam.NbOctets += l;
    }
    return;
  }
}

}  // namespace

extern "C" {

// Meant for before the connections: it ends none and frees no buffer, but a running connection
// whose cookie is cleared here would match no further sample.
int32_t TOVAXIS_InitGeneral(void) {
  for (CCameraAxis& cam : TableCamerasAxis) {
    cam.CookieParseur.store(0);
    std::lock_guard<std::mutex> garde(cam.Evenements.Verrou);
    cam.NbOctets = 0;
  }
  return 0;
}

int32_t TOVAXIS_FermetureGeneral(void) {
  return 0;
}

int32_t TOVAXIS_ConnectionCamera(int32_t slot, const char* host, const char* user,
                                 const char* password, int32_t camera) {
  if (camera < 1) camera = 1;
  if (!SlotValide(slot)) return -1;
  CCameraAxis& cam = TableCamerasAxis[slot];
  Log("Demande de connexion - 1", slot);

  char* buffer = new (std::nothrow) char[kTailleBuffer];
  if (!buffer) return -1;
  {
    std::lock_guard<std::mutex> garde(cam.Evenements.Verrou);
    // Replaces the pointer without looking at the old one, so the previous connection call on this
    // slot must have returned, having released its buffer.
    cam.BufferFlux = buffer;
    cam.NbOctets = 0;
  }
  Log("Demande de connexion - 2", slot);
  // The class library and COM need no initialisation here: the component is a plain
  // in-process object whose events arrive directly on its own thread.
  Log("Demande de connexion - 3", slot);
  Log("Demande de connexion - 4", slot);

  // Deletes under the buffer lock, so neither a sample being appended nor a read in progress can
  // touch freed memory. Afterwards both see the null pointer and do nothing.
  auto libereBuffer = [&cam] {
    std::lock_guard<std::mutex> garde(cam.Evenements.Verrou);
    delete[] cam.BufferFlux;
    cam.BufferFlux = nullptr;
    cam.NbOctets = 0;
  };

  char url[160];
  // The host is cut at 20 characters, which keeps the whole text under 100 characters even with a
  // ten-digit camera number, well within the 160 available.
  std::snprintf(url, sizeof url,
                "axrtsp://%.20s/axis-media/media.amp?videocodec=h264&camera=%d&fps=20",
                host ? host : "", static_cast<int>(camera));

  {
    std::lock_guard<std::mutex> garde(cam.VerrouParseur);
    if (!cam.Parseur.CreateDispatch(amp::kProgId)) {
      libereBuffer();
      return -2;
    }
  }
  Log("Demande de connexion - 5", slot);

  // Without the link no sample arrives, and the caller's reader ends the connection by its
  // own time-out: the connection goes on whatever the outcome.
  cam.CookieConnexion = 0;
  bool lie = !amp::Failed(
      cam.Parseur.Composant()->Advise(amp::kIidEvents, &cam.Evenements, &cam.CookieConnexion));

  int32_t resultat = 0;
  // The chain stops at the first setter that fails; the teardown below still runs and the result
  // is -1. Null credentials are passed as empty texts.
  bool ok = cam.Parseur.SetMediaURL(url) && cam.Parseur.SetMediaUser(user ? user : "") &&
            cam.Parseur.SetMediaPassword(password ? password : "");
  if (ok) {
    // Set before Connect, so that a disconnection asked while Connect or Start is running is kept:
    // the wait loop then ends at its first test.
    cam.Actif.store(true);
    Log("Etape 1 connexion", slot);
    std::int32_t cookie = 0;
    std::int32_t nbFlux = 0;
    std::vector<std::uint8_t> typeMedia;
    ok = cam.Parseur.Connect(&cookie, &nbFlux, &typeMedia);
    if (ok) {
      // Stored before Start, because samples are matched by this cookie and those arriving earlier
      // would find no slot.
      cam.CookieParseur.store(cookie);
      cam.NbFlux = nbFlux;
      Log("Etape 2 connexion", slot);
      cam.TypeMedia = std::move(typeMedia);
      Log("Etape 3 connexion", slot);
      ok = cam.Parseur.Start();
    }
    if (ok) {
      // Opens the slot to key picture requests and restarts. The thread then tests Actif every 100
      // ms, so a disconnection is noticed after at most about that long.
      cam.Demarre.store(true);
      Log("Etape 4 connexion", slot);
      while (cam.Actif.load()) std::this_thread::sleep_for(kPeriode);
      Log("Etape 5 connexion", slot);
      // Cleared before the lock is taken for Stop: a TOVAXIS_Restart that was waiting for the lock
      // then finds false and cannot start the component again.
      cam.Demarre.store(false);
      std::lock_guard<std::mutex> garde(cam.VerrouParseur);
      ok = cam.Parseur.Stop();
    }
  }
  if (!ok) resultat = -1;
  cam.Demarre.store(false);

  {
    std::lock_guard<std::mutex> garde(cam.VerrouParseur);
    Log("Demande de connexion - 6", slot);
    // Undone only if Advise succeeded, and before the release, while the component still exists.
    if (lie) cam.Parseur.Composant()->Unadvise(cam.CookieConnexion);
    Log("Demande de connexion - 7", slot);
    cam.Parseur.ReleaseDispatch();
  }
  Log("Etape 6 connexion", slot);
  // From here RecoitEchantillon no longer matches this slot. The bytes already held stay readable
  // for another 100 ms, until libereBuffer discards them.
  cam.CookieParseur.store(0);
  std::this_thread::sleep_for(kPeriode);
  libereBuffer();
  return resultat;
}

// Returns at once, without waiting for the end: the component is stopped and released by the
// thread inside TOVAXIS_ConnectionCamera.
int32_t TOVAXIS_DeconnectionCamera(int32_t slot) {
  Log("Demande de D\xE9"
      "connexion",
      slot);
  if (!SlotValide(slot)) return -1;
  CCameraAxis& cam = TableCamerasAxis[slot];
  cam.Actif.store(false);
  cam.Demarre.store(false);
  Log("D\xE9"
      "connexion OK",
      slot);
  return 0;
}

int32_t TOVAXIS_LectureBuffer(int32_t slot, void* destination, int32_t maximum) {
  if (!SlotValide(slot) || !destination) return 0;
  CCameraAxis& cam = TableCamerasAxis[slot];
  std::lock_guard<std::mutex> garde(cam.Evenements.Verrou);
  const std::int32_t n = cam.NbOctets;
  if (n <= 0 || maximum <= 0 || !cam.BufferFlux) return 0;
  const std::int32_t k = maximum < n ? maximum : n;
  std::memcpy(destination, cam.BufferFlux, static_cast<std::size_t>(k));
  if (k < n) {
    // The regions may overlap, hence memmove. With 5,000 bytes held and a maximum of 2,000, the
    // first 2,000 are returned, the other 3,000 move to the front and NbOctets becomes 3,000.
    std::memmove(cam.BufferFlux, cam.BufferFlux + k, static_cast<std::size_t>(n - k));
    cam.NbOctets = n - k;
  } else {
    cam.NbOctets = 0;
  }
  return k;
}

int32_t TOVAXIS_PleaseIFrame(int32_t slot) {
  if (!SlotValide(slot)) return -1;
  CCameraAxis& cam = TableCamerasAxis[slot];
  std::lock_guard<std::mutex> garde(cam.VerrouParseur);
  // Tested under VerrouParseur, which the connection thread also holds to release the component,
  // so the pointer stays valid for the call that follows.
  if (!cam.Demarre.load() || !cam.Parseur.Composant()) return -1;
  return cam.Parseur.DemandeImageCle(0) ? 0 : -1;
}

int32_t TOVAXIS_Restart(int32_t slot) {
  if (!SlotValide(slot)) return -1;
  CCameraAxis& cam = TableCamerasAxis[slot];
  std::lock_guard<std::mutex> garde(cam.VerrouParseur);
  if (!cam.Demarre.load() || !cam.Parseur.Composant()) return -1;
  // If Stop fails, Start is not tried. The cookie and the buffer are left alone, so new samples
  // are appended after the bytes already held.
  if (!cam.Parseur.Stop()) return -1;
  return cam.Parseur.Start() ? 0 : -1;
}

}  // extern "C"
