/*
 * Edits one alarm transmitter's record on four tabs: general, mail, SMS and phone-alarm box. The
 * constructor builds the controls and connects their changes to MajEtatSaisie, and
 * InitialiseControles sets limits and fills the lists. ChargeSaisie copies the record into the
 * controls, MajEtatSaisie compares the two field by field, and ValideSaisie checks the mail
 * fields, then has Stocke write the record. A field therefore appears in all three of
 * ChargeSaisie, MajEtatSaisie and Stocke, with matching conversions. The two device choices are
 * kept as pairs of members, not read back from their lists.
 */
#include "settings/pages/transmission_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>
#include <utility>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/records/device.h"
#include "suite/records/record_file.h"
#include "suite/records/transmitter.h"
#include "suite/skins.h"
#include "suite/text_helpers.h"
#include "suite/traces.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/test_mail_dialog.h"
#include "settings/window/pickers.h"
#include "settings/window/reglage.h"

using namespace pages_alarmes;
using plat::text::CopyField;
using plat::text::FieldText;
using plat::text::Format;
using plat::text::ToQString;

namespace {

// Caption of the "no device" entry that InitialiseControles puts at the top of both device lists.
constexpr int kLibelleAucunTransmission = 10;
// The file picker opens at these offsets from the main window.
constexpr int kDecalagePickerXTransmission = 600;
constexpr int kDecalagePickerYTransmission = 140;

// Literals are cut after an escape when the next letter is a to f, which would otherwise be read
// as part of the hexadecimal number, as in "D\xE9" "faut". The ids are not in ascending order.
constexpr TTexteDefaut kLibellesTransmission[] = {
    {10, "Aucun"},
    {17, "Transmission des alarmes"},
    {32, "Adresse IP bo\xEEtier"},
    {62, "Ferm\xE9"},
    {63, "Ouvert"},
    {73,
     "Dur\xE9"
     "e"},
    {89, "Identifiant"},
    {90, "Mot de passe"},
    {98, "Ok"},
    {115,
     "D\xE9"
     "faut vid\xE9o"},
    {116, "Alarme vid\xE9o"},
    {156, "Serveur Smtp"},
    {160, "D\xE9lai entre alarmes"},
    {238, "Annuler"},
    {292,
     "Entr\xE9"
     "e"},
    {317,
     "Port \xE9"
     "coute P\xE9riph\xE9rique"},
    {318,
     "Nom exp\xE9"
     "diteur"},
    {319,
     "Adresse exp\xE9"
     "diteur"},
    {320, "Adresse de repli"},
    {321, "Port S\xE9rie"},
    {322, "Commande"},
    {323,
     "Dur\xE9"
     "e des appels"},
    {324,
     "Touche pour d\xE9"
     "croch\xE9"},
    {325, "Acquittement / Code"},
    {326, "Tentatives d'acquit."},
    {327, "Arr\xEAt au 1er acquit"},
    {328, "R\xE9it\xE9ration (si pas d'acquit)"},
    {329,
     "Pr\xE9"
     "fixe sortant"},
    {330, "R\xE9p\xE9titions msg alarme"},
    {331, "fois"},
    {332,
     "Msg d'invite d\xE9"
     "croch\xE9"},
    {333, "Msg d'invite d'acquit"},
    {334,
     "Msg d'\xE9"
     "chec d'acquit"},
    {335, "Msg acquit OK"},
    {336, "Msg pas d'acquit"},
    {338, "Stable"},
    {339, "Impulsionnelle"},
    {344, "Inhibition des alarmes"},
    {345, "Etat d'inhibition"},
    {148, "G\xE9n\xE9ral"},
    {149, "Messagerie"},
    {153, "Sms"},
    {157, "T\xE9l\xE9-alarme"},
    {158, "mn"},
    {159, "min"},
    {176, "Chien de garde (CDG : t\xE9moin de bon fonctionnement)"},
    {177, "P\xE9riph\xE9rique / Sortie"},
    {178, "CDG si au moins une cam\xE9ra en d\xE9" "faut (sur la totalit\xE9)"},
    {179, "Envoie journalier de mail"},
    {180, "\xE0"},
    {181, "H"},
    {183, "Inactivit\xE9"},
    {184, "Pas de d\xE9tection pendant"},
    {185, "secondes"},
};

// A separate numbering from the labels: label 17 is the page's title, while message 17 is
// "Erreur".
constexpr TTexteDefaut kMessagesTransmission[] = {
    {7, "Annuler"},
    {16, "Erreur de lecture des param\xE8tres"},
    {17, "Erreur"},
    {21, "Erreur pendant l'enregistrement des param\xE8tres"},
    {29, "Abandonner les modifications ?"},
    {32, "Modifications"},
    {33, "Enregistrer les modifications ?"},
};

// Kept for the program's lifetime, since its address is both registered by the constructor and
// returned by TextesPageEnvoiAlarmeGene.
constexpr TTextesPage kTextesTransmission =
    TextesPage("transmission", kLibellesTransmission, kMessagesTransmission);

using page_ui::Borne;

// The page is created without a parent; addTab gives it to the tab widget, which then owns it.
QWidget* Onglet(QTabWidget* onglets, const char* nom, const char* titre) {
  auto* w = new QWidget;
  w->setObjectName(nom);
  onglets->addTab(w, ToQString(titre));
  return w;
}

// Returns a layout with no parent, which the caller must add to another layout to have it owned
// and shown. Column 1, the one of the input controls, takes the spare width; the mail and SMS tabs
// move that stretch to an empty column 2 so that their fields keep their own width.
QGridLayout* Grille() {
  auto* g = new QGridLayout;
  g->setHorizontalSpacing(8);
  g->setVerticalSpacing(6);
  g->setColumnStretch(1, 1);
  return g;
}

// "%02d" of a stored 16-bit value.
QString Deux(std::int32_t valeur) {
  // Pads to two digits without cutting: 7 gives "07" and 1234 stays "1234", which is why the
  // inactivity time can use it too.
  return ToQString(Format("%02d", static_cast<int>(valeur)));
}

}  // namespace

const TTextesPage* TextesPageEnvoiAlarmeGene() {
  return &kTextesTransmission;
}

