// The camera page's lists, the controls that follow the model's capabilities, the channel,
// folder and audio-message pickers, the storage folder that follows the label, the thumbnail
// and the import of a camera found by discovery.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <exception>
#include <vector>

#include "platform/dialogs/messagebox.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/channels.h"
#include "suite/records/recorder.h"
#include "suite/text_helpers.h"
#include "suite/traces.h"
#include "settings/engine/model_catalogue.h"
#include "settings/pages/camera_page.h"
#include "settings/pages/camera_page_internal.h"
#include "settings/pages/page_texts.h"
#include "settings/window/pickers.h"
#include "settings/window/reglage.h"

using namespace camera_page;
using plat::text::FieldText;
using plat::text::Format;
using plat::text::FromQString;
using plat::text::ToQString;

namespace {

// The zone list holds a blank entry first and then zones 1 to 50, so an entry's position in the
// list equals its zone number and position 0 stands for no zone.
constexpr int kNbZones = 50;
// Longer catalogue lines are cut to this many bytes before they are split, so a driver name
// starting past byte 254 reads as empty.
constexpr std::size_t kLongueurLigneCatalogue = 254;

// The pickers open at this offset from the main window's top-left corner.
constexpr int kDecalagePickerXModele = 600;
constexpr int kDecalagePickerYModele = 140;

// Name shown in the codec list and the code kept with it. The code, not the position in the list,
// is what the page compares.
struct TCodec {
  const char* Nom;
  std::int32_t Valeur;
};
// The order must match the offert array in ChargeCompressions, which is read with the same index.
constexpr TCodec kCodecs[] = {{"Mpeg4", 0}, {"MJpeg", 1}, {"H264", 2}};

}  // namespace

// --- One-time set-up -------------------------------------------------------------------

void TFormCamera::InitControles() {
  ChargeZones();
  ChargeModeles();
  // On a new page the capability flags are still false, so this leaves the codec list empty;
  // AppliqueModele fills it once a model is known.
  ChargeCompressions();
  AppliqueLangue();  // quality list from labels 202..205
  ComboBoxQualiteEncodage->setCurrentIndex(-1);
  IndexEnregistreurPage();

  // A spin box clamps what it is given, so a port of 0 handed to one of these shows as 1.
  for (QSpinBox* s : {SpinHttpPort, SpinRtspPort, SpinRtspPortUnicast, spinPortTemperature}) {
    s->setRange(1, 65535);
  }
  SpinDaysEnr->setRange(1, 90);
  SpinFpsFixe->setRange(1, 25);
  // These limits also apply to text set by the program: a line edit cuts anything longer, not just
  // what is typed.
  EditLibelle->setMaxLength(20);
  EditAdresseIp->setMaxLength(39);
  EditUser->setMaxLength(20);
  EditMdp->setMaxLength(20);
  EditCheminStockage->setMaxLength(255);
  EditMsgAudio->setMaxLength(30);
  ImageVignette->setFixedSize(120, 90);

  QTableWidget* g = GridNomsPresets;
  g->setColumnCount(2);
  g->setRowCount(16);
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  g->verticalHeader()->setDefaultSectionSize(20);
  g->verticalHeader()->setMinimumSectionSize(20);
  g->setColumnWidth(0, 20);
  g->setColumnWidth(1, 200);
  g->setShowGrid(true);
  g->setSelectionMode(QAbstractItemView::ContiguousSelection);
  // The triggers apply to the whole table, but the number cells carry only ItemIsEnabled, so just
  // the name column can be edited.
  g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                     QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The width is both columns, the frame and the scroll bar; the height below shows 6 of the 16
  // rows at 20 pixels each, and the rest are reached by scrolling.
  g->setFixedWidth(20 + 200 + 2 * g->frameWidth() + g->verticalScrollBar()->sizeHint().width());
  g->setFixedHeight(6 * 20 + 2 * g->frameWidth());
  // Filling the cells must not raise change signals, which would look like the user editing preset
  // names.
  const QSignalBlocker bloque(g);
  for (int r = 0; r < 16; ++r) {
    auto* numero = new QTableWidgetItem(QString::number(r + 1));
    numero->setFlags(Qt::ItemIsEnabled);
    numero->setTextAlignment(Qt::AlignCenter);
    numero->setBackground(palette().button());
    g->setItem(r, 0, numero);
    // Each name cell gets an item even when blank, because item() returns null for a cell that was
    // never given one.
    g->setItem(r, 1, new QTableWidgetItem);
  }

  // Discovery is offered only when the program holds the dialog.
  BoutonRechercheCameras->setVisible(static_cast<bool>(services_.RechercheCameras));
}

