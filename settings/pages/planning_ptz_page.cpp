/*
 * Edits a camera's weekly table of pan-tilt-zoom positions, one byte per quarter-hour.
 * ChargeSaisie copies the camera's row into the editor, whose callbacks ask this page for the
 * colour, text and value of a cell. After an edit MajEtatSaisie compares the editor's row with the
 * record to decide whether OK and Cancel show. ValideSaisie copies the row back into the camera
 * table in memory, and ButtonOkClick then calls SauveTempo on the settings window. FormCreate has
 * to fill the choice list first, since a choice's position in it gives the byte stored.
 */
#include "settings/pages/planning_ptz_page.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cstring>
#include <exception>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/records/record_file.h"
#include "suite/skins.h"
#include "suite/traces.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/schedule_grid.h"
#include "settings/window/reglage.h"

using plat::text::FieldText;
using plat::text::Format;
using plat::text::ToQString;
using namespace page_ui;

namespace {

constexpr TTexteDefaut kLibellesPtz[] = {
    {231, "Ronde"},
    {240, "Preset"},
};

constexpr TTexteDefaut kMessagesPtz[] = {
    {7, "Annuler"},
    {17, "Erreur"},
    {21, "Erreur pendant l'enregistrement des param\xE8tres"},
    {24, "Erreur pendant le chargement des param\xE8tres"},
    {29, "Abandonner les modifications ?"},
    {32, "Modifications"},
    {33, "Enregistrer les modifications ?"},
};

constexpr TTextesPage kTextesPtz = TextesPage("planning ptz", kLibellesPtz, kMessagesPtz);

}  // namespace

const TTextesPage* TextesPagePlanningPtz() {
  return &kTextesPtz;
}

// Values 1 to 16 share one colour, while 17, 18 and 19 have their own; 20 and anything above fall
// to the default. Bytes run blue, green, red, so 0x0080FFFF is a light yellow.
std::int32_t CouleurPlanningPtz(std::uint8_t valeur) {
  if (valeur == 0) return kCouleurFondPlanning;
  if (valeur <= 16) return 0x00FFFF80;  // presets
  switch (valeur) {
    case 17:
      return 0x00B0D8FF;
    case 18:
      return 0x0080FFFF;
    case 19:
      return 0x00C6FF8C;
    default:
      return 0x00FFC4FF;
  }
}

TFormPlanningPtz::TFormPlanningPtz(QWidget* owner) : TPageSaisie(owner) {
  EnregistreTextesPage(&kTextesPtz);
  setObjectName("FormPlanningPtz");
  SetCaption("Planning de rondes");
  FixeTexte(LabelForm, "Planning de ronde");

  TConfigPlanning config;
  config.NbLignes = 1;
  config.HauteurLigne = 15;
  config.PremierTag = 0;
  config.BullesEntreeSortie = false;
  Editeur = new TEditeurPlanning(PanelSaisie, config);
  Editeur->PanelSelection->setObjectName("PanelSelection2");
  // Points into the editor's own storage, so a write through PlanningEdite changes what the editor
  // draws at its next repaint.
  PlanningEdite = Editeur->PlanningEdite;
  Preset = NouveauLabel(Editeur, "Preset", "");
  Preset->setAutoFillBackground(true);
  Preset->setPalette(Editeur->Status->palette());
  Preset->setFrameShape(QFrame::Box);
  Preset->setContentsMargins(2, 0, 2, 0);
  Preset->hide();
  Editeur->BulleValeur = Preset;

  PanelSelection = NouveauPanel(PanelSaisie, "PanelSelection");
  {
    auto* h = new QHBoxLayout(PanelSelection);
    h->setContentsMargins(6, 4, 6, 4);
    LabelNbImage = NouveauLabel(PanelSelection, "LabelNbImage", "Preset ou ronde");
    NbImage = NouvelleListe(PanelSelection, "NbImage");
    NbImage->setMinimumContentsLength(12);
    h->addWidget(LabelNbImage);
    h->addWidget(NbImage);
  }

  auto* colonne = new QVBoxLayout(PanelSaisie);
  colonne->setContentsMargins(10, 8, 10, 8);
  colonne->setSpacing(8);
  colonne->addWidget(PanelSelection, 0, Qt::AlignLeft);
  colonne->addWidget(Editeur, 0, Qt::AlignLeft);
  colonne->addStretch(1);

  Editeur->CouleurValeur = [](int, int, int, std::uint8_t v) { return CouleurPlanningPtz(v); };
  Editeur->TexteValeur = [this](int, std::uint8_t v) -> std::string {
    // Empty cells and values above 20 get no text, which also keeps the index inside the 20
    // entries.
    return v >= 1 && v <= 20 ? TextesCellules[v - 1] : std::string();
  };
  Editeur->ValeurAjout = [this](int) {
    // List positions start at 0 and cell values at 1: the first preset writes 1, and the first
    // tour, at position 16, writes 17.
    return static_cast<std::uint8_t>(NbImage->currentIndex() + 1);
  };
  Editeur->SuiviValeur = [this](TGrilleJour* g, int x, int y) { BulleValeur(g, x, y); };
  Editeur->MajEtatSaisie = [this] { MajEtatSaisie(); };

  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
  // Over the input panel outside the grids the bubbles are hidden.
  PanelSaisie->setMouseTracking(true);
  PanelSaisie->installEventFilter(this);
  // Without tracking, Qt sends move events only while a mouse button is held, and a plain hover
  // would leave the bubble up.
  Editeur->setMouseTracking(true);
  Editeur->installEventFilter(this);
}

