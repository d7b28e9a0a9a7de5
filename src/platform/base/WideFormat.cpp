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

struct Spec {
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

constexpr std::wstring_view conversions = L"diuxXocsSCpfFeEgG";
constexpr std::wstring_view nullText = L"(null)";
constexpr wchar_t lastWideUnit = 0xFFFF;
// A narrow character may come as a signed or an unsigned char.
constexpr long long lowestByte = -128;
constexpr long long highestByte = 0xFF;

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

long long SignedValue(const FormatArg::Integer& number) {
    if (number.bytes == sizeof(std::int32_t)) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(number.bits));
    }
    return static_cast<long long>(number.bits);
}

unsigned long long UnsignedValue(const FormatArg::Integer& number) {
    if (number.bytes == sizeof(std::uint32_t)) {
        return static_cast<std::uint32_t>(number.bits);
    }
    return number.bits;
}

// Whether the argument's value itself, read by its own signedness, lies in [low, high].
bool InRange(const FormatArg::Integer& number, long long low, long long high) {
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
    if (const auto* number = std::get_if<FormatArg::Integer>(&arg.Get())) {
        return *number;
    }
    if (const auto* character = std::get_if<wchar_t>(&arg.Get())) {
        return FormatArg::Integer{static_cast<std::uint64_t>(static_cast<int>(*character)), true,
                                  sizeof(int)};
    }
    return std::nullopt;
}

template <class Char>
std::size_t BoundedLength(const Char* text, std::optional<int> precision) {
    std::size_t length = 0;
    while ((!precision || length < static_cast<std::size_t>(*precision)) && text[length] != 0) {
        ++length;
    }
    return length;
}

std::wstring_view Truncated(std::wstring_view text, std::optional<int> precision) {
    return precision ? text.substr(0, static_cast<std::size_t>(*precision)) : text;
}

std::wstring WidenAscii(std::string_view text) {
    return std::wstring(text.begin(), text.end());
}

class Formatter {
public:
    Formatter(std::wstring_view format, std::span<const FormatArg> args) : format(format), args(args) {}

    std::wstring Run() {
        for (std::size_t percent = format.find(L'%'); percent != std::wstring_view::npos;
             percent = format.find(L'%', position)) {
            result.append(format.substr(position, percent - position));
            position = percent + 1;
            if (Peek() == L'%') {
                result.push_back(L'%');
                ++position;
            } else {
                Convert(ParseSpec(percent));
            }
        }
        result.append(format.substr(position));
        return std::move(result);
    }

private:
    wchar_t Peek() const { return position < format.size() ? format[position] : L'\0'; }

    [[noreturn]] void Reject(const Spec& spec, const std::string& reason) const {
        throw std::invalid_argument("FormatW: " + reason + " at position " + std::to_string(spec.start) +
                                    " of \"" + WideToAnsi(format) + "\"");
    }

    Spec ParseSpec(std::size_t start) {
        Spec spec;
        spec.start = start;
        ParseFlags(spec);
        spec.width = ParseCount(spec, "width");
        if (spec.width && *spec.width < 0) {
            // A negative width taken from an argument means left alignment, as in printf.
            spec.leftAlign = true;
            spec.width = -*spec.width;
        }
        if (Peek() == L'.') {
            ++position;
            spec.precision = ParseCount(spec, "precision").value_or(0);
            if (*spec.precision < 0) {
                spec.precision.reset();
            }
        }
        spec.length = ParseLength();
        if (position >= format.size()) {
            Reject(spec, "unfinished conversion");
        }
        const wchar_t conversion = Peek();
        if (conversions.find(conversion) == std::wstring_view::npos) {
            Reject(spec, "unknown conversion '" + WideToAnsi(std::wstring(1, conversion)) + "'");
        }
        ++position;
        spec.conversion = conversion;
        return spec;
    }

    void ParseFlags(Spec& spec) {
        for (;; ++position) {
            switch (Peek()) {
            case L'-':
                spec.leftAlign = true;
                break;
            case L'+':
                spec.plus = true;
                break;
            case L' ':
                spec.space = true;
                break;
            case L'0':
                spec.zeroPad = true;
                break;
            case L'#':
                spec.alternate = true;
                break;
            default:
                return;
            }
        }
    }

