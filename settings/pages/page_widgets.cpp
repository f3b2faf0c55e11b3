/*
 * Reads coded list entries with a default and runs the read-only grids, whose cells are created on
 * first write.
 */
#include "settings/pages/page_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

#include "platform/text/cp1252.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/text_helpers.h"

using plat::text::FromQString;
using plat::text::ToQString;

namespace page_widgets {

// An index of -1, which a combo box gives when nothing is selected, returns the default. For a
// line "Porte", TAB, "12", field 2 gives 12 and field 1 the default.
std::int32_t CodeEntree(const QComboBox* liste, int index, int champ, std::int32_t defaut) {
  if (index < 0 || index >= liste->count()) return defaut;
  return TexteVersEntierDef(ExtraitChamp(LigneEntree(liste, index), "\t", champ), defaut);
}

void PrepareGrille(QTableWidget* grille, int colonnes, int hauteurLigne) {
  grille->setColumnCount(colonnes);
  // This single row is the grid's header row, since Qt's own headers are hidden; callers add rows
  // before filling them.
  grille->setRowCount(1);
  grille->horizontalHeader()->hide();
  grille->verticalHeader()->hide();
  // The minimum goes first because Qt does not let the default section size fall below it; a small
  // hauteurLigne would otherwise be raised.
  grille->verticalHeader()->setMinimumSectionSize(hauteurLigne);
  grille->verticalHeader()->setDefaultSectionSize(hauteurLigne);
  grille->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grille->setSelectionBehavior(QAbstractItemView::SelectRows);
  grille->setSelectionMode(QAbstractItemView::SingleSelection);
  grille->setWordWrap(false);
}

void FixeCellule(QTableWidget* grille, int ligne, int colonne, const std::string& texte) {
  QTableWidgetItem* item = grille->item(ligne, colonne);
  if (item == nullptr) {
    item = new QTableWidgetItem;
    // The table takes ownership of the item, so later writes reuse it and nothing here deletes it.
    grille->setItem(ligne, colonne, item);
  }
  item->setText(ToQString(texte));
}

// A cell never written reads as empty text, the same as one that was cleared.
std::string TexteCellule(const QTableWidget* grille, int ligne, int colonne) {
  const QTableWidgetItem* item = grille->item(ligne, colonne);
  return item != nullptr ? FromQString(item->text()) : std::string();
}

}  // namespace page_widgets
