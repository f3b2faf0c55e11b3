/*
 * Polls a joystick from its own thread and queues camera commands in the channel record of one
 * chosen tile. Execute looks for a device, then on each pass reads it, scales the axes with
 * ValeurAxe and hands them to Mouvement, to a stop or to a zoom, and passes newly pressed buttons
 * to Bouton. The chosen tile lives in tuile_, which CorrigeIndex derives from the list that
 * ListeTuilesJoystick rebuilds, so a rebuild has to be followed by CorrigeIndex and then Marque.
 * Work on widgets goes to the main thread through Synchronize or PostToMainThread.
 */
#include "viewer/app/commandes/th_joystick.h"

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/datetime/clock.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/folders.h"
#include "suite/history.h"
#include "suite/records/camera.h"
#include "viewer/app/commandes/commandes_camera.h"
#include "viewer/app/session/session.h"
#include "viewer/app/vues/vue_options.h"
#include "viewer/app/vues/vue_tuiles.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/site_model.h"
#include "viewer/live/commandes_voie.h"
#include "viewer/live/mosaic.h"

using plat::text::Format;

// With a range of 0..65535, position 65535 gives 50 and position 36000 gives 4.93, cut to 4 and so
// returned as 0. An empty or reversed range also gives 0, which avoids the division by zero.
std::int32_t ValeurAxe(std::uint32_t position, std::uint32_t minimum, std::uint32_t maximum) {
  if (maximum <= minimum) return 0;
  const double v = static_cast<double>(position) / static_cast<double>(maximum - minimum) * 100.0 - 50.0;
  const auto valeur = static_cast<std::int32_t>(v);  // cut toward zero
  return valeur > -5 && valeur < 5 ? 0 : valeur;
}

// The division by 4 drops the remainder, so the fast zone starts at 28 and not at 26: 27 gives q =
// 6 and 24, still slow, while 28 gives q = 7 and 28, fast. Negative values mirror this, because
// integer division cuts toward zero.
std::int32_t ZoneAxe(std::int32_t valeur, bool& rapide) {
  const std::int32_t q = valeur / 4;
  rapide = false;
  if (4 * q > 25) {
    rapide = true;
    return 40;
  }
  if (q >= 1) return 20;
  if (4 * q < -25) {
    rapide = true;
    return -40;
  }
  if (q <= -1) return -20;
  return 0;
}

TH_Joystick::TH_Joystick(bool suspendu, TJeuVoies& voies, TTuiles& tuiles,
                         const TModeleSites& sites, TModulesJoystick modules,
                         const DelaisJoystick& delais)
    : plat::Thread(suspendu),
      voies_(voies),
      tuiles_(tuiles),
      sites_(sites),
      modules_(std::move(modules)),
      delais_(delais) {}

TH_Joystick::~TH_Joystick() {
  // The thread uses this object's members, so it must have ended before they are destroyed.
  Terminate();
  WaitFor();
}

TH_Joystick::Horloge TH_Joystick::Maintenant() {
  return plat::dt::SteadyMs();
}

std::int32_t TH_Joystick::CherchePeripheriqueJoystick() {
  for (std::uint32_t id = 0; id < static_cast<std::uint32_t>(plat::joy::kNbJoysticks); ++id) {
    plat::joy::JOYINFOEX info{};
    info.dwSize = sizeof info;
    info.dwFlags = plat::joy::JOY_RETURNALL;
    plat::joy::JOYCAPS caps{};
    // An identifier counts only if both its position and its capabilities can be read, since the
    // axes cannot be scaled without the latter. The first one that answers is kept in IdJoystick;
    // the result is 0 when found and -1 otherwise.
    if (plat::joy::joyGetPosEx(id, &info) == plat::joy::JOYERR_NOERROR &&
        plat::joy::joyGetDevCaps(id, &caps) == plat::joy::JOYERR_NOERROR) {
      IdJoystick = id;
      return 0;
    }
  }
  return -1;
}

void TH_Joystick::ListeTuilesJoystick() {
  NbTuiles = 0;
  const std::int32_t nb = sites_.NbTuiles;
  for (int t = 0; t < nb && t < kNbTuilesMax; ++t) {
    // A tile whose record cannot be locked is left out of this list until the next rebuild.
    if (voies_.Verrou(t) != 0) continue;
    const bool ptz = voies_[t].PtzAutorise != 0;
    voies_.Libere(t);
    if (ptz) TuilesJoystick[NbTuiles++] = t;
  }
}

