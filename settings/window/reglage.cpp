/*
 * Runs the main settings window: it builds the controls, lets an administrator in, saves the
 * edited configuration and announces it with a "Reload" datagram. The constructor creates the
 * controls, FormCreate loads the language and the model list, and FormShow places the window and
 * calls Connexion, which builds the tree for a connected administrator. A failure on this path
 * starts TimerAutoClose, whose tick closes the window without a question. ConfigModifiee carries
 * the unsaved state between sending, closing and the red disc.
 */
#include "settings/window/reglage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/memo.h"
#include "platform/msgbus/msgbus.h"
#include "platform/net/udp_socket.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/qs_bouton.h"
#include "suite/deferred_actions.h"
#include "suite/folders.h"
#include "suite/image_backup.h"
#include "suite/look.h"
#include "suite/message_form.h"
#include "suite/records/record_file.h"
#include "suite/records/recorder.h"
#include "suite/records/user.h"
#include "suite/skins.h"
#include "suite/startup_load.h"
#include "suite/store.h"
#include "suite/traces.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/model_catalogue.h"
#include "settings/window/main_tools.h"
#include "settings/window/page_dispatcher.h"
#include "settings/window/program_state.h"
#include "settings/window/skin_editor.h"
#include "settings/window/tree.h"
#include "settings/window/tree_menus.h"

using plat::text::Format;
using plat::text::ToQString;

namespace {

constexpr const char* kReload = "Reload";

// Label n and message n of the current language.
const std::string& L(int n) {
  // Numbers start at 1 and the table at 0, so L(19) reads Libelles[18]; n must be at least 1. The
  // result refers to the table's own string and follows a reload of the language.
  return Libelles[n - 1];
}
const std::string& M(int n) {
  return Messages[n - 1];
}

void Texte(QAction* action, const std::string& texte) {
  action->setText(ToQString(texte));
}
void Texte(QMenu* menu, const std::string& texte) {
  menu->setTitle(ToQString(texte));
}

TPanel* NouveauPanel(QWidget* parent, const char* nom) {
  auto* panel = new TPanel(parent);
  panel->setObjectName(nom);
  return panel;
}

plat::Memo* NouveauMemo(QWidget* parent, const char* nom) {
  auto* memo = new plat::Memo(parent);
  memo->setObjectName(nom);
  memo->setReadOnly(true);
  return memo;
}

TQSBouton* NouveauBouton(QWidget* parent, const char* nom, const char* texte) {
  auto* bouton = new TQSBouton(parent);
  bouton->setObjectName(nom);
  bouton->SetCaption(texte);
  bouton->setFixedSize(110, 26);
  return bouton;
}

// The modified-data indicator: a small red disc.
QPixmap PastilleModifiee() {
  QPixmap pixmap(18, 18);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(220, 30, 30));
  p.setPen(Qt::NoPen);
  // The disc is 14 pixels wide and starts at 2, which leaves a clear border of 2 pixels on each
  // side of the 18.
  p.drawEllipse(2, 2, 14, 14);
  return pixmap;
}

}  // namespace

TFenetreReglage::TFenetreReglage(QWidget* owner, TModulesReglage modules)
    : TFormReglage(owner, std::move(modules)) {
  // Set before CreeControles, which takes the minimum size and the first size from these two
  // fields. The tools, the page dispatcher and the tree menus are attached last, when the controls
  // exist.
  LargeurMini = 1024;
  HauteurMini = 768;
  setObjectName("FormReglage");
  CreeControles();
  ConnecteOutilsFenetre(this);  // panes, help, about box, archive, multi-site list, keyboard
  DispatcherPages(this);        // the tree's selection opens the pages
  MenusArbre(this);             // the tree's context menus follow the pressed item
}

TFenetreReglage::~TFenetreReglage() {
  // The shared pointers are cleared only while they still name this window's memos, so those of
  // another window are kept. FormDestroy makes the same test; repeating it here covers a window
  // deleted without that step.
  if (PtrMemoMessages == MemoMessages) PtrMemoMessages = nullptr;
  if (PtrMemoJournal == MemoJournal) PtrMemoJournal = nullptr;
}

