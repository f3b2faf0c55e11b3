// The writers of the viewer's export dialog: the film set of the stand-alone player (a main
// file of concatenated minute streams behind a frame count and a duration, with its side
// files .hrd, .pcm and .msr), the AVI file (MPEG-4 pictures, optional mu-law sound) and the
// stream handed to the outside WMV encoder.
//
// Every writer reads the minute files of the recording store: on this machine's disk when the
// recordings are read locally, else fetched one by one from the recorder (with the wait
// tables and the site model the caller hands). Every write is
// checked; each output file is written under a temporary name beside its destination and
// takes its name only when the whole export succeeded, so a failure leaves no half file
// behind and an existing file of that name as it was. An export with no picture is a failure.
// No writer replaces a file it reads.
//
// Everything runs on the caller's thread (the main thread); the progress callback lets the
// dialog process its messages between steps, which is how its Stop button is seen.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/datetime/datetime.h"
#include "viewer/playback/avi_file.h"  // ImageCleMpeg4

struct TDelaisViewer;
struct TModeleSites;

// One camera the dialog offers.
struct TCameraExport {
  std::string Libelle;       // at most 20 characters
  std::string Stockage;      // recording folder, at most 200 characters, as the recorder names it
  std::int32_t CodecDirect = 0;
  std::int32_t CodecEnregistre = 0;  // 0 MPEG-4, 1 motion JPEG, 2 H.264
  std::uint8_t ALaVolee = 0;
  std::int32_t LienMesures = 0;  // a measuring point lists the camera
  std::int32_t LienCaisses = 0;  // a LEO cash register lists the camera
};

// The recorded codec of a camera record: 0 when motion JPEG is encoded on the fly.
std::int32_t CodecEnregistreCamera(std::int32_t codec, std::uint8_t aLaVolee);
// ".mp4", ".mjp", ".264"; empty for another codec.
std::string ExtensionCodec(std::int32_t codec);

// What one export reads.
struct TDemandeExport {
  TCameraExport Camera;
  plat::dt::TDateTime Date = 0;  // the day, no time of day
  std::int32_t HeureDeb = 0, MinuteDeb = 0, SecondeDeb = 0;
  std::int32_t HeureFin = 0, MinuteFin = 0, SecondeFin = 0;
  bool Audio = false;
  bool Mesures = false;  // measures, or tickets when the camera has no measure link
  int Qualite = 4;       // AVI: position 1..6 of the compression slider
  // Source of the minute files.
  bool LectureLocale = false;
  std::string Hote;  // the recorder asked (tile 0's)
  std::int32_t Port = 0;
  std::string Utilisateur;  // for the history line
  std::string DossierProgramme;  // AVI: "control.ptz" and "Skins/pub.jpg" (local, ends in '/')
  std::function<void()> Avance;  // one step of the progress bar (may be empty)
  std::function<void(const std::string&)> Info;  // AVI progress texts (may be empty)
  const std::atomic<bool>* Arret = nullptr;       // AVI stop flag
};

// The minutes of the period from start to end (the end minute excluded: a film from 10:00 to
// 10:02 holds 10:00 and 10:01), as date-times of their first second.
std::vector<plat::dt::TDateTime> MinutesPeriode(plat::dt::TDateTime debut, plat::dt::TDateTime fin);
// The recorder's path of a minute file: "%.200s\dd-mm-yyyy\hh\dd-mm-yyyy-hh-mm<ext>".
std::string CheminMinute(const std::string& stockage, plat::dt::TDateTime minute,
                         const std::string& extension);

// How the read of one minute file went.
enum class TLectureMinute {
  Lue,      // read whole
  Absente,  // missing (locally, or the recorder has none) or empty
  Coupee,   // the recorder's reply stopped before its end, or the recorder could not be reached
};
// Reads one minute file whole (fetched from the recorder unless read locally).
TLectureMinute LitMinuteExport(const TDelaisViewer& delais, const TModeleSites& sites,
                               const TDemandeExport& d, const std::string& chemin,
                               std::string& octets);
// The same; false when it is missing, empty or cut.
bool LitFichierMinute(const TDelaisViewer& delais, const TModeleSites& sites,
                      const TDemandeExport& d, const std::string& chemin, std::string& octets);

// What an export stopped for: from the first minute file whose data stopped coming, nothing of
// the period can be had, so the export fails there (a film with a hole or a cut picture is no
// film) and writes nothing under its name.
struct TDonneesManquantes {
  plat::dt::TDateTime Depuis = 0;  // the first minute not had
  plat::dt::TDateTime Jusqua = 0;  // the last minute of the period
  std::string Genre;               // "images", "son", "mesures" or "tickets"
};
// "les images de 10:01 \xE0 10:04" (the day too when the two are on different days).
std::string TexteDonneesManquantes(const TDonneesManquantes& m);

