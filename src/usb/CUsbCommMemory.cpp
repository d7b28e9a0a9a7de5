/*
 * Selects a region of amplifier memory as block, page and word offset, and moves data to and from
 * it with CRC checks. SelectionCache mirrors what the amplifier has confirmed: the block count is
 * asked for once, page geometry on each new selection, and every position set is read back before
 * it is trusted. This lets IsSelected skip the commands when the wanted region is already in
 * place. Uploads and downloads both end by comparing the amplifier's digest for the region with a
 * checksum computed here.
 */
#include <array>
#include <string>
#include <vector>

#include "usb/BlockCrc.h"
#include "usb/CUsbComm.h"
#include "usb/Commands.h"
#include "usb/FormatHex.h"

namespace CUsbController {

namespace {

constexpr DWORD bitsPerByte = 8;
constexpr std::size_t checksumBytes = 4;

// Least significant byte first: 0x12345678 goes out as 78 56 34 12.
std::array<BYTE, checksumBytes> LittleEndian(DWORD value) {
    return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
            static_cast<BYTE>(value >> 24)};
}

// The top byte is widened to DWORD before its 24-bit shift, since a promoted int shifted that far
// overflows whenever the byte is 0x80 or more.
DWORD FromLittleEndian(const std::array<BYTE, checksumBytes>& bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<DWORD>(bytes[3]) << 24;
}

} // namespace

// The block count is asked for only while unset, and learning it clears every cached position and
// geometry value. An index at or past the count, such as 4 of 4 blocks, fails without selecting;
// any failure restores the cache as it was on entry.
BOOL CUsbComm::SelectBlock(DWORD index) {
    const SelectionCache before = selection;
    if (!SelectionCache::IsSet(selection.blockCount)) {
        DWORD count = 0;
        if (!QueryValueRetry(Commands::G0, count)) {
            selection = before;
            return FALSE;
        }
        selection.blockCount = count;
        selection.block = selection.pageCount = selection.page = selection.wordsPerPage =
            selection.wordOffset = selection.bytesPerWord = unsetValue;
    }
    if (!SelectionCache::IsSet(selection.blockCount) || index >= selection.blockCount) {
        selection = before;
        return FALSE;
    }
    // A confirmed block starts at its first page and word, with a geometry still to be asked for.
    selection.block = index;
    selection.page = 0;
    selection.wordOffset = 0;
    selection.pageCount = selection.wordsPerPage = selection.bytesPerWord = unsetValue;
    if (!SetValueVerifiedRetry(Commands::H, Commands::h, index)) {
        selection = before;
        return FALSE;
    }
    return TRUE;
}

// Geometry comes from G3 words per page, G4 bits per word and G2 page count. Bits become bytes by
// whole division, so 16 bits give 2 bytes per word and anything under 8 fails. A failed query
// leaves the block selected with its geometry unset; a failed page rolls back to page and offset
// 0.
BOOL CUsbComm::SelectRegion(const MemoryRegion& region) {
    if (IsSelected(region)) {
        return TRUE;
    }
    if (!SelectBlock(region.block) || selection.block >= selection.blockCount) {
        return FALSE;
    }
    DWORD wordsPerPage = 0;
    DWORD bitsPerWord = 0;
    DWORD pageCount = 0;
    if (!QueryValueRetry(Commands::G3, wordsPerPage) || !QueryValueRetry(Commands::G4, bitsPerWord) ||
        !QueryValueRetry(Commands::G2, pageCount)) {
        return FALSE;
    }
    if (!SelectionCache::IsSet(wordsPerPage) || !SelectionCache::IsSet(pageCount) ||
        bitsPerWord / bitsPerByte == 0) {
        return FALSE;
    }
    selection.pageCount = pageCount;
    selection.wordsPerPage = wordsPerPage;
    selection.bytesPerWord = bitsPerWord / bitsPerByte;
    const SelectionCache geometryKnown = selection;
    if (region.page >= selection.pageCount) {
        selection = geometryKnown;
        return FALSE;
    }
    selection.page = region.page;
    if (!SetValueVerifiedRetry(Commands::S, Commands::s, region.page)) {
        selection = geometryKnown;
        return FALSE;
    }
    const DWORD wordOffset = region.WordOffset();
    if (wordOffset >= selection.wordsPerPage) {
        return FALSE;
    }
    selection.wordOffset = wordOffset;
    if (!SetValueVerifiedRetry(Commands::A, Commands::a, wordOffset)) {
        // The amplifier never confirmed this offset: no later shortcut may trust it.
        selection.wordOffset = unsetValue;
        return FALSE;
    }
    return TRUE;
}

