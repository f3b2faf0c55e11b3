/*
 * Puts cameras on tiles by three routes: a screen file loaded by name, a map icon dropped on a
 * tile, and a camera picked in a dialog. The click handlers gather the choice; the work then runs
 * as a sequence that can pause between steps. Both single-tile sequences keep one order:
 * DirectActif is cleared, a pause follows, the channel's identity is rewritten under its lock, the
 * tile is redrawn, and DirectActif then takes the value of Etat.ModeLive. A drop travels through
 * TuileDepot and the drop timer, so InstalleFichiersEcran must run first. Saving goes the other
 * way, from channels to text.
 */
#include "viewer/app/outils/screen_files.h"

#include <QAbstractButton>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/dialogs/messagebox.h"
#include "platform/forms/sequence.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "viewer/app/alarmes/depot_tuile.h"
#include "viewer/app/alarmes/mode_monitoring.h"
#include "viewer/app/alarmes/selection_arbre.h"
#include "viewer/app/commandes/commandes_camera.h"
#include "viewer/app/fenetre/display_settings.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/outils/choix_camera_site.h"
#include "viewer/app/outils/choix_fichier.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/app/tuiles/tile_states.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_model.h"
#include "viewer/core/sous_verrou.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/proprietaires.h"

namespace dlg = plat::dialogs;
using plat::text::Format;

namespace {

constexpr const char* kCaption = "Enregistreur Vid\xE9o";

// A nonzero TuilePlan marks a tile that shows a map. With effacePlan it is cleared under the
// channel's lock before the mosaic resets the tile.
void ReinitialiseTuile(TLecteurPrincipale& f, int t, bool effacePlan) {
  if (effacePlan) f.Proprietaires().Voies.SousVerrou(t, [](TVoie& v) { v.TuilePlan = 0; });
  f.Modules().Mosaique.ReinitTuile(t, effacePlan);
}

// The number at the head of a text, as the platform's conversion reads it: blanks, a sign,
// digits; 0 without digits.
std::int32_t Nombre(const std::string& texte) {
  return static_cast<std::int32_t>(std::strtol(texte.c_str(), nullptr, 10));
}

// The button is looked up by its object name; without such a button the sound counts as not asked
// for.
bool ToutSonEnfonce(TLecteurPrincipale& f) {
  auto* b = f.findChild<QAbstractButton*>("BoutonToutSon");
  return b != nullptr && b->isChecked();
}

// The identity of a camera written on a tile, with its sound as the all-sound button asks.
void CopieIdentite(TLecteurPrincipale& f, const TCameraSite& camera, TVoie& v) {
  // Callers run this inside SousVerrou, because it writes several fields of the channel. The sound
  // is turned on when both conditions hold: the camera has sound and the all-sound button is down.
  CopieCameraVoie(camera, v);
  v.SonActif = v.SonDisponible != 0 && ToutSonEnfonce(f) ? 1 : 0;
}

// Null until InstalleFichiersEcran has made the timer, so callers test the result. The name must
// match the one set there.
QTimer* TimerDepose(TLecteurPrincipale& f) {
  return f.findChild<QTimer*>("TimerDeposeCamera", Qt::FindDirectChildrenOnly);
}

}  // namespace

// ---- Screen files ----------------------------------------------------------------------------

std::string CheminFichierEcran(const std::string& nom) {
  // The precision in the format cuts the name to 20 characters, so two names that share their
  // first 20 lead to the same file.
  return plat::paths::Local(Format("%.200s\\%.20s.moz", Dossiers.RepDonnees.c_str(), nom.c_str()));
}

std::string TexteFichierEcran(TJeuVoies& voies, const TTuiles& tuiles, const TModeleSites& sites) {
  std::string texte = Format("%d\r\n", tuiles.CodeMosaique);
  for (int t = 0; t < kNbTuilesMax; ++t) texte += LigneTuile(voies, sites, t) + "\r\n";
  return texte;
}