    // Digits, or * for the next argument, which must be an integer.
    std::optional<int> ParseCount(const Spec& spec, const std::string& what) {
        if (Peek() == L'*') {
            ++position;
            const FormatArg& arg = NextArg(spec);
            const auto* number = std::get_if<FormatArg::Integer>(&arg.Get());
            if (!number) {
                Reject(spec, std::string("the ") + what + " '*' takes an integer, not " + KindName(arg));
            }
            // INT_MIN is excluded so that a negative width can be turned into its magnitude.
            if (!InRange(*number, -INT_MAX, INT_MAX)) {
                Reject(spec, "the " + what + " " + ValueText(*number) + " is out of range");
            }
            return number->isSigned ? static_cast<int>(SignedValue(*number))
                                    : static_cast<int>(UnsignedValue(*number));
        }
        if (Peek() < L'0' || Peek() > L'9') {
            return std::nullopt;
        }
        long long value = 0;
        for (; Peek() >= L'0' && Peek() <= L'9'; ++position) {
            value = value * 10 + (Peek() - L'0');
            if (value > INT_MAX) {
                Reject(spec, "the " + what + " is out of range");
            }
        }
        return static_cast<int>(value);
    }

    Length ParseLength() {
        for (const auto& [modifier, length] : lengthModifiers) {
            if (format.substr(position, modifier.size()) == modifier) {
                position += modifier.size();
                return length;
            }
        }
        return Length::None;
    }

    const FormatArg& NextArg(const Spec& spec) {
        if (nextArg >= args.size()) {
            Reject(spec, "too few arguments (" + std::to_string(args.size()) + " given)");
        }
        return args[nextArg++];
    }

    void Convert(const Spec& spec) {
        const FormatArg& arg = NextArg(spec);
        switch (spec.conversion) {
        case L'd':
        case L'i':
            FormatInteger(spec, arg, true);
            break;
        case L'u':
        case L'x':
        case L'X':
        case L'o':
            FormatInteger(spec, arg, false);
            break;
        case L'c':
        case L'C':
            Pad(spec, FormatCharacter(spec, arg));
            break;
        case L's':
        case L'S':
            Pad(spec, FormatString(spec, arg));
            break;
        case L'p':
            FormatPointer(spec, arg);
            break;
        default:
            FormatFloating(spec, arg);
            break;
        }
    }

    std::string Written(const Spec& spec) const {
        return WideToAnsi(format.substr(spec.start, position - spec.start));
    }

    [[noreturn]] void RejectArgument(const Spec& spec, const FormatArg& arg) const {
        Reject(spec, "argument " + std::to_string(nextArg) + " is " + KindName(arg) +
                         ", which does not fit " + Written(spec));
    }

    // %s and %c are wide unless h makes them narrow; %S and %C narrow unless l makes them wide.
    bool IsWideText(const Spec& spec) const {
        switch (spec.length) {
        case Length::None:
            return spec.conversion == L'c' || spec.conversion == L's';
        case Length::Short:
            return false;
        case Length::Long:
            return true;
        case Length::Other:
            break;
        }
        Reject(spec, "the length modifier does not apply to " + Written(spec));
    }

    std::wstring FormatCharacter(const Spec& spec, const FormatArg& arg) const {
        const std::optional<FormatArg::Integer> number = IntegerOf(arg);
        if (!number) {
            RejectArgument(spec, arg);
        }
        wchar_t character = 0;
        if (const auto* wide = std::get_if<wchar_t>(&arg.Get()); wide && IsWideText(spec)) {
            character = *wide;
        } else if (IsWideText(spec)) {
            if (!InRange(*number, 0, lastWideUnit)) {
                Reject(spec, "the character value " + ValueText(*number) + " is not a UTF-16 code unit");
            }
            character = static_cast<wchar_t>(number->bits);
        } else {
            if (!InRange(*number, lowestByte, highestByte)) {
                Reject(spec, "the character value " + ValueText(*number) + " is not a byte");
            }
            character = AnsiToWide(std::string(1, static_cast<char>(number->bits)))[0];
        }
        // A NUL would cut the text wherever it is shown.
        return character == 0 ? std::wstring() : std::wstring(1, character);
    }

    std::wstring FormatString(const Spec& spec, const FormatArg& arg) const {
        const bool wide = IsWideText(spec);
        return std::visit(
            Overloaded{
                [&](FormatArg::WideCString text) -> std::wstring {
                    if (!wide) {
                        RejectArgument(spec, arg);
                    }
                    return text.text ? std::wstring(text.text, BoundedLength(text.text, spec.precision))
                                     : std::wstring(Truncated(nullText, spec.precision));
                },
                [&](std::wstring_view text) -> std::wstring {
                    if (!wide) {
                        RejectArgument(spec, arg);
                    }
                    return std::wstring(Truncated(text, spec.precision));
                },
                [&](FormatArg::NarrowCString text) -> std::wstring {
                    if (wide) {
                        RejectArgument(spec, arg);
                    }
                    return text.text ? AnsiToWide(std::string_view(text.text,
                                                                   BoundedLength(text.text, spec.precision)))
                                     : std::wstring(Truncated(nullText, spec.precision));
                },
                [&](std::string_view text) -> std::wstring {
                    if (wide) {
                        RejectArgument(spec, arg);
                    }
                    return AnsiToWide(
                        spec.precision ? text.substr(0, static_cast<std::size_t>(*spec.precision)) : text);
                },
                [&](const auto&) -> std::wstring { RejectArgument(spec, arg); },
            },
            arg.Get());
    }

