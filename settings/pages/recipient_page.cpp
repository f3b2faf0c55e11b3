/*
 * Edits one alarm recipient: its label and addresses, the network notification, and the device
 * output, camera preset and monitoring screen it triggers. InitialiseListes builds the lists from
 * the configuration tables, then ChargeSaisie finds the record by id and fills the controls.
 * Changes lead to MajEtatSaisie, which compares the controls with the record and shows or hides
 * the buttons. ValideSaisie checks the label, has Stocke write the record and, after a label
 * change, sorts the table and reloads. The chosen output, camera and screen live in members apart
 * from the lists, so a stored code without a line survives.
 */
#include "settings/pages/recipient_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/records/camera.h"
#include "suite/records/channels.h"
#include "suite/records/device.h"
#include "suite/records/monitoring.h"
#include "suite/records/recipient.h"
#include "suite/records/record_file.h"
#include "suite/skins.h"
#include "suite/traces.h"
#include "settings/pages/page_texts.h"
#include "settings/window/reglage.h"
#include "settings/window/tree.h"

using namespace pages_alarmes;
using plat::text::CopyField;
using plat::text::FieldText;
using plat::text::Format;
using plat::text::ToQString;

namespace {

// The no-choice line of the output, camera and screen lists.
constexpr int kLibelleAucunDestinataire = 10;

// Labels by text number, in Windows-1252 bytes. Some literals are split because a hex escape takes
// in every hex digit after it: "\xE9" followed directly by "e" or "d" would be read as one longer
// escape.
constexpr TTexteDefaut kLibellesDestinataire[] = {
    {0, "Cam\xE9ra"},
    {10, "Aucun"},
    {33,
     "D\xE9sactiv\xE9"
     "e"},
    {34,
     "Activ\xE9"
     "e"},
    {73,
     "Dur\xE9"
     "e"},
    {87, "Adresse IP"},
    {88, "Libell\xE9"},
    {98, "Ok"},
    {100, "Sortie"},
    {118, "Port"},
    {145,
     "Ecran pr\xE9"
     "d\xE9"
     "fini"},
    {146, "Action monitoring"},
    {154, "Email"},
    {197, "Etat"},
    {238, "Annuler"},
    {240, "Preset"},
    {284, "Destinataires"},
    {291, "P\xE9riph\xE9rique"},
    {299, "T\xE9l\xE9phone"},
    {300, "Notification r\xE9seau"},
    {301, "Message"},
    {302, "Protocole"},
    {303, "Action p\xE9riph\xE9rique"},
    {304, "Action cam\xE9ra"},
    {338, "Stable"},
    {339, "Impulsionnelle"},
    {210, "S"},
};

constexpr TTexteDefaut kMessagesDestinataire[] = {
    {7, "Annuler"},
    {17, "Erreur"},
    {21, "Erreur pendant l'enregistrement des param\xE8tres"},
    {24, "Erreur pendant le chargement des param\xE8tres"},
    {29, "Abandonner les modifications ?"},
    {32, "Modifications"},
    {33, "Enregistrer les modifications ?"},
    {38, "Veuillez renseigner les champs suivants :"},
    {45, "Doublon :"},
    {47, "Ce libell\xE9 est d\xE9j\xE0 utilis\xE9 par une autre cam\xE9ra"},
};

constexpr TTextesPage kTextesDestinataire =
    TextesPage("recipient", kLibellesDestinataire, kMessagesDestinataire);

using page_ui::Borne;

// A position of a plain list as the record stores it (-1: none shown).
int PositionListe(const QComboBox* liste, std::int32_t valeur) {
  // With the two lines of the protocol list, a stored 1 gives 1 while a stored 2 gives -1, which
  // clears the selection of a QComboBox.
  return valeur >= 0 && valeur < liste->count() ? valeur : -1;
}

}  // namespace

const TTextesPage* TextesPageDestinataire() {
  return &kTextesDestinataire;
}

