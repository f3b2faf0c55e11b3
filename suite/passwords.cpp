#include "suite/passwords.h"

// Fixed once and for all: records already written by any program of the system depend on it.
const std::uint8_t TableMotDePasse[kTailleChampMotDePasse] = {
    0x5A, 0x13, 0xC7, 0x2E, 0x91, 0x4B, 0xE8, 0x06, 0x7D, 0xB2, 0x39,
    0xF4, 0x68, 0x1F, 0xA5, 0x52, 0xD9, 0x0C, 0x87, 0x3E, 0x00};

void ChiffreMotDePasse(const char* source, char* destination) {
  for (int i = 0; i < kTailleChampMotDePasse; ++i) {
    destination[i] = static_cast<char>(static_cast<std::uint8_t>(source[i]) + TableMotDePasse[i]);
  }
  destination[kTailleChampMotDePasse - 1] = 0;
}

void DechiffreMotDePasse(const char* source, char* destination) {
  for (int i = 0; i < kTailleChampMotDePasse; ++i) {
    destination[i] = static_cast<char>(static_cast<std::uint8_t>(source[i]) - TableMotDePasse[i]);
  }
  destination[kTailleChampMotDePasse - 1] = 0;
}
