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
// Time comes from a clock the thread is given: the real one in the player, a simulated one in
// the tests (every sleep moves it on at once), so the pacing is checked without waiting.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/thread/thread.h"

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

class Th_Lecteur_Magneto : public plat::Thread {
 public:
  static constexpr std::int32_t kTailleTampon = 4'800'000;
  static constexpr std::int32_t kBloc = 1'200'000;
  static constexpr std::int32_t kSeuilRemplissage = 600'000;
  static constexpr std::int32_t kMaxMpeg4 = 300'000;
  static constexpr std::int32_t kMaxH264 = 900'000;
  static constexpr std::int32_t kMaxJpeg = 5'000'000;

  Th_Lecteur_Magneto(bool suspendu, int voie, SortieImagesLecteur sortie,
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

  const int voie_;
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
