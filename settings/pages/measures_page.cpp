#include "settings/pages/measures_page.h"

#include <QLabel>

#include "platform/text/cp1252.h"

TFormMesures* FormMesures = nullptr;
std::uint8_t FormMesuresOuverte = 0;

const TTextesPage* TextesPageMesures() {
  return TextesPagesCamerasLiees();
}

TFormMesures::TFormMesures(QWidget* owner)
    : TFormCamerasTable<TParamMesures>(owner, "FormMesures", "Points de mesures ",
                                       {ParamMesures, &NbMesures, kNbMaxMesures, IndexMesures,
                                        TriMesures, AjouteCameraMesures}) {
  LabelNotaBene->setText(plat::text::ToQString(
      "Nota : 10 cam\xE9ras au plus par point de mesures, une cam\xE9ra dans 10 points de "
      "mesures au plus."));
}

void TFormMesures::Ouvre(bool ouverte) {
  FormMesuresOuverte = ouverte ? 1 : 0;
  if (ouverte) {
    FormMesures = this;
  } else if (FormMesures == this) {
    FormMesures = nullptr;
  }
}
