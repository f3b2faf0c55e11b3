// The decoder filters over libavcodec: whole compressed pictures in, planar YUV pictures out,
// in the decoder's own sample layout (no colour conversion: the renderer converts). One
// context per filter, with no frame threads and no reordering delay, so that each picture
// comes out as soon as its bytes went in.
#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#include "outside/filtres_video/push_media.h"
#include "outside/journal_codec.h"
#include "platform/dshow/video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

using namespace plat::com;
using namespace plat::dshow;

namespace {

// The H.264 push source's subtype without a FOURCC of its own.
constexpr GUID kSousTypeH264Autre = Guid("{8D2D71CB-243F-45E3-B2D8-5FD7967EC09B}");
// Output buffers: the renderer holds a picture's sample until it is drawn, so the next
// picture is decoded into the other one meanwhile.
constexpr std::int32_t kTampons = 2;
// Larger pictures are not shown (a damaged header must not make us allocate gigabytes).
constexpr std::int32_t kCoteMax = 8192;

enum class TGenre { H264, Mpeg4Jpeg };

AVCodecID CodecDuType(TGenre genre, const GUID& sousType) {
  if (genre == TGenre::H264) {
    if (sousType == MEDIASUBTYPE_H264 || sousType == MEDIASUBTYPE_h264 ||
        sousType == MEDIASUBTYPE_AVC1 || sousType == kSousTypeH264Autre) {
      return AV_CODEC_ID_H264;
    }
    return AV_CODEC_ID_NONE;
  }
  if (sousType == MEDIASUBTYPE_MP4V) return AV_CODEC_ID_MPEG4;
  if (sousType == MEDIASUBTYPE_MJPG) return AV_CODEC_ID_MJPEG;
  return AV_CODEC_ID_NONE;
}

bool TailleDuFormat(const AM_MEDIA_TYPE& mt, std::int32_t* w, std::int32_t* h) {
  const BITMAPINFOHEADER* bi = nullptr;
  if (mt.formattype == FORMAT_VideoInfo2 && mt.cbFormat >= sizeof(VIDEOINFOHEADER2) &&
      mt.pbFormat != nullptr) {
    bi = &reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat)->bmiHeader;
  } else if (mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER) &&
             mt.pbFormat != nullptr) {
    bi = &reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
  }
  if (bi == nullptr) return false;
  const std::int32_t hh = bi->biHeight < 0 ? -bi->biHeight : bi->biHeight;
  if (bi->biWidth <= 0 || hh <= 0 || bi->biWidth > kCoteMax || hh > kCoteMax) return false;
  *w = bi->biWidth;
  *h = hh;
  return true;
}

struct TFormatSortie {
  GUID sousType = MEDIASUBTYPE_I420;
  std::int32_t largeur = 0, hauteur = 0;
  bool pleineEchelle = false;
  bool operator==(const TFormatSortie&) const = default;
};

std::uint32_t FourCC(const GUID& sousType) {
  return sousType.Data1;  // the subtypes of video.h are FOURCC-based
}

// The output type of a decoded picture.
HRESULT TypeSortie(const TFormatSortie& f, AM_MEDIA_TYPE* mt) {
  *mt = AM_MEDIA_TYPE{};
  auto* vih = reinterpret_cast<VIDEOINFOHEADER2*>(AllocFormatBlock(*mt, sizeof(VIDEOINFOHEADER2)));
  if (vih == nullptr) return E_OUTOFMEMORY;
  const std::uint64_t taille = PlanarImageSize(f.sousType, f.largeur, f.hauteur);
  vih->AvgTimePerFrame = 400000;
  vih->dwControlFlags =
      AMCONTROL_COLORINFO_PRESENT |
      ((f.pleineEchelle ? kNominalRange_0_255 : kNominalRange_16_235) << kNominalRangeShift);
  BITMAPINFOHEADER& bi = vih->bmiHeader;
  bi.biSize = sizeof(BITMAPINFOHEADER);
  bi.biWidth = f.largeur;
  bi.biHeight = f.hauteur;
  bi.biPlanes = 1;
  bi.biBitCount = f.sousType == MEDIASUBTYPE_I420 ? 12 : (f.sousType == MEDIASUBTYPE_I422 ? 16 : 24);
  bi.biCompression = FourCC(f.sousType);
  bi.biSizeImage = static_cast<std::uint32_t>(taille);
  mt->majortype = MEDIATYPE_Video;
  mt->subtype = f.sousType;
  mt->formattype = FORMAT_VideoInfo2;
  mt->bFixedSizeSamples = true;
  mt->lSampleSize = bi.biSizeImage;
  return S_OK;
}

