// The alarm recipient record: e-mail address, phone number, network notification, device
// output, camera preset and predefined monitoring screen. Up to 100 records in
// "destinataires_v1.dat", sorted by label; alarm rules name recipients by id.
#pragma once

#include <cstddef>
#include <cstdint>

#include "suite/records/record_file.h"

#pragma pack(push, 1)
struct TParamDestinataire {
  std::uint8_t Reserve[4];  // written back as loaded
  std::uint32_t IdDestinataire;
  char Libelle[31];             // 20 characters
  char Email[101];              // 100
  char Telephone[51];           // 50
  char IpNotif[40];             // network notification address, 39
  std::int32_t PortNotif;       // 1..65535
  std::int32_t ProtocoleNotif;  // 0 TCP/IP, 1 UDP
  char MsgNotif[101];           // 100
  std::uint32_t PeriphSortie;   // device of the output to drive, 0 = none
  std::int32_t NoSortie;
  std::int32_t EtatSortie;        // 0 or 1
  std::int32_t DureeSortie;       // seconds, 2..255
  std::uint32_t CameraPreset;     // camera sent to a preset, 0 = none
  std::int32_t NoPreset;          // list index 0..15
  std::int32_t DureePreset;       // seconds on the preset, 5..3600
  std::uint8_t SortieStable;      // 1 stable, 0 pulse
  std::uint32_t EcranMonitoring;  // predefined screen id, 0 = none
  std::uint8_t Inutilise[4995];
};
#pragma pack(pop)

static_assert(sizeof(TParamDestinataire) == 5368);
static_assert(offsetof(TParamDestinataire, IdDestinataire) == 4);
static_assert(offsetof(TParamDestinataire, Libelle) == 8);
static_assert(offsetof(TParamDestinataire, Email) == 39);
static_assert(offsetof(TParamDestinataire, Telephone) == 140);
static_assert(offsetof(TParamDestinataire, IpNotif) == 191);
static_assert(offsetof(TParamDestinataire, PortNotif) == 231);
static_assert(offsetof(TParamDestinataire, ProtocoleNotif) == 235);
static_assert(offsetof(TParamDestinataire, MsgNotif) == 239);
static_assert(offsetof(TParamDestinataire, PeriphSortie) == 340);
static_assert(offsetof(TParamDestinataire, NoSortie) == 344);
static_assert(offsetof(TParamDestinataire, EtatSortie) == 348);
static_assert(offsetof(TParamDestinataire, DureeSortie) == 352);
static_assert(offsetof(TParamDestinataire, CameraPreset) == 356);
static_assert(offsetof(TParamDestinataire, NoPreset) == 360);
static_assert(offsetof(TParamDestinataire, DureePreset) == 364);
static_assert(offsetof(TParamDestinataire, SortieStable) == 368);
static_assert(offsetof(TParamDestinataire, EcranMonitoring) == 369);
static_assert(offsetof(TParamDestinataire, Inutilise) == 373);

inline constexpr int kNbMaxDestinataires = 100;

// The recipients table: the records as their file holds them, their count and the descriptor of the
// file, which points into this object. One object, TableDestinataires; a test starts from a fresh
// one (RemetANeuf(TableDestinataires)). Main thread.
struct TTableDestinataires {
  TParamDestinataire ParamDestinataires[kNbMaxDestinataires] = {};
  std::int32_t NbDestinataires = 0;
  TTypeEnregistrement TypeDestinataires;

  TTableDestinataires();
  TTableDestinataires(const TTableDestinataires&) = delete;
  TTableDestinataires& operator=(const TTableDestinataires&) = delete;
};
extern TTableDestinataires TableDestinataires;

bool ChargeParametresDestinataires();
bool SauveParametresDestinataires();
// Load-time repair: notification port, output duration and preset duration brought into
// range. Sets ConfigModifiee and returns true when it changed something.
bool ControleDestinataire(int index);
void TriDestinataires();
int IndexDestinataire(std::uint32_t id);
std::int32_t MaxIdDestinataires();
// Fills record index (the caller passes NbDestinataires, then increments it) for a new
// recipient: zeroed, id = largest id + 1, label "DEST <n>" with the first n from 1 that no
// recipient label uses (without regard to ASCII case), port 1, output duration 2, preset
// duration 5. Returns the id, 0 for an index outside the table.
std::int32_t InitNouveauDestinataire(int index);
