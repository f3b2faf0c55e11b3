// The filter module as its client uses it: registered by its entry point, created by class
// identifier through the loader, fed by pointer in a running graph.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/com/com.h"
#include "platform/dshow/dshow.h"
#include "pushfilter/push_interface.h"
#include "tests/platform/dshow/test_sink.h"
#include "tests/support/installation.h"

using namespace plat::com;
using namespace plat::dshow;
using kptest::FirstPin;
using kptest::TestSink;

namespace {

// Byte i is seed + 13 * i modulo 256, so seed 5 gives 5, 18, 31. Since 13 is odd, the pattern
// repeats only after 256 bytes, and a shifted, truncated or swapped frame shows up in a plain
// comparison.
std::vector<std::uint8_t> Frame(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> f(n);
  for (std::size_t i = 0; i < n; ++i) f[i] = static_cast<std::uint8_t>(seed + i * 13);
  return f;
}

class PushModule : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv(kClassRegistryEnv, inst_.Path("com-classes.ini").c_str(), 1);
    // Runs after the variable is set, so that the registration lands in this test's own temporary
    // class file, the one later lookups read.
    ASSERT_EQ(RegisterServerModule(PUSH_MODULE_FILE), S_OK) << LastModuleLoadError();
  }
  void TearDown() override { ::unsetenv(kClassRegistryEnv); }

  // Goes through the class registry rather than linking to the filter, so it succeeds only while
  // the module is registered.
  HRESULT Create(ComPtr<IBaseFilter>* out) {
    return CoCreateInstance(CLSID_Push264, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                            IID_IBaseFilter, out->PutVoid());
  }

  testing_support::TempInstallation inst_;
};

TEST_F(PushModule, RegistersClassNameCategoryMeritAndPinTemplate) {
  const auto entry = FindClass(CLSID_Push264);
  ASSERT_TRUE(entry);
  char real[4096];
  // The expected path is the resolved one: registration has to store an absolute path with links
  // followed, whatever form PUSH_MODULE_FILE has.
  ASSERT_NE(::realpath(PUSH_MODULE_FILE, real), nullptr);
  EXPECT_EQ(entry->Value(kInprocServerKey), real);
  EXPECT_EQ(entry->Value("Merit"), "0x00200000");
  EXPECT_EQ(entry->Value("FilterCategory"), "{083863F1-70DE-11D0-BD40-00A0C911CE86}");

  // The same entry is read again through the typed reader, which has to turn the stored text into
  // values: "0x00200000" becomes the number 0x200000.
  TBCRegFilter reg;
  std::string name;
  ASSERT_TRUE(ReadFilterRegistration(CLSID_Push264, &reg, &name));
  EXPECT_EQ(name, "PushH264 QSB");
  EXPECT_EQ(reg.category, CLSID_LegacyAmFilterCategory);
  EXPECT_EQ(reg.merit, 0x200000u);
  ASSERT_EQ(reg.pins.size(), 1u);
  const auto& pin = reg.pins[0];
  EXPECT_EQ(pin.name, "Output");
  EXPECT_FALSE(pin.rendered);
  EXPECT_TRUE(pin.output);
  EXPECT_FALSE(pin.zero);
  EXPECT_FALSE(pin.many);
  EXPECT_EQ(pin.connectsToFilter, GUID_NULL);
  EXPECT_EQ(pin.connectsToPin, "");
  ASSERT_EQ(pin.types.size(), 1u);
  EXPECT_EQ(pin.types[0].major, MEDIATYPE_Video);
  EXPECT_EQ(pin.types[0].minor, MEDIASUBTYPE_NULL);

  // The second argument turns the call into an unregistration; afterwards both the lookup and the
  // creation by identifier must fail.
  ASSERT_EQ(RegisterServerModule(PUSH_MODULE_FILE, true), S_OK);
  EXPECT_FALSE(FindClass(CLSID_Push264));
  ComPtr<IBaseFilter> f;
  EXPECT_EQ(Create(&f), REGDB_E_CLASSNOTREG);
}

