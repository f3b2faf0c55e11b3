/*
 * Edits one record of TableCaisses through widgets, filling in the hooks of TFormCamerasLiees.
 * ChargeChamps copies a record into the widgets, ChampsModifies compares the two, and StockeChamps
 * and StockeCameras write back separate halves of the record. The selected model sets the camera
 * limit, shown in the note and applied when a camera is added, and decides whether the
 * automatic-opening box is visible. AjouteCameraCaisse and ControleSaisieCaisse give the verdicts;
 * this code turns them into message boxes and a yes or no. Record indexes are used directly, so
 * callers must pass valid ones.
 */
#include "settings/pages/cash_register_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <algorithm>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/text_helpers.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/page_widgets.h"

using plat::text::CopyField;
using plat::text::FieldText;
using plat::text::Format;
using plat::text::ToQString;
using namespace page_widgets;

namespace {

constexpr int kNbModelesCaisse = 2;

constexpr TTexteDefaut kLibellesCaisse[] = {
    {16, "Ajout de cam\xE9ras"},
    {85, "Mod\xE8le"},
    {349, "Caisse enregistreuse"},
    {382, "Code caisse"},
    {383, "Ouverture automatique"},
};
constexpr TTexteDefaut kMessagesCaisse[] = {
    {93, "Nota : %s cam\xE9ra(s) au plus pour ce mod\xE8le de caisse"},
    {104, "Ce code caisse est d\xE9j\xE0 utilis\xE9"},
};
constexpr TTextesPage kTextesCaisse = TextesPage("caisse", kLibellesCaisse, kMessagesCaisse);

}  // namespace

const TTextesPage* TextesPageCaisse() {
  return &kTextesCaisse;
}

TFormCaisse::TFormCaisse(QWidget* owner)
    : TFormCamerasLiees(owner, "FormCaisse", "Caisse enregistreuse") {
  EnregistreTextesPage(&kTextesCaisse);
  TitreLangue = 349;
  QWidget* p = PanelChamps;
  LabelNumero = NouveauLabel(p, "LabelNumero", "Code caisse");
  SpinNumero = NouveauSpin(p, "SpinNumero", 1, 999999, kLargeurSpinWidgets);
  SpinNumero->setFixedWidth(100);
  LabelModeles = NouveauLabel(p, "LabelModeles", "Mod\xE8le");
  LstModeles = NouvelleListe(p, "LstModeles");
  LstModeles->setFixedWidth(220);
  cbFlagOuverture = NouvelleCase(p, "cbFlagOuverture", "Ouverture automatique");
  GrilleChamps->addWidget(LabelNumero, 1, 0);
  GrilleChamps->addWidget(SpinNumero, 1, 1, Qt::AlignLeft);
  GrilleChamps->addWidget(LabelModeles, 2, 0);
  GrilleChamps->addWidget(LstModeles, 2, 1);
  GrilleChamps->addWidget(cbFlagOuverture, 3, 1);
  // Runs once the widgets exist, since it touches them, and before the connections below, so that
  // resetting the fields does not call handlers on a half-built form.
  Initialise();

  connect(SpinNumero, &QSpinBox::valueChanged, this, [this] { MajEtatSaisie(); });
  connect(cbFlagOuverture, &QCheckBox::toggled, this, [this] { MajEtatSaisie(); });
  connect(LstModeles, &QComboBox::currentIndexChanged, this, [this] { LstModelesChange(); });
}

void TFormCaisse::Initialise() {
  SpinNumero->setRange(1, 999999);
  const QSignalBlocker bloque(LstModeles);
  LstModeles->clear();
  for (int m = 0; m < kNbModelesCaisse; ++m) {
    const char* nom = NomModeleCaisse(m);
    // The entry's text is the name padded to 100 characters, a tab and the code, so model 1 ends
    // in a tab and 1. IndexModele and ModeleChoisi read the code back, because in a sorted list
    // the position need not equal the code.
    AjouteEntree(LstModeles, Format("%-100s\t%d", nom, m), nom, true);
  }
  LstModeles->setCurrentIndex(-1);
  EditLibelle->setMaxLength(20);
  cbFlagOuverture->setChecked(false);
  // The index test cannot be dropped: with nothing selected ModeleChoisi returns 0, which is also
  // the code of a real model. Here the index has just been set to -1, so the box is hidden.
  cbFlagOuverture->setVisible(ModeleChoisi() == kModeleCaisseLeo2 &&
                              LstModeles->currentIndex() >= 0);
}

