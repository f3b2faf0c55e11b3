/*
 * Cuts a NAL unit out of a byte buffer, strips its emulation-prevention bytes and walks its syntax
 * bit by bit to decide whether it is well formed. AnalyseUniteNal drives the parse: it stores the
 * header fields, calls ConvertitEnRbsp, then hands one LecteurBits to the parser for the unit's
 * type. Those parsers do not test single reads; a read past the end gives zeros, and Depasse,
 * tested after the parse, turns the whole unit into -2. Results go into an EtatH264, and the
 * parameter sets held there decide which fields Tranche reads and how wide they are.
 */
#include "viewer/live/nal_check.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

// ---------------------------------------------------------------------------------------------
// Bit reader

std::uint32_t LecteurBits::Bit() {
  std::uint32_t b = 0;
  // On an aligned byte the shift is 7, so the top bit comes out first. Past the end debut is not
  // dereferenced and b stays 0; no error is raised here.
  if (octet < taille) b = (debut[octet] >> (bitsRestants - 1)) & 1u;
  // The position moves even when there was no bit to read, which is what makes Depasse true.
  // Reading exactly the last bit leaves octet equal to taille with 8 bits left, and that is not an
  // overrun.
  if (--bitsRestants == 0) {
    ++octet;
    bitsRestants = 8;
  }
  return b;
}

std::uint32_t LecteurBits::U(int n) {
  if (n < 0 || n > 32) {
    // The position does not move, but no later read clears invalide, so Depasse stays true for the
    // rest of the parse.
    invalide = true;
    return 0;
  }
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 1) | Bit();
  return v;
}

std::uint32_t LecteurBits::Ue() {
  // Leading zeros, at most 32, stopping once the bits have run out (each read still advances,
  // so a missing element leaves the reader overrun).
  int zeros = 0;
  // The 1 bit that ends the zeros is consumed by this condition. For the bits 00101, zeros is 2,
  // the suffix 01 is 1, and the result is 3 + 1 = 4.
  while (zeros < 32 && Bit() == 0) {
    ++zeros;
    if (Depasse()) break;
  }
  const std::uint64_t suffixe = U(zeros);
  return static_cast<std::uint32_t>((std::uint64_t{1} << zeros) - 1 + suffixe);
}

