// doorkit/bbsenv.h — what the environment a BBS starts a door in says of that BBS: which BBS it
// is and the node it runs the door for. WWIV sets BBS (its version) and WWIV_INSTANCE for every
// chain; Synchronet sets SBBSNODE, SBBSCTRL and SBBSNNUM for its native doors and gives its
// Standard doors TERM=pc3 unless the sysop chose another type. The node is for a drop file that
// names none (CHAIN.TXT); the BBS's name is for the sysop's note when a start makes no sense.
#pragma once
#include <functional>
#include <string>

namespace doorkit {

// Looks an environment variable up: nullptr when it is not set. Tests pass their own.
using EnvironmentLookup = std::function<const char*(const char*)>;
EnvironmentLookup ProcessEnvironment();

struct BbsEnvironment {
    std::string bbs;           // "WWIV", "Synchronet", or empty when nothing shows a BBS
    std::string evidence;      // what showed it, as the sysop would look for it: "BBS=5.9.0"
    bool sure = false;         // the BBS's own variables, not only a hint such as TERM=pc3
    std::string node;          // the node number the BBS gives, digits only, or empty
    std::string nodeVariable;  // where it came from: "WWIV_INSTANCE"
};

BbsEnvironment ReadBbsEnvironment(const EnvironmentLookup& lookup);

// The one line a start with neither a drop file nor --local leaves on the terminal.
std::string NoDropFileLine();
// The sysop's note for that start, naming the BBS when its environment shows one.
std::string NoDropFileNote(const BbsEnvironment& environment);

}  // namespace doorkit