void TFenetreReglage::CreeMenus() {
  MenuPrincipal = new QMenuBar(this);
  MenuPrincipal->setObjectName("MenuPrincipal");
  // The window's own menus and items, created with their design texts.
  auto menu = [this](QMenu*& m, const char* nom, const char* texte) {
    m = MenuPrincipal->addMenu(ToQString(texte));
    m->setObjectName(nom);
  };
  auto item = [](QMenu* m, QAction*& a, const char* nom, const char* texte) {
    a = m->addAction(ToQString(texte));
    a->setObjectName(nom);
  };
  menu(MenuFichier, "MenuFichier", "&Fichier");
  item(MenuFichier, MenuFichierSauveTempo, "MenuFichierSauveTempo", "Sauvegarde temporaire");
  MenuFichierSauveTempo->setVisible(false);
  item(MenuFichier, MenuFichierEnvoi, "MenuFichierEnvoi", "Envoyer");
  MenuFichier->addSeparator();
  item(MenuFichier, MenuQuitter, "MenuQuitter", "&Quitter");

  // The object sub-menus (at the top of "Fichier") and the tree's context menus.
  CreeMenusObjets(this);

  menu(MenuLangues, "MenuLangues", "Langue");
  // The text is cut after the escape because a hexadecimal escape takes in the hex digits that
  // follow it: the "a" of "ais" would become part of the character's number. The same holds for
  // the "f" of "finir" further down.
  item(MenuLangues, MenuLang1, "MenuLang1",
       "Fran\xE7"
       "ais");
  item(MenuLangues, MenuLang2, "MenuLang2", "English");
  item(MenuLangues, MenuLang3, "MenuLang3", "Deutsch");
  // The three items are not in an exclusive group: AppliqueLangue and ChangeLangue keep a single
  // one checked.
  for (QAction* a : {MenuLang1, MenuLang2, MenuLang3}) a->setCheckable(true);
  menu(MenuSkins, "MenuSkins", "Skins");
  item(MenuSkins, MenuSkinDef, "MenuSkinDef",
       "D\xE9"
       "finir le skin");
  menu(MenuAide, "MenuAide", "Aide");
  item(MenuAide, MenuAideF1, "MenuAideF1", "Aide F1");
  item(MenuAide, MenuAideVersion, "MenuAideVersion", "A propos...");

  connect(MenuFichierEnvoi, &QAction::triggered, this, [this] { MenuFichierEnvoiClick(); });
  connect(MenuFichierSauveTempo, &QAction::triggered, this,
          [this] { MenuFichierSauveTempoClick(); });
  connect(MenuQuitter, &QAction::triggered, this, [this] { MenuQuitterClick(); });
  connect(MenuLang1, &QAction::triggered, this, [this] { MenuLang1Click(); });
  connect(MenuLang2, &QAction::triggered, this, [this] { MenuLang2Click(); });
  connect(MenuLang3, &QAction::triggered, this, [this] { MenuLang3Click(); });
  // The skin editor (its menu is hidden): shown modally, then the window is re-skinned.
  connect(MenuSkinDef, &QAction::triggered, this, [this] { AfficheSkinGen(this); });
}

