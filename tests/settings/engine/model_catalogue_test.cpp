/*
 * Exercises the reading of camera model files against real files in a temporary installation. A
 * catalogue holds one "label;driver" line per model, and the driver file it names holds
 * "#KEY:value" lines. ChargeModele follows that path from a model index to a filled TModeleCamera,
 * replacing placeholders in the stream paths. LitCheminParler also starts from an index, while
 * LitCapacitesModele and EstModeleThermovision take the driver name directly. Dossiers.RepDevices
 * and CapacitesModele are globals, so the folder must be redirected before a read, and the
 * capacities describe the latest one.
 */
#include "settings/engine/model_catalogue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "suite/folders.h"
#include "suite/traces.h"
#include "tests/support/installation.h"

using testing_support::TempInstallation;

namespace {

// Gives each test its own DEVICES folder and a known set of connection values. GoogleTest builds a
// new fixture object per test, so files and model start afresh, but the global folder path has to
// be put back by hand.
class ModelCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old path must be saved before the next line overwrites it; TearDown would otherwise
    // leave later tests pointing at a temporary folder.
    ancienRepDevices_ = Dossiers.RepDevices;
    Dossiers.RepDevices = inst.Path("DEVICES");
    variables.NoCamera = 0;
    variables.Voie = 1;
    variables.Login = "root";
    variables.MotDePasse = "secret";
  }
  void TearDown() override { Dossiers.RepDevices = ancienRepDevices_; }

  // The text is written as given, with no line end added, so a test controls CR LF, empty lines
  // and an unfinished last line itself.
  void Catalogue(const std::string& texte) const { inst.WriteFile("DEVICES/modeles.lst", texte); }
  void Driver(const std::string& nom, const std::string& texte) const {
    inst.WriteFile("DEVICES/" + nom, texte);
  }
  // One-model catalogue and its driver file; loads model 0.
  int Charge(const std::string& driver) {
    // Both files are rewritten on each call, so one test can load many drivers in turn through the
    // same index 0.
    Catalogue("Test;test.drv\n");
    Driver("test.drv", driver);
    return ChargeModele(0, variables, modele);
  }

  TempInstallation inst;
  TVariablesModele variables;
  TModeleCamera modele;

 private:
  std::string ancienRepDevices_;
};

TEST_F(ModelCatalogueTest, FullDriverFillsEveryModelField) {
  // Channel 2 and camera 3 differ from the fixture's 1 and 0, so the expanded paths show which
  // value each placeholder took: [c] gives 2 and [p] gives 42000 + 3 = 42003.
  variables.Voie = 2;
  variables.NoCamera = 3;
  // Numbers tolerate a space after the colon, as in "#ENTETE_AUDIO: 16"; protocol names do not.
  // The unknown key on the last line is skipped without making the load fail.
  ASSERT_EQ(Charge("#MEGAPIXEL:2\n"
                   "#SANS_ENTETE:\n"
                   "#AVEC_ENTE_H264:\n"
                   "#ENTETE_AUDIO: 16\n"
                   "#H264:RTSP_BRICKCOM\n"
                   "#MP4:RTSP_VIVOTEK\n"
                   "#MJPEG:CGI_SANYO\n"
                   "#CHANNEL_MP4:4\n"
                   "#CHANNEL_MJPEG:5\n"
                   "#CHANNEL_H264:6\n"
                   "#CGI_H264:/h264?ch=[c]&fps=[v]\n"
                   "#CGI_MP4:/mp4?port=[p]\n"
                   "#CGI_MP4_STOP:/stop?user=[u]\n"
                   "#CGI_MJPEG:/mjpeg?u=[u]&p=[w]\n"
                   "#CGI_AUDIO:/audio?u=[u]\n"
                   "#PTZ:PTZ_VIVOTEK_PZ7121\n"
                   "#PELCO_13:/preset13\n"
                   "#PELCO_14:/preset14\n"
                   "#PELCO_15:/preset15\n"
                   "#PELCO_16:/preset16\n"
                   "#CGI_PARLER:/talk\n"
                   "#UNKNOWN:whatever\n"),
            0);
  EXPECT_EQ(modele.CapaciteImage, 1048576);
  EXPECT_EQ(modele.TailleBufferTravail, 1048576);
  // 2 * 1048576 * 3 + 54 = 6291510; the 54 is added once, after the multiplication.
  EXPECT_EQ(modele.TailleImage, 6291510);
  EXPECT_EQ(modele.SansEntete, 1);
  EXPECT_EQ(modele.AvecEnteteH264, 1);
  EXPECT_EQ(modele.TailleEnteteAudio, 16);
  // Protocol codes are numbered separately for each stream: 2 is RTSP_BRICKCOM here but CGI_SANYO
  // in the MJPEG field below, so a code means nothing without its field.
  EXPECT_EQ(modele.ProtocoleH264, 2);
  EXPECT_EQ(modele.ProtocoleMp4, 6);
  EXPECT_EQ(modele.ProtocoleMjpeg, 2);
  EXPECT_EQ(modele.ModePhoto, 0);
  EXPECT_EQ(modele.VoieMp4, 4);
  EXPECT_EQ(modele.VoieMjpeg, 5);
  EXPECT_EQ(modele.VoieH264, 6);
  EXPECT_STREQ(modele.CgiH264, "/h264?ch=2&fps=12");
  EXPECT_STREQ(modele.CgiMp4, "/mp4?port=42003");
  EXPECT_STREQ(modele.CgiMp4Stop, "/stop?user=root");
  EXPECT_STREQ(modele.CgiMjpeg, "/mjpeg?u=root&p=secret");
  // The audio and preset paths are taken as written.
  EXPECT_STREQ(modele.CgiAudio, "/audio?u=[u]");
  EXPECT_EQ(modele.FamillePtz, 15);
  EXPECT_STREQ(modele.CgiPreset13, "/preset13");
  EXPECT_STREQ(modele.CgiPreset14, "/preset14");
  EXPECT_STREQ(modele.CgiPreset15, "/preset15");
  EXPECT_STREQ(modele.CgiPreset16, "/preset16");
}

