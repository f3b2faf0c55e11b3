// Check of one H.264 NAL unit cut out of the live stream (Annex B byte stream, NAL unit and
// RBSP syntax, VUI and HRD syntax of ITU-T H.264).
//
// The live decoding thread hands whole coded pictures to the DirectX display path without
// decoding them; before that it parses the first NAL unit of each candidate so that a damaged
// stream is not fed to the graph. The parse starts from a fresh, all-zero state: parameter sets
// seen earlier in the stream are not used, so slice headers are read with zeroed SPS and PPS.
//
// The bytes come from the network: every read is bounded by the NAL unit, every loop whose
// count comes from the stream stops when the bits run out, and ids or counts beyond the
// tables reject the NAL unit instead of indexing past them.
#pragma once

#include <cstdint>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Bit reader over a byte range. Bits are read most significant first; a read at or past the
// end yields 0 bits and still advances, and the reader has overrun once its position is past
// the end.
struct LecteurBits {
  const std::uint8_t* debut = nullptr;
  std::int64_t octet = 0;   // current byte (may pass the end, never dereferenced there)
  std::int64_t taille = 0;  // end
  int bitsRestants = 8;     // bits left in the current byte (8 when aligned)
  bool invalide = false;    // a read asked for more than 32 bits

  LecteurBits() = default;
  LecteurBits(const std::uint8_t* donnees, std::int64_t longueur)
      : debut(donnees), taille(longueur < 0 ? 0 : longueur) {}

  bool Fin() const { return octet >= taille; }
  bool Depasse() const {
    return invalide || octet > taille || (octet == taille && bitsRestants != 8);
  }
  bool Aligne() const { return bitsRestants == 8; }

  std::uint32_t Bit();
  std::uint32_t U(int n);                // u(n), n from 0 to 32
  std::uint32_t Ue();                    // ue(v)
  std::int32_t Se();                     // se(v)
  std::uint32_t Prochains(int n) const;  // next n bits without reading them
  bool PlusDeDonnees() const;            // more_rbsp_data as this check reads it
};

// ---------------------------------------------------------------------------------------------
// Parsed syntax elements, each stored as a signed 32-bit value.
inline constexpr int kNbSps = 32;
inline constexpr int kNbPps = 256;
inline constexpr int kMaxOffsetsRefFrame = 256;
inline constexpr int kMaxCpb = 32;
inline constexpr int kMaxGroupesTranches = 8;
inline constexpr int kMaxIdGroupeTranche = 256;
inline constexpr int kMaxReordonnancement = 64;
inline constexpr int kMaxOperationsMarquage = 66;
inline constexpr int kMaxRefPoids = 32;
inline constexpr int kMaxSei = 64;

struct EnteteNalH264 {
  std::int32_t forbidden_zero_bit;
  std::int32_t nal_ref_idc;
  std::int32_t nal_unit_type;
};

struct ParametresHrd {
  std::int32_t cpb_cnt_minus1;
  std::int32_t bit_rate_scale;
  std::int32_t cpb_size_scale;
  std::int32_t bit_rate_value_minus1[kMaxCpb];
  std::int32_t cpb_size_value_minus1[kMaxCpb];
  std::int32_t cbr_flag[kMaxCpb];
  std::int32_t initial_cpb_removal_delay_length_minus1;
  std::int32_t cpb_removal_delay_length_minus1;
  std::int32_t dpb_output_delay_length_minus1;
  std::int32_t time_offset_length;
};

struct ParametresVui {
  std::int32_t aspect_ratio_info_present_flag;
  std::int32_t aspect_ratio_idc;
  std::int32_t sar_width;
  std::int32_t sar_height;
  std::int32_t overscan_info_present_flag;
  std::int32_t overscan_appropriate_flag;
  std::int32_t video_signal_type_present_flag;
  std::int32_t video_format;
  std::int32_t video_full_range_flag;
  std::int32_t colour_description_present_flag;
  std::int32_t colour_primaries;
  std::int32_t transfer_characteristics;
  std::int32_t matrix_coefficients;
  std::int32_t chroma_loc_info_present_flag;
  std::int32_t chroma_sample_loc_type_top_field;
  std::int32_t chroma_sample_loc_type_bottom_field;
  std::int32_t timing_info_present_flag;
  std::int32_t num_units_in_tick;
  std::int32_t time_scale;
  std::int32_t fixed_frame_rate_flag;
  std::int32_t nal_hrd_parameters_present_flag;
  ParametresHrd nal_hrd;
  std::int32_t vcl_hrd_parameters_present_flag;
  ParametresHrd vcl_hrd;
  std::int32_t low_delay_hrd_flag;
  std::int32_t pic_struct_present_flag;
  std::int32_t bitstream_restriction_flag;
  std::int32_t motion_vectors_over_pic_boundaries_flag;
  std::int32_t max_bytes_per_pic_denom;
  std::int32_t max_bits_per_mb_denom;
  std::int32_t log2_max_mv_length_horizontal;
  std::int32_t log2_max_mv_length_vertical;
  std::int32_t num_reorder_frames;
  std::int32_t max_dec_frame_buffering;
};

