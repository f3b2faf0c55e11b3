# kp_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One GoogleTest executable, each of its tests registered with CTest on its own, so that
# every test runs in a fresh process (the system keeps its state in process-wide globals).
# Qt runs offscreen and SDL with its dummy drivers (set by the test main, tests/support):
# no test needs a display or a sound card. LeakSanitizer is on by default in the sanitizer
# build.
function(kp_add_test name)
  cmake_parse_arguments(KT "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${KT_SOURCES})
  target_link_libraries(${name} PRIVATE ${KT_LIBS} test_support GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      TIMEOUT 120)
endfunction()
