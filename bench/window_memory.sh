#!/usr/bin/env bash
# What each wizard takes at its welcome page, in a real window and headless:
# resident memory (VmRSS) and threads, from /proc/PID/status. Each run starts
# the wizard afresh inside the rig's private network (the welcome pages
# search for cameras) on an X server of its own (Xvfb), waits until its
# window is on the screen (headless: until its signal handlers are in place,
# which comes after its display opened), lets it settle, reads the figures
# and ends it with SIGTERM. Needs root (the rig).
#   bench/window_memory.sh [BUILD_DIR] [RUNS]   (default: build/release, 3)
# SETTLE=SECONDS (default 3) sets the time between the window and the reading.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

if [[ ${1-} != --inside ]]; then
  build=$(cd "${1:-$root/build/release}" && pwd)
  runs=${2:-3}
  exec "$root/tests/netns/rig" run --timeout 600 -- "$here/window_memory.sh" --inside "$build" "$runs"
fi

# Inside the rig.
build=$2 runs=$3 settle=${SETTLE:-3}
work=$(mktemp -d /tmp/corvex-window-memory-XXXXXX)
xvfb_pid= wizard_pid=
cleanup() {
  [[ -n $wizard_pid ]] && kill -KILL "$wizard_pid" 2>/dev/null && wait "$wizard_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# An X server on a free display number; -noreset: the window searches below
# connect and leave while the wizard connects.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
read -r number <"$work/display"
display=:$number

# Whether the process has a window on the screen (SDL marks its windows with
# _NET_WM_PID).
shown() {
  local pid=$1 id
  for id in $(DISPLAY=$display xwininfo -root -children 2>/dev/null | awk '/^ +0x/ {print $1}'); do
    DISPLAY=$display xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $pid\$" || continue
    DISPLAY=$display xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
  done
  return 1
}

# Whether the process catches SIGTERM (SigCgt in /proc/PID/status).
catches_term() {
  local mask
  mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
  [[ -n $mask ]] && (((16#$mask >> 14) & 1))
}

field() { awk -v f="$1:" '$1 == f {print $2}' "/proc/$2/status"; }

# measure NAME PROGRAM MODE: one run; prints NAME MODE RSS_MB THREADS.
measure() {
  local name=$1 program=$2 mode=$3 home="$work/home" tries=0 rss threads
  rm -rf "$home" && mkdir -p "$home"
  local env=(XDG_RUNTIME_DIR="$home" HOME="$home" CORVEX_DESKTOP_DIR="$home")
  if [[ $mode == window ]]; then
    env=(-u CORVEX_DISPLAY "${env[@]}" DISPLAY="$display")
  else
    env=(-u DISPLAY "${env[@]}" CORVEX_DISPLAY=headless)
  fi
  env "${env[@]}" "$program" >"$work/out" 2>&1 &
  wizard_pid=$!
  until { [[ $mode == window ]] && shown "$wizard_pid"; } || { [[ $mode == headless ]] && catches_term "$wizard_pid"; }; do
    kill -0 "$wizard_pid" 2>/dev/null || { echo "$name ($mode) ended:" >&2; cat "$work/out" >&2; exit 1; }
    ((++tries < 600)) || { echo "$name ($mode): no welcome page" >&2; exit 1; }
    sleep 0.05
  done
  sleep "$settle"
  rss=$(field VmRSS "$wizard_pid")
  threads=$(field Threads "$wizard_pid")
  kill -TERM "$wizard_pid"
  wait "$wizard_pid" || true
  wizard_pid=
  awk -v n="$name" -v m="$mode" -v kb="$rss" -v t="$threads" 'BEGIN { printf "%-10s %-9s %8.1f %8s\n", n, m, kb / 1024, t }'
}

echo "commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg), settle ${settle}s"
printf '%-10s %-9s %8s %8s\n' program mode "RSS MB" threads
for ((run = 1; run <= runs; run++)); do
  measure Corvexwin "$build/bin/Corvexwin" window
  measure Corvexwin "$build/bin/Corvexwin" headless
  measure Corvexmac "$build/mac/Corvexmac.app/Contents/MacOS/Corvexmac" window
  measure Corvexmac "$build/mac/Corvexmac.app/Contents/MacOS/Corvexmac" headless
done
