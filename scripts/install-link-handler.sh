#!/bin/sh
# Registers lumen as the handler of lumen: links (the sign-in pages return through them, and a
# link with "?link=SERVER" moves the program to another of its servers), for the current user:
# a .desktop file for x-scheme-handler/lumen that runs `lumen --open-url %u`.
#   scripts/install-link-handler.sh [PATH-TO-LUMEN] [extra lumen options, e.g. --data-dir DIR]
# Paths may hold spaces, quotes, `$`, `\` and `%`: every argument of the Exec line is quoted
# for the launcher that reads it.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
lumen=${1:-$here/build/default/bin/lumen}
[ $# -gt 0 ] && shift
case $lumen in /*) ;; *) lumen=$(pwd)/$lumen ;; esac
if [ ! -x "$lumen" ]; then
    printf 'install-link-handler: no program at %s (build first, or name it)\n' "$lumen" >&2
    exit 1
fi

nl='
'
cr=$(printf '\r')
for arg in "$lumen" "$@"; do
    case $arg in
    *"$nl"* | *"$cr"*)
        echo "install-link-handler: a line break cannot stand in a desktop entry" >&2
        exit 1
        ;;
    esac
done

# One argument of the Exec line: in double quotes with ", `, $ and \ behind a backslash, and %
# doubled (a lone % starts a field code). The value as a whole is a desktop-entry string, whose
# own escape reads "\\" as one backslash, so every backslash of the quoted form is doubled.
exec_arg() {
    printf '"%s"' "$(printf '%s' "$1" | sed -e 's/[\\"`$]/\\&/g' -e 's/%/%%/g' -e 's/\\/\\\\/g')"
}

exec_line=$(exec_arg "$lumen")
for arg in "$@"; do
    exec_line="$exec_line $(exec_arg "$arg")"
done
# The link itself: the %u field code, never quoted.
exec_line="$exec_line $(exec_arg --open-url) %u"

apps=${XDG_DATA_HOME:-$HOME/.local/share}/applications
mkdir -p "$apps"
file=$apps/lumen-links.desktop
{
    echo "[Desktop Entry]"
    echo "Type=Application"
    echo "Name=Lumen"
    echo "Comment=Opens lumen: links in the story player"
    printf 'Exec=%s\n' "$exec_line"
    echo "NoDisplay=true"
    echo "Terminal=false"
    echo "MimeType=x-scheme-handler/lumen;"
} >"$file"
if command -v xdg-mime >/dev/null 2>&1; then
    xdg-mime default lumen-links.desktop x-scheme-handler/lumen
else
    printf 'install-link-handler: xdg-mime not found; register %s as the handler of x-scheme-handler/lumen\n' "$file" >&2
fi
command -v update-desktop-database >/dev/null 2>&1 && update-desktop-database "$apps" >/dev/null 2>&1 || true
printf 'install-link-handler: lumen: links now open with %s\n' "$lumen"
