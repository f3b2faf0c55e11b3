// H.264 decoder slots over libavcodec, and the picture searches of Annex B streams.
#include "outside/tovh264.h"

#include <array>
#include <cerrno>
#include <mutex>

#include "outside/common/frame_bmp.h"
#include "outside/journal_codec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace {

struct Decodeur {
  std::mutex verrou;
  AVCodecContext* codec = nullptr;
  AVPacket* paquet = nullptr;
  AVFrame* image = nullptr;
  AVFrame* recue = nullptr;  // a frame being received, kept only when one comes
  tov::TamponPaquet entree;
  tov::ConvertisseurBmp bmp;
  bool vidange = false;  // the end of the stream was given: only held pictures come out

  void Ferme() {
    vidange = false;
    if (paquet != nullptr) entree.Reprend(paquet);
    avcodec_free_context(&codec);
    av_packet_free(&paquet);
    av_frame_free(&image);
    av_frame_free(&recue);
    entree.Libere();
    bmp.Libere();
  }
};

std::array<Decodeur, TOVH264_NB_SLOTS> g_decodeurs;

// The decoded picture d.image as the caller's BMP (nothing written when sansImage is set).
int32_t SortieImage(Decodeur& d, uint8_t* picture, int32_t* longueurImage, int32_t sansImage,
                    int32_t* hauteur, int32_t* largeur) {
  const int w = d.image->width;
  const int h = d.image->height;
  if (w <= 0 || h <= 0) return TOVH264_ECHEC;
  // A stream of pictures larger than any caller's buffer can never be shown.
  if (tov::TailleBmp(w, h) > TOVH264_TAILLE_IMAGE_MAX) return TOVH264_REINITIALISER;
  if (sansImage == 0) {
    if (!d.bmp.Ecrit(d.image, picture)) return TOVH264_ECHEC;
    *longueurImage = static_cast<int32_t>(tov::TailleBmp(w, h));
  }
  *hauteur = h;
  *largeur = w;
  return TOVH264_OK;
}

bool SlotValide(int32_t slot) {
  return slot >= 0 && slot < TOVH264_NB_SLOTS;
}

// One unit of the stream: where its start code begins (the leading 00 of a four-byte start
// code included), its type and, for a slice, whether it is the first slice of a picture and
// whether it is an intra slice.
struct Unite {
  std::int64_t position = -1;  // start of the start code, -1 = none
  std::int64_t entete = 0;     // offset of the unit's header byte
  int type = 0;
  bool premiereTranche = false;
  bool intra = false;
};

bool EstTranche(int type) {
  return type == 1 || type == 5;
}

// A unit that opens a new picture when the current one already holds a slice.
bool OuvreImage(const Unite& u) {
  return u.type == 6 || u.type == 7 || u.type == 8 || u.type == 9 ||
         (u.type >= 14 && u.type <= 18) || (EstTranche(u.type) && u.premiereTranche);
}

// End of sequence and end of stream: the last units of their picture.
bool FermeImage(const Unite& u) {
  return u.type == 10 || u.type == 11;
}

// Reads the unsigned Exp-Golomb number at bit *bit of the bytes [p, fin); -1 when the bytes
// end first or the number is too long for a slice header field.
int LitUe(const std::uint8_t* p, const std::uint8_t* fin, int* bit) {
  auto lit = [&](int& b) -> int {
    const std::int64_t octet = *bit >> 3;
    if (p + octet >= fin) return -1;
    b = (p[octet] >> (7 - (*bit & 7))) & 1;
    ++*bit;
    return 0;
  };
  int zeros = 0;
  int b = 0;
  for (;;) {
    if (lit(b) < 0) return -1;
    if (b == 1) break;
    if (++zeros > 16) return -1;
  }
  int valeur = 0;
  for (int i = 0; i < zeros; ++i) {
    if (lit(b) < 0) return -1;
    valeur = (valeur << 1) | b;
  }
  return (1 << zeros) - 1 + valeur;
}

