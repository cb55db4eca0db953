// tests/fakes/fakes.h — stand-ins for the clock, the caller's line, the sysop console and the
// date, so whole calls run in-process without sleeping, and a temporary door directory.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "doorkit/platform/platform.h"
#include "doorkit/screen.h"

namespace fakes {

// A tick clock that moves only when the kit waits. It wraps at midnight like the BIOS counter.
class FakeClock : public doorkit::TickClock {
public:
    FakeClock() = default;
    ~FakeClock() override;
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    int32_t Now() override { return ticks; }
    void WaitTicks(int n, const std::vector<int>& fds) override;
    void Advance(int n);

    int32_t ticks = 0;
    int64_t totalWaited = 0;  // every tick ever waited, across midnights
    int64_t waitCalls = 0;
    // Called after every advance, so scripted input can arrive "in time".
    std::function<void()> onAdvance;

    // Scripted events (keys, bytes, a carrier drop) as totalWaited ticks: a wait of several
    // ticks ends at the next one, as poll() ends when a descriptor stirs. A source gives
    // INT64_MAX when it has nothing more to come. Either side may go first: removing a source
    // of a clock already gone is harmless.
    static int AddWakeSource(FakeClock* clock, std::function<int64_t()> nextEventTick);
    static void RemoveWakeSource(int id);
};

// The caller's line: bytes the caller types (each becomes available at a tick), what the door
// sent, and a carrier drop at a chosen tick or after a chosen number of bytes read.
class ScriptedCaller : public doorkit::CallerChannel {
public:
    struct Timed {
        int64_t atTick;
        std::string bytes;
    };
    explicit ScriptedCaller(FakeClock* clock, bool open = true);
    ~ScriptedCaller() override;
    ScriptedCaller(const ScriptedCaller&) = delete;
    ScriptedCaller& operator=(const ScriptedCaller&) = delete;

    // Bytes available now (after everything scripted before them).
    void Type(const std::string& bytes);
    // Bytes that arrive once the clock has waited `afterTicks` more ticks in total.
    void TypeLater(int64_t afterTicks, const std::string& bytes);
    void DropCarrierAtTick(int64_t tick) { dropAtTick_ = tick; }
    void DropCarrierAfterReads(int64_t count) { dropAfterReads_ = count; }
    void DropCarrierWhenScriptEnds(bool on = true) { dropWhenEmpty_ = on; }

    bool IsOpen() const override { return open_; }
    void SetCarrierMode(doorkit::CarrierMode mode) override { carrierMode = mode; }
    void Send(std::string_view bytes) override;
    bool CharsWaiting() override;
    int ReadChar() override;
    bool CarrierLost() override;
    void SetDtr(bool on) override;
    void FlushInput() override;
    void Close() override { closed = true; }
    int PollFd() const override { return -1; }

    std::string sent;  // everything the door sent
    std::vector<bool> dtrChanges;
    doorkit::CarrierMode carrierMode = doorkit::CarrierMode::Ignored;
    bool closed = false;
    int64_t reads = 0;

private:
    void Release();
    int64_t NextEventTick() const;
    FakeClock* clock_;
    int wakeSource_ = -1;
    bool open_;
    std::deque<Timed> script_;
    std::deque<uint8_t> ready_;
    int64_t dropAtTick_ = -1;
    int64_t dropAfterReads_ = -1;
    bool dropWhenEmpty_ = false;
};

// The sysop console: keys to press (each at a tick), the last screen drawn, bells rung.
class FakeConsole : public doorkit::Console {
public:
    explicit FakeConsole(FakeClock* clock);
    ~FakeConsole() override;
    FakeConsole(const FakeConsole&) = delete;
    FakeConsole& operator=(const FakeConsole&) = delete;
    void Press(const std::string& bytes, bool alt = false, int64_t afterTicks = 0);
    void PressAlt(int scanCode, int64_t afterTicks = 0);  // NUL + scan code, Alt held

    void Present(const doorkit::ScreenBuffer& screen) override;
    std::optional<doorkit::LocalKey> PeekKey() override;
    void DropKey() override;
    void Bell() override { ++bells; }
    void Suspend() override { ++suspends; }
    void Resume() override { ++resumes; }
    void Redraw() override { ++redraws; }
    int PollFd() const override { return -1; }
    void Message(std::string_view line) override { messages.emplace_back(line); }
    bool HungUp() override { return hungUp; }

    doorkit::ScreenBuffer presented;
    bool hungUp = false;  // the sysop's terminal has gone
    int presents = 0;
    int bells = 0;
    int suspends = 0;
    int resumes = 0;
    int redraws = 0;
    std::vector<std::string> messages;

private:
    struct Pending {
        int64_t atTick;
        doorkit::LocalKey key;
    };
    FakeClock* clock_;
    int wakeSource_ = -1;
    std::deque<Pending> keys_;
};

class FakeDate : public doorkit::DateSource {
public:
    explicit FakeDate(std::string day) : today(std::move(day)) {}
    std::string Today() override { return today; }
    // Noon UTC of `today`, unless a test sets the moment itself.
    std::string NowIso() override {
        if (!now.empty() || today.size() != 10) return now;
        return today.substr(6, 4) + "-" + today.substr(0, 2) + "-" + today.substr(3, 2) + "T12:00:00+00:00";
    }
    std::string today;
    std::string now;
};

// Puts fakes into ThePlatform() and resets the kit and the local screen. The pointers stay owned
// by the platform.
struct FakePlatform {
    FakeClock* clock;
    ScriptedCaller* caller;  // the channel (open for a remote call, closed for a local one)
    FakeConsole* console;    // null when installed without a console
    FakeDate* date;
};
FakePlatform InstallFakePlatform(bool remote, bool withConsole = true, const std::string& today = "06-15-2026");

// A fresh temporary directory made the current directory for the test's lifetime.
class TempDoorDir {
public:
    TempDoorDir();
    ~TempDoorDir();
    TempDoorDir(const TempDoorDir&) = delete;
    TempDoorDir& operator=(const TempDoorDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    void Write(const std::string& name, const std::string& bytes) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// The screen rows as text, for assertions and failure messages.
std::string ScreenText(const doorkit::ScreenBuffer& screen);

}  // namespace fakes
