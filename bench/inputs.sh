# Inputs shared by the comparison scripts, each made once and kept; sourced,
# not run. Messages go to standard error, the path to standard output.

# The C++ input of the lexer comparisons: the system's C++ headers cut to
# 10 MB of whole lines (made by zand_bench_lexer of the build).
lexer_input() {
  local build=$1
  local gen="$build/bench/zand_bench_lexer"
  # Bump the suffix when the generator in bench_lexer.cpp changes.
  local data="$build/bench-cache/lexer-1"
  local input="$data/input-10mb.cpp"
  if [ ! -s "$input" ]; then
    [ -x "$gen" ] || { echo "no $gen (build the benchmarks first)" >&2; return 1; }
    mkdir -p "$data"
    "$gen" --write-cpp="$data/full.cpp" >&2
    head -c 10000000 "$data/full.cpp" | sed '$d' >"$input"
    rm -f "$data/full.cpp"
  fi
  echo "$input"
}

# The 1 GiB file of more than 10,000,000 lines of the large-document
# comparisons, kept in the user's cache folder (made by zand_bench_large_text).
large_text_file() {
  local build=$1
  local gen="$build/bench/zand_bench_large_text"
  local cache="${XDG_CACHE_HOME:-$HOME/.cache}/zand-bench"
  local file="$cache/large-1gib.txt"
  mkdir -p "$cache"
  if [ ! -f "$file" ]; then
    [ -x "$gen" ] || { echo "no $gen (build the benchmarks first)" >&2; return 1; }
    echo "generating $file (once)" >&2
    "$gen" --generate "$file" 1024 >&2
  fi
  echo "$file"
}
