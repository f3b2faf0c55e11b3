// Operations that the configuration store and the camera engine call and that do nothing in
// the settings program: the local sound input and the shared-picture lock. The ones with a
// result return 0 (success), so that the caller goes on and calls the matching release.
// The local sound input thus never delivers a block, and the shared picture is written
// without a lock. (The history lock pair is the configuration store's own empty default.)
#pragma once

#include <cstdint>

std::int32_t RendBufferSonIn();
void InitSonIn(std::int32_t taille);
void TermineSonIn();
std::int32_t VerrouSonIn();
void LibereSonIn();
std::int32_t VerrouImagePartagee();
void LibereImagePartagee();
