// TQSCalendar: the month grid of the recording calendar. Seven columns of week days under a
// row of day names, one held date, and two per-day flag tables (recordings, events) that the
// calendar window fills from the recorder's time maps, so that days with recordings and days
// with events are painted in their own colours.
//
// Colours are the platform's colour values (ColorToQColor); kAucuneCouleur is "none" (the
// cell is left to the widget's background). A click on a day sets Day and raises OnChange
// once; empty cells and a read-only grid take no click.
#pragma once

#include <QFont>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "platform/datetime/datetime.h"
#include "suite/controls/qs_bouton.h"

inline constexpr TColor kAucuneCouleur = 0x1FFFFFFF;  // the platform's "no colour"

class TQSCalendar : public QWidget {
 public:
  explicit TQSCalendar(QWidget* parent = nullptr);

  TColor ColorDefault = kAucuneCouleur;
  TColor ColorHeader = kAucuneCouleur;
  TColor ColorSundays = kAucuneCouleur;  // kept, not painted
  TColor ColorToday = kAucuneCouleur;
  TColor ColorJours = kAucuneCouleur;  // days with recordings
  TColor ColorNuits = kAucuneCouleur;  // days with events
  TQSFont FontDefault, FontHeader, FontSundays, FontToday;
  void SetColor(TColor& champ, TColor valeur) {
    champ = valeur;
    update();
  }

  // Per-day flags (index 1..31), written by the calendar window.
  std::int32_t Enregistrements[32] = {};
  std::int32_t Evenements[32] = {};

  std::function<void(TQSCalendar*)> OnChange;

  plat::dt::TDateTime CalendarDate() const { return date_; }
  void SetCalendarDate(plat::dt::TDateTime date);
  // 1 year, 2 month, 3 day.
  int GetDateElement(int index) const;
  void SetDateElement(int index, int valeur);
  int Year() const { return GetDateElement(1); }
  int Month() const { return GetDateElement(2); }
  int Day() const { return GetDateElement(3); }
  void SetYear(int v) { SetDateElement(1, v); }
  void SetMonth(int v) { SetDateElement(2, v); }
  void SetDay(int v) { SetDateElement(3, v); }

  bool ReadOnly = false;
  int StartOfWeek() const { return debutSemaine_; }  // 0 Sunday .. 6 Saturday
  void SetStartOfWeek(int jour);
  bool UseCurrentDate() const { return dateCourante_; }
  void SetUseCurrentDate(bool actif);

  void NextMonth() { ChangeMonth(1); }
  void PrevMonth() { ChangeMonth(-1); }
  void NextYear();
  void PrevYear();
  static bool IsLeapYear(int annee);
  static int DaysPerMonth(int annee, int mois);
  int DaysThisMonth() const { return DaysPerMonth(Year(), Month()); }

  // Texts of the cells: row 0 the short day names, the other rows the day numbers (empty
  // outside the month).
  QString GetCellText(int col, int row) const;
  int DayOfCell(int col, int row) const;  // 0 for an empty cell or the day-name row
  int MonthOffset() const { return decalage_; }
  int CurrentCol() const { return colonne_; }
  int CurrentRow() const { return ligne_; }
  // A click in a cell, as the mouse gives it (tests and the window).
  void ClickCell(int col, int row);
  QRect CellRect(int col, int row) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateCalendar();
  void ChangeMonth(int delta);
  void Change();
  bool SelectCell(int col, int row);

  plat::dt::TDateTime date_ = 0;
  int debutSemaine_ = 0;
  bool dateCourante_ = true;
  int decalage_ = 1;
  bool miseAJour_ = false;
  int colonne_ = 0, ligne_ = 1;
  int largeurColonne_ = 64, hauteurLigne_ = 24;
};
