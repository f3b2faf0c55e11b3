/*
 * Builds the settings tree from the shared record tables, then finds, reselects and opens its
 * nodes. Each node has a twin row in a list box, a fixed-width line with its label, property, id
 * and object. A node's number is its place in a walk of the tree, parents before children, and
 * must equal its row in the list, so nodes are appended depth first and both controls are cleared
 * together. Lookups read and split the rows, then reach the tree item by number. A rebuild
 * destroys the items, so a selection is carried across it by column values, not by pointer.
 */
#include "settings/window/tree.h"

#include <sys/types.h>

#include <QListWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cstring>
#include <exception>
#include <numeric>
#include <utility>

#include "platform/process/started.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/records/alarm.h"
#include "suite/records/camera.h"
#include "suite/records/channels.h"
#include "suite/records/device.h"
#include "suite/records/map.h"
#include "suite/records/monitoring.h"
#include "suite/records/recipient.h"
#include "suite/records/record_file.h"
#include "suite/records/recorder.h"
#include "suite/records/telecommande.h"
#include "suite/records/till.h"
#include "suite/records/transmitter.h"
#include "suite/records/user.h"
#include "suite/text_helpers.h"
#include "suite/traces.h"
#include "settings/window/language.h"
#include "settings/window/main_window.h"

using plat::text::FieldText;
using plat::text::Format;

namespace {

// These widths must agree with the 100 and 20 written out in FormateLigneArbre's format, since
// LitColonneTreeView cuts the line at offsets computed from them.
constexpr std::size_t kLargeurLibelle = 100;
constexpr std::size_t kLargeurColonne = 20;

// Label numbers start at 1 while the array starts at 0: L(36) reads Libelles[35]. The number is
// not checked.
const std::string& L(int n) {
  return Libelles[n - 1];
}

std::string Entier(std::uint32_t id) {
  return Format("%u", id);
}

// The count comes from a stored table, so it is held between 0 and the array's capacity; a
// negative or oversized count then cannot send a loop outside the records.
int Borne(std::int32_t nombre, int capacite) {
  return std::clamp<int>(nombre, 0, capacite);
}

// Record order of a table in the tree: the table's own order, or, when the tables are to be
// shown sorted, the store's key order (stable) without moving the records themselves, so an
// open page keeps its record where it is.
std::vector<int> Ordre(const void* base, std::size_t taille, int nombre, TCleTri cle,
                       std::size_t offsetCle, std::size_t tailleCle) {
  // The result holds indices into the table, not records: for labels C, A, B it becomes 1, 2, 0
  // once sorted.
  std::vector<int> ordre(static_cast<std::size_t>(nombre));
  std::iota(ordre.begin(), ordre.end(), 0);
  if (!Dossiers.TriTablesArbre || cle == TCleTri::Aucune) return ordre;
  const auto* blocs = static_cast<const unsigned char*>(base);
  // Address of the key field inside record i, reckoned in bytes because the record type is not
  // known here.
  auto champ = [&](int i) { return blocs + static_cast<std::size_t>(i) * taille + offsetCle; };
  std::stable_sort(ordre.begin(), ordre.end(), [&](int a, int b) {
    if (cle == TCleTri::EntierSigne) {
      // The key is copied out rather than read through a cast pointer, so the field needs no
      // particular alignment.
      std::int32_t va = 0;
      std::int32_t vb = 0;
      std::memcpy(&va, champ(a), sizeof va);
      std::memcpy(&vb, champ(b), sizeof vb);
      return va < vb;
    }
    const auto* ca = reinterpret_cast<const char*>(champ(a));
    const auto* cb = reinterpret_cast<const char*>(champ(b));
    // The length stops at the field's size, so a text that fills its field with no closing zero is
    // not read past its end.
    return plat::text::CompareAsciiFold(std::string_view(ca, strnlen(ca, tailleCle)),
                                        std::string_view(cb, strnlen(cb, tailleCle))) < 0;
  });
  return ordre;
}

// Takes the record size from T and the key's kind, offset and size from the table's type
// description; the offset must therefore belong to the same record layout as T.
template <typename T>
std::vector<int> OrdreTable(const TTypeEnregistrement& type, const T* table, std::int32_t nombre,
                            int capacite) {
  return Ordre(table, sizeof(T), Borne(nombre, capacite), type.Cle, type.OffsetCle, type.TailleCle);
}

// Image of a screen by its layout: 0 to 7 give 45 to 52, 8 to 12 give 65 to 69 (3 gives 48, 8
// gives 65), and any other value gives 27.
int ImageEcran(std::int32_t disposition) {
  if (disposition >= 0 && disposition <= 7) return 45 + disposition;
  if (disposition >= 8 && disposition <= 12) return 57 + disposition;
  return 27;
}

}  // namespace

