/*
 * Checks the COM layer from the bottom up: GUID text against memory bytes, HRESULT values,
 * reference counting and the task allocator, then class registration and creation. The
 * registration tests share a fixture that points the registry variable at a file in a temporary
 * folder, so each starts without registered classes. Creation is followed from a class id, through
 * a class object of this process or the server library named in that file, to a counted object,
 * and then on to the release of the object and the library.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/com/com.h"
#include "tests/platform/com/test_module_api.h"
#include "tests/support/installation.h"

using namespace plat::com;
using testing_support::ReadAll;
using testing_support::TempInstallation;
using testing_support::WriteAll;

namespace {

std::vector<std::uint8_t> BytesOf(const GUID& g) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&g);
  return {p, p + sizeof g};
}

TEST(Guid, TextMatchesTheMemoryLayout) {
  struct Case {
    const char* text;
    std::vector<std::uint8_t> bytes;
  };
  // The first three fields lie in memory low byte first, the last eight bytes in text order:
  // 570757C1 becomes C1 57 07 57 and D2D8 becomes D8 D2, but BA0C stays BA 0C.
  const Case cases[] = {
      {"{570757C1-D2D8-42D1-BA0C-24E1BED3F62F}",
       {0xC1, 0x57, 0x07, 0x57, 0xD8, 0xD2, 0xD1, 0x42, 0xBA, 0x0C, 0x24, 0xE1, 0xBE, 0xD3, 0xF6,
        0x2F}},
      // The video major type is the FOURCC "vids" in its first four bytes.
      {"{73646976-0000-0010-8000-00AA00389B71}",
       {'v', 'i', 'd', 's', 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B,
        0x71}},
      {"{00000000-0000-0000-0000-000000000000}", std::vector<std::uint8_t>(16, 0)},
  };
  for (const auto& c : cases) {
    GUID g{};
    ASSERT_TRUE(GuidFromString(c.text, &g)) << c.text;
    EXPECT_EQ(BytesOf(g), c.bytes) << c.text;
    EXPECT_EQ(GuidToString(g), c.text);
  }
  constexpr GUID compiled = Guid("{570757C1-D2D8-42D1-BA0C-24E1BED3F62F}");
  EXPECT_EQ(BytesOf(compiled), cases[0].bytes);
}

TEST(Guid, ParsingAcceptsEitherCaseAndNoBracesButNothingMalformed) {
  GUID g{};
  ASSERT_TRUE(GuidFromString("fdf1a521-1453-4510-8f59-eedd6de6fed9", &g));
  EXPECT_EQ(GuidToString(g), "{FDF1A521-1453-4510-8F59-EEDD6DE6FED9}");

  const GUID before = Guid("{11111111-2222-3333-4444-555555555555}");
  // The fourth text has the full 38 characters, with a dash missing and a digit added, so a check
  // of the length alone would not catch it.
  for (const char* bad :
       {"", "{570757C1-D2D8-42D1-BA0C-24E1BED3F62F", "570757C1-D2D8-42D1-BA0C-24E1BED3F62F}",
        "{570757C1D2D8-42D1-BA0C-24E1BED3F62F0}", "{570757C1-D2D8-42D1-BA0C-24E1BED3F62G}",
        "{570757C1-D2D8-42D1-BA0C-24E1BED3F62}", "(570757C1-D2D8-42D1-BA0C-24E1BED3F62F)",
        "570757C1 D2D8 42D1 BA0C 24E1BED3F62F"}) {
    // Starts from a known value to show that a refused text leaves the target untouched.
    GUID out = before;
    EXPECT_FALSE(GuidFromString(bad, &out)) << bad;
    EXPECT_EQ(out, before) << bad;
  }
  EXPECT_FALSE(GuidFromString("{570757C1-D2D8-42D1-BA0C-24E1BED3F62F}", nullptr));
}

TEST(Hresult, PlatformValues) {
  // These codes have the top bit set, so they are compared as unsigned. That bit marks failure,
  // which is why S_FALSE counts as success.
  EXPECT_EQ(static_cast<std::uint32_t>(E_POINTER), 0x80004003u);
  EXPECT_EQ(static_cast<std::uint32_t>(E_NOINTERFACE), 0x80004002u);
  EXPECT_EQ(static_cast<std::uint32_t>(E_FAIL), 0x80004005u);
  EXPECT_EQ(static_cast<std::uint32_t>(E_OUTOFMEMORY), 0x8007000Eu);
  EXPECT_EQ(static_cast<std::uint32_t>(E_INVALIDARG), 0x80070057u);
  EXPECT_TRUE(FAILED(E_FAIL));
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
}

// --- reference counting ------------------------------------------------------------------

inline constexpr IID IID_IThing = Guid("{A0A0A0A0-0000-0000-0000-000000000001}");
struct IThing : IUnknown {};

// Counts its living instances in the caller's int, so a test can see the destruction without
// touching the deleted object.
class Thing final : public IThing, public RefCounted {
 public:
  explicit Thing(int* alive) : alive_(alive) { ++*alive_; }
  ~Thing() override { --*alive_; }
  // Success hands out a reference that the caller must release; refusal clears the output, so no
  // stale pointer is left in it.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IThing) {
      *out = static_cast<IThing*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

 private:
  int* alive_;
};

TEST(RefCounting, ObjectGoesWithItsLastReference) {
  int alive = 0;
  // The count starts at 0 and the ComPtr takes it to 1. t holds no reference itself, so it must
  // not be used after a.Reset().
  auto* t = new Thing(&alive);
  ComPtr<IThing> a(t);  // 1
  EXPECT_EQ(t->RefCount(), 1u);
  {
    ComPtr<IThing> b = a;  // 2
    // The move hands over b's reference, so the count stays at 2. As adds the third, and the end
    // of the block gives back those of c and u.
    ComPtr<IThing> c = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(t->RefCount(), 2u);
    ComPtr<IUnknown> u;
    EXPECT_EQ(a.As(IID_IUnknown, &u), S_OK);
    EXPECT_EQ(t->RefCount(), 3u);
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(t->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(t->RefCount(), 3u);
  }
  EXPECT_EQ(t->RefCount(), 1u);
  EXPECT_EQ(alive, 1);
  a.Reset();
  EXPECT_EQ(alive, 0);
}

TEST(TaskMemory, FailureHookThenNormalAllocation) {
  // The argument is the number of allocations to fail: the first returns null, the second works.
  SetTaskMemFailures(1);
  EXPECT_EQ(CoTaskMemAlloc(16), nullptr);
  void* p = CoTaskMemAlloc(16);
  ASSERT_NE(p, nullptr);
  CoTaskMemFree(p);
  CoTaskMemFree(nullptr);
}

// --- registry and creation ---------------------------------------------------------------

class Registry : public ::testing::Test {
 protected:
  // The variable must be set before the first registry call; otherwise the tests would work on the
  // default file in the user's config folder.
  void SetUp() override {
    path_ = inst_.Path("config/kp9/com-classes.ini");
    ::setenv(kClassRegistryEnv, path_.c_str(), 1);
  }
  void TearDown() override { ::unsetenv(kClassRegistryEnv); }
  TempInstallation inst_;
  std::string path_;
};

constexpr CLSID kA = Guid("{00000001-0000-0000-0000-0000000000AA}");
constexpr CLSID kB = Guid("{00000002-0000-0000-0000-0000000000BB}");

TEST_F(Registry, WritesTheFileLayoutAndReadsItBack) {
  EXPECT_EQ(ClassRegistryPath(), path_);
  ASSERT_EQ(RegisterClassValues(kA, {{"Name", "First"}, {"InprocServer32", "/x/a.so"}}), S_OK);
  ASSERT_EQ(RegisterClassValues(kB, {{"Name", "Second"}}), S_OK);
  EXPECT_EQ(ReadAll(path_),
            "[{00000001-0000-0000-0000-0000000000AA}]\nName=First\nInprocServer32=/x/a.so\n\n"
            "[{00000002-0000-0000-0000-0000000000BB}]\nName=Second\n\n");

  // Registering again replaces the entry; unregistering removes it alone.
  ASSERT_EQ(RegisterClassValues(kA, {{"Name", "Again"}}), S_OK);
  auto a = FindClass(kA);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Value("Name"), "Again");
  // Replacing drops the old values: a key not given again reads as empty.
  EXPECT_EQ(a->Value("InprocServer32"), "");
  EXPECT_EQ(UnregisterClass(kA), S_OK);
  EXPECT_EQ(UnregisterClass(kA), S_FALSE);
  EXPECT_FALSE(FindClass(kA));
  ASSERT_EQ(RegisteredClasses().size(), 1u);
  EXPECT_EQ(RegisteredClasses()[0].clsid, kB);
}

TEST_F(Registry, ReadsAHandWrittenFileWithCrLfAndSkipsJunk) {
  // Values after a malformed section header belong to no class, the id matches in lower case, and
  // the carriage return must not stay in the value.
  WriteAll(path_,
           "junk line\r\n[not a guid]\r\nName=ignored\r\n"
           "[{00000002-0000-0000-0000-0000000000bb}]\r\nName=Second\r\nnoequals\r\n");
  auto b = FindClass(kB);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->values.size(), 1u);
  EXPECT_EQ(b->Value("Name"), "Second");
}

TEST_F(Registry, DefaultPathIsUnderTheUserConfigFolder) {
  ::unsetenv(kClassRegistryEnv);
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // A copy, because the pointer from getenv may no longer be valid once setenv changes the
  // variable.
  const std::string saved = old != nullptr ? old : "";
  ::setenv("XDG_CONFIG_HOME", "/some/config", 1);
  EXPECT_EQ(ClassRegistryPath(), "/some/config/kp9/com-classes.ini");
  if (old != nullptr) {
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

TEST_F(Registry, CreationFailuresAreTheRegistryAndLoaderErrors) {
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(kA, nullptr, CLSCTX_INPROC, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
  // A null output is reported ahead of the missing class: kA is not registered at this point.
  EXPECT_EQ(CoCreateInstance(kA, nullptr, CLSCTX_INPROC, IID_IUnknown, nullptr), E_POINTER);

  ASSERT_EQ(RegisterClassValues(kA, {{kInprocServerKey, inst_.Path("missing.so")}}), S_OK);
  EXPECT_EQ(CoCreateInstance(kA, nullptr, CLSCTX_INPROC, IID_IUnknown, &out), CO_E_DLLNOTFOUND);
  EXPECT_NE(LastModuleLoadError(), "");

  // A library that loads but is no server.
  ASSERT_EQ(RegisterClassValues(kA, {{kInprocServerKey, "libm.so.6"}}), S_OK);
  EXPECT_EQ(CoCreateInstance(kA, nullptr, CLSCTX_INPROC, IID_IUnknown, &out), CO_E_ERRORINDLL);

  // An entry without a server, and a context without in-process servers.
  ASSERT_EQ(RegisterClassValues(kA, {{kNameKey, "no server"}}), S_OK);
  EXPECT_EQ(CoCreateInstance(kA, nullptr, CLSCTX_INPROC, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(kA, nullptr, 0x4, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
}

TEST_F(Registry, ModuleRegistersItselfAndIsCreatedByClassId) {
  ASSERT_EQ(RegisterServerModule(TEST_COM_MODULE), S_OK);
  auto e = FindClass(CLSID_TestCounter);
  ASSERT_TRUE(e);
  char real[4096];
  ASSERT_NE(::realpath(TEST_COM_MODULE, real), nullptr);
  // The entry holds the resolved path, so it does not depend on the folder the program runs in.
  EXPECT_EQ(e->Value(kInprocServerKey), real);
  EXPECT_EQ(e->Value(kNameKey), "Test counter");

  ComPtr<ITestCounter> c;
  ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                             c.PutVoid()),
            S_OK);
  EXPECT_EQ(c->Next(), 1);
  EXPECT_EQ(c->Next(), 2);
  ComPtr<ITestCounter> d;
  ASSERT_EQ(
      CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC, IID_ITestCounter, d.PutVoid()),
      S_OK);
  EXPECT_EQ(d->Next(), 1);  // a new object

  // Wrong interface; aggregation refused.
  void* out = nullptr;
  // Both refusals must leave no object behind, or the module would not report S_OK further down.
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC, IID_IClassFactory, &out),
            E_NOINTERFACE);
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, c.Get(), CLSCTX_INPROC, IID_ITestCounter, &out),
            CLASS_E_NOAGGREGATION);

  // The module stays loaded while its objects live.
  void* h = ::dlopen(TEST_COM_MODULE, RTLD_NOW | RTLD_NOLOAD);
  // RTLD_NOLOAD gives a handle only when the library is already loaded, but that handle counts as
  // a use of it. It must be closed before CoFreeUnusedLibraries, or the library would stay and the
  // last dlopen would not return null.
  ASSERT_NE(h, nullptr);
  auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(h, kDllCanUnloadNow));
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(canUnload(), S_FALSE);
  c.Reset();
  EXPECT_EQ(canUnload(), S_FALSE);
  d.Reset();
  EXPECT_EQ(canUnload(), S_OK);
  ::dlclose(h);
  CoFreeUnusedLibraries();
  EXPECT_EQ(::dlopen(TEST_COM_MODULE, RTLD_NOW | RTLD_NOLOAD), nullptr);

  ASSERT_EQ(RegisterServerModule(TEST_COM_MODULE, true), S_OK);
  EXPECT_FALSE(FindClass(CLSID_TestCounter));
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC, IID_ITestCounter, &out),
            REGDB_E_CLASSNOTREG);
}

TEST_F(Registry, ClassObjectsOfThisProcessComeFirstUntilRevoked) {
  // Lives on the stack, so Release only counts and never deletes. The registration must be revoked
  // before f goes out of scope.
  struct LocalFactory final : IClassFactory {
    int* alive;
    HRESULT QueryInterface(REFIID iid, void** out) override {
      if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
      }
      *out = nullptr;
      return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT CreateInstance(IUnknown*, REFIID iid, void** out) override {
      auto* t = new Thing(alive);
      // Holds the new object while QueryInterface runs: the count goes from 0 to 1 here, to 2 on
      // success, and Release leaves 1 for the caller. On failure Release takes it from 1 to 0 and
      // the object goes.
      t->AddRef();
      const HRESULT hr = t->QueryInterface(iid, out);
      t->Release();
      return hr;
    }
    HRESULT LockServer(bool) override { return S_OK; }
    ULONG refs = 0;
  };
  int alive = 0;
  LocalFactory f;
  f.alive = &alive;
  std::uint32_t cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kB, &f, &cookie), S_OK);
  EXPECT_EQ(f.refs, 1u);
  {
    ComPtr<IThing> t;
    ASSERT_EQ(CoCreateInstance(kB, nullptr, CLSCTX_INPROC, IID_IThing, t.PutVoid()), S_OK);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
  // Creation gave back what it took; the one left is the registration's, which revoking releases.
  EXPECT_EQ(f.refs, 1u);
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(f.refs, 0u);
  EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
  void* out = nullptr;
  // With the class object gone the lookup is left with the registry file, where kB has no entry.
  EXPECT_EQ(CoCreateInstance(kB, nullptr, CLSCTX_INPROC, IID_IThing, &out), REGDB_E_CLASSNOTREG);
}

}  // namespace
