/*
 * Supplies the default dialogs of the recorder pages and the little frame code they share. The
 * service structure holds two callbacks, one wrapping the open-file dialog and one pointing to
 * ChoisitRepertoireQt. Both report a cancelled dialog as false and leave choisi untouched in that
 * case. The base page only sets its starting size; the skin waits for the derived page's
 * FormCreate, when its controls exist.
 */
#include "settings/pages/recorder_pages_common.h"

#include "platform/dialogs/file_dialogs.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/skins.h"

using plat::text::FromQString;
using plat::text::ToQString;

TServicesPagesEnregistreur ServicesPagesEnregistreurParDefaut() {
  return {
      .ChoisitFichier =
          [](QWidget* page, const std::string& filtre, std::string& choisi) {
            // "Description (*.ext)|*.ext": Qt wants the description with its pattern only.
            const std::string description = filtre.substr(0, filtre.find('|'));
            // Without a '|' in the filter, find gives npos and substr keeps the whole text, so a
            // bare description also works.
            const QString fichier =
                plat::dialogs::OpenFileName(page, QString(), QString(), ToQString(description));
            if (fichier.isEmpty()) return false;
            choisi = FromQString(fichier);
            return true;
          },
      .ChoisitRepertoire = ChoisitRepertoireQt,
  };
}

// An empty depart goes to Qt as a null QString, so Local is only asked to convert a real path.
bool ChoisitRepertoireQt(QWidget* page, const std::string& depart, std::string& choisi) {
  // Qt's folder dialog offers a "new folder" button, which asks for the name.
  const QString dossier = plat::dialogs::ExistingDirectory(
      page, QString(), depart.empty() ? QString() : ToQString(plat::paths::Local(depart)));
  if (dossier.isEmpty()) return false;
  choisi = FromQString(dossier);
  return true;
}

// --- Page frame ------------------------------------------------------------------------

using namespace pages_enregistreur;

TPageEnregistreurBase::TPageEnregistreurBase(QWidget* owner)
    : TPageSaisie(owner, "", nullptr, true) {
  resize(770, 520);
}

TPageEnregistreurBase::~TPageEnregistreurBase() = default;

void TPageEnregistreurBase::AppliqueSkinPage() {
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelBoutons);
}

void TPageEnregistreurBase::FormClose(plat::CloseAction& action) {
  action = plat::CloseAction::Free;
}

// --- Builders --------------------------------------------------------------------------

namespace pages_enregistreur {

QWidget* LigneEnregistreur(QWidget* parent, std::initializer_list<QWidget*> controles, bool etire) {
  return page_ui::Ligne(parent, controles, etire, 6);
}

}  // namespace pages_enregistreur
