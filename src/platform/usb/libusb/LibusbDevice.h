#pragma once
// One amplifier opened through libusb: its first interface claimed (as WinUSB takes a device's interface),
// its pipes described by that interface's alternate setting 0. Reads wait on the platform clock for their
// pipe's time-out and end at once when the pipe is aborted or the device leaves; what a packet brings beyond
// the reader's buffer waits for the next read.

#include <libusb.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/usb/UsbHost.h"
#include "platform/usb/libusb/LibusbContext.h"

namespace platform::usb {

class LibusbTransfer;

class LibusbDevice final : public UsbDevice {
public:
    // Opens the device and claims its interface. Null with ERROR_ACCESS_DENIED when this user may not open
    // it (the reason on standard error: the driver package is missing) or another program holds it,
    // ERROR_FILE_NOT_FOUND when it has left meanwhile. Never blocks on the device: the descriptors come from
    // what the system read when the device arrived.
    static std::shared_ptr<LibusbDevice> Open(std::shared_ptr<LibusbContext> context, libusb_device* device,
                                              DWORD& error);

    ~LibusbDevice() override;

    // A GET_DESCRIPTOR request to the device, answered within the control time-out.
    DWORD DeviceDescriptor(std::vector<BYTE>& descriptor) override;
    DWORD QueryInterface(USB_INTERFACE_DESCRIPTOR& descriptor,
                         std::vector<WINUSB_PIPE_INFORMATION>& pipes) override;
    // ERROR_SEM_TIMEOUT when the device has not answered within five seconds, the limit USB sets a device.
    DWORD ControlTransfer(const WINUSB_SETUP_PACKET& setup, std::span<BYTE> data,
                          ULONG& transferred) override;
    DWORD ReadPipe(UCHAR pipeId, std::span<BYTE> buffer, DWORD timeout, ULONG& transferred) override;
    DWORD WritePipe(UCHAR pipeId, std::span<const BYTE> bytes, ULONG& transferred) override;
    DWORD AbortPipe(UCHAR pipeId) override;

    struct Close {
        void operator()(libusb_device_handle* handle) const { libusb_close(handle); }
    };
    using Handle = std::unique_ptr<libusb_device_handle, Close>;

    LibusbDevice(std::shared_ptr<LibusbContext> context, Handle handle, USB_INTERFACE_DESCRIPTOR usbInterface,
                 std::vector<WINUSB_PIPE_INFORMATION> pipes);

private:
    // A read waiting for its packet, for AbortPipe to end.
    struct WaitingRead {
        UCHAR pipeId;
        LibusbTransfer* transfer;
        bool aborted = false;
    };

    // Carries out a submitted transfer: waits for it at most `timeout` milliseconds (INFINITE: no limit),
    // then cancels it and waits for the cancellation. ERROR_SEM_TIMEOUT when the time ran out before it
    // completed, else how it completed; a device that has left is remembered as gone.
    DWORD Finish(LibusbTransfer& transfer, DWORD timeout);
    DWORD Control(const WINUSB_SETUP_PACKET& setup, std::span<const BYTE> out,
                  std::vector<unsigned char>& in);
    const WINUSB_PIPE_INFORMATION* Pipe(UCHAR pipeId) const;
    bool Gone();
    // Moves what fits of `unread` into the buffer; the count moved. Called under the lock.
    ULONG TakeUnread(std::span<BYTE> buffer);

    // Held by the device, so that the session outlives it.
    const std::shared_ptr<LibusbContext> context;
    const Handle handle;
    const USB_INTERFACE_DESCRIPTOR usbInterface;
    const std::vector<WINUSB_PIPE_INFORMATION> pipes;
    // Held only for short bookkeeping, never across a wait.
    std::mutex mutex;
    bool gone = false;
    // The part of an IN packet that did not fit into its reader's buffer, or that came in for a read that was
    // aborted meanwhile.
    std::deque<BYTE> unread;
    std::vector<WaitingRead*> waiting;
};

} // namespace platform::usb
