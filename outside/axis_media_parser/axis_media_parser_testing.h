// Test controls of the media parser stand-in, process-wide. Tests use them to make the
// component unavailable, to shorten its time-outs, and to replace the camera by a script of
// samples with exact types and sizes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace amp::testing {

// When false, creating the component fails as for a component that is not registered.
void SetRegistered(bool registered);
// Longest wait for the session's handshake in Connect and Start (default 10,000 ms).
void SetOpenTimeout(int milliseconds);

struct ScriptedSample {
  std::int32_t type = 0;
  std::vector<std::uint8_t> bytes;
  bool foreignCookie = false;  // carries a cookie no connection holds
  bool pauseBefore = false;    // delivered only after Resume()
};
// While a script is set, components do not touch the network: Connect succeeds at once and
// each Start delivers the script in order on the component's thread, then idles until Stop.
void SetScript(std::vector<ScriptedSample> samples);
void ClearScript();
// Lets the scripts go on past their next pause.
void Resume();

// Observations.
int DeliveredSamples();      // samples delivered to a sink, every component together
int KeyPictureRequests();    // successful DemandeImageCle calls
int LiveComponents();        // components created and not yet released
std::string LastMediaURL();  // last URL put into any component
}  // namespace amp::testing