void TFenetreReglage::CreeControles() {
  // The menus come first because the layout below takes MenuPrincipal as its menu bar.
  CreeMenus();
  auto* racine = new QVBoxLayout(this);
  racine->setContentsMargins(0, 0, 0, 0);
  racine->setSpacing(0);
  racine->setMenuBar(MenuPrincipal);

  PanelBandeau = NouveauPanel(this, "PanelBandeau");
  PanelBandeau->setFixedHeight(56);
  auto* bandeau = new QHBoxLayout(PanelBandeau);
  bandeau->setContentsMargins(8, 4, 8, 4);
  ImageBarreTitre = new QLabel(PanelBandeau);
  ImageBarreTitre->setObjectName("ImageBarreTitre");
  LabelGrandTitre = new QLabel(ToQString("KP9 (H264)"), PanelBandeau);
  LabelGrandTitre->setObjectName("LabelGrandTitre");
  QFont titre("Arial", 18, QFont::Bold);
  LabelGrandTitre->setFont(titre);
  bandeau->addWidget(ImageBarreTitre);
  bandeau->addWidget(LabelGrandTitre, 1);
  racine->addWidget(PanelBandeau);

  auto* milieu = new QHBoxLayout;
  milieu->setSpacing(0);
  racine->addLayout(milieu, 1);

  PanelGauche = NouveauPanel(this, "PanelGauche");
  PanelGauche->setFixedWidth(260);
  auto* gauche = new QVBoxLayout(PanelGauche);
  gauche->setContentsMargins(4, 4, 4, 4);
  TreeViewRec = new QTreeWidget(PanelGauche);
  TreeViewRec->setObjectName("TreeViewRec");
  TreeViewRec->setHeaderHidden(true);
  // A node wider than the panel (a long label deep in the tree, "Erkennung verdächtiger
  // Objekte") is never cut: the column takes its widest node and the tree scrolls across.
  TreeViewRec->setTextElideMode(Qt::ElideNone);
  TreeViewRec->header()->setStretchLastSection(false);
  TreeViewRec->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  TreeViewRec->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  gauche->addWidget(TreeViewRec);
  milieu->addWidget(PanelGauche);

  PanelClient = NouveauPanel(this, "PanelClient");
  auto* client = new QVBoxLayout(PanelClient);
  client->setContentsMargins(0, 0, 0, 0);
  client->setSpacing(0);
  milieu->addWidget(PanelClient, 1);

  PanelForm = NouveauPanel(PanelClient, "PanelForm");
  auto* form = new QVBoxLayout(PanelForm);
  form->setContentsMargins(0, 0, 0, 0);
  ImageFond = new QLabel(PanelForm);
  ImageFond->setObjectName("ImageFond");
  // The background picture is stretched to the page area, whatever its own size.
  ImageFond->setScaledContents(true);
  form->addWidget(ImageFond);
  client->addWidget(PanelForm, 1);

  PanelLog = NouveauPanel(PanelClient, "PanelLog");
  PanelLog->setFixedHeight(170);
  auto* log = new QHBoxLayout(PanelLog);
  log->setContentsMargins(4, 4, 4, 4);
  PanelBoutons = NouveauPanel(PanelLog, "PanelBoutons");
  PanelBoutons->setFixedWidth(122);
  auto* boutons = new QVBoxLayout(PanelBoutons);
  boutons->setContentsMargins(6, 6, 6, 6);
  ButtonMessages = NouveauBouton(PanelBoutons, "ButtonMessages", "Messages");
  ButtonAlarmes = NouveauBouton(PanelBoutons, "ButtonAlarmes", "Alarmes");
  ButtonHistorique = NouveauBouton(PanelBoutons, "ButtonHistorique", "Historique");
  ImageDataStatus = new QLabel(PanelBoutons);
  ImageDataStatus->setObjectName("ImageDataStatus");
  ImageDataStatus->setPixmap(PastilleModifiee());
  ImageDataStatus->setToolTip(
      ToQString("Les donn\xE9"
                "es ont \xE9t\xE9 modifi\xE9"
                "es"));
  ImageDataStatus->setVisible(false);
  for (QWidget* w : std::vector<QWidget*>{ButtonMessages, ButtonAlarmes, ButtonHistorique}) {
    boutons->addWidget(w);
  }
  boutons->addStretch(1);
  boutons->addWidget(ImageDataStatus);
  log->addWidget(PanelBoutons);
  MemoJournal = NouveauMemo(PanelLog, "MemoJournal");
  MemoAlarmes = NouveauMemo(PanelLog, "MemoAlarmes");
  MemoMessages = NouveauMemo(PanelLog, "MemoMessages");
  // The three memos have the same stretch in one row. A hidden widget takes no room in a layout,
  // so the one left visible gets the whole width beside the buttons.
  for (plat::Memo* m : {MemoJournal, MemoAlarmes, MemoMessages}) log->addWidget(m, 1);
  client->addWidget(PanelLog);

  // These controls hold data and are not shown; FormCreate fills LstModelesSeq with the lines of
  // the model catalogue.
  ControlesCaches = new QGroupBox(ToQString("CONTROLES CACHES"), this);
  ControlesCaches->setObjectName("ControlesCaches");
  ControlesCaches->setVisible(false);
  LstModelesSeq = new QComboBox(ControlesCaches);
  LstModelesSeq->setObjectName("LstModelesSeq");
  ListBoxTreeData = new QListWidget(ControlesCaches);
  ListBoxTreeData->setObjectName("ListBoxTreeData");

  // Created without being started: FormCreate gives this timer its delay, and a failed start-up or
  // login starts it. TimerModifConfig runs from FormCreate on.
  TimerAutoClose = new QTimer(this);
  TimerAutoClose->setObjectName("TimerAutoClose");
  TimerModifConfig = new QTimer(this);
  TimerModifConfig->setObjectName("TimerModifConfig");
  TimerModifConfig->setInterval(1000);
  connect(TimerAutoClose, &QTimer::timeout, this, [this] { TimerAutoCloseTimer(); });
  connect(TimerModifConfig, &QTimer::timeout, this, [this] { TimerModifConfigTimer(); });
  ButtonMessages->OnClick = [this](QWidget*) { ButtonMessagesClick(); };

  setMinimumSize(LargeurMini, HauteurMini);
  resize(LargeurMini, HauteurMini);
  // Placed before its window exists, the window asks the window system to take its place as
  // the frame's, title bar included: FormShow's place then puts the frame there. Placed only
  // once it exists (as FormShow does), a window manager would put the inner area there and the
  // title bar above the screen.
  move(0, 0);
}