TEST_F(ModelCatalogueTest, ModelIndexCountsCatalogueLinesFromZero) {
  // Indexes here are 0 Axis, 1 Sony, 2 the empty line, 3 Bosch. Skipping empty lines would shift
  // Bosch to 2 and make stored indexes point at another model.
  Catalogue("Axis;axis.drv\nSony;sony.drv\r\n\nBosch;bosch.drv\n");
  Driver("axis.drv", "#PTZ:PTZ_AXIS\n");
  Driver("sony.drv", "#PTZ:PTZ_SONY_RZ30\r\n");
  Driver("bosch.drv", "#PTZ:PTZ_JVC\n");
  EXPECT_EQ(ChargeModele(0, variables, modele), 0);
  EXPECT_EQ(modele.FamillePtz, 1);
  // CR LF lines: the CR belongs neither to the driver name nor to the value.
  EXPECT_EQ(ChargeModele(1, variables, modele), 0);
  EXPECT_EQ(modele.FamillePtz, 4);
  // An empty line is a model too (one without driver).
  EXPECT_EQ(ChargeModele(2, variables, modele), -1);
  EXPECT_EQ(ChargeModele(3, variables, modele), 0);
  EXPECT_EQ(modele.FamillePtz, 6);
  // Four lines end at index 3, so 4 is the first index past the end; the line end after Bosch does
  // not open a fifth model.
  EXPECT_EQ(ChargeModele(4, variables, modele), -1);
  EXPECT_EQ(ChargeModele(99, variables, modele), -1);
  EXPECT_EQ(ChargeModele(-1, variables, modele), -1);
}

TEST_F(ModelCatalogueTest, FailuresLeaveTheResetModel) {
  // Gives the fields values that differ from their reset state, so a failed load that returns
  // early without resetting cannot pass unnoticed.
  auto prerempli = [this] {
    modele.FamillePtz = 7;
    modele.ProtocoleMjpeg = 3;
    modele.CgiMjpeg[0] = 'x';
    modele.CapaciteImage = 1;
    modele.VoieMjpeg = 9;
    modele.ModePhoto = 1;
  };
  // The reset state is not all zeros: the buffer sizes go back to the values of a driver without
  // #MEGAPIXEL, with 1440054 = 1440000 + 54.
  auto estReinitialise = [this] {
    return modele.FamillePtz == 0 && modele.ProtocoleMjpeg == 0 && modele.CgiMjpeg[0] == '\0' &&
           modele.CapaciteImage == 524288 && modele.TailleBufferTravail == 524288 &&
           modele.TailleImage == 1440054 && modele.VoieMjpeg == 0 && modele.ModePhoto == 0;
  };
  // No catalogue.
  prerempli();
  EXPECT_EQ(ChargeModele(0, variables, modele), -1);
  EXPECT_TRUE(estReinitialise());
  // Line without ";", last line without its line end, missing driver file.
  Catalogue("NoSeparator\nMissing;absent.drv\nLast;last.drv");
  // This driver exists and is valid, so the failure of index 2 can come only from the missing line
  // end in the catalogue.
  Driver("last.drv", "#PTZ:PTZ_AXIS\n");
  for (int index : {0, 1, 2}) {
    prerempli();
    EXPECT_EQ(ChargeModele(index, variables, modele), -1) << index;
    EXPECT_TRUE(estReinitialise()) << index;
  }
}

