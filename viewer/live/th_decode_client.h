// Live decoding of one channel: the thread that takes the bytes the channel's transport
// thread collected, decodes them with the decoder of the camera's codec into a decoded
// picture and publishes it in the channel record for the tile display thread. In DirectX
// display mode it does not decode: the DirectX hand-off cuts whole pictures out of the same
// work buffer (PasseDirectX). Around that it sheds load when the processor is busy, drops
// stale bytes after a new connection, reacts to a stream that keeps failing and restarts
// broken decoders.
//
// One thread per channel (17), created by the start-up and kept in ThreadsDirect.ThDecode. Decoder slot =
// channel (the playback threads use channel + 17).
//
// Decoded picture: a BMP file image of a 24-bit picture, 54-byte header ("BM", pixel offset
// 54; width at offset 18 and positive height at offset 22, 4 bytes little-endian each; one
// plane, 24 bits, no compression), then width x height x 3 bytes, blue-green-red, rows from
// the bottom up, no padding; at most kTailleImageDecodee bytes.
//
// Hand-over: the thread fills a picture buffer, then under the channel lock sets
// LongueurImageDirect, ImageDirect and NouvelleImageDirect = 1; the consumer copies it and
// clears the flag. The thread never writes into the buffer that is published while the flag
// is set: a picture it must show all the same (slow link, consumer stuck) goes into its
// second buffer, and the two buffers take turns. Each buffer is sized to the stream's
// pictures (the H.264 sequence parameters tell their size before the first decode).
//
// Pace: every complete picture waiting in the work buffer is decoded in the same pass, and
// between passes the thread waits for the channel to change (bytes received, the live flag,
// a new connection) instead of looking again every few milliseconds; a picture whose
// predecessor the display has not yet taken waits for it a little before it is decoded only
// to keep the decoder in step. The buffer limits and the load shedding are the back-stop of a
// machine that cannot keep up, not the pace.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/thread/thread.h"
#include "suite/requis.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/core/site_model.h"
#include "viewer/live/delestage.h"
#include "viewer/live/live_threads.h"

class TJeuVoies;

inline constexpr std::int32_t kTailleImageDecodee = 15'728'694;  // 2560 x 2048 x 3 + 54
inline constexpr std::int32_t kTailleEnteteBMP = 54;

// The viewer-wide values a pass reads, through the reader of the thread's modules (the
// start-up reads the viewer's own values).
struct EnvironnementDecodage {
  bool DemarrageTermine = true;
  bool ModeDirectX = false;
  bool ModeADSL = false;
  bool EncodageMP4Adsl = false;
  bool ModeLive = true;
};
// Start-up finished, live mode, ModeDirectX as set, no slow link.
EnvironnementDecodage EnvironnementDecodageParDefaut();

// The outside decoder operations the thread calls; by default the installation's MPEG-4 and
// H.264 libraries (tests substitute their own to reach the failure paths).
struct DecodeursVideo {
  std::int32_t (*Mp4Init)(std::int32_t slot);
  std::int32_t (*Mp4GetFrame)(std::int32_t slot, const std::uint8_t* data, std::int32_t length,
                              std::uint8_t* picture, std::int32_t* longueurImage,
                              std::int32_t sansImage, std::int32_t* consomme,
                              std::uint8_t* imageCle, std::int32_t* largeur, std::int32_t* hauteur);
  std::int32_t (*Mp4Termine)(std::int32_t slot);
  std::int32_t (*H264Init)(std::int32_t slot);
  std::int32_t (*H264DecodePaquet)(std::int32_t slot, const std::uint8_t* data, std::int32_t length,
                                   std::uint8_t* picture, std::int32_t* longueurImage,
                                   std::int32_t* consomme, std::int32_t sansImage,
                                   std::int32_t* hauteur, std::int32_t* largeur);
  std::int32_t (*H264ChercheImage)(const std::uint8_t* data, std::int32_t length);
  std::int32_t (*H264ChercheImageRef)(const std::uint8_t* data, std::int32_t length,
                                      std::int32_t* nbImagesSautees);
  std::int32_t (*H264Ferme)(std::int32_t slot);
};
DecodeursVideo DecodeursExterieurs();

class TH_DecodeClient;

// The motion-JPEG route of a pass: takes one picture out of the work buffer. Contract:
// picture length and consumed are set to 0 at entry; result 0 with consumed > 0 when a
// picture was taken (and, with an out picture, written there as a decoded picture of at most
// capacity bytes); 0 with nothing consumed when the picture is not complete yet; -1 on
// failure (an undecodable picture counts as consumed). The default decodes the first whole
// picture at full size with libjpeg, records its size in HauteurJPEGDirect /
// LargeurJPEGDirect, counts it in NbImagesMesure and clears Defaut.
using RoutineMJPEG = std::int32_t (*)(TH_DecodeClient& thread, const std::uint8_t* tampon,
                                      std::int32_t longueur, std::uint8_t* image,
                                      std::int32_t& longueurImage, std::int32_t& consomme,
                                      std::int32_t capacite);
