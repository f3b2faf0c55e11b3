/*
 * Edits one named weekly timetable and the device outputs it drives, then stores them in
 * TableTelecommandes. ChargeSaisie copies the record into Copie and into the editor's row, and the
 * handlers change only these copies. MajEtatSaisie compares them with the table to set Modifie,
 * and ValideSaisie checks them and writes them back. Output choices travel through the shared
 * CommandeSortie, filled before ChoisitSortie and read after it. IdTelecommande must be set before
 * loading; the table index is looked up again from it, because sorting by label moves records.
 */
#include "settings/pages/telecommande_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>
#include <exception>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/records/camera.h"
#include "suite/records/device.h"
#include "suite/skins.h"
#include "suite/traces.h"
#include "settings/pages/output_command_dialog.h"
#include "settings/pages/page_steps.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/page_widgets.h"
#include "settings/pages/schedule_grid.h"
#include "settings/window/reglage.h"
#include "settings/window/tree.h"

using plat::text::CompareAsciiFold;
using plat::text::CopyField;
using plat::text::FieldText;
using plat::text::Format;
using plat::text::ToQString;
using namespace page_ui;

namespace {

// Horizontal offsets of the output dialog from the main window's left edge: with the window at x =
// 100, adding opens it at 700 and changing a row at 600.
constexpr int kDecalageAjout = 600;
constexpr int kDecalageModificationSortie = 500;
constexpr int kDecalageY = 140;
constexpr int kHauteurLigneSorties = 15;

// Column 0 holds the row number. These positions must follow the order of the colonnes array in
// RemplitSorties, which also hides the range from kColGrilleMode to kColGrilleId.
constexpr int kColGrilleLibelle = 1;
constexpr int kColGrilleSortie = 2;
constexpr int kColGrilleMode = 3;
constexpr int kColGrilleDuree = 4;
constexpr int kColGrilleId = 5;

// Labels 18 and 19 (add, delete) are read from the language file: their built-in texts are
// the schedule editor's.
constexpr TTexteDefaut kLibellesTelecommande[] = {
    {73, "Dur\xE9"
         "e"},
    {88, "Libell\xE9"},
    {98, "Ok"},
    {100, "Sortie"},
    {212, "Sorties programm\xE9"
          "es"},
    {238, "Annuler"},
    {337, "Type de commande"},
};

constexpr TTexteDefaut kMessagesTelecommande[] = {
    {7, "Annuler"},
    {16, "Erreur de lecture des param\xE8tres"},
    {17, "Erreur"},
    {21, "Erreur pendant l'enregistrement des param\xE8tres"},
    {29, "Abandonner les modifications ?"},
    {32, "Modifications"},
    {33, "Enregistrer les modifications ?"},
    {38, "Veuillez renseigner les champs suivants :"},
    {45, "Doublon :"},
    {47, "Ce libell\xE9 est d\xE9j\xE0 utilis\xE9 par une autre cam\xE9ra"},
    {89, "Le planning est vide"},
};

constexpr TTextesPage kTextesTelecommande =
    TextesPage("telecommande", kLibellesTelecommande, kMessagesTelecommande);

// A verdict without text shows nothing, so callers can pass on a refusal without testing its text
// first.
void Boite(const TVerdict<TAjoutSortie>& v) {
  if (!v.Texte.empty()) plat::dialogs::ShowMessage(v.Texte, v.Titre, plat::dialogs::MB_OK);
}

// Compares field by field, so bytes outside these four fields cannot mark the page as modified.
bool SlotsEgaux(const TSortieTelecommande& a, const TSortieTelecommande& b) {
  return a.IdPeripherique == b.IdPeripherique && a.NumeroSortie == b.NumeroSortie &&
         a.Stable == b.Stable && a.DureeImpulsion == b.DureeImpulsion;
}

}  // namespace

const TTextesPage* TextesPageTelecommande() {
  return &kTextesTelecommande;
}

