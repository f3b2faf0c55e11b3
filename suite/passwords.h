// Scrambling of user passwords. The 21-byte password field of a user record holds the
// scrambled form; the settings program and the viewer share this one table, so a record
// written by one is read by the other. The table must never change once records exist.
#pragma once

#include <cstdint>

inline constexpr int kTailleChampMotDePasse = 21;
extern const std::uint8_t TableMotDePasse[kTailleChampMotDePasse];

// Both read 21 bytes of source and write 21 bytes of destination (which may be the source);
// byte 20 of the result is always 0.
void ChiffreMotDePasse(const char* source, char* destination);
void DechiffreMotDePasse(const char* source, char* destination);
