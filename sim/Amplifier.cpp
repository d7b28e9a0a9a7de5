/*
 * Simulates one amplifier on the USB wire. The host's writes are cut into packets and fed byte by
 * byte to the controller. Each exchange the controller completes becomes a traced command, and its
 * reply is queued as pending bytes that the host collects packet by packet. Three free-at times,
 * for the OUT pipe, the controller and the IN pipe, carry the timing, so writes, commands and
 * reply packets each wait for the one before. Faults are applied along the way: Take counts
 * commands and decides when the device leaves, ReplyBytes picks the reply, and Queue truncates it,
 * corrupts it and marks its last byte.
 */
#include "sim/Amplifier.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace sim {

namespace {

constexpr std::string_view errorReply = "!fault\n";
constexpr std::string_view echoReply = "V2\n";
constexpr std::string_view noNumberReply = "none\n";

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Line feed and backslash are escaped first, so the output reads back without ambiguity. Any other
// byte outside 0x20 to 0x7E becomes \xHH, and those four characters plus the terminator fit in
// escaped.
std::string Printable(std::string_view bytes) {
    std::string text;
    for (const char character : bytes) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte == '\n') {
            text += "\\n";
        } else if (byte == '\\') {
            text += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            text += character;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    return text;
}

std::string TraceLine(const TraceEntry& entry) {
    char time[24];
    std::snprintf(time, sizeof time, "%10llu ms  ", static_cast<unsigned long long>(entry.time));
    switch (entry.kind) {
    case TraceEntry::Kind::Command:
        // The command's ";" is not in the entry's text, so it is put back here.
        return time + ("> " + Printable(entry.text) + ";");
    case TraceEntry::Kind::Reply:
        return time + ("< " + Printable(entry.text));
    case TraceEntry::Kind::VendorRequest:
        return time + ("vendor request " + entry.text);
    case TraceEntry::Kind::Unplugged:
        return time + std::string("unplugged");
    case TraceEntry::Kind::PluggedIn:
        return time + std::string("plugged in");
    case TraceEntry::Kind::PowerLost:
        return time + std::string("power lost");
    }
    // Reached only for a kind outside the enumeration; the line is then just the time.
    return time;
}

} // namespace

Amplifier::Amplifier(const Model& model, std::span<const std::uint8_t> codeImage,
                     std::span<const std::uint8_t> bootData, std::span<const std::uint8_t> customizationPage,
                     Timing timing)
    : controller(model, codeImage, bootData, customizationPage), timing(timing) {}

std::array<std::uint8_t, 18> Amplifier::DeviceDescriptor() const {
    const std::uint16_t release = faults.release.value_or(controller.GetModel().release);
    const auto low = [](std::uint16_t value) { return static_cast<std::uint8_t>(value); };
    const auto high = [](std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); };
    return {18,
            1,
            0x00,
            0x02,
            0xFF,
            0x00,
            0x00,
            maxPacketSize0,
            low(vendorId),
            high(vendorId),
            low(productId),
            high(productId),
            low(release),
            high(release),
            0,
            0,
            0,
            1};
}

UsbInterface Amplifier::GetInterface() const {
    if (faults.bulkOnly) {
        return {0,
                0,
                0xFF,
                {{inEndpoint, TransferType::Bulk, packetSize, 0},
                 {outEndpoint, TransferType::Bulk, packetSize, 0}}};
    }
    return {0,
            0,
            0xFF,
            {{inEndpoint, TransferType::Interrupt, packetSize, 1},
             {outEndpoint, TransferType::Interrupt, packetSize, 1}}};
}

bool Amplifier::ControlTransfer(const SetupPacket& setup, std::uint64_t now) {
    // Anything but the zero-length vendor request 0 is stalled, and nothing is traced for it.
    if (!plugged || setup.requestType != vendorRequestType || setup.request != 0 || setup.length != 0) {
        return false;
    }
    // "0x%04X" of a 16-bit value takes at most 6 characters plus the terminator.
    char value[8];
    std::snprintf(value, sizeof value, "0x%04X", static_cast<unsigned>(setup.value));
    trace.push_back({now, TraceEntry::Kind::VendorRequest, value});
    return controller.VendorRequest(setup.value);
}

std::uint64_t Amplifier::Frame() const {
    return timing == Timing::Realistic ? 1 : 0;
}

