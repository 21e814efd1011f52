# The lab's end-to-end cases as ctest tests: one test NAME.CASE per case, each in a lab of its own
# (lab/isolated: private mount and pid namespaces), running python3 with the COMMAND's arguments
# and the case's name. The runners exit 77 when every case was skipped.
#
#   add_lab_tests(NAME CASES case... COMMAND script args... [ENVIRONMENT VAR=value...])

# The searches of each lossy link case (LossyLink): ten make ninety server-searches of the wan
# set, enough to tell a search that asks again from one that does not; each takes about five
# seconds. The sanitizer and GCC presets make fewer, since the release build and the Windows one
# already search ten times over the same code.
set(TREVASK_LAB_LOSSY_SEARCHES 10 CACHE STRING "Searches of each lossy link lab case (1 to 100)")

function(add_lab_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 lab "" "" "CASES;COMMAND;ENVIRONMENT")
  list(APPEND lab_ENVIRONMENT "LAB_LOSSY_SEARCHES=${TREVASK_LAB_LOSSY_SEARCHES}")
  foreach(case IN LISTS lab_CASES)
    add_test(NAME ${name}.${case}
             COMMAND ${PROJECT_SOURCE_DIR}/lab/isolated python3 ${lab_COMMAND} ${case})
    set_tests_properties(${name}.${case} PROPERTIES LABELS lab TIMEOUT 300 SKIP_RETURN_CODE 77
                                                    ENVIRONMENT "${lab_ENVIRONMENT}")
  endforeach()
endfunction()

# The cases of tests/lab/test_lab_finder.py, run with trevask-find and with trevask-find.exe.
set(finder_lab_cases
  Search.test_prints_exactly_the_servers_the_window_finds_and_writes_nothing
  Json.test_lines_parse_and_the_odd_hosts_versions_are_escaped
  Networks.test_the_finder_and_the_window_find_the_servers_of_every_network
  Routed.test_a_named_network_the_client_is_not_on_is_searched_alone
  Hostile.test_the_servers_are_found_through_the_flood_and_the_odd_web_servers
  Statuses.test_nothing_found_exits_with_1
  Output.test_a_full_disk_ends_the_run_with_2_and_one_line
  PortTaken.test_the_window_holds_the_search_port_so_it_exits_with_2
  Interrupt.test_ctrl_c_during_the_sweep
  Interrupt.test_ctrl_c_during_the_probes
  Interrupt.test_sigterm_during_the_probes
  Save.test_writes_what_the_window_writes_and_the_window_lists_them_at_its_start
  Remembered.test_prints_the_live_remembered_servers_in_their_order
  NoSweep.test_a_server_that_answers_no_node_status_request_is_probed_by_its_address
  QuietSweep.test_asks_each_address_once_in_order_with_the_same_request
  SlowLink.test_every_server_is_found_up_to_the_end_of_the_range
  LossyLink.test_searches_miss_few_servers)