void TFormCamera::ChargeZones() {
  const QSignalBlocker bloque(LstFamillesCam);
  LstFamillesCam->clear();
  LstFamillesCam->addItem(QString());
  for (int z = 1; z <= kNbZones; ++z) LstFamillesCam->addItem(ToQString(Format("Zone %02d", z)));
}

// A model's number is its line position in the catalogue, counted from 0. It is stored with the
// entry because sorting by label moves entries around: the third line keeps number 2 wherever its
// label lands. Signals are blocked while the list is rebuilt, and it ends with nothing selected.
void TFormCamera::ChargeModeles() {
  const QSignalBlocker bloque(LstModeles);
  LstModeles->clear();
  std::vector<std::string> lignes;
  if (!LitLignesCatalogue(lignes)) return;  // no catalogue: no model
  int numero = 0;
  for (std::string ligne : lignes) {
    if (ligne.size() > kLongueurLigneCatalogue) ligne.resize(kLongueurLigneCatalogue);
    const std::string libelle = ExtraitChamp(ligne, ";", 1);
    const std::string driver = ExtraitChamp(ligne, ";", 2);
    // Field 1 is the label, field 2 the model number, field 3 the driver; IndexModele,
    // ModeleChoisi and DriverModele rely on this order. The padding is harmless because
    // ChampEntree trims: number 7 is written as three spaces and a 7 and reads back as 7.
    AjouteEntree(LstModeles, Format("%-100s\t%4d\t%-50s", libelle.c_str(), numero, driver.c_str()),
                 libelle, true);
    ++numero;
  }
  LstModeles->setCurrentIndex(-1);
}

// Rebuilds the list from the capability flags, so these must be up to date first. Only offered
// codecs get an entry, hence position and code differ: with MJpeg and H264 offered, H264 sits at
// position 1 but has code 2. The previous selection is lost.
void TFormCamera::ChargeCompressions() {
  const QSignalBlocker bloque(cbCompression);
  cbCompression->clear();
  const bool offert[] = {ModeleMp4, ModeleMjpeg, ModeleH264};
  for (int i = 0; i < 3; ++i) {
    if (!offert[i]) continue;
    AjouteEntree(cbCompression, Format("%-*s \t%d", 100, kCodecs[i].Nom, kCodecs[i].Valeur),
                 kCodecs[i].Nom, false);
  }
  cbCompression->setCurrentIndex(-1);
}

// --- Entries and their codes -----------------------------------------------------------

int TFormCamera::IndexModele(std::int32_t modele) const {
  for (int i = 0; i < LstModeles->count(); ++i) {
    if (NombreEntree(LigneEntree(LstModeles, i), 2) == modele) return i;
  }
  // Passed on to setCurrentIndex, -1 clears the selection.
  return -1;
}

// With nothing selected this returns 0, which is also the number of the first catalogue line. A
// caller that must tell the two apart has to test currentIndex as well.
std::int32_t TFormCamera::ModeleChoisi() const {
  const int i = LstModeles->currentIndex();
  return i < 0 ? 0 : NombreEntree(LigneEntree(LstModeles, i), 2);
}

std::string TFormCamera::DriverChoisi() const {
  return DriverModele(LstModeles->currentIndex());
}

