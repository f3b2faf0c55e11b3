/*
 * Edits the tracking settings of one camera and shows their effect on the live preview.
 * ChargeSaisie copies the record at IndexCam into the controls; each control change then goes
 * through AppliqueParametresAnalyse, which pushes the slider positions to the preview analysis,
 * and MajEtatSaisie, which compares the controls with the record and shows the two buttons only
 * when they differ. ValideSaisie writes the controls back to the record. Loading disables
 * PanelFenetreSaisie so that the comparison stays off while the controls are half filled.
 * FormCreate registers the page with the preview and FormDestroy withdraws it.
 */
#include "settings/pages/tracking_page.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/records/camera.h"
#include "suite/skins.h"
#include "suite/traces.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/preview_link.h"
#include "settings/engine/th_recup_video.h"
#include "settings/pages/page_steps.h"
#include "settings/pages/page_texts.h"
#include "settings/window/reglage.h"

using plat::text::FieldText;
using plat::text::FromQString;
using plat::text::ToQString;

namespace {

// Texts of the page that have no id of their own elsewhere: 361 "Zoom", 362 the seconds unit.
constexpr int kLibelleZoom = 361;
constexpr int kLibelleSecondes = 362;

// Some literals are cut in two because a hexadecimal escape takes every hex digit that follows:
// written in one piece, "\xE9" followed by "e" would be read as the single escape \xE9e.
constexpr TTexteDefaut kLibellesTracking[] = {
    {6, "Sensibilit\xE9"},
    {7, "Seuil"},
    {8, "Actif"},
    {73, "Dur\xE9"
         "e"},
    {98, "Ok"},
    {238, "Annuler"},
    {279, "Tracking"},
    {kLibelleZoom, "Zoom"},
    {kLibelleSecondes, "sec"},
};

// Messages are numbered apart from the labels above: 7 is "Seuil" as a label and "Annuler" as a
// message, so LibellePage and MessagePage are not interchangeable.
constexpr TTexteDefaut kMessagesTracking[] = {
    {7, "Annuler"},
    {16, "Erreur de lecture des param\xE8tres"},
    {17, "Erreur"},
    {21, "Erreur pendant l'enregistrement des param\xE8tres"},
    {29, "Abandonner les modifications ?"},
    {32, "Modifications"},
    {33, "Enregistrer les modifications ?"},
    {57, "(*) REM: Ces valeurs sont aussi utilis\xE9"
         "es par la fonction Video Sensor"},
};

// Static storage matters: the constructor registers this object's address and TextesPageTracking
// hands it out.
constexpr TTextesPage kTextesTracking =
    TextesPage("tracking", kLibellesTracking, kMessagesTracking);

}  // namespace

const TTextesPage* TextesPageTracking() {
  return &kTextesTracking;
}

std::string TexteAsterisque(const std::string& texte) {
  // Without "(*)", find returns npos and substr keeps the whole text. "Seuil" and "Seuil (*)" both
  // end as "Seuil (*)", so the function can be applied repeatedly to the same caption.
  std::string base = texte.substr(0, texte.find("(*)"));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  return base + " (*)";
}

TFormTracking::TFormTracking(QWidget* owner) : plat::Form(owner) {
  // The texts are registered before AppliqueLangue reads the captions, and the controls are
  // created before it writes to them.
  EnregistreTextesPage(&kTextesTracking);
  setObjectName("FormTracking");
  CreeControles();
  AppliqueLangue();
}

TFormTracking::~TFormTracking() = default;

