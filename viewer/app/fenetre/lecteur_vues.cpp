// The views the main window gives its features (viewer/app/vues/vue_*.h): its tiles and their
// menu, its display options, its buttons, its camera tree, its alarm panel, its parts around
// the tiles and its playback commands, on the window's own widgets.
#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "platform/text/cp1252.h"
#include "viewer/core/site_construction.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "viewer/core/qs_panel.h"
#include "viewer/app/fenetre/arbre_cameras.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/fenetre/main_window_look.h"
#include "viewer/live/tile_picture.h"

namespace {

// The alarm panel has two heights, folded and unfolded. No flag records which one is in use:
// ReduitPanneauAlarmes sets the height and PanneauAlarmesReduit compares it with the folded value,
// so both must use these constants.
constexpr int kHauteurAlarmesReduite = 68;
constexpr int kHauteurAlarmesDepliee = 200;

// Guards the per-tile arrays against indexes from callers: -1 and kNbTuilesMax are refused,
// kNbTuilesMax - 1 is the last index accepted.
bool TuileDansLaVue(int tuile) {
  return tuile >= 0 && tuile < kNbTuilesMax;
}

}  // namespace

// ---- Tiles ---------------------------------------------------------------------------------

QWidget* TLecteurPrincipale::ElementDeTuile(int t, TElementTuile element) const {
  // The index is not checked here: callers either test it with TuileDansLaVue or loop from 0 to
  // kNbTuilesMax - 1. The result can be null, so they also test the pointer before using it.
  if (element == TElementTuile::Image) return Image[t];
  if (element == TElementTuile::Titre) return Titre[t];
  return IconeDeTuile(t, element);
}

TImageTuile* TLecteurPrincipale::ImageDeTuile(int tuile) const {
  // The cast is unchecked and relies on each Image entry having been created as a TImageTuile.
  return TuileDansLaVue(tuile) ? static_cast<TImageTuile*>(Image[tuile]) : nullptr;
}

void TLecteurPrincipale::MontreElement(int tuile, TElementTuile element, bool visible) {
  if (!TuileDansLaVue(tuile)) return;
  if (QWidget* w = ElementDeTuile(tuile, element)) w->setVisible(visible);
}

// Puts one filter on the same element of every tile. The filter receives only the object, and
// ElementDe turns that object back into a tile and an element.
void TLecteurPrincipale::SurveilleElement(TElementTuile element, QObject* filtre) {
  for (int t = 0; t < kNbTuilesMax; ++t) {
    if (QWidget* w = ElementDeTuile(t, element)) w->installEventFilter(filtre);
  }
}

// Reverse of ElementDeTuile: compares the pointer with each listed element, tile after tile. When
// nothing matches, tuile stays -1 and the result is Aucun, so an event filter can call it for any
// object.
TElementTuile TLecteurPrincipale::ElementDe(const QObject* objet, int& tuile) const {
  tuile = -1;
  // A null object must leave here: an element that does not exist is null too and would compare
  // equal in the loop.
  if (objet == nullptr) return TElementTuile::Aucun;
  for (int t = 0; t < kNbTuilesMax; ++t) {
    for (const TDescriptionElementTuile& d : kElementsTuile) {
      if (ElementDeTuile(t, d.Element) == objet) {
        tuile = t;
        return d.Element;
      }
    }
  }
  return TElementTuile::Aucun;
}

void TLecteurPrincipale::CouleurTitre(int tuile, std::int32_t couleur) {
  if (TuileDansLaVue(tuile) && Titre[tuile] != nullptr) CouleurFond(Titre[tuile], couleur);
}

void TLecteurPrincipale::VideTitre(int tuile) {
  if (TuileDansLaVue(tuile) && Titre[tuile] != nullptr) Titre[tuile]->clear();
}

void TLecteurPrincipale::LibelleIncrustation(int tuile, const std::string& famille) {
  if (QLabel* l = IconeDeTuile(tuile, TElementTuile::Incrustation)) {
    l->setText(plat::text::ToQString(famille));
  }
}

