// Video interfaces of the filter-graph layer: the video window of a renderer (its owner
// window, style, position and visibility), the source rectangle and native size of the
// picture it shows, the renderer's configuration and aspect-ratio mode, and the uncompressed
// and compressed video subtypes the decoders and the renderer agree on.
//
// A window handle is the address of the owner's QWidget (0: none). The graph manager
// answers IVideoWindow, IBasicVideo and IBasicVideo2 with those of the first of its filters
// that offers them (the renderer), as the caller expects "the graph's video window".
#pragma once

#include <cstdint>

#include "platform/dshow/interfaces.h"

namespace plat::dshow {

using OAHWND = std::uintptr_t;

struct IVideoWindow : IUnknown {
  virtual HRESULT put_Owner(OAHWND owner) = 0;
  virtual HRESULT get_Owner(OAHWND* owner) = 0;
  virtual HRESULT put_WindowStyle(std::int32_t style) = 0;
  virtual HRESULT get_WindowStyle(std::int32_t* style) = 0;
  // Mouse and key input of the video window goes to this window.
  virtual HRESULT put_MessageDrain(OAHWND drain) = 0;
  virtual HRESULT get_MessageDrain(OAHWND* drain) = 0;
  virtual HRESULT put_Visible(bool visible) = 0;
  virtual HRESULT get_Visible(bool* visible) = 0;
  // In the owner's coordinates.
  virtual HRESULT SetWindowPosition(std::int32_t left, std::int32_t top, std::int32_t width,
                                    std::int32_t height) = 0;
  virtual HRESULT GetWindowPosition(std::int32_t* left, std::int32_t* top, std::int32_t* width,
                                    std::int32_t* height) = 0;

 protected:
  ~IVideoWindow() = default;
};

// The source rectangle is the part of the picture shown, in picture pixels; its default is
// the whole picture. VFW_E_NOT_CONNECTED until a picture size is known.
struct IBasicVideo : IUnknown {
  virtual HRESULT GetVideoSize(std::int32_t* width, std::int32_t* height) = 0;
  virtual HRESULT put_SourceLeft(std::int32_t left) = 0;
  virtual HRESULT put_SourceTop(std::int32_t top) = 0;
  virtual HRESULT put_SourceWidth(std::int32_t width) = 0;
  virtual HRESULT put_SourceHeight(std::int32_t height) = 0;
  virtual HRESULT GetSourcePosition(std::int32_t* left, std::int32_t* top, std::int32_t* width,
                                    std::int32_t* height) = 0;
  virtual HRESULT SetSourcePosition(std::int32_t left, std::int32_t top, std::int32_t width,
                                    std::int32_t height) = 0;
  virtual HRESULT SetDefaultSourcePosition() = 0;

 protected:
  ~IBasicVideo() = default;
};

struct IBasicVideo2 : IBasicVideo {
  virtual HRESULT GetPreferredAspectRatio(std::int32_t* x, std::int32_t* y) = 0;

 protected:
  ~IBasicVideo2() = default;
};

inline constexpr std::uint32_t VMRMode_Windowed = 1;
inline constexpr std::uint32_t RenderPrefs_ForceOffscreen = 1;

struct IVMRFilterConfig : IUnknown {
  virtual HRESULT SetRenderingMode(std::uint32_t mode) = 0;
  virtual HRESULT GetRenderingMode(std::uint32_t* mode) = 0;
  virtual HRESULT SetRenderingPrefs(std::uint32_t prefs) = 0;
  virtual HRESULT GetRenderingPrefs(std::uint32_t* prefs) = 0;

 protected:
  ~IVMRFilterConfig() = default;
};

inline constexpr std::uint32_t VMR_ARMODE_NONE = 0;        // stretched to the window
inline constexpr std::uint32_t VMR_ARMODE_LETTER_BOX = 1;  // proportions kept, black bars

struct IVMRAspectRatioControl : IUnknown {
  virtual HRESULT GetAspectRatioMode(std::uint32_t* mode) = 0;
  virtual HRESULT SetAspectRatioMode(std::uint32_t mode) = 0;

