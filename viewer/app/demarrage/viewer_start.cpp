/*
 * Starts the viewer, runs its main window and shuts everything down in order, and connects modules
 * that do not know each other. Factories registered by InstalleFabriquesViewer build the pool
 * threads; DemarrageViewer creates them by kind and index into one table, which FinViewer empties.
 * Threads read the process globals through the Environnement... functions, which hand back a fresh
 * copy of the settings at each call. The Modules... functions fill tables of callbacks through
 * which the window, the mosaic and the threads reach dialogs, playback and DirectX. The factories
 * must be registered before DemarrageViewer, and FinViewer must follow it even when it fails part
 * way.
 */
#include "viewer/app/demarrage/viewer_start.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/audio/sound_file.h"
#include "platform/dialogs/messagebox.h"
#include "platform/forms/form.h"
#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/records/user.h"
#include "suite/rotating_log.h"
#include "viewer/app/directx/affichage_directx.h"
#include "viewer/app/magneto_fenetre/caisses_viewer.h"
#include "viewer/app/alarmes/claviers.h"
#include "viewer/app/commandes/commandes_operateur.h"
#include "viewer/app/magneto_fenetre/comparaison.h"
#include "viewer/app/magneto_fenetre/creation_avi.h"
#include "viewer/app/alarmes/depot_tuile.h"
#include "viewer/app/fenetre/display_settings.h"
#include "viewer/app/alarmes/evenements.h"
#include "viewer/app/commandes/fenetre_ptz.h"
#include "viewer/app/demarrage/identification.h"
#include "viewer/app/alarmes/incrustations.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/magneto_fenetre/lecture_viewer.h"
#include "viewer/app/alarmes/mode_monitoring.h"
#include "viewer/app/outils/multi_vue.h"
#include "viewer/app/magneto_fenetre/panneau_magneto.h"
#include "viewer/app/demarrage/plan_tuile.h"
#include "viewer/app/demarrage/premiere_connexion.h"
#include "viewer/app/demarrage/rechargement.h"
#include "viewer/app/magneto_fenetre/recherche_magneto.h"
#include "viewer/app/alarmes/selection_arbre.h"
#include "viewer/app/alarmes/statistiques.h"
#include "viewer/app/fenetre/telechargement.h"
#include "viewer/app/commandes/th_joystick.h"
#include "viewer/app/outils/tile_interaction.h"
#include "viewer/app/outils/tile_snapshot.h"
#include "viewer/app/tuiles/tile_states.h"
#include "viewer/app/demarrage/timer_affichage.h"
#include "viewer/app/outils/view_options.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/app/alarmes/vignette.h"
#include "viewer/app/outils/window_tools.h"
#include "viewer/app/outils/zoom_live.h"
#include "viewer/core/alarmes_zones.h"
#include "viewer/core/locks.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/site_model.h"
#include "viewer/core/sous_verrou.h"
#include "viewer/core/window_messages.h"
#include "viewer/live/cpu_meter.h"
#include "viewer/live/garde_sequences.h"
#include "viewer/live/mjpeg_live.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/th_affichage.h"
#include "viewer/live/th_decode_client.h"
#include "viewer/live/th_decode_client_dx.h"
#include "viewer/live/th_parler.h"
#include "viewer/live/th_transp_client_son.h"
#include "viewer/live/th_transport_client.h"
#include "viewer/live/tile_picture.h"
#include "viewer/playback/analyse_lecture.h"
#include "viewer/playback/block_fetcher.h"
#include "viewer/playback/caisses_leo.h"
#include "viewer/playback/caisses_omc.h"
#include "viewer/playback/query_client.h"
#include "viewer/playback/th_comparer.h"
#include "viewer/playback/th_magneto_adsl_reduit.h"
#include "viewer/playback/th_magneto_voie.h"

