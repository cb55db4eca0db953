// store/publisher.cpp — the one publisher the program installed.
#include "store/publisher.h"

#include <utility>

namespace game {
namespace {

// A function-local static is built on first use, so SetPublisher works even when it is called
// during static initialisation.
Publisher& Installed() {
    static Publisher publisher;
    return publisher;
}

}  // namespace

void SetPublisher(Publisher publisher) { Installed() = std::move(publisher); }

// Calling an empty std::function throws, so a hook the program left unset is tested first.
void PublishTable(const PlayerTable& table) {
    if (Installed().tableWritten) Installed().tableWritten(table);
}

void PublishMonthClosing(const PlayerTable& table) {
    if (Installed().monthClosing) Installed().monthClosing(table);
}

void PublishLeagueMerge() {
    if (Installed().leagueMerged) Installed().leagueMerged();
}

}  // namespace game
