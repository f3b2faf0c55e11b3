// Small construction and list helpers shared by the device, dialog and linked-camera pages:
// named controls with code page 1252 captions, and the coded entries of their drop-down
// lists (the shown text, with the whole line and its TAB-separated codes kept as the entry's
// data, so that codes are read back from the line and never from the list position).
#pragma once

#include <cstdint>
#include <string>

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

QLabel* NouveauLabel(QWidget* parent, const char* nom, const std::string& texte);
QLineEdit* NouvelEdit(QWidget* parent, const char* nom);
QCheckBox* NouvelleCase(QWidget* parent, const char* nom, const std::string& texte);
QRadioButton* NouveauRadio(QWidget* parent, const char* nom, const std::string& texte);
QComboBox* NouvelleListe(QWidget* parent, const char* nom);
QSpinBox* NouveauSpin(QWidget* parent, const char* nom, int minimum, int maximum);
TQSBouton* NouveauBouton(QWidget* parent, const char* nom, const std::string& texte, int largeur,
                         int hauteur);
TPanel* NouveauPanel(QWidget* parent, const char* nom);
QGroupBox* NouveauGroupe(QWidget* parent, const char* nom, const std::string& titre);
// The title font of the pages and dialogs.
void PoliceTitre(QLabel* label);

// Code page 1252 text of a control.
std::string Texte(const QLineEdit* edit);
std::string Texte(const QLabel* label);
void FixeTexte(QLineEdit* edit, const std::string& texte);
void FixeTexte(QLabel* label, const std::string& texte);

// Coded entries: appended (or, sorted, placed by the line without regard to case).
void AjouteEntree(QComboBox* liste, const std::string& ligne, const std::string& affiche,
                  bool triee);
std::string LigneEntree(const QComboBox* liste, int index);
// Field n (from 1) of the entry's line split at TAB, as an integer: the default when the
// index is outside the list or the field is not a number.
std::int32_t CodeEntree(const QComboBox* liste, int index, int champ, std::int32_t defaut);

// Ok at the panel width - 2 x (Ok width + 5), the other at the width - (Ok width + 5),
// centred in height.
void PlaceBoutonsOkAnnuler(TPanel* panel, TQSBouton* ok, TQSBouton* annuler);

// Read-only grid of the pages: one header row, no editing, whole-row selection.
void PrepareGrille(QTableWidget* grille, int colonnes, int hauteurLigne);
void FixeCellule(QTableWidget* grille, int ligne, int colonne, const std::string& texte);
std::string TexteCellule(const QTableWidget* grille, int ligne, int colonne);

}  // namespace page_widgets
