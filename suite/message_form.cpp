#include "suite/message_form.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <algorithm>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "suite/controls/qs_bouton.h"
#include "suite/skins.h"
#include "suite/text_helpers.h"

namespace {

constexpr int kLargeurBoutonMessage = 130;
constexpr int kMargeLegende = 8;  // each side of a caption in its button

TQSBouton* NouveauBouton(QWidget* parent, const char* nom, int gauche, const std::string& libelle) {
  auto* bouton = new TQSBouton(parent);
  bouton->setObjectName(nom);
  bouton->setGeometry(gauche, 0, kLargeurBoutonMessage, 25);
  bouton->SetCaption(libelle);
  return bouton;
}

QLabel* NouveauLabel(QWidget* parent, const char* nom, const std::string& texte) {
  auto* label = new QLabel(parent);
  label->setObjectName(nom);
  // Titles and messages are shown as they are, never read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setText(plat::text::ToQString(texte));
  return label;
}

// The small picture of the abort button: a red cross on its transparent (bottom-left) colour.
QImage ImageAnnulerTout() {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(QColor(255, 0, 255));
  for (int i = 3; i < 13; ++i) {
    for (int e = 0; e < 2; ++e) {
      image.setPixelColor(i + e, i, QColor(192, 0, 0));
      image.setPixelColor(15 - i - e, i, QColor(192, 0, 0));
    }
  }
  return image;
}

QString TexteMessage(const std::string& message) {
  // Multi-line messages come with CR LF line ends.
  return plat::text::ToQString(RemplaceTexte(message, "\r\n", "\n"));
}

// The window the question is placed against: the active window, else the owner's.
QRect FenetreActive(QWidget* owner) {
  QWidget* active = QApplication::activeWindow();
  if (active == nullptr && owner != nullptr) active = owner->window();
  if (active == nullptr) return QRect();
  return active->frameGeometry();
}

// The width a button's caption needs (in the font it shows under the pointer too), after its
// picture when it has one.
int LargeurNecessaire(const TQSBouton* bouton) {
  const QString legende = plat::text::ToQString(bouton->Caption());
  int texte = 0;
  for (const TQSFont* police : {&bouton->Font(), &bouton->OverFont()}) {
    texte = std::max(texte, QFontMetrics(police->Font).horizontalAdvance(legende));
  }
  const int image =
      bouton->Image().isNull() ? 0 : bouton->ImageLeft() + bouton->Image().width() + 4;
  return image + texte + 2 * kMargeLegende;
}

// The third answer's caption stands after its picture: its button is as wide as both need, and
// the two others, at the right, give up width for it down to what their captions need.
void PlaceBoutonAbandon(TFormMessage* form) {
  TQSBouton* abandon = form->ButtonAbort;
  TQSBouton* oui = form->ButtonOk;
  TQSBouton* non = form->ButtonCancel;
  if (LargeurNecessaire(abandon) <= kLargeurBoutonMessage) return;  // the design's places
  const int place = form->width() - 4 - 10 - 6 - 4;                 // margins and gaps
  int a = std::max(kLargeurBoutonMessage, LargeurNecessaire(abandon));
  int o = kLargeurBoutonMessage, n = kLargeurBoutonMessage;
  const int depasse = a + o + n - place;
  if (depasse > 0) {
    const int minO = std::min(kLargeurBoutonMessage, LargeurNecessaire(oui));
    const int minN = std::min(kLargeurBoutonMessage, LargeurNecessaire(non));
    const int rendu = std::min(depasse, (o - minO) + (n - minN));
    const int rO = std::min(o - minO, rendu / 2 + rendu % 2);
    o -= rO;
    n -= std::min(n - minN, rendu - rO);
    a = std::min(a, place - o - n);
  }
  abandon->setGeometry(4, 0, a, 25);
  non->setGeometry(form->width() - 4 - n, 0, n, 25);
  oui->setGeometry(non->x() - 6 - o, 0, o, 25);
}

int Question(QWidget* owner, const std::string& titre, const std::string& message,
             const std::string& libelleOui, const std::string& libelleNon,
             const std::string* libelleAnnuler) {
  QPointer<TFormMessage> form = plat::NewForm<TFormMessage>(owner);
  form->LabelForm->setText(plat::text::ToQString(titre));
  form->LabelMsg->setText(TexteMessage(message));
  const QRect active = FenetreActive(owner);
  form->HautDemande = active.top() + 140;
  form->GaucheDemandee = active.left() + 300;
  form->ButtonOk->SetCaption(libelleOui.empty() ? "Oui" : libelleOui);
  form->ButtonCancel->SetCaption(libelleNon.empty() ? "Non" : libelleNon);
  if (libelleAnnuler == nullptr) {
    form->ButtonAbort->hide();
  } else {
    form->ButtonAbort->show();
    form->ButtonAbort->SetCaption(libelleAnnuler->empty() ? "Annuler" : *libelleAnnuler);
    PlaceBoutonAbandon(form);
    // Closing a three-answer question without a choice cancels, as a box with a Cancel
    // button does: "Non" there often means going on without saving.
    form->ResultatMessage = 3;
  }
  form->ShowModal();
  if (form.isNull()) return libelleAnnuler == nullptr ? 2 : 3;
  const int resultat = form->ResultatMessage;
  plat::DestroyForm(form.data());
  return resultat;
}

}  // namespace

