#pragma once
// libusb's results in the Windows error codes the USB host contract speaks (UsbHost.h), as WinUSB would
// report the same event.

#include <libusb.h>

#include "platform/base/WinTypes.h"

namespace platform::usb {

// A libusb call's result: a device another program holds (busy) or this user may not open (access) is
// ERROR_ACCESS_DENIED, a device that has left is ERROR_DEVICE_NOT_CONNECTED, a stalled request
// ERROR_GEN_FAILURE, as is any fault of the transfer itself.
DWORD WindowsError(libusb_error error);
// How a transfer ended: a cancelled one is ERROR_OPERATION_ABORTED, a stall or a fault ERROR_GEN_FAILURE.
DWORD WindowsError(libusb_transfer_status status);

} // namespace platform::usb
