/*
 * Edits the yearly public holidays as rows of a day list and a month list, backed by the shared
 * table TableFeries. The constructor builds the rows and FormCreate fills in the month names,
 * after which ChargeSaisie copies the table into the lists. Later choices run MajEtatSaisie, which
 * compares lists and table and shows the buttons on a difference. ValideSaisie has VerifieSaisie
 * check the entries before it writes them back, and Ok then asks FormReglage to save. List
 * positions are stored as they are, so the order of the list lines is part of the data.
 */
#include "settings/pages/holiday_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <exception>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/records/holiday.h"
#include "suite/records/record_file.h"
#include "suite/skins.h"
#include "suite/traces.h"
#include "settings/pages/page_texts.h"
#include "settings/window/reglage.h"

using namespace pages_alarmes;
using plat::text::Format;
using plat::text::ToQString;

namespace {

constexpr int kLibelleSansDate = 163;  // the month list's first line; months follow (164..175)
// The explanation above the entries (label 182).
constexpr const char* kTexteFeries =
    "Chaque date revient tous les ans ; ces jours-l\xE0, les plannings appliquent la ligne "
    "\"Dim F\xE9ri\xE9\".";

// Accents are written as single-byte codes. December is split into two literals because a \x
// escape takes in every hex digit that follows it: unsplit, the "ce" of "cembre" would become part
// of the \xE9 escape.
constexpr TTexteDefaut kLibellesFerie[] = {
    {97, "Jours f\xE9ri\xE9s"},
    {98, "Ok"},
    {162, "F\xE9ri\xE9"},
    {163, "Aucune date"},
    {164, "Janvier"},
    {165, "F\xE9vrier"},
    {166, "Mars"},
    {167, "Avril"},
    {168, "Mai"},
    {169, "Juin"},
    {170, "Juillet"},
    {171, "Ao\xFBt"},
    {172, "Septembre"},
    {173, "Octobre"},
    {174, "Novembre"},
    {175,
     "D\xE9"
     "cembre"},
    {182, kTexteFeries},
    {238, "Annuler"},
};

constexpr TTexteDefaut kMessagesFerie[] = {
    {7, "Annuler"},
    {17, "Erreur"},
    {21, "Erreur pendant l'enregistrement des param\xE8tres"},
    {24, "Erreur pendant le chargement des param\xE8tres"},
    {29, "Abandonner les modifications ?"},
    {32, "Modifications"},
    {33, "Enregistrer les modifications ?"},
};

constexpr TTextesPage kTextesFerie = TextesPage("holidays", kLibellesFerie, kMessagesFerie);

}  // namespace

// The table has static storage, so the pointer stays valid for the whole run.
const TTextesPage* TextesPageFerie() {
  return &kTextesFerie;
}