TFormDestinataire::TFormDestinataire(QWidget* owner)
    : TPageAlarmes(owner, "FormDestinataire", "Destinataires") {
  EnregistreTextesPage(&kTextesDestinataire);
  QWidget* p = PanelSaisie;

  // --- Identity and addresses ---
  auto* identite = new QGridLayout;
  identite->setHorizontalSpacing(8);
  identite->setVerticalSpacing(5);
  identite->setColumnStretch(1, 1);
  LabelLibelle = NouveauLabel(p, "LabelLibelle", "Libell\xE9");
  EditLibelle = NouvelEdit(p, "EditLibelle", 20);
  AjouteLigne(identite, LabelLibelle, EditLibelle);
  LabelEmail = NouveauLabel(p, "LabelEmail", "Email");
  EditEmail = NouvelEdit(p, "EditEmail", 100);
  AjouteLigne(identite, LabelEmail, EditEmail);
  LabelTel = NouveauLabel(p, "LabelTel", "T\xE9l\xE9phone");
  EditTel = NouvelEdit(p, "EditTel", 50);
  AjouteLigne(identite, LabelTel, EditTel);

  // --- Network notification ---
  QGridLayout* g = nullptr;
  // The grid pointer g is set anew by each NouveauSousPanel call, so the rows of a panel have to
  // be added before the next panel is created.
  PanelReseau = NouveauSousPanel(p, "PanelReseau", "LabelNetAlarm", "Notification r\xE9seau",
                                 &LabelNetAlarm, &g);
  {
    QWidget* q = PanelReseau;
    LabelIpNotif = NouveauLabel(q, "LabelIpNotif", "Adresse IP");
    // Fifteen characters hold the longest dotted IPv4 address, such as 255.255.255.255.
    EditIpNotif = NouvelEdit(q, "EditIpNotif", 15);
    EditIpNotif->setMaximumWidth(140);
    FiltreTouches(EditIpNotif, TFiltreTouches::ChiffresPoint);
    AjouteLigne(g, LabelIpNotif, Ligne(q, {EditIpNotif}, false));
    LabelPort = NouveauLabel(q, "LabelPort", "Port");
    SpinPortNotif = NouveauSpinEdit(q, "SpinPortNotif", 1, 65535, kLargeurSpinAlarmes);
    AjouteLigne(g, LabelPort, Ligne(q, {SpinPortNotif}, false));
    LabelProtocole = NouveauLabel(q, "LabelProtocole", "Protocole");
    LstProtocoleNotif = NouvelleListe(q, "LstProtocoleNotif", 8, kVisiblesListeAlarmes);
    AjouteLigne(g, LabelProtocole, Ligne(q, {LstProtocoleNotif}, false));
    LabelMsgNotif = NouveauLabel(q, "LabelMsgNotif", "Message");
    EditMsgNotif = NouvelEdit(q, "EditMsgNotif", 100);
    AjouteLigne(g, LabelMsgNotif, EditMsgNotif);
  }

  // --- Device output ---
  PanelPeriph = NouveauSousPanel(p, "PanelPeriph", "LabelPeriphAction", "Action p\xE9riph\xE9rique",
                                 &LabelPeriphAction, &g);
  {
    QWidget* q = PanelPeriph;
    LabelPeriphOutput = NouveauLabel(q, "LabelPeriphOutput", "P\xE9riph\xE9rique / Sortie");
    LstPeriphs = NouvelleListe(q, "LstPeriphs", 24, kVisiblesListeAlarmes);
    AjouteLigne(g, LabelPeriphOutput, LstPeriphs);
    LabelStatus = NouveauLabel(q, "LabelStatus", "Etat");
    LabelStatus->hide();
    LstEtatIo = NouvelleListe(q, "LstEtatIo", 12, kVisiblesListeAlarmes);
    RbStable = NouveauRadio(q, "RbStable", "Stable");
    RbImpulsion = NouveauRadio(q, "RbImpulsion", "Impulsionnelle");
    // The state list and the two radio buttons share a row without a label, as LabelStatus stays
    // hidden. The radio buttons exclude each other, so the state of RbStable alone is enough to
    // store the mode.
    AjouteLigne(g, nullptr, Ligne(q, {LstEtatIo, RbStable, RbImpulsion}, false));
    LabelSortieDuree = NouveauLabel(q, "LabelSortieDuree",
                                    "Dur\xE9"
                                    "e");
    SpinDureeIo = NouveauSpinEdit(q, "SpinDureeIo", 2, 255, kLargeurSpinAlarmes);
    LabelSortieSecondes = NouveauLabel(q, "LabelSortieSecondes", "S");
    AjouteLigne(g, LabelSortieDuree, Ligne(q, {SpinDureeIo, LabelSortieSecondes}, false));
  }

  // --- Camera preset ---
  PanelCam = NouveauSousPanel(p, "PanelCam", "LabelCameraAction", "Action cam\xE9ra",
                              &LabelCameraAction, &g);
  {
    QWidget* q = PanelCam;
    LabelCamera = NouveauLabel(q, "LabelCamera", "Cam\xE9ra");
    LstCameras = NouvelleListe(q, "LstCameras", 24, kVisiblesListeAlarmes);
    AjouteLigne(g, LabelCamera, LstCameras);
    LabelPresetNo = NouveauLabel(q, "LabelPresetNo", "Preset");
    LstPresets = NouvelleListe(q, "LstPresets", 10, kVisiblesListeAlarmes);
    AjouteLigne(g, LabelPresetNo, Ligne(q, {LstPresets}, false));
    LabelPresetDuree = NouveauLabel(q, "LabelPresetDuree",
                                    "Dur\xE9"
                                    "e");
    SpinDureePreset = NouveauSpinEdit(q, "SpinDureePreset", 5, 3600, kLargeurSpinAlarmes);
    LabelPresetSecondes = NouveauLabel(q, "LabelPresetSecondes", "S");
    AjouteLigne(g, LabelPresetDuree, Ligne(q, {SpinDureePreset, LabelPresetSecondes}, false));
  }

  // --- Monitoring screen ---
  PanelMonitoring = NouveauSousPanel(p, "PanelMonitoring", "LabelActionMonitoring",
                                     "Action monitoring", &LabelActionMonitoring, &g);
  {
    QWidget* q = PanelMonitoring;
    LabelEcran = NouveauLabel(q, "LabelEcran",
                              "Ecran pr\xE9"
                              "d\xE9"
                              "fini");
    LstEcrans = NouvelleListe(q, "LstEcrans", 24, kVisiblesListeAlarmes);
    AjouteLigne(g, LabelEcran, LstEcrans);
  }

  auto* colonnes = new QHBoxLayout(p);
  colonnes->setContentsMargins(12, 10, 12, 10);
  colonnes->setSpacing(12);
  auto* gauche = new QVBoxLayout;
  gauche->setSpacing(10);
  gauche->addLayout(identite);
  gauche->addWidget(PanelReseau);
  gauche->addStretch(1);
  auto* droite = new QVBoxLayout;
  droite->setSpacing(10);
  droite->addWidget(PanelPeriph);
  droite->addWidget(PanelCam);
  droite->addWidget(PanelMonitoring);
  droite->addStretch(1);
  colonnes->addLayout(gauche, 1);
  colonnes->addLayout(droite, 1);

  // --- Events ---
  auto maj = [this] { MajEtatSaisie(); };
  // textChanged also fires when the page itself calls setText, so a load passes through
  // MajEtatSaisie too; its Saisie() test decides whether the comparison runs.
  for (QLineEdit* e : {EditLibelle, EditEmail, EditTel, EditIpNotif, EditMsgNotif}) {
    connect(e, &QLineEdit::textChanged, this, maj);
  }
  for (QSpinBox* s : {SpinPortNotif, SpinDureeIo, SpinDureePreset}) {
    connect(s, &QSpinBox::valueChanged, this, maj);
  }
  for (QComboBox* c : {LstProtocoleNotif, LstEtatIo, LstPresets}) {
    connect(c, &QComboBox::currentIndexChanged, this, maj);
  }
  // The coded lists act on the installer's choice (not on the page's own selections while it
  // loads, which keep a stored code that no line carries).
  connect(LstPeriphs, &QComboBox::activated, this, [this] { LstPeriphsChange(); });
  connect(LstCameras, &QComboBox::activated, this, [this] { LstCamerasChange(); });
  connect(LstEcrans, &QComboBox::activated, this, [this] { LstEcransChange(); });
  // toggled fires for the button that goes off as well as the one that goes on; testing coche runs
  // one handler per switch instead of both.
  connect(RbStable, &QRadioButton::toggled, this, [this](bool coche) {
    if (coche) RbStableClick();
  });
  connect(RbImpulsion, &QRadioButton::toggled, this, [this](bool coche) {
    if (coche) RbImpulsionClick();
  });
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
}

