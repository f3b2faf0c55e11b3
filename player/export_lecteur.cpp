#include "player/export_lecteur.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <thread>

#include "outside/tovh264.h"
#include "outside/tovmp4.h"
#include "platform/paths/fileio.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "player/lecteur.h"
#include "viewer/live/th_decode_client.h"  // JpegVersImageDecodee
#include "viewer/playback/avi_file.h"

namespace {

constexpr std::int32_t kTailleEncodage = 524'288;
constexpr const char* kErreurEcriture =
    "Erreur d'\xE9"
    "criture de fichier";
constexpr std::int32_t kTailleImage() {
  return 15'728'694;
}

// A file created beside its destination under a name of its own (the destination's name,
// the process and a counter), with the usual permissions; empty when none could be created.
std::string CreeProvisoire(const std::string& destination, plat::io::UniqueFd& fd) {
  for (int essai = 0; essai < 100; ++essai) {
    const std::string nom = plat::text::Format("%s.%d-%d.tmp", destination.c_str(),
                                               static_cast<int>(::getpid()), essai);
    fd = plat::io::UniqueFd(::open(nom.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.ok()) return nom;
    if (errno != EEXIST) return {};
  }
  return {};
}

// The written file takes the destination's name (an existing file keeps its permissions), and
// the rename is made durable.
bool RemplaceParProvisoire(const std::string& provisoire, const std::string& destination) {
  struct stat ancien;
  if (::stat(destination.c_str(), &ancien) == 0)
    ::chmod(provisoire.c_str(), ancien.st_mode & 07777);
  if (::rename(provisoire.c_str(), destination.c_str()) != 0) return false;
  const std::string dossier = plat::paths::ExtractFileDir(destination);
  plat::io::UniqueFd d(
      ::open(dossier.empty() ? "." : dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.ok()) ::fsync(d.get());
  return true;
}

void Attente50() {
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// The film after its 8-byte header, whole.
bool LitFilm(const std::string& chemin, std::vector<std::uint8_t>& octets) {
  std::FILE* f = std::fopen(plat::paths::Local(chemin).c_str(), "rb");
  if (f == nullptr) return false;
  std::fseek(f, 0, SEEK_END);
  const long longueur = std::ftell(f);
  if (longueur <= 8) {
    std::fclose(f);
    return false;
  }
  std::fseek(f, 8, SEEK_SET);
  octets.resize(static_cast<std::size_t>(longueur - 8));
  const bool ok = std::fread(octets.data(), 1, octets.size(), f) == octets.size();
  std::fclose(f);
  return ok;
}

// Width and height of the first picture that gives them, decoded on slot 1.
void SondeTaille(std::int32_t codec, const std::vector<std::uint8_t>& film, std::int32_t& largeur,
                 std::int32_t& hauteur) {
  largeur = hauteur = 0;
  const std::uint8_t* d = film.data();
  const std::int64_t n = static_cast<std::int64_t>(film.size());
  if (codec == kCodecFilmMpeg4) {
    std::unique_ptr<std::uint8_t[]> image(new (std::nothrow) std::uint8_t[kTailleImage()]);
    if (!image) return;
    TOVMP4_DEC_Init(1);
    std::int64_t debut = ChercheOctets(d, 0, n, {0, 0, 1, 0xB0});
    while (debut >= 0 && largeur == 0) {
      const std::int64_t image1 = ChercheOctets(d, debut, n, {0, 0, 1, 0xB6});
      if (image1 < 0) break;
      std::int64_t suivant =
          ChercheOctets(d, debut + 84 > image1 + 4 ? debut + 84 : image1 + 4, n, {0, 0, 1, 0xB6});
      if (suivant < 0) suivant = n;
      std::int32_t lg = 0, consomme = 0, w = 0, h = 0;
      const std::int32_t taille =
          static_cast<std::int32_t>(std::min<std::int64_t>(suivant - debut, 300'000));
      if (TOVMP4_DEC_GetFrame(1, d + debut, taille, image.get(), &lg, 0, &consomme, nullptr, &w,
                              &h) == 0) {
        largeur = w;
        hauteur = h;
      }
      if (suivant >= n) break;
      debut = suivant;
    }
    Attente50();
    TOVMP4_DEC_Termine(1);
  } else if (codec == kCodecFilmMjpeg) {
    std::unique_ptr<std::uint8_t[]> image(new (std::nothrow) std::uint8_t[kTailleImage()]);
    if (!image) return;
    std::int64_t p = ChercheOctets(d, 0, n, {0xFF, 0xD8});
    while (p >= 0 && largeur == 0) {
      std::int32_t lg = 0, consomme = 0, w = 0, h = 0;
      if (DecodeJPEGAvi(d + p, static_cast<std::int32_t>(n - p), image.get(), lg, consomme, w, h) !=
          0) {
        break;
      }
      if (lg > 0) {
        largeur = w;
        hauteur = h;
      }
      p = ChercheOctets(d, p + 2, n, {0xFF, 0xD8});
    }
  } else if (codec == kCodecFilmH264) {
    std::unique_ptr<std::uint8_t[]> image(new (std::nothrow) std::uint8_t[kTailleImage()]);
    if (!image) return;
    TOVH264_InitDecodeur(1);
    std::int64_t debut = -1;
    for (std::int64_t i = ChercheOctets(d, 0, n, {0, 0, 1}); i >= 0 && i + 3 < n;
         i = ChercheOctets(d, i + 3, n, {0, 0, 1})) {
      if ((d[i + 3] & 0x0F) == 7) {
        debut = i;
        break;
      }
    }
    while (debut >= 0 && largeur == 0) {
      std::int64_t suivant = ChercheOctets(d, debut + 400, n, {0, 0, 1});
      const std::int64_t fin = suivant < 0 ? n : suivant;
      std::int32_t lg = 0, consomme = 0, w = 0, h = 0;
      const std::int32_t taille =
          static_cast<std::int32_t>(std::min<std::int64_t>(n - debut, 900'000));
      (void)fin;
      if (TOVH264_DecodePaquet(1, d + debut, taille, image.get(), &lg, &consomme, 0, &h, &w) == 0) {
        largeur = w;
        hauteur = h;
      }
      if (suivant < 0) break;
      debut = suivant;
    }
    Attente50();
    TOVH264_FermeDecodeur(1);
  }
}

// The pictures of one AVI export as they are written: the stream, the next frame's index, the
// encoder's output, and whether every write succeeded.
struct TEcritureAvi {
  TEcritureAvi(PAVISTREAM f, std::int32_t l, std::int32_t h, std::uint8_t* tampon)
      : flux(f), largeur(l), hauteur(h), tamponImage(tampon), code(kTailleEncodage) {}

  PAVISTREAM flux;
  std::int32_t largeur, hauteur;  // the film's picture size
  std::uint8_t* tamponImage;      // a decoded picture (a BMP file image)
  std::vector<std::uint8_t> code;
  std::int32_t indexImage = 0;
  bool ok = true;

  // One frame; a write that fails ends the export.
  void Ecrit(const std::uint8_t* donnees, std::int32_t taille) {
    // Key pictures carry the key-frame flag in the index, so players can seek in the AVI.
    const std::uint32_t drapeaux =
        ImageCleMpeg4(donnees, static_cast<std::size_t>(taille)) ? AVIIF_KEYFRAME : 0;
    if (AVIStreamWrite(flux, indexImage, 1, donnees, taille, drapeaux) != AVIERR_OK) {
      ok = false;
      return;
    }
    ++indexImage;
  }
  // A decoded picture of lg bytes, encoded on encoder slot 0 and written.
  void EcritCode(const std::uint8_t* bmp, std::int32_t lg) {
    if (lg <= 54) return;
    const std::int32_t c =
        TOVMP4_ENC_EncodeImageMP4(0, bmp + 54, lg - 54, code.data(), kTailleEncodage, 0);
    if (c >= 1) Ecrit(code.data(), c);
  }
};

// An MPEG-4 film (its n bytes after the header) copied picture by picture from its first
// sequence start; the bytes after the last start code are not written.
void CopieImagesMpeg4(TEcritureAvi& e, const std::uint8_t* d, std::int64_t n) {
  std::int64_t p = ChercheOctets(d, 0, n, {0, 0, 1, 0xB0});
  while (e.ok && p >= 0) {
    std::int64_t suivant = -1;
    for (std::int64_t i = ChercheOctets(d, p + 184, n, {0, 0, 1}); i >= 0 && i + 3 < n;
         i = ChercheOctets(d, i + 1, n, {0, 0, 1})) {
      const std::uint8_t x = d[i + 3];
      if (x == 0xB6 || x == 0xB0 || x == 0x01 || x == 0xB2 || x == 0x20) {
        suivant = i;
        break;
      }
    }
    if (suivant < 0) break;
    e.Ecrit(d + p, static_cast<std::int32_t>(suivant - p));
    p = suivant;
  }
}

// A motion-JPEG film: each complete picture decoded and re-encoded.
void ReencodeImagesMjpeg(TEcritureAvi& e, const std::uint8_t* d, std::int64_t n) {
  TOVMP4_ENC_InitEncoderMPEG4(0, e.largeur, e.hauteur, 1'048'576, 20, 1);
  std::int64_t p = ChercheOctets(d, 0, n, {0xFF, 0xD8});
  while (e.ok && p >= 0 && p < n) {
    const std::int64_t fin = ChercheOctets(d, p + 4, n, {0xFF, 0xD9});
    if (fin < 0) break;
    std::int32_t lg = 0, consomme = 0, w = 0, h = 0;
    if (DecodeJPEGAvi(d + p, static_cast<std::int32_t>(fin + 2 - p), e.tamponImage, lg, consomme, w,
                      h) == 0) {
      e.EcritCode(e.tamponImage, lg);
    }
    p = ChercheOctets(d, fin + 2, n, {0xFF, 0xD8});
  }
  TOVMP4_ENC_Mp4Close(0);
}

// An H.264 film: from its first key picture, each picture followed by another decoded on slot
// 1 and re-encoded, then the pictures the decoder still holds.
void ReencodeImagesH264(TEcritureAvi& e, const std::uint8_t* d, std::int64_t n) {
  TOVH264_InitDecodeur(1);
  TOVMP4_ENC_InitEncoderMPEG4(0, e.largeur, e.hauteur, 1'048'576, 20, 1);
  std::int64_t p = TOVH264_ChercheImageRef(d, static_cast<std::int32_t>(n), nullptr);
  while (e.ok && p >= 0 && p < n) {
    const std::int32_t o = TOVH264_ChercheImage(d + p, static_cast<std::int32_t>(n - p));
    if (o < 0) break;
    p += o;
    if (p + 4 >= n || TOVH264_ChercheImage(d + p + 4, static_cast<std::int32_t>(n - p - 4)) < 0) {
      break;  // no further picture follows this one
    }
    std::int32_t lg = 0, consomme = 0, w = 0, h = 0;
    const std::int32_t taille = static_cast<std::int32_t>(std::min<std::int64_t>(n - p, 900'000));
    if (TOVH264_DecodePaquet(1, d + p, taille, e.tamponImage, &lg, &consomme, 0, &h, &w) == 0) {
      e.EcritCode(e.tamponImage, lg);
    }
    if (consomme < 1) break;
    p += consomme;
  }
  // A film with B pictures: the decoder gives them in display order and still holds the last
  // few of those it was given.
  while (e.ok) {
    std::int32_t lg = 0, w = 0, h = 0;
    if (TOVH264_VideDecodeur(1, e.tamponImage, &lg, &h, &w) != TOVH264_OK) break;
    e.EcritCode(e.tamponImage, lg);
  }
  TOVMP4_ENC_Mp4Close(0);
  Attente50();
  TOVH264_FermeDecodeur(1);
}

}  // namespace

PlanClip CalculeClip(std::int64_t L, std::int32_t marqueDebut, std::int32_t marqueFin,
                     std::uint32_t dureeFilm, std::uint32_t nbImagesFilm) {
  PlanClip p;
  if (dureeFilm == 0 || L < 1) return p;
  p.Debut = static_cast<std::int64_t>(marqueDebut) * L / dureeFilm;
  const std::int64_t fin = L * marqueFin / dureeFilm;
  p.Nombre = fin - p.Debut;
  p.DureeMs = static_cast<std::uint32_t>(p.Nombre * dureeFilm * 1000 / L);
  p.NbImages = static_cast<std::uint32_t>(static_cast<std::uint64_t>(p.DureeMs) * nbImagesFilm /
                                          (static_cast<std::uint64_t>(dureeFilm) * 1000));
  return p;
}

std::string EcritClip(const std::string& film, const std::string& clip, std::int32_t marqueDebut,
                      std::int32_t marqueFin, std::uint32_t dureeFilm, std::uint32_t nbImagesFilm) {
  const std::string destination = plat::paths::Local(clip);
  plat::io::UniqueFd sortie;
  const std::string provisoire = CreeProvisoire(destination, sortie);
  if (provisoire.empty())
    return "Erreur de cr\xE9"
           "ation de fichier";
  // Until the rename the destination is untouched: a failure leaves no torn clip behind.
  auto echec = [&](const char* message) {
    sortie.Close();
    ::unlink(provisoire.c_str());
    return std::string(message);
  };
  plat::io::UniqueFd entree(::open(plat::paths::Local(film).c_str(), O_RDONLY | O_CLOEXEC));
  if (!entree.ok()) return echec("Erreur d'ouverture de fichier");
  const off_t L = ::lseek(entree.get(), 0, SEEK_END);
  if (L < 1) return echec("Erreur d'acc\xE8s au fichier");
  const PlanClip p = CalculeClip(L, marqueDebut, marqueFin, dureeFilm, nbImagesFilm);
  if (::lseek(entree.get(), static_cast<off_t>(p.Debut), SEEK_SET) < 0)
    return echec("Erreur d'acc\xE8s au fichier");
  std::unique_ptr<std::uint8_t[]> copie(new (std::nothrow) std::uint8_t[100'000]);
  if (!copie) return echec("Erreur d'ouverture de fichier");
  std::uint8_t entete[8];
  for (int i = 0; i < 4; ++i) {
    entete[i] = static_cast<std::uint8_t>(p.NbImages >> (8 * i));
    entete[4 + i] = static_cast<std::uint8_t>(p.DureeMs >> (8 * i));
  }
  if (!plat::io::WriteAll(sortie.get(), entete, 8)) return echec(kErreurEcriture);
  std::int64_t reste = p.Nombre;
  while (reste > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(reste, 100'000));
    bool erreurLecture = false;
    const std::size_t lus = plat::io::ReadFull(entree.get(), copie.get(), n, &erreurLecture);
    if (erreurLecture) return echec("Erreur d'acc\xE8s au fichier");
    if (lus == 0) break;  // the film ends first
    if (!plat::io::WriteAll(sortie.get(), copie.get(), lus)) return echec(kErreurEcriture);
    reste -= static_cast<std::int64_t>(lus);
  }
  if (::fsync(sortie.get()) != 0 || !sortie.Close()) return echec(kErreurEcriture);
  if (!RemplaceParProvisoire(provisoire, destination)) return echec(kErreurEcriture);
  return "Le fichier est g\xE9n\xE9r\xE9";
}

bool MemeFichier(const std::string& a, const std::string& b) {
  // The same file under any spelling: "." and "..", links, another name of the same inode.
  std::error_code erreur;
  const bool meme =
      std::filesystem::equivalent(plat::paths::Local(a), plat::paths::Local(b), erreur);
  return !erreur && meme;
}

std::string ExtensionFilm(const std::string& chemin) {
  const std::size_t point = chemin.rfind('.');
  if (point == std::string::npos) return ".mp4";
  return chemin.substr(point, 20);
}

std::string FiltreClip(const std::string& e) {
  return plat::text::Format("Film (*%.20s)|*%.20s", e.c_str(), e.c_str());
}

std::string CheminAvi(const std::string& saisi) {
  std::string chemin = saisi.substr(0, 300);
  auto bas = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
  const std::size_t n = chemin.size();
  const bool avi = n >= 5 && chemin[n - 4] == '.' && bas(chemin[n - 3]) == 'a' &&
                   bas(chemin[n - 2]) == 'v' && bas(chemin[n - 1]) == 'i';
  if (!avi) chemin += ".avi";
  return chemin;
}

std::int32_t DecodeJPEGAvi(const std::uint8_t* d, std::int32_t longueur, std::uint8_t* sortie,
                           std::int32_t& longueurSortie, std::int32_t& consomme,
                           std::int32_t& largeur, std::int32_t& hauteur) {
  longueurSortie = 0;
  const std::int64_t debut = ChercheOctets(d, 0, longueur, {0xFF, 0xD8});
  if (debut < 0) return -1;
  const std::int64_t fin = ChercheOctets(d, debut + 2, longueur, {0xFF, 0xD9});
  if (fin < 0) return -1;
  consomme = static_cast<std::int32_t>(fin + 2);
  std::int32_t lg = 0, w = 0, h = 0;
  if (JpegVersImageDecodee(d + debut, static_cast<std::int32_t>(fin + 2 - debut), 1, sortie,
                           kTailleImage(), lg, w, h) == 0) {
    longueurSortie = lg;
    largeur = w;
    hauteur = h;
  }
  return 0;
}

std::int32_t ExporteAviLecteur(const TEtatFilm& etat, const std::string& cheminAvi,
                               std::uint8_t* tamponImage) {
  const std::uint32_t duree = etat.DureeFilm, nbImages = etat.NbImagesFilm;
  const std::int32_t codec = etat.CodecFilm;
  if (duree == 0 || nbImages == 0 || tamponImage == nullptr) return -1;
  const std::string film = plat::text::FieldText(etat.FichierFilm);
  std::int32_t largeur = 0, hauteur = 0;
  {
    std::vector<std::uint8_t> octets;
    if (LitFilm(film, octets)) SondeTaille(codec, octets, largeur, hauteur);
  }
  // Frames a second times 1,000, in 64 bits: a damaged header (billions of frames over a few
  // seconds) gives a rate that the stream header's 32-bit field cannot hold, and fails.
  const std::uint64_t cadence = static_cast<std::uint64_t>(nbImages) * 1000 / duree;
  if (cadence == 0 || cadence > UINT32_MAX) return -1;

  // Written under a name of its own beside the destination: an existing AVI is replaced only
  // by a complete one.
  const std::string destination = plat::paths::Local(cheminAvi);
  std::string provisoire;
  {
    plat::io::UniqueFd reserve;
    provisoire = CreeProvisoire(destination, reserve);
  }
  if (provisoire.empty()) return -1;
  AVIFileInit();
  PAVIFILE fichier = nullptr;
  if (AVIFileOpenA(&fichier, provisoire.c_str(), OF_WRITE | OF_CREATE, nullptr) != AVIERR_OK) {
    AVIFileExit();
    ::unlink(provisoire.c_str());
    return -1;
  }
  AVISTREAMINFOA info;
  info.fccType = streamtypeVIDEO;
  info.fccHandler = mmioFOURCC('D', 'I', 'V', 'X');
  info.dwScale = 1000;
  info.dwRate = static_cast<std::uint32_t>(cadence);
  info.rcFrame = {0, 0, largeur, hauteur};
  PAVISTREAM flux = nullptr;
  if (AVIFileCreateStreamA(fichier, &flux, &info) != AVIERR_OK) {
    AVIFileRelease(fichier);
    AVIFileExit();
    ::unlink(provisoire.c_str());
    return -1;
  }
  BITMAPINFOHEADER_AVI format;
  format.biWidth = largeur;
  format.biHeight = hauteur;
  format.biCompression = mmioFOURCC('D', 'X', '5', '0');
  format.biSizeImage = 1'843'200;
  bool ok = AVIStreamSetFormat(flux, 0, &format, sizeof format) == AVIERR_OK;

  std::vector<std::uint8_t> octets;
  std::int32_t images = 0;
  if (ok && LitFilm(film, octets)) {
    TEcritureAvi ecriture(flux, largeur, hauteur, tamponImage);
    const std::uint8_t* d = octets.data();
    const std::int64_t n = static_cast<std::int64_t>(octets.size());
    if (codec == kCodecFilmMpeg4) {
      CopieImagesMpeg4(ecriture, d, n);
    } else if (codec == kCodecFilmMjpeg) {
      ReencodeImagesMjpeg(ecriture, d, n);
    } else if (codec == kCodecFilmH264) {
      ReencodeImagesH264(ecriture, d, n);
    }
    ok = ecriture.ok;
    images = ecriture.indexImage;
  }
  AVIStreamRelease(flux);
  ok = AVIFileReleaseChecked(fichier) == AVIERR_OK && ok;
  AVIFileExit();
  // A film of which no picture could be read gives no AVI: an empty one would play nothing.
  if (!ok || images == 0 || !RemplaceParProvisoire(provisoire, destination)) {
    ::unlink(provisoire.c_str());
    return -1;
  }
  return 0;
}
