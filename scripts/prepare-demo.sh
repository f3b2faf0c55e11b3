#!/usr/bin/env bash
# Prepares a demo installation folder: scripts/prepare-demo.sh <folder>
# The folder gets the layout the programs expect (DONNEES and its sub-folders, DEVICES,
# langue, Documents) and the settings program's INI file; existing files are kept.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
mkdir -p "$dir"/DONNEES/{MESSAGES,PLANS,CONSIGNES,BOUTONS} "$dir"/DEVICES "$dir"/langue "$dir"/Documents
[[ -f "$dir/Zorovidi.INI" ]] || cp "$root/settings/install/Zorovidi.INI" "$dir/Zorovidi.INI"
[[ -f "$dir/langue/multilingue.xml" ]] || cp "$root/settings/install/langue/multilingue.xml" "$dir/langue/multilingue.xml"
# The history viewer: its language file, and a history of the last two weeks to look through.
[[ -f "$dir/langue/kp9_logviewer.xml" ]] || cp "$root/logviewer/install/langue/kp9_logviewer.xml" "$dir/langue/kp9_logviewer.xml"
[[ -f "$dir/DONNEES/historique.txt" ]] || "$root/logviewer/install/historique-demo.sh" > "$dir/DONNEES/historique.txt"
