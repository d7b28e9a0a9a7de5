#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/Controller.h"
#include "sim/Model.h"

namespace sim {

// How long things take on the simulated wire.
// - Instant: nothing takes time. A write is taken at once, every reply is ready as soon as its command is
//   taken, and all of it can be read at once; the controller's busy time is ignored.
// - Realistic: the pipes carry one packet of at most 8 bytes per 1 ms USB frame in each direction, and a
//   packet spends its frame on the wire: a packet that starts at t has arrived at t + 1. A command is taken
//   when the OUT packet carrying its last byte has arrived; the controller works on one command at a time,
//   and its reply is ready once the controller's busy time (erasing and programming flash) has passed.
//   A reply's first packet starts when it is ready, each further packet one frame after the one before.
//   Example: "V2;" written at 0 arrives and is taken at 1; "Tarn_boot\n" goes out in two packets that the
//   host has at 2 (8 bytes) and at 3 (2 bytes).
enum class Timing { Instant, Realistic };

// The "!" fault: every command, or only those whose first letter is the given one.
struct ErrorReplies {
    std::optional<char> letter;

    bool operator==(const ErrorReplies&) const = default;
};

// Bytes a device sends that nothing asked for, as a firmware that prints on its own would: right after
// the reply to the `afterCommands`-th command from now.
struct StrayBytes {
    std::uint64_t afterCommands;
    std::string bytes;

    bool operator==(const StrayBytes&) const = default;
};

// Misbehaviour a test can give one device at any time (SetFaults). Counting faults count from the moment
// they are set; each fires once and is then cleared (GetFaults shows what is still armed). A lone ";" is
// no command for them: the device answers it with nothing, fault or not.
struct Faults {
    // Another program holds the device: opening it fails. The device itself carries on; whoever opens it
    // reads the flag.
    bool busy = false;
    // The interface offers bulk endpoints in place of the interrupt ones.
    bool bulkOnly = false;
    // The device descriptor carries this bcdDevice in place of the model's release number.
    std::optional<std::uint16_t> release;
    // Commands are taken and carried out, but nothing is ever answered.
    bool silent = false;
    // "V2" is answered with "V2" (as a device that echoes its input would).
    bool echoV2 = false;
    // Every reply is ready this many milliseconds later.
    std::uint32_t delayMilliseconds = 0;
    // Reply bytes become ready one by one, this many milliseconds apart (0: all at once); a packet carries
    // only the bytes ready when it starts.
    std::uint32_t trickleMilliseconds = 0;
    // The k-th reply byte sent from now on (1: the next one) goes out inverted (exclusive-or 0xFF).
    std::optional<std::uint64_t> corruptByte;
    // Matching commands are answered "!fault" in place of their reply. The controller still carries them
    // out: only the answer is wrong.
    std::optional<ErrorReplies> errorReplies;
    // "R" is answered "none", which is no number.
    bool noRNumber = false;
    // The device takes N more commands; once the host has read the whole reply to the N-th (at once when
    // that reply is empty), it is unplugged. Bytes written after the N-th command are not taken.
    std::optional<std::uint64_t> unplugAfterCommands;
    // The device sends N more reply bytes (counted as sent, the other faults applied); once the host has
    // read the N-th, it is unplugged. The reply that holds it is cut after it, so the packet that carries it
    // ends with it and the rest of that reply never goes out. As with unplugAfterCommands, the device takes
    // no byte written after the command of that reply: the rest of that write and all later writes never
    // reach the controller (nor the trace), yet Write reports them arrived until the unplug.
    std::optional<std::uint64_t> unplugAfterBytes;
    // Sent unasked, the other faults applied to them as to the reply they follow.
    std::optional<StrayBytes> strayBytes;
    // The power goes inside a flash operation (see PowerCut), counted from now; the command is not
    // answered and the device is unplugged when it is taken. Plugging it back in powers it up.
    std::optional<PowerCut> powerCut;

    bool operator==(const Faults&) const = default;
};

// USB transfer types, numbered as in endpoint descriptors (and as WinUSB numbers its pipe types).
enum class TransferType : std::uint8_t { Control = 0, Isochronous = 1, Bulk = 2, Interrupt = 3 };

struct Endpoint {
    std::uint8_t address; // bit 7 set: IN
    TransferType type;
    std::uint16_t maxPacketSize;
    std::uint8_t interval; // frames between polls; 0 for bulk

    bool operator==(const Endpoint&) const = default;
};

// The device's only interface (number 0, alternate setting 0, vendor class 0xFF).
struct UsbInterface {
    std::uint8_t number = 0;
    std::uint8_t alternateSetting = 0;
    std::uint8_t interfaceClass = 0xFF;
    std::vector<Endpoint> endpoints;
};

// The setup stage of a control transfer.
struct SetupPacket {
    std::uint8_t requestType;
    std::uint8_t request;
    std::uint16_t value;
    std::uint16_t index;
    std::uint16_t length;
};

// One event on the device, at the platform time it happened.
struct TraceEntry {
    enum class Kind {
        Command,       // taken by the controller; text without its ";" (empty for a lone ";")
        Reply,         // bytes as the device sends them (faults applied); time: when its first byte is ready
        VendorRequest, // text: the value, as "0x0280"
        Unplugged,
        PluggedIn,
        PowerLost, // inside the flash operation of the command before it; the device is unplugged next
    };