void TFenetreReglage::FormCreate() {
  const QRect bureau = QGuiApplication::primaryScreen() != nullptr
                           ? QGuiApplication::primaryScreen()->virtualGeometry()
                           : QRect(0, 0, 1024, 768);
  // A saved position beyond the joined area of the screens, as after a screen was unplugged, goes
  // back to 0: a left edge of 2500 on a desktop 1920 wide becomes 0. FormShow uses the corrected
  // values.
  if (Dossiers.GaucheFenetre > bureau.width()) Dossiers.GaucheFenetre = 0;
  if (Dossiers.HautFenetre > bureau.height()) Dossiers.HautFenetre = 0;

  TimerAutoClose->stop();
  TimerAutoClose->setInterval(EtatProgramme.DelaisZorovidi.FermetureAuto);
  TimerModifConfig->start();
  PtrMemoMessages = MemoMessages;
  PtrMemoJournal = MemoJournal;
  // Must be false before FormShow: Connexion only ever sets it to true, and its search through the
  // users stops as soon as it is true.
  Dossiers.AdministrateurConnecte = false;
  FermetureAuto = false;

  if (!Dossiers.ImageFond.empty() && plat::paths::FileExists(Dossiers.ImageFond)) {
    QPixmap fond;
    if (fond.load(QString::fromLocal8Bit(plat::paths::Local(Dossiers.ImageFond).c_str()))) {
      ImageFond->setPixmap(fond);
    }
  }
  MemoMessages->setVisible(true);
  MemoAlarmes->setVisible(false);
  MemoJournal->setVisible(false);

  Dossiers.RepExe = plat::paths::ExtractFilePath(plat::paths::ProgramFile());
  IndiceApercu = 0;
  AppliqueSkin();

  // The window is listed on the message bus under its caption, and ApplicationEvents1Message looks
  // it up by that title. A change of caption must therefore be followed by MetAJourTitreMessages.
  ApplicationEvents1 = std::make_unique<plat::msg::MessageWindow>(
      Caption(), [this](std::uint32_t m, std::uintptr_t w, std::intptr_t l) {
        return ApplicationEvents1Message(m, w, l);
      });

  // Without the language tables there are no labels to show. The window is not closed from inside
  // its own creation: the timer does it later, and FormShow sees the running timer and skips the
  // login.
  if (!ChargeMultilingue()) {
    TimerAutoClose->start();
    return;
  }

  LstModelesSeq->clear();
  const std::string catalogue =
      plat::paths::Local(Format("%s\\%s", Dossiers.RepDevices.c_str(), "modeles.lst"));
  // A missing catalogue is accepted and leaves the list empty; one that exists but cannot be read
  // ends the start-up like a missing language.
  if (plat::paths::FileExists(catalogue)) {
    std::vector<std::string> lignes;
    if (!LitLignesCatalogue(lignes)) {
      SignaleMessageAnsi(Format("%s %s", "Unable to load file /Impossible de charger le fichier:",
                                catalogue.c_str()),
                         "TFormReglage::Formcreate", static_cast<int>(0x30), false);
      TimerAutoClose->start();
      return;
    }
    for (const std::string& ligne : lignes) LstModelesSeq->addItem(ToQString(ligne));
  }
  ChargeJournal();
  AppliqueLangue();
}

void TFenetreReglage::MetAJourTitreMessages() {
  // There is no message window before FormCreate or after FormDestroy, hence the test.
  if (ApplicationEvents1) ApplicationEvents1->SetTitle(Caption());
}

void TFenetreReglage::FormShow() {
  // A running timer means that FormCreate gave up: the window is neither placed nor opened to a
  // login while it waits to close.
  if (TimerAutoClose->isActive()) return;
  for (QWidget* w : std::vector<QWidget*>{TreeViewRec, MemoJournal, MemoAlarmes, MemoMessages}) {
    CouleurFond(w, LookCommun.LookCouleurFond);
  }
  PanelBoutons->SetColor(LookCommun.LookCouleurBandeau);
  SetCaption(!LookCommun.LookNom.empty() ? LookCommun.LookNom : Dossiers.TitreFenetre);
  MetAJourTitreMessages();

  // The state is made normal first so that the position and size below become the normal
  // rectangle, the one the window returns to after being maximized. The saved state is applied
  // only afterwards.
  setWindowState(Qt::WindowNoState);
  move(Dossiers.GaucheFenetre, Dossiers.HautFenetre);
  // A saved size below the minimum is raised to it: 800 by 600 becomes 1024 by 768.
  resize(std::max(Dossiers.LargeurFenetre, LargeurMini),
         std::max(Dossiers.HauteurFenetre, HauteurMini));
  if (Dossiers.EtatFenetre == 1) setWindowState(Qt::WindowMinimized);
  if (Dossiers.EtatFenetre == 2) setWindowState(Qt::WindowMaximized);

  ButtonMessagesClick();
  Connexion();
  // The tools start only when the login succeeded; after a refusal the window is about to close.
  if (Dossiers.AdministrateurConnecte) DemarreOutilsFenetre(this);
}

