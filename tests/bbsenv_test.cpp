// tests/bbsenv_test.cpp — the BBS and the node as the environment of a door shows them, and the
// sysop's note for a start without a drop file.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "doorkit/bbsenv.h"

namespace {

// Makes a lookup that answers as getenv does: the value, or null for a name that is not in the
// map, so an absent variable can be told from an empty one. The lambda keeps its own copy of the
// map because the text it returns points into that copy; with a reference, a map built on the spot
// could be gone before the lookup is used.
doorkit::EnvironmentLookup Environment(const std::map<std::string, std::string>& variables) {
    return [variables](const char* name) -> const char* {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    };
}

struct EnvironmentCase {
    // Becomes the last part of the test's name, so it must differ from row to row and hold letters
    // and digits alone.
    std::string name;
    std::map<std::string, std::string> variables;
    std::string bbs;
    // The variable the finding rests on, as NAME=value; empty when nothing pointed to a BBS.
    std::string evidence;
    // False for a mere hint and also when nothing was found, so bbs has to be read with it to tell
    // the two apart.
    bool sure;
    // Kept as text without leading zeros; empty, together with nodeVariable, when no usable number
    // was given.
    std::string node;
    std::string nodeVariable;
};

class BbsEnvironmentTest : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(BbsEnvironmentTest, NamesTheBbsAndItsNode) {
    const EnvironmentCase& c = GetParam();
    // The lookup is a temporary that ends with this statement, so text in the result that came
    // from a variable has to be a copy for the checks below to read it.
    const doorkit::BbsEnvironment found = doorkit::ReadBbsEnvironment(Environment(c.variables));
    EXPECT_EQ(found.bbs, c.bbs);
    EXPECT_EQ(found.evidence, c.evidence);
    EXPECT_EQ(found.sure, c.sure);
    EXPECT_EQ(found.node, c.node);
    EXPECT_EQ(found.nodeVariable, c.nodeVariable);
}

// BBS goes before WWIV_INSTANCE as evidence, and SBBSNNUM before SBBSNODE, whichever variable
// gives the node. WWIV_INSTANCE=007 stays as written in the evidence but gives node 7, while
// /sbbs/node1/ gives no node although the path holds a number. The long value has 101 characters:
// 40 are kept, the 5 and 39 of the x, and three dots follow.
INSTANTIATE_TEST_SUITE_P(
    Table, BbsEnvironmentTest,
    testing::Values(
        EnvironmentCase{"Nothing", {{"TERM", "xterm"}}, "", "", false, "", ""},
        EnvironmentCase{"WwivChain",
                        {{"BBS", "5.9.0.3870"}, {"WWIV_INSTANCE", "2"}, {"TERM", "xterm"}},
                        "WWIV",
                        "BBS=5.9.0.3870",
                        true,
                        "2",
                        "WWIV_INSTANCE"},
        EnvironmentCase{"WwivVersionAlone", {{"BBS", "5.9.0"}}, "WWIV", "BBS=5.9.0", true, "", ""},
        EnvironmentCase{
            "WwivInstanceAlone", {{"WWIV_INSTANCE", "12"}}, "WWIV", "WWIV_INSTANCE=12", true, "12", "WWIV_INSTANCE"},
        // A node 0 or a number that is no node number gives no node.
        EnvironmentCase{
            "WwivInstanceZero", {{"BBS", "5.9.0"}, {"WWIV_INSTANCE", "0"}}, "WWIV", "BBS=5.9.0", true, "", ""},
        EnvironmentCase{"WwivInstanceNotANumber",
                        {{"BBS", "5.9.0"}, {"WWIV_INSTANCE", "1; rm"}},
                        "WWIV",
                        "BBS=5.9.0",
                        true,
                        "",
                        ""},
        EnvironmentCase{"WwivInstanceLeadingZeros",
                        {{"WWIV_INSTANCE", "007"}},
                        "WWIV",
                        "WWIV_INSTANCE=007",
                        true,
                        "7",
                        "WWIV_INSTANCE"},
        EnvironmentCase{"SynchronetNativeDoor",
                        {{"SBBSNODE", "/sbbs/node3/"}, {"SBBSCTRL", "/sbbs/ctrl/"}, {"SBBSNNUM", "3"}},
                        "Synchronet",
                        "SBBSNNUM=3",
                        true,
                        "3",
                        "SBBSNNUM"},
        EnvironmentCase{"SynchronetNodeDirectoryAlone",
                        {{"SBBSNODE", "/sbbs/node1/"}},
                        "Synchronet",
                        "SBBSNODE=/sbbs/node1/",
                        true,
                        "",
                        ""},
        // Synchronet's Standard doors' terminal type is a hint, not the BBS's word.
        EnvironmentCase{"TermPc3", {{"TERM", "pc3"}}, "Synchronet", "TERM=pc3", false, "", ""},
        // Another program's BBS variable that is no WWIV version.
        EnvironmentCase{"OtherBbsVariable", {{"BBS", "Mystic"}}, "a BBS", "BBS=Mystic", false, "", ""},
        // The value is anyone's text: escaped and cut short for the sysop's note.
        EnvironmentCase{"ControlBytesEscaped", {{"BBS", "5.9\x1b[2J"}}, "WWIV", "BBS=5.9\\x1B[2J", true, "", ""},
        EnvironmentCase{"LongValueCut",
                        {{"BBS", "5" + std::string(100, 'x')}},
                        "WWIV",
                        "BBS=5" + std::string(39, 'x') + "...",
                        true,
                        "",
                        ""}),
    [](const testing::TestParamInfo<EnvironmentCase>& p) { return p.param.name; });

// The refusal's note names the BBS and the length its field keeps, and how to start a local call.
TEST(NoDropFileNote, NamesTheBbsAndTheWayToALocalCall) {
    struct Case {
        std::map<std::string, std::string> variables;
        std::vector<std::string> said;
        // Text that must be absent, so that the note for one BBS does not carry the name of the
        // other.
        std::vector<std::string> notSaid;
    };
    // The third row wants the weaker "seems to have started", as TERM=pc3 gives a finding that is
    // not sure. The last row finds no BBS, so its note must not say that anything started the
    // door.
    const Case cases[] = {
        {{{"BBS", "5.9.0"}}, {"WWIV started the door (BBS=5.9.0", "78 characters", "%E"}, {"Synchronet"}},
        {{{"SBBSNNUM", "1"}}, {"Synchronet started the door (SBBSNNUM=1", "100 characters", "%f"}, {"WWIV"}},
        {{{"TERM", "pc3"}}, {"Synchronet seems to have started the door (TERM=pc3"}, {"WWIV"}},
        {{{"TERM", "xterm"}}, {"no drop file"}, {"WWIV", "Synchronet", "started the door"}},
    };
    for (const Case& c : cases) {
        const std::string note = doorkit::NoDropFileNote(doorkit::ReadBbsEnvironment(Environment(c.variables)));
        EXPECT_NE(note.find("vexlo --local"), std::string::npos) << note;
        // The note has to stay a single line, with no line end of its own.
        EXPECT_EQ(note.find('\n'), std::string::npos) << note;
        for (const std::string& text : c.said) EXPECT_NE(note.find(text), std::string::npos) << text << ": " << note;
        for (const std::string& text : c.notSaid) EXPECT_EQ(note.find(text), std::string::npos) << text << ": " << note;
    }
    const std::string line = doorkit::NoDropFileLine();
    EXPECT_NE(line.find("vexlo --local"), std::string::npos);
    // The limit is 79 and not 80 because a terminal may wrap once its last column is filled.
    EXPECT_LE(line.size(), 79U) << "one line of an 80-column terminal";
}

}  // namespace