// After a rebuild the list may be shorter than the index, which then returns to the first tile. An
// empty list gives tuile_ = -1, the value the other methods test before they queue anything.
void TH_Joystick::CorrigeIndex() {
  if (IndexTuile >= NbTuiles) IndexTuile = 0;
  tuile_ = NbTuiles > 0 ? TuilesJoystick[IndexTuile] : -1;
}

void TH_Joystick::Marque() {
  // The values are copied here so that the lambda, run on the main thread, does not read the
  // thread's members.
  const std::int32_t tuile = tuile_;
  const bool connecte = Connecte;
  Synchronize([tuile, connecte] {
    if (TCommandesCamera* c = CommandesCamera())
      MarqueTuilesJoystick(c->VueTuiles(), tuile, connecte);
  });
}

void TH_Joystick::TuileJoystickPrecedente() {
  ListeTuilesJoystick();
  if (NbTuiles == 0) {
    IndexTuile = 0;
  } else {
    // Goes round from the first tile to the last: with three tiles, index 0 becomes 2 and index 2
    // becomes 1. An index left beyond a shortened list also lands on the last tile.
    IndexTuile = IndexTuile > 0 && IndexTuile < NbTuiles ? IndexTuile - 1 : NbTuiles - 1;
  }
  CorrigeIndex();
  Marque();
}

void TH_Joystick::TuileJoystickSuivante() {
  ListeTuilesJoystick();
  // With three tiles, index 2 returns to 0. An empty list needs no case of its own, as the
  // comparison fails and gives 0.
  IndexTuile = IndexTuile + 1 < NbTuiles ? IndexTuile + 1 : 0;
  CorrigeIndex();
  Marque();
}

void TH_Joystick::PresetJoystick(int bouton) {
  const std::int32_t tuile = tuile_;
  if (tuile < 0) return;
  FileCommande(voies_, tuile, [bouton](TVoie& v) {
    // Presets are numbered from 0 in the record but from 1 on the buttons and in the history:
    // button 1 stores 0 and is logged as 1.
    v.NumeroPreset = bouton - 1;
    v.DemandeGpr = 1;
  });
  EcritHistorique("Commande PTZ", 'V', NomUtilisateurCourant(sites_).c_str(), 1,
                  voies_.NomCamera(tuile).c_str(),
                  Format("D\xE9"
                         "placement au Preset %d",
                         bouton)
                      .c_str());
}

void TH_Joystick::Bouton(int bouton, std::int32_t tuile) {
  if (bouton >= 1 && bouton <= 4) {
    PresetJoystick(bouton);
  } else if (bouton == 5 || bouton == 11) {
    TuileJoystickPrecedente();
  } else if (bouton == 6 || bouton == 12) {
    TuileJoystickSuivante();
  } else if (bouton == 9 && tuile >= 0) {
    // These two actions run on the main thread; buttons 9 and 10 do nothing without a tile.
    Synchronize([this, tuile] { modules_.BasculeUneCamera(tuile); });
  } else if (bouton == 10 && tuile >= 0) {
    Synchronize([this, tuile] { BasculeEnregistrementJoystick(voies_, sites_, tuile); });
  }
}

void TH_Joystick::Mouvement(std::int32_t t, std::int32_t x, std::int32_t y) {
  const Horloge maintenant = Maintenant();
  if (mouvementFait_ && maintenant >= dernierMouvement_ &&
      maintenant - dernierMouvement_ < delais_.Mouvement) {
    return;
  }
  bool rapideX = false, rapideY = false;
  const std::int32_t zoneX = ZoneAxe(x, rapideX);
  const std::int32_t zoneY = ZoneAxe(y, rapideY);
  const bool rapide = rapideX || rapideY;
  // A stick held over queues nothing more: after the first deflection, only a passage between slow
  // and fast counts as new.
  const bool nouveau = !EnMouvement[t] || rapide != MouvementRapide[t];
  if (!nouveau) return;
  mouvementFait_ = true;
  dernierMouvement_ = maintenant;
  FileCommande(voies_, t, [&](TVoie& v) {
    if (v.DemandeMvt != 0) return;  // the previous move has not left yet
    v.ZoneX = zoneX;
    v.ZoneY = zoneY;
    v.ZoneH = 2 * std::abs(zoneX) + 1;
    v.ZoneW = 2 * std::abs(zoneY) + 1;
    v.DemandeMvt = 1;
    // Noted only when the command is really stored, so a refused change of speed still differs and
    // is tried again on a later pass.
    MouvementRapide[t] = rapide;
  });
  EnMouvement[t] = true;
  EcritHistorique("Commande PTZ", 'V', NomUtilisateurCourant(sites_).c_str(), 1,
                  voies_.NomCamera(t).c_str(),
                  "D\xE9"
                  "placement manuel");
}

