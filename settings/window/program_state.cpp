#include "settings/window/program_state.h"

#include <chrono>
#include <thread>

#include "platform/msgbus/msgbus.h"

bool ModeLimitee = false;
std::uint32_t MsgZorovidiGetFocus = 0;
std::vector<std::string> ArgumentsLigneCommande;
TDelaisZorovidi DelaisZorovidi;

void Attente(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::uint32_t EnregistreMessageFocus() {
  MsgZorovidiGetFocus = plat::msg::RegisterWindowMessage("OrvaleKp9WM_ZOROVIDI_GETFOCUS");
  return MsgZorovidiGetFocus;
}

int DiffuseMessageFocus() {
  if (MsgZorovidiGetFocus == 0) return 0;
  return plat::msg::BroadcastMessage(MsgZorovidiGetFocus, 0, 0);
}
