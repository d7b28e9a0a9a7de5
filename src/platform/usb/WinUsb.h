#pragma once
// The WinUSB calls on an opened device interface, with the Windows shapes and values, over the current USB
// host (UsbHost.h).
//
// Every failing call sets the calling thread's last error. A handle that is not a live WinUSB handle (never
// made, freed, or one whose device file has been closed) fails with ERROR_INVALID_HANDLE; once the device
// is unplugged every transfer fails with ERROR_DEVICE_NOT_CONNECTED. Transfers are synchronous:
// OVERLAPPED is not supported and fails with ERROR_INVALID_PARAMETER.

#include "platform/base/WinTypes.h"

using WINUSB_INTERFACE_HANDLE = void*;
using PWINUSB_INTERFACE_HANDLE = WINUSB_INTERFACE_HANDLE*;
using PVOID = void*;
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

struct USB_INTERFACE_DESCRIPTOR {
    UCHAR bLength;
    UCHAR bDescriptorType;
    UCHAR bInterfaceNumber;
    UCHAR bAlternateSetting;
    UCHAR bNumEndpoints;
    UCHAR bInterfaceClass;
    UCHAR bInterfaceSubClass;
    UCHAR bInterfaceProtocol;
    UCHAR iInterface;
};

// A plain enumeration, as the Windows programs that compare PipeType with it expect.
enum USBD_PIPE_TYPE {
    UsbdPipeTypeControl = 0,
    UsbdPipeTypeIsochronous = 1,
    UsbdPipeTypeBulk = 2,
    UsbdPipeTypeInterrupt = 3,
};

struct WINUSB_PIPE_INFORMATION {
    USBD_PIPE_TYPE PipeType;
    UCHAR PipeId; // bit 7 set: IN
    USHORT MaximumPacketSize;
    UCHAR Interval;
};

struct WINUSB_SETUP_PACKET {
    UCHAR RequestType;
    UCHAR Request;
    USHORT Value;
    USHORT Index;
    USHORT Length;
};

inline constexpr UCHAR USB_DEVICE_DESCRIPTOR_TYPE = 0x01;
inline constexpr UCHAR USB_INTERFACE_DESCRIPTOR_TYPE = 0x04;
inline constexpr ULONG PIPE_TRANSFER_TIMEOUT = 0x03;

// The file handle must come from CreateFileW of a device path; otherwise ERROR_INVALID_HANDLE.
BOOL WinUsb_Initialize(HANDLE deviceHandle, PWINUSB_INTERFACE_HANDLE interfaceHandle);
BOOL WinUsb_Free(WINUSB_INTERFACE_HANDLE interfaceHandle);
// Alternate setting 0 only; another one fails with ERROR_NO_MORE_ITEMS.
BOOL WinUsb_QueryInterfaceSettings(WINUSB_INTERFACE_HANDLE interfaceHandle, UCHAR alternateInterfaceNumber,
                                   USB_INTERFACE_DESCRIPTOR* descriptor);
// A pipe index at or past bNumEndpoints fails with ERROR_NO_MORE_ITEMS.
BOOL WinUsb_QueryPipe(WINUSB_INTERFACE_HANDLE interfaceHandle, UCHAR alternateInterfaceNumber,
                      UCHAR pipeIndex, WINUSB_PIPE_INFORMATION* pipeInformation);
// PIPE_TRANSFER_TIMEOUT only: a 4-byte ULONG in milliseconds, 0 for none (the default). It bounds every
// later read of the pipe. Another policy, another length or a pipe the interface lacks fails with
// ERROR_INVALID_PARAMETER.
BOOL WinUsb_SetPipePolicy(WINUSB_INTERFACE_HANDLE interfaceHandle, UCHAR pipeId, ULONG policyType,
                          ULONG valueLength, PVOID value);
// A request the device stalls fails with ERROR_GEN_FAILURE.
BOOL WinUsb_ControlTransfer(WINUSB_INTERFACE_HANDLE interfaceHandle, WINUSB_SETUP_PACKET setupPacket,
                            PUCHAR buffer, ULONG bufferLength, PULONG lengthTransferred,
                            LPOVERLAPPED overlapped);
// The device descriptor (type 1, index 0): as many of its 18 bytes as the buffer holds, and that number in
// lengthTransferred. Other descriptors fail with ERROR_GEN_FAILURE, as a device stalls a request for one
// it does not have.
BOOL WinUsb_GetDescriptor(WINUSB_INTERFACE_HANDLE interfaceHandle, UCHAR descriptorType, UCHAR index,
                          USHORT languageId, PUCHAR buffer, ULONG bufferLength, PULONG lengthTransferred);
// Reads one packet as the device delivers it (at most the buffer's size; what does not fit is kept for
// the next read). Waits for it at most the pipe's PIPE_TRANSFER_TIMEOUT, then fails with
// ERROR_SEM_TIMEOUT. A device unplugged before or during the wait fails it with ERROR_DEVICE_NOT_CONNECTED
// at once; WinUsb_AbortPipe of the pipe ends it with ERROR_OPERATION_ABORTED. The pipe must be an IN pipe of
// the interface.
BOOL WinUsb_ReadPipe(WINUSB_INTERFACE_HANDLE interfaceHandle, UCHAR pipeId, PUCHAR buffer, ULONG bufferLength,
                     PULONG lengthTransferred, LPOVERLAPPED overlapped);
// Writes bytes of any length, split into packets; returns once the device has taken the last one. The pipe
// must be an OUT pipe of the interface. The pipe's time-out does not apply: a device takes every packet
// within its frames, so a write ends on its own (or fails when the device is unplugged).
BOOL WinUsb_WritePipe(WINUSB_INTERFACE_HANDLE interfaceHandle, UCHAR pipeId, PUCHAR buffer,
                      ULONG bufferLength, PULONG lengthTransferred, LPOVERLAPPED overlapped);
// Ends the reads waiting on the pipe, on whatever thread they wait: each fails at once with
// ERROR_OPERATION_ABORTED and transfers nothing. A read that starts after the call waits as usual, and a
// write is not cut short (it ends within the device's frames anyway). Sends nothing to the device and never
// blocks. Any thread may call it. A pipe the interface lacks fails with ERROR_INVALID_PARAMETER, an
// unplugged device with ERROR_DEVICE_NOT_CONNECTED.
BOOL WinUsb_AbortPipe(WINUSB_INTERFACE_HANDLE interfaceHandle, UCHAR pipeId);