TEST_F(ModelCatalogueTest, DriverNameMayNotLeaveTheDevicesFolder) {
  // A driver-like file outside DEVICES, reachable with "..".
  inst.WriteFile("outside.drv", "#PTZ:PTZ_AXIS\n#CGI_PARLER:/talk\n#MP4:RTSP_THERMOVISION\n");
  // Three ways out of the folder: a parent step with a slash, one with a backslash, and an
  // absolute path. All lead to a file with real keys, so a PTZ code or talk-back path in the
  // result would show that it had been read.
  Catalogue("Climb;../outside.drv\nBack;..\\outside.drv\nAbsolute;" + inst.Path("outside.drv") +
            "\n");
  for (int index : {0, 1, 2}) {
    EXPECT_EQ(ChargeModele(index, variables, modele), -1) << index;
    EXPECT_EQ(modele.FamillePtz, 0);
    // On failure the output string keeps its earlier content, so callers must test the return
    // value and not look for an empty path.
    std::string chemin = "unchanged";
    EXPECT_FALSE(LitCheminParler(Dossiers.RepDevices, index, chemin));
    EXPECT_EQ(chemin, "unchanged");
  }
  // These functions receive a driver name without going through the catalogue, so the name rule
  // has to hold in them too.
  EXPECT_FALSE(LitCapacitesModele("../outside.drv"));
  EXPECT_FALSE(CapacitesModele.ModeleAvecPtz);
  EXPECT_FALSE(EstModeleThermovision("..\\outside.drv"));
  EXPECT_FALSE(EstModeleThermovision(inst.Path("outside.drv")));

  EXPECT_TRUE(NomDriverSur("axis.drv"));
  // Two dots inside a longer name are allowed; a plain search for ".." anywhere in the text would
  // refuse this file.
  EXPECT_TRUE(NomDriverSur("axis..v2.drv"));
  EXPECT_FALSE(NomDriverSur(""));
  EXPECT_FALSE(NomDriverSur(".."));
  EXPECT_FALSE(NomDriverSur("sub/../../x"));
  EXPECT_FALSE(NomDriverSur("/etc/passwd"));
  EXPECT_FALSE(NomDriverSur("\\x.drv"));
  // On Windows a name with a drive letter and colon is resolved on that drive, not under the
  // folder it is joined to, even without a slash.
  EXPECT_FALSE(NomDriverSur("c:x.drv"));
  // A folder is no driver file.
  inst.WriteFile("DEVICES/sub/x.drv", "");
  Catalogue("Folder;sub\n");
  EXPECT_EQ(ChargeModele(0, variables, modele), -1);
}

TEST_F(ModelCatalogueTest, LastLineWithoutLineEnd) {
  // A valued key needs its line end; a presence key does not.
  EXPECT_EQ(Charge("#MJPEG:CGI\n#PTZ:PTZ_AXIS"), 0);
  EXPECT_EQ(modele.FamillePtz, 0);
  EXPECT_EQ(modele.ProtocoleMjpeg, 1);
  EXPECT_EQ(Charge("#MJPEG:CGI\n#SANS_ENTETE:"), 0);
  EXPECT_EQ(modele.SansEntete, 1);
  // #MEGAPIXEL takes effect without a line end although it carries a value: 3 * 1048576 * 3 + 54 =
  // 9437238.
  EXPECT_EQ(Charge("#MEGAPIXEL:3"), 0);
  EXPECT_EQ(modele.TailleImage, 9437238);
}

