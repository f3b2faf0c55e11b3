/*
 * Keeps one held date and lays its month out on a grid of seven columns and seven rows, the first
 * row for the day names. Whatever moves the date ends in UpdateCalendar, which derives the offset
 * of the first cell and the cell of the held day; painting and clicks then go through DayOfCell,
 * which reads that offset. A mouse press becomes a cell, then a day, then SetDateElement, which
 * recomputes the grid before Change calls OnChange, so a handler sees the new state. Switching to
 * the current date or changing the first week day redraws without raising OnChange.
 */
#include "viewer/playback/qs_calendar.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kLigneGrille = 1;  // grid line width

// Remainder that is never negative for a positive b, where % alone keeps the sign of a: Mod(-3, 7)
// is 4, not -3.
int Mod(int a, int b) {
  return ((a % b) + b) % b;
}

}  // namespace

TQSCalendar::TQSCalendar(QWidget* parent) : QWidget(parent) {
  setObjectName("QSCalendar");
  const plat::dt::DateTimeParts p = plat::dt::Decode(plat::dt::Now());
  date_ = plat::dt::EncodeDate(p.year, p.month, p.day);
  UpdateCalendar();
}

bool TQSCalendar::IsLeapYear(int annee) {
  return (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
}

int TQSCalendar::DaysPerMonth(int annee, int mois) {
  static const int kJours[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mois < 1 || mois > 12) return 0;
  return kJours[mois - 1] + (mois == 2 && IsLeapYear(annee) ? 1 : 0);
}

void TQSCalendar::SetCalendarDate(plat::dt::TDateTime date) {
  date_ = date;
  UpdateCalendar();
  Change();
}

int TQSCalendar::GetDateElement(int index) const {
  const plat::dt::DateTimeParts p = plat::dt::Decode(date_);
  switch (index) {
    case 1:
      return p.year;
    case 2:
      return p.month;
    case 3:
      return p.day;
    default:
      return 0;
  }
}

// A refused value leaves the date and the current-date flag untouched and raises nothing, and so
// does the value already held. A day is checked against the held month, so 31 is refused in April.
void TQSCalendar::SetDateElement(int index, int valeur) {
  if (valeur < 1 || index < 1 || index > 3) return;
  plat::dt::DateTimeParts p = plat::dt::Decode(date_);
  if (index == 2 && valeur > 12) return;
  if (index == 3 && valeur > DaysPerMonth(p.year, p.month)) return;
  int* champ = index == 1 ? &p.year : index == 2 ? &p.month : &p.day;
  if (*champ == valeur) return;
  *champ = valeur;
  // The new month or year may be too short for the held day: 31 January moved to month 4 becomes
  // 30 April.
  p.day = std::min(p.day, DaysPerMonth(p.year, p.month));
  plat::dt::TDateTime d = 0;
  if (!plat::dt::TryEncodeDate(p.year, p.month, p.day, d)) return;
  date_ = d;
  dateCourante_ = false;
  UpdateCalendar();
  Change();
}

void TQSCalendar::SetStartOfWeek(int jour) {
  if (jour == debutSemaine_ || jour < 0 || jour > 6) return;
  debutSemaine_ = jour;
  UpdateCalendar();
}

void TQSCalendar::SetUseCurrentDate(bool actif) {
  if (actif == dateCourante_) return;
  dateCourante_ = actif;
  if (actif) {
    const plat::dt::DateTimeParts p = plat::dt::Decode(plat::dt::Now());
    date_ = plat::dt::EncodeDate(p.year, p.month, p.day);
    UpdateCalendar();
  }
}

void TQSCalendar::ChangeMonth(int delta) {
  const plat::dt::DateTimeParts p = plat::dt::Decode(date_);
  const int jour = p.day;
  // From the last day when going forward, the first one back, then delta days.
  const plat::dt::TDateTime depart =
      plat::dt::EncodeDate(p.year, p.month, delta > 0 ? DaysPerMonth(p.year, p.month) : 1);
  // One day past the month's edge lands in the neighbouring month whatever its length: from 31
  // March forward gives 1 April, whose month has 30 days, so the held 31 becomes 30. delta counts
  // days here, so only 1 and -1 stand for a month.
  const plat::dt::DateTimeParts q = plat::dt::Decode(depart + delta);
  const int dernier = DaysPerMonth(q.year, q.month);
  const int nouveau = dernier > jour ? jour : dernier;
  SetCalendarDate(plat::dt::EncodeDate(q.year, q.month, nouveau));
}

void TQSCalendar::NextYear() {
  plat::dt::DateTimeParts p = plat::dt::Decode(date_);
  // Two leap years never follow each other, so 29 February has no counterpart one year later or
  // earlier.
  if (p.month == 2 && p.day == 29) p.day = 28;
  SetCalendarDate(plat::dt::EncodeDate(p.year + 1, p.month, p.day));
}

void TQSCalendar::PrevYear() {
  plat::dt::DateTimeParts p = plat::dt::Decode(date_);
  if (p.month == 2 && p.day == 29) p.day = 28;
  SetCalendarDate(plat::dt::EncodeDate(p.year - 1, p.month, p.day));
}

void TQSCalendar::UpdateCalendar() {
  miseAJour_ = true;
  const plat::dt::DateTimeParts p = plat::dt::Decode(date_);
  const plat::dt::TDateTime premier = plat::dt::EncodeDate(p.year, p.month, 1);
  // Week days count 1 (Sunday) .. 7 (Saturday); the start of the week 0 (Sunday) .. 6.
  decalage_ = 2 - Mod(plat::dt::DayOfWeek(premier) - debutSemaine_ + 7, 7);
  // With Sunday first, a month starting on Wednesday (4) gives 2 - 4 = -2, so day 1 falls in
  // column 3. One starting on Saturday (7) gives 2, which would put day 2 in the first cell and
  // lose day 1; -5 puts day 1 in the last column.
  if (decalage_ == 2) decalage_ = -5;
  // The inverse of DayOfCell: with an offset of -2, day 15 gives 17, hence column 3 and row 3.
  colonne_ = Mod(p.day - decalage_, 7);
  ligne_ = (p.day - decalage_) / 7 + 1;
  update();
  miseAJour_ = false;
}

void TQSCalendar::Change() {
  if (OnChange) OnChange(this);
}

int TQSCalendar::DayOfCell(int col, int row) const {
  if (row < 1 || row > 6 || col < 0 || col > 6) return 0;
  const int jour = decalage_ + col + (row - 1) * 7;
  return jour >= 1 && jour <= DaysThisMonth() ? jour : 0;
}

QString TQSCalendar::GetCellText(int col, int row) const {
  if (row == 0) {
    // Qt counts Monday 1 .. Sunday 7.
    const int jour = (debutSemaine_ + col) % 7;  // 0 Sunday
    // With Monday first, column 6 gives (1 + 6) % 7 = 0, Sunday, which Qt numbers 7.
    return QLocale(QLocale::French).dayName(jour == 0 ? 7 : jour, QLocale::ShortFormat);
  }
  const int jour = DayOfCell(col, row);
  return jour > 0 ? QString::number(jour) : QString();
}

bool TQSCalendar::SelectCell(int col, int row) {
  if (!miseAJour_ && ReadOnly) return false;
  if (DayOfCell(col, row) == 0) return false;
  colonne_ = col;
  ligne_ = row;
  return true;
}

void TQSCalendar::ClickCell(int col, int row) {
  if (!SelectCell(col, row)) return;
  const int jour = DayOfCell(colonne_, ligne_);
  if (jour > 0) {
    if (jour == Day()) {
      Change();  // the held day clicked again: the window still hears of it
    } else {
      SetDateElement(3, jour);
    }
  }
}

QRect TQSCalendar::CellRect(int col, int row) const {
  return QRect(col * (largeurColonne_ + kLigneGrille), row * (hauteurLigne_ + kLigneGrille),
               largeurColonne_, hauteurLigne_);
}

void TQSCalendar::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const int col = p.x() / (largeurColonne_ + kLigneGrille);
  // A grid line counts with the cell before it. Pixels left over past the last column or row give
  // an index of 7 or more, for which DayOfCell returns 0, so the click is dropped.
  const int row = p.y() / (hauteurLigne_ + kLigneGrille);
  ClickCell(col, row);
}

