#include "viewer/live/recorder_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/tcp_client.h"
#include "recorder_peer.h"
#include "viewer/live/th_transport_client.h"

namespace {

using namespace protocole;

const std::string k25(25, 'N');  // longer than a camera name
const std::string k20(20, 'N');
const std::string k260 = std::string(260, 'p');  // longer than a path

TEST(RecorderRequests, ExactBytes) {
  struct Case {
    std::string got, want;
  };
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
      {RequeteOcxFichier("f", 3), "OCX_FICHIER;f;3;"},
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
    SCOPED_TRACE(bad);
    EXPECT_EQ(RequeteXNC(bad), "");
    EXPECT_EQ(RequeteSon(bad), "");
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
  EXPECT_EQ(CommandeStp(k20 + ";"), "STP;" + k20 + ";");
  EXPECT_EQ(CommandeStp(std::string("AB\0;", 4)), "STP;AB;");
}

TEST(RecorderKeepAlive, OnlyAnExactFiveByteRead) {
  EXPECT_TRUE(EstKeepAlive("BIDON", 5));
  EXPECT_FALSE(EstKeepAlive("BIDONBIDON", 10));
  EXPECT_FALSE(EstKeepAlive("BIDO", 4));
  EXPECT_FALSE(EstKeepAlive("BIDONx", 6));
  EXPECT_FALSE(EstKeepAlive("bidon", 5));
}

std::string Feed(FinReponseFichier& fin, const std::vector<std::string>& reads) {
  std::string kept;
  for (const std::string& r : reads) {
    auto p = fin.Ajoute(reinterpret_cast<const std::uint8_t*>(r.data()), r.size());
    kept.append(r, p.debut, p.longueur);
    if (p.fin) break;
  }
  return kept;
}

TEST(RecorderFileReply, MarkerRules) {
  const std::string m(kMarqueurFin);
  {
    FinReponseFichier fin;
    EXPECT_EQ(Feed(fin, {m}), "");
    EXPECT_TRUE(fin.Terminee());
    EXPECT_EQ(fin.Gardes(), 0u);
  }
  {
    FinReponseFichier fin;
    EXPECT_EQ(Feed(fin, {"abc", "def" + m, "never"}), "abcdef");
    EXPECT_TRUE(fin.Terminee());
  }
  {
    // A marker split over two reads is data.
    FinReponseFichier fin;
    EXPECT_EQ(Feed(fin, {"ab##HORS", "LIMITE##"}), "ab##HORSLIMITE##");
    EXPECT_FALSE(fin.Terminee());
  }
  {
    // A marker inside a read, not at its end, is data too.
    FinReponseFichier fin;
    EXPECT_EQ(Feed(fin, {m + "x"}), m + "x");
    EXPECT_FALSE(fin.Terminee());
  }
  {
    FinReponseFichier fin(FinReponseFichier::Forme::Marqueur, 5);
    EXPECT_EQ(Feed(fin, {"abc", "defgh"}), "abcde");
    EXPECT_TRUE(fin.Terminee());
  }
}

TEST(RecorderFileReply, CountForm) {
  {
    FinReponseFichier fin(FinReponseFichier::Forme::Compte);
    EXPECT_EQ(Feed(fin, {std::string("\0\0\0\0", 4), "extra"}), "");
    EXPECT_TRUE(fin.Terminee());
  }
  {
    // 0x000005 = 5 bytes, the count split over two reads, bytes beyond the count dropped.
    FinReponseFichier fin(FinReponseFichier::Forme::Compte);
    EXPECT_EQ(Feed(fin, {std::string("\x05\0", 2), std::string("\0\0he", 4), "lloXYZ"}), "hello");
    EXPECT_TRUE(fin.Terminee());
  }
  {
    // 0x00010000 = 65,536 bytes expected: not complete after 3.
    FinReponseFichier fin(FinReponseFichier::Forme::Compte);
    EXPECT_EQ(Feed(fin, {std::string("\0\0\x01\0abc", 7)}), "abc");
    EXPECT_FALSE(fin.Terminee());
  }
}

class RecorderReplies : public ::testing::Test {
 protected:
  bool Open() { return client.Connect("127.0.0.1", peer.Port(), 1000); }
  peers::RecorderPeer peer;
  plat::net::TcpClient client;
};

TEST_F(RecorderReplies, FileReplyOverTheWire) {
  std::string big(200'000, 'z');
  big[0] = 'a';
  peer.SetFile("D:\\rec\\f.mp4", big);
  ASSERT_TRUE(Open());
  ASSERT_TRUE(client.SendAll(RequeteFichier("D:\\rec\\f.mp4"), 1000));
  FinReponseFichier fin;
  std::string out;
  // Over several reads, the marker may come alone or glued to the end: both end the reply.
  EXPECT_TRUE(LitReponseFichier(client, fin, out, 1000));
  // A marker split over two reads is not recognised and then stays in the data.
  if (fin.Terminee()) {
    EXPECT_EQ(out, big);
  }
  EXPECT_EQ(out.substr(0, big.size()), big);
  ASSERT_TRUE(peer.WaitForRequests(1, 1000));
  EXPECT_EQ(peer.Requests()[0], "MAGNETO;FICHIER;D:\\rec\\f.mp4;");
}

TEST_F(RecorderReplies, MarkerAloneIsAFailedTransfer) {
  peer.SetFile("empty", "");
  ASSERT_TRUE(Open());
  ASSERT_TRUE(client.SendAll(RequeteFichier("empty"), 1000));
  FinReponseFichier fin;
  std::string out;
  EXPECT_FALSE(LitReponseFichier(client, fin, out, 1000));
  EXPECT_TRUE(out.empty());
}

TEST_F(RecorderReplies, MisbehavingRecorder) {
  {
    peer.SetFault(peers::RecorderFault::Stall);
    ASSERT_TRUE(Open());
    ASSERT_TRUE(client.SendAll(RequeteFichier("x"), 1000));
    FinReponseFichier fin;
    std::string out;
    EXPECT_FALSE(LitReponseFichier(client, fin, out, 30));  // the wait ends it
    client.Close();
  }
  {
    peer.SetFault(peers::RecorderFault::CloseEarly);
    ASSERT_TRUE(Open());
    ASSERT_TRUE(client.SendAll(RequeteFichier("x"), 1000));
    FinReponseFichier fin;
    std::string out;
    EXPECT_FALSE(LitReponseFichier(client, fin, out, 1000));  // the close ends it
    client.Close();
  }
  {
    peer.SetFault(peers::RecorderFault::Garbage);
    ASSERT_TRUE(Open());
    ASSERT_TRUE(client.SendAll(RequeteFichier("x"), 1000));
    FinReponseFichier fin(FinReponseFichier::Forme::Marqueur, 1000);
    std::string out;
    EXPECT_TRUE(LitReponseFichier(client, fin, out, 1000));
    EXPECT_EQ(out.size(), 1000u);  // the size limit holds against garbage
  }
}

TEST_F(RecorderReplies, QueryReplyIsOneReadOfAtMost1000Bytes) {
  const std::string q = RequeteAlHeure("R", "01-02-2024", 7, 2);
  peer.SetQueryReply(q, "2");
  ASSERT_TRUE(Open());
  ASSERT_TRUE(client.SendAll(q, 1000));
  EXPECT_EQ(LitReponseRequete(client, 10, 100), std::optional<std::string>("2"));
  client.Close();

  const std::string q2 = RequeteAl24Heure("R", "d", 0);
  peer.SetQueryReply(q2, std::string(1001, '1'));
  ASSERT_TRUE(Open());
  ASSERT_TRUE(client.SendAll(q2, 1000));
  // One send of 1,001 bytes on the loopback arrives in one piece.
  EXPECT_EQ(LitReponseRequete(client, 10, 100), std::nullopt);
  client.Close();

  // No reply: the bounded wait gives up.
  peer.SetFault(peers::RecorderFault::Stall);
  ASSERT_TRUE(Open());
  ASSERT_TRUE(client.SendAll(RequeteDensMinute("R", "d", 1, 2), 1000));
  EXPECT_EQ(LitReponseRequete(client, 1, 5), std::nullopt);
}

TEST(RecorderRights, Reply) {
  auto ok = LitReponseDroits("xxuser=119@1101zz");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->droits, 119u);
  EXPECT_EQ(ok->cameras, "1101");
  auto many = LitReponseDroits("user=1@" + std::string(60, '1'));
  ASSERT_TRUE(many);
  EXPECT_EQ(many->cameras.size(), 48u);
  EXPECT_FALSE(LitReponseDroits("user=119"));
  EXPECT_FALSE(LitReponseDroits("user=@11"));
  EXPECT_FALSE(LitReponseDroits("usr=1@11"));
  EXPECT_FALSE(LitReponseDroits("user=99999999999999999999@1"));   // beyond 64 bits
  EXPECT_FALSE(LitReponseDroits("user=000000000000000000001@1"));  // 21 digits
  EXPECT_TRUE(LitReponseDroits("user=18446744073709551615@"));
}

TEST(SlowLinkRequest, ChoiceTable) {
  using T = TailleFluxReduit;
  // One tile: always the full request.
  for (int f = 1; f <= 5; ++f) EXPECT_EQ(ChoixFluxReduit(false, f, 1, 0), T::Normal) << f;
  // 9 or 16 tiles: small on every tile.
  for (int n : {9, 16})
    for (int voie : {0, 1, 5, 15}) {
      for (int f = 1; f <= 3; ++f) EXPECT_EQ(ChoixFluxReduit(false, f, n, voie), T::Petit);
      EXPECT_EQ(ChoixFluxReduit(false, 4, n, voie), T::Moyen);
      EXPECT_EQ(ChoixFluxReduit(false, 5, n, voie), T::Normal);
      EXPECT_EQ(ChoixFluxReduit(true, 1, n, voie), T::Normal);
    }
  // 4 tiles.
  for (int f = 1; f <= 3; ++f) EXPECT_EQ(ChoixFluxReduit(false, f, 4, 2), T::Moyen);
  EXPECT_EQ(ChoixFluxReduit(false, 4, 4, 2), T::Normal);
  // 7 tiles: small above recorder camera 3; 6, 8, 13 above 1.
  EXPECT_EQ(ChoixFluxReduit(false, 1, 7, 3), T::Moyen);
  EXPECT_EQ(ChoixFluxReduit(false, 1, 7, 4), T::Petit);
  for (int n : {6, 8, 13}) {
    EXPECT_EQ(ChoixFluxReduit(false, 2, n, 1), T::Moyen);
    EXPECT_EQ(ChoixFluxReduit(false, 2, n, 2), T::Petit);
  }
}

}  // namespace
