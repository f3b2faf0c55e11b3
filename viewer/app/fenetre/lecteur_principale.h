// The viewer's main window TLecteurPrincipale: the tiles of the mosaic, the camera tree, the
// alarm list, the button bar, the roll-up panels of display options and the playback commands.
//
// This module builds the window (its components, named as the form names them, so that
// every module finds a control by name: "Panel%d", "Titre%d", "Image%d"...), runs its
// creation sequence (look, display mode, link choice, configuration download, listeners, the
// outside dispatcher) and its close sequence (display settings saved, channels stopped, the
// stop flag, the end notices), and holds the two buttons that leave the viewer's own work
// (history viewer, settings program).
//
// The mosaic (viewer/live/mosaic.h) lays the tiles out; until a layout is applied they
// stand in their design grid of 4 x 4. The modules the window hosts (the playback panel, the
// alarm view, the first-connection sequence, the login and download dialogs, the reload and
// zone-alarm receivers) are given to it at its creation (TModulesFenetrePrincipale), and the
// start-up installs its features on it (TInstallationFenetre).
#pragma once

#include <QImage>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/form.h"
#include "platform/forms/sequence.h"
#include "suite/records/recorder.h"
#include "viewer/app/etat/etat_lecteur.h"
#include "viewer/app/fenetre/modules_fenetre.h"
#include "viewer/app/vues/vue_alarmes.h"
#include "viewer/app/vues/vue_arbre.h"
#include "viewer/app/vues/vue_boutons.h"
#include "viewer/app/vues/vue_magneto.h"
#include "viewer/app/vues/vue_options.h"
#include "viewer/app/vues/vue_parties.h"
#include "viewer/app/vues/vue_tuiles.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/core/site_model.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/proprietaires.h"
#include "viewer/live/tile_elements.h"
#include "viewer/live/tile_set.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QSlider;
class QTreeWidget;
class QUdpSocket;
class FenetreMessages;
class TPanel;
class TQSBouton;
class TQSPanel;
class FenetreMessages;

// Picture block of the thumbnail and map pictures (kTailleTamponImage bytes).
extern std::uint8_t* ImageGlobale;

// Program file of another program of the installation: RepExe and the name.
std::string CheminProgramme(const char* nom);

// Starts the settings program with these arguments, left to run on its own. When it cannot
// be started the operator is told so (the viewer goes on); false then.
bool LanceReglages(const std::vector<std::string>& arguments = {});

// Resolves a host name or dotted address through resoudre and writes its first address,
// dotted and cut to 20 characters, into sortie (taille bytes); sortie is left alone when the
// name does not resolve. Returns 0.
std::int32_t ResoutAdresseHote(const char* hote, char* sortie, std::size_t taille,
                               const TResolveurAdresse& resoudre);

// DirectX mode chosen on a machine where the DirectX display cannot run: the operator is told
// (once) and the ordinary display is used (EtatIncrustations.ModeDirectX := 0).
void ControleAffichageDirectX(const TModulesFenetrePrincipale& modules);

// Colours of a button from the look: ColorFrom/ColorTo the button gradient, OverColorFrom/To
// the gradient under the mouse.
void AppliqueCouleursBouton(TQSBouton* bouton);

// Writes the monitor list "%.200s\ecrans.log" of the program folder and keeps the count and
// the first two rectangles in NbMoniteurs and RectMoniteurs.
void ListeEcrans();

class TLecteurPrincipale;
// Installs the window's features on it (the start-up's InstalleFonctionsFenetre). The window
// runs it once in its creation, right after it listens on the message bus; null installs
// none (a window of components only).
using TInstallationFenetre = void (*)(TLecteurPrincipale& fenetre);