std::string TFormCamera::DriverModele(int i) const {
  // Covers the -1 that currentIndex gives when no model is selected; DriverChoisi then returns an
  // empty name.
  if (i < 0 || i >= LstModeles->count()) return {};
  return ChampEntree(LigneEntree(LstModeles, i), 3);
}

int TFormCamera::IndexCompression(std::int32_t compression) const {
  for (int i = 0; i < cbCompression->count(); ++i) {
    if (NombreEntree(LigneEntree(cbCompression, i), 2) == compression) return i;
  }
  return -1;
}

// As with the model, 0 means either no selection or the codec with code 0 (Mpeg4).
std::int32_t TFormCamera::CompressionChoisie() const {
  const int i = cbCompression->currentIndex();
  return i < 0 ? 0 : NombreEntree(LigneEntree(cbCompression, i), 2);
}

// --- Model capabilities ----------------------------------------------------------------

void TFormCamera::AppliqueModele() {
  // The result arrives in the shared CapacitesModele, which is copied into the page's flags
  // whether or not the read succeeded; a failure adds a message but does not stop the rest of the
  // method.
  const bool lu = LitCapacitesModele(DriverChoisi());
  ModeleAudio = CapacitesModele.ModeleAvecAudio;
  ModelePtz = CapacitesModele.ModeleAvecPtz;
  ModeleMp4 = CapacitesModele.ModeleAvecMp4;
  ModeleMjpeg = CapacitesModele.ModeleAvecMjpeg;
  ModeleH264 = CapacitesModele.ModeleAvecH264;
  ModeleThermique = CapacitesModele.ModeleThermovision;
  NbVoiesModele = CapacitesModele.NbVoiesModele;
  if (!lu) SignaleMessage("Probl\xE8me de driver", "Erreur", plat::dialogs::MB_OK, true);

  // A model with a single input has nothing to choose, so the selector is hidden and put back on
  // the first input.
  if (NbVoiesModele < 2) {
    ComboBoxEntree->hide();
    LabelEntree->hide();
    ComboBoxEntree->setCurrentIndex(0);
  } else {
    ComboBoxEntree->show();
    LabelEntree->show();
  }

  cbAudio->setEnabled(ModeleAudio);
  if (!ModeleAudio) cbAudio->setChecked(false);

  if (ModelePtz) {
    // The box's enabled state tells whether the previous model had pan-tilt-zoom. The option is
    // ticked only when it becomes available; going from one such model to another keeps the user's
    // choice. Qt also reports a box as disabled while its parent is, so applying a model in that
    // state ticks it again.
    if (!cbPtz->isEnabled()) {
      cbPtz->setEnabled(true);
      cbPtz->setChecked(true);
      GridNomsPresets->show();
      LabelGridPresets->show();
      GroupePresets->show();
    }
  } else {
    cbPtz->setEnabled(false);
    cbPtz->setChecked(false);
    GridNomsPresets->hide();
    LabelGridPresets->hide();
    GroupePresets->hide();
  }

  // Has to come after the flags are copied, since it builds the list from them.
  ChargeCompressions();
  // With a single codec there is nothing to choose, so the list is shown but locked.
  cbCompression->setEnabled(cbCompression->count() >= 2);
  if (cbCompression->count() == 0) {
    SignaleMessage(
        "probl\xE8me de pilote: compression ind\xE9termin\xE9"
        "e",
        "erreur", 0, false);
  }
  // Preselects MJpeg, else Mpeg4, else H264: a model offering Mpeg4 and H264 gets Mpeg4. This
  // overrides any earlier choice, so a caller with a particular codec in mind must select it after
  // AppliqueModele, as ImporteCamera does. With no codec at all, -1 leaves the list unselected.
  int codec = IndexCompression(1);
  if (codec < 0) codec = IndexCompression(0);
  if (codec < 0) codec = IndexCompression(2);
  cbCompression->setCurrentIndex(codec);

  cbDoubleFlux->setEnabled(ModeleMjpeg);
  if (!ModeleMjpeg) cbDoubleFlux->setChecked(false);

  SpinRtspPortUnicast->setEnabled(ModeleThermique);
  LabelPortRtspUnicast->setEnabled(ModeleThermique);
  spinPortTemperature->setEnabled(ModeleThermique);
  LabelPortTemperature->setEnabled(ModeleThermique);

  // The preselected codec decides, like a codec chosen by hand, whether on-the-fly encoding
  // is offered.
  cbCompressionChange();
  MajEtatSaisie();
}

