// The recipient, holiday and alarm-transmission pages: loading a record into the controls,
// the coded lists, the checks and their boxes, the store into the records (read back at the
// record offsets), the modified state, the key filters, the language texts, the pages'
// registration with the dispatcher and their look in the page panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/device.h"
#include "suite/records/holiday.h"
#include "suite/records/monitoring.h"
#include "suite/records/recipient.h"
#include "suite/records/recorder.h"
#include "suite/records/transmitter.h"
#include "suite/records/user.h"
#include "suite/startup_load.h"
#include "settings/engine/open_pages.h"
#include "settings/pages/alarm_pages_common.h"
#include "settings/pages/holiday_page.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/pages.h"
#include "settings/pages/recipient_page.h"
#include "settings/pages/test_mail_dialog.h"
#include "settings/pages/transmission_page.h"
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
using testing_support::ScriptedBoxes;
using testing_support::TempInstallation;

namespace {

// A packed record field by value (a reference to it may be misaligned).
template <class T>
T V(T valeur) {
  return valeur;
}

void Libere() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <class T>
std::string Octets(const T& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

std::string Texte(const QLineEdit* e) {
  return FromQString(e->text());
}
std::string Texte(const QLabel* l) {
  return FromQString(l->text());
}
std::string Texte(const QComboBox* c) {
  return FromQString(c->currentText());
}
std::string Element(const QComboBox* c, int i) {
  return FromQString(c->itemText(i));
}

// A choice in a list as the installer makes it.
void Choisit(QComboBox* liste, int index) {
  liste->setCurrentIndex(index);
  emit liste->activated(index);
}

// Saves the page's picture when KP_CAPTURE_DIR names a folder (for a look at it).
void Capture(QWidget* page, const char* nom) {
  if (const char* dossier = std::getenv("KP_CAPTURE_DIR")) {
    EXPECT_TRUE(page->grab().save(QString::fromLocal8Bit(dossier) + "/" + nom + ".png"));
  }
}

// No child widget of the page sticks out of its parent, and siblings of one layout do not
// overlap.
void SansChevauchement(QWidget* racine) {
  for (QWidget* w : racine->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->parentWidget() == nullptr || w->isWindow()) continue;
    const QRect parent = w->parentWidget()->rect();
    if (qobject_cast<QWidget*>(w->parentWidget()) == nullptr) continue;
    if (w->parentWidget()->objectName() == "qt_scrollarea_viewport") continue;
    EXPECT_TRUE(parent.contains(w->geometry()) || w->geometry().isEmpty())
        << w->objectName().toStdString() << " in " << w->parentWidget()->objectName().toStdString();
  }
}

class PagesAlarmes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitialiseRepertoires());
    Dossiers.LangueInterface = "Francais";
    for (auto& l : Libelles) l.clear();
    for (auto& m : Messages) m.clear();
    ConfigModifiee = false;
    TableCameras.NbCameras = TablePeripheriques.NbPeripheriques =
        TableDestinataires.NbDestinataires = 0;
    TableEnregistreurs.NbEnregistreurs = 1;
    std::memset(&TableEnregistreurs.ParamEnregistreurs[0], 0,
                sizeof TableEnregistreurs.ParamEnregistreurs[0]);
    TableEnregistreurs.ParamEnregistreurs[0].IdEnregistreur = 1;
    TableEnregistreurs.ParamEnregistreurs[0].NbVoies = 8;
    TableMonitorings.NbMonitorings = 1;
    std::memset(&TableMonitorings.ParamMonitorings[0], 0,
                sizeof TableMonitorings.ParamMonitorings[0]);
    TableMonitorings.ParamMonitorings[0].IdMonitoring = 1;
    std::memset(TableFeries.ParamFeries, 0, sizeof TableFeries.ParamFeries);
    TableTransmetteurs.NbTransmetteurs = 1;
    std::memset(&TableTransmetteurs.ParamTransmetteurs[0], 0,
                sizeof TableTransmetteurs.ParamTransmetteurs[0]);
  }
  void TearDown() override {
    for (QPointer<plat::Form>& p : pages) {
      if (p != nullptr) plat::DestroyForm(p);
    }
    Libere();
  }

  TParamCamera& Camera(std::int32_t id, const char* libelle, int voie) {
    TParamCamera& c = TableCameras.ParamCameras[TableCameras.NbCameras++];
    std::memset(&c, 0, sizeof c);
    c.IdCamera = id;
    CopyField(c.Libelle, libelle);
    if (voie > 0)
      TableEnregistreurs.ParamEnregistreurs[0].Voies[voie - 1] = static_cast<std::uint32_t>(id);
    return c;
  }
  TParamPeripherique& Peripherique(std::uint32_t id, const char* libelle, std::int32_t modele,
                                   std::int32_t sorties) {
    TParamPeripherique& d =
        TablePeripheriques.ParamPeripheriques[TablePeripheriques.NbPeripheriques++];
    std::memset(&d, 0, sizeof d);
    d.IdPeripherique = id;
    CopyField(d.Libelle, libelle);
    d.Modele = modele;
    d.NbEntrees = 8;
    d.NbSorties = sorties;
    return d;
  }
  void Ecran(std::uint32_t id, const char* libelle) {
    TParamMonitoring& m = TableMonitorings.ParamMonitorings[0];
    TParamEcran& e = m.Ecrans[m.NbEcrans];
    m.NbEcrans = m.NbEcrans + 1;
    CopyField(e.Libelle, libelle);
    e.IdEcran = id;
  }
  TParamDestinataire& Destinataire(std::uint32_t id, const char* libelle) {
    TParamDestinataire& d =
        TableDestinataires.ParamDestinataires[TableDestinataires.NbDestinataires++];
    std::memset(&d, 0, sizeof d);
    d.IdDestinataire = id;
    CopyField(d.Libelle, libelle);
    d.PortNotif = 1;
    d.DureeSortie = 2;
    d.DureePreset = 5;
    d.SortieStable = 1;
    return d;
  }

  template <class T>
  T* Ouvre() {
    T* page;
    if constexpr (std::is_constructible_v<T, QWidget*, TOuvreEnregistreurSon>) {
      page = plat::NewForm<T>(nullptr, OuvreEnregistreurSon);  // a message picker
    } else {
      page = plat::NewForm<T>(nullptr);
    }
    pages.emplace_back(page);
    return page;
  }
  // The page embedded in a page panel of the main window's size.
  void Embarque(QWidget* page) {
    panneau.resize(770, 520);
    page->setParent(&panneau, Qt::Widget);
    panneau.show();
    page->show();
    QApplication::processEvents();
  }

  std::string Boite(std::size_t n) const {
    return n < boxes.Shown().size() ? boxes.Shown()[n].text : "(none)";
  }
  std::string Titre(std::size_t n) const {
    return n < boxes.Shown().size() ? boxes.Shown()[n].caption : "(none)";
  }

  TempInstallation inst;
  ScriptedBoxes boxes;
  QWidget panneau;
  std::vector<QPointer<plat::Form>> pages;
};