struct ParametresSequenceH264 {
  std::int32_t profile_idc;
  std::int32_t constraint_set_flags[6];
  std::int32_t reserved_zero_2bits;
  std::int32_t level_idc;
  std::int32_t seq_parameter_set_id;
  std::int32_t chroma_format_idc;
  std::int32_t separate_colour_plane_flag;
  std::int32_t bit_depth_luma_minus8;
  std::int32_t bit_depth_chroma_minus8;
  std::int32_t qpprime_y_zero_transform_bypass_flag;
  std::int32_t seq_scaling_matrix_present_flag;
  std::int32_t seq_scaling_list_present_flag[8];
  std::int32_t ScalingList4x4[6][16];
  std::int32_t UseDefaultScalingMatrix4x4Flag[6];
  std::int32_t ScalingList8x8[2][64];
  std::int32_t UseDefaultScalingMatrix8x8Flag[2];
  std::int32_t log2_max_frame_num_minus4;
  std::int32_t pic_order_cnt_type;
  std::int32_t log2_max_pic_order_cnt_lsb_minus4;
  std::int32_t delta_pic_order_always_zero_flag;
  std::int32_t offset_for_non_ref_pic;
  std::int32_t offset_for_top_to_bottom_field;
  std::int32_t num_ref_frames_in_pic_order_cnt_cycle;
  std::int32_t offset_for_ref_frame[kMaxOffsetsRefFrame];
  std::int32_t num_ref_frames;
  std::int32_t gaps_in_frame_num_value_allowed_flag;
  std::int32_t pic_width_in_mbs_minus1;
  std::int32_t pic_height_in_map_units_minus1;
  std::int32_t frame_mbs_only_flag;
  std::int32_t mb_adaptive_frame_field_flag;
  std::int32_t direct_8x8_inference_flag;
  std::int32_t frame_cropping_flag;
  std::int32_t frame_crop_left_offset;
  std::int32_t frame_crop_right_offset;
  std::int32_t frame_crop_top_offset;
  std::int32_t frame_crop_bottom_offset;
  std::int32_t vui_parameters_present_flag;
  ParametresVui vui;
};

struct ParametresImageH264 {
  std::int32_t pic_parameter_set_id;
  std::int32_t seq_parameter_set_id;
  std::int32_t entropy_coding_mode_flag;
  std::int32_t pic_order_present_flag;
  std::int32_t num_slice_groups_minus1;
  std::int32_t slice_group_map_type;
  std::int32_t run_length_minus1[kMaxGroupesTranches];
  std::int32_t top_left[kMaxGroupesTranches];
  std::int32_t bottom_right[kMaxGroupesTranches];
  std::int32_t slice_group_change_direction_flag;
  std::int32_t slice_group_change_rate_minus1;
  std::int32_t pic_size_in_map_units_minus1;
  std::int32_t slice_group_id[kMaxIdGroupeTranche];  // the first ones; the rest is read only
  std::int32_t num_ref_idx_l0_active_minus1;
  std::int32_t num_ref_idx_l1_active_minus1;
  std::int32_t weighted_pred_flag;
  std::int32_t weighted_bipred_idc;
  std::int32_t pic_init_qp_minus26;
  std::int32_t pic_init_qs_minus26;
  std::int32_t chroma_qp_index_offset;
  std::int32_t deblocking_filter_control_present_flag;
  std::int32_t constrained_intra_pred_flag;
  std::int32_t redundant_pic_cnt_present_flag;
  std::int32_t transform_8x8_mode_flag;
  std::int32_t pic_scaling_matrix_present_flag;
  std::int32_t pic_scaling_list_present_flag[8];
  std::int32_t ScalingList4x4[6][16];
  std::int32_t UseDefaultScalingMatrix4x4Flag[6];
  std::int32_t ScalingList8x8[2][64];
  std::int32_t UseDefaultScalingMatrix8x8Flag[2];
  std::int32_t second_chroma_qp_index_offset;
};