TEST_F(ModelCatalogueTest, ProtocolNamesAreComparedWholeAndExactly) {
  // One driver text with the four codes expected from it; 0 stands for a field that no recognised
  // name has set.
  struct Cas {
    const char* driver;
    std::int32_t h264, mp4, mjpeg, ptz;
  };
  // Spaces and case count in names, so " RTSP", "rtsp" and "RTSP " all leave 0, while a CR before
  // the line end is dropped. The key does not always decide the field: "#H264:RTSP_ENEO_V2" gives
  // code 8 in ProtocoleMp4 and leaves ProtocoleH264 at 0.
  const Cas cas[] = {
      {"#MP4: RTSP\n", 0, 0, 0, 0},
      {"#MP4:rtsp\n", 0, 0, 0, 0},
      {"#MP4:RTSP \n", 0, 0, 0, 0},
      {"#MP4:DIRECT\n", 0, 13, 0, 0},
      {"#MP4:RTSP_THERMOVISION\r\n", 0, 9, 0, 0},
      {"#H264:H264_AXIS\n", 4, 0, 0, 0},
      {"#H264:CGI\n", 5, 0, 0, 0},
      {"#H264:RTSP_ENEO_V2\n", 0, 8, 0, 0},
      {"#MJPEG:RTSP_DIGITUS\n", 0, 5, 0, 0},
      {"#MJPEG:RTSP_ENEO_V2\n", 0, 0, 8, 0},
      {"#PTZ:PTZ_IVS\n", 0, 0, 0, 21},
      {"#PTZ:PTZ_DYNLAN690\n", 0, 0, 0, 20},
      // A later line overwrites; a name outside the tables keeps the earlier code.
      {"#PTZ:PTZ_AXIS\n#PTZ:PTZ_JVC\n", 0, 0, 0, 6},
      {"#PTZ:PTZ_AXIS\n#PTZ:PTZ_NOBODY\n", 0, 0, 0, 1},
      // Text before a key is ignored; the first key of the search order decides a line.
      {"  model x #MJPEG:DIRECT\n", 0, 0, 3, 0},
      {"#PTZ:PTZ_AXIS #MEGAPIXEL:1\n", 0, 0, 0, 0},
  };
  for (const Cas& c : cas) {
    // An unknown protocol name is not a load failure: the result is 0 for every row, and only the
    // codes tell the rows apart.
    ASSERT_EQ(Charge(c.driver), 0) << c.driver;
    EXPECT_EQ(modele.ProtocoleH264, c.h264) << c.driver;
    EXPECT_EQ(modele.ProtocoleMp4, c.mp4) << c.driver;
    EXPECT_EQ(modele.ProtocoleMjpeg, c.mjpeg) << c.driver;
    EXPECT_EQ(modele.FamillePtz, c.ptz) << c.driver;
  }
}

TEST_F(ModelCatalogueTest, MegapixelBufferSizes) {
  struct Cas {
    const char* driver;
    std::int32_t capacite, image;
  };
  // Image size is n * 1048576 * 3 + 54 for n from 1 to 3. Any other value shown, including 0,
  // negative, text and empty, takes the largest sizes, with 5 * 1048576 * 3 + 54 = 15728694. Only
  // a driver without the key gets the small defaults. Values 1 and 2 share the same working
  // capacity, and the last of repeated lines wins.
  const Cas cas[] = {
      {"#PTZ:PTZ_AXIS\n", 524288, 1440054},   {"#MEGAPIXEL:1\n", 1048576, 3145782},
      {"#MEGAPIXEL: 2\n", 1048576, 6291510},  {"#MEGAPIXEL:3\r\n", 2097152, 9437238},
      {"#MEGAPIXEL:0\n", 4194304, 15728694},  {"#MEGAPIXEL:4\n", 4194304, 15728694},
      {"#MEGAPIXEL:-1\n", 4194304, 15728694}, {"#MEGAPIXEL:abc\n", 4194304, 15728694},
      {"#MEGAPIXEL:\n", 4194304, 15728694},   {"#MEGAPIXEL:1\n#MEGAPIXEL:3\n", 2097152, 9437238},
  };
  for (const Cas& c : cas) {
    ASSERT_EQ(Charge(c.driver), 0) << c.driver;
    EXPECT_EQ(modele.CapaciteImage, c.capacite) << c.driver;
    EXPECT_EQ(modele.TailleBufferTravail, c.capacite) << c.driver;
    EXPECT_EQ(modele.TailleImage, c.image) << c.driver;
  }
}

