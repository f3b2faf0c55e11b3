/*
 * Builds and runs two small dialogs, one for a number of copies and one for a new audio message.
 * Their constructors lay the shared frame through SqueletteDialogue, add their own controls and
 * connect the buttons; each event filter passes the Enter and Escape presses it sees to the same
 * handlers as the buttons. Ferme ends both dialogs, so a result has to be in place before it is
 * called: NbDuplications for the copies, the copied file and the recorder run for the message.
 * PosX and PosY are read when the form is shown and must be set before that.
 */
#include "settings/window/small_dialogs.h"

#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSpinBox>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/dialogs/messagebox.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/skins.h"
#include "settings/window/language.h"

using plat::text::FromQString;
using plat::text::ToQString;

// Keeps the number of the last OK, so after a cancel it may still hold an older choice: the caller
// goes by the modal result.
std::int32_t NbDuplications = 0;

namespace {

// Labels are numbered from 1 and stored from 0: L(45) reads Libelles[44]. There is no range check,
// so n must be at least 1.
const std::string& L(int n) {
  return Libelles[n - 1];
}
// Same numbering as L: M(8) reads Messages[7].
const std::string& M(int n) {
  return Messages[n - 1];
}

QLabel* NouveauLabel(QWidget* parent, const char* nom, const std::string& texte) {
  auto* label = new QLabel(parent);
  label->setObjectName(nom);
  // Without this Qt guesses the format, and a text holding tags would be drawn as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setText(ToQString(texte));
  return label;
}

TQSBouton* NouveauBouton(QWidget* parent, const char* nom, int gauche, const char* texte) {
  auto* bouton = new TQSBouton(parent);
  bouton->setObjectName(nom);
  bouton->setGeometry(gauche, 4, 90, 25);
  bouton->SetCaption(texte);
  return bouton;
}

// A modal form ends by its result, which the modal call hands back to the caller; a form shown
// otherwise has no such call waiting and is closed directly.
void Ferme(plat::Form* f, int resultat) {
  if (f->Modal()) {
    f->SetModalResult(resultat);
  } else {
    f->Close();
  }
}

// Reduces a key press to one character: 13 for both Enter keys, 27 for Escape, else the typed
// character.
char Touche(const QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Escape:
      return 27;
    default: {
      const std::string t = FromQString(e->text());
      // Arrows, Shift and the like carry no text and give 0, which the filters let through to the
      // control.
      return t.size() == 1 ? t[0] : 0;
    }
  }
}

}  // namespace

void PlaceSelonPosition(QWidget* fenetre, int posX, int posY) {
  int largeurEcran = 0;
  // With no screen at all the width stays 0, and the right-edge correction below is skipped.
  if (QScreen* ecran =
          fenetre->screen() != nullptr ? fenetre->screen() : QGuiApplication::primaryScreen()) {
    largeurEcran = ecran->geometry().width();
  }
  int gauche = posX;
  // On a screen 1024 wide, a form of 300 asked at 900 would end at 1200, so it moves to 724. posY
  // is used as given.
  if (largeurEcran > 0 && gauche + fenetre->width() > largeurEcran) {
    gauche = largeurEcran - fenetre->width();
  }
  // A form wider than the screen gives a negative left edge; 0 keeps its title and left side
  // visible.
  fenetre->move(std::max(gauche, 0), posY);
}

// Fills the caller's four pointers; the controls hang below f in Qt's parent tree, which deletes
// them with it. For a height of 170 the input panel covers 4 to 132 and the button panel 136 to
// 170.
void SqueletteDialogue(plat::Form* f, int largeur, int hauteur, TPanel*& saisie, TPanel*& titre,
                       QLabel*& labelForm, TPanel*& boutons) {
  f->setWindowFlag(Qt::FramelessWindowHint, true);
  f->resize(largeur, hauteur);
  saisie = new TPanel(f);
  saisie->setObjectName("PanelFenetreSaisie");
  saisie->setGeometry(4, 4, largeur - 8, hauteur - 8 - 34);
  saisie->SetBevelOuter(TPanel::bvNone);
  titre = new TPanel(saisie);
  titre->setObjectName("PanelTitre");
  titre->setGeometry(0, 0, largeur - 8, 28);
  titre->SetBevelOuter(TPanel::bvNone);
  labelForm = NouveauLabel(titre, "LabelForm", "");
  labelForm->setGeometry(8, 3, largeur - 24, 22);
  QFont arial("Arial");
  // Sized in pixels like the fixed geometry around it, so the title fits its 22-pixel label
  // whatever the screen's resolution.
  arial.setPixelSize(19);
  labelForm->setFont(arial);
  boutons = new TPanel(f);
  boutons->setObjectName("PanelButtons");
  boutons->setGeometry(0, hauteur - 34, largeur, 34);
  boutons->SetBevelOuter(TPanel::bvNone);
  boutons->SetParentColor(true);
}

// --- TFormDupliquer ----------------------------------------------------------------------

