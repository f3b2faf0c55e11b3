/*
 * Asks for an administrator's password and, on a match, sets Dossiers.AdministrateurConnecte,
 * which is how the outcome reaches the rest of the program. FormCreate fills the list from
 * TableUtilisateurs with the users who have the Administrer right, keeping each login's raw bytes
 * beside its displayed text. ButtonOkClick searches the same table again with those bytes and the
 * typed password. Enter and Escape reach the button handlers through an event filter on the two
 * input controls. Refusals are counted in NbEchecsLogin, and the dialog closes once kNbEchecsMax
 * is reached.
 */
#include "settings/window/login.h"

#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <cstring>
#include <string>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "suite/passwords.h"
#include "suite/records/user.h"
#include "suite/skins.h"
#include "settings/window/language.h"
#include "settings/window/main_window.h"

using plat::text::ToQString;

namespace {

// Label n is entry n - 1 of the table, so L(90) reads Libelles[89]; n must lie between 1 and
// kNbLibelles, as nothing checks it. M below follows the same rule with kNbMessages.
const std::string& L(int n) {
  return Libelles[n - 1];
}
const std::string& M(int n) {
  return Messages[n - 1];
}

// Clear-text copies of a password are wiped as soon as they are no longer needed.
void Efface(void* p, std::size_t n) {
  // Unlike a plain memset, this call is not dropped by the optimiser when the buffer is never read
  // again, which is the case for a local about to go out of scope.
  explicit_bzero(p, n);
}
// The bytes are overwritten before clear(), because clear() only resets the length and would leave
// the characters in the buffer.
void Efface(std::string& s) {
  if (!s.empty()) Efface(s.data(), s.size());
  s.clear();
}

// Bounds the stored count before it drives a loop over the user table: a count of -3 gives 0, and
// one above kNbMaxUtilisateurs gives kNbMaxUtilisateurs.
int NbUtilisateursLus() {
  return TableUtilisateurs.NbUtilisateurs < 0                    ? 0
         : TableUtilisateurs.NbUtilisateurs > kNbMaxUtilisateurs ? kNbMaxUtilisateurs
                                                                 : TableUtilisateurs.NbUtilisateurs;
}

// The user's stored password, unscrambled, equals the typed one.
bool MotDePasseEgal(const TParamUtilisateur& u, const std::string& saisi) {
  char clair[kTailleChampMotDePasse];
  DechiffreMotDePasse(u.MotDePasse, clair);
  // strnlen stops at the end of the buffer even if the password fills it without a terminating
  // zero. The lengths are compared first, so "abc" against "abcd" fails on 3 and 4 and memcmp
  // never reads past the shorter text.
  const std::size_t n = strnlen(clair, sizeof clair);
  const bool egal = saisi.size() == n && std::memcmp(saisi.data(), clair, n) == 0;
  Efface(clair, sizeof clair);
  return egal;
}

QLabel* NouveauLabel(QWidget* parent, const char* nom, const std::string& texte) {
  auto* label = new QLabel(parent);
  label->setObjectName(nom);
  label->setTextFormat(Qt::PlainText);
  label->setText(ToQString(texte));
  return label;
}

TQSBouton* NouveauBouton(QWidget* parent, const char* nom, int gauche, const char* texte) {
  auto* bouton = new TQSBouton(parent);
  bouton->setObjectName(nom);
  bouton->setGeometry(gauche, 3, 120, 25);
  bouton->SetCaption(texte);
  return bouton;
}

}  // namespace