// A decoded picture handed on where the decoder made it: the sample holds a reference on the
// frame (the decoder's pool gives it back once the renderer has drawn it), so the planes are
// never copied on the way.
class TEchantillonPlanaire final : public IMediaSample, public IPlanarSample {
 public:
  // `image` is referenced, not copied; null when no reference could be taken.
  static TEchantillonPlanaire* Cree(const AVFrame* image, std::int32_t taille) {
    AVFrame* ref = av_frame_alloc();
    if (ref == nullptr) return nullptr;
    if (av_frame_ref(ref, image) < 0) {
      av_frame_free(&ref);
      return nullptr;
    }
    return new (std::nothrow) TEchantillonPlanaire(ref, taille);
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IMediaSample) {
      *out = static_cast<IMediaSample*>(this);
    } else if (iid == IID_IPlanarSample) {
      *out = static_cast<IPlanarSample*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  HRESULT GetPlanes(const std::uint8_t* planes[3], std::int32_t strides[3]) override {
    if (planes == nullptr || strides == nullptr) return E_POINTER;
    for (int i = 0; i < 3; ++i) {
      planes[i] = image_->data[i];
      strides[i] = image_->linesize[i];
    }
    return S_OK;
  }

  HRESULT GetPointer(std::uint8_t** buffer) override {
    if (buffer != nullptr) *buffer = nullptr;
    return E_NOTIMPL;  // no packed buffer: the planes are read with GetPlanes
  }
  std::int32_t GetSize() override { return taille_; }
  HRESULT GetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return VFW_E_SAMPLE_TIME_NOT_SET; }
  HRESULT SetTime(const REFERENCE_TIME*, const REFERENCE_TIME*) override { return E_NOTIMPL; }
  HRESULT IsSyncPoint() override { return S_OK; }
  HRESULT SetSyncPoint(bool) override { return S_OK; }
  HRESULT IsPreroll() override { return S_FALSE; }
  HRESULT SetPreroll(bool) override { return E_NOTIMPL; }
  HRESULT IsDiscontinuity() override { return S_FALSE; }
  HRESULT SetDiscontinuity(bool) override { return E_NOTIMPL; }
  std::int32_t GetActualDataLength() override { return taille_; }
  HRESULT SetActualDataLength(std::int32_t) override { return E_NOTIMPL; }
  HRESULT GetMediaTime(std::int64_t*, std::int64_t*) override { return VFW_E_MEDIA_TIME_NOT_SET; }
  HRESULT SetMediaTime(const std::int64_t*, const std::int64_t*) override { return E_NOTIMPL; }
  HRESULT GetMediaType(AM_MEDIA_TYPE* mt) override {
    if (mt == nullptr) return E_POINTER;
    *mt = AM_MEDIA_TYPE{};
    return type_ ? CopyMediaType(mt, &typeDonne_) : S_FALSE;
  }
  HRESULT SetMediaType(const AM_MEDIA_TYPE* mt) override {
    FreeMediaType(typeDonne_);
    type_ = false;
    if (mt == nullptr) return S_OK;
    const HRESULT hr = CopyMediaType(&typeDonne_, mt);
    type_ = SUCCEEDED(hr);
    return hr;
  }

