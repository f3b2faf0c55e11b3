/*
 * Shows in which hours cameras have recordings or alarms and leaves the user's choice of cameras
 * and day in the TEtatCalendrier handed by the caller. Creation fills the single-camera page. A
 * change of tab prepares the page shown again, reading the camera list from the data files before
 * colouring. Colours come from EtatHeure, asked hour by hour between OuvreConnexionMagneto and
 * FermeConnexionMagneto. The two pages keep their day apart, in DateCalendrier and
 * DerniereDateCalendrier; an OK button copies its own page's day to DateChoisieCalendrier. The
 * result outlives the window because it sits in that state, not in the form.
 */
#include "viewer/playback/calendrier_magneto.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTabBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/paths/paths.h"
#include "platform/text/format.h"
#include "platform/text/cp1252.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/look.h"
#include "suite/records/camera.h"
#include "suite/records/recorder.h"
#include "viewer/core/site_construction.h"
#include "viewer/core/site_model.h"
#include "viewer/playback/qs_calendar.h"
#include "viewer/playback/query_client.h"

using plat::text::FieldText;
using plat::text::Format;

namespace {

// Texts here hold single-byte accents such as \xE9. Handed straight to QString they would be read
// as UTF-8, where that byte alone is invalid.
QString Q(const std::string& t) {
  return plat::text::ToQString(t);
}

// Rebuilds the date from year, month and day alone, so the value carries no time of day and can be
// stored as a calendar day.
plat::dt::TDateTime Aujourdhui() {
  const plat::dt::DateTimeParts p = plat::dt::Decode(plat::dt::Now());
  return plat::dt::EncodeDate(p.year, p.month, p.day);
}

TQSBouton* Bouton(QWidget* parent, const char* nom, const char* caption, int x, int y, int l,
                  int h) {
  auto* b = new TQSBouton(parent);
  b->setObjectName(nom);
  b->SetCaption(caption);
  b->setGeometry(x, y, l, h);
  b->SetColorFrom(LookCommun.LookCouleurBoutonFrom);
  b->SetColorTo(LookCommun.LookCouleurBoutonTo);
  b->SetOverColorFrom(LookCommun.LookCouleurBoutonSurvolFrom);
  b->SetOverColorTo(LookCommun.LookCouleurBoutonSurvolTo);
  return b;
}

// The three squares use the same white, blue and red as ColoreCase; change both together or the
// legend no longer explains the grids. Rows stand 20 pixels apart: with y = 360 they are at 360,
// 380 and 400.
void Legende(QWidget* page, int x, int y) {
  struct L {
    const char* texte;
    QColor couleur;
  };
  const L l[] = {{"pas d'enregistrement", Qt::white},
                 {"enregistrements", QColor(0, 0, 255)},
                 {"enregistrements et alarmes", QColor(255, 0, 0)}};
  for (int i = 0; i < 3; ++i) {
    auto* carre = new QFrame(page);
    carre->setGeometry(x, y + i * 20, 14, 14);
    carre->setAutoFillBackground(true);
    QPalette p = carre->palette();
    p.setColor(QPalette::Window, l[i].couleur);
    carre->setPalette(p);
    carre->setFrameStyle(QFrame::Box);
    auto* t = new QLabel(Q(l[i].texte), page);
    t->move(x + 20, y + i * 20);
    t->adjustSize();
  }
}

// Column 0 holds a label and hour h sits in column h + 1, so 25 columns cover hours 00 to 23. A
// 26th column gets an empty title and serves for tick boxes.
QTableWidget* NouvelleGrille(QWidget* parent, const char* nom, int colonnes, int largeur0) {
  auto* g = new QTableWidget(parent);
  g->setObjectName(nom);
  // Must come before the titles are set, since Qt gives labels only to columns that already exist.
  g->setColumnCount(colonnes);
  g->verticalHeader()->hide();
  g->verticalHeader()->setDefaultSectionSize(21);
  // Lowered before the widths are set: a section cannot be made narrower than the header's
  // minimum, which could otherwise widen the 21-pixel hour columns.
  g->horizontalHeader()->setMinimumSectionSize(10);
  // The grid only displays: no selection, no typing, no focus. Tick boxes still answer the mouse,
  // since that depends on the item's own flags.
  g->setSelectionMode(QAbstractItemView::NoSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setFocusPolicy(Qt::NoFocus);
  QStringList titres;
  titres << "";
  for (int h = 0; h < 24; ++h) titres << QString("%1").arg(h, 2, 10, QChar('0'));
  if (colonnes > 25) titres << "";
  g->setHorizontalHeaderLabels(titres);
  g->setColumnWidth(0, largeur0);
  for (int c = 1; c < colonnes; ++c) g->setColumnWidth(c, 21);
  // The fixed cells' colour 2476028.
  g->horizontalHeader()->setStyleSheet(
      "QHeaderView::section { background-color: " + ColorToQColor(2476028).name() + "; }");
  return g;
}

// A table cell has no item until one is set, so the first access creates it. The table then owns
// the item, and callers must not delete it.
QTableWidgetItem* Case(QTableWidget* g, int ligne, int col) {
  QTableWidgetItem* it = g->item(ligne, col);
  if (it == nullptr) {
    it = new QTableWidgetItem;
    g->setItem(ligne, col, it);
  }
  return it;
}

// 2 gives red and 1 blue; every other value, 0 or negative alike, gives white and so looks like an
// hour without recording.
void ColoreCase(QTableWidget* g, int ligne, int col, std::int32_t etat) {
  Case(g, ligne, col)->setBackground(etat == 2   ? QColor(255, 0, 0)
                                     : etat == 1 ? QColor(0, 0, 255)
                                                 : QColor(Qt::white));
}

}  // namespace

// Takes months 1 to 12 and returns an empty text for anything else. December's literal is cut in
// two because the c and e after \xE9 are hexadecimal digits and would be absorbed into the escape.
const char* NomMois(int mois) {
  static const char* kNoms[12] = {"Janvier", "F\xE9vrier", "Mars",      "Avril",
                                  "Mai",     "Juin",       "Juillet",   "Ao\xFBt",
                                  "Septembre", "Octobre",  "Novembre",  "D\xE9" "cembre"};
  return mois >= 1 && mois <= 12 ? kNoms[mois - 1] : "";
}

// Rebuilds the list from the data files: of each site's cameras it keeps the active ones that the
// site's recorder has on a channel, until the table is full. With ModeMulti at 0 the loop runs
// once, with an empty site name and no site subfolder.
void ChargeCamerasCalendrier(const TModeleSites& sites, TEtatCalendrier& etat) {
  etat.NbCamerasCalendrier = 0;
  const int nbSites = sites.ModeMulti != 0 ? sites.NbSites : 1;
  for (int s = 0; s < nbSites && etat.NbCamerasCalendrier < kNbMaxCamerasCalendrier; ++s) {
    const std::string site =
        sites.ModeMulti != 0 ? FieldText(sites.NomsSites[s], sizeof sites.NomsSites[s]) : "";
    auto chemin = [&](const char* nom) {
      return plat::paths::Local(
          sites.ModeMulti != 0
              ? Format("%.200s\\%.20s\\%.30s", Dossiers.RepDonnees.c_str(), site.c_str(), nom)
              : Format("%.200s\\%.30s", Dossiers.RepDonnees.c_str(), nom));
    };
    // Only the first recorder record is read, and it supplies host and port for all cameras of the
    // site. If it cannot be read, the site is skipped and the next one tried.
    TLecteurEnregistrements enregistreurs(chemin("enregistreurs_v1.dat"));
    TParamEnregistreur e{};
    if (!enregistreurs.Lit(e)) continue;
    TLecteurEnregistrements cameras(chemin("cameras_v1.dat"));
    auto c = std::make_unique<TParamCamera>();
    while (etat.NbCamerasCalendrier < kNbMaxCamerasCalendrier && cameras.Lit(*c)) {
      if (c->Active == 0) continue;
      bool surVoie = false;
      const std::int32_t nbVoies = e.NbVoies;
      // The count comes from a file and bounds the index into Voies, so it is held to 0..100: 150
      // would give 100, and -5 would give 0, leaving the site without cameras.
      const int nb = std::clamp<std::int32_t>(nbVoies, 0, 100);
      for (int i = 0; i < nb && !surVoie; ++i) {
        surVoie = e.Voies[i] == static_cast<std::uint32_t>(c->IdCamera);
      }
      if (!surVoie) continue;
      TCameraCalendrier& k = etat.CamerasCalendrier[etat.NbCamerasCalendrier++];
      // The entry may still hold a camera from an earlier load, as the state is reused; clearing
      // it leaves no old bytes behind shorter texts.
      std::memset(&k, 0, sizeof k);
      const std::string libelle = FieldText(c->Libelle, sizeof c->Libelle).substr(0, 20);
      CopieTexte(k.Libelle, libelle);
      CopieTexte(k.Hote, FieldText(e.AdresseIp, sizeof e.AdresseIp).substr(0, 20));
      k.Port = e.RedistVideoPort;
      CopieTexte(k.Racine, FieldText(c->RepStockage, sizeof c->RepStockage).substr(0, 200));
      // An MJPEG camera with EncodageVolee set is listed as MPEG-4, and any other camera keeps its
      // own Compression. EtatHeure receives this value, so it affects which recordings are
      // reported.
      k.Codec = (c->Compression == kCodecMjpeg && c->EncodageVolee != 0) ? kCodecMpeg4
                                                                         : c->Compression;
      // Texte is for display and gains the site in multi-site mode, for example "Nord:Caisse 1".
      // The choice handed back uses Libelle, without that prefix.
      CopieTexte(k.Texte, sites.ModeMulti != 0
                              ? Format("%.20s:%.20s", site.c_str(), libelle.c_str())
                              : libelle);
    }
  }
}

// Builds the controls without reading any file or asking any recorder; FormCreate does that. The
// sites, delays and state are kept by reference and must outlive the form.
TCalendrierMagneto::TCalendrierMagneto(QWidget* owner, const TModeleSites& sites,
                                       const TDelaisViewer& delais,
                                       LecteurEnvironnementMagneto environnement,
                                       TEtatCalendrier& etat)
    : plat::Form(owner),
      sites_(sites),
      delais_(delais),
      environnement_(std::move(environnement)),
      etat_(etat) {
  setObjectName("CalendrierMagneto");
  SetCaption("S\xE9lection multiple pour magn\xE9to");
  setFixedSize(834, 543);
  auto* pile = new QVBoxLayout(this);
  pile->setContentsMargins(4, 4, 4, 4);
  Onglet = new QTabWidget(this);
  Onglet->setObjectName("Onglet");
  Onglet->tabBar()->setObjectName("OngletBarre");
  pile->addWidget(Onglet);

  PageMono = new QWidget;
  PageMono->setObjectName("PageMono");
  auto* libCamera = new QLabel(Q("Cam\xE9ra"), PageMono);
  libCamera->move(10, 12);
  ListeCamera = new QComboBox(PageMono);
  ListeCamera->setObjectName("ListeCamera");
  ListeCamera->setGeometry(70, 8, 250, 24);
  // Builds one month with its title label; both months share CalChange, so the day clicked last in
  // either is the one in force. Colour numbers follow the Windows order, blue in the high byte:
  // 0xFF0000 is blue and 0x0000FF red.
  auto calendrier = [&](const char* nom, const char* libelle, int x, QLabel*& lib) {
    lib = new QLabel(PageMono);
    lib->setObjectName(libelle);
    lib->setGeometry(x, 44, 294, 22);
    lib->setAlignment(Qt::AlignCenter);
    lib->setAutoFillBackground(true);
    auto* cal = new TQSCalendar(PageMono);
    cal->setObjectName(nom);
    cal->setGeometry(x, 68, 42 * 7 + 6, 26 * 7 + 6);
    cal->setAutoFillBackground(true);
    QPalette p = cal->palette();
    p.setColor(QPalette::Window, Qt::white);
    cal->setPalette(p);
    cal->ColorDefault = clWhite;
    cal->ColorHeader = clWhite;
    cal->ColorJours = 0xFF0000;  // blue
    cal->ColorNuits = 0x0000FF;  // red
    cal->ColorToday = 0x0000FF;
    cal->FontHeader.Color = 0xFF0000;
    cal->FontToday.Color = clWhite;
    cal->SetStartOfWeek(1);
    cal->OnChange = [this](TQSCalendar* c) { CalChange(c); };
    return cal;
  };
  Cal1 = calendrier("Cal1", "LibCal1", 10, LibCal1);
  Cal2 = calendrier("Cal2", "LibCal2", 330, LibCal2);
  GrilleMono = NouvelleGrille(PageMono, "GrilleMono", 25, 245);
  GrilleMono->setRowCount(2);
  GrilleMono->setGeometry(10, 270, 245 + 24 * 21 + 4, 2 * 21 + 26);
  QSBouton1 = Bouton(PageMono, "QSBouton1", "OK", 560, 420, 110, 30);
  QSBouton2 = Bouton(PageMono, "QSBouton2", "Annuler", 680, 420, 110, 30);
  Legende(PageMono, 10, 360);
  Onglet->addTab(PageMono, Q("Mono cam\xE9ra"));

  PageMulti = new QWidget;
  PageMulti->setObjectName("PageMulti");
  // The month on top with the buttons and the legend beside it, the grid of every hour and
  // tick box below across the page's width (a column of 240 pixels, 24 hours and the tick
  // box of 21 each): at the window's size all of it shows, the rows scrolling when the
  // cameras do not fit.
  DateChoisie = new QCalendarWidget(PageMulti);
  DateChoisie->setObjectName("DateChoisie");
  DateChoisie->setGeometry(10, 6, 260, 176);
  DateChoisie->setFirstDayOfWeek(Qt::Monday);
  DateChoisie->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  BoutonTout = Bouton(PageMulti, "BoutonTout", "Tout s\xE9lectionner", 290, 6, 160, 28);
  BoutonRien = Bouton(PageMulti, "BoutonRien", "Tout d\xE9s\xE9lectionner", 290, 40, 160, 28);
  BoutonOK = Bouton(PageMulti, "BoutonOK", "OK", 290, 148, 110, 30);
  BoutonAnnuler = Bouton(PageMulti, "BoutonAnnuler", "Annuler", 410, 148, 110, 30);
  Legende(PageMulti, 560, 10);
  // 240 for the label column plus 25 columns of 21 gives 765 pixels. The frame and the vertical
  // scroll bar are added to the grid's width below, so the tick boxes stay visible with the
  // horizontal bar switched off.
  constexpr int kLargeurGrille = 240 + 25 * 21;
  auto* heures = new QLabel(Q(" Heures "), PageMulti);
  heures->setObjectName("LibHeures");
  heures->setGeometry(10 + 240, 186, 24 * 21, 18);
  heures->setAlignment(Qt::AlignCenter);
  Grille = NouvelleGrille(PageMulti, "Grille", 26, 240);
  Grille->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Grille->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Grille->setGeometry(10, 206, kLargeurGrille + 2 * Grille->frameWidth() +
                                   Grille->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2,
                      280);
  Onglet->addTab(PageMulti, Q("Multi cam\xE9ra"));

  // Connected after both addTab calls: adding the first page already changes the current tab,
  // which would run OngletChange on a half-built form.
  connect(Onglet, &QTabWidget::currentChanged, this, [this] { OngletChange(); });
  connect(DateChoisie, &QCalendarWidget::clicked, this, [this] { DateChoisieClick(); });
  // Unlike currentIndexChanged, activated reports only the user's choices, so filling the list by
  // program starts no requests.
  connect(ListeCamera, &QComboBox::activated, this, [this] { ListeCameraChange(); });
  BoutonOK->OnClick = [this](QWidget*) { BoutonOKClick(); };
  BoutonAnnuler->OnClick = [this](QWidget*) { BoutonAnnulerClick(); };
  BoutonTout->OnClick = [this](QWidget*) { BoutonToutClick(); };
  BoutonRien->OnClick = [this](QWidget*) { BoutonRienClick(); };
  QSBouton1->OnClick = [this](QWidget*) { QSBouton1Click(); };
  QSBouton2->OnClick = [this](QWidget*) { BoutonAnnulerClick(); };
}

// Fixes the two months shown for the life of the form. In January the previous month is December
// of the year before: 1/2024 gives 12/2023.
void TCalendrierMagneto::FormCreate() {
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, ColorToQColor(14671839));
  setPalette(p);
  const plat::dt::DateTimeParts d = plat::dt::Decode(Aujourdhui());
  anneeCourante_ = d.year;
  moisCourant_ = d.month;
  jourCourant_ = d.day;
  moisPrecedent_ = d.month == 1 ? 12 : d.month - 1;
  anneePrecedente_ = d.month == 1 ? d.year - 1 : d.year;
  etat_.NbCamerasChoisies = 0;
  {
    // Keeps a page change made here from running OngletChange, which would prepare the page a
    // second time.
    const QSignalBlocker garde(Onglet);
    Onglet->setCurrentWidget(PageMono);
  }
  PrepareMono();
}

