/*
 * Edits the dwell times of one camera tour against the shared camera table. ChargeSaisie finds the
 * camera by id and copies the stored times into the spin boxes; each change then runs
 * MajEtatSaisie, which compares the boxes with the table and sets Modifie and the buttons. Ok goes
 * through ValideSaisie, which checks, asks, writes the table and raises ConfigModifiee, while
 * Cancel reloads from the table. IdCamera and NumeroRonde must be set before a load. The preset
 * controls are found by object name, not kept in fields.
 */
#include "settings/pages/ronde_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <exception>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/records/camera.h"
#include "suite/records/record_file.h"
#include "suite/skins.h"
#include "suite/text_helpers.h"
#include "suite/traces.h"
#include "settings/pages/page_texts.h"
#include "settings/window/reglage.h"

using plat::text::FieldText;
using plat::text::FromQString;
using plat::text::ToQString;
using namespace page_ui;

namespace {

constexpr int kPauseMax = 255;  // one byte per preset

// The ids must match those given to LibellePage below. Accents are cp1252 bytes written as hex
// escapes; a digit or a letter a to f right after an escape would be absorbed into it, so such a
// text has to be split into two literals.
constexpr TTexteDefaut kLibellesRonde[] = {
    {98, "Ok"},
    {99, "Rondes"},
    {231, "Ronde"},
    {238, "Annuler"},
    {239, "Pour s'arr\xEAter sur un preset, choisir un temps de pause en secondes (1 \xE0 255 s)\r\n"
          "0 = preset ignor\xE9"},
    {240, "Preset"},
};

constexpr TTexteDefaut kMessagesRonde[] = {
    {7, "Annuler"},
    {17, "Erreur"},
    {21, "Erreur pendant l'enregistrement des param\xE8tres"},
    {24, "Erreur pendant le chargement des param\xE8tres"},
    {29, "Abandonner les modifications ?"},
    {32, "Modifications"},
    {33, "Enregistrer les modifications ?"},
};

constexpr TTextesPage kTextesRonde = TextesPage("ronde", kLibellesRonde, kMessagesRonde);

// Shared by the constructor and the lookups, so that both build the same name: base "EditPreset"
// and p 9 give "EditPreset9".
std::string NomControle(const char* base, int p) {
  return std::string(base) + std::to_string(p);
}

std::string Manque(const std::string& nom) {
  return "Ne trouve pas le contr\xF4le " + nom;
}

}  // namespace

const TTextesPage* TextesPageRonde() {
  return &kTextesRonde;
}

TFormRonde::TFormRonde(QWidget* owner) : TPageSaisie(owner) {
  EnregistreTextesPage(&kTextesRonde);
  setObjectName("FormRonde");
  SetCaption("Ronde");
  FixeTexte(LabelForm, "Rondes");
  QWidget* p = PanelSaisie;

  LabelRonde = NouveauLabel(p, "LabelRonde", "-");
  QFont gras = LabelRonde->font();
  gras.setBold(true);
  LabelRonde->setFont(gras);
  LabelAide = NouveauLabel(p, "LabelAide", "");
  LabelAide->setWordWrap(true);

  auto* grille = new QGridLayout;
  grille->setHorizontalSpacing(10);
  grille->setVerticalSpacing(4);
  for (int n = 1; n <= kNbPresetsRonde; ++n) {
    const std::string nomLabel = NomControle("LabelPreset", n);
    const std::string nomEdit = NomControle("EditPreset", n);
    QLabel* label = NouveauLabel(p, nomLabel.c_str(), "");
    label->setMinimumWidth(170);
    QSpinBox* edit = NouveauSpin(p, nomEdit.c_str(), 0, 100);
    // Two blocks of eight rows, each three grid columns wide: preset 1 goes to row 0, column 0,
    // preset 9 to row 0, column 3, preset 16 to row 7, column 3. The spin box takes the next
    // column and the third one is the gap between the blocks.
    const int ligne = (n - 1) % 8;
    const int colonne = (n - 1) / 8 * 3;
    grille->addWidget(label, ligne, colonne);
    grille->addWidget(edit, ligne, colonne + 1);
    // Fires for setValue as well as for typing, so loading a tour also passes through
    // MajEtatSaisie.
    connect(edit, &QSpinBox::valueChanged, this, [this] { MajEtatSaisie(); });
  }
  grille->setColumnMinimumWidth(2, 30);
  grille->setColumnStretch(6, 1);

  auto* colonne = new QVBoxLayout(p);
  colonne->setContentsMargins(10, 8, 10, 8);
  colonne->setSpacing(10);
  colonne->addWidget(LabelRonde);
  colonne->addLayout(grille);
  colonne->addWidget(LabelAide);
  colonne->addStretch(1);

  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
}