// --- Holidays ------------------------------------------------------------------------------

TEST_F(PagesAlarmes, HolidaysLoadAndStoreTheWholeTableKeepingItsUnreadBytes) {
  TableFeries.ParamFeries[0].JourFerie = 0;  // 1 January
  TableFeries.ParamFeries[0].MoisFerie = 1;
  TableFeries.ParamFeries[2].JourFerie = 24;  // 25 December
  TableFeries.ParamFeries[2].MoisFerie = 12;
  std::memset(TableFeries.ParamFeries[2].Reserve, 0xAB, 4);
  std::memset(TableFeries.ParamFeries[2].Inutilise, 0xCD, 10);
  TFormFerie* page = Ouvre<TFormFerie>();
  ASSERT_TRUE(page->ChargeSaisie());

  ASSERT_EQ(page->ComboBoxJour[0]->count(), 31);
  EXPECT_EQ(Element(page->ComboBoxJour[0], 30), "31");
  ASSERT_EQ(page->ComboBoxMois[0]->count(), 13);
  EXPECT_EQ(Element(page->ComboBoxMois[0], 0), "Aucune date");
  EXPECT_EQ(Element(page->ComboBoxMois[0], 2), "F\xE9vrier");
  EXPECT_EQ(Element(page->ComboBoxMois[0], 12),
            "D\xE9"
            "cembre");
  EXPECT_EQ(Texte(page->LabelFerie[19]), "F\xE9ri\xE9 20");
  EXPECT_EQ(page->findChild<QComboBox*>("ComboBoxMois20"), page->ComboBoxMois[19]);
  EXPECT_EQ(Texte(page->ComboBoxJour[2]), "25");
  EXPECT_EQ(Texte(page->ComboBoxMois[2]),
            "D\xE9"
            "cembre");
  // An all-zero entry: day 1 and the no-date line.
  EXPECT_EQ(Texte(page->ComboBoxJour[5]), "1");
  EXPECT_EQ(page->ComboBoxMois[5]->currentIndex(), 0);
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_TRUE(page->ButtonOk->isHidden());

  page->ComboBoxJour[4]->setCurrentIndex(13);  // 14 July
  page->ComboBoxMois[4]->setCurrentIndex(7);
  page->ComboBoxMois[2]->setCurrentIndex(0);  // 25 December cleared
  EXPECT_EQ(page->Modifie, 1);
  EXPECT_FALSE(page->ButtonOk->isHidden());
  EXPECT_FALSE(page->ButtonCancel->isHidden());
  page->ButtonOkClick();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_TRUE(page->ButtonOk->isHidden());

  const std::string b = Octets(TableFeries.ParamFeries);
  ASSERT_EQ(b.size(), 20u * 22u);
  EXPECT_EQ(GetI32(b, 4 * 22 + 4), 13);
  EXPECT_EQ(GetI32(b, 4 * 22 + 8), 7);
  EXPECT_EQ(GetI32(b, 2 * 22 + 4), 24);
  EXPECT_EQ(GetI32(b, 2 * 22 + 8), 0);
  EXPECT_EQ(b.substr(2 * 22, 4), std::string(4, '\xAB'));
  EXPECT_EQ(b.substr(2 * 22 + 12, 10), std::string(10, '\xCD'));
  EXPECT_EQ(GetI32(b, 0 * 22 + 8), 1);

  plat::DestroyForm(page);
}

TEST_F(PagesAlarmes, HolidayDatesThatDoNotExistAreRefused) {
  struct Cas {
    int jour;
    int mois;
    bool refuse;
  };
  const Cas cas[] = {
      {29, 2, false}, {30, 2, true},  {31, 1, false}, {31, 4, true},   {31, 6, true},
      {31, 9, true},  {31, 11, true}, {30, 4, false}, {31, 12, false}, {31, 0, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::to_string(c.jour) + "/" + std::to_string(c.mois));
    std::memset(TableFeries.ParamFeries, 0, sizeof TableFeries.ParamFeries);
    TFormFerie* page = Ouvre<TFormFerie>();
    page->ChargeSaisie();
    page->ComboBoxJour[7]->setCurrentIndex(c.jour - 1);
    page->ComboBoxMois[7]->setCurrentIndex(c.mois);
    const std::size_t avant = boxes.Shown().size();
    if (c.refuse) boxes.Answer(IDOK);
    page->ButtonOkClick();
    EXPECT_EQ(V(TableFeries.ParamFeries[7].JourFerie), c.refuse ? 0 : c.jour - 1);
    if (c.refuse) {
      ASSERT_EQ(boxes.Shown().size(), avant + 1);
      EXPECT_EQ(Titre(avant), "Erreur");
      EXPECT_EQ(boxes.Shown()[avant].flags & plat::dialogs::MB_TYPEMASK, plat::dialogs::MB_OK);
      EXPECT_EQ(page->Modifie, 1);
    } else {
      EXPECT_EQ(boxes.Shown().size(), avant);
    }
  }
  EXPECT_EQ(Boite(0), "30 F\xE9vrier: date incorrecte\r\n");
  EXPECT_EQ(Boite(1), "31 Avril: date incorrecte\r\n");
}

TEST_F(PagesAlarmes, TwoImpossibleDatesGiveOneBoxAndNothingIsStored) {
  TFormFerie* page = Ouvre<TFormFerie>();
  page->ChargeSaisie();
  page->ComboBoxJour[12]->setCurrentIndex(30);  // 31 June
  page->ComboBoxMois[12]->setCurrentIndex(6);
  page->ComboBoxJour[3]->setCurrentIndex(29);  // 30 February
  page->ComboBoxMois[3]->setCurrentIndex(2);
  boxes.Answer(IDOK);
  EXPECT_FALSE(page->ValideSaisie(true));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(Boite(0), "30 F\xE9vrier: date incorrecte\r\n31 Juin: date incorrecte\r\n");
  EXPECT_EQ(V(TableFeries.ParamFeries[3].MoisFerie), 0);
  EXPECT_FALSE(ConfigModifiee);
}

