// The recording service's store as the viewer reads it: one file per camera, per kind of
// content and per minute, under the camera's storage folder:
//
//   root\dd-mm-yyyy\hh\dd-mm-yyyy-hh-mm.ext
//
// The viewer never writes into the store. Paths are built in the system's form (backslashes)
// because the same text goes into the file requests sent to the recorder, whose disk it names;
// only when the recordings are read locally is a path turned into a local one, after checking
// that nothing in it climbs out of the camera's storage folder.
//
// Video minute files (".mp4", ".264", ".mjp") hold an 8-byte little-endian header (frame count,
// duration in ms) followed by the elementary stream. The recorder's header reply adds the
// file length. This module also maps a cursor second to a place in a minute file and finds
// pictures and key pictures in each codec's stream; it keeps no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/datetime/datetime.h"
#include "platform/paths/fileio.h"

struct TCurseurMagneto;

namespace stockage {

// Widths of the path fields (longer texts are cut, as the system's formats cut them).
inline constexpr std::size_t kLongueurRacine = 200;
inline constexpr std::size_t kLongueurJour = 20;

// Video minute files.
inline constexpr std::size_t kTailleEntete = 8;          // frame count, duration
inline constexpr std::size_t kTailleReponseEntete = 12;  // + file length
inline constexpr std::int64_t kDureeMinuteMs = 60'000;
inline constexpr std::int64_t kSeuilMinuteCourteMs = 59'000;  // below: the minute is short
inline constexpr std::int64_t kTailleBloc = 1'500'000;        // remote block transfer

// Kinds of file of the store.
enum class Genre {
  VideoMpeg4,   // ".mp4"
  VideoH264,    // ".264"
  VideoMjpeg,   // ".mjp"
  Son,          // ".pcm"
  Mouvements,   // ".mvt"
  Objets,       // ".obj"
  CaisseLeo,    // ".cai"
  CaisseOmc,    // ".omc"
  Clavier,      // ".axc"
  Mesures,      // ".msr"
  ZoneAnalyse,  // ".crd"
  Photo,        // ".jpg"
};
std::string_view Extension(Genre genre);  // with its dot
// Video kind of a recorded codec: 0 -> MPEG-4, 2 -> H.264, any other value -> motion-JPEG.
Genre GenreVideo(std::int32_t codecEnregistre);
inline std::string_view ExtensionVideo(std::int32_t codecEnregistre) {
  return Extension(GenreVideo(codecEnregistre));
}

// One minute of one camera. Texts are taken up to their first zero byte and cut to their
// width, so fixed record arrays can be passed as they are.
struct Minute {
  std::string racine;  // the camera's storage folder (system form)
  std::string jour;    // "dd-mm-yyyy"
  std::int32_t heure = 0;
  std::int32_t minute = 0;
};
Minute MinuteDuCurseur(std::string_view racine, const TCurseurMagneto& curseur);
// The minute that holds a date-time, read a tenth of a second later: a minute counted in
// floating point (k / 1440 of a day) is never taken for the one before.
Minute MinuteDeDate(std::string_view racine, plat::dt::TDateTime quand);

// System-form texts, exactly as the system formats them:
//   "%.200s\%.20s\%02d\%.20s-%02d-%02d" + extension
std::string CheminFichier(const Minute& m, std::string_view extension);
inline std::string CheminFichier(const Minute& m, Genre genre) {
  return CheminFichier(m, Extension(genre));
}
//   "%.200s\%.20s\%02d"
std::string CheminDossierHeure(std::string_view racine, std::string_view jour, std::int32_t heure);

// Local paths, for local reading only. Empty when the place is not one of the store: an empty
// storage folder (it would name the file system's root), a storage folder with a ".."
// component, a day that is empty, "." or ".." or holds a separator, an hour outside 0-23 or a
// minute outside 0-59, an extension that is not ".xxx".
std::optional<std::string> CheminLocalFichier(const Minute& m, std::string_view extension);
inline std::optional<std::string> CheminLocalFichier(const Minute& m, Genre genre) {
  return CheminLocalFichier(m, Extension(genre));
}
std::optional<std::string> CheminLocalDossierHeure(std::string_view racine, std::string_view jour,
                                                   std::int32_t heure);
// True when the hour folder exists locally and holds a regular file whose name ends with the
// extension (the platform's wildcard match, without regard to ASCII case).
bool DossierHeureContient(std::string_view racine, std::string_view jour, std::int32_t heure,
                          std::string_view extension);

// Temporary copy of a channel's latest header or whole-file reply: ".\magneto_video_%d.tmp"
// (system form, in the current folder).
std::string CopieTemporaireVideo(int voie);

// Header of a video minute file.
struct EnteteMinute {
  std::uint32_t nbImages = 0;
  std::uint32_t dureeMs = 0;
};
// Header reply of the recorder: the file's header and its length in bytes.
struct ReponseEntete {
  EnteteMinute entete;
  std::uint32_t longueur = 0;
};
// False when fewer bytes than the layout's are given (a short read).
bool LitEntete(const void* octets, std::size_t n, EnteteMinute& entete);
bool LitReponseEntete(const void* octets, std::size_t n, ReponseEntete& reponse);
// A file whose frame count or duration is 0 holds no playable minute.
inline bool Jouable(const EnteteMinute& e) {
  return e.nbImages > 0 && e.dureeMs > 0;
}
// duration / frame count (integer division); 0 when the minute is not playable.
std::int64_t IntervalleImage(const EnteteMinute& e);

// A minute as played. A short minute (duration below 59,000 ms, recording started inside the
// minute) is played as a whole one: its pictures are the last ones of the minute, the missing
// ones counting as already played before the file's first picture.
struct MinuteJouee {
  std::int64_t nbImages = 0;          // F (rescaled for a short minute)
  std::int64_t nbImagesFichier = 0;   // pictures stored in the file
  std::int64_t dureeMs = 0;           // 60,000 for a short minute
  std::int64_t dureeFichierMs = 0;    // as stored
  std::int64_t imagesManquantes = 0;  // counted as played before the file's first picture
  std::int64_t intervalleMs = 0;      // dureeMs / nbImages
  bool courte = false;
};
std::optional<MinuteJouee> PrepareMinute(const EnteteMinute& e);  // empty: not playable

// Where playback from a cursor second starts in a minute file of longueur bytes (the file's
// length locally, the length of the header reply remotely).
struct Position {
  std::int64_t offset = 0;        // first byte of the stream to process (at least 8)
  std::int64_t octets = 0;        // bytes from there to the end of the file
  std::int32_t premierBloc = 0;   // block to fetch first in block transfer
  std::int64_t imagesJouees = 0;  // pictures counted as already played
  bool deplacee = false;          // started inside the stream, not at its beginning
};
// Second 0 (and any second outside 1-59) starts at the beginning of the stream. A second s of
// a whole minute starts at trunc(L x s / 60) with (F x s) / 60 pictures played. In a short
// minute a second that falls in the missing part starts at the file's beginning; a later one
// moves into the file in proportion of the time recorded.
Position PositionneSeconde(const MinuteJouee& m, std::int64_t longueur, std::int32_t seconde);

// Block n of a minute file: the bytes [n x 1,500,000, min(L, (n + 1) x 1,500,000)).
inline std::int64_t DebutBloc(std::int32_t bloc) {
  return std::int64_t{bloc} * kTailleBloc;
}

// Key pictures and pictures of the streams (offsets into the data given; kPasDImage, -1,
// when there is none yet, and the search is to be repeated when more data has arrived).
// codec: 0 MPEG-4, 2 H.264, any other value motion-JPEG.
struct ImageCle {
  std::int32_t position = -1;
  std::int32_t sautees = 0;  // pictures before it
};
// MPEG-4: the first visual object sequence start (00 00 01 B0, the headers a decoder can start
// from) or, when the camera is not encoded on the fly, the first intra picture (00 00 01 B6
// with the top two bits of the next byte 0), counting the pictures passed. H.264: the outside
// decoder library's key-picture search. Motion-JPEG: every picture can be shown, no search
// (position 0).
ImageCle ChercheImageCle(std::int32_t codec, const std::uint8_t* donnees, std::int32_t n,
                         bool encodageALaVolee);
// The next picture from the start of the data, for the codecs whose pictures are looked for
// (an MPEG-4 decoder moves on by what it consumed: none here). Motion-JPEG: the complete
// picture [debut, fin), from the first FF D8 to the first FF D9 after it, marker included.
// H.264: the start of the next picture (the decoder finds its end), fin 0.
struct Image {
  std::int32_t debut = -1;
  std::int32_t fin = 0;
};
Image ChercheImageSuivante(std::int32_t codec, const std::uint8_t* donnees, std::int32_t n);

// A file of the store (or a temporary copy) opened read-only.
class FichierMinute {
 public:
  // Opens a local path; false when it is missing or not a regular file.
  bool Ouvre(const std::string& cheminLocal);
  bool Ouvert() const { return fd_.ok(); }
  void Ferme() {
    fd_.Close();
    longueur_ = 0;
  }
  std::int64_t Longueur() const { return longueur_; }  // at opening
  // The first 8 bytes as a header / the first 12 as a header reply; false on a short read.
  bool LitEntete(EnteteMinute& e) const;
  bool LitReponseEntete(ReponseEntete& r) const;
  // Reads up to n bytes from offset; the bytes read (0 at the end or on an error).
  std::size_t Lit(std::int64_t offset, void* destination, std::size_t n) const;

 private:
  plat::io::UniqueFd fd_;
  std::int64_t longueur_ = 0;
};

}  // namespace stockage
