// Camera stream library TovAxis: receives the H.264 stream of an Axis camera through the
// maker's media parser component and serves the coded bytes as a plain byte stream, in 100
// independent slots (0..99).
//
// One slot serves one connection at a time. TOVAXIS_ConnectionCamera runs the whole
// connection in the calling thread and returns when it ends; meanwhile another thread drains
// the stream with TOVAXIS_LectureBuffer, may call TOVAXIS_PleaseIFrame and TOVAXIS_Restart,
// and ends the connection with TOVAXIS_DeconnectionCamera (the connection call then returns
// within about 200 ms plus the component's stop). The stream is the concatenation of the
// component's video samples in arrival order, with the last configuration sample (the
// parameter sets) inserted again before every key picture.
#pragma once

#include <stdint.h>

#if defined(__GNUC__)
#define TOVAXIS_API __attribute__((visibility("default")))
#else
#define TOVAXIS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// 0; clears the connection cookie and the byte count of every slot.
TOVAXIS_API int32_t TOVAXIS_InitGeneral(void);
// 0; nothing else.
TOVAXIS_API int32_t TOVAXIS_FermetureGeneral(void);
// Runs a whole connection to camera number `camera` (below 1: 1) of `host` (at most its first
// 20 characters; "address[:port]"). 0 when it ended after TOVAXIS_DeconnectionCamera, -1 for a
// slot outside 0..99 or a failure (allocation, the component's calls), -2 when the component
// cannot be created.
TOVAXIS_API int32_t TOVAXIS_ConnectionCamera(int32_t slot, const char* host, const char* user,
                                             const char* password, int32_t camera);
// Asks the connection of the slot to end: -1 for a bad slot, else 0.
TOVAXIS_API int32_t TOVAXIS_DeconnectionCamera(int32_t slot);
// Copies at most `maximum` of the bytes held into `destination` and moves the rest to the
// front; returns the count copied (0 for a bad slot or when nothing is held).
TOVAXIS_API int32_t TOVAXIS_LectureBuffer(int32_t slot, void* destination, int32_t maximum);
// Asks the camera for a key picture while the slot's component runs: 0, else -1.
TOVAXIS_API int32_t TOVAXIS_PleaseIFrame(int32_t slot);
// Stops and starts the slot's component again while it runs: 0, else -1.
TOVAXIS_API int32_t TOVAXIS_Restart(int32_t slot);

#ifdef __cplusplus
}
#endif
