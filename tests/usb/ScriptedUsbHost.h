#pragma once
// A USB back-end with one amplifier interface whose IN pipe does what a test scripts, for what the simulated
// amplifier never does by itself: bytes that nobody asked for, reads that transfer nothing, read failures
// other than a time-out, a line that never ends. Its OUT pipe takes every write and remembers it. It blocks
// only through platform waits, so that virtual time sees a read that waits for its next step.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/usb/UsbHost.h"
#include "platform/usb/WaitForPacket.h"

namespace usbtest {

class ScriptedDevice final : public platform::usb::UsbDevice {
public:
    // One read of the IN pipe, as it went.
    struct Read {
        std::uint64_t start; // platform time at which it was asked for
        DWORD result;
    };

    ScriptedDevice();
    ~ScriptedDevice() override;

    // The IN pipe's script. Each step is due `delay` ms after the step queued before it, or after now when
    // none is waiting; a read takes the first step once it is due, and times out as a pipe does when none
    // comes due in time.
    // A packet of at most 8 bytes; an empty one is a read that succeeds and transfers nothing.
    void Send(std::string_view packet, DWORD delay = 0);
    // A read that fails with the code.
    void Fail(DWORD error, DWORD delay = 0);
    // When the last step queued is due; now when none is waiting.
    std::uint64_t ScriptEnd();

    // The next write fails with the code (it still counts as a write that reached the device).
    void FailNextWrite(DWORD error);

    std::vector<Read> Reads();
    std::vector<std::string> Writes();
    // The most reads that were ever under way at the same time.
    int MostConcurrentReads();

    DWORD DeviceDescriptor(std::vector<BYTE>& descriptor) override;
    DWORD QueryInterface(USB_INTERFACE_DESCRIPTOR& descriptor,
                         std::vector<WINUSB_PIPE_INFORMATION>& pipes) override;
    DWORD ControlTransfer(const WINUSB_SETUP_PACKET& setup, std::span<BYTE> data,
                          ULONG& transferred) override;
    DWORD ReadPipe(UCHAR pipeId, std::span<BYTE> buffer, DWORD timeout, ULONG& transferred) override;
    DWORD WritePipe(UCHAR pipeId, std::span<const BYTE> bytes, ULONG& transferred) override;
    DWORD AbortPipe(UCHAR pipeId) override;

private:
    struct Step {
        std::uint64_t due;
        std::string packet;
        DWORD error;
    };

    void Queue(Step step, DWORD delay);
    // Waits for the first step to come due, for at most `timeout` ms (0: no limit), and carries it out.
    DWORD TakeStep(UCHAR pipeId, std::span<BYTE> buffer, DWORD timeout, ULONG& transferred);

    // Held only for short looks at the script and the records, never across a wait.
    std::mutex mutex;
    std::deque<Step> steps;
    std::optional<DWORD> writeFailure;
    std::vector<Read> reads;
    std::vector<std::string> writes;
    int readsUnderWay = 0;
    int mostReadsUnderWay = 0;
    platform::usb::PipeAborts aborts;
    // Manual-reset; set whenever the script grows or the pipe is aborted, so that a waiting read looks again.
    HANDLE const scriptChanged;
};

// A host with the one scripted device plugged in, listed under the amplifiers' interface class.
class ScriptedUsbHost final : public platform::usb::UsbHost {
public:
    explicit ScriptedUsbHost(std::shared_ptr<ScriptedDevice> device);

    std::vector<std::wstring> InterfacePaths(const GUID& interfaceClass) override;
    std::shared_ptr<platform::usb::UsbDevice> Open(const std::wstring& path, DWORD& error) override;
    bool DriverLoaded() override { return true; }

private:
    const std::shared_ptr<ScriptedDevice> device;
};

} // namespace usbtest