// Maps the unsigned codes 0, 1, 2, 3, 4 to 0, 1, -1, 2, -2: odd codes are positive, even ones zero
// or negative. The 64-bit type keeps k + 1 from wrapping when k is the largest 32-bit value.
std::int32_t LecteurBits::Se() {
  const std::int64_t k = Ue();
  const std::int64_t v = (k & 1) ? (k + 1) / 2 : -(k / 2);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

std::uint32_t LecteurBits::Prochains(int n) const {
  // Reading from a copy leaves this reader's position and its invalide flag as they were.
  LecteurBits copie = *this;
  return copie.U(n);
}

bool LecteurBits::PlusDeDonnees() const {
  if (Fin()) return false;
  return Prochains(1) != 1;
}

// ---------------------------------------------------------------------------------------------
// State

EtatH264* NouvelEtatH264() {
  // The state is plain data: zeroed memory is a valid, all-zero state.
  return static_cast<EtatH264*>(std::calloc(1, sizeof(EtatH264)));
}

void LibereEtatH264(EtatH264* etat) {
  std::free(etat);
}

EtatH264* EtatH264DuFil() {
  // The memory comes from calloc, so the default deleter, which uses delete, would not match it.
  // The state is released when its thread ends.
  struct Liberation {
    void operator()(EtatH264* e) const { LibereEtatH264(e); }
  };
  thread_local std::unique_ptr<EtatH264, Liberation> etat;
  // Taken on the first call, and again after a failed allocation, as the pointer is then still
  // null. Fresh calloc memory needs none of the clearing below.
  if (!etat) {
    etat.reset(NouvelEtatH264());
    return etat.get();
  }
  EtatH264& e = *etat;
  // Both loops must run before the last memset, which also clears sps_ecrits and pps_ecrits, the
  // masks that tell these loops what to clear.
  for (int i = 0; i < kNbSps; ++i)
    if (e.sps_ecrits & (1u << i)) std::memset(&e.sps[i], 0, sizeof e.sps[i]);
  for (int i = 0; i < kNbPps; ++i)
    if (e.pps_ecrits[i / 32] & (1u << (i % 32))) std::memset(&e.pps[i], 0, sizeof e.pps[i]);
  // Then every field after the parameter sets, and the unit header before them.
  std::memset(&e.nal, 0, sizeof e.nal);
  // Relies on the declaration order of EtatH264: everything from sps_courant to the end is cleared
  // in one go. A new field placed before sps_courant would keep its old value from one call to the
  // next.
  std::memset(&e.sps_courant, 0, sizeof(EtatH264) - offsetof(EtatH264, sps_courant));
  return etat.get();
}

// ---------------------------------------------------------------------------------------------
// Byte stream

namespace {

// Reads three bytes, so the caller must keep i + 2 inside the buffer.
bool CodeDebut3(const std::uint8_t* b, int i) {
  return b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1;
}

}  // namespace

// Works on offsets only and copies nothing. For 00 00 01 65 88 00 00 01 09 10, debut is 3, the
// next start code is met at offset 5, so fin is 5 and the result is 2.
int ChercheUniteNal(const std::uint8_t* tampon, int taille, int& debut, int& fin) {
  debut = 0;
  fin = 0;
  if (tampon == nullptr || taille < 5) return kNalAbsente;
  // Start: positions before size - 4, so that the four bytes of either start code are inside.
  int i = 0;
  int apres = -1;
  for (; i < taille - 4; ++i) {
    if (CodeDebut3(tampon, i)) {
      apres = i + 3;
      break;
    }
    // Looks one byte further than the test above, so a 00 00 01 that begins at taille - 4 is found
    // only when a zero byte precedes it.
    if (tampon[i] == 0 && CodeDebut3(tampon, i + 1)) {
      apres = i + 4;
      break;
    }
  }
  if (apres < 0) return kNalAbsente;
  debut = apres;
  // End: the first 00 00 00 or 00 00 01 before offset size - 3.
  for (int j = debut; j < taille - 3; ++j) {
    // A third byte of 0 ends the unit as well as a 1, so zero padding before the next start code
    // is not counted in the unit.
    if (tampon[j] == 0 && tampon[j + 1] == 0 && tampon[j + 2] <= 1) {
      fin = j;
      return fin - debut;
    }
  }
  // The result is negative here, yet debut and fin still delimit the rest of the buffer for a
  // caller that accepts an open end.
  fin = taille;
  return kNalSansFin;
}

// For 67 00 00 03 01 the header is skipped and the 03 dropped: rbsp becomes 00 00 01, the result
// is 3 and consommes is 4, since the dropped byte counts as used.
int ConvertitEnRbsp(const std::uint8_t* nal, int taille, std::vector<std::uint8_t>& rbsp,
                    int& consommes) {
  rbsp.clear();
  consommes = 0;
  if (nal == nullptr || taille < 1) return -1;
  rbsp.reserve(static_cast<std::size_t>(taille));
  int zeros = 0;
  int i = 1;  // the header byte is not part of the RBSP
  for (; i < taille; ++i) {
    // As a third zero is refused here, zeros cannot go above 2, and testing for equality is
    // enough.
    if (zeros == 2 && nal[i] < 3) return -1;  // 00 00 00/01/02 inside a NAL unit
    if (zeros == 2 && nal[i] == 3) {
      // An 03 after two zeros is only valid in front of a byte from 0 to 3, the values that need
      // the escape; 00 00 03 04 is refused.
      if (i < taille - 1 && nal[i + 1] > 3) return -1;
      // Leaves i on the 03, so that byte is not counted: 68 00 00 03 gives rbsp 00 00 and
      // consommes 2.
      if (i == taille - 1) break;  // a final 03 (cabac_zero_word) ends the conversion
      ++i;                         // emulation prevention: the 03 is dropped
      // The byte after the dropped 03 is stored below and starts a new count: after 00 00 03 00,
      // zeros is 1.
      zeros = 0;
    }
    if (static_cast<int>(rbsp.size()) >= taille) return -1;
    rbsp.push_back(nal[i]);
    zeros = nal[i] == 0 ? zeros + 1 : 0;
  }
  consommes = i - 1;
  return static_cast<int>(rbsp.size());
}

// ---------------------------------------------------------------------------------------------
// Syntax

namespace {

using i32 = std::int32_t;

// Values from 2^31 upwards become negative. This is why ids and counts taken from Ue are tested
// against 0 as well as against their upper limit.
i32 S32(std::uint32_t v) {
  return static_cast<i32>(v);
}

// Width of a field given by a parsed element plus a constant; a width the reader refuses
// (beyond 32 bits) when the element is out of range.
int Largeur(i32 element, int ajout) {
  // The sum is made in 64 bits so that a huge element cannot overflow. Element 0 with ajout 4
  // gives 4; element 30 gives 34, returned as 33, which makes U set invalide.
  const std::int64_t n = std::int64_t{element} + ajout;
  return (n < 0 || n > 32) ? 33 : static_cast<int>(n);
}

// ceil(log2(x)) for x >= 1, as a bit width.
int BitsPour(std::uint64_t x) {
  int n = 0;
  while (n < 64 && (std::uint64_t{1} << n) < x) ++n;
  return n;
}

// Decodes a list of differences, each added to the previous coefficient modulo 256, starting from
// 8. Once suivant is 0 no more bits are read and the last value fills the rest. A first delta of
// -8 gives 0 at once: defaut becomes 1 and the list holds only 8s.
void ListeDeCoefficients(LecteurBits& l, i32* liste, int taille, i32& defaut) {
  std::int64_t dernier = 8;
  std::int64_t suivant = 8;
  for (int j = 0; j < taille; ++j) {
    if (suivant != 0) {
      const std::int64_t delta = l.Se();
      // The second modulo is needed because delta comes from the stream and can be far below -256,
      // where the C++ remainder is negative.
      suivant = (((dernier + delta + 256) % 256) + 256) % 256;
      defaut = (j == 0 && suivant == 0) ? 1 : 0;
    }
    liste[j] = static_cast<i32>(suivant == 0 ? dernier : suivant);
    dernier = liste[j];
  }
}

bool Hrd(LecteurBits& l, ParametresHrd& h) {
  h.cpb_cnt_minus1 = S32(l.Ue());
  // Must come before the loop, which writes cpb_cnt_minus1 + 1 entries; 31 fills the tables
  // exactly.
  if (h.cpb_cnt_minus1 < 0 || h.cpb_cnt_minus1 >= kMaxCpb) return false;
  h.bit_rate_scale = S32(l.U(4));
  h.cpb_size_scale = S32(l.U(4));
  for (int i = 0; i <= h.cpb_cnt_minus1; ++i) {
    h.bit_rate_value_minus1[i] = S32(l.Ue());
    h.cpb_size_value_minus1[i] = S32(l.Ue());
    h.cbr_flag[i] = S32(l.U(1));
  }
  h.initial_cpb_removal_delay_length_minus1 = S32(l.U(5));
  h.cpb_removal_delay_length_minus1 = S32(l.U(5));
  h.dpb_output_delay_length_minus1 = S32(l.U(5));
  h.time_offset_length = S32(l.U(5));
  return true;
}

// Returns false only for an HRD count out of range. Running out of bits is not seen here and is
// left to the Depasse test in AnalyseUniteNal.
bool Vui(LecteurBits& l, ParametresVui& v) {
  v.aspect_ratio_info_present_flag = S32(l.U(1));
  if (v.aspect_ratio_info_present_flag) {
    v.aspect_ratio_idc = S32(l.U(8));
    if (v.aspect_ratio_idc == 255) {  // Extended_SAR
      v.sar_width = S32(l.U(16));
      v.sar_height = S32(l.U(16));
    }
  }
  v.overscan_info_present_flag = S32(l.U(1));
  if (v.overscan_info_present_flag) v.overscan_appropriate_flag = S32(l.U(1));
  v.video_signal_type_present_flag = S32(l.U(1));
  if (v.video_signal_type_present_flag) {
    v.video_format = S32(l.U(3));
    v.video_full_range_flag = S32(l.U(1));
    v.colour_description_present_flag = S32(l.U(1));
    if (v.colour_description_present_flag) {
      v.colour_primaries = S32(l.U(8));
      v.transfer_characteristics = S32(l.U(8));
      v.matrix_coefficients = S32(l.U(8));
    }
  }
  v.chroma_loc_info_present_flag = S32(l.U(1));
  if (v.chroma_loc_info_present_flag) {
    v.chroma_sample_loc_type_top_field = S32(l.Ue());
    v.chroma_sample_loc_type_bottom_field = S32(l.Ue());
  }
  v.timing_info_present_flag = S32(l.U(1));
  if (v.timing_info_present_flag) {
    // All 32 bits are kept, so a value of 2^31 or more is stored as negative and has to be cast
    // back to unsigned before use.
    v.num_units_in_tick = S32(l.U(32));
    v.time_scale = S32(l.U(32));
    v.fixed_frame_rate_flag = S32(l.U(1));
  }
  v.nal_hrd_parameters_present_flag = S32(l.U(1));
  if (v.nal_hrd_parameters_present_flag && !Hrd(l, v.nal_hrd)) return false;
  v.vcl_hrd_parameters_present_flag = S32(l.U(1));
  if (v.vcl_hrd_parameters_present_flag && !Hrd(l, v.vcl_hrd)) return false;
  // This flag is shared by the two HRD blocks: it is read once if either is present, and not at
  // all otherwise.
  if (v.nal_hrd_parameters_present_flag || v.vcl_hrd_parameters_present_flag)
    v.low_delay_hrd_flag = S32(l.U(1));
  v.pic_struct_present_flag = S32(l.U(1));
  v.bitstream_restriction_flag = S32(l.U(1));
  if (v.bitstream_restriction_flag) {
    v.motion_vectors_over_pic_boundaries_flag = S32(l.U(1));
    v.max_bytes_per_pic_denom = S32(l.Ue());
    v.max_bits_per_mb_denom = S32(l.Ue());
    v.log2_max_mv_length_horizontal = S32(l.Ue());
    v.log2_max_mv_length_vertical = S32(l.Ue());
    v.num_reorder_frames = S32(l.Ue());
    v.max_dec_frame_buffering = S32(l.Ue());
  }
  return true;
}

bool Sps(EtatH264& e, LecteurBits& l) {
  ParametresSequenceH264 lu{};
  lu.profile_idc = S32(l.U(8));
  // Six flags and two reserved bits fill exactly one byte, so level_idc starts on a byte boundary.
  for (i32& f : lu.constraint_set_flags) f = S32(l.U(1));
  lu.reserved_zero_2bits = S32(l.U(2));
  lu.level_idc = S32(l.U(8));
  lu.seq_parameter_set_id = S32(l.Ue());
  if (lu.seq_parameter_set_id < 0 || lu.seq_parameter_set_id >= kNbSps) return false;
  const i32 p = lu.profile_idc;
  if (p == 100 || p == 110 || p == 122 || p == 144) {
    lu.chroma_format_idc = S32(l.Ue());
    if (lu.chroma_format_idc == 3) lu.separate_colour_plane_flag = S32(l.U(1));
    lu.bit_depth_luma_minus8 = S32(l.Ue());
    lu.bit_depth_chroma_minus8 = S32(l.Ue());
    lu.qpprime_y_zero_transform_bypass_flag = S32(l.U(1));
    lu.seq_scaling_matrix_present_flag = S32(l.U(1));
    if (lu.seq_scaling_matrix_present_flag) {
      for (int i = 0; i < 8; ++i) {
        lu.seq_scaling_list_present_flag[i] = S32(l.U(1));
        // An absent list costs only its flag bit, and its entries stay 0.
        if (!lu.seq_scaling_list_present_flag[i]) continue;
        if (i < 6)
          ListeDeCoefficients(l, lu.ScalingList4x4[i], 16, lu.UseDefaultScalingMatrix4x4Flag[i]);
        else
          ListeDeCoefficients(l, lu.ScalingList8x8[i - 6], 64,
                              lu.UseDefaultScalingMatrix8x8Flag[i - 6]);
      }
    }
  }
  lu.log2_max_frame_num_minus4 = S32(l.Ue());
  lu.pic_order_cnt_type = S32(l.Ue());
  if (lu.pic_order_cnt_type == 0) {
    lu.log2_max_pic_order_cnt_lsb_minus4 = S32(l.Ue());
  } else if (lu.pic_order_cnt_type == 1) {
    lu.delta_pic_order_always_zero_flag = S32(l.U(1));
    lu.offset_for_non_ref_pic = l.Se();
    lu.offset_for_top_to_bottom_field = l.Se();
    lu.num_ref_frames_in_pic_order_cnt_cycle = S32(l.Ue());
    // The count bounds the writes to offset_for_ref_frame, so it is tested first; 256 is allowed
    // and fills the table.
    if (lu.num_ref_frames_in_pic_order_cnt_cycle < 0 ||
        lu.num_ref_frames_in_pic_order_cnt_cycle > kMaxOffsetsRefFrame)
      return false;
    for (int i = 0; i < lu.num_ref_frames_in_pic_order_cnt_cycle; ++i)
      lu.offset_for_ref_frame[i] = l.Se();
  }
  lu.num_ref_frames = S32(l.Ue());
  lu.gaps_in_frame_num_value_allowed_flag = S32(l.U(1));
  lu.pic_width_in_mbs_minus1 = S32(l.Ue());
  lu.pic_height_in_map_units_minus1 = S32(l.Ue());
  lu.frame_mbs_only_flag = S32(l.U(1));
  if (!lu.frame_mbs_only_flag) lu.mb_adaptive_frame_field_flag = S32(l.U(1));
  lu.direct_8x8_inference_flag = S32(l.U(1));
  lu.frame_cropping_flag = S32(l.U(1));
  if (lu.frame_cropping_flag) {
    lu.frame_crop_left_offset = S32(l.Ue());
    lu.frame_crop_right_offset = S32(l.Ue());
    lu.frame_crop_top_offset = S32(l.Ue());
    lu.frame_crop_bottom_offset = S32(l.Ue());
  }
  lu.vui_parameters_present_flag = S32(l.U(1));
  if (lu.vui_parameters_present_flag && !Vui(l, lu.vui)) return false;
  // The set is built in a local and copied only once the range checks have passed, so a rejected
  // set leaves the stored one as it was.
  e.sps[lu.seq_parameter_set_id] = lu;
  // EtatH264DuFil clears only entries marked here, so each write to e.sps needs its bit.
  e.sps_ecrits |= 1u << lu.seq_parameter_set_id;
  e.sps_courant = lu.seq_parameter_set_id;
  return true;
}

bool Pps(EtatH264& e, LecteurBits& l) {
  ParametresImageH264 lu{};
  lu.pic_parameter_set_id = S32(l.Ue());
  if (lu.pic_parameter_set_id < 0 || lu.pic_parameter_set_id >= kNbPps) return false;
  lu.seq_parameter_set_id = S32(l.Ue());
  // Tranche uses this stored id to index e.sps without testing it again, so an id out of range
  // must not get past this point.
  if (lu.seq_parameter_set_id < 0 || lu.seq_parameter_set_id >= kNbSps) return false;
  lu.entropy_coding_mode_flag = S32(l.U(1));
  lu.pic_order_present_flag = S32(l.U(1));
  lu.num_slice_groups_minus1 = S32(l.Ue());
  if (lu.num_slice_groups_minus1 < 0 || lu.num_slice_groups_minus1 >= kMaxGroupesTranches)
    return false;
  if (lu.num_slice_groups_minus1 > 0) {
    lu.slice_group_map_type = S32(l.Ue());
    const i32 t = lu.slice_group_map_type;
    if (t == 0) {
      for (int i = 0; i <= lu.num_slice_groups_minus1; ++i) lu.run_length_minus1[i] = S32(l.Ue());
    } else if (t == 2) {
      // One rectangle fewer than there are groups: with 3 groups, num_slice_groups_minus1 is 2 and
      // two pairs are read.
      for (int i = 0; i < lu.num_slice_groups_minus1; ++i) {
        lu.top_left[i] = S32(l.Ue());
        lu.bottom_right[i] = S32(l.Ue());
      }
    } else if (t == 3 || t == 4 || t == 5) {
      lu.slice_group_change_direction_flag = S32(l.U(1));
      lu.slice_group_change_rate_minus1 = S32(l.Ue());
    } else if (t == 6) {
      lu.pic_size_in_map_units_minus1 = S32(l.Ue());
      // With 3 slice groups each id takes 2 bits, as 2^1 is below 3 and 2^2 is not.
      const int largeur = BitsPour(static_cast<std::uint64_t>(lu.num_slice_groups_minus1) + 1);
      // The count comes from the stream: keep the first ids, read the others only while
      // bits remain (each id is at least one bit wide here).
      const std::int64_t nb =
          static_cast<std::int64_t>(static_cast<std::uint32_t>(lu.pic_size_in_map_units_minus1)) +
          1;
      for (std::int64_t i = 0; i < nb && !l.Depasse(); ++i) {
        const i32 id = S32(l.U(largeur));
        if (i < kMaxIdGroupeTranche) lu.slice_group_id[i] = id;
      }
    }
  }
  lu.num_ref_idx_l0_active_minus1 = S32(l.Ue());
  lu.num_ref_idx_l1_active_minus1 = S32(l.Ue());
  lu.weighted_pred_flag = S32(l.U(1));
  lu.weighted_bipred_idc = S32(l.U(2));
  lu.pic_init_qp_minus26 = l.Se();
  lu.pic_init_qs_minus26 = l.Se();
  lu.chroma_qp_index_offset = l.Se();
  lu.deblocking_filter_control_present_flag = S32(l.U(1));
  lu.constrained_intra_pred_flag = S32(l.U(1));
  lu.redundant_pic_cnt_present_flag = S32(l.U(1));
  if (l.PlusDeDonnees()) {
    lu.transform_8x8_mode_flag = S32(l.U(1));
    lu.pic_scaling_matrix_present_flag = S32(l.U(1));
    if (lu.pic_scaling_matrix_present_flag) {
      // Six 4x4 lists, plus two 8x8 lists when the 8x8 transform is on, so i stays below 8, the
      // size of the flag table.
      for (int i = 0; i < 6 + 2 * lu.transform_8x8_mode_flag; ++i) {
        lu.pic_scaling_list_present_flag[i] = S32(l.U(1));
        if (!lu.pic_scaling_list_present_flag[i]) continue;
        if (i < 6)
          ListeDeCoefficients(l, lu.ScalingList4x4[i], 16, lu.UseDefaultScalingMatrix4x4Flag[i]);
        else
          ListeDeCoefficients(l, lu.ScalingList8x8[i - 6], 64,
                              lu.UseDefaultScalingMatrix8x8Flag[i - 6]);
      }
    }
    lu.second_chroma_qp_index_offset = l.Se();
  }
  e.pps[lu.pic_parameter_set_id] = lu;
  e.pps_ecrits[lu.pic_parameter_set_id / 32] |= 1u << (lu.pic_parameter_set_id % 32);
  e.pps_courant = lu.pic_parameter_set_id;
  return true;
}

// Slice types (slice_type modulo 5).
constexpr int kP = 0, kB = 1, kI = 2, kSP = 3, kSI = 4;

// Reads (idc, operand) pairs for one list: idc 0 and 1 carry a picture number difference, 2 a
// long-term number. The closing 3 is stored and counted in nb_reordonnancements too.
void Reordonnancement(LecteurBits& l, EnteteTrancheH264& t, int liste) {
  t.ref_pic_list_reordering_flag[liste] = S32(l.U(1));
  if (!t.ref_pic_list_reordering_flag[liste]) return;
  int n = 0;
  // Ends on idc 3; the stream decides how long, so it also ends when the bits run out.
  while (!l.Depasse()) {
    const i32 idc = S32(l.Ue());
    i32 diff = 0, lt = 0;
    if (idc == 0 || idc == 1)
      diff = S32(l.Ue());
    else if (idc == 2)
      lt = S32(l.Ue());
    // Entries beyond the table are still parsed, since skipping them would put every later field
    // of the header at the wrong bit.
    if (n < kMaxReordonnancement) {
      t.reordering_of_pic_nums_idc[liste][n] = idc;
      t.abs_diff_pic_num_minus1[liste][n] = diff;
      t.long_term_pic_num[liste][n] = lt;
      t.nb_reordonnancements[liste] = n + 1;
    }
    ++n;
    if (idc == 3) break;
  }
}

// Depends on the reference counts already in t, so Tranche must settle the override first. List 1
// is read for B slices only. Where a flag is 0 the weight and offset are stored as 0, so the flag
// has to be consulted before the weight.
void TablePoids(LecteurBits& l, EnteteTrancheH264& t, const ParametresSequenceH264& sps, int type) {
  t.luma_log2_weight_denom = S32(l.Ue());
  const bool chroma = sps.chroma_format_idc != 0;
  if (chroma) t.chroma_log2_weight_denom = S32(l.Ue());
  for (int liste = 0; liste < (type == kB ? 2 : 1); ++liste) {
    const std::int64_t nb =
        std::int64_t{liste == 0 ? t.num_ref_idx_l0_active_minus1 : t.num_ref_idx_l1_active_minus1} +
        1;
    // Each turn reads at least the luma flag, so a huge count ends as soon as the bits run out.
    for (std::int64_t i = 0; i < nb && !l.Depasse(); ++i) {
      const bool garde = i < kMaxRefPoids;
      const i32 fl = S32(l.U(1));
      i32 w = 0, o = 0;
      if (fl) {
        w = l.Se();
        o = l.Se();
      }
      if (garde) {
        t.luma_weight_flag[liste][i] = fl;
        t.luma_weight[liste][i] = w;
        t.luma_offset[liste][i] = o;
      }
      if (chroma) {
        const i32 fc = S32(l.U(1));
        if (garde) t.chroma_weight_flag[liste][i] = fc;
        if (fc) {
          for (int j = 0; j < 2; ++j) {
            const i32 cw = l.Se();
            const i32 co = l.Se();
            if (garde) {
              t.chroma_weight[liste][i][j] = cw;
              t.chroma_offset[liste][i][j] = co;
            }
          }
        }
      }
    }
  }
}

// An IDR unit carries two flags and nothing else. Otherwise operations follow until op 0, each
// with its own operands: op 3 has two, a picture difference and then a frame index, in that order.
// The closing 0 is stored as well.
void MarquageReferences(LecteurBits& l, EnteteTrancheH264& t, bool idr) {
  if (idr) {
    t.no_output_of_prior_pics_flag = S32(l.U(1));
    t.long_term_reference_flag = S32(l.U(1));
    return;
  }
  t.adaptive_ref_pic_marking_mode_flag = S32(l.U(1));
  if (!t.adaptive_ref_pic_marking_mode_flag) return;
  int n = 0;
  while (!l.Depasse()) {
    const i32 op = S32(l.Ue());
    i32 diff = 0, ltn = 0, ltf = 0, maxlt = 0;
    if (op == 1 || op == 3) diff = S32(l.Ue());
    if (op == 2) ltn = S32(l.Ue());
    if (op == 3 || op == 6) ltf = S32(l.Ue());
    if (op == 4) maxlt = S32(l.Ue());
    if (n < kMaxOperationsMarquage) {
      t.memory_management_control_operation[n] = op;
      t.difference_of_pic_nums_minus1[n] = diff;
      t.long_term_pic_num_marquage[n] = ltn;
      t.long_term_frame_idx[n] = ltf;
      t.max_long_term_frame_idx_plus1[n] = maxlt;
      t.nb_operations_marquage = n + 1;
    }
    ++n;
    if (op == 0) break;
  }
}

// Result: 0, or -2 (slice type out of range, or an id beyond the tables).
int Tranche(EtatH264& e, LecteurBits& l) {
  EnteteTrancheH264& t = e.tranche;
  // Clears what an earlier slice left, because many fields below are read only under a condition.
  t = EnteteTrancheH264{};
  const bool idr = e.nal.nal_unit_type == 5;
  t.first_mb_in_slice = S32(l.Ue());
  t.slice_type = S32(l.Ue());
  if (t.slice_type < 0 || t.slice_type > 9) return -2;
  const int type = t.slice_type % 5;
  t.pic_parameter_set_id = S32(l.Ue());
  if (t.pic_parameter_set_id < 0 || t.pic_parameter_set_id >= kNbPps) return -2;
  // A PPS that was not parsed into this state is all zeros and so leads to SPS entry 0.
  const ParametresImageH264& pps = e.pps[t.pic_parameter_set_id];
  const ParametresSequenceH264& sps = e.sps[pps.seq_parameter_set_id];

  if (sps.separate_colour_plane_flag) t.colour_plane_id = S32(l.U(2));
  // With a zeroed SPS this is 0 + 4 = 4 bits, field_pic_flag is then read because
  // frame_mbs_only_flag is 0, and pic_order_cnt_lsb takes 4 bits too.
  t.frame_num = S32(l.U(Largeur(sps.log2_max_frame_num_minus4, 4)));
  if (!sps.frame_mbs_only_flag) {
    t.field_pic_flag = S32(l.U(1));
    if (t.field_pic_flag) t.bottom_field_flag = S32(l.U(1));
  }
  if (idr) t.idr_pic_id = S32(l.Ue());
  if (sps.pic_order_cnt_type == 0) {
    t.pic_order_cnt_lsb = S32(l.U(Largeur(sps.log2_max_pic_order_cnt_lsb_minus4, 4)));
    if (pps.pic_order_present_flag && !t.field_pic_flag) t.delta_pic_order_cnt_bottom = l.Se();
  }
  if (sps.pic_order_cnt_type == 1 && !sps.delta_pic_order_always_zero_flag) {
    t.delta_pic_order_cnt[0] = l.Se();
    if (pps.pic_order_present_flag && !t.field_pic_flag) t.delta_pic_order_cnt[1] = l.Se();
  }
  if (pps.redundant_pic_cnt_present_flag) t.redundant_pic_cnt = S32(l.Ue());
  if (type == kB) t.direct_spatial_mv_pred_flag = S32(l.U(1));
  // The PPS counts are the defaults and must be set before the override, as TablePoids loops on
  // whichever values remain.
  t.num_ref_idx_l0_active_minus1 = pps.num_ref_idx_l0_active_minus1;
  t.num_ref_idx_l1_active_minus1 = pps.num_ref_idx_l1_active_minus1;
  if (type == kP || type == kSP || type == kB) {
    t.num_ref_idx_active_override_flag = S32(l.U(1));
    if (t.num_ref_idx_active_override_flag) {
      t.num_ref_idx_l0_active_minus1 = S32(l.Ue());
      if (type == kB) t.num_ref_idx_l1_active_minus1 = S32(l.Ue());
    }
  }
  // ref_pic_list_reordering
  if (type != kI && type != kSI) Reordonnancement(l, t, 0);
  if (type == kB) Reordonnancement(l, t, 1);
  if ((pps.weighted_pred_flag && (type == kP || type == kSP)) ||
      (pps.weighted_bipred_idc == 1 && type == kB))
    TablePoids(l, t, sps, type);
  // Uses nal_ref_idc from the unit header, so AnalyseUniteNal has to fill e.nal before calling
  // this function.
  if (e.nal.nal_ref_idc != 0) MarquageReferences(l, t, idr);
  if (pps.entropy_coding_mode_flag && type != kI && type != kSI) t.cabac_init_idc = S32(l.Ue());
  t.slice_qp_delta = l.Se();
  if (type == kSP || type == kSI) {
    if (type == kSP) t.sp_for_switch_flag = S32(l.U(1));
    t.slice_qs_delta = l.Se();
  }
  if (pps.deblocking_filter_control_present_flag) {
    t.disable_deblocking_filter_idc = S32(l.Ue());
    if (t.disable_deblocking_filter_idc != 1) {
      t.slice_alpha_c0_offset_div2 = l.Se();
      t.slice_beta_offset_div2 = l.Se();
    }
  }
  if (pps.num_slice_groups_minus1 > 0 && pps.slice_group_map_type >= 3 &&
      pps.slice_group_map_type <= 5) {
    // The width of the last field is the smallest n with 2^n * taux >= taille + taux, which avoids
    // a division. For 99 map units and a rate of 10, 8 * 10 is below 109 and 16 * 10 is not, so n
    // is 4.
    const std::uint64_t taille =
        (std::uint64_t{static_cast<std::uint32_t>(sps.pic_width_in_mbs_minus1)} + 1) *
        (std::uint64_t{static_cast<std::uint32_t>(sps.pic_height_in_map_units_minus1)} + 1);
    const std::uint64_t taux =
        std::uint64_t{static_cast<std::uint32_t>(pps.slice_group_change_rate_minus1)} + 1;
    // Ceil(Log2(PicSizeInMapUnits / SliceGroupChangeRate + 1)), in exact arithmetic.
    int n = 0;
    while (n < 64 && (std::uint64_t{1} << n) * taux < taille + taux) ++n;
    t.slice_group_change_cycle = S32(l.U(n));  // wider than 32 bits: invalid read
  }
  return 0;
}

// Walks the messages one after the other, recording type and size but not the payload. At least
// one message is read, so an empty unit overruns and is rejected by the caller.
void Sei(EtatH264& e, LecteurBits& l) {
  e.nb_sei = 0;
  do {
    std::int64_t type = 0, taille = 0;
    std::uint32_t b = l.U(8);
    // Each FF byte adds 255 and the first other byte ends the number: FF 05 gives 260. The size
    // below is coded the same way.
    while (b == 0xFF && !l.Depasse()) {
      type += 255;
      b = l.U(8);
    }
    type += b;
    b = l.U(8);
    while (b == 0xFF && !l.Depasse()) {
      taille += 255;
      b = l.U(8);
    }
    taille += b;
    // Payload bytes are read and discarded; they cannot be more than the bytes left.
    for (std::int64_t i = 0; i < taille && !l.Depasse(); ++i) l.U(8);
    if (e.nb_sei < kMaxSei) {
      e.sei[e.nb_sei].payloadType = static_cast<i32>(type);
      e.sei[e.nb_sei].payloadSize = static_cast<i32>(taille);
    }
    // Counts messages beyond the table too, so nb_sei can exceed kMaxSei and must be capped before
    // it is used to index sei.
    if (e.nb_sei < INT32_MAX) ++e.nb_sei;
  } while (!l.Depasse() && l.PlusDeDonnees());
  // rbsp_trailing_bits: read when present, with no effect on the result.
  if (!l.Depasse() && !l.Fin()) {
    l.U(1);
    while (!l.Aligne() && !l.Fin()) l.U(1);
  }
}

}  // namespace

int AnalyseUniteNal(EtatH264* etat, const std::uint8_t* nal, int taille) {
  if (etat == nullptr || nal == nullptr || taille < 1) return -1;
  // The header is stored before the conversion, so etat->nal is filled even when the result is -1.
  // A first byte of 65 hex gives nal_ref_idc 3 and type 5.
  etat->nal.forbidden_zero_bit = (nal[0] >> 7) & 1;
  etat->nal.nal_ref_idc = (nal[0] >> 5) & 3;
  etat->nal.nal_unit_type = nal[0] & 0x1F;

  std::vector<std::uint8_t> rbsp;
  int consommes = 0;
  // Runs for all types, so a unit whose type is not parsed still gives -1 when its bytes break the
  // rules.
  if (ConvertitEnRbsp(nal, taille, rbsp, consommes) < 0) return -1;
  // The reader only points into rbsp, so the vector must stay alive and unchanged until parsing
  // ends.
  LecteurBits l(rbsp.data(), static_cast<std::int64_t>(rbsp.size()));

  bool correct = true;
  switch (etat->nal.nal_unit_type) {
    case 1:
    case 5:
    case 19:
      if (Tranche(*etat, l) < 0) return -2;
      break;
    case 6:
      Sei(*etat, l);
      break;
    case 7:
      correct = Sps(*etat, l);
      break;
    case 8:
      correct = Pps(*etat, l);
      break;
    case 9:
      etat->primary_pic_type = S32(l.U(3));
      break;
    case 10:
    case 11:
      break;
    default:
      return 0;
  }
  // The single place where an overrun of any parser becomes an error. By then the parsed values
  // may already be in etat, so they should be used only when the result is not negative.
  if (!correct || l.Depasse()) return -2;
  return consommes;
}
