// How long a whole firmware update takes against an amplifier with realistic USB and flash timing, next to
// what the protocol itself requires: the sum, over the exchanges the amplifier saw, of the frames that
// carry each command and its reply and of the time the amplifier was busy, plus the prescribed silence of
// every resynchronisation. The ratio shows the time the installer adds between and around the exchanges;
// which exchanges it makes is prescribed step by step and checked by the tests, and their counts are shown.
//
//   update_bench            on virtual time: exact platform times, the installer's computing free
//   update_bench --real     on the wall clock: the installer's computing included

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ProtocolFloor.h"
#include "platform/base/PlatformClock.h"
#include "platform/usb/UsbHost.h"
#include "platform/usb/sim/SimUsbHost.h"
#include "programming/CUsbProgrammer.h"
#include "resources/firmware/FirmwareImages.h"
#include "threading/Progress.h"

namespace {

using bench::Required;
using bench::Requirement;
using CUsbController::CUsbProgrammer;

class SilentProgress : public CUsbController::Progress {
public:
    void SetRange(int) override {}
    void Step(int) override {}
    void Message(std::wstring text) override { SetLastMessage(text); }
    CWnd* GetParentWnd() override { return nullptr; }
};

struct Measurement {
    std::uint64_t platformMilliseconds;
    double wallSeconds;
    Requirement required;
    bool succeeded;
};

Measurement Update(const std::string& amplifier) {
    auto host = platform::usb::SimUsbHost::FromDescription(amplifier);
    platform::usb::SetHost(host);
    SilentProgress progress;
    Measurement measurement{};
    {
        CUsbProgrammer programmer(&progress);
        if (!programmer.OpenAnyAvailableDevice()) {
            std::fprintf(stderr, "%s: no amplifier opened\n", amplifier.c_str());
            std::exit(1);
        }
        std::size_t mark = 0;
        host->Access(1, [&](sim::Amplifier& device) { mark = device.Trace().size(); });
        const auto wallStart = std::chrono::steady_clock::now();
        const ULONGLONG start = GetTickCount64();
        measurement.succeeded = programmer.ProgramFirmware(CUsbController::keepCustomization);
        measurement.platformMilliseconds = GetTickCount64() - start;
        measurement.wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        host->Access(1,
                     [&](sim::Amplifier& device) { measurement.required = Required(device.Trace(), mark); });
    }
    platform::usb::SetHost(nullptr);
    return measurement;
}

} // namespace

int main(int argc, char** argv) {
    const bool realTime = argc > 1 && std::strcmp(argv[1], "--real") == 0;
    if (!realTime) {
        platform::UseVirtualTime();
    }
    std::printf("Firmware update on realistic timing (%s)\n", realTime ? "wall clock" : "virtual time");
    std::printf("%-34s %9s %9s %6s %9s %8s %9s\n", "amplifier", "platform", "protocol", "ratio", "exchanges",
                "resyncs", "wall");
    struct Scenario {
        std::string name;
        std::string amplifier;
    };
    // Every release the product installs, onto its model's older releases and onto itself; the amplifier
    // carries a customization other than the first, which the update keeps.
    std::vector<Scenario> scenarios;
    for (const resources::FirmwareRelease& installed : resources::FirmwareReleases()) {
        if (!installed.installed) {
            continue;
        }
        for (const resources::FirmwareRelease& from : resources::FirmwareReleases()) {
            if (from.model != installed.model) {
                continue;
            }
            const std::string model(installed.model);
            const std::string version(from.version);
            scenarios.push_back({model + " " + version + " -> " + std::string(installed.version) +
                                     (from.installed ? " (unchanged)" : " (fresh)"),
                                 model + ":" + version + ":custom=1:timing=realistic"});
        }
    }
    bool allSucceeded = true;
    for (const Scenario& scenario : scenarios) {
        const Measurement measured = Update(scenario.amplifier);
        allSucceeded = allSucceeded && measured.succeeded;
        std::printf("%-34s %7llu ms %6llu ms %6.3f %9zu %8zu %7.2f s%s\n", scenario.name.c_str(),
                    static_cast<unsigned long long>(measured.platformMilliseconds),
                    static_cast<unsigned long long>(measured.required.milliseconds),
                    static_cast<double>(measured.platformMilliseconds) / measured.required.milliseconds,
                    measured.required.exchanges, measured.required.resyncs, measured.wallSeconds,
                    measured.succeeded ? "" : "  FAILED");
    }
    return allSucceeded ? 0 : 1;
}
