#include "GatedHost.h"

#include "platform/base/Synchronization.h"

namespace qttest {

class GatedHost::Device : public platform::usb::UsbDevice {
public:
    Device(GatedHost& host, std::shared_ptr<platform::usb::UsbDevice> inner)
        : host(host), inner(std::move(inner)) {}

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
        return inner->ReadPipe(pipeId, buffer, timeout, transferred);
    }
    DWORD WritePipe(UCHAR pipeId, std::span<const BYTE> bytes, ULONG& transferred) override {
        if (++host.writes == host.holdAt) {
            SetEvent(host.held);
            WaitForSingleObject(host.released, INFINITE);
        }
        return inner->WritePipe(pipeId, bytes, transferred);
    }
    DWORD AbortPipe(UCHAR pipeId) override { return inner->AbortPipe(pipeId); }

private:
    GatedHost& host;
    const std::shared_ptr<platform::usb::UsbDevice> inner;
};

GatedHost::GatedHost(std::shared_ptr<platform::usb::UsbHost> wrapped, int holdAt)
    : inner(std::move(wrapped)), holdAt(holdAt), held(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      released(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

GatedHost::~GatedHost() {
    CloseHandle(held);
    CloseHandle(released);
}

std::vector<std::wstring> GatedHost::InterfacePaths(const GUID& interfaceClass) {
    return inner->InterfacePaths(interfaceClass);
}

std::shared_ptr<platform::usb::UsbDevice> GatedHost::Open(const std::wstring& path, DWORD& error) {
    auto device = inner->Open(path, error);
    return device ? std::make_shared<Device>(*this, std::move(device)) : nullptr;
}

bool GatedHost::DriverLoaded() {
    return inner->DriverLoaded();
}

bool GatedHost::WaitUntilHeld(DWORD milliseconds) {
    return WaitForSingleObject(held, milliseconds) == WAIT_OBJECT_0;
}

void GatedHost::Release() {
    SetEvent(released);
}

} // namespace qttest
