/*
 * Builds the window that consults the event history: filters on top, a result grid and a row of
 * buttons. FormCreate loads the configuration, language, column widths and look, then
 * RemplitListes reads the history to offer the texts found in it as filter choices. Recherche
 * reads the history again, keeps the lines that meet the filters in resultats_ and copies them to
 * the grid, whose rows allow the report preview. FormShow relies on the look and language that
 * FormCreate loaded. The flag remplissage_ silences the list handlers during refills, and count
 * holds the invalid lines of the latest reading.
 */
#include "logviewer/requeteur.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "logviewer/aproposde.h"
#include "logviewer/config.h"
#include "logviewer/etat_logviewer.h"
#include "logviewer/historique.h"
#include "logviewer/journal.h"
#include "logviewer/langue.h"
#include "logviewer/outils.h"
#include "logviewer/skin.h"
#include "platform/dialogs/messagebox.h"
#include "platform/dialogs/qt_language.h"
#include "platform/paths/paths.h"
#include "platform/process/started.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/qs_bouton.h"

namespace logviewer {

namespace {

using plat::text::FromQString;
using plat::text::ToQString;

// A column's number is also the number of the field it shows: columns 1 to 7 hold fields 1 to 7,
// and column 0 stays empty and hidden. Largeurs and the header use a plain 8 for the same count,
// so the two must change together.
constexpr int kColonnes = 8;
constexpr int kLargeurMin = 960;
constexpr int kHauteurMin = 450;
// One width per column, in pixels; -1 hides the column. By default columns 0, 3 and 5 are hidden,
// the last two being the event type and equipment type codes that the search compares but the user
// need not see.
constexpr int kLargeursDefaut[kColonnes] = {-1, 120, 250, -1, 150, -1, 200, 200};
// Fields looked at in each line: the seven of the format and the two after it (empty).
constexpr int kChampsLus = 9;

// The parent given to each of these helpers owns the new widget and deletes it, so the pointers
// kept as members must not be deleted by hand.
QLabel* NouveauLabel(QWidget* parent, const char* nom, const std::string& texte) {
  auto* l = new QLabel(ToQString(texte), parent);
  l->setObjectName(nom);
  return l;
}

QComboBox* NouvelleListe(QWidget* parent, const char* nom) {
  auto* c = new QComboBox(parent);
  c->setObjectName(nom);
  // The history's texts run to 100 characters: the list keeps its width and elides them.
  c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  c->setMinimumContentsLength(16);
  c->setMinimumWidth(170);
  c->setMaxVisibleItems(20);
  return c;
}

TQSBouton* NouveauBouton(QWidget* parent, const char* nom, const std::string& texte) {
  auto* b = new TQSBouton(parent);
  b->setObjectName(nom);
  b->setFixedSize(80, 25);
  b->SetCaption(texte);
  return b;
}

TPanel* NouveauPanel(QWidget* parent, const char* nom) {
  auto* p = new TPanel(parent);
  p->setObjectName(nom);
  return p;
}

plat::dt::TDateTime VersDate(const QDate& d) {
  return plat::dt::EncodeDate(d.year(), d.month(), d.day());
}

std::string DateCourte(plat::dt::TDateTime d) {
  return plat::dt::FormatDateTime("dd/mm/yyyy", d);
}

long Jour(plat::dt::TDateTime d) {
  return static_cast<long>(std::trunc(d));
}

// The sub-folder of dossier whose name equals nom without regard to case; empty when none.
std::string DossierSansCasse(const std::string& dossier, const std::string& nom) {
  // The name found is appended directly, so dossier must end with a separator; the result itself
  // has none at its end. A folder that cannot be opened gives an empty iteration through the error
  // code, hence the empty result rather than an exception.
  std::error_code erreur;
  for (const auto& entree :
       std::filesystem::directory_iterator(plat::paths::Local(dossier), erreur)) {
    if (entree.is_directory(erreur) &&
        plat::text::EqualsNoCase(entree.path().filename().string(), nom)) {
      return dossier + entree.path().filename().string();
    }
  }
  return {};
}

}  // namespace

// Only the widgets are created here. Files are read, and lists filled from the history, in
// FormCreate, which therefore has to run before the window is of use.
TFormRequeteur::TFormRequeteur(QWidget* owner, TEtatLogViewer& etat)
    : plat::Form(owner), etat_(etat) {
  ConstruitControles();
}

TFormRequeteur::~TFormRequeteur() = default;

std::string TFormRequeteur::Libelle(int n, const std::string& defaut) const {
  return etat_.Langue.Libelle(n, defaut);
}

std::string TFormRequeteur::Message(int n, const std::string& defaut) const {
  return etat_.Langue.Message(n, defaut);
}

void TFormRequeteur::ConstruitControles() {
  setObjectName("FormRequeteur");
  SetCaption("Consultation des \xE9v\xE9nements");
  resize(kLargeurMin, 597);
  setMinimumSize(kLargeurMin, kHauteurMin);  // the window refuses to become smaller
  setSizeGripEnabled(true);
  // The window's font: Arial (a metric-compatible face where Arial itself is missing).
  QFont police("Arial");
  police.setPointSize(9);
  setFont(police);

  // The calls that follow add their panels to this layout in turn, so their order is the order on
  // screen from top to bottom. RelieCommandes comes last because it connects widgets that all the
  // others have created.
  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(0, 0, 0, 0);
  principal->setSpacing(0);
  ConstruitMenus(principal);
  ConstruitTitre(principal);
  ConstruitFiltres(principal);
  ConstruitResultats(principal);
  ConstruitBoutons(principal);
  RelieCommandes();
}

void TFormRequeteur::ConstruitMenus(QVBoxLayout* principal) {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName("MainMenu1");
  principal->setMenuBar(MainMenu1);
  MenuFichier = MainMenu1->addMenu(ToQString("Fichier"));
  MenuFichier->setObjectName("MenuFichier");
  MenuFicQuitter = MenuFichier->addAction(ToQString("Quitter"));
  MenuFicQuitter->setObjectName("MenuFicQuitter");
  MenuLangues = MainMenu1->addMenu(ToQString("Langue"));
  MenuLangues->setObjectName("MenuLangues");
  // A menu's entry in the bar is its menuAction, so hiding that removes the entry while the QMenu
  // and its actions stay alive; AppliqueLangue still sets their title and check marks.
  MenuLangues->menuAction()->setVisible(false);
  // The literal is cut after the accent because a hexadecimal escape takes every hexadecimal digit
  // that follows: joined, \xE7 would swallow the "a" of "ais". The same cut is needed before the
  // "c" of "commande" in AppliqueTextes, but not before a letter such as "v".
  MenuLang1 =
      MenuLangues->addAction(ToQString("Fran\xE7"
                                       "ais"));
  MenuLang1->setObjectName("MenuLang1");
  MenuLang2 = MenuLangues->addAction(ToQString("English"));
  MenuLang2->setObjectName("MenuLang2");
  MenuLang3 = MenuLangues->addAction(ToQString("Deutsch"));
  MenuLang3->setObjectName("MenuLang3");
  for (QAction* a : {MenuLang1, MenuLang2, MenuLang3}) a->setCheckable(true);
  MenuAide = MainMenu1->addMenu(ToQString("?"));
  MenuAide->setObjectName("MenuAide");
  MenuAideVersion = MenuAide->addAction(ToQString("A propos de..."));
  MenuAideVersion->setObjectName("MenuAideVersion");
  MenuAideF1 = MenuAide->addAction(ToQString("Aide"));
  MenuAideF1->setObjectName("MenuAideF1");
  MenuAideF1->setShortcut(QKeySequence(Qt::Key_F1));
  MenuAideF1->setShortcutContext(Qt::WindowShortcut);
  addAction(MenuAideF1);  // F1 works without the menu bar having the focus
}

void TFormRequeteur::ConstruitTitre(QVBoxLayout* principal) {
  PanelTitre = NouveauPanel(this, "PanelTitre");
  PanelTitre->setFixedHeight(44);
  auto* titre = new QHBoxLayout(PanelTitre);
  titre->setContentsMargins(12, 4, 12, 4);
  LabelForm = NouveauLabel(PanelTitre, "LabelForm", "Consultation de l'historique");
  QFont grand = LabelForm->font();
  grand.setPointSize(14);
  grand.setBold(true);
  LabelForm->setFont(grand);
  titre->addWidget(LabelForm);
  principal->addWidget(PanelTitre);
}

// The filters: the event, equipment and user lists, the date choice and the count of the
// invalid lines.
void TFormRequeteur::ConstruitFiltres(QVBoxLayout* principal) {
  PanelFenetreSaisie = NouveauPanel(this, "PanelFenetreSaisie");
  auto* filtres = new QGridLayout(PanelFenetreSaisie);
  filtres->setContentsMargins(12, 10, 12, 10);
  filtres->setHorizontalSpacing(10);
  filtres->setVerticalSpacing(8);
  LabelTypeEvenement =
      NouveauLabel(PanelFenetreSaisie, "LabelTypeEvenement", "Type \xE9v\xE9nement");
  cbEventType = NouvelleListe(PanelFenetreSaisie, "cbEventType");
  LabelLibelleEvenement =
      NouveauLabel(PanelFenetreSaisie, "LabelLibelleEvenement", "Libell\xE9 \xE9v\xE9nement");
  cbEventLibelle = NouvelleListe(PanelFenetreSaisie, "cbEventLibelle");
  cbEventLibelle->setMinimumWidth(240);
  LabelTypeMateriel = NouveauLabel(PanelFenetreSaisie, "LabelTypeMateriel", "Type mat\xE9riel");
  cbMatType = NouvelleListe(PanelFenetreSaisie, "cbMatType");
  LabelLibelleMateriel =
      NouveauLabel(PanelFenetreSaisie, "LabelLibelleMateriel", "Libell\xE9 mat\xE9riel");
  cbMatLibelle = NouvelleListe(PanelFenetreSaisie, "cbMatLibelle");
  cbMatLibelle->setMinimumWidth(240);
  LabelUtilisateur = NouveauLabel(PanelFenetreSaisie, "LabelUtilisateur", "Utilisateur");
  cbUtilisateur = NouvelleListe(PanelFenetreSaisie, "cbUtilisateur");
  filtres->addWidget(LabelTypeEvenement, 0, 0);
  filtres->addWidget(cbEventType, 0, 1);
  filtres->addWidget(LabelLibelleEvenement, 0, 2);
  filtres->addWidget(cbEventLibelle, 0, 3);
  filtres->addWidget(LabelUtilisateur, 0, 4);
  filtres->addWidget(cbUtilisateur, 0, 5);
  filtres->addWidget(LabelTypeMateriel, 1, 0);
  filtres->addWidget(cbMatType, 1, 1);
  filtres->addWidget(LabelLibelleMateriel, 1, 2);
  filtres->addWidget(cbMatLibelle, 1, 3);
  ConstruitDates(filtres);
  LabelWarning = NouveauLabel(PanelFenetreSaisie, "LabelWarning", "Warning");
  QPalette rouge = LabelWarning->palette();
  rouge.setColor(QPalette::WindowText, QColor(192, 0, 0));
  LabelWarning->setPalette(rouge);
  // The third row is shared: the date panel spans columns 0 to 3 and this label columns 4 and 5.
  // The stretch given to columns 3 and 5 sends the spare width to the label lists and the user
  // list.
  filtres->addWidget(LabelWarning, 2, 4, 1, 2);
  filtres->setColumnStretch(3, 1);
  filtres->setColumnStretch(5, 1);
  principal->addWidget(PanelFenetreSaisie);
}

// The date choice, under the lists: its mode and the one or two dates it takes.
void TFormRequeteur::ConstruitDates(QGridLayout* filtres) {
  PanelRechDates = NouveauPanel(PanelFenetreSaisie, "PanelRechDates");
  auto* dates = new QHBoxLayout(PanelRechDates);
  dates->setContentsMargins(0, 0, 0, 0);
  dates->setSpacing(8);
  LabelParDates = NouveauLabel(PanelRechDates, "LabelParDates", "Par date(s)");
  cbRechDate = NouvelleListe(PanelRechDates, "cbRechDate");
  LabelDate1 = NouveauLabel(PanelRechDates, "LabelDate1", "du");
  DateTimePicker1 = new QDateEdit(PanelRechDates);
  DateTimePicker1->setObjectName("DateTimePicker1");
  LabelDate2 = NouveauLabel(PanelRechDates, "LabelDate2", "au");
  DateTimePicker2 = new QDateEdit(PanelRechDates);
  DateTimePicker2->setObjectName("DateTimePicker2");
  for (QDateEdit* d : {DateTimePicker1, DateTimePicker2}) {
    d->setCalendarPopup(true);
    // Qt reads MM as the month and mm as the minutes, so the capitals matter here.
    d->setDisplayFormat("dd/MM/yyyy");
    d->setMinimumWidth(115);
  }
  dates->addWidget(LabelParDates);
  dates->addWidget(cbRechDate);
  dates->addSpacing(10);
  dates->addWidget(LabelDate1);
  dates->addWidget(DateTimePicker1);
  dates->addWidget(LabelDate2);
  dates->addWidget(DateTimePicker2);
  dates->addStretch(1);
  filtres->addWidget(PanelRechDates, 2, 0, 1, 4);
}

// The grid of the results, and the hidden list of the report's criteria.
void TFormRequeteur::ConstruitResultats(QVBoxLayout* principal) {
  ListBoxCriteres = new QListWidget(this);
  ListBoxCriteres->setObjectName("ListBoxCriteres");
  // The list is never laid out; it serves as storage that Recherche refills with one entry per
  // active criterion.
  ListBoxCriteres->setVisible(false);

  PanelResultats = NouveauPanel(this, "PanelResultats");
  auto* resultats = new QVBoxLayout(PanelResultats);
  resultats->setContentsMargins(12, 6, 12, 6);
  LabelNbOccurences =
      NouveauLabel(PanelResultats, "LabelNbOccurences", "R\xE9sultat de la recherche : ");
  GridResults = new QTableWidget(PanelResultats);
  GridResults->setObjectName("GridResults");
  GridResults->setColumnCount(kColonnes);
  GridResults->verticalHeader()->setVisible(false);
  // Row heights are fixed while the column widths below stay adjustable by hand, which is why the
  // widths are read back from the grid before it is reset or the window closes.
  GridResults->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  GridResults->verticalHeader()->setDefaultSectionSize(24);
  GridResults->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  GridResults->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  GridResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridResults->setSelectionBehavior(QAbstractItemView::SelectRows);
  GridResults->setSelectionMode(QAbstractItemView::SingleSelection);
  GridResults->setAlternatingRowColors(true);
  resultats->addWidget(LabelNbOccurences);
  resultats->addWidget(GridResults, 1);
  principal->addWidget(PanelResultats, 1);
}

void TFormRequeteur::ConstruitBoutons(QVBoxLayout* principal) {
  PanelBoutons = NouveauPanel(this, "PanelBoutons");
  PanelBoutons->setFixedHeight(45);
  auto* boutons = new QHBoxLayout(PanelBoutons);
  boutons->setContentsMargins(12, 0, 12, 0);
  BtnRaz = NouveauBouton(PanelBoutons, "BtnRaz", "RAZ");
  PanelBoutonDroite = NouveauPanel(PanelBoutons, "PanelBoutonDroite");
  auto* droite = new QHBoxLayout(PanelBoutonDroite);
  droite->setContentsMargins(0, 0, 0, 0);
  droite->setSpacing(10);
  BtnApercu = NouveauBouton(PanelBoutonDroite, "BtnApercu", "Aper\xE7u");
  // There is nothing to preview yet. AfficheNbResultats enables the button when there are rows but
  // never disables it, so each method that empties the results before a new count has to disable
  // it itself.
  BtnApercu->SetEnabled(false);
  BtnRecherche = NouveauBouton(PanelBoutonDroite, "BtnRecherche", "Rechercher");
  BtnFermer = NouveauBouton(PanelBoutonDroite, "BtnFermer", "Fermer");
  droite->addWidget(BtnApercu);
  droite->addWidget(BtnRecherche);
  droite->addWidget(BtnFermer);
  boutons->addWidget(BtnRaz);
  boutons->addStretch(1);
  boutons->addWidget(PanelBoutonDroite);
  principal->addWidget(PanelBoutons);
}

void TFormRequeteur::RelieCommandes() {
  BtnRaz->OnClick = [this](QWidget*) { BtnRazClick(); };
  BtnApercu->OnClick = [this](QWidget*) { BtnApercuClick(); };
  BtnRecherche->OnClick = [this](QWidget*) { BtnRechercheClick(); };
  BtnFermer->OnClick = [this](QWidget*) { BtnFermerClick(); };
  connect(MenuFicQuitter, &QAction::triggered, this, [this] { MenuFicQuitterClick(); });
  connect(MenuLang1, &QAction::triggered, this, [this] { MenuLang1Click(); });
  connect(MenuLang2, &QAction::triggered, this, [this] { MenuLang2Click(); });
  connect(MenuLang3, &QAction::triggered, this, [this] { MenuLang3Click(); });
  connect(MenuAideVersion, &QAction::triggered, this, [this] { MenuAideVersionClick(); });
  connect(MenuAideF1, &QAction::triggered, this, [this] { MenuAideF1Click(); });
  // currentIndexChanged is also emitted when code changes the index, not just the user. The
  // handlers of the two type lists read the whole history again, so remplissage_ holds them back
  // while the lists are being rebuilt. The label and user lists have no handler and are simply
  // read when a search starts.
  connect(cbEventType, &QComboBox::currentIndexChanged, this, [this] {
    if (!remplissage_) cbEventTypeChange();
  });
  connect(cbMatType, &QComboBox::currentIndexChanged, this, [this] {
    if (!remplissage_) cbMatTypeChange();
  });
  connect(cbRechDate, &QComboBox::currentIndexChanged, this, [this] {
    if (!remplissage_) cbRechDateChange();
  });
}

// ------------------------------------------------------------------------------------------
// Creation, showing, closing

void TFormRequeteur::FormCreate() {
  count = 0;
  // The window's present geometry goes into the configuration before the load, so a value the load
  // leaves alone still describes this window. The language comes out of the same load, and the two
  // calls after it depend on it.
  etat_.Config.Left = x();
  etat_.Config.Top = y();
  etat_.Config.Width = width();
  etat_.Config.Height = height();
  ChargeConfigLogViewer(etat_.Config, etat_.Langue.LangueCourante);
  ChargeMultilingue(etat_.Langue);
  InstalleLangueQt();

  // Stored position, unless it lies beyond the desktop.
  QRect bureau(0, 0, 1024, 768);
  // The virtual geometry covers all the screens, and 1024 by 768 stands in when there is none. On
  // a desktop 1920 wide, a stored left of 2000 becomes 0 while 1900 is kept. The two coordinates
  // are tested separately, and negative ones pass unchanged.
  if (QScreen* ecran = QGuiApplication::primaryScreen()) bureau = ecran->virtualGeometry();
  int gauche = etat_.Config.Left;
  int haut = etat_.Config.Top;
  if (gauche >= bureau.width()) gauche = 0;
  if (haut >= bureau.height()) haut = 0;
  move(gauche, haut);

  // InitGrille(true) takes its widths from the grid, so the defaults have to be applied there
  // first. They are set again before the stored widths are loaded over them, then MetLargeurs
  // passes the result to the grid.
  LargeursParDefaut();
  InitGrille(true);
  LargeursParDefaut();
  ChargeLargeursGrille(largeurs_.data());
  MetLargeurs();
  AppliqueTextes();
  // This must follow AppliqueTextes, which fills the two type lists: it puts every filter list on
  // its blank first entry, adding one where the list is still empty.
  RazSelections();
  remplissage_ = true;
  cbRechDate->setCurrentIndex(0);
  remplissage_ = false;
  AfficheModeDate();
  DateTimePicker1->setDate(QDate::currentDate());
  DateTimePicker2->setDate(QDate::currentDate());

  ChargeSkinLogViewer(etat_.Skin);
  AppliqueSkinFormulaire(etat_.Skin, this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  ChargeLookLogViewer(etat_.Look);
  // BtnRaz receives the look first and serves as the model for the next two buttons. BtnApercu is
  // left out because it is disabled; AfficheNbResultats gives it the look when it enables it.
  AppliqueLookBouton(etat_.Look, BtnRaz);
  CopieStyleBouton(BtnRaz, BtnFermer);
  CopieStyleBouton(BtnRaz, BtnRecherche);
  AplatitPanel(PanelRechDates);
  AplatitPanel(PanelResultats);
  AplatitPanel(PanelBoutonDroite);
  ChargeLookLogViewer(etat_.Look);

  // The chosen type codes restrict the label lists, so the type lists must be filled and reset
  // before this first reading of the history.
  RemplitListes();
}

void TFormRequeteur::FormShow() {
  // AppliqueLangue writes the standard caption into the window and the title label, so the name
  // given by the look has to be applied after it or it would be overwritten.
  AppliqueLangue();
  CouleurFond(this, etat_.Look.CouleurFond);
  CouleurFond(PanelFenetreSaisie, etat_.Look.CouleurFond);
  CouleurFond(PanelRechDates, etat_.Look.CouleurFond);
  CouleurFond(PanelResultats, etat_.Look.CouleurFond);
  CouleurFond(PanelBoutons, etat_.Look.CouleurBandeau);
  CouleurFond(PanelBoutonDroite, etat_.Look.CouleurBandeau);
  if (!etat_.Look.Nom.empty()) {
    SetCaption(etat_.Look.Nom);
    LabelForm->setText(ToQString(etat_.Look.Nom));
  }
}

void TFormRequeteur::FormClose(plat::CloseAction& action) {
  action = plat::CloseAction::Free;
  etat_.Config.Left = x();
  etat_.Config.Top = y();
  etat_.Config.Width = width();
  etat_.Config.Height = height();
  // Stored as 2 for maximised, 1 for minimised and 0 for a normal window; maximised is tested
  // first.
  etat_.Config.WindowState = isMaximized() ? 2 : (isMinimized() ? 1 : 0);
  SauveConfigLogViewer(etat_.Config, etat_.Langue.LangueCourante);
  // The widths come from the grid and not from largeurs_, which does not follow the columns the
  // user drags. Hidden columns are written as -1.
  const std::array<int, 8> l = Largeurs();
  SauveLargeursGrille(l.data());
}

void TFormRequeteur::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Recherche();
      event->accept();
      return;
    case Qt::Key_Escape:
      event->accept();  // the main window does not close on Escape
      return;
    default:
      plat::Form::keyPressEvent(event);
  }
}

