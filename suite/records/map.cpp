/*
 * Keeps the maps table in memory and edits the icon lists inside a map. Loading, saving, sorting
 * and id searches go through the shared record functions, driven by the descriptor that the
 * TTablePlans constructor fills. The icon functions change only the TParamPlan they are given,
 * normally the page's working copy, and reach its four lists through one byte view, TListeIcones.
 * StockePlan then puts that copy into the table and sorts it, so a record index held from before
 * may name another map afterwards.
 */
#include "suite/records/map.h"

#include <cstring>
#include <string>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"

using plat::text::CopyField;
using plat::text::FieldText;

TTablePlans TablePlans;

// The descriptor keeps the addresses of ParamPlans and NbPlans of this very object, which is why
// the type cannot be copied. OffsetCle and TailleCle make the whole Libelle field the sort key.
TTablePlans::TTablePlans()
    : TypePlans{
          .NomFichier = "plans_v1.dat",
          .Taille = sizeof(TParamPlan),
          .Capacite = kNbMaxPlans,
          .Table = ParamPlans,
          .Nombre = &NbPlans,
          .OffsetId = offsetof(TParamPlan, IdPlan),
          .NomChargeur = "ChargeParametresPlans",
          .NomSauveur = "SauveParametresPlans",
          .Controle = ControlePlan,
          .Cle = TCleTri::Libelle,
          .OffsetCle = offsetof(TParamPlan, Libelle),
          .TailleCle = sizeof(TParamPlan::Libelle),
          .TriPropre = nullptr,
          .IdPositifSeulement = false,
          .ErreursSousNom = false,
          .MessageException = "erreur : ChargeParametresPlans",
          .SansEnregistrement = nullptr,
          .ApresEcriture = nullptr,
          .ErreurOuverture = 0,
      } {}

bool ChargeParametresPlans() {
  return ChargeTable(TablePlans.TypePlans);
}
bool SauveParametresPlans() {
  return SauveTable(TablePlans.TypePlans);
}
// Moves whole records, so an index taken before the call has to be looked up again, for example
// with IndexPlan.
void TriPlans() {
  TriTable(TablePlans.TypePlans);
}
int IndexPlan(std::uint32_t id) {
  return IndexTable(TablePlans.TypePlans, id);
}
std::int32_t MaxIdPlans() {
  return MaxIdTable(TablePlans.TypePlans);
}

bool ControlePlan(int /*index*/) {
  return false;
}

// The new record is not counted yet when the caller passes NbPlans, so the name search below does
// not meet its blank name.
std::int32_t InitNouveauPlan(int index) {
  if (index < 0 || index >= kNbMaxPlans) return 0;
  TParamPlan& p = TablePlans.ParamPlans[index];
  std::memset(&p, 0, sizeof p);
  const std::int32_t id = MaxIdPlans() + 1;
  p.IdPlan = static_cast<std::uint32_t>(id);
  // Map names must be unique without regard to case (the map page refuses a duplicate), so
  // the default name avoids those too.
  const int nombre = TablePlans.NbPlans < kNbMaxPlans ? TablePlans.NbPlans : kNbMaxPlans;
  std::string nom;
  // Ends by n = 101 at the latest, since at most 100 names can be taken. With "PLAN 1" and "plan
  // 2" in the table, the result is "PLAN 3".
  for (int n = 1;; ++n) {
    nom = plat::text::Format("PLAN %d", n);
    bool pris = false;
    for (int k = 0; k < nombre && !pris; ++k) {
      pris = plat::text::CompareAsciiFold(FieldText(TablePlans.ParamPlans[k].Libelle), nom) == 0;
    }
    if (!pris) break;
  }
  CopyField(p.Libelle, nom, 20);
  p.NbCameras = 0;
  return id;
}

