#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/ErrorText.h"
#include "platform/base/PlatformClock.h"
#include "platform/base/Threads.h"
#include "platform/base/WinError.h"
#include "resources/driver/AmplifierInterface.h"
#include "sim/BlockChecksum.h"
#include "support/platform/usb/SimHostFixture.h"

namespace {

using usbtest::OpenDevice;
using usbtest::OpenPath;
using usbtest::WriteText;

constexpr UCHAR inPipe = 0x81;
constexpr UCHAR outPipe = 0x01;

class WinUsb : public usbtest::SimHostFixture {
protected:
    static void SetReadTimeout(WINUSB_INTERFACE_HANDLE usb, ULONG milliseconds) {
        ASSERT_TRUE(
            WinUsb_SetPipePolicy(usb, inPipe, PIPE_TRANSFER_TIMEOUT, sizeof milliseconds, &milliseconds));
    }

    struct Read {
        BOOL ok;
        DWORD error;
        std::string bytes;
        ULONGLONG at;
    };
    static Read ReadPacket(WINUSB_INTERFACE_HANDLE usb, ULONG size = 8) {
        std::string buffer(size, '\0');
        ULONG got = 0;
        SetLastError(ERROR_SUCCESS);
        const BOOL ok =
            WinUsb_ReadPipe(usb, inPipe, reinterpret_cast<PUCHAR>(buffer.data()), size, &got, nullptr);
        buffer.resize(got);
        return Read{ok, GetLastError(), buffer, GetTickCount64()};
    }

    // A read of one packet on a platform thread of its own, so that the test can act while it waits.
    class ReadElsewhere {
    public:
        explicit ReadElsewhere(WINUSB_INTERFACE_HANDLE usb)
            : usb(usb), thread(CreateThread(nullptr, 0, Run, this, 0, nullptr)) {}
        ReadElsewhere(const ReadElsewhere&) = delete;
        ReadElsewhere& operator=(const ReadElsewhere&) = delete;
        ~ReadElsewhere() {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }

        Read Result() {
            WaitForSingleObject(thread, INFINITE);
            return read;
        }

    private:
        static DWORD Run(LPVOID self) {
            auto* const reader = static_cast<ReadElsewhere*>(self);
            reader->read = ReadPacket(reader->usb);
            return 0;
        }

        const WINUSB_INTERFACE_HANDLE usb;
        Read read{};
        HANDLE const thread;
    };
};

TEST_F(WinUsb, OpensAPresentDeviceAndRefusesAHeldOrMissingOne) {
    const auto good = Plug("Tarn");
    const auto busy = Plug("Tarn:busy");
    const auto gone = Plug("Vale");
    host->Unplug(gone.id);
    struct Case {
        std::wstring path;
        DWORD error;
    };
    const Case cases[] = {
        {good.path, ERROR_SUCCESS},
        {busy.path, ERROR_ACCESS_DENIED},
        {gone.path, ERROR_FILE_NOT_FOUND},
        {platform::usb::DeviceInterfacePath(L"usb#vid_1209&pid_0001#amp9",
                                            resources::amplifierInterfaceClass),
         ERROR_FILE_NOT_FOUND},
    };
    for (const Case& item : cases) {
        SetLastError(ERROR_SUCCESS);
        HANDLE const file = OpenPath(item.path);
        EXPECT_EQ(GetLastError(), item.error);
        EXPECT_EQ(file == INVALID_HANDLE_VALUE, item.error != ERROR_SUCCESS);
        if (file != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(file));
            EXPECT_FALSE(CloseHandle(file));
            EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        }
    }
}