TFormEnvoiAlarmeGene::TFormEnvoiAlarmeGene(QWidget* owner, TOuvreEnregistreurSon ecouteMessage)
    : TPageAlarmes(owner, "FormEnvoiAlarmeGene", "Transmission des alarmes"),
      ecouteMessage_(std::move(ecouteMessage)) {
  // Registered before any caption of this page is asked for. PanelSaisie, used just below, already
  // exists: the base class constructor has run.
  EnregistreTextesPage(&kTextesTransmission);
  auto* racine = new QVBoxLayout(PanelSaisie);
  racine->setContentsMargins(8, 8, 8, 8);
  PageControl = new QTabWidget(PanelSaisie);
  PageControl->setObjectName("PageControl");
  racine->addWidget(PageControl);

  // Builds a row for a message file: a read-only edit and a "..." button, both stored through the
  // pointers received. The user can change the name only through the picker, and the edit still
  // emits textChanged when the picker's result is set.
  auto msg = [](QWidget* q, const char* nomEdit, const char* nomBouton, QLineEdit** edit,
                TQSBouton** bouton) {
    *edit = NouvelEdit(q, nomEdit, 0);
    (*edit)->setReadOnly(true);
    *bouton = NouveauBouton(q, nomBouton, "...", 26, 22);
    return Ligne(q, {*edit, *bouton});
  };
  // Puts a control and its unit label on one row.
  auto unite = [](QWidget* q, QWidget* controle, QLabel* label) {
    return Ligne(q, {controle, label}, false);
  };

  // --- General ---
  TabGeneral = Onglet(PageControl, "TabGeneral", "G\xE9n\xE9ral");
  {
    QWidget* q = TabGeneral;
    auto* colonne = new QVBoxLayout(q);
    colonne->setContentsMargins(10, 10, 10, 10);
    colonne->setSpacing(8);
    auto* haut = new QHBoxLayout;
    haut->setSpacing(14);
    QGridLayout* g = Grille();
    LabelDelaiAlarmesMn = NouveauLabel(q, "LabelDelaiAlarmesMn", "D\xE9lai entre alarmes");
    SpinDelaiAlarmesMn = NouveauSpinEdit(q, "SpinDelaiAlarmesMn", 1, 1440, kLargeurSpinAlarmes);
    LabelDelaiUnite = NouveauLabel(q, "LabelDelaiUnite", "mn");
    AjouteLigne(g, LabelDelaiAlarmesMn, unite(q, SpinDelaiAlarmesMn, LabelDelaiUnite));
    LabelAlarmeIoPort = NouveauLabel(q, "LabelAlarmeIoPort",
                                     "Port \xE9"
                                     "coute P\xE9riph\xE9rique");
    SpinAlarmeIoPort = NouveauSpinEdit(q, "SpinAlarmeIoPort", 1, 65535, kLargeurSpinAlarmes);
    AjouteLigne(g, LabelAlarmeIoPort, Ligne(q, {SpinAlarmeIoPort}, false));
    QGridLayout* g2 = Grille();
    LabelMsgAudioAlarme = NouveauLabel(q, "LabelMsgAudioAlarme", "Alarme vid\xE9o");
    AjouteLigne(
        g2, LabelMsgAudioAlarme,
        msg(q, "EditMsgAudioAlarme", "BtnMsgAudioAlarme", &EditMsgAudioAlarme, &BtnMsgAudioAlarme));
    LabelMsgAudioDefaut = NouveauLabel(q, "LabelMsgAudioDefaut",
                                       "D\xE9"
                                       "faut vid\xE9o");
    AjouteLigne(
        g2, LabelMsgAudioDefaut,
        msg(q, "EditMsgAudioDefaut", "BtnMsgAudioDefaut", &EditMsgAudioDefaut, &BtnMsgAudioDefaut));
    // g is added to its parent layout here, before the variable is used again for the grids of the
    // panels below.
    haut->addLayout(g, 1);
    haut->addLayout(g2, 1);
    colonne->addLayout(haut);

    // The call receives &g and leaves in it the panel's own grid, so the AjouteLigne calls that
    // follow fill this panel and no longer the top of the tab. The watchdog and inactivity panels
    // work the same way.
    PanelInhibition = NouveauSousPanel(q, "PanelInhibition", "LabelInhibition",
                                       "Inhibition des alarmes", &LabelInhibition, &g);
    {
      QWidget* r = PanelInhibition;
      LabelPeriphsInhib = NouveauLabel(r, "LabelPeriphsInhib",
                                       "P\xE9riph\xE9rique / Entr\xE9"
                                       "e");
      // Left empty here; InitialiseControles fills it from the device table.
      LstPeriphs = NouvelleListe(r, "LstPeriphs", 30, kVisiblesListeAlarmes);
      AjouteLigne(g, LabelPeriphsInhib, Ligne(r, {LstPeriphs}, false));
      LabelEtatInhib = NouveauLabel(r, "LabelEtatInhib", "Etat d'inhibition");
      LstEtatInhibIo = NouvelleListe(r, "LstEtatInhibIo", 10, kVisiblesListeAlarmes);
      // Qt makes radio buttons with the same parent exclude each other, so checking one releases
      // the other.
      RbInhibStable = NouveauRadio(r, "RbInhibStable", "Stable");
      RbInhibImpulsion = NouveauRadio(r, "RbInhibImpulsion", "Impulsionnelle");
      AjouteLigne(g, LabelEtatInhib,
                  Ligne(r, {LstEtatInhibIo, RbInhibStable, RbInhibImpulsion}, false));
      LabelDureeInhib = NouveauLabel(r, "LabelDureeInhib",
                                     "Dur\xE9"
                                     "e inhibition");
      SpinDureeInhib = NouveauSpinEdit(r, "SpinDureeInhib", 1, 1440, kLargeurSpinAlarmes);
      LabelDureeInhibUnite = NouveauLabel(r, "LabelDureeInhibUnite", "min");
      AjouteLigne(g, LabelDureeInhib, unite(r, SpinDureeInhib, LabelDureeInhibUnite));
    }
    colonne->addWidget(PanelInhibition);

    PanelWD =
        NouveauSousPanel(q, "PanelWD", "LabelWD",
                         "Chien de garde (CDG : t\xE9moin de bon fonctionnement)", &LabelWD, &g);
    {
      QWidget* r = PanelWD;
      LabelPeriphsWD = NouveauLabel(r, "LabelPeriphsWD", "P\xE9riph\xE9rique / Sortie");
      LstPeriphsWD = NouvelleListe(r, "LstPeriphsWD", 30, kVisiblesListeAlarmes);
      AjouteLigne(g, LabelPeriphsWD, Ligne(r, {LstPeriphsWD}, false));
      cbWDDefCamera = NouvelleCase(r, "cbWDDefCamera",
                                   "CDG si au moins une cam\xE9ra en d\xE9"
                                   "faut (sur la totalit\xE9)");
      // A null label leaves the row without a caption, for controls that carry their own text.
      AjouteLigne(g, nullptr, cbWDDefCamera);
      cbEnvoiMailSiOK = NouvelleCase(r, "cbEnvoiMailSiOK", "Envoie journalier de mail");
      LabelHeureA = NouveauLabel(r, "LabelHeureA", "\xE0");
      EditHeureMail = NouvelEdit(r, "EditHeureMail", 2);
      EditHeureMail->setFixedWidth(30);
      LabelHeureH = NouveauLabel(r, "LabelHeureH", "H");
      EditMinuteMail = NouvelEdit(r, "EditMinuteMail", 2);
      EditMinuteMail->setFixedWidth(30);
      LabelAdresseA = NouveauLabel(r, "LabelAdresseA", "\xE0");
      EditAdresseMailOK = NouvelEdit(r, "EditAdresseMailOK", 100);
      EditAdresseMailOK->setMinimumWidth(200);
      AjouteLigne(g, nullptr,
                  Ligne(r,
                        {cbEnvoiMailSiOK, LabelHeureA, EditHeureMail, LabelHeureH, EditMinuteMail,
                         LabelAdresseA, EditAdresseMailOK},
                        false));
    }
    colonne->addWidget(PanelWD);

    PanelInactivite = NouveauSousPanel(q, "PanelInactivite", "LabelInactivite", "Inactivit\xE9",
                                       &LabelInactivite, &g);
    {
      QWidget* r = PanelInactivite;
      LabelInactivitePendant =
          NouveauLabel(r, "LabelInactivitePendant", "Pas de d\xE9tection pendant");
      EditTempsInactivite = NouvelEdit(r, "EditTempsInactivite", 4);
      EditTempsInactivite->setFixedWidth(50);
      LabelInactiviteSecondes = NouveauLabel(r, "LabelInactiviteSecondes", "secondes");
      AjouteLigne(
          g, nullptr,
          Ligne(r, {LabelInactivitePendant, EditTempsInactivite, LabelInactiviteSecondes}, false));
    }
    colonne->addWidget(PanelInactivite);
    colonne->addStretch(1);
  }

  // --- Mail ---
  TabMessagerie = Onglet(PageControl, "TabMessagerie", "Messagerie");
  {
    QWidget* q = TabMessagerie;
    auto* colonne = new QVBoxLayout(q);
    colonne->setContentsMargins(10, 10, 10, 10);
    QGridLayout* g = Grille();
    // Each row gives the members to fill, the object names, the caption and the longest text. The
    // lengths are repeated in InitialiseControles and in the CopyField calls of Stocke: 40 for
    // server, login and password, 50 for the other three. Changing one means changing all three
    // places, or a typed text could be cut when stored and then differ from its record.
    struct {
      QLabel** label;
      const char* nomLabel;
      const char* texte;
      QLineEdit** edit;
      const char* nomEdit;
      int longueur;
    } const lignes[] = {
        {&LabelSmtpServeur, "LabelSmtpServeur", "Serveur Smtp", &EditSmtpServeur, "EditSmtpServeur",
         40},
        {&LabelSmtpLogin, "LabelSmtpLogin", "Identifiant", &EditSmtpLogin, "EditSmtpLogin", 40},
        {&LabelSmtpPassword, "LabelSmtpPassword", "Mot de passe", &EditSmtpPassword,
         "EditSmtpPassword", 40},
        {&LabelSmtpExpeNom, "LabelSmtpExpeNom",
         "Nom exp\xE9"
         "diteur",
         &EditSmtpExpeNom, "EditSmtpExpeNom", 50},
        {&LabelSmtpExpeEmail, "LabelSmtpExpeEmail",
         "Adresse exp\xE9"
         "diteur",
         &EditSmtpExpeEmail, "EditSmtpExpeEmail", 50},
        {&LabelSmtpRepliEmail, "LabelSmtpRepliEmail", "Adresse de repli", &EditSmtpRepliEmail,
         "EditSmtpRepliEmail", 50},
    };
    for (const auto& l : lignes) {
      *l.label = NouveauLabel(q, l.nomLabel, l.texte);
      *l.edit = NouvelEdit(q, l.nomEdit, l.longueur);
      (*l.edit)->setFixedWidth(360);
      AjouteLigne(g, *l.label, *l.edit);
    }
    // Only the display is masked: text() still returns the typed characters, which the comparison,
    // the storing and the test mail use.
    EditSmtpPassword->setEchoMode(QLineEdit::Password);
    g->setColumnStretch(1, 0);
    g->setColumnStretch(2, 1);
    BoutonTestMail = NouveauBouton(q, "BoutonTestMail", "Test Mails", 110, 25);
    AjouteLigne(g, nullptr, Ligne(q, {BoutonTestMail}, false));
    colonne->addLayout(g);
    colonne->addStretch(1);
  }

  // --- SMS ---
  TabSms = Onglet(PageControl, "TabSms", "Sms");
  {
    QWidget* q = TabSms;
    auto* colonne = new QVBoxLayout(q);
    colonne->setContentsMargins(10, 10, 10, 10);
    QGridLayout* g = Grille();
    g->setColumnStretch(1, 0);
    g->setColumnStretch(2, 1);
    LabelSmsModemPort = NouveauLabel(q, "LabelSmsModemPort", "Port S\xE9rie");
    lstSmsModemPort = NouvelleListe(q, "lstSmsModemPort", 8, kVisiblesListeAlarmes);
    AjouteLigne(g, LabelSmsModemPort, Ligne(q, {lstSmsModemPort}, false));
    // Object names and captions count from 1 while the arrays count from 0: index 0 is
    // "EditSmsModemInit1" and "Commande 1". The temporary strings behind c_str() live until the
    // end of each call's full expression.
    for (int i = 0; i < 5; ++i) {
      LabelSmsModemInit[i] = NouveauLabel(q, Format("LabelSmsModemInit%d", i + 1).c_str(),
                                          Format("Commande %d", i + 1).c_str());
      EditSmsModemInit[i] = NouvelEdit(q, Format("EditSmsModemInit%d", i + 1).c_str(), 20);
      EditSmsModemInit[i]->setFixedWidth(220);
      AjouteLigne(g, LabelSmsModemInit[i], EditSmsModemInit[i]);
    }
    colonne->addLayout(g);
    colonne->addStretch(1);
  }

  // --- Phone-alarm box ---
  TabTeleAlarme = Onglet(PageControl, "TabTeleAlarme", "T\xE9l\xE9-alarme");
  {
    QWidget* q = TabTeleAlarme;
    auto* colonnes = new QHBoxLayout(q);
    colonnes->setContentsMargins(10, 10, 10, 10);
    colonnes->setSpacing(14);
    QGridLayout* g = Grille();
    LabelTelAdresseIpBoitier = NouveauLabel(q, "LabelTelAdresseIpBoitier", "Adresse IP bo\xEEtier");
    EditTelAdresseIpBoitier = NouvelEdit(q, "EditTelAdresseIpBoitier", 15);
    EditTelAdresseIpBoitier->setFixedWidth(120);
    // The key filter works on characters and not on the address as a whole: digits and points are
    // accepted, in whatever arrangement.
    FiltreTouches(EditTelAdresseIpBoitier, TFiltreTouches::ChiffresPoint);
    AjouteLigne(g, LabelTelAdresseIpBoitier, Ligne(q, {EditTelAdresseIpBoitier}, false));
    LabelTelPrefixeSortant = NouveauLabel(q, "LabelTelPrefixeSortant",
                                          "Pr\xE9"
                                          "fixe sortant");
    EditTelPrefixeSortant = NouvelEdit(q, "EditTelPrefixeSortant", 10);
    EditTelPrefixeSortant->setFixedWidth(120);
    FiltreTouches(EditTelPrefixeSortant, TFiltreTouches::ChiffresPointEtoileDiese);
    AjouteLigne(g, LabelTelPrefixeSortant, Ligne(q, {EditTelPrefixeSortant}, false));
    LabelTelDureeAppelSec = NouveauLabel(q, "LabelTelDureeAppelSec",
                                         "Dur\xE9"
                                         "e des appels");
    SpinTelDureeAppelSec = NouveauSpinEdit(q, "SpinTelDureeAppelSec", 1, 300, kLargeurSpinAlarmes);
    LabelTelDureeAppelUnite = NouveauLabel(q, "LabelTelDureeAppelUnite", "s");
    AjouteLigne(g, LabelTelDureeAppelSec, unite(q, SpinTelDureeAppelSec, LabelTelDureeAppelUnite));
    LabelTelRepetitions = NouveauLabel(q, "LabelTelRepetitions", "R\xE9p\xE9titions msg alarme");
    // Zero is allowed here and for the reiterations, whereas the number of acknowledgement
    // attempts starts at 1.
    SpinTelRepetitions = NouveauSpinEdit(q, "SpinTelRepetitions", 0, 9, kLargeurSpinAlarmes);
    LabelTelRepetitionsFois = NouveauLabel(q, "LabelTelRepetitionsFois", "fois");
    AjouteLigne(g, LabelTelRepetitions, unite(q, SpinTelRepetitions, LabelTelRepetitionsFois));
    LabelTelDecrocheTouche = NouveauLabel(q, "LabelTelDecrocheTouche",
                                          "Touche pour d\xE9"
                                          "croch\xE9");
    EditTelDecrocheTouche = NouvelEdit(q, "EditTelDecrocheTouche", 1);
    EditTelDecrocheTouche->setFixedWidth(30);
    FiltreTouches(EditTelDecrocheTouche, TFiltreTouches::ChiffresPointEtoileDiese);
    AjouteLigne(g, LabelTelDecrocheTouche, Ligne(q, {EditTelDecrocheTouche}, false));
    LabelTelDecrocheMsgInvite = NouveauLabel(q, "LabelTelDecrocheMsgInvite",
                                             "Msg d'invite d\xE9"
                                             "croch\xE9");
    AjouteLigne(g, LabelTelDecrocheMsgInvite,
                msg(q, "EditTelDecrocheMsgInvite", "BtnDecrocheMsgInvite",
                    &EditTelDecrocheMsgInvite, &BtnDecrocheMsgInvite));
    auto* gauche = new QVBoxLayout;
    gauche->addLayout(g);
    gauche->addStretch(1);
    colonnes->addLayout(gauche, 1);

    // The left column has already been added to the layout, so g can be reused for the right one.
    g = Grille();
    // The check box stands where the other rows have their label, so the code's edit has no
    // caption of its own.
    cbTelAcquitFlag = NouvelleCase(q, "cbTelAcquitFlag", "Acquittement / Code");
    EditTelAcquitCode = NouvelEdit(q, "EditTelAcquitCode", 10);
    EditTelAcquitCode->setFixedWidth(100);
    FiltreTouches(EditTelAcquitCode, TFiltreTouches::ChiffresPointEtoileDiese);
    AjouteLigne(g, cbTelAcquitFlag, Ligne(q, {EditTelAcquitCode}, false));
    LabelTelAcquitMsgInvite = NouveauLabel(q, "LabelTelAcquitMsgInvite", "Msg d'invite d'acquit");
    AjouteLigne(g, LabelTelAcquitMsgInvite,
                msg(q, "EditTelAcquitMsgInvite", "BtnAcquitMsgInvite", &EditTelAcquitMsgInvite,
                    &BtnAcquitMsgInvite));
    LabelTelAcquitEssais = NouveauLabel(q, "LabelTelAcquitEssais", "Tentatives d'acquit.");
    SpinTelAcquitEssais = NouveauSpinEdit(q, "SpinTelAcquitEssais", 1, 9, kLargeurSpinAlarmes);
    LabelTelAcquitEssaisFois = NouveauLabel(q, "LabelTelAcquitEssaisFois", "fois");
    AjouteLigne(g, LabelTelAcquitEssais, unite(q, SpinTelAcquitEssais, LabelTelAcquitEssaisFois));
    LabelTelAcquitMsgEchec = NouveauLabel(q, "LabelTelAcquitMsgEchec",
                                          "Msg d'\xE9"
                                          "chec d'acquit");
    AjouteLigne(g, LabelTelAcquitMsgEchec,
                msg(q, "EditTelAcquitMsgEchec", "BtnAcquitMsgEchec", &EditTelAcquitMsgEchec,
                    &BtnAcquitMsgEchec));
    cbTelAcquitArretSiUn = NouvelleCase(q, "cbTelAcquitArretSiUn", "Arr\xEAt au 1er acquit");
    AjouteLigne(g, nullptr, cbTelAcquitArretSiUn);
    LabelTelAcquitMsgOk = NouveauLabel(q, "LabelTelAcquitMsgOk", "Msg acquit OK");
    AjouteLigne(
        g, LabelTelAcquitMsgOk,
        msg(q, "EditTelAcquitMsgOk", "BtnAcquitMsgOk", &EditTelAcquitMsgOk, &BtnAcquitMsgOk));
    LabelTelAcquitReiterations =
        NouveauLabel(q, "LabelTelAcquitReiterations", "R\xE9it\xE9ration (si pas d'acquit)");
    SpinTelAcquitReiterations =
        NouveauSpinEdit(q, "SpinTelAcquitReiterations", 0, 10, kLargeurSpinAlarmes);
    LabelTelAcquitReiterationsFois = NouveauLabel(q, "LabelTelAcquitReiterationsFois", "fois");
    AjouteLigne(g, LabelTelAcquitReiterations,
                unite(q, SpinTelAcquitReiterations, LabelTelAcquitReiterationsFois));
    LabelTelAcquitMsgNeant = NouveauLabel(q, "LabelTelAcquitMsgNeant", "Msg pas d'acquit");
    AjouteLigne(g, LabelTelAcquitMsgNeant,
                msg(q, "EditTelAcquitMsgNeant", "BtnAcquitMsgNeant", &EditTelAcquitMsgNeant,
                    &BtnAcquitMsgNeant));
    auto* droite = new QVBoxLayout;
    droite->addLayout(g);
    droite->addStretch(1);
    colonnes->addLayout(droite, 1);
  }

  // --- Events ---
  auto maj = [this] { MajEtatSaisie(); };
  // The searches rely on the controls already existing: one created after this point would not be
  // connected and its changes would go unseen.
  for (QLineEdit* e : findChildren<QLineEdit*>()) {
    // The spin edits' own line edits report through their spin.
    if (qobject_cast<QSpinBox*>(e->parentWidget()) != nullptr) continue;
    // textChanged is also emitted by setText, so loading a record triggers it; MajEtatSaisie has
    // its Saisie() test for that.
    connect(e, &QLineEdit::textChanged, this, maj);
  }
  for (QSpinBox* s : findChildren<QSpinBox*>()) connect(s, &QSpinBox::valueChanged, this, maj);
  for (QCheckBox* c : findChildren<QCheckBox*>()) connect(c, &QCheckBox::toggled, this, maj);
  for (QRadioButton* r : {RbInhibStable, RbInhibImpulsion}) {
    // A switch from one radio button to the other toggles both, so maj runs twice; it only
    // recomputes, so the second run does no harm.
    connect(r, &QRadioButton::toggled, this, maj);
  }
  // These two lists are read by their current index, unlike the device lists, so any change of
  // index matters, including one made by the program.
  for (QComboBox* c : {LstEtatInhibIo, lstSmsModemPort}) {
    connect(c, &QComboBox::currentIndexChanged, this, maj);
  }
  // The device lists act on the installer's choice only: a stored pair that no entry carries
  // stays as it is until another entry is chosen.
  connect(LstPeriphs, &QComboBox::activated, this, [this] { LstPeriphsChange(); });
  // activated is not emitted by setCurrentIndex, so selecting an entry while loading does not
  // replace the stored pair.
  connect(LstPeriphsWD, &QComboBox::activated, this, [this] { LstPeriphsWDChange(); });
  for (TQSBouton* b : {BtnMsgAudioAlarme, BtnMsgAudioDefaut, BtnDecrocheMsgInvite,
                       BtnAcquitMsgInvite, BtnAcquitMsgEchec, BtnAcquitMsgOk, BtnAcquitMsgNeant}) {
    // One handler serves all the message buttons. The button is captured by value, so each closure
    // keeps its own, and EditDuBouton turns it into the edit to fill.
    b->OnClick = [this, b](QWidget*) { BtnDecrocheMsgInviteClick(b); };
  }
  BoutonTestMail->OnClick = [this](QWidget*) { BoutonTestMailClick(); };
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
}