// ------------------------------------------------------------------------------------------
// Texts

void TFormRequeteur::AppliqueTextes() {
  // The title label copies the caption just set, so these two lines must stay in this order.
  SetCaption(Libelle(0, "Consultation des \xE9v\xE9nements"));
  LabelForm->setText(windowTitle());
  AfficheNbResultats();
  AfficheLignesInvalides();

  remplissage_ = true;
  // Clearing the list loses the chosen mode, so its index is saved and put back; -1, from a list
  // not yet filled, becomes 0. The position is the mode that AfficheModeDate and Recherche test: 0
  // all dates, 1 one day, 2 between two dates, 3 from a date, 4 up to a date. The texts are
  // numbered 15 to 19 in that order, so mode 3 takes text 18.
  const int mode = cbRechDate->currentIndex();
  cbRechDate->clear();
  static const char* const kModes[] = {"Toutes les dates", "Un jour", "Entre deux dates",
                                       "A partir du", "Jusqu'au"};
  for (int i = 0; i < 5; ++i) cbRechDate->addItem(ToQString(Libelle(15 + i, kModes[i])));
  cbRechDate->setCurrentIndex(mode < 0 ? 0 : mode);
  remplissage_ = false;
  AfficheModeDate();

  // The codes E, V, T and C, P are the values compared with fields 3 and 5 of the history lines.
  // They stay the same in every language; only the texts beside them are translated.
  RemplitListeType(cbEventType, {{Libelle(27, "Zorovidi"), "E"},
                                 {Libelle(28, "Visualisation"), "V"},
                                 {Libelle(39,
                                          "T\xE9l\xE9"
                                          "commande"),
                                  "T"}});
  RemplitListeType(cbMatType,
                   {{Libelle(32, "Cam\xE9ra"), "C"}, {Libelle(33, "P\xE9riph\xE9rique"), "P"}});
}

