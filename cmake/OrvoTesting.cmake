# One helper per kind of test, so each test file declares itself in one line:
#   orvo_add_qt_test(NAME scam_rules SOURCES scam_rules_test.cpp LIBS orvo_app_threat)
#   orvo_add_gtest(NAME tunnel_control SOURCES connect_test.cpp LIBS orvo_tunnel_control)
# Qt tests run offscreen; every test gets a time limit and a label for its suite. LAUNCHER names a
# script that the test binary runs under (for example a private D-Bus session).

function(orvo_add_qt_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT;LAUNCHER" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT ORVO_TESTS OR NOT ORVO_DESKTOP)
    return()
  endif()
  set(target test_${T_NAME})
  add_executable(${target} ${T_SOURCES})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_link_libraries(${target} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  orvo_warnings(${target})
  add_test(NAME ${T_NAME} COMMAND ${T_LAUNCHER} $<TARGET_FILE:${target}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "qt;${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORVO_TEST_BINARY_DIR=${PROJECT_BINARY_DIR};ORVO_SOURCE_DIR=${PROJECT_SOURCE_DIR};${T_ENV}")
endfunction()

function(orvo_add_gtest)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT ORVO_TESTS)
    return()
  endif()
  set(target test_${T_NAME})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main ${T_LIBS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  orvo_warnings(${target})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # In a cross build CTest runs the target under the toolchain's emulator (Wine), whose own bound
  # follows the test's: a busy machine slows every Wine start, and the test may take its full time.
  math(EXPR wine_timeout "${T_TIMEOUT} - 10")
  add_test(NAME ${T_NAME} COMMAND ${target})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "gtest;${T_LABELS}"
    ENVIRONMENT "ORVO_TEST_BINARY_DIR=${PROJECT_BINARY_DIR};ORVO_SOURCE_DIR=${PROJECT_SOURCE_DIR};ORVO_WINE_TIMEOUT=${wine_timeout};${T_ENV}")
endfunction()
