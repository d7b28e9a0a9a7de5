#include "platform/base/WideFormat.h"

#include <array>
#include <climits>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/base/TextConversion.h"

namespace {

// Merges several lambdas into one visitor for std::visit; the deduction guide below lets it be
// built straight from the lambdas.
template <class... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};
template <class... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

// Numbers take their size from the argument, so a length modifier only matters to characters and strings.
enum class Length { None, Short, Long, Other };

// Longest first, so that "hh" is not read as "h".
constexpr std::array<std::pair<std::wstring_view, Length>, 6> lengthModifiers = {{
    {L"hh", Length::Other},
    {L"h", Length::Short},
    {L"ll", Length::Other},
    {L"l", Length::Long},
    {L"I64", Length::Other},
    {L"z", Length::Other},
}};

// One parsed conversion; width and precision stay empty when the format gives none, which the
// padding and the rebuilt narrow format both rely on.
struct Directive {
    std::size_t start = 0; // where the '%' is, for the messages
    bool leftAlign = false;
    bool plus = false;
    bool space = false;
    bool zeroPad = false;
    bool alternate = false;
    std::optional<int> width;
    std::optional<int> precision;
    Length length = Length::None;
    wchar_t conversion = 0;
};

// Any letter outside this set ends in Reject, so the parser never guesses at a conversion.
constexpr std::wstring_view conversions = L"diuxXocsSCpfFeEgG";
constexpr std::wstring_view nullText = L"(null)";
// The largest UTF-16 code unit, the upper bound for a wide %c.
constexpr wchar_t lastWideUnit = 0xFFFF;
// A narrow character may come as a signed or an unsigned char.
constexpr long long lowestByte = -128;
// With lowestByte this accepts -128 to 255, so a byte passed as signed char or as unsigned char
// both fit.
constexpr long long highestByte = 0xFF;

// Both the C-string and the view form of each text width get the same name, since the messages
// only need the kind.
const char* KindName(const FormatArg& arg) {
    return std::visit(Overloaded{
                          [](const FormatArg::Integer&) { return "an integer"; },
                          [](double) { return "a floating-point number"; },
                          [](wchar_t) { return "a wide character"; },
                          [](FormatArg::WideCString) { return "a wide string"; },
                          [](std::wstring_view) { return "a wide string"; },
                          [](FormatArg::NarrowCString) { return "a narrow string"; },
                          [](std::string_view) { return "a narrow string"; },
                          [](const void*) { return "a pointer"; },
                      },
                      arg.Get());
}

// A 4-byte argument is sign-extended from its low 32 bits, so bits 0xFFFFFFFF with 4 bytes read as
// -1; every other size takes all 64 bits as they are.
long long SignedValue(const FormatArg::Integer& number) {
    if (number.bytes == sizeof(std::int32_t)) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(number.bits));
    }
    return static_cast<long long>(number.bits);
}

// A 4-byte argument keeps only its low 32 bits, so a 4-byte -1 printed with %u shows 4294967295.
unsigned long long UnsignedValue(const FormatArg::Integer& number) {
    if (number.bytes == sizeof(std::uint32_t)) {
        return static_cast<std::uint32_t>(number.bits);
    }
    return number.bits;
}

// Whether the argument's value itself, read by its own signedness, lies in [low, high].
bool InRange(const FormatArg::Integer& number, long long low, long long high) {
    // Signed values compare directly. An unsigned value needs a non-negative high bound, and any
    // low bound of zero or less holds for it. For example, a 4-byte unsigned 0xFFFFFFFF against
    // [-128, 255] fails because 4294967295 > 255.
    if (number.isSigned) {
        const long long value = SignedValue(number);
        return value >= low && value <= high;
    }
    const unsigned long long value = UnsignedValue(number);
    return high >= 0 && value <= static_cast<unsigned long long>(high) &&
           (low <= 0 || value >= static_cast<unsigned long long>(low));
}

std::string ValueText(const FormatArg::Integer& number) {
    return number.isSigned ? std::to_string(SignedValue(number)) : std::to_string(UnsignedValue(number));
}

// The value of an integer or of a character, as the conversions of numbers and characters see it.
std::optional<FormatArg::Integer> IntegerOf(const FormatArg& arg) {
    // A wchar_t becomes a signed int-sized integer, so L'A' reads as the signed value 65 for %d or
    // a narrow %c.
    if (const auto* number = std::get_if<FormatArg::Integer>(&arg.Get())) {
        return *number;
    }
    if (const auto* character = std::get_if<wchar_t>(&arg.Get())) {
        return FormatArg::Integer{static_cast<std::uint64_t>(static_cast<int>(*character)), true,
                                  sizeof(int)};
    }
    return std::nullopt;
}

