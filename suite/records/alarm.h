// The alarm rule record: the events that raise it, from which cameras and device inputs,
// during which quarter-hours of the week, the actions taken and the recipients. Up to 100
// records in "alarmes_v1.dat", sorted by label; the recording service applies them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "suite/records/camera.h"  // TPlanningSemaine
#include "suite/records/record_file.h"

#pragma pack(push, 1)
// A device input named by a rule.
struct TEntreeAlarme {
  std::uint32_t IdPeripherique;
  std::int32_t NumEntree;
};

struct TParamAlarme {
  std::uint8_t Reserve[4];  // written back as loaded
  std::uint32_t IdAlarme;
  char Libelle[31];                // 20 characters
  TPlanningSemaine PlanningActif;  // non-zero quarter-hour = the rule is active
  // Triggers.
  std::uint8_t SurAlarmeMvt;
  std::uint8_t SurAlarmeObjet;
  std::uint8_t SurAlarmeSens;
  std::uint8_t SurDefautVideo;
  std::uint8_t SurInactivite;
  std::uint8_t SurAlarmeFtp;
  std::uint8_t SurAlarmeIo;
  std::uint8_t CamGeneral;          // from every camera; 0 = from CamerasListe
  std::uint32_t CamerasListe[100];  // packed, 0 = free
  std::uint8_t IoGeneral;           // from every device; 0 = from EntreesListe
  TEntreeAlarme EntreesListe[100];  // packed
  // Actions.
  std::uint8_t EnvoiMail;
  std::uint8_t EnvoiSms;
  std::uint8_t BipSonore;
  std::uint8_t MonitoringPleinEcran;
  std::uint8_t MonitoringPlan;  // predefined screen
  std::uint8_t PresetCamera;
  std::uint8_t SortieIo;
  std::uint8_t MsgVocalTel;
  std::uint8_t PrendreInstantane;
  std::uint8_t EnvoiFtp;
  std::uint8_t DestGeneral;              // to every recipient; 0 = to DestinatairesListe
  std::uint32_t DestinatairesListe[20];  // packed, 0 = free
  // Entries in use at the front of each list. Not bounded at load: readers clamp them to
  // the list sizes.
  std::int32_t NbCamerasListe;
  std::int32_t NbEntreesListe;
  std::int32_t NbDestinatairesListe;
  std::uint8_t Inutilise1[2];
  std::uint8_t MsgHpPc;
  std::uint8_t Consigne;
  std::uint8_t SurAlarmeSysteme;
  char FichierConsignes[31];  // instruction file, 30 characters
  std::uint8_t TaIp;          // IP phone-alarm module
  std::uint8_t Inutilise2[5271];
};
#pragma pack(pop)

static_assert(sizeof(TEntreeAlarme) == 8);
static_assert(sizeof(TParamAlarme) == 7331);
static_assert(offsetof(TParamAlarme, IdAlarme) == 4);
static_assert(offsetof(TParamAlarme, Libelle) == 8);
static_assert(offsetof(TParamAlarme, PlanningActif) == 39);
static_assert(offsetof(TParamAlarme, SurAlarmeMvt) == 711);
static_assert(offsetof(TParamAlarme, SurAlarmeIo) == 717);
static_assert(offsetof(TParamAlarme, CamGeneral) == 718);
static_assert(offsetof(TParamAlarme, CamerasListe) == 719);
static_assert(offsetof(TParamAlarme, IoGeneral) == 1119);
static_assert(offsetof(TParamAlarme, EntreesListe) == 1120);
static_assert(offsetof(TParamAlarme, EnvoiMail) == 1920);
static_assert(offsetof(TParamAlarme, EnvoiFtp) == 1929);
static_assert(offsetof(TParamAlarme, DestGeneral) == 1930);
static_assert(offsetof(TParamAlarme, DestinatairesListe) == 1931);
static_assert(offsetof(TParamAlarme, NbCamerasListe) == 2011);
static_assert(offsetof(TParamAlarme, NbEntreesListe) == 2015);
static_assert(offsetof(TParamAlarme, NbDestinatairesListe) == 2019);
static_assert(offsetof(TParamAlarme, MsgHpPc) == 2025);
static_assert(offsetof(TParamAlarme, Consigne) == 2026);
static_assert(offsetof(TParamAlarme, SurAlarmeSysteme) == 2027);
static_assert(offsetof(TParamAlarme, FichierConsignes) == 2028);
static_assert(offsetof(TParamAlarme, TaIp) == 2059);
static_assert(offsetof(TParamAlarme, Inutilise2) == 2060);

inline constexpr int kNbMaxAlarmes = 100;
inline constexpr int kNbMaxCamerasAlarme = 100;
inline constexpr int kNbMaxEntreesAlarme = 100;
inline constexpr int kNbMaxDestinatairesAlarme = 20;

// The alarms table: the records as their file holds them, their count and the descriptor of the
// file, which points into this object. One object, TableAlarmes; a test starts from a fresh
// one (RemetANeuf(TableAlarmes)). Main thread.
struct TTableAlarmes {
  TParamAlarme ParamAlarmes[kNbMaxAlarmes] = {};
  std::int32_t NbAlarmes = 0;
  TTypeEnregistrement TypeAlarmes;

  TTableAlarmes();
  TTableAlarmes(const TTableAlarmes&) = delete;
  TTableAlarmes& operator=(const TTableAlarmes&) = delete;
};
extern TTableAlarmes TableAlarmes;

bool ChargeParametresAlarmes();
bool SauveParametresAlarmes();
// Load-time repair: a rule that applies to every camera (device, recipient) keeps no listed
// camera ids (device inputs, recipient ids); the counts stay as they are. Sets ConfigModifiee
// and returns true when it changed something.
bool ControleAlarme(int index);
void TriAlarmes();
int IndexAlarme(std::uint32_t id);
std::int32_t MaxIdAlarmes();
// Fills record index (the caller passes NbAlarmes, then increments it) for a new rule:
// zeroed, id = largest id + 1, label "ALARME <n>" with the first n from 1 that no rule label
// uses (without regard to ASCII case). Returns the id, 0 for an index outside the table.
std::int32_t InitNouvelleAlarme(int index);