std::optional<std::uint64_t> Amplifier::Write(std::span<const std::uint8_t> bytes, std::uint64_t now) {
    if (!plugged) {
        return std::nullopt;
    }
    // A write starts no earlier than the previous one ended, and each packet of up to 8 bytes adds
    // one frame. With realistic timing, 10 bytes written at 0 on a free pipe arrive at 1 and 2,
    // and 2 is returned.
    std::uint64_t arrival = std::max(now, outFreeAt);
    for (std::size_t offset = 0; offset < bytes.size(); offset += packetSize) {
        arrival += Frame();
        // Bytes go to the controller one at a time, so an exchange is taken at the arrival of the
        // packet that holds its last byte. Once the device is leaving or gone, later bytes are
        // dropped, yet their frames still count toward the returned time.
        for (const std::uint8_t byte : bytes.subspan(offset, std::min(packetSize, bytes.size() - offset))) {
            if (!plugged || leaving) {
                break;
            }
            for (const Exchange& exchange : controller.Receive(std::span(&byte, 1))) {
                Take(exchange, arrival);
            }
        }
    }
    outFreeAt = arrival;
    if (!plugged) {
        return std::nullopt;
    }
    return arrival;
}

void Amplifier::Take(const Exchange& exchange, std::uint64_t time) {
    trace.push_back({time, TraceEntry::Kind::Command, exchange.command});
    if (exchange.powerLost) {
        faults.powerCut.reset();
        trace.push_back({time, TraceEntry::Kind::PowerLost, {}});
        Unplug(time);
        return;
    }
    // A lone ";" yields an empty command: it is traced, but neither counted for the faults nor
    // answered.
    if (exchange.command.empty()) {
        return;
    }
    ++commandsSinceFaults;
    const bool lastCommand = faults.unplugAfterCommands == commandsSinceFaults;
    if (lastCommand) {
        faults.unplugAfterCommands.reset();
    }
    // The controller handles one command at a time. A command taken while it is still busy waits
    // until controllerFreeAt, and its reply is ready after the busy time on top; instant timing
    // ignores the busy time.
    const std::uint64_t handled = std::max(time, controllerFreeAt);
    const std::uint64_t busy = timing == Timing::Realistic ? exchange.reply.busyMilliseconds : 0;
    controllerFreeAt = handled + busy;
    std::vector<std::uint8_t> bytes = ReplyBytes(exchange);
    // Stray bytes join this reply, so corruption and the byte count of unplugAfterBytes apply to
    // them too.
    if (faults.strayBytes && faults.strayBytes->afterCommands == commandsSinceFaults) {
        bytes.insert(bytes.end(), faults.strayBytes->bytes.begin(), faults.strayBytes->bytes.end());
        faults.strayBytes.reset();
    }
    Queue(std::move(bytes), controllerFreeAt + faults.delayMilliseconds, lastCommand, time);
}

// One fault decides a reply, in this order: silent, "!", echo, no number.
std::vector<std::uint8_t> Amplifier::ReplyBytes(const Exchange& exchange) const {
    const std::string& command = exchange.command;
    if (faults.silent) {
        return {};
    }
    // command is never empty here, because Take returns before calling this for a lone ";", so
    // command[0] always exists.
    if (faults.errorReplies && (!faults.errorReplies->letter || command[0] == *faults.errorReplies->letter)) {
        return Bytes(errorReply);
    }
    if (faults.echoV2 && command == "V2") {
        return Bytes(echoReply);
    }
    if (faults.noRNumber && command == "R") {
        return Bytes(noNumberReply);
    }
    return exchange.reply.bytes;
}

