#!/usr/bin/env bash
# The long runs of the quality gates, as a benchmark: every fuzz target for
# FUZZ_SECONDS (default 600) and the game's soak for SOAK_SECONDS (default 600),
# printing each target's runs and rate and the soak's memory over time.
# scripts/test.sh runs the same steps for seconds on every change; run this
# before a release, or after a change to a reader of outside data, and keep
# any finding under tests/fuzz/regressions/<target>/.
#
#   bash bench/fuzz_and_soak.sh [fuzz] [soak]      (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
export FUZZ_SECONDS="${FUZZ_SECONDS:-600}" SOAK_SECONDS="${SOAK_SECONDS:-600}"
if (($# == 0)); then set -- fuzz soak; fi
exec bash scripts/quality.sh "$@"