// Next unit whose start code begins at or after debut and whose header byte (and, for a
// slice, the byte after it) lies inside the data.
Unite UniteSuivante(const std::uint8_t* d, std::int64_t n, std::int64_t debut) {
  Unite u;
  const std::int64_t c = tov::ChercheCodeDebut(d, n, debut);
  if (c < 0) return u;
  const std::int64_t h = c + 3;
  if (h >= n) return u;
  const int type = d[h] & 0x1F;
  if (EstTranche(type) && h + 1 >= n) return u;  // its slice header is not there yet
  u.position = (c > debut && d[c - 1] == 0) ? c - 1 : c;
  u.entete = h;
  u.type = type;
  if (EstTranche(type)) {
    // first_mb_in_slice, then slice_type; an intra slice is of type 2, 4, 7 or 9 (I, SI).
    int bit = 0;
    const int premier = LitUe(d + h + 1, d + n, &bit);
    u.premiereTranche = premier == 0;
    const int genre = premier < 0 ? -1 : LitUe(d + h + 1, d + n, &bit);
    u.intra = genre == 2 || genre == 4 || genre == 7 || genre == 9;
  }
  return u;
}

}  // namespace

extern "C" {

int32_t TOVH264_InitDecodeur(int32_t slot) {
  if (!SlotValide(slot)) return -1;
  tov::SilenceJournalCodec();
  Decodeur& d = g_decodeurs[slot];
  std::lock_guard<std::mutex> garde(d.verrou);
  d.Ferme();
  const AVCodec* c = avcodec_find_decoder(AV_CODEC_ID_H264);
  if (c == nullptr) return -1;
  d.codec = avcodec_alloc_context3(c);
  d.paquet = av_packet_alloc();
  d.image = av_frame_alloc();
  d.recue = av_frame_alloc();
  if (d.codec == nullptr || d.paquet == nullptr || d.image == nullptr || d.recue == nullptr) {
    d.Ferme();
    return -1;
  }
  // One picture in, one picture out: no frame threads, no reordering delay.
  d.codec->thread_count = 1;
  d.codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
  if (avcodec_open2(d.codec, c, nullptr) < 0) {
    d.Ferme();
    return -1;
  }
  return 0;
}

int32_t TOVH264_ChercheImageRef(const uint8_t* data, int32_t length, int32_t* nbImagesSautees) {
  if (nbImagesSautees != nullptr) *nbImagesSautees = 0;
  if (data == nullptr || length < 5) return -1;
  int32_t sautees = 0;
  std::int64_t debutImage = -1;  // first unit of the picture being read, before its slices
  bool trancheVue = false;
  bool sequenceVue = false;  // the picture being read carries a sequence parameter set
  for (Unite u = UniteSuivante(data, length, 0); u.position >= 0;
       u = UniteSuivante(data, length, u.entete)) {
    if (trancheVue && OuvreImage(u)) {
      trancheVue = false;
      sequenceVue = false;
      debutImage = -1;
    }
    if (debutImage < 0 && OuvreImage(u)) debutImage = u.position;
    if (u.type == 7) sequenceVue = true;
    if (EstTranche(u.type) && u.premiereTranche && !trancheVue) {
      if (u.type == 5 || (u.intra && sequenceVue)) {
        if (nbImagesSautees != nullptr) *nbImagesSautees = sautees;
        return static_cast<int32_t>(debutImage >= 0 ? debutImage : u.position);
      }
      ++sautees;
    }
    if (EstTranche(u.type)) trancheVue = true;
  }
  return -1;
}

int32_t TOVH264_ChercheImage(const uint8_t* data, int32_t length) {
  if (data == nullptr || length < 5) return -1;
  for (Unite u = UniteSuivante(data, length, 0); u.position >= 0;
       u = UniteSuivante(data, length, u.entete)) {
    if (OuvreImage(u)) return static_cast<int32_t>(u.position);
  }
  return -1;
}

int32_t TOVH264_DecodePaquet(int32_t slot, const uint8_t* data, int32_t length, uint8_t* picture,
                             int32_t* longueurImage, int32_t* consomme, int32_t sansImage,
                             int32_t* hauteur, int32_t* largeur) {
  if (longueurImage != nullptr) *longueurImage = 0;
  if (consomme != nullptr) *consomme = 0;
  if (!SlotValide(slot) || longueurImage == nullptr || consomme == nullptr || hauteur == nullptr ||
      largeur == nullptr || data == nullptr || length < 5 ||
      (picture == nullptr && sansImage == 0)) {
    return TOVH264_ECHEC;
  }
  Decodeur& d = g_decodeurs[slot];
  std::lock_guard<std::mutex> garde(d.verrou);
  if (d.codec == nullptr) return TOVH264_REINITIALISER;  // never opened, or closed

  // The picture: from the first unit to the unit that opens the next picture, or to the end
  // of the unit that closes the sequence or the stream.
  Unite u = UniteSuivante(data, length, 0);
  if (u.position < 0) {
    *consomme = length > 3 ? length - 3 : 0;  // no unit: only the last bytes may open one
    return TOVH264_ECHEC;
  }
  const std::int64_t debut = u.position;
  std::int64_t fin = -1;
  bool trancheVue = false;
  for (; u.position >= 0; u = UniteSuivante(data, length, u.entete)) {
    if (trancheVue && OuvreImage(u)) {
      fin = u.position;
      break;
    }
    if (trancheVue && FermeImage(u)) {
      const Unite apres = UniteSuivante(data, length, u.entete);
      fin = apres.position >= 0 ? apres.position : length;
      break;
    }
    if (EstTranche(u.type)) trancheVue = true;
  }
  if (fin < 0) {
    *consomme = static_cast<int32_t>(debut);  // not complete yet
    return TOVH264_ECHEC;
  }
  *consomme = static_cast<int32_t>(fin);

  if (!d.entree.Remplit(d.paquet, data + debut, static_cast<int>(fin - debut))) {
    return TOVH264_REINITIALISER;
  }
  const int r = avcodec_send_packet(d.codec, d.paquet);
  d.entree.Reprend(d.paquet);
  if (r == AVERROR(ENOMEM) || r == AVERROR_EOF || r == AVERROR(EINVAL)) {
    return TOVH264_REINITIALISER;
  }
  if (r < 0 && r != AVERROR(EAGAIN)) return TOVH264_ECHEC;
  bool obtenue = false;
  int rr;
  // Drain every frame ready; the last one is the picture.
  while ((rr = avcodec_receive_frame(d.codec, d.recue)) == 0) {
    av_frame_unref(d.image);
    av_frame_move_ref(d.image, d.recue);
    obtenue = true;
  }
  if (rr == AVERROR(ENOMEM)) return TOVH264_REINITIALISER;
  if (!obtenue) return TOVH264_ECHEC;
  return SortieImage(d, picture, longueurImage, sansImage, hauteur, largeur);
}

int32_t TOVH264_VideDecodeur(int32_t slot, uint8_t* picture, int32_t* longueurImage,
                             int32_t* hauteur, int32_t* largeur) {
  if (longueurImage != nullptr) *longueurImage = 0;
  if (!SlotValide(slot) || picture == nullptr || longueurImage == nullptr || hauteur == nullptr ||
      largeur == nullptr) {
    return TOVH264_ECHEC;
  }
  Decodeur& d = g_decodeurs[slot];
  std::lock_guard<std::mutex> garde(d.verrou);
  if (d.codec == nullptr) return TOVH264_REINITIALISER;
  if (!d.vidange) {
    d.vidange = true;
    if (avcodec_send_packet(d.codec, nullptr) < 0) return TOVH264_ECHEC;
  }
  const int rr = avcodec_receive_frame(d.codec, d.recue);
  if (rr == AVERROR(ENOMEM)) return TOVH264_REINITIALISER;
  if (rr != 0) return TOVH264_ECHEC;  // nothing more held
  av_frame_unref(d.image);
  av_frame_move_ref(d.image, d.recue);
  return SortieImage(d, picture, longueurImage, 0, hauteur, largeur);
}

int32_t TOVH264_FermeDecodeur(int32_t slot) {
  if (!SlotValide(slot)) return -1;
  Decodeur& d = g_decodeurs[slot];
  std::lock_guard<std::mutex> garde(d.verrou);
  d.Ferme();
  return 0;
}

}  // extern "C"
