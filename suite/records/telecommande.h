// The scheduled-output rule: a weekly schedule of quarter-hours and
// a list of device outputs, each stable or pulse, that the recording service drives during
// the scheduled quarter-hours. Up to 100 rules in "telecommandes_v1.dat", sorted by label.
#pragma once

#include <cstddef>
#include <cstdint>

#include "suite/records/page_rules.h"
#include "suite/records/record_file.h"

inline constexpr int kNbMaxTelecommandes = 100;
inline constexpr int kNbMaxSortiesTelecommande = 132;
inline constexpr int kNbJoursSorties = 7;  // Monday .. Saturday, then Sunday and holidays
inline constexpr int kNbQuartsSorties = 96;
inline constexpr std::int32_t kDureeImpulsionMin = 2;  // seconds
inline constexpr std::int32_t kDureeImpulsionMax = 250;

#pragma pack(push, 1)
// One output of a device (the layout of a map command icon, whose position stays zero here).
struct TSortieTelecommande {
  std::uint8_t Inutilise1[8];
  std::uint32_t IdPeripherique;
  std::int32_t NumeroSortie;    // from 1
  std::uint8_t Stable;          // 1 = stable, 0 = pulse
  std::int32_t DureeImpulsion;  // seconds, 2..250; 0 for a stable output
  std::uint8_t Inutilise2[20];
};

struct TParamTelecommande {
  std::uint8_t Reserve[4];  // written back as loaded
  std::uint32_t IdTelecommande;
  char Libelle[21];  // at most 20 characters
  // Row d = day, column q = quarter-hour of the day; non-zero = outputs driven.
  std::uint8_t Planning[kNbJoursSorties][kNbQuartsSorties];
  std::int32_t NbSorties;  // 0..132, list packed
  TSortieTelecommande Sorties[kNbMaxSortiesTelecommande];
  std::uint8_t Inutilise[5000];
};
#pragma pack(pop)

static_assert(sizeof(TSortieTelecommande) == 41);
static_assert(offsetof(TSortieTelecommande, IdPeripherique) == 8);
static_assert(offsetof(TSortieTelecommande, NumeroSortie) == 12);
static_assert(offsetof(TSortieTelecommande, Stable) == 16);
static_assert(offsetof(TSortieTelecommande, DureeImpulsion) == 17);
static_assert(sizeof(TParamTelecommande) == 11117);
static_assert(offsetof(TParamTelecommande, IdTelecommande) == 4);
static_assert(offsetof(TParamTelecommande, Libelle) == 8);
static_assert(offsetof(TParamTelecommande, Planning) == 29);
static_assert(offsetof(TParamTelecommande, NbSorties) == 701);
static_assert(offsetof(TParamTelecommande, Sorties) == 705);
static_assert(offsetof(TParamTelecommande, Inutilise) == 6117);

// The remote controls table: the records as their file holds them, their count and the descriptor
// of the file, which points into this object. One object, TableTelecommandes; a test starts from a
// fresh one (RemetANeuf(TableTelecommandes)). Main thread.
struct TTableTelecommandes {
  TParamTelecommande ParamTelecommandes[kNbMaxTelecommandes] = {};
  std::int32_t NbTelecommandes = 0;
  TTypeEnregistrement TypeTelecommandes;

  TTableTelecommandes();
  TTableTelecommandes(const TTableTelecommandes&) = delete;
  TTableTelecommandes& operator=(const TTableTelecommandes&) = delete;
};
extern TTableTelecommandes TableTelecommandes;

bool ChargeParametresTelecommandes();
bool SauveParametresTelecommandes();
bool ControleTelecommande(int index);  // changes nothing
void TriTelecommandes();
int IndexTelecommande(std::uint32_t id);
std::int32_t MaxIdTelecommandes();
// Sets the id and the first free default label of record index (the caller passes
// NbTelecommandes and increments it afterwards); every other field keeps the zero of the
// free place. Returns the id.
std::int32_t InitNouvelleTelecommande(int index);

// The page's output list rules, on its working copy of a rule (a stored count out of range
// is taken within 0..132).
enum class TAjoutSortie : std::uint8_t {
  Ajoutee,
  ListePleine,  // 132 outputs already: "Nombre maximum d'\xE9l\xE9ments atteint", caption "Limite"
  Doublon,      // this output of this device is already listed: "Cette sortie existe d\xE9j\xE0
                // dans la liste", caption "doublon"
  Absente,      // the output to change is not in the list (no box)
};
// Whether the output dialog may open at all (ListePleine refuses it).
TVerdict<TAjoutSortie> ControleAjoutSortie(const TParamTelecommande& telecommande);
// Appends an output after the used ones and counts it, or refuses as above. A stable output
// is stored with duration 0; a pulse duration is brought into 2..250.
TVerdict<TAjoutSortie> AjouteSortieTelecommande(TParamTelecommande& telecommande,
                                                std::uint32_t idPeripherique,
                                                std::int32_t numeroSortie, bool stable,
                                                std::int32_t dureeImpulsion);
// Changes listed output index (0 .. count - 1); refused as a duplicate when another listed
// output is that output of that device. Ajoutee means changed; an index outside the list
// changes nothing (Absente).
TVerdict<TAjoutSortie> ModifieSortieTelecommande(TParamTelecommande& telecommande, int index,
                                                 std::uint32_t idPeripherique,
                                                 std::int32_t numeroSortie, bool stable,
                                                 std::int32_t dureeImpulsion);
// Takes listed output index out: the following outputs move up, the place the last one left
// is cleared, the count decreases. False when index is not a listed output.
bool RetireSortieTelecommande(TParamTelecommande& telecommande, int index);
