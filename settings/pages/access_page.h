// The access-control page: one keypad or badge-reader record (label) and the cameras that
// show its events, up to 10, each camera in at most 10 access controls.
#pragma once

#include "settings/pages/linked_cameras_page.h"

struct TTextesPage;
class TFormAcces;

// The French texts of the language ids the access-control and measuring-point pages use.
const TTextesPage* TextesPageAcces();

class TFormAcces : public TFormCamerasTable<TParamAcces> {
 public:
  explicit TFormAcces(QWidget* owner);
};
