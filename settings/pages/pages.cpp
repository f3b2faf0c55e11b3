/*
 * Joins the settings pages to the main window. ServicesPagesProgramme builds the services the
 * pages need, InstallePagesReglage registers a protocol for each page with the family and objects
 * of tree nodes it opens for, and ModulesReglagePages adds the camera search to the window's
 * language step. A node being opened then reaches its page through a small function that copies
 * the node's ids into the page's members. Services are copied into the protocols, so the
 * TServicesPages given at installation need not outlive the call.
 */
#include "settings/pages/pages.h"

#include <utility>

#include "settings/engine/preview_link.h"
#include "settings/pages/access_page.h"
#include "settings/pages/alarm_page.h"
#include "settings/pages/backup_page.h"
#include "settings/pages/camera_discovery.h"
#include "settings/pages/camera_page.h"
#include "settings/pages/cash_register_page.h"
#include "settings/pages/circulation_page.h"
#include "settings/pages/device_page.h"
#include "settings/pages/holiday_page.h"
#include "settings/pages/input_action_dialog.h"
#include "settings/pages/input_state_dialog.h"
#include "settings/pages/linked_cameras_page.h"
#include "settings/pages/map_icon_dialogs.h"
#include "settings/pages/map_page.h"
#include "settings/pages/measures_page.h"
#include "settings/pages/monitoring_page.h"
#include "settings/pages/objet_page.h"
#include "settings/pages/output_command_dialog.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/planning_page.h"
#include "settings/pages/planning_ptz_page.h"
#include "settings/pages/recipient_page.h"
#include "settings/pages/recorder_channels_page.h"
#include "settings/pages/recorder_page.h"
#include "settings/pages/ronde_page.h"
#include "settings/pages/schedule_grid.h"
#include "settings/pages/sensor_page.h"
#include "settings/pages/storage_page.h"
#include "settings/pages/telecommande_page.h"
#include "settings/pages/tracking_page.h"
#include "settings/pages/transmission_page.h"
#include "settings/window/page_dispatcher.h"
#include "settings/window/reglage.h"
#include "settings/window/sound_recorder.h"
#include "settings/window/users_page.h"

namespace {

// The protocol of a page that is made with its services.
template <class T, class S>
TProtocolePage AvecServices(TProtocolePage protocole, S services) {
  // Replaces only the way the page is created; the rest of the protocol is returned as it came.
  // The lambda owns its copy of the services and passes it on without moving from it, so the page
  // can be created more than once. T must be the page type the protocol was built for, since the
  // protocol's other functions work on that type.
  protocole.Cree = [services = std::move(services)](QWidget* owner) -> plat::Form* {
    return plat::NewForm<T>(owner, services);
  };
  return protocole;
}

}  // namespace

// Supplies the program's own set of services. The sound recorder opener goes to three places: the
// camera page, the PeriphIO page and the alarm pages' EcouteMessage.
TServicesPages ServicesPagesProgramme() {
  TServicesRecherche recherche = ServicesRechercheParDefaut();
  TServicesPageCamera camera = ServicesPageCameraParDefaut(OuvreEnregistreurSon);
  // Discovery in page mode.
  camera.RechercheCameras = [recherche](QWidget* page, TCameraDecouverte& decouverte) {
    // Works on the lambda's own copy of recherche. The copy is needed because the local is moved
    // from in the return below and is gone once this function ends.
    return RechercheCamerasPage(recherche, page, decouverte);
  };
  // The moves come last: camera already holds its search function, and neither local is read
  // again.
  return {.Recherche = std::move(recherche),
          .Camera = std::move(camera),
          .Enregistreur = ServicesPagesEnregistreurParDefaut(),
          .PeriphIO = ServicesPagePeriphIOParDefaut(OuvreEnregistreurSon),
          .Backup = ServicesBackupParDefaut(),
          .ChoixImageCarte = ChoixImageCarteDialogue,
          .EcouteMessage = OuvreEnregistreurSon};
}

