#include "outside/axis_media_parser/axis_media_parser.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "outside/axis_media_parser/axis_media_parser_testing.h"
#include "outside/journal_codec.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace amp {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> gRegistered{true};
std::atomic<int> gOpenTimeoutMs{10'000};
std::atomic<int> gDelivered{0};
std::atomic<int> gKeyRequests{0};
std::atomic<int> gLive{0};
std::atomic<std::int32_t> gNextCookie{0x4100};

std::mutex gScriptMutex;
std::condition_variable gScriptCv;
bool gScripted = false;
std::vector<testing::ScriptedSample> gScript;
int gResumes = 0;  // number of pauses the scripts may pass
std::string gLastUrl;

std::int32_t NewCookie() {
  for (;;) {
    const std::int32_t c = gNextCookie.fetch_add(1);
    if (c != 0) return c;
  }
}

// Percent-encodes a user name or password for the userinfo part of a URL.
std::string EncodeUserInfo(const std::string& s) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// Positions of the NAL units of an Annex-B buffer: (offset of the NAL header, length).
std::vector<std::pair<std::size_t, std::size_t>> NalUnits(const std::uint8_t* p, std::size_t n) {
  std::vector<std::pair<std::size_t, std::size_t>> nals;
  std::size_t i = 0;
  std::size_t start = SIZE_MAX;
  while (i + 3 <= n) {
    if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
      if (start != SIZE_MAX) {
        std::size_t end = i;
        while (end > start && p[end - 1] == 0) --end;
        nals.emplace_back(start, end - start);
      }
      i += 3;
      start = i;
    } else {
      ++i;
    }
  }
  if (start != SIZE_MAX && start < n) nals.emplace_back(start, n - start);
  return nals;
}

void AppendNal(std::vector<std::uint8_t>& out, const std::uint8_t* nal, std::size_t n) {
  static const std::uint8_t kStart[4] = {0, 0, 0, 1};
  out.insert(out.end(), kStart, kStart + 4);
  out.insert(out.end(), nal, nal + n);
}

}  // namespace

struct AxisMediaParser::Impl {
  std::string url, user, password;

  // Sinks; deliveries run under sinkMutex so that Unadvise waits for a running event.
  std::mutex sinkMutex;
  std::map<std::uint32_t, IAxisMediaParserEvents*> sinks;
  std::uint32_t nextAdvise = 1;

  std::int32_t cookie = 0;
  bool connected = false;
  bool started = false;
  AVFormatContext* fmt = nullptr;
  int videoStream = -1;
  std::vector<std::uint8_t> config;  // Annex-B parameter sets of the session description

  std::thread worker;
  std::atomic<bool> stopRequested{false};
  std::atomic<std::int64_t> deadlineNs{0};  // 0: none

  static int Interrupt(void* opaque) {
    auto* self = static_cast<Impl*>(opaque);
    if (self->stopRequested.load()) return 1;
    const std::int64_t d = self->deadlineNs.load();
    return d != 0 && Clock::now().time_since_epoch().count() > d;
  }

  void SetDeadline(int ms) {
    deadlineNs.store((Clock::now() + std::chrono::milliseconds(ms)).time_since_epoch().count());
  }

  void Deliver(std::int32_t type, const std::vector<std::uint8_t>& bytes, std::uint64_t t,
               std::int32_t withCookie) {
    if (bytes.empty()) return;
    ByteArray arr{bytes.data(), static_cast<std::int32_t>(bytes.size())};
    std::lock_guard<std::mutex> lock(sinkMutex);
    for (auto& [id, sink] : sinks) {
      sink->OnVideoSample(withCookie, type, 0, t, t, arr);
      gDelivered.fetch_add(1);
    }
  }

  void DeliverError(std::int32_t code) {
    std::lock_guard<std::mutex> lock(sinkMutex);
    for (auto& [id, sink] : sinks) sink->OnError(code);
  }

  // Builds the libavformat URL: "axrtsp://host/path" becomes "rtsp://user:password@host/path".
  bool NetworkUrl(std::string* out) const {
    static const std::string kScheme = "axrtsp://";
    if (url.compare(0, kScheme.size(), kScheme) != 0) return false;
    std::string rest = url.substr(kScheme.size());
    if (rest.empty() || rest[0] == '/') return false;
    std::string auth;
    if (!user.empty() || !password.empty()) {
      auth = EncodeUserInfo(user) + ":" + EncodeUserInfo(password) + "@";
    }
    *out = "rtsp://" + auth + rest;
    return true;
  }