// The day of the multi-camera page is remembered only if that page is in front, whichever way the
// window closes. Hiding rather than freeing leaves the form valid for ExecuteCalendrierMagneto,
// which destroys it.
void TCalendrierMagneto::FormClose(plat::CloseAction& action) {
  const QDate d = DateChoisie->selectedDate();
  if (Onglet->currentWidget() == PageMulti) {
    etat_.DerniereDateCalendrier = plat::dt::EncodeDate(d.year(), d.month(), d.day());
  }
  action = plat::CloseAction::Hide;
}

// Runs at creation and at each return to this tab, going back to the first camera and to today.
// The list must be filled before the days are coloured, since the camera is taken from its current
// index.
void TCalendrierMagneto::PrepareMono() {
  ChargeCamerasCalendrier(sites_, etat_);
  {
    const QSignalBlocker garde(ListeCamera);
    ListeCamera->clear();
    for (int i = 0; i < etat_.NbCamerasCalendrier; ++i)
      ListeCamera->addItem(Q(etat_.CamerasCalendrier[i].Texte));
    if (etat_.NbCamerasCalendrier > 0) ListeCamera->setCurrentIndex(0);
  }
  // Sets the date with the change callback moved aside, then puts it back. Otherwise CalChange
  // would run for each calendar and query the recorder, and the second call would leave the
  // previous month's first day as the chosen date.
  auto fixe = [](TQSCalendar* c, int annee, int mois, int jour) {
    auto garde = std::move(c->OnChange);
    c->SetCalendarDate(plat::dt::EncodeDate(annee, mois, jour));
    c->OnChange = std::move(garde);
  };
  fixe(Cal1, anneeCourante_, moisCourant_, jourCourant_);
  LibCal1->setText(Q(Format("%.30s %d", NomMois(moisCourant_), anneeCourante_)));
  fixe(Cal2, anneePrecedente_, moisPrecedent_, 1);
  LibCal2->setText(Q(Format("%.30s %d", NomMois(moisPrecedent_), anneePrecedente_)));
  // Set by hand because CalChange was bypassed; OK returns this day if the user clicks none.
  etat_.DateCalendrier = Aujourdhui();
  ColoreJoursCalendrier();
}