void TFormEnvoiAlarmeGene::FormCreate() {
  // The input panel is disabled while limits and lists are being set, before any record is shown.
  PanelFenetreSaisie->setEnabled(false);
  InitialiseControles();
  AppliqueSkinFormulaireOnglets(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons,
                                PanelInhibition);
  // PanelInhibition is the model for the other two panels, so it has to be styled by the call
  // above before being copied; ButtonOk plays the same part for the buttons below.
  CopieStylePanel(PanelInhibition, PanelWD);
  CopieStylePanel(PanelInhibition, PanelInactivite);
  for (TQSBouton* b :
       {BtnMsgAudioAlarme, BtnMsgAudioDefaut, BtnDecrocheMsgInvite, BtnAcquitMsgInvite,
        BtnAcquitMsgEchec, BtnAcquitMsgOk, BtnAcquitMsgNeant, BoutonTestMail}) {
    CopieStyleBouton(ButtonOk, b);
  }
  PanelFenetreSaisie->setEnabled(true);
}

void TFormEnvoiAlarmeGene::InitialiseControles() {
  // The range also limits what loading can show: a stored port 0 is displayed as 1, and
  // MajEtatSaisie then sees 1 against 0 and reports a change.
  SpinAlarmeIoPort->setRange(1, 65535);
  SpinTelAcquitReiterations->setRange(0, 10);
  EditSmtpServeur->setMaxLength(40);
  EditSmtpLogin->setMaxLength(40);
  EditSmtpPassword->setMaxLength(40);
  EditSmtpExpeNom->setMaxLength(50);
  EditSmtpExpeEmail->setMaxLength(50);
  EditSmtpRepliEmail->setMaxLength(50);
  for (QLineEdit* e : EditSmsModemInit) e->setMaxLength(20);
  EditTelAdresseIpBoitier->setMaxLength(15);
  EditTelPrefixeSortant->setMaxLength(10);
  EditTelDecrocheTouche->setMaxLength(1);
  EditTelAcquitCode->setMaxLength(10);
  EditHeureMail->setMaxLength(2);
  EditMinuteMail->setMaxLength(2);
  EditAdresseMailOK->setMaxLength(100);
  EditTempsInactivite->setMaxLength(4);

  // clear() and the first addItem() change the current index of a list, which would call
  // MajEtatSaisie with lists half filled. The blockers last until the end of the method.
  const QSignalBlocker b1(lstSmsModemPort), b2(LstEtatInhibIo), b3(LstPeriphs), b4(LstPeriphsWD);
  lstSmsModemPort->clear();
  // Port n sits at index n - 1. ChargeSaisie subtracts 1 and MajEtatSaisie and Stocke add it back,
  // so the entries must stay consecutive from COM1.
  for (int n = 1; n <= 4; ++n) lstSmsModemPort->addItem(ToQString(Format("COM%d", n)));
  LstEtatInhibIo->clear();
  // The record stores the index itself: 0 is the text of label 63, 1 that of label 62. Changing
  // the order would change the meaning of records already stored.
  LstEtatInhibIo->addItem(ToQString(LibellePage(63)));
  LstEtatInhibIo->addItem(ToQString(LibellePage(62)));

  LstPeriphs->clear();
  LstPeriphsWD->clear();
  const std::string aucun = Format("%-20s", LibellePage(kLibelleAucunTransmission).c_str());
  // The "none" entry carries device 0 and number 1. It has to be first, because IndexPeriphListe
  // falls back on index 0 when it finds no match.
  AjouteLigneCodee(LstPeriphs, LigneCodee(aucun, 0, 1));
  AjouteLigneCodee(LstPeriphsWD, LigneCodee(aucun, 0, 1));
  const std::string entree = LibellePage(292);
  // The count kept in the table is limited to the array's capacity before it is used as a loop
  // bound.
  const int nb = Borne(TablePeripheriques.NbPeripheriques, kNbMaxPeripheriques);
  for (int i = 0; i < nb; ++i) {
    const TParamPeripherique& d = TablePeripheriques.ParamPeripheriques[i];
    const std::string libelle = FieldText(d.Libelle);
    const auto id = static_cast<std::int32_t>(d.IdPeripherique);
    const std::int32_t modele = d.Modele;
    // A device of model 0 gives eight entries in the list, numbered 1 to 8; another model gives
    // one, numbered 1.
    const int nbEntrees = modele == 0 ? 8 : 1;
    for (int n = 1; n <= nbEntrees; ++n) {
      // The visible text is padded so that the commas line up, and the device identifier and input
      // number travel with it as codes. Input 3 of a device called "Porte" shows as "Porte", 15
      // spaces, a comma, the word for input and "  3".
      AjouteLigneCodee(
          LstPeriphs,
          LigneCodee(Format("%-20s, %s %3d", libelle.c_str(), entree.c_str(), n), id, n));
    }
  }
  for (int i = 0; i < nb; ++i) {
    const TParamPeripherique& d = TablePeripheriques.ParamPeripheriques[i];
    const std::int32_t modele = d.Modele;
    // Only models 0 to 3 are offered for the watchdog output; the input list above has no such
    // filter, so a device can be in one list and not in the other.
    if (modele < 0 || modele > 3) continue;
    const std::string libelle = FieldText(d.Libelle);
    const int nbSorties = Borne(d.NbSorties, kNbMaxEntreesPeripherique);
    // A device without outputs adds no entry.
    for (int n = 1; n <= nbSorties; ++n) {
      AjouteLigneCodee(LstPeriphsWD, LigneCodee(Format("%-20s, Sortie %3d", libelle.c_str(), n),
                                                static_cast<std::int32_t>(d.IdPeripherique), n));
    }
  }
}

