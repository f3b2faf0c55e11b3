#include "viewer/core/locks.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/locks/mutex.h"
#include "platform/locks/named_mutex.h"
#include "platform/locks/wait.h"
#include "platform/net/resolve.h"
#include "settings/common/history.h"
#include "settings/common/rotating_log.h"
#include "viewer/core/channel_events.h"
#include "viewer/core/playback_events.h"
#include "viewer/core/site_model.h"

std::atomic<std::uint32_t> AttenteVerrouVoie{2500};
std::atomic<std::uint32_t> AttenteVerrouJournal{2500};
std::atomic<std::uint32_t> AttenteVerrouGlobal{500};
std::atomic<std::uint32_t> AttenteVerrouDirectX{500};
std::atomic<std::uint32_t> AttenteVerrouParler{2500};

char AdresseLocale[21] = "";
char AdressesLocales[kNbMaxAdressesLocales][21] = {};
std::int32_t NbAdressesLocales = 0;

namespace {

// Absent (null) until created; written only by the start-up and its tail, while no other
// thread runs.
std::unique_ptr<plat::Mutex> VerrousVoies[kNbVerrousVoies];
std::unique_ptr<plat::NamedMutex> MutexJournal;
std::unique_ptr<plat::NamedMutex> SemaphoreViewer;
std::unique_ptr<plat::Mutex> MutexGlobal;
std::unique_ptr<plat::Mutex> MutexDirectX;
std::unique_ptr<plat::Mutex> MutexParler;

bool CreeMutex(std::unique_ptr<plat::Mutex>& m) {
  if (!m) m.reset(new (std::nothrow) plat::Mutex());
  return m != nullptr;
}

bool CreeMutexNomme(std::unique_ptr<plat::NamedMutex>& m, const char* nom) {
  if (m) return true;
  std::unique_ptr<plat::NamedMutex> cree(new (std::nothrow) plat::NamedMutex(nom));
  if (!cree || !cree->Valid()) return false;
  m = std::move(cree);
  return true;
}

// Signalled or abandoned: held. Time-out or failed wait: not held.
std::int32_t Attend(plat::Mutex* m, std::uint32_t attente) {
  if (m == nullptr) return -1;
  return plat::WaitTaken(m->Wait(attente)) ? 0 : -1;
}

void Libere(plat::Mutex* m) {
  if (m != nullptr) m->Release();
}

void CopieAdresse(char (&destination)[21], const std::string& source) {
  std::snprintf(destination, sizeof destination, "%.20s", source.c_str());
}

bool EstBouclage(const std::string& adresse) {
  return adresse.rfind("127.", 0) == 0;
}

// IPv4 addresses the host name resolves to, in the resolver's order.
std::vector<std::string> AdressesDuNomDHote() {
  std::vector<std::string> adresses;
  const std::string nom = plat::net::HostName();
  if (nom.empty()) return adresses;
  addrinfo indications{};
  indications.ai_family = AF_INET;
  indications.ai_socktype = SOCK_STREAM;  // one entry per address
  addrinfo* liste = nullptr;
  if (getaddrinfo(nom.c_str(), nullptr, &indications, &liste) != 0) return adresses;
  for (addrinfo* a = liste; a != nullptr; a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addr == nullptr) continue;
    const auto* sin = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
    adresses.push_back(plat::net::DottedIPv4(ntohl(sin->sin_addr.s_addr)));
  }
  freeaddrinfo(liste);
  return adresses;
}

}  // namespace

bool CreeVerrouVoie(int n) {
  if (n < 0 || n >= kNbVerrousVoies) return false;
  return CreeMutex(VerrousVoies[n]);
}

bool CreeVerrouJournal() {
  if (!CreeMutexNomme(MutexJournal, kNomVerrouJournal)) return false;
  DefinitVerrouHistorique(&VerrouJournal, &LibereJournal);
  return true;
}

bool CreeSemaphoreViewer() {
  return CreeMutexNomme(SemaphoreViewer, kNomSemaphoreViewer);
}

bool CreeVerrouGlobal() {
  return CreeMutex(MutexGlobal);
}

bool CreeVerrouDirectX() {
  return CreeMutex(MutexDirectX);
}