// --- Rows ------------------------------------------------------------------------------------

std::string FormateLigneSimple(const std::string& libelle) {
  // A label of just "0" is shown as four asterisks; a longer one is cut to 100 bytes so that it
  // cannot run into the property column.
  std::string l = libelle == "0" ? std::string("****") : libelle;
  if (l.size() > kLargeurLibelle) l.resize(kLargeurLibelle);
  return l;
}

std::string FormateLigneArbre(const std::string& libelle, const std::string& propriete,
                              const std::string& id, const std::string& objet) {
  // The columns start at bytes 0, 100, 120 and 140. The format pads short values but does not cut
  // long ones, so a property or id over 20 characters would shift the columns after it.
  const std::string l = FormateLigneSimple(libelle);
  return Format("%-100s%-20s%-20s%-20s", l.c_str(), propriete.c_str(), id.c_str(), objet.c_str());
}

// Reads one column back from a row, without its padding. An unknown column number gives an empty
// text, and an exception is reported and also gives an empty text.
std::string LitColonneTreeView(const std::string& ligne, int n) {
  try {
    std::size_t debut = 0;
    std::size_t largeur = 0;
    switch (n) {
      case kColonneLibelle:
        largeur = kLargeurLibelle;
        break;
      case kColonnePropriete:
      case kColonneId:
      case kColonneObjet:
        debut = kLargeurLibelle + static_cast<std::size_t>(n - 1) * kLargeurColonne;
        largeur = kLargeurColonne;
        break;
      default:
        return {};
    }
    // Rows made by FormateLigneSimple alone, such as the root, end within the label, so their
    // other columns read as empty instead of making substr throw.
    if (ligne.size() <= debut) return {};
    return plat::text::Trim(std::string_view(ligne).substr(debut, largeur));
  } catch (const std::exception& e) {
    SignaleMessage(e.what(), "LitColonneTreeView", 0, false);
    return {};
  }
}

// Splits a command line at blanks outside double quotes. Quotes are dropped and may start or end
// inside a word; there is no escape character, and an unclosed quote runs to the end of the line.
// For example, "my tool" /a "" gives three words: my tool, /a and an empty one.
std::vector<std::string> DecoupeLigneCommande(const std::string& ligne) {
  std::vector<std::string> mots;
  std::string mot;
  bool dansMot = false;
  bool guillemets = false;
  for (const char c : ligne) {
    if (c == '"') {
      guillemets = !guillemets;
      // Marks a word as begun even when nothing stands between the quotes; otherwise an empty
      // quoted argument would be lost.
      dansMot = true;
    } else if (!guillemets && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      if (dansMot) mots.push_back(mot);
      mot.clear();
      dansMot = false;
    } else {
      mot += c;
      dansMot = true;
    }
  }
  // The last word has no blank after it to close it, so it is added here.
  if (dansMot) mots.push_back(mot);
  return mots;
}

// --- Launchers -------------------------------------------------------------------------------

TLanceursArbre LanceursArbreProgramme() {
  // A program that cannot be started is named in a box; the tree goes on.
  return {
      .OuvreAdresse =
          [](const std::string& adresse) { return plat::process::OpenReported(adresse, "Erreur"); },
      .LanceProgramme =
          [](const std::vector<std::string>& argv) {
            // With no program name there is nothing to start: false is returned without a box.
            if (argv.empty()) return false;
            return plat::process::StartReported(argv, "Erreur");
          }};
}

// --- Tree ------------------------------------------------------------------------------------