    std::uint64_t time;
    Kind kind;
    std::string text;

    bool operator==(const TraceEntry&) const = default;
};

// One plugged-in amplifier as the host's USB stack sees it: its descriptors, the vendor control request,
// packets on its two pipes and their timing, scripted faults, and a trace of its traffic. The controller
// behind it does the amplifier's work.
//
// Nothing here waits or reads a clock: every operation is given the current platform time in
// milliseconds, and tells when something will be ready; whoever drives the device waits for that. Times
// given must not run backwards.
//
// While the device is unplugged, writes and control transfers fail, and nothing is there to read;
// descriptors and faults can still be looked at.
class Amplifier {
public:
    // The simulator's own USB identity (pid.codes test identifiers, never a shipped product). The model is
    // told by bcdDevice alone.
    static constexpr std::uint16_t vendorId = 0x1209;
    static constexpr std::uint16_t productId = 0x0001;
    static constexpr std::uint8_t maxPacketSize0 = 8;
    static constexpr std::size_t packetSize = 8;
    static constexpr std::uint8_t inEndpoint = 0x81;
    static constexpr std::uint8_t outEndpoint = 0x01;
    // bmRequestType of the amplifier's one control request: device to host, vendor, device.
    static constexpr std::uint8_t vendorRequestType = 0xC0;

    // Plugged in and powered up with the given firmware (see Controller). Throws std::invalid_argument
    // when an image is larger than its flash area.
    Amplifier(const Model& model, std::span<const std::uint8_t> codeImage,
              std::span<const std::uint8_t> bootData, std::span<const std::uint8_t> customizationPage,
              Timing timing = Timing::Instant);

    // bLength 18, bDescriptorType 1, bcdUSB 0x0200, vendor class 0xFF (subclass and protocol 0),
    // bMaxPacketSize0 8, idVendor, idProduct, bcdDevice (the model's release number unless a fault
    // replaces it), no strings, one configuration; 16-bit fields least significant byte first.
    std::array<std::uint8_t, 18> DeviceDescriptor() const;
    // Interrupt IN 0x81 and OUT 0x01, 8-byte packets, polled every frame; bulk with the bulk-only fault.
    UsbInterface GetInterface() const;

    // A control transfer without data stage. Only the vendor request (bmRequestType 0xC0, bRequest 0,
    // wLength 0) is taken: its wValue goes to the controller, and the result is whether the controller
    // knows it. Anything else is stalled (false), as is every request while unplugged.
    bool ControlTransfer(const SetupPacket& setup, std::uint64_t now);

    // The host writes bytes of any length to the OUT pipe; they go out in 8-byte packets (the last one
    // shorter). Returns when the last packet has arrived (see Timing; a write starts no earlier than the
    // previous one ended), or nothing when the device is unplugged or is unplugged during the write.
    std::optional<std::uint64_t> Write(std::span<const std::uint8_t> bytes, std::uint64_t now);

    // When the host will have the next IN packet (see Timing), or nothing when no reply byte is pending.
    std::optional<std::uint64_t> NextPacketTime() const;
    // The next IN packet (1 to 8 bytes) when NextPacketTime() has come by now; otherwise nothing (empty).
    std::vector<std::uint8_t> TakePacket(std::uint64_t now);

    // Replaces the faults; counting faults start counting now. Throws std::invalid_argument for a count
    // of 0 (corruptByte, unplugAfterCommands, unplugAfterBytes, the operation of powerCut, the command of
    // strayBytes).
    void SetFaults(const Faults& faults);
    const Faults& GetFaults() const { return faults; }

    bool IsPlugged() const { return plugged; }
    // Pulled out: pending reply bytes are lost.
    void Unplug(std::uint64_t now);
    // Plugged back in: the controller powers up again (see Controller::PowerUp). Faults stay as they are.
    void Plug(std::uint64_t now);

    const std::vector<TraceEntry>& Trace() const { return trace; }
    // One line per entry: time in milliseconds, then "> command;", "< reply" (line feed as \n, other
    // unprintable bytes as \xHH), "vendor request 0x0080", "unplugged", "plugged in" or "power lost".
    std::string TraceText() const;

    const Controller& GetController() const { return controller; }
    Timing GetTiming() const { return timing; }

private:
    struct PendingByte {
        std::uint8_t value;
        std::uint64_t ready;
        bool last; // the device leaves once the host has it
    };

    std::uint64_t Frame() const;
    std::uint64_t PacketStart() const;
    void Take(const Exchange& exchange, std::uint64_t time);
    std::vector<std::uint8_t> ReplyBytes(const Exchange& exchange) const;
    void Queue(std::vector<std::uint8_t> bytes, std::uint64_t ready, bool lastCommand, std::uint64_t time);

    Controller controller;
    Timing timing;
    Faults faults;
    bool plugged = true;
    bool leaving = false;
    std::uint64_t commandsSinceFaults = 0;
    std::uint64_t bytesSinceFaults = 0;
    std::uint64_t outFreeAt = 0;
    std::uint64_t inFreeAt = 0;
    std::uint64_t controllerFreeAt = 0;
    std::deque<PendingByte> pending;
    std::vector<TraceEntry> trace;
};

} // namespace sim