void TQSCalendar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Seven cells and six grid lines share the width: 216 pixels give (216 - 6) / 7 = 30.
  largeurColonne_ = std::max((width() - 6 * kLigneGrille) / 7, 1);
  hauteurLigne_ = std::max((height() - 6 * kLigneGrille) / 7, 1);
}

void TQSCalendar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (int row = 0; row < 7; ++row) {
    for (int col = 0; col < 7; ++col) {
      TColor fond = ColorDefault;
      const TQSFont* police = &FontDefault;
      if (row == 0) {
        fond = ColorHeader;
        police = &FontHeader;
      } else if (const int jour = DayOfCell(col, row); jour > 0) {
        // A day with both flags is painted as a recording day.
        if (Enregistrements[jour] != 0) {
          fond = ColorJours;
          police = &FontToday;
        } else if (Evenements[jour] != 0) {
          fond = ColorNuits;
          police = &FontToday;
        }
      }
      const QRect r = CellRect(col, row);
      if (fond != kAucuneCouleur) p.fillRect(r, ColorToQColor(fond));
      p.setFont(police->Font);
      p.setPen(ColorToQColor(police->Color));
      p.drawText(r, Qt::AlignCenter, GetCellText(col, row));
      // The held day's cell is drawn as selected.
      if (row == ligne_ && col == colonne_ && row > 0) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        // Drawn one pixel inside the cell so that the two-pixel pen does not spill over its
        // neighbours.
        p.drawRect(r.adjusted(1, 1, -1, -1));
      }
    }
  }
}