TFormTelecommande::TFormTelecommande(QWidget* owner) : TPageSaisie(owner) {
  // The dialog's texts are registered along with the page's own, since the page opens that dialog.
  EnregistreTextesPage(&kTextesTelecommande);
  EnregistreTextesPage(TextesDlgCommande());
  setObjectName("FormTelecommande");
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
  // "e" after \xE9 would become part of the escape.
  SetCaption("Sorties automatis\xE9"
             "es");
  FixeTexte(LabelForm,
            "T\xE9l\xE9"
            "commandes");
  QWidget* p = PanelSaisie;

  LabelLibelle = NouveauLabel(p, "LabelLibelle", "Libell\xE9");
  EditLibelle = NouvelEdit(p, "EditLibelle");
  EditLibelle->setFixedWidth(200);

  TConfigPlanning config;
  config.NbLignes = 1;
  config.HauteurLigne = 10;
  config.PremierTag = 0;
  config.BullesEntreeSortie = true;
  Editeur = new TEditeurPlanning(p, config);
  // Points into the editor's single row, not at a copy: what the user paints is seen at once by
  // MajEtatSaisie and ControleSaisie. The pointer is valid only as long as Editeur lives.
  PlanningEdite = &Editeur->PlanningEdite[0];
  Editeur->CouleurValeur = [](int, int, int, std::uint8_t) { return kCouleurPlanningDefaut; };
  // The editor reports its changes through this callback, so painting the week refreshes the
  // modified state just as typing a label does.
  Editeur->MajEtatSaisie = [this] { MajEtatSaisie(); };

  PanelSorties = NouveauPanel(p, "PanelSorties");
  {
    auto* h = new QHBoxLayout(PanelSorties);
    h->setContentsMargins(8, 6, 8, 6);
    h->setSpacing(6);
    GridPeriphs = new QTableWidget(PanelSorties);
    GridPeriphs->setObjectName("GridPeriphs");
    page_widgets::PrepareGrille(GridPeriphs, 6, kHauteurLigneSorties);
    GridPeriphs->setFixedSize(360, 112);
    BtnPeriphAjt = NouveauBouton(PanelSorties, "BtnPeriphAjt", "Ajouter", 90, 24);
    BtnPeriphSuppr = NouveauBouton(PanelSorties, "BtnPeriphSuppr", "Supprimer", 90, 24);
    auto* b = new QVBoxLayout;
    b->setSpacing(6);
    b->addWidget(BtnPeriphAjt);
    b->addWidget(BtnPeriphSuppr);
    b->addStretch(1);
    h->addWidget(GridPeriphs);
    h->addLayout(b);
    h->addStretch(1);
  }

  auto* colonne = new QVBoxLayout(p);
  colonne->setContentsMargins(10, 8, 10, 8);
  colonne->setSpacing(8);
  auto* ligneLibelle = new QHBoxLayout;
  ligneLibelle->addWidget(LabelLibelle);
  ligneLibelle->addWidget(EditLibelle);
  ligneLibelle->addStretch(1);
  colonne->addLayout(ligneLibelle);
  colonne->addWidget(Editeur, 0, Qt::AlignLeft);
  colonne->addWidget(PanelSorties, 0, Qt::AlignLeft);
  colonne->addStretch(1);

  ZoneSaisie->viewport()->installEventFilter(this);
  // textChanged also fires when the text is set by code, so filling the field in ChargeSaisie or
  // trimming it in ControleSaisie can call MajEtatSaisie too.
  connect(EditLibelle, &QLineEdit::textChanged, this, [this] { MajEtatSaisie(); });
  connect(GridPeriphs, &QTableWidget::cellDoubleClicked, this,
          [this](int ligne, int) { GridPeriphsDblClickCell(ligne); });
  BtnPeriphAjt->OnClick = [this](QWidget*) { BtnPeriphAjtClick(); };
  BtnPeriphSuppr->OnClick = [this](QWidget*) { BtnPeriphSupprClick(); };
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
}

void TFormTelecommande::FormCreate() {
  NbSortiesListe = 0;
  Editeur->VueLacunes = 0;
  // Same limit as the length given to CopyField in ValideSaisie; change both together, or typed
  // characters could be lost on storing.
  EditLibelle->setMaxLength(20);
  Editeur->ActiveBoutonsSelection(false);
  AppliqueSkinFormulaireOnglets(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons,
                                PanelSorties);
  // Done after the skin is applied, so that the copied style is the one ButtonOk has received from
  // it.
  for (TQSBouton* b : {BtnPeriphAjt, BtnPeriphSuppr, Editeur->BtnPaint, Editeur->BtnErase,
                       Editeur->BtnCheck}) {
    CopieStyleBouton(ButtonOk, b);
  }
  AppliqueLangue();
}