 private:
  TEchantillonPlanaire(AVFrame* image, std::int32_t taille) : image_(image), taille_(taille) {
    ModuleObjectCreated();  // the module stays loaded while a renderer holds the sample
  }
  ~TEchantillonPlanaire() {
    FreeMediaType(typeDonne_);
    av_frame_free(&image_);
    ModuleObjectDestroyed();
  }

  std::atomic<ULONG> refs_{1};
  AVFrame* image_;
  const std::int32_t taille_;
  bool type_ = false;
  AM_MEDIA_TYPE typeDonne_{};
};

class TDecodeur;

class TEntreeDecodeur final : public TBCBaseInputPin {
 public:
  TEntreeDecodeur(TDecodeur* filtre, std::recursive_mutex& verrou, HRESULT* hr);
  HRESULT CheckMediaType(const AM_MEDIA_TYPE* mt) override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override { return S_OK; }

 private:
  TDecodeur* filtre_;
};

class TSortieDecodeur final : public TBCBaseOutputPin {
 public:
  TSortieDecodeur(TDecodeur* filtre, std::recursive_mutex& verrou, HRESULT* hr);
  HRESULT CheckMediaType(const AM_MEDIA_TYPE* mt) override;
  HRESULT GetMediaType(int index, AM_MEDIA_TYPE* mt) override;
  HRESULT SetMediaType(const AM_MEDIA_TYPE* mt) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

 private:
  TDecodeur* filtre_;
};

class TDecodeur final : public TBCBaseFilter {
 public:
  TDecodeur(HRESULT* hr, const char* nom, const CLSID& clsid, TGenre genre)
      : TBCBaseFilter(nom, clsid), genre_(genre), entree_(this, StateLock(), hr),
        sortie_(this, StateLock(), hr) {}
  ~TDecodeur() override {
    Stop();
    Ferme();
  }

  int PinCount() override { return 2; }
  TBCBasePin* PinAt(int index) override {
    if (index == 0) return &entree_;
    if (index == 1) return &sortie_;
    return nullptr;
  }

  HRESULT Stop() override {
    const HRESULT hr = TBCBaseFilter::Stop();
    // A new run starts from a fresh decoder (the next picture is a key picture).
    std::lock_guard verrou(decode_);
    Ferme();
    return hr;
  }

  TGenre Genre() const { return genre_; }

  // The size and range the output offers before any picture: those of the input type.
  TFormatSortie FormatInitial() {
    TFormatSortie f;
    f.largeur = 1280;
    f.hauteur = 960;
    if (entree_.IsConnected()) {
      const AM_MEDIA_TYPE& mt = entree_.CurrentMediaType();
      TailleDuFormat(mt, &f.largeur, &f.hauteur);
      f.pleineEchelle = mt.subtype == MEDIASUBTYPE_MJPG;
    }
    return f;
  }

