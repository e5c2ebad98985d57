#include "media/CH264StreamHeaderManager.h"

#include <bit>

namespace {

constexpr uint32_t kStartCode = 0x00000001;
constexpr uint32_t kSpsNalHeader = 0x67; // nal_ref_idc 3, type 7
constexpr uint32_t kPpsNalHeader = 0x68; // nal_ref_idc 3, type 8
constexpr uint32_t kProfileBaseline = 66;
constexpr uint32_t kLevel30 = 30;

} // namespace

CH264StreamHeaderManager::CH264StreamHeaderManager() : m_stream(std::make_unique<CH264BitStream>())
{
}

CH264StreamHeaderManager::~CH264StreamHeaderManager() = default;

bool CH264StreamHeaderManager::IsValidPictureSize(int width, int height)
{
    return width >= kMinPictureSize && width <= kMaxPictureWidth && height >= kMinPictureSize &&
           height <= kMaxPictureHeight;
}

bool CH264StreamHeaderManager::MakeHeader(int width, int height, uint8_t* destination,
                                          size_t capacity, size_t& length)
{
    length = 0;
    if (!IsValidPictureSize(width, height))
        return false;
    m_stream->Reset();
    if (!WriteSps(width, height) || !WritePps())
        return false;
    return m_stream->GetData(destination, capacity, length);
}

bool CH264StreamHeaderManager::WriteSps(int width, int height)
{
    if (!IsValidPictureSize(width, height))
        return false;
    CH264BitStream& s = *m_stream;
    bool ok = s.PutBits(32, kStartCode);
    ok = ok && s.PutBits(8, kSpsNalHeader);
    ok = ok && s.PutBits(8, kProfileBaseline);
    ok = ok && s.PutBits(1, 0) && s.PutBits(1, 0) && s.PutBits(1, 0) && s.PutBits(1, 0);
    ok = ok && s.PutBits(4, 0); // reserved_zero_4bits
    ok = ok && s.PutBits(8, kLevel30);
    ok = ok && WriteUe(0);      // seq_parameter_set_id
    ok = ok && WriteUe(5);      // log2_max_frame_num_minus4: 9-bit frame_num
    ok = ok && WriteUe(0);      // pic_order_cnt_type
    ok = ok && WriteUe(6);      // log2_max_pic_order_cnt_lsb_minus4: 10-bit lsb
    ok = ok && WriteUe(1);      // num_ref_frames
    ok = ok && s.PutBits(1, 0); // gaps_in_frame_num_value_allowed_flag
    ok = ok && WriteUe(static_cast<uint32_t>(width / 16 - 1));
    ok = ok && WriteUe(static_cast<uint32_t>(height / 16 - 1));
    ok = ok && s.PutBits(1, 1); // frame_mbs_only_flag
    ok = ok && s.PutBits(1, 1); // direct_8x8_inference_flag
    ok = ok && s.PutBits(1, 0); // frame_cropping_flag
    ok = ok && s.PutBits(1, 0); // vui_parameters_present_flag
    return ok && s.WriteTrailingBits();
}

bool CH264StreamHeaderManager::WritePps()
{
    CH264BitStream& s = *m_stream;
    bool ok = s.PutBits(32, kStartCode);
    ok = ok && s.PutBits(8, kPpsNalHeader);
    ok = ok && WriteUe(0);      // pic_parameter_set_id
    ok = ok && WriteUe(0);      // seq_parameter_set_id
    ok = ok && s.PutBits(1, 0); // entropy_coding_mode_flag: CAVLC
    ok = ok && s.PutBits(1, 0); // pic_order_present_flag
    ok = ok && WriteUe(0);      // num_slice_groups_minus1
    ok = ok && WriteUe(0);      // num_ref_idx_l0_active_minus1
    ok = ok && WriteUe(0);      // num_ref_idx_l1_active_minus1
    ok = ok && s.PutBits(1, 0); // weighted_pred_flag
    ok = ok && s.PutBits(2, 0); // weighted_bipred_idc
    ok = ok && WriteSe(0);      // pic_init_qp_minus26
    ok = ok && WriteSe(0);      // pic_init_qs_minus26
    ok = ok && WriteSe(2);      // chroma_qp_index_offset
    ok = ok && s.PutBits(1, 0); // deblocking_filter_control_present_flag
    ok = ok && s.PutBits(1, 1); // constrained_intra_pred_flag
    ok = ok && s.PutBits(1, 0); // redundant_pic_cnt_present_flag
    return ok && s.WriteTrailingBits();
}

bool CH264StreamHeaderManager::WriteUe(uint32_t value)
{
    // ue(v): k leading zero bits, then the k + 1 bits of v + 1, where k is the
    // position of the top bit of v + 1. Long codes go out as two puts.
    if (value == UINT32_MAX)
        return false; // its code would be 65 bits long
    const uint32_t code = value + 1;
    const int k = std::bit_width(code) - 1;
    return m_stream->AdvanceBits(k) && m_stream->PutBits(k + 1, code);
}

bool CH264StreamHeaderManager::WriteSe(int32_t value)
{
    // se(v): positive v maps to 2v - 1, zero and negative v to -2v.
    const int64_t v = value;
    const int64_t mapped = v > 0 ? 2 * v - 1 : -2 * v;
    if (mapped >= UINT32_MAX)
        return false;
    return WriteUe(static_cast<uint32_t>(mapped));
}