void TFormDestinataire::FormCreate() {
  // The skin has to be applied first: the loop below copies the colour of PanelReseau to the other
  // three panels.
  AppliqueSkinFormulaireOnglets(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons,
                                PanelReseau);
  for (TPanel* panel : {PanelPeriph, PanelCam, PanelMonitoring}) {
    AplatitPanel(panel);
    panel->SetColor(PanelReseau->Color());
  }
  InitialiseListes();
}

// Rebuilds the lists from the tables as they are now. It has to run before ChargeSaisie, which
// looks up the stored codes among these lines. The first line of the output, camera and screen
// lists is the no-choice line with code 0, and the IndexListe methods rely on it being at position
// 0.
void TFormDestinataire::InitialiseListes() {
  SpinPortNotif->setRange(1, 65535);
  SpinDureeIo->setRange(2, 255);
  SpinDureePreset->setRange(5, 3600);
  EditIpNotif->setMaxLength(15);
  EditLibelle->setMaxLength(20);
  EditEmail->setMaxLength(100);
  EditTel->setMaxLength(50);
  EditMsgNotif->setMaxLength(100);

  // Clearing a list or adding its first line changes the current index, which would call
  // MajEtatSaisie on half-built lists. The blockers hold until the method returns.
  const QSignalBlocker b1(LstPeriphs), b2(LstEtatIo), b3(LstCameras), b4(LstPresets), b5(LstEcrans),
      b6(LstProtocoleNotif);
  LstPeriphs->clear();
  AjouteLigneCodee(LstPeriphs, LigneCodee(LibellePage(kLibelleAucunDestinataire), 0, 0));
  const int nbPeripheriques = Borne(TablePeripheriques.NbPeripheriques, kNbMaxPeripheriques);
  for (int i = 0; i < nbPeripheriques; ++i) {
    const TParamPeripherique& d = TablePeripheriques.ParamPeripheriques[i];
    const std::string libelle = FieldText(d.Libelle);
    const int nbSorties = Borne(d.NbSorties, kNbMaxEntreesPeripherique);
    for (int n = 1; n <= nbSorties; ++n) {
      // One line per output, numbered from 1, with the label padded to 20 characters so that the
      // numbers line up. A device with 3 outputs gives three lines with the same device id as code
      // 2 and 1, 2 and 3 as code 3.
      const std::string texte = Format("%-20s, Sortie %3d", libelle.c_str(), n);
      AjouteLigneCodee(LstPeriphs,
                       LigneCodee(texte, static_cast<std::int32_t>(d.IdPeripherique), n));
    }
  }

  LstEtatIo->clear();
  // The position is the value stored in EtatSortie, 0 for off and 1 for on, so these two lines
  // must keep their order.
  LstEtatIo->addItem(ToQString(LibellePage(33)));
  LstEtatIo->addItem(ToQString(LibellePage(34)));

  LstCameras->clear();
  AjouteLigneCodee(LstCameras, LigneCodee(LibellePage(kLibelleAucunDestinataire), 0));
  const int nbCameras = Borne(TableCameras.NbCameras, kNbMaxCameras);
  for (int i = 0; i < nbCameras; ++i) {
    const TParamCamera& c = TableCameras.ParamCameras[i];
    // Both start at 0, so a camera for which the search sets no recorder or no channel is left out
    // of the list below.
    std::uint32_t enregistreur = 0;
    std::int32_t voie = 0;
    RechercheVoieCamera(static_cast<std::uint32_t>(c.IdCamera), enregistreur, voie);
    if (enregistreur < 1 || voie < 1) continue;
    AjouteLigneCodee(LstCameras,
                     LigneCodee(FieldText(c.Libelle), static_cast<std::int32_t>(c.IdCamera)));
  }

  LstPresets->clear();
  // The position is what the record holds, one less than the number shown: "Preset 1" is stored as
  // 0 and "Preset 16" as 15.
  for (int n = 1; n <= 16; ++n) LstPresets->addItem(ToQString(Format("Preset %d", n)));

  LstEcrans->clear();
  AjouteLigneCodee(LstEcrans, LigneCodee(LibellePage(kLibelleAucunDestinataire), 0));
  // Only the screens of the first monitoring record are offered; with no such record the list
  // holds just the no-choice line.
  if (TableMonitorings.NbMonitorings > 0) {
    const TParamMonitoring& m = TableMonitorings.ParamMonitorings[0];
    const int nbEcrans = Borne(m.NbEcrans, kNbMaxEcrans);
    for (int i = 0; i < nbEcrans; ++i) {
      const TParamEcran& e = m.Ecrans[i];
      AjouteLigneCodee(LstEcrans,
                       LigneCodee(FieldText(e.Libelle), static_cast<std::int32_t>(e.IdEcran)));
    }
  }

  LstProtocoleNotif->clear();
  // The position is stored in ProtocoleNotif: 0 for TCP/IP, 1 for UDP. A new protocol has to go at
  // the end to keep existing records valid.
  LstProtocoleNotif->addItem(QStringLiteral("TCP/IP"));
  LstProtocoleNotif->addItem(QStringLiteral("UDP"));
}

