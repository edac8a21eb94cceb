# How the build fits a small machine: a compiler cache that serves every
# clone, a build type for the test suite, and a fast linker.

# Paths below the clone are hashed relative to it and the working folder is
# not hashed, so a second clone in another folder hits what the first one
# compiled. The sloppiness lets precompiled headers be cached too.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CCACHE_PROGRAM})
endif()

# `make test` builds with this type: optimised enough that the suite runs
# fast, with line tables for readable back-traces, at about half the compile
# time of RelWithDebInfo. `make run` and installs stay on RelWithDebInfo.
set(CMAKE_CXX_FLAGS_CHECK "-O1 -g1 -DNDEBUG" CACHE STRING "Flags of the Check build type (make test)")
set(CMAKE_EXE_LINKER_FLAGS_CHECK "" CACHE STRING "")
set(CMAKE_SHARED_LINKER_FLAGS_CHECK "" CACHE STRING "")
set(CMAKE_MODULE_LINKER_FLAGS_CHECK "" CACHE STRING "")
set(CMAKE_STATIC_LINKER_FLAGS_CHECK "" CACHE STRING "")
mark_as_advanced(CMAKE_CXX_FLAGS_CHECK CMAKE_EXE_LINKER_FLAGS_CHECK CMAKE_SHARED_LINKER_FLAGS_CHECK
                 CMAKE_MODULE_LINKER_FLAGS_CHECK CMAKE_STATIC_LINKER_FLAGS_CHECK)
# Imported packages ship release builds; use them for Check as well.
set(CMAKE_MAP_IMPORTED_CONFIG_CHECK RelWithDebInfo Release None "")

# About forty programs link the same large libraries: mold links them in a
# fraction of the time of the default linker.
find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM)
  add_link_options(-fuse-ld=mold)
endif()
