// The player's film playback thread: reads the open film's main file in chunks, finds its
// pictures, decodes them (MPEG-4 and H.264 through the outside decoders on slot 0, motion-JPEG
// with libjpeg), shows each one in the window's picture at the film's own pace times the
// speed factor, and publishes progress and the end of the film through channel 0.
//
// The pace is anchored at the opening: in normal play picture n is due n x duration /
// (frame count x speed) ms after the film was opened; after a pause or a speed change only
// one period is kept between pictures until the next opening. After a seek or a return to the
// start (restart request while stopped) the thread shows the one picture at PositionFilm.
//
// It publishes on channel 0 of the channel set it is given, under that set's lock 0, and
// follows the speed of the playback cursor it is given (the start-up's: the process's own in
// the player).
//
// The film it plays is the player's state (TEtatFilm) it is given: it reads the film's file,
// codec and duration and the position, and records the size of the first picture of a new
// film there.
//
// Time comes from a clock the thread is given: the real one in the player, a simulated one in
// the tests (every sleep moves it on at once), so the pacing is checked without waiting.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/thread/thread.h"
#include "player/etat_film.h"

class TJeuVoies;
struct TLectureMagneto;

class HorlogeLecteur {
 public:
  virtual ~HorlogeLecteur() = default;
  virtual std::int64_t Maintenant() = 0;  // ms
  // Sleeps ms (0: yields); true when the thread was asked to end meanwhile.
  virtual bool Dors(class Th_Lecteur_Magneto& thread, int ms) = 0;
};

// Where the pictures go: the window's picture, on the main thread (the player), or a test's
// recorder, on the thread itself.
struct SortieImagesLecteur {
  std::function<void(const QImage&)> Affiche;
  bool SurFilPrincipal = true;
};

// ---- The rules of one opening of the film, on given values ---------------------------------
// The thread's steps call them; tests run them alone.

// Where an opening at second `seconde` of a film of `dureeFilm` seconds starts reading: inside
// the film (0 < seconde < dureeFilm, a file longer than its header) at the same share of the
// file's bytes and of its frames, anywhere in the stream (the synchronisation finds the next
// picture); otherwise right after the 8-byte header.
struct TDepartFilm {
  std::int64_t offset = -1;         // the byte read from; -1: right after the header
  std::int64_t decalageImages = 0;  // frames counted as shown by the start position
  std::int64_t reste = 0;           // bytes of the file to read from there
};
TDepartFilm DepartFilm(std::int64_t longueurFichier, std::int32_t seconde, std::int64_t dureeFilm,
                       std::uint32_t nbImages);

// Milliseconds per picture at a speed (the channel's period): duration / (frames x speed),
// truncated; at speed 0 a hundred times the film's own period in whole milliseconds.
std::int32_t PeriodeImageFilm(std::uint32_t duree, std::uint32_t nbImages, double vitesse);

// Pacing of the pictures of one opening. In normal play it is absolute: picture n is due
// n x duration / (frames x speed) ms after the opening, whatever the decoding took. After a
// pause or a speed change (and at speed 0) it is relative: one period between pictures, on a
// schedule that starts at the first picture after the change, picture k after it being due
// k periods later. Counted from each picture's own start instead, the time spent between two
// pictures outside the decoding (the wait running late, the buffer moved and refilled) would
// be added to every period and the film would run slow. A picture that ends past its due
// time starts the schedule again, so a lag is never caught up in a burst.
struct TCadenceFilm {
  bool relatif = false;  // a pause or a speed change was met in this opening
  bool reancre = true;   // the next picture starts the relative schedule
  std::int64_t ancre = 0;
  std::int64_t depuisAncre = 0;
  // A pause or a speed change: relative pacing, on a new schedule.
  void Change() {
    relatif = true;
    reancre = true;
  }
};
// One picture just shown, as the pacing sees it.
struct TTempsImage {
  std::uint32_t duree = 0, nbImages = 0;  // the film's header
  std::int64_t ouverture = 0;             // clock at the opening
  std::int64_t debut = 0;                 // clock when the picture's turn began
  std::int64_t maintenant = 0;            // clock once it was shown
  std::int32_t periode = 0;               // PeriodeImageFilm at the speed in force
  double vitesse = 1.0;
  std::int64_t montrees = 0;  // pictures shown since the opening, this one included
};
// The wait before the next picture, in ms (1 when it is already due).
std::int64_t DelaiImageFilm(TCadenceFilm& cadence, const TTempsImage& image);

// Where the picture loop starts in an opening's first data: H.264 at the first key picture;
// MPEG-4, while no key picture was met since the decoder was opened (`synchro`), at the first
// sequence start (00 00 01 B0) or intra picture (00 00 01 B6, the next byte's two top bits 0);
// -1 when there is none or no search (motion-JPEG): the loop starts at 0.
std::int64_t DebutSynchroFilm(std::int32_t codec, const std::uint8_t* donnees, std::int64_t nombre,
                              bool synchro);
