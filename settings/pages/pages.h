// The settings pages built into the program: their registration with the main window's page
// dispatcher, and the language texts the window writes into the open pages.
#pragma once

#include <vector>

#include "settings/window/modules_reglage.h"

struct TTextesPage;

// Registers every page kind of this library with the page dispatcher (the camera page for
// the camera nodes). Called once at program start, before the main window exists.
void InstallePagesReglage();
// The main window's modules with this library's language: the window writes its language
// texts into the open pages and adds the camera search's menu item.
TModulesReglage ModulesReglagePages(TModulesReglage modules);
// Writes the current language's texts into every open page.
void AppliqueLanguePagesOuvertes();
// The built-in French texts of every page and dialog of this library (the ids they read).
std::vector<const TTextesPage*> TextesDesPages();