void SuitTuilesJoystick(TTuiles& tuiles, const TChangementTuiles& changement) {
  if (!changement.EnDirect) return;
  if (changement.Genre == TGenreChangementTuiles::Mosaique ||
      changement.Genre == TGenreChangementTuiles::Retrait) {
    tuiles.MosaiqueModifiee = 1;
  }
}

void TH_Joystick::Execute() {
  Connecte = false;
  if (SleepOrTerminated(delais_.Demarrage)) return;
  while (!Terminated()) {
    // Switched off, nothing is looked for: the thread only checks the switch again, at a
    // pace far below the joystick search's own (a viewer left alone costs almost nothing).
    if (SleepOrTerminated(EtatJoystick.GestionJoystick == 0 ? delais_.Inactif : delais_.Pause))
      return;
    if (EtatJoystick.GestionJoystick == 0) continue;
    if (!Connecte) {
      if (CherchePeripheriqueJoystick() == 0 &&
          plat::joy::joyGetDevCaps(IdJoystick, &caps_) == plat::joy::JOYERR_NOERROR) {
        Connecte = true;
        info_ = plat::joy::JOYINFOEX{};
        info_.dwSize = sizeof info_;
        info_.dwFlags = plat::joy::JOY_RETURNALL;
        ListeTuilesJoystick();
        IndexTuile = 0;
        CorrigeIndex();
        Marque();
        // With no earlier state, a button already held at connection counts as a press on the
        // first pass.
        boutonsPrecedents_ = 0;
      } else {
        if (SleepOrTerminated(delais_.Recherche)) return;
        continue;
      }
    }
    // The flag is read and cleared in one step before the list is rebuilt, so a change arriving
    // during the rebuild is handled on the next pass.
    if (tuiles_.MosaiqueModifiee.exchange(0) != 0) {
      ListeTuilesJoystick();
      CorrigeIndex();
      Marque();
    }
    info_.dwSize = sizeof info_;
    info_.dwFlags = plat::joy::JOY_RETURNALL;
    if (plat::joy::joyGetPosEx(IdJoystick, &info_) != plat::joy::JOYERR_NOERROR) {
      // Connecte is cleared before Marque so that the highlight goes out; the next pass then
      // searches for a device again.
      Connecte = false;
      ListeTuilesJoystick();
      CorrigeIndex();
      Marque();
      if (SleepOrTerminated(delais_.Erreur)) return;
      continue;
    }
    const std::int32_t x = ValeurAxe(info_.dwXpos, caps_.wXmin, caps_.wXmax);
    const std::int32_t y = ValeurAxe(info_.dwYpos, caps_.wYmin, caps_.wYmax);
    const std::int32_t z = ValeurAxe(info_.dwZpos, caps_.wZmin, caps_.wZmax);
    const std::int32_t t = tuile_;
    if (t >= 0) {
      if (x == 0 && y == 0) {
        if (EnMouvement[t]) {
          if (SleepOrTerminated(delais_.Arret)) return;
          // Clearing both flags makes the stop leave once per move and lets the next deflection
          // count as a new one.
          EnMouvement[t] = false;
          MouvementRapide[t] = false;
          FileCommande(voies_, t, [](TVoie& v) { v.DemandeStp = 1; });
        }
      } else {
        Mouvement(t, x, y);
      }
      if (z != 0) {
        const int sens = z > 0 ? 1 : 0;
        const Horloge maintenant = Maintenant();
        // The delay is kept for each direction separately, so reversing the zoom need not wait for
        // the other direction's delay.
        if (zoomFait_[sens] && maintenant >= dernierZoom_[sens] &&
            maintenant - dernierZoom_[sens] < delais_.Zoom) {
          continue;  // not yet: the rest of the pass waits too
        }
        zoomFait_[sens] = true;
        dernierZoom_[sens] = maintenant;
        // The direction and tile are set before the request flag and the timer, whose handler uses
        // them on the main thread.
        plat::PostToMainThread([sens, t] {
          EtatJoystick.SensZoom = sens;
          SelectionTuile.TuileSelectionnee = t;
          EtatJoystick.ZoomJoystickDemande = 1;
          if (TCommandesCamera* c = CommandesCamera()) c->TimerZoom.start();
        });
      }
    }
    const std::uint32_t boutons = info_.dwButtons;
    if (boutons != boutonsPrecedents_) {
      for (int b = 1; b <= 12; ++b) {
        const std::uint32_t bit = 1u << (b - 1);
        // Only a bit going from 0 to 1 counts: from 0001 to 0101, button 3 alone is handled. The
        // tile is read again for each button because buttons 5, 6, 11 and 12 change it.
        if ((boutons & bit) != 0 && (boutonsPrecedents_ & bit) == 0) Bouton(b, tuile_);
      }
      boutonsPrecedents_ = boutons;
    }
  }
}