TEST_F(PushModule, CreatedByClassIdWithThePushInterfaceAndOneOutputPin) {
  // Opening a library that is already loaded yields the same instance, so the functions fetched
  // here see the same object count as the filter made by Create. The handle also keeps the code
  // mapped for the final canUnload call.
  void* h = ::dlopen(PUSH_MODULE_FILE, RTLD_NOW);
  ASSERT_NE(h, nullptr);
  auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(h, kDllCanUnloadNow));
  auto getClass = reinterpret_cast<DllGetClassObjectFn>(::dlsym(h, kDllGetClassObject));
  ASSERT_TRUE(canUnload && getClass);
  EXPECT_EQ(canUnload(), S_OK);
  void* out = nullptr;
  EXPECT_EQ(getClass(CLSID_FilterGraph, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  {
    // The inner scope makes every smart pointer let go of the filter and its pin before the module
    // is asked again whether it can unload.
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(Create(&filter), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    CLSID clsid{};
    ASSERT_EQ(filter->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_Push264);

    ComPtr<IMyInterfacePush> push;
    ASSERT_EQ(filter.As(IID_IMyInterfacePush, &push), S_OK);
    ComPtr<IUnknown> unk;
    EXPECT_EQ(push.As(IID_IBaseFilter, &unk), S_OK);
    EXPECT_EQ(filter->QueryInterface(IID_IMediaControl, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    ComPtr<IPin> pin;
    ASSERT_EQ(filter->GetPin(0, pin.Put()), S_OK);
    EXPECT_EQ(filter->GetPin(1, pin.Put()), VFW_S_NO_MORE_ITEMS);
    // The live pin is called "Out", while the registered template says "Output"; a lookup by the
    // template's name finds nothing.
    EXPECT_EQ(filter->FindPin("Output", pin.Put()), VFW_E_NOT_FOUND);
    ASSERT_EQ(filter->FindPin("Out", pin.Put()), S_OK);
    PIN_INFO info{};
    ASSERT_EQ(pin->QueryPinInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, "Out");
    EXPECT_EQ(info.dir, PINDIR_OUTPUT);
    EXPECT_EQ(info.pFilter, filter.Get());
    // QueryPinInfo hands out a counted reference to the filter. Without this release the filter
    // would outlive the scope and the last canUnload would not return S_OK.
    info.pFilter->Release();
    AM_MEDIA_TYPE mt{};
    EXPECT_EQ(pin->GetMediaTypeAt(4, &mt), VFW_S_NO_MORE_ITEMS);
    ASSERT_EQ(pin->GetMediaTypeAt(2, &mt), S_OK);
    EXPECT_EQ(mt.subtype, Guid("{8D2D71CB-243F-45E3-B2D8-5FD7967EC09B}"));
    EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER2*>(mt.pbFormat)->bmiHeader.biCompression,
              0x69323634u);
    // Frees the format block, so it must come after the last read through pbFormat.
    FreeMediaType(mt);
  }
  EXPECT_EQ(canUnload(), S_OK);
  ::dlclose(h);
}

// The push filter (created through the module) feeding a recording sink.
class PushGraph : public PushModule {
 protected:
  void SetUp() override {
    // The base step comes first because Create below needs the registered class.
    PushModule::SetUp();
    ASSERT_EQ(CreateFilterGraph(IID_IGraphBuilder, graph_.PutVoid()), S_OK);
    ASSERT_EQ(graph_.As(IID_IMediaControl, &control_), S_OK);
    ASSERT_EQ(Create(&source_), S_OK);
    ASSERT_EQ(source_.As(IID_IMyInterfacePush, &push_), S_OK);
    sink_ = new TestSink;
    // Holds the reference that keeps the sink alive; sink_ is a plain pointer used to reach the
    // recording functions.
    sinkRef_ = ComPtr<IBaseFilter>(sink_);
    ASSERT_EQ(graph_->AddFilter(source_.Get(), "PUSH264"), S_OK);
    ASSERT_EQ(graph_->AddFilter(sink_, "Sink"), S_OK);
    out_ = FirstPin(source_.Get(), PINDIR_OUTPUT);
    in_ = FirstPin(sink_, PINDIR_INPUT);
    ASSERT_TRUE(out_ && in_);
  }
  void TearDown() override {
    // Streaming ends before the members are released. The pointer is null if SetUp failed before
    // the graph existed.
    if (control_) control_->Stop();
    PushModule::TearDown();
  }
  // Address and length go in first, and only then the ready flag that offers them to the stream
  // thread. The filter gets a pointer to the caller's bytes, so the frame must stay alive and
  // unchanged until it has been copied.
  void Hand(const std::vector<std::uint8_t>& frame) {
    const std::int32_t n = static_cast<std::int32_t>(frame.size());
    const std::uint8_t one = 1;
    ASSERT_EQ(push_->SetBuffer(frame.data(), &n), S_OK);
    ASSERT_EQ(push_->SetReady(&one), S_OK);
  }
  std::uint8_t Ready() {
    // Starts at a value that is neither 0 nor 1, so a GetReady that writes nothing is noticed.
    std::uint8_t r = 0xEE;
    EXPECT_EQ(push_->GetReady(&r), S_OK);
    return r;
  }

  ComPtr<IGraphBuilder> graph_;
  ComPtr<IMediaControl> control_;
  ComPtr<IBaseFilter> source_;
  ComPtr<IMyInterfacePush> push_;
  TestSink* sink_ = nullptr;
  ComPtr<IBaseFilter> sinkRef_;
  ComPtr<IPin> out_, in_;
};

TEST_F(PushGraph, FramesHandedByPointerArriveByteForByteInMegabyteSamples) {
  ASSERT_EQ(graph_->Connect(out_.Get(), in_.Get()), S_OK);
  AM_MEDIA_TYPE mt{};
  ASSERT_EQ(in_->ConnectionMediaType(&mt), S_OK);
  EXPECT_EQ(mt.subtype, MEDIASUBTYPE_H264);
  EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER2*>(mt.pbFormat)->bmiHeader.biCompression,
            0x31435641u);  // the first offered type
  FreeMediaType(mt);

  ASSERT_EQ(control_->Run(), S_OK);
  // While nothing is handed over the stream thread sleeps: no sample flows, empty or not.
  EXPECT_TRUE(testing_support::NeverWithin(std::chrono::milliseconds(300),
                                           [&] { return sink_->TotalCount() > 0; }));

  std::vector<std::vector<std::uint8_t>> frames;
  // The sizes run up to exactly one full sample of 1000000 bytes; the 17 after it shows that a
  // short frame does not inherit the length of the previous one.
  for (std::size_t n : {1u, 4096u, 250000u, 999999u, 1000000u, 17u}) {
    frames.push_back(Frame(n, static_cast<std::uint8_t>(frames.size())));
  }
  for (std::size_t k = 0; k < frames.size(); ++k) {
    Hand(frames[k]);
    // Each frame is awaited before the next is handed over, since a new hand-off could replace one
    // still pending.
    ASSERT_TRUE(sink_->WaitForData(k + 1)) << k;
    EXPECT_EQ(Ready(), 0) << k;  // cleared by the copy, before the delivery
  }
  const auto samples = sink_->Samples();
  ASSERT_EQ(samples.size(), frames.size());
  for (std::size_t k = 0; k < frames.size(); ++k) {
    EXPECT_EQ(samples[k].bytes, frames[k]) << k;
    // This is the capacity of the sample, the same for each frame, whereas bytes holds only the
    // data delivered.
    EXPECT_EQ(samples[k].size, 1000000);
    EXPECT_FALSE(samples[k].hasTime || samples[k].hasMediaTime || samples[k].sync ||
                 samples[k].preroll || samples[k].discontinuity);
  }
}

TEST_F(PushGraph, AFrameLargerThanTheSampleIsDroppedAndTheNextOneStillArrives) {
  ASSERT_EQ(graph_->Connect(out_.Get(), in_.Get()), S_OK);
  ASSERT_EQ(control_->Run(), S_OK);
  const auto big = Frame(1048576, 5);
  // Taken before the hand-off, so that total + 1 means one more sample after it. The oversized
  // frame still uses up a turn, which reaches the sink as a sample without data: the total rises
  // while Samples() stays empty.
  const long total = sink_->TotalCount();
  Hand(big);
  ASSERT_TRUE(sink_->WaitForTotal(total + 1));  // the frame's turn has passed
  // The flag is cleared for a dropped frame too, so a client polling it does not wait forever.
  EXPECT_EQ(Ready(), 0);
  EXPECT_TRUE(sink_->Samples().empty());
  const auto small = Frame(300, 6);
  Hand(small);
  ASSERT_TRUE(sink_->WaitForData(1));
  EXPECT_EQ(sink_->Samples()[0].bytes, small);
}

TEST_F(PushGraph, APendingFrameSurvivesStopAndRunCycles) {
  ASSERT_EQ(graph_->Connect(out_.Get(), in_.Get()), S_OK);
  std::vector<std::vector<std::uint8_t>> frames;
  for (int cycle = 0; cycle < 5; ++cycle) {
    frames.push_back(Frame(1000 + cycle, static_cast<std::uint8_t>(cycle)));
    Hand(frames.back());  // while stopped
    // No stream thread runs while the graph is stopped, so the flag stays set until Run.
    EXPECT_EQ(Ready(), 1);
    ASSERT_EQ(control_->Run(), S_OK);
    // The sink's count carries on across cycles, hence the number of all frames so far rather than
    // 1.
    ASSERT_TRUE(sink_->WaitForData(frames.size())) << cycle;
    ASSERT_EQ(control_->Stop(), S_OK);
    FILTER_STATE st;
    EXPECT_EQ(source_->GetState(0, &st), S_OK);
    EXPECT_EQ(st, State_Stopped);
  }
  const auto samples = sink_->Samples();
  ASSERT_EQ(samples.size(), frames.size());
  for (std::size_t k = 0; k < frames.size(); ++k) EXPECT_EQ(samples[k].bytes, frames[k]);
}

TEST_F(PushGraph, HandOffsRacingTheStreamThreadNeverMixAddressAndLength) {
  // Two frames of different lengths handed alternately without waiting: a delivered sample
  // is always one whole frame, never the address of one with the length of the other.
  ASSERT_EQ(graph_->Connect(out_.Get(), in_.Get()), S_OK);
  ASSERT_EQ(control_->Run(), S_OK);
  // Length and content both differ, so either mix is visible: the 64 bytes of a with length 4000,
  // or the first 64 bytes of b. Both frames live outside the thread because the filter may still
  // read them after it ends.
  const auto a = Frame(64, 1), b = Frame(4000, 2);
  std::thread client([&] {
    for (int i = 0; i < 3000; ++i) Hand(i % 2 == 0 ? a : b);
  });
  client.join();
  // Only one arrival is certain, as most of the 3000 hand-offs may be overwritten before the
  // stream thread looks.
  ASSERT_TRUE(sink_->WaitForData(1));
  ASSERT_EQ(control_->Stop(), S_OK);
  for (const auto& s : sink_->Samples()) EXPECT_TRUE(s.bytes == a || s.bytes == b);
}

TEST_F(PushGraph, AnAllocatorGrantingLessThanTheSampleFailsTheConnection) {
  sink_->Pin().ownAllocator = true;
  // One buffer, one byte short of the 1000000 the filter needs. The refused connection must leave
  // both pins unconnected.
  sink_->Pin().limits = {1, 999999};
  EXPECT_EQ(graph_->Connect(out_.Get(), in_.Get()), E_FAIL);
  ComPtr<IPin> peer;
  EXPECT_EQ(out_->ConnectedTo(peer.Put()), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(in_->ConnectedTo(peer.Put()), VFW_E_NOT_CONNECTED);

  // With 0 as the size limit the same two pins connect, so the failed attempt left nothing behind
  // that blocks another.
  sink_->Pin().limits = {1, 0};
  ASSERT_EQ(graph_->Connect(out_.Get(), in_.Get()), S_OK);
}

TEST_F(PushGraph, RemovedAndCreatedAgainLikeAReconnectedTile) {
  ASSERT_EQ(graph_->Connect(out_.Get(), in_.Get()), S_OK);
  ASSERT_EQ(control_->Run(), S_OK);
  ASSERT_EQ(control_->Stop(), S_OK);
  ASSERT_EQ(graph_->RemoveFilter(source_.Get()), S_OK);
  // With the graph's reference gone, the test drops its own three so that the next Create is not
  // working beside the old filter.
  out_.Reset();
  push_.Reset();
  source_.Reset();

  ASSERT_EQ(Create(&source_), S_OK);
  ASSERT_EQ(source_.As(IID_IMyInterfacePush, &push_), S_OK);
  ASSERT_EQ(graph_->AddFilter(source_.Get(), "PUSH264"), S_OK);
  out_ = FirstPin(source_.Get(), PINDIR_OUTPUT);
  // The sink's pin is reused, which works only if removing the old filter also disconnected it.
  ASSERT_EQ(graph_->Connect(out_.Get(), in_.Get()), S_OK);
  ASSERT_EQ(control_->Run(), S_OK);
  const auto f = Frame(77, 3);
  Hand(f);
  ASSERT_TRUE(sink_->WaitForData(1));
  EXPECT_EQ(sink_->Samples()[0].bytes, f);
}

}  // namespace
