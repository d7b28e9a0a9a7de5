// The byte transport of a connection: writes to the OUT pipe, the receive thread that collects the IN pipe,
// and the two ways readers take bytes out of what it collected. The simulated amplifier shows the
// conversation as the installer has it; the scripted device shows what an amplifier does only when
// something goes wrong.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/PlatformClock.h"
#include "platform/base/Synchronization.h"
#include "platform/base/Threads.h"
#include "platform/base/WinError.h"
#include "usb/CUsbComm.h"
#include "usb/SystemErrorText.h"

#include "ScriptedUsbHost.h"
#include "support/usb/AmplifierFixture.h"
#include "support/usb/CableHost.h"

namespace {

using CUsbController::CUsbComm;
using CUsbController::maxReplyLine;
using CUsbController::replyTimeout;
using usbtest::ScriptedDevice;

constexpr std::size_t packetSize = 8;

BOOL Write(CUsbComm& comm, std::string_view text) {
    return comm.WriteRaw(reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()));
}

// One IN packet and how long after the one before it the device sends it.
struct Packet {
    std::string bytes;
    DWORD delay = 0;
};
using Script = std::vector<Packet>;

// The text as a device streams it: full packets, one per millisecond, the first at once.
Script Stream(const std::string& text) {
    Script script;
    for (std::size_t offset = 0; offset < text.size(); offset += packetSize) {
        script.push_back({text.substr(offset, packetSize), script.empty() ? 0u : 1u});
    }
    return script;
}

// How long after its start a stream has delivered `count` bytes.
ULONGLONG StreamTimeFor(std::size_t count) {
    return (count + packetSize - 1) / packetSize - 1;
}

// --- Against the simulated amplifier ---

class SimTransportTest : public usbtest::CommFixture {};

TEST_F(SimTransportTest, ACommandWrittenInOneCallIsAnsweredOnce) {
    Connect("Tarn");
    const std::size_t mark = Mark();

    ASSERT_TRUE(Write(comm, "V2;"));
    std::string reply;
    EXPECT_TRUE(comm.ReadLine(reply, replyTimeout, "\n"));
    EXPECT_EQ(reply, "Tarn");
    EXPECT_EQ(CommandsSince(mark), std::vector<std::string>{"V2"});

    // Nothing more comes: the reply was collected once.
    BYTE extra = 0;
    DWORD got = 0;
    EXPECT_FALSE(comm.ReadBytes(&extra, 1000, 1, got));
    EXPECT_EQ(got, 0u);
}

TEST_F(SimTransportTest, UnpluggedAmplifierIsNoLongerWrittenToAndItsReceiverStopsAtOnce) {
    Connect("Tarn");
    Unplug();
    // The receive loop sees the departure as soon as the clock may move.
    Sleep(1);
    EXPECT_TRUE(comm.link.disconnected);

    const std::size_t mark = Mark();
    const std::wstring errorBefore = comm.link.device->errorText;
    EXPECT_FALSE(Write(comm, "V2;"));
    EXPECT_EQ(Trace().size(), mark);
    EXPECT_EQ(comm.link.device->errorText, errorBefore);

    const ULONGLONG start = GetTickCount64();
    comm.StopReceiver();
    EXPECT_LE(GetTickCount64() - start, 10u);
}

// The receive loop waits in a read bounded by the pipe's 2000 ms time-out; the stop aborts that read
// instead of waiting it out, and tells the amplifier nothing more than goodbye.
TEST_F(SimTransportTest, DestroyingAConnectionSaysOnlyGoodbyeAndTakesAMillisecondOrTwo) {
    for (const char* description : {"Tarn", "Vale:timing=realistic", "Tarn:2.02:silent"}) {
        SCOPED_TRACE(description);
        device = Plug(description).id;
        std::optional<CUsbComm> connection(std::in_place);
        std::wstring status;
        ASSERT_TRUE(connection->link.Open(0, status));
        connection->StartReceiver();
        ASSERT_TRUE(Write(*connection, "V2;"));
        // Whatever the amplifier answers has been collected, and the loop waits in its next read.
        Sleep(10);
        const std::size_t mark = Mark();

        const ULONGLONG start = GetTickCount64();
        connection.reset();
        EXPECT_LE(GetTickCount64() - start, 2u);

        const std::vector<sim::TraceEntry> trace = Trace();
        ASSERT_EQ(trace.size(), mark + 1);
        EXPECT_EQ(trace.back().kind, sim::TraceEntry::Kind::VendorRequest);
        EXPECT_EQ(trace.back().text, "0x0000");
        Unplug();
    }
}

