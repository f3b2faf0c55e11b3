// The stand-alone player's state: the open film, its position and playback flags, and the
// program's folders, in one object whose member defaults are the values the program starts
// with. The start-up (TDemarrageLecteur, lecteur_demarrage.h) makes it and hands it at
// construction to the main window, the playback thread and the reader of the sound and
// measure threads; a test makes a fresh one.
//
// Who touches what:
//  - the film description: the main thread, when a film is accepted (playback is stopped
//    first); the playback thread and the AVI export read it while it does not change;
//  - PositionFilm: written by the main thread, under the global lock (VerrouGlobalLecteur) by
//    the seek and the display timer, without it where playback was just stopped (a new film,
//    back to the start, the loop); the playback thread reads it under that lock at each
//    opening of the film;
//  - SecondeFilm: written by the main thread, read by the sound and measure threads;
//  - NouveauFilm: set by the main thread when a film is chosen; the playback thread then
//    records the size of the next decoded picture in HauteurImage / LargeurImage, which the
//    main thread's display timer reads;
//  - LectureLancee, PleinEcran, SonDisponible and the folders: the main thread alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

struct TEtatFilm {
  // Film description, set when a film is accepted.
  char FichierFilm[301] = "";  // empty: no film
  std::int32_t CodecFilm = 0;  // kCodecFilmMpeg4, kCodecFilmMjpeg or kCodecFilmH264
  std::uint32_t NbImagesFilm = 0;
  std::uint32_t DureeFilm = 0;  // whole seconds
  double DebutFilm = 0, FinFilm = 0;
  std::uint8_t HorairesFilm = 0;  // the hrd side file gave DebutFilm and FinFilm

  // Position and playback state.
  std::int32_t PositionFilm = 0;
  std::atomic<std::uint32_t> SecondeFilm{0};
  std::uint8_t LectureLancee = 0;
  std::uint8_t PleinEcran = 0;
  std::atomic<std::uint8_t> NouveauFilm{0};
  std::atomic<std::int32_t> HauteurImage{240}, LargeurImage{320};
  std::uint8_t SonDisponible = 0;

  // The program folder with its trailing separator, and its "DONNEES" sub-folder (also
  // RepDonnees of suite, where the measure files go), set by the start-up.
  std::string RepProgramme;
  std::string RepDonneesLecteur;

  // No film any more: its file, length, times and the position in it back to none (the codec
  // and the picture size stay those of the last film).
  void OublieDescriptionFilm();
};