  void SortieConnectee(const AM_MEDIA_TYPE& mt) {
    TFormatSortie f;
    f.sousType = mt.subtype;
    TailleDuFormat(mt, &f.largeur, &f.hauteur);
    if (mt.formattype == FORMAT_VideoInfo2 && mt.pbFormat != nullptr) {
      const auto* v = reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat);
      f.pleineEchelle = (v->dwControlFlags & AMCONTROL_COLORINFO_PRESENT) != 0 &&
                        ((v->dwControlFlags >> kNominalRangeShift) & 7) == kNominalRange_0_255;
    }
    std::lock_guard verrou(decode_);
    dernierFormat_ = f;
  }

  HRESULT Decode(IMediaSample* sample) {
    const std::int32_t n = sample->GetActualDataLength();
    if (n <= 0) return S_OK;  // the push source had nothing
    std::uint8_t* donnees = nullptr;
    if (sample->GetPointer(&donnees) != S_OK || donnees == nullptr) return S_OK;
    std::lock_guard verrou(decode_);
    if (contexte_ == nullptr && !Ouvre()) return S_OK;
    if (codecId_ != AV_CODEC_ID_H264) {
      DecodePaquet(donnees, n);
      return S_OK;
    }
    // H.264 samples hold the units of one picture, or one slice of a picture of several
    // slices. As long as every picture came whole, each sample is decoded at once; once a
    // sample continues the picture of the one before, samples are gathered until the next
    // picture begins (one sample later).
    // A sample may also hold several pictures (a key picture is cut at least 400 bytes
    // long): each goes to the decoder on its own.
    std::int32_t debut = 0;
    while (debut < n) {
      const std::int32_t fin = FinImage(donnees, n, debut);
      Remet(donnees + debut, fin - debut);
      debut = fin;
    }
    return S_OK;
  }

  void Remet(const std::uint8_t* donnees, std::int32_t n) {
    const TDebutSample d = AnalyseSample(donnees, n);
    if (!plusieursTranches_) {
      if (!(d.tranche && d.premierMacrobloc > 0)) {
        DecodePaquet(donnees, n);
        return;
      }
      plusieursTranches_ = true;
    }
    const bool nouvelleImage = d.avantTranche || (d.tranche && d.premierMacrobloc == 0);
    if (nouvelleImage && trancheEnAttente_) {
      DecodePaquet(enAttente_.data(), static_cast<std::int32_t>(enAttente_.size()));
      enAttente_.clear();
      trancheEnAttente_ = false;
    }
    enAttente_.insert(enAttente_.end(), donnees, donnees + n);
    trancheEnAttente_ = trancheEnAttente_ || d.tranche;
  }

  // Where the picture that starts at `debut` ends: at the start code (its leading zero
  // included) of the first unit after a slice that opens a new picture, else at n.
  static std::int32_t FinImage(const std::uint8_t* d, std::int32_t n, std::int32_t debut) {
    bool trancheVue = false;
    for (std::int32_t i = debut; i + 3 < n; ++i) {
      if (d[i] != 0 || d[i + 1] != 0 || d[i + 2] != 1) continue;
      const int type = d[i + 3] & 0x1F;
      const bool tranche = type == 1 || type == 5;
      if (trancheVue) {
        const bool ouvre = type == 6 || type == 7 || type == 8 || type == 9 ||
                           (tranche && AnalyseSample(d + i, n - i).premierMacrobloc == 0);
        if (ouvre) return (i > debut && d[i - 1] == 0) ? i - 1 : i;
      }
      trancheVue = trancheVue || tranche;
      i += 2;
    }
    return n;
  }

 private:
  // What a sample begins with: a unit that opens a picture (parameter sets, supplemental
  // information, delimiter) before any slice; its first slice and that slice's first
  // macroblock.
  struct TDebutSample {
    bool avantTranche = false;
    bool tranche = false;
    int premierMacrobloc = -1;
  };
  static TDebutSample AnalyseSample(const std::uint8_t* d, std::int32_t n) {
    TDebutSample r;
    for (std::int32_t i = 0; i + 3 < n; ++i) {
      if (d[i] != 0 || d[i + 1] != 0 || d[i + 2] != 1) continue;
      const int type = d[i + 3] & 0x1F;
      if (type == 1 || type == 5) {
        r.tranche = true;
        // first_mb_in_slice, the slice header's first field (unsigned Exp-Golomb).
        std::int64_t bit = std::int64_t(i + 4) * 8;
        auto lit = [&]() -> int {
          if (bit >= std::int64_t(n) * 8) return -1;
          const int b = (d[bit >> 3] >> (7 - (bit & 7))) & 1;
          ++bit;
          return b;
        };
        int zeros = 0, b = 0;
        while ((b = lit()) == 0 && zeros < 24) ++zeros;
        if (b != 1) return r;
        long valeur = 0;
        for (int k = 0; k < zeros; ++k) {
          const int x = lit();
          if (x < 0) return r;
          valeur = (valeur << 1) | x;
        }
        r.premierMacrobloc = static_cast<int>((1L << zeros) - 1 + valeur);
        return r;
      }
      if (type == 6 || type == 7 || type == 8 || type == 9) r.avantTranche = true;
      i += 2;
    }
    return r;
  }

  void DecodePaquet(const std::uint8_t* donnees, std::int32_t n) {
    if (n <= 0) return;
    if (paquetOctets_.size() < std::size_t(n) + AV_INPUT_BUFFER_PADDING_SIZE)
      paquetOctets_.resize(std::size_t(n) + AV_INPUT_BUFFER_PADDING_SIZE);
    std::memcpy(paquetOctets_.data(), donnees, std::size_t(n));
    std::memset(paquetOctets_.data() + n, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    paquet_->data = paquetOctets_.data();
    paquet_->size = n;
    // A damaged picture is only dropped: the stream goes on, and a later key picture mends.
    if (avcodec_send_packet(contexte_, paquet_) < 0) return;
    while (avcodec_receive_frame(contexte_, image_) == 0) {
      Livre(image_);
      av_frame_unref(image_);
    }
  }

  bool Ouvre() {
    AVCodecID id = AV_CODEC_ID_NONE;
    if (entree_.IsConnected()) id = CodecDuType(genre_, entree_.CurrentMediaType().subtype);
    const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
    if (codec == nullptr) return false;
    tov::SilenceJournalCodec();
    contexte_ = avcodec_alloc_context3(codec);
    paquet_ = av_packet_alloc();
    image_ = av_frame_alloc();
    if (contexte_ == nullptr || paquet_ == nullptr || image_ == nullptr) {
      Ferme();
      return false;
    }
    contexte_->thread_count = 1;
    contexte_->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (avcodec_open2(contexte_, codec, nullptr) < 0) {
      Ferme();
      return false;
    }
    codecId_ = id;
    plusieursTranches_ = false;
    enAttente_.clear();
    trancheEnAttente_ = false;
    return true;
  }

  void Ferme() {
    avcodec_free_context(&contexte_);
    av_packet_free(&paquet_);
    av_frame_free(&image_);
    av_frame_free(&converti_);
    sws_freeContext(echelle_);
    echelle_ = nullptr;
  }

  // Planar 8-bit layouts pass as they are; anything else becomes 4:2:0 first.
  const AVFrame* Planaire(const AVFrame* f, GUID* sousType) {
    switch (f->format) {
      case AV_PIX_FMT_YUV420P:
      case AV_PIX_FMT_YUVJ420P:
        *sousType = MEDIASUBTYPE_I420;
        return f;
      case AV_PIX_FMT_YUV422P:
      case AV_PIX_FMT_YUVJ422P:
        *sousType = MEDIASUBTYPE_I422;
        return f;
      case AV_PIX_FMT_YUV444P:
      case AV_PIX_FMT_YUVJ444P:
        *sousType = MEDIASUBTYPE_I444;
        return f;
      default:
        break;
    }
    *sousType = MEDIASUBTYPE_I420;
    if (converti_ == nullptr || converti_->width != f->width || converti_->height != f->height) {
      av_frame_free(&converti_);
      converti_ = av_frame_alloc();
      if (converti_ == nullptr) return nullptr;
      converti_->format = AV_PIX_FMT_YUV420P;
      converti_->width = f->width;
      converti_->height = f->height;
      if (av_frame_get_buffer(converti_, 0) < 0) {
        av_frame_free(&converti_);
        return nullptr;
      }
    }
    echelle_ = sws_getCachedContext(echelle_, f->width, f->height, AVPixelFormat(f->format),
                                    f->width, f->height, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr,
                                    nullptr, nullptr);
    if (echelle_ == nullptr) return nullptr;
    sws_scale(echelle_, f->data, f->linesize, 0, f->height, converti_->data, converti_->linesize);
    converti_->color_range = f->color_range;
    return converti_;
  }

  void Livre(const AVFrame* brute) {
    if (!sortie_.IsConnected() || brute->width <= 0 || brute->height <= 0 ||
        brute->width > kCoteMax || brute->height > kCoteMax) {
      return;
    }
    GUID sousType{};
    const AVFrame* f = Planaire(brute, &sousType);
    if (f == nullptr) return;
    TFormatSortie format;
    format.sousType = sousType;
    format.largeur = f->width;
    format.hauteur = f->height;
    format.pleineEchelle = brute->color_range == AVCOL_RANGE_JPEG ||
                           brute->format == AV_PIX_FMT_YUVJ420P ||
                           brute->format == AV_PIX_FMT_YUVJ422P ||
                           brute->format == AV_PIX_FMT_YUVJ444P;
    const std::uint64_t taille = PlanarImageSize(sousType, f->width, f->height);
    if (taille == 0 || taille > std::uint64_t(std::numeric_limits<std::int32_t>::max())) return;
    if (f == brute && LecteurPlanaire()) {
      TEchantillonPlanaire* planaire = TEchantillonPlanaire::Cree(f, std::int32_t(taille));
      if (planaire == nullptr) return;
      Envoie(planaire, format);
      return;
    }
    IMemAllocator* allocateur = sortie_.Allocator();
    if (allocateur == nullptr) return;
    ALLOCATOR_PROPERTIES props{};
    if (allocateur->GetProperties(&props) != S_OK) return;
    if (props.cbBuffer < 0 || static_cast<std::uint64_t>(props.cbBuffer) < taille) {
      // A larger picture than the buffers: they grow (when the renderer still holds one,
      // this picture is dropped and the next one tries again).
      allocateur->Decommit();
      ALLOCATOR_PROPERTIES voulu{kTampons, static_cast<std::int32_t>(taille), 1, 0}, obtenu{};
      const bool agrandis = SUCCEEDED(allocateur->SetProperties(&voulu, &obtenu));
      // Committed again in either case, so that a refused growth loses only this picture.
      if (FAILED(allocateur->Commit()) || !agrandis ||
          static_cast<std::uint64_t>(obtenu.cbBuffer) < taille) {
        return;
      }
    }
    IMediaSample* echantillon = nullptr;
    if (FAILED(sortie_.GetDeliveryBuffer(&echantillon, nullptr, nullptr, 0)) ||
        echantillon == nullptr) {
      return;
    }
    std::uint8_t* d = nullptr;
    echantillon->GetPointer(&d);
    std::int32_t cw = 0, ch = 0;
    ChromaSize(sousType, f->width, f->height, &cw, &ch);
    const int largeurs[3] = {f->width, cw, cw};
    const int hauteurs[3] = {f->height, ch, ch};
    for (int plan = 0; plan < 3; ++plan) {
      const std::uint8_t* s = f->data[plan];
      for (int y = 0; y < hauteurs[plan]; ++y) {
        std::memcpy(d, s, std::size_t(largeurs[plan]));
        d += largeurs[plan];
        s += f->linesize[plan];
      }
    }
    echantillon->SetActualDataLength(static_cast<std::int32_t>(taille));
    echantillon->SetSyncPoint(true);
    Envoie(echantillon, format);
  }

  // Delivers the sample (a change of format travels on it) and lets it go.
  void Envoie(IMediaSample* echantillon, const TFormatSortie& format) {
    if (!(format == dernierFormat_)) {
      AM_MEDIA_TYPE mt{};
      if (TypeSortie(format, &mt) == S_OK) {
        echantillon->SetMediaType(&mt);
        FreeMediaType(mt);
        dernierFormat_ = format;
      }
    }
    sortie_.Deliver(echantillon);
    echantillon->Release();
  }

  // The renderer downstream reads the planes where the decoder left them.
  bool LecteurPlanaire() {
    IPin* aval = sortie_.GetConnected();
    if (aval == nullptr) return false;
    IUnknown* lecteur = nullptr;
    if (aval->QueryInterface(IID_IPlanarSampleReader, reinterpret_cast<void**>(&lecteur)) != S_OK)
      return false;
    lecteur->Release();
    return true;
  }

  const TGenre genre_;
  TEntreeDecodeur entree_;
  TSortieDecodeur sortie_;
  std::mutex decode_;
  AVCodecContext* contexte_ = nullptr;
  AVPacket* paquet_ = nullptr;
  AVFrame* image_ = nullptr;
  AVFrame* converti_ = nullptr;
  SwsContext* echelle_ = nullptr;
  std::vector<std::uint8_t> paquetOctets_;
  AVCodecID codecId_ = AV_CODEC_ID_NONE;
  bool plusieursTranches_ = false;  // a picture came in several samples
  std::vector<std::uint8_t> enAttente_;  // the picture being gathered
  bool trancheEnAttente_ = false;
  TFormatSortie dernierFormat_;  // of the last picture delivered (or of the connection)
};

