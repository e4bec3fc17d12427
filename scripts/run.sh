#!/usr/bin/env bash
# Builds Dossaro and starts it. With --demo it starts on a throw-away program folder filled with a sample
# filing system and a throw-away settings file.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
demo=0
args=()
for a in "$@"; do
    if [ "$a" = "--demo" ]; then demo=1; else args+=("$a"); fi
done
"$root/scripts/build.sh" -DDOSSARO_TESTS=OFF
bin="${BUILD_DIR:-$root/build}/bin"
if [ "$demo" = 1 ]; then
    home="$(mktemp -d -t dossaro-demo.XXXXXX)"
    cp "$bin"/Dossaros.mdb "$bin"/Dossaros.mdw "$bin"/kavra.wav "$home"/
    [ -x "$bin/../tools/dossaro_sample" ] && "$bin/../tools/dossaro_sample" "$home"
    for f in "$bin"/*.hlp "$bin"/*.rpt; do [ -e "$f" ] && cp -r "$f" "$home"/; done
    export DOSSARO_HOME="$home" DOSSARO_SETTINGS="$home/Dossaro.ini"
    echo "Demo program folder: $home"
fi
exec "$bin/dossaro" "${args[@]+"${args[@]}"}"
