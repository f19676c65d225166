#!/usr/bin/env bash
# assets/render.sh, run afresh, makes every picture and icon the program carries byte for
# byte as committed: the files come from their drawings and nothing else.
# Usage: render_check.sh <assets directory> <scratch directory>
set -euo pipefail
assets=$1 scratch=$2
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$scratch"
bash "$assets/render.sh" "$scratch" >/dev/null
made=$(cd "$scratch" && ls)
committed=$(cd "$assets" && ls -- *.jpg *.png *.ico)
[[ $made == "$committed" ]] || fail "render.sh makes $(echo $made), the repository has $(echo $committed)"
for file in $made; do
  cmp -s "$scratch/$file" "$assets/$file" || fail "$file differs from what render.sh makes"
done
echo "render: $(wc -w <<<"$made") files, each as render.sh makes it"
