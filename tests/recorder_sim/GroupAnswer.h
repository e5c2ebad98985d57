#pragma once
// A scripted answer of the simulated recorder to one set group, and the log
// entry of a group it answered (or left unanswered).

#include <cstdint>
#include <vector>

namespace dvr::sim {

struct GroupAnswer {
    enum class Kind {
        Applied, // RSP_GROUP_APPLIED; the settings are taken
        Failed,  // RSP_GROUP_FAILED naming `code`; nothing is taken
        Silent,  // no answer; nothing is taken
    };
    Kind kind = Kind::Applied;
    uint32_t code = 0; // Failed: the code named in the answer
};

struct AnsweredGroup {
    int connection = 0;
    std::vector<uint32_t> settings; // the codes of the group, in order
    GroupAnswer answer;
};

} // namespace dvr::sim