void TFormTelecommande::AppliqueLangue() {
  // The window keeps its caption; the title follows the language.
  FixeTexte(LabelForm, LibellePage(212));
  FixeTexte(LabelLibelle, LibellePage(88));
  Editeur->MenuGridAjouter->setText(ToQString(LibellePage(18)));
  Editeur->MenuGridSupprimer->setText(ToQString(LibellePage(19)));
  FixeTexte(Editeur->LabelAppliquer, LibellePage(227));
  FixeTexte(Editeur->cbTousJours, LibellePage(213));
  // The week is laid out last, around its captions in the new language: laid out before, it
  // kept the room of the previous language's ones while the page stayed open.
  Editeur->AppliqueLangue();
  BtnPeriphAjt->SetCaption(LibellePage(18));
  BtnPeriphSuppr->SetCaption(LibellePage(19));
  ButtonOk->SetCaption(LibellePage(98));
  ButtonCancel->SetCaption(LibellePage(238));
  // The column headings are cells of the grid, so a language change rebuilds it. The rows come
  // from Copie, which keeps list changes not yet stored.
  RemplitSorties();
}

// --- Loading ---------------------------------------------------------------------------

bool TFormTelecommande::ChargeSaisie() {
  bool resultat = true;
  PanelFenetreSaisie->setEnabled(false);
  IndexTelecommandePage = IndexTelecommande(static_cast<std::uint32_t>(IdTelecommande));
  // An index past the table's count is treated like a record not found. The value -1 then selects
  // the empty copy below and makes MajEtatSaisie report no modification.
  if (IndexTelecommandePage >= TableTelecommandes.NbTelecommandes) IndexTelecommandePage = -1;
  LibelleModifie = 0;
  NbSortiesListe = 0;
  try {
    // A record that is no longer in the table shows an empty page and stores nothing.
    Copie = IndexTelecommandePage >= 0
                ? TableTelecommandes.ParamTelecommandes[IndexTelecommandePage]
                : TParamTelecommande{};
    // The editor's type and the record's raw field are separate declarations; this stops the build
    // if their sizes diverge, as the copy would then overrun or leave part of the week unset.
    static_assert(sizeof(TPlanningSemaine) == sizeof Copie.Planning);
    std::memcpy(PlanningEdite, Copie.Planning, sizeof(TPlanningSemaine));
    Editeur->CacheBulles();
    Editeur->EffaceSelections();
    Editeur->Repeint();
    FixeTexte(LabelVoieNom, FieldText(Copie.Libelle));
    FixeTexte(EditLibelle, FieldText(Copie.Libelle));
    RemplitSorties();
  } catch (const std::exception&) {
    SignaleErreurLecture();
    resultat = false;
  }
  PanelFenetreSaisie->setEnabled(true);
  // Called once all fields are filled and the panel is enabled again, so the buttons reflect the
  // complete loaded state rather than a half-filled one.
  MajEtatSaisie();
  return resultat;
}

void TFormTelecommande::RemplitSorties() {
  GridPeriphs->clearContents();
  // Cutting the grid to its heading row drops the old output rows. The row must exist before the
  // loop, which reads back each heading cell to make it bold.
  GridPeriphs->setRowCount(1);
  const std::pair<std::string, int> colonnes[] = {
      {"", 20},   {LibellePage(88), 200}, {LibellePage(100), 100}, {LibellePage(337), 50},
      {LibellePage(73), 50}, {"ID", 20},
  };
  for (int c = 0; c < 6; ++c) {
    GridPeriphs->setColumnWidth(c, colonnes[c].second);
    page_widgets::FixeCellule(GridPeriphs, 0, c, colonnes[c].first);
    QFont gras = GridPeriphs->item(0, c)->font();
    gras.setBold(true);
    GridPeriphs->item(0, c)->setFont(gras);
  }
  for (int c = kColGrilleMode; c <= kColGrilleId; ++c) GridPeriphs->setColumnHidden(c, true);
  // The count comes from the record, so it is bounded by the capacity of the slot array before it
  // sizes the grid and drives the loop.
  NbSortiesListe = Borne(Copie.NbSorties, kNbMaxSortiesTelecommande);
  GridPeriphs->setRowCount(NbSortiesListe + 1);
  for (int n = 1; n <= NbSortiesListe; ++n) AfficheSortie(n);
}

