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
#include "settings/common/controls/panel.h"
#include "settings/common/controls/qs_bouton.h"
#include "settings/common/text_helpers.h"

using plat::text::FromQString;
using plat::text::ToQString;

namespace page_widgets {

QLabel* NouveauLabel(QWidget* parent, const char* nom, const std::string& texte) {
  auto* label = new QLabel(ToQString(texte), parent);
  label->setObjectName(nom);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QLineEdit* NouvelEdit(QWidget* parent, const char* nom) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(nom);
  return edit;
}

QCheckBox* NouvelleCase(QWidget* parent, const char* nom, const std::string& texte) {
  auto* c = new QCheckBox(ToQString(texte), parent);
  c->setObjectName(nom);
  return c;
}

QRadioButton* NouveauRadio(QWidget* parent, const char* nom, const std::string& texte) {
  auto* r = new QRadioButton(ToQString(texte), parent);
  r->setObjectName(nom);
  return r;
}

QComboBox* NouvelleListe(QWidget* parent, const char* nom) {
  auto* c = new QComboBox(parent);
  c->setObjectName(nom);
  return c;
}

QSpinBox* NouveauSpin(QWidget* parent, const char* nom, int minimum, int maximum) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(nom);
  s->setRange(minimum, maximum);
  s->setMinimumWidth(70);
  return s;
}

TQSBouton* NouveauBouton(QWidget* parent, const char* nom, const std::string& texte, int largeur,
                         int hauteur) {
  auto* b = new TQSBouton(parent);
  b->setObjectName(nom);
  b->SetCaption(texte);
  b->setFixedSize(largeur, hauteur);
  return b;
}

TPanel* NouveauPanel(QWidget* parent, const char* nom) {
  auto* p = new TPanel(parent);
  p->setObjectName(nom);
  return p;
}

QGroupBox* NouveauGroupe(QWidget* parent, const char* nom, const std::string& titre) {
  auto* g = new QGroupBox(ToQString(titre), parent);
  g->setObjectName(nom);
  return g;
}

void PoliceTitre(QLabel* label) {
  QFont police("Arial");
  police.setPixelSize(19);
  label->setFont(police);
}

std::string Texte(const QLineEdit* edit) {
  return FromQString(edit->text());
}

std::string Texte(const QLabel* label) {
  return FromQString(label->text());
}

void FixeTexte(QLineEdit* edit, const std::string& texte) {
  const QString q = ToQString(texte);
  if (edit->text() != q) edit->setText(q);
}

void FixeTexte(QLabel* label, const std::string& texte) {
  label->setText(ToQString(texte));
}

void AjouteEntree(QComboBox* liste, const std::string& ligne, const std::string& affiche,
                  bool triee) {
  int position = liste->count();
  if (triee) {
    for (int i = 0; i < liste->count(); ++i) {
      if (plat::text::CompareNoCase(LigneEntree(liste, i), ligne) > 0) {
        position = i;
        break;
      }
    }
  }
  liste->insertItem(position, ToQString(affiche), ToQString(ligne));
}

std::string LigneEntree(const QComboBox* liste, int index) {
  if (index < 0 || index >= liste->count()) return {};
  return FromQString(liste->itemData(index).toString());
}

std::int32_t CodeEntree(const QComboBox* liste, int index, int champ, std::int32_t defaut) {
  if (index < 0 || index >= liste->count()) return defaut;
  return TexteVersEntierDef(ExtraitChamp(LigneEntree(liste, index), "\t", champ), defaut);
}

void PlaceBoutonsOkAnnuler(TPanel* panel, TQSBouton* ok, TQSBouton* annuler) {
  const int l = panel->width();
  const int haut = (panel->height() - ok->height()) / 2;
  ok->move(l - 2 * (ok->width() + 5), haut);
  annuler->move(l - (ok->width() + 5), haut);
}

void PrepareGrille(QTableWidget* grille, int colonnes, int hauteurLigne) {
  grille->setColumnCount(colonnes);
  grille->setRowCount(1);
  grille->horizontalHeader()->hide();
  grille->verticalHeader()->hide();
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
    grille->setItem(ligne, colonne, item);
  }
  item->setText(ToQString(texte));
}

std::string TexteCellule(const QTableWidget* grille, int ligne, int colonne) {
  const QTableWidgetItem* item = grille->item(ligne, colonne);
  return item != nullptr ? FromQString(item->text()) : std::string();
}

}  // namespace page_widgets
