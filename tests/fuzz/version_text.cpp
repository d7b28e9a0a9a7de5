// The reply to "V0", as the fuzzer writes it, read as the connection reads it
// (CUsbComm::ReadFirmwareVersion): the bytes made wide through the ANSI code page, then read as a firmware
// version without a model and in the numbering of each model. What the code promises of that reading:
// - the code page gives every byte back;
// - a text is recognised by the patterns exactly when the version reader takes it, by the first pattern
//   whose mask fits it (a mask fits character by character), and cut into the parts its layout names;
// - a text of no known form leaves the version as it was;
// - without a model the version is the parts' numbers and letter as they read;
// - the version reads back from its own text as itself, in every model's numbering: the current numbering
//   maps nothing further.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Oracle.h"
#include "models/BaseConfig.h"
#include "models/Config_Tarn.h"
#include "models/Config_Vale.h"
#include "models/FirmwareVersion.h"
#include "models/VersionStrings.h"
#include "platform/base/TextConversion.h"

namespace {

using CUsbController::BaseConfig;
using CUsbController::FirmwareVersion;
using CUsbController::VersionMatch;
using CUsbController::VersionPattern;

std::string Shown(const std::wstring& text) {
    return fuzz::Printable(WideToAnsi(text));
}

std::string Shown(const FirmwareVersion& version) {
    return Shown(version.ToString()) + " (" + std::to_string(version.major) + ", " +
           std::to_string(version.minor) + ", letter " +
           std::to_string(static_cast<unsigned>(version.letter)) + ")";
}

// The mask characters as VersionStrings.h describes them.
bool Fits(wchar_t maskCharacter, wchar_t character) {
    switch (maskCharacter) {
    case L'I':
        return character >= L'0' && character <= L'9';
    case L'A':
        return (character >= L'a' && character <= L'z') || (character >= L'A' && character <= L'Z');
    case L'.':
    case L'v':
        return character == maskCharacter;
    default:
        return false;
    }
}

bool FitsMask(const std::wstring& mask, const std::wstring& text) {
    if (mask.size() != text.size()) {
        return false;
    }
    for (std::size_t position = 0; position < text.size(); ++position) {
        if (!Fits(mask[position], text[position])) {
            return false;
        }
    }
    return true;
}

void CheckMatch(const std::wstring& text, const std::optional<VersionMatch>& match) {
    const std::vector<VersionPattern>& patterns = CUsbController::VersionPatterns();
    const VersionPattern* first = nullptr;
    for (const VersionPattern& pattern : patterns) {
        const bool fits = FitsMask(pattern.mask, text);
        if (CUsbController::MaskMatches(pattern.mask, text) != fits) {
            fuzz::Fault("the mask " + Shown(pattern.mask) + " and " + Shown(text) + " are matched otherwise");
        }
        if (fits && first == nullptr) {
            first = &pattern;
        }
    }
    if (!match) {
        if (first != nullptr) {
            fuzz::Fault(Shown(text) + " fits " + Shown(first->mask) + " but is not recognised");
        }
        return;
    }
    if (match->pattern != first) {
        fuzz::Fault(Shown(text) + " is recognised by another pattern than the first that fits");
    }
    std::wstring major;
    std::wstring minor;
    std::wstring letter;
    for (std::size_t position = 0; position < text.size(); ++position) {
        switch (first->layout[position]) {
        case L'0':
            major += text[position];
            break;
        case L'1':
            minor += text[position];
            break;
        case L'2':
            letter += text[position];
            break;
        default:
            break;
        }
    }
    if (match->major != major || match->minor != minor || match->letter != letter) {
        fuzz::Fault(Shown(text) + " is cut into other parts than its pattern's layout names");
    }
}

int Decimal(const std::wstring& digits) {
    int value = 0;
    for (const wchar_t digit : digits) {
        value = value * 10 + (digit - L'0');
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Nothing to prepare: the patterns and the model records build themselves.
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const std::wstring text = AnsiToWide(reply);
    if (WideToAnsi(text) != reply) {
        fuzz::Fault("the code page does not give back the bytes of " + fuzz::Printable(reply));
    }
    const std::optional<VersionMatch> match = CUsbController::MatchVersionPattern(text);
    CheckMatch(text, match);

    // Never a version the text could give: its letter is no ASCII letter.
    const FirmwareVersion untouched{.letter = L'\x7F', .major = -1, .minor = -1};
    const BaseConfig* const models[] = {nullptr, &CUsbController::Config_Tarn::instance,
                                        &CUsbController::Config_Vale::instance};
    for (const BaseConfig* model : models) {
        const std::string on = model == nullptr ? "without a model" : std::string("on ") + model->appName;
        FirmwareVersion version = untouched;
        const bool parsed = CUsbController::ParseFirmwareVersion(text, model, version);
        if (parsed != match.has_value()) {
            fuzz::Fault(Shown(text) + " is " + (parsed ? "read" : "refused") + " " + on + " but " +
                        (match ? "recognised" : "of no known form"));
        }
        if (!parsed) {
            if (version != untouched) {
                fuzz::Fault("refusing " + Shown(text) + " " + on + " changed the version");
            }
            continue;
        }
        if (model == nullptr) {
            const FirmwareVersion expected{.letter = match->letter.empty() ? L'\0' : match->letter.front(),
                                           .major = Decimal(match->major),
                                           .minor = Decimal(match->minor)};
            if (version != expected) {
                fuzz::Fault(Shown(text) + " reads as " + Shown(version) + " without a model");
            }
        }
        const std::wstring shown = version.ToString();
        FirmwareVersion again = untouched;
        if (!CUsbController::ParseFirmwareVersion(shown, model, again) || again != version) {
            fuzz::Fault(Shown(text) + " reads as " + Shown(version) + " " + on + ", whose text " +
                        Shown(shown) + " reads as " + Shown(again));
        }
    }
    return 0;
}
