// The alarm rule page's three lists (cameras, device inputs, recipients): their grids, the
// picker through which entries are added, removal and the capacity limits.
#include <QPointer>
#include <QTableWidget>

#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/records/camera.h"
#include "suite/records/channels.h"
#include "suite/records/device.h"
#include "suite/records/recipient.h"
#include "settings/pages/alarm_page.h"
#include "settings/pages/page_texts.h"
#include "settings/window/pickers.h"

using plat::text::FieldText;
using plat::text::Format;
using plat::text::ToQString;

namespace {

// Offsets of the picker from the main window's own position: with that window at 100, 50, Choisit
// opens the picker at 700, 190.
constexpr int kDecalagePickerListeX = 600;
constexpr int kDecalagePickerListeY = 140;

// Puts a fresh item in the cell; setItem hands it to the grid, which deletes the item it replaces.
// Row 0 holds the titles, so its cells are enabled but neither selectable nor editable. The row
// must already exist, which is why callers raise the row count first.
void Cellule(QTableWidget* g, int ligne, int colonne, const std::string& texte) {
  auto* item = new QTableWidgetItem(ToQString(texte));
  if (ligne == 0) item->setFlags(Qt::ItemIsEnabled);
  g->setItem(ligne, colonne, item);
}

// Empties the grid down to a bold title row. The titles sit in row 0 of the cells, not in the
// table's header, so list entries start at row 1 and a grid of n entries has n + 1 rows. The
// column list must not be empty, since its last column is hidden at the end.
void Titres(QTableWidget* g, const std::vector<std::pair<std::string, int>>& colonnes) {
  g->clearContents();
  g->setColumnCount(static_cast<int>(colonnes.size()));
  g->setRowCount(1);
  for (int c = 0; c < static_cast<int>(colonnes.size()); ++c) {
    g->setColumnWidth(c, colonnes[c].second);
    Cellule(g, 0, c, colonnes[c].first);
    if (QTableWidgetItem* item = g->item(0, c)) {
      QFont police = item->font();
      police.setBold(true);
      item->setFont(police);
    }
  }
  // The last column holds the raw id; it stays in the grid but out of the user's sight.
  g->setColumnHidden(static_cast<int>(colonnes.size()) - 1, true);
}

// The three add handlers call this and then leave their loop, so a large selection that overflows
// the list brings the message once.
void LimiteAtteinte() {
  plat::dialogs::ShowMessage("Nombre maximum d'\xE9l\xE9ments atteint", "Limite",
                             plat::dialogs::MB_OK);
}

}  // namespace

// --- Grids -----------------------------------------------------------------------------

void TFormEnvoiAlarme::AfficheLigneCamera(int ligne, std::uint32_t id) {
  // The label is looked up in the camera table at drawing time, as the list stores ids only. An id
  // not found there gives an empty label instead of an out-of-range read.
  const int i = IndexCamera(id);
  Cellule(GridCameras, ligne, 0, std::to_string(ligne));
  Cellule(GridCameras, ligne, 1,
          i >= 0 ? FieldText(TableCameras.ParamCameras[i].Libelle) : std::string());
  Cellule(GridCameras, ligne, 2, std::to_string(id));
}

void TFormEnvoiAlarme::AfficheLignePeriph(int ligne, std::uint32_t idPeripherique,
                                          std::int32_t entree) {
  const int i = IndexPeripherique(idPeripherique);
  Cellule(GridPeriphs, ligne, 0, std::to_string(ligne));
  Cellule(GridPeriphs, ligne, 1,
          i >= 0 ? FieldText(TablePeripheriques.ParamPeripheriques[i].Libelle) : std::string());
  // The input number takes a column of its own, which moves the device id to column 3, the one
  // Titres hides in this four-column grid.
  Cellule(GridPeriphs, ligne, 2, std::to_string(entree));
  Cellule(GridPeriphs, ligne, 3, std::to_string(idPeripherique));
}

void TFormEnvoiAlarme::AfficheLigneDestinataire(int ligne, std::uint32_t id) {
  const int i = IndexDestinataire(id);
  Cellule(GridDestinataires, ligne, 0, std::to_string(ligne));
  Cellule(GridDestinataires, ligne, 1,
          i >= 0 ? FieldText(TableDestinataires.ParamDestinataires[i].Libelle) : std::string());
  Cellule(GridDestinataires, ligne, 2, std::to_string(id));
}

void TFormEnvoiAlarme::RemplitGrilleCameras() {
  Titres(GridCameras, {{"", 20}, {LibellePage(88), 200}, {"ID", 20}});
  NbCamerasListe = 0;
  // Walks the whole array, not just the counted part, because the count is being rebuilt here. Ids
  // missing from the camera table get neither a row nor a place in the count.
  for (std::uint32_t id : CamerasListe) {
    if (IndexCamera(id) < 0) continue;
    ++NbCamerasListe;
    // The extra row is the title row: the first entry makes two rows and is drawn in row 1.
    GridCameras->setRowCount(NbCamerasListe + 1);
    AfficheLigneCamera(NbCamerasListe, id);
  }
}