bool CreeVerrouParler() {
  return CreeMutex(MutexParler);
}

void FermeVerrous() {
  // The history writer must not reach for a closed lock.
  DefinitVerrouHistorique({}, {});
  MutexJournal.reset();
  SemaphoreViewer.reset();
  MutexGlobal.reset();
  MutexDirectX.reset();
  MutexParler.reset();
  for (auto& m : VerrousVoies) m.reset();
}

bool VerrouVoieCree(int n) {
  return n >= 0 && n < kNbVerrousVoies && VerrousVoies[n] != nullptr;
}

std::int32_t VerrouVoie(std::int32_t n) {
  if (!VerrouVoieCree(n)) return -1;
  const std::uint32_t resultat = VerrousVoies[n]->Wait(AttenteVerrouVoie);
  if (plat::WaitTaken(resultat)) return 0;
  if (resultat == plat::WAIT_TIMEOUT) {
    EcritLogRedirorurazur("Timeout SectionCritiqueUnitaire", n);
  }
  return -1;
}

void LibereVoie(std::int32_t n) {
  if (!VerrouVoieCree(n)) return;
  // The channel's threads that wait for a change of its record are woken here, while the
  // record still holds what its writer left.
  if (n < kNbVoies) {
    NoteVoieLiberee(n, Voies[n]);
    NoteLectureLiberee(n, Voies[n]);
  }
  VerrousVoies[n]->Release();
}

std::int32_t VerrouJournal() {
  if (!MutexJournal) return -1;
  return plat::WaitTaken(MutexJournal->Wait(AttenteVerrouJournal)) ? 0 : -1;
}

void LibereJournal() {
  if (MutexJournal) MutexJournal->Release();
}

std::int32_t VerrouGlobal() {
  return Attend(MutexGlobal.get(), AttenteVerrouGlobal);
}

void LibereGlobal() {
  Libere(MutexGlobal.get());
}

std::int32_t VerrouDirectX() {
  if (!MutexDirectX) return -1;
  const std::uint32_t resultat = MutexDirectX->Wait(AttenteVerrouDirectX);
  if (plat::WaitTaken(resultat)) return 0;
  if (resultat == plat::WAIT_TIMEOUT) EcritLogRedirorurazur("Timeout SectionCritique DX", 0);
  return -1;
}

void LibereDirectX() {
  Libere(MutexDirectX.get());
}

std::int32_t VerrouParler() {
  return Attend(MutexParler.get(), AttenteVerrouParler);
}

void LibereParler() {
  Libere(MutexParler.get());
}

void TraceVide(const char*) {}

void RemplitAdressesLocales(const std::vector<std::string>& resolues,
                            const std::vector<std::string>& interfaces) {
  NbAdressesLocales = 0;
  auto deja = [](const std::string& adresse) {
    for (int i = 0; i < NbAdressesLocales; ++i) {
      if (adresse.compare(0, 20, AdressesLocales[i]) == 0) return true;
    }
    return false;
  };
  for (const auto& a : resolues) {
    if (NbAdressesLocales >= kNbMaxAdressesLocales) break;
    CopieAdresse(AdressesLocales[NbAdressesLocales++], a);
  }
  for (const auto& a : interfaces) {
    if (NbAdressesLocales >= kNbMaxAdressesLocales) break;
    if (deja(a)) continue;
    CopieAdresse(AdressesLocales[NbAdressesLocales++], a);
  }
  if (NbAdressesLocales == 0) return;
  int premiere = 0;
  for (int i = 0; i < NbAdressesLocales; ++i) {
    if (!EstBouclage(AdressesLocales[i])) {
      premiere = i;
      break;
    }
  }
  std::memcpy(AdresseLocale, AdressesLocales[premiere], sizeof AdresseLocale);
}

std::int32_t LitAdressesLocales() {
  std::vector<std::string> interfaces;
  for (const auto& i : plat::net::InterfaceIPv4Addresses()) {
    if (i.up) interfaces.push_back(plat::net::DottedIPv4(i.address));
  }
  RemplitAdressesLocales(AdressesDuNomDHote(), interfaces);
  return 0;
}
