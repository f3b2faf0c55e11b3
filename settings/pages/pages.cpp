#include "settings/pages/pages.h"

#include "settings/engine/preview_link.h"
#include "settings/pages/camera_page.h"
#include "settings/window/page_dispatcher.h"
#include "settings/window/reglage.h"

namespace {

// The window's language hook as it was before this library's: other page modules chain
// theirs the same way.
void (*LanguePagesPrecedente)(TFormReglage*) = nullptr;

void LanguePages(TFormReglage* fenetre) {
  if (LanguePagesPrecedente != nullptr) LanguePagesPrecedente(fenetre);
  AppliqueLanguePagesOuvertes();
}

}  // namespace

void InstallePagesReglage() {
  EnregistrePage(TTypePage::Camera,
                 ProtocolePage<TFormCamera>(&FormCamera, &FormCameraOuverte,
                                            [](TFormCamera* page, std::int32_t id, std::int32_t) {
                                              page->IdCamera = id;
                                            }));
  if (ExtensionsReglage.AppliqueLanguePages != LanguePages) {
    LanguePagesPrecedente = ExtensionsReglage.AppliqueLanguePages;
    ExtensionsReglage.AppliqueLanguePages = LanguePages;
  }
}

void AppliqueLanguePagesOuvertes() {
  if (FormCameraOuverte == 1 && FormCamera != nullptr) FormCamera->AppliqueLangue();
}
