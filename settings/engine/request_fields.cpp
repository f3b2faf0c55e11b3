/*
 * Prepares and checks the text that goes into camera requests: one function percent-encodes a
 * value, and the controller refuses a set of values when one holds a line end, remembering in an
 * atomic flag that the refusal was reported.
 */
#include "settings/engine/request_fields.h"

#include <cstdio>

#include "suite/traces.h"

std::string EncodePourcent(std::string_view texte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(texte.size() * 3);
  for (const char c : texte) {
    const auto o = static_cast<unsigned char>(c);
    const bool libre = (o >= 'A' && o <= 'Z') || (o >= 'a' && o <= 'z') || (o >= '0' && o <= '9') ||
                       o == '-' || o == '.' || o == '_' || o == '~';
    if (libre) {
      r += c;
    } else {
      // The two digits are the high and low halves of the byte: 0xE9 gives 14 and 9, so %E9.
      r += '%';
      r += kHex[o >> 4];
      r += kHex[o & 15];
    }
  }
  return r;
}

bool SansFinDeLigne(std::string_view texte) {
  return texte.find_first_of("\r\n") == std::string_view::npos;
}

bool TControleRequetes::Accepte(const char* nomCamera,
                                std::initializer_list<TChampRequete> champs) {
  for (const TChampRequete& champ : champs) {
    if (SansFinDeLigne(champ.Valeur)) continue;
    // exchange returns the old flag, so of several threads refusing at once just one writes the
    // trace.
    if (!refusSignale_.exchange(true)) {
      char ligne[160];
      std::snprintf(ligne, sizeof ligne,
                    "Requ\xEAte non envoy\xE9"
                    "e \xE0 la cam\xE9ra %.30s : retour \xE0 la ligne dans le champ %s",
                    nomCamera != nullptr ? nomCamera : "", champ.Nom);
      EcritTrace(ligne);
    }
    return false;
  }
  refusSignale_ = false;
  return true;
}
