// Bytes from an amplifier's IN pipe, as the fuzzer chooses them, through a connection on virtual time: its
// receive thread, ReadLine and ReadBytes, the command protocol above them (SendCommand, QueryValue,
// SendValue, SetValueVerified, the retried forms, Resync), identification and the version reply. The input
// scripts the device (packets and when they come, reads that fail, an unplug, a write that fails) and the
// operations the installation worker makes in between. Only the USB back-end is a fake: everything from
// the WinUSB calls up is the installer's own.
//
// What the oracle holds the connection to, beside the sanitizers and the virtual clock's deadlock report:
// - Readers take the bytes the device sent in order, each once: what an operation hands out is what came
//   next (a line up to its first terminator, a count of bytes) or, after a resynchronisation or a failed
//   exchange, bytes further on, and never bytes that have not arrived.
// - A line never grows beyond maxReplyLine: a longer one fails.
// - A number read is the leading hexadecimal number of a line that arrived, as "%8X" reads it.
// - Every operation ends within its time-outs after the last byte the device was scripted to send, and a
//   resynchronisation within its own bound even while the device keeps sending.
// - A command line goes out once per attempt, never again for a slow reply; nothing is written to a device
//   the connection knows is gone, and nobody waits for it.
// - Stopping the receiver takes a millisecond or two, or its poll interval while it cannot read (its last
//   read failed, or the device is gone); once the connection is gone no read of the device is under way.
//
// The input, byte by byte: first the release number the device reports ('0' Vale, '1' Tarn, '2' neither),
// then items, each a letter and its arguments; a digit argument picks from a table below ('0' the first;
// an input that has ended reads as '0').
//   a L D bytes...   a packet of L (0-8) bytes, D after the step before it (0 bytes: a read that brings none)
//   b N L D bytes... the same packet N times, each D after the one before
//   c E D            a read that fails with error E
//   d D              the device is unplugged
//   e                the next write fails
//   f T M            ReadLine with time-out T and terminator M       g W T  ReadBytes of W bytes, time-out T
//   h C R            SendCommand C, asking for its reply unless R    i C    QueryValue C
//   j C V            SendValue C with value V                        k V    SetValueVerified "S"/"s" with V
//   l                Resync                                          m C    SendCommandRetry C
//   n C              QueryValueRetry C                               o X    Identify, expecting X
//   p                ReadFirmwareVersion                             q D    Sleep D
//   r                sleep until the script has played               s      stop the receiver, or start it

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#ifdef __linux__
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "Oracle.h"
#include "models/BaseConfig.h"
#include "models/FirmwareVersion.h"
#include "models/VersionStrings.h"
#include "platform/base/PlatformClock.h"
#include "platform/base/Synchronization.h"
#include "platform/base/TextConversion.h"
#include "platform/base/Threads.h"
#include "platform/base/WinError.h"
#include "platform/usb/UsbHost.h"
#include "platform/usb/WaitForPacket.h"
#include "resources/driver/AmplifierInterface.h"
#include "support/usb/AmplifierPipes.h"
#include "usb/CUsbComm.h"

namespace {

using CUsbController::CUsbComm;
using CUsbController::FirmwareVersion;
using CUsbController::maxReplyLine;
using CUsbController::replyTimeout;
using CUsbController::resyncSilence;
using CUsbController::retryAttempts;

using usbtest::inPipe;
using usbtest::outPipe;
using usbtest::packetSize;
// The receive loop pauses this long after a read that failed other than by time-out, and so may take what
// follows that much later.
constexpr DWORD receivePause = CUsbController::pollInterval;
using CUsbController::echoRetryWait;

// --- The device ---

// The calling thread's id as the system knows it; 0 off Linux, where nothing waits for threads to leave.
long SystemThreadId() {
#ifdef __linux__
    return static_cast<long>(syscall(SYS_gettid));
#else
    return 0;
#endif
}

// Whether a thread of this process with that id is still there.
bool SystemThreadExists(long id) {
#ifdef __linux__
    struct stat status {};
    return id != 0 && stat(("/proc/self/task/" + std::to_string(id)).c_str(), &status) == 0;
#else
    (void)id;
    return false;
#endif
}

// One amplifier interface whose IN pipe plays what the input scripts. Its OUT pipe takes every write and
// remembers it. Once unplugged it fails every call, and a read waiting then ends at once. It blocks only
// through platform waits, so that virtual time sees a read that waits for its next step.
class FuzzedDevice final : public platform::usb::UsbDevice {
public:
    struct Write {
        std::string bytes;
        bool taken;
    };

    explicit FuzzedDevice(USHORT release) : release(release) {}
    FuzzedDevice(const FuzzedDevice&) = delete;
    FuzzedDevice& operator=(const FuzzedDevice&) = delete;
    ~FuzzedDevice() override { CloseHandle(changed); }

    // Each step is due `delay` ms after the step queued before it, or after now when that one is past.
    void Send(std::string packet, DWORD delay) { Queue(Step{0, std::move(packet), ERROR_SUCCESS}, delay); }
    void FailRead(DWORD error, DWORD delay) { Queue(Step{0, {}, error}, delay); }
    void Unplug(DWORD delay) {
        {
            std::lock_guard lock(mutex);
            lastDue = Base() + delay;
            unplugAt = std::min(unplugAt.value_or(lastDue), lastDue);
        }
        SetEvent(changed);
    }
    void FailNextWrite() {
        std::lock_guard lock(mutex);
        failNextWrite = true;
    }

