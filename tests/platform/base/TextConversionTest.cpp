#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/base/TextConversion.h"
#include "platform/base/Utf8.h"

namespace {

using namespace std::string_literals;

// Windows-1252 from 0x80 to 0x9F, the block where it differs from Latin-1.
constexpr wchar_t windows1252HighBlock[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

wchar_t ExpectedWide(int byte) {
    return byte >= 0x80 && byte <= 0x9F ? windows1252HighBlock[byte - 0x80] : static_cast<wchar_t>(byte);
}

TEST(TextConversion, EveryByteMapsAsWindows1252AndBackAgain) {
    std::string everyByte;
    for (int byte = 0; byte <= 0xFF; ++byte) {
        everyByte.push_back(static_cast<char>(byte));
    }
    const std::wstring wide = AnsiToWide(everyByte);
    ASSERT_EQ(wide.size(), 256u);
    for (int byte = 0; byte <= 0xFF; ++byte) {
        EXPECT_EQ(static_cast<int>(wide[byte]), static_cast<int>(ExpectedWide(byte))) << "byte " << byte;
    }
    EXPECT_EQ(std::set<wchar_t>(wide.begin(), wide.end()).size(), 256u);
    EXPECT_EQ(WideToAnsi(wide), everyByte);
}

TEST(TextConversion, EmbeddedNulsAndEmptyTextPassThrough) {
    EXPECT_EQ(AnsiToWide("V2\0x\x80"s), L"V2\0x\u20AC"s);
    EXPECT_EQ(WideToAnsi(L"V2\0x\u20AC"s), "V2\0x\x80"s);
    EXPECT_EQ(AnsiToWide(""), L"");
    EXPECT_EQ(WideToAnsi(L""), "");
}

struct Unmappable {
    const wchar_t* text;
    const char* ansi;
};

class TextConversionUnmappable : public testing::TestWithParam<Unmappable> {};

TEST_P(TextConversionUnmappable, BecomesTheDefaultCharacter) {
    EXPECT_EQ(WideToAnsi(GetParam().text), GetParam().ansi);
}

INSTANTIATE_TEST_SUITE_P(Characters, TextConversionUnmappable,
                         testing::Values(Unmappable{L"A\u0100B", "A?B"}, // Latin Extended-A, no place in 1252
                                         Unmappable{L"\u0080",
                                                    "?"}, // the C1 control whose byte is the euro sign
                                         Unmappable{L"\u009F", "?"},         // likewise for Y with diaeresis
                                         Unmappable{L"\u4E2D\u6587", "??"},  // CJK
                                         Unmappable{L"x\U0001F600y", "x?y"}, // beyond the 16-bit range
                                         Unmappable{L"caf\u00E9 \u20AC5", "caf\xE9 \x80"
                                                                          "5"})); // mappable, for contrast

} // namespace

namespace {

struct Utf8Case {
    std::wstring text;
    std::string bytes;
};

TEST(TextConversion, WideTextBecomesUtf8AndWhatUtf8CannotCarryAQuestionMark) {
    const Utf8Case cases[] = {
        {L"Found Vale", "Found Vale"},
        {L"Veloran\u00AE", "Veloran\xC2\xAE"},
        {L"\u201CInstall\u201D", "\xE2\x80\x9CInstall\xE2\x80\x9D"},
        {std::wstring(1, static_cast<wchar_t>(0x1F50A)), "\xF0\x9F\x94\x8A"},
        {std::wstring(1, static_cast<wchar_t>(0xD800)) + L"x", "?x"},
        {L"a" + std::wstring(1, static_cast<wchar_t>(0xDC80)), "a?"},
    };
    for (const Utf8Case& utf8 : cases) {
        EXPECT_EQ(platform::ToUtf8(utf8.text), utf8.bytes);
    }
}

} // namespace