void TFormTracking::CreeControles() {
  SetCaption("Tracking");
  resize(780, 540);
  cadre_ = CreeCadrePage(this, "Tracking", "LabelVoieNom");
  // PanelBoutons, ButtonOk, ButtonCancel and the other frame members are null until they are taken
  // over from cadre_ here, so this has to come before any use of them below.
  PrendCadre(*this, cadre_);
  QWidget* p = cadre_.PanelSaisie;

  PanelImage = page_ui::NouveauPanel(p, "PanelImage");
  {
    auto* h = new QHBoxLayout(PanelImage);
    h->setContentsMargins(2, 2, 2, 2);
    h->setSpacing(6);
    Image = NouvelleImagePage(PanelImage, "Image", kLargeurApercu, kHauteurApercu);
    ImageFeedback = NouvelleImagePage(PanelImage, "ImageFeedback", kLargeurApercu, kHauteurApercu);
    h->addWidget(Image);
    h->addWidget(ImageFeedback);
  }

  PanelPotars = page_ui::NouveauPanel(p, "PanelPotars");
  {
    QGridLayout* g = GrillePanel(PanelPotars);
    cbTracking = page_ui::NouvelleCase(PanelPotars, "cbTracking", "Actif");
    g->addWidget(cbTracking, 0, 0, 1, 4);
    // Each row holds the addresses of the members to fill, so the loop can create the label,
    // slider and edit and store them in the page. Adding a setting here also means adding it to
    // the loading, comparison, storing and push code.
    struct Ligne {
      QLabel** label;
      const char* nomLabel;
      TQSSlide** potar;
      const char* nomPotar;
      QLineEdit** edit;
      const char* nomEdit;
      double min;
      double max;
    } const lignes[] = {
        {&LabelZoom, "LabelZoom", &PotarZoom, "PotarZoom", &EditZoom, "EditZoom", 1, 20},
        {&LabelDuree, "LabelDuree", &PotarDuree, "PotarDuree", &EditDuree, "EditDuree", 1, 60},
        {&LabelSensibilite, "LabelSensibilite", &PotarSensibilite, "PotarSensibilite",
         &EditSensibilite, "EditSensibilite", 1, 100},
        {&LabelSeuil, "LabelSeuil", &PotarSeuil, "PotarSeuil", &EditSeuil, "EditSeuil", 1, 100},
    };
    // Row 0 holds the check box, so the settings start at row 1.
    int rang = 1;
    for (const Ligne& l : lignes) {
      *l.label = page_ui::NouveauLabel(PanelPotars, l.nomLabel, "");
      *l.potar = NouveauPotar(PanelPotars, l.nomPotar, l.min, l.max);
      *l.edit = NouvelEditPositionPage(PanelPotars, l.nomEdit);
      g->addWidget(*l.label, rang, 0);
      g->addWidget(*l.potar, rang, 1);
      g->addWidget(*l.edit, rang, 2);
      ++rang;
    }
    LabelSecDuree = page_ui::NouveauLabel(PanelPotars, "LabelSecDuree", "sec");
    // Row 2 is the duration's row because it comes second in the table above; moving it there
    // means changing this number.
    g->addWidget(LabelSecDuree, 2, 3);
    g->setColumnStretch(1, 1);
  }

  PanelAsterisque = NouveauPanelTexte(p, "PanelAsterisque", "LabelAsterisque", &LabelAsterisque);

  auto* colonne = new QVBoxLayout(p);
  colonne->setContentsMargins(10, 8, 10, 6);
  colonne->setSpacing(6);
  auto* images = new QHBoxLayout;
  images->addWidget(PanelImage, 0, Qt::AlignTop);
  images->addStretch(1);
  colonne->addLayout(images);
  colonne->addWidget(PanelPotars);
  colonne->addWidget(PanelAsterisque);
  colonne->addStretch(1);

  PanelBoutons->installEventFilter(this);
  // clicked is emitted for the user's action only, so the setChecked made while loading does not
  // come through here.
  connect(cbTracking, &QCheckBox::clicked, this, [this] { cbTrackingClick(); });
  for (TQSSlide* potar : {PotarZoom, PotarDuree, PotarSensibilite, PotarSeuil}) {
    potar->OnChange = [this](QWidget*) { PotarChange(); };
    // Both slider notifications lead to the same handler, which recomputes everything from the
    // current positions and can safely run twice for one move.
    potar->OnChanged = potar->OnChange;
  }
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
}

void TFormTracking::AppliqueLangue() {
  SetCaption(LibellePage(279));
  LabelForm->setText(ToQString(LibellePage(279)));
  cbTracking->setText(ToQString(LibellePage(8)));
  LabelZoom->setText(ToQString(LibellePage(kLibelleZoom)));
  LabelDuree->setText(ToQString(LibellePage(73)));
  LabelSecDuree->setText(ToQString(LibellePage(kLibelleSecondes)));
  LabelSensibilite->setText(ToQString(LibellePage(6)));
  LabelSeuil->setText(ToQString(LibellePage(7)));
  LabelAsterisque->setText(ToQString(MessagePage(57)));
  ButtonOk->SetCaption(LibellePage(98));
  ButtonCancel->SetCaption(LibellePage(238));
  // Has to follow the setText calls above, which put back the captions without their marks.
  AfficheAsterisques();
}

