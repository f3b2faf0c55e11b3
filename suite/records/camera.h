// The camera record: identity and connection, stream, storage, schedules, pan-tilt-zoom
// tours and presets, detection settings and external alarm input. Up to 100 records in
// "cameras_v1.dat", sorted by label; records with an id <= 0 are dropped at load.
#pragma once

#include <cstddef>
#include <cstdint>

#include "suite/records/record_file.h"

#pragma pack(push, 1)
// One week of quarter-hours: day 0 is Monday, day 6 Sunday (and public holidays).
struct TPlanningSemaine {
  std::uint8_t Quarts[7][96];
};

// A point of a region or a door, in percent of the picture's width and height.
struct TPointImage {
  std::int32_t X;
  std::int32_t Y;
};

struct TParamCamera {
  std::uint8_t Reserve[4];  // written back as loaded
  std::int32_t IdCamera;
  char Libelle[21];
  std::uint8_t Inutilise1[10];
  std::uint8_t Active;
  std::int32_t Modele;       // line of the camera model catalogue, from 0
  std::int32_t Entree;       // video input 0..3
  std::int32_t Compression;  // 0 MPEG-4, 1 motion JPEG, 2 H.264
  char AdresseIp[40];
  char Login[21];
  char MotDePasse[21];  // in clear
  std::int32_t PortHttp;
  std::int32_t PortRtsp;
  std::uint8_t AlarmeExterne;  // schedule page "Alarme périphériques"
  std::uint8_t AlarmeFtp;
  std::int32_t DureePostAlarme;  // minutes
  std::int32_t VitesseAlarme;    // images per second
  std::int32_t JoursStock;
  char RepStockage[256];
  std::uint8_t Ptz;
  std::uint8_t Audio;
  std::uint8_t Inutilise2[101];
  std::uint8_t ObjetActif;
  std::int32_t ObjetSensibilite;
  std::int32_t ObjetDelaiApparition;   // seconds
  std::int32_t ObjetDelaiDisparition;  // seconds
  std::uint8_t Inutilise3[100];
  std::uint8_t TrackingActif;
  std::int32_t TrackingZoom;
  std::int32_t TrackingDuree;  // seconds
  std::uint8_t Inutilise4[100];
  std::uint8_t Rondes[4][16];  // 4 tours of 16 steps (preset numbers)
  TPlanningSemaine PlanningPtz;
  TPlanningSemaine PlanningPermanent;
  TPlanningSemaine PlanningAlarme;
  TPlanningSemaine PlanningAlarme2;
  TPlanningSemaine PlanningMouvement;
  TPlanningSemaine PlanningObjet;
  TPlanningSemaine PlanningSens;
  std::uint8_t Inutilise5[4032];
  std::uint8_t MvtActif;
  std::int32_t MvtSensibilite;
  std::int32_t MvtNbPoints[4];
  TPointImage MvtPoints[4][20];
  std::uint8_t MvtExclusion;
  std::uint8_t MvtRegionActive[4];
  std::uint8_t MvtParRegions;
  std::int32_t MvtSeuil;
  std::uint8_t Inutilise6[96];
  std::uint8_t SensInterditActif;
  std::int32_t SensInterditSensibilite;
  std::uint8_t PorteActive[4];
  std::int32_t PorteNbPoints[4];
  TPointImage PortePoints[4][3];
  std::int32_t SensInterditSeuil;
  std::uint8_t Inutilise7[96];
  std::uint32_t PeriphAlarme;  // external alarm device id, 0 = none
  char AdresseAlarme[41];
  std::uint8_t EntreeAlarme;    // input number on the device, from 1
  std::uint8_t AlarmeSiFermee;  // 1 = alarm when the contact closes
  std::uint8_t Inutilise8[100];
  char MessageAudio[31];
  std::uint8_t Inutilise9[225];
  std::uint8_t VignetteDynamique;
  std::uint8_t Distante;
  std::uint8_t MvtSimplifiee;
  std::uint8_t AudioLocal;
  char NomsPresets[16][21];
  std::uint8_t DoubleFlux;
  std::int32_t VitesseFixe;
  std::uint8_t EncodageVolee;
  std::int32_t QualiteEncodage;
  std::uint8_t AlarmeTcp;
  std::int32_t PortRtspUnicast;
  char PrefixeFtp[21];
  std::uint8_t Inutilise10[59];
  std::int32_t PortTemperature;
  std::int32_t Zone;      // 0 none, 1..50
  std::int32_t AmpliSon;  // 0..9 for x 1 .. x 10
  std::uint8_t Inutilise11[4553];
};
#pragma pack(pop)

