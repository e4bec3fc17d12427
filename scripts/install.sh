#!/usr/bin/env bash
# Builds Dossaro (Release, in build/ or BUILD_DIR) and installs it into a program folder of the user's:
# the folder given, else DOSSARO_HOME, else ~/.local/share/dossaro. Installing again upgrades the program
# files; the data files Dossaros.mdb and Dossaros.mdw already there are kept byte for byte. Also writes a
# desktop entry and the icon under ~/.local/share and the link ~/.local/bin/dossaro.
# --no-build installs what the build folder already holds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
fail() { echo "install.sh: $*" >&2; exit 1; }

nobuild=0
target=""
for a in "$@"; do
    case "$a" in
        --no-build) nobuild=1 ;;
        -*) fail "unknown option $a (usage: install.sh [--no-build] [folder])" ;;
        *) [ -z "$target" ] || fail "one folder only"; target="$a" ;;
    esac
done
target="${target:-${DOSSARO_HOME:-$HOME/.local/share/dossaro}}"
case "$target" in /*) ;; *) target="$PWD/$target" ;; esac

# Find out at once whether the folder can be written, before any time goes into a build.
mkdir -p -- "$target" 2>/dev/null || fail "cannot create the program folder $target"
probe="$(mktemp "$target/.dossaro-install.XXXXXX" 2>/dev/null)" || fail "cannot write to the program folder $target"
rm -f -- "$probe"

if [ "$nobuild" = 0 ]; then
    BUILD_DIR="$build" BUILD_TYPE=Release "$root/scripts/build.sh" -DDOSSARO_TESTS=OFF
fi
[ -x "$build/bin/dossaro" ] || fail "no program in $build to install"

# The install rules put the executable in last and never replace a data file.
log="$(mktemp -t dossaro-install.XXXXXX)"
if ! cmake --install "$build" --prefix "$target" >"$log" 2>&1; then
    tail -n 5 "$log" >&2
    rm -f -- "$log"
    fail "the install into $target failed; the folder's data files are untouched"
fi
rm -f -- "$log"

# Only a complete program folder gets the desktop entry and the link.
share="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$share/applications" "$share/icons/hicolor/scalable/apps" "$HOME/.local/bin"
cp -f -- "$target/dossaro.svg" "$share/icons/hicolor/scalable/apps/dossaro.svg"
# Exec takes the path quoted, with its reserved characters escaped for the quotes and again for the string.
exec_path="$(printf '%s' "$target/dossaro" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')"
entry="$share/applications/dossaro.desktop"
cat >"$entry.part" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Dossaro
GenericName=Filing Index
Comment=Find where every paper lives in your file cabinets
Exec="$exec_path"
Icon=dossaro
Terminal=false
Categories=Office;
DESKTOP
mv -f -- "$entry.part" "$entry"
link="$HOME/.local/bin/dossaro"
if [ -L "$link" ] || [ ! -e "$link" ]; then
    ln -sfn -- "$target/dossaro" "$link"
else
    echo "install.sh: $link is not a link of ours; left as it is" >&2
fi
command -v update-desktop-database >/dev/null && update-desktop-database -q "$share/applications" 2>/dev/null || true
echo "Dossaro is installed in $target"
