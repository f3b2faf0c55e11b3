/*
 * Holds three tables of outside equipment, each linked to cameras, and applies the rules for
 * editing them. Each table has a descriptor that the generic record-file functions use to load,
 * save, sort and search. The camera rules are written once as templates, relying on the member
 * names the three record types share, and thin functions bind them to a table, its capacity and
 * its limit. Adding a camera changes a caller's working copy but counts uses in the table, whereas
 * removing a camera edits the table directly. Nothing is saved until the matching Sauve function
 * is called.
 */
#include "suite/records/till.h"

#include <cstring>
#include <string>
#include <utility>

#include "platform/text/cp1252.h"
#include "platform/text/format.h"

using plat::text::CopyField;
using plat::text::FieldText;

TTableCaisses TableCaisses;

// The descriptor points at this object's own array and count, so the object must stay where it was
// built. Unlike the two tables below, the key is the integer CodeCaisse, compared with its sign,
// and not the label.
TTableCaisses::TTableCaisses()
    : TypeCaisses{
          .NomFichier = "caisses_v1.dat",
          .Taille = sizeof(TParamCaisse),
          .Capacite = kNbMaxCaisses,
          .Table = ParamCaisses,
          .Nombre = &NbCaisses,
          .OffsetId = offsetof(TParamCaisse, IdCaisse),
          .NomChargeur = "ChargeParametresCaisses",
          .NomSauveur = "SauveParametresCaisses",
          .Controle = ControleCaisse,
          .Cle = TCleTri::EntierSigne,
          .OffsetCle = offsetof(TParamCaisse, CodeCaisse),
          .TailleCle = sizeof(TParamCaisse::CodeCaisse),
          .TriPropre = nullptr,
          .IdPositifSeulement = false,
          .ErreursSousNom = true,
          .MessageException = "erreur : chargement param\xE8tres Caisses",
          .SansEnregistrement = nullptr,
          .ApresEcriture = nullptr,
          .ErreurOuverture = 0,
      } {}

TTableAcces TableAcces;

// Same arrangement as the registers, but sorted by label, so renaming a record can change its
// place at the next sort.
TTableAcces::TTableAcces()
    : TypeAcces{
          .NomFichier = "acces_v1.dat",
          .Taille = sizeof(TParamAcces),
          .Capacite = kNbMaxAcces,
          .Table = ParamAcces,
          .Nombre = &NbAcces,
          .OffsetId = offsetof(TParamAcces, IdAcces),
          .NomChargeur = "ChargeParametresAcces",
          .NomSauveur = "SauveParametresAcces",
          .Controle = ControleAcces,
          .Cle = TCleTri::Libelle,
          .OffsetCle = offsetof(TParamAcces, Libelle),
          .TailleCle = sizeof(TParamAcces::Libelle),
          .TriPropre = nullptr,
          .IdPositifSeulement = false,
          .ErreursSousNom = true,
          .MessageException = "erreur : chargement param\xE8tres Acc\xE8s",
          .SansEnregistrement = nullptr,
          .ApresEcriture = nullptr,
          .ErreurOuverture = 0,
      } {}

TTableMesures TableMesures;

// The label is the sort key here too; OffsetCle and TailleCle must describe the same field as Cle.
TTableMesures::TTableMesures()
    : TypeMesures{
          .NomFichier = "mesures_v1.dat",
          .Taille = sizeof(TParamMesures),
          .Capacite = kNbMaxMesures,
          .Table = ParamMesures,
          .Nombre = &NbMesures,
          .OffsetId = offsetof(TParamMesures, IdMesures),
          .NomChargeur = "ChargeParametresMesures",
          .NomSauveur = "SauveParametresMesures",
          .Controle = ControleMesures,
          .Cle = TCleTri::Libelle,
          .OffsetCle = offsetof(TParamMesures, Libelle),
          .TailleCle = sizeof(TParamMesures::Libelle),
          .TriPropre = nullptr,
          .IdPositifSeulement = false,
          .ErreursSousNom = true,
          .MessageException = "erreur : chargement param\xE8tres Mesures",
          .SansEnregistrement = nullptr,
          .ApresEcriture = nullptr,
          .ErreurOuverture = 0,
      } {}

