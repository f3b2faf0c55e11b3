/*
 * Runs the search dialog of the recording viewer, whose pages look for events, analysed motion,
 * tickets, access-control entries and motion inside a drawn rectangle. Searches read minute files
 * from the local store, or ask the recorder for a summary when recordings are remote, and put
 * their hits in a list as text. That text is what ties the steps together: opening, stepping to or
 * exporting a hit parses its line again for camera, date and time. JoueMomentCamera then puts the
 * camera on channel 0 and moves the playback cursor. One dialog is kept for the program, and
 * closing it merely hides it.
 */
#include "viewer/app/magneto_fenetre/recherche_magneto.h"

#include "viewer/app/magneto_fenetre/recherche_outils.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <utility>

#include "logviewer/rapport.h"
#include "platform/dialogs/file_dialogs.h"
#include "platform/dialogs/messagebox.h"
#include "platform/forms/sequence.h"
#include "platform/paths/fileio.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/look.h"
#include "suite/records/camera.h"
#include "suite/records/recorder.h"
#include "suite/records/till.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/fenetre/registres_viewer.h"
#include "viewer/app/magneto_fenetre/analyse_mouvements.h"
#include "viewer/app/magneto_fenetre/creation_avi.h"
#include "viewer/app/magneto_fenetre/panneau_magneto.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/app/tuiles/tile_states.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"
#include "viewer/live/mosaic.h"
#include "viewer/live/proprietaires.h"
#include "viewer/live/recorder_protocol.h"
#include "viewer/live/th_affichage.h"
#include "viewer/live/tile_picture.h"
#include "viewer/playback/caisses_leo.h"
#include "viewer/playback/query_client.h"
#include "viewer/playback/recording_store.h"
#include "viewer/playback/th_magneto_voie.h"

namespace dlg = plat::dialogs;
using plat::text::FieldText;
using plat::text::Format;
using plat::text::ToQString;
using plat::text::FromQString;