namespace {

using plat::ThreadPriority;

// Owner of the pool threads: one slot for each kind and index, null when nothing was created
// there. The typed pointers in ThreadsDirect and ThreadsLecture name the same objects without
// owning them; the delete happens in Detruit alone.
plat::Thread* Threads[kNbTypesThreadViewer][kNbMaxThreadsType] = {};
// True from the last line of DemarrageViewer to the last line of FinViewer. Atomic because the
// decoding threads read it, through EnvironnementDecodageViewer, while the main thread is still
// starting up.
std::atomic<bool> Termine{false};

int Indice(TThreadViewer type) {
  return static_cast<int>(type);
}

// A pool thread created suspended: priority set, then started.
void CreeSuspendu(TThreadViewer type, int index, ThreadPriority priorite) {
  const TFabriqueThreadViewer& f = FabriqueThreadViewer(type);
  // A kind without a registered factory is passed over silently and its slot stays null, so a kind
  // missing from the registrations shows up only as a thread that never runs.
  if (f.Cree == nullptr) return;
  plat::Thread* t = f.Cree(true, index);
  // The slot is filled before Resume, so ThreadViewer already finds the thread when its first
  // instruction runs. The priority is set in the same window, while the thread still sleeps.
  Threads[Indice(type)][index] = t;
  if (t == nullptr) return;
  t->SetPriority(priorite);
  t->Resume();
}

// A pool thread that runs at once with the default priority.
void CreeEnMarche(TThreadViewer type, int index) {
  const TFabriqueThreadViewer& f = FabriqueThreadViewer(type);
  if (f.Cree == nullptr) return;
  // Here the thread may already be running when its slot is written, so its first steps must not
  // count on finding themselves through ThreadViewer. Kinds that need a priority go through
  // CreeSuspendu instead.
  Threads[Indice(type)][index] = f.Cree(false, index);
}

// Deleting a thread asks it to end and waits for it.
void Detruit(TThreadViewer type, int index) {
  // A reference to the slot, not a copy of the pointer: the assignment at the end has to empty the
  // table itself, which also makes a second call for the same index harmless.
  plat::Thread*& t = Threads[Indice(type)][index];
  if (t == nullptr) return;
  const TFabriqueThreadViewer& f = FabriqueThreadViewer(type);
  // The typed pointer is cleared before the delete, so code that looks it up while the thread is
  // winding down finds null and not an object being destroyed. Kinds that publish no typed pointer
  // register no forget function.
  if (f.Oublie != nullptr) f.Oublie(index);
  delete t;
  t = nullptr;
}

// ---- Factories of the kinds this program holds --------------------------------------------

// What the transport threads read of the viewer (below).
EnvironnementTransport EnvironnementTransportViewer();
EnvironnementMagneto EnvironnementMagnetoViewer();

// Publishes the thread in ThreadsDirect under its own type as well as returning it for the general
// table. EnvironnementTransportViewer is passed as a function, not called, so the thread reads the
// settings of the moment and not those of its creation.
plat::Thread* CreeTransport(bool suspendu, int voie) {
  ThreadsDirect.ThTransport[voie] = plat::NewThread<TH_TransportClient>(
      suspendu, voie, JeuVoies, EnvironnementTransportViewer, DelaisViewer.DelaisTransportClient);
  return ThreadsDirect.ThTransport[voie];
}
void OublieTransport(int voie) {
  ThreadsDirect.ThTransport[voie] = nullptr;
}
// The decoding threads of the program can hand their pictures to the accelerated display.
plat::Thread* CreeDecode(bool suspendu, int voie) {
  // The thread receives ThreadsDirect whole, which is how it can reach the transport thread of its
  // channel; DemarrageViewer therefore creates the transport thread of a channel first. The two
  // module tables are built anew for each thread.
  ThreadsDirect.ThDecode[voie] = plat::NewThread<TH_DecodeClientDX>(
      suspendu, voie, JeuVoies, Tuiles, ThreadsDirect, ModulesDecodageViewer(),
      ModulesDirectXViewer(Tuiles), DelaisViewer.DelaisDecodageClient, DelaisViewer.DelaisRemiseDX);
  return ThreadsDirect.ThDecode[voie];
}
void OublieDecode(int voie) {
  ThreadsDirect.ThDecode[voie] = nullptr;
}
// The index is a tile here, not a channel as in CreeTransport and CreeDecode, and the typed
// pointer goes to ThreadsLecture, the playback counterpart of ThreadsDirect.
plat::Thread* CreeRecup(bool suspendu, int tuile) {
  ThreadsLecture.ThRecup[tuile] = plat::NewThread<ThRecupMagnetoADSL>(
      suspendu, tuile, JeuVoies, EnvironnementMagnetoViewer, DelaisViewer.DelaisRecupMagnetoADSL);
  return ThreadsLecture.ThRecup[tuile];
}
void OublieRecup(int tuile) {
  ThreadsLecture.ThRecup[tuile] = nullptr;
}
plat::Thread* CreeVisu(bool suspendu, int tuile) {
  ThreadsDirect.ThVisu[tuile] =
      plat::NewThread<Th_VisuAff>(suspendu, tuile, JeuVoies, Tuiles, ModeleSites,
                                  ModulesAffichageViewer(), DelaisViewer.DelaisAffichageVisu);
  return ThreadsDirect.ThVisu[tuile];
}
void OublieVisu(int tuile) {
  ThreadsDirect.ThVisu[tuile] = nullptr;
}
// One thread serves the whole program, so the index is ignored. No typed pointer is published,
// hence no forget function at its registration.
plat::Thread* CreeCpu(bool suspendu, int) {
  return plat::NewThread<Th_Cpu_Visu>(suspendu, JeuVoies);
}
// Indexed by tile, yet it reads the same transport settings as the per-channel video transport, so
// a change of address or mode reaches both through one function.
plat::Thread* CreeTranspSon(bool suspendu, int tuile) {
  ThreadsDirect.ThTranspClientSon[tuile] =
      plat::NewThread<TH_TranspClientSon>(suspendu, tuile, JeuVoies, EnvironnementTransportViewer,
                                          DelaisViewer.DelaisSonTransportDefaut);
  return ThreadsDirect.ThTranspClientSon[tuile];
}
void OublieTranspSon(int tuile) {
  ThreadsDirect.ThTranspClientSon[tuile] = nullptr;
}
plat::Thread* CreeParler(bool suspendu, int) {
  ThreadsDirect.ThParler =
      plat::NewThread<Th_Parler>(suspendu, DemandeParler, DelaisViewer.DelaisParlerDefaut);
  return ThreadsDirect.ThParler;
}
// Button 9 of the joystick: the one-camera view of the tile it drives, and back.
void BasculeUneCameraJoystick(int tuile) {
  // The window is null when start-up ran without a creator or the creator gave none; the button
  // then does nothing.
  if (LecteurPrincipale != nullptr) BasculeUneCamera(*LecteurPrincipale, tuile);
}
plat::Thread* CreeJoystick(bool suspendu, int) {
  // The joystick gets its owners from the process's set rather than from the window, because the
  // thread is created whether or not a window exists.
  const TProprietaires& p = ProprietairesDuProcessus();
  return plat::NewThread<TH_Joystick>(
      suspendu, p.Voies, p.JeuTuiles, p.Sites,
      TModulesJoystick{.BasculeUneCamera = BasculeUneCameraJoystick},
      p.Delais.DelaisJoystickDefaut);
}

// ---- What the live and playback threads read of the viewer's globals ------------------

EnvironnementTransport EnvironnementTransportViewer() {
  EnvironnementTransport env;
  env.AdresseEnregistreur = ModeleSites.AdresseEnregistreur;
  env.PortVideo = Modes.PortVideo;
  env.ModeADSL = Etat.ModeADSL != 0;
  env.ModeMulti = ModeleSites.ModeMulti != 0;
  env.ModeZones = ModeleSites.ModeZones != 0;
  env.EncodageMP4Adsl = Modes.EncodageMP4Adsl != 0;
  // VerrouGlobal returns 0 when the lock is obtained. Otherwise FluiditeMjpeg keeps the default of
  // EnvironnementTransport, and LibereGlobal must not be called: it stays inside the branch.
  if (VerrouGlobal() == 0) {
    env.FluiditeMjpeg = Etat.FluiditeMjpeg;
    LibereGlobal();
  }
  env.NbTuiles = ModeleSites.NbTuiles;
  // The length is bounded by the array because a login that fills it has no terminating zero. With
  // an array of 20 bytes, a login of 20 characters gives a length of 20 and a login of 5 gives 5;
  // a plain strlen would run past the end in the first case.
  env.Login = std::string(
      ModeleSites.UtilisateurCourant.Login,
      strnlen(ModeleSites.UtilisateurCourant.Login, sizeof ModeleSites.UtilisateurCourant.Login));
  return env;
}

EnvironnementDecodage EnvironnementDecodageViewer() {
  EnvironnementDecodage env;
  // The decoding threads are resumed before the main window is created, so they can see false here
  // for the whole of the start-up. It turns true once every pool thread has been asked for.
  env.DemarrageTermine = Termine.load();
  env.ModeDirectX = EtatIncrustations.ModeDirectX != 0;
  env.ModeADSL = Etat.ModeADSL != 0;
  env.EncodageMP4Adsl = Modes.EncodageMP4Adsl != 0;
  env.ModeLive = Etat.ModeLive != 0;
  return env;
}

// Shared by the slow-link fetch threads, the search dialog and the playback panel's queries, so a
// field added here reaches all three.
EnvironnementMagneto EnvironnementMagnetoViewer() {
  EnvironnementMagneto env;
  env.LectureLocale = Modes.LectureLocale != 0;
  env.ModeADSL = Etat.ModeADSL != 0;
  env.ModeLive = Etat.ModeLive != 0;
  return env;
}

// "Montrer les mvt", kept for the display threads (they must not read the box itself).
std::atomic<bool> MontrerMouvements{false};

// Called from the display threads, and from the decoding threads for motion-JPEG pictures. It must
// therefore touch no widget: what comes from a check box arrives through a copy such as
// MontrerMouvements.
EnvironnementAffichage EnvironnementAffichageViewer() {
  EnvironnementAffichage env;
  env.SansAffichage = Modes.SansAffichage != 0;
  env.ModeDirectX = EtatIncrustations.ModeDirectX != 0;
  env.ModeADSL = Etat.ModeADSL != 0;
  env.EncodageMP4Adsl = Modes.EncodageMP4Adsl != 0;
  // The field is a plain byte shared between threads; atomic_ref makes this one read atomic
  // without changing the type of the structure. It protects only if the writers of the field use
  // atomic access too.
  env.ModeLive = std::atomic_ref<std::uint8_t>(Etat.ModeLive).load() != 0;
  // As for the transport threads, a refused lock leaves the default quality in place, and the rest
  // of the settings are still filled.
  if (VerrouGlobal() == 0) {
    env.FluiditeMjpeg = Etat.FluiditeMjpeg;
    LibereGlobal();
  }
  env.QualiteMjpeg = std::atomic_ref<std::int32_t>(Etat.QualiteMjpeg).load();
  env.TailleReelle = std::atomic_ref<std::uint8_t>(Etat.TailleReelle).load() != 0;
  env.MontrerMouvements = MontrerMouvements.load();
  env.DerniereSourisTuile = std::atomic_ref<std::int32_t>(Tuiles.DerniereSourisTuile).load();
  env.ZoomVisible = ZoomLiveVisible();
  env.RechercheVisible = RechercheMagnetoVisible();
  return env;
}

EnvironnementMosaique EnvironnementMosaiqueViewer() {
  EnvironnementMosaique env;
  env.ModeLive = Etat.ModeLive != 0;
  env.ModeADSL = Etat.ModeADSL != 0;
  env.ModeDirectX = EtatIncrustations.ModeDirectX != 0;
  env.ModeMulti = ModeleSites.ModeMulti != 0;
  env.ModeZones = ModeleSites.ModeZones != 0;
  env.ClientZone = Modes.ClientZone != 0;
  env.EncodageMP4Adsl = Modes.EncodageMP4Adsl != 0;
  env.FenetreNormale = Etat.FenetreNormale != 0;
  env.PlanEnPremiereTuile = Tuiles.PlanEnPremiereTuile != 0;
  env.NbMoniteurs = Etat.NbMoniteurs;
  for (int i = 0; i < 2; ++i) {
    // The values are positional, in the order top, left, width, height. Both rectangles are copied
    // whatever NbMoniteurs says, so the reader has to check the count before using the second.
    env.Moniteurs[i] = {Etat.RectMoniteurs[i].Haut, Etat.RectMoniteurs[i].Gauche,
                        Etat.RectMoniteurs[i].Largeur, Etat.RectMoniteurs[i].Hauteur};
  }
  // The cameras and sites come from the saved display settings, not from what the tiles show at
  // this moment. The two arrays go together: a camera number in one belongs to the site at the
  // same tile in the other.
  for (int t = 0; t < kNbTuilesMax; ++t) {
    env.CamerasTuiles[t] = ReglagesAffichage.CamerasTuilesSauvees[t];
    CopieTexte(env.SitesTuiles[t], ReglagesAffichage.SitesTuilesSauves[t]);
  }
  return env;
}

EnvironnementMagnetoVoie EnvironnementMagnetoVoieViewer() {
  // Designated initialisers have to follow the order in which the structure declares its fields,
  // and a field left out silently takes its default. A new field of the structure therefore needs
  // its line here, at the right place.
  return {
      .ModeLive = LitPartage(Etat.ModeLive) != 0,
      .ModeDirectX = EtatIncrustations.ModeDirectX != 0,
      .ModeMulti = ModeleSites.ModeMulti != 0,
      .ModeZones = ModeleSites.ModeZones != 0,
      .LectureLocale = Modes.LectureLocale != 0,
      .TransfertMinuteEntiere = Modes.TransfertMinutes != 0,
      .ModeADSL = Etat.ModeADSL != 0,
      .ModeDebug = Modes.ModeDebug != 0,
      .NbTuiles = LitPartage(ModeleSites.NbTuiles),
      .CodeMosaique = LitPartage(Tuiles.CodeMosaique),
  };
}

EnvironnementReduit EnvironnementReduitViewer() {
  // Qualite is left out of this list on purpose of the lock: it keeps its default until the locked
  // step below sets it.
  EnvironnementReduit env{
      .ModeLive = LitPartage(Etat.ModeLive) != 0,
      .ModeADSL = Etat.ModeADSL != 0,
      .ModeMulti = ModeleSites.ModeMulti != 0,
      .ModeZones = ModeleSites.ModeZones != 0,
      .AdresseEnregistreur = ModeleSites.AdresseEnregistreur,
      .PortVideo = Modes.PortVideo,
  };
  // The slow-link quality is read under the global lock.
  SousGlobal([&] { env.Qualite = Etat.FluiditeMjpeg; });
  return env;
}

EnvironnementLecture EnvironnementLectureViewer() {
  EnvironnementLecture env;
  env.LectureLocale = Modes.LectureLocale != 0;
  // A channel lent to the comparison follows its side: a film, or the side's own cursor.
  if (VerrouGlobal() == 0) {
    // The three values of each side are copied under a single lock, so a film flag never comes
    // with the second or cursor of another moment. When the lock is refused, both sides keep the
    // defaults of EnvironnementLecture.
    for (int cote = 0; cote < 2; ++cote) {
      env.FilmCote[cote] = EtatComparaison.FilmComparaison[cote] != 0;
      env.SecondeFilm[cote] = EtatComparaison.PositionSonComparaison[cote];
      env.CurseurCote[cote] = EtatComparaison.CurseurComparaison[cote];
    }
    LibereGlobal();
  }
  return env;
}

EnvironnementSon EnvironnementSonViewer() {
  EnvironnementSon env;
  env.ModeLive = LitPartage(Etat.ModeLive) != 0;
  env.SonTempsReel = LitPartage(EtatOptionsVue.SonTempsReel) != 0;
  return env;
}

// The bad-stream picture of a tile (main thread).
void AfficheFluxInvalideTuile(int voie, int tuile) {
  TImageTuile* image = ImageTuile(tuile);
  if (image == nullptr) return;
  // At most 200 characters of the program folder go into the path. It is written with Windows
  // separators and passed through paths::Local, which gives the form the platform expects.
  const std::string chemin = plat::paths::Local(
      plat::text::Format("%.200s\\Skins\\badstream.jpg", Dossiers.RepExe.c_str()));
  QImage picture;
  if (!picture.load(QString::fromStdString(chemin))) return;  // a failed load changes nothing
  // The file is read before the channel is locked, so the threads of that channel do not wait on
  // the disk. If the lock is refused the tile keeps its present picture.
  if (JeuVoies.Verrou(voie) != 0) return;
  image->ChargeImage(picture);
  JeuVoies.Libere(voie);
}

// The text is cut in two because a hexadecimal escape takes every hex digit that follows it:
// without the break, the \xE9 and the a of the next letters would be read as one escape, \xE9a,
// too large for a char. Before an m or an o no break is needed, as neither is a hex digit.
constexpr const char* kSemaphore =
    "Erreur Cr\xE9"
    "ation S\xE9maphore";

// Runs before the first thread is created, since a thread may want a lock as soon as it starts. A
// failure is only reported: the user closes the box and the start-up goes on.
void CreeVerrous() {
  for (int n = 0; n < kNbVerrousVoies; ++n) {
    // The test is made for each channel lock, so several failures give several message boxes, one
    // after the other.
    if (!JeuVoies.CreeVerrou(n)) {
      plat::dialogs::ShowMessage(kSemaphore, "Enregistreur Vid\xE9o", plat::dialogs::MB_OK);
    }
  }
  CreeVerrouJournal();
  CreeSemaphoreViewer();
  if (!CreeVerrouGlobal()) {
    plat::dialogs::ShowMessage(kSemaphore, "Redirorurazur", plat::dialogs::MB_OK);
  }
  if (!CreeVerrouDirectX()) {
    plat::dialogs::ShowMessage(
        "Erreur Cr\xE9"
        "ation S\xE9maphore DX",
        "Redirorurazur", plat::dialogs::MB_OK);
  }
  if (!CreeVerrouParler()) {
    plat::dialogs::ShowMessage(kSemaphore, "Redirorurazur", plat::dialogs::MB_OK);
  }
}

// The overlay playback kind of the family in use, if any.
bool FamilleIncrustation(TThreadViewer& type) {
  // At most one family is chosen, in the order of the tests. With both IncrustLEO and IncrustMES
  // set, the answer is MagnetoCaisse and no MagnetoMesures thread is created.
  if (EtatIncrustations.IncrustLEO != 0) {
    type = TThreadViewer::MagnetoCaisse;
  } else if (EtatIncrustations.IncrustOMC != 0) {
    type = TThreadViewer::MagnetoCaisseOMC;
  } else if (EtatIncrustations.IncrustAXC != 0) {
    type = TThreadViewer::MagnetoAXC;
  } else if (EtatIncrustations.IncrustMES != 0) {
    type = TThreadViewer::MagnetoMesures;
  } else {
    // `type` is left untouched here, so the caller must look at the result before using it.
    return false;
  }
  return true;
}

}  // namespace

