// The pen of the history report. The report layout (TFormRequeteur::RvSystemPrintHeader and
// RvSystemPrint) is written once against TSortieRapport: positions in centimetres from the
// left margin, tabs set in centimetres and filled in order along a line, a line counter
// that starts at 1 on each page, bold on or off, and page breaks after which the heading of
// the new page is written again. TSortiePeintre draws on a printer (the preview, a PDF file)
// or on a picture; tests record the layout with a writer of their own, without a printer.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace logviewer {

class TSortieRapport {
 public:
  virtual ~TSortieRapport() = default;

  // Writes the heading of the current page; run at the start of the report and after each
  // page break.
  std::function<void(TSortieRapport&)> SurEntete;

  // First page: its heading.
  void Commence();
  // Ends the page, begins the next one on its line 1 and writes its heading.
  void NouvellePage();

  int Page() const { return page_; }
  int Ligne() const { return ligne_; }  // line of the page, from 1

  void EffaceTabs();
  void AjouteTab(double cm);
  // Prints the text left-aligned at the next tab of the line (at the last one when the line
  // has used them all).
  void EcritTab(const std::string& texte);
  void NouvelleLigne();

  virtual void Police(const std::string& nom, double points) = 0;
  virtual void Gras(bool gras) = 0;
  virtual bool EstGras() const = 0;
  // Width of the text in the current font, in centimetres.
  virtual double LargeurTexte(const std::string& texte) const = 0;
  // False when the current line no longer fits on the page (a small paper size).
  virtual bool LigneTient() const { return true; }

 protected:
  // The device's part: a text at a position of a line of the current page, a page break.
  virtual void Ecrit(double cm, int ligne, const std::string& texte) = 0;
  virtual void SautPage() = 0;

 private:
  std::vector<double> tabs_;
  std::size_t prochainTab_ = 0;
  int page_ = 1;
  int ligne_ = 1;
};

// The text shortened from its end until its width is at most the given width in centimetres
// (the longest start that fits); a width of 0 or less leaves it whole.
std::string AjusteTexte(const TSortieRapport& rapport, const std::string& texte, double largeurCm);
// The same measured with font metrics at unitesParCm device units a centimetre.
std::string AjusteTexte(const QFontMetricsF& mesure, double unitesParCm, const std::string& texte,
                        double largeurCm);

// Draws the report with a painter whose page rectangle (device units, the margins left out)
// is given; nothing is drawn outside it. With a paged device (a printer) each page break
// starts a new sheet; without one only the first page is drawn (a picture of it).
class TSortiePeintre : public TSortieRapport {
 public:
  TSortiePeintre(QPainter& peintre, QPagedPaintDevice* pages, const QRectF& page,
                 double unitesParCm);

  void Police(const std::string& nom, double points) override;
  void Gras(bool gras) override;
  bool EstGras() const override { return police_.bold(); }
  double LargeurTexte(const std::string& texte) const override;
  bool LigneTient() const override;

 protected:
  void Ecrit(double cm, int ligne, const std::string& texte) override;
  void SautPage() override;

 private:
  void MetsAJourMesure();

  QPainter& p_;
  QPagedPaintDevice* pages_;
  QRectF page_;
  double unitesParCm_;
  QFont police_;
  std::optional<QFontMetricsF> mesure_;
  double hauteurLigne_ = 1;
  bool dessine_ = true;
};

}  // namespace logviewer
