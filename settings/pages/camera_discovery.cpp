/*
 * Finds network cameras by sending UDP probes and listing whoever answers, then imports the ticked
 * ones into the camera table, hands one to a settings page, changes a camera's IP address or sends
 * settings over HTTP. Replies arrive through Qt signals: LitSocket drains a socket into its
 * protocol's handler, and AjouteCamera keeps one row per address. Later steps read brand, model,
 * address and port back from the row's text, so the row layout is a shared format. EtatRecherche
 * carries mode, network settings and result between openers and dialog, and the mode must be set
 * before the form is made.
 */
#include "settings/pages/camera_discovery.h"

#include <QAction>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QNetworkDatagram>
#include <QProgressBar>
#include <QTimer>
#include <QUdpSocket>
#include <QVBoxLayout>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dialogs/messagebox.h"
#include "platform/ini/inifile.h"
#include "platform/net/tcp_client.h"
#include "platform/paths/paths.h"
#include "platform/process/started.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/deferred_actions.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/channels.h"
#include "suite/records/record_file.h"
#include "suite/records/recorder.h"
#include "suite/records/user.h"
#include "suite/skins.h"
#include "suite/text_helpers.h"
#include "settings/engine/base64.h"
#include "settings/engine/model_catalogue.h"
#include "settings/pages/ip_camera_dialog.h"
#include "settings/window/reglage.h"

using plat::text::CopyField;
using plat::text::FieldText;
using plat::text::Format;
using plat::text::FromQString;
using plat::text::ToQString;
using namespace recherche;

// One instance serves every opening of the dialog. The openers write RechercheComplete before it
// is shown, and RechercheCamerasPage reads CameraChoisie and CameraDecouverte after it closes.
TEtatRecherche EtatRecherche;