void TFormTracking::FormCreate() {
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  // Taken after the skin has been applied, since the colour copied is the one the skin gave to the
  // input panel.
  for (TPanel* panel : {PanelPotars, PanelAsterisque}) panel->SetColor(PanelFenetreSaisie->Color());

  TPageApercu apercu;
  apercu.Image = Image;
  apercu.ImageFeedback = ImageFeedback;
  // The callback holds this page's address, so the registration must not outlive the page;
  // FormDestroy removes it.
  apercu.MajEtatSaisie = [this] { MajEtatSaisie(); };
  EnregistrePageApercu(TTypePageApercu::Tracking, apercu);
}

void TFormTracking::FormShow() {
  page_ui::OccupePanneauPages(this, true);
  // Every activation reloads the page.
  ChargeSaisie();
}

void TFormTracking::FormClose(plat::CloseAction& action) {
  action = plat::CloseAction::Free;
}

void TFormTracking::FormDestroy() {
  RetirePageApercu(TTypePageApercu::Tracking);
}

void TFormTracking::resizeEvent(QResizeEvent* event) {
  // The base class handles the new size first, then the frame is laid out again for it.
  plat::Form::resizeEvent(event);
  PlaceFenetreSaisie(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
}

bool TFormTracking::eventFilter(QObject* watched, QEvent* event) {
  SuitRedimensionnement(this, cadre_, watched, event);
  // The event is only observed: the base class decides whether it is consumed.
  return plat::Form::eventFilter(watched, event);
}

bool TFormTracking::Saisie() const {
  // True when neither the panel nor a parent below the page has been disabled; the page's own
  // state is left out. The const_cast is there because isEnabledTo takes a non-const ancestor.
  return PanelFenetreSaisie->isEnabledTo(const_cast<TFormTracking*>(this));
}

void TFormTracking::AfficheAsterisques() {
  LabelSensibilite->setText(ToQString(TexteAsterisque(FromQString(LabelSensibilite->text()))));
  LabelSeuil->setText(ToQString(TexteAsterisque(FromQString(LabelSeuil->text()))));
}

// --- Loading ---------------------------------------------------------------------------

bool TFormTracking::ChargeSaisie() {
  bool resultat = true;
  // Makes Saisie() false, so MajEtatSaisie returns at once for any change notified while the
  // controls are being filled.
  PanelFenetreSaisie->setEnabled(false);
  IndexCam = IndexCameraPage(IdCamera);
  // With no camera found the controls keep their content and the result is still true;
  // MajEtatSaisie then finds no record to compare and hides the buttons.
  if (IndexCam != -1) {
    try {
      const TParamCamera& c = TableCameras.ParamCameras[IndexCam];
      LabelVoieNom->setText(ToQString(FieldText(c.Libelle)));
      cbTracking->setChecked(c.TrackingActif != 0);
      PotarZoom->SetPosition(c.TrackingZoom);
      PotarDuree->SetPosition(c.TrackingDuree);
      PotarSensibilite->SetPosition(c.MvtSensibilite);
      PotarSeuil->SetPosition(c.MvtSeuil);
    } catch (const std::exception&) {
      SignaleErreurLecture();
      resultat = false;
    }
  }
  PanelFenetreSaisie->setEnabled(true);
  AppliqueParametresAnalyse();
  AfficheAsterisques();
  MajEtatSaisie();
  return resultat;
}

// --- Modified state --------------------------------------------------------------------

void TFormTracking::MajEtatSaisie() {
  if (!Saisie()) return;
  bool modifie = false;
  if (IndexCam >= 0 && IndexCam < TableCameras.NbCameras) {
    const TParamCamera& c = TableCameras.ParamCameras[IndexCam];
    // The check box is compared as a yes or no, so a stored 2 equals a checked box. The state is
    // recomputed each time: moving a slider back to its stored value hides the buttons again.
    modifie = cbTracking->isChecked() != (c.TrackingActif != 0) ||
              PositionEntiere(PotarZoom) != c.TrackingZoom ||
              PositionEntiere(PotarDuree) != c.TrackingDuree ||
              PositionEntiere(PotarSensibilite) != c.MvtSensibilite ||
              PositionEntiere(PotarSeuil) != c.MvtSeuil;
  }
  Modifie = modifie ? 1 : 0;
  ButtonOk->setVisible(Modifie != 0);
  ButtonCancel->setVisible(Modifie != 0);
}

// --- Storing ---------------------------------------------------------------------------

bool TFormTracking::ValideSaisie(bool bDemande) {
  // True means that nothing stands in the way: no change, changes the user declined to store, a
  // missing camera or a successful store. Only an exception while storing gives false.
  if (Modifie == 0) return true;
  if (!AccepteEnregistrement(bDemande, Modifie)) return true;
  // Looked up again from the identifier, as the camera's place in the table may have changed since
  // loading.
  IndexCam = IndexCameraPage(IdCamera);
  if (IndexCam < 0) return true;  // the camera is gone: nothing to store
  bool resultat = true;
  try {
    TParamCamera& c = TableCameras.ParamCameras[IndexCam];
    c.TrackingActif = cbTracking->isChecked() ? 1 : 0;
    c.TrackingZoom = PositionEntiere(PotarZoom);
    c.TrackingDuree = PositionEntiere(PotarDuree);
    c.MvtSensibilite = PositionEntiere(PotarSensibilite);
    c.MvtSeuil = PositionEntiere(PotarSeuil);
  } catch (const std::exception&) {
    SignaleErreurEnregistrement();
    resultat = false;
  }
  // The record now equals the controls, so this clears Modifie and hides the buttons.
  MajEtatSaisie();
  ConfigModifiee = true;
  return resultat;
}

// --- Live push -------------------------------------------------------------------------

void TFormTracking::AppliqueParametresAnalyse() {
  EditZoom->setText(ToQString(TextePosition(PotarZoom->Position())));
  EditDuree->setText(ToQString(TextePosition(PotarDuree->Position())));
  EditSensibilite->setText(ToQString(TextePosition(PotarSensibilite->Position())));
  EditSeuil->setText(ToQString(TextePosition(PotarSeuil->Position())));
  // The edits above are already up to date at this point; without a preview there is just nothing
  // to push.
  if (IndiceApercu < 0) return;
  TH_RecupVideo* acq = AcquisitionApercuPage();
  if (acq == nullptr) return;
  // A non-zero result means the lock was not obtained: nothing is written or released, and the
  // next change pushes the values again.
  if (VerrouDonnees() != 0) return;
  // The page shows what the tracking would do: it runs even while the box is unchecked.
  acq->AnalyseMouvement = 0;
  acq->AnalyseObjet = 0;
  acq->AnalyseSensInterdit = 0;
  acq->Tracking = 1;
  acq->ZoomTracking = PositionEntiere(PotarZoom);
  acq->DureeTracking = PositionEntiere(PotarDuree);
  // The scale is reversed: slider 1 gives 99 and slider 100 gives 0. The fraction is dropped after
  // the subtraction, so 30.5 gives 69.5, then 69.
  acq->SensibiliteMouvement =
      static_cast<std::int32_t>(std::trunc(100 - PotarSensibilite->Position()));
  acq->SeuilMouvement = PositionEntiere(PotarSeuil);
  LibereDonnees();
}

// --- Controls --------------------------------------------------------------------------

void TFormTracking::cbTrackingClick() {
  AppliqueParametresAnalyse();
  MajEtatSaisie();
}

void TFormTracking::PotarChange() {
  AppliqueParametresAnalyse();
  MajEtatSaisie();
}

void TFormTracking::ButtonOkClick() {
  // Takes the focus away from the control being edited before the values are read.
  setFocus();
  if (ValideSaisie(false) && FormReglage != nullptr) FormReglage->SauveTempo();
  MajEtatSaisie();
}

void TFormTracking::ButtonCancelClick() {
  // Reloading from the record is what discards the changes.
  if (AccepteAbandon()) ChargeSaisie();
}