// Must run before the first load: with the range of 0 to 100 set at construction, a stored pause
// of 180 would be shown as 100 and then count as a change.
void TFormRonde::FormCreate() {
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  // The design ranges give way to the byte the record keeps.
  for (int n = 1; n <= kNbPresetsRonde; ++n) {
    if (QSpinBox* s = EditPreset(n)) {
      s->setRange(0, kPauseMax);
      s->update();
    }
  }
  AppliqueLangue();
}

// Gives the presets their generic captions first, then replaces them when a camera is loaded, so a
// language change keeps the preset names on screen.
void TFormRonde::AppliqueLangue() {
  SetCaption(LibellePage(99));
  FixeTexte(LabelForm, LibellePage(99));
  FixeTexte(LabelAide, LibellePage(239));
  for (int n = 1; n <= kNbPresetsRonde; ++n) {
    if (QLabel* l = LabelPreset(n)) FixeTexte(l, LibellePage(240) + " " + std::to_string(n));
  }
  ButtonOk->SetCaption(LibellePage(98));
  ButtonCancel->SetCaption(LibellePage(238));
  // The captions of a loaded tour name its presets.
  if (IndexCam >= 0 && IndexCam < TableCameras.NbCameras) {
    const TParamCamera& c = TableCameras.ParamCameras[IndexCam];
    for (int n = 1; n <= kNbPresetsRonde; ++n) {
      const std::string nom = FieldText(c.NomsPresets[n - 1]);
      if (QLabel* l = LabelPreset(n)) {
        FixeTexte(l, !nom.empty() ? nom : "(" + LibellePage(240) + " " + std::to_string(n) + ")");
      }
    }
    FixeTexte(LabelRonde, "(" + LibellePage(231) + " " + std::to_string(Ronde() + 1) + ")");
  }
}

QSpinBox* TFormRonde::EditPreset(int p) const {
  return findChild<QSpinBox*>(ToQString(NomControle("EditPreset", p)));
}

QLabel* TFormRonde::LabelPreset(int p) const {
  return findChild<QLabel*>(ToQString(NomControle("LabelPreset", p)));
}

// Forces the index into the table's range, since it is used to subscript Rondes: -1 gives tour 0
// and 7 gives tour 3.
int TFormRonde::Ronde() const {
  return NumeroRonde < 0 ? 0 : NumeroRonde >= kNbRondes ? kNbRondes - 1 : NumeroRonde;
}

// Returns a reference into the camera table, so assigning to it changes the stored tour at once.
// IndexCam is not checked here: callers must have made sure that it is a valid index. Presets
// count from 1, the array from 0.
std::uint8_t& TFormRonde::Pause(int p) const {
  return TableCameras.ParamCameras[IndexCam].Rondes[Ronde()][p - 1];
}

// Returns false when the camera is unknown or reading it throws. A missing control is reported and
// skipped, and does not make the load fail.
bool TFormRonde::ChargeSaisie() {
  bool resultat = true;
  PanelFenetreSaisie->setEnabled(false);
  Modifie = 0;
  IndexCam = IndexCamera(static_cast<std::uint32_t>(IdCamera));
  // An index past the cameras in use is treated like an unknown camera, so the rest of the page
  // only has to test for a negative one.
  if (IndexCam >= TableCameras.NbCameras) IndexCam = -1;
  if (IndexCam < 0) {
    resultat = false;
  } else {
    try {
      const TParamCamera& c = TableCameras.ParamCameras[IndexCam];
      for (int n = 1; n <= kNbPresetsRonde; ++n) {
        QLabel* l = LabelPreset(n);
        if (l == nullptr) {
          plat::dialogs::ShowMessage(Manque(NomControle("LabelPreset", n)),
                                     FromQString(objectName()), plat::dialogs::MB_OK);
          continue;
        }
        const std::string nom = FieldText(c.NomsPresets[n - 1]);
        FixeTexte(l, !nom.empty() ? nom : "(" + LibellePage(240) + " " + std::to_string(n) + ")");
      }
      FixeTexte(LabelVoieNom, FieldText(c.Libelle));
      FixeTexte(LabelRonde, "(" + LibellePage(231) + " " + std::to_string(Ronde() + 1) + ")");
      for (int n = 1; n <= kNbPresetsRonde; ++n) {
        QSpinBox* s = EditPreset(n);
        if (s == nullptr) {
          plat::dialogs::ShowMessage(Manque(NomControle("EditPreset", n)),
                                     FromQString(objectName()), plat::dialogs::MB_OK);
          continue;
        }
        s->setValue(Pause(n));
      }
    } catch (const std::exception&) {
      plat::dialogs::ShowMessage(MessagePage(24), MessagePage(17), plat::dialogs::MB_OK);
      resultat = false;
    }
  }
  PanelFenetreSaisie->setEnabled(true);
  // Run once more after all boxes are filled, so that Modifie reflects the complete tour and not a
  // half-loaded one.
  MajEtatSaisie();
  return resultat;
}

