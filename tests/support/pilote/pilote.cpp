// Test driver loaded into a program under test (LD_PRELOAD): it plays the installer's part
// from outside the test process. Once the application object exists it polls a folder for
// numbered command files and answers each in a reply file, on the program's main thread:
//
//   noeud PROPRIETE ID OBJET   click the settings tree's node of that row ("ok" / "erreur ...")
//   image NOM FICHIER          save a picture of the visible widget named NOM as PNG
//                              ("ok W H" / "erreur ...")
//   fenetres                   the visible top-level windows, one "class|title" a line
//   (NOM may be "PARENT/NOM": the widget inside the visible widget named PARENT)
//   position NOM               the screen rectangle of the visible widget named NOM
//                              ("ok X Y W H"), for the test to click there as a user would
//   texte NOM                  the text of the visible widget named NOM (a label, an edit,
//                              a button, a combo box's current item, a list's lines, a memo)
//   joystick-branche           attaches a virtual joystick (3 axes, 12 buttons) to the
//                              program's SDL ("ok INDEX")
//   joystick-axe A V           sets its axis A (0..2) to V (-32768..32767)
//   joystick-bouton B E        sets its button B (0..11) to E (0 released, 1 pressed)
//
// The client writes "commande-N.tmp" and renames it to "commande-N" (N from 1); the driver
// writes "reponse-N" the same way. Message boxes that appear are closed with their default
// answer and listed in the folder's "boites" file, so that a box never blocks the program.
// The driver stays idle unless KP_PILOTE_DOSSIER names the folder and the running program's
// file name is KP_PILOTE_PROGRAMME (the programs it starts inherit the preload).
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>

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

QWidget* WidgetVisible(const QString& nom) {
  // "PARENT/NOM": the widget NOM inside the visible widget PARENT (windows of one kind share
  // the names of their controls).
  const int barre = nom.indexOf('/');
  if (barre > 0) {
    QWidget* parent = WidgetVisible(nom.left(barre));
    if (parent == nullptr) return nullptr;
    for (QWidget* w : parent->findChildren<QWidget*>(nom.mid(barre + 1))) {
      if (w->isVisible()) return w;
    }
    return nullptr;
  }
  for (QWidget* haut : QApplication::topLevelWidgets()) {
    if (!haut->isVisible()) continue;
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
    if (Colonne(l, 0) == mots[1] && Colonne(l, 1) == mots[2] && Colonne(l, 2) == mots[3]) {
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

QByteArray Image(const QStringList& mots) {
  if (mots.size() != 3) return "erreur arguments";
  QWidget* w = WidgetVisible(mots[1]);
  if (w == nullptr) return "erreur widget introuvable";
  const QPixmap image = w->grab();
  if (!image.save(mots[2], "PNG")) return "erreur enregistrement";
  return "ok " + QByteArray::number(image.width()) + " " + QByteArray::number(image.height());
}

QByteArray Position(const QStringList& mots) {
  if (mots.size() != 2) return "erreur arguments";
  QWidget* w = WidgetVisible(mots[1]);
  if (w == nullptr) return "erreur widget introuvable";
  const QPoint p = w->mapToGlobal(QPoint(0, 0));
  return "ok " + QByteArray::number(p.x()) + " " + QByteArray::number(p.y()) + " " +
         QByteArray::number(w->width()) + " " + QByteArray::number(w->height());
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
  if (auto* l = qobject_cast<QListWidget*>(w)) {
    QStringList lignes;
    for (int i = 0; i < l->count(); ++i) lignes << l->item(i)->text();
    t = lignes.join('\n');
  }
  return "ok " + t.toUtf8();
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
    r += QByteArray(haut->metaObject()->className()) + "|" + haut->windowTitle().toUtf8() + "\n";
  }
  return r;
}

void FermeBoites() {
  for (QWidget* haut : QApplication::topLevelWidgets()) {
    auto* boite = qobject_cast<QMessageBox*>(haut);
    if (boite == nullptr || !boite->isVisible()) continue;
    QFile journal(Dossier + "/boites");
    if (journal.open(QIODevice::Append)) {
      journal.write(boite->windowTitle().toUtf8() + "|" + boite->text().toUtf8() + "\n");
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
  QFile::remove(chemin);
  const QStringList mots = texte.split(' ', Qt::SkipEmptyParts);
  QByteArray reponse = "erreur commande inconnue";
  if (!mots.isEmpty()) {
    if (mots[0] == "noeud") reponse = Noeud(mots);
    if (mots[0] == "image") reponse = Image(mots);
    if (mots[0] == "fenetres") reponse = Fenetres();
    if (mots[0] == "position") reponse = Position(mots);
    if (mots[0] == "texte") reponse = Texte(mots);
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
        auto* boites = new QTimer(QCoreApplication::instance());
        QObject::connect(boites, &QTimer::timeout, FermeBoites);
        boites->start(100);
      },
      Qt::QueuedConnection);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Demarre)