void TFormRequeteur::RemplitListeType(
    QComboBox* liste, const std::vector<std::pair<std::string, std::string>>& entrees) {
  remplissage_ = true;
  // The choice is kept by position, not by code, and the entries are sorted on translated text, so
  // a change of language can put another code at the same place. ChangeLangue avoids this by
  // returning to entry 0 before the lists are rebuilt.
  const int index = liste->currentIndex();
  std::vector<std::string> lignes;
  for (const auto& [libelle, code] : entrees)
    lignes.push_back(AjouteLigneListe(libelle, code, "", ""));
  std::sort(lignes.begin(), lignes.end(), [](const std::string& a, const std::string& b) {
    return plat::text::CompareDisplayOrder(a, b) < 0;
  });
  liste->clear();
  // The blank entry carries no code, and an empty code means no restriction in both RemplitListes
  // and Recherche. The other entries show column 0 and keep the whole line as item data, from
  // which column 1 later gives the code.
  liste->addItem(QString(), ToQString(std::string()));
  for (const std::string& l : lignes) {
    liste->addItem(ToQString(LitColonneTreeView(l, 0)), ToQString(l));
  }
  liste->setCurrentIndex(index < 0 ? 0 : std::min(index, liste->count() - 1));
  remplissage_ = false;
}

