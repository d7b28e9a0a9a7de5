/*
 * Simulates the amplifier's controller by turning the host's bytes into commands and replies.
 * Receive sends each byte either to the command line, which a ";" ends, or to a pending upload,
 * which counts its data and checksum down. Execute reads the letter and hexadecimal argument, then
 * dispatches by mode: the bootloader acts on the block/page/offset selection, the page buffer and
 * flash, and the application answers a few queries. Every flash write goes through EraseAndProgram
 * with a step budget from StepsBeforePowerFails, which is how an armed power cut tears a page or
 * the commit record. At power-up and on "B", the application runs only if the boot data match the
 * code and the record matches the boot data.
 */
#include "sim/Controller.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "sim/BlockChecksum.h"

namespace sim {

namespace {

// The bootloader's line buffer: far above any command it knows ("u" with 8 digits).
constexpr std::size_t maxLineLength = 16;
// The boot data start with these four bytes, followed by the code length (bytes 4-7) and the
// code's checksum (bytes 8-11), both least significant byte first.
constexpr std::string_view bootDataMagic = "AMPB";
// Byte offsets into the first code page where the application's name and version texts lie, each
// codeTextLength bytes and NUL padded.
constexpr std::size_t nameOffset = 4;
constexpr std::size_t versionOffset = 20;
constexpr std::size_t codeTextLength = 16;

// Each error maps through ErrorText to exactly one reply line starting with "!".
enum class Error {
    UnknownCommand,
    Syntax,
    OutOfRange,
    Checksum,
    ProtectedPage,
    NoApplication,
    BootData,
    NoCustomization
};

std::string_view ErrorText(Error error) {
    switch (error) {
    case Error::UnknownCommand:
        return "!unknown command";
    case Error::Syntax:
        return "!syntax";
    case Error::OutOfRange:
        return "!out of range";
    case Error::Checksum:
        return "!checksum";
    case Error::ProtectedPage:
        return "!protected page";
    case Error::NoApplication:
        return "!no application";
    case Error::BootData:
        return "!boot data";
    case Error::NoCustomization:
        return "!no customization";
    }
    // Reached only for a value outside the listed enumerators.
    return "!";
}

// The reply's text with a line feed appended; busyMilliseconds delays its first byte and is
// nonzero only for flash operations.
Reply Line(std::string_view text, std::uint32_t busyMilliseconds = 0) {
    Reply reply{std::vector<std::uint8_t>(text.begin(), text.end()), busyMilliseconds};
    reply.bytes.push_back('\n');
    return reply;
}

Reply Failure(Error error) {
    return Line(ErrorText(error));
}

// Nine characters hold up to eight hexadecimal digits and the terminator, e.g. 255 becomes "FF\n"
// and 0 becomes "0\n".
Reply Number(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return Line(text);
}

// The caller must pass at least four bytes; {0x78, 0x56, 0x34, 0x12} gives 0x12345678.
std::uint32_t LittleEndian32(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The inverse of LittleEndian32: low byte first, four bytes in all.
void AppendLittleEndian32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

std::optional<std::uint32_t> HexDigit(char digit) {
    if (digit >= '0' && digit <= '9') {
        return static_cast<std::uint32_t>(digit - '0');
    }
    if (digit >= 'A' && digit <= 'F') {
        return static_cast<std::uint32_t>(digit - 'A' + 10);
    }
    if (digit >= 'a' && digit <= 'f') {
        return static_cast<std::uint32_t>(digit - 'a' + 10);
    }
    return std::nullopt;
}

// Low half first, matching the commit record's layout: 0x12345678 gives {0x5678, 0x1234}.
std::array<std::uint16_t, 2> Words(std::uint32_t value) {
    return {static_cast<std::uint16_t>(value), static_cast<std::uint16_t>(value >> 16)};
}

// A flash operation as the flash carries it out: the page erased, then programmed one word after another,
// for as many of those steps as it gets.
void EraseAndProgram(Flash& flash, std::uint32_t page, std::span<const std::uint16_t> words,
                     std::uint32_t steps) {
    // Zero steps means the power went before the erase, so the page is untouched.
    if (steps == 0) {
        return;
    }
    flash.ErasePage(page);
    // Step 1 is the erase and each later step programs one word, so steps - 1 words are written.
    // With 3 steps on a 64-word page, words 0 and 1 are programmed and the rest stay erased.
    // Because steps is at least 1 here, the subtraction cannot wrap, and allSteps clamps to the
    // whole span.
    flash.ProgramWords(page, words.first(std::min<std::size_t>(steps - 1, words.size())));
}

// A budget larger than any operation's step count, so the operation always completes.
constexpr std::uint32_t allSteps = UINT32_MAX;

// Empty text is no argument; anything but 1 to 8 hexadecimal digits is a malformed one.
bool ParseArgument(std::string_view text, std::optional<std::uint32_t>& argument) {
    // Cleared first, so a malformed argument leaves no value behind.
    argument.reset();
    if (text.empty()) {
        return true;
    }
    // More than eight digits would not fit in 32 bits.
    if (text.size() > 8) {
        return false;
    }
    std::uint32_t value = 0;
    for (const char character : text) {
        const std::optional<std::uint32_t> digit = HexDigit(character);
        if (!digit) {
            return false;
        }
        // Each digit shifts in four bits: "1A" gives 0x1A, which is 26.
        value = value << 4 | *digit;
    }
    argument = value;
    return true;
}

} // namespace

Controller::Controller(const Model& model, std::span<const std::uint8_t> codeImage,
                       std::span<const std::uint8_t> bootData,
                       std::span<const std::uint8_t> customizationPage)
    : model(model), flash(model.pagesInBlock, model.wordsPerPage) {
    // The limits are in bytes, two per flash word.
    if (codeImage.size() > model.CodeBytes() || bootData.size() > model.bootWords * 2u ||
        customizationPage.size() > model.customizationWords * 2u) {
        throw std::invalid_argument("firmware image larger than its flash area");
    }
    flash.WriteBytes(model.firstCodePage, 0, codeImage);
    flash.WriteBytes(model.bootPage, model.bootWordOffset * 2u, bootData);
    flash.WriteBytes(model.customizationPage, 0, customizationPage);
    // Images as found in the field count as committed when they match, so the record is written in
    // full. It bypasses StepsBeforePowerFails, so it is not counted as a flash operation.
    if (BootDataMatchCode()) {
        EraseAndProgram(recordFlash, 0, Words(BlockChecksum(BootDataBytes())), allSteps);
    }
    // PowerUp sizes the page buffer and picks the starting mode; the buffer must exist before any
    // command runs.
    PowerUp();
}

std::vector<Exchange> Controller::Receive(std::span<const std::uint8_t> bytes) {
    std::vector<Exchange> exchanges;
    for (const std::uint8_t byte : bytes) {
        // Once a command cuts the power, the rest of the bytes are dropped.
        if (!powered) {
            break;
        }
        // Upload bytes are taken raw, so a ";" inside the data does not end anything.
        if (upload) {
            TakeUploadByte(byte, exchanges);
        } else {
            TakeCommandByte(byte, exchanges);
        }
    }
    return exchanges;
}

void Controller::TakeCommandByte(std::uint8_t byte, std::vector<Exchange>& exchanges) {
    if (byte != ';') {
        // Characters past the limit are discarded, but the overflow is remembered, so the line is
        // still rejected at its ";".
        if (line.size() < maxLineLength) {
            line.push_back(static_cast<char>(byte));
        } else {
            lineTooLong = true;
        }
        return;
    }
    const std::string command = std::move(line);
    line.clear();
    const bool tooLong = std::exchange(lineTooLong, false);
    // An overlong line is never executed, even if its first sixteen characters form a valid
    // command.
    if (tooLong) {
        exchanges.push_back({command, Failure(Error::Syntax)});
        return;
    }
    std::optional<Reply> reply = Execute(command);
    // A power cut during the command's flash operation yields an exchange with no bytes and
    // powerLost set, even though Execute built a reply.
    if (!powered) {
        exchanges.push_back({command, Reply{}, true});
    } else if (reply) {
        exchanges.push_back({command, std::move(*reply)});
    }
}

void Controller::TakeUploadByte(std::uint8_t byte, std::vector<Exchange>& exchanges) {
    // An upload that does not fit still counts its bytes down but keeps none of them.
    if (upload->fits) {
        upload->bytes.push_back(byte);
    }
    // remaining covers the data and the four checksum bytes; "u2" consumes eight bytes. The
    // exchange carries the "u" command's text.
    if (--upload->remaining == 0) {
        std::string command = std::move(upload->command);
        exchanges.push_back({std::move(command), FinishUpload()});
        upload.reset();
    }
}

// Nothing to reply only when an upload begins: its reply follows the data.
std::optional<Reply> Controller::Execute(const std::string& command) {
    if (command.empty()) {
        // A lone ";" gets an empty reply, which sends no bytes.
        return Reply{};
    }
    std::optional<std::uint32_t> argument;
    // Everything after the letter is the argument: "H1F" gives 0x1F, "H" gives none, and "HZ" is a
    // syntax error before any dispatch.
    if (!ParseArgument(std::string_view(command).substr(1), argument)) {
        return Failure(Error::Syntax);
    }
    if (mode == Mode::Application) {
        return ExecuteInApplication(command[0], argument);
    }
    Reply reply = ExecuteInBootloader(command[0], argument, command);
    // StartUpload has set upload, so the reply waits for the data.
    if (upload) {
        return std::nullopt;
    }
    return reply;
}

Reply Controller::ExecuteInBootloader(char name, std::optional<std::uint32_t> argument,
                                      const std::string& command) {
    switch (name) {
    case 'G':
        return Geometry(argument);
    case 'H': {
        Reply reply = Select(block, model.blockCount, argument);
        // Page and offset are reset only when the block selection was accepted; a rejected "H"
        // leaves all three unchanged.
        if (argument && *argument < model.blockCount) {
            page = 0;
            wordOffset = 0;
        }
        return reply;
    }
    case 'S':
        return Select(page, model.pagesInBlock, argument);
    case 'A':
        return Select(wordOffset, model.wordsPerPage, argument);
    case 'u':
        return StartUpload(argument, command);
    case 'U':
        return SendBuffer(argument);
    case 'D':
        return BufferChecksum(argument);
    case 'c':
        return Commit(argument);
    case 'V':
        // Comparing the optional to 2u is false when no argument was given, so a bare "V" falls
        // through to unknown command, not syntax.
        if (argument == 2u) {
            return Line(model.bootName);
        }
        return argument == 0u ? Line("") : Failure(Error::UnknownCommand);
    default:
        // Every other letter, known or not, goes to the handler of argument-free commands, which
        // rejects unknown letters.
        return ExecuteBareInBootloader(name, argument.has_value());
    }
}

// The bootloader's commands that take no argument.
Reply Controller::ExecuteBareInBootloader(char name, bool withArgument) {
    constexpr std::string_view bareCommands = "hsaMmRbB";
    // Checking the letter first makes an unknown letter with an argument report unknown command
    // rather than syntax.
    if (bareCommands.find(name) == std::string_view::npos) {
        return Failure(Error::UnknownCommand);
    }
    if (withArgument) {
        return Failure(Error::Syntax);
    }
    switch (name) {
    case 'h':
        return Number(block);
    case 's':
        return Number(page);
    case 'a':
        return Number(wordOffset);
    case 'M': {
        const std::span<const std::uint16_t> words = flash.Page(page);
        // Replaces the whole buffer with the page, undoing any earlier uploads.
        buffer.assign(words.begin(), words.end());
        return Line("");
    }
    case 'm':
        return ProgramPage();
    case 'R':
        return CustomizationIndex();
    case 'b':
        RestartBootloader();
        return Line("");
    // Only "B" reaches this point, since the letter check admits no other letter.
    default:
        return StartApplication();
    }
}

Reply Controller::ExecuteInApplication(char name, std::optional<std::uint32_t> argument) {
    switch (name) {
    case 'V':
        if (argument == 2u) {
            return Line(CodeText(nameOffset));
        }
        return argument == 0u ? Line(CodeText(versionOffset)) : Failure(Error::UnknownCommand);
    case 't':
        // A bare "t" or any selector other than 0 or 1 is an unknown command.
        return argument == 0u || argument == 1u ? Line("") : Failure(Error::UnknownCommand);
    case 'R':
    case 'b':
    case 'B':
        break;
    default:
        return Failure(Error::UnknownCommand);
    }
    // "R", "b" and "B" take no argument here.
    if (argument) {
        return Failure(Error::Syntax);
    }
    if (name == 'R') {
        return CustomizationSealed() ? CustomizationIndex() : Failure(Error::NoCustomization);
    }
    if (name == 'b') {
        RestartBootloader();
    }
    // "B" only acknowledges, since the application is already running.
    return Line("");
}

Reply Controller::Select(std::uint32_t& entry, std::uint32_t count, std::optional<std::uint32_t> argument) {
    if (!argument) {
        return Failure(Error::Syntax);
    }
    // Valid values run from 0 to count - 1; on any failure the entry keeps its old value.
    if (*argument >= count) {
        return Failure(Error::OutOfRange);
    }
    entry = *argument;
    return Line("");
}

Reply Controller::Geometry(std::optional<std::uint32_t> selector) const {
    if (!selector) {
        return Failure(Error::Syntax);
    }
    switch (*selector) {
    case 0:
        return Number(model.blockCount);
    case 2:
        return Number(model.pagesInBlock);
    case 3:
        return Number(model.wordsPerPage);
    case 4:
        return Number(model.bitsPerWord);
    default:
        // Selector 1, like any unlisted one, is answered as an unknown command.
        return Failure(Error::UnknownCommand);
    }
}

Reply Controller::StartUpload(std::optional<std::uint32_t> words, const std::string& command) {
    if (!words) {
        return Failure(Error::Syntax);
    }
    // More than a page is no upload the host could mean: taking it in would swallow the commands that
    // follow, the host's resynchronising ";" among them.
    if (*words > model.wordsPerPage) {
        return Failure(Error::OutOfRange);
    }
    // With 64 words a page and offset 60, "u4" fits, while "u5" is still read in full but then
    // answered "!".
    const bool fits = *words <= model.wordsPerPage - wordOffset;
    // The byte count is 64-bit: two bytes a word plus the four checksum bytes, so "u10" expects 24
    // bytes.
    upload = Upload{command, *words, fits, std::uint64_t{*words} * 2 + 4, {}};
    if (fits) {
        upload->bytes.reserve(static_cast<std::size_t>(upload->remaining));
    }
    // This empty reply is discarded: Execute sees the pending upload and returns nothing.
    return Reply{};
}

Reply Controller::FinishUpload() {
    if (!upload->fits) {
        return Failure(Error::OutOfRange);
    }
    const std::span<const std::uint8_t> received(upload->bytes);
    // The last four received bytes are the checksum; the data before them are 2n bytes.
    const std::span<const std::uint8_t> data = received.first(received.size() - 4);
    if (BlockChecksum(data) != LittleEndian32(received.last(4))) {
        return Failure(Error::Checksum);
    }
    // The fit check at the start of the upload keeps this write within the buffer, which always
    // holds a full page.
    PutBytes(std::span<std::uint16_t>(buffer).subspan(wordOffset), 0, data);
    return Line("");
}

std::optional<std::uint32_t> Controller::RegionWords(std::optional<std::uint32_t> words) const {
    // The rest of the page from the offset: with 64 words and offset 60, "U" covers 4 words, "U0"
    // none, and "U5" is out of range.
    const std::uint32_t rest = model.wordsPerPage - wordOffset;
    if (!words) {
        return rest;
    }
    if (*words > rest) {
        return std::nullopt;
    }
    return *words;
}

std::span<const std::uint16_t> Controller::BufferRegion(std::uint32_t words) const {
    return std::span<const std::uint16_t>(buffer).subspan(wordOffset, words);
}

Reply Controller::SendBuffer(std::optional<std::uint32_t> words) const {
    const std::optional<std::uint32_t> count = RegionWords(words);
    if (!count) {
        return Failure(Error::OutOfRange);
    }
    Reply reply = Line("");
    const std::vector<std::uint8_t> data = BytesOfWords(BufferRegion(*count));
    reply.bytes.insert(reply.bytes.end(), data.begin(), data.end());
    // The checksum is computed over the same bytes that were sent, least significant byte first.
    AppendLittleEndian32(reply.bytes, BlockChecksum(data));
    return reply;
}

Reply Controller::BufferChecksum(std::optional<std::uint32_t> words) const {
    const std::optional<std::uint32_t> count = RegionWords(words);
    if (!count) {
        return Failure(Error::OutOfRange);
    }
    return Number(BlockChecksum(BytesOfWords(BufferRegion(*count))));
}

Reply Controller::ProgramPage() {
    // Pages below the code area belong to the bootloader and are never written.
    if (page < model.firstCodePage) {
        return Failure(Error::ProtectedPage);
    }
    // The operation is counted before the flash is touched. If the cut lands here, the power is
    // already off when this returns, and TakeCommandByte reports the command as powerLost.
    EraseAndProgram(flash, page, buffer, StepsBeforePowerFails());
    return Line("", model.pageEraseMilliseconds + model.pageProgramMilliseconds);
}

// The record is rewritten like a page of the bootloader's own flash.
Reply Controller::Commit(std::optional<std::uint32_t> words) {
    // Only the exact boot data region is accepted, whether its word count is given or taken as the
    // rest of the page. A count beyond the page gives nullopt, which compares unequal.
    const bool bootRegion = block == 0 && page == model.bootPage && wordOffset == model.bootWordOffset &&
                            RegionWords(words) == model.bootWords;
    if (!bootRegion || !BootDataMatchCode()) {
        return Failure(Error::BootData);
    }
    // The record holds the boot data checksum as two words; a cut after one step erases it, and a
    // cut after two leaves only the low word.
    EraseAndProgram(recordFlash, 0, Words(BlockChecksum(BootDataBytes())), StepsBeforePowerFails());
    return Line("", model.pageEraseMilliseconds + model.pageProgramMilliseconds);
}

Reply Controller::StartApplication() {
    if (!HoldsCommittedFirmware()) {
        return Failure(Error::NoApplication);
    }
    mode = Mode::Application;
    return Line("");
}

// The index is the page's first word, whether or not the seal holds.
Reply Controller::CustomizationIndex() const {
    return Number(flash.Page(model.customizationPage)[0]);
}

bool Controller::CustomizationSealed() const {
    const std::vector<std::uint8_t> page =
        flash.ReadBytes(model.customizationPage, 0, model.customizationWords * 2u);
    const std::span<const std::uint8_t> bytes(page);
    // The seal is the checksum of every byte but the last four, which hold it least significant
    // byte first.
    return BlockChecksum(bytes.first(bytes.size() - 4)) == LittleEndian32(bytes.last(4));
}

// Counts the flash operation that begins now; the steps it gets before the power goes.
std::uint32_t Controller::StepsBeforePowerFails() {
    // The counter is incremented before the comparison, so the first operation after arming is
    // number 1.
    ++flashOperations;
    if (!powerCut || powerCut->operation != flashOperations) {
        return allSteps;
    }
    const std::uint32_t steps = powerCut->steps;
    // The cut fires once; later operations get every step.
    powerCut.reset();
    powered = false;
    return steps;
}

void Controller::ArmPowerCut(std::optional<PowerCut> cut) {
    if (cut && cut->operation == 0) {
        throw std::invalid_argument("a power cut needs a flash operation of at least 1");
    }
    powerCut = cut;
    // Operations are counted from the arming, not from power-up.
    flashOperations = 0;
}

std::vector<std::uint8_t> Controller::BootDataBytes() const {
    return flash.ReadBytes(model.bootPage, model.bootWordOffset * 2u, model.bootWords * 2u);
}

bool Controller::BootDataMatchCode() const {
    const std::vector<std::uint8_t> bootData = BootDataBytes();
    const std::span<const std::uint8_t> fields(bootData);
    if (!std::ranges::equal(fields.first(bootDataMagic.size()), bootDataMagic)) {
        return false;
    }
    const std::uint32_t codeLength = LittleEndian32(fields.subspan(4, 4));
    // A zero length or one past the code area is rejected before any checksum is computed.
    if (codeLength == 0 || codeLength > model.CodeBytes()) {
        return false;
    }
    // The stored checksum at bytes 8-11 must match the checksum of codeLength bytes from the start
    // of the code area.
    return BlockChecksum(flash.ReadBytes(model.firstCodePage, 0, codeLength)) ==
           LittleEndian32(fields.subspan(8, 4));
}

bool Controller::HoldsCommittedFirmware() const {
    // An erased or torn record differs from the two checksum words, so only a record written in
    // full by a completed commit passes.
    return BootDataMatchCode() &&
           std::ranges::equal(recordFlash.Page(0), Words(BlockChecksum(BootDataBytes())));
}

std::string Controller::CodeText(std::size_t byteOffset) const {
    const std::vector<std::uint8_t> bytes = flash.ReadBytes(model.firstCodePage, byteOffset, codeTextLength);
    // The text stops at the first NUL; sixteen bytes without one are taken whole.
    const auto end = std::ranges::find(bytes, std::uint8_t{0});
    return std::string(bytes.begin(), end);
}

void Controller::RestartBootloader() {
    DropInput();
    mode = Mode::Bootloader;
    block = 0;
    page = 0;
    wordOffset = 0;
    // This is the only place the buffer is sized, always to a full page of erased words, which
    // BufferRegion and uploads rely on.
    buffer.assign(model.wordsPerPage, Flash::erasedWord);
}

void Controller::DropInput() {
    line.clear();
    lineTooLong = false;
    upload.reset();
}

void Controller::PowerUp() {
    powered = true;
    RestartBootloader();
    // The bootloader state is set first, so a device with committed firmware enters the
    // application with a fresh buffer and selection.
    if (HoldsCommittedFirmware()) {
        mode = Mode::Application;
    }
}

bool Controller::VendorRequest(std::uint16_t value) {
    // Without power, every request is refused and changes nothing.
    if (!powered) {
        return false;
    }
    switch (value) {
    case 0x0000:
    case 0x0080:
        DropInput();
        return true;
    case 0x0280:
        RestartBootloader();
        return true;
    default:
        return false;
    }
}

} // namespace sim
