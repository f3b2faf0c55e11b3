/*
 * Applies the text of one alarm datagram to the tiles' channels and to the site model's cameras.
 * UDPAlDataAvailable filters what arrives and normalises the sender's address, then
 * TraiteDatagrammeAlarme calls a handler for each keyword it finds. A handler reads one item with
 * LitItem and applies it through PourTuilesConcernees, which picks the tiles by camera id and
 * sender. Motion and external alarms also go through the modules, for the time and the tile's
 * indicator.
 */
#include "viewer/core/alarmes_zones.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <string_view>

#include "viewer/core/channel_set.h"
#include "viewer/core/site_model.h"

namespace {

// A datagram is being processed (a datagram arriving meanwhile is dropped); main thread only.
std::uint8_t DatagrammeEnCours = 0;

constexpr std::size_t kTailleMin = 4;
constexpr std::size_t kTailleMax = 5000;

struct TItem {
  std::int32_t IdCamera = 0;
  std::uint8_t Oui = 0;
};

// The decimal camera id: its first 30 characters, up to the first non-digit (0 without
// leading digits).
std::int32_t LitIdCamera(std::string_view champ) {
  if (champ.size() > 30) champ = champ.substr(0, 30);
  std::int64_t v = 0;
  for (const char c : champ) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    // Clamping after each digit keeps the next v * 10 + 9 well inside 64 bits, so 30 digits cannot
    // overflow: "99999999999" ends as 2147483647.
    if (v > INT32_MAX) v = INT32_MAX;
  }
  return static_cast<std::int32_t>(v);
}

// The first item of the keyword: false when the keyword is absent or a ";" is missing.
bool LitItem(const char* texte, const char* motCle, bool avecDrapeau, TItem& item) {
  // The keyword may stand anywhere in the text. With a flag expected, "DEF;12;OUI;" gives IdCamera
  // 12 and Oui 1, while "DEF;12;" returns false with IdCamera already written, so the item counts
  // only when the result is true.
  const char* debut = std::strstr(texte, motCle);
  if (debut == nullptr) return false;
  debut += std::strlen(motCle);
  const char* fin = std::strchr(debut, ';');
  if (fin == nullptr) return false;
  item.IdCamera = LitIdCamera(std::string_view(debut, static_cast<std::size_t>(fin - debut)));
  if (!avecDrapeau) return true;
  const char* second = fin + 1;
  const char* finSecond = std::strchr(second, ';');
  if (finSecond == nullptr) return false;
  std::string_view drapeau(second, static_cast<std::size_t>(finSecond - second));
  if (drapeau.size() > 20) drapeau = drapeau.substr(0, 20);
  item.Oui = drapeau == "OUI" ? 1 : 0;
  return true;
}

template <class T>
void Ecrit(T& champ, T valeur) {
  // T is deduced from both arguments, so the value must have the field's exact type; hence the
  // std::int32_t{1} given for the motion counter.
  std::atomic_ref<T>(champ).store(valeur);
}

// Tiles whose channel shows the camera from that sender (a host written as a name never
// matches a dotted sender).
template <class Effet>
void PourTuilesConcernees(TJeuVoies& voies, TModeleSites& sites, std::int32_t idCamera,
                          const std::string& expediteur, Effet&& effet) {
  const int nb = std::atomic_ref<std::int32_t>(sites.NbTuiles).load();
  for (int n = 0; n < nb && n < kNbTuilesMax; ++n) {
    TVoie& v = voies[n];
    if (v.IdCamera != idCamera) continue;
    // strncmp stops at the size of Hote, so a longer sender with the same beginning could compare
    // equal; the length test rules that out.
    if (std::strncmp(v.Hote, expediteur.c_str(), sizeof v.Hote) != 0 ||
        expediteur.size() >= sizeof v.Hote) {
      continue;
    }
    effet(n, v);
  }
}

void MarqueMouvement(TJeuVoies& voies, TModeleSites& sites, std::int32_t idCamera,
                     const std::string& expediteur, const TModulesAlarmesZones& modules) {
  PourTuilesConcernees(voies, sites, idCamera, expediteur, [&](int n, TVoie& v) {
    Ecrit(v.HeureMouvement, modules.HorlogeSecondes());
    // The counter is set to 1, not incremented: repeated motion leaves it at 1 and renews the time
    // and the indicator.
    Ecrit(v.CompteurMouvement, std::int32_t{1});
    modules.MarqueAlarmeTuile(n, 1);
  });
}

}  // namespace

