/*
 * Shows coded pictures in a Qt panel through a DirectShow graph made of a push source, a decoder
 * and a video renderer. CreateGraph makes the graph and the renderer, which stay; ConstruitGraph
 * then adds the source and decoder of one codec, and Play starts the flow. While the graph runs,
 * SetPointeur offers a buffer to the source and AttendPrise waits until it is taken, so the two
 * are used in turn. Stop ends the hand-offs before it stops the graph and removes the two codec
 * filters. pushLock_ guards the push interface, so it cannot be released in the middle of a
 * hand-off.
 */
#include "viewer/live/qs_directx2.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "outside/filtres_video/filtres_video.h"
#include "platform/com/instance.h"
#include "platform/datetime/clock.h"
#include "platform/videorender/video_renderer.h"
#include "pushfilter/push_interface.h"

using namespace plat::com;
using namespace plat::dshow;

namespace {

constexpr std::uint32_t kContexte = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr CLSID kClsidVideo = Guid("{6BC1CFFA-8FC1-4261-AC22-CFB4CC38DB50}");

// What ConstruitGraph needs for one codec: the classes to create, the names the filters get in the
// graph, and the interface to ask of the source.
struct MembresCodec {
  CLSID source;
  const char* nomSource;
  CLSID decodeur;
  const char* nomDecodeur;
  IID push;
};

// Indexed by the control's codec.
const MembresCodec kMembres[3] = {
    {CLSID_Push264, "PUSH264", CLSID_DecoderH264, "Decode H264", IID_IMyInterfacePush},
    {CLSID_PushMPG4, "PUSHMPG4", CLSID_DecoderMPG4, "Decode MPEG4", IID_IMyInterfacePushMP4},
    {CLSID_PushMJPG, "PUSHMJPG", CLSID_DecoderMJPG, "Decode JPEG", IID_IMyInterfacePushJPEG},
};

// Polls the graph until it reports the state, within the bound.
void AttendEtat(IMediaControl* controle, FILTER_STATE voulu, int bornesMs) {
  const std::int64_t fin = plat::dt::SteadyMs() + bornesMs;
  for (;;) {
    FILTER_STATE etat = State_Stopped;
    const HRESULT hr = controle->GetState(5, &etat);
    // A failed query, the wanted state and the end of the wait all leave the same way, so the
    // caller learns nothing of the outcome. The deadline is tested after the query, so even a
    // bound of 0 polls once.
    if (FAILED(hr) || etat == voulu || plat::dt::SteadyMs() >= fin) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

TQSDirectX2::TQSDirectX2(QWidget* parent, const TDelaisViewer& delais)
    : TPanel(parent), delais_(delais) {
  SetBevelOuter(bvNone);
  SetColor(0);  // black
  // Without tracking, Qt sends move events only while a button is down, and OnMouseMove would miss
  // plain hovering.
  setMouseTracking(true);
}

TQSDirectX2::~TQSDirectX2() {
  // An exception leaving a destructor would end the process, so all are swallowed here and the
  // references below are still dropped.
  try {
    if (FRunning && FGraph) {
      FGraph->Abort();
      // The stream threads end before their filters leave the graph.
      ComPtr<IMediaControl> controle;
      if (FGraph.As(IID_IMediaControl, &controle) == S_OK) controle->Stop();
    }
    {
      std::lock_guard verrou(pushLock_);
      FRunning = false;
      LibereInterfacePush();
    }
    RemoveAllFilters();
    // The video window is detached from this widget before the widget goes away.
    if (FVideoWindow) FVideoWindow->put_Owner(0);
    if (FGraph && FRenderer) FGraph->RemoveFilter(FRenderer.Get());
  } catch (...) {
  }
  // The interfaces taken from the graph and its filters are dropped first, the graph itself last.
  FAspectControl.Reset();
  FVideoWindow.Reset();
  FRenderer.Reset();
  FSource.Reset();
  FDecoder.Reset();
  FGraph.Reset();
}

// ---- The push interface of the current graph ----------------------------------------------

void TQSDirectX2::LibereInterfacePush() {
  // Takes no lock itself: callers hold pushLock_. Both pointers are cleared so that the Push
  // helpers do nothing afterwards.
  if (push264_ != nullptr) push264_->Release();
  if (pushMedia_ != nullptr) pushMedia_->Release();
  push264_ = nullptr;
  pushMedia_ = nullptr;
}

// ConstruitGraph releases both pointers and then asks for one, so at most one of these calls is
// made.
void TQSDirectX2::PushSetBuffer(const void* data, const std::int32_t* length) {
  if (push264_ != nullptr) push264_->SetBuffer(data, length);
  if (pushMedia_ != nullptr) pushMedia_->SetBuffer(data, length);
}

// Gives 0 when there is no interface, the same answer as for a buffer already taken.
std::uint8_t TQSDirectX2::PushGetReady() {
  std::uint8_t pret = 0;
  if (push264_ != nullptr) push264_->GetReady(&pret);
  if (pushMedia_ != nullptr) pushMedia_->GetReady(&pret);
  return pret;
}

void TQSDirectX2::PushSetReady(std::uint8_t ready) {
  if (push264_ != nullptr) push264_->SetReady(&ready);
  if (pushMedia_ != nullptr) pushMedia_->SetReady(&ready);
}

// ---- Graph -------------------------------------------------------------------------------

void TQSDirectX2::CreateGraph() {
  // A missing graph manager throws, but a missing renderer does not: FRenderer is then left empty
  // and ConstruitGraph answers false.
  ComPtr<IGraphBuilder> graphe;
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                              graphe.PutVoid())) ||
      !graphe) {
    throw std::runtime_error("Filter graph manager initialization failed");
  }
  FGraph = std::move(graphe);
  FRunning = false;
  if (SUCCEEDED(CoCreateInstance(kClsidVideo, nullptr, kContexte, IID_IBaseFilter,
                                 FRenderer.PutVoid())) &&
      FRenderer) {
    FGraph->AddFilter(FRenderer.Get(), "Video");
  } else {
    FRenderer.Reset();
  }
  FGraph.As(IID_IVideoWindow, &FVideoWindow);
  if (FRenderer) {
    // The mode is chosen here because the renderer must have it before its input is connected,
    // which ConstruitGraph does later.
    ComPtr<IVMRFilterConfig> config;
    if (FRenderer.As(IID_IVMRFilterConfig, &config) == S_OK) {
      config->SetRenderingMode(VMRMode_Windowed);
      config->SetRenderingPrefs(RenderPrefs_ForceOffscreen);
    }
    FRenderer.As(IID_IVMRAspectRatioControl, &FAspectControl);
  }
  FBuilt = false;
}

