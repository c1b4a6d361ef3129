# velnorix_qtest(<source>): one QtTest suite per source file.
function(velnorix_qtest src)
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE velnorix_testsupport Qt6::Test)
  target_compile_definitions(${name} PRIVATE
    VELNORIX_BIN="$<TARGET_FILE:velnorix>"
    VELNORIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(TARGET hrv450-sim-bin)
    target_compile_definitions(${name} PRIVATE HRV450SIM_BIN="$<TARGET_FILE:hrv450-sim-bin>")
  endif()
  add_dependencies(${name} velnorix)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
    TIMEOUT 300)
endfunction()

# A QtTest suite that skipped a case and failed none shows as skipped in
# ctest's summary, not as passed. ctest takes a match over the exit code, so
# the rule reads only the suite's closing lines: the report of a nested run
# inside a failure message cannot match, nor can a sanitizer's report after
# them (its lines hold "=="); a suite that ends on a signal fails as it should.
set(VELNORIX_QTEST_SKIPPED
  "Totals: [0-9]+ passed, 0 failed, [1-9][0-9]* skipped, [0-9]+ blacklisted, [0-9]+ms\n[*]+ Finished testing of [A-Za-z0-9_:]+ [*]+\n[^*=]*$")

# velnorix_report_skips(): the rule above for every test of the calling folder.
function(velnorix_report_skips)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    set_tests_properties(${tests} PROPERTIES SKIP_REGULAR_EXPRESSION "${VELNORIX_QTEST_SKIPPED}")
  endif()
endfunction()