// Each protocol is matched by Propriete and Objets together: "SETUP" alone is not enough, as the
// camera, recorder, plan and other families all use it. The order of the calls is the order of the
// validate-all pass, so moving one changes when its page is validated. A page that needs services
// goes through AvecServices; the others are created from their protocol alone.
void InstallePagesReglage(const TServicesPages& services) {
  // In the order of the validate-all pass.
  EnregistrePage(
      AvecServices<TFormCamera>(ProtocolePage<TFormCamera>({.Propriete = "CAMERA",
                                                            .Objets = {"SETUP"},
                                                            .Apercu = true,
                                                            .RechargeApresValidation = true},
                                                           IdDuNoeud<&TFormCamera::IdCamera>()),
                                services.Camera));
  // The null function means that this page takes no id from the node.
  EnregistrePage(ProtocolePage<TFormFerie>({.Propriete = "FERIE",
                                            .Objets = {"SETUP"},
                                            .Restreinte = true,
                                            .MontreeAvantChargement = true},
                                           nullptr));
  // The camera family is shared out among several pages by object name, and each of them receives
  // the camera's id in its own IdCamera member.
  EnregistrePage(ProtocolePage<TFormPlanning>({.Propriete = "CAMERA", .Objets = {"PLANNING"}},
                                              IdDuNoeud<&TFormPlanning::IdCamera>()));
  EnregistrePage(
      ProtocolePage<TFormPlanningPtz>({.Propriete = "CAMERA", .Objets = {"PLANNING_PTZ"}},
                                      IdDuNoeud<&TFormPlanningPtz::IdCamera>()));
  // The tours node opens the first tour, a tour's node (camera id, tour) its own.
  EnregistrePage(ProtocolePage<TFormRonde>({.Propriete = "CAMERA", .Objets = {"RONDE", "PRESET"}},
                                           [](TFormRonde* page, const TNoeudOuvert& noeud) {
                                             // Both kinds of node carry the camera id first. A
                                             // "PRESET" node (12, 3) gives camera 12 and tour 3,
                                             // while a "RONDE" node for camera 12 gives tour 0
                                             // whatever its second id holds.
                                             page->IdCamera = noeud.Premier;
                                             // Assigned in both cases, so a tour number left from
                                             // an earlier opening cannot remain.
                                             page->NumeroRonde =
                                                 noeud.Objet == "PRESET" ? noeud.Second : 0;
                                           }));
  // Apercu is set for the camera setup page and for the four analysis pages: sensor, circulation,
  // object and tracking. The planning and tour pages of the same family leave it at its default.
  EnregistrePage(
      ProtocolePage<TFormSensor>({.Propriete = "CAMERA", .Objets = {"SENSOR"}, .Apercu = true},
                                 IdDuNoeud<&TFormSensor::IdCamera>()));
  EnregistrePage(ProtocolePage<TFormCirculation>(
      {.Propriete = "CAMERA", .Objets = {"CIRCULATION"}, .Apercu = true},
      IdDuNoeud<&TFormCirculation::IdCamera>()));
  EnregistrePage(
      ProtocolePage<TFormObjet>({.Propriete = "CAMERA", .Objets = {"OBJET"}, .Apercu = true},
                                IdDuNoeud<&TFormObjet::IdCamera>()));
  EnregistrePage(
      ProtocolePage<TFormTracking>({.Propriete = "CAMERA", .Objets = {"TRACKING"}, .Apercu = true},
                                   IdDuNoeud<&TFormTracking::IdCamera>()));
  // The same recorder services serve this page and TFormRecord below, but each protocol keeps a
  // separate copy. Three pages share the "RECORDER" family, told apart by "STOCKAGE", "VOIES" and
  // "SETUP".
  EnregistrePage(AvecServices<TFormStockage>(
      ProtocolePage<TFormStockage>({.Propriete = "RECORDER",
                                    .Objets = {"STOCKAGE"},
                                    .Restreinte = true,
                                    .MontreeAvantChargement = true},
                                   IdDuNoeud<&TFormStockage::IdEnregistreur>()),
      services.Enregistreur));
  InstallePageUtilisateur();  // the window's own page, in its place
  EnregistrePage(
      ProtocolePage<TFormMonitoring>({.Propriete = "MONITORING", .Objets = {"ECRAN"}},
                                     [](TFormMonitoring* page, const TNoeudOuvert& noeud) {
                                       // This page needs both ids of the node: a node (2, 5) opens
                                       // screen 5 of monitoring 2. That is why it has a function
                                       // of its own, where most pages name a single member.
                                       page->IdMonitoring = noeud.Premier;
                                       page->IdEcran = noeud.Second;
                                     }));
  EnregistrePage(ProtocolePage<TFormRecordVoies>(
      {.Propriete = "RECORDER", .Objets = {"VOIES"}, .Restreinte = true},
      IdDuNoeud<&TFormRecordVoies::IdEnregistreur>()));
  EnregistrePage(AvecServices<TFormRecord>(
      ProtocolePage<TFormRecord>({.Propriete = "RECORDER", .Objets = {"SETUP"}, .Restreinte = true},
                                 IdDuNoeud<&TFormRecord::IdEnregistreur>()),
      services.Enregistreur));
  // The only service given to this page is the image chooser, not the whole TServicesPages.
  EnregistrePage(
      AvecServices<TFormPlan>(ProtocolePage<TFormPlan>({.Propriete = "PLAN", .Objets = {"SETUP"}},
                                                       IdDuNoeud<&TFormPlan::IdPlan>()),
                              services.ChoixImageCarte));
  EnregistrePage(AvecServices<TFormPeriphIO>(
      ProtocolePage<TFormPeriphIO>({.Propriete = "PERIPHERIQUE",
                                    .Objets = {"SETUP"},
                                    .Restreinte = true,
                                    .MontreeAvantChargement = true},
                                   IdDuNoeud<&TFormPeriphIO::IdFiche>()),
      services.PeriphIO));
  // The three pages of the "ENVOIALARME" family differ by object and by the id member they fill.
  // The recipient page takes no services; the other two are given EcouteMessage.
  EnregistrePage(ProtocolePage<TFormDestinataire>(
      {.Propriete = "ENVOIALARME", .Objets = {"DESTINATAIRE"}, .Restreinte = true},
      IdDuNoeud<&TFormDestinataire::IdDestinataire>()));
  EnregistrePage(AvecServices<TFormEnvoiAlarme>(
      ProtocolePage<TFormEnvoiAlarme>(
          {.Propriete = "ENVOIALARME", .Objets = {"ACTION"}, .Restreinte = true},
          IdDuNoeud<&TFormEnvoiAlarme::IdAlarme>()),
      services.EcouteMessage));
  EnregistrePage(AvecServices<TFormEnvoiAlarmeGene>(
      ProtocolePage<TFormEnvoiAlarmeGene>(
          {.Propriete = "ENVOIALARME", .Objets = {"TRANSMETTEUR"}, .Restreinte = true},
          IdDuNoeud<&TFormEnvoiAlarmeGene::IdTransmetteur>()),
      services.EcouteMessage));
  // This page and the three after it follow one pattern: a family of their own, the "SETUP"
  // object, the same two flags and one id. None of them takes services.
  EnregistrePage(ProtocolePage<TFormCaisse>({.Propriete = "CAISSE",
                                             .Objets = {"SETUP"},
                                             .Restreinte = true,
                                             .MontreeAvantChargement = true},
                                            IdDuNoeud<&TFormCaisse::IdFiche>()));
  EnregistrePage(ProtocolePage<TFormAcces>({.Propriete = "ACCES",
                                            .Objets = {"SETUP"},
                                            .Restreinte = true,
                                            .MontreeAvantChargement = true},
                                           IdDuNoeud<&TFormAcces::IdFiche>()));
  EnregistrePage(ProtocolePage<TFormMesures>({.Propriete = "MESURES",
                                              .Objets = {"SETUP"},
                                              .Restreinte = true,
                                              .MontreeAvantChargement = true},
                                             IdDuNoeud<&TFormMesures::IdFiche>()));
  EnregistrePage(ProtocolePage<TFormTelecommande>({.Propriete = "TELECOMMANDE",
                                                   .Objets = {"SETUP"},
                                                   .Restreinte = true,
                                                   .MontreeAvantChargement = true},
                                                  IdDuNoeud<&TFormTelecommande::IdTelecommande>()));
  // Every backup row (the tree builds none): BACKUP saves, RESTORE restores. The page keeps
  // no changes: it has no check-and-store nor modified state.
  EnregistrePage(AvecServices<TFormBackup>(
      ProtocolePage<TFormBackup>({.Propriete = "SAUVEGARDE",
                                  .Objets = {},  // every node of the family
                                  .Restreinte = true,
                                  .MontreeAvantChargement = true},
                                 [](TFormBackup* page, const TNoeudOuvert& noeud) {
                                   // With no object listed, a node of this family may carry any
                                   // object name, so the mode must cover them all: 1 for "BACKUP",
                                   // 2 for "RESTORE" and 0 for anything else. It is set at each
                                   // opening, so the previous mode never carries over.
                                   page->ModeSauvegarde = noeud.Objet == "BACKUP"    ? 1
                                                          : noeud.Objet == "RESTORE" ? 2
                                                                                     : 0;
                                 }),
      services.Backup));
}

