// Public holidays: 20 entries of a day and a month, repeated every year, in "feries_v1.dat".
// The array is always used whole (no count); entry k is row k + 1 of the holiday page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "suite/records/page_rules.h"
#include "suite/records/record_file.h"

#pragma pack(push, 1)
struct TParamFerie {
  std::uint8_t Reserve[4];  // written back as loaded
  std::int32_t JourFerie;   // day list index 0..30 for days 1..31; -1 = no day chosen
  std::int32_t MoisFerie;   // 0 = empty choice, 1..12 = January..December; -1 = no choice
  std::uint8_t Inutilise[10];
};
#pragma pack(pop)

static_assert(sizeof(TParamFerie) == 22);
static_assert(offsetof(TParamFerie, JourFerie) == 4);
static_assert(offsetof(TParamFerie, MoisFerie) == 8);
static_assert(offsetof(TParamFerie, Inutilise) == 12);

inline constexpr int kNbFeries = 20;

// The holidays table: the records as their file holds them and the descriptor of the
// file, which points into this object. One object, TableFeries; a test starts from a fresh
// one (RemetANeuf(TableFeries)). Main thread.
struct TTableFeries {
  TParamFerie ParamFeries[kNbFeries] = {};
  TTypeEnregistrement TypeFeries;

  TTableFeries();
  TTableFeries(const TTableFeries&) = delete;
  TTableFeries& operator=(const TTableFeries&) = delete;
};
extern TTableFeries TableFeries;

bool ChargeParametresFeries();
// Always writes the 20 entries.
bool SauveParametresFeries();
// Load-time check of one entry; it changes nothing.
bool ControleFerie(int index);

// True when the day (list index, day = index + 1) does not exist in the month (1..12): more
// than 29 days in February, more than 30 in April, June, September or November. A row
// without a chosen day (index < 0) or with the empty month choice is never wrong.
bool DateFerieIncorrecte(std::int32_t jourIndex, std::int32_t mois);

// The holiday page's check before it stores its 20 rows (saisie[k] holds the list indexes
// row k + 1 would store): every row whose date does not exist adds the line "<day> <month
// name>: date incorrecte" and CR LF, in row order; any such line refuses the store with one
// box titled "Erreur". nomsMois: the names of January .. December from the language file.
TVerdictSaisie ControleDatesFeries(const TParamFerie (&saisie)[kNbFeries],
                                   const std::string (&nomsMois)[12]);
