#pragma once
// The amplifier's commands, in the order of its command table. Letters are case-sensitive: an upper-case
// selection command sets what the lower-case one reads back.

#include <string_view>

namespace CUsbController::Commands {

inline constexpr std::string_view G0 = "G0"; // number of memory blocks
inline constexpr std::string_view G1 = "G1"; // not sent by the installer
inline constexpr std::string_view G2 = "G2"; // pages of the selected block
inline constexpr std::string_view G3 = "G3"; // words per page
inline constexpr std::string_view G4 = "G4"; // bits per word
inline constexpr std::string_view h = "h";   // the selected block
inline constexpr std::string_view H = "H";   // select a block
inline constexpr std::string_view s = "s";   // the selected page
inline constexpr std::string_view S = "S";   // select a page
inline constexpr std::string_view u = "u";   // upload words into the page buffer
inline constexpr std::string_view U = "U";   // download words from the page buffer
inline constexpr std::string_view w = "w";   // not sent by the installer
inline constexpr std::string_view c = "c";   // commit the boot data
inline constexpr std::string_view terminator = ";";
inline constexpr std::string_view T = "T";   // not sent by the installer
inline constexpr std::string_view C1 = "C1"; // not sent by the installer
inline constexpr std::string_view D = "D";   // checksum of the page buffer
inline constexpr std::string_view m = "m";   // program the page buffer into the selected page
inline constexpr std::string_view M = "M";   // load the selected page into the page buffer
inline constexpr std::string_view V0 = "V0"; // firmware version text
inline constexpr std::string_view V2 = "V2"; // identification text
inline constexpr std::string_view V3 = "V3"; // not sent by the installer
inline constexpr std::string_view V4 = "V4"; // not sent by the installer
inline constexpr std::string_view o0 = "o0"; // never sent; a "V2" reply holding it is no identification
inline constexpr std::string_view b = "b";   // restart in the bootloader
inline constexpr std::string_view B = "B";   // start the application
inline constexpr std::string_view t4 = "t4"; // not sent by the installer
inline constexpr std::string_view t1 = "t1"; // sent after a successful installation
inline constexpr std::string_view t0 = "t0"; // sent right after "t1"
inline constexpr std::string_view a = "a";   // the selected word offset
inline constexpr std::string_view A = "A";   // select a word offset within the page
inline constexpr std::string_view R = "R";   // number of the current customization

} // namespace CUsbController::Commands
