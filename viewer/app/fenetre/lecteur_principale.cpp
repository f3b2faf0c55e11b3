/*
 * Builds the viewer's main window, runs its start-up and closing sequences, and handles its
 * buttons and timers. The constructor creates controls, timers, sockets and channel buffers, then
 * links the mosaic to them. FormCreate reads the recorder's record, settles the display mode and
 * the configuration, and starts TimerInit, whose handler passes on to the first connection. Work
 * done elsewhere is reached through modules_, while proprietaires_ gives channels, sites, tiles
 * and delays. Etat and Modes carry decisions from one step to the next, so the numbered order in
 * FormCreate matters. FormClose saves the settings and signals the stop before the destructor
 * frees the buffers.
 */
#include "viewer/app/fenetre/lecteur_principale.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTreeWidget>
#include <QUdpSocket>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/datetime/clock.h"
#include "platform/dialogs/messagebox.h"
#include "platform/forms/sequence.h"
#include "platform/paths/paths.h"
#include "platform/process/started.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/etat_processus.h"
#include "suite/folders.h"
#include "suite/history.h"
#include "viewer/app/fenetre/arbre_cameras.h"
#include "viewer/app/fenetre/choix_directx.h"
#include "viewer/app/fenetre/display_settings.h"
#include "viewer/app/fenetre/main_window_look.h"
#include "viewer/app/fenetre/telechargement.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/core/locks.h"
#include "viewer/core/look_dialog.h"
#include "viewer/core/overlay_data.h"
#include "viewer/core/qs_panel.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/sous_verrou.h"
#include "viewer/core/window_messages.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/tile_picture.h"
#include "viewer/playback/query_client.h"

using plat::paths::Local;
using plat::text::FieldText;
using plat::text::Format;
using plat::text::ToQString;
namespace dlg = plat::dialogs;

std::uint8_t* ImageGlobale = nullptr;
// The main window makes the buffer and frees it when it ends; a fresh state frees one left over.
static const TInscriptionEtat InscriptionImageGlobale{ImageGlobale, [](std::uint8_t*& image) {
                                                        delete[] image;
                                                        image = nullptr;
                                                      }};

namespace {

constexpr const char* kCaption = "Enregistreur Vid\xE9o";

// Starts a program left to run on its own; it is reaped when it ends, so it never stays a
// zombie. A program that cannot be started is named in a box and the viewer goes on; false
// tells the caller not to act as if it had started.
bool LanceDetache(const std::vector<std::string>& argv,
                  plat::process::FailureReport quand = plat::process::FailureReport::Now) {
  return plat::process::StartReported(argv, kCaption, quand);
}
constexpr const char* kVersion = "4.0.0.0";
constexpr int kHauteurBandeau = 46;
constexpr int kLargeurColonne = 262;

// Blocks the calling thread, so on the main thread no event is handled meanwhile. A delay of 0 or
// less returns at once.
void Attente(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

QString Q(const std::string& cp1252) {
  return ToQString(cp1252);
}

// Pictures of tile 1's icons, drawn once: the other tiles receive copies at creation.
QPixmap DessineIcone(TImageElement image) {
  QPixmap pixmap(16, 16);
  // A new QPixmap holds undefined pixels; without this fill they would show around the drawn
  // shape.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The two icons of a pair share one drawing, and this flag picks the variant: orange instead of
  // red for the alarm triangle, grey for the recording disc and the loudspeaker, which also gets a
  // red stroke across it.
  const bool eteint = image == TImageElement::AlarmeMineure ||
                      image == TImageElement::SansEnregistrement || image == TImageElement::SansSon;
  const QColor gris(120, 120, 120);
  if (image == TImageElement::Alarme || image == TImageElement::AlarmeMineure) {
    QPainterPath triangle;
    triangle.moveTo(8, 1);
    triangle.lineTo(15, 14);
    triangle.lineTo(1, 14);
    triangle.closeSubpath();
    // "NoAlarme" marks the lesser alarms (objects, wrong way), "Alarme" motion and outside alarms.
    p.fillPath(triangle, eteint ? QColor(240, 150, 20) : QColor(230, 30, 30));
    // Outlined: the title bar behind it takes the alarm colour.
    p.strokePath(triangle, QPen(Qt::white, 1.5));
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(8, 5, 8, 9);
    p.drawPoint(8, 12);
  } else if (image == TImageElement::Enregistrement || image == TImageElement::SansEnregistrement) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(eteint ? gris : QColor(220, 0, 0));
    p.drawEllipse(QRectF(2, 2, 12, 12));
  } else if (image == TImageElement::Son || image == TImageElement::SansSon) {
    p.setPen(Qt::NoPen);
    p.setBrush(eteint ? gris : QColor(0, 150, 0));
    p.drawRect(QRectF(2, 5, 4, 6));
    QPolygonF cone;
    cone << QPointF(6, 5) << QPointF(11, 1) << QPointF(11, 15) << QPointF(6, 11);
    p.drawPolygon(cone);
    if (eteint) {
      p.setPen(QPen(QColor(200, 0, 0), 2));
      p.drawLine(1, 15, 15, 1);
    }
  } else {  // Photo
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    p.drawRoundedRect(QRectF(1, 4, 14, 10), 2, 2);
    p.drawRect(QRectF(5, 2, 6, 3));
    p.setBrush(QColor(170, 200, 230));
    p.drawEllipse(QRectF(5, 6, 6, 6));
  }
  return pixmap;
}

// Tile n's (1..16) icon of a row of kElementsTuile on its title bar.
QLabel* NouvelleIcone(QWidget* titre, const TDescriptionElementTuile& d, int n) {
  auto* icone = new QLabel(titre);
  const bool legende = d.Image == TImageElement::Legende;
  if (legende) icone->setText(QString::fromLatin1(d.Legende));
  icone->setObjectName(QString::fromLatin1(Format("%s%d", d.Nom, n).c_str()));
  // A caption needs more room than a picture, hence 24 pixels instead of the 16 that DessineIcone
  // draws.
  icone->setFixedSize(legende ? 24 : 16, kHauteurIconeTuile);
  return icone;
}

TQSBouton* NouveauBouton(QWidget* parent, const char* nom, const std::string& caption, int x, int y,
                         int largeur, int hauteur) {
  auto* bouton = new TQSBouton(parent);
  bouton->setObjectName(nom);
  bouton->SetCaption(caption);
  bouton->setGeometry(x, y, largeur, hauteur);
  return bouton;
}

QCheckBox* NouvelleCase(QWidget* parent, const char* nom, const std::string& caption) {
  auto* c = new QCheckBox(Q(caption), parent);
  c->setObjectName(nom);
  return c;
}

QSlider* NouveauCurseur(QWidget* parent, const char* nom, int min, int max, int position) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(nom);
  // The range has to come before the position, because a slider clamps its value to its present
  // range, 0..99 by default. The opacity's 150 would otherwise end as 99.
  s->setRange(min, max);
  s->setValue(position);
  s->setPageStep(1);
  s->setTickPosition(QSlider::TicksBelow);
  return s;
}

TQSPanel* NouveauPanneauDeroulant(QWidget* parent, const char* nom, const std::string& caption,
                                  int hauteur) {
  auto* panneau = new TQSPanel(parent);
  panneau->setObjectName(nom);
  panneau->SetCaption(caption);
  panneau->SetCaptionHeight(20);
  // The unrolled height and the present height are the same, so the panel starts open. FormCreate
  // sets the roll modes later.
  panneau->SetUnrollHeight(hauteur);
  panneau->SetHeight(hauteur);
  panneau->SetAnimate(false);
  return panneau;
}

}  // namespace

std::string CheminProgramme(const char* nom) {
  return Local(Format("%.200s\\%s", Dossiers.RepExe.c_str(), nom));
}

// sortie may be the very buffer that hote points to, as FormCreate does: the resolver's answer is
// a string of its own, so it can be copied over the name. A name that is not resolved leaves
// sortie as it was. The copy is limited to the smaller of taille and 21 bytes. The result is 0 in
// each case, so the outcome shows in sortie alone.
std::int32_t ResoutAdresseHote(const char* hote, char* sortie, std::size_t taille,
                               const TResolveurAdresse& resoudre) {
  if (hote == nullptr || sortie == nullptr || taille == 0) return 0;
  const std::optional<std::string> adresse = resoudre(hote);
  if (adresse) CopieTexte(sortie, taille < 21 ? taille : 21, *adresse);
  return 0;
}

void AppliqueCouleursBouton(TQSBouton* bouton) {
  if (bouton == nullptr) return;
  bouton->SetColorFrom(LookViewer.LookBoutonFrom);
  bouton->SetColorTo(LookViewer.LookBoutonTo);
  bouton->SetOverColorFrom(LookViewer.LookBoutonSurvolFrom);
  bouton->SetOverColorTo(LookViewer.LookBoutonSurvolTo);
}

