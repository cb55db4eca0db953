// tests/kit_fixture.h — the door kit opened on the fakes with the game's own texts and settings,
// for the link, input and status tests.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "doorkit/doorkit.h"
#include "doorkit/kitstate.h"
#include "doorkit/screen.h"
#include "tests/fakes/fakes.h"
#include "common/version.h"

namespace kitfixture {

// The caller's details go into their slots as text, numbers included, and are not checked here, so
// a test can pass odd values straight to the kit.
inline doorkit::DoorTexts GameTexts(const std::string& name, const std::string& speed, const std::string& port,
                                    const std::string& emulation, const std::string& minutes) {
    // The braces value-initialise the table, so a slot that is not assigned below keeps its
    // default instead of garbage.
    doorkit::DoorTexts t{};
    t[doorkit::kTextChatEntered] = "\f\r\n\r\nSysop Chat Mode Entered...";
    // The space after \xFE ends the hex escape; directly before "ESC" the E would be read as
    // another hex digit.
    t[doorkit::kTextChatEscHint] = "\xFE ESC to End Chat Mode\r\n";
    t[doorkit::kTextChatGreeting] = "\r\nHello " + name + ", this is the Sysop.\r\n";
    t[doorkit::kTextChatEnded] = "\r\n\r\nSysop Chat Mode Ended.\r\n";
    t[doorkit::kTextInactivityWarning] = "\r\n\r\n**** Warning - User inactivity timeout in 30 seconds.";
    t[doorkit::kTextInactivityHangUp] = "\r\n**** User inactivity timeout, Hanging Up...";
    t[doorkit::kTextError] = "ERROR: ";
    t[doorkit::kTextHangingUp] = " Hanging Up...";
    t[doorkit::kTextCarrierLost] = "No Carrier, Communication Lost.";
    t[doorkit::kTextReturningToBbs] = "  Returning to BBS...";
    t[doorkit::kTextExceeded] = "Exceeded  ";
    t[doorkit::kTextTimeLimitExceeded] = "\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n";
    // One 80-column row, filled by absolute position. Each replacement must be as long as the span
    // it replaces, or the later columns shift.
    std::string banner(80, ' ');
    banner.replace(1, 20, "Door kit for Linux  ");
    banner.replace(43, 5, "VEXLO");
    // The span is six characters, "v " plus four, so the row stays at 80 only while kVersion has
    // four characters.
    banner.replace(52, 6, std::string("v ") + common::kVersion);
    banner.replace(65, 7, " (ANSI)");
    banner.replace(73, 6, " (DOS)");
    t[doorkit::kTextBanner] = banner;
    t[doorkit::kTextPaused] = " Paused   ";
    t[doorkit::kTextShellNotice] = "\r\nThe Sysop has shelled to DOS...";
    t[doorkit::kTextShellBanner] = "Sysop DOS Shell Function:\r\n\r\nType EXIT to return to door";
    t[doorkit::kTextShellReturned] = "\r\nThe Sysop has Returned from DOS, Thanks for Waiting!";
    t[doorkit::kTextTimeWarning] = "\r\n**** Warning: Less than 2 minutes remaining this call.\r\n";
    t[doorkit::kTextUserName] = name;
    t[doorkit::kTextNowhere] = "Nowhere";
    t[doorkit::kTextConnectSpeed] = speed;
    t[doorkit::kTextCommPort] = port;
    t[doorkit::kTextEmulation] = emulation;
    t[doorkit::kTextMinutesLeft] = minutes;
    t[doorkit::kTextLocalMode] = "Local Mode";
    t[doorkit::kTextMinutes] = " min. ";
    return t;
}

inline doorkit::DoorSettings GameSettings() {
    doorkit::DoorSettings s{};
    // A value's position is its setting index, so inserting one in the middle would move all that
    // follow.
    const int16_t values[21] = {0, 55, 15, 600, 18, 72, 23, 1, 31, 1, 0, 5, 1, 0, 1, 0, 0, 1, 42, 1, 1};
    for (int i = 0; i <= 20; ++i) s[i] = values[i];
    return s;
}

// The defaults describe a remote caller with a console; a test changes just the fields it is
// about.
struct Call {
    bool remote = true;
    std::string minutes = "60";
    std::string emulation = "1";
    std::string name = "Jane Caller";
    std::string speed = "38400 BAUD,N,8,1";
    doorkit::LinkSelector selector = doorkit::LinkSelector::Detect;
    bool console = true;
    int32_t startTick = 0;
};

// Fakes in place, the kit opened as the game opens it. The fake clock starts at `startTick`.
inline fakes::FakePlatform OpenCall(const Call& call, doorkit::DoorSettings settings = GameSettings()) {
    // The fakes and their clock must be set before DoorOpen, so that the kit already runs on them
    // and sees startTick while it opens.
    fakes::FakePlatform fake = fakes::InstallFakePlatform(call.remote, call.console);
    fake.clock->ticks = call.startTick;
    // The port text follows the same flag as the fake platform, so the two agree on whether the
    // call is remote.
    doorkit::DoorOpen(GameTexts(call.name, call.speed, call.remote ? "1" : "0", call.emulation, call.minutes), settings,
                      call.selector);
    return fake;
}

// Runs `body` and reports whether it ended the call through DoorExit.
template <typename Body>
bool EndsCall(Body&& body) {
    // Just DoorExitSignal is caught; another exception passes through to the test, and a normal
    // return gives false.
    try {
        body();
    } catch (const doorkit::DoorExitSignal&) {
        return true;
    }
    return false;
}

inline std::string Row(int row) { return std::string(doorkit::LocalScreen().RowText(row)); }

// Overlapping matches count, as the search resumes one character on: "aa" occurs twice in "aaa".
// An empty needle gives the length plus one.
inline size_t Count(const std::string& haystack, const std::string& needle) {
    size_t count = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
    return count;
}

}  // namespace kitfixture
