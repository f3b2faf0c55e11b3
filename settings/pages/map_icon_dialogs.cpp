/*
 * Lets the user pick what a map icon stands for and which picture it shows, in one dialog for
 * buttons and one for cameras. The caller fills IconesPlan first; FormCreate loads it into the
 * controls, Ok checks the entry and writes it back, and Annuler or Escape sets the id to 0 so the
 * caller knows nothing was chosen. List lines carry their codes and ids as tab-separated fields
 * behind the visible text, and CodeEntree reads them back by field number. Chosen pictures go
 * through ChoisitImageIcone, which copies them into Dossiers.RepBoutons under a name that fits the
 * record field.
 */
#include "settings/pages/map_icon_dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <utility>

#include "platform/dialogs/file_dialogs.h"
#include "platform/dialogs/messagebox.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/records/map.h"
#include "suite/skins.h"
#include "settings/pages/detection_widgets.h"
#include "settings/pages/output_command_dialog.h"
#include "settings/pages/page_texts.h"
#include "settings/pages/page_widgets.h"
#include "settings/window/small_dialogs.h"

using plat::text::FieldText;
using plat::text::Format;
using plat::text::FromQString;
using plat::text::ToQString;
using namespace page_widgets;

// Single exchange object between the map page and the dialogs: whatever one dialog writes must be
// read before the next one is prepared.
TIconesPlan IconesPlan;