void TFenetreReglage::Connexion() {
  // A missing argument counts as an empty text, here and for the password below.
  const std::string login = EtatProgramme.ArgumentsLigneCommande.size() > 0
                                ? EtatProgramme.ArgumentsLigneCommande[0]
                                : "";
  const std::string motDePasse = EtatProgramme.ArgumentsLigneCommande.size() > 1
                                     ? EtatProgramme.ArgumentsLigneCommande[1]
                                     : "";
  // An empty table means "no user defined" only when the users file was read: one that could
  // not be opened holds users nobody can check, so nobody is let in (start-up already stops
  // on it; this holds for any other way to this window).
  const bool utilisateursInconnus = TableUtilisateurs.TypeUtilisateurs.ErreurOuverture != 0;
  if (utilisateursInconnus) {
    // No login at all.
  } else if (TableUtilisateurs.NbUtilisateurs < 1) {
    Dossiers.AdministrateurConnecte = true;
  } else {
    // The count is also bounded by the size of the table, so a larger count cannot lead the loop
    // past its end. The search stops at the first user who matches.
    for (int u = 0; u < TableUtilisateurs.NbUtilisateurs && u < kNbMaxUtilisateurs &&
                    !Dossiers.AdministrateurConnecte;
         ++u) {
      const TParamUtilisateur& r = TableUtilisateurs.ParamUtilisateurs[u];
      // A user without the administration right is passed over, even when the login and password
      // given are his.
      if (r.Administrer == 0) continue;
      // Compared as stored: the password field holds the scrambled form.
      const std::string l = plat::text::FieldText(r.Login);
      const std::string p = plat::text::FieldText(r.MotDePasse);
      if ((l.empty() && p.empty()) || (l == login && p == motDePasse)) {
        Dossiers.AdministrateurConnecte = true;
      }
    }
  }
  // The dialog comes only after the command line failed to name an administrator, and it lets
  // someone in by setting AdministrateurConnecte, which is read again just below.
  if (!Dossiers.AdministrateurConnecte && !utilisateursInconnus && Modules().DialogueLogin) {
    Modules().DialogueLogin(this);
  }
  if (Dossiers.AdministrateurConnecte) {
    ConstruitArbre(0);
  } else {
    // The refusal goes through the timer, so FormShow ends before the window closes.
    TimerAutoClose->start();
  }
}

void TFenetreReglage::MenuFichierEnvoiClick() {
  if (!ConfigModifiee) return;
  if (!ConfirmeOuiNon(M(34).c_str(), M(33).c_str())) return;
  // A save refused for want of an administrator wrote nothing: nothing to send.
  if (SauveTousParametres() != TResultatSauvegarde::Sauvegardee) return;
  // What follows runs only after a full save, and "Reload" goes last, so that a program that
  // rereads the configuration on receiving it finds the new data. ConfigModifiee is cleared at the
  // very end: a refused save leaves it set and the user can send again.
  SauveBackupImages();
  RestaureActionsDifferees();
  Attente(EtatProgramme.DelaisZorovidi.AttenteEnvoi);
  EnvoieReload();
  ConfigModifiee = false;
}

void TFenetreReglage::MenuFichierSauveTempoClick() {
  if (ConfigModifiee) SauveTempo();
}

void TFenetreReglage::MenuQuitterClick() {
  Close();
}

void TFenetreReglage::TimerAutoCloseTimer() {
  // Stopped first so that a close that takes long or is refused does not bring a second tick.
  // FermetureAuto then makes FormCloseQuery skip the questions and the save.
  TimerAutoClose->stop();
  FermetureAuto = true;
  Close();
}

void TFenetreReglage::TimerModifConfigTimer() {
  // isVisibleTo gives the disc's own state even when the panel or the window is hidden; isVisible
  // would then be false and the disc would be set again at each tick.
  if (ImageDataStatus->isVisibleTo(PanelBoutons) != ConfigModifiee) {
    ImageDataStatus->setVisible(ConfigModifiee);
  }
}

