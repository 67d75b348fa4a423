#!/usr/bin/env bash
# More threads than the process has address space for: the engine, held to 1.5 GB of it, is asked for
# 256 threads (each helper reserves 16 MB of stack and state); it starts those it can and answers.
# Usage: tests/threads_beyond_memory.sh ENGINE
set -euo pipefail
engine=$1
out=$(mktemp)
# The engine and the writer that keeps its input open run in a process group of their own, ended at exit.
setsid bash -c '
    ulimit -v 1500000
    {
        printf "setoption name Threads value 256\nposition startpos\ngo depth 10\n"
        sleep 60 # the input stays open while the engine searches
    } | timeout 60 "$0" >"$1"' "$engine" "$out" &
pid=$!
trap 'kill -- -$pid 2>/dev/null || true; rm -f "$out"' EXIT
for ((i = 0; i < 600; ++i)); do
    if answer=$(grep -m 1 '^bestmove ' "$out"); then
        if [[ $answer =~ ^bestmove\ [a-h][1-8][a-h][1-8] ]]; then
            echo "answered: $answer"
            exit 0
        fi
        break
    fi
    sleep 0.1
done
echo "no legal answer at 256 threads in 1.5 GB of address space: ${answer:-nothing}" >&2
exit 1
