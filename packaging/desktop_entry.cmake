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

# A string value's own escape: every \ doubles (the control characters that
# would need one more are refused above).
function(desktop_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Exec is a command line: an argument with a character outside the plain ones
# is quoted, with ", `, $ and \ escaped inside the quotes; % (which starts a
# field code) doubles. The value's own escape of \ comes last.
function(exec_argument out arg)
  if(arg MATCHES "[^A-Za-z0-9/._+-]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" arg "${arg}")
    set(arg "\"${arg}\"")
  endif()
  string(REPLACE "%" "%%" arg "${arg}")
  set(${out} "${arg}" PARENT_SCOPE)
endfunction()

exec_argument(exec "${program}")
# GIO looks for the program named first in Exec before it turns %% back into
# %, so it would not find one whose path holds a % and would refuse the whole
# entry. Such a path goes in as the argument of a shell that only runs it: the
# shell reads it as $0, as data.
if(program MATCHES "%")
  exec_argument(run "exec \"$0\"")
  set(exec "sh -c ${run} ${exec}")
endif()
desktop_string(exec "${exec}")
# TryExec is a plain path, and Icon a name or a path: only the value's own escape.
desktop_string(try_exec "${program}")
desktop_string(icon "${NUVO_ENTRY_ICON}")

set(NUVO_ENTRY_EXEC "${exec}")
set(NUVO_ENTRY_TRY_EXEC "${try_exec}")
set(NUVO_ENTRY_ICON "${icon}")
configure_file("${NUVO_ENTRY_TEMPLATE}" "${NUVO_ENTRY_OUT}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${NUVO_ENTRY_DATADIR}/applications" TYPE FILE
     FILES "${NUVO_ENTRY_OUT}")