// Marks the days of both months for the selected camera over a single connection. With no camera
// the index is -1 and it returns before opening anything.
void TCalendrierMagneto::ColoreJoursCalendrier() {
  const EnvironnementMagneto env = environnement_();
  const int i = ListeCamera->currentIndex();
  if (i < 0 || i >= etat_.NbCamerasCalendrier) return;
  const TCameraCalendrier& c = etat_.CamerasCalendrier[i];
  if (OuvreConnexionMagneto(delais_, env, c.Hote, c.Port) == 0) {
    for (TQSCalendar* cal : {Cal1, Cal2}) {
      const int annee = cal->Year(), mois = cal->Month();
      for (int jour = 1; jour <= TQSCalendar::DaysPerMonth(annee, mois); ++jour) {
        bool evenement = false, enregistrement = false;
        const plat::dt::TDateTime date = plat::dt::EncodeDate(annee, mois, jour);
        // The first alarm settles the day and ends its requests; a day without one takes all 24,
        // so two 31-day months can need 1,488.
        for (int h = 0; h < 24 && !evenement; ++h) {
          const std::int32_t e = EtatHeure(delais_, env, c.Racine, date, h, c.Codec);
          if (e == 2) evenement = true;
          if (e == 1) enregistrement = true;
        }
        cal->Evenements[jour] = evenement ? 1 : 0;
        // The two marks exclude each other, an alarm winning: hours with states 0, 1, 2 give
        // Evenements 1 and Enregistrements 0.
        cal->Enregistrements[jour] = !evenement && enregistrement ? 1 : 0;
      }
    }
  }
  // Called whether or not the opening succeeded, as in the other colouring methods.
  FermeConnexionMagneto(env);
  Cal1->update();
  Cal2->update();
  Case(GrilleMono, 1, 0)->setText(Q(c.Libelle));
}

