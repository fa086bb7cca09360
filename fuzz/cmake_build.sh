# Sourced by the fuzz scripts whose targets come from the CMake build (which
# also bundles the assets some targets need). Configures BUILD once with
# clang 16 (plain clang when there is none; 14 cannot compile libstdc++ 12's
# <variant> here), then builds TARGET.
fuzz_cmake_build() {  # build-folder target
  local build=$1 target=$2
  if [ ! -f "$build/build.ninja" ]; then
    CC=$(command -v clang-16 || command -v clang) CXX=$(command -v clang++-16 || command -v clang++) \
      cmake -S . -B "$build" -G Ninja -DNUVO_FUZZ=ON -DNUVO_TESTS=OFF -DNUVO_BENCH=OFF \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$build" --target "$target" -j "$(($(nproc) > 4 ? 4 : $(nproc)))"
}
