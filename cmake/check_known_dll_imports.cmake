# cmake -DOBJDUMP=<objdump> -DPROGRAMS=<a,b,...> -P check_known_dll_imports.cmake
# Fails when a program imports a DLL that is no KnownDLL of Windows 10 and 11
# (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs; ntdll.dll
# is mapped into every process by the system). Windows loads any other DLL
# of a static import from the program's folder first, so a file planted
# there would run: such a DLL is loaded with LoadLibraryExW and
# LOAD_LIBRARY_SEARCH_SYSTEM32 instead.
cmake_policy(SET CMP0057 NEW)  # IN_LIST
set(known_dlls
  advapi32.dll clbcatq.dll combase.dll comdlg32.dll coml2.dll difxapi.dll gdi32.dll gdiplus.dll
  imagehlp.dll imm32.dll kernel32.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll ntdll.dll ole32.dll
  oleaut32.dll psapi.dll rpcrt4.dll sechost.dll setupapi.dll shcore.dll shell32.dll shlwapi.dll
  user32.dll wldap32.dll ws2_32.dll)

if(NOT OBJDUMP OR NOT PROGRAMS)
  message(FATAL_ERROR "usage: cmake -DOBJDUMP=... -DPROGRAMS=... -P check_known_dll_imports.cmake")
endif()
string(REPLACE "," ";" programs "${PROGRAMS}")
set(failures "")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE dump RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${program} failed: ${error}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" names "${dump}")
  if(NOT names)
    message(FATAL_ERROR "${program}: objdump lists no imported DLL")
  endif()
  set(imports "")
  foreach(line IN LISTS names)
    string(REGEX REPLACE "^DLL Name: *" "" name "${line}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" name)
    list(APPEND imports ${name})
    if(NOT name IN_LIST known_dlls)
      string(APPEND failures "\n  ${program} imports ${name}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES imports)
  message(STATUS "${program}: ${imports}")
endforeach()
if(failures)
  message(FATAL_ERROR "imports that are no KnownDLL:${failures}")
endif()
