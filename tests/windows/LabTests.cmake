# End-to-end tests of trevask.exe under Wine in a lab LAN of network namespaces
# (tests/lab/test_lab_windows.py), used through a private X server as a person would. Like the
# Linux program's lab tests they need root, Samba's nmbd, nginx, Xvfb and xdotool, and each case
# runs in its own mount and pid namespaces (lab/isolated). Wine keeps its prefix in this build
# tree; every run of the program has a wineserver of its own, inside the lab's client namespace.
# The installed program's cases install the MSI into a prefix of their own.
set(windows_lab_cases
  Window.test_caption_and_chinese_heading_drawn_with_real_glyphs
  Search.test_finds_exactly_the_servers_saves_them_and_opens_the_double_clicked_row
  SingleServer.test_the_only_server_is_opened_once
  CloseDuringSearch.test_during_the_sweep
  CloseDuringSearch.test_during_the_probes
  Restart.test_lists_the_remembered_servers_that_answer_before_any_search
  HostileHosts.test_good_servers_are_found_and_the_window_answers_during_the_flood
  QuietSweep.test_asks_each_address_once_in_order_with_the_same_request
  SlowLink.test_every_server_is_found_up_to_the_end_of_the_range
  LossyLink.test_searches_miss_few_servers
  Installed.test_install_search_restart_uninstall
  AdministratorsList.test_the_administrators_far_servers_are_listed_and_printed)

include(${PROJECT_SOURCE_DIR}/cmake/LabTests.cmake)
set(wine_environment "TREVASK_WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix")
add_lab_tests(lab.test_lab_windows CASES ${windows_lab_cases}
              COMMAND ${PROJECT_SOURCE_DIR}/tests/lab/test_lab_windows.py
                      --exe $<TARGET_FILE:trevask> --msi ${TREVASK_MSI}
                      --version ${PROJECT_VERSION}
              ENVIRONMENT ${wine_environment})

# trevask-find.exe under Wine in the same lab, the Linux finder's cases (tests/lab/
# test_lab_finder.py) with the .exe; trevask.exe is the window where a case needs one. Windows
# programs get no SIGTERM, so that case is the Linux program's only. The settings cases are the
# .exe's only: the Linux program's own tests run them (tests/unit/finder/FinderRunTest.cpp), as
# they do the bad arguments.
set(windows_finder_lab_cases ${finder_lab_cases})
list(REMOVE_ITEM windows_finder_lab_cases Interrupt.test_sigterm_during_the_probes)
list(APPEND windows_finder_lab_cases
     Settings.test_remembered_and_save_with_missing_broken_and_named_settings
     Statuses.test_a_bad_argument_is_one_line_and_a_pointer_to_help)

add_lab_tests(lab.test_lab_finder_windows CASES ${windows_finder_lab_cases}
              COMMAND ${PROJECT_SOURCE_DIR}/tests/lab/test_lab_finder.py
                      --finder $<TARGET_FILE:trevask-find> --window $<TARGET_FILE:trevask>
              ENVIRONMENT ${wine_environment})
