// store/publisher.cpp — the one publisher the program installed.
#include "store/publisher.h"

#include <utility>

namespace store {
namespace {

// The one slot that SetPublisher fills and the Publish functions read. Being a function's static
// it is built at first use, whatever the order of static initialisation.
Publisher& Installed() {
    static Publisher publisher;
    return publisher;
}

}  // namespace

void SetPublisher(Publisher publisher) { Installed() = std::move(publisher); }

void PublishTable(state::World& world, const formats::PlayerTable& table) {
    // Calling an empty std::function throws, so an unset hook is tested first.
    if (Installed().tableWritten) Installed().tableWritten(world, table);
}

void PublishMonthClosing(state::World& world, const formats::PlayerTable& table) {
    if (Installed().monthClosing) Installed().monthClosing(world, table);
}

void PublishLeagueMerge(state::World& world) {
    if (Installed().leagueMerged) Installed().leagueMerged(world);
}

}  // namespace store
