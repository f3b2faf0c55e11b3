// What the features need of the main window's alarm panel: the alarm list, the statistics
// list that takes its place, and the panel's height (reduced to the list's first lines or
// unfolded), as the window gives it (TLecteurPrincipale implements it; a test gives a fake
// one). Main thread only. This header knows no feature.
#pragma once

#include <string>
#include <vector>

class QWidget;

class TVueAlarmes {
 public:
  // The alarm list: emptied, a line added (code page 1252).
  virtual void VideAlarmes() = 0;
  virtual void AjouteAlarme(const std::string& ligne) = 0;
  // The alarm list shown in the panel and the statistics hidden, or the other way round.
  virtual void MontreAlarmes() = 0;
  virtual void MontreStatistiques() = 0;
  // Neither list shown (playback).
  virtual void CacheListesAlarmes() = 0;
  // The statistics list is shown.
  virtual bool StatistiquesMontrees() const = 0;
  // The statistics list's lines replaced (code page 1252); with gardeChoix the line chosen
  // stays chosen.
  virtual void EcritStatistiques(const std::vector<std::string>& lignes, bool gardeChoix) = 0;
  // The panel is reduced (68 pixels high) or unfolded (200); the tiles are laid out again
  // after a change.
  virtual bool PanneauAlarmesReduit() const = 0;
  virtual void ReduitPanneauAlarmes(bool reduit) = 0;
  // A control of the panel placed above the list (it becomes the panel's child).
  virtual void PlaceAuDessusDesAlarmes(QWidget* controle) = 0;

 protected:
  ~TVueAlarmes() = default;
};
