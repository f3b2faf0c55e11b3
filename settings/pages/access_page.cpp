#include "settings/pages/access_page.h"

#include <QLabel>

#include "platform/text/cp1252.h"

TFormAcces* FormAcces = nullptr;
std::uint8_t FormAccesOuverte = 0;

const TTextesPage* TextesPageAcces() {
  return TextesPagesCamerasLiees();
}

TFormAcces::TFormAcces(QWidget* owner)
    : TFormCamerasTable<TParamAcces>(
          owner, "FormAcces", "Contr\xF4le d'acc\xE8s (clavier/lecteur badge)",
          {ParamAcces, &NbAcces, kNbMaxAcces, IndexAcces, TriAcces, AjouteCameraAcces}) {
  LabelNotaBene->setText(plat::text::ToQString(
      "Nota : 10 cam\xE9ras au plus par contr\xF4le d'acc\xE8s, une cam\xE9ra dans 10 contr\xF4les "
      "d'acc\xE8s au plus."));
}

void TFormAcces::Ouvre(bool ouverte) {
  FormAccesOuverte = ouverte ? 1 : 0;
  if (ouverte) {
    FormAcces = this;
  } else if (FormAcces == this) {
    FormAcces = nullptr;
  }
}