namespace {

constexpr int kLargeurBouton = 430;
constexpr int kHauteurBouton = 300;
constexpr int kLargeurCams = 430;
constexpr int kHauteurCams = 250;
constexpr int kTaillePreview = 48;

// Texts without an id elsewhere.
constexpr int kLibelleImageIcone = 363;
constexpr int kLibelleTitreBouton = 375;
constexpr int kLibelleTypeAction = 376;
constexpr int kLibelleObjet = 377;
constexpr int kLibelleNavigationPlans = 378;
constexpr int kLibelleAppelsPreset = 379;

constexpr TTexteDefaut kLibellesIconesPlan[] = {
    {0, "Cam\xE9ra"},
    {237, "Ok"},
    {238, "Annuler"},
    {240, "Preset"},
    {kLibelleImageIcone, "Image"},
    {kLibelleTitreBouton, "Bouton"},
    {kLibelleTypeAction, "Type d'action"},
    {kLibelleObjet, "Objet"},
    {kLibelleNavigationPlans, "Navigation plans"},
    {kLibelleAppelsPreset, "Appels de preset"},
};
constexpr TTexteDefaut kMessagesIconesPlan[] = {
    {17, "Erreur"},
    {38, "Veuillez renseigner les champs suivants :"},
};
constexpr TTextesPage kTextesIconesPlan =
    TextesPage("dlg_icones_plan", kLibellesIconesPlan, kMessagesIconesPlan);

// Field 1 is the text padded to at least 100 characters, field 2 the action code; a longer text is
// not cut, so the tab still separates the fields.
std::string LigneType(const std::string& texte, int code) {
  return Format("%-*s \t%d", 100, texte.c_str(), code);
}

// Three fields: text, id and kind (1 map, 2 camera). A camera "Cour" with id 12 gives "Cour"
// padded to 100, a space, a tab, 12, a tab and 2; ButtonOkClick takes both the id and the action
// from this line.
std::string LigneObjet(const std::string& texte, std::uint32_t id, int genre) {
  return Format("%-*s \t%d\t%d", 100, texte.c_str(), static_cast<int>(id), genre);
}

std::string LigneCamera(const std::string& texte, std::uint32_t id) {
  return Format("%-*s \t%d\t", 100, texte.c_str(), static_cast<int>(id));
}

// Qt's dialog takes "Description (*.ext);;..." where the platform writes
// "Description (*.ext)|*.ext|...".
QString FiltreQt(const std::string& filtre) {
  QStringList parties = ToQString(filtre).split('|');
  QStringList descriptions;
  // The parts alternate description and pattern; stepping by two keeps the descriptions, which
  // already hold the pattern in brackets. "Images bitmap (*.bmp)|*.bmp|Images jpeg (*.jpg)|*.jpg"
  // becomes "Images bitmap (*.bmp);;Images jpeg (*.jpg)".
  for (int i = 0; i < parties.size(); i += 2) descriptions << parties[i];
  return descriptions.join(";;");
}

// Cuts after the last backslash, slash or colon, so Windows and Qt style paths both work; a name
// without any of them comes back whole.
std::string NomSansDossier(const std::string& chemin) {
  const std::size_t p = chemin.find_last_of("\\/:");
  return p == std::string::npos ? chemin : chemin.substr(p + 1);
}

// The picture in the preview, reduced to fit when it is larger.
void MontreApercu(QLabel* apercu, const std::string& cheminLocal) {
  // A missing file and an unreadable one both end as a null image, which empties the preview
  // instead of leaving the earlier picture.
  const QImage image = plat::paths::FileExists(cheminLocal) ? LitImageBmp(cheminLocal) : QImage();
  if (image.isNull()) {
    apercu->clear();
    return;
  }
  QPixmap p = QPixmap::fromImage(image);
  if (p.width() > kTaillePreview || p.height() > kTaillePreview) {
    // The ratio is kept: a 96 x 48 picture is shown as 48 x 24. Smaller pictures are not enlarged.
    p = p.scaled(kTaillePreview, kTaillePreview, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  apercu->setPixmap(p);
}

std::string CheminBouton(const std::string& nom) {
  return plat::paths::Local(Format("%s\\%s", Dossiers.RepBoutons.c_str(), nom.c_str()));
}

QLabel* NouvelApercu(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName("ImageBouton");
  l->setFixedSize(kTaillePreview, kTaillePreview);
  l->setAlignment(Qt::AlignCenter);
  l->setFrameShape(QFrame::StyledPanel);
  return l;
}

// Image label, read-only name edit, "..." button and the preview on one grid row.
void LigneImage(QWidget* saisie, QGridLayout* g, int rang, QLabel** label, QLineEdit** edit,
                TQSBouton** bouton, QLabel** apercu) {
  *label = NouveauLabel(saisie, "LabelImage", "Image");
  *edit = NouvelEdit(saisie, "EditCheminIcone");
  (*edit)->setReadOnly(true);
  *bouton = NouveauBouton(saisie, "BtnSelRep", "...", 26, 22);
  *apercu = NouvelApercu(saisie);
  // Column 0 holds the label, 1 the edit and 2 the button; the preview takes the row below, so the
  // caller must leave rang + 1 free.
  g->addWidget(*label, rang, 0);
  g->addWidget(*edit, rang, 1);
  g->addWidget(*bouton, rang, 2);
  g->addWidget(*apercu, rang + 1, 1, Qt::AlignLeft);
}

// The dialog's frame (its panels kept in the dialog's members) for the rows that follow.
dialogue_peripherique::TCadre CreeCadreIcone(plat::Form* dialogue, int largeur, int hauteur,
                                             const char* titre, TPanel** panelSaisie,
                                             TPanel** panelTitre, QLabel** labelForm) {
  const dialogue_peripherique::TCadre cadre =
      dialogue_peripherique::CreeCadre(dialogue, largeur, hauteur, titre);
  *panelSaisie = cadre.PanelFenetreSaisie;
  *panelTitre = cadre.PanelTitre;
  *labelForm = cadre.LabelForm;
  return cadre;
}

// The label / control grid of the dialogs' input area.
QGridLayout* GrilleSaisie(QWidget* saisie) {
  auto* g = new QGridLayout(saisie);
  g->setContentsMargins(12, 10, 12, 6);
  g->setHorizontalSpacing(8);
  g->setVerticalSpacing(6);
  g->setColumnStretch(1, 1);
  return g;
}

// The entry whose line carries that id (second field); the first entry when none does, -1
// for an empty list.
int LigneDeId(const QComboBox* liste, std::int32_t id) {
  for (int i = 0; i < liste->count(); ++i) {
    if (CodeEntree(liste, i, 2, 0) == id) return i;
  }
  return liste->count() > 0 ? 0 : -1;
}

// True when nothing is missing; otherwise the box lists the missing fields.
bool SaisieComplete(const std::string& manques) {
  if (manques.empty()) return true;
  plat::dialogs::ShowMessage(MessagePage(38) + "\r\n\r\n" + manques, MessagePage(17),
                             plat::dialogs::MB_OK);
  return false;
}

}  // namespace

bool ChoixImageCarteDialogue(QWidget* parent, const std::string& filtre, const std::string& dossier,
                             std::string& choisi) {
  // Paths are local 8-bit strings here and are converted at Qt's border in both directions; choisi
  // is left alone when the user cancels.
  const QString fichier = plat::dialogs::OpenFileName(
      parent, QString(), QString::fromLocal8Bit(dossier.c_str()), FiltreQt(filtre));
  if (fichier.isEmpty()) return false;
  choisi = fichier.toLocal8Bit().toStdString();
  return true;
}

const TTextesPage* TextesDlgIconesPlan() {
  return &kTextesIconesPlan;
}

std::string NomImageAjuste(const std::string& nom, std::size_t largeur,
                           const std::string& dossier) {
  // Example with largeur 20: "photo_du_parking_nord.bmp" has 25 characters, so 3 are kept for the
  // counter and 4 for ".bmp", leaving a stem of 13, "photo_du_park". The result is
  // "photo_du_park001.bmp", or 002 when 001 is taken.
  if (nom.size() <= largeur) return nom;
  const std::size_t point = nom.rfind('.');
  const std::string ext = point == std::string::npos ? std::string() : nom.substr(point);
  const std::string base = point == std::string::npos ? nom : nom.substr(0, point);
  // The guard keeps the unsigned subtraction from wrapping when the extension nearly fills the
  // field; the stem is then empty.
  const std::size_t place = largeur > 3 + ext.size() ? largeur - 3 - ext.size() : 0;
  const std::string stem = base.substr(0, place);
  for (int k = 1; k <= 998; ++k) {
    const std::string essai = Format("%s\\%s%03d%s", dossier.c_str(), stem.c_str(), k, ext.c_str());
    // A counted name is taken only when no such file exists, so a picture already used by another
    // icon is not replaced.
    if (!plat::paths::FileExists(plat::paths::Local(essai))) {
      return Format("%s%03d%s", stem.c_str(), k, ext.c_str());
    }
  }
  return nom;
}

bool CopieImageDans(const std::string& source, const std::string& dossier, const std::string& nom) {
  const std::string cible = plat::paths::Local(Format("%s\\%s", dossier.c_str(), nom.c_str()));
  const QFileInfo de(QString::fromLocal8Bit(source.c_str()));
  const QFileInfo vers(QString::fromLocal8Bit(cible.c_str()));
  // Canonical paths see through different spellings of one file, so a picture picked inside the
  // target folder is not copied onto itself. The existence test comes first because Qt gives an
  // empty canonical path for a missing file, and two empty paths would compare equal.
  if (vers.exists() && de.canonicalFilePath() == vers.canonicalFilePath()) return true;
  return CopieFichierPage(source, cible);
}

// Returns the bare name to store, or an empty string when the user cancels or the copy fails;
// ChoisitEtMontre treats both as no change.
std::string ChoisitImageIcone(QWidget* parent, const TChoixImageCarte& choix, std::size_t largeur) {
  if (!plat::paths::DirectoryExists(Dossiers.RepBoutons))
    plat::paths::CreateDir(Dossiers.RepBoutons);
  std::string choisi;
  if (!choix(parent, kFiltreImagesCarte, Dossiers.RepBoutons, choisi) || choisi.empty()) {
    return {};
  }
  const std::string nom = NomImageAjuste(NomSansDossier(choisi), largeur, Dossiers.RepBoutons);
  if (!CopieImageDans(choisi, Dossiers.RepBoutons, nom)) return {};
  return nom;
}

namespace {

// A picture chosen for the icon: copied into BOUTONS, previewed and named in the edit.
void ChoisitEtMontre(QWidget* parent, const TChoixImageCarte& choix, std::size_t largeur,
                     QLabel* apercu, QLineEdit* edit) {
  const std::string nom = ChoisitImageIcone(parent, choix, largeur);
  // Nothing chosen: preview and edit keep the earlier picture.
  if (nom.empty()) return;
  MontreApercu(apercu, CheminBouton(nom));
  FixeTexte(edit, nom);
}

}  // namespace

// --- Button dialog ---------------------------------------------------------------------

TFormDlgBouton::TFormDlgBouton(QWidget* owner, TChoixImageCarte choixImage)
    : plat::Form(owner), choixImage_(std::move(choixImage)) {
  EnregistreTextesPage(&kTextesIconesPlan);
  setObjectName("FormDlgBouton");
  SetCaption("Bouton");
  const dialogue_peripherique::TCadre cadre = CreeCadreIcone(
      this, kLargeurBouton, kHauteurBouton, "Bouton", &PanelFenetreSaisie, &PanelTitre, &LabelForm);
  auto* saisie = new QWidget(PanelFenetreSaisie);
  QGridLayout* g = GrilleSaisie(saisie);
  LabelTypes = NouveauLabel(saisie, "LabelTypes", "Type d'action");
  LstTypes = NouvelleListe(saisie, "LstTypes");
  LabelObjets = NouveauLabel(saisie, "LabelObjets", "Objet");
  LstObjets = NouvelleListe(saisie, "LstObjets");
  LabelPreset = NouveauLabel(saisie, "LabelPreset", "Preset");
  LstPresets = NouvelleListe(saisie, "LstPresets");
  g->addWidget(LabelTypes, 0, 0);
  g->addWidget(LstTypes, 0, 1, 1, 2);
  g->addWidget(LabelObjets, 1, 0);
  g->addWidget(LstObjets, 1, 1, 1, 2);
  g->addWidget(LabelPreset, 2, 0);
  g->addWidget(LstPresets, 2, 1, 1, 2);
  LigneImage(saisie, g, 3, &LabelImage, &EditCheminIcone, &BtnSelRep, &ImageBouton);
  g->setRowStretch(5, 1);
  cadre.Colonne->addWidget(saisie, 1);
  PanelBoutons = dialogue_peripherique::CreeBoutons(this, cadre, &ButtonOk, &ButtonAnnuler);

  // A new type refills the objects and a new object renames the presets; code that sets these
  // lists itself blocks the signals and calls the handlers when it needs them.
  connect(LstTypes, &QComboBox::currentIndexChanged, this, [this] { LstTypesChange(); });
  connect(LstObjets, &QComboBox::currentIndexChanged, this, [this] { LstObjetsChange(); });
  BtnSelRep->OnClick = [this](QWidget*) { BtnSelRepClick(); };
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonAnnuler->OnClick = [this](QWidget*) { ButtonAnnulerClick(); };
}

// Order matters: the skin comes before the "..." button copies ButtonOk's style, and
// AppliqueLangue fills LstTypes before ChargeSaisie selects in it. IconesPlan must already hold
// the caller's values.
void TFormDlgBouton::FormCreate() {
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  CopieStyleBouton(ButtonOk, BtnSelRep);
  AppliqueLangue();
  ChargeSaisie();
}

void TFormDlgBouton::AppliqueLangue() {
  FixeTexte(LabelForm, LibellePage(kLibelleTitreBouton));
  FixeTexte(LabelTypes, LibellePage(kLibelleTypeAction));
  FixeTexte(LabelObjets, LibellePage(kLibelleObjet));
  FixeTexte(LabelPreset, LibellePage(240));
  FixeTexte(LabelImage, LibellePage(kLibelleImageIcone));
  ButtonOk->SetCaption(LibellePage(237));
  ButtonAnnuler->SetCaption(LibellePage(238));
  // Rebuilding the list must not look like a user's choice: LstTypesChange would refill LstObjets
  // and lose the selected object. The index is saved and set again, which also undoes the
  // selection Qt makes when the first line goes into an empty list.
  const QSignalBlocker bloque(LstTypes);
  const int type = LstTypes->currentIndex();
  LstTypes->clear();
  AjouteEntree(LstTypes, LigneType(LibellePage(kLibelleNavigationPlans), 1));
  AjouteEntree(LstTypes, LigneType(LibellePage(kLibelleAppelsPreset), 2));
  LstTypes->setCurrentIndex(type);
}

// Fills LstObjets for the selected type with its signals blocked and leaves nothing selected, so
// the user has to choose. A missing or unknown type gives an empty list; the preset controls show
// for type 2 only.
void TFormDlgBouton::RemplitObjets() {
  const QSignalBlocker bloque(LstObjets);
  LstObjets->clear();
  const int code = CodeEntree(LstTypes, LstTypes->currentIndex(), 2, 0);
  const bool presets = code == 2;
  if (code == 1) {
    for (int i = 0; i < page_ui::Borne(TablePlans.NbPlans, kNbMaxPlans); ++i) {
      AjouteEntree(LstObjets, LigneObjet(FieldText(TablePlans.ParamPlans[i].Libelle),
                                         TablePlans.ParamPlans[i].IdPlan, 1));
    }
  } else if (code == 2) {
    for (int i = 0; i < page_ui::Borne(TableCameras.NbCameras, kNbMaxCameras); ++i) {
      const TParamCamera& c = TableCameras.ParamCameras[i];
      // A button of type 2 calls a pan-tilt-zoom preset, so cameras without that ability are not
      // offered.
      if (c.Ptz == 0) continue;
      AjouteEntree(LstObjets, LigneObjet(FieldText(c.Libelle), c.IdCamera, 2));
    }
  }
  LstObjets->setCurrentIndex(-1);
  LabelPreset->setVisible(presets);
  LstPresets->setVisible(presets);
}

void TFormDlgBouton::LstTypesChange() {
  RemplitObjets();
}

void TFormDlgBouton::LstObjetsChange() {
  const int i = LstObjets->currentIndex();
  // Only a camera line (third field 2) has preset names; a map line leaves the preset list as it
  // is.
  if (i < 0 || CodeEntree(LstObjets, i, 3, 0) != 2) return;
  const int cam = IndexCamera(static_cast<std::uint32_t>(CodeEntree(LstObjets, i, 2, 0)));
  if (cam < 0) return;
  // The 16 lines are renamed in place, so the selected preset number survives a change of camera.
  // A preset without a name shows its number, as in "Preset 3" for index 2.
  for (int p = 0; p < 16 && p < LstPresets->count(); ++p) {
    const std::string nom = FieldText(TableCameras.ParamCameras[cam].NomsPresets[p]);
    LstPresets->setItemText(
        p, ToQString(!nom.empty() ? nom : LibellePage(240) + " " + std::to_string(p + 1)));
  }
}

void TFormDlgBouton::ChargeSaisie() {
  LstPresets->clear();
  for (int p = 1; p <= 16; ++p) {
    LstPresets->addItem(ToQString(LibellePage(240) + " " + std::to_string(p)));
  }
  LstPresets->setCurrentIndex(-1);
  // An id below 1 means a new button: the first type is preselected, with no picture, object or
  // preset.
  if (IconesPlan.BoutonIdObjet < 1) {
    {
      const QSignalBlocker bloque(LstTypes);
      LstTypes->setCurrentIndex(0);
    }
    // Called directly because the signal was blocked.
    RemplitObjets();
    return;
  }
  MontreApercu(ImageBouton, CheminBouton(IconesPlan.BoutonImage));
  FixeTexte(EditCheminIcone, IconesPlan.BoutonImage);
  {
    const QSignalBlocker bloque(LstTypes);
    LstTypes->setCurrentIndex(IconesPlan.BoutonTypeAction >= 1 &&
                                      IconesPlan.BoutonTypeAction <= LstTypes->count()
                                  ? IconesPlan.BoutonTypeAction - 1
                                  : -1);
  }
  RemplitObjets();
  const int ligne = LigneDeId(LstObjets, IconesPlan.BoutonIdObjet);
  {
    const QSignalBlocker bloque(LstObjets);
    LstObjets->setCurrentIndex(ligne);
  }
  // Gives the preset lines the names of the stored camera, which the blocked signal did not do.
  LstObjetsChange();
  LstPresets->setCurrentIndex(0);
  if (IconesPlan.BoutonPreset != 0 && IconesPlan.BoutonPreset <= LstPresets->count()) {
    LstPresets->setCurrentIndex(IconesPlan.BoutonPreset - 1);
  }
}

void TFormDlgBouton::BtnSelRepClick() {
  ChoisitEtMontre(this, choixImage_, kLargeurNomImageBouton, ImageBouton, EditCheminIcone);
}

// Gathers every missing field before showing one message. A preset is not required: with no line
// selected, index -1 plus 1 stores 0, meaning none.
void TFormDlgBouton::ButtonOkClick() {
  setFocus();
  std::string erreurs;
  if (Texte(EditCheminIcone).empty()) erreurs += "L'image du bouton\r\n";
  if (LstTypes->currentIndex() < 0) erreurs += "Le type d'action\r\n";
  if (LstObjets->currentIndex() < 0) erreurs += "L'objet\r\n";
  if (!SaisieComplete(erreurs)) return;
  const int i = LstObjets->currentIndex();
  IconesPlan.BoutonIdObjet = CodeEntree(LstObjets, i, 2, 0);
  // The action is read from the object's kind, so id and action come from the same line and cannot
  // disagree.
  IconesPlan.BoutonTypeAction = static_cast<std::uint8_t>(CodeEntree(LstObjets, i, 3, 0));
  IconesPlan.BoutonPreset = static_cast<std::uint8_t>(LstPresets->currentIndex() + 1);
  IconesPlan.BoutonImage = page_ui::Debut(Texte(EditCheminIcone), kLargeurNomImageBouton);
  dialogue_peripherique::Termine(this, plat::mrOk);
}

// The map page tests the id after the display; 0 tells it that nothing was chosen.
void TFormDlgBouton::ButtonAnnulerClick() {
  IconesPlan.BoutonIdObjet = 0;
  IconesPlan.BoutonTypeAction = 0;
  dialogue_peripherique::Termine(this, plat::mrCancel);
}

// Escape must clear the id too; otherwise the caller would take the values it wrote itself for a
// confirmed choice.
void TFormDlgBouton::reject() {
  ButtonAnnulerClick();
}

// PosX and PosY are set after the dialog is made and before its modal display, so they are read
// here and not in FormCreate.
void TFormDlgBouton::FormShow() {
  PlaceSelonPosition(this, PosX, PosY);
}

// Places the two buttons again when their panel changes size; the event still goes on to the base
// class.
bool TFormDlgBouton::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == PanelBoutons) {
    PlaceBoutonsOkAnnuler(PanelBoutons, ButtonOk, ButtonAnnuler);
  }
  return plat::Form::eventFilter(watched, event);
}