// Finds the entry whose codes 2 and 3 are this device and number; both must match, since one
// device has several entries. With no match it returns 0, the "none" entry, so the display alone
// cannot tell an unknown device from no device. That is why the pair is kept in members.
int TFormEnvoiAlarmeGene::IndexPeriphListe(std::uint32_t idPeripherique, std::int32_t numero,
                                           const QComboBox* liste) const {
  for (int i = 0; i < liste->count(); ++i) {
    const std::string ligne = LigneEntree(liste, i);
    if (static_cast<std::uint32_t>(CodeLigne(ligne, 2)) == idPeripherique &&
        CodeLigne(ligne, 3) == numero) {
      return i;
    }
  }
  return 0;
}

// Copies the chosen entry's codes into the pair that is compared and stored. activated also comes
// when the entry already shown is picked again, so picking "none" over an unknown device does
// replace the pair, by 0 and 1.
void TFormEnvoiAlarmeGene::LstPeriphsChange() {
  const std::string ligne = LigneEntree(LstPeriphs, LstPeriphs->currentIndex());
  InhibPeriph = static_cast<std::uint32_t>(CodeLigne(ligne, 2));
  InhibEntree = CodeLigne(ligne, 3);
  MajEtatSaisie();
}

// Same handling as LstPeriphsChange, for the watchdog's output.
void TFormEnvoiAlarmeGene::LstPeriphsWDChange() {
  const std::string ligne = LigneEntree(LstPeriphsWD, LstPeriphsWD->currentIndex());
  WDPeriph = static_cast<std::uint32_t>(CodeLigne(ligne, 2));
  WDSortie = CodeLigne(ligne, 3);
  MajEtatSaisie();
}