void TFormCamera::cbCompressionChange() {
  if (ModeleMjpeg && CompressionChoisie() == 1 && cbCompression->currentIndex() >= 0) {
    // The setting is read from the first recorder in the table, whichever recorder holds the
    // camera; the count test keeps an empty table from being read.
    const bool offert = TableEnregistreurs.NbEnregistreurs > 0 &&
                        TableEnregistreurs.ParamEnregistreurs[0].EncodeVolee == 1;
    cbEncodageVolee->setVisible(offert);
    ComboBoxQualiteEncodage->setVisible(offert);
  } else {
    cbEncodageVolee->hide();
    ComboBoxQualiteEncodage->hide();
    // Hiding the controls is not enough: their values are reset too, so a tick made under MJpeg
    // does not survive a change to another codec.
    cbEncodageVolee->setChecked(false);
    ComboBoxQualiteEncodage->setCurrentIndex(0);
  }
  MajEtatSaisie();
}

void TFormCamera::cbAudioClick() {
  const bool son = cbAudio->isChecked();
  // Camera sound and local sound exclude each other. Ticking the first clears and hides the
  // second; unticking it shows the second again, but without restoring its tick.
  if (son) cbAudioLocal->setChecked(false);
  cbAudioLocal->setVisible(!son);
  cbAmpliSon->setVisible(son);
  MajEtatSaisie();
}

void TFormCamera::cbDoubleFluxClick() {
  SpinFpsFixe->setVisible(cbDoubleFlux->isChecked());
  LabelFpsFixe->setVisible(cbDoubleFlux->isChecked());
  MajEtatSaisie();
}

// The ping flag lives in the shared Dossiers, so the click takes effect at once and does not wait
// for Ok.
void TFormCamera::cbDistanteClick() {
  MajEtatSaisie();
  // A remote camera is not pinged before the preview connects.
  Dossiers.PingAvantConnexion = !cbDistante->isChecked();
}

// --- Text entry ------------------------------------------------------------------------

void TFormCamera::EditLibelleChange() {
  const std::string texte = Texte(EditLibelle);
  if (Saisie()) {
    const std::string propre = SupprimeCaracteres(texte, kCaracteresInterditsLibelle, "");
    if (propre != texte) {
      plat::dialogs::Beep();
      EditLibelle->setText(ToQString(propre));  // the change of the clean text does the rest
      // Setting the clean text has already run this handler again, which also updated
      // AncienLibelle. Falling through would overwrite it with the text that still holds the
      // forbidden characters.
      return;
    }
    // MajRepStockage needs both labels, so AncienLibelle may only move on afterwards. Going from
    // "Cam1" to "Cam12", it sees "Cam1" as the old label and "Cam12" in the field. While input is
    // disabled, only AncienLibelle follows the text, so the first edit by the user starts from the
    // loaded label.
    MajRepStockage();
    MajCheminVignette();
    MajEtatSaisie();
  }
  AncienLibelle = texte;
}

void TFormCamera::EditAdresseIpChange() {
  if (!Saisie()) return;
  const std::string texte = Texte(EditAdresseIp);
  // Only the colon is removed, not what follows it: "cam:80" becomes "cam80". The port has its own
  // field.
  const std::string propre = SupprimeCaracteres(texte, ":", "");
  if (propre != texte) {
    plat::dialogs::Beep();
    EditAdresseIp->setText(ToQString(propre));
    return;
  }
  MajEtatSaisie();
}

// --- Recorder channel and storage folder -----------------------------------------------