// The window gives its features the narrow views they need (viewer/app/vues/vue_*.h): its tiles,
// its display options, its buttons, its camera tree, its alarm panel, its parts around the
// tiles and its playback commands.
class TLecteurPrincipale : public plat::Form,
                           public TVueTuiles,
                           public TVueArbre,
                           public TVueOptions,
                           public TVueBoutons,
                           public TVueAlarmes,
                           public TVueParties,
                           public TVueCommandesMagneto {
  Q_OBJECT

 public:
  TLecteurPrincipale(QWidget* owner, TInstallationFenetre installation,
                     const TModulesFenetrePrincipale& modules, const TProprietaires& proprietaires);

  // The modules the window was given (the features reach each other through them).
  const TModulesFenetrePrincipale& Modules() const { return modules_; }
  // The owners of the state the window's features share (the channel set, the tiles, the site
  // model, the playback cursor, the wait tables), as the start-up handed them.
  const TProprietaires& Proprietaires() const { return proprietaires_; }
  ~TLecteurPrincipale() override;

  // ---- The views the window gives its features (lecteur_vues.cpp) ----
  TImageTuile* ImageDeTuile(int tuile) const override;
  void MontreElement(int tuile, TElementTuile element, bool visible) override;
  void SurveilleElement(TElementTuile element, QObject* filtre) override;
  TElementTuile ElementDe(const QObject* objet, int& tuile) const override;
  void MainSurElement(TElementTuile element) override;
  void CouleurTitre(int tuile, std::int32_t couleur) override;
  void VideTitre(int tuile) override;
  void LibelleIncrustation(int tuile, const std::string& famille) override;
  bool RectangleEcranTuile(int tuile, QRect& rectangle) const override;
  QWidget* CadreTuile(int tuile) const override;
  void MarquePtzJoystick(int tuile, bool marque) override;
  QImage ImageSkin(TModeleIcone modele) const override;
  void OuvreMenuTuile(const QPoint& global) override;
  bool ParlerCoche() const override;
  void CocheParler(bool coche) override;
  void LibelleParler(const std::string& libelle) override;
  void QuandParler(QObject* contexte, std::function<void()> choix) override;
  void ActiveParler(bool actif) override;
  void LibelleChoixCamera(const std::string& libelle) override;
  void QuandChoixCamera(QObject* contexte, std::function<void()> choix) override;
  QAction* AjouteEntreeMenuTuile(const char* nom, const std::string& libelle,
                                 bool separateurAvant) override;
  bool Option(TOptionVue option) const override;
  void CocheOption(TOptionVue option, bool coche) override;
  void MontreOption(TOptionVue option, bool visible) override;
  void ActiveOption(TOptionVue option, bool actif) override;
  void QuandOptionCliquee(TOptionVue option, QObject* contexte,
                          std::function<void(bool coche)> clic) override;
  void QuandOptionChangee(TOptionVue option, QObject* contexte,
                          std::function<void(bool coche)> changement) override;
  std::string TexteDureeCycle() const override;
  void QuandDureeCycleChangee(QObject* contexte, std::function<void()> changement) override;
  void FocusDureeCycle() override;
  int IndexRatioMultiVue() const override;
  void MontreRatioMultiVue(bool visible) override;
  void MontreCurseur(TCurseurVue curseur, bool visible) override;
  void LibelleCurseur(TCurseurVue curseur, const std::string& libelle) override;
  void RegleCurseur(TCurseurVue curseur, int valeur) override;
  void QuandCurseurChange(TCurseurVue curseur, QObject* contexte,
                          std::function<void(int valeur)> changement) override;
  int OpaciteIncrustations() const override;
  void QuandOpaciteChangee(QObject* contexte, std::function<void()> changement) override;
  void PlaceOptionDetection(QWidget* option, int x, int y) override;
  void EnroulePanneauMosaiques() override;
  void AjouteOptionApparence(QWidget* option, int ligne, int colonne, int lignes,
                             int colonnes) override;
  void AjouteOptionAudio(QWidget* option) override;
  void HauteurApparence(int hauteur) override;
  void SurveillePanneau(TPanneauVue panneau, QObject* filtre) override;
  bool EstPanneau(TPanneauVue panneau, const QObject* objet) const override;
  void QuandClic(TBoutonVue bouton, std::function<void()> clic) override;
  void QuandDoubleClic(TBoutonVue bouton, std::function<void()> clic) override;
  void MarqueBouton(TBoutonVue bouton, bool choisi) override;
  void MontreBouton(TBoutonVue bouton, bool visible) override;
  void ActiveBouton(TBoutonVue bouton, bool actif) override;
  void LibelleBouton(TBoutonVue bouton, const std::string& libelle) override;
  void BulleBouton(TBoutonVue bouton, const std::string& bulle) override;
  void LibelleUtilisateur(const std::string& login) override;
  bool BarreBoutonsVisible() const override;
  void SurveilleLibelleVersion(QObject* filtre) override;
  bool EstLibelleVersion(const QObject* objet) const override;
  QTreeWidgetItem* NoeudChoisi() const override;
  void ChoisitNoeud(QTreeWidgetItem* noeud) override;
  void LieModeleSites(TVueModeleSites& vue) const override;
  void ParcourtNoeuds(const std::function<void(QTreeWidgetItem* noeud)>& visite) const override;
  QPoint PointDeLArbreDansLaFenetre(const QPoint& point) const override;
  void QuandNoeudChange(QObject* contexte,
                        std::function<void(QTreeWidgetItem* noeud)> changement) override;
  void QuandNoeudClique(QObject* contexte, std::function<void()> clic) override;
  void QuandLigneLachee(QObject* contexte,
                        std::function<void(const QPoint& ecran)> lachee) override;
  void SuitSourisArbre(QObject* filtre) override;
  bool EstSurfaceArbre(const QObject* objet) const override;
  void VideAlarmes() override;
  void AjouteAlarme(const std::string& ligne) override;
  void MontreAlarmes() override;
  void MontreStatistiques() override;
  void CacheListesAlarmes() override;
  bool StatistiquesMontrees() const override;
  void EcritStatistiques(const std::vector<std::string>& lignes, bool gardeChoix) override;
  bool PanneauAlarmesReduit() const override;
  void ReduitPanneauAlarmes(bool reduit) override;
  void PlaceAuDessusDesAlarmes(QWidget* controle) override;
  void MontrePartie(TPartieVue partie, bool visible) override;
  void HauteurPartie(TPartieVue partie, int hauteur) override;
  QRect RectanglePartie(TPartieVue partie) const override;
  QWidget* CadreCommandesMagneto() const override;
  void PlaceBoutonCommandes(TBoutonVue bouton, const QRect& place) override;
  // ---- end of the views ----

 private:
  // ---- The window's widgets (with those below): only the window's own modules reach them;
  // the features go through the views above. Each is named as the form names it, so that a
  // test finds it by its name. ----
  // Tiles 1..16 at index 0..15: the tile panel, its title bar and picture, and the bar's icons
  // and labels by their row in kElementsTuile (viewer/live/tile_elements.h; null for a row
  // that is no icon), named as the table names them ("Rec1", "P16"...).
  QFrame* Panel[kNbTuilesMax];
  QLabel* Titre[kNbTuilesMax];
  QLabel* Image[kNbTuilesMax];
  QLabel* Icones[kNbTuilesMax][kNbElementsTuile] = {};

  TQSBouton* BoutonHistorique;
  TQSBouton* BoutonAlarme;
  TQSBouton* BoutonMagneto;
  TQSBouton* BoutonLive;
  TQSBouton* BoutonZorovidi;
  TQSBouton* BoutonLogon;
  TQSBouton* BoutonEtatCam;
  TQSBouton* BoutonAffichage;
  TQSBouton* BoutonRecherche;
  TQSBouton* BoutonCalendrier;
  TQSBouton* BoutonRechercheMoins;
  TQSBouton* BoutonRecherchePlus;
  TQSBouton* BoutonPrecedent;
  TQSBouton* BoutonDebAvi;
  TQSBouton* BoutonFinAvi;

  TPanel* GroupeBoutons;     // the button bar
  TPanel* GroupeAlarmes;     // alarm list and statistics
  TPanel* GroupeCmdMagneto;  // playback commands (the playback panel's place)
  TPanel* PanelDetection;    // detection display options (their module's place)
  TPanel* PanelImage;        // the mosaic's area, holding the 16 tiles
  QWidget* ColonneGauche;    // tree and option panels
  TQSPanel* PanelMosaiques;
  TQSPanel* PanelAudio;
  TQSPanel* PanelApparence;
  QTreeWidget* Tree;
  QListWidget* ListeAlarmes;
  QListWidget* ListeEtats;
  QLabel* LabelUser;
  QLabel* LabelQ;
  QLabel* LabelF;
  QLabel* LabelMultiZones;
  QLabel* LabelOpaciteLEO;
  QSlider* QMjpeg;      // 1..4
  QSlider* FMjpeg;      // 1..5
  QSlider* OpaciteLEO;  // 50..250
  QCheckBox* FlagAutoRemplissage;
  QCheckBox* CaseTailleReelle;
  QCheckBox* FlagCycle;
  QLineEdit* DureeCycle;
  QCheckBox* FlagMultiVue;
  QComboBox* RatioMultiVue;
  QCheckBox* FlagMasquerBandeaux;
  QTimer TimerInit{this};
  QTimer TimerReglage{this};
  QTimer TimerPleinEcran{this};
  QUdpSocket* UDPConfig;
  QUdpSocket* UDPAl;
  QImage ModeleEtorON, ModeleEtorOFF, ModelPoussoirOFF, ModelPoussoirON, ModelCamera, ModelCamera2;

 public:
  // The window's listening end on the message bus (titled as the window), made first of all
  // by FormCreate; every message it receives goes through ApplicationEvents1Message.
  FenetreMessages* MessagesPrincipale = nullptr;
  // The main window's message dispatcher (its module TraiteMessage,
  // viewer/app/alarmes/evenements.h); true when handled.
  bool ApplicationEvents1Message(std::uint32_t msg, std::uint32_t wParam, std::int32_t lParam);

  // Called once the close sequence has run (the program ends its message loop there).
  std::function<void()> ApresFermeture;
  // The window asked for the end of the process (its module TermineProcessus returned).
  bool FinDemandee() const { return finDemandee_; }

  // Reads the look file into the look values and applies them to the window.
  void ChargeApparence();
  // Applies the look values to the window (button gradients, title bars, bar, background).
  void AppliqueApparence();

  void BoutonHistoriqueClick(QWidget* Sender);
  void BoutonZorovidiClick(QWidget* Sender);
  // Logon when nobody is logged in, logoff otherwise.
  void BoutonLogonClick(QWidget* Sender);
  // Logon or logoff's steps.
  plat::TSequence ChangeSession();
  // Opens a session: anonymous when no user is defined (if the recorder accepts it), else
  // through the login dialog. 0 when a session is open, -1 when nobody is logged in, and
  // kSessionFichierIllisible when the users file exists but cannot be read (said to the
  // operator; no session is opened on it).
  static constexpr std::int32_t kSessionFichierIllisible = -2;
  std::int32_t OuvreSession();
  void RefuseConnexionAnonyme();
  // Ends the process now with the code (the window notes it when the end is only recorded).
  void Termine(int code);
  void TimerReglageTimer();
  void TimerInitTimer();
  void TimerPleinEcranTimer();

 protected:
  void FormCreate() override;
  void FormClose(plat::CloseAction& action) override;
  // The stop question, with the right to stop.
  void FormCloseQuery(bool& canClose) override;
  // Keeps each title bar's icons at their distance from its right edge.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ConstruitBandeau();
  void ConstruitColonneGauche();
  void ConstruitTuiles();
  void DessineIconesTuile1();
  void ChargeImagesSkin();
  // Step 7 of the creation; false when the creation ends there (settings program started).
  bool LitEnregistreurFenetre();
  void ChoixAffichage();
  void EcouteUDP(QUdpSocket* socket, std::int32_t port);
  void LitDatagrammes(QUdpSocket* socket, bool config);
  void PlaceIcones(int t);
  void QuestionConfiguration();
  void ChoixReseauLocal();
  void EcritReseauAdsl();
  void RelitEnregistreur();
  void DemarreDispatcher();
  void CopieIconesTuiles();
  void PlaceSurEcran();

  TInstallationFenetre installation_;
  const TModulesFenetrePrincipale& modules_;
  TProprietaires proprietaires_;
  // The holds of the features that follow the tiles' changes (modules_.AvisTuiles).
  std::vector<TAbonnementTuiles> abonnementsTuiles_;
  bool finDemandee_ = false;
  // ---- Widgets that only the window's own modules reach (the features go through the views
  // above; the display settings and the look read and write these) ----
  friend void ChargeParametresAffichage(TLecteurPrincipale& fenetre, const std::string& utilisateur,
                                        bool avecPosition);
  friend void SauveParametresAffichage(TLecteurPrincipale& fenetre, const std::string& utilisateur,
                                       bool avecPosition);
  friend void AppliqueLook(TLecteurPrincipale& f);
  QWidget* ElementDeTuile(int tuile, TElementTuile element) const;
  // A title bar icon of a tile (null for an element that is no icon).
  QLabel* IconeDeTuile(int tuile, TElementTuile element) const;
  // The controls the window hands the mosaic when it binds it.
  TControlesMosaique ControlesMosaique();
  QCheckBox* CaseOption(TOptionVue option) const;
  QSlider* Curseur(TCurseurVue curseur, QLabel** libelle = nullptr) const;
  QWidget* PanneauVue(TPanneauVue panneau) const;
  TQSBouton* BoutonVue(TBoutonVue bouton) const;
  QWidget* PartieVue(TPartieVue partie) const;
  TQSBouton* BoutonChoixEcran;
  TQSBouton* BoutonSauveEcran;
  QLabel* LabelInfoNbCam;
  QLineEdit* DebutAutoRemplissage;
  QCheckBox* CaseAjuster;
  QCheckBox* CbToujoursVisible;
  QCheckBox* FlagVisuMontrer;  // "Montrer les mvt": the detection overlay on the tiles
  QMenu* MenuTuile;            // the tiles' pop-up menu
  QAction* MenuParler;
  QAction* MenuChoixCamera;
  QTimer TimerResize;  // lays the tiles out again after a resize
  // ---- end of the widgets only the window's own modules reach ----
};