namespace {

// The recorder's address the site model names (the searches ask it for their summaries).
std::string AdresseEnregistreur(const TModeleSites& sites) {
  return FieldText(sites.AdresseEnregistreur, sizeof sites.AdresseEnregistreur);
}

// Texts are single-byte Windows-1252, hence the hex escapes for accented letters; Q() converts
// them when Qt needs a QString.
constexpr const char* kCaption = "Enregistreur Vid\xE9o";
// The literal is cut after each \xE9 that precedes a letter from a to f: a hex escape takes as
// many hex digits as follow, so an unbroken "\xE9c" would be read as one oversized character.
constexpr const char* kEffacer = "Effacer la recherche pr\xE9" "c\xE9" "dente ?";
constexpr const char* kEnCours = "Recherche en cours,\r\nveuillez patienter ...";

// Null until the dialog is first created, either by the creator InstalleRechercheMagneto registers
// or by AfficheRechercheMagneto. Both test it first, so there is one instance, and the free
// functions below test it before use.
TDRechercheMagneto* Dialogue = nullptr;

// Records of a record file, read until a short read; false when the file does not open.
template <class T>
bool LitEnregistrements(const std::string& cheminLocal, std::vector<T>& sortie) {
  // Records are copied as raw bytes, so T must be a plain structure whose layout in memory is
  // exactly the layout in the file.
  plat::io::UniqueFd fd(::open(cheminLocal.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) return false;
  // Cleared only once the file is open: after a failure the caller's vector still holds what it
  // had.
  sortie.clear();
  while (true) {
    T r;
    // An incomplete record at the end is dropped. With 100-byte records, a file of 250 bytes gives
    // two records and its last 50 bytes are ignored.
    if (plat::io::ReadFull(fd.get(), &r, sizeof r) != sizeof r) break;
    sortie.push_back(r);
  }
  return true;
}

// Shows the wait cursor for as long as the object lives. Qt stacks override cursors, so each one
// set needs one restore, and the destructor gives it on early returns and exceptions too.
struct Sablier {
  Sablier() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Sablier() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

namespace recherche_outils {

// The parent owns the button, as with the other widgets these helpers make, so callers may keep a
// plain pointer and never delete it.
TQSBouton* NouveauBouton(QWidget* parent, const char* nom, const std::string& caption, int x, int y,
                         int largeur, int hauteur) {
  auto* bouton = new TQSBouton(parent);
  bouton->setObjectName(nom);
  bouton->SetCaption(caption);
  bouton->setGeometry(x, y, largeur, hauteur);
  return bouton;
}

QString Q(const std::string& t) {
  return ToQString(t);
}

// Returns the whole file as bytes. A file that cannot be opened and an empty one both give an
// empty string, so callers that care must treat the two alike.
std::string LitFichier(const std::string& cheminLocal) {
  plat::io::UniqueFd fd(::open(cheminLocal.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) return {};
  std::string o;
  char tampon[65536];
  while (true) {
    const std::size_t n = plat::io::ReadFull(fd.get(), tampon, sizeof tampon);
    o.append(tampon, n);
    // A short read marks the end of the file. A file of exactly 65536 bytes fills the buffer once,
    // then a second read of 0 bytes ends the loop.
    if (n < sizeof tampon) break;
  }
  return o;
}

// Pairs of data folder and site name. In single-site mode there is one pair, the data folder
// itself with no name; in multi-site mode each site has a subfolder named after it, and the count
// is held to kNbMaxSites whatever NbSites says.
std::vector<std::pair<std::string, std::string>> DossiersSites(const TModeleSites& sites) {
  std::vector<std::pair<std::string, std::string>> s;
  if (sites.ModeMulti != 0) {
    for (int i = 0; i < sites.NbSites && i < kNbMaxSites; ++i) {
      const std::string nom = FieldText(sites.NomsSites[i], sizeof sites.NomsSites[i]);
      s.emplace_back(Dossiers.RepDonnees + "/" + nom, nom);
    }
  } else {
    s.emplace_back(Dossiers.RepDonnees, "");
  }
  return s;
}

// An index outside the list gives an empty string, so a row of -1 may be passed without a test.
std::string Ligne(QListWidget* l, int i) {
  if (i < 0 || i >= l->count()) return {};
  return FromQString(l->item(i)->text());
}

void AjouteLigne(QListWidget* l, const std::string& t) {
  // A result is one line of the list: the line ends a ticket's text holds show as blanks.
  std::string ligne = t;
  // Each character is replaced one for one, so a CR LF pair becomes two blanks and the length of
  // the text does not change.
  std::replace_if(
      ligne.begin(), ligne.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  // Giving the list to the constructor appends the item and makes the list its owner; no addItem
  // call is needed.
  auto* item = new QListWidgetItem(Q(ligne), l);
  // The check box records which results have been opened: it starts empty and Coche ticks it when
  // a result is played.
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Unchecked);
}

void Coche(QListWidget* l, int i) {
  if (i >= 0 && i < l->count()) l->item(i)->setCheckState(Qt::Checked);
}

// The first selected row, else the current row, which Qt reports as -1 when there is none. Callers
// must therefore test for a negative result.
int LigneSelectionnee(QListWidget* l) {
  const QList<QListWidgetItem*> s = l->selectedItems();
  if (s.isEmpty()) return l->currentRow();
  return l->row(s.first());
}

// Both ends of a period start on today's date, so a search launched without touching them covers
// today alone.
QDateEdit* NouvelleDate(QWidget* p, const char* nom, int x, int y) {
  auto* d = new QDateEdit(QDate::currentDate(), p);
  d->setObjectName(nom);
  d->setCalendarPopup(true);
  d->setDisplayFormat("dd/MM/yyyy");
  d->setGeometry(x, y, 110, 24);
  return d;
}

QLabel* NouvelleEtiquette(QWidget* p, const char* nom, const std::string& t, int x, int y, int w,
                          int h) {
  auto* l = new QLabel(Q(t), p);
  l->setObjectName(nom);
  // A width of 0 or less means that only the position is imposed, and the label keeps its own
  // size.
  if (w > 0) l->setGeometry(x, y, w, h);
  else l->move(x, y);
  return l;
}

TQSBouton* Bouton(QWidget* p, const char* nom, const std::string& t, int x, int y, int w, int h) {
  return NouveauBouton(p, nom, t, x, y, w, h);
}

QListWidget* NouvelleListe(QWidget* p, const char* nom, int x, int y, int w, int h, bool multi) {
  auto* l = new QListWidget(p);
  l->setObjectName(nom);
  l->setGeometry(x, y, w, h);
  if (multi) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  return l;
}

// The date as a whole number of days, with no time part. The searches rely on this when they go
// from day to day by adding 1.
plat::dt::TDateTime DateDe(const QDateEdit* d) {
  const QDate q = d->date();
  return plat::dt::EncodeDate(q.year(), q.month(), q.day());
}

// Finds a camera of the site model by its exact name; the first match wins and -1 means none.
// Result lines carry names, not identifiers, so this is the way back from a line to its camera.
std::int32_t CameraSite(const TModeleSites& sites, const std::string& nom) {
  for (std::int32_t c = 0; c < sites.NbCamerasSites; ++c)
    if (nom == FieldText(sites.CamerasSites[c].Nom, sizeof sites.CamerasSites[c].Nom)) return c;
  return -1;
}

// Tries the 16 display channels one after another, holding one channel's lock at a time. The index
// describes the moment of the look-up, so a caller that goes on to use the channel must lock it
// again.
int VoieCamera(TJeuVoies& voies, const std::string& nom) {
  int trouvee = -1;
  for (int t = 0; t < 16 && trouvee < 0; ++t) {
    voies.SousVerrou(t, [&](TVoie& v) {
      if (FieldText(v.NomCamera, sizeof v.NomCamera) == nom) trouvee = t;
    });
  }
  return trouvee;
}

// Takes the newest picture of channel 16, the preview channel that comes after display channels 0
// to 15. The result is empty when no new picture has arrived since the last call.
QByteArray PrendApercu(TJeuVoies& voies) {
  QByteArray bmp;
  voies.SousVerrou(16, [&](TVoie& v) {
    // 54 bytes is the length of the two standard BMP headers (14 + 40), so a buffer with no pixel
    // behind them is not taken.
    if (v.NouvelleImageDirect != 0 && v.ImageDirect != nullptr && v.LongueurImageDirect > 54) {
      // This constructor copies the bytes. The copy must be made under the lock, because the
      // buffer belongs to the channel and may change once the lock is released.
      bmp = QByteArray(reinterpret_cast<const char*>(v.ImageDirect), v.LongueurImageDirect);
      // Lowering the flag hands each picture out once, which spares the 50 ms timer from decoding
      // the same one again.
      v.NouvelleImageDirect = 0;
    }
  });
  return bmp;
}

}  // namespace recherche_outils

using namespace recherche_outils;

// The motion-density curves of the selected cameras (one series each, a point a minute).
class TCourbesRecherche : public QWidget {
 public:
  explicit TCourbesRecherche(QWidget* p) : QWidget(p) {
    setObjectName("Courbes");
    setToolTip(Q("Bouton de gauche: Zoom, Double click : Taille r\xE9" "elle, Bouton de droite : translation"));
  }
  // One camera's curve. Only an active series is drawn or counted in the scale; points holds one
  // density a minute, so a full day adds 1440 of them.
  struct Serie {
    bool active = false;
    QColor couleur;
    std::string titre;
    std::vector<std::int32_t> points;
  };
  // Eight slots, the same limit as the number of cameras BoutonOKGClick accepts and the number of
  // colours it hands out.
  Serie Series[8];

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(240, 240, 240));
    p.setPen(Qt::black);
    p.drawText(4, 12, Q("densit\xE9 de mouvement"));
    // Starts at 1, not 0, because it divides the heights below: a period without any motion draws
    // a flat line instead of dividing by zero.
    std::int32_t max = 1;
    std::size_t n = 1;
    for (const Serie& s : Series) {
      if (!s.active) continue;
      for (std::int32_t v : s.points) max = std::max(max, v);
      n = std::max(n, s.points.size());
    }
    for (const Serie& s : Series) {
      // A single point makes no line. Skipping such a series also ensures that n is at least 2
      // whenever the division by n - 1 below is reached.
      if (!s.active || s.points.size() < 2) continue;
      p.setPen(s.couleur);
      for (std::size_t i = 1; i < s.points.size(); ++i) {
        // The longest series spans the full width and all share its scale. In a widget 980 pixels
        // wide with 1440 points, point 720 falls at 720 * 979 / 1439, about x = 490.
        const double x0 = (i - 1) * (width() - 1.0) / (n - 1), x1 = i * (width() - 1.0) / (n - 1);
        // Heights leave the top of the widget to the caption. At a height of 150, a density of 0
        // is drawn at y = 149 and the maximum at 149 - 130 = 19, just under the text.
        p.drawLine(QPointF(x0, height() - 1 - s.points[i - 1] * (height() - 20.0) / max),
                   QPointF(x1, height() - 1 - s.points[i] * (height() - 20.0) / max));
      }
    }
  }
};

namespace {

// The print job's choice: 0 cancel, 1 preview, 2 printer, 3 PDF with the file in pdf.
int ChoixImpression(QWidget* owner, std::string& pdf) {
  plat::Form choix(owner);
  choix.setObjectName("DImpression");
  choix.SetCaption("Impression");
  choix.resize(360, 60);
  // Stays 0 when the window is closed without a button, which callers take as a cancelled job.
  int resultat = 0;
  int x = 8;
  for (const auto& [nom, texte, code] :
       {std::tuple<const char*, const char*, int>{"BoutonApercu", "Aper\xE7u", 1},
        {"BoutonImprimante", "Imprimante", 2},
        {"BoutonPdf", "Fichier PDF", 3}}) {
    TQSBouton* b = NouveauBouton(&choix, nom, texte, x, 16, 108, 28);
    // The handler runs after this turn of the loop has ended, so it needs its own copy of the
    // code. It can hold choix and resultat by reference because ShowModal returns before they go
    // out of scope.
    const int c = code;
    b->OnClick = [&choix, &resultat, c](QWidget*) {
      resultat = c;
      choix.SetModalResult(plat::mrOk);
    };
    // Buttons start at 8, 124 and 240; the last one ends at 240 + 108 = 348, inside the window's
    // 360 pixels.
    x += 116;
  }
  choix.ShowModal();
  if (resultat == 3) {
    QFileDialog d(owner);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setNameFilter("PDF (*.pdf)");
    d.setDefaultSuffix("pdf");
    plat::dialogs::SpeakProgramLanguage(d);
    // Giving up on the file name cancels the whole job: 0 is returned instead of 3, and pdf is
    // left as the caller passed it.
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return 0;
    pdf = FromQString(d.selectedFiles().first());
  }
  return resultat;
}

}  // namespace

TDRechercheMagneto* RechercheMagneto() {
  return Dialogue;
}

void MasqueRechercheMagneto() {
  if (Dialogue) Dialogue->hide();
}

// Only binds the shared objects and sets the name and caption. The controls are made in
// FormCreate, which must have run before a page or a list is used.
TDRechercheMagneto::TDRechercheMagneto(QWidget* owner, const TProprietaires& proprietaires,
                                       TSessionMagneto& session,
                                       LecteurEnvironnementMagneto environnement)
    : plat::Form(owner),
      voies_(proprietaires.Voies),
      tuiles_(proprietaires.JeuTuiles),
      sites_(proprietaires.Sites),
      lecture_(proprietaires.Lecture),
      delais_(proprietaires.Delais),
      session_(session),
      environnement_(std::move(environnement)) {
  setObjectName("TDRECHERCHEMAGNETO");
  SetCaption("Recherche d'\xE9v\xE9nements");
}

// Repacks the members into the bundle that free functions such as JoueMomentCamera take, so that
// they act on the same channels, tiles and playback state as the dialog.
TProprietaires TDRechercheMagneto::Proprietaires() const {
  return {voies_, tuiles_, sites_, lecture_, delais_};
}

void TDRechercheMagneto::FormCreate() {
  move(0, 0);
  resize(1000, 620);
  // Must come first: the colouring and the loading below use the control pointers this call fills
  // in.
  ConstruitControles();
  // The look file's colours: the background, and the buttons of every page.
  CouleurFond(this, LookCommun.LookCouleurFond);
  for (QWidget* d : {static_cast<QWidget*>(DateDebG), static_cast<QWidget*>(DateFinG)})
    CouleurFond(d, LookCommun.LookCouleurFond);
  for (TQSBouton* b : {BoutonOKG, BoutonImpSel, BoutonImpTout, QSBouton1, BoutonOKD, BoutonImpSelD, BoutonImpToutD,
                       QSBouton2, BoutonOKL, BoutonImpSelL, BoutonImpToutL, BoutonOKA, BoutonImpSelA,
                       BoutonImpToutA, BoutonOKZone, BoutonImpSelZone, BoutonImpToutZone})
    AppliqueCouleursBouton(b);
  ChargeCamerasRecherche();
  ChargeListesCaisses();
  Onglet->setCurrentIndex(0);
}

void TDRechercheMagneto::FormCloseQuery(bool& canClose) {
  // A running analysis goes on; only the live pictures stop.
  AlimenteApercu(false, 0, false);
  AlimenteApercu(false, 0, true);
  // Refuses the close and hides the window instead, so the result lists remain for the next time
  // it is shown and the Dialogue pointer stays valid.
  canClose = false;
  hide();
}

namespace {
// Mirrors the window's visibility in an atomic, so that RechercheMagnetoVisible can be called from
// another thread without touching a widget.
std::atomic<bool> DialogueVisible{false};
}  // namespace

bool RechercheMagnetoVisible() {
  return DialogueVisible.load();
}

void TDRechercheMagneto::showEvent(QShowEvent* e) {
  DialogueVisible = true;
  plat::Form::showEvent(e);
}

void TDRechercheMagneto::hideEvent(QHideEvent* e) {
  DialogueVisible = false;
  plat::Form::hideEvent(e);
}

// Builds the pages in an order other code depends on: events 0, motion analysis 1, tickets 2,
// access controls 3, zone 4. AfficheRechercheMagneto hides pages 2 and 3 by index, and Pas
// recognises a page by its object name, so moving or renaming one means changing those too.
void TDRechercheMagneto::ConstruitControles() {
  Onglet = new QTabWidget(this);
  Onglet->setObjectName("Onglet");
  Onglet->setGeometry(0, 0, 1000, 620);
  Onglet->tabBar()->setObjectName("OngletBarre");
  // Tabs of one width, in the button style of the dialog's page control.
  Onglet->setStyleSheet("QTabBar::tab { width: 180px; height: 24px; }");
  // The page is created without a parent; addTab hands it to the tab widget, which owns it from
  // then on.
  auto page = [&](const char* nom, const std::string& titre) {
    auto* w = new QWidget;
    w->setObjectName(nom);
    Onglet->addTab(w, Q(titre));
    return w;
  };

  // Events.
  QWidget* g = page("PageGlobale", "Ev\xE9nements d\xE9tect\xE9s ");
  NouvelleEtiquette(g, "LabelCamerasG", "Cam\xE9ras ", 8, 6);
  ListeCameraG = NouvelleListe(g, "ListeCameraG", 8, 24, 180, 230, true);
  NouvelleEtiquette(g, "LabelPeriodeG", "P\xE9riode de recherche ", 200, 6);
  NouvelleEtiquette(g, "LabelDuG", "du", 200, 30);
  DateDebG = NouvelleDate(g, "DateDebG", 224, 26);
  NouvelleEtiquette(g, "LabelAuG", "au", 200, 60);
  DateFinG = NouvelleDate(g, "DateFinG", 224, 56);
  BoutonOKG = Bouton(g, "BoutonOKG", "Lancer la recherche", 200, 92, 150);
  LabelRechercheG = NouvelleEtiquette(g, "LabelRechercheG", kEnCours, 200, 126, 160, 36);
  LabelRechercheG->hide();
  BoutonImpSel = Bouton(g, "BoutonImpSel", "Imprimer s\xE9lection", 200, 170, 150);
  BoutonImpTout = Bouton(g, "BoutonImpTout", "Imprimer tout", 200, 202, 150);
  QSBouton1 = Bouton(g, "QSBouton1", "Exporter un film", 200, 234, 150);
  ImageEvt = NouvelleEtiquette(g, "ImageEvt", "", 370, 24, 120, 90);
  ImageEvt->setScaledContents(true);
  ImageEvt->hide();
  LabelPasImage = NouvelleEtiquette(g, "LabelPasImage", "Pas de vignette", 390, 60);
  NouvelleEtiquette(g, "LabelResultats", "R\xE9sultats de recherche ", 8, 262);
  ListeRes = NouvelleListe(g, "ListeRes", 8, 280, 980, 150, true);
  Courbes = new TCourbesRecherche(g);
  Courbes->setGeometry(8, 436, 980, 150);
  // Handlers capture this and take the list to work on as an argument, which is how the pages
  // share one printing method and one export method.
  BoutonOKG->OnClick = [this](QWidget*) { BoutonOKGClick(); };
  BoutonImpSel->OnClick = [this](QWidget*) { ImprimeListeResultats(ListeRes, "Recherche d'alarmes", true); };
  BoutonImpTout->OnClick = [this](QWidget*) { ImprimeListeResultats(ListeRes, "Recherche d'alarmes", false); };
  QSBouton1->OnClick = [this](QWidget*) { ExporteResultat(ListeRes); };
  // A click only shows the minute's snapshot; activating the line, below, also plays it.
  connect(ListeRes, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* i) { AfficheVignetteEvenement(ListeRes->row(i)); });
  connect(ListeRes, &QListWidget::itemActivated, this, [this](QListWidgetItem* i) {
    // The index is stored before the call because AfficheResultatEvenement reads it from the
    // member, as Pas also expects. The dialog hides only when the moment could be shown, so a
    // failure leaves the list in view.
    IndexResultatEvt = ListeRes->row(i);
    if (IndexResultatEvt >= 0 && AfficheResultatEvenement()) hide();
  });

  // Motion analysis.
  ConstruitPageAnalyse(page("PageDetection", "Analyse de mouvements"));

  // Tickets.
  QWidget* l = page("PageLeo", "Points de vente");
  NouvelleEtiquette(l, "LabelCaisses", "Points de vente ", 8, 6);
  ListeCaisses = NouvelleListe(l, "ListeCaisses", 8, 24, 180, 230, true);
  NouvelleEtiquette(l, "LabelPeriodeL", "P\xE9riode de recherche ", 200, 6);
  NouvelleEtiquette(l, "LabelDuL", "du", 200, 30);
  DateDebL = NouvelleDate(l, "DateDebL", 224, 26);
  NouvelleEtiquette(l, "LabelAuL", "au", 200, 60);
  DateFinL = NouvelleDate(l, "DateFinL", 224, 56);
  FlafCaisseOperation = new QCheckBox(Q("Op\xE9ration recherch\xE9" "e"), l);
  FlafCaisseOperation->setObjectName("FlafCaisseOperation");
  FlafCaisseOperation->setGeometry(360, 26, 170, 22);
  ListeOperations = new QComboBox(l);
  ListeOperations->setObjectName("ListeOperations");
  ListeOperations->setGeometry(540, 26, 220, 24);
  FlafCaisseVendeur = new QCheckBox(Q("Vendeur recherch\xE9"), l);
  FlafCaisseVendeur->setObjectName("FlafCaisseVendeur");
  FlafCaisseVendeur->setGeometry(360, 58, 170, 22);
  ListeVendeurs = new QComboBox(l);
  ListeVendeurs->setObjectName("ListeVendeurs");
  ListeVendeurs->setGeometry(540, 58, 220, 24);
  FlafCaisseLibre = new QCheckBox(Q("Filtre libre"), l);
  FlafCaisseLibre->setObjectName("FlafCaisseLibre");
  FlafCaisseLibre->setGeometry(360, 90, 170, 22);
  FiltreLibre = new QLineEdit(l);
  FiltreLibre->setObjectName("FiltreLibre");
  FiltreLibre->setGeometry(540, 90, 220, 24);
  BoutonOKL = Bouton(l, "BoutonOKL", "Lancer la recherche", 200, 126, 150);
  LabelRechercheL = NouvelleEtiquette(l, "LabelRechercheL", kEnCours, 360, 126, 160, 36);
  LabelRechercheL->hide();
  BoutonImpSelL = Bouton(l, "BoutonImpSelL", "Imprimer s\xE9lection", 200, 170, 150);
  BoutonImpToutL = Bouton(l, "BoutonImpToutL", "Imprimer tout", 200, 202, 150);
  NouvelleEtiquette(l, "LabelResultatsL", "R\xE9sultats de recherche ", 8, 262);
  ListeResL = NouvelleListe(l, "ListeResL", 8, 280, 980, 300, true);
  BoutonOKL->OnClick = [this](QWidget*) { BoutonOKLClick(); };
  // Evaluated when a print button is pressed, so the title tells the criteria as they are set at
  // that moment, even if they were changed after the search ran.
  auto titreTickets = [this] {
    std::string t = "Recherche";
    const int op = ListeOperations->currentIndex();
    // The same limits as in BoutonOKLClick, so an operation that could not be searched for is not
    // named in the title or used to index the vector.
    if (FlafCaisseOperation->isChecked() && op >= 0 && op < 500 &&
        op < static_cast<int>(OperationsLEO.size()))
      t += Format(" de l'op\xE9ration %.50s", OperationsLEO[op].Libelle.c_str());
    if (FlafCaisseVendeur->isChecked() && ListeVendeurs->currentIndex() >= 0)
      t += Format(" sur le vendeur %.50s", FromQString(ListeVendeurs->currentText()).c_str());
    if (FlafCaisseLibre->isChecked() && !FiltreLibre->text().isEmpty())
      t += Format(" avec le filtre \"%.50s\"", FromQString(FiltreLibre->text()).c_str());
    return t;
  };
  // The title lambda is captured by value: it is a local of this method and would be gone when the
  // button is pressed.
  BoutonImpSelL->OnClick = [this, titreTickets](QWidget*) { ImprimeListeResultats(ListeResL, titreTickets(), true); };
  BoutonImpToutL->OnClick = [this, titreTickets](QWidget*) { ImprimeListeResultats(ListeResL, titreTickets(), false); };
  connect(ListeResL, &QListWidget::itemActivated, this, [this](QListWidgetItem* i) {
    IndexResultatCaisse = ListeResL->row(i);
    if (IndexResultatCaisse >= 0 && AfficheResultatCaisse()) hide();
  });

  // Access controls.
  QWidget* a = page("PageAXC", "Contr\xF4les d'acc\xE8s");
  ListeAXC = NouvelleListe(a, "ListeAXC", 8, 24, 180, 230, true);
  NouvelleEtiquette(a, "LabelDuA", "du", 200, 30);
  DateDebA = NouvelleDate(a, "DateDebA", 224, 26);
  NouvelleEtiquette(a, "LabelAuA", "au", 200, 60);
  DateFinA = NouvelleDate(a, "DateFinA", 224, 56);
  FlagFiltrePersonne = new QCheckBox(Q("Personne recherch\xE9" "e"), a);
  FlagFiltrePersonne->setObjectName("FlagFiltrePersonne");
  FlagFiltrePersonne->setGeometry(360, 26, 170, 22);
  FiltrePersonne = new QLineEdit(a);
  FiltrePersonne->setObjectName("FiltrePersonne");
  FiltrePersonne->setGeometry(540, 26, 220, 24);
  BoutonOKA = Bouton(a, "BoutonOKA", "Lancer la recherche", 200, 126, 150);
  LabelRechercheA = NouvelleEtiquette(a, "LabelRechercheA", kEnCours, 360, 126, 160, 36);
  LabelRechercheA->hide();
  BoutonImpSelA = Bouton(a, "BoutonImpSelA", "Imprimer s\xE9lection", 200, 170, 150);
  BoutonImpToutA = Bouton(a, "BoutonImpToutA", "Imprimer tout", 200, 202, 150);
  ListeResA = NouvelleListe(a, "ListeResA", 8, 280, 980, 300, true);
  BoutonOKA->OnClick = [this](QWidget*) { BoutonOKAClick(); };
  auto titreAcces = [this] {
    std::string t = "Recherche";
    if (FlagFiltrePersonne->isChecked() && !FiltrePersonne->text().isEmpty())
      t += Format(" pour la personne \"%.50s\"", FromQString(FiltrePersonne->text()).c_str());
    return t;
  };
  // As on the ticket page, the title is built at the press of the button, from the filter then in
  // the field.
  BoutonImpSelA->OnClick = [this, titreAcces](QWidget*) { ImprimeListeResultats(ListeResA, titreAcces(), true); };
  BoutonImpToutA->OnClick = [this, titreAcces](QWidget*) { ImprimeListeResultats(ListeResA, titreAcces(), false); };
  connect(ListeResA, &QListWidget::itemActivated, this, [this](QListWidgetItem* i) {
    IndexResultatAcces = ListeResA->row(i);
    if (IndexResultatAcces >= 0 && JoueResultatAcces()) hide();
  });

  // Zone.
  QWidget* z = page("PageZone", "Recherche par zone");
  ListeCameraZone = new QComboBox(z);
  ListeCameraZone->setObjectName("ListeCameraZone");
  ListeCameraZone->setGeometry(8, 24, 180, 24);
  NouvelleEtiquette(z, "LabelDuZ", "du", 8, 60);
  DateDebZone = NouvelleDate(z, "DateDebZone", 32, 56);
  NouvelleEtiquette(z, "LabelAuZ", "au", 8, 90);
  DateFinZone = NouvelleDate(z, "DateFinZone", 32, 86);
  FlagDetailSeconde = new QCheckBox(Q("D\xE9tailler les r\xE9sultats \xE0 la seconde"), z);
  FlagDetailSeconde->setObjectName("FlagDetailSeconde");
  FlagDetailSeconde->setGeometry(8, 118, 260, 22);
  ImageZone = NouvelleEtiquette(z, "ImageZone", "", 300, 8, 320, 240);
  ImageZone->setScaledContents(true);
  ImageZone->setStyleSheet("background: black");
  // The picture and the red frame both pass their mouse events to eventFilter: the first to draw a
  // rectangle, the second to remove it.
  ImageZone->installEventFilter(this);
  // A child of the page, not of the picture, so its position must include the picture's own
  // offset; PlaceRectangleZone adds it.
  RectangleZone = new QFrame(z);
  RectangleZone->setObjectName("RectangleZone");
  RectangleZone->setStyleSheet("border: 2px solid red; background: transparent");
  RectangleZone->hide();
  RectangleZone->installEventFilter(this);
  ImageEvtZone = NouvelleEtiquette(z, "ImageEvtZone", "", 640, 8, 120, 90);
  ImageEvtZone->setScaledContents(true);
  LabelPasImageZone = NouvelleEtiquette(z, "LabelPasImageZone", "Pas de vignette", 660, 44);
  BoutonOKZone = Bouton(z, "BoutonOKZone", "Lancer la recherche", 8, 150, 150);
  ListeResZone = NouvelleListe(z, "ListeResZone", 8, 280, 980, 300, true);
  BoutonsImpression(z, "Zone", ListeResZone, 8, 184, 150, BoutonImpSelZone, BoutonImpToutZone);
  BoutonOKZone->OnClick = [this](QWidget*) { BoutonOKZoneClick(); };
  connect(ListeCameraZone, &QComboBox::currentIndexChanged, this, [this] { ChoisitCameraZone(); });
  connect(ListeResZone, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* i) { AfficheVignetteZone(ListeResZone->row(i)); });
  connect(ListeResZone, &QListWidget::itemActivated, this, [this](QListWidgetItem* i) {
    IndexResultatZone = ListeResZone->row(i);
    if (IndexResultatZone >= 0 && JoueResultatZone()) hide();
  });
  // Polls the preview channel every 50 ms, about 20 times a second, and copies the newest picture
  // to the zone page. It is created stopped here.
  TimerAffichageZone = new QTimer(this);
  TimerAffichageZone->setInterval(50);
  connect(TimerAffichageZone, &QTimer::timeout, this, [this] {
    const QByteArray bmp = PrendApercu(voies_);
    QPixmap p;
    // With no new picture, or one that does not decode, the label keeps the last one shown, so the
    // image does not flicker.
    if (!bmp.isEmpty() && p.loadFromData(bmp, "BMP")) ImageZone->setPixmap(p);
  });
}

