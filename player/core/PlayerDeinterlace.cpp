/*
 * Hands the player the media library's comb filter, initialised with fixed parameters.
 */
#include "player/core/PlayerDeinterlace.h"

#include "media/CombDeinterlacer.h"

namespace dvr::player {

void InitPlayerDeinterlace()
{
    InitDeinterlace(0, 1, 73);
}

DeinterlaceFunction DefaultPlayerDeinterlace()
{
    return &Deinterlace;
}

} // namespace dvr::player