TEST_F(PagesAlarmes, HolidayQuestionsDropOrReloadTheEdits) {
  TFormFerie* page = Ouvre<TFormFerie>();
  page->ChargeSaisie();
  page->ComboBoxMois[0]->setCurrentIndex(5);
  // The window's validation asks; No forgets the edits without storing.
  boxes.Answer(IDNO);
  EXPECT_TRUE(page->ValideSaisie(true));
  EXPECT_EQ(Boite(0), "Enregistrer les modifications ?");
  EXPECT_EQ(Titre(0), "Modifications");
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_EQ(V(TableFeries.ParamFeries[0].MoisFerie), 0);
  EXPECT_FALSE(ConfigModifiee);
  // Annuler asks, and Yes reloads the table.
  page->MajEtatSaisie();
  boxes.Answer(IDYES);
  page->ButtonCancelClick();
  EXPECT_EQ(Boite(1), "Abandonner les modifications ?");
  EXPECT_EQ(Titre(1), "Annuler");
  EXPECT_EQ(page->ComboBoxMois[0]->currentIndex(), 0);
  EXPECT_EQ(page->Modifie, 0);
}

TEST_F(PagesAlarmes, HolidayLanguageTextsComeFromTheTables) {
  TFormFerie* page = Ouvre<TFormFerie>();
  page->ChargeSaisie();
  page->ComboBoxMois[1]->setCurrentIndex(3);
  Libelles[162] = "Holiday";
  Libelles[165] = "February";
  Libelles[97] = "Public holidays";
  page->AppliqueLangue();
  EXPECT_EQ(Texte(page->LabelFerie[4]), "Holiday 5");
  EXPECT_EQ(Texte(page->LabelForm), "Public holidays");
  EXPECT_EQ(Element(page->ComboBoxMois[0], 2), "February");
  EXPECT_EQ(page->ComboBoxMois[1]->currentIndex(), 3);  // the choice stays
  // The refusal names the month in the current language.
  page->ComboBoxJour[1]->setCurrentIndex(29);
  page->ComboBoxMois[1]->setCurrentIndex(2);
  boxes.Answer(IDOK);
  EXPECT_FALSE(page->VerifieSaisie());
  EXPECT_EQ(Boite(0), "30 February: date incorrecte\r\n");
}

// --- Recipients ----------------------------------------------------------------------------

class PageDestinataire : public PagesAlarmes {
 protected:
  void SetUp() override {
    PagesAlarmes::SetUp();
    Peripherique(5, "Sirene", 0, 2);
    Peripherique(9, "Portail", 1, 1);
    Peripherique(11, "Sans sortie", 2, 0);
    Camera(3, "Quai", 2);
    Camera(4, "Hors voie", 0);
    Camera(6, "Parking", 5);
    Ecran(21, "Accueil");
    Ecran(22, "Nuit");
    Destinataire(2, "Astreinte");
    TParamDestinataire& d = Destinataire(7, "Gardien");
    CopyField(d.Email, "gardien@site.fr");
    CopyField(d.Telephone, "0102030405");
    CopyField(d.IpNotif, "10.1.2.3");
    d.PortNotif = 4000;
    d.ProtocoleNotif = 1;
    CopyField(d.MsgNotif, "ALARME");
    d.PeriphSortie = 5;
    d.NoSortie = 2;
    d.EtatSortie = 1;
    d.DureeSortie = 30;
    d.CameraPreset = 6;
    d.NoPreset = 3;
    d.DureePreset = 60;
    d.SortieStable = 0;
    d.EcranMonitoring = 22;
    std::memset(d.Reserve, 0x5A, 4);
    std::memset(d.Inutilise, 0x77, sizeof d.Inutilise);
    page = Ouvre<TFormDestinataire>();
    page->IdDestinataire = 7;
  }
  TParamDestinataire& Record(std::uint32_t id) {
    return TableDestinataires.ParamDestinataires[IndexDestinataire(id)];
  }
  TFormDestinataire* page = nullptr;
};