// Holds the receive loop's next read back until the IN pipe has been aborted once: as if the loop had
// tested `receiving` just before a stop cleared it and reached its read only after the stop's abort.
class LateReadCable : public usbtest::CableHost {
public:
    using CableHost::CableHost;
    LateReadCable(const LateReadCable&) = delete;
    LateReadCable& operator=(const LateReadCable&) = delete;
    ~LateReadCable() override { CloseHandle(aborted); }

    void HoldNextRead() { hold = true; }
    bool HeldReadCameLate() const { return cameLate; }

private:
    std::vector<BYTE> Carry(std::span<const BYTE> written) override {
        return std::vector<BYTE>(written.begin(), written.end());
    }
    void BeforeRead() override {
        if (hold.exchange(false)) {
            WaitForSingleObject(aborted, INFINITE);
            cameLate = true;
        }
    }
    void AfterAbort() override { SetEvent(aborted); }

    std::atomic<bool> hold = false;
    std::atomic<bool> cameLate = false;
    HANDLE const aborted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

TEST_F(SimTransportTest, AStopRacingTheLoopEndsEvenAReadThatStartsAfterItsAbort) {
    const auto cable = std::make_shared<LateReadCable>(host);
    platform::usb::SetHost(cable);
    Connect("Tarn");
    // The clock moves only once every thread waits: the loop is in its first read.
    Sleep(1);
    cable->HoldNextRead();
    ASSERT_TRUE(Write(comm, "V2;"));
    std::string reply;
    ASSERT_TRUE(comm.ReadLine(reply, replyTimeout, "\n"));
    // Having taken the reply, the loop has tested `receiving` and is held before its next read.
    Sleep(1);
    const std::size_t mark = Mark();

    const ULONGLONG start = GetTickCount64();
    comm.StopReceiver();
    EXPECT_LE(GetTickCount64() - start, 2u);
    EXPECT_TRUE(cable->HeldReadCameLate());
    EXPECT_EQ(Trace().size(), mark);
}

TEST_F(SimTransportTest, NothingIsWrittenWithoutAnOpenDevice) {
    Connect("Tarn");
    comm.Close();
    const std::size_t mark = Mark();

    CUsbComm neverOpened;
    EXPECT_FALSE(Write(comm, "V2;"));
    EXPECT_FALSE(Write(neverOpened, "V2;"));
    EXPECT_EQ(Trace().size(), mark);
}

// --- Against the scripted device ---

// The scripted host is current from before the connection is made until after it is gone.
class ScriptedHostTest : public testing::Test {
protected:
    ScriptedHostTest() { platform::usb::SetHost(std::make_shared<usbtest::ScriptedUsbHost>(device)); }
    ~ScriptedHostTest() override { platform::usb::SetHost(nullptr); }

    const std::shared_ptr<ScriptedDevice> device = std::make_shared<ScriptedDevice>();
};

// A connection to the scripted device, opened as the installer opens one: the link, then the receiver.
class ScriptedTransportTest : public ScriptedHostTest {
protected:
    void SetUp() override {
        std::wstring status;
        ASSERT_TRUE(comm.link.Open(0, status));
        comm.StartReceiver();
    }

    void Play(const Script& script) {
        for (const Packet& packet : script) {
            device->Send(packet.bytes, packet.delay);
        }
    }

    // Lets the clock pass the script's last step, so that the receive loop has collected all of it.
    void AwaitScriptEnd() { Sleep(static_cast<DWORD>(device->ScriptEnd() - GetTickCount64() + 1)); }

    // Whatever the receive buffer holds, taken without waiting.
    std::string TakeBuffered() {
        std::vector<BYTE> bytes(2 * maxReplyLine);
        DWORD got = 0;
        comm.ReadBytes(bytes.data(), 0, static_cast<DWORD>(bytes.size()), got);
        return std::string(bytes.begin(), bytes.begin() + got);
    }