// The date must be stored before ColoreHeuresMono, which takes the day from the state and not from
// the calendar.
void TCalendrierMagneto::CalChange(TQSCalendar* cal) {
  etat_.DateCalendrier = plat::dt::EncodeDate(cal->Year(), cal->Month(), cal->Day());
  Case(GrilleMono, 0, 0)->setText(Q(Format("%02d/%02d/%d", cal->Day(), cal->Month(), cal->Year())));
  ColoreHeuresMono();
}

// Fills row 1 for the selected camera and DateCalendrier, hour 0 in column 1 and hour 23 in column
// 24.
void TCalendrierMagneto::ColoreHeuresMono() {
  const EnvironnementMagneto env = environnement_();
  const int i = ListeCamera->currentIndex();
  if (i < 0 || i >= etat_.NbCamerasCalendrier) return;
  const TCameraCalendrier& c = etat_.CamerasCalendrier[i];
  if (OuvreConnexionMagneto(delais_, env, c.Hote, c.Port) == 0) {
    for (int h = 0; h < 24; ++h)
      ColoreCase(GrilleMono, 1, h + 1,
                 EtatHeure(delais_, env, c.Racine, etat_.DateCalendrier, h, c.Codec));
  }
  FermeConnexionMagneto(env);
  GrilleMono->viewport()->update();
}

