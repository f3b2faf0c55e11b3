// Analysis thread of one engine slot: turns the coded frames that the distribution thread
// leaves in the slot's analysis input (TH_RecupVideo::BufferAnalyse) into pictures, publishes
// each picture for the preview display and, a few times per second, reduces it and runs the
// detector and the analysis chosen by the open detection page (motion with zones, suspicious
// objects, wrong way at doors, auto-tracking).
//
// Decoding: MPEG-4 and H.264 through the outside decoders (decoder slot Indice), motion JPEG
// through DecodeJpeg (mjpeg_analysis.h). Detection: the outside detector's contexts
// 2 x Indice and 2 x Indice + 1, opened together at the first analysed picture and reopened
// when the reduced size changes.
//
// Publication: ImageApercu and VueMouvement are complete BMP file images (54-byte header of
// picture_header.h, packed 24-bit rows, bottom row first). Each is copied only while its ready
// flag is clear, under the data lock; the display takes the picture and clears the flag under
// the same lock, so it never reads a half-written picture. ReperesDetection, ReperesObjets and
// SensInterdit are written under the data lock too. Blob coordinates are pixels of the reduced
// picture, x from the left and y from the top of the picture as it is seen.
//
// Locks: the input pointer and length are copied, and consumed bytes removed, under the slot
// lock (VerrouCamera); the stop flag is read under the thread lock. The settings that pages
// write under the data lock are read into a snapshot under that lock at each pass; flags that
// other threads set or clear with another lock (or none) are atomics.
//
// The steps of the object analysis, the doors and the auto-tracking live in their own modules
// and are reached through EtapesAnalyse (each may stay null: that step then does nothing).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/thread/thread.h"
#include "suite/records/camera.h"
#include "settings/engine/engine_delays.h"
#include "settings/engine/engine_threads.h"

class TH_RecupVideo;

// Size of every full picture buffer of the analysis (the decoders' largest picture).
inline constexpr std::int32_t kTailleImageAnalyse = 15728694;
inline constexpr int kNbMaxBlobs = 10;

#pragma pack(push, 1)
// Overlay record read by the display: a word that stays 0 (its address goes to the detector),
// the number of points (at most 10), the size of the reduced picture they refer to, and the
// points.
struct TReperes {
  std::int32_t Reserve;
  std::int32_t Nombre;
  std::int32_t Hauteur;
  std::int32_t Largeur;
  std::int32_t X[kNbMaxBlobs];
  std::int32_t Y[kNbMaxBlobs];
};
struct TPositionDatee {
  std::int32_t X;
  std::int32_t Y;
  std::int32_t Date;  // seconds
};
#pragma pack(pop)
static_assert(sizeof(TReperes) == 96);
static_assert(sizeof(TPositionDatee) == 12);

// A blob list of one detector call.
struct TBlobs {
  std::int32_t Nombre = 0;
  std::int32_t X[kNbMaxBlobs] = {};
  std::int32_t Y[kNbMaxBlobs] = {};
};

// Calendar clock of the analysis in whole seconds (time()); tests replace it.
using HorlogeSecondes = std::int32_t (*)();
extern std::atomic<HorlogeSecondes> SecondesAnalyse;
std::int32_t MaintenantSecondes();

class TH_analyse;

// Settings of the acquisition object that the pages and the preview link write under the data
// lock, copied under that lock at the start of each pass and again before each detection.
struct TReglagesAnalyse {
  std::int32_t Compression = 0;
  std::int32_t TailleImage = kTailleImageAnalyse;
  char NomCamera[31] = {};
  std::int32_t SensibiliteMouvement = 1;
  std::int32_t SeuilMouvement = 0;
  std::int32_t SensibiliteObjet = 1;
  std::int32_t SensibiliteSensInterdit = 1;
  std::int32_t SeuilSensInterdit = 0;
};