// Notes the place of at most two monitors in Etat and writes the same figures to ecrans.log.
// PlaceSurEcran reads them later. Without an application object the list is taken as empty instead
// of asking Qt for screens.
void ListeEcrans() {
  const QList<QScreen*> ecrans =
      QGuiApplication::instance() != nullptr ? QGuiApplication::screens() : QList<QScreen*>{};
  Etat.NbMoniteurs = static_cast<std::int32_t>(ecrans.size() > 2 ? 2 : ecrans.size());
  // The literal is split because a hexadecimal escape takes as many hex digits as follow it:
  // joined, the "c" of "crans" would be read as part of the character's code. The other captions
  // cut after an escape are cut for the same reason.
  std::string texte = Format(
      "%d \xE9"
      "crans\r\n",
      Etat.NbMoniteurs);
  for (int i = 0; i < Etat.NbMoniteurs; ++i) {
    const QRect r = ecrans[i]->geometry();
    // The order is top, left, width, height, not the usual left first; the log line follows it as
    // well.
    Etat.RectMoniteurs[i] = {r.top(), r.left(), r.width(), r.height()};
    texte += Format("%d %d %d %d\r\n", r.top(), r.left(), r.width(), r.height());
  }
  EcritFichierOctets(Local(Format("%.200s\\ecrans.log", Dossiers.RepExe.c_str())), texte);
}

// ---- Construction -------------------------------------------------------------------------

TLecteurPrincipale::TLecteurPrincipale(QWidget* owner, TInstallationFenetre installation,
                                       const TModulesFenetrePrincipale& modules,
                                       const TProprietaires& proprietaires)
    : plat::Form(owner),
      installation_(installation),
      modules_(modules),
      proprietaires_(proprietaires) {
  // The constructor only assembles the window; what depends on the recorder, the mode or the user
  // waits for FormCreate. Each Construit method has to run before the layout line that adds its
  // panel, since it is the one that creates it.
  TJeuVoies& voies = proprietaires_.Voies;
  setObjectName("LecteurPrincipale");
  SetCaption("Monitoring");
  setWindowFlags(Qt::Window);
  setAutoFillBackground(true);
  CouleurFond(this, clBlack);
  setWindowState(Qt::WindowMaximized);
  resize(1280, 800);

  auto* racine = new QVBoxLayout(this);
  racine->setContentsMargins(0, 0, 0, 0);
  racine->setSpacing(0);
  ConstruitBandeau();
  racine->addWidget(GroupeBoutons);
  auto* milieu = new QHBoxLayout;
  milieu->setContentsMargins(0, 0, 0, 0);
  milieu->setSpacing(2);
  ConstruitColonneGauche();
  milieu->addWidget(ColonneGauche);
  auto* droite = new QVBoxLayout;
  droite->setContentsMargins(0, 0, 0, 0);
  droite->setSpacing(0);
  ConstruitTuiles();
  // The stretch of 1 gives the picture area the height that the command strip below, fixed at 44
  // pixels, does not use.
  droite->addWidget(PanelImage, 1);
  GroupeCmdMagneto = new TPanel(this);
  GroupeCmdMagneto->setObjectName("GroupeCmdMagneto");
  GroupeCmdMagneto->setFixedHeight(44);
  BoutonRechercheMoins =
      NouveauBouton(GroupeCmdMagneto, "BoutonRechercheMoins", "<<", 5, 6, 50, 32);
  BoutonRecherchePlus = NouveauBouton(GroupeCmdMagneto, "BoutonRecherchePlus", ">>", 59, 6, 50, 32);
  BoutonDebAvi = NouveauBouton(GroupeCmdMagneto, "BoutonDebAvi", "[ AVI", 117, 6, 60, 32);
  BoutonFinAvi = NouveauBouton(GroupeCmdMagneto, "BoutonFinAvi", "AVI ]", 181, 6, 60, 32);
  droite->addWidget(GroupeCmdMagneto);
  milieu->addLayout(droite, 1);
  racine->addLayout(milieu, 1);

  MenuTuile = new QMenu(this);
  MenuTuile->setObjectName("MenuTuile");
  MenuParler = MenuTuile->addAction(QStringLiteral("Parler"));
  MenuParler->setObjectName("MenuParler");
  MenuChoixCamera = MenuTuile->addAction(Q("Choix cam\xE9ra"));
  MenuChoixCamera->setObjectName("MenuChoixCamera");

  // The three timers set up here repeat by nature, but their handlers stop them first, so each
  // start leads to one run. Another run needs another start.
  TimerInit.setObjectName("TimerInit");
  TimerInit.setSingleShot(false);
  TimerInit.setInterval(proprietaires_.Delais.DelaisLecteur.TimerInitNormal);
  connect(&TimerInit, &QTimer::timeout, this, [this] { TimerInitTimer(); });
  TimerReglage.setObjectName("TimerReglage");
  TimerReglage.setInterval(10);
  connect(&TimerReglage, &QTimer::timeout, this, [this] { TimerReglageTimer(); });
  TimerPleinEcran.setObjectName("TimerPleinEcran");
  TimerPleinEcran.setInterval(250);
  connect(&TimerPleinEcran, &QTimer::timeout, this, [this] { TimerPleinEcranTimer(); });

  // Both sockets are created unbound, and EcouteUDP binds them in FormCreate when the mode calls
  // for it. They share one reading method, and the flag passed to it tells which module receives
  // the bytes.
  UDPConfig = new QUdpSocket(this);
  UDPConfig->setObjectName("UDPConfig");
  connect(UDPConfig, &QUdpSocket::readyRead, this, [this] { LitDatagrammes(UDPConfig, true); });
  UDPAl = new QUdpSocket(this);
  UDPAl->setObjectName("UDPAl");
  connect(UDPAl, &QUdpSocket::readyRead, this, [this] { LitDatagrammes(UDPAl, false); });

  BoutonHistorique->OnClick = [this](QWidget* s) { BoutonHistoriqueClick(s); };
  BoutonZorovidi->OnClick = [this](QWidget* s) { BoutonZorovidiClick(s); };
  BoutonLogon->OnClick = [this](QWidget* s) { BoutonLogonClick(s); };

  // The picture block and the channels' buffers (frame buffers in GDI mode only).
  ImageGlobale = new (std::nothrow) std::uint8_t[kTailleTamponImage];
  for (int v = 0; v < kNbVoies; ++v) {
    // A channel whose lock could not be created gets its buffers all the same: no worker
    // touches the record without the lock.
    const bool verrou = voies.Verrou(v) == 0;
    TVoie& voie = voies[v];
    // These allocations give a null pointer on failure instead of throwing, so a buffer may be
    // null here even outside DirectX mode.
    voie.TamponImage = EtatIncrustations.ModeDirectX != 0 ? nullptr
                                                          : new (std::nothrow)
                                                                std::uint8_t[kTailleTamponImage];
    // An alias of TamponImage, not a second buffer. The destructor therefore deletes TamponImage
    // and sets this pointer to null without deleting it.
    voie.ImageDirect = voie.TamponImage;
    voie.TamponSon = new (std::nothrow) std::uint8_t[kTailleTamponSon];
    voie.RemplissageSon = 0;
    // Released only when it was taken: the loop goes on after a failed lock, and Libere must match
    // a successful Verrou.
    if (verrou) voies.Libere(v);
  }
  AppliqueApparence();
  // Comes after the controls are built, because ControlesMosaique copies their pointers as they
  // stand at this moment.
  LieFenetreMosaique(ControlesMosaique(), modules_.Mosaique, proprietaires_);
  // The features that follow the tiles, in the order the modules name them; each is reached
  // through the modules, as the window's other modules are.
  const TModulesAvisTuiles& avis = modules_.AvisTuiles;
  for (const TRequis<void(const TChangementTuiles&)>* ecouteur :
       {&avis.Magneto, &avis.Plans, &avis.Mesures, &avis.Vignette, &avis.Joystick}) {
    // The lambda holds the address of the module's entry, not a copy of its function, so the entry
    // is looked up at each notice and has to outlive the subscription. The subscriptions are kept
    // in abonnementsTuiles_ so that the destructor can end them.
    abonnementsTuiles_.push_back(proprietaires_.JeuTuiles.Avis.Ecoute(
        [ecouteur](const TChangementTuiles& c) { (*ecouteur)(c); }));
  }
}

