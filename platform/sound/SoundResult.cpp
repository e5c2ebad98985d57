/*
 * Maps each result code to a string literal, which the caller must not free.
 */
#include "platform/sound/SoundResult.h"

namespace dvr::sound {

const char* toString(SoundResult result)
{
    switch (result) {
    case SoundResult::ok:
        return "ok";
    case SoundResult::stopped:
        return "stopped";
    case SoundResult::noDevice:
        return "no device";
    case SoundResult::badFormat:
        return "format refused";
    case SoundResult::ioError:
        return "input/output error";
    case SoundResult::notOpen:
        return "not open";
    case SoundResult::badWave:
        return "bad WAVE data";
    }
    // Reached only by a number cast to the enum that matches no enumerator.
    return "unknown";
}

} // namespace dvr::sound