// True only when the whole geometry is known, every cached position lies in range, the region
// starts on the cached block, page and word offset, and its length is at most PageBytes.
bool CUsbComm::IsSelected(const MemoryRegion& region) const {
    const SelectionCache& cache = selection;
    return SelectionCache::IsSet(cache.blockCount) && SelectionCache::IsSet(cache.pageCount) &&
           SelectionCache::IsSet(cache.wordsPerPage) && SelectionCache::IsSet(cache.bytesPerWord) &&
           cache.block < cache.blockCount && cache.page < cache.pageCount &&
           cache.wordOffset < cache.wordsPerPage && region.block == cache.block &&
           region.page == cache.page && region.length <= cache.PageBytes() &&
           region.WordOffset() == cache.wordOffset;
}

bool CUsbComm::IsWholePage(const MemoryRegion& region) const {
    return region.offset == 0 && region.length == selection.PageBytes();
}

// A region at offset 0 filling a whole page sends the bare command; any other appends its word
// count in hex. It reads the cached geometry, so each caller selects the region first.
std::string CUsbComm::RegionCommand(std::string_view command, const MemoryRegion& region) const {
    std::string line(command);
    if (!IsWholePage(region)) {
        line += FormatHex(region.WordCount());
    }
    return line;
}

BOOL CUsbComm::ReadDigest(const MemoryRegion& region, DWORD& digest) {
    return SelectRegion(region) && QueryValueRetry(RegionCommand(Commands::D, region), digest);
}

// Sends u with the word count, then the data, then the CRC as four little-endian bytes. The reply
// is ignored; success rests only on the amplifier's digest for the region equalling the CRC
// computed here. A length over one page fails after the region is already selected.
BOOL CUsbComm::UploadBlock(const BYTE* data, const MemoryRegion& region) {
    if (!SelectRegion(region)) {
        return FALSE;
    }
    std::string header(Commands::u);
    header += FormatHex(region.WordCount());
    header += Commands::terminator;
    if (region.length > selection.PageBytes()) {
        return FALSE;
    }
    const DWORD checksum = BlockCrc(data, region.length);
    // The command line and its data go out in one write, so that the amplifier never waits between them.
    std::vector<BYTE> message(header.begin(), header.end());
    message.insert(message.end(), data, data + region.length);
    if (!WriteRaw(message.data(), static_cast<DWORD>(message.size()))) {
        return FALSE;
    }
    const auto checksumBytesOut = LittleEndian(checksum);
    if (!WriteRaw(checksumBytesOut.data(), checksumBytes)) {
        return FALSE;
    }
    std::string ignored;
    ReadReply(ignored);
    DWORD deviceDigest = 0;
    return ReadDigest(region, deviceDigest) && deviceDigest == checksum;
}

// M is sent once with its reply ignored, then again with retries after reselecting, where a reply
// starting with '!' fails. The digest is read before U streams the region's bytes and a four-byte
// trailer; digest, trailer and the CRC of the received buffer must all agree.
BOOL CUsbComm::DownloadBlock(BYTE* buffer, const MemoryRegion& region) {
    if (!SelectRegion(region) || !WriteCommand(Commands::M)) {
        return FALSE;
    }
    std::string ignored;
    ReadReply(ignored);
    // A refused load leaves the buffer with older data, whose checksums would agree all the same.
    std::string loaded;
    if (!SelectRegion(region) || !SendCommandRetry(Commands::M, &loaded) || loaded.starts_with('!')) {
        return FALSE;
    }
    DWORD deviceDigest = 0;
    if (!ReadDigest(region, deviceDigest)) {
        return FALSE;
    }
    std::string reply;
    if (!SendCommand(RegionCommand(Commands::U, region), &reply) || reply.starts_with('!')) {
        return FALSE;
    }
    DWORD got = 0;
    if (!IsOpen() || !ReadBytes(buffer, replyTimeout, region.length, got)) {
        return FALSE;
    }
    std::array<BYTE, checksumBytes> received{};
    if (!IsOpen() || !ReadBytes(received.data(), replyTimeout, checksumBytes, got)) {
        return FALSE;
    }
    const DWORD checksum = FromLittleEndian(received);
    return deviceDigest == checksum && checksum == BlockCrc(buffer, region.length);
}

} // namespace CUsbController