TEST_F(ModelCatalogueTest, NothingOfThePreviousModelSurvives) {
  Catalogue("Photo;photo.drv\nPlain;plain.drv\n");
  // Sets fields that plain.drv never mentions, so after the second load their values can come only
  // from the reset and not from an overwrite.
  Driver("photo.drv",
         "#MJPEG:CGI_PHOTO\n#PELCO_13:/p13\n#CHANNEL_MJPEG:3\n#SANS_ENTETE:\n#CGI_AUDIO:/a\n");
  Driver("plain.drv", "#MP4:RTSP\n");
  ASSERT_EQ(ChargeModele(0, variables, modele), 0);
  // CGI_PHOTO shares protocol code 1 with plain CGI; ModePhoto is what tells the two apart.
  EXPECT_EQ(modele.ModePhoto, 1);
  EXPECT_EQ(modele.ProtocoleMjpeg, 1);
  EXPECT_STREQ(modele.CgiPreset13, "/p13");
  ASSERT_EQ(ChargeModele(1, variables, modele), 0);
  EXPECT_EQ(modele.ModePhoto, 0);
  EXPECT_EQ(modele.ProtocoleMjpeg, 0);
  EXPECT_STREQ(modele.CgiPreset13, "");
  EXPECT_EQ(modele.VoieMjpeg, 0);
  EXPECT_EQ(modele.SansEntete, 0);
  EXPECT_STREQ(modele.CgiAudio, "");
  EXPECT_EQ(modele.ProtocoleMp4, 1);
}

TEST_F(ModelCatalogueTest, ValuesAreCutToTheKeyLimit) {
  // 150 characters with the slash, of which the first 100 are kept, without failing the load.
  const std::string longChemin = "/" + std::string(149, 'a');
  const std::string longNom = std::string(30, 'P');
  // The channel text is 19 zeros followed by "78", 21 characters in all. Cutting at 20 drops the
  // 8, so the number read is 7 and not 78.
  ASSERT_EQ(Charge("#CGI_AUDIO:" + longChemin + "\n#CGI_MJPEG:" + longChemin +
                   "\n#CHANNEL_MP4:" + std::string(19, '0') + "78\n#PTZ:" + longNom + "\n"),
            0);
  EXPECT_EQ(std::string(modele.CgiAudio), longChemin.substr(0, 100));
  EXPECT_EQ(std::string(modele.CgiMjpeg), longChemin.substr(0, 100));
  // "0000000000000000000" and "7" are the first 20 characters.
  EXPECT_EQ(modele.VoieMp4, 7);
  EXPECT_EQ(modele.FamillePtz, 0);
}

TEST_F(ModelCatalogueTest, PlaceholderExpansion) {
  // The initialisers follow the field order of TVariablesModele: camera number, channel, login,
  // password, then the three numbers that decide [v]. Reordering that type would silently change
  // these rows.
  struct Cas {
    const char* modele;
    TVariablesModele variables;
    const char* attendu;
  };
  const std::string vingtU(20, 'u');
  const std::string vingtW(20, 'w');
  // Only the first occurrence of a placeholder is replaced, so "d=[c]" stays. For [v], the fifth
  // value 20 is used when the sixth is 2; with the sixth at 0 a non-zero seventh is used, here 6;
  // the other rows give 12. Credentials are cut to 20 characters before encoding: the password of
  // special characters grows to 30 characters and is kept whole.
  const Cas cas[] = {
      {"/a?c=[c]&d=[c]", {0, 2, "", "", 0, 0, 0}, "/a?c=2&d=[c]"},
      {"/a?p=[p]", {3, 1, "", "", 0, 0, 0}, "/a?p=42003"},
      {"/a?v=[v]", {0, 1, "", "", 20, 0, 0}, "/a?v=12"},
      {"/a?v=[v]", {0, 1, "", "", 20, 0, 6}, "/a?v=6"},
      {"/a?v=[v]", {0, 1, "", "", 20, 2, 6}, "/a?v=20"},
      {"/a?v=[v]", {0, 1, "", "", 20, 1, 0}, "/a?v=12"},
      {"/[w][u][p][c][v]", {1, 4, "me", "pw", 0, 0, 0}, "/pwme42001412"},
      {"/u=[u]&w=[w]",
       {0, 1, vingtU + "X", vingtW + "Y", 0, 0, 0},
       "/u=uuuuuuuuuuuuuuuuuuuu&w=wwwwwwwwwwwwwwwwwwww"},
      // The credentials are percent-encoded: nothing of theirs ends the value, the query or
      // the request line, and a placeholder written into them stays text.
      {"/video.cgi?user=[u]&pwd=[w]",
       {0, 1, "root", "p&x=1\r\nX-Inj: 1", 0, 0, 0},
       "/video.cgi?user=root&pwd=p%26x%3D1%0D%0AX-Inj%3A%201"},
      {"/u=[u]", {0, 1, "a[w]", "pw", 0, 0, 0}, "/u=a%5Bw%5D"},
      {"/w=[w]", {0, 1, "", "p&\xE9 w/?#+%-._~", 0, 0, 0}, "/w=p%26%E9%20w%2F%3F%23%2B%25-._~"},
      {"", {0, 1, "x", "y", 0, 0, 0}, ""},
      {"/[x]", {0, 1, "x", "y", 0, 0, 0}, "/[x]"},
  };
  for (const Cas& c : cas) {
    char chemin[kTailleCgiModele] = {};
    std::snprintf(chemin, sizeof chemin, "%s", c.modele);
    // The expansion is done in place, so the buffer must have the full field size and not just the
    // length of the template.
    RemplaceVariables(chemin, c.variables);
    EXPECT_STREQ(chemin, c.attendu) << c.modele;
  }
  // An expansion beyond the field is cut to 100 characters.
  char chemin[kTailleCgiModele] = {};
  // The template is 93 characters and fits; it is the 20-character login that takes it to 110,
  // leaving room for 10 of the 20.
  const std::string modeleLong = std::string(90, 'a') + "[u]";
  std::snprintf(chemin, sizeof chemin, "%s", modeleLong.c_str());
  RemplaceVariables(chemin, TVariablesModele{0, 1, vingtU, "", 0, 0, 0});
  EXPECT_EQ(std::string(chemin), std::string(90, 'a') + std::string(10, 'u'));
}

