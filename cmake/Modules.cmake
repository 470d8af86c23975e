# Engine modules are linked whole wherever they are linked: some objects exist
# only to register themselves during static initialisation (the baked
# routines), and nothing refers to them by name. CMake insists that a library
# is linked the same way everywhere, so every reference goes through here.
function(vastrel_link target scope)
  foreach(dep ${ARGN})
    get_property(whole GLOBAL PROPERTY VASTREL_WHOLE_MODULES)
    if(dep IN_LIST whole)
      target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
    else()
      target_link_libraries(${target} ${scope} ${dep})
    endif()
  endforeach()
endfunction()

# A module is one folder of sources built as a static library. Sources are
# found by glob so that adding a file needs no edit here; a folder without
# sources yet becomes an interface library so dependants still configure.
function(vastrel_module name)
  cmake_parse_arguments(ARG "WHOLE" "DIR" "DEPS;PUBLIC_INCLUDES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.c")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${ARG_PUBLIC_INCLUDES})
    vastrel_link(${name} PUBLIC ${ARG_DEPS})
    vastrel_warnings(${name})
    if(ARG_WHOLE)
      set_property(GLOBAL APPEND PROPERTY VASTREL_WHOLE_MODULES ${name})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ARG_PUBLIC_INCLUDES})
    vastrel_link(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# A test program is one folder of *_test.cpp files linked with GoogleTest and
# registered with CTest as one test. Each run leaves a GoogleTest report in
# test-reports/ of the build, from which scripts/test_counts.sh prints the
# program's passed, skipped and failed tests.
function(vastrel_test_program name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${ARG_DIR}/*_test.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources}
    ${PROJECT_SOURCE_DIR}/tests/environment/software_vulkan_driver_held.cpp)
  vastrel_link(${name} PRIVATE ${ARG_DEPS})
  target_link_libraries(${name} PRIVATE vastrel_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  vastrel_warnings(${name})
  add_test(NAME ${name}
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/with_own_display.sh $<TARGET_FILE:${name}> --gtest_brief=1)
  set(environment "SDL_AUDIO_DRIVER=dummy;VASTREL_TESTDATA=${VASTREL_TESTDATA}"
    "GTEST_OUTPUT=xml:${CMAKE_BINARY_DIR}/test-reports/${name}.xml")
  if(VASTREL_SANITIZE STREQUAL "address")
    list(APPEND environment "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
  elseif(VASTREL_SANITIZE STREQUAL "thread")
    list(APPEND environment "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
endfunction()
