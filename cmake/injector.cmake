# The two shapes that most targets take.

# injector_product(NAME SINK... [LINK lib...]): one of the programs that read
# the command stream (the product of a platform, the trace build): main and
# the system clock with the sink that takes the events, at the top of the
# build tree, where the tests and the scripts find them.
function(injector_product name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINK")
  add_executable(${name} ${SRC}/core/main.cc ${SRC}/core/clock_system.cc ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${arg_LINK})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

# injector_test(NAME SOURCE... [LINK lib...] [RUNS program...]
#               [DEFINES definition...] [DISCOVER argument...] [NO_DISCOVER]):
# a GoogleTest executable. Each program it RUNS (product, check, trace,
# text, recorder) is built before it and named to its code as PRODUCT_PATH,
# CHECK_PATH, TRACE_PATH, TEXT_PATH or RECORDER_PATH: the full path, or on
# Windows the file name beside the test. Its cases are listed for ctest
# (with the DISCOVER arguments) unless NO_DISCOVER says the caller adds
# them itself.
function(injector_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_DISCOVER" "" "LINK;RUNS;DEFINES;DISCOVER")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${arg_LINK} GTest::gtest GTest::gtest_main)
  set(programs product input-injector check input-injector-check trace input-injector-trace
      text input-injector-text recorder input-injector-recorder)
  foreach(run ${arg_RUNS})
    list(FIND programs ${run} at)
    if(at LESS 0)
      message(FATAL_ERROR "injector_test(${name}): no program called ${run}")
    endif()
    math(EXPR at "${at} + 1")
    list(GET programs ${at} target)
    string(TOUPPER ${run} macro)
    if(WIN32)
      target_compile_definitions(${name} PRIVATE ${macro}_PATH="$<TARGET_FILE_NAME:${target}>")
    else()
      target_compile_definitions(${name} PRIVATE ${macro}_PATH="$<TARGET_FILE:${target}>")
    endif()
    add_dependencies(${name} ${target})
  endforeach()
  if(arg_DEFINES)
    target_compile_definitions(${name} PRIVATE ${arg_DEFINES})
  endif()
  if(NOT arg_NO_DISCOVER)
    gtest_discover_tests(${name} ${arg_DISCOVER})
  endif()
endfunction()