// Stops at a NUL or at precision characters, whichever comes first, so with a precision the text
// is never read past that many characters.
template <class Char>
std::size_t BoundedLength(const Char* text, std::optional<int> precision) {
    std::size_t length = 0;
    while ((!precision || length < static_cast<std::size_t>(*precision)) && text[length] != 0) {
        ++length;
    }
    return length;
}

// substr clamps, so a precision longer than the text keeps all of it.
std::wstring_view Truncated(std::wstring_view text, std::optional<int> precision) {
    return precision ? text.substr(0, static_cast<std::size_t>(*precision)) : text;
}

// Widens byte by byte; used only on snprintf's output.
std::wstring WidenAscii(std::string_view text) {
    return std::wstring(text.begin(), text.end());
}

// Holds the format, the arguments, a cursor into the format, the index of the next argument and
// the growing result; Run drives it once from start to end.
class Formatter {
public:
    Formatter(std::wstring_view format, std::span<const FormatArg> args) : format(format), args(args) {}

    std::wstring Run() {
        // Each pass copies the literal text before a '%', then handles the directive; parsing
        // moves position past the directive, so the next search starts after it.
        for (std::size_t percent = format.find(L'%'); percent != std::wstring_view::npos;
             percent = format.find(L'%', position)) {
            result.append(format.substr(position, percent - position));
            position = percent + 1;
            // "%%" takes no argument and cannot carry flags or a width.
            if (Peek() == L'%') {
                result.push_back(L'%');
                ++position;
            } else {
                Convert(ParseDirective(percent));
            }
        }
        // Copies the literal text after the last directive, or the whole format when it has none.
        result.append(format.substr(position));
        return std::move(result);
    }

private:
    wchar_t Peek() const { return position < format.size() ? format[position] : L'\0'; }

    // The message holds the reason, the position of the '%' and the whole format in ANSI, for
    // example "unknown conversion 'q' at position 3".
    [[noreturn]] void Reject(const Directive& directive, const std::string& reason) const {
        throw std::invalid_argument("FormatW: " + reason + " at position " + std::to_string(directive.start) +
                                    " of \"" + WideToAnsi(format) + "\"");
    }

    // Pieces are read in printf's order: flags, width, precision, length, conversion. A '*' width
    // or precision takes its argument before the value's own argument.
    Directive ParseDirective(std::size_t start) {
        Directive directive;
        directive.start = start;
        ParseFlags(directive);
        directive.width = ParseCount(directive, "width");
        // A width of -5 from '*' becomes left alignment with width 5.
        if (directive.width && *directive.width < 0) {
            // A negative width taken from an argument means left alignment, as in printf.
            directive.leftAlign = true;
            directive.width = -*directive.width;
        }
        if (Peek() == L'.') {
            ++position;
            // A '.' with no digits means precision 0, as in printf; a negative precision from '*'
            // counts as no precision at all.
            directive.precision = ParseCount(directive, "precision").value_or(0);
            if (*directive.precision < 0) {
                directive.precision.reset();
            }
        }
        directive.length = ParseLength();
        // A format that ends right after the '%', the flags or the modifiers is rejected.
        if (position >= format.size()) {
            Reject(directive, "unfinished conversion");
        }
        const wchar_t conversion = Peek();
        if (conversions.find(conversion) == std::wstring_view::npos) {
            Reject(directive, "unknown conversion '" + WideToAnsi(std::wstring(1, conversion)) + "'");
        }
        ++position;
        directive.conversion = conversion;
        return directive;
    }

    void ParseFlags(Directive& directive) {
        // Flags may repeat and come in any order, so "%-0+5d" sets three flags before the width.
        for (;; ++position) {
            switch (Peek()) {
            case L'-':
                directive.leftAlign = true;
                break;
            case L'+':
                directive.plus = true;
                break;
            case L' ':
                directive.space = true;
                break;
            case L'0':
                directive.zeroPad = true;
                break;
            case L'#':
                directive.alternate = true;
                break;
            default:
                return;
            }
        }
    }

