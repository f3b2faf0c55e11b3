#include "settings/pages/pages.h"

#include <utility>

#include "settings/engine/open_pages.h"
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
  EnregistrePage(
      TTypePage::Camera,
      AvecServices<TFormCamera>(
          ProtocolePage<TFormCamera>(
              &PagesOuvertes.FormCamera, &PagesOuvertes.FormCameraOuverte,
              [](TFormCamera* page, std::int32_t id, std::int32_t) { page->IdCamera = id; }),
          services.Camera));
  EnregistrePage(TTypePage::Ferie,
                 ProtocolePage<TFormFerie>(&PagesOuvertes.FormFerie,
                                           &PagesOuvertes.FormFerieOuverte, nullptr));
  EnregistrePage(TTypePage::Destinataire,
                 ProtocolePage<TFormDestinataire>(&PagesOuvertes.FormDestinataire,
                                                  &PagesOuvertes.FormDestinataireOuverte,
                                                  [](TFormDestinataire* page, std::int32_t id,
                                                     std::int32_t) { page->IdDestinataire = id; }));
  EnregistrePage(
      TTypePage::EnvoiAlarmeGene,
      AvecServices<TFormEnvoiAlarmeGene>(
          ProtocolePage<TFormEnvoiAlarmeGene>(&PagesOuvertes.FormEnvoiAlarmeGene,
                                              &PagesOuvertes.FormEnvoiAlarmeGeneOuverte,
                                              [](TFormEnvoiAlarmeGene* page, std::int32_t id,
                                                 std::int32_t) { page->IdTransmetteur = id; }),
          services.EcouteMessage));
  EnregistrePage(
      TTypePage::Record,
      AvecServices<TFormRecord>(
          ProtocolePage<TFormRecord>(
              &PagesOuvertes.FormRecord, &PagesOuvertes.FormRecordOuverte,
              [](TFormRecord* page, std::int32_t id, std::int32_t) { page->IdEnregistreur = id; }),
          services.Enregistreur));
  EnregistrePage(TTypePage::RecordVoies,
                 ProtocolePage<TFormRecordVoies>(&PagesOuvertes.FormRecordVoies,
                                                 &PagesOuvertes.FormRecordVoiesOuverte,
                                                 [](TFormRecordVoies* page, std::int32_t id,
                                                    std::int32_t) { page->IdEnregistreur = id; }));
  EnregistrePage(TTypePage::Stockage,
                 AvecServices<TFormStockage>(
                     ProtocolePage<TFormStockage>(&PagesOuvertes.FormStockage,
                                                  &PagesOuvertes.FormStockageOuverte,
                                                  [](TFormStockage* page, std::int32_t id,
                                                     std::int32_t) { page->IdEnregistreur = id; }),
                     services.Enregistreur));
  EnregistrePage(TTypePage::Sensor, ProtocolePage<TFormSensor>(
                                        &PagesOuvertes.FormSensor, &PagesOuvertes.FormSensorOuverte,
                                        [](TFormSensor* page, std::int32_t id, std::int32_t) {
                                          page->IdCamera = id;
                                        }));
  EnregistrePage(
      TTypePage::Circulation,
      ProtocolePage<TFormCirculation>(
          &PagesOuvertes.FormCirculation, &PagesOuvertes.FormCirculationOuverte,
          [](TFormCirculation* page, std::int32_t id, std::int32_t) { page->IdCamera = id; }));
  EnregistrePage(TTypePage::Objet,
                 ProtocolePage<TFormObjet>(
                     &PagesOuvertes.FormObjet, &PagesOuvertes.FormObjetOuverte,
                     [](TFormObjet* page, std::int32_t id, std::int32_t) { page->IdCamera = id; }));
  EnregistrePage(
      TTypePage::PeriphIO,
      AvecServices<TFormPeriphIO>(
          ProtocolePage<TFormPeriphIO>(
              &PagesOuvertes.FormPeriphIO, &PagesOuvertes.FormPeriphIOOuverte,
              [](TFormPeriphIO* page, std::int32_t id, std::int32_t) { page->IdFiche = id; }),
          services.PeriphIO));
  EnregistrePage(TTypePage::Caisse,
                 ProtocolePage<TFormCaisse>(
                     &PagesOuvertes.FormCaisse, &PagesOuvertes.FormCaisseOuverte,
                     [](TFormCaisse* page, std::int32_t id, std::int32_t) { page->IdFiche = id; }));
  EnregistrePage(TTypePage::Acces,
                 ProtocolePage<TFormAcces>(
                     &PagesOuvertes.FormAcces, &PagesOuvertes.FormAccesOuverte,
                     [](TFormAcces* page, std::int32_t id, std::int32_t) { page->IdFiche = id; }));
  EnregistrePage(
      TTypePage::Mesures,
      ProtocolePage<TFormMesures>(
          &PagesOuvertes.FormMesures, &PagesOuvertes.FormMesuresOuverte,
          [](TFormMesures* page, std::int32_t id, std::int32_t) { page->IdFiche = id; }));
  EnregistrePage(
      TTypePage::Planning,
      ProtocolePage<TFormPlanning>(
          &PagesOuvertes.FormPlanning, &PagesOuvertes.FormPlanningOuverte,
          [](TFormPlanning* page, std::int32_t id, std::int32_t) { page->IdCamera = id; }));
  EnregistrePage(
      TTypePage::PlanningPtz,
      ProtocolePage<TFormPlanningPtz>(
          &PagesOuvertes.FormPlanningPtz, &PagesOuvertes.FormPlanningPtzOuverte,
          [](TFormPlanningPtz* page, std::int32_t id, std::int32_t) { page->IdCamera = id; }));
  EnregistrePage(
      TTypePage::EnvoiAlarme,
      AvecServices<TFormEnvoiAlarme>(
          ProtocolePage<TFormEnvoiAlarme>(
              &PagesOuvertes.FormEnvoiAlarme, &PagesOuvertes.FormEnvoiAlarmeOuverte,
              [](TFormEnvoiAlarme* page, std::int32_t id, std::int32_t) { page->IdAlarme = id; }),
          services.EcouteMessage));
  EnregistrePage(
      TTypePage::Tracking,
      ProtocolePage<TFormTracking>(
          &PagesOuvertes.FormTracking, &PagesOuvertes.FormTrackingOuverte,
          [](TFormTracking* page, std::int32_t id, std::int32_t) { page->IdCamera = id; }));
  EnregistrePage(TTypePage::Ronde, ProtocolePage<TFormRonde>(
                                       &PagesOuvertes.FormRonde, &PagesOuvertes.FormRondeOuverte,
                                       [](TFormRonde* page, std::int32_t id, std::int32_t ronde) {
                                         page->IdCamera = id;
                                         page->NumeroRonde = ronde;
                                       }));
  EnregistrePage(TTypePage::Plan,
                 AvecServices<TFormPlan>(
                     ProtocolePage<TFormPlan>(
                         &PagesOuvertes.FormPlan, &PagesOuvertes.FormPlanOuverte,
                         [](TFormPlan* page, std::int32_t id, std::int32_t) { page->IdPlan = id; }),
                     services.ChoixImageCarte));
  EnregistrePage(TTypePage::Telecommande,
                 ProtocolePage<TFormTelecommande>(&PagesOuvertes.FormTelecommande,
                                                  &PagesOuvertes.FormTelecommandeOuverte,
                                                  [](TFormTelecommande* page, std::int32_t id,
                                                     std::int32_t) { page->IdTelecommande = id; }));
  EnregistrePage(TTypePage::Monitoring,
                 ProtocolePage<TFormMonitoring>(
                     &PagesOuvertes.FormMonitoring, &PagesOuvertes.FormMonitoringOuverte,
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
    backup.PubliePointeur = [](plat::Form* page) {
      PagesOuvertes.FormBackup = static_cast<TFormBackup*>(page);
    };
    backup.Ouverte = &PagesOuvertes.FormBackupOuverte;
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
  if (PagesOuvertes.FormSensorOuverte == 1 && PagesOuvertes.FormSensor != nullptr)
    PagesOuvertes.FormSensor->AppliqueLangue();
  if (PagesOuvertes.FormCirculationOuverte == 1 && PagesOuvertes.FormCirculation != nullptr)
    PagesOuvertes.FormCirculation->AppliqueLangue();
  if (PagesOuvertes.FormObjetOuverte == 1 && PagesOuvertes.FormObjet != nullptr)
    PagesOuvertes.FormObjet->AppliqueLangue();
  if (PagesOuvertes.FormCameraOuverte == 1 && PagesOuvertes.FormCamera != nullptr)
    PagesOuvertes.FormCamera->AppliqueLangue();
  if (PagesOuvertes.FormRecordOuverte == 1 && PagesOuvertes.FormRecord != nullptr)
    PagesOuvertes.FormRecord->AppliqueLangue();
  if (PagesOuvertes.FormRecordVoiesOuverte == 1 && PagesOuvertes.FormRecordVoies != nullptr)
    PagesOuvertes.FormRecordVoies->AppliqueLangue();
  if (PagesOuvertes.FormStockageOuverte == 1 && PagesOuvertes.FormStockage != nullptr)
    PagesOuvertes.FormStockage->AppliqueLangue();
  if (PagesOuvertes.FormFerieOuverte == 1 && PagesOuvertes.FormFerie != nullptr)
    PagesOuvertes.FormFerie->AppliqueLangue();
  if (PagesOuvertes.FormDestinataireOuverte == 1 && PagesOuvertes.FormDestinataire != nullptr) {
    PagesOuvertes.FormDestinataire->AppliqueLangue();
  }
  if (PagesOuvertes.FormEnvoiAlarmeGeneOuverte == 1 &&
      PagesOuvertes.FormEnvoiAlarmeGene != nullptr) {
    PagesOuvertes.FormEnvoiAlarmeGene->AppliqueLangue();
  }
  if (PagesOuvertes.FormPeriphIOOuverte == 1 && PagesOuvertes.FormPeriphIO != nullptr)
    PagesOuvertes.FormPeriphIO->AppliqueLangue();
  if (PagesOuvertes.FormCaisseOuverte == 1 && PagesOuvertes.FormCaisse != nullptr)
    PagesOuvertes.FormCaisse->AppliqueLangue();
  if (PagesOuvertes.FormAccesOuverte == 1 && PagesOuvertes.FormAcces != nullptr)
    PagesOuvertes.FormAcces->AppliqueLangue();
  if (PagesOuvertes.FormMesuresOuverte == 1 && PagesOuvertes.FormMesures != nullptr)
    PagesOuvertes.FormMesures->AppliqueLangue();
  if (PagesOuvertes.FormPlanningOuverte == 1 && PagesOuvertes.FormPlanning != nullptr)
    PagesOuvertes.FormPlanning->AppliqueLangue();
  if (PagesOuvertes.FormPlanningPtzOuverte == 1 && PagesOuvertes.FormPlanningPtz != nullptr)
    PagesOuvertes.FormPlanningPtz->AppliqueLangue();
  if (PagesOuvertes.FormEnvoiAlarmeOuverte == 1 && PagesOuvertes.FormEnvoiAlarme != nullptr)
    PagesOuvertes.FormEnvoiAlarme->AppliqueLangue();
  if (PagesOuvertes.FormTrackingOuverte == 1 && PagesOuvertes.FormTracking != nullptr)
    PagesOuvertes.FormTracking->AppliqueLangue();
  if (PagesOuvertes.FormRondeOuverte == 1 && PagesOuvertes.FormRonde != nullptr)
    PagesOuvertes.FormRonde->AppliqueLangue();
  if (PagesOuvertes.FormPlanOuverte == 1 && PagesOuvertes.FormPlan != nullptr)
    PagesOuvertes.FormPlan->AppliqueLangue();
  if (PagesOuvertes.FormTelecommandeOuverte == 1 && PagesOuvertes.FormTelecommande != nullptr) {
    PagesOuvertes.FormTelecommande->AppliqueLangue();
  }
  if (PagesOuvertes.FormMonitoringOuverte == 1 && PagesOuvertes.FormMonitoring != nullptr)
    PagesOuvertes.FormMonitoring->AppliqueLangue();
  if (PagesOuvertes.FormBackupOuverte == 1 && PagesOuvertes.FormBackup != nullptr)
    PagesOuvertes.FormBackup->AppliqueLangue();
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
