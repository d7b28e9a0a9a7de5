#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/Flash.h"
#include "sim/Model.h"

namespace sim {

enum class Mode { Bootloader, Application };

// What the controller sends back for one command: its bytes (a text line ended by a line feed, for "U"
// followed by raw data and their 4-byte checksum; no bytes at all for a lone ";"), and how long the
// controller is busy before the first of them can go out (erasing and programming flash; 0 otherwise).
struct Reply {
    std::vector<std::uint8_t> bytes;
    std::uint32_t busyMilliseconds = 0;
};

// One command taken by the controller: its text without the ";" ("u10" for an upload, without the data
// and checksum that followed it; empty for a lone ";") and its reply. Whoever carries the replies to the
// host (packet timing, a trace, a fault that corrupts, delays or swallows a reply) works on these.
struct Exchange {
    std::string command;
    Reply reply;
    // The power went while the controller carried the command out (see PowerCut): nothing is answered,
    // and the controller takes nothing more until it powers up again.
    bool powerLost = false;
};

// Power lost in the middle of a flash operation, the way a firmware update bricks a device: during the
// `operation`-th flash operation the controller accepts from the moment the cut is armed (1: the next),
// after `steps` of that operation's steps. An "m" erases the page in its first step and programs one word
// a step after that, from word 0 up; a "c" rewrites the commit record, two words in the bootloader's own
// flash, the same way (erase, low word, high word). With as many steps as the operation has or more, the
// flash operation completes and the power goes before the reply.
struct PowerCut {
    std::uint64_t operation;
    std::uint32_t steps;

    bool operator==(const PowerCut&) const = default;
};

// The amplifier's controller behind its USB interface: program flash, the bootloader with its page buffer
// and selection, and the application. Passive and deterministic: it changes only when bytes or a vendor
// request reach it, and answers in the order the commands arrived.
//
// Commands are a letter, an optional hexadecimal argument (1 to 8 digits, either case) and ";". "G", "V"
// and "t" take their argument as a selector ("G3", "V2", "t1"). Every reply is a line; numbers go out in
// upper-case hexadecimal without leading zeros. A command the current mode does not know, a malformed
// line (bad or missing argument, an argument to a command that takes none, more than 16 characters before
// the ";") or an argument out of range is answered by a line starting with "!" and changes nothing. A
// lone ";" is answered with nothing at all: the host sends it to resynchronise, and an empty line it did
// not wait for would be taken as the reply to its next command.
//
// Bootloader: "V2" its boot name, "V0" an empty line, "R" the customization index (below); "H", "S", "A"
// select block, page and word offset ("H" also puts page and offset back to 0; "S" and "A" change only
// their own entry) and answer an empty line; "h", "s", "a" read them back; "G0" block count, "G2" pages of
// the block, "G3" words per page, "G4" bits per word. The region of "U", "D" and "c" is the given number of
// words from the selected word offset, without an argument the rest of the page from that offset.
// - "M" loads the selected page into the page buffer.
// - "u<n>" is followed by 2n raw bytes and their 4-byte checksum (least significant byte first); the
//   bytes go into the buffer from the selected offset only when the checksum matches ("!" otherwise).
//   When the words (at most a page) do not fit in the rest of the page, the data and checksum are still
//   taken in and dropped (so that they are not read as commands), then "!" is answered. A count above
//   the words of a page can never be a valid upload, and without a readable count nothing can be known
//   of the data that follows: both are answered "!" at once, and the bytes that follow are commands.
// - "U" answers an empty line followed by the region's bytes and their checksum.
// - "D" answers the checksum of the region of the buffer.
// - "m" erases the selected page and programs the buffer into it; the bootloader's own pages, below the
//   code area, are refused with "!".
// - "c" commits the boot data (below); it answers an empty line, or "!" when the region is not the boot
//   data or the boot data do not match the code.
// - "b" answers an empty line and restarts the bootloader; "B" answers an empty line and starts the
//   application when the firmware is committed, otherwise "!" and stays in the bootloader.
//
// Application: "V2" the application's name and "V0" its version text, both read from the code area
// (bytes 4-19 and 20-35, NUL padded); "R" the customization index; "t1" and "t0" (the amplifier's test
// signal on and off; this one has no audio) an empty line; "b" an empty line, then the bootloader runs;
// "B" an empty line (it runs already). "u" is unknown here, so the bytes that follow it are read as
// commands, as on a device without a bootloader running. The index of "R", in both modes, is the first word
// of the customization page: its first two bytes, least significant first.
//
// The customization page is sealed: its last four bytes hold the block checksum of the bytes before them,
// least significant byte first. The application uses a page only while its seal holds; with a broken seal
// (a page erased or programmed partly when the power went) it runs with no customization and answers "R"
// with "!no customization". The bootloader answers "R" with the first word as the flash holds it, seal or
// not: it reports the flash, it does not use the page.
//
// Committed firmware. The boot data ("AMPB", the code length and the block checksum of that many bytes of
// the code area, both least significant byte first) say which code belongs to them. The bootloader keeps,
// in its own flash that the host cannot address, a commit record: the checksum of the whole boot data
// region at the moment "c" was accepted. The application starts (at power-up and on "B") only when the
// boot data match the code and the record matches the boot data. The installer writes code pages, then
// the customization page, then the boot data, then "c". Interrupted before the boot data, the new code no
// longer matches the old boot data (or, where no code page changed, the old application is intact);
// interrupted after the boot data but before "c", the record still names the old boot data; so the device
// starts in its bootloader, or in its old application, never in half-written firmware, and "c" refuses
// boot data that do not match the code. A power cut inside a flash operation (PowerCut) leaves a page or
// the record partly written; a torn page of code or boot data fails the first check and a torn record the
// second, so the same holds.
class Controller {
public:
    // A device as it is in the field: the firmware it carries is placed in flash (empty spans leave their
    // area erased), and the boot data are taken as committed when they match the code. It then powers
    // up. Throws std::invalid_argument when an image is larger than its area.
    Controller(const Model& model, std::span<const std::uint8_t> codeImage,
               std::span<const std::uint8_t> bootData, std::span<const std::uint8_t> customizationPage);