namespace {

// Brings a stored count into 0..maximum before it bounds a loop: -1 gives 0, and 12 with a maximum
// of 10 gives 10. It serves both table counts and camera counts.
int Borne(std::int32_t valeur, int maximum) {
  if (valeur < 0) return 0;
  return valeur > maximum ? maximum : valeur;
}

// First "<prefixe><n>" from 1 that no label of the table's records 0 .. count - 1 equals
// (compared like every label of the store: the pages refuse labels that differ only in the
// case of their letters).
template <typename T>
std::string LibelleLibre(const T* table, std::int32_t nombre, int capacite, const char* prefixe) {
  const int n = Borne(nombre, capacite);
  // With "CAISSE 1" and "CAISSE 3" in the table, the result is "CAISSE 2". The loop ends because n
  // records can occupy at most n numbers.
  for (int numero = 1;; ++numero) {
    std::string libelle = plat::text::Format("%s%d", prefixe, numero);
    bool pris = false;
    // No record is skipped, so the caller must clear the label of the place being filled first; an
    // empty label never equals a candidate.
    for (int k = 0; k < n && !pris; ++k) {
      pris = plat::text::CompareAsciiFold(FieldText(table[k].Libelle), libelle) == 0;
    }
    if (!pris) return libelle;
  }
}

// Reads just the counted places, so the zeros in the free places are not taken for entries. It
// accepts a table record or a working copy.
template <typename T>
bool ListeContient(const T& record, std::uint32_t idCamera) {
  const int n = Borne(record.NbCameras, kNbMaxCamerasListe);
  for (int k = 0; k < n; ++k) {
    if (record.Cameras[k] == idCamera) return true;
  }
  return false;
}

// Counts records, not entries: a record naming the camera twice counts once. With a limit of 5,
// four other records still allow the camera and five refuse it. An index equal to the count, as
// for a record not yet stored, excludes nobody.
template <typename T>
bool CameraAffectable(const T* table, std::int32_t nombre, int capacite, int index,
                      std::uint32_t idCamera, int limite) {
  const int n = Borne(nombre, capacite);
  int autres = 0;
  for (int k = 0; k < n; ++k) {
    if (k != index && ListeContient(table[k], idCamera)) ++autres;
  }
  return autres < limite;
}

template <typename T>
void RetireCamera(T* table, std::int32_t nombre, int capacite, std::uint32_t idCamera) {
  if (idCamera == 0) return;  // 0 names no camera: it is the value of the free places
  const int n = Borne(nombre, capacite);
  for (int i = 0; i < n; ++i) {
    T& r = table[i];
    int k = 0;
    // The bound is computed again on each turn because a removal lowers the count.
    while (k < Borne(r.NbCameras, kNbMaxCamerasListe)) {
      if (r.Cameras[k] != idCamera) {
        ++k;
        continue;
      }
      // After the shift, k stays put, since the next entry now sits there and may be the same
      // camera. Removing 7 from {7, 9, 7, 4} gives {9, 7, 4}, then {9, 4} with a count of 2. All
      // ten places are shifted, not just the counted ones.
      for (int j = k; j + 1 < kNbMaxCamerasListe; ++j) r.Cameras[j] = r.Cameras[j + 1];
      r.Cameras[kNbMaxCamerasListe - 1] = 0;
      r.NbCameras = r.NbCameras > 0 ? r.NbCameras - 1 : 0;
    }
  }
}

// The copy supplies the list to extend, while the table supplies the uses by other records. Both
// texts arrive already formatted and are moved into the verdict only when their refusal applies. A
// refusal leaves the copy unchanged.
template <typename T>
TVerdict<TAjoutCamera> AjouteCamera(T& copie, const T* table, std::int32_t nombre, int capacite,
                                    int index, std::uint32_t idCamera, int maxListe,
                                    std::string texteListePleine, int limite,
                                    std::string texteLimite) {
  const int n = Borne(copie.NbCameras, kNbMaxCamerasListe);
  // Tested before fullness, so choosing a camera again in a full list is not reported as a full
  // list.
  if (ListeContient(copie, idCamera)) return {TAjoutCamera::DejaListee, "", ""};
  if (n >= maxListe) return {TAjoutCamera::ListePleine, std::move(texteListePleine), ""};
  if (!CameraAffectable(table, nombre, capacite, index, idCamera, limite)) {
    return {TAjoutCamera::LimiteAtteinte, std::move(texteLimite), ""};
  }
  // The index is in range because callers pass a maxListe of at most kNbMaxCamerasListe and n is
  // below it here.
  copie.Cameras[n] = idCamera;
  copie.NbCameras = n + 1;
  return {TAjoutCamera::Ajoutee, "", ""};
}

}  // namespace

