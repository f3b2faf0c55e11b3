/*
 * Defines the one shared thread table, which starts out empty.
 */
#include "settings/engine/engine_threads.h"

TThreadsMoteur ThreadsMoteur;