void MarqueTuilesJoystick(TVueTuiles& tuiles, std::int32_t tuile, bool connecte) {
  for (int t = 0; t < kNbTuilesMax; ++t) tuiles.MarquePtzJoystick(t, connecte && t == tuile);
}

void BasculeEnregistrementJoystick(TJeuVoies& voies, const TModeleSites& sites,
                                   std::int32_t tuile) {
  if (tuile < 0 || tuile >= kNbTuilesMax || voies.Verrou(tuile) != 0) return;
  const TVoie& v = voies[tuile];
  // The cut flag wins over both recording flags: a tile with Enregistrement and
  // EnregistrementCoupe set counts as stopped, so the button starts it again.
  const bool enregistre = (v.Enregistrement != 0 || v.EnregistrementManuel != 0) &&
                          v.EnregistrementCoupe == 0;
  voies.Libere(tuile);
  CommandeEnregistrement(voies, sites, tuile, !enregistre);
}

namespace {

QCheckBox* CaseJoystick(QWidget& fenetre) {
  return fenetre.findChild<QCheckBox*>("cbFlagGestionJoystick");
}

// Reads fixed-size camera records until one has Ptz set. A missing file or an incomplete last
// record counts as no such camera.
bool CameraPtzDans(const std::string& chemin) {
  std::FILE* f = std::fopen(chemin.c_str(), "rb");
  if (f == nullptr) return false;
  auto camera = std::make_unique<TParamCamera>();
  bool trouve = false;
  while (!trouve && std::fread(camera.get(), sizeof(TParamCamera), 1, f) == 1) {
    trouve = camera->Ptz != 0;
  }
  std::fclose(f);
  return trouve;
}

}  // namespace

void InstalleJoystickFenetre(QWidget& fenetre, TVueOptions& options) {
  QCheckBox* c = CaseJoystick(fenetre);
  if (c == nullptr) {
    c = new QCheckBox(QStringLiteral("Joystick"));
    c->setObjectName("cbFlagGestionJoystick");
    options.PlaceOptionDetection(c, 150, 4);
  }
  QObject::connect(c, &QCheckBox::toggled, c,
                   [](bool coche) { EtatJoystick.GestionJoystick = coche ? 1 : 0; });
  // The toggled signal comes only on a change, so the box's present state has to be copied once by
  // hand.
  EtatJoystick.GestionJoystick = c->isChecked() ? 1 : 0;
}

void OffreJoystick(const TModeleSites& sites, QWidget& fenetre) {
  bool ptz = false;
  if (sites.ModeMulti != 0) {
    const int nb = sites.NbSites < 500 ? sites.NbSites : 500;
    // One site with such a camera is enough, so the search stops there.
    for (int s = 0; s < nb && s < kNbMaxSites && !ptz; ++s) {
      ptz = CameraPtzDans(
          plat::paths::Local(Format("%.200s\\%.20s\\%.30s", Dossiers.RepDonnees.c_str(),
                                    sites.NomsSites[s], "cameras_v1.dat")));
    }
  } else {
    ptz = CameraPtzDans(
        plat::paths::Local(Format("%.200s\\cameras_v1.dat", Dossiers.RepDonnees.c_str())));
  }
  if (ptz) return;
  if (QCheckBox* c = CaseJoystick(fenetre)) {
    c->setChecked(false);
    c->hide();
  }
  // Needed besides unchecking the box, since the window may have none and an unchecked box sends
  // no signal.
  EtatJoystick.GestionJoystick = 0;
}
