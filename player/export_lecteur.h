// The player's two exports of the open film: clip extraction (a new film file of the same
// kind holding the part between two marks of the position slider) and AVI export (the whole
// film as an AVI file with MPEG-4 Part 2 video: MPEG-4 films copied picture by picture,
// motion-JPEG and H.264 films decoded on slot 1 and re-encoded on encoder slot 0).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/etat_film.h"

// The clip's byte range and header for a film of L bytes: start = debut x L / duree,
// end = L x fin / duree, duration = count x duree x 1000 / L ms, frames = duration x frames /
// (duree x 1000) (all truncated). The whole file, header included, maps onto the duration.
struct PlanClip {
  std::int64_t Debut = 0;
  std::int64_t Nombre = 0;
  std::uint32_t DureeMs = 0;
  std::uint32_t NbImages = 0;
};
PlanClip CalculeClip(std::int64_t longueurFilm, std::int32_t marqueDebut, std::int32_t marqueFin,
                     std::uint32_t dureeFilm, std::uint32_t nbImagesFilm);

// Writes the clip file from the film ("Extraire"). The clip is written under a temporary name
// beside the destination, every write checked and the data flushed to disk, then renamed over
// the destination, so that a failure (a full disk) leaves the destination as it was. The
// result names the message to show: "Le fichier est g\xE9n\xE9r\xE9" on success, otherwise the
// error text (its own text for a write that failed).
std::string EcritClip(const std::string& film, const std::string& clip, std::int32_t marqueDebut,
                      std::int32_t marqueFin, std::uint32_t dureeFilm, std::uint32_t nbImagesFilm);

// The message of a clip whose destination is the open film itself.
inline constexpr const char* kClipSurLeFilm =
    "Impossible d'\xE9"
    "crire l'extrait sur le film ouvert";
// True when both paths name one existing file (links and other spellings included).
bool MemeFichier(const std::string& a, const std::string& b);

// Extension of a film path from its last "." ("%.20s"), ".mp4" when it has none; the save
// dialog's filter and default extension for it.
std::string ExtensionFilm(const std::string& chemin);
std::string FiltreClip(const std::string& extension);
// The AVI path as typed, with ".avi" appended unless it ends in "." and a, v, i in either case.
std::string CheminAvi(const std::string& saisi);

// Finds the first FF D8 and the first FF D9 after it, decodes that picture at full size into
// a BMP file image in sortie (when it fits in 15,728,694 bytes); consumed = just past FF D9.
// 0, or -1 when no complete JPEG is in the data.
std::int32_t DecodeJPEGAvi(const std::uint8_t* donnees, std::int32_t longueur, std::uint8_t* sortie,
                           std::int32_t& longueurSortie, std::int32_t& consomme,
                           std::int32_t& largeur, std::int32_t& hauteur);

// The AVI export of the film (its FichierFilm, CodecFilm, NbImagesFilm, DureeFilm). 0 on
// success, -1 on failure: no film, a write that failed, or no picture in the AVI. The AVI is
// written under a temporary name and takes its name only on success; a failure leaves an
// existing file of that name as it was. tamponImage: TamponImageExport (15,728,694 bytes).
std::int32_t ExporteAviLecteur(const TEtatFilm& film, const std::string& cheminAvi,
                               std::uint8_t* tamponImage);