TArbreReglage::TArbreReglage(QTreeWidget* tree, QListWidget* lignes, QObject* parent,
                             TLanceursArbre lanceurs)
    : QObject(parent), TreeViewRec(tree), ListBoxTreeData(lignes), lanceurs_(std::move(lanceurs)) {
  setObjectName("ArbreReglage");
  TimerArbre = new QTimer(this);
  TimerArbre->setObjectName("TimerArbre");
  // The interval is 50 ms, but the timer is not started here; TimerArbreTimer stops it at its
  // first tick, so each start gives one rebuild.
  TimerArbre->setInterval(50);
  connect(TimerArbre, &QTimer::timeout, this, [this] { TimerArbreTimer(); });
  TreeViewRec->setIndentation(19);
  TreeViewRec->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Sorting by the widget would move items without moving their rows in the list and break the
  // shared numbering. Sorted order is obtained through Ordre, before the nodes are added.
  TreeViewRec->setSortingEnabled(false);
}

// Counts the list's rows, which stand for the tree's nodes one for one.
int TArbreReglage::NbElements() const {
  return ListBoxTreeData->count();
}

// Walks the tree from the top to the nth item. Collapsed branches are walked too, so a number does
// not depend on what is expanded. Null when n is negative or past the end.
QTreeWidgetItem* TArbreReglage::Element(int n) const {
  if (n < 0) return nullptr;
  int i = 0;
  for (QTreeWidgetItemIterator it(TreeViewRec); *it != nullptr; ++it, ++i) {
    if (i == n) return *it;
  }
  return nullptr;
}

// The reverse of Element: the node's number, which is also its row in the list, or -1 for null or
// for an item not in the tree.
int TArbreReglage::IndexAbsolu(const QTreeWidgetItem* noeud) const {
  if (noeud == nullptr) return -1;
  int i = 0;
  for (QTreeWidgetItemIterator it(TreeViewRec); *it != nullptr; ++it, ++i) {
    if (*it == noeud) return i;
  }
  return -1;
}

std::string TArbreReglage::Ligne(int n) const {
  if (n < 0 || n >= ListBoxTreeData->count()) return {};
  return plat::text::FromQString(ListBoxTreeData->item(n)->text());
}

// An n out of range is accepted: Ligne then gives an empty row, and the text fields come out
// empty.
TNoeudArbre TArbreReglage::Noeud(int n) const {
  const std::string ligne = Ligne(n);
  TNoeudArbre r;
  r.Libelle = LitColonneTreeView(ligne, kColonneLibelle);
  r.Propriete = LitColonneTreeView(ligne, kColonnePropriete);
  r.Id = LitColonneTreeView(ligne, kColonneId);
  r.Objet = LitColonneTreeView(ligne, kColonneObjet);
  r.IdEntier = TexteVersEntierDef(r.Id, 0);
  return r;
}

int TArbreReglage::IndexSelection() const {
  return IndexAbsolu(TreeViewRec->currentItem());
}

// Deletes the tree's items, so any item pointer kept from before is invalid afterwards. Both
// controls must be emptied for the numbering to start again from 0.
void TArbreReglage::VideArbre() {
  ListBoxTreeData->clear();
  TreeViewRec->clear();
}

// Adds the node and its row as a pair. The new item must be the last one in tree order, because
// its row always goes to the end of the list. A null parent puts the node at the top level; null
// is returned after a reported exception.
QTreeWidgetItem* TArbreReglage::AjouteBranche(QTreeWidgetItem* parent, const std::string& ligne) {
  try {
    auto* noeud = new QTreeWidgetItem;
    noeud->setText(0, plat::text::ToQString(plat::text::Trim(std::string_view(ligne).substr(
                          0, std::min(ligne.size(), kLargeurLibelle)))));
    if (parent != nullptr) {
      parent->addChild(noeud);
    } else {
      TreeViewRec->addTopLevelItem(noeud);
    }
    ListBoxTreeData->addItem(plat::text::ToQString(ligne));
    // LigneNoeudClique asks for one selection by full row text. It is emptied at the first match,
    // so a later identical row is not selected as well, and the row is already in the list when
    // the selection changes.
    if (!LigneNoeudClique.empty() && ligne == LigneNoeudClique) {
      LigneNoeudClique.clear();
      TreeViewRec->setCurrentItem(noeud);
    }
    return noeud;
  } catch (const std::exception& e) {
    SignaleMessage(e.what(), "AjouteBranche", 0, false);
    return nullptr;
  }
}