void TFormCamera::TexteVoie() {
  std::string texte;
  // A channel counts as assigned only if the recorder id is still found in the table. Channel 7
  // then shows as the caption followed by 007; otherwise message 50 and the warning icon appear.
  const bool affectee = IdEnregistreur >= 1 && Voie >= 1 &&
                        IndexEnregistreur(static_cast<std::uint32_t>(IdEnregistreur)) >= 0;
  if (affectee) {
    texte = Format("%s %03d", LibellePage(9).c_str(), static_cast<int>(Voie));
  } else {
    texte = MessagePage(50);
  }
  ImageWarningVoie->setVisible(!affectee);
  ImageWarningVoie->setToolTip(ToQString(MessagePage(40)));
  EditLibelleVoie->setText(ToQString(texte));
}

void TFormCamera::BtnSelVoieClick() {
  VideElementsSelectionnes();
  QPointer<TFormListe> liste = plat::NewForm<TFormListe>(this);
  const QWidget* fenetre = FormReglage != nullptr ? static_cast<QWidget*>(FormReglage) : window();
  liste->PosX = fenetre->x() + kDecalagePickerXModele;
  liste->PosY = fenetre->y() + kDecalagePickerYModele;
  liste->MultiSelection = false;
  liste->VideListe();
  const std::string voie = LibellePage(9);
  const int nbEnregistreurs = Borne(TableEnregistreurs.NbEnregistreurs, kNbMaxEnregistreurs);
  for (int r = 0; r < nbEnregistreurs; ++r) {
    const TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[r];
    const int nbVoies = Borne(e.NbVoies, kNbMaxVoies);
    for (int v = 1; v <= nbVoies; ++v) {
      // Channels are numbered from 1 but stored from index 0. An id of 0 marks a channel without a
      // camera, listed with an empty label.
      const std::uint32_t idCamera = e.Voies[v - 1];
      const int index = idCamera != 0 ? IndexCamera(idCamera) : -1;
      const std::string libelle =
          index >= 0 ? FieldText(TableCameras.ParamCameras[index].Libelle) : "";
      // The two numbers after the TABs are the recorder id and the channel; they come back as
      // Code1 and Code2 of the chosen element.
      liste->AjouteElement(Format("%s %03d %-*s \t%d \t%d", voie.c_str(), v, 100, libelle.c_str(),
                                  static_cast<int>(e.IdEnregistreur), v));
    }
    IdEnregistreur = static_cast<std::int32_t>(e.IdEnregistreur);
  }
  liste->ShowModal();  // frees itself once closed
  // The form frees itself, so the QPointer may have become null by now; that counts as nothing
  // chosen.
  const int nbChoisis = liste != nullptr ? liste->NbElementsChoisis : 0;
  for (int k = 0; k < nbChoisis && k < kNbMaxElementsSelectionnes; ++k) {
    const TElementSelectionne& choix = ElementsSelectionnes[k];
    if (choix.Code1 <= 0) continue;
    // The row names its recorder as well as its channel.
    IdEnregistreur = choix.Code1;
    Voie = choix.Code2;
    // Both calls read IdEnregistreur and Voie, so the two must be set first.
    TexteVoie();
    MajRepStockage();
  }
  MajEtatSaisie();
}

void TFormCamera::MajRepStockage() {
  const int enregistreur = IndexEnregistreurPage();
  const std::string actuel = Texte(EditCheminStockage);
  const std::string nouveau =
      CheminStockageCamera(IndexCam, enregistreur, Voie, actuel, AncienLibelle, Texte(EditLibelle));
  // The comparison ignores the case of the current path, so a path differing only in capitals is
  // left as typed and raises no change signal.
  if (nouveau != plat::text::LowerCase(actuel)) EditCheminStockage->setText(ToQString(nouveau));
}