    CUsbComm comm;
};

struct ReadLineCase {
    const char* name;
    Script script;
    std::string terminator;
    BOOL result;
    std::string text;
    ULONGLONG elapsed;
    // What stays in the receive buffer once the whole script has arrived.
    std::string left;
};

void PrintTo(const ReadLineCase& readCase, std::ostream* out) {
    *out << readCase.name;
}

class ReadLineTest : public ScriptedTransportTest, public testing::WithParamInterface<ReadLineCase> {};

TEST_P(ReadLineTest, TakesOneLineWithinTheTimeOut) {
    const ReadLineCase& expected = GetParam();
    Play(expected.script);
    std::string text = "left from before";

    const ULONGLONG start = GetTickCount64();
    const BOOL result = comm.ReadLine(text, replyTimeout, expected.terminator);
    const ULONGLONG elapsed = GetTickCount64() - start;

    EXPECT_EQ(result, expected.result);
    EXPECT_EQ(text, expected.text);
    EXPECT_EQ(elapsed, expected.elapsed);
    AwaitScriptEnd();
    EXPECT_EQ(TakeBuffered(), expected.left);
    EXPECT_FALSE(comm.link.disconnected);
}

const std::string longest(maxReplyLine - 1, 'A');
const std::string endless(maxReplyLine + 800, 'A');

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLineTest,
    testing::Values(
        ReadLineCase{"NothingAfterTheTerminatorIsTaken", {{"OK\nXY"}}, "\n", TRUE, "OK", 0, "XY"},
        ReadLineCase{"LineAcrossPackets", {{"Tarn_boo"}, {"t\nV", 1}}, "\n", TRUE, "Tarn_boot", 1, "V"},
        ReadLineCase{"EmptyLine", {{"\nA"}}, "\n", TRUE, "", 0, "A"},
        ReadLineCase{"TwoByteTerminator", {{"A\rB\r"}, {"\nC", 1}}, "\r\n", TRUE, "A\rB", 1, "C"},
        ReadLineCase{"NothingArrives", {}, "\n", FALSE, "", replyTimeout, ""},
        ReadLineCase{"LineWithoutEndThenSilence", {{"12"}}, "\n", FALSE, "12", replyTimeout, ""},
        // Gaps shorter than the time-out, together longer than it.
        ReadLineCase{
            "TimeOutRestartsWithEveryByte", {{"1"}, {"2", 4000}, {"\n", 4000}}, "\n", TRUE, "12", 8000, ""},
        ReadLineCase{"SilenceLongerThanTheTimeOut",
                     {{"1"}, {"2", 6000}, {"\n"}},
                     "\n",
                     FALSE,
                     "1",
                     replyTimeout,
                     "2\n"},
        ReadLineCase{
            "ReadsThatTransferNothingAreIgnored", {{""}, {"", 10}, {"OK\n", 10}}, "\n", TRUE, "OK", 20, ""},
        ReadLineCase{"LongestLine", Stream(longest + "\n"), "\n", TRUE, longest, StreamTimeFor(maxReplyLine),
                     ""},
        // A line longer than the bound is no reply: the reader keeps no more than the bound, and takes the
        // rest of the line too, so that its tail is never read as the next reply.
        ReadLineCase{"OverlongLineFailsAndIsTakenWhole", Stream(endless + "\nOK\n"), "\n", FALSE,
                     std::string(maxReplyLine, 'A'), StreamTimeFor(endless.size() + 1), "OK\n"},
        ReadLineCase{"LineOfTheBoundFails", Stream(std::string(maxReplyLine, 'A') + "\n"), "\n", FALSE,
                     std::string(maxReplyLine, 'A'), StreamTimeFor(maxReplyLine + 1), ""},
        // A device that never ends its line: the reader gives up at the first silence, without growing.
        ReadLineCase{"EndlessLineEndsAtTheFirstSilence", Stream(endless), "\n", FALSE,
                     std::string(maxReplyLine, 'A'), StreamTimeFor(endless.size()) + replyTimeout, ""}),
    [](const testing::TestParamInfo<ReadLineCase>& info) { return std::string(info.param.name); });

// A device that keeps sending without ever ending its line: neither a reader nor a resynchronisation may
// wait for it for ever.
TEST_F(ScriptedTransportTest, ADeviceThatNeverStopsSendingHoldsNobodyForEver) {
    Play(Stream(std::string(20000 * packetSize, 'A'))); // a packet every frame for 20 s
    ULONGLONG start = GetTickCount64();
    std::string text;
    EXPECT_FALSE(comm.ReadLine(text, replyTimeout, "\n"));
    EXPECT_EQ(text, std::string(maxReplyLine, 'A'));
    EXPECT_EQ(GetTickCount64() - start, StreamTimeFor(maxReplyLine) + replyTimeout);

    start = GetTickCount64();
    comm.Resync();
    EXPECT_EQ(GetTickCount64() - start, replyTimeout);
}

