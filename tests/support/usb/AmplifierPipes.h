#pragma once
// The amplifier's one interface as the fake USB back-ends of the tests describe it: vendor class, an
// interrupt IN and an interrupt OUT pipe of 8-byte packets, polled every frame.

#include <cstddef>
#include <vector>

#include "platform/usb/WinUsb.h"

namespace usbtest {

inline constexpr std::size_t packetSize = 8;
inline constexpr UCHAR inPipe = 0x81;
inline constexpr UCHAR outPipe = 0x01;

inline void DescribeAmplifierInterface(USB_INTERFACE_DESCRIPTOR& descriptor,
                                       std::vector<WINUSB_PIPE_INFORMATION>& pipes) {
    descriptor = USB_INTERFACE_DESCRIPTOR{
        .bLength = sizeof(USB_INTERFACE_DESCRIPTOR),
        .bDescriptorType = USB_INTERFACE_DESCRIPTOR_TYPE,
        .bInterfaceNumber = 0,
        .bAlternateSetting = 0,
        .bNumEndpoints = 2,
        .bInterfaceClass = 0xFF,
        .bInterfaceSubClass = 0,
        .bInterfaceProtocol = 0,
        .iInterface = 0,
    };
    pipes = {
        {UsbdPipeTypeInterrupt, inPipe, packetSize, 1},
        {UsbdPipeTypeInterrupt, outPipe, packetSize, 1},
    };
}

} // namespace usbtest
