// Test driver loaded into a program under test (LD_PRELOAD): it plays the installer's part
// from outside the test process. Once the application object exists it polls a folder for
// numbered command files and answers each in a reply file, on the program's main thread:
//
//   noeud PROPRIETE ID OBJET   click the settings tree's node of that row ("ok" / "erreur ...");
//                              "-" stands for an empty id
//   image NOM FICHIER          save a picture of the visible widget named NOM as PNG
//                              ("ok W H" / "erreur ...")
//   arbre                      the settings tree's hidden rows, one "label|PROPRIETE|ID|OBJET"
//                              a line, in tree order
//   fenetres                   the visible top-level windows, one "class|title" a line
//                              ("class|title|reduite" for a minimised one)
//   reduit CLASSE              minimise the visible top-level window of that class
//   place NOM                  where the visible widget named NOM (or FENETRE/NOM: in the
//                              top-level window of that name) is on the screen
//                              ("ok X Y W H" / "erreur ..."); "position NOM" is the same
//   action NOM                 where the item named NOM of a menu on the screen is
//                              ("ok X Y W H" / "erreur ...")
//   exception                  an exception thrown from an event handler of the program
//                              just after the reply ("ok")
//   lignes NOM                 the items of the visible list named NOM, one a line (for a
//                              table or a tree, its top rows' cells joined by "|")
//   textes                     every text a user reads in the visible windows, one
//                              "window class|control|kind|text" a line (kinds: titre, label,
//                              case, radio, bouton, groupe, onglet, entete, menu, bulle,
//                              liste); texts are UTF-8 with line ends written as "\\n"
//   clic NOM                   click the visible control, or trigger the menu action, named
//                              NOM; the click runs after the reply ("ok" / "erreur ...") so
//                              that a modal window it opens does not hold the driver
//   ferme CLASSE               close the visible top-level window of that class
//   position NOM               the screen rectangle of the visible widget named NOM
//                              ("ok X Y W H"), for the test to click there as a user would
//   indice NOM                 the size the visible widget named NOM asks for (its size hint:
//                              "ok W H" / "erreur ...")
//   defile NOM                 the scroll area holding the visible widget named NOM scrolls
//                              until the widget shows, as its scroll bars would ("ok" /
//                              "erreur ..."; "erreur sans barre" when it scrolled where no
//                              scroll bar is shown, which a user could not do)
//   hors NOM                   the visible controls inside the visible widget named NOM that
//                              stand outside its rectangle where no scroll bar can bring them
//                              in (not inside a scroll area within NOM), one "class name
//                              x y w h" a line after "ok"
//   coupe NOM                  the visible labels, check boxes, radio buttons and push buttons
//                              inside the visible widget named NOM (itself included) whose
//                              text does not fit the room their style gives it: after "ok",
//                              one "class name|text|what shows" a line, what shows being the
//                              text elided to that room (a text that fits shows whole)
//   boutons NOM                the captions of the visible push buttons inside the visible
//                              widget named NOM, pictures or not (a dialog's button box), one
//                              a line after "ok", "&" marks left out
//   clic-ecran X Y             a left click at that screen point, on the widget there, as the
//                              mouse gives it; runs after the reply ("ok NOM" with the
//                              widget's object name / "erreur ...")
//   element NOM TEXTE          where the first item reading TEXTE of the visible tree named NOM
//                              is on the screen, scrolled into view ("ok X Y W H" / "erreur ...")
//   bulle TEXTE                where the visible control whose tip reads TEXTE is on the
//                              screen, for a control known by its tip only (a tool bar's
//                              button): "ok X Y W H" / "erreur ..."
//   texte NOM                  the text of the visible widget named NOM (a label, an edit,
//                              a button, a combo box's current item, a list's lines, a memo)
//   joystick-branche           attaches a virtual joystick (3 axes, 12 buttons) to the
//                              program's SDL ("ok INDEX")
//   joystick-axe A V           sets its axis A (0..2) to V (-32768..32767)
//   joystick-bouton B E        sets its button B (0..11) to E (0 released, 1 pressed)
//   ping                       "ok", at once, even in the middle of a sequence of the window
//                              (a layout change, a drop), whose steps the other commands wait
//                              for (the application's "sequenceEnCours" property)
//   direct COMMANDE ...        the command, answered at once even in a sequence's step
//   sequence                   "ok 1" while a sequence of the window is in one of its pauses
//                              or others wait their turn ("sequenceEnCours"), else "ok 0";
//                              answered at once, like ping
//
// The client writes "commande-N.tmp" and renames it to "commande-N" (N from 1); the driver
// writes "reponse-N" the same way. Message boxes that appear are closed with their default
// answer and listed in the folder's "boites" file, so that a box never blocks the program;
// with KP_PILOTE_BOITES_OUVERTES set to 1 they stay on the screen for the test to look at
// (and close).
// The driver stays idle unless KP_PILOTE_DOSSIER names the folder and the running program's
// file name is KP_PILOTE_PROGRAMME (the programs it starts inherit the preload).
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>
#include <stdexcept>

