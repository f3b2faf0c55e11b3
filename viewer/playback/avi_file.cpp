/*
 * Each file is held by an AviFichier, which owns the C stream, its AviFlux streams and the index.
 * Callers open it, create the streams, set their formats, then write samples. The first sample
 * writes provisional headers and freezes the stream list and formats, because later chunks sit
 * right behind those headers. Releasing the file appends the index, writes the headers again with
 * the final counts and deletes the object, so its stream pointers end with it. The two byte
 * searches at the end keep no state and stand apart from the writing.
 */
#include "viewer/playback/avi_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// Shifting the value out makes the bytes little-endian whatever the host's order: 0x10 gives 10 00
// 00 00.
void Ajoute32(std::string& o, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Ajoute16(std::string& o, std::uint16_t v) {
  o.push_back(static_cast<char>(v & 0xFF));
  o.push_back(static_cast<char>(v >> 8));
}
// Exactly four bytes are taken, so f must hold at least four; a terminating 0 is not copied.
void AjouteFourcc(std::string& o, const char* f) {
  o.append(f, 4);
}

struct EntreeIndex {
  std::uint32_t id, drapeaux, offset, taille;
};

}  // namespace

class AviFlux {
 public:
  AVISTREAMINFOA info;
  std::string format;
  int numero = 0;
  std::uint32_t longueur = 0;
  std::uint32_t plusGrand = 0;
  // Back pointer to the owner, through which the stream calls reach the shared file position and
  // flags.
  AviFichier* fichier = nullptr;
};

class AviFichier {
 public:
  std::FILE* f = nullptr;
  std::vector<std::unique_ptr<AviFlux>> flux;
  std::vector<EntreeIndex> index;
  bool entetesEcrites = false;
  long tailleEntetes = 0;        // bytes before the "movi" list's chunks
  std::uint32_t octetsMovi = 0;  // chunk bytes after the "movi" type field
  // Never cleared once set: TermineFichier then skips the index and final headers and reports
  // failure.
  bool erreur = false;

