/*
 * Adapts a libusb device handle to the WinUSB-style UsbDevice contract. Open claims the first
 * interface and snapshots its alternate setting 0 as an interface descriptor and pipe list, which
 * QueryInterface later hands out unchanged. Control requests and writes go through Finish, which
 * submits one LibusbTransfer and waits for it; reads are built by hand so that AbortPipe can find
 * them in `waiting` and cancel them. `gone`, `unread` and `waiting` are shared between threads
 * under `mutex`, and once any call has seen the device leave, later calls fail with
 * ERROR_DEVICE_NOT_CONNECTED, except a read that still has leftover bytes to serve.
 */
#include "platform/usb/libusb/LibusbDevice.h"

#include <algorithm>
#include <cstdio>

#include "platform/base/WinError.h"
#include "platform/usb/libusb/LibusbErrors.h"
#include "platform/usb/libusb/LibusbTransfer.h"

namespace platform::usb {
namespace {

// The longest a device may take over a control request, by the USB standard's rule for requests
// with a data stage; WinUSB's default as well.
constexpr DWORD controlTimeout = 5000;

// Lets the configuration descriptor that libusb allocates be freed on every return path of Open.
struct FreeConfig {
    void operator()(libusb_config_descriptor* config) const { libusb_free_config_descriptor(config); }
};
using ConfigDescriptor = std::unique_ptr<libusb_config_descriptor, FreeConfig>;

// Leaving between being listed and being opened is not being there.
DWORD OpenError(libusb_error error) {
    // NO_DEVICE becomes ERROR_FILE_NOT_FOUND here, not the ERROR_DEVICE_NOT_CONNECTED that
    // WindowsError gives it; every other code, such as ACCESS or BUSY, keeps WindowsError's
    // mapping.
    return error == LIBUSB_ERROR_NO_DEVICE || error == LIBUSB_ERROR_NOT_FOUND ? ERROR_FILE_NOT_FOUND
                                                                              : WindowsError(error);
}

// Names the device by the bus and address libusb reports, each zero-padded to three digits as in
// the device node path, e.g. bus 1, address 7 gives /dev/bus/usb/001/007.
void ReportNoAccess(libusb_device* device) {
    std::fprintf(
        stderr,
        "This user may not open the amplifier at /dev/bus/usb/%03u/%03u: install the amplifiers' driver "
        "package (the installer's Reinstall button, or \"USB Device Driver/dpinst.exe\" beside the "
        "installer), then plug the amplifier in again.\n",
        libusb_get_bus_number(device), libusb_get_device_address(device));
    // Makes the hint appear before the caller goes on, whatever buffering standard error has been
    // given.
    std::fflush(stderr);
}

// Copies libusb's fields one to one into the Windows layout; the setting's endpoints are described
// separately by PipesOf.
USB_INTERFACE_DESCRIPTOR InterfaceOf(const libusb_interface_descriptor& setting) {
    return USB_INTERFACE_DESCRIPTOR{
        .bLength = setting.bLength,
        .bDescriptorType = setting.bDescriptorType,
        .bInterfaceNumber = setting.bInterfaceNumber,
        .bAlternateSetting = setting.bAlternateSetting,
        .bNumEndpoints = setting.bNumEndpoints,
        .bInterfaceClass = setting.bInterfaceClass,
        .bInterfaceSubClass = setting.bInterfaceSubClass,
        .bInterfaceProtocol = setting.bInterfaceProtocol,
        .iInterface = setting.iInterface,
    };
}

std::vector<WINUSB_PIPE_INFORMATION> PipesOf(const libusb_interface_descriptor& setting) {
    std::vector<WINUSB_PIPE_INFORMATION> pipes;
    // One pipe per endpoint, in descriptor order: the type is the low two bits of bmAttributes (0
    // control, 1 isochronous, 2 bulk, 3 interrupt, the same values USBD_PIPE_TYPE uses), and
    // PipeId keeps the direction bit, e.g. 0x81 for IN endpoint 1.
    for (const libusb_endpoint_descriptor& endpoint : std::span(setting.endpoint, setting.bNumEndpoints)) {
        pipes.push_back(WINUSB_PIPE_INFORMATION{
            .PipeType = static_cast<USBD_PIPE_TYPE>(endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK),
            .PipeId = endpoint.bEndpointAddress,
            .MaximumPacketSize = endpoint.wMaxPacketSize,
            .Interval = endpoint.bInterval,
        });
    }
    return pipes;
}

} // namespace

// Three steps, each with its own failure and each leaving nothing open behind: open the handle,
// read the active configuration, claim the first interface. `error` is written on every path
// before returning.
std::shared_ptr<LibusbDevice> LibusbDevice::Open(std::shared_ptr<LibusbContext> context,
                                                 libusb_device* device, DWORD& error) {
    libusb_device_handle* opened = nullptr;
    if (const auto result = static_cast<libusb_error>(libusb_open(device, &opened));
        result != LIBUSB_SUCCESS) {
        // Only a permission failure prints the hint; other failures reach the caller silently.
        if (result == LIBUSB_ERROR_ACCESS) {
            ReportNoAccess(device);
        }
        error = OpenError(result);
        return nullptr;
    }
    // From here on the handle closes itself on each failure return.
    Handle handle(opened);
    libusb_config_descriptor* read = nullptr;
    if (const auto result = static_cast<libusb_error>(libusb_get_active_config_descriptor(device, &read));
        result != LIBUSB_SUCCESS) {
        error = OpenError(result);
        return nullptr;
    }
    // `setting` below points into this descriptor, so InterfaceOf and PipesOf copy what they need
    // in the return expression, before the descriptor is freed.
    const ConfigDescriptor config(read);
    if (config->bNumInterfaces == 0 || config->interface[0].num_altsetting == 0) {
        // Nothing WinUSB could bind to.
        error = ERROR_GEN_FAILURE;
        return nullptr;
    }
    // Only alternate setting 0 of interface 0 is ever claimed or described.
    const libusb_interface_descriptor& setting = config->interface[0].altsetting[0];
    if (const auto result =
            static_cast<libusb_error>(libusb_claim_interface(handle.get(), setting.bInterfaceNumber));
        result != LIBUSB_SUCCESS) {
        error = OpenError(result);
        return nullptr;
    }
    error = ERROR_SUCCESS;
    return std::make_shared<LibusbDevice>(std::move(context), std::move(handle), InterfaceOf(setting),
                                          PipesOf(setting));
}

LibusbDevice::LibusbDevice(std::shared_ptr<LibusbContext> context, Handle handle,
                           USB_INTERFACE_DESCRIPTOR usbInterface, std::vector<WINUSB_PIPE_INFORMATION> pipes)
    : context(std::move(context)), handle(std::move(handle)), usbInterface(usbInterface),
      pipes(std::move(pipes)) {}

// The body runs before the members are destroyed: the interface is released while the handle is
// still open, the handle closes next, and `context`, declared first, is released last, so the
// session can end only after the handle has closed.
LibusbDevice::~LibusbDevice() {
    // Another program may claim the interface from now on; a device that has left has nothing to release.
    libusb_release_interface(handle.get(), usbInterface.bInterfaceNumber);
}

// Value holds the descriptor type in its high byte and index 0 in its low byte, e.g.
// LIBUSB_DT_DEVICE (1) << 8 = 0x0100, and Length asks for the 18 bytes of a device descriptor.
// `descriptor` keeps its old content when the request fails.
DWORD LibusbDevice::DeviceDescriptor(std::vector<BYTE>& descriptor) {
    const WINUSB_SETUP_PACKET request{
        .RequestType = LIBUSB_ENDPOINT_IN, // standard request to the device
        .Request = LIBUSB_REQUEST_GET_DESCRIPTOR,
        .Value = LIBUSB_DT_DEVICE << 8,
        .Index = 0,
        .Length = LIBUSB_DT_DEVICE_SIZE,
    };
    std::vector<unsigned char> in;
    const DWORD error = Control(request, {}, in);
    if (error == ERROR_SUCCESS) {
        descriptor.assign(in.begin(), in.end());
    }
    return error;
}

DWORD LibusbDevice::QueryInterface(USB_INTERFACE_DESCRIPTOR& descriptor,
                                   std::vector<WINUSB_PIPE_INFORMATION>& described) {
    if (Gone()) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    descriptor = usbInterface;
    described = pipes;
    return ERROR_SUCCESS;
}

// For an IN request the bytes that arrived are copied back into `data`, cut to its size; for an
// OUT request `in` holds the data stage that went out, so `transferred` counts the bytes sent.
// `transferred` is written even when the request fails, with whatever part of it completed.
DWORD LibusbDevice::ControlTransfer(const WINUSB_SETUP_PACKET& setup, std::span<BYTE> data,
                                    ULONG& transferred) {
    std::vector<unsigned char> in;
    const DWORD error = Control(setup, data, in);
    transferred = static_cast<ULONG>(in.size());
    if ((setup.RequestType & LIBUSB_ENDPOINT_IN) != 0) {
        std::copy_n(in.begin(), std::min(in.size(), data.size()), data.begin());
    }
    return error;
}

// Three locked phases around unlocked waits: first serve leftover bytes, or submit one
// packet-sized transfer and register in `waiting`; then wait without the lock, so AbortPipe and
// other reads can run; last unregister and turn the outcome into an error code. A `timeout` of 0
// waits without limit. `transfer` and `read` live on this stack frame, so every path after a
// successful Submit waits until the transfer has really completed before returning.
DWORD LibusbDevice::ReadPipe(UCHAR pipeId, std::span<BYTE> buffer, DWORD timeout, ULONG& transferred) {
    transferred = 0;
    LibusbTransfer transfer;
    WaitingRead read{pipeId, &transfer};
    {
        std::lock_guard lock(mutex);
        // A device that left right after a packet still hands out the rest of that packet.
        if (!unread.empty()) {
            transferred = TakeUnread(buffer);
            return ERROR_SUCCESS;
        }
        if (gone) {
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        // A packet is taken whole, however small the reader's buffer: the rest waits in `unread`.
        const WINUSB_PIPE_INFORMATION* const pipe = Pipe(pipeId);
        if (pipe == nullptr) {
            return ERROR_INVALID_PARAMETER;
        }
        // The buffer is exactly one maximum-size packet: e.g. a full 512-byte packet read into a
        // 100-byte buffer gives 100 bytes now and leaves 412 in `unread`, served by the next call
        // before any new transfer is submitted.
        transfer.FillPipe(handle.get(), *pipe, std::vector<unsigned char>(pipe->MaximumPacketSize));
        if (const libusb_error result = transfer.Submit(); result != LIBUSB_SUCCESS) {
            // Only NO_DEVICE marks the device gone; other submission failures leave it usable for
            // the next call.
            gone = gone || result == LIBUSB_ERROR_NO_DEVICE;
            return WindowsError(result);
        }
        // Registered only after a successful Submit and still under the lock, so AbortPipe never
        // cancels a transfer that was not submitted.
        waiting.push_back(&read);
    }
    const bool completedInTime = transfer.WaitFor(timeout == 0 ? INFINITE : timeout);
    {
        std::lock_guard lock(mutex);
        // Once erased, AbortPipe, which takes the same lock, can no longer reach `read` or
        // `transfer`.
        std::erase(waiting, &read);
        if (!completedInTime) {
            transfer.Cancel();
        }
    }
    if (!completedInTime) {
        // A cancelled transfer may still complete with data; waiting without limit makes sure
        // libusb is done with `transfer` before it leaves scope.
        transfer.WaitFor(INFINITE);
    }
    std::lock_guard lock(mutex);
    switch (transfer.Status()) {
    case LIBUSB_TRANSFER_COMPLETED: {
        // A packet that came in although the read was aborted is kept for the next read.
        const std::vector<unsigned char> packet = transfer.Transferred();
        unread.insert(unread.end(), packet.begin(), packet.end());
        if (read.aborted) {
            return ERROR_OPERATION_ABORTED;
        }
        transferred = TakeUnread(buffer);
        return ERROR_SUCCESS;
    }
    case LIBUSB_TRANSFER_NO_DEVICE:
        gone = true;
        return ERROR_DEVICE_NOT_CONNECTED;
    case LIBUSB_TRANSFER_CANCELLED:
        // A read that AbortPipe marked reports the abort even when its time-out also ran out;
        // otherwise the cancel came from the time-out above.
        return read.aborted ? ERROR_OPERATION_ABORTED : ERROR_SEM_TIMEOUT;
    default:
        return WindowsError(transfer.Status());
    }
}

// Sends the bytes as one transfer of their whole length, copied into the transfer's own buffer,
// and waits without limit; a write is never put in `waiting`, so AbortPipe does not end it.
// `transferred` stays 0 unless the whole transfer succeeds.
DWORD LibusbDevice::WritePipe(UCHAR pipeId, std::span<const BYTE> bytes, ULONG& transferred) {
    transferred = 0;
    if (Gone()) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    const WINUSB_PIPE_INFORMATION* const pipe = Pipe(pipeId);
    if (pipe == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    LibusbTransfer transfer;
    transfer.FillPipe(handle.get(), *pipe, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    const DWORD error = Finish(transfer, INFINITE);
    if (error == ERROR_SUCCESS) {
        transferred = static_cast<ULONG>(transfer.Transferred().size());
    }
    return error;
}

// Marks and cancels each registered read of that pipe without waiting for them; each read sees its
// own completion and reports ERROR_OPERATION_ABORTED. A pipe with no read waiting, or an id no
// pipe has, still succeeds, and reads that start afterwards are not affected.
DWORD LibusbDevice::AbortPipe(UCHAR pipeId) {
    std::lock_guard lock(mutex);
    if (gone) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    for (WaitingRead* read : waiting) {
        if (read->pipeId == pipeId) {
            read->aborted = true;
            read->transfer->Cancel();
        }
    }
    return ERROR_SUCCESS;
}

// A submission failure skips the wait, since a transfer that was never submitted never completes.
// In the time-out branch the transfer may have completed just before the cancel, and then its own
// status is reported instead of ERROR_SEM_TIMEOUT.
DWORD LibusbDevice::Finish(LibusbTransfer& transfer, DWORD timeout) {
    DWORD error = ERROR_SUCCESS;
    if (const libusb_error result = transfer.Submit(); result != LIBUSB_SUCCESS) {
        error = WindowsError(result);
    } else if (transfer.WaitFor(timeout)) {
        error = WindowsError(transfer.Status());
    } else {
        transfer.Cancel();
        transfer.WaitFor(INFINITE);
        error = transfer.Status() == LIBUSB_TRANSFER_CANCELLED ? ERROR_SEM_TIMEOUT
                                                               : WindowsError(transfer.Status());
    }
    // A submission and a completion that report the device gone both map to
    // ERROR_DEVICE_NOT_CONNECTED, so checking the mapped code covers both.
    if (error == ERROR_DEVICE_NOT_CONNECTED) {
        std::lock_guard lock(mutex);
        gone = true;
    }
    return error;
}

// `in` is taken from the transfer whatever Finish returned, so a partly answered request still
// hands back what arrived; the early return leaves `in` as the caller passed it.
DWORD LibusbDevice::Control(const WINUSB_SETUP_PACKET& setup, std::span<const BYTE> out,
                            std::vector<unsigned char>& in) {
    if (Gone()) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    LibusbTransfer transfer;
    transfer.FillControl(handle.get(), setup, out);
    const DWORD error = Finish(transfer, controlTimeout);
    in = transfer.Transferred();
    return error;
}

// Linear search by PipeId over the snapshot taken in Open; the pointer stays valid for the
// device's life because `pipes` is const.
const WINUSB_PIPE_INFORMATION* LibusbDevice::Pipe(UCHAR pipeId) const {
    const auto found = std::ranges::find(pipes, pipeId, &WINUSB_PIPE_INFORMATION::PipeId);
    return found == pipes.end() ? nullptr : &*found;
}

// Locked because ReadPipe and Finish on other threads write `gone`.
bool LibusbDevice::Gone() {
    std::lock_guard lock(mutex);
    return gone;
}

// Takes from the front, so bytes leave in the order their packets arrived: e.g. 10 unread bytes
// and a 4-byte buffer move 4 and leave 6; an empty buffer moves nothing and returns 0.
ULONG LibusbDevice::TakeUnread(std::span<BYTE> buffer) {
    const std::size_t count = std::min(buffer.size(), unread.size());
    std::copy_n(unread.begin(), count, buffer.begin());
    unread.erase(unread.begin(), unread.begin() + static_cast<std::ptrdiff_t>(count));
    return static_cast<ULONG>(count);
}

} // namespace platform::usb
