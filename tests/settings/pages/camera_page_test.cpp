// The camera page: loading a record into the controls, the controls that follow the model's
// capabilities, the checks and their boxes, the store into the camera, recorder and device
// records (read back at the record offsets), the modified state and the preview restart,
// the label and address entry rules, the storage folder that follows the label, the
// channel, folder and audio-message pickers, the thumbnail taken by the preview display,
// the import of a discovered camera and the page's registration with the dispatcher.
#include "settings/pages/camera_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs/messagebox.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/deferred_actions.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/channels.h"
#include "suite/records/device.h"
#include "suite/records/recorder.h"
#include "suite/records/user.h"
#include "suite/startup_load.h"
#include "suite/traces.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/open_pages.h"
#include "settings/engine/preview_link.h"
#include "settings/engine/th_affichage_reglage.h"
#include "settings/engine/th_analyse.h"
#include "settings/engine/th_recup_video.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/pages.h"
#include "settings/window/language.h"
#include "settings/window/page_dispatcher.h"
#include "settings/window/pickers.h"
#include "settings/window/reglage.h"
#include "settings/window/sound_recorder.h"
#include "settings/window/tree.h"
#include "settings/window/winmain.h"
#include "tests/settings/window/window_test_support.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/support/scripted_boxes.h"
#include "tests/support/source_tree.h"

using plat::dialogs::IDNO;
using plat::dialogs::IDOK;
using plat::dialogs::IDYES;
using plat::text::CopyField;
using plat::text::FieldText;
using plat::text::FromQString;
using plat::text::ToQString;
using testing_support::GetI32;
using testing_support::GetText;
using testing_support::GetU8;
using testing_support::ReadAll;
using testing_support::ScriptedBoxes;
using testing_support::TempInstallation;

namespace {

// Deletions asked for with deleteLater wait for an event loop that a test body does not run.
// Sending the DeferredDelete events by hand carries them out at once, so a closed page or picker
// is really gone before the next step touches the tables.
void Libere() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::string Octets(const TParamCamera& c) {
  // The snapshot is a copy of the whole record, so it keeps the old bytes when the page stores
  // later. Comparing two snapshots also shows a change in a field that the case never names.
  return std::string(reinterpret_cast<const char*>(&c), sizeof c);
}

std::string Octets(const TParamPeripherique& p) {
  return std::string(reinterpret_cast<const char*>(&p), sizeof p);
}

// Camera id on channel n (from 1) of the recorder record.
std::uint32_t VoieEnregistreur(int n) {
  // Channels count from 1 and the array from 0, so channel 3 is Voies[2]. The caller must pass an
  // n from 1 up to the channels of the record; 0 in the slot means no camera there.
  const std::uint32_t id = TableEnregistreurs.ParamEnregistreurs[0].Voies[n - 1];
  return id;
}

// Page texts are compared in the program's own encoding, the same one the expected literals are
// written in with escapes such as \xE9, and not as QString.
std::string Texte(const QLineEdit* e) {
  return FromQString(e->text());
}

std::string Texte(const QComboBox* c) {
  return FromQString(c->currentText());
}

// A complete 24-bit BMP file image of w x h pixels of one colour.
std::string Bmp(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
  // Each BMP row is padded to a multiple of four bytes. A width of 16 gives 48 bytes and needs no
  // padding; a width of 5 gives 15, rounded up to 16.
  const int ligne = (w * 3 + 3) / 4 * 4;
  // 54 is the 14-byte file header plus the 40-byte information header. A 16 x 12 picture takes 54
  // + 48 * 12 = 630 bytes, a 120 x 90 one 54 + 360 * 90 = 32454.
  const int taille = 54 + ligne * h;
  std::string f(static_cast<size_t>(taille), '\0');
  // Header numbers are written low byte first, one byte at a time, so the result does not depend
  // on the host. 630 is 0x276 and becomes 76 02 00 00.
  auto u32 = [&f](int off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  f[0] = 'B';
  f[1] = 'M';
  u32(2, static_cast<std::uint32_t>(taille));
  u32(10, 54);
  u32(14, 40);
  u32(18, static_cast<std::uint32_t>(w));
  // A positive height means the rows run from bottom to top. With a single colour the row order
  // makes no difference to the picture.
  u32(22, static_cast<std::uint32_t>(h));
  // One colour plane and 24 bits per pixel are 16-bit fields; their high bytes, like the fields
  // not written here, keep the zeros the string was filled with.
  f[26] = 1;
  f[28] = 24;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int o = 54 + y * ligne + x * 3;
      // BMP pixels are stored blue, green, red. Swapping them would turn the blue and red test
      // pictures into each other and make the thumbnail cases misleading.
      f[o] = static_cast<char>(b);
      f[o + 1] = static_cast<char>(g);
      f[o + 2] = static_cast<char>(r);
    }
  }
  return f;
}

QRgb Couleur(const std::string& chemin) {
  // Reads the centre pixel and drops the alpha byte, so callers compare with a plain 0xRRGGBB
  // value. An unreadable file gives 0, the same as black, which is why the cases use red, green
  // and blue pictures.
  const QImage image(QString::fromLocal8Bit(chemin.c_str()));
  return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF;
}

// The catalogue of the tests: the line number is the model index.
const char* const kCatalogue[] = {
    "Mod\xE8le A;mjpeg_mp4.drv",  // 0: motion JPEG, MPEG-4, sound
    "H264 seul;h264.drv",         // 1: H.264 only
    "D\xF4me PTZ;ptz.drv",        // 2: H.264, motion JPEG, pan-tilt-zoom
    "D\xF4me PTZ 2;ptz2.drv",     // 3: motion JPEG, pan-tilt-zoom
    "Thermique;thermo.drv",       // 4: thermal MPEG-4
    "Encodeur 4 voies;quad.drv",  // 5: motion JPEG, 4 inputs
    "Fant\xF4me;absent.drv",      // 6: its driver file is missing
    "Z 7;h264.drv",
    "Z 8;h264.drv",
    "Z 9;h264.drv",
    "Z 10;h264.drv",
    "Z 11;h264.drv",
    "Aaa premier;mjpeg_mp4.drv",  // 12: sorts first
};

// Base of the page cases: a temporary installation with its own catalogue and drivers, one empty
// recorder, and services that note what the page asks for. A case usually fills the tables with
// Camera, opens the page with Ouvre, drives its controls, then reads the records back.
class PageCamera : public ::testing::Test {
 protected:
  // The files are written first because the folders, the language and then the page are read from
  // them. A failed ASSERT here makes the framework skip the body of the case, so no case runs on a
  // half-made installation.
  void SetUp() override {
    inst.WriteFile(
        "langue/multilingue.xml",
        ReadAll(testing_support::SourcePath("tests/settings/pages/fixtures/multilingue.xml")));
    std::string catalogue;
    // Entries are joined in array order, so the position in kCatalogue is the model number the
    // cases pass: "Thermique" is the fifth line and therefore model 4.
    for (const char* ligne : kCatalogue) catalogue += std::string(ligne) + "\r\n";
    inst.WriteFile("DEVICES/modeles.lst", catalogue);
    // This driver ends its lines with CR LF and the next ones with LF alone, so the cases run on
    // drivers with either line end.
    inst.WriteFile("DEVICES/mjpeg_mp4.drv", "#MJPEG:CGI\r\n#MP4:RTSP\r\n#CGI_AUDIO:/audio\r\n");
    inst.WriteFile("DEVICES/h264.drv", "#H264:RTSP\n");
    inst.WriteFile("DEVICES/ptz.drv", "#H264:RTSP\n#MJPEG:CGI\n#PTZ:PTZ_AXIS\n");
    inst.WriteFile("DEVICES/ptz2.drv", "#MJPEG:CGI\n#PTZ:PTZ_AXIS\n");
    inst.WriteFile("DEVICES/thermo.drv", "#MP4:RTSP_THERMOVISION\n");
    inst.WriteFile("DEVICES/quad.drv", "#MJPEG:CGI\n#CHANNELS:4\n");
    ASSERT_TRUE(InitialiseRepertoires());
    // The language is chosen before the language file is loaded; the French box texts expected by
    // the cases depend on it.
    Dossiers.LangueInterface = "Francais";
    TLecteurLangue langue;
    ASSERT_TRUE(langue.ChargeMultilingue(Dossiers.RepExe));
    VideTables();
    // Stands in for the preview restart: it notes the camera id and reports success, so a case can
    // check both how many restarts a store asked for and for which camera.
    services.RedemarreCamera = [this](QWidget*, std::int32_t id) {
      redemarrages.push_back(id);
      return true;
    };
    // The start folder is noted before the answer is decided, so a cancelled dialog is recorded
    // too. An empty repertoireChoisi plays the cancel and leaves choisi untouched.
    services.ChoisitRepertoire = [this](QWidget*, const std::string& depart, std::string& choisi) {
      departs.push_back(depart);
      if (repertoireChoisi.empty()) return false;
      choisi = repertoireChoisi;
      return true;
    };
  }

  void TearDown() override {
    // The page goes first, while the record it was loaded from is still counted in the table;
    // emptying the tables under an open page would leave it on a camera that no longer exists.
    Ferme();
    TableCameras.NbCameras = TableEnregistreurs.NbEnregistreurs =
        TablePeripheriques.NbPeripheriques = 0;
  }

