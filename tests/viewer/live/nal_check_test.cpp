#include "viewer/live/nal_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using Octets = std::vector<std::uint8_t>;

// Writes syntax elements most significant bit first, to build NAL units field by field.
class EcrivainBits {
 public:
  EcrivainBits& U(int n, std::uint32_t v) {
    for (int i = n - 1; i >= 0; --i) Bit((v >> i) & 1);
    return *this;
  }
  EcrivainBits& Ue(std::uint32_t v) {
    const std::uint64_t x = std::uint64_t{v} + 1;
    int n = 0;
    while ((x >> (n + 1)) != 0) ++n;
    U(n, 0);
    for (int i = n; i >= 0; --i) Bit((x >> i) & 1);
    return *this;
  }
  EcrivainBits& Se(std::int32_t v) { return Ue(v > 0 ? 2 * v - 1 : -2 * v); }
  // rbsp_trailing_bits
  EcrivainBits& Fin() {
    Bit(1);
    while (n_ != 0) Bit(0);
    return *this;
  }
  // The NAL unit: header, then the bits with emulation-prevention bytes inserted.
  Octets Nal(std::uint8_t entete) const {
    Octets o{entete};
    int zeros = 0;
    for (std::uint8_t b : octets_) {
      if (zeros == 2 && b <= 3) {
        o.push_back(3);
        zeros = 0;
      }
      o.push_back(b);
      zeros = b == 0 ? zeros + 1 : 0;
    }
    return o;
  }

 private:
  void Bit(std::uint32_t b) {
    if (n_ == 0) octets_.push_back(0);
    if (b) octets_.back() |= static_cast<std::uint8_t>(0x80 >> n_);
    n_ = (n_ + 1) % 8;
  }
  Octets octets_;
  int n_ = 0;
};

struct EtatLibere {
  void operator()(EtatH264* e) const { LibereEtatH264(e); }
};
using Etat = std::unique_ptr<EtatH264, EtatLibere>;

Etat Nouveau() {
  Etat e(NouvelEtatH264());
  EXPECT_NE(e, nullptr);
  return e;
}

int Analyse(const Octets& nal) {
  Etat e = Nouveau();
  return AnalyseUniteNal(e.get(), nal.data(), static_cast<int>(nal.size()));
}

// Baseline SPS, id 0, 160 x 128, written out bit by bit:
// profile 66, flags 0, level 30, then 1 (id 0) 1 (log2_max_frame_num-4 = 0) 011 (poc type 2)
// 010 (1 ref frame) 0 (gaps) 0001010 (width-1 = 9) 0001000 (height-1 = 7) 1 (frame mbs only)
// 1 (direct 8x8) 0 (no crop) 0 (no VUI) and the stop bit: DA 0A 11 90.
const Octets kSpsBaseline = {0x67, 0x42, 0x00, 0x1E, 0xDA, 0x0A, 0x11, 0x90};