TLecteurPrincipale::~TLecteurPrincipale() {
  TJeuVoies& voies = proprietaires_.Voies;
  // Before the children go: the listening window is one of them.
  delete MessagesPrincipale;
  MessagesPrincipale = nullptr;
  // Unlinks the mosaic only if it is still bound to this window, so that another window's link
  // survives the end of this one.
  if (FenetreMosaique() == this) DelieFenetreMosaique();
  // Ended while the tile controls still exist: Qt deletes the child widgets after this body, in
  // the base destructor, and a listener called then could reach a control already gone.
  abonnementsTuiles_.clear();
  delete[] ImageGlobale;
  ImageGlobale = nullptr;
  for (int v = 0; v < kNbVoies; ++v) {
    // The buffers are freed with the channel's lock held when it can be had, and the pointers are
    // set to null before it is released. Whoever takes the lock next finds null pointers, not
    // freed memory.
    const bool verrou = voies.Verrou(v) == 0;
    TVoie& voie = voies[v];
    delete[] voie.TamponImage;
    delete[] voie.TamponSon;
    // ImageDirect and ImageDirectSauvee are not deleted: the first is given TamponImage by the
    // constructor, and two deletes of one block would corrupt the heap.
    voie.TamponImage = voie.ImageDirect = voie.ImageDirectSauvee = voie.TamponSon = nullptr;
    voie.RemplissageSon = 0;
    if (verrou) voies.Libere(v);
  }
}

void TLecteurPrincipale::ConstruitBandeau() {
  GroupeBoutons = new TPanel(this);
  GroupeBoutons->setObjectName("GroupeBoutons");
  GroupeBoutons->setFixedHeight(kHauteurBandeau);
  GroupeBoutons->SetBevelOuter(TPanel::bvNone);
  // Buttons are 100 wide with a gap of 4, so the places go 5, 109, 213, 317 and so on. Three
  // places are shared: BoutonLive lies on BoutonMagneto, BoutonChoixEcran on BoutonLogon and
  // BoutonSauveEcran on BoutonZorovidi. At most one button of such a pair should be visible;
  // FormCreate hides the login and settings buttons before it shows the two screen buttons.
  constexpr int y = 6, h = 34, l = 100;
  BoutonMagneto = NouveauBouton(GroupeBoutons, "BoutonMagneto", "Magn\xE9to", 5, y, l, h);
  BoutonLive = NouveauBouton(GroupeBoutons, "BoutonLive", "Live", 5, y, l, h);
  BoutonAlarme = NouveauBouton(GroupeBoutons, "BoutonAlarme", "Alarmes", 109, y, l, h);
  BoutonLogon = NouveauBouton(GroupeBoutons, "BoutonLogon", "Connexion", 213, y, l, h);
  BoutonZorovidi = NouveauBouton(GroupeBoutons, "BoutonZorovidi", "R\xE9glages", 317, y, l, h);
  BoutonChoixEcran = NouveauBouton(GroupeBoutons, "BoutonChoixEcran", "Ecrans", 213, y, l, h);
  BoutonSauveEcran = NouveauBouton(GroupeBoutons, "BoutonSauveEcran",
                                   "Sauver \xE9"
                                   "cran",
                                   317, y, l, h);
  BoutonHistorique = NouveauBouton(GroupeBoutons, "BoutonHistorique", "Historique", 421, y, l, h);
  BoutonEtatCam = NouveauBouton(GroupeBoutons, "BoutonEtatCam", "Etat cam\xE9ras", 525, y, l, h);
  BoutonAffichage = NouveauBouton(GroupeBoutons, "BoutonAffichage", "Affichage", 629, y, l, h);
  BoutonRecherche = NouveauBouton(GroupeBoutons, "BoutonRecherche", "Recherche", 733, y, l, h);
  BoutonCalendrier = NouveauBouton(GroupeBoutons, "BoutonCalendrier", "Calendrier", 837, y, l, h);
  BoutonPrecedent = NouveauBouton(GroupeBoutons, "BoutonPrecedent",
                                  "Pr\xE9"
                                  "c\xE9"
                                  "dent",
                                  941, y, l, h);
  for (TQSBouton* b : {BoutonLive, BoutonChoixEcran, BoutonSauveEcran, BoutonRecherche,
                       BoutonCalendrier, BoutonPrecedent}) {
    b->hide();
  }

  // This layout manages the labels alone; the buttons keep the fixed places given above. The
  // stretch at its start pushes the labels to the right edge.
  auto* droite = new QHBoxLayout(GroupeBoutons);
  droite->setContentsMargins(0, 2, 8, 2);
  droite->addStretch(1);
  LabelMultiZones = new QLabel(GroupeBoutons);
  LabelMultiZones->setObjectName("LabelMultiZones");
  LabelMultiZones->hide();
  droite->addWidget(LabelMultiZones);
  LabelUser = new QLabel(GroupeBoutons);
  LabelUser->setObjectName("LabelUser");
  droite->addWidget(LabelUser);
  LabelInfoNbCam = new QLabel(GroupeBoutons);
  LabelInfoNbCam->setObjectName("LabelInfoNbCam");
  LabelInfoNbCam->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  droite->addSpacing(12);
  droite->addWidget(LabelInfoNbCam);
}

