#!/usr/bin/env bash
# CPU and memory of the program as a user runs it, each over 30 s after 5 s of settling:
#   shown  - started as the README starts it (a simulated mouse, the window shown, the light preview
#            animating), with no script at all;
#   hidden - started the same way, its close button clicked after a second (to the tray, or
#            minimised where the desktop has none); the script's waits run on the program's own
#            event loop, so nothing but the program runs;
#   spectrum - (when Xvfb and xdotool are installed) shown in a window of a private X server, where
#            the user's clicks choose the spectrum effect on the lighting page: the fastest-moving
#            preview of the mouse.
# CPU time is read from the kernel's per-thread scheduler statistics (nanoseconds), so even a few
# milliseconds in 30 s show. Platform: QT_QPA_PLATFORM if set (e.g. xcb with DISPLAY), else offscreen.
# Usage: tools/measure-cpu.sh [SECONDS] [mouse|keyboard|all]   (the devices simulated; mouse by
# default; all = the mouse, keyboard, mouse pad and headset at once, the mouse's page in front)
#        tools/measure-cpu.sh [SECONDS] hidden   (the window hidden to the tray, one device each:
#            the mouse, the mouse pad and the keyboard in their own effects, the headset's wave
#            driven by the host, and the keyboard's music effect while a tone plays on a private
#            PulseAudio server, program and capture companion together)
set -u
cd "$(dirname "$0")/../build/app" || exit 2
seconds=${1:-30}
device=${2:-mouse}
devices=$device
# Where the effect list of the lighting page is, and the keys that go from the device's factory
# effect to its spectrum.
case "$device" in
  mouse) combo="450 277"; pick="Down Down Return" ;;      # breathing (1) to spectrum (3)
  keyboard) combo="153 313"; pick="Up Return" ;;           # breathing (5) to spectrum (4)
  all) combo="450 277"; pick="Down Down Return"; device=mouse; devices=mouse,keyboard,mousepad,headset ;;
  hidden) ;;
  *) echo "usage: $0 [SECONDS] [mouse|keyboard|all|hidden]" >&2; exit 2 ;;
