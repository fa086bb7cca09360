#!/usr/bin/env bash
# nuvodiff against git on real file pairs: the text files changed by the newest
# commits of this repository's own history, before and after, up to PAIRS of
# them (a pair git takes for binary has no line script). The kit's line script
# must never be longer than `git diff --no-index --minimal` finds; how many
# pairs print byte for byte what git prints is reported.
#   nuvodiff_vs_git.sh NUVODIFF SOURCE_DIR [PAIRS]   (default 500; exit 77: no history to read)
set -euo pipefail
nuvodiff=$1
src=$2
most=${3:-500}
git -C "$src" rev-parse --verify -q HEAD~1 >/dev/null 2>&1 || { echo "nuvodiff_vs_git: no history in $src"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# git as git ships: no user or system configuration.
export HOME=$work XDG_CONFIG_HOME=$work GIT_CONFIG_NOSYSTEM=1

pairs=0 same=0 longer=0
while read -r commit; do
  git -C "$src" rev-parse -q --verify "$commit~1" >/dev/null || continue
  while IFS= read -r -d '' file; do
    git -C "$src" show "$commit~1:$file" > "$work/old" 2>/dev/null || continue
    git -C "$src" show "$commit:$file" > "$work/new" 2>/dev/null || continue
    # A pair git takes for binary (an image) has no line script to compare.
    if (cd "$work" && git diff --no-index --numstat old new || true) | grep -q '^-'; then continue; fi
    [ "$pairs" -ge "$most" ] && break 2
    pairs=$((pairs + 1))
    "$nuvodiff" "$work/old" "$work/new" | tail -n +3 > "$work/ours" || true
    # git's hunk headers carry a section heading after the second "@@"; nuvodiff's do not.
    (cd "$work" && git diff --no-index --minimal old new || true) |
      sed -n '/^@@/,$p' | sed 's/^\(@@ [^@]* @@\).*/\1/' > "$work/theirs"
    if cmp -s "$work/ours" "$work/theirs"; then same=$((same + 1)); continue; fi
    ours=$(grep -c '^[-+]' "$work/ours" || true)
    theirs=$(grep -c '^[-+]' "$work/theirs" || true)
    if [ "$ours" -gt "$theirs" ]; then
      longer=$((longer + 1))
      echo "nuvodiff_vs_git: $commit $file: $ours changed lines where git finds $theirs"
    fi
  done < <(git -C "$src" diff-tree -z --no-commit-id -r --diff-filter=M --name-only "$commit")
done < <(git -C "$src" log --format=%H)

echo "nuvodiff_vs_git: $pairs pairs, $same printed as git prints them, $longer with a longer script"
[ "$longer" -eq 0 ]
