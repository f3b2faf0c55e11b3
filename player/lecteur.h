// The stand-alone player's locks, which its window and its threads share with the film's state
// (TEtatFilm, etat_film.h), and the small rules of start-up and of the window that need no
// window (the command-line check, the speed table, the picture layout, the title texts, the
// black picture).
//
// The player plays channel 0 of the channel set the start-up hands it (the viewer's channel
// records) as a film channel: the viewer's recorded-sound, sound-output and measure threads run
// on it unchanged. Channel 0's
// fields as the player uses them: Comparaison (film mode), LectureActive (playing),
// LecturePause (paused), DecodeurLectureOuvert (decoder open), SonDisponible / SonActif,
// CheminPlan (the film path with "pcm" for its last three letters), TamponImage / ImageDirect /
// LongueurImageDirect (picture buffer, work buffer, picture length), TamponSon / RemplissageSon,
// RelanceSon (sound reset), NouvelleImageLecture (a motion-JPEG picture was shown),
// PositionMinute (progress, percent of the frames shown), MinuteTerminee (end of film),
// IntervalleImage (period), HauteurJPEG / LargeurJPEG (size of the first motion-JPEG picture),
// DemandeImageFixe (restart request), IdCamera (0), NbMesures (measures present).
#pragma once

#include <cstdint>
#include <string>

#include "player/etat_film.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/site_model.h"
#include "viewer/playback/environnement_lecture.h"

inline constexpr const char* kTitreLecteur = "orvaleKP9 : Lecteur autonome";
inline constexpr const char* kTitreApplicationLecteur = "Lecteur KP9";
inline constexpr std::int32_t kCodecFilmMpeg4 = 0;
inline constexpr std::int32_t kCodecFilmMjpeg = 1;
inline constexpr std::int32_t kCodecFilmH264 = 2;

// The film's values, its position and the program's folders are in TEtatFilm (etat_film.h),
// which the start-up hands to the window and the threads, with the channel set and the
// playback cursor (TLectureMagneto, site_model.h: its VitesseMagneto is the speed). The
// cursor and ArretGeneral are the viewer's, under the global lock.

// Locks. Channel lock n (0..2; only 0 exists) of the channel set, 2,500 ms; the global lock,
// 50 ms. 0 when taken; -1 for a bad index, a missing lock or a failed or timed-out wait (then
// nothing is released). They are the viewer's channel and global locks, which the viewer's
// sound and measure threads take: the player creates channel lock 0 and the global lock with
// its own waits. FermeVerrousLecteur closes the viewer's locks and the set's.
bool CreeVerrousLecteur(TJeuVoies& voies);  // false when one could not be created
void FermeVerrousLecteur(TJeuVoies& voies);
std::int32_t VerrouVoieLecteur(TJeuVoies& voies, std::int32_t n);
void LibereVoieLecteur(TJeuVoies& voies, std::int32_t n);
std::int32_t VerrouGlobalLecteur();
void LibereGlobalLecteur();

// The environment the viewer's sound and measure threads read in the player (the reader they
// are made with): local reading, side 0 showing the film, the film's SecondeFilm as its
// position.
EnvironnementLecture EnvironnementDuLecteur(const TEtatFilm& film);

// Channel 0 of the set set up for the player: picture buffer (current and work pointers),
// sound buffer, fill 0. False when a buffer cannot be allocated. LibereTamponsVoieLecteur
// frees them.
bool AlloueTamponsVoieLecteur(TJeuVoies& voies);
void LibereTamponsVoieLecteur(TJeuVoies& voies);

// The command-line check: a text longer than 4 characters whose fourth character from the end
// is "." and whose last three are "mjp", "mp4" or "264" (lower case) sets the film's CodecFilm;
// the file's two header fields give NbImagesFilm and DureeFilm; when both are non-zero
// FichierFilm takes the text. True when a film was accepted.
bool VerifieLigneCommandeLecteur(TEtatFilm& film, const std::string& ligne);
// Codec of an extension with its dot (".mjp" 1, ".mp4" 0, ".264" 2), -1 for any other.
std::int32_t CodecExtension(const std::string& extension);
// Header of a film file: false when it cannot be opened or its two fields cannot be read.
bool LitEnteteFilm(const std::string& chemin, std::uint32_t& nbImages, std::uint32_t& dureeMs);

// 54-byte header of a bottom-up 24-bit picture of width x height.
void ConstruitEnteteBMPLecteur(std::uint8_t* tampon, std::int32_t hauteur, std::int32_t largeur);
// The black 160 x 120 picture (57,654 bytes).
std::string ImageVideLecteur();

// Speed gauge position 0..20 to its factor and label ("x 1" and 1 for any other position).
double FacteurVitesse(int position);
std::string LibelleVitesse(int position);

// Picture layout.
struct Rapport {
  int w = 4, h = 3;
};
Rapport RapportImage(std::int32_t largeur, std::int32_t hauteur);
struct PlaceImageCalcul {
  int scrollLeft = 0, scrollTop = 0, scrollWidth = 0, scrollHeight = 0;  // scroll box
  int imageLeft = 0, imageTop = 0, imageWidth = 0, imageHeight = 0;      // picture in the box
  bool ajustee = true;  // the picture fills the scroll box
};
// P_h = the picture panel's height, P_w = its width less 6.
PlaceImageCalcul CalculePlaceImage(int panneauLargeur, int panneauHauteur, std::int32_t largeur,
                                   std::int32_t hauteur, bool tailleReelle, bool pleinEcran);

// The row of controls under the position slider in the playback block, for a block of that
// width. At 752 pixels and more it is the design's row: the four picture buttons (back to the
// start, play / stop, sound, AVI), the speed gauge with its captions, the opacity box and
// slider, and the three clip buttons ("D\xE9but", "Fin", "Extraire"). A narrower block narrows
// every part in step down to 526 pixels, so that nothing is cut at any width the window can
// take (kLargeurMinFenetreLecteur); below that the narrowest row is kept.
inline constexpr int kLargeurBlocDessin = 752;
inline constexpr int kLargeurBlocMin = 526;
inline constexpr int kGaucheBlocLecture = 249;  // the block's left edge in the bottom panel
inline constexpr int kLargeurMinFenetreLecteur = kGaucheBlocLecture + kLargeurBlocMin;
struct PlaceControle {
  int x = 0, largeur = 0;
};
struct PlaceControlesBloc {
  int bouton = 44;  // side of the four picture buttons
  PlaceControle debut, lecture, son, avi;  // back to the start, play / stop, sound, AVI
  PlaceControle vitesse;                   // the speed gauge (its captions above it)
  PlaceControle opacite;                   // the opacity box and its slider under it
  PlaceControle marqueDebut, marqueFin, extraire;
};
PlaceControlesBloc CalculePlaceControles(int largeurBloc);

// Title texts: "%.150s (hh:mm:ss / hh:mm:ss)" or, with the hrd times, the interpolated
// date-time "dd/mm/yyyy hh:nn:ss", of the film.
std::string TitreFilm(const TEtatFilm& film, std::int32_t position, std::int32_t maximum);

// Sets the set's channel record's flags as the window's playback commands do (under channel
// lock n).
void LanceVoie(TJeuVoies& voies, std::int32_t n);
void ArreteVoie(TJeuVoies& voies, std::int32_t n);
