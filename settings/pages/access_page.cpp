/*
 * Sets up the shared linked-cameras form for access controls: the constructor passes it the record
 * table, its count and limit, and the lookup, sort and add-camera functions.
 */
#include "settings/pages/access_page.h"

#include <QLabel>

#include "platform/text/cp1252.h"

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