QWidget* TLecteurPrincipale::CadreTuile(int tuile) const {
  return TuileDansLaVue(tuile) ? Panel[tuile] : nullptr;
}

// Gives the tile's frame in screen coordinates: a 320 x 240 panel whose corner is at (100, 50) on
// the screen gives QRect(100, 50, 320, 240). On false the caller's rectangle is left unchanged.
bool TLecteurPrincipale::RectangleEcranTuile(int tuile, QRect& rectangle) const {
  if (!TuileDansLaVue(tuile)) return false;
  const QWidget* panel = Panel[tuile];
  // isVisible also takes the parents into account, so a tile inside a hidden window or a hidden
  // mosaic has no rectangle either.
  if (panel == nullptr || !panel->isVisible()) return false;
  rectangle = QRect(panel->mapToGlobal(QPoint(0, 0)), panel->size());
  return true;
}

void TLecteurPrincipale::MainSurElement(TElementTuile element) {
  for (int t = 0; t < kNbTuilesMax; ++t) {
    if (QWidget* w = ElementDeTuile(t, element)) w->setCursor(Qt::PointingHandCursor);
  }
}

// A marked tile has its PTZ label in bold red on white; an unmarked one goes back to plain black
// with no background of its own.
void TLecteurPrincipale::MarquePtzJoystick(int tuile, bool marque) {
  QLabel* l = IconeDeTuile(tuile, TElementTuile::Ptz);
  if (l == nullptr) return;
  QFont police = l->font();
  police.setBold(marque);
  l->setFont(police);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, marque ? QColor(255, 0, 0) : QColor(0, 0, 0));
  p.setColor(QPalette::Window, Qt::white);
  l->setPalette(p);
  // The white Window colour is set in both cases, but it is painted only while the automatic fill
  // is on, so this line is what shows or removes the background.
  l->setAutoFillBackground(marque);
}

// The switch has no default, so a compiler can warn when an enumerator is added without its
// picture. A value outside the list gives a null QImage, which callers can detect with isNull.
QImage TLecteurPrincipale::ImageSkin(TModeleIcone modele) const {
  switch (modele) {
    case TModeleIcone::Camera: return ModelCamera;
    case TModeleIcone::CameraAlarme: return ModelCamera2;
    case TModeleIcone::EtatOn: return ModeleEtorON;
    case TModeleIcone::EtatOff: return ModeleEtorOFF;
    case TModeleIcone::PoussoirOn: return ModelPoussoirON;
    case TModeleIcone::PoussoirOff: return ModelPoussoirOFF;
  }
  return QImage();
}

void TLecteurPrincipale::OuvreMenuTuile(const QPoint& global) {
  // popup returns at once instead of waiting for a choice; the choice arrives later through the
  // triggered signal of the entries.
  if (MenuTuile != nullptr) MenuTuile->popup(global);
}

bool TLecteurPrincipale::ParlerCoche() const {
  return MenuParler != nullptr && MenuParler->isChecked();
}

// Setting the mark from the program emits toggled but not triggered, so the handler given to
// QuandParler does not run again when it calls this.
void TLecteurPrincipale::CocheParler(bool coche) {
  if (MenuParler == nullptr) return;
  // Only a checkable action can hold a check mark, so this comes before setChecked.
  MenuParler->setCheckable(true);
  MenuParler->setChecked(coche);
}

void TLecteurPrincipale::LibelleParler(const std::string& libelle) {
  if (MenuParler != nullptr) MenuParler->setText(plat::text::ToQString(libelle));
}