void TArbreReglage::AjouteNoeud(QTreeWidgetItem*& noeud, QTreeWidgetItem* parent,
                                const std::string& ligne, int image) {
  noeud = AjouteBranche(parent, ligne);
  // Only the image number is stored on the item, under kRoleImageArbre; no icon is set here.
  if (noeud != nullptr) noeud->setData(0, kRoleImageArbre, image);
}

// Rebuilds everything from the tables in memory. With n above 0 that node is selected at the end;
// with 0 the selection is left to the caller. The order of the calls below fixes the node numbers,
// and each folder's children must be added before the next folder.
void TArbreReglage::ConstruitArbre(int n) {
  // Stays false until the last line, so a handler that runs while nodes are being added can tell
  // that the tree is incomplete.
  ArbreConstruit = false;
  VideArbre();
  QTreeWidgetItem* racine = nullptr;
  QTreeWidgetItem* dossier = nullptr;
  QTreeWidgetItem* noeud = nullptr;
  QTreeWidgetItem* sous = nullptr;
  auto ligne = [](const std::string& libelle, const char* propriete, const std::string& id,
                  const char* objet) { return FormateLigneArbre(libelle, propriete, id, objet); };

  // 1. Root.
  AjouteNoeud(racine, nullptr, FormateLigneSimple(L(36)), 1);

  // 2-3. Users.
  AjouteNoeud(dossier, racine, ligne(L(85), "UTILISATEUR", "0", "ROOT"), 28);
  for (int i : OrdreTable(TableUtilisateurs.TypeUtilisateurs, TableUtilisateurs.ParamUtilisateurs,
                          TableUtilisateurs.NbUtilisateurs, kNbMaxUtilisateurs)) {
    const TParamUtilisateur& u = TableUtilisateurs.ParamUtilisateurs[i];
    AjouteNoeud(noeud, dossier,
                ligne(FieldText(u.Login), "UTILISATEUR", Entier(u.IdUtilisateur), "SETUP"),
                u.Administrer != 0 ? 4 : 30);
  }

  // 4-7. Recorders (stored order).
  AjouteNoeud(dossier, racine, ligne(L(3), "RECORDER", "0", "ROOT"), 1);
  if (racine != nullptr) racine->setExpanded(true);
  for (int i = 0; i < Borne(TableEnregistreurs.NbEnregistreurs, kNbMaxEnregistreurs); ++i) {
    const TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[i];
    const std::string id = Entier(e.IdEnregistreur);
    // The three rows of a recorder are siblings under the folder and share property and id; only
    // the object column tells them apart.
    AjouteNoeud(noeud, dossier, ligne(FieldText(e.Libelle), "RECORDER", id, "SETUP"), 1);
    AjouteNoeud(noeud, dossier, ligne(L(54), "RECORDER", id, "STOCKAGE"), 16);
    AjouteNoeud(noeud, dossier, ligne(L(25), "RECORDER", id, "VOIES"), 42);
  }

  // 8-11. Tools and links.
  AjouteNoeud(dossier, racine, FormateLigneSimple(L(5)), 18);
  AjouteNoeud(noeud, dossier, ligne(L(162), "FERIE", "0", "SETUP"), 12);
  AjouteNoeud(noeud, dossier, ligne(L(277), "LIENS", "0", "NAVIGATEUR"), 36);
  for (int k = 1; k <= Borne(Dossiers.NbCommandesShell, kNbMaxCommandesShell); ++k) {
    const TCommandeShell& c = Dossiers.CommandesShell[k - 1];
    // An empty command gets no node but keeps its number: if entry 2 is empty, the third still
    // becomes SHELL03, which OuvreLien relies on to find the command again.
    if (c.Commande.empty()) continue;
    AjouteNoeud(noeud, dossier, ligne(c.Libelle, "LIENS", "0", Format("SHELL%02d", k).c_str()), 37);
  }

  // 12-23. Cameras.
  QTreeWidgetItem* cameras = nullptr;
  AjouteNoeud(cameras, racine, ligne(L(17), "CAMERA", "0", "ROOT"), 2);
  for (int i : OrdreTable(TableCameras.TypeCameras, TableCameras.ParamCameras,
                          TableCameras.NbCameras, kNbMaxCameras)) {
    const TParamCamera& c = TableCameras.ParamCameras[i];
    const std::string id = Entier(c.IdCamera);
    std::uint32_t idEnregistreur = 0;
    std::int32_t voie = 0;
    // Both values start at 0, so a camera for which no recorder and channel are filled in gets
    // image 64 instead of 20.
    RechercheVoieCamera(c.IdCamera, idEnregistreur, voie);
    QTreeWidgetItem* camera = nullptr;
    AjouteNoeud(camera, cameras, ligne(FieldText(c.Libelle), "CAMERA", id, "CAMERA"),
                idEnregistreur > 0 && voie > 0 ? 20 : 64);
    // Done once a camera has been added, so the folder is not expanded when there are none.
    if (cameras != nullptr) cameras->setExpanded(true);
    AjouteNoeud(noeud, camera, ligne(L(2), "CAMERA", id, "SETUP"), 62);
    AjouteNoeud(noeud, camera, ligne(L(4), "CAMERA", id, "SENSOR"), 21);
    AjouteNoeud(noeud, camera, ligne(L(281), "CAMERA", id, "CIRCULATION"), 39);
    AjouteNoeud(noeud, camera, ligne(L(279), "CAMERA", id, "OBJET"), 40);
    if (c.Ptz != 0) AjouteNoeud(noeud, camera, ligne(L(280), "CAMERA", id, "TRACKING"), 41);
    AjouteNoeud(noeud, camera, ligne(L(200), "CAMERA", id, "PLANNING"), 9);
    if (c.Ptz != 0) {
      QTreeWidgetItem* rondes = nullptr;
      AjouteNoeud(rondes, camera, ligne(L(100), "CAMERA", id, "RONDE"), 8);
      // Four rounds per movable camera. The id column holds the camera's id, a tab and the round's
      // index from 0, while the label counts from 1: the third round of camera 12 has id 12, tab,
      // 2 and a label ending in 3.
      for (int t = 0; t < 4; ++t) {
        AjouteNoeud(sous, rondes,
                    ligne(L(232) + " " + std::to_string(t + 1), "CAMERA",
                          id + "\t" + std::to_string(t), "PRESET"),
                    25);
      }
      AjouteNoeud(noeud, camera, ligne(L(188), "CAMERA", id, "PLANNING_PTZ"), 12);
    }
    AjouteNoeud(noeud, camera, ligne(L(131), "CAMERA", id, "RACCOURCI"), 28);
  }

  // 24-27. Devices and scheduled outputs.
  AjouteNoeud(dossier, racine, ligne(L(284), "PERIPHERIQUE", "", "ROOT"), 61);
  for (int i :
       OrdreTable(TablePeripheriques.TypePeripheriques, TablePeripheriques.ParamPeripheriques,
                  TablePeripheriques.NbPeripheriques, kNbMaxPeripheriques)) {
    const TParamPeripherique& p = TablePeripheriques.ParamPeripheriques[i];
    AjouteNoeud(noeud, dossier,
                ligne(FieldText(p.Libelle), "PERIPHERIQUE", Entier(p.IdPeripherique), "SETUP"), 43);
  }
  AjouteNoeud(dossier, racine, ligne(L(213), "TELECOMMANDE", "", "ROOT"), 61);
  for (int i :
       OrdreTable(TableTelecommandes.TypeTelecommandes, TableTelecommandes.ParamTelecommandes,
                  TableTelecommandes.NbTelecommandes, kNbMaxTelecommandes)) {
    const TParamTelecommande& t = TableTelecommandes.ParamTelecommandes[i];
    AjouteNoeud(noeud, dossier,
                ligne(FieldText(t.Libelle), "TELECOMMANDE", Entier(t.IdTelecommande), "SETUP"), 43);
  }

  // 28-33. Alarm transmission, recipients and rules.
  QTreeWidgetItem* alarmes = nullptr;
  AjouteNoeud(alarmes, racine, ligne(L(56), "ENVOIALARME", "0", "ROOT"), 35);
  for (int i = 0; i < Borne(TableTransmetteurs.NbTransmetteurs, kNbMaxTransmetteurs); ++i) {
    // Every transmitter gets the same row, with id 1 whatever the record, so a search by columns
    // finds the first one.
    AjouteNoeud(noeud, alarmes, ligne(L(18), "ENVOIALARME", "1", "TRANSMETTEUR"), 57);
  }
  // The recipients and the rules are folders inside the alarm folder. The plural objects
  // DESTINATAIRES and ACTIONS mark the folders, the singular ones their entries.
  AjouteNoeud(dossier, alarmes, ligne(L(285), "ENVOIALARME", "0", "DESTINATAIRES"), 56);
  for (int i :
       OrdreTable(TableDestinataires.TypeDestinataires, TableDestinataires.ParamDestinataires,
                  TableDestinataires.NbDestinataires, kNbMaxDestinataires)) {
    const TParamDestinataire& d = TableDestinataires.ParamDestinataires[i];
    AjouteNoeud(
        noeud, dossier,
        ligne(FieldText(d.Libelle), "ENVOIALARME", Entier(d.IdDestinataire), "DESTINATAIRE"), 6);
  }
  AjouteNoeud(dossier, alarmes, ligne(L(313), "ENVOIALARME", "0", "ACTIONS"), 63);
  for (int i : OrdreTable(TableAlarmes.TypeAlarmes, TableAlarmes.ParamAlarmes,
                          TableAlarmes.NbAlarmes, kNbMaxAlarmes)) {
    const TParamAlarme& a = TableAlarmes.ParamAlarmes[i];
    AjouteNoeud(noeud, dossier,
                ligne(FieldText(a.Libelle), "ENVOIALARME", Entier(a.IdAlarme), "ACTION"), 58);
  }

  // 34-35. Maps.
  AjouteNoeud(dossier, racine, ligne(L(283), "PLAN", "0", "ROOT"), 60);
  for (int i :
       OrdreTable(TablePlans.TypePlans, TablePlans.ParamPlans, TablePlans.NbPlans, kNbMaxPlans)) {
    const TParamPlan& p = TablePlans.ParamPlans[i];
    AjouteNoeud(noeud, dossier, ligne(FieldText(p.Libelle), "PLAN", Entier(p.IdPlan), "SETUP"), 59);
  }

  // 36-37. Monitoring screens.
  AjouteNoeud(dossier, racine, ligne(L(61), "MONITORING", "1", "ROOT"), 26);
  for (int m = 0; m < Borne(TableMonitorings.NbMonitorings, kNbMaxMonitorings); ++m) {
    const TParamMonitoring& r = TableMonitorings.ParamMonitorings[m];
    // Screens are sorted within their own monitoring record, by label, and only when the tables
    // are to be shown sorted. The key is spelled out here rather than taken from a table's type
    // description.
    for (int e :
         Ordre(r.Ecrans, sizeof(TParamEcran), Borne(r.NbEcrans, kNbMaxEcrans), TCleTri::Libelle,
               offsetof(TParamEcran, Libelle), sizeof(TParamEcran::Libelle))) {
      const TParamEcran& ecran = r.Ecrans[e];
      // The id joins the monitoring's id and the screen's id with a tab, so a screen is identified
      // together with the record that holds it.
      AjouteNoeud(noeud, dossier,
                  ligne(FieldText(ecran.Libelle), "MONITORING",
                        Entier(r.IdMonitoring) + "\t" + Entier(ecran.IdEcran), "ECRAN"),
                  ImageEcran(ecran.Disposition));
    }
  }

  // 38-43. Cash registers, access controls, measuring points.
  AjouteNoeud(dossier, racine, ligne(L(351), "CAISSE", "", "ROOT"), 61);
  for (int i : OrdreTable(TableCaisses.TypeCaisses, TableCaisses.ParamCaisses,
                          TableCaisses.NbCaisses, kNbMaxCaisses)) {
    const TParamCaisse& c = TableCaisses.ParamCaisses[i];
    AjouteNoeud(noeud, dossier, ligne(FieldText(c.Libelle), "CAISSE", Entier(c.IdCaisse), "SETUP"),
                43);
  }
  AjouteNoeud(dossier, racine, ligne(L(156), "ACCES", "", "ROOT"), 69);
  for (int i :
       OrdreTable(TableAcces.TypeAcces, TableAcces.ParamAcces, TableAcces.NbAcces, kNbMaxAcces)) {
    const TParamAcces& a = TableAcces.ParamAcces[i];
    AjouteNoeud(noeud, dossier, ligne(FieldText(a.Libelle), "ACCES", Entier(a.IdAcces), "SETUP"),
                6);
  }
  AjouteNoeud(dossier, racine, ligne("Points de mesures", "MESURES", "", "ROOT"), 69);
  for (int i : OrdreTable(TableMesures.TypeMesures, TableMesures.ParamMesures,
                          TableMesures.NbMesures, kNbMaxMesures)) {
    const TParamMesures& p = TableMesures.ParamMesures[i];
    AjouteNoeud(noeud, dossier,
                ligne(FieldText(p.Libelle), "MESURES", Entier(p.IdMesures), "SETUP"), 38);
  }

  // This selection happens while ArbreConstruit is still false, whereas ReconstruitArbre selects
  // after it has become true; handlers that test the flag see the two differently.
  if (n > 0) SelectionneNoeud(n);
  ArbreConstruit = true;
}

