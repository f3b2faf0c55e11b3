#include "viewer/app/demarrage/timer_affichage.h"

#include <QLabel>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "platform/forms/sequence.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/look.h"
#include "suite/rotating_log.h"
#include "viewer/app/alarmes/evenements.h"
#include "viewer/app/alarmes/statistiques.h"
#include "viewer/app/alarmes/vignette.h"
#include "viewer/app/directx/affichage_directx.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/app/tuiles/tile_states.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/qs_panel.h"
#include "viewer/core/site_model.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/tile_picture.h"

namespace {

// The reconnection after a decoder restart: the live flag each channel had when it began.
struct Relance {
  bool enCours = false;
  TDirectSauve actifs[kNbTuilesMax];
};
Relance RelanceCourante;

void RendActifs(TJeuVoies& voies) {
  for (int v = 0; v < kNbTuilesMax; ++v)
    voies.SousVerrou(v, [&](TVoie& voie) { RelanceCourante.actifs[v].Rend(voie); });
}

// Every channel goes idle, its transport connects again with a new connection and its decoder
// starts afresh; each gets its live flag back twice. Made as a sequence: it waits for one in
// progress (a drop, a layout change), and none changes the tiles during its pauses.
plat::TSequence RelanceVoies(TJeuVoies& voies, const TModeleSites& sites,
                             const TDelaisViewer& delais) {
  // Over at its end, or when the sequence is dropped.
  struct TFin {
    ~TFin() { RelanceCourante.enCours = false; }
  } fin;
  for (int v = 0; v < kNbTuilesMax; ++v)
    voies.SousVerrou(v, [&](TVoie& voie) { RelanceCourante.actifs[v].SauveEtCoupe(voie); });
  co_await plat::PauseSequence(delais.DelaisTimerAffichage.CoupureRelance);
  for (int v = 0; v < kNbTuilesMax; ++v)
    if (RelanceCourante.actifs[v].Actif != 0) AfficheImageConnexion(voies, sites, v);
  RendActifs(voies);
  co_await plat::PauseSequence(delais.DelaisTimerAffichage.RetourRelance);
  RendActifs(voies);
}

// Step 5: the alarm marks of the map shown in a tile, and the title colour of the zone
// mode's camera tiles once their motion mark is over.
void MarquesTuiles(const TLecteurPrincipale& f, std::int32_t maintenant) {
  const TProprietaires& proprietaires = f.Proprietaires();
  TJeuVoies& voies = proprietaires.Voies;
  TModeleSites& sites = proprietaires.Sites;
  const TTuiles& tuiles = proprietaires.JeuTuiles;
  const TDelaisViewer& delais = proprietaires.Delais;
  for (int t = 0; t < sites.NbTuiles && t < kNbTuilesMax; ++t) {
    bool plan = false;
    if (voies.Verrou(t) != 0) continue;
    plan = voies[t].TuilePlan != 0;
    voies.Libere(t);
    if (plan) {
      if (tuiles.PlanCourant < 0 || tuiles.PlanCourant >= sites.NbPlansVisu) continue;
      TPlanVisu& p = sites.Plans[tuiles.PlanCourant];
      const int points = std::min<std::int32_t>(p.NbCameras, kNbMaxIconesPlan);
      for (int k = 0; k < points; ++k) {
        if (p.AlarmesCameras[k] == 0 || k >= kNbVoies) continue;
        std::int32_t heure = 0;
        if (voies.Verrou(k) != 0) continue;
        heure = voies[k].HeureMouvement;
        voies.Libere(k);
        if (maintenant - heure > delais.DelaisTimerAffichage.DureeAlarme) p.AlarmesCameras[k] = 0;
      }
      for (int k = 0; k < points; ++k) {
        if ((p.AlarmesAffichees[k] != 0) == (p.AlarmesCameras[k] != 0)) continue;
        f.Modules().DessinePointPlan(k, p.AlarmesCameras[k] != 0);
        p.AlarmesAffichees[k] = p.AlarmesCameras[k] != 0 ? 1 : 0;
      }
    } else if (sites.ModeZones != 0) {
      bool fini = false;
      if (voies.Verrou(t) != 0) continue;
      TVoie& v = voies[t];
      if (v.CompteurMouvement != 0 &&
          maintenant - v.HeureMouvement > delais.DelaisTimerAffichage.DureeAlarme) {
        v.CompteurMouvement = 0;
        fini = true;
      }
      voies.Libere(t);
      if (fini) {
        if (QLabel* titre = TitreTuile(t)) CouleurFond(titre, LookCommun.LookCouleurTitre);
      }
    }
  }
}

// With DEBUG, once a second: the live pictures each tile painted and those its channel
// decoded for display, since start (a way to follow the display rates from outside).
void JournalComptes(TJeuVoies& voies, TTuiles& tuiles) {
  std::string ligne = plat::text::Format("Images affichees (ms %d) :", HorlogeProcessusMs());
  for (int t = 0; t < kNbTuilesMax; ++t) {
    const TImageTuile* image = ImageTuile(t);
    // In the DirectX mode the tile's pictures are the ones its control's renderer showed.
    const long long dx = ImagesMontreesDirectX(tuiles, t);
    ligne += dx >= 0 ? plat::text::Format(" %lld", dx)
                     : plat::text::Format(" %d", image != nullptr ? image->NbImagesPeintes() : 0);
  }
  ligne += " /";
  for (int t = 0; t < kNbTuilesMax; ++t) {
    ligne += plat::text::Format(
        " %d",
        std::atomic_ref<std::int32_t>(voies[t].NbImagesMesure).load(std::memory_order_relaxed));
  }
  EcritLogRedirorurazur(ligne, 0);
}

int CompteurJournal = 0;

}  // namespace

