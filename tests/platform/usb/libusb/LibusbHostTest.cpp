/*
 * Drives the libusb host through the WinUSB-style calls the installer uses, against umockdev
 * amplifiers plugged by the fixture. Each test plugs amplifiers, starts the host, lists device
 * paths and opens them, then checks the results and the simulated amplifier's open counts and
 * trace. ReadPacket and ReadLine read the IN pipe as the installer does, and ReleaseNumber reads
 * the device descriptor. A parameterised suite checks that the system's loaded-driver list follows
 * whether the rule file is installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "LibusbHostFixture.h"
#include "platform/base/WinError.h"
#include "platform/system/linux/LinuxSystem.h"
#include "support/platform/usb/SimHostFixture.h"

namespace {

using namespace libusbtest;
using usbtest::ListPaths;
using usbtest::OpenDevice;
using usbtest::WriteText;

// Endpoint address 0x81 has the direction bit set, so it is IN endpoint 1.
constexpr UCHAR inPipe = 0x81;

USHORT ReleaseNumber(WINUSB_INTERFACE_HANDLE usb) {
    // A USB device descriptor is 18 bytes long.
    UCHAR descriptor[18] = {};
    ULONG length = 0;
    EXPECT_TRUE(
        WinUsb_GetDescriptor(usb, USB_DEVICE_DESCRIPTOR_TYPE, 0, 0, descriptor, sizeof descriptor, &length))
        << "error " << GetLastError();
    EXPECT_EQ(length, sizeof descriptor);
    // bcdDevice sits at bytes 12 and 13, low byte first: 0x14 then 0x01 gives 0x0114.
    return static_cast<USHORT>(descriptor[12] | descriptor[13] << 8);
}

// One read of the IN pipe: its result, and the error when it failed.
struct Read {
    std::string bytes;
    // Stays ERROR_SUCCESS on success; on failure bytes stays empty.
    DWORD error = ERROR_SUCCESS;
};

Read ReadPacket(WINUSB_INTERFACE_HANDLE usb) {
    UCHAR buffer[64] = {};
    ULONG length = 0;
    Read read;
    // With no overlapped structure the call waits until a packet arrives, the pipe times out or
    // aborts, or the device goes away.
    if (WinUsb_ReadPipe(usb, inPipe, buffer, sizeof buffer, &length, nullptr)) {
        read.bytes.assign(buffer, buffer + length);
    } else {
        read.error = GetLastError();
    }
    return read;
}

// Reads until the line ends, as the installer's receiver does.
std::string ReadLine(WINUSB_INTERFACE_HANDLE usb) {
    std::string line;
    // Packets are appended until the text ends in a newline; a failed read breaks out so that a
    // dead device cannot loop forever.
    while (line.empty() || line.back() != '\n') {
        const Read read = ReadPacket(usb);
        EXPECT_EQ(read.error, ERROR_SUCCESS);
        if (read.error != ERROR_SUCCESS) {
            break;
        }
        line += read.bytes;
    }
    return line;
}

class LibusbHostTest : public LibusbHostFixture {};

TEST_F(LibusbHostTest, ListsAndOpensOnlyTheMarkedDevicesInTheirOrder) {
    UsbfsAmplifier& vale = Plug("Vale");
    UsbfsAmplifier& unmarked = Plug("Tarn", false);
    UsbfsAmplifier& tarn = Plug("Tarn");
    // The middle amplifier is unmarked, so only the first and third appear, at addresses 1 and 3.
    StartHost();

    const std::vector<std::wstring> paths = ListPaths();
    ASSERT_EQ(paths, (std::vector<std::wstring>{
                         L"\\\\?\\usb#vid_1209&pid_0001#1-1#{c20d59cf-ace4-4685-8c16-01ceb69793eb}",
                         L"\\\\?\\usb#vid_1209&pid_0001#1-3#{c20d59cf-ace4-4685-8c16-01ceb69793eb}",
                     }));
    {
        // Both handles close at the end of the block, before the open counts are checked.
        OpenDevice first(paths[0]);
        OpenDevice second(paths[1]);
        // The models are told apart by the release number alone.
        EXPECT_EQ(ReleaseNumber(first.usb), 0x0114);
        EXPECT_EQ(ReleaseNumber(second.usb), 0x0113);
        // Paths are compared without regard to case, as Windows does.
        std::wstring upper = paths[0];
        std::ranges::transform(upper, upper.begin(), [](wchar_t c) { return std::towupper(c); });
        // The upper-cased path reaches the first amplifier again, which is why it counts two
        // openings.
        const HANDLE again = usbtest::OpenPath(upper);
        EXPECT_NE(again, INVALID_HANDLE_VALUE) << "error " << GetLastError();
        CloseHandle(again);
    }
    EXPECT_EQ(vale.Openings(), 2);
    EXPECT_EQ(tarn.Openings(), 1);
    EXPECT_EQ(unmarked.Openings(), 0);
}

TEST_F(LibusbHostTest, AnAmplifierPluggedInLaterIsFoundAndOpened) {
    StartHost();
    // Nothing is plugged yet; the plug after this must still be found, so listing looks at the
    // devices anew.
    EXPECT_EQ(ListPaths(), std::vector<std::wstring>{});

    Plug("Vale");
    const std::vector<std::wstring> paths = ListPaths();
    ASSERT_EQ(paths.size(), 1u);
    OpenDevice device(paths[0]);
    EXPECT_EQ(ReleaseNumber(device.usb), 0x0114);
}

TEST_F(LibusbHostTest, APathThatNamesNoMarkedDeviceIsNotFound) {
    Plug("Vale", false);
    StartHost();

    EXPECT_EQ(ListPaths(), std::vector<std::wstring>{});
    // This is the path the unmarked amplifier would have at address 1; it must not open, and the
    // amplifier must see no opening.
    const HANDLE file =
        usbtest::OpenPath(L"\\\\?\\usb#vid_1209&pid_0001#1-1#{c20d59cf-ace4-4685-8c16-01ceb69793eb}");
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(amplifiers[0]->Openings(), 0);
}

TEST_F(LibusbHostTest, ADeviceAnotherProgramHoldsIsAccessDenied) {
    // The "busy" fault makes the amplifier refuse to be opened, which the host reports as access
    // denied.
    Plug("Tarn:busy");
    StartHost();

    const std::vector<std::wstring> paths = ListPaths();
    ASSERT_EQ(paths.size(), 1u);
    const HANDLE file = usbtest::OpenPath(paths[0]);
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(LibusbHostTest, TheInterfaceHasTheAmplifiersInterruptPipes) {
    Plug("Vale");
    StartHost();
    OpenDevice device(ListPaths().at(0));

    USB_INTERFACE_DESCRIPTOR descriptor{};
    ASSERT_TRUE(WinUsb_QueryInterfaceSettings(device.usb, 0, &descriptor));
    // Class 0xFF is vendor-specific; both endpoints must be interrupt pipes of 8 bytes, IN before
    // OUT.
    EXPECT_EQ(descriptor.bInterfaceClass, 0xFF);
    ASSERT_EQ(descriptor.bNumEndpoints, 2);
    std::vector<std::pair<UCHAR, USBD_PIPE_TYPE>> pipes;
    for (UCHAR index = 0; index < descriptor.bNumEndpoints; ++index) {
        WINUSB_PIPE_INFORMATION pipe{};
        ASSERT_TRUE(WinUsb_QueryPipe(device.usb, 0, index, &pipe));
        EXPECT_EQ(pipe.MaximumPacketSize, 8);
        pipes.emplace_back(pipe.PipeId, pipe.PipeType);
    }
    EXPECT_EQ(pipes, (std::vector<std::pair<UCHAR, USBD_PIPE_TYPE>>{{0x81, UsbdPipeTypeInterrupt},
                                                                    {0x01, UsbdPipeTypeInterrupt}}));
}

TEST_F(LibusbHostTest, CommandsGoOutAndRepliesComeInPacketByPacket) {
    // Blank, so that its bootloader answers.
    UsbfsAmplifier& amplifier = Plug("Vale:blank");
    StartHost();
    OpenDevice device(ListPaths().at(0));

    WriteText(device.usb, "V2;");
    EXPECT_EQ(ReadLine(device.usb), "Vale_boot\n");
    // A packet larger than the reader's buffer leaves its rest for the next read.
    WriteText(device.usb, "V2;");
    // Reading one byte of a packet must keep the rest, so the next line reads "ale_boot" instead
    // of losing those bytes.
    UCHAR one = 0;
    ULONG length = 0;
    ASSERT_TRUE(WinUsb_ReadPipe(device.usb, inPipe, &one, 1, &length, nullptr));
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(one, 'V');
    EXPECT_EQ(ReadLine(device.usb), "ale_boot\n");

    std::vector<sim::TraceEntry> trace;
    amplifier.Access([&](sim::Amplifier& simulated) { trace = simulated.Trace(); });
    // Exactly two commands in the trace shows each write reached the amplifier once and no reply
    // was re-requested.
    EXPECT_EQ(std::ranges::count(trace, sim::TraceEntry::Kind::Command, &sim::TraceEntry::kind), 2);
}

TEST_F(LibusbHostTest, VendorRequestsReachTheAmplifierAndUnknownOnesStall) {
    UsbfsAmplifier& amplifier = Plug("Vale");
    StartHost();
    OpenDevice device(ListPaths().at(0));

    const auto request = [&](USHORT value) {
        // Fields in order: request type, request 0, the given value, index 0, no data stage.
        const WINUSB_SETUP_PACKET setup{sim::Amplifier::vendorRequestType, 0, value, 0, 0};
        ULONG length = 0;
        return WinUsb_ControlTransfer(device.usb, setup, nullptr, 0, &length, nullptr) ? ERROR_SUCCESS
                                                                                       : GetLastError();
    };
    EXPECT_EQ(request(0x0080), ERROR_SUCCESS);
    // An unknown value stalls the control pipe, which comes back as ERROR_GEN_FAILURE.
    EXPECT_EQ(request(0x1234), ERROR_GEN_FAILURE);

    std::string trace;
    amplifier.Access([&](sim::Amplifier& simulated) { trace = simulated.TraceText(); });
    EXPECT_NE(trace.find("vendor request 0x0080"), std::string::npos) << trace;
}

TEST_F(LibusbHostTest, AWaitingReadEndsWithItsTimeOutOrItsAbortAndLosesNothing) {
    Plug("Vale:blank");
    StartHost();
    OpenDevice device(ListPaths().at(0));

    ULONG timeout = 50;
    ASSERT_TRUE(WinUsb_SetPipePolicy(device.usb, inPipe, PIPE_TRANSFER_TIMEOUT, sizeof timeout, &timeout));
    // A blank amplifier sends nothing unasked, so the 50 ms read must time out.
    EXPECT_EQ(ReadPacket(device.usb).error, ERROR_SEM_TIMEOUT);

    // A timeout of 0 means the read waits indefinitely, so only the abort can end it.
    timeout = 0;
    ASSERT_TRUE(WinUsb_SetPipePolicy(device.usb, inPipe, PIPE_TRANSFER_TIMEOUT, sizeof timeout, &timeout));
    Read aborted;
    std::thread reader([&] { aborted = ReadPacket(device.usb); });
    // Waiting until the read is pending keeps the abort from arriving first, which would leave the
    // reader blocked.
    amplifiers[0]->WaitForWaitingReads(1);
    EXPECT_TRUE(WinUsb_AbortPipe(device.usb, inPipe));
    reader.join();
    EXPECT_EQ(aborted.error, ERROR_OPERATION_ABORTED);

    // After a timeout and an abort, a fresh command still gets its whole reply: nothing was
    // dropped or left over.
    WriteText(device.usb, "V2;");
    EXPECT_EQ(ReadLine(device.usb), "Vale_boot\n");
}

TEST_F(LibusbHostTest, AnUnplugEndsAWaitingReadAndTheDeviceIsListedNoMore) {
    UsbfsAmplifier& amplifier = Plug("Vale");
    StartHost();
    OpenDevice device(ListPaths().at(0));

    Read ended;
    std::thread reader([&] { ended = ReadPacket(device.usb); });
    // The read must be pending before the unplug, so that the test covers ending a waiting read.
    amplifier.WaitForWaitingReads(1);
    amplifier.Unplug();
    reader.join();
    EXPECT_EQ(ended.error, ERROR_DEVICE_NOT_CONNECTED);

    std::string command = "V2;";
    ULONG written = 0;
    // The handle stays open, but writes fail too once the device is gone.
    EXPECT_FALSE(WinUsb_WritePipe(device.usb, 0x01, reinterpret_cast<PUCHAR>(command.data()),
                                  static_cast<ULONG>(command.size()), &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(ListPaths(), std::vector<std::wstring>{});
}

// name labels the case both in test names and in printed output; winUsbListed is the expected
// result.
struct DriverCase {
    const char* name;
    bool ruleInstalled;
    bool winUsbListed;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const DriverCase& driverCase, std::ostream* out) {
    *out << driverCase.name;
}

class DriverTest : public LibusbHostFixture, public testing::WithParamInterface<DriverCase> {};

TEST_P(DriverTest, WinUsbIsLoadedWhileTheRuleIsInstalled) {
    StartHost(GetParam().ruleInstalled);

    const std::vector<std::wstring> drivers = platform::system::LinuxSystem().LoadedDrivers();
    // WinUsb.sys must be listed exactly when the rule file is installed.
    EXPECT_EQ(std::ranges::find(drivers, L"WinUsb.sys") != drivers.end(), GetParam().winUsbListed);
}

// The lambda turns each case's name into the test's suffix, giving
// Rule/DriverTest.WinUsbIsLoadedWhileTheRuleIsInstalled/Installed and .../Missing.
INSTANTIATE_TEST_SUITE_P(Rule, DriverTest,
                         testing::Values(DriverCase{"Installed", true, true},
                                         DriverCase{"Missing", false, false}),
                         [](const testing::TestParamInfo<DriverCase>& info) { return info.param.name; });

} // namespace