void TFormPlanningPtz::FormCreate() {
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  CouleurFond(PanelSelection, SkinCouleurs.PanelBackgroundColor);
  AplatitPanel(PanelSelection);
  Editeur->VueLacunes = 0;
  for (int v = 1; v <= 16; ++v) TextesCellules[v - 1] = std::to_string(v);
  // Tours are numbered from 1 again: value 17 uses index 16 and reads "1", like preset 1, so the
  // cell colour tells the two apart.
  for (int t = 1; t <= 4; ++t) TextesCellules[16 + t - 1] = std::to_string(t);
  RemplitChoix();
  NbImage->setCurrentIndex(0);
  Editeur->CacheBulles();
  Editeur->ActiveBoutonsSelection(false);
}

// The order of the lines is part of the stored format: 16 presets, then 4 tours. Inserting or
// moving a line would change the value written by ValeurAjout and the name shown by BulleValeur.
void TFormPlanningPtz::RemplitChoix() {
  // Read before clear(), which drops the selection, so that a language change keeps the
  // installer's choice.
  const int index = NbImage->currentIndex();
  NbImage->clear();
  for (int n = 1; n <= 16; ++n) {
    NbImage->addItem(ToQString(Format("%s %2d", LibellePage(240).c_str(), n)));
  }
  for (int n = 1; n <= 4; ++n) {
    NbImage->addItem(ToQString(Format("%s %2d", LibellePage(231).c_str(), n)));
  }
  NbImage->setCurrentIndex(index < 0 ? 0 : index);
}

void TFormPlanningPtz::AppliqueLangue() {
  Editeur->AppliqueLangue();
  RemplitChoix();
}

void TFormPlanningPtz::BulleValeur(TGrilleJour* grille, int x, int y) {
  const std::uint8_t v = Editeur->Valeur(0, Editeur->Jour(grille), grille->ColonneEn(x));
  // Value v is named by line v - 1, so 18 shows the second tour; an empty cell or a y outside 0 to
  // 16 hides the bubble.
  if (y >= 0 && y < 17 && v >= 1 && v <= NbImage->count()) {
    Preset->setText(NbImage->itemText(v - 1));
    Preset->show();
  } else {
    Preset->hide();
  }
}

