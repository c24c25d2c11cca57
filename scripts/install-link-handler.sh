#!/bin/sh
# Registers lumen as the handler of lumen: links (the sign-in pages return through them), for
# the current user: a .desktop file for x-scheme-handler/lumen that runs `lumen --open-url %u`.
#   scripts/install-link-handler.sh [PATH-TO-LUMEN] [extra lumen options, e.g. --data-dir DIR]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
lumen=${1:-$here/build/default/bin/lumen}
[ $# -gt 0 ] && shift
case $lumen in /*) ;; *) lumen=$(pwd)/$lumen ;; esac
if [ ! -x "$lumen" ]; then
    echo "install-link-handler: no program at $lumen (build first, or name it)" >&2
    exit 1
fi
apps=${XDG_DATA_HOME:-$HOME/.local/share}/applications
mkdir -p "$apps"
file=$apps/lumen-links.desktop
{
    echo "[Desktop Entry]"
    echo "Type=Application"
    echo "Name=Lumen"
    echo "Comment=Opens lumen: links in the story player"
    echo "Exec=\"$lumen\" $* --open-url %u"
    echo "NoDisplay=true"
    echo "Terminal=false"
    echo "MimeType=x-scheme-handler/lumen;"
} >"$file"
if command -v xdg-mime >/dev/null 2>&1; then
    xdg-mime default lumen-links.desktop x-scheme-handler/lumen
else
    echo "install-link-handler: xdg-mime not found; register $file as the handler of x-scheme-handler/lumen" >&2
fi
command -v update-desktop-database >/dev/null 2>&1 && update-desktop-database "$apps" >/dev/null 2>&1 || true
echo "install-link-handler: lumen: links now open with $lumen"
