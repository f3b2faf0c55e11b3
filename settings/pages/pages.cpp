#include "settings/pages/pages.h"

#include <utility>

#include "settings/engine/preview_link.h"
#include "settings/pages/backup_page.h"
#include "settings/pages/camera_page.h"
#include "settings/pages/camera_discovery.h"
#include "settings/pages/circulation_page.h"
#include "settings/pages/objet_page.h"
#include "settings/pages/sensor_page.h"
#include "settings/pages/recorder_channels_page.h"
#include "settings/pages/recorder_page.h"
#include "settings/pages/storage_page.h"
#include "settings/pages/holiday_page.h"
#include "settings/pages/recipient_page.h"
#include "settings/pages/transmission_page.h"
#include "settings/pages/device_page.h"
#include "settings/pages/cash_register_page.h"
#include "settings/pages/access_page.h"
#include "settings/pages/measures_page.h"
#include "settings/pages/planning_page.h"
#include "settings/pages/planning_ptz_page.h"
#include "settings/pages/alarm_page.h"
#include "settings/pages/input_action_dialog.h"
#include "settings/pages/input_state_dialog.h"
#include "settings/pages/linked_cameras_page.h"
#include "settings/pages/output_command_dialog.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/schedule_grid.h"
#include "settings/pages/map_icon_dialogs.h"
#include "settings/pages/map_page.h"
#include "settings/pages/monitoring_page.h"
#include "settings/pages/ronde_page.h"
#include "settings/pages/telecommande_page.h"
#include "settings/pages/tracking_page.h"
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
                     ProtocolePage<TFormCamera>(&FormCamera, &FormCameraOuverte,
                                                [](TFormCamera* page, std::int32_t id,
                                                   std::int32_t) { page->IdCamera = id; }),
                     services.Camera));
  EnregistrePage(TTypePage::Ferie,
                 ProtocolePage<TFormFerie>(&FormFerie, &FormFerieOuverte, nullptr));
  EnregistrePage(TTypePage::Destinataire,
                 ProtocolePage<TFormDestinataire>(
                     &FormDestinataire, &FormDestinataireOuverte,
                     [](TFormDestinataire* page, std::int32_t id, std::int32_t) {
                       page->IdDestinataire = id;
                     }));
  EnregistrePage(
      TTypePage::EnvoiAlarmeGene,
      AvecServices<TFormEnvoiAlarmeGene>(
          ProtocolePage<TFormEnvoiAlarmeGene>(&FormEnvoiAlarmeGene, &FormEnvoiAlarmeGeneOuverte,
                                              [](TFormEnvoiAlarmeGene* page, std::int32_t id,
                                                 std::int32_t) { page->IdTransmetteur = id; }),
          services.EcouteMessage));
  EnregistrePage(TTypePage::Record,
                 AvecServices<TFormRecord>(
                     ProtocolePage<TFormRecord>(&FormRecord, &FormRecordOuverte,
                                                [](TFormRecord* page, std::int32_t id,
                                                   std::int32_t) { page->IdEnregistreur = id; }),
                     services.Enregistreur));
  EnregistrePage(TTypePage::RecordVoies,
                 ProtocolePage<TFormRecordVoies>(
                     &FormRecordVoies, &FormRecordVoiesOuverte,
                     [](TFormRecordVoies* page, std::int32_t id, std::int32_t) {
                       page->IdEnregistreur = id;
                     }));
  EnregistrePage(TTypePage::Stockage,
                 AvecServices<TFormStockage>(
                     ProtocolePage<TFormStockage>(&FormStockage, &FormStockageOuverte,
                                                  [](TFormStockage* page, std::int32_t id,
                                                     std::int32_t) { page->IdEnregistreur = id; }),
                     services.Enregistreur));
  EnregistrePage(TTypePage::Sensor,
                 ProtocolePage<TFormSensor>(&FormSensor, &FormSensorOuverte,
                                            [](TFormSensor* page, std::int32_t id, std::int32_t) {
                                              page->IdCamera = id;
                                            }));
  EnregistrePage(TTypePage::Circulation,
                 ProtocolePage<TFormCirculation>(
                     &FormCirculation, &FormCirculationOuverte,
                     [](TFormCirculation* page, std::int32_t id, std::int32_t) {
                       page->IdCamera = id;
                     }));
  EnregistrePage(TTypePage::Objet,
                 ProtocolePage<TFormObjet>(&FormObjet, &FormObjetOuverte,
                                           [](TFormObjet* page, std::int32_t id, std::int32_t) {
                                             page->IdCamera = id;
                                           }));
  EnregistrePage(TTypePage::PeriphIO,
                 AvecServices<TFormPeriphIO>(
                     ProtocolePage<TFormPeriphIO>(&FormPeriphIO, &FormPeriphIOOuverte,
                                                  [](TFormPeriphIO* page, std::int32_t id,
                                                     std::int32_t) { page->IdFiche = id; }),
                     services.PeriphIO));
  EnregistrePage(TTypePage::Caisse,
                 ProtocolePage<TFormCaisse>(&FormCaisse, &FormCaisseOuverte,
                                            [](TFormCaisse* page, std::int32_t id, std::int32_t) {
                                              page->IdFiche = id;
                                            }));
  EnregistrePage(TTypePage::Acces,
                 ProtocolePage<TFormAcces>(&FormAcces, &FormAccesOuverte,
                                           [](TFormAcces* page, std::int32_t id, std::int32_t) {
                                             page->IdFiche = id;
                                           }));
  EnregistrePage(TTypePage::Mesures,
                 ProtocolePage<TFormMesures>(&FormMesures, &FormMesuresOuverte,
                                             [](TFormMesures* page, std::int32_t id,
                                                std::int32_t) { page->IdFiche = id; }));
  EnregistrePage(TTypePage::Planning,
                 ProtocolePage<TFormPlanning>(&FormPlanning, &FormPlanningOuverte,
                                              [](TFormPlanning* page, std::int32_t id,
                                                 std::int32_t) { page->IdCamera = id; }));
  EnregistrePage(TTypePage::PlanningPtz,
                 ProtocolePage<TFormPlanningPtz>(&FormPlanningPtz, &FormPlanningPtzOuverte,
                                                 [](TFormPlanningPtz* page, std::int32_t id,
                                                    std::int32_t) { page->IdCamera = id; }));
  EnregistrePage(TTypePage::EnvoiAlarme,
                 AvecServices<TFormEnvoiAlarme>(
                     ProtocolePage<TFormEnvoiAlarme>(&FormEnvoiAlarme, &FormEnvoiAlarmeOuverte,
                                                     [](TFormEnvoiAlarme* page, std::int32_t id,
                                                        std::int32_t) { page->IdAlarme = id; }),
                     services.EcouteMessage));
  EnregistrePage(TTypePage::Tracking,
                 ProtocolePage<TFormTracking>(&FormTracking, &FormTrackingOuverte,
                                              [](TFormTracking* page, std::int32_t id,
                                                 std::int32_t) { page->IdCamera = id; }));
  EnregistrePage(TTypePage::Ronde,
                 ProtocolePage<TFormRonde>(&FormRonde, &FormRondeOuverte,
                                           [](TFormRonde* page, std::int32_t id, std::int32_t ronde) {
                                             page->IdCamera = id;
                                             page->NumeroRonde = ronde;
                                           }));
  EnregistrePage(
      TTypePage::Plan,
      AvecServices<TFormPlan>(ProtocolePage<TFormPlan>(&FormPlan, &FormPlanOuverte,
                                                       [](TFormPlan* page, std::int32_t id,
                                                          std::int32_t) { page->IdPlan = id; }),
                              services.ChoixImageCarte));
  EnregistrePage(TTypePage::Telecommande,
                 ProtocolePage<TFormTelecommande>(
                     &FormTelecommande, &FormTelecommandeOuverte,
                     [](TFormTelecommande* page, std::int32_t id, std::int32_t) {
                       page->IdTelecommande = id;
                     }));
  EnregistrePage(TTypePage::Monitoring,
                 ProtocolePage<TFormMonitoring>(
                     &FormMonitoring, &FormMonitoringOuverte,
                     [](TFormMonitoring* page, std::int32_t site, std::int32_t ecran) {
                       page->IdMonitoring = site;
                       page->IdEcran = ecran;
                     }));
  {
    // The backup page keeps no changes: it has no check-and-store nor modified state.
    TProtocolePage backup;
    backup.Cree = [services = services.Backup](QWidget* owner) -> plat::Form* {
      return plat::NewForm<TFormBackup>(owner, services);
    };
    backup.FixeIds = [](plat::Form* page, std::int32_t mode, std::int32_t) {
      static_cast<TFormBackup*>(page)->ModeSauvegarde = mode;
    };
    backup.ChargeSaisie = [](plat::Form* page) { static_cast<TFormBackup*>(page)->ChargeSaisie(); };
    backup.PubliePointeur = [](plat::Form* page) { FormBackup = static_cast<TFormBackup*>(page); };
    backup.Ouverte = &FormBackupOuverte;
    EnregistrePage(TTypePage::Backup, std::move(backup));
  }
}

