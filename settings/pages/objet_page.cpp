/*
 * Runs the settings page for one camera's object detection: it copies the camera record into
 * sliders and a check box, pushes slider values to the live preview analysis, and writes them back
 * when accepted. PanelFenetreSaisie doubles as a gate: while it is disabled, Saisie() is false and
 * the callbacks neither push nor compare. A capture passes through files: the old reference is set
 * aside as a backup, the acquisition is asked for a new one, and a timer watches for the file.
 * CapturePendante ties this to the rest, making a capture count as a modification. IdCamera must
 * be set before the page is shown, because loading finds the record by it.
 */
#include "settings/pages/objet_page.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>
#include <exception>
#include <thread>

#include "platform/dialogs/messagebox.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/records/camera.h"
#include "suite/skins.h"
#include "suite/traces.h"
#include "settings/engine/engine_globals.h"
#include "settings/engine/preview_link.h"
#include "settings/engine/th_analyse.h"
#include "settings/engine/th_recup_video.h"
#include "settings/pages/page_steps.h"
#include "settings/pages/page_texts.h"
#include "settings/window/reglage.h"

using plat::text::FieldText;
using plat::text::Format;
using plat::text::ToQString;

TEtatPageObjet EtatPageObjet;

namespace {

// Interval between two looks for the new reference file, so a finished picture shows at most about
// one second late.
constexpr int kPeriodeReferenceMs = 1000;

// Accented letters are single CP1252 bytes. A C++ hex escape takes in every hex digit that
// follows, so a literal is split wherever the next letter is a to f: "\xE9" followed by "f" in one
// literal would be read as \xE9f.
constexpr TTexteDefaut kLibellesObjet[] = {
    {6, "Sensibilit\xE9"},
    {8, "Actif"},
    {98, "Ok"},
    {122,
     "Image de r\xE9"
     "f\xE9rence"},
    {123,
     "Image r\xE9"
     "f."},
    {238, "Annuler"},
    {278, "D\xE9tection Objet suspect"},
    {286, "Visualisation Normale (*)"},
    {287, "Visu mouvements"},
    {288, "D\xE9lai Appar."},
    {289, "D\xE9lai Dispar."},
    {362, "sec"},
};

constexpr TTexteDefaut kMessagesObjet[] = {
    {7, "Annuler"},
    {16, "Erreur de lecture des param\xE8tres"},
    {17, "Erreur"},
    {21, "Erreur pendant l'enregistrement des param\xE8tres"},
    {29, "Abandonner les modifications ?"},
    {32, "Modifications"},
    {33, "Enregistrer les modifications ?"},
    {53,
     "(*) L'image de r\xE9"
     "f\xE9rence ne se prend qu'en visualisation normale."},
    {79,
     "Impossible de mettre de c\xF4t\xE9 l'image de r\xE9"
     "f\xE9rence actuelle"},
};

constexpr TTextesPage kTextesObjet = TextesPage("objet", kLibellesObjet, kMessagesObjet);

// The placeholder of a missing reference: a grey picture with a cross.
QPixmap ImageVide() {
  // Same size as a real reference picture, so swapping one for the other does not move the layout.
  QPixmap p(kLargeurApercu, kHauteurApercu);
  p.fill(QColor(0xA0, 0xA0, 0xA0));
  QPainter peintre(&p);
  peintre.setPen(QPen(QColor(0x70, 0x70, 0x70), 2));
  peintre.drawLine(0, 0, kLargeurApercu, kHauteurApercu);
  peintre.drawLine(kLargeurApercu, 0, 0, kHauteurApercu);
  return p;
}

}  // namespace

const TTextesPage* TextesPageObjet() {
  return &kTextesObjet;
}

// The order matters: the texts are registered first, and AppliqueLangue writes into widgets that
// CreeControles must already have made.
TFormObjet::TFormObjet(QWidget* owner) : plat::Form(owner) {
  EnregistreTextesPage(&kTextesObjet);
  setObjectName("FormObjet");
  CreeControles();
  AppliqueLangue();
}

TFormObjet::~TFormObjet() = default;

