#!/usr/bin/env bash
# Copies the bundled map types into a workspace without losing the user's work:
#   tools/sync-bundled.sh SOURCE TARGET MANIFEST
# A bundled file is copied where the workspace lacks it, or where the
# workspace's copy is still the one copied last time (its checksum is in
# MANIFEST); a file the user changed stays as it is, and so do the user's own
# types and presets. MANIFEST records the checksum of every file copied.
set -euo pipefail
source_dir=$1 target_dir=$2 manifest=$3

declare -A copied=()
if [ -f "$manifest" ]; then
  while IFS= read -r line; do
    copied["${line#*  }"]=${line%%  *}
  done <"$manifest"
fi

sum() { sha256sum <"$1" | cut -d' ' -f1; }

mkdir -p "$target_dir" "$(dirname "$manifest")"
new_manifest=$(mktemp "$manifest.XXXXXX")
trap 'rm -f "$new_manifest"' EXIT
kept=()
while IFS= read -r -d '' file; do
  rel=${file#"$source_dir"/}
  dest=$target_dir/$rel
  bundled=$(sum "$file")
  if [ -f "$dest" ]; then
    current=$(sum "$dest")
    if [ "$current" != "$bundled" ] && [ "${copied[$rel]:-}" != "$current" ]; then
      kept+=("$rel")  # changed by the user (or older than this script's manifest)
      [ -n "${copied[$rel]:-}" ] && printf '%s  %s\n' "${copied[$rel]}" "$rel" >>"$new_manifest"
      continue
    fi
  fi
  mkdir -p "$(dirname "$dest")"
  if [ ! -f "$dest" ] || [ "$(sum "$dest")" != "$bundled" ]; then
    cp "$file" "$dest.sync-tmp"
    mv -f "$dest.sync-tmp" "$dest"
  fi
  printf '%s  %s\n' "$bundled" "$rel" >>"$new_manifest"
done < <(find "$source_dir" -type f -print0 | sort -z)
mv -f "$new_manifest" "$manifest"
trap - EXIT
if [ ${#kept[@]} -gt 0 ]; then
  echo "Kept your changed files in $target_dir (the bundled versions differ): ${kept[*]}"
fi