// Puts the captions of the current language on tabs, labels, boxes and buttons. The texts inside
// the lists are not touched here: they are set when InitialiseControles fills them.
void TFormEnvoiAlarmeGene::AppliqueLangue() {
  AppliqueTextes({
      {TabGeneral, 148},
      {TabMessagerie, 149},
      {TabSms, 153},
      {TabTeleAlarme, 157},
      {LabelDelaiUnite, 158},
      {LabelDureeInhibUnite, 159},
      {LabelWD, 176},
      {LabelPeriphsWD, 177},
      {cbWDDefCamera, 178},
      {cbEnvoiMailSiOK, 179},
      {LabelHeureA, 180},
      {LabelAdresseA, 180},
      {LabelHeureH, 181},
      {LabelInactivite, 183},
      {LabelInactivitePendant, 184},
      {LabelInactiviteSecondes, 185},
  });
  // The title goes through SupprimeAccents before it is used for both the window caption and the
  // page heading.
  const std::string titre = SupprimeAccents(LibellePage(17));
  SetCaption(titre);
  LabelForm->setText(ToQString(titre));
  const std::pair<QWidget*, int> textes[] = {
      {LabelDelaiAlarmesMn, 160},
      {LabelMsgAudioAlarme, 116},
      {LabelMsgAudioDefaut, 115},
      {LabelAlarmeIoPort, 317},
      {LabelSmtpServeur, 156},
      {LabelSmtpLogin, 89},
      {LabelSmtpPassword, 90},
      {LabelSmtpExpeNom, 318},
      {LabelSmtpExpeEmail, 319},
      {LabelSmtpRepliEmail, 320},
      {LabelSmsModemPort, 321},
      {LabelTelAdresseIpBoitier, 32},
      {LabelTelDureeAppelSec, 323},
      {LabelTelDecrocheTouche, 324},
      {cbTelAcquitFlag, 325},
      {LabelTelAcquitEssais, 326},
      {cbTelAcquitArretSiUn, 327},
      {LabelTelAcquitReiterations, 328},
      {LabelTelPrefixeSortant, 329},
      {LabelTelRepetitions, 330},
      {LabelTelRepetitionsFois, 331},
      {LabelTelAcquitEssaisFois, 331},
      {LabelTelAcquitReiterationsFois, 331},
      {LabelTelDecrocheMsgInvite, 332},
      {LabelTelAcquitMsgInvite, 333},
      {LabelTelAcquitMsgEchec, 334},
      {LabelTelAcquitMsgOk, 335},
      {LabelTelAcquitMsgNeant, 336},
      {LabelInhibition, 344},
      {LabelPeriphsInhib, 292},
      {RbInhibStable, 338},
      {RbInhibImpulsion, 339},
      {LabelEtatInhib, 345},
      {LabelDureeInhib, 73},
  };
  // QAbstractButton covers both check boxes and radio buttons. A control that is neither a label
  // nor a button would be passed over without notice, so a new kind of control needs a branch of
  // its own.
  for (const auto& [controle, n] : textes) {
    const QString texte = ToQString(LibellePage(n));
    if (auto* l = qobject_cast<QLabel*>(controle)) {
      l->setText(texte);
    } else if (auto* b = qobject_cast<QAbstractButton*>(controle)) {
      b->setText(texte);
    }
  }
  for (int i = 0; i < 5; ++i) {
    // One translated word serves the five labels, with the number added: the first becomes
    // "Commande 1" in French.
    LabelSmsModemInit[i]->setText(ToQString(LibellePage(322) + " " + std::to_string(i + 1)));
  }
  ButtonOk->SetCaption(LibellePage(98));
  ButtonCancel->SetCaption(LibellePage(238));
}

