#pragma once

#include <string>

#include "platform/base/WinTypes.h"

namespace CUsbController {

class BaseConfig;
struct FirmwareVersion;

// How the device-not-found dialog counts and opens amplifiers without knowing the connection behind it.
// Callers never own the object they are given, so it is never deleted through this interface.
class OpenCommCallback {
public:
    // True when an amplifier is open and recognised; otherwise `message` tells the user why not.
    virtual BOOL Open(std::wstring& message) = 0;
    virtual void Close() = 0;
    // True when at least one amplifier is neither in use elsewhere nor unrecognised.
    virtual BOOL CountDevices(DWORD& total, DWORD& inUse, DWORD& unrecognized, DWORD& recognized) = 0;
    // True when the application firmware runs and its version was read.
    virtual BOOL GetFirmwareVersion(FirmwareVersion& version) = 0;
    virtual const BaseConfig* GetDeviceConfig() = 0;

protected:
    OpenCommCallback() = default;
    OpenCommCallback(const OpenCommCallback&) = default;
    OpenCommCallback& operator=(const OpenCommCallback&) = default;
    ~OpenCommCallback() = default;
};

} // namespace CUsbController
