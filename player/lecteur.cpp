/*
 * Keeps the player's rules that need no window: wrappers round the channel and global locks,
 * channel 0's buffers, film header reading, and the arithmetic behind speed, picture layout,
 * control row and title. Start-up calls the lock, buffer and command-line functions first; the
 * window later passes plain numbers to the layout functions and gets plain structures back. Play
 * and stop reach the threads through LanceVoie and ArreteVoie, which just change flags in the
 * channel record while holding its lock.
 */
#include "player/lecteur.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/datetime/datetime.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/playback/environnement_lecture.h"

namespace {
// Both waits are in milliseconds and are put in place by CreeVerrousLecteur before it creates the
// locks.
constexpr std::uint32_t kAttenteVoieLecteur = 2500;
constexpr std::uint32_t kAttenteGlobalLecteur = 50;
}  // namespace

EnvironnementLecture EnvironnementDuLecteur(const TEtatFilm& film) {
  EnvironnementLecture e;
  e.LectureLocale = true;
  e.FilmCote[0] = true;
  // The position is copied once, so the result is a snapshot: a reader that follows the film has
  // to ask for a new environment each time.
  e.SecondeFilm[0] = film.SecondeFilm.load();
  return e;
}

void TEtatFilm::OublieDescriptionFilm() {
  // The empty name is what the window tests for "no film". CodecFilm keeps its last value.
  FichierFilm[0] = '\0';
  NbImagesFilm = 0;
  DureeFilm = 0;
  DebutFilm = FinFilm = 0;
  HorairesFilm = 0;
  PositionFilm = 0;
  SecondeFilm = 0;
}

bool CreeVerrousLecteur(TJeuVoies& voies) {
  voies.AttenteVerrou = kAttenteVoieLecteur;
  AttentesVerrous.Global = kAttenteGlobalLecteur;
  // Both creations run before the results are combined; written directly inside the &&, a failed
  // channel lock would skip the global one.
  const bool voie = voies.CreeVerrou(0);
  const bool global = CreeVerrouGlobal();
  return voie && global;
}

void FermeVerrousLecteur(TJeuVoies& voies) { FermeVerrous(voies); }

std::int32_t VerrouVoieLecteur(TJeuVoies& voies, std::int32_t n) {
  // A bad index gives the same kind of answer as a failed wait, so callers need a single test:
  // anything but 0 means not taken and not to be released.
  if (n < 0 || n > 2) return -1;
  return voies.Verrou(n);
}

void LibereVoieLecteur(TJeuVoies& voies, std::int32_t n) {
  if (n >= 0 && n <= 2) voies.Libere(n);
}

std::int32_t VerrouGlobalLecteur() {
  return VerrouGlobal();
}

void LibereGlobalLecteur() {
  LibereGlobal();
}

bool AlloueTamponsVoieLecteur(TJeuVoies& voies) {
  TVoie& v = voies[0];
  // nothrow turns a failed allocation into a null pointer, reported by the return value. Existing
  // pointers are overwritten, so a second call needs LibereTamponsVoieLecteur first.
  v.TamponImage = new (std::nothrow) std::uint8_t[kTailleTamponImage];
  v.ImageDirect = v.TamponImage;
  v.TamponSon = new (std::nothrow) std::uint8_t[kTailleTamponSon];
  v.RemplissageSon = 0;
  return v.TamponImage != nullptr && v.TamponSon != nullptr;
}

void LibereTamponsVoieLecteur(TJeuVoies& voies) {
  TVoie& v = voies[0];
  // ImageDirect was pointed at TamponImage's block, so it is cleared below and not deleted. With
  // the pointers null, a second call does nothing.
  delete[] v.TamponImage;
  delete[] v.TamponSon;
  v.TamponImage = v.ImageDirect = nullptr;
  v.TamponSon = nullptr;
  v.RemplissageSon = 0;
}

std::int32_t CodecExtension(const std::string& extension) {
  if (extension == ".mjp") return kCodecFilmMjpeg;
  if (extension == ".mp4") return kCodecFilmMpeg4;
  if (extension == ".264") return kCodecFilmH264;
  return -1;
}

bool LitEnteteFilm(const std::string& chemin, std::uint32_t& nbImages, std::uint32_t& dureeMs) {
  std::FILE* f = std::fopen(plat::paths::Local(chemin).c_str(), "rb");
  if (f == nullptr) return false;
  std::uint8_t octets[8];
  const bool lu = std::fread(octets, 1, 8, f) == 8;
  std::fclose(f);
  if (!lu) return false;
  // Least significant byte first: 10 27 00 00 (hex) reads as 10,000. The top byte is widened to
  // unsigned before its shift, because 128 or more shifted by 24 does not fit a signed int.
  nbImages = octets[0] | (octets[1] << 8) | (octets[2] << 16) |
             (static_cast<std::uint32_t>(octets[3]) << 24);
  dureeMs = octets[4] | (octets[5] << 8) | (octets[6] << 16) |
            (static_cast<std::uint32_t>(octets[7]) << 24);
  return true;
}

