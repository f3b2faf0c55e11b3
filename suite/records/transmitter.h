// The alarm transmission record: installation-wide settings the recording service uses to
// send alarms (delay, sound files, device alarm port, mail server and sender, SMS modem,
// phone-alarm box over IP, inhibition input, watchdog output, daily status mail). Exactly one
// record, id 1, in "transmetteurs_v1.dat".
//
// SmtpPassword and TelAcquitCode are secrets typed by the installer and stored as typed
// (the recording service reads them): they are never written to a log or a trace.
#pragma once

#include <cstddef>
#include <cstdint>

#include "suite/records/record_file.h"

#pragma pack(push, 1)
struct TParamTransmetteur {
  std::uint8_t Reserve[4];  // written back as loaded
  std::uint32_t IdTransmetteur;
  char Nom[31];               // set by the load-time repair only
  char SmtpServeur[41];       // 40 characters
  char SmtpLogin[41];         // 40
  char SmtpPassword[41];      // 40, in clear
  char MsgAudioAlarme[256];   // sound file of a video alarm, 30 characters
  char MsgAudioDefaut[31];    // sound file of a video fault, 30
  std::int32_t AlarmeIoPort;  // port on which the devices send their alarms
  std::uint8_t Inutilise1[221];
  char SmtpExpeNom[51];                // 50
  char SmtpExpeEmail[51];              // 50
  char SmtpRepliEmail[51];             // fallback address, 50
  char TelAdresseIpBoitier[40];        // phone-alarm box, 39
  std::int32_t TelDureeAppelSec;       // 1..300
  char TelDecrocheTouche;              // key that answers a call
  char TelDecrocheMsgInvite[31];       // 30
  std::int32_t TelRepetitions;         // 0..9
  std::uint8_t TelAcquitFlag;          // acknowledgement by code
  char TelAcquitCode[11];              // 10, in clear
  char TelAcquitMsgInvite[31];         // 30
  std::int32_t TelAcquitEssais;        // 1..9
  char TelAcquitMsgEchec[31];          // 30
  char TelAcquitMsgOk[31];             // 30
  char TelAcquitMsgNeant[31];          // 30
  std::int32_t DelaiAlarmesMn;         // minutes between alarms, 1..1440
  std::int32_t SmsModemPort;           // COM1..COM4 as 1..4
  char SmsModemInit[5][21];            // modem commands, 20 each
  char TelPrefixeSortant[11];          // 10
  std::uint8_t TelAcquitArretSiUn;     // stop at the first acknowledgement
  std::int32_t TelAcquitReiterations;  // 0..10
  std::uint32_t InhibPeriph;           // device of the inhibition input, 0 = none
  std::int32_t InhibEntree;
  std::int32_t InhibEtat;    // input state that inhibits: 0 or 1
  std::uint8_t InhibStable;  // 1 stable, 0 pulse
  std::int32_t InhibDuree;   // minutes, 1..1440
  std::uint32_t WDPeriph;    // device of the watchdog output, 0 = none
  std::int32_t WDSortie;
  std::uint8_t WDDefCamera;    // watchdog drops when a camera is faulty
  std::uint8_t EnvoiMailSiOK;  // daily status mail
  std::int16_t HeureMail;
  std::int16_t MinuteMail;
  char AdresseMailOK[101];       // 100
  std::int16_t TempsInactivite;  // seconds without detection
  std::uint8_t Inutilise2[4364];
};
#pragma pack(pop)

