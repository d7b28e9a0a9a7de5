#include "AmplifierSession.h"

#include <algorithm>

#include "platform/base/PlatformClock.h"
#include "platform/base/WinError.h"

namespace usbtest {
namespace {

constexpr UCHAR inPipe = 0x81;
constexpr UCHAR outPipe = 0x01;

} // namespace

AmplifierSession::AmplifierSession(const std::wstring& path) : device(path) {
    ULONG timeout = sessionReadTimeout;
    EXPECT_TRUE(WinUsb_SetPipePolicy(device.usb, inPipe, PIPE_TRANSFER_TIMEOUT, sizeof timeout, &timeout))
        << "error " << GetLastError();
}

DWORD AmplifierSession::Write(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> buffer(bytes.begin(), bytes.end());
    ULONG written = 0;
    SetLastError(ERROR_SUCCESS);
    if (!WinUsb_WritePipe(device.usb, outPipe, buffer.data(), static_cast<ULONG>(buffer.size()), &written,
                          nullptr)) {
        return GetLastError();
    }
    EXPECT_EQ(written, buffer.size());
    return ERROR_SUCCESS;
}

DWORD AmplifierSession::Write(std::string_view text) {
    return Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

AmplifierSession::Packet AmplifierSession::ReadPacket() {
    std::string buffer(8, '\0');
    ULONG got = 0;
    SetLastError(ERROR_SUCCESS);
    const BOOL ok =
        WinUsb_ReadPipe(device.usb, inPipe, reinterpret_cast<PUCHAR>(buffer.data()), 8, &got, nullptr);
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    EXPECT_TRUE(ok || got == 0);
    buffer.resize(got);
    return Packet{error, buffer, GetTickCount64()};
}

DWORD AmplifierSession::Fill() {
    const Packet packet = ReadPacket();
    kept += packet.bytes;
    return packet.error;
}

AmplifierSession::Line AmplifierSession::ReadLine() {
    for (;;) {
        const std::size_t end = kept.find('\n');
        if (end != std::string::npos) {
            Line line{ERROR_SUCCESS, kept.substr(0, end)};
            kept.erase(0, end + 1);
            return line;
        }
        if (const DWORD error = Fill(); error != ERROR_SUCCESS) {
            return Line{error, kept};
        }
    }
}

std::vector<std::uint8_t> AmplifierSession::ReadBytes(std::size_t count, DWORD& error) {
    error = ERROR_SUCCESS;
    while (kept.size() < count && error == ERROR_SUCCESS) {
        error = Fill();
    }
    const std::size_t taken = std::min(count, kept.size());
    std::vector<std::uint8_t> bytes(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(taken));
    kept.erase(0, taken);
    return bytes;
}

std::string AmplifierSession::Ask(std::string_view command) {
    EXPECT_EQ(Write(std::string(command) + ";"), ERROR_SUCCESS) << command;
    const Line line = ReadLine();
    EXPECT_EQ(line.error, ERROR_SUCCESS) << command;
    return line.text;
}

DWORD AmplifierSession::VendorRequest(USHORT value) {
    ULONG transferred = 0;
    SetLastError(ERROR_SUCCESS);
    return WinUsb_ControlTransfer(device.usb, WINUSB_SETUP_PACKET{0xC0, 0, value, 0, 0}, nullptr, 0,
                                  &transferred, nullptr)
               ? ERROR_SUCCESS
               : GetLastError();
}

} // namespace usbtest
