#!/usr/bin/env bash
# Installs Dossaro into the user's program folder (scripts/install.sh: the data files there are kept) and
# starts the installed program. With --demo it builds and starts on a throw-away program folder filled with
# a sample filing system and a throw-away settings file instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
demo=0
args=()
for a in "$@"; do
    if [ "$a" = "--demo" ]; then demo=1; else args+=("$a"); fi
done
if [ "$demo" = 1 ]; then
    BUILD_DIR="$build" BUILD_TYPE=Release "$root/scripts/build.sh" -DDOSSARO_TESTS=OFF
    home="$(mktemp -d -t dossaro-demo.XXXXXX)"
    cp "$build"/templates/Dossaros.mdb "$build"/templates/Dossaros.mdw "$build"/bin/kavra.wav "$home"/
    "$build/tools/dossaro_sample" "$home"
    for f in "$build"/bin/*.hlp "$build"/bin/*.rpt; do [ -e "$f" ] && cp -r "$f" "$home"/; done
    # The sample is written in today's form: the one-time update of older data has nothing to do.
    printf '[SOFTWARE]\nDossaro%%20Works\\Dossaro\\3.00.000\\UpdateDb=2\n' >"$home/Dossaro.ini"
    export DOSSARO_HOME="$home" DOSSARO_SETTINGS="$home/Dossaro.ini"
    echo "Demo program folder: $home"
    exec "$build/bin/dossaro" "${args[@]+"${args[@]}"}"
fi
target="${DOSSARO_HOME:-$HOME/.local/share/dossaro}"
BUILD_DIR="$build" "$root/scripts/install.sh" "$target"
exec "$target/dossaro" "${args[@]+"${args[@]}"}"