bool ChargeParametresCaisses() {
  return ChargeTable(TableCaisses.TypeCaisses);
}
bool SauveParametresCaisses() {
  return SauveTable(TableCaisses.TypeCaisses);
}
bool ControleCaisse(int /*index*/) {
  return false;
}
// Records change places here, so keep ids rather than indexes across a sort.
void TriCaisses() {
  TriTable(TableCaisses.TypeCaisses);
}
int IndexCaisse(std::uint32_t id) {
  return IndexTable(TableCaisses.TypeCaisses, id);
}
std::int32_t MaxIdCaisses() {
  return MaxIdTable(TableCaisses.TypeCaisses);
}

// Prepares the place but does not count it: a second call before the caller raises NbCaisses would
// reuse the same index.
std::int32_t InitNouvelleCaisse(int index) {
  if (index < 0 || index >= kNbMaxCaisses) return 0;
  TParamCaisse& c = TableCaisses.ParamCaisses[index];
  // Clearing also sets Modele to 0, which is kModeleCaisseLeo2, so a new register starts as that
  // model. It must precede the label search, which does not skip this place.
  std::memset(&c, 0, sizeof c);
  c.NbCameras = 0;
  const std::int32_t id = MaxIdCaisses() + 1;
  c.IdCaisse = static_cast<std::uint32_t>(id);
  CopyField(
      c.Libelle,
      LibelleLibre(TableCaisses.ParamCaisses, TableCaisses.NbCaisses, kNbMaxCaisses, "CAISSE "),
      20);
  const int n = Borne(TableCaisses.NbCaisses, kNbMaxCaisses);
  // Takes the smallest free code, not the highest plus one: with 1, 2 and 4 in use, the new
  // register gets 3. At most 100 registers are compared, so the code never exceeds 101.
  for (std::int32_t code = 1;; ++code) {
    bool pris = false;
    for (int k = 0; k < n && !pris; ++k)
      pris = k != index && TableCaisses.ParamCaisses[k].CodeCaisse == code;
    if (!pris) {
      c.CodeCaisse = code;
      break;
    }
  }
  return id;
}

bool ChargeParametresAcces() {
  return ChargeTable(TableAcces.TypeAcces);
}
bool SauveParametresAcces() {
  return SauveTable(TableAcces.TypeAcces);
}
bool ControleAcces(int /*index*/) {
  return false;
}
void TriAcces() {
  TriTable(TableAcces.TypeAcces);
}
int IndexAcces(std::uint32_t id) {
  return IndexTable(TableAcces.TypeAcces, id);
}
std::int32_t MaxIdAcces() {
  return MaxIdTable(TableAcces.TypeAcces);
}

// Follows the register version without a code. Index out of range returns 0 and leaves the table
// untouched.
std::int32_t InitNouvelAcces(int index) {
  if (index < 0 || index >= kNbMaxAcces) return 0;
  TParamAcces& a = TableAcces.ParamAcces[index];
  std::memset(&a, 0, sizeof a);
  a.NbCameras = 0;
  const std::int32_t id = MaxIdAcces() + 1;
  a.IdAcces = static_cast<std::uint32_t>(id);
  // The search runs on the table that already contains the cleared record, whose empty label
  // cannot block a number.
  CopyField(a.Libelle,
            LibelleLibre(TableAcces.ParamAcces, TableAcces.NbAcces, kNbMaxAcces, "ACCES "), 20);
  return id;
}