TFormMessage::TFormMessage(QWidget* owner) : plat::Form(owner) {
  setObjectName("FormMessage");
  setWindowFlag(Qt::FramelessWindowHint, true);
  setFixedSize(429, 292);
  CouleurFond(this, clBtnFace);

  PanelFenetreSaisie = new TPanel(this);
  PanelFenetreSaisie->setObjectName("PanelFenetreSaisie");
  PanelFenetreSaisie->setGeometry(4, 5, 421, 284);
  PanelFenetreSaisie->SetBevelOuter(TPanel::bvNone);

  LabelMsg = NouveauLabel(PanelFenetreSaisie, "LabelMsg", "Veuillez vous identifier SVP");
  LabelMsg->setGeometry(12, 48, 365, 129);
  LabelMsg->setAlignment(Qt::AlignCenter);
  LabelMsg->setWordWrap(true);

  PanelTitre = new TPanel(PanelFenetreSaisie);
  PanelTitre->setObjectName("PanelTitre");
  PanelTitre->setGeometry(8, 8, 377, 28);
  PanelTitre->SetBevelOuter(TPanel::bvNone);
  PanelTitre->SetColor(clSilver);

  LabelForm = NouveauLabel(PanelTitre, "LabelForm", "Titre");
  LabelForm->setGeometry(8, 3, 360, 22);
  QFont arial("Arial");
  arial.setPixelSize(19);
  LabelForm->setFont(arial);
  LabelForm->setAttribute(Qt::WA_TranslucentBackground);
  LabelForm->setAutoFillBackground(false);

  PanelButtons = new TPanel(this);
  PanelButtons->setObjectName("PanelButtons");
  PanelButtons->resize(width(), 30);
  PanelButtons->SetBevelOuter(TPanel::bvNone);
  PanelButtons->SetParentColor(true);
  PanelButtons->SetAlign(TPanel::alBottom);

  ButtonAbort = NouveauBouton(PanelButtons, "ButtonAbort", 4, "Annuler tout");
  ButtonAbort->SetImage(ImageAnnulerTout());
  ButtonAbort->SetImageLeft(8);  // beside the caption, not under it
  ButtonOk = NouveauBouton(PanelButtons, "ButtonOk", 144, "Ok");
  ButtonCancel = NouveauBouton(PanelButtons, "ButtonCancel", 280, "Annuler");
  ButtonOk->OnClick = [this](QWidget* sender) { ButtonOkClick(sender); };
  ButtonCancel->OnClick = [this](QWidget* sender) { ButtonCancelClick(sender); };
  ButtonAbort->OnClick = [this](QWidget* sender) { ButtonAbortClick(sender); };
}

void TFormMessage::FormCreate() {
  ResultatMessage = 2;
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelButtons);
}

void TFormMessage::FormShow() {
  int gauche = GaucheDemandee;
  const QScreen* ecran = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  if (ecran != nullptr) {
    const int droite = ecran->geometry().x() + ecran->geometry().width();
    if (gauche + width() > droite) gauche = droite - width();
  }
  if (gauche < 0) gauche = 0;
  move(gauche, HautDemande);
}

bool TFormMessage::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) plat::dialogs::Beep();
  return plat::Form::event(e);
}

void TFormMessage::ButtonOkClick(QWidget* /*Sender*/) {
  ResultatMessage = 1;
  Close();
}

void TFormMessage::ButtonCancelClick(QWidget* /*Sender*/) {
  ResultatMessage = 2;
  Close();
}

void TFormMessage::ButtonAbortClick(QWidget* /*Sender*/) {
  ResultatMessage = 3;
  Close();
}

int QuestionOuiNon(QWidget* owner, const std::string& titre, const std::string& message,
                   const std::string& libelleOui, const std::string& libelleNon) {
  return Question(owner, titre, message, libelleOui, libelleNon, nullptr);
}

int QuestionOuiNonAnnuler(QWidget* owner, const std::string& titre, const std::string& message,
                          const std::string& libelleOui, const std::string& libelleNon,
                          const std::string& libelleAnnuler) {
  return Question(owner, titre, message, libelleOui, libelleNon, &libelleAnnuler);
}