void TFormRequeteur::AppliqueLangue() {
  // Without loaded language elements the French texts set when the window was built stay in place.
  if (!etat_.Langue.EtatLangue.elementsLus) return;
  AppliqueTextes();
  // The headings are part of the grid's reset, which also drops the rows, since their translated
  // texts belong to the language in use when they were found.
  InitGrille(true);
  MenuLangues->setTitle(ToQString(Libelle(273, "Langue")));
  MenuLang1->setChecked(etat_.Langue.LangueCourante == "Francais");
  MenuLang2->setChecked(etat_.Langue.LangueCourante == "English");
  MenuLang3->setChecked(etat_.Langue.LangueCourante == "Deutsch");
  MenuFichier->setTitle(ToQString(Libelle(13, "Fichier")));
  MenuFicQuitter->setText(ToQString(Libelle(14, "Quitter")));
  MenuAideVersion->setText(ToQString(Libelle(249, "A propos de...")));
  MenuAideF1->setText(ToQString(Libelle(347, "Aide")));
  LabelTypeEvenement->setText(ToQString(Libelle(1, "Type \xE9v\xE9nement")));
  LabelLibelleEvenement->setText(ToQString(Libelle(2, "Libell\xE9 \xE9v\xE9nement")));
  LabelTypeMateriel->setText(ToQString(Libelle(3, "Type mat\xE9riel")));
  LabelLibelleMateriel->setText(ToQString(Libelle(4, "Libell\xE9 mat\xE9riel")));
  LabelUtilisateur->setText(ToQString(Libelle(5, "Utilisateur")));
  LabelParDates->setText(ToQString(Libelle(6, "Par date(s)")));
  BtnRaz->SetCaption(Libelle(29, "RAZ"));
  BtnApercu->SetCaption(Libelle(30, "Aper\xE7u"));
  BtnRecherche->SetCaption(Libelle(31, "Rechercher"));
  BtnFermer->SetCaption(Libelle(12, "Fermer"));
}

