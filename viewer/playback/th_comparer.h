// The players of the comparison window: Th_Comparer plays one side (side 0 on channel 0, the
// left picture; side 1 on channel 1, the right one) while the window lends it the channel
// (TVoie.Comparaison). A side plays either the motion-JPEG minute files of a camera, read
// straight from the camera's recording root on this machine (the window keeps it in the
// channel's CheminPlan), or one exported ".mjp" film. Both kinds start with a 32-bit
// little-endian frame count and duration in ms, then JPEG pictures back to back.
//
// The channel fields the player and the window share, under the channel lock: LectureActive
// (playing), LecturePause, DemandeImageFixe (one picture while stopped), PasSuivant and
// PasPrecedent (steps), PositionMinute (progress through the file in per cent), MinuteTerminee
// (end of file, or a file that cannot be read; the window clears it after moving the cursor
// on), NouvelleImageLecture, HauteurJPEG / LargeurJPEG (size of the last picture, 0 while
// stopped), and SuperpositionComparaison below. The side's cursor, speed and film position
// are under VerrouGlobal.
//
// The player paces its pictures from the file's own count and duration scaled by the side's
// speed, on a schedule counted from the opening of the file, and picture by picture once a
// pause or a speed change came; every drawing runs on the window's thread and first checks
// that the channel is still lent. While the channel is not lent, or the side is stopped, the
// player sleeps until the channel changes: an idle viewer does not wake it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <QImage>

#include "platform/thread/thread.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/core/site_model.h"

class TImageTuile;

// ---- Comparison state, one entry per side ---------------------------------------------------

class Th_Comparer;

// What the comparison window, its two players and the start-up's sound environment share, as
// the program starts with it; the choices of the window are kept while the viewer runs. One
// per process (EtatComparaison); a test starts from a fresh one
// (EtatComparaison = TEtatComparaison{}).
struct TEtatComparaison {
  TImageTuile* ImagesComparaison[2] = {};         // the window's Image1 / Image2 (main thread)
  TCurseurMagneto CurseurComparaison[2] = {};     // VerrouGlobal
  double VitesseComparaison[2] = {1.0, 1.0};      // VerrouGlobal: 1.0 or 0.02
  std::uint8_t FilmComparaison[2] = {};           // the side plays a film
  char CheminFilmComparaison[2][301] = {};        // VerrouGlobal
  std::uint32_t DureeFilmComparaison[2] = {};     // VerrouGlobal: whole seconds
  std::uint32_t PositionFilmComparaison[2] = {};  // VerrouGlobal: where a film side starts
  std::uint8_t SuperpositionComparaison[2] = {};  // channel lock of the side: blending
  Th_Comparer* ThreadsComparer[2] = {};           // the two players, made by the window
  // The window's choices.
  std::int32_t ChoixComparaison[2] = {};
  std::uint32_t PositionSonComparaison[2] = {};  // VerrouGlobal: film second of the sound
  std::int32_t ImageAgrandie = 1;
};
extern TEtatComparaison EtatComparaison;

// Chunks of the file read ahead.
inline constexpr std::int64_t kMorceauComparer = 1'200'000;
inline constexpr std::int64_t kAvanceComparer = 600'000;
inline constexpr std::int64_t kMaxImageComparer = 5'000'000;

// A complete picture of a span: the first start marker FF D8 and the first end marker FF D9
// after it, pairs examined at offsets 0 to length - 3. False when there is none.
bool TrouveImageJPEG(const std::uint8_t* donnees, std::int64_t longueur, std::int64_t& debut,
                     std::int64_t& fin);

// The wait after a picture, in ms. Schedule pacing: picture n (from 1) is due at
// trunc((n x D + 0.5) / (F x speed)) ms after the opening of the file, ecoule ms have passed
// since then; per-picture pacing: the interval trunc((D + 0.5) / (F x speed)) less the ecoule
// ms spent on this picture. At least 1.
std::int64_t AttentePlanifiee(std::int64_t n, std::int64_t duree, std::int64_t images,
                              double vitesse, std::int64_t ecoule);