TEntreeDecodeur::TEntreeDecodeur(TDecodeur* filtre, std::recursive_mutex& verrou, HRESULT* hr)
    : TBCBaseInputPin("Decoder Input", filtre, verrou, hr, "In"), filtre_(filtre) {}

HRESULT TEntreeDecodeur::CheckMediaType(const AM_MEDIA_TYPE* mt) {
  if (mt == nullptr) return E_POINTER;
  if (mt->majortype != MEDIATYPE_Video) return S_FALSE;
  return CodecDuType(filtre_->Genre(), mt->subtype) == AV_CODEC_ID_NONE ? S_FALSE : S_OK;
}

HRESULT TEntreeDecodeur::Receive(IMediaSample* sample) {
  const HRESULT hr = TBCBaseInputPin::Receive(sample);
  if (hr != S_OK) return hr;
  return filtre_->Decode(sample);
}

TSortieDecodeur::TSortieDecodeur(TDecodeur* filtre, std::recursive_mutex& verrou, HRESULT* hr)
    : TBCBaseOutputPin("Decoder Output", filtre, verrou, hr, "Out"), filtre_(filtre) {}

HRESULT TSortieDecodeur::CheckMediaType(const AM_MEDIA_TYPE* mt) {
  if (mt == nullptr) return E_POINTER;
  if (mt->majortype != MEDIATYPE_Video) return S_FALSE;
  return mt->subtype == MEDIASUBTYPE_I420 || mt->subtype == MEDIASUBTYPE_I422 ||
                 mt->subtype == MEDIASUBTYPE_I444
             ? S_OK
             : S_FALSE;
}