void TLecteurPrincipale::ConstruitColonneGauche() {
  ColonneGauche = new QWidget(this);
  ColonneGauche->setObjectName("ColonneGauche");
  ColonneGauche->setFixedWidth(kLargeurColonne);
  ColonneGauche->setAutoFillBackground(true);
  auto* colonne = new QVBoxLayout(ColonneGauche);
  colonne->setContentsMargins(3, 3, 3, 3);
  colonne->setSpacing(3);

  Tree = new TArbreCameras(ColonneGauche);
  Tree->setObjectName("Tree");
  Tree->setHeaderHidden(true);
  Tree->setMinimumHeight(120);
  // The tree is the one widget added here with a stretch, so it takes the height that the panels
  // below leave free.
  colonne->addWidget(Tree, 1);

  // Layout choice and automatic filling: the mosaic module adds its layout buttons here.
  PanelMosaiques = NouveauPanneauDeroulant(ColonneGauche, "PanelMosaiques", "Mosa\xEFques", 140);
  {
    // The captions keep the room they need: narrow margins, and the two rows of layout
    // buttons share the panel's width instead of asking more than it has.
    auto* grille = new QGridLayout(PanelMosaiques);
    grille->setContentsMargins(4, 4, 4, 4);
    grille->setHorizontalSpacing(4);
    grille->setVerticalSpacing(2);
    FlagAutoRemplissage =
        NouvelleCase(PanelMosaiques, "FlagAutoRemplissage", "auto-s\xE9lection depuis");
    FlagAutoRemplissage->setChecked(true);
    DebutAutoRemplissage = new QLineEdit(QStringLiteral("1"), PanelMosaiques);
    DebutAutoRemplissage->setObjectName("DebutAutoRemplissage");
    DebutAutoRemplissage->setFixedWidth(40);
    FlagCycle = NouvelleCase(PanelMosaiques, "FlagCycle", "Permuter toutes les");
    DureeCycle = new QLineEdit(QStringLiteral("20"), PanelMosaiques);
    DureeCycle->setObjectName("DureeCycle");
    DureeCycle->setFixedWidth(40);
    grille->addWidget(FlagAutoRemplissage, 0, 0);
    grille->addWidget(DebutAutoRemplissage, 0, 1);
    grille->addWidget(FlagCycle, 1, 0);
    grille->addWidget(DureeCycle, 1, 1);
    grille->addWidget(new QLabel(QStringLiteral("s"), PanelMosaiques), 1, 2);
    // The layout buttons, in the order of their codes.
    auto* boutons = new QGridLayout;
    boutons->setSpacing(2);
    // The index in this table is the layout code. The code is what the settings file stores and
    // what the click passes on, so a new caption belongs at the end: moving one would give saved
    // codes another meaning.
    static constexpr const char* kLibelles[kNbCodesMosaique] = {
        "16", "9", "4", "7", "6", "1", "13", "8", "P2", "P3", "P8", "P1", "2E", "5E", "2"};
    for (int code = 0; code < kNbCodesMosaique; ++code) {
      auto* b = new QPushButton(QString::fromLatin1(kLibelles[code]), PanelMosaiques);
      b->setObjectName(NomBoutonMosaique(code));
      b->setFixedHeight(20);
      b->setMinimumWidth(24);
      b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
      b->setFocusPolicy(Qt::NoFocus);
      // Codes 12 and 13, captioned "2E" and "5E", are passed to the click with deuxEcrans true,
      // the others with false.
      const bool deuxEcrans = code == 12 || code == 13;
      connect(b, &QPushButton::clicked, this,
              [code, deuxEcrans] { ClicBoutonMosaique(code, deuxEcrans); });
      // Eight buttons to a row: code 7 stands at row 0, column 7, and code 12 at row 1, column 4.
      boutons->addWidget(b, code / 8, code % 8);
    }
    grille->addLayout(boutons, 2, 0, 1, 3);
    grille->setRowStretch(3, 1);
  }
  colonne->addWidget(PanelMosaiques);

  // Live sound and talk-back: the sound module adds its controls here.
  PanelAudio = NouveauPanneauDeroulant(ColonneGauche, "PanelAudio", "Audio", 70);
  colonne->addWidget(PanelAudio);

  PanelApparence = NouveauPanneauDeroulant(ColonneGauche, "PanelApparence", "Apparence", 236);
  {
    auto* grille = new QGridLayout(PanelApparence);
    grille->setVerticalSpacing(1);
    CaseAjuster = NouvelleCase(PanelApparence, "CaseAjuster", "Ajuster");
    CaseTailleReelle = NouvelleCase(PanelApparence, "CaseTailleReelle",
                                    "Taille r\xE9"
                                    "elle");
    FlagMultiVue = NouvelleCase(PanelApparence, "FlagMultiVue", "Multi-vues");
    RatioMultiVue = new QComboBox(PanelApparence);
    RatioMultiVue->setObjectName("RatioMultiVue");
    RatioMultiVue->addItems({"X1", "X2", "X4", "X8"});
    RatioMultiVue->hide();
    FlagMasquerBandeaux =
        NouvelleCase(PanelApparence, "FlagMasquerBandeaux", "Masquer les bandeaux");
    CbToujoursVisible = NouvelleCase(PanelApparence, "CbToujoursVisible", "Toujours visible");
    LabelQ = new QLabel(Q("Qualit\xE9"), PanelApparence);
    LabelQ->setObjectName("LabelQ");
    QMjpeg = NouveauCurseur(PanelApparence, "QMjpeg", 1, 4, 3);
    LabelF = new QLabel(Q("Fluidit\xE9"), PanelApparence);
    LabelF->setObjectName("LabelF");
    FMjpeg = NouveauCurseur(PanelApparence, "FMjpeg", 1, 5, 3);
    LabelOpaciteLEO = new QLabel(Q("Opacit\xE9"), PanelApparence);
    LabelOpaciteLEO->setObjectName("LabelOpaciteLEO");
    OpaciteLEO = NouveauCurseur(PanelApparence, "OpaciteLEO", 50, 250, 150);
    OpaciteLEO->setTickPosition(QSlider::NoTicks);
    grille->addWidget(CaseAjuster, 0, 0);
    grille->addWidget(CaseTailleReelle, 0, 1);
    grille->addWidget(FlagMultiVue, 1, 0);
    grille->addWidget(RatioMultiVue, 1, 1);
    grille->addWidget(FlagMasquerBandeaux, 2, 0, 1, 2);
    grille->addWidget(CbToujoursVisible, 3, 0, 1, 2);
    grille->addWidget(LabelQ, 4, 0);
    grille->addWidget(QMjpeg, 4, 1);
    grille->addWidget(LabelF, 5, 0);
    grille->addWidget(FMjpeg, 5, 1);
    grille->addWidget(LabelOpaciteLEO, 6, 0);
    grille->addWidget(OpaciteLEO, 6, 1);
  }
  colonne->addWidget(PanelApparence);
  // The two connections are made after the sliders got their first positions, so these are not
  // signalled. FormCreate copies them to Etat itself.
  connect(QMjpeg, &QSlider::valueChanged, this, [](int v) { Etat.QualiteMjpeg = v; });
  connect(FMjpeg, &QSlider::valueChanged, this, [this] {
    // The lambda reads the slider at the moment it runs, so the value stored is the slider's
    // position then, not the one the signal carried. FormCreate stores the first value in the same
    // way.
    EcritSousGlobal(this, [s = FMjpeg] { Etat.FluiditeMjpeg = s->value(); });
  });

  // Display options of the detections: their module fills this place.
  PanelDetection = new TPanel(ColonneGauche);
  PanelDetection->setObjectName("PanelDetection");
  PanelDetection->setFixedHeight(26);
  // The detection display options: "Montrer les mvt" draws the detections over the tiles.
  FlagVisuMontrer = NouvelleCase(PanelDetection, "FlagVisuMontrer", "Montrer les mvt");
  FlagVisuMontrer->move(8, 4);
  colonne->addWidget(PanelDetection);
  // clicked is emitted for the operator's click and not for setChecked, so reading the saved
  // settings ticks the box without running ClicAjuster.
  connect(CaseAjuster, &QCheckBox::clicked, this, [] { ClicAjuster(); });

  GroupeAlarmes = new TPanel(ColonneGauche);
  GroupeAlarmes->setObjectName("GroupeAlarmes");
  GroupeAlarmes->setFixedHeight(120);
  {
    auto* pile = new QVBoxLayout(GroupeAlarmes);
    pile->setContentsMargins(2, 2, 2, 2);
    ListeAlarmes = new QListWidget(GroupeAlarmes);
    ListeAlarmes->setObjectName("ListeAlarmes");
    ListeEtats = new QListWidget(GroupeAlarmes);
    ListeEtats->setObjectName("ListeEtats");
    pile->addWidget(ListeAlarmes);
    pile->addWidget(ListeEtats);
  }
  colonne->addWidget(GroupeAlarmes);
}

void TLecteurPrincipale::ConstruitTuiles() {
  PanelImage = new TPanel(this);
  PanelImage->setObjectName("PanelImage");
  PanelImage->SetBevelOuter(TPanel::bvNone);
  PanelImage->SetColor(clBlack);
  // This filter and the one on each title bar feed eventFilter, which lays out the tiles when the
  // area changes size and the icons when a title does.
  PanelImage->installEventFilter(this);
  // The mosaic places the panels, and the title bar and picture inside each one.
  for (int t = 0; t < kNbTuilesMax; ++t) {
    const int n = t + 1;
    Panel[t] = new QFrame(PanelImage);
    Panel[t]->setObjectName(QString::fromLatin1(Format("Panel%d", n).c_str()));
    Panel[t]->setAutoFillBackground(true);
    CouleurFond(Panel[t], clBlack);
    Titre[t] = new QLabel(Panel[t]);
    Titre[t]->setObjectName(QString::fromLatin1(Format("Titre%d", n).c_str()));
    Titre[t]->setFixedHeight(kHauteurTitreTuile);
    Titre[t]->setAutoFillBackground(true);
    Titre[t]->setContentsMargins(4, 0, 0, 0);
    Titre[t]->installEventFilter(this);
    Image[t] = new TImageTuile(Panel[t]);
    Image[t]->setObjectName(QString::fromLatin1(Format("Image%d", n).c_str()));
    for (int i = 0; i < kNbElementsTuile; ++i) {
      // Entries of kElementsTuile that are not title bar icons get no label, while the index i
      // stays that of the table. IconeDeTuile relies on this when it turns an element into an
      // index.
      if (EstIconeTuile(kElementsTuile[i]))
        Icones[t][i] = NouvelleIcone(Titre[t], kElementsTuile[i], n);
    }
    for (TElementTuile cache : {TElementTuile::Alarme, TElementTuile::NoAlarme, TElementTuile::Rec,
                                TElementTuile::Ptz, TElementTuile::Incrustation}) {
      IconeDeTuile(t, cache)->hide();
    }
  }
  // The pictures are drawn for the first tile only. CopieIconesTuiles gives them to the other
  // fifteen near the end of FormCreate.
  DessineIconesTuile1();
  TimerResize.setObjectName("TimerResize");
  // eventFilter starts this timer again at each resize, which restarts its delay. A window dragged
  // by its edge thus causes one layout after the last change, not one for each step.
  TimerResize.setSingleShot(true);
  TimerResize.setInterval(proprietaires_.Delais.DelaisMosaiqueViewer.Redimension);
  connect(&TimerResize, &QTimer::timeout, this, [] { PlaceTuiles(); });
}

// The icons whose picture the window draws (the others show their caption).
static bool IconeDessinee(const TDescriptionElementTuile& d) {
  return EstIconeTuile(d) && d.Image != TImageElement::Legende;
}

void TLecteurPrincipale::DessineIconesTuile1() {
  for (int i = 0; i < kNbElementsTuile; ++i) {
    if (IconeDessinee(kElementsTuile[i]))
      Icones[0][i]->setPixmap(DessineIcone(kElementsTuile[i].Image));
  }
}

void TLecteurPrincipale::PlaceIcones(int t) {
  PlaceIconesTitre(Titre[t]->width(), Icones[t]);
}