int TFormCaisse::IndexModele(std::int32_t modele) const {
  for (int i = 0; i < LstModeles->count(); ++i) {
    if (CodeEntree(LstModeles, i, 2, -1) == modele) return i;
  }
  return -1;
}

std::int32_t TFormCaisse::ModeleChoisi() const {
  return CodeEntree(LstModeles, LstModeles->currentIndex(), 2, 0);
}

// The model's limit is capped by the number of camera slots in a record: a model allowing 16 would
// still give 10.
int TFormCaisse::LimiteCameras() const {
  return std::min(kNbMaxCamerasListe, NbCamerasMaxModeleCaisse(ModeleChoisi()));
}

void TFormCaisse::LstModelesChange() {
  MajEtatSaisie();
  cbFlagOuverture->setVisible(LstModeles->currentIndex() >= 0 &&
                              ModeleChoisi() == kModeleCaisseLeo2);
}

void TFormCaisse::AppliqueLangue() {
  TFormCamerasLiees::AppliqueLangue();
  AppliqueTextes({{LabelNumero, 382}, {LabelModeles, 85}, {cbFlagOuverture, 383}});
  MajNote();
}

void TFormCaisse::MajNote() {
  LabelNotaBene->setText(
      ToQString(RemplaceTexte(MessagePage(93), "%s", std::to_string(LimiteCameras()))));
}

int TFormCaisse::IndexRecord(std::uint32_t id) const {
  return IndexCaisse(id);
}

// Clamps the stored count, so -3 gives 0 and a count above kNbMaxCaisses gives kNbMaxCaisses. The
// loop in AjouteCameraChoisie relies on this to bound its indexes.
int TFormCaisse::NbRecords() const {
  return TableCaisses.NbCaisses < 0               ? 0
         : TableCaisses.NbCaisses > kNbMaxCaisses ? kNbMaxCaisses
                                                  : TableCaisses.NbCaisses;
}

std::string TFormCaisse::LibelleRecord(int index) const {
  return FieldText(TableCaisses.ParamCaisses[index].Libelle);
}

std::uint32_t TFormCaisse::CameraRecord(int index, int k) const {
  return TableCaisses.ParamCaisses[index].Cameras[k];
}

void TFormCaisse::ChargeChamps(int index) {
  const TParamCaisse& c = TableCaisses.ParamCaisses[index];
  SpinNumero->setValue(c.CodeCaisse);
  cbFlagOuverture->setChecked(c.OuvertureAutomatique != 0);
  LstModeles->setCurrentIndex(IndexModele(c.Modele));
  // Set here as well because the list emits no change signal when the new record has the same
  // model as the previous one.
  cbFlagOuverture->setVisible(LstModeles->currentIndex() >= 0 &&
                              ModeleChoisi() == kModeleCaisseLeo2);
}

// Models are compared by list position, not by code. A stored code absent from the list gives -1
// on both sides and counts as unchanged, whereas ModeleChoisi would report 0 for it.
bool TFormCaisse::ChampsModifies(int index) const {
  const TParamCaisse& c = TableCaisses.ParamCaisses[index];
  return SpinNumero->value() != c.CodeCaisse ||
         cbFlagOuverture->isChecked() != (c.OuvertureAutomatique != 0) ||
         LstModeles->currentIndex() != IndexModele(c.Modele);
}

