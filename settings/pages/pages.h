// The settings pages built into the program: their registration with the main window's page
// dispatcher, and the language texts the window writes into the open pages.
#pragma once

#include <vector>

struct TTextesPage;

// Registers every page kind of this library with the page dispatcher (the camera page for
// the camera nodes) and lets the main window write its language texts into the open pages.
// Called once at program start, before the main window exists.
void InstallePagesReglage();
// Writes the current language's texts into every open page.
void AppliqueLanguePagesOuvertes();
// The built-in French texts of every page and dialog of this library (the ids they read).
std::vector<const TTextesPage*> TextesDesPages();
