#!/usr/bin/env bash
# Lays out a demo installation folder: scripts/prepare-demo.sh <folder> [<build folder>]
# The folder gets the layout the programs expect (DONNEES and its sub-folders, DEVICES with
# the camera model catalogue and its driver files, langue, Documents), the settings
# program's INI file, the language files, a demo history, the cash register's ticket styles,
# operations and sellers, the viewer's pictures (Skins), the viewer's start choices (picture
# display without DirectX, local network), the programs of the suite from the build folder
# (build/run unless given), the filter modules of the accelerated display registered in the
# folder's class registry com-classes.ini, the WMV export's outside encoders, and the records
# of a recorder, six cameras, a cash register and an access control on 127.0.0.1, which
# kp9_demo_peers serves. Existing files are kept; a program is refreshed when the build holds
# a newer one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
build=${2:-$root/build/run}
mkdir -p "$dir"/DONNEES/{MESSAGES,PLANS,CONSIGNES,BOUTONS} "$dir"/DEVICES "$dir"/langue "$dir"/Documents

keep_or_copy() {  # source, destination
  [[ -f "$2" ]] || cp "$1" "$2"
}
keep_or_copy "$root/settings/install/Zorovidi.INI" "$dir/Zorovidi.INI"
keep_or_copy "$root/settings/install/langue/multilingue.xml" "$dir/langue/multilingue.xml"
# The reference sound a new audio message starts from (one second of silence).
keep_or_copy "$root/settings/install/system.wav" "$dir/system.wav"
for driver in "$root"/settings/install/DEVICES/*; do
  keep_or_copy "$driver" "$dir/DEVICES/$(basename "$driver")"
done
# The history viewer: its language file, and a history of the last two weeks to look through.
keep_or_copy "$root/logviewer/install/langue/kp9_logviewer.xml" "$dir/langue/kp9_logviewer.xml"
[[ -f "$dir/DONNEES/historique.txt" ]] || "$root/logviewer/install/historique-demo.sh" > "$dir/DONNEES/historique.txt"
# The cash register's ticket line styles, operations and sellers, which the viewer's ticket
# windows and ticket search read.
for file in leo.ini leo.txt leo_ven.txt; do
  keep_or_copy "$root/tools/demo/install/$file" "$dir/$file"
done
# Where the ticket windows of "Caisse accueil" (code 3) open: over the first tile's lower part
# (left, top, height, width; the viewer keeps them where the operator leaves them).
keep_or_copy "$root/tools/demo/install/caisse3.ini" "$dir/DONNEES/caisse3.ini"
# The viewer shows its pictures without DirectX and runs on a local network: it asks neither.
[[ -f "$dir/kp9_directx.ini" ]] || printf '0' > "$dir/kp9_directx.ini"
[[ -f "$dir/DONNEES/reseau.adsl" ]] || printf '0' > "$dir/DONNEES/reseau.adsl"

# The programs find each other in the installation folder. Hard links where the file system
# allows them, copies otherwise; never symbolic links, which would make the build folder the
# installation folder. Their shared libraries are found through the build's run paths. A file
# already there is refreshed when the source is newer.
place() {  # source, target
  if [[ ! -e "$2" || "$1" -nt "$2" ]]; then
    rm -f "$2"
    ln "$1" "$2" 2>/dev/null || cp -p "$1" "$2"
  fi
}
programs=(
  settings/window/Zorovidi
  viewer/app/Redirorurazur
  logviewer/kp9_logviewer
  player/LecteurKP9
  platform/msgbus/kp9_post
  tools/demo/kp9_demo_peers
)
for program in "${programs[@]}"; do
  source="$build/$program"
  target="$dir/$(basename "$program")"
  if [[ ! -x "$source" ]]; then
    echo "prepare-demo: $source is not built; the demo folder goes without it" >&2
    continue
  fi
  place "$source" "$target"
done

# The viewer's pictures in Skins (the tiles' default and loading pictures, the bad-stream,
# connection and fault pictures), drawn by the suite's kp9_skins; pictures already there (an
# installer's own logo) are kept.
if [[ -x "$build/tools/skins/kp9_skins" ]]; then
  "$build/tools/skins/kp9_skins" "$dir/Skins"
else
  echo "prepare-demo: $build/tools/skins/kp9_skins is not built; the viewer goes without its pictures" >&2
fi

# The stand-alone player's decoders, which the viewer's player copy takes along beside a film.
for library in outside/libTovMp4Dll.so outside/libTOV_H264.so; do
  source="$build/$library"
  target="$dir/$(basename "$library")"
  [[ -f "$source" ]] || continue
  place "$source" "$target"
done

# The outside encoders of the WMV export, which it runs from the program folder: ffmpeg (H.264
# recordings) and mencoder (motion JPEG and MPEG-4), as the system installs them (Debian's
# packages ffmpeg and mencoder, scripts/install-deps.sh), placed like the programs.
for encoder in ffmpeg mencoder; do
  if installed=$(command -v "$encoder"); then
    place "$(realpath "$installed")" "$dir/$encoder"
  else
    echo "prepare-demo: $encoder is not installed; the WMV export goes without it" >&2
  fi
done

# The installation step of the accelerated display: the push source and filter modules
# (hard links or copies, like the programs) record their classes in the folder's class
# registry, which run.sh gives the programs (KP9_COM_REGISTRY).
modules=(pushfilter/libPushH264_QSB.so outside/filtres_video/libkp9_filtres.so)
registered=()
for module in "${modules[@]}"; do
  source="$build/$module"
  target="$dir/$(basename "$module")"
  if [[ ! -f "$source" ]]; then
    echo "prepare-demo: $source is not built; the accelerated display goes without it" >&2
    continue
  fi
  place "$source" "$target"
  registered+=("$target")
done
if [[ -x "$build/platform/com/kp9_regsvr" && ${#registered[@]} -gt 0 ]]; then
  KP9_COM_REGISTRY="$dir/com-classes.ini" "$build/platform/com/kp9_regsvr" "${registered[@]}" >/dev/null
fi

# The recorder and the cameras, written by the configuration store's own record code.
if [[ -x "$dir/kp9_demo_peers" ]]; then
  "$dir/kp9_demo_peers" --prepare "$dir"
fi