// Null for a tile outside 0..15 and for an element that the table does not contain. Callers here
// use the result without a test, so they may name only elements that have an icon.
QLabel* TLecteurPrincipale::IconeDeTuile(int t, TElementTuile element) const {
  const int i = IndexElementTuile(element);
  return t >= 0 && t < kNbTuilesMax && i >= 0 ? Icones[t][i] : nullptr;
}

// Gathers the pointers the mosaic works with. It is a copy made once: a control created or
// replaced later would not be seen by the mosaic until it is linked again.
TControlesMosaique TLecteurPrincipale::ControlesMosaique() {
  TControlesMosaique c;
  c.Fenetre = this;
  c.PanelImage = PanelImage;
  for (int t = 0; t < kNbTuilesMax; ++t) {
    TControlesTuileMosaique& tuile = c.ParTuile[t];
    tuile.Panel = Panel[t];
    tuile.Titre = Titre[t];
    // The cast holds because ConstruitTuiles puts a TImageTuile in each entry of Image.
    tuile.Image = static_cast<TImageTuile*>(Image[t]);
    std::copy(std::begin(Icones[t]), std::end(Icones[t]), std::begin(tuile.Icones));
  }
  c.CaseAjuster = CaseAjuster;
  c.CaseTailleReelle = CaseTailleReelle;
  c.FlagMasquerBandeaux = FlagMasquerBandeaux;
  c.FlagMultiVue = FlagMultiVue;
  c.FlagAutoRemplissage = FlagAutoRemplissage;
  c.DebutAutoRemplissage = DebutAutoRemplissage;
  c.FMjpeg = FMjpeg;
  return c;
}

// Only reacts to resizes and hands the event to the base class in each case, so the watched
// widgets still get their events.
bool TLecteurPrincipale::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == PanelImage) {
    // Before the first layout the tiles stand in their design grid; then the mosaic lays
    // them out a moment after the last resize.
    if (proprietaires_.Sites.NbTuiles > 0) {
      TimerResize.start();
    } else {
      PlaceTuilesDessin();
    }
  }
  if (event->type() == QEvent::Resize) {
    for (int t = 0; t < kNbTuilesMax; ++t) {
      // An icon's place depends on the width of its title bar, so the row is placed again whenever
      // that bar changes size.
      if (watched == Titre[t]) PlaceIcones(t);
    }
  }
  return plat::Form::eventFilter(watched, event);
}

void TLecteurPrincipale::AppliqueApparence() {
  // (TQSBouton has no meta-object of its own: findChildren would not tell it from a widget.)
  for (TQSBouton* b :
       {BoutonHistorique, BoutonAlarme, BoutonMagneto, BoutonLive, BoutonZorovidi, BoutonLogon,
        BoutonEtatCam, BoutonAffichage, BoutonRecherche, BoutonCalendrier, BoutonRechercheMoins,
        BoutonRecherchePlus, BoutonChoixEcran, BoutonSauveEcran, BoutonPrecedent, BoutonDebAvi,
        BoutonFinAvi}) {
    AppliqueCouleursBouton(b);
    b->SetFontColor(clBlack);
  }
  // Colours are copied onto the controls, not bound to them. A change in LookCommun or LookViewer
  // shows only once they are applied again.
  for (int t = 0; t < kNbTuilesMax; ++t) CouleurFond(Titre[t], LookCommun.LookCouleurTitre);
  GroupeBoutons->SetColor(LookCommun.LookCouleurBandeau);
  for (QLabel* l : {LabelInfoNbCam, LabelUser, LabelMultiZones}) CouleurTexte(l, clWhite);
  CouleurFond(ColonneGauche, LookCommun.LookCouleurFond);
  for (TQSPanel* p : {PanelMosaiques, PanelAudio, PanelApparence}) {
    p->SetColor(LookCommun.LookCouleurFond);
    p->SetCaptionGradientMode(gmUser);
    p->SetCaptionColorFrom(LookViewer.LookBoutonFrom);
    p->SetCaptionColorTo(LookViewer.LookBoutonTo);
  }
}

void TLecteurPrincipale::ChargeApparence() {
  AppliqueLook(*this);
}

void TLecteurPrincipale::ChargeImagesSkin() {
  const struct {
    const char* fichier;
    QImage* image;
  } images[] = {
      {"ModeleEtorON.bmp", &ModeleEtorON},         {"ModeleEtorOFF.bmp", &ModeleEtorOFF},
      {"ModelPoussoirOFF.bmp", &ModelPoussoirOFF}, {"ModelPoussoirON.bmp", &ModelPoussoirON},
      {"camera_repos.bmp", &ModelCamera},          {"camera_alarme.bmp", &ModelCamera2}};
  for (const auto& i : images) {
    const std::string chemin =
        Local(Format("%.200s\\Skins\\%s", Dossiers.RepExe.c_str(), i.fichier));
    // A picture that is absent leaves the present one in place, so a skin folder may hold just
    // some of the six.
    if (!plat::paths::FileExists(chemin)) continue;
    QImage image;
    if (image.load(QString::fromStdString(chemin))) *i.image = image;  // an error keeps the old
  }
}

// ---- Creation -------------------------------------------------------------------------------

void TLecteurPrincipale::Termine(int code) {
  // Set before the module is called, so that code run while the process is ending already sees the
  // closing state. The call may return, and finDemandee_ then tells FormCreate to give up the rest
  // of the start.
  Etat.FermetureEnCours = 1;
  modules_.TermineProcessus(code);
  finDemandee_ = true;
}

// Reads the recorder's record into Etat and copies the fields used elsewhere. False stops
// FormCreate and comes back in one case: the viewer runs in local monitoring and the file cannot
// be opened. The settings program is then started and TimerInit takes over. In the other cases a
// missing or unreadable file gives true with a record of zeros.
bool TLecteurPrincipale::LitEnregistreurFenetre() {
  TModeleSites& sites = proprietaires_.Sites;
  std::memset(&Etat.EnregistreurViewer, 0, sizeof Etat.EnregistreurViewer);
  TLecteurEnregistrements fichier(
      Local(Format("%.200s\\enregistreurs_v1.dat", Dossiers.RepDonnees.c_str())));
  if (!fichier.Ouvert()) {
    if (Modes.MonitoringLocal != 0) {
      LanceDetache({CheminProgramme("Zorovidi")}, plat::process::FailureReport::Later);
      Etat.LogicielDemarre = 1;
      TimerInit.setInterval(proprietaires_.Delais.DelaisLecteur.TimerInitRapide);
      TimerInit.start();
      return false;
    }
    return true;
  }
  if (!fichier.Lit(Etat.EnregistreurViewer)) {
    // A failed read may have filled part of the record, so it is zeroed again. The addresses, the
    // port and the export folder keep their earlier values.
    std::memset(&Etat.EnregistreurViewer, 0, sizeof Etat.EnregistreurViewer);
    return true;
  }
  // The view carries the field's full size, so the copy stays inside the record even when the text
  // has no final zero.
  CopieTexte(sites.AdresseEnregistreur, std::string_view(Etat.EnregistreurViewer.AdresseIp,
                                                         sizeof Etat.EnregistreurViewer.AdresseIp));
  CopieTexte(Etat.AdresseServeurAlarmesLongue,
             std::string_view(Etat.EnregistreurViewer.AlarmeGestionIp,
                              sizeof Etat.EnregistreurViewer.AlarmeGestionIp));
  Modes.PortVideo = Etat.EnregistreurViewer.RedistVideoPort;
  Etat.ExportForce = Etat.EnregistreurViewer.ForceRepExport;
  CopieTexte(Etat.RepExportForce, std::string_view(Etat.EnregistreurViewer.RepExport,
                                                   sizeof Etat.EnregistreurViewer.RepExport));
  // A recorder of this machine is read straight from the disk (the address as typed).
  if (sites.ModeZones == 0 && Modes.LectureLocale == 0 &&
      EstAdresseDeCetteMachine(sites.AdresseEnregistreur)) {
    // The mode is only ever turned on here. It decides much of what follows: FormCreate then binds
    // no configuration port, shows the history and camera state buttons and, outside multi-site
    // and zone modes, does not offer a download.
    Modes.LectureLocale = 1;
  }
  return true;
}

