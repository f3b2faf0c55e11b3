// MPEG-4 Part 2 decoder and encoder slots over libavcodec.
#include "outside/tovmp4.h"

#include <array>
#include <cstring>
#include <mutex>
#include <vector>

#include "outside/common/frame_bmp.h"
#include "outside/journal_codec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

// Turns an MPEG-4 byte stream into BMP images, and BMP pixel rows back into coded pictures,
// through numbered slots. Decoding cuts one picture with its headers out of the input, sends it to
// libavcodec and converts the frame that comes back; encoding flips the rows, converts them to YUV
// 4:2:0 and copies the packet out. Slots live in two global arrays, and each entry point locks its
// slot's mutex before touching it. A slot must be opened first: a null codec pointer marks it as
// closed.
struct Decodeur {
  std::mutex verrou;
  AVCodecContext* codec = nullptr;
  AVPacket* paquet = nullptr;
  AVFrame* image = nullptr;
  AVFrame* recue = nullptr;  // a frame being received, kept only when one comes
  tov::TamponPaquet entree;
  tov::ConvertisseurBmp bmp;

  // Runs with verrou held by the caller. The FFmpeg free functions accept null and reset the
  // pointer, so this also serves a half-opened slot or one closed twice. The packet goes back
  // through entree before it is freed.
  void Ferme() {
    if (paquet != nullptr) entree.Reprend(paquet);
    avcodec_free_context(&codec);
    av_packet_free(&paquet);
    av_frame_free(&image);
    av_frame_free(&recue);
    entree.Libere();
    bmp.Libere();
  }
};

struct Encodeur {
  std::mutex verrou;
  AVCodecContext* codec = nullptr;
  AVPacket* paquet = nullptr;
  AVFrame* image = nullptr;
  SwsContext* sws = nullptr;
  std::vector<std::uint8_t> lignes;  // the picture top-down, for the scaler
  std::int64_t numero = 0;

  // sws_freeContext takes the pointer by value and cannot clear it, unlike the other free calls,
  // so sws is reset by hand; otherwise a second Ferme would free it twice.
  void Ferme() {
    avcodec_free_context(&codec);
    av_packet_free(&paquet);
    av_frame_free(&image);
    sws_freeContext(sws);
    sws = nullptr;
    lignes.clear();
    numero = 0;
  }
};

// Decoder and encoder slots are separate: decoder 0 and encoder 0 can be open together and share
// no lock.
std::array<Decodeur, TOVMP4_NB_SLOTS> g_decodeurs;
std::array<Encodeur, TOVMP4_NB_SLOTS> g_encodeurs;

bool SlotValide(int32_t slot) {
  return slot >= 0 && slot < TOVMP4_NB_SLOTS;
}

// Codes that may come before a picture unit and belong with it: sequence start B0, user data
// B2, group B3, visual object B5, object and layer starts 00..2F.
bool EstEnteteAvantImage(std::uint8_t code) {
  // The end of sequence code B1 gives false, so the caller drops that unit. B6 gives false too,
  // but the caller tests for it first.
  return code == 0xB0 || code == 0xB2 || code == 0xB3 || code == 0xB5 || code <= 0x2F;
}

}  // namespace

