/*
 * Keeps the one EtatProgramme object and decides whether a start-up may hold the installation.
 * PrendInstallation tries the lock file; when another process has it, the holder's note is parsed
 * to learn its user and its bus folder, and a holder of the same user is sent the focus message.
 * On the program's own bus this needs EnregistreMessageFocus to have run first. The lock lives in
 * a file-level pointer until LibereInstallation or an attempt that does not succeed drops it.
 */
#include "settings/window/program_state.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/locks/holder_lock.h"
#include "platform/msgbus/msgbus.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"

TEtatProgramme EtatProgramme;

// Blocks the calling thread, so a wait on the main thread also holds back the window's events;
// zero or a negative value returns at once.
void Attente(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {
constexpr const char* kNomMessageFocus = "OrvaleKp9WM_ZOROVIDI_GETFOCUS";
}  // namespace

std::uint32_t EnregistreMessageFocus() {
  EtatProgramme.MsgZorovidiGetFocus = plat::msg::RegisterWindowMessage(kNomMessageFocus);
  return EtatProgramme.MsgZorovidiGetFocus;
}

int DiffuseMessageFocus() {
  // An id of 0 means that nothing was registered yet: nothing is posted and no window is counted.
  if (EtatProgramme.MsgZorovidiGetFocus == 0) return 0;
  return plat::msg::BroadcastMessage(EtatProgramme.MsgZorovidiGetFocus, 0, 0);
}

namespace {

std::unique_ptr<plat::HolderLock> VerrouInstallation;

// "fin" comes last so that LitTenant can tell a whole note from one still being written.
std::string NoteTenant() {
  return "pid=" + std::to_string(getpid()) + "\nuid=" + std::to_string(geteuid()) +
         "\nbus=" + plat::msg::BusDir() + "\nfin\n";
}

// False until the holder's note is whole (it writes it just after taking the lock).
bool LitTenant(const std::string& note, TTenantInstallation& tenant) {
  std::istringstream lignes(note);
  TTenantInstallation t;
  bool pid = false, uid = false, bus = false;
  for (std::string l; std::getline(lignes, l);) {
    try {
      if (l.rfind("pid=", 0) == 0) {
        // std::stol throws on text without a leading number and on a value out of range; the catch
        // below then reports the note as unreadable.
        t.Pid = std::stol(l.substr(4));
        pid = true;
      } else if (l.rfind("uid=", 0) == 0) {
        t.Uid = std::stol(l.substr(4));
        uid = true;
      } else if (l.rfind("bus=", 0) == 0) {
        t.Bus = l.substr(4);
        bus = true;
      } else if (l == "fin") {
        // The caller's tenant is written only once the three keys and "fin" were found, so a false
        // result leaves it as it was.
        if (!(pid && uid && bus)) return false;
        tenant = t;
        return true;
      }
    } catch (const std::exception&) {
      return false;
    }
  }
  return false;
}

}  // namespace

std::string CheminVerrouInstallation() {
  return plat::paths::ProgramDir() + "Zorovidi.lock";
}

TPriseInstallation PrendInstallation(TTenantInstallation& tenant, int& erreur) {
  erreur = 0;
  // A start-up that ended early left its lock to the process; a new one starts afresh.
  VerrouInstallation.reset();
  VerrouInstallation = std::make_unique<plat::HolderLock>(CheminVerrouInstallation());
  const auto limite = std::chrono::steady_clock::now() +
                      std::chrono::milliseconds(EtatProgramme.DelaisZorovidi.AttenteTenant);
  bool connu = false;
  for (;;) {
    switch (VerrouInstallation->TryTake(NoteTenant())) {
      case plat::HolderLock::Result::Taken:
        return TPriseInstallation::Prise;
      case plat::HolderLock::Result::Failed:
        erreur = VerrouInstallation->Error();
        VerrouInstallation.reset();
        return TPriseInstallation::Impossible;
      case plat::HolderLock::Result::HeldByAnother:
        break;
    }
    // Each turn tries the lock again before reading, so a holder that ends during the wait lets
    // this program take the installation.
    connu = LitTenant(VerrouInstallation->ReadNote(), tenant);
    if (connu || std::chrono::steady_clock::now() >= limite) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  VerrouInstallation.reset();
  // With no whole note the user is unknown: Uid goes back to -1, and TexteInstallationOccupee then
  // gives the text without a name.
  if (!connu) {
    tenant = TTenantInstallation{};
    return TPriseInstallation::AutreUtilisateur;
  }
  if (tenant.Uid != static_cast<long>(geteuid())) return TPriseInstallation::AutreUtilisateur;
  // The first program may listen on another bus folder (another runtime folder): the message
  // goes there, under the id that folder gives the name. A folder that is not this user's own
  // safe folder receives nothing.
  if (tenant.Bus.empty() || tenant.Bus == plat::msg::BusDir()) {
    DiffuseMessageFocus();
  } else if (const std::uint32_t id =
                 plat::msg::RegisterWindowMessageIn(tenant.Bus, kNomMessageFocus);
             id != 0) {
    plat::msg::BroadcastMessageIn(tenant.Bus, id, 0, 0);
  }
  return TPriseInstallation::AutreAppele;
}

void LibereInstallation() {
  VerrouInstallation.reset();
}

std::string TexteInstallationOccupee(const TTenantInstallation& tenant) {
  std::string qui;
  if (tenant.Uid >= 0) {
    // getpwuid returns storage that a later call may overwrite, so the name is copied at once. A
    // user id without an account is shown as its number.
    if (const passwd* pw = getpwuid(static_cast<uid_t>(tenant.Uid)); pw != nullptr) {
      qui = pw->pw_name;
    } else {
      qui = std::to_string(tenant.Uid);
    }
  }
  if (qui.empty()) {
    return "Zorovidi est d\xE9j\xE0 ouvert sur cette installation par un autre utilisateur; "
           "Zorovidi is already open on this installation by another user";
  }
  return plat::text::Format(
      "Zorovidi est d\xE9j\xE0 ouvert sur cette installation par l'utilisateur %s; "
      "Zorovidi is already open on this installation by user %s",
      qui.c_str(), qui.c_str());
}
