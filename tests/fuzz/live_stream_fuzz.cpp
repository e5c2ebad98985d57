// A live block through what a stream thread does with it: cut into frames by
// the frame index, each frame decoded (our parameter sets on size changes,
// the deinterlace of large pictures) and the picture scaled into a pane and
// into the one-channel view.

#include "media/BgraScaler.h"
#include "media/CMPEG4FileIdx.h"
#include "tests/fuzz/FuzzSupport.h"
#include "viewer/live/LiveDecoder.h"

#include <vector>

using dvr::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One decoder for the process, as a stream thread keeps one for its life.
    static dvr::LiveDecoder decoder;
    static const bool opened = decoder.open();
    require(opened, "the decoder opens");
    static dvr::BgraScaler scaler;

    CMPEG4FileIdx index;
    index.BuildFromBuffer(data, size);
    struct Pane {
        int width;
        int height;
    };
    static const Pane panes[] = {{189, 141}, {766, 574}};
    for (const FrameIndexEntry& e : index.GetEntries()) {
        const RecordedFrameHeader header = RecordedFrameHeader::parse(data + e.offset);
        const std::span<const uint8_t> payload(data + e.offset + RecordedFrameHeader::SIZE,
                                               e.length);
        if (decoder.Decode(header.width, header.height, payload) != dvr::LiveDecodeResult::Picture)
            continue;
        const dvr::LivePicture& p = decoder.picture();
        require(p.width >= 16 && p.height >= 16 && p.width <= 1920 && p.height <= 1088,
                "pictures have a size the panes take");
        for (const Pane& pane : panes) {
            std::vector<uint8_t> bgra(static_cast<std::size_t>(pane.width) * pane.height * 4);
            scaler.ScaleYuv420(p.planes, p.strides, p.width, p.height, bgra.data(), pane.width * 4,
                               pane.width, pane.height);
        }
    }
    return 0;
}
