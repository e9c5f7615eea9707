# The compilers of scripts/install_zig.sh for TABRAKE_ZIG_TARGET, which the
# target's own toolchain file beside this one sets. The wrappers put
# `-target` before every command line, so CMake sees a plain compiler.
set(TABRAKE_ZIG_WRAPPERS
  ${CMAKE_CURRENT_LIST_DIR}/../../build/zig/wrappers/${TABRAKE_ZIG_TARGET})
if(NOT EXISTS ${TABRAKE_ZIG_WRAPPERS}/c++)
  message(FATAL_ERROR "No Zig toolchain for ${TABRAKE_ZIG_TARGET}: "
                      "run scripts/install_zig.sh first")
endif()
set(CMAKE_C_COMPILER ${TABRAKE_ZIG_WRAPPERS}/cc)
set(CMAKE_CXX_COMPILER ${TABRAKE_ZIG_WRAPPERS}/c++)
set(CMAKE_AR ${TABRAKE_ZIG_WRAPPERS}/ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${TABRAKE_ZIG_WRAPPERS}/ranlib CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