// --- Protocol --------------------------------------------------------------------------

bool TFormEnvoiAlarmeGene::ChargeSaisie() {
  bool resultat = true;
  // Filling the controls emits their change signals one by one; the panel is disabled for that
  // time and the comparison is made once, at the end.
  PanelFenetreSaisie->setEnabled(false);
  IndexTransmetteurCourant = IndexTransmetteur(static_cast<std::uint32_t>(IdTransmetteur));
  // An index beyond the number of records in use is treated as not found, even if the array has
  // room for it.
  if (IndexTransmetteurCourant >= TableTransmetteurs.NbTransmetteurs) IndexTransmetteurCourant = -1;
  try {
    // A missing record takes the same way out as a failed read: the message is shown and the
    // method returns false, with the controls left as they were.
    if (IndexTransmetteurCourant < 0) throw std::runtime_error("transmission record");
    const TParamTransmetteur& t = TableTransmetteurs.ParamTransmetteurs[IndexTransmetteurCourant];
    SpinDelaiAlarmesMn->setValue(t.DelaiAlarmesMn);
    EditMsgAudioAlarme->setText(ToQString(FieldText(t.MsgAudioAlarme)));
    EditMsgAudioDefaut->setText(ToQString(FieldText(t.MsgAudioDefaut)));
    SpinAlarmeIoPort->setValue(t.AlarmeIoPort);
    const std::int32_t etat = t.InhibEtat;
    // A state that no entry stands for leaves the list blank. With a stored 5 the index is -1,
    // which MajEtatSaisie finds different from 5, so the page shows as modified.
    LstEtatInhibIo->setCurrentIndex(etat >= 0 && etat < LstEtatInhibIo->count() ? etat : -1);
    // Only the value 1 means stable; MajEtatSaisie reduces the stored value in the same way, so
    // another value is not reported as a change.
    if (t.InhibStable == 1) {
      RbInhibStable->setChecked(true);
    } else {
      RbInhibImpulsion->setChecked(true);
    }
    SpinDureeInhib->setValue(t.InhibDuree);
    cbWDDefCamera->setChecked(t.WDDefCamera != 0);
    cbEnvoiMailSiOK->setChecked(t.EnvoiMailSiOK != 0);
    EditHeureMail->setText(Deux(t.HeureMail));
    EditMinuteMail->setText(Deux(t.MinuteMail));
    EditAdresseMailOK->setText(ToQString(FieldText(t.AdresseMailOK)));
    EditTempsInactivite->setText(Deux(t.TempsInactivite));

    EditSmtpServeur->setText(ToQString(FieldText(t.SmtpServeur)));
    EditSmtpLogin->setText(ToQString(FieldText(t.SmtpLogin)));
    EditSmtpPassword->setText(ToQString(FieldText(t.SmtpPassword)));
    EditSmtpExpeNom->setText(ToQString(FieldText(t.SmtpExpeNom)));
    EditSmtpExpeEmail->setText(ToQString(FieldText(t.SmtpExpeEmail)));
    EditSmtpRepliEmail->setText(ToQString(FieldText(t.SmtpRepliEmail)));

    const std::int32_t com = t.SmsModemPort - 1;
    // Port 3 selects index 2. A stored 0 gives -1, a blank list, and reads back as -1 + 1 = 0, so
    // it does not count as a change; a stored 9 also shows blank but reads back as 0 and does.
    lstSmsModemPort->setCurrentIndex(com >= 0 && com < lstSmsModemPort->count() ? com : -1);
    for (int i = 0; i < 5; ++i) {
      EditSmsModemInit[i]->setText(ToQString(FieldText(t.SmsModemInit[i])));
    }

    EditTelAdresseIpBoitier->setText(ToQString(FieldText(t.TelAdresseIpBoitier)));
    EditTelPrefixeSortant->setText(ToQString(FieldText(t.TelPrefixeSortant)));
    SpinTelDureeAppelSec->setValue(t.TelDureeAppelSec);
    SpinTelRepetitions->setValue(t.TelRepetitions);
    const char touche = t.TelDecrocheTouche;
    // The key is a single character in the record, not a string; '\0' stands for no key and is
    // shown as an empty edit.
    EditTelDecrocheTouche->setText(touche != '\0' ? ToQString(std::string(1, touche)) : QString());
    EditTelDecrocheMsgInvite->setText(ToQString(FieldText(t.TelDecrocheMsgInvite)));
    cbTelAcquitFlag->setChecked(t.TelAcquitFlag != 0);
    EditTelAcquitCode->setText(ToQString(FieldText(t.TelAcquitCode)));
    EditTelAcquitMsgInvite->setText(ToQString(FieldText(t.TelAcquitMsgInvite)));
    SpinTelAcquitEssais->setValue(t.TelAcquitEssais);
    EditTelAcquitMsgEchec->setText(ToQString(FieldText(t.TelAcquitMsgEchec)));
    cbTelAcquitArretSiUn->setChecked(t.TelAcquitArretSiUn != 0);
    EditTelAcquitMsgOk->setText(ToQString(FieldText(t.TelAcquitMsgOk)));
    SpinTelAcquitReiterations->setValue(t.TelAcquitReiterations);
    EditTelAcquitMsgNeant->setText(ToQString(FieldText(t.TelAcquitMsgNeant)));

    InhibPeriph = t.InhibPeriph;
    InhibEntree = t.InhibEntree;
    // The pair is set first and the list only follows it. If no entry matches, the list shows
    // "none" while the members keep the stored device, so saving another field does not lose it.
    LstPeriphs->setCurrentIndex(IndexPeriphListe(InhibPeriph, InhibEntree, LstPeriphs));
    WDPeriph = t.WDPeriph;
    WDSortie = t.WDSortie;
    LstPeriphsWD->setCurrentIndex(IndexPeriphListe(WDPeriph, WDSortie, LstPeriphsWD));
  } catch (const std::exception&) {
    plat::dialogs::ShowMessage(MessagePage(16), MessagePage(17), plat::dialogs::MB_OK);
    resultat = false;
  }
  PanelFenetreSaisie->setEnabled(true);
  // Runs once the panel is enabled again, and sets Modifie and the buttons from the finished page.
  MajEtatSaisie();
  return resultat;
}

