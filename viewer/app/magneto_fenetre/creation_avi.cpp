/*
 * Asks for a camera, a day, a time range and a format, then exports that stretch of recording to a
 * film file. FormCreate builds the controls and fills them from the session's film marks, or from
 * EtatExport when the marks are not both set. OK starts a short timer whose handler settles the
 * output path, refuses or confirms an overwrite, and passes a TDemandeExport to one of three
 * export functions. The export runs on the same thread and calls back into AvanceJauge, which
 * pumps events so that the window stays alive; enCours_ keeps OK and Fermer inert meanwhile. On
 * closing, the fields go back into EtatExport for the next opening.
 */
#include "viewer/app/magneto_fenetre/creation_avi.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <filesystem>

#include "platform/dialogs/file_dialogs.h"
#include "platform/dialogs/messagebox.h"
#include "platform/paths/fileio.h"
#include "platform/paths/paths.h"
#include "platform/process/started.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/etat_processus.h"
#include "suite/folders.h"
#include "suite/look.h"
#include "suite/records/camera.h"
#include "suite/records/recorder.h"
#include "suite/records/till.h"
#include "viewer/app/fenetre/lecteur_principale.h"
#include "viewer/app/magneto_fenetre/panneau_magneto.h"
#include "viewer/app/magneto_fenetre/recherche_outils.h"
#include "viewer/app/session/session.h"
#include "viewer/app/session/viewer_modes.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/site_model.h"

namespace dlg = plat::dialogs;
using plat::text::Format;
using plat::text::FromQString;
using plat::text::ToQString;

// Outlives each window: FormClose stores the date and times here, Timer1Timer stores the path
// chosen in the save dialog, and the Stop button raises ArretExport, whose address every export
// request carries.
TEtatExport EtatExport;
// Must stay below EtatExport: objects of one source file are constructed in the order of their
// definitions, and this one takes a reference to it.
static const TInscriptionEtat InscriptionEtatExport{EtatExport};

// Written out by hand because ArretExport is read with load() and cannot simply be copied member
// by member. A field added to TEtatExport has to be added here too, or assignment will silently
// leave its old value.
TEtatExport& TEtatExport::operator=(const TEtatExport& e) {
  if (this == &e) return *this;
  DateExport = e.DateExport;
  HeureDebExport = e.HeureDebExport;
  MinuteDebExport = e.MinuteDebExport;
  SecondeDebExport = e.SecondeDebExport;
  HeureFinExport = e.HeureFinExport;
  MinuteFinExport = e.MinuteFinExport;
  SecondeFinExport = e.SecondeFinExport;
  NomFilmExport = e.NomFilmExport;
  ArretExport = e.ArretExport.load();
  return *this;
}