    // Bytes the host wrote, split anywhere; the replies to the commands they complete, in order.
    std::vector<Exchange> Receive(std::span<const std::uint8_t> bytes);

    // A vendor control request (bRequest 0, no data); false for a value the device does not know.
    // 0x0000, the host lets the device go, and 0x0080, the host takes it up, both drop a partly received
    // command or upload, so that the next byte starts a new command. 0x0280 is the recovery request: the
    // controller restarts in its bootloader, whatever it was doing.
    bool VendorRequest(std::uint16_t value);

    // Power comes (back): input and page buffer are lost; the application starts when the firmware is
    // committed, otherwise the bootloader.
    void PowerUp();
    // Arms a power cut (nothing disarms it), counting flash operations from now. Throws
    // std::invalid_argument for operation 0.
    void ArmPowerCut(std::optional<PowerCut> cut);
    // False from a power cut until PowerUp: the controller takes no bytes and no vendor request.
    bool IsPowered() const { return powered; }

    const Model& GetModel() const { return model; }
    Mode GetMode() const { return mode; }
    const Flash& GetFlash() const { return flash; }
    bool HoldsCommittedFirmware() const;

private:
    struct Upload {
        std::string command;
        std::uint32_t words;
        bool fits;
        std::uint64_t remaining;
        std::vector<std::uint8_t> bytes;
    };

    void TakeCommandByte(std::uint8_t byte, std::vector<Exchange>& exchanges);
    void TakeUploadByte(std::uint8_t byte, std::vector<Exchange>& exchanges);
    std::optional<Reply> Execute(const std::string& line);
    Reply ExecuteInBootloader(char name, std::optional<std::uint32_t> argument, const std::string& line);
    Reply ExecuteBareInBootloader(char name, bool withArgument);
    Reply ExecuteInApplication(char name, std::optional<std::uint32_t> argument);

    Reply Select(std::uint32_t& entry, std::uint32_t count, std::optional<std::uint32_t> argument);
    Reply Geometry(std::optional<std::uint32_t> selector) const;
    Reply StartUpload(std::optional<std::uint32_t> words, const std::string& line);
    Reply FinishUpload();
    Reply SendBuffer(std::optional<std::uint32_t> words) const;
    Reply BufferChecksum(std::optional<std::uint32_t> words) const;
    Reply ProgramPage();
    Reply Commit(std::optional<std::uint32_t> words);
    Reply StartApplication();
    Reply CustomizationIndex() const;
    bool CustomizationSealed() const;
    std::uint32_t StepsBeforePowerFails();

    std::optional<std::uint32_t> RegionWords(std::optional<std::uint32_t> words) const;
    std::span<const std::uint16_t> BufferRegion(std::uint32_t words) const;
    std::vector<std::uint8_t> BootDataBytes() const;
    bool BootDataMatchCode() const;
    std::string CodeText(std::size_t byteOffset) const;
    void RestartBootloader();
    void DropInput();

    const Model& model;
    Flash flash;
    Mode mode = Mode::Bootloader;
    // The commit record, in the bootloader's own flash: the checksum of the committed boot data, low word
    // first; erased when nothing was ever committed.
    Flash recordFlash{1, 2};
    bool powered = true;
    std::optional<PowerCut> powerCut;
    std::uint64_t flashOperations = 0;

    std::uint32_t block = 0;
    std::uint32_t page = 0;
    std::uint32_t wordOffset = 0;
    std::vector<std::uint16_t> buffer;

    std::string line;
    bool lineTooLong = false;
    std::optional<Upload> upload;
};

} // namespace sim
