// The generic record-file mechanism: clamps, load, sort, lookup, save and its safety.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "suite/records/camera.h"
#include "suite/records/channels.h"
#include "suite/records/user.h"
#include "tests/suite/records/records_fixture.h"

namespace records_test {
namespace {

using testing_support::Bytes;
using testing_support::GetI32;

TEST(Bornes, BornePortAndBorneValeur) {
  struct Cas {
    std::int32_t valeur, defaut, minimum, maximum;
    bool port;
    std::int32_t attendu;
    bool change;
  };
  const Cas cas[] = {
      {-5, 80, 0, 0, true, 80, true},
      {0, 80, 0, 0, true, 80, true},
      {70000, 80, 0, 0, true, 65535, true},
      {80, 80, 0, 0, true, 80, false},
      {65535, 80, 0, 0, true, 65535, false},
      {0, 500, 100, 100000, false, 500, true},
      {150000, 500, 100, 100000, false, 100000, true},
      {5, 10, 10, 90, false, 10, true},
      {50, 10, 10, 90, false, 50, false},
      // A default above the maximum is brought down to the maximum.
      {0, 200, 1, 90, false, 90, true},
      {INT_MIN, 7, 1, 90, false, 7, true},
  };
  for (const Cas& c : cas) {
    // The field may sit at an odd offset of a packed record.
    unsigned char tampon[9] = {};
    std::memcpy(tampon + 3, &c.valeur, 4);
    const bool change = c.port ? BornePort(tampon + 3, c.defaut)
                               : BorneValeur(tampon + 3, c.defaut, c.minimum, c.maximum);
    std::int32_t resultat;
    std::memcpy(&resultat, tampon + 3, 4);
    EXPECT_EQ(resultat, c.attendu) << c.valeur;
    EXPECT_EQ(change, c.change) << c.valeur;
  }
}

using ChargementTest = RecordsTest;

TEST_F(ChargementTest, MissingOrEmptyFileGivesEmptyTableWithoutMessage) {
  TableCameras.NbCameras = 5;
  TableCameras.ParamCameras[0].IdCamera = 9;
  EXPECT_TRUE(ChargeParametresCameras());
  EXPECT_EQ(TableCameras.NbCameras, 0);
  EXPECT_EQ(Val(TableCameras.ParamCameras[0].IdCamera), 0);

  Ecrit("cameras_v1.dat", "");
  EXPECT_TRUE(ChargeParametresCameras());
  EXPECT_EQ(TableCameras.NbCameras, 0);
  EXPECT_FALSE(ConfigModifiee);
  AttendAucunRapport();
}

TEST_F(ChargementTest, PartialCameraRecordIsAReadError) {
  const std::string deux = CameraOctets(1, "A").str() + CameraOctets(2, "B").str();
  Ecrit("cameras_v1.dat", deux + CameraOctets(3, "C").str().substr(0, 15928 / 2));
  EXPECT_FALSE(ChargeParametresCameras());
  EXPECT_EQ(TableCameras.NbCameras, 2);
  EXPECT_EQ(Val(TableCameras.ParamCameras[1].IdCamera), 2);
  EXPECT_EQ(Val(TableCameras.ParamCameras[2].IdCamera),
            0);  // the partial record stays out of the table
  AttendRapports({{"erreur : ChargeParametresCameras", "Initialisation"},
                  {"erreur: read, ChargeParametresCameras", "Initialisation"}});
}

TEST_F(ChargementTest, CamerasWithIdNotPositiveAreDropped) {
  Ecrit("cameras_v1.dat", CameraOctets(5, "A").str() + CameraOctets(0, "B").str() +
                              CameraOctets(-3, "C").str() + CameraOctets(7, "D").str());
  EXPECT_TRUE(ChargeParametresCameras());
  ASSERT_EQ(TableCameras.NbCameras, 2);
  EXPECT_EQ(Val(TableCameras.ParamCameras[0].IdCamera), 5);
  EXPECT_EQ(Val(TableCameras.ParamCameras[1].IdCamera), 7);
  EXPECT_EQ(IndexCamera(0), -1);
  AttendAucunRapport();
}

TEST_F(ChargementTest, OnlyTheFirstHundredRecordsAreRead) {
  std::string cameras, utilisateurs;
  for (int i = 0; i < 150; ++i) {
    // Record 10 is dropped, yet the 100th record of the file is the last one looked at.
    cameras += CameraOctets(i == 10 ? 0 : i + 1, "C" + std::to_string(1000 + i)).str();
    utilisateurs += Bytes(7873).U32(4, i + 1).Text(8, "U" + std::to_string(1000 + i)).str();
  }
  Ecrit("cameras_v1.dat", cameras);
  Ecrit("utilisateurs_v1.dat", utilisateurs);
  EXPECT_TRUE(ChargeParametresCameras());
  EXPECT_EQ(TableCameras.NbCameras, 99);
  EXPECT_EQ(MaxIdCameras(), 100);
  EXPECT_EQ(IndexCamera(101), -1);
  EXPECT_TRUE(ChargeParametresUtilisateurs());
  EXPECT_EQ(TableUtilisateurs.NbUtilisateurs, 100);
  EXPECT_EQ(MaxIdUtilisateurs(), 100);
  AttendAucunRapport();
}

TEST_F(ChargementTest, LabelSortIsStableAndFoldsAsciiOnly) {
  // Ids tell the records apart after the sort.
  const char* libelles[] = {"b", "A", "a", "_x", "Z", "\xC9t\xE9", "z", "e\xE9", "EZ", "ez"};
  std::string fichier;
  for (int i = 0; i < 10; ++i) fichier += CameraOctets(i + 1, libelles[i]).str();
  Ecrit("cameras_v1.dat", fichier);
  ASSERT_TRUE(ChargeParametresCameras());
  // A, a (file order kept), b, EZ/ez (equal, file order kept), e + accent after EZ/ez
  // (0xE9 > 'Z'), Z/z, "_x" after Z ('_' > 'Z'), the accented capital last.
  const std::int32_t attendus[] = {2, 3, 1, 9, 10, 8, 5, 7, 4, 6};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(TableCameras.ParamCameras[i].IdCamera, attendus[i]) << i;
}

TEST_F(ChargementTest, LookupAndLargestId) {
  EXPECT_EQ(MaxIdCameras(), 0);
  Ecrit("cameras_v1.dat",
        CameraOctets(4, "A").str() + CameraOctets(9, "B").str() + CameraOctets(4, "C").str());
  ASSERT_TRUE(ChargeParametresCameras());
  EXPECT_EQ(IndexCamera(4), 0);
  EXPECT_EQ(IndexCamera(9), 1);
  EXPECT_EQ(IndexCamera(5), -1);
  EXPECT_EQ(MaxIdCameras(), 9);
  // Slots beyond the count are not part of the table.
  TableCameras.ParamCameras[3].IdCamera = 50;
  EXPECT_EQ(IndexCamera(50), -1);
  EXPECT_EQ(MaxIdCameras(), 9);
}

// A kind of the mechanism's own, to reach the paths no built kind of this issue has: the
// reports under the loader's name, a repair that raises, a signed sort key and a fixed array.
#pragma pack(push, 1)
struct TEssai {
  std::uint8_t Reserve[4];
  std::int32_t Id;
  std::uint8_t Octets[21];
  std::int32_t Code;
  std::uint8_t Fin[3];
};
#pragma pack(pop)
static_assert(sizeof(TEssai) == 36);
TEssai Essais[20];
std::int32_t NbEssais = 0;
bool LeveSurId3(int index) {
  if (Essais[index].Id == 3) throw std::runtime_error("repair");
  return false;
}

TTypeEnregistrement TypeEssai() {
  return TTypeEnregistrement{
      .NomFichier = "essais_v1.dat",
      .Taille = sizeof(TEssai),
      .Capacite = 20,
      .Table = Essais,
      .Nombre = &NbEssais,
      .OffsetId = 4,
      .NomChargeur = "ChargeParametresPeripheriques",
      .NomSauveur = "SauveParametresPeripheriques",
      .Controle = nullptr,
      .Cle = TCleTri::EntierSigne,
      .OffsetCle = 29,
      .TailleCle = 4,
      .TriPropre = nullptr,
      .IdPositifSeulement = false,
      .ErreursSousNom = true,
      .MessageException = nullptr,
      .SansEnregistrement = nullptr,
      .ApresEcriture = nullptr,
      .ErreurOuverture = 0,
  };
}

std::string Essai(std::int32_t id, std::int32_t code) {
  return Bytes(36).I32(4, id).I32(29, code).str();
}

TEST_F(ChargementTest, ReportsUnderTheLoadersNameAndSignedKeySort) {
  TTypeEnregistrement type = TypeEssai();
  Ecrit("essais_v1.dat", Essai(1, 5) + Essai(2, -1) + Essai(3, 3) + Essai(4, 0).substr(0, 18));
  EXPECT_FALSE(ChargeTable(type));
  ASSERT_EQ(NbEssais, 3);
  EXPECT_EQ(Val(Essais[0].Code), -1);
  EXPECT_EQ(Val(Essais[1].Code), 3);
  EXPECT_EQ(Val(Essais[2].Code), 5);
  AttendRapports({{"erreur : ChargeParametresPeripheriques", "Initialisation"},
                  {"erreur : read", "ChargeParametresPeripheriques"}});
}

TEST_F(ChargementTest, ExceptionInTheLoopIsReportedAndKeepsTheRecordsBefore) {
  TTypeEnregistrement type = TypeEssai();
  type.Controle = LeveSurId3;
  type.MessageException = "erreur : chargement param\xE8tres Caisses";
  Ecrit("essais_v1.dat", Essai(1, 9) + Essai(2, 4) + Essai(3, 1) + Essai(4, 0));
  EXPECT_FALSE(ChargeTable(type));
  ASSERT_EQ(NbEssais, 2);
  EXPECT_EQ(Val(Essais[0].Id), 2);  // sorted by code
  EXPECT_EQ(Val(Essais[1].Id), 1);
  EXPECT_EQ(Val(Essais[2].Id), 0);
  AttendRapports({{"erreur : chargement param\xE8tres Caisses", "Initialisation"},
                  {"erreur : ChargeParametresPeripheriques", "Initialisation"}});
}

TEST_F(ChargementTest, FixedArrayLoadsInPlaceAndIsWrittenWhole) {
  TTypeEnregistrement type = TypeEssai();
  type.Nombre = nullptr;
  type.Cle = TCleTri::Aucune;
  std::string dix;
  for (int i = 0; i < 10; ++i) dix += Essai(30 - i, i);
  Ecrit("essais_v1.dat", dix);
  EXPECT_TRUE(ChargeTable(type));
  EXPECT_EQ(Val(Essais[9].Id), 21);
  EXPECT_EQ(Val(Essais[10].Id), 0);
  EXPECT_TRUE(SauveTable(type));
  EXPECT_EQ(Lit("essais_v1.dat"), dix + std::string(10 * 36, '\0'));
}

using SauvegardeTest = RecordsTest;

TEST_F(SauvegardeTest, SavedFileIsTheLoadedBytesInSortedOrder) {
  const std::string a = CameraOctets(3, "Alpha").str();
  const std::string b = CameraOctets(1, "beta").str();
  Ecrit("cameras_v1.dat", b + a);
  ASSERT_TRUE(ChargeParametresCameras());
  EXPECT_FALSE(ConfigModifiee);
  EXPECT_TRUE(SauveParametresCameras());
  EXPECT_EQ(Lit("cameras_v1.dat"), a + b);
  EXPECT_FALSE(Existe("cameras_v1.dat.tmp"));
  AttendAucunRapport();
}

TEST_F(SauvegardeTest, EmptyTableSavesAnEmptyFileAndMissingFileIsCreated) {
  ASSERT_TRUE(ChargeParametresCameras());  // no file
  EXPECT_TRUE(SauveParametresCameras());
  EXPECT_TRUE(Existe("cameras_v1.dat"));
  EXPECT_EQ(Lit("cameras_v1.dat"), "");
  Ecrit("cameras_v1.dat", CameraOctets(1, "A").str());
  TableCameras.NbCameras = 0;
  EXPECT_TRUE(SauveParametresCameras());
  EXPECT_EQ(Lit("cameras_v1.dat"), "");
  AttendAucunRapport();
}

int RefuseOuverture(const char* chemin, int drapeaux, mode_t mode) {
  if (std::string(chemin).ends_with("/cameras_v1.dat")) {
    errno = EACCES;
    return -1;
  }
  return ::open(chemin, drapeaux, mode);
}

// An existing file that cannot be opened is not an empty table: the load fails and names the
// file, the table is never saved over it, and a later load that reads the file clears it.
TEST_F(SauvegardeTest, FileThatCannotBeOpenedFailsTheLoadAndIsNeverOverwritten) {
  const std::string ancien = CameraOctets(1, "A").str() + CameraOctets(2, "B").str();
  const std::string chemin = inst_.Data("cameras_v1.dat");
  struct Cas {
    const char* nom;
    bool sousRoot;  // whether the way stops root too
    int erreur;
    const char* texteErreur;
    void (*prepare)(const std::string& chemin);
  };
  const Cas cas[] = {
      {"refused open", true, EACCES, "Permission denied",
       [](const std::string&) { OuvertureFichierEnregistrements = RefuseOuverture; }},
      {"folder in its place", true, EISDIR, "Is a directory",
       [](const std::string& c) {
         std::filesystem::remove(c);
         std::filesystem::create_directory(c);
       }},
      {"mode 0000", false, EACCES, "Permission denied",
       [](const std::string& c) { ASSERT_EQ(chmod(c.c_str(), 0), 0); }},
      // Opened for reading and writing: a file it cannot write is refused the same way.
      {"read-only", false, EACCES, "Permission denied",
       [](const std::string& c) { ASSERT_EQ(chmod(c.c_str(), 0444), 0); }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    if (!c.sousRoot && geteuid() == 0) continue;  // file modes do not stop root
    std::filesystem::remove_all(chemin);
    Ecrit("cameras_v1.dat", ancien);
    std::filesystem::remove(inst_.Path("Zorovidi.txt"));
    std::filesystem::remove(inst_.Path("Zorovidi.log"));
    c.prepare(chemin);

    EXPECT_FALSE(ChargeParametresCameras());
    EXPECT_EQ(TableCameras.NbCameras, 0);
    ASSERT_EQ(FichiersInaccessibles().size(), 1u);
    EXPECT_EQ(FichiersInaccessibles()[0].Chemin, chemin);
    EXPECT_EQ(FichiersInaccessibles()[0].Erreur, c.erreur);
    InitNouvelleCamera(0);
    TableCameras.NbCameras = 1;
    EXPECT_FALSE(SauveParametresCameras());
    EXPECT_FALSE(Existe("cameras_v1.dat.tmp"));
    const std::string errno_ =
        " (errno " + std::to_string(c.erreur) + ": " + c.texteErreur + "\n)";
    AttendRapports({{"erreur : ChargeParametresCameras", "Initialisation"},
                    {"Impossible d'ouvrir le fichier " + chemin + errno_,
                     "ChargeParametresCameras"},
                    {"erreur : SauveParametresCameras", "Initialisation"},
                    {"erreur : open" + errno_, "SauveParametresCameras"}});

    // Once the file can be read again, the load takes it off the list and saving is allowed.
    OuvertureFichierEnregistrements = ouverture_;
    std::error_code ec;
    std::filesystem::permissions(chemin, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write, ec);
    if (std::filesystem::is_directory(chemin)) {
      std::filesystem::remove(chemin);
      Ecrit("cameras_v1.dat", ancien);
    }
    EXPECT_EQ(Lit("cameras_v1.dat"), ancien);
    ASSERT_TRUE(ChargeParametresCameras());
    EXPECT_EQ(TableCameras.NbCameras, 2);
    EXPECT_TRUE(FichiersInaccessibles().empty());
    EXPECT_TRUE(SauveParametresCameras());
  }
}

std::string g_temporaireVu, g_fichierVu;
bool DisquePlein(const std::string& temporaire, const std::string& fichier) {
  g_temporaireVu = testing_support::ReadAll(temporaire);
  g_fichierVu = testing_support::ReadAll(fichier);
  errno = ENOSPC;
  return false;
}

TEST_F(SauvegardeTest, FailureBeforeReplacingKeepsTheOldFile) {
  const std::string ancien = CameraOctets(1, "A").str() + CameraOctets(2, "B").str();
  Ecrit("cameras_v1.dat", ancien);
  ASSERT_TRUE(ChargeParametresCameras());
  TableCameras.ParamCameras[0].PortHttp = 81;
  TableCameras.NbCameras = 1;
  AvantRemplacementFichier = DisquePlein;
  EXPECT_FALSE(SauveParametresCameras());
  // The new content was complete in the temporary file while the real one was untouched.
  EXPECT_EQ(g_temporaireVu.size(), 15928u);
  EXPECT_EQ(GetI32(g_temporaireVu, 134), 81);
  EXPECT_EQ(g_fichierVu, ancien);
  EXPECT_EQ(Lit("cameras_v1.dat"), ancien);
  EXPECT_FALSE(Existe("cameras_v1.dat.tmp"));
  EXPECT_EQ(Val(TableCameras.ParamCameras[0].PortHttp), 81);  // the table in memory is kept
  AttendRapports(
      {{"erreur : SauveParametresCameras", "Initialisation"},
       {"erreur : write (errno 28: No space left on device\n)", "SauveParametresCameras"}});

  AvantRemplacementFichier = nullptr;
  EXPECT_TRUE(SauveParametresCameras());
  EXPECT_EQ(Lit("cameras_v1.dat"), g_temporaireVu);
}

bool Tue(const std::string&, const std::string&) {
  kill(getpid(), SIGKILL);
  return true;
}

TEST_F(SauvegardeTest, KillDuringSaveLeavesTheOldFileWhole) {
  const std::string ancien = CameraOctets(1, "A").str() + CameraOctets(2, "B").str();
  Ecrit("cameras_v1.dat", ancien);
  ASSERT_TRUE(ChargeParametresCameras());
  const pid_t enfant = fork();
  ASSERT_GE(enfant, 0);
  if (enfant == 0) {
    // The child saves a different table and is killed once its records are written.
    TableCameras.NbCameras = 1;
    AvantRemplacementFichier = Tue;
    SauveParametresCameras();
    _exit(0);
  }
  int etat = 0;
  ASSERT_EQ(waitpid(enfant, &etat, 0), enfant);
  ASSERT_TRUE(WIFSIGNALED(etat) && WTERMSIG(etat) == SIGKILL);
  EXPECT_EQ(Lit("cameras_v1.dat.tmp").size(), 15928u);
  EXPECT_EQ(Lit("cameras_v1.dat"), ancien);
  // A later save replaces the temporary file left by the killed one.
  EXPECT_TRUE(SauveParametresCameras());
  EXPECT_EQ(Lit("cameras_v1.dat"), ancien);
  EXPECT_FALSE(Existe("cameras_v1.dat.tmp"));
}

TEST_F(SauvegardeTest, TemporaryFileThatCannotBeCreatedIsAnOpenError) {
  const std::string ancien = CameraOctets(1, "A").str();
  Ecrit("cameras_v1.dat", ancien);
  ASSERT_TRUE(ChargeParametresCameras());
  std::filesystem::create_directory(inst_.Data("cameras_v1.dat.tmp"));
  EXPECT_FALSE(SauveParametresCameras());
  EXPECT_EQ(Lit("cameras_v1.dat"), ancien);
  AttendRapports({{"erreur : SauveParametresCameras", "Initialisation"},
                  {"erreur : open (errno 21: Is a directory\n)", "SauveParametresCameras"}});
}

// Record files hold passwords: a new one is the owner's alone; a replaced one keeps its mode
// but never gives others access.
TEST_F(SauvegardeTest, SavedFilesAreClosedToOthers) {
  const struct {
    int avant;  // -1: no file yet
    mode_t apres;
  } cas[] = {{-1, 0600}, {0644, 0640}, {0666, 0660}, {0640, 0640}, {0600, 0600}};
  const std::string chemin = inst_.Data("utilisateurs_v1.dat");
  for (const auto& c : cas) {
    SCOPED_TRACE(c.avant);
    std::filesystem::remove(chemin);
    if (c.avant >= 0) {
      Ecrit("utilisateurs_v1.dat", "");
      ASSERT_EQ(chmod(chemin.c_str(), static_cast<mode_t>(c.avant)), 0);
    }
    // A temporary file left wider by an interrupted save is narrowed too.
    Ecrit("utilisateurs_v1.dat.tmp", "");
    ASSERT_EQ(chmod(inst_.Data("utilisateurs_v1.dat.tmp").c_str(), 0666), 0);
    ASSERT_TRUE(ChargeParametresUtilisateurs());
    InitNouvelUtilisateur(0);
    TableUtilisateurs.NbUtilisateurs = 1;
    ASSERT_TRUE(SauveParametresUtilisateurs());
    struct stat st;
    ASSERT_EQ(stat(chemin.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.apres);
  }
}

}  // namespace
}  // namespace records_test
