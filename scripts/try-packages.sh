#!/usr/bin/env bash
# Tries the built packages as a user would, on this machine, and leaves it as it was:
#
#   scripts/try-packages.sh            (as root; after scripts/build-packages.sh)
#
# 1. apt install ./build/packages/mosaikor_VERSION_ARCH.deb and mosaikor-cli's, with the
#    dependencies resolved from the archive;
# 2. runs the installed mosaikor-cli on samples/ (PostScript and PDF), checks --version, the
#    manual pages (man -w, English and German), the bash completion as bash-completion loads
#    it, the desktop entry and the AppStream data where they were installed;
# 3. starts the installed mosaikor once under Xvfb and ends it with its "Ende" button;
# 4. apt purge of both packages and of every package the install pulled in, then checks that
#    no file the packages held is left (dpkg -L before) and that the file system lists the
#    same as before the install.
# Refuses to run when either package is installed already, so that it never removes an
# installation of the machine's own.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/build/packages"
cd "$here"

fail() { echo "try-packages: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "nur als root (installiert Pakete)"

version=$(dpkg-parsechangelog -l debian/changelog -S Version)
arch=$(dpkg --print-architecture)
debs=("$out/mosaikor_${version}_${arch}.deb" "$out/mosaikor-cli_${version}_${arch}.deb"
  "$out/mosaikor-render_${version}_${arch}.deb")
for deb in "${debs[@]}"; do
  [ -f "$deb" ] || fail "$deb fehlt (erst scripts/build-packages.sh)"
done
# Whether dpkg knows PACKAGE in any state but "not installed".
known() { dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null | grep -qv '^not-installed$'; }
for package in mosaikor mosaikor-cli mosaikor-render; do
  if known "$package"; then
    fail "$package ist schon installiert; dieser Lauf entfernt nur, was er selbst installiert"
  fi
done

work=$(mktemp -d)
apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@"
}
installed_packages() { dpkg-query -W -f='${db:Status-Status} ${Package}\n' | awk '$1 == "installed" { print $2 }' | sort; }
# Every path below the folders that packages install into, but for the package system's
# own books and caches, which an install and a purge rewrite.
list_files() {
  find /usr /etc /opt /var/lib -xdev \
    \( -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/lib/ucf \) -prune \
    -o -print 2>/dev/null | sort
}

installed_packages >"$work/packages-before"
list_files >"$work/files-before"