esac
work=$(mktemp -d "${TMPDIR:-/tmp}/q9zen-measure.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export Q9ZEN_RUNTIME_DIR=$work/rt Q9ZEN_DATA_DIR=$work/data
mkdir -p "$work/rt" "$work/data"; chmod 700 "$work/rt"

# Nanoseconds on a CPU of each thread of a process, one "TID NS" line per thread.
cpu_ns() { for t in /proc/"$1"/task/*; do echo "${t##*/} $(cut -d' ' -f1 "$t/schedstat" 2>/dev/null)"; done; }
# What the threads used between two such samples (a thread that ended in between counts until
# its last sample; one that started counts from zero).
used_ns() { awk 'NR == FNR {a[$1] = $2; next} {s += $2 - ($1 in a ? a[$1] : 0)} END {printf "%d", s}' "$1" "$2"; }

# Clicks the effect list of the lighting page (where the skin puts it) and picks the spectrum.
choose_spectrum() { # PID
  local wid; wid=$(xdotool search --sync --onlyvisible --pid "$1" 2>/dev/null | head -1)
  # shellcheck disable=SC2086
  xdotool mousemove --window "$wid" $combo click 1; sleep 0.5; xdotool key $pick
}

measure() { # NAME [--user-picks-spectrum] ARGS...
  local name=$1; shift
  local picking=false; [ "${1:-}" = --user-picks-spectrum ] && { picking=true; shift; }
  ./q9zen --simulate "$devices" "$@" >/dev/null 2>&1 & local pid=$!
  sleep 3
  if $picking; then choose_spectrum "$pid"; fi
  sleep 2
  # The capture companion, when the program started one, is counted with it.
  local companion; companion=$(pgrep -f "q9zen-audio --parent $pid" | head -1)
  { cpu_ns "$pid"; [ -n "$companion" ] && cpu_ns "$companion"; } > "$work/a"
  sleep "$seconds"
  { cpu_ns "$pid"; [ -n "$companion" ] && cpu_ns "$companion"; } > "$work/b"
  local rss; rss=$(awk '/VmHWM/ {print $2}' /proc/"$pid"/status)
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  [ -n "$companion" ] && name="$name (with the companion)"
  awk -v n="$name" -v d="$(used_ns "$work/a" "$work/b")" -v s="$seconds" -v r="$rss" \
    'BEGIN {printf "%s: %.3f %% of one core (%.1f ms of CPU in %d s), peak RSS %.1f MB\n", n, d / 1e7 / s, d / 1e6, s, r / 1000}'
}

# A script that does LINES on the page in front and then hides the window to the tray for the
# rest of the run.
hide_after() { # FILE LINES...
  local file=$1; shift
  { echo "wait 1500"; for l in "$@"; do echo "$l"; done; echo "click closebtn"
    echo "wait $(( (seconds + 10) * 1000 ))"; echo quit; } > "$file"
}

if [ "$device" = hidden ]; then
  for d in mouse mousepad keyboard; do
    devices=$d; hide_after "$work/$d.txt"
    measure "$d hidden, its own effect" --script "$work/$d.txt"
  done
  devices=headset
  hide_after "$work/headset.txt" "click deng_Op_tab" "item light_combo_modeSelect 0" "value deng_speed_slider 4"
  measure "headset hidden, the host's wave at speed 4" --script "$work/headset.txt"
  # The music effect needs sound: a private sound server with a null sink that a tone loops into.
  if command -v pulseaudio >/dev/null && command -v pacat >/dev/null; then
    pulse=$work/pulse; mkdir -p "$pulse"
    HOME=$pulse XDG_RUNTIME_DIR=$pulse PULSE_RUNTIME_PATH=$pulse/run PULSE_STATE_PATH=$pulse/state \
      pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes --use-pid-file=no --system=no \
      -L "module-null-sink sink_name=q9measure" \
      -L "module-native-protocol-unix auth-anonymous=1 socket=$pulse/native" >/dev/null 2>&1 & server=$!
    for _ in $(seq 50); do [ -S "$pulse/native" ] && break; sleep 0.1; done
    export PULSE_SERVER=unix:$pulse/native
    # 1 kHz at half scale, 120 ms on and 120 ms off, played again and again.
    python3 -c 'import math,struct,sys
r=44100; sys.stdout.buffer.write(b"".join(struct.pack("<hh",v,v) for v in (int(16000*math.sin(2*math.pi*1000*i/r)) if (i*1000//r//120)%2==0 else 0 for i in range(r*4))))' > "$work/tone.raw"
    ( while :; do pacat --playback --raw --format=s16le --rate=44100 --channels=2 --device=q9measure < "$work/tone.raw" || break; done ) >/dev/null 2>&1 & player=$!
    devices=keyboard
    hide_after "$work/music.txt" "click deng_Op_tab" "item light_combo_modeSelect 29"
    measure "keyboard hidden, the music effect while a tone plays" --script "$work/music.txt"
    kill "$player" 2>/dev/null; pkill -f -- "--device=q9measure" 2>/dev/null; kill "$server" 2>/dev/null; wait 2>/dev/null
  else
    echo "keyboard music: pulseaudio and pacat (pulseaudio-utils) are needed" >&2
  fi
  exit 0
fi

measure shown
printf 'wait 1000\nclick closebtn\nwait %d\nquit\n' $(( (seconds + 10) * 1000 )) > "$work/hide.txt"
measure hidden --script "$work/hide.txt"

if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  Xvfb :73 -screen 0 1280x800x24 >/dev/null 2>&1 & xvfb=$!
  sleep 1
  DISPLAY=:73 QT_QPA_PLATFORM=xcb measure spectrum --user-picks-spectrum
  grep -rho '"SelectItem" : [0-9]*' "$work/data/$device" | sed "s/^/  $device profile after the pick: /"
  kill "$xvfb"
fi
