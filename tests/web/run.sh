#!/usr/bin/env bash
# Runs one of the web player's npm scripts (check, test, e2e) for CTest.
# Without Node or its tools installed the test is skipped (exit 77) and says
# how to get them.
set -euo pipefail
web=$1 script=$2
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "SKIPPED: node and npm are missing; bash tools/install-deps installs them"
  exit 77
fi
if [[ ! -d $web/node_modules ]]; then
  echo "SKIPPED: $web/node_modules is missing; bash tools/install-deps (or npm ci --prefix web) installs it"
  exit 77
fi
exec npm --prefix "$web" run --silent "$script"