// Used after a download. Unlike LitEnregistreurFenetre it also takes EncodageMP4Adsl, and it
// leaves the addresses and LectureLocale alone. If the read fails, the record is zeroed and the
// values in Modes stay as they were.
void TLecteurPrincipale::RelitEnregistreur() {
  std::memset(&Etat.EnregistreurViewer, 0, sizeof Etat.EnregistreurViewer);
  TLecteurEnregistrements fichier(
      Local(Format("%.200s\\enregistreurs_v1.dat", Dossiers.RepDonnees.c_str())));
  if (!fichier.Lit(Etat.EnregistreurViewer)) {
    std::memset(&Etat.EnregistreurViewer, 0, sizeof Etat.EnregistreurViewer);
    return;
  }
  Modes.EncodageMP4Adsl = Etat.EnregistreurViewer.EncodageMP4Adsl;
  Modes.PortVideo = Etat.EnregistreurViewer.RedistVideoPort;
  Etat.ExportForce = Etat.EnregistreurViewer.ForceRepExport;
  CopieTexte(Etat.RepExportForce, std::string_view(Etat.EnregistreurViewer.RepExport,
                                                   sizeof Etat.EnregistreurViewer.RepExport));
}

// Settles ModeDirectX by the first rule that applies: zone mode or a slow link forces plain
// bitmaps, then comes a stored choice, then the module's own question if there is one, and last
// the dialog. The outcomes that may leave DirectX on are checked by ControleAffichageDirectX.
void TLecteurPrincipale::ChoixAffichage() {
  if (proprietaires_.Sites.ModeZones != 0 || Etat.ModeADSL != 0) {
    EtatIncrustations.ModeDirectX = 0;
    return;
  }
  if (LitChoixDirectX(EtatIncrustations.ModeDirectX)) {
    ControleAffichageDirectX(modules_);
    return;
  }
  if (modules_.ChoixDirectX) {
    modules_.ChoixDirectX(this);
    ControleAffichageDirectX(modules_);
    return;
  }
  // Without a DirectX display path there is nothing to choose: plain bitmaps, and the
  // question waits for a start where the answer means something.
  if (!modules_.AffichageDirectX ||
      (modules_.AffichageDirectXPossible &&
       !modules_.AffichageDirectXPossible(false))) {
    EtatIncrustations.ModeDirectX = 0;
    return;
  }
  TDChoixDirectX* choix = plat::NewForm<TDChoixDirectX>(this);
  choix->ShowModal();
  // The form can be destroyed before the check below, because the answer was written to
  // EtatIncrustations when a button was clicked.
  plat::DestroyForm(choix);
  ControleAffichageDirectX(modules_);
}

// Can only turn DirectX off, never on. When the modules give no test, the mode is left as chosen.
void ControleAffichageDirectX(const TModulesFenetrePrincipale& modules) {
  if (EtatIncrustations.ModeDirectX != 0 && modules.AffichageDirectXPossible &&
      !modules.AffichageDirectXPossible(true)) {
    EtatIncrustations.ModeDirectX = 0;
  }
}

void TLecteurPrincipale::EcouteUDP(QUdpSocket* socket, std::int32_t port) {
  // A socket already bound has to be closed before it can be bound again, so this method also
  // serves to change the port.
  socket->close();
  socket->bind(QHostAddress(QStringLiteral("0.0.0.0")), static_cast<quint16>(port));
}

void TLecteurPrincipale::LitDatagrammes(QUdpSocket* socket, bool config) {
  // The queue is emptied in one go, because Qt does not signal readyRead again while a datagram is
  // left unread. A burst that raises one signal is thus handled completely.
  while (socket->hasPendingDatagrams()) {
    // Each datagram gets a buffer of its own size, so none is cut. The bytes are handed on with
    // their length, and zeros inside them survive.
    QByteArray octets(static_cast<int>(socket->pendingDatagramSize()), '\0');
    QHostAddress expediteur;
    socket->readDatagram(octets.data(), octets.size(), &expediteur);
    const auto& recepteur = config ? modules_.ReceptionConfig : modules_.ReceptionAlarmes;
    recepteur(std::string(octets.constData(), static_cast<std::size_t>(octets.size())),
              expediteur.toString().toStdString());
  }
}

static std::string CheminReseauAdsl() {
  return Local(Format("%.200s\\reseau.adsl", Dossiers.RepDonnees.c_str()));
}

// Writes the single character that ChoixReseauLocal looks for at the next start: "1" for a slow
// link, "0" otherwise.
void TLecteurPrincipale::EcritReseauAdsl() {
  EcritFichierOctets(CheminReseauAdsl(), Etat.ModeADSL != 0 ? "1" : "0");
}

void TLecteurPrincipale::ChoixReseauLocal() {
  std::ifstream fichier(CheminReseauAdsl(), std::ios::binary);
  if (fichier.is_open()) {
    // A file that opens decides, even an empty one: only a first "1" means a slow link.
    Etat.ModeADSL = fichier.get() == '1' ? 1 : 0;
    return;
  }
  const int reponse = dlg::ShowMessage("Utilisez-vous un r\xE9seau local?", kCaption,
                                       dlg::MB_YESNO | dlg::MB_ICONQUESTION);
  // The question is about a local network and the flag about a slow link, so "Yes" gives 0 and
  // "No" gives 1. The answer is stored at once, and the next start finds the file and does not
  // ask.
  Etat.ModeADSL = reponse == dlg::IDYES ? 0 : 1;
  EcritReseauAdsl();
}

void TLecteurPrincipale::QuestionConfiguration() {
  TModeleSites& sites = proprietaires_.Sites;
  // The question is asked only when "Yes" leads to a download: the dialog of the mode, and
  // in hosted mode the login before it.
  const bool possible = sites.ModeMulti != 0 ? static_cast<bool>(modules_.TelechargementMulti)
                                             : static_cast<bool>(modules_.Telechargement) &&
                                                   (Modes.ModeHeberge == 0 ||
                                                    static_cast<bool>(modules_.Identification));
  // The tests stop at the first false one, so no box appears when questions are switched off or no
  // download is possible. This counts as "No", and the viewer goes on with the configuration it
  // has.
  const bool oui = Modes.SansQuestion == 0 && possible &&
                   dlg::ShowMessage(
                       "Voulez-vous t\xE9l\xE9"
                       "charger la configuration?",
                       kCaption, dlg::MB_YESNO | dlg::MB_ICONQUESTION) == dlg::IDYES;
  if (!oui) {
    ChoixReseauLocal();
    return;
  }
  if (sites.ModeMulti != 0) {
    if (modules_.TelechargementMulti) modules_.TelechargementMulti(this);
    ChargeApparence();
    // The list FormCreate read before the question may have been replaced by the download, so it
    // is read again.
    LitSites(sites);
  } else {
    if (Modes.ModeHeberge != 0) {
      // The user and both flags are cleared first, so that UtilisateurConnecte, tested below, can
      // only come from this login.
      std::memset(&sites.UtilisateurCourant, 0, sizeof sites.UtilisateurCourant);
      sites.ConnexionAnonyme = 0;
      Etat.UtilisateurConnecte = 0;
      if (modules_.Identification) modules_.Identification(this);
      if (Etat.UtilisateurConnecte == 0) {
        // Without a login there is nothing to download for. FormCreate sees finDemandee_ on return
        // and stops there.
        Termine(0);
        return;
      }
      LabelUser->setText(
          Q(FieldText(sites.UtilisateurCourant.Login, sizeof sites.UtilisateurCourant.Login)));
    }
    if (modules_.Telechargement) modules_.Telechargement(this);
    ChargeApparence();
    Etat.ConfigurationTelechargee = 1;
  }
  // The site model keeps no copy of the monitoring record between its rebuilds: it reads the
  // file again each time, so the downloaded one is the one it will use.
  RelitEnregistreur();
  // Stores the link mode as it now stands, so a later start where the download is declined finds
  // an answer and does not ask about the network.
  EcritReseauAdsl();
}

void TLecteurPrincipale::DemarreDispatcher() {
  std::vector<std::string> argv = {CheminProgramme("Derevevuzed")};
  if (proprietaires_.Sites.ModeMulti != 0) argv.emplace_back("MULTI");
  // The dispatcher is outside the suite: without it the viewer runs on, and the box waits
  // until the window's start is over.
  LanceDetache(argv, plat::process::FailureReport::Later);
}

// Has to run after DessineIconesTuile1, whose pictures on tile 0 are the source. Icons that show a
// caption are skipped, since NouvelleIcone gave them their text already.
void TLecteurPrincipale::CopieIconesTuiles() {
  for (int i = 0; i < kNbElementsTuile; ++i) {
    if (!IconeDessinee(kElementsTuile[i])) continue;
    const QPixmap image = Icones[0][i]->pixmap();
    for (int t = 1; t < kNbTuilesMax; ++t) Icones[t][i]->setPixmap(image);
  }
  // The sound icons wait until a tile's channel says whether it has sound.
  for (int t = 0; t < kNbTuilesMax; ++t) {
    for (TElementTuile e : {TElementTuile::Son, TElementTuile::NoSon}) IconeDeTuile(t, e)->hide();
  }
}