std::int32_t DecodeImageMJPEG(TH_DecodeClient& thread, const std::uint8_t* tampon,
                              std::int32_t longueur, std::uint8_t* image,
                              std::int32_t& longueurImage, std::int32_t& consomme,
                              std::int32_t capacite);

// What a decoding thread reaches outside its channel, given by its maker (the start-up).
struct TModulesDecodage {
  // The viewer-wide values, read at every pass.
  TRequis<EnvironnementDecodage()> Environnement;
  // The motion-JPEG route of a pass (the program's draws the tiles itself: mjpeg_live.h).
  RoutineMJPEG TraitementMJPEG = nullptr;  // null: DecodeImageMJPEG
  // The bad-stream picture of a tile: run in the main thread with the channel and its tile
  // (0..15) when decoding keeps failing.
  TRequis<void(int voie, int tuile)> AfficheFluxInvalide;
  // After a picture drawn by the motion-JPEG route (main thread): the multi-view windows of
  // the channel and the live zoom window redrawn.
  TRequis<void(int voie)> AfficheMultiVues;
  TRequis<void()> AfficheZoomLive;
};

// Decodes one JPEG picture (libjpeg) into a decoded picture at 1/echelle of its size
// (echelle 1, 2, 4 or 8). 0 with the length, width and height; -1 when it cannot be decoded
// or does not fit in capacite bytes (nothing beyond capacite is written).
std::int32_t JpegVersImageDecodee(const std::uint8_t* jpeg, std::int32_t longueur, int echelle,
                                  std::uint8_t* image, std::int32_t capacite,
                                  std::int32_t& longueurImage, std::int32_t& largeur,
                                  std::int32_t& hauteur);

// Writes the 54-byte header of a decoded picture of width x height.
void EcritEnteteImageDecodee(std::uint8_t* entete, std::int32_t largeur, std::int32_t hauteur);

class TH_DecodeClient : public plat::Thread {
 public:
  static constexpr std::int32_t kTailleTamponTravail = 1'572'864;
  static constexpr std::int32_t kLimiteTravail = 524'288;  // MPEG-4, H.264 and DirectX
  static constexpr std::int32_t kEchecsAvantFluxInvalide = 101;

  // voies: the channel set whose record voie the thread decodes; threadsDirect: the live
  // threads' tables where it finds its channel's transport thread (the start-up's channel set
  // and ThreadsDirect).
  TH_DecodeClient(bool suspendu, int voie, TJeuVoies& voies, TThreadsDirect& threadsDirect,
                  TModulesDecodage modules, const DelaisDecodage& delais,
                  const DecodeursVideo& decodeurs = DecodeursExterieurs());
  ~TH_DecodeClient() override;

  int Voie() const { return voie_; }
  TJeuVoies& Voies() const { return voies_; }
  const TModulesDecodage& Modules() const { return modules_; }
  // The viewer-wide values as the thread's reader gives them now.
  EnvironnementDecodage Environnement() const { return modules_.Environnement(); }
  std::int32_t CodecFlux() const { return codecFlux_; }

  // Binds the tile of the channel (TVoie.EmplacementAffichage, read without the lock): 0 with
  // Tuile() set to 0..15; -1 (nothing bound) for a channel on no tile.
  int LieTuileDecodage();
  int Tuile() const { return tuile_; }

  // For the tests and the statistics: bad-stream reactions and decoder restarts so far.
  int NbReactionsFluxInvalide() const { return nbFluxInvalide_; }
  int NbReinitialisations() const { return nbReinit_; }
  // Passes run so far, and bytes of the decoded picture buffer (0 while none is held).
  int NbPasses() const { return nbPasses_; }
  // Sheds of a backlog the channel could not keep up with ("CPU : Purge urgente").
  int NbDelestages() const { return nbDelestages_; }
  std::int32_t CapaciteImage() const { return capaciteImage_; }

 protected:
  void Execute() override;

  // DirectX mode, after the intake: hands whole pictures of the work buffer to the tile's
  // display control. The default has no control to feed and drops the bytes.
  virtual void PasseDirectX();
  // DirectX mode, when the channel goes idle: releases the tile's control.
  virtual void RelacheDirectX() {}

  void Log(std::string_view texte);
  void VideTravail();
  void Retire(std::int32_t n);  // drops n bytes from the front of the work buffer