// Callback given to ChargeIncrustations, which says which kind of window to make. Most branches
// pass LecteurPrincipale as an argument, so the main window has to be created before the overlays
// are loaded.
void CreeFenetresIncrustation(TFenetresIncrustation genre, int) {
  // The windows live as long as the main window, which deletes them with itself.
  switch (genre) {
    case TFenetresIncrustation::Caisses:
      CreeFenetresLEO(LecteurPrincipale, HorlogeDepuisDemarrage);
      return;
    case TFenetresIncrustation::CaissesOMC:
      CreeFenetresOMC(JeuVoies, ModeleSites, LecteurPrincipale, HorlogeSecondesOMC);
      return;
    case TFenetresIncrustation::Claviers:
      CreeFenetresClaviers(LectureMagneto, LecteurPrincipale, HorlogeDepuisDemarrage);
      return;
    case TFenetresIncrustation::Mesures:
      CreeFenetresMesures(JeuVoies, LecteurPrincipale, HorlogeDepuisDemarrage);
      return;
    case TFenetresIncrustation::MultiVue:
      CreeMultiVues();
      return;
  }
}

// The creator WinMainViewer hands to DemarrageViewer. The window receives InstalleFonctionsFenetre
// as a function, which lets it have its handlers installed without knowing the modules they come
// from.
TLecteurPrincipale* CreeLecteurPrincipale(const TModulesFenetrePrincipale& modules) {
  return plat::NewForm<TLecteurPrincipale>(nullptr, InstalleFonctionsFenetre, modules,
                                           ProprietairesDuProcessus());
}