// Places every control at fixed coordinates with French captions, which FormCreate replaces when a
// language file was read. Users are not listed here but in FormCreate.
TFormLogin::TFormLogin(QWidget* owner) : plat::Form(owner) {
  setObjectName("FormLogin");
  setWindowFlag(Qt::FramelessWindowHint, true);
  SetCaption("Identification");
  setFixedSize(360, 216);
  CouleurFond(this, clBtnFace);

  PanelFenetreSaisie = new TPanel(this);
  PanelFenetreSaisie->setObjectName("PanelFenetreSaisie");
  PanelFenetreSaisie->setGeometry(4, 5, 352, 172);
  PanelFenetreSaisie->SetBevelOuter(TPanel::bvNone);

  PanelTitre = new TPanel(PanelFenetreSaisie);
  PanelTitre->setObjectName("PanelTitre");
  PanelTitre->setGeometry(0, 0, 352, 28);
  PanelTitre->SetBevelOuter(TPanel::bvNone);
  PanelTitre->SetColor(clSilver);
  LabelForm = NouveauLabel(PanelTitre, "LabelForm", "Identification");
  LabelForm->setGeometry(8, 3, 336, 22);
  QFont arial("Arial");
  arial.setPixelSize(19);
  LabelForm->setFont(arial);
  LabelForm->setAttribute(Qt::WA_TranslucentBackground);
  LabelForm->setAutoFillBackground(false);

  LabelLogin = NouveauLabel(PanelFenetreSaisie, "LabelLogin", "Veuillez vous identifier SVP");
  LabelLogin->setGeometry(12, 40, 328, 36);
  LabelLogin->setAlignment(Qt::AlignCenter);
  LabelLogin->setWordWrap(true);

  ComboBoxLogin = new QComboBox(PanelFenetreSaisie);
  ComboBoxLogin->setObjectName("ComboBoxLogin");
  ComboBoxLogin->setEditable(false);
  ComboBoxLogin->setGeometry(76, 88, 200, 24);

  EditMdp = new QLineEdit(PanelFenetreSaisie);
  EditMdp->setObjectName("EditMdp");
  EditMdp->setEchoMode(QLineEdit::Password);
  EditMdp->setStyleSheet("QLineEdit { lineedit-password-character: 42; }");  // shown as '*'
  EditMdp->setGeometry(76, 124, 200, 24);

  PanelButtons = new TPanel(this);
  PanelButtons->setObjectName("PanelButtons");
  PanelButtons->resize(width(), 34);
  PanelButtons->SetBevelOuter(TPanel::bvNone);
  PanelButtons->SetParentColor(true);
  PanelButtons->SetAlign(TPanel::alBottom);
  // Each button is 120 wide: this one spans 52 to 172 and the next 188 to 308, which leaves 52
  // pixels on either side of the 360-pixel form.
  ButtonOk = NouveauBouton(PanelButtons, "ButtonOk", 52, "Ok");
  ButtonCancel = NouveauBouton(PanelButtons, "ButtonCancel", 188, "Annuler");
  ButtonOk->OnClick = [this](QWidget*) { ButtonOkClick(); };
  ButtonCancel->OnClick = [this](QWidget*) { ButtonCancelClick(); };

  // Key presses go to the control that has the focus, not to the form, so both inputs are watched
  // for Enter and Escape.
  ComboBoxLogin->installEventFilter(this);
  EditMdp->installEventFilter(this);
}

TFormLogin::~TFormLogin() {
  // The typed password does not outlive the dialog in the edit's buffer.
  if (EditMdp != nullptr) EditMdp->clear();
}

void TFormLogin::FormCreate() {
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelButtons);
  if (FichierLangueLu) {
    SetCaption(L(90));
    LabelForm->setText(ToQString(L(90)));
    LabelLogin->setText(ToQString(M(1)));
    ButtonOk->SetCaption(L(99));
    ButtonCancel->SetCaption(L(239));
  }
  // Refusals are counted per dialog: a new one starts again from zero.
  NbEchecsLogin = 0;

  ComboBoxLogin->clear();
  for (int u = 0; u < NbUtilisateursLus(); ++u) {
    const TParamUtilisateur& r = TableUtilisateurs.ParamUtilisateurs[u];
    // Users without the right are not offered; ButtonOkClick tests the right again when it
    // searches the table.
    if (r.Administrer == 0) continue;
    const std::string login = plat::text::FieldText(r.Login);
    // The record's own bytes go with the entry, so that the check compares them exactly.
    ComboBoxLogin->addItem(ToQString(login),
                           QByteArray(login.data(), static_cast<qsizetype>(login.size())));
  }
  // The first administrator is preselected. With none in the table the index is -1, and Ok then
  // only beeps.
  ComboBoxLogin->setCurrentIndex(ComboBoxLogin->count() > 0 ? 0 : -1);
}

