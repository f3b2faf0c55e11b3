/*
 * Checks the built-in text tables of the settings pages and dialogs against one another. The test
 * collects a table pointer from each module, hands them one by one to a common register, then asks
 * that register for its conflicts and expects none. The query takes no argument, so its answer
 * rests on state shared with the registering calls, and it has to come after them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/pages/camera_page.h"
#include "settings/pages/circulation_page.h"
#include "settings/pages/objet_page.h"
#include "settings/pages/sensor_page.h"
#include "settings/pages/holiday_page.h"
#include "settings/pages/recipient_page.h"
#include "settings/pages/transmission_page.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/recorder_channels_page.h"
#include "settings/pages/recorder_page.h"
#include "settings/pages/storage_page.h"
#include "settings/pages/access_page.h"
#include "settings/pages/cash_register_page.h"
#include "settings/pages/device_page.h"
#include "settings/pages/input_action_dialog.h"
#include "settings/pages/input_state_dialog.h"
#include "settings/pages/linked_cameras_page.h"
#include "settings/pages/measures_page.h"
#include "settings/pages/output_command_dialog.h"
#include "settings/pages/schedule_grid.h"
#include "settings/pages/planning_page.h"
#include "settings/pages/planning_ptz_page.h"
#include "settings/pages/alarm_page.h"
#include "settings/pages/map_icon_dialogs.h"
#include "settings/pages/map_page.h"
#include "settings/pages/monitoring_page.h"
#include "settings/pages/ronde_page.h"
#include "settings/pages/telecommande_page.h"
#include "settings/pages/tracking_page.h"

// Every page module's built-in French texts: one language id must mean one text on every
// page. Each page module adds its table here.
TEST(TextesPages, EveryPageGivesEachIdTheSameText) {
  // The braced list is built in full before the first pass, so every table function has returned
  // before anything is registered. The entries must all have the same pointer type, or the list's
  // type cannot be deduced.
  for (const TTextesPage* t : {
           TextesPageCamera(),
           TextesPageSensor(),
           TextesPageCirculation(),
           TextesPageObjet(),
           TextesPageFerie(),
           TextesPageDestinataire(),
           TextesPageEnvoiAlarmeGene(),
           TextesPageRecord(),
           TextesPageRecordVoies(),
           TextesPageStockage(),
           TextesPagePeriphIO(),
           TextesDlgInputAction(),
           TextesDlgCommande(),
           TextesDlgEtat(),
           TextesPagesCamerasLiees(),
           TextesPageCaisse(),
           TextesPageAcces(),
           TextesPageMesures(),
           TextesEditeurPlanning(),
           TextesPagePlanning(),
           TextesPagePlanningPtz(),
           TextesPageEnvoiAlarme(),
           TextesPageTracking(),
           TextesPageRonde(),
           TextesPagePlan(),
           TextesDlgIconesPlan(),
           TextesPageTelecommande(),
           TextesPageMonitoring(),
       }) {
    // One table per pass; nothing is checked here, because a clash needs both tables registered
    // before it can show.
    EnregistreTextesPage(t);
  }
  // Comparing with an empty vector, rather than testing for emptiness, makes a failure print the
  // conflicting entries returned.
  EXPECT_EQ(TextesPagesEnConflit(), std::vector<std::string>{});
}