// Both codes must match. If device 7 now has 2 outputs and the record names its output 3, no line
// fits and the no-choice line is selected; PeriphSortie and NoSortie still hold 7 and 3, and
// Stocke writes them back unless the installer picks a line.
int TFormDestinataire::IndexListePeriphs(std::uint32_t idPeripherique, std::int32_t sortie) const {
  for (int i = 0; i < LstPeriphs->count(); ++i) {
    const std::string ligne = LigneEntree(LstPeriphs, i);
    if (static_cast<std::uint32_t>(CodeLigne(ligne, 2)) == idPeripherique &&
        CodeLigne(ligne, 3) == sortie) {
      return i;
    }
  }
  return 0;
}

// Falls back to the no-choice line, as IndexListePeriphs does, while CameraPreset keeps the stored
// id.
int TFormDestinataire::IndexListeCameras(std::uint32_t idCamera) const {
  for (int i = 0; i < LstCameras->count(); ++i) {
    if (static_cast<std::uint32_t>(CodeLigne(LigneEntree(LstCameras, i), 2)) == idCamera) return i;
  }
  return 0;
}

int TFormDestinataire::IndexListeEcrans(std::uint32_t idEcran) const {
  for (int i = 0; i < LstEcrans->count(); ++i) {
    if (static_cast<std::uint32_t>(CodeLigne(LigneEntree(LstEcrans, i), 2)) == idEcran) return i;
  }
  return 0;
}

