/*
 * Wraps one libusb_transfer and one auto-reset platform event: the Fill methods set the buffer and
 * point libusb's callback at Completed with the event as user data, Submit hands the transfer to
 * libusb, and Completed, run on the session's event thread, sets the event that WaitFor blocks on.
 * The buffer is a member so it lives as long as libusb may use it.
 */
#include "platform/usb/libusb/LibusbTransfer.h"

#include <algorithm>
#include <new>

#include "platform/base/Synchronization.h"

namespace platform::usb {
namespace {

// Waits for no time-out of libusb's own: a transfer's time-outs are waits on the platform clock.
constexpr unsigned int noLibusbTimeout = 0;

} // namespace

LibusbTransfer::LibusbTransfer()
    : transfer(libusb_alloc_transfer(0)), completed(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    // A throwing constructor never reaches the destructor, so the event is closed here.
    if (!transfer) {
        CloseHandle(completed);
        throw std::bad_alloc();
    }
}

LibusbTransfer::~LibusbTransfer() {
    CloseHandle(completed);
}

void LibusbTransfer::FillPipe(libusb_device_handle* handle, const WINUSB_PIPE_INFORMATION& pipe,
                              std::vector<unsigned char> bytes) {
    buffer = std::move(bytes);
    const auto fill =
        pipe.PipeType == UsbdPipeTypeBulk ? libusb_fill_bulk_transfer : libusb_fill_interrupt_transfer;
    fill(transfer.get(), handle, pipe.PipeId, buffer.data(), static_cast<int>(buffer.size()), Completed,
         completed, noLibusbTimeout);
}

void LibusbTransfer::FillControl(libusb_device_handle* handle, const WINUSB_SETUP_PACKET& setup,
                                 std::span<const BYTE> out) {
    // Holds the 8-byte setup packet followed by the data stage, e.g. 8 + 18 = 26 bytes for a
    // device descriptor request; zero-filled, so an OUT request whose `out` is short sends zeros
    // for the rest.
    buffer.assign(LIBUSB_CONTROL_SETUP_SIZE + setup.Length, 0);
    libusb_fill_control_setup(buffer.data(), setup.RequestType, setup.Request, setup.Value, setup.Index,
                              setup.Length);
    if ((setup.RequestType & LIBUSB_ENDPOINT_IN) == 0) {
        std::copy_n(out.begin(), std::min<std::size_t>(out.size(), setup.Length),
                    buffer.begin() + LIBUSB_CONTROL_SETUP_SIZE);
    }
    // libusb takes the length from the setup packet's wLength, so none is passed.
    libusb_fill_control_transfer(transfer.get(), handle, buffer.data(), Completed, completed,
                                 noLibusbTimeout);
}

libusb_error LibusbTransfer::Submit() {
    return static_cast<libusb_error>(libusb_submit_transfer(transfer.get()));
}

bool LibusbTransfer::WaitFor(DWORD milliseconds) {
    return WaitForSingleObject(completed, milliseconds) == WAIT_OBJECT_0;
}

void LibusbTransfer::Cancel() {
    // A transfer that has completed meanwhile cannot be cancelled any more: its completion stands.
    libusb_cancel_transfer(transfer.get());
}

std::vector<unsigned char> LibusbTransfer::Transferred() const {
    const bool control = transfer->type == LIBUSB_TRANSFER_TYPE_CONTROL;
    // actual_length counts only data-stage bytes, so a control transfer skips the 8 setup bytes
    // first, e.g. an 18-byte answer is bytes 8 to 25.
    const auto first = buffer.begin() + (control ? LIBUSB_CONTROL_SETUP_SIZE : 0);
    return std::vector<unsigned char>(first, first + transfer->actual_length);
}

void LIBUSB_CALL LibusbTransfer::Completed(libusb_transfer* transfer) {
    // Runs on libusb's event thread and only sets the event; the waiting thread reads status and
    // data itself.
    SetEvent(static_cast<HANDLE>(transfer->user_data));
}

} // namespace platform::usb
