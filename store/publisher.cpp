// store/publisher.cpp — the one publisher the program installed.
#include "store/publisher.h"

#include <utility>

namespace store {
namespace {

Publisher& Installed() {
    static Publisher publisher;
    return publisher;
}

}  // namespace

void SetPublisher(Publisher publisher) { Installed() = std::move(publisher); }

void PublishTable(const formats::PlayerTable& table) {
    if (Installed().tableWritten) Installed().tableWritten(table);
}

void PublishMonthClosing(const formats::PlayerTable& table) {
    if (Installed().monthClosing) Installed().monthClosing(table);
}

void PublishLeagueMerge() {
    if (Installed().leagueMerged) Installed().leagueMerged();
}

}  // namespace store
