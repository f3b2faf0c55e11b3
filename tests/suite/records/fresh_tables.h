// Every record table made fresh, as the process starts with them: records zeroed, counts 0,
// no failed open, the recorder's copies empty.
#pragma once

#include "suite/records/alarm.h"
#include "suite/records/camera.h"
#include "suite/records/device.h"
#include "suite/records/holiday.h"
#include "suite/records/map.h"
#include "suite/records/monitoring.h"
#include "suite/records/recipient.h"
#include "suite/records/record_file.h"
#include "suite/records/recorder.h"
#include "suite/records/telecommande.h"
#include "suite/records/till.h"
#include "suite/records/transmitter.h"
#include "suite/records/user.h"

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