    // When the last step queued is due, or now when that is past.
    std::uint64_t ScriptEnd() {
        std::lock_guard lock(mutex);
        return Base();
    }
    // How many packet bytes the reads have carried so far.
    std::size_t Delivered() {
        std::lock_guard lock(mutex);
        return delivered;
    }
    // The writes that reached the device since the last call.
    std::vector<Write> TakeWrites() {
        std::lock_guard lock(mutex);
        return std::exchange(writes, {});
    }
    int ReadsUnderWay() {
        std::lock_guard lock(mutex);
        return readsUnderWay;
    }
    // The system's ids of the threads that have read the IN pipe: the receive loops.
    std::vector<long> Readers() {
        std::lock_guard lock(mutex);
        return readers;
    }
    // When a read last failed other than by a time-out or an abort: the receive loop cannot read then, and
    // pauses before it looks again.
    std::optional<std::uint64_t> LastFailure() {
        std::lock_guard lock(mutex);
        return lastFailure;
    }

    DWORD DeviceDescriptor(std::vector<BYTE>& descriptor) override {
        std::lock_guard lock(mutex);
        if (Gone()) {
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        descriptor.assign(18, 0);
        descriptor[0] = 18;
        descriptor[1] = USB_DEVICE_DESCRIPTOR_TYPE;
        descriptor[12] = static_cast<BYTE>(release & 0xFF);
        descriptor[13] = static_cast<BYTE>(release >> 8);
        return ERROR_SUCCESS;
    }

    DWORD QueryInterface(USB_INTERFACE_DESCRIPTOR& descriptor,
                         std::vector<WINUSB_PIPE_INFORMATION>& pipes) override {
        std::lock_guard lock(mutex);
        if (Gone()) {
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        usbtest::DescribeAmplifierInterface(descriptor, pipes);
        return ERROR_SUCCESS;
    }

    DWORD ControlTransfer(const WINUSB_SETUP_PACKET&, std::span<BYTE>, ULONG& transferred) override {
        std::lock_guard lock(mutex);
        transferred = 0;
        return Gone() ? ERROR_DEVICE_NOT_CONNECTED : ERROR_SUCCESS;
    }

    DWORD ReadPipe(UCHAR pipeId, std::span<BYTE> buffer, DWORD timeout, ULONG& transferred) override {
        transferred = 0;
        {
            std::lock_guard lock(mutex);
            ++readsUnderWay;
            if (const long reader = SystemThreadId();
                std::find(readers.begin(), readers.end(), reader) == readers.end()) {
                readers.push_back(reader);
            }
        }
        const DWORD result =
            platform::usb::WaitForPacket(mutex, changed, timeout, aborts, pipeId, [&](std::uint64_t now) {
                platform::usb::PacketLook look;
                if (Gone(now)) {
                    steps.clear();
                    look.result = ERROR_DEVICE_NOT_CONNECTED;
                    return look;
                }
                if (steps.empty() || steps.front().due > now) {
                    look.nextDue = unplugAt;
                    if (!steps.empty() && (!unplugAt || steps.front().due < *unplugAt)) {
                        look.nextDue = steps.front().due;
                    }
                    return look;
                }
                const Step step = std::move(steps.front());
                steps.pop_front();
                transferred = static_cast<ULONG>(std::min(step.packet.size(), buffer.size()));
                std::copy_n(step.packet.begin(), transferred, buffer.begin());
                delivered += transferred;
                look.result = step.error;
                return look;
            });
        std::lock_guard lock(mutex);
        --readsUnderWay;
        if (result != ERROR_SUCCESS && result != ERROR_SEM_TIMEOUT && result != ERROR_OPERATION_ABORTED) {
            lastFailure = GetTickCount64();
        }
        return result;
    }

    DWORD WritePipe(UCHAR, std::span<const BYTE> bytes, ULONG& transferred) override {
        std::lock_guard lock(mutex);
        transferred = 0;
        if (Gone()) {
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        const bool fails = std::exchange(failNextWrite, false);
        writes.push_back(Write{std::string(bytes.begin(), bytes.end()), !fails});
        if (fails) {
            return ERROR_GEN_FAILURE;
        }
        transferred = static_cast<ULONG>(bytes.size());
        return ERROR_SUCCESS;
    }

    DWORD AbortPipe(UCHAR pipeId) override {
        {
            std::lock_guard lock(mutex);
            if (Gone()) {
                return ERROR_DEVICE_NOT_CONNECTED;
            }
            aborts.Abort(pipeId);
        }
        SetEvent(changed);
        return ERROR_SUCCESS;
    }

private:
    struct Step {
        std::uint64_t due;
        std::string packet;
        DWORD error;
    };

    // Under the lock.
    std::uint64_t Base() const { return std::max(GetTickCount64(), lastDue); }
    bool Gone(std::uint64_t now) const { return unplugAt && now >= *unplugAt; }
    bool Gone() const { return Gone(GetTickCount64()); }

    void Queue(Step step, DWORD delay) {
        {
            std::lock_guard lock(mutex);
            step.due = lastDue = Base() + delay;
            steps.push_back(std::move(step));
        }
        SetEvent(changed);
    }

    const USHORT release;
    // Held only for short looks at the script and the records, never across a wait.
    std::mutex mutex;
    std::deque<Step> steps;
    std::uint64_t lastDue = 0;
    std::optional<std::uint64_t> unplugAt;
    bool failNextWrite = false;
    std::size_t delivered = 0;
    std::vector<Write> writes;
    int readsUnderWay = 0;
    std::vector<long> readers;
    std::optional<std::uint64_t> lastFailure;
    platform::usb::PipeAborts aborts;
    // Manual-reset; set whenever the script grows or the pipe is aborted, so that a waiting read looks again.
    HANDLE const changed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

const std::wstring& DevicePath() {
    static const std::wstring path = platform::usb::DeviceInterfacePath(L"usb#vid_1209&pid_0001#fuzzed",
                                                                        resources::amplifierInterfaceClass);
    return path;
}

// A host with the one fuzzed device plugged in, listed under the amplifiers' interface class.
class FuzzedHost final : public platform::usb::UsbHost {
public:
    explicit FuzzedHost(std::shared_ptr<FuzzedDevice> device) : device(std::move(device)) {}

    std::vector<std::wstring> InterfacePaths(const GUID& interfaceClass) override {
        if (interfaceClass == resources::amplifierInterfaceClass) {
            return {DevicePath()};
        }
        return {};
    }
    std::shared_ptr<platform::usb::UsbDevice> Open(const std::wstring& path, DWORD& error) override {
        if (path != DevicePath()) {
            error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        error = ERROR_SUCCESS;
        return device;
    }
    bool DriverLoaded() override { return true; }

private:
    const std::shared_ptr<FuzzedDevice> device;
};

// --- The input ---

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}

    bool Ended() const { return used == size; }
    std::uint8_t Byte() { return used < size ? data[used++] : '0'; }
    std::string Bytes(std::size_t count) {
        count = std::min(count, size - used);
        std::string bytes(reinterpret_cast<const char*>(data) + used, count);
        used += count;
        return bytes;
    }
    // One of the table's entries, written as a digit ('0': the first; the byte wraps around the table).
    template <class T, std::size_t N>
    T Pick(const std::array<T, N>& table) {
        return table[static_cast<std::uint8_t>(Byte() - '0') % N];
    }
    // One of `count` items, written as a letter ('a': the first).
    std::size_t Letter(std::size_t count) { return static_cast<std::uint8_t>(Byte() - 'a') % count; }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t used = 0;
};

constexpr std::array<USHORT, 3> releases{0x0114, 0x0113, 0x0115};
constexpr std::array<DWORD, 16> delays{0,   1,    2,    5,    10,   100,  499,  500,
                                       501, 1999, 2000, 4999, 5000, 5001, 6000, 10000};
constexpr std::array<std::size_t, 8> floods{1, 2, 8, 64, 511, 512, 513, 1100};
constexpr std::array<DWORD, 4> readErrors{ERROR_GEN_FAILURE, ERROR_SEM_TIMEOUT, ERROR_OPERATION_ABORTED,
                                          ERROR_INVALID_PARAMETER};
constexpr std::array<DWORD, 8> timeouts{replyTimeout, resyncSilence, 0, 1, 10, 499, 2000, 6000};
constexpr std::array<std::string_view, 4> terminators{"\n", "\r\n", "\n\n", "OK"};
constexpr std::array<std::size_t, 10> wantedCounts{8, 1, 0, 2, 4, 7, 9, 16, 64, maxReplyLine + 4};
constexpr std::array<std::string_view, 8> commands{"V2", "V0", "R", "G3", "b", "M", "c", ""};
constexpr std::array<DWORD, 8> values{0, 1, 0x10, 0xFF, 0x1234, 0xABCDEF, 0x7FFFFFFF, 0xFFFFFFFF};
constexpr std::array<int, 3> expectations{CUsbController::expectEither, CUsbController::expectBootloader,
                                          CUsbController::expectApplication};

// Enough for every path, few enough that one input stays quick.
constexpr std::size_t mostItems = 200;
constexpr std::size_t mostSentBytes = 1 << 16;
// Every step costs the receive loop a read: empty packets too, which the byte count does not bound.
constexpr std::size_t mostSteps = 3 * CUsbController::maxReplyLine;

// The leading hexadecimal number of a reply as "%8X" reads it: a C string, white space skipped, then at
// most 8 characters with an optional sign and 0x prefix.
std::optional<DWORD> LeadingNumber(std::string_view line) {
    line = line.substr(0, line.find('\0'));
    std::size_t start = 0;
    while (start < line.size() && std::strchr(" \t\n\v\f\r", line[start]) != nullptr) {
        ++start;
    }
    const std::string field(line.substr(start, 8));
    char* end = nullptr;
    const unsigned long number = std::strtoul(field.c_str(), &end, 16);
    if (end == field.c_str()) {
        return std::nullopt;
    }
    return static_cast<DWORD>(number);
}

std::string Hex(DWORD value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return text;
}

// --- One run: the device, a connection to it, and what the readers have taken ---

class Run {
public:
    // `readers` receives, once the connection is gone, the system ids of the threads its receive loops ran
    // on.
    Run(Input& input, std::vector<long>& readers)
        : readers(readers), input(input), release(input.Pick(releases)),
          device(std::make_shared<FuzzedDevice>(release)) {
        platform::usb::SetHost(std::make_shared<FuzzedHost>(device));
        comm.emplace();
        std::wstring status;
        if (!comm->link.Open(0, status)) {
            fuzz::Fault("the fuzzed device does not open: " + WideToAnsi(status));
        }
        comm->StartReceiver();
    }

    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    ~Run() {
        const ULONGLONG start = GetTickCount64();
        comm.reset();
        const ULONGLONG elapsed = GetTickCount64() - start;
        if (elapsed > receivePause + 2) {
            Fault("closing the connection took " + std::to_string(elapsed) + " ms");
        }
        if (device->ReadsUnderWay() != 0) {
            Fault("a read of the device is still under way after the connection is gone");
        }
        readers = device->Readers();
        platform::usb::SetHost(nullptr);
        // What an input does, for whoever writes or investigates one.
        if (std::getenv("FUZZ_JOURNAL") != nullptr) {
            std::fprintf(stderr, "%s\n", journal.c_str());
        }
    }

    void Play() {
        for (std::size_t item = 0; item < mostItems && !input.Ended(); ++item) {
            Item();
        }
    }

private:
    [[noreturn]] void Fault(const std::string& what) const {
        fuzz::Fault(what + "\nwhat happened, in virtual milliseconds:\n" + journal);
    }

    void Note(const std::string& line) { journal += std::to_string(GetTickCount64()) + " " + line + "\n"; }

    void Item() {
        switch (input.Letter(19)) {
        case 0:
            Packet(1);
            break;
        case 1:
            Packet(input.Pick(floods));
            break;
        case 2: {
            const DWORD error = input.Pick(readErrors);
            const DWORD delay = input.Pick(delays);
            device->FailRead(error, delay);
            ++readFailures;
            Note("script: a read fails with " + std::to_string(error) + " after " + std::to_string(delay));
            break;
        }
        case 3: {
            const DWORD delay = input.Pick(delays);
            device->Unplug(delay);
            Note("script: unplugged after " + std::to_string(delay));
            break;
        }
        case 4:
            device->FailNextWrite();
            Note("script: the next write fails");
            break;
        // Arguments are read one statement at a time: the order in which a call's arguments are evaluated is
        // the compiler's choice, and an input must mean the same to every build.
        case 5: {
            const DWORD timeout = input.Pick(timeouts);
            ReadLine(timeout, std::string(input.Pick(terminators)));
            break;
        }
        case 6: {
            const std::size_t wanted = input.Pick(wantedCounts);
            ReadBytes(wanted, input.Pick(timeouts));
            break;
        }
        case 7: {
            const std::string command(input.Pick(commands));
            SendCommand(command, input.Byte() % 2 == 0);
            break;
        }
        case 8:
            QueryValue(std::string(input.Pick(commands)));
            break;
        case 9: {
            const std::string command(input.Pick(commands));
            SendValue(command, input.Pick(values));
            break;
        }
        case 10:
            SetValueVerified(input.Pick(values));
            break;
        case 11:
            Resync();
            break;
        case 12:
            SendCommandRetry(std::string(input.Pick(commands)));
            break;
        case 13:
            QueryValueRetry(std::string(input.Pick(commands)));
            break;
        case 14:
            Identify(input.Pick(expectations));
            break;
        case 15:
            ReadFirmwareVersion();
            break;
        case 16: {
            const DWORD delay = input.Pick(delays);
            Sleep(delay);
            Note("slept " + std::to_string(delay));
            break;
        }
        case 17:
            Sleep(
                static_cast<DWORD>(device->ScriptEnd() - GetTickCount64() + receivePause * readFailures + 1));
            Note("slept past the script");
            break;
        default:
            StopOrStart();
            break;
        }
    }

    void Packet(std::size_t times) {
        const std::size_t length = static_cast<std::uint8_t>(input.Byte() - '0') % (packetSize + 1);
        const DWORD delay = input.Pick(delays);
        const std::string packet = input.Bytes(length);
        std::size_t queued = 0;
        for (; queued < times && steps < mostSteps && sent.size() + packet.size() <= mostSentBytes;
             ++queued) {
            device->Send(packet, delay);
            sent += packet;
            ++steps;
        }
        Note("script: " + std::to_string(queued) + " x " + fuzz::Printable(packet) + ", " +
             std::to_string(delay) + " apart");
    }

    // --- What an operation took ---

    // The first and the last place at which `text` may begin for the readers: a count of bytes taken
    // within [lo, hi], with all of `text` arrived.
    std::optional<std::pair<std::size_t, std::size_t>> Places(std::string_view text, std::size_t from,
                                                              std::size_t to, std::size_t delivered) const {
        if (text.size() > delivered) {
            return std::nullopt;
        }
        const std::size_t last = std::min(to, delivered - text.size());
        const std::size_t first = sent.find(text, from);
        if (first == std::string::npos || first > last) {
            return std::nullopt;
        }
        return std::pair(first, sent.rfind(text, last));
    }

    // After an operation that took an unknown amount: anything from what was taken before to all that came.
    void TookUnknown(std::size_t delivered) { hi = delivered; }

    void Took(std::size_t first, std::size_t last, const std::string& what) {
        if (first > last) {
            Fault(what + ": nothing the device sent fits");
        }
        lo = first;
        hi = last;
    }

    void CheckReadBytes(const std::string& bytes, std::size_t delivered) {
        const auto places = Places(bytes, lo, hi, delivered);
        if (!places) {
            Fault("ReadBytes handed out " + fuzz::Printable(bytes) + ", which is not what came next");
        }
        Took(places->first + bytes.size(), places->second + bytes.size(), "ReadBytes");
    }

    void CheckReadLine(BOOL result, const std::string& out, const std::string& terminator,
                       std::size_t delivered) {
        if (out.size() > maxReplyLine) {
            Fault("ReadLine handed out a line of " + std::to_string(out.size()) + " bytes");
        }
        if (result) {
            const std::string line = out + terminator;
            if (line.size() > maxReplyLine) {
                Fault("ReadLine took a line of " + std::to_string(line.size()) + " bytes for a reply");
            }
            if (line.find(terminator) != out.size()) {
                Fault("ReadLine read past a terminator: " + fuzz::Printable(out));
            }
            const auto places = Places(line, lo, hi, delivered);
            if (!places) {
                Fault("ReadLine handed out " + fuzz::Printable(out) +
                      ", which is not the line that came next");
            }
            Took(places->first + line.size(), places->second + line.size(), "ReadLine");
            return;
        }
        if (out.find(terminator) != std::string::npos) {
            Fault("ReadLine failed with a terminator in " + fuzz::Printable(out));
        }
        const auto places = Places(out, lo, hi, delivered);
        if (!places) {
            Fault("ReadLine failed with " + fuzz::Printable(out) + ", which is not what came next");
        }
        if (out.size() < maxReplyLine) {
            Took(places->first + out.size(), places->second + out.size(), "ReadLine");
            return;
        }
        // An overlong line is taken up to its terminator, or until the device falls silent.
        const std::size_t terminatorAt = sent.find(terminator, places->second);
        Took(places->first + out.size(),
             terminatorAt == std::string::npos ? delivered
                                               : std::min(delivered, terminatorAt + terminator.size()),
             "ReadLine");
    }

    // A reply line of SendCommand: the line that came next, or what remained of it after a first wait had
    // taken its start, or, after an overlong line, the line that followed. Unknown reply: any of them.
    void CheckCommandReply(const std::optional<std::string>& reply, std::size_t delivered) {
        if (reply && (reply->find('\n') != std::string::npos || reply->size() + 1 > maxReplyLine)) {
            Fault("SendCommand took " + fuzz::Printable(*reply) + " for a reply line");
        }
        std::optional<std::size_t> first;
        std::size_t last = 0;
        const auto candidate = [&](std::size_t end) {
            first = std::min(first.value_or(end), end);
            last = std::max(last, end);
        };
        constexpr std::size_t widest = 8192;
        if (hi - lo > widest) {
            // Too many places to look at one by one: the reply only has to have come at all.
            const std::string line = reply.value_or("") + "\n";
            const std::size_t at = reply ? sent.find(line, lo) : sent.find('\n', lo);
            if (at == std::string::npos || at + (reply ? line.size() : 1) > delivered) {
                Fault("SendCommand answered with no line that arrived");
            }
            Took(at + (reply ? line.size() : 1), delivered, "SendCommand");
            return;
        }
        for (std::size_t start = lo; start <= hi;) {
            const std::size_t end = sent.find('\n', start);
            if (end == std::string::npos || end >= delivered) {
                break;
            }
            if (!reply || (reply->size() <= end - start &&
                           sent.compare(end - reply->size(), reply->size(), *reply) == 0)) {
                candidate(end + 1);
            }
            if (end - start >= maxReplyLine) {
                const std::size_t next = sent.find('\n', end + 1);
                if (next != std::string::npos && next < delivered &&
                    (!reply || (next - end - 1 == reply->size() &&
                                sent.compare(end + 1, reply->size(), *reply) == 0))) {
                    candidate(next + 1);
                }
            }
            start = end + 1;
        }
        if (!first) {
            Fault("SendCommand answered " + (reply ? fuzz::Printable(*reply) : std::string("a line")) +
                  ", which is no line that came");
        }
        Took(*first, last, "SendCommand");
    }

    // Whether some line that began at or after the bytes taken, and arrived whole, fits.
    template <class Fits>
    bool SomeLineFrom(std::size_t from, std::size_t delivered, std::size_t longest, const Fits& fits) const {
        for (std::size_t start = from; start < delivered;) {
            const std::size_t end = sent.find('\n', start);
            if (end == std::string::npos || end >= delivered) {
                return false;
            }
            for (std::size_t begin = std::max(start, end > longest ? end - longest : 0); begin <= end;
                 ++begin) {
                if (fits(std::string_view(sent).substr(begin, end - begin))) {
                    return true;
                }
            }
            start = end + 1;
        }
        return false;
    }

    // --- The operations ---

    struct Started {
        ULONGLONG time;
        // How long after the start the device may still send.
        ULONGLONG slack;
        bool disconnected;
    };

    Started Start() {
        const ULONGLONG now = GetTickCount64();
        const ULONGLONG end = device->ScriptEnd() + receivePause * readFailures;
        return Started{now, end > now ? end - now : 0, comm->link.disconnected != FALSE};
    }

    ULONGLONG Elapsed(const Started& start) const { return GetTickCount64() - start.time; }

    void CheckTime(const std::string& operation, const Started& start, ULONGLONG bound) {
        const ULONGLONG elapsed = Elapsed(start);
        if (elapsed > start.slack + bound) {
            Fault(operation + " took " + std::to_string(elapsed) + " ms, more than " + std::to_string(bound) +
                  " ms after the device's last byte (" + std::to_string(start.slack) + " ms on)");
        }
    }

    // Writes of an operation: each one of `allowed`, at most `most`; the number of those taken.
    std::size_t CheckWrites(const std::string& operation, const std::vector<std::string>& allowed,
                            std::size_t most, const std::string& counted = {}, std::size_t mostCounted = 0) {
        const std::vector<FuzzedDevice::Write> writes = device->TakeWrites();
        if (writes.size() > most) {
            Fault(operation + " wrote " + std::to_string(writes.size()) + " times");
        }
        std::size_t taken = 0;
        std::size_t countedWrites = 0;
        for (const FuzzedDevice::Write& write : writes) {
            if (std::find(allowed.begin(), allowed.end(), write.bytes) == allowed.end()) {
                Fault(operation + " wrote " + fuzz::Printable(write.bytes));
            }
            taken += write.taken ? 1 : 0;
            countedWrites += write.bytes == counted ? 1 : 0;
        }
        if (!counted.empty() && countedWrites > mostCounted) {
            Fault(operation + " wrote " + fuzz::Printable(counted) + " " + std::to_string(countedWrites) +
                  " times");
        }
        return taken;
    }

    // A device the connection knows is gone is written nothing, and nothing waits for it.
    void CheckGoneDevice(const std::string& operation, const Started& start, BOOL result) {
        if (start.disconnected && (result || Elapsed(start) != 0)) {
            Fault(operation + " on a device known to be gone returned " + std::to_string(result) + " after " +
                  std::to_string(Elapsed(start)) + " ms");
        }
    }

    void ReadLine(DWORD timeout, const std::string& terminator) {
        const Started start = Start();
        std::string out = "left from before";
        const BOOL result = comm->ReadLine(out, timeout, terminator);
        Note("ReadLine(" + std::to_string(timeout) + ", " + fuzz::Printable(terminator) +
             ") = " + std::to_string(result) + " " + fuzz::Printable(out, 40));
        CheckTime("ReadLine", start, timeout);
        if (!result && out.size() < maxReplyLine && Elapsed(start) < timeout) {
            Fault("ReadLine gave up before its time-out");
        }
        CheckWrites("ReadLine", {}, 0);
        CheckReadLine(result, out, terminator, device->Delivered());
    }

    void ReadBytes(std::size_t wanted, DWORD timeout) {
        const Started start = Start();
        // Marked beyond the wanted count, to show that nothing is stored there.
        std::string buffer(wanted + packetSize, '#');
        DWORD got = 12345;
        const BOOL result =
            comm->ReadBytes(reinterpret_cast<BYTE*>(buffer.data()), timeout, static_cast<DWORD>(wanted), got);
        Note("ReadBytes(" + std::to_string(wanted) + ", " + std::to_string(timeout) +
             ") = " + std::to_string(result) + ", " + std::to_string(got) + " " +
             fuzz::Printable(buffer.substr(0, got), 40));
        if (got > wanted || (result != 0) != (got == wanted)) {
            Fault("ReadBytes stored " + std::to_string(got) + " of " + std::to_string(wanted) +
                  " and returned " + std::to_string(result));
        }
        if (buffer.find_first_not_of('#', wanted) != std::string::npos) {
            Fault("ReadBytes wrote beyond the count wanted");
        }
        CheckTime("ReadBytes", start, timeout);
        if (!result && Elapsed(start) < timeout) {
            Fault("ReadBytes gave up before its time-out");
        }
        CheckWrites("ReadBytes", {}, 0);
        CheckReadBytes(buffer.substr(0, got), device->Delivered());
    }

    void SendCommand(const std::string& command, bool withReply) {
        const Started start = Start();
        std::string reply = "left from before";
        const BOOL result = comm->SendCommand(command, withReply ? &reply : nullptr);
        Note("SendCommand(" + fuzz::Printable(command) + (withReply ? ", reply" : "") +
             ") = " + std::to_string(result) + (withReply ? " " + fuzz::Printable(reply, 40) : ""));
        CheckTime("SendCommand", start, 2 * replyTimeout);
        CheckGoneDevice("SendCommand", start, result);
        const std::size_t taken = CheckWrites("SendCommand", {command + ";"}, 1);
        const std::size_t delivered = device->Delivered();
        if (!result) {
            if (reply != "left from before") {
                Fault("a failed SendCommand handed out a reply");
            }
            TookUnknown(delivered);
            return;
        }
        if (taken != 1) {
            Fault("SendCommand succeeded without its command taken");
        }
        CheckCommandReply(withReply ? std::optional(reply) : std::nullopt, delivered);
    }

    void QueryValue(const std::string& command) {
        const Started start = Start();
        DWORD value = 0xDEADBEEF;
        const BOOL result = comm->QueryValue(command, value);
        Note("QueryValue(" + fuzz::Printable(command) + ") = " + std::to_string(result) + " " + Hex(value));
        CheckTime("QueryValue", start, replyTimeout);
        CheckGoneDevice("QueryValue", start, result);
        const std::size_t taken = CheckWrites("QueryValue", {command + ";"}, 1);
        const std::size_t delivered = device->Delivered();
        if (!result) {
            TookUnknown(delivered);
            return;
        }
        if (taken != 1) {
            Fault("QueryValue succeeded without its command taken");
        }
        constexpr std::size_t widest = 4096;
        if (hi - lo > widest) {
            TookUnknown(delivered);
            return;
        }
        // One wait for one line: the line that came next, which has to start with the number.
        std::optional<std::size_t> first;
        std::size_t last = 0;
        for (std::size_t begin = lo; begin <= hi; ++begin) {
            const std::size_t end = sent.find('\n', begin);
            if (end == std::string::npos || end >= delivered) {
                break;
            }
            if (end - begin + 1 <= maxReplyLine &&
                LeadingNumber(std::string_view(sent).substr(begin, end - begin)) == value) {
                first = std::min(first.value_or(end + 1), end + 1);
                last = std::max(last, end + 1);
            }
        }
        if (!first) {
            Fault("QueryValue read " + Hex(value) + ", which no line that came next begins with");
        }
        Took(*first, last, "QueryValue");
    }

    void SendValue(const std::string& command, DWORD value) {
        const Started start = Start();
        const BOOL result = comm->SendValue(command, value);
        Note("SendValue(" + fuzz::Printable(command) + ", " + Hex(value) + ") = " + std::to_string(result));
        CheckTime("SendValue", start, replyTimeout);
        CheckGoneDevice("SendValue", start, result);
        const std::size_t taken = CheckWrites("SendValue", {command + Hex(value) + ";"}, 1);
        if ((result != 0) != (taken == 1)) {
            Fault("SendValue returned " + std::to_string(result) + " with " + std::to_string(taken) +
                  " writes taken");
        }
        TookUnknown(device->Delivered());
    }

    void CheckNumberFrom(const std::string& operation, DWORD value, std::size_t from, std::size_t delivered) {
        constexpr std::size_t widest = 16384;
        if (delivered - from <= widest &&
            !SomeLineFrom(from, delivered, maxReplyLine - 1,
                          [&](std::string_view line) { return LeadingNumber(line) == value; })) {
            Fault(operation + " read " + Hex(value) + ", which no line that came begins with");
        }
    }

    void SetValueVerified(DWORD value) {
        const Started start = Start();
        const std::size_t from = lo;
        const BOOL result = comm->SetValueVerified("S", "s", value);
        Note("SetValueVerified(" + Hex(value) + ") = " + std::to_string(result));
        CheckTime("SetValueVerified", start, 2 * replyTimeout);
        CheckGoneDevice("SetValueVerified", start, result);
        const std::size_t taken = CheckWrites("SetValueVerified", {"S" + Hex(value) + ";", "s;"}, 2);
        const std::size_t delivered = device->Delivered();
        if (result) {
            if (taken != 2) {
                Fault("SetValueVerified succeeded without both commands taken");
            }
            CheckNumberFrom("SetValueVerified", value, from, delivered);
        }
        TookUnknown(delivered);
    }

    void Resync() {
        const Started start = Start();
        comm->Resync();
        Note("Resync");
        CheckTime("Resync", start, 2 * resyncSilence);
        // A device that keeps sending holds it for the reply time-out and the drain read under way then.
        const ULONGLONG endless = replyTimeout + packetSize * resyncSilence;
        if (Elapsed(start) > endless) {
            Fault("Resync took " + std::to_string(Elapsed(start)) + " ms");
        }
        CheckGoneDevice("Resync", start, FALSE);
        CheckWrites("Resync", {";"}, 1);
        TookUnknown(device->Delivered());
    }

    void SendCommandRetry(const std::string& command) {
        const Started start = Start();
        const std::size_t from = lo;
        std::string reply = "left from before";
        const BOOL result = comm->SendCommandRetry(command, &reply);
        Note("SendCommandRetry(" + fuzz::Printable(command) + ") = " + std::to_string(result) + " " +
             fuzz::Printable(reply, 40));
        CheckTime("SendCommandRetry", start, retryAttempts * (2 * replyTimeout + 2 * resyncSilence));
        CheckGoneDevice("SendCommandRetry", start, result);
        CheckWrites("SendCommandRetry", {command + ";", ";"}, 2 * retryAttempts, command + ";",
                    command.empty() ? 2 * retryAttempts : retryAttempts);
        const std::size_t delivered = device->Delivered();
        if (result) {
            const std::string line = reply + "\n";
            const std::size_t at = sent.find(line, from);
            if (reply.find('\n') != std::string::npos || line.size() > maxReplyLine ||
                at == std::string::npos || at + line.size() > delivered) {
                Fault("SendCommandRetry answered " + fuzz::Printable(reply) + ", which is no line that came");
            }
            Took(at + line.size(), delivered, "SendCommandRetry");
            return;
        }
        TookUnknown(delivered);
    }

    void QueryValueRetry(const std::string& command) {
        const Started start = Start();
        const std::size_t from = lo;
        DWORD value = 0xDEADBEEF;
        const BOOL result = comm->QueryValueRetry(command, value);
        Note("QueryValueRetry(" + fuzz::Printable(command) + ") = " + std::to_string(result) + " " +
             Hex(value));
        CheckTime("QueryValueRetry", start, retryAttempts * (replyTimeout + 2 * resyncSilence));
        CheckGoneDevice("QueryValueRetry", start, result);
        CheckWrites("QueryValueRetry", {command + ";", ";"}, 2 * retryAttempts, command + ";",
                    command.empty() ? 2 * retryAttempts : retryAttempts);
        const std::size_t delivered = device->Delivered();
        if (result) {
            CheckNumberFrom("QueryValueRetry", value, from, delivered);
        }
        TookUnknown(delivered);
    }

    void Identify(int expected) {
        const Started start = Start();
        const std::size_t from = lo;
        const BOOL result = comm->Identify(expected);
        Note("Identify(" + std::to_string(expected) + ") = " + std::to_string(result) + " as " +
             (comm->config != nullptr ? comm->config->appName : "nothing"));
        CheckTime("Identify", start,
                  retryAttempts * (4 * resyncSilence + 2 * replyTimeout + echoRetryWait) + 2 * replyTimeout);
        CheckGoneDevice("Identify", start, result);
        const std::vector<std::string> allowed{";", "V2;", "V0;"};
        const std::vector<FuzzedDevice::Write> writes = device->TakeWrites();
        std::size_t identifications = 0;
        std::size_t versions = 0;
        for (const FuzzedDevice::Write& write : writes) {
            if (std::find(allowed.begin(), allowed.end(), write.bytes) == allowed.end()) {
                Fault("Identify wrote " + fuzz::Printable(write.bytes));
            }
            identifications += write.bytes == "V2;" && write.taken ? 1 : 0;
            versions += write.bytes == "V0;" && write.taken ? 1 : 0;
        }
        if (writes.size() > 3 * static_cast<std::size_t>(retryAttempts) + 1 || versions > 1) {
            Fault("Identify wrote " + std::to_string(writes.size()) + " times");
        }
        const std::size_t delivered = device->Delivered();
        if (result) {
            if (identifications == 0 || versions != 1) {
                Fault("Identify succeeded without asking who and which version");
            }
            const CUsbController::BaseConfig* const model = comm->config;
            if (model == nullptr || release != model->revision) {
                Fault("Identify took a device of release " + Hex(release) + " for a model of another");
            }
            const std::string name = expected == CUsbController::expectBootloader    ? model->bootName
                                     : expected == CUsbController::expectApplication ? model->appName
                                                                                     : "";
            const std::size_t at = sent.find(name + "\n", from);
            if (!name.empty() && (at == std::string::npos || at + name.size() + 1 > delivered)) {
                Fault("Identify found " + name + ", which never came");
            }
        }
        TookUnknown(delivered);
    }

    void ReadFirmwareVersion() {
        const Started start = Start();
        const std::size_t from = lo;
        const FirmwareVersion before{.letter = L'?', .major = -1, .minor = -1};
        FirmwareVersion version = before;
        const BOOL result = comm->ReadFirmwareVersion(version);
        if (!result && version != before) {
            Fault("a failed ReadFirmwareVersion changed the version");
        }
        Note("ReadFirmwareVersion = " + std::to_string(result) + " " + WideToAnsi(version.ToString()));
        CheckTime("ReadFirmwareVersion", start, 2 * replyTimeout);
        CheckGoneDevice("ReadFirmwareVersion", start, result);
        CheckWrites("ReadFirmwareVersion", {"V0;"}, 1);
        const std::size_t delivered = device->Delivered();
        if (result) {
            constexpr std::size_t longestVersion = 7;
            const auto same = [&](std::string_view line) {
                FirmwareVersion read;
                return CUsbController::ParseFirmwareVersion(AnsiToWide(line), comm->config, read) &&
                       read == version;
            };
            constexpr std::size_t widest = 16384;
            if (delivered - from <= widest && !SomeLineFrom(from, delivered, longestVersion, same)) {
                Fault("ReadFirmwareVersion read " + WideToAnsi(version.ToString()) +
                      " from no line that came");
            }
        }
        TookUnknown(delivered);
    }

    void StopOrStart() {
        const Started start = Start();
        if (!receiving) {
            comm->StartReceiver();
            receiving = true;
            Note("receiver started");
            if (Elapsed(start) != 0) {
                Fault("starting the receiver took time");
            }
            return;
        }
        comm->StopReceiver();
        receiving = false;
        Note("receiver stopped");
        // A read under way is aborted; a loop that cannot read (its last read failed, or the device is gone)
        // ends when it next looks.
        const std::optional<std::uint64_t> failure = device->LastFailure();
        const bool paused = comm->link.disconnected || (failure && *failure + receivePause >= start.time);
        const ULONGLONG bound = paused ? receivePause + 2 : 2;
        if (Elapsed(start) > bound) {
            Fault("stopping the receiver took " + std::to_string(Elapsed(start)) + " ms");
        }
        if (device->ReadsUnderWay() != 0) {
            Fault("a read of the device is still under way after the receiver stopped");
        }
    }

    std::vector<long>& readers;
    Input& input;
    const USHORT release;
    const std::shared_ptr<FuzzedDevice> device;
    std::optional<CUsbComm> comm;
    bool receiving = true;
    std::size_t steps = 0;
    std::size_t readFailures = 0;
    // Every packet byte the device was scripted to send, in order; the readers have taken between lo and hi
    // of them.
    std::string sent;
    std::size_t lo = 0;
    std::size_t hi = 0;
    std::string journal;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::UseVirtualTime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<long> readers;
    {
        Input input(data, size);
        Run run(input, readers);
        run.Play();
    }
    // A platform thread lets its waiters go once its work is done, a moment before the system thread under
    // it has gone. The input is over only when the receive loops' threads have gone too: the next input must
    // not meet them, and libFuzzer's leak check must not count what they free last. No clock is involved:
    // each is leaving.
    for (const long reader : readers) {
        while (SystemThreadExists(reader)) {
            std::this_thread::yield();
        }
    }
    return 0;
}