// Builds the widgets, then the layouts, and connects the callbacks last, when the controls they
// use exist. Several captions are left empty here because AppliqueLangue fills them.
void TFormObjet::CreeControles() {
  SetCaption("Objet suspect");
  resize(780, 540);
  cadre_ = CreeCadrePage(this, "Objet suspect", "LabelVoieNom");
  // The frame members (PanelTitre, PanelBoutons, ButtonOk and so on) start null and are not
  // assigned one by one here, so this call has to come before their first use below.
  PrendCadre(*this, cadre_);
  QWidget* p = cadre_.PanelSaisie;

  PanelImage = page_ui::NouveauPanel(p, "PanelImage");
  // The 4 extra pixels leave a border of 2 on each side of the preview, which is placed at (2, 2).
  PanelImage->setFixedSize(kLargeurApercu + 4, kHauteurApercu + 4);
  Image = NouvelleImagePage(PanelImage, "Image", kLargeurApercu, kHauteurApercu);
  Image->move(2, 2);

  Panel1 = page_ui::NouveauPanel(p, "Panel1");
  {
    auto* v = new QVBoxLayout(Panel1);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    LabelImageReference = page_ui::NouveauLabel(Panel1, "LabelImageReference", "");
    ImageReference = NouvelleImagePage(Panel1, "ImageReference", kLargeurApercu, kHauteurApercu);
    ImageVierge = NouvelleImagePage(Panel1, "ImageVierge", kLargeurApercu, kHauteurApercu);
    ImageVierge->setPixmap(ImageVide());
    // Never shown and not put in the layout: the label only holds the placeholder pixmap that
    // AfficheReference copies from it.
    ImageVierge->hide();
    v->addWidget(LabelImageReference);
    v->addWidget(ImageReference);
  }

  PanelPotars = page_ui::NouveauPanel(p, "PanelPotars");
  {
    QGridLayout* g = GrillePanel(PanelPotars);
    cbAlObjet = page_ui::NouvelleCase(PanelPotars, "cbAlObjet", "Objet suspect");
    g->addWidget(cbAlObjet, 0, 0, 1, 4);
    LabelSensibilite = page_ui::NouveauLabel(PanelPotars, "LabelSensibilite", "");
    PotarSensibilite = NouveauPotar(PanelPotars, "PotarSensibilite", 1, 100);
    EditSensibilite = NouvelEditPositionPage(PanelPotars, "EditSensibilite");
    LabelApparition = page_ui::NouveauLabel(PanelPotars, "LabelApparition", "");
    PotarApparition = NouveauPotar(PanelPotars, "PotarApparition", 1, 60);
    EditApparition = NouvelEditPositionPage(PanelPotars, "EditApparition");
    LabelSecApparition = page_ui::NouveauLabel(PanelPotars, "LabelSecApparition", "sec");
    LabelDisparition = page_ui::NouveauLabel(PanelPotars, "LabelDisparition", "");
    PotarDisparition = NouveauPotar(PanelPotars, "PotarDisparition", 1, 60);
    EditDisparition = NouvelEditPositionPage(PanelPotars, "EditDisparition");
    LabelSecDisparition = page_ui::NouveauLabel(PanelPotars, "LabelSecDisparition", "sec");
    g->addWidget(LabelSensibilite, 1, 0);
    g->addWidget(PotarSensibilite, 1, 1);
    g->addWidget(EditSensibilite, 1, 2);
    g->addWidget(LabelApparition, 2, 0);
    g->addWidget(PotarApparition, 2, 1);
    g->addWidget(EditApparition, 2, 2);
    g->addWidget(LabelSecApparition, 2, 3);
    g->addWidget(LabelDisparition, 3, 0);
    g->addWidget(PotarDisparition, 3, 1);
    g->addWidget(EditDisparition, 3, 2);
    g->addWidget(LabelSecDisparition, 3, 3);
    // The slider column takes the spare width, and the empty row 4 takes the spare height, which
    // keeps the controls at the top.
    g->setColumnStretch(1, 1);
    g->setRowStretch(4, 1);
  }

  PanelTypeVisu = page_ui::NouveauPanel(p, "PanelTypeVisu");
  {
    auto* v = new QVBoxLayout(PanelTypeVisu);
    v->setContentsMargins(8, 6, 8, 6);
    v->setSpacing(4);
    rbVisuNormale = page_ui::NouveauRadio(PanelTypeVisu, "rbVisuNormale", "");
    rbVisuMontrer = page_ui::NouveauRadio(PanelTypeVisu, "rbVisuMontrer", "");
    BtnImageRef = new TQSBouton(PanelTypeVisu);
    BtnImageRef->setObjectName("BtnImageRef");
    BtnImageRef->setFixedSize(120, 25);
    v->addWidget(rbVisuNormale);
    v->addWidget(rbVisuMontrer);
    v->addSpacing(4);
    v->addWidget(BtnImageRef);
    v->addStretch(1);
  }
  PanelTypeVisu->setFixedWidth(210);

  PanelAsterisque = NouveauPanelTexte(p, "PanelAsterisque", "LabelAide", &LabelAide);

  auto* colonne = new QVBoxLayout(p);
  colonne->setContentsMargins(10, 8, 10, 6);
  colonne->setSpacing(6);
  auto* images = new QHBoxLayout;
  images->setSpacing(8);
  images->addWidget(PanelImage, 0, Qt::AlignTop);
  images->addWidget(Panel1, 0, Qt::AlignTop);
  images->addStretch(1);
  colonne->addLayout(images);
  auto* panneaux = new QHBoxLayout;
  panneaux->setSpacing(8);
  panneaux->addWidget(PanelPotars, 1);
  panneaux->addWidget(PanelTypeVisu);
  colonne->addLayout(panneaux);
  colonne->addWidget(PanelAsterisque);
  colonne->addStretch(1);

  // Lets eventFilter see the button panel's events, which it hands to SuitRedimensionnement.
  PanelBoutons->installEventFilter(this);
  TimerImageRef = new QTimer(this);
  TimerImageRef->setObjectName("TimerImageRef");
  TimerImageRef->setInterval(kPeriodeReferenceMs);
  // The timer is only prepared here; BtnImageRefClick starts it.
  connect(TimerImageRef, &QTimer::timeout, this, [this] { TimerImageRefTimer(); });

  // The clicked signal comes from a user's action and not from setChecked, so filling the controls
  // during a load does not run these handlers.
  connect(cbAlObjet, &QCheckBox::clicked, this, [this] { cbAlObjetClick(); });
  connect(rbVisuNormale, &QRadioButton::clicked, this, [this] { rbVisuNormaleClick(); });
  connect(rbVisuMontrer, &QRadioButton::clicked, this, [this] { rbVisuMontrerClick(); });
  for (TQSSlide* potar : {PotarSensibilite, PotarApparition, PotarDisparition}) {
    // The slider pointer is captured by value, since the loop variable no longer exists when the
    // callback runs.
    potar->OnChange = [this, potar](QWidget*) { PotarChange(potar); };
    potar->OnChanged = potar->OnChange;
  }
  for (QLineEdit* edit : {EditSensibilite, EditApparition, EditDisparition}) {
    // textChanged also fires for setText. PotarChange relies on this: it writes the field and
    // leaves the update of the modified state to this connection.
    connect(edit, &QLineEdit::textChanged, this, [this] { MajEtatSaisie(); });
  }
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
  BtnImageRef->OnClick = [this](QWidget*) { BtnImageRefClick(); };
}

