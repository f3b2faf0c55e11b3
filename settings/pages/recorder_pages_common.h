// What the three recorder pages (recorder, its channels, its storage) share: the page frame
// (title panel, input panel in a scroll area, buttons panel with Ok and Annuler placed from
// the right, built by the shared page frame), and the file and folder dialogs they open
// (replaceable, so that tests answer them).
//
// Everything runs on the main thread.
#pragma once

#include <QSpinBox>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "platform/forms/form.h"
#include "suite/requis.h"
#include "settings/pages/page_frame.h"

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class QWidget;
class TPanel;
class TQSBouton;

// The dialogs the recorder and storage pages open, given when they are made.
struct TServicesPagesEnregistreur {
  // Open-file dialog with a filter in the platform's form ("Description (*.ext)|*.ext"):
  // true and the chosen path on OK.
  TRequis<bool(QWidget* page, const std::string& filtre, std::string& choisi)> ChoisitFichier;
  // Folder-selection dialog offering to create a folder: the start folder (empty: none) in,
  // true and the chosen folder on OK.
  TRequis<bool(QWidget* page, const std::string& depart, std::string& choisi)> ChoisitRepertoire;
};
// The program's: Qt's file and folder dialogs.
TServicesPagesEnregistreur ServicesPagesEnregistreurParDefaut();
// Qt's folder dialog opening on depart (an installation path, or nothing): true and the
// chosen folder on OK.
bool ChoisitRepertoireQt(QWidget* page, const std::string& depart, std::string& choisi);

// Frame of a recorder page. The derived page builds its controls into PanelSaisie and
// calls AppliqueSkinPage from its FormCreate.
class TPageEnregistreurBase : public TPageSaisie {
  Q_OBJECT

 public:
  explicit TPageEnregistreurBase(QWidget* owner);
  ~TPageEnregistreurBase() override;

 protected:
  void FormClose(plat::CloseAction& action) override;

  void AppliqueSkinPage();
};

namespace pages_enregistreur {

// The builders and texts of every page.
using page_ui::AjouteLigne;
using page_ui::GrilleGroupe;
using page_ui::NouveauBouton;
using page_ui::NouveauGroupe;
using page_ui::NouveauLabel;
using page_ui::NouveauRadio;
using page_ui::NouveauSpinEdit;
using page_ui::NouvelEdit;
using page_ui::NouvelleCase;
using page_ui::Texte;

// Controls side by side on one line (the first one stretched when etire), 6 pixels apart.
QWidget* LigneEnregistreur(QWidget* parent, std::initializer_list<QWidget*> controles, bool etire);

}  // namespace pages_enregistreur