std::int64_t AttenteParImage(std::int64_t duree, std::int64_t images, double vitesse,
                             std::int64_t ecoule);

// The magnifier's source window over a picture of w x h for the mouse at (x, y) of a control
// of cw x ch: 80 x 60 around the point, left and right rounded down to multiples of 4. Empty
// when the control has no size.
struct TFenetreLoupe {
  int Gauche = 0, Droite = 0, Haut = 0, Bas = 0;
  bool Vide() const { return Droite <= Gauche || Bas <= Haut; }
};
TFenetreLoupe FenetreLoupe(int w, int h, int x, int y, int cw, int ch);

// The average of two pictures, byte by byte over 24-bit rows, at the size of the other one
// (this side's picture is scaled to it when the sizes differ).
QImage MelangeImages(const QImage& propre, const QImage& autre);

class TJeuVoies;

class Th_Comparer : public plat::Thread {
 public:
  Th_Comparer(bool suspendu, int cote, TJeuVoies& voies, const DelaisComparer& delais);
  ~Th_Comparer() override;

  int Cote() const { return cote_; }
  // Counts since the start (tests).
  std::int64_t ImagesMontrees() const { return montrees_; }
  std::int64_t FichiersOuverts() const { return ouverts_; }
  // Clock readings (ms) at which the pictures of the last file were shown (tests).
  std::vector<std::int64_t> Instants() const;
  // Offsets in the file of the pictures shown, in order (tests), the last ones kept.
  std::vector<std::int64_t> Positions() const;

  // Finds, decodes and shows one picture of a span (0), or -1 without a complete picture;
  // fin gives the offset of the end marker's first byte.
  std::int32_t ChargeImageJPEG(const std::uint8_t* debut, std::int64_t longueur,
                               std::int64_t& fin);
  // The own and other picture controls; false for a side other than 0 or 1.
  bool ChoisitImages();
  void AfficheLogo();

 protected:
  void Execute() override;

 private:
  bool Arret();
  void FinFichier();
  // One file: 0 when the cycle ended normally, 1 when the file could not be used. It runs the
  // steps below in order on the file's working state.
  int CycleFichier(bool unePicture);
  struct Cycle;  // working state of one file
  enum class Etape { Suite, FinDonnees, ImageMontree, Arretee, Terminee };
  // The side's file (film, or the cursor's minute), its header and the short-minute rule;
  // false when it cannot be used.
  bool OuvreFichier(Cycle& c);
  // The start position (the film position or the cursor second) and the first chunk.
  bool PositionneFichier(Cycle& c);
  // One picture: read ahead, pause and steps, the picture shown and paced (or the next
  // marker looked for), the side still playing.
  Etape ImageSuivante(Cycle& c);
  void LitAvance(Cycle& c);
  Etape PauseEtPas(Cycle& c);
  Etape MontreImage(Cycle& c);
  // The end of the file: reported, then the wait until the window moves the cursor on.
  void FinCycle();
  bool Prete();
  void Dessine(const std::vector<std::uint8_t>& bmp, std::int32_t longueur, bool melange);

  const int cote_;
  TJeuVoies& voies_;
  const DelaisComparer delais_;
  TImageTuile* propre_ = nullptr;
  TImageTuile* autre_ = nullptr;
  std::int32_t compteurSuperposition_ = 0;
  std::vector<std::uint8_t> image_;  // the decoded picture (BMP image)
  std::int64_t positionFichier_ = 0;
  std::int64_t debutImage_ = 0;      // start marker of the last picture in its span  // file offset of the buffer's first byte
  std::atomic<std::int64_t> montrees_{0};
  std::atomic<std::int64_t> ouverts_{0};
  mutable std::mutex mutexTrace_;
  std::vector<std::int64_t> instants_;
  std::vector<std::int64_t> positions_;
};
