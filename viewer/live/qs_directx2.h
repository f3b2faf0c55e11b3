// TQSDirectX2, the viewer's accelerated display control: one per tile of the main window
// ("QSDirectXH264_%d") and one on the zoom window. It shows compressed pictures without the
// viewer's own decoding: a push source filter takes each picture by pointer, a decoder filter
// decodes it and the video renderer draws it in a child window of the control (OpenGL, with
// the colour conversion and the scaling in the shader).
//
// The graph, per codec (0 H.264, 1 MPEG-4, 2 motion JPEG): the codec's push source ("PUSH264",
// "PUSHMPG4", "PUSHMJPG") -> its decoder ("Decode H264", "Decode MPEG4", "Decode JPEG") ->
// the renderer "Video", every filter created by class identifier. Building, playing,
// stopping, blanking, zooming and sizing run on the main thread; SetPointeur (and Clear and
// AttendPrise) may be called by a decoding or playback thread. Hand-offs, blanking, size
// queries and aspect changes are ignored while the graph does not run.
//
// The push source keeps the caller's address until its stream thread has copied the picture:
// a caller must not rewrite its buffer while its last hand-off is pending. AttendPrise waits
// for the copy (or withdraws the hand-off after its bound), so that a caller may reuse its
// buffer safely; Clear hands its pieces over one after the other that way.
#pragma once

#include <QImage>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/dshow/interfaces.h"
#include "platform/dshow/video.h"
#include "suite/controls/panel.h"
#include "viewer/core/delais_viewer.h"

struct IMyInterfacePush;
struct IMyInterfacePushMedia;

// Codecs of the control.
inline constexpr int kCodecDXH264 = 0;
inline constexpr int kCodecDXMpeg4 = 1;
inline constexpr int kCodecDXMjpeg = 2;

// The stored blank pictures (images_noires.cpp).
extern const std::uint8_t BlackH264[];
extern const std::int32_t BlackH264Taille;
extern const std::uint8_t BlackMPG4[];
extern const std::int32_t BlackMPG4Taille;
extern const std::uint8_t BlackMJPG[];
extern const std::int32_t BlackMJPGTaille;

class TQSDirectX2 : public TPanel {
 public:
  // delais: the wait tables whose DelaisControleDirectX bound the graph's state changes and
  // the hand-offs (read at each wait).
  TQSDirectX2(QWidget* parent, const TDelaisViewer& delais);
  ~TQSDirectX2() override;

  // Once, before the first build: the graph manager and the renderer. Throws
  // std::runtime_error("Filter graph manager initialization failed") without a graph manager.
  void CreateGraph();
  // Builds the graph for a codec; false, without any change, while the graph runs; false when
  // a filter cannot be made or connected (nothing of this build stays in the graph).
  bool ConstruitGraph(int codec);
  void Play();
  void Stop();
  void StopGraph() { Stop(); }
  void Pause();
  void RemoveAllFilters();

  // Hands one compressed picture to the push source (the memory stays the caller's).
  void SetPointeur(const void* data, const std::int32_t* length);
  // Waits until the push source has taken the last picture handed over; after `ms` the
  // pending hand-off is withdrawn and false is returned. True at once when nothing is
  // pending or the graph does not run. Afterwards the caller may rewrite its buffer.
  bool AttendPrise(int ms = -1);
  // Hands the stored blank picture of the codec to the push source.
  void Clear();
  // 0: proportions kept; any other: stretched.
  void AspectRatio(int mode);
  // Percent of the picture; w or h 0: the whole picture.
  void SetZoom(int x, int y, int w, int h);
  // The source rectangle's size; the outputs stay as they are when the graph does not run.
  void GetSize(int* width, int* height);
  // The control's window as the user sees it; a null picture when its video window's picture
  // cannot be had.
  void Snapshot(QImage& bitmap);
  // The picture search of Clear: the start of the first start code 00 00 01 (not followed
  // by "H264") that a further start code follows, with FImageStart and FImageEnd; -1.
  std::int32_t ChercheImageH264(const std::uint8_t* buffer, std::int32_t length);

  // 1 while the tile shows this control (read by the decoding threads).
  std::atomic<int> Tag{0};

  int Codec() const { return FCodec; }
  bool Running() const { return FRunning.load(); }
  bool Built() const { return FBuilt; }
  bool HasGraph() const { return static_cast<bool>(FGraph); }
  plat::dshow::IBaseFilter* Renderer() const { return FRenderer.Get(); }
  plat::dshow::IGraphBuilder* Graph() const { return FGraph.Get(); }
  std::int32_t ImageStart() const { return FImageStart; }
  std::int32_t ImageEnd() const { return FImageEnd; }
  // Hand-offs made so far (SetPointeur calls that reached a push source).
  int NbRemises() const { return nbRemises_.load(); }

  // Mouse input of the tile (the video window passes it to the control).
  std::function<void(Qt::MouseButton, QPoint)> OnMouseDown;
  std::function<void(Qt::MouseButton, QPoint)> OnMouseUp;
  std::function<void(Qt::KeyboardModifiers, QPoint)> OnMouseMove;
  std::function<void()> OnClick;
  std::function<void()> OnDblClick;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void ChangeTaille();
  plat::dshow::IPin* GetPin(plat::dshow::IBaseFilter* filter, plat::dshow::PIN_DIRECTION dir,
                            int index);
  bool ConnectFilter(plat::dshow::IBaseFilter* from, plat::dshow::IBaseFilter* to);
  // One hand-off of the blank picture's piece, then the wait for its copy.
  void RemetPiece(const std::uint8_t* piece, std::int32_t longueur);

  const TDelaisViewer& delais_;
  int FCodec = 0;
  plat::com::ComPtr<plat::dshow::IGraphBuilder> FGraph;
  plat::com::ComPtr<plat::dshow::IBaseFilter> FDecoder;
  plat::com::ComPtr<plat::dshow::IBaseFilter> FSource;
  plat::com::ComPtr<plat::dshow::IBaseFilter> FRenderer;
  plat::com::ComPtr<plat::dshow::IVideoWindow> FVideoWindow;
  plat::com::ComPtr<plat::dshow::IVMRAspectRatioControl> FAspectControl;
  std::atomic<bool> FRunning{false};
  bool FBuilt = false;
  std::int32_t FWindowRect[4] = {0, 0, 0, 0};
  std::int32_t FImageStart = 0, FImageEnd = 0;
  std::int32_t FBlankPos = 0, FBlankLength = 0, FPieceLength = 0;
  std::vector<std::uint8_t> FBlankBuffer;

  // The push interface of the running graph. A hand-off from another thread and a rebuild
  // or stop on the main thread meet here: the interface is used and replaced under the lock.
  std::mutex pushLock_;
  IMyInterfacePush* push264_ = nullptr;         // counted; H.264
  IMyInterfacePushMedia* pushMedia_ = nullptr;  // counted; MPEG-4 and motion JPEG
  bool PushPresent() const { return push264_ != nullptr || pushMedia_ != nullptr; }
  void PushSetBuffer(const void* data, const std::int32_t* length);
  std::uint8_t PushGetReady();
  void PushSetReady(std::uint8_t ready);
  void LibereInterfacePush();
  std::mutex clearLock_;              // one Clear at a time: FBlankBuffer is its buffer
  std::atomic<int> nbRemises_{0};
  bool appui_ = false;
};
