#!/usr/bin/env bash
# Makes the pictures of docs/ again from the programs as they are built now, and puts each one
# in place of the picture of the same name in docs/.
#   scripts/docs-screenshots.sh [CTEST ARGUMENTS...]
# The pictures are the grabs that the tests take while they drive the built programs (most on
# a virtual X screen of their own, Xvfb, with the test driver; the demo's on the folder laid out
# by scripts/prepare-demo.sh and served by kp9_demo_peers), kept when the tests' grab variables
# name a folder, and the history viewer's pages written by the tool lv_captures on a demo
# folder. It builds the tests as ./test.sh does (build/test), runs them all (or those the
# ctest arguments choose, e.g. -R test_demo) with those variables set, runs a failed test once
# more, and copies nothing when one still fails. Then it lists the pictures it replaced, those
# that came out the same, and the pictures of docs/ that no test made (to be made by hand, as
# their README says). Look at the replaced ones before committing them: git diff --stat docs/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/test"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DKP_SANITIZE=ON -DKP_WERROR=ON

out=$(mktemp -d "${TMPDIR:-/tmp}/kp-docs-screenshots.XXXXXX")
trap 'rm -rf "$out"' EXIT
# One folder per grab variable: the names the tests give their pictures are those of docs/.
declare -A folders=(
  [KP_VIEWER_GRAB_DIR]=viewer [KP_TILES_GRAB_DIR]=tiles [KP_DEMO_GRAB_DIR]=demo
  [KP_CAPTURE_DIR]=settings [KP_SCREENSHOTS]=discovery [KP_CONTROLS_SHOTS_DIR]=controls
  [KP_LOGVIEWER_GRAB_DIR]=logviewer [KP_PLAYER_GRAB_DIR]=player
)
for variable in "${!folders[@]}"; do
  mkdir -p "$out/${folders[$variable]}"
  export "$variable=$out/${folders[$variable]}"
done
export KP_PLAYER_OVERLAY_GRAB="$out/player/measure-overlay.png"

cd "$build"
if ! ctest --output-on-failure -j"$(nproc)" "$@"; then
  echo "Running the failed tests once more." >&2
  if ! ctest --rerun-failed --output-on-failure -j"$(nproc)"; then
    echo "Some tests fail: no picture was copied into docs/." >&2
    exit 1
  fi
fi
"$root/scripts/prepare-demo.sh" "$out/lvdemo" "$build" >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tests/logviewer/lv_captures" "$out/lvdemo" "$out/logviewer/"
rm -rf "$out/lvdemo"

# Pictures that a test saves under a name of its own.
declare -A renamed=(
  [demo-camera-preview.png]=demo/preview.png
  [viewer-live-during-a-layout-change.png]=viewer/TheWindowAnswersThroughALayoutChange-during.png
  [viewer-live-during-a-drop.png]=viewer/TheWindowAnswersAndLiveTilesMoveThroughADrop-during.png
)
replaced=() same=() missing=() doubled=()
cd "$root"
while IFS= read -r picture; do
  name=$(basename "$picture")
  if [[ -n ${renamed[$name]:-} ]]; then
    made=()
    [[ -f "$out/${renamed[$name]}" ]] && made=("$out/${renamed[$name]}")
  else
    mapfile -t made < <(find "$out" -type f -name "$name")
  fi
  if ((${#made[@]} == 0)); then
    missing+=("$picture")
  elif ((${#made[@]} > 1)); then
    doubled+=("$picture")
  elif cmp -s "${made[0]}" "$picture"; then
    same+=("$picture")
  else
    cp "${made[0]}" "$picture"
    replaced+=("$picture")
  fi
done < <(find docs -name '*.png' | sort)

list() {
  local title=$1; shift
  echo "$title ($#):"
  (($# > 0)) && printf '  %s\n' "$@"
  return 0
}
list "Replaced" "${replaced[@]}"
list "Made again, the same bytes" "${same[@]}"
list "Made by two tests, left as they were" "${doubled[@]}"
list "Made by no test, left as they were" "${missing[@]}"