TModulesReglage ModulesReglagePages(TModulesReglage modules, const TServicesPages& services) {
  // The window's own pages first, then the camera search's menu item, then the open pages.
  modules.AppliqueLanguePages = [fenetre = modules.AppliqueLanguePages,
                                 recherche = services.Recherche](TFormReglage* f) {
    fenetre(f);
    AjouteMenuRechercheCameras(f, recherche);
    AppliqueLanguePagesOuvertes();
  };
  return modules;
}

void AppliqueLanguePagesOuvertes() {
  if (FormSensorOuverte == 1 && FormSensor != nullptr) FormSensor->AppliqueLangue();
  if (FormCirculationOuverte == 1 && FormCirculation != nullptr) FormCirculation->AppliqueLangue();
  if (FormObjetOuverte == 1 && FormObjet != nullptr) FormObjet->AppliqueLangue();
  if (FormCameraOuverte == 1 && FormCamera != nullptr) FormCamera->AppliqueLangue();
  if (FormRecordOuverte == 1 && FormRecord != nullptr) FormRecord->AppliqueLangue();
  if (FormRecordVoiesOuverte == 1 && FormRecordVoies != nullptr) FormRecordVoies->AppliqueLangue();
  if (FormStockageOuverte == 1 && FormStockage != nullptr) FormStockage->AppliqueLangue();
  if (FormFerieOuverte == 1 && FormFerie != nullptr) FormFerie->AppliqueLangue();
  if (FormDestinataireOuverte == 1 && FormDestinataire != nullptr) {
    FormDestinataire->AppliqueLangue();
  }
  if (FormEnvoiAlarmeGeneOuverte == 1 && FormEnvoiAlarmeGene != nullptr) {
    FormEnvoiAlarmeGene->AppliqueLangue();
  }
  if (FormPeriphIOOuverte == 1 && FormPeriphIO != nullptr) FormPeriphIO->AppliqueLangue();
  if (FormCaisseOuverte == 1 && FormCaisse != nullptr) FormCaisse->AppliqueLangue();
  if (FormAccesOuverte == 1 && FormAcces != nullptr) FormAcces->AppliqueLangue();
  if (FormMesuresOuverte == 1 && FormMesures != nullptr) FormMesures->AppliqueLangue();
  if (FormPlanningOuverte == 1 && FormPlanning != nullptr) FormPlanning->AppliqueLangue();
  if (FormPlanningPtzOuverte == 1 && FormPlanningPtz != nullptr) FormPlanningPtz->AppliqueLangue();
  if (FormEnvoiAlarmeOuverte == 1 && FormEnvoiAlarme != nullptr) FormEnvoiAlarme->AppliqueLangue();
  if (FormTrackingOuverte == 1 && FormTracking != nullptr) FormTracking->AppliqueLangue();
  if (FormRondeOuverte == 1 && FormRonde != nullptr) FormRonde->AppliqueLangue();
  if (FormPlanOuverte == 1 && FormPlan != nullptr) FormPlan->AppliqueLangue();
  if (FormTelecommandeOuverte == 1 && FormTelecommande != nullptr) {
    FormTelecommande->AppliqueLangue();
  }
  if (FormMonitoringOuverte == 1 && FormMonitoring != nullptr) FormMonitoring->AppliqueLangue();
  if (FormBackupOuverte == 1 && FormBackup != nullptr) FormBackup->AppliqueLangue();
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
