// Entry points of the filter module kp9_filtres: its class factories, created when the module
// loads, and the registration of its filters.
#include "outside/filtres_video/push_media.h"
#include "platform/dshow/video.h"

using namespace plat::com;
using namespace plat::dshow;

namespace {

// Builds, while the module loads, the registration record and class factory of each filter, then
// exposes them through four exported functions. Source and Decodeur fill in what differs between
// push sources and decoders, namely merit, pins and subtypes. Each factory joins a class
// identifier, a creation function and the address of its record, and the exports hand their work
// to the platform's Module functions.
TBCRegFilter Source(const GUID& subtype) {
  return {CLSID_LegacyAmFilterCategory,
          MERIT_DO_NOT_USE,
          {{"Output", false, true, false, false, GUID_NULL, "", {{MEDIATYPE_Video, subtype}}}}};
}

// MERIT_NORMAL lets automatic graph building consider a decoder, whereas the sources'
// MERIT_DO_NOT_USE keeps them out of it.
TBCRegFilter Decodeur(std::vector<TBCRegPinType> entrees) {
  return {CLSID_LegacyAmFilterCategory,
          MERIT_NORMAL,
          {{"In", false, false, false, false, GUID_NULL, "", std::move(entrees)},
           {"Out", false, true, false, false, GUID_NULL, "",
            {{MEDIATYPE_Video, MEDIASUBTYPE_I420},
             {MEDIATYPE_Video, MEDIASUBTYPE_I422},
             {MEDIATYPE_Video, MEDIASUBTYPE_I444}}}}};
}

const TBCRegFilter kPushMPG4 = Source(MEDIASUBTYPE_MP4V);
const TBCRegFilter kPushMJPG = Source(MEDIASUBTYPE_MJPG);
// These subtypes must stay among those CodecDuType accepts for the same genre, or a graph would
// try a connection that CheckMediaType refuses.
const TBCRegFilter kDecodeurH264 = Decodeur({{MEDIATYPE_Video, MEDIASUBTYPE_H264},
                                             {MEDIATYPE_Video, MEDIASUBTYPE_h264},
                                             {MEDIATYPE_Video, MEDIASUBTYPE_AVC1}});
const TBCRegFilter kDecodeurMPG4 =
    Decodeur({{MEDIATYPE_Video, MEDIASUBTYPE_MP4V}, {MEDIATYPE_Video, MEDIASUBTYPE_MJPG}});

// The factories point at the records above, so they stay below them: statics of one source file
// are constructed in order of definition.
TBCClassFactory g_pushMPG4("Push MPEG4 QSB", CLSID_PushMPG4, &CreePushMPG4, &kPushMPG4);
TBCClassFactory g_pushMJPG("Push MJPEG QSB", CLSID_PushMJPG, &CreePushMJPG, &kPushMJPG);
TBCClassFactory g_decodeurH264("Decodeur H264 QSB", CLSID_DecoderH264, &CreeDecodeurH264,
                               &kDecodeurH264);
TBCClassFactory g_decodeurMPG4("Decodeur MPEG4 JPEG QSB", CLSID_DecoderMPG4, &CreeDecodeurMPG4,
                               &kDecodeurMPG4);

}  // namespace

#define KP_EXPORT extern "C" __attribute__((visibility("default")))

KP_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return ModuleGetClassObject(clsid, iid, out);
}

KP_EXPORT HRESULT DllCanUnloadNow() {
  return ModuleCanUnloadNow();
}

KP_EXPORT HRESULT DllRegisterServer() {
  return ModuleRegisterServer(true, reinterpret_cast<const void*>(&DllRegisterServer));
}

KP_EXPORT HRESULT DllUnregisterServer() {
  return ModuleRegisterServer(false, reinterpret_cast<const void*>(&DllRegisterServer));
}
