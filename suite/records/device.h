// The input/output device record: an IP relay/input box, the I/O of a camera, an access
// terminal, a projector or a thermal camera, with its addresses, its input and output counts
// and, for every input, a normal state, a sound file and a text message played on alarm.
// Up to 100 records in "peripheriques_v2.dat", sorted by label. Inputs are numbered from 1;
// input n uses place n - 1 of the per-input tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "suite/records/record_file.h"

inline constexpr int kNbMaxPeripheriques = 100;
inline constexpr int kNbMaxEntreesPeripherique = 136;
inline constexpr std::size_t kLongueurMsgAudioEntree = 30;
inline constexpr std::size_t kLongueurMsgTexteEntree = 80;

#pragma pack(push, 1)
struct TEntreePeripherique {
  std::int32_t EtatNormal;  // normal state of the input, 0 or 1
  std::uint8_t Inutilise[20];
};

struct TParamPeripherique {
  std::uint8_t Reserve[4];  // written back as loaded
  std::uint32_t IdPeripherique;
  char Libelle[31];     // at most 20 characters
  std::int32_t Modele;  // index in ModelesPeripheriques
  char AdresseIp[40];   // the router's address for a remote device
  TEntreePeripherique Entrees[kNbMaxEntreesPeripherique];
  char MsgAudioEntrees[kNbMaxEntreesPeripherique][31];  // sound file of each input's alarm
  char MsgTexteEntrees[kNbMaxEntreesPeripherique][81];  // text message of each input's alarm
  std::uint8_t Inutilise1[4216];
  std::int32_t NbEntrees;
  std::int32_t NbSorties;
  std::uint32_t IdCamera;  // camera whose I/O this device is, 0 = none
  std::int32_t PortHttp;
  std::uint8_t Distant;     // behind a router
  char AdresseIpLan[40];    // local address of a remote device
  std::int32_t SeuilTemp1;  // temperature thresholds in degrees
  std::int32_t SeuilTemp2;
  std::uint8_t Inutilise2[4943];
};
#pragma pack(pop)

static_assert(sizeof(TEntreePeripherique) == 24);
static_assert(sizeof(TParamPeripherique) == 27803);
static_assert(offsetof(TParamPeripherique, IdPeripherique) == 4);
static_assert(offsetof(TParamPeripherique, Libelle) == 8);
static_assert(offsetof(TParamPeripherique, Modele) == 39);
static_assert(offsetof(TParamPeripherique, AdresseIp) == 43);
static_assert(offsetof(TParamPeripherique, Entrees) == 83);
static_assert(offsetof(TParamPeripherique, MsgAudioEntrees) == 3347);
static_assert(offsetof(TParamPeripherique, MsgTexteEntrees) == 7563);
static_assert(offsetof(TParamPeripherique, Inutilise1) == 18579);
static_assert(offsetof(TParamPeripherique, NbEntrees) == 22795);
static_assert(offsetof(TParamPeripherique, NbSorties) == 22799);
static_assert(offsetof(TParamPeripherique, IdCamera) == 22803);
static_assert(offsetof(TParamPeripherique, PortHttp) == 22807);
static_assert(offsetof(TParamPeripherique, Distant) == 22811);
static_assert(offsetof(TParamPeripherique, AdresseIpLan) == 22812);
static_assert(offsetof(TParamPeripherique, SeuilTemp1) == 22852);
static_assert(offsetof(TParamPeripherique, SeuilTemp2) == 22856);
static_assert(offsetof(TParamPeripherique, Inutilise2) == 22860);

// A device model as the device page offers it (index stored in TParamPeripherique::Modele).
struct TModelePeripherique {
  const char* Nom;
  std::int32_t EntreesMin, EntreesMax, EntreesPas;
  std::int32_t SortiesMin, SortiesMax, SortiesPas;
};
inline constexpr int kNbModelesPeripheriques = 10;
extern const TModelePeripherique ModelesPeripheriques[kNbModelesPeripheriques];

// About 2.8 MB: a global table, never copied whole.
// The devices table: the records as their file holds them, their count and the descriptor of the
// file, which points into this object. One object, TablePeripheriques; a test starts from a fresh
// one (RemetANeuf(TablePeripheriques)). Main thread.
struct TTablePeripheriques {
  TParamPeripherique ParamPeripheriques[kNbMaxPeripheriques] = {};
  std::int32_t NbPeripheriques = 0;
  TTypeEnregistrement TypePeripheriques;

  TTablePeripheriques();
  TTablePeripheriques(const TTablePeripheriques&) = delete;
  TTablePeripheriques& operator=(const TTablePeripheriques&) = delete;
};
extern TTablePeripheriques TablePeripheriques;

bool ChargeParametresPeripheriques();
bool SauveParametresPeripheriques();
// Load-time repair: an HTTP port of 0 becomes 80.
bool ControlePeripherique(int index);
void TriPeripheriques();
int IndexPeripherique(std::uint32_t id);
std::int32_t MaxIdPeripheriques();
// Fills record index (the caller passes NbPeripheriques) for a new device: zeroed, id =
// largest id + 1, label "PERIPH <n>" with the first n from 1 that no device label uses
// (without regard to ASCII case), 8 inputs, 8 outputs, HTTP port 80, normal state 1 on every
// input. Returns its id, 0 for an index outside the table.
std::int32_t InitNouveauPeripherique(int index);

// Stores what the device page holds for input entree (1..136; others do nothing): normal
// state, sound file cut to 30 characters and text message cut to 80.
void StockeEntreePeripherique(TParamPeripherique& peripherique, int entree, std::int32_t etatNormal,
                              std::string_view msgAudio, std::string_view msgTexte);

// After the device page stored device index: every camera whose external alarm comes from
// that device takes the device's address (40 characters) and, for its input number
// (1..136), whether the input's normal state is non-zero as its "alarm when the contact
// closes" flag.
void ReporteEntreesCameras(int index);