TEST_F(ModelCatalogueTest, PasswordReachesNoTraceOrJournal) {
  // The debug switch is a global. The loads that follow use EXPECT and not ASSERT, so a failure
  // there cannot return before the switch is turned off again.
  ModeDebugZorovidi = true;
  // The "#" is encoded as %23 in the path, so the searches below look for "Hidden", which reads
  // the same in the raw and the encoded password.
  variables.MotDePasse = "Hidden#Pw42";
  // Together with the out-of-range index below, this covers a successful load, an unrecognised
  // line and a failed load.
  EXPECT_EQ(Charge("#CGI_MJPEG:/m?p=[w]\n#NONSENSE\n"), 0);
  EXPECT_STREQ(modele.CgiMjpeg, "/m?p=Hidden%23Pw42");
  EXPECT_EQ(ChargeModele(5, variables, modele), -1);
  ModeDebugZorovidi = false;
  EXPECT_EQ(inst.ReadFile("Zorovidi.txt").find("Hidden"), std::string::npos);
  EXPECT_EQ(inst.ReadFile("Zorovidi.log").find("Hidden"), std::string::npos);
}

// Covers the reader that fills the global CapacitesModele from a driver name, with no catalogue
// involved. The global outlives each call, so reading twice in one test also shows that nothing is
// carried over.
class CapacitesTest : public ModelCatalogueTest {
 protected:
  bool Lit(const std::string& texte) {
    Driver("cap.drv", texte);
    return LitCapacitesModele("cap.drv");
  }
};