namespace {

// Passed to receiveDatagram, which drops whatever exceeds it.
constexpr std::int64_t kTailleMaxDatagramme = 50000;
constexpr std::size_t kTailleMaxTexteConfirmation = 5000;
constexpr std::size_t kTailleReponseInfo = 5000;
constexpr std::size_t kLongueurLigneModeles = 300;
constexpr int kNbMaxImport = 99;
constexpr const char* kJournalReglage = "config_cameras.log";

// Blocks the calling thread, which here is the one running the dialog: no repaint and no socket
// signal is handled meanwhile. Zero or a negative delay returns at once, so the delays can be
// switched off by setting.
void Attente(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string CheminJournalReglage() {
  return plat::paths::Local(Format("%.200s%s", Dossiers.RepExe.c_str(), kJournalReglage));
}

// Accepts a null file, so a journal that could not be opened costs the log lines and not the
// camera set-up.
void Ecrit(std::FILE* f, const std::string& texte) {
  if (f != nullptr) std::fwrite(texte.data(), 1, texte.size(), f);
}

// An unattended run (tests of the program) names the one address the search may reach; it
// holds whatever the search's settings say, so no path of a test reaches the real network.
bool HorsAdresseImposee(const std::string& adresse) {
  const char* seule = std::getenv(kAdresseRechercheEnv);
  return seule != nullptr && *seule != '\0' && adresse != seule;
}

}  // namespace

// The gate in front of the network: Envoie asks it before each datagram and ParametreCamera before
// each connection. Both conditions must hold; an Autorise that is not set permits everything,
// while the imposed address applies in either case.
bool DestinationRechercheAutorisee(const std::string& adresse, int port) {
  const bool permis = !EtatRecherche.ReseauRecherche.Autorise ||
                      EtatRecherche.ReseauRecherche.Autorise(adresse, port);
  return permis && !HorsAdresseImposee(adresse);
}

namespace {

TQSBouton* Bouton(QWidget* parent, const char* nom, const char* texte, int largeur) {
  auto* b = new TQSBouton(parent);
  b->setObjectName(nom);
  b->SetCaption(texte);
  b->setFixedSize(largeur, 25);
  return b;
}

}  // namespace

// --- Parameters and services -----------------------------------------------------------

TReseauRecherche ReseauRechercheParDefaut() {
  return TReseauRecherche{};
}

// Points the local address, the mDNS group and the default broadcast at the one imposed address.
// It has to run before the dialog is made, because FormCreate copies the broadcast into its field
// and binds with the local address.
void ParametreRechercheEnvironnement() {
  const char* adresse = std::getenv(kAdresseRechercheEnv);
  if (adresse == nullptr || *adresse == '\0') return;
  // Copied because the text getenv returns belongs to the environment and may change later; the
  // lambda below keeps its own copy too.
  const std::string seule = adresse;
  EtatRecherche.ReseauRecherche.AdresseLocale = seule;
  EtatRecherche.ReseauRecherche.GroupeMdns = seule;
  EtatRecherche.ReseauRecherche.BroadcastDefaut = seule;
  EtatRecherche.ReseauRecherche.Autorise = [seule](const std::string& a, int) {
    return a == seule;
  };
}

// The functions the dialog calls for what lies outside it. The logins, passwords and catalogue are
// read at each call, not when the structure is built, so a changed setting counts from the next
// use.
TServicesRecherche ServicesRechercheParDefaut() {
  return {
      // An opener that cannot be started is named in a box; the dialog goes on.
      .OuvrePageWeb = [](const std::string& url) { plat::process::OpenReported(url, "Erreur"); },
      .OuvreJournal =
          [](const std::string& chemin) { plat::process::OpenReported(chemin, "Erreur"); },
      .EditeParamIp =
          [](QWidget* dialogue) {
            // The dialog gives no result here: what was typed, and whether it was confirmed, comes
            // back through SaisieIpCamera, which ChangeAdresseIp fills before and reads after.
            TDParamIpCamera* d = plat::NewForm<TDParamIpCamera>(dialogue);
            d->ShowModal();
            plat::DestroyForm(d);
          },
      .Catalogue =
          [] {
            std::vector<std::string> lignes;
            // The open settings window already holds the catalogue lines in a list; without it
            // they are read afresh. A line's place matters, since ImporteCamera uses the model
            // number as an index into this vector.
            if (FormReglage != nullptr && FormReglage->LstModelesSeq != nullptr) {
              for (int i = 0; i < FormReglage->LstModelesSeq->count(); ++i) {
                lignes.push_back(FromQString(FormReglage->LstModelesSeq->itemText(i)));
              }
            } else {
              LitLignesCatalogue(lignes);
            }
            return lignes;
          },
      // Logins and passwords are settings of the installation (section "Defaults").
      .Identifiants =
          [] {
            const plat::IniFile ini(CheminFichierIni());
            TIdentifiantsRecherche id;
            id.LoginAdministrateur = ini.ReadString("Defaults", "DiscoveryLogin", "admin");
            id.MotDePasseAdministrateur = ini.ReadString("Defaults", "DiscoveryPassword", "");
            id.MotDePasseAxis = Dossiers.MotDePasseCameraDefaut;
            id.MotDePasseDynlan = ini.ReadString("Defaults", "DynlanPassword", "");
            return id;
          },
      .IdentifiantsReglage =
          [] {
            const plat::IniFile ini(CheminFichierIni());
            // The set-up login and password fall back to the discovery ones, then to "admin" and
            // an empty password: with none of the four keys present the result is "admin:". This
            // login:password pair is what ParametreCamera encodes in Base64.
            const std::string login = ini.ReadString("Defaults", "DiscoveryLogin", "admin");
            const std::string motDePasse = ini.ReadString("Defaults", "DiscoveryPassword", "");
            return ini.ReadString("Defaults", "SetupLogin", login) + ":" +
                   ini.ReadString("Defaults", "SetupPassword", motDePasse);
          },
  };
}

// --- Creation --------------------------------------------------------------------------

TDRechercheCameras::TDRechercheCameras(QWidget* owner, TServicesRecherche services)
    : plat::Form(owner), services_(std::move(services)) {
  setObjectName("DRechercheCameras");
  SetCaption("Recherche de cam\xE9ras");
  QFont police("Arial");
  police.setPixelSize(12);
  setFont(police);
  setFixedSize(780, 500);
  CreeControles();

  // One socket per protocol, so the socket a datagram arrives on decides which handler reads it.
  // They belong to the dialog and go with it. None is bound yet: FormCreate binds WS, and
  // OuvreSocket binds the others just before they send.
  WS = new QUdpSocket(this);
  IPCAMSock = new QUdpSocket(this);
  IPSony = new QUdpSocket(this);
  DynlanSock = new QUdpSocket(this);
  WSParamIP = new QUdpSocket(this);
  connect(WS, &QUdpSocket::readyRead, this,
          [this] { LitSocket(WS, &TDRechercheCameras::WSDataAvailable); });
  connect(IPCAMSock, &QUdpSocket::readyRead, this,
          [this] { LitSocket(IPCAMSock, &TDRechercheCameras::IPCAMSockDataAvailable); });
  connect(IPSony, &QUdpSocket::readyRead, this,
          [this] { LitSocket(IPSony, &TDRechercheCameras::IPSonyDataAvailable); });
  connect(DynlanSock, &QUdpSocket::readyRead, this,
          [this] { LitSocket(DynlanSock, &TDRechercheCameras::DynlanSockDataAvailable); });
  // What comes back on the IP-change socket is not read: the search after it lists the
  // camera again.
  connect(WSParamIP, &QUdpSocket::readyRead, this, [this] {
    while (WSParamIP->hasPendingDatagrams()) WSParamIP->receiveDatagram(0);
  });
}

TDRechercheCameras::~TDRechercheCameras() = default;

// Builds the three bands of the window, the timers and the click handlers. The handlers capture
// this, which holds because the controls and timers are the dialog's descendants and are destroyed
// with it.
void TDRechercheCameras::CreeControles() {
  auto* fond = new QVBoxLayout(this);
  fond->setContentsMargins(0, 0, 0, 0);
  fond->setSpacing(0);

  PanelHaut = new TPanel(this);
  PanelHaut->setObjectName("PanelHaut");
  PanelHaut->setFixedHeight(44);
  auto* haut = new QHBoxLayout(PanelHaut);
  haut->setContentsMargins(10, 8, 10, 8);
  LabelBroadcast = new QLabel(ToQString("Adresse de broadcast"), PanelHaut);
  LabelBroadcast->setObjectName("LabelBroadcast");
  EditBroadcast = new QLineEdit(PanelHaut);
  EditBroadcast->setObjectName("EditBroadcast");
  EditBroadcast->setMaxLength(20);
  EditBroadcast->setFixedWidth(140);
  BoutonRecherche = Bouton(PanelHaut, "BoutonRecherche", "Rechercher", 100);
  BoutonFermer = Bouton(PanelHaut, "BoutonFermer", "Fermer", 100);
  haut->addWidget(LabelBroadcast);
  haut->addWidget(EditBroadcast);
  haut->addSpacing(10);
  haut->addWidget(BoutonRecherche);
  haut->addStretch(1);
  haut->addWidget(BoutonFermer);
  fond->addWidget(PanelHaut);

  auto* milieu = new QVBoxLayout;
  milieu->setContentsMargins(10, 6, 10, 6);
  milieu->setSpacing(2);
  // The columns line up only in a fixed-pitch font.
  QFont fixe("Courier New");
  fixe.setStyleHint(QFont::TypeWriter);
  fixe.setPixelSize(12);
  LabelEntete = new QLabel(ToQString(kEnteteListe), this);
  LabelEntete->setObjectName("LabelEntete");
  LabelEntete->setFont(fixe);
  LabelEntete->setTextFormat(Qt::PlainText);
  Liste = new QListWidget(this);
  Liste->setObjectName("Liste");
  Liste->setFont(fixe);
  Liste->setSelectionMode(QAbstractItemView::SingleSelection);
  milieu->addWidget(LabelEntete);
  milieu->addWidget(Liste, 1);
  fond->addLayout(milieu, 1);

  PanelBas = new TPanel(this);
  PanelBas->setObjectName("PanelBas");
  PanelBas->setFixedHeight(76);
  auto* bas = new QVBoxLayout(PanelBas);
  bas->setContentsMargins(10, 6, 10, 6);
  bas->setSpacing(6);
  auto* boutons = new QHBoxLayout;
  boutons->setSpacing(6);
  BoutonTous = Bouton(PanelBas, "BoutonTous", "Tous", 70);
  BoutonAucun = Bouton(PanelBas, "BoutonAucun", "Aucun", 70);
  BoutonImport = Bouton(PanelBas, "BoutonImport", "Importer BDD", 110);
  BoutonReglage = Bouton(PanelBas, "BoutonReglage", "R\xE9gler les cam\xE9ras", 140);
  BoutonImportCamera = Bouton(PanelBas, "BoutonImportCamera", "Importer Cam\xE9ra", 130);
  BoutonWeb = Bouton(PanelBas, "BoutonWeb", "Page Web", 90);
  BoutonAdrIP = Bouton(PanelBas, "BoutonAdrIP", "@ip", 60);
  for (TQSBouton* b : {BoutonTous, BoutonAucun, BoutonImport, BoutonReglage, BoutonImportCamera}) {
    boutons->addWidget(b);
  }
  boutons->addStretch(1);
  boutons->addWidget(BoutonWeb);
  boutons->addWidget(BoutonAdrIP);
  bas->addLayout(boutons);
  auto* progression = new QHBoxLayout;
  LabelInfo = new QLabel(PanelBas);
  LabelInfo->setObjectName("LabelInfo");
  // The label shows brand and model names taken from network replies. Plain text keeps a "<" in
  // them from being read as HTML markup.
  LabelInfo->setTextFormat(Qt::PlainText);
  LabelInfo->hide();
  Jauge = new QProgressBar(PanelBas);
  Jauge->setObjectName("Jauge");
  Jauge->setFixedWidth(220);
  Jauge->setTextVisible(false);
  Jauge->hide();
  progression->addWidget(LabelInfo, 1);
  progression->addWidget(Jauge);
  bas->addLayout(progression);
  fond->addWidget(PanelBas);

  // Both timers repeat by default. TimerParametrage relies on that to go from row to row;
  // TimerRecherche is stopped by its own handler after one tick.
  TimerParametrage = new QTimer(this);
  TimerParametrage->setObjectName("TimerParametrage");
  TimerRecherche = new QTimer(this);
  TimerRecherche->setObjectName("TimerRecherche");
  connect(TimerParametrage, &QTimer::timeout, this, [this] { TimerParametrageTimer(); });
  connect(TimerRecherche, &QTimer::timeout, this, [this] { TimerRechercheTimer(); });

  BoutonRecherche->OnClick = [this](QWidget*) { BoutonRechercheClick(); };
  BoutonFermer->OnClick = [this](QWidget*) { BoutonFermerClick(); };
  BoutonTous->OnClick = [this](QWidget*) { BoutonTousClick(); };
  BoutonAucun->OnClick = [this](QWidget*) { BoutonAucunClick(); };
  BoutonImport->OnClick = [this](QWidget*) { BoutonImportClick(); };
  BoutonReglage->OnClick = [this](QWidget*) { BoutonReglageClick(); };
  BoutonImportCamera->OnClick = [this](QWidget*) { BoutonImportCameraClick(); };
  BoutonWeb->OnClick = [this](QWidget*) { BoutonWebClick(); };
  BoutonAdrIP->OnClick = [this](QWidget*) { BoutonAdrIPClick(); };
  connect(Liste, &QListWidget::itemDoubleClicked, this, [this] { ListeDblClick(); });
}

// Sets up what depends on the opening: the partner mode, the skin, the buttons of the mode and the
// mDNS socket. The first search starts last because it needs the broadcast field filled and WS
// bound.
void TDRechercheCameras::FormCreate() {
  EtatRecherche.ModePartenaire = 0;
  const std::string repertoire = plat::paths::ExtractFilePath(plat::paths::ProgramFile());
  // Only tested for existence: the plug-in is never loaded.
  if (plat::paths::FileExists(plat::paths::Local(repertoire + "Calvora.dll")))
    EtatRecherche.ModePartenaire = 1;
  // Cleared at each opening; otherwise a choice left from an earlier search would be returned when
  // this one is cancelled.
  EtatRecherche.CameraChoisie = 0;

  CouleurFond(this, SkinCouleurs.FormBackgroundColor);
  PanelHaut->SetColor(SkinCouleurs.FormBackgroundColor);
  PanelBas->SetColor(SkinCouleurs.FormBackgroundColor);
  for (TQSBouton* b : {BoutonFermer, BoutonRecherche, BoutonAucun, BoutonTous, BoutonImport,
                       BoutonReglage, BoutonImportCamera, BoutonWeb, BoutonAdrIP}) {
    b->SetColorFrom(SkinCouleurs.ButtonColorFrom);
    b->SetColorTo(SkinCouleurs.ButtonColorTo);
    b->SetColorOverFrom(SkinCouleurs.ButtonOverColorFrom);
    b->SetColorOverTo(SkinCouleurs.ButtonOverColorTo);
  }

  // The full search shows the ticking, table import and set-up buttons; a search opened from a
  // camera page shows the single-camera hand-over instead.
  const bool complet = EtatRecherche.RechercheComplete == 1;
  for (TQSBouton* b : {BoutonAucun, BoutonTous, BoutonImport, BoutonReglage}) {
    b->setVisible(complet);
  }
  BoutonImportCamera->setVisible(!complet);
  EditBroadcast->setText(ToQString(EtatRecherche.ReseauRecherche.BroadcastDefaut));

  // A port already taken (another mDNS responder) leaves the dialog without mDNS replies;
  // the probes still go.
  MdnsEcoute = WS->bind(QHostAddress(ToQString(EtatRecherche.ReseauRecherche.AdresseLocale)),
                        static_cast<quint16>(EtatRecherche.ReseauRecherche.PortLocalMdns),
                        QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
  // Joining makes sense only for a multicast address on a bound socket. When the environment
  // imposes an ordinary address as the group, the join is skipped and the query goes to that
  // address directly.
  const QHostAddress groupe(ToQString(EtatRecherche.ReseauRecherche.GroupeMdns));
  if (MdnsEcoute && groupe.isMulticast() &&
      !HorsAdresseImposee(EtatRecherche.ReseauRecherche.GroupeMdns)) {
    // 255 is the TTL mDNS uses for its packets. It is set before LanceRecherche sends the first
    // query. WS then stays bound and joined for later searches.
    WS->setSocketOption(QAbstractSocket::MulticastTtlOption, 255);
    WS->joinMulticastGroup(groupe);
  }
  LanceRecherche();
}

void TDRechercheCameras::FormClose(plat::CloseAction& action) {
  // Closing stops a bulk set-up in progress and a pending new search.
  TimerParametrage->stop();
  TimerRecherche->stop();
  (void)action;
}

// --- Sockets ---------------------------------------------------------------------------

bool TDRechercheCameras::OuvreSocket(QUdpSocket* socket, int portLocal) {
  // A socket still bound from the previous search could not be bound again, so it is closed first;
  // datagrams waiting in it are lost with it.
  socket->abort();
  return socket->bind(QHostAddress(ToQString(EtatRecherche.ReseauRecherche.AdresseLocale)),
                      static_cast<quint16>(portLocal),
                      QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
}

bool TDRechercheCameras::Envoie(QUdpSocket* socket, const std::string& adresse, int port,
                                const std::string& d) {
  // The range is tested before the cast to 16 bits, which would turn 65536 into 0. True means that
  // the system took the whole datagram, not that anyone received it.
  if (port < 1 || port > 65535 || !DestinationRechercheAutorisee(adresse, port)) return false;
  const QHostAddress destination(ToQString(adresse));
  // QHostAddress reads numeric addresses only. An empty broadcast field or a host name yields no
  // IPv4 protocol and is refused here, with no name lookup.
  if (destination.protocol() != QAbstractSocket::IPv4Protocol) return false;
  return socket->writeDatagram(d.data(), static_cast<qint64>(d.size()), destination,
                               static_cast<quint16>(port)) == static_cast<qint64>(d.size());
}

void TDRechercheCameras::LitSocket(QUdpSocket* socket,
                                   void (TDRechercheCameras::*traite)(const std::string&,
                                                                      const std::string&)) {
  // Reads until nothing is pending: Qt does not signal again for datagrams that arrived while
  // earlier ones were still unread.
  while (socket->hasPendingDatagrams()) {
    const QNetworkDatagram datagramme = socket->receiveDatagram(kTailleMaxDatagramme);
    const QByteArray octets = datagramme.data();
    if (octets.size() <= 0) continue;
    bool ipv4 = false;
    const quint32 de = datagramme.senderAddress().toIPv4Address(&ipv4);
    if (!ipv4) continue;
    (this->*traite)(std::string(octets.constData(), static_cast<std::size_t>(octets.size())),
                    FromQString(QHostAddress(de).toString()));
  }
}

// Read from the field at each use, so an address typed by the user counts from the next search or
// IP change.
std::string TDRechercheCameras::Broadcast() const {
  return plat::text::Trim(FromQString(EditBroadcast->text()));
}

int TDRechercheCameras::BoiteDialogue(const std::string& texte, unsigned flags) {
  return plat::dialogs::ShowMessage(texte, Caption(), flags);
}

// --- Search ----------------------------------------------------------------------------

void TDRechercheCameras::LanceRecherche() {
  // Starts a search and returns without waiting: rows appear later, as replies come in. Clearing
  // the list also loses its ticks and the current row.
  Liste->clear();
  // Each probe on its own: a failure leaves the next ones to go.
  try {
    // The mDNS query goes to the multicast group through the socket FormCreate bound; the three
    // other probes go to the broadcast address in the field.
    Envoie(WS, EtatRecherche.ReseauRecherche.GroupeMdns, EtatRecherche.ReseauRecherche.PortMdns,
           RequeteMdns());
  } catch (const std::exception&) {
  }
  const std::string broadcast = Broadcast();
  struct TSonde {
    QUdpSocket* Socket;
    int PortLocal;
    int Port;
    std::string Octets;
  };
  const TSonde sondes[] = {
      {IPCAMSock, EtatRecherche.ReseauRecherche.PortLocalPcEdit,
       EtatRecherche.ReseauRecherche.PortPcEdit, SondePcEdit()},
      {IPSony, EtatRecherche.ReseauRecherche.PortLocalSony, EtatRecherche.ReseauRecherche.PortSony,
       SondeSony()},
      {DynlanSock, EtatRecherche.ReseauRecherche.PortLocalDynlan,
       EtatRecherche.ReseauRecherche.PortDynlan, SondeDynlan()},
  };
  for (const TSonde& s : sondes) {
    try {
      // A probe whose local port cannot be bound is not sent, and the loop goes on with the next
      // protocol.
      if (OuvreSocket(s.Socket, s.PortLocal)) Envoie(s.Socket, broadcast, s.Port, s.Octets);
    } catch (const std::exception&) {
    }
  }
}

void TDRechercheCameras::BoutonRechercheClick() {
  LanceRecherche();
}

void TDRechercheCameras::BoutonFermerClick() {
  // The result ends a modal run by itself; a dialog shown without one has to be closed explicitly.
  SetModalResult(plat::mrCancel);
  if (!Modal()) Close();
}

void TDRechercheCameras::BoutonTousClick() {
  for (int i = 0; i < Liste->count(); ++i) Liste->item(i)->setCheckState(Qt::Checked);
}

void TDRechercheCameras::BoutonAucunClick() {
  for (int i = 0; i < Liste->count(); ++i) Liste->item(i)->setCheckState(Qt::Unchecked);
}

std::string TDRechercheCameras::Ligne(int i) const {
  // A row outside the list reads as empty text. The set-up timer depends on it: if a new search
  // has emptied the list, the brand column is empty and the row is passed over.
  if (i < 0 || i >= Liste->count()) return {};
  return FromQString(Liste->item(i)->text());
}

// The address is the key, whatever the protocol: a camera answering both the mDNS and the Sony
// probe keeps the row of the reply handled first. Returns false for an address already listed.
bool TDRechercheCameras::AjouteCamera(const TCameraTrouvee& camera) {
  for (int i = 0; i < Liste->count(); ++i) {
    if (LigneDeLAdresse(Ligne(i), camera.Adresse)) return false;
  }
  auto* item = new QListWidgetItem(ToQString(LigneListe(camera)));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  // Qt draws a check box only for an item whose check state has been set; the flag alone does not
  // show one.
  item->setCheckState(Qt::Unchecked);
  Liste->addItem(item);
  return true;
}

void TDRechercheCameras::WSDataAvailable(const std::string& d, const std::string& de) {
  TCameraTrouvee c;
  if (!AnalyseReponseMdns(d, c)) return;
  // The address listed is the datagram's sender, not something read from its content. Replies the
  // analyser does not recognise, such as those of other mDNS devices, never get this far.
  c.Adresse = de;
  AjouteCamera(c);
}

void TDRechercheCameras::IPCAMSockDataAvailable(const std::string& d, const std::string& de) {
  TCameraTrouvee c;
  // This protocol's analysis alone depends on the partner mode, found at the form's creation.
  if (!AnalyseReponsePcEdit(d, EtatRecherche.ModePartenaire == 1, c)) return;
  c.Adresse = de;
  AjouteCamera(c);
}

void TDRechercheCameras::IPSonyDataAvailable(const std::string& d, const std::string& de) {
  TCameraTrouvee c;
  if (!AnalyseReponseSony(d, c)) return;
  c.Adresse = de;
  AjouteCamera(c);
}

void TDRechercheCameras::DynlanSockDataAvailable(const std::string& d, const std::string& de) {
  TCameraTrouvee c;
  if (!AnalyseReponseDynlan(d, c)) return;
  c.Adresse = de;
  AjouteCamera(c);
}

// --- Table import ----------------------------------------------------------------------

void TDRechercheCameras::BoutonImportClick() {
  // Replaces the whole camera table with the ticked rows. Until the confirmation nothing is
  // changed; after it come the old rights and folders, the emptying of the table, the import, and
  // last the folders to remove. The count stops at 99, the most one import takes.
  int nb = 0;
  for (int i = 0; i < Liste->count() && nb < kNbMaxImport; ++i) {
    if (Liste->item(i)->checkState() == Qt::Checked) ++nb;
  }
  if (nb == 0) {
    BoiteDialogue("Veuillez s\xE9lectionner au moins une cam\xE9ra", plat::dialogs::MB_OK);
    return;
  }
  const std::string question = Format(
      "Attention la configuration de vos cam\xE9ras va \xEAtre \xE9"
      "cras\xE9"
      "e.\nVous avez s\xE9lectionn\xE9 %d %.20s.\nVoulez-vous continuer ?",
      nb, nb == 1 ? "cam\xE9ra" : "cam\xE9ras");
  if (BoiteDialogue(question, plat::dialogs::MB_YESNO) != plat::dialogs::IDYES) return;

  // The imported cameras take the ids 1, 2, 3...: a replaced camera's rights must not pass
  // to the new camera given its id, and its recordings folder goes the way of a deleted
  // camera's, unless an imported camera records there again.
  std::vector<std::string> dossiersRemplaces;
  // Must run before NbCameras is set to 0, while the loop can still reach the old ids and folders.
  // The folders are only noted here, since which of them are used again is known after the import.
  for (int k = 0; k < TableCameras.NbCameras && k < kNbMaxCameras; ++k) {
    RetireCameraDroits(TableCameras.ParamCameras[k].IdCamera);
    dossiersRemplaces.push_back(FieldText(TableCameras.ParamCameras[k].RepStockage));
  }
  TableCameras.NbCameras = 0;
  std::memset(TableEnregistreurs.ParamEnregistreurs[0].Voies, 0,
              sizeof TableEnregistreurs.ParamEnregistreurs[0].Voies);
  // The table was replaced: the configuration is to be saved whatever the repair did.
  ConfigModifiee = true;
  const std::int32_t nbVoies = TableEnregistreurs.ParamEnregistreurs[0].NbVoies;
  for (int i = 0; i < Liste->count(); ++i) {
    if (Liste->item(i)->checkState() != Qt::Checked) continue;
    // The limit is on cameras imported, not rows tried. With 20 rows ticked and 16 channels on the
    // first recorder, the first 16 that succeed in list order are taken; a row that fails uses up
    // no place.
    if (TableCameras.NbCameras >= nbVoies || TableCameras.NbCameras >= kNbMaxImport) break;
    try {
      ImporteCamera(Ligne(i));
    } catch (const std::exception&) {
      // That camera is not counted; the next line goes on.
    }
  }
  for (const std::string& dossier : dossiersRemplaces) {
    // An empty folder name starts as "used again", so no removal is queued for it. The others are
    // compared without regard to case with the new cameras' folders.
    bool repris = dossier.empty();
    for (int k = 0; k < TableCameras.NbCameras && !repris; ++k) {
      repris =
          plat::text::EqualsNoCase(FieldText(TableCameras.ParamCameras[k].RepStockage), dossier);
    }
    // The removal is queued as a deferred action, a command and its argument separated by a tab,
    // and not carried out here.
    if (!repris) AjouteActionDifferee("RemoveDir\t" + dossier);
  }
  if (FormReglage != nullptr) FormReglage->ConstruitArbre(0);
  SetModalResult(plat::mrOk);
  if (!Modal()) Close();
}

void TDRechercheCameras::ImporteCamera(const std::string& ligne) {
  // Fills the slot just past the last counted camera. The count goes up only at the very end, so
  // an exception on the way leaves the slot uncounted and the next row starts it again with the
  // same number.
  const int n = TableCameras.NbCameras;
  if (n < 0 || n >= kNbMaxCameras) return;
  const std::string adresse = ColonneListe(ligne, kColonneIp);
  const int type =
      TypeCamera(ColonneListe(ligne, kColonneMarque), EtatRecherche.ModePartenaire == 1);
  const std::string modele = ColonneListe(ligne, kColonneModele);
  const std::int32_t port = PortListe(ligne);

  InitNouvelleCamera(n);
  TParamCamera& c = TableCameras.ParamCameras[n];
  // Ids follow the slots: the first import, in slot 0, gets id 1 and the label "CAM1".
  c.IdCamera = static_cast<std::uint32_t>(n + 1);
  ControleCamera(n);
  const std::string libelle = Format("CAM%d", n + 1);
  CopyField(c.Libelle, libelle, 20);
  c.Active = 1;
  c.Compression = 1;

  const std::vector<std::string> catalogue = services_.Catalogue();
  // Brand type, model name and catalogue together decide the login, the password and the model's
  // place in the catalogue. A negative place, meaning no model, fails the range test below and
  // leaves Compression at 1.
  const TDefautsImport defauts = DefautsImport(type, modele, catalogue, services_.Identifiants());
  CopyField(c.Login, defauts.Login, 20);
  CopyField(c.MotDePasse, defauts.MotDePasse, 20);
  c.Modele = static_cast<std::uint32_t>(defauts.Modele);

  // A model whose driver offers H.264 is taken in H.264.
  if (defauts.Modele >= 0 && static_cast<std::size_t>(defauts.Modele) < catalogue.size()) {
    std::string ligneModele = catalogue[static_cast<std::size_t>(defauts.Modele)];
    if (ligneModele.size() > kLongueurLigneModeles) ligneModele.resize(kLongueurLigneModeles);
    const std::size_t pv = ligneModele.find(';');
    // The driver is what follows the first ";" of the catalogue line: "Model X; drv" gives "drv"
    // once trimmed. A line without ";" gives an empty driver.
    const std::string driver = pv == std::string::npos ? "" : ligneModele.substr(pv + 1);
    // The order of the two conditions matters: the call must succeed before the shared
    // CapacitesModele describes this driver and not one read earlier.
    if (LitCapacitesModele(plat::text::Trim(driver)) && CapacitesModele.ModeleAvecH264)
      c.Compression = 2;
  }

  c.Entree = 0;
  CopyField(c.AdresseIp, adresse, 20);
  c.PortHttp = static_cast<std::uint32_t>(port);
  c.PortRtsp = 554;

  std::uint32_t idEnregistreur = 0;
  std::int32_t voie = 0;
  PremiereVoieLibre(idEnregistreur, voie);
  // An id still 0 after the search falls back to recorder 1, so the storage path can be built in
  // that case too.
  if (idEnregistreur < 1) idEnregistreur = 1;
  const int enregistreur = IndexEnregistreur(idEnregistreur);
  CopyField(c.RepStockage, CheminStockageCamera(n, enregistreur, voie, "", libelle, libelle), 255);

  AjouteCameraDroitsAdministrateurs(c.IdCamera);
  // Last on purpose: from here on the slot counts as a camera and the next import takes the
  // following one.
  ++TableCameras.NbCameras;
}

// --- One-camera hand-over --------------------------------------------------------------

void TDRechercheCameras::BoutonImportCameraClick() {
  ImporteCameraPage();
}

// Passes the selected row to the page that opened the search, through EtatRecherche; the camera
// table is not touched. It does nothing in the full search or with no row selected.
void TDRechercheCameras::ImporteCameraPage() {
  const int i = Liste->currentRow();
  if (EtatRecherche.RechercheComplete == 1 || i < 0) return;
  if (BoiteDialogue("Voulez-vous initialiser l'\xE9"
                    "cran avec cette cam\xE9ra ?",
                    plat::dialogs::MB_YESNO) != plat::dialogs::IDYES) {
    return;
  }
  const std::string ligne = Ligne(i);
  const int type =
      TypeCamera(ColonneListe(ligne, kColonneMarque), EtatRecherche.ModePartenaire == 1);
  const TDefautsImport defauts = DefautsImport(type, ColonneListe(ligne, kColonneModele),
                                               services_.Catalogue(), services_.Identifiants());
  EtatRecherche.CameraDecouverte.AdresseIp = ColonneListe(ligne, kColonneIp).substr(0, 20);
  EtatRecherche.CameraDecouverte.PortHttp = PortListe(ligne);
  EtatRecherche.CameraDecouverte.Login = defauts.Login;
  EtatRecherche.CameraDecouverte.MotDePasse = defauts.MotDePasse;
  EtatRecherche.CameraDecouverte.Modele = defauts.Modele;
  EtatRecherche.CameraDecouverte.Compression = 1;
  // Set once CameraDecouverte is complete, because RechercheCamerasPage copies that structure as
  // soon as it sees this flag.
  EtatRecherche.CameraChoisie = 1;
  SetModalResult(plat::mrOk);
  if (!Modal()) Close();
}

// --- Bulk set-up -----------------------------------------------------------------------

void TDRechercheCameras::BoutonReglageClick() {
  // The brand named in the questions follows the partner mode, while the rows chosen below are
  // those of either brand, ticked or not. Two confirmations come before anything is sent: the
  // general one, then the list of addresses.
  const char* marque = EtatRecherche.ModePartenaire == 1 ? "Calvora" : "Tovane";
  if (BoiteDialogue(Format("Voulez-vous modifier le r\xE9glage des cam\xE9ras %s ?", marque),
                    plat::dialogs::MB_YESNO) != plat::dialogs::IDYES) {
    return;
  }
  std::string texte =
      Format("Veuillez confirmer la configuration des cam\xE9ras %s suivantes:\n", marque);
  bool trouve = false;
  for (int i = 0; i < Liste->count(); ++i) {
    const std::string ligne = Ligne(i);
    const std::string m = ColonneListe(ligne, kColonneMarque);
    if (m != "Tovane" && m != "Calvora") continue;
    trouve = true;
    // Tested before the addition, so the text can pass 5000 characters by one line. The limit
    // shortens only the message: which cameras are set up does not depend on it.
    if (texte.size() <= kTailleMaxTexteConfirmation) {
      texte += Format("%.20s:%d\n", ColonneListe(ligne, kColonneIp).c_str(),
                      static_cast<int>(PortListe(ligne)));
    }
  }
  if (!trouve) return;
  if (BoiteDialogue(texte, plat::dialogs::MB_YESNO) != plat::dialogs::IDYES) return;

  LabelInfo->clear();
  LabelInfo->show();
  // From here the ticks take another meaning: the timer ticks each camera it has set up.
  BoutonAucunClick();
  // ParametreCamera opens the journal in append mode for each camera, so the previous run's file
  // is removed once, here.
  std::remove(CheminJournalReglage().c_str());
  IndexParametrage = 0;
  // The number of rows is fixed at the start: a camera whose reply arrives during the set-up is
  // listed but not processed.
  NbLignesParametrage = Liste->count();
  NbCamerasParametrees = 0;
  Jauge->setRange(0, NbLignesParametrage);
  Jauge->setValue(0);
  Jauge->show();
  // One row is handled per tick, which lets the window repaint and react between two cameras.
  TimerParametrage->start(EtatRecherche.DelaisRecherche.TickParametrage);
}

void TDRechercheCameras::TimerParametrageTimer() {
  // With 3 rows, the first three ticks handle rows 0, 1 and 2, and the fourth stops the timer and
  // gives the result.
  if (IndexParametrage < NbLignesParametrage) {
    // Advanced before any work, so a row of another brand, which returns early, is not met again
    // at the next tick.
    const int i = IndexParametrage++;
    Jauge->setValue(i);
    const std::string ligne = Ligne(i);
    const std::string marque = ColonneListe(ligne, kColonneMarque);
    if (marque != "Tovane" && marque != "Calvora") return;
    std::string modele = ColonneListe(ligne, kColonneModele);
    // A hybrid model, or one the catalogue does not know, is treated as "TOV-K220DN". That name
    // has no "SERV" in it, so the camera gets the two-channel set-up.
    if (Contient(modele, "HYBRID") || ChercheModeleCatalogue(services_.Catalogue(), modele) < 0) {
      modele = "TOV-K220DN";
    }
    const bool quatreVoies = Contient(modele, "SERV");
    const std::string adresse = ColonneListe(ligne, kColonneIp);
    const int port = PortListe(ligne);
    LabelInfo->setText(
        ToQString(Format("Configuration de %.20s %.20s (%.20s:%d)                   ",
                         marque.c_str(), modele.c_str(), adresse.c_str(), port)));
    if (ParametreCamera(adresse, port, quatreVoies)) {
      if (i < Liste->count()) Liste->item(i)->setCheckState(Qt::Checked);
      ++NbCamerasParametrees;
    }
    return;
  }
  TimerParametrage->stop();
  LabelInfo->clear();
  LabelInfo->hide();
  Jauge->hide();
  // When no camera was set up, the run ends without a message and the journal is not opened.
  if (NbCamerasParametrees < 1) return;
  if (NbCamerasParametrees >= 2) {
    BoiteDialogue(Format("%d cam\xE9ras ont \xE9t\xE9 configur\xE9"
                         "es",
                         NbCamerasParametrees),
                  plat::dialogs::MB_OK);
  } else {
    BoiteDialogue(Format("%d cam\xE9ra a \xE9t\xE9 configur\xE9", NbCamerasParametrees),
                  plat::dialogs::MB_OK);
  }
  services_.OuvreJournal(CheminJournalReglage());
}

// Sends the settings channel by channel, four for a "SERV" model and two otherwise, each over its
// own connection. True means at least one settings request was sent in full; the camera's answer
// to it is not read. The waits block the dialog.
bool TDRechercheCameras::ParametreCamera(const std::string& adresse, int port, bool quatreVoies) {
  const int nbCanaux = quatreVoies ? 4 : 2;
  // Used when the camera does not answer the information request or leaves out these fields. Both
  // live outside the loop but serve channel 0 of a two-channel camera only.
  std::string resolution = "640x480";
  std::string fps = "5";
  std::FILE* journal = std::fopen(CheminJournalReglage().c_str(), "ab");
  TTamponBase64 tampon;
  const std::string identifiants = services_.IdentifiantsReglage();
  const std::string b64 = tampon.EncodeBase64(kModeBase64Standard, identifiants.c_str());
  bool envoye = false;
  const int delai = EtatRecherche.DelaisRecherche.ConnexionHttp;

  for (int c = 0; c < nbCanaux; ++c) {
    // Each channel on its own: a failure leaves the next one to be tried.
    try {
      if (!DestinationRechercheAutorisee(adresse, port)) continue;
      plat::net::TcpClient client;
      if (!client.Connect(adresse, port, delai)) continue;
      if (c == 0 && !quatreVoies) {
        if (client.SendAll(RequeteInfoMultimedia(c, b64), delai)) {
          Attente(EtatRecherche.DelaisRecherche.AttenteInfo);
          if (client.WaitReadable(EtatRecherche.DelaisRecherche.DelaiInfo)) {
            std::string reponse(kTailleReponseInfo, '\0');
            // A single read of at most 5000 bytes, after a wait that lets the answer gather. On a
            // closed connection or an error the text becomes empty, no field is found and the
            // defaults stay.
            const std::int64_t n = client.Receive(reponse.data(), reponse.size(), 0);
            reponse.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
            std::string valeur;
            // The input size is preferred; Video_Size is looked for only when it is absent.
            if (ChampMultimedia(reponse, "Video_Input_Size=", valeur) ||
                ChampMultimedia(reponse, "Video_Size=", valeur)) {
              resolution = valeur;
              Ecrit(journal, Format("%.20s:%d r\xE9solution demand\xE9"
                                    "e : %.20s\r\n",
                                    adresse.c_str(), port, resolution.c_str()));
            }
            if (ChampMultimedia(reponse, "FpsMax=", valeur)) {
              // The rate is capped at 20: "30" becomes "20", while "12" is sent as read.
              if (TexteVersEntier(valeur) > 20) valeur = "20";
              fps = valeur;
              Ecrit(journal, Format("%.20s:%d fps demand\xE9"
                                    "e : %.20s\r\n",
                                    adresse.c_str(), port, fps.c_str()));
            }
          }
        }
        client.Close();
        Attente(EtatRecherche.DelaisRecherche.AvantReconnexion);
        // The settings go over a new connection, after a pause. If it cannot be opened, this
        // channel is given up and the next one still gets its try.
        if (!client.Connect(adresse, port, delai)) continue;
      }
      // Four-channel models get the same kind of request for each channel. Otherwise channel 0
      // gets the rate and resolution found above, and channel 1 a request that takes neither.
      const std::string requete = quatreVoies ? RequeteReglageQuatreVoies(c, b64)
                                  : c == 0    ? RequeteReglageVoie0(c, fps, resolution, b64)
                                              : RequeteReglageVoie1(c, b64);
      if (client.SendAll(requete, delai)) {
        envoye = true;
        Attente(EtatRecherche.DelaisRecherche.ApresReglage);
      }
      client.Close();
    } catch (const std::exception&) {
    }
  }
  if (journal != nullptr) std::fclose(journal);
  return envoye;
}

// --- IP change and web page ------------------------------------------------------------

void TDRechercheCameras::ListeDblClick() {
  ChangeAdresseIp();
}

void TDRechercheCameras::BoutonAdrIPClick() {
  ChangeAdresseIp();
}

void TDRechercheCameras::ChangeAdresseIp() {
  const int i = Liste->currentRow();
  if (i < 0) return;
  const std::string ligne = Ligne(i);
  const int type =
      TypeCamera(ColonneListe(ligne, kColonneMarque), EtatRecherche.ModePartenaire == 1);
  // Only camera types 0 and 1 can have their address changed from here; for the others the user is
  // sent to the web page.
  if (type != 0 && type != 1) {
    BoiteDialogue("Ce mod\xE8le n'est pas g\xE9r\xE9 : utilisez la page WEB", plat::dialogs::MB_OK);
    return;
  }
  const std::string adresse = ColonneListe(ligne, kColonneIp);
  std::memset(&SaisieIpCamera.Param, 0, sizeof SaisieIpCamera.Param);
  CopyField(SaisieIpCamera.Param.AdresseIp, adresse, 20);
  CopyField(SaisieIpCamera.Param.Libelle, ColonneListe(ligne, kColonneModele), 20);
  SaisieIpCamera.Param.PortHttp = PortListe(ligne);
  CopyField(SaisieIpCamera.Param.Mac, ColonneListe(ligne, kColonneMac), 20);
  CopyField(SaisieIpCamera.Param.Masque, "255.255.255.0", 20);
  // The mask and gateway are proposals the user can correct in the dialog, the gateway being
  // worked out from the camera's present address.
  CopyField(SaisieIpCamera.Param.Passerelle, PasserelleProposee(adresse), 20);
  // Cleared before the dialog opens, so that closing it without confirming, or a value left from
  // an earlier change, sends nothing.
  SaisieIpCamera.Valide = false;
  services_.EditeParamIp(this);
  if (!SaisieIpCamera.Valide) return;

  const std::string d = DatagrammeParamIp(
      FieldText(SaisieIpCamera.Param.AdresseIp), FieldText(SaisieIpCamera.Param.Mac),
      FieldText(SaisieIpCamera.Param.Masque), FieldText(SaisieIpCamera.Param.Passerelle));
  const std::string broadcast = Broadcast();
  if (OuvreSocket(WSParamIP, EtatRecherche.ReseauRecherche.PortLocalParamIp)) {
    // Goes to the broadcast address, with the MAC among the values it is built from. It is sent
    // twice because UDP does not guarantee delivery.
    Envoie(WSParamIP, broadcast, EtatRecherche.ReseauRecherche.PortParamIp, d);
    Attente(EtatRecherche.DelaisRecherche.EntreEnvoisIp);
    Envoie(WSParamIP, broadcast, EtatRecherche.ReseauRecherche.PortParamIp, d);
  }
  // The search is started again after a delay even if the sending failed, and it rebuilds the list
  // from scratch.
  TimerRecherche->start(EtatRecherche.DelaisRecherche.RelanceRecherche);
}

void TDRechercheCameras::TimerRechercheTimer() {
  // Stopping first makes this a single delayed search; the timer would otherwise clear and refill
  // the list at every period.
  TimerRecherche->stop();
  LanceRecherche();
}

void TDRechercheCameras::BoutonWebClick() {
  const int i = Liste->currentRow();
  if (i < 0) return;
  const std::string ligne = Ligne(i);
  const std::string url = Format("http://%.20s:%d", ColonneListe(ligne, kColonneIp).c_str(),
                                 static_cast<int>(PortListe(ligne)));
  services_.OuvrePageWeb(url);
}

// --- Openers ---------------------------------------------------------------------------

bool RechercheCamerasPage(const TServicesRecherche& services, QWidget* page,
                          TCameraDecouverte& camera) {
  // Set before the form exists, since FormCreate picks the visible buttons by it.
  EtatRecherche.RechercheComplete = 0;
  TDRechercheCameras* d = plat::NewForm<TDRechercheCameras>(page, services);
  d->ShowModal();
  const bool choisie = EtatRecherche.CameraChoisie == 1;
  // Without a choice the caller's camera keeps its values and the result is false.
  if (choisie) camera = EtatRecherche.CameraDecouverte;
  plat::DestroyForm(d);
  return choisie;
}

void RechercheCamerasComplete(QWidget* fenetre, const TServicesRecherche& services) {
  // Stays true for as long as the modal dialog is open, so code outside it can tell that a full
  // search is running.
  RechercheCamerasEnCours = true;
  EtatRecherche.RechercheComplete = 1;
  TDRechercheCameras* d = plat::NewForm<TDRechercheCameras>(fenetre, services);
  d->ShowModal();
  plat::DestroyForm(d);
  RechercheCamerasEnCours = false;
}

void AjouteMenuRechercheCameras(TFormReglage* fenetre, const TServicesRecherche& services) {
  if (fenetre == nullptr || fenetre->MenuFichier == nullptr) return;
  // The object name marks the entry as already present, so a second call adds nothing. It has to
  // stay identical to the name set below.
  if (fenetre->findChild<QAction*>("Rechercjedecamras1") != nullptr) return;
  auto* item = new QAction(ToQString("Recherche de cam\xE9ras"), fenetre);
  item->setObjectName("Rechercjedecamras1");
  fenetre->MenuFichier->insertAction(fenetre->MenuQuitter, item);
  // The lambda keeps its own copy of the services, as the caller's may be gone when the entry is
  // clicked. With the window as context, the connection ends when the window is destroyed.
  QObject::connect(item, &QAction::triggered, fenetre,
                   [fenetre, services] { RechercheCamerasComplete(fenetre, services); });
}
