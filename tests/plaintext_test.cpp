// tests/plaintext_test.cpp — the strict UTF-8 reader that the caller's line and the sysop's
// typed names share.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/plaintext.h"

namespace {

// The characters of `bytes`, "?" for each broken sequence, as the caller's line reads them;
// "?" at the end for a sequence the text leaves unfinished.
std::u32string Read(std::string_view bytes) {
    common::Utf8Decoder decoder;
    std::u32string out;
    for (size_t at = 0; at < bytes.size(); ++at) {
        switch (decoder.Take(static_cast<unsigned char>(bytes[at]))) {
            case common::Utf8Decoder::Step::More: break;
            case common::Utf8Decoder::Step::Character: out += decoder.Character(); break;
            case common::Utf8Decoder::Step::Broken: out += U'?'; break;
            case common::Utf8Decoder::Step::CutShort:
                out += U'?';
                --at;
                break;
        }
    }
    if (decoder.Pending()) out += U'?';
    return out;
}

TEST(Utf8Decoder, TakesCharactersAndRefusesEveryFormThatIsNone) {
    struct Case {
        const char* what;
        std::string bytes;
        std::u32string read;
    };
    const Case cases[] = {
        {"ASCII", "Ab3", U"Ab3"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x96\x91\xF0\x9F\x98\x80", U"é░😀"},
        {"an overlong 3", "\xE0\x80\xB3", U"?"},
        {"an overlong slash in two bytes", "\xC0\xAF", U"??"},
        {"a surrogate", "\xED\xA0\x80", U"?"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"?"},
        {"a lead byte no character has",
         "\xF5"
         "A",
         U"?A"},
        {"a stray continuation byte",
         "\x80"
         "A",
         U"?A"},
        {"cut short by a plain byte, which still counts",
         "\xC3"
         "A",
         U"?A"},
        {"cut short by another lead", "\xE2\x96\xC3\xA9", U"?é"},
        {"unfinished at the end", "A\xE2\x96", U"A?"},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.bytes), c.read) << c.what;
}

}  // namespace
