// game/doortexts.cpp — the kit's texts and settings as this game fills them: the chat, pause,
// inactivity and time-limit texts the kit shows, the status banner, and the kit's switches.
#include "game/doortexts.h"

#include <string>

#include "common/version.h"

namespace game {

// Builds the two tables the door kit runs on, one of texts and one of numeric settings, and
// returns each by value without keeping any state. The text table takes in the caller's facts and
// the status banner, which is laid out here by screen column. Entries go in by the kit's named
// slots, so the order of the assignments carries no meaning.
std::string MakeBanner(const std::string& emulation, int multitasker) {
    std::string banner(80, ' ');
    // Columns count from 1, so column 2 is index 1. Replacing exactly as many characters as the
    // text has keeps the banner at 80. A version longer than 11 characters would reach column 66,
    // where the emulation label is written over it.
    auto put = [&banner](int col, const std::string& text) {
        banner.replace(static_cast<size_t>(col - 1), text.size(), text);
    };
    put(2, "Kestrix Software Door Kit");
    put(44, "VEXLO");
    put(53, std::string("v ") + common::kVersion);
    if (emulation == "0") {
        put(66, "(ASCII)");
    } else if (emulation == "1") {
        put(66, " (ANSI)");
    } else if (emulation >= "2") {
        put(66, "  (AVT)");
    }
    // Each label is padded to six characters, so columns 74 to 79 are filled whichever case is
    // taken.
    switch (multitasker) {
        case 1: put(74, " (WIN)"); break;
        case 2: put(74, "  (DV)"); break;
        case 3: put(74, "(DDOS)"); break;
        case 4: put(74, " (PCM)"); break;
        case 5: put(74, "(OS/2)"); break;
        default: put(74, " (DOS)"); break;
    }
    return banner;
}

doorkit::DoorTexts MakeDoorTexts(const doorkit::CallerInfo& caller, int multitasker) {
    using namespace doorkit;
    const std::string crlf = "\r\n";
    const std::string ff = "\f";
    doorkit::DoorTexts t{};
    t[kTextChatEntered] = ff + crlf + crlf + "Sysop Chat Mode Entered...";
    t[kTextChatEscHint] = std::string(1, '\xFE') + " ESC to End Chat Mode" + crlf;
    t[kTextChatGreeting] = crlf + "Hello " + caller.userName + ", this is the Sysop." + crlf;
    t[kTextSysopTypes] = "";
    t[kTextCallerTypes] = "";
    t[kTextChatEnded] = crlf + crlf + "Sysop Chat Mode Ended." + crlf;
    // The 30 is plain wording, not worked out from the settings, so a change of the kit's timing
    // does not change it.
    t[kTextInactivityWarning] = crlf + crlf + "**** Warning - User inactivity timeout in 30 seconds.";
    t[kTextInactivityHangUp] = crlf + "**** User inactivity timeout, Hanging Up...";
    t[kTextError] = "ERROR: ";
    t[kTextStopOrPause] = ff + "Press S to Stop or P to Pause" + crlf;
    t[kTextPause] = ff + "Press P to Pause" + crlf;
    t[kTextPauseKey] = "P";
    t[kTextStopKey] = "S";
    t[kTextHangingUp] = " Hanging Up...";
    t[kTextCarrierLost] = "No Carrier, Communication Lost.";
    t[kTextDataFileNotFound] = crlf + crlf + "Data file not found." + crlf;
    t[kTextReturningToBbs] = "  Returning to BBS...";
    t[kTextExceeded] = "Exceeded  ";
    t[kTextTimeLimitExceeded] = crlf + crlf + "**** Time Limit Exceeded. Call Back Tomorrow ****" + crlf + crlf;
    // The first piece is a std::string because two literals cannot be joined with +. The letters
    // shown must stay the same as kTextYesKey and kTextNoKey.
    t[kTextMorePrompt] = std::string("More ") + "Y" + "/" + "N" + " ? ";
    t[kTextYesKey] = "Y";
    t[kTextNoKey] = "N";
    t[kTextBackspaces] = std::string(12, '\b');
    t[kTextBanner] = MakeBanner(caller.emulation, multitasker);
    t[kTextPaused] = " Paused   ";
    t[kTextShellNotice] = crlf + "The Sysop has shelled to DOS...";
    t[kTextShellBanner] = "Sysop DOS Shell Function:" + crlf + crlf + "Type EXIT to return to door";
    t[kTextShellReturned] = crlf + "The Sysop has Returned from DOS, Thanks for Waiting!";
    t[kTextTimeWarning] = crlf + "**** Warning: Less than 2 minutes remaining this call." + crlf;
    // The caller's facts are taken as they stand now; a later change to them needs the table built
    // again.
    t[kTextUserName] = caller.userName;
    t[kTextNowhere] = "Nowhere";
    t[kTextConnectSpeed] = caller.connectSpeed;
    t[kTextCommPort] = caller.commPort;
    t[kTextEmulation] = caller.emulation;
    t[kTextMinutesLeft] = caller.minutesLeft;
    t[kTextLocalMode] = "Local Mode";
    t[kTextMinutes] = " min. ";
    return t;
}

doorkit::DoorSettings MakeDoorSettings() {
    using namespace doorkit;
    DoorSettings s{};
    s[kSetHangUpTicks] = 55;
    s[kSetUnused2] = 15;
    s[kSetInactivitySeconds] = 600;
    s[kSetCarrierLostTicks] = 18;
    s[kSetUnused5] = 72;
    s[kSetLastWindowRow] = 23;
    s[kSetWatchCarrier] = 1;
    // Background times 16 plus foreground: 1 * 16 + 15 = 31.
    s[kSetStatusAttr] = 31;  // white on blue
    s[kSetClockCounts] = 1;
    s[kSetUnused10] = 0;
    s[kSetShellCursorRow] = 5;
    s[kSetSysopMayEnd] = 1;
    s[kSetTimeWarningSeconds] = 0;
    s[kSetSysopMayChangeTime] = 1;
    s[kSetAfterChatOrShell] = 0;
    s[kSetChatRunning] = 0;
    s[kSetStatusShown] = 1;
    s[kSetSpeedColumn] = 42;
    s[kSetLocalAvatar] = 1;
    s[kSetGiveIdleTime] = 1;
    return s;
}

}  // namespace game