#include <SDL2/SDL.h>

namespace {

QString Dossier;
int Prochaine = 1;

void EcritAtomique(const QString& chemin, const QByteArray& octets) {
  QFile f(chemin + ".tmp");
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  f.write(octets);
  f.close();
  QFile::remove(chemin);
  QFile::rename(chemin + ".tmp", chemin);
}

// A name "WINDOW/NAME" looks only in the top-level window of that object name.
QWidget* WidgetVisible(const QString& chemin) {
  const int barre = chemin.indexOf('/');
  const QString fenetre = barre >= 0 ? chemin.left(barre) : QString();
  const QString nom = barre >= 0 ? chemin.mid(barre + 1) : chemin;
  for (QWidget* haut : QApplication::topLevelWidgets()) {
    if (!haut->isVisible()) continue;
    if (!fenetre.isEmpty() && haut->objectName() != fenetre) continue;
    if (haut->objectName() == nom) return haut;
    for (QWidget* w : haut->findChildren<QWidget*>(nom)) {
      if (w->isVisible()) return w;
    }
  }
  return nullptr;
}

// The row's column: the hidden row list holds fixed-width columns after the 100-character
// label (property, id, object, 20 characters each).
QString Colonne(const QString& ligne, int n) {
  return ligne.mid(100 + 20 * n, 20).trimmed();
}

QByteArray Noeud(const QStringList& mots) {
  if (mots.size() != 4) return "erreur arguments";
  auto* arbre = qobject_cast<QTreeWidget*>(WidgetVisible("TreeViewRec"));
  QListWidget* lignes = nullptr;
  for (QWidget* haut : QApplication::topLevelWidgets()) {
    if (auto* l = haut->findChild<QListWidget*>("ListBoxTreeData")) lignes = l;
  }
  if (arbre == nullptr || lignes == nullptr) return "erreur arbre introuvable";
  int index = -1;
  for (int i = 0; i < lignes->count(); ++i) {
    const QString l = lignes->item(i)->text();
    const QString id = mots[2] == QLatin1String("-") ? QString() : mots[2];
    if (Colonne(l, 0) == mots[1] && Colonne(l, 1) == id && Colonne(l, 2) == mots[3]) {
      index = i;
      break;
    }
  }
  if (index < 0) return "erreur noeud introuvable";
  QTreeWidgetItem* noeud = nullptr;
  int n = 0;
  for (QTreeWidgetItemIterator it(arbre); *it != nullptr; ++it, ++n) {
    if (n == index) {
      noeud = *it;
      break;
    }
  }
  if (noeud == nullptr) return "erreur noeud hors de l'arbre";
  for (QTreeWidgetItem* p = noeud->parent(); p != nullptr; p = p->parent()) p->setExpanded(true);
  arbre->scrollToItem(noeud);
  const QRect zone = arbre->visualItemRect(noeud);
  if (zone.isValid()) QTest::mouseClick(arbre->viewport(), Qt::LeftButton, {}, zone.center());
  if (arbre->currentItem() != noeud) arbre->setCurrentItem(noeud);
  return "ok";
}

QByteArray Arbre() {
  QByteArray r;
  for (QWidget* haut : QApplication::topLevelWidgets()) {
    if (auto* l = haut->findChild<QListWidget*>("ListBoxTreeData")) {
      for (int i = 0; i < l->count(); ++i) {
        const QString ligne = l->item(i)->text();
        r += ligne.left(100).trimmed().toUtf8() + "|" + Colonne(ligne, 0).toUtf8() + "|" +
             Colonne(ligne, 1).toUtf8() + "|" + Colonne(ligne, 2).toUtf8() + "\n";
      }
    }
  }
  return r;
}

QByteArray Image(const QStringList& mots) {
  if (mots.size() != 3) return "erreur arguments";
  QWidget* w = WidgetVisible(mots[1]);
  if (w == nullptr) return "erreur widget introuvable";
  const QPixmap image = w->grab();
  if (!image.save(mots[2], "PNG")) return "erreur enregistrement";
  return "ok " + QByteArray::number(image.width()) + " " + QByteArray::number(image.height());
}

QByteArray Rectangle(const QRect& r) {
  return "ok " + QByteArray::number(r.x()) + " " + QByteArray::number(r.y()) + " " +
         QByteArray::number(r.width()) + " " + QByteArray::number(r.height());
}


QByteArray Action(const QStringList& mots) {
  if (mots.size() != 2) return "erreur arguments";
  for (QWidget* haut : QApplication::topLevelWidgets()) {
    auto* menu = qobject_cast<QMenu*>(haut);
    if (menu == nullptr || !menu->isVisible()) continue;
    for (QAction* a : menu->actions()) {
      if (a->objectName() != mots[1] || !a->isVisible()) continue;
      const QRect r = menu->actionGeometry(a);
      return Rectangle(QRect(menu->mapToGlobal(r.topLeft()), r.size()));
    }
  }
  return "erreur action introuvable";
}

QByteArray Lignes(const QStringList& mots) {
  if (mots.size() != 2) return "erreur arguments";
  QWidget* w = WidgetVisible(mots[1]);
  if (auto* liste = qobject_cast<QListWidget*>(w)) {
    QByteArray r;
    for (int i = 0; i < liste->count(); ++i) r += liste->item(i)->text().toUtf8() + "\n";
    return r;
  }
  // Another list or a table (a file dialog's): its rows as shown, the cells joined by "|".
  auto* vue = qobject_cast<QAbstractItemView*>(w);
  if (vue == nullptr || vue->model() == nullptr) return "erreur liste introuvable";
  const QAbstractItemModel* m = vue->model();
  const QModelIndex racine = vue->rootIndex();
  QByteArray r;
  for (int i = 0; i < m->rowCount(racine); ++i) {
    QStringList cellules;
    for (int c = 0; c < m->columnCount(racine); ++c) {
      cellules << m->index(i, c, racine).data(Qt::DisplayRole).toString();
    }
    r += cellules.join('|').toUtf8() + "\n";
  }
  return r;
}

QByteArray Position(const QStringList& mots) {
  if (mots.size() != 2) return "erreur arguments";
  QWidget* w = WidgetVisible(mots[1]);
  if (w == nullptr) return "erreur widget introuvable";
  return Rectangle(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
}

QByteArray Bulle(const QStringList& mots) {
  if (mots.size() < 2) return "erreur arguments";
  const QString texte = mots.mid(1).join(' ');
  for (QWidget* haut : QApplication::topLevelWidgets()) {
    if (!haut->isVisible()) continue;
    for (QWidget* w : haut->findChildren<QWidget*>()) {
      if (w->isVisible() && w->toolTip() == texte)
        return Rectangle(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    }
  }
  return "erreur widget introuvable";
}

QByteArray Element(const QStringList& mots) {
  if (mots.size() < 3) return "erreur arguments";
  auto* arbre = qobject_cast<QTreeWidget*>(WidgetVisible(mots[1]));
  if (arbre == nullptr) return "erreur arbre introuvable";
  const QString texte = mots.mid(2).join(' ');
  for (QTreeWidgetItemIterator it(arbre); *it != nullptr; ++it) {
    if ((*it)->text(0) != texte) continue;
    arbre->scrollToItem(*it);
    const QRect r = arbre->visualItemRect(*it);
    if (r.isEmpty()) return "erreur element cache";
    return Rectangle(QRect(arbre->viewport()->mapToGlobal(r.topLeft()), r.size()));
  }
  return "erreur element introuvable";
}

QByteArray Indice(const QStringList& mots) {
  if (mots.size() != 2) return "erreur arguments";
  QWidget* w = WidgetVisible(mots[1]);
  if (w == nullptr) return "erreur widget introuvable";
  const QSize s = w->sizeHint();
  return "ok " + QByteArray::number(s.width()) + " " + QByteArray::number(s.height());
}

QByteArray Texte(const QStringList& mots) {
  if (mots.size() != 2) return "erreur arguments";
  QWidget* w = WidgetVisible(mots[1]);
  if (w == nullptr) return "erreur widget introuvable";
  QString t;
  if (auto* l = qobject_cast<QLabel*>(w)) t = l->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) t = e->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) t = b->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) t = c->currentText();
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) t = e->toPlainText();
  // A control that paints its caption (the gradient button) gives it as its accessible name.
  if (t.isEmpty()) t = w->accessibleName();
  if (auto* l = qobject_cast<QListWidget*>(w)) {
    QStringList lignes;
    for (int i = 0; i < l->count(); ++i) lignes << l->item(i)->text();
    t = lignes.join('\n');
  }
  return "ok " + t.toUtf8();
}

