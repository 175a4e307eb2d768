# How scripts/test.sh, scripts/demo.sh and scripts/fuzz.sh configure their
# build folders, so that each finds the same configuration in a folder they
# share and none makes another rebuild everything. Sourced, not run, after
# setting "root".
#   configure_plain_build DIR       gcc, warnings as errors
#   configure_sanitize_build DIR    clang with AddressSanitizer and
#                                   UndefinedBehaviorSanitizer: the suites and
#                                   the libFuzzer targets
# Both precompile the Qt headers once (cmake/VelmoraPrecompiledHeaders.cmake),
# the clang build only where no compiler cache serves it (below).

# ccache, when installed, keeps compiled objects in its own cache (by default
# ~/.cache/ccache), so a second run, a second clone or a clean build folder
# compiles only what changed. Paths under the checkout are hashed relative to
# it and the build folder is left out of the hash: another clone of the same
# sources hits the same entries. gcc's precompiled headers are cached too,
# which takes the sloppiness ccache's manual asks for. Clang's name the clone
# they were made in, so every file that used one missed the cache in every
# new clone (the whole sanitizer build, each CI run): with ccache, the clang
# build does without them. A cold build costs more that way, every later one
# far less.
compiler_launcher=()
clang_precompiled_headers=ON
if command -v ccache >/dev/null; then
  compiler_launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  clang_precompiled_headers=OFF
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
fi

configure_plain_build() {
  cmake -S "$root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMORA_WERROR=ON -DVELMORA_PCH=ON "${compiler_launcher[@]}" >/dev/null
}

configure_sanitize_build() {
  # A folder configured for another compiler (gcc, before the fuzz targets
  # moved here) is configured afresh: CMake cannot switch compilers in place.
  if [ -f "$1/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' "$1/CMakeCache.txt"; then
    rm -rf "$1/CMakeCache.txt" "$1/CMakeFiles"
  fi
  cmake -S "$root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DVELMORA_SANITIZE=ON -DVELMORA_WERROR=ON \
    -DVELMORA_PCH=$clang_precompiled_headers \
    "${compiler_launcher[@]}" >/dev/null
}