  // Gives a known start: no camera, no device, and recorder 1 with 8 free channels. Cases that
  // loop over several situations call it again for each one, after Ferme, so that nothing from the
  // previous round leaks into the next.
  void VideTables() {
    // The whole arrays are cleared, not just the entries counted as used, so nothing is left
    // behind a count that drops to 0.
    std::memset(TableCameras.ParamCameras, 0, sizeof TableCameras.ParamCameras);
    std::memset(TableEnregistreurs.ParamEnregistreurs, 0,
                sizeof TableEnregistreurs.ParamEnregistreurs);
    std::memset(TablePeripheriques.ParamPeripheriques, 0,
                sizeof TablePeripheriques.ParamPeripheriques);
    TableCameras.NbCameras = TablePeripheriques.NbPeripheriques = 0;
    TableEnregistreurs.NbEnregistreurs = 1;
    TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[0];
    e.IdEnregistreur = 1;
    e.NbVoies = 8;
    CopyField(e.RepStockage, "c:\\stockage");
    // A store sets these flags and may leave deferred actions on disk. Without this reset, a later
    // round that expects no change would see the traces of an earlier one.
    ConfigModifiee = false;
    ReconnexionDemandee = false;
    SupprimeActionsDiffereesTemp();
  }

  // An active camera on model 0 (motion JPEG chosen) and, when voie > 0, on that channel.
  TParamCamera& Camera(std::int32_t id, const std::string& libelle, std::int32_t modele = 0,
                       std::int32_t codec = 1, int voie = 0) {
    // Takes the next entry and counts it at once; the table must have room. The returned reference
    // names a place in the table, not a camera: a store that changes the label sorts the table,
    // after which Record(id) is the way to find the camera again.
    TParamCamera& c = TableCameras.ParamCameras[TableCameras.NbCameras++];
    std::memset(&c, 0, sizeof c);
    c.IdCamera = id;
    CopyField(c.Libelle, libelle);
    c.Active = 1;
    c.Modele = modele;
    c.Compression = codec;
    CopyField(c.AdresseIp, "192.168.1.10");
    CopyField(c.Login, "root");
    CopyField(c.MotDePasse, "secret");
    c.PortHttp = 80;
    c.PortRtsp = 554;
    c.PortRtspUnicast = 10000;
    c.PortTemperature = 22136;
    c.JoursStock = 30;
    c.VitesseFixe = 12;
    // The folder is derived from the label, "Porte" giving c:\stockage\porte, so cameras with
    // different labels do not trip the duplicate-storage check unless a case wants them to.
    CopyField(c.RepStockage, "c:\\stockage\\" + plat::text::LowerCase(libelle));
    // With voie 0 the camera stays without a channel. With voie 3, camera 7 is written into
    // Voies[2] of the recorder; the camera record itself does not receive the channel.
    if (voie > 0)
      TableEnregistreurs.ParamEnregistreurs[0].Voies[voie - 1] = static_cast<std::uint32_t>(id);
    return c;
  }

  const TParamCamera& Record(std::int32_t id) const {
    // The lookup is repeated on each call because a store can move the camera to another index.
    // The id must exist: an unknown one has a negative index.
    return TableCameras.ParamCameras[IndexCamera(static_cast<std::uint32_t>(id))];
  }

  // Closes the page of an earlier round, makes a new one and loads camera id into it. The services
  // are handed over here, so a case that changes them does so before this call.
  TFormCamera* Ouvre(std::int32_t id) {
    Ferme();
    page = plat::NewForm<TFormCamera>(nullptr, services);
    PagesOuvertes.Ouvre(ClePage<TFormCamera>(), page);  // open, as the dispatcher makes it
    // ChargeSaisie finds the record through IdCamera, so the id has to be set before the load.
    page->IdCamera = id;
    EXPECT_TRUE(page->ChargeSaisie());
    return page;
  }

  // Can be called with no page open: the QPointer is null once the page has been deleted, so the
  // calls made by Ouvre, by the cases and by TearDown can follow each other.
  void Ferme() {
    if (page != nullptr) plat::DestroyForm(page);
    Libere();
  }

  // A choice in a list as the installer makes it.
  static void Choisit(QComboBox* liste, int index) {
    // Changing the index from code does not emit activated, which Qt reserves for a choice made by
    // the user. It is emitted by hand so that the page's handlers for such a choice run.
    liste->setCurrentIndex(index);
    emit liste->activated(index);
  }
  // The list is sorted by label, so a model number is not a list position: model 12, "Aaa
  // premier", sits at position 0. IndexModele makes the conversion.
  void ChoisitModele(std::int32_t modele) { Choisit(page->LstModeles, page->IndexModele(modele)); }
  // In these cases codec 0 is Mpeg4, 1 is MJpeg and 2 is H264. The position in the list depends on
  // what the chosen model offers, so choose the model first.
  void ChoisitCodec(std::int32_t codec) {
    Choisit(page->cbCompression, page->IndexCompression(codec));
  }

  // Boxes are numbered from 0 in the order shown. Asking for one that was not shown gives
  // "(none)", so the check fails with a readable message instead of reading past the end.
  std::string Boite(std::size_t n) const {
    return n < boxes.Shown().size() ? boxes.Shown()[n].text : "(none)";
  }
  std::string Titre(std::size_t n) const {
    return n < boxes.Shown().size() ? boxes.Shown()[n].caption : "(none)";
  }

  TempInstallation inst;
  ScriptedBoxes boxes;
  // A QPointer, because the page can also be destroyed by others, such as a parent widget; it then
  // becomes null instead of dangling.
  QPointer<TFormCamera> page;
  // The services the pages a case opens are made with: the program's, with a preview restart
  // and a folder dialog that the case follows.
  TServicesPageCamera services = ServicesPageCameraParDefaut(OuvreEnregistreurSon);
  // Camera ids in the order the page asked for a restart; an empty list means that no store
  // touched the preview.
  std::vector<std::int32_t> redemarrages;
  std::vector<std::string> departs;
  // The folder the next folder dialog returns; empty plays a cancelled dialog.
  std::string repertoireChoisi;
};

TEST_F(PageCamera, LoadsTheRecordIntoTheControls) {
  TParamCamera& c = Camera(7, "Porte", 0, 1, 3);
  c.Distante = 1;
  c.Audio = 1;
  c.AmpliSon = 3;
  c.Zone = 7;
  c.Entree = 0;
  c.DoubleFlux = 1;
  c.VitesseFixe = 5;
  c.JoursStock = 45;
  c.PortHttp = 8080;
  c.PortRtsp = 8554;
  c.VignetteDynamique = 1;
  CopyField(c.MessageAudio, "alerte.wav");
  // Preset names count from 0 in the record: entry 2 is the third preset and appears in grid row
  // 2, whose first column shows 3.
  CopyField(c.NomsPresets[2], "Quai");
  CopyField(c.RepStockage, "C:\\Stockage\\Porte");  // shown in lower case
  // Set to true beforehand so that the load is seen to switch it off; left false, the check below
  // could not tell whether the page did anything.
  Dossiers.PingAvantConnexion = true;
  Ouvre(7);

  EXPECT_EQ(FromQString(page->LabelVoieNom->text()), "Porte");
  EXPECT_EQ(Texte(page->EditLibelle), "Porte");
  EXPECT_TRUE(page->cbActive->isChecked());
  EXPECT_TRUE(page->cbDistante->isChecked());
  EXPECT_FALSE(Dossiers.PingAvantConnexion);  // a remote camera is not pinged
  EXPECT_EQ(Texte(page->EditAdresseIp), "192.168.1.10");
  EXPECT_EQ(Texte(page->EditUser), "root");
  EXPECT_EQ(Texte(page->EditMdp), "secret");
  EXPECT_EQ(page->EditMdp->echoMode(), QLineEdit::Password);
  EXPECT_EQ(page->SpinHttpPort->value(), 8080);
  EXPECT_EQ(page->SpinRtspPort->value(), 8554);
  EXPECT_EQ(page->SpinRtspPortUnicast->value(), 10000);
  EXPECT_EQ(page->spinPortTemperature->value(), 22136);
  EXPECT_EQ(page->SpinDaysEnr->value(), 45);
  EXPECT_EQ(Texte(page->EditCheminStockage), "c:\\stockage\\porte");
  EXPECT_EQ(Texte(page->EditMsgAudio), "alerte.wav");
  // Zone 7 is shown with two digits. The list has 51 entries, an empty one for no zone followed by
  // zones 1 to 50, so the index equals the zone number.
  EXPECT_EQ(Texte(page->LstFamillesCam), "Zone 07");
  EXPECT_EQ(page->LstFamillesCam->count(), 51);
  EXPECT_TRUE(page->LstFamillesCam->itemText(0).isEmpty());
  EXPECT_EQ(FromQString(page->LstFamillesCam->itemText(50)), "Zone 50");
  EXPECT_EQ(Texte(page->EditLibelleVoie), "Voie 003");
  EXPECT_TRUE(page->ImageWarningVoie->isHidden());
  EXPECT_TRUE(page->cbVignetteDynamique->isChecked());

  // Model list: sorted by label, each entry carrying its catalogue line.
  ASSERT_EQ(page->LstModeles->count(), 13);
  EXPECT_EQ(FromQString(page->LstModeles->itemText(0)), "Aaa premier");
  EXPECT_EQ(page->IndexModele(12), 0);
  EXPECT_EQ(Texte(page->LstModeles), "Mod\xE8le A");
  EXPECT_EQ(page->ModeleChoisi(), 0);
  EXPECT_EQ(page->DriverChoisi(), "mjpeg_mp4.drv");
  // Codecs of the model, motion JPEG chosen; no pan-tilt-zoom on this model.
  ASSERT_EQ(page->cbCompression->count(), 2);
  // The driver file names motion JPEG before MPEG-4, yet the list starts with Mpeg4: its order
  // does not come from the file.
  EXPECT_EQ(FromQString(page->cbCompression->itemText(0)), "Mpeg4");
  EXPECT_EQ(Texte(page->cbCompression), "MJpeg");
  EXPECT_TRUE(page->cbCompression->isEnabled());
  EXPECT_FALSE(page->cbPtz->isEnabled());
  EXPECT_TRUE(page->GridNomsPresets->isHidden());
  EXPECT_TRUE(page->ComboBoxEntree->isHidden());  // one input
  EXPECT_FALSE(page->SpinRtspPortUnicast->isEnabled());
  // Sound on: amplification shown, local sound hidden.
  EXPECT_TRUE(page->cbAudio->isChecked());
  EXPECT_FALSE(page->cbAmpliSon->isHidden());
  // The record holds the list index and not the factor: index 3 is the entry "x 4".
  EXPECT_EQ(Texte(page->cbAmpliSon), "x 4");
  EXPECT_TRUE(page->cbAudioLocal->isHidden());
  // Double stream on: its frame rate shown; no on-the-fly encoding on this recorder.
  EXPECT_TRUE(page->cbDoubleFlux->isChecked());
  EXPECT_FALSE(page->SpinFpsFixe->isHidden());
  EXPECT_EQ(page->SpinFpsFixe->value(), 5);
  EXPECT_TRUE(page->cbEncodageVolee->isHidden());
  ASSERT_EQ(page->ComboBoxQualiteEncodage->count(), 4);
  EXPECT_EQ(FromQString(page->ComboBoxQualiteEncodage->itemText(3)), "Q maxi");
  // Preset grid.
  EXPECT_EQ(FromQString(page->GridNomsPresets->item(15, 0)->text()), "16");
  EXPECT_EQ(FromQString(page->GridNomsPresets->item(2, 1)->text()), "Quai");

  // As loaded: nothing to store, no restart asked, no box.
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_TRUE(page->ButtonOk->isHidden());
  EXPECT_TRUE(page->ButtonCancel->isHidden());
  EXPECT_FALSE(ReconnexionDemandee);
  EXPECT_TRUE(boxes.Shown().empty());

  // Ok and Annuler at the right end of the buttons panel.
  page->show();
  // Puts the window in its normal state first, as a maximised or full-screen one would not keep
  // the size asked for on the next line.
  page->setWindowState(Qt::WindowNoState);
  page->resize(800, 600);
  // Layouts take effect when events are processed; positions read before this call could still be
  // those from before the resize.
  QApplication::processEvents();
  ASSERT_GT(page->PanelBoutons->width(), 700);
  const int l = page->PanelBoutons->width();
  // Each button takes its width plus a 5-pixel gap, counted from the right edge. With a panel of
  // 800 and buttons of 75, Ok is at 800 - 160 = 640 and Annuler at 720.
  EXPECT_EQ(page->ButtonOk->x(), l - 2 * (page->ButtonOk->width() + 5));
  EXPECT_EQ(page->ButtonCancel->x(), l - (page->ButtonOk->width() + 5));

  Ferme();
}