  // The length of the result depends only on the streams, their formats and their names, all
  // frozen by the first sample. The headers built at release therefore cover the provisional ones
  // exactly, without touching the first chunk.
  std::string Entetes() const {
    std::string hdrl;
    AjouteFourcc(hdrl, "hdrl");
    const AviFlux* video = nullptr;
    std::uint32_t plusGrand = 0;
    for (const auto& s : flux) {
      if (video == nullptr && s->info.fccType == streamtypeVIDEO) video = s.get();
      plusGrand = std::max(plusGrand, s->plusGrand);
    }
    AjouteFourcc(hdrl, "avih");
    Ajoute32(hdrl, 56);
    std::uint32_t microSecondes = 0;
    if (video != nullptr && video->info.dwRate != 0) {
      // Adding half of dwRate rounds to the nearest microsecond: scale 1001 and rate 30000 give
      // 33367. The ULL constant keeps the product in 64 bits, as a scale of 5000 would already
      // overflow 32.
      microSecondes = static_cast<std::uint32_t>(
          (1000000ULL * video->info.dwScale + video->info.dwRate / 2) / video->info.dwRate);
    }
    Ajoute32(hdrl, microSecondes);
    Ajoute32(hdrl, 0);
    Ajoute32(hdrl, 0);
    Ajoute32(hdrl, 0x10);
    Ajoute32(hdrl, video != nullptr ? video->longueur : 0);
    Ajoute32(hdrl, 0);
    Ajoute32(hdrl, static_cast<std::uint32_t>(flux.size()));
    Ajoute32(hdrl, plusGrand);
    Ajoute32(hdrl, video != nullptr ? static_cast<std::uint32_t>(video->info.rcFrame.right -
                                                                 video->info.rcFrame.left)
                                    : 0);
    Ajoute32(hdrl, video != nullptr ? static_cast<std::uint32_t>(video->info.rcFrame.bottom -
                                                                 video->info.rcFrame.top)
                                    : 0);
    for (int i = 0; i < 4; ++i) Ajoute32(hdrl, 0);
    for (const auto& s : flux) {
      std::string strl;
      AjouteFourcc(strl, "strl");
      AjouteFourcc(strl, "strh");
      Ajoute32(strl, 56);
      const AVISTREAMINFOA& i = s->info;
      Ajoute32(strl, i.fccType);
      Ajoute32(strl, i.fccHandler);
      Ajoute32(strl, i.dwFlags);
      Ajoute16(strl, i.wPriority);
      Ajoute16(strl, i.wLanguage);
      Ajoute32(strl, i.dwInitialFrames);
      Ajoute32(strl, i.dwScale);
      Ajoute32(strl, i.dwRate);
      Ajoute32(strl, i.dwStart);
      Ajoute32(strl, s->longueur);
      Ajoute32(strl, s->plusGrand);
      Ajoute32(strl, i.dwQuality);
      Ajoute32(strl, i.dwSampleSize);
      Ajoute16(strl, static_cast<std::uint16_t>(i.rcFrame.left));
      Ajoute16(strl, static_cast<std::uint16_t>(i.rcFrame.top));
      Ajoute16(strl, static_cast<std::uint16_t>(i.rcFrame.right));
      Ajoute16(strl, static_cast<std::uint16_t>(i.rcFrame.bottom));
      AjouteFourcc(strl, "strf");
      Ajoute32(strl, static_cast<std::uint32_t>(s->format.size()));
      strl += s->format;
      // All that precedes the format has an even length, so this pads exactly when the format is
      // odd. The pad byte is not counted in the strf size, but is counted in the enclosing list.
      if (strl.size() % 2) strl.push_back('\0');
      // The bounded length accepts a name that fills all 64 bytes without a 0. The size written
      // counts the added 0: a four-letter name gives 5, then one pad byte.
      const std::size_t nom = strnlen(i.szName, sizeof i.szName);
      if (nom > 0) {
        AjouteFourcc(strl, "strn");
        Ajoute32(strl, static_cast<std::uint32_t>(nom + 1));
        strl.append(i.szName, nom);
        strl.push_back('\0');
        if (strl.size() % 2) strl.push_back('\0');
      }
      AjouteFourcc(hdrl, "LIST");
      Ajoute32(hdrl, static_cast<std::uint32_t>(strl.size()));
      hdrl += strl;
    }
    std::string o;
    AjouteFourcc(o, "RIFF");
    // RIFF size: "AVI ", the hdrl list, the movi list and the index.
    const std::uint32_t tailleMovi = 4 + octetsMovi;
    const std::uint32_t tailleIndex = static_cast<std::uint32_t>(8 + 16 * index.size());
    Ajoute32(o, static_cast<std::uint32_t>(4 + 8 + hdrl.size() + 8 + tailleMovi) +
                    (entetesEcrites ? tailleIndex : 0));
    AjouteFourcc(o, "AVI ");
    AjouteFourcc(o, "LIST");
    Ajoute32(o, static_cast<std::uint32_t>(hdrl.size()));
    o += hdrl;
    AjouteFourcc(o, "LIST");
    Ajoute32(o, tailleMovi);
    AjouteFourcc(o, "movi");
    return o;
  }

  // Leaves the file position just after the headers, where AVIStreamWrite reads it as the start of
  // the chunks.
  bool EcritEntetes() {
    const std::string e = Entetes();
    if (std::fseek(f, 0, SEEK_SET) != 0) return false;
    return std::fwrite(e.data(), 1, e.size(), f) == e.size();
  }
};

void AVIFileInit() {}
void AVIFileExit() {}

HRESULT_AVI AVIFileOpenA(PAVIFILE* fichier, const char* chemin, std::uint32_t mode, void*) {
  if (fichier == nullptr || chemin == nullptr) return AVIERR_BADPARAM;
  *fichier = nullptr;
  if ((mode & OF_WRITE) == 0) return AVIERR_READONLY;
  // An existing file is emptied here, whether or not OF_CREATE is given.
  std::FILE* f = std::fopen(chemin, "w+b");
  if (f == nullptr) return AVIERR_FILEOPEN;
  auto* a = new AviFichier;
  a->f = f;
  *fichier = a;
  return AVIERR_OK;
}

