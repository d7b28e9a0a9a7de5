#!/bin/sh
# The amplifiers' driver package installer on Linux, built as "USB Device Driver/dpinst.exe" beside the
# installer, whose Reinstall button runs it as it runs the driver package installer on Windows. It puts the
# udev rules that lie beside it into the machine's rules and makes udev apply them to what is plugged in
# now; without root it asks for administrator rights the desktop way (pkexec). Run again, it changes
# nothing. It tells what it did on standard error, so that standard output stays the installer's.
#
# DPINST_RULES_FOLDER replaces /etc/udev/rules.d, for its tests only (pkexec does not pass it on).
set -eu

say() {
    echo "dpinst: $*" >&2
}

self=$(readlink -f "$0")
package=$(dirname "$self")
rules_folder=${DPINST_RULES_FOLDER:-/etc/udev/rules.d}

outdated=false
for rule in "$package"/*.rules; do
    if [ ! -f "$rule" ]; then
        say "there is no udev rule beside $self: the driver package is incomplete"
        exit 1
    fi
    if ! cmp -s "$rule" "$rules_folder/$(basename "$rule")"; then
        outdated=true
    fi
done
if [ "$outdated" = false ]; then
    say "the amplifiers' udev rules are installed in $rules_folder already: nothing to do"
    exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
    if command -v pkexec >/dev/null 2>&1; then
        say "installing the amplifiers' udev rules needs administrator rights: asking for them"
        exec pkexec "$self"
    fi
    say "installing the amplifiers' udev rules needs administrator rights: run sudo \"$self\""
    exit 1
fi

mkdir -p "$rules_folder"
for rule in "$package"/*.rules; do
    if ! cmp -s "$rule" "$rules_folder/$(basename "$rule")"; then
        install -m 0644 "$rule" "$rules_folder/"
        say "installed $rules_folder/$(basename "$rule")"
    fi
done
# A new rule holds for a device from its next event on: one now for every USB device makes the rules hold
# for the amplifiers plugged in already.
if udevadm control --reload && udevadm trigger --subsystem-match=usb; then
    say "udev applied them: the amplifiers plugged in now can be opened by the user at this machine"
else
    say "udev could not apply them now: unplug the amplifier and plug it in again"
fi
