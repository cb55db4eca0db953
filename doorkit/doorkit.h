// doorkit/doorkit.h — the door kit as a door sees it: the drop-file facts, the two configuration
// tables, output with @X colour codes, input with the call clock, and leaving the door.
// Screen rows and columns count from 1. Texts are CP437 bytes.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/filelookup.h"
#include "common/textnumber.h"
#include "doorkit/kitstate.h"

namespace doorkit {

// ---- Drop file -------------------------------------------------------------------------------

// Reads the drop file named on the command line (empty: local mode defaults) into callerInfo.
// A missing file or one of no known kind writes the error line to the sysop (the console, and
// stderr unless it is the caller's line) and returns false: the call does not start, and
// nothing reaches the caller.
// The kind is told from the path as given; a relative path is looked up from `startDir` when one
// is given (the directory the door was started in, before it changed into its door directory).
[[nodiscard]] bool ReadDropFile(std::string_view commandLine, const std::string& startDir = {});
// The kind a drop-file path names by the rules ReadDropFile uses (1..9), or -1 for none.
int DropFileKindOf(std::string_view path);
// The error line for a drop file that is missing or of no known kind, naming the path as the
// command line gave it.
std::string DropFileErrorLine(std::string_view typedPath);
// What a sysop can do about such a path, when its name says more (Synchronet's XTRN.DAT), else
// empty.
std::string DropFileHint(std::string_view typedPath);
// The minutes a drop file's text allows, as the call clock takes them: its leading whole number
// (0 when there is none), held to 16 bits.
int MinutesFromText(std::string_view minutesLeft);
// Splits at `delimiter` into at most `count` pieces; returns the pieces (their number is the
// count out).
std::vector<std::string> SplitText(std::string_view text, int count, char delimiter);

// 1 when exactly one directory entry matches `name` (wildcards * and ? allowed in the last part),
// matched without regard to case; otherwise 0.
int FileExists(std::string_view name);

// ---- Output ----------------------------------------------------------------------------------

void DoorPrint(std::string_view text);
void DoorPrintLine(std::string_view text);
void DoorPrintNoCheck(std::string_view text);
void DoorNewLines(int n);
void DoorBackspaces(int n);
void DoorBeep();
void DoorClearScreen();
void DoorSetColor(int fg, int bg);
std::string ColorSequence(int fg, int bg);
void DoorMoveCursor(int row, int col);
void DoorPrintAt(std::string_view text, int row, int col, int fg, int bg);
void LocalWrite(std::string_view text);

std::string ProperName(std::string_view name);
using common::AddBackslash;   // appends "/" when missing
std::string NumText(long n);  // "120", "-5"
using common::SignedNumText;  // " 120", "-5": the blank-before-number form

// ---- Link ------------------------------------------------------------------------------------

// Which link DoorOpen takes for a call with a port: the one found (a FOSSIL driver, else the
// UART), the UART, or none (the line stays shut). A local call takes none whatever it is given.
enum class LinkSelector { Detect, Uart, NoPort };
void DoorOpen(const DoorTexts& texts, const DoorSettings& settings, LinkSelector selector);
void DoorFlushInput();
void DoorHangUp();
// Finishes the kit's work (colours reset, status text, port closed), runs the before-exit
// callback once, then throws DoorExitSignal, which main turns into exit status 0.
[[noreturn]] void DoorExit();
// Called once, first thing in DoorExit, whatever ends the call (the game's own farewell, a
// dropped line, the time limit, inactivity, the sysop). The game saves what the call earned.
void SetBeforeExit(std::function<void()> callback);
// Work the caller need not wait for before the first screen: run once, the first time the door
// waits (for a key, a pause, the line), after what it has written so far has gone out. A call
// that ends before it ever waits, or that is already ending, does not run it.
void SetFirstWaitTask(std::function<void()> task);

// ---- Input -----------------------------------------------------------------------------------

// "", one byte, or NUL + scan code (a caller's cursor or function key: NUL + 0, kIgnoredKey)
std::string DoorPollKey();
std::string DoorGetKey();
int DoorInputReady();
void DoorWaitInput();
std::string DoorReadLine(std::string_view prompt, int fg, int bg, int maxLen);
int DoorMinutesLeft();
// How much DoorCheckTime does besides the check of the call's time.
enum class TimeCheck { Plain, RedrawStatus };
void DoorCheckTime(TimeCheck check = TimeCheck::Plain);
void DoorResetIdle();
[[noreturn]] void DoorCarrierLost();
void DoorStartClock();
// The game's pause of n seconds: waits without spinning, ends early when a local key is pressed
// (the key stays for the next read); the caller's keys do not shorten it. The call clock, the
// carrier and the sysop keys are watched meanwhile.
void DoorPause(int seconds);
// A bell on the sysop's console only (the game's local sound).
void DoorLocalBell();

// ---- Status line and sysop keys ---------------------------------------------------------------

void DoorRedrawStatus();
void DoorStatusMessage(std::string_view text);
void DoorPoll();
void DoorChat();

// ---- Multitasker -----------------------------------------------------------------------------

int DetectMultitasker();  // always 0 on Linux
void ReleaseTimeSlice();  // one poll wait of at most a tick

}  // namespace doorkit