void TFormEnvoiAlarmeGene::MajEtatSaisie() {
  // Keeps Modifie and the buttons unchanged while the page is not open to input.
  if (!Saisie()) return;
  bool modifie = false;
  // Without a valid record there is nothing to compare with, so the page counts as unmodified and
  // the buttons are hidden.
  if (IndexTransmetteurCourant >= 0 &&
      IndexTransmetteurCourant < TableTransmetteurs.NbTransmetteurs) {
    const TParamTransmetteur& t = TableTransmetteurs.ParamTransmetteurs[IndexTransmetteurCourant];
    // Both helpers can only raise the flag, so the order of the comparisons does not matter and
    // one difference is enough.
    auto texte = [&modifie](const QLineEdit* e, const std::string& valeur) {
      if (Texte(e) != valeur) modifie = true;
    };
    auto entier = [&modifie](std::int32_t a, std::int32_t b) {
      if (a != b) modifie = true;
    };
    entier(SpinDelaiAlarmesMn->value(), t.DelaiAlarmesMn);
    texte(EditMsgAudioAlarme, FieldText(t.MsgAudioAlarme));
    texte(EditMsgAudioDefaut, FieldText(t.MsgAudioDefaut));
    entier(SpinAlarmeIoPort->value(), t.AlarmeIoPort);
    entier(LstEtatInhibIo->currentIndex(), t.InhibEtat);
    entier(RbInhibStable->isChecked() ? 1 : 0, t.InhibStable == 1 ? 1 : 0);
    entier(SpinDureeInhib->value(), t.InhibDuree);
    // Flags are reduced to 0 or 1 on both sides, so a stored non-zero value other than 1 equals a
    // checked box.
    entier(cbWDDefCamera->isChecked() ? 1 : 0, t.WDDefCamera != 0 ? 1 : 0);
    entier(cbEnvoiMailSiOK->isChecked() ? 1 : 0, t.EnvoiMailSiOK != 0 ? 1 : 0);
    // Hours, minutes and the inactivity time are compared as numbers: typing "7" over the
    // displayed "07" is not a change.
    entier(TexteVersEntier(Texte(EditHeureMail)), t.HeureMail);
    entier(TexteVersEntier(Texte(EditMinuteMail)), t.MinuteMail);
    texte(EditAdresseMailOK, FieldText(t.AdresseMailOK));
    entier(TexteVersEntier(Texte(EditTempsInactivite)), t.TempsInactivite);
    texte(EditSmtpServeur, FieldText(t.SmtpServeur));
    texte(EditSmtpLogin, FieldText(t.SmtpLogin));
    texte(EditSmtpPassword, FieldText(t.SmtpPassword));
    texte(EditSmtpExpeNom, FieldText(t.SmtpExpeNom));
    texte(EditSmtpExpeEmail, FieldText(t.SmtpExpeEmail));
    texte(EditSmtpRepliEmail, FieldText(t.SmtpRepliEmail));
    // With no port selected, -1 + 1 gives 0, the same value Stocke would write.
    entier(lstSmsModemPort->currentIndex() + 1, t.SmsModemPort);
    for (int i = 0; i < 5; ++i) texte(EditSmsModemInit[i], FieldText(t.SmsModemInit[i]));
    texte(EditTelAdresseIpBoitier, FieldText(t.TelAdresseIpBoitier));
    texte(EditTelPrefixeSortant, FieldText(t.TelPrefixeSortant));
    entier(SpinTelDureeAppelSec->value(), t.TelDureeAppelSec);
    entier(SpinTelRepetitions->value(), t.TelRepetitions);
    const char touche = t.TelDecrocheTouche;
    texte(EditTelDecrocheTouche, touche != '\0' ? std::string(1, touche) : std::string());
    texte(EditTelDecrocheMsgInvite, FieldText(t.TelDecrocheMsgInvite));
    entier(cbTelAcquitFlag->isChecked() ? 1 : 0, t.TelAcquitFlag != 0 ? 1 : 0);
    texte(EditTelAcquitCode, FieldText(t.TelAcquitCode));
    texte(EditTelAcquitMsgInvite, FieldText(t.TelAcquitMsgInvite));
    entier(SpinTelAcquitEssais->value(), t.TelAcquitEssais);
    texte(EditTelAcquitMsgEchec, FieldText(t.TelAcquitMsgEchec));
    entier(cbTelAcquitArretSiUn->isChecked() ? 1 : 0, t.TelAcquitArretSiUn != 0 ? 1 : 0);
    texte(EditTelAcquitMsgOk, FieldText(t.TelAcquitMsgOk));
    entier(SpinTelAcquitReiterations->value(), t.TelAcquitReiterations);
    texte(EditTelAcquitMsgNeant, FieldText(t.TelAcquitMsgNeant));
    // The members are compared, not the list positions, because position 0 may stand for a device
    // that the list does not contain.
    if (InhibPeriph != t.InhibPeriph || InhibEntree != t.InhibEntree) modifie = true;
    if (WDPeriph != t.WDPeriph || WDSortie != t.WDSortie) modifie = true;
  }
  Modifie = modifie ? 1 : 0;
  MontreBoutons(modifie);
}

// Checks the mail fields as a group and returns true when all six are empty, since mail is
// optional. As soon as one is filled, server, login, sender address and reply address are
// required, while password and sender name may stay empty. With only the server typed, the message
// lists three missing fields. All problems are gathered into one message instead of stopping at
// the first.
bool TFormEnvoiAlarmeGene::VerifieSaisie() {
  const QLineEdit* messagerie[] = {EditSmtpServeur, EditSmtpLogin,     EditSmtpPassword,
                                   EditSmtpExpeNom, EditSmtpExpeEmail, EditSmtpRepliEmail};
  bool renseigne = false;
  for (const QLineEdit* e : messagerie) renseigne = renseigne || !Texte(e).empty();
  if (!renseigne) return true;
  std::string lignes;
  // Applies to the sender's name alone; an empty name passes.
  if (Texte(EditSmtpExpeNom).find(' ') != std::string::npos) {
    lignes += "Espaces interdits dans " + Texte(LabelSmtpExpeNom) + "\r\n";
  }
  const std::pair<const QLineEdit*, const QLabel*> obligatoires[] = {
      {EditSmtpServeur, LabelSmtpServeur},
      {EditSmtpLogin, LabelSmtpLogin},
      {EditSmtpExpeEmail, LabelSmtpExpeEmail},
      {EditSmtpRepliEmail, LabelSmtpRepliEmail},
  };
  for (const auto& [edit, label] : obligatoires) {
    if (Texte(edit).empty()) lignes += Texte(label) + "\r\n";
  }
  if (lignes.empty()) return true;
  plat::dialogs::ShowMessage(lignes, "Erreur", plat::dialogs::MB_OK);
  return false;
}

bool TFormEnvoiAlarmeGene::ValideSaisie(bool bDemande) {
  // Modifie is read as MajEtatSaisie last left it; at 0 neither the check nor the question takes
  // place.
  if (Modifie == 0) return true;
  // Comes before the question, so incomplete mail fields give false even if the user would have
  // declined to store.
  if (!VerifieSaisie()) return false;
  if (bDemande && !ConfirmeOuiNon(MessagePage(33).c_str(), MessagePage(32).c_str())) {
    // Declining counts as success: the record is untouched, and clearing the flag keeps the same
    // question from coming back for these changes.
    Modifie = 0;
    return true;
  }
  bool resultat = true;
  try {
    resultat = Stocke();
  } catch (const std::exception&) {
    resultat = false;
  }
  if (!resultat) {
    // Covers both ways of failing, a missing record and an exception, with a single message.
    plat::dialogs::ShowMessage(MessagePage(21), MessagePage(17), plat::dialogs::MB_OK);
  }
  if (FormReglage != nullptr) FormReglage->ConstruitArbre(0);
  ConfigModifiee = true;
  return resultat;
}