plat::Thread* ThreadViewer(TThreadViewer type, int index) {
  // An index outside the table gives null, the same answer as an empty slot, so callers need a
  // single test. The thread remains the property of the table: a caller must neither delete it nor
  // keep the pointer past FinViewer.
  if (index < 0 || index >= kNbMaxThreadsType) return nullptr;
  return Threads[Indice(type)][index];
}

TModulesAlarmesZones ModulesAlarmesZonesViewer() {
  return {
      // The zone datagrams' motion mark is the tile indicator.
      .MarqueAlarmeTuile =
          [](int tuile, int mode) {
            // The window is looked up at each call and not captured: this table can be built
            // before the window exists, and a mark that arrives without a window is dropped.
            if (TLecteurPrincipale* f = FenetreEvenements()) IndicateurAlarmeTuile(*f, tuile, mode);
          },
      .HorlogeSecondes = HorlogeSecondesSysteme,
  };
}

TModulesAffichage ModulesAffichageViewer() {
  return {
      .Environnement = EnvironnementAffichageViewer,
      .CibleRecherche = CibleRechercheMagneto,
      .AfficheMultiVues = AfficheMultiVues,
      .AfficheZoomLive = AfficheZoomLiveVisible,
      .MajListeAlarmes =
          [] {
            // Same lookup at call time as for the zone marks: these tables are built as the
            // display threads are created, and a refresh without a window does nothing.
            if (TLecteurPrincipale* f = FenetreEvenements()) MajListeAlarmes(*f);
          },
      .PleineTaille = MultiVueDeLaVoie,
  };
}