// The chosen day stays as it was; its hours and the marks of both months are asked again for the
// new camera, each step with its own connection.
void TCalendrierMagneto::ListeCameraChange() {
  ColoreJoursCalendrier();
  ColoreHeuresMono();
}

void TCalendrierMagneto::OngletChange() {
  if (Onglet->currentWidget() == PageMulti) {
    PrepareMulti();
  } else {
    PrepareMono();
  }
}

// Reloads the cameras and clears all ticks, so a selection does not survive a change of tab. The
// day does: DerniereDateCalendrier is taken up again, 0 meaning that none was kept yet and today
// applies.
void TCalendrierMagneto::PrepareMulti() {
  ChargeCamerasCalendrier(sites_, etat_);
  Grille->setRowCount(etat_.NbCamerasCalendrier);
  for (int i = 0; i < etat_.NbCamerasCalendrier; ++i) {
    Case(Grille, i, 0)->setText(Q(etat_.CamerasCalendrier[i].Texte));
    QTableWidgetItem* coche = Case(Grille, i, 25);
    coche->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    coche->setCheckState(Qt::Unchecked);
  }
  const plat::dt::TDateTime date =
      etat_.DerniereDateCalendrier != 0 ? etat_.DerniereDateCalendrier : Aujourdhui();
  etat_.DerniereDateCalendrier = date;
  const plat::dt::DateTimeParts p = plat::dt::Decode(date);
  {
    const QSignalBlocker garde(DateChoisie);
    DateChoisie->setSelectedDate(QDate(p.year, p.month, p.day));
  }
  ColoreGrilleMulti();
}