  // What the thread was handed: the channel set and the live threads' tables.
  TJeuVoies& voies_;
  TThreadsDirect& threadsDirect_;
  // State shared with the DirectX hand-off.
  std::unique_ptr<std::uint8_t[]> TamponTravail;
  std::int32_t RemplissageTravail = 0;
  std::int32_t remplissagePrecedent_ = 0;
  bool cleVoulue_ = true;
  bool donneesPasse_ = false;  // the intake of this pass took received bytes
  EnvironnementDecodage env_;
  // The time the channel takes for a picture (decoding, or the hand-off in DirectX mode).
  TempsParImage tempsImage_;
  bool imageDepuisDelestage_ = true;  // a picture was worked since the last shed

 private:
  bool Passe();  // false: the thread ends
  void PasseRepos();
  // After the intake: drops the pictures the channel cannot keep up with (delestage.h).
  void Delestage(std::int32_t codec);
  void RouteGDI();
  bool ChercheCle();                  // false: the pass ends
  std::int32_t Limite();              // decode while the fill is above it
  bool Tentative();                   // one decode attempt; false: the pass ends
  void Echec(std::int32_t resultat);  // failure handling; false: the pass ends
  void ReactionFluxInvalide();
  void OuvreSlot();
  void FermeSlot();
  void ResetSlot();
  void RetirePublication();
  // The channel's published picture is one of this thread's buffers (a playback picture in
  // the tile's own buffer belongs to the playback thread and the display).
  bool PublicationPropre(const TVoie& v) const;
  bool ArretDemande();
  void Pause(int ms) { SleepOrTerminated(ms); }
  // Waits for the channel to change after the count vu (bytes received, a flag moved), at
  // most ms; DirectX mode keeps its own pace and sleeps Passe instead.
  // Waits until the channel or its bytes moved past what was read (vu, vuOctets).
  void AttendChangement(std::uint64_t vu, std::uint64_t vuOctets, int ms);
  // The display thread has not yet taken the last picture: waits for it a little (it takes a
  // picture in well under a millisecond), so that pictures that come close together are not
  // lost. True when the flag is still set.
  bool AttendPriseImage();
  // The picture buffer able to hold the stream's pictures: its size follows the H.264
  // sequence parameters of the picture about to be decoded (largest picture until they are
  // known, and for the other codecs). Null when it cannot be had now (the published buffer
  // must grow while the display may still read it).
  std::uint8_t* CibleAffichage(bool enAttente, const std::uint8_t* publiee);
  // The decoded picture handed to the display (under the channel's lock).
  void PublieImage(std::uint8_t* cible, std::int32_t longueur, bool enAttente);

  const int voie_;
  const TModulesDecodage modules_;
  const DelaisDecodage delais_;
  const DecodeursVideo dec_;
  std::atomic<std::int32_t> codecFlux_{0};
  std::int32_t codecOuvert_ = -1;  // codec of the open decoder slot
  std::unique_ptr<std::uint8_t[]> imageDecodee_;
  std::atomic<std::int32_t> capaciteImage_{0};
  std::unique_ptr<std::uint8_t[]> tamponSecours_;
  std::int32_t tailleSecours_ = 0;
  // Pictures published in a row from the first buffer while the second one exists.
  std::int32_t imagesSansSecours_ = 0;
  static constexpr std::int32_t kImagesAvantLiberationSecours = 250;
  // Largest coded size of the H.264 sequence parameters fed to the open slot (0: none yet);
  // an unreadable one makes the size unknown until the slot is opened again.
  std::int32_t largeurFlux_ = 0, hauteurFlux_ = 0;
  bool tailleInconnue_ = false;
  void NoteParametresH264(const std::uint8_t* image, std::int32_t longueur);
  std::int32_t CapaciteDe(const std::uint8_t* tampon) const;
  int tuile_ = -1;
  bool donneesVues_ = false;
  bool fluxInvalideMontre_ = false;
  std::int32_t echecsConsecutifs_ = 0;
  std::int32_t erreursDecodeur_ = 0;
  bool etaitActif_ = false;
  bool cleTrouvee_ = false;
  bool premiereApresCle_ = true;
  std::int64_t heureCle_ = 0;  // steady clock, ms
  // When the channel's present connection reached the decoder (steady clock, ms).
  std::int64_t heureConnexion_ = 0;
  // A restart of every channel was asked for this stream and no picture decoded since.
  bool relanceDemandee_ = false;
  std::int32_t nbEnAttente_ = 0;
  bool affichageEnRetard_ = false;  // the last wait for the display ran out
  std::atomic<int> nbFluxInvalide_{0};
  std::atomic<int> nbReinit_{0};
  std::atomic<int> nbPasses_{0};
  std::atomic<int> nbDelestages_{0};
};

// The 17 decoding threads are kept in ThreadsDirect.ThDecode (live_threads.h).
