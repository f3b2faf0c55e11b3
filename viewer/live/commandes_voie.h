// The queue of camera and output commands in the channel records (TVoie.Demande... and their
// values): the writers' side used by the windows and the joystick, the output command queue of
// the map buttons, and the taking side used by each channel's transport thread.
//
// One pending request of each kind per channel: a new request of a kind overwrites the pending
// one of that kind (values included). Writers set the values first and the flag last, under the
// channel lock; a lock that cannot be taken drops the request. Every command a channel holds is
// sent by that channel's own transport thread, to that channel's recorder, on a connection of
// its own, whether or not the channel shows live video.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "viewer/core/site_model.h"

class TJeuVoies;

// Writes a request into channel voie's record of the set under its lock: ecrit sets the values
// and then the flag. False (nothing written) for a channel outside 0..16 or a lock not taken.
bool FileCommande(TJeuVoies& voies, int voie, const std::function<void(TVoie&)>& ecrit);

// Device kinds of the output commands.
inline constexpr std::int32_t kGenreSortieCamera = 4;  // "CMD_IO"
inline constexpr std::int32_t kGenreSortieTov = 7;     // "CMD_TOV_IO"
inline constexpr std::int32_t kGenreSortieIsin = 8;    // "CMD_ISIN_IO"

// Queues one output command (map I/O buttons, push-button release) on a channel of the set.
// Kind 4, 7 or 8: on the first channel of the layout (the site model's tile count) that shows
// no map and holds that camera; any other kind (NetIO): on the first channel of the layout that
// shows no map. With no such channel the first channel past the layout is used (its camera id
// becomes idCamera), unless the layout has 16 tiles: the command is then dropped. State = 1
// when valeur is not 0. Returns the channel used, or -1 when the command was dropped.
std::int32_t DemandeCommandeSortie(TJeuVoies& voies, const TModeleSites& sites, const char* nom,
                                   std::int32_t sortie, std::int32_t valeur, std::int32_t genre,
                                   std::int32_t idCamera);

// What a transport thread takes from its channel on one pass, with where it goes.
struct TCommandesPrises {
  std::vector<std::string> Textes;  // in sending order
  std::string Hote;                 // TVoie.Hote of the channel (may be empty)
  std::int32_t Port = 0;            // TVoie.Port of the channel
};

// Takes (and clears) the pending commands of channel voie (0..15) of the set for one pass, each
// kind tested and cleared in one locked step: the output commands (NetIO, camera-hosted, ISIN, own
// device: at most one of each), then the camera commands (a move or else a stop; the patrol
// planning; then the first pending one of area, zoom in, zoom out, store preset, go to preset,
// recording on, recording off, motion display normal, hidden, shown). A command whose text is
// refused (a camera or device name that would break the request) is cleared and not sent.
TCommandesPrises PrendCommandesVoie(TJeuVoies& voies, int voie);
