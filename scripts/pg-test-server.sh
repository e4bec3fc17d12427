#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests: `start <folder>` makes a fresh cluster and starts it,
# `stop <folder>` stops it and removes it. The server listens on a Unix socket only (no TCP), trusts every local
# login and runs with durability off, so it is for tests alone. <folder> receives `conninfo` (what libpq needs to
# reach the server as its superuser) and `cluster` (where the cluster lives). Run as root, the server runs as
# nobody: the server refuses to run as root.
set -euo pipefail

action="${1:-}"
state="${2:-}"
if [ -z "$action" ] || [ -z "$state" ]; then
    echo "usage: $0 start|stop <folder>" >&2
    exit 64
fi

bin="${DOSSARO_PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}"
if [ ! -x "$bin/pg_ctl" ]; then
    echo "no PostgreSQL server binaries found (scripts/deps.sh installs them)" >&2
    exit 1
fi

asServer=()
if [ "$(id -u)" -eq 0 ]; then
    asServer=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi

stopCluster() {
    local cluster
    cluster="$(cat "$state/cluster" 2>/dev/null || true)"
    # Only a folder this script made is removed.
    case "$cluster" in
    /tmp/dossaro-pg.*) ;;
    *) cluster="" ;;
    esac
    if [ -n "$cluster" ] && [ -d "$cluster" ]; then
        if [ -f "$cluster/data/postmaster.pid" ]; then
            "${asServer[@]}" "$bin/pg_ctl" stop -D "$cluster/data" -m immediate -w -t 30 >/dev/null 2>&1 || true
        fi
        rm -rf -- "$cluster"
    fi
    rm -f -- "$state/cluster" "$state/conninfo"
}

case "$action" in
start)
    mkdir -p "$state"
    # A server left by an aborted earlier run goes first.
    stopCluster
    cluster="$(mktemp -d /tmp/dossaro-pg.XXXXXXXX)"
    echo "$cluster" >"$state/cluster"
    mkdir -m 0700 "$cluster/data" "$cluster/socket"
    if [ "$(id -u)" -eq 0 ]; then
        chown -R nobody:nogroup "$cluster"
    fi
    chmod 0711 "$cluster"
    if ! "${asServer[@]}" "$bin/initdb" -D "$cluster/data" -U dossaro_test --auth=trust --encoding=UTF8 \
        --locale=C.UTF-8 --no-sync --no-instructions >"$cluster/initdb.log" 2>&1; then
        cat "$cluster/initdb.log" >&2
        exit 1
    fi
    chmod 0711 "$cluster/socket"
    options="-c listen_addresses='' -c unix_socket_directories='$cluster/socket' -c unix_socket_permissions=0777"
    options+=" -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=40"
    options+=" -c shared_buffers=16MB -c log_min_messages=warning"
    if ! "${asServer[@]}" "$bin/pg_ctl" start -D "$cluster/data" -l "$cluster/server.log" -o "$options" -w -t 60 \
        >/dev/null; then
        cat "$cluster/server.log" >&2
        exit 1
    fi
    echo "host=$cluster/socket user=dossaro_test dbname=postgres" >"$state/conninfo"
    echo "test server running: $(cat "$state/conninfo")"
    ;;
stop)
    stopCluster
    rmdir -- "$state" 2>/dev/null || true
    ;;
*)
    echo "usage: $0 start|stop <folder>" >&2
    exit 64
    ;;
esac