TModulesDecodage ModulesDecodageViewer() {
  return {
      .Environnement = EnvironnementDecodageViewer,
      // The motion-JPEG pictures are drawn with the display's values.
      .TraitementMJPEG =
          [](TH_DecodeClient& thread, const std::uint8_t* tampon, std::int32_t longueur,
             std::uint8_t* image, std::int32_t& longueurImage, std::int32_t& consomme,
             std::int32_t capacite) {
            // EnvironnementAffichageViewer is called for each buffer treated, so a change of
            // quality or of real size applies from the next one. EnvironnementDecodage does not
            // carry these values.
            return TraiteImageMJPEG(ModeleSites, thread, tampon, longueur, image, longueurImage,
                                    consomme, capacite, EnvironnementAffichageViewer());
          },
      .AfficheFluxInvalide = AfficheFluxInvalideTuile,
      .AfficheMultiVues = AfficheMultiVues,
      .AfficheZoomLive = AfficheZoomLiveVisible,
  };
}

TModulesMosaique ModulesMosaiqueViewer() {
  // The lambdas below keep a reference to these owners, not a copy, so the owners must outlive
  // every holder of the table. The same holds for the other module tables built from `p`.
  const TProprietaires& p = ProprietairesDuProcessus();
  return {
      .Environnement = EnvironnementMosaiqueViewer,
      // The session's rights and the camera tree.
      .DroitModifAffichage = [&p] { return DroitModifAffichage(p.JeuTuiles, p.Sites); },
      // The playback panel: its hour bar, minute marks and stop, the analysis rectangle.
      .MarqueBarreHeuresPerimee =
          [] {
            // This `p` is the panel and hides the owners' `p` of the function. Without a panel
            // there is nothing to mark as out of date.
            if (TPanneauMagneto* p = PanneauMagneto()) {
              // Both values tell the panel that what it has loaded no longer counts: the flag goes
              // to 0, and the hour to -1, a value that no real hour can equal, whereas 0 would
              // match midnight.
              p->BarreHeuresChargee = 0;
              p->HeureReperesChargee = -1;
            }
          },
      .DemarreTimerNettoie = [&p] { DemarreNettoyageTuiles(p); },
      .QuittePleinEcran = [] { Etat.PleinEcran = 0; },
      .StoppeMagneto = StoppeMagnetoFenetre,
      .EffaceSelection = [] { EtatAnalyse.SelectionFaite = 0; },
      .MajBarreHeuresMagneto =
          [] {
            if (PanneauMagneto()) PanneauMagneto()->MajBarreHeuresMagneto(false);
          },
      // The tiles' own states.
      .AfficheLogoTuile = [&p](int tuile) { AfficheLogoTuile(p.Voies, tuile); },
      .AfficheImageConnexion = [&p](int tuile) { AfficheImageConnexion(p.Voies, p.Sites, tuile); },
      .EffaceAlarmesTuiles = [] { EffaceAlarmesTuiles(); },
      .MajIconesTuiles = [&p] { MajIconesTuiles(p.Voies, p.JeuTuiles); },
      .ReinitTuile = [&p](int tuile,
                          bool effacePlan) { ReinitTuile(p.Voies, p.Sites, tuile, effacePlan); },
      // Maps, measure windows, multi-view windows, thumbnail, drop.
      .DetruitObjetsPlan = [&p](int tuile) { DetruitObjetsPlan(p.Voies, tuile); },
      .CreeObjetsPlan = CreeObjetsPlanMosaique,
      .PositionneObjetsPlan = [&p] { PositionneObjetsPlan(p); },
      .MasqueFenetresMesures = MasqueFenetresMesures,
      .MasqueMultiVues = MasqueMultiVues,
      .FermeVignette = [&p] { FermeVignette(p.Voies); },
      .AnnuleGlisser = [&p] { AnnuleGlisser(p.JeuTuiles); },
      .DemarreTimerInitTaille =
          [] { DemarreInitTailleTuiles(DelaisViewer.DelaisTuiles.InitTaille); },
      .FixeTailleReelle = [](bool coche) { Etat.TailleReelle = coche ? 1 : 0; },
      .Log = [](const char* texte) { EcritLogRedirorurazur(texte, 0); },
      // The accelerated display.
      .PlaceControleDirectX =
          [&p](int tuile, int largeurPanel, int hauteurPanel, int T, bool camera, bool tailleReelle,
               bool ajuster) {
            PlaceControleDirectX(p.JeuTuiles, tuile, largeurPanel, hauteurPanel, T, camera,
                                 tailleReelle, ajuster);
          },
  };
}

// Each follower of a tile change gets only the owners it uses, and the same TChangementTuiles. A
// new module that must follow the tiles is added here, not in the mosaic.
TModulesAvisTuiles ModulesAvisTuilesViewer() {
  const TProprietaires& p = ProprietairesDuProcessus();
  return {
      .Magneto = SuitTuilesMagneto,
      .Plans = [&p](const TChangementTuiles& c) { SuitTuilesPlans(p, c); },
      .Mesures = [&p](const TChangementTuiles& c) { SuitTuilesMesures(p.Voies, p.Sites, c); },
      .Vignette = [&p](const TChangementTuiles& c) { SuitTuilesVignette(p.Voies, c); },
      .Joystick = [&p](const TChangementTuiles& c) { SuitTuilesJoystick(p.JeuTuiles, c); },
  };
}