TEST_F(WinUsb, ShowsTheInterfaceWithItsPairOfPipes) {
    struct Case {
        const char* description;
        USBD_PIPE_TYPE type;
    };
    for (const Case& item : {Case{"Tarn", UsbdPipeTypeInterrupt}, Case{"Tarn:bulk-only", UsbdPipeTypeBulk}}) {
        SCOPED_TRACE(item.description);
        OpenDevice device(Plug(item.description).path);
        USB_INTERFACE_DESCRIPTOR descriptor{};
        ASSERT_TRUE(WinUsb_QueryInterfaceSettings(device.usb, 0, &descriptor));
        EXPECT_EQ(descriptor.bNumEndpoints, 2);
        EXPECT_EQ(descriptor.bInterfaceClass, 0xFF);
        EXPECT_FALSE(WinUsb_QueryInterfaceSettings(device.usb, 1, &descriptor));
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);

        std::vector<UCHAR> ids;
        WINUSB_PIPE_INFORMATION pipe{};
        for (UCHAR index = 0; WinUsb_QueryPipe(device.usb, 0, index, &pipe); ++index) {
            EXPECT_EQ(pipe.PipeType, item.type);
            EXPECT_EQ(pipe.MaximumPacketSize, 8);
            ids.push_back(pipe.PipeId);
        }
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
        EXPECT_EQ(ids, (std::vector<UCHAR>{inPipe, outPipe}));
    }
}

TEST_F(WinUsb, GivesTheDeviceDescriptorWithTheModelsRelease) {
    struct Case {
        const char* description;
        WORD release;
    };
    for (const Case& item :
         {Case{"Tarn", 0x0113}, Case{"Vale", 0x0114}, Case{"Vale:release=0x0115", 0x0115}}) {
        SCOPED_TRACE(item.description);
        OpenDevice device(Plug(item.description).path);
        BYTE descriptor[32]{};
        ULONG length = 0;
        ASSERT_TRUE(WinUsb_GetDescriptor(device.usb, USB_DEVICE_DESCRIPTOR_TYPE, 0, 0, descriptor,
                                         sizeof descriptor, &length));
        EXPECT_EQ(length, 18u);
        EXPECT_EQ(descriptor[0], 18);
        EXPECT_EQ(descriptor[1], USB_DEVICE_DESCRIPTOR_TYPE);
        EXPECT_EQ(descriptor[12] | descriptor[13] << 8, item.release);

        BYTE shortBuffer[14]{};
        ASSERT_TRUE(WinUsb_GetDescriptor(device.usb, USB_DEVICE_DESCRIPTOR_TYPE, 0, 0, shortBuffer,
                                         sizeof shortBuffer, &length));
        EXPECT_EQ(length, 14u);
        EXPECT_EQ(shortBuffer[12] | shortBuffer[13] << 8, item.release);
    }
}

TEST_F(WinUsb, SendsTheVendorRequestAndReportsAStallOrAnUnplug) {
    const auto tarn = Plug("Tarn");
    OpenDevice device(tarn.path);
    const auto request = [&](UCHAR type, USHORT value) {
        SetLastError(ERROR_SUCCESS);
        ULONG transferred = 7;
        const BOOL ok = WinUsb_ControlTransfer(device.usb, WINUSB_SETUP_PACKET{type, 0, value, 0, 0}, nullptr,
                                               0, &transferred, nullptr);
        EXPECT_EQ(transferred, 0u);
        return ok ? ERROR_SUCCESS : GetLastError();
    };
    EXPECT_EQ(request(0xC0, 0x0280), ERROR_SUCCESS);
    EXPECT_EQ(request(0xC0, 0x1234), ERROR_GEN_FAILURE);
    EXPECT_EQ(request(0x40, 0x0080), ERROR_GEN_FAILURE);
    std::string trace;
    host->Access(tarn.id, [&](sim::Amplifier& amplifier) { trace = amplifier.TraceText(); });
    EXPECT_NE(trace.find("vendor request 0x0280"), std::string::npos) << trace;
    host->Unplug(tarn.id);
    EXPECT_EQ(request(0xC0, 0x0080), ERROR_DEVICE_NOT_CONNECTED);
}

