# The lab's end-to-end cases as ctest tests: one test NAME.CASE per case, each in a lab of its own
# (lab/isolated: private mount and pid namespaces), running python3 with the COMMAND's arguments
# and the case's name. The runners exit 77 when every case was skipped.
#
#   add_lab_tests(NAME CASES case... COMMAND script args... [ENVIRONMENT VAR=value...])
function(add_lab_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 lab "" "" "CASES;COMMAND;ENVIRONMENT")
  foreach(case IN LISTS lab_CASES)
    add_test(NAME ${name}.${case}
             COMMAND ${PROJECT_SOURCE_DIR}/lab/isolated python3 ${lab_COMMAND} ${case})
    set_tests_properties(${name}.${case} PROPERTIES LABELS lab TIMEOUT 300 SKIP_RETURN_CODE 77
                                                    ENVIRONMENT "${lab_ENVIRONMENT}")
  endforeach()
endfunction()
