// Camera stream library session of the acquisition thread, for H.264 cameras whose model gives
// "H264_AXIS": the acquisition thread hands the connection to TovAxis, whose connection call
// blocks for the whole session, and a short-lived reader thread, Th_Recup_Axis, started just
// before that call, drains the library's buffer of the slot every millisecond into the slot's
// AjouteDonnees. The reader ends the library session when the camera stops delivering, when
// the camera is no longer wanted or when the program stops; the blocked call then returns and
// the acquisition loop goes on with its next pass.
//
// The reader finds its acquisition object as entry NoCamera of TabRecupVideo at every use. The
// session waits for its reader's end before it returns, so that the reader never outlives the
// acquisition object's loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/thread/thread.h"
#include "settings/engine/engine_delays.h"

class TH_RecupVideo;

// Size of the reader's buffer: the library's whole buffer of a slot.
inline constexpr std::int32_t kTailleBufferAxis = 2000000;

// The library's entry points as the session and the reader call them; tests may put stand-ins
// in their place (the defaults are the library's).
struct TFonctionsTovAxis {
  std::int32_t (*ConnectionCamera)(std::int32_t slot, const char* host, const char* user,
                                   const char* password, std::int32_t camera);
  std::int32_t (*LectureBuffer)(std::int32_t slot, void* destination, std::int32_t maximum);
  std::int32_t (*DeconnectionCamera)(std::int32_t slot);
};
extern TFonctionsTovAxis FonctionsTovAxis;
// The library's own entry points.
TFonctionsTovAxis FonctionsTovAxisBibliotheque();

class Th_Recup_Axis : public plat::Thread {
 public:
  // Create with plat::NewThread<Th_Recup_Axis>(createSuspended, noCamera[, fin]); fin, when
  // given, is set once the reader's work is over (the session waits on it).
  Th_Recup_Axis(bool createSuspended, std::int32_t noCamera,
                std::shared_ptr<std::atomic<bool>> fin = nullptr);
  ~Th_Recup_Axis() override;

  // The per-thread log ".\RecupAxis%d.log" (switched off like every engine log).
  void EcritLog(const std::string& texte) const;

  std::int32_t NoCamera = 0;
  std::unique_ptr<std::uint8_t[]> BufferAxis;  // kTailleBufferAxis bytes, or none

 protected:
  void Execute() override;

 private:
  std::shared_ptr<std::atomic<bool>> fin_;
};

// The library session of one connection pass (acquisition thread).
void SessionAxis(TH_RecupVideo& objet);

// Fills SessionAxis of ProtocolesAcquisition.
void InstalleAcquisitionAxis();
