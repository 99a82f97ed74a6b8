# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that run against the sample service.

# start_sample_service PROGRAM LOG [ARGS...]: starts the sample service PROGRAM with ARGS on a
# free port of 127.0.0.1, its output in LOG, and sets `service` (its process) and `host` (its
# address, http://127.0.0.1:PORT) once it listens; else prints LOG and fails.
start_sample_service() {
    local program=$1 log=$2
    shift 2
    "$program" --port 0 "$@" >"$log" 2>&1 &
    service=$!
    host=
    # A generated blog of 100,000 articles takes a while.
    for _ in $(seq 600); do
        host=$(sed -nE 's/^listening on (http:[^ ]+)$/\1/p' "$log")
        [ -n "$host" ] && return 0
        kill -0 "$service" 2>/dev/null || break
        sleep 0.1
    done
    cat "$log" >&2
    echo "the sample service did not start" >&2
    return 1
}