// The local files an export of that request reads (the minute files when read locally, the
// reply file of the recorder's transfers otherwise): the dialog refuses an output that is one
// of them.
std::vector<std::string> FichiersLus(const TDemandeExport& d);
// The side files of a film set ("<path minus 3 characters>hrd", "pcm", "msr").
std::vector<std::string> FichiersAnnexes(const std::string& chemin);

// Result codes.
inline constexpr int kExportOk = 0;
inline constexpr int kExportEchec = -1;
inline constexpr int kExportVide = -2;  // no picture in the period
inline constexpr int kExportRaccourci = -10;
inline constexpr int kExportIncomplet = -6;  // the recorder's data stopped coming

// The film set; kExportOk (also when cut at the 2,000,000,000-byte limit, *coupe then holds
// the minute where it was cut, "le dd\mm\yyyy \xE0 hhHmm"), kExportVide, kExportIncomplet
// (*manque then tells what) or kExportEchec.
int ExporteFilm(const TDelaisViewer& delais, const TModeleSites& sites, const TDemandeExport& d,
                const std::string& chemin, std::string* coupe = nullptr,
                TDonneesManquantes* manque = nullptr);

// The AVI file. kExportOk, kExportRaccourci (stopped or cut at the limit), kExportVide (no
// duration or no picture), kExportIncomplet, kExportSansCadence or kExportEchec.
int ExporteAVI(const TDelaisViewer& delais, const TModeleSites& sites, const TDemandeExport& d,
               const std::string& chemin, TDonneesManquantes* manque = nullptr);

// What the AVI export measures before it writes anything: the duration and the pictures of
// the period from the minute headers, the picture size from the first pictures that decode,
// and the picture rate of the file from them (steps of ExporteAVI that tests run alone).
inline constexpr std::int32_t kTailleImageExport = 15'728'694;  // a decoded picture (BMP image)
inline constexpr int kExportSansCadence = -4;  // the AVI's picture rate comes out as 0

struct TMesureAvi {
  bool son = false;  // sound is exported: the duration is the sound's, the minutes are whole
  double T = 0;      // duration, ms
  double N = 0;      // pictures (a cut minute counts its share)
  std::int64_t dernierRm = 0;  // the last minute's own rate (pictures per 1,000 s)
  std::int32_t W = 0, H = 0;   // the picture size, 0 until a picture decoded
};

// The measuring pass over the video minute files of the period, read as the export reads
// them, octetsSon the bytes of its sound files (8,000 a second). Each minute whose header
// holds a frame count and a duration adds its duration, cut without sound at the start and
// end seconds of the request (the first minute lasts 60 s less the start seconds, the last
// loses the seconds after the end), and its pictures in proportion; the first pictures that
// decode give the size (image: kTailleImageExport bytes of work space). One progress step per
// minute. kExportOk, or kExportIncomplet when a file's data stopped coming (*manque then says
// what).
int MesureVideoAvi(const TDelaisViewer& delais, const TModeleSites& sites, const TDemandeExport& d,
                   const std::vector<plat::dt::TDateTime>& minutes, std::int64_t octetsSon,
                   std::uint8_t* image, TMesureAvi& m, TDonneesManquantes* manque = nullptr);

// The picture rate of the AVI, in pictures per 1,000 seconds: pictures x 1,000,000 / duration,
// truncated; without sound, a duration under a minute takes its last minute's own rate.
// kExportVide when there is no duration, no whole picture or no picture size;
// kExportSansCadence when the rate comes out as 0.
std::int64_t CadenceAvi(const TMesureAvi& m);

// The WMV export: the concatenated stream from each minute's first key picture into the
// intermediate file of the current folder, then the outside encoder of the program folder
// ("mencoder" for MPEG-4 and motion JPEG, "ffmpeg" for H.264) with the options below, the
// output path as one argument (a name of its own beside the destination, which the file takes
// once the encoder succeeded). The encoder's exit status (0 only when it wrote a file), -1 (no
// camera, no intermediate file, an encoder that cannot be started: *absent then names it) or
// kExportVide (nothing to encode) or kExportIncomplet.
int ExporteWMV(const TDelaisViewer& delais, const TModeleSites& sites, const TDemandeExport& d,
               const std::string& chemin, std::string* absent = nullptr,
               TDonneesManquantes* manque = nullptr);
// The encoder's argument vector.
std::vector<std::string> CommandeWMV(const std::string& dossierProgramme, std::int32_t codec,
                                     const std::string& chemin, std::int32_t cadence);

// The history line's detail: "le dd/mm/yyyy de hhHmm \xE0  hhHmm".
std::string DetailHistoriqueExport(const TDemandeExport& d);
