/*
 * Names the files of recorded minutes, reads their headers and finds where playback begins and
 * where pictures lie in the bytes. Paths are composed with backslashes; the two CheminLocal
 * functions check the parts before handing that same text to plat::paths::Local. For video, a
 * header goes to PrepareMinute, whose result PositionneSeconde turns into a byte offset and a
 * count of pictures already played; the two Cherche functions then work on bytes the caller has
 * read. The free functions share no mutable state: what lasts between calls is the descriptor and
 * length held by a FichierMinute.
 */
#include "viewer/playback/recording_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "outside/tovh264.h"
#include "platform/paths/paths.h"
#include "viewer/core/site_model.h"
#include "viewer/live/picture_cutting.h"

namespace stockage {

namespace {

// A text field as "%.Ns" prints it: up to its first zero byte, at most n characters.
std::string_view Champ(std::string_view s, std::size_t n) {
  // The zero byte is looked for before the width is applied, so "abc", a zero, "xyz" cut to 2
  // gives "ab". The result is a view into the caller's text and must not outlive it.
  const std::size_t zero = s.find('\0');
  if (zero != std::string_view::npos) s = s.substr(0, zero);
  return s.substr(0, std::min(s.size(), n));
}

// Two digits are a minimum width, not a cut: 7 gives "07" and 123 gives "123". The 16 bytes hold
// the longest 32-bit value with its sign.
std::string DeuxChiffres(std::int32_t v) {
  char t[16];
  std::snprintf(t, sizeof t, "%02d", static_cast<int>(v));
  return t;
}

// Composes without checking, so a caller that wants a local path must validate the parts first.
// CheminFichier builds on the same text, which keeps a file's path inside the folder that
// CheminDossierHeure names.
std::string Heure(std::string_view racine, std::string_view jour, std::int32_t heure) {
  std::string s(Champ(racine, kLongueurRacine));
  s += '\\';
  s += Champ(jour, kLongueurJour);
  s += '\\';
  s += DeuxChiffres(heure);
  return s;
}

// Both forms count, since paths are composed with backslashes but opened here on a system that
// separates with slashes.
bool Separateur(char c) {
  return c == '\\' || c == '/';
}

// The storage folder names a folder of its own: not empty (the path would start at the root
// of the file system) and without a ".." component.
bool RacineSure(std::string_view racine) {
  // Cut exactly as Heure cuts it, so the check sees the text that will really be in the path: a
  // last component "..x" shortened to ".." by the width is refused.
  racine = Champ(racine, kLongueurRacine);
  if (racine.empty()) return false;
  std::size_t debut = 0;
  // The equality lets the component after a final separator be examined too, even when it is
  // empty. For "a\..", debut goes 0 then 2, and the second component is "..". Whole components are
  // compared, so "a..b" passes.
  while (debut <= racine.size()) {
    std::size_t fin = debut;
    while (fin < racine.size() && !Separateur(racine[fin])) ++fin;
    if (racine.substr(debut, fin - debut) == "..") return false;
    debut = fin + 1;
  }
  return true;
}

// The day is one plain name inside the storage folder.
bool JourSur(std::string_view jour) {
  jour = Champ(jour, kLongueurJour);
  if (jour.empty() || jour == "." || jour == "..") return false;
  for (char c : jour)
    if (Separateur(c)) return false;
  return true;
}

// CheminFichier appends the extension uncut, so a zero byte here would end the C string early and
// a second dot or a separator would change which file is named.
bool ExtensionSure(std::string_view ext) {
  if (ext.size() < 2 || ext[0] != '.') return false;
  for (char c : ext.substr(1))
    if (Separateur(c) || c == '.' || c == '\0' || c == '*' || c == '?') return false;
  return true;
}

char Minuscule(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool FinitPar(std::string_view nom, std::string_view ext) {
  // Without this test the subtraction below would wrap around for a name shorter than the
  // extension.
  if (nom.size() < ext.size()) return false;
  const std::string_view fin = nom.substr(nom.size() - ext.size());
  for (std::size_t i = 0; i < ext.size(); ++i)
    if (Minuscule(fin[i]) != Minuscule(ext[i])) return false;
  return true;
}

// Assembled byte by byte, so neither the alignment of p nor the machine's byte order matters: 10
// 27 00 00 (hex) gives 10,000. Widening before the shift keeps the top byte out of a sign bit.
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

bool Mpeg4Cle(const std::uint8_t* unite, bool encodageALaVolee) {
  // unite points at 00 00 01 xx with at least one byte after xx (the cutting keeps 8).
  return unite[3] == 0xB0 || (!encodageALaVolee && unite[3] == 0xB6 && (unite[4] >> 6) == 0);
}

}  // namespace

std::string_view Extension(Genre genre) {
  switch (genre) {
    case Genre::VideoMpeg4:
      return ".mp4";
    case Genre::VideoH264:
      return ".264";
    case Genre::VideoMjpeg:
      return ".mjp";
    case Genre::Son:
      return ".pcm";
    case Genre::Mouvements:
      return ".mvt";
    case Genre::Objets:
      return ".obj";
    case Genre::CaisseLeo:
      return ".cai";
    case Genre::CaisseOmc:
      return ".omc";
    case Genre::Clavier:
      return ".axc";
    case Genre::Mesures:
      return ".msr";
    case Genre::ZoneAnalyse:
      return ".crd";
    case Genre::Photo:
      return ".jpg";
  }
  return ".mjp";
}

Genre GenreVideo(std::int32_t codecEnregistre) {
  if (codecEnregistre == kCodecMpeg4) return Genre::VideoMpeg4;
  if (codecEnregistre == kCodecH264) return Genre::VideoH264;
  return Genre::VideoMjpeg;
}

Minute MinuteDuCurseur(std::string_view racine, const TCurseurMagneto& curseur) {
  Minute m;
  m.racine = std::string(Champ(racine, kLongueurRacine));
  // The view is given the array's size, so a date that fills the array without a closing zero is
  // not read past its end.
  m.jour = std::string(Champ(std::string_view(curseur.Date, sizeof curseur.Date), kLongueurJour));
  m.heure = curseur.Heure;
  m.minute = curseur.Minute;
  return m;
}

Minute MinuteDeDate(std::string_view racine, plat::dt::TDateTime quand) {
  // Shifted before both the decoding and the day's text, so that just before midnight the day,
  // hour and minute move on together.
  quand += 0.1 / 86400.0;
  const plat::dt::DateTimeParts p = plat::dt::Decode(quand);
  Minute m;
  m.racine = std::string(Champ(racine, kLongueurRacine));
  m.jour = plat::dt::FormatDay(quand);
  m.heure = p.hour;
  m.minute = p.minute;
  return m;
}

std::string CheminFichier(const Minute& m, std::string_view extension) {
  std::string s = Heure(m.racine, m.jour, m.heure);
  s += '\\';
  s += Champ(m.jour, kLongueurJour);
  s += '-';
  s += DeuxChiffres(m.heure);
  s += '-';
  s += DeuxChiffres(m.minute);
  s += extension;
  return s;
}

std::string CheminDossierHeure(std::string_view racine, std::string_view jour, std::int32_t heure) {
  return Heure(racine, jour, heure);
}

std::optional<std::string> CheminLocalFichier(const Minute& m, std::string_view extension) {
  if (!RacineSure(m.racine) || !JourSur(m.jour) || m.heure < 0 || m.heure > 23 || m.minute < 0 ||
      m.minute > 59 || !ExtensionSure(extension))
    return std::nullopt;
  // The checks above looked at the same cut texts that CheminFichier composes, so what was
  // accepted is what gets opened.
  return plat::paths::Local(CheminFichier(m, extension));
}

std::optional<std::string> CheminLocalDossierHeure(std::string_view racine, std::string_view jour,
                                                   std::int32_t heure) {
  if (!RacineSure(racine) || !JourSur(jour) || heure < 0 || heure > 23) return std::nullopt;
  return plat::paths::Local(Heure(racine, jour, heure));
}

bool DossierHeureContient(std::string_view racine, std::string_view jour, std::int32_t heure,
                          std::string_view extension) {
  const std::optional<std::string> dossier = CheminLocalDossierHeure(racine, jour, heure);
  if (!dossier || !ExtensionSure(extension)) return false;
  DIR* d = ::opendir(dossier->c_str());
  if (d == nullptr) return false;
  bool trouve = false;
  // Leaves through the flag or the break, never by a return, so that the folder is closed on each
  // way out.
  while (!trouve) {
    const dirent* e = ::readdir(d);
    if (e == nullptr) break;
    const std::string_view nom(e->d_name);
    // "*.ext" needs at least one character before the extension.
    if (nom.size() <= extension.size() || !FinitPar(nom, extension)) continue;
    // stat follows links: a link to a regular file counts, while a folder named like a recording
    // does not.
    struct stat st {};
    const std::string chemin = *dossier + '/' + e->d_name;
    trouve = ::stat(chemin.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }
  ::closedir(d);
  return trouve;
}

std::string CopieTemporaireVideo(int voie) {
  char t[48];
  std::snprintf(t, sizeof t, ".\\magneto_video_%d.tmp", voie);
  return t;
}

bool LitEntete(const void* octets, std::size_t n, EnteteMinute& entete) {
  // On refusal the caller's structure is left as it was.
  if (octets == nullptr || n < kTailleEntete) return false;
  const auto* p = static_cast<const std::uint8_t*>(octets);
  entete.nbImages = U32(p);
  entete.dureeMs = U32(p + 4);
  return true;
}

bool LitReponseEntete(const void* octets, std::size_t n, ReponseEntete& reponse) {
  if (octets == nullptr || n < kTailleReponseEntete) return false;
  const auto* p = static_cast<const std::uint8_t*>(octets);
  LitEntete(p, n, reponse.entete);
  reponse.longueur = U32(p + 8);
  return true;
}

std::int64_t IntervalleImage(const EnteteMinute& e) {
  if (!Jouable(e)) return 0;
  // 1,500 pictures in 60,000 ms give 40 ms. The division truncates, so more pictures than
  // milliseconds give 0.
  return std::int64_t{e.dureeMs} / std::int64_t{e.nbImages};
}

std::optional<MinuteJouee> PrepareMinute(const EnteteMinute& e) {
  // Both divisors used below come from these two counts, so neither can be zero past this point.
  if (!Jouable(e)) return std::nullopt;
  MinuteJouee m;
  m.nbImagesFichier = e.nbImages;
  m.dureeFichierMs = e.dureeMs;
  if (m.dureeFichierMs < kSeuilMinuteCourteMs) {
    // F' = trunc(F x 60,000 / D): no overflow in 64 bits for 32-bit counts.
    m.courte = true;
    // 750 pictures in 30,000 ms become 1,500, of which 750 are missing, and the interval is 40 ms.
    // The duration is below 60,000 here, so the result is never smaller than the stored count and
    // the missing count never negative.
    m.nbImages = m.nbImagesFichier * kDureeMinuteMs / m.dureeFichierMs;
    m.dureeMs = kDureeMinuteMs;
    m.imagesManquantes = m.nbImages - m.nbImagesFichier;
  } else {
    m.nbImages = m.nbImagesFichier;
    m.dureeMs = m.dureeFichierMs;
  }
  m.intervalleMs = m.dureeMs / m.nbImages;
  return m;
}

Position PositionneSeconde(const MinuteJouee& m, std::int64_t longueur, std::int32_t seconde) {
  Position p;
  // Set before the early returns, so a short minute counts its missing pictures even when playback
  // begins at the file's first one.
  p.imagesJouees = m.imagesManquantes;
  const std::int64_t entete = static_cast<std::int64_t>(kTailleEntete);
  if (longueur <= entete) {
    p.offset = longueur < 0 ? 0 : longueur;
    return p;  // nothing after the header
  }
  p.offset = entete;
  p.octets = longueur - entete;
  if (seconde < 1 || seconde > 59 || m.nbImagesFichier <= 0 || m.dureeFichierMs <= 0) return p;

  // Part of the minute the file covers, from its beginning, at the cursor second.
  double fraction;
  std::int64_t images;
  if (!m.courte) {
    fraction = static_cast<double>(seconde) / 60.0;
    // With 1,500 pictures and 9,000,000 bytes, second 20 gives 500 pictures, offset 3,000,000 and
    // first block 2.
    images = (m.nbImagesFichier * seconde) / 60;
  } else {
    const std::int64_t manque = kDureeMinuteMs - m.dureeFichierMs;
    // Time elapsed since the recording began. For 750 pictures in 30,000 ms, second 45 gives
    // 15,000 ms, hence half the file and 375 pictures; with the 750 missing that makes 1,125, the
    // same as second 45 of a whole minute of 1,500.
    const std::int64_t dansFichier = std::int64_t{seconde} * 1000 - manque;
    if (dansFichier <= 0) return p;  // in the missing part: the file's first picture
    fraction = static_cast<double>(dansFichier) / static_cast<double>(m.dureeFichierMs);
    images = (m.nbImagesFichier * dansFichier) / m.dureeFichierMs;
  }
  const std::int64_t brut =
      static_cast<std::int64_t>(std::trunc(static_cast<double>(longueur) * fraction));
  p.premierBloc = static_cast<std::int32_t>(brut / kTailleBloc);
  // A tiny file would put the place inside the header: the stream never starts before byte 8.
  p.offset = std::max(brut, entete);
  // The fraction stays below 1 and the file is longer than its header, so at least one byte
  // remains. The offset is proportional and may fall in the middle of a picture, hence the need
  // for a key-picture search from there.
  p.octets = longueur - p.offset;
  p.imagesJouees += images;
  p.deplacee = p.offset > entete;
  return p;
}

ImageCle ChercheImageCle(std::int32_t codec, const std::uint8_t* donnees, std::int32_t n,
                         bool encodageALaVolee) {
  ImageCle r;
  if (donnees == nullptr || n <= 0) return r;
  if (codec == kCodecH264) {
    std::int32_t sautees = 0;
    r.position = TOVH264_ChercheImageRef(donnees, n, &sautees);
    // The skipped count is kept only with a position found, unlike the MPEG-4 walk below, which
    // also reports it on failure.
    r.sautees = r.position >= 0 ? sautees : 0;
    if (r.position < 0) r.position = kPasDImage;
    return r;
  }
  if (codec != kCodecMpeg4) {
    r.position = 0;  // motion-JPEG: every picture stands on its own
    return r;
  }
  // MPEG-4: walk unit after unit with the picture cutting. Each candidate it gives opens with a
  // sequence start (B0) or a picture (B6); a picture that is not a key is passed, and the walk
  // goes on just past its start code so that a sequence start lying inside it (headers before
  // the next intra picture) is met as well.
  std::int64_t depuis = 0;
  std::int32_t sautees = 0;
  // The offset is 64-bit, so stepping past a start code near the end of a very large buffer cannot
  // overflow; the remaining length passed on still fits 32 bits.
  while (depuis < n) {
    std::int32_t fin = 0;
    const std::int32_t debut =
        TrouveImageMPEG4(donnees + depuis, static_cast<std::int32_t>(n - depuis), false, fin);
    if (debut < 0) break;  // none complete yet
    // The cutting answers relative to the slice it was given; this brings the place back to the
    // caller's data.
    const std::int64_t ici = depuis + debut;
    if (Mpeg4Cle(donnees + ici, encodageALaVolee)) {
      r.position = static_cast<std::int32_t>(ici);
      r.sautees = sautees;
      return r;
    }
    ++sautees;
    // Moving on by at least 4 bytes each turn guarantees that the walk ends.
    depuis = ici + 4;
  }
  // No key found: position stays at -1. A repeated search counts again from the start of its data,
  // so the caller must not add up counts over the same bytes.
  r.sautees = sautees;
  return r;
}

Image ChercheImageSuivante(std::int32_t codec, const std::uint8_t* donnees, std::int32_t n) {
  Image r;
  if (donnees == nullptr || n <= 0 || codec == kCodecMpeg4) return r;
  if (codec == kCodecH264) {
    const std::int32_t d = TOVH264_ChercheImage(donnees, n);
    r.debut = d >= 0 ? d : kPasDImage;
    return r;
  }
  std::int32_t debut = -1;
  for (std::int32_t i = 0; i + 1 < n && debut < 0; ++i)
    if (donnees[i] == 0xFF && donnees[i + 1] == 0xD8) debut = i;
  if (debut < 0) return r;
  // Starts after the opening marker. For 00 FF D8 12 FF D9, debut is 1 and fin 6. Without an end
  // marker both fields keep their defaults, so a picture still arriving is not reported by its
  // start alone.
  for (std::int32_t i = debut + 2; i + 1 < n; ++i) {
    if (donnees[i] == 0xFF && donnees[i + 1] == 0xD9) {
      r.debut = debut;
      r.fin = i + 2;
      return r;
    }
  }
  return r;
}

bool FichierMinute::Ouvre(const std::string& cheminLocal) {
  // Closed first, so a failed opening leaves no file open and a length of 0 rather than the
  // previous file.
  Ferme();
  int fd;
  do {
    // A signal can interrupt the opening, which is then tried again. O_CLOEXEC keeps the
    // descriptor from passing to programs started by exec.
    fd = ::open(cheminLocal.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  plat::io::UniqueFd f(fd);
  if (!f.ok()) return false;
  struct stat st {};
  // A folder that bears the file's name opens on this system; it holds no minute.
  if (::fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  fd_ = std::move(f);
  // Taken from the opened descriptor, so it belongs to the file being read even if the path is
  // replaced meanwhile. It does not follow later growth.
  longueur_ = st.st_size;
  return true;
}

bool FichierMinute::LitEntete(EnteteMinute& e) const {
  std::uint8_t t[kTailleEntete];
  // The namespace is spelled out because the member of the same name hides the free function. A
  // short read stops before the incomplete buffer is interpreted.
  return Lit(0, t, sizeof t) == sizeof t && stockage::LitEntete(t, sizeof t, e);
}

bool FichierMinute::LitReponseEntete(ReponseEntete& r) const {
  std::uint8_t t[kTailleReponseEntete];
  return Lit(0, t, sizeof t) == sizeof t && stockage::LitReponseEntete(t, sizeof t, r);
}

std::size_t FichierMinute::Lit(std::int64_t offset, void* destination, std::size_t n) const {
  if (!fd_.ok() || offset < 0 || destination == nullptr) return 0;
  auto* p = static_cast<std::uint8_t*>(destination);
  std::size_t total = 0;
  while (total < n) {
    // pread may give fewer bytes than asked, so the loop goes on from what has arrived. It leaves
    // the descriptor's own position alone, so reads do not depend on their order.
    const ssize_t lu = ::pread(fd_.get(), p + total, n - total,
                               static_cast<off_t>(offset + static_cast<std::int64_t>(total)));
    if (lu < 0 && errno == EINTR) continue;
    // End of file and errors other than an interruption both stop here, and bytes already read are
    // still reported; callers compare the total with what they asked for.
    if (lu <= 0) break;
    total += static_cast<std::size_t>(lu);
  }
  return total;
}

}  // namespace stockage
