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
