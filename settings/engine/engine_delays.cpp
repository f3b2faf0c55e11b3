/*
 * Defines the one shared object that holds the engine's delays.
 */
#include "settings/engine/engine_delays.h"

TDelaisMoteur DelaisMoteur;