  bool Open() {
    std::string netUrl;
    if (!NetworkUrl(&netUrl)) return false;
    tov::SilenceJournalCodec();
    fmt = avformat_alloc_context();
    if (!fmt) return false;
    fmt->interrupt_callback.callback = &Impl::Interrupt;
    fmt->interrupt_callback.opaque = this;
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "rtsp_transport", "tcp", 0);
    av_dict_set(&opts, "user_agent", "AxisMediaParser", 0);
    SetDeadline(gOpenTimeoutMs.load());
    const int rc = avformat_open_input(&fmt, netUrl.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    // The URL held the credentials: wipe our copy.
    std::fill(netUrl.begin(), netUrl.end(), '\0');
    deadlineNs.store(0);
    if (rc < 0) {
      fmt = nullptr;  // freed by avformat_open_input
      return false;
    }
    videoStream = -1;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
      if (fmt->streams[i]->codecpar->codec_id == AV_CODEC_ID_H264) {
        videoStream = static_cast<int>(i);
        break;
      }
    }
    if (videoStream < 0) {
      Close();
      return false;
    }
    const AVCodecParameters* par = fmt->streams[videoStream]->codecpar;
    config.clear();
    if (par->extradata && par->extradata_size > 0) {
      for (auto [off, len] :
           NalUnits(par->extradata, static_cast<std::size_t>(par->extradata_size)))
        AppendNal(config, par->extradata + off, len);
    }
    return true;
  }

  void Close() {
    if (!fmt) return;
    // The TEARDOWN is sent on close; bound it in case the camera no longer reads.
    SetDeadline(500);
    avformat_close_input(&fmt);
    deadlineNs.store(0);
    fmt = nullptr;
  }

  void RunNetwork() {
    const std::uint64_t base = 0;
    Deliver(kSampleConfig, config, base, cookie);
    AVPacket* pkt = av_packet_alloc();
    if (!pkt) return;
    const AVRational tb = fmt->streams[videoStream]->time_base;
    while (!stopRequested.load()) {
      const int rc = av_read_frame(fmt, pkt);
      if (rc < 0) {
        if (!stopRequested.load()) DeliverError(rc);
        break;
      }
      if (pkt->stream_index == videoStream && pkt->size > 0) {
        std::vector<std::uint8_t> params, picture;
        bool key = false;
        for (auto [off, len] : NalUnits(pkt->data, static_cast<std::size_t>(pkt->size))) {
          if (len == 0) continue;
          const int type = pkt->data[off] & 0x1F;
          if (type == 7 || type == 8) {
            AppendNal(params, pkt->data + off, len);
          } else {
            if (type == 5) key = true;
            AppendNal(picture, pkt->data + off, len);
          }
        }
        std::uint64_t t = 0;
        if (pkt->pts != AV_NOPTS_VALUE && pkt->pts >= 0)
          t = static_cast<std::uint64_t>(av_rescale_q(pkt->pts, tb, AVRational{1, 10'000'000}));
        Deliver(kSampleConfig, params, t, cookie);
        Deliver(key ? kSampleKeyPicture : kSamplePicture, picture, t, cookie);
      }
      av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
  }

  void RunScript() {
    std::vector<testing::ScriptedSample> script;
    {
      std::lock_guard<std::mutex> lock(gScriptMutex);
      script = gScript;
    }
    int passed = 0;
    for (const auto& s : script) {
      if (s.pauseBefore) {
        std::unique_lock<std::mutex> lock(gScriptMutex);
        ++passed;
        gScriptCv.wait(lock, [&] { return stopRequested.load() || gResumes >= passed; });
      }
      if (stopRequested.load()) return;
      Deliver(s.type, s.bytes, 0, s.foreignCookie ? cookie ^ 0x5A5A0000 : cookie);
    }
    std::unique_lock<std::mutex> lock(gScriptMutex);
    gScriptCv.wait(lock, [&] { return stopRequested.load(); });
  }

  bool Scripted() {
    std::lock_guard<std::mutex> lock(gScriptMutex);
    return gScripted;
  }

  void StopWorker() {
    if (!worker.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(gScriptMutex);
      stopRequested.store(true);
    }
    gScriptCv.notify_all();
    worker.join();
    stopRequested.store(false);
  }
};

AxisMediaParser::AxisMediaParser() : impl_(std::make_unique<Impl>()) {
  gLive.fetch_add(1);
}

AxisMediaParser::~AxisMediaParser() {
  impl_->StopWorker();
  impl_->Close();
  gLive.fetch_sub(1);
}

HRESULT AxisMediaParser::SetMediaURL(const std::string& url) {
  impl_->url = url;
  std::lock_guard<std::mutex> lock(gScriptMutex);
  gLastUrl = url;
  return S_OK;
}