// A port typed past 65535 is neither cut to its first digits nor dropped without a sign: the
// field shows what is typed, and once it is left (Enter) it shows 65535, the value the page
// stores; a port within the range is taken as typed.
TEST_F(PageCamera, PortTypedPastTheMaximumBecomesTheMaximum) {
  Camera(7, "Porte", 0, 1, 3);
  Ouvre(7);
  page->show();
  QApplication::processEvents();
  // 65536 is the first value past the range, 99999 has as many digits as the maximum, and 8081
  // checks that an ordinary port is left alone.
  const struct {
    const char* tape;
    const char* montre;
    int valeur;
  } cas[] = {{"65536", "65535", 65535}, {"99999", "65535", 65535}, {"8081", "8081", 8081}};
  for (QSpinBox* port : {page->SpinHttpPort, page->SpinRtspPort}) {
    // Keys sent to a disabled field are ignored, so without this check a disabled port would fail
    // further down with a puzzling text.
    ASSERT_TRUE(port->isEnabled());
    for (const auto& c : cas) {
      port->setFocus();
      // Selecting the old value first makes the typed digits replace it instead of being added to
      // it.
      port->selectAll();
      QTest::keyClicks(port, c.tape);
      // Checked before Enter: at this point the field must still show the number out of range, so
      // the installer sees what was typed.
      EXPECT_EQ(port->text().toStdString(), c.tape) << "the typing was cut";
      QTest::keyClick(port, Qt::Key_Return);
      EXPECT_EQ(port->text().toStdString(), c.montre) << c.tape;
      EXPECT_EQ(port->value(), c.valeur) << c.tape;
    }
  }
}

TEST_F(PageCamera, StoresEveryFieldAtItsOffsetAndTheHostedDevices) {
  Camera(7, "Porte", 0, 1, 3);
  Camera(9, "Quai", 0, 1, 4);
  // Both devices share the same address and port, so only IdCamera tells them apart. A store that
  // matched devices by address would change the second one too and fail the comparison at the end.
  for (int p = 0; p < 2; ++p) {
    TParamPeripherique& d =
        TablePeripheriques.ParamPeripheriques[TablePeripheriques.NbPeripheriques++];
    d.IdPeripherique = static_cast<std::uint32_t>(5 + p);
    d.IdCamera = p == 0 ? 7 : 9;
    CopyField(d.AdresseIp, "192.168.1.10");
    d.PortHttp = 80;
  }
  // Taken before the page opens, to prove later that the device hosted by camera 9 kept every
  // byte.
  const std::string autreAvant = Octets(TablePeripheriques.ParamPeripheriques[1]);
  Ouvre(7);
  page->EditAdresseIp->setText("10.0.0.5");
  page->EditUser->setText("admin");
  page->EditMdp->setText("motdepasse");
  page->SpinHttpPort->setValue(8080);
  page->SpinRtspPort->setValue(8554);
  page->LstFamillesCam->setCurrentIndex(12);
  page->SpinDaysEnr->setValue(60);
  page->EditMsgAudio->setText("sirene.wav");
  page->cbAudio->setChecked(true);
  page->cbAmpliSon->setCurrentIndex(4);
  page->cbDoubleFlux->setChecked(true);
  page->SpinFpsFixe->setValue(8);
  page->GridNomsPresets->item(0, 1)->setText("Entree");
  page->cbVignetteDynamique->setChecked(true);
  ChoisitModele(12);  // the entry shown first
  // Comes after the model because choosing a model fills the codec list again and prefers MJpeg
  // when it is offered; in the reverse order the choice of Mpeg4 would be lost.
  ChoisitCodec(0);
  EXPECT_FALSE(page->ImageWarningCodec->isHidden());
  EXPECT_EQ(page->Modifie, 1);
  EXPECT_FALSE(page->ButtonOk->isHidden());

  // The answer is queued before the click, since the box is asked and answered inside
  // ButtonOkClick.
  boxes.Answer(IDYES);  // the codec question
  page->ButtonOkClick();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(Boite(0), "Changer de flux ?");
  EXPECT_EQ(Titre(0), "Flux modifi\xE9");
  // The mask keeps the bits that say which buttons are offered, so the check holds whatever icon
  // or default button the box also asks for.
  EXPECT_EQ(boxes.Shown()[0].flags & plat::dialogs::MB_TYPEMASK, plat::dialogs::MB_YESNO);

  // Fields are checked by byte offset because the layout is fixed: a field that moves or changes
  // size breaks these lines even when the page and the struct still agree. Offsets such as 39, 134
  // and 11269 show a record without padding, where 32-bit values are not aligned.
  const std::string b = Octets(Record(7));
  EXPECT_EQ(GetI32(b, 4), 7);
  EXPECT_EQ(GetText(b, 8), "Porte");
  EXPECT_EQ(GetU8(b, 39), 1);
  EXPECT_EQ(GetI32(b, 40), 12);
  EXPECT_EQ(GetI32(b, 44), 0);
  EXPECT_EQ(GetI32(b, 48), 0);
  EXPECT_EQ(GetText(b, 52), "10.0.0.5");
  EXPECT_EQ(GetText(b, 92), "admin");
  EXPECT_EQ(GetText(b, 113), "motdepasse");
  EXPECT_EQ(GetI32(b, 134), 8080);
  EXPECT_EQ(GetI32(b, 138), 8554);
  EXPECT_EQ(GetI32(b, 152), 60);
  EXPECT_EQ(GetText(b, 156), "c:\\stockage\\porte");
  EXPECT_EQ(GetU8(b, 412), 0);
  EXPECT_EQ(GetU8(b, 413), 1);
  EXPECT_EQ(GetText(b, 10672), "sirene.wav");
  EXPECT_EQ(GetU8(b, 10928), 1);
  EXPECT_EQ(GetU8(b, 10929), 0);
  EXPECT_EQ(GetU8(b, 10931), 0);
  EXPECT_EQ(GetText(b, 10932), "Entree");
  // Preset names take 21 bytes each, so the second starts at 10953. It must still be empty, which
  // shows that the first name did not run over into it.
  EXPECT_EQ(GetText(b, 10932 + 21), "");
  EXPECT_EQ(GetU8(b, 11268), 1);
  EXPECT_EQ(GetI32(b, 11269), 8);
  EXPECT_EQ(GetU8(b, 11273), 0);
  EXPECT_EQ(GetI32(b, 11279), 10000);
  EXPECT_EQ(GetI32(b, 11363), 22136);
  EXPECT_EQ(GetI32(b, 11367), 12);
  EXPECT_EQ(GetI32(b, 11371), 4);

  // The device the camera hosts follows its address and web port; the other one does not.
  const std::string d = Octets(TablePeripheriques.ParamPeripheriques[0]);
  EXPECT_EQ(GetText(d, 43), "10.0.0.5");
  EXPECT_EQ(GetI32(d, 22807), 8080);
  EXPECT_EQ(Octets(TablePeripheriques.ParamPeripheriques[1]), autreAvant);
  // Still on its channel.
  EXPECT_EQ(VoieEnregistreur(3), 7u);

  // After a store the configuration is marked for saving and the page is unmodified again, so Ok
  // disappears until the next edit.
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_TRUE(page->ButtonOk->isHidden());
  // The address changed: the preview restarted once, nothing more to reconnect.
  EXPECT_EQ(redemarrages, (std::vector<std::int32_t>{7}));
  EXPECT_FALSE(ReconnexionDemandee);
}

