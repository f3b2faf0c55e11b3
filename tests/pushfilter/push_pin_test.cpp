// The filter and its pin driven directly: offered types, buffer negotiation and the frame
// hand-off through FillBuffer, one sample at a time.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/com/com.h"
#include "platform/dshow/dshow.h"
#include "pushfilter/push_source.h"

using namespace plat::com;
using namespace plat::dshow;

namespace {

// filter_ and pin_ are plain pointers for calling the class's own methods and are not released
// here; the counted reference is the one in ref_.
class PushPin : public ::testing::Test {
 protected:
  void SetUp() override {
    HRESULT hr = S_OK;
    filter_ = new TBCPushSourceDesktop(&hr);
    // A fatal failure here ends SetUp and googletest then skips the test body, so no test runs
    // with pin_ still null.
    ASSERT_EQ(hr, S_OK);
    ref_ = ComPtr<IBaseFilter>(filter_);
    pin_ = filter_->Pin();
  }
  void TearDown() override {
    for (auto& t : types_) FreeMediaType(t);
  }
  // Fetches one offered type and keeps it in types_ so that TearDown frees its format block. The
  // reference is good only until the next Type call, because emplace_back may move the elements;
  // the format block behind pbFormat stays where it is.
  AM_MEDIA_TYPE& Type(int index) {
    types_.emplace_back();
    EXPECT_EQ(pin_->GetMediaTypeAt(index, &types_.back()), S_OK);
    return types_.back();
  }

  TBCPushSourceDesktop* filter_ = nullptr;
  ComPtr<IBaseFilter> ref_;
  TBCPushPinDesktop* pin_ = nullptr;
  std::vector<AM_MEDIA_TYPE> types_;
};

// Writes v low byte first: 400000 is 0x00061A80 and lies in memory as 80 1A 06 00. There is no
// range check, so at + 3 must be inside b.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST_F(PushPin, OffersFourH264TypesWithTheirFormatBlockBytes) {
  struct Case {
    GUID subtype;
    std::uint8_t compression[4];  // biCompression as it lies in memory
  };
  // In enumeration order. The first two share a subtype and differ only in the compression bytes,
  // so comparing subtypes alone would not tell them apart.
  const Case cases[] = {
      {Guid("{34363248-0000-0010-8000-00AA00389B71}"), {'A', 'V', 'C', '1'}},
      {Guid("{34363248-0000-0010-8000-00AA00389B71}"), {'H', '2', '6', '4'}},
      {Guid("{8D2D71CB-243F-45E3-B2D8-5FD7967EC09B}"), {'4', '6', '2', 'i'}},
      {Guid("{34363268-0000-0010-8000-00AA00389B71}"), {'h', '2', '6', '4'}},
  };
  for (int i = 0; i < 4; ++i) {
    const AM_MEDIA_TYPE& mt = Type(i);
    EXPECT_EQ(mt.majortype, Guid("{73646976-0000-0010-8000-00AA00389B71}"));
    EXPECT_EQ(mt.subtype, cases[i].subtype) << i;
    EXPECT_EQ(mt.formattype, Guid("{F72A76A0-EB0A-11D0-ACE4-0000C0CC16BA}"));
    EXPECT_FALSE(mt.bFixedSizeSamples);
    EXPECT_EQ(mt.lSampleSize, 3686400u);  // 1280 x 3 bytes x 960
    ASSERT_EQ(mt.cbFormat, 112u);

    // Starts zeroed, so the full comparison below also requires each field not set here, such as
    // the two rectangles in bytes 0 to 31, to be zero.
    std::vector<std::uint8_t> expected(112, 0);
    Put32(expected, 32, 512);     // dwBitRate
    Put32(expected, 36, 1);       // dwBitErrorRate
    // In units of 100 ns: 400000 is 40 ms, or 25 frames per second. The high half at 44 stays
    // zero.
    Put32(expected, 40, 400000);  // AvgTimePerFrame, low half
    Put32(expected, 72, 40);      // biSize
    Put32(expected, 76, 1280);    // biWidth
    Put32(expected, 80, 960);     // biHeight
    expected[84] = 1;             // biPlanes
    expected[86] = 24;            // biBitCount
    std::memcpy(&expected[88], cases[i].compression, 4);
    Put32(expected, 92, 3686400);  // biSizeImage
    EXPECT_EQ(std::vector<std::uint8_t>(mt.pbFormat, mt.pbFormat + 112), expected) << i;
  }
}

