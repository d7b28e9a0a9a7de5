#pragma once
// The cable between the installer and the amplifiers of another host: everything passes through it, and a
// test may record or change the bytes written on their way to the amplifier, or hold a read back.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/usb/UsbHost.h"

namespace usbtest {

class CableHost : public platform::usb::UsbHost {
public:
    explicit CableHost(std::shared_ptr<platform::usb::UsbHost> inner);

    std::vector<std::wstring> InterfacePaths(const GUID& interfaceClass) override;
    std::shared_ptr<platform::usb::UsbDevice> Open(const std::wstring& path, DWORD& error) override;
    bool DriverLoaded() override { return inner->DriverLoaded(); }

protected:
    // The bytes of one write as they reach the amplifier. Called on the writing thread.
    virtual std::vector<BYTE> Carry(std::span<const BYTE> written) = 0;
    // Called on the reading thread before a read reaches the amplifier; it may block in platform waits.
    virtual void BeforeRead() {}
    // Called on the aborting thread once an abort of a pipe has reached the amplifier.
    virtual void AfterAbort() {}

private:
    class Device;

    const std::shared_ptr<platform::usb::UsbHost> inner;
};

} // namespace usbtest
