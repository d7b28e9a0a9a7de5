#include "FakeUsbHost.h"

#include "platform/base/WinError.h"
#include "resources/driver/AmplifierInterface.h"

namespace usbtest {
namespace {

using resources::amplifierInterfaceClass;

const std::wstring fakePath =
    platform::usb::DeviceInterfacePath(L"usb#vid_1209&pid_0001#fake", amplifierInterfaceClass);

class FakeDevice final : public platform::usb::UsbDevice {
public:
    explicit FakeDevice(std::shared_ptr<FakeUsbHost::State> state) : state(std::move(state)) {}

    DWORD DeviceDescriptor(std::vector<BYTE>& descriptor) override {
        descriptor = {18,
                      USB_DEVICE_DESCRIPTOR_TYPE,
                      0x00,
                      0x02,
                      0xFF,
                      0,
                      0,
                      8,
                      0x09,
                      0x12,
                      0x01,
                      0x00,
                      static_cast<BYTE>(fakeRelease),
                      static_cast<BYTE>(fakeRelease >> 8),
                      0,
                      0,
                      0,
                      1};
        descriptor.resize(state->offered.descriptorBytes);
        return ERROR_SUCCESS;
    }

    DWORD QueryInterface(USB_INTERFACE_DESCRIPTOR& descriptor,
                         std::vector<WINUSB_PIPE_INFORMATION>& pipes) override {
        const FakeInterface& offered = state->offered;
        const bool changed = offered.changeAfterQueries && state->queries >= *offered.changeAfterQueries;
        ++state->queries;
        descriptor = {9, USB_INTERFACE_DESCRIPTOR_TYPE, 0, 0, offered.endpointCount, 0xFF, 0, 0, 0};
        pipes = changed ? offered.laterPipes : offered.pipes;
        return ERROR_SUCCESS;
    }

    // Only opening is tried on this device: every transfer is stalled.
    DWORD ControlTransfer(const WINUSB_SETUP_PACKET&, std::span<BYTE>, ULONG&) override {
        return ERROR_GEN_FAILURE;
    }
    DWORD ReadPipe(UCHAR, std::span<BYTE>, DWORD, ULONG&) override { return ERROR_GEN_FAILURE; }
    DWORD WritePipe(UCHAR, std::span<const BYTE>, ULONG&) override { return ERROR_GEN_FAILURE; }
    // No read ever waits on it.
    DWORD AbortPipe(UCHAR) override { return ERROR_SUCCESS; }

private:
    const std::shared_ptr<FakeUsbHost::State> state;
};

} // namespace

WINUSB_PIPE_INFORMATION InterruptPipe(UCHAR pipeId) {
    return {UsbdPipeTypeInterrupt, pipeId, 8, 1};
}

WINUSB_PIPE_INFORMATION BulkPipe(UCHAR pipeId) {
    return {UsbdPipeTypeBulk, pipeId, 64, 0};
}

void FakeUsbHost::Offer(FakeInterface offered) {
    state->offered = std::move(offered);
    state->queries = 0;
}

std::size_t FakeUsbHost::Queries() const {
    return state->queries;
}

std::vector<std::wstring> FakeUsbHost::InterfacePaths(const GUID& interfaceClass) {
    if (interfaceClass != amplifierInterfaceClass) {
        return {};
    }
    return {fakePath};
}

std::shared_ptr<platform::usb::UsbDevice> FakeUsbHost::Open(const std::wstring& path, DWORD& error) {
    if (path != fakePath) {
        error = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    auto device = std::make_shared<FakeDevice>(state);
    lastOpened = device;
    error = ERROR_SUCCESS;
    return device;
}

} // namespace usbtest