// Steps of other modules, installed before the analysis object is created. Heights and widths
// are those of the reduced picture; the blob list is that of the pass's detector call.
struct TEtapesAnalyse {
  // Loads the camera's reference picture (constructor; object page under the data lock).
  void (*ChargeImageReference)(TH_analyse& a) = nullptr;
  // Learns the reduced picture as the new reference (the request was pending).
  void (*ApprendReference)(TH_analyse& a) = nullptr;
  // Comparison with the reference and object tracking (object analysis with a reference).
  void (*EtapeObjets)(TH_analyse& a, std::int32_t hauteur, std::int32_t largeur) = nullptr;
  // Door step (wrong-way analysis).
  void (*EtapePortes)(TH_analyse& a, const TBlobs& blobs, std::int32_t hauteur,
                      std::int32_t largeur) = nullptr;
  // Auto-tracking step (the acquisition object's Tracking is set).
  void (*EtapeTracking)(TH_analyse& a, const TBlobs& blobs, std::int32_t hauteur,
                        std::int32_t largeur) = nullptr;
};
extern TEtapesAnalyse EtapesAnalyse;

// Reduction step of a decoded picture: 1 (the picture at its size) up to 160 x 120 and for
// motion JPEG, else 4 from 720 pixels wide and 2 below, halved with object analysis.
std::int32_t PasReduction(std::int32_t hauteur, std::int32_t largeur, std::int32_t compression,
                          bool analyseObjet);
// Copies every pas-th pixel of every pas-th row of a packed picture (pixels from byte 54)
// into reduite from byte 54; returns the reduced byte count (54 + h x w x 3), or 0 when the
// reduced picture would exceed capacite bytes.
std::int32_t ReduitImage(const std::uint8_t* image, std::int32_t hauteur, std::int32_t largeur,
                         std::int32_t pas, std::uint8_t* reduite, std::int64_t capacite);
// Paints the motion view: every pixel within demiCote of a blob centre (y from the top) whose
// blue byte is not 0 becomes pure green.
void PeintVueMouvement(std::uint8_t* image, std::int32_t hauteur, std::int32_t largeur,
                       const TBlobs& blobs, std::int32_t demiCote);

class TH_analyse : public plat::Thread {
 public:
  // Create with plat::NewThread<TH_analyse>(createSuspended, modeReglage, numeroCamera,
  // indice, noCamera) after the slot's acquisition object is in TabRecupVideo.
  TH_analyse(bool createSuspended, bool modeReglage, std::int32_t numeroCamera, std::int32_t indice,
             std::int32_t noCamera);
  ~TH_analyse() override;

  // Forgets the stream: native JPEG size, detector size, picture start; the next motion-JPEG
  // picture is dropped. The preview link calls it under the data lock on a camera switch.
  void RazAnalyse();
  // Through EtapesAnalyse; TailleReference stays 0 when no loader is installed.
  void ChargeImageReference();
  // True once the input has shown a picture start code of its compression.
  bool DebutImageTrouve();

  // Zone test of a blob centre in pixels of a picture of that size (motion_zones.cpp).
  bool PointDansZones(std::int32_t x, std::int32_t y, std::int32_t hauteur, std::int32_t largeur);
  // Motion step on the blob list of a successful motion detector call (motion_zones.cpp).
  void EtapeMouvement(const TBlobs& blobs, std::int32_t hauteur, std::int32_t largeur);

  // Decodes the first complete JPEG of the input into picture (mjpeg_analysis.cpp).
  std::int32_t DecodeJpeg(const std::uint8_t* entree, std::int32_t longueur, std::uint8_t* image,
                          std::int32_t* longueurImage, std::int32_t* consomme,
                          std::int32_t* largeur, std::int32_t* hauteur);

  void EcritLog(const std::string& texte) const;

  // The slot's acquisition object, or null.
  TH_RecupVideo* Acquisition() const;