bool VerifieLigneCommandeLecteur(TEtatFilm& film, const std::string& ligne) {
  if (ligne.size() <= 4 || ligne[ligne.size() - 4] != '.') return false;
  const std::int32_t codec = CodecExtension(ligne.substr(ligne.size() - 4));
  if (codec < 0) return false;
  film.CodecFilm = codec;
  std::uint32_t nb = 0, duree = 0;
  if (!LitEnteteFilm(ligne, nb, duree)) return false;
  film.NbImagesFilm = nb;
  // Whole seconds, truncated: 12,999 ms gives 12, and a film shorter than one second gives 0 and
  // is refused below.
  film.DureeFilm = duree / 1000;
  if (film.DureeFilm == 0 || film.NbImagesFilm == 0) return false;
  // The name is written last, once everything else is accepted; a refused file can leave its
  // codec, count or duration behind, but not its name.
  std::snprintf(film.FichierFilm, sizeof film.FichierFilm, "%.300s", ligne.c_str());
  return true;
}

void ConstruitEnteteBMPLecteur(std::uint8_t* t, std::int32_t hauteur, std::int32_t largeur) {
  std::memset(t, 0, 54);
  // Writes byte by byte because offsets such as 2 and 10 are not aligned for a 32-bit store, and
  // to fix the little-endian order.
  auto ecrit32 = [&](int offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) t[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  const std::uint32_t w = static_cast<std::uint16_t>(largeur);
  const std::uint32_t h = static_cast<std::uint16_t>(hauteur);
  t[0] = 'B';
  t[1] = 'M';
  // Rows are counted without padding, which matches the BMP layout when the width is a multiple of
  // 4, as with 160 x 3 = 480 bytes.
  ecrit32(2, 54 + w * h * 3);
  ecrit32(10, 54);
  ecrit32(14, 40);
  ecrit32(18, w);
  ecrit32(22, h);
  t[26] = 1;
  t[28] = 24;
  ecrit32(34, w * h * 3);
  ecrit32(38, 2835);
  ecrit32(42, 2835);
}

std::string ImageVideLecteur() {
  // The zero fill is already the black picture; just the header remains to be written.
  std::string image(54 + 160 * 120 * 3, '\0');
  ConstruitEnteteBMPLecteur(reinterpret_cast<std::uint8_t*>(image.data()), 120, 160);
  return image;
}

double FacteurVitesse(int position) {
  // Position 5 is normal speed; below it the film slows down, above it each step adds 1. The order
  // must match kLibelles in LibelleVitesse.
  static constexpr double kFacteurs[21] = {0.1, 0.3, 0.5, 0.7, 0.9, 1,  2,  3,  4,  5, 6,
                                           7,   8,   9,   10,  11,  12, 13, 14, 15, 16};
  if (position < 0 || position > 20) return 1;
  return kFacteurs[position];
}

std::string LibelleVitesse(int position) {
  static constexpr const char* kLibelles[21] = {
      "x 0.1", "x 0.3", "x 0.5", "x 0.7", "x 0.9", "x 1",  "x 2",  "x 3",  "x 4",  "x 5", "x 6",
      "x 7",   "x 8",   "x 9",   "x 10",  "x 11",  "x 12", "x 13", "x 14", "x 15", "x 16"};
  if (position < 0 || position > 20) return "x 1";
  return kLibelles[position];
}

Rapport RapportImage(std::int32_t W, std::int32_t H) {
  if (H <= 0 || W <= 0) return {4, 3};
  // Exact comparison after integer division: 320 x 240 matches since 4 x 240 / 3 = 320. A size
  // that fits no ratio, such as 704 x 576, falls through to 4:3.
  if (W == 4 * H / 3) return {4, 3};
  if (W == 16 * H / 9) return {16, 9};
  if (W == 16 * H / 10) return {16, 10};
  if (W == H) return {1, 1};
  return {4, 3};
}

PlaceImageCalcul CalculePlaceImage(int panneauLargeur, int panneauHauteur, std::int32_t W,
                                   std::int32_t H, bool tailleReelle, bool pleinEcran) {
  const Rapport r = RapportImage(W, H);
  const int Ph = panneauHauteur;
  const int Pw = panneauLargeur - 6;
  PlaceImageCalcul p;
  if (pleinEcran || !tailleReelle) {
    // Full height is tried first, then full width if that is too wide. For 4:3 in a 606 x 600
    // panel, Pw is 600 and the width would be 800, so the picture becomes 600 x 450 with 75 above
    // it.
    int largeur = r.w * Ph / r.h;
    int hauteur = Ph;
    if (Pw <= largeur) {
      largeur = Pw;
      hauteur = r.h * Pw / r.w;
    }
    p.scrollWidth = largeur;
    p.scrollHeight = hauteur;
    p.scrollLeft = std::max(1, (Pw - largeur) / 2);
    p.scrollTop = (Ph - hauteur) / 2;
    p.imageWidth = largeur;
    p.imageHeight = hauteur;
    p.ajustee = true;
  } else {
    int largeur, hauteur;
    // One side keeps its real size and the other is reduced to the ratio, never enlarged: 704 x
    // 576 shown as 4:3 would need a width of 768, so it becomes 704 x 528.
    if (H > 0 && r.w * H / r.h < W) {
      hauteur = H;
      largeur = r.w * H / r.h;
    } else {
      largeur = W;
      hauteur = r.h * W / r.w;
    }
    p.imageWidth = largeur;
    p.imageHeight = hauteur;
    p.imageLeft = std::max(1, (Pw - largeur) / 2);
    p.imageTop = (Ph - hauteur) / 2;
    p.scrollLeft = 0;
    p.scrollTop = 0;
    p.scrollWidth = panneauLargeur;
    p.scrollHeight = panneauHauteur;
    p.ajustee = false;
  }
  return p;
}

PlaceControlesBloc CalculePlaceControles(int largeurBloc) {
  // Each size runs from its narrowest value (at kLargeurBlocMin) to the design's (at
  // kLargeurBlocDessin): the row always fills the block from its left margin to its right.
  const int w = std::clamp(largeurBloc, kLargeurBlocMin, kLargeurBlocDessin);
  const int n = w - kLargeurBlocMin, d = kLargeurBlocDessin - kLargeurBlocMin;
  // Linear between the two widths: a block of 639 is halfway (113 of 226), so the buttons measure
  // 36 + 8 x 113 / 226 = 40.
  auto taille = [&](int min, int dessin) { return min + (dessin - min) * n / d; };
  PlaceControlesBloc p;
  p.bouton = taille(36, 44);
  const int ecart = taille(4, 6);
  int x = taille(6, 10);
  for (PlaceControle* c : {&p.debut, &p.lecture, &p.son, &p.avi}) {
    c->x = x;
    c->largeur = p.bouton;
    x += p.bouton + ecart;
  }
  // The loop has already added a button gap after the last button; it is taken back so that the
  // wider group gap replaces it.
  x += taille(8, 14) - ecart;
  p.vitesse = {x, taille(80, 150)};
  x += p.vitesse.largeur + taille(8, 14);
  p.opacite = {x, taille(80, 110)};
  x += p.opacite.largeur + taille(8, 18);
  const int ecartMarques = taille(4, 6);
  p.marqueDebut = {x, taille(56, 70)};
  x += p.marqueDebut.largeur + ecartMarques;
  p.marqueFin = {x, taille(44, 70)};
  x += p.marqueFin.largeur + ecartMarques;
  // At 752 this button ends at 742 and at 526 it ends at 522, so a right margin remains at both
  // ends of the range.
  p.extraire = {x, taille(68, 80)};
  return p;
}

std::string TitreFilm(const TEtatFilm& film, std::int32_t position, std::int32_t maximum) {
  if (film.HorairesFilm) {
    const double debut = film.DebutFilm, fin = film.FinFilm;
    // The date moves in proportion to the slider: position 30 of 120 is a quarter of the way from
    // start to end. A zero maximum gives the start.
    const double t = maximum > 0 ? debut + (fin - debut) * position / maximum : debut;
    return plat::text::Format("%.100s", plat::dt::FormatHistory(t).c_str());
  }
  const std::uint32_t d = film.DureeFilm;
  const std::int32_t p = position;
  return plat::text::Format("%.150s (%02d:%02d:%02d / %02u:%02u:%02u)", film.FichierFilm, p / 3600,
                            (p / 60) % 60, p % 60, d / 3600, (d / 60) % 60, d % 60);
}

void LanceVoie(TJeuVoies& voies, std::int32_t n) {
  if (VerrouVoieLecteur(voies, n) != 0) return;
  TVoie& v = voies[n];
  // The flags change together under one lock. MinuteTerminee must be cleared, or the display tick
  // would take the previous end of film for this one and stop playback.
  v.Comparaison = 1;
  v.LectureActive = 1;
  v.LecturePause = 0;
  v.MinuteTerminee = 0;
  v.DemandeImageFixe = 0;
  LibereVoieLecteur(voies, n);
}

void ArreteVoie(TJeuVoies& voies, std::int32_t n) {
  if (VerrouVoieLecteur(voies, n) != 0) return;
  // LecturePause is left alone here; LanceVoie clears it at the next start.
  voies[n].LectureActive = 0;
  LibereVoieLecteur(voies, n);
}
