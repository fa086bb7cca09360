# Runs at install time, when CMAKE_INSTALL_PREFIX is the prefix the install was
# given (`cmake --install BUILD --prefix PREFIX` overrides the configured one),
# so the entry starts the program where it was put. The file is installed with
# file(INSTALL), which honours DESTDIR and lists it in install_manifest.txt.
#
# Expects NUVO_ENTRY_TEMPLATE, NUVO_ENTRY_OUT (named as the entry is installed),
# NUVO_ENTRY_BINDIR, NUVO_ENTRY_DATADIR, NUVO_ENTRY_ICON and NUVO_ENTRY_WM_CLASS.
set(program "${CMAKE_INSTALL_PREFIX}/${NUVO_ENTRY_BINDIR}/nuvoterminal")
if(NOT IS_ABSOLUTE "${program}")
  message(FATAL_ERROR "desktop entry: the install prefix \"${CMAKE_INSTALL_PREFIX}\" is not an absolute path")
endif()
string(ASCII 127 del)
if(program MATCHES "[\n\r\t]" OR program MATCHES "${del}")
  message(FATAL_ERROR "desktop entry: the program's path holds a control character: ${program}")
endif()

# Exec is a command line: a path with a character outside the plain ones is
# quoted, with ", `, $ and \ escaped inside the quotes. The value's own escapes
# come after: every \ doubles, and % (which starts a field code) doubles too.
set(exec "${program}")
if(exec MATCHES "[^A-Za-z0-9/._+-]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
# TryExec is a plain path: only the value's own escape of \.
string(REPLACE "\\" "\\\\" try_exec "${program}")

set(NUVO_ENTRY_EXEC "${exec}")
set(NUVO_ENTRY_TRY_EXEC "${try_exec}")
configure_file("${NUVO_ENTRY_TEMPLATE}" "${NUVO_ENTRY_OUT}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${NUVO_ENTRY_DATADIR}/applications" TYPE FILE
     FILES "${NUVO_ENTRY_OUT}")
