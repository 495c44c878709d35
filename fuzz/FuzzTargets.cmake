# The fuzz targets, each as <name> <source in fuzz/> <libraries>...: fuzz/
# builds them for libFuzzer, tests/reliability replays their seeds and kept
# findings in every build. kestrel_fuzz_targets(<function>) calls <function>
# once per target with those arguments. The library kestrel_tickcheck comes
# from tests/marks, or from fuzz/ when the tests are not built.
function(kestrel_fuzz_targets command)
  cmake_language(CALL ${command} inflate FuzzInflate.cpp kestrel_report)
  cmake_language(CALL ${command} read_date_text FuzzReadDateText.cpp kestrel_browse)
  cmake_language(CALL ${command} word_deletion FuzzWordDeletion.cpp kestrel_search)
  cmake_language(CALL ${command} search_query FuzzSearchQuery.cpp kestrel_search_core)
  cmake_language(CALL ${command} quick_search FuzzQuickSearch.cpp kestrel_search_core)
  cmake_language(CALL ${command} open_report FuzzOpenReport.cpp kestrel_browse kestrel_marks kestrel_search_core
                 kestrel_report)
  cmake_language(CALL ${command} export FuzzExport.cpp kestrel_reportwriter kestrel_report)
  cmake_language(CALL ${command} hostile_schema FuzzHostileSchema.cpp kestrel_cli kestrel_reportwriter)
  # The tick rule's brute-force reading is the tests' (tests/marks/TickRuleCheck).
  cmake_language(CALL ${command} tick_sequence FuzzTickSequence.cpp kestrel_tickcheck kestrel_reportwriter kestrel_marks)
endfunction()
