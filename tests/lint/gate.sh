#!/usr/bin/env bash
# One gate per language over every source file of a tree: its shell scripts (by extension or
# first line, extensionless ones included) through shellcheck, its Python through flake8
# (pyflakes' faults and pycodestyle's style) and isort (the order of its imports), both in
# setup.cfg's style, its C++ through clang-format-22 in .clang-format's layout. Prints each finding
# and the files it checked; exits 1 when any file fails, 2 when it cannot run.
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

# Each gate's tools, one command line each; every tool runs over every file, so that one run shows
# every finding. flake8 and isort read the tree's setup.cfg from the folder they run in, ROOT.
tools=()
case $gate in
    # Sourced files are followed from the folder of the script that sources them.
    shell) tools=("shellcheck --external-sources --source-path=SCRIPTDIR") ;;
    python) tools=("flake8" "isort --check-only --diff") ;;
    cpp) tools=("clang-format-22 --dry-run -Werror") ;;
esac
status=0 names=
for line in "${tools[@]}"; do
    read -ra tool <<<"$line"
    command -v "${tool[0]}" >/dev/null 2>&1 || { echo "gate.sh: ${tool[0]} is not installed (script/bootstrap installs it)" >&2; exit 2; }
    "${tool[@]}" "${files[@]}" || status=1
    names=${names:+$names, }${tool[0]}
done
echo "$gate: $names over ${#files[@]} files: $([ "$status" -eq 0 ] && echo clean || echo "findings above")"
[ "$status" -eq 0 ] || exit 1
