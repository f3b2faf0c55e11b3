/*
 * Carries the checks, questions and message boxes that settings pages share around storing and
 * cancelling, plus small panel builders and the common resize handling. A page can refuse a ";" in
 * its fields, ask before storing or dropping changes, and report a failure, with the wording
 * looked up through MessagePage. No page state is kept here: the answer goes back to the caller,
 * and AccepteEnregistrement also clears the flag it is given.
 */
#include "settings/pages/page_steps.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/dialogs/messagebox.h"
#include "suite/controls/panel.h"
#include "suite/records/camera.h"
#include "suite/traces.h"
#include "settings/pages/page_frame.h"
#include "settings/pages/page_texts.h"

namespace {

constexpr TTexteDefaut kLibellesEtapes[] = {{98, "Ok"}};
constexpr TTexteDefaut kMessagesEtapes[] = {
    {17, "Erreur"},
    {120,
     "Le caract\xE8re \";\" n'est pas accept\xE9 dans ces champs : il s\xE9pare les "
     "colonnes de la liste des cam\xE9ras des enregistreurs"},
};
constexpr TTextesPage kTextesEtapes = TextesPage("etapes", kLibellesEtapes, kMessagesEtapes);

}  // namespace

// Goes through all the fields before showing a single box, so the installer sees the whole list at
// once. A null edit is skipped; a field without a caption still adds a blank line, which keeps the
// list non-empty and the refusal in force.
bool RefusePointVirgule(std::initializer_list<std::pair<const QLabel*, const QLineEdit*>> champs) {
  std::string liste;
  for (const auto& [legende, edit] : champs) {
    if (edit == nullptr || !edit->text().contains(QLatin1Char(';'))) continue;
    liste += (legende != nullptr ? page_ui::Texte(legende) : std::string()) + "\r\n";
  }
  if (liste.empty()) return false;
  // Registered before the lookups below, so that messages 120 and 17 have their French text when
  // the language table holds none.
  EnregistreTextesPage(&kTextesEtapes);
  plat::dialogs::ShowMessage(MessagePage(120) + "\r\n\r\n" + liste, MessagePage(17),
                             plat::dialogs::MB_OK);
  return true;
}

// An index at or past NbCameras means the camera is absent, so callers have only -1 to test for.
int IndexCameraPage(std::int32_t idCamera) {
  const int index = IndexCamera(static_cast<std::uint32_t>(idCamera));
  return index >= TableCameras.NbCameras ? -1 : index;
}

// Writes modifie only on a refusal; when bDemande is false, no question appears and the answer is
// true.
bool AccepteEnregistrement(bool bDemande, std::uint8_t& modifie) {
  if (bDemande && !ConfirmeOuiNon(MessagePage(33).c_str(), MessagePage(32).c_str())) {
    modifie = 0;
    return false;
  }
  return true;
}

bool AccepteAbandon() {
  return ConfirmeOuiNon(MessagePage(29).c_str(), MessagePage(7).c_str());
}

void SignaleErreurLecture() {
  plat::dialogs::ShowMessage(MessagePage(16), MessagePage(17), plat::dialogs::MB_OK);
}

void SignaleErreurEnregistrement() {
  plat::dialogs::ShowMessage(MessagePage(21), MessagePage(17), plat::dialogs::MB_OK);
}

QGridLayout* GrillePanel(QWidget* panel) {
  // The layout installs itself on the panel, which must not have one yet.
  auto* g = new QGridLayout(panel);
  g->setContentsMargins(8, 6, 8, 6);
  g->setHorizontalSpacing(6);
  g->setVerticalSpacing(4);
  return g;
}

TPanel* NouveauPanelTexte(QWidget* parent, const char* nomPanel, const char* nomLabel,
                          QLabel** label) {
  TPanel* panel = page_ui::NouveauPanel(parent, nomPanel);
  auto* v = new QVBoxLayout(panel);
  v->setContentsMargins(8, 4, 8, 4);
  *label = page_ui::NouveauLabel(panel, nomLabel, "");
  (*label)->setWordWrap(true);
  v->addWidget(*label);
  return panel;
}

void SuitRedimensionnement(QWidget* page, const TCadrePage& cadre, QObject* watched,
                           QEvent* event) {
  // The event is only observed, never consumed. The page's filter must be installed on both
  // PanelBoutons and the parent widget for the two cases below to occur.
  if (event->type() != QEvent::Resize) return;
  if (watched == cadre.PanelBoutons) {
    PlaceBoutonsPage(cadre);
  } else if (watched == page->parentWidget() && !page->isWindow()) {
    page->setGeometry(page->parentWidget()->rect());
  }
}
