#!/usr/bin/env bash
# Quality gates, run at the end of scripts/test.sh (or alone, from any folder):
#   asan  the whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan),
#         but the tests labelled "once" (servers in processes of their own: run once, by scripts/test.sh);
#   tsan  the tests labelled "threads" built with ThreadSanitizer (build-tsan);
#   fuzz  every fuzz target, built with clang and libFuzzer (build-fuzz), for FUZZ_SECONDS each;
#   soak  a soak of the real game in a window for SOAK_SECONDS of random play.
# Fails on any test failure, sanitizer report, fuzzer finding or soak fault.
#
#   bash scripts/quality.sh [asan] [tsan] [fuzz] [soak]     (default: all four)
#
# With all four, the ThreadSanitizer and fuzz builds compile at low priority
# while the sanitizer suite runs. These are short runs, a check on every
# change; the long ones are a benchmark (bench/fuzz_and_soak.sh).
# Environment: FUZZ_SECONDS (default 20), SOAK_SECONDS (default 45), OSTREL_EXE
# (the game for the soak; default build/ostrel when it exists, else one built in build-qa).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
FUZZ_SECONDS="${FUZZ_SECONDS:-20}"
SOAK_SECONDS="${SOAK_SECONDS:-45}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
step() { printf '\n==== quality: %s (%s)\n' "$1" "$(date +%T)"; }
steps=("$@")
if ((${#steps[@]} == 0)); then steps=(asan tsan fuzz soak); fi
wants() { [[ " ${steps[*]} " == *" $1 "* ]]; }

# Leaks: only system libraries are suppressed (tests/lsan.supp). The game itself
# keeps its long-lived objects until the process ends and releases nothing at
# exit, so its own runs (window tests through the real executable) check leaks
# through the soak's memory figures instead of at exit.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"

build_tsan() {
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_THREAD_SANITIZE=ON -DOSTREL_BENCH=OFF >/dev/null
  cmake --build build-tsan -j"$jobs" --target level_test gif_worker_test board_verifier_test res_link
}
build_fuzz() {
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_FUZZ=ON \
    -DOSTREL_TESTS=OFF -DOSTREL_BENCH=OFF >/dev/null
  cmake --build build-fuzz -j"$jobs" --target fuzz_all
}

side=
trap '[[ -n "$side" ]] && kill -- -"$side" 2>/dev/null || true' EXIT
if wants asan; then
  step "sanitizer build (build-asan)"
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_SANITIZE=ON -DOSTREL_BENCH=OFF >/dev/null
  cmake --build build-asan -j"$jobs"

  if wants tsan || wants fuzz; then
    mkdir -p build-logs
    set -m  # a process group of its own, stopped with this script
    (  # a failure here shows again, with its errors, when the step builds in the foreground
      renice -n 15 "$BASHPID" >/dev/null || true
      if wants tsan; then build_tsan >build-logs/tsan.log 2>&1 || true; fi
      if wants fuzz; then build_fuzz >build-logs/fuzz.log 2>&1 || true; fi
    ) &
    side=$!
    set +m
  fi

  step "test suite under the sanitizers"
  bash scripts/with-xvfb.sh ctest --test-dir build-asan --output-on-failure -j2 --timeout 600 -LE "e2e|bad_input|install|autopilot_window|once"
  ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" \
    bash scripts/with-xvfb.sh ctest --test-dir build-asan --output-on-failure --timeout 900 -L "e2e|bad_input|install|autopilot_window"
  if [[ -n "$side" ]]; then
    step "thread sanitizer and fuzz builds (the rest)"
    wait "$side" || true
    side=
  fi
fi

if wants tsan; then
  step "thread sanitizer (build-tsan): the tests labelled threads"
  build_tsan  # nothing left to do when it was built beside the sanitizer suite
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    bash scripts/with-xvfb.sh ctest --test-dir build-tsan --output-on-failure -L threads
fi

if wants fuzz; then
  step "fuzz targets (build-fuzz, ${FUZZ_SECONDS} s each)"
  build_fuzz  # nothing left to do when it was built beside the sanitizer suite
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  failed=()
  for target in section settings font gif playback submission mp3; do
    mkdir -p "$work/$target"
    log="$work/$target.log"
    # Seeds and past findings go in read-only; what the run adds stays in $work.
    # The settings target changes its working directory, so every path is absolute.
    if ! ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=1" "$root/build-fuzz/fuzz_$target" \
        -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
        -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$work/$target-" \
        "$work/$target" "$root/tests/fuzz/corpus/$target" "$root/tests/fuzz/regressions/$target" >"$log" 2>&1; then
      failed+=("$target")
      echo "fuzz_$target FOUND A FAULT:"
      grep -v '^#' "$log" | tail -60
      for artifact in "$work/$target"-*; do
        [[ -e "$artifact" ]] && echo "input: $artifact ($(od -An -c "$artifact" | head -c 400))"
      done
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    echo "fuzz_$target: ${runs:-?} runs in ${FUZZ_SECONDS} s (${rate:-?}/s)"
  done
  if ((${#failed[@]})); then
    echo "quality: fuzzing found faults in: ${failed[*]} (keep the input under tests/fuzz/regressions/<target>/)"
    exit 1
  fi
fi

if wants soak; then
  step "soak (${SOAK_SECONDS} s of random play)"
  exe="${OSTREL_EXE:-}"
  if [[ -z "$exe" ]]; then
    if [[ -x build/ostrel ]]; then
      exe=build/ostrel
    else
      cmake -S . -B build-qa -DCMAKE_BUILD_TYPE=Release >/dev/null
      cmake --build build-qa -j"$jobs" --target ostrel res_link
      exe=build-qa/ostrel
    fi
  fi
  # The soak measures the game's own memory: no sanitizer, and a build of today's sources.
  env -u ASAN_OPTIONS -u UBSAN_OPTIONS -u LSAN_OPTIONS \
    bash scripts/with-xvfb.sh /usr/bin/python3 tests/soak/soak.py --exe "$exe" --seconds "$SOAK_SECONDS"
fi

step "quality gates passed: ${steps[*]}"