void TFormEnvoiAlarme::RemplitGrillePeriphs() {
  Titres(GridPeriphs, {{"", 20}, {LibellePage(88), 200}, {LibellePage(292), 100}, {"ID", 20}});
  NbEntreesListe = 0;
  for (const TEntreeAlarme& e : EntreesListe) {
    // Only the device is looked up; the input number is shown as stored, without a check against
    // the device's input count.
    if (IndexPeripherique(e.IdPeripherique) < 0) continue;
    ++NbEntreesListe;
    GridPeriphs->setRowCount(NbEntreesListe + 1);
    AfficheLignePeriph(NbEntreesListe, e.IdPeripherique, e.NumEntree);
  }
}

void TFormEnvoiAlarme::RemplitGrilleDestinataires() {
  Titres(GridDestinataires, {{"", 20}, {"Libell\xE9", 200}, {"ID", 20}});
  NbDestinatairesListe = 0;
  for (std::uint32_t id : DestinatairesListe) {
    // Same rule as for cameras: an id with no recipient behind it is passed over, and the row
    // numbers stay consecutive.
    if (IndexDestinataire(id) < 0) continue;
    ++NbDestinatairesListe;
    GridDestinataires->setRowCount(NbDestinatairesListe + 1);
    AfficheLigneDestinataire(NbDestinatairesListe, id);
  }
}

// --- Adding ----------------------------------------------------------------------------

std::vector<std::pair<std::int32_t, std::int32_t>> TFormEnvoiAlarme::Choisit(
    const std::vector<std::string>& lignes) {
  // The picker's result comes back through the shared ElementsSelectionnes array, so it is emptied
  // before the picker opens; an earlier selection must not be taken for this one.
  VideElementsSelectionnes();
  QPointer<TFormListe> liste = plat::NewForm<TFormListe>(this);
  const QWidget* fenetre = FenetrePrincipale();
  liste->PosX = fenetre->x() + kDecalagePickerListeX;
  liste->PosY = fenetre->y() + kDecalagePickerListeY;
  liste->MultiSelection = true;
  liste->VideListe();
  for (const std::string& l : lignes) liste->AjouteElement(l);
  liste->ShowModal();  // frees itself once closed
  std::vector<std::pair<std::int32_t, std::int32_t>> choix;
  // The QPointer turns null if the form has been destroyed, and the result is then an empty choice
  // rather than a read through a dangling pointer.
  const int nb = liste != nullptr ? liste->NbElementsChoisis : 0;
  // The second bound keeps the read inside ElementsSelectionnes, whatever count the form reports.
  for (int k = 0; k < nb && k < kNbMaxElementsSelectionnes; ++k) {
    choix.emplace_back(ElementsSelectionnes[k].Code1, ElementsSelectionnes[k].Code2);
  }
  return choix;
}

void TFormEnvoiAlarme::BtnCamAjtClick() {
  std::vector<std::string> lignes;
  // Clamps the stored count to the table's size, so neither a negative nor an oversized value can
  // take the loop out of ParamCameras.
  const int nb =
      TableCameras.NbCameras < 0 ? 0 : std::min<int>(TableCameras.NbCameras, kNbMaxCameras);
  for (int i = 0; i < nb; ++i) {
    const TParamCamera& c = TableCameras.ParamCameras[i];
    std::uint32_t enregistreur = 0;
    std::int32_t voie = 0;
    RechercheVoieCamera(static_cast<std::uint32_t>(c.IdCamera), enregistreur, voie);
    // Cameras without both a recorder and a channel number of at least 1 are not offered in the
    // picker.
    if (enregistreur < 1 || voie < 1) continue;
    lignes.push_back(LigneListe(FieldText(c.Libelle), c.IdCamera, voie));
  }
  for (const auto& [id, voie] : Choisit(lignes)) {
    (void)voie;
    if (id < 1) continue;
    // The search covers entries added by earlier turns of this loop, so the same id chosen twice
    // enters the list once.
    bool present = false;
    for (int i = 0; i < NbCamerasListe; ++i)
      present = present || CamerasListe[i] == std::uint32_t(id);
    // Tested before the duplicate check: with 99 entries, even an id that is already listed brings
    // the message and ends the loop.
    if (NbCamerasListe >= kCapaciteCamerasAlarme) {
      LimiteAtteinte();
      break;
    }
    if (present) continue;
    // Slots count from 0 and rows from 1, so the incremented count is also the new row. With 3
    // entries, the id goes to slot 3, the count becomes 4 and row 4 of 5 is drawn.
    CamerasListe[NbCamerasListe++] = static_cast<std::uint32_t>(id);
    GridCameras->setRowCount(NbCamerasListe + 1);
    AfficheLigneCamera(NbCamerasListe, static_cast<std::uint32_t>(id));
  }
  MajEtatSaisie();
}