TEST_F(CapacitesTest, FlagsFromValuedKeys) {
  // The audio value contains colons itself, so only the first colon of a line separates key and
  // value. RTSP_THERMOVISION raises two flags, the MPEG-4 one and its own.
  ASSERT_TRUE(
      Lit("#CGI_AUDIO:http://cam:80/audio\n#PTZ:PTZ_AXIS\r\n#MP4:RTSP_THERMOVISION\n"
          "#MJPEG:CGI\n#H264:RTSP\n#DOUBLE_FLUX:\n#CHANNELS:4\n"));
  EXPECT_TRUE(CapacitesModele.ModeleAvecAudio);
  EXPECT_TRUE(CapacitesModele.ModeleAvecPtz);
  EXPECT_TRUE(CapacitesModele.ModeleAvecMp4);
  EXPECT_TRUE(CapacitesModele.ModeleThermovision);
  EXPECT_TRUE(CapacitesModele.ModeleAvecMjpeg);
  EXPECT_TRUE(CapacitesModele.ModeleAvecH264);
  EXPECT_TRUE(CapacitesModele.ModeleDoubleFlux);
  EXPECT_EQ(CapacitesModele.NbVoiesModele, 4);

  // Empty values count only for the double stream; the key must start the line.
  ASSERT_TRUE(Lit("#CGI_AUDIO:\n#PTZ:\r\n#MP4:\n x #MJPEG:CGI\n#H264\n#CHANNELS:\n"));
  EXPECT_FALSE(CapacitesModele.ModeleAvecAudio);
  EXPECT_FALSE(CapacitesModele.ModeleAvecPtz);
  EXPECT_FALSE(CapacitesModele.ModeleAvecMp4);
  EXPECT_FALSE(CapacitesModele.ModeleAvecMjpeg);
  EXPECT_FALSE(CapacitesModele.ModeleAvecH264);
  EXPECT_FALSE(CapacitesModele.ModeleDoubleFlux);
  EXPECT_FALSE(CapacitesModele.ModeleThermovision);
  EXPECT_EQ(CapacitesModele.NbVoiesModele, 1);

  // The last line counts here without a line end, and the plain RTSP value raises the MPEG-4 flag
  // alone.
  ASSERT_TRUE(Lit("#MP4:RTSP\n#DOUBLE_FLUX:"));
  EXPECT_TRUE(CapacitesModele.ModeleAvecMp4);
  EXPECT_FALSE(CapacitesModele.ModeleThermovision);
  EXPECT_TRUE(CapacitesModele.ModeleDoubleFlux);
}

TEST_F(CapacitesTest, ChannelCount) {
  struct Cas {
    const char* texte;
    std::int32_t voies;
  };
  // The count never falls below 1 in these rows: zero, negative, text and a missing key all give
  // 1. Of two lines the later one wins.
  const Cas cas[] = {
      {"#CHANNELS:4\n", 4},
      {"#CHANNELS:0\n", 1},
      {"#CHANNELS:-3\n", 1},
      {"#CHANNELS:four\n", 1},
      {"#CHANNELS:2\n#CHANNELS:3\n", 3},
      {"#PTZ:PTZ_AXIS\n", 1},
  };
  for (const Cas& c : cas) {
    ASSERT_TRUE(Lit(c.texte)) << c.texte;
    EXPECT_EQ(CapacitesModele.NbVoiesModele, c.voies) << c.texte;
  }
}

TEST_F(CapacitesTest, LongLineEndsTheReading) {
  // "#X:" and 251 letters make 254 characters, the longest line shown to let reading go on. One
  // letter more stops it there: the call still succeeds and keeps the flags found earlier, but
  // #H264 after it is not seen.
  ASSERT_TRUE(Lit("#PTZ:PTZ_AXIS\n#X:" + std::string(251, 'a') + "\n#H264:RTSP\n"));  // 254
  EXPECT_TRUE(CapacitesModele.ModeleAvecH264);
  ASSERT_TRUE(Lit("#PTZ:PTZ_AXIS\n#X:" + std::string(252, 'a') + "\r\n#H264:RTSP\n"));  // 255
  EXPECT_TRUE(CapacitesModele.ModeleAvecPtz);
  EXPECT_FALSE(CapacitesModele.ModeleAvecH264);
}

TEST_F(CapacitesTest, MissingDriverClearsEverything) {
  // Everything is set by hand first, because fields already false would satisfy the checks below
  // without any clearing.
  CapacitesModele.ModeleAvecAudio = CapacitesModele.ModeleAvecPtz = CapacitesModele.ModeleAvecMp4 =
      CapacitesModele.ModeleAvecMjpeg = CapacitesModele.ModeleAvecH264 = true;
  CapacitesModele.ModeleDoubleFlux = CapacitesModele.ModeleThermovision = true;
  CapacitesModele.NbVoiesModele = 4;
  EXPECT_FALSE(LitCapacitesModele("absent.drv"));
  EXPECT_FALSE(LitCapacitesModele(""));
  EXPECT_FALSE(CapacitesModele.ModeleAvecAudio || CapacitesModele.ModeleAvecPtz ||
               CapacitesModele.ModeleAvecMp4 || CapacitesModele.ModeleAvecMjpeg ||
               CapacitesModele.ModeleAvecH264 || CapacitesModele.ModeleDoubleFlux ||
               CapacitesModele.ModeleThermovision);
  EXPECT_EQ(CapacitesModele.NbVoiesModele, 1);
}