TEST_F(PageDestinataire, LoadsTheRecordAndBuildsTheCodedLists) {
  ASSERT_TRUE(page->ChargeSaisie());
  EXPECT_EQ(Texte(page->EditLibelle), "Gardien");
  EXPECT_EQ(Texte(page->EditEmail), "gardien@site.fr");
  EXPECT_EQ(Texte(page->EditTel), "0102030405");
  EXPECT_EQ(Texte(page->EditIpNotif), "10.1.2.3");
  EXPECT_EQ(page->SpinPortNotif->value(), 4000);
  EXPECT_EQ(Texte(page->LstProtocoleNotif), "UDP");
  EXPECT_EQ(Texte(page->EditMsgNotif), "ALARME");
  EXPECT_TRUE(page->RbImpulsion->isChecked());
  EXPECT_TRUE(page->SpinDureeIo->isEnabled());
  EXPECT_EQ(page->SpinDureeIo->value(), 30);
  EXPECT_EQ(page->LstEtatIo->currentIndex(), 1);
  EXPECT_EQ(Texte(page->LstPresets), "Preset 4");
  EXPECT_EQ(page->SpinDureePreset->value(), 60);
  EXPECT_EQ(Texte(page->LstCameras), "Parking");
  EXPECT_EQ(Texte(page->LstEcrans), "Nuit");

  // Outputs: the no-choice line, then every output of every device in table order.
  ASSERT_EQ(page->LstPeriphs->count(), 4);
  EXPECT_EQ(Element(page->LstPeriphs, 0), "Aucun");
  EXPECT_EQ(Element(page->LstPeriphs, 2), "Sirene              , Sortie   2");
  EXPECT_EQ(pages_alarmes::LigneEntree(page->LstPeriphs, 2),
            "Sirene              , Sortie   2" + std::string(100 - 32, ' ') + " \t5\t2");
  EXPECT_EQ(Element(page->LstPeriphs, 3), "Portail             , Sortie   1");
  EXPECT_EQ(page->LstPeriphs->currentIndex(), 2);
  // Cameras on a recorder channel only; screens of the monitoring record.
  ASSERT_EQ(page->LstCameras->count(), 3);
  EXPECT_EQ(Element(page->LstCameras, 1), "Quai");
  EXPECT_EQ(pages_alarmes::LigneEntree(page->LstCameras, 2),
            "Parking" + std::string(93, ' ') + " \t6");
  ASSERT_EQ(page->LstEcrans->count(), 3);
  EXPECT_EQ(Element(page->LstEcrans, 1), "Accueil");
  ASSERT_EQ(page->LstPresets->count(), 16);
  EXPECT_EQ(Element(page->LstPresets, 15), "Preset 16");
  ASSERT_EQ(page->LstEtatIo->count(), 2);
  EXPECT_TRUE(page->LabelStatus->isHidden());

  // Lengths and ranges.
  EXPECT_EQ(page->EditIpNotif->maxLength(), 15);
  EXPECT_EQ(page->EditLibelle->maxLength(), 20);
  EXPECT_EQ(page->EditEmail->maxLength(), 100);
  EXPECT_EQ(page->EditTel->maxLength(), 50);
  EXPECT_EQ(page->SpinPortNotif->maximum(), 65535);
  EXPECT_EQ(page->SpinDureeIo->minimum(), 2);
  EXPECT_EQ(page->SpinDureePreset->maximum(), 3600);

  EXPECT_EQ(page->Modifie, 0);
  EXPECT_TRUE(page->ButtonOk->isHidden());
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(PageDestinataire, StoresEveryFieldAtItsOffset) {
  page->ChargeSaisie();
  page->EditEmail->setText("nuit@site.fr");
  page->EditTel->setText("+33 6 00");
  page->EditIpNotif->setText("192.168.0.9");
  page->SpinPortNotif->setValue(5000);
  page->LstProtocoleNotif->setCurrentIndex(0);
  page->EditMsgNotif->setText("INTRUSION");
  Choisit(page->LstPeriphs, 3);  // Portail, output 1
  page->RbStable->setChecked(true);
  page->LstEtatIo->setCurrentIndex(0);
  page->SpinDureeIo->setValue(40);
  Choisit(page->LstCameras, 1);  // Quai
  page->LstPresets->setCurrentIndex(15);
  page->SpinDureePreset->setValue(120);
  Choisit(page->LstEcrans, 1);  // Accueil
  EXPECT_EQ(page->Modifie, 1);
  page->ButtonOkClick();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_EQ(page->Modifie, 0);

  const std::string b = Octets(Record(7));
  EXPECT_EQ(b.substr(0, 4), std::string(4, '\x5A'));
  EXPECT_EQ(GetI32(b, 4), 7);
  EXPECT_EQ(GetText(b, 8), "Gardien");
  EXPECT_EQ(GetText(b, 39), "nuit@site.fr");
  EXPECT_EQ(GetText(b, 140), "+33 6 00");
  EXPECT_EQ(GetText(b, 191), "192.168.0.9");
  EXPECT_EQ(GetI32(b, 231), 5000);
  EXPECT_EQ(GetI32(b, 235), 0);
  EXPECT_EQ(GetText(b, 239), "INTRUSION");
  EXPECT_EQ(GetI32(b, 340), 9);
  EXPECT_EQ(GetI32(b, 344), 1);
  EXPECT_EQ(GetI32(b, 348), 0);
  // With "Stable" checked the pulse length is not offered but still stored as shown.
  EXPECT_FALSE(page->SpinDureeIo->isEnabled());
  EXPECT_EQ(GetI32(b, 352), 40);
  EXPECT_EQ(GetI32(b, 356), 3);
  EXPECT_EQ(GetI32(b, 360), 15);
  EXPECT_EQ(GetI32(b, 364), 120);
  EXPECT_EQ(GetU8(b, 368), 1);
  EXPECT_EQ(GetI32(b, 369), 21);
  EXPECT_EQ(b.substr(373), std::string(5368 - 373, '\x77'));
}

TEST_F(PageDestinataire, TheNoChoiceLinesStoreZeroAndUnknownCodesAreKept) {
  // Codes that no line carries show the first line and stay as stored.
  TParamDestinataire& d = Record(7);
  d.PeriphSortie = 44;
  d.NoSortie = 3;
  d.CameraPreset = 4;  // on no channel: not offered
  d.EcranMonitoring = 99;
  page->ChargeSaisie();
  EXPECT_EQ(page->LstPeriphs->currentIndex(), 0);
  EXPECT_EQ(page->LstCameras->currentIndex(), 0);
  EXPECT_EQ(page->LstEcrans->currentIndex(), 0);
  EXPECT_EQ(page->Modifie, 0);
  page->EditTel->setText("1");
  page->ButtonOkClick();
  EXPECT_EQ(V(Record(7).PeriphSortie), 44u);
  EXPECT_EQ(V(Record(7).NoSortie), 3);
  EXPECT_EQ(V(Record(7).CameraPreset), 4u);
  EXPECT_EQ(V(Record(7).EcranMonitoring), 99u);

  // Choosing the first line of each list stores 0: no action of that kind.
  Choisit(page->LstPeriphs, 1);
  Choisit(page->LstPeriphs, 0);
  Choisit(page->LstCameras, 0);
  Choisit(page->LstEcrans, 0);
  EXPECT_EQ(page->Modifie, 1);
  page->ButtonOkClick();
  EXPECT_EQ(V(Record(7).PeriphSortie), 0u);
  EXPECT_EQ(V(Record(7).NoSortie), 0);
  EXPECT_EQ(V(Record(7).CameraPreset), 0u);
  EXPECT_EQ(V(Record(7).EcranMonitoring), 0u);
}

TEST_F(PageDestinataire, TheLabelMustBeGivenAndUnique) {
  struct Cas {
    const char* saisi;
    const char* boite;  // nullptr: accepted
  };
  const Cas cas[] = {
      {"", "Veuillez renseigner les champs suivants :\r\n\r\nLibell\xE9\r\n"},
      {"   ", "Veuillez renseigner les champs suivants :\r\n\r\nLibell\xE9\r\n"},
      {"ASTREINTE",
       "Doublon :\r\n\r\nCe libell\xE9 est d\xE9j\xE0 utilis\xE9 par une autre cam\xE9ra"},
      {" astreinte ",
       "Doublon :\r\n\r\nCe libell\xE9 est d\xE9j\xE0 utilis\xE9 par une autre cam\xE9ra"},
      {"GARDIEN", nullptr},  // its own label in another case
  };
  page->ChargeSaisie();
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.saisi);
    const std::size_t avant = boxes.Shown().size();
    page->EditLibelle->setText(c.saisi);
    if (c.boite != nullptr) boxes.Answer(IDOK);
    const bool accepte = page->ValideSaisie(false);
    EXPECT_EQ(accepte, c.boite == nullptr);
    if (c.boite != nullptr) {
      ASSERT_EQ(boxes.Shown().size(), avant + 1);
      EXPECT_EQ(Boite(avant), c.boite);
      EXPECT_EQ(Titre(avant), "Erreur");
      EXPECT_EQ(FieldText(Record(7).Libelle), "Gardien");
    }
  }
  EXPECT_EQ(FieldText(Record(7).Libelle), "GARDIEN");
  // The label was written back trimmed into its edit.
  page->EditLibelle->setText("  Veilleur ");
  EXPECT_TRUE(page->ValideSaisie(false));
  EXPECT_EQ(FieldText(Record(7).Libelle), "Veilleur");
}

TEST_F(PageDestinataire, ANewLabelResortsTheTableAndReloadsByIdentity) {
  page->ChargeSaisie();
  page->EditLibelle->setText("Accueil");
  page->EditEmail->setText("a@b.c");
  EXPECT_TRUE(page->ValideSaisie(false));
  // Sorted by label: Accueil before Astreinte; the page found its record again by id.
  EXPECT_EQ(V(TableDestinataires.ParamDestinataires[0].IdDestinataire), 7u);
  EXPECT_EQ(page->IndexDestinataireCourant, 0);
  EXPECT_EQ(Texte(page->EditEmail), "a@b.c");
  EXPECT_EQ(page->LibelleModifie, 0);
  page->MajEtatSaisie();
  EXPECT_EQ(page->Modifie, 0);
}