// Qt flips a checkable entry before it emits triggered. For an unchecked entry, a click checks it,
// the lambda unchecks it, and the handler then reads ParlerCoche() as false and may call
// CocheParler(true) if the request succeeds. The connection ends when contexte is destroyed.
void TLecteurPrincipale::QuandParler(QObject* contexte, std::function<void()> choix) {
  if (MenuParler == nullptr) return;
  MenuParler->setCheckable(true);
  QAction* item = MenuParler;
  connect(item, &QAction::triggered, contexte, [item, choix = std::move(choix)](bool) {
    // The item's own toggle is undone: the handler decides the check mark.
    item->setChecked(!item->isChecked());
    // Called after the toggle is undone, so that the handler sees the state from before the click
    // and its own CocheParler is not overwritten.
    choix();
  });
}

void TLecteurPrincipale::ActiveParler(bool actif) {
  if (MenuParler != nullptr) MenuParler->setEnabled(actif);
}

void TLecteurPrincipale::LibelleChoixCamera(const std::string& libelle) {
  if (MenuChoixCamera != nullptr) MenuChoixCamera->setText(plat::text::ToQString(libelle));
}

void TLecteurPrincipale::QuandChoixCamera(QObject* contexte, std::function<void()> choix) {
  if (MenuChoixCamera != nullptr) connect(MenuChoixCamera, &QAction::triggered, contexte, std::move(choix));
}

// Appends an entry to the end of the tile menu, which must already exist. The menu is the action's
// parent and destroys it; the caller only connects to the pointer it gets back.
QAction* TLecteurPrincipale::AjouteEntreeMenuTuile(const char* nom, const std::string& libelle,
                                                   bool separateurAvant) {
  auto* entree = new QAction(plat::text::ToQString(libelle), MenuTuile);
  entree->setObjectName(nom);
  // The separator has to be added first, because both calls append to the end of the menu.
  if (separateurAvant) MenuTuile->addSeparator();
  MenuTuile->addAction(entree);
  return entree;
}

// ---- Display options -----------------------------------------------------------------------

QCheckBox* TLecteurPrincipale::CaseOption(TOptionVue option) const {
  const TLecteurPrincipale& f = *this;
  switch (option) {
    case TOptionVue::AutoRemplissage: return f.FlagAutoRemplissage;
    case TOptionVue::TailleReelle: return f.CaseTailleReelle;
    case TOptionVue::Ajuster: return f.CaseAjuster;
    case TOptionVue::MultiVue: return f.FlagMultiVue;
    case TOptionVue::Cycle: return f.FlagCycle;
    case TOptionVue::MasquerBandeaux: return f.FlagMasquerBandeaux;
    case TOptionVue::ToujoursVisible: return f.CbToujoursVisible;
    case TOptionVue::MontrerMouvements: return f.FlagVisuMontrer;
  }
  return nullptr;
}

bool TLecteurPrincipale::Option(TOptionVue option) const {
  const QCheckBox* c = CaseOption(option);
  return c != nullptr && c->isChecked();
}

// A real change of state emits toggled, so handlers set with QuandOptionChangee run, while those
// set with QuandOptionCliquee do not. Setting the value the box already has triggers nothing.
void TLecteurPrincipale::CocheOption(TOptionVue option, bool coche) {
  if (QCheckBox* c = CaseOption(option)) c->setChecked(coche);
}

void TLecteurPrincipale::MontreOption(TOptionVue option, bool visible) {
  if (QCheckBox* c = CaseOption(option)) c->setVisible(visible);
}

void TLecteurPrincipale::ActiveOption(TOptionVue option, bool actif) {
  if (QCheckBox* c = CaseOption(option)) c->setEnabled(actif);
}

void TLecteurPrincipale::QuandOptionCliquee(TOptionVue option, QObject* contexte,
                                            std::function<void(bool coche)> clic) {
  // clicked follows the operator's action and not setChecked, so the handler can call CocheOption
  // without being called again.
  if (QCheckBox* c = CaseOption(option)) connect(c, &QCheckBox::clicked, contexte, std::move(clic));
}

