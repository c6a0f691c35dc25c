#!/bin/sh
# A crash found by a fuzz target is reported with its function and line: a
# throwaway target with a planted fault, built as the fuzz targets are (the
# clang release of scripts/install-deps.sh that links them, with ASan and
# UBSan) and run on the input that trips it, must name the planted function
# and its file in its report. Without the release's llvm-symbolizer the
# report holds bare addresses.
# Usage: fuzz_symbolizer_test.sh <source folder>
SRC=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

versions=$(sed -n 's/^CLANG_VERSIONS="\([0-9 ]*\)".*/\1/p' "$SRC/scripts/install-deps.sh")
clang=""
for v in $versions; do
  command -v "clang++-$v" > /dev/null || continue
  clang="clang++-$v"
  break
done
if [ -z "$clang" ]; then
  echo "skipped: none of clang $versions is installed (make test installs one), so no fuzz target is built"
  exit 77
fi

cat > "$WORK/planted_crash.cpp" <<'EOF'
#include <cstddef>
#include <cstdint>

// Reads past the end of its input when the input starts with '!'.
__attribute__((noinline)) int PlantedCrashForTheSymbolizer(const uint8_t* data, size_t size) {
    if (size == 0 || data[0] != '!') return 0;
    const int* numbers = new int[2]{1, 2};
    const int past = numbers[size + 1];
    delete[] numbers;
    return past;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return PlantedCrashForTheSymbolizer(data, size) == 12345 ? 1 : 0;
}
EOF
"$clang" -fsanitize=fuzzer,address,undefined -O1 -gline-tables-only "$WORK/planted_crash.cpp" -o "$WORK/planted_crash" \
  > "$WORK/build.log" 2>&1 || { cat "$WORK/build.log"; echo "FAILED: $clang did not build the throwaway target"; exit 1; }
printf '!' > "$WORK/crash_input"
# The environment of scripts/fuzz-run.sh, which runs the real targets.
(cd "$WORK" && ASAN_OPTIONS=detect_leaks=0 ./planted_crash crash_input) > "$WORK/report.txt" 2>&1
failures=0
check() {
  if grep -q "$2" "$WORK/report.txt"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
check "the planted fault is reported" "ERROR: AddressSanitizer: heap-buffer-overflow"
check "the report names the planted function" "in PlantedCrashForTheSymbolizer"
check "the report names its file and line" "planted_crash.cpp:[0-9]"
if grep -q "symbolizer" "$WORK/report.txt"; then
  echo "FAILED: the report complains of its symbolizer"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || { echo "--- the report ($clang):"; cat "$WORK/report.txt"; }
echo "$((4 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
