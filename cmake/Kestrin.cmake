# The warnings every target of the project (libraries, programs, tests, benchmarks) is built with.
set(KSN_WARNING_FLAGS -Wall -Wextra -Wno-unused-parameter)

# Precompiled headers: the Qt, standard and GoogleTest headers that nearly every source includes are
# compiled once per kind (cmake/precompiled/<kind>.h) and reused by every library and test program of
# that kind. A compiler launcher such as ccache cannot cache a source compiled against a precompiled
# header, so with a launcher they are off unless asked for.
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(ksn_pch_default OFF)
else()
  set(ksn_pch_default ON)
endif()
option(KSN_PRECOMPILE_HEADERS "Precompile the common Qt, standard and GoogleTest headers" ${ksn_pch_default})
# The header every test file begins with.
set(KSN_TEST_PRELUDE "${PROJECT_SOURCE_DIR}/tests/support/QtTestAssertions.h")

# Libraries and test programs are compiled in batches (unity builds): the sources of one library, or
# the test files of one folder and label, so many at a time, become one translation unit, so the
# headers and templates they share (and the precompiled header) are loaded and compiled once per batch
# instead of once per file. That is most of a clean build's time saved, and the batches are still
# small enough for two cores to share the work. Set KSN_UNITY_BUILD=OFF to compile every file alone.
# In a batch, file-local names (an anonymous namespace's, a static's) of its files meet: a clash is a
# compile error in build/<folder>/CMakeFiles/<target>.dir/Unity/unity_<n>_cxx.cxx (which lists the
# files of the batch). Give file-local helpers names of their own, or keep them in a namespace named
# after the file; to take one file out of the batches, should it ever need to be alone, give it
#   set_source_files_properties(<file> PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# in the CMakeLists.txt of its folder before the target is made.
option(KSN_UNITY_BUILD "Compile libraries and test programs in batches of sources" ON)
set(KSN_UNITY_BATCH 8 CACHE STRING "Sources per batch of a library's unity build")
set(KSN_TEST_UNITY_BATCH 16 CACHE STRING "Test files per batch of a test program's unity build")

# ksn_unity_build(TARGET BATCH): TARGET's sources compiled BATCH at a time (when KSN_UNITY_BUILD is on).
# GCC takes the files of a batch for headers of its unit and warns of a class that uses a file's
# anonymous namespace as it would in a header (-Wsubobject-linkage); in a batch each file keeps its
# own, so that warning says nothing there.
function(ksn_unity_build target batch)
  if(KSN_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${batch})
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
# The test sources' own code generation: what the tests prove lies in the libraries, which keep the
# build type's options; the test files themselves need no optimising beyond -O1, and line tables
# (-g1) suffice for a backtrace to name the test line. Both make them several times cheaper to compile
# and link. The test kinds of precompiled headers are made with the same options (GCC takes a
# precompiled header only with the code generation options it was made with).
set(KSN_TEST_CODEGEN_FLAGS -O1 -g1 CACHE STRING "Optimisation and debug options of the test sources")

# ksn_uses_widgets(OUT TARGETS...): whether TARGETS are or link Qt Widgets, through any of the
# project's own targets.
function(ksn_uses_widgets out)
  set(todo ${ARGN})
  set(seen "")
  set(${out} FALSE PARENT_SCOPE)
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET "${t}")
      continue()
    endif()
    list(APPEND seen "${t}")
    if(t STREQUAL "Qt6::Widgets")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    get_target_property(imported "${t}" IMPORTED)
    if(NOT imported)
      foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        get_target_property(deps "${t}" ${property})
        if(deps)
          list(APPEND todo ${deps})
        endif()
      endforeach()
    endif()
  endwhile()
endfunction()

