#pragma once
// A USB host that holds the installer at one write to an amplifier for as long as the test wants, so that
// an installation stands still at a known point: the same log and the same bar in every run. It passes
// everything else to the host it wraps.

#include <atomic>
#include <memory>

#include "platform/usb/UsbHost.h"

namespace qttest {

class GatedHost : public platform::usb::UsbHost {
public:
    // Holds the `holdAt`-th write made through any device it opened (1: the first).
    GatedHost(std::shared_ptr<platform::usb::UsbHost> inner, int holdAt);
    GatedHost(const GatedHost&) = delete;
    GatedHost& operator=(const GatedHost&) = delete;
    ~GatedHost() override;

    std::vector<std::wstring> InterfacePaths(const GUID& interfaceClass) override;
    std::shared_ptr<platform::usb::UsbDevice> Open(const std::wstring& path, DWORD& error) override;
    bool DriverLoaded() override;

    // Waits at most that long until the write is being held; false when it never came.
    bool WaitUntilHeld(DWORD milliseconds);
    // Lets the held write, and every one after it, through.
    void Release();

private:
    class Device;

    const std::shared_ptr<platform::usb::UsbHost> inner;
    const int holdAt;
    std::atomic<int> writes{0};
    HANDLE const held;
    HANDLE const released;
};

} // namespace qttest
