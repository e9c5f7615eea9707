# Mach-O executables for x86_64 macOS, with the SDK headers Zig bundles:
# compiled and linked here, run only on a Mac.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TABRAKE_ZIG_TARGET x86_64-macos)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
