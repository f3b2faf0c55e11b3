// Outside equipment whose data the viewer lays over camera pictures: cash registers (tickets),
// access controls (keypad or badge events) and measuring points (values), each linked to up
// to 10 cameras. Up to 100 records of each kind, in "caisses_v1.dat", "acces_v1.dat" and
// "mesures_v1.dat"; registers are sorted by their signed register code, the two others by
// label. Camera lists are packed and their counts exact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "suite/records/page_rules.h"
#include "suite/records/record_file.h"

inline constexpr int kNbMaxCaisses = 100;
inline constexpr int kNbMaxAcces = 100;
inline constexpr int kNbMaxMesures = 100;
inline constexpr int kNbMaxCamerasListe = 10;  // places of each camera list

// Most records of one kind that may name the same camera.
inline constexpr int kNbMaxCaissesParCamera = 5;
inline constexpr int kNbMaxAccesParCamera = 10;
inline constexpr int kNbMaxMesuresParCamera = 10;

// Register models (TParamCaisse::Modele).
inline constexpr std::int32_t kModeleCaisseLeo2 = 0;
inline constexpr std::int32_t kModeleCaisseOmcPruvlan = 1;

#pragma pack(push, 1)
struct TParamCaisse {
  std::uint8_t Reserve[4];  // written back as loaded
  std::uint32_t IdCaisse;
  char Libelle[21];         // at most 20 characters, not empty, unique
  std::int32_t CodeCaisse;  // code carried by the register's tickets, unique; 0..65535
  std::uint8_t Inutilise1[40];
  std::int32_t NbCameras;
  std::uint32_t Cameras[kNbMaxCamerasListe];  // camera ids, packed
  std::int32_t Modele;                        // kModeleCaisse...
  std::uint8_t OuvertureAutomatique;          // open the ticket window automatically
  std::uint8_t Inutilise2[4994];
};

// Access control and measuring point share one layout.
struct TParamAcces {
  std::uint8_t Reserve[4];  // written back as loaded
  std::uint32_t IdAcces;
  char Libelle[21];  // at most 20 characters
  std::int32_t NbCameras;
  std::uint32_t Cameras[kNbMaxCamerasListe];  // camera ids, packed
  std::uint8_t Inutilise[4999];
};

struct TParamMesures {
  std::uint8_t Reserve[4];  // written back as loaded
  std::uint32_t IdMesures;
  char Libelle[21];  // at most 20 characters
  std::int32_t NbCameras;
  std::uint32_t Cameras[kNbMaxCamerasListe];  // camera ids, packed
  std::uint8_t Inutilise[4999];
};
#pragma pack(pop)

static_assert(sizeof(TParamCaisse) == 5116);
static_assert(offsetof(TParamCaisse, IdCaisse) == 4);
static_assert(offsetof(TParamCaisse, Libelle) == 8);
static_assert(offsetof(TParamCaisse, CodeCaisse) == 29);
static_assert(offsetof(TParamCaisse, NbCameras) == 73);
static_assert(offsetof(TParamCaisse, Cameras) == 77);
static_assert(offsetof(TParamCaisse, Modele) == 117);
static_assert(offsetof(TParamCaisse, OuvertureAutomatique) == 121);
static_assert(offsetof(TParamCaisse, Inutilise2) == 122);
static_assert(sizeof(TParamAcces) == 5072);
static_assert(offsetof(TParamAcces, IdAcces) == 4);
static_assert(offsetof(TParamAcces, Libelle) == 8);
static_assert(offsetof(TParamAcces, NbCameras) == 29);
static_assert(offsetof(TParamAcces, Cameras) == 33);
static_assert(offsetof(TParamAcces, Inutilise) == 73);
static_assert(sizeof(TParamMesures) == 5072);
static_assert(offsetof(TParamMesures, IdMesures) == 4);
static_assert(offsetof(TParamMesures, Libelle) == 8);
static_assert(offsetof(TParamMesures, NbCameras) == 29);
static_assert(offsetof(TParamMesures, Cameras) == 33);
static_assert(offsetof(TParamMesures, Inutilise) == 73);

// The tills table: the records as their file holds them, their count and the descriptor of the
// file, which points into this object. One object, TableCaisses; a test starts from a fresh
// one (RemetANeuf(TableCaisses)). Main thread.
struct TTableCaisses {
  TParamCaisse ParamCaisses[kNbMaxCaisses] = {};
  std::int32_t NbCaisses = 0;
  TTypeEnregistrement TypeCaisses;

  TTableCaisses();
  TTableCaisses(const TTableCaisses&) = delete;
  TTableCaisses& operator=(const TTableCaisses&) = delete;
};
extern TTableCaisses TableCaisses;

// The access points table: the records as their file holds them, their count and the descriptor of
// the file, which points into this object. One object, TableAcces; a test starts from a fresh one
// (RemetANeuf(TableAcces)). Main thread.
struct TTableAcces {
  TParamAcces ParamAcces[kNbMaxAcces] = {};
  std::int32_t NbAcces = 0;
  TTypeEnregistrement TypeAcces;

