// doorkit/bbsenv.cpp — the BBS and the node as the door's environment shows them.
#include "doorkit/bbsenv.h"

#include <cstdlib>
#include <string_view>

#include "doorkit/log.h"

namespace doorkit {
namespace {

// An environment value is anyone's text: it reaches the sysop escaped and cut short.
constexpr size_t kShownLength = 40;

std::string Value(const EnvironmentLookup& lookup, const char* name) {
    const char* value = lookup(name);
    return value ? std::string(value) : std::string();
}

std::string Shown(const char* name, const std::string& value) {
    std::string text = Printable(value);
    if (text.size() > kShownLength) text = text.substr(0, kShownLength) + "...";
    return std::string(name) + "=" + text;
}

// A node number as a BBS gives it: 1 to 5 digits, not 0 (a BBS counts its nodes from 1).
std::string NodeNumber(const std::string& value) {
    if (value.empty() || value.size() > 5 || value.find_first_not_of("0123456789") != std::string::npos) return {};
    const size_t first = value.find_first_not_of('0');
    return first == std::string::npos ? std::string() : value.substr(first);
}

}  // namespace

EnvironmentLookup ProcessEnvironment() {
    return [](const char* name) -> const char* { return std::getenv(name); };
}

BbsEnvironment ReadBbsEnvironment(const EnvironmentLookup& lookup) {
    BbsEnvironment found;
    // WWIV: BBS is its version ("5.9.0..."), WWIV_INSTANCE the instance the chain runs on.
    const std::string wwivVersion = Value(lookup, "BBS");
    const std::string wwivInstance = Value(lookup, "WWIV_INSTANCE");
    // Synchronet: the node directory, the control directory, the node number.
    const std::string sbbsNode = Value(lookup, "SBBSNODE");
    const std::string sbbsCtrl = Value(lookup, "SBBSCTRL");
    const std::string sbbsNumber = Value(lookup, "SBBSNNUM");
    if (!wwivInstance.empty() || (!wwivVersion.empty() && wwivVersion.front() >= '0' && wwivVersion.front() <= '9')) {
        found.bbs = "WWIV";
        found.sure = true;
        found.evidence = !wwivVersion.empty() ? Shown("BBS", wwivVersion) : Shown("WWIV_INSTANCE", wwivInstance);
        found.node = NodeNumber(wwivInstance);
        if (!found.node.empty()) found.nodeVariable = "WWIV_INSTANCE";
    } else if (!sbbsNode.empty() || !sbbsCtrl.empty() || !sbbsNumber.empty()) {
        found.bbs = "Synchronet";
        found.sure = true;
        found.evidence = !sbbsNumber.empty() ? Shown("SBBSNNUM", sbbsNumber)
                         : !sbbsNode.empty() ? Shown("SBBSNODE", sbbsNode)
                                             : Shown("SBBSCTRL", sbbsCtrl);
        found.node = NodeNumber(sbbsNumber);
        if (!found.node.empty()) found.nodeVariable = "SBBSNNUM";
    } else if (Value(lookup, "TERM") == "pc3") {
        // Synchronet's Standard doors get its ExternalTermANSI, pc3 unless the sysop changed it;
        // hardly any terminal of a sysop's own says pc3.
        found.bbs = "Synchronet";
        found.evidence = "TERM=pc3";
    } else if (!wwivVersion.empty()) {
        found.bbs = "a BBS";
        found.evidence = Shown("BBS", wwivVersion);
    }
    return found;
}

std::string NoDropFileLine() {
    return "VEXLO was started without a drop file; a local call starts with: vexlo --local";
}

std::string NoDropFileNote(const BbsEnvironment& environment) {
    std::string note =
        "call not started: no drop file on the command line and no --local. A BBS whose field cut the "
        "command line off before the drop file meets this refusal, never the sysop's keys or shell";
    const std::string started = environment.sure ? " started the door (" : " seems to have started the door (";
    if (environment.bbs == "WWIV") {
        note += "; WWIV" + started + environment.evidence +
                " in its environment): its chain editor keeps 78 characters of a chain's Filename and drops the "
                "rest, so keep the line short (settings in VEXLO.INI [door]) and %E last";
    } else if (environment.bbs == "Synchronet") {
        note += "; Synchronet" + started + environment.evidence +
                " in its environment): SCFG keeps 100 characters of a Command Line and drops the rest, so keep "
                "the line short (settings in VEXLO.INI [door]) and %f last";
    } else if (!environment.bbs.empty()) {
        note += "; a BBS" + started + environment.evidence +
                " in its environment): check that its command line still ends with the drop file";
    }
    note += ". A local call of the sysop's own starts with: vexlo --local";
    return note;
}

}  // namespace doorkit
