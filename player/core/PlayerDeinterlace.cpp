#include "player/core/PlayerDeinterlace.h"

// The comb deinterlacer joins the media library on its own branch; until then
// the player plays pictures as decoded.
#if __has_include("media/CombDeinterlacer.h")
#include "media/CombDeinterlacer.h"
#define DVR_HAVE_COMB_DEINTERLACER 1
#endif

namespace dvr::player {

void InitPlayerDeinterlace()
{
#ifdef DVR_HAVE_COMB_DEINTERLACER
    InitDeinterlace(0, 1, 73);
#endif
}

DeinterlaceFunction DefaultPlayerDeinterlace()
{
#ifdef DVR_HAVE_COMB_DEINTERLACER
    return &Deinterlace;
#else
    return nullptr;
#endif
}

} // namespace dvr::player
