/*
 * A scripted USB device and a host that offers it, for transport tests. Send and Fail queue steps
 * whose due times chain from the step before. ReadPipe counts the reads under way, waits in
 * TakeStep through WaitForPacket on the shared mutex and the scriptChanged event, and records each
 * read's start and result. WritePipe records every write, and FailNextWrite can make one of them
 * fail. AbortPipe marks the pipe in aborts and wakes any waiting read. The host lists a single
 * path under the amplifier interface class and opens only that path.
 */
#include "ScriptedUsbHost.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/base/PlatformClock.h"
#include "platform/base/Synchronization.h"
#include "platform/base/WinError.h"
#include "platform/usb/WaitForPacket.h"

#include "resources/driver/AmplifierInterface.h"
#include "support/usb/AmplifierPipes.h"

namespace usbtest {

namespace {

using platform::usb::WaitForPacket;
using resources::amplifierInterfaceClass;

const std::wstring devicePath =
    platform::usb::DeviceInterfacePath(L"usb#vid_1209&pid_0001#scripted", amplifierInterfaceClass);

} // namespace

ScriptedDevice::ScriptedDevice() : scriptChanged(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

ScriptedDevice::~ScriptedDevice() {
    CloseHandle(scriptChanged);
}

void ScriptedDevice::Send(std::string_view packet, DWORD delay) {
    if (packet.size() > packetSize) {
        throw std::invalid_argument("an interrupt packet carries at most 8 bytes");
    }
    Queue(Step{0, std::string(packet), ERROR_SUCCESS}, delay);
}

void ScriptedDevice::Fail(DWORD error, DWORD delay) {
    Queue(Step{0, {}, error}, delay);
}

void ScriptedDevice::Queue(Step step, DWORD delay) {
    {
        std::lock_guard lock(mutex);
        // Delays add up: steps queued at 0, 5 and 10 ms while the queue is empty at time T fall
        // due at T, T+5 and T+15. A step is queued from now only when none is waiting, because
        // steps already taken have been popped.
        step.due = (steps.empty() ? GetTickCount64() : steps.back().due) + delay;
        steps.push_back(std::move(step));
    }
    // Wakes a read that is waiting in TakeStep, so that it looks at the step just queued.
    SetEvent(scriptChanged);
}

std::uint64_t ScriptedDevice::ScriptEnd() {
    std::lock_guard lock(mutex);
    return steps.empty() ? GetTickCount64() : steps.back().due;
}

void ScriptedDevice::FailNextWrite(DWORD error) {
    std::lock_guard lock(mutex);
    writeFailure = error;
}

std::vector<ScriptedDevice::Read> ScriptedDevice::Reads() {
    std::lock_guard lock(mutex);
    return reads;
}

std::vector<std::string> ScriptedDevice::Writes() {
    std::lock_guard lock(mutex);
    return writes;
}

int ScriptedDevice::MostConcurrentReads() {
    std::lock_guard lock(mutex);
    return mostReadsUnderWay;
}

DWORD ScriptedDevice::DeviceDescriptor(std::vector<BYTE>& descriptor) {
    // An 18-byte descriptor in which only the length and type fields are set and the rest are
    // zero.
    descriptor.assign(18, 0);
    descriptor[0] = 18;
    descriptor[1] = USB_DEVICE_DESCRIPTOR_TYPE;
    return ERROR_SUCCESS;
}

DWORD ScriptedDevice::QueryInterface(USB_INTERFACE_DESCRIPTOR& descriptor,
                                     std::vector<WINUSB_PIPE_INFORMATION>& pipes) {
    DescribeAmplifierInterface(descriptor, pipes);
    return ERROR_SUCCESS;
}

DWORD ScriptedDevice::ControlTransfer(const WINUSB_SETUP_PACKET&, std::span<BYTE>, ULONG& transferred) {
    transferred = 0;
    return ERROR_SUCCESS;
}

DWORD ScriptedDevice::ReadPipe(UCHAR pipeId, std::span<BYTE> buffer, DWORD timeout, ULONG& transferred) {
    const std::uint64_t start = GetTickCount64();
    {
        std::lock_guard lock(mutex);
        // Counts this read as under way and keeps the high-water mark that MostConcurrentReads
        // reports.
        mostReadsUnderWay = std::max(mostReadsUnderWay, ++readsUnderWay);
    }
    // The mutex is not held here, because it is handed to WaitForPacket for its looks at the
    // script.
    const DWORD result = TakeStep(pipeId, buffer, timeout, transferred);
    std::lock_guard lock(mutex);
    --readsUnderWay;
    // The start time is taken before the wait, so tests can measure the gap between the starts of
    // reads.
    reads.push_back(Read{start, result});
    return result;
}

DWORD ScriptedDevice::TakeStep(UCHAR pipeId, std::span<BYTE> buffer, DWORD timeout, ULONG& transferred) {
    transferred = 0;
    // The look is empty when nothing is queued. It carries nextDue when the first step is still
    // pending, so the wait can end at that time. Otherwise it takes the step and carries the
    // step's result.
    return WaitForPacket(mutex, scriptChanged, timeout, aborts, pipeId, [&](std::uint64_t now) {
        platform::usb::PacketLook look;
        if (steps.empty()) {
            return look;
        }
        if (steps.front().due > now) {
            look.nextDue = steps.front().due;
            return look;
        }
        const Step step = std::move(steps.front());
        steps.pop_front();
        // A packet is cut to the buffer's size. An empty packet, or a Fail step, succeeds or fails
        // with zero bytes transferred.
        transferred = static_cast<ULONG>(std::min(step.packet.size(), buffer.size()));
        std::copy_n(step.packet.begin(), transferred, buffer.begin());
        look.result = step.error;
        return look;
    });
}

DWORD ScriptedDevice::WritePipe(UCHAR, std::span<const BYTE> bytes, ULONG& transferred) {
    std::lock_guard lock(mutex);
    writes.emplace_back(bytes.begin(), bytes.end());
    // exchange clears the failure, so only the next write fails, and that write has already been
    // recorded above.
    if (const std::optional<DWORD> failure = std::exchange(writeFailure, std::nullopt)) {
        transferred = 0;
        return *failure;
    }
    transferred = static_cast<ULONG>(bytes.size());
    return ERROR_SUCCESS;
}

DWORD ScriptedDevice::AbortPipe(UCHAR pipeId) {
    {
        std::lock_guard lock(mutex);
        // The abort is recorded under the mutex, and the event set below lets a read that is
        // waiting see it.
        aborts.Abort(pipeId);
    }
    SetEvent(scriptChanged);
    return ERROR_SUCCESS;
}

ScriptedUsbHost::ScriptedUsbHost(std::shared_ptr<ScriptedDevice> device) : device(std::move(device)) {}

std::vector<std::wstring> ScriptedUsbHost::InterfacePaths(const GUID& interfaceClass) {
    if (interfaceClass == amplifierInterfaceClass) {
        return {devicePath};
    }
    return {};
}

std::shared_ptr<platform::usb::UsbDevice> ScriptedUsbHost::Open(const std::wstring& path, DWORD& error) {
    // Any other path fails with ERROR_FILE_NOT_FOUND. The known path hands out the same shared
    // device on every call.
    if (path != devicePath) {
        error = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    error = ERROR_SUCCESS;
    return device;
}

} // namespace usbtest