// Opens and closes one connection per camera, in turn, with 24 requests each: 10 reachable cameras
// take 240. Row i must match entry i of CamerasCalendrier, as PrepareMulti sets it up.
void TCalendrierMagneto::ColoreGrilleMulti() {
  const EnvironnementMagneto env = environnement_();
  const QDate d = DateChoisie->selectedDate();
  const plat::dt::TDateTime date = plat::dt::EncodeDate(d.year(), d.month(), d.day());
  for (int i = 0; i < etat_.NbCamerasCalendrier; ++i) {
    const TCameraCalendrier& c = etat_.CamerasCalendrier[i];
    if (OuvreConnexionMagneto(delais_, env, c.Hote, c.Port) == 0) {
      for (int h = 0; h < 24; ++h)
        ColoreCase(Grille, i, h + 1, EtatHeure(delais_, env, c.Racine, date, h, c.Codec));
    }
    FermeConnexionMagneto(env);
  }
  Grille->viewport()->update();
}

void TCalendrierMagneto::DateChoisieClick() {
  ColoreGrilleMulti();
  const QDate d = DateChoisie->selectedDate();
  // Stored at each click so that going to the other tab and back finds the same day.
  etat_.DerniereDateCalendrier = plat::dt::EncodeDate(d.year(), d.month(), d.day());
}