// Finds the pin of rank index, from 0, among those of one direction. The pin comes back with a
// reference that the caller must release; those passed over are released here.
IPin* TQSDirectX2::GetPin(IBaseFilter* filter, PIN_DIRECTION dir, int index) {
  if (filter == nullptr) return nullptr;
  int vus = 0;
  for (int i = 0;; ++i) {
    IPin* pin = nullptr;
    if (filter->GetPin(i, &pin) != S_OK || pin == nullptr) return nullptr;
    PIN_DIRECTION d;
    // The rank advances only on pins of the wanted direction, as && stops earlier otherwise. For
    // pins in, out, out and output index 1, the first leaves vus at 0, the second raises it to 1
    // and the third matches.
    if (pin->QueryDirection(&d) == S_OK && d == dir && vus++ == index) return pin;
    pin->Release();
  }
}

bool TQSDirectX2::ConnectFilter(IBaseFilter* from, IBaseFilter* to) {
  // Attach takes over the reference GetPin returned, so both pins are released on every way out.
  ComPtr<IPin> sortie = ComPtr<IPin>::Attach(GetPin(from, PINDIR_OUTPUT, 0));
  ComPtr<IPin> entree = ComPtr<IPin>::Attach(GetPin(to, PINDIR_INPUT, 0));
  if (!sortie || !entree) return false;
  return SUCCEEDED(FGraph->Connect(sortie.Get(), entree.Get()));
}