void TLecteurPrincipale::QuandOptionChangee(TOptionVue option, QObject* contexte,
                                            std::function<void(bool coche)> changement) {
  if (QCheckBox* c = CaseOption(option)) {
    // toggled follows each change of state, whether it comes from the operator or from
    // CocheOption. A handler that changes its own option here is entered again.
    connect(c, &QCheckBox::toggled, contexte, std::move(changement));
  }
}

// Returns the text as typed, with no check that it is a number; it is empty when the field is
// empty or does not exist.
std::string TLecteurPrincipale::TexteDureeCycle() const {
  return DureeCycle != nullptr ? plat::text::FromQString(DureeCycle->text()) : std::string();
}

void TLecteurPrincipale::QuandDureeCycleChangee(QObject* contexte, std::function<void()> changement) {
  if (DureeCycle == nullptr) return;
  // textChanged fires for changes made by the program as well as for typing, and at each
  // keystroke, so the handler must expect unfinished values such as "1" on the way to "15".
  connect(DureeCycle, &QLineEdit::textChanged, contexte,
          [changement = std::move(changement)](const QString&) { changement(); });
}

void TLecteurPrincipale::FocusDureeCycle() {
  if (DureeCycle != nullptr) DureeCycle->setFocus();
}

// A missing list counts as index 0, while an existing list with nothing selected gives -1.
int TLecteurPrincipale::IndexRatioMultiVue() const {
  return RatioMultiVue != nullptr ? RatioMultiVue->currentIndex() : 0;
}

void TLecteurPrincipale::MontreRatioMultiVue(bool visible) {
  if (RatioMultiVue != nullptr) RatioMultiVue->setVisible(visible);
}

// Finds a slider and, when libelle is given, the label that goes with it. The label pointer is
// written on every call, with null for an unknown cursor, so the caller never keeps an old one.
QSlider* TLecteurPrincipale::Curseur(TCurseurVue curseur, QLabel** libelle) const {
  QLabel* l = nullptr;
  QSlider* s = nullptr;
  switch (curseur) {
    case TCurseurVue::QualiteMjpeg:
      l = LabelQ;
      s = QMjpeg;
      break;
    case TCurseurVue::FluiditeMjpeg:
      l = LabelF;
      s = FMjpeg;
      break;
    case TCurseurVue::Opacite:
      l = LabelOpaciteLEO;
      s = OpaciteLEO;
      break;
  }
  if (libelle != nullptr) *libelle = l;
  return s;
}

// The slider and its label are tested separately, so one is still shown or hidden when the other
// does not exist.
void TLecteurPrincipale::MontreCurseur(TCurseurVue curseur, bool visible) {
  QLabel* libelle = nullptr;
  if (QSlider* s = Curseur(curseur, &libelle)) s->setVisible(visible);
  if (libelle != nullptr) libelle->setVisible(visible);
}

void TLecteurPrincipale::LibelleCurseur(TCurseurVue curseur, const std::string& texte) {
  QLabel* libelle = nullptr;
  Curseur(curseur, &libelle);
  if (libelle != nullptr) libelle->setText(plat::text::ToQString(texte));
}

void TLecteurPrincipale::RegleCurseur(TCurseurVue curseur, int valeur) {
  // QSlider brings the value into its own range and emits valueChanged if the position moves, so
  // the handlers of QuandCurseurChange also run for changes made here.
  if (QSlider* s = Curseur(curseur)) s->setValue(valeur);
}

void TLecteurPrincipale::QuandCurseurChange(TCurseurVue curseur, QObject* contexte,
                                            std::function<void(int valeur)> changement) {
  if (QSlider* s = Curseur(curseur)) {
    connect(s, &QSlider::valueChanged, contexte, std::move(changement));
  }
}

int TLecteurPrincipale::OpaciteIncrustations() const {
  return OpaciteLEO != nullptr ? OpaciteLEO->value() : 0;
}

