/*
 * Checks the text protocol spoken with the recorders: the exact bytes of requests and commands,
 * the refusal of fields that would break them, and the reading of what comes back. Requests are
 * semicolon-separated fields, with over-long names cut to a fixed length. On the receiving side
 * the tests cover the keep-alive, the marker that ends a slow-link stream and the rights reply.
 * The last test fixes which reduced stream size is requested for a given tile layout.
 */
#include "viewer/live/recorder_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "viewer/live/th_transport_client.h"

namespace {

using namespace protocole;

// k25 goes in and k20 is expected back: a camera name or login is cut to 20 characters.
const std::string k25(25, 'N');  // longer than a camera name
const std::string k20(20, 'N');
const std::string k260 = std::string(260, 'p');  // longer than a path

TEST(RecorderRequests, ExactBytes) {
  struct Case {
    std::string got, want;
  };
  // Each row is built by a real call and compared byte for byte, closing semicolon included.
  // Over-long fields are cut, not refused: 20 characters for names, 250 for a file path, 200 and
  // 30 for the two text fields of AL_JOURNEE. A field also stops at its first zero byte, and the
  // row with "AB\0CD" passes the length 5 explicitly because the literal alone would already end
  // at the zero.
  const Case cases[] = {
      {RequeteXNC("CAM1"), "XNC;CAM1;"},
      {RequeteXNC(k25), "XNC;" + k20 + ";"},
      {RequeteXNC(std::string("AB\0CD", 5)), "XNC;AB;"},
      {RequeteXNCWeb(TailleFluxReduit::Normal, "CAM1", 3, "jean"), "XNC_WEB;CAM1;3;jean;"},
      {RequeteXNCWeb(TailleFluxReduit::Moyen, "CAM1", 4, "jean"), "XNC_WEB_4;CAM1;4;jean;"},
      {RequeteXNCWeb(TailleFluxReduit::Petit, k25, 1, k25),
       "XNC_WEB_16;" + k20 + ";1;" + k20 + ";"},
      {RequeteSon("CAM1"), "SON;CAM1;"},
      {RequeteMagAdslReduit("CAM1", 2, "01-02-2024", 13, 5, 59),
       "MAG_ADSL_REDUIT;CAM1;2;01-02-2024;13;5;59;"},
      {CommandeNetIO("BOX", 2, 1, -7), "CMD_NETIO;BOX;2;1;-7;"},
      {CommandeIO(12, 3, 0), "CMD_IO;12;3;0;"},
      {CommandeIsinIO(12, 3, 1), "CMD_ISIN_IO;12;3;1;"},
      {CommandeTovIO(-1, 0, 1), "CMD_TOV_IO;-1;0;1;"},
      {CommandeMvt("CAM1", -5, 4, 100, -100), "MVT;CAM1;X=-5;Y=4;H=100;W=-100;"},
      {CommandeStp("CAM1"), "STP;CAM1;"},
      {CommandeRnd("CAM1", 1), "RND;CAM1;1;"},
      {CommandePtz("CAM1", 10, 20, 30, 40), "PTZ;CAM1;X=10;Y=20;H=30;W=40;"},
      {CommandeZoom("CAM1", true), "ZOO;CAM1;P;"},
      {CommandeZoom("CAM1", false), "ZOO;CAM1;M;"},
      {CommandeSpr("CAM1", 7), "SPR;CAM1;7;"},
      {CommandeGpr("CAM1", 0), "GPR;CAM1;0;"},
      {CommandeEnr("CAM1", true), "ENR;CAM1;OUI;"},
      {CommandeEnr("CAM1", false), "ENR;CAM1;NON;"},
      {CommandeVisu("CAM1", ModeVisu::Normal), "VISU;CAM1;NORMAL;"},
      {CommandeVisu("CAM1", ModeVisu::Masquer), "VISU;CAM1;MASQUER;"},
      {CommandeVisu("CAM1", ModeVisu::Montrer), "VISU;CAM1;MONTRER;"},
      {NoticeInfoKp9("DCNX", "jean"), "INFO_KP9;DCNX;jean;"},
      {RequeteFichier("D:\\a\\b.mp4"), "MAGNETO;FICHIER;D:\\a\\b.mp4;"},
      {RequeteFichier(k260), "MAGNETO;FICHIER;" + std::string(250, 'p') + ";"},
      {RequeteFicInfo("x.264"), "MAGNETO;FIC_INFO;x.264;"},
      {RequeteCamHeb("cameras_v1.dat", "jean", "pw"), "MAGNETO;CAM_HEB;cameras_v1.dat;jean;pw;"},
      {RequeteFicBloc("f.mp4", 2), "MAGNETO;FIC_BLOC;f.mp4;2;"},
      {RequeteAlHeure("R", "01-02-2024", 7, 2), "MAGNETO;AL_HEURE;R;01-02-2024;7;2;"},
      {RequeteAl24Heure("R", "01-02-2024", 0), "MAGNETO;AL_24HEURE;R;01-02-2024;0;"},
      {RequeteAl60Minute("R", "d", 7, 1, 0), "MAGNETO;AL_60MINUTE;R;d;7;1;0;"},
      {RequeteAlMinute("R", "d", 7, 59, 2, 1), "MAGNETO;AL_MINUTE;R;d;7;59;2;1;"},
      {RequeteDensMinute("R", "d", 7, 59), "MAGNETO;DENS_MINUTE;R;d;7;59;"},
      {RequeteAlJournee(std::string(210, 'r'), "d", 1, std::string(35, 'c')),
       "MAGNETO;AL_JOURNEE;" + std::string(200, 'r') + ";d;1;" + std::string(30, 'c') + ";"},
      {RequeteRecapCrd("CAM1", "d", 0, 1), "MAGNETO;RECAP_CRD;CAM1;d;0;1;"},
      {RequeteRecapCaisse("Caisse 1", 45000, 45001, 9),
       "MAGNETO;RECAP_CAISSE;Caisse 1;45000;45001;9;"},
      {RequeteRecapAxc("Porte", 1, 2), "MAGNETO;RECAP_AXC;Porte;1;2;"},
      {EnteteTrfBdd("cameras_v1.dat"), "TRF_BDD;cameras_v1.dat;"},
      {LoginServeurDroits("jean", "pw"), "login=jeanpass=pwsoft=orvaleKP9"},
      {std::string(kFinTrfReload), "FIN_TRF;RELOAD;"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  // Code page 1252 bytes pass unchanged.
  EXPECT_EQ(RequeteXNC("Cam\xE9ra"), "XNC;Cam\xE9ra;");
}

// A camera, login, NetIO device or notice field holding CR, LF or ";" in the part that would be
// sent refuses the whole text (empty); the same byte beyond the cut, or after a zero, does not.
TEST(RecorderRequests, FieldsThatWouldBreakTheRequestAreRefused) {
  for (const std::string bad : {"A;B", "A\rB", "A\nB", "CAM;ENR;OUI"}) {
    // Adds the current value to every failure message of this round, since the checks below look
    // alike for all four values.
    SCOPED_TRACE(bad);
    EXPECT_EQ(RequeteXNC(bad), "");
    EXPECT_EQ(RequeteSon(bad), "");
    // The login is checked as well as the camera name, so each gets its own line with the other
    // field valid.
    EXPECT_EQ(RequeteXNCWeb(TailleFluxReduit::Normal, "CAM1", 3, bad), "");
    EXPECT_EQ(RequeteXNCWeb(TailleFluxReduit::Normal, bad, 3, "jean"), "");
    EXPECT_EQ(CommandeNetIO(bad, 1, 1, 1), "");
    EXPECT_EQ(CommandeMvt(bad, 1, 2, 3, 4), "");
    EXPECT_EQ(CommandePtz(bad, 1, 2, 3, 4), "");
    EXPECT_EQ(CommandeStp(bad), "");
    EXPECT_EQ(CommandeRnd(bad, 1), "");
    EXPECT_EQ(CommandeZoom(bad, true), "");
    EXPECT_EQ(CommandeSpr(bad, 1), "");
    EXPECT_EQ(CommandeGpr(bad, 1), "");
    EXPECT_EQ(CommandeEnr(bad, true), "");
    EXPECT_EQ(CommandeVisu(bad, ModeVisu::Normal), "");
    EXPECT_EQ(NoticeInfoKp9("CNX", bad), "");
  }
  // The cut to 20 characters comes before the check: the semicolon is the 21st character, is never
  // sent and so does no harm. In the next line the zero byte hides it in the same way.
  EXPECT_EQ(CommandeStp(k20 + ";"), "STP;" + k20 + ";");
  EXPECT_EQ(CommandeStp(std::string("AB\0;", 4)), "STP;AB;");
}

// The length has to be 5 and the case has to match. Two keep-alives arriving in a single read of
// 10 bytes are therefore not recognised as one.
TEST(RecorderKeepAlive, OnlyAnExactFiveByteRead) {
  EXPECT_TRUE(EstKeepAlive("BIDON", 5));
  EXPECT_FALSE(EstKeepAlive("BIDONBIDON", 10));
  EXPECT_FALSE(EstKeepAlive("BIDO", 4));
  EXPECT_FALSE(EstKeepAlive("BIDONx", 6));
  EXPECT_FALSE(EstKeepAlive("bidon", 5));
}

// The bytes a slow-link stream's reads keep, up to the read that ends it (false: none did).
std::pair<std::string, bool> Feed(const std::vector<std::string>& reads) {
  std::string kept;
  for (const std::string& r : reads) {
    // Each read is judged by itself, with nothing carried over from the one before. longueur is
    // the number of bytes to keep and fin tells whether the marker closed this read.
    const PartieLecture p = AvantMarqueurFin(reinterpret_cast<const std::uint8_t*>(r.data()), r.size());
    kept.append(r, 0, p.longueur);
    // Reads after the marker are not looked at, which is why "never" does not show up in the
    // expected result.
    if (p.fin) return {kept, true};
  }
  return {kept, false};
}

TEST(RecorderStreamEnd, MarkerRules) {
  const std::string m(kMarqueurFin);
  // A read that is nothing but the marker ends the stream and adds no bytes.
  EXPECT_EQ(Feed({m}), std::make_pair(std::string(), true));
  EXPECT_EQ(Feed({"abc", "def" + m, "never"}), std::make_pair(std::string("abcdef"), true));
  // A marker split over two reads is data.
  EXPECT_EQ(Feed({"ab##HORS", "LIMITE##"}), std::make_pair(std::string("ab##HORSLIMITE##"), false));
  // A marker inside a read, not at its end, is data too.
  EXPECT_EQ(Feed({m + "x"}), std::make_pair(m + "x", false));
  // Without its first character the marker is ordinary data and is kept whole.
  EXPECT_EQ(Feed({m.substr(1)}), std::make_pair(m.substr(1), false));
}

TEST(RecorderRights, Reply) {
  // The reply may have text around it: reading starts at "user=", takes the digits up to "@" as
  // the rights, then the run of camera digits, which stops at the first z.
  auto ok = LitReponseDroits("xxuser=119@1101zz");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->droits, 119u);
  EXPECT_EQ(ok->cameras, "1101");
  // The camera list is capped at 48 entries; the remaining 12 are ignored without failing the
  // reply.
  auto many = LitReponseDroits("user=1@" + std::string(60, '1'));
  ASSERT_TRUE(many);
  EXPECT_EQ(many->cameras.size(), 48u);
  // A missing "@", a missing number or a different key all make the reply unreadable.
  EXPECT_FALSE(LitReponseDroits("user=119"));
  EXPECT_FALSE(LitReponseDroits("user=@11"));
  EXPECT_FALSE(LitReponseDroits("usr=1@11"));
  EXPECT_FALSE(LitReponseDroits("user=99999999999999999999@1"));   // beyond 64 bits
  EXPECT_FALSE(LitReponseDroits("user=000000000000000000001@1"));  // 21 digits
  // The largest 64-bit value, 20 digits long, is still accepted, and so is an empty camera list.
  EXPECT_TRUE(LitReponseDroits("user=18446744073709551615@"));
}

TEST(SlowLinkRequest, ChoiceTable) {
  using T = TailleFluxReduit;
  // One tile: always the full request.
  for (int f = 1; f <= 5; ++f) EXPECT_EQ(ChoixFluxReduit(false, f, 1, 0), T::Normal) << f;
  // 9 or 16 tiles: small on every tile.
  for (int n : {9, 16})
    for (int voie : {0, 1, 5, 15}) {
      // Levels 1 to 3 behave alike; 4 and 5 each ask for one size more. A true first argument
      // gives the full request even at level 1.
      for (int f = 1; f <= 3; ++f) EXPECT_EQ(ChoixFluxReduit(false, f, n, voie), T::Petit);
      EXPECT_EQ(ChoixFluxReduit(false, 4, n, voie), T::Moyen);
      EXPECT_EQ(ChoixFluxReduit(false, 5, n, voie), T::Normal);
      EXPECT_EQ(ChoixFluxReduit(true, 1, n, voie), T::Normal);
    }
  // 4 tiles.
  for (int f = 1; f <= 3; ++f) EXPECT_EQ(ChoixFluxReduit(false, f, 4, 2), T::Moyen);
  // With 4 tiles the full request already comes at level 4, one level earlier than with 9 or 16.
  EXPECT_EQ(ChoixFluxReduit(false, 4, 4, 2), T::Normal);
  // 7 tiles: small above recorder camera 3; 6, 8, 13 above 1.
  EXPECT_EQ(ChoixFluxReduit(false, 1, 7, 3), T::Moyen);
  // Cameras 3 and 4 sit on the two sides of the limit for 7 tiles, as 1 and 2 do for the layouts
  // below.
  EXPECT_EQ(ChoixFluxReduit(false, 1, 7, 4), T::Petit);
  for (int n : {6, 8, 13}) {
    EXPECT_EQ(ChoixFluxReduit(false, 2, n, 1), T::Moyen);
    EXPECT_EQ(ChoixFluxReduit(false, 2, n, 2), T::Petit);
  }
}

}  // namespace
