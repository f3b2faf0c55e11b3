#include "settings/window/main_window.h"

#include "platform/msgbus/msgbus.h"

TFormReglage* FormReglage = nullptr;
bool RechercheCamerasEnCours = false;
TExtensionsReglage ExtensionsReglage;

TFormReglage::TFormReglage(QWidget* owner) : plat::Form(owner) {}

TFormReglage::~TFormReglage() = default;