TFormFerie::TFormFerie(QWidget* owner) : TPageAlarmes(owner, "FormFerie", "Jours f\xE9ri\xE9s") {
  EnregistreTextesPage(&kTextesFerie);
  QWidget* p = PanelSaisie;
  auto* colonne = new QVBoxLayout(p);
  colonne->setContentsMargins(12, 10, 12, 10);
  colonne->setSpacing(10);
  LabelFeries = NouveauLabel(p, "LabelFeries", kTexteFeries);
  LabelFeries->setWordWrap(true);
  colonne->addWidget(LabelFeries);

  auto* grille = new QGridLayout;
  grille->setHorizontalSpacing(8);
  grille->setVerticalSpacing(6);
  // Two columns of ten entries.
  for (int i = 0; i < kNbLignesFeries; ++i) {
    const int n = i + 1;
    LabelFerie[i] =
        NouveauLabel(p, Format("LabelFerie%d", n).c_str(), Format("F\xE9ri\xE9 %d", n).c_str());
    LabelFerie[i]->setMinimumWidth(70);
    ComboBoxJour[i] =
        NouvelleListe(p, Format("ComboBoxJour%d", n).c_str(), 0, kVisiblesListeAlarmes);
    // Position 0 is day 1, so the stored day is one less than the date. All 31 days are offered
    // whatever the month; nothing in the lists ties one to the other.
    for (int jour = 1; jour <= 31; ++jour) ComboBoxJour[i]->addItem(QString::number(jour));
    ComboBoxJour[i]->setMinimumWidth(60);
    ComboBoxMois[i] =
        NouvelleListe(p, Format("ComboBoxMois%d", n).c_str(), 12, kVisiblesListeAlarmes);
    // Entries run down the first block, then the second: i = 13 gives row 3 and base 4, so its
    // controls sit in columns 4, 5 and 6.
    const int ligne = i % 10;
    const int base = i < 10 ? 0 : 4;
    grille->addWidget(LabelFerie[i], ligne, base);
    grille->addWidget(ComboBoxJour[i], ligne, base + 1);
    grille->addWidget(ComboBoxMois[i], ligne, base + 2);
  }
  // Column 3 is the gap between the two blocks; column 7, right of both, takes the spare width so
  // that the lists stay packed to the left.
  grille->setColumnMinimumWidth(3, 40);
  grille->setColumnStretch(7, 1);
  colonne->addLayout(grille);
  colonne->addStretch(1);

  // Connected only once the day lists are filled: the first item added to an empty QComboBox
  // becomes current and signals, which would run MajEtatSaisie on a half-built page.
  for (int i = 0; i < kNbLignesFeries; ++i) {
    connect(ComboBoxJour[i], &QComboBox::currentIndexChanged, this, [this] { MajEtatSaisie(); });
    connect(ComboBoxMois[i], &QComboBox::currentIndexChanged, this, [this] { MajEtatSaisie(); });
  }
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
}

void TFormFerie::FormCreate() {
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  PanelFenetreSaisie->setEnabled(false);
  for (int i = 0; i < kNbLignesFeries; ++i) {
    LabelFerie[i]->setText(ToQString(LibellePage(162) + " " + std::to_string(i + 1)));
    RemplitMois(ComboBoxMois[i]);
  }
  PanelFenetreSaisie->setEnabled(true);
}

// Rebuilds the thirteen lines in the current language and puts the same position back, since
// clear() drops the selection. Signals are blocked so that a language change does not pass for a
// user's choice.
void TFormFerie::RemplitMois(QComboBox* liste) {
  const QSignalBlocker bloque(liste);
  const int index = liste->currentIndex();
  liste->clear();
  for (int n = kLibelleSansDate; n <= kLibelleSansDate + 12; ++n) {
    liste->addItem(ToQString(LibellePage(n)));
  }
  liste->setCurrentIndex(index);
}

void TFormFerie::AppliqueLangue() {
  SetCaption(LibellePage(97));
  LabelForm->setText(ToQString(LibellePage(97)));
  LabelFeries->setText(ToQString(LibellePage(182)));
  for (int i = 0; i < kNbLignesFeries; ++i) {
    LabelFerie[i]->setText(ToQString(LibellePage(162) + " " + std::to_string(i + 1)));
    RemplitMois(ComboBoxMois[i]);
  }
  ButtonOk->SetCaption(LibellePage(98));
  ButtonCancel->SetCaption(LibellePage(238));
}

// --- Protocol --------------------------------------------------------------------------

bool TFormFerie::ChargeSaisie() {
  bool resultat = true;
  PanelFenetreSaisie->setEnabled(false);
  try {
    for (int i = 0; i < kNbLignesFeries; ++i) {
      // Both fields are list positions: 14 July is stored as JourFerie 13 and MoisFerie 7, and
      // month 0 is the line without a date. The month list must already be filled, because its
      // count decides which positions are accepted.
      const TParamFerie& f = TableFeries.ParamFeries[i];
      const std::int32_t mois = f.MoisFerie;
      const std::int32_t jour = f.JourFerie;
      // A position the list does not have shows no choice.
      ComboBoxMois[i]->setCurrentIndex(mois >= 0 && mois < ComboBoxMois[i]->count() ? mois : -1);
      ComboBoxJour[i]->setCurrentIndex(jour >= 0 && jour < ComboBoxJour[i]->count() ? jour : -1);
    }
  } catch (const std::exception&) {
    plat::dialogs::ShowMessage(MessagePage(24), MessagePage(17), plat::dialogs::MB_OK);
    resultat = false;
  }
  PanelFenetreSaisie->setEnabled(true);
  // Called once the panel is enabled again, so that Modifie and the buttons reflect the whole
  // load.
  MajEtatSaisie();
  return resultat;
}