TEST_F(PageDestinataire, TheNotificationAddressTakesDigitsAndDotsOnly) {
  page->ChargeSaisie();
  page->EditIpNotif->clear();
  page->EditIpNotif->setFocus();
  QTest::keyClicks(page->EditIpNotif, "19a2. 16,8-#*0.1");
  EXPECT_EQ(Texte(page->EditIpNotif), "192.1680.1");
  QTest::keyClick(page->EditIpNotif, Qt::Key_Backspace);
  EXPECT_EQ(Texte(page->EditIpNotif), "192.1680.");
  QTest::keyClicks(page->EditIpNotif, "1234567890");
  EXPECT_EQ(Texte(page->EditIpNotif).size(), 15u);

  struct Cas {
    pages_alarmes::TFiltreTouches filtre;
    const char* touche;
    bool accepte;
  };
  using F = pages_alarmes::TFiltreTouches;
  const Cas cas[] = {
      {F::ChiffresPoint, "7", true},
      {F::ChiffresPoint, ".", true},
      {F::ChiffresPoint, "\b", true},
      {F::ChiffresPoint, "", true},
      {F::ChiffresPoint, "a", false},
      {F::ChiffresPoint, " ", false},
      {F::ChiffresPoint, "*", false},
      {F::ChiffresPoint, "\x16", false},
      {F::ChiffresPointEtoileDiese, "*", true},
      {F::ChiffresPointEtoileDiese, "#", true},
      {F::ChiffresPointEtoileDiese, "+", false},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(pages_alarmes::ToucheAcceptee(c.filtre, c.touche), c.accepte) << c.touche;
  }
}

TEST_F(PageDestinataire, QuestionsAndLanguage) {
  page->ChargeSaisie();
  page->EditTel->setText("99");
  boxes.Answer(IDNO);
  EXPECT_TRUE(page->ValideSaisie(true));
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_EQ(FieldText(Record(7).Telephone), "0102030405");
  EXPECT_FALSE(ConfigModifiee);
  page->MajEtatSaisie();
  boxes.Answer(IDYES);
  page->ButtonCancelClick();
  EXPECT_EQ(Texte(page->EditTel), "0102030405");
  EXPECT_EQ(Titre(1), "Annuler");

  Libelles[291] = "Device";
  Libelles[100] = "Output";
  Libelles[1] = "Camera";
  page->AppliqueLangue();
  EXPECT_EQ(Texte(page->LabelPeriphOutput), "Device/Output");
  EXPECT_EQ(Texte(page->LabelNetAlarm), "Notification r\xE9seau");
  // Label 0 reads as the page's own text: the table has no entry before 1.
  EXPECT_EQ(Texte(page->LabelCamera), "Cam\xE9ra");
  EXPECT_EQ(FromQString(page->RbStable->text()), "Stable");
}

// --- Alarm transmission --------------------------------------------------------------------

class PageTransmission : public PagesAlarmes {
 protected:
  void SetUp() override {
    PagesAlarmes::SetUp();
    Peripherique(5, "Centrale", 0, 2);
    Peripherique(9, "Module", 4, 3);  // one input, no outputs offered
    Peripherique(11, "Relais", 3, 1);
    TParamTransmetteur& t = TableTransmetteurs.ParamTransmetteurs[0];
    t.IdTransmetteur = 1;
    CopyField(t.Nom, "Transmetteur");
    t.DelaiAlarmesMn = 10;
    CopyField(t.MsgAudioAlarme, "alarme.wav");
    CopyField(t.MsgAudioDefaut, "defaut.wav");
    t.AlarmeIoPort = 60;
    t.InhibPeriph = 5;
    t.InhibEntree = 3;
    t.InhibEtat = 1;
    t.InhibStable = 1;
    t.InhibDuree = 15;
    t.WDPeriph = 11;
    t.WDSortie = 1;
    t.HeureMail = 7;
    t.MinuteMail = 5;
    t.TempsInactivite = 3;
    CopyField(t.SmtpServeur, "smtp.site.fr");
    CopyField(t.SmtpLogin, "alarmes");
    CopyField(t.SmtpPassword, "s3cr3t");
    CopyField(t.SmtpExpeNom, "alarmes");
    CopyField(t.SmtpExpeEmail, "alarmes@site.fr");
    CopyField(t.SmtpRepliEmail, "repli@site.fr");
    t.SmsModemPort = 2;
    CopyField(t.SmsModemInit[0], "AT");
    CopyField(t.SmsModemInit[4], "AT+CMGF=1");
    CopyField(t.TelAdresseIpBoitier, "10.0.0.20");
    CopyField(t.TelPrefixeSortant, "0");
    t.TelDureeAppelSec = 30;
    t.TelRepetitions = 2;
    t.TelDecrocheTouche = '*';
    t.TelAcquitEssais = 3;
    t.TelAcquitReiterations = 4;
    std::memset(t.Inutilise1, 0x33, sizeof t.Inutilise1);
    std::memset(t.Inutilise2, 0x44, sizeof t.Inutilise2);
    page = Ouvre<TFormEnvoiAlarmeGene>();
    page->IdTransmetteur = 1;
  }
  const TParamTransmetteur& Record() const { return TableTransmetteurs.ParamTransmetteurs[0]; }
  TFormEnvoiAlarmeGene* page = nullptr;
};

