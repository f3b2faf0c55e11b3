#!/usr/bin/env bash
# Installs what is missing, builds, prepares a demo installation folder under build/ and
# starts the settings program on it.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/run" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKP_BUILD_TESTS=OFF
demo="$root/build/demo"
"$root/scripts/prepare-demo.sh" "$demo"
program="$root/build/run/settings/window/Zorovidi"
if [[ ! -x "$program" ]]; then
  echo "The settings program Zorovidi is not built yet; the demo installation folder is ready in $demo."
  exit 0
fi
export KP9_INSTALL_DIR="$demo"
cd "$demo"
exec "$program" "$@"
