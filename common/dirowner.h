// common/dirowner.h — a program started as root works as the user and group that own the door
// directory, before it opens anything in it. Whoever owns the directory may lay links in it; as
// root, a write through such a link would reach root's own files (the BBS's user becomes root),
// and a file root made afresh would lock the BBS's user out of it. Calls, `check`, the sysop
// commands and vexldat all switch here.
#pragma once
#include <string>

namespace game {

struct OwnerSwitch {
    bool ok = true;     // false: root, but the owner could not be taken; touch nothing
    std::string owner;  // "user:group" now worked as; empty when nothing changed
    std::string error;  // why not, when !ok
};

// Run as root, takes the owner and group of the directory `dir` for good (the supplementary
// groups the owner's, or the directory's group alone when the owner has no name); elsewise, or
// when root owns the directory, changes nothing.
OwnerSwitch TakeDirectoryOwner(const std::string& dir);

}  // namespace game