bool TQSDirectX2::ConstruitGraph(int codec) {
  // A running graph must be stopped or paused first, as its filters cannot be swapped under the
  // stream.
  if (FRunning) return false;
  // A graph built and never played leaves its filters: they go before the new ones come.
  if (FBuilt) RemoveAllFilters();
  FCodec = codec;
  // Also keeps the index into kMembres within its three rows.
  if (codec < 0 || codec > 2 || !FGraph || !FRenderer) return false;
  const MembresCodec& m = kMembres[codec];

  ComPtr<IBaseFilter> source, decodeur;
  bool sourceAjoutee = false, decodeurAjoute = false;
  // Undoes just the additions made so far, decoder before source, and leaves the renderer in place
  // for another attempt. It returns false so that each failure can return its result directly.
  auto echec = [&] {
    if (decodeurAjoute) FGraph->RemoveFilter(decodeur.Get());
    if (sourceAjoutee) FGraph->RemoveFilter(source.Get());
    return false;
  };
  if (FAILED(CoCreateInstance(m.source, nullptr, kContexte, IID_IBaseFilter, source.PutVoid())) ||
      !source) {
    return echec();
  }
  FSource = source;
  if (FAILED(FGraph->AddFilter(source.Get(), m.nomSource))) return echec();
  sourceAjoutee = true;
  if (FAILED(CoCreateInstance(m.decodeur, nullptr, kContexte, IID_IBaseFilter,
                              decodeur.PutVoid())) ||
      !decodeur) {
    return echec();
  }
  FDecoder = decodeur;
  if (FAILED(FGraph->AddFilter(decodeur.Get(), m.nomDecodeur))) return echec();
  decodeurAjoute = true;
  if (!ConnectFilter(source.Get(), decodeur.Get())) return echec();
  if (!ConnectFilter(decodeur.Get(), FRenderer.Get())) return echec();

  {
    // Another thread may be in SetPointeur or AttendPrise. An interface kept since a Pause is
    // released here before the new source's one replaces it.
    std::lock_guard verrou(pushLock_);
    LibereInterfacePush();
    // The H.264 interface has its own pointer type; the MPEG-4 and JPEG ones share pushMedia_.
    if (codec == kCodecDXH264) {
      source->QueryInterface(m.push, reinterpret_cast<void**>(&push264_));
    } else {
      source->QueryInterface(m.push, reinterpret_cast<void**>(&pushMedia_));
    }
  }
  if (FVideoWindow) {
    // The handle passed is the address of the QWidget, not a native window number. The cast to
    // QWidget* comes first so that the address is that of this base. The message drain sends the
    // video window's mouse input back to this widget's handlers.
    const auto fenetre = reinterpret_cast<OAHWND>(static_cast<QWidget*>(this));
    FVideoWindow->put_Owner(fenetre);
    FVideoWindow->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS);
    FVideoWindow->put_MessageDrain(fenetre);
    FVideoWindow->put_Visible(true);
  }
  // Holds left, top, width and height, not right and bottom; SetWindowPosition and Snapshot both
  // read it that way.
  FWindowRect[0] = 0;
  FWindowRect[1] = 0;
  FWindowRect[2] = width();
  FWindowRect[3] = height();
  if (FVideoWindow) {
    FVideoWindow->SetWindowPosition(FWindowRect[0], FWindowRect[1], FWindowRect[2],
                                    FWindowRect[3]);
  }
  FBuilt = true;
  return true;
}

void TQSDirectX2::Play() {
  if (!FGraph) return;
  ComPtr<IMediaControl> controle;
  if (FGraph.As(IID_IMediaControl, &controle) != S_OK) return;
  controle->Run();
  // Run may return before the graph has changed state, hence the bounded wait before hand-offs are
  // accepted.
  AttendEtat(controle.Get(), State_Running, delais_.DelaisControleDirectX.EtatGraphe);
  FRunning = true;
}

void TQSDirectX2::Stop() {
  if (!FRunning) return;
  {
    // FRunning falls and the interface goes under one lock: a hand-off in progress finishes first,
    // later ones are ignored, and a waiting AttendPrise returns at its next poll.
    std::lock_guard verrou(pushLock_);
    FRunning = false;
    LibereInterfacePush();
  }
  ComPtr<IMediaControl> controle;
  if (FGraph && FGraph.As(IID_IMediaControl, &controle) == S_OK) {
    controle->Stop();
    // The filters are removed only after this wait, so that streaming has had time to end.
    AttendEtat(controle.Get(), State_Stopped, delais_.DelaisControleDirectX.EtatGraphe);
  }
  RemoveAllFilters();
}

void TQSDirectX2::Pause() {
  {
    // The push interface and the filters are kept; only hand-offs are refused until Play sets
    // FRunning again.
    std::lock_guard verrou(pushLock_);
    FRunning = false;
  }
  ComPtr<IMediaControl> controle;
  if (FGraph && FGraph.As(IID_IMediaControl, &controle) == S_OK) {
    controle->Pause();
    FILTER_STATE etat;
    controle->GetState(1, &etat);
  }
}

void TQSDirectX2::RemoveAllFilters() {
  // Cleared even without a graph, so ChangeTaille and Snapshot stop touching the video window. The
  // renderer stays in the graph for the next ConstruitGraph.
  FBuilt = false;
  if (!FGraph) return;
  if (FDecoder) FGraph->RemoveFilter(FDecoder.Get());
  if (FSource) FGraph->RemoveFilter(FSource.Get());
}

// ---- Hand-off ------------------------------------------------------------------------------

