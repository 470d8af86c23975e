# A module is one folder of sources built as a static library. Sources are
# found by glob so that adding a file needs no edit here; a folder without
# sources yet becomes an interface library so dependants still configure.
function(vastrel_module name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;PUBLIC_INCLUDES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.c")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${ARG_PUBLIC_INCLUDES})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    vastrel_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ARG_PUBLIC_INCLUDES})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# A test program is one folder of *_test.cpp files linked with GoogleTest and
# registered with CTest as one test.
function(vastrel_test_program name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${ARG_DIR}/*_test.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vastrel_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  vastrel_warnings(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "SDL_AUDIO_DRIVER=dummy;VASTREL_TESTDATA=${VASTREL_TESTDATA}")
endfunction()
