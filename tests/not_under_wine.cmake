# SPDX-License-Identifier: Apache-2.0
# Test sources that the Windows build leaves out, each with the reason. What
# they check on Linux is checked on Windows by the file named after "->", or
# by scripts/compare-windows.py (xiti.exe against the Linux build).
set(XITI_NOT_UNDER_WINE
  # symbolic and hard links, POSIX permissions -> files_win32_test.cpp
  dialogs_test.cpp sheets_test.cpp marking_test.cpp duplicates_test.cpp result_file_test.cpp
  sheet_list_test.cpp sheet_targets_test.cpp
  # runs a shell pipeline with popen
  class_outputs_test.cpp
  # fork, flock, signals and links -> files_win32_test.cpp (the claim, the
  # read-only attribute, a file held open without sharing)
  sheet_claim_test.cpp temporary_files_test.cpp
  # rewrites sheets while a batch holds their claims (Windows' share modes
  # refuse that) and expects the waiting files unnamed -> compare-windows.py
  # marks a class through the same batches
  marked_sheet_batch_test.cpp
  # makes FIFOs, modes and owners in the records folder and runs the program
  # through a POSIX shell -> click_actions_test.cpp (a file for the records
  # folder, a damaged run) and record_store_test.cpp
  cmd_records_test.cpp
  # the tests open POSIX sockets of their own -> compare-windows.py (the
  # scripted server itself runs under Wine in socket_host_win32_test.cpp)
  thread_connection_host_test.cpp update_test.cpp
  # run the program through a POSIX shell -> compare-windows.py
  cli_test.cpp cmd_duplicates_test.cpp cmd_check_update_test.cpp cmd_generate_test.cpp
  cmd_mark_test.cpp cmd_mark_class_test.cpp cmd_bank_test.cpp cmd_convert_test.cpp
  cmd_mark_owner_test.cpp cmd_mark_records_test.cpp cmd_mark_runs_test.cpp
  cmd_mark_values_test.cpp output_option_test.cpp cmd_mark_trust_test.cpp cli_texts_test.cpp)