bool RelanceEnCours() {
  return RelanceCourante.enCours;
}

bool RelanceVoiesApresErreur(TJeuVoies& voies, const TModeleSites& sites,
                             const TDelaisViewer& delais) {
  if (RelanceCourante.enCours || Etat.ModeLive == 0) return false;
  bool demandee = false;
  for (int v = 0; v < kNbTuilesMax; ++v) {
    voies.SousVerrou(v, [&](TVoie& voie) {
      if (voie.RelanceDecodeur == 0) return;
      voie.RelanceDecodeur = 0;
      demandee = true;
    });
  }
  if (!demandee) return false;
  RelanceCourante.enCours = true;
  plat::TSequences::Fenetre().Lance(RelanceVoies(voies, sites, delais), plat::TSequences::kFenetreLibre);
  return true;
}

void TimerAffichageTick(TLecteurPrincipale& f) {
  const TProprietaires& p = f.Proprietaires();
  // 1.
  if (f.Modules().ComparaisonOuverte()) return;
  // 2.
  f.Modules().SourisBougee();
  // 3. The display rates, once a second.
  if (EtatStatistiques.StatistiquesVisibles != 0 && EtatStatistiques.StatistiquesAffichage != 0) {
    if (++EtatStatistiques.CompteurStatistiques >= 5) {
      EtatStatistiques.CompteurStatistiques = 0;
      AfficheStatistiques(f);
    }
  }
  if (Modes.ModeDebug != 0 && ++CompteurJournal >= 5) {
    CompteurJournal = 0;
    JournalComptes(p.Voies, p.JeuTuiles);
  }
  // 4.
  const std::int32_t maintenant = static_cast<std::int32_t>(f.Modules().Evenements.Horloge());
  if (maintenant - p.JeuTuiles.DerniereActionMosaique > p.Delais.DelaisTimerAffichage.Enroulement) {
    f.EnroulePanneauMosaiques();
  }
  // 5.
  MarquesTuiles(f, maintenant);
  // 6. and 8., the playback pictures and their follow-up, are the playback panel's own timer.
  // 7. The thumbnail's picture.
  TransmetImageVignette(p.Voies);
  // 9.
  RelanceVoiesApresErreur(p.Voies, p.Sites, p.Delais);
}

TAffichageFenetre::TAffichageFenetre(TLecteurPrincipale& fenetre)
    : QObject(&fenetre), fenetre_(fenetre) {
  setObjectName("AffichageFenetre");
  TimerAffichage.setObjectName("TimerAffichage");
  TimerAffichage.setSingleShot(true);
  connect(&TimerAffichage, &QTimer::timeout, this, [this] {
    TimerAffichageTick(fenetre_);
    TimerAffichage.start(fenetre_.Proprietaires().Delais.DelaisTimerAffichage.Tick);
  });
  TimerHorloge.setObjectName("TimerHorloge");
  TimerHorloge.setSingleShot(true);
  connect(&TimerHorloge, &QTimer::timeout, this, [this] {
    TimerHorlogeTimer(fenetre_);
    TimerHorloge.start(fenetre_.Proprietaires().Delais.DelaisTimerAffichage.Horloge);
  });
  const TDelaisViewer& delais = fenetre.Proprietaires().Delais;
  TimerAffichage.start(delais.DelaisTimerAffichage.Tick);
  TimerHorloge.start(delais.DelaisTimerAffichage.Horloge);
}

TAffichageFenetre* AffichageFenetre(TLecteurPrincipale& fenetre) {
  return fenetre.findChild<TAffichageFenetre*>("AffichageFenetre", Qt::FindDirectChildrenOnly);
}

void InstalleAffichageFenetre(TLecteurPrincipale& fenetre) {
  if (AffichageFenetre(fenetre) != nullptr) return;
  new TAffichageFenetre(fenetre);
  TLecteurPrincipale* f = &fenetre;
  TVueBoutons& boutons = fenetre;
  boutons.QuandClic(TBoutonVue::EtatCam, [f] { BoutonEtatCamClick(*f); });
  boutons.QuandDoubleClic(TBoutonVue::EtatCam, [f] { BoutonEtatCamDblClick(*f); });
  boutons.QuandClic(TBoutonVue::Affichage, [f] { BoutonAffichageClick(*f); });
}