// A duration has a meaning only for a pulse, so the field and its labels are greyed out for a
// stable output; its value is kept and still stored.
void TFormDestinataire::ActiveDureeSortie() {
  const bool impulsion = RbImpulsion->isChecked();
  SpinDureeIo->setEnabled(impulsion);
  LabelSortieDuree->setEnabled(impulsion);
  LabelSortieSecondes->setEnabled(impulsion);
}

void TFormDestinataire::AppliqueLangue() {
  AppliqueTextes({
      {RbStable, 338},
      {RbImpulsion, 339},
      {LabelSortieSecondes, 210},
      {LabelPresetSecondes, 210},
  });
  SetCaption(LibellePage(284));
  LabelForm->setText(ToQString(LibellePage(284)));
  // Each number used in this method has a French default in kLibellesDestinataire; a new label
  // needs an entry there as well.
  const std::pair<QLabel*, int> textes[] = {
      {LabelLibelle, 88},           {LabelEmail, 154},      {LabelTel, 299},
      {LabelNetAlarm, 300},         {LabelIpNotif, 87},     {LabelPort, 118},
      {LabelProtocole, 302},        {LabelMsgNotif, 301},   {LabelPeriphAction, 303},
      {LabelStatus, 197},           {LabelSortieDuree, 73}, {LabelPresetDuree, 73},
      {LabelCameraAction, 304},     {LabelCamera, 0},       {LabelPresetNo, 240},
      {LabelActionMonitoring, 146}, {LabelEcran, 145},
  };
  for (const auto& [label, n] : textes) label->setText(ToQString(LibellePage(n)));
  LabelPeriphOutput->setText(ToQString(LibellePage(291) + "/" + LibellePage(100)));
  ButtonOk->SetCaption(LibellePage(98));
  ButtonCancel->SetCaption(LibellePage(238));
}