// Recomputes the state from scratch, stopping at the first difference; setting a list back to its
// stored value therefore clears the modified state again.
void TFormFerie::MajEtatSaisie() {
  if (!Saisie()) return;
  bool modifie = false;
  for (int i = 0; i < kNbLignesFeries && !modifie; ++i) {
    const TParamFerie& f = TableFeries.ParamFeries[i];
    modifie = ComboBoxMois[i]->currentIndex() != f.MoisFerie ||
              ComboBoxJour[i]->currentIndex() != f.JourFerie;
  }
  Modifie = modifie ? 1 : 0;
  MontreBoutons(modifie);
}

// Checks a local copy of what the lists show, leaving TableFeries untouched when the entries are
// refused. Elements beyond the displayed rows, if there are any, stay zero, which means no date.
bool TFormFerie::VerifieSaisie() {
  TParamFerie saisie[kNbFeries] = {};
  for (int i = 0; i < kNbLignesFeries; ++i) {
    saisie[i].JourFerie = ComboBoxJour[i]->currentIndex();
    saisie[i].MoisFerie = ComboBoxMois[i]->currentIndex();
  }
  std::string nomsMois[12];
  // Month m has label 163 + m and goes to slot m - 1: July, m = 7, is label 170 in slot 6.
  for (int m = 1; m <= 12; ++m) nomsMois[m - 1] = LibellePage(kLibelleSansDate + m);
  const TVerdictSaisie verdict = ControleDatesFeries(saisie, nomsMois);
  if (!verdict.Resultat) {
    plat::dialogs::ShowMessage(verdict.Texte, verdict.Titre, plat::dialogs::MB_OK);
  }
  return verdict.Resultat;
}

// Returns true when there is nothing left to store, including when the user declines to save, and
// false when the check or the storing fails. The check comes before the question, so refused
// entries return false without the user being asked.
bool TFormFerie::ValideSaisie(bool bDemande) {
  if (Modifie == 0) return true;
  if (!VerifieSaisie()) return false;
  if (bDemande && !ConfirmeOuiNon(MessagePage(33).c_str(), MessagePage(32).c_str())) {
    // Declining only clears the flag: the table keeps its old values and the lists still show the
    // new ones until the next load.
    Modifie = 0;
    return true;
  }
  bool resultat = true;
  try {
    for (int i = 0; i < kNbLignesFeries; ++i) {
      TableFeries.ParamFeries[i].MoisFerie = ComboBoxMois[i]->currentIndex();
      TableFeries.ParamFeries[i].JourFerie = ComboBoxJour[i]->currentIndex();
    }
  } catch (const std::exception&) {
    plat::dialogs::ShowMessage(MessagePage(21), MessagePage(17), plat::dialogs::MB_OK);
    resultat = false;
  }
  // The table keeps its order and the tree shows no holiday: nothing to rebuild.
  ConfigModifiee = true;
  return resultat;
}

// Stores without asking for confirmation, and starts the save only when ValideSaisie returns true.
// The final MajEtatSaisie compares again: after a successful store lists and table agree and the
// buttons go, while refused entries stay on screen as modified.
void TFormFerie::ButtonOkClick() {
  setFocus();
  if (ValideSaisie(false) && FormReglage != nullptr) FormReglage->SauveTempo();
  MajEtatSaisie();
}

// Once confirmed, reloads the lists from the table; ChargeSaisie itself ends by recomputing the
// modified state.
void TFormFerie::ButtonCancelClick() {
  if (ConfirmeOuiNon(MessagePage(29).c_str(), MessagePage(7).c_str())) ChargeSaisie();
}
