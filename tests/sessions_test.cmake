# Real sessions as tests: every recording in tests/sessions/ is replayed by the simulator, and
# the trace it gives must have the digest committed beside it in tests/sessions/digests. When
# the game's behaviour changes on purpose, tools/renew-session-digests writes them anew.
# cmake -DSIM=gravelsprint-sim -DSESSIONS=tests/sessions -DWORK=dir -P sessions_test.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(STRINGS ${SESSIONS}/digests lines)
set(expected_names "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([0-9a-f]+)  (.+\\.rec)$")
    set(want_${CMAKE_MATCH_2} ${CMAKE_MATCH_1})
    list(APPEND expected_names ${CMAKE_MATCH_2})
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "digests: a line that is not 'SHA256  NAME.rec': ${line}")
  endif()
endforeach()

file(GLOB recordings RELATIVE ${SESSIONS} ${SESSIONS}/*.rec)
list(SORT recordings)
list(SORT expected_names)
if(NOT recordings STREQUAL expected_names)
  message(FATAL_ERROR "tests/sessions: the recordings (${recordings}) and the digests "
                      "(${expected_names}) do not name the same sessions; "
                      "tools/renew-session-digests writes the digests")
endif()

set(failed "")
foreach(name IN LISTS recordings)
  execute_process(COMMAND ${SIM} --replay ${SESSIONS}/${name} --trace ${WORK}/${name}.jsonl
                  RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    list(APPEND failed "${name}: the replay exited ${status}: ${err}")
    continue()
  endif()
  file(SHA256 ${WORK}/${name}.jsonl got)
  if(NOT got STREQUAL want_${name})
    list(APPEND failed "${name}: the trace's digest is ${got}, not ${want_${name}} (the trace is ${WORK}/${name}.jsonl)")
  endif()
endforeach()
if(failed)
  list(JOIN failed "\n" report)
  message(FATAL_ERROR "${report}")
endif()
list(LENGTH recordings count)
message(STATUS "${count} recorded sessions replay to their committed traces")
