/*
 * Loads, saves, sorts and searches tables of fixed-size records, knowing each kind only through
 * its descriptor. A load empties the table, reads the file record by record, lets the kind repair
 * each kept record in place, then sorts. ErreurOuverture carries a failed open from ChargeTable to
 * SauveTable, which then refuses to write, so a table has to be loaded before it is saved.
 * ConfigModifiee and the list of inaccessible files are shared by all the tables. The functions on
 * blocks take plain memory, so they also serve arrays that have no descriptor.
 */
#include "suite/records/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/paths/fileio.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/folders.h"
#include "suite/traces.h"

// SauveTable does not touch this flag, even on success: clearing it is up to the caller, who knows
// when all the tables are written.
bool ConfigModifiee = false;

namespace {

// Adds O_CLOEXEC itself, so that a program started by this process does not inherit the record
// file. The mode counts only if the flags ask for creation.
int OuvertureParDefaut(const char* chemin, int drapeaux, mode_t mode) {
  return ::open(chemin, drapeaux | O_CLOEXEC, mode);
}

// Copies the bytes instead of reading through an int pointer, because fields of packed records can
// sit at odd offsets, such as PortNotif at 231.
std::int32_t LitI32(const void* p) {
  std::int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The length stops at the field's width, so a label that fills its field without a final zero does
// not run into the next one. The view points into the record and is stale once a sort moves it.
std::string_view Libelle(const unsigned char* p, std::size_t taille) {
  const char* texte = reinterpret_cast<const char*>(p);
  return std::string_view(texte, strnlen(texte, taille));
}

void Signale(const std::string& texte, const char* titre) {
  SignaleMessage(texte.c_str(), titre, 0, false);
}

void SignaleErrno(int numero, const std::string& texte, const char* titre) {
  SignaleErreurErrno(numero, texte.c_str(), titre, 0, false);
}

// Makes a rename durable; a failure here does not undo the save.
void SynchroniseDossier(const std::string& chemin) {
  // The rename changes the folder, not the file's contents, so it is the folder that has to be
  // flushed. A path without a folder part means the current one.
  const std::string dossier = plat::paths::ExtractFileDir(chemin);
  const int fd =
      ::open(dossier.empty() ? "." : dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Built on first use, so it is ready even for a load run while other globals are still being
// constructed.
std::vector<TFichierInaccessible>& Inaccessibles() {
  static std::vector<TFichierInaccessible> liste;
  return liste;
}

// Any older entry for the path goes first, so a file is listed once at most, with its latest
// error; an error of 0 just removes it.
void NoteOuverture(const std::string& chemin, int erreur) {
  auto& liste = Inaccessibles();
  std::erase_if(liste, [&](const TFichierInaccessible& f) { return f.Chemin == chemin; });
  if (erreur != 0) liste.push_back({chemin, erreur});
}

}  // namespace

int (*OuvertureFichierEnregistrements)(const char*, int, mode_t) = OuvertureParDefaut;

const std::vector<TFichierInaccessible>& FichiersInaccessibles() {
  return Inaccessibles();
}

std::string TexteFichierInaccessible(const std::string& chemin) {
  return "Impossible d'ouvrir le fichier " + chemin;
}

// Example: an existing 0644 gives 0640, and 0775 gives 0770.
mode_t ModeFichierPrive(const std::string& chemin) {
  struct stat existant;
  if (::stat(chemin.c_str(), &existant) != 0) return S_IRUSR | S_IWUSR;
  return existant.st_mode & (S_IRWXU | S_IRWXG);
}

std::size_t LitBloc(int fd, void* destination, std::size_t taille) {
  return plat::io::ReadFull(fd, destination, taille);
}

bool EcritBloc(int fd, const void* source, std::size_t taille) {
  return plat::io::WriteAll(fd, source, taille);
}
bool (*AvantRemplacementFichier)(const std::string&, const std::string&) = nullptr;

bool BornePort(void* champ, std::int32_t defaut) {
  const std::int32_t valeur = LitI32(champ);
  std::int32_t nouvelle = valeur;
  // The low test comes before the high one: 0 or a negative port takes the default, 70000 becomes
  // 65535.
  if (nouvelle < 1) nouvelle = defaut;
  if (nouvelle > 65535) nouvelle = 65535;
  if (nouvelle == valeur) return false;
  std::memcpy(champ, &nouvelle, sizeof nouvelle);
  return true;
}

bool BorneValeur(void* champ, std::int32_t defaut, std::int32_t minimum, std::int32_t maximum) {
  const std::int32_t valeur = LitI32(champ);
  std::int32_t nouvelle = valeur;
  // A value that is too low goes to the default, not to the minimum: with default 500 and range
  // 100 to 100000, 50 becomes 500. The default itself is not checked against the minimum.
  if (nouvelle < minimum) nouvelle = defaut;
  if (nouvelle > maximum) nouvelle = maximum;
  if (nouvelle == valeur) return false;
  std::memcpy(champ, &nouvelle, sizeof nouvelle);
  return true;
}

std::string CheminFichierDonnees(const char* nom) {
  // At most 200 bytes of the data folder's name are used.
  return plat::paths::Local(plat::text::Format("%.200s\\%s", Dossiers.RepDonnees.c_str(), nom));
}

bool ChargeTable(TTypeEnregistrement& type) {
  auto* table = static_cast<unsigned char*>(type.Table);
  if (type.Nombre != nullptr) *type.Nombre = 0;
  // Clears the whole capacity, not just the records in use, so slots beyond the new count hold
  // zeros. SansEnregistrement builds its record on those zeros.
  std::memset(table, 0, static_cast<std::size_t>(type.Capacite) * type.Taille);
  type.ErreurOuverture = 0;

  // Errors are noted here with their errno, which later calls would overwrite, and reported once
  // the file is closed and the table sorted.
  bool erreurLecture = false, erreurSeek = false, exception = false;
  int errnoLecture = 0, errnoSeek = 0;
  int pris = 0;

  const std::string chemin = CheminFichierDonnees(type.NomFichier);
  errno = 0;
  // Opened for writing too, although the loader only reads: a file that may be read but not
  // written thus counts as inaccessible at load time, not at the first save.
  const int fd = OuvertureFichierEnregistrements(chemin.c_str(), O_RDWR, 0);
  if (fd < 0) {
    // A missing file is an empty table. An existing file that cannot be opened leaves the
    // table empty too, but that emptiness means nothing: an empty user table would let
    // anyone in as administrator, an empty camera table would be edited and saved over the
    // real one. The load fails and the file is never replaced by that table.
    if (!plat::io::IsMissing(errno)) type.ErreurOuverture = errno != 0 ? errno : EACCES;
  } else {
    std::vector<unsigned char> tampon(type.Taille);
    try {
      // i is the place in the file and pris the place in the table. They part when a record is
      // dropped: with IdPositifSeulement, ids 3, 0, 5 in the file fill slots 0 and 1 with 3 and 5.
      for (int i = 0; i < type.Capacite; ++i) {
        errno = 0;
        if (::lseek(fd, static_cast<off_t>(i) * static_cast<off_t>(type.Taille), SEEK_SET) < 0) {
          erreurSeek = true;
          errnoSeek = errno;
          break;
        }
        errno = 0;
        const std::size_t lu = LitBloc(fd, tampon.data(), type.Taille);
        if (lu == 0) break;
        // A partial record is an error and is not kept, but the whole records before it stay in
        // the table. With 5368-byte records, a 6000-byte file gives one record and a failed load.
        if (lu < type.Taille) {
          erreurLecture = true;
          errnoLecture = errno;
          break;
        }
        if (type.IdPositifSeulement && LitI32(tampon.data() + type.OffsetId) <= 0) continue;
        std::memcpy(table + static_cast<std::size_t>(pris) * type.Taille, tampon.data(),
                    type.Taille);
        // The repair takes an index and works on the table itself, so the record must be copied
        // there first. Its result is not needed here, as the repairs set ConfigModifiee
        // themselves.
        if (type.Controle != nullptr) type.Controle(pris);
        ++pris;
      }
    } catch (...) {
      exception = true;
      // The record whose handling raised is not part of the table.
      if (pris < type.Capacite) {
        std::memset(table + static_cast<std::size_t>(pris) * type.Taille, 0, type.Taille);
      }
      if (type.MessageException != nullptr) Signale(type.MessageException, "Initialisation");
    }
    ::close(fd);
  }
  if (type.Nombre != nullptr) *type.Nombre = pris;

  // Also runs after a failed open, so a single-record kind has usable values in memory;
  // ErreurOuverture still keeps them from being saved.
  if (type.Capacite == 1 && pris == 0 && type.SansEnregistrement != nullptr) {
    type.SansEnregistrement();
    if (type.Nombre != nullptr) *type.Nombre = 1;
  }

  // Sorting waits until the whole file is read, because the repairs address records by their slot
  // and may change a label.
  if (type.TriPropre != nullptr) {
    type.TriPropre();
  } else {
    TriTable(type);
  }

  NoteOuverture(chemin, type.ErreurOuverture);
  const bool echec = erreurLecture || erreurSeek || exception || type.ErreurOuverture != 0;
  if (echec) Signale(std::string("erreur : ") + type.NomChargeur, "Initialisation");
  if (type.ErreurOuverture != 0) {
    SignaleErrno(type.ErreurOuverture, TexteFichierInaccessible(chemin), type.NomChargeur);
  }
  if (erreurLecture) {
    // The flag decides whether the loader's name is the title of the report or part of its text.
    if (type.ErreursSousNom) {
      SignaleErrno(errnoLecture, "erreur : read", type.NomChargeur);
    } else {
      SignaleErrno(errnoLecture, std::string("erreur: read, ") + type.NomChargeur,
                   "Initialisation");
    }
  }
  if (erreurSeek) {
    if (type.ErreursSousNom) {
      SignaleErrno(errnoSeek, "erreur : seek", type.NomChargeur);
    } else {
      SignaleErrno(errnoSeek, std::string("erreur: seek, ") + type.NomChargeur, "Initialisation");
    }
  }
  return !echec;
}

bool SauveTable(TTypeEnregistrement& type) {
  enum class Erreur { Aucune, Ouverture, Ecriture, Seek };
  Erreur erreur = Erreur::Aucune;
  int numero = 0;
  // Call it straight after the failing call, before anything else can change errno.
  const auto echoue = [&](Erreur e) {
    erreur = e;
    numero = errno;
  };

  const std::string chemin = CheminFichierDonnees(type.NomFichier);
  const std::string temporaire = chemin + ".tmp";
  // The count is brought into 0..Capacite so that a wrong one cannot make the loop read outside
  // the table.
  int nombre = type.Nombre != nullptr ? *type.Nombre : type.Capacite;
  if (nombre < 0) nombre = 0;
  if (nombre > type.Capacite) nombre = type.Capacite;
  const auto* table = static_cast<const unsigned char*>(type.Table);

  if (type.ErreurOuverture != 0) {
    // The table was loaded empty from a file it could not open: never replace that file.
    erreur = Erreur::Ouverture;
    numero = type.ErreurOuverture;
  } else {
    errno = 0;
    // Created for the owner only, so the contents are not exposed before fchmod sets the final
    // mode. O_TRUNC matters when an interrupted save left a longer file: its extra records would
    // otherwise follow the new ones.
    const int fd =
        ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
      echoue(Erreur::Ouverture);
    } else {
      // Also narrows a temporary file left wider by an older run.
      ::fchmod(fd, ModeFichierPrive(chemin));
      for (int i = 0; i < nombre; ++i) {
        errno = 0;
        if (::lseek(fd, static_cast<off_t>(i) * static_cast<off_t>(type.Taille), SEEK_SET) < 0) {
          echoue(Erreur::Seek);
          break;
        }
        errno = 0;
        if (!EcritBloc(fd, table + static_cast<std::size_t>(i) * type.Taille, type.Taille)) {
          echoue(Erreur::Ecriture);
          break;
        }
        if (type.ApresEcriture != nullptr) type.ApresEcriture(i);
      }
      errno = 0;
      // Flushed before the rename; otherwise a crash could leave the real name on a file whose
      // data never reached the disk.
      if (erreur == Erreur::Aucune && ::fsync(fd) != 0) echoue(Erreur::Ecriture);
      errno = 0;
      if (erreur == Erreur::Aucune && AvantRemplacementFichier != nullptr &&
          !AvantRemplacementFichier(temporaire, chemin)) {
        echoue(Erreur::Ecriture);
      }
      errno = 0;
      // Some file systems report a failed write only at close, so its result decides too. The
      // first error is kept if there was one.
      if (::close(fd) != 0 && erreur == Erreur::Aucune) echoue(Erreur::Ecriture);
      errno = 0;
      // Both names are in the same folder, hence on one file system, where rename replaces the old
      // file in one step.
      if (erreur == Erreur::Aucune && ::rename(temporaire.c_str(), chemin.c_str()) != 0) {
        echoue(Erreur::Ecriture);
      }
      if (erreur == Erreur::Aucune) {
        SynchroniseDossier(chemin);
      } else {
        ::unlink(temporaire.c_str());
      }
    }
  }

  if (erreur == Erreur::Aucune) return true;
  Signale(std::string("erreur : ") + type.NomSauveur, "Initialisation");
  switch (erreur) {
    case Erreur::Ouverture:
      SignaleErrno(numero, "erreur : open", type.NomSauveur);
      break;
    case Erreur::Ecriture:
      SignaleErrno(numero, "erreur : write", type.NomSauveur);
      break;
    case Erreur::Seek:
      SignaleErrno(numero, "erreur : seek", type.NomSauveur);
      break;
    case Erreur::Aucune:
      break;
  }
  return false;
}

// Whole records move, so an index obtained before a sort may point to another record afterwards;
// keep ids instead.
void TriBlocs(void* base, std::size_t taille, int nombre, TCleTri cle, std::size_t offsetCle,
              std::size_t tailleCle) {
  if (cle == TCleTri::Aucune || nombre < 2) return;
  auto* blocs = static_cast<unsigned char*>(base);
  const auto plusGrand = [&](const unsigned char* a, const unsigned char* b) {
    if (cle == TCleTri::EntierSigne) return LitI32(a + offsetCle) > LitI32(b + offsetCle);
    return plat::text::CompareAsciiFold(Libelle(a + offsetCle, tailleCle),
                                        Libelle(b + offsetCle, tailleCle)) > 0;
  };
  std::vector<unsigned char> temporaire(taille);
  bool echange = true;
  while (echange) {
    echange = false;
    for (int i = 0; i + 1 < nombre; ++i) {
      unsigned char* a = blocs + static_cast<std::size_t>(i) * taille;
      unsigned char* b = a + taille;
      // Only a strictly greater key is swapped. This keeps equal keys in order and lets the loop
      // end, since swapping equals would go on forever. Labels "b", "A", "a" become "A", "a", "b"
      // in one pass, and a second pass without a swap stops the loop.
      if (!plusGrand(a, b)) continue;
      std::memcpy(temporaire.data(), a, taille);
      std::memcpy(a, b, taille);
      std::memcpy(b, temporaire.data(), taille);
      echange = true;
    }
  }
}

void TriTable(const TTypeEnregistrement& type) {
  // A fixed array without a count is left unsorted, so its entries keep their slots.
  if (type.Nombre == nullptr) return;
  TriBlocs(type.Table, type.Taille, *type.Nombre, type.Cle, type.OffsetCle, type.TailleCle);
}

int IndexBlocs(const void* base, std::size_t taille, int nombre, std::size_t offsetId,
               std::uint32_t id) {
  const auto* blocs = static_cast<const unsigned char*>(base);
  for (int i = 0; i < nombre; ++i) {
    // Compared as unsigned, so a stored -1 matches 0xFFFFFFFF. With duplicate ids the lowest index
    // wins.
    if (static_cast<std::uint32_t>(
            LitI32(blocs + static_cast<std::size_t>(i) * taille + offsetId)) == id) {
      return i;
    }
  }
  return -1;
}

std::int32_t MaxIdBlocs(const void* base, std::size_t taille, int nombre, std::size_t offsetId) {
  const auto* blocs = static_cast<const unsigned char*>(base);
  // Starting from 0 leaves negative ids out: -4, 7, 3 gives 7, and an empty table gives 0, so that
  // its first new id is 1.
  std::int32_t max = 0;
  for (int i = 0; i < nombre; ++i) {
    const std::int32_t id = LitI32(blocs + static_cast<std::size_t>(i) * taille + offsetId);
    if (id > max) max = id;
  }
  return max;
}

int IndexTable(const TTypeEnregistrement& type, std::uint32_t id) {
  // Without a count every slot is searched, including zeroed ones, so looking for id 0 can find an
  // unused slot.
  const int nombre = type.Nombre != nullptr ? *type.Nombre : type.Capacite;
  return IndexBlocs(type.Table, type.Taille, nombre, type.OffsetId, id);
}

std::int32_t MaxIdTable(const TTypeEnregistrement& type) {
  const int nombre = type.Nombre != nullptr ? *type.Nombre : type.Capacite;
  return MaxIdBlocs(type.Table, type.Taille, nombre, type.OffsetId);
}