bool LitFichierEcran(TTuiles& tuiles, const std::string& chemin) {
  // Binary mode leaves the CR at the end of each line, and the loop takes it off; a file with bare
  // LF endings therefore reads the same.
  std::ifstream fichier(chemin, std::ios::binary);
  if (!fichier.is_open()) return false;
  std::string ligne;
  for (int n = 1; n <= 17 && std::getline(fichier, ligne); ++n) {
    if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
    if (ligne.size() > 299) ligne.resize(299);
    if (n == 1) {
      // A code that names no layout would show no tile at all: the layout stays.
      const std::int32_t code = Nombre(ligne);
      if (code >= 0 && code < kNbCodesMosaique)
        Etat.CodeMosaiqueDemande = tuiles.CodeMosaique = code;
      // The layout line is done here even when its code was refused, so it never reaches the tile
      // entries, where n - 2 would give -1.
      continue;
    }
    const int i = n - 2;
    const std::size_t deuxPoints = ligne.find(':');
    // The split is at the first colon: "NORD:12" gives site "NORD" and camera 12. A site name
    // longer than 20 characters is cut to 20. The number ends at the first character that is no
    // digit, and an entry without digits gives 0.
    if (deuxPoints != std::string::npos) {
      CopieTexte(ReglagesAffichage.SitesTuilesSauves[i],
                 ligne.substr(0, std::min<std::size_t>(deuxPoints, 20)));
      ReglagesAffichage.CamerasTuilesSauvees[i] = Nombre(ligne.substr(deuxPoints + 1));
    } else {
      ReglagesAffichage.CamerasTuilesSauvees[i] = Nombre(ligne);
    }
  }
  return true;
}

void BoutonSauveEcranClick(TLecteurPrincipale& f) {
  // 1.
  TDChoixFichier* dialogue = plat::NewForm<TDChoixFichier>(&f, true);
  // The choice is copied out of the dialog before the form is destroyed, since Choix belongs to
  // the form.
  dialogue->ShowModal();
  const TChoixFichier choix = dialogue->Choix;
  plat::DestroyForm(dialogue);
  // 2.
  if (choix.Valide == 0) return;
  // 3.
  const std::string chemin = CheminFichierEcran(choix.Nom);
  // "wb" empties an existing screen file of that name, and it writes the CR LF pairs as they are;
  // text mode on Windows would add a second CR.
  std::FILE* fichier = std::fopen(chemin.c_str(), "wb");
  if (fichier == nullptr) {
    // The literal is split because a hexadecimal escape takes every hex digit after it: written in
    // one piece, the "a" would become part of \xE9.
    dlg::ShowMessage("Erreur de cr\xE9"
                     "ation de fichier",
                     kCaption, dlg::MB_OK);
    return;
  }
  // 4.
  const std::string texte = TexteFichierEcran(f.Proprietaires().Voies, f.Proprietaires().JeuTuiles, f.Proprietaires().Sites);
  std::fwrite(texte.data(), 1, texte.size(), fichier);
  std::fclose(fichier);
}

void BoutonChoixEcranClick(TLecteurPrincipale& f) {
  // 1.
  TDChoixFichier* dialogue = plat::NewForm<TDChoixFichier>(&f, false);
  dialogue->ShowModal();
  const TChoixFichier choix = dialogue->Choix;
  plat::DestroyForm(dialogue);
  if (choix.Valide == 0) return;
  // strnlen bounds the name to its array, so a name that fills it without a final zero is still
  // read correctly.
  ChargeFichierEcran(f, std::string(choix.Nom, strnlen(choix.Nom, sizeof choix.Nom)));
}

namespace {

// The name is taken by value: the sequence outlives pauses, and a reference to the caller's string
// could dangle after the first one.
plat::TSequence ChargeEcran(TLecteurPrincipale& f, std::string nom) {
  const TProprietaires& p = f.Proprietaires();
  // 2.
  DesactiveToutesVoies(p.Voies);
  co_await plat::PauseSequence(p.Delais.DelaisEcrans.Arret);
  // 3. and 4.
  if (!LitFichierEcran(p.JeuTuiles, CheminFichierEcran(nom))) {
    dlg::ShowMessage("Erreur d'ouverture de fichier", kCaption, dlg::MB_OK);
    co_return;
  }
  // 5.
  co_await PasseEnMonitoring(f, true, false);
  co_await plat::PauseSequence(p.Delais.DelaisEcrans.Apres);
  f.Modules().Mosaique.DemarreTimerNettoie();
}

}  // namespace

void ChargeFichierEcran(TLecteurPrincipale& f, const std::string& nom) {
  plat::TSequences::Fenetre().Lance(ChargeEcran(f, nom), plat::TSequences::kFenetreLibre);
}

// ---- A map's camera icon dragged onto a tile -------------------------------------------------