QByteArray Defile(const QStringList& mots) {
  if (mots.size() != 2) return "erreur arguments";
  QWidget* w = WidgetVisible(mots[1]);
  if (w == nullptr) return "erreur widget introuvable";
  for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
    auto* zone = qobject_cast<QScrollArea*>(p);
    if (zone == nullptr || zone->widget() == nullptr || !zone->widget()->isAncestorOf(w)) continue;
    zone->ensureWidgetVisible(w, 10, 10);
    for (QScrollBar* barre : {zone->horizontalScrollBar(), zone->verticalScrollBar()}) {
      if (barre->value() != 0 && !barre->isVisible()) return "erreur sans barre";
    }
    return "ok";
  }
  return "ok";
}

QByteArray Hors(const QStringList& mots) {
  if (mots.size() != 2) return "erreur arguments";
  QWidget* cadre = WidgetVisible(mots[1]);
  if (cadre == nullptr) return "erreur widget introuvable";
  const QRect zone(cadre->mapToGlobal(QPoint(0, 0)), cadre->size());
  QByteArray r = "ok";
  for (QWidget* w : cadre->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->isWindow() || w->width() <= 0 || w->height() <= 0) continue;
    bool defile = false;
    for (QWidget* p = w->parentWidget(); p != nullptr && p != cadre; p = p->parentWidget()) {
      auto* area = qobject_cast<QScrollArea*>(p);
      defile = defile || (area != nullptr && area->widget() != nullptr && area->widget()->isAncestorOf(w));
    }
    // A scroll area's own bars and viewport count: the area itself must stand inside.
    if (defile) continue;
    const QRect place(w->mapToGlobal(QPoint(0, 0)), w->size());
    if (zone.contains(place)) continue;
    r += "\n" + QByteArray(w->metaObject()->className()) + " " + w->objectName().toUtf8() + " " +
         QByteArray::number(place.x()) + " " + QByteArray::number(place.y()) + " " +
         QByteArray::number(place.width()) + " " + QByteArray::number(place.height());
  }
  return r;
}