struct EnteteTrancheH264 {
  std::int32_t first_mb_in_slice;
  std::int32_t slice_type;
  std::int32_t pic_parameter_set_id;
  std::int32_t colour_plane_id;
  std::int32_t frame_num;
  std::int32_t field_pic_flag;
  std::int32_t bottom_field_flag;
  std::int32_t idr_pic_id;
  std::int32_t pic_order_cnt_lsb;
  std::int32_t delta_pic_order_cnt_bottom;
  std::int32_t delta_pic_order_cnt[2];
  std::int32_t redundant_pic_cnt;
  std::int32_t direct_spatial_mv_pred_flag;
  std::int32_t num_ref_idx_active_override_flag;
  std::int32_t num_ref_idx_l0_active_minus1;
  std::int32_t num_ref_idx_l1_active_minus1;
  // ref_pic_list_reordering (list 0 and 1); entries beyond the table are read, not kept.
  std::int32_t ref_pic_list_reordering_flag[2];
  std::int32_t nb_reordonnancements[2];
  std::int32_t reordering_of_pic_nums_idc[2][kMaxReordonnancement];
  std::int32_t abs_diff_pic_num_minus1[2][kMaxReordonnancement];
  std::int32_t long_term_pic_num[2][kMaxReordonnancement];
  // pred_weight_table
  std::int32_t luma_log2_weight_denom;
  std::int32_t chroma_log2_weight_denom;
  std::int32_t luma_weight_flag[2][kMaxRefPoids];
  std::int32_t luma_weight[2][kMaxRefPoids];
  std::int32_t luma_offset[2][kMaxRefPoids];
  std::int32_t chroma_weight_flag[2][kMaxRefPoids];
  std::int32_t chroma_weight[2][kMaxRefPoids][2];
  std::int32_t chroma_offset[2][kMaxRefPoids][2];
  // dec_ref_pic_marking
  std::int32_t no_output_of_prior_pics_flag;
  std::int32_t long_term_reference_flag;
  std::int32_t adaptive_ref_pic_marking_mode_flag;
  std::int32_t nb_operations_marquage;
  std::int32_t memory_management_control_operation[kMaxOperationsMarquage];
  std::int32_t difference_of_pic_nums_minus1[kMaxOperationsMarquage];
  std::int32_t long_term_pic_num_marquage[kMaxOperationsMarquage];
  std::int32_t long_term_frame_idx[kMaxOperationsMarquage];
  std::int32_t max_long_term_frame_idx_plus1[kMaxOperationsMarquage];
  // rest of the header
  std::int32_t cabac_init_idc;
  std::int32_t slice_qp_delta;
  std::int32_t sp_for_switch_flag;
  std::int32_t slice_qs_delta;
  std::int32_t disable_deblocking_filter_idc;
  std::int32_t slice_alpha_c0_offset_div2;
  std::int32_t slice_beta_offset_div2;
  std::int32_t slice_group_change_cycle;
};

struct MessageSeiH264 {
  std::int32_t payloadType;
  std::int32_t payloadSize;
};

// Parser state. Zeroed by NouvelEtatH264.
struct EtatH264 {
  EnteteNalH264 nal;
  ParametresSequenceH264 sps[kNbSps];  // indexed by seq_parameter_set_id
  ParametresImageH264 pps[kNbPps];     // indexed by pic_parameter_set_id
  std::int32_t sps_courant;            // id of the current SPS
  std::int32_t pps_courant;            // id of the current PPS
  EnteteTrancheH264 tranche;
  std::int32_t nb_sei;            // SEI messages of the last SEI NAL unit...
  MessageSeiH264 sei[kMaxSei];    // ...of which the first ones are kept
  std::int32_t primary_pic_type;  // access-unit delimiter
  // The parameter set entries written since the state was zeroed (bit i of word i / 32), so
  // that a state used again is zeroed again without touching the entries nobody wrote.
  std::uint32_t sps_ecrits;
  std::uint32_t pps_ecrits[kNbPps / 32];
};

// A zeroed parser state, or nullptr when memory is short; freed with LibereEtatH264.
EtatH264* NouvelEtatH264();
void LibereEtatH264(EtatH264* etat);
// The calling thread's own parser state, zeroed again at each call (nullptr when memory is
// short), for a look at one picture that ends before the next call. A state made and freed for
// every picture would be a memory mapping made and unmade each time, with its page faults,
// the state being larger than the allocator's mapping threshold; zeroing it whole would keep
// all its pages in memory in every thread. Only what was written since is zeroed again.
EtatH264* EtatH264DuFil();

// Result codes of ChercheUniteNal.
inline constexpr int kNalAbsente = 0;  // no start code before offset size - 4
inline constexpr int kNalDebutInvalide = -1;
inline constexpr int kNalSansFin = -2;  // no end before offset size - 3 (end := size)

// Finds the first NAL unit of the buffer: it starts right after the first 00 00 01 or
// 00 00 00 01 (debut) and ends at the first following 00 00 00 or 00 00 01 (fin). Result
// fin - debut, or one of the codes above. debut and fin are 0 unless set as said.
int ChercheUniteNal(const std::uint8_t* tampon, int taille, int& debut, int& fin);

// Turns the bytes after the NAL header into an RBSP (drops emulation-prevention bytes).
// Result: the RBSP size, with rbsp filled and consommes set to the NAL bytes used after the
// header; -1 when the bytes break the byte-stream rules or the output would exceed the
// input's size.
int ConvertitEnRbsp(const std::uint8_t* nal, int taille, std::vector<std::uint8_t>& rbsp,
                    int& consommes);

// Parses one NAL unit (header byte first, no start code). Result: the NAL bytes consumed by
// the RBSP conversion; 0 for a type that is not parsed; -1 when the conversion fails; -2 when
// a slice type is out of range, the parse runs past the end, or an id or count exceeds the
// tables.
int AnalyseUniteNal(EtatH264* etat, const std::uint8_t* nal, int taille);
