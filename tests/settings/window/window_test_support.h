// Helpers of the settings window tests: a prepared installation, the journal's lines, and
// answers to the program's own question window.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/form.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "suite/controls/qs_bouton.h"
#include "suite/message_form.h"
#include "suite/traces.h"
#include "settings/window/language.h"
#include "settings/window/winmain.h"
#include "tests/support/installation.h"
#include "tests/support/source_tree.h"

namespace window_tests {

// The main window's modules a test starts from: the program's (the preview link's switch, the
// dialogs, the tree's launchers), but the process end does nothing (the window stays open)
// and no login dialog opens. A test replaces the ones it follows.
inline TModulesReglage ModulesEssai() {
  TModulesReglage m = ModulesReglageProgramme();
  m.TermineProcessus = [](int) {};
  m.DialogueLogin = {};
  return m;
}

// The same with a preview switch that only takes note: each release is added to deconnexions
// (when given) and a change points the preview at the camera wanted at once.
inline TModulesReglage ModulesSansApercu(std::vector<std::int32_t>* deconnexions = nullptr) {
  TModulesReglage m = ModulesEssai();
  m.DeconnecteCamera = [deconnexions](QWidget*, std::int32_t id) {
    if (deconnexions != nullptr) deconnexions->push_back(id);
    return true;
  };
  m.ChangeCamera = [](QWidget*, std::int32_t& courante, const std::int32_t& voulue,
                      std::int32_t& affichee) {
    courante = affichee = voulue;
    return true;
  };
  return m;
}

// Runs the deletions the windows and pages posted (deleteLater).
inline void Libere() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The code page 1252 text of an edit.
inline std::string Texte(const QLineEdit* e) {
  return plat::text::FromQString(e->text());
}

// The language tables as the program starts, before it reads a file (the tests share one
// process, and a window a test opens reads its language file into them): the pages show their
// own texts.
inline void TablesLangueVides() {
  for (std::string& t : Libelles) t.clear();
  for (std::string& t : Messages) t.clear();
  for (std::string& t : NomsLangues) t.clear();
  FichierLangueLu = false;
}

// A stand-in for the main window's page panel (the tests share one process). A page a test
// puts in it is given back when the panel goes, so that the test's fixture closes it like
// any page (its FormDestroy clears its open flag and its global pointer) instead of the
// panel deleting it behind the page's back.
class PanneauPage : public QWidget {
 public:
  PanneauPage(int largeur, int hauteur) { resize(largeur, hauteur); }
  ~PanneauPage() override {
    for (plat::Form* page : findChildren<plat::Form*>(Qt::FindDirectChildrenOnly)) {
      page->hide();
      page->setParent(nullptr);
    }
  }
};

inline std::string FixtureLangue() {
  return testing_support::ReadAll(
      testing_support::SourcePath("tests/settings/window/fixtures/multilingue.xml"));
}

// The journal's texts, without their date-time prefix (the text after the second blank).
inline std::vector<std::string> LignesJournal() {
  std::vector<std::string> lignes;
  const std::string tout = testing_support::ReadAll(CheminJournal());
  std::size_t debut = 0;
  while (debut < tout.size()) {
    std::size_t fin = tout.find("\r\n", debut);
    if (fin == std::string::npos) fin = tout.size();
    lignes.push_back(tout.substr(debut, fin - debut));
    debut = fin + 2;
  }
  return lignes;
}

// True when each text ends one journal line, in this order (other lines may come between).
inline ::testing::AssertionResult JournalDansLOrdre(const std::vector<std::string>& textes) {
  const auto lignes = LignesJournal();
  std::size_t k = 0;
  for (const std::string& ligne : lignes) {
    if (k < textes.size() && ligne.size() >= textes[k].size() &&
        ligne.compare(ligne.size() - textes[k].size(), textes[k].size(), textes[k]) == 0) {
      ++k;
    }
  }
  if (k == textes.size()) return ::testing::AssertionSuccess();
  std::string tout;
  for (const auto& l : lignes) tout += "\n  " + l;
  return ::testing::AssertionFailure() << "missing \"" << textes[k] << "\" in the journal:" << tout;
}

inline int CompteJournal(const std::string& texte) {
  int n = 0;
  for (const std::string& ligne : LignesJournal()) {
    if (ligne.size() >= texte.size() &&
        ligne.compare(ligne.size() - texte.size(), texte.size(), texte) == 0) {
      ++n;
    }
  }
  return n;
}

inline TFormMessage* QuestionVisible() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* f = dynamic_cast<TFormMessage*>(w); f != nullptr && f->isVisible()) return f;
  }
  return nullptr;
}