void TFormObjet::AppliqueLangue() {
  AppliqueTextes({
      {LabelSecApparition, 362},
      {LabelSecDisparition, 362},
  });
  SetCaption(LibellePage(278));
  LabelForm->setText(ToQString(LibellePage(278)));
  LabelImageReference->setText(ToQString(LibellePage(122)));
  rbVisuNormale->setText(ToQString(LibellePage(286)));
  rbVisuMontrer->setText(ToQString(LibellePage(287)));
  LabelSensibilite->setText(ToQString(LibellePage(6)));
  LabelApparition->setText(ToQString(LibellePage(288)));
  LabelDisparition->setText(ToQString(LibellePage(289)));
  cbAlObjet->setText(ToQString(LibellePage(8)));
  LabelAide->setText(ToQString(MessagePage(53)));
  BtnImageRef->SetCaption(LibellePage(123));
  ButtonOk->SetCaption(LibellePage(98));
  ButtonCancel->SetCaption(LibellePage(238));
}

void TFormObjet::FormCreate() {
  CapturePendante = false;
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
  // The colour is read back after the skin call, so the inner panels match the background the skin
  // left.
  for (TPanel* panel : {PanelPotars, PanelTypeVisu, PanelAsterisque}) {
    panel->SetColor(PanelFenetreSaisie->Color());
  }
  CopieStyleBouton(ButtonOk, BtnImageRef);
  // With the panel disabled Saisie() is false, so nothing set off by the initial radio choice can
  // push values before a camera is loaded.
  PanelFenetreSaisie->setEnabled(false);
  FixeRadio(rbVisuNormale, true);
  BtnImageRef->setEnabled(true);
  PanelFenetreSaisie->setEnabled(true);

  TPageApercu apercu;
  apercu.Image = Image;
  apercu.rbVisuNormale = rbVisuNormale;
  apercu.rbVisuMontrer = rbVisuMontrer;
  // The registered callback holds this page's pointer, so FormDestroy has to withdraw the
  // registration.
  apercu.MajEtatSaisie = [this] { MajEtatSaisie(); };
  EnregistrePageApercu(TTypePageApercu::Objet, apercu);
}