namespace {

// One icon list of a map, seen as bytes (its fields may be unaligned in the packed record).
struct TListeIcones {
  unsigned char* Entrees;
  std::size_t Taille;  // bytes of one entry
  int Capacite;
  unsigned char* Nombre;  // the i32 count
};

// Gives the four lists one shape, so that adding, removing and moving are written once. For
// cameras the count is at byte 291 and the entries start at 295 in steps of 36, so entry 2 is at
// 295 + 72 = 367. Bouton leaves the switch and takes the final return.
TListeIcones Liste(TParamPlan& plan, TGenreIcone genre) {
  auto* base = reinterpret_cast<unsigned char*>(&plan);
  switch (genre) {
    case TGenreIcone::Camera:
      return {base + offsetof(TParamPlan, Cameras), sizeof(TIconeCamera), kNbMaxIconesCameras,
              base + offsetof(TParamPlan, NbCameras)};
    case TGenreIcone::Commande:
      return {base + offsetof(TParamPlan, Commandes), sizeof(TIconeCommande), kNbMaxIconesCommandes,
              base + offsetof(TParamPlan, NbCommandes)};
    case TGenreIcone::Etat:
      return {base + offsetof(TParamPlan, Etats), sizeof(TIconeEtat), kNbMaxIconesEtats,
              base + offsetof(TParamPlan, NbEtats)};
    case TGenreIcone::Bouton:
      break;
  }
  return {base + offsetof(TParamPlan, Boutons), sizeof(TIconeBouton), kNbMaxBoutonsPlan,
          base + offsetof(TParamPlan, NbBoutons)};
}

// Copies the count out because it may be unaligned, then bounds it: for cameras, a stored -3 gives
// 0 and a stored 20 gives 16. The record itself is not corrected.
int Utilisees(const TListeIcones& liste) {
  std::int32_t n;
  std::memcpy(&n, liste.Nombre, sizeof n);
  if (n < 0) return 0;
  return n > liste.Capacite ? liste.Capacite : n;
}

void Compte(const TListeIcones& liste, std::int32_t n) {
  std::memcpy(liste.Nombre, &n, sizeof n);
}

// The free place after the used entries, cleared and counted, or nullptr when the list is
// full.
unsigned char* NouvelleEntree(TParamPlan& plan, TGenreIcone genre) {
  const TListeIcones liste = Liste(plan, genre);
  const int n = Utilisees(liste);
  if (n >= liste.Capacite) return nullptr;
  unsigned char* entree = liste.Entrees + static_cast<std::size_t>(n) * liste.Taille;
  std::memset(entree, 0, liste.Taille);
  // Written from the bounded n, so adding also replaces a negative stored count: -3 becomes 1.
  Compte(liste, n + 1);
  return entree;
}

// One refusal for both the advance check and the four adding functions, so the page shows the same
// box either way.
TVerdictSaisie Refus() {
  return {false, "maximum atteint", ""};
}

}  // namespace

int NbMaxIcones(TGenreIcone genre) {
  switch (genre) {
    case TGenreIcone::Camera:
      return kNbMaxIconesCameras;
    case TGenreIcone::Commande:
      return kNbMaxIconesCommandes;
    case TGenreIcone::Etat:
      return kNbMaxIconesEtats;
    case TGenreIcone::Bouton:
      break;
  }
  return kNbMaxBoutonsPlan;
}

// Liste needs a non-const map, but the view is only read here, so the const_cast changes nothing
// in the map.
int NbIcones(const TParamPlan& plan, TGenreIcone genre) {
  return Utilisees(Liste(const_cast<TParamPlan&>(plan), genre));
}

// Changes nothing, so a page can ask before it opens a choice. The adding functions test for a
// full list again themselves through NouvelleEntree.
TVerdictSaisie ControleAjoutIcone(const TParamPlan& plan, TGenreIcone genre) {
  if (NbIcones(plan, genre) >= NbMaxIcones(genre)) return Refus();
  return {true, "", ""};
}

// The entry is built in an aligned local and then copied over the whole place. The local type must
// therefore be the one whose size Liste gives for this kind; the other adding functions follow the
// same rule.
TVerdictSaisie AjouteIconeCamera(TParamPlan& plan, std::uint32_t idCamera, std::string_view image) {
  unsigned char* place = NouvelleEntree(plan, TGenreIcone::Camera);
  if (place == nullptr) return Refus();
  TIconeCamera icone{};
  icone.X = kPositionNouvelleIcone;
  icone.Y = kPositionNouvelleIcone;
  icone.IdCamera = idCamera;
  icone.IdEnregistreur = 1;
  CopyField(icone.Image, image, kLongueurImageIconeCamera);
  std::memcpy(place, &icone, sizeof icone);
  return {true, "", ""};
}