purged=false
purge() {
  $purged && return 0
  purged=true
  installed_packages >"$work/packages-after"
  mapfile -t added < <(comm -13 "$work/packages-before" "$work/packages-after")
  if [ ${#added[@]} -gt 0 ]; then
    echo "Entferne: ${added[*]}"
    apt_get purge "${added[@]}" >/dev/null
  fi
}
cleanup() {
  purge || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "Installiere: ${debs[*]##*/}"
apt_get install "${debs[@]}" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt install misslang"; }
dpkg -L mosaikor mosaikor-cli mosaikor-render | sort -u >"$work/package-files"

# The command line, from the installed path.
[ "$(command -v mosaikor-cli)" = /usr/bin/mosaikor-cli ] || fail "mosaikor-cli ist nicht /usr/bin/mosaikor-cli"
[ "$(/usr/bin/mosaikor-cli --version)" = "mosaikor-cli $version" ] || fail "mosaikor-cli --version zeigt nicht $version"
/usr/bin/mosaikor-cli --quiet --directory "$here/samples" --columns 3 --output "$work/sheet.ps" '*.eps' \
  || fail "mosaikor-cli auf samples/ endete mit $?"
head -c 10 "$work/sheet.ps" | grep -q '^%!PS-Adobe' || fail "sheet.ps ist kein PostScript"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage "$work/sheet.ps" || fail "Ghostscript lehnt sheet.ps ab"
/usr/bin/mosaikor-cli --quiet --directory "$here/samples" --output "$work/sheet.pdf" '*.eps' \
  || fail "mosaikor-cli nach PDF endete mit $?"
head -c 5 "$work/sheet.pdf" | grep -q '^%PDF-' || fail "sheet.pdf ist kein PDF"
# A PDF of several Ghostscript processes (one file a page), merged by the installed module.
[ -f /usr/lib/mosaikor/mosaikor-pdfmerge.so ] || fail "/usr/lib/mosaikor/mosaikor-pdfmerge.so fehlt"
/usr/bin/mosaikor-cli --quiet --directory "$here/samples" --columns 1 --jobs 3 --output "$work/merged.pdf" '*.eps' \
  || fail "mosaikor-cli nach PDF mit drei Prozessen endete mit $?"
head -c 5 "$work/merged.pdf" | grep -q '^%PDF-' || fail "merged.pdf ist kein PDF"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage "$work/merged.pdf" || fail "Ghostscript lehnt merged.pdf ab"
# That PDF as a cell of the next sheet: the installed renderer beside the program draws it,
# into a cache of the run's own.
[ -x /usr/bin/mosaikor-render ] || fail "/usr/bin/mosaikor-render fehlt"
XDG_CACHE_HOME="$work/cache" /usr/bin/mosaikor-cli --quiet --directory "$work" --output "$work/drawings.ps" 'sheet.pdf' \
  || fail "mosaikor-cli auf sheet.pdf endete mit $?"
grep -q '^%%BeginDocument: (sheet.pdf)' "$work/drawings.ps" || fail "drawings.ps hat keine Zelle für sheet.pdf"
[ -n "$(ls -A "$work/cache/mosaikor")" ] || fail "der Zwischenspeicher blieb leer"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage "$work/drawings.ps" || fail "Ghostscript lehnt drawings.ps ab"
[ "$(LC_ALL=C man -w mosaikor-render)" = /usr/share/man/man1/mosaikor-render.1.gz ] || fail "man -w mosaikor-render"

# The manual pages where man looks, in both languages.
[ "$(LC_ALL=C man -w mosaikor-cli)" = /usr/share/man/man1/mosaikor-cli.1.gz ] || fail "man -w mosaikor-cli"
[ "$(LC_ALL=C man -w mosaikor)" = /usr/share/man/man1/mosaikor.1.gz ] || fail "man -w mosaikor"
[ "$(LC_ALL=C man -L de -w mosaikor-cli)" = /usr/share/man/de/man1/mosaikor-cli.1.gz ] || fail "man -L de -w mosaikor-cli"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings mosaikor-cli 2>"$work/man.err" >/dev/null
[ ! -s "$work/man.err" ] || { cat "$work/man.err" >&2; fail "man warnt zu mosaikor-cli(1)"; }

# The bash completion as bash-completion finds it for the command's name.
completion=$(bash --norc --noprofile -c \
  'source /usr/share/bash-completion/bash_completion && __load_completion mosaikor-cli && complete -p mosaikor-cli')
[ "$completion" = "complete -F _mosaikor_cli mosaikor-cli" ] || fail "bash-Vervollständigung: $completion"

# The desktop entry and the AppStream data where desktops and software centres look.
desktop-file-validate /usr/share/applications/de.mosaikor.mosaikor.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic /usr/share/metainfo/de.mosaikor.mosaikor.metainfo.xml >/dev/null \
  || fail "appstreamcli validate"

# The window program once under Xvfb, ended with "Ende" as a user ends it; that writes its
# settings file into the private home.
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cat >"$work/window.sh" <<'WINDOW'
set -u
mosaikor & pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Mosaikor$' | head -n 1)
if [ -z "$window" ]; then kill "$pid"; wait "$pid"; exit 10; fi
# The middle of "Ende" (230,250 111x31 in the window).
xdotool mousemove --window "$window" 285 265 click 1
wait "$pid"
WINDOW
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime" \
  QT_QPA_PLATFORM=xcb timeout 120 xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" bash "$work/window.sh" \
  || fail "mosaikor unter Xvfb endete mit $?"
[ -f "$work/home/.config/mosaikor.ini" ] || fail "mosaikor schrieb beim Ende keine Einstellungsdatei"

# Away again, and nothing left behind.
purge
for package in mosaikor mosaikor-cli mosaikor-render; do
  if known "$package"; then fail "$package ist nach apt purge noch da"; fi
done
left=()
while IFS= read -r path; do
  [ "$path" = /. ] && continue
  [ -e "$path" ] || [ -L "$path" ] || continue
  # Folders that were there before (/usr, /usr/share/man, ...) stay; anything else is left over.
  if [ -d "$path" ] && grep -qxF -- "$path" "$work/files-before"; then continue; fi
  left+=("$path")
done <"$work/package-files"
[ ${#left[@]} -eq 0 ] || fail "nach apt purge noch da: ${left[*]}"
list_files >"$work/files-after"
# A difference that another package owns comes from an install beside this run, not from ours.
unexplained=()
while IFS= read -r path; do
  dpkg -S "$path" >/dev/null 2>&1 || unexplained+=("$path")
done < <(comm -3 "$work/files-before" "$work/files-after" | sed 's/^\t//')
[ ${#unexplained[@]} -eq 0 ] || fail "das Dateisystem listet nach dem Entfernen anders: ${unexplained[*]}"
echo "Installiert, benutzt und restlos entfernt: mosaikor $version, mosaikor-cli $version, mosaikor-render $version"