void Amplifier::Queue(std::vector<std::uint8_t> bytes, std::uint64_t ready, bool lastCommand,
                      std::uint64_t time) {
    bool last = lastCommand;
    // The bytes left before the unplug are the fault's count minus those already sent. This is at
    // least 1, since the fault is reset once it fires. With a count of 5, 3 bytes sent and a
    // 4-byte reply, the reply is cut to 2 bytes and its last byte ends the device.
    if (faults.unplugAfterBytes && bytes.size() >= *faults.unplugAfterBytes - bytesSinceFaults) {
        bytes.resize(static_cast<std::size_t>(*faults.unplugAfterBytes - bytesSinceFaults));
        faults.unplugAfterBytes.reset();
        last = true;
    }
    // A reply never becomes ready before the one queued ahead of it, so bytes leave in command
    // order.
    if (!pending.empty()) {
        ready = std::max(ready, pending.back().ready);
    }
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        // bytesSinceFaults counts every queued byte across replies, so corruptByte k hits the k-th
        // byte sent since SetFaults. Trickle makes byte i ready trickle × i ms after the first
        // byte.
        if (faults.corruptByte == ++bytesSinceFaults) {
            bytes[index] ^= 0xFF;
            faults.corruptByte.reset();
        }
        pending.push_back({bytes[index], ready + index * std::uint64_t{faults.trickleMilliseconds}, false});
    }
    if (!bytes.empty()) {
        trace.push_back({ready, TraceEntry::Kind::Reply, std::string(bytes.begin(), bytes.end())});
    }
    if (!last) {
        return;
    }
    // leaving stops Write from feeding further bytes to the controller. A reply with nothing to
    // send unplugs the device at once, at the command's time. Otherwise the marked last byte
    // unplugs it when TakePacket hands that byte over.
    leaving = true;
    if (bytes.empty()) {
        Unplug(time);
    } else {
        pending.back().last = true;
    }
}

// Needs at least one pending byte. A packet starts once its first byte is ready and the packet
// before it has arrived.
std::uint64_t Amplifier::PacketStart() const {
    return std::max(pending.front().ready, inFreeAt);
}

std::optional<std::uint64_t> Amplifier::NextPacketTime() const {
    if (!plugged || pending.empty()) {
        return std::nullopt;
    }
    return PacketStart() + Frame();
}

std::vector<std::uint8_t> Amplifier::TakePacket(std::uint64_t now) {
    const std::optional<std::uint64_t> arrival = NextPacketTime();
    if (!arrival || *arrival > now) {
        return {};
    }
    const std::uint64_t start = PacketStart();
    std::vector<std::uint8_t> packet;
    bool last = false;
    // A packet takes only the bytes ready when it starts, up to 8, and ends at a byte marked last,
    // so a trickling reply goes out in shorter packets.
    while (!last && packet.size() < packetSize && !pending.empty() && pending.front().ready <= start) {
        packet.push_back(pending.front().value);
        last = pending.front().last;
        pending.pop_front();
    }
    // The next packet cannot start before this one has arrived, which gives one packet per frame:
    // a 10-byte reply ready at 1 reaches the host at 2 and 3.
    inFreeAt = *arrival;
    if (last) {
        Unplug(*arrival);
    }
    return packet;
}

void Amplifier::SetFaults(const Faults& newFaults) {
    // Each optional count is rejected only when it is set and 0; an unset optional compares
    // unequal to 0.
    if (newFaults.corruptByte == 0u || newFaults.unplugAfterCommands == 0u ||
        newFaults.unplugAfterBytes == 0u ||
        (newFaults.strayBytes && newFaults.strayBytes->afterCommands == 0)) {
        throw std::invalid_argument("a counting fault needs a count of at least 1");
    }
    controller.ArmPowerCut(newFaults.powerCut);
    faults = newFaults;
    // Resetting both counters makes the counting faults count from this call.
    commandsSinceFaults = 0;
    bytesSinceFaults = 0;
}

void Amplifier::Unplug(std::uint64_t now) {
    if (!plugged) {
        return;
    }
    plugged = false;
    // Clearing leaving and pending means nothing queued before the unplug is delivered after a
    // later Plug.
    leaving = false;
    pending.clear();
    trace.push_back({now, TraceEntry::Kind::Unplugged, {}});
}

void Amplifier::Plug(std::uint64_t now) {
    if (plugged) {
        return;
    }
    plugged = true;
    controller.PowerUp();
    // All three free-at times restart at now, so no wait from before the unplug carries over. The
    // faults and their counters stay as they were.
    outFreeAt = now;
    inFreeAt = now;
    controllerFreeAt = now;
    trace.push_back({now, TraceEntry::Kind::PluggedIn, {}});
}

std::string Amplifier::TraceText() const {
    std::string text;
    for (const TraceEntry& entry : trace) {
        text += TraceLine(entry) + "\n";
    }
    return text;
}

} // namespace sim