HRESULT TSortieDecodeur::GetMediaType(int index, AM_MEDIA_TYPE* mt) {
  if (mt == nullptr) return E_POINTER;
  if (index < 0) return E_INVALIDARG;
  if (index > 0) return VFW_S_NO_MORE_ITEMS;
  return TypeSortie(filtre_->FormatInitial(), mt);
}

HRESULT TSortieDecodeur::SetMediaType(const AM_MEDIA_TYPE* mt) {
  const HRESULT hr = TBCBaseOutputPin::SetMediaType(mt);
  if (SUCCEEDED(hr)) filtre_->SortieConnectee(*mt);
  return hr;
}

HRESULT TSortieDecodeur::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  if (allocator == nullptr || request == nullptr) return E_POINTER;
  const AM_MEDIA_TYPE& mt = CurrentMediaType();
  std::int32_t w = 0, h = 0;
  if (!TailleDuFormat(mt, &w, &h)) return VFW_E_TYPE_NOT_ACCEPTED;
  request->cBuffers = kTampons;
  request->cbBuffer = static_cast<std::int32_t>(PlanarImageSize(mt.subtype, w, h));
  if (request->cbAlign <= 0) request->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

}  // namespace

IUnknown* CreeDecodeurH264(IUnknown*, HRESULT* hr) {
  auto* f = new (std::nothrow) TDecodeur(hr, "Decode H264", CLSID_DecoderH264, TGenre::H264);
  if (f == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return f == nullptr ? nullptr : static_cast<IBaseFilter*>(f);
}

IUnknown* CreeDecodeurMPG4(IUnknown*, HRESULT* hr) {
  auto* f =
      new (std::nothrow) TDecodeur(hr, "Decode MPEG4", CLSID_DecoderMPG4, TGenre::Mpeg4Jpeg);
  if (f == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return f == nullptr ? nullptr : static_cast<IBaseFilter*>(f);
}
