// Stand-in of the camera maker's media parser component ("AxisMediaParserLib.AxisMediaParser").
//
// The component opens the camera's H.264 stream itself (RTSP with RTP interleaved on the RTSP
// TCP connection, through libavformat) and hands every coded sample to the sinks advised on its
// connection point, on its own thread, until Stop. Only what the camera stream library calls is
// here: the dispatch members below (their dispatch identifiers are kept as constants), the
// connection point of the event interface and the events themselves.
//
// Samples are Annex-B byte streams (each NAL unit behind a 00 00 00 01 start code):
//   206  configuration sample: the sequence and picture parameter sets (from the session
//        description at start, then any the camera sends in band);
//   207  key-picture sample: an access unit holding an IDR slice;
//   208  any other picture.
// The media type returned by Connect is a block of the component's own layout:
//   offset 0   4 bytes  "H264"
//   offset 4   uint32   length N of the configuration, little-endian
//   offset 8   N bytes  the configuration (the same bytes as the first 206 sample)
//
// The component never writes the user name or the password anywhere.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace amp {

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200u);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202u);
inline bool Failed(HRESULT hr) {
  return hr < 0;
}

inline constexpr const char* kProgId = "AxisMediaParserLib.AxisMediaParser";
// Interface identifier of the event interface (the connection point's).
inline constexpr const char* kIidEvents = "{15AAA339-730D-472B-9A9D-8B3432C1AF7B}";

// Dispatch identifiers of the component's members and of its events.
enum DispId : std::int32_t {
  kDispConnect = 1,
  kDispStart = 3,
  kDispStop = 4,
  kDispMediaURL = 5,
  kDispMediaUser = 6,
  kDispMediaPassword = 7,
  kDispDemandeImageCle = 12,
  kDispOnError = 100,
  kDispOnTriggerData = 101,
  kDispOnVideoSample = 103,
  kDispOnAudioSample = 105,
};

enum SampleType : std::int32_t {
  kSampleConfig = 206,
  kSampleKeyPicture = 207,
  kSamplePicture = 208,
};

// The one-dimensional byte array an event carries; valid for the call only.
struct ByteArray {
  const std::uint8_t* data = nullptr;
  std::int32_t length = 0;
};

// Event interface; the component calls it on its own thread.
class IAxisMediaParserEvents {
 public:
  virtual void OnError(std::int32_t code) = 0;
  virtual void OnTriggerData(std::uint32_t, std::uint64_t, std::uint32_t, std::int16_t,
                             std::uint32_t, std::int16_t, bool, const std::string&) = 0;
  virtual void OnVideoSample(std::int32_t cookie, std::int32_t type, std::int32_t flags,
                             std::uint64_t start, std::uint64_t stop, const ByteArray& data) = 0;
  virtual void OnAudioSample(std::int32_t cookie, std::int32_t type, std::int32_t flags,
                             std::uint64_t start, std::uint64_t stop, const ByteArray& data) = 0;

 protected:
  ~IAxisMediaParserEvents() = default;
};

class AxisMediaParser {
 public:
  ~AxisMediaParser();  // stops the stream and closes the session
  AxisMediaParser(const AxisMediaParser&) = delete;
  AxisMediaParser& operator=(const AxisMediaParser&) = delete;

  // Properties 5, 6, 7. The URL is "axrtsp://host[:port]/path?query".
  HRESULT SetMediaURL(const std::string& url);
  HRESULT SetMediaUser(const std::string& user);
  HRESULT SetMediaPassword(const std::string& password);

  // Method 1: opens the session (RTSP handshake up to PLAY). Fails when the URL is not an
  // "axrtsp" URL, the camera cannot be reached, refuses the credentials, answers badly or does
  // not complete the handshake within the open time-out. The cookie is unique in the process
  // and never 0; every sample of this connection carries it.
  HRESULT Connect(std::int32_t* cookie, std::int32_t* streamCount,
                  std::vector<std::uint8_t>* mediaType);
  // Method 3: starts delivering samples on the component's thread (a session closed by Stop
  // is opened again). Method 4: stops delivering (the thread has ended when it returns) and
  // closes the session; no event is called after it returns.
  HRESULT Start();
  HRESULT Stop();
  // Method 12: asks the camera for a key picture.
  HRESULT DemandeImageCle(std::int32_t unused);

  // Connection point of kIidEvents. Unadvise returns once no event of this sink runs.
  HRESULT Advise(const std::string& iid, IAxisMediaParserEvents* sink, std::uint32_t* cookie);
  HRESULT Unadvise(std::uint32_t cookie);

  struct Impl;

 private:
  AxisMediaParser();
  friend HRESULT CreateAxisMediaParser(const std::string&, std::unique_ptr<AxisMediaParser>*);
  std::unique_ptr<Impl> impl_;
};

// Creates the component registered under progId (only kProgId is).
HRESULT CreateAxisMediaParser(const std::string& progId, std::unique_ptr<AxisMediaParser>* out);

}  // namespace amp
