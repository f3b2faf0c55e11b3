// The pen of the history report (TSortieRapport and its painter TSortiePeintre), apart from
// the report's layout so that other programs print through it too.
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>

#include "logviewer/rapport.h"
#include "platform/text/cp1252.h"

namespace logviewer {
// ------------------------------------------------------------------------------------------
// The pen

void TSortieRapport::Commence() {
  page_ = 1;
  ligne_ = 1;
  prochainTab_ = 0;
  if (SurEntete) SurEntete(*this);
}

void TSortieRapport::NouvellePage() {
  SautPage();
  ++page_;
  ligne_ = 1;
  prochainTab_ = 0;
  if (SurEntete) SurEntete(*this);
}

void TSortieRapport::EffaceTabs() {
  tabs_.clear();
  prochainTab_ = 0;
}

void TSortieRapport::AjouteTab(double cm) {
  tabs_.push_back(cm);
}

void TSortieRapport::EcritTab(const std::string& texte) {
  if (tabs_.empty()) return;
  const std::size_t i = prochainTab_ < tabs_.size() ? prochainTab_ : tabs_.size() - 1;
  Ecrit(tabs_[i], ligne_, texte);
  ++prochainTab_;
}

void TSortieRapport::NouvelleLigne() {
  ++ligne_;
  prochainTab_ = 0;
}

namespace {

// No line of a page shows more characters than this: across the whole printable width of an
// A4 sheet, the narrowest glyphs of the report's font hold a few hundred. A longer text is cut
// there before it is measured, so that a field of any length (the history holds fields of
// megabytes) is measured at once and never overflows the font metrics' counting.
constexpr std::size_t kCaracteresParLigneMax = 2000;

// The longest start of the text whose width fits (the width of a start grows with its length),
// found by halving the lengths: a few measures whatever the text's length.
template <class Tient>
std::string PlusLongDebut(const std::string& texte, const Tient& tient) {
  const std::size_t n = std::min(texte.size(), kCaracteresParLigneMax);
  if (tient(texte.substr(0, n))) return texte.substr(0, n);
  std::size_t court = 0, long_ = n;  // the start of `court` characters fits, of `long_` not
  while (long_ - court > 1) {
    const std::size_t milieu = court + (long_ - court) / 2;
    (tient(texte.substr(0, milieu)) ? court : long_) = milieu;
  }
  return texte.substr(0, court);
}

}  // namespace

std::string AjusteTexte(const TSortieRapport& rapport, const std::string& texte, double largeurCm) {
  if (largeurCm <= 0) return texte;
  return PlusLongDebut(texte,
                       [&](const std::string& t) { return rapport.LargeurTexte(t) <= largeurCm; });
}

std::string AjusteTexte(const QFontMetricsF& mesure, double unitesParCm, const std::string& texte,
                        double largeurCm) {
  if (largeurCm <= 0) return texte;
  const double limite = largeurCm * unitesParCm;
  return PlusLongDebut(texte, [&](const std::string& t) {
    return mesure.horizontalAdvance(plat::text::ToQString(t)) <= limite;
  });
}

TSortiePeintre::TSortiePeintre(QPainter& peintre, QPagedPaintDevice* pages, const QRectF& page,
                               double unitesParCm)
    : p_(peintre), pages_(pages), page_(page), unitesParCm_(unitesParCm) {
  p_.setPen(Qt::black);
  Police("Arial", 8);
}

void TSortiePeintre::Police(const std::string& nom, double points) {
  const bool gras = police_.bold();
  police_ = QFont(plat::text::ToQString(nom));
  police_.setPointSizeF(points);
  police_.setBold(gras);
  MetsAJourMesure();
}

void TSortiePeintre::Gras(bool gras) {
  police_.setBold(gras);
  MetsAJourMesure();
}

void TSortiePeintre::MetsAJourMesure() {
  p_.setFont(police_);
  mesure_.emplace(police_, p_.device());
  hauteurLigne_ = mesure_->lineSpacing();
}

double TSortiePeintre::LargeurTexte(const std::string& texte) const {
  return mesure_->horizontalAdvance(plat::text::ToQString(texte)) / unitesParCm_;
}

bool TSortiePeintre::LigneTient() const {
  return Ligne() * hauteurLigne_ <= page_.height();
}

void TSortiePeintre::Ecrit(double cm, int ligne, const std::string& texte) {
  if (!dessine_) return;
  // Nothing is drawn past the page's printable rectangle: a line below it is left out (the
  // layout starts a new page before a row that would not fit), a text that would run past its
  // right edge (a criterion's value, a cell given no width) is cut there.
  const double x = page_.left() + cm * unitesParCm_;
  const double place = page_.right() - x;
  if (ligne * hauteurLigne_ > page_.height() || place <= 0) return;
  const double y = page_.top() + (ligne - 1) * hauteurLigne_ + mesure_->ascent();
  p_.drawText(QPointF(x, y), plat::text::ToQString(
                                 AjusteTexte(*mesure_, unitesParCm_, texte, place / unitesParCm_)));
}

void TSortiePeintre::SautPage() {
  if (pages_ != nullptr) {
    pages_->newPage();
  } else {
    dessine_ = false;  // a picture holds the first page only
  }
}

}  // namespace logviewer