// Recomputes Modifie from the values themselves, so typing a pause back to its stored value clears
// the change again. The loop stops at the first difference; missing boxes met before it are
// gathered into one message.
void TFormRonde::MajEtatSaisie() {
  if (!Saisie()) return;
  bool modifie = false;
  std::string manquants;
  if (IndexCam >= 0 && IndexCam < TableCameras.NbCameras) {
    for (int n = 1; n <= kNbPresetsRonde && !modifie; ++n) {
      const QSpinBox* s = EditPreset(n);
      if (s == nullptr) {
        manquants += Manque(NomControle("EditPreset", n)) + "\r\n";
        continue;
      }
      modifie = s->value() != Pause(n);
    }
  }
  if (!manquants.empty()) {
    plat::dialogs::ShowMessage(manquants, FromQString(objectName()), plat::dialogs::MB_OK);
  }
  Modifie = modifie ? 1 : 0;
  MontreBoutons(Modifie != 0);
}

bool TFormRonde::ControleSaisie() {
  std::string manquants;
  for (int n = 1; n <= kNbPresetsRonde; ++n) {
    QSpinBox* s = EditPreset(n);
    if (s == nullptr) {
      manquants += Manque(NomControle("EditPreset", n)) + "\r\n";
      continue;
    }
    // Works on the text in the box, not on value(), and puts an out-of-range number back to the
    // nearest limit: 300 becomes 255.
    const int v = TexteVersEntier(FromQString(s->cleanText()));
    if (v > kPauseMax) {
      s->setValue(kPauseMax);
    } else if (v < 0) {
      s->setValue(0);
    }
  }
  if (manquants.empty()) return true;
  plat::dialogs::ShowMessage(manquants, "Erreur", plat::dialogs::MB_OK);
  return false;
}

// True means that the caller may go on: nothing had changed, the user declined to save, the camera
// no longer exists, or the times were stored. False means a missing control or an exception.
bool TFormRonde::ValideSaisie(bool bDemande) {
  if (Modifie == 0) return true;
  if (!ControleSaisie()) return false;
  if (bDemande && !ConfirmeOuiNon(MessagePage(33).c_str(), MessagePage(32).c_str())) {
    Modifie = 0;
    MontreBoutons(false);
    return true;
  }
  // Looked up again, because the index found at load time may no longer point to this camera.
  IndexCam = IndexCamera(static_cast<std::uint32_t>(IdCamera));
  if (IndexCam >= TableCameras.NbCameras) IndexCam = -1;
  if (IndexCam < 0) return true;  // the camera is gone: nothing to store
  bool resultat = true;
  try {
    for (int n = 1; n <= kNbPresetsRonde; ++n) {
      const QSpinBox* s = EditPreset(n);
      if (s == nullptr) {
        plat::dialogs::ShowMessage(Manque(NomControle("EditPreset", n)),
                                   FromQString(objectName()), plat::dialogs::MB_OK);
        resultat = false;
        continue;
      }
      // The cast to one byte loses nothing, as FormCreate limits the boxes to 0..255.
      Pause(n) = static_cast<std::uint8_t>(s->value());
    }
  } catch (const std::exception&) {
    plat::dialogs::ShowMessage(MessagePage(21), MessagePage(17), plat::dialogs::MB_OK);
    resultat = false;
  }
  // The table now equals the boxes, so this comparison brings Modifie back to 0 and updates the
  // buttons.
  MajEtatSaisie();
  ConfigModifiee = true;
  return resultat;
}

void TFormRonde::ButtonOkClick() {
  // Taking the focus away from the spin box makes it commit a text still being typed before the
  // values are read.
  setFocus();
  if (ValideSaisie(true) && FormReglage != nullptr) FormReglage->SauveTempo();
}

void TFormRonde::ButtonCancelClick() {
  // The edits live only in the boxes until Ok, so reloading from the table is enough to drop them.
  if (ConfirmeOuiNon(MessagePage(29).c_str(), MessagePage(7).c_str())) ChargeSaisie();
}

void TFormRonde::FormClose(plat::CloseAction& action) {
  action = plat::CloseAction::Free;
}