// Qt's own texts in the program's language (the preview's toolbar, the print and page
// dialogs), where the machine has their translations.
void TFormRequeteur::InstalleLangueQt() {
  // The first two letters in lower case give the language code: "Francais" becomes "fr", "English"
  // "en" and "Deutsch" "de". A new language whose name does not begin with its code would need a
  // table here.
  plat::dialogs::InstallQtLanguage(
      plat::text::LowerCase(etat_.Langue.LangueCourante.substr(0, 2)));
}

void TFormRequeteur::ChangeLangue(const std::string& langue) {
  // Clicking a checkable action toggles it by itself, so all three marks are set explicitly;
  // otherwise choosing the current language again would clear its mark.
  MenuLang1->setChecked(langue == "Francais");
  MenuLang2->setChecked(langue == "English");
  MenuLang3->setChecked(langue == "Deutsch");
  RazSelections();
  etat_.Langue.LangueCourante = langue;
  ChargeMultilingue(etat_.Langue);
  InstalleLangueQt();
  AppliqueLangue();
  // The event texts are translated: those of the previous language would match no line.
  VideListeEvenements();
  RemplitListes();
}

// ------------------------------------------------------------------------------------------
// Grid

void TFormRequeteur::LargeursParDefaut() {
  std::copy(std::begin(kLargeursDefaut), std::end(kLargeursDefaut), largeurs_.begin());
  MetLargeurs();
}

void TFormRequeteur::MetLargeurs() {
  for (int c = 0; c < kColonnes; ++c) {
    // Column 0 is hidden whatever largeurs_ holds for it. A negative width hides any other column,
    // and Largeurs turns a hidden column back into -1, so a saved set of widths restores the same
    // columns.
    const int l = c == 0 ? -1 : largeurs_[c];
    GridResults->setColumnHidden(c, l < 0);
    if (l >= 0) GridResults->setColumnWidth(c, l);
  }
}

std::array<int, 8> TFormRequeteur::Largeurs() const {
  std::array<int, 8> l{};
  for (int c = 0; c < kColonnes; ++c) {
    l[c] = GridResults->isColumnHidden(c) ? -1 : GridResults->columnWidth(c);
  }
  return l;
}