bool ChargeParametresMesures() {
  return ChargeTable(TableMesures.TypeMesures);
}
bool SauveParametresMesures() {
  return SauveTable(TableMesures.TypeMesures);
}
bool ControleMesures(int /*index*/) {
  return false;
}
void TriMesures() {
  TriTable(TableMesures.TypeMesures);
}
int IndexMesures(std::uint32_t id) {
  return IndexTable(TableMesures.TypeMesures, id);
}
std::int32_t MaxIdMesures() {
  return MaxIdTable(TableMesures.TypeMesures);
}

// The place is cleared before the id and label are chosen, so neither depends on what it held
// before; the caller raises NbMesures.
std::int32_t InitNouvellesMesures(int index) {
  if (index < 0 || index >= kNbMaxMesures) return 0;
  TParamMesures& m = TableMesures.ParamMesures[index];
  std::memset(&m, 0, sizeof m);
  m.NbCameras = 0;
  const std::int32_t id = MaxIdMesures() + 1;
  m.IdMesures = static_cast<std::uint32_t>(id);
  CopyField(
      m.Libelle,
      LibelleLibre(TableMesures.ParamMesures, TableMesures.NbMesures, kNbMaxMesures, "MESURES "),
      20);
  return id;
}

// The 0 for an unknown model doubles as a signal: AjouteCameraCaisse tests it to fall back on a
// known model. A new model needs a case here and in NomModeleCaisse.
int NbCamerasMaxModeleCaisse(std::int32_t modele) {
  switch (modele) {
    case kModeleCaisseLeo2:
      return 5;
    case kModeleCaisseOmcPruvlan:
      return 1;
    default:
      return 0;
  }
}

const char* NomModeleCaisse(std::int32_t modele) {
  switch (modele) {
    case kModeleCaisseLeo2:
      return "LEO 2";
    case kModeleCaisseOmcPruvlan:
      return "OMC Pruvlan";
    default:
      return "";
  }
}

// Tells in advance whether the use limit would refuse the camera; it checks neither the room in
// the list nor whether the camera is already there.
bool CameraAffectableCaisse(int index, std::uint32_t idCamera) {
  return CameraAffectable(TableCaisses.ParamCaisses, TableCaisses.NbCaisses, kNbMaxCaisses, index,
                          idCamera, kNbMaxCaissesParCamera);
}
bool CameraAffectableAcces(int index, std::uint32_t idCamera) {
  return CameraAffectable(TableAcces.ParamAcces, TableAcces.NbAcces, kNbMaxAcces, index, idCamera,
                          kNbMaxAccesParCamera);
}
bool CameraAffectableMesures(int index, std::uint32_t idCamera) {
  return CameraAffectable(TableMesures.ParamMesures, TableMesures.NbMesures, kNbMaxMesures, index,
                          idCamera, kNbMaxMesuresParCamera);
}

// Edits the table in memory only: a page's working copy keeps the camera, and the file changes
// when the table is saved.
void RetireCameraCaisses(std::uint32_t idCamera) {
  RetireCamera(TableCaisses.ParamCaisses, TableCaisses.NbCaisses, kNbMaxCaisses, idCamera);
}
void RetireCameraAcces(std::uint32_t idCamera) {
  RetireCamera(TableAcces.ParamAcces, TableAcces.NbAcces, kNbMaxAcces, idCamera);
}
void RetireCameraMesures(std::uint32_t idCamera) {
  RetireCamera(TableMesures.ParamMesures, TableMesures.NbMesures, kNbMaxMesures, idCamera);
}

TVerdict<TAjoutCamera> AjouteCameraCaisse(TParamCaisse& copie, int index, std::uint32_t idCamera) {
  std::int32_t modele = copie.Modele;
  // Only the local model is replaced, so the copy keeps its own value. A Modele of 7 is therefore
  // limited to 5 cameras and the message names "LEO 2".
  if (NbCamerasMaxModeleCaisse(modele) == 0) modele = kModeleCaisseLeo2;
  const int maximum = NbCamerasMaxModeleCaisse(modele);
  // The smaller of the model's limit and the array size, so a model allowing more than ten cameras
  // could not write past Cameras.
  const int limite = maximum < kNbMaxCamerasListe ? maximum : kNbMaxCamerasListe;
  // The limit text is split after \xE9 because the following e is a hex digit and would extend the
  // escape.
  return AjouteCamera(copie, TableCaisses.ParamCaisses, TableCaisses.NbCaisses, kNbMaxCaisses,
                      index, idCamera, limite,
                      plat::text::Format("%s : %d cam\xE9ra(s) pour ce mod\xE8le de caisse",
                                         NomModeleCaisse(modele), limite),
                      kNbMaxCaissesParCamera,
                      plat::text::Format("Une cam\xE9ra ne peut \xEAtre affect\xE9"
                                         "e \xE0 plus de %d caisses",
                                         kNbMaxCaissesParCamera));
}