 protected:
  ~IVMRAspectRatioControl() = default;
};

inline constexpr com::IID IID_IVideoWindow = com::Guid("{56A868B4-0AD4-11CE-B03A-0020AF0BA770}");
inline constexpr com::IID IID_IBasicVideo = com::Guid("{56A868B5-0AD4-11CE-B03A-0020AF0BA770}");
inline constexpr com::IID IID_IBasicVideo2 = com::Guid("{329BB360-F6EA-11D1-9038-00A0C9697298}");
inline constexpr com::IID IID_IVMRFilterConfig =
    com::Guid("{9E5530C5-7034-48B4-BB46-0B8A6EFC8E36}");
inline constexpr com::IID IID_IVMRAspectRatioControl =
    com::Guid("{EDE80B5C-BAD6-4623-B537-65586C9F8DFD}");

// Window style of a child window that clips its siblings.
inline constexpr std::int32_t WS_CHILD = 0x40000000;
inline constexpr std::int32_t WS_CLIPSIBLINGS = 0x04000000;

// Planar 8-bit YUV pictures, the luma plane then the two chroma planes, each row packed
// (no padding): 4:2:0 (chroma halved both ways, rounded up), 4:2:2 (halved across) and 4:4:4.
inline constexpr GUID MEDIASUBTYPE_I420 = com::Guid("{30323449-0000-0010-8000-00AA00389B71}");
inline constexpr GUID MEDIASUBTYPE_I422 = com::Guid("{32323449-0000-0010-8000-00AA00389B71}");
inline constexpr GUID MEDIASUBTYPE_I444 = com::Guid("{34343449-0000-0010-8000-00AA00389B71}");
// Compressed pictures of the MPEG-4 Part 2 and motion-JPEG push sources.
inline constexpr GUID MEDIASUBTYPE_MP4V = com::Guid("{5634504D-0000-0010-8000-00AA00389B71}");
inline constexpr GUID MEDIASUBTYPE_MJPG = com::Guid("{47504A4D-0000-0010-8000-00AA00389B71}");

// dwControlFlags of a VIDEOINFOHEADER2 that carries colour information: the nominal range of
// the samples in bits 20..22 (1: 0..255, the JPEG range; 2: 16..235, the video range).
inline constexpr std::uint32_t AMCONTROL_COLORINFO_PRESENT = 0x80;
inline constexpr std::uint32_t kNominalRangeShift = 20;
inline constexpr std::uint32_t kNominalRange_0_255 = 1;
inline constexpr std::uint32_t kNominalRange_16_235 = 2;

// A planar picture left where its producer made it (a decoder's own frame): the three planes
// and their row strides, valid while the sample is held; the sample has no buffer of its own
// (GetPointer fails). A producer hands such samples only to an input pin that answers
// IID_IPlanarSampleReader (an IUnknown); any other pin gets the picture packed in a buffer.
struct IPlanarSample : IUnknown {
  virtual HRESULT GetPlanes(const std::uint8_t* planes[3], std::int32_t strides[3]) = 0;

 protected:
  ~IPlanarSample() = default;
};
inline constexpr com::IID IID_IPlanarSample = com::Guid("{4C2F8A61-93D5-4B7E-8E1A-6D0B5F3C2A97}");
inline constexpr com::IID IID_IPlanarSampleReader =
    com::Guid("{4C2F8A62-93D5-4B7E-8E1A-6D0B5F3C2A97}");

// Bytes of one planar picture of the subtype (0 for another subtype).
std::uint64_t PlanarImageSize(const GUID& subtype, std::int32_t width, std::int32_t height);
// Chroma plane size of the subtype for a picture of width x height.
void ChromaSize(const GUID& subtype, std::int32_t width, std::int32_t height, std::int32_t* cw,
                std::int32_t* ch);

}  // namespace plat::dshow
