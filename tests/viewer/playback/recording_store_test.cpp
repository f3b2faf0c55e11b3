/*
 * Checks the recording store from file naming through to finding pictures inside a recorded
 * stream. A Minute (root, day, hour, minute) is turned into a path, the file behind it gives a
 * header of picture count and duration, PrepareMinute turns that header into a MinuteJouee, and
 * PositionneSeconde turns a second into a byte offset, from which the searches look for a key
 * picture and then the next picture. The stream searches run on hand-built bytes, on noise and on
 * ffmpeg output, where expected answers come from a separate scan of start codes. Buffers given to
 * the searches are mostly exact-size heap copies, and files live in a TempInstallation made by the
 * test that uses them.
 */
#include "viewer/playback/recording_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/ffmpeg_streams.h"
#include "tests/support/installation.h"
#include "viewer/core/site_model.h"

namespace {

namespace fs = std::filesystem;
using namespace stockage;
using Octets = std::vector<std::uint8_t>;
using testing_support::Bytes;
using testing_support::TempInstallation;

// The root has backslashes and a space, so the same constant shows both the recorded form of a
// path and its conversion to a local one.
const std::string kRacine = "c:\\stockage\\cam 1";

// Fills the fields without any check, because the tests below need minutes with an hour of 24, a
// minute of -1 or a day of "..".
Minute M(const std::string& racine, const std::string& jour, int heure, int minute) {
  Minute m;
  m.racine = racine;
  m.jour = jour;
  m.heure = heure;
  m.minute = minute;
  return m;
}

// Exact-size heap copy so that the sanitizer sees any read past the end.
std::unique_ptr<std::uint8_t[]> Copie(const std::uint8_t* d, std::size_t n) {
  // An empty input still gets a one-byte block, so a search given length 0 receives a real
  // pointer. The memcpy is left out in that case because its source may be null, as data() of an
  // empty vector can be.
  auto c = std::make_unique<std::uint8_t[]>(n == 0 ? 1 : n);
  if (n) std::memcpy(c.get(), d, n);
  return c;
}

// ---------------------------------------------------------------------------------------------
// Paths

TEST(RecordingStorePaths, EveryKindFollowsTheOneRule) {
  const struct {
    Genre genre;
    const char* ext;
  } cas[] = {
      {Genre::VideoMpeg4, ".mp4"}, {Genre::VideoH264, ".264"},   {Genre::VideoMjpeg, ".mjp"},
      {Genre::Son, ".pcm"},        {Genre::Mouvements, ".mvt"},  {Genre::Objets, ".obj"},
      {Genre::CaisseLeo, ".cai"},  {Genre::CaisseOmc, ".omc"},   {Genre::Clavier, ".axc"},
      {Genre::Mesures, ".msr"},    {Genre::ZoneAnalyse, ".crd"}, {Genre::Photo, ".jpg"},
  };
  // Hour 8 and minute 5 have one digit on purpose: the expected path shows them padded to "08" and
  // "05".
  const Minute m = M(kRacine, "15-12-2026", 8, 5);
  for (const auto& c : cas) {
    EXPECT_EQ(Extension(c.genre), c.ext);
    // The hour appears twice in the path, as a folder and in the file name, and so does the day.
    // The file name therefore identifies its minute without the folders.
    EXPECT_EQ(CheminFichier(m, c.genre),
              std::string("c:\\stockage\\cam 1\\15-12-2026\\08\\15-12-2026-08-05") + c.ext);
  }
}

// Codec 1 gives ".mjp", and so do 3 and -1: a number that is neither 0 nor 2 falls back to this
// extension and is not an error.
TEST(RecordingStorePaths, VideoExtensionFollowsTheRecordedCodec) {
  EXPECT_EQ(ExtensionVideo(0), ".mp4");
  EXPECT_EQ(ExtensionVideo(2), ".264");
  EXPECT_EQ(ExtensionVideo(1), ".mjp");
  EXPECT_EQ(ExtensionVideo(3), ".mjp");
  EXPECT_EQ(ExtensionVideo(-1), ".mjp");
}

TEST(RecordingStorePaths, LastMinuteOfTheYearFromCursorAndDate) {
  TCurseurMagneto curseur{};
  std::strcpy(curseur.Date, "31-12-2012");
  curseur.Heure = 23;
  curseur.Minute = 59;
  // The seconds must not reach the path, since one file covers a whole minute. The date used
  // further down has 30 seconds where the cursor has 42, and both must give the same name.
  curseur.Seconde = 42;
  const std::string attendu = "R\\31-12-2012\\23\\31-12-2012-23-59.mp4";
  EXPECT_EQ(CheminFichier(MinuteDuCurseur("R", curseur), ExtensionVideo(kCodecMpeg4)), attendu);
  const plat::dt::TDateTime quand = plat::dt::EncodeDateTime({2012, 12, 31, 23, 59, 30, 0});
  EXPECT_EQ(CheminFichier(MinuteDeDate("R", quand), Genre::VideoMpeg4), attendu);
  EXPECT_EQ(CheminFichier(M("R", "03-05-2012", 14, 7), ".pcm"),
            "R\\03-05-2012\\14\\03-05-2012-14-07.pcm");
}

TEST(RecordingStorePaths, FieldsAreCutLikeTheFormat) {
  // A root of 250 characters keeps 200; a day keeps 20; record arrays stop at their zero.
  const std::string longue(250, 'r');
  // 24 characters, of which the first 20 end at "j". The shortened day must show up in both places
  // where the path uses it, the folder and the file name.
  const std::string jourLong = "0123456789abcdefghijKLMN";
  EXPECT_EQ(
      CheminFichier(M(longue, jourLong, 1, 2), ".mjp"),
      std::string(200, 'r').append("\\0123456789abcdefghij\\01\\0123456789abcdefghij-01-02.mjp"));
  // The length of 15 is needed: 10 characters of date, the zero and 4 more. Without it the string
  // constructor would stop at the zero and there would be nothing to cut.
  const std::string avecZero("03-05-2012\0junk", 15);
  EXPECT_EQ(CheminFichier(M(std::string("R\0X", 3), avecZero, 0, 0), ".264"),
            "R\\03-05-2012\\00\\03-05-2012-00-00.264");
  // "%02d" of numbers outside two digits, as the format writes them.
  EXPECT_EQ(CheminFichier(M("R", "d", 123, -1), ".mp4"), "R\\d\\123\\d-123--1.mp4");
}

TEST(RecordingStorePaths, HourFolderAndTemporaryCopy) {
  EXPECT_EQ(CheminDossierHeure(kRacine, "15-12-2026", 8), "c:\\stockage\\cam 1\\15-12-2026\\08");
  // The number is written without padding, 3 and not 03, and the path is relative to the current
  // directory.
  EXPECT_EQ(CopieTemporaireVideo(3), ".\\magneto_video_3.tmp");
  EXPECT_EQ(CopieTemporaireVideo(15), ".\\magneto_video_15.tmp");
}

// ---------------------------------------------------------------------------------------------
// Local reading

TEST(RecordingStoreLocal, LocalPathsStayInsideTheStorageFolder) {
  // The local form swaps backslashes for slashes and leaves the rest, the space included, as it
  // was.
  EXPECT_EQ(CheminLocalFichier(M(kRacine, "15-12-2026", 8, 5), Genre::VideoH264),
            "c:/stockage/cam 1/15-12-2026/08/15-12-2026-08-05.264");
  // Two dots inside a longer name are harmless: "cam..1" is one component. A plain search for ".."
  // in the text would wrongly refuse this root.
  EXPECT_EQ(CheminLocalFichier(M("/srv/kp9/cam..1", "15-12-2026", 23, 59), ".mp4"),
            "/srv/kp9/cam..1/15-12-2026/23/15-12-2026-23-59.mp4");
  EXPECT_EQ(CheminLocalDossierHeure(kRacine, "15-12-2026", 0), "c:/stockage/cam 1/15-12-2026/00");

  // Cut at 200 characters, this root ends with a ".." component.
  const std::string coupeSurPointPoint = "/srv/" + std::string(192, 'a') + "\\..abc";
  // "/srv/" and 192 letters make 197 characters, so the cut at 200 keeps exactly "\.." and drops
  // "abc". Before the cut the last component is "..abc", which is an ordinary name; the check
  // therefore has to look at the root as shortened, not as given.
  ASSERT_EQ(coupeSurPointPoint.substr(0, 200).substr(197), "\\..");
  // Each entry breaks a single rule while the other fields stay valid, so a failure points to the
  // rule concerned. Hours run from 0 to 23 and minutes from 0 to 59; a day has to be one plain
  // component, not empty, "." or "..".
  const Minute refuses[] = {
      M("", "15-12-2026", 8, 5),                         // would start at the file-system root
      M(std::string("\0c:\\x", 5), "15-12-2026", 8, 5),  // empty up to its zero
      M("c:\\stockage\\..\\..\\etc", "15-12-2026", 8, 5),
      M("c:\\stockage\\cam 1\\..", "15-12-2026", 8, 5),
      M("../cam", "15-12-2026", 8, 5),
      M(coupeSurPointPoint, "15-12-2026", 8, 5),
      M(kRacine, "..", 8, 5),
      M(kRacine, ".", 8, 5),
      M(kRacine, "", 8, 5),
      M(kRacine, "..\\..\\x", 8, 5),
      M(kRacine, "a/b", 8, 5),
      M(kRacine, "15-12-2026", 24, 5),
      M(kRacine, "15-12-2026", -1, 5),
      M(kRacine, "15-12-2026", 8, 60),
      M(kRacine, "15-12-2026", 8, -1),
  };
  for (const Minute& m : refuses) {
    EXPECT_FALSE(CheminLocalFichier(m, Genre::Son).has_value()) << m.racine << " | " << m.jour;
  }
  // The extension is checked too, because it is appended to the path like the other fields: it may
  // neither hold separators nor be empty.
  EXPECT_FALSE(CheminLocalFichier(M(kRacine, "d", 1, 1), "\\..\\x").has_value());
  EXPECT_FALSE(CheminLocalFichier(M(kRacine, "d", 1, 1), "").has_value());
  // The folder variant takes no minute or extension, but applies the same rules to root and day.
  EXPECT_FALSE(CheminLocalDossierHeure("", "d", 1).has_value());
  EXPECT_FALSE(CheminLocalDossierHeure(kRacine, "..", 1).has_value());
}

TEST(RecordingStoreLocal, HourFolderListing) {
  TempInstallation dossier;
  const std::string racine = dossier.Dir() + "stockage\\cam 1";
  fs::create_directories(dossier.Path("stockage/cam 1/15-12-2026/08"));
  // The name on disk has its extension in capitals while the query below asks for ".mvt", so the
  // comparison has to ignore case even on a case-sensitive file system.
  dossier.WriteFile("stockage/cam 1/15-12-2026/08/15-12-2026-08-05.MVT", "x");
  // An empty file still counts as present: the listing looks at names and at whether the entry is
  // a file, not at the size.
  dossier.WriteFile("stockage/cam 1/15-12-2026/08/15-12-2026-08-05.264", "");
  dossier.WriteFile("stockage/cam 1/15-12-2026/08/.obj", "x");  // no name before the dot
  fs::create_directories(dossier.Path("stockage/cam 1/15-12-2026/08/dossier.mp4"));
  EXPECT_TRUE(DossierHeureContient(racine, "15-12-2026", 8, ".mvt"));
  EXPECT_TRUE(DossierHeureContient(racine, "15-12-2026", 8, ".264"));
  EXPECT_FALSE(DossierHeureContient(racine, "15-12-2026", 8, ".obj"));
  EXPECT_FALSE(DossierHeureContient(racine, "15-12-2026", 8, ".mp4"));  // a folder
  EXPECT_FALSE(DossierHeureContient(racine, "15-12-2026", 9, ".mvt"));  // no hour folder
  EXPECT_FALSE(DossierHeureContient(racine, "16-12-2026", 8, ".mvt"));
  // Outside the storage folder nothing is looked at.
  fs::create_directories(dossier.Path("d/08"));
  // This file really is where the root with its two ".." would lead, with day "d" and hour 8. The
  // false result below can thus come only from refusing the root, not from a missing file.
  dossier.WriteFile("d/08/a.mvt", "x");
  EXPECT_FALSE(DossierHeureContient(dossier.Dir() + "stockage\\cam 1\\..\\..", "d", 8, ".mvt"));
}

// ---------------------------------------------------------------------------------------------
// Headers

TEST(RecordingStoreHeader, HandWrittenBytes) {
  // Twelve bytes hold both layouts: the minute header is the first 8 (picture count, duration in
  // ms), and the header reply adds a 32-bit length at offset 8.
  const std::string entete = Bytes(12).U32(0, 0x01020304).U32(4, 60000).U32(8, 0x80000010).str();
  EnteteMinute e;
  ASSERT_TRUE(LitEntete(entete.data(), 8, e));
  EXPECT_EQ(e.nbImages, 0x01020304u);
  EXPECT_EQ(e.dureeMs, 60000u);
  ReponseEntete r;
  ASSERT_TRUE(LitReponseEntete(entete.data(), 12, r));
  EXPECT_EQ(r.entete.nbImages, 0x01020304u);
  EXPECT_EQ(r.entete.dureeMs, 60000u);
  EXPECT_EQ(r.longueur, 0x80000010u);  // unsigned: above 2 GiB is not negative

  // The values 7 and 9 act as markers: a read that fails for want of bytes must leave the caller's
  // structure as it was.
  EnteteMinute intacte{7, 9};
  EXPECT_FALSE(LitEntete(entete.data(), 7, intacte));
  EXPECT_EQ(intacte.nbImages, 7u);
  EXPECT_FALSE(LitReponseEntete(entete.data(), 11, r));
  EXPECT_FALSE(LitEntete(nullptr, 8, e));
}

TEST(RecordingStoreHeader, MissingShortFolderAndGarbageFiles) {
  TempInstallation dossier;
  // One object is reopened for file after file through the whole test, so Ouvre also has to work
  // when a file is already open.
  FichierMinute f;
  EXPECT_FALSE(f.Ouvre(dossier.Path("absent.264")));
  EXPECT_FALSE(f.Ouvert());
  fs::create_directories(dossier.Path("dossier.264"));
  // On POSIX systems opening a folder for reading can succeed, so the open result alone does not
  // tell that the path is a file.
  EXPECT_FALSE(f.Ouvre(dossier.Path("dossier.264")));

  dossier.WriteFile("court.mp4", std::string("\x05\x00\x00", 3));
  // Opening says nothing about the content: a 3-byte file opens, and the lack of a full 8-byte
  // header shows up when it is read.
  ASSERT_TRUE(f.Ouvre(dossier.Path("court.mp4")));
  EnteteMinute e;
  EXPECT_FALSE(f.LitEntete(e));

  // Header only: it reads, holds no picture.
  dossier.WriteFile("entete.mp4", Bytes(8).U32(0, 1500).U32(4, 60000).str());
  ASSERT_TRUE(f.Ouvre(dossier.Path("entete.mp4")));
  ASSERT_TRUE(f.LitEntete(e));
  EXPECT_EQ(e.nbImages, 1500u);
  // For a length of 8, second 30 would fall at 8 x 30 / 60 = 4, inside the header. The place is
  // moved to offset 8, the end of the file, which leaves 0 bytes to read.
  const Position p = PositionneSeconde(*PrepareMinute(e), f.Longueur(), 30);
  EXPECT_EQ(p.octets, 0);
  ReponseEntete r;
  EXPECT_FALSE(f.LitReponseEntete(r));  // 8 bytes are no header reply

  // Reading such a header succeeds, as the bytes are there; it is the later steps that must refuse
  // it. Both fields serve as divisors, the count for the interval and the duration for scaling a
  // short minute, so a zero in either gives an interval of 0 and no minute.
  for (const auto& [images, duree] :
       {std::pair{0u, 60000u}, std::pair{25u, 0u}, std::pair{0u, 0u}}) {
    dossier.WriteFile("zero.mjp", Bytes(20).U32(0, images).U32(4, duree).str());
    ASSERT_TRUE(f.Ouvre(dossier.Path("zero.mjp")));
    ASSERT_TRUE(f.LitEntete(e));
    EXPECT_FALSE(Jouable(e));
    EXPECT_FALSE(PrepareMinute(e).has_value());
    EXPECT_EQ(IntervalleImage(e), 0);
  }

  // The header reply kept in the temporary copy.
  dossier.WriteFile("reponse.tmp", Bytes(12).U32(0, 600).U32(4, 40000).U32(8, 123456).str());
  ASSERT_TRUE(f.Ouvre(dossier.Path("reponse.tmp")));
  ASSERT_TRUE(f.LitReponseEntete(r));
  EXPECT_EQ(r.entete.nbImages, 600u);
  EXPECT_EQ(r.entete.dureeMs, 40000u);
  EXPECT_EQ(r.longueur, 123456u);

  // Garbage: largest values, no overflow and a place inside the file.
  dossier.WriteFile("garbage.264", std::string(100, '\xFF'));
  ASSERT_TRUE(f.Ouvre(dossier.Path("garbage.264")));
  ASSERT_TRUE(f.LitEntete(e));
  const auto m = PrepareMinute(e);
  ASSERT_TRUE(m.has_value());
  // Count and duration are both 0xFFFFFFFF here, so the interval is their quotient, 1 ms.
  EXPECT_EQ(m->intervalleMs, 1);
  // 100 x 59 / 60 gives offset 98, after the header and before the end.
  const Position q = PositionneSeconde(*m, f.Longueur(), 59);
  EXPECT_GE(q.offset, 8);
  EXPECT_LT(q.offset, 100);
  // The product with 59 does not fit in 32 bits, hence the 64-bit type of the picture counts.
  EXPECT_EQ(q.imagesJouees, (std::int64_t{0xFFFFFFFF} * 59) / 60);
  char t[200];
  // Lit returns what it could read: from offset 90 of 100 bytes that is 10, although the buffer
  // has room for 200. At the end, before the start or on a closed file it returns 0.
  EXPECT_EQ(f.Lit(90, t, sizeof t), 10u);
  EXPECT_EQ(f.Lit(100, t, sizeof t), 0u);
  EXPECT_EQ(f.Lit(-1, t, sizeof t), 0u);
  f.Ferme();
  EXPECT_EQ(f.Lit(0, t, sizeof t), 0u);
}

// ---------------------------------------------------------------------------------------------
// Minutes and seconds

TEST(RecordingStoreMinute, WholeAndShortMinutes) {
  // 60000 ms / 1500 pictures = 40 ms per picture.
  const auto entiere = PrepareMinute({1500, 60000});
  ASSERT_TRUE(entiere.has_value());
  EXPECT_FALSE(entiere->courte);
  EXPECT_EQ(entiere->nbImages, 1500);
  EXPECT_EQ(entiere->intervalleMs, 40);
  EXPECT_EQ(entiere->imagesManquantes, 0);

  // 40 s with 400 pictures: 600 pictures over 60 s, the first 200 already played.
  const auto courte = PrepareMinute({400, 40000});
  ASSERT_TRUE(courte.has_value());
  EXPECT_TRUE(courte->courte);
  // The count is stretched to a full minute at the same rate, 400 x 60000 / 40000 = 600, while
  // nbImagesFichier keeps what the file holds. The difference, 200, is the part missing at the
  // front, and the interval stays 40000 / 400 = 100 ms.
  EXPECT_EQ(courte->nbImages, 600);
  EXPECT_EQ(courte->nbImagesFichier, 400);
  EXPECT_EQ(courte->dureeMs, 60000);
  EXPECT_EQ(courte->imagesManquantes, 200);
  EXPECT_EQ(courte->intervalleMs, 100);
  // Second 0 already reports 200 pictures, because playing a short minute begins at the file's
  // first picture and not at an empty stretch.
  EXPECT_EQ(PositionneSeconde(*courte, 1000, 0).imagesJouees, 200);

  // The limit is 59000 ms inclusive; the 58999 two lines down is the first duration that counts as
  // short.
  EXPECT_FALSE(PrepareMinute({590, 59000})->courte);  // 59 s count as a whole minute
  EXPECT_EQ(PrepareMinute({590, 59000})->intervalleMs, 100);
  EXPECT_TRUE(PrepareMinute({590, 58999})->courte);
  EXPECT_EQ(PrepareMinute({1, 1})->nbImages, 60000);
  // The largest count times 60000 needs 64 bits. It also shows that the count is scaled from the
  // duration and not from the interval, which in whole milliseconds would have lost the precision.
  EXPECT_EQ(PrepareMinute({0xFFFFFFFF, 1})->nbImages, std::int64_t{0xFFFFFFFF} * 60000);
  EXPECT_EQ(IntervalleImage({25, 1000}), 40);
}

TEST(RecordingStoreMinute, SecondToPlaceInAWholeMinute) {
  const MinuteJouee m = *PrepareMinute({1500, 60000});
  // The place is trunc(length x second / 60), but not below 8, and the block is the place divided
  // by 1,500,000: 1,500,004 falls in block 1 and 3,000,000 in block 2. The pictures played follow
  // the clock alone, 1500 x second / 60. That is why the 20-byte file at second 1 reports 25
  // pictures although its place was pushed back to the start.
  const struct {
    std::int64_t longueur;
    int seconde;
    std::int64_t offset;
    std::int32_t bloc;
    std::int64_t images;
  } cas[] = {
      {3'000'008, 0, 8, 0, 0},
      {3'000'008, 30, 1'500'004, 1, 750},
      {3'000'008, 1, 50'000, 0, 25},        // trunc(3,000,008 / 60)
      {3'000'008, 59, 2'950'007, 1, 1475},  // trunc(3,000,008 x 59 / 60)
      {9'000'000, 20, 3'000'000, 2, 500},
      {3'000'008, 60, 8, 0, 0},  // outside 1-59: beginning of the stream
      {3'000'008, -5, 8, 0, 0},
      {20, 1, 8, 0, 25},  // trunc(20 / 60) = 0 would be inside the header
      {8, 30, 8, 0, 0},   // header only
      {0, 30, 0, 0, 0},
  };
  for (const auto& c : cas) {
    const Position p = PositionneSeconde(m, c.longueur, c.seconde);
    EXPECT_EQ(p.offset, c.offset) << c.longueur << " s=" << c.seconde;
    // An empty file keeps offset 0, and the number of bytes left is never negative.
    EXPECT_EQ(p.octets, std::max<std::int64_t>(c.longueur - c.offset, 0));
    EXPECT_EQ(p.premierBloc, c.bloc);
    EXPECT_EQ(p.imagesJouees, c.images);
    EXPECT_EQ(p.deplacee, c.offset > 8);
  }
  EXPECT_EQ(DebutBloc(2), 3'000'000);
}

TEST(RecordingStoreMinute, SecondToPlaceInAShortMinute) {
  // 40 s recorded at the end of the minute: 20 s are missing before the file.
  const MinuteJouee m = *PrepareMinute({400, 40000});
  const std::int64_t L = 400'008;
  // With 20 s missing, 20 is taken off the second before the file is divided over its own 40 s.
  // Any second up to 20 gives the start of the stream and the 200 missing pictures, so second 10
  // does not report 100.
  Position p = PositionneSeconde(m, L, 10);  // in the missing part
  EXPECT_EQ(p.offset, 8);
  EXPECT_EQ(p.imagesJouees, 200);
  EXPECT_FALSE(p.deplacee);
  p = PositionneSeconde(m, L, 20);  // the file's first picture
  EXPECT_EQ(p.offset, 8);
  // (40 - 20) / 40 of 400,008 bytes is 200,004, and 600 x 40 / 60 makes 400 pictures played.
  p = PositionneSeconde(m, L, 40);  // half of the file
  EXPECT_EQ(p.offset, 200'004);
  EXPECT_EQ(p.imagesJouees, 400);
  EXPECT_TRUE(p.deplacee);
  EXPECT_EQ(p.premierBloc, 0);
}

// ---------------------------------------------------------------------------------------------
// Streams written by hand

Octets Unite(std::uint8_t code, std::uint8_t suivant, std::size_t remplissage) {
  // The result is 5 bytes plus the filling. The filling is 0x55, neither 0 nor 1, so it cannot
  // form or extend a start code and the units made here are the only ones in the data.
  Octets o = {0x00, 0x00, 0x01, code, suivant};
  o.insert(o.end(), remplissage, 0x55);
  return o;
}
void Ajoute(Octets& a, const Octets& b) {
  a.insert(a.end(), b.begin(), b.end());
}

TEST(RecordingStoreStreams, Mpeg4KeyPictureRules) {
  // P picture, then an intra picture that no sequence start precedes, then a P picture.
  Octets sansSequence;
  // In MPEG-4, 0xB6 starts a picture and the top two bits of the next byte give its type: 0x00 is
  // intra, 0x40 predicted and 0x80 bidirectional.
  Ajoute(sansSequence, Unite(0xB6, 0x40, 20));
  // 25 here: the 5 bytes and 20 of filling of the P picture before it, which is also the one
  // picture counted as skipped.
  const auto intra = static_cast<std::int32_t>(sansSequence.size());
  Ajoute(sansSequence, Unite(0xB6, 0x00, 500));
  // This unit shows where the intra picture ends. Without a following start code the search cannot
  // tell that the picture is complete, as the last case of this test checks.
  Ajoute(sansSequence, Unite(0xB6, 0x40, 20));
  auto c = Copie(sansSequence.data(), sansSequence.size());
  const auto n = static_cast<std::int32_t>(sansSequence.size());
  ImageCle k = ChercheImageCle(kCodecMpeg4, c.get(), n, false);
  EXPECT_EQ(k.position, intra);
  EXPECT_EQ(k.sautees, 1);
  // Encoded on the fly, only a sequence start will do.
  EXPECT_EQ(ChercheImageCle(kCodecMpeg4, c.get(), n, true).position, -1);

  // Sequence headers between a P picture and the next intra picture: the key point is the
  // sequence start, headers included, whatever the encoding.
  Octets avecSequence;
  Ajoute(avecSequence, Unite(0xB6, 0x40, 20));
  Ajoute(avecSequence, Unite(0xB6, 0x80, 20));
  // 50 here, after two units of 25 bytes. Both the P and the B picture before it count as skipped,
  // hence the 2 expected below.
  const auto sequence = static_cast<std::int32_t>(avecSequence.size());
  Ajoute(avecSequence, Unite(0xB0, 0x01, 3));
  Ajoute(avecSequence, Unite(0xB5, 0x09, 10));
  Ajoute(avecSequence, Unite(0xB6, 0x00, 500));
  Ajoute(avecSequence, Unite(0xB6, 0x40, 20));
  c = Copie(avecSequence.data(), avecSequence.size());
  for (bool volee : {false, true}) {
    k = ChercheImageCle(kCodecMpeg4, c.get(), static_cast<std::int32_t>(avecSequence.size()),
                        volee);
    EXPECT_EQ(k.position, sequence);
    EXPECT_EQ(k.sautees, 2);
  }

  // Only P pictures, and a key picture whose end has not arrived: none yet.
  Octets rien;
  Ajoute(rien, Unite(0xB6, 0x40, 20));
  Ajoute(rien, Unite(0xB6, 0x00, 50));
  c = Copie(rien.data(), rien.size());
  EXPECT_EQ(
      ChercheImageCle(kCodecMpeg4, c.get(), static_cast<std::int32_t>(rien.size()), false).position,
      -1);
}

TEST(RecordingStoreStreams, EmptyAndGarbageDataFindNothingOutside) {
  // The fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 alea(7);
  Octets bruit(20000);
  for (auto& b : bruit) b = static_cast<std::uint8_t>(alea());
  for (std::int32_t codec : {kCodecMpeg4, kCodecMjpeg, kCodecH264}) {
    // Null data with a claimed length of 100 must be turned away before the length is believed.
    EXPECT_EQ(ChercheImageCle(codec, nullptr, 100, false).position, -1);
    EXPECT_EQ(ChercheImageSuivante(codec, nullptr, 100).debut, -1);
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{9},
                          std::size_t{333}, bruit.size()}) {
      auto c = Copie(bruit.data(), n);
      const auto ni = static_cast<std::int32_t>(n);
      const ImageCle k = ChercheImageCle(codec, c.get(), ni, false);
      EXPECT_GE(k.position, -1);
      // For an empty input the bound is 1, so both -1 and 0 are accepted; otherwise the position
      // has to lie inside the data.
      EXPECT_LT(k.position, std::max(ni, 1));
      const Image i = ChercheImageSuivante(codec, c.get(), ni);
      EXPECT_LT(i.debut, std::max(ni, 1));
      EXPECT_LE(i.fin, ni);
    }
  }
  // The start marker FF D8 is at 1 and the end marker FF D9 at 7 and 8. The expected end of 9 is
  // therefore one past the picture, which lets a reader add it directly to its position.
  const Octets jpeg = {0x00, 0xFF, 0xD8, 0x01, 0x02, 0x03, 0x04, 0xFF, 0xD9, 0x00};
  auto c = Copie(jpeg.data(), jpeg.size());
  const Image i = ChercheImageSuivante(kCodecMjpeg, c.get(), 10);
  EXPECT_EQ(i.debut, 1);
  EXPECT_EQ(i.fin, 9);
}

// ---------------------------------------------------------------------------------------------
// Real streams in minute files

#ifdef KP_FFMPEG
constexpr const char* kFfmpeg = KP_FFMPEG;
#else
constexpr const char* kFfmpeg = "";
#endif

// Two seconds of the test picture, encoded with the case's options into the folder.
Octets Flux(const TempInstallation& dossier, const std::string& nom,
            const std::vector<std::string>& options) {
  // Two seconds at rate=10 make 20 pictures, the number that the hand-written header and the JPEG
  // count below rely on.
  std::vector<std::string> tout = {"-t", "2"};
  tout.insert(tout.end(), options.begin(), options.end());
  return testing_support::FfmpegStream(kFfmpeg, dossier.Dir(), nom, "testsrc=size=160x120:rate=10",
                                       tout);
}

// The position is that of the three-byte code. When a fourth zero stands in front, as in 00 00 00
// 01, it is the second zero that is recorded, and the H.264 code has to step back by one.
struct Depart {
  std::int32_t pos;
  std::uint8_t code;     // byte after 00 00 01
  std::uint8_t suivant;  // the one after it
};
std::vector<Depart> Departs(const Octets& f) {
  std::vector<Depart> d;
  // The bound keeps f[i + 4] inside the data, so a start code without two bytes after it is not
  // listed.
  for (std::size_t i = 0; i + 4 < f.size(); ++i)
    if (f[i] == 0 && f[i + 1] == 0 && f[i + 2] == 1)
      d.push_back({static_cast<std::int32_t>(i), f[i + 3], f[i + 4]});
  return d;
}

// What a key-picture search from a stream position must give, worked out from the start codes
// alone; "applicable" is false for positions whose answer this plain model does not fix.
struct Attendu {
  // The position is counted from where the search begins, not from the start of the stream; -1
  // with applicable true means that no key picture must be found.
  bool applicable = false;
  std::int32_t position = -1;
  std::int32_t sautees = 0;
};

// Predicts the search from the list of start codes: the first sequence start at or after the
// position is the key point, and the pictures begun before it are the skipped ones. The tail of
// the picture in which the position falls is not counted, since its start code lies earlier.
Attendu AttenduMpeg4(const Octets& f, std::int32_t depuis) {
  Attendu a;
  const std::vector<Depart> d = Departs(f);
  // Applicable inside a predicted picture: the last start code before the position is a P VOP.
  const Depart* avant = nullptr;
  for (const Depart& u : d)
    if (u.pos < depuis) avant = &u;
  if (avant == nullptr || avant->code != 0xB6 || (avant->suivant >> 6) == 0) return a;
  for (const Depart& u : d) {
    if (u.pos < depuis) continue;
    if (u.code == 0xB0) {
      a.applicable = true;
      a.position = u.pos - depuis;
      return a;
    }
    if (u.code == 0xB6) ++a.sautees;
  }
  a.applicable = true;  // no key picture after the position
  a.position = -1;
  return a;
}

// Same method for H.264, where the low five bits of the byte after the start code give the unit
// type: 7 is a sequence parameter set, which opens a key picture here, and 1 a slice of a non-key
// picture. Each slice counts as one picture.
Attendu AttenduH264(const Octets& f, std::int32_t depuis) {
  Attendu a;
  const std::vector<Depart> d = Departs(f);
  const Depart* avant = nullptr;
  for (const Depart& u : d)
    if (u.pos < depuis) avant = &u;
  if (avant == nullptr || (avant->code & 0x1F) != 1) return a;  // inside a P slice
  for (const Depart& u : d) {
    if (u.pos < depuis) continue;
    if ((u.code & 0x1F) == 7) {
      a.applicable = true;
      // The offset includes the leading zero of a four-byte start code.
      a.position = u.pos - depuis - ((u.pos > depuis && f[u.pos - 1] == 0) ? 1 : 0);
      return a;
    }
    if ((u.code & 0x1F) == 1) ++a.sautees;
  }
  a.applicable = true;
  a.position = -1;
  return a;
}

// A JPEG picture depends on no other, so any place serves as a key point and the expected position
// is 0. The arguments are there to match the function pointer in CasCodec.
Attendu AttenduMjpeg(const Octets& f, std::int32_t depuis) {
  (void)f;
  (void)depuis;
  Attendu a;
  a.applicable = true;
  a.position = 0;
  return a;
}

struct CasCodec {
  const char* nom;
  std::int32_t codec;
  std::vector<std::string> options;
  Attendu (*attendu)(const Octets&, std::int32_t);
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the case by name, so it
// has to stay in the namespace of CasCodec.
void PrintTo(const CasCodec& c, std::ostream* os) {
  *os << c.nom;
}

class RecordingStoreRealStreams : public testing::TestWithParam<CasCodec> {};

TEST_P(RecordingStoreRealStreams, MinuteFileReadAtEverySecond) {
#ifndef KP_FFMPEG
  // GTEST_SKIP returns from the test, so the code after it is still compiled but does not run
  // without an encoder.
  GTEST_SKIP() << "ffmpeg not found";
#endif
  const CasCodec& cas = GetParam();
  TempInstallation dossier;
  const Octets flux = Flux(dossier, "flux.bin", cas.options);
  if (flux.empty()) GTEST_SKIP() << "ffmpeg could not encode";
  ASSERT_GT(flux.size(), 1000u);

  // The minute file, header written by hand: 20 pictures over a whole minute.
  const std::string racine = dossier.Dir() + "stockage\\cam 1";
  const Minute m = M(racine, "15-12-2026", 8, 5);
  const std::optional<std::string> local = CheminLocalFichier(m, ExtensionVideo(cas.codec));
  ASSERT_TRUE(local.has_value());
  EXPECT_EQ(*local, dossier.Dir() + "stockage/cam 1/15-12-2026/08/15-12-2026-08-05" +
                        std::string(ExtensionVideo(cas.codec)));
  fs::create_directories(fs::path(*local).parent_path());
  {
    // The header claims 60000 ms for a stream of two seconds. Playing time is thus spread over all
    // the bytes, 3000 ms per picture, and the 60 seconds give places in the middle of pictures as
    // well as near their start.
    const std::string entete = Bytes(8).U32(0, 20).U32(4, 60000).str();
    std::FILE* f = std::fopen(local->c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(entete.data(), 1, entete.size(), f);
    std::fwrite(flux.data(), 1, flux.size(), f);
    std::fclose(f);
  }

  FichierMinute fichier;
  ASSERT_TRUE(fichier.Ouvre(*local));
  ASSERT_EQ(fichier.Longueur(), static_cast<std::int64_t>(flux.size() + 8));
  EnteteMinute e;
  ASSERT_TRUE(fichier.LitEntete(e));
  EXPECT_EQ(e.nbImages, 20u);
  EXPECT_EQ(e.dureeMs, 60000u);
  const std::optional<MinuteJouee> jouee = PrepareMinute(e);
  ASSERT_TRUE(jouee.has_value());
  EXPECT_EQ(jouee->intervalleMs, 3000);

  // Counts the seconds for which the model had an answer; the check after the loop keeps the test
  // from passing when nearly all were passed over.
  int verifiees = 0;
  for (int seconde = 0; seconde < 60; ++seconde) {
    const Position p = PositionneSeconde(*jouee, fichier.Longueur(), seconde);
    ASSERT_GE(p.offset, 8);
    // Integer division, as in the code under test: second 30 gives 10 pictures and second 1 gives
    // 0.
    EXPECT_EQ(p.imagesJouees, (20 * (seconde >= 1 ? seconde : 0)) / 60);
    std::vector<std::uint8_t> lu(static_cast<std::size_t>(p.octets));
    ASSERT_EQ(fichier.Lit(p.offset, lu.data(), lu.size()), lu.size());
    // File offsets include the 8-byte header and stream offsets do not; the model and the
    // comparison with flux need the latter.
    const auto depuis = static_cast<std::int32_t>(p.offset - 8);
    ASSERT_EQ(std::memcmp(lu.data(), flux.data() + depuis, lu.size()), 0);

    auto c = Copie(lu.data(), lu.size());
    const auto n = static_cast<std::int32_t>(lu.size());
    const ImageCle k = ChercheImageCle(cas.codec, c.get(), n, false);
    if (seconde == 0) {
      EXPECT_EQ(k.position, 0) << "a stream starts with a key picture";
      EXPECT_EQ(k.sautees, 0);
    }
    const Attendu a = cas.attendu(flux, depuis);
    if (!a.applicable) continue;
    ++verifiees;
    EXPECT_EQ(k.position, a.position) << "second " << seconde << " from " << depuis;
    if (k.position < 0) continue;
    EXPECT_EQ(k.sautees, a.sautees) << "second " << seconde;
    // The picture that follows the key point starts there (motion-JPEG: at the first picture
    // start, the key point being wherever the data begin; an MPEG-4 decoder moves on by itself).
    const Image i = ChercheImageSuivante(cas.codec, c.get() + k.position, n - k.position);
    if (cas.codec == kCodecMpeg4) {
      EXPECT_EQ(i.debut, -1);
    } else if (cas.codec == kCodecMjpeg) {
      // For motion-JPEG the key point is 0, so this index in lu and the search result count from
      // the same byte.
      std::int32_t premier = -1;
      for (std::int32_t j = 0; j + 1 < n && premier < 0; ++j)
        if (lu[j] == 0xFF && lu[j + 1] == 0xD8) premier = j;
      EXPECT_EQ(i.debut, premier) << "second " << seconde;
    } else {
      EXPECT_EQ(i.debut, 0) << "second " << seconde;
    }
    if (cas.codec == kCodecMjpeg && i.debut >= 0) {
      EXPECT_GT(i.fin, i.debut);
    }
  }
  EXPECT_GT(verifiees, 5) << "too few seconds fell inside predicted pictures";
}

TEST_P(RecordingStoreRealStreams, PicturesFollowOneAnother) {
#ifndef KP_FFMPEG
  GTEST_SKIP() << "ffmpeg not found";
#endif
  const CasCodec& cas = GetParam();
  TempInstallation dossier;
  const Octets flux = Flux(dossier, "flux.bin", cas.options);
  if (flux.empty()) GTEST_SKIP() << "ffmpeg could not encode";

  // Picture after picture from the front, as a reader that drops each picture it took (the
  // H.264 decoder finds its pictures' ends itself: it is checked at its picture starts only;
  // the MPEG-4 decoder finds its next picture itself).
  if (cas.codec == kCodecMjpeg) {
    int images = 0;
    std::size_t pos = 0;
    // The limit of 100 ends the loop even if the search kept finding pictures; the stream holds
    // 20.
    while (pos < flux.size() && images < 100) {
      auto c = Copie(flux.data() + pos, flux.size() - pos);
      const Image i =
          ChercheImageSuivante(cas.codec, c.get(), static_cast<std::int32_t>(flux.size() - pos));
      if (i.debut < 0) break;
      ASSERT_GT(i.fin, i.debut);
      ++images;
      // The end is relative to the slice just searched and lies past the picture, so adding it
      // puts the next search right behind. The check that it exceeds the start ensures that the
      // loop moves forward.
      pos += static_cast<std::size_t>(i.fin);
    }
    EXPECT_EQ(images, 20);  // each JPEG picture closes itself
  } else if (cas.codec == kCodecH264) {
    const std::vector<Depart> departs = Departs(flux);
    for (const Depart& u : departs) {
      if ((u.code & 0x1F) != 1) continue;  // a P slice opens its picture
      // Takes in the extra zero of a four-byte start code, because the search is expected to
      // report that zero as the picture's beginning, at 0.
      const std::int32_t debut = u.pos - (flux[u.pos - 1] == 0 ? 1 : 0);
      auto c = Copie(flux.data() + debut, flux.size() - debut);
      const auto n = static_cast<std::int32_t>(flux.size() - debut);
      EXPECT_EQ(ChercheImageSuivante(cas.codec, c.get(), n).debut, 0);
      // Starting 4 bytes further breaks the start code of the current picture, so whatever is
      // found now must belong to a later one. The last unit of the stream is left out below, as
      // nothing follows it.
      const Image suivante = ChercheImageSuivante(cas.codec, c.get() + 4, n - 4);
      if (u.pos != departs.back().pos) {
        EXPECT_GT(suivante.debut, 0);
      }
    }
  }

  // Cut streams never lead a search outside what it was given.
  for (std::size_t n = 0; n < flux.size(); n += (n < 64 ? 1 : 211)) {
    auto c = Copie(flux.data(), n);
    const auto ni = static_cast<std::int32_t>(n);
    const ImageCle k = ChercheImageCle(cas.codec, c.get(), ni, true);
    EXPECT_LT(k.position, std::max(ni, 1));
    const Image i = ChercheImageSuivante(cas.codec, c.get(), ni);
    EXPECT_LE(i.fin, ni);
  }
}

// The models depend on these options: "-g 5" repeats key pictures often enough within 20 pictures,
// "-bf 0" leaves out bidirectional ones, and "repeat-headers=1" puts a parameter set before each
// H.264 key picture, which AttenduH264 looks for. The last argument names the generated tests
// after their codec.
INSTANTIATE_TEST_SUITE_P(
    Codecs, RecordingStoreRealStreams,
    testing::Values(CasCodec{"Mpeg4",
                             kCodecMpeg4,
                             {"-c:v", "mpeg4", "-g", "5", "-bf", "0", "-f", "m4v"},
                             &AttenduMpeg4},
                    CasCodec{"H264",
                             kCodecH264,
                             {"-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "5", "-bf", "0",
                              "-x264-params", "repeat-headers=1", "-f", "h264"},
                             &AttenduH264},
                    CasCodec{
                        "Mjpeg", kCodecMjpeg, {"-c:v", "mjpeg", "-f", "mjpeg"}, &AttenduMjpeg}),
    [](const testing::TestParamInfo<CasCodec>& info) { return std::string(info.param.nom); });

// The MPEG-4 intra rule on a real stream: the sequence headers of the second group are taken
// out, so its intra picture stands alone.
TEST(RecordingStoreStreams, RealMpeg4IntraWithoutSequenceStart) {
#ifndef KP_FFMPEG
  GTEST_SKIP() << "ffmpeg not found";
#endif
  TempInstallation dossier;
  const Octets flux =
      Flux(dossier, "flux.m4v", {"-c:v", "mpeg4", "-g", "5", "-bf", "0", "-f", "m4v"});
  if (flux.empty()) GTEST_SKIP() << "ffmpeg could not encode";
  const std::vector<Depart> d = Departs(flux);
  // First P picture, the second sequence start, and the intra picture after it.
  std::int32_t premierP = -1, secondeSequence = -1, intra = -1;
  // The three marks are found in stream order, each search waiting for the one before. Requiring a
  // P picture first passes over the sequence start that opens the stream.
  for (const Depart& u : d) {
    if (premierP < 0 && u.code == 0xB6 && (u.suivant >> 6) == 1) premierP = u.pos;
    if (premierP >= 0 && secondeSequence < 0 && u.code == 0xB0) secondeSequence = u.pos;
    if (secondeSequence >= 0 && intra < 0 && u.code == 0xB6) intra = u.pos;
  }
  ASSERT_GT(premierP, 0);
  ASSERT_GT(secondeSequence, premierP);
  ASSERT_GT(intra, secondeSequence);
  // Joins the P pictures before the second sequence start directly to the intra picture after it,
  // dropping the headers in between. The length before the second insert is therefore where the
  // intra picture now begins.
  Octets sans(flux.begin() + premierP, flux.begin() + secondeSequence);
  const auto attendu = static_cast<std::int32_t>(sans.size());
  sans.insert(sans.end(), flux.begin() + intra, flux.end());
  int pAvant = 0;
  // Counts the pictures placed ahead of the intra picture, which the search has to report as
  // skipped.
  for (const Depart& u : d)
    if (u.code == 0xB6 && u.pos >= premierP && u.pos < secondeSequence) ++pAvant;

  auto c = Copie(sans.data(), sans.size());
  const auto n = static_cast<std::int32_t>(sans.size());
  ImageCle k = ChercheImageCle(kCodecMpeg4, c.get(), n, false);
  EXPECT_EQ(k.position, attendu);
  EXPECT_EQ(k.sautees, pAvant);
  // On the fly, the next sequence start is awaited (the third group's, when encoded).
  k = ChercheImageCle(kCodecMpeg4, c.get(), n, true);
  // Finding nothing is accepted as well as a later sequence start. What must not come back is the
  // bare intra picture, which the next line rules out.
  EXPECT_TRUE(k.position < 0 || c[k.position + 3] == 0xB0);
  EXPECT_NE(k.position, attendu);
}

}  // namespace
