// Video playback of one tile (channels 0..15): ThMagnetoVoie plays the recording of the
// tile's camera at the shared playback cursor.
//
// The playback panel sets the cursor and the speed (TLectureMagneto, site_model.h) and the
// channel's flags (LectureActive, LecturePause, PasSuivant and DureePas...); the thread does
// the rest: for each minute it gets the camera's video minute file from disk (local reading),
// as one whole file from the recorder (whole-minute transfer, into ".\magneto_video_<n>.tmp")
// or as a header followed by blocks that the tile's block fetcher streams; it starts at the
// cursor second, finds the first key picture, decodes picture after picture on the playback
// decoder slot (channel + 17), hands each picture to the tile, keeps the recording's pace
// scaled by the speed (cumulative from the minute's start; picture by picture after a pause
// or a speed change), obeys pause and single steps, and at the end of its minute sets
// MinuteTerminee and waits until the display timer has moved every tile to the next minute.
// A minute the recorder could not give is never reported finished (the tile shows its default
// picture, notes its recorder out of reach and asks for the cursor's minute again: the
// display timer lets the other tiles go on when a recorder that answers played the minute),
// a missing one only from its second try, and one left by Stop or by a new Play (a jump made
// while playing) not at all (see Termine).
// In ZONES mode it runs the zone body instead: whole files held in memory, a plain frame
// interval, and the step back (PasPrecedent).
//
// Pictures: MPEG-4 and H.264 pictures are decoded into the channel's frame buffer and
// published with NouvelleImageDirect for the tile's display thread; a picture is decoded
// into the buffer only once the display thread has taken the previous one (else it is
// decoded without output, keeping the decoder in step), so the buffer is never written while
// it is being drawn. Motion-JPEG pictures are decoded here at a scale fitted to the tile and
// drawn through the main thread; in DirectX mode the coded pictures go, undecoded, to the tile's
// display control (TLectureDirectX, lecture_directx.h). Channel 0 also runs the motion analysis
// of the search dialog on its pictures.
//
// Every channel field is read and written under VerrouVoie; the cursor second, the speed and
// ArretGeneral under VerrouGlobal. The decoder slot is shared with the tile's reduced
// slow-link playback through DecodeurLectureOuvert.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/thread/thread.h"
#include "suite/requis.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/core/site_model.h"
#include "viewer/live/liaison_directx.h"
#include "viewer/playback/registres_lecture.h"

class QImage;
class TImageTuile;
class TJeuVoies;
class TLectureDirectX;
struct TTuiles;
struct TAttentesLecture;

// The viewer-wide values the thread reads, through the reader of its modules (the start-up
// reads the viewer's own values).
struct EnvironnementMagnetoVoie {
  bool ModeLive = false;
  bool ModeDirectX = false;
  bool ModeMulti = false;
  bool ModeZones = false;
  bool LectureLocale = false;
  bool TransfertMinuteEntiere = false;  // remote minutes come as whole files
  bool ModeADSL = false;
  bool ModeDebug = false;  // the playback log is written
  int NbTuiles = 1;
  int CodeMosaique = 5;
  bool ZoomSuitVoie[kNbTuilesMax] = {};  // the zoom window is shown and follows the tile
};
// The defaults above.
EnvironnementMagnetoVoie EnvironnementMagnetoVoieParDefaut();

// Where the thread draws besides the tiles (called on the main thread), given at its creation
// by the start-up.
struct TModulesMagnetoVoie {
  // The viewer-wide values, read at every pass.
  TRequis<EnvironnementMagnetoVoie()> Environnement;
  // The search dialog's detection picture when the dialog is shown on its detection page,
  // else null.
  TRequis<TImageTuile*()> CibleRecherche;
  // Redraws the zoom window (it follows the tile) and the multi-view windows of the channel.
  TRequis<void()> AfficheZoomLive;
  TRequis<void(int voie)> AfficheMultiVues;
  // The accelerated display (DirectX mode): its graph changes and zoom window; absent, no
  // graph is changed and no zoom window fed.
  TModulesDirectX DirectX = {};
};

