/*
 * Builds the labels of a channel list, numbered from 1, so index 0 reads "CH 1".
 */
#include "viewer/setup/core/PageLists.h"

namespace dvr {

std::vector<std::string> channelListTexts(int channelCount)
{
    std::vector<std::string> texts;
    // Rounded up to a list size: 6 channels give 8 entries.
    const int size = channelListSize(channelCount);
    texts.reserve(static_cast<std::size_t>(size));
    for (int c = 1; c <= size; ++c)
        texts.push_back("CH " + std::to_string(c));
    return texts;
}

} // namespace dvr