    // Digits, or * for the next argument, which must be an integer.
    std::optional<int> ParseCount(const Directive& directive, const std::string& what) {
        // A '*' takes the next argument, which must be an integer.
        if (Peek() == L'*') {
            ++position;
            const FormatArg& arg = NextArg(directive);
            const auto* number = std::get_if<FormatArg::Integer>(&arg.Get());
            if (!number) {
                Reject(directive, std::string("the ") + what + " '*' takes an integer, not " + KindName(arg));
            }
            // INT_MIN is excluded so that a negative width can be turned into its magnitude.
            if (!InRange(*number, -INT_MAX, INT_MAX)) {
                Reject(directive, "the " + what + " " + ValueText(*number) + " is out of range");
            }
            // The range check above ensures the value fits an int either way.
            return number->isSigned ? static_cast<int>(SignedValue(*number))
                                    : static_cast<int>(UnsignedValue(*number));
        }
        // No digits means no count; the caller treats it as absent.
        if (Peek() < L'0' || Peek() > L'9') {
            return std::nullopt;
        }
        long long value = 0;
        // The check runs after each digit, so value never grows past INT_MAX * 10 + 9, which fits
        // a long long.
        for (; Peek() >= L'0' && Peek() <= L'9'; ++position) {
            value = value * 10 + (Peek() - L'0');
            if (value > INT_MAX) {
                Reject(directive, "the " + what + " is out of range");
            }
        }
        return static_cast<int>(value);
    }

    Length ParseLength() {
        // The first match wins, which is why the table lists longer modifiers first.
        for (const auto& [modifier, length] : lengthModifiers) {
            if (format.substr(position, modifier.size()) == modifier) {
                position += modifier.size();
                return length;
            }
        }
        return Length::None;
    }

    const FormatArg& NextArg(const Directive& directive) {
        // Arguments are used strictly left to right, '*' counts included; after the increment
        // nextArg is the 1-based number of the argument just taken.
        if (nextArg >= args.size()) {
            Reject(directive, "too few arguments (" + std::to_string(args.size()) + " given)");
        }
        return args[nextArg++];
    }

    // Fetches the conversion's own argument, after any '*' arguments; every floating-point letter
    // falls through to the default case.
    void Convert(const Directive& directive) {
        const FormatArg& arg = NextArg(directive);
        switch (directive.conversion) {
        case L'd':
        case L'i':
            FormatInteger(directive, arg, true);
            break;
        case L'u':
        case L'x':
        case L'X':
        case L'o':
            FormatInteger(directive, arg, false);
            break;
        case L'c':
        case L'C':
            // Text is padded here; numbers get their padding from snprintf.
            Pad(directive, FormatCharacter(directive, arg));
            break;
        case L's':
        case L'S':
            Pad(directive, FormatString(directive, arg));
            break;
        case L'p':
            FormatPointer(directive, arg);
            break;
        default:
            FormatFloating(directive, arg);
            break;
        }
    }

    // The directive exactly as written so far, for example "%-5hs", for the messages.
    std::string Written(const Directive& directive) const {
        return WideToAnsi(format.substr(directive.start, position - directive.start));
    }

    [[noreturn]] void RejectArgument(const Directive& directive, const FormatArg& arg) const {
        // nextArg has already moved past this argument, so it is its 1-based number.
        Reject(directive, "argument " + std::to_string(nextArg) + " is " + KindName(arg) +
                              ", which does not fit " + Written(directive));
    }

    // %s and %c are wide unless h makes them narrow; %S and %C narrow unless l makes them wide.
    bool IsWideText(const Directive& directive) const {
        // So %ls and %hs pick wide and narrow text explicitly, while %S without a modifier is
        // narrow.
        switch (directive.length) {
        case Length::None:
            return directive.conversion == L'c' || directive.conversion == L's';
        case Length::Short:
            return false;
        case Length::Long:
            return true;
        case Length::Other:
            break;
        }
        // hh, ll, I64 and z are rejected for characters and strings.
        Reject(directive, "the length modifier does not apply to " + Written(directive));
    }