// "V2;" written at t arrives at t + 1; "Tarn_boot\n" comes back in two packets, at t + 2 and t + 3.
TEST_F(WinUsb, ExchangesACommandAndItsReplyInEightByteReadsOnTheDevicesTiming) {
    OpenDevice device(Plug("Tarn:blank:timing=realistic").path);
    SetReadTimeout(device.usb, 2000);
    const ULONGLONG start = GetTickCount64();
    WriteText(device.usb, "V2;");
    EXPECT_EQ(GetTickCount64(), start + 1);

    const Read first = ReadPacket(device.usb);
    const Read second = ReadPacket(device.usb);
    EXPECT_TRUE(first.ok && second.ok);
    EXPECT_EQ(first.bytes, "Tarn_boo");
    EXPECT_EQ(first.at, start + 2);
    EXPECT_EQ(second.bytes, "t\n");
    EXPECT_EQ(second.at, start + 3);
}

TEST_F(WinUsb, AReadIntoASmallBufferKeepsTheRestOfThePacket) {
    OpenDevice device(Plug("Vale").path);
    WriteText(device.usb, "V2;");
    EXPECT_EQ(ReadPacket(device.usb, 3).bytes, "Val");
    EXPECT_EQ(ReadPacket(device.usb, 3).bytes, "e\n");
}

TEST_F(WinUsb, TheRestOfAPacketOutlivesADeviceThatLeftByItselfButNotAnUnplugOrReplug) {
    {
        SCOPED_TRACE("left after the packet");
        OpenDevice device(Plug("Vale:blank:unplug-after-bytes=6").path);
        WriteText(device.usb, "V2;");
        EXPECT_EQ(ReadPacket(device.usb, 4).bytes, "Vale");
        EXPECT_EQ(ReadPacket(device.usb, 4).bytes, "_b");
        EXPECT_EQ(ReadPacket(device.usb, 4).error, ERROR_DEVICE_NOT_CONNECTED);
    }
    {
        SCOPED_TRACE("pulled out");
        const auto vale = Plug("Vale");
        OpenDevice device(vale.path);
        WriteText(device.usb, "V2;");
        EXPECT_EQ(ReadPacket(device.usb, 3).bytes, "Val");
        host->Unplug(vale.id);
        EXPECT_EQ(ReadPacket(device.usb, 3).error, ERROR_DEVICE_NOT_CONNECTED);
    }
    SCOPED_TRACE("replugged");
    // Gone after "Val", with "l" not yet read.
    const auto vale = Plug("Vale:unplug-after-bytes=3");
    {
        OpenDevice device(vale.path);
        WriteText(device.usb, "V2;");
        EXPECT_EQ(ReadPacket(device.usb, 2).bytes, "Va");
    }
    EXPECT_TRUE(usbtest::ListPaths().empty());
    host->Replug(vale.id);
    EXPECT_EQ(usbtest::ListPaths(), std::vector<std::wstring>{vale.path});
    OpenDevice device(vale.path);
    WriteText(device.usb, "V0;");
    EXPECT_EQ(ReadPacket(device.usb).bytes, "v0.44\n");
}

// The longest time-out a pipe takes is one short of 50 days, and a read waits it out to the millisecond.
TEST_F(WinUsb, AReadWaitsOutEvenTheLongestTimeOut) {
    OpenDevice device(Plug("Tarn").path);
    SetReadTimeout(device.usb, INFINITE);
    const ULONGLONG start = GetTickCount64();
    const Read read = ReadPacket(device.usb);
    EXPECT_EQ(read.error, ERROR_SEM_TIMEOUT);
    EXPECT_EQ(read.at, start + INFINITE);
}

TEST_F(WinUsb, AReadWaitsForALateReplyAndTimesOutAfterExactlyThePipesTimeOut) {
    OpenDevice device(Plug("Tarn:2.02:delay=1500").path);
    for (const ULONG timeout : {2000u, 350u}) {
        SetReadTimeout(device.usb, timeout);
        const ULONGLONG start = GetTickCount64();
        const Read read = ReadPacket(device.usb);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.error, ERROR_SEM_TIMEOUT);
        EXPECT_EQ(read.at, start + timeout);
    }
    SetReadTimeout(device.usb, 2000);
    const ULONGLONG start = GetTickCount64();
    WriteText(device.usb, "V2;");
    const Read reply = ReadPacket(device.usb);
    EXPECT_EQ(reply.bytes, "Tarn\n");
    EXPECT_EQ(reply.at, start + 1500);
}