void TQSDirectX2::SetPointeur(const void* data, const std::int32_t* length) {
  // The source is given the caller's own pointers, so data and length must both stay valid until
  // AttendPrise returns. The buffer is set before the ready flag, so the flag never announces an
  // older one. nbRemises_ counts accepted hand-offs only.
  std::lock_guard verrou(pushLock_);
  if (!FRunning || !PushPresent()) return;
  PushSetBuffer(data, length);
  PushSetReady(1);
  ++nbRemises_;
}

bool TQSDirectX2::AttendPrise(int ms) {
  // A negative time selects the configured wait; 0 polls once.
  if (ms < 0) ms = delais_.DelaisControleDirectX.Prise;
  const std::int64_t fin = plat::dt::SteadyMs() + ms;
  for (;;) {
    {
      std::lock_guard verrou(pushLock_);
      // True means there is nothing left to wait for: the buffer was taken, or the control stopped
      // or has no push interface. It does not prove that the picture was taken.
      if (!FRunning || !PushPresent() || PushGetReady() == 0) return true;
      if (plat::dt::SteadyMs() >= fin) {
        // Withdrawn: the push source will not read the caller's buffer any more.
        PushSetReady(0);
        return false;
      }
    }
    // Sleeps with the lock released, so Stop can get in between two polls.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void TQSDirectX2::RemetPiece(const std::uint8_t* piece, std::int32_t longueur) {
  if (longueur <= 0) return;
  // The copy and its length are members because the source reads both through pointers after
  // SetPointeur has returned.
  FBlankBuffer.assign(piece, piece + longueur);
  FPieceLength = longueur;
  SetPointeur(FBlankBuffer.data(), &FPieceLength);
  // The next piece goes into the same buffer: this one must have been copied first.
  AttendPrise();
}

std::int32_t TQSDirectX2::ChercheImageH264(const std::uint8_t* buffer, std::int32_t length) {
  if (buffer == nullptr || length < 7) return -1;
  // The marker test reads up to i + 6, which this bound keeps inside the buffer.
  for (std::int32_t i = 0; i < length - 6; ++i) {
    if (buffer[i] != 0 || buffer[i + 1] != 0 || buffer[i + 2] != 1) continue;
    if (std::memcmp(buffer + i + 3, "H264", 4) == 0) continue;
    // Start codes in the first 400 bytes after a parameter set belong to the same key picture.
    // With header 0x67 at offset 0, a start code at 30 is passed over and one at 950 gives
    // FImageEnd 950.
    const std::int32_t depart = (buffer[i + 3] & 0x0F) == 7 ? i + 400 : i + 4;
    for (std::int32_t j = depart; j < length - 3; ++j) {
      if (buffer[j] == 0 && buffer[j + 1] == 0 && buffer[j + 2] == 1) {
        FImageStart = i;
        FImageEnd = j;
        return i;
      }
    }
  }
  return -1;
}

void TQSDirectX2::Clear() {
  if (!FRunning) return;
  // Held for the whole sequence, because the runs share FBlankBuffer, FBlankPos and the image
  // offsets.
  std::lock_guard verrou(clearLock_);
  switch (FCodec) {
    case kCodecDXH264: {
      FBlankLength = BlackH264Taille;
      FBlankPos = 0;
      // FRunning is tested again for each piece, so a Stop from another thread ends the sequence
      // early.
      while (FBlankPos < FBlankLength && FRunning) {
        const std::uint8_t* reste = BlackH264 + FBlankPos;
        const std::int32_t n = FBlankLength - FBlankPos;
        if (ChercheImageH264(reste, n) < 0) {
          // The last piece runs to the end of the stored stream.
          RemetPiece(reste, n);
          FBlankPos = FBlankLength;
          break;
        }
        RemetPiece(reste, FImageEnd - 1);
        // FImageEnd counts from reste, not from the start of the stored stream: at position 1000,
        // an end of 950 moves on to 1950.
        FBlankPos += FImageEnd;
      }
      break;
    }
    case kCodecDXMpeg4:
      RemetPiece(BlackMPG4, BlackMPG4Taille);
      break;
    case kCodecDXMjpeg:
      RemetPiece(BlackMJPG, BlackMJPGTaille);
      break;
    default:
      break;
  }
}

// ---- Picture -------------------------------------------------------------------------------

void TQSDirectX2::AspectRatio(int mode) {
  if (!FRunning || !FAspectControl) return;
  // Mode 0 keeps the picture's proportions with borders; any other value stretches it over the
  // window.
  FAspectControl->SetAspectRatioMode(mode == 0 ? VMR_ARMODE_LETTER_BOX : VMR_ARMODE_NONE);
}

void TQSDirectX2::SetZoom(int x, int y, int w, int h) {
  if (!FGraph) return;
  ComPtr<IBasicVideo2> video;
  if (FGraph.As(IID_IBasicVideo2, &video) != S_OK) return;
  // Back to the whole picture first, so the percentages apply to its full size and not to the
  // previous zoom. A zero w or h leaves it whole.
  video->SetDefaultSourcePosition();
  std::int32_t L = 0, T = 0, W = 0, H = 0;
  if (video->GetSourcePosition(&L, &T, &W, &H) != S_OK) return;
  if (w != 0 && h != 0) {
    // For 1920 x 1080 and x, y, w, h of 25, 25, 50, 50 this gives left 480, top 270, width 960 and
    // height 540. L and T come before W and H are overwritten.
    L = static_cast<std::int32_t>(std::int64_t(W) * x / 100);
    T = static_cast<std::int32_t>(std::int64_t(H) * y / 100);
    const std::int32_t largeur = static_cast<std::int32_t>(std::int64_t(W) * w / 100);
    const std::int32_t hauteur = static_cast<std::int32_t>(std::int64_t(H) * h / 100);
    W = largeur;
    H = hauteur;
  }
  // Sizes go before offsets: moving left to 480 while the width is still 1920 would reach past the
  // picture.
  video->put_SourceWidth(W);
  video->put_SourceHeight(H);
  video->put_SourceLeft(L);
  video->put_SourceTop(T);
}

void TQSDirectX2::GetSize(int* width, int* height) {
  // On each early return the outputs are left as they were, so the caller should set them
  // beforehand.
  if (!FRunning || !FGraph || width == nullptr || height == nullptr) return;
  ComPtr<IBasicVideo> video;
  if (FGraph.As(IID_IBasicVideo, &video) != S_OK) return;
  std::int32_t l, t, w, h;
  if (video->GetSourcePosition(&l, &t, &w, &h) != S_OK) return;
  *width = w;
  *height = h;
}

void TQSDirectX2::Snapshot(QImage& bitmap) {
  if (height() <= 0 || width() <= 0) {
    bitmap = QImage();
    return;
  }
  bitmap = grab(QRect(0, 0, width(), height())).toImage();
  // The video window is a native window of its own: its picture comes from the renderer.
  ComPtr<plat::video::IVideoWindowImage> fenetre;
  if (!FBuilt || !FRenderer ||
      FRenderer->QueryInterface(plat::video::IID_IVideoWindowImage, fenetre.PutVoid()) != S_OK) {
    return;
  }
  QImage video;
  if (fenetre->GetWindowImage(&video) != S_OK) {
    // The control without its picture is not the tile as the operator sees it: no snapshot.
    bitmap = QImage();
    return;
  }
  video.setDevicePixelRatio(bitmap.devicePixelRatio());
  // The grabbed image carries the screen's pixel ratio, so the painter works in widget coordinates
  // and FWindowRect needs no scaling.
  QPainter peintre(&bitmap);
  peintre.drawImage(QRectF(FWindowRect[0], FWindowRect[1], FWindowRect[2], FWindowRect[3]),
                    video);
}

void TQSDirectX2::ChangeTaille() {
  // A resize before the graph is built needs no record, since ConstruitGraph measures the widget
  // itself.
  if (!FBuilt) return;
  FWindowRect[0] = 0;
  FWindowRect[1] = 0;
  FWindowRect[2] = width();
  FWindowRect[3] = height();
  if (FVideoWindow) {
    FVideoWindow->SetWindowPosition(FWindowRect[0], FWindowRect[1], FWindowRect[2],
                                    FWindowRect[3]);
  }
}

void TQSDirectX2::resizeEvent(QResizeEvent* event) {
  TPanel::resizeEvent(event);
  ChangeTaille();
}

void TQSDirectX2::mousePressEvent(QMouseEvent* event) {
  appui_ = true;
  if (OnMouseDown) OnMouseDown(event->button(), event->position().toPoint());
}

void TQSDirectX2::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(event->button(), event->position().toPoint());
  // A click needs a press that began on this control and a release inside it; dragging out and
  // letting go gives only OnMouseUp.
  if (appui_ && rect().contains(event->position().toPoint()) && OnClick) OnClick();
  appui_ = false;
}

void TQSDirectX2::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) OnMouseMove(event->modifiers(), event->position().toPoint());
}

// Qt sends this in place of the second press, so appui_ stays false and the second release gives
// no further OnClick.
void TQSDirectX2::mouseDoubleClickEvent(QMouseEvent*) {
  if (OnDblClick) OnDblClick();
}
