#pragma once
// The simulated back-end: amplifiers from sim/ that tests (and AMP_SIM) plug in and pull out while the
// program runs, carrying the firmware the product carries. Devices are listed under the amplifiers'
// interface class in the order they were first plugged in; each gets a device path of the Windows form,
// \\?\usb#vid_1209&pid_0001#amp<id>#{<interface class>}, that no other device of this host ever has.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/usb/UsbHost.h"
#include "sim/Amplifier.h"
#include "sim/AmplifierSetup.h"

namespace platform::usb {

class SimPort;

class SimUsbHost final : public UsbHost {
public:
    using DeviceId = std::uint32_t;
    struct PluggedDevice {
        DeviceId id;
        std::wstring path;
    };

    // The amplifiers that the environment variable AMP_SIM describes, plugged in in its order; null when
    // it is not set, so that the program can choose another back-end. A description that cannot be read
    // is reported on stderr and gives a host with no amplifiers.
    static std::shared_ptr<SimUsbHost> FromEnvironment();
    // The amplifiers of an AMP_SIM description, plugged in in its order; an entry "no-driver" leaves the
    // driver unloaded, so that nothing seems reachable. Throws std::invalid_argument for a description that
    // cannot be read.
    static std::shared_ptr<SimUsbHost> FromDescription(std::string_view description);
    // The amplifiers of an AMP_SIM description (sim/AmplifierSetup.h) but for a "no-driver" entry, each
    // able to carry every release of its model's firmware that the product carries, the older ones first.
    // Throws std::invalid_argument for a description that cannot be read.
    static std::vector<::sim::AmplifierSetup> ReadDescription(std::string_view description);

    // An amplifier built from the setup: the model's firmware images of that version from the resources
    // (none at all for blank, erased flash), the model's page of the customization it carries and the
    // setup's faults. Throws std::invalid_argument for a version the product carries no firmware for, or a
    // customization the model does not have.
    static ::sim::Amplifier MakeAmplifier(const ::sim::AmplifierSetup& setup);

    // An amplifier built from the setup (MakeAmplifier), plugged in.
    PluggedDevice Plug(const ::sim::AmplifierSetup& setup);
    PluggedDevice Plug(::sim::Amplifier amplifier);
    // Pulled out: reads waiting on it fail at once, and it is listed no more until a Replug. Its amplifier
    // stays reachable through Access. Throws std::out_of_range for an id this host never gave.
    void Unplug(DeviceId id);
    // The same device plugged in again (pulled out first if it is still in): it powers up from whatever its
    // flash holds and is listed again under its old path. Nothing it sent before comes back to a reader.
    // Throws std::out_of_range for an id this host never gave.
    void Replug(DeviceId id);
    // Runs the action on the amplifier under its lock (faults, trace, controller and flash), then lets
    // waiting reads look at it again. Throws std::out_of_range for an id this host never gave.
    void Access(DeviceId id, const std::function<void(::sim::Amplifier&)>& action);

    std::vector<std::wstring> InterfacePaths(const GUID& interfaceClass) override;
    std::shared_ptr<UsbDevice> Open(const std::wstring& path, DWORD& error) override;
    // Loaded, unless the description said no-driver or a test unloads it.
    bool DriverLoaded() override;
    void SetDriverLoaded(bool loaded);

private:
    std::shared_ptr<SimPort> Port(DeviceId id) const;

    mutable std::mutex mutex;
    bool driverLoaded = true;
    // Every device ever plugged in, in plug order; the id is the index plus one.
    std::vector<std::shared_ptr<SimPort>> ports;
};

} // namespace platform::usb
