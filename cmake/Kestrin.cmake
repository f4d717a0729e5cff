# The warnings every target of the project (libraries, programs, tests, benchmarks) is built with.
set(KSN_WARNING_FLAGS -Wall -Wextra -Wno-unused-parameter)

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
    target_compile_options(${exe} PRIVATE ${KSN_WARNING_FLAGS} -Wno-dangling-else)
    # QtTest's QTRY_ assertions become GoogleTest failures in every test file (see the header).
    target_compile_options(${exe} PRIVATE -include "${PROJECT_SOURCE_DIR}/tests/support/QtTestAssertions.h")
    target_link_libraries(${exe} PRIVATE ${ARG_LIBS} ksn_testsupport GTest::gtest GTest::gmock)
    if(label STREQUAL gui)
      target_link_libraries(${exe} PRIVATE ksn_testmain_gui Qt6::Widgets Qt6::Test)
      set(env "QT_QPA_PLATFORM=offscreen")
    else()
      target_link_libraries(${exe} PRIVATE ksn_testmain Qt6::Test)
      set(env "QT_QPA_PLATFORM=offscreen")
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