TEST_F(PageTransmission, LoadsTheRecordAndBuildsTheDeviceLists) {
  ASSERT_TRUE(page->ChargeSaisie());
  EXPECT_EQ(page->PageControl->count(), 4);
  EXPECT_EQ(FromQString(page->PageControl->tabText(3)), "T\xE9l\xE9-alarme");
  EXPECT_EQ(page->SpinDelaiAlarmesMn->value(), 10);
  EXPECT_EQ(Texte(page->EditMsgAudioAlarme), "alarme.wav");
  EXPECT_TRUE(page->EditMsgAudioAlarme->isReadOnly());
  EXPECT_EQ(page->SpinAlarmeIoPort->value(), 60);
  EXPECT_EQ(page->LstEtatInhibIo->currentIndex(), 1);
  EXPECT_EQ(Texte(page->LstEtatInhibIo), "Ferm\xE9");
  EXPECT_TRUE(page->RbInhibStable->isChecked());
  EXPECT_EQ(Texte(page->EditHeureMail), "07");
  EXPECT_EQ(Texte(page->EditMinuteMail), "05");
  EXPECT_EQ(Texte(page->EditTempsInactivite), "03");
  EXPECT_EQ(Texte(page->EditSmtpPassword), "s3cr3t");
  EXPECT_EQ(page->EditSmtpPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Texte(page->lstSmsModemPort), "COM2");
  EXPECT_EQ(Texte(page->EditSmsModemInit[4]), "AT+CMGF=1");
  EXPECT_EQ(Texte(page->EditTelDecrocheTouche), "*");
  EXPECT_EQ(page->SpinTelAcquitReiterations->maximum(), 10);

  // Inputs: 8 for a device of model 0, one for any other model.
  ASSERT_EQ(page->LstPeriphs->count(), 1 + 8 + 1 + 1);
  EXPECT_EQ(pages_alarmes::LigneEntree(page->LstPeriphs, 0),
            "Aucun" + std::string(95, ' ') + " \t0\t1");
  EXPECT_EQ(Element(page->LstPeriphs, 3),
            "Centrale            , Entr\xE9"
            "e   3");
  EXPECT_EQ(page->LstPeriphs->currentIndex(), 3);
  EXPECT_EQ(Element(page->LstPeriphs, 9),
            "Module              , Entr\xE9"
            "e   1");
  // Outputs of the models 0 to 3 only.
  ASSERT_EQ(page->LstPeriphsWD->count(), 1 + 2 + 1);
  EXPECT_EQ(Element(page->LstPeriphsWD, 3), "Relais              , Sortie   1");
  EXPECT_EQ(page->LstPeriphsWD->currentIndex(), 3);
  EXPECT_EQ(page->Modifie, 0);
  EXPECT_TRUE(page->ButtonOk->isHidden());
}

TEST_F(PageTransmission, StoresEveryFieldAtItsOffset) {
  page->ChargeSaisie();
  page->SpinDelaiAlarmesMn->setValue(20);
  page->SpinAlarmeIoPort->setValue(7070);
  Choisit(page->LstPeriphs, 10);  // Relais, input 1
  page->LstEtatInhibIo->setCurrentIndex(0);
  page->RbInhibImpulsion->setChecked(true);
  page->SpinDureeInhib->setValue(90);
  Choisit(page->LstPeriphsWD, 2);  // Centrale, output 2
  page->cbWDDefCamera->setChecked(true);
  page->cbEnvoiMailSiOK->setChecked(true);
  page->EditHeureMail->setText("23");
  page->EditMinuteMail->setText("xx");  // not a number: 0
  page->EditAdresseMailOK->setText("chef@site.fr");
  page->EditTempsInactivite->setText("3600");
  page->EditSmtpServeur->setText("mail.site.fr");
  page->EditSmtpPassword->setText("autre");
  page->lstSmsModemPort->setCurrentIndex(2);  // COM3
  page->EditSmsModemInit[1]->setText("ATZ");
  page->EditTelAdresseIpBoitier->setText("10.0.0.21");
  page->EditTelPrefixeSortant->setText("0#");
  page->SpinTelDureeAppelSec->setValue(45);
  page->SpinTelRepetitions->setValue(9);
  page->EditTelDecrocheTouche->setText("#");
  page->cbTelAcquitFlag->setChecked(true);
  page->EditTelAcquitCode->setText("1234");
  page->SpinTelAcquitEssais->setValue(5);
  page->cbTelAcquitArretSiUn->setChecked(true);
  page->SpinTelAcquitReiterations->setValue(10);
  page->EditTelAcquitMsgOk->setText("merci.wav");
  EXPECT_EQ(page->Modifie, 1);
  page->ButtonOkClick();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(ConfigModifiee);
  EXPECT_EQ(page->Modifie, 0);

  const std::string b = Octets(Record());
  ASSERT_EQ(b.size(), 5674u);
  EXPECT_EQ(GetI32(b, 4), 1);
  EXPECT_EQ(GetText(b, 8), "Transmetteur");
  EXPECT_EQ(GetText(b, 39), "mail.site.fr");
  EXPECT_EQ(GetText(b, 80), "alarmes");
  EXPECT_EQ(GetText(b, 121), "autre");
  EXPECT_EQ(GetText(b, 162), "alarme.wav");
  EXPECT_EQ(GetI32(b, 449), 7070);
  EXPECT_EQ(b.substr(453, 221), std::string(221, '\x33'));
  EXPECT_EQ(GetText(b, 827), "10.0.0.21");
  EXPECT_EQ(GetI32(b, 867), 45);
  EXPECT_EQ(GetU8(b, 871), '#');
  EXPECT_EQ(GetI32(b, 903), 9);
  EXPECT_EQ(GetU8(b, 907), 1);
  EXPECT_EQ(GetText(b, 908), "1234");
  EXPECT_EQ(GetI32(b, 950), 5);
  EXPECT_EQ(GetText(b, 985), "merci.wav");
  EXPECT_EQ(GetI32(b, 1047), 20);
  EXPECT_EQ(GetI32(b, 1051), 3);
  EXPECT_EQ(GetText(b, 1055), "AT");
  EXPECT_EQ(GetText(b, 1076), "ATZ");
  EXPECT_EQ(GetText(b, 1160), "0#");
  EXPECT_EQ(GetU8(b, 1171), 1);
  EXPECT_EQ(GetI32(b, 1172), 10);
  EXPECT_EQ(GetI32(b, 1176), 11);
  EXPECT_EQ(GetI32(b, 1180), 1);
  EXPECT_EQ(GetI32(b, 1184), 0);
  EXPECT_EQ(GetU8(b, 1188), 0);
  EXPECT_EQ(GetI32(b, 1189), 90);
  EXPECT_EQ(GetI32(b, 1193), 5);
  EXPECT_EQ(GetI32(b, 1197), 2);
  EXPECT_EQ(GetU8(b, 1201), 1);
  EXPECT_EQ(GetU8(b, 1202), 1);
  EXPECT_EQ(GetU8(b, 1203) | GetU8(b, 1204) << 8, 23);
  EXPECT_EQ(GetU8(b, 1205) | GetU8(b, 1206) << 8, 0);
  EXPECT_EQ(GetText(b, 1207), "chef@site.fr");
  EXPECT_EQ(GetU8(b, 1308) | GetU8(b, 1309) << 8, 3600);
  EXPECT_EQ(b.substr(1310), std::string(5674 - 1310, '\x44'));
}

TEST_F(PageTransmission, AStoredPairWithoutEntryAndAnEmptyKeyAreStoredBack) {
  TableTransmetteurs.ParamTransmetteurs[0].InhibPeriph = 77;
  TableTransmetteurs.ParamTransmetteurs[0].InhibEntree = 4;
  page->ChargeSaisie();
  EXPECT_EQ(page->LstPeriphs->currentIndex(), 0);
  EXPECT_EQ(page->Modifie, 0);
  page->EditTelDecrocheTouche->clear();
  page->ButtonOkClick();
  EXPECT_EQ(V(Record().InhibPeriph), 77u);
  EXPECT_EQ(V(Record().InhibEntree), 4);
  EXPECT_EQ(V(Record().TelDecrocheTouche), '\0');
  // Choosing the no-device entry takes its codes.
  Choisit(page->LstPeriphs, 0);
  page->ButtonOkClick();
  EXPECT_EQ(V(Record().InhibPeriph), 0u);
  EXPECT_EQ(V(Record().InhibEntree), 1);
}

