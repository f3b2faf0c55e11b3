// Zone-mode alarm datagrams. In the multi-zone mode the recorders of the zone tell the viewer
// of motion, external alarms, camera faults and recording state with short UDP datagrams on
// the alarm port (UDPAl) instead of window messages. One datagram holds one or more items,
// each a keyword and ";"-ended fields:
//   "MVT;"   camera id                 motion on the camera
//   "ALEXT;" camera id, "OUI"/other    external alarm of the camera
//   "DEF;"   camera id, "OUI"/other    the camera is in fault or not
//   "ENREG;" camera id, "OUI"/other    the recorder records the camera or not
// The items are applied to the channel set and the site model the caller hands (the
// start-up's). An item concerns the tiles whose channel shows that camera id from that recorder:
// the channel's host must equal the datagram's sender address, so a recorder speaks only for its
// own cameras. Malformed items, unknown cameras and strangers change nothing.
//
// Main thread only. The channel fields are written with single stores, without the channel
// lock, and read by the display side on its next pass.
#pragma once

#include <cstdint>
#include <string>

#include "suite/requis.h"

class TJeuVoies;
struct TModeleSites;

// What the items do beyond the channel fields, given by the receiver's owner (the start-up).
struct TModulesAlarmesZones {
  // Shows a tile's indicator: mode 1 the motion indicator with the alarm colour.
  TRequis<void(int tuile, int mode)> MarqueAlarmeTuile;
  // Seconds clock of the motion time (the program's: HorlogeSecondesSysteme).
  TRequis<std::int32_t()> HorlogeSecondes;
};
// time(nullptr).
std::int32_t HorlogeSecondesSysteme();

// One datagram as the listener read it, with the sender's dotted address: fewer than 4 or
// more than 5,000 bytes are dropped, and so is any datagram while one is being processed.
void UDPAlDataAvailable(TJeuVoies& voies, TModeleSites& sites, const std::string& datagramme,
                        const std::string& expediteur, const TModulesAlarmesZones& modules);

// The items of a zero-ended text, in the order MVT, DEF, ALEXT, ENREG (the first occurrence
// of each keyword only).
void TraiteDatagrammeAlarme(TJeuVoies& voies, TModeleSites& sites, const char* texte,
                            const std::string& expediteur, const TModulesAlarmesZones& modules);
void TraiteDatagrammeMvt(TJeuVoies& voies, TModeleSites& sites, const char* texte,
                         const std::string& expediteur, const TModulesAlarmesZones& modules);
void TraiteDatagrammeDef(TJeuVoies& voies, TModeleSites& sites, const char* texte,
                         const std::string& expediteur);
void TraiteDatagrammeAlext(TJeuVoies& voies, TModeleSites& sites, const char* texte,
                           const std::string& expediteur, const TModulesAlarmesZones& modules);
void TraiteDatagrammeEnreg(TJeuVoies& voies, TModeleSites& sites, const char* texte,
                           const std::string& expediteur);