TEST_F(PushPin, MediaTypeIndexAndAllocationFailures) {
  AM_MEDIA_TYPE mt{};
  // Indexes 0 to 3 exist. The end of the list is reported by a success code, so a caller has to
  // compare with S_OK; SUCCEEDED would let it through.
  EXPECT_EQ(pin_->GetMediaTypeAt(4, &mt), VFW_S_NO_MORE_ITEMS);
  EXPECT_EQ(pin_->GetMediaTypeAt(-1, &mt), E_INVALIDARG);
  EXPECT_EQ(pin_->GetMediaType(0, nullptr), E_POINTER);
  // The one failure is used up by the next call, so the call after it shows that the pin recovers.
  SetTaskMemFailures(1);
  EXPECT_EQ(pin_->GetMediaTypeAt(0, &mt), E_OUTOFMEMORY);
  EXPECT_EQ(mt.pbFormat, nullptr);
  EXPECT_EQ(pin_->GetMediaTypeAt(0, &mt), S_OK);
  FreeMediaType(mt);
}

TEST_F(PushPin, SetSizeChangesLaterEnumerationsOnly) {
  const AM_MEDIA_TYPE& before = Type(1);
  const std::int32_t h = 480, w = 640;
  ASSERT_EQ(filter_->SetSize(&h, &w), S_OK);  // height first
  // Read before the next Type call, while the reference is still good. A block already handed out
  // keeps its old width.
  const auto* old = reinterpret_cast<const VIDEOINFOHEADER2*>(before.pbFormat);
  EXPECT_EQ(old->bmiHeader.biWidth, 1280);
  const AM_MEDIA_TYPE& after = Type(1);
  const auto* vih = reinterpret_cast<const VIDEOINFOHEADER2*>(after.pbFormat);
  EXPECT_EQ(vih->bmiHeader.biWidth, 640);
  EXPECT_EQ(vih->bmiHeader.biHeight, 480);
  // 640 x 3 bytes x 480 rows.
  EXPECT_EQ(vih->bmiHeader.biSizeImage, 921600u);
  EXPECT_EQ(after.lSampleSize, 921600u);

  // Sizes whose picture size cannot be offered are refused and change nothing.
  const std::int32_t zero = 0, neg = -5, huge = 100000;
  EXPECT_EQ(filter_->SetSize(&h, &zero), E_INVALIDARG);
  EXPECT_EQ(filter_->SetSize(&zero, &w), E_INVALIDARG);
  // The height is the first argument, so this is a width of -5. Only the height may be negative.
  EXPECT_EQ(filter_->SetSize(&h, &neg), E_INVALIDARG);
  // 100000 x 100000 x 3 is 30,000,000,000 bytes, far more than the 32-bit biSizeImage can hold.
  EXPECT_EQ(filter_->SetSize(&huge, &huge), E_INVALIDARG);
  EXPECT_EQ(filter_->SetSize(nullptr, &w), E_POINTER);
  const auto* again = reinterpret_cast<const VIDEOINFOHEADER2*>(Type(0).pbFormat);
  EXPECT_EQ(again->bmiHeader.biWidth, 640);
  EXPECT_EQ(again->bmiHeader.biHeight, 480);
  // A negative height (top-down picture) is a valid size.
  EXPECT_EQ(filter_->SetSize(&neg, &w), S_OK);
  // The picture size uses the magnitude of the height: -5 counts as 5 rows, giving 9600 bytes.
  EXPECT_EQ(reinterpret_cast<const VIDEOINFOHEADER2*>(Type(0).pbFormat)->bmiHeader.biSizeImage,
            640u * 3 * 5);
}

TEST_F(PushPin, AcceptsAnyTypeRefusesTypesWithoutFormatAndQualityMessages) {
  AM_MEDIA_TYPE odd{};
  odd.majortype = Guid("{11111111-0000-0000-0000-000000000000}");
  // CheckMediaType does not look at the type at all closely: an invented major type without a
  // format block passes. SetMediaType then refuses the same type.
  EXPECT_EQ(pin_->CheckMediaType(&odd), S_OK);
  EXPECT_EQ(pin_->SetMediaType(&odd), E_UNEXPECTED);
  EXPECT_EQ(pin_->SetMediaType(&Type(0)), S_OK);
  EXPECT_EQ(pin_->Notify(nullptr, Quality{}), E_FAIL);
}