  TTableAcces();
  TTableAcces(const TTableAcces&) = delete;
  TTableAcces& operator=(const TTableAcces&) = delete;
};
extern TTableAcces TableAcces;

// The measuring points table: the records as their file holds them, their count and the descriptor
// of the file, which points into this object. One object, TableMesures; a test starts from a fresh
// one (RemetANeuf(TableMesures)). Main thread.
struct TTableMesures {
  TParamMesures ParamMesures[kNbMaxMesures] = {};
  std::int32_t NbMesures = 0;
  TTypeEnregistrement TypeMesures;

  TTableMesures();
  TTableMesures(const TTableMesures&) = delete;
  TTableMesures& operator=(const TTableMesures&) = delete;
};
extern TTableMesures TableMesures;

bool ChargeParametresCaisses();
bool SauveParametresCaisses();
bool ControleCaisse(int index);  // changes nothing
void TriCaisses();               // by register code, signed
int IndexCaisse(std::uint32_t id);
std::int32_t MaxIdCaisses();
// Fills record index (the caller passes NbCaisses) for a new register, with the first
// register code from 1 that no register uses; returns its id.
std::int32_t InitNouvelleCaisse(int index);

bool ChargeParametresAcces();
bool SauveParametresAcces();
bool ControleAcces(int index);  // changes nothing
void TriAcces();
int IndexAcces(std::uint32_t id);
std::int32_t MaxIdAcces();
std::int32_t InitNouvelAcces(int index);

bool ChargeParametresMesures();
bool SauveParametresMesures();
bool ControleMesures(int index);  // changes nothing
void TriMesures();
int IndexMesures(std::uint32_t id);
std::int32_t MaxIdMesures();
std::int32_t InitNouvellesMesures(int index);

// Most cameras a register of the model may show (5 for "LEO 2", 1 for the other), 0 for an
// unknown model.
int NbCamerasMaxModeleCaisse(std::int32_t modele);
// Name of a register model as the register page lists it; empty for an unknown model.
const char* NomModeleCaisse(std::int32_t modele);

// Whether the camera may still be added to record index: fewer than the kind's limit of the
// other records of the table already name it.
bool CameraAffectableCaisse(int index, std::uint32_t idCamera);
bool CameraAffectableAcces(int index, std::uint32_t idCamera);
bool CameraAffectableMesures(int index, std::uint32_t idCamera);

// The pages' adding of one camera to the working copy of record index's camera list (index:
// the record's place in its table, so that the record itself is not counted among the
// others). In this order: a camera already in the list is left as it is (DejaListee, no
// box); a full list is refused (ListePleine): for a register when it holds as many cameras as
// its model allows (an unknown model counts as "LEO 2"), with "<model> : <limit> cam\xE9ra(s)
// pour ce mod\xE8le de caisse"; for an access control or a measuring point at 10 cameras, with
// the page's own message (empty text); a camera that as many other records of the table as
// the limit allows already name is refused (LimiteAtteinte) with "Une cam\xE9ra ne peut \xEAtre
// affect\xE9e \xE0 plus de <n> caisses" (5), "... contr\xF4les d'acc\xE8s" (10) or "... point de
// mesures" (10). Captions are the page's own (language file). Else the camera is appended and
// counted.
enum class TAjoutCamera : std::uint8_t { Ajoutee, DejaListee, ListePleine, LimiteAtteinte };
TVerdict<TAjoutCamera> AjouteCameraCaisse(TParamCaisse& copie, int index, std::uint32_t idCamera);
TVerdict<TAjoutCamera> AjouteCameraAcces(TParamAcces& copie, int index, std::uint32_t idCamera);
TVerdict<TAjoutCamera> AjouteCameraMesures(TParamMesures& copie, int index, std::uint32_t idCamera);

// The register page's checks before storing record index with the label, code, model and
// number of cameras of the page.
struct TControleCaisse {
  std::string Libelle;  // the label trimmed (the page shows it back)
  bool LibelleVide = false;
  bool TropDeCameras = false;
  // "<model limit> cam\xE9ra(s) associ\xE9e(s) au plus pour ce mod\xE8le de caisse" and CR LF when
  // TropDeCameras.
  std::string TexteCameras;
  // Another register already has the label (compared like every label of the store), or
  // else the code; the first such register ends the search.
  bool LibelleDoublon = false;
  bool CodeDoublon = false;
  // Registers of another model met before that; when nothing is refused and there are any,
  // the page asks for confirmation with TexteConflit.
  int NbConflits = 0;
  std::string TexteConflit;  // "Conflit : <n> caisse(s) sont de mod\xE8le diff\xE9rent." ...
  bool Refuse() const { return LibelleVide || TropDeCameras || LibelleDoublon || CodeDoublon; }
};
TControleCaisse ControleSaisieCaisse(int index, std::string_view libelle, std::int32_t code,
                                     std::int32_t modele, int nbCameras);

// Removes a camera leaving the configuration from every list of the kind: the following
// entries move up, the last place is cleared and the count decreases (never below 0).
void RetireCameraCaisses(std::uint32_t idCamera);
void RetireCameraAcces(std::uint32_t idCamera);
void RetireCameraMesures(std::uint32_t idCamera);