# ksn_precompile_headers(TARGET KIND): TARGET reuses the precompiled headers of KIND (core, widgets,
# tests, tests_widgets). GCC takes a precompiled header only when the macros its headers test are
# defined as they were when it was made (Qt's QT_*_LIB among them), and with the same code generation
# options; so each kind is made by a holder target that links what the targets of that kind link,
# defined in the folder of the first target that uses it.
function(ksn_precompile_headers target kind)
  if(NOT KSN_PRECOMPILE_HEADERS)
    return()
  endif()
  set(holder ksn_pch_${kind})
  if(NOT TARGET ${holder})
    add_library(${holder} OBJECT "${PROJECT_SOURCE_DIR}/cmake/precompiled/holder.cpp")
    target_precompile_headers(${holder} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/precompiled/${kind}.h")
    if(kind MATCHES "^tests")
      target_precompile_headers(${holder} PRIVATE "${KSN_TEST_PRELUDE}")
    endif()
    target_compile_options(${holder} PRIVATE ${KSN_WARNING_FLAGS})
    if(kind MATCHES "^tests")
      target_compile_options(${holder} PRIVATE ${KSN_TEST_CODEGEN_FLAGS})
    endif()
    set_target_properties(${holder} PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    if(kind STREQUAL "core")
      target_link_libraries(${holder} PRIVATE Qt6::Core)
    elseif(kind STREQUAL "widgets")
      target_link_libraries(${holder} PRIVATE Qt6::Widgets)
    elseif(kind STREQUAL "tests")
      target_link_libraries(${holder} PRIVATE Qt6::Core Qt6::Network Qt6::Test GTest::gtest GTest::gmock)
    else()
      target_link_libraries(${holder} PRIVATE Qt6::Widgets Qt6::Network Qt6::Test GTest::gtest GTest::gmock)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${holder})
endfunction()

# ksn_precompile_headers_by_links(TARGET LIBS...): TARGET reuses the widgets headers when it or LIBS
# bring in Qt Widgets, the core ones otherwise.
function(ksn_precompile_headers_by_links target)
  ksn_uses_widgets(widgets ${target} ${ARGN})
  if(widgets)
    ksn_precompile_headers(${target} widgets)
  else()
    ksn_precompile_headers(${target} core)
  endif()
endfunction()

# ksn_library(NAME DIR [RECURSE] LIBS ...)
# A static library of every .cpp (and .ui, .qrc) in DIR. A folder that has no sources yet becomes an
# INTERFACE library, so that targets above it can already name it.
function(ksn_library name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.ui" "${dir}/*.qrc")
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(cpps)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    target_compile_options(${name} PRIVATE ${KSN_WARNING_FLAGS})
    set_target_properties(${name} PROPERTIES AUTOUIC_SEARCH_PATHS "${dir}")
    ksn_unity_build(${name} ${KSN_UNITY_BATCH})
    ksn_precompile_headers_by_links(${name} ${ARG_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# ksn_tests(PREFIX DIR LIBS ...)
# One test executable per label in DIR: files named *_db_test.cpp carry label db (embedded engine),
# *_server_test.cpp label server (loopback server), *_gui_test.cpp label gui (offscreen Qt), every
# other *_test.cpp label unit. Test names begin with PREFIX and a dot.
function(ksn_tests prefix dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/tests" "${dir}")
  string(REPLACE "/" "_" base "${rel}")
  file(GLOB all CONFIGURE_DEPENDS "${dir}/*_test.cpp")
  file(GLOB extra CONFIGURE_DEPENDS "${dir}/*.h" "${dir}/*.qrc")
  foreach(label unit db server gui)
    set(files "")
    foreach(f ${all})
      get_filename_component(fn "${f}" NAME)
      if(fn MATCHES "_(db|server|gui)_test\\.cpp$")
        set(l "${CMAKE_MATCH_1}")
      else()
        set(l unit)
      endif()
      if(l STREQUAL label)
        list(APPEND files "${f}")
      endif()
    endforeach()
    if(NOT files)
      continue()
    endif()
    set(exe "test_${base}_${label}")
    add_executable(${exe} ${files} ${extra})
    # GCC 12 no longer sees the blocker GoogleTest puts in front of the else of its assertions, so
    # "if (x) EXPECT_...;" (written that way on purpose) would warn of an else that is not ambiguous.
    target_compile_options(${exe} PRIVATE ${KSN_WARNING_FLAGS} -Wno-dangling-else ${KSN_TEST_CODEGEN_FLAGS})
    # The files of a folder and label meet in batches (see KSN_UNITY_BUILD): file-local helpers need
    # names unique in the folder (or a namespace named after the file, namespace leave_break_tests {}),
    # and test suites names unique in the tree. To take a test file out of the batches, set its
    # SKIP_UNITY_BUILD_INCLUSION in tests/CMakeLists.txt before the ksn_tests calls.
    ksn_unity_build(${exe} ${KSN_TEST_UNITY_BATCH})
    # The test programs declare no Qt classes of their own, so the unit AUTOMOC generates for each is
    # empty: without the precompiled header it costs nothing (with it, seconds of loading it).
    set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${exe}_autogen/mocs_compilation.cpp"
      TARGET_DIRECTORY ${exe} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    target_link_libraries(${exe} PRIVATE ${ARG_LIBS} ksn_testsupport GTest::gtest GTest::gmock)
    if(label STREQUAL gui)
      target_link_libraries(${exe} PRIVATE ksn_testmain_gui Qt6::Widgets Qt6::Test)
      set(env "QT_QPA_PLATFORM=offscreen")
    else()
      target_link_libraries(${exe} PRIVATE ksn_testmain Qt6::Test)
      set(env "QT_QPA_PLATFORM=offscreen")
    endif()
    # QtTest's QTRY_ assertions become GoogleTest failures in every test file (see the header): it is
    # the last of the precompiled headers, or put in front of each file where there are none.
    ksn_uses_widgets(widgets ${ARG_LIBS})
    if(NOT KSN_PRECOMPILE_HEADERS)
      target_compile_options(${exe} PRIVATE -include "${KSN_TEST_PRELUDE}")
    elseif(widgets OR label STREQUAL gui)
      ksn_precompile_headers(${exe} tests_widgets)
    else()
      ksn_precompile_headers(${exe} tests)
    endif()
    target_compile_definitions(${exe} PRIVATE
      KSN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      KSN_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${exe}
      TEST_PREFIX "${prefix}."
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      NO_PRETTY_VALUES
      PROPERTIES LABELS ${label} ENVIRONMENT "${env}" TIMEOUT 300)
  endforeach()
endfunction()