namespace {

using recherche_outils::NouveauBouton;

// Texts here are written with single-byte cp1252 escapes such as \xE9 and go through Q before Qt
// shows them.
constexpr const char* kCaption = "Enregistreur Vid\xE9o";

QString Q(const std::string& t) {
  return ToQString(t);
}

// Reads a file as a plain sequence of T, so T must have exactly the byte layout of the file's
// records. A file that cannot be opened gives an empty list, the same result as an empty file.
template <class T>
std::vector<T> Enregistrements(const std::string& cheminLocal) {
  std::vector<T> v;
  plat::io::UniqueFd fd(::open(cheminLocal.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) return v;
  while (true) {
    T r;
    // A short read ends the list and drops the incomplete tail: a file holding two and a half
    // records yields two.
    if (plat::io::ReadFull(fd.get(), &r, sizeof r) != sizeof r) break;
    v.push_back(r);
  }
  return v;
}

// Tells whether any record names the camera id in its own camera list. leoSeulement has an effect
// for till records only, where it skips every model but kModeleCaisseLeo2.
template <class T>
bool Liste(const std::vector<T>& records, std::int32_t id, bool leoSeulement) {
  for (const T& r : records) {
    // The test is made at compile time, so record types without a Modele field, which the other
    // call may pass, still compile.
    if constexpr (std::is_same_v<T, TParamCaisse>) {
      if (leoSeulement && r.Modele != kModeleCaisseLeo2) continue;
    }
    // NbCameras comes from the file, so the array's capacity bounds the loop as well.
    for (int k = 0; k < r.NbCameras && k < kNbMaxCamerasListe; ++k)
      if (static_cast<std::int32_t>(r.Cameras[k]) == id) return true;
  }
  return false;
}

// Reads at most the first two characters and gives 0 for an empty field or any non-digit, so stoi
// cannot throw. "7" gives 7, "123" gives 12 and "5a" gives 0; the result lies between 0 and 99.
std::int32_t Champ(const QLineEdit* e) {
  const std::string t = FromQString(e->text()).substr(0, 2);
  if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoi(t);
}

QLineEdit* Edition(QWidget* p, const char* nom, int x, int y) {
  auto* e = new QLineEdit("00", p);
  e->setObjectName(nom);
  e->setGeometry(x, y, 30, 24);
  return e;
}

// Requires more than four characters, so a bare ".avi" does not count as a name that already has
// its extension. casse asks for an exact match; otherwise the case of letters is ignored.
bool FinitPar(const std::string& t, const std::string& fin, bool casse) {
  if (t.size() <= 4 || t.size() < fin.size()) return false;
  const std::string f = t.substr(t.size() - fin.size());
  return casse ? f == fin : plat::text::EqualsNoCase(f, fin);
}

// The recorder record's fixed export folder.
bool ExportDossierFixe(std::string* dossier = nullptr) {
  // Only the first record of the file counts. With no record, or with ForceRepExport at 0, the
  // function returns false and leaves *dossier untouched, which is why DossierExport then returns
  // an empty string.
  const auto e = Enregistrements<TParamEnregistreur>(
      plat::paths::Local(Dossiers.RepDonnees + "/enregistreurs_v1.dat"));
  if (e.empty() || e[0].ForceRepExport == 0) return false;
  if (dossier != nullptr) *dossier = plat::text::FieldText(e[0].RepExport);
  return true;
}
std::string DossierExport() {
  std::string d;
  ExportDossierFixe(&d);
  return d;
}

// The save dialog of the film (filter, proposed name): the chosen path, empty when cancelled.
std::string ChoixFichierExport(QWidget* parent, const std::string& filtre, const std::string& nom) {
  // "Film (*.mp4)|*.mp4" in the platform's form becomes a Qt filter.
  const std::size_t barre = filtre.find('|');
  QFileDialog d(parent);
  d.setAcceptMode(QFileDialog::AcceptSave);
  // Only the part before the bar is kept, since Qt takes the pattern from the parentheses: "Film
  // (*.mp4)|*.mp4" becomes "Film (*.mp4)".
  d.setNameFilter(Q(barre == std::string::npos ? filtre : filtre.substr(0, barre)));
  // Qt's own question is switched off because the final name is not known yet: Timer1Timer may
  // still add an extension, and it asks about overwriting afterwards.
  d.setOption(QFileDialog::DontConfirmOverwrite);
  d.selectFile(Q(nom));
  plat::dialogs::SpeakProgramLanguage(d);
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::string();
  return FromQString(d.selectedFiles().first());
}

// The name asked for the fixed export folder (the default when cancelled).
void ChoixNomExport(QWidget* parent, const std::string& defaut, std::string& nom) {
  bool ok = false;
  const QString t =
      QInputDialog::getText(parent, Q("Nom du fichier"), Q("Veuillez renseigner un nom de fichier"),
                            QLineEdit::Normal, Q(defaut), &ok);
  nom = ok ? FromQString(t) : defaut;
}

}  // namespace

// The channel set, site model, session and delays are kept by reference, so they must outlive the
// window. No control exists until FormCreate has run.
TDCreationAvi::TDCreationAvi(QWidget* owner, const TSessionMagneto& session, TJeuVoies& voies,
                             const TModeleSites& sites, const TDelaisViewer& delais)
    : plat::Form(owner), session_(session), voies_(voies), sites_(sites), delais_(delais) {
  setObjectName("DCreationAvi");
  SetCaption("Cr\xE9" "ation d'un film");
}

void TDCreationAvi::FormCreate() {
  resize(492, 395);
  // The literal is cut after \xE9 because a hexadecimal escape takes in every hex digit that
  // follows, and the "a" of "ation" is one. The same cut appears wherever a, b, c, d, e or f comes
  // next.
  auto* titre = new QLabel(Q("   Cr\xE9" "ation d'un film"), this);
  titre->setObjectName("Panel2");
  titre->setGeometry(0, 0, 492, 28);
  titre->setStyleSheet("background: rgb(22, 73, 160); color: white; font-weight: bold");
  ListeCamera = new QComboBox(this);
  ListeCamera->setObjectName("ListeCamera");
  ListeCamera->setGeometry(16, 40, 220, 24);
  DateFilm = new QDateEdit(QDate::currentDate(), this);
  DateFilm->setObjectName("DateFilm");
  DateFilm->setCalendarPopup(true);
  DateFilm->setDisplayFormat("dd/MM/yyyy");
  DateFilm->setGeometry(250, 40, 110, 24);
  auto* deb = new QLabel(Q("D\xE9" "but"), this);
  deb->setGeometry(16, 76, 40, 24);
  HeureDeb = Edition(this, "HeureDeb", 60, 76);
  MinuteDeb = Edition(this, "MinuteDeb", 94, 76);
  SecondeDeb = Edition(this, "SecondeDeb", 128, 76);
  auto* fin = new QLabel(Q("Fin"), this);
  fin->setGeometry(180, 76, 40, 24);
  HeureFin = Edition(this, "HeureFin", 220, 76);
  MinuteFin = Edition(this, "MinuteFin", 254, 76);
  SecondeFin = Edition(this, "SecondeFin", 288, 76);
  FlagWMF = new QRadioButton("WMV", this);
  FlagWMF->setObjectName("FlagWMF");
  FlagWMF->setGeometry(16, 112, 80, 22);
  FlagAVI = new QRadioButton("AVI", this);
  FlagAVI->setObjectName("FlagAVI");
  FlagAVI->setGeometry(16, 138, 60, 22);
  auto* xvid = new QLabel("Codec XVID requis", this);
  xvid->setGeometry(80, 138, 140, 22);
  FlagKP9 = new QRadioButton("Lecteur KP9", this);
  FlagKP9->setObjectName("FlagKP9");
  FlagKP9->setGeometry(16, 164, 120, 22);
  FlagKP9->setChecked(true);
  FlaAudio = new QCheckBox("audio", this);
  FlaAudio->setObjectName("FlaAudio");
  FlaAudio->setGeometry(250, 112, 100, 22);
  FlagMesures = new QCheckBox("Mesures", this);
  FlagMesures->setObjectName("FlagMesures");
  FlagMesures->setGeometry(250, 138, 100, 22);
  FlagMesures->hide();
  GroupeAVI = new QGroupBox(Q("Compression (cam\xE9ras MJPEG/H264) "), this);
  GroupeAVI->setObjectName("GroupeAVI");
  GroupeAVI->setGeometry(16, 196, 460, 70);
  Compression = new QSlider(Qt::Horizontal, GroupeAVI);
  Compression->setObjectName("Compression");
  // The value goes unchanged into the request as Qualite; the labels on either side put small size
  // at 1 and good quality at 6.
  Compression->setRange(1, 6);
  Compression->setValue(4);
  Compression->setGeometry(100, 26, 260, 24);
  (new QLabel(Q("Taille r\xE9" "duite"), GroupeAVI))->setGeometry(8, 26, 90, 24);
  (new QLabel(Q("Bonne Qualit\xE9"), GroupeAVI))->setGeometry(370, 26, 90, 24);
  LabelInfo = new QLabel(this);
  LabelInfo->setObjectName("LabelInfo");
  LabelInfo->setGeometry(16, 276, 460, 20);
  LabelInfo->setStyleSheet("color: blue");
  LabelInfo->hide();
  Jauge = new QProgressBar(this);
  Jauge->setObjectName("Jauge");
  Jauge->setGeometry(16, 300, 460, 16);
  Jauge->setRange(0, 100);
  Jauge->hide();
  QSBouton1 = NouveauBouton(this, "QSBouton1", "OK", 16, 340, 90, 32);
  // Sits exactly over the OK button: the AVI export hides one while it shows the other.
  BoutonStop = NouveauBouton(this, "BoutonStop", "Stop", 16, 340, 90, 32);
  BoutonStop->hide();
  QSBouton2 = NouveauBouton(this, "QSBouton2", "Fermer", 386, 340, 90, 32);
  BoutonCopierLecteur = NouveauBouton(this, "BoutonCopierLecteur", "Copier le lecteur KP9", 120, 340, 140, 32);
  BoutonVisu = NouveauBouton(this, "BoutonVisu", "Visualiser le film", 266, 340, 110, 32);
  BoutonCopierLecteur->hide();
  BoutonVisu->hide();

  // The delay lets the click handler return before the dialogs and the long export begin; they
  // then run from the event loop rather than inside the button's own handler.
  Timer1.setSingleShot(true);
  Timer1.setInterval(10);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  QSBouton1->OnClick = [this](QWidget*) {
    if (!enCours_) Timer1.start();
  };
  QSBouton2->OnClick = [this](QWidget*) {
    if (!enCours_) Close();
  };
  // The click can only arrive during an export because AvanceJauge processes events. It merely
  // raises the flag, and the export sees it through the pointer in the request.
  BoutonStop->OnClick = [](QWidget*) {
    EtatExport.ArretExport = true;
    QApplication::beep();
  };
  BoutonVisu->OnClick = [this](QWidget*) { BoutonVisuClick(); };
  BoutonCopierLecteur->OnClick = [this](QWidget*) { BoutonCopierLecteurClick(); };
  // clicked comes from user action and not from setChecked, so the KP9 choice made above triggers
  // nothing. That is why the end of this method sets the matching visibility itself.
  connect(FlagKP9, &QRadioButton::clicked, this, [this] { FlagKP9Click(); });
  connect(FlagAVI, &QRadioButton::clicked, this, [this] { FlagAVIClick(); });
  connect(FlagWMF, &QRadioButton::clicked, this, [this] { FlagWMFClick(); });
  // Connected before the list is filled, so MajFlagMesures already runs during ChargeListeCameras
  // and has to cope with an index of -1.
  connect(ListeCamera, &QComboBox::currentIndexChanged, this, [this] { MajFlagMesures(); });

  CouleurFond(this, LookCommun.LookCouleurFond);
  for (TQSBouton* b : {QSBouton1, QSBouton2, BoutonCopierLecteur, BoutonStop, BoutonVisu})
    AppliqueCouleursBouton(b);
  ChargeListeCameras();
  // The camera the caller proposes (an index of the site model), by its label.
  ListeCamera->setCurrentIndex(-1);
  // The selection has just been cleared, so an out-of-range index or a label that matches nothing
  // leaves no camera chosen. If several entries bear the label, the last one stays selected.
  if (session_.IndexCameraExport >= 0 && session_.IndexCameraExport < sites_.NbCamerasSites) {
    const std::string nom =
        plat::text::FieldText(sites_.CamerasSites[session_.IndexCameraExport].Nom);
    for (int i = 0; i < static_cast<int>(CamerasExport.size()); ++i)
      if (CamerasExport[i].Libelle == nom) ListeCamera->setCurrentIndex(i);
  }
  FlaAudio->setChecked(false);
  auto ecrit = [](QLineEdit* e, std::int32_t v) { e->setText(Q(Format("%02d", v))); };
  const TMarqueFilm& marqueDebut = session_.MarqueDebutFilm;
  const TMarqueFilm& marqueFin = session_.MarqueFinFilm;
  // Both marks must carry a date; a single mark is ignored and the values of the last closing are
  // used instead.
  if (marqueDebut.Date[0] != 0 && marqueFin.Date[0] != 0) {
    const std::string d = plat::text::FieldText(marqueDebut.Date);
    // The mark's date is text in day/month/year order with fixed positions: "25/12/2023" gives
    // 2023 from position 6, 12 from position 3 and 25 from position 0. The field must hold all ten
    // characters.
    DateFilm->setDate(QDate(std::atoi(d.substr(6, 4).c_str()), std::atoi(d.substr(3, 2).c_str()),
                            std::atoi(d.substr(0, 2).c_str())));
    ecrit(HeureDeb, marqueDebut.Heure);
    ecrit(MinuteDeb, marqueDebut.Minute);
    ecrit(SecondeDeb, marqueDebut.Seconde);
    ecrit(HeureFin, marqueFin.Heure);
    ecrit(MinuteFin, marqueFin.Minute);
    ecrit(SecondeFin, marqueFin.Seconde);
  } else {
    // Zero means that no date has been stored yet, and the field keeps today's date.
    if (EtatExport.DateExport != 0) {
      const plat::dt::DateTimeParts p = plat::dt::Decode(EtatExport.DateExport);
      DateFilm->setDate(QDate(p.year, p.month, p.day));
    }
    ecrit(HeureDeb, EtatExport.HeureDebExport);
    ecrit(MinuteDeb, EtatExport.MinuteDebExport);
    ecrit(SecondeDeb, EtatExport.SecondeDebExport);
    ecrit(HeureFin, EtatExport.HeureFinExport);
    ecrit(MinuteFin, EtatExport.MinuteFinExport);
    ecrit(SecondeFin, EtatExport.SecondeFinExport);
  }
  MajFlagMesures();
  FlaAudio->setEnabled(true);
  GroupeAVI->hide();
  SecondeDeb->hide();
  SecondeFin->hide();
}

// Saves the fields whether or not a film was made. The form is only hidden here, since
// ExecuteCreationAvi still holds it and destroys it once ShowModal returns.
void TDCreationAvi::FormClose(plat::CloseAction& action) {
  const QDate q = DateFilm->date();
  EtatExport.DateExport = plat::dt::EncodeDate(q.year(), q.month(), q.day());
  EtatExport.HeureDebExport = Champ(HeureDeb);
  EtatExport.MinuteDebExport = Champ(MinuteDeb);
  EtatExport.SecondeDebExport = Champ(SecondeDeb);
  EtatExport.HeureFinExport = Champ(HeureFin);
  EtatExport.MinuteFinExport = Champ(MinuteFin);
  EtatExport.SecondeFinExport = Champ(SecondeFin);
  action = plat::CloseAction::Hide;
}

// Keeps CamerasExport and ListeCamera in step: entry i of one describes entry i of the other, and
// the other methods use the combo's index directly on the vector. Anything that sorts or filters
// one must do the same to the other.
void TDCreationAvi::ChargeListeCameras() {
  CamerasExport.clear();
  ListeCamera->clear();
  // In zone mode the list has one entry, taken from channel 0 instead of the camera files. The
  // channel's fields are read only while its lock is held, and Libere must follow each Verrou that
  // returned 0.
  if (sites_.ModeZones != 0) {
    TCameraExport c;
    if (voies_.Verrou(0) == 0) {
      c.Libelle = plat::text::FieldText(voies_[0].NomCamera);
      c.Stockage = plat::text::FieldText(voies_[0].RacineEnregistrement);
      c.CodecDirect = voies_[0].CodecDirect;
      c.CodecEnregistre = voies_[0].CodecEnregistre;
      voies_.Libere(0);
    }
    CamerasExport.push_back(c);
    ListeCamera->addItem(Q(c.Libelle));
    ListeCamera->setCurrentIndex(0);
    return;
  }
  const auto caisses =
      Enregistrements<TParamCaisse>(plat::paths::Local(Dossiers.RepDonnees + "/caisses_v1.dat"));
  const auto mesures =
      Enregistrements<TParamMesures>(plat::paths::Local(Dossiers.RepDonnees + "/mesures_v1.dat"));
  // Each pair holds a camera file and its site name; the name stays empty when there is a single
  // site.
  std::vector<std::pair<std::string, std::string>> fichiers;
  if (sites_.ModeMulti != 0) {
    for (int s = 0; s < sites_.NbSites && s < 500 && s < kNbMaxSites; ++s) {
      const std::string site = plat::text::FieldText(sites_.NomsSites[s]);
      fichiers.emplace_back(Dossiers.RepDonnees + "/" + site + "/cameras_v1.dat", site);
    }
  } else {
    fichiers.emplace_back(Dossiers.RepDonnees + "/cameras_v1.dat", "");
  }
  for (const auto& [fichier, site] : fichiers) {
    for (const TParamCamera& r : Enregistrements<TParamCamera>(plat::paths::Local(fichier))) {
      // Leaves only the inner loop, but every later file stops at its first record too, so the
      // total never passes 2000.
      if (CamerasExport.size() >= 2000) break;
      TCameraExport c;
      c.Libelle = plat::text::FieldText(r.Libelle);
      c.Stockage = plat::text::FieldText(r.RepStockage).substr(0, 200);
      c.CodecDirect = r.Compression;
      c.ALaVolee = r.EncodageVolee;
      c.CodecEnregistre = CodecEnregistreCamera(r.Compression, r.EncodageVolee);
      // These two links decide later whether MajFlagMesures offers the extra check box, and under
      // which caption.
      c.LienMesures = Liste(mesures, r.IdCamera, false) ? 1 : 0;
      c.LienCaisses = Liste(caisses, r.IdCamera, true) ? 1 : 0;
      // The vector is extended before the combo because adding the first item to an empty combo
      // selects it and calls MajFlagMesures at once, which looks the entry up.
      CamerasExport.push_back(c);
      // With several sites the combo shows "site\camera", cut to 20 and 30 characters, while
      // Libelle keeps the camera's name alone. FormCreate compares Libelle, not the displayed
      // text.
      ListeCamera->addItem(Q(sites_.ModeMulti != 0
                                 ? Format("%.20s\\%.30s", site.c_str(), c.Libelle.c_str())
                                 : c.Libelle));
    }
  }
  ListeCamera->setCurrentIndex(0);
}

// One check box serves two kinds of data. A camera linked to both measures and tills gets
// "Mesures", since that link is tested first; a camera with neither leaves the box hidden and
// unchecked, so the request carries Mesures as false.
void TDCreationAvi::MajFlagMesures() {
  FlagMesures->setChecked(false);
  FlagMesures->hide();
  const int i = ListeCamera->currentIndex();
  if (i < 0 || i >= static_cast<int>(CamerasExport.size())) return;
  if (CamerasExport[i].LienMesures >= 1) {
    FlagMesures->setText("Mesures");
  } else if (CamerasExport[i].LienCaisses > 0) {
    FlagMesures->setText("Tickets");
  } else {
    return;
  }
  FlagMesures->setChecked(true);
  FlagMesures->show();
}

void TDCreationAvi::FlagKP9Click() {
  MajFlagMesures();
  FlaAudio->setChecked(false);
  FlaAudio->setEnabled(true);
  GroupeAVI->hide();
  SecondeDeb->hide();
  SecondeFin->hide();
}

// AVI is the only format that shows the compression slider and the seconds. Hiding those fields in
// the other formats does not clear them, and Demande reads them in every case.
void TDCreationAvi::FlagAVIClick() {
  FlagMesures->setChecked(false);
  FlagMesures->hide();
  FlaAudio->setEnabled(true);
  GroupeAVI->show();
  SecondeDeb->show();
  SecondeFin->show();
}

// The audio box is unchecked as well as disabled because Demande looks at its checked state, not
// at whether it is enabled.
void TDCreationAvi::FlagWMFClick() {
  FlaAudio->setChecked(false);
  FlaAudio->setEnabled(false);
  FlagMesures->setChecked(false);
  FlagMesures->hide();
  GroupeAVI->hide();
  SecondeDeb->hide();
  SecondeFin->hide();
}

// The gauge shows activity, not a percentage: each call adds one, and after 100 it starts again
// from 0. processEvents lets a click on Stop get through, so other handlers of the window can run
// in the middle of an export.
void TDCreationAvi::AvanceJauge() {
  Jauge->setValue(Jauge->value() >= Jauge->maximum() ? 0 : Jauge->value() + 1);
  Jauge->repaint();
  QApplication::processEvents();
}

// Takes a snapshot of the window, leaving the callbacks and the stop flag for Timer1Timer to add.
// With no camera selected, Camera keeps its default values.
TDemandeExport TDCreationAvi::Demande() const {
  TDemandeExport d;
  const int i = ListeCamera->currentIndex();
  if (i >= 0 && i < static_cast<int>(CamerasExport.size())) d.Camera = CamerasExport[i];
  const QDate q = DateFilm->date();
  d.Date = plat::dt::EncodeDate(q.year(), q.month(), q.day());
  d.HeureDeb = Champ(HeureDeb);
  d.MinuteDeb = Champ(MinuteDeb);
  d.SecondeDeb = Champ(SecondeDeb);
  d.HeureFin = Champ(HeureFin);
  d.MinuteFin = Champ(MinuteFin);
  d.SecondeFin = Champ(SecondeFin);
  d.Audio = FlaAudio->isChecked();
  d.Mesures = FlagMesures->isChecked();
  d.Qualite = Compression->value();
  d.LectureLocale = Modes.LectureLocale != 0;
  if (voies_.Verrou(0) == 0) {
    d.Hote = plat::text::FieldText(voies_[0].Hote);
    d.Port = voies_[0].Port;
    voies_.Libere(0);
  }
  // Channel 0's recorder comes first; the site model's address and the general video port serve
  // when the channel could not be locked or has no host. Host and port are replaced together, so
  // they always come from the same source.
  if (d.Hote.empty()) {
    d.Hote = plat::text::FieldText(sites_.AdresseEnregistreur);
    d.Port = Modes.PortVideo;
  }
  d.Utilisateur = NomUtilisateurCourant(sites_);
  d.DossierProgramme = Dossiers.RepExe;
  return d;
}

// Adds the extension only when it is missing: with AVI, "film" becomes "film.avi" and "film.AVI"
// stays as it is. For KP9 the extension follows the selected camera's recorded codec, and an
// unknown codec or no selection returns the path unchanged.
std::string TDCreationAvi::AvecExtension(const std::string& chemin) const {
  if (FlagWMF->isChecked()) return FinitPar(chemin, ".wmv", false) ? chemin : chemin + ".wmv";
  if (FlagAVI->isChecked()) return FinitPar(chemin, ".avi", false) ? chemin : chemin + ".avi";
  const int i = ListeCamera->currentIndex();
  if (i < 0 || i >= static_cast<int>(CamerasExport.size())) return chemin;
  switch (CamerasExport[i].CodecEnregistre) {
    case 0: {
      // ".mp4": the final "4" exact, the letters in either case.
      const bool a = chemin.size() > 4 && FinitPar(chemin.substr(0, chemin.size() - 1), ".mp", false) &&
                     chemin.back() == '4';
      return a ? chemin : chemin + ".mp4";
    }
    case 1: return FinitPar(chemin, ".mjp", false) ? chemin : chemin + ".mjp";
    case 2: return FinitPar(chemin, ".264", true) ? chemin : chemin + ".264";
    default: return chemin;
  }
}

// Works in a fixed order: choose a path, complete its extension, compare it with the files to be
// read, ask about overwriting, export, then report. Every return before enCours_ is set leaves the
// window ready for another try.
void TDCreationAvi::Timer1Timer() {
  Timer1.stop();
  if (enCours_) return;
  std::string chemin;
  if (ExportDossierFixe()) {
    std::string nom;
    ChoixNomExport(this, EtatExport.NomFilmExport, nom);
    // The path is built with a backslash and stays in that form; plat::paths::Local turns it into
    // a local path wherever the disk is touched.
    chemin = Format("%.200s\\%.100s", DossierExport().c_str(), nom.c_str());
  } else {
    std::string filtre;
    if (FlagKP9->isChecked()) {
      const int i = ListeCamera->currentIndex();
      if (i < 0 || i >= static_cast<int>(CamerasExport.size())) return;
      switch (CamerasExport[i].CodecEnregistre) {
        case 0: filtre = "Film (*.mp4)|*.mp4"; break;
        case 1: filtre = "Film (*.mjp)|*.mjp"; break;
        case 2: filtre = "Film (*.264)|*.264"; break;
        default: return;
      }
    } else {
      filtre = FlagWMF->isChecked() ? "Film (*.wmv)|*.wmv" : "Film (*.avi)|*.avi";
    }
    const std::string choisi = ChoixFichierExport(this, filtre, EtatExport.NomFilmExport);
    if (choisi.empty()) return;
    CheminFilm.clear();
    EtatExport.NomFilmExport = choisi;
    chemin = choisi.substr(0, 300);
  }
  // Must come before the checks below, which have to look at the name that will really be written.
  chemin = AvecExtension(chemin);
  const TDemandeExport demande = Demande();
  // Never over a recording or a film the export reads.
  std::vector<std::string> sortie = {chemin};
  // A KP9 film is written together with companion files, so these go through the same two checks
  // as the film itself.
  if (FlagKP9->isChecked())
    for (const std::string& a : FichiersAnnexes(chemin)) sortie.push_back(a);
  for (const std::string& s : sortie) {
    for (const std::string& lu : FichiersLus(demande)) {
      std::error_code e;
      // equivalent compares the files themselves, not the spelling of their paths, so a link to a
      // recording is recognised too. It reports an error when the output does not exist yet, the
      // usual case for a new film, and the error counts as no conflict.
      if (std::filesystem::equivalent(plat::paths::Local(s), lu, e) && !e) {
        dlg::ApplicationMessageBox(
            "Impossible d'\xE9" "crire le film sur un enregistrement qu'il lit", kCaption, dlg::MB_OK);
        return;
      }
    }
  }
  // One question covers the film and its companions, however many of them already exist.
  bool existe = false;
  for (const std::string& s : sortie) existe = existe || plat::paths::FileExists(plat::paths::Local(s));
  if (existe && dlg::ApplicationMessageBox("Le fichier existe d\xE9j\xE0.\nVoulez-vous l'\xE9" "craser?",
                                           kCaption, dlg::MB_YESNO) != dlg::IDYES) {
    return;
  }
  CheminFilm = chemin;
  // Set before the first callback can process events; from then until it is cleared, OK and Fermer
  // do nothing.
  enCours_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TDemandeExport d = demande;
  // The callbacks capture this and the request is a local variable, so they are meant to be used
  // only until the export function returns.
  d.Avance = [this] { AvanceJauge(); };
  d.Info = [this](const std::string& t) {
    LabelInfo->setText(Q(t));
    LabelInfo->show();
    LabelInfo->repaint();
  };
  d.Arret = &EtatExport.ArretExport;
  int resultat = -1;
  std::string coupe, absent;
  TDonneesManquantes manque;
  if (FlagKP9->isChecked()) {
    resultat = ExporteFilm(delais_, sites_, d, chemin, &coupe, &manque);
  } else if (FlagWMF->isChecked()) {
    resultat = ExporteWMV(delais_, sites_, d, chemin, &absent, &manque);
  } else {
    Jauge->show();
    // A stop in an earlier export leaves the flag raised, so it is lowered first. Doing this
    // before the Stop button appears means that no new click can be lost.
    EtatExport.ArretExport = false;
    BoutonStop->show();
    QSBouton1->hide();
    QSBouton2->hide();
    BoutonVisu->hide();
    BoutonCopierLecteur->hide();
    resultat = ExporteAVI(delais_, sites_, d, chemin, &manque);
    BoutonStop->hide();
    QSBouton1->show();
    QSBouton2->show();
    Jauge->hide();
  }
  Jauge->setValue(Jauge->maximum());
  QApplication::restoreOverrideCursor();
  enCours_ = false;
  // Independent of the result code: a film cut at the size limit gets this notice first and then
  // the message for its result.
  if (!coupe.empty()) {
    dlg::ApplicationMessageBox(
        Format("Le film a \xE9t\xE9 tronqu\xE9 %.50s : limite de 2GO atteinte", coupe.c_str()),
        kCaption, dlg::MB_OK);
  }
  // absent is filled by the WMV export alone; its text is reported as a program that could not be
  // started because it was not found.
  if (!absent.empty()) {
    dlg::ApplicationMessageBox(plat::process::StartFailureText(absent, ENOENT), kCaption, dlg::MB_OK);
  }
  // A shortened film counts as a success: the file exists, so it gets the same two buttons as a
  // complete one.
  if (resultat == 0 || resultat == kExportRaccourci) {
    dlg::ApplicationMessageBox(resultat == 0 ? "Le film est enregistr\xE9"
                                             : "Le film est enregistr\xE9 : Attention dur\xE9" "e trop "
                                               "longue, il a \xE9t\xE9 raccourci !",
                               kCaption, dlg::MB_OK);
    BoutonVisu->show();
    BoutonCopierLecteur->show();
  } else if (resultat == kExportIncomplet) {
    // The recorder stopped sending: nothing was written under the film's name.
    dlg::ApplicationMessageBox(
        Format("Erreur de cr\xE9" "ation (%d) : l'enregistreur n'a pas envoy\xE9 %s, le film n'est "
               "pas enregistr\xE9",
               resultat, TexteDonneesManquantes(manque).c_str()),
        kCaption, dlg::MB_OK);
    BoutonVisu->hide();
    BoutonCopierLecteur->hide();
  } else {
    dlg::ApplicationMessageBox(Format("Erreur de cr\xE9" "ation (%d)", resultat), kCaption, dlg::MB_OK);
    // The buttons may still be showing from an earlier successful film, so a failure has to hide
    // them.
    BoutonVisu->hide();
    BoutonCopierLecteur->hide();
  }
}

void TDCreationAvi::BoutonVisuClick() {
  if (FlagKP9->isChecked()) {
    plat::process::StartReported({CheminProgramme("LecteurKP9"), plat::paths::Local(CheminFilm)}, kCaption);
  } else {
    plat::process::OpenReported(plat::paths::Local(CheminFilm), kCaption);
  }
}

void TDCreationAvi::BoutonCopierLecteurClick() {
  const std::string local = plat::paths::Local(CheminFilm);
  const std::size_t barre = local.rfind('/');
  // The folder keeps its final slash so that file names can be appended directly:
  // "/media/cle/film.mjp" splits into "/media/cle/" and "film.mjp".
  const std::string dossier = barre == std::string::npos ? std::string() : local.substr(0, barre + 1);
  const std::string nomFilm = barre == std::string::npos ? local : local.substr(barre + 1);
  auto copie = [](const std::string& de, const std::string& vers) {
    std::error_code e;
    std::filesystem::copy_file(de, vers, std::filesystem::copy_options::overwrite_existing, e);
  };
  try {
    // RepExe is joined to the names without a separator and must therefore end with one, unlike
    // RepDonnees, which is given a "/" each time.
    for (const char* nom : {"libTovMp4Dll.so", "libTOV_H264.so", "LecteurKP9"})
      copie(Dossiers.RepExe + nom, dossier + nom);
    const std::string fond = LookCommun.LookLogo;
    // The configured logo is looked up in the data folder; without one, the default image of the
    // program folder is used. Either way the copy takes the fixed name logo1.jpg, whatever the
    // source's extension.
    copie(!fond.empty() ? Dossiers.RepDonnees + "/" + fond : Dossiers.RepExe + "Skins/logo.bmp",
          dossier + "logo1.jpg");
    copie(Dossiers.RepDonnees + "/pub.jpg", dossier + "logo2.jpg");
    plat::io::UniqueFd fd(::open((dossier + "Autorun.inf").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.ok()) {
      const std::string texte = "[autorun]\r\n" + Format("OPEN = LecteurKP9 %.50s\r\n", nomFilm.c_str());
      plat::io::WriteAll(fd.get(), texte.data(), texte.size());
    }
    dlg::ApplicationMessageBox("Le Lecteur est enregistr\xE9", kCaption, dlg::MB_OK);
  } catch (...) {
    dlg::ApplicationMessageBox("Erreur de copie", kCaption, dlg::MB_OK);
  }
}

// Returns only when the window has been closed, so the references passed in need to stay valid for
// the length of this call. The window is built anew each time; what carries over between openings
// is EtatExport.
void ExecuteCreationAvi(QWidget* owner, const TSessionMagneto& session, TJeuVoies& voies,
                        const TModeleSites& sites, const TDelaisViewer& delais) {
  TDCreationAvi* d = plat::NewForm<TDCreationAvi>(owner, session, voies, sites, delais);
  d->ShowModal();
  plat::DestroyForm(d);
}