TModulesFenetrePrincipale ModulesFenetreViewer() {
  // WinMainViewer calls this before the window exists, so nothing here may read LecteurPrincipale
  // straight away; lambdas that need it read it when they are called.
  const TProprietaires& p = ProprietairesDuProcessus();
  return {
      // Playback panel.
      .CreeReperesMinutes = [] { CreeReperesMinutesFenetre(SessionMagneto); },
      .DetruitReperesMinutes = DetruitReperesMinutesFenetre,
      .StoppeMagneto = StoppeMagnetoFenetre,
      // Alarm list, first connection, thumbnail, search dialog, full screen.
      .AfficheVueAlarmes = AfficheVueAlarmesFenetre,
      .PremiereConnexion = PremiereConnexionMosaique,
      .PasseEnMonitoring = [](TLecteurPrincipale& f) { return PasseEnMonitoring(f, true, true); },
      .FermeVignette = [&voies = ProprietairesDuProcessus().Voies] { FermeVignette(voies); },
      .MasqueRecherche = MasqueRechercheMagneto,
      .PasseEnPleinEcran = PasseEnPleinEcranMosaique,
      // Reload and zone alarms.
      .ReceptionConfig =
          [](const std::string& datagramme, const std::string& expediteur) {
            // Tested for each datagram, because the table is older than the window and a window
            // may never be made.
            if (LecteurPrincipale != nullptr) {
              RechargementDe(*LecteurPrincipale).UDPConfigDataAvailable(datagramme, expediteur);
            }
          },
      .ReceptionAlarmes =
          [zones = ModulesAlarmesZonesViewer()](const std::string& datagramme,
                                                const std::string& expediteur) {
            // The zone table was built once and is kept inside the lambda. That is enough, since
            // its mark callback looks the window up by itself each time.
            UDPAlDataAvailable(JeuVoies, ModeleSites, datagramme, expediteur, zones);
          },
      .TraiteMessage = TraiteMessageFenetrePrincipale,
      // Events and alarms: the statistics panel, the map an alarm shows, sound files.
      .Evenements =
          {
              .AfficheStatistiques = AfficheStatistiques,
              .AffichePlanPosteCentral = AffichePlanPosteCentral,
              .JoueSon = plat::audio::PlaySoundFile,
              .Horloge = HorlogeEvenementsSysteme,
          },
      .Mosaique = ModulesMosaiqueViewer(),
      // What follows the tiles' changes: the playback panel, the maps, the measure windows,
      // the thumbnail, the joystick's tile list.
      .AvisTuiles = ModulesAvisTuilesViewer(),
      // The tiles' overlays: the LEO and OMC ticket windows.
      .Incrustations =
          {
              .MontreCaisseLEO = MontreCaisseLEO,
              .MontreCaisseOMC = MontreCaisseOMC,
              .TitreCaisseOMC = TitreCaisseOMC,
              .OpaciteCaissesLEO = OpaciteCaissesLEO,
              .CaissesEnDirect = CaissesEnDirect,
          },
      // The multi-view windows in the display settings.
      .ReglagesMultiVue = {.Lit = LitFenetreMultiVue, .Applique = AppliqueFenetreMultiVue},
      // The playback panel: the search dialog, the overlay and ticket windows, the export
      // and comparison dialogs.
      .Magneto =
          {
              .EnvironnementRequetes = EnvironnementMagnetoViewer,
              .AfficheRecherche =
                  [] {
                    AfficheRechercheMagneto(ProprietairesDuProcessus(), SessionMagneto,
                                            EnvironnementMagnetoViewer);
                  },
              .RecherchePlus = [] { PasRechercheMagneto(1); },
              .RechercheMoins = [] { PasRechercheMagneto(-1); },
              // Play switches the keypad and measure windows to their playback look, then the
              // ticket windows.
              .IncrustationsEnLecture =
                  [] {
                    IncrustationsEnLecture();
                    CaissesEnLecture();
                  },
              .VideIncrustationsPlay = VideCaissesLEOLecture,
              .EffaceTicketsOMC = EffaceTicketsOMC,
              .TicketVisible = CaisseLEOVisible,
              .ExportFilm =
                  [](QWidget* owner) {
                    // The lambda captures nothing and asks for the owners when the dialog opens.
                    // SessionMagneto is the session that the search and comparison dialogs also
                    // work on.
                    const TProprietaires& p = ProprietairesDuProcessus();
                    ExecuteCreationAvi(owner, SessionMagneto, p.Voies, p.Sites, p.Delais);
                  },
              .Comparaison =
                  [](QWidget* owner) {
                    const TProprietaires& p = ProprietairesDuProcessus();
                    ExecuteComparaison(owner, p.Voies, p.Sites, p.Lecture);
                  },
          },
      .ComparaisonOuverte = [] { return SessionMagneto.ComparaisonOuverte != 0; },
      // A pointer move since the display timer's last tick: the zoom window follows it.
      .SourisBougee = [&p] { ReappliqueZoomNumerique(p.Voies, p.JeuTuiles); },
      .DessinePointPlan = DessinePointPlanAffiche,
      .OuvreFenetrePtz = [&p] { CreeFenetrePtz(p.Voies, p.Sites); },
      .Photo = DialoguesPhoto(),
      .ResoutAdresse = ResolveurAdresseSysteme,
      .TermineProcessus = [](int code) { std::_Exit(code); },
      // Login and configuration download.
      .Identification =
          [&p = ProprietairesDuProcessus()](QWidget* owner) {
            ExecuteIdentification(owner, p.Sites, p.Delais);
          },
      .Telechargement =
          [](QWidget* owner) {
            const TProprietaires& proprietaires = ProprietairesDuProcessus();
            ExecuteTelechargement(owner, proprietaires.Sites, proprietaires.Delais,
                                  ResolveurAdresseSysteme);
          },
      .TelechargementMulti =
          [](QWidget* owner) {
            const TProprietaires& proprietaires = ProprietairesDuProcessus();
            ExecuteTelechargementMulti(owner, proprietaires.Sites, proprietaires.Delais);
          },
      // The display mode question: its own dialog.
      .ChoixDirectX = {},
      // The DirectX display path.
      .AffichageDirectX = true,
      .AffichageDirectXPossible = AffichageDirectXPossible,
      .ConstruitGraphesDirectX = [&p] { ConstruitGraphesDirectX(p); },
      .ArreteGraphesDirectX = [&p] { ArreteGraphesDirectX(p.JeuTuiles); },
      .TailleControleTuile =
          [&p](int tuile, int& largeur, int& hauteur) {
            return TailleControleTuileDirectX(p.JeuTuiles, tuile, largeur, hauteur);
          },
      .TailleControleZoom =
          [&p](int& largeur, int& hauteur) {
            return TailleControleZoomDirectX(p.JeuTuiles, largeur, hauteur);
          },
      .ZoomDirectX = [&p](
                         int gauche, int haut, int largeur,
                         int hauteur) { ZoomDirectX(p.JeuTuiles, gauche, haut, largeur, hauteur); },
      // The pop-up menu's photo copies the tile's control, as the photo icon does.
      .PhotoDirectX =
          [&p](int tuile) {
            // The picture starts as a null QImage, so the caller receives a null image, to be
            // tested with isNull, when nothing is copied into it.
            QImage photo;
            PhotoControleDirectX(p.JeuTuiles, p.Delais, tuile, photo);
            return photo;
          },
  };
}

