/*
 * Defines the shared window pointer and camera search flag, and stores the modules given to the
 * window.
 */
#include "settings/window/main_window.h"

#include <utility>

#include "platform/msgbus/msgbus.h"

TFormReglage* FormReglage = nullptr;
bool RechercheCamerasEnCours = false;

TFormReglage::TFormReglage(QWidget* owner, TModulesReglage modules)
    : plat::Form(owner), modules_(std::move(modules)) {}

TFormReglage::~TFormReglage() = default;
