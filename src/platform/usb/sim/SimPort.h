#pragma once
// One simulated amplifier where it is plugged in, as the host's USB stack drives it: the amplifier is
// passive, so the port reads the platform clock for it and waits until what it announces is due.

#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "platform/base/Synchronization.h"
#include "platform/usb/UsbHost.h"
#include "platform/usb/WaitForPacket.h"
#include "sim/Amplifier.h"

namespace platform::usb {

class SimPort final : public UsbDevice {
public:
    SimPort(std::wstring path, ::sim::Amplifier amplifier);
    ~SimPort() override;

    const std::wstring& Path() const { return path; }
    bool IsPlugged();
    // ERROR_FILE_NOT_FOUND once unplugged, ERROR_ACCESS_DENIED with the busy fault.
    DWORD CheckOpen();
    // Both drop what is left of a packet the reader has not taken.
    void Unplug();
    // Pulled out if it is not already, then plugged in and powered up again.
    void Replug();
    // Runs the action on the amplifier under its lock, then wakes whoever waits on it, since faults or the
    // connection may have changed.
    void Access(const std::function<void(::sim::Amplifier&)>& action);

    DWORD DeviceDescriptor(std::vector<BYTE>& descriptor) override;
    DWORD QueryInterface(USB_INTERFACE_DESCRIPTOR& descriptor,
                         std::vector<WINUSB_PIPE_INFORMATION>& pipes) override;
    DWORD ControlTransfer(const WINUSB_SETUP_PACKET& setup, std::span<BYTE> data,
                          ULONG& transferred) override;
    DWORD ReadPipe(UCHAR pipeId, std::span<BYTE> buffer, DWORD timeout, ULONG& transferred) override;
    DWORD WritePipe(UCHAR pipeId, std::span<const BYTE> bytes, ULONG& transferred) override;
    DWORD AbortPipe(UCHAR pipeId) override;

private:
    // Moves what fits of `unread` into the buffer; the count moved. Called under the lock.
    ULONG TakeUnread(std::span<BYTE> buffer);

    const std::wstring path;
    // Held only for the amplifier's own short calls, never across a wait.
    std::mutex mutex;
    ::sim::Amplifier amplifier;
    // The part of an IN packet that did not fit into the reader's buffer.
    std::deque<BYTE> unread;
    PipeAborts aborts;
    // A manual-reset event, set whenever something a reader waits for may have changed: a write, an
    // unplug, new faults, an abort.
    HANDLE const signal;
};

} // namespace platform::usb