    // Text and characters are padded with blanks, never zeros, as the C library does.
    void Pad(const Spec& spec, const std::wstring& text) {
        const std::size_t width = spec.width ? static_cast<std::size_t>(*spec.width) : 0;
        const std::size_t padding = width > text.size() ? width - text.size() : 0;
        if (!spec.leftAlign) {
            result.append(padding, L' ');
        }
        result.append(text);
        if (spec.leftAlign) {
            result.append(padding, L' ');
        }
    }

    // The C library formats the numbers; its format is rebuilt from the parsed pieces with the width and
    // precision passed as arguments.
    template <class Value>
    void AppendPrinted(const Spec& spec, const std::string& lengthAndConversion, bool withFlags,
                       Value value) {
        std::string narrowFormat = "%";
        if (spec.leftAlign) {
            narrowFormat += '-';
        }
        if (withFlags) {
            narrowFormat += std::string(spec.plus ? "+" : "") + (spec.space ? " " : "") +
                            (spec.zeroPad ? "0" : "") + (spec.alternate ? "#" : "");
        }
        narrowFormat += (spec.precision ? "*.*" : "*") + lengthAndConversion;
        const int width = spec.width.value_or(0);
        const auto print = [&](char* buffer, std::size_t size) {
            return spec.precision
                       ? std::snprintf(buffer, size, narrowFormat.c_str(), width, *spec.precision, value)
                       : std::snprintf(buffer, size, narrowFormat.c_str(), width, value);
        };
        const int length = print(nullptr, 0);
        if (length < 0) {
            Reject(spec, "the number cannot be formatted");
        }
        std::string printed(static_cast<std::size_t>(length) + 1, '\0');
        print(printed.data(), printed.size());
        printed.resize(static_cast<std::size_t>(length));
        result.append(WidenAscii(printed));
    }

    void FormatInteger(const Spec& spec, const FormatArg& arg, bool asSigned) {
        const std::optional<FormatArg::Integer> number = IntegerOf(arg);
        if (!number) {
            RejectArgument(spec, arg);
        }
        const std::string conversion = "ll" + WideToAnsi(std::wstring(1, spec.conversion));
        if (asSigned) {
            AppendPrinted(spec, conversion, true, SignedValue(*number));
        } else {
            AppendPrinted(spec, conversion, true, UnsignedValue(*number));
        }
    }

    void FormatFloating(const Spec& spec, const FormatArg& arg) {
        const auto* number = std::get_if<double>(&arg.Get());
        if (!number) {
            RejectArgument(spec, arg);
        }
        AppendPrinted(spec, WideToAnsi(std::wstring(1, spec.conversion)), true, *number);
    }

    void FormatPointer(const Spec& spec, const FormatArg& arg) {
        const void* const pointer =
            std::visit(Overloaded{
                           [](const void* address) { return address; },
                           [](FormatArg::WideCString text) -> const void* { return text.text; },
                           [](FormatArg::NarrowCString text) -> const void* { return text.text; },
                           [&](const auto&) -> const void* { RejectArgument(spec, arg); },
                       },
                       arg.Get());
        // Only the alignment applies to a pointer; the C library leaves the other flags undefined for it.
        Spec plain = spec;
        plain.precision.reset();
        AppendPrinted(plain, "p", false, pointer);
    }

    const std::wstring_view format;
    const std::span<const FormatArg> args;
    std::size_t position = 0;
    std::size_t nextArg = 0;
    std::wstring result;
};

} // namespace

std::wstring FormatW(LPCWSTR format, std::span<const FormatArg> args) {
    if (!format) {
        throw std::invalid_argument("FormatW: the format is null");
    }
    return Formatter(format, args).Run();
}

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
        const wchar_t next = percent + 1 < source.size() ? source[percent + 1] : L'\0';
        position = percent + 2;
        if (next == L'%') {
            result.push_back(L'%');
        } else if (next >= L'1' && next <= L'9' && static_cast<std::size_t>(next - L'0') <= inserts.size()) {
            result.append(inserts.begin()[next - L'1']);
        } else {
            const std::string what = next >= L'1' && next <= L'9'
                                         ? "%" + std::string(1, static_cast<char>(next)) +
                                               " has no insert (" + std::to_string(inserts.size()) + " given)"
                                         : "a % must be followed by a digit 1 to 9 or by %";
            throw std::invalid_argument("FormatPositional: " + what + " at position " +
                                        std::to_string(percent) + " of \"" + WideToAnsi(source) + "\"");
        }
    }
    result.append(source.substr(position));
    return result;
}