// --- Protocol --------------------------------------------------------------------------

bool TFormDestinataire::ChargeSaisie() {
  bool resultat = true;
  // MajEtatSaisie only ever sets this flag, so a load is where it returns to 0.
  LibelleModifie = 0;
  PanelFenetreSaisie->setEnabled(false);
  // Looked up by id on each load, because sorting the table by label can move the record to
  // another index.
  IndexDestinataireCourant = IndexDestinataire(static_cast<std::uint32_t>(IdDestinataire));
  if (IndexDestinataireCourant >= TableDestinataires.NbDestinataires) IndexDestinataireCourant = -1;
  if (IndexDestinataireCourant >= 0) {
    try {
      const TParamDestinataire& d = TableDestinataires.ParamDestinataires[IndexDestinataireCourant];
      EditLibelle->setText(ToQString(FieldText(d.Libelle)));
      EditEmail->setText(ToQString(FieldText(d.Email)));
      EditTel->setText(ToQString(FieldText(d.Telephone)));
      EditIpNotif->setText(ToQString(FieldText(d.IpNotif)));
      SpinPortNotif->setValue(d.PortNotif);
      LstProtocoleNotif->setCurrentIndex(PositionListe(LstProtocoleNotif, d.ProtocoleNotif));
      EditMsgNotif->setText(ToQString(FieldText(d.MsgNotif)));
      // The stored codes go into the members before a line is selected. The selection made here
      // does not emit activated, so the Change handlers cannot overwrite them.
      PeriphSortie = d.PeriphSortie;
      NoSortie = d.NoSortie;
      LstPeriphs->setCurrentIndex(IndexListePeriphs(PeriphSortie, NoSortie));
      // Only 1 means stable; any other stored value selects the pulse. MajEtatSaisie applies the
      // same test, so loading such a value does not count as a change.
      if (d.SortieStable == 1) {
        RbStable->setChecked(true);
      } else {
        RbImpulsion->setChecked(true);
      }
      // Needed even though the radio handlers call it: setChecked emits nothing when the button is
      // already checked, as it may be after the previous recipient.
      ActiveDureeSortie();
      LstEtatIo->setCurrentIndex(d.EtatSortie != 0 ? 1 : 0);
      // The spin box limits the value to its range, so a stored 300 is shown as 255.
      SpinDureeIo->setValue(d.DureeSortie);
      CameraPreset = d.CameraPreset;
      LstCameras->setCurrentIndex(IndexListeCameras(CameraPreset));
      LstPresets->setCurrentIndex(PositionListe(LstPresets, d.NoPreset));
      SpinDureePreset->setValue(d.DureePreset);
      EcranMonitoring = d.EcranMonitoring;
      LstEcrans->setCurrentIndex(IndexListeEcrans(EcranMonitoring));
    } catch (const std::exception&) {
      plat::dialogs::ShowMessage(MessagePage(24), MessagePage(17), plat::dialogs::MB_OK);
      resultat = false;
    }
  }
  PanelFenetreSaisie->setEnabled(true);
  MajEtatSaisie();
  return resultat;
}