// Takes a grid row from 1 to NbSortiesListe; row 3 shows Sorties[2]. An id of 0 skips the device
// lookup and is shown like a device that no longer exists. The slot itself is only read.
void TFormTelecommande::AfficheSortie(int ligne) {
  const TSortieTelecommande& s = Copie.Sorties[ligne - 1];
  const int d = s.IdPeripherique >= 1 ? IndexPeripherique(s.IdPeripherique) : -1;
  const bool existe = d >= 0;
  page_widgets::FixeCellule(GridPeriphs, ligne, 0, std::to_string(ligne));
  page_widgets::FixeCellule(
      GridPeriphs, ligne, kColGrilleLibelle,
      existe ? FieldText(TablePeripheriques.ParamPeripheriques[d].Libelle) : std::string());
  page_widgets::FixeCellule(GridPeriphs, ligne, kColGrilleSortie,
                            std::to_string(existe ? s.NumeroSortie : 0));
  page_widgets::FixeCellule(GridPeriphs, ligne, kColGrilleMode,
                            !existe ? "" : s.Stable != 0 ? "Stable" : "Impulsion");
  // Only a pulse output of an existing device has a duration to show; the cell stays empty for a
  // held one.
  page_widgets::FixeCellule(GridPeriphs, ligne, kColGrilleDuree,
                            existe && s.Stable == 0 ? std::to_string(s.DureeImpulsion) : "");
  page_widgets::FixeCellule(GridPeriphs, ligne, kColGrilleId,
                            std::to_string(existe ? s.IdPeripherique : 0));
}

// --- Modified state --------------------------------------------------------------------

void TFormTelecommande::MajEtatSaisie() {
  if (!Saisie()) return;
  bool modifie = false;
  if (IndexTelecommandePage >= 0 && IndexTelecommandePage < TableTelecommandes.NbTelecommandes) {
    const TParamTelecommande& r = TableTelecommandes.ParamTelecommandes[IndexTelecommandePage];
    modifie = std::memcmp(PlanningEdite, r.Planning, sizeof r.Planning) != 0;
    // Runs over the whole array, not just the listed rows, so a difference in a slot past
    // NbSortiesListe counts too. It stops at the first difference.
    for (int k = 0; k < kNbMaxSortiesTelecommande && !modifie; ++k) {
      modifie = !SlotsEgaux(Copie.Sorties[k], r.Sorties[k]);
    }
    // Tested even when the schedule or list already differs, because LibelleModifie decides
    // whether ValideSaisie sorts the table and refreshes the tree.
    if (Texte(EditLibelle) != FieldText(r.Libelle)) {
      LibelleModifie = 1;
      modifie = true;
    }
  }
  Modifie = modifie ? 1 : 0;
  MontreBoutons(Modifie != 0);
}

// --- Outputs ---------------------------------------------------------------------------

bool TFormTelecommande::ChoisitSortie(int decalageX) {
  // A QPointer becomes null if the dialog is destroyed while ShowModal runs, hence the test before
  // DestroyForm.
  QPointer<TFormDlgCommande> d = plat::NewForm<TFormDlgCommande>(this);
  const QWidget* fenetre = FenetrePrincipale();
  d->PosX = fenetre->x() + decalageX;
  d->PosY = fenetre->y() + kDecalageY;
  // Outputs set here are held: the command type is not offered.
  d->AfficheType = false;
  d->RbStable->setChecked(true);
  d->AppliqueType();
  d->ShowModal();
  if (d != nullptr) plat::DestroyForm(d);
  // The answer is read from CommandeSortie, not from the dialog, which may be gone by now. A
  // device id below 1 means that no output was chosen.
  return CommandeSortie.IdPeripherique >= 1;
}