// The room a control's text is drawn in, by its style; -1 for a control without a text.
int PlaceDuTexte(QWidget* w, QString& texte) {
  if (auto* l = qobject_cast<QLabel*>(w)) {
    if (l->textFormat() == Qt::RichText || l->wordWrap() || !l->pixmap().isNull()) return -1;
    texte = l->text();
    return l->contentsRect().width() - 2 * std::max(l->margin(), 0) - std::max(l->indent(), 0);
  }
  auto* b = qobject_cast<QAbstractButton*>(w);
  if (b == nullptr) return -1;
  texte = b->text();
  texte.remove('&');
  QStyleOptionButton option;
  option.initFrom(b);
  option.text = b->text();
  option.icon = b->icon();
  option.iconSize = b->iconSize();
  QStyle::SubElement element = QStyle::SE_PushButtonContents;
  if (qobject_cast<QCheckBox*>(b) != nullptr) element = QStyle::SE_CheckBoxContents;
  if (qobject_cast<QRadioButton*>(b) != nullptr) element = QStyle::SE_RadioButtonContents;
  if (qobject_cast<QPushButton*>(b) == nullptr && element == QStyle::SE_PushButtonContents)
    return -1;
  int place = b->style()->subElementRect(element, &option, b).width();
  if (element == QStyle::SE_PushButtonContents && !b->icon().isNull())
    place -= b->iconSize().width() + 4;
  return place;
}