// Fills the camera lists from each site's files. Row i of ListeCameraG, ListeCameraD and
// ListeCameraZone and entry i of CamerasRecherche are the same camera; the searches index the
// vector with the row number, so the four must be filled together and none of them sorted or
// filtered alone.
void TDRechercheMagneto::ChargeCamerasRecherche() {
  CamerasRecherche.clear();
  ListeCameraG->clear();
  ListeCameraD->clear();
  ListeCameraZone->clear();
  for (const auto& [dossier, site] : DossiersSites(sites_)) {
    std::vector<TParamCamera> cameras;
    std::vector<TParamEnregistreur> enregistreurs;
    if (!LitEnregistrements(plat::paths::Local(dossier + "/cameras_v1.dat"), cameras)) continue;
    // The recorder's file must hold exactly one record; otherwise there is no telling which
    // channels and port to use, and the whole site is passed over.
    if (!LitEnregistrements(plat::paths::Local(dossier + "/enregistreurs_v1.dat"), enregistreurs) ||
        enregistreurs.size() != 1) {
      continue;
    }
    const TParamEnregistreur& e = enregistreurs[0];
    for (const TParamCamera& c : cameras) {
      if (CamerasRecherche.size() >= kNbMaxCamerasRecherche) break;
      if (c.Active == 0) continue;
      // An active camera is offered only if one of the recorder's channels carries it; a channel
      // holding 0 is free. With channels 12, 0, 7, 0, cameras 12 and 7 are listed and camera 9 is
      // not.
      bool surVoie = false;
      for (int v = 0; v < e.NbVoies && v < 100; ++v)
        surVoie = surVoie || (e.Voies[v] != 0 && static_cast<std::int32_t>(e.Voies[v]) == c.IdCamera);
      if (!surVoie) continue;
      TCameraRecherche r{};
      CopieTexte(r.Nom, FieldText(c.Libelle, sizeof c.Libelle));
      // The host is the one address of the site model for all sites, while the port on the next
      // line comes from each site's recorder record.
      CopieTexte(r.Hote, AdresseEnregistreur(sites_));
      r.Port = e.RedistVideoPort;
      CopieTexte(r.Racine, FieldText(c.RepStockage, sizeof c.RepStockage));
      r.CodecDirect = c.Compression;
      r.ALaVolee = c.EncodageVolee;
      r.DoubleFlux = c.DoubleFlux;
      // The codec passed to the minute and day queries: compression 1 with EncodageVolee set is
      // stored as 0, anything else keeps its value. So 1 with the flag gives 0, 1 without it gives
      // 1, and 2 gives 2 either way.
      r.CodecEnregistre = c.Compression == 1 && c.EncodageVolee != 0 ? 0 : c.Compression;
      CamerasRecherche.push_back(r);
      // In multi-site mode a row reads "site:camera". The first colon is what ChoisitCameraZone
      // later uses to get the camera's name back.
      const std::string ligne = sites_.ModeMulti != 0 ? Format("%.20s:%.20s", site.c_str(), r.Nom)
                                                      : Format("%.20s", r.Nom);
      ListeCameraG->addItem(Q(ligne));
      ListeCameraD->addItem(Q(ligne));
      ListeCameraZone->addItem(Q(ligne));
    }
  }
  // Filling an empty combo box makes its first row current, so the choice is taken back here. The
  // zone page's handler then runs with -1 and leaves CameraRecherchePrete false until the user
  // picks a camera.
  ListeCameraZone->setCurrentIndex(-1);
  ListeCameraD->setCurrentIndex(-1);
}

