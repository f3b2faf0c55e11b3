// The H.264 push source filter as its clients see it: its class identifier and the custom
// interface through which a client in the same process hands it one compressed picture at a
// time by pointer.
#pragma once

#include <cstdint>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

inline constexpr plat::com::CLSID CLSID_Push264 =
    plat::com::Guid("{570757C1-D2D8-42D1-BA0C-24E1BED3F62F}");
inline constexpr plat::com::IID IID_IMyInterfacePush =
    plat::com::Guid("{FDF1A521-1453-4510-8F59-EEDD6DE6FED9}");
inline constexpr const char* kPush264FriendlyName = "PushH264 QSB";

// Hand-off of one frame: SetBuffer(address, &length), then SetReady(&one). The memory stays
// the client's and must stay unchanged until the filter has taken it, which it shows by
// clearing the ready byte (GetReady). A new hand-off while one is pending replaces it;
// SetReady(&zero) withdraws it. Each call is atomic with respect to the filter's copy.
struct IMyInterfacePush : plat::com::IUnknown {
  virtual plat::com::HRESULT SetBuffer(const void* data, const std::int32_t* length) = 0;
  virtual plat::com::HRESULT GetReady(std::uint8_t* ready) = 0;
  virtual plat::com::HRESULT SetReady(const std::uint8_t* ready) = 0;
  // Offered picture size of later media-type enumerations (height first).
  virtual plat::com::HRESULT SetSize(const std::int32_t* height, const std::int32_t* width) = 0;

 protected:
  ~IMyInterfacePush() = default;
};