QByteArray Coupe(const QStringList& mots) {
  if (mots.size() != 2) return "erreur arguments";
  QWidget* cadre = WidgetVisible(mots[1]);
  if (cadre == nullptr) return "erreur widget introuvable";
  QList<QWidget*> controles = cadre->findChildren<QWidget*>();
  controles.prepend(cadre);
  QByteArray r = "ok";
  for (QWidget* w : controles) {
    if (!w->isVisible() || w->width() <= 0) continue;
    QString texte;
    const int place = PlaceDuTexte(w, texte);
    if (place < 0 || texte.isEmpty()) continue;
    // Each line of a text of several lines has the whole room.
    QStringList montrees;
    for (const QString& ligne : texte.split('\n'))
      montrees << w->fontMetrics().elidedText(ligne, Qt::ElideRight, place);
    const QString montre = montrees.join('\n');
    if (montre == texte) continue;
    r += "\n" + QByteArray(w->metaObject()->className()) + " " + w->objectName().toUtf8() + "|" +
         texte.toUtf8() + "|" + montre.toUtf8();
  }
  return r;
}

QByteArray Boutons(const QStringList& mots) {
  if (mots.size() != 2) return "erreur arguments";
  QWidget* cadre = WidgetVisible(mots[1]);
  if (cadre == nullptr) return "erreur widget introuvable";
  QByteArray r = "ok";
  for (QPushButton* b : cadre->findChildren<QPushButton*>()) {
    if (b->isVisible()) r += "\n" + b->text().remove('&').toUtf8();
  }
  return r;
}

QByteArray ClicEcran(const QStringList& mots) {
  if (mots.size() != 3) return "erreur arguments";
  const QPoint point(mots[1].toInt(), mots[2].toInt());
  QWidget* w = QApplication::widgetAt(point);
  if (w == nullptr) return "erreur rien a cet endroit";
  QPointer<QWidget> garde(w);
  const QPoint local = w->mapFromGlobal(point);
  QTimer::singleShot(0, QCoreApplication::instance(), [garde, local] {
    if (garde != nullptr) QTest::mouseClick(garde, Qt::LeftButton, {}, local);
  });
  return "ok " + w->objectName().toUtf8();
}

SDL_Joystick* Joystick = nullptr;

QByteArray JoystickCommande(const QStringList& mots) {
  if (mots[0] == "joystick-branche") {
    if (Joystick != nullptr) return "erreur deja branche";
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return "erreur SDL";
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 3, 12, 0);
    if (index < 0) return "erreur attache";
    Joystick = SDL_JoystickOpen(index);
    if (Joystick == nullptr) return "erreur ouverture";
    return "ok " + QByteArray::number(index);
  }
  if (Joystick == nullptr || mots.size() != 3) return "erreur arguments";
  const int n = mots[1].toInt();
  const int v = mots[2].toInt();
  const int r = mots[0] == "joystick-axe"
                    ? SDL_JoystickSetVirtualAxis(Joystick, n, static_cast<Sint16>(v))
                    : SDL_JoystickSetVirtualButton(Joystick, n, static_cast<Uint8>(v));
  return r == 0 ? "ok" : "erreur SDL";
}

