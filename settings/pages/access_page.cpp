#include "settings/pages/access_page.h"

#include <QLabel>

#include "platform/text/cp1252.h"
#include "settings/engine/open_pages.h"

const TTextesPage* TextesPageAcces() {
  return TextesPagesCamerasLiees();
}

TFormAcces::TFormAcces(QWidget* owner)
    : TFormCamerasTable<TParamAcces>(owner, "FormAcces",
                                     "Contr\xF4le d'acc\xE8s (clavier/lecteur badge)",
                                     {TableAcces.ParamAcces, &TableAcces.NbAcces, kNbMaxAcces,
                                      IndexAcces, TriAcces, AjouteCameraAcces}) {
  TitreLangue = 155;
  NoteLangue = 101;
}

void TFormAcces::Ouvre(bool ouverte) {
  PagesOuvertes.FormAccesOuverte = ouverte ? 1 : 0;
  if (ouverte) {
    PagesOuvertes.FormAcces = this;
  } else if (PagesOuvertes.FormAcces == this) {
    PagesOuvertes.FormAcces = nullptr;
  }
}