  // --- State (analysis thread unless said) ---
  std::atomic<std::int32_t> HauteurJpeg{0};
  std::atomic<std::int32_t> LargeurJpeg{0};
  std::atomic<std::int32_t> HauteurDetecteur{0};
  std::atomic<std::int32_t> LargeurDetecteur{0};
  std::atomic<bool> PremiereImage{true};
  std::int32_t DerniereAlarme = 0;  // seconds
  std::int32_t CompteurObjets = 0;
  bool DecodeurOuvert = false;
  bool DetecteurPret = false;
  std::unique_ptr<std::uint8_t[]> ImageReference;
  std::int32_t TailleReference = 0;
  std::unique_ptr<std::uint8_t[]> ImageFond;
  std::int32_t TailleFond = 0;
  const std::uint8_t* Entree = nullptr;  // not owned
  std::int32_t TailleEntree = 0;
  std::int32_t SansImage = 0;
  TPositionDatee Candidats[kNbMaxBlobs] = {};
  std::int32_t NbCandidats = 0;
  TPositionDatee Objets[kNbMaxBlobs] = {};
  std::int32_t NbObjets = 0;
  bool ModeReglage = true;
  std::atomic<bool> DebutTrouve{false};
  std::int32_t NoCamera = 0;
  std::int32_t Indice = 0;
  std::int32_t NumeroCamera = 0;

  // --- Publication (data lock; the preview link also clears the flags) ---
  std::atomic<bool> ApercuPret{false};
  std::atomic<bool> VueMouvementPrete{false};
  std::unique_ptr<std::uint8_t[]> ImageComparaison;
  std::int32_t TailleComparaison = 0;
  std::unique_ptr<std::uint8_t[]> ImageDecodee;  // kTailleImageAnalyse bytes
  std::int32_t TailleDecodee = 0;
  std::unique_ptr<std::uint8_t[]> ImageReduite;  // TailleImage bytes at construction
  std::int32_t TailleReduite = 0;
  std::int32_t HauteurApercu = 0;
  std::int32_t LargeurApercu = 0;
  std::unique_ptr<std::uint8_t[]> ImageApercu;  // kTailleImageAnalyse bytes
  std::int32_t TailleApercu = 0;
  std::unique_ptr<std::uint8_t[]> VueMouvement;  // kTailleImageAnalyse bytes
  std::int32_t TailleVueMouvement = 0;
  std::unique_ptr<std::uint8_t[]> CopieReduite;  // kTailleImageAnalyse bytes
  std::int32_t TailleCopie = 0;
  TReperes ReperesObjets = {};
  TReperes ReperesDetection = {};
  bool SensInterdit = false;
  std::atomic<bool> FermerDecodeur{false};  // set by the preview link

  // Door geometry computed by the door step; cleared at thread start, while the slot is out
  // of range and by RazAnalyse (another camera). The door step computes it again whenever
  // the doors it was computed from change (the wrong-way page's edits) or the picture size
  // does.
  std::atomic<bool> PortesCalculees{false};
  struct TBasePortes {
    std::int32_t Hauteur = 0;
    std::int32_t Largeur = 0;
    bool Examinee[4] = {};
    TPointImage Points[4][3] = {};  // of the examined doors; zero for the others
  };
  TBasePortes BasePortes;  // analysis thread only

  // Capacity of ImageReduite.
  std::int32_t CapaciteReduite() const { return capaciteReduite_; }
  // The pass's settings snapshot (analysis thread; DecodeJpeg refuses pictures larger than its
  // TailleImage).
  TReglagesAnalyse Reglages;

  // Pictures that went through the analysis steps (diagnostics; read by tests).
  std::atomic<std::int32_t> NbAnalyses{0};
  // Passes that ended with a decoded picture.
  std::atomic<std::int32_t> NbImages{0};

 protected:
  void Execute() override;

 private:
  void Passe();
  bool PrepareDecodeur(TH_RecupVideo& acq, std::int32_t compression);
  void RetireEntree(std::int32_t consomme, std::int32_t compression);
  void FermeDecodeur(std::int32_t compression);
  void Analyse(TH_RecupVideo& acq, std::int32_t compression, std::int32_t hauteur,
               std::int32_t largeur);

  std::int32_t capaciteReduite_ = 0;
  std::int64_t derniereAnalyseMs_ = 0;
  std::int32_t ouvertureH264_ = 0;
  std::int32_t compressionOuverte_ = -1;  // compression of the open decoder slot
  bool finDemandee_ = false;              // the stop flag was seen inside a pass
};