HRESULT_AVI AVIFileCreateStreamA(PAVIFILE fichier, PAVISTREAM* flux, const AVISTREAMINFOA* info) {
  if (flux != nullptr) *flux = nullptr;
  // A stream added after the headers are written would lengthen them over the first chunks, hence
  // the refusal.
  if (fichier == nullptr || flux == nullptr || info == nullptr || fichier->entetesEcrites) {
    return AVIERR_BADPARAM;
  }
  auto s = std::make_unique<AviFlux>();
  // The record is copied, but its dwLength and dwSuggestedBufferSize are not used: the headers
  // take the values counted while writing.
  s->info = *info;
  s->numero = static_cast<int>(fichier->flux.size());
  s->fichier = fichier;
  *flux = s.get();
  fichier->flux.push_back(std::move(s));
  return AVIERR_OK;
}

HRESULT_AVI AVIStreamSetFormat(PAVISTREAM flux, std::int32_t, const void* format,
                               std::int32_t taille) {
  if (flux == nullptr || format == nullptr || taille < 0 || flux->fichier->entetesEcrites) {
    return AVIERR_BADPARAM;
  }
  // The bytes are copied, and a second call before the first sample replaces the earlier format.
  flux->format.assign(static_cast<const char*>(format), static_cast<std::size_t>(taille));
  return AVIERR_OK;
}

// The start position is ignored: chunks follow each other in call order, across all streams. Null
// data is accepted with a size of 0 and gives a chunk of only its 8-byte header.
HRESULT_AVI AVIStreamWrite(PAVISTREAM flux, std::int32_t, std::int32_t echantillons,
                           const void* donnees, std::int32_t taille, std::uint32_t drapeaux,
                           std::int32_t* echantillonsEcrits, std::int32_t* octetsEcrits) {
  if (flux == nullptr || taille < 0 || (donnees == nullptr && taille > 0)) return AVIERR_BADPARAM;
  AviFichier* a = flux->fichier;
  if (!a->entetesEcrites) {
    a->entetesEcrites = true;
    if (!a->EcritEntetes()) {
      a->erreur = true;
      return AVIERR_FILEWRITE;
    }
    a->tailleEntetes = std::ftell(a->f);
  }
  char id[8];
  std::snprintf(id, sizeof id, "%02d%s", flux->numero % 100,
                flux->info.fccType == streamtypeAUDIO ? "wb" : "dc");
  std::string entete;
  AjouteFourcc(entete, id);
  Ajoute32(entete, static_cast<std::uint32_t>(taille));
  // The position is computed from octetsMovi, which advances only after a complete write, so a
  // failed chunk enters neither the index nor the totals.
  if (std::fseek(a->f, a->tailleEntetes + static_cast<long>(a->octetsMovi), SEEK_SET) != 0 ||
      std::fwrite(entete.data(), 1, 8, a->f) != 8 ||
      (taille > 0 && std::fwrite(donnees, 1, static_cast<std::size_t>(taille), a->f) !=
                         static_cast<std::size_t>(taille)) ||
      (taille % 2 == 1 && std::fputc(0, a->f) == EOF)) {
    a->erreur = true;
    return AVIERR_FILEWRITE;
  }
  std::uint32_t idBinaire = 0;
  std::memcpy(&idBinaire, id, 4);
  // The 4 accounts for the "movi" type field. A first chunk of 5 bytes has offset 4 and takes 8 +
  // 5 + 1 = 14 bytes, so the next has offset 18.
  a->index.push_back({idBinaire, drapeaux & AVIIF_KEYFRAME, 4 + a->octetsMovi,
                      static_cast<std::uint32_t>(taille)});
  a->octetsMovi += 8 + static_cast<std::uint32_t>(taille + (taille % 2));
  flux->longueur += static_cast<std::uint32_t>(std::max(echantillons, 0));
  flux->plusGrand = std::max(flux->plusGrand, static_cast<std::uint32_t>(taille));
  if (echantillonsEcrits != nullptr) *echantillonsEcrits = echantillons;
  if (octetsEcrits != nullptr) *octetsEcrits = taille;
  return AVIERR_OK;
}

