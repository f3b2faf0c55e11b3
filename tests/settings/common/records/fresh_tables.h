// Every record table made fresh, as the process starts with them: records zeroed, counts 0,
// no failed open, the recorder's copies empty.
#pragma once

#include "settings/common/records/alarm.h"
#include "settings/common/records/camera.h"
#include "settings/common/records/device.h"
#include "settings/common/records/holiday.h"
#include "settings/common/records/map.h"
#include "settings/common/records/monitoring.h"
#include "settings/common/records/recipient.h"
#include "settings/common/records/record_file.h"
#include "settings/common/records/recorder.h"
#include "settings/common/records/telecommande.h"
#include "settings/common/records/till.h"
#include "settings/common/records/transmitter.h"
#include "settings/common/records/user.h"

// The tables are globals shared by the whole process, so without this call a test would see the
// records and counts left by an earlier one. Tables are listed by hand: a new record table has to
// be added here, or its contents carry over from test to test.
inline void RemetTablesANeuf() {
  RemetANeuf(TableCameras);
  RemetANeuf(TableUtilisateurs);
  RemetANeuf(TableEnregistreurs);
  RemetANeuf(TableAlarmes);
  RemetANeuf(TablePeripheriques);
  RemetANeuf(TableFeries);
  RemetANeuf(TablePlans);
  RemetANeuf(TableMonitorings);
  RemetANeuf(TableDestinataires);
  RemetANeuf(TableTelecommandes);
  RemetANeuf(TableCaisses);
  RemetANeuf(TableAcces);
  RemetANeuf(TableMesures);
  RemetANeuf(TableTransmetteurs);
}
