/*
 * Tests FormatW, a printf-style formatter that builds wide text from typed FormatArg values, and
 * FormatPositional, which fills %1 to %9 with inserts. Table-driven cases pair a format and its
 * arguments with the expected text. The numeric conversions are checked against snprintf with the
 * same value. Faults must raise std::invalid_argument whose message gives the reason and, where
 * there is one, the position. Strings and characters follow the Windows wide meaning, and each
 * argument's stored type, not the length modifier, sets its width.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/WideFormat.h"

namespace {

using namespace std::string_literals;
using testing::HasSubstr;

// Widens by copying each char into a wchar_t, which is right only for ASCII; the printf formats
// and snprintf results passed through it are ASCII.
std::wstring Widen(std::string_view ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// One table case: the format, its arguments and the exact text expected.
struct Formatted {
    const wchar_t* format;
    std::vector<FormatArg> args;
    const wchar_t* expected;
};

class WideFormatCases : public testing::TestWithParam<Formatted> {};

TEST_P(WideFormatCases, GiveTheWindowsText) {
    // The span overload takes an argument list that is already built, so cases can be kept as
    // data.
    EXPECT_EQ(FormatW(GetParam().format, std::span<const FormatArg>(GetParam().args)), GetParam().expected);
}

// Holds bytes above 0x7F, so the %S case checks how narrow text outside ASCII comes out.
const char narrowCafe[] = "caf\xE9 \x80";
// Typed null pointers, so the argument records a null wide or null narrow string rather than an
// integer zero.
const wchar_t* const nullWide = nullptr;
const char* const nullNarrow = nullptr;

INSTANTIATE_TEST_SUITE_P(
    Formats, WideFormatCases,
    testing::Values(
        Formatted{L"Configuring for: %s", {L"Fenwick"}, L"Configuring for: Fenwick"},
        Formatted{L"Aborting...", {}, L"Aborting..."}, Formatted{L"100%% done", {}, L"100% done"},
        Formatted{L"%%s%%", {L"unused"}, L"%s%"},
        // The firmware version's display form: a letter 0 adds nothing.
        Formatted{L"%1d.%02d%c", {2, 2, L'\0'}, L"2.02"}, Formatted{L"%1d.%02d%c", {2, 2, L'A'}, L"2.02A"},
        Formatted{L"%1d.%02d%c", {1, 3, std::uint16_t{'A'}}, L"1.03A"},
        Formatted{L"[%3c]", {L'\0'}, L"[   ]"},
        Formatted{L"%s v%d.%02d", {L"Tarn and Vale Configurator", 1, 6}, L"Tarn and Vale Configurator v1.06"},
        // Wide and narrow strings and characters in the Windows meaning.
        Formatted{L"%S|%hs|%ls|%s", {narrowCafe, "h", L"l", L"\u20AC"}, L"caf\u00E9 \u20AC|h|l|\u20AC"},
        Formatted{L"%C%hc%c%lc", {'\x80', 'h', L'\u0100', L'l'}, L"\u20ACh\u0100l"},
        Formatted{L"%c%c", {65, 0x20AC}, L"A\u20AC"}, Formatted{L"%d %u %x", {L'A', L'A', L'A'}, L"65 65 41"},
        Formatted{L"[%s][%S][%.3s]", {nullWide, nullNarrow, nullWide}, L"[(null)][(null)][(nu]"},
        Formatted{L"[%-6s][%6S][%.2s][%.2S]", {L"ab", "cd", L"efgh", "ijkl"}, L"[ab    ][    cd][ef][ij]"},
        Formatted{L"%s/%S", {std::wstring_view(L"view"), std::string_view("too")}, L"view/too"},
        // The argument's own type decides the value, whatever the length modifier says.
        Formatted{L"%d %hd %lld", {5000000000LL, 70000, -1}, L"5000000000 70000 -1"},
        Formatted{
            L"%x %x %I64x", {-1, std::int64_t{-1}, std::int16_t{-1}}, L"ffffffff ffffffffffffffff ffffffff"},
        Formatted{L"%d %u", {UINT_MAX, static_cast<signed char>(-1)}, L"-1 4294967295"},
        Formatted{L"%zu %.1f", {std::size_t{42}, 2.25f}, L"42 2.2"},
        // Extra arguments are ignored, as printf does.
        Formatted{L"%d", {1, 2, L"three"}, L"1"}));

// The variadic form accepts std::wstring, std::string, mutable arrays and string views, each taken
// as the matching wide or narrow string argument.
TEST(WideFormat, StringArgumentsComeInEveryForm) {
    const std::wstring wide = L"wide";
    const std::string narrow = "narrow";
    wchar_t mutableWide[] = L"mutable";
    char mutableNarrow[] = "bytes";
    EXPECT_EQ(FormatW(L"%s %S %s %S %s", wide, narrow, mutableWide, mutableNarrow, std::wstring_view(wide)),
              L"wide narrow mutable bytes wide");
}

// The numbers are the C library's: each format must give what snprintf gives with the same value.
template <class T>
void ExpectLikePrintf(const char* format, T value) {
    // Every format and value below fits in 512 bytes, so snprintf never truncates the reference
    // text.
    char expected[512];
    std::snprintf(expected, sizeof expected, format, value);
    // Streaming the format and value names the pair that failed.
    EXPECT_EQ(FormatW(Widen(format).c_str(), value), Widen(expected)) << format << " with " << value;
}

TEST(WideFormat, NumbersMatchPrintf) {
    // Each flag, width and precision combination meets the edge values, including INT_MIN and
    // INT_MAX; %.0d with 0 prints nothing, as in printf.
    for (const char* format : {"%d", "%i", "[%5d]", "[%-5d]", "%+d", "% d", "[%05d]", "%.3d", "[%8.3d]",
                               "[%-+8d]", "%.0d", "%x", "%X", "%#x", "%#X", "%o", "%#o", "%u", "[%08x]"}) {
        for (const int value : {0, 7, 42, -42, INT_MIN, INT_MAX}) {
            ExpectLikePrintf(format, value);
        }
    }
    for (const char* format : {"%f", "%.2f", "[%10.4f]", "[%-10.2e]", "%e", "%E", "%g", "%G", "%+.0f",
                               "%#.0f", "[%010.3f]", "%.10g", "%#g", "%F", "% f", "%lf"}) {
        // Values both small and large, such as 1e-5 and 1e10, make %g switch between its fixed and
        // exponent forms.
        for (const double value : {0.0, 3.14159265, -0.5, 1e10, 1e-5, 123456789.0}) {
            ExpectLikePrintf(format, value);
        }
    }
    for (const char* format : {"%llu", "%llx", "%lld", "[%-+25lld]"}) {
        // 18446744073709551615 is the largest unsigned 64-bit value; under %lld it reads as -1.
        for (const unsigned long long value : {0ULL, 18446744073709551615ULL, 1ULL << 40}) {
            ExpectLikePrintf(format, value);
        }
    }
    int local = 0;
    // The text for %p, null included, is whatever the C library gives, so only equality with
    // snprintf is required.
    for (const char* format : {"%p", "[%20p]", "[%-20p]"}) {
        ExpectLikePrintf(format, static_cast<const void*>(&local));
        ExpectLikePrintf(format, static_cast<const void*>(nullptr));
    }
}

TEST(WideFormat, WidthAndPrecisionMayComeFromArguments) {
    EXPECT_EQ(FormatW(L"[%*d]", 5, 42), L"[   42]");
    // A negative '*' width means left alignment in width 5, as in printf.
    EXPECT_EQ(FormatW(L"[%*d]", -5, 42), L"[42   ]");
    EXPECT_EQ(FormatW(L"[%-*s]", 6u, L"ab"), L"[ab    ]");
    EXPECT_EQ(FormatW(L"[%.*s]", 3, L"abcdef"), L"[abc]");
    // Both the width 8 and the precision 2 come from arguments, taken in order before the value.
    EXPECT_EQ(FormatW(L"[%*.*f]", 8, 2, 3.14159), L"[    3.14]");
    // A negative precision counts as none.
    EXPECT_EQ(FormatW(L"[%.*f]", -1, 1.5), L"[1.500000]");
}

TEST(WideFormat, HasNoLengthLimit) {
    // Each input is 100000 characters long, so a fixed-size buffer anywhere in the formatter would
    // show up as a cut result.
    const std::wstring wide(100000, L'w');
    const std::string narrow(100000, '\xE9');
    EXPECT_EQ(FormatW(L"<%s>", wide), L"<" + wide + L">");
    // Each narrow 0xE9 byte becomes one wide character.
    EXPECT_EQ(FormatW(L"%S", narrow), std::wstring(100000, L'\u00E9'));
    const std::wstring padded = FormatW(L"%100000d", 1);
    ASSERT_EQ(padded.size(), 100000u);
    EXPECT_EQ(padded.back(), L'1');
    // The width 100000 gives 99999 spaces and then the digit.
    EXPECT_EQ(padded.find_first_not_of(L' '), 99999u);
}

// A failing case; reason need only be a substring of the exception message.
struct Faulty {
    const wchar_t* format;
    std::vector<FormatArg> args;
    const char* reason;
};

class WideFormatFaults : public testing::TestWithParam<Faulty> {};

TEST_P(WideFormatFaults, ThrowInvalidArgumentSayingWhy) {
    try {
        FormatW(GetParam().format, std::span<const FormatArg>(GetParam().args));
        // Reached only if FormatW returned; an exception of any other type escapes the catch and
        // fails the test.
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_THAT(error.what(), HasSubstr(GetParam().reason));
    }
}

// Positions count wide characters from 0 and arguments count from 1: "50%" ends at position 2, and
// "%d and %d" fails at 7, where the second conversion starts. I64 is accepted but I32 is not; a
// '%' after flags or width is an unknown conversion; a '*' width of INT_MIN is rejected although
// other negative widths left-align; %c takes only 0 to 0xFFFF and %C only 0 to 255.
INSTANTIATE_TEST_SUITE_P(
    Formats, WideFormatFaults,
    testing::Values(
        Faulty{nullptr, {}, "the format is null"}, Faulty{L"%q", {1}, "unknown conversion 'q' at position 0"},
        Faulty{L"%I32d", {1}, "unknown conversion 'I'"}, Faulty{L"%5%", {}, "unknown conversion '%'"},
        Faulty{L"50%", {}, "unfinished conversion at position 2"},
        Faulty{L"%-08.3", {1}, "unfinished conversion"}, Faulty{L"%ll", {1}, "unfinished conversion"},
        Faulty{L"%d and %d", {1}, "too few arguments (1 given) at position 7"},
        Faulty{L"%*d", {5}, "too few arguments"}, Faulty{L"%s", {}, "too few arguments (0 given)"},
        Faulty{L"%d", {L"text"}, "argument 1 is a wide string, which does not fit %d"},
        Faulty{L"%x", {2.5}, "a floating-point number, which does not fit %x"},
        Faulty{L"%s", {5}, "an integer, which does not fit %s"},
        Faulty{L"%s", {"narrow"}, "a narrow string, which does not fit %s"},
        Faulty{L"%S", {L"wide"}, "a wide string, which does not fit %S"},
        Faulty{L"%hs", {L'w'}, "a wide character, which does not fit %hs"},
        Faulty{L"%c", {L"w"}, "a wide string, which does not fit %c"},
        Faulty{L"%f", {1}, "an integer, which does not fit %f"},
        Faulty{L"%p", {7}, "an integer, which does not fit %p"},
        Faulty{L"%c", {0x10000}, "the character value 65536 is not a UTF-16 code unit"},
        Faulty{L"%c", {-1}, "the character value -1 is not a UTF-16 code unit"},
        Faulty{L"%C", {300}, "the character value 300 is not a byte"},
        Faulty{L"%lls", {L"x"}, "the length modifier does not apply to %lls"},
        Faulty{L"%*d", {L"x", 1}, "the width '*' takes an integer, not a wide string"},
        Faulty{L"%.*f", {1.0, 1.0}, "the precision '*' takes an integer"},
        Faulty{L"%*d", {INT_MIN, 1}, "the width -2147483648 is out of range"},
        Faulty{L"%99999999999d", {1}, "the width is out of range"}));

// Each %n takes the nth insert, 1 to 9, as many times as it appears; %% gives one percent sign.
TEST(WideFormat, PositionalInsertsFillEveryPlaceTheyOccur) {
    EXPECT_EQ(
        FormatPositional(
            L"\r\nSince there are some unrecognized devices it's possilbe that you are not running "
            L"the most recent version of %1. (Current: %2).\r\nPlease visit %3 to download the "
            L"latest version of %1",
            {L"Tarn and Vale Configurator", L"Tarn and Vale Configurator v1.06", L"www.example.com"}),
        L"\r\nSince there are some unrecognized devices it's possilbe that you are not running the most "
        L"recent version of Tarn and Vale Configurator. (Current: Tarn and Vale Configurator v1.06).\r\n"
        L"Please visit www.example.com to download the latest version of Tarn and Vale Configurator");
    EXPECT_EQ(FormatPositional(L"    %1 version: %2 \r\n", {L"Vale", L"2.02"}),
              L"    Vale version: 2.02 \r\n");
    EXPECT_EQ(FormatPositional(L"%2%1%2 100%%", {L"a", L"b"}), L"bab 100%");
    // %9 is the highest insert a single digit reaches, so nine inserts are given.
    EXPECT_EQ(FormatPositional(L"%9", {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"nine"}), L"nine");
    EXPECT_EQ(FormatPositional(L"plain", {}), L"plain");
    // An insert is copied as it is, never read as a format itself.
    EXPECT_EQ(FormatPositional(L"<%1>", {L"%2 %s %"}), L"<%2 %s %>");
}

struct FaultyText {
    const wchar_t* text;
    // When true, the text gets the inserts one, two and three; when false, it gets none.
    bool withInserts; // three of them
    const char* reason;
};

class WideFormatPositionalFaults : public testing::TestWithParam<FaultyText> {};

TEST_P(WideFormatPositionalFaults, ThrowInvalidArgumentSayingWhy) {
    try {
        if (GetParam().withInserts) {
            FormatPositional(GetParam().text, {L"one", L"two", L"three"});
        } else {
            FormatPositional(GetParam().text, {});
        }
        // Reached only if FormatPositional returned.
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_THAT(error.what(), HasSubstr(GetParam().reason));
    }
}

// Positions count from 0: "%4" starts at 9 in "%1 %2 %3 %4", and a lone % at the end of "end %" is
// at 4; %0, a letter or a space after % is rejected.
INSTANTIATE_TEST_SUITE_P(
    Texts, WideFormatPositionalFaults,
    testing::Values(FaultyText{nullptr, false, "the text is null"},
                    FaultyText{L"%1", false, "%1 has no insert (0 given) at position 0"},
                    FaultyText{L"%1 %2 %3 %4", true, "%4 has no insert (3 given) at position 9"},
                    FaultyText{L"%0", true, "a % must be followed by a digit 1 to 9 or by %"},
                    FaultyText{L"%s", true, "must be followed by"},
                    FaultyText{L"50% off", true, "must be followed by"},
                    FaultyText{L"end %", true, "at position 4"}));

} // namespace
