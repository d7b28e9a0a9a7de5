/*
 * Maps libusb's call results and transfer statuses to the Windows error codes the host contract
 * returns; both overloads are stateless switches, and any value they do not name falls to
 * ERROR_GEN_FAILURE.
 */
#include "platform/usb/libusb/LibusbErrors.h"

#include "platform/base/WinError.h"

namespace platform::usb {

DWORD WindowsError(libusb_error error) {
    switch (error) {
    case LIBUSB_SUCCESS:
        return ERROR_SUCCESS;
    case LIBUSB_ERROR_ACCESS:
    // Busy and no-permission reach the caller as one code; only Open tells them apart, by printing
    // a hint for ACCESS.
    case LIBUSB_ERROR_BUSY:
        return ERROR_ACCESS_DENIED;
    case LIBUSB_ERROR_NO_DEVICE:
        return ERROR_DEVICE_NOT_CONNECTED;
    case LIBUSB_ERROR_NOT_FOUND:
        return ERROR_FILE_NOT_FOUND;
    case LIBUSB_ERROR_TIMEOUT:
        return ERROR_SEM_TIMEOUT;
    case LIBUSB_ERROR_INVALID_PARAM:
        return ERROR_INVALID_PARAMETER;
    case LIBUSB_ERROR_NO_MEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        // A stall (LIBUSB_ERROR_PIPE), an overflow, an input/output fault: what WinUSB reports for a request
        // the device did not carry out.
        return ERROR_GEN_FAILURE;
    }
}

DWORD WindowsError(libusb_transfer_status status) {
    switch (status) {
    case LIBUSB_TRANSFER_COMPLETED:
        return ERROR_SUCCESS;
    case LIBUSB_TRANSFER_TIMED_OUT:
        return ERROR_SEM_TIMEOUT;
    // What remains for a cancelled transfer that its caller did not already count as its own
    // time-out.
    case LIBUSB_TRANSFER_CANCELLED:
        return ERROR_OPERATION_ABORTED;
    case LIBUSB_TRANSFER_NO_DEVICE:
        return ERROR_DEVICE_NOT_CONNECTED;
    default:
        return ERROR_GEN_FAILURE;
    }
}

} // namespace platform::usb
