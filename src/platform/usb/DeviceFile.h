#pragma once
// The kernel object behind a device file handle: it holds the opened device until CloseHandle.

#include <memory>

#include "platform/base/WinTypes.h"
#include "platform/usb/UsbHost.h"

namespace platform::usb::detail {

HANDLE InsertDeviceFile(std::shared_ptr<UsbDevice> device);
// The device of an open device file handle; null for any other handle.
std::shared_ptr<UsbDevice> FindDeviceFile(HANDLE handle);

} // namespace platform::usb::detail