HRESULT AxisMediaParser::SetMediaUser(const std::string& user) {
  impl_->user = user;
  return S_OK;
}

HRESULT AxisMediaParser::SetMediaPassword(const std::string& password) {
  impl_->password = password;
  return S_OK;
}

HRESULT AxisMediaParser::Connect(std::int32_t* cookie, std::int32_t* streamCount,
                                 std::vector<std::uint8_t>* mediaType) {
  if (!cookie || !streamCount || !mediaType) return E_POINTER;
  if (impl_->connected) return E_UNEXPECTED;
  std::int32_t streams = 1;
  if (!impl_->Scripted()) {
    if (!impl_->Open()) return E_FAIL;
    streams = static_cast<std::int32_t>(impl_->fmt->nb_streams);
  } else {
    impl_->config.clear();
  }
  impl_->connected = true;
  impl_->cookie = NewCookie();
  *cookie = impl_->cookie;
  *streamCount = streams;
  const auto n = static_cast<std::uint32_t>(impl_->config.size());
  mediaType->assign({'H', '2', '6', '4', static_cast<std::uint8_t>(n),
                     static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
                     static_cast<std::uint8_t>(n >> 24)});
  mediaType->insert(mediaType->end(), impl_->config.begin(), impl_->config.end());
  return S_OK;
}

HRESULT AxisMediaParser::Start() {
  if (!impl_->connected || impl_->started) return E_UNEXPECTED;
  if (impl_->Scripted()) {
    impl_->worker = std::thread([this] { impl_->RunScript(); });
  } else {
    if (!impl_->fmt && !impl_->Open()) return E_FAIL;
    impl_->worker = std::thread([this] { impl_->RunNetwork(); });
  }
  impl_->started = true;
  return S_OK;
}

HRESULT AxisMediaParser::Stop() {
  if (!impl_->started) return S_OK;
  impl_->StopWorker();
  impl_->Close();
  impl_->started = false;
  return S_OK;
}

HRESULT AxisMediaParser::DemandeImageCle(std::int32_t) {
  if (!impl_->started) return E_UNEXPECTED;
  // RTSP has no request for a key picture: the camera's own interval brings the next one.
  gKeyRequests.fetch_add(1);
  return S_OK;
}

HRESULT AxisMediaParser::Advise(const std::string& iid, IAxisMediaParserEvents* sink,
                                std::uint32_t* cookie) {
  if (!sink || !cookie) return E_POINTER;
  if (iid != kIidEvents) return CONNECT_E_CANNOTCONNECT;
  std::lock_guard<std::mutex> lock(impl_->sinkMutex);
  *cookie = impl_->nextAdvise++;
  impl_->sinks[*cookie] = sink;
  return S_OK;
}

HRESULT AxisMediaParser::Unadvise(std::uint32_t cookie) {
  std::lock_guard<std::mutex> lock(impl_->sinkMutex);
  return impl_->sinks.erase(cookie) ? S_OK : CONNECT_E_NOCONNECTION;
}

HRESULT CreateAxisMediaParser(const std::string& progId, std::unique_ptr<AxisMediaParser>* out) {
  if (!out) return E_POINTER;
  out->reset();
  if (!gRegistered.load() || progId != kProgId) return REGDB_E_CLASSNOTREG;
  static std::once_flag network;
  std::call_once(network, [] { avformat_network_init(); });
  out->reset(new AxisMediaParser());
  return S_OK;
}

namespace testing {

void SetRegistered(bool registered) {
  gRegistered.store(registered);
}
void SetOpenTimeout(int milliseconds) {
  gOpenTimeoutMs.store(milliseconds);
}

void SetScript(std::vector<ScriptedSample> samples) {
  std::lock_guard<std::mutex> lock(gScriptMutex);
  gScripted = true;
  gScript = std::move(samples);
  gResumes = 0;
}

void ClearScript() {
  std::lock_guard<std::mutex> lock(gScriptMutex);
  gScripted = false;
  gScript.clear();
}

void Resume() {
  {
    std::lock_guard<std::mutex> lock(gScriptMutex);
    ++gResumes;
  }
  gScriptCv.notify_all();
}

int DeliveredSamples() {
  return gDelivered.load();
}
int KeyPictureRequests() {
  return gKeyRequests.load();
}
int LiveComponents() {
  return gLive.load();
}
std::string LastMediaURL() {
  std::lock_guard<std::mutex> lock(gScriptMutex);
  return gLastUrl;
}

}  // namespace testing

}  // namespace amp
