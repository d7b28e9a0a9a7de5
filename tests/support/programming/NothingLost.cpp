#include "support/programming/NothingLost.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

namespace nothinglost {

namespace {

using CUsbController::BaseFlashConfig;
using CUsbController::MemoryRegion;

constexpr std::array<std::wstring_view, 3> failuresBeforeBootData{
    L"Failed to switch to flash programming mode.",
    L"Programming Failed",
    L"Failed to program configuration page. Programming Failed.",
};

constexpr std::array<std::wstring_view, 2> failuresFromBootData{
    L"Failed to program boot page. Programming Failed.",
    L"Failed to boot application. Programming Failed.",
};

MemoryRegion CodeRegion(const BaseFlashConfig& geometry) {
    return {geometry.codeBytes, geometry.codeBlock, geometry.firstCodePage, 0};
}

std::size_t Position(const MemoryRegion& region, const BaseFlashConfig& geometry) {
    return std::size_t{region.page} * geometry.pageBytes + region.offset;
}

void Overwrite(Bytes& flash, const MemoryRegion& region, const BaseFlashConfig& geometry,
               const Bytes& bytes) {
    std::ranges::copy(bytes, flash.begin() + static_cast<std::ptrdiff_t>(Position(region, geometry)));
}

Bytes Region(const Bytes& flash, const MemoryRegion& region, const BaseFlashConfig& geometry) {
    const auto start = flash.begin() + static_cast<std::ptrdiff_t>(Position(region, geometry));
    return Bytes(start, start + region.length);
}

// The flash as the installation must leave it.
Bytes Installed(const Bytes& before, const Installation& installation) {
    const BaseFlashConfig& geometry = *installation.geometry;
    Bytes flash = before;
    Overwrite(flash, CodeRegion(geometry), geometry, installation.code);
    Overwrite(flash, geometry.bootRegion, geometry, installation.boot);
    Overwrite(flash, geometry.configRegion, geometry, installation.customizationPage);
    return flash;
}

// The flash with the places an installation writes blanked out.
Bytes Unwritten(const Bytes& flash, const BaseFlashConfig& geometry) {
    Bytes rest = flash;
    for (const MemoryRegion& region : {CodeRegion(geometry), geometry.bootRegion, geometry.configRegion}) {
        Overwrite(rest, region, geometry, Bytes(region.length, 0));
    }
    return rest;
}

// The first differing byte, for a message that can be followed up.
std::string FirstDifference(const Bytes& actual, const Bytes& expected, std::uint32_t pageBytes) {
    const auto [mismatch, _] = std::ranges::mismatch(actual, expected);
    const auto position = static_cast<std::size_t>(mismatch - actual.begin());
    return "page " + std::to_string(position / pageBytes) + " byte " + std::to_string(position % pageBytes);
}

} // namespace

Bytes WholeFlash(const sim::Controller& controller) {
    const sim::Flash& flash = controller.GetFlash();
    return flash.ReadBytes(0, 0, std::size_t{flash.PageCount()} * flash.WordsPerPage() * 2);
}

std::vector<std::string> Problems(const Installation& installation, const Bytes& before,
                                  const sim::Controller& after, const Outcome& outcome) {
    const BaseFlashConfig& geometry = *installation.geometry;
    const Bytes flash = WholeFlash(after);
    std::vector<std::string> problems;
    if (outcome.programmed) {
        const Bytes installed = Installed(before, installation);
        if (flash != installed) {
            problems.push_back("a success left the flash other than the installation must, first at " +
                               FirstDifference(flash, installed, geometry.pageBytes));
        }
        if (after.GetMode() != sim::Mode::Application) {
            problems.emplace_back("a success left the amplifier without its application running");
        }
        return problems;
    }
    const Bytes unwritten = Unwritten(flash, geometry);
    const Bytes unwrittenBefore = Unwritten(before, geometry);
    if (unwritten != unwrittenBefore) {
        problems.push_back("a failure changed a byte outside the places an installation writes, first at " +
                           FirstDifference(unwritten, unwrittenBefore, geometry.pageBytes));
    }
    if (outcome.stoppedBeforeBootData && !outcome.bootPageTorn &&
        Region(flash, geometry.bootRegion, geometry) != Region(before, geometry.bootRegion, geometry)) {
        problems.emplace_back("a failure before the boot step changed the previous boot data");
    }
    return problems;
}

bool IsFailureReason(std::wstring_view line) {
    return StopsBeforeBootData(line) ||
           std::ranges::find(failuresFromBootData, line) != failuresFromBootData.end();
}

bool StopsBeforeBootData(std::wstring_view line) {
    return std::ranges::find(failuresBeforeBootData, line) != failuresBeforeBootData.end();
}

std::int64_t PowerCutPage(const std::vector<sim::TraceEntry>& trace) {
    std::int64_t page = 0;
    for (std::size_t index = 0; index + 1 < trace.size(); ++index) {
        const sim::TraceEntry& entry = trace[index];
        if (entry.kind != sim::TraceEntry::Kind::Command) {
            continue;
        }
        if (entry.text.starts_with('H')) {
            page = 0;
        } else if (entry.text.starts_with('S')) {
            std::from_chars(entry.text.data() + 1, entry.text.data() + entry.text.size(), page, 16);
        } else if (entry.text == "m" && trace[index + 1].kind == sim::TraceEntry::Kind::PowerLost) {
            return page;
        }
    }
    return -1;
}

} // namespace nothinglost
