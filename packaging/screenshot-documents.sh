# Sourced by the screenshot scripts: the list they show lives where an operator keeps one, in a
# user's documents folder, never in the build tree or a temporary folder. As root the scripts
# run in a mount namespace of their own with an empty /home, where /home/shop/Documents holds
# it; otherwise the user's own Documents folder does, for as long as the script runs.
# Sets $documents and $list (the example list, copied there as price-list.txt).
if [ "$(id -u)" = 0 ] && [ -z "${QUORVANE_PRIVATE_HOME:-}" ] && [[ "$PWD/" != /home/* ]] &&
  command -v unshare >/dev/null; then
  exec env QUORVANE_PRIVATE_HOME=1 unshare --mount --propagation private "$script" "$@"
fi
if [ -n "${QUORVANE_PRIVATE_HOME:-}" ]; then
  mount -t tmpfs tmpfs /home
  documents=/home/shop/Documents
else
  documents=$HOME/Documents
fi
mkdir -p "$documents"
list=$documents/price-list.txt
[ -e "$list" ] && { echo "$list is there already: not overwriting it" >&2; exit 1; }
cp examples/barcodes.txt "$list"
