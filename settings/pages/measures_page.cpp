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
  // The note is the language's; the measuring point keeps its design title in every
  // language, as its menu does.
  NoteLangue = 119;
}

void TFormMesures::Ouvre(bool ouverte) {
  FormMesuresOuverte = ouverte ? 1 : 0;
  if (ouverte) {
    FormMesures = this;
  } else if (FormMesures == this) {
    FormMesures = nullptr;
  }
}