// Loads the ticket criteria from text files beside the program, then the cash registers and access
// controls of each site. A missing file simply leaves its list empty.
void TDRechercheMagneto::ChargeListesCaisses() {
  OperationsLEO = recherche::LitOperationsLEO(LitFichier(Dossiers.RepExe + "leo.txt"));
  ListeOperations->clear();
  // Combo rows follow OperationsLEO in order: the row chosen is used directly as an index to find
  // the operation's code.
  for (const auto& o : OperationsLEO) ListeOperations->addItem(Q(o.Libelle));
  ListeVendeurs->clear();
  for (const std::string& v :
       recherche::LitVendeursLEO(LitFichier(Dossiers.RepExe + "leo_ven.txt")))
    ListeVendeurs->addItem(Q(v));
  ListeCaisses->clear();
  ListeAXC->clear();
  for (const auto& [dossier, site] : DossiersSites(sites_)) {
    std::vector<TParamCaisse> caisses;
    // The result can be ignored because the vector starts empty: when the file does not open, the
    // loop below has nothing to add.
    LitEnregistrements(plat::paths::Local(dossier + "/caisses_v1.dat"), caisses);
    for (const TParamCaisse& c : caisses) {
      const std::string lib = FieldText(c.Libelle, sizeof c.Libelle);
      ListeCaisses->addItem(Q(sites_.ModeMulti != 0
                                  ? Format("%.20s:%.20s", site.c_str(), lib.c_str())
                                  : Format("%.20s", lib.c_str())));
    }
    std::vector<TParamAcces> acces;
    LitEnregistrements(plat::paths::Local(dossier + "/acces_v1.dat"), acces);
    for (const TParamAcces& c : acces) {
      const std::string lib = FieldText(c.Libelle, sizeof c.Libelle);
      ListeAXC->addItem(Q(sites_.ModeMulti != 0 ? Format("%.20s:%.20s", site.c_str(), lib.c_str())
                                                : Format("%.20s", lib.c_str())));
    }
  }
}

void TDRechercheMagneto::BoutonsImpression(QWidget* page, const char* suffixe, QListWidget* liste,
                                           int x, int y, int w, TQSBouton*& selection,
                                           TQSBouton*& tout) {
  const std::string s(suffixe);
  // The temporary string behind c_str() lives until the call returns, which is enough because
  // setObjectName keeps its own copy.
  selection = Bouton(page, ("BoutonImpSel" + s).c_str(), "Imprimer s\xE9lection", x, y, w);
  // Placed 32 pixels under the first button; on the zone page that makes 184 and 216.
  tout = Bouton(page, ("BoutonImpTout" + s).c_str(), "Imprimer tout", x, y + 32, w);
  selection->OnClick = [this, liste](QWidget*) { ImprimeListeResultats(liste, "Analyse de mouvements", true); };
  tout->OnClick = [this, liste](QWidget*) { ImprimeListeResultats(liste, "Analyse de mouvements", false); };
}

// Asks whether to empty a list that already has results. The answer never stops the search: with
// "no", the old lines stay and the new ones are appended below them.
bool TDRechercheMagneto::EffacePrecedente(QListWidget* liste) {
  if (liste->count() == 0) return true;
  if (dlg::ApplicationMessageBox(kEffacer, kCaption, dlg::MB_YESNO) == dlg::IDYES) liste->clear();
  return true;
}

// ---- Events -----------------------------------------------------------------------------

void TDRechercheMagneto::BoutonOKGClick() {
  LabelRechercheG->show();
  // Painted at once, because the search keeps this thread busy and the label would otherwise wait
  // for the event loop.
  LabelRechercheG->repaint();
  Sablier sablier;
  EffacePrecedente(ListeRes);
  std::vector<int> choisies;
  // Keeps the first eight selected rows in list order, one for each curve; further selected
  // cameras are not searched.
  for (int i = 0; i < ListeCameraG->count() && choisies.size() < 8; ++i)
    if (ListeCameraG->item(i)->isSelected()) choisies.push_back(i);
  static const QColor couleurs[8] = {QColor(255, 0, 0),   QColor(0, 0, 255),     QColor(255, 255, 0),
                                     QColor(128, 0, 128), QColor(255, 255, 255), QColor(0, 0, 128),
                                     QColor(0, 128, 0),   QColor(0, 0, 0)};
  // All eight series are reset, not just those in use, so that a search on two cameras leaves no
  // curve from an earlier one on five.
  for (int k = 0; k < 8; ++k) {
    auto& s = Courbes->Series[k];
    s.active = k < static_cast<int>(choisies.size());
    s.points.clear();
    s.couleur = couleurs[k];
    s.titre = s.active ? CamerasRecherche[choisies[k]].Nom : "";
  }
  const plat::dt::TDateTime debut = DateDe(DateDebG), fin = DateDe(DateFinG);
  // Read once for the whole search, so every day and camera goes through the same source, and the
  // connection is closed with the settings it was opened with.
  const EnvironnementMagneto env = environnement_();
  const bool local = env.LectureLocale;
  for (std::size_t k = 0; k < choisies.size(); ++k) {
    const TCameraRecherche& c = CamerasRecherche[choisies[k]];
    // A camera whose recorder does not answer is skipped without a message, and the search goes on
    // with the next one.
    if (OuvreConnexionMagneto(delais_, env, c.Hote, c.Port) != 0) continue;
    // The end day is included. The margin of 1e-6 day, under a tenth of a second, absorbs rounding
    // in the sums; from the 3rd to the 5th the loop turns three times, and with the dates reversed
    // not at all.
    for (plat::dt::TDateTime jour = debut; jour <= fin + 1e-6; jour += 1) {
      if (local) {
        const std::string texte = plat::dt::FormatDateTime("dd/mm/yyyy", jour);
        for (int h = 0; h < 24; ++h) {
          for (int m = 0; m < 60; ++m) {
            // Called for every minute, with or without motion, to keep the curve's points evenly
            // spaced in time. Remote searches take the other branch and add no points, so their
            // curves stay empty.
            Courbes->Series[k].points.push_back(DensiteMinute(delais_, env, c.Racine, jour, h, m));
            const std::int32_t e =
                EtatMinute(delais_, env, c.Racine, jour, h, m, c.CodecEnregistre, 1);
            // State 3 is a suspect object and 2 plain motion; any other state gives no line.
            if (e == 3 || e == 2) {
              // The shape "Le dd/mm/yyyy à 07H09 : camera->text" is read back by LitLigneEvenement
              // when the result is opened. Changing this format means changing that parser too.
              AjouteLigne(ListeRes, Format("Le %.20s \xE0 %02dH%02d : %.20s->%s", texte.c_str(), h, m,
                                           c.Nom, e == 3 ? "Objet suspect d\xE9tect\xE9"
                                                         : "Mouvement d\xE9tect\xE9"));
            }
          }
        }
      } else {
        ::unlink(plat::paths::Local(kFichierRecap).c_str());
        // The previous summary was deleted just above: if this request fails, the read that
        // follows finds no file instead of adding the lines of another day or camera.
        RecapJournee(delais_, env, c.Racine, jour, c.CodecEnregistre, c.Nom);
        for (const std::string& l : recherche::LignesTexte(LitFichier(plat::paths::Local(kFichierRecap))))
          AjouteLigne(ListeRes, l);
      }
      // Lets the window repaint and react between two days, since the loop can run for a long time
      // on the interface thread.
      QApplication::processEvents();
    }
    FermeConnexionMagneto(env);
  }
  // The points were changed directly in the series, which the widget cannot notice; it must be
  // asked to redraw.
  Courbes->update();
  LabelRechercheG->hide();
}

