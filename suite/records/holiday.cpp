/*
 * Holds the fixed table of public holidays, loads and saves it through the generic table
 * functions, and checks dates typed by the user before they are stored. Days are kept as an index
 * from 0 and months as a number from 1, so the checks add 1 to the day only.
 */
#include "suite/records/holiday.h"

#include "platform/text/format.h"

TTableFeries TableFeries;

TTableFeries::TTableFeries()
    : TypeFeries{
          .NomFichier = "feries_v1.dat",
          .Taille = sizeof(TParamFerie),
          .Capacite = kNbFeries,
          .Table = ParamFeries,
          .Nombre = nullptr,                             // fixed array, saved whole
          .OffsetId = offsetof(TParamFerie, JourFerie),  // no id: lookups make no sense here
          .NomChargeur = "ChargeParametresFeries",
          .NomSauveur = "SauveParametresFeries",
          .Controle = ControleFerie,
          .Cle = TCleTri::Aucune,
          .OffsetCle = 0,
          .TailleCle = 0,
          .TriPropre = nullptr,
          .IdPositifSeulement = false,
          .ErreursSousNom = false,
          .MessageException = nullptr,
          .SansEnregistrement = nullptr,
          .ApresEcriture = nullptr,
          .ErreurOuverture = 0,
      } {}

bool ChargeParametresFeries() {
  return ChargeTable(TableFeries.TypeFeries);
}
bool SauveParametresFeries() {
  return SauveTable(TableFeries.TypeFeries);
}

// Fills the descriptor's Controle slot; false reports that no record was changed.
bool ControleFerie(int /*index*/) {
  return false;
}

// A negative index is not refused. Index 28 in month 2 is day 29 and accepted, as no year is
// known; index 29 is refused. The 64-bit sum keeps the largest index from overflowing.
bool DateFerieIncorrecte(std::int32_t jourIndex, std::int32_t mois) {
  if (jourIndex < 0) return false;
  const std::int64_t jour = static_cast<std::int64_t>(jourIndex) + 1;
  if (mois == 2) return jour > 29;
  if (mois == 4 || mois == 6 || mois == 9 || mois == 11) return jour > 30;
  return false;
}

// Gathers one line per wrong date instead of stopping at the first. Index 30 in month 4 gives "31
// ", nomsMois[3] and ": date incorrecte".
TVerdictSaisie ControleDatesFeries(const TParamFerie (&saisie)[kNbFeries],
                                   const std::string (&nomsMois)[12]) {
  TVerdictSaisie verdict;
  for (const TParamFerie& ligne : saisie) {
    const std::int32_t jourIndex = ligne.JourFerie;
    const std::int32_t mois = ligne.MoisFerie;
    if (!DateFerieIncorrecte(jourIndex, mois)) continue;
    // Only months 2, 4, 6, 9 and 11 are ever refused, so the name is always there.
    verdict.Texte += plat::text::Format("%lld ", static_cast<long long>(jourIndex) + 1) +
                     nomsMois[mois - 1] + ": date incorrecte\r\n";
  }
  verdict.Resultat = verdict.Texte.empty();
  if (!verdict.Resultat) verdict.Titre = "Erreur";
  return verdict;
}
