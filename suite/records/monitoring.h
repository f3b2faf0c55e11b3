// The monitoring record: a short header and up to 100 predefined screens. A predefined
// screen is a named mosaic: a layout code and 16 cells, each showing one camera of a
// recorder or one map. Exactly one record, in "monitorings_v1.dat"; its screens are kept
// sorted by label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "suite/records/record_file.h"

inline constexpr int kNbMaxMonitorings = 1;
inline constexpr int kNbMaxEcrans = 100;
inline constexpr int kNbCellulesEcran = 16;
inline constexpr int kNbDispositionsEcran = 13;  // layout codes 0..12
inline constexpr std::size_t kLongueurLibelleEcran = 20;

#pragma pack(push, 1)
// A cell shows a camera (recorder id and camera id) or a map, never both; all 0 = empty.
struct TCelluleEcran {
  std::uint32_t IdEnregistreur;
  std::uint32_t IdCamera;
  std::uint32_t IdPlan;
  std::uint8_t Inutilise[20];
};

struct TParamEcran {
  char Libelle[31];                          // at most 20 characters
  std::int32_t Disposition;                  // layout code 0..12 of the viewer's mosaic
  TCelluleEcran Cellules[kNbCellulesEcran];  // in tile order
  std::uint32_t IdEcran;                     // > 0, unique among the screens
  std::uint8_t Inutilise[508];
};

struct TParamMonitoring {
  std::uint8_t Reserve[4];  // written back as loaded
  std::uint32_t IdMonitoring;
  std::int32_t NbEcrans;  // 0..100, screens packed from the first
  std::uint8_t Inutilise1[1];
  std::int32_t Reglage;  // edited by no page; 5..300, default 10
  std::uint8_t Inutilise2[2];
  std::int32_t Port1;  // edited by no page; default 6000
  std::int32_t Port2;  // default 6001
  std::int32_t Port3;  // default 8001
  TParamEcran Ecrans[kNbMaxEcrans];
  std::uint8_t Inutilise3[5000];
};
#pragma pack(pop)

static_assert(sizeof(TCelluleEcran) == 32);
static_assert(offsetof(TCelluleEcran, IdCamera) == 4);
static_assert(offsetof(TCelluleEcran, IdPlan) == 8);
static_assert(sizeof(TParamEcran) == 1059);
static_assert(offsetof(TParamEcran, Disposition) == 31);
static_assert(offsetof(TParamEcran, Cellules) == 35);
static_assert(offsetof(TParamEcran, IdEcran) == 547);
static_assert(sizeof(TParamMonitoring) == 110931);
static_assert(offsetof(TParamMonitoring, IdMonitoring) == 4);
static_assert(offsetof(TParamMonitoring, NbEcrans) == 8);
static_assert(offsetof(TParamMonitoring, Reglage) == 13);
static_assert(offsetof(TParamMonitoring, Port1) == 19);
static_assert(offsetof(TParamMonitoring, Port2) == 23);
static_assert(offsetof(TParamMonitoring, Port3) == 27);
static_assert(offsetof(TParamMonitoring, Ecrans) == 31);
static_assert(offsetof(TParamMonitoring, Inutilise3) == 105931);

// The monitorings table: the records as their file holds them, their count and the descriptor of
// the file, which points into this object. One object, TableMonitorings; a test starts from a fresh
// one (RemetANeuf(TableMonitorings)). Main thread.
struct TTableMonitorings {
  TParamMonitoring ParamMonitorings[kNbMaxMonitorings] = {};
  std::int32_t NbMonitorings = 0;  // always 1 after loading
  TTypeEnregistrement TypeMonitorings;

  TTableMonitorings();
  TTableMonitorings(const TTableMonitorings&) = delete;
  TTableMonitorings& operator=(const TTableMonitorings&) = delete;
};
extern TTableMonitorings TableMonitorings;

// The loader always ends with one record: when the file holds none it creates the default.
bool ChargeParametresMonitoring();
bool SauveParametresMonitorings();
bool ControleMonitoring(int index);
int IndexMonitoring(std::uint32_t id);
std::int32_t MaxIdMonitorings();

// The screens of every monitoring record, 0 .. screen count - 1, sorted by label.
void TriEcrans();
// Screens of monitoring record 0 (an out-of-range stored count is taken as its bound).
int IndexEcran(std::uint32_t idEcran);
std::int32_t MaxIdEcrans();
// Fills screen ecran of monitoring record monitoring (the caller passes the screen count
// and increments it afterwards): zeroed, label "ECRAN <n>" with the first n from 1 that no
// label of the record's screens uses (without regard to ASCII case), layout 0, id = largest
// screen id + 1. Returns the new screen id, 0 for a place out of range.
std::int32_t InitNouvelEcran(int monitoring, int ecran);

// Tiles the viewer shows for a layout code (cells from that number on are not shown); 0
// for an unknown code.
int NbTuilesDisposition(std::int32_t disposition);
// The screen page's cell edits on its working copy of the 16 cells. A camera put into a
// cell leaves every other cell that showed it; a map put into a cell empties every other
// cell showing a map (a screen holds at most one map). Cells out of 0..15 do nothing.
void PlaceCameraCellule(TCelluleEcran (&cellules)[kNbCellulesEcran], int cellule,
                        std::uint32_t idEnregistreur, std::uint32_t idCamera);
void PlacePlanCellule(TCelluleEcran (&cellules)[kNbCellulesEcran], int cellule,
                      std::uint32_t idPlan);
// Empties a cell of the working copy (its three ids; its unread bytes stay).
void VideCellule(TCelluleEcran (&cellules)[kNbCellulesEcran], int cellule);
// The screen page's storing: the label cut to 20 characters, the layout code and the 16
// cells of the working copy (copied from the screen, so their unread bytes come back as
// they were). The caller sorts the screens (TriEcrans) when the label changed.
void StockeEcran(TParamEcran& ecran, std::string_view libelle, std::int32_t disposition,
                 const TCelluleEcran (&cellules)[kNbCellulesEcran]);