// One refused store each: the box lists the problems, nothing is stored.
TEST_F(PageCamera, ChecksRefuseWithOneBoxListingTheProblems) {
  // Each entry builds its tables, makes its edits and gives the exact text of the box. The edits
  // must leave the page modified, as the loop requires it before asking for the store.
  struct Cas {
    const char* nom;
    std::function<std::int32_t()> tables;  // returns the camera to open
    std::function<void(TFormCamera*)> saisie;
    std::string boite;  // empty: stored without a box
  };
  const std::string manquants = "Champs obligatoires :\r\n\r\n";
  const std::string doublon = "Doublon :\r\n\r\n";
  // Where a case sets both label and folder, the folder comes second: changing the label rewrites
  // the last part of the folder, so "CAM1" alone would also take camera 7's folder and add a
  // second duplicate. In the thermal cases 554 also claims 555, so 555 is refused and 556
  // accepted. When a missing label and a duplicate are found together, one box lists both under
  // the duplicate heading.
  const std::vector<Cas> cas = {
      {"label missing",
       [this] {
         Camera(7, "Porte");
         return 7;
       },
       [](TFormCamera* p) { p->EditLibelle->clear(); }, manquants + "Libell\xE9\r\n"},
      {"same label in other case",
       [this] {
         Camera(7, "Cam1");
         Camera(9, "Autre");
         return 9;
       },
       [](TFormCamera* p) {
         p->EditLibelle->setText("CAM1");
         p->EditCheminStockage->setText("c:\\stockage\\autre");
       },
       doublon + "Libell\xE9 d\xE9j\xE0 utilis\xE9\r\n"},
      {"storage of an active camera",
       [this] {
         Camera(7, "Porte");
         Camera(9, "Quai");
         return 9;
       },
       [](TFormCamera* p) { p->EditCheminStockage->setText("C:\\Stockage\\Porte"); },
       doublon + "Stockage d\xE9j\xE0 utilis\xE9: Porte\r\n"},
      {"thermal unicast ports 554 and 555",
       [this] {
         Camera(7, "T1", 4, 0).PortRtspUnicast = 554;
         Camera(9, "T2", 4, 0);
         return 9;
       },
       [](TFormCamera* p) { p->SpinRtspPortUnicast->setValue(555); },
       doublon + "doublon port rtsp unicast : 554\r\n"},
      {"thermal unicast ports 554 and 556",
       [this] {
         Camera(7, "T1", 4, 0).PortRtspUnicast = 554;
         Camera(9, "T2", 4, 0);
         return 9;
       },
       [](TFormCamera* p) { p->SpinRtspPortUnicast->setValue(556); }, ""},
      {"label missing, then the first duplicate",
       [this] {
         Camera(7, "Porte");
         Camera(8, "Quai");
         Camera(9, "Hall");
         return 9;
       },
       [](TFormCamera* p) {
         p->EditLibelle->clear();
         p->EditCheminStockage->setText("c:\\stockage\\quai");
       },
       doublon + "Libell\xE9\r\nStockage d\xE9j\xE0 utilis\xE9: Quai\r\n"},
      {"active camera without address, model, codec and storage",
       [this] {
         TParamCamera& c = Camera(9, "Neuve", 99, 0);
         c.Active = 0;
         CopyField(c.AdresseIp, "");
         CopyField(c.RepStockage, "");
         return 9;
       },
       [](TFormCamera* p) { p->cbActive->setChecked(true); },
       // The fields are named by their labels, as this test's language file gives them.
       manquants + "Adresse IP\r\nMod\xE8le\r\nFlux modifi\xE9\r\nStockage modifi\xE9\r\n"},
      {"four-input model without a valid input",
       [this] {
         Camera(9, "Encodeur", 5, 1).Entree = 7;
         return 9;
       },
       [](TFormCamera* p) { p->SpinDaysEnr->setValue(10); }, manquants + "Voie\r\n"},
  };
  for (const Cas& k : cas) {
    SCOPED_TRACE(k.nom);
    Ferme();
    VideTables();
    const std::int32_t id = k.tables();
    // Model 99 is not in the catalogue, so the load itself shows a driver box. Its answer must be
    // queued before Ouvre; the index test keeps Record from being called for a camera that is not
    // in the table.
    if (IndexCamera(static_cast<std::uint32_t>(id)) >= 0 && Record(id).Modele == 99) {
      boxes.Answer(IDOK);  // the model's driver cannot be read
    }
    Ouvre(id);
    k.saisie(page);
    ASSERT_EQ(page->Modifie, 1);
    // Edits live in the controls until a store, so this snapshot taken after them still holds the
    // loaded values.
    const std::string enregistre = Octets(Record(id));
    if (!k.boite.empty()) boxes.Answer(IDOK);
    // Boxes pile up over the rounds. Remembering the count gives the number of the next box and
    // keeps the driver box of the load out of the comparison.
    const std::size_t premiere = boxes.Shown().size();
    // With false, the page goes straight to its checks; with true it first asks whether the camera
    // is to be stored.
    const bool stocke = page->ValideSaisie(false);
    EXPECT_EQ(stocke, k.boite.empty());
    if (k.boite.empty()) {
      EXPECT_EQ(boxes.Shown().size(), premiere);
      // The accepted case must really have written something; otherwise a store that silently did
      // nothing would pass.
      EXPECT_NE(Octets(Record(id)), enregistre);
    } else {
      ASSERT_EQ(boxes.Shown().size(), premiere + 1);
      EXPECT_EQ(Boite(premiere), k.boite);
      EXPECT_EQ(Titre(premiere), "Erreur");
      EXPECT_EQ(Octets(Record(id)), enregistre);
      EXPECT_EQ(page->Modifie, 1);
      EXPECT_FALSE(ConfigModifiee);
    }
  }
}

TEST_F(PageCamera, ConfirmationAndStorageQuestionsCanRefuseTheStore) {
  Camera(7, "Porte");
  Ouvre(7);
  page->SpinDaysEnr->setValue(12);
  // The window's validate-all: No forgets the edits without storing them.
  boxes.Answer(IDNO);
  // No is not a failure: the result is true, so the caller may leave the page, and the edits are
  // dropped while the record keeps 30 days.
  EXPECT_TRUE(page->ValideSaisie(true));
  EXPECT_EQ(Boite(0), "Enregistrer la cam\xE9ra ?");
  EXPECT_EQ(Titre(0), "Confirmation");
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_EQ(Record(7).JoursStock, 30);
  EXPECT_FALSE(ConfigModifiee);

  // A new storage folder asks first; No keeps everything as it was.
  page->ChargeSaisie();
  page->EditCheminStockage->setText("d:\\video\\porte");
  EXPECT_FALSE(page->ImageWarningStockage->isHidden());
  boxes.Answer(IDNO);
  // Here No gives false: the store is refused as a whole, the page stays modified and no folder
  // move is written to the deferred actions.
  EXPECT_FALSE(page->ValideSaisie(false));
  EXPECT_EQ(Boite(1), "D\xE9placer les enregistrements ?");
  EXPECT_EQ(Titre(1), "Stockage modifi\xE9");
  EXPECT_EQ(FieldText(Record(7).RepStockage), "c:\\stockage\\porte");
  EXPECT_TRUE(ReadAll(CheminActionsDiffereesTemp()).empty());
  EXPECT_EQ(page->Modifie, 1);
}