// Packs the ticked rows together: ticks on rows 0 and 3 fill entries 0 and 1. With no tick the
// count stays 0, the same count as after a cancel.
void TCalendrierMagneto::BoutonOKClick() {
  etat_.NbCamerasChoisies = 0;
  for (int i = 0; i < Grille->rowCount() && i < etat_.NbCamerasCalendrier; ++i) {
    QTableWidgetItem* coche = Grille->item(i, 25);
    if (coche == nullptr || coche->checkState() != Qt::Checked) continue;
    CopieTexte(etat_.CamerasChoisies[etat_.NbCamerasChoisies++],
               etat_.CamerasCalendrier[i].Libelle);
  }
  const QDate d = DateChoisie->selectedDate();
  etat_.DateChoisieCalendrier = plat::dt::EncodeDate(d.year(), d.month(), d.day());
  Close();
}

// Returns at most one camera, with the day of the two calendars. If the list is empty the count
// stays 0 although the date is still written.
void TCalendrierMagneto::QSBouton1Click() {
  etat_.NbCamerasChoisies = 0;
  const int i = ListeCamera->currentIndex();
  if (i >= 0 && i < etat_.NbCamerasCalendrier) {
    CopieTexte(etat_.CamerasChoisies[0], etat_.CamerasCalendrier[i].Libelle);
    etat_.NbCamerasChoisies = 1;
  }
  etat_.DateChoisieCalendrier = etat_.DateCalendrier;
  Close();
}

// Serves both pages. A count of 0 stands for no choice; DateChoisieCalendrier keeps its earlier
// value, so the date alone does not tell whether OK was pressed.
void TCalendrierMagneto::BoutonAnnulerClick() {
  etat_.NbCamerasChoisies = 0;
  Close();
}

// Only sets the ticks; nothing reaches the state until BoutonOKClick reads them.
void TCalendrierMagneto::BoutonToutClick() {
  for (int i = 0; i < Grille->rowCount(); ++i) Case(Grille, i, 25)->setCheckState(Qt::Checked);
}

void TCalendrierMagneto::BoutonRienClick() {
  for (int i = 0; i < Grille->rowCount(); ++i) Case(Grille, i, 25)->setCheckState(Qt::Unchecked);
}

// Returns once the window is closed, with the answer in etat. The count is cleared first, so
// closing by the window frame reads like a cancel.
void ExecuteCalendrierMagneto(const TModeleSites& sites, const TDelaisViewer& delais,
                              QWidget* owner, const LecteurEnvironnementMagneto& environnement,
                              TEtatCalendrier& etat) {
  etat.NbCamerasChoisies = 0;
  TCalendrierMagneto* c =
      plat::NewForm<TCalendrierMagneto>(owner, sites, delais, environnement, etat);
  c->ShowModal();
  plat::DestroyForm(c);
}