// --- Camera dialog ---------------------------------------------------------------------

TFormDlgCams::TFormDlgCams(QWidget* owner, TChoixImageCarte choixImage)
    : plat::Form(owner), choixImage_(std::move(choixImage)) {
  EnregistreTextesPage(&kTextesIconesPlan);
  setObjectName("FormDlgCams");
  SetCaption("Cam\xE9ra");
  const dialogue_peripherique::TCadre cadre = CreeCadreIcone(
      this, kLargeurCams, kHauteurCams, "Cam\xE9ra", &PanelFenetreSaisie, &PanelTitre, &LabelForm);
  auto* saisie = new QWidget(PanelFenetreSaisie);
  QGridLayout* g = GrilleSaisie(saisie);
  LabelCameras = NouveauLabel(saisie, "LabelCameras", "Cam\xE9ra");
  LstCameras = NouvelleListe(saisie, "LstCameras");
  g->addWidget(LabelCameras, 0, 0);
  g->addWidget(LstCameras, 0, 1, 1, 2);
  LigneImage(saisie, g, 1, &LabelImage, &EditCheminIcone, &BtnSelRep, &ImageBouton);
  g->setRowStretch(3, 1);
  cadre.Colonne->addWidget(saisie, 1);
  PanelBoutons = dialogue_peripherique::CreeBoutons(this, cadre, &ButtonOk, &ButtonAnnuler);

  BtnSelRep->OnClick = [this](QWidget*) { BtnSelRepClick(); };
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonAnnuler->OnClick = [this](QWidget*) { ButtonAnnulerClick(); };
}

