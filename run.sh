#!/usr/bin/env bash
# Installs what is missing, builds, lays out the demo installation folder build/demo, starts
# its simulated recorder and cameras (kp9_demo_peers, in the background on 127.0.0.1) and
# then one program of the suite on it; the simulated recorder and cameras stop once that
# program and every program of the suite it started from the folder (the viewer's "Réglages"
# and "Historique") have ended. Under a headless session: xvfb-run ./run.sh
#   ./run.sh [ARGUMENTS...]          the settings program Zorovidi
#   ./run.sh viewer [ARGUMENTS...]   the viewer Redirorurazur, started with DIRECT (no
#                                    configuration download question)
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
program=Zorovidi
arguments=("$@")
if [[ ${1:-} == viewer ]]; then
  program=Redirorurazur
  arguments=(DIRECT "${@:2}")
fi
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/run" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKP_BUILD_TESTS=OFF
demo="$root/build/demo"
"$root/scripts/prepare-demo.sh" "$demo" "$root/build/run"
if [[ ! -x "$demo/$program" || ! -x "$demo/kp9_demo_peers" ]]; then
  echo "$program or kp9_demo_peers is not built yet; the demo installation folder is ready in $demo."
  exit 0
fi

# The ports file of the last start stays: the peers take the same ports again. They are
# ready once the file names their own process.
ports="$demo/kp9_demo_peers.ports"
# They end by themselves once this script has ended and no program of the suite runs from
# the folder any more.
"$demo/kp9_demo_peers" --serve "$demo" > "$demo/demo-peers.log" 2>&1 &
peers=$!
# The first start encodes the cameras' pictures with ffmpeg: a few seconds.
ready() { [[ -f "$ports" ]] && [[ $(head -n 1 "$ports") == "pid=$peers" ]]; }
for ((i = 0; i < 1200; ++i)); do
  ready && break
  if ! kill -0 "$peers" 2>/dev/null; then
    echo "The simulated recorder and cameras did not start:" >&2
    cat "$demo/demo-peers.log" >&2
    exit 1
  fi
  sleep 0.1
done
if ! ready; then
  echo "The simulated recorder and cameras are not ready; see $demo/demo-peers.log" >&2
  exit 1
fi
cd "$demo"
# The class registry that the demo folder's installation step wrote (accelerated display).
export KP9_COM_REGISTRY="$demo/com-classes.ini"
"$demo/$program" "${arguments[@]}"
