// Record files and tables of the configuration store.
//
// Each record kind lives in a table object of fixed-size packed records that is the memory
// image of one file in the data folder (raw array of records, no header). One generic
// mechanism loads, saves, sorts and searches every table; a kind plugs in with a descriptor
// (TTypeEnregistrement) and thin named wrappers (ChargeParametresCameras, IndexCamera...).
//
// Saving never truncates the real file: the records go to a temporary file of the same
// folder, which is flushed to disk and then renamed over the old file, so that a crash or a
// full disk leaves either the old file or the new one. A table whose existing file could not
// be opened at load is not an empty table but an unknown one: the load fails (start-up names
// the file and stops) and the table refuses to be saved over that file.
//
// Record files hold secrets (scrambled user passwords, camera credentials): a new one is
// readable by its owner only; a replaced one keeps its mode without any access for others.
//
// Everything runs on the settings program's main thread; no lock guards the tables.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

// The configuration in memory differs from the files (set by every repair that changed a
// record and by the settings pages; cleared by start-up and after a successful save).
extern bool ConfigModifiee;

// Load-time clamps of a 32-bit field (the field may be unaligned inside a packed record).
// BornePort: below 1 -> defaut, above 65535 -> 65535. BorneValeur: below minimum -> defaut,
// then above maximum -> maximum. Signed comparisons; true only when a new value was stored.
bool BornePort(void* champ, std::int32_t defaut);
bool BorneValeur(void* champ, std::int32_t defaut, std::int32_t minimum, std::int32_t maximum);

// How a table is ordered after loading and by its Tri function.
enum class TCleTri : std::uint8_t {
  Aucune,       // no sort
  Libelle,      // zero-terminated label, ASCII letters folded (CompareAsciiFold)
  EntierSigne,  // signed 32-bit value
};

// Makes a record table object (TTableCameras...) fresh, as the process starts with it: the
// records zeroed, the count 0, no failed open. The object is rebuilt where it lives, so that
// its descriptor points into it again: a table is never copied, and some are megabytes, too
// big for a temporary on the stack.
template <typename TTable>
void RemetANeuf(TTable& table) {
  table.~TTable();
  ::new (static_cast<void*>(&table)) TTable();
}

// Descriptor of one record kind. The constant part describes the kind; ErreurOuverture is
// the state the loader leaves for the saver.
struct TTypeEnregistrement {
  const char* NomFichier;   // file name in the data folder
  std::size_t Taille;       // bytes of one record
  std::int32_t Capacite;    // records the table can hold
  void* Table;              // Capacite records
  std::int32_t* Nombre;     // count; nullptr: fixed array always written whole
  std::size_t OffsetId;     // 32-bit id (4, or 0 for the map record)
  const char* NomChargeur;  // names used in the reports
  const char* NomSauveur;
  bool (*Controle)(int index);  // load-time repair of one record
  TCleTri Cle;
  std::size_t OffsetCle;
  std::size_t TailleCle;         // width of a label key
  void (*TriPropre)();           // replaces the record sort (monitoring: its screens)
  bool IdPositifSeulement;       // records with a signed id <= 0 are dropped at load
  bool ErreursSousNom;           // read/seek reported as "erreur : read" under the loader's name
  const char* MessageException;  // reported when the loading loop raises; nullptr: none
  void (*SansEnregistrement)();  // single-record kinds: builds slot 0 when the file held none
  void (*ApresEcriture)(int index);  // called after each record written by the saver

  // errno of the failed open of an existing file at the last load, 0 when the load read the
  // file (or found none). While not 0 the saver refuses to replace the file.
  int ErreurOuverture;
};

// The record files that exist but could not be opened by the last load of their table, in
// load order: the one list start-up reports from. A later load that opens the file, or finds
// it gone, takes it off.
struct TFichierInaccessible {
  std::string Chemin;  // local path
  int Erreur;          // errno of the failed open
};
const std::vector<TFichierInaccessible>& FichiersInaccessibles();
// The report of such a file, naming it: "Impossible d'ouvrir le fichier <chemin>".
std::string TexteFichierInaccessible(const std::string& chemin);

// Mode for a file holding secrets that is written to replace chemin: 0600 when chemin does
// not exist; otherwise chemin's own permission bits without any access for others (an owner
// or group setting made on purpose is kept, the world never reads the new file).
mode_t ModeFichierPrive(const std::string& chemin);

// Path of a file of the data folder in local form ("<RepDonnees>\<nom>" made local).
std::string CheminFichierDonnees(const char* nom);

// The generic loader and saver (reports through the message functions, show-box flag false).
bool ChargeTable(TTypeEnregistrement& type);
bool SauveTable(TTypeEnregistrement& type);

// Sorts the table with its key (stable bubble sort over whole records).
void TriTable(const TTypeEnregistrement& type);
// The same sort over any block array (the screens inside a monitoring record).
void TriBlocs(void* base, std::size_t taille, int nombre, TCleTri cle, std::size_t offsetCle,
              std::size_t tailleCle);

// Index of the first record among the count whose id equals id, -1 when none.
int IndexTable(const TTypeEnregistrement& type, std::uint32_t id);
int IndexBlocs(const void* base, std::size_t taille, int nombre, std::size_t offsetId,
               std::uint32_t id);
// Largest id (signed) among the count, 0 when none is above 0.
std::int32_t MaxIdTable(const TTypeEnregistrement& type);
std::int32_t MaxIdBlocs(const void* base, std::size_t taille, int nombre, std::size_t offsetId);

// Whole-block descriptor I/O: LitBloc returns the bytes read (fewer only at the end of the
// file or on an error, errno telling which); EcritBloc is false when not all could be written.
std::size_t LitBloc(int fd, void* destination, std::size_t taille);
bool EcritBloc(int fd, const void* source, std::size_t taille);

// Test hooks.
// Opens a record file (the loader: read-write without creating it). Default: open(2).
extern int (*OuvertureFichierEnregistrements)(const char* chemin, int drapeaux, mode_t mode);
// Called by the saver once the temporary file is written and flushed, just before it
// replaces the real file; returning false makes the save fail like a write error (with the
// errno the hook leaves). Default: none.
extern bool (*AvantRemplacementFichier)(const std::string& temporaire, const std::string& fichier);
