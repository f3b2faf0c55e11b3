# kp_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [MOC] [ONE_PROCESS [SHARDS n]])
# One GoogleTest executable, each of its tests registered with CTest on its own, so that
# every test runs in a fresh process (the system keeps its state in process-wide globals).
# ONE_PROCESS registers the executable as a single CTest test that runs all its tests in one
# process, in a shuffled order (--gtest_shuffle; the seed is printed first): for
# the executables whose fixtures reset the state they touch, which also saves a sanitizer
# process start per test. SHARDS n splits such an executable's tests over n CTest tests
# (GoogleTest's own sharding, NAME.shard0 ...), each one process, so that a program whose tests
# wait on other programs still runs beside the rest of the suite.
# Qt runs offscreen and SDL with its dummy drivers (set by the test main, tests/support):
# no test needs a display or a sound card. LeakSanitizer is on by default in the sanitizer
# build.
#
# Build rules, so that a cold build stays lean on a small CI machine:
# - a source is compiled into one target only: code that several test programs share goes
#   into a static library (as tests/support and tests/peers do) that they link; a source
#   given to two kp_add_test calls is reported at configure time;
# - the moc scan is off for the tests (tests/CMakeLists.txt); MOC turns it on for a test whose
#   own sources declare a Q_OBJECT class.
# The order's seed: KP_TEST_SEED (1 by default, so that a run of the suite is the same run
# on every machine); 0 gives a new random order each run, to look for cases that leave state
# for the next one (a failure names its seed: --gtest_random_seed=N replays it).
set(KP_TEST_SEED 1 CACHE STRING "Seed of the one-process test programs' order (0: random)")

function(kp_add_test name)
  cmake_parse_arguments(KT "MOC;ONE_PROCESS" "SHARDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${KT_SOURCES})
  target_link_libraries(${name} PRIVATE ${KT_LIBS} test_support GTest::gtest GTest::gmock)
  target_precompile_headers(${name} REUSE_FROM test_support)
  if(KT_MOC)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  foreach(source ${KT_SOURCES})
    get_filename_component(path "${source}" ABSOLUTE)
    get_property(owner GLOBAL PROPERTY "KP_TEST_SOURCE_${path}")
    if(owner AND NOT owner STREQUAL name)
      message(WARNING "${source} is compiled into both ${owner} and ${name}: put it in a "
                      "static library that both link")
    endif()
    set_property(GLOBAL PROPERTY "KP_TEST_SOURCE_${path}" ${name})
  endforeach()
  if(KT_ONE_PROCESS AND KT_SHARDS GREATER 1)
    math(EXPR last "${KT_SHARDS} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${name}.shard${i} COMMAND ${name} --gtest_shuffle
        --gtest_random_seed=${KP_TEST_SEED})
      set_tests_properties(${name}.shard${i} PROPERTIES TIMEOUT 600 ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${KT_SHARDS};GTEST_SHARD_INDEX=${i}")
    endforeach()
    return()
  endif()
  if(KT_ONE_PROCESS)
    add_test(NAME ${name} COMMAND ${name} --gtest_shuffle --gtest_random_seed=${KP_TEST_SEED})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
    return()
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      TIMEOUT 600)
endfunction()