TEST_F(PageCamera, RenamingMovesFolderAndPicturesAndReloads) {
  TParamCamera& c = Camera(1, "cam 1", 0, 1, 1);
  // The last part of the folder equals the label, which lets the folder follow the new name when
  // the label is typed.
  CopyField(c.RepStockage, "d:\\video\\cam 1");
  // "cam 15" sorts after "cam 1" but before "cam 2". The renaming therefore swaps the two records,
  // and the page has to find its camera again by id.
  Camera(2, "cam 15");
  inst.WriteFile("DONNEES/cam 1.bmp", Bmp(120, 90, 0, 0, 255));
  inst.WriteFile("DONNEES/cam 1.ref", "reference");
  // A reference picture left under the new name; it must be replaced by the one that belongs to
  // the renamed camera.
  inst.WriteFile("DONNEES/cam 2.ref", "ancienne");
  Ouvre(1);
  // Loading the page saves the thumbnail beside the original; this is the copy that Annuler can
  // put back, and it must be gone once the renaming is stored.
  EXPECT_TRUE(inst.Exists("DONNEES/cam 1.bak"));
  page->EditLibelle->setFocus();
  // The cursor goes to the end so that Backspace removes the "1" and the 2 takes its place, as an
  // installer would type it.
  page->EditLibelle->end(false);
  QTest::keyClick(page->EditLibelle, Qt::Key_Backspace);
  QTest::keyClick(page->EditLibelle, Qt::Key_2);
  EXPECT_EQ(Texte(page->EditLibelle), "cam 2");
  EXPECT_EQ(Texte(page->EditCheminStockage), "d:\\video\\cam 2");
  EXPECT_TRUE(page->Retrier);
  EXPECT_TRUE(ReconnexionDemandee);

  boxes.Answer(IDYES);
  page->ButtonOkClick();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(Boite(0), "D\xE9placer les enregistrements ?");
  EXPECT_EQ(FieldText(Record(1).Libelle), "cam 2");
  EXPECT_EQ(FieldText(Record(1).RepStockage), "d:\\video\\cam 2");
  // The recordings are not moved by the store. It leaves one line with tabs between the action,
  // the old folder and the new one, to be carried out later.
  EXPECT_EQ(ReadAll(CheminActionsDiffereesTemp()),
            "RenameDir\td:\\video\\cam 1\td:\\video\\cam 2\n");
  EXPECT_FALSE(inst.Exists("DONNEES/cam 1.bmp"));
  EXPECT_FALSE(inst.Exists("DONNEES/cam 1.bak"));
  EXPECT_FALSE(inst.Exists("DONNEES/cam 1.ref"));
  EXPECT_EQ(inst.ReadFile("DONNEES/cam 2.ref"), "reference");
  // Sorted again by label, found again by id and reloaded.
  EXPECT_EQ(FieldText(TableCameras.ParamCameras[0].Libelle), "cam 15");
  // The camera was at index 0 before the sort and is at 1 now; a page still holding 0 would write
  // its next edits into "cam 15".
  EXPECT_EQ(page->IndexCam, 1);
  EXPECT_EQ(FromQString(page->LabelVoieNom->text()), "cam 2");
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_FALSE(page->Retrier);
  EXPECT_TRUE(page->PasDeVignette);  // the next live picture makes cam 2.bmp
  EXPECT_EQ(redemarrages, (std::vector<std::int32_t>{1}));

  // A change of case alone renames the reference picture on this file system.
  page->EditLibelle->setText("CAM 2");
  page->ButtonOkClick();
  EXPECT_EQ(inst.ReadFile("DONNEES/CAM 2.ref"), "reference");
  EXPECT_FALSE(inst.Exists("DONNEES/cam 2.ref"));
}