class ThMagnetoVoie : public plat::Thread {
 public:
  static constexpr std::int32_t kTamponBlocs = 30'000'000;
  static constexpr std::int32_t kTamponFichier = 16'000'000;
  static constexpr std::int32_t kLectureMax = 4'000'000;
  static constexpr std::int32_t kAvanceVideo = 8'000'000;
  static constexpr std::int32_t kAvanceJpeg = 2'000'000;
  static constexpr std::int32_t kMaxMpeg4 = 300'000;
  static constexpr std::int32_t kMaxH264 = 900'000;
  static constexpr std::int32_t kMaxJpeg = 5'000'000;
  // A still picture whose minute the recorder could not give is asked this many times.
  static constexpr int kEssaisImageFixe = 4;

  // voies: the channel set whose record voie the thread plays (and whose buffer and flags get
  // its pictures); lecture: the playback cursor and speed the panel sets; tuiles: the tile set
  // holding the accelerated display's controls; sites, delaisViewer: the site model and the
  // wait tables of the file transfers (the start-up hands the process's own).
  ThMagnetoVoie(bool suspendu, int voie, TJeuVoies& voies, TLectureMagneto& lecture,
                TTuiles& tuiles, const TModeleSites& sites, const TDelaisViewer& delaisViewer,
                TModulesMagnetoVoie modules, const DelaisMagnetoVoie& delais);
  ~ThMagnetoVoie() override;

  int Voie() const { return voie_; }

  // Counts since the start (tests and benchmarks).
  std::int64_t ImagesMontrees() const { return imagesMontrees_; }
  std::int64_t MinutesJouees() const { return minutesJouees_; }
  std::int64_t FichiersDemandes() const { return fichiersDemandes_; }
  std::string CheminCourant() const;

  // Picture output (on the playback thread).
  // The target picture: the search dialog's detection picture or the channel's tile. False
  // when the channel is on no tile.
  bool ChoisitImageCible();
  // The motion-JPEG picture of data: finds it, decodes it at a scale fitted to the tile and
  // draws it (at speed x s in local reading only every s-th picture is decoded). 0 with
  // consomme at the picture's end marker (FF D9), also for a skipped picture; -1 when no whole
  // picture is there.
  std::int32_t AfficheImageJPEG(const std::uint8_t* donnees, std::int32_t longueur,
                                std::int32_t& consomme, bool unePicture);
  // The loading picture (a remote minute is asked for) and the default picture (a minute file
  // that cannot be opened, a recorder out of reach), outside DirectX mode, when their files
  // exist.
  void AfficheImageChargement();
  void AfficheImageDefaut();

  // ---- One minute, step by step ------------------------------------------------------------
  // The thread plays each minute as the sequence below (JoueMinute, JoueMinuteZones); tests
  // run the same steps one at a time on a thread that was never started.
  struct Minute;  // working state of one minute (th_magneto_minute.h)
  // What a step leaves to the next.
  enum class Etape {
    Suite,         // the next step follows
    FinDonnees,    // the minute's data are over
    ImageMontree,  // the still picture asked while stopped is shown
    Absente,       // the store or the recorder holds no playable minute there
    Injoignable,   // the recorder could not be reached, or the minute's data broke off
    Interrompue,   // stopped, or started again (a jump): the minute is left unreported
    Terminee,      // the thread is asked to end
  };
  enum class Fin { Suite, Arret };
  // The cursor's minute: its path, where it comes from (local, whole file, blocks), the Play
  // it belongs to.
  void PrepareMinute(Minute& m, const EnvironnementMagnetoVoie& env, bool unePicture);
  // Normal body: the header (blocks) or the whole file asked of the recorder; the file opened,
  // its buffer and header; the position of the cursor second (the tile's DirectX graph
  // connected); the first data; the first key picture; then one picture at a time.
  Etape Recupere(Minute& m);
  Etape Ouvre(Minute& m);
  Etape Positionne(Minute& m);
  Etape PremieresDonnees(Minute& m);
  void PremiereImageCle(Minute& m);
  Etape ImageSuivante(Minute& m);
  // Zone body: the whole file in memory, its first key picture, then one picture at a time
  // (with the step back).
  Etape RecupereZones(Minute& m);
  Etape ChargeZones(Minute& m);
  Etape ImageSuivanteZones(Minute& m);
  // The end of a minute whichever way it ended: a minute played is reported finished and the
  // tile waits for the others (Synchronise); a minute missing counts finished from its second
  // try; a minute the recorder could not give never counts finished and is asked again; a
  // minute left by Stop or a new Play is not reported.
  Fin Termine(Minute& m, Etape e);