void TLecteurPrincipale::PlaceSurEcran() {
  raise();
  activateWindow();
  const TRectMoniteur* ecran = nullptr;
  // The second screen goes first when both are asked for. If it is asked for and there is one
  // monitor, the request for the first screen still counts; with neither, the window stays where
  // it is.
  if (Modes.SecondEcran != 0 && Etat.NbMoniteurs >= 2) {
    ecran = &Etat.RectMoniteurs[1];
  } else if (Modes.PremierEcran != 0 && Etat.NbMoniteurs >= 1) {
    ecran = &Etat.RectMoniteurs[0];
  }
  if (ecran != nullptr) setGeometry(ecran->Gauche, ecran->Haut, ecran->Largeur, ecran->Hauteur);
}

// True means the message is dealt with, and the window's own table is then not asked.
bool TLecteurPrincipale::ApplicationEvents1Message(std::uint32_t msg, std::uint32_t wParam,
                                                   std::int32_t lParam) {
  return modules_.TraiteMessage(*this, msg, wParam, lParam);
}

// Runs the start-up in numbered steps. It can leave early at three points: when
// LitEnregistreurFenetre had to start the settings program, when the configuration question ended
// in a request to quit, and when a program was started meanwhile. In the first and third case
// TimerInit is already running and continues the start. The steps after the last exit, such as the
// dispatcher and the tile icons, are then not done here.
void TLecteurPrincipale::FormCreate() {
  TJeuVoies& voies = proprietaires_.Voies;
  TModeleSites& sites = proprietaires_.Sites;
  const TDelaisViewer& delais = proprietaires_.Delais;
  // The window listens on the message bus before anything else: a message posted while it is
  // being created is not lost. Its messages go to the dispatcher, then to its own table.
  MessagesPrincipale = new FenetreMessages(Caption(), this);
  MessagesPrincipale->Fenetre().SetHandler([this](std::uint32_t msg, std::uintptr_t wparam,
                                                  std::intptr_t lparam) {
    // Both parameters are brought down to 32 bits first, so the dispatcher and the table see the
    // same values.
    const std::uint32_t w = ParamW(wparam);
    const std::int32_t l = ParamL(lparam);
    return ApplicationEvents1Message(msg, w, l) || MessagesPrincipale->Table().Traite(msg, w, l);
  });
  // The features the start-up installs on the window (events, tile tools, timers, commands,
  // maps, overlays).
  if (installation_ != nullptr) installation_(*this);
  // 1.
  Etat.DerniereUtilisationMosaiques = plat::dt::SteadyMs();
  LitTableLeo();
  for (std::int32_t& c : Etat.CodecGrapheTuile) c = -1;
  BoutonDebAvi->SetHint(
      "D\xE9"
      "but de l'export AVI");
  BoutonFinAvi->SetHint("Fin de l'export AVI");
  std::memset(Etat.PlanningRondesActif, 1, sizeof Etat.PlanningRondesActif);
  // 2.
  LookValeursParDefaut();
  ChargeApparence();
  // Has to come before PlaceSurEcran at the end, which uses the rectangles found here.
  ListeEcrans();
  // 3.
  BoutonPrecedent->setVisible(sites.ModeZones != 0);
  // 4.
  ChargeImagesSkin();
  // 5.
  RatioMultiVue->setCurrentIndex(0);
  LabelInfoNbCam->setText(Q(std::string(15, ' ') + "\n" + kVersion));
  LabelInfoNbCam->show();
  // 6. (The process priority cannot be raised by an ordinary user on this system.)
  for (std::int32_t& c : ReglagesAffichage.CamerasTuilesSauvees) c = -1;
  for (int v = 0; v < kNbTuilesMax; ++v) {
    // A channel whose lock cannot be taken is skipped and its field left unchanged, because the
    // record may not be written without the lock.
    if (voies.Verrou(v) != 0) continue;
    voies[v].VoieEnregistreur = -1;
    voies.Libere(v);
  }
  // The sliders signal changes only, so their first positions are copied by hand. Without this,
  // both settings would stay at their old values until the operator moved a slider.
  Etat.QualiteMjpeg = QMjpeg->value();
  EcritSousGlobal(this, [s = FMjpeg] { Etat.FluiditeMjpeg = s->value(); });
  move(0, 0);
  // 7.
  if (!LitEnregistreurFenetre()) return;
  // 8.
  ChoixAffichage();
  // 9.
  if (Modes.LectureLocale == 0 && Modes.PortConfig >= 1) EcouteUDP(UDPConfig, Modes.PortConfig);
  // 10.
  CaseTailleReelle->setChecked(false);
  Etat.TailleReelle = 0;
  // 11.
  BoutonZorovidi->setVisible(sites.ModeMulti == 0 && sites.ModeZones == 0 &&
                             Modes.ModeHeberge == 0);
  BoutonHistorique->setVisible(Modes.LectureLocale != 0);
  BoutonEtatCam->setVisible(Modes.LectureLocale != 0);
  BoutonLogon->show();
  // The casts give the list one element type; the compiler cannot deduce it from a mix of buttons,
  // panels and lists.
  for (QWidget* w : {static_cast<QWidget*>(BoutonRecherche),
                     static_cast<QWidget*>(BoutonCalendrier), static_cast<QWidget*>(BoutonLive),
                     static_cast<QWidget*>(GroupeCmdMagneto), static_cast<QWidget*>(ListeEtats)}) {
    w->hide();
  }
  for (QWidget* w : {static_cast<QWidget*>(BoutonMagneto), static_cast<QWidget*>(PanelDetection),
                     static_cast<QWidget*>(GroupeBoutons), static_cast<QWidget*>(ListeAlarmes)}) {
    w->show();
  }
  GroupeAlarmes->setFixedHeight(68);
  // Cleared so that step 15 reacts only to a program started from here on, during the
  // configuration step.
  Etat.LogicielDemarre = 0;
  // 12.
  if (sites.ModeZones != 0) {
    MenuParler->setVisible(false);
    for (TQSBouton* b : {BoutonLogon, BoutonZorovidi, BoutonRechercheMoins, BoutonRecherchePlus,
                         BoutonHistorique, BoutonEtatCam, BoutonAlarme, BoutonAffichage}) {
      b->hide();
    }
    LabelMultiZones->setText(QStringLiteral("   "));
    LabelMultiZones->show();
  } else if (Modes.LectureLocale == 0 || sites.ModeMulti != 0) {
    MenuParler->setVisible(false);
    // These lines narrow what step 11 made visible. In multi-site mode the login and settings
    // buttons give way to the two screen buttons, which take the places at 213 and 317.
    if (sites.ModeMulti != 0 || Modes.ModeHeberge != 0) BoutonZorovidi->hide();
    if (sites.ModeMulti != 0) BoutonHistorique->hide();
    BoutonEtatCam->hide();
    if (sites.ModeMulti != 0) {
      BoutonLogon->hide();
      BoutonChoixEcran->move(213, BoutonChoixEcran->y());
      BoutonChoixEcran->show();
      BoutonSauveEcran->move(317, BoutonSauveEcran->y());
      BoutonSauveEcran->show();
      LitSites(sites);
    }
    QuestionConfiguration();
    // The process is on its way out, so no timer, socket or dispatcher may be started any more.
    if (finDemandee_) return;
  }
  // 13.
  MenuChoixCamera->setVisible(sites.ModeMulti != 0);
  // Repeated from ChoixAffichage because the configuration step may have turned ModeADSL on since
  // then. It has to come before the version label, which shows "DX-" according to this mode.
  if (sites.ModeZones != 0 || Etat.ModeADSL != 0) EtatIncrustations.ModeDirectX = 0;
  // 14.
  LabelInfoNbCam->setText(Q(std::string(15, ' ') + "\n" +
                            (EtatIncrustations.ModeDirectX != 0 ? "DX-" : "") + kVersion));
  // 15.
  if (Etat.LogicielDemarre != 0) {
    // The short interval suits a start handed over to another program. TimerInitTimer goes on from
    // there.
    TimerInit.setInterval(delais.DelaisLecteur.TimerInitRapide);
    TimerInit.start();
    return;
  }
  // 16.
  ResoutAdresseHote(sites.AdresseEnregistreur, sites.AdresseEnregistreur,
                    sizeof sites.AdresseEnregistreur, modules_.ResoutAdresse);
  // FormClose looks at this flag: settings are saved only when it is set, otherwise the playback
  // module is stopped.
  Etat.ModeLive = 1;
  TimerInit.setInterval(delais.DelaisLecteur.TimerInitNormal);
  // A timer fires from the event loop, not in the middle of this code, so starting it here does
  // not by itself let the first connection overtake the steps below.
  TimerInit.start();
  modules_.CreeReperesMinutes();
  modules_.AfficheVueAlarmes();
  // Unrolled for the operator: it rolls up once it has stood unused as long as after a click.
  PanelMosaiques->SetRollMode(rmUnroll);
  proprietaires_.JeuTuiles.DerniereActionMosaique = static_cast<std::int32_t>(std::time(nullptr));
  PanelAudio->SetRollMode(rmRoll);
  PanelApparence->SetRollMode(rmUnroll);
  Etat.CodeMosaiqueDemande = 0;
  if (sites.ModeZones != 0) {
    // In zone mode the viewer listens for alarms itself; in the other modes it starts the
    // dispatcher program.
    EcouteUDP(UDPAl, Modes.PortEnvoiAlarmeMonitoring);
  } else {
    DemarreDispatcher();
  }
  CopieIconesTuiles();
  BoutonMagneto->setVisible(Modes.SansStockage == 0);
  if (Etat.ModeADSL != 0) {
    // On a slow link one slider remains. The quality slider and its label go, and the other one,
    // FMjpeg, takes over the caption for quality.
    LabelQ->hide();
    QMjpeg->hide();
    LabelF->setText(Q("Qualit\xE9"));
  }
  PlaceSurEcran();
}

