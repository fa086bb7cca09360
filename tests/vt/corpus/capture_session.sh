#!/usr/bin/env bash
# Captures a real program's output for the corpus: runs COMMAND under
# script(1) in a tmux pane of the given size (so the program sees that size),
# types each KEYS argument with a short pause (tmux send-keys syntax;
# "sleep:N" waits N seconds), and writes the program's bytes to OUT, without
# script's header line.
#
#   tests/vt/corpus/capture_session.sh OUT COLSxLINES 'COMMAND' KEYS...
#   e.g. capture_session.sh real_less.80x24.screen.vt 80x24 'less -R notes.txt' Space 'j j' G
set -euo pipefail
out=$1 size=$2 cmd=$3
shift 3
cols=${size%x*} lines=${size#*x}
sock=nuvo-capture-$$
raw=$(mktemp)
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -f "$raw"' EXIT
env -u TMUX tmux -L "$sock" -f /dev/null new-session -d -x "$cols" -y "$lines" \
  "env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 script -q -f -O $raw -c '$cmd'"
env -u TMUX tmux -L "$sock" set -g status off
sleep 1
for k in "$@"; do
  if [[ $k == sleep:* ]]; then sleep "${k#sleep:}"; continue; fi
  # shellcheck disable=SC2086  # a KEYS argument is several keys
  env -u TMUX tmux -L "$sock" send-keys $k
  sleep 0.4
done
sleep 1
env -u TMUX tmux -L "$sock" kill-server 2>/dev/null || true
sleep 0.5
tail -n +2 "$raw" > "$out"