// The reply to "V2;" is due 1500 ms after it; the read waiting for it is aborted at 300 ms. An abort of the
// OUT pipe leaves it waiting, an abort of the IN pipe ends it at once, and a read that starts after the abort
// waits as usual and gets the whole reply.
TEST_F(WinUsb, AnAbortEndsTheReadWaitingOnItsPipeAndNoLaterOne) {
    const auto tarn = Plug("Tarn:2.02:delay=1500");
    OpenDevice device(tarn.path);
    SetReadTimeout(device.usb, 2000);
    const ULONGLONG start = GetTickCount64();
    WriteText(device.usb, "V2;");
    const auto trace = [&] {
        std::vector<sim::TraceEntry> entries;
        host->Access(tarn.id, [&](sim::Amplifier& amplifier) { entries = amplifier.Trace(); });
        return entries;
    };
    const std::vector<sim::TraceEntry> traceBefore = trace();

    Read aborted{};
    {
        ReadElsewhere waiting(device.usb);
        Sleep(300);
        EXPECT_TRUE(WinUsb_AbortPipe(device.usb, outPipe));
        Sleep(100);
        EXPECT_TRUE(WinUsb_AbortPipe(device.usb, inPipe));
        aborted = waiting.Result();
    }
    EXPECT_FALSE(aborted.ok);
    EXPECT_EQ(aborted.error, ERROR_OPERATION_ABORTED);
    EXPECT_EQ(aborted.bytes, "");
    EXPECT_EQ(aborted.at, start + 400);
    wchar_t text[128]{};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, aborted.error, 0,
                   text, 128, nullptr);
    EXPECT_STREQ(text,
                 L"The I/O operation has been aborted because of either a thread exit or an application "
                 L"request.\r\n");

    const Read later = ReadPacket(device.usb);
    EXPECT_EQ(later.bytes, "Tarn\n");
    EXPECT_EQ(later.at, start + 1500);
    // Aborting told the amplifier nothing.
    EXPECT_EQ(trace(), traceBefore);
}

struct Unplugger {
    std::shared_ptr<platform::usb::SimUsbHost> host;
    platform::usb::SimUsbHost::DeviceId id;
    DWORD after;
};

DWORD UnplugLater(LPVOID parameter) {
    const auto* unplugger = static_cast<const Unplugger*>(parameter);
    Sleep(unplugger->after);
    unplugger->host->Unplug(unplugger->id);
    return 0;
}