// Tests the addition on a copy holding the grid's cameras and the model now selected, so unsaved
// edits count and the table stays untouched. A camera already listed returns true without a second
// line; a refusal shows a message and returns false.
bool TFormCaisse::AjouteCameraChoisie(std::uint32_t idCamera) {
  TParamCaisse copie = TableCaisses.ParamCaisses[IndexFiche];
  std::uint32_t ids[kNbMaxCamerasListe];
  copie.NbCameras = CamerasGrille(ids);
  for (int k = 0; k < kNbMaxCamerasListe; ++k) copie.Cameras[k] = ids[k];
  copie.Modele = ModeleChoisi();
  const TVerdict<TAjoutCamera> v = AjouteCameraCaisse(copie, IndexFiche, idCamera);
  switch (v.Resultat) {
    case TAjoutCamera::Ajoutee:
      AjouteLigneCamera(idCamera);
      return true;
    case TAjoutCamera::DejaListee:
      return true;
    case TAjoutCamera::ListePleine:
      Boite(Format("%s : %d cam\xE9ra(s) pour ce mod\xE8le de caisse", MessagePage(12).c_str(),
                   LimiteCameras()),
            LibellePage(16));
      return false;
    case TAjoutCamera::LimiteAtteinte: {
      // More than the limit of other registers already name it (a table built elsewhere):
      // that is told first.
      int autres = 0;
      // Counts the other registers that name the camera. The break makes a register count once
      // even if the camera fills two of its slots.
      for (int k = 0; k < NbRecords(); ++k) {
        if (k == IndexFiche) continue;
        const TParamCaisse& c = TableCaisses.ParamCaisses[k];
        for (int m = 0; m < kNbMaxCamerasListe; ++m) {
          if (c.Cameras[m] == idCamera) {
            ++autres;
            break;
          }
        }
      }
      // With a limit of 5, exactly 5 other registers bring up only the general refusal; 6 bring up
      // the verdict's own text first.
      if (autres > kNbMaxCaissesParCamera) Boite(v.Texte, LibellePage(16));
      Boite(MessagePage(12), LibellePage(16));
      return false;
    }
  }
  return true;
}

bool TFormCaisse::ValideControles() {
  const TControleCaisse c = ControleSaisieCaisse(
      IndexFiche, Texte(EditLibelle), SpinNumero->value(), ModeleChoisi(), NbLignesCameras());
  // The check can hand back an altered label. It goes into the edit box because StockeChamps reads
  // the label from there.
  if (c.Libelle != Texte(EditLibelle)) EditLibelle->setText(ToQString(c.Libelle));
  std::string erreurs;
  if (c.LibelleVide) erreurs += Texte(LabelLibelle) + "\r\n";
  if (c.TropDeCameras) erreurs += c.TexteCameras;
  if (c.LibelleDoublon) erreurs += MessagePage(47) + "\r\n";
  if (c.CodeDoublon) erreurs += MessagePage(104) + "\r\n";
  if (!erreurs.empty()) {
    const bool doublon = c.LibelleDoublon || c.CodeDoublon;
    // One duplicate is enough to choose heading 45, even when the list also contains an empty
    // label.
    Boite(MessagePage(doublon ? 45 : 38) + " :\r\n\r\n" + erreurs, MessagePage(17));
    return false;
  }
  // Conflicts do not block: they are raised only once there are no errors, and answering Yes
  // accepts the entry.
  if (c.NbConflits > 0) {
    return plat::dialogs::ShowMessage(c.TexteConflit, MessagePage(17), plat::dialogs::MB_YESNO) ==
           plat::dialogs::IDYES;
  }
  return true;
}

void TFormCaisse::StockeChamps(int index) {
  TParamCaisse& c = TableCaisses.ParamCaisses[index];
  c.CodeCaisse = SpinNumero->value();
  c.OuvertureAutomatique = cbFlagOuverture->isChecked() ? 1 : 0;
  CopyField(c.Libelle, Texte(EditLibelle), 20);
  c.Modele = ModeleChoisi();
}

void TFormCaisse::StockeCameras(int index, const std::uint32_t (&ids)[kNbMaxCamerasListe],
                                int nombre) {
  TParamCaisse& c = TableCaisses.ParamCaisses[index];
  // Copies the unused slots too. AjouteCameraChoisie scans every slot of a record without looking
  // at NbCameras, so an id left behind would still count against that camera.
  for (int k = 0; k < kNbMaxCamerasListe; ++k) c.Cameras[k] = ids[k];
  c.NbCameras = nombre;
}

// Sorting can move records, so an index obtained before this call may point to another register
// afterwards; IndexRecord finds it again by id.
void TFormCaisse::Trie() {
  TriCaisses();
}