// Lists all cameras in table order, with or without pan-tilt-zoom, then selects the stored one.
// The list holds camera labels only, so a language change does not have to rebuild it.
void TFormDlgCams::FormCreate() {
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  CopieStyleBouton(ButtonOk, BtnSelRep);
  AppliqueLangue();
  for (int i = 0; i < page_ui::Borne(TableCameras.NbCameras, kNbMaxCameras); ++i) {
    AjouteEntree(LstCameras, LigneCamera(FieldText(TableCameras.ParamCameras[i].Libelle),
                                         TableCameras.ParamCameras[i].IdCamera));
  }
  LstCameras->setCurrentIndex(-1);
  // A new icon stops here, with no camera and no picture.
  if (IconesPlan.CamIdCamera < 1) return;
  // The precision in %.19s cuts the name at the 19 characters a camera icon's picture field holds.
  MontreApercu(ImageBouton, plat::paths::Local(Format("%s\\%.19s", Dossiers.RepBoutons.c_str(),
                                                      IconesPlan.CamImage.c_str())));
  FixeTexte(EditCheminIcone, IconesPlan.CamImage);
  LstCameras->setCurrentIndex(LigneDeId(LstCameras, IconesPlan.CamIdCamera));
}

void TFormDlgCams::AppliqueLangue() {
  FixeTexte(LabelForm, LibellePage(0));
  FixeTexte(LabelCameras, LibellePage(0));
  FixeTexte(LabelImage, LibellePage(kLibelleImageIcone));
  ButtonOk->SetCaption(LibellePage(237));
  ButtonAnnuler->SetCaption(LibellePage(238));
}