extern "C" {

int32_t TOVMP4_DEC_Init(int32_t slot) {
  if (!SlotValide(slot)) return TOVMP4_ERR_ARGUMENT;
  tov::SilenceJournalCodec();
  Decodeur& d = g_decodeurs[slot];
  std::lock_guard<std::mutex> garde(d.verrou);
  // Closing first makes a reopening forget the old stream, and a failure further down leaves the
  // slot closed.
  d.Ferme();
  const AVCodec* c = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
  if (c == nullptr) return TOVMP4_ERR_INTERNE;
  d.codec = avcodec_alloc_context3(c);
  d.paquet = av_packet_alloc();
  d.image = av_frame_alloc();
  d.recue = av_frame_alloc();
  if (d.codec == nullptr || d.paquet == nullptr || d.image == nullptr || d.recue == nullptr) {
    d.Ferme();
    return TOVMP4_ERR_INTERNE;
  }
  // One picture in, one picture out: no frame threads, no reordering delay.
  d.codec->thread_count = 1;
  d.codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
  if (avcodec_open2(d.codec, c, nullptr) < 0) {
    d.Ferme();
    return TOVMP4_ERR_INTERNE;
  }
  return 0;
}

int32_t TOVMP4_DEC_GetFrame(int32_t slot, const uint8_t* data, int32_t length, uint8_t* picture,
                            int32_t* longueurImage, int32_t sansImage, int32_t* consomme,
                            uint8_t* imageCle, int32_t* largeur, int32_t* hauteur) {
  // The outputs are cleared before the arguments are checked, so a refused call also leaves zeros
  // in those that are not null.
  if (longueurImage != nullptr) *longueurImage = 0;
  if (consomme != nullptr) *consomme = 0;
  if (imageCle != nullptr) *imageCle = 0;
  if (!SlotValide(slot) || longueurImage == nullptr || consomme == nullptr || largeur == nullptr ||
      hauteur == nullptr || length < 0 || (data == nullptr && length > 0) ||
      (picture == nullptr && sansImage == 0)) {
    return TOVMP4_ERR_ARGUMENT;
  }
  Decodeur& d = g_decodeurs[slot];
  std::lock_guard<std::mutex> garde(d.verrou);
  if (d.codec == nullptr) return TOVMP4_ERR_FERME;
  if (length == 0) return TOVMP4_ERR_INCOMPLET;

  const std::int64_t debut = tov::ChercheCodeDebut(data, length, 0);
  if (debut < 0) {
    // No start code: drop everything but the last bytes, which may open one.
    *consomme = length > 3 ? length - 3 : 0;
    return TOVMP4_ERR_INCOMPLET;
  }
  // Walk the units from the first start code to the picture unit. Headers stay with their
  // picture; a unit that belongs to no picture (end of sequence, stray code) is dropped.
  std::int64_t depart = debut;
  std::int64_t code = debut;
  for (;;) {
    // The start code is there but its type byte is not, so the unit cannot be classified yet.
    if (code + 3 >= length) {
      *consomme = static_cast<int32_t>(depart);  // headers kept until their picture arrives
      return TOVMP4_ERR_INCOMPLET;
    }
    const std::uint8_t type = data[code + 3];
    if (type == 0xB6) break;
    const std::int64_t suivant = tov::ChercheCodeDebut(data, length, code + 3);
    // Moves the start of the packet past the dropped unit. With B1 at offset 0 and B6 at 4, depart
    // becomes 4; with B0 at 0 and B6 at 20, it stays 0 and the header goes along. Without a next
    // start code it becomes -1, and the test below then consumes only up to the dropped unit
    // itself.
    if (!EstEnteteAvantImage(type)) depart = suivant;
    if (suivant < 0) {
      *consomme = static_cast<int32_t>(depart >= 0 ? depart : code);
      return TOVMP4_ERR_INCOMPLET;
    }
    code = suivant;
  }
  // The search begins after the B6 byte. The consumed count is set before decoding, so a picture
  // that fails to decode is removed from the caller's input as well.
  std::int64_t fin = tov::ChercheCodeDebut(data, length, code + 4);
  if (fin < 0) fin = length;
  *consomme = static_cast<int32_t>(fin);
  // The top two bits after the B6 code give the picture's coding type, 0 being intra: 0x10 >> 6 is
  // 0, so key; 0x50 >> 6 is 1, so not.
  if (imageCle != nullptr && code + 4 < length) *imageCle = (data[code + 4] >> 6) == 0 ? 1 : 0;

  if (!d.entree.Remplit(d.paquet, data + depart, static_cast<int>(fin - depart))) {
    return TOVMP4_ERR_INTERNE;
  }
  const int r = avcodec_send_packet(d.codec, d.paquet);
  d.entree.Reprend(d.paquet);
  if (r < 0 && r != AVERROR(EAGAIN)) return TOVMP4_ERR_DECODAGE;
  bool obtenue = false;
  // Drain every frame ready; the last one is the picture.
  while (avcodec_receive_frame(d.codec, d.recue) == 0) {
    // avcodec_receive_frame clears its frame even when it has none to give, so receiving straight
    // into image would lose the picture on the last round. The move needs an empty target, hence
    // the unref before it.
    av_frame_unref(d.image);
    av_frame_move_ref(d.image, d.recue);
    obtenue = true;
  }
  if (!obtenue) return TOVMP4_ERR_DECODAGE;

  const int w = d.image->width;
  const int h = d.image->height;
  if (w <= 0 || h <= 0) return TOVMP4_ERR_DECODAGE;
  const std::int64_t taille = tov::TailleBmp(w, h);
  // 2560 x 2048 gives 54 + 15728640 = 15728694 bytes, exactly the limit, and passes. The test must
  // precede Ecrit, which is not given the buffer's size.
  if (taille > TOVMP4_TAILLE_IMAGE_MAX) return TOVMP4_ERR_TAILLE;
  if (sansImage == 0) {
    if (!d.bmp.Ecrit(d.image, picture)) return TOVMP4_ERR_DECODAGE;
    *longueurImage = static_cast<int32_t>(taille);
  }
  *largeur = w;
  *hauteur = h;
  return 0;
}

int32_t TOVMP4_DEC_Termine(int32_t slot) {
  if (!SlotValide(slot)) return TOVMP4_ERR_ARGUMENT;
  Decodeur& d = g_decodeurs[slot];
  std::lock_guard<std::mutex> garde(d.verrou);
  d.Ferme();
  return 0;
}

int32_t TOVMP4_ENC_InitEncoderMPEG4(int32_t slot, int32_t largeur, int32_t hauteur, int32_t debit,
                                    int32_t intervalleCle, int32_t /*reserve*/) {
  // The size is computed in 64 bits: 40000 x 40000 x 3 is 4.8 billion, beyond a 32-bit integer.
  if (!SlotValide(slot) || largeur < 2 || hauteur < 2 ||
      tov::kTailleEntete + static_cast<std::int64_t>(largeur) * hauteur * 3 >
          TOVMP4_TAILLE_IMAGE_MAX ||
      debit < 1 || intervalleCle < 1) {
    return TOVMP4_ERR_ARGUMENT;
  }
  tov::SilenceJournalCodec();
  Encodeur& e = g_encodeurs[slot];
  std::lock_guard<std::mutex> garde(e.verrou);
  e.Ferme();
  const AVCodec* c = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (c == nullptr) return TOVMP4_ERR_INTERNE;
  e.codec = avcodec_alloc_context3(c);
  e.paquet = av_packet_alloc();
  e.image = av_frame_alloc();
  if (e.codec == nullptr || e.paquet == nullptr || e.image == nullptr) {
    e.Ferme();
    return TOVMP4_ERR_INTERNE;
  }
  e.codec->width = largeur;
  e.codec->height = hauteur;
  e.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  e.codec->time_base = AVRational{1, 25};
  e.codec->framerate = AVRational{25, 1};
  e.codec->bit_rate = debit;
  e.codec->gop_size = intervalleCle;
  // Without B pictures the encoder need not wait for a later picture before coding the current
  // one.
  e.codec->max_b_frames = 0;
  e.codec->thread_count = 1;
  if (avcodec_open2(e.codec, c, nullptr) < 0) {
    e.Ferme();
    return TOVMP4_ERR_INTERNE;
  }
  e.image->format = AV_PIX_FMT_YUV420P;
  e.image->width = largeur;
  e.image->height = hauteur;
  // The format and size must be set before this call, which derives the plane sizes from them.
  if (av_frame_get_buffer(e.image, 0) < 0) {
    e.Ferme();
    return TOVMP4_ERR_INTERNE;
  }
  // Both sizes are equal, so the scaler only converts the pixel format.
  e.sws = sws_getContext(largeur, hauteur, AV_PIX_FMT_BGR24, largeur, hauteur, AV_PIX_FMT_YUV420P,
                         SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (e.sws == nullptr) {
    e.Ferme();
    return TOVMP4_ERR_INTERNE;
  }
  return 0;
}

int32_t TOVMP4_ENC_EncodeImageMP4(int32_t slot, const uint8_t* pixels, int32_t tailleOctets,
                                  uint8_t* sortie, int32_t capaciteSortie, int32_t forcerCle) {
  if (!SlotValide(slot) || pixels == nullptr || sortie == nullptr || capaciteSortie < 1) {
    return TOVMP4_ERR_ARGUMENT;
  }
  Encodeur& e = g_encodeurs[slot];
  std::lock_guard<std::mutex> garde(e.verrou);
  if (e.codec == nullptr) return TOVMP4_ERR_FERME;
  const int w = e.codec->width;
  const int h = e.codec->height;
  const std::int64_t ligne = static_cast<std::int64_t>(w) * 3;
  // The caller's size must match the opened size, as the row copy below reads exactly h rows of
  // ligne bytes.
  if (tailleOctets != ligne * h) return TOVMP4_ERR_ARGUMENT;
  // The encoder may still hold a reference to the previous picture's buffer; this gives the frame
  // a buffer of its own before it is overwritten.
  if (av_frame_make_writable(e.image) < 0) return TOVMP4_ERR_INTERNE;
  // Rows come bottom-up: turn them top-down into an aligned work area.
  const int pas = static_cast<int>((ligne + 63) & ~std::int64_t{63});
  // The stride is ligne rounded up to a multiple of 64: a width of 330 gives 990 bytes and a
  // stride of 1024, while 320 gives 960 and stays.
  e.lignes.resize(static_cast<size_t>(pas) * h + 64);
  for (int r = 0; r < h; ++r) {
    std::memcpy(e.lignes.data() + static_cast<size_t>(r) * pas, pixels + (h - 1 - r) * ligne,
                static_cast<size_t>(ligne));
  }
  const std::uint8_t* src[4] = {e.lignes.data(), nullptr, nullptr, nullptr};
  const int srcPas[4] = {pas, 0, 0, 0};
  if (sws_scale(e.sws, src, srcPas, 0, h, e.image->data, e.image->linesize) != h) {
    return TOVMP4_ERR_INTERNE;
  }
  // Time stamps count pictures in units of 1/25 second and must keep rising, so the number
  // advances even if this picture then fails.
  e.image->pts = e.numero++;
  e.image->pict_type = forcerCle != 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  if (avcodec_send_frame(e.codec, e.image) < 0) return TOVMP4_ERR_INTERNE;
  av_packet_unref(e.paquet);
  const int r = avcodec_receive_packet(e.codec, e.paquet);
  if (r == AVERROR(EAGAIN)) return 0;
  if (r < 0) return TOVMP4_ERR_INTERNE;
  const int taille = e.paquet->size;
  // The size is checked before the copy. A packet that is too large is discarded, though the
  // encoder has already moved past that picture.
  if (taille <= 0 || taille > capaciteSortie) {
    av_packet_unref(e.paquet);
    return TOVMP4_ERR_TAILLE;
  }
  std::memcpy(sortie, e.paquet->data, static_cast<size_t>(taille));
  av_packet_unref(e.paquet);
  return taille;
}

int32_t TOVMP4_ENC_Mp4Close(int32_t slot) {
  if (!SlotValide(slot)) return TOVMP4_ERR_ARGUMENT;
  Encodeur& e = g_encodeurs[slot];
  std::lock_guard<std::mutex> garde(e.verrou);
  e.Ferme();
  return 0;
}

}  // extern "C"