void TFormTelecommande::BtnPeriphAjtClick() {
  // Tested before the dialog opens, so the user does not choose an output for a full list. Other
  // refusals depend on the choice and are reported after AjouteSortieTelecommande.
  const TVerdict<TAjoutSortie> place = ControleAjoutSortie(Copie);
  if (place.Resultat == TAjoutSortie::ListePleine) {
    Boite(place);
    return;
  }
  // Clears what an earlier use left in the shared request; an id still at 0 after the dialog
  // counts as no choice.
  CommandeSortie.IdPeripherique = 0;
  CommandeSortie.NumSortie = 0;
  CommandeSortie.Stable = 1;
  CommandeSortie.Duree = 0;
  if (ChoisitSortie(kDecalageAjout)) {
    const TVerdict<TAjoutSortie> v = AjouteSortieTelecommande(
        Copie, static_cast<std::uint32_t>(CommandeSortie.IdPeripherique), CommandeSortie.NumSortie,
        CommandeSortie.Stable != 0, CommandeSortie.Duree);
    if (v.Resultat == TAjoutSortie::Ajoutee) {
      RemplitSorties();
    } else {
      Boite(v);
    }
  }
  MajEtatSaisie();
}

void TFormTelecommande::GridPeriphsDblClickCell(int ligne) {
  // Row 0 is the heading and has no slot; without this test it would read Sorties[-1].
  if (ligne < 1 || ligne > NbSortiesListe) return;
  const TSortieTelecommande& s = Copie.Sorties[ligne - 1];
  CommandeSortie.IdPeripherique = static_cast<std::int32_t>(s.IdPeripherique);
  CommandeSortie.NumSortie = s.NumeroSortie;
  // The change starts as a held output whatever the slot holds: a pulse slot of duration 5 is
  // proposed as held with duration 0. Copie keeps the pulse unless the change is accepted.
  CommandeSortie.Stable = 1;
  CommandeSortie.Duree = 0;
  if (ChoisitSortie(kDecalageModificationSortie)) {
    const TVerdict<TAjoutSortie> v = ModifieSortieTelecommande(
        Copie, ligne - 1, static_cast<std::uint32_t>(CommandeSortie.IdPeripherique),
        CommandeSortie.NumSortie, CommandeSortie.Stable != 0, CommandeSortie.Duree);
    if (v.Resultat == TAjoutSortie::Ajoutee) {
      RemplitSorties();
    } else {
      Boite(v);
    }
  }
  MajEtatSaisie();
}

void TFormTelecommande::BtnPeriphSupprClick() {
  const int ligne = GridPeriphs->currentRow();
  // currentRow is -1 when no cell is current and 0 on the heading, and both are ignored. Row 2
  // removes slot 1, and the grid is rebuilt because later rows may be renumbered.
  if (ligne >= 1 && RetireSortieTelecommande(Copie, ligne - 1)) RemplitSorties();
  MajEtatSaisie();
}

// --- Checks and storing ----------------------------------------------------------------

bool TFormTelecommande::ControleSaisie() {
  // Both loops stop at the first quarter-hour set. A week with none is refused before the label is
  // looked at, so only one message appears at a time.
  bool vide = true;
  for (int j = 0; j < kNbJoursPlanning && vide; ++j) {
    for (int q = 0; q < kNbQuartsJour && vide; ++q) vide = PlanningEdite->Quarts[j][q] == 0;
  }
  if (vide) {
    plat::dialogs::ShowMessage(MessagePage(89), MessagePage(17), plat::dialogs::MB_OK);
    return false;
  }
  const std::string libelle = plat::text::Trim(Texte(EditLibelle));
  // The trimmed label is put back in the field because ValideSaisie stores the field's text; what
  // was checked is then what is stored.
  FixeTexte(EditLibelle, libelle);
  std::string erreur;
  bool doublon = false;
  for (int i = 0; i < Borne(TableTelecommandes.NbTelecommandes, kNbMaxTelecommandes); ++i) {
    // The record being edited is skipped, otherwise keeping its label unchanged would count as a
    // duplicate.
    if (i == IndexTelecommandePage) continue;
    if (CompareAsciiFold(FieldText(TableTelecommandes.ParamTelecommandes[i].Libelle), libelle) ==
        0) {
      erreur = MessagePage(47);
      doublon = true;
      break;
    }
  }
  if (!doublon && libelle.empty()) erreur += Texte(LabelLibelle) + "\r\n";
  if (erreur.empty()) return true;
  // The heading fits the error: message 45 followed by the duplicate text, or message 38 followed
  // by the name of the empty field, with a blank line between.
  plat::dialogs::ShowMessage((doublon ? MessagePage(45) : MessagePage(38)) + "\r\n\r\n" + erreur,
                             MessagePage(17), plat::dialogs::MB_OK);
  return false;
}