void TFormEnvoiAlarme::BtnPeriphAjtClick() {
  std::vector<std::string> lignes;
  const int nb = TablePeripheriques.NbPeripheriques < 0
                     ? 0
                     : std::min<int>(TablePeripheriques.NbPeripheriques, kNbMaxPeripheriques);
  for (int p = 0; p < nb; ++p) {
    const TParamPeripherique& d = TablePeripheriques.ParamPeripheriques[p];
    const std::string libelle = FieldText(d.Libelle);
    const int entrees = d.NbEntrees;
    const int nbEntrees = entrees < 0 ? 0 : std::min(entrees, kNbMaxEntreesPeripherique);
    // One line per input, numbered from 1: a device with 2 inputs gives two lines with the same
    // first code and second codes 1 and 2.
    for (int n = 1; n <= nbEntrees; ++n) {
      // The literal is split after the accented letter because the next "e" is a hexadecimal digit
      // and would otherwise be read as part of the \xE9 escape.
      lignes.push_back(LigneListe(Format("%-20s Entr\xE9"
                                         "e %3d",
                                         libelle.c_str(), n),
                                  static_cast<std::int32_t>(d.IdPeripherique), n));
    }
  }
  for (const auto& [id, entree] : Choisit(lignes)) {
    if (id < 1) continue;
    bool present = false;
    for (int i = 0; i < NbEntreesListe; ++i) {
      // An entry is the pair of device and input, so two inputs of one device are not duplicates.
      present = present || (EntreesListe[i].IdPeripherique == std::uint32_t(id) &&
                            EntreesListe[i].NumEntree == entree);
    }
    if (NbEntreesListe >= kCapaciteEntreesAlarme) {
      LimiteAtteinte();
      break;
    }
    if (present) continue;
    EntreesListe[NbEntreesListe++] = TEntreeAlarme{static_cast<std::uint32_t>(id), entree};
    GridPeriphs->setRowCount(NbEntreesListe + 1);
    AfficheLignePeriph(NbEntreesListe, static_cast<std::uint32_t>(id), entree);
  }
  MajEtatSaisie();
}

void TFormEnvoiAlarme::BtnDestAjtClick() {
  std::vector<std::string> lignes;
  const int nb = TableDestinataires.NbDestinataires < 0
                     ? 0
                     : std::min<int>(TableDestinataires.NbDestinataires, kNbMaxDestinataires);
  for (int i = 0; i < nb; ++i) {
    const TParamDestinataire& d = TableDestinataires.ParamDestinataires[i];
    // Recipients need a single code; the 0 fills the second one, which the loop below ignores.
    lignes.push_back(
        LigneListe(FieldText(d.Libelle), static_cast<std::int32_t>(d.IdDestinataire), 0));
  }
  for (const auto& [id, zero] : Choisit(lignes)) {
    (void)zero;
    if (id < 1) continue;
    bool present = false;
    for (int i = 0; i < NbDestinatairesListe; ++i) {
      present = present || DestinatairesListe[i] == std::uint32_t(id);
    }
    if (NbDestinatairesListe >= kCapaciteDestinatairesAlarme) {
      LimiteAtteinte();
      break;
    }
    if (present) continue;
    DestinatairesListe[NbDestinatairesListe++] = static_cast<std::uint32_t>(id);
    GridDestinataires->setRowCount(NbDestinatairesListe + 1);
    AfficheLigneDestinataire(NbDestinatairesListe, static_cast<std::uint32_t>(id));
  }
  MajEtatSaisie();
}

// --- Removing --------------------------------------------------------------------------

void TFormEnvoiAlarme::BtnCamSupprClick() {
  const int r = GridCameras->currentRow();
  // Rules out both the title row (0) and no current row (-1).
  if (r > 0) {
    // Moves the tail down one slot, lowest first so that no value is overwritten before it is
    // copied. With r = 2, slot 2 lands in slot 1, slot 3 in slot 2, and so on.
    for (int i = r; i < kNbMaxCamerasAlarme; ++i) CamerasListe[i - 1] = CamerasListe[i];
    // The shift leaves the last slot's value in place as well as one slot lower; clearing it
    // prevents a double.
    CamerasListe[kNbMaxCamerasAlarme - 1] = 0;
    RemplitGrilleCameras();
  }
  MajEtatSaisie();
}

void TFormEnvoiAlarme::BtnPeriphSupprClick() {
  const int r = GridPeriphs->currentRow();
  if (r > 0) {
    for (int i = r; i < kNbMaxEntreesAlarme; ++i) EntreesListe[i - 1] = EntreesListe[i];
    EntreesListe[kNbMaxEntreesAlarme - 1] = TEntreeAlarme{0, 0};
    // A full refill is needed because the rows below the removed one change number; it also
    // recomputes NbEntreesListe.
    RemplitGrillePeriphs();
  }
  MajEtatSaisie();
}

void TFormEnvoiAlarme::BtnDestSupprClick() {
  const int r = GridDestinataires->currentRow();
  if (r > 0) {
    for (int i = r; i < kNbMaxDestinatairesAlarme; ++i) {
      DestinatairesListe[i - 1] = DestinatairesListe[i];
    }
    // Zero marks a free slot; the add handler likewise refuses ids below 1.
    DestinatairesListe[kNbMaxDestinatairesAlarme - 1] = 0;
    RemplitGrilleDestinataires();
  }
  MajEtatSaisie();
}