static_assert(sizeof(TParamTransmetteur) == 5674);
static_assert(offsetof(TParamTransmetteur, IdTransmetteur) == 4);
static_assert(offsetof(TParamTransmetteur, Nom) == 8);
static_assert(offsetof(TParamTransmetteur, SmtpServeur) == 39);
static_assert(offsetof(TParamTransmetteur, SmtpLogin) == 80);
static_assert(offsetof(TParamTransmetteur, SmtpPassword) == 121);
static_assert(offsetof(TParamTransmetteur, MsgAudioAlarme) == 162);
static_assert(offsetof(TParamTransmetteur, MsgAudioDefaut) == 418);
static_assert(offsetof(TParamTransmetteur, AlarmeIoPort) == 449);
static_assert(offsetof(TParamTransmetteur, SmtpExpeNom) == 674);
static_assert(offsetof(TParamTransmetteur, SmtpExpeEmail) == 725);
static_assert(offsetof(TParamTransmetteur, SmtpRepliEmail) == 776);
static_assert(offsetof(TParamTransmetteur, TelAdresseIpBoitier) == 827);
static_assert(offsetof(TParamTransmetteur, TelDureeAppelSec) == 867);
static_assert(offsetof(TParamTransmetteur, TelDecrocheTouche) == 871);
static_assert(offsetof(TParamTransmetteur, TelDecrocheMsgInvite) == 872);
static_assert(offsetof(TParamTransmetteur, TelRepetitions) == 903);
static_assert(offsetof(TParamTransmetteur, TelAcquitFlag) == 907);
static_assert(offsetof(TParamTransmetteur, TelAcquitCode) == 908);
static_assert(offsetof(TParamTransmetteur, TelAcquitMsgInvite) == 919);
static_assert(offsetof(TParamTransmetteur, TelAcquitEssais) == 950);
static_assert(offsetof(TParamTransmetteur, TelAcquitMsgEchec) == 954);
static_assert(offsetof(TParamTransmetteur, TelAcquitMsgOk) == 985);
static_assert(offsetof(TParamTransmetteur, TelAcquitMsgNeant) == 1016);
static_assert(offsetof(TParamTransmetteur, DelaiAlarmesMn) == 1047);
static_assert(offsetof(TParamTransmetteur, SmsModemPort) == 1051);
static_assert(offsetof(TParamTransmetteur, SmsModemInit) == 1055);
static_assert(offsetof(TParamTransmetteur, TelPrefixeSortant) == 1160);
static_assert(offsetof(TParamTransmetteur, TelAcquitArretSiUn) == 1171);
static_assert(offsetof(TParamTransmetteur, TelAcquitReiterations) == 1172);
static_assert(offsetof(TParamTransmetteur, InhibPeriph) == 1176);
static_assert(offsetof(TParamTransmetteur, InhibEntree) == 1180);
static_assert(offsetof(TParamTransmetteur, InhibEtat) == 1184);
static_assert(offsetof(TParamTransmetteur, InhibStable) == 1188);
static_assert(offsetof(TParamTransmetteur, InhibDuree) == 1189);
static_assert(offsetof(TParamTransmetteur, WDPeriph) == 1193);
static_assert(offsetof(TParamTransmetteur, WDSortie) == 1197);
static_assert(offsetof(TParamTransmetteur, WDDefCamera) == 1201);
static_assert(offsetof(TParamTransmetteur, EnvoiMailSiOK) == 1202);
static_assert(offsetof(TParamTransmetteur, HeureMail) == 1203);
static_assert(offsetof(TParamTransmetteur, MinuteMail) == 1205);
static_assert(offsetof(TParamTransmetteur, AdresseMailOK) == 1207);
static_assert(offsetof(TParamTransmetteur, TempsInactivite) == 1308);
static_assert(offsetof(TParamTransmetteur, Inutilise2) == 1310);

inline constexpr int kNbMaxTransmetteurs = 1;

// The transmitters table: the records as their file holds them, their count and the descriptor of
// the file, which points into this object. One object, TableTransmetteurs; a test starts from a
// fresh one (RemetANeuf(TableTransmetteurs)). Main thread.
struct TTableTransmetteurs {
  TParamTransmetteur ParamTransmetteurs[kNbMaxTransmetteurs] = {};
  std::int32_t NbTransmetteurs = 0;  // always 1 after loading
  TTypeEnregistrement TypeTransmetteurs;

  TTableTransmetteurs();
  TTableTransmetteurs(const TTableTransmetteurs&) = delete;
  TTableTransmetteurs& operator=(const TTableTransmetteurs&) = delete;
};
extern TTableTransmetteurs TableTransmetteurs;

// Loads the record; when the file holds no whole record, builds record 0 with id 1 and the
// defaults of the repair.
bool ChargeParametresTransmetteurs();
bool SauveParametresTransmetteurs();
// Load-time repair: empty name, call duration, delay between alarms, device alarm port,
// answer key, acknowledgement attempts, repetitions, modem port and inhibition duration
// brought to their defaults or bounds. Sets ConfigModifiee and returns true when it changed
// something.
bool ControleTransmetteur(int index);
int IndexTransmetteur(std::uint32_t id);