TEST_F(WinUsb, AnUnplugEndsAWaitingReadAtOnceAndEveryTransferAfterIt) {
    const auto tarn = Plug("Tarn");
    OpenDevice device(tarn.path);
    SetReadTimeout(device.usb, 2000);
    const ULONGLONG start = GetTickCount64();
    Unplugger unplugger{host, tarn.id, 500};
    HANDLE const thread = CreateThread(nullptr, 0, UnplugLater, &unplugger, 0, nullptr);

    const Read read = ReadPacket(device.usb);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error, ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(read.at, start + 500);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);

    EXPECT_EQ(ReadPacket(device.usb).error, ERROR_DEVICE_NOT_CONNECTED);
    char command[] = "V2;";
    EXPECT_FALSE(
        WinUsb_WritePipe(device.usb, outPipe, reinterpret_cast<PUCHAR>(command), 3, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_FALSE(WinUsb_AbortPipe(device.usb, inPipe));
    EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
}

// The command line of a whole-page upload and its 512 bytes of data: 65 packets, one per frame.
std::vector<std::uint8_t> PageUpload(std::span<const std::uint8_t> page) {
    constexpr std::string_view command = "u100;";
    std::vector<std::uint8_t> bytes(command.size() + page.size());
    std::ranges::copy(page, std::ranges::copy(command, bytes.begin()).out);
    return bytes;
}

std::vector<std::uint8_t> TestPage() {
    std::vector<std::uint8_t> page(512);
    for (std::size_t index = 0; index < page.size(); ++index) {
        page[index] = static_cast<std::uint8_t>(index * 7 + 3);
    }
    return page;
}

DWORD WriteBytes(WINUSB_INTERFACE_HANDLE usb, std::vector<std::uint8_t> bytes) {
    ULONG written = 0;
    SetLastError(ERROR_SUCCESS);
    return WinUsb_WritePipe(usb, outPipe, bytes.data(), static_cast<ULONG>(bytes.size()), &written, nullptr)
               ? ERROR_SUCCESS
               : GetLastError();
}

TEST_F(WinUsb, AWriteCutOffByAnUnplugBeforeItsLastPacketFails) {
    const auto vale = Plug("Vale:blank:timing=realistic");
    OpenDevice device(vale.path);
    WriteText(device.usb, "S2;");
    const ULONGLONG start = GetTickCount64();
    Unplugger unplugger{host, vale.id, 20};
    HANDLE const thread = CreateThread(nullptr, 0, UnplugLater, &unplugger, 0, nullptr);
    EXPECT_EQ(WriteBytes(device.usb, PageUpload(TestPage())), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_GE(GetTickCount64(), start + 20);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
}

struct Receiver {
    WINUSB_INTERFACE_HANDLE usb;
    std::string bytes;
    DWORD error = ERROR_SUCCESS;
};

// The installer's receive thread: 8-byte reads, time-outs and all, until a read fails otherwise.
DWORD Receive(LPVOID parameter) {
    auto* receiver = static_cast<Receiver*>(parameter);
    for (;;) {
        char buffer[8];
        ULONG got = 0;
        if (WinUsb_ReadPipe(receiver->usb, inPipe, reinterpret_cast<PUCHAR>(buffer), sizeof buffer, &got,
                            nullptr)) {
            receiver->bytes.append(buffer, got);
        } else if (GetLastError() != ERROR_SEM_TIMEOUT) {
            receiver->error = GetLastError();
            return 0;
        }
    }
}

TEST_F(WinUsb, AReceiveThreadReadsEveryReplyInOrderWhileAWorkerWrites) {
    const auto vale = Plug("Vale:blank:timing=realistic");
    OpenDevice device(vale.path);
    SetReadTimeout(device.usb, 2000);
    Receiver receiver{device.usb, {}, ERROR_SUCCESS};
    HANDLE const thread = CreateThread(nullptr, 0, Receive, &receiver, 0, nullptr);

    const std::vector<std::uint8_t> page = TestPage();
    const std::uint32_t checksum = sim::BlockChecksum(page);
    WriteText(device.usb, "V2;S2;");
    EXPECT_EQ(WriteBytes(device.usb, PageUpload(page)), ERROR_SUCCESS);
    EXPECT_EQ(
        WriteBytes(device.usb,
                   {static_cast<std::uint8_t>(checksum), static_cast<std::uint8_t>(checksum >> 8),
                    static_cast<std::uint8_t>(checksum >> 16), static_cast<std::uint8_t>(checksum >> 24)}),
        ERROR_SUCCESS);
    WriteText(device.usb, "D;V2;");
    // Long enough for every reply to have gone out.
    Sleep(100);
    host->Unplug(vale.id);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);

    char hex[9];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(checksum));
    EXPECT_EQ(receiver.bytes, "Vale_boot\n\n\n" + std::string(hex) + "\nVale_boot\n");
    EXPECT_EQ(receiver.error, ERROR_DEVICE_NOT_CONNECTED);
}