    std::wstring FormatCharacter(const Directive& directive, const FormatArg& arg) const {
        const std::optional<FormatArg::Integer> number = IntegerOf(arg);
        if (!number) {
            RejectArgument(directive, arg);
        }
        wchar_t character = 0;
        // A wchar_t under a wide conversion passes unchanged; anything else goes by its numeric
        // value, range-checked for the wanted width.
        if (const auto* wide = std::get_if<wchar_t>(&arg.Get()); wide && IsWideText(directive)) {
            character = *wide;
        } else if (IsWideText(directive)) {
            // A wide %c takes only 0 to 0xFFFF, so 0x10000 is rejected.
            if (!InRange(*number, 0, lastWideUnit)) {
                Reject(directive, "the character value " + ValueText(*number) + " is not a UTF-16 code unit");
            }
            character = static_cast<wchar_t>(number->bits);
        } else {
            // -128 and 128 both become the byte 0x80, so a narrow character passed signed or
            // unsigned decodes to the same wide character through the code page.
            if (!InRange(*number, lowestByte, highestByte)) {
                Reject(directive, "the character value " + ValueText(*number) + " is not a byte");
            }
            character = AnsiToWide(std::string(1, static_cast<char>(number->bits)))[0];
        }
        // A NUL would cut the text wherever it is shown.
        return character == 0 ? std::wstring() : std::wstring(1, character);
    }

    // A wide directive takes only the wide forms and a narrow one only the narrow forms. A null C
    // string prints "(null)" cut to the precision, so "%.3s" of null gives "(nu".
    std::wstring FormatString(const Directive& directive, const FormatArg& arg) const {
        const bool wide = IsWideText(directive);
        return std::visit(
            Overloaded{
                [&](FormatArg::WideCString text) -> std::wstring {
                    if (!wide) {
                        RejectArgument(directive, arg);
                    }
                    // BoundedLength stops at the precision, so the text is never read beyond the
                    // characters shown.
                    return text.text ? std::wstring(text.text, BoundedLength(text.text, directive.precision))
                                     : std::wstring(Truncated(nullText, directive.precision));
                },
                [&](std::wstring_view text) -> std::wstring {
                    if (!wide) {
                        RejectArgument(directive, arg);
                    }
                    return std::wstring(Truncated(text, directive.precision));
                },
                [&](FormatArg::NarrowCString text) -> std::wstring {
                    if (wide) {
                        RejectArgument(directive, arg);
                    }
                    return text.text ? AnsiToWide(std::string_view(
                                           text.text, BoundedLength(text.text, directive.precision)))
                                     : std::wstring(Truncated(nullText, directive.precision));
                },
                [&](std::string_view text) -> std::wstring {
                    if (wide) {
                        RejectArgument(directive, arg);
                    }
                    // substr clamps, so a precision past the end keeps the whole view.
                    return AnsiToWide(directive.precision
                                          ? text.substr(0, static_cast<std::size_t>(*directive.precision))
                                          : text);
                },
                [&](const auto&) -> std::wstring { RejectArgument(directive, arg); },
            },
            arg.Get());
    }

    // Text and characters are padded with blanks, never zeros, as the C library does.
    void Pad(const Directive& directive, const std::wstring& text) {
        // Width 5 with the text "ab" gives three blanks before it, or after it when '-' was given.
        const std::size_t width = directive.width ? static_cast<std::size_t>(*directive.width) : 0;
        const std::size_t padding = width > text.size() ? width - text.size() : 0;
        if (!directive.leftAlign) {
            result.append(padding, L' ');
        }
        result.append(text);
        if (directive.leftAlign) {
            result.append(padding, L' ');
        }
    }

    // The C library formats the numbers; its format is rebuilt from the parsed pieces with the width and
    // precision passed as arguments.
    template <class Value>
    void AppendPrinted(const Directive& directive, const std::string& lengthAndConversion, bool withFlags,
                       Value value) {
        // A signed %+08.3d becomes "%+0*.*lld", called with 8 and 3 before the value; '-' is
        // always kept, the other flags only when withFlags is set.
        std::string narrowFormat = "%";
        if (directive.leftAlign) {
            narrowFormat += '-';
        }
        if (withFlags) {
            narrowFormat += std::string(directive.plus ? "+" : "") + (directive.space ? " " : "") +
                            (directive.zeroPad ? "0" : "") + (directive.alternate ? "#" : "");
        }
        // The width always goes in as '*', and 0 when absent, which sets no minimum.
        narrowFormat += (directive.precision ? "*.*" : "*") + lengthAndConversion;
        const int width = directive.width.value_or(0);
        const auto print = [&](char* buffer, std::size_t size) {
            return directive.precision
                       ? std::snprintf(buffer, size, narrowFormat.c_str(), width, *directive.precision, value)
                       : std::snprintf(buffer, size, narrowFormat.c_str(), width, value);
        };
        // The first call with no buffer only measures; a negative result means snprintf could not
        // format the value.
        const int length = print(nullptr, 0);
        if (length < 0) {
            Reject(directive, "the number cannot be formatted");
        }
        // One more byte for snprintf's terminating NUL, which the resize then drops.
        std::string printed(static_cast<std::size_t>(length) + 1, '\0');
        print(printed.data(), printed.size());
        printed.resize(static_cast<std::size_t>(length));
        result.append(WidenAscii(printed));
    }

