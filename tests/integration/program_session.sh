#!/usr/bin/env bash
# The built program itself, scripted through its console view as README shows it: a whole installation on a
# simulated Vale, then the installer closed with Esc. Checks what it printed and that it ended with 0.
# Runs on the wall clock: the program's own prescribed waits take about a second.
set -uo pipefail
program=$1
transcript=$(mktemp)
trap 'rm -f "$transcript"' EXIT

printf '2\nInstallation completed successfully!\n1\nesc\n' |
    AMP_SIM=Vale USERINSTALLER_DISPLAY=console timeout 60 "$program" ignored --arguments >"$transcript" 2>&1
status=$?

fail() {
    echo "program session: $1" >&2
    cat "$transcript" >&2
    exit 1
}

((status == 0)) || fail "exit status $status, expected 0"
for expected in \
    '== Tarn and Vale Configurator v1.06 ==' \
    '[2] Install Software Now  [3] Abort (disabled)' \
    '  Found Vale' \
    '  Configuring for: Larch with backbox' \
    '  Firmware Install Completed Successfully!' \
    '== UserInstaller ==' \
    'Installation completed successfully!' \
    '> esc'; do
    grep -qxF -- "$expected" "$transcript" || fail "no line: $expected"
done
# The bar, at whatever tenth the view caught it: a loaded machine may show fewer of them.
grep -qE '^\[#+-*\] +[0-9]+%$' "$transcript" || fail "no progress bar"