 protected:
  void Execute() override;

 private:
  // Normal body.
  Fin PasseNormale(EnvironnementMagnetoVoie& env);
  Fin Inactif(std::uint64_t vu, int ms) { return AttendLectureVoie(vu, ms) ? Fin::Arret : Fin::Suite; }
  Fin JoueMinute(EnvironnementMagnetoVoie& env, bool unePicture);
  // Steps of one picture of the normal body.
  Etape Complete(Minute& m);       // top-up of the data
  Etape CleSuivante(Minute& m);    // a key picture when the stream lost it
  Etape PauseEtPas(Minute& m);     // pause and single steps
  Etape Decode(Minute& m);         // one picture decoded, published and paced, or a failure
  Etape EchecDecodage(Minute& m, std::int32_t consomme);
  // Zone body.
  Fin PasseZones(EnvironnementMagnetoVoie& env);
  Fin JoueMinuteZones(EnvironnementMagnetoVoie& env, bool unePicture);
  Etape PauseEtPasZones(Minute& m);
  bool ChercheCleZones(Minute& m);

  bool Arret();
  bool Attend(int ms) { return SleepOrTerminated(ms); }
  // Waits at most ms for the channel's playback state to move past vu; true when terminated.
  bool AttendLectureVoie(std::uint64_t vu, int ms);
  // Waits ms, ended early by Stop or a new Play (Interrompue) and by the end of the thread
  // (Terminee); with autreMinute, also by a move of the cursor to another minute (Suite).
  Etape Patiente(Minute& m, std::int64_t ms, bool autreMinute = false);
  double Vitesse(double defaut);
  std::int32_t SecondeCurseur();
  // The minute still plays: LectureActive, the channel not lent, and no Play since it began.
  bool Joue(const Minute& m);
  void OuvreDecodeur(std::int32_t codec);
  void FermeDecodeur();
  // Takes the decoder slot; false when the reduced playback holds it.
  bool PrendDecodeur(std::int32_t codec);
  void RendDecodeur();
  // The minute counts finished for the display timer (played, or found missing).
  void MarqueMinuteFinie();
  // The tile's recorder could not give the cursor's minute, or answers again.
  void NoteInjoignable(bool injoignable);
  // Reports the minute finished and waits until the display timer gives the next one (or
  // playback stops or starts again).
  Fin Synchronise(const Minute& m);
  void Log(const std::string& texte);
  // One decoded picture: 0, or not 0 for a failure; consomme the bytes used. sansImage: the
  // display has not taken the previous picture, decode without output.
  std::int32_t DecodeImage(Minute& m, const std::uint8_t* donnees, std::int32_t longueur,
                           std::int32_t& consomme, bool unePicture, bool& cle,
                           std::int32_t& largeur, std::int32_t& hauteur, bool& publie);
  void Analyse(std::int32_t codec, std::int32_t largeur, std::int32_t hauteur);
  void DessineImageCible(const std::uint8_t* bmp, std::int32_t longueur);
  void ChargeImageFichier(const std::string& cheminLocal);
  // A picture handed to the tile's display thread through the channel's frame buffer, after
  // the decoded pictures it still holds; false when the channel draws otherwise.
  bool PublieImage(const QImage& image);
  void DesactiveGrapheSiActive(const EnvironnementMagnetoVoie& env);
  // The thread's waits and main-thread calls, for the accelerated display's hand-off.
  TAttentesLecture AttentesDirectX();

  EnvironnementMagnetoVoie Environnement() const { return modules_.Environnement(); }