// Makes node n current and visible. A number out of range, including the -1 of a failed search,
// falls back to the root; an empty tree is left alone.
void TArbreReglage::SelectionneNoeud(int n) {
  QTreeWidgetItem* noeud = n >= 0 && n < NbElements() ? Element(n) : nullptr;
  if (noeud == nullptr) noeud = Element(0);
  if (noeud == nullptr) return;
  // Skipped when the node is already current and selected, so the selection is not set again for
  // nothing.
  if (TreeViewRec->currentItem() != noeud || !noeud->isSelected()) {
    TreeViewRec->setCurrentItem(noeud);
  }
  bool visible = true;
  // A node can be seen only if all its ancestors are expanded; a single collapsed one is enough to
  // require the expansion below.
  for (QTreeWidgetItem* p = noeud->parent(); p != nullptr; p = p->parent()) {
    visible = visible && p->isExpanded();
  }
  if (visible) return;
  for (QTreeWidgetItem* p = noeud->parent(); p != nullptr; p = p->parent()) p->setExpanded(true);
  TreeViewRec->scrollToItem(noeud);
  TreeViewRec->setCurrentItem(noeud);
}

// Returns the first row whose property, object and numeric id match, or -1. An empty objet stands
// for ROOT, the object of the main folders.
int TArbreReglage::ChercheNoeud(const std::string& propriete, std::int32_t id,
                                std::string objet) const {
  if (objet.empty()) objet = "ROOT";
  for (int i = 0; i < NbElements(); ++i) {
    const std::string l = Ligne(i);
    if (LitColonneTreeView(l, kColonnePropriete) == propriete &&
        LitColonneTreeView(l, kColonneObjet) == objet &&
        TexteVersEntierDef(LitColonneTreeView(l, kColonneId), 0) == id) {
      return i;
    }
  }
  return -1;
}