void TFormRequeteur::InitGrille(bool garderLargeurs) {
  if (garderLargeurs) {
    // Widths the user has dragged exist only in the grid, so they are read before anything is
    // reset and put back by MetLargeurs at the end.
    largeurs_ = Largeurs();
  }
  GridResults->setColumnCount(kColonnes);
  resultats_.clear();
  GridResults->setRowCount(0);
  titres_[0].clear();
  QStringList entetes{QString()};
  for (int c = 1; c < kColonnes; ++c) {
    // Headings are texts 20 to 26 for columns 1 to 7: column 2 takes text 21 and column 6 text 25,
    // the same two that Recherche uses to name its event and equipment criteria.
    titres_[c] = Libelle(19 + c);
    entetes << ToQString(titres_[c]);
  }
  GridResults->setHorizontalHeaderLabels(entetes);
  if (!garderLargeurs) LargeursParDefaut();
  MetLargeurs();
}

void TFormRequeteur::ResultatsVersGrille() {
  GridResults->setRowCount(static_cast<int>(resultats_.size()));
  for (int r = 0; r < static_cast<int>(resultats_.size()); ++r) {
    for (int c = 0; c < kColonnes; ++c) {
      // The table takes ownership of each item and deletes it when it is replaced or when
      // InitGrille sets the row count to 0.
      GridResults->setItem(r, c, new QTableWidgetItem(ToQString(resultats_[r][c])));
    }
  }
}

std::string TFormRequeteur::Cellule(int colonne, int ligne) const {
  // Row 0 is the heading and results start at 1, so row 1 reads resultats_[0] and row
  // NbResultats() is the last valid one. Anything outside gives an empty text.
  if (colonne < 0 || colonne >= kColonnes || ligne < 0) return {};
  if (ligne == 0) return titres_[colonne];
  if (ligne > NbResultats()) return {};
  return resultats_[ligne - 1][colonne];
}

// ------------------------------------------------------------------------------------------
// Lists

std::string TFormRequeteur::EntreeListe(const QComboBox* liste, int index) {
  // Returns the hidden data line of the entry, which holds its code, whereas TexteChoisi returns
  // the visible text. An index of -1, meaning no selection, gives an empty string.
  if (index < 0 || index >= liste->count()) return {};
  return FromQString(liste->itemData(index).toString());
}

std::string TFormRequeteur::TexteChoisi(const QComboBox* liste) {
  if (liste->currentIndex() < 0) return {};
  return FromQString(liste->currentText());
}

void TFormRequeteur::AjouteTrie(QComboBox* liste, const std::string& texte) {
  const QString q = ToQString(texte);
  // The place is the first entry that sorts after the text, or the end. Adding "Beta" to a blank,
  // "Alpha" and "Gamma" gives place 2. The loop still runs to the end once the place is found, so
  // that a duplicate further down is noticed. Blank entries are passed over, which keeps the one
  // at the top first.
  int position = liste->count();
  for (int i = 0; i < liste->count(); ++i) {
    const std::string element = FromQString(liste->itemText(i));
    if (element == texte) return;  // already there
    if (position == liste->count() && !element.empty() &&
        plat::text::CompareDisplayOrder(texte, element) < 0) {
      position = i;
    }
  }
  // Keeps the entry before it: the insertion does not change the chosen text.
  const bool garde = remplissage_;
  remplissage_ = true;
  liste->insertItem(position, q);
  remplissage_ = garde;
}

void TFormRequeteur::VideListeEvenements() {
  cbEventLibelle->clear();
  cbEventLibelle->addItem(QString());
  cbEventLibelle->setCurrentIndex(0);
}

void TFormRequeteur::VideListeMateriels() {
  cbMatLibelle->clear();
  cbMatLibelle->addItem(QString());
  cbMatLibelle->setCurrentIndex(0);
}

void TFormRequeteur::VideListeUtilisateurs() {
  cbUtilisateur->clear();
  cbUtilisateur->addItem(QString());
  cbUtilisateur->setCurrentIndex(0);
}

void TFormRequeteur::RazSelections() {
  // The guard prevents the type lists from each starting a new reading of the history; callers
  // that need fresh label lists call RemplitListes afterwards. The date mode is not among these
  // lists and keeps its value.
  remplissage_ = true;
  for (QComboBox* c : {cbEventType, cbEventLibelle, cbMatType, cbMatLibelle, cbUtilisateur}) {
    if (c->count() == 0) c->addItem(QString());
    c->setCurrentIndex(0);
  }
  remplissage_ = false;
}

bool TFormRequeteur::ValideChamp(int champ, const std::string& texte) const {
  // True means that the field is invalid, the reverse of what the name suggests; both callers
  // count and drop the line on true.
  return ChampInvalide(champ, texte);
}

void TFormRequeteur::RemplitListes() {
  LabelWarning->clear();
  // The count restarts because the whole file is read again; otherwise each refill would add the
  // same invalid lines once more.
  count = 0;
  for (QComboBox* c : {cbEventLibelle, cbMatLibelle, cbUtilisateur}) {
    if (c->count() == 0) c->addItem(QString());
  }
  // The chosen type entries restrict the label lists by their code column.
  const std::string codeEvenement =
      LitColonneTreeView(EntreeListe(cbEventType, cbEventType->currentIndex()), 1);
  const std::string codeMateriel =
      LitColonneTreeView(EntreeListe(cbMatType, cbMatType->currentIndex()), 1);
  std::vector<std::string> lignes;
  LitLignesHistorique(FichierHistorique(), lignes);
  for (const std::string& ligne : lignes) {
    // One slot more than the fields, so that the index is the field number, from 1; slot 0 is
    // unused.
    std::array<std::string, kChampsLus + 1> champs;
    bool valide = true;
    for (int n = 1; n <= kChampsLus && valide; ++n) {
      champs[n] = ExtraitChamp(ligne, "\t", n);
      // The field holds a code, and the list must offer its translation because Recherche compares
      // the chosen text with the translated field.
      if (n == 2) champs[n] = etat_.Langue.TraduitCode(champs[n], true);
      if (ValideChamp(n, champs[n])) {
        // A line counts once however many bad fields it has: the first one ends the loop, and the
        // line adds nothing to the lists.
        ++count;
        valide = false;
      }
    }
    if (!valide) continue;
    if (!champs[2].empty() && (codeEvenement.empty() || champs[3] == codeEvenement))
      AjouteTrie(cbEventLibelle, champs[2]);
    if (!champs[4].empty()) AjouteTrie(cbUtilisateur, champs[4]);
    // A line with no equipment code still offers its equipment text whichever type is chosen.
    // AjouteTrie ignores texts already listed, so lists that were not emptied can be filled again
    // without duplicates.
    if (!champs[6].empty() &&
        (codeMateriel.empty() || champs[5].empty() || champs[5] == codeMateriel))
      AjouteTrie(cbMatLibelle, champs[6]);
  }
  AfficheLignesInvalides();
}

