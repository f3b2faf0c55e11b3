// Views of the main window that do nothing (viewer/app/vues/vue_*.h), for the tests of a feature
// on fake views without the window: a test derives from them and overrides what its feature
// uses.
#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "viewer/app/vues/vue_alarmes.h"
#include "viewer/app/vues/vue_options.h"
#include "viewer/app/vues/vue_tuiles.h"

namespace vues_muettes {

// Nothing is stored here: the callbacks given to QuandParler and QuandChoixCamera are dropped and
// never run, and CocheParler(true) leaves ParlerCoche() at false. A test that needs a click must
// override the method, keep the function and call it itself. The pointer queries answer null, so a
// feature that dereferences a tile image, a frame or a menu action needs that query overridden
// too.
class Tuiles : public TVueTuiles {
 public:
  TImageTuile* ImageDeTuile(int) const override { return nullptr; }
  void MontreElement(int, TElementTuile, bool) override {}
  void SurveilleElement(TElementTuile, QObject*) override {}
  // The index is written although no element is found, so a caller that declared it without a
  // value doesn't read garbage; -1 cannot be mistaken for tile 0.
  TElementTuile ElementDe(const QObject*, int& tuile) const override {
    tuile = -1;
    return TElementTuile::Aucun;
  }
  void CouleurTitre(int, std::int32_t) override {}
  void VideTitre(int) override {}
  void LibelleIncrustation(int, const std::string&) override {}
  // The rectangle stays as the caller passed it; the false result is what tells that it holds no
  // answer.
  bool RectangleEcranTuile(int, QRect&) const override { return false; }
  QWidget* CadreTuile(int) const override { return nullptr; }
  void MainSurElement(TElementTuile) override {}
  void MarquePtzJoystick(int, bool) override {}
  QImage ImageSkin(TModeleIcone) const override { return QImage(); }
  void OuvreMenuTuile(const QPoint&) override {}
  bool ParlerCoche() const override { return false; }
  void CocheParler(bool) override {}
  void LibelleParler(const std::string&) override {}
  void QuandParler(QObject*, std::function<void()>) override {}
  void ActiveParler(bool) override {}
  void LibelleChoixCamera(const std::string&) override {}
  void QuandChoixCamera(QObject*, std::function<void()>) override {}
  QAction* AjouteEntreeMenuTuile(const char*, const std::string&, bool) override { return nullptr; }
};

// Setters and getters are not linked: after CocheOption(x, true), Option(x) is still false, and no
// change callback runs. A test of a feature that reads back what it set must override both sides
// together.
class Options : public TVueOptions {
 public:
  bool Option(TOptionVue) const override { return false; }
  void CocheOption(TOptionVue, bool) override {}
  void MontreOption(TOptionVue, bool) override {}
  void ActiveOption(TOptionVue, bool) override {}
  void QuandOptionCliquee(TOptionVue, QObject*, std::function<void(bool)>) override {}
  void QuandOptionChangee(TOptionVue, QObject*, std::function<void(bool)>) override {}
  std::string TexteDureeCycle() const override { return {}; }
  void QuandDureeCycleChangee(QObject*, std::function<void()>) override {}
  void FocusDureeCycle() override {}
  int IndexRatioMultiVue() const override { return 0; }
  void MontreRatioMultiVue(bool) override {}
  void MontreCurseur(TCurseurVue, bool) override {}
  void LibelleCurseur(TCurseurVue, const std::string&) override {}
  void RegleCurseur(TCurseurVue, int) override {}
  void QuandCurseurChange(TCurseurVue, QObject*, std::function<void(int)>) override {}
  int OpaciteIncrustations() const override { return 0; }
  void QuandOpaciteChangee(QObject*, std::function<void()>) override {}
  void EnroulePanneauMosaiques() override {}
  // The widget is neither placed nor given a parent here, so it stays with whoever created it.
  void AjouteOptionApparence(QWidget*, int, int, int, int) override {}
  void AjouteOptionAudio(QWidget*) override {}
  void HauteurApparence(int) override {}
  void SurveillePanneau(TPanneauVue, QObject*) override {}
  bool EstPanneau(TPanneauVue, const QObject*) const override { return false; }
  void PlaceOptionDetection(QWidget*, int, int) override {}
};

// Showing and asking are separate here as well: StatistiquesMontrees() stays false after
// MontreStatistiques(), and PanneauAlarmesReduit() stays false after ReduitPanneauAlarmes(true). A
// feature that toggles on these answers takes the same branch at each call unless the test
// overrides the pair.
class Alarmes : public TVueAlarmes {
 public:
  void VideAlarmes() override {}
  void AjouteAlarme(const std::string&) override {}
  void MontreAlarmes() override {}
  void MontreStatistiques() override {}
  void CacheListesAlarmes() override {}
  bool StatistiquesMontrees() const override { return false; }
  void EcritStatistiques(const std::vector<std::string>&, bool) override {}
  bool PanneauAlarmesReduit() const override { return false; }
  void ReduitPanneauAlarmes(bool) override {}
  void PlaceAuDessusDesAlarmes(QWidget*) override {}
};

}  // namespace vues_muettes
