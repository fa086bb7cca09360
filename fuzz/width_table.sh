# Sourced by the fuzz scripts that compile the engine from its own sources:
# its width table is generated when the program is built (platform/vt/widthgen),
# so these scripts generate it too, into OUT/width_table.cpp, and compile it
# with the engine. It is made again when the generator's sources change.
fuzz_width_table() {  # compiler out-folder
  local cxx=$1 out=$2
  local table="$out/width_table.cpp"
  if [ -f "$table" ] && [ "$table" -nt platform/vt/widthgen/rules.cpp ] && [ "$table" -nt platform/vt/widthgen/main.cpp ] &&
    [ "$table" -nt platform/vt/width_table.h ]; then
    return 0
  fi
  # shellcheck disable=SC2046 # pkg-config's words are separate arguments
  "$cxx" -std=c++2b -D__cpp_concepts=202002L -Wno-macro-redefined -O1 -Iplatform \
    platform/vt/widthgen/main.cpp platform/vt/widthgen/rules.cpp $(pkg-config --cflags --libs icu-uc) -o "$out/widthgen"
  "$out/widthgen" "$table"
}