void TLecteurPrincipale::QuandOpaciteChangee(QObject* contexte, std::function<void()> changement) {
  if (OpaciteLEO == nullptr) return;
  // The new value is dropped; the handler can read it with OpaciteIncrustations, since the slider
  // already holds it when the signal is emitted.
  connect(OpaciteLEO, &QSlider::valueChanged, contexte, [changement = std::move(changement)](int) {
    changement();
  });
}

// The position is relative to the detection panel, hence the move after the change of parent.
// setParent hides a widget that was showing, and this method does not show it again.
void TLecteurPrincipale::PlaceOptionDetection(QWidget* option, int x, int y) {
  if (option == nullptr || PanelDetection == nullptr) return;
  option->setParent(PanelDetection);
  option->move(x, y);
}

void TLecteurPrincipale::EnroulePanneauMosaiques() {
  if (PanelMosaiques != nullptr) PanelMosaiques->SetRollMode(rmRoll);
}

QWidget* TLecteurPrincipale::PanneauVue(TPanneauVue panneau) const {
  switch (panneau) {
    case TPanneauVue::Mosaiques: return PanelMosaiques;
    case TPanneauVue::Audio: return PanelAudio;
    case TPanneauVue::Apparence: return PanelApparence;
  }
  return nullptr;
}

void TLecteurPrincipale::AjouteOptionApparence(QWidget* option, int ligne, int colonne, int lignes,
                                               int colonnes) {
  if (option == nullptr || PanelApparence == nullptr) return;
  option->setParent(PanelApparence);
  // The cells and spans mean something only in a grid. With another layout, or none, the option
  // becomes a child of the panel but is not placed.
  if (auto* grille = qobject_cast<QGridLayout*>(PanelApparence->layout())) {
    grille->addWidget(option, ligne, colonne, lignes, colonnes);
  }
}

void TLecteurPrincipale::AjouteOptionAudio(QWidget* option) {
  if (option == nullptr || PanelAudio == nullptr) return;
  option->setParent(PanelAudio);
  QLayout* audio = PanelAudio->layout();
  // The first option creates the vertical layout. Its constructor installs it on the panel, so the
  // next call finds it through layout() and adds its option below the previous one.
  if (audio == nullptr) {
    auto* pile = new QVBoxLayout(PanelAudio);
    pile->setContentsMargins(6, 22, 6, 2);
    audio = pile;
  }
  audio->addWidget(option);
}

void TLecteurPrincipale::HauteurApparence(int hauteur) {
  if (PanelApparence == nullptr) return;
  PanelApparence->SetUnrollHeight(hauteur);
  PanelApparence->SetHeight(hauteur);
}

void TLecteurPrincipale::SurveillePanneau(TPanneauVue panneau, QObject* filtre) {
  if (QWidget* p = PanneauVue(panneau)) p->installEventFilter(filtre);
}

bool TLecteurPrincipale::EstPanneau(TPanneauVue panneau, const QObject* objet) const {
  // A panel that does not exist is null in PanneauVue, so a null object has to be refused or it
  // would be taken for that panel.
  return objet != nullptr && objet == PanneauVue(panneau);
}

// ---- Buttons -------------------------------------------------------------------------------

TQSBouton* TLecteurPrincipale::BoutonVue(TBoutonVue bouton) const {
  const TLecteurPrincipale& f = *this;
  switch (bouton) {
    case TBoutonVue::Historique: return f.BoutonHistorique;
    case TBoutonVue::Alarme: return f.BoutonAlarme;
    case TBoutonVue::Magneto: return f.BoutonMagneto;
    case TBoutonVue::Live: return f.BoutonLive;
    case TBoutonVue::Zorovidi: return f.BoutonZorovidi;
    case TBoutonVue::Logon: return f.BoutonLogon;
    case TBoutonVue::EtatCam: return f.BoutonEtatCam;
    case TBoutonVue::Affichage: return f.BoutonAffichage;
    case TBoutonVue::Recherche: return f.BoutonRecherche;
    case TBoutonVue::Calendrier: return f.BoutonCalendrier;
    case TBoutonVue::RechercheMoins: return f.BoutonRechercheMoins;
    case TBoutonVue::RecherchePlus: return f.BoutonRecherchePlus;
    case TBoutonVue::ChoixEcran: return f.BoutonChoixEcran;
    case TBoutonVue::SauveEcran: return f.BoutonSauveEcran;
    case TBoutonVue::Precedent: return f.BoutonPrecedent;
    case TBoutonVue::DebAvi: return f.BoutonDebAvi;
    case TBoutonVue::FinAvi: return f.BoutonFinAvi;
  }
  return nullptr;
}

