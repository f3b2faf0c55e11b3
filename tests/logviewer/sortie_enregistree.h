// A report pen that records the layout instead of drawing it: every text with its page,
// line, position and weight. Text widths are a fixed number of centimetres a character,
// so the cuts of long cells are known in advance.
#pragma once

#include <string>
#include <vector>

#include "logviewer/rapport.h"
#include "platform/text/format.h"

namespace lvtest {

struct ElementRapport {
  int page;
  int ligne;
  double cm;
  std::string texte;
  bool gras;
  std::string police;
  double points;
};

class TSortieEnregistree : public logviewer::TSortieRapport {
 public:
  explicit TSortieEnregistree(double cmParCaractere = 0.15) : cmParCaractere_(cmParCaractere) {}

  void Police(const std::string& nom, double points) override {
    police_ = nom;
    points_ = points;
  }
  void Gras(bool gras) override { gras_ = gras; }
  bool EstGras() const override { return gras_; }
  double LargeurTexte(const std::string& texte) const override {
    return static_cast<double>(texte.size()) * cmParCaractere_;
  }

  // "p<page> l<line> <cm> [B] <text>", one entry per text, in the order written.
  std::vector<std::string> Lignes(int page) const {
    std::vector<std::string> v;
    for (const ElementRapport& e : elements) {
      if (e.page != page) continue;
      v.push_back(
          plat::text::Format("l%d %g%s %s", e.ligne, e.cm, e.gras ? " B" : "", e.texte.c_str()));
    }
    return v;
  }

  std::vector<ElementRapport> elements;
  int sauts = 0;

 protected:
  void Ecrit(double cm, int ligne, const std::string& texte) override {
    elements.push_back({Page(), ligne, cm, texte, gras_, police_, points_});
  }
  void SautPage() override { ++sauts; }

 private:
  double cmParCaractere_;
  std::string police_;
  double points_ = 0;
  bool gras_ = false;
};

}  // namespace lvtest