// False means that a check refused the input or that storing failed. True does not prove that
// something was stored: it is also returned when nothing changed, when storing was declined or
// when the record has left the table.
bool TFormTelecommande::ValideSaisie(bool bDemande) {
  if (Modifie == 0) return true;
  if (!ControleSaisie()) return false;
  if (!AccepteEnregistrement(bDemande, Modifie)) return true;
  // Looked up again by id, since the position found at load may no longer be that of this record.
  IndexTelecommandePage = IndexTelecommande(static_cast<std::uint32_t>(IdTelecommande));
  if (IndexTelecommandePage < 0 || IndexTelecommandePage >= TableTelecommandes.NbTelecommandes)
    return true;
  bool resultat = true;
  try {
    TParamTelecommande& r = TableTelecommandes.ParamTelecommandes[IndexTelecommandePage];
    CopyField(r.Libelle, Texte(EditLibelle), 20);
    // RemplitSorties sets this count from Copie after each accepted list change, so it matches the
    // slots copied below.
    r.NbSorties = NbSortiesListe;
    std::memcpy(r.Planning, PlanningEdite, sizeof r.Planning);
    std::memcpy(r.Sorties, Copie.Sorties, sizeof r.Sorties);
  } catch (const std::exception&) {
    SignaleErreurEnregistrement();
    resultat = false;
  }
  // Must follow the copy, as the sort uses the new label. ChargeSaisie then finds the record's new
  // position; without it, MajEtatSaisie could compare the page with another record. The timer
  // start leads to the tree's refresh.
  if (LibelleModifie != 0) {
    // The table is kept sorted by label: the record may have moved.
    TriTelecommandes();
    ChargeSaisie();
    if (FormReglage != nullptr) ArbreReglage(FormReglage)->TimerArbre->start();
    LibelleModifie = 0;
  }
  MajEtatSaisie();
  ConfigModifiee = true;
  return resultat;
}

void TFormTelecommande::ButtonOkClick() {
  // Takes the focus away from the field being edited before its content is checked.
  setFocus();
  if (ValideSaisie(false) && FormReglage != nullptr) FormReglage->SauveTempo();
  MajEtatSaisie();
}

void TFormTelecommande::ButtonCancelClick() {
  // Reloading from the table is what undoes the changes: it overwrites the working copy, the
  // editor's row and the label.
  if (AccepteAbandon()) ChargeSaisie();
}

void TFormTelecommande::FormShow() {
  TPageSaisie::FormShow();
  Editeur->CacheBulles();
}

void TFormTelecommande::FormClose(plat::CloseAction& action) {
  // The page is destroyed on closing, not hidden, so edits not stored by then are lost with it.
  action = plat::CloseAction::Free;
}

// The 20 pixels are the left and right margins of 10 set on the column layout in the constructor:
// an 800-pixel viewport gives the week 780. Change them together.
void TFormTelecommande::FormResize() {
  // The input area's margins stand on both sides of the week.
  Editeur->AjusteLargeur(ZoneSaisie->viewport()->width() - 20);
}

// Receives the viewport's events through the filter installed in the constructor. The event is
// still handed to the base class, so the viewport's own resize handling is not cut off here.
bool TFormTelecommande::eventFilter(QObject* watched, QEvent* event) {
  // The input area is laid out after the page: the week follows its final width.
  if (watched == ZoneSaisie->viewport() && event->type() == QEvent::Resize) FormResize();
  return TPageSaisie::eventFilter(watched, event);
}
