// What the device, dialog and linked-camera pages add to the shared page helpers of
// page_frame.h: their spin edit, the coded entries read with a default, and the read-only
// grids.
#pragma once

#include <cstdint>
#include <string>

#include "settings/pages/page_frame.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QWidget;
class TPanel;
class TQSBouton;

namespace page_widgets {

// The builders, texts, coded entries and button placement of every page.
using page_ui::AjouteEntree;
using page_ui::FixeTexte;
using page_ui::LigneEntree;
using page_ui::NouveauBouton;
using page_ui::NouveauGroupe;
using page_ui::NouveauLabel;
using page_ui::NouveauPanel;
using page_ui::NouveauRadio;
using page_ui::NouveauSpin;
using page_ui::NouvelEdit;
using page_ui::NouvelleCase;
using page_ui::NouvelleListe;
using page_ui::PlaceBoutonsOkAnnuler;
using page_ui::PoliceTitre;
using page_ui::Texte;

// The width of their spin edits (typed into freely).
inline constexpr int kLargeurSpinWidgets = 70;
// Field n (from 1) of the entry's line split at TAB, as an integer: the default when the
// index is outside the list or the field is not a number.
std::int32_t CodeEntree(const QComboBox* liste, int index, int champ, std::int32_t defaut);

// Read-only grid of the pages: one header row, no editing, whole-row selection.
void PrepareGrille(QTableWidget* grille, int colonnes, int hauteurLigne);
void FixeCellule(QTableWidget* grille, int ligne, int colonne, const std::string& texte);
std::string TexteCellule(const QTableWidget* grille, int ligne, int colonne);

}  // namespace page_widgets