bool TFormPlanningPtz::ChargeSaisie() {
  bool resultat = true;
  PanelFenetreSaisie->setEnabled(false);
  Modifie = 0;
  IndexCam = IndexCamera(static_cast<std::uint32_t>(IdCamera));
  // An unknown camera leaves IndexCam at -1: the editor keeps its content, MajEtatSaisie finds
  // nothing modified and the load still returns true.
  if (IndexCam >= TableCameras.NbCameras) IndexCam = -1;
  if (IndexCam >= 0) {
    try {
      const TParamCamera& c = TableCameras.ParamCameras[IndexCam];
      FixeTexte(LabelVoieNom, FieldText(c.Libelle));
      // Copies the whole week, so edits stay out of the record until ValideSaisie.
      PlanningEdite[0] = c.PlanningPtz;
      Editeur->CacheBulles();
      Editeur->EffaceSelections();
      Editeur->Repeint();
    } catch (const std::exception&) {
      plat::dialogs::ShowMessage(MessagePage(24), MessagePage(17), plat::dialogs::MB_OK);
      resultat = false;
    }
  }
  PanelFenetreSaisie->setEnabled(true);
  MajEtatSaisie();
  return resultat;
}

void TFormPlanningPtz::MajEtatSaisie() {
  if (!Saisie()) return;
  // Compares content rather than remembering that an edit took place, so putting a cell back to
  // its stored value hides the buttons again.
  Modifie = IndexCam >= 0 && IndexCam < TableCameras.NbCameras &&
                    std::memcmp(&PlanningEdite[0], &TableCameras.ParamCameras[IndexCam].PlanningPtz,
                                sizeof(TPlanningSemaine)) != 0
                ? 1
                : 0;
  ButtonOk->setVisible(Modifie != 0);
  ButtonCancel->setVisible(Modifie != 0);
}

bool TFormPlanningPtz::ValideSaisie(bool bDemande) {
  if (Modifie == 0) return true;
  if (IndexCam < 0 || IndexCam >= TableCameras.NbCameras) return true;
  if (!ControleSaisie()) return false;
  // A refusal still returns true, as the caller may go on; the record has not been touched at this
  // point.
  if (bDemande && !ConfirmeOuiNon(MessagePage(33).c_str(), MessagePage(32).c_str())) {
    Modifie = 0;
    return true;
  }
  bool resultat = true;
  try {
    TableCameras.ParamCameras[IndexCam].PlanningPtz = PlanningEdite[0];
  } catch (const std::exception&) {
    plat::dialogs::ShowMessage(MessagePage(21), MessagePage(17), plat::dialogs::MB_OK);
    resultat = false;
  }
  // The row now equals the record, so this clears Modifie and hides the buttons.
  MajEtatSaisie();
  ConfigModifiee = true;
  return resultat;
}

void TFormPlanningPtz::ButtonOkClick() {
  setFocus();
  if (ValideSaisie(false) && FormReglage != nullptr) FormReglage->SauveTempo();
  MajEtatSaisie();
}

void TFormPlanningPtz::ButtonCancelClick() {
  if (ConfirmeOuiNon(MessagePage(29).c_str(), MessagePage(7).c_str())) ChargeSaisie();
}

void TFormPlanningPtz::FormActivate() {
  Editeur->CacheBulles();
  Editeur->EffaceSelections();
  Editeur->Repeint();
}

void TFormPlanningPtz::FormShow() {
  TPageSaisie::FormShow();
  FormActivate();
}

void TFormPlanningPtz::FormClose(plat::CloseAction& action) {
  action = plat::CloseAction::Free;
}

void TFormPlanningPtz::FormResize() {
  if (Editeur->AjusteLargeur(ZoneSaisie->viewport()->width() - 10)) {
    SetCaption(Format("Largeur cellule %d, Largeur Form %d", Editeur->LargeurCellule, width()));
  }
}

bool TFormPlanningPtz::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == PanelSaisie || watched == Editeur) && event->type() == QEvent::MouseMove) {
    Editeur->CacheBulles();
  }
  // The event goes on to the base class, so hiding the bubbles does not consume the mouse move.
  return TPageSaisie::eventFilter(watched, event);
}