// Same path as in the button dialog, but the name is fitted to 19 characters instead of 20.
void TFormDlgCams::BtnSelRepClick() {
  ChoisitEtMontre(this, choixImage_, kLargeurNomImageCamera, ImageBouton, EditCheminIcone);
}

void TFormDlgCams::ButtonOkClick() {
  setFocus();
  std::string erreurs;
  if (Texte(EditCheminIcone).empty()) erreurs += "L'image du bouton\r\n";
  if (LstCameras->currentIndex() < 0) erreurs += "La cam\xE9ra\r\n";
  if (!SaisieComplete(erreurs)) return;
  IconesPlan.CamIdCamera = CodeEntree(LstCameras, LstCameras->currentIndex(), 2, 0);
  IconesPlan.CamImage = page_ui::Debut(Texte(EditCheminIcone), kLargeurNomImageCamera);
  dialogue_peripherique::Termine(this, plat::mrOk);
}

void TFormDlgCams::ButtonAnnulerClick() {
  IconesPlan.CamIdCamera = 0;
  dialogue_peripherique::Termine(this, plat::mrCancel);
}

// Escape ends as Annuler, so the id is cleared on this way out as well.
void TFormDlgCams::reject() {
  ButtonAnnulerClick();
}

void TFormDlgCams::FormShow() {
  PlaceSelonPosition(this, PosX, PosY);
}

bool TFormDlgCams::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == PanelBoutons) {
    PlaceBoutonsOkAnnuler(PanelBoutons, ButtonOk, ButtonAnnuler);
  }
  return plat::Form::eventFilter(watched, event);
}