inline void Clique(QWidget* b) {
  const QPointF p(5, 5);
  QMouseEvent press(QEvent::MouseButtonPress, p, b->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(b, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, p, b->mapToGlobal(p), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(b, &release);
}

// Answers the questions that the following modal calls show, one button name each
// ("ButtonOk" answers 1, "ButtonCancel" 2, "ButtonAbort" 3), and records their texts.
class Questions {
 public:
  explicit Questions(std::vector<std::string> reponses) : reponses_(std::move(reponses)) {
    Suivante(400);
  }
  ~Questions() { *vivant_ = false; }
  const std::vector<std::string>& Textes() const { return textes_; }
  bool Toutes() const { return prochaine_ == reponses_.size(); }

 private:
  void Suivante(int essais) {
    auto vivant = vivant_;
    QTimer::singleShot(2, [this, vivant, essais] {
      if (!*vivant || prochaine_ >= reponses_.size()) return;
      TFormMessage* f = QuestionVisible();
      if (f == nullptr) {
        if (essais > 0) Suivante(essais - 1);
        return;
      }
      textes_.push_back(plat::text::FromQString(f->LabelMsg->text()));
      auto* b = f->findChild<TQSBouton*>(reponses_[prochaine_].c_str());
      ++prochaine_;
      if (b != nullptr) Clique(b);
      Suivante(400);
    });
  }

  std::vector<std::string> reponses_;
  std::size_t prochaine_ = 0;
  std::vector<std::string> textes_;
  std::shared_ptr<bool> vivant_ = std::make_shared<bool>(true);
};

// The first visible top-level form of type T, or none.
template <class T>
T* Visible() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* f = dynamic_cast<T*>(w); f != nullptr && f->isVisible()) return f;
  }
  return nullptr;
}

template <class T>
T* Enfant(QWidget* f, const char* nom) {
  T* c = f->findChild<T*>(nom);
  EXPECT_NE(c, nullptr) << nom;
  return c;
}

// Runs the action on the first visible form of type T once the modal call that follows has
// shown it (polled every 2 ms, at most 400 times). A form still open 2 s later is closed, so
// that a test that goes wrong fails instead of blocking.
template <class T>
class Pilote {
 public:
  explicit Pilote(std::function<void(T*)> action) : action_(std::move(action)) {
    Essaie(400);
    auto vivant = vivant_;
    QTimer::singleShot(2000, [vivant] {
      if (!*vivant) return;
      if (T* f = Visible<T>()) f->Close();
    });
  }
  ~Pilote() { *vivant_ = false; }
  bool Fait() const { return fait_; }

 private:
  void Essaie(int essais) {
    auto vivant = vivant_;
    QTimer::singleShot(2, [this, vivant, essais] {
      if (!*vivant || fait_) return;
      T* f = Visible<T>();
      if (f == nullptr) {
        if (essais > 0) Essaie(essais - 1);
        return;
      }
      fait_ = true;
      action_(f);
    });
  }

  std::function<void(T*)> action_;
  bool fait_ = false;
  std::shared_ptr<bool> vivant_ = std::make_shared<bool>(true);
};

}  // namespace window_tests
