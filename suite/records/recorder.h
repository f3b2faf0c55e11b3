// The recorder record: address, label, channels, storage, and the ports and options of the
// recording service and of the viewers. Exactly one record, in "enregistreurs_v1.dat".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "suite/records/record_file.h"

#pragma pack(push, 1)
struct TParamEnregistreur {
  std::uint8_t Reserve[4];  // written back as loaded
  std::uint32_t IdEnregistreur;
  char AdresseIp[40];
  char Libelle[31];
  std::int32_t NbVoies;      // 1..100
  std::uint32_t Voies[100];  // camera id on channel n at entry n - 1, 0 = free
  std::uint8_t Inutilise1[2000];
  char RepStockage[256];   // storage root of the recordings
  std::int32_t DisqueMin;  // minimum free disk space in percent
  std::int32_t ServeurWebPort;
  std::int32_t RedistVideoPort;
  std::int32_t EnvoiAlarmeMonitoringPort;
  char AlarmeGestionIp[40];
  std::int32_t AlarmeGestionPort;
  std::int32_t AlarmeNetIoPort;
  std::int32_t AlarmeCameraPort;
  std::int32_t AlarmeConfigPort;
  std::int32_t ValeurFixe;  // always 90
  std::int32_t PortCaissesLeo;
  std::int32_t JoursStockDefaut;
  std::int32_t CompressionStreaming;  // slider position 0..2000
  std::uint8_t DeconAutoClientsAdsl;
  std::int32_t PortAxc;  // access control
  std::uint8_t AccesAnonyme;
  std::int32_t PortCaissesOmc;
  char RepPoolingFtp[256];
  std::uint8_t InterdireNonHeberges;
  std::int32_t JournalMaxKo;
  std::uint8_t QualiteMaxWeb;  // web motion-JPEG quality "Bonne"
  std::uint8_t EncodageMP4Adsl;
  std::int32_t PortMesure;
  std::uint8_t NoEnregAudio;
  std::uint8_t AdmDistance;
  std::uint8_t AdmDistanceLimitee;
  std::uint8_t EncodeVolee;
  std::uint8_t QualiteMoyWeb;  // web motion-JPEG quality "Moyenne"
  char FicGeneral[201];        // general multi-recorder camera list
  std::uint8_t Reserve2[22];   // written back as loaded
  std::uint8_t FermetureAnnuelle;
  double DateDebFermeture;
  double DateFinFermeture;
  std::uint8_t DetectionSimplifiee;
  std::uint8_t TrfMinuteDistant;
  std::uint8_t JournaliserDetections;
  char VersionEnregistreur[21];
  std::uint8_t ForceRepExport;
  char RepExport[201];
  std::uint8_t Inutilise2[4240];
};
#pragma pack(pop)

static_assert(sizeof(TParamEnregistreur) == 7815);
static_assert(offsetof(TParamEnregistreur, IdEnregistreur) == 4);
static_assert(offsetof(TParamEnregistreur, AdresseIp) == 8);
static_assert(offsetof(TParamEnregistreur, Libelle) == 48);
static_assert(offsetof(TParamEnregistreur, NbVoies) == 79);
static_assert(offsetof(TParamEnregistreur, Voies) == 83);
static_assert(offsetof(TParamEnregistreur, RepStockage) == 2483);
static_assert(offsetof(TParamEnregistreur, DisqueMin) == 2739);
static_assert(offsetof(TParamEnregistreur, RedistVideoPort) == 2747);
static_assert(offsetof(TParamEnregistreur, AlarmeGestionIp) == 2755);
static_assert(offsetof(TParamEnregistreur, AlarmeGestionPort) == 2795);
static_assert(offsetof(TParamEnregistreur, ValeurFixe) == 2811);
static_assert(offsetof(TParamEnregistreur, JoursStockDefaut) == 2819);
static_assert(offsetof(TParamEnregistreur, DeconAutoClientsAdsl) == 2827);
static_assert(offsetof(TParamEnregistreur, PortAxc) == 2828);
static_assert(offsetof(TParamEnregistreur, AccesAnonyme) == 2832);
static_assert(offsetof(TParamEnregistreur, PortCaissesOmc) == 2833);
static_assert(offsetof(TParamEnregistreur, RepPoolingFtp) == 2837);
static_assert(offsetof(TParamEnregistreur, InterdireNonHeberges) == 3093);
static_assert(offsetof(TParamEnregistreur, JournalMaxKo) == 3094);
static_assert(offsetof(TParamEnregistreur, QualiteMaxWeb) == 3098);
static_assert(offsetof(TParamEnregistreur, PortMesure) == 3100);
static_assert(offsetof(TParamEnregistreur, NoEnregAudio) == 3104);
static_assert(offsetof(TParamEnregistreur, QualiteMoyWeb) == 3108);
static_assert(offsetof(TParamEnregistreur, FicGeneral) == 3109);
static_assert(offsetof(TParamEnregistreur, Reserve2) == 3310);
static_assert(offsetof(TParamEnregistreur, FermetureAnnuelle) == 3332);
static_assert(offsetof(TParamEnregistreur, DateDebFermeture) == 3333);
static_assert(offsetof(TParamEnregistreur, DateFinFermeture) == 3341);
static_assert(offsetof(TParamEnregistreur, DetectionSimplifiee) == 3349);
static_assert(offsetof(TParamEnregistreur, TrfMinuteDistant) == 3350);
static_assert(offsetof(TParamEnregistreur, VersionEnregistreur) == 3352);
static_assert(offsetof(TParamEnregistreur, ForceRepExport) == 3373);
static_assert(offsetof(TParamEnregistreur, RepExport) == 3374);
static_assert(offsetof(TParamEnregistreur, Inutilise2) == 3575);

inline constexpr int kNbMaxEnregistreurs = 1;
inline constexpr int kNbMaxVoies = 100;

// The recorders table: the records as their file holds them, their count and the descriptor of the
// file, which points into this object. One object, TableEnregistreurs; a test starts from a fresh
// one (RemetANeuf(TableEnregistreurs)). Main thread.
struct TTableEnregistreurs {
  TParamEnregistreur ParamEnregistreurs[kNbMaxEnregistreurs] = {};
  std::int32_t NbEnregistreurs = 0;
  TTypeEnregistrement TypeEnregistreurs;
  // Copies of recorder values used by the camera list export, refreshed by every save of
  // the recorder record: general camera-list path (200), address (20), label (20), video
  // port.
  std::string CheminFichierGeneral;
  std::string AdresseEnregistreurGeneral;
  std::string LibelleEnregistreurGeneral;
  std::int32_t PortVideoEnregistreurGeneral = 0;

  TTableEnregistreurs();
  TTableEnregistreurs(const TTableEnregistreurs&) = delete;
  TTableEnregistreurs& operator=(const TTableEnregistreurs&) = delete;
};
extern TTableEnregistreurs TableEnregistreurs;

bool ChargeParametresEnregistreurs();
bool SauveParametresEnregistreurs();
bool ControleEnregistreur(int index);
int IndexEnregistreur(std::uint32_t id);
