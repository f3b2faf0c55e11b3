// The report of the last search: a heading on every page, the criteria on the first page,
// the column titles on every page, then one line per result row (Arial 8, positions in
// centimetres from the left margin, at most 80 lines a page).
#include "logviewer/rapport.h"

#include <QListWidget>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>

#include "logviewer/langue.h"
#include "logviewer/requeteur.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"

namespace logviewer {

namespace {

constexpr int kLignesParPage = 80;
constexpr double kTabsEntete[] = {1, 8, 17};
constexpr double kTabsColonnes[] = {1, 4, 8, 11, 15};
// Each width is the gap to the next column tab (1 to 4 is 3 cm), so a shortened cell cannot run
// into its neighbour. The three column arrays share one index and need the same length.
constexpr double kLargeursCm[] = {3, 4, 3, 4, 4};
// Grid columns 3 and 5 are not printed.
constexpr int kColonnesGrille[] = {1, 2, 4, 6, 7};

}  // namespace

// ------------------------------------------------------------------------------------------
// The layout

void TFormRequeteur::RvSystemPrintHeader(TSortieRapport& r) const {
  r.Police("Arial", 8);
  r.EffaceTabs();
  for (double tab : kTabsEntete) r.AjouteTab(tab);
  r.EcritTab(plat::text::Format("%s %.30s %s %.30s", Libelle(36).c_str(),
                                plat::dt::FormatDateTime("dd/mm/yyyy", momentRapport_).c_str(),
                                Libelle(37).c_str(),
                                plat::dt::FormatDateTime("hh:nn", momentRapport_).c_str()));
  r.EcritTab(Caption());
  r.EcritTab(plat::text::Format("%s %d", Libelle(38).c_str(), r.Page()));
  r.NouvelleLigne();
  // The heading's tabs give way to the column tabs, which stay set when this method returns;
  // RvSystemPrint relies on them and sets none itself.
  r.EffaceTabs();
  for (double tab : kTabsColonnes) r.AjouteTab(tab);
  if (r.Page() == 1) {
    r.NouvelleLigne();
    r.EcritTab(Libelle(35) + " :");
    r.NouvelleLigne();
    for (int i = 0; i < ListBoxCriteres->count(); ++i) {
      const std::string critere = plat::text::FromQString(ListBoxCriteres->item(i)->text());
      const std::size_t tab = critere.find('\t');
      // A criterion "Type", TAB, "E" prints "Type" at 1 cm and "E" at 4 cm; without a TAB the
      // whole text goes to the first tab.
      r.EcritTab(critere.substr(0, tab));
      r.EcritTab(tab == std::string::npos ? std::string() : critere.substr(tab + 1));
      r.NouvelleLigne();
    }
  }
  r.NouvelleLigne();
  r.Gras(true);
  // Row 0 of the grid holds the column titles, so the result rows start at 1.
  for (int colonne : kColonnesGrille) r.EcritTab(Cellule(colonne, 0));
  r.NouvelleLigne();
}

void TFormRequeteur::RvSystemPrint(TSortieRapport& r) const {
  r.Police("Arial", 8);
  for (int ligne = 1; ligne <= NbResultats(); ++ligne) {
    if (r.Ligne() > kLignesParPage || !r.LigneTient()) r.NouvellePage();
    // Set on each row and after the page break, because the heading leaves bold on and AjusteTexte
    // measures with the current font.
    r.Gras(false);
    for (int k = 0; k < 5; ++k) {
      r.EcritTab(AjusteTexte(r, Cellule(kColonnesGrille[k], ligne), kLargeursCm[k]));
    }
    r.NouvelleLigne();
  }
}

int TFormRequeteur::ImprimeRapport(TSortieRapport& r, plat::dt::TDateTime maintenant) const {
  // Stored once before printing, so the headings of all pages show the same time.
  momentRapport_ = maintenant;
  // Must be set before Commence, which writes the first heading through it.
  r.SurEntete = [this](TSortieRapport& sortie) { RvSystemPrintHeader(sortie); };
  r.Commence();
  RvSystemPrint(r);
  // The callback holds this form's pointer, so it is removed before the caller gets its writer
  // back.
  r.SurEntete = nullptr;
  // The last page number is the page count; a search without results still gives 1.
  return r.Page();
}

int TFormRequeteur::ImprimeRapport(QPrinter& imprimante, plat::dt::TDateTime maintenant) const {
  // Margins of 1 cm on each side; positions are taken from the left margin.
  imprimante.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
  QPainter p;
  if (!p.begin(&imprimante)) return 0;
  const QRectF page = imprimante.pageLayout().paintRectPixels(imprimante.resolution());
  // The resolution is in dots per inch and an inch is 2.54 cm: 300 dpi gives about 118 units per
  // centimetre.
  TSortiePeintre sortie(p, &imprimante, QRectF(QPointF(0, 0), page.size()),
                        imprimante.resolution() / 2.54);
  const int pages = ImprimeRapport(sortie, maintenant);
  p.end();
  return pages;
}

}  // namespace logviewer