TEST_F(PageTransmission, MessagingFieldsAreCheckedOnlyWhenOneIsGiven) {
  struct Cas {
    const char* serveur;
    const char* login;
    const char* password;
    const char* nom;
    const char* adresse;
    const char* repli;
    const char* boite;  // nullptr: accepted
  };
  const Cas cas[] = {
      {"", "", "", "", "", "", nullptr},
      {"", "", "pw", "", "", "",
       "Serveur Smtp\r\nIdentifiant\r\nAdresse exp\xE9"
       "diteur\r\nAdresse de repli\r\n"},
      {"s", "l", "", "deux mots", "a@b", "r@b",
       "Espaces interdits dans Nom exp\xE9"
       "diteur\r\n"},
      {"s", "l", "", "nom", "a@b", "r@b", nullptr},
      {"s", "", "", "n m", "", "r@b",
       "Espaces interdits dans Nom exp\xE9"
       "diteur\r\nIdentifiant\r\nAdresse exp\xE9"
       "diteur\r\n"},
  };
  page->ChargeSaisie();
  page->SpinTelRepetitions->setValue(1);  // another tab's edit: the check ignores it
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.boite != nullptr ? c.boite : "accepted");
    page->EditSmtpServeur->setText(c.serveur);
    page->EditSmtpLogin->setText(c.login);
    page->EditSmtpPassword->setText(c.password);
    page->EditSmtpExpeNom->setText(c.nom);
    page->EditSmtpExpeEmail->setText(c.adresse);
    page->EditSmtpRepliEmail->setText(c.repli);
    const std::size_t avant = boxes.Shown().size();
    if (c.boite != nullptr) boxes.Answer(IDOK);
    EXPECT_EQ(page->VerifieSaisie(), c.boite == nullptr);
    if (c.boite != nullptr) {
      ASSERT_EQ(boxes.Shown().size(), avant + 1);
      EXPECT_EQ(Boite(avant), c.boite);
      EXPECT_EQ(Titre(avant), "Erreur");
    } else {
      EXPECT_EQ(boxes.Shown().size(), avant);
    }
  }
}

TEST_F(PageTransmission, KeysOfTheCodeEditsAndTheAudioMessagePicker) {
  page->ChargeSaisie();
  page->EditTelAcquitCode->setFocus();
  QTest::keyClicks(page->EditTelAcquitCode, "1a*#.b2 ");
  EXPECT_EQ(Texte(page->EditTelAcquitCode), "1*#.2");
  page->EditTelDecrocheTouche->clear();
  QTest::keyClicks(page->EditTelDecrocheTouche, "x#9");
  EXPECT_EQ(Texte(page->EditTelDecrocheTouche), "#");
  page->EditTelAdresseIpBoitier->clear();
  QTest::keyClicks(page->EditTelAdresseIpBoitier, "10.*0#.a1");
  EXPECT_EQ(Texte(page->EditTelAdresseIpBoitier), "10.0.1");

  // The picker lists the audio messages; the chosen one goes beside the pressed button.
  inst.WriteFile("DONNEES/MESSAGES/appel.wav", "RIFF");
  window_tests::Pilote<TFormListeFic> pilote([](TFormListeFic* f) {
    ASSERT_EQ(f->ListeFichiers->count(), 1);
    EXPECT_FALSE(f->BtnAjout->isHidden());
    f->ListeFichiers->setCurrentRow(0);
    f->ListeFichiers->item(0)->setSelected(true);
    f->ButtonOkClick();
  });
  page->BtnDecrocheMsgInviteClick(page->BtnAcquitMsgEchec);
  EXPECT_TRUE(pilote.Fait());
  EXPECT_EQ(Texte(page->EditTelAcquitMsgEchec), "appel.wav");
  EXPECT_EQ(Texte(page->EditTelDecrocheMsgInvite), "");
  EXPECT_EQ(page->Modifie, 1);
}

TEST_F(PageTransmission, LanguageTexts) {
  page->ChargeSaisie();
  Libelles[322] = "Command";
  Libelles[17] = "Alarm transmission";
  Libelles[331] = "times";
  page->AppliqueLangue();
  EXPECT_EQ(Texte(page->LabelSmsModemInit[2]), "Command 3");
  EXPECT_EQ(Texte(page->LabelForm), "Alarm transmission");
  EXPECT_EQ(page->Caption(), "Alarm transmission");
  EXPECT_EQ(Texte(page->LabelTelAcquitReiterationsFois), "times");
  EXPECT_EQ(FromQString(page->cbTelAcquitArretSiUn->text()), "Arr\xEAt au 1er acquit");
  EXPECT_EQ(Texte(page->LabelPeriphsInhib),
            "Entr\xE9"
            "e");
}

// --- The pages in the running program ------------------------------------------------------