struct ReadBytesCase {
    const char* name;
    Script script;
    DWORD wanted;
    DWORD timeout;
    BOOL result;
    std::string bytes;
    ULONGLONG elapsed;
    // What stays in the receive buffer once the whole script has arrived.
    std::string left;
};

void PrintTo(const ReadBytesCase& readCase, std::ostream* out) {
    *out << readCase.name;
}

class ReadBytesTest : public ScriptedTransportTest, public testing::WithParamInterface<ReadBytesCase> {};

TEST_P(ReadBytesTest, TakesTheWantedCountWithinTheTimeOut) {
    const ReadBytesCase& expected = GetParam();
    Play(expected.script);
    // Marked, to show that nothing beyond the bytes received is written.
    std::string buffer(16, '#');
    DWORD got = 12345;

    const ULONGLONG start = GetTickCount64();
    const BOOL result =
        comm.ReadBytes(reinterpret_cast<BYTE*>(buffer.data()), expected.timeout, expected.wanted, got);
    const ULONGLONG elapsed = GetTickCount64() - start;

    EXPECT_EQ(result, expected.result);
    EXPECT_EQ(got, expected.bytes.size());
    EXPECT_EQ(buffer, expected.bytes + std::string(buffer.size() - expected.bytes.size(), '#'));
    EXPECT_EQ(elapsed, expected.elapsed);
    AwaitScriptEnd();
    EXPECT_EQ(TakeBuffered(), expected.left);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadBytesTest,
    testing::Values(ReadBytesCase{"SomeArriveThenNothing", {{"abc"}}, 8, 1000, FALSE, "abc", 1000, ""},
                    ReadBytesCase{"NothingArrives", {}, 4, 1000, FALSE, "", 1000, ""},
                    ReadBytesCase{"TimeOutRestartsWithEveryChunk",
                                  {{"abc"}, {"de", 600}, {"fgh", 600}},
                                  8,
                                  1000,
                                  TRUE,
                                  "abcdefgh",
                                  1200,
                                  ""},
                    ReadBytesCase{"WhatIsNotWantedStays", {{"abcdef"}}, 4, 1000, TRUE, "abcd", 0, "ef"},
                    ReadBytesCase{"NothingWanted", {}, 0, 1000, TRUE, "", 0, ""},
                    ReadBytesCase{"NothingWantedWhileBytesWait", {{"ab"}}, 0, 1000, TRUE, "", 0, "ab"}),
    [](const testing::TestParamInfo<ReadBytesCase>& info) { return std::string(info.param.name); });

// A reader that finds the buffer empty while the receive loop is appending must not sleep through the
// append. Reader and receive loop are woken at the same platform millisecond, again and again, so that
// their steps interleave in every way the machine happens to produce.
constexpr int raceRounds = 2000;

TEST_F(ScriptedTransportTest, LineArrivingAsTheReaderStartsWakesIt) {
    for (int round = 0; round < raceRounds; ++round) {
        device->Send("OK\n", 1);
        Sleep(1);
        const ULONGLONG start = GetTickCount64();
        std::string line;
        ASSERT_TRUE(comm.ReadLine(line, replyTimeout, "\n")) << "round " << round;
        ASSERT_EQ(line, "OK") << "round " << round;
        ASSERT_EQ(GetTickCount64(), start) << "round " << round;
    }
}

TEST_F(ScriptedTransportTest, BytesArrivingAsTheReaderStartsWakeIt) {
    for (int round = 0; round < raceRounds; ++round) {
        device->Send("abcd", 1);
        Sleep(1);
        const ULONGLONG start = GetTickCount64();
        BYTE bytes[4] = {};
        DWORD got = 0;
        ASSERT_TRUE(comm.ReadBytes(bytes, replyTimeout, 4, got)) << "round " << round;
        ASSERT_EQ(GetTickCount64(), start) << "round " << round;
    }
}

TEST_F(ScriptedTransportTest, FailingReadsArePacedAndReadingGoesOn) {
    constexpr int failures = 20;
    for (int failure = 0; failure < failures; ++failure) {
        device->Fail(ERROR_GEN_FAILURE);
    }
    device->Send("OK\n");

    std::string line;
    EXPECT_TRUE(comm.ReadLine(line, replyTimeout, "\n"));
    EXPECT_EQ(line, "OK");
    EXPECT_FALSE(comm.link.disconnected);

    const std::vector<ScriptedDevice::Read> reads = device->Reads();
    int failed = 0;
    for (std::size_t index = 0; index + 1 < reads.size(); ++index) {
        if (reads[index].result == ERROR_GEN_FAILURE) {
            ++failed;
            EXPECT_GE(reads[index + 1].start - reads[index].start, 10u) << "read " << index;
        }
    }
    EXPECT_EQ(failed, failures);
}