TFormDupliquer::TFormDupliquer(QWidget* owner) : plat::Form(owner) {
  setObjectName("FormDupliquer");
  SqueletteDialogue(this, 300, 170, PanelFenetreSaisie, PanelTitre, LabelForm, PanelButtons);
  SetCaption("Duplication");
  LabelForm->setText("Duplication");
  LabelDuplicata = NouveauLabel(PanelFenetreSaisie, "LabelDuplicata", "Duplicata");
  LabelDuplicata->setGeometry(20, 44, 80, 22);
  UpDownDuplicata = new QSpinBox(PanelFenetreSaisie);
  UpDownDuplicata->setObjectName("UpDownDuplicata");
  // The range comes before the value because setValue clamps to it, and Qt's default range stops
  // at 99.
  UpDownDuplicata->setRange(1, 100);
  UpDownDuplicata->setValue(1);
  UpDownDuplicata->setGeometry(110, 42, 80, 24);
  // The spin box creates and owns this edit; it is only looked up here, to be named and filtered.
  EditDuplicata = UpDownDuplicata->findChild<QLineEdit*>();
  EditDuplicata->setObjectName("EditDuplicata");
  EditDuplicata->setText("1");
  LabelNote = NouveauLabel(PanelFenetreSaisie, "LabelNote",
                           "Indiquez le nombre de copies souhait\xE9"
                           "es.");
  LabelNote->setGeometry(20, 80, 250, 40);
  LabelNote->setWordWrap(true);
  ButtonOk = NouveauBouton(PanelButtons, "ButtonOk", 40, "Ok");
  ButtonCancel = NouveauBouton(PanelButtons, "ButtonCancel", 170, "Annuler");
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };
  EditDuplicata->installEventFilter(this);
}

void TFormDupliquer::FormCreate() {
  // Needs the panels built by the constructor, so the skin is applied here and not from the base
  // class.
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelButtons);
}

void TFormDupliquer::FormShow() {
  PlaceSelonPosition(this, PosX, PosY);
  EditDuplicata->setFocus();
}

void TFormDupliquer::FormClose(plat::CloseAction& action) {
  action = plat::CloseAction::Free;
}

void TFormDupliquer::ButtonOkClick() {
  // A text typed but not yet taken by the up-down control counts, as when the edit leaves.
  UpDownDuplicata->interpretText();
  // Within 1 to 100 thanks to the range; an emptied field gives back the previous number. Stored
  // before Ferme, so it is ready when the modal call returns.
  NbDuplications = UpDownDuplicata->value();
  Ferme(this, plat::mrOk);
}

void TFormDupliquer::ButtonCancelClick() {
  Ferme(this, plat::mrCancel);
}

// Returning true swallows the key, so Enter and Escape do not also reach the control; everything
// else goes on to the base class.
bool TFormDupliquer::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const char key = Touche(static_cast<QKeyEvent*>(event));
    if (key == 13) {
      ButtonOkClick();
      return true;
    }
    if (key == 27) {
      ButtonCancelClick();
      return true;
    }
  }
  return plat::Form::eventFilter(watched, event);
}

// --- TFormMsgAudio -----------------------------------------------------------------------

TFormMsgAudio::TFormMsgAudio(QWidget* owner, TOuvreEnregistreurSon ouvreEnregistreur)
    : plat::Form(owner), ouvreEnregistreur_(std::move(ouvreEnregistreur)) {
  setObjectName("FormMsgAudio");
  SqueletteDialogue(this, 340, 190, PanelFenetreSaisie, PanelTitre, LabelForm, PanelButtons);
  LabelFichier = NouveauLabel(PanelFenetreSaisie, "LabelFichier", "");
  LabelFichier->setGeometry(16, 42, 300, 20);
  EditNomFichier = new QLineEdit(PanelFenetreSaisie);
  EditNomFichier->setObjectName("EditNomFichier");
  EditNomFichier->setGeometry(16, 64, 300, 24);
  LabelAide = NouveauLabel(PanelFenetreSaisie, "LabelAide", "");
  LabelAide->setGeometry(16, 94, 300, 50);
  LabelAide->setWordWrap(true);
  // The caption's "&" marks its accelerator ("&Fichier"): drawn as the underlined letter, and
  // Alt with that letter reaches the name.
  LabelFichier->setBuddy(EditNomFichier);
  ButtonOk = NouveauBouton(PanelButtons, "ButtonOk", 60, "Ok");
  ButtonAnnuler = NouveauBouton(PanelButtons, "ButtonAnnuler", 190, "Annuler");
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonAnnuler->OnClick = [this](QWidget*) { ButtonAnnulerClick(); };
  EditNomFichier->installEventFilter(this);
}