void TFormCamera::BtnSelRepClick() {
  try {
    std::string depart = Texte(EditCheminStockage);
    // A folder that no longer exists is not offered as the starting point; the dialog then opens
    // without one.
    if (!plat::paths::DirectoryExists(depart)) depart.clear();
    std::string choisi;
    if (services_.ChoisitRepertoire(this, depart, choisi)) {
      EditCheminStockage->setText(ToQString(plat::text::LowerCase(choisi)));
      // The chosen folder goes through the same path rule as a label or channel change, so the
      // field can end up with a path other than the one picked.
      MajRepStockage();
    }
  } catch (const std::exception&) {
    SignaleMessage("BtnSelRepClick", "", 0, false);
  }
  MajEtatSaisie();
}

// --- Audio message ---------------------------------------------------------------------

void TFormCamera::BtnSelAlarmeClick() {
  QPointer<TFormListeFic> fichiers = plat::NewForm<TFormListeFic>(this, services_.EcouteMessage);
  const QWidget* fenetre = FormReglage != nullptr ? static_cast<QWidget*>(FormReglage) : window();
  fichiers->PosX = fenetre->x() + kDecalagePickerXModele;
  fichiers->PosY = fenetre->y() + kDecalagePickerYModele;
  fichiers->AutoriseAjout(true);
  fichiers->Repertoire = Dossiers.RepMessages;
  fichiers->Masques = "*.wav";
  fichiers->RemplitListe();
  fichiers->ShowModal();  // frees itself once closed
  // The choice is read only while the form still exists; closing without a choice keeps the
  // current message.
  if (fichiers != nullptr && !fichiers->FichierChoisi.empty()) {
    EditMsgAudio->setText(ToQString(fichiers->FichierChoisi));
  }
}

void TFormCamera::BtnPlayAlarmeClick() {
  const std::string fichier = plat::text::Trim(Texte(EditMsgAudio));
  if (!fichier.empty()) services_.EcouteMessage(fichier, Dossiers.RepMessages);
}

// --- Thumbnail -------------------------------------------------------------------------

void TFormCamera::MajCheminVignette() {
  // Follows the label as typed, while CheminVignetteCharge keeps the name of the loaded or stored
  // file.
  CheminVignette = CheminImageDonnees(Texte(EditLibelle), ".bmp");
}

// The result says whether the file exists, not whether it could be read: an unreadable picture
// gives true but shows the white placeholder.
bool TFormCamera::ChargeVignette() {
  QPixmap vignette(ImageVignette->size());
  vignette.fill(Qt::white);
  const bool existe = plat::paths::FileExists(CheminVignette);
  if (existe) {
    QPixmap fichier;
    if (fichier.load(QString::fromLocal8Bit(CheminVignette.c_str()))) vignette = fichier;
  }
  ImageVignette->setPixmap(vignette);
  return existe;
}

void TFormCamera::BtnVignetteClick() {
  // Only raises the request flag; no picture is taken here.
  DemandeVignette = true;
}

// --- Camera discovery ------------------------------------------------------------------

void TFormCamera::BoutonRechercheCamerasClick() {
  // Calling an empty std::function would throw.
  if (!services_.RechercheCameras) return;
  TCameraDecouverte camera;
  if (services_.RechercheCameras(this, camera)) ImporteCamera(camera);
}

void TFormCamera::ImporteCamera(const TCameraDecouverte& camera) {
  EditAdresseIp->setText(ToQString(camera.AdresseIp));
  SpinHttpPort->setValue(camera.PortHttp);
  EditUser->setText(ToQString(camera.Login));
  EditMdp->setText(ToQString(camera.MotDePasse));
  // The order matters: AppliqueModele rebuilds the codec list for this model and preselects a
  // codec, so the discovered one is selected last. For code 2 on a model with MJpeg and H264,
  // position 0 is preselected first and position 1 then replaces it. An unknown model, or a codec
  // the model does not offer, leaves its list unselected.
  LstModeles->setCurrentIndex(IndexModele(camera.Modele));
  AppliqueModele();
  cbCompression->setCurrentIndex(IndexCompression(camera.Compression));
  // The handed-over codec decides on on-the-fly encoding as a codec chosen by hand would.
  cbCompressionChange();
}
