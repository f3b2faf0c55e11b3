/*
 * Keeps each lock behind a pointer that stays null until its creation call succeeds, and reduces
 * every wait to the 0 or -1 that callers test, so an absent lock and a failed wait look the same
 * to them. The global, DirectX and talk locks belong to this process, while the journal lock and
 * the viewer semaphore are named objects. The pointers themselves have no protection, so creation
 * and FermeVerrous have to run while no other thread does. The rest fills AdressesMachine from the
 * host name and answers address questions from it.
 */
#include "viewer/core/locks.h"

#include <arpa/inet.h>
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
#include "suite/etat_processus.h"
#include "suite/history.h"
#include "suite/rotating_log.h"
#include "viewer/core/channel_set.h"

TAttentesVerrous AttentesVerrous;
static const TInscriptionEtat InscriptionAttentesVerrous{AttentesVerrous};
TAdressesMachine AdressesMachine;
static const TInscriptionEtat InscriptionAdressesMachine{AdressesMachine};

namespace {

// Absent (null) until created; written only by the start-up and its tail, while no other
// thread runs.
std::unique_ptr<plat::NamedMutex> MutexJournal;
std::unique_ptr<plat::NamedMutex> SemaphoreViewer;
std::unique_ptr<plat::Mutex> MutexGlobal;
std::unique_ptr<plat::Mutex> MutexDirectX;
std::unique_ptr<plat::Mutex> MutexParler;

bool CreeMutex(std::unique_ptr<plat::Mutex>& m) {
  if (!m) m.reset(new (std::nothrow) plat::Mutex());
  return m != nullptr;
}

// The new object is tried out in a local pointer first: one that is not valid is destroyed on
// return and m stays null, so a later lock call answers -1 instead of waiting on it.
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

// Twenty characters and the terminator fill the 21 bytes; a dotted IPv4 address needs 15 at most,
// so only other texts are cut.
void CopieAdresse(char (&destination)[21], const std::string& source) {
  std::snprintf(destination, sizeof destination, "%.20s", source.c_str());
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
    // The socket address holds the number in network byte order, so ntohl comes before the
    // formatting.
    adresses.push_back(plat::net::DottedIPv4(ntohl(sin->sin_addr.s_addr)));
  }
  freeaddrinfo(liste);
  return adresses;
}

}  // namespace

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

void FermeVerrous(TJeuVoies& voies) {
  // The history writer must not reach for a closed lock.
  DefinitVerrouHistorique({}, {});
  MutexJournal.reset();
  SemaphoreViewer.reset();
  MutexGlobal.reset();
  MutexDirectX.reset();
  MutexParler.reset();
  voies.FermeVerrous();
}

std::int32_t VerrouJournal() {
  if (!MutexJournal) return -1;
  return plat::WaitTaken(MutexJournal->Wait(AttentesVerrous.Journal)) ? 0 : -1;
}

void LibereJournal() {
  if (MutexJournal) MutexJournal->Release();
}

std::int32_t VerrouGlobal() {
  return Attend(MutexGlobal.get(), AttentesVerrous.Global);
}

void LibereGlobal() {
  Libere(MutexGlobal.get());
}

std::int32_t VerrouDirectX() {
  // Attend is not used here because its -1 hides the difference between a time-out, which is
  // logged, and a failed wait, which is not.
  if (!MutexDirectX) return -1;
  const std::uint32_t resultat = MutexDirectX->Wait(AttentesVerrous.DirectX);
  if (plat::WaitTaken(resultat)) return 0;
  if (resultat == plat::WAIT_TIMEOUT) EcritLogRedirorurazur("Timeout SectionCritique DX", 0);
  return -1;
}

void LibereDirectX() {
  Libere(MutexDirectX.get());
}

std::int32_t VerrouParler() {
  return Attend(MutexParler.get(), AttentesVerrous.Parler);
}

void LibereParler() {
  Libere(MutexParler.get());
}

void TraceVide(const char*) {}

void RemplitAdressesLocales(const std::vector<std::string>& resolues) {
  TAdressesMachine& m = AdressesMachine;
  m.NbAdressesLocales = 0;
  for (const auto& a : resolues) {
    if (m.NbAdressesLocales >= kNbMaxAdressesLocales) break;
    CopieAdresse(m.AdressesLocales[m.NbAdressesLocales++], a);
  }
  // With no address the previous AdresseLocale is kept; the count is already 0, so old list
  // entries are out of use.
  if (m.NbAdressesLocales > 0)
    std::memcpy(m.AdresseLocale, m.AdressesLocales[0], sizeof m.AdresseLocale);
}

std::int32_t LitAdressesLocales() {
  RemplitAdressesLocales(AdressesDuNomDHote());
  return 0;
}

bool EstAdresseDeCetteMachine(const char* adresse) {
  if (adresse == nullptr || adresse[0] == '\0') return false;
  if (std::strcmp(adresse, AdressesMachine.AdresseLocale) == 0) return true;
  in_addr a{};
  return ::inet_pton(AF_INET, adresse, &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}