// The duration is stored for a stable output too; Stable tells which of the two behaviours was
// chosen.
TVerdictSaisie AjouteIconeCommande(TParamPlan& plan, std::uint32_t idPeripherique,
                                   std::int32_t numSortie, bool stable, std::int32_t duree) {
  unsigned char* place = NouvelleEntree(plan, TGenreIcone::Commande);
  if (place == nullptr) return Refus();
  TIconeCommande icone{};
  icone.X = kPositionNouvelleIcone;
  icone.Y = kPositionNouvelleIcone;
  icone.IdPeripherique = idPeripherique;
  icone.NumSortie = numSortie;
  icone.Stable = stable ? 1 : 0;
  icone.Duree = duree;
  std::memcpy(place, &icone, sizeof icone);
  return {true, "", ""};
}

TVerdictSaisie AjouteIconeEtat(TParamPlan& plan, std::uint32_t idPeripherique,
                               std::int32_t numEntree) {
  unsigned char* place = NouvelleEntree(plan, TGenreIcone::Etat);
  if (place == nullptr) return Refus();
  TIconeEtat icone{};
  icone.X = kPositionNouvelleIcone;
  icone.Y = kPositionNouvelleIcone;
  icone.IdPeripherique = idPeripherique;
  icone.NumEntree = numEntree;
  std::memcpy(place, &icone, sizeof icone);
  return {true, "", ""};
}

// What idObjet refers to depends on typeAction, so the two must be passed as a matching pair.
// Neither is checked here.
TVerdictSaisie AjouteBoutonPlan(TParamPlan& plan, std::uint32_t idObjet, std::uint8_t typeAction,
                                std::uint8_t preset, std::string_view image) {
  unsigned char* place = NouvelleEntree(plan, TGenreIcone::Bouton);
  if (place == nullptr) return Refus();
  TIconeBouton bouton{};
  bouton.X = kPositionNouvelleIcone;
  bouton.Y = kPositionNouvelleIcone;
  bouton.IdObjet = idObjet;
  bouton.TypeAction = typeAction;
  bouton.Preset = preset;
  CopyField(bouton.Image, image, kLongueurImageBouton);
  std::memcpy(place, &bouton, sizeof bouton);
  return {true, "", ""};
}

bool RetireIcone(TParamPlan& plan, TGenreIcone genre, int index) {
  const TListeIcones liste = Liste(plan, genre);
  const int n = Utilisees(liste);
  if (index < 0 || index >= n) return false;
  unsigned char* entree = liste.Entrees + static_cast<std::size_t>(index) * liste.Taille;
  // Source and destination overlap, hence memmove. With n = 5 and index = 1, entries 2..4 move to
  // 1..3, entry 4 is cleared and the count becomes 4. Removing the last entry moves zero bytes.
  std::memmove(entree, entree + liste.Taille,
               static_cast<std::size_t>(n - 1 - index) * liste.Taille);
  std::memset(liste.Entrees + static_cast<std::size_t>(n - 1) * liste.Taille, 0, liste.Taille);
  Compte(liste, n - 1);
  return true;
}

// Works on any kind without knowing its type, because X is at byte 0 and Y at byte 4 of all four
// icon structures. A new icon type must keep that start.
bool PlaceIcone(TParamPlan& plan, TGenreIcone genre, int index, std::int32_t x, std::int32_t y) {
  const TListeIcones liste = Liste(plan, genre);
  if (index < 0 || index >= Utilisees(liste)) return false;
  // Every kind starts with its x and y.
  unsigned char* entree = liste.Entrees + static_cast<std::size_t>(index) * liste.Taille;
  std::memcpy(entree, &x, sizeof x);
  std::memcpy(entree + sizeof x, &y, sizeof y);
  return true;
}

int StockePlan(int index, TParamPlan& copie, std::string_view nom, std::string_view cheminImage) {
  const int nombre = TablePlans.NbPlans < kNbMaxPlans ? TablePlans.NbPlans : kNbMaxPlans;
  if (index < 0 || index >= nombre) return -1;
  // The fields are written into the caller's copy, not straight into the table, because the search
  // after the sort compares the table with this copy byte for byte.
  CopyField(copie.Libelle, nom, kLongueurNomPlan);
  CopyField(copie.CheminImage, cheminImage, kLongueurCheminImagePlan);
  TablePlans.ParamPlans[index] = copie;
  TriPlans();
  // The sort moves whole records: the stored one is where its bytes now are.
  for (int k = 0; k < nombre; ++k) {
    // IdPlan is among the compared bytes, so maps that differ only by their id are still told
    // apart.
    if (std::memcmp(&TablePlans.ParamPlans[k], &copie, sizeof copie) == 0) return k;
  }
  return -1;
}