// Where the picture loop goes on after a failure at `position` (it then drops the bytes
// before that point, at most all it holds): MPEG-4 the next 00 00 01 after the position, else
// 1,000 bytes on; motion-JPEG just past the next FF D9 from the position, else 10,000 bytes
// on; H.264 the next 00 00 00 01 after the position, else 1,000 bytes on; any other codec
// 1,000 bytes on.
std::int64_t SuiteApresEchecFilm(std::int32_t codec, const std::uint8_t* donnees,
                                 std::int64_t position, std::int64_t nombre);

class Th_Lecteur_Magneto : public plat::Thread {
 public:
  static constexpr std::int32_t kTailleTampon = 4'800'000;
  static constexpr std::int32_t kBloc = 1'200'000;
  static constexpr std::int32_t kSeuilRemplissage = 600'000;
  static constexpr std::int32_t kMaxMpeg4 = 300'000;
  static constexpr std::int32_t kMaxH264 = 900'000;
  static constexpr std::int32_t kMaxJpeg = 5'000'000;

  Th_Lecteur_Magneto(bool suspendu, int voie, TJeuVoies& voies, TLectureMagneto& lecture,
                     TEtatFilm& film, SortieImagesLecteur sortie,
                     HorlogeLecteur* horloge = nullptr);
  ~Th_Lecteur_Magneto() override;

  int Voie() const { return voie_; }
  bool DecodeurOuvert() const { return decodeurOuvert_; }
  // Pictures shown since start, and the clock time of each (tests).
  std::vector<std::int64_t> InstantsAffichage() const;
  std::int64_t DebutOuverture() const { return ouverture_; }

  std::int32_t DecodeJPEG(const std::uint8_t* donnees, std::int32_t longueur,
                          std::int32_t& longueurImage, std::int32_t& consomme,
                          std::int32_t& largeur, std::int32_t& hauteur);
  void AfficheImageVide();

  bool DormirPour(int ms) { return SleepOrTerminated(ms); }

 protected:
  void Execute() override;

 private:
  bool Dors(int ms);
  std::int64_t Maintenant();
  bool Arret();
  void AffichePicture();
  void AfficheJPEG(const QImage& image);
  void Montre(const QImage& image);
  void OuvreDecodeur();
  void FermeDecodeur();
  // One opening of the film and its picture loop; false when the thread ends.
  bool Ouverture(bool imageSeule);
  void FinDeFilm();

  // ---- One opening, step by step (Ouverture) ----------------------------------------------
  struct TOuvertureFilm;  // its state (th_lecteur_magneto.cpp)
  // What a step leaves to the next.
  enum class Issue {
    Suite,     // the next step follows
    Suivante,  // this opening failed: the next one starts (no single picture)
    Repos,     // not playing: back to the idle loop
    Fin,       // the thread is asked to end
  };
  // The decoder of the film's codec, opened when it is not; false when the thread ends.
  bool OuvreDecodeurSiBesoin();
  // Still playing or a single picture asked? The opening's clock and speed.
  Issue LectureVoulue(TOuvertureFilm& o);
  // The film file, the buffer and the 8-byte header.
  Issue OuvreFilm(TOuvertureFilm& o);
  // The failure of an opening once the file is open: closed, end of film, the retry's wait.
  Issue Echec(TOuvertureFilm& o);
  // The start position (PositionFilm) and the progress from there.
  void PlaceDepart(TOuvertureFilm& o);
  Issue PremiereLecture(TOuvertureFilm& o);
  // The key picture the picture loop starts at.
  void Synchronise(TOuvertureFilm& o);
  // The picture loop and the steps of one picture.
  void BoucleImages(TOuvertureFilm& o);
  void Remplit(TOuvertureFilm& o);
  void AttendFinPause(TOuvertureFilm& o);
  void PeriodeImage(TOuvertureFilm& o);
  void DecodeImage(TOuvertureFilm& o);
  void DecodeImageMpeg4(TOuvertureFilm& o, std::int32_t disponible);
  void DecodeImageH264(TOuvertureFilm& o, std::int32_t disponible);
  // A picture was shown: the film's picture size, the counts, the progress; the wait before
  // the next one.
  std::int64_t ApresImage(TOuvertureFilm& o);
  // A picture failed: on to the next start code; false when the thread ends.
  bool SauteImage(TOuvertureFilm& o);
  // The end of an opening: the file closed, the end of the film published, and the wait
  // until the window took it; false when the thread ends.
  bool TermineOuverture(TOuvertureFilm& o);

  const int voie_;
  TJeuVoies& voies_;
  TLectureMagneto& lecture_;
  TEtatFilm& film_;
  SortieImagesLecteur sortie_;
  HorlogeLecteur* horloge_;
  std::unique_ptr<HorlogeLecteur> horlogeReelle_;
  bool decodeurOuvert_ = false;
  bool synchro_ = false;
  bool sansRecherche_ = false;
  std::int32_t codecOuvert_ = 0;
  std::vector<std::uint8_t> flux_;  // the memory stream of the BMP image shown
  std::unique_ptr<std::uint8_t[]> imageJpeg_;
  mutable std::mutex mutexInstants_;
  std::vector<std::int64_t> instants_;
  std::int64_t ouverture_ = 0;
};