// An allocator whose SetProperties answers what the test says.
class ScriptedAllocator final : public IMemAllocator, public RefCounted {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }
  // Keeps the request for the test to inspect, then fills in the granted values even when result
  // is a failure, so the pin can be shown a good grant together with an error.
  HRESULT SetProperties(const ALLOCATOR_PROPERTIES* req, ALLOCATOR_PROPERTIES* act) override {
    asked = *req;
    *act = granted;
    return result;
  }
  HRESULT GetProperties(ALLOCATOR_PROPERTIES* p) override {
    *p = granted;
    return S_OK;
  }
  HRESULT Commit() override { return S_OK; }
  HRESULT Decommit() override { return S_OK; }
  HRESULT GetBuffer(IMediaSample**, REFERENCE_TIME*, REFERENCE_TIME*, std::uint32_t) override {
    return E_FAIL;
  }
  HRESULT result = S_OK;
  ALLOCATOR_PROPERTIES asked{}, granted{};
};

TEST_F(PushPin, DecideBufferSizeAsksForOneMegabyteBuffer) {
  struct Case {
    HRESULT setResult;
    ALLOCATOR_PROPERTIES granted;
    HRESULT expected;
  };
  // The granted fields are buffer count, bytes per buffer, alignment and prefix. One byte short of
  // 1,000,000 turns a successful call into E_FAIL, while a larger grant passes. A failure from
  // SetProperties is returned unchanged, even beside a sufficient grant.
  const Case cases[] = {
      {S_OK, {1, 1000000, 1, 0}, S_OK},
      {S_OK, {1, 999999, 1, 0}, E_FAIL},
      {S_OK, {2, 2000000, 1, 0}, S_OK},
      {VFW_E_ALREADY_COMMITTED, {1, 1000000, 1, 0}, VFW_E_ALREADY_COMMITTED},
      {E_OUTOFMEMORY, {0, 0, 0, 0}, E_OUTOFMEMORY},
  };
  for (const auto& c : cases) {
    auto* a = new ScriptedAllocator;
    ComPtr<IMemAllocator> ref(a);
    a->result = c.setResult;
    a->granted = c.granted;
    // The request comes in with no buffers of size 0; the pin has to raise both before it calls
    // SetProperties.
    ALLOCATOR_PROPERTIES req{0, 0, 1, 0};
    EXPECT_EQ(pin_->DecideBufferSize(a, &req), c.expected);
    EXPECT_EQ(a->asked.cBuffers, 1);
    EXPECT_EQ(a->asked.cbBuffer, 1000000);
  }
  ALLOCATOR_PROPERTIES req{};
  EXPECT_EQ(pin_->DecideBufferSize(nullptr, &req), E_POINTER);
  auto* a = new ScriptedAllocator;
  ComPtr<IMemAllocator> ref(a);
  EXPECT_EQ(pin_->DecideBufferSize(a, nullptr), E_POINTER);
}

// FillBuffer on samples of a real one-buffer allocator of 1,000,000 bytes.
class PushFill : public PushPin {
 protected:
  void SetUp() override {
    PushPin::SetUp();
    ASSERT_EQ(CreateMemAllocator(alloc_.Put()), S_OK);
    // The properties must be settled before Commit, since the allocator hands out samples only
    // once committed. With a single buffer, one sample can be out at a time.
    ALLOCATOR_PROPERTIES req{1, kPushSampleSize, 1, 0}, act{};
    ASSERT_EQ(alloc_->SetProperties(&req, &act), S_OK);
    ASSERT_EQ(alloc_->Commit(), S_OK);
  }
  void TearDown() override {
    alloc_->Decommit();
    PushPin::TearDown();
  }
  // One turn of the stream thread: the sample's data, or nothing for an empty sample.
  std::vector<std::uint8_t> Turn() {
    // Released on return, which gives the only buffer back for the next Turn. If a sample were
    // still held, AM_GBF_NOWAIT would make GetBuffer fail instead of blocking the test.
    ComPtr<IMediaSample> s;
    EXPECT_EQ(alloc_->GetBuffer(s.Put(), nullptr, nullptr, AM_GBF_NOWAIT), S_OK);
    EXPECT_EQ(s->GetSize(), 1000000);
    EXPECT_EQ(pin_->FillBuffer(s.Get()), S_OK);
    REFERENCE_TIME a, b;
    // Checked on each turn, so full and empty samples alike must carry no times and no flags.
    EXPECT_EQ(s->GetTime(&a, &b), VFW_E_SAMPLE_TIME_NOT_SET);
    EXPECT_EQ(s->IsSyncPoint(), S_FALSE);
    EXPECT_EQ(s->IsDiscontinuity(), S_FALSE);
    EXPECT_EQ(s->IsPreroll(), S_FALSE);
    std::uint8_t* p = nullptr;
    s->GetPointer(&p);
    // The bytes are copied out before s is released. A data length of 0 gives an empty vector.
    return {p, p + s->GetActualDataLength()};
  }
  // Sets the address and length first and the ready byte last, so that a raised byte refers to the
  // frame just set.
  void Hand(const std::vector<std::uint8_t>& frame, std::uint8_t ready = 1) {
    const std::int32_t n = static_cast<std::int32_t>(frame.size());
    ASSERT_EQ(filter_->SetBuffer(frame.data(), &n), S_OK);
    ASSERT_EQ(filter_->SetReady(&ready), S_OK);
  }
  std::uint8_t Ready() {
    // A value GetReady should not produce here, so a call that returns S_OK without writing r does
    // not pass for 0.
    std::uint8_t r = 0xEE;
    EXPECT_EQ(filter_->GetReady(&r), S_OK);
    return r;
  }
  // A repeatable pattern: seed 3 gives 3, 10, 17 and so on, modulo 256. Different seeds give
  // different frames, and a copy shifted by one byte no longer matches.
  static std::vector<std::uint8_t> Frame(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> f(n);
    for (std::size_t i = 0; i < n; ++i) f[i] = static_cast<std::uint8_t>(seed + i * 7);
    return f;
  }
  ComPtr<IMemAllocator> alloc_;
};