// ------------------------------------------------------------------------------------------
// Dates

void TFormRequeteur::AfficheModeDate() {
  const int mode = cbRechDate->currentIndex();
  // Modes 1 to 4 use the first date and only mode 2 uses the second. Mode 0, or -1 for an empty
  // list, hides both. Recherche looks at the visibility of the second picker to decide whether to
  // check the order of the dates.
  const bool premier = mode >= 1 && mode <= 4;
  const bool second = mode == 2;
  LabelDate1->setVisible(premier);
  DateTimePicker1->setVisible(premier);
  LabelDate2->setVisible(second);
  DateTimePicker2->setVisible(second);
  switch (mode) {
    case 1:
      LabelDate1->setText(ToQString(Libelle(9, "le")));
      break;
    case 2:
      LabelDate1->setText(ToQString(Libelle(7, "du")));
      LabelDate2->setText(ToQString(Libelle(8, "au")));
      break;
    case 3:
      LabelDate1->setText(ToQString(Libelle(18, "A partir du")));
      break;
    case 4:
      LabelDate1->setText(ToQString(Libelle(19, "Jusqu'au")));
      break;
    default:
      break;
  }
}

void TFormRequeteur::cbRechDateChange() {
  AfficheModeDate();
}

plat::dt::TDateTime TFormRequeteur::Date1() const {
  return VersDate(DateTimePicker1->date());
}

plat::dt::TDateTime TFormRequeteur::Date2() const {
  return VersDate(DateTimePicker2->date());
}

// ------------------------------------------------------------------------------------------
// Search

int TFormRequeteur::Recherche() {
  BtnApercu->SetEnabled(false);
  const plat::dt::TDateTime d1 = Date1();
  const plat::dt::TDateTime d2 = Date2();
  const int mode = cbRechDate->currentIndex();
  // isHidden tells whether the picker itself was hidden, even if the window is not on screen, so
  // this amounts to testing mode 2. Equal days are accepted. On refusal the previous rows and
  // criteria stay, but the preview is already disabled.
  if (!DateTimePicker2->isHidden() && Jour(d1) > Jour(d2)) {
    plat::dialogs::ShowMessage(Message(3, "La premi\xE8re date est post\xE9rieure \xE0 la seconde"),
                               Message(17, "Erreur"), plat::dialogs::MB_OK);
    return 0;
  }

  // Criteria of the report.
  ListBoxCriteres->clear();
  auto critere = [this](const std::string& nom, const std::string& valeur) {
    // Each criterion is a name and a value separated by a tab. Inactive filters add no entry.
    ListBoxCriteres->addItem(ToQString(nom + "\t" + valeur));
  };
  switch (mode) {
    case 1:
      critere("Date", DateCourte(d1));
      break;
    case 2:
      critere("Date", Libelle(7) + " " + DateCourte(d1) + " " + Libelle(8) + " " + DateCourte(d2));
      break;
    case 3:
      critere("Date", Libelle(18) + " " + DateCourte(d1));
      break;
    case 4:
      critere("Date", Libelle(19) + " " + DateCourte(d1));
      break;
    default:
      break;
  }
  const std::string codeType =
      LitColonneTreeView(EntreeListe(cbEventType, cbEventType->currentIndex()), 1);
  const std::string texteEvenement = TexteChoisi(cbEventLibelle);
  const std::string codeMateriel =
      LitColonneTreeView(EntreeListe(cbMatType, cbMatType->currentIndex()), 1);
  const std::string libelleMateriel = TexteChoisi(cbMatLibelle);
  const std::string utilisateur = TexteChoisi(cbUtilisateur);
  if (codeType == "E") critere(Libelle(1), Libelle(27));
  if (codeType == "V") critere(Libelle(1), Libelle(28));
  if (codeType == "T") critere(Libelle(1), Libelle(39));
  if (!texteEvenement.empty()) critere(Libelle(21), texteEvenement);
  if (codeMateriel == "C") critere(Libelle(3), Libelle(32));
  if (codeMateriel == "P") critere(Libelle(3), Libelle(33));
  if (!libelleMateriel.empty()) critere(Libelle(25), libelleMateriel);
  if (!utilisateur.empty()) critere(Libelle(5), utilisateur);

  // The reset comes after the criteria are read and empties resultats_, so rows of an earlier
  // search never mix with the new ones.
  InitGrille(true);
  count = 0;
  std::vector<std::string> lignes;
  const bool lu = LitLignesHistorique(FichierHistorique(), lignes);
  for (const std::string& ligne : lignes) {
    if (ligne.empty()) continue;
    std::array<std::string, kChampsLus + 1> champs;
    bool garde = true;
    for (int n = 1; n <= kChampsLus && garde; ++n) {
      // A reference into champs: what the switch writes to c, such as the translated event text,
      // is what the row receives later. The check comes before any translation.
      std::string& c = champs[n];
      c = ExtraitChamp(ligne, "\t", n);
      if (ValideChamp(n, c)) {
        ++count;
        garde = false;
        // This leaves the loop over the fields, while the breaks inside the switch leave only the
        // switch; there, garde set to false ends the loop through its condition. A line refused by
        // one criterion therefore has its later fields neither checked nor counted.
        break;
      }
      switch (n) {
        case 1: {
          plat::dt::TDateTime d = 0;
          DateHistorique(c, d);
          const long jour = Jour(d);
          // Bounds are included. With d1 at day 100 and d2 at day 102, mode 2 keeps days 100, 101
          // and 102, mode 3 keeps 100 and later, and mode 4 keeps 100 and earlier. Mode 0 matches
          // no test and leaves garde true.
          if (mode == 1) garde = jour == Jour(d1);
          if (mode == 2) garde = Jour(d1) <= jour && jour <= Jour(d2);
          if (mode == 3) garde = jour >= Jour(d1);
          if (mode == 4) garde = jour <= Jour(d1);
          break;
        }
        case 2:
          c = etat_.Langue.TraduitCode(c, true);
          if (!texteEvenement.empty()) garde = c == texteEvenement;
          break;
        case 3:
          if (!codeType.empty()) garde = c == codeType;
          break;
        case 4:
          if (!utilisateur.empty()) garde = c == utilisateur;
          break;
        case 5:
          if (!codeMateriel.empty()) garde = c == codeMateriel;
          break;
        case 6:
          if (!libelleMateriel.empty()) garde = c == libelleMateriel;
          break;
        default:
          break;
      }
    }
    if (!garde) continue;
    std::array<std::string, kColonnes> rangee{};
    // Only the grid's own columns receive a field (the fields after the seventh are empty).
    for (int n = 1; n < kColonnes; ++n) {
      // Field 2 was translated while filtering; field 7 is translated only here, for lines that
      // were kept, with the other value of the flag.
      std::string c = n == 7 ? etat_.Langue.TraduitCode(champs[n], false) : champs[n];
      // A field equal to "0" ends the row: with "0" in field 5, columns 5, 6 and 7 stay empty.
      if (c == "0") break;
      rangee[n] = std::move(c);
    }
    resultats_.push_back(std::move(rangee));
  }
  ResultatsVersGrille();
  AfficheNbResultats();
  AfficheLignesInvalides();
  // The result tells whether the history could be read, not whether any line matched: a search
  // with no match still returns 1.
  return lu ? 1 : 0;
}