// A slice header that the all-zero parameter sets accept: frame_num is 4 bits, field_pic_flag
// is present (frame_mbs_only_flag 0), pic_order_cnt_lsb is 4 bits.
Octets Tranche(std::uint8_t entete, std::uint32_t typeTranche) {
  EcrivainBits w;
  const bool idr = (entete & 0x1F) == 5;
  const int type = static_cast<int>(typeTranche % 5);
  w.Ue(0).Ue(typeTranche).Ue(0).U(4, 3).U(1, 0);
  if (idr) w.Ue(1);
  w.U(4, 2);
  if (type == 1) w.U(1, 1);                            // direct_spatial_mv_pred_flag
  if (type == 0 || type == 1 || type == 3) w.U(1, 0);  // no override
  if (type != 2 && type != 4) w.U(1, 0);               // no reordering l0
  if (type == 1) w.U(1, 0);                            // no reordering l1
  if ((entete >> 5) & 3) {
    if (idr)
      w.U(1, 0).U(1, 0);
    else
      w.U(1, 0);
  }
  w.Se(-3);  // slice_qp_delta
  if (type == 3 || type == 4) {
    if (type == 3) w.U(1, 0);
    w.Se(0);
  }
  w.U(8, 0xA5);  // slice data follows
  return w.Fin().Nal(entete);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TEST(ChercheUniteNal, FindsUnitBetweenStartCodes) {
  struct Cas {
    Octets octets;
    int resultat, debut, fin;
  } cas[] = {
      // four-byte start code, SPS, next unit
      {{0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1E, 0, 0, 1, 0x68, 0xCE}, 4, 4, 8},
      // three-byte start code behind garbage; ends at 00 00 00
      {{0xAA, 0x00, 0x00, 0x01, 0x41, 0x9A, 0x00, 0x00, 0x00, 0x01, 0x41}, 2, 4, 6},
      // no start code at all, and one only inside the last four bytes
      {{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, kNalAbsente, 0, 0},
      {{0xAA, 0xBB, 0x00, 0x00, 0x01, 0x67}, kNalAbsente, 0, 0},
      // a start but no end before size - 3: the end is the size
      {{0x00, 0x00, 0x01, 0x65, 0x88, 0x84, 0x21, 0x00}, kNalSansFin, 3, 8},
      // an empty unit (00 00 01 00 00 01): length 0
      {{0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x41, 0x42}, 0, 3, 3},
      // too short to hold anything
      {{0x00, 0x00, 0x01, 0x41}, kNalAbsente, 0, 0},
      {{}, kNalAbsente, 0, 0},
  };
  for (const Cas& c : cas) {
    int debut = -7, fin = -7;
    EXPECT_EQ(ChercheUniteNal(c.octets.data(), static_cast<int>(c.octets.size()), debut, fin),
              c.resultat)
        << "size " << c.octets.size();
    EXPECT_EQ(debut, c.debut);
    EXPECT_EQ(fin, c.fin);
  }
  int debut = 1, fin = 1;
  EXPECT_EQ(ChercheUniteNal(nullptr, 100, debut, fin), kNalAbsente);
  EXPECT_EQ(ChercheUniteNal(kSpsBaseline.data(), -5, debut, fin), kNalAbsente);
}

TEST(ConvertitEnRbsp, DropsEmulationPreventionAndRejectsForbiddenSequences) {
  struct Cas {
    Octets nal;
    int resultat;
    Octets rbsp;
    int consommes;
  } cas[] = {
      {{0x67, 0x11, 0x00, 0x00, 0x03, 0x01, 0x22}, 5, {0x11, 0x00, 0x00, 0x01, 0x22}, 6},
      // 00 00 03 03: the first 03 is dropped, the second is data
      {{0x06, 0x00, 0x00, 0x03, 0x03, 0x80}, 4, {0x00, 0x00, 0x03, 0x80}, 5},
      // a final 03 ends the conversion (cabac_zero_word)
      {{0x65, 0x44, 0x00, 0x00, 0x03}, 3, {0x44, 0x00, 0x00}, 3},
      // forbidden inside a unit: 00 00 00, 00 00 01, 00 00 02, 00 00 03 then a byte above 3
      {{0x41, 0x12, 0x00, 0x00, 0x00, 0x80}, -1, {}, 0},
      {{0x41, 0x12, 0x00, 0x00, 0x01, 0x80}, -1, {}, 0},
      {{0x41, 0x12, 0x00, 0x00, 0x02, 0x80}, -1, {}, 0},
      {{0x41, 0x12, 0x00, 0x00, 0x03, 0x04}, -1, {}, 0},
      // only the header
      {{0x09}, 0, {}, 0},
  };
  for (const Cas& c : cas) {
    std::vector<std::uint8_t> rbsp{0xEE};
    int consommes = -9;
    EXPECT_EQ(ConvertitEnRbsp(c.nal.data(), static_cast<int>(c.nal.size()), rbsp, consommes),
              c.resultat);
    if (c.resultat >= 0) {
      EXPECT_EQ(rbsp, c.rbsp);
      EXPECT_EQ(consommes, c.consommes);
    }
  }
}

TEST(AnalyseUniteNal, ParsesHandWrittenSequenceParameterSet) {
  Etat e = Nouveau();
  ASSERT_EQ(AnalyseUniteNal(e.get(), kSpsBaseline.data(), 8), 7);
  EXPECT_EQ(e->nal.nal_ref_idc, 3);
  EXPECT_EQ(e->nal.nal_unit_type, 7);
  const ParametresSequenceH264& s = e->sps[0];
  EXPECT_EQ(s.profile_idc, 66);
  EXPECT_EQ(s.level_idc, 30);
  EXPECT_EQ(s.pic_order_cnt_type, 2);
  EXPECT_EQ(s.num_ref_frames, 1);
  EXPECT_EQ(s.pic_width_in_mbs_minus1, 9);
  EXPECT_EQ(s.pic_height_in_map_units_minus1, 7);
  EXPECT_EQ(s.frame_mbs_only_flag, 1);
  EXPECT_EQ(s.direct_8x8_inference_flag, 1);
  EXPECT_EQ(s.vui_parameters_present_flag, 0);

  // Every truncation of it runs past the end.
  for (int n = 1; n < 8; ++n) {
    Etat t = Nouveau();
    EXPECT_EQ(AnalyseUniteNal(t.get(), kSpsBaseline.data(), n), -2) << n;
  }
}

TEST(AnalyseUniteNal, ParsesHighProfileSpsWithScalingListsVuiAndHrd) {
  EcrivainBits w;
  w.U(8, 100).U(8, 0).U(8, 40).Ue(5);  // profile, flags, level, id 5
  w.Ue(1).Ue(0).Ue(0).U(1, 0);         // 4:2:0, 8 bits, no bypass
  w.U(1, 1);                           // scaling matrices
  w.U(1, 1);                           // list 0 present: deltas 8 then all zero
  w.Se(8);
  for (int j = 1; j < 16; ++j) w.Se(0);
  w.U(1, 1).Se(-8);  // list 1 present: first delta brings nextScale to 0, default matrix
  for (int i = 2; i < 8; ++i) w.U(1, 0);
  w.Ue(2).Ue(1).U(1, 0).Se(-1).Se(2).Ue(3).Se(4).Se(-5).Se(6);  // poc type 1, 3 offsets
  w.Ue(2).U(1, 0).Ue(19).Ue(14).U(1, 1).U(1, 1).U(1, 1).Ue(0).Ue(0).Ue(0).Ue(4);
  w.U(1, 1);                                       // VUI
  w.U(1, 1).U(8, 255).U(16, 4).U(16, 3);           // extended SAR
  w.U(1, 0).U(1, 0).U(1, 0);                       // no overscan, signal type, chroma location
  w.U(1, 1).U(32, 0x80000001u).U(32, 50).U(1, 1);  // timing (tick above 2^31)
  w.U(1, 1).Ue(1).U(4, 2).U(4, 3);                 // NAL HRD with two CPBs
  w.Ue(999).Ue(888).U(1, 1).Ue(7).Ue(6).U(1, 0);
  w.U(5, 23).U(5, 22).U(5, 21).U(5, 20);
  w.U(1, 0).U(1, 1).U(1, 0);  // no VCL HRD, low delay, no pic struct
  w.U(1, 1).U(1, 1).Ue(2).Ue(1).Ue(16).Ue(15).Ue(0).Ue(4);
  const Octets nal = w.Fin().Nal(0x67);

  Etat e = Nouveau();
  ASSERT_EQ(AnalyseUniteNal(e.get(), nal.data(), static_cast<int>(nal.size())),
            static_cast<int>(nal.size()) - 1);
  EXPECT_EQ(e->sps_courant, 5);
  const ParametresSequenceH264& s = e->sps[5];
  EXPECT_EQ(s.chroma_format_idc, 1);
  EXPECT_EQ(s.ScalingList4x4[0][0], 16);
  EXPECT_EQ(s.ScalingList4x4[0][15], 16);
  EXPECT_EQ(s.UseDefaultScalingMatrix4x4Flag[1], 1);
  EXPECT_EQ(s.pic_order_cnt_type, 1);
  EXPECT_EQ(s.offset_for_non_ref_pic, -1);
  EXPECT_EQ(s.num_ref_frames_in_pic_order_cnt_cycle, 3);
  EXPECT_EQ(s.offset_for_ref_frame[1], -5);
  EXPECT_EQ(s.pic_width_in_mbs_minus1, 19);
  EXPECT_EQ(s.frame_crop_bottom_offset, 4);
  EXPECT_EQ(s.vui.sar_width, 4);
  EXPECT_EQ(s.vui.num_units_in_tick, static_cast<std::int32_t>(0x80000001u));
  EXPECT_EQ(s.vui.nal_hrd.cpb_cnt_minus1, 1);
  EXPECT_EQ(s.vui.nal_hrd.cpb_size_value_minus1[0], 888);
  EXPECT_EQ(s.vui.nal_hrd.bit_rate_value_minus1[1], 7);
  EXPECT_EQ(s.vui.nal_hrd.time_offset_length, 20);
  EXPECT_EQ(s.vui.low_delay_hrd_flag, 1);
  EXPECT_EQ(s.vui.max_dec_frame_buffering, 4);
}

TEST(AnalyseUniteNal, ParsesPictureParameterSetAndItsOptionalTail) {
  EcrivainBits w;
  w.Ue(200).Ue(3).U(1, 1).U(1, 0).Ue(0).Ue(2).Ue(0).U(1, 1).U(2, 2).Se(-4).Se(0).Se(2);
  w.U(1, 1).U(1, 0).U(1, 0);
  // tail: transform_8x8_mode_flag 0 (the next bit is 0, so the tail is read)
  w.U(1, 0).U(1, 0).Se(-2);
  const Octets nal = w.Fin().Nal(0x68);
  Etat e = Nouveau();
  ASSERT_GE(AnalyseUniteNal(e.get(), nal.data(), static_cast<int>(nal.size())), 0);
  EXPECT_EQ(e->pps_courant, 200);
  const ParametresImageH264& p = e->pps[200];
  EXPECT_EQ(p.seq_parameter_set_id, 3);
  EXPECT_EQ(p.entropy_coding_mode_flag, 1);
  EXPECT_EQ(p.num_ref_idx_l0_active_minus1, 2);
  EXPECT_EQ(p.weighted_bipred_idc, 2);
  EXPECT_EQ(p.pic_init_qp_minus26, -4);
  EXPECT_EQ(p.chroma_qp_index_offset, 2);
  EXPECT_EQ(p.deblocking_filter_control_present_flag, 1);
  EXPECT_EQ(p.second_chroma_qp_index_offset, -2);
}

TEST(AnalyseUniteNal, ChecksSlicesWithZeroedParameterSets) {
  struct Cas {
    std::uint8_t entete;
    std::uint32_t type;
  } valides[] = {{0x41, 0}, {0x41, 5}, {0x01, 1}, {0x21, 6}, {0x65, 2},
                 {0x65, 7}, {0x41, 3}, {0x41, 4}, {0x41, 9}, {0x13, 2}};
  for (const Cas& c : valides) {
    const Octets nal = Tranche(c.entete, c.type);
    Etat e = Nouveau();
    EXPECT_GE(AnalyseUniteNal(e.get(), nal.data(), static_cast<int>(nal.size())), 0)
        << int{c.entete} << " type " << c.type;
    EXPECT_EQ(e->tranche.slice_type, static_cast<std::int32_t>(c.type));
    EXPECT_EQ(e->tranche.frame_num, 3);
    EXPECT_EQ(e->tranche.slice_qp_delta, -3);
    if ((c.entete & 0x1F) == 5) {
      EXPECT_EQ(e->tranche.idr_pic_id, 1);
    }
  }
  // slice_type above 9, whatever follows
  for (std::uint32_t type : {10u, 12u, 100u}) EXPECT_EQ(Analyse(Tranche(0x41, type)), -2) << type;
  // a slice cut short
  const Octets tranche = Tranche(0x65, 7);
  EXPECT_EQ(Analyse(Octets(tranche.begin(), tranche.begin() + 2)), -2);
}

TEST(AnalyseUniteNal, IdsAndCountsBeyondTheTablesAreRejected) {
  auto sps = [](std::uint32_t id, std::uint32_t cycle, std::uint32_t cpb) {
    EcrivainBits w;
    w.U(8, 66).U(8, 0).U(8, 30).Ue(id).Ue(0).Ue(1).U(1, 0).Se(0).Se(0).Ue(cycle);
    for (std::uint32_t i = 0; i < cycle && i < 300; ++i) w.Se(1);
    w.Ue(1).U(1, 0).Ue(9).Ue(7).U(1, 1).U(1, 1).U(1, 0);
    w.U(1, 1).U(1, 0).U(1, 0).U(1, 0).U(1, 0).U(1, 0).U(1, 1).Ue(cpb).U(4, 0).U(4, 0);
    for (std::uint32_t i = 0; i <= cpb && i < 40; ++i) w.Ue(0).Ue(0).U(1, 0);
    w.U(5, 0).U(5, 0).U(5, 0).U(5, 0).U(1, 0).U(1, 0).U(1, 0).U(1, 0);
    return w.Fin().Nal(0x67);
  };
  EXPECT_GE(Analyse(sps(31, 256, 31)), 0);
  EXPECT_EQ(Analyse(sps(32, 1, 0)), -2);
  EXPECT_EQ(Analyse(sps(0xFFFFFFFEu, 1, 0)), -2);
  EXPECT_EQ(Analyse(sps(0, 257, 0)), -2);
  EXPECT_EQ(Analyse(sps(0, 1, 32)), -2);

  auto pps = [](std::uint32_t id, std::uint32_t spsId, std::uint32_t groupes) {
    EcrivainBits w;
    w.Ue(id).Ue(spsId).U(1, 0).U(1, 0).Ue(groupes);
    if (groupes > 0) {
      w.Ue(0);
      for (std::uint32_t i = 0; i <= groupes && i < 20; ++i) w.Ue(5);
    }
    w.Ue(0).Ue(0).U(1, 0).U(2, 0).Se(0).Se(0).Se(0).U(1, 0).U(1, 0).U(1, 0);
    return w.Fin().Nal(0x68);
  };
  EXPECT_GE(Analyse(pps(255, 31, 7)), 0);
  EXPECT_EQ(Analyse(pps(256, 0, 0)), -2);
  EXPECT_EQ(Analyse(pps(0, 32, 0)), -2);
  EXPECT_EQ(Analyse(pps(0, 0, 8)), -2);

  // A slice naming a PPS beyond the table.
  EcrivainBits w;
  w.Ue(0).Ue(0).Ue(256).U(8, 0).U(8, 0);
  EXPECT_EQ(Analyse(w.Fin().Nal(0x41)), -2);
}

TEST(AnalyseUniteNal, LoopsDrivenByTheStreamEndWithTheBytes) {
  // 0xFF bytes make every ue(v) 0: reordering (idc 0 never reaches 3) and long runs of
  // 0xFF-extended SEI sizes go on until the bits run out, and are rejected.
  for (std::uint8_t entete : {0x41, 0x01, 0x65, 0x06}) {
    Octets nal(20000, 0xFF);
    nal[0] = entete;
    EXPECT_EQ(Analyse(nal), -2) << int{entete};
  }
  // Reordering and marking entries beyond the tables are read and not kept.
  EcrivainBits w;
  w.Ue(0).Ue(0).Ue(0).U(4, 0).U(1, 0).U(4, 0).U(1, 0).U(1, 1);
  for (int i = 0; i < 200; ++i) w.Ue(0).Ue(1);
  w.Ue(3).U(1, 1);
  for (int i = 0; i < 200; ++i) w.Ue(1).Ue(0);
  w.Ue(0).Se(0);
  Etat e = Nouveau();
  const Octets nal = w.Fin().Nal(0x41);
  EXPECT_GE(AnalyseUniteNal(e.get(), nal.data(), static_cast<int>(nal.size())), 0);
  EXPECT_EQ(e->tranche.nb_reordonnancements[0], kMaxReordonnancement);
  EXPECT_EQ(e->tranche.nb_operations_marquage, kMaxOperationsMarquage);
}

TEST(AnalyseUniteNal, ReadsSeiDelimiterAndLeavesOtherTypesUnparsed) {
  {
    // two messages: type 255 + 4 of 255 + 1 bytes, then type 5 of 3 bytes; the trailing
    // bits end the list (more_rbsp_data is false before a 1 bit)
    Octets nal = {0x06, 0xFF, 0x04, 0xFF, 0x01};
    nal.insert(nal.end(), 256, 0x11);
    nal.insert(nal.end(), {0x05, 0x03, 0xAA, 0xBB, 0xCC, 0x80});
    Etat e = Nouveau();
    EXPECT_GE(AnalyseUniteNal(e.get(), nal.data(), static_cast<int>(nal.size())), 0);
    EXPECT_EQ(e->nb_sei, 2);
    EXPECT_EQ(e->sei[0].payloadType, 259);
    EXPECT_EQ(e->sei[0].payloadSize, 256);
    EXPECT_EQ(e->sei[1].payloadType, 5);
    EXPECT_EQ(e->sei[1].payloadSize, 3);
    // a payload size beyond the bytes
    EXPECT_EQ(Analyse({0x06, 0x05, 0x40, 0xAA, 0xBB, 0x80}), -2);
  }
  {
    Etat e = Nouveau();
    const Octets aud = {0x09, 0x50};
    EXPECT_EQ(AnalyseUniteNal(e.get(), aud.data(), 2), 1);
    EXPECT_EQ(e->primary_pic_type, 2);
  }
  EXPECT_EQ(Analyse({0x09}), -2);       // delimiter without its field
  EXPECT_EQ(Analyse({0x0A}), 0);        // end of sequence: nothing to read
  EXPECT_EQ(Analyse({0x0B, 0x80}), 1);  // end of stream
  for (std::uint8_t type : {0, 2, 3, 4, 12, 14, 18, 20, 31})
    EXPECT_EQ(Analyse({static_cast<std::uint8_t>(0x60 | type), 0xFF, 0x00, 0xFF}), 0) << type;
  // The conversion comes first, for every type.
  EXPECT_EQ(Analyse({0x6E, 0x12, 0x00, 0x00, 0x02, 0x80}), -1);
  EXPECT_EQ(Analyse({0x67, 0x42, 0x00, 0x00, 0x02, 0x80}), -1);
  Etat e = Nouveau();
  EXPECT_EQ(AnalyseUniteNal(e.get(), kSpsBaseline.data(), 0), -1);
  EXPECT_EQ(AnalyseUniteNal(nullptr, kSpsBaseline.data(), 8), -1);
}

TEST(AnalyseUniteNal, GarbageNeverReadsOutsideTheUnit) {
  // Random bytes behind every header type, in exact-size heap copies so that the sanitizer
  // sees any read past the end.
  std::mt19937 alea(1234);
  for (int essai = 0; essai < 3000; ++essai) {
    const int taille = 1 + static_cast<int>(alea() % 200);
    auto nal = std::make_unique<std::uint8_t[]>(taille);
    for (int i = 0; i < taille; ++i) nal[i] = static_cast<std::uint8_t>(alea());
    nal[0] = static_cast<std::uint8_t>((nal[0] & 0xE0) | (essai % 32));
    Etat e = Nouveau();
    const int r = AnalyseUniteNal(e.get(), nal.get(), taille);
    EXPECT_TRUE(r >= -2 && r < taille) << r;
    int debut = 0, fin = 0;
    const int n = ChercheUniteNal(nal.get(), taille, debut, fin);
    if (n > 0) {
      EXPECT_TRUE(debut >= 3 && fin <= taille && fin - debut == n);
    }
  }
}

TEST(EtatH264DuFil, EachLookStartsFromAZeroedState) {
  // A picture's units written into the thread's state: a slice, an SEI, a delimiter, an SPS
  // (id 0) and a PPS (id 200); the next look gets a state equal to a new zeroed one.
  EcrivainBits w;
  w.Ue(200).Ue(3).U(1, 1).U(1, 0).Ue(0).Ue(2).Ue(0).U(1, 1).U(2, 2).Se(-4).Se(0).Se(2);
  w.U(1, 1).U(1, 0).U(1, 0);
  const Octets pps = w.Fin().Nal(0x68);
  const Octets sei = {0x06, 0x05, 0x03, 0xAA, 0xBB, 0xCC, 0x80};
  const Octets aud = {0x09, 0x50};
  const Octets tranche = Tranche(0x65, 7);
  const Etat zero = Nouveau();
  for (int tour = 0; tour < 2; ++tour) {
    EtatH264* e = EtatH264DuFil();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::memcmp(e, zero.get(), sizeof(EtatH264)), 0) << tour;
    for (const Octets* u : {&tranche, &sei, &aud, &kSpsBaseline, &pps})
      ASSERT_GE(AnalyseUniteNal(e, u->data(), static_cast<int>(u->size())), 0);
    EXPECT_EQ(e->pps[200].seq_parameter_set_id, 3);
    EXPECT_EQ(e->sps[0].pic_width_in_mbs_minus1, 9);
  }
  EXPECT_EQ(std::memcmp(EtatH264DuFil(), zero.get(), sizeof(EtatH264)), 0);
  // Another thread has a state of its own.
  EtatH264* ici = EtatH264DuFil();
  EtatH264* ailleurs = nullptr;
  std::thread([&] { ailleurs = EtatH264DuFil(); }).join();
  EXPECT_NE(ici, ailleurs);
}
