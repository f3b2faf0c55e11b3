// The user record: new users, rights helpers, and the table's load and save.
#include "suite/records/user.h"
#include "suite/passwords.h"
#include "suite/records/camera.h"
#include "tests/suite/records/records_fixture.h"

namespace records_test {
namespace {

using testing_support::Bytes;
using testing_support::GetI32;
using testing_support::GetText;
using testing_support::GetU8;

using UtilisateurTest = RecordsTest;

// Overwrites the table from its first entry and sets the count, rather than appending. Numbers
// start at 10, so three cameras are 10, 11 and 12 and a camera number cannot be confused with its
// index.
void AjouteCameras(int nombre) {
  for (int k = 0; k < nombre; ++k) TableCameras.ParamCameras[k].IdCamera = 10 + k;
  TableCameras.NbCameras = nombre;
}

// Gives the stored form of a password for comparison with a record. The field is zeroed before the
// copy, so the bytes after the text are defined when the whole field is encrypted.
std::string MotDePasseChiffre(const char* clair) {
  char champ[21] = {};
  plat::text::CopyField(champ, clair);
  char chiffre[21];
  ChiffreMotDePasse(champ, chiffre);
  // The length is given explicitly because encrypted bytes may include a zero, which would end a
  // plain C string early.
  return std::string(chiffre, 21);
}

// Entry 0 is a special case: it gets the administrator login, the administrator flag and rights on
// the cameras present. Later entries get a generated login and none of these rights.
TEST_F(UtilisateurTest, FirstUserIsTheAdministratorOfEveryCamera) {
  AjouteCameras(3);
  EXPECT_EQ(InitNouvelUtilisateur(0), 1);
  const std::string r = Octets(TableUtilisateurs.ParamUtilisateurs[0]);
  Bytes attendu(7873);
  attendu.U32(4, 1).Text(8, "administrateur").Text(39, MotDePasseChiffre("kvmz"));
  attendu.U8(70, 1).U8(71, 1).U8(2877, 1);
  // Rights entries are 28 bytes long and start at offset 73, with the camera number first and four
  // flags from the fifth byte. For k = 2 the number 12 is at 129 and the flags are at 133 to 136.
  for (int k = 0; k < 3; ++k) {
    attendu.U32(73 + 28 * k, 10 + k).U8(77 + 28 * k, 1).U8(78 + 28 * k, 1);
    attendu.U8(79 + 28 * k, 1).U8(80 + 28 * k, 1);
  }
  EXPECT_EQ(r, attendu.str());
  char clair[21];
  DechiffreMotDePasse(TableUtilisateurs.ParamUtilisateurs[0].MotDePasse, clair);
  EXPECT_STREQ(clair, "kvmz");

  // InitNouvelUtilisateur fills an entry but leaves the count to its caller, so the first user has
  // to be counted here before the second is created.
  TableUtilisateurs.NbUtilisateurs = 1;
  EXPECT_EQ(InitNouvelUtilisateur(1), 2);
  Bytes second(7873);
  // Three cameras exist, yet the second user has no rights entry, and byte 71, set for the
  // administrator, stays zero.
  second.U32(4, 2).Text(8, "UTIL_1").Text(39, MotDePasseChiffre("kvmz")).U8(70, 1).U8(2877, 1);
  EXPECT_EQ(Octets(TableUtilisateurs.ParamUtilisateurs[1]), second.str());
}

TEST_F(UtilisateurTest, DefaultPasswordComesFromTheSettings) {
  // The setting is read when the user is created, so it has to be changed before the call.
  // Comparing encrypted fields works because the same clear text gives the same 21 bytes.
  Dossiers.MotDePasseUtilisateurDefaut = "autre";
  InitNouvelUtilisateur(0);
  EXPECT_EQ(std::string(TableUtilisateurs.ParamUtilisateurs[0].MotDePasse, 21),
            MotDePasseChiffre("autre"));
}

TEST_F(UtilisateurTest, LoginTakesTheFirstFreeNumberExactly) {
  struct Cas {
    std::vector<const char*> logins;
    const char* attendu;
  };
  // The number is the lowest one not in use, not the user count: with UTIL_2 taken and two users
  // present, the result is UTIL_1, which fills the gap.
  const Cas cas[] = {
      {{"administrateur", "UTIL_1", "UTIL_2"}, "UTIL_3"},
      {{"administrateur", "UTIL_2"}, "UTIL_1"},
      {{"util_1"}, "UTIL_1"},  // case-sensitive comparison
  };
  for (const Cas& c : cas) {
    // Only the count is reset, so old entries remain behind it. In the last case entry 2 still
    // holds the UTIL_1 created by the case before, and the expected UTIL_1 shows that entries past
    // the count are not searched.
    TableUtilisateurs.NbUtilisateurs = 0;
    for (const char* login : c.logins) {
      TableUtilisateurs.ParamUtilisateurs[TableUtilisateurs.NbUtilisateurs].IdUtilisateur =
          TableUtilisateurs.NbUtilisateurs + 1;
      plat::text::CopyField(
          TableUtilisateurs.ParamUtilisateurs[TableUtilisateurs.NbUtilisateurs].Login, login);
      ++TableUtilisateurs.NbUtilisateurs;
    }
    InitNouvelUtilisateur(TableUtilisateurs.NbUtilisateurs);
    // The count has not moved, so it still indexes the entry just created.
    EXPECT_EQ(
        GetText(Octets(TableUtilisateurs.ParamUtilisateurs[TableUtilisateurs.NbUtilisateurs]), 8),
        c.attendu);
    EXPECT_EQ(
        Val(TableUtilisateurs.ParamUtilisateurs[TableUtilisateurs.NbUtilisateurs].Administrer), 0);
  }
}

TEST_F(UtilisateurTest, RightsOnEveryCameraKeepTheOtherFlags) {
  AjouteCameras(2);
  // Entry 0 and entry 1 each start with one extra flag set and no camera number, and entry 2
  // belongs to a camera that is not in the table. The call must fill the first two without
  // clearing those flags and leave the third as it is.
  TableUtilisateurs.ParamUtilisateurs[4].DroitsCameras[0].Enregistrement = 1;
  TableUtilisateurs.ParamUtilisateurs[4].DroitsCameras[1].Presets = 1;
  TableUtilisateurs.ParamUtilisateurs[4].DroitsCameras[2].IdCamera = 99;
  DonneDroitsToutesCameras(4);
  const std::string r = Octets(TableUtilisateurs.ParamUtilisateurs[4]);
  Bytes attendu(7873);
  // The flag already present is at 81 in the first entry. The second entry starts at 73 + 28 =
  // 101, so its own extra flag is at 110.
  attendu.U32(73, 10).U8(77, 1).U8(78, 1).U8(79, 1).U8(80, 1).U8(81, 1);
  attendu.U32(101, 11).U8(105, 1).U8(106, 1).U8(107, 1).U8(108, 1).U8(110, 1);
  attendu.U32(129, 99);
  EXPECT_EQ(r, attendu.str());
  // These two calls only have to return: the copy in r was taken earlier, and nothing is compared
  // afterwards.
  DonneDroitsToutesCameras(-1);
  DonneDroitsToutesCameras(100);
}

// A camera number of zero marks a free rights entry, and free entries may lie between used ones.
// User 0 has cameras 4 and 6 in entries 0 and 2, so camera 8 goes into entry 1 rather than after
// the last one.
TEST_F(UtilisateurTest, NewCameraGoesToEveryAdministratorsFirstFreeEntry) {
  TableUtilisateurs.NbUtilisateurs = 3;
  TableUtilisateurs.ParamUtilisateurs[0].Administrer = 1;
  TableUtilisateurs.ParamUtilisateurs[0].DroitsCameras[0].IdCamera = 4;
  TableUtilisateurs.ParamUtilisateurs[0].DroitsCameras[2].IdCamera =
      6;  // entry 1 is the first free one
  TableUtilisateurs.ParamUtilisateurs[1].Administrer = 0;
  TableUtilisateurs.ParamUtilisateurs[2].Administrer = 1;
  TableUtilisateurs.ParamUtilisateurs[3].Administrer = 1;  // beyond the count
  AjouteCameraDroitsAdministrateurs(8);
  const TDroitCamera& d = TableUtilisateurs.ParamUtilisateurs[0].DroitsCameras[1];
  EXPECT_EQ(Val(d.IdCamera), 8u);
  // The sum of 4 stands for four flags set to 1, the same four that the first administrator
  // receives. The two others stay off.
  EXPECT_EQ(d.Live + d.Lecture + d.Ptz + d.Son, 4);
  EXPECT_EQ(d.Enregistrement + d.Presets, 0);
  EXPECT_EQ(Val(TableUtilisateurs.ParamUtilisateurs[1].DroitsCameras[0].IdCamera), 0u);
  EXPECT_EQ(Val(TableUtilisateurs.ParamUtilisateurs[2].DroitsCameras[0].IdCamera), 8u);
  EXPECT_EQ(Val(TableUtilisateurs.ParamUtilisateurs[3].DroitsCameras[0].IdCamera), 0u);

  // A full list is left unchanged.
  for (auto& droit : TableUtilisateurs.ParamUtilisateurs[2].DroitsCameras) droit.IdCamera = 3;
  // The copy is taken once no entry is free, so the comparison shows that no existing right is
  // overwritten to make room for camera 9.
  const std::string plein = Octets(TableUtilisateurs.ParamUtilisateurs[2]);
  AjouteCameraDroitsAdministrateurs(9);
  EXPECT_EQ(Octets(TableUtilisateurs.ParamUtilisateurs[2]), plein);
}

// The load sorts the table by login without regard to case, and the save writes it in that order.
// The patterns in the unread bytes show that whole records move, not just the known fields.
TEST_F(UtilisateurTest, TableLoadsSortedByLoginAndSavesUnchanged) {
  const auto utilisateur = [](std::uint32_t id, const char* login) {
    Bytes b(7873);
    b.Fill(0, 4, '\x7E').U32(4, id).Text(8, login).Fill(39, 20, '\x41').U8(70, 1);
    // The pattern at 83 fills the rest of the first rights entry, up to 100, since the second
    // starts at 101.
    b.U32(73, 12).U8(77, 1).Fill(83, 18, '\x13').U8(2877, 0).Fill(2878, 4, '\x21');
    b.Fill(2884, 4989, '\x5C');
    return b.str();
  };
  // A plain byte comparison would put "Bob" first, because capitals sort before small letters. The
  // expected order is al, Bob, zoe, which gives user 3 index 0 and user 1 index 2.
  Ecrit("utilisateurs_v1.dat",
        utilisateur(1, "zoe") + utilisateur(2, "Bob") + utilisateur(3, "al"));
  ASSERT_TRUE(ChargeParametresUtilisateurs());
  // Sorting alone does not count as a change, even though the order now differs from the file.
  EXPECT_FALSE(ConfigModifiee);
  ASSERT_EQ(TableUtilisateurs.NbUtilisateurs, 3);
  EXPECT_EQ(IndexUtilisateur(3), 0);
  EXPECT_EQ(IndexUtilisateur(2), 1);
  EXPECT_EQ(IndexUtilisateur(1), 2);
  EXPECT_TRUE(SauveParametresUtilisateurs());
  EXPECT_EQ(Lit("utilisateurs_v1.dat"),
            utilisateur(3, "al") + utilisateur(2, "Bob") + utilisateur(1, "zoe"));
  AttendAucunRapport();
}

TEST_F(UtilisateurTest, PartialUserRecordIsReported) {
  // One complete record is followed by 100 stray bytes. The load returns false, but the count is
  // 1: the fragment does not become a second user.
  Ecrit("utilisateurs_v1.dat", Bytes(7873).U32(4, 1).str() + std::string(100, '\0'));
  EXPECT_FALSE(ChargeParametresUtilisateurs());
  EXPECT_EQ(TableUtilisateurs.NbUtilisateurs, 1);
  AttendRapports({{"erreur : ChargeParametresUtilisateurs", "Initialisation"},
                  {"erreur: read, ChargeParametresUtilisateurs", "Initialisation"}});
}

}  // namespace
}  // namespace records_test