void TFenetreReglage::EnvoieReload() {
  const TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[0];
  // Without a recorder the port is 8000; otherwise it is that of the first recorder.
  const std::int32_t port = TableEnregistreurs.NbEnregistreurs > 0 ? e.AlarmeConfigPort : 8000;
  const std::string adresse = plat::text::FieldText(e.AdresseIp);
  // Six bytes, no terminating zero, no line end; sent once, never retried.
  const std::string datagramme = Format("%s", kReload);
  plat::net::UdpSocket WSocket1;
  // Port 0 lets the system choose a free sending port.
  bool ok = WSocket1.Bind("0.0.0.0", 0);
  if (ok) {
    EcritJournalAnsi(Format("ip %s, port %d, msg %s", adresse.c_str(), port, kReload));
    // The datagram goes to this machine itself; the recorder's address serves only the journal
    // lines.
    ok = WSocket1.SendTo("127.0.0.1", port, datagramme.data(), datagramme.size());
  }
  WSocket1.Close();
  // Success means that the datagram was handed to the network: UDP brings no sign that a program
  // received it.
  if (ok) {
    EcritJournal("Reload: OK");
  } else {
    EcritJournalAnsi(Format("ECHEC ip %s, port %d, msg %s", adresse.c_str(), port, kReload));
  }
}

void TFenetreReglage::EnvoieDisplay() {
  EcritJournal("Envoi Display: OK");
}

bool TFenetreReglage::ConfirmeFermeture() {
  // The open pages are asked first; one that refuses its entries keeps the window open before any
  // question is put.
  if (!ValideFormulaires()) return false;
  int reponse;
  if (ConfigModifiee) {
    reponse = QuestionOuiNonAnnuler(this, M(3), M(2), M(69), M(70), M(71));
  } else {
    reponse = QuestionOuiNon(this, M(3), M(2), M(72), M(70));
  }
  // Answer 2 keeps the window open. Answer 3 closes without saving, after a second question that
  // must be answered with 1. Any other answer returns true with ConfigModifiee unchanged, and
  // FormCloseQuery then saves if it is set.
  if (reponse == 2) return false;
  if (reponse == 3) {
    if (QuestionOuiNon(this, M(3), M(68), L(238), L(239)) != 1) return false;
    // Cleared so that FormCloseQuery does not save what the user has just given up; the images are
    // put back from their backup.
    ConfigModifiee = false;
    RestaureBackupImages();
    return true;
  }
  return true;
}

void TFenetreReglage::FormCloseQuery(bool& canClose) {
  // With no administrator connected there is nothing to ask, save or announce: canClose keeps its
  // value and the window closes by the usual way through FormClose.
  if (!Dossiers.AdministrateurConnecte) return;
  if (!FermetureAuto) {
    if (!ConfirmeFermeture()) {
      canClose = false;
      return;
    }
    // Still set here only when the user agreed to close with his changes kept. A refused save
    // cancels the close and leaves the flag set, so the changes stay in the window.
    if (ConfigModifiee) {
      if (SauveTousParametres() != TResultatSauvegarde::Sauvegardee) {
        canClose = false;
        return;
      }
      Attente(EtatProgramme.DelaisZorovidi.AttenteFermeture);
      ConfigModifiee = false;
    } else {
      EnvoieDisplay();
    }
  }
  // The stop flag is set even when the data lock could not be taken, so the end is not held up by
  // it; the lock is released only if it was obtained. The wait after it gives other threads time
  // to see the flag.
  const bool verrou = VerrouDonnees() == 0;
  FinApplication = 1;
  if (verrou) LibereDonnees();
  Attente(EtatProgramme.DelaisZorovidi.AttenteFermeture);
  EcritJournal("Fin application");
  EnvoieReload();
  Modules().TermineProcessus(0);
  canClose = false;  // only when the process did not end (tests)
}

void TFenetreReglage::FormClose(plat::CloseAction& action) {
  action = plat::CloseAction::Free;
  DeconnecteCamera(IdCameraCourante);
  const Qt::WindowStates etat = windowState();
  // 0 is normal, 1 minimized and 2 maximized, the values FormShow reads. A window that is both
  // minimized and maximized is saved as 1.
  Dossiers.EtatFenetre = (etat & Qt::WindowMinimized) ? 1 : (etat & Qt::WindowMaximized) ? 2 : 0;
  // The same measures as FormShow's placement: the frame's position, the inner size.
  const QRect normal = Dossiers.EtatFenetre == 0 ? QRect(pos(), size()) : normalGeometry();
  // For a minimized or maximized window this is the normal rectangle and not the one on the
  // screen, so the next opening finds the size to return to. EcritFichierIni comes after these
  // fields are filled.
  Dossiers.GaucheFenetre = normal.x();
  Dossiers.HautFenetre = normal.y();
  Dossiers.LargeurFenetre = normal.width();
  Dossiers.HauteurFenetre = normal.height();
  EcritFichierIni();
}

