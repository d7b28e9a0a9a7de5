#pragma once
// One libusb transfer with its own buffer, submitted and then waited for on the platform clock: its
// completion, reported on the session's event thread (LibusbContext.h), sets a platform event, so that the
// waiting thread blocks only in a platform wait.

#include <libusb.h>

#include <memory>
#include <span>
#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/usb/WinUsb.h"

namespace platform::usb {

class LibusbTransfer {
public:
    // Throws std::bad_alloc when libusb has no transfer to give.
    LibusbTransfer();
    LibusbTransfer(const LibusbTransfer&) = delete;
    LibusbTransfer& operator=(const LibusbTransfer&) = delete;
    // Never destroyed in flight: every submission is waited for until it has completed.
    ~LibusbTransfer();

    // Filled as a transfer on the pipe, of the buffer's length: its bytes go out on an OUT pipe, an IN pipe's
    // packet comes into it.
    void FillPipe(libusb_device_handle* handle, const WINUSB_PIPE_INFORMATION& pipe,
                  std::vector<unsigned char> bytes);
    // Filled as a control transfer: the setup packet, then its data stage of setup.Length bytes (the bytes of
    // `out` on a host-to-device request).
    void FillControl(libusb_device_handle* handle, const WINUSB_SETUP_PACKET& setup,
                     std::span<const BYTE> out);

    // libusb's result of the submission; only a successful one is waited for.
    libusb_error Submit();
    // Waits until the submission has completed, for at most `milliseconds` (INFINITE: no limit). False when
    // the time ran out first: the transfer is still in flight.
    bool WaitFor(DWORD milliseconds);
    // Asks libusb to end the transfer; it completes (cancelled, or as it ended before) soon after. Any
    // thread may call it while the transfer is in flight.
    void Cancel();

    libusb_transfer_status Status() const { return transfer->status; }
    // What came in or went out: for a control transfer, the data stage without the setup packet.
    std::vector<unsigned char> Transferred() const;

private:
    static void LIBUSB_CALL Completed(libusb_transfer* transfer);

    struct Free {
        void operator()(libusb_transfer* transfer) const { libusb_free_transfer(transfer); }
    };

    std::vector<unsigned char> buffer;
    std::unique_ptr<libusb_transfer, Free> transfer;
    // An auto-reset event, set once per completion.
    HANDLE const completed;
};

} // namespace platform::usb
