# How the build fits a small machine: a compiler cache that serves every
# clone, a build type for the test suite, and a fast linker.

# Paths below the clone are hashed relative to it and the working folder is
# not hashed, so a second clone in another folder hits what the first one
# compiled. The sloppiness lets precompiled headers be cached too. In depend
# mode a miss costs no extra preprocessor run: the compiler's own dependency
# list names the headers to hash.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      CCACHE_NOHASHDIR=1
      CCACHE_DEPEND=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CCACHE_PROGRAM})
endif()

# `make test` builds with this type: no optimisation (the suite's time goes
# to waiting on programs and Qt, not to our code) and line tables only, so
# back-traces name files and lines at a fraction of full debug information's
# compile time. `make run` and installs stay on RelWithDebInfo. Project()
# leaves an empty entry for a build type it does not know, so fill that one.
if(NOT CMAKE_CXX_FLAGS_CHECK)
  set(CMAKE_CXX_FLAGS_CHECK "-O0 -g1 -DNDEBUG" CACHE STRING "Flags of the Check build type (make test)" FORCE)
endif()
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

# Precompiled headers. Most compile time goes to parsing the same Qt,
# GoogleTest, nlohmann-json and standard headers again in every file, so
# small donor targets precompile them once and every target of the same kind
# reuses the result. A target whose macros do not fit a donor's
# header still builds: the compiler then reads the header as text.
set(OSTRALYN_PCH_STD
    <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstdint> <filesystem>
    <fstream> <functional> <map> <memory> <mutex> <optional> <set> <stdexcept> <stop_token>
    <string> <string_view> <thread> <tuple> <utility> <vector> <nlohmann/json.hpp>)
set(OSTRALYN_PCH_QT_CORE <QLocale> <QObject> <QPointer> <QString> <QTimer>)
set(OSTRALYN_PCH_QT_WIDGETS
    <QColor> <QEvent> <QFontMetricsF> <QHBoxLayout> <QImage> <QLabel> <QLineEdit> <QPainter>
    <QPainterPath> <QPushButton> <QVariantAnimation> <QVBoxLayout> <QWidget>)

# The targets that `target` takes usage requirements from, itself included.
function(ostralyn_usage_closure target result)
  set(queue ${target})
  set(seen)
  while(queue)
    list(POP_FRONT queue item)
    if(item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(real ${item} ALIASED_TARGET)
    if(real)
      list(APPEND queue ${real})
      continue()
    endif()
    if(item STREQUAL target)
      get_target_property(links ${item} LINK_LIBRARIES)
    else()
      get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
    endif()
    foreach(link IN LISTS links)
      if(link AND NOT link MATCHES "\\$<")
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(${result} ${seen} PARENT_SCOPE)
endfunction()

function(ostralyn_targets_below folder result)
  get_property(found DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subfolders)
    ostralyn_targets_below(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

# One donor per kind of target: without Qt, on Qt Core (position-independent
# code, which a header must be precompiled with too) or on Qt Widgets; with or
# without GoogleTest.
function(ostralyn_pch_donor name)
  add_library(${name} STATIC ${PROJECT_BINARY_DIR}/pch/donor.cpp)
  target_link_libraries(${name} PRIVATE nlohmann_json::nlohmann_json ${ARGN})
  set(headers ${OSTRALYN_PCH_STD})
  if("Qt6::Core" IN_LIST ARGN OR "Qt6::Widgets" IN_LIST ARGN)
    list(APPEND headers ${OSTRALYN_PCH_QT_CORE})
  endif()
  if("Qt6::Widgets" IN_LIST ARGN)
    list(APPEND headers ${OSTRALYN_PCH_QT_WIDGETS})
  endif()
  if("GTest::gtest" IN_LIST ARGN)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

function(ostralyn_precompile_headers)
  find_package(Qt6 REQUIRED COMPONENTS Core Widgets)
  file(WRITE ${PROJECT_BINARY_DIR}/pch/donor.cpp "// The donor of a precompiled header.\n")
  set(donors)
  foreach(qt plain core widgets)
    set(links)
    if(qt STREQUAL "core")
      set(links Qt6::Core)
    elseif(qt STREQUAL "widgets")
      set(links Qt6::Widgets)
    endif()
    ostralyn_pch_donor(pch_${qt} ${links})
    list(APPEND donors pch_${qt})
    if(TARGET GTest::gtest)
      ostralyn_pch_donor(pch_${qt}_tests ${links} GTest::gtest)
      list(APPEND donors pch_${qt}_tests)
    endif()
  endforeach()

  ostralyn_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$" OR target IN_LIST donors)
      continue()
    endif()
    # A donor's header pays for itself only over a few files; a batch of
    # test files counts as several.
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    set(batched ${sources})
    list(FILTER batched INCLUDE REGEX "/batches/")
    if(count LESS 3 AND NOT batched)
      continue()
    endif()
    ostralyn_usage_closure(${target} uses)
    if(NOT "nlohmann_json::nlohmann_json" IN_LIST uses)
      continue()
    endif()
    if("Qt6::Widgets" IN_LIST uses)
      set(donor pch_widgets)
    elseif("Qt6::Core" IN_LIST uses)
      set(donor pch_core)
    else()
      set(donor pch_plain)
    endif()
    if("GTest::gtest" IN_LIST uses OR "GTest::GTest" IN_LIST uses)
      set(donor ${donor}_tests)
    endif()
    if(TARGET ${donor})
      target_precompile_headers(${target} REUSE_FROM ${donor})
    endif()
  endforeach()
endfunction()