TEST_F(CapacitesTest, Thermovision) {
  // The later plain RTSP line does not cancel the match: one matching #MP4 line is enough.
  Driver("thermo.drv", "#MP4:RTSP_THERMOVISION\r\n#MP4:RTSP\n");
  // Three near misses: another value, the right value under another key, and a space before the
  // name.
  Driver("plain.drv", "#MP4:RTSP\n#CGI_MP4:RTSP_THERMOVISION\n#MP4: RTSP_THERMOVISION\n");
  EXPECT_TRUE(EstModeleThermovision("thermo.drv"));
  EXPECT_FALSE(EstModeleThermovision("plain.drv"));
  EXPECT_FALSE(EstModeleThermovision("absent.drv"));
}

TEST_F(ModelCatalogueTest, CatalogueLinesForTheModelLists) {
  // The old entry shows that the list is emptied even when there is no catalogue to read.
  std::vector<std::string> lignes = {"stale"};
  EXPECT_FALSE(LitLignesCatalogue(lignes));
  EXPECT_TRUE(lignes.empty());
  Catalogue("Axis P1344;axis.drv\r\n\nNo separator\nTwo;a;b\nLast;last.drv");
  ASSERT_TRUE(LitLignesCatalogue(lignes));
  // Empty and separator-less lines keep their place, so a position in this list is also the model
  // index for ChargeModele.
  ASSERT_EQ(lignes, (std::vector<std::string>{"Axis P1344;axis.drv", "", "No separator", "Two;a;b",
                                              "Last;last.drv"}));
  EXPECT_EQ(LibelleLigneCatalogue(lignes[0]), "Axis P1344");
  EXPECT_EQ(DriverLigneCatalogue(lignes[0]), "axis.drv");
  EXPECT_EQ(LibelleLigneCatalogue(lignes[2]), "No separator");
  EXPECT_EQ(DriverLigneCatalogue(lignes[2]), "");
  // The split is at the first semicolon, so the driver part keeps any later ones.
  EXPECT_EQ(DriverLigneCatalogue(lignes[3]), "a;b");
  EXPECT_EQ(DriverLigneCatalogue("L;" + std::string(90, 'd')), std::string(80, 'd'));

  std::string driver;
  EXPECT_TRUE(DriverModeleDans(Dossiers.RepDevices, 0, driver));
  EXPECT_EQ(driver, "axis.drv");
  // The list shows this last line, but resolving its driver needs the line end, so a model can be
  // listed and still not load.
  EXPECT_FALSE(DriverModeleDans(Dossiers.RepDevices, 4, driver));  // no line end
}

TEST_F(ModelCatalogueTest, TalkBackPath) {
  Catalogue("A;a.drv\nB;b.drv\nC;c.drv\nNoSeparator\nD;d.drv\n");
  // The first #CGI_PARLER line is the one returned, whereas ChargeModele lets a later line
  // overwrite an earlier one.
  Driver("a.drv", "#PTZ:PTZ_AXIS\n#CGI_PARLER:/axis-cgi/audio/transmit.cgi\r\n#CGI_PARLER:/x\n");
  // 150 characters with the slash; the limit of 100 leaves the slash and 99 letters.
  Driver("b.drv", "#CGI_PARLER:/" + std::string(149, 't') + "\n");
  Driver("c.drv", "#PTZ:PTZ_AXIS\n");
  Driver("d.drv", "#CGI_PARLER:/talk");
  const std::string repDevices = inst.Path("DEVICES");
  std::string chemin;
  ASSERT_TRUE(LitCheminParler(repDevices, 0, chemin));
  EXPECT_EQ(chemin, "/axis-cgi/audio/transmit.cgi");
  ASSERT_TRUE(LitCheminParler(repDevices, 1, chemin));
  EXPECT_EQ(chemin, "/" + std::string(99, 't'));
  // Four different failures: a driver without the key, a catalogue line without a separator, a key
  // line without its line end, and an index past the last model.
  for (int index : {2, 3, 4, 5}) {
    chemin = "unchanged";
    EXPECT_FALSE(LitCheminParler(repDevices, index, chemin)) << index;
    EXPECT_EQ(chemin, "unchanged") << index;
  }
  // The talk-back key is no key of the engine's parser.
  Dossiers.RepDevices = repDevices;
  ASSERT_EQ(ChargeModele(0, variables, modele), 0);
  EXPECT_EQ(modele.FamillePtz, 1);
}

}  // namespace