void InstalleFonctionsFenetre(TLecteurPrincipale& fenetre) {
  InstalleEvenementsFenetre(fenetre);
  // The tiles' mouse and keyboard, their pop-up menu, the view options and the tools.
  InstalleOutilsFenetre(fenetre);
  // Starts the window's timers. Qt delivers their ticks only from a running event loop, so none
  // arrives before exec() or the loop of a modal dialog.
  InstalleAffichageFenetre(fenetre);
  InstalleCommandesOperateur(fenetre.Proprietaires(), fenetre, fenetre, fenetre, fenetre.Modules());
  InstallePlanFenetre(fenetre);
  InstalleIncrustationsFenetre(fenetre, fenetre, fenetre, fenetre.Modules().Incrustations,
                               fenetre.Proprietaires().Voies, fenetre.Proprietaires().Sites);
}

// Must run before DemarrageViewer, which passes over a kind without a factory in silence;
// WinMainViewer does not call it, so its caller has to, through InstalleViewer.
void InstalleFabriquesViewer() {
  EnregistreFabriqueThreadViewer(TThreadViewer::TransportClient, {CreeTransport, OublieTransport});
  EnregistreFabriqueThreadViewer(TThreadViewer::DecodeClient, {CreeDecode, OublieDecode});
  EnregistreFabriqueThreadViewer(TThreadViewer::RecupMagnetoADSL, {CreeRecup, OublieRecup});
  // The null second member means that nothing has to be forgotten: this thread, like the
  // joystick's, is known to the general table alone.
  EnregistreFabriqueThreadViewer(TThreadViewer::CpuVisu, {CreeCpu, nullptr});
  EnregistreFabriqueThreadViewer(TThreadViewer::VisuAff, {CreeVisu, OublieVisu});
  EnregistreFabriqueThreadViewer(TThreadViewer::TranspClientSon, {CreeTranspSon, OublieTranspSon});
  EnregistreFabriqueThreadViewer(TThreadViewer::Parler,
                                 {CreeParler, [](int) { ThreadsDirect.ThParler = nullptr; }});
  EnregistreFabriqueThreadViewer(TThreadViewer::Joystick, {CreeJoystick, nullptr});
  InstalleEvenementsViewer(ProprietairesDuProcessus());
  InstalleIncrustationsViewer(ProprietairesDuProcessus(), EnvironnementLectureViewer);
  InstalleOutilsViewer(ProprietairesDuProcessus());
  InstalleAffichageDirectX();
  // Playback: its threads with what they read of the viewer and the windows they redraw
  // with the tiles.
  InstalleLectureViewer({
      .Proprietaires = ProprietairesDuProcessus(),
      .Magneto = {.Environnement = EnvironnementMagnetoVoieViewer,
                  .CibleRecherche = CibleRechercheMagneto,
                  .AfficheZoomLive = AfficheZoomLiveVisible,
                  .AfficheMultiVues = AfficheMultiVues,
                  .DirectX = ModulesDirectXViewer(ProprietairesDuProcessus().JeuTuiles)},
      .Reduit = {.Environnement = EnvironnementReduitViewer, .AfficheMultiVues = AfficheMultiVues},
      .Lecture = EnvironnementLectureViewer,
      .Son = EnvironnementSonViewer,
  });
  // The search dialog and the export dialog.
  InstalleRechercheMagneto(ProprietairesDuProcessus(), SessionMagneto, EnvironnementMagnetoViewer);
}

void InstalleViewer() {
  InstalleFabriquesViewer();
}

bool DemarrageViewerTermine() {
  // Still true while FinViewer is stopping the threads, as the flag is cleared at its very end. It
  // tells that start-up has completed, not that the threads are still there.
  return Termine.load();
}