// Like ChercheNoeud, but the id is compared as text. This is the search for ids in two parts, such
// as a round or a screen, and it tells an empty id from "0".
int TArbreReglage::ChercheNoeudPropriete(const std::string& propriete, const std::string& id,
                                         std::string objet) const {
  if (objet.empty()) objet = "ROOT";
  for (int i = 0; i < NbElements(); ++i) {
    const std::string l = Ligne(i);
    if (LitColonneTreeView(l, kColonnePropriete) == propriete &&
        LitColonneTreeView(l, kColonneObjet) == objet && LitColonneTreeView(l, kColonneId) == id) {
      return i;
    }
  }
  return -1;
}

// For use after a record has changed: the number is looked up only once the tree is rebuilt, since
// added, removed or re-sorted records shift the nodes. If the record is gone, the root is
// selected.
void TArbreReglage::ReconstruitArbre(const std::string& propriete, std::int32_t id,
                                     const std::string& objet) {
  ConstruitArbre(0);
  SelectionneNoeud(ChercheNoeud(propriete, id, objet));
}

void TArbreReglage::ReconstruitArbrePropriete(const std::string& propriete, const std::string& id,
                                              const std::string& objet) {
  ConstruitArbre(0);
  SelectionneNoeud(ChercheNoeudPropriete(propriete, id, objet));
}