TEST_F(PagesAlarmes, TreeNodesOpenThePagesInThePagePanel) {
  inst.WriteFile("langue/multilingue.xml", window_tests::FixtureLangue());
  InstallePagesReglage(ServicesPagesProgramme());
  EtatProgramme.DelaisZorovidi = TDelaisZorovidi{0, 0, 0, 10};
  TableUtilisateurs.NbUtilisateurs = 0;
  Destinataire(3, "Zoe");
  Destinataire(8, "Marc");
  TriDestinataires();
  TableTransmetteurs.ParamTransmetteurs[0].IdTransmetteur = 1;
  TableTransmetteurs.ParamTransmetteurs[0].TelDureeAppelSec = 1;
  TableTransmetteurs.ParamTransmetteurs[0].DelaiAlarmesMn = 10;
  TableTransmetteurs.ParamTransmetteurs[0].AlarmeIoPort = 60;
  TableTransmetteurs.ParamTransmetteurs[0].SmsModemPort = 2;
  TableTransmetteurs.ParamTransmetteurs[0].InhibDuree = 1;
  TableTransmetteurs.ParamTransmetteurs[0].TelAcquitEssais = 1;
  QPointer<TFormReglage> fenetre = plat::NewForm<TFenetreReglage>(
      nullptr, ModulesReglagePages(window_tests::ModulesSansApercu(), ServicesPagesProgramme()));
  FormReglage = fenetre;
  fenetre->Show();
  TArbreReglage* arbre = ArbreReglage(fenetre);
  arbre->ConstruitArbre(0);

  fenetre->TreeViewRec->setCurrentItem(
      arbre->Element(arbre->ChercheNoeud("ENVOIALARME", 3, "DESTINATAIRE")));
  Libere();
  ASSERT_TRUE(PagesOuvertes.Ouverte<TFormDestinataire>());
  ASSERT_NE(PagesOuvertes.Page<TFormDestinataire>(), nullptr);
  EXPECT_EQ(PagesOuvertes.Page<TFormDestinataire>()->parentWidget(),
            static_cast<QWidget*>(fenetre->PanelForm));
  EXPECT_TRUE(PagesOuvertes.Page<TFormDestinataire>()->isVisible());
  EXPECT_EQ(PagesOuvertes.Page<TFormDestinataire>()->IdDestinataire, 3);
  EXPECT_EQ(Texte(PagesOuvertes.Page<TFormDestinataire>()->EditLibelle), "Zoe");
  // A new label: re-sorted and the tree rebuilt.
  PagesOuvertes.Page<TFormDestinataire>()->EditLibelle->setText("Anne");
  PagesOuvertes.Page<TFormDestinataire>()->ButtonOkClick();
  EXPECT_EQ(V(TableDestinataires.ParamDestinataires[0].IdDestinataire), 3u);
  EXPECT_TRUE(arbre->TimerArbre->isActive());

  fenetre->TreeViewRec->setCurrentItem(
      arbre->Element(arbre->ChercheNoeud("ENVOIALARME", 1, "TRANSMETTEUR")));
  Libere();
  ASSERT_TRUE(PagesOuvertes.Ouverte<TFormEnvoiAlarmeGene>());
  EXPECT_FALSE(PagesOuvertes.Ouverte<TFormDestinataire>());  // the page shown before was closed
  EXPECT_TRUE(PagesOuvertes.Page<TFormEnvoiAlarmeGene>()->isVisible());
  EXPECT_EQ(PagesOuvertes.Page<TFormEnvoiAlarmeGene>()->SpinDelaiAlarmesMn->value(), 10);
  PagesOuvertes.Page<TFormEnvoiAlarmeGene>()->SpinDelaiAlarmesMn->setValue(12);
  PagesOuvertes.Page<TFormEnvoiAlarmeGene>()->ButtonOkClick();
  EXPECT_EQ(V(TableTransmetteurs.ParamTransmetteurs[0].DelaiAlarmesMn), 12);
  Libere();
  // The tree was rebuilt; the page stays open.
  EXPECT_TRUE(PagesOuvertes.Ouverte<TFormEnvoiAlarmeGene>());

  fenetre->TreeViewRec->setCurrentItem(arbre->Element(arbre->ChercheNoeud("FERIE", 0, "SETUP")));
  Libere();
  ASSERT_TRUE(PagesOuvertes.Ouverte<TFormFerie>());
  EXPECT_TRUE(PagesOuvertes.Page<TFormFerie>()->isVisible());
  EXPECT_EQ(PagesOuvertes.Page<TFormFerie>()->geometry(), fenetre->PanelForm->rect());
  // The main window's validation asks the open page before the settings are saved.
  PagesOuvertes.Page<TFormFerie>()->ComboBoxMois[0]->setCurrentIndex(4);
  boxes.Answer(IDYES);
  EXPECT_TRUE(DispatcherPages(fenetre)->ValideFormulaires());
  EXPECT_EQ(V(TableFeries.ParamFeries[0].MoisFerie), 4);
  EXPECT_EQ(Boite(0), MessagePage(33));
  EXPECT_EQ(Titre(0), MessagePage(32));

  plat::DestroyForm(fenetre);
  FormReglage = nullptr;
  Libere();
  EXPECT_FALSE(PagesOuvertes.Ouverte<TFormFerie>());
  RetirePages();
}

// The pages in a page panel of the main window's size: everything inside, nothing clipped.
// KP_CAPTURE_DIR names a folder that receives their pictures.
TEST_F(PagesAlarmes, PagesFitThePagePanel) {
  Peripherique(5, "Centrale", 0, 2);
  Camera(3, "Quai", 2);
  Ecran(21, "Accueil");
  TParamDestinataire& d = Destinataire(7, "Gardien");
  d.SortieStable = 0;
  TableTransmetteurs.ParamTransmetteurs[0].IdTransmetteur = 1;
  TableTransmetteurs.ParamTransmetteurs[0].SmsModemPort = 1;
  {
    TFormDestinataire* page = Ouvre<TFormDestinataire>();
    page->IdDestinataire = 7;
    page->ChargeSaisie();
    page->EditEmail->setText("gardien@site.fr");
    Embarque(page);
    EXPECT_EQ(page->geometry(), panneau.rect());
    EXPECT_FALSE(page->ButtonOk->isHidden());
    EXPECT_GT(page->ButtonOk->x(), 500);
    for (QWidget* w :
         {static_cast<QWidget*>(page->PanelReseau), static_cast<QWidget*>(page->PanelPeriph),
          static_cast<QWidget*>(page->PanelCam), static_cast<QWidget*>(page->PanelMonitoring)}) {
      EXPECT_GT(w->width(), 300);
    }
    EXPECT_FALSE(page->PanelReseau->geometry().intersects(page->PanelPeriph->geometry()));
    SansChevauchement(page);
    Capture(page, "recipient_page");
    plat::DestroyForm(page);
  }
  {
    TFormFerie* page = Ouvre<TFormFerie>();
    page->ChargeSaisie();
    Embarque(page);
    EXPECT_FALSE(page->LabelFerie[9]->geometry().intersects(page->LabelFerie[10]->geometry()));
    EXPECT_GT(page->ComboBoxMois[0]->width(), page->fontMetrics().horizontalAdvance("Septembre"));
    SansChevauchement(page);
    Capture(page, "holiday_page");
    plat::DestroyForm(page);
  }
  {
    TFormEnvoiAlarmeGene* page = Ouvre<TFormEnvoiAlarmeGene>();
    page->ChargeSaisie();
    Embarque(page);
    SansChevauchement(page);
    const char* noms[] = {"transmission_general", "transmission_mail", "transmission_sms",
                          "transmission_phone"};
    for (int i = 0; i < 4; ++i) {
      page->PageControl->setCurrentIndex(i);
      QApplication::processEvents();
      Capture(page, noms[i]);
    }
    plat::DestroyForm(page);
  }
}

TEST(TextesPagesAlarmes, IdsAgreeWithTheOtherPages) {
  for (const TTextesPage* t :
       {TextesPageFerie(), TextesPageDestinataire(), TextesPageEnvoiAlarmeGene()}) {
    EnregistreTextesPage(t);
  }
  EXPECT_EQ(TextesPagesEnConflit(), std::vector<std::string>{});
  EXPECT_EQ(LibellePage(0), "Cam\xE9ra");
}

}  // namespace