  const int voie_;
  TJeuVoies& voies_;
  TLectureMagneto& lecture_;
  TTuiles& tuiles_;
  const TModeleSites& sites_;
  const TDelaisViewer& delaisViewer_;
  const DelaisMagnetoVoie delais_;
  const TModulesMagnetoVoie modules_;
  std::int32_t codecOuvert_ = -1;
  bool decodeurOuvert_ = false;
  bool cleTrouvee_ = false;      // the stream is in step at a key picture
  int compteurSaut_ = 0;         // motion-JPEG pictures met since the last decoded one
  TImageTuile* cible_ = nullptr; // guarded by the main thread's lifetime of the tiles
  bool cibleRecherche_ = false;
  mutable std::mutex mutexChemin_;
  std::string cheminCourant_;
  // Failed tries since a minute last played: the minute found missing once (its next failure
  // counts it finished), the default picture shown, the still picture's tries.
  std::string absenteUneFois_;
  bool defautMontre_ = false;
  int essaisImageFixe_ = 0;
  // A minute whose data broke off is taken up again at the second the tile had reached (the
  // cursor follows the tile that plays best, and would skip what this one did not show).
  std::string repriseChemin_;
  std::int32_t repriseSeconde_ = 0;
  std::vector<std::uint8_t> imageJpeg_;  // decoded motion-JPEG picture
  // Analysis (channel 0 outside DirectX mode).
  std::vector<std::uint8_t> analyse1_, analyse2_;
  std::int32_t longueurAnalyse1_ = 0;
  bool premiereAnalyseFaite_ = false;
  bool detecteurOuvert_ = false;
  std::int32_t largeurDetecteur_ = 0, hauteurDetecteur_ = 0;
  std::int32_t largeurDetecteurJpeg_ = 0, hauteurDetecteurJpeg_ = 0;  // of analyse1_
  std::int64_t derniereAnalyse_ = 0;
  std::unique_ptr<TLectureDirectX> dx_;  // DirectX mode: the hand-off to the tile's control
  std::atomic<std::int64_t> imagesMontrees_{0};
  std::atomic<std::int64_t> minutesJouees_{0};
  std::atomic<std::int64_t> fichiersDemandes_{0};
};

// The 16 threads by channel: ThreadsLecture.ThMagneto (registres_lecture.h).

// The whole-minute transfer flag of a site's recorder record (a file of 7,815 bytes or more:
// its first record is read); false when the file holds no whole record.
inline constexpr std::size_t kTailleEnregistreurSite = 7815;
inline constexpr std::size_t kOffsetTransfertMinute = 3350;
bool TransfertMinuteSite(const std::string& cheminLocal, bool& entiere);

// Zone-mode key search over MPEG-4 data: at a sequence start (00 00 01 B0) the offset of the
// next picture start (00 00 01 B6), its headers left behind; pictures met before it are
// counted in sautees. -1 when there is none.
std::int32_t ChercheImageRefMPEG4Zones(const std::uint8_t* donnees, std::int32_t n,
                                        std::int32_t& sautees);
// The step back of the zone-mode body from position p0 of the data: the new position and the
// pictures crossed, or -1 when nothing earlier is there. Motion-JPEG: exactly the previous
// picture. MPEG-4: the first sequence start at least 400 bytes before the previous picture
// start. H.264: the first sequence parameter set at least 400 bytes before a start code found
// from 100 bytes back.
std::int32_t PositionPrecedente(std::int32_t codec, const std::uint8_t* donnees, std::int32_t p0,
                                std::int32_t& traversees);

// Local path of the playback log of a channel (".\Magneto<n>.log").
std::string CheminLogMagnetoVoie(int voie);

// Scale divisor (1, 2, 4 or 8) of a motion-JPEG playback picture of known size drawn into a
// picture hauteurCible high: full size for the analysis, on one tile or while the size is not
// known; else one eighth below a fifth of the height, one quarter below a third, one half
// below three quarters.
int EchelleJPEGLecture(bool analyse, int nbTuiles, std::int32_t hauteurJpeg,
                       std::int32_t largeurJpeg, std::int32_t hauteurCible);

// Pace of a minute: the time at which picture n (counted from the time base, skipped pictures
// included) is due, in ms: trunc((n x D + 0.5) / (F x speed)).
std::int64_t EcheanceImage(std::int64_t n, std::int64_t duree, std::int64_t nbImages, double vitesse);
