#!/bin/sh
# The driver package's installer (dpinst.exe beside the built program) as the Reinstall button runs it:
# as root it installs the package's udev rules and has udev apply them; run again it does nothing; a stale
# rule is replaced; without root it asks pkexec to run it and installs nothing itself. udevadm and pkexec
# are stand-ins that record their calls; the rules go to a folder of the test's own. Needs root (to be
# root, and to become another user): skipped otherwise.
set -eu

dpinst=$1
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: the installer's runs as root and as another user need root"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir "$work/bin" "$work/rules"
calls=$work/calls
: >"$calls"
chmod 666 "$calls"
for stand_in in udevadm pkexec; do
    printf '#!/bin/sh\necho "%s $*" >>"$CALLS"\n' "$stand_in" >"$work/bin/$stand_in"
    chmod 755 "$work/bin/$stand_in"
done
package=$(dirname "$dpinst")

fail() {
    echo "FAILED: $*" >&2
    echo "it said:" >&2
    cat "$work/said" >&2
    exit 1
}

# run [COMMAND...] DPINST: the installer with the stand-ins and the test's rules folder.
run() {
    : >"$calls"
    env PATH="$work/bin:$PATH" CALLS="$calls" DPINST_RULES_FOLDER="$work/rules" "$@" 2>"$work/said" ||
        fail "the installer failed"
}

installed() {
    for rule in "$package"/*.rules; do
        cmp -s "$rule" "$work/rules/$(basename "$rule")" || return 1
    done
}

applied="udevadm control --reload
udevadm trigger --subsystem-match=usb"

run "$dpinst"
installed || fail "the first run did not install the rules"
[ "$(cat "$calls")" = "$applied" ] || fail "udev was not told to apply the rules: $(cat "$calls")"
grep -q "installed $work/rules/" "$work/said" || fail "it did not say what it installed"

run "$dpinst"
[ ! -s "$calls" ] || fail "the second run did something: $(cat "$calls")"
grep -q "nothing to do" "$work/said" || fail "the second run did not say it had nothing to do"

for rule in "$work"/rules/*.rules; do
    echo "# an older rule" >"$rule"
done
run "$dpinst"
installed || fail "a stale rule was not replaced"
[ "$(cat "$calls")" = "$applied" ] || fail "udev was not told to apply the replaced rule"

rm "$work"/rules/*
run setpriv --reuid=nobody --regid=nogroup --clear-groups "$dpinst"
[ "$(cat "$calls")" = "pkexec $(readlink -f "$dpinst")" ] || fail "pkexec was not asked: $(cat "$calls")"
[ -z "$(ls "$work/rules")" ] || fail "a run without root installed something"

echo "the driver package installer does what it says in every case"
