/*
 * Maps control ids to commands and digits by table, and decides whether a button yields a command.
 * Both button paths check the code first and then the connection and the user's right, and they
 * return the command in a PtzOutcome instead of sending it. PresetEntry keeps the typed text and
 * its number in step by normalising after each digit; a preset command uses up the number and
 * resets it.
 */
#include "viewer/live/PtzKeys.h"

#include "viewer/protocol/ClientCommands.h"

#include <array>
#include <utility>

namespace dvr {

namespace {

constexpr std::array<std::pair<int, CommandCode>, 12> kPtzButtons{{
    {1083, CMD_PTZ_UP_LEFT},
    {1084, CMD_PTZ_UP},
    {1085, CMD_PTZ_UP_RIGHT},
    {1086, CMD_PTZ_LEFT},
    {1087, CMD_PTZ_RIGHT},
    {1088, CMD_PTZ_DOWN_LEFT},
    {1089, CMD_PTZ_DOWN},
    {1090, CMD_PTZ_DOWN_RIGHT},
    {1091, CMD_PTZ_ZOOM_MINUS},
    {1092, CMD_PTZ_ZOOM_PLUS},
    {1093, CMD_PTZ_FOCUS_MINUS},
    {1094, CMD_PTZ_FOCUS_PLUS},
}};

constexpr std::array<std::pair<int, CommandCode>, 3> kPresetButtons{{
    {1233, CMD_PRESET_SET},
    {1234, CMD_PRESET_CLEAR},
    {1235, CMD_PRESET_GOTO},
}};

constexpr std::array<std::pair<int, char>, 10> kDigitButtons{{
    {1236, '1'},
    {1223, '2'},
    {1224, '3'},
    {1225, '4'},
    {1226, '5'},
    {1227, '6'},
    {1229, '7'},
    {1230, '8'},
    {1231, '9'},
    {1232, '0'},
}};

// Linear search; the result type follows the table's second member, so one template serves both
// commands and digits.
template <typename Table>
auto lookUp(const Table& table, int controlId) -> std::optional<typename Table::value_type::second_type>
{
    for (const auto& [id, value] : table) {
        if (id == controlId)
            return value;
    }
    return std::nullopt;
}

// Whether a PTZ or preset command may go out; `out` says why not.
bool allowed(const PtzContext& context, PtzOutcome& out)
{
    // Refused without a message; the message box is for a connected user who is neither admin nor
    // holds the PTZ right.
    if (!context.connected)
        return false;
    if (!context.isAdmin && !context.ptzRight) {
        out.messageBox = kUserNotAuthorized;
        return false;
    }
    return true;
}

bool isPtzCommand(CommandCode code)
{
    // A range test that depends on the numeric order of CommandCode: a code outside these two ends
    // makes OnPtzButton return an empty outcome.
    return code >= CMD_PTZ_UP && code <= CMD_PTZ_FOCUS_MINUS;
}

bool isPresetCommand(CommandCode code)
{
    return code == CMD_PRESET_SET || code == CMD_PRESET_CLEAR || code == CMD_PRESET_GOTO;
}

} // namespace

std::optional<CommandCode> ptzCommandForControl(int controlId)
{
    return lookUp(kPtzButtons, controlId);
}

std::optional<CommandCode> presetCommandForControl(int controlId)
{
    return lookUp(kPresetButtons, controlId);
}

std::optional<char> presetDigitForControl(int controlId)
{
    return lookUp(kDigitButtons, controlId);
}

PtzOutcome OnPtzButton(CommandCode code, const PtzContext& context)
{
    PtzOutcome out;
    if (isPtzCommand(code) && allowed(context, out))
        out.command = channelCommand(code, context.currentChannel - 1);
    return out;
}

void PresetEntry::OnPresetDigit(char digit)
{
    if (digit < '0' || digit > '9')
        return;
    m_presetText += digit;
    DrawPresetNumber();
}

void PresetEntry::DrawPresetNumber()
{
    // Drops the oldest digit: "123" and then 4 becomes "234", value 234. Running after each digit
    // keeps the text from growing past four characters.
    if (m_presetText.size() == 4)
        m_presetText.erase(0, 1);
    int value = 0;
    for (const char c : m_presetText) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
    }
    m_presetNumber = value;
    // Typing 2, 5, 6 gives 256, so number and text fall back to 0, whereas 2, 5, 5 stays 255.
    if (value > 255) {
        m_presetNumber = 0;
        m_presetText.assign(1, '0');
    } else if (value == 0) {
        m_presetText.assign(1, '0');
    }
}

PtzOutcome PresetEntry::OnPresetButton(CommandCode code, const PtzContext& context)
{
    PtzOutcome out;
    // Set before the checks, so even a refused button restarts the timer, provided a logout time
    // is configured.
    out.restartInactivityTimer = context.logoutTime > 0;
    if (!isPresetCommand(code) || !allowed(context, out))
        return out;
    // Built before the reset below, which would otherwise send preset 0. A refused button has
    // returned already and keeps the typed number.
    out.command = presetCommand(code, context.currentChannel - 1, m_presetNumber);
    m_presetNumber = 0;
    m_presetText.assign(1, '0');
    DrawPresetNumber();
    return out;
}

} // namespace dvr
