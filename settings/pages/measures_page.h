// The measuring-point page: one measuring-point record (label) and the cameras that show its
// values, up to 10, each camera in at most 10 measuring points.
#pragma once

#include "settings/pages/linked_cameras_page.h"

struct TTextesPage;
class TFormMesures;

// The French texts of the language ids the page uses.
const TTextesPage* TextesPageMesures();

class TFormMesures : public TFormCamerasTable<TParamMesures> {
 public:
  explicit TFormMesures(QWidget* owner);
};
