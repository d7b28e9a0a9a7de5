#pragma once
// What the amplifiers' driver package is on Linux: a udev rule (package/) that lets the user at the
// machine open the amplifiers and marks each with its device interface class, as the Windows package
// assigns the class to the amplifiers' hardware. The package's installer (package/dpinst.sh, built as
// "USB Device Driver/dpinst.exe" beside the program) puts the rule in place.

namespace resources {

// Where the installed rule lives: the folder udev reads the machine's own rules from, and the rule's file.
inline constexpr char udevRulesFolder[] = "/etc/udev/rules.d";
inline constexpr char udevRuleFile[] = "70-tarn-vale-amplifiers.rules";
// The udev property through which the rule gives a device its interface class, written as a GUID in braces
// ("{C20D59CF-ACE4-4685-8C16-01CEB69793EB}", in any letter case).
inline constexpr char interfaceClassProperty[] = "DEVICE_INTERFACE_GUID";

} // namespace resources