void TFenetreReglage::FormDestroy() {
  // The timers stop before the pages and the memos go, so that no tick reaches a window being
  // taken down.
  TimerModifConfig->stop();
  TimerAutoClose->stop();
  FermeFormulaires();
  SupprimeActionsDiffereesTemp();
  VideBackupImages();
  // The message window's callback holds this window's address, so it must go before the window
  // does.
  ApplicationEvents1.reset();
  if (PtrMemoMessages == MemoMessages) PtrMemoMessages = nullptr;
  if (PtrMemoJournal == MemoJournal) PtrMemoJournal = nullptr;
}

void TFenetreReglage::FermeFormulaires() {
  DispatcherPages(this)->FermeFormulaires();
}

void TFenetreReglage::ChargeJournal() {
  MemoJournal->LoadFromFile(CheminJournal());  // an unreadable journal is ignored
}

bool TFenetreReglage::ApplicationEvents1Message(std::uint32_t message, std::uintptr_t,
                                                std::intptr_t) {
  // 0 is the id before registration, so a message numbered 0 must not pass for the focus message.
  // False leaves the message unhandled.
  if (message == 0 || message != EtatProgramme.MsgZorovidiGetFocus) return false;
  if (plat::msg::FindWindowByTitle(Caption()) != 0) {
    if (windowState() & Qt::WindowMinimized) {
      // Only the minimized bit is removed: a window maximized before it was minimized comes back
      // maximized.
      setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    setVisible(true);
  }
  // During a camera search the window is not brought to the front, but the message still counts as
  // handled.
  if (!RechercheCamerasEnCours) {
    raise();
    activateWindow();
  }
  return true;
}

void TFenetreReglage::InsereFormulaire(plat::Form* page) {
  page->setWindowState(Qt::WindowNoState);
  page->hide();
  // Qt::Widget removes the window flags, so the page becomes an ordinary child inside PanelForm. A
  // change of parent leaves a widget hidden, so the page still has to be shown after this call.
  page->setParent(PanelForm, Qt::Widget);
  page->setGeometry(0, 0, PanelForm->width(), PanelForm->height());
  // The page was created with its design texts; this pass reaches it through AppliqueLanguePages.
  AppliqueLangue();
}

bool TFenetreReglage::ChargeMultilingue() {
  return XmlScannerLangue.ChargeMultilingue(Dossiers.RepExe);
}

void TFenetreReglage::AppliqueLangue() {
  // The labels exist only once the language file was read; until then the design texts stay.
  if (!FichierLangueLu) return;
  Texte(MenuLangues, L(274));
  // With an unknown language name the check marks stay as they were.
  if (Dossiers.LangueInterface == "Francais" || Dossiers.LangueInterface == "English" ||
      Dossiers.LangueInterface == "Deutsch") {
    MenuLang1->setChecked(Dossiers.LangueInterface == "Francais");
    MenuLang2->setChecked(Dossiers.LangueInterface == "English");
    MenuLang3->setChecked(Dossiers.LangueInterface == "Deutsch");
  }
  LabelGrandTitre->setText(ToQString(!LookCommun.LookNom.empty() ? LookCommun.LookNom : L(105)));

  struct TMenuObjet {
    QMenu* Menu;
    const std::string* Titre;  // none for the context menus
    QAction* Ajout;
    QAction* Suppr;
  };
  // The addresses point into the label table, which is not reloaded during this call, so they hold
  // for the loop below. The context menus have no title, hence nullptr, but receive the same "add"
  // and "delete" labels 19 and 20.
  const TMenuObjet objets[] = {
      {MenuCamera, &L(17), MenuCameraAjout, MenuCameraSuppr},
      {MenuUtilisateurs, &L(93), MenuUtilAjout, MenuUtilSuppr},
      {MenuPlan, &L(283), MenuPlanAjout, MenuPlanSuppr},
      {MenuPeriph, &L(284), MenuPeriphAjout, MenuPeriphSuppr},
      {MenuDestinataires, &L(285), MenuDestinatairesAjout, MenuDestinataireSuppr},
      {MenuAlarmes, &L(56), MenuAlarmesAjout, MenuAlarmesSuppr},
      {MenuCaisses, &L(351), MenuCaisseAjout, MenuCaisseSuppr},
      {MenuAcces, &L(156), MenuAccesAjout, MenuAccesSuppr},
      {MenuTCdes, &L(213), MenuTCdeAjout, MenuTCdeSupprimer},
      {PopupMenuUtilisateurs, nullptr, MenuUtilisateursAjouter, MenuUtilisateursSupprimer},
      {PopupMenuCam, nullptr, MenuCamAjouter, MenuCamSupprimer},
      {PopupMenuPlan, nullptr, MenuPlanAjouter, MenuPlanSupprimer},
      {PopupMenuPeriph, nullptr, MenuPeriphAjouter, MenuPeriphSupprimer},
      {PopupMenuDest, nullptr, MenuDestAjt, MenuDestSuppr},
      {PopupMenuAlarmes, nullptr, MenuAlarmeAjt, MenuAlarmeSuppr},
  };
  for (const TMenuObjet& o : objets) {
    if (o.Titre != nullptr) Texte(o.Menu, *o.Titre);
    Texte(o.Ajout, L(19));
    Texte(o.Suppr, L(20));
  }
  Texte(MenuMonitor, L(21));
  Texte(MenuMonitorAjout, L(22));
  Texte(MenuMonitorSuppr, L(23));
  Texte(MenuCameraDupliq, L(16));
  Texte(MenuCamDupliquer, L(16));
  // The same in every language.
  Texte(MenuMesures, "Points de mesures");
  Texte(MenuMesuresAjouter, L(19));
  Texte(MenuMesuresSupprimer, L(20));

  Texte(MenuFichier, L(14));
  Texte(MenuFichierSauveTempo, L(275));
  Texte(MenuFichierEnvoi, L(276));
  Texte(MenuQuitter, L(15));
  Texte(MenuAideVersion, L(250));
  Texte(MenuAideF1, L(348));
  Texte(MenuSkinDef, L(352));
  ButtonHistorique->SetCaption(L(278));
  ButtonAlarmes->SetCaption(L(56));
  ButtonMessages->SetCaption(L(28));
  ImageDataStatus->setToolTip(ToQString(M(40)));
  AppliqueLangueOutils(this);

  // The pages' texts come last, after those of the window and its tools.
  Modules().AppliqueLanguePages(this);
}

void TFenetreReglage::ChangeLangue(QAction* item, const char* langue) {
  // The pages must accept their entries before the language changes, because the change ends with
  // a rebuild of the tree.
  if (!ValideFormulaires()) {
    // The menu item's own check toggle is undone: the marks follow the language in use.
    MenuLang1->setChecked(Dossiers.LangueInterface == "Francais");
    MenuLang2->setChecked(Dossiers.LangueInterface == "English");
    MenuLang3->setChecked(Dossiers.LangueInterface == "Deutsch");
    return;
  }
  // Clicking the language already in use makes Qt uncheck its item; this line checks it again.
  // With English in use, a second click on English leaves MenuLang2 checked and the two others
  // clear.
  for (QAction* a : {MenuLang1, MenuLang2, MenuLang3}) a->setChecked(a == item);
  Dossiers.LangueInterface = langue;
  // The tables are read again before AppliqueLangue takes labels from them, and the tree is
  // rebuilt after both.
  ChargeMultilingue();
  AppliqueLangue();
  ConstruitArbre(0);
}

void TFenetreReglage::MenuLang1Click() {
  ChangeLangue(MenuLang1, "Francais");
}

void TFenetreReglage::MenuLang2Click() {
  ChangeLangue(MenuLang2, "English");
}

void TFenetreReglage::MenuLang3Click() {
  ChangeLangue(MenuLang3, "Deutsch");
}

void TFenetreReglage::ButtonMessagesClick() {
  MemoMessages->setVisible(true);
  MemoAlarmes->setVisible(false);
  MemoJournal->setVisible(false);
  SelectionneBouton(ButtonMessages);
}

void TFenetreReglage::AppliqueSkin() {
  AppliqueSkinFenetrePrincipale(this, LabelGrandTitre, PanelBandeau, PanelGauche, PanelClient,
                                PanelForm, PanelLog, ImageBarreTitre);
  for (TQSBouton* b : {ButtonMessages, ButtonAlarmes, ButtonHistorique}) {
    // The button's "kp_tag" property tells whether it is drawn as selected; a button that does not
    // have it yet reads as 0, not selected.
    AppliqueSkinBoutonSelection(b, b->property("kp_tag").toInt() != 0);
  }
}

void TFenetreReglage::ConstruitArbre(int noeud) {
  ArbreReglage(this)->ConstruitArbre(noeud);
}

bool TFenetreReglage::ValideFormulaires() {
  return DispatcherPages(this)->ValideFormulaires();
}

bool TFenetreReglage::DeconnecteCamera(std::int32_t idCamera) {
  // An id of 0 or less means that no camera is connected: there is nothing to cut, and this counts
  // as success. FormClose can therefore call it without a test.
  if (idCamera <= 0) return true;
  // The preview switch the page dispatcher uses: the preview link in the program.
  return Modules().DeconnecteCamera(this, idCamera);
}
