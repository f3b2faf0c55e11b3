// The report of the last search: a heading on every page, the criteria on the first page,
// the column titles on every page, then one line per result row (Arial 8, positions in
// centimetres from the left margin, at most 80 lines a page).
#include <QFontMetricsF>
#include <QListWidget>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <optional>

#include "logviewer/langue.h"
#include "logviewer/requeteur.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"

namespace logviewer {

namespace {

constexpr int kLignesParPage = 80;
constexpr double kColonnesCm[] = {1, 4, 8, 11, 15};
constexpr double kLargeursCm[] = {3, 4, 3, 4, 4};
constexpr int kColonnesGrille[] = {1, 2, 4, 6, 7};

// The pen of the report: the current line of the page, tabs in centimetres.
class Rapport {
 public:
  Rapport(QPrinter& imprimante, QPainter& p) : imprimante_(imprimante), p_(p) {
    police_ = QFont("Arial");
    police_.setPointSizeF(8);
    p_.setFont(police_);
    const QRectF page = imprimante_.pageLayout().paintRectPixels(imprimante_.resolution());
    hauteurPage_ = page.height();
    unitesParCm_ = imprimante_.resolution() / 2.54;
    MetsAJourMesure();
  }

  double UnitesParCm() const { return unitesParCm_; }
  const QFontMetricsF& Mesure() const { return *mesure_; }
  int Ligne() const { return ligne_; }
  int Page() const { return page_; }

  void Gras(bool gras) {
    police_.setBold(gras);
    p_.setFont(police_);
    MetsAJourMesure();
  }

  void Ecrit(double tabCm, const std::string& texte) {
    const double y = (ligne_ - 1) * hauteurLigne_ + mesure_->ascent();
    p_.drawText(QPointF(tabCm * unitesParCm_, y), plat::text::ToQString(texte));
  }

  void NouvelleLigne() { ++ligne_; }

  // True when one more line does not fit on the page (a small paper size).
  bool PagePleine() const { return ligne_ * hauteurLigne_ > hauteurPage_; }

  void NouvellePage() {
    imprimante_.newPage();
    ++page_;
    ligne_ = 1;
  }

 private:
  void MetsAJourMesure() {
    mesure_.emplace(police_, p_.device());
    hauteurLigne_ = mesure_->lineSpacing();
  }

  QPrinter& imprimante_;
  QPainter& p_;
  QFont police_;
  std::optional<QFontMetricsF> mesure_;
  double hauteurLigne_ = 1;
  double hauteurPage_ = 1;
  double unitesParCm_ = 1;
  int ligne_ = 1;
  int page_ = 1;
};

}  // namespace

std::string AjusteTexte(const QFontMetricsF& mesure, double unitesParCm, const std::string& texte,
                        double largeurCm) {
  if (largeurCm <= 0) return texte;
  const double limite = largeurCm * unitesParCm;
  std::string t = texte;
  while (!t.empty() && mesure.horizontalAdvance(plat::text::ToQString(t)) > limite) t.pop_back();
  return t;
}

int TFormRequeteur::ImprimeRapport(QPrinter& imprimante, plat::dt::TDateTime maintenant) const {
  imprimante.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
  QPainter p;
  if (!p.begin(&imprimante)) return 0;
  Rapport r(imprimante, p);

  auto entete = [&] {
    r.Gras(false);
    r.Ecrit(1, plat::text::Format("%s %.30s %s %.30s", Libelle(36).c_str(),
                                  plat::dt::FormatDateTime("dd/mm/yyyy", maintenant).c_str(),
                                  Libelle(37).c_str(),
                                  plat::dt::FormatDateTime("hh:nn", maintenant).c_str()));
    r.Ecrit(8, Caption());
    r.Ecrit(17, plat::text::Format("%s %d", Libelle(38).c_str(), r.Page()));
    r.NouvelleLigne();
    if (r.Page() == 1) {
      r.NouvelleLigne();
      r.Ecrit(1, Libelle(35) + " :");
      r.NouvelleLigne();
      for (int i = 0; i < ListBoxCriteres->count(); ++i) {
        const std::string critere = plat::text::FromQString(ListBoxCriteres->item(i)->text());
        const std::size_t tab = critere.find('\t');
        r.Ecrit(1, critere.substr(0, tab));
        r.Ecrit(4, tab == std::string::npos ? std::string() : critere.substr(tab + 1));
        r.NouvelleLigne();
      }
    }
    r.NouvelleLigne();
    r.Gras(true);
    for (int k = 0; k < 5; ++k) r.Ecrit(kColonnesCm[k], Cellule(kColonnesGrille[k], 0));
    r.NouvelleLigne();
  };

  entete();
  for (int ligne = 1; ligne <= NbResultats(); ++ligne) {
    if (r.Ligne() > kLignesParPage || r.PagePleine()) {
      r.NouvellePage();
      entete();
    }
    r.Gras(false);
    for (int k = 0; k < 5; ++k) {
      r.Ecrit(kColonnesCm[k], AjusteTexte(r.Mesure(), r.UnitesParCm(),
                                          Cellule(kColonnesGrille[k], ligne), kLargeursCm[k]));
    }
    r.NouvelleLigne();
  }
  const int pages = r.Page();
  p.end();
  return pages;
}

}  // namespace logviewer