std::int32_t HorlogeSecondesSysteme() {
  return static_cast<std::int32_t>(std::time(nullptr));
}

void TraiteDatagrammeMvt(TJeuVoies& voies, TModeleSites& sites, const char* texte,
                         const std::string& expediteur, const TModulesAlarmesZones& modules) {
  TItem item;
  if (LitItem(texte, "MVT;", false, item)) {
    MarqueMouvement(voies, sites, item.IdCamera, expediteur, modules);
  }
}

void TraiteDatagrammeAlext(TJeuVoies& voies, TModeleSites& sites, const char* texte,
                           const std::string& expediteur, const TModulesAlarmesZones& modules) {
  // The second field is read, but an external alarm marks the tile as motion does, whatever
  // it says.
  TItem item;
  if (LitItem(texte, "ALEXT;", true, item)) {
    MarqueMouvement(voies, sites, item.IdCamera, expediteur, modules);
  }
}

void TraiteDatagrammeDef(TJeuVoies& voies, TModeleSites& sites, const char* texte,
                         const std::string& expediteur) {
  TItem item;
  if (!LitItem(texte, "DEF;", true, item)) return;
  PourTuilesConcernees(voies, sites, item.IdCamera, expediteur,
                       [&](int, TVoie& v) { Ecrit(v.Defaut, item.Oui); });
}

void TraiteDatagrammeEnreg(TJeuVoies& voies, TModeleSites& sites, const char* texte,
                           const std::string& expediteur) {
  TItem item;
  if (!LitItem(texte, "ENREG;", true, item)) return;
  PourTuilesConcernees(voies, sites, item.IdCamera, expediteur,
                       [&](int, TVoie& v) { Ecrit(v.Enregistrement, item.Oui); });
  // The site model keeps its own recording state, so a camera shown in no tile is updated too. The
  // loop does not stop at the first match: every entry with this id and host takes the flag.
  for (int i = 0; i < sites.NbCamerasSites && i < kNbMaxCamerasSites; ++i) {
    TCameraSite& c = sites.CamerasSites[i];
    if (c.IdCamera == item.IdCamera &&
        std::strncmp(c.Hote, expediteur.c_str(), sizeof c.Hote) == 0 &&
        expediteur.size() < sizeof c.Hote) {
      c.Enregistrement = item.Oui;
    }
  }
}

void TraiteDatagrammeAlarme(TJeuVoies& voies, TModeleSites& sites, const char* texte,
                            const std::string& expediteur, const TModulesAlarmesZones& modules) {
  DatagrammeEnCours = 1;
  // These tests only choose the handlers. Each handler searches again from the start of the text,
  // so the items may come in any order.
  if (std::strstr(texte, "MVT;") != nullptr) {
    TraiteDatagrammeMvt(voies, sites, texte, expediteur, modules);
  }
  if (std::strstr(texte, "DEF;") != nullptr) TraiteDatagrammeDef(voies, sites, texte, expediteur);
  if (std::strstr(texte, "ALEXT;") != nullptr) {
    TraiteDatagrammeAlext(voies, sites, texte, expediteur, modules);
  }
  if (std::strstr(texte, "ENREG;") != nullptr) {
    TraiteDatagrammeEnreg(voies, sites, texte, expediteur);
  }
  DatagrammeEnCours = 0;
}

void UDPAlDataAvailable(TJeuVoies& voies, TModeleSites& sites, const std::string& datagramme,
                        const std::string& expediteur, const TModulesAlarmesZones& modules) {
  // On a single thread this can only be re-entry, for example from a module callback that lets
  // another datagram in before the first is finished.
  if (DatagrammeEnCours != 0) return;
  if (datagramme.size() < kTailleMin || datagramme.size() > kTailleMax) return;
  // The text ends after the bytes read (or at a zero inside them).
  std::string adresse = expediteur;
  // An IPv6 socket reports an IPv4 sender with this seven-character prefix. Without the cut, the
  // address would never equal a channel's dotted host.
  if (adresse.rfind("::ffff:", 0) == 0) adresse = adresse.substr(7);
  TraiteDatagrammeAlarme(voies, sites, datagramme.c_str(), adresse, modules);
}