// OnClick holds a single handler: a second call replaces the first instead of adding to it. Unlike
// the connections with a contexte, nothing removes it when its target goes away, so what clic
// captures must live as long as the button can be clicked.
void TLecteurPrincipale::QuandClic(TBoutonVue bouton, std::function<void()> clic) {
  if (TQSBouton* b = BoutonVue(bouton)) b->OnClick = [clic = std::move(clic)](QWidget*) { clic(); };
}

void TLecteurPrincipale::QuandDoubleClic(TBoutonVue bouton, std::function<void()> clic) {
  if (TQSBouton* b = BoutonVue(bouton)) {
    b->OnDblClick = [clic = std::move(clic)](QWidget*) { clic(); };
  }
}

void TLecteurPrincipale::MarqueBouton(TBoutonVue bouton, bool choisi) {
  // The button is passed on without a test, since ColoreBoutonSelection accepts null.
  ColoreBoutonSelection(BoutonVue(bouton), choisi);
}

void TLecteurPrincipale::MontreBouton(TBoutonVue bouton, bool visible) {
  if (TQSBouton* b = BoutonVue(bouton)) b->setVisible(visible);
}

void TLecteurPrincipale::ActiveBouton(TBoutonVue bouton, bool actif) {
  if (TQSBouton* b = BoutonVue(bouton)) b->setEnabled(actif);
}

void TLecteurPrincipale::LibelleBouton(TBoutonVue bouton, const std::string& libelle) {
  if (TQSBouton* b = BoutonVue(bouton)) b->SetCaption(libelle);
}

void TLecteurPrincipale::BulleBouton(TBoutonVue bouton, const std::string& bulle) {
  if (TQSBouton* b = BoutonVue(bouton)) b->SetHint(bulle);
}

void TLecteurPrincipale::LibelleUtilisateur(const std::string& login) {
  if (LabelUser == nullptr) return;
  if (login.empty()) {
    LabelUser->clear();
  } else {
    LabelUser->setText(plat::text::ToQString(login));
  }
}

// isHidden looks at the bar's own state, so the answer stays true for a bar that is meant to show
// while the window itself is not displayed.
bool TLecteurPrincipale::BarreBoutonsVisible() const {
  return GroupeBoutons != nullptr && !GroupeBoutons->isHidden();
}

// ---- Camera tree ---------------------------------------------------------------------------

QTreeWidgetItem* TLecteurPrincipale::NoeudChoisi() const {
  return Tree->currentItem();
}

void TLecteurPrincipale::ChoisitNoeud(QTreeWidgetItem* noeud) {
  // A null node keeps the current choice instead of clearing it. Choosing another node emits
  // currentItemChanged, so the handlers of QuandNoeudChange run as they do for the operator's
  // choice.
  if (noeud != nullptr) Tree->setCurrentItem(noeud);
}

void TLecteurPrincipale::LieModeleSites(TVueModeleSites& vue) const {
  vue.Tree = Tree;
  vue.LabelMultiZones = LabelMultiZones;
}

void TLecteurPrincipale::ParcourtNoeuds(
    const std::function<void(QTreeWidgetItem* noeud)>& visite) const {
  // Visits the whole tree from top to bottom, each parent before its children, including nodes
  // inside folded branches.
  for (QTreeWidgetItemIterator it(Tree); *it != nullptr; ++it) visite(*it);
}

