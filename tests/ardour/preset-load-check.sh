#!/usr/bin/env bash
# Loads user presets of Audio-Kalvorin in Ardour 7 (Debian's ardour7-lua: headless, Dummy
# backend) and checks what the session holds afterwards.
#
#   tests/ardour/preset-load-check.sh PATH/TO/Audio-Kalvorin.vst3
#
# Ardour hands a preset over while holding a lock of its own, so a plug-in that calls back into
# the host synchronously there hangs it: every Ardour run is bounded, and a timeout is a failure.
# A good preset must bring back its References, active Reference and "Monitor" (in the plug-in's
# state and in Ardour's copy of the parameter); a bad one must leave the project's state alone.
set -euo pipefail

bundle=$(realpath "${1:?usage: $0 PATH/TO/Audio-Kalvorin.vst3}")
here=$(cd "$(dirname "$0")" && pwd)
limit=${ARDOUR_CHECK_TIMEOUT:-30} # seconds; a normal run takes about 4

# Ardour keeps its config, scan cache and user presets under HOME: use a private one.
# ARDOUR_CHECK_KEEP=1 keeps it, with the sessions and Ardour's output, to look into a failure.
work=$(mktemp -d)
trap '[ -n "${ARDOUR_CHECK_KEEP:-}" ] && echo "kept $work" || rm -rf "$work"' EXIT
export HOME=$work/home VST3_PATH=$work/vst3
mkdir -p "$HOME" "$VST3_PATH" "$work/media"
media=$work/media
presets=$HOME/.vst3/presets/Quillbrook/Audio-Kalvorin

state() { python3 "$here/kalvorin_state.py" "$@"; }

# Ardour trusts its scan cache only for a module strictly older than the cache file.
cp -r "$bundle" "$VST3_PATH/"
find "$VST3_PATH" -type f -exec touch -d "-1 minute" {} +
if ! LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner \
        -f "$VST3_PATH/$(basename "$bundle")" > "$work/scan.log" 2>&1; then
    echo "FAIL setup: Ardour's VST3 scanner rejects the bundle:"; cat "$work/scan.log"; exit 1
fi

# ardour LOG MODE DIR ARGS...: one bounded ardour7-lua run; on failure `why` says what happened.
why=
ardour() {
    local log=$1 rc=0
    shift
    timeout -k 5 "$limit" ardour7-lua "$here/kalvorin-session.lua" "$1" "$2" kcheck "${@:3}" \
        > "$log" 2>&1 || rc=$?
    if [ "$rc" = 124 ] || [ "$rc" = 137 ]; then
        why="Ardour hung: no return within ${limit}s"
        if grep -q "^listed by Ardour: true" "$log" && ! grep -q "^load_preset returned" "$log"; then
            why+=", inside its load_preset, while the plug-in takes the preset"
        fi
        return 1
    fi
    grep -qx DONE "$log" && return 0
    why="ardour7-lua stopped (exit status $rc) before saving: $(grep -v '^\[' "$log" | tail -n 2 | tr '\n' ' ')"
    return 1
}

failures=0
pass() { echo "PASS $1"; }
fail() { echo "FAIL $1: $2"; failures=$((failures + 1)); }

for ref in a:440 b:550 c:660; do state wav "$media/${ref%:*}.wav" "${ref#*:}"; done

# The preset's state: References a and b, b active, monitoring the Source. There is no host
# parameter for References, so it is written into the saved session before Ardour opens it.
ardour "$work/create.log" create "$work/base" || { echo "FAIL setup: $why"; cat "$work/create.log"; exit 1; }
state set-session "$work/base/kcheck.ardour" --refs "$media/a.wav" "$media/b.wav" --active 1 --monitor 1
ardour "$work/save.log" save "$work/base" kalvorin-check || { echo "FAIL setup: saving the preset: $why"; exit 1; }
[ -s "$presets/kalvorin-check.vstpreset" ] || { echo "FAIL setup: no preset file in $presets"; exit 1; }
# The save run reopened that session: Ardour's Monitor control must show the plug-in's value.
if out=$(state check "$work/base/kcheck.ardour" --refs "$media/a.wav" "$media/b.wav" --active 1 --monitor 1); then
    pass "project reopened: state and Ardour's Monitor control as saved"
else
    fail "project reopened: state and Ardour's Monitor control as saved" "$out"
fi

# The project each case starts from: only Reference c, monitoring the Reference (the default,
# so Ardour's copy of Monitor only follows a preset that it truly took).
state set-session "$work/base/kcheck.ardour" --refs "$media/c.wav" --active 0 --monitor 0

# Bad presets beside the good one, where Ardour lists the user's presets.
good=$presets/kalvorin-check.vstpreset
for kind in empty truncated cut-state foreign; do state preset "$good" "$presets/kalvorin-$kind.vstpreset" "$kind"; done
state preset "$good" "$presets/kalvorin-missing-file.vstpreset" state \
    --refs "$media/a.wav" "$media/gone.wav" "$media/b.wav" --active 0 --monitor 1

# case NAME LABEL ACTIVE MONITOR REF...: loads preset LABEL into a copy of the project and checks
# that the session then holds these References, active index and Monitor value.
case_() {
    local name=$1 label=$2 active=$3 monitor=$4 dir=$work/case-$2 host out
    shift 4
    cp -r "$work/base" "$dir"
    if ! ardour "$dir.log" load "$dir" "$label" "$monitor"; then fail "$name" "$why"; return; fi
    host=$(grep -E "^(listed by Ardour|load_preset returned)" "$dir.log" | paste -sd, - | sed 's/,/, /' || true)
    if out=$(state check "$dir/kcheck.ardour" --refs "$@" --active "$active" --monitor "$monitor"); then
        pass "$name ($host)"
    else
        fail "$name ($host)" "$out"
    fi
}

case_ "preset load: References, active Reference and Monitor come back" kalvorin-check 1 1 "$media/a.wav" "$media/b.wav"
for kind in empty truncated cut-state foreign; do
    case_ "$kind preset file: project state kept" "kalvorin-$kind" 0 0 "$media/c.wav"
done
# The plug-in skips a Reference whose file is gone and keeps the others.
case_ "preset naming a missing Reference: the others come back" kalvorin-missing-file 0 1 "$media/a.wav" "$media/b.wav"

echo "$failures failure(s) in ${SECONDS}s"
[ "$failures" = 0 ]
