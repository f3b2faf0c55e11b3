// The outside filters of the accelerated display as their clients see them: the MPEG-4 and
// motion-JPEG push sources (fed by pointer like the H.264 push source, through interfaces
// laid out as IMyInterfacePush) and the decoder filters, each created by class identifier
// from the module kp9_filtres once its register entry point has recorded them.
//
// Decoders: one input pin taking whole compressed pictures (H.264 Annex B; MPEG-4 Part 2;
// JPEG), one output pin giving planar YUV pictures (I420, I422 or I444 of
// platform/dshow/video.h, the subtype and size of the decoded picture; a change travels on
// the first sample of the new kind, and the nominal range in the format's control flags).
// An empty input sample is no picture and gives nothing.
#pragma once

#include <cstdint>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

inline constexpr plat::com::CLSID CLSID_PushMPG4 =
    plat::com::Guid("{570757C1-D2D8-42D1-BA0C-24E327D3F62F}");
inline constexpr plat::com::CLSID CLSID_PushMJPG =
    plat::com::Guid("{570757C1-D2D8-42D1-BA0C-24E35573F62F}");
inline constexpr plat::com::CLSID CLSID_DecoderH264 =
    plat::com::Guid("{09571A4B-F1FE-4C60-9760-DE6D310C7C31}");
// One decoder class serves MPEG-4 and motion JPEG: the connection's subtype chooses.
inline constexpr plat::com::CLSID CLSID_DecoderMPG4 =
    plat::com::Guid("{04FE9017-F873-410E-871E-AB91661A4EF7}");
inline constexpr plat::com::CLSID CLSID_DecoderMJPG = CLSID_DecoderMPG4;

inline constexpr plat::com::IID IID_IMyInterfacePushMP4 =
    plat::com::Guid("{FDF1A521-1453-4510-8F59-EEDD7FE6FED9}");
inline constexpr plat::com::IID IID_IMyInterfacePushJPEG =
    plat::com::Guid("{FDF1A521-1453-4510-8F59-EEDD7F779ED9}");

// The hand-off of the MPEG-4 and motion-JPEG push sources: the methods, their order and
// their meaning are those of IMyInterfacePush (pushfilter/push_interface.h).
struct IMyInterfacePushMedia : plat::com::IUnknown {
  virtual plat::com::HRESULT SetBuffer(const void* data, const std::int32_t* length) = 0;
  virtual plat::com::HRESULT GetReady(std::uint8_t* ready) = 0;
  virtual plat::com::HRESULT SetReady(const std::uint8_t* ready) = 0;
  virtual plat::com::HRESULT SetSize(const std::int32_t* height, const std::int32_t* width) = 0;

 protected:
  ~IMyInterfacePushMedia() = default;
};