namespace {

// A file of the recording store beside a minute: this PC's disk when the recordings are read
// locally, else the recorder's whole reply (a cut one counts as no file). At most `taille`
// bytes are kept.
std::string FichierMinuteStockage(const TDelaisViewer& delais, const TModeleSites& sites,
                                  const EnvironnementMagneto& env, const std::string& chemin,
                                  const TCameraSite& camera, std::size_t taille) {
  // Stays empty in every case of failure, so callers have one test to make: an empty string means
  // no such file.
  std::string octets;
  if (env.LectureLocale) {
    octets = LitFichier(plat::paths::Local(chemin));
  } else {
    // The transfer reports its outcome here, and may also throw. Both are reduced to "no file",
    // since a missing snapshot or detection file must not stop a result from being shown.
    TIssueFichier issue;
    try {
      RecupereFichier(delais, sites, chemin, kFichierVideo, kIndexFichiersFenetre,
                      FieldText(camera.Hote, sizeof camera.Hote), camera.Port, 0, issue);
    } catch (...) {
      return {};
    }
    if (issue.Complet && issue.Octets > 0)
      octets = LitFichier(plat::paths::Local(FichierTemporaireMagneto(kFichierVideo, kIndexFichiersFenetre)));
  }
  // Callers set the limit by what they read: 500'000 bytes for a snapshot, 2 for the seconds at
  // the head of a .dct file.
  if (octets.size() > taille) octets.resize(taille);
  return octets;
}

// "root\dd-mm-yyyy\hh\dd-mm-yyyy-hh-mm" of a result line's minute ("dd/mm/yyyy" in the line).
std::string BaseMinute(const TCameraSite& camera, const recherche::TLigneLue& lue) {
  std::string date = lue.Date;
  // Turns "dd/mm/yyyy" into "dd-mm-yyyy" by replacing positions 2 and 5; the length test keeps
  // both inside the string when the date was not read in full.
  if (date.size() > 5) date[2] = date[5] = '-';
  return stockage::CheminFichier(
      {FieldText(camera.RacineEnregistrement, sizeof camera.RacineEnregistrement), date, lue.H, lue.M},
      "");
}

// The snapshot of a minute into a picture, or "Pas de vignette" when there is none.
void MontreVignette(QLabel* image, QLabel* pasImage, const std::string& jpeg) {
  // Starts from the "no snapshot" state and leaves it only once the JPEG has been decoded, so a
  // missing file and a damaged one look the same and the previous result's picture never remains.
  pasImage->show();
  image->hide();
  QPixmap p;
  if (!jpeg.empty() && p.loadFromData(QByteArray(jpeg.data(), static_cast<int>(jpeg.size())), "JPG")) {
    image->setPixmap(p);
    image->show();
    pasImage->hide();
  }
}

}  // namespace