void TFormDestinataire::LstPeriphsChange() {
  const std::string ligne = LigneEntree(LstPeriphs, LstPeriphs->currentIndex());
  const auto id = static_cast<std::uint32_t>(CodeLigne(ligne, 2));
  // The device id and the output number change together. When the id is not in the device table,
  // both go to 0, the codes of the no-choice line.
  if (IndexPeripherique(id) >= 0) {
    PeriphSortie = id;
    NoSortie = CodeLigne(ligne, 3);
  } else {
    PeriphSortie = 0;
    NoSortie = 0;
  }
  MajEtatSaisie();
}

void TFormDestinataire::LstCamerasChange() {
  const auto id =
      static_cast<std::uint32_t>(CodeLigne(LigneEntree(LstCameras, LstCameras->currentIndex()), 2));
  // An id that is no longer in the camera table is stored as 0, meaning no camera.
  CameraPreset = IndexCamera(id) >= 0 ? id : 0;
  MajEtatSaisie();
}

void TFormDestinataire::LstEcransChange() {
  const auto id =
      static_cast<std::uint32_t>(CodeLigne(LigneEntree(LstEcrans, LstEcrans->currentIndex()), 2));
  EcranMonitoring = IndexEcran(id) >= 0 ? id : 0;
  MajEtatSaisie();
}

void TFormDestinataire::RbStableClick() {
  ActiveDureeSortie();
  MajEtatSaisie();
}

void TFormDestinataire::RbImpulsionClick() {
  ActiveDureeSortie();
  MajEtatSaisie();
}

// Compares every stored field with the record, so typing a value back to what it was hides the
// buttons again. A field added to Stocke has to be added here too, or a change to it alone would
// never offer OK.
void TFormDestinataire::MajEtatSaisie() {
  if (!Saisie()) return;
  bool modifie = false;
  if (IndexDestinataireCourant >= 0 &&
      IndexDestinataireCourant < TableDestinataires.NbDestinataires) {
    const TParamDestinataire& d = TableDestinataires.ParamDestinataires[IndexDestinataireCourant];
    if (Texte(EditLibelle) != FieldText(d.Libelle)) {
      // Stays set even if the old label is typed back, until the next ChargeSaisie; ValideSaisie
      // uses it to decide on sorting.
      LibelleModifie = 1;
      modifie = true;
    }
    modifie =
        modifie || Texte(EditEmail) != FieldText(d.Email) ||
        Texte(EditTel) != FieldText(d.Telephone) || Texte(EditIpNotif) != FieldText(d.IpNotif) ||
        Texte(EditMsgNotif) != FieldText(d.MsgNotif) || SpinPortNotif->value() != d.PortNotif ||
        SpinDureeIo->value() != d.DureeSortie || SpinDureePreset->value() != d.DureePreset ||
        LstProtocoleNotif->currentIndex() != d.ProtocoleNotif ||
        LstEtatIo->currentIndex() != d.EtatSortie || LstPresets->currentIndex() != d.NoPreset ||
        RbStable->isChecked() != (d.SortieStable == 1) || PeriphSortie != d.PeriphSortie ||
        NoSortie != d.NoSortie || CameraPreset != d.CameraPreset ||
        EcranMonitoring != d.EcranMonitoring;
  }
  Modifie = modifie ? 1 : 0;
  MontreBoutons(modifie);
}

// Trims the label, then refuses it if another recipient has it or if it is empty. A single message
// is shown, the duplicate one first, and the caller stores nothing on false.
bool TFormDestinataire::VerifieSaisie() {
  const std::string libelle = plat::text::Trim(Texte(EditLibelle));
  // Writing the trimmed text back fires textChanged, so MajEtatSaisie runs again from inside this
  // check.
  if (libelle != Texte(EditLibelle)) EditLibelle->setText(ToQString(libelle));
  std::string texte;
  const int nb = Borne(TableDestinataires.NbDestinataires, kNbMaxDestinataires);
  for (int i = 0; i < nb && texte.empty(); ++i) {
    // Without this the record would match its own unchanged label and could not be stored.
    if (i == IndexDestinataireCourant) continue;
    // The comparison ignores the case of ASCII letters, so "Accueil" and "ACCUEIL" count as the
    // same label. The loop stops at the first match, once texte is filled.
    if (plat::text::CompareAsciiFold(FieldText(TableDestinataires.ParamDestinataires[i].Libelle),
                                     libelle) == 0) {
      texte = MessagePage(45) + "\r\n\r\n" + MessagePage(47);
    }
  }
  if (texte.empty() && libelle.empty()) {
    texte = MessagePage(38) + "\r\n\r\n" + Texte(LabelLibelle) + "\r\n";
  }
  if (texte.empty()) return true;
  plat::dialogs::ShowMessage(texte, MessagePage(17), plat::dialogs::MB_OK);
  return false;
}