TEST_F(WinUsb, ADeviceThatLeavesByItselfFailsTheNextRead) {
    OpenDevice device(Plug("Vale:unplug-after-commands=1").path);
    SetReadTimeout(device.usb, 2000);
    WriteText(device.usb, "V2;");
    EXPECT_EQ(ReadPacket(device.usb).bytes, "Vale\n");
    EXPECT_EQ(ReadPacket(device.usb).error, ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_TRUE(usbtest::ListPaths().empty());
}

// Every call through a handle that is not (or no longer) a WinUSB handle of an open file.
void ExpectEveryCallRefused(WINUSB_INTERFACE_HANDLE usb) {
    USB_INTERFACE_DESCRIPTOR descriptor{};
    WINUSB_PIPE_INFORMATION pipe{};
    ULONG timeout = 2000;
    BYTE buffer[18]{};
    ULONG length = 0;
    const std::function<BOOL()> calls[] = {
        [&] { return WinUsb_QueryInterfaceSettings(usb, 0, &descriptor); },
        [&] { return WinUsb_QueryPipe(usb, 0, 0, &pipe); },
        [&] { return WinUsb_SetPipePolicy(usb, inPipe, PIPE_TRANSFER_TIMEOUT, sizeof timeout, &timeout); },
        [&] {
            return WinUsb_ControlTransfer(usb, WINUSB_SETUP_PACKET{0xC0, 0, 0, 0, 0}, nullptr, 0, &length,
                                          nullptr);
        },
        [&] {
            return WinUsb_GetDescriptor(usb, USB_DEVICE_DESCRIPTOR_TYPE, 0, 0, buffer, sizeof buffer,
                                        &length);
        },
        [&] { return WinUsb_ReadPipe(usb, inPipe, buffer, 8, &length, nullptr); },
        [&] { return WinUsb_WritePipe(usb, outPipe, buffer, 3, &length, nullptr); },
        [&] { return WinUsb_AbortPipe(usb, inPipe); },
    };
    for (std::size_t index = 0; index < std::size(calls); ++index) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(calls[index]()) << "call " << index;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << "call " << index;
    }
}

TEST_F(WinUsb, CallsOnAFreedClosedOrForeignHandleFailWithInvalidHandle) {
    const auto tarn = Plug("Tarn");
    {
        OpenDevice device(tarn.path);
        ASSERT_TRUE(WinUsb_Free(device.usb));
        ExpectEveryCallRefused(device.usb);
        EXPECT_FALSE(WinUsb_Free(device.usb));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        device.usb = nullptr;
    }
    {
        OpenDevice device(tarn.path);
        ASSERT_TRUE(CloseHandle(device.file));
        device.file = INVALID_HANDLE_VALUE;
        ExpectEveryCallRefused(device.usb);
    }
    HANDLE const event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ExpectEveryCallRefused(event);
    ExpectEveryCallRefused(nullptr);
    WINUSB_INTERFACE_HANDLE usb = nullptr;
    EXPECT_FALSE(WinUsb_Initialize(event, &usb));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(event);
}

TEST_F(WinUsb, RefusesPipesInTheWrongDirectionAndPoliciesItDoesNotKnow) {
    OpenDevice device(Plug("Tarn").path);
    BYTE buffer[8]{};
    ULONG length = 0;
    ULONG timeout = 2000;
    USHORT shortValue = 2000;
    const std::function<BOOL()> calls[] = {
        [&] { return WinUsb_ReadPipe(device.usb, outPipe, buffer, 8, &length, nullptr); },
        [&] { return WinUsb_WritePipe(device.usb, inPipe, buffer, 3, &length, nullptr); },
        [&] { return WinUsb_ReadPipe(device.usb, 0x82, buffer, 8, &length, nullptr); },
        [&] {
            return WinUsb_SetPipePolicy(device.usb, 0x82, PIPE_TRANSFER_TIMEOUT, sizeof timeout, &timeout);
        },
        [&] {
            return WinUsb_SetPipePolicy(device.usb, inPipe, PIPE_TRANSFER_TIMEOUT, sizeof shortValue,
                                        &shortValue);
        },
        [&] { return WinUsb_SetPipePolicy(device.usb, inPipe, 0x01, sizeof timeout, &timeout); },
        [&] { return WinUsb_AbortPipe(device.usb, 0x82); },
    };
    for (std::size_t index = 0; index < std::size(calls); ++index) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(calls[index]()) << "call " << index;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << "call " << index;
    }
}

} // namespace
