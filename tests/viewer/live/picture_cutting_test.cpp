/*
 * Checks the three finders that cut single pictures out of a byte stream, for H.264, MPEG-4 Part 2
 * and JPEG, along with the NAL check behind the H.264 one. The table tests build small streams
 * whose marks record the expected cut positions, then compare the returned start and the end
 * written to fin. ToutCouper repeats a finder over a whole stream, dropping what each cut
 * consumed, and the tests on ffmpeg output compare its cuts with an independent start-code scan.
 * Random bytes, truncated streams and exact-size heap copies test that the finders stay inside the
 * buffer they were given.
 */
#include "viewer/live/picture_cutting.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "suite/rotating_log.h"
#include "tests/support/ffmpeg_streams.h"
#include "tests/support/installation.h"
#include "viewer/live/nal_check.h"

namespace {

using Octets = std::vector<std::uint8_t>;
using testing_support::ReadAll;
using testing_support::TempInstallation;

// Hand-written NAL units that the check accepts (slices are read with zeroed parameter sets:
// 4-bit frame_num, field_pic_flag present, 4-bit pic_order_cnt_lsb).
// SPS: baseline, 160 x 128. PPS: id 0 on SPS 0, CAVLC, defaults.
const Octets kSps = {0x67, 0x42, 0x00, 0x1E, 0xDA, 0x0A, 0x11, 0x90};
const Octets kPps = {0x68, 0xCE, 0x3C, 0x80};
// IDR slice: first_mb 0, slice_type 7, pps 0, frame_num 0, field 0, idr_pic_id 0, poc 0,
// marking 0 0, qp delta 0: 1 0001000 | 1 0000 0 1 0 | 000 0 0 1 ...
const Octets kIdr = {0x65, 0x88, 0x82, 0x06};
// P slice: 1 1 1 0000 0 | 0000 0 0 0 1 (no override, no reordering, no adaptive marking).
const Octets kP = {0x41, 0xE0, 0x01, 0x80};

// The scan for H.264 and MPEG-4 pictures works from 00 00 01; a fourth, leading zero belongs to
// whatever precedes it, which is why expected positions are always marked in front of kSc3.
const Octets kSc3 = {0x00, 0x00, 0x01};
const Octets kSc4 = {0x00, 0x00, 0x00, 0x01};

// Builds a stream piece by piece and remembers where each piece starts.
class Flux {
 public:
  // Returns the object itself so that a stream can be written as one chain; the order of the calls
  // is the order of the bytes.
  Flux& Ajoute(const Octets& o) {
    octets.insert(octets.end(), o.begin(), o.end());
    return *this;
  }
  // The default 0x55 contains no zero byte and no 0xFF, so filling can never form a start code or
  // a JPEG marker with its neighbours.
  Flux& Remplissage(std::size_t n, std::uint8_t b = 0x55) {
    octets.insert(octets.end(), n, b);
    return *this;
  }
  // Marks the current end as position number k.
  Flux& Marque() {
    // Marks are numbered from 0 in the order of the calls and held as int32, the type in which the
    // finders report offsets. A mark set before any byte is position 0.
    marques.push_back(static_cast<std::int32_t>(octets.size()));
    return *this;
  }
  Octets octets;
  std::vector<std::int32_t> marques;
};

// Exact-size heap copy so that the sanitizer sees any read past the end.
std::unique_ptr<std::uint8_t[]> Copie(const std::uint8_t* d, std::size_t n) {
  // An empty input still gets one allocated byte, so the finder receives a valid pointer with
  // length 0. The copy is skipped in that case because an empty vector's data pointer may be null.
  auto c = std::make_unique<std::uint8_t[]>(n == 0 ? 1 : n);
  if (n) std::memcpy(c.get(), d, n);
  return c;
}

// Half-open range [debut, fin), as offsets from the start of the whole stream rather than from the
// last cut.
struct Coupe {
  std::int32_t debut, fin;
};

enum class Codec { H264, MPEG4, JPEG };

// Gives the finders one signature so that the loops can run over all codecs. H.264 is called with
// channel 0, and cle has no effect for JPEG, whose finder takes no such argument.
std::int32_t Trouve(Codec codec, const std::uint8_t* d, std::int32_t n, bool cle,
                    std::int32_t& fin) {
  switch (codec) {
    case Codec::H264:
      return TrouveImageH264(d, n, cle, fin, 0);
    case Codec::MPEG4:
      return TrouveImageMPEG4(d, n, cle, fin);
    case Codec::JPEG:
      break;
  }
  return TrouveImageJPEG(d, n, fin);
}

// Cuts picture after picture from the front, as the callers do (they drop the bytes up to the
// end of each picture handed over).
std::vector<Coupe> ToutCouper(Codec codec, const Octets& flux, bool cle, std::size_t depart = 0) {
  std::vector<Coupe> coupes;
  std::size_t pos = depart;
  // Each round sees only the bytes not yet consumed, so the finder's offsets are relative to pos.
  // With pos at 100, a result of 3 and an end of 50 become the range 103 to 150, and the next
  // round starts at 150.
  while (pos < flux.size()) {
    auto copie = Copie(flux.data() + pos, flux.size() - pos);
    std::int32_t fin = -1;
    const std::int32_t debut =
        Trouve(codec, copie.get(), static_cast<std::int32_t>(flux.size() - pos), cle, fin);
    EXPECT_NE(debut, kImageH264Refusee) << "at " << pos;
    // A negative result ends the cutting; an unfinished picture left at the tail is not reported.
    if (debut < 0) break;
    // As debut is at least 0 here, this also means that fin is above 0 and that pos moves forward.
    EXPECT_LT(debut, fin);
    coupes.push_back(
        {static_cast<std::int32_t>(pos) + debut, static_cast<std::int32_t>(pos) + fin});
    pos += static_cast<std::size_t>(fin);
  }
  return coupes;
}

// ---------------------------------------------------------------------------------------------
// ffmpeg for a real stream

#ifdef KP_FFMPEG
constexpr const char* kFfmpeg = KP_FFMPEG;
#else
constexpr const char* kFfmpeg = "";
#endif

#ifdef KP_FFMPEG
#define SAUTE_SANS_FFMPEG() (void)0
#else
// GTEST_SKIP returns from the function it stands in, so the macro has to be used directly in a
// test body, before any work that needs ffmpeg.
#define SAUTE_SANS_FFMPEG() GTEST_SKIP() << "ffmpeg not found"
#endif

Octets FluxEncode(const TempInstallation& dossier, const std::string& nom,
                  const std::vector<std::string>& options) {
  // One second at 10 frames per second gives the ten pictures that the counts in the real-stream
  // tests rest on. The caller's options come after the duration.
  std::vector<std::string> tout = {"-t", "1"};
  tout.insert(tout.end(), options.begin(), options.end());
  return testing_support::FfmpegStream(kFfmpeg, dossier.Dir(), nom, "testsrc=size=160x120:rate=10",
                                       tout);
}

// Start codes 00 00 01 of a stream, found by a plain scan: position and following byte.
struct Unite {
  // pos is the offset of the first zero of 00 00 01, type the byte right after the start code, and
  // suivant the one after that.
  std::int32_t pos;
  std::uint8_t type, suivant;
};
std::vector<Unite> Unites(const Octets& f) {
  std::vector<Unite> u;
  // The bound keeps f[i + 4] inside the vector, and adding to i rather than subtracting from the
  // size avoids unsigned wrap-around on vectors shorter than 4. A 4-byte start code is recorded
  // once, at its second zero.
  for (std::size_t i = 0; i + 4 < f.size(); ++i)
    if (f[i] == 0 && f[i + 1] == 0 && f[i + 2] == 1)
      u.push_back({static_cast<std::int32_t>(i), f[i + 3], f[i + 4]});
  return u;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// H.264

TEST(TrouveImageH264, CutsPicturesBetweenStartCodes) {
  struct Cas {
    const char* nom;
    Flux flux;
    bool cle;
    std::int32_t debut;  // index of a mark, or a result code when negative
    std::int32_t fin;    // index of a mark
  };
  std::vector<Cas> cas;
  // With no second start code the end of the picture is unknown, so nothing is cut even though 47
  // bytes have arrived.
  cas.push_back({"one picture and no next start code",
                 Flux().Marque().Ajoute(kSc3).Ajoute(kP).Remplissage(40), false, kPasDImage, 0});
  // Mark 1 lies at 28: 3 bytes of start code, 4 of slice, 20 of filling and the extra zero.
  cas.push_back({"two pictures, the second behind a 4-byte start code",
                 Flux()
                     .Marque()
                     .Ajoute(kSc3)
                     .Ajoute(kP)
                     .Remplissage(20)
                     .Ajoute({0x00})
                     .Marque()
                     .Ajoute(kSc3)
                     .Ajoute(kP),
                 false, 0, 1});
  // The 4-byte start code's leading zero stays with the picture in front; the next picture
  // starts at its 00 00 01.
  cas.push_back({"key only: predicted pictures in front are skipped",
                 Flux()
                     .Ajoute(kSc3)
                     .Ajoute(kP)
                     .Remplissage(20)
                     .Ajoute({0x00})
                     .Marque()
                     .Ajoute(kSc3)
                     .Ajoute(kSps)
                     .Ajoute(kSc3)
                     .Ajoute(kPps)
                     .Ajoute(kSc3)
                     .Ajoute(kIdr)
                     .Remplissage(500)
                     .Marque()
                     .Ajoute(kSc3)
                     .Ajoute(kP),
                 true, 0, 1});
  // The inner start code lies at 107 (3 + 4 + 100), below 400, and is passed over. The next one
  // lies at 404 (107 + 3 + 4 + 290) and ends the picture.
  cas.push_back({"start codes inside the first 400 bytes of a key picture do not end it",
                 Flux()
                     .Marque()
                     .Ajoute(kSc3)
                     .Ajoute(kIdr)
                     .Remplissage(100)
                     .Ajoute(kSc3)
                     .Ajoute(kP)
                     .Remplissage(290)
                     .Marque()
                     .Ajoute(kSc3)
                     .Ajoute(kP),
                 false, 0, 1});
  // The key picture has not had its 400 bytes yet: the pictures behind it are not cut (the
  // caller would drop the key picture in front of them).
  cas.push_back({"an incomplete key picture is awaited, not skipped",
                 Flux()
                     .Ajoute(kSc4)
                     .Ajoute(kSps)
                     .Ajoute(kSc3)
                     .Ajoute(kPps)
                     .Ajoute(kSc3)
                     .Ajoute(kIdr)
                     .Remplissage(100)
                     .Ajoute(kSc3)
                     .Ajoute(kP)
                     .Remplissage(10)
                     .Ajoute(kSc3)
                     .Ajoute(kP)
                     .Remplissage(10)
                     .Ajoute(kSc3)
                     .Ajoute(kP),
                 false, kPasDImage, 0});
  // The marker takes 9 bytes, so the picture is reported from 9 to 26 and the marker in front of
  // it is dropped with the cut.
  cas.push_back({"the recorder's H264 marker is no picture start",
                 Flux()
                     .Ajoute(kSc3)
                     .Ajoute({'H', '2', '6', '4', 0x10, 0x20})
                     .Marque()
                     .Ajoute(kSc3)
                     .Ajoute(kP)
                     .Remplissage(10)
                     .Marque()
                     .Ajoute(kSc3)
                     .Ajoute(kP),
                 false, 0, 1});
  // An IDR slice of lower reference priority (0x25) is an ordinary picture.
  const Octets idr25 = {0x25, 0x88, 0x82, 0x06};
  // The end is at 17 (3 + 4 + 10): the 400-byte minimum applies to the 0x65 header, not to 0x25.
  cas.push_back(
      {"IDR 0x25 ends at the next start code",
       Flux().Marque().Ajoute(kSc3).Ajoute(idr25).Remplissage(10).Marque().Ajoute(kSc3).Ajoute(kP),
       false, 0, 1});
  // Neither 0x25 nor 0x41 opens a key picture, so the search runs to the end of the buffer without
  // a result.
  cas.push_back({"IDR 0x25 is skipped for a key picture",
                 Flux()
                     .Ajoute(kSc3)
                     .Ajoute(idr25)
                     .Remplissage(10)
                     .Ajoute(kSc3)
                     .Ajoute(kP)
                     .Remplissage(500)
                     .Ajoute(kSc3)
                     .Ajoute(kP),
                 true, kPasDImage, 0});
  // These 20 bytes end exactly on 00 00 01. The following case adds the single header byte 0x41,
  // which is enough to cut at 17.
  cas.push_back({"the next NAL header byte must have arrived",
                 Flux().Ajoute(kSc3).Ajoute(kP).Remplissage(10).Ajoute(kSc3), false, kPasDImage,
                 0});
  cas.push_back(
      {"...and then it is enough",
       Flux().Marque().Ajoute(kSc3).Ajoute(kP).Remplissage(10).Marque().Ajoute(kSc3).Ajoute({0x41}),
       false, 0, 1});
  // 0x8D is 1 0001101 in bits: the first Exp-Golomb code gives first_mb 0, the second has three
  // leading zeros and gives 7 + 5 = 12. H.264 slice types run from 0 to 9.
  cas.push_back({"a candidate whose slice type is 12 is refused",
                 Flux().Ajoute(kSc3).Ajoute({0x41, 0x8D, 0xFF, 0xFF}).Ajoute(kSc3).Ajoute(kP),
                 false, kImageH264Refusee, 0});
  // H.264 inserts an emulation prevention byte so that 00 00 02 cannot occur within a NAL unit;
  // finding it means the bytes are not a valid unit.
  cas.push_back(
      {"00 00 02 inside a NAL unit is refused",
       Flux().Ajoute(kSc3).Ajoute({0x41, 0x12, 0x00, 0x00, 0x02, 0x33}).Ajoute(kSc3).Ajoute(kP),
       false, kImageH264Refusee, 0});
  // The 7 bytes are one short of the minimum length, whatever they hold.
  cas.push_back(
      {"lengths below 8", Flux().Ajoute({0, 0, 1, 0x09, 0x50, 0, 0}), false, kPasDImage, 0});
  // The second start code begins at 5, and its header byte is the ninth and last byte of the
  // buffer.
  cas.push_back({"an access-unit delimiter of 9 bytes in all",
                 Flux().Marque().Ajoute({0, 0, 1, 0x09, 0x50}).Marque().Ajoute({0, 0, 1, 0x09}),
                 false, 0, 1});

  for (Cas& c : cas) {
    const Octets& o = c.flux.octets;
    auto copie = Copie(o.data(), o.size());
    // A value that no case expects, so that a finder leaving fin untouched is noticed, also when
    // it finds nothing.
    std::int32_t fin = 12345;
    const std::int32_t r =
        TrouveImageH264(copie.get(), static_cast<std::int32_t>(o.size()), c.cle, fin, 0);
    // Result codes are negative and offsets are not, so the sign tells which kind of expectation
    // the row holds. A row without a picture expects fin to be reset to 0.
    if (c.debut < 0) {
      EXPECT_EQ(r, c.debut) << c.nom;
      EXPECT_EQ(fin, 0) << c.nom;
    } else {
      // at() throws if a row names a mark that its stream never set.
      EXPECT_EQ(r, c.flux.marques.at(c.debut)) << c.nom;
      EXPECT_EQ(fin, c.flux.marques.at(c.fin)) << c.nom;
    }
  }
  // A null buffer and a negative length are both answered as no picture, with fin at 0.
  std::int32_t fin = 7;
  EXPECT_EQ(TrouveImageH264(nullptr, 100, false, fin, 0), kPasDImage);
  EXPECT_EQ(TrouveImageH264(kP.data(), -4, false, fin, 0), kPasDImage);
  EXPECT_EQ(fin, 0);
}

TEST(AnalyseNalH264, AcceptsGoodCandidatesAndTellsIdr) {
  // idr follows the NAL type, the low five bits of the header: 0x65 and 0x25 are both type 5 and
  // both give 1, although only 0x65 counts as a key picture when cutting. A refused candidate
  // gives 0.
  struct Cas {
    Octets premiere;
    int resultat;
    std::uint8_t idr;
  } cas[] = {{kIdr, 0, 1},
             {{0x25, 0x88, 0x82, 0x06}, 0, 1},
             {kSps, 0, 0},
             {kP, 0, 0},
             {{0x6E, 0x11, 0x22}, 0, 0},  // type 14: not parsed, accepted
             {{0x41, 0x8D, 0xFF}, -1, 0}};
  for (const Cas& c : cas) {
    Flux f;
    f.Ajoute(kSc4).Ajoute(c.premiere).Ajoute(kSc3).Ajoute(kP);
    const Octets& o = f.octets;
    // Drops the last three bytes of kP, so the buffer stops after its header byte 0x41. With kIdr
    // in front that is 4 + 4 + 3 + 1 = 12 bytes.
    const std::int32_t n = static_cast<std::int32_t>(o.size()) - 3;  // up to the next header
    auto copie = Copie(o.data(), static_cast<std::size_t>(n));
    // Neither 0 nor 1, so the comparison below fails if the flag is not written.
    std::uint8_t idr = 9;
    EXPECT_EQ(AnalyseNalH264(copie.get(), n, 0, idr), c.resultat) << int{c.premiere[0]};
    EXPECT_EQ(idr, c.idr);
  }
  std::uint8_t idr = 9;
  // Without any start code there is no NAL unit to look at: the candidate is refused and the flag
  // cleared.
  const Octets sansDebut = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  EXPECT_EQ(AnalyseNalH264(sansDebut.data(), 6, 0, idr), -1);
  EXPECT_EQ(idr, 0);
}

TEST(AnalyseNalH264, RefusalsGoToTheGeneralLogOfTheChannel) {
  TempInstallation dossier;
  char ancien[4096];
  ASSERT_NE(getcwd(ancien, sizeof ancien), nullptr);
  // The log is expected in the current directory, so the test moves into the temporary
  // installation and reads the file back from there. From here until the directory is restored the
  // checks are EXPECT, not ASSERT, so that a failed one does not leave the process in the wrong
  // directory.
  ASSERT_EQ(chdir(dossier.Dir().c_str()), 0);
  // A global switch shared with the other tests in this process, hence set back to false once both
  // refusals have been provoked.
  ModeDebugLogs = true;
  // 00 00 01 | 41 8D FF FF | 00 00 01 41: the candidate is 11 bytes.
  Flux refus;
  refus.Ajoute(kSc3).Ajoute({0x41, 0x8D, 0xFF, 0xFF}).Ajoute(kSc3).Ajoute(kP);
  std::int32_t fin = 0;
  EXPECT_EQ(TrouveImageH264(refus.octets.data(), static_cast<std::int32_t>(refus.octets.size()),
                            false, fin, 3),
            kImageH264Refusee);
  // An empty NAL unit: 00 00 01 | 00 00 01 41 ...: no NAL unit of at least one byte.
  std::uint8_t idr = 0;
  const Octets videNal = {0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x41, 0xE0, 0x01, 0x80};
  EXPECT_EQ(AnalyseNalH264(videNal.data(), 10, 3, idr), -1);
  ModeDebugLogs = false;
  // The 3 in the file name is the channel number given to both calls.
  const std::string log = ReadAll(dossier.Path("Redirorurazur3.log"));
  // The last number in each line is the candidate's length: 11 for 3 + 4 + 3 + 1 bytes here, and
  // 10 for the whole of videNal in the next check.
  EXPECT_NE(log.find("Analyse H264 : ERREUR 2 (-2) !!! (11)\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Analyse H264 : ERREUR 3 (0) !!! (10)\r\n"), std::string::npos) << log;
  ASSERT_EQ(chdir(ancien), 0);
}

// ---------------------------------------------------------------------------------------------
// MPEG-4 Part 2

TEST(TrouveImageMPEG4, CutsVideoObjectPlanes) {
  // The top two bits of the byte after B6 are the coding type: 0x10 starts with 00, an intra
  // plane, and 0x50 with 01, a predicted one.
  const Octets intra = {0x00, 0x00, 0x01, 0xB6, 0x10};  // coding type 00
  const Octets predite = {0x00, 0x00, 0x01, 0xB6, 0x50};
  // Sequence, visual object, video object and layer start codes, 19 bytes in all and none of them
  // a plane start (B6).
  const Octets entetes = {0x00, 0x00, 0x01, 0xB0, 0xF5, 0x00, 0x00, 0x01, 0xB5, 0x09,
                          0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x20, 0x08};
  // Same convention as in the H.264 table: debut and fin are mark numbers, unless debut is a
  // negative result code.
  struct Cas {
    const char* nom;
    Flux flux;
    bool cle;
    std::int32_t debut, fin;
  };
  std::vector<Cas> cas;
  cas.push_back(
      {"predicted then predicted",
       Flux().Marque().Ajoute(predite).Remplissage(30).Marque().Ajoute(predite).Remplissage(5),
       false, 0, 1});
  // The predicted plane at 105 (5 + 100) lies within the first 400 bytes and is swallowed; the one
  // at 410 ends the picture.
  cas.push_back({"an intra plane spans 400 bytes at least",
                 Flux()
                     .Marque()
                     .Ajoute(intra)
                     .Remplissage(100)
                     .Ajoute(predite)
                     .Remplissage(300)
                     .Marque()
                     .Ajoute(predite)
                     .Remplissage(5),
                 false, 0, 1});
  // The headers are part of the picture: it runs from 0 to 524 (19 + 5 + 500), so a decoder
  // starting here gets them together with the intra plane.
  cas.push_back({"sequence headers open a key picture with its intra plane",
                 Flux()
                     .Marque()
                     .Ajoute(entetes)
                     .Ajoute(intra)
                     .Remplissage(500)
                     .Marque()
                     .Ajoute(predite)
                     .Remplissage(5),
                 true, 0, 1});
  // Two predicted planes of 35 bytes each put the intra plane at 70, and its end at 525.
  cas.push_back({"key only skips predicted planes",
                 Flux()
                     .Ajoute(predite)
                     .Remplissage(30)
                     .Ajoute(predite)
                     .Remplissage(30)
                     .Marque()
                     .Ajoute(intra)
                     .Remplissage(450)
                     .Marque()
                     .Ajoute(predite)
                     .Remplissage(5),
                 true, 0, 1});
  // The later plane starts lie at 105, 120 and 135, all below 400. None may be cut as a picture of
  // its own, since the caller would then drop the intra plane in front of it.
  cas.push_back({"an incomplete intra plane is awaited, not skipped",
                 Flux()
                     .Ajoute(intra)
                     .Remplissage(100)
                     .Ajoute(predite)
                     .Remplissage(10)
                     .Ajoute(predite)
                     .Remplissage(10)
                     .Ajoute(predite)
                     .Remplissage(5),
                 false, kPasDImage, 0});
  // The headers begin at 455, well past the minimum, yet they do not close the picture; only a B6
  // start code does.
  cas.push_back({"only a plane start ends a picture",
                 Flux().Ajoute(intra).Remplissage(450).Ajoute(entetes).Remplissage(20), false,
                 kPasDImage, 0});
  // B5 and B3 are passed over, and the predicted plane that follows at 20 has no successor to end
  // it.
  cas.push_back({"other start codes open nothing",
                 Flux()
                     .Ajoute({0x00, 0x00, 0x01, 0xB5, 0x09, 0x00, 0x00, 0x01, 0xB3, 0x11})
                     .Remplissage(10)
                     .Ajoute(predite)
                     .Remplissage(5),
                 false, kPasDImage, 0});
  // The second plane start occupies bytes 6 to 9 of 10, so the byte holding its coding type is
  // missing. The next case supplies it, and the cut falls at 6.
  cas.push_back({"the next plane start must not lie in the last 4 bytes",
                 Flux().Ajoute(predite).Remplissage(1).Ajoute({0x00, 0x00, 0x01, 0xB6}), false,
                 kPasDImage, 0});
  cas.push_back({"...one byte more and it is cut",
                 Flux().Marque().Ajoute(predite).Remplissage(1).Marque().Ajoute(predite), false, 0,
                 1});
  cas.push_back(
      {"lengths below 9", Flux().Ajoute({0, 0, 1, 0xB6, 0x50, 0, 0, 1}), false, kPasDImage, 0});

  for (Cas& c : cas) {
    const Octets& o = c.flux.octets;
    auto copie = Copie(o.data(), o.size());
    std::int32_t fin = 12345;
    const std::int32_t r =
        TrouveImageMPEG4(copie.get(), static_cast<std::int32_t>(o.size()), c.cle, fin);
    if (c.debut < 0) {
      EXPECT_EQ(r, c.debut) << c.nom;
      EXPECT_EQ(fin, 0) << c.nom;
    } else {
      EXPECT_EQ(r, c.flux.marques.at(c.debut)) << c.nom;
      EXPECT_EQ(fin, c.flux.marques.at(c.fin)) << c.nom;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// JPEG

TEST(TrouveImageJPEG, CutsFromStartToEndMarker) {
  struct Cas {
    Octets octets;
    // fin is one past the end marker: in the second row the marker sits at 5 and 6, giving 7. A
    // stray end marker in front of the first FF D8 is ignored, and only the first picture of a
    // buffer is returned.
    std::int32_t debut, fin;
  } cas[] = {
      {{0xFF, 0xD8, 0xFF, 0xD9}, kPasDImage, 0},  // the end marker is looked for from +4
      {{0xFF, 0xD8, 0xFF, 0xD9, 0x11, 0xFF, 0xD9}, 0, 7},
      // a complete picture at the very end of the buffer is found
      {{0xFF, 0xD8, 0x11, 0x22, 0xFF, 0xD9}, 0, 6},
      {{0xFF, 0xD9, 0x00, 0xFF, 0xD8, 0x01, 0x02, 0x03, 0xFF, 0xD9, 0xFF, 0xD8, 0x05, 0x06, 0xFF,
        0xD9},
       3,
       10},
      {{0xFF, 0xD8, 0x11, 0x22, 0x33, 0x44, 0xFF}, kPasDImage, 0},
      {{0xFF, 0xD8}, kPasDImage, 0},
      {{}, kPasDImage, 0},
  };
  for (const Cas& c : cas) {
    auto copie = Copie(c.octets.data(), c.octets.size());
    std::int32_t fin = 12345;
    EXPECT_EQ(TrouveImageJPEG(copie.get(), static_cast<std::int32_t>(c.octets.size()), fin),
              c.debut)
        << c.octets.size();
    EXPECT_EQ(fin, c.fin);
  }
}

// ---------------------------------------------------------------------------------------------
// Garbage from the network

TEST(PictureCutting, GarbageStaysInsideTheBufferAndScansStayLinear) {
  // A fixed seed gives the same byte sequences on every run, so a failure can be reproduced.
  std::mt19937 alea(99);
  // Purely random bytes would rarely contain start codes or markers; mixing these in, about one
  // step in four, drives the finders into their deeper paths.
  const Octets motifs[] = {{0, 0, 1},       {0, 0, 0, 1},    {0xFF, 0xD8},
                           {0xFF, 0xD9},    {0, 0, 1, 0xB6}, {0, 0, 1, 0xB0},
                           {0, 0, 1, 0x67}, {0, 0, 1, 0x65}, {0, 0, 1, 'H', '2', '6', '4'}};
  for (int essai = 0; essai < 1000; ++essai) {
    Octets o;
    // Between 0 and 1499. Patterns go in whole, so the buffer can end up to 6 bytes longer than
    // this.
    const std::size_t taille = alea() % 1500;
    while (o.size() < taille) {
      if (alea() % 4 == 0) {
        const Octets& m = motifs[alea() % std::size(motifs)];
        o.insert(o.end(), m.begin(), m.end());
      } else {
        o.push_back(static_cast<std::uint8_t>(alea()));
      }
    }
    auto copie = Copie(o.data(), o.size());
    const std::int32_t n = static_cast<std::int32_t>(o.size());
    for (Codec codec : {Codec::H264, Codec::MPEG4, Codec::JPEG})
      for (bool cle : {false, true}) {
        std::int32_t fin = -1;
        const std::int32_t r = Trouve(codec, copie.get(), n, cle, fin);
        if (r >= 0) {
          // A picture is never empty and never ends beyond the buffer.
          EXPECT_TRUE(r < fin && fin <= n) << r << " " << fin << " " << n;
        } else {
          // Refusal is a result of the H.264 finder only; the two others can only report that
          // there is no picture.
          EXPECT_TRUE(r == kPasDImage || (codec == Codec::H264 && r == kImageH264Refusee));
          EXPECT_EQ(fin, 0);
        }
      }
  }

  // Buffers full of picture starts without any end: a scan per start would be quadratic.
  const auto t0 = std::chrono::steady_clock::now();
  Octets debutsJpeg;
  // This makes 1.5 MiB holding 786432 starts. Searching for an end marker anew from each start
  // would take about 6 x 10^11 byte steps.
  for (int i = 0; i < 786432; ++i) debutsJpeg.insert(debutsJpeg.end(), {0xFF, 0xD8});
  std::int32_t fin = 0;
  EXPECT_EQ(TrouveImageJPEG(debutsJpeg.data(), static_cast<std::int32_t>(debutsJpeg.size()), fin),
            kPasDImage);
  Octets sequences;
  // Every B0 can open a picture, but no plane start follows to complete one.
  for (int i = 0; i < 131072; ++i) sequences.insert(sequences.end(), {0x00, 0x00, 0x01, 0xB0});
  EXPECT_EQ(
      TrouveImageMPEG4(sequences.data(), static_cast<std::int32_t>(sequences.size()), false, fin),
      kPasDImage);
  Octets marqueurs;
  for (int i = 0; i < 65536; ++i)
    marqueurs.insert(marqueurs.end(), {0, 0, 1, 'H', '2', '6', '4', 0x55});
  EXPECT_EQ(
      TrouveImageH264(marqueurs.data(), static_cast<std::int32_t>(marqueurs.size()), false, fin, 0),
      kPasDImage);
  // The time includes building the three buffers. The limit is generous for linear scans and far
  // too short for quadratic ones.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 5.0);
}

// ---------------------------------------------------------------------------------------------
// Real streams

TEST(PictureCutting, RealH264StreamLiveAndPlayback) {
  SAUTE_SANS_FFMPEG();
  TempInstallation dossier;
  const Octets flux =
      FluxEncode(dossier, "out.264",
                 {"-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "5", "-bf", "0", "-f", "h264"});
  if (flux.empty()) GTEST_SKIP() << "ffmpeg could not encode with libx264";

  const std::vector<Unite> unites = Unites(flux);
  // The low five bits are the NAL unit type: 1 is a slice of an ordinary picture, 5 an IDR slice,
  // 7 a sequence parameter set.
  auto typeNal = [](const Unite& u) { return u.type & 0x1F; };
  int tranches = 0, idr = 0;
  for (const Unite& u : unites) {
    if (typeNal(u) == 1 || typeNal(u) == 5) ++tranches;
    if (typeNal(u) == 5) ++idr;
  }
  ASSERT_EQ(tranches, 10);  // 10 pictures, one slice each
  ASSERT_EQ(idr, 2);        // pictures 0 and 5
  // Counts the slices whose start code lies in the cut. The IDR count is added to *idrs without
  // resetting it, so callers choose between a count per cut and a running total; null leaves it
  // out.
  auto tranchesDans = [&](const Coupe& c, int* idrs) {
    int n = 0;
    for (const Unite& u : unites)
      if (u.pos >= c.debut && u.pos < c.fin && (typeNal(u) == 1 || typeNal(u) == 5)) {
        ++n;
        if (idrs && typeNal(u) == 5) ++*idrs;
      }
    return n;
  };
  // A key picture opens either with its parameter sets or directly with a 0x65 slice. The position
  // must be exactly that of a start code, otherwise the answer is false.
  auto estCle = [&](std::int32_t pos) {
    for (const Unite& u : unites)
      if (u.pos == pos) return typeNal(u) == 7 || u.type == 0x65;
    return false;
  };

  // Every picture is cut but the last one (no next start code yet), back to back from the
  // first start code; each holds one slice, and the pictures that hold an IDR slice are key
  // pictures.
  const std::vector<Coupe> coupes = ToutCouper(Codec::H264, flux, false);
  ASSERT_FALSE(coupes.empty());
  EXPECT_EQ(coupes.front().debut, unites.front().pos);
  int couvertes = 0, idrCouverts = 0;
  for (std::size_t k = 0; k < coupes.size(); ++k) {
    if (k) {
      // The cuts leave no gap and do not overlap, so no byte between two pictures is lost.
      EXPECT_EQ(coupes[k].debut, coupes[k - 1].fin);
    }
    int idrs = 0;
    const int n = tranchesDans(coupes[k], &idrs);
    // A cut without a slice passes here; the totals after the loop show whether a slice went
    // missing.
    EXPECT_LE(n, 1);
    couvertes += n;
    idrCouverts += idrs;
    if (idrs) {
      EXPECT_TRUE(estCle(coupes[k].debut)) << coupes[k].debut;
    }
    std::uint8_t estIdr = 9;
    // The 4 extra bytes are the next 00 00 01 and its header byte, which the check expects at the
    // end of a candidate. They exist because a picture is cut only once that header byte has
    // arrived.
    EXPECT_EQ(AnalyseNalH264(flux.data() + coupes[k].debut, coupes[k].fin - coupes[k].debut + 4, 0,
                             estIdr),
              0);
    // Only the first NAL unit decides the flag, so a key picture that opens with a parameter set
    // gives 0.
    EXPECT_EQ(estIdr, flux[static_cast<std::size_t>(coupes[k].debut) + 3] == 0x65 ? 1 : 0);
  }
  EXPECT_EQ(couvertes, 9);
  EXPECT_EQ(idrCouverts, 2);

  // Key pictures only: both IDR pictures, and nothing else.
  const std::vector<Coupe> cles = ToutCouper(Codec::H264, flux, true);
  int idrCles = 0;
  for (const Coupe& c : cles) {
    EXPECT_TRUE(estCle(c.debut)) << c.debut;
    tranchesDans(c, &idrCles);
  }
  EXPECT_EQ(idrCles, 2);

  // The stream's own parameter sets, read field by field.
  {
    // debut and finNal bound the first NAL unit without its start code; it has to be the sequence
    // parameter set for the fields below to be filled.
    int debut = 0, finNal = 0;
    ASSERT_GT(ChercheUniteNal(flux.data(), static_cast<int>(flux.size()), debut, finNal), 0);
    EtatH264* etat = NouvelEtatH264();
    ASSERT_GE(AnalyseUniteNal(etat, flux.data() + debut, finNal - debut), 0);
    // A reference into etat, valid only until LibereEtatH264 frees it at the end of the block.
    const ParametresSequenceH264& sps = etat->sps[etat->sps_courant];
    EXPECT_EQ(sps.profile_idc, 100);
    EXPECT_EQ(sps.chroma_format_idc, 1);
    EXPECT_EQ(sps.pic_width_in_mbs_minus1, 9);         // 160 = 10 x 16
    EXPECT_EQ(sps.pic_height_in_map_units_minus1, 7);  // 120 rounded up to 8 x 16...
    EXPECT_EQ(sps.frame_mbs_only_flag, 1);
    EXPECT_EQ(sps.frame_cropping_flag, 1);
    // With 4:2:0 chroma and frame-only coding the offset counts pairs of rows: 4 x 2 = 8, and 128
    // - 8 = 120.
    EXPECT_EQ(sps.frame_crop_bottom_offset, 4);  // ...and cropped by 8 rows
    EXPECT_EQ(sps.vui_parameters_present_flag, 1);
    LibereEtatH264(etat);
  }

  // Every truncation of the stream: the first picture or nothing, never a read outside.
  const Coupe premiere = coupes.front();
  for (std::size_t n = 0; n <= flux.size(); n += 3) {
    auto copie = Copie(flux.data(), n);
    std::int32_t fin = 0;
    const std::int32_t r =
        TrouveImageH264(copie.get(), static_cast<std::int32_t>(n), false, fin, 0);
    // The first cut becomes possible when the next start code (3 bytes) and its header byte are
    // there, hence fin + 4. Any shorter prefix must give no picture, neither a refusal nor a
    // partial cut.
    if (static_cast<std::int32_t>(n) >= premiere.fin + 4) {
      EXPECT_EQ(r, premiere.debut);
      EXPECT_EQ(fin, premiere.fin);
    } else {
      EXPECT_EQ(r, kPasDImage) << n;
    }
  }

  // Playback: a minute file (frame count, duration, stream) read from the position of second
  // 30 lands inside a picture; the first key picture from there is the second group's.
  Octets minute = {10, 0, 0, 0, 0x60, 0xEA, 0, 0};
  // The stream follows 8 header bytes, so an offset in flux is 8 higher in minute.
  minute.insert(minute.end(), flux.begin(), flux.end());
  // Multiplying before dividing keeps the integer result exact to the byte: half of the file.
  const std::size_t position = minute.size() * 30 / 60;
  std::int32_t attendu = -1;
  // Works out the expected position with the plain scan, independently of the finder: the first
  // parameter set or 0x65 slice at or after the reading position.
  for (const Unite& u : unites)
    if (u.pos + 8 >= static_cast<std::int32_t>(position) && (typeNal(u) == 7 || u.type == 0x65)) {
      attendu = u.pos + 8;
      break;
    }
  ASSERT_GT(attendu, 0);
  const std::vector<Coupe> lecture = ToutCouper(Codec::H264, minute, true, position);
  ASSERT_FALSE(lecture.empty());
  EXPECT_EQ(lecture.front().debut, attendu);
  // From byte 8, the first picture is the stream's first.
  const std::vector<Coupe> depuis8 = ToutCouper(Codec::H264, minute, false, 8);
  ASSERT_EQ(depuis8.size(), coupes.size());
  EXPECT_EQ(depuis8.front().debut, coupes.front().debut + 8);
}

TEST(PictureCutting, RealMpeg4Stream) {
  SAUTE_SANS_FFMPEG();
  TempInstallation dossier;
  const Octets flux =
      FluxEncode(dossier, "out.m4v", {"-c:v", "mpeg4", "-g", "5", "-bf", "0", "-f", "m4v"});
  if (flux.empty()) GTEST_SKIP() << "ffmpeg could not encode MPEG-4";

  std::vector<Unite> plans;
  int intra = 0;
  // Keeps only the plane starts, one per picture. The top two bits of the following byte are 00
  // for an intra plane.
  for (const Unite& u : Unites(flux))
    if (u.type == 0xB6) {
      plans.push_back(u);
      if ((u.suivant >> 6) == 0) ++intra;
    }
  ASSERT_EQ(plans.size(), 10u);
  ASSERT_EQ(intra, 2);
  // intras is required here and receives a running total over the calls.
  auto plansDans = [&](const Coupe& c, int* intras) {
    int n = 0;
    for (const Unite& u : plans)
      if (u.pos >= c.debut && u.pos < c.fin) {
        ++n;
        if ((u.suivant >> 6) == 0) ++*intras;
      }
    return n;
  };

  const std::vector<Coupe> coupes = ToutCouper(Codec::MPEG4, flux, false);
  ASSERT_EQ(coupes.size(), 9u);  // all but the last plane
  EXPECT_EQ(coupes.front().debut, 0);
  int intras = 0;
  for (std::size_t k = 0; k < coupes.size(); ++k) {
    if (k) {
      EXPECT_EQ(coupes[k].debut, coupes[k - 1].fin);
    }
    // Exactly one plane per cut, stricter than the H.264 test: sequence headers are cut together
    // with the plane behind them.
    EXPECT_EQ(plansDans(coupes[k], &intras), 1);
  }
  EXPECT_EQ(intras, 2);

  const std::vector<Coupe> cles = ToutCouper(Codec::MPEG4, flux, true);
  int intrasCles = 0;
  for (const Coupe& c : cles) {
    const std::uint8_t t = flux[static_cast<std::size_t>(c.debut) + 3];
    // A key picture starts at the sequence headers or, where there are none, at the intra plane
    // itself.
    EXPECT_TRUE(t == 0xB0 ||
                (t == 0xB6 && (flux[static_cast<std::size_t>(c.debut) + 4] >> 6) == 0));
    plansDans(c, &intrasCles);
  }
  EXPECT_EQ(intrasCles, 2);

  // Prefixes in steps of 5 bytes, from the empty one up. Each gives either nothing or exactly the
  // first cut of the full stream, never a shorter picture.
  for (std::size_t n = 0; n <= flux.size(); n += 5) {
    auto copie = Copie(flux.data(), n);
    std::int32_t fin = 0;
    const std::int32_t r = TrouveImageMPEG4(copie.get(), static_cast<std::int32_t>(n), false, fin);
    EXPECT_TRUE(r == kPasDImage || (r == 0 && fin == coupes.front().fin)) << n;
  }
}

TEST(PictureCutting, RealMotionJpegStreamYieldsEveryPicture) {
  SAUTE_SANS_FFMPEG();
  TempInstallation dossier;
  const Octets flux = FluxEncode(dossier, "out.mjp", {"-c:v", "mjpeg", "-f", "mjpeg"});
  if (flux.empty()) GTEST_SKIP() << "ffmpeg could not encode motion-JPEG";
  const std::vector<Coupe> coupes = ToutCouper(Codec::JPEG, flux, false);
  ASSERT_EQ(coupes.size(), 10u);  // the last one too: its end marker closes it
  EXPECT_EQ(coupes.front().debut, 0);
  EXPECT_EQ(coupes.back().fin, static_cast<std::int32_t>(flux.size()));
  // Each picture begins where the previous one ended, so the ten cuts cover the stream without a
  // gap.
  for (std::size_t k = 1; k < coupes.size(); ++k) EXPECT_EQ(coupes[k].debut, coupes[k - 1].fin);
}
