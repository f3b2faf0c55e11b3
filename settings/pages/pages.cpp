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

namespace {

// The protocol of a page that is made with its services.
template <class T, class S>
TProtocolePage AvecServices(TProtocolePage protocole, S services) {
  protocole.Cree = [services = std::move(services)](QWidget* owner) -> plat::Form* {
    return plat::NewForm<T>(owner, services);
  };
  return protocole;
}

}  // namespace

TServicesPages ServicesPagesProgramme() {
  TServicesRecherche recherche = ServicesRechercheParDefaut();
  TServicesPageCamera camera = ServicesPageCameraParDefaut(OuvreEnregistreurSon);
  // Discovery in page mode.
  camera.RechercheCameras = [recherche](QWidget* page, TCameraDecouverte& decouverte) {
    return RechercheCamerasPage(recherche, page, decouverte);
  };
  return {.Recherche = std::move(recherche),
          .Camera = std::move(camera),
          .Enregistreur = ServicesPagesEnregistreurParDefaut(),
          .PeriphIO = ServicesPagePeriphIOParDefaut(OuvreEnregistreurSon),
          .Backup = ServicesBackupParDefaut(),
          .ChoixImageCarte = ChoixImageCarteDialogue,
          .EcouteMessage = OuvreEnregistreurSon};
}

void InstallePagesReglage(const TServicesPages& services) {
  EnregistrePage(TTypePage::Camera,
                 AvecServices<TFormCamera>(
                     ProtocolePage<TFormCamera>([](TFormCamera* page, std::int32_t id,
                                                   std::int32_t) { page->IdCamera = id; }),
                     services.Camera));
  EnregistrePage(TTypePage::Ferie, ProtocolePage<TFormFerie>(nullptr));
  EnregistrePage(TTypePage::Destinataire,
                 ProtocolePage<TFormDestinataire>([](TFormDestinataire* page, std::int32_t id,
                                                     std::int32_t) { page->IdDestinataire = id; }));
  EnregistrePage(
      TTypePage::EnvoiAlarmeGene,
      AvecServices<TFormEnvoiAlarmeGene>(
          ProtocolePage<TFormEnvoiAlarmeGene>([](TFormEnvoiAlarmeGene* page, std::int32_t id,
                                                 std::int32_t) { page->IdTransmetteur = id; }),
          services.EcouteMessage));
  EnregistrePage(TTypePage::Record,
                 AvecServices<TFormRecord>(
                     ProtocolePage<TFormRecord>([](TFormRecord* page, std::int32_t id,
                                                   std::int32_t) { page->IdEnregistreur = id; }),
                     services.Enregistreur));
  EnregistrePage(TTypePage::RecordVoies,
                 ProtocolePage<TFormRecordVoies>([](TFormRecordVoies* page, std::int32_t id,
                                                    std::int32_t) { page->IdEnregistreur = id; }));
  EnregistrePage(TTypePage::Stockage,
                 AvecServices<TFormStockage>(
                     ProtocolePage<TFormStockage>([](TFormStockage* page, std::int32_t id,
                                                     std::int32_t) { page->IdEnregistreur = id; }),
                     services.Enregistreur));
  EnregistrePage(TTypePage::Sensor,
                 ProtocolePage<TFormSensor>([](TFormSensor* page, std::int32_t id, std::int32_t) {
                   page->IdCamera = id;
                 }));
  EnregistrePage(TTypePage::Circulation,
                 ProtocolePage<TFormCirculation>([](TFormCirculation* page, std::int32_t id,
                                                    std::int32_t) { page->IdCamera = id; }));
  EnregistrePage(TTypePage::Objet,
                 ProtocolePage<TFormObjet>(
                     [](TFormObjet* page, std::int32_t id, std::int32_t) { page->IdCamera = id; }));
  EnregistrePage(TTypePage::PeriphIO,
                 AvecServices<TFormPeriphIO>(
                     ProtocolePage<TFormPeriphIO>([](TFormPeriphIO* page, std::int32_t id,
                                                     std::int32_t) { page->IdFiche = id; }),
                     services.PeriphIO));
  EnregistrePage(TTypePage::Caisse,
                 ProtocolePage<TFormCaisse>(
                     [](TFormCaisse* page, std::int32_t id, std::int32_t) { page->IdFiche = id; }));
  EnregistrePage(TTypePage::Acces,
                 ProtocolePage<TFormAcces>(
                     [](TFormAcces* page, std::int32_t id, std::int32_t) { page->IdFiche = id; }));
  EnregistrePage(TTypePage::Mesures,
                 ProtocolePage<TFormMesures>([](TFormMesures* page, std::int32_t id, std::int32_t) {
                   page->IdFiche = id;
                 }));
  EnregistrePage(TTypePage::Planning,
                 ProtocolePage<TFormPlanning>([](TFormPlanning* page, std::int32_t id,
                                                 std::int32_t) { page->IdCamera = id; }));
  EnregistrePage(TTypePage::PlanningPtz,
                 ProtocolePage<TFormPlanningPtz>([](TFormPlanningPtz* page, std::int32_t id,
                                                    std::int32_t) { page->IdCamera = id; }));
  EnregistrePage(TTypePage::EnvoiAlarme,
                 AvecServices<TFormEnvoiAlarme>(
                     ProtocolePage<TFormEnvoiAlarme>([](TFormEnvoiAlarme* page, std::int32_t id,
                                                        std::int32_t) { page->IdAlarme = id; }),
                     services.EcouteMessage));
  EnregistrePage(TTypePage::Tracking,
                 ProtocolePage<TFormTracking>([](TFormTracking* page, std::int32_t id,
                                                 std::int32_t) { page->IdCamera = id; }));
  EnregistrePage(TTypePage::Ronde, ProtocolePage<TFormRonde>(
                                       [](TFormRonde* page, std::int32_t id, std::int32_t ronde) {
                                         page->IdCamera = id;
                                         page->NumeroRonde = ronde;
                                       }));
  EnregistrePage(
      TTypePage::Plan,
      AvecServices<TFormPlan>(ProtocolePage<TFormPlan>([](TFormPlan* page, std::int32_t id,
                                                          std::int32_t) { page->IdPlan = id; }),
                              services.ChoixImageCarte));
  EnregistrePage(TTypePage::Telecommande,
                 ProtocolePage<TFormTelecommande>([](TFormTelecommande* page, std::int32_t id,
                                                     std::int32_t) { page->IdTelecommande = id; }));
  EnregistrePage(TTypePage::Monitoring,
                 ProtocolePage<TFormMonitoring>(
                     [](TFormMonitoring* page, std::int32_t site, std::int32_t ecran) {
                       page->IdMonitoring = site;
                       page->IdEcran = ecran;
                     }));
  // The backup page keeps no changes: it has no check-and-store nor modified state.
  EnregistrePage(TTypePage::Backup,
                 AvecServices<TFormBackup>(
                     ProtocolePage<TFormBackup>([](TFormBackup* page, std::int32_t mode,
                                                   std::int32_t) { page->ModeSauvegarde = mode; }),
                     services.Backup));
}

TModulesReglage ModulesReglagePages(TModulesReglage modules, const TServicesPages& services) {
  // The open pages first (the window's pass), then the camera search's menu item.
  modules.AppliqueLanguePages = [fenetre = modules.AppliqueLanguePages,
                                 recherche = services.Recherche](TFormReglage* f) {
    fenetre(f);
    AjouteMenuRechercheCameras(f, recherche);
  };
  return modules;
}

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
