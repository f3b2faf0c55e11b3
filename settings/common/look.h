// The operator programs' look file "redirorurazur.lck" as the settings program reads it.
#pragma once

#include <cstdint>
#include <string>

extern std::int32_t LookCouleurTitre;
extern std::int32_t LookCouleurFond;
extern std::string LookNom;
extern std::string LookLogo;
extern std::int32_t LookCouleurBandeau;
extern std::int32_t LookCouleurBoutonFrom;
extern std::int32_t LookCouleurBoutonTo;
extern std::int32_t LookCouleurBoutonSurvolFrom;
extern std::int32_t LookCouleurBoutonSurvolTo;
extern std::int32_t LookCouleurZorovidi;
extern std::int32_t LookCouleurZorovidiGroupes;

// Resets the Look values to their defaults, then reads the look file of the data folder
// when it exists.
void ChargeLookRedirorurazur();