void DeposeSurTuile(TLecteurPrincipale& f, int tuile) {
  // Only the target tile is recorded here; the dragged camera is already in CameraPlanGlissee. A
  // second drop before the timer fires replaces the tile and restarts the delay, so one placement
  // runs, for the last tile.
  if (EtatIncrustations.ModeDirectX != 0) f.Modules().Mosaique.Log("R\xE9init Construction");
  f.Proprietaires().JeuTuiles.TuileDepot = tuile;
  if (QTimer* t = TimerDepose(f)) t->start(f.Proprietaires().Delais.DelaisEcrans.DeposeCamera);
}

namespace {

// A drop is carried out when the tile is in the mosaic and shows no map, and the icon's index
// exists on the current map. In the other cases nothing on the tile changes. Either way the drag
// is cancelled at the end.
plat::TSequence DeposeCameraPlan(TLecteurPrincipale& f) {
  TJeuVoies& voies = f.Proprietaires().Voies;
  TTuiles& tuiles = f.Proprietaires().JeuTuiles;
  const TModeleSites& sites = f.Proprietaires().Sites;
  const TDelaisViewer& delais = f.Proprietaires().Delais;
  if (QTimer* t = TimerDepose(f)) t->stop();
  const int tuile = tuiles.TuileDepot;
  const int index = tuiles.CameraPlanGlissee;
  // Starts as true so that a tile outside the mosaic, whose channel is not read, counts as
  // refused.
  bool planCible = true;
  if (tuile >= 0 && tuile < sites.NbTuiles && tuile < kNbTuilesMax) {
    voies.SousVerrou(tuile, [&](TVoie& v) { planCible = v.TuilePlan != 0; });
  }
  const bool planValide = tuiles.PlanCourant >= 0 && tuiles.PlanCourant < sites.NbPlansVisu;
  if (tuile >= 0 && tuile < sites.NbTuiles && index != -1 && !planCible && planValide &&
      index >= 0 && index < sites.Plans[tuiles.PlanCourant].NbCameras) {
    // 4.
    voies.SousVerrou(tuile, [](TVoie& v) { v.DirectActif = 0; });
    co_await plat::PauseSequence(delais.DelaisEcrans.Arret);
    // 5.
    if (EtatIncrustations.ModeDirectX != 0) f.Modules().Mosaique.Log("R\xE9init Construction");
    // 6.
    const TCameraSite camera = sites.Plans[tuiles.PlanCourant].Cameras[index];
    voies.SousVerrou(tuile, [&](TVoie& v) {
      CopieIdentite(f, camera, v);
      v.EmplacementAffichage = tuile;
    });
    // 7.
    ReinitialiseTuile(f, tuile, true);
    // Titles, alarms and icons are refreshed while the channel is still off, after its new
    // identity is in place.
    MajTitresTuiles();
    f.Modules().Mosaique.EffaceAlarmesTuiles();
    f.Modules().Mosaique.MajIconesTuiles();
    // 8.
    voies.SousVerrou(tuile, [](TVoie& v) {
      v.DirectActif = Etat.ModeLive;
      v.LectureActive = 0;
    });
    // 9. to 11.
    if (Etat.ModeLive != 0) f.Modules().Mosaique.AfficheImageConnexion(tuile);
    if (sites.ModeZones == 0) {
      f.ChoisitNoeud(NoeudCamerasArbre(f));
    }
    tuiles.Avis.Annonce(
        {.Genre = TGenreChangementTuiles::Camera, .Tuile = tuile, .EnDirect = Etat.ModeLive != 0});
    PlaceImageTuile(tuile);
  }
  // 12.
  AnnuleGlisser(f.Proprietaires().JeuTuiles);
}

}  // namespace

void TimerDeposeCameraTimer(TLecteurPrincipale& f) {
  plat::TSequences::Fenetre().Lance(DeposeCameraPlan(f), plat::TSequences::kFenetreLibre);
}

// ---- Camera choice for a tile ----------------------------------------------------------------

void SelectionneTuile(TLecteurPrincipale& f, int tuile) {
  // A number outside the mosaic leaves the previous selection as it was.
  if (tuile >= 0 && tuile < f.Proprietaires().Sites.NbTuiles)
    SelectionTuile.TuileSelectionnee = tuile;
}

void MenuChoixCameraClick(TLecteurPrincipale& f) {
  // 2.
  const TModeleSites& sites = f.Proprietaires().Sites;
  // The tile is read before the dialog opens and kept in t, so the camera goes to the tile the
  // menu was opened for even if the selection changes meanwhile.
  const int t = SelectionTuile.TuileSelectionnee;
  if (sites.ModeMulti == 0 || t < 0 || t >= sites.NbTuiles || t >= kNbTuilesMax) return;
  if (!DroitModifAffichage(f.Proprietaires().JeuTuiles, sites)) return;
  // 3.
  TDChoixCameraMultiSite* dialogue = plat::NewForm<TDChoixCameraMultiSite>(&f, sites);
  dialogue->ShowModal();
  const TChoixCamera choix = dialogue->Choix;
  plat::DestroyForm(dialogue);
  if (choix.Valide == 0) return;
  PlaceCameraChoisie(f, t, std::string(choix.Site, strnlen(choix.Site, 20)),
                     std::string(choix.Nom, strnlen(choix.Nom, 20)));
}