void TFormRequeteur::AfficheNbResultats() {
  LabelNbOccurences->setText(
      ToQString(plat::text::Format("%s : %d %s", Message(4, "R\xE9sultat de la recherche").c_str(),
                                   NbResultats(), Message(6, "ligne(s)").c_str())));
  if (NbResultats() > 0) {
    // Rows follow the order in which the lines were read, and the last one is selected and brought
    // into view: with 3 results, that is grid row 2.
    GridResults->selectRow(NbResultats() - 1);
    GridResults->scrollToBottom();
    BtnApercu->SetEnabled(true);
    AppliqueLookBouton(etat_.Look, BtnApercu);
  }
}

void TFormRequeteur::AfficheLignesInvalides() {
  if (count > 0) {
    LabelWarning->setText(
        ToQString(plat::text::Format("%d %s", count, Message(7, "ligne(s) invalide(s)").c_str())));
  } else {
    LabelWarning->clear();
  }
}

void TFormRequeteur::cbEventTypeChange() {
  // Emptied first because RemplitListes only adds: texts of the previously chosen type would
  // otherwise stay in the list. The equipment list follows the same rule in cbMatTypeChange.
  VideListeEvenements();
  RemplitListes();
}

void TFormRequeteur::cbMatTypeChange() {
  VideListeMateriels();
  RemplitListes();
}

void TFormRequeteur::BtnRazClick() {
  InitGrille(true);
  // Disabled here because the count that follows, now zero, leaves the button as it is.
  BtnApercu->SetEnabled(false);
  AfficheNbResultats();
  VideListeEvenements();
  VideListeMateriels();
  VideListeUtilisateurs();
  // The type lists return to their blank entry before the refill, so that RemplitListes finds no
  // code and offers the texts of every type.
  RazSelections();
  RemplitListes();
}

// ------------------------------------------------------------------------------------------
// Report, about box, help

void TFormRequeteur::BtnApercuClick() {
  if (NbResultats() == 0) return;
  // The printer is declared before the dialog that uses it, so it is destroyed after it. Both are
  // locals, which is enough because exec returns only when the preview is closed.
  QPrinter imprimante(QPrinter::HighResolution);
  QPrintPreviewDialog apercu(&imprimante, this);
  apercu.setWindowTitle(ToQString(Libelle(40, "Report Preview")));
  apercu.resize(800, 600);
  apercu.setWindowState(Qt::WindowMaximized);
  // The preview widget is internal to Qt's dialog and has to be searched for; if it is not found,
  // the dialog keeps its own zoom.
  if (auto* vue = apercu.findChild<QPrintPreviewWidget*>()) {
    vue->setZoomMode(QPrintPreviewWidget::CustomZoom);
    vue->setZoomFactor(1.0);
  }
  // The time is taken once and captured by value: paintRequested can come several times for one
  // preview, for instance after a page setup change, and each drawing then carries the same time.
  const plat::dt::TDateTime maintenant = plat::dt::Now();
  connect(&apercu, &QPrintPreviewDialog::paintRequested, this,
          [this, maintenant](QPrinter* p) { ImprimeRapport(*p, maintenant); });
  apercu.exec();
}

void TFormRequeteur::MenuAideVersionClick() {
  TFormAProposDe* apropos = plat::NewForm<TFormAProposDe>(this, etat_);
  apropos->ShowModal();
  plat::DestroyForm(apropos);
}

void TFormRequeteur::MenuAideF1Click() {
  const std::string nom =
      etat_.Langue.LangueCourante == "Francais" ? "kp9_logviewer.pdf" : "kp9_logviewer_en.pdf";
  std::string document = plat::paths::ProgramDir() + "documents/" + nom;
  if (!plat::paths::FileExists(document)) {
    // The installation names the folder "Documents"; its name is matched without regard to
    // case, as the file system the programs were made for does.
    const std::string autre = DossierSansCasse(plat::paths::ProgramDir(), "documents");
    // document changes only when the file really exists in the folder found, so the message below
    // names the standard path when both attempts fail.
    if (!autre.empty() && plat::paths::FileExists(autre + "/" + nom)) document = autre + "/" + nom;
  }
  if (!plat::paths::FileExists(document)) {
    plat::dialogs::ShowMessage(
        plat::text::Format("%s:\r\n\r\n%s", Message(92, "Fichier d'aide introuvable").c_str(),
                           document.c_str()),
        Libelle(347, "Aide"), plat::dialogs::MB_OK);
    return;
  }
  // The opener is our child, reaped when it ends; one that cannot be started is named in a box.
  plat::process::OpenReported(document, Libelle(347, "Aide"));
}

}  // namespace logviewer
