#include "settings/pages/measures_page.h"

#include <QLabel>

#include "platform/text/cp1252.h"

const TTextesPage* TextesPageMesures() {
  return TextesPagesCamerasLiees();
}

TFormMesures::TFormMesures(QWidget* owner)
    : TFormCamerasTable<TParamMesures>(
          owner, "FormMesures", "Points de mesures ",
          {TableMesures.ParamMesures, &TableMesures.NbMesures, kNbMaxMesures, IndexMesures,
           TriMesures, AjouteCameraMesures}) {
  // The note is the language's; the measuring point keeps its design title in every
  // language, as its menu does.
  NoteLangue = 119;
}