std::uint32_t AVIStreamRelease(PAVISTREAM) {
  return 0;
}

namespace {

// Writes the index and the headers and closes the file; false when a write failed.
bool TermineFichier(PAVIFILE fichier, bool surDisque) {
  bool ok = !fichier->erreur;
  if (ok) {
    const bool vide = !fichier->entetesEcrites;
    fichier->entetesEcrites = true;
    // Without a sample no headers are on disk yet, so their length is computed to place the index
    // behind them; EcritEntetes then fills the space before it.
    if (vide) fichier->tailleEntetes = static_cast<long>(fichier->Entetes().size());
    std::string idx;
    AjouteFourcc(idx, "idx1");
    Ajoute32(idx, static_cast<std::uint32_t>(16 * fichier->index.size()));
    for (const EntreeIndex& e : fichier->index) {
      Ajoute32(idx, e.id);
      Ajoute32(idx, e.drapeaux);
      Ajoute32(idx, e.offset);
      Ajoute32(idx, e.taille);
    }
    ok = std::fseek(fichier->f, fichier->tailleEntetes + static_cast<long>(fichier->octetsMovi),
                    SEEK_SET) == 0 &&
         std::fwrite(idx.data(), 1, idx.size(), fichier->f) == idx.size();
    // The call stands before "&& ok" so that it runs even when the index failed; the steps below
    // follow the same pattern, and the file is closed and deleted in every case.
    ok = fichier->EcritEntetes() && ok;
    ok = std::fflush(fichier->f) == 0 && ok;
    // fsync comes after fflush because it only reaches data that has already left the C library's
    // buffer.
    if (surDisque) ok = ::fsync(fileno(fichier->f)) == 0 && ok;
  }
  ok = std::fclose(fichier->f) == 0 && ok;
  delete fichier;
  return ok;
}

}  // namespace

// The outcome is dropped here; a caller that must know of a failed write uses
// AVIFileReleaseChecked.
std::uint32_t AVIFileRelease(PAVIFILE fichier) {
  if (fichier != nullptr) TermineFichier(fichier, false);
  return 0;
}

HRESULT_AVI AVIFileReleaseChecked(PAVIFILE fichier) {
  if (fichier == nullptr) return AVIERR_BADPARAM;
  // The file object is gone even when AVIERR_FILEWRITE is returned, so the release must not be
  // tried again.
  return TermineFichier(fichier, true) ? AVIERR_OK : AVIERR_FILEWRITE;
}

bool ImageCleMpeg4(const std::uint8_t* d, std::size_t n) {
  // The bound keeps the byte after the start code readable. Its top two bits are the coding type:
  // 0x10 gives 0, a key picture, and 0x50 gives 1. Only the first picture unit decides, and data
  // without one counts as no key picture.
  for (std::size_t i = 0; i + 4 < n; ++i) {
    if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] == 0xB6) return (d[i + 4] >> 6) == 0;
  }
  return false;
}

std::int64_t ChercheOctets(const std::uint8_t* d, std::int64_t depuis, std::int64_t fin,
                           std::initializer_list<int> motif) {
  const std::int64_t n = static_cast<std::int64_t>(motif.size());
  // The last start tried is fin - n: with fin 10 and three bytes sought, that is 7, so no read
  // reaches fin. An empty pattern matches at the first position tried.
  for (std::int64_t i = std::max<std::int64_t>(depuis, 0); i + n <= fin; ++i) {
    std::int64_t k = 0;
    for (int o : motif) {
      if (d[i + k] != o) break;
      ++k;
    }
    if (k == n) return i;
  }
  return -1;
}