QByteArray Fenetres() {
  QByteArray r;
  for (QWidget* haut : QApplication::topLevelWidgets()) {
    if (!haut->isVisible()) continue;
    r += QByteArray(haut->metaObject()->className()) + "|" + haut->windowTitle().toUtf8() +
         ((haut->windowState() & Qt::WindowMinimized) ? "|reduite" : "") + "\n";
  }
  return r;
}

// One text line of the "textes" reply (empty texts too: an empty caption is a fault to see).
void AjouteTexte(QByteArray& r, const QWidget* haut, const QString& controle, const char* sorte,
                 QString texte) {
  texte.replace(QLatin1String("\r"), QString()).replace(QLatin1Char('\n'), QLatin1String("\\n"));
  r += QByteArray(haut->metaObject()->className()) + "|" + controle.toUtf8() + "|" + sorte + "|" +
       texte.toUtf8() + "\n";
}

void TextesMenu(QByteArray& r, const QWidget* haut, const QMenu* menu) {
  AjouteTexte(r, haut, menu->objectName(), "menu", menu->title());
  for (QAction* a : menu->actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    if (a->menu() != nullptr) {
      TextesMenu(r, haut, a->menu());
    } else {
      AjouteTexte(r, haut, a->objectName(), "menu", a->text());
    }
  }
}

QByteArray Textes() {
  QByteArray r;
  for (QWidget* haut : QApplication::topLevelWidgets()) {
    if (!haut->isVisible() || qobject_cast<QMenu*>(haut) != nullptr) continue;
    AjouteTexte(r, haut, haut->objectName(), "titre", haut->windowTitle());
    if (auto* barre = haut->findChild<QMenuBar*>()) {
      for (QAction* a : barre->actions()) {
        if (a->menu() != nullptr && a->isVisible()) TextesMenu(r, haut, a->menu());
      }
    }
    for (QWidget* w : haut->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(haut)) continue;
      const QString nom = w->objectName();
      if (!w->toolTip().isEmpty()) AjouteTexte(r, haut, nom, "bulle", w->toolTip());
      if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->pixmap().isNull()) AjouteTexte(r, haut, nom, "label", l->text());
      } else if (qobject_cast<QCheckBox*>(w) != nullptr) {
        AjouteTexte(r, haut, nom, "case", static_cast<QAbstractButton*>(w)->text());
      } else if (qobject_cast<QRadioButton*>(w) != nullptr) {
        AjouteTexte(r, haut, nom, "radio", static_cast<QAbstractButton*>(w)->text());
      } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (b->icon().isNull() && !nom.startsWith(QLatin1String("qt_"))) {
          AjouteTexte(r, haut, nom, "bouton", b->text());
        }
      } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        AjouteTexte(r, haut, nom, "groupe", g->title());
      } else if (auto* t = qobject_cast<QTabWidget*>(w)) {
        for (int i = 0; i < t->count(); ++i) AjouteTexte(r, haut, nom, "onglet", t->tabText(i));
      } else if (auto* h = qobject_cast<QHeaderView*>(w)) {
        const QAbstractItemModel* m = h->model();
        const int n = m == nullptr ? 0 : (h->orientation() == Qt::Horizontal ? m->columnCount()
                                                                               : m->rowCount());
        for (int i = 0; i < n; ++i) {
          if (h->isSectionHidden(i)) continue;
          AjouteTexte(r, haut, w->parentWidget() != nullptr ? w->parentWidget()->objectName() : nom,
                      "entete", m->headerData(i, h->orientation()).toString());
        }
      } else if (qstrcmp(w->metaObject()->className(), "TQSBouton") == 0) {
        // The gradient button paints its caption; it also gives it as its accessible name.
        if (!nom.isEmpty()) AjouteTexte(r, haut, nom, "bouton", w->accessibleName());
      } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->property("kp_textes_fixes").toBool()) {
          for (int i = 0; i < c->count(); ++i) AjouteTexte(r, haut, nom, "liste", c->itemText(i));
        }
      }
    }
  }
  return r;
}