// Returns true when the caller may go on: nothing to store, changes given up or record written.
// The label is checked before the question, so with bDemande an invalid label returns false
// without the installer being asked.
bool TFormDestinataire::ValideSaisie(bool bDemande) {
  if (Modifie == 0) return true;
  if (!VerifieSaisie()) return false;
  if (bDemande && !ConfirmeOuiNon(MessagePage(33).c_str(), MessagePage(32).c_str())) {
    // The record is untouched here, so clearing the flag is enough to give up the changes.
    Modifie = 0;
    return true;
  }
  bool resultat = true;
  try {
    resultat = Stocke();
  } catch (const std::exception&) {
    // An exception and a false from Stocke end in the same error message.
    resultat = false;
  }
  if (!resultat) {
    plat::dialogs::ShowMessage(MessagePage(21), MessagePage(17), plat::dialogs::MB_OK);
  }
  if (LibelleModifie != 0) {
    // The table is sorted by label: the record is found again by its id.
    TriDestinataires();
    ChargeSaisie();
    if (FormReglage != nullptr) ArbreReglage(FormReglage)->TimerArbre->start();
  }
  ConfigModifiee = true;
  return resultat;
}

// Copies the controls into the record in memory and returns false, with nothing written, when no
// recipient is loaded. The label lands in the table unsorted; ValideSaisie sorts afterwards.
bool TFormDestinataire::Stocke() {
  if (IndexDestinataireCourant < 0 ||
      IndexDestinataireCourant >= TableDestinataires.NbDestinataires)
    return false;
  TParamDestinataire& d = TableDestinataires.ParamDestinataires[IndexDestinataireCourant];
  CopyField(d.Libelle, Texte(EditLibelle), 20);
  CopyField(d.Email, Texte(EditEmail), 100);
  CopyField(d.Telephone, Texte(EditTel), 50);
  CopyField(d.IpNotif, Texte(EditIpNotif), 39);
  d.PortNotif = SpinPortNotif->value();
  d.ProtocoleNotif = LstProtocoleNotif->currentIndex();
  CopyField(d.MsgNotif, Texte(EditMsgNotif), 100);
  // Taken from the member rather than the list, which may show the no-choice line for a code it
  // does not carry. The camera and the screen below follow the same rule.
  d.PeriphSortie = PeriphSortie;
  d.NoSortie = NoSortie;
  d.SortieStable = RbStable->isChecked() ? 1 : 0;
  d.EtatSortie = LstEtatIo->currentIndex();
  d.DureeSortie = SpinDureeIo->value();
  d.CameraPreset = CameraPreset;
  d.NoPreset = LstPresets->currentIndex();
  d.DureePreset = SpinDureePreset->value();
  d.EcranMonitoring = EcranMonitoring;
  return true;
}

void TFormDestinataire::ButtonOkClick() {
  // Takes the focus from the field being edited, so that a spin box interprets a half-typed number
  // before its value is read.
  setFocus();
  if (ValideSaisie(false) && FormReglage != nullptr) FormReglage->SauveTempo();
  // When the label has not changed, ValideSaisie leaves Modifie as it was; this comparison finds
  // the record equal to the controls and hides the buttons.
  MajEtatSaisie();
}

void TFormDestinataire::ButtonCancelClick() {
  // Giving up the changes means loading the record again, which also restores the output, camera
  // and screen codes held in the members.
  if (ConfirmeOuiNon(MessagePage(29).c_str(), MessagePage(7).c_str())) ChargeSaisie();
}
