/*
 * Provides stateless stubs that touch no buffer, lock or picture, in any call order.
 */
#include "settings/window/empty_operations.h"

std::int32_t RendBufferSonIn() {
  return 0;
}

void InitSonIn(std::int32_t) {}

void TermineSonIn() {}

std::int32_t VerrouSonIn() {
  return 0;
}

void LibereSonIn() {}

std::int32_t VerrouImagePartagee() {
  return 0;
}

void LibereImagePartagee() {}
