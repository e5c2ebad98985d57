/*
 * Converts the recorder's status report to and from its 116-byte body. Decoding and encoding walk
 * the same list of rows, so the two directions cannot disagree on their order.
 */
#include "viewer/protocol/HealthReport.h"

#include "platform/bytes/Bytes.h"
#include "viewer/protocol/WireRecord.h"

#include <algorithm>

namespace {

// The rows follow the 32-byte version and the 4-byte connection count; five rows of 16 end at 36 +
// 80 = 116, the full body.
constexpr std::size_t kRowsAt = 36;
constexpr std::size_t kRowSize = 16;

// The order here is the wire order. The pointers refer into r, and come out const when encode
// passes a const report.
template <typename Report>
auto rows(Report& r)
{
    return std::array{&r.cameraStatus, &r.diskRecording, &r.cameraRecording, &r.motion,
                      &r.alarmIn};
}

} // namespace

HealthReport HealthReport::decode(std::span<const uint8_t, kSize> bytes)
{
    HealthReport r;
    std::copy_n(bytes.begin(), r.version.size(), dvr::fieldBytes(r.version).begin());
    r.networkConnections = dvr::getLE32s(bytes.data() + 32);
    std::size_t at = kRowsAt;
    for (auto* row : rows(r)) {
        std::copy_n(bytes.begin() + at, kRowSize, row->begin());
        at += kRowSize;
    }
    return r;
}

std::array<uint8_t, HealthReport::kSize> HealthReport::encode() const
{
    std::array<uint8_t, kSize> out{};
    const auto text = dvr::fieldBytes(version);
    std::copy(text.begin(), text.end(), out.begin());
    dvr::putLE32(out.data() + 32, static_cast<uint32_t>(networkConnections));
    std::size_t at = kRowsAt;
    for (const auto* row : rows(*this)) {
        std::copy(row->begin(), row->end(), out.begin() + at);
        at += kRowSize;
    }
    return out;
}

void HealthReport::update(std::span<const uint8_t> body)
{
    dvr::updateRecord(*this, body);
}
