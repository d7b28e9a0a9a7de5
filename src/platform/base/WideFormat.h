#pragma once
// Wide text formatting: printf-style with the Windows meaning of the conversions (FormatW), and by
// position, %1 to %9, as message texts are filled (FormatPositional). Both throw std::invalid_argument for
// a format they cannot fill, so that a faulty format is found instead of shown half-filled.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/base/WinTypes.h"

// One argument of FormatW. It keeps the argument's own type, so that each conversion can check that it
// fits; strings are referred to, not copied, and must outlive the call.
class FormatArg {
public:
    // An integer as a C call would pass it: promoted to at least int, with its width and signedness, so
    // that %x of -1 gives ffffffff for an int and 16 digits for a 64-bit value, as printf does.
    struct Integer {
        std::uint64_t bits; // sign-extended when signed
        bool isSigned;
        std::size_t bytes;
    };
    // A C string is read up to its terminator, or only up to the precision; a null one shows "(null)".
    struct WideCString {
        const wchar_t* text;
    };
    struct NarrowCString {
        const char* text;
    };
    using Value = std::variant<Integer, double, wchar_t, WideCString, std::wstring_view, NarrowCString,
                               std::string_view, const void*>;

    template <std::integral T>
    requires(!std::same_as<T, wchar_t> && !std::same_as<T, bool>) FormatArg(T number)
        : value(MakeInteger(number)) {}
    FormatArg(bool) = delete;
    FormatArg(wchar_t character) : value(character) {}
    FormatArg(double number) : value(number) {}
    FormatArg(const wchar_t* text) : value(WideCString{text}) {}
    FormatArg(const std::wstring& text) : value(std::wstring_view(text)) {}
    FormatArg(std::wstring_view text) : value(text) {}
    FormatArg(const char* text) : value(NarrowCString{text}) {}
    FormatArg(const std::string& text) : value(std::string_view(text)) {}
    FormatArg(std::string_view text) : value(text) {}
    template <class T>
    requires(!std::same_as<std::remove_cv_t<T>, char> && !std::same_as<std::remove_cv_t<T>, wchar_t>)
        FormatArg(const T* pointer)
        : value(static_cast<const void*>(pointer)) {}

    const Value& Get() const { return value; }

private:
    template <std::integral T>
    static Integer MakeInteger(T number) {
        static_assert(sizeof(T) <= sizeof(std::uint64_t), "integers wider than 64 bits are not supported");
        if constexpr (sizeof(T) < sizeof(int)) {
            return MakeInteger(static_cast<int>(number));
        } else {
            return Integer{static_cast<std::uint64_t>(number), std::is_signed_v<T>, sizeof(T)};
        }
    }

    Value value;
};

// Conversions d i u x X o c s S C p f F e E g G and %%, with the flags -+ 0#, a width and a precision
// (digits, or * taken from an integer argument) and the length modifiers h hh l ll I64 z. %s and %c take
// a wide string and character, %S and %C a narrow one converted from the ANSI code page (%ls and %lc are
// wide, %hs and %hc narrow). The argument's own type, never the length modifier, decides a number's
// value. A %c of character 0 adds nothing. Extra arguments are ignored. Throws std::invalid_argument for a
// null format, an unknown or unfinished conversion, too few arguments or an argument that does not fit.
std::wstring FormatW(LPCWSTR format, std::span<const FormatArg> args);

template <class... Args>
std::wstring FormatW(LPCWSTR format, const Args&... args) {
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    return FormatW(format, std::span<const FormatArg>(list));
}

// %1 to %9 stand for the inserts in order (each may occur any number of times) and %% for a percent sign.
// Inserts are copied as they are. Throws std::invalid_argument for a null text, a %n without an insert or
// a % followed by anything else.
std::wstring FormatPositional(LPCWSTR text, std::initializer_list<std::wstring_view> inserts);
