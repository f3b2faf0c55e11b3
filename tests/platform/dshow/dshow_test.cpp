/*
 * Checks the media types, the buffer allocator and the filter graph through calls a client could
 * make. The allocator tests drive one allocator by hand through set, commit, take, return and
 * decommit. The graph tests join a source, which writes a rising 32-bit counter into samples on
 * its own stream thread, to a sink that records what arrives; the values received then show loss,
 * repeats or reordering. Test settings on the two pins are made before Run, because the stream
 * thread reads them afterwards. Waits on other threads have a time bound, so a hang shows up as a
 * failure.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <thread>

#include "platform/com/com.h"
#include "platform/dshow/dshow.h"
#include "tests/platform/dshow/test_sink.h"
#include "tests/support/wait.h"

using namespace plat::com;
using namespace plat::dshow;
using kptest::FirstPin;
using kptest::TestSink;

namespace {

// Copies the object's memory as it lies, padding included. The byte lists compared with it below
// are low byte first, so they hold on a little-endian machine.
template <class T>
std::vector<std::uint8_t> Raw(const T& v) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
  return {p, p + sizeof v};
}

// Pins the binary layout, since a format block is passed around as raw bytes. The offsets add up
// as two 16-byte rectangles (0 to 31), the bit rate at 32, the error rate at 36, the 8-byte frame
// time at 40 and the 40-byte bitmap header at 48, which makes 88.
TEST(MediaTypes, VideoInfoHeaderBytes) {
  VIDEOINFOHEADER v{};
  v.rcSource = {1, 2, 3, 4};
  v.dwBitRate = 0x11223344;
  // Counted in units of 100 ns, so 400000 is 40 ms a frame, or 25 frames a second.
  v.AvgTimePerFrame = 400000;  // 0x61A80
  v.bmiHeader.biSize = 40;
  v.bmiHeader.biWidth = 640;  // 0x280
  // A negative height marks a top-down image. In two's complement -480 is 0xFFFFFE20, hence the
  // bytes 20 FE FF FF expected at offset 56.
  v.bmiHeader.biHeight = -480;
  // Stored low byte first, this number reads 48 32 36 34 in memory, the characters H264.
  v.bmiHeader.biCompression = 0x34363248;
  const auto b = Raw(v);
  ASSERT_EQ(b.size(), 88u);
  const std::vector<std::uint8_t> head = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 16), head);
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 32, b.begin() + 36),
            (std::vector<std::uint8_t>{0x44, 0x33, 0x22, 0x11}));
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 40, b.begin() + 48),
            (std::vector<std::uint8_t>{0x80, 0x1A, 0x06, 0, 0, 0, 0, 0}));
  EXPECT_EQ(b[48], 40);
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 52, b.begin() + 60),
            (std::vector<std::uint8_t>{0x80, 0x02, 0, 0, 0x20, 0xFE, 0xFF, 0xFF}));
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 64, b.begin() + 68),
            (std::vector<std::uint8_t>{'H', '2', '6', '4'}));
  // The sign of the height must not reach the size: 640 * 3 = 1920 bytes a row, already a multiple
  // of 4, times 480 rows gives 921600.
  EXPECT_EQ(DibImageSize(640, -480, 24), 921600u);
  EXPECT_EQ(DibImageSize(3, 2, 24), 24u);  // 9-byte rows padded to 12
}

// Two structures sharing one format block would free it twice, so the copy needs a block of its
// own. The marker goes in the last of the 8 bytes to show that the block is copied to its end.
TEST(MediaTypes, CopyIsDeepAndFailsCleanly) {
  AM_MEDIA_TYPE a{};
  a.majortype = MEDIATYPE_Video;
  a.subtype = MEDIASUBTYPE_H264;
  std::uint8_t* f = AllocFormatBlock(a, 8);
  ASSERT_NE(f, nullptr);
  f[7] = 0x5A;
  AM_MEDIA_TYPE b{};
  ASSERT_EQ(CopyMediaType(&b, &a), S_OK);
  EXPECT_NE(b.pbFormat, a.pbFormat);
  EXPECT_EQ(b.cbFormat, 8u);
  EXPECT_EQ(b.pbFormat[7], 0x5A);
  EXPECT_EQ(b.subtype, MEDIASUBTYPE_H264);
  FreeMediaType(b);
  EXPECT_EQ(b.pbFormat, nullptr);

  // Armed after the first copy, so that the failure hits the copy below. A failed copy must leave
  // its target empty: a caller that frees it anyway would otherwise release a block it does not
  // own.
  SetTaskMemFailures(1);
  AM_MEDIA_TYPE c{};
  EXPECT_EQ(CopyMediaType(&c, &a), E_OUTOFMEMORY);
  EXPECT_EQ(c.pbFormat, nullptr);
  EXPECT_EQ(c.majortype, GUID_NULL);
  FreeMediaType(a);
}

// --- allocator ---------------------------------------------------------------------------

class Allocator : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CreateMemAllocator(alloc_.Put()), S_OK); }
  ComPtr<IMemAllocator> alloc_;
};

// Walks the allocator through its states in order: no size yet, size set, committed, decommitted.
// Each refusal has its own code, and a refused SetProperties leaves the allocator without a size,
// so the valid request has to come after the bad ones.
TEST_F(Allocator, PropertiesAndCommitRules) {
  IMediaSample* s = nullptr;
  EXPECT_EQ(alloc_->Commit(), VFW_E_SIZENOTSET);
  // The fields are buffer count, buffer size, alignment and prefix.
  ALLOCATOR_PROPERTIES req{1, 100, 1, 0}, act{};
  EXPECT_EQ(alloc_->SetProperties(&req, nullptr), E_POINTER);
  // An alignment has to be a power of two, which 3 is not.
  ALLOCATOR_PROPERTIES badAlign{1, 100, 3, 0};
  EXPECT_EQ(alloc_->SetProperties(&badAlign, &act), VFW_E_BADALIGN);
  ALLOCATOR_PROPERTIES noSize{1, 0, 1, 0};
  EXPECT_EQ(alloc_->SetProperties(&noSize, &act), E_INVALIDARG);
  ASSERT_EQ(alloc_->SetProperties(&req, &act), S_OK);
  EXPECT_EQ(act.cBuffers, 1);
  EXPECT_EQ(act.cbBuffer, 100);
  // Having a size is not enough; buffers are handed out between Commit and Decommit.
  EXPECT_EQ(alloc_->GetBuffer(&s, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
  ASSERT_EQ(alloc_->Commit(), S_OK);
  // The sizes are frozen while committed, even for a request equal to the current one.
  EXPECT_EQ(alloc_->SetProperties(&req, &act), VFW_E_ALREADY_COMMITTED);
  EXPECT_EQ(alloc_->Decommit(), S_OK);
}

// With a single buffer, the second sample taken has to be the first one again. Whatever the first
// user set on it (times, media times, flags) must be gone by then, or it would describe the next
// user's data.
TEST_F(Allocator, OneBufferGoesRoundAndComesBackClean) {
  ALLOCATOR_PROPERTIES req{1, 100, 1, 0}, act{};
  ASSERT_EQ(alloc_->SetProperties(&req, &act), S_OK);
  ASSERT_EQ(alloc_->Commit(), S_OK);
  ComPtr<IMediaSample> s;
  ASSERT_EQ(alloc_->GetBuffer(s.Put(), nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(s->GetSize(), 100);
  std::uint8_t* p = nullptr;
  ASSERT_EQ(s->GetPointer(&p), S_OK);
  std::memset(p, 0xAB, 100);  // the whole buffer is usable
  // One byte more than the 100 the buffer holds; a negative length is a different error.
  EXPECT_EQ(s->SetActualDataLength(101), VFW_E_BUFFER_OVERFLOW);
  EXPECT_EQ(s->SetActualDataLength(-1), E_INVALIDARG);
  EXPECT_EQ(s->SetActualDataLength(7), S_OK);
  REFERENCE_TIME t0 = 10, t1 = 20;
  EXPECT_EQ(s->GetTime(&t0, &t1), VFW_E_SAMPLE_TIME_NOT_SET);
  s->SetTime(&t0, &t1);
  s->SetSyncPoint(true);
  s->SetDiscontinuity(true);
  s->SetPreroll(true);
  std::int64_t m0 = 1, m1 = 2;
  s->SetMediaTime(&m0, &m1);

  ComPtr<IMediaSample> second;
  // The only buffer is still out. Without the no-wait flag this call would block for good, as this
  // same thread holds the sample.
  EXPECT_EQ(alloc_->GetBuffer(second.Put(), nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);
  // Kept for comparing addresses below and not counted, so it must not be used to reach the sample
  // after the Reset.
  IMediaSample* first = s.Get();
  s.Reset();  // back to the allocator
  ASSERT_EQ(alloc_->GetBuffer(second.Put(), nullptr, nullptr, AM_GBF_NOWAIT), S_OK);
  EXPECT_EQ(second.Get(), first);
  EXPECT_EQ(second->GetTime(&t0, &t1), VFW_E_SAMPLE_TIME_NOT_SET);
  EXPECT_EQ(second->GetMediaTime(&m0, &m1), VFW_E_MEDIA_TIME_NOT_SET);
  EXPECT_EQ(second->IsSyncPoint(), S_FALSE);
  EXPECT_EQ(second->IsDiscontinuity(), S_FALSE);
  EXPECT_EQ(second->IsPreroll(), S_FALSE);
  second.Reset();
  alloc_->Decommit();
}

// A thread blocked in GetBuffer must be released by Decommit although no buffer came back, since
// the sample is still held here. Stopping a graph depends on this when downstream keeps a buffer.
TEST_F(Allocator, DecommitWakesAWaitingTaker) {
  ALLOCATOR_PROPERTIES req{1, 16, 1, 0}, act{};
  ASSERT_EQ(alloc_->SetProperties(&req, &act), S_OK);
  ASSERT_EQ(alloc_->Commit(), S_OK);
  ComPtr<IMediaSample> s;
  ASSERT_EQ(alloc_->GetBuffer(s.Put(), nullptr, nullptr, 0), S_OK);
  auto waiter = std::async(std::launch::async, [&] {
    IMediaSample* other = nullptr;
    return alloc_->GetBuffer(&other, nullptr, nullptr, 0);
  });
  // A timeout is the wanted outcome: the call is still waiting. Should the thread start late, it
  // meets a decommitted allocator instead and gets the same code, so slow machines do not fail the
  // test.
  EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  alloc_->Decommit();
  ASSERT_EQ(waiter.wait_for(testing_support::kLongWait), std::future_status::ready);
  EXPECT_EQ(waiter.get(), VFW_E_NOT_COMMITTED);
  s.Reset();  // freed now that the allocator is decommitted
}

// A request above the limits succeeds with less: 3 buffers of 1000000 bytes become 1 of 999999.
// The caller therefore has to read the granted values instead of relying on its request.
TEST(AllocatorLimits, GrantsNoMoreThanItsLimits) {
  ComPtr<IMemAllocator> a;
  ASSERT_EQ(CreateMemAllocator(a.Put(), {1, 999999}), S_OK);
  ALLOCATOR_PROPERTIES req{3, 1000000, 1, 0}, act{};
  ASSERT_EQ(a->SetProperties(&req, &act), S_OK);
  EXPECT_EQ(act.cBuffers, 1);
  EXPECT_EQ(act.cbBuffer, 999999);
}

// --- a counting source -------------------------------------------------------------------

constexpr CLSID kCounterClsid = Guid("{7E5C1A2B-0000-4000-8000-0000000000C1}");

class CounterSource;

// The output pin that makes the stream. It offers one video type, asks for one small buffer and
// writes the next counter value into each sample; the base class runs the thread and calls these
// overrides.
class CounterPin final : public TBCSourceStream {
 public:
  CounterPin(HRESULT* hr, TBCSource* f) : TBCSourceStream("CounterPin", hr, f, "Out") {}

  HRESULT CheckMediaType(const AM_MEDIA_TYPE* mt) override {
    return mt->majortype == MEDIATYPE_Video ? S_OK : S_FALSE;
  }
  // Index 0 is the single type offered. The code for a higher index is a success code, so a caller
  // has to compare with S_OK to see the end of the list.
  HRESULT GetMediaType(int index, AM_MEDIA_TYPE* mt) override {
    if (index < 0) return E_INVALIDARG;
    if (index > 0) return VFW_S_NO_MORE_ITEMS;
    mt->majortype = MEDIATYPE_Video;
    mt->subtype = MEDIASUBTYPE_H264;
    mt->formattype = FORMAT_VideoInfo;
    return AllocFormatBlock(*mt, sizeof(VIDEOINFOHEADER)) ? S_OK : E_OUTOFMEMORY;
  }
  // One buffer means the source cannot fill the next sample until the sink has let go of the last
  // one. The graph tests rely on both the count and the 16 bytes.
  HRESULT DecideBufferSize(IMemAllocator* a, ALLOCATOR_PROPERTIES* req) override {
    req->cBuffers = 1;
    req->cbBuffer = 16;
    ALLOCATOR_PROPERTIES act{};
    return a->SetProperties(req, &act);
  }
  // S_FALSE ends the stream without an error. With limit 50 the values 0 to 49 go out and the next
  // call stops; limit 0 means no end. The counter is not reset when streaming restarts, so the
  // numbering continues over Stop and Run.
  HRESULT FillBuffer(IMediaSample* s) override {
    if (limit > 0 && next >= limit) return S_FALSE;
    std::uint8_t* p = nullptr;
    s->GetPointer(&p);
    const std::uint32_t v = next++;
    std::memcpy(p, &v, 4);
    s->SetActualDataLength(4);
    return S_OK;
  }
  // Runs once for each stream thread, like its counterpart below, so equal counts after Stop show
  // that the threads started have also finished.
  HRESULT OnThreadCreate() override {
    ++created;
    return S_OK;
  }
  HRESULT OnThreadDestroy() override {
    ++destroyed;
    return S_OK;
  }

  std::atomic<std::uint32_t> next{0};
  // Not atomic, so set it before Run starts the thread that reads it.
  std::uint32_t limit = 0;
  std::atomic<int> created{0}, destroyed{0};
};

class CounterSource final : public TBCSource {
 public:
  CounterSource() : TBCSource("CounterSource", kCounterClsid), pin(new CounterPin(nullptr, this)) {}
  // Stops first, so that the pin is not deleted while the stream thread may still be using it.
  ~CounterSource() override {
    Stop();
    delete pin;
  }
  CounterPin* pin;
};

// Reverses the copy in FillBuffer; the sample must hold at least 4 bytes.
std::uint32_t ValueOf(const kptest::ReceivedSample& s) {
  std::uint32_t v = 0;
  std::memcpy(&v, s.bytes.data(), 4);
  return v;
}

// Builds a graph with both filters added but not connected, so that a test can change the pins
// before it connects them.
class Graph : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateFilterGraph(IID_IGraphBuilder, graph_.PutVoid()), S_OK);
    ASSERT_EQ(graph_.As(IID_IMediaControl, &control_), S_OK);
    source_ = new CounterSource;
    sink_ = new TestSink;
    // Counted references of the test's own. They keep the filters, and the plain pointers to them,
    // valid even after a filter is removed from the graph.
    sourceRef_ = ComPtr<IBaseFilter>(source_);
    sinkRef_ = ComPtr<IBaseFilter>(sink_);
    ASSERT_EQ(graph_->AddFilter(source_, "Source"), S_OK);
    ASSERT_EQ(graph_->AddFilter(sink_, "Sink"), S_OK);
    out_ = FirstPin(source_, PINDIR_OUTPUT);
    in_ = FirstPin(sink_, PINDIR_INPUT);
    ASSERT_TRUE(out_ && in_);
  }
  // Ends streaming also when a failed assertion left the test early. The control is null if SetUp
  // failed before getting it.
  void TearDown() override {
    if (control_) control_->Stop();
  }

  ComPtr<IGraphBuilder> graph_;
  ComPtr<IMediaControl> control_;
  CounterSource* source_ = nullptr;
  TestSink* sink_ = nullptr;
  ComPtr<IBaseFilter> sourceRef_, sinkRef_;
  ComPtr<IPin> out_, in_;
};

TEST_F(Graph, RunDeliversEverySampleInOrderUntilTheEndOfTheStream) {
  source_->pin->limit = 50;
  ASSERT_EQ(graph_->Connect(out_.Get(), in_.Get()), S_OK);
  AM_MEDIA_TYPE mt{};
  ASSERT_EQ(in_->ConnectionMediaType(&mt), S_OK);
  EXPECT_EQ(mt.subtype, MEDIASUBTYPE_H264);
  EXPECT_EQ(mt.cbFormat, sizeof(VIDEOINFOHEADER));
  // The type handed out carries its own format block, which the caller has to free.
  FreeMediaType(mt);

  ASSERT_EQ(control_->Run(), S_OK);
  FILTER_STATE st;
  EXPECT_EQ(control_->GetState(0, &st), S_OK);
  EXPECT_EQ(st, State_Running);
  ASSERT_TRUE(sink_->WaitForData(50));
  const auto samples = sink_->Samples();
  for (std::uint32_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(ValueOf(samples[i]), i);
    // The size of the buffer as granted, not of the data, which is 4 bytes.
    EXPECT_EQ(samples[i].size, 16);
  }
  ASSERT_EQ(control_->Stop(), S_OK);
  EXPECT_EQ(sink_->Samples().size(), 50u);
  EXPECT_EQ(source_->pin->created, 1);
  EXPECT_EQ(source_->pin->destroyed, 1);
}

// The sink keeps its samples over the cycles, so the waits use totals: if 37 samples had arrived
// by the first Stop, the second cycle waits for 47.
TEST_F(Graph, StopRunCyclesRestartTheStreamThread) {
  ASSERT_EQ(graph_->Connect(out_.Get(), in_.Get()), S_OK);
  std::size_t seen = 0;
  for (int cycle = 0; cycle < 5; ++cycle) {
    ASSERT_EQ(control_->Run(), S_OK);
    ASSERT_TRUE(sink_->WaitForData(seen + 10));
    ASSERT_EQ(control_->Stop(), S_OK);
    const auto n = sink_->Samples().size();
    EXPECT_GE(n, seen + 10);
    seen = n;
    // Nothing arrives while stopped: the thread is gone.
    EXPECT_FALSE(source_->pin->ThreadExists());
  }
  EXPECT_EQ(source_->pin->created, 5);
  EXPECT_EQ(source_->pin->destroyed, 5);
  const auto samples = sink_->Samples();
  // Values equal to their index over all cycles mean that no stop lost or repeated a sample.
  // ASSERT ends at the first gap, as the samples after it would be off too.
  for (std::uint32_t i = 0; i < samples.size(); ++i) ASSERT_EQ(ValueOf(samples[i]), i);
}

// The sink holds the only buffer, so the stream thread waits for one that will not come back. Stop
// has to wake it before it can wait for the thread to end. It runs on a second thread here so that
// the wait for it can have a bound.
TEST_F(Graph, StopDoesNotHangWhenDownstreamKeepsTheOnlyBuffer) {
  sink_->Pin().holdSamples = true;
  ASSERT_EQ(graph_->Connect(out_.Get(), in_.Get()), S_OK);
  ASSERT_EQ(control_->Run(), S_OK);
  ASSERT_TRUE(sink_->WaitForData(1));
  auto stopped = std::async(std::launch::async, [&] { return control_->Stop(); });
  ASSERT_EQ(stopped.wait_for(testing_support::kLongWait), std::future_status::ready);
  EXPECT_EQ(stopped.get(), S_OK);
  EXPECT_EQ(sink_->Samples().size(), 1u);
  // The stream thread, which fills this list, has ended, so it can be emptied from here.
  sink_->Pin().held.clear();
}

TEST_F(Graph, ConnectionRules) {
  // No type both accept.
  sink_->Pin().accept = [](const AM_MEDIA_TYPE&) { return false; };
  EXPECT_EQ(graph_->Connect(out_.Get(), in_.Get()), VFW_E_NO_ACCEPTABLE_TYPES);
  ComPtr<IPin> peer;
  // A failed connection must leave neither pin half connected.
  EXPECT_EQ(out_->ConnectedTo(peer.Put()), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(in_->ConnectedTo(peer.Put()), VFW_E_NOT_CONNECTED);
  sink_->Pin().accept = nullptr;

  // The output pin comes first; the graph does not swap the two.
  EXPECT_EQ(graph_->Connect(in_.Get(), out_.Get()), VFW_E_INVALID_DIRECTION);
  ASSERT_EQ(graph_->Connect(out_.Get(), in_.Get()), S_OK);
  EXPECT_EQ(graph_->Connect(out_.Get(), in_.Get()), VFW_E_ALREADY_CONNECTED);
  ASSERT_EQ(in_->ConnectedTo(peer.Put()), S_OK);
  EXPECT_EQ(peer.Get(), out_.Get());

  ASSERT_EQ(control_->Run(), S_OK);
  EXPECT_EQ(out_->Disconnect(), VFW_E_NOT_STOPPED);
  ASSERT_EQ(control_->Stop(), S_OK);
  // Each end is disconnected by its own call: the input pin still answers S_OK after the output
  // has gone, and S_FALSE once there is nothing left to undo.
  EXPECT_EQ(graph_->Disconnect(out_.Get()), S_OK);
  EXPECT_EQ(graph_->Disconnect(in_.Get()), S_OK);
  EXPECT_EQ(graph_->Disconnect(in_.Get()), S_FALSE);
}

TEST_F(Graph, MembersByNameOrderAndRemoval) {
  EXPECT_EQ(graph_->AddFilter(sink_, "Other"), E_INVALIDARG);  // already in
  ComPtr<IBaseFilter> f;
  ASSERT_EQ(graph_->FindFilterByName("Sink", f.Put()), S_OK);
  EXPECT_EQ(f.Get(), static_cast<IBaseFilter*>(sink_));
  EXPECT_EQ(graph_->FindFilterByName("None", f.Put()), VFW_E_NOT_FOUND);
  ASSERT_EQ(graph_->GetFilter(0, f.Put()), S_OK);
  EXPECT_EQ(f.Get(), static_cast<IBaseFilter*>(source_));
  // The graph holds two filters, at 0 and 1, in the order they were added.
  EXPECT_EQ(graph_->GetFilter(2, f.Put()), VFW_S_NO_MORE_ITEMS);
  FILTER_INFO info{};
  ASSERT_EQ(source_->QueryFilterInfo(&info), S_OK);
  EXPECT_STREQ(info.achName, "Source");
  EXPECT_EQ(info.pGraph, static_cast<IFilterGraph*>(graph_.Get()));
  // The graph pointer in the info is a counted reference that the caller must release.
  info.pGraph->Release();

  TestSink* second = new TestSink;
  ComPtr<IBaseFilter> secondRef(second);
  // Names are unique within a graph. With no name given, as below, the graph makes one up.
  EXPECT_EQ(graph_->AddFilter(second, "Sink"), VFW_E_DUPLICATE_NAME);
  ASSERT_EQ(graph_->AddFilter(second, nullptr), S_OK);
  ASSERT_EQ(second->QueryFilterInfo(&info), S_OK);
  EXPECT_STRNE(info.achName, "");
  info.pGraph->Release();

  // Removing a connected filter disconnects both ends.
  ASSERT_EQ(graph_->Connect(out_.Get(), in_.Get()), S_OK);
  ASSERT_EQ(graph_->RemoveFilter(sink_), S_OK);
  ComPtr<IPin> peer;
  EXPECT_EQ(out_->ConnectedTo(peer.Put()), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(in_->ConnectedTo(peer.Put()), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(graph_->RemoveFilter(sink_), VFW_E_NOT_FOUND);
  ASSERT_EQ(sink_->QueryFilterInfo(&info), S_OK);
  // Outside a graph there is no reference to release.
  EXPECT_EQ(info.pGraph, nullptr);
}

// Registering again must succeed, so separate users need not agree on who does it first.
TEST(GraphClass, CreatedByClassIdOnceRegistered) {
  ASSERT_EQ(RegisterFilterGraphClass(), S_OK);
  ASSERT_EQ(RegisterFilterGraphClass(), S_OK);
  ComPtr<IGraphBuilder> g;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             g.PutVoid()),
            S_OK);
  ComPtr<IMediaControl> mc;
  EXPECT_EQ(g.As(IID_IMediaControl, &mc), S_OK);
  // Starts with the wrong state, so the check below passes only if GetState wrote a value.
  FILTER_STATE st = State_Running;
  EXPECT_EQ(mc->GetState(0, &st), S_OK);
  EXPECT_EQ(st, State_Stopped);
}

}  // namespace