// Writes the controls into the record in memory, without opening a file. Each conversion is the
// reverse of the one in ChargeSaisie, which is what makes MajEtatSaisie find no difference after a
// store. Returns false, with nothing written, when the index no longer designates a record in use.
bool TFormEnvoiAlarmeGene::Stocke() {
  if (IndexTransmetteurCourant < 0 ||
      IndexTransmetteurCourant >= TableTransmetteurs.NbTransmetteurs)
    return false;
  TParamTransmetteur& t = TableTransmetteurs.ParamTransmetteurs[IndexTransmetteurCourant];
  t.DelaiAlarmesMn = SpinDelaiAlarmesMn->value();
  CopyField(t.MsgAudioAlarme, Texte(EditMsgAudioAlarme), 30);
  CopyField(t.MsgAudioDefaut, Texte(EditMsgAudioDefaut), 30);
  t.AlarmeIoPort = SpinAlarmeIoPort->value();
  // Taken from the members, so a device missing from the list is written back unchanged.
  t.InhibPeriph = InhibPeriph;
  t.InhibEntree = InhibEntree;
  // A blank list writes -1, which ChargeSaisie shows as blank again.
  t.InhibEtat = LstEtatInhibIo->currentIndex();
  t.InhibStable = RbInhibStable->isChecked() ? 1 : 0;
  t.InhibDuree = SpinDureeInhib->value();
  t.WDPeriph = WDPeriph;
  t.WDSortie = WDSortie;
  t.WDDefCamera = cbWDDefCamera->isChecked() ? 1 : 0;
  t.EnvoiMailSiOK = cbEnvoiMailSiOK->isChecked() ? 1 : 0;
  // The narrowing loses nothing: the edits hold at most 2 characters for the hour and minute and 4
  // for the inactivity time, so the largest values are 99 and 9999, within 16 bits.
  t.HeureMail = static_cast<std::int16_t>(TexteVersEntier(Texte(EditHeureMail)));
  t.MinuteMail = static_cast<std::int16_t>(TexteVersEntier(Texte(EditMinuteMail)));
  CopyField(t.AdresseMailOK, Texte(EditAdresseMailOK), 100);
  t.TempsInactivite = static_cast<std::int16_t>(TexteVersEntier(Texte(EditTempsInactivite)));

  CopyField(t.SmtpServeur, Texte(EditSmtpServeur), 40);
  CopyField(t.SmtpLogin, Texte(EditSmtpLogin), 40);
  CopyField(t.SmtpPassword, Texte(EditSmtpPassword), 40);
  CopyField(t.SmtpExpeNom, Texte(EditSmtpExpeNom), 50);
  CopyField(t.SmtpExpeEmail, Texte(EditSmtpExpeEmail), 50);
  CopyField(t.SmtpRepliEmail, Texte(EditSmtpRepliEmail), 50);

  t.SmsModemPort = lstSmsModemPort->currentIndex() + 1;
  for (int i = 0; i < 5; ++i) CopyField(t.SmsModemInit[i], Texte(EditSmsModemInit[i]), 20);

  CopyField(t.TelAdresseIpBoitier, Texte(EditTelAdresseIpBoitier), 39);
  CopyField(t.TelPrefixeSortant, Texte(EditTelPrefixeSortant), 10);
  t.TelDureeAppelSec = SpinTelDureeAppelSec->value();
  t.TelRepetitions = SpinTelRepetitions->value();
  const std::string touche = Texte(EditTelDecrocheTouche);
  // Tested for emptiness first: an empty edit is stored as '\0', the value loading turns back into
  // an empty edit.
  t.TelDecrocheTouche = touche.empty() ? '\0' : touche[0];
  CopyField(t.TelDecrocheMsgInvite, Texte(EditTelDecrocheMsgInvite), 30);
  t.TelAcquitFlag = cbTelAcquitFlag->isChecked() ? 1 : 0;
  CopyField(t.TelAcquitCode, Texte(EditTelAcquitCode), 10);
  CopyField(t.TelAcquitMsgInvite, Texte(EditTelAcquitMsgInvite), 30);
  t.TelAcquitEssais = SpinTelAcquitEssais->value();
  CopyField(t.TelAcquitMsgEchec, Texte(EditTelAcquitMsgEchec), 30);
  t.TelAcquitArretSiUn = cbTelAcquitArretSiUn->isChecked() ? 1 : 0;
  CopyField(t.TelAcquitMsgOk, Texte(EditTelAcquitMsgOk), 30);
  t.TelAcquitReiterations = SpinTelAcquitReiterations->value();
  CopyField(t.TelAcquitMsgNeant, Texte(EditTelAcquitMsgNeant), 30);
  return true;
}

void TFormEnvoiAlarmeGene::ButtonOkClick() {
  // Moves the focus off the field being edited, so that a spin box completes its typed text before
  // the values are read.
  setFocus();
  // OK already expresses the user's choice, so false skips the question; the save is requested
  // only when ValideSaisie succeeds.
  if (ValideSaisie(false) && FormReglage != nullptr) FormReglage->SauveTempo();
  // After a successful store the controls equal the record, so this clears Modifie and hides the
  // buttons; after a refusal they stay visible.
  MajEtatSaisie();
}

void TFormEnvoiAlarmeGene::ButtonCancelClick() {
  // Reloading the record is what drops the changes; answering no leaves the page as it is.
  if (ConfirmeOuiNon(MessagePage(29).c_str(), MessagePage(7).c_str())) ChargeSaisie();
}

// Pairs each "..." button with the edit of its row. A button that is not in the table gives a null
// pointer, which the caller tests.
QLineEdit* TFormEnvoiAlarmeGene::EditDuBouton(const TQSBouton* bouton) const {
  const std::pair<const TQSBouton*, QLineEdit*> paires[] = {
      {BtnMsgAudioAlarme, EditMsgAudioAlarme},
      {BtnMsgAudioDefaut, EditMsgAudioDefaut},
      {BtnDecrocheMsgInvite, EditTelDecrocheMsgInvite},
      {BtnAcquitMsgInvite, EditTelAcquitMsgInvite},
      {BtnAcquitMsgEchec, EditTelAcquitMsgEchec},
      {BtnAcquitMsgOk, EditTelAcquitMsgOk},
      {BtnAcquitMsgNeant, EditTelAcquitMsgNeant},
  };
  for (const auto& [b, e] : paires) {
    if (b == bouton) return e;
  }
  return nullptr;
}

void TFormEnvoiAlarmeGene::BtnDecrocheMsgInviteClick(TQSBouton* bouton) {
  // A QPointer becomes null when the form is deleted, so the code after ShowModal can tell whether
  // the picker may still be read.
  QPointer<TFormListeFic> fichiers = plat::NewForm<TFormListeFic>(this, ecouteMessage_);
  const QWidget* fenetre = FormReglage != nullptr ? static_cast<QWidget*>(FormReglage) : window();
  // Placed relative to the main window, or to this page's window without one: a window at 100, 50
  // puts the picker at 700, 190.
  fichiers->PosX = fenetre->x() + kDecalagePickerXTransmission;
  fichiers->PosY = fenetre->y() + kDecalagePickerYTransmission;
  fichiers->AutoriseAjout(true);
  fichiers->Repertoire = Dossiers.RepMessages;
  fichiers->Masques = "*.wav";
  // Called after the folder and the mask have been set, as these say which files to list.
  fichiers->RemplitListe();
  fichiers->ShowModal();  // frees itself once closed
  // An empty choice leaves the edit as it was, so closing the picker without choosing does not
  // clear the message.
  if (fichiers != nullptr && !fichiers->FichierChoisi.empty()) {
    if (QLineEdit* edit = EditDuBouton(bouton)) edit->setText(ToQString(fichiers->FichierChoisi));
  }
  MajEtatSaisie();
}

void TFormEnvoiAlarmeGene::BoutonTestMailClick() {
  // Passes what is typed on the page and not the record, so settings can be tried before they are
  // stored. It has to come before the dialog is created and shown.
  RemplitParamTestMail(Texte(EditSmtpServeur), Texte(EditSmtpLogin), Texte(EditSmtpExpeNom),
                       Texte(EditSmtpExpeEmail), Texte(EditSmtpRepliEmail),
                       Texte(EditSmtpPassword));
  QPointer<TDTestMails> dialogue = plat::NewForm<TDTestMails>(this);
  dialogue->ShowModal();
  // Destroying the dialog also drops an exchange still running, so it comes before the parameters
  // are cleared; the QPointer avoids destroying a dialog that is already gone.
  if (dialogue != nullptr) plat::DestroyForm(dialogue);
  EffaceParamTestMail();
}
