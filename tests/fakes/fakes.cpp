// tests/fakes/fakes.cpp — the fakes of the door kit's platform.
#include "tests/fakes/fakes.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "doorkit/kitstate.h"
#include "publish/standings.h"

namespace fakes {

namespace {

// Runs door kit calls in test time: ticks pass only through Advance, called by a test or by
// WaitTicks. The caller and the console queue input stamped with totalWaited ticks and register a
// wake source, so a wait stops at the next stamp and that input is then due. The sources sit in
// one table shared by all clocks. InstallFakePlatform creates the clock first, since the caller
// and the console keep a pointer to it, then hands the set to the platform.
struct WakeSource {
    const FakeClock* clock;
    std::function<int64_t()> nextEventTick;
};
// Never destroyed: fakes held by the program-wide platform go away after every other static.
std::map<int, WakeSource>& WakeSources() {
    static auto* sources = new std::map<int, WakeSource>;
    return *sources;
}
int nextWakeSourceId = 0;

}  // namespace

FakeClock::~FakeClock() {
    auto& sources = WakeSources();
    // Entries of a dead clock could otherwise match a new clock allocated at the same address. A
    // caller or console that outlives its clock later erases an id that is gone, which does
    // nothing.
    for (auto it = sources.begin(); it != sources.end();) it = it->second.clock == this ? sources.erase(it) : ++it;
}

void FakeClock::WaitTicks(int n, const std::vector<int>&) {
    ++waitCalls;
    int64_t steps = n < 1 ? 1 : n;
    for (const auto& [id, source] : WakeSources()) {
        if (source.clock != this) continue;
        const int64_t at = source.nextEventTick();
        // An event at or before the present tick is skipped, since it would cut the wait to zero
        // or less and time would stand still. At tick 100, a wait of 18 with events at 100 and 105
        // lasts 5 ticks.
        if (at > totalWaited) steps = std::min(steps, at - totalWaited);
    }
    Advance(static_cast<int>(steps));
}

int FakeClock::AddWakeSource(FakeClock* clock, std::function<int64_t()> nextEventTick) {
    WakeSources().emplace(nextWakeSourceId, WakeSource{clock, std::move(nextEventTick)});
    return nextWakeSourceId++;
}

void FakeClock::RemoveWakeSource(int id) { WakeSources().erase(id); }

void FakeClock::Advance(int n) {
    // The sum is taken in 64 bits before the wrap: from 10 ticks before midnight, 20 more give 10,
    // while totalWaited grows by the full 20.
    ticks = static_cast<int32_t>((static_cast<int64_t>(ticks) + n) % doorkit::kTicksPerDay);
    totalWaited += n;
    if (onAdvance) onAdvance();
}

ScriptedCaller::ScriptedCaller(FakeClock* clock, bool open) : clock_(clock), open_(open) {
    wakeSource_ = FakeClock::AddWakeSource(clock_, [this] { return NextEventTick(); });
}

ScriptedCaller::~ScriptedCaller() { FakeClock::RemoveWakeSource(wakeSource_); }

int64_t ScriptedCaller::NextEventTick() const {
    int64_t next = INT64_MAX;
    if (!open_) return next;
    // Only the front entry counts, because Release stops there too. Drops after a number of reads
    // or at the script's end have no tick, so they wake no wait.
    if (!script_.empty()) next = script_.front().atTick;
    if (dropAtTick_ >= 0) next = std::min(next, dropAtTick_);
    return next;
}

void ScriptedCaller::Type(const std::string& bytes) {
    script_.push_back({clock_->totalWaited, bytes});
    Release();
}

void ScriptedCaller::TypeLater(int64_t afterTicks, const std::string& bytes) {
    // Keeps the order of the calls: at tick 0, a delay of 50 followed by one of 20 puts both at
    // tick 50.
    const int64_t last = script_.empty() ? clock_->totalWaited : script_.back().atTick;
    script_.push_back({std::max(last, clock_->totalWaited + afterTicks), bytes});
}

void ScriptedCaller::Release() {
    while (!script_.empty() && script_.front().atTick <= clock_->totalWaited) {
        for (char c : script_.front().bytes) ready_.push_back(static_cast<uint8_t>(c));
        script_.pop_front();
    }
}

void ScriptedCaller::Send(std::string_view bytes) {
    if (!open_ || closed) return;
    if (carrierMode == doorkit::CarrierMode::Watched && CarrierLost()) return;
    sent.append(bytes);
}

bool ScriptedCaller::CharsWaiting() {
    if (!open_) return false;
    Release();
    return !ready_.empty();
}

int ScriptedCaller::ReadChar() {
    // Zero is also what a real NUL byte gives; CharsWaiting tells the two apart, and only a real
    // byte counts in reads.
    if (!CharsWaiting()) return 0;
    const int c = ready_.front();
    ready_.pop_front();
    ++reads;
    return c;
}

bool ScriptedCaller::CarrierLost() {
    if (!open_) return false;
    Release();
    if (dropAtTick_ >= 0 && clock_->totalWaited >= dropAtTick_) return true;
    if (dropAfterReads_ >= 0 && reads >= dropAfterReads_) return true;
    if (dropWhenEmpty_ && script_.empty() && ready_.empty()) return true;
    return false;
}

void ScriptedCaller::SetDtr(bool on) { dtrChanges.push_back(on); }

void ScriptedCaller::FlushInput() {
    // Bytes already due are dropped too; those stamped for later ticks stay in the script.
    Release();
    ready_.clear();
}

FakeConsole::FakeConsole(FakeClock* clock) : clock_(clock) {
    wakeSource_ = FakeClock::AddWakeSource(clock_, [this] { return keys_.empty() ? INT64_MAX : keys_.front().atTick; });
}

FakeConsole::~FakeConsole() { FakeClock::RemoveWakeSource(wakeSource_); }

void FakeConsole::Press(const std::string& bytes, bool alt, int64_t afterTicks) {
    // Keys are not sorted by tick. PeekKey looks only at the front, so a key with a shorter delay
    // waits behind one pressed before it.
    keys_.push_back({clock_->totalWaited + afterTicks, doorkit::LocalKey{bytes, alt}});
}

void FakeConsole::PressAlt(int scanCode, int64_t afterTicks) {
    std::string key(1, '\0');
    key.push_back(static_cast<char>(scanCode));
    Press(key, true, afterTicks);
}

void FakeConsole::Present(const doorkit::ScreenBuffer& screen) {
    presented = screen;
    ++presents;
}

std::optional<doorkit::LocalKey> FakeConsole::PeekKey() {
    if (keys_.empty() || keys_.front().atTick > clock_->totalWaited) return std::nullopt;
    return keys_.front().key;
}

void FakeConsole::DropKey() {
    if (!keys_.empty()) keys_.pop_front();
}

FakePlatform InstallFakePlatform(bool remote, bool withConsole, const std::string& today) {
    doorkit::ResetDoorKit();
    doorkit::LocalScreen() = doorkit::ScreenBuffer{};
    auto& platform = doorkit::ThePlatform();
    auto clock = std::make_unique<FakeClock>();
    FakePlatform fake{};
    fake.clock = clock.get();
    auto caller = std::make_unique<ScriptedCaller>(fake.clock, remote);
    fake.caller = caller.get();
    auto date = std::make_unique<FakeDate>(today);
    fake.date = date.get();
    // The old clock may go before the old caller and console; their destructors use only the wake
    // source id, not the clock pointer.
    platform.clock = std::move(clock);
    platform.channel = std::move(caller);
    platform.date = std::move(date);
    if (withConsole) {
        auto console = std::make_unique<FakeConsole>(fake.clock);
        fake.console = console.get();
        platform.console = std::move(console);
    } else {
        fake.console = nullptr;
        platform.console.reset();
    }
    return fake;
}

TempDoorDir::TempDoorDir() {
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "vexlo-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
}

TempDoorDir::~TempDoorDir() {
    std::error_code ec;
    // Leaves the directory before deleting it; the error code keeps a failed step from throwing
    // out of the destructor.
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
}

void TempDoorDir::Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string TempDoorDir::Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream all;
    // A file that cannot be opened reads as an empty string; Exists tells it from an empty file.
    all << in.rdbuf();
    return all.str();
}

bool TempDoorDir::Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

std::string ScreenText(const doorkit::ScreenBuffer& screen) {
    std::string text;
    for (int r = 1; r <= doorkit::kScreenRows; ++r) {
        text.append(screen.RowText(r));
        text.push_back('\n');
    }
    return text;
}

}  // namespace fakes

namespace {

// The program installs its publisher in main; the tests' saves publish as a call's do.
const bool kPublisherInstalled = [] {
    publish::InstallPublisher();
    return true;
}();

}  // namespace
