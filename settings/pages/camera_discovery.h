// Camera discovery: the dialog TDRechercheCameras finds IP cameras on the local network with
// four probes at once (an mDNS query for the Axis video service, the maker's "PCEdit" probe,
// answered by its cameras and the partner brand's, a Sony enquiry and a Dynlan probe) and
// lists each camera once, with brand, model, MAC address, IP address and web port.
//
// In full mode (RechercheComplete = 1, opened by the main window) the checked cameras replace
// the camera table, and the maker's and partner's cameras can be given a standard video
// set-up over HTTP, one per timer tick. In page mode (RechercheComplete = 0, opened by the
// camera page) one selected camera is handed to the camera page. In both modes the IP address
// of one of the maker's cameras can be changed by a broadcast datagram, and a camera's web
// page opened.
//
// Everything runs on the main thread: replies arrive through the sockets' events, the set-up
// through its timer. Every destination (the mDNS group and port, the vendor probe ports, the
// broadcast address offered at start) and every local port is a parameter in ReseauRecherche,
// and every send and connection passes ReseauRecherche.Autorise first, so that tests point
// them all at peers of their own on 127.0.0.1; the program uses the real destinations.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/form.h"
#include "suite/requis.h"
#include "settings/pages/camera_discovery_protocol.h"
#include "settings/pages/camera_page.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QTimer;
class QUdpSocket;
class TFormReglage;
class TPanel;
class TQSBouton;

// Where the dialog listens and sends.
struct TReseauRecherche {
  std::string AdresseLocale = "0.0.0.0";   // local address of every socket
  std::string GroupeMdns = "224.0.0.251";  // joined only when it is a multicast address
  int PortMdns = 5353;
  int PortLocalMdns = 5353;
  std::string BroadcastDefaut = "255.255.255.255";  // initial text of EditBroadcast
  int PortLocalPcEdit = 4022;
  int PortPcEdit = 4022;
  int PortLocalSony = 2862;
  int PortSony = 2380;
  int PortLocalDynlan = 64988;
  int PortDynlan = 64988;
  int PortLocalParamIp = 5022;
  int PortParamIp = 4022;
  // Asked before every datagram and every connection (address, port); false drops it.
  // Empty: everything goes.
  std::function<bool(const std::string& adresse, int port)> Autorise;
};
TReseauRecherche ReseauRechercheParDefaut();
// Environment variable of unattended runs (tests of the built program and test processes):
// the search listens on, sends to and connects to that one address only; every datagram and
// connection to another address is dropped, whatever ReseauRecherche says.
inline constexpr const char* kAdresseRechercheEnv = "KP9_RECHERCHE_ADRESSE";
// Whether a datagram or a connection of the search may go there: ReseauRecherche's check,
// then the address of an unattended run.
bool DestinationRechercheAutorisee(const std::string& adresse, int port);
// Points ReseauRecherche at that address when the variable is set (the program's start).
void ParametreRechercheEnvironnement();

// Waits and periods (milliseconds).
struct TDelaisRecherche {
  int TickParametrage = 250;    // one camera per tick of the bulk set-up
  int RelanceRecherche = 1000;  // new search after an IP change
  int EntreEnvoisIp = 50;       // between the two IP-change datagrams
  int ConnexionHttp = 3000;     // connection of the set-up client
  int AttenteInfo = 250;        // after the information request
  int DelaiInfo = 500;          // longest wait for its reply
  int AvantReconnexion = 50;    // between the information and the set-up connections
  int ApresReglage = 500;       // after each set-up request
};

// What the dialog and its callers share, in one object whose member defaults are the values
// the program starts with; a test starts from a fresh one (EtatRecherche = TEtatRecherche{}).
// Main thread only.
struct TEtatRecherche {
  // Mode flag set by the caller before creating the dialog: 1 full mode, 0 page mode.
  std::uint8_t RechercheComplete = 0;
  // Partner-brand mode: "Calvora.dll" lies in the program folder (tested at creation only).
  std::uint8_t ModePartenaire = 0;
  // Set by the one-camera hand-over; CameraDecouverte then holds its six values.
  std::uint8_t CameraChoisie = 0;
  TCameraDecouverte CameraDecouverte;
  // Where the dialog listens and sends (ParametreRechercheEnvironnement may narrow it).
  TReseauRecherche ReseauRecherche = ReseauRechercheParDefaut();
  TDelaisRecherche DelaisRecherche;
};
extern TEtatRecherche EtatRecherche;

