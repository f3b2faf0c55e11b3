// Motion-JPEG live pictures: the motion-JPEG route of the live decoding thread in the ordinary
// display mode. Each call takes one picture out of those waiting, skipping pictures when the
// viewer lags behind or when many tiles share the screen (the fluidity setting), decodes it at
// one of 1/1, 1/2, 1/4 or 1/8 of its size, the scale fitted to the tile, and shows it in the
// channel's tile through the main thread (tiles 0..15), or publishes it as a decoded picture
// at half size (the preview channel 16). In DirectX mode it does nothing.
//
// The start-up gives TraiteImageMJPEG to the decoding threads (TModulesDecodage), with the
// viewer-wide values of the display and the redraw of the windows that show the channel
// besides its tile.
// The per-channel counts below are touched only by the channel's own decoding thread.
#pragma once

#include <cstdint>

class TH_DecodeClient;
struct EnvironnementAffichage;
struct TModeleSites;

// Scale divisor (1, 2, 4 or 8) of a picture H x W (0: unknown) for a tile picture h x w at the
// quality 1..4; plein: the zoom window follows the tile or real size is on (quality 4 only).
int EchelleMJPEG(int qualite, int H, int W, int h, int w, bool plein);

// Pictures to skip (0 or 1) before the one taken, and the rate worked out (pictures per
// second, -1 when not worked out): skip when the transport's or the work buffer's fill passes
// twice the last picture size (150,000 before any), else take when fewer tiles than the
// fluidity's tile threshold, else when the rate is under the fluidity's rate threshold;
// fluidity 5 always takes.
int SautMJPEG(int fluidite, int nbTuiles, std::int32_t remplissageReception,
              std::int32_t remplissageTravail, std::int32_t derniereTaille, std::int32_t nbImages,
              std::int64_t msEcoulees, std::int32_t& cadence);

// Scans a buffer for the picture to take after spending `saut` picture starts (FF D8 FF):
// 1 with its start s and the offset e of its end marker FF D9, 0 when a start has no end yet,
// -1 when there is no start to take. nbDebuts: picture starts seen.
int ScanneMJPEG(const std::uint8_t* tampon, std::int32_t longueur, int saut, std::int32_t& s,
                std::int32_t& e, std::int32_t& nbDebuts);

// The routine of the decoding thread (RoutineMJPEG contract, th_decode_client.h) on the
// thread's own channel set, with the site model whose tile count sets the fluidity and the
// viewer-wide values of the display (the modes, the quality and fluidity, the zoom window).
std::int32_t TraiteImageMJPEG(TModeleSites& sites, TH_DecodeClient& thread,
                              const std::uint8_t* tampon, std::int32_t longueur,
                              std::uint8_t* image, std::int32_t& longueurImage,
                              std::int32_t& consomme, std::int32_t capacite,
                              const EnvironnementAffichage& env);

// Scale chosen for the last picture of a channel (tests and statistics).
int DerniereEchelleMJPEG(int voie);
