#pragma once
// A USB host that holds the installer at one write to an amplifier for as long as the test wants, so that
// an installation stands still at a known point: the same log and the same bar in every run. It passes
// everything else to the host it wraps.

#include <atomic>
#include <memory>
#include <span>
#include <vector>

#include "platform/base/WinTypes.h"
#include "support/usb/CableHost.h"

namespace qttest {

class GatedHost : public usbtest::CableHost {
public:
    // Holds the `holdAt`-th write made through any device it opened (1: the first).
    GatedHost(std::shared_ptr<platform::usb::UsbHost> inner, int holdAt);
    GatedHost(const GatedHost&) = delete;
    GatedHost& operator=(const GatedHost&) = delete;
    ~GatedHost() override;

    // Waits at most that long until the write is being held; false when it never came.
    bool WaitUntilHeld(DWORD milliseconds);
    // Lets the held write, and every one after it, through.
    void Release();

protected:
    std::vector<BYTE> Carry(std::span<const BYTE> written) override;

private:
    const int holdAt;
    std::atomic<int> writes{0};
    HANDLE const held;
    HANDLE const released;
};

} // namespace qttest
