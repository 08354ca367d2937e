# The Windows build (CMAKE_SYSTEM_NAME Windows, cmake/mingw-w64-x86_64.cmake):
# static executables that need no DLL beside them, the header-only JSON
# library from the host, and the programs built for Windows.

# The host's include folder must not reach the cross compiler: only the JSON
# headers are copied into the build tree.
set(NORVIK_HOST_JSON_DIR /usr/include/nlohmann CACHE PATH "nlohmann/json headers of the host")
if(NOT EXISTS ${NORVIK_HOST_JSON_DIR}/json.hpp)
  message(FATAL_ERROR "nlohmann/json.hpp not found in ${NORVIK_HOST_JSON_DIR} (apt-get install nlohmann-json3-dev)")
endif()
file(COPY ${NORVIK_HOST_JSON_DIR} DESTINATION ${CMAKE_BINARY_DIR}/host-include)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/host-include)
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

add_link_options(-static)
# A Debug build with a static libstdc++ defines type_info::operator== twice.
add_link_options($<$<CONFIG:Debug>:-Wl,--allow-multiple-definition>)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
enable_language(RC)

# norvik-invoke.exe and winsim.exe.
function(norvik_windows_programs)
  # wmain.cpp is the entry point: it hands main.cpp's entry, renamed, the
  # arguments in UTF-8.
  # Its manifest (RT_MANIFEST) declares long-path awareness.
  set(invoke_rc ${CMAKE_BINARY_DIR}/generated/norvik-invoke.rc)
  file(CONFIGURE OUTPUT ${invoke_rc} CONTENT "1 24 \"${CMAKE_SOURCE_DIR}/cmake/norvik-invoke.manifest\"\n")
  set_source_files_properties(${invoke_rc} PROPERTIES OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/norvik-invoke.manifest)
  add_executable(norvik-invoke tools/norvik-invoke/main.cpp tools/norvik-invoke/wmain.cpp ${invoke_rc})
  set_source_files_properties(tools/norvik-invoke/main.cpp PROPERTIES COMPILE_DEFINITIONS main=norvik_invoke_main)
  target_link_options(norvik-invoke PRIVATE -municode)
  target_link_libraries(norvik-invoke PRIVATE norvik_core)

  # winsim.exe: the simulated machine's tools built for Windows.
  if(EXISTS ${CMAKE_SOURCE_DIR}/tools/winsim/windows.cmake)
    include(${CMAKE_SOURCE_DIR}/tools/winsim/windows.cmake)
  endif()
endfunction()