QPoint TLecteurPrincipale::PointDeLArbreDansLaFenetre(const QPoint& point) const {
  // The point is relative to the viewport, the area where the rows are drawn, as in the mouse
  // events received there. Mapping from the tree itself would be off by its frame and any header.
  return Tree->viewport()->mapTo(this, point);
}

void TLecteurPrincipale::QuandNoeudChange(QObject* contexte,
                                          std::function<void(QTreeWidgetItem* noeud)> changement) {
  // The handler receives null when no node is current any more, for instance after the tree is
  // emptied, so it must test the node.
  connect(Tree, &QTreeWidget::currentItemChanged, contexte,
          [changement = std::move(changement)](QTreeWidgetItem* noeud, QTreeWidgetItem*) {
            changement(noeud);
          });
}

void TLecteurPrincipale::QuandNoeudClique(QObject* contexte, std::function<void()> clic) {
  // Also fires on a click on the node that is already current, which QuandNoeudChange does not
  // report.
  connect(Tree, &QTreeWidget::itemClicked, contexte,
          [clic = std::move(clic)](QTreeWidgetItem*, int) { clic(); });
}

// Works only when the tree is a TArbreCameras; with a plain QTreeWidget the handler is never
// registered.
void TLecteurPrincipale::QuandLigneLachee(QObject* contexte,
                                          std::function<void(const QPoint& ecran)> lachee) {
  auto* arbre = dynamic_cast<TArbreCameras*>(Tree);
  if (arbre == nullptr) return;
  arbre->QuandLigneLachee(
      [garde = QPointer<QObject>(contexte), lachee = std::move(lachee)](const QPoint& ecran) {
        // The callback is not a Qt connection, so nothing cuts it when contexte is destroyed. The
        // QPointer becomes null at that moment and the drop is then ignored.
        if (garde != nullptr) lachee(ecran);
      });
}

void TLecteurPrincipale::SuitSourisArbre(QObject* filtre) {
  Tree->setMouseTracking(true);
  // Without tracking, Qt sends mouse moves only while a button is held. The viewport is the widget
  // that receives them, so it needs both the tracking and the filter.
  Tree->viewport()->setMouseTracking(true);
  Tree->viewport()->installEventFilter(filtre);
}

bool TLecteurPrincipale::EstSurfaceArbre(const QObject* objet) const {
  // Compares with the viewport and not with the tree, because SuitSourisArbre puts its filter
  // there.
  return objet != nullptr && objet == Tree->viewport();
}

void TLecteurPrincipale::SurveilleLibelleVersion(QObject* filtre) {
  if (LabelInfoNbCam != nullptr) LabelInfoNbCam->installEventFilter(filtre);
}

bool TLecteurPrincipale::EstLibelleVersion(const QObject* objet) const {
  return objet != nullptr && objet == LabelInfoNbCam;
}

// ---- Alarm panel ---------------------------------------------------------------------------

void TLecteurPrincipale::VideAlarmes() {
  ListeAlarmes->clear();
}

void TLecteurPrincipale::AjouteAlarme(const std::string& ligne) {
  ListeAlarmes->addItem(plat::text::ToQString(ligne));
}

// The two lists take turns in the same panel: each Montre method hides the other list, and
// CacheListesAlarmes hides both.
void TLecteurPrincipale::MontreAlarmes() {
  ListeEtats->hide();
  ListeAlarmes->show();
}

void TLecteurPrincipale::MontreStatistiques() {
  ListeAlarmes->hide();
  ListeEtats->show();
}

void TLecteurPrincipale::CacheListesAlarmes() {
  ListeAlarmes->hide();
  ListeEtats->hide();
}

bool TLecteurPrincipale::StatistiquesMontrees() const {
  return ListeEtats != nullptr && !ListeEtats->isHidden();
}

