/*
 * Adds, deletes and duplicates the configuration's objects in the in-memory tables, then rebuilds
 * the tree on a fitting row. Ten kinds share Ajoute and Supprime, which take what differs from a
 * row of the Genre table; screens, which live inside a monitoring site, and camera duplication
 * have their own routines. A command validates the open pages first, then checks restricted mode,
 * capacity and selection before it changes a table. Deleting closes the gap in the table and
 * clears the ids that pointed to the object, through the NettoieReferences functions. Changes are
 * flagged in ConfigModifiee; nothing here writes the tables to disk.
 */
#include "settings/window/objects.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <string>

#include "platform/dialogs/messagebox.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/deferred_actions.h"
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
#include "suite/records/user.h"
#include "suite/text_helpers.h"
#include "suite/traces.h"
#include "settings/window/language.h"
#include "settings/window/main_window.h"
#include "settings/window/page_dispatcher.h"
#include "settings/window/program_state.h"
#include "settings/window/small_dialogs.h"
#include "settings/window/tree.h"

using plat::dialogs::IDYES;
using plat::dialogs::MB_ICONEXCLAMATION;
using plat::dialogs::MB_ICONQUESTION;
using plat::dialogs::MB_OK;
using plat::dialogs::MB_YESNO;
using plat::text::FieldText;
using plat::text::Format;

