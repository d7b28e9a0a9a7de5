#pragma once
// The USB host back-end: what the SetupAPI, CreateFileW and WinUSB calls of this folder stand on. One
// back-end serves the whole process (SetHost, CurrentHost). EmptyUsbHost.h, a host with no devices, is the
// smallest one and the default; the others are libraries of their own (sim/SimUsbHost.h holds simulated
// amplifiers), linked and installed by the program, so that a program that links none reaches none.
//
// The contract, for every back-end:
// - Any thread may call any operation, and several threads may call at once: the installer's worker
//   opens, writes and sends control requests while its receive thread reads the same device.
// - An operation may block only through platform waits (Synchronization.h, Sleep), never on the wall
//   clock or an operating-system primitive held across a wait, so that virtual time sees the blocked thread
//   and can move on.
// - Failures are Windows error codes (WinError.h), returned as the result; ERROR_SUCCESS otherwise. The
//   calls above turn them into the calling thread's last error.
// - A UsbDevice is destroyed on whichever thread lets go of it last (CloseHandle, or a wait on a handle
//   that was closed meanwhile), never under the platform's own lock.

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/usb/SetupApi.h"
#include "platform/usb/WinUsb.h"

namespace platform::usb {

// One opened device interface. The calls have checked handles and arguments before they reach it: pipe
// ids name a pipe of the interface in the right direction, buffers are not empty.
class UsbDevice {
public:
    virtual ~UsbDevice() = default;

    // The device descriptor as the device delivers it: its 18 bytes, or fewer from a faulty device.
    // ERROR_DEVICE_NOT_CONNECTED once unplugged.
    virtual DWORD DeviceDescriptor(std::vector<BYTE>& descriptor) = 0;
    // Alternate setting 0 of the interface: its descriptor and one entry per endpoint, in endpoint order.
    // ERROR_DEVICE_NOT_CONNECTED once unplugged.
    virtual DWORD QueryInterface(USB_INTERFACE_DESCRIPTOR& descriptor,
                                 std::vector<WINUSB_PIPE_INFORMATION>& pipes) = 0;
    // A control transfer with the setup packet and its data stage in `data` (setup.Length bytes). Returns
    // at once; ERROR_GEN_FAILURE when the device stalls the request, ERROR_DEVICE_NOT_CONNECTED once
    // unplugged.
    virtual DWORD ControlTransfer(const WINUSB_SETUP_PACKET& setup, std::span<BYTE> data,
                                  ULONG& transferred) = 0;
    // One packet from the IN pipe (at most buffer.size() bytes of it; the rest stays for the next read).
    // Blocks until a packet has arrived, for at most `timeout` milliseconds (0: no limit), then returns
    // ERROR_SEM_TIMEOUT; AbortPipe ends it sooner. Returns ERROR_DEVICE_NOT_CONNECTED as soon as the device
    // is unplugged, also while the read is waiting; but the rest of a packet it sent before it left by itself
    // comes first. On a device that has left, the pipe id has not been checked (its pipes cannot be looked up
    // any more).
    virtual DWORD ReadPipe(UCHAR pipeId, std::span<BYTE> buffer, DWORD timeout, ULONG& transferred) = 0;
    // Bytes to the OUT pipe, of any length. Blocks until the device has taken the last packet.
    // ERROR_DEVICE_NOT_CONNECTED when the device is unplugged before or while it takes them.
    virtual DWORD WritePipe(UCHAR pipeId, std::span<const BYTE> bytes, ULONG& transferred) = 0;
    // Ends every ReadPipe of the pipe that is waiting when it is called: each returns ERROR_OPERATION_ABORTED
    // at once, having transferred nothing. A read that starts afterwards is not affected, nor is a write.
    // Sends nothing to the device; never blocks. ERROR_DEVICE_NOT_CONNECTED once unplugged (its reads have
    // ended then anyway).
    virtual DWORD AbortPipe(UCHAR pipeId) = 0;
};

class UsbHost {
public:
    virtual ~UsbHost() = default;

    // The device paths of the present interfaces of the class, in a stable order: a device keeps its place
    // relative to the others while it stays plugged in. Never blocks.
    virtual std::vector<std::wstring> InterfacePaths(const GUID& interfaceClass) = 0;
    // Opens the interface with that path (compared without regard to case, as Windows does). Null with
    // ERROR_FILE_NOT_FOUND for a path that names no present interface, ERROR_ACCESS_DENIED for a device
    // that another program holds. Never blocks.
    virtual std::shared_ptr<UsbDevice> Open(const std::wstring& path, DWORD& error) = 0;
    // Whether the driver through which the host reaches amplifiers is in place: what Windows would tell by
    // the WinUSB kernel driver being loaded, and what the system back-end reports so (System.h). Never
    // blocks.
    virtual bool DriverLoaded() = 0;
};

// Makes `host` the process's host for every call from now on; devices opened before stay with the host
// that opened them. Null goes back to the default.
void SetHost(std::shared_ptr<UsbHost> host);
// The process's host: the one set last, else an EmptyUsbHost.
std::shared_ptr<UsbHost> CurrentHost();

// The device path of an interface in the Windows form, \\?\<device>#{<class>}, with the class in lower
// case as Windows writes it: `device` names the device, such as usb#vid_1209&pid_0001#amp1.
std::wstring DeviceInterfacePath(std::wstring_view device, const GUID& interfaceClass);

} // namespace platform::usb