// ---- Close -----------------------------------------------------------------------------------

void TLecteurPrincipale::FormClose(plat::CloseAction& action) {
  // The order here is settings first, then the stop in two stages, then the modules. The controls
  // and channel records are read while they are still whole, and the delays let code that watches
  // the flags see them before the buffers are freed.
  TJeuVoies& voies = proprietaires_.Voies;
  TModeleSites& sites = proprietaires_.Sites;
  const TDelaisViewer& delais = proprietaires_.Delais;
  (void)action;
  // What waited for its turn would act on a window that is going.
  plat::TSequences::Fenetre().Abandonne();
  // Has to be set before the settings are saved, since it is the last line of that file. A
  // maximized, minimized or full-screen window counts as not normal.
  Etat.FenetreNormale =
      (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) == 0 ? 1
                                                                                                : 0;
  if (Etat.ModeLive == 0) {
    modules_.StoppeMagneto();
  } else {
    // The login names the files when a user is connected by name, and in zone mode whatever the
    // connection. Otherwise the empty name selects the files of the anonymous session.
    const bool nomme = Etat.UtilisateurConnecte != 0 && sites.ConnexionAnonyme == 0;
    const std::string utilisateur =
        nomme || sites.ModeZones != 0
            ? FieldText(sites.UtilisateurCourant.Login, sizeof sites.UtilisateurCourant.Login)
            : std::string();
    SauveParametresAffichage(*this, utilisateur, true);
  }
  // First stage: each channel is told to stop on its own, under its lock. One that cannot be
  // locked is skipped, and the general stop below still covers it.
  for (int v = 0; v < kNbVoies; ++v) {
    if (voies.Verrou(v) != 0) continue;
    voies[v].DirectActif = 0;
    voies.Libere(v);
  }
  Attente(delais.DelaisLecteur.AttenteArret);
  if (VerrouGlobal() == 0) {
    // Second stage: the flag for the whole program is raised under the global lock, and a second
    // delay follows before the modules are taken down.
    ArretGeneral = 1;
    LibereGlobal();
  }
  Attente(delais.DelaisLecteur.AttenteArret);
  modules_.DetruitReperesMinutes();
  AnnonceFinViewer(Modes.MonitoringLocal != 0);
  if (EtatIncrustations.ModeDirectX != 0 && modules_.ArreteGraphesDirectX)
    modules_.ArreteGraphesDirectX();
  // Stopped so that a start still waiting does not open a connection for a window that is closing.
  TimerInit.stop();
  // Called last, when the settings are saved and the stop has been signalled. It may be empty,
  // hence the test.
  if (ApresFermeture) ApresFermeture();
}

// ---- Buttons and timers -----------------------------------------------------------------

void TLecteurPrincipale::BoutonHistoriqueClick(QWidget*) {
  TModeleSites& sites = proprietaires_.Sites;
  // The right is tested for a user connected by name. An anonymous session or one without a login
  // passes this test.
  if (Etat.UtilisateurConnecte != 0 && sites.ConnexionAnonyme == 0 &&
      sites.UtilisateurCourant.Historique == 0) {
    dlg::ShowMessage(
        "Op\xE9ration non autoris\xE9"
        "e pour cet utilisateur.",
        kCaption, dlg::MB_OK);
    return;
  }
  // On a remote viewer the operator may first fetch the recorder's history. "No" goes straight on
  // to the log program, which then works with the file already here.
  if (Modes.LectureLocale == 0 &&
      dlg::ShowMessage("Voulez-vous t\xE9l\xE9"
                       "charger l'historique ?",
                       kCaption, dlg::MB_YESNO | dlg::MB_ICONQUESTION) == dlg::IDYES) {
    // A result other than 0 is a failed transfer: the local history is left as it was and the log
    // program is not started.
    if (RecupereFichier(proprietaires_.Delais, sites, ".\\DONNEES\\historique.txt", kFichierTaille,
                        0, sites.AdresseEnregistreur, Modes.PortVideo, 0) != 0) {
      dlg::ShowMessage("Serveur injoignable", kCaption, dlg::MB_OK);
      return;
    }
    // Under the history lock: the settings program may be appending to the old file.
    RemplaceHistorique(Local(FichierTemporaireMagneto(kFichierTaille, 0)));
  }
  LanceDetache({CheminProgramme("kp9_logviewer")});
}

void TLecteurPrincipale::BoutonZorovidiClick(QWidget*) {
  // Refused only on a remote viewer whose recorder's record does not allow it; a viewer reading
  // locally goes on. The record is all zeros when it could not be read, so a remote viewer is then
  // refused as well.
  if (Modes.LectureLocale == 0 && Etat.EnregistreurViewer.AdmDistance == 0) {
    dlg::ShowMessage(
        "L'administration \xE0 distance n'est pas autoris\xE9"
        "e par votre administrateur",
        kCaption, dlg::MB_OK);
    return;
  }
  // The layout on screen becomes the one asked for.
  Etat.CodeMosaiqueDemande = proprietaires_.JeuTuiles.CodeMosaique;
  modules_.FermeVignette();
  modules_.MasqueRecherche();
  // The start itself is left to the 10 ms timer, so this click returns to the event loop before
  // the settings program is launched. The flag stays set meanwhile, and TimerReglageTimer clears
  // it if the launch fails.
  Etat.LancementReglageEnCours = 1;
  TimerReglage.start();
}

void TLecteurPrincipale::TimerReglageTimer() {
  TModeleSites& sites = proprietaires_.Sites;
  TimerReglage.stop();
  // The history entry carries the login of a user connected by name and an empty name otherwise.
  const bool nomme = Etat.UtilisateurConnecte != 0 && sites.ConnexionAnonyme == 0;
  const std::string utilisateur =
      nomme ? FieldText(sites.UtilisateurCourant.Login, sizeof sites.UtilisateurCourant.Login)
            : std::string();
  EcritHistorique("Demande mode r\xE9glage", 'V', utilisateur.c_str(), 0, "", "");
  std::vector<std::string> arguments;
  // A remote viewer with limited rights passes them on as an argument; a local one starts the
  // settings program without it.
  if (Modes.LectureLocale == 0 && Etat.EnregistreurViewer.AdmDistanceLimitee != 0)
    arguments.emplace_back("LIMITEE");
  // A settings program that did not start leaves the viewer running: ending now would leave
  // the operator with neither program.
  if (!LanceReglages(arguments)) {
    Etat.LancementReglageEnCours = 0;
    return;
  }
  // The delay comes between the launch and the end of the viewer, so the new program has had that
  // time to start when this one goes.
  Attente(proprietaires_.Delais.DelaisLecteur.AttenteReglage);
  Termine(0);
}

void TLecteurPrincipale::TimerInitTimer() {
  TimerInit.stop();
  // "Annuler" in a download dialog ends the viewer: it has no configuration to work from.
  if (Etat.TelechargementAnnule != 0) {
    Etat.FermetureEnCours = 1;
    // Goes through the normal closing, so FormClose still runs. The flag is set first, so that
    // code called during the closing sees it.
    Close();
    return;
  }
  modules_.PremiereConnexion();
}

// Started by the settings reader when the saved display was in full screen. By the time it runs,
// the reader has gone through its whole file and the switch does not disturb it.
void TLecteurPrincipale::TimerPleinEcranTimer() {
  TimerPleinEcran.stop();
  modules_.PasseEnPleinEcran();
}