void TArbreReglage::TimerArbreTimer() {
  // The timer repeats by default; stopping it first limits each start to one rebuild.
  TimerArbre->stop();
  // Read before the rebuild, which empties the list. The values come from the list's current row,
  // not from the tree's current item.
  const TNoeudArbre courant = Noeud(ListBoxTreeData->currentRow());
  ConstruitArbre(0);
  // The tree is already rebuilt here; a row lacking any of the three columns cannot be identified,
  // so nothing is reselected.
  if (courant.Propriete.empty() || courant.Id.empty() || courant.Objet.empty()) return;
  const int n = ChercheNoeudPropriete(courant.Propriete, courant.Id, courant.Objet);
  // The label takes no part in the search, so a renamed record is found again. Unlike in
  // ReconstruitArbre, a node that has gone does not bring the selection back to the root.
  if (n >= 0) SelectionneNoeud(n);
}

// Runs the action at once and reports an exception instead of letting it out. The action's own
// result is dropped: true tells the caller that the node was handled, not that something was
// started.
bool TArbreReglage::LanceAction(const std::function<bool()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    SignaleMessage(e.what(), "Erreur", 0, false);
  }
  return true;
}

// False means that the node is not a link and the caller may treat it otherwise. The LIENS
// property covers both the browser node and the shell commands.
bool TArbreReglage::OuvreLien(QTreeWidgetItem* noeud) {
  const int index = IndexAbsolu(noeud);
  if (index < 0) return false;
  const TNoeudArbre n = Noeud(index);
  if (n.Propriete != "LIENS") return false;
  return LanceAction([&] {
    if (n.Objet == "NAVIGATEUR") {
      // The browser opens on an empty page.
      lanceurs_.OuvreAdresse("about:blank");
    }
    if (n.Objet.compare(0, 5, "SHELL") == 0) {
      // Only the clicked command runs (SHELL01 is entry 0), split into words without a shell.
      const int k = TexteVersEntierDef(
          n.Objet.size() >= 2 ? n.Objet.substr(n.Objet.size() - 2) : std::string(), 0);
      // The number is checked again because the settings may have changed since the tree was
      // built. The 0 used when no number can be read is refused too; SHELL07 gives 7 and reads
      // entry 6.
      if (k >= 1 && k <= Borne(Dossiers.NbCommandesShell, kNbMaxCommandesShell)) {
        const std::vector<std::string> argv =
            DecoupeLigneCommande(Dossiers.CommandesShell[k - 1].Commande);
        // A command made only of blanks yields no words and starts nothing.
        if (!argv.empty()) lanceurs_.LanceProgramme(argv);
      }
    }
    return true;
  });
}