void DemarrageViewer(const std::string& ligneCommande, const TModulesFenetrePrincipale& modules,
                     TCreateurFenetrePrincipale creation) {
  // Cleared first, so that a second start in the same process does not show the decoding threads
  // the end of the first.
  Termine = false;
  InstalleGardeSequences(ProprietairesDuProcessus());
  LitAdressesLocales();
  EnregistreMessagesRedirorurazur();
  CreeVerrous();

  ConstruitRepertoiresViewer();
  // The display mode is read, then checked, before any decoding thread exists, because
  // EnvironnementDecodageViewer gives them ModeDirectX from their first call.
  LitChoixDirectX(EtatIncrustations.ModeDirectX);
  ControleAffichageDirectX(modules);
  LitLigneCommandeViewer(ProprietairesDuProcessus().Sites, ligneCommande);
  CreeRepertoiresViewer();
  LitCopiesEnregistreur();

  for (int voie = 0; voie < kNbVoies; ++voie) {
    // The transport thread comes before the decoding thread that reads its buffer; FinViewer
    // destroys the pair in the opposite order. Both run from here on, with no main window yet.
    CreeSuspendu(TThreadViewer::TransportClient, voie, ThreadPriority::Normal);
    CreeSuspendu(TThreadViewer::DecodeClient, voie, ThreadPriority::Normal);
  }

  plat::dialogs::SetApplicationTitle("Redirorurazur");
  if (QCoreApplication::instance() != nullptr) QApplication::setApplicationName("Redirorurazur");
  // Without a creator, LecteurPrincipale keeps its value, and the steps that follow accept a null
  // window.
  if (creation != nullptr) LecteurPrincipale = creation(modules);
  if (LecteurPrincipale != nullptr) {
    TVueOptions& options = *LecteurPrincipale;
    // The box is read once for its initial state, then the handler below keeps the copy up to
    // date. With only the handler, a box already ticked at start-up would count as unticked until
    // the user touched it.
    MontrerMouvements = options.Option(TOptionVue::MontrerMouvements);
    options.QuandOptionChangee(TOptionVue::MontrerMouvements, LecteurPrincipale,
                               [](bool coche) { MontrerMouvements = coche; });
  }
  for (int n = 0; n < kNbFenetresDemarrage; ++n) {
    // The kinds of window are numbered from 0 without gaps, which the cast relies on. One that has
    // registered no creator is left out.
    const TCreateurFenetre createur = CreateurFenetre(static_cast<TFenetreDemarrage>(n));
    if (createur) createur();
  }

  // Placed between two dependencies: the window creation above, as the overlay windows take the
  // main window, and FamilleIncrustation below, which reads the overlay flags.
  ChargeIncrustations(ModeleSites, CreeFenetresIncrustation);

  TThreadViewer famille{};
  const bool avecFamille = FamilleIncrustation(famille);
  // Each tile gets up to seven threads, or eight when an overlay family is in use. The picture
  // playback and fetch threads are given the lowest priority, so that under load the processor
  // goes first to the live display at normal priority.
  for (int tuile = 0; tuile < kNbTuilesMax; ++tuile) {
    if (avecFamille) CreeSuspendu(famille, tuile, ThreadPriority::Lowest);
    CreeEnMarche(TThreadViewer::Son, tuile);
    CreeEnMarche(TThreadViewer::TranspClientSon, tuile);
    CreeSuspendu(TThreadViewer::MagnetoVoie, tuile, ThreadPriority::Lowest);
    CreeSuspendu(TThreadViewer::MagnetoADSLReduit, tuile, ThreadPriority::Lowest);
    CreeSuspendu(TThreadViewer::RecupMagnetoADSL, tuile, ThreadPriority::Lowest);
    CreeSuspendu(TThreadViewer::VisuAff, tuile, ThreadPriority::Normal);
    CreeEnMarche(TThreadViewer::MagnetoSon, tuile);
  }

  CreeEnMarche(TThreadViewer::Parler, 0);
  CreeEnMarche(TThreadViewer::Joystick, 0);
  CreeEnMarche(TThreadViewer::CpuVisu, 0);
  CreeEnMarche(TThreadViewer::Comparer, 0);
  CreeEnMarche(TThreadViewer::Comparer, 1);
  // Last on purpose: a reader that sees true knows that every creation above has been attempted.
  Termine = true;
}

// Also used after a start-up that stopped half way: Detruit passes over empty slots, so whatever
// was created is destroyed and the rest is ignored. The order is threads, then window, then locks.
void FinViewer() {
  Detruit(TThreadViewer::Parler, 0);
  Detruit(TThreadViewer::Joystick, 0);
  Detruit(TThreadViewer::CpuVisu, 0);
  // A decoding thread reads its transport thread's buffer until it ends: it goes first.
  for (int voie = 0; voie < kNbVoies; ++voie) {
    // Detruit waits for the thread to end, so the decoding thread has finished with the buffer
    // when the next line deletes its owner.
    Detruit(TThreadViewer::DecodeClient, voie);
    Detruit(TThreadViewer::TransportClient, voie);
  }
  for (int tuile = 0; tuile < kNbTuilesMax; ++tuile) {
    // All four overlay kinds are listed although at most one was started; the slots of the other
    // three are null. A per-tile kind added to DemarrageViewer must be added here too, or its
    // threads would outlive the window.
    for (TThreadViewer type :
         {TThreadViewer::MagnetoMesures, TThreadViewer::MagnetoAXC, TThreadViewer::MagnetoCaisse,
          TThreadViewer::MagnetoCaisseOMC, TThreadViewer::Son, TThreadViewer::TranspClientSon,
          TThreadViewer::MagnetoVoie, TThreadViewer::MagnetoADSLReduit,
          TThreadViewer::RecupMagnetoADSL, TThreadViewer::VisuAff, TThreadViewer::MagnetoSon}) {
      Detruit(type, tuile);
    }
  }
  Detruit(TThreadViewer::Comparer, 0);
  Detruit(TThreadViewer::Comparer, 1);

  // The windows outlive the threads: the channel buffers belong to the main window.
  if (LecteurPrincipale != nullptr) {
    plat::DestroyForm(LecteurPrincipale);
    LecteurPrincipale = nullptr;
  }
  // The locks go after the last user of them: the threads have ended and the window, whose
  // destruction may still need one, is gone.
  FermeVerrous(JeuVoies);
  // The zones exist only in zone mode, and are freed once no thread can read the site model any
  // more.
  if (ModeleSites.ModeZones != 0) ModeleSites.LibereZones();
  Termine = false;
}

int WinMainViewer(const std::string& ligneCommande) {
  // The window's modules live as long as the window (the tail deletes it).
  const TModulesFenetrePrincipale modules = ModulesFenetreViewer();
  try {
    DemarrageViewer(ligneCommande, modules, CreeLecteurPrincipale);
    if (LecteurPrincipale != nullptr) {
      // Closing the window does not end the loop by itself here; this callback asks Qt to leave
      // exec(), and control then falls through to FinViewer.
      LecteurPrincipale->ApresFermeture = [] { QCoreApplication::quit(); };
      if (!LecteurPrincipale->FinDemandee()) LecteurPrincipale->Show();
      // Tested again because the end may be requested while the window is being shown. A quit()
      // issued before exec() has no effect in Qt, so entering the loop then would leave the
      // program running with nothing to stop it.
      if (!LecteurPrincipale->FinDemandee()) QApplication::exec();
    }
  } catch (...) {
    // Whatever escaped the start-up or the loop, the threads still end in order.
  }
  // Reached after a normal end, a refused start and a caught exception alike. The return value is
  // 0 in all three cases, so it does not tell them apart.
  FinViewer();
  return 0;
}