void TFormObjet::FormShow() {
  page_ui::OccupePanneauPages(this, true);
  // Every activation reloads the page.
  ChargeSaisie();
}

void TFormObjet::FormClose(plat::CloseAction& action) {
  action = plat::CloseAction::Free;
}

void TFormObjet::FormDestroy() {
  TimerImageRef->stop();
  RetirePageApercu(TTypePageApercu::Objet);
}

void TFormObjet::resizeEvent(QResizeEvent* event) {
  plat::Form::resizeEvent(event);
  PlaceFenetreSaisie(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
}

bool TFormObjet::eventFilter(QObject* watched, QEvent* event) {
  SuitRedimensionnement(this, cadre_, watched, event);
  return plat::Form::eventFilter(watched, event);
}

bool TFormObjet::Saisie() const {
  // isEnabledTo looks at the panel's own state within the page and ignores a disabled page or
  // parent window. A page disabled from outside therefore still counts as open for input.
  return PanelFenetreSaisie->isEnabledTo(const_cast<TFormObjet*>(this));
}

bool TFormObjet::AfficheReference() {
  // An empty path or a missing file gives a null image without a read attempt. A null image leads
  // to the placeholder and a false result.
  const QImage image = CheminReference.empty() || !plat::paths::FileExists(CheminReference)
                           ? QImage()
                           : LitImageBmp(CheminReference);
  if (image.isNull()) {
    ImageReference->setPixmap(ImageVierge->pixmap());
  } else {
    ImageReference->setPixmap(QPixmap::fromImage(image));
  }
  // Paints at once instead of waiting for the return to the event loop.
  ImageReference->repaint();
  return !image.isNull();
}

// --- Loading ---------------------------------------------------------------------------

bool TFormObjet::ChargeSaisie() {
  bool resultat = true;
  // Closes the gate: the setText calls below fire textChanged, and MajEtatSaisie would otherwise
  // compare half-filled controls with the record.
  PanelFenetreSaisie->setEnabled(false);
  // A watch left from an earlier capture must not go on against the paths of the camera loaded
  // now.
  TimerImageRef->stop();
  IndexCam = IndexCameraPage(IdCamera);
  // When the camera is not found the controls keep their contents, the result stays true, and
  // MajEtatSaisie reports no modification because IndexCam is -1.
  if (IndexCam != -1) {
    try {
      const TParamCamera& c = TableCameras.ParamCameras[IndexCam];
      const std::string libelle = FieldText(c.Libelle);
      LabelVoieNom->setText(ToQString(libelle));
      cbAlObjet->setChecked(c.ObjetActif != 0);
      PotarSensibilite->SetPosition(c.ObjetSensibilite);
      PotarApparition->SetPosition(c.ObjetDelaiApparition);
      PotarDisparition->SetPosition(c.ObjetDelaiDisparition);
      EditSensibilite->setText(ToQString(TextePosition(PotarSensibilite->Position())));
      EditApparition->setText(ToQString(TextePosition(PotarApparition->Position())));
      EditDisparition->setText(ToQString(TextePosition(PotarDisparition->Position())));

      // The label is the file name: a camera labelled Quai uses Quai.ref and Quai.bak in the data
      // folder.
      CheminReference =
          plat::paths::Local(Format("%s\\%s.ref", Dossiers.RepDonnees.c_str(), libelle.c_str()));
      CheminBackup =
          plat::paths::Local(Format("%s\\%s.bak", Dossiers.RepDonnees.c_str(), libelle.c_str()));
      // The analysis may still be writing a requested picture.
      if (EtatPageObjet.PauseReferenceObjetMs > 0) {
        // This blocks the main thread, 100 ms by default; a pause of zero skips it.
        std::this_thread::sleep_for(std::chrono::milliseconds(EtatPageObjet.PauseReferenceObjetMs));
      }
      AfficheReference();
      // Whatever the reference file now holds is the reference.
      if (plat::paths::FileExists(CheminBackup)) plat::paths::DeleteFile(CheminBackup);
      // With the backup gone, the next capture counts as a first one again and sets the current
      // picture aside.
      CapturePendante = false;
    } catch (const std::exception&) {
      SignaleErreurLecture();
      resultat = false;
    }
  }
  // Reopened outside the try block, so a failed read does not leave the page locked. It must
  // precede the next two calls, which return at once while Saisie() is false.
  PanelFenetreSaisie->setEnabled(true);
  AppliqueParametresAnalyse();
  MajEtatSaisie();
  return resultat;
}

// --- Modified state --------------------------------------------------------------------

void TFormObjet::MajEtatSaisie() {
  if (!Saisie()) return;
  bool modifie = false;
  // IndexCam dates from the last load or store, so it is checked against the table's present size.
  // Outside the range the page counts as unmodified and both buttons are hidden.
  if (IndexCam >= 0 && IndexCam < TableCameras.NbCameras) {
    const TParamCamera& c = TableCameras.ParamCameras[IndexCam];
    // The comparison is with the stored record, not with the previous value: with 40 stored,
    // moving the slider to 55 shows the buttons and moving it back to 40 hides them. A capture
    // counts even when the values are unchanged.
    modifie = CapturePendante || cbAlObjet->isChecked() != (c.ObjetActif != 0) ||
              PotarSensibilite->Position() != static_cast<double>(c.ObjetSensibilite) ||
              PotarApparition->Position() != static_cast<double>(c.ObjetDelaiApparition) ||
              PotarDisparition->Position() != static_cast<double>(c.ObjetDelaiDisparition);
  }
  Modifie = modifie ? 1 : 0;
  ButtonOk->setVisible(Modifie != 0);
  ButtonCancel->setVisible(Modifie != 0);
}

// --- Storing ---------------------------------------------------------------------------

bool TFormObjet::ValideSaisie(bool bDemande) {
  // The result is false only when storing throws. Nothing to store, a refusal and a vanished
  // camera all return true, so the caller can go on.
  if (Modifie == 0) return true;
  if (!AccepteEnregistrement(bDemande, Modifie)) return true;
  // Looked up again by id, because the record's place in the table may have changed since the
  // load.
  IndexCam = IndexCameraPage(IdCamera);
  if (IndexCam < 0) return true;  // the camera is gone: nothing to store
  bool resultat = true;
  try {
    TParamCamera& c = TableCameras.ParamCameras[IndexCam];
    c.ObjetActif = cbAlObjet->isChecked() ? 1 : 0;
    c.ObjetSensibilite = PositionEntiere(PotarSensibilite);
    c.ObjetDelaiApparition = PositionEntiere(PotarApparition);
    c.ObjetDelaiDisparition = PositionEntiere(PotarDisparition);
    // The captured picture becomes the reference.
    if (plat::paths::FileExists(CheminBackup)) plat::paths::DeleteFile(CheminBackup);
    CapturePendante = false;
    Modifie = 0;
  } catch (const std::exception&) {
    SignaleErreurEnregistrement();
    resultat = false;
  }
  // Set after a failure too, since some fields may already have been written to the record by
  // then.
  ConfigModifiee = true;
  return resultat;
}

// --- Live push -------------------------------------------------------------------------

void TFormObjet::AppliqueParametresAnalyse() {
  if (!Saisie()) return;
  EditSensibilite->setText(ToQString(TextePosition(PotarSensibilite->Position())));
  // Without a preview there is nothing to push to, but the sensitivity text above has already been
  // refreshed.
  if (IndiceApercu < 0) return;
  TH_RecupVideo* acq = AcquisitionApercuPage();
  if (acq == nullptr) return;
  // A non-zero result means the lock was not obtained. This push is then dropped, and the next one
  // sends all the values again. Once the lock is held, the path must reach LibereDonnees, so no
  // return may be added in between.
  if (VerrouDonnees() != 0) return;
  acq->AnalyseSensInterdit = 0;
  acq->AnalyseObjet = 1;
  acq->AnalyseMouvement = 0;
  acq->Tracking = 0;
  EtatPageObjet.ModeVisuApercu = rbVisuMontrer->isChecked() ? 2 : 0;
  // The scale is reversed: slider 80 sends 20 and slider 100 sends 0. The fraction is dropped
  // after the subtraction, so 79.5 gives 20.5 and sends 20.
  acq->SensibiliteObjet = static_cast<std::int32_t>(std::trunc(100 - PotarSensibilite->Position()));
  acq->DelaiApparition = PositionEntiere(PotarApparition);
  acq->DelaiDisparition = PositionEntiere(PotarDisparition);
  // Called with the lock still held. The analysis may be absent although the acquisition exists.
  if (TH_analyse* ana = AnalyseApercuPage(); ana != nullptr) ana->ChargeImageReference();
  LibereDonnees();
}

// --- Controls --------------------------------------------------------------------------

void TFormObjet::PotarChange(TQSSlide* potar) {
  // A slider that is neither of the first two is taken for PotarDisparition, so a fourth one would
  // need its own branch.
  QLineEdit* edit = potar == PotarSensibilite  ? EditSensibilite
                    : potar == PotarApparition ? EditApparition
                                               : EditDisparition;
  edit->setText(ToQString(TextePosition(potar->Position())));
  AppliqueParametresAnalyse();
}

void TFormObjet::cbAlObjetClick() {
  // The box itself is not pushed: the preview analyses objects whether it is ticked or not, and
  // the tick only matters for the stored record.
  AppliqueParametresAnalyse();
  MajEtatSaisie();
}

void TFormObjet::rbVisuNormaleClick() {
  // The radio button is already checked when clicked is emitted, so the push reads the new view
  // mode.
  AppliqueParametresAnalyse();
  BtnImageRef->setEnabled(true);
}

void TFormObjet::rbVisuMontrerClick() {
  AppliqueParametresAnalyse();
  // A reference picture is taken only in normal view.
  BtnImageRef->setEnabled(false);
}

// --- Reference picture -----------------------------------------------------------------

void TFormObjet::BtnImageRefClick() {
  TimerImageRef->stop();
  try {
    // The absence of a backup marks a first capture. With picture A stored and then B and C
    // captured, A goes to the backup, B is deleted and C becomes the reference, so cancelling
    // returns to A.
    if (!plat::paths::FileExists(CheminBackup)) {
      if (plat::paths::FileExists(CheminReference)) {
        // The old file has to leave this path, because TimerImageRefTimer takes a file found there
        // for the new picture.
        if (!CopieFichierPage(CheminReference, CheminBackup) ||
            !plat::paths::DeleteFile(CheminReference)) {
          throw std::runtime_error("reference");
        }
      }
    } else if (plat::paths::FileExists(CheminReference) &&
               !plat::paths::DeleteFile(CheminReference)) {
      // A second capture before storing: the backup keeps the picture from before the
      // first one; the picture of the first capture makes room for the new one.
      throw std::runtime_error("reference");
    }
  } catch (const std::exception&) {
    plat::dialogs::ShowMessage(MessagePage(79), LibellePage(122), plat::dialogs::MB_OK);
  }
  CapturePendante = true;
  ImageReference->clear();
  TimerImageRef->start();
  // The null test comes first so that the lock is taken only when the block that releases it will
  // run.
  if (TH_RecupVideo* acq = AcquisitionApercuPage(); acq != nullptr && VerrouDonnees() == 0) {
    acq->ApprendreReference = 1;
    LibereDonnees();
  }
  // Called directly to show Ok and Cancel at once instead of at the first tick.
  TimerImageRefTimer();
}

void TFormObjet::TimerImageRefTimer() {
  // The watch ends when the file appears, when the page reloads or when it is destroyed.
  if (plat::paths::FileExists(CheminReference)) {
    AfficheReference();
    TimerImageRef->stop();
  }
  MajEtatSaisie();
}

// --- Buttons ---------------------------------------------------------------------------

void TFormObjet::ButtonOkClick() {
  setFocus();
  // ValideSaisie writes the values only to the table in memory; the save is requested from the
  // settings window afterwards, and only if that succeeded. Without a settings window the request
  // is skipped.
  if (ValideSaisie(false)) {
    if (FormReglage != nullptr) FormReglage->SauveTempo();
  }
  // Hides the buttons after a successful store, and works out their state again after a failed
  // one.
  MajEtatSaisie();
}

void TFormObjet::ButtonCancelClick() {
  if (!AccepteAbandon()) return;
  // The backup must be copied back before ChargeSaisie runs, because loading deletes it and keeps
  // whatever the reference file holds.
  if (CapturePendante && plat::paths::FileExists(CheminBackup)) {
    CopieFichierPage(CheminBackup, CheminReference);
    AfficheReference();
    CapturePendante = false;
  }
  // Reads the stored values back into the controls and pushes them to the preview, which undoes
  // the effect of the abandoned ones.
  ChargeSaisie();
}