namespace {

// Site and name are copied into the sequence, which still needs them after the first pause, when
// the caller's strings may be gone.
plat::TSequence PlaceCamera(TLecteurPrincipale& f, int t, std::string site, std::string nom) {
  TJeuVoies& voies = f.Proprietaires().Voies;
  TTuiles& tuiles = f.Proprietaires().JeuTuiles;
  const TModeleSites& sites = f.Proprietaires().Sites;
  const TDelaisViewer& delais = f.Proprietaires().Delais;
  // 4.
  DetruitObjetsPlan(voies, t);
  voies.SousVerrou(t, [](TVoie& v) { v.DirectActif = 0; });
  co_await plat::PauseSequence(delais.DelaisEcrans.Arret);
  // 5. and 6.
  if (Etat.ModeLive == 0) f.Modules().Mosaique.StoppeMagneto();
  if (EtatIncrustations.ModeDirectX != 0) f.Modules().Mosaique.Log("R\xE9init Construction");
  // 7.
  int trouve = -1;
  // Both site and name must match, because two sites can each have a camera of the same name: with
  // NORD/Hall at index 0 and SUD/Hall at 1, choosing SUD/Hall gives 1. Names are compared over 20
  // characters, the length MenuChoixCameraClick passes on, and the first match wins.
  for (int i = 0; i < sites.NbCamerasSites && i < kNbMaxCamerasSites && trouve < 0; ++i) {
    const TCameraSite& c = sites.CamerasSites[i];
    if (std::strncmp(c.Site, site.c_str(), 20) == 0 && std::strncmp(c.Nom, nom.c_str(), 20) == 0)
      trouve = i;
  }
  if (trouve < 0) co_return;
  // 8. A tile that showed a map, or whose camera was taken off, was on no display slot: the
  // chosen camera shows on this tile.
  const TCameraSite camera = sites.CamerasSites[trouve];
  voies.SousVerrou(t, [&](TVoie& v) {
    v.TuilePlan = 0;
    CopieIdentite(f, camera, v);
    v.EmplacementAffichage = t;
  });
  // 9.
  ReinitialiseTuile(f, t, true);
  MajTitresTuiles();
  f.Modules().Mosaique.EffaceAlarmesTuiles();
  f.Modules().Mosaique.MajIconesTuiles();
  // This pause separates the redraw of the tile from the restart of its live display below.
  co_await plat::PauseSequence(delais.DelaisEcrans.Camera);
  // 10.
  voies.SousVerrou(t, [](TVoie& v) {
    v.DirectActif = Etat.ModeLive;
    v.LectureActive = 0;
  });
  // 11.
  if (Etat.ModeLive != 0) f.Modules().Mosaique.AfficheImageConnexion(t);
  tuiles.Avis.Annonce(
      {.Genre = TGenreChangementTuiles::Camera, .Tuile = t, .EnDirect = Etat.ModeLive != 0});
  DemarreTimerInitTaille();
}

}  // namespace

void PlaceCameraChoisie(TLecteurPrincipale& f, int t, const std::string& site,
                        const std::string& nom) {
  plat::TSequences::Fenetre().Lance(PlaceCamera(f, t, site, nom), plat::TSequences::kFenetreLibre);
}

void InstalleFichiersEcran(TLecteurPrincipale& f) {
  // The timer's presence shows that the installation was done; a second pass would connect the
  // handlers again and run each click twice.
  if (TimerDepose(f) != nullptr) return;
  auto* timer = new QTimer(&f);
  timer->setObjectName("TimerDeposeCamera");
  // Single shot, so one drop leads to one placement.
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, &f, [&f] { TimerDeposeCameraTimer(f); });
  f.QuandClic(TBoutonVue::SauveEcran, [&f] { BoutonSauveEcranClick(f); });
  f.QuandClic(TBoutonVue::ChoixEcran, [&f] { BoutonChoixEcranClick(f); });
  f.QuandChoixCamera(&f, [&f] { MenuChoixCameraClick(f); });
}