void TFormLogin::FormShow() {
  if (QWidget* proprietaire = Owner()) {
    const QRect cadre = proprietaire->frameGeometry();
    move(cadre.center() - QPoint(width() / 2, height() / 2));
  }
  // A login is already selected if there is one, so typing can start directly in the password
  // edit.
  EditMdp->setFocus();
}

// Searches the table for an administrator with the chosen login and typed password. The beep for a
// missing selection returns early and does not count as a refusal.
void TFormLogin::ButtonOkClick() {
  setFocus();
  if (ComboBoxLogin->currentIndex() < 0) {
    plat::dialogs::Beep();
    return;
  }
  const QByteArray donnee = ComboBoxLogin->currentData().toByteArray();
  const std::string login(donnee.constData(), static_cast<std::size_t>(donnee.size()));
  std::string saisi = plat::text::FromQString(EditMdp->text());
  bool admis = false;
  // A user whose login matches but whose password does not leaves the search going: a
  // later user with the same login may still match.
  for (int u = 0; u < NbUtilisateursLus() && !admis; ++u) {
    const TParamUtilisateur& r = TableUtilisateurs.ParamUtilisateurs[u];
    // The tests run from left to right and stop at the first that fails, so a stored password is
    // unscrambled only for an administrator whose login matches.
    admis =
        r.Administrer != 0 && plat::text::FieldText(r.Login) == login && MotDePasseEgal(r, saisi);
  }
  // Done before either outcome is handled, so the typed copy is already wiped while the refusal
  // message is on screen.
  Efface(saisi);
  if (admis) {
    Dossiers.AdministrateurConnecte = true;
    // A modal run ends through its result, mrOk; a form shown otherwise has no loop to end and is
    // just closed.
    if (Modal()) {
      SetModalResult(plat::mrOk);
    } else {
      Close();
    }
    return;
  }
  plat::dialogs::ShowMessage(M(20), L(90), plat::dialogs::MB_OK);
  // Counted after the message is dismissed, so the last permitted attempt also shows it before the
  // dialog closes. AdministrateurConnecte is not touched on this path.
  ++NbEchecsLogin;
  if (NbEchecsLogin >= kNbEchecsMax) Close();
}

// Leaves AdministrateurConnecte as it was; cancelling does not log out an administrator already
// connected.
void TFormLogin::ButtonCancelClick() {
  Close();
}

// Returns true when the key was taken; eventFilter passes that on, which keeps the key from
// reaching the control.
bool TFormLogin::EditLoginKeyPress(char key) {
  if (key == 13) {
    ButtonOkClick();
    return true;
  }
  if (key == 27) {
    ButtonCancelClick();
    return true;
  }
  return false;
}

bool TFormLogin::ComboBoxLoginKeyPress(char key) {
  return EditLoginKeyPress(key);
}

// Sees the keys of the two inputs before they do. Enter and Escape become 13 and 27 for the key
// handlers; other keys keep 0 and go on to the base class, so typing and list navigation work as
// usual.
bool TFormLogin::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == EditMdp || watched == ComboBoxLogin)) {
    const auto* touche = static_cast<QKeyEvent*>(event);
    char key = 0;
    switch (touche->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        key = 13;
        break;
      case Qt::Key_Escape:
        key = 27;
        break;
      default:
        break;
    }
    if (key != 0) {
      return watched == EditMdp ? EditLoginKeyPress(key) : ComboBoxLoginKeyPress(key);
    }
  }
  return plat::Form::eventFilter(watched, event);
}

// Returns nothing: a caller learns the outcome from Dossiers.AdministrateurConnecte. The guarded
// pointer becomes null if the dialog is deleted during ShowModal, so it is not destroyed twice.
void DialogueLogin(TFormReglage* fenetre) {
  QPointer<TFormLogin> dialogue = plat::NewForm<TFormLogin>(fenetre);
  dialogue->ShowModal();
  if (!dialogue.isNull()) plat::DestroyForm(dialogue.data());
}
