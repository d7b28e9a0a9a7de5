#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Amplifier.h"
#include "sim/Model.h"

namespace sim {

// One amplifier of a description: which device to build and how it misbehaves. The firmware images are
// not named here, only their version; whoever builds the Amplifier takes the images of that version.
struct AmplifierSetup {
    const Model* model = nullptr;
    // One of the model's FirmwareVersions; nothing for erased flash.
    std::optional<std::string> firmwareVersion;
    // The customization the device carries (the index in its customization page).
    std::uint16_t customization = 0;
    Timing timing = Timing::Instant;
    Faults faults;

    bool operator==(const AmplifierSetup&) const = default;
};

// The firmware versions a model's devices can carry: those whose images the builder of the devices has,
// the one a device carries when its entry names none first.
struct FirmwareVersions {
    std::string model; // its appName
    std::vector<std::string> versions;
};

// Reads the description of plugged-in amplifiers that the AMP_SIM environment variable carries.
//
// Amplifiers are separated by ",", the fields of one amplifier by ":"; spaces around either are ignored.
// An entry starts with the model, "Tarn" or "Vale". The second field may be the firmware version, one of
// the model's `firmware` versions, or "blank" for erased flash; without it the device carries the first
// of them (the older firmware, the one an installation updates), or erased flash when there is none.
// Options follow in any order, each at most once:
//
//   custom=N                   the customization index carried, decimal, 0 to 65535 (default 0);
//                              not with blank, whose erased flash carries none
//   timing=instant|realistic   see Timing (default instant)
//   busy                       another program holds the device          Tarn:busy
//   bulk-only                  bulk endpoints in place of interrupt ones  Tarn:bulk-only
//   release=0xHHHH             this bcdDevice in place of the model's    Vale:release=0x0115
//   silent                     takes commands, answers nothing            Tarn:2.02:silent
//   echo-v2                    answers "V2" with "V2"                     Vale:echo-v2
//   delay=MS                   every reply MS milliseconds late           Tarn:delay=6000
//   trickle=MS                 reply bytes one by one, MS apart           Tarn:trickle=10
//   corrupt=K                  the K-th reply byte inverted (1: first)    Vale:corrupt=3
//   error-replies              every command answered "!fault"            Tarn:error-replies
//   error-replies=L            commands starting with L answered "!fault" Tarn:error-replies=m
//   no-r-number                "R" answered with no number                Vale:no-r-number
//   unplug-after-commands=N    unplugged once the N-th reply is read      Tarn:unplug-after-commands=12
//   unplug-after-bytes=N       unplugged once N reply bytes are read      Vale:unplug-after-bytes=100
//   cut-power=N/K              the power goes in the N-th flash operation Tarn:cut-power=3/129
//                              after K of its steps (0 or more; see PowerCut)
//
// Counts (custom aside, K too) are decimal and at least 1. Example of two amplifiers:
//   AMP_SIM="Vale:1.02:custom=1,Tarn:2.01:silent"
// (Faults are described with sim::Faults.)
//
// An empty text describes no amplifier. Anything else that does not follow these rules throws
// std::invalid_argument with a message naming the entry and the field.
std::vector<AmplifierSetup> ParseAmplifierList(std::string_view text,
                                               std::span<const FirmwareVersions> firmware);

} // namespace sim