// Takes the modules by value and returns them with only AppliqueLanguePages changed. The new
// function captures the former one before the assignment replaces it; reading it from modules
// later would make it call itself. Passing the result through here again would wrap it a second
// time and run the menu step twice per language change.
TModulesReglage ModulesReglagePages(TModulesReglage modules, const TServicesPages& services) {
  // The open pages first (the window's pass), then the camera search's menu item.
  modules.AppliqueLanguePages = [fenetre = modules.AppliqueLanguePages,
                                 recherche = services.Recherche](TFormReglage* f) {
    // Called without a test, so the modules passed in must already have their AppliqueLanguePages
    // set.
    fenetre(f);
    AjouteMenuRechercheCameras(f, recherche);
  };
  return modules;
}

// The list is kept by hand and covers the dialogs and the planning editor as well as the pages, so
// a new module's table has to be added here. TextesPagesEnConflit compares registered tables only:
// a caller that wants these checked passes each one to EnregistreTextesPage first, which ignores a
// table it already holds.
std::vector<const TTextesPage*> TextesDesPages() {
  return {
      TextesPageCamera(),          TextesPageSensor(),        TextesPageCirculation(),
      TextesPageObjet(),           TextesPageFerie(),         TextesPageDestinataire(),
      TextesPageEnvoiAlarmeGene(), TextesPageRecord(),        TextesPageRecordVoies(),
      TextesPageStockage(),        TextesPagePeriphIO(),      TextesDlgInputAction(),
      TextesDlgCommande(),         TextesDlgEtat(),           TextesPagesCamerasLiees(),
      TextesPageCaisse(),          TextesPageAcces(),         TextesPageMesures(),
      TextesEditeurPlanning(),     TextesPagePlanning(),      TextesPagePlanningPtz(),
      TextesPageEnvoiAlarme(),     TextesPageTracking(),      TextesPageRonde(),
      TextesPagePlan(),            TextesDlgIconesPlan(),     TextesPageTelecommande(),
      TextesPageMonitoring(),      TextesPageBackup(),
  };
}