TEST_F(ScriptedTransportTest, DepartedDeviceIsLeftAloneAndTheReceiverStopsAtOnce) {
    device->Send("AB");
    device->Fail(ERROR_DEVICE_NOT_CONNECTED, 5);
    AwaitScriptEnd();
    ASSERT_TRUE(comm.link.disconnected);
    const std::size_t readsBefore = device->Reads().size();

    Sleep(5000);
    EXPECT_EQ(device->Reads().size(), readsBefore);
    EXPECT_FALSE(Write(comm, "V2;"));
    EXPECT_TRUE(device->Writes().empty());
    // What came before the device left is still there for a reader.
    EXPECT_EQ(TakeBuffered(), "AB");

    const ULONGLONG start = GetTickCount64();
    comm.StopReceiver();
    EXPECT_LE(GetTickCount64() - start, 10u);
}

TEST_F(ScriptedTransportTest, SecondStartWhileRunningKeepsOneReceiver) {
    // A byte collected shows that the receive loop runs.
    device->Send("@");
    BYTE first = 0;
    DWORD got = 0;
    ASSERT_TRUE(comm.ReadBytes(&first, 1000, 1, got));

    comm.StartReceiver();
    for (const char letter : std::string_view("ABCDEFGH")) {
        device->Send(std::string(1, letter), 1);
    }

    std::string bytes(8, '\0');
    EXPECT_TRUE(comm.ReadBytes(reinterpret_cast<BYTE*>(bytes.data()), 1000, 8, got));
    EXPECT_EQ(bytes, "ABCDEFGH");
    AwaitScriptEnd();
    EXPECT_EQ(TakeBuffered(), "");
    EXPECT_EQ(device->MostConcurrentReads(), 1);
}

TEST_F(ScriptedTransportTest, StopAndStartKeepWhatNobodyTook) {
    device->Send("AB");
    AwaitScriptEnd();

    const ULONGLONG start = GetTickCount64();
    comm.StopReceiver();
    // The read the loop waits in is aborted, not waited out.
    EXPECT_LE(GetTickCount64() - start, 2u);
    comm.StartReceiver();
    device->Send("CD");

    std::string bytes(4, '\0');
    DWORD got = 0;
    EXPECT_TRUE(comm.ReadBytes(reinterpret_cast<BYTE*>(bytes.data()), 1000, 4, got));
    EXPECT_EQ(bytes, "ABCD");
    // The stopped loop had ended before the new one began.
    EXPECT_EQ(device->MostConcurrentReads(), 1);
}

TEST_F(ScriptedTransportTest, WriteHandsTheWholeBufferToOneCall) {
    const std::string commands = "M0;U100;V2;";

    EXPECT_TRUE(Write(comm, commands));
    EXPECT_EQ(device->Writes(), std::vector<std::string>{commands});
}

TEST_F(ScriptedTransportTest, FailedWritesSayWhy) {
    device->FailNextWrite(ERROR_GEN_FAILURE);
    EXPECT_FALSE(Write(comm, "V2;"));
    EXPECT_EQ(comm.link.device->errorText, CUsbController::SystemErrorText(ERROR_GEN_FAILURE));

    const WINUSB_INTERFACE_HANDLE handle = comm.link.device->winUsbHandle;
    comm.link.device->winUsbHandle = INVALID_HANDLE_VALUE;
    EXPECT_FALSE(Write(comm, "V2;"));
    EXPECT_EQ(comm.link.device->errorText, L"WinUsb handle has not been initialized");
    comm.link.device->winUsbHandle = handle;

    EXPECT_EQ(device->Writes().size(), 1u);
}

TEST_F(ScriptedTransportTest, OverlongWriteIsRefusedBeforeTheDevice) {
    const std::wstring errorBefore = comm.link.device->errorText;
    const BYTE bytes[4] = {'V', '2', ';', 0};

    EXPECT_FALSE(comm.WriteRaw(bytes, 0x80000000));
    EXPECT_TRUE(device->Writes().empty());
    EXPECT_EQ(comm.link.device->errorText, errorBefore);
}

} // namespace
