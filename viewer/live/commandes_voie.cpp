/*
 * Hands output and camera commands from their callers to the transport threads through request
 * flags and values held in the channel records. On the writing side, DemandeCommandeSortie turns a
 * device kind into one of four request slots, picks a channel and writes through FileCommande. On
 * the taking side, PrendCommandesVoie clears the flags and turns the values into protocol texts.
 * Both sides work under the channel lock, so a flag is not seen without its values.
 */
#include "viewer/live/commandes_voie.h"

#include <cstring>

#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/live/recorder_protocol.h"

bool FileCommande(TJeuVoies& voies, int voie, const std::function<void(TVoie&)>& ecrit) {
  if (voie < 0 || voie >= kNbVoies) return false;
  if (voies.Verrou(voie) != 0) return false;
  ecrit(voies[voie]);
  voies.Libere(voie);
  return true;
}

namespace {

enum class SorteSortie { NetIO, Camera, Isin, Tov };

// Kinds other than 4, 7 and 8 fall into NetIO, unknown ones included, and are then placed without
// looking at the camera id.
SorteSortie SorteDuGenre(std::int32_t genre) {
  switch (genre) {
    case kGenreSortieCamera:
      return SorteSortie::Camera;
    case kGenreSortieTov:
      return SorteSortie::Tov;
    case kGenreSortieIsin:
      return SorteSortie::Isin;
    default:
      return SorteSortie::NetIO;
  }
}

// The channel of the layout that takes the command, -1 when none does.
std::int32_t VoieSortie(TJeuVoies& voies, SorteSortie sorte, std::int32_t idCamera,
                        std::int32_t nbTuiles) {
  // A channel whose lock cannot be taken is passed over, so the command may land on a later
  // matching tile or on the spare channel. Each lock is released before the next one is tried.
  for (int n = 0; n < nbTuiles && n < kNbTuilesMax; ++n) {
    if (voies.Verrou(n) != 0) continue;
    const TVoie& v = voies[n];
    const bool prend =
        v.TuilePlan == 0 && (sorte == SorteSortie::NetIO || v.IdCamera == idCamera);
    voies.Libere(n);
    if (prend) return n;
  }
  return -1;
}

}  // namespace

std::int32_t DemandeCommandeSortie(TJeuVoies& voies, const TModeleSites& sites, const char* nom,
                                   std::int32_t sortie, std::int32_t valeur, std::int32_t genre,
                                   std::int32_t idCamera) {
  const SorteSortie sorte = SorteDuGenre(genre);
  // A negative tile count is treated as an empty layout: the search finds nothing and channel 0
  // becomes the spare one.
  const std::int32_t nbTuiles = sites.NbTuiles < 0 ? 0 : sites.NbTuiles;
  std::int32_t voie = VoieSortie(voies, sorte, idCamera, nbTuiles);
  bool rechange = false;
  if (voie < 0) {
    // With 16 tiles the spare index would be 16, which PrendCommandesVoie does not serve (it stops
    // at 15), so a command put there would stay pending. With 4 tiles the spare is channel 4.
    if (nbTuiles >= kNbTuilesMax) return -1;
    voie = nbTuiles;
    rechange = true;
  }
  // The state is reduced to 0 or 1, and only NetIO also keeps the raw value: valeur 5 gives
  // EtatNetIO 1 and ValeurNetIO 5.
  const std::int32_t etat = valeur != 0 ? 1 : 0;
  const bool ecrit = FileCommande(voies, voie, [&](TVoie& v) {
    // Set in the same locked step as the request, because the camera, ISIN and TOV texts are built
    // from the channel's IdCamera when the command is taken.
    if (rechange) v.IdCamera = idCamera;
    switch (sorte) {
      case SorteSortie::Camera:
        v.SortieIO = sortie;
        v.EtatIO = etat;
        v.DemandeIO = 1;
        break;
      case SorteSortie::Isin:
        v.SortieIsinIO = sortie;
        v.EtatIsinIO = etat;
        v.DemandeIsinIO = 1;
        break;
      case SorteSortie::Tov:
        v.SortieTovIO = sortie;
        v.EtatTovIO = etat;
        v.DemandeTovIO = 1;
        break;
      case SorteSortie::NetIO:
        v.SortieNetIO = sortie;
        v.EtatNetIO = etat;
        v.ValeurNetIO = valeur;
        CopieTexte(v.PeripheriqueNetIO, nom != nullptr ? nom : "");
        v.DemandeNetIO = 1;
        break;
    }
  });
  return ecrit ? voie : -1;
}

