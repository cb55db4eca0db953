// tests/cp437_test.cpp — the CP437 glyph table and the UTF-8 conversion of outgoing text.
#include <gtest/gtest.h>

#include <iconv.h>

#include <optional>
#include <set>
#include <string>

#include "common/cp437.h"
#include "doorkit/cp437.h"

namespace {

using common::Cp437ToUnicode;
using doorkit::Cp437ToUtf8;
using namespace std::string_literals;

// The C library's own IBM437 converter, an independent source for the upper half.
char32_t LibcCp437(uint8_t byte) {
    // The LE form writes no byte order mark, so one input byte gives exactly the four bytes that
    // `out` has room for.
    iconv_t cd = iconv_open("UTF-32LE", "IBM437");
    // 0 stands for both a missing converter and a failed conversion. The test below tries 'A'
    // first, so that a library without the converter skips it instead of failing on each byte.
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char in = static_cast<char>(byte);
    unsigned char out[4] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) return 0;
    // Puts the little-endian bytes together: byte 0x82 converts to E9 00 00 00, which is U+00E9.
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

TEST(Cp437ToUnicode, UpperHalfMatchesTheCLibrary) {
    if (LibcCp437('A') != U'A') GTEST_SKIP() << "no IBM437 converter in this C library";
    for (int b = 128; b < 256; ++b) {
        EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(b)), LibcCp437(static_cast<uint8_t>(b))) << "byte " << b;
    }
}

TEST(Cp437ToUnicode, ControlBytesShowAsPcPictures) {
    const std::u32string pictures = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
    ASSERT_EQ(pictures.size(), 32u);
    for (int b = 0; b < 32; ++b) EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(b)), pictures[b]);
    EXPECT_EQ(Cp437ToUnicode(127), U'⌂');
    for (int b = 32; b < 127; ++b) EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(b)), char32_t(b));
}

TEST(Cp437ToUnicode, EveryByteHasItsOwnGlyph) {
    std::set<char32_t> seen;
    // Starts at 1 because bytes 0 and 32 both show as a blank; with byte 0 in the loop there would
    // be 256 values but still 255 glyphs.
    for (int b = 1; b < 256; ++b) seen.insert(Cp437ToUnicode(static_cast<uint8_t>(b)));
    EXPECT_EQ(seen.size(), 255u);
    EXPECT_EQ(seen.count(U' '), 1u);  // byte 32; byte 0 shows as a blank too
}

struct Utf8Case {
    const char* name;
    std::string in;
    std::string out;
};

// 0x16 (^V) starts a command whose data bytes must pass unconverted, and conversion takes up again
// right after them. In the ^V^Y case 0x02 is the length of the pattern, the two 0xc4 bytes are the
// pattern and 0x05 is the count, so just the last 0xc4 becomes a line character.
const Utf8Case kUtf8Cases[] = {
    {"plain ASCII is unchanged", "Hello, world!\r\n", "Hello, world!\r\n"},
    {"box and block characters", "\xc9\xcd\xbb\xdb\xb0", "╔═╗█░"},
    {"two-byte and three-byte forms", "\x82\xe1\xf1", "éß±"},
    {"terminal controls pass", "\a\b\t\n\x0c\r", "\a\b\t\n\x0c\r"},
    {"control bytes below 32 are never pictures here", "\x01\x03", "\x01\x03"},
    {"ANSI sequence passes, text after it converts", "\x1b[1;33;44m\xdb", "\x1b[1;33;44m█"},
    {"ESC with a single byte",
     "\x1b"
     "7\xb3",
     "\x1b"
     "7│"},
    {"a broken sequence gives the text back", "\x1b[1\xdb", "\x1b[1█"},
    {"^V^A data byte above 127 stays a byte", "\x16\x01\x9f\xdb", "\x16\x01\x9f█"},
    {"^V^H row and column pass", "\x16\x08\x05\xc8Z", "\x16\x08\x05\xc8Z"},
    {"^V^J scroll area data passes", "\x16\x0a\x01\x02\x03\xb0\xb1\xb2", "\x16\x0a\x01\x02\x03\xb0\xb1▓"},
    {"^V^M fill data passes", "\x16\x0d\x1f\xdb\x02\x03\xdb", "\x16\x0d\x1f\xdb\x02\x03█"},
    {"^V^Y pattern and count pass", "\x16\x19\x02\xc4\xc4\x05\xc4", "\x16\x19\x02\xc4\xc4\x05─"},
    {"^Y character and count pass", "\x19\xcd\x10\xcd", "\x19\xcd\x10═"},
    {"a ^V command without data", "\x16\x07\xfe", "\x16\x07■"},
    {"NUL bytes are kept", "a\0b"s, "a\0b"s},
};

class Cp437ToUtf8Table : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Cp437ToUtf8Table, Converts) { EXPECT_EQ(Cp437ToUtf8(GetParam().in), GetParam().out) << GetParam().name; }

INSTANTIATE_TEST_SUITE_P(Cases, Cp437ToUtf8Table, ::testing::ValuesIn(kUtf8Cases));

}  // namespace

// Every glyph of the upper half finds its byte again; a character the code page lacks finds
// none, and each reader chooses what stands in for it.
TEST(UnicodeToCp437, FindsTheByteOfEveryGlyphAndNoneForOthers) {
    for (int b = 0; b < 256; ++b) {
        // Below 128 the character with the same number is looked up, not the picture that
        // Cp437ToUnicode() gives for control bytes.
        const char32_t glyph = b < 128 ? char32_t(b) : Cp437ToUnicode(static_cast<uint8_t>(b));
        EXPECT_EQ(common::UnicodeToCp437(glyph), std::optional<uint8_t>(static_cast<uint8_t>(b))) << "byte " << b;
    }
    // U+2302 is the picture of byte 127, but 127 is found from character 127 alone. U+0080 has the
    // number of byte 128 without being its glyph, so it must not fall through as that byte.
    for (char32_t missing : {U'€', U'\u0080', U'\u2302', U'\U0001F600'})
        EXPECT_EQ(common::UnicodeToCp437(missing), std::nullopt);
}
