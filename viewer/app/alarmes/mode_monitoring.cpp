/*
 * Switches the main window to live display. The tile channels are emptied first, then the controls
 * and overlays take their live look, the live flag is set, the site model is rebuilt if asked, and
 * the mosaic is applied. The switch is a coroutine that waits for the mosaic, so the window must
 * outlive it, and titles and icons are refreshed after that wait.
 */
#include "viewer/app/alarmes/mode_monitoring.h"

#include "platform/forms/sequence.h"
#include "viewer/app/fenetre/display_settings.h"
#include "viewer/app/alarmes/incrustations.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/alarmes/statistiques.h"
#include "viewer/app/tuiles/tile_states.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_model.h"
#include "viewer/live/mosaic.h"

// ReconstructionModeleSites is raised for the whole load, so that code reading it can tell the
// model is being rebuilt. The view must be bound to the window before the load uses it.
void ReconstruitModeleSites(TLecteurPrincipale& fenetre, std::uint8_t live) {
  TVueModeleSites vue;
  fenetre.LieModeleSites(vue);
  Etat.ReconstructionModeleSites = 1;
  ChargeModeleSites(fenetre.Proprietaires().Sites, vue, live, fenetre.Modules().ResoutAdresse);
  Etat.ReconstructionModeleSites = 0;
}

plat::TSequence PasseEnMonitoring(TLecteurPrincipale& f, bool depuisEcran, bool recharge) {
  const TProprietaires& p = f.Proprietaires();
  TJeuVoies& voies = p.Voies;
  const TModeleSites& sites = p.Sites;
  // 1. The tiles forget what they showed.
  for (int t = 0; t < sites.NbTuiles && t < kNbTuilesMax; ++t) {
    // A channel whose lock is not taken keeps its old identity, and its measure windows are not
    // hidden.
    if (voies.Verrou(t) != 0) continue;
    TVoie& v = voies[t];
    v.NomCamera[0] = v.Site[0] = '\0';
    v.DirectActif = 0;
    v.VoieEnregistreur = v.IdCamera = -1;
    v.Enregistrement = v.EnregistrementManuel = 0;
    // With these counts at zero, a label click finds no overlay to show for the tile until a
    // camera is bound again.
    v.BlocLEO.Nb = 0;
    v.BlocAXC.Nb = 0;
    v.NbOMC = v.NbMesures = 0;
    v.PtzAutorise = 0;
    voies.Libere(t);
    // Done after the lock is released, since it touches only windows.
    if (EtatIncrustations.IncrustMES != 0) MasqueFenetresMesures(t);
  }
  // 2.
  MajIconesTuiles(f.Proprietaires().Voies, f.Proprietaires().JeuTuiles);
  f.SetCaption("Monitoring");
  f.Modules().MasqueRecherche();
  // 3. The overlay windows in their live look.
  IncrustationsEnDirect(f.Modules().Incrustations);
  // 4.
  f.CocheOption(TOptionVue::TailleReelle, false);
  Etat.TailleReelle = 0;
  // 5. The live controls.
  f.MontreBouton(TBoutonVue::Zorovidi,
                 sites.ModeMulti == 0 && Modes.ModeHeberge == 0 && sites.ModeZones == 0);
  f.MontreBouton(TBoutonVue::Logon,
                 sites.ConnexionAnonyme == 0 && sites.ModeMulti == 0 && sites.ModeZones == 0);
  f.MontreBouton(TBoutonVue::Recherche, false);
  f.MontreBouton(TBoutonVue::Calendrier, false);
  f.ActiveOption(TOptionVue::Cycle, true);
  p.JeuTuiles.Avis.Annonce({.Genre = TGenreChangementTuiles::Mode, .EnDirect = true});
  f.MontreBouton(TBoutonVue::Magneto, Modes.SansStockage == 0);
  f.MontreBouton(TBoutonVue::Live, false);
  f.MontrePartie(TPartieVue::Detection, true);
  f.MontrePartie(TPartieVue::CommandesMagneto, false);
  f.MontreAlarmes();
  f.MontrePartie(TPartieVue::BarreBoutons, true);
  f.HauteurPartie(TPartieVue::Alarmes, 68);
  // 6. and 7.
  Etat.ModeLive = 1;
  if (recharge) ReconstruitModeleSites(f, 1);
  // 8.
  EffaceAlarmesTuiles();
  MajIconesTuiles(f.Proprietaires().Voies, f.Proprietaires().JeuTuiles);
  // The sequence may pause here; the titles, alarms and icons below are redone once the layout is
  // in place.
  co_await AppliqueMosaique(Etat.CodeMosaiqueDemande, depuisEcran);
  MajTitresTuiles();
  EffaceAlarmesTuiles();
  MajIconesTuiles(f.Proprietaires().Voies, f.Proprietaires().JeuTuiles);
  if (EtatStatistiques.StatistiquesVisibles != 0) BoutonEtatCamClick(f);
  // 9.
  if (EtatIncrustations.ModeDirectX != 0) MasqueReglagesHorsDirectX(f);
}

void MasqueReglagesHorsDirectX(TLecteurPrincipale& f) {
  f.MontreOption(TOptionVue::MultiVue, false);
  f.MontreCurseur(TCurseurVue::QualiteMjpeg, false);
  f.MontreCurseur(TCurseurVue::FluiditeMjpeg, false);
  f.MontrePartie(TPartieVue::Detection, false);
}