// Shows the snapshot of an event line and returns the second at which the detection happened, or 0
// when the line, the camera or the .dct file is missing. AfficheResultatEvenement starts playback
// at that second.
std::int32_t TDRechercheMagneto::AfficheVignetteEvenement(int ligne) {
  recherche::TLigneLue lue;
  if (!recherche::LitLigneEvenement(Ligne(ListeRes, ligne), lue)) return 0;
  const std::int32_t c = CameraSite(sites_, lue.Camera);
  if (c < 0) return 0;
  const std::string base = BaseMinute(sites_.CamerasSites[c], lue);
  // Reset before the files are read, so that a minute without a detection file does not keep the
  // second of the result shown before. The cursor is shared, hence the global lock.
  SousGlobal([this] { lecture_.CurseurMagneto.Seconde = 0; });
  MontreVignette(ImageEvt, LabelPasImage,
                 FichierMinuteStockage(delais_, sites_, environnement_(), base + ".jpg",
                                       sites_.CamerasSites[c], 500'000));
  // The detection's second, beside the snapshot (the recorder's copy when reading remotely).
  const std::string dct = FichierMinuteStockage(delais_, sites_, environnement_(), base + ".dct",
                                                sites_.CamerasSites[c], 2);
  if (dct.empty()) return 0;
  // The text comes from a file, so it is held to a valid second: a value of 75 would become 59.
  const std::int32_t s = std::clamp<std::int32_t>(recherche::NombreA(dct, 0, 2), 0, 59);
  SousGlobal([this, s] { lecture_.CurseurMagneto.Seconde = s; });
  return s;
}

void TDRechercheMagneto::AfficheVignetteZone(int ligne) {
  // If a window sequence is in progress, the call is queued and run again later. The QPointer
  // turns null if the dialog has been destroyed by then, and the queued call does nothing.
  if (!plat::TSequences::Fenetre().PeutAgir()) {
    plat::TSequences::Fenetre().Lance([moi = QPointer<TDRechercheMagneto>(this), ligne] {
      if (moi) moi->AfficheVignetteZone(ligne);
    });
    return;
  }
  recherche::TLigneLue lue;
  if (!recherche::LitLigneEvenement(Ligne(ListeResZone, ligne), lue)) return;
  const std::int32_t c = CameraSite(sites_, lue.Camera);
  if (c < 0) return;
  MontreVignette(ImageEvtZone, LabelPasImageZone,
                 FichierMinuteStockage(delais_, sites_, environnement_(),
                                       BaseMinute(sites_.CamerasSites[c], lue) + ".jpg",
                                       sites_.CamerasSites[c], 500'000));
}

// Puts a camera on channel 0 in the layout `code`, then moves the playback cursor to the line's
// date, hour and minute and to `seconde`. With demarre it also starts playing; without, the moment
// is only positioned. Returns true when the cursor was moved, which callers use to decide whether
// to hide the dialog.
bool JoueMomentCamera(const TProprietaires& proprietaires, const std::string& camera,
                      const recherche::TLigneLue& lue, std::int32_t code, std::int32_t seconde,
                      bool demarre) {
  // The tiles are being changed (a drop, a layout change): the moment is played once they are.
  if (!plat::TSequences::Fenetre().PeutAgir()) {
    // The arguments are captured by copy because the caller's line will be gone when the queue
    // runs. The real outcome is not known yet, so the validity of the date, on which it mostly
    // depends, is returned in its place.
    plat::TSequences::Fenetre().Lance(
        [=] { JoueMomentCamera(proprietaires, camera, lue, code, seconde, demarre); });
    return lue.DateValide;
  }
  TJeuVoies& voies = proprietaires.Voies;
  TLectureMagneto& lecture = proprietaires.Lecture;
  const TModeleSites& sites = proprietaires.Sites;
  const std::int32_t c = CameraSite(sites, camera);
  TLecteurPrincipale* f = LecteurPrincipale;
  TPanneauMagneto* panneau = PanneauMagneto();
  // Checked before anything is changed: with an unknown camera or no main window or panel, the
  // layout on screen stays as it was.
  if (c < 0 || f == nullptr || panneau == nullptr) return false;
  TVueOptions& options = *f;
  // The option is off while the layout is applied and is then given back the value the user had,
  // so this call leaves no trace in the settings.
  const bool autoRemplissage = options.Option(TOptionVue::AutoRemplissage);
  options.CocheOption(TOptionVue::AutoRemplissage, false);
  // Nothing is in progress: the layout change runs to its end here.
  plat::TSequences::Fenetre().Lance(AppliqueMosaique(code, false));
  proprietaires.JeuTuiles.CodeMosaique = code;
  options.CocheOption(TOptionVue::AutoRemplissage, autoRemplissage);
  const TCameraSite& cam = sites.CamerasSites[c];
  std::int32_t emplacement = 0;
  // The camera, the sound state and the display position are handled under one hold of the lock,
  // so that another thread never sees channel 0 half changed.
  voies.SousVerrou(0, [&](TVoie& v) {
    CopieCameraVoie(cam, v);
    v.SonActif = 0;
    emplacement = v.EmplacementAffichage;
  });
  // A negative position means the channel has no tile of its own yet; the icons of tile 0 are used
  // instead.
  const int numero = emplacement >= 0 ? emplacement : 0;
  // Sound was switched off with the change of camera, so the "on" icon goes, and the "off" icon
  // shows only for a camera that has sound.
  if (QLabel* son = IconeTuile("Son", numero)) son->hide();
  if (QLabel* noSon = IconeTuile("NoSon", numero)) noSon->setVisible(cam.SonDisponible != 0);
  ReinitTuile(voies, sites, 0, true);
  voies.SousVerrou(0, [](TVoie& v) { v.DirectActif = 0; });
  MajTitresTuiles();
  EffaceAlarmesTuiles();
  MajIconesTuiles(voies, proprietaires.JeuTuiles);
  options.CocheOption(TOptionVue::TailleReelle, false);
  PlaceImageTuile(0);
  // A line whose date is no calendar date leaves playback where it was.
  if (!lue.DateValide) return false;
  panneau->FixeDate(plat::dt::EncodeDate(lue.Annee, lue.Mois, lue.Jour));
  SousGlobal([&] {
    // The shared cursor keeps its date as "dd-mm-yyyy", the form used in the recording store's
    // paths, not the slashed form of the result lines.
    std::snprintf(lecture.CurseurMagneto.Date, sizeof lecture.CurseurMagneto.Date, "%02d-%02d-%04d",
                  lue.Jour, lue.Mois, lue.Annee);
  });
  panneau->MajBarreHeuresMagneto(true);
  // The hour is selected before the minute and second are set below, since the slider's positions
  // count from the start of that hour.
  panneau->SelectionneHeure(lue.H, true, true);
  SousGlobal([&] {
    lecture.CurseurMagneto.Minute = lue.M;
    lecture.CurseurMagneto.Seconde = seconde;
  });
  // The slider counts seconds within the hour: 12 minutes and 30 seconds is position 12 * 60 + 30
  // = 750.
  panneau->CurseurMagneto->setValue(lue.M * 60 + seconde);
  // Stored a second time because moving the slider can run its change handler; the shared cursor
  // must end on exactly this minute and second before the display is updated from it.
  SousGlobal([&] {
    lecture.CurseurMagneto.Minute = lue.M;
    lecture.CurseurMagneto.Seconde = seconde;
  });
  panneau->DeplacementProgramme = 1;
  panneau->MajCurseurMagneto(false);
  panneau->MajReperesMinutes(lue.H);
  if (demarre) panneau->DemarreMagneto();
  return true;
}

bool TDRechercheMagneto::AfficheResultatEvenement() {
  const int i = IndexResultatEvt;
  if (i < 0) return false;
  // Playback starts at the detection's second when the recorder keeps one for the minute.
  const std::int32_t seconde = AfficheVignetteEvenement(i);
  recherche::TLigneLue lue;
  if (!recherche::LitLigneEvenement(Ligne(ListeRes, i), lue)) return false;
  // Ticked as soon as the line has been understood, before playback is tried.
  Coche(ListeRes, i);
  return JoueMomentCamera(Proprietaires(), lue.Camera, lue, 5, seconde, true);
}

// Analysis lines carry their own second, so playback starts from lue.S and no detection file is
// needed, unlike on the events page.
bool TDRechercheMagneto::JoueResultatD() {
  recherche::TLigneLue lue;
  if (!recherche::LitLigneEvenement(Ligne(ListeResD, IndexResultatD), lue)) return false;
  Coche(ListeResD, IndexResultatD);
  return JoueMomentCamera(Proprietaires(), lue.Camera, lue, 5, lue.S, true);
}

bool TDRechercheMagneto::JoueResultatZone() {
  // Only shows the snapshot beside the list; the second to play comes from the line itself.
  AfficheVignetteZone(IndexResultatZone);
  recherche::TLigneLue lue;
  if (!recherche::LitLigneEvenement(Ligne(ListeResZone, IndexResultatZone), lue)) return false;
  Coche(ListeResZone, IndexResultatZone);
  return JoueMomentCamera(Proprietaires(), lue.Camera, lue, 5, lue.S, true);
}

namespace {

// Each chosen line of a register or access-control list, site by site: the record of that
// label in the site's file (its first camera must be an active camera of the site) is given to
// f with its label, the camera's name and recording root. A multi-site line names its site
// and is searched in that site's files only; labels are cut to longueur characters.
template <class R, class F>
void ParcourtChoisis(const TModeleSites& sites, const char* fichier,
                     const std::vector<std::string>& choisis, std::size_t longueur, F&& f) {
  for (const auto& [dossier, site] : DossiersSites(sites)) {
    std::vector<R> enregistrements;
    // A site lacking either file is passed over, and the chosen lines are still looked for in the
    // other sites.
    if (!LitEnregistrements(plat::paths::Local(dossier + "/" + fichier), enregistrements)) continue;
    std::vector<TParamCamera> cameras;
    if (!LitEnregistrements(plat::paths::Local(dossier + "/cameras_v1.dat"), cameras)) continue;
    for (const std::string& ligne : choisis) {
      std::string libelle = ligne.substr(0, longueur);
      if (sites.ModeMulti != 0) {
        // "Nord:Caisse 2" is split at its first colon into site "Nord" and label "Caisse 2". A
        // line without a colon, or naming another site, is left for the next turn.
        const std::size_t deuxPoints = ligne.find(':');
        if (deuxPoints == std::string::npos || ligne.substr(0, deuxPoints) != site) continue;
        libelle = ligne.substr(deuxPoints + 1, longueur);
      }
      const R* r = nullptr;
      for (const R& k : enregistrements)
        if (FieldText(k.Libelle, sizeof k.Libelle) == libelle) {
          r = &k;
          break;
        }
      // The camera count is tested before Cameras[0] is read further down; a record tied to no
      // camera has no recordings to search.
      if (r == nullptr || r->NbCameras < 1) continue;
      // Only the first camera of the record is used, and only if it is active: its folder holds
      // the files to search and its name goes into the result lines.
      const TParamCamera* camera = nullptr;
      for (const TParamCamera& k : cameras)
        if (k.Active != 0 && static_cast<std::uint32_t>(k.IdCamera) == r->Cameras[0]) {
          camera = &k;
          break;
        }
      if (camera == nullptr) continue;
      f(*r, libelle, FieldText(camera->Libelle, sizeof camera->Libelle),
        FieldText(camera->RepStockage, sizeof camera->RepStockage));
    }
  }
}

// The minute files of one kind (motif "*.cai", "*.axc") of a camera over the days: read from
// the recording store in local reading, else from the recorder's summary that recap() asks
// for (0: the summary file holds it). scan(content, day "dd/mm/yyyy" or the block's head,
// hour and minute texts).
template <class Recap, class Scan>
void ParcourtMinutes(const EnvironnementMagneto& env, const std::string& racine,
                     plat::dt::TDateTime debut, plat::dt::TDateTime fin, const char* motif,
                     Recap&& recap, Scan&& scan) {
  if (!env.LectureLocale) {
    // A non-zero answer means there is no summary to read, so the search ends here with no results
    // rather than reading an older file.
    if (recap() != 0) return;
    recherche::ParcourtBlocs(LitFichier(plat::paths::Local(kFichierRecap)),
                             [&](std::string_view tete, std::string_view corps) {
                               // The hour and minute are cut from fixed places in the block's
                               // head, positions 11-12 and 14-15, after the ten characters of the
                               // date. The head must be long enough, since substr throws when its
                               // start lies past the end.
                               scan(corps, tete, tete.substr(11, 2), tete.substr(14, 2));
                             });
    return;
  }
  for (plat::dt::TDateTime jour = debut; jour <= fin + 1e-6; jour += 1) {
    const std::string j = plat::dt::FormatDay(jour);
    const std::string texte = plat::dt::FormatDateTime("dd/mm/yyyy", jour);
    for (int h = 0; h < 24; ++h) {
      const std::string heure = plat::paths::Local(stockage::CheminDossierHeure(racine, j, h));
      QDir d(QString::fromStdString(heure));
      // Sorted by name, which for files of one hour also puts the minutes in order. A folder that
      // does not exist gives no names, so hours without recordings cost nothing more.
      for (const QString& nom : d.entryList({motif}, QDir::Files, QDir::Name)) {
        const std::string n = FromQString(nom);
        // A name must hold at least "dd-mm-yyyy-hh-mm", which is 10 + 1 + 2 + 1 + 2 = 16
        // characters. The hour is then at position 11 and the minute at 14, as in a summary's
        // head.
        if (n.size() < 16) continue;
        scan(LitFichier(heure + "/" + n), texte, std::string_view(n).substr(11, 2),
             std::string_view(n).substr(14, 2));
      }
    }
  }
}

}  // namespace

// ---- Tickets ----------------------------------------------------------------------------

void TDRechercheMagneto::BoutonOKLClick() {
  // Forgets the opened result, so Pas does nothing on this page until another line of the new
  // search is opened.
  IndexResultatCaisse = -1;
  recherche::TCriteresTickets c;
  if (FlafCaisseOperation->isChecked()) {
    const int op = ListeOperations->currentIndex();
    if (op < 0 || op >= 500 || op >= static_cast<int>(OperationsLEO.size())) {
      dlg::ApplicationMessageBox("Veuillez s\xE9lectionner une op\xE9ration", kCaption, dlg::MB_OK);
      return;
    }
    c.ParOperation = true;
    // The scan compares codes, while the user picks a label; the row number links the two through
    // OperationsLEO.
    c.Operation = OperationsLEO[op].Code;
  }
  if (FlafCaisseVendeur->isChecked()) {
    if (ListeVendeurs->currentIndex() < 0) {
      dlg::ApplicationMessageBox("Veuillez s\xE9lectionner un vendeur", kCaption, dlg::MB_OK);
      return;
    }
    c.ParVendeur = true;
    c.Vendeur = FromQString(ListeVendeurs->currentText()).substr(0, 50);
  }
  if (FlafCaisseLibre->isChecked()) {
    if (FiltreLibre->text().isEmpty()) {
      dlg::ApplicationMessageBox("Veuillez saisir un filtre libre", kCaption, dlg::MB_OK);
      return;
    }
    c.ParTexte = true;
    c.Texte = FromQString(FiltreLibre->text()).substr(0, 100);
  }
  std::vector<std::string> caisses;
  // The first 16 selected registers in list order; the others are left out without a message.
  for (int i = 0; i < ListeCaisses->count() && caisses.size() < 16; ++i)
    if (ListeCaisses->item(i)->isSelected()) caisses.push_back(FromQString(ListeCaisses->item(i)->text()).substr(0, 50));
  if (caisses.empty()) {
    dlg::ApplicationMessageBox("Veuillez s\xE9lectionner au moins une caisse", kCaption,
                               dlg::MB_OK);
    return;
  }
  // Comes after all the checks, so a search refused for a missing criterion leaves the earlier
  // results untouched.
  EffacePrecedente(ListeResL);
  LabelRechercheL->show();
  Sablier sablier;
  const plat::dt::TDateTime debut = DateDe(DateDebL), fin = DateDe(DateFinL);
  // For each chosen register, the first callback receives its record, camera and folder and runs
  // the minute walk. The walk takes two more: one asks the recorder for a summary, the other scans
  // each minute's content.
  ParcourtChoisis<TParamCaisse>(
      sites_, "caisses_v1.dat", caisses, 50,
      [&](const TParamCaisse& caisse, const std::string& libelle, const std::string& nomCamera,
          const std::string& racine) {
        ParcourtMinutes(
            environnement_(), racine, debut, fin, "*.cai",
            [&] {
              // Called only for remote recordings, and once per register: a single request covers
              // the whole period, where the local walk opens file after file.
              return RecapCaisse(delais_, nomCamera, AdresseEnregistreur(sites_), Modes.PortVideo,
                                 debut, fin, caisse.CodeCaisse);
            },
            [&](std::string_view contenu, std::string_view jour, std::string_view h,
                std::string_view m) {
              // Keeps the tickets of this register's code that meet the criteria and appends them
              // to resultatsTemp_, which collects the minutes of the whole period.
              recherche::ScanneTickets(contenu, caisse.CodeCaisse, c, jour, h, m, libelle,
                                       nomCamera, resultatsTemp_);
            });
        for (const std::string& r : resultatsTemp_) AjouteLigne(ListeResL, r);
        // Emptied after each register; otherwise the next one would add these lines to the list
        // again.
        resultatsTemp_.clear();
      });
  LabelRechercheL->hide();
}

// Shows the moment of a ticket, starting two seconds ahead so that the gesture before it is seen:
// second 10 becomes 8, and seconds below 3 become 0 because the minute is not crossed. It then
// opens the register's ticket window.
bool TDRechercheMagneto::AfficheResultatCaisse() {
  const int i = IndexResultatCaisse;
  if (i < 0) return false;
  Coche(ListeResL, i);
  recherche::TLigneLue lue;
  // Ticket and access lines are laid out in columns, so they need this parser and not the one for
  // event lines.
  if (!recherche::LitLigneColonnes(Ligne(ListeResL, i), lue)) return false;
  // Playback is not started: the still picture of the moment shows.
  if (!JoueMomentCamera(Proprietaires(), lue.Camera, lue, 2, lue.S < 3 ? 0 : lue.S - 2, false))
    return false;
  // The register's ticket windows (registers 1 to 16 have them), for its tickets as they play.
  for (const auto& [dossier, site] : DossiersSites(sites_)) {
    std::vector<TParamCaisse> caisses;
    LitEnregistrements(plat::paths::Local(dossier + "/caisses_v1.dat"), caisses);
    for (const TParamCaisse& c : caisses) {
      if (FieldText(c.Libelle, sizeof c.Libelle) != lue.Libelle) continue;
      if (c.CodeCaisse >= 1 && c.CodeCaisse <= 16)
        MontreCaisseLEO(c.CodeCaisse, c.OuvertureAutomatique, lue.Libelle);
      // The first register with the label settles it, in whatever site it is found; one whose code
      // is outside 1 to 16 still counts as success, since the picture is already shown.
      return true;
    }
  }
  return true;
}

// ---- Access controls --------------------------------------------------------------------

void TDRechercheMagneto::BoutonOKAClick() {
  IndexResultatAcces = -1;
  std::string filtre;
  if (FlagFiltrePersonne->isChecked()) {
    filtre = FromQString(FiltrePersonne->text()).substr(0, 100);
    // Ticking the box without typing a name is refused, rather than running a search with a filter
    // the user believes is applied.
    if (filtre.empty()) {
      dlg::ApplicationMessageBox("Veuillez saisir une personne", kCaption, dlg::MB_OK);
      return;
    }
  }
  std::vector<std::string> choisis;
  // 41 is the longest row ChargeListesCaisses can write: 20 characters of site, a colon and 20 of
  // label.
  for (int i = 0; i < ListeAXC->count() && choisis.size() < 16; ++i)
    if (ListeAXC->item(i)->isSelected()) choisis.push_back(FromQString(ListeAXC->item(i)->text()).substr(0, 41));
  if (choisis.empty()) {
    dlg::ApplicationMessageBox("Veuillez s\xE9lectionner au moins un contr\xF4le d'acc\xE8s",
                               kCaption, dlg::MB_OK);
    return;
  }
  EffacePrecedente(ListeResA);
  LabelRechercheA->show();
  Sablier sablier;
  const plat::dt::TDateTime debut = DateDe(DateDebA), fin = DateDe(DateFinA);
  // Labels are compared on 20 characters here, the length at which the rows of this list were cut.
  ParcourtChoisis<TParamAcces>(sites_, "acces_v1.dat", choisis, 20,
                               [&](const TParamAcces&, const std::string& libelle,
                                   const std::string& nomCamera, const std::string& racine) {
    // Declared inside the callback, so each access control starts with an empty set and its lines
    // are added once.
    std::vector<std::string> r;
    ParcourtMinutes(
        environnement_(), racine, debut, fin, "*.axc",
        [&] {
          return RecapAXC(delais_, nomCamera, AdresseEnregistreur(sites_), Modes.PortVideo, debut,
                          fin);
        },
        [&](std::string_view contenu, std::string_view jour, std::string_view h,
            std::string_view m) {
          recherche::ScanneClavier(contenu, libelle, filtre, jour, h, m, nomCamera, r);
        });
    for (const std::string& l : r) AjouteLigne(ListeResA, l);
  });
  LabelRechercheA->hide();
}

bool TDRechercheMagneto::JoueResultatAcces() {
  Coche(ListeResA, IndexResultatAcces);
  recherche::TLigneLue lue;
  if (!recherche::LitLigneColonnes(Ligne(ListeResA, IndexResultatAcces), lue)) return false;
  // Two seconds of lead as for tickets (second 10 plays from 8, 2 from 0), but here playback is
  // started.
  return JoueMomentCamera(Proprietaires(), lue.Camera, lue, 2, lue.S > 2 ? lue.S - 2 : 0, true);
}

// ---- Zone -------------------------------------------------------------------------------

void TDRechercheMagneto::ChoisitCameraZone() {
  // Lowered first and raised again only at the end, so each early return leaves the page without a
  // ready camera.
  CameraRecherchePrete = false;
  const int i = ListeCameraZone->currentIndex();
  if (i < 0 || i >= static_cast<int>(CamerasRecherche.size())) return;
  std::string texte = FromQString(ListeCameraZone->currentText());
  if (sites_.ModeMulti != 0) {
    const std::size_t p = texte.find(':');
    if (p == std::string::npos) return;
    // Drops the "site:" prefix of a multi-site row, because the site model and the channels know
    // the camera by its name alone.
    texte = texte.substr(p + 1);
  }
  const std::int32_t c = CameraSite(sites_, texte);
  if (c < 0) return;
  CameraRecherche = texte;
  // A line never filled in has no valid date: JoueMomentCamera puts the camera on channel 0, then
  // stops before moving the playback cursor. Its false result is expected and not tested.
  recherche::TLigneLue rien;
  JoueMomentCamera(Proprietaires(), texte, rien, 5, 0, false);
  CameraRecherchePrete = true;
  // The live picture of the camera (now on channel 0) through the preview channel.
  AlimenteApercu(true, 0, true);
}

bool TDRechercheMagneto::eventFilter(QObject* o, QEvent* e) {
  // The drawing of a rectangle on a page's picture: press, move and release in its pixels.
  auto trace = [e](auto appui, auto deplacement, auto relache) {
    // The filter sees every kind of event of the picture, such as paints and resizes; those that
    // are not mouse events are left alone.
    auto* souris = dynamic_cast<QMouseEvent*>(e);
    if (souris == nullptr) return;
    const QPoint p = souris->position().toPoint();
    if (e->type() == QEvent::MouseButtonPress) appui(p.x(), p.y());
    if (e->type() == QEvent::MouseMove) deplacement(p.x(), p.y());
    if (e->type() == QEvent::MouseButtonRelease) relache();
  };
  // The event is not consumed: after the drawing step it goes on to the base class at the end like
  // any other.
  if (o == ImageZone) {
    trace([this](int x, int y) { ZoneAppui(x, y); }, [this](int x, int y) { ZoneDeplacement(x, y); },
          [this] { ZoneRelache(); });
  }
  if (o == ImageD) {
    trace([this](int x, int y) { ImageDMouseDown(x, y); },
          [this](int x, int y) { ImageDMouseMove(x, y); }, [this] { ImageDMouseUp(); });
  }
  // A click on a drawn rectangle takes it away.
  if ((o == RectangleZone || o == RectangleD) && e->type() == QEvent::MouseButtonRelease) {
    if (o == RectangleZone) RectangleZone->hide();
    else MasqueCadreAnalyse();
    // Consumed, because the frame has just been hidden and nothing else should act on the same
    // click.
    return true;
  }
  return plat::Form::eventFilter(o, e);
}

namespace {
// Size of the picture itself, not of the label that stretches it. Before the first picture arrives
// the label's size stands in, so a rectangle can still be drawn.
QSize TailleImage(const QLabel* l) {
  const QPixmap p = l->pixmap();
  return p.isNull() ? QSize(l->width(), l->height()) : p.size();
}
}  // namespace

void TDRechercheMagneto::ZoneAppui(int x, int y) {
  TraceZoneEnCours = true;
  const QSize t = TailleImage(ImageZone);
  Zone.LargeurImage = t.width();
  Zone.HauteurImage = t.height();
  // Mouse positions are in label pixels and the zone is kept in picture pixels. With a 640 x 480
  // picture in the 320 x 240 label, a press at (100, 50) is stored as (200, 100). The max avoids
  // dividing by zero on a label with no size.
  Zone.X0 = t.width() * x / std::max(1, ImageZone->width());
  Zone.Y0 = t.height() * y / std::max(1, ImageZone->height());
}

void TDRechercheMagneto::ZoneDeplacement(int x, int y) {
  // Moves count only between a press and its release; any other is ignored and leaves the drawn
  // zone as it is.
  if (!TraceZoneEnCours) return;
  const QSize t = TailleImage(ImageZone);
  Zone.X1 = t.width() * x / std::max(1, ImageZone->width());
  Zone.Y1 = t.height() * y / std::max(1, ImageZone->height());
  PlaceRectangleZone();
}

void TDRechercheMagneto::ZoneRelache() {
  TraceZoneEnCours = false;
}

void TDRechercheMagneto::PlaceRectangleZone() {
  // Both sizes are 0 until a first press has set them, and they divide just below.
  if (Zone.LargeurImage == 0 || Zone.HauteurImage == 0) return;
  // The reverse of the conversion in ZoneAppui: in a 640-pixel picture shown on 320, X0 = 200
  // comes back as 100.
  const int x0 = Zone.X0 * ImageZone->width() / Zone.LargeurImage;
  const int y0 = Zone.Y0 * ImageZone->height() / Zone.HauteurImage;
  const int x1 = Zone.X1 * ImageZone->width() / Zone.LargeurImage;
  const int y1 = Zone.Y1 * ImageZone->height() / Zone.HauteurImage;
  // The smaller corner and the absolute differences let the user draw in any direction, and the +
  // 1 keeps a frame with no width at least one pixel wide. With the picture at x = 300, a corner
  // at 100 is placed at 400 on the page.
  RectangleZone->setGeometry(ImageZone->x() + std::min(x0, x1), ImageZone->y() + std::min(y0, y1),
                             std::abs(x1 - x0) + 1, std::abs(y1 - y0) + 1);
  RectangleZone->show();
  RectangleZone->raise();
}

void TDRechercheMagneto::BoutonOKZoneClick() {
  AlimenteApercu(false, 0, true);
  // The visible frame is the proof that a zone has been drawn; clicking on it hides it, and then
  // there is nothing to search.
  if (!RectangleZone->isVisible()) return;
  EffacePrecedente(ListeResZone);
  int tuile = -1;
  std::string racine;
  // Looks for the chosen camera among the channels and copies its recording folder under the same
  // lock. If it is no longer on any channel, the search stops.
  for (int t = 0; t < 16 && tuile < 0; ++t) {
    voies_.SousVerrou(t, [&](TVoie& v) {
      if (FieldText(v.NomCamera, sizeof v.NomCamera) == CameraRecherche) {
        tuile = t;
        racine = FieldText(v.RacineEnregistrement, sizeof v.RacineEnregistrement);
      }
    });
  }
  if (tuile < 0) return;
  const std::int32_t c = CameraSite(sites_, CameraRecherche);
  // The site model supplies the folder when the channel has none.
  if (c >= 0 && racine.empty())
    racine = FieldText(sites_.CamerasSites[c].RacineEnregistrement,
                       sizeof sites_.CamerasSites[c].RacineEnregistrement);
  Sablier sablier;
  const EnvironnementMagneto env = environnement_();
  const bool local = env.LectureLocale;
  int index = -1;
  for (int i = 0; i < static_cast<int>(CamerasRecherche.size()); ++i)
    if (CameraRecherche == CamerasRecherche[i].Nom) index = i;
  // A remote search needs the host and port from CamerasRecherche and an open connection; a local
  // one needs neither. Both ways out come before any connection is open, so there is nothing to
  // close.
  if (!local && (index < 0 || OuvreConnexionMagneto(delais_, env, CamerasRecherche[index].Hote,
                                                    CamerasRecherche[index].Port) != 0))
    return;
  const bool detail = FlagDetailSeconde->isChecked();
  // The end date is read again on each turn, and events are processed inside the loop, so a date
  // changed during the search moves its end.
  for (plat::dt::TDateTime jour = DateDe(DateDebZone); jour <= DateDe(DateFinZone) + 1e-6; jour += 1) {
    const std::string j = plat::dt::FormatDay(jour);
    const std::string texte = plat::dt::FormatDateTime("dd/mm/yyyy", jour);
    for (int h = 0; h < 24; ++h) {
      const std::string dossierHeure = plat::paths::Local(stockage::CheminDossierHeure(racine, j, h));
      // Without its folder a whole hour is skipped, which saves sixty attempts to open a file.
      if (local && !QDir(QString::fromStdString(dossierHeure)).exists()) continue;
      for (int m = 0; m < 60; ++m) {
        // Called for every minute, so the window keeps responding even when each minute is a
        // request to the recorder.
        QApplication::processEvents();
        std::string contenu;
        if (local) {
          contenu = LitFichier(dossierHeure + Format("/%.20s-%02d-%02d.crd", j.c_str(), h, m));
        } else {
          // A minute the recorder cannot summarise is skipped; reading on would pick up the
          // summary of an earlier minute.
          if (RecapCRD(delais_, protocole::RequeteRecapCrd(CameraRecherche, j, h, m)) != 0)
            continue;
          contenu = LitFichier(CheminRecapCRD());
        }
        // -1 says that nothing was found in this minute; 0 is a real second and must count as a
        // hit.
        int secondeTrouvee = -1;
        for (const std::string& l : recherche::LignesTexte(contenu, 300)) {
          recherche::TLigneZone z;
          if (!recherche::LitLigneZone(l, z)) continue;
          // One point inside the rectangle is enough. The line's own height and width go to the
          // test with each point, since the zone was measured on the displayed picture, whose size
          // may differ.
          bool dedans = false;
          for (const auto& [x, y] : z.Points)
            if (recherche::DansZone(Zone, x, y, z.Hauteur, z.Largeur)) {
              dedans = true;
              break;
            }
          if (!dedans) continue;
          if (detail) {
            AjouteLigne(ListeResZone, Format("Le %.20s \xE0 %02dH%02dM%02d : %.20s->Mouvement d\xE9tect\xE9",
                                             texte.c_str(), h, m, z.Seconde, CameraRecherche.c_str()));
          } else {
            // Without detail, the first hit stands for the minute. With motion in the zone at
            // seconds 4, 5 and 31, detail gives three lines and this branch gives one, at second
            // 4.
            secondeTrouvee = z.Seconde;
            break;
          }
        }
        if (!detail && secondeTrouvee >= 0) {
          AjouteLigne(ListeResZone, Format("Le %.20s \xE0 %02dH%02dM%02d : %.20s->Mouvement d\xE9tect\xE9",
                                           texte.c_str(), h, m, secondeTrouvee, CameraRecherche.c_str()));
        }
      }
    }
  }
  if (!local) FermeConnexionMagneto(env);
}

// ---- Steps, printing, export -------------------------------------------------------------

void TDRechercheMagneto::Pas(int sens) {
  QWidget* page = Onglet->currentWidget();
  // Moves one result forward or back and opens it. The index is a reference to the page's member,
  // updated before the call because the opening method reads it from there.
  auto pas = [&](QListWidget* l, std::int32_t& index, auto joue) {
    // Negative until a result has been opened on this page, so there is no place to step from.
    if (index < 0) return;
    const std::int32_t n = index + sens;
    // At either end of the list the step is dropped: there is no wrap-around, and the current
    // result stays.
    if (n < 0 || n >= l->count()) return;
    index = n;
    l->setCurrentRow(n);
    (this->*joue)();
  };
  // The visible page decides which list, index and opening method the step applies to; the names
  // are those given in ConstruitControles.
  const QString nom = page ? page->objectName() : QString();
  if (nom == "PageGlobale") pas(ListeRes, IndexResultatEvt, &TDRechercheMagneto::AfficheResultatEvenement);
  else if (nom == "PageLeo") pas(ListeResL, IndexResultatCaisse, &TDRechercheMagneto::AfficheResultatCaisse);
  else if (nom == "PageDetection") pas(ListeResD, IndexResultatD, &TDRechercheMagneto::JoueResultatD);
  else if (nom == "PageAXC") pas(ListeResA, IndexResultatAcces, &TDRechercheMagneto::JoueResultatAcces);
  else if (nom == "PageZone") pas(ListeResZone, IndexResultatZone, &TDRechercheMagneto::JoueResultatZone);
}

void TDRechercheMagneto::ImprimeListeResultats(QListWidget* liste, const std::string& titre,
                                               bool selection) {
  // The dialogs below run their own event loop, so a print button could be pressed again during a
  // job. Each way out after this point must lower the flag, or printing would stay blocked.
  if (impressionEnCours_) return;
  impressionEnCours_ = true;
  std::vector<std::string> entrees;
  for (int i = 0; i < liste->count(); ++i)
    if (!selection || liste->item(i)->isSelected()) entrees.push_back(FromQString(liste->item(i)->text()));
  if (entrees.empty()) {
    impressionEnCours_ = false;
    return;
  }
  // The "H" is joined on separately because the format would read the letter as an hour field.
  // Minutes are "nn", as "mm" means the month, giving for example "14H05".
  const std::string date = plat::dt::FormatDateTime("dd/mm/yyyy \xE0 hh", plat::dt::Now()) + "H" +
                           plat::dt::FormatDateTime("nn", plat::dt::Now());
  std::string pdf;
  const int choix = ChoixImpression(this, pdf);
  // Draws the whole list on whichever printer it is given, so preview, paper and PDF come out of
  // the same code. If the painter cannot start on the printer, nothing is drawn.
  auto imprime = [&](QPrinter& p) {
    p.setDocName("OrvaleKp9");
    p.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    QPainter peintre;
    if (!peintre.begin(&p)) return;
    const QRectF page = p.pageLayout().paintRectPixels(p.resolution());
    // The rectangle starts at (0, 0) because the painter's origin is already the corner of the
    // printable area. Resolution / 2.54 turns dots per inch into dots per centimetre: 1200 becomes
    // about 472.
    logviewer::TSortiePeintre sortie(peintre, &p, QRectF(QPointF(0, 0), page.size()), p.resolution() / 2.54);
    recherche::ImprimeEntrees(sortie, titre, date, entrees);
    peintre.end();
  };
  if (choix == 1) {
    QPrinter p(QPrinter::HighResolution);
    QPrintPreviewDialog apercu(&p, this);
    // The preview may ask for its pages several times, for instance after a change of format, so
    // each request draws everything again. Capturing by reference holds because exec() blocks
    // until the preview closes.
    connect(&apercu, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter* q) { imprime(*q); });
    apercu.exec();
  } else if (choix == 2) {
    QPrinter p(QPrinter::HighResolution);
    QPrintDialog d(&p, this);
    if (d.exec() == QDialog::Accepted) imprime(p);
  } else if (choix == 3 && !pdf.empty()) {
    QPrinter p(QPrinter::HighResolution);
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(Q(pdf));
    imprime(p);
  }
  impressionEnCours_ = false;
}

// Opens the film export with its range preset to the selected result. With no row at all, the
// previous range is kept; with a row that cannot be parsed, nothing is opened.
void TDRechercheMagneto::ExporteResultat(QListWidget* liste) {
  const int i = LigneSelectionnee(liste);
  if (i >= 0) {
    recherche::TLigneLue lue;
    if (!recherche::LitLigneEvenement(Ligne(liste, i), lue)) return;
    TEtatExport& e = EtatExport;
    // A date that does not exist in the calendar leaves the earlier export date in place.
    e.DateExport =
        lue.DateValide ? plat::dt::EncodeDate(lue.Annee, lue.Mois, lue.Jour) : e.DateExport;
    // Start and end are set to the same hour and minute, so the film proposed is the minute of the
    // result.
    e.HeureDebExport = e.HeureFinExport = lue.H;
    e.MinuteDebExport = e.MinuteFinExport = lue.M;
    session_.IndexCameraExport = CameraSite(sites_, lue.Camera);
  }
  // Playback is stopped before the export window takes over.
  if (PanneauMagneto()) PanneauMagneto()->StoppeMagneto();
  ExecuteCreationAvi(this, session_, voies_, sites_, delais_);
}

// ---- Installation -----------------------------------------------------------------------

TImageTuile* CibleRechercheMagneto() {
  return Dialogue ? Dialogue->CibleRecherche() : nullptr;
}

void InstalleRechercheMagneto(const TProprietaires& proprietaires, TSessionMagneto& session,
                              const LecteurEnvironnementMagneto& environnement) {
  // The bundle and the environment reader are copied into the creator, but the session is held by
  // reference: it must outlive the registration.
  EnregistreCreateurFenetre(TFenetreDemarrage::RechercheMagneto, [proprietaires, &session,
                                                                  environnement] {
    if (Dialogue == nullptr) {
      Dialogue = plat::NewForm<TDRechercheMagneto>(nullptr, proprietaires, session, environnement);
    }
  });
}

void AfficheRechercheMagneto(const TProprietaires& proprietaires, TSessionMagneto& session,
                             const LecteurEnvironnementMagneto& environnement) {
  // Creates the dialog on demand when the registered creator has not run yet; otherwise the
  // existing one is shown again with its results.
  if (Dialogue == nullptr) {
    Dialogue = plat::NewForm<TDRechercheMagneto>(nullptr, proprietaires, session, environnement);
  }
  // The ticket page only when a camera films a cash register, the access page only when one
  // films an access control.
  const TModeleSites& sites = proprietaires.Sites;
  // One camera tied to a register, or to an access control, anywhere in the model is enough to
  // show the page concerned.
  bool caisses = false, acces = false;
  for (std::int32_t c = 0; c < sites.NbCamerasSites; ++c) {
    caisses = caisses || sites.CamerasSites[c].BlocLEO.Nb > 0;
    acces = acces || sites.CamerasSites[c].BlocAXC.Nb > 0;
  }
  // 2 and 3 are the places of the ticket and access pages in ConstruitControles. Hiding a tab does
  // not renumber the others, so the second call is unaffected by the first.
  Dialogue->Onglet->setTabVisible(2, caisses);
  Dialogue->Onglet->setTabVisible(3, acces);
  Dialogue->show();
  Dialogue->raise();
  Dialogue->activateWindow();
}

// Steps through the results of the visible page, forward with a positive sens and back with a
// negative one; it does nothing before the dialog exists.
void PasRechercheMagneto(int sens) {
  if (Dialogue) Dialogue->Pas(sens);
}
