# shellcheck shell=bash
# The demo's arguments, [SCENARIO] [--walk], checked alike by scripts/demo
# (before it installs or builds anything) and tests/netns/demo. Sourced.
#   demo_args CALL ARG...   # CALL: how the demo was called, for the usage
# sets demo_scenario (an absolute path) and demo_walk (yes or no). -h and
# --help print the usage and exit 0; an unknown option (usage on stderr) or a
# scenario file that is not there exits 2.
demo_default_scenario=tests/camera/scenarios/demo.txt
demo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

demo_usage() {
  cat <<EOF
usage: $1 [SCENARIO] [--walk]
  SCENARIO  the simulated cameras' scenario file (default $demo_default_scenario: Hall and Garden)
  --walk    with a display, Corvexwin's scripted walk runs in its window instead of you walking it
EOF
}

# shellcheck disable=SC2034 # demo_walk and demo_scenario are the caller's
demo_args() {
  local call=$1 a scenario=
  shift
  demo_walk=no
  for a in "$@"; do
    case $a in
      -h | --help) demo_usage "$call"; exit 0 ;;
      --walk) demo_walk=yes ;;
      -*) echo "demo: unknown option $a" >&2; demo_usage "$call" >&2; exit 2 ;;
      *) scenario=$a ;;
    esac
  done
  [[ -n $scenario ]] || scenario=$demo_root/$demo_default_scenario
  [[ -f $scenario ]] || { echo "demo: the scenario file $scenario does not exist" >&2; exit 2; }
  demo_scenario=$(readlink -f -- "$scenario")
}