TEST_F(PushFill, NoFramePendingGivesEmptySamples) {
  EXPECT_EQ(Ready(), 0);
  // Turn expects S_OK as well: the lack of a frame shows as a zero length, not as an error.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Turn().empty());
  EXPECT_EQ(pin_->FillBuffer(nullptr), E_POINTER);
}

TEST_F(PushFill, AHandedFrameIsCopiedOnceAndTheReadyByteCleared) {
  const auto frame = Frame(5000, 3);
  Hand(frame);
  EXPECT_EQ(Ready(), 1);
  EXPECT_EQ(Turn(), frame);
  EXPECT_EQ(Ready(), 0);
  EXPECT_TRUE(Turn().empty());  // delivered once
}

TEST_F(PushFill, TheLastHandOffWinsAndReadyZeroWithdraws) {
  const auto first = Frame(100, 1), second = Frame(200, 2);
  Hand(first);
  // Replaces the first frame before any turn has taken it. There is no queue, so the turn after
  // the second frame is empty.
  Hand(second);
  EXPECT_EQ(Turn(), second);
  EXPECT_TRUE(Turn().empty());

  Hand(first, 0);
  EXPECT_TRUE(Turn().empty());
  const std::uint8_t zero = 0;
  Hand(first);
  filter_->SetReady(&zero);
  EXPECT_TRUE(Turn().empty());
  // A non-zero byte other than 1 also marks a frame pending.
  Hand(second, 7);
  EXPECT_EQ(Turn(), second);
}

TEST_F(PushFill, FramesThatDoNotFitTheSampleAreDroppedNotOverrun) {
  // The largest frame the viewer hands over: 1,048,576 bytes. The sample buffer is exactly
  // 1,000,000 bytes on the heap, so a copy past its end would be caught by the sanitizers.
  const auto big = Frame(1048576, 9);
  Hand(big);
  EXPECT_TRUE(Turn().empty());
  EXPECT_EQ(Ready(), 0);  // taken: the client may hand the next one
  // The limit is inclusive: a frame of exactly the buffer size is still delivered.
  const auto exact = Frame(1000000, 4);
  Hand(exact);
  EXPECT_EQ(Turn(), exact);

  // A negative length or a missing address is dropped the same way.
  const std::int32_t negative = -1;
  const std::uint8_t one = 1;
  filter_->SetBuffer(exact.data(), &negative);
  filter_->SetReady(&one);
  EXPECT_TRUE(Turn().empty());
  const std::int32_t ten = 10;
  // The length is valid here, so checking the length alone would not catch the missing address.
  filter_->SetBuffer(nullptr, &ten);
  filter_->SetReady(&one);
  EXPECT_TRUE(Turn().empty());
  EXPECT_EQ(Ready(), 0);
}

TEST_F(PushFill, NullArgumentsAreRefused) {
  const std::uint8_t b = 1;
  std::uint8_t out;
  const std::int32_t n = 1;
  EXPECT_EQ(filter_->SetBuffer(&b, nullptr), E_POINTER);
  EXPECT_EQ(filter_->GetReady(nullptr), E_POINTER);
  EXPECT_EQ(filter_->SetReady(nullptr), E_POINTER);
  EXPECT_EQ(filter_->SetBuffer(&b, &n), S_OK);
  EXPECT_EQ(filter_->GetReady(&out), S_OK);
  // SetBuffer alone marks no frame pending, and the refused SetReady call has left the byte at 0.
  EXPECT_EQ(out, 0);
}

}  // namespace
