// Film side files in playback: the recorded-sound thread feeding the channel's sound buffer
// from a film's pcm file, the measure thread and window, and the AVI writer's file layout
// against bytes written by hand.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/text/format.h"
#include "suite/folders.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/support/wait.h"
#include "tests/viewer/harnais_threads.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/core/window_messages.h"
#include "viewer/playback/avi_file.h"
#include "viewer/playback/mesures.h"
#include "viewer/playback/th_magneto_son.h"

namespace {

using testing_support::Bytes;
using testing_support::TempInstallation;

// Set by the test thread and read by the playback threads through EnvFilm, hence atomic: a test
// moves the film on by storing a new second.
std::atomic<std::uint32_t> SecondeTest{0};
// Built afresh at each call, so a thread that asks again sees the second the test has just stored.
EnvironnementLecture EnvFilm() {
  EnvironnementLecture e;
  e.LectureLocale = true;
  e.FilmCote[0] = true;
  e.SecondeFilm[0] = SecondeTest.load();
  return e;
}

bool Attend(const std::function<bool()>& pred) { return testing_support::WaitWithEvents(pred); }

// The owners the threads are handed: the tests' own.
testing_support::HarnaisThreads& Harnais() {
  // One harness serves all the tests of this file, so SetUp has to put channel 0 back into a known
  // state each time.
  static testing_support::HarnaisThreads harnais;
  return harnais;
}

// Runs f on channel 0 with its lock held and hands back a copy of its result. f must return a
// value, which is why the lambdas below return an assignment or a plain 0.
template <class F>
auto SousVerrou(F f) {
  EXPECT_EQ(Harnais().Voies().Verrou(0), 0);
  auto r = f(Harnais().Voies()[0]);
  Harnais().Voies().Libere(0);
  return r;
}

class Film : public ::testing::Test {
 protected:
  void SetUp() override {
    Harnais().CreeVerrous();
    ASSERT_TRUE(CreeVerrouGlobal());
    Harnais().Voies().InitialiseVoies();
    ArretGeneral = 0;
    son_.reset(new std::uint8_t[kTailleTamponSon]);
    TVoie& v = Harnais().Voies()[0];
    // The channel only borrows the buffer; son_ owns it, and TearDown takes the pointer back.
    v.TamponSon = son_.get();
    v.Comparaison = 1;
    v.LectureActive = 1;
    v.IdCamera = 0;
    // The side files share this path's base name: the tests write film.pcm and film.msr next to
    // it.
    CopieTexte(v.CheminPlan, dossier_.Path("film.mjp"));
    Dossiers.RepDonnees = dossier_.Path("DONNEES");
    EnregistreMessagesFenetre();
  }
  void TearDown() override {
    // The threads go first: they use the sound buffer and the channel locks, which are withdrawn
    // just after. With no thread left, the pointer can be cleared without the lock.
    threads_.clear();
    Harnais().Voies()[0].TamponSon = nullptr;
    FermeVerrous(Harnais().Voies());
  }
  TempInstallation dossier_;
  std::unique_ptr<std::uint8_t[]> son_;
  std::vector<std::unique_ptr<plat::Thread>> threads_;
};

TEST_F(Film, SoundStartsAtTheFilmSecondAndComesInTwoSecondPieces) {
  std::string pcm(40'000, '\0');
  // The pattern repeats every 251 bytes, so the places checked below start differently: byte
  // 16,000 holds 187 and byte 32,000 holds 123.
  for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<char>(i % 251);
  dossier_.WriteFile("film.pcm", pcm);
  SecondeTest = 2;  // byte 16,000
  SousVerrou([](TVoie& v) { return v.SonDisponible = v.SonActif = 1; });
  threads_.emplace_back(plat::NewThread<ThMagnetoSon>(
      false, 0, Harnais().Voies(), Harnais().Lecture(), Harnais().Sites(), Harnais().Delais(),
      EnvFilm, DelaisMagnetoSon{0, 1, 1, 1}));
  // Sound runs at 8,000 bytes a second. From byte 16,000 of 40,000 there remain 24,000 bytes: one
  // full piece of 16,000, then a last one of 8,000.
  for (std::size_t debut : {16'000u, 32'000u}) {
    ASSERT_TRUE(Attend([] { return SousVerrou([](TVoie& v) { return v.RemplissageSon; }) > 0; }));
    SousVerrou([&](TVoie& v) {
      EXPECT_EQ(v.RemplissageSon, debut == 16'000u ? 16'000 : 8'000);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(v.TamponSon), 100), pcm.substr(debut, 100));
      // The test plays the consumer here: a fill of 0 marks the piece as taken. Without it the
      // next wait would be satisfied by the old piece.
      v.RemplissageSon = 0;
      return 0;
    });
  }
  // At the end the file is read again from the film's second.
  ASSERT_TRUE(Attend([] { return SousVerrou([](TVoie& v) { return v.RemplissageSon; }) > 0; }));
  EXPECT_EQ(SousVerrou([](TVoie& v) { return v.TamponSon[0]; }),
            static_cast<std::uint8_t>(16'000 % 251));
  // Sound switched off: the fill goes back to 0.
  SousVerrou([](TVoie& v) { return v.SonActif = 0; });
  // The test has not taken this last piece, so only the thread can bring the fill back to 0.
  ASSERT_TRUE(Attend([] { return SousVerrou([](TVoie& v) { return v.RemplissageSon; }) == 0; }));
}

TEST(SourceSon, MinuteFilePathOfNormalPlayback) {
  TVoie v{};
  CopieTexte(v.RacineEnregistrement, "c:\\stockage\\cam 1");
  TCurseurMagneto c{};
  CopieTexte(c.Date, "04-05-2026");
  c.Heure = 12;
  c.Minute = 34;
  c.Seconde = 25;
  const SourceSon s = SourceSonVoie(3, v, c, EnvironnementLecture{});
  EXPECT_EQ(s.Chemin, "c:\\stockage\\cam 1\\04-05-2026\\12\\04-05-2026-12-34.pcm");
  // 25 seconds at 8,000 bytes each.
  EXPECT_EQ(s.Depart, 200'000);
  EXPECT_EQ(s.Cas, 4);
}

TEST(LigneMesure, Fields) {
  // Leading zeros do not change the base: the time is read as decimal milliseconds.
  LigneMesure l = DecoupeLigneMesure("012500;3;Temp 21.5;");
  EXPECT_EQ(l.Temps, 12'500);
  EXPECT_EQ(l.Valeur, 3);
  EXPECT_EQ(l.Texte, "Temp 21.5");
  EXPECT_TRUE(l.Complete);
  // The time has no fixed width, and an absent text becomes a single space, not an empty string.
  l = DecoupeLigneMesure("1500000;0;");
  EXPECT_EQ(l.Temps, 1'500'000);
  EXPECT_EQ(l.Texte, " ");
  // Without its closing semicolon a line is not complete, even though all three fields have begun.
  EXPECT_FALSE(DecoupeLigneMesure("100;2;sans fin").Complete);
}

TEST_F(Film, MeasureLinesReachTheWindowInStepWithTheFilm) {
  dossier_.WriteFile("film.msr",
                     "500;1;trop tot;\r\n1500;3;Temp 21.5;\r\n2500;2;Porte;\r\n"
                     "99999999;1;fin;\r\n");
  SecondeTest = 1;  // the line at 500 ms is before the start second
  SousVerrou([](TVoie& v) { return v.NbMesures = 1; });
  auto* fenetre = plat::NewForm<TDMesures>(nullptr, Harnais().Voies(), HorlogeDepuisDemarrage);
  // Index 1 goes with channel 0, and the window is entered under the same index in FenetresMesures
  // below.
  fenetre->SetIndex(1);
  fenetre->SetModeLecteur(true);
  FenetresLecture.FenetresMesures[1] = fenetre;
  threads_.emplace_back(plat::NewThread<ThMagnetoMesures>(
      false, 0, Harnais().Voies(), Harnais().Lecture(), Harnais().Sites(), Harnais().Delais(),
      EnvFilm, DelaisMagnetoMesures{0, 1, 1, 1, 0}));
  // 1,500 ms not reached at second 1.
  EXPECT_TRUE(testing_support::NeverWithinWithEvents(
      std::chrono::milliseconds(50), [&] { return fenetre->Memo2->LineCount() != 0; }));
  SecondeTest = 2;
  // The value is the line number counted from 1: value 3 puts its text at index 2, and the lines
  // before it are filled with a space.
  ASSERT_TRUE(Attend([&] { return fenetre->Memo2->LineCount() == 3; }));
  EXPECT_EQ(fenetre->Memo2->Line(0), " ");
  EXPECT_EQ(fenetre->Memo2->Line(1), " ");
  EXPECT_EQ(fenetre->Memo2->Line(2), "Temp 21.5");
  EXPECT_FALSE(dossier_.Exists("DONNEES/mesures_mag_0_1.tmp"));  // read and deleted
  // 3,000 ms passes the line at 2,500, whose value 2 replaces the filler at index 1. The line at
  // 99,999,999 ms stays out of reach.
  SecondeTest = 3;
  ASSERT_TRUE(Attend([&] { return fenetre->Memo2->Line(1) == "Porte"; }));
  plat::DestroyForm(fenetre);
}

TEST_F(Film, WindowLoadsAPlaybackFileAndClearsOnValueZero) {
  // Static so that the clock lambda can read it without a capture.
  static std::int64_t horloge = 1000;
  auto* fenetre = plat::NewForm<TDMesures>(nullptr, Harnais().Voies(), [] { return horloge; });
  fenetre->SetIndex(1);
  dossier_.WriteFile("DONNEES/mesures_mag_0_7.tmp", "KP9_MESURES;0;5;Cinq;");
  // The message's two numbers choose the file: 0 and 7 give mesures_mag_0_7.tmp.
  EXPECT_TRUE(fenetre->ApplicationEvents1Message(IdsMessages.OrvaleKp9WM_MAG_MESURES, 0, 7));
  ASSERT_EQ(fenetre->Memo2->LineCount(), 5);
  EXPECT_EQ(fenetre->Memo2->Line(4), "Cinq");
  EXPECT_FALSE(dossier_.Exists("DONNEES/mesures_mag_0_7.tmp"));
  // A second message within 19 ms is dropped (the file stays); later it is taken.
  fenetre->ApplicationEvents1Message(IdsMessages.OrvaleKp9WM_MAG_MESURES, 0, 7);
  dossier_.WriteFile("DONNEES/mesures_mag_0_8.tmp", "KP9_MESURES;0;0; ;");
  horloge += 10;
  // True even for a dropped message; only the unchanged line count shows that the file was not
  // taken.
  EXPECT_TRUE(fenetre->ApplicationEvents1Message(IdsMessages.OrvaleKp9WM_MAG_MESURES, 0, 8));
  EXPECT_EQ(fenetre->Memo2->LineCount(), 5);
  // The clock is now at 1,030, more than 19 ms after both earlier times, 1,000 and 1,010.
  horloge += 20;
  EXPECT_TRUE(fenetre->ApplicationEvents1Message(IdsMessages.OrvaleKp9WM_MAG_MESURES, 0, 8));
  EXPECT_EQ(fenetre->Memo2->LineCount(), 0);
  plat::DestroyForm(fenetre);
}

TEST(AviFile, LayoutMatchesBytesWrittenByHand) {
  TempInstallation dossier;
  PAVIFILE f = nullptr;
  ASSERT_EQ(AVIFileOpenA(&f, dossier.Path("a.avi").c_str(), OF_WRITE | OF_CREATE, nullptr), 0);
  AVISTREAMINFOA info;
  info.fccType = streamtypeVIDEO;
  info.fccHandler = mmioFOURCC('D', 'I', 'V', 'X');
  // Rate over scale gives 25 pictures a second, hence the 40,000 microseconds a picture expected
  // in avih.
  info.dwScale = 1000;
  info.dwRate = 25'000;
  info.rcFrame = {0, 0, 160, 120};
  PAVISTREAM s = nullptr;
  ASSERT_EQ(AVIFileCreateStreamA(f, &s, &info), 0);
  const char format[4] = {'F', 'M', 'T', '!'};
  ASSERT_EQ(AVIStreamSetFormat(s, 0, format, 4), 0);
  // An odd length on purpose: the chunk needs a padding byte to end on an even offset.
  ASSERT_EQ(AVIStreamWrite(s, 0, 1, "abc", 3, AVIIF_KEYFRAME), 0);
  ASSERT_EQ(AVIStreamWrite(s, 1, 1, "defg", 4, 0), 0);
  AVIStreamRelease(s);
  AVIFileRelease(f);

  // Offsets in these blocks count the 8 bytes of chunk tag and size. The header holds totals known
  // only after the last write: 2 pictures, the largest of 4 bytes.
  Bytes avih(8 + 56);
  avih.Text(0, "avih").U32(4, 56).U32(8, 40'000).U32(20, 0x10).U32(24, 2).U32(32, 1);
  avih.U32(36, 4).U32(40, 160).U32(44, 120);
  Bytes strh(8 + 56);
  strh.Text(0, "strh").U32(4, 56).Text(8, "vids").Text(12, "DIVX").U32(28, 1000).U32(32, 25'000);
  strh.U32(40, 2).U32(44, 4).U8(60, 160).U8(62, 120);
  // The explicit length 12 keeps the zero bytes, at which a plain C string would end.
  const std::string strl = "strl" + strh.str() + std::string("strf\4\0\0\0FMT!", 12);
  Bytes listeStrl(8);
  // A list's size covers its type tag and content, but not the 8 bytes of "LIST" and the size
  // itself.
  listeStrl.Text(0, "LIST").U32(4, static_cast<std::uint32_t>(strl.size()));
  const std::string hdrl = "hdrl" + avih.str() + listeStrl.str() + strl;
  // The first chunk states 3 bytes although 4 follow: the padding is not counted.
  const std::string movi = std::string("movi") + std::string("00dc\3\0\0\0abc\0", 12) +
                           std::string("00dc\4\0\0\0defg", 12);
  // Two entries of 16 bytes: tag, flags, offset, size. Offsets are counted from the "movi" tag, so
  // the first chunk is at 4 and the second at 4 + 8 + 3 + 1 = 16. Only the first carries the key
  // picture flag 0x10.
  Bytes idx1(8 + 32);
  idx1.Text(0, "idx1").U32(4, 32).Text(8, "00dc").U32(12, 0x10).U32(16, 4).U32(20, 3);
  idx1.Text(24, "00dc").U32(28, 0).U32(32, 16).U32(36, 4);
  Bytes l1(8), l2(8), riff(12);
  l1.Text(0, "LIST").U32(4, static_cast<std::uint32_t>(hdrl.size()));
  l2.Text(0, "LIST").U32(4, static_cast<std::uint32_t>(movi.size()));
  const std::string corps = l1.str() + hdrl + l2.str() + movi + idx1.str();
  // The extra 4 is the "AVI " tag, which the RIFF size includes.
  riff.Text(0, "RIFF").U32(4, static_cast<std::uint32_t>(4 + corps.size())).Text(8, "AVI ");
  EXPECT_EQ(dossier.ReadFile("a.avi"), riff.str() + corps);
  // Writing stays refused on a read-only open.
  PAVIFILE g = nullptr;
  EXPECT_NE(AVIFileOpenA(&g, dossier.Path("b.avi").c_str(), 0, nullptr), 0);
  EXPECT_EQ(g, nullptr);
}

}  // namespace
