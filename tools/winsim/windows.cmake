# winsim.exe: the simulated machine's tools and manager built for Windows.
# The registry, processes and user folders are the system's own there; the
# machine folder keeps the tools' state (win32_machine.cpp in place of the
# Linux machine_posix.cpp). Included by norvik_windows_programs().
file(GLOB_RECURSE winsim_windows_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/winsim/*.cpp)
add_executable(winsim ${winsim_windows_sources} ${CMAKE_SOURCE_DIR}/src/platform/sim/registry_store.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/sim/machine.cpp)
target_link_libraries(winsim PRIVATE norvik_platform)
add_dependencies(norvik-invoke winsim)
