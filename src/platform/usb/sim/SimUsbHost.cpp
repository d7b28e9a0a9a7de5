#include "platform/usb/sim/SimUsbHost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <stdexcept>

#include "platform/base/WinError.h"
#include "platform/usb/sim/SimPort.h"
#include "resources/driver/AmplifierInterface.h"
#include "resources/firmware/FirmwareImages.h"

namespace platform::usb {
namespace {

// What a simulated amplifier of each model can carry: every release the product carries, the older ones
// first, so that a device whose description names no version has something to update.
std::vector<::sim::FirmwareVersions> CarriedFirmware() {
    std::vector<::sim::FirmwareVersions> firmware;
    for (const bool installed : {false, true}) {
        for (const resources::FirmwareRelease& release : resources::FirmwareReleases()) {
            if (release.installed != installed) {
                continue;
            }
            auto entry = std::ranges::find(firmware, release.model, &::sim::FirmwareVersions::model);
            if (entry == firmware.end()) {
                entry = firmware.insert(entry, ::sim::FirmwareVersions{std::string(release.model), {}});
            }
            entry->versions.emplace_back(release.version);
        }
    }
    return firmware;
}

const resources::FirmwareImages& ImagesOf(const ::sim::AmplifierSetup& setup) {
    const std::string& version = setup.firmwareVersion.value_or("");
    const resources::FirmwareRelease* const release =
        resources::FindFirmwareRelease(setup.model->appName, version);
    if (release == nullptr) {
        throw std::invalid_argument(std::string(setup.model->appName) + " has no firmware version " +
                                    version);
    }
    return release->images;
}

// What a description says of the host itself, and the rest: the amplifiers.
struct HostDescription {
    std::string amplifiers;
    bool driverLoaded = true;
};

constexpr std::string_view noDriverEntry = "no-driver";

HostDescription SplitHostEntries(std::string_view description) {
    HostDescription read;
    bool firstEntry = true;
    for (std::size_t start = 0; start <= description.size();) {
        const std::size_t end = std::min(description.find(',', start), description.size());
        std::string_view entry = description.substr(start, end - start);
        const std::size_t first = entry.find_first_not_of(' ');
        const std::size_t last = entry.find_last_not_of(' ');
        if (first != std::string_view::npos && entry.substr(first, last - first + 1) == noDriverEntry) {
            read.driverLoaded = false;
        } else {
            if (!firstEntry) {
                read.amplifiers += ',';
            }
            read.amplifiers += entry;
            firstEntry = false;
        }
        start = end + 1;
    }
    return read;
}

bool SamePath(const std::wstring& left, const std::wstring& right) {
    return std::ranges::equal(left, right,
                              [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
}

} // namespace

std::shared_ptr<SimUsbHost> SimUsbHost::FromEnvironment() {
    // The one place that reads the environment: the simulated amplifiers are the back-end's business.
    const char* const description = std::getenv("AMP_SIM");
    if (description == nullptr) {
        return nullptr;
    }
    try {
        return FromDescription(description);
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "AMP_SIM cannot be read, so no simulated amplifier is plugged in: %s\n",
                     error.what());
        std::fflush(stderr);
        return std::make_shared<SimUsbHost>();
    }
}

std::shared_ptr<SimUsbHost> SimUsbHost::FromDescription(std::string_view description) {
    auto host = std::make_shared<SimUsbHost>();
    const HostDescription read = SplitHostEntries(description);
    for (const ::sim::AmplifierSetup& setup : ::sim::ParseAmplifierList(read.amplifiers, CarriedFirmware())) {
        host->Plug(setup);
    }
    host->SetDriverLoaded(read.driverLoaded);
    return host;
}

std::vector<::sim::AmplifierSetup> SimUsbHost::ReadDescription(std::string_view description) {
    return ::sim::ParseAmplifierList(SplitHostEntries(description).amplifiers, CarriedFirmware());
}

bool SimUsbHost::DriverLoaded() {
    std::lock_guard lock(mutex);
    return driverLoaded;
}

void SimUsbHost::SetDriverLoaded(bool loaded) {
    std::lock_guard lock(mutex);
    driverLoaded = loaded;
}

::sim::Amplifier SimUsbHost::MakeAmplifier(const ::sim::AmplifierSetup& setup) {
    if (setup.model == nullptr) {
        throw std::invalid_argument("an amplifier needs a model");
    }
    std::span<const std::uint8_t> code;
    std::span<const std::uint8_t> boot;
    std::span<const std::uint8_t> customization;
    if (setup.firmwareVersion) {
        const resources::FirmwareImages& images = ImagesOf(setup);
        if (setup.customization >= *images.customizationCount) {
            throw std::invalid_argument(std::string(setup.model->appName) + " has no customization " +
                                        std::to_string(setup.customization));
        }
        code = images.code;
        boot = images.boot;
        customization =
            std::span(images.customizationPages[setup.customization], setup.model->customizationWords * 2);
    }
    ::sim::Amplifier amplifier(*setup.model, code, boot, customization, setup.timing);
    amplifier.SetFaults(setup.faults);
    return amplifier;
}

SimUsbHost::PluggedDevice SimUsbHost::Plug(const ::sim::AmplifierSetup& setup) {
    return Plug(MakeAmplifier(setup));
}

SimUsbHost::PluggedDevice SimUsbHost::Plug(::sim::Amplifier amplifier) {
    std::lock_guard lock(mutex);
    const auto id = static_cast<DeviceId>(ports.size() + 1);
    std::wstring path = DeviceInterfacePath(L"usb#vid_1209&pid_0001#amp" + std::to_wstring(id),
                                            resources::amplifierInterfaceClass);
    ports.push_back(std::make_shared<SimPort>(path, std::move(amplifier)));
    return PluggedDevice{id, std::move(path)};
}

void SimUsbHost::Unplug(DeviceId id) {
    Port(id)->Unplug();
}

void SimUsbHost::Replug(DeviceId id) {
    Port(id)->Replug();
}

void SimUsbHost::Access(DeviceId id, const std::function<void(::sim::Amplifier&)>& action) {
    Port(id)->Access(action);
}

std::vector<std::wstring> SimUsbHost::InterfacePaths(const GUID& interfaceClass) {
    std::vector<std::wstring> paths;
    if (interfaceClass != resources::amplifierInterfaceClass) {
        return paths;
    }
    std::lock_guard lock(mutex);
    for (const auto& port : ports) {
        if (port->IsPlugged()) {
            paths.push_back(port->Path());
        }
    }
    return paths;
}

std::shared_ptr<UsbDevice> SimUsbHost::Open(const std::wstring& path, DWORD& error) {
    std::shared_ptr<SimPort> port;
    {
        std::lock_guard lock(mutex);
        const auto found = std::ranges::find_if(
            ports, [&](const auto& candidate) { return SamePath(candidate->Path(), path); });
        if (found != ports.end()) {
            port = *found;
        }
    }
    error = port ? port->CheckOpen() : ERROR_FILE_NOT_FOUND;
    return error == ERROR_SUCCESS ? port : nullptr;
}

std::shared_ptr<SimPort> SimUsbHost::Port(DeviceId id) const {
    std::lock_guard lock(mutex);
    if (id == 0 || id > ports.size()) {
        throw std::out_of_range("no simulated amplifier has id " + std::to_string(id));
    }
    return ports[id - 1];
}

} // namespace platform::usb