void TFormMsgAudio::FormCreate() {
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelButtons);
  // Qt also cuts a pasted text to this length.
  EditNomFichier->setMaxLength(kLongueurMaxNom);
  SetCaption(L(45));
  LabelForm->setText(ToQString(L(45)));
  LabelFichier->setText(ToQString(L(14)));
  LabelAide->setText(ToQString(M(63)));
  // Replaces the captions given in the constructor by those of the current language.
  ButtonOk->SetCaption(L(238));
  ButtonAnnuler->SetCaption(L(239));
}

void TFormMsgAudio::FormShow() {
  PlaceSelonPosition(this, PosX, PosY);
  EditNomFichier->setFocus();
}

void TFormMsgAudio::FormClose(plat::CloseAction& action) {
  action = plat::CloseAction::Free;
}

// The checks run from the reference file to the name, the overwrite question and the copy. Each
// early return skips Ferme, which keeps the dialog and the typed name for another try.
void TFormMsgAudio::ButtonOkClick() {
  using namespace plat::dialogs;
  const std::string reference = Dossiers.RepExe + "system.wav";
  if (!plat::paths::FileExists(reference)) {
    ShowMessage("Impossible de trouver le fichier system.wav",
                "Fichier r\xE9"
                "f\xE9rence absent",
                MB_OK | MB_ICONERROR);
    return;
  }
  // Forbidden characters are typed as blanks, so blanks at the ends are common; those inside the
  // name stay.
  std::string nom = plat::text::Trim(FromQString(EditNomFichier->text()));
  // A pasted path keeps its last component only ('/' is this platform's separator too).
  const std::size_t separateur = nom.find_last_of("\\:/");
  // "C:\sons\Porte" becomes "Porte".
  if (separateur != std::string::npos) nom = nom.substr(separateur + 1);
  // Tested after the cut, which can leave too little: "sons/a" is down to "a" and is refused, as
  // is an empty name.
  if (nom.size() < 2 || nom.size() > static_cast<std::size_t>(kLongueurMaxNom)) {
    ShowMessage("Le nom de fichier doit comporter entre 2 et 26 caract\xE8res (hors extension)",
                "Saisie erronn\xE9"
                "e",
                MB_OK | MB_ICONWARNING);
    return;
  }
  // One spelling per name: on a case-sensitive disk "Porte" and "porte" would otherwise be two
  // files, and the overwrite question would miss the existing one.
  nom = plat::text::LowerCase(nom);
  EditNomFichier->setText(ToQString(nom));
  const std::string destination = Dossiers.RepMessages + "/" + nom + ".wav";
  try {
    if (plat::paths::FileExists(destination)) {
      const std::string question = plat::text::Format(
          "Le fichier %s existe d\xE9j\xE0. Voulez-vous le remplacer ?", destination.c_str());
      if (ShowMessage(question, M(8), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    }
    std::error_code erreur;
    // With the error code given, a disk error is reported here instead of thrown. The overwrite
    // option is needed after a Yes, since by default an existing target is an error.
    const bool copie = std::filesystem::copy_file(
        reference, destination, std::filesystem::copy_options::overwrite_existing, erreur);
    if (!copie || erreur) {
      ShowMessage(plat::text::Format("Impossible de cr\xE9"
                                     "er le fichier %s",
                                     destination.c_str()),
                  "Echec", MB_OK | MB_ICONERROR);
      return;
    }
    // Runs after the copy, so the recorder finds a file to read, and before Ferme, so this dialog
    // is still open beneath it.
    ouvreEnregistreur_(destination, Dossiers.RepMessages);
  } catch (...) {
    ShowMessage(plat::text::Format("Probl\xE8me lors de la cr\xE9"
                                   "ation du fichier %s",
                                   destination.c_str()),
                "Echec", MB_OK | MB_ICONERROR);
    return;
  }
  Ferme(this, plat::mrOk);
}

void TFormMsgAudio::ButtonAnnulerClick() {
  Ferme(this, plat::mrCancel);
}

// Three outcomes: true when the key ran a button, false with key changed to a blank for a
// forbidden character, false with key untouched otherwise.
bool TFormMsgAudio::EditNomFichierKeyPress(char& key) {
  if (key == 13) {
    ButtonOkClick();
    return true;
  }
  if (key == 27) {
    ButtonAnnulerClick();
    return true;
  }
  // The test for 0 matters: strchr also finds the terminating zero, so without it each key without
  // a character, such as an arrow, would become a blank.
  if (key != 0 && std::strchr("\\/:*?'\"<>|", key) != nullptr) key = ' ';
  return false;
}

bool TFormMsgAudio::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EditNomFichier && event->type() == QEvent::KeyPress) {
    char key = Touche(static_cast<QKeyEvent*>(event));
    const char tapee = key;
    if (EditNomFichierKeyPress(key)) return true;
    if (key != tapee) {
      // The event's own character cannot be replaced, so the blank is inserted and the event
      // dropped. Like typing, insert replaces the selection and respects the maximum length.
      EditNomFichier->insert(QStringLiteral(" "));
      return true;
    }
  }
  return plat::Form::eventFilter(watched, event);
}