    // The format always uses "ll", matching the long long or unsigned long long passed. The
    // conversion picks the reading, not the argument: a 4-byte signed -1 under %x prints ffffffff.
    void FormatInteger(const Directive& directive, const FormatArg& arg, bool asSigned) {
        const std::optional<FormatArg::Integer> number = IntegerOf(arg);
        if (!number) {
            RejectArgument(directive, arg);
        }
        const std::string conversion = "ll" + WideToAnsi(std::wstring(1, directive.conversion));
        if (asSigned) {
            AppendPrinted(directive, conversion, true, SignedValue(*number));
        } else {
            AppendPrinted(directive, conversion, true, UnsignedValue(*number));
        }
    }

    void FormatFloating(const Directive& directive, const FormatArg& arg) {
        // Only a double is accepted, so an integer under %f is rejected instead of misread; any
        // length modifier is left out of the rebuilt format.
        const auto* number = std::get_if<double>(&arg.Get());
        if (!number) {
            RejectArgument(directive, arg);
        }
        AppendPrinted(directive, WideToAnsi(std::wstring(1, directive.conversion)), true, *number);
    }

    void FormatPointer(const Directive& directive, const FormatArg& arg) {
        // A C string of either width is accepted and printed as its address.
        const void* const pointer =
            std::visit(Overloaded{
                           [](const void* address) { return address; },
                           [](FormatArg::WideCString text) -> const void* { return text.text; },
                           [](FormatArg::NarrowCString text) -> const void* { return text.text; },
                           [&](const auto&) -> const void* { RejectArgument(directive, arg); },
                       },
                       arg.Get());
        // Only the alignment applies to a pointer; the C library leaves the other flags undefined for it.
        Directive plain = directive;
        // Precision is dropped and withFlags is false, so only the width and '-' reach snprintf.
        plain.precision.reset();
        AppendPrinted(plain, "p", false, pointer);
    }

    const std::wstring_view format;
    const std::span<const FormatArg> args;
    // Cursor into format: the first character not yet copied or parsed.
    std::size_t position = 0;
    std::size_t nextArg = 0;
    std::wstring result;
};

} // namespace

// Arguments left over after the last directive are ignored; only missing ones are an error.
std::wstring FormatW(LPCWSTR format, std::span<const FormatArg> args) {
    if (!format) {
        throw std::invalid_argument("FormatW: the format is null");
    }
    return Formatter(format, args).Run();
}

// %1 to %9 take the insert with that number and %% is a literal percent; anything else throws.
// Only one digit is read, so "%10" is insert 1 followed by "0", and "%2 of %1" with "a" and "b"
// gives "b of a".
std::wstring FormatPositional(LPCWSTR text, std::initializer_list<std::wstring_view> inserts) {
    if (!text) {
        throw std::invalid_argument("FormatPositional: the text is null");
    }
    const std::wstring_view source(text);
    std::wstring result;
    std::size_t position = 0;
    for (std::size_t percent = source.find(L'%'); percent != std::wstring_view::npos;
         percent = source.find(L'%', position)) {
        result.append(source.substr(position, percent - position));
        // A '%' at the very end sees a NUL here and is rejected as not followed by a digit.
        const wchar_t next = percent + 1 < source.size() ? source[percent + 1] : L'\0';
        position = percent + 2;
        if (next == L'%') {
            result.push_back(L'%');
        } else if (next >= L'1' && next <= L'9' && static_cast<std::size_t>(next - L'0') <= inserts.size()) {
            result.append(inserts.begin()[next - L'1']);
        } else {
            std::string what = "a % must be followed by a digit 1 to 9 or by %";
            if (next >= L'1' && next <= L'9') {
                // Names the insert that was asked for, for example "%7", when fewer inserts were
                // given.
                what = std::string(1, '%');
                what += static_cast<char>(next);
                what += " has no insert (" + std::to_string(inserts.size()) + " given)";
            }
            throw std::invalid_argument("FormatPositional: " + what + " at position " +
                                        std::to_string(percent) + " of \"" + WideToAnsi(source) + "\"");
        }
    }
    result.append(source.substr(position));
    return result;
}