// What the dialog asks of the rest of the program, given when it is made.
struct TServicesRecherche {
  // Opens a web address in the browser.
  TRequis<void(const std::string& url)> OuvrePageWeb;
  // Opens the set-up log in the text editor (local path).
  TRequis<void(const std::string& chemin)> OuvreJournal;
  // Shows TDParamIpCamera modally over the dialog (ParamIpCamera in and out).
  TRequis<void(QWidget* dialogue)> EditeParamIp;
  // The lines of the camera model catalogue in file order (the main window's LstModelesSeq
  // when it exists, else the catalogue file).
  TRequis<std::vector<std::string>()> Catalogue;
  // The installation's credentials of the discovered kinds and of the set-up.
  TRequis<recherche::TIdentifiantsRecherche()> Identifiants;
  TRequis<std::string()> IdentifiantsReglage;  // "login:password"
};
// The program's: the opener, TDParamIpCamera, the catalogue and the INI file's credentials.
TServicesRecherche ServicesRechercheParDefaut();

class TDRechercheCameras : public plat::Form {
  Q_OBJECT

 public:
  TDRechercheCameras(QWidget* owner, TServicesRecherche services);
  // The services the dialog was made with.
  TServicesRecherche& Services() { return services_; }
  ~TDRechercheCameras() override;

  // --- Controls (object names are the control names) ---
  TPanel* PanelHaut;
  QLabel* LabelBroadcast;
  QLineEdit* EditBroadcast;
  TQSBouton* BoutonRecherche;
  TQSBouton* BoutonFermer;
  QLabel* LabelEntete;
  QListWidget* Liste;  // one checkable line per camera
  TPanel* PanelBas;
  TQSBouton* BoutonTous;
  TQSBouton* BoutonAucun;
  TQSBouton* BoutonImport;
  TQSBouton* BoutonReglage;
  TQSBouton* BoutonImportCamera;
  TQSBouton* BoutonWeb;
  TQSBouton* BoutonAdrIP;
  QLabel* LabelInfo;
  QProgressBar* Jauge;
  QTimer* TimerParametrage;
  QTimer* TimerRecherche;

  // --- Sockets ---
  QUdpSocket* WS;  // mDNS
  QUdpSocket* IPCAMSock;
  QUdpSocket* IPSony;
  QUdpSocket* DynlanSock;
  QUdpSocket* WSParamIP;
  bool MdnsEcoute = false;  // the mDNS socket is bound

  // --- Bulk set-up progress ---
  int IndexParametrage = 0;
  int NbLignesParametrage = 0;
  int NbCamerasParametrees = 0;

  // --- Search ---
  void LanceRecherche();
  void BoutonRechercheClick();
  void BoutonFermerClick();
  void BoutonTousClick();
  void BoutonAucunClick();
  // One received datagram of each socket (the sender's dotted address).
  void WSDataAvailable(const std::string& d, const std::string& de);
  void IPCAMSockDataAvailable(const std::string& d, const std::string& de);
  void IPSonyDataAvailable(const std::string& d, const std::string& de);
  void DynlanSockDataAvailable(const std::string& d, const std::string& de);
  // Adds the camera's line unless its address is listed already; true when added.
  bool AjouteCamera(const recherche::TCameraTrouvee& camera);

  // --- Actions on the list ---
  void BoutonImportClick();
  // Imports the line into the camera record at index NbCameras.
  void ImporteCamera(const std::string& ligne);
  void BoutonImportCameraClick();
  void ImporteCameraPage();
  void BoutonReglageClick();
  void TimerParametrageTimer();
  // True when a set-up request was sent to the camera.
  bool ParametreCamera(const std::string& adresse, int port, bool quatreVoies);
  void ListeDblClick();
  void BoutonAdrIPClick();
  void ChangeAdresseIp();
  void TimerRechercheTimer();
  void BoutonWebClick();

  // Line text of item i ("" when out of range).
  std::string Ligne(int i) const;

 protected:
  void FormCreate() override;
  void FormClose(plat::CloseAction& action) override;

 private:
  TServicesRecherche services_;
  void CreeControles();
  void LitSocket(QUdpSocket* socket,
                 void (TDRechercheCameras::*traite)(const std::string&, const std::string&));
  bool Envoie(QUdpSocket* socket, const std::string& adresse, int port, const std::string& d);
  bool OuvreSocket(QUdpSocket* socket, int portLocal);
  std::string Broadcast() const;
  int BoiteDialogue(const std::string& texte, unsigned flags);
};

// Opens the dialog modally over the owner in page mode and, when a camera was chosen, gives
// its six values (the camera page's discovery hook).
bool RechercheCamerasPage(const TServicesRecherche& services, QWidget* page,
                          TCameraDecouverte& camera);
// Opens the dialog modally over the owner in full mode (the main window's menu item and
// start-up timer).
void RechercheCamerasComplete(QWidget* fenetre, const TServicesRecherche& services);
// Adds the main window's camera search menu item (Rechercjedecamras1, in the file
// menu) when the window has none yet.
void AjouteMenuRechercheCameras(TFormReglage* fenetre, const TServicesRecherche& services);
