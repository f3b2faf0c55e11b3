// The live threads the start-up makes, by kind, in one object, `ThreadsDirect`: the transport
// and decoding threads of the 17 channels, the display threads of the 16 tiles, the sound
// transport threads and the talk-back thread. The start-up's factories fill a slot when they
// make its thread and empty it before they delete it; an empty slot is a thread not made (or
// already gone). The decoding threads and the motion JPEG route read the transport thread of
// their channel here, under the channel's lock, to take or reset what it collected.
#pragma once

#include "viewer/core/site_model.h"

class TH_TransportClient;
class TH_TranspClientSon;
class TH_DecodeClient;
class Th_VisuAff;
class Th_Parler;

struct TThreadsDirect {
  TH_TransportClient* ThTransport[kNbVoies] = {};
  TH_DecodeClient* ThDecode[kNbVoies] = {};
  Th_VisuAff* ThVisu[kNbTuilesMax] = {};  // indexed by channel 0..15
  TH_TranspClientSon* ThTranspClientSon[16] = {};
  Th_Parler* ThParler = nullptr;
};
extern TThreadsDirect ThreadsDirect;
