#!/usr/bin/env bash
# One gate per language over every source file of a tree: its shell scripts (by extension or
# first line, extensionless ones included) through shellcheck, its Python through pyflakes3, its
# C++ through clang-format-22 in .clang-format's layout. Prints each finding and the files it
# checked; exits 1 when any file fails, 2 when it cannot run.
# Usage: gate.sh shell|python|cpp ROOT
#
# The files are git's (tracked, and new ones not ignored) in a checkout, else every file under
# ROOT but build/ and dist/. The template's C++ is left out: its @NAME@ placeholders are not C++
# until vrk-new-plugin fills them in.
set -uo pipefail
gate=${1:-} root=${2:-}
{ [ -n "$gate" ] && [ -d "$root" ]; } || { echo "usage: gate.sh shell|python|cpp ROOT" >&2; exit 2; }
cd "$root" || exit 2

tree_files() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard
    else
        find . \( -path ./build -o -path ./dist -o -name .git \) -prune -o -type f -printf '%P\0'
    fi
}

first_line_names() { head -n 1 "$1" 2>/dev/null | grep -qE "^#!.*[/ ]($2)( |\$)"; }

is_gated() {
    local file=$1 name=${1##*/}
    [ -f "$file" ] || return 1
    case $gate in
        shell) case $name in *.sh) return 0 ;; *.*) return 1 ;; esac
               first_line_names "$file" 'bash|sh' ;;
        python) case $name in *.py) return 0 ;; *.*) return 1 ;; esac
                first_line_names "$file" 'python3?' ;;
        cpp) case $file in kit/template/*) return 1 ;; esac
             case $name in *.cpp | *.h) return 0 ;; esac
             return 1 ;;
        *) echo "gate.sh: no gate '$gate' (known: shell, python, cpp)" >&2; exit 2 ;;
    esac
}

files=()
while IFS= read -r -d '' file; do
    if is_gated "$file"; then files+=("$file"); fi
done < <(tree_files)
[ ${#files[@]} -gt 0 ] || { echo "gate.sh: no $gate files under $root" >&2; exit 2; }

case $gate in
    # Sourced files are followed from the folder of the script that sources them.
    shell) tool=(shellcheck --external-sources --source-path=SCRIPTDIR) ;;
    python) tool=(pyflakes3) ;;
    cpp) tool=(clang-format-22 --dry-run -Werror) ;;
esac
command -v "${tool[0]}" >/dev/null 2>&1 || { echo "gate.sh: ${tool[0]} is not installed (script/bootstrap installs it)" >&2; exit 2; }
"${tool[@]}" "${files[@]}"
status=$?
echo "$gate: ${tool[0]} over ${#files[@]} files: $([ "$status" -eq 0 ] && echo clean || echo "findings above")"
[ "$status" -eq 0 ] || exit 1
