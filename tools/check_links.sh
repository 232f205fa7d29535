#!/usr/bin/env bash
# Checks the relative links of the documentation: every link [text](target) in README.md and
# docs/*.md must name a file or folder that exists, and a link with an anchor (file.md#heading or
# #heading) a heading of that file. Web and mail links are not followed (no network); links inside
# code (indented or fenced blocks, `spans`) are not links.
#
#   tools/check_links.sh [ROOT]      (default: the project folder)
#
# Prints one line per broken link (file:line: target: why) and exits 1 if there is any, else 0.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
[[ -d $root ]] || { echo "check_links: $root is not a folder" >&2; exit 2; }

# links FILE: "line<TAB>target" for every inline link outside code
links() {
    awk '
        /^[ \t]*(```|~~~)/ { fenced = !fenced; next }
        fenced { next }
        /^(    |\t)/ { next }
        {
            line = $0
            gsub(/`[^`]*`/, "", line)
            while (match(line, /\]\([^) \t]+( "[^"]*")?\)/)) {
                target = substr(line, RSTART + 2, RLENGTH - 3)
                sub(/ ".*$/, "", target)
                print FNR "\t" target
                line = substr(line, RSTART + RLENGTH)
            }
        }' "$1"
}

# anchors FILE: the anchor of every heading, as the common renderers make them: lower case,
# punctuation dropped, blanks to hyphens
anchors() {
    awk '
        /^[ \t]*(```|~~~)/ { fenced = !fenced; next }
        !fenced && /^#+[ \t]/ {
            h = $0
            sub(/^#+[ \t]+/, "", h); sub(/[ \t]+#*[ \t]*$/, "", h)
            h = tolower(h)
            gsub(/[^a-z0-9 _-]/, "", h)
            gsub(/ /, "-", h)
            print h
        }' "$1"
}

files=("$root/README.md")
for f in "$root"/docs/*.md; do [[ -f $f ]] && files+=("$f"); done

broken=0
checked=0
for file in "${files[@]}"; do
    [[ -f $file ]] || continue
    dir=$(dirname "$file")
    shown=${file#"$root"/}
    while IFS=$'\t' read -r line target; do
        case $target in
            http://* | https://* | mailto:* | ftp://*) continue ;;
        esac
        checked=$((checked + 1))
        path=${target%%#*}
        anchor=""
        [[ $target == *"#"* ]] && anchor=${target#*#}
        if [[ -z $path ]]; then
            resolved=$file
        elif [[ $path == /* ]]; then
            echo "$shown:$line: $target: an absolute path, not a relative link"
            broken=$((broken + 1))
            continue
        else
            resolved=$dir/$path
        fi
        if [[ ! -e $resolved ]]; then
            echo "$shown:$line: $target: no such file"
            broken=$((broken + 1))
            continue
        fi
        if [[ -n $anchor ]]; then
            if [[ ! -f $resolved ]] || ! anchors "$resolved" | grep -qxF -- "$anchor"; then
                echo "$shown:$line: $target: no heading with the anchor #$anchor"
                broken=$((broken + 1))
            fi
        fi
    done < <(links "$file")
done

if ((broken > 0)); then
    echo "check_links: $broken broken link(s) of $checked"
    exit 1
fi
echo "check_links: all $checked relative links resolve"
exit 0