// A visible control, or a menu action, of that name.
QObject* Controle(const QString& nom) {
  if (QWidget* w = WidgetVisible(nom)) return w;
  for (QWidget* haut : QApplication::topLevelWidgets()) {
    for (QAction* a : haut->findChildren<QAction*>(nom)) return a;
  }
  return nullptr;
}

void CliqueMaintenant(QPointer<QObject> cible) {
  if (cible == nullptr) return;
  if (auto* a = qobject_cast<QAction*>(cible.data())) {
    a->trigger();
  } else if (auto* b = qobject_cast<QAbstractButton*>(cible.data())) {
    b->click();
  } else if (auto* w = qobject_cast<QWidget*>(cible.data())) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
}

QByteArray Clic(const QStringList& mots) {
  if (mots.size() != 2 && mots.size() != 3) return "erreur arguments";
  QObject* cible = Controle(mots[1]);
  if (cible == nullptr) return "erreur controle introuvable";
  QPointer<QObject> garde(cible);
  // "clic BARRE N": tab N of a tab bar.
  if (mots.size() == 3) {
    auto* barre = qobject_cast<QTabBar*>(cible);
    if (barre == nullptr) return "erreur pas une barre d'onglets";
    const int n = mots[2].toInt();
    QTimer::singleShot(0, QCoreApplication::instance(), [garde, n] {
      if (auto* b = qobject_cast<QTabBar*>(garde.data())) b->setCurrentIndex(n);
    });
    return "ok";
  }
  QTimer::singleShot(0, QCoreApplication::instance(), [garde] { CliqueMaintenant(garde); });
  return "ok";
}

QByteArray Ferme(const QStringList& mots) {
  if (mots.size() != 2) return "erreur arguments";
  for (QWidget* haut : QApplication::topLevelWidgets()) {
    if (haut->isVisible() && mots[1] == haut->metaObject()->className()) {
      QPointer<QWidget> garde(haut);
      QTimer::singleShot(0, QCoreApplication::instance(), [garde] {
        if (garde != nullptr) garde->close();
      });
      return "ok";
    }
  }
  return "erreur fenetre introuvable";
}

QByteArray Reduit(const QStringList& mots) {
  if (mots.size() != 2) return "erreur arguments";
  for (QWidget* haut : QApplication::topLevelWidgets()) {
    if (haut->isVisible() && mots[1] == haut->metaObject()->className()) {
      haut->showMinimized();
      return "ok";
    }
  }
  return "erreur fenetre introuvable";
}

void FermeBoites() {
  for (QWidget* haut : QApplication::topLevelWidgets()) {
    auto* boite = qobject_cast<QMessageBox*>(haut);
    if (boite == nullptr || !boite->isVisible()) continue;
    QFile journal(Dossier + "/boites");
    if (journal.open(QIODevice::Append)) {
      journal.write(boite->windowTitle().toUtf8() + "|" + boite->text().toUtf8() + "\n");
    }
    // The buttons' captions, left to right, in a file of their own.
    QFile boutons(Dossier + "/boutons");
    if (boutons.open(QIODevice::Append)) {
      QStringList textes;
      for (QAbstractButton* b : boite->buttons()) textes << b->text();
      boutons.write(boite->windowTitle().toUtf8() + "|" + textes.join('/').toUtf8() + "\n");
    }
    if (QAbstractButton* b = boite->defaultButton()) {
      b->click();
    } else {
      boite->reject();
    }
  }
}

