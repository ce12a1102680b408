#!/usr/bin/env bash
# The print queue the printing tests print to: a CUPS queue that writes
# PDF files (cups-pdf).
#   print-queue.sh start   starts cupsd if none answers and adds the queue
#   print-queue.sh stop    removes what start added and stops the cupsd it
#                          started, and nothing else
# What start did is kept in build/print-queue.state for stop. A machine
# where this cannot be done still runs the tests: the queue's test skips.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
queue=PinafileTestPDF
state="$root/build/print-queue.state"
ppd=lsb/usr/cups-pdf/CUPS-PDF_opt.ppd

scheduler_answers() {
  lpstat -r 2>/dev/null | grep -q 'is running'
}

start() {
  if ! command -v cupsd >/dev/null || ! command -v lpadmin >/dev/null; then
    echo "print queue: CUPS is not installed, the real-queue test will skip"
    return 0
  fi
  mkdir -p "$(dirname "$state")"
  : >"$state"
  if ! scheduler_answers; then
    cupsd -f </dev/null >/dev/null 2>&1 &
    echo "cupsd_pid=$!" >>"$state"
    for _ in $(seq 50); do
      scheduler_answers && break
      sleep 0.2
    done
    if ! scheduler_answers; then
      echo "print queue: cupsd did not start, the real-queue test will skip"
      return 0
    fi
  fi
  if lpstat -p "$queue" >/dev/null 2>&1; then
    echo "print queue: $queue is there already"
    return 0
  fi
  # cups-pdf takes PostScript. The default converter (Ghostscript) turns the
  # fonts of Qt's PDF into glyphs whose text cannot be read back; Cairo's
  # keeps it, so the tests can read what was printed.
  if lpadmin -p "$queue" -E -v cups-pdf:/ -m "$ppd" -o pdftops-renderer-default=pdftocairo 2>/dev/null; then
    echo "queue_added=1" >>"$state"
    echo "print queue: added $queue"
  else
    echo "print queue: could not add $queue (needs root), the real-queue test will skip"
  fi
}

stop() {
  [ -f "$state" ] || return 0
  local cupsd_pid="" queue_added=""
  # shellcheck disable=SC1090
  . "$state"
  if [ -n "$queue_added" ]; then
    cancel -a "$queue" 2>/dev/null
    lpadmin -x "$queue" 2>/dev/null
  fi
  # Only the cupsd started above, and only while that process is cupsd.
  if [ -n "$cupsd_pid" ] && [ "$(cat "/proc/$cupsd_pid/comm" 2>/dev/null)" = cupsd ]; then
    kill "$cupsd_pid"
    for _ in $(seq 50); do
      [ -e "/proc/$cupsd_pid" ] || break
      sleep 0.2
    done
  fi
  rm -f "$state"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
