// The pen of the history report (TSortieRapport and its painter TSortiePeintre), apart from
// the report's layout so that other programs print through it too.
#include <QPagedPaintDevice>
#include <QPainter>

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

std::string AjusteTexte(const TSortieRapport& rapport, const std::string& texte, double largeurCm) {
  if (largeurCm <= 0) return texte;
  std::string t = texte;
  while (!t.empty() && rapport.LargeurTexte(t) > largeurCm) t.pop_back();
  return t;
}

std::string AjusteTexte(const QFontMetricsF& mesure, double unitesParCm, const std::string& texte,
                        double largeurCm) {
  if (largeurCm <= 0) return texte;
  const double limite = largeurCm * unitesParCm;
  std::string t = texte;
  while (!t.empty() && mesure.horizontalAdvance(plat::text::ToQString(t)) > limite) t.pop_back();
  return t;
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
  const double y = page_.top() + (ligne - 1) * hauteurLigne_ + mesure_->ascent();
  p_.drawText(QPointF(page_.left() + cm * unitesParCm_, y), plat::text::ToQString(texte));
}

void TSortiePeintre::SautPage() {
  if (pages_ != nullptr) {
    pages_->newPage();
  } else {
    dessine_ = false;  // a picture holds the first page only
  }
}

}  // namespace logviewer