void Tick() {
  const QString chemin = Dossier + "/commande-" + QString::number(Prochaine);
  QFile f(chemin);
  if (!f.open(QIODevice::ReadOnly)) return;
  const QString texte = QString::fromUtf8(f.readAll()).trimmed();
  f.close();
  QStringList mots = texte.split(' ', Qt::SkipEmptyParts);
  // The window between two steps of a sequence (a layout change, a drop) is looked at once
  // the sequence is over, as an operator's eyes would settle on it; "ping", "sequence"
  // and a command after "direct" are answered at once (they tell how soon the window's thread
  // handles an event, whether a sequence is under way, and what the window shows meanwhile).
  const bool direct =
      !mots.isEmpty() && (mots[0] == "ping" || mots[0] == "sequence" || mots[0] == "direct");
  if (!mots.isEmpty() && mots[0] == "direct") mots.removeFirst();
  if (!direct && QCoreApplication::instance()->property("sequenceEnCours").toBool()) return;
  QFile::remove(chemin);
  QByteArray reponse = "erreur commande inconnue";
  if (!mots.isEmpty() && mots[0] == "ping") reponse = "ok";
  if (!mots.isEmpty() && mots[0] == "sequence")
    reponse = QCoreApplication::instance()->property("sequenceEnCours").toBool() ? "ok 1" : "ok 0";
  if (!mots.isEmpty()) {
    if (mots[0] == "noeud") reponse = Noeud(mots);
    if (mots[0] == "image") reponse = Image(mots);
    if (mots[0] == "fenetres") reponse = Fenetres();
    if (mots[0] == "place" || mots[0] == "position") reponse = Position(mots);
    if (mots[0] == "action") reponse = Action(mots);
    if (mots[0] == "exception") {
      QTimer::singleShot(0, QCoreApplication::instance(),
                         [] { throw std::runtime_error("exception of the test driver"); });
      reponse = "ok";
    }
    if (mots[0] == "lignes") reponse = Lignes(mots);
    if (mots[0] == "textes") reponse = Textes();
    if (mots[0] == "arbre") reponse = Arbre();
    if (mots[0] == "clic") reponse = Clic(mots);
    if (mots[0] == "ferme") reponse = Ferme(mots);
    if (mots[0] == "reduit") reponse = Reduit(mots);
    if (mots[0] == "texte") reponse = Texte(mots);
    if (mots[0] == "indice") reponse = Indice(mots);
    if (mots[0] == "element") reponse = Element(mots);
    if (mots[0] == "bulle") reponse = Bulle(mots);
    if (mots[0] == "defile") reponse = Defile(mots);
    if (mots[0] == "clic-ecran") reponse = ClicEcran(mots);
    if (mots[0] == "hors") reponse = Hors(mots);
    if (mots[0] == "coupe") reponse = Coupe(mots);
    if (mots[0] == "boutons") reponse = Boutons(mots);
    if (mots[0].startsWith("joystick-")) reponse = JoystickCommande(mots);
  }
  EcritAtomique(Dossier + "/reponse-" + QString::number(Prochaine), reponse);
  ++Prochaine;
}

void Demarre() {
  Dossier = qEnvironmentVariable("KP_PILOTE_DOSSIER");
  const QString programme = qEnvironmentVariable("KP_PILOTE_PROGRAMME");
  if (Dossier.isEmpty() || programme.isEmpty()) return;
  if (QFileInfo(QFile::symLinkTarget("/proc/self/exe")).fileName() != programme) return;
  // The application object is still being built: the timer starts with the event loop.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        auto* minuterie = new QTimer(QCoreApplication::instance());
        QObject::connect(minuterie, &QTimer::timeout, Tick);
        minuterie->start(50);
        // A timer of its own: a box opened by a command runs its loop inside that command.
        if (qEnvironmentVariable("KP_PILOTE_BOITES_OUVERTES") == QLatin1String("1")) return;
        auto* boites = new QTimer(QCoreApplication::instance());
        QObject::connect(boites, &QTimer::timeout, FermeBoites);
        boites->start(100);
      },
      Qt::QueuedConnection);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Demarre)
