#include "support/usb/CableHost.h"

namespace usbtest {

class CableHost::Device : public platform::usb::UsbDevice {
public:
    Device(CableHost& cable, std::shared_ptr<platform::usb::UsbDevice> inner)
        : cable(cable), inner(std::move(inner)) {}

    DWORD DeviceDescriptor(std::vector<BYTE>& descriptor) override {
        return inner->DeviceDescriptor(descriptor);
    }
    DWORD QueryInterface(USB_INTERFACE_DESCRIPTOR& descriptor,
                         std::vector<WINUSB_PIPE_INFORMATION>& pipes) override {
        return inner->QueryInterface(descriptor, pipes);
    }
    DWORD ControlTransfer(const WINUSB_SETUP_PACKET& setup, std::span<BYTE> data,
                          ULONG& transferred) override {
        return inner->ControlTransfer(setup, data, transferred);
    }
    DWORD ReadPipe(UCHAR pipeId, std::span<BYTE> buffer, DWORD timeout, ULONG& transferred) override {
        cable.BeforeRead();
        return inner->ReadPipe(pipeId, buffer, timeout, transferred);
    }
    // The writer learns of its own bytes, whatever the cable made of them.
    DWORD WritePipe(UCHAR pipeId, std::span<const BYTE> bytes, ULONG& transferred) override {
        const std::vector<BYTE> carried = cable.Carry(bytes);
        const DWORD result = inner->WritePipe(pipeId, carried, transferred);
        transferred = static_cast<ULONG>(bytes.size());
        return result;
    }
    DWORD AbortPipe(UCHAR pipeId) override {
        const DWORD result = inner->AbortPipe(pipeId);
        cable.AfterAbort();
        return result;
    }

private:
    CableHost& cable;
    const std::shared_ptr<platform::usb::UsbDevice> inner;
};

CableHost::CableHost(std::shared_ptr<platform::usb::UsbHost> inner) : inner(std::move(inner)) {}

std::vector<std::wstring> CableHost::InterfacePaths(const GUID& interfaceClass) {
    return inner->InterfacePaths(interfaceClass);
}

std::shared_ptr<platform::usb::UsbDevice> CableHost::Open(const std::wstring& path, DWORD& error) {
    std::shared_ptr<platform::usb::UsbDevice> device = inner->Open(path, error);
    return device ? std::make_shared<Device>(*this, std::move(device)) : nullptr;
}

} // namespace usbtest