// Replaces all the lines and, on request, keeps the chosen row by its position, not its text. With
// row 2 chosen, the third new line is chosen, whatever it says; if there are fewer lines, nothing
// is.
void TLecteurPrincipale::EcritStatistiques(const std::vector<std::string>& lignes, bool gardeChoix) {
  // Read before clear, which resets the current row to -1.
  const int choisie = ListeEtats->currentRow();
  ListeEtats->clear();
  for (const std::string& ligne : lignes) ListeEtats->addItem(plat::text::ToQString(ligne));
  if (gardeChoix) ListeEtats->setCurrentRow(choisie);
}

bool TLecteurPrincipale::PanneauAlarmesReduit() const {
  // Exact comparison: a panel at any height other than 68 counts as unfolded.
  return GroupeAlarmes->height() == kHauteurAlarmesReduite;
}

void TLecteurPrincipale::ReduitPanneauAlarmes(bool reduit) {
  const int hauteur = reduit ? kHauteurAlarmesReduite : kHauteurAlarmesDepliee;
  // Nothing to do at the requested height: leaving here avoids starting TimerResize when the panel
  // has not changed.
  if (GroupeAlarmes->height() == hauteur) return;
  GroupeAlarmes->setFixedHeight(hauteur);
  TimerResize.start();
}

void TLecteurPrincipale::PlaceAuDessusDesAlarmes(QWidget* controle) {
  if (controle == nullptr) return;
  controle->setParent(GroupeAlarmes);
  // Index 0 puts the control above what the panel already holds. Without a box layout it only
  // becomes a child of the panel and is not placed.
  if (auto* pile = qobject_cast<QBoxLayout*>(GroupeAlarmes->layout())) pile->insertWidget(0, controle);
}

// ---- Parts around the tiles ----------------------------------------------------------------

QWidget* TLecteurPrincipale::PartieVue(TPartieVue partie) const {
  switch (partie) {
    case TPartieVue::ColonneGauche: return ColonneGauche;
    case TPartieVue::Arbre: return Tree;
    case TPartieVue::Alarmes: return GroupeAlarmes;
    case TPartieVue::BarreBoutons: return GroupeBoutons;
    case TPartieVue::CommandesMagneto: return GroupeCmdMagneto;
    case TPartieVue::Detection: return PanelDetection;
    case TPartieVue::Mosaique: return PanelImage;
  }
  return nullptr;
}

void TLecteurPrincipale::MontrePartie(TPartieVue partie, bool visible) {
  if (QWidget* w = PartieVue(partie)) w->setVisible(visible);
}

void TLecteurPrincipale::HauteurPartie(TPartieVue partie, int hauteur) {
  // Fixes both the minimum and the maximum height, so the layout can no longer stretch or shrink
  // the part.
  if (QWidget* w = PartieVue(partie)) w->setFixedHeight(hauteur);
}

QRect TLecteurPrincipale::RectanglePartie(TPartieVue partie) const {
  const QWidget* w = PartieVue(partie);
  // The rectangle is relative to the part's own parent, unlike RectangleEcranTuile, which uses the
  // screen; two parts can be compared only if they share a parent. A missing part gives a null
  // QRect.
  return w != nullptr ? w->geometry() : QRect();
}

// ---- Playback commands ---------------------------------------------------------------------

QWidget* TLecteurPrincipale::CadreCommandesMagneto() const {
  return GroupeCmdMagneto;
}

void TLecteurPrincipale::PlaceBoutonCommandes(TBoutonVue bouton, const QRect& place) {
  TQSBouton* b = BoutonVue(bouton);
  if (b == nullptr || GroupeCmdMagneto == nullptr) return;
  // Moving a widget to the parent it has would hide it: only a button of another part moves.
  if (b->parentWidget() != GroupeCmdMagneto) b->setParent(GroupeCmdMagneto);
  // Set last because place is relative to the command group. A button that has just changed parent
  // is hidden, and setGeometry does not show it: if the group is already on screen, MontreBouton
  // has to.
  b->setGeometry(place);
}