// The ten places of the list are the only size limit here, and the full-list text is left empty
// for the page to supply.
TVerdict<TAjoutCamera> AjouteCameraAcces(TParamAcces& copie, int index, std::uint32_t idCamera) {
  return AjouteCamera(copie, TableAcces.ParamAcces, TableAcces.NbAcces, kNbMaxAcces, index,
                      idCamera, kNbMaxCamerasListe, "", kNbMaxAccesParCamera,
                      plat::text::Format("Une cam\xE9ra ne peut \xEAtre affect\xE9"
                                         "e \xE0 plus de %d contr\xF4les d'acc\xE8s",
                                         kNbMaxAccesParCamera));
}

// Same rules as for access controls, counted over the measuring points alone: uses of the camera
// in the other tables do not matter.
TVerdict<TAjoutCamera> AjouteCameraMesures(TParamMesures& copie, int index,
                                           std::uint32_t idCamera) {
  return AjouteCamera(copie, TableMesures.ParamMesures, TableMesures.NbMesures, kNbMaxMesures,
                      index, idCamera, kNbMaxCamerasListe, "", kNbMaxMesuresParCamera,
                      plat::text::Format("Une cam\xE9ra ne peut \xEAtre affect\xE9"
                                         "e \xE0 plus de %d point de mesures",
                                         kNbMaxMesuresParCamera));
}

// Gathers every finding in one result and changes no record. An empty label or too many cameras
// does not stop the checks, so several problems can be reported together.
TControleCaisse ControleSaisieCaisse(int index, std::string_view libelle, std::int32_t code,
                                     std::int32_t modele, int nbCameras) {
  TControleCaisse c;
  c.Libelle = plat::text::Trim(libelle);
  c.LibelleVide = c.Libelle.empty();
  // The model's own limit, not the 10 places of the list: the check tells the model's rule.
  const int maximum = NbCamerasMaxModeleCaisse(modele);
  // An unknown model has a maximum of 0, so a single camera is already too many; there is no
  // fallback to another model as when adding a camera.
  if (nbCameras > maximum) {
    c.TropDeCameras = true;
    c.TexteCameras = plat::text::Format(
        "%d cam\xE9ra(s) associ\xE9"
        "e(s) au plus pour ce mod\xE8le de caisse\r\n",
        maximum);
  }
  const int n = Borne(TableCaisses.NbCaisses, kNbMaxCaisses);
  for (int k = 0; k < n; ++k) {
    // A register is not compared with itself, so saving it with its label and code unchanged is
    // accepted.
    if (k == index) continue;
    const TParamCaisse& autre = TableCaisses.ParamCaisses[k];
    // The label is compared before the code, so a register matching both is reported only as a
    // label duplicate.
    if (plat::text::CompareAsciiFold(FieldText(autre.Libelle), c.Libelle) == 0) {
      c.LibelleDoublon = true;
      break;
    }
    if (autre.CodeCaisse == code) {
      c.CodeDoublon = true;
      break;
    }
    // May be a partial count when a duplicate ends the loop, but the entry is then refused and the
    // number is not shown.
    if (autre.Modele != modele) ++c.NbConflits;
  }
  // Confirmation is asked only for an acceptable entry. With three other registers, two of them of
  // another model and no duplicate, the text announces 2.
  if (!c.Refuse() && c.NbConflits > 0) {
    c.TexteConflit = plat::text::Format(
        "Conflit : %d caisse(s) sont de mod\xE8le diff\xE9rent.\r\n\r\n"
        "Confirmez-vous votre saisie (O/N) ?",
        c.NbConflits);
  }
  return c;
}