TEST_F(PageCamera, ModifiedStateAndPreviewRestart) {
  struct Cas {
    const char* nom;
    std::function<void(TFormCamera*)> change;
    bool reconnexion;
  };
  // The last column says whether the edit touches the connection. Descriptive settings need no
  // restart, while the login, password, port, remote flag and model do; model 12 counts even
  // though it uses the same driver file as model 0.
  const std::vector<Cas> cas = {
      {"zone", [](TFormCamera* p) { p->LstFamillesCam->setCurrentIndex(3); }, false},
      {"days kept", [](TFormCamera* p) { p->SpinDaysEnr->setValue(7); }, false},
      {"preset name", [](TFormCamera* p) { p->GridNomsPresets->item(4, 1)->setText("Porte"); },
       false},
      {"temperature port", [](TFormCamera* p) { p->spinPortTemperature->setValue(1234); }, false},
      {"audio message", [](TFormCamera* p) { p->EditMsgAudio->setText("a.wav"); }, false},
      {"password", [](TFormCamera* p) { p->EditMdp->setText("nouveau"); }, true},
      {"login", [](TFormCamera* p) { p->EditUser->setText("admin"); }, true},
      {"rtsp port", [](TFormCamera* p) { p->SpinRtspPort->setValue(8554); }, true},
      {"remote camera", [](TFormCamera* p) { p->cbDistante->setChecked(true); }, true},
      {"model", [this](TFormCamera*) { ChoisitModele(12); }, true},
  };
  for (const Cas& k : cas) {
    SCOPED_TRACE(k.nom);
    Ferme();
    VideTables();
    Camera(7, "Porte", 0, 1, 2);
    // Cleared in each round because the list belongs to the fixture and not to the page; otherwise
    // the count below would add up over the rounds.
    redemarrages.clear();
    Ouvre(7);
    // Shown by hand, so that finding it hidden after the edit can be put down to the edit and not
    // to its state at opening.
    page->BtnConnecte->show();
    k.change(page);
    EXPECT_EQ(page->Modifie, 1);
    EXPECT_FALSE(page->ButtonOk->isHidden());
    EXPECT_FALSE(page->ButtonCancel->isHidden());
    EXPECT_EQ(ReconnexionDemandee, k.reconnexion);
    // The connect button and a pending restart exclude each other: once a connection setting is
    // edited the button is hidden, and for the other edits it stays.
    EXPECT_EQ(page->BtnConnecte->isHidden(), k.reconnexion);
    page->ButtonOkClick();
    EXPECT_EQ(page->Modifie, 0);
    EXPECT_TRUE(page->ButtonOk->isHidden());
    EXPECT_EQ(redemarrages.size(), k.reconnexion ? 1u : 0u);
  }
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(PageCamera, LabelAndAddressEntryRules) {
  Camera(7, "Porte");
  Ouvre(7);
  page->EditLibelle->clear();
  // A slash typed at the keyboard becomes a space without a beep, whereas in a text set at once,
  // as on the next edit, the forbidden characters are removed and the page beeps.
  QTest::keyClicks(page->EditLibelle, "cam/1");
  EXPECT_EQ(Texte(page->EditLibelle), "cam 1");
  EXPECT_EQ(boxes.Beeps(), 0);
  page->EditLibelle->setText("ca\"m/1");  // pasted
  // Both the quote and the slash are dropped from ca"m/1, which leaves cam1; two bad characters
  // still make one beep.
  EXPECT_EQ(Texte(page->EditLibelle), "cam1");
  EXPECT_EQ(boxes.Beeps(), 1);
  EXPECT_EQ(page->AncienLibelle, "cam1");
  EXPECT_EQ(page->CheminVignette, inst.Data("cam1.bmp"));
  // The label already has 4 characters, so 16 of the 30 typed fit below the limit of 20.
  QTest::keyClicks(page->EditLibelle, std::string(30, 'x').c_str());
  EXPECT_EQ(page->EditLibelle->text().size(), 20);

  page->EditAdresseIp->clear();
  QTest::keyClicks(page->EditAdresseIp, "10.0.0.1:80");
  EXPECT_EQ(Texte(page->EditAdresseIp), "10.0.0.180");
  page->EditAdresseIp->setText("cam:8080");
  EXPECT_EQ(Texte(page->EditAdresseIp), "cam8080");
  EXPECT_EQ(boxes.Beeps(), 2);

  // The storage box goes to lower case when it is left.
  page->EditCheminStockage->setText("D:\\Video");
  // Sent straight to the box: moving the real focus would need an active window, which a test run
  // does not guarantee.
  QFocusEvent sortie(QEvent::FocusOut);
  QApplication::sendEvent(page->EditCheminStockage, &sortie);
  EXPECT_EQ(Texte(page->EditCheminStockage), "d:\\video");
}

TEST_F(PageCamera, StorageFolderFollowsLabelChannelAndFolderPicker) {
  TParamCamera& c = Camera(3, "cam 3", 0, 1, 3);
  CopyField(c.RepStockage, "c:\\stockage\\cam 3");
  Ouvre(3);
  page->EditLibelle->end(false);
  // The label is now "cam " with a space at the end, but the folder is c:\stockage\cam, without
  // it. Typing the 4 then has to give "cam 4" in both.
  QTest::keyClick(page->EditLibelle, Qt::Key_Backspace);
  EXPECT_EQ(Texte(page->EditCheminStockage), "c:\\stockage\\cam");
  QTest::keyClick(page->EditLibelle, Qt::Key_4);
  EXPECT_EQ(Texte(page->EditCheminStockage), "c:\\stockage\\cam 4");

  repertoireChoisi = "D:\\Video";
  page->BtnSelRepClick();
  // The folder chosen is the parent: it is put in lower case and the label is added as the last
  // part, D:\Video becoming d:\video\cam 4.
  EXPECT_EQ(Texte(page->EditCheminStockage), "d:\\video\\cam 4");
  ASSERT_EQ(departs.size(), 1u);
  EXPECT_EQ(departs[0], "");  // that folder does not exist here

  // An existing folder is where the dialog starts; a cancelled dialog changes nothing.
  const std::string existant = inst.Dir() + "video";
  // The folder is made for real because the page offers its current folder as the starting point
  // when it exists, and an empty text otherwise.
  ASSERT_TRUE(plat::paths::CreateDir(existant));
  page->EditCheminStockage->setText(ToQString(existant));
  repertoireChoisi.clear();
  page->BtnSelRepClick();
  EXPECT_EQ(departs[1], existant);
  EXPECT_EQ(Texte(page->EditCheminStockage), existant);
}

TEST_F(PageCamera, ChannelPickerMovesTheCameraOntoAnOtherCamerasChannel) {
  Camera(7, "Porte", 0, 1, 3);
  Camera(9, "Quai", 0, 1, 5);
  Ouvre(7);
  std::vector<std::string> lignes;
  // The picker runs inside BtnSelVoieClick, so the steps are prepared beforehand and act on it
  // once it is open: read the lines, select one, press Ok. Checks on what was read follow the
  // click.
  window_tests::Pilote<TFormListe> pilote([&lignes](TFormListe* f) {
    QListWidget* liste = f->ListeElements;
    for (int i = 0; i < liste->count(); ++i) lignes.push_back(FromQString(liste->item(i)->text()));
    for (int i = 0; i < liste->count(); ++i) {
      // rfind from position 0 tests that the line starts with the channel name. The rest of the
      // line holds the camera already on that channel.
      if (FromQString(liste->item(i)->text()).rfind("Voie 005", 0) == 0) {
        liste->item(i)->setSelected(true);
        liste->setCurrentRow(i, QItemSelectionModel::Select);
      }
    }
    f->ButtonOkClick();
  });
  page->BtnSelVoieClick();
  ASSERT_TRUE(pilote.Fait());
  ASSERT_EQ(lignes.size(), 8u);
  // A line is the channel name, the camera's label padded to 100 characters, then the recorder and
  // channel numbers after tabs. A free channel has 100 spaces in place of the label.
  EXPECT_EQ(lignes[4], "Voie 005 " + plat::text::Format("%-100s", "Quai") + " \t1 \t5");
  EXPECT_EQ(lignes[0], "Voie 001 " + std::string(100, ' ') + " \t1 \t1");
  EXPECT_EQ(Texte(page->EditLibelleVoie), "Voie 005");
  EXPECT_EQ(Texte(page->EditCheminStockage), "c:\\stockage\\porte");
  EXPECT_EQ(page->Modifie, 1);
  // Moving to another channel changes where the camera is recorded, not how it is reached, so the
  // preview is left running.
  EXPECT_FALSE(ReconnexionDemandee);

  page->ButtonOkClick();
  // The store takes channel 5 from camera 9 and also frees channel 3; one camera must not end up
  // on two channels.
  EXPECT_EQ(VoieEnregistreur(5), 7u);
  EXPECT_EQ(VoieEnregistreur(3), 0u);
  // Both start at 1 so that the 0 checked below is known to have been written by the search.
  std::uint32_t enregistreur = 1;
  std::int32_t voie = 1;
  RechercheVoieCamera(9, enregistreur, voie);
  EXPECT_EQ(voie, 0);  // the other camera lost its channel
  const std::string r(reinterpret_cast<const char*>(&TableEnregistreurs.ParamEnregistreurs[0]),
                      sizeof(TParamEnregistreur));
  // The channel table starts at byte 83 of the recorder record with 4 bytes per channel, so
  // channel 5 is at 83 + 16 = 99.
  EXPECT_EQ(GetI32(r, 83 + 4 * 4), 7);
  Libere();
}

TEST_F(PageCamera, CameraWithoutChannelShowsTheWarning) {
  Camera(7, "Porte");
  Ouvre(7);
  EXPECT_EQ(Texte(page->EditLibelleVoie), "Aucune voie");
  EXPECT_FALSE(page->ImageWarningVoie->isHidden());
  // The warning icon carries its explanation as a tooltip, the one place where the installer
  // learns why the camera cannot be used yet.
  EXPECT_EQ(FromQString(page->ImageWarningVoie->toolTip()),
            "La cam\xE9ra doit \xEAtre affect\xE9"
            "e \xE0 une voie de l'enregistreur pour pouvoir \xEAtre utilis\xE9"
            "e");
}

TEST_F(PageCamera, AudioMessagePickerFillsTheMessage) {
  Camera(7, "Porte");
  inst.WriteFile("DONNEES/MESSAGES/sirene.wav", "RIFF");
  // A file that is not a sound, to check that the picker leaves it out of its list.
  inst.WriteFile("DONNEES/MESSAGES/notes.txt", "x");
  Ouvre(7);
  std::vector<std::string> fichiers;
  window_tests::Pilote<TFormListeFic> pilote([&fichiers](TFormListeFic* f) {
    EXPECT_FALSE(f->BtnAjout->isHidden());
    for (int i = 0; i < f->ListeFichiers->count(); ++i) {
      fichiers.push_back(FromQString(f->ListeFichiers->item(i)->text()));
    }
    f->ListeFichiers->setCurrentRow(0);
    // Both the current row and the selection are set, so the result does not depend on which of
    // the two the picker reads on Ok.
    f->ListeFichiers->item(0)->setSelected(true);
    f->ButtonOkClick();
  });
  page->BtnSelAlarmeClick();
  ASSERT_TRUE(pilote.Fait());
  EXPECT_EQ(fichiers, (std::vector<std::string>{"sirene.wav"}));
  EXPECT_EQ(Texte(page->EditMsgAudio), "sirene.wav");
  EXPECT_EQ(page->Modifie, 1);
  Libere();
}

TEST_F(PageCamera, ControlsFollowTheModelsCapabilities) {
  // Starts from the poorest model, where a single codec leaves nothing to choose, so each later
  // step can be seen to switch something on.
  Camera(7, "Porte", 1, 2);  // H.264 only
  Ouvre(7);
  EXPECT_EQ(page->cbCompression->count(), 1);
  EXPECT_FALSE(page->cbCompression->isEnabled());
  EXPECT_EQ(Texte(page->cbCompression), "H264");
  EXPECT_FALSE(page->cbDoubleFlux->isEnabled());
  EXPECT_FALSE(page->cbDoubleFlux->isChecked());
  EXPECT_FALSE(page->cbAudio->isEnabled());
  EXPECT_FALSE(page->cbPtz->isEnabled());
  EXPECT_TRUE(page->GridNomsPresets->isHidden());
  EXPECT_TRUE(page->LabelGridPresets->isHidden());

  // To a pan-tilt-zoom model: the box is offered and checked, the preset grid shown.
  ChoisitModele(2);
  EXPECT_TRUE(page->cbPtz->isEnabled());
  EXPECT_TRUE(page->cbPtz->isChecked());
  EXPECT_FALSE(page->GridNomsPresets->isHidden());
  EXPECT_FALSE(page->LabelGridPresets->isHidden());
  EXPECT_EQ(page->cbCompression->count(), 2);
  EXPECT_EQ(Texte(page->cbCompression), "MJpeg");  // preferred when offered
  EXPECT_TRUE(page->cbDoubleFlux->isEnabled());
  EXPECT_TRUE(page->Retrier);
  // Between two pan-tilt-zoom models the box keeps the installer's choice.
  page->cbPtz->setChecked(false);
  ChoisitModele(3);
  EXPECT_TRUE(page->cbPtz->isEnabled());
  EXPECT_FALSE(page->cbPtz->isChecked());
  EXPECT_EQ(page->cbCompression->count(), 1);

  // Four inputs: the input list is offered.
  ChoisitModele(5);
  EXPECT_FALSE(page->ComboBoxEntree->isHidden());
  EXPECT_FALSE(page->cbPtz->isEnabled());
  // Input 3 is chosen and then a one-input model: the hidden list must fall back to its first
  // entry, or the store would keep an input the model does not have.
  page->ComboBoxEntree->setCurrentIndex(2);
  ChoisitModele(0);
  EXPECT_TRUE(page->ComboBoxEntree->isHidden());
  EXPECT_EQ(page->ComboBoxEntree->currentIndex(), 0);
  EXPECT_TRUE(page->cbAudio->isEnabled());

  // Thermal: its unicast and temperature ports are offered; MPEG-4 its only codec.
  EXPECT_FALSE(page->SpinRtspPortUnicast->isEnabled());
  ChoisitModele(4);
  EXPECT_TRUE(page->SpinRtspPortUnicast->isEnabled());
  EXPECT_TRUE(page->spinPortTemperature->isEnabled());
  EXPECT_TRUE(page->LabelPortRtspUnicast->isEnabled());
  EXPECT_EQ(Texte(page->cbCompression), "Mpeg4");

  // A driver that cannot be read: the box, every capability off, the journal line.
  EXPECT_TRUE(boxes.Shown().empty());
  boxes.Answer(IDOK);
  ChoisitModele(6);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(Boite(0), "Probl\xE8me de driver");
  EXPECT_EQ(Titre(0), "Erreur");
  EXPECT_EQ(page->cbCompression->count(), 0);
  EXPECT_FALSE(page->cbCompression->isEnabled());
  EXPECT_FALSE(page->cbAudio->isEnabled());
  EXPECT_FALSE(page->SpinRtspPortUnicast->isEnabled());
  EXPECT_NE(ReadAll(CheminJournal())
                .find("probl\xE8me de pilote: compression ind\xE9termin\xE9"
                      "e"),
            std::string::npos);
}

TEST_F(PageCamera, OnTheFlyEncodingFollowsRecorderAndCodec) {
  // The recorder's option is read when the page loads, so it has to be set before Ouvre.
  TableEnregistreurs.ParamEnregistreurs[0].EncodeVolee = 1;
  TParamCamera& c = Camera(7, "Porte", 0, 1);
  c.EncodageVolee = 1;
  c.QualiteEncodage = 2;
  Ouvre(7);
  EXPECT_FALSE(page->cbEncodageVolee->isHidden());
  EXPECT_FALSE(page->ComboBoxQualiteEncodage->isHidden());
  EXPECT_TRUE(page->cbEncodageVolee->isChecked());
  EXPECT_EQ(Texte(page->ComboBoxQualiteEncodage), "Q bonne");
  EXPECT_EQ(page->Modifie, 0);

  // On-the-fly encoding goes with motion JPEG. Choosing Mpeg4 hides it, unticks it and resets the
  // quality, so that no hidden value is stored.
  ChoisitCodec(0);
  EXPECT_TRUE(page->cbEncodageVolee->isHidden());
  EXPECT_TRUE(page->ComboBoxQualiteEncodage->isHidden());
  EXPECT_FALSE(page->cbEncodageVolee->isChecked());
  EXPECT_EQ(page->ComboBoxQualiteEncodage->currentIndex(), 0);
  EXPECT_FALSE(page->ImageWarningCodec->isHidden());
  // Going back to the first codec offers the box again but does not bring the old tick back. The
  // stream then still differs from the record, and the warning stays until the box is ticked.
  ChoisitCodec(1);
  EXPECT_FALSE(page->cbEncodageVolee->isHidden());
  // Same codec, encoding switched off: the stream still changes.
  EXPECT_FALSE(page->cbEncodageVolee->isChecked());
  EXPECT_FALSE(page->ImageWarningCodec->isHidden());
  page->cbEncodageVolee->setChecked(true);
  EXPECT_TRUE(page->ImageWarningCodec->isHidden());

  // Without on-the-fly encoding on the recorder the box is never offered and stores 0.
  Ferme();
  TableEnregistreurs.ParamEnregistreurs[0].EncodeVolee = 0;
  Ouvre(7);
  EXPECT_TRUE(page->cbEncodageVolee->isHidden());
  EXPECT_FALSE(page->cbEncodageVolee->isChecked());
  // The record says encoding is on while the recorder no longer offers it, so the store counts as
  // a change of stream and asks, although the installer edited nothing.
  boxes.Answer(IDYES);  // the stream changes
  EXPECT_TRUE(page->ValideSaisie(false));
  EXPECT_EQ(Record(7).EncodageVolee, 0);
}

TEST_F(PageCamera, ModelGoneFromTheCatalogueStoresModelZero) {
  TParamCamera& c = Camera(7, "Porte", 99, 0);
  // Inactive on purpose: an active camera must have a model from the list, and the store would be
  // refused with the box of missing fields.
  c.Active = 0;
  boxes.Answer(IDOK);
  Ouvre(7);
  EXPECT_EQ(Boite(0), "Probl\xE8me de driver");
  EXPECT_EQ(page->LstModeles->currentIndex(), -1);
  // With no entry selected in the list the model reads as 0 while the driver name is empty. Since
  // 0 differs from 99, the page is modified as soon as it is loaded.
  EXPECT_EQ(page->ModeleChoisi(), 0);
  EXPECT_EQ(page->DriverChoisi(), "");
  EXPECT_EQ(page->Modifie, 1);  // the model index differs from the record
  EXPECT_TRUE(page->ValideSaisie(false));
  EXPECT_EQ(Record(7).Modele, 0);
  EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(PageCamera, UnknownIdLeavesTheControls) {
  Camera(7, "Porte");
  Ouvre(7);
  page->IdCamera = 42;
  // An id that is not in the table is no error: the load returns true, IndexCam becomes -1 and the
  // controls keep the previous camera.
  EXPECT_TRUE(page->ChargeSaisie());
  EXPECT_EQ(page->IndexCam, -1);
  EXPECT_EQ(Texte(page->EditLibelle), "Porte");
  EXPECT_EQ(page->Modifie, 0);
  // Asked with confirmation, yet no box appears: nothing is modified, so there is nothing to
  // confirm.
  EXPECT_TRUE(page->ValideSaisie(true));
  EXPECT_TRUE(boxes.Shown().empty());
}

// Adds the preview objects in slot 0, which the page and the display step share through the engine
// globals. The cases feed pictures by calling the display step themselves, so each picture arrives
// at a known moment.
class PageCameraApercu : public PageCamera {
 protected:
  void SetUp() override {
    PageCamera::SetUp();
    // The waits are set to zero so that the cases do not spend time on the pauses meant for a
    // running preview.
    DelaisMoteur.DelaisRecupVideo.Raz = 0;
    DelaisMoteur.DelaisAffichage = TDelaisAffichage{0, 0};
    TParamCamera zero{};
    TParamRecupVideo param;
    RemplitParamRecupVideo(zero, 0, param);
    acq = plat::NewThread<TH_RecupVideo>(true, 0, param);
    ThreadsMoteur.TabRecupVideo[0] = acq;
    ana = plat::NewThread<TH_analyse>(true, true, 0, 0, 0);
    ThreadsMoteur.TabAnalyse[0] = ana;
    ThreadsMoteur.ThAffichage = plat::NewThread<TH_AffichageReglage>(true);
    ThreadsMoteur.ThAffichage->AffichageActif = true;
    // Points the preview at slot 0, the one filled above; -1 in TearDown means no preview.
    IndiceApercu = 0;
    Dossiers.EtatPing = 2;
  }
  void TearDown() override {
    // The page closes first because it reaches the preview through the globals. Then the display
    // object goes before the analysis whose picture it shows, and the acquisition is freed after
    // its pointer has been cleared from the table.
    Ferme();
    IndiceApercu = -1;
    delete ThreadsMoteur.ThAffichage;
    ThreadsMoteur.ThAffichage = nullptr;
    ThreadsMoteur.TabAnalyse[0] = nullptr;
    delete ana;
    ThreadsMoteur = TThreadsMoteur{};
    delete acq;
    PageCamera::TearDown();
  }
  // One live picture through the preview display step.
  void Image(unsigned char r, unsigned char g, unsigned char b) {
    // 16 x 12 pixels make a complete file of 630 bytes, which is also the size announced to the
    // display step below.
    const std::string bmp = Bmp(16, 12, r, g, b);
    // The picture, its size and the ready flag are written under the data lock, so a reader sees
    // them together. The lock is released before the display step runs. A failed lock leaves this
    // helper only, not the calling case.
    ASSERT_EQ(VerrouDonnees(), 0);
    std::memcpy(ana->ImageApercu.get(), bmp.data(), bmp.size());
    ana->TailleApercu = static_cast<std::int32_t>(bmp.size());
    ana->ApercuPret = true;
    LibereDonnees();
    ThreadsMoteur.ThAffichage->AfficheImage();
  }

  TH_RecupVideo* acq = nullptr;
  TH_analyse* ana = nullptr;
};

TEST_F(PageCameraApercu, ThumbnailCaptureMarksThePageAndAnnulerPutsTheSavedOneBack) {
  Camera(1, "cam 1");
  Camera(2, "cam 2");
  inst.WriteFile("DONNEES/cam 1.bmp", Bmp(120, 90, 0, 0, 255));
  const std::string original = inst.ReadFile("DONNEES/cam 1.bmp");
  // Switched on beforehand so that the opening of the page is seen to turn each of them off.
  acq->AnalyseMouvement = 1;
  acq->AnalyseObjet = 1;
  acq->AnalyseSensInterdit = 1;
  acq->Tracking = 1;
  Ouvre(1);
  // No detection analysis while the camera page is open.
  EXPECT_EQ(acq->AnalyseMouvement, 0);
  EXPECT_EQ(acq->AnalyseObjet, 0);
  EXPECT_EQ(acq->AnalyseSensInterdit, 0);
  EXPECT_EQ(acq->Tracking, 0);
  EXPECT_EQ(inst.ReadFile("DONNEES/cam 1.bak"), original);
  EXPECT_FALSE(page->PasDeVignette);
  // Pixel 60, 45 is the centre of the 120 x 90 thumbnail; the mask drops alpha and leaves pure
  // blue, the colour written to the file.
  EXPECT_EQ(page->ImageVignette->pixmap().toImage().pixel(60, 45) & 0xFFFFFF, 0x0000FFu);

  // A live picture alone leaves the thumbnail the camera has.
  Image(255, 0, 0);
  EXPECT_EQ(page->Image->pixmap().toImage().pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(inst.ReadFile("DONNEES/cam 1.bmp"), original);
  EXPECT_EQ(page->Modifie, 0);

  // A requested capture replaces it and marks the page.
  page->BtnVignetteClick();
  Image(255, 0, 0);
  EXPECT_FALSE(page->DemandeVignette);
  EXPECT_TRUE(page->VignetteModifiee);
  EXPECT_EQ(page->Modifie, 1);
  EXPECT_FALSE(page->ButtonOk->isHidden());
  EXPECT_EQ(Couleur(inst.Data("cam 1.bmp")), 0xFF0000u);

  // Annuler answered No keeps it; Yes puts the thumbnail of the load back.
  boxes.Answer(IDNO);
  // A capture writes the .bmp at once, before any Ok, so giving up means copying the saved
  // thumbnail back over it and not just reloading the controls.
  page->ButtonCancelClick();
  EXPECT_EQ(Boite(0), "Abandonner les modifications ?");
  EXPECT_EQ(Titre(0), "Annulation");
  EXPECT_EQ(page->Modifie, 1);
  boxes.Answer(IDYES);
  page->ButtonCancelClick();
  EXPECT_EQ(inst.ReadFile("DONNEES/cam 1.bmp"), original);
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_FALSE(page->VignetteModifiee);
  EXPECT_EQ(page->ImageVignette->pixmap().toImage().pixel(60, 45) & 0xFFFFFF, 0x0000FFu);

  // Once a capture is stored, Annuler goes back to it, not to the thumbnail of the load.
  page->BtnVignetteClick();
  Image(255, 0, 0);
  page->ButtonOkClick();
  EXPECT_EQ(page->Modifie, 0);
  // Makes the page modified again, so that Annuler has something to give up; the zone going back
  // to 0 shows that the reload took place.
  page->LstFamillesCam->setCurrentIndex(4);
  boxes.Answer(IDYES);
  page->ButtonCancelClick();
  EXPECT_EQ(Couleur(inst.Data("cam 1.bmp")), 0xFF0000u);
  EXPECT_EQ(page->LstFamillesCam->currentIndex(), 0);

  // A camera without a thumbnail gets one from its first live picture, unmodified.
  page->IdCamera = 2;
  page->ChargeSaisie();
  EXPECT_TRUE(page->PasDeVignette);
  EXPECT_FALSE(inst.Exists("DONNEES/cam 2.bmp"));
  Image(0, 255, 0);
  EXPECT_TRUE(inst.Exists("DONNEES/cam 2.bmp"));
  EXPECT_EQ(Couleur(inst.Data("cam 2.bmp")), 0x00FF00u);
  EXPECT_FALSE(page->PasDeVignette);
  // This first thumbnail is made without being asked for, so it must not bring up Ok and Annuler.
  EXPECT_EQ(page->Modifie, 0);
}

TEST_F(PageCamera, ImportsTheCameraChosenInDiscovery) {
  // Replaced before Ouvre, since the page decides on loading whether to offer the discovery
  // button.
  services.RechercheCameras = [](QWidget*, TCameraDecouverte& c) {
    c.AdresseIp = "192.168.1.77";
    c.PortHttp = 8081;
    c.Login = "admin";
    c.MotDePasse = "1234";
    c.Modele = 2;
    c.Compression = 2;
    return true;
  };
  Camera(7, "Porte", 0, 1, 1);
  Ouvre(7);
  EXPECT_FALSE(page->BoutonRechercheCameras->isHidden());
  page->BoutonRechercheCamerasClick();
  EXPECT_EQ(Texte(page->EditAdresseIp), "192.168.1.77");
  EXPECT_EQ(page->SpinHttpPort->value(), 8081);
  EXPECT_EQ(Texte(page->EditUser), "admin");
  EXPECT_EQ(Texte(page->EditMdp), "1234");
  EXPECT_EQ(page->ModeleChoisi(), 2);
  EXPECT_TRUE(page->cbPtz->isChecked());  // the model was applied
  // Model 2 offers both MJpeg and H264 and would settle on MJpeg by itself, so the codec found has
  // to be applied after the model.
  EXPECT_EQ(page->CompressionChoisie(), 2);
  // The import fills in how to reach the camera. What the installer decided, its label and its
  // channel, stays.
  EXPECT_EQ(Texte(page->EditLibelle), "Porte");
  EXPECT_EQ(Texte(page->EditLibelleVoie), "Voie 001");
  EXPECT_EQ(page->Modifie, 1);
  EXPECT_TRUE(ReconnexionDemandee);

  // Without a discovery dialog the button is not offered.
  Ferme();
  services.RechercheCameras = nullptr;
  Ouvre(7);
  EXPECT_TRUE(page->BoutonRechercheCameras->isHidden());
}

// The page as the running program opens it: registered with the dispatcher, created in the
// main window's page panel when a camera node is selected.
TEST_F(PageCamera, CameraNodeOfTheSettingsTreeOpensThePage) {
  TServicesPages pages = ServicesPagesProgramme();
  // The case's services replace the program's for this page, so the restart asked for by the store
  // is noted here too.
  pages.Camera = services;
  InstallePagesReglage(pages);
  EtatProgramme.DelaisZorovidi = TDelaisZorovidi{0, 0, 0, 10};
  TableUtilisateurs.NbUtilisateurs = 0;
  QPointer<TFormReglage> fenetre = plat::NewForm<TFenetreReglage>(
      nullptr, ModulesReglagePages(window_tests::ModulesSansApercu(), ServicesPagesProgramme()));
  FormReglage = fenetre;
  fenetre->Show();
  Camera(7, "Porte", 0, 1, 2);
  Camera(9, "Quai", 0, 1, 3);
  TArbreReglage* arbre = ArbreReglage(fenetre);
  arbre->ConstruitArbre(0);
  // Selecting the node is the whole trigger: the window reacts and opens the page for camera 9.
  // Nothing here makes the page directly.
  fenetre->TreeViewRec->setCurrentItem(arbre->Element(arbre->ChercheNoeud("CAMERA", 9, "SETUP")));
  Libere();

  ASSERT_TRUE(PagesOuvertes.Ouverte<TFormCamera>());
  ASSERT_NE(PagesOuvertes.Page<TFormCamera>(), nullptr);
  EXPECT_EQ(PagesOuvertes.Page<TFormCamera>()->parentWidget(),
            static_cast<QWidget*>(fenetre->PanelForm));
  EXPECT_TRUE(PagesOuvertes.Page<TFormCamera>()->isVisible());
  EXPECT_EQ(PagesOuvertes.Page<TFormCamera>()->geometry(), fenetre->PanelForm->rect());
  EXPECT_EQ(PagesOuvertes.Page<TFormCamera>()->IdCamera, 9);
  EXPECT_EQ(Texte(PagesOuvertes.Page<TFormCamera>()->EditLibelle), "Quai");
  EXPECT_EQ(Texte(PagesOuvertes.Page<TFormCamera>()->EditLibelleVoie), "Voie 003");

  // A stored label change has the tree rebuilt.
  EXPECT_FALSE(arbre->TimerArbre->isActive());
  PagesOuvertes.Page<TFormCamera>()->EditLibelle->setText("Quai 2");
  EXPECT_EQ(Texte(PagesOuvertes.Page<TFormCamera>()->EditCheminStockage), "c:\\stockage\\quai 2");
  boxes.Answer(IDYES);  // the storage folder follows the label
  PagesOuvertes.Page<TFormCamera>()->ButtonOkClick();
  EXPECT_EQ(FieldText(Record(9).Libelle), "Quai 2");
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_TRUE(arbre->TimerArbre->isActive());
  EXPECT_EQ(redemarrages, (std::vector<std::int32_t>{9}));

  // The window writes its language into the open page.
  Libelles[202] = "Qualit\xE9 basse";
  fenetre->AppliqueLangue();
  EXPECT_EQ(FromQString(PagesOuvertes.Page<TFormCamera>()->ComboBoxQualiteEncodage->itemText(0)),
            "Qualit\xE9 basse");

  // The page lives in the window's panel and goes with it. The global is cleared afterwards so
  // that it does not point at a deleted window, and the pages are withdrawn last.
  plat::DestroyForm(fenetre);
  FormReglage = nullptr;
  Libere();
  EXPECT_FALSE(PagesOuvertes.Ouverte<TFormCamera>());
  RetirePages();
}

// The page embedded in a page panel fills it, its groups side by side without overlap;
// KP_CAPTURE_PAGE names a PNG file that receives the page's picture for a look at it.
TEST_F(PageCamera, FillsItsPanelWithGroupsSideBySide) {
  TParamCamera& c = Camera(7,
                           "Entr\xE9"
                           "e parking",
                           2, 1, 3);
  c.Ptz = 1;
  CopyField(c.NomsPresets[0], "Barri\xE8re");
  CopyField(c.NomsPresets[1], "Portail");
  // Declared before the page joins it and destroyed at the end of this body, hence the explicit
  // Ferme below, which removes the page while its panel still exists.
  window_tests::PanneauPage panneau(980, 640);  // the main window's page panel
  Ouvre(7);
  // Turns the page from a window into a child of the panel. Qt hides a widget when its parent
  // changes, so the page is shown again after this.
  page->setParent(&panneau, Qt::Widget);
  // An edit brings up Ok and Annuler, so the layout is checked with the buttons present.
  page->EditMdp->setText("autre");
  panneau.show();
  page->show();
  QApplication::processEvents();
  EXPECT_EQ(page->geometry(), panneau.rect());
  const std::vector<QWidget*> groupes = {
      page->GroupeIdentification, page->GroupeConnexion, page->GroupeFlux,   page->GroupeApercu,
      page->GroupeStockage,       page->GroupeOptions,   page->GroupePresets};
  for (std::size_t i = 0; i < groupes.size(); ++i) {
    EXPECT_GT(groupes[i]->width(), 300) << i;
    // Compares each pair of groups once: 7 groups give 21 pairs. Starting at i + 1 avoids
    // comparing a group with itself, which would always overlap.
    for (std::size_t j = i + 1; j < groupes.size(); ++j) {
      EXPECT_FALSE(groupes[i]->geometry().intersects(groupes[j]->geometry())) << i << " " << j;
    }
  }
  if (const char* cible = std::getenv("KP_CAPTURE_PAGE")) {
    EXPECT_TRUE(page->grab().save(cible));
  }
  Ferme();
}

TEST(TextesPages, LanguageTextsFallBackToThePagesOwn) {
  EnregistreTextesPage(TextesPageCamera());
  EnregistreTextesPage(TextesPageCamera());  // a second registration changes nothing
  // The texts are emptied after the registration, so what is read next comes from the page's own
  // table and not from a language loaded by an earlier case.
  Libelles[202].clear();
  Messages[50].clear();
  EXPECT_EQ(LibellePage(202), "Basse");
  EXPECT_EQ(MessagePage(50), "Aucune voie");
  // An id that has neither a loaded text nor a page default gives an empty text, as do 0 and 151
  // below.
  EXPECT_EQ(LibellePage(300), "");
  // A loaded text takes precedence over the default as soon as it is not empty.
  Libelles[202] = "Low";
  EXPECT_EQ(LibellePage(202), "Low");
  EXPECT_EQ(LibellePage(0), "");
  EXPECT_EQ(MessagePage(151), "");
}

// Two pages giving one language id two different French texts would show the installer
// whichever page registered first.
TEST(TextesPages, TablesOfThePagesAgreeOnEveryId) {
  // Label 9 repeats the text the camera page gives for it, so it must not be reported; message 17
  // differs and must be. The tables are static so that their addresses stay valid after the test
  // ends.
  static constexpr TTexteDefaut kL[] = {{9, "Voie"}};
  static constexpr TTexteDefaut kM[] = {{17, "Attention"}};
  static constexpr TTextesPage kAutre = TextesPage("autre", kL, kM);
  EnregistreTextesPage(TextesPageCamera());
  EXPECT_TRUE(TextesPagesEnConflit().empty());
  EnregistreTextesPage(&kAutre);
  // A conflict is named by its kind and id, M17 for message 17, followed by the two pages in order
  // of registration.
  EXPECT_EQ(TextesPagesEnConflit(), std::vector<std::string>{"M17 camera / autre"});
}

}  // namespace
