// What the recipient, holiday and alarm-transmission pages share: the frame of a settings
// page (title panel, input panel in a scroll area, buttons panel with Ok and Annuler at its
// right end, built by the shared page frame), their list and spin factories, the coded list
// lines and the key filters of the address and code edits.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/forms/form.h"
#include "settings/pages/page_frame.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QCheckBox;
class QScrollArea;
class QSpinBox;
class QWidget;
class TPanel;
class TQSBouton;

namespace pages_alarmes {

// The builders, texts and coded entries of every page.
using page_ui::AjouteLigne;
using page_ui::LigneEntree;
using page_ui::NouveauBouton;
using page_ui::NouveauLabel;
using page_ui::NouveauPanel;
using page_ui::NouveauRadio;
using page_ui::NouveauSpinEdit;
using page_ui::NouvelEdit;
using page_ui::NouvelleCase;
using page_ui::NouvelleListe;
using page_ui::Texte;

// A coded list line: the shown text padded to 100 characters, a blank, then each code after
// a TAB ("%-*s \t%d\t%d" or "%-*s \t%d").
std::string LigneCodee(const std::string& texte, std::int32_t code1);
std::string LigneCodee(const std::string& texte, std::int32_t code1, std::int32_t code2);
// Adds the line to the list: the shown text is the line before its first TAB without its
// trailing blanks (the padding only pushed the codes out of sight); the line itself is the
// entry's data, from which the codes are read back.
void AjouteLigneCodee(QComboBox* liste, const std::string& ligne);
// Field n (from 1) of the line split at TAB as an integer, 0 when empty or not a number.
std::int32_t CodeLigne(const std::string& ligne, int n);

// Keys an edit accepts. Character keys other than the given ones are dropped; backspace,
// delete and keys that type nothing (arrows, Home...) always pass.
enum class TFiltreTouches {
  ChiffresPoint,             // digits and "."
  ChiffresPointEtoileDiese,  // digits, ".", "*" and "#"
};
// Installs the filter on the edit (it lives as long as the edit).
void FiltreTouches(QLineEdit* edit, TFiltreTouches filtre);
// Whether a typed character passes (tests and the filter).
bool ToucheAcceptee(TFiltreTouches filtre, const std::string& texte);

// Their lists show 20 items before they scroll; their spin edits take no typing and are 80
// pixels wide at least.
inline constexpr int kVisiblesListeAlarmes = 20;
inline constexpr int kLargeurSpinAlarmes = 80;
// A sub-panel with a bold title label on top and a grid below (column 1 stretches).
TPanel* NouveauSousPanel(QWidget* parent, const char* nom, const char* nomTitre, const char* titre,
                         QLabel** labelTitre, QGridLayout** grille);
// Controls side by side on one line (the first one stretches when etire), 4 pixels apart.
QWidget* Ligne(QWidget* parent, std::initializer_list<QWidget*> controles, bool etire = true);

// The frame of a settings page embedded in the main window's page panel.
class TPageAlarmes : public TPageSaisie {
  Q_OBJECT

 public:
  TPageAlarmes(QWidget* owner, const char* nom, const char* titre);

 protected:
  void FormClose(plat::CloseAction& action) override;
};

}  // namespace pages_alarmes