// Handles only a camera's RACCOURCI node, returning false for the others. Once the node is
// recognised the result is true, even if the camera no longer exists or has no address.
bool TArbreReglage::OuvrePageCamera(QTreeWidgetItem* noeud) {
  const int index = IndexAbsolu(noeud);
  if (index < 0) return false;
  const TNoeudArbre n = Noeud(index);
  if (n.Propriete != "CAMERA" || n.Objet != "RACCOURCI") return false;
  return LanceAction([&] {
    if (n.IdEntier <= 0) return true;
    // The record is looked up by id, since a node's place in a sorted tree says nothing about the
    // record's index in the table.
    const int i = IndexCamera(static_cast<std::uint32_t>(n.IdEntier));
    if (i < 0) return true;
    const TParamCamera& c = TableCameras.ParamCameras[i];
    const std::string adresse = FieldText(c.AdresseIp);
    if (adresse.empty()) return true;
    std::string url = "http://" + adresse;
    // Port 80 is the default for http and is left out; 8080, for example, is added as ":8080".
    if (c.PortHttp != 80) url += ":" + std::to_string(c.PortHttp);
    lanceurs_.OuvreAdresse(url);
    return true;
  });
}

// Gives the window's single tree object, created at the first call and owned by the window as its
// Qt parent. The new object is not filled: ConstruitArbre must still be called.
TArbreReglage* ArbreReglage(TFormReglage* fenetre) {
  if (fenetre == nullptr) return nullptr;
  // The search relies on the object name set in the constructor; if the two names differed, each
  // call would create another object with its own timer.
  auto* arbre = fenetre->findChild<TArbreReglage*>("ArbreReglage", Qt::FindDirectChildrenOnly);
  if (arbre == nullptr) {
    TModulesReglage& m = fenetre->Modules();
    // The launchers are taken from the window's modules only at creation; later calls return the
    // existing object without reading them again.
    arbre = new TArbreReglage(fenetre->TreeViewRec, fenetre->ListBoxTreeData, fenetre,
                              {.OuvreAdresse = m.OuvreAdresse, .LanceProgramme = m.LanceProgramme});
  }
  return arbre;
}