namespace {

// Numbers start at 1: L(282) reads Libelles[281].
const std::string& L(int n) {
  return Libelles[n - 1];
}
// Numbered from 1 as well: M(13) reads Messages[12].
const std::string& M(int n) {
  return Messages[n - 1];
}

std::string OperationInterdite() {
  return MessageOuFrancais(118, "Op\xE9ration interdite");
}
std::string AdministrationDistance() {
  return MessageOuFrancais(119, "Administration \xE0 distance");
}
// Ends with a line break because Supprime appends the labels of the linked devices, one per line.
std::string CameraLiee() {
  return MessageOuFrancais(115,
                           "La cam\xE9ra est li\xE9"
                           "e \xE0 un ou plusieurs p\xE9riph\xE9riques") +
         "\r\n" +
         MessageOuFrancais(
             116, "Pour supprimer la cam\xE9ra supprimez d'abord ces p\xE9riph\xE9riques:") +
         "\r\n";
}

int Boite(const std::string& texte, const std::string& titre, unsigned flags) {
  return plat::dialogs::ShowMessage(texte, titre, flags);
}

// Only Yes counts as agreement; another result of the box is a refusal.
bool Confirme(const std::string& texte) {
  return Boite(texte, M(8), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// What differs from one object kind to the next.
struct TGenre {
  TGenreObjet Genre;
  // Gives the generic code the table's address, record size, capacity and a pointer to its count.
  TTypeEnregistrement* Type;
  const char* Propriete;  // Propriete of the kind's rows
  const char* Objet;      // Objet of an object's row
  bool TestSurObjet;      // the kind test of a deletion reads Objet (recipients, rules)
  // Fills the given place, the current count when called from Ajoute, and returns the new object's
  // id.
  std::int32_t (*Init)(int place);
  void (*Tri)();
  // Place of an id in the table; Supprime takes a negative result as not found.
  int (*Index)(std::uint32_t id);
  // The refusal box's text in the current language.
  std::string (*TexteRefus)();
  const char* NomAjout;  // caption of a reported exception
  const char* NomSuppr;
  // Clears the ids other tables hold for the object; null for the kinds that need no such pass.
  void (*Nettoie)(std::uint32_t id);
};

// The enumerator's value is the row index, so the rows must stay in the order of TGenreObjet.
// Ecran has no row and must not be passed here. The rows hold addresses of the live tables, not
// copies, and the refusal texts are functions so that they are looked up when the box is shown.
const TGenre& Genre(TGenreObjet g) {
  static const TGenre genres[] = {
      {TGenreObjet::Utilisateur, &TableUtilisateurs.TypeUtilisateurs, "UTILISATEUR", "SETUP", false,
       InitNouvelUtilisateur, TriUtilisateurs, IndexUtilisateur, [] { return M(75); },
       "AjouteUtilisateur", "SupprimeUtilisateur", nullptr},
      {TGenreObjet::Camera, &TableCameras.TypeCameras, "CAMERA", "SETUP", false, InitNouvelleCamera,
       TriCameras, IndexCamera, [] { return M(73); }, "AjouteCamera", "SupprimeCamera",
       NettoieReferencesCamera},
      {TGenreObjet::Plan, &TablePlans.TypePlans, "PLAN", "SETUP", false, InitNouveauPlan, TriPlans,
       IndexPlan, [] { return M(76); }, "AjoutePlan", "SupprimePlan", NettoieReferencesPlan},
      {TGenreObjet::Peripherique, &TablePeripheriques.TypePeripheriques, "PERIPHERIQUE", "SETUP",
       false, InitNouveauPeripherique, TriPeripheriques, IndexPeripherique, [] { return M(77); },
       "AjoutePeripherique", "SupprimePeripherique", NettoieReferencesPeripherique},
      {TGenreObjet::Telecommande, &TableTelecommandes.TypeTelecommandes, "TELECOMMANDE", "SETUP",
       false, InitNouvelleTelecommande, TriTelecommandes, IndexTelecommande,
       [] { return MessageOuFrancais(109, "S\xE9lectionnez d'abord le planning de sorties"); },
       "AjouteTelecommande", "SupprimeTelecommande", nullptr},
      {TGenreObjet::Destinataire, &TableDestinataires.TypeDestinataires, "ENVOIALARME",
       "DESTINATAIRE", true, InitNouveauDestinataire, TriDestinataires, IndexDestinataire,
       [] { return M(78); }, "AjouteDestinataire", "SupprimeDestinataire",
       NettoieReferencesDestinataire},
      {TGenreObjet::Alarme, &TableAlarmes.TypeAlarmes, "ENVOIALARME", "ACTION", true,
       InitNouvelleAlarme, TriAlarmes, IndexAlarme, [] { return M(79); }, "AjouteAlarme",
       "SupprimeAlarme", nullptr},
      {TGenreObjet::Caisse, &TableCaisses.TypeCaisses, "CAISSE", "SETUP", false, InitNouvelleCaisse,
       TriCaisses, IndexCaisse,
       [] { return MessageOuFrancais(110, "S\xE9lectionnez d'abord une caisse"); }, "AjouteCaisse",
       "SupprimeCaisses", nullptr},
      {TGenreObjet::Acces, &TableAcces.TypeAcces, "ACCES", "SETUP", false, InitNouvelAcces,
       TriAcces, IndexAcces,
       [] { return MessageOuFrancais(111, "S\xE9lectionnez d'abord un contr\xF4le d'acc\xE8s"); },
       "AjouteAcces", "SupprimeAcces", nullptr},
      {TGenreObjet::Mesures, &TableMesures.TypeMesures, "MESURES", "SETUP", false,
       InitNouvellesMesures, TriMesures, IndexMesures,
       [] { return MessageOuFrancais(112, "S\xE9lectionnez d'abord un point de mesures"); },
       "AjouteMesures", "SupprimeMesures", nullptr},
  };
  return genres[static_cast<int>(g)];
}

// A reference to the table's own count, so that incrementing or assigning the result changes the
// table.
std::int32_t& Nombre(const TGenre& g) {
  return *g.Type->Nombre;
}

void Avant(TFormReglage* f, const char* routine) {
  if (f->Modules().AvantModification) f->Modules().AvantModification(routine);
}

// Every command starts here: the open pages are validated, then restricted mode refuses.
bool Ouverture(TFormReglage* f) {
  // Ajoute makes these two tests itself instead of calling this function, because for scheduled
  // outputs the full-table test has to fall between them.
  if (!f->ValideFormulaires()) return false;
  if (EtatProgramme.ModeLimitee) {
    Boite(OperationInterdite(), AdministrationDistance(), MB_OK);
    return false;
  }
  return true;
}

// Places first..capacite-2 take the next place's content and the last place is cleared.
void RetirePlace(void* base, std::size_t taille, int capacite, int place) {
  // The count is left to the caller. With a capacity of 4 and place 1, places 2 and 3 move to 1
  // and 2 and place 3 is zeroed. For the last place the move has length 0 and only the clearing
  // remains.
  if (place < 0 || place >= capacite) return;
  auto* octets = static_cast<unsigned char*>(base);
  // Source and destination overlap, which memmove allows and memcpy does not. The records are
  // moved as raw bytes, so they must stay plain data without pointers to themselves or owned
  // memory.
  std::memmove(octets + static_cast<std::size_t>(place) * taille,
               octets + static_cast<std::size_t>(place + 1) * taille,
               static_cast<std::size_t>(capacite - place - 1) * taille);
  std::memset(octets + static_cast<std::size_t>(capacite - 1) * taille, 0, taille);
}

// Copies the bytes because an id in a packed record may lie at an address a 32-bit read does not
// accept.
std::uint32_t Lit32(const unsigned char* p) {
  std::uint32_t v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Removes from a list every place whose id (at offsetId of the place) is id and, when
// offsetGenre is given, whose kind byte is genre; all places of the capacity are examined,
// whatever the count says. Returns the count, lowered by one per removal, not below 0.
std::int32_t RetireDeListe(void* base, std::size_t taille, int capacite, std::int32_t nombre,
                           std::size_t offsetId, std::uint32_t id, std::ptrdiff_t offsetGenre = -1,
                           std::uint8_t genre = 0) {
  // Id 0 is what a cleared place holds. Without this return the loop below would never end: each
  // removal puts another zero place at the end, which would match again.
  if (id == 0) return nombre;
  auto* octets = static_cast<unsigned char*>(base);
  int k = 0;
  while (k < capacite) {
    const unsigned char* place = octets + static_cast<std::size_t>(k) * taille;
    // The kind byte separates ids of different tables that share one field: a plan's button may
    // carry the same number for a camera or for another plan.
    const bool meme = Lit32(place + offsetId) == id &&
                      (offsetGenre < 0 || place[static_cast<std::size_t>(offsetGenre)] == genre);
    if (!meme) {
      ++k;
      continue;
    }
    // Removing 7 from {7, 5, 7, 0} with a count of 3: place 0 goes, leaving {5, 7, 0, 0} and 2; 5
    // is kept; place 1 goes, leaving {5, 0, 0, 0} and 1, which is returned.
    RetirePlace(base, taille, capacite, k);
    if (nombre > 0) --nombre;
    // The next place has moved into k: it is examined in its turn.
  }
  return nombre;
}

// The same for a list of 32-bit ids at offsetListe of a packed record (never bound to a
// reference: the ids may lie at odd offsets).
template <typename R>
std::int32_t RetireIds(R& record, std::size_t offsetListe, int capacite, std::int32_t nombre,
                       std::uint32_t id) {
  // Each place is the id itself, hence the size of 32 bits and the id offset of 0.
  return RetireDeListe(reinterpret_cast<unsigned char*>(&record) + offsetListe,
                       sizeof(std::uint32_t), capacite, nombre, 0, id);
}

// Keeps a count read from a record usable as a loop bound or place: -3 becomes 0, and a count
// above the capacity becomes the capacity.
int Borne(std::int32_t n, int capacite) {
  return std::clamp<int>(n, 0, capacite);
}

// First number of a row's Id (a screen or tour row holds two, separated by a tab).
std::int32_t IdDeLigne(const std::string& id) {
  // "12", a tab and "3" gives 12, the site of screen 3.
  return TexteVersEntier(ExtraitChamp(id, "\t", 1));
}

// The selected item's row and its absolute index (-1 and empty columns when none).
struct TSelection {
  int Index = -1;
  TNoeudArbre Noeud;
  std::int32_t Id = 0;
};

// With nothing selected the id stays 0, which the commands refuse through their test for an id
// above 0.
TSelection Selection(TFormReglage* f) {
  TArbreReglage* arbre = ArbreReglage(f);
  TSelection s;
  s.Index = arbre->IndexSelection();
  if (s.Index >= 0) {
    s.Noeud = arbre->Noeud(s.Index);
    s.Id = IdDeLigne(s.Noeud.Id);
  }
  return s;
}

// Rebuilds the tree on the item now at the deleted object's position, or the one before it
// when that position was the last item of the kind.
void Reselectionne(TFormReglage* f, TGenreObjet genre, int sel) {
  // The tree still shows the rows from before the deletion. With cameras on rows 5 to 7, deleting
  // row 6 keeps 6, where the former row 7 arrives; deleting row 7 gives 6.
  const int dernier = DernierNoeud(f, genre);
  if (dernier <= sel) sel = dernier - 1;
  // Reached when no row of the kind was found or the position was the very first: the tree is then
  // rebuilt on row 0.
  if (sel < 0) sel = 0;
  f->ConstruitArbre(sel);
}

// Creates an object at the end of its table and selects it in the tree. Refusals show a box and
// leave the table and ConfigModifiee as they were.
void Ajoute(TFormReglage* f, TGenreObjet genre) {
  const TGenre& g = Genre(genre);
  if (!f->ValideFormulaires()) return;
  // A full table of scheduled outputs is reported even in restricted mode.
  const bool pleinAvant = genre == TGenreObjet::Telecommande;
  if (pleinAvant && Nombre(g) >= g.Type->Capacite) {
    Boite(M(13), M(18), MB_OK);
    return;
  }
  if (EtatProgramme.ModeLimitee) {
    Boite(OperationInterdite(), AdministrationDistance(), MB_OK);
    return;
  }
  if (!pleinAvant && Nombre(g) >= g.Type->Capacite) {
    Boite(M(13), M(18), MB_OK);
    return;
  }
  try {
    Avant(f, g.NomAjout);
    // Init fills the first free place while the count does not yet include it; an exception there
    // leaves the count unchanged.
    const std::int32_t id = g.Init(Nombre(g));
    ++Nombre(g);
    if (genre == TGenreObjet::Camera) AjouteCameraDroitsAdministrateurs(id);
    // Sorting may move the new record, so from here on it is known by its id and no longer by its
    // place.
    g.Tri();
    ArbreReglage(f)->ReconstruitArbre(g.Propriete, id, g.Objet);
  } catch (const std::exception& e) {
    SignaleMessage(e.what(), g.NomAjout, 0, false);
  }
  // Set after a reported exception too, since the record may already have been counted when it was
  // thrown.
  ConfigModifiee = true;
}

// No other user than the one at place i holds the Administrer right.
bool SeulAdministrateur(int i) {
  // The user at place i is not tested: the answer concerns the others, whatever that user's own
  // right is.
  for (int k = 0; k < Borne(TableUtilisateurs.NbUtilisateurs, kNbMaxUtilisateurs); ++k) {
    if (k != i && TableUtilisateurs.ParamUtilisateurs[k].Administrer != 0) return false;
  }
  return true;
}

// Stops the preview before the camera's record goes.
void StoppeApercu(TFormReglage* f, std::int32_t idCamera) {
  f->DeconnecteCamera(idCamera);
}

void SupprimeFichierImage(const std::string& libelle, const char* extension) {
  // Only a plain file name of the data folder: a label never leads elsewhere.
  if (libelle.empty() || libelle.find_first_of("/\\") != std::string::npos || libelle == "." ||
      libelle == "..") {
    return;
  }
  // The label "Hall" with ".ref" gives Hall.ref in the data folder; the path is composed in
  // platform form and then made local. A missing file is simply passed over.
  const std::string chemin = plat::paths::Local(
      Format("%.200s\\%s%s", Dossiers.RepDonnees.c_str(), libelle.c_str(), extension));
  try {
    if (plat::paths::FileExists(chemin)) plat::paths::DeleteFile(chemin);
  } catch (const std::exception&) {
    // A picture that cannot go does not stop the deletion.
  }
}

// Deletes the selected object after confirmation. The camera branch has its own path because it
// also refuses linked cameras, asks twice, stops the preview, removes pictures and schedules the
// removal of the storage folder; the other kinds share the second half.
void Supprime(TFormReglage* f, TGenreObjet genre) {
  const TGenre& g = Genre(genre);
  if (!Ouverture(f)) return;
  if (Nombre(g) <= 0) return;
  const TSelection s = Selection(f);
  // Recipients and alarm rules both have "ENVOIALARME" as Propriete, so only Objet tells them
  // apart. For the other kinds Objet is the common "SETUP", and Propriete decides.
  const std::string& colonne = g.TestSurObjet ? s.Noeud.Objet : s.Noeud.Propriete;
  if (colonne != (g.TestSurObjet ? g.Objet : g.Propriete) || s.Id <= 0) {
    Boite(g.TexteRefus(), M(12), MB_OK);
    return;
  }
  // The row gives an id while the table works by place; an id that is no longer there ends the
  // command without a box.
  const int i = g.Index(static_cast<std::uint32_t>(s.Id));
  if (i < 0) return;
  const auto id = static_cast<std::uint32_t>(s.Id);

  if (genre == TGenreObjet::Camera) {
    // The linked devices are all collected before refusing, so that one box lists them together.
    std::string lies;
    for (int k = 0; k < Borne(TablePeripheriques.NbPeripheriques, kNbMaxPeripheriques); ++k) {
      if (TablePeripheriques.ParamPeripheriques[k].IdCamera == id) {
        lies += FieldText(TablePeripheriques.ParamPeripheriques[k].Libelle) + "\r\n";
      }
    }
    if (!lies.empty()) {
      Boite(CameraLiee() + lies, MessageOuFrancais(117, "Suppression impossible"),
            MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    // Either No leaves everything as it is, the tree included.
    if (!Confirme(M(7)) || !Confirme(M(74))) return;
    StoppeApercu(f, s.Id);
    // The folder and the label are read now because RetirePlace puts the next camera into place i,
    // after which they would be another camera's.
    const std::string action = "RemoveDir\t" + FieldText(TableCameras.ParamCameras[i].RepStockage);
    const std::string libelle = FieldText(TableCameras.ParamCameras[i].Libelle);
    try {
      Avant(f, g.NomSuppr);
      SupprimeFichierImage(libelle, ".ref");
      SupprimeFichierImage(libelle, ".bmp");
      RetirePlace(TableCameras.ParamCameras, sizeof(TParamCamera), kNbMaxCameras, i);
      // Works by id, so it does not matter that the record itself has already gone.
      NettoieReferencesCamera(id);
      TableCameras.NbCameras = std::max(0, TableCameras.NbCameras - 1);
      // Comes after the cleanup, which has set the deleted camera's channels to 0 and so released
      // them.
      AffecteVoiesLibres();
      // Queued last: if an earlier step throws, the removal of the storage folder is not
      // scheduled.
      AjouteActionDifferee(action);
    } catch (const std::exception& e) {
      SignaleMessage(e.what(), g.NomSuppr, 0, false);
    }
    ConfigModifiee = true;
    Reselectionne(f, genre, s.Index);
    return;
  }

  // The last administrator cannot be deleted while other users remain, but a lone user can: with a
  // count of 1 this test is skipped.
  if (genre == TGenreObjet::Utilisateur && TableUtilisateurs.NbUtilisateurs >= 2 &&
      SeulAdministrateur(i)) {
    Boite(M(37), M(18), MB_OK);
    return;
  }
  if (Confirme(M(7))) {
    try {
      Avant(f, g.NomSuppr);
      RetirePlace(g.Type->Table, g.Type->Taille, g.Type->Capacite, i);
      // The id was saved before the record was removed, so the references can still be matched
      // here.
      if (g.Nettoie != nullptr) g.Nettoie(id);
      Nombre(g) = std::max(0, Nombre(g) - 1);
    } catch (const std::exception& e) {
      SignaleMessage(e.what(), g.NomSuppr, 0, false);
    }
    ConfigModifiee = true;
  }
  // Also reached after a No, unlike the camera branch, which returns before its tree is rebuilt.
  Reselectionne(f, genre, s.Index);
}

// Whether a row is of the kind, as DernierNoeud tests it.
bool RangeeDuGenre(const TNoeudArbre& n, TGenreObjet genre) {
  // The plural names are accepted along with the singular ones, so for recipients and rules those
  // rows count as the kind too. Ecran needs its own case because the default one reads the Genre
  // table, where it has no row.
  switch (genre) {
    case TGenreObjet::Destinataire:
      return n.Objet == "DESTINATAIRE" || n.Objet == "DESTINATAIRES";
    case TGenreObjet::Alarme:
      return n.Objet == "ACTION" || n.Objet == "ACTIONS";
    case TGenreObjet::Ecran:
      return n.Propriete == "MONITORING";
    default:
      return n.Propriete == Genre(genre).Propriete;
  }
}

}  // namespace

void DemandeNbDuplicationsDialogue(TFormReglage* f) {
  // With the window at (100, 50) the dialog gets PosX 700 and PosY 190. Both are set before
  // ShowModal, after which the pointer must no longer be used.
  auto* dialogue = plat::NewForm<TFormDupliquer>(f);
  dialogue->PosY = f->y() + 140;
  dialogue->PosX = f->x() + 600;
  dialogue->ShowModal();  // it frees itself once closed
}

// Searches from the end, so the first match is the last row; -1 means the kind has no row.
int DernierNoeud(TFormReglage* f, TGenreObjet genre) {
  TArbreReglage* arbre = ArbreReglage(f);
  for (int n = arbre->NbElements() - 1; n >= 0; --n) {
    if (RangeeDuGenre(arbre->Noeud(n), genre)) return n;
  }
  return -1;
}

// --- References ------------------------------------------------------------------------------

void NettoieReferencesCamera(std::uint32_t idCamera) {
  // 0 stands for no camera in these fields; letting it through would match each empty channel and
  // cell and reset recipients that have no preset. The loops below cover whole arrays and not just
  // the counted entries, so a leftover id beyond a count is cleared as well.
  if (idCamera == 0) return;
  for (TParamEnregistreur& e : TableEnregistreurs.ParamEnregistreurs) {
    for (int k = 0; k < kNbMaxVoies; ++k) {
      if (e.Voies[k] == idCamera) e.Voies[k] = 0;
    }
  }
  for (TParamMonitoring& m : TableMonitorings.ParamMonitorings) {
    for (TParamEcran& ecran : m.Ecrans) {
      for (TCelluleEcran& c : ecran.Cellules) {
        if (c.IdCamera == idCamera) {
          // The recorder in a cell goes together with its camera; the cell itself stays in place.
          c.IdEnregistreur = 0;
          c.IdCamera = 0;
        }
      }
    }
  }
  for (TParamPlan& p : TablePlans.ParamPlans) {
    // Camera icons hold nothing but camera ids. Buttons can point to several kinds of object, so
    // only those with TypeAction 2 are compared.
    p.NbCameras = RetireDeListe(p.Cameras, sizeof(TIconeCamera), kNbMaxIconesCameras, p.NbCameras,
                                offsetof(TIconeCamera, IdCamera), idCamera);
    p.NbBoutons = RetireDeListe(p.Boutons, sizeof(TIconeBouton), kNbMaxBoutonsPlan, p.NbBoutons,
                                offsetof(TIconeBouton, IdObjet), idCamera,
                                offsetof(TIconeBouton, TypeAction), 2);
  }
  RetireCameraDroits(idCamera);
  for (TParamAlarme& a : TableAlarmes.ParamAlarmes) {
    a.NbCamerasListe = RetireIds(a, offsetof(TParamAlarme, CamerasListe), kNbMaxCamerasAlarme,
                                 a.NbCamerasListe, idCamera);
  }
  for (TParamDestinataire& d : TableDestinataires.ParamDestinataires) {
    // A recipient whose preset used the camera returns to no preset, with a duration of 5 and not
    // 0.
    if (d.CameraPreset == idCamera) {
      d.CameraPreset = 0;
      d.NoPreset = 0;
      d.DureePreset = 5;
    }
  }
  for (TParamCaisse& c : TableCaisses.ParamCaisses) {
    c.NbCameras =
        RetireIds(c, offsetof(TParamCaisse, Cameras), kNbMaxCamerasListe, c.NbCameras, idCamera);
  }
  for (TParamAcces& a : TableAcces.ParamAcces) {
    a.NbCameras =
        RetireIds(a, offsetof(TParamAcces, Cameras), kNbMaxCamerasListe, a.NbCameras, idCamera);
  }
  for (TParamMesures& m : TableMesures.ParamMesures) {
    m.NbCameras =
        RetireIds(m, offsetof(TParamMesures, Cameras), kNbMaxCamerasListe, m.NbCameras, idCamera);
  }
}

void NettoieReferencesPlan(std::uint32_t idPlan) {
  if (idPlan == 0) return;
  for (TParamMonitoring& m : TableMonitorings.ParamMonitorings) {
    for (TParamEcran& ecran : m.Ecrans) {
      for (TCelluleEcran& c : ecran.Cellules) {
        // Only the plan is cleared here; a camera or recorder in the same cell is kept.
        if (c.IdPlan == idPlan) c.IdPlan = 0;
      }
    }
  }
  for (TParamPlan& p : TablePlans.ParamPlans) {
    // TypeAction 1 restricts the match to buttons that open a plan, so a camera button with the
    // same number stays.
    p.NbBoutons = RetireDeListe(p.Boutons, sizeof(TIconeBouton), kNbMaxBoutonsPlan, p.NbBoutons,
                                offsetof(TIconeBouton, IdObjet), idPlan,
                                offsetof(TIconeBouton, TypeAction), 1);
  }
}

void NettoieReferencesPeripherique(std::uint32_t idPeripherique) {
  // As with cameras, 0 means no device, and going on would reset the alarm settings of cameras
  // that have none.
  if (idPeripherique == 0) return;
  for (TParamCamera& c : TableCameras.ParamCameras) {
    // The camera's alarm input returns to entry 1 with AlarmeSiFermee set and an empty address, so
    // nothing of the old device's settings remains.
    if (c.PeriphAlarme == idPeripherique) {
      c.PeriphAlarme = 0;
      c.EntreeAlarme = 1;
      c.AlarmeSiFermee = 1;
      std::memset(c.AdresseAlarme, 0, sizeof c.AdresseAlarme);
    }
  }
  for (TParamPlan& p : TablePlans.ParamPlans) {
    // A plan shows a device in two separate lists, commands and states, and each has its own count
    // to lower.
    p.NbCommandes =
        RetireDeListe(p.Commandes, sizeof(TIconeCommande), kNbMaxIconesCommandes, p.NbCommandes,
                      offsetof(TIconeCommande, IdPeripherique), idPeripherique);
    p.NbEtats = RetireDeListe(p.Etats, sizeof(TIconeEtat), kNbMaxIconesEtats, p.NbEtats,
                              offsetof(TIconeEtat, IdPeripherique), idPeripherique);
  }
  for (TParamAlarme& a : TableAlarmes.ParamAlarmes) {
    a.NbEntreesListe =
        RetireDeListe(a.EntreesListe, sizeof(TEntreeAlarme), kNbMaxEntreesAlarme, a.NbEntreesListe,
                      offsetof(TEntreeAlarme, IdPeripherique), idPeripherique);
  }
  for (TParamDestinataire& d : TableDestinataires.ParamDestinataires) {
    // The output settings go with the device; the duration returns to 2 and not 0.
    if (d.PeriphSortie == idPeripherique) {
      d.PeriphSortie = 0;
      d.NoSortie = 0;
      d.EtatSortie = 0;
      d.DureeSortie = 2;
    }
  }
}

void NettoieReferencesDestinataire(std::uint32_t idDestinataire) {
  // No test for 0 is needed here because RetireDeListe itself returns the count unchanged for id
  // 0.
  for (TParamAlarme& a : TableAlarmes.ParamAlarmes) {
    a.NbDestinatairesListe =
        RetireIds(a, offsetof(TParamAlarme, DestinatairesListe), kNbMaxDestinatairesAlarme,
                  a.NbDestinatairesListe, idDestinataire);
  }
}

// --- Commands --------------------------------------------------------------------------------

void AjouteUtilisateur(TFormReglage* f) {
  // These commands just name the kind; the checks, the insertion and the tree update are in
  // Ajoute.
  Ajoute(f, TGenreObjet::Utilisateur);
}
void AjouteCamera(TFormReglage* f) {
  Ajoute(f, TGenreObjet::Camera);
}
void AjoutePlan(TFormReglage* f) {
  Ajoute(f, TGenreObjet::Plan);
}
void AjoutePeripherique(TFormReglage* f) {
  Ajoute(f, TGenreObjet::Peripherique);
}
void AjouteTelecommande(TFormReglage* f) {
  Ajoute(f, TGenreObjet::Telecommande);
}
void AjouteDestinataire(TFormReglage* f) {
  Ajoute(f, TGenreObjet::Destinataire);
}
void AjouteAlarme(TFormReglage* f) {
  Ajoute(f, TGenreObjet::Alarme);
}
void AjouteCaisse(TFormReglage* f) {
  Ajoute(f, TGenreObjet::Caisse);
}
void AjouteAcces(TFormReglage* f) {
  Ajoute(f, TGenreObjet::Acces);
}
void AjouteMesures(TFormReglage* f) {
  Ajoute(f, TGenreObjet::Mesures);
}

// Likewise, Supprime does the work and decides by the kind which checks apply.
void SupprimeUtilisateur(TFormReglage* f) {
  Supprime(f, TGenreObjet::Utilisateur);
}
void SupprimeCamera(TFormReglage* f) {
  Supprime(f, TGenreObjet::Camera);
}
void SupprimePlan(TFormReglage* f) {
  Supprime(f, TGenreObjet::Plan);
}
void SupprimePeripherique(TFormReglage* f) {
  Supprime(f, TGenreObjet::Peripherique);
}
void SupprimeTelecommande(TFormReglage* f) {
  Supprime(f, TGenreObjet::Telecommande);
}
void SupprimeDestinataire(TFormReglage* f) {
  Supprime(f, TGenreObjet::Destinataire);
}
void SupprimeAlarme(TFormReglage* f) {
  Supprime(f, TGenreObjet::Alarme);
}
void SupprimeCaisses(TFormReglage* f) {
  Supprime(f, TGenreObjet::Caisse);
}
void SupprimeAcces(TFormReglage* f) {
  Supprime(f, TGenreObjet::Acces);
}
void SupprimeMesures(TFormReglage* f) {
  Supprime(f, TGenreObjet::Mesures);
}

void AjouteEcran(TFormReglage* f) {
  if (!Ouverture(f)) return;
  // The site is the one the page dispatcher holds as current, not one read from the tree's
  // selection.
  const int s =
      IndexMonitoring(static_cast<std::uint32_t>(DispatcherPages(f)->IdMonitoringCourant));
  if (s < 0) {
    Boite(M(82), M(18), MB_OK);
    return;
  }
  TParamMonitoring& site = TableMonitorings.ParamMonitorings[s];
  if (site.NbEcrans >= kNbMaxEcrans) {
    Boite(M(13), M(18), MB_OK);
    return;
  }
  try {
    Avant(f, "MenuMonitorAjoutClick");
    // The capacity was tested above, so the clamp matters here for a negative count, which becomes
    // place 0.
    const std::int32_t id = InitNouvelEcran(s, Borne(site.NbEcrans, kNbMaxEcrans));
    // An id of 0 or less means no screen was made, and the count must not rise.
    if (id > 0) site.NbEcrans = site.NbEcrans + 1;
    TriEcrans();
    // The row's Id joins both numbers with a tab: screen 7 of site 2 is looked for as "2", tab,
    // "7".
    ArbreReglage(f)->ReconstruitArbrePropriete("MONITORING",
                                               Format("%u\t%d", site.IdMonitoring, id), "ECRAN");
  } catch (const std::exception& e) {
    SignaleMessage(e.what(), "MenuMonitorAjoutClick", 0, false);
  }
  ConfigModifiee = true;
}

void SupprimeEcran(TFormReglage* f) {
  if (!Ouverture(f)) return;
  TDispatcherPages* dispatcher = DispatcherPages(f);
  const int s = IndexMonitoring(static_cast<std::uint32_t>(dispatcher->IdMonitoringCourant));
  if (s < 0) {
    Boite(M(82), M(18), MB_OK);
    return;
  }
  // The screen deleted is the one the open monitoring page shows.
  if (dispatcher->PageOuverteDuNoeud("MONITORING", "ECRAN") == nullptr) {
    Boite(M(11), M(12), MB_OK);
    return;
  }
  const auto idEcran = static_cast<std::uint32_t>(dispatcher->IdEcranCourant);
  const int j = IndexEcran(idEcran);
  if (j < 0) return;
  // Read before the question and the deletion, because Reselectionne needs the position the row
  // had then.
  const int sel = ArbreReglage(f)->IndexSelection();
  if (Confirme(M(7))) {
    try {
      Avant(f, "MenuMonitorSupprClick");
      // Recipients refer to a screen by id, so the reference is cleared before the screen's record
      // is removed.
      for (TParamDestinataire& d : TableDestinataires.ParamDestinataires) {
        if (d.EcranMonitoring == idEcran) d.EcranMonitoring = 0;
      }
      TParamMonitoring& site = TableMonitorings.ParamMonitorings[s];
      RetirePlace(site.Ecrans, sizeof(TParamEcran), kNbMaxEcrans, j);
      site.NbEcrans = std::max(0, site.NbEcrans - 1);
    } catch (const std::exception& e) {
      SignaleMessage(e.what(), "MenuMonitorSupprClick", 0, false);
    }
    ConfigModifiee = true;
  }
  Reselectionne(f, TGenreObjet::Ecran, sel);
}

// Makes numbered copies of a camera, each with its own id, name, channel and storage folder. They
// are appended one after the other and the tree is rebuilt once at the end.
void DupliqueCamera(TFormReglage* f) {
  if (!Ouverture(f)) return;
  if (TableCameras.NbCameras <= 0) return;
  if (TableCameras.NbCameras >= kNbMaxCameras) {
    Boite(RemplitTexte(MessageOuFrancais(113, "%d camera(s) maximum"),
                       {std::to_string(kNbMaxCameras)}),
          M(13), MB_OK);
    return;
  }
  const TSelection s = Selection(f);
  if (s.Noeud.Propriete != "CAMERA" || s.Id <= 0) {
    Boite(M(73), M(12), MB_OK);
    return;
  }
  // The answer comes back through this global; starting from 0 keeps the number of an earlier
  // duplication from being used again.
  NbDuplications = 0;
  f->Modules().DemandeNbDuplications(f);
  // With 3 places left and 5 copies asked, the number becomes 3 and the box asks whether to go on
  // with those.
  if (TableCameras.NbCameras + NbDuplications > kNbMaxCameras) {
    NbDuplications = kNbMaxCameras - TableCameras.NbCameras;
    const std::string texte =
        RemplitTexte(MessageOuFrancais(114,
                                       "%d camera(s) maximum atteint, %d duplication(s) "
                                       "possible(s) seulement. Voulez-vous poursuivre ?"),
                     {std::to_string(kNbMaxCameras), std::to_string(NbDuplications)});
    if (Boite(texte, M(13), MB_YESNO) != IDYES) return;
  }
  if (NbDuplications > 0) {
    const int source = IndexCamera(static_cast<std::uint32_t>(f->IdCameraCourante));
    if (source >= 0) {
      try {
        int suffixe = 1;
        int sel = DernierNoeud(f, TGenreObjet::Camera);
        if (sel > 0) sel += 2;
        // 15 characters plus the five of "(001)" make 20, so the numbered label stays within that
        // length.
        const std::string base = FieldText(TableCameras.ParamCameras[source].Libelle).substr(0, 15);
        std::int32_t id = MaxIdCameras();
        const TParamCamera modele = TableCameras.ParamCameras[source];
        int faites = 0;
        while (faites < NbDuplications && TableCameras.NbCameras < kNbMaxCameras) {
          Avant(f, "DupliqueCamera");
          // The copy is built in the first place past the count. It is not counted yet, so the
          // name search below does not meet it, and an exception leaves it outside the list.
          TParamCamera& copie = TableCameras.ParamCameras[TableCameras.NbCameras];
          copie = modele;
          ++id;
          copie.IdCamera = id;
          auto pris = [](const std::string& nom) {
            for (int k = 0; k < TableCameras.NbCameras; ++k) {
              if (plat::text::CompareAsciiFold(
                      nom, FieldText(TableCameras.ParamCameras[k].Libelle)) == 0) {
                return true;
              }
            }
            return false;
          };
          // If "Hall(001)" is taken in upper or lower case, "Hall(002)" is tried next. The search
          // stops once the suffix reaches 1000.
          std::string nom = Format("%s(%03d)", base.c_str(), suffixe);
          while (pris(nom) && suffixe < 1000) {
            ++suffixe;
            nom = Format("%s(%03d)", base.c_str(), suffixe);
          }
          plat::text::CopyField(copie.Libelle, nom);
          std::uint32_t idEnregistreur = 0;
          std::int32_t voie = 0;
          PremiereVoieLibre(idEnregistreur, voie);
          // If both values stayed at 0, the recorder becomes 1 but channel 0 fails the range test
          // below, so no channel is assigned.
          if (idEnregistreur < 1) idEnregistreur = 1;
          const int r = IndexEnregistreur(idEnregistreur);
          if (r >= 0 && voie >= 1 && voie <= kNbMaxVoies) {
            // Channels are numbered from 1 and the array from 0: channel 1 is Voies[0].
            TableEnregistreurs.ParamEnregistreurs[r].Voies[voie - 1] =
                static_cast<std::uint32_t>(id);
          }
          // Built after the name and the channel are settled, since the path depends on both, and
          // before the count rises, so that NbCameras is still this copy's place.
          plat::text::CopyField(copie.RepStockage,
                                CheminStockageCamera(TableCameras.NbCameras, r, voie, "", nom, nom),
                                255);
          // From here the copy belongs to the table, and the next round compares its name and
          // fills the place after it.
          ++TableCameras.NbCameras;
          AjouteCameraDroitsAdministrateurs(static_cast<std::uint32_t>(id));
          // The next copy starts at the following number, which spares testing the name just
          // given.
          ++suffixe;
          ++faites;
        }
        f->ConstruitArbre(sel);
        Boite(M(16), L(282), MB_OK);
      } catch (const std::exception&) {
        // The copies already made stay; the tree is not rebuilt.
        Boite(M(17), L(282), MB_OK);
      }
    }
  }
  ConfigModifiee = true;
}
