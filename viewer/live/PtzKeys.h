#pragma once
// The main window's pan/tilt/zoom keypad, the preset digits with their number
// display, and the preset buttons SET, CLEAR and GOTO: which command each
// button sends for the current channel, the preset number the digits compose
// (DrawPresetNumber's rule), and when a button sends nothing.
//
// Threads: the UI thread; no lock.

#include "viewer/protocol/CommandCode.h"
#include "viewer/protocol/Message.h"

#include <cstdint>
#include <optional>
#include <string>

namespace dvr {

inline constexpr const char* kUserNotAuthorized = "User is not authorized.";

// The command of a PTZ button (control 1083..1094), of a preset button (1233
// SET, 1234 CLEAR, 1235 GOTO) and the digit of a digit button (1236, 1223..1227,
// 1229..1232); nothing for other controls.
std::optional<CommandCode> ptzCommandForControl(int controlId);
std::optional<CommandCode> presetCommandForControl(int controlId);
std::optional<char> presetDigitForControl(int controlId);

struct PtzContext {
    bool connected = false;
    bool isAdmin = false;
    bool ptzRight = false;  // UserRights.ptzRight
    int currentChannel = 1; // 1..16
    int32_t logoutTime = 0; // inactivity time in ms; 0: none
};

struct PtzOutcome {
    std::optional<Message> command;      // sent on the control socket when set
    std::string messageBox;              // shown when not empty
    bool restartInactivityTimer = false; // restart timer 966 with the logout time
};

// A PTZ button: one command with the current channel's index, while connected
// and allowed. Holding the button does not repeat it.
PtzOutcome OnPtzButton(CommandCode code, const PtzContext& context);

// The preset number composed with the digit buttons.
class PresetEntry {
public:
    // A digit button: the digit is appended to the text, then DrawPresetNumber.
    void OnPresetDigit(char digit);
    // SET, CLEAR or GOTO: counts as activity (timer 966), then, while connected
    // and allowed, sends the command with {current channel index, preset number}
    // and resets the number to 0.
    PtzOutcome OnPresetButton(CommandCode code, const PtzContext& context);

    // Normalises the text: four characters are cut to their last three; the
    // number is the text's decimal value; above 255 it becomes 0 and the text
    // "0"; a value of 0 gives the text "0". The window then draws number() as
    // "%d" in the preset field.
    void DrawPresetNumber();

    const std::string& text() const { return m_presetText; }
    int number() const { return m_presetNumber; }

private:
    std::string m_presetText;
    int m_presetNumber = 0;
};

} // namespace dvr