static_assert(sizeof(TPlanningSemaine) == 672);
static_assert(sizeof(TPointImage) == 8);
static_assert(sizeof(TParamCamera) == 15928);
static_assert(offsetof(TParamCamera, IdCamera) == 4);
static_assert(offsetof(TParamCamera, Libelle) == 8);
static_assert(offsetof(TParamCamera, Active) == 39);
static_assert(offsetof(TParamCamera, Modele) == 40);
static_assert(offsetof(TParamCamera, Entree) == 44);
static_assert(offsetof(TParamCamera, Compression) == 48);
static_assert(offsetof(TParamCamera, AdresseIp) == 52);
static_assert(offsetof(TParamCamera, Login) == 92);
static_assert(offsetof(TParamCamera, MotDePasse) == 113);
static_assert(offsetof(TParamCamera, PortHttp) == 134);
static_assert(offsetof(TParamCamera, PortRtsp) == 138);
static_assert(offsetof(TParamCamera, AlarmeExterne) == 142);
static_assert(offsetof(TParamCamera, DureePostAlarme) == 144);
static_assert(offsetof(TParamCamera, JoursStock) == 152);
static_assert(offsetof(TParamCamera, RepStockage) == 156);
static_assert(offsetof(TParamCamera, Ptz) == 412);
static_assert(offsetof(TParamCamera, Audio) == 413);
static_assert(offsetof(TParamCamera, ObjetActif) == 515);
static_assert(offsetof(TParamCamera, ObjetDelaiDisparition) == 524);
static_assert(offsetof(TParamCamera, TrackingActif) == 628);
static_assert(offsetof(TParamCamera, TrackingZoom) == 629);
static_assert(offsetof(TParamCamera, TrackingDuree) == 633);
static_assert(offsetof(TParamCamera, Rondes) == 737);
static_assert(offsetof(TParamCamera, PlanningPtz) == 801);
static_assert(offsetof(TParamCamera, PlanningPermanent) == 1473);
static_assert(offsetof(TParamCamera, PlanningAlarme) == 2145);
static_assert(offsetof(TParamCamera, PlanningAlarme2) == 2817);
static_assert(offsetof(TParamCamera, PlanningMouvement) == 3489);
static_assert(offsetof(TParamCamera, PlanningObjet) == 4161);
static_assert(offsetof(TParamCamera, PlanningSens) == 4833);
static_assert(offsetof(TParamCamera, MvtActif) == 9537);
static_assert(offsetof(TParamCamera, MvtSensibilite) == 9538);
static_assert(offsetof(TParamCamera, MvtNbPoints) == 9542);
static_assert(offsetof(TParamCamera, MvtPoints) == 9558);
static_assert(offsetof(TParamCamera, MvtExclusion) == 10198);
static_assert(offsetof(TParamCamera, MvtRegionActive) == 10199);
static_assert(offsetof(TParamCamera, MvtParRegions) == 10203);
static_assert(offsetof(TParamCamera, MvtSeuil) == 10204);
static_assert(offsetof(TParamCamera, SensInterditActif) == 10304);
static_assert(offsetof(TParamCamera, PorteActive) == 10309);
static_assert(offsetof(TParamCamera, PorteNbPoints) == 10313);
static_assert(offsetof(TParamCamera, PortePoints) == 10329);
static_assert(offsetof(TParamCamera, SensInterditSeuil) == 10425);
static_assert(offsetof(TParamCamera, PeriphAlarme) == 10525);
static_assert(offsetof(TParamCamera, AdresseAlarme) == 10529);
static_assert(offsetof(TParamCamera, EntreeAlarme) == 10570);
static_assert(offsetof(TParamCamera, AlarmeSiFermee) == 10571);
static_assert(offsetof(TParamCamera, MessageAudio) == 10672);
static_assert(offsetof(TParamCamera, VignetteDynamique) == 10928);
static_assert(offsetof(TParamCamera, AudioLocal) == 10931);
static_assert(offsetof(TParamCamera, NomsPresets) == 10932);
static_assert(offsetof(TParamCamera, DoubleFlux) == 11268);
static_assert(offsetof(TParamCamera, VitesseFixe) == 11269);
static_assert(offsetof(TParamCamera, EncodageVolee) == 11273);
static_assert(offsetof(TParamCamera, PortRtspUnicast) == 11279);
static_assert(offsetof(TParamCamera, PrefixeFtp) == 11283);
static_assert(offsetof(TParamCamera, PortTemperature) == 11363);
static_assert(offsetof(TParamCamera, Zone) == 11367);
static_assert(offsetof(TParamCamera, AmpliSon) == 11371);
static_assert(offsetof(TParamCamera, Inutilise11) == 11375);

inline constexpr int kNbMaxCameras = 100;

// The cameras table: the records as their file holds them, their count and the descriptor of the
// file, which points into this object. One object, TableCameras; a test starts from a fresh
// one (RemetANeuf(TableCameras)). Main thread.
struct TTableCameras {
  TParamCamera ParamCameras[kNbMaxCameras] = {};
  std::int32_t NbCameras = 0;
  TTypeEnregistrement TypeCameras;

  TTableCameras();
  TTableCameras(const TTableCameras&) = delete;
  TTableCameras& operator=(const TTableCameras&) = delete;
};
extern TTableCameras TableCameras;

bool ChargeParametresCameras();
bool SauveParametresCameras();
bool ControleCamera(int index);
void TriCameras();
int IndexCamera(std::uint32_t id);
std::int32_t MaxIdCameras();