namespace {

// The first pending camera command of the third group, cleared; empty when none is.
std::string AutreCommandeCamera(TVoie& v) {
  using protocole::ModeVisu;
  // Pairs a request flag with the function that builds its text; the order of the table is the
  // order of priority.
  struct Sorte {
    std::uint8_t TVoie::*demande;
    std::string (*texte)(const TVoie&);
  };
  static const Sorte kSortes[] = {
      {&TVoie::DemandePtz,
       [](const TVoie& t) {
         return protocole::CommandePtz(t.NomCamera, t.ZoneX, t.ZoneY, t.ZoneH, t.ZoneW);
       }},
      {&TVoie::DemandeZoomPlus, [](const TVoie& t) { return protocole::CommandeZoom(t.NomCamera, true); }},
      {&TVoie::DemandeZoomMoins,
       [](const TVoie& t) { return protocole::CommandeZoom(t.NomCamera, false); }},
      {&TVoie::DemandeSpr,
       [](const TVoie& t) { return protocole::CommandeSpr(t.NomCamera, t.NumeroPreset); }},
      {&TVoie::DemandeGpr,
       [](const TVoie& t) { return protocole::CommandeGpr(t.NomCamera, t.NumeroPreset); }},
      {&TVoie::DemandeEnrOui, [](const TVoie& t) { return protocole::CommandeEnr(t.NomCamera, true); }},
      {&TVoie::DemandeEnrNon, [](const TVoie& t) { return protocole::CommandeEnr(t.NomCamera, false); }},
      {&TVoie::DemandeVisuNormal,
       [](const TVoie& t) { return protocole::CommandeVisu(t.NomCamera, ModeVisu::Normal); }},
      {&TVoie::DemandeVisuMasquer,
       [](const TVoie& t) { return protocole::CommandeVisu(t.NomCamera, ModeVisu::Masquer); }},
      {&TVoie::DemandeVisuMontrer,
       [](const TVoie& t) { return protocole::CommandeVisu(t.NomCamera, ModeVisu::Montrer); }},
  };
  for (const Sorte& s : kSortes) {
    if (v.*s.demande) {
      // Only this flag is cleared; later entries stay pending. With DemandePtz and DemandeGpr both
      // raised, the area goes out on this pass and the preset on a following one.
      v.*s.demande = 0;
      return s.texte(v);
    }
  }
  return {};
}

// An empty text stands both for no pending command and for a refused one, and neither may reach
// the sending list.
void Ajoute(TCommandesPrises& prises, std::string texte) {
  if (!texte.empty()) prises.Textes.push_back(std::move(texte));
}

}  // namespace

// One pass yields at most seven texts: four output commands, one move or stop, one patrol command
// and one from AutreCommandeCamera.
TCommandesPrises PrendCommandesVoie(TJeuVoies& voies, int voie) {
  TCommandesPrises prises;
  if (voie < 0 || voie >= kNbTuilesMax) return prises;
  // When the lock is not taken the flags stay raised, so the commands wait for a later pass; the
  // host is then empty and the port 0.
  if (voies.Verrou(voie) != 0) return prises;
  TVoie& v = voies[voie];
  // The length is bounded by the array, so a host that fills it without a terminator is still read
  // within its limits.
  prises.Hote.assign(v.Hote, strnlen(v.Hote, sizeof v.Hote));
  prises.Port = v.Port;
  // Output commands, each kind once.
  if (v.DemandeNetIO) {
    v.DemandeNetIO = 0;
    Ajoute(prises,
           protocole::CommandeNetIO(v.PeripheriqueNetIO, v.SortieNetIO, v.EtatNetIO, v.ValeurNetIO));
  }
  if (v.DemandeIO) {
    v.DemandeIO = 0;
    Ajoute(prises, protocole::CommandeIO(v.IdCamera, v.SortieIO, v.EtatIO));
  }
  if (v.DemandeIsinIO) {
    v.DemandeIsinIO = 0;
    Ajoute(prises, protocole::CommandeIsinIO(v.IdCamera, v.SortieIsinIO, v.EtatIsinIO));
  }
  if (v.DemandeTovIO) {
    v.DemandeTovIO = 0;
    Ajoute(prises, protocole::CommandeTovIO(v.IdCamera, v.SortieTovIO, v.EtatTovIO));
  }
  // Camera commands: a move or else a stop (a move and its stop leave on two passes).
  if (v.DemandeMvt) {
    v.DemandeMvt = 0;
    Ajoute(prises, protocole::CommandeMvt(v.NomCamera, v.ZoneX, v.ZoneY, v.ZoneH, v.ZoneW));
  } else if (v.DemandeStp) {
    v.DemandeStp = 0;
    Ajoute(prises, protocole::CommandeStp(v.NomCamera));
  }
  if (v.DemandeRnd) {
    v.DemandeRnd = 0;
    Ajoute(prises, protocole::CommandeRnd(v.NomCamera, v.EtatRondes));
  }
  Ajoute(prises, AutreCommandeCamera(v));
  voies.Libere(voie);
  return prises;
}
