# A recorded session as a test: the simulator replays the recording, and the trace of the replay
# (every screen, picture, tone and key, with its time) must have the digest committed beside it.
# A change to the game that changes what the session does shows here; one that changes it on
# purpose renews the digest (README, "Tests, benchmarks and fuzzing").
#   cmake -DSIM=<gravelsprint-sim> -DREC=<NAME.rec> -DWORK=<scratch dir> [-DRENEW=ON] -P session_replay_test.cmake
# NAME.digest holds the SHA-256 of the trace; RENEW=ON writes it from this replay instead.

get_filename_component(name ${REC} NAME_WE)
get_filename_component(dir ${REC} DIRECTORY)
set(digest_file ${dir}/${name}.digest)
file(MAKE_DIRECTORY ${WORK})
set(trace ${WORK}/${name}.jsonl)
file(REMOVE ${trace})
execute_process(COMMAND ${SIM} --replay ${REC} --trace ${trace}
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${name}: the simulator refused the recording (status ${status}): ${err}")
endif()
file(SHA256 ${trace} got)
if(RENEW)
  file(WRITE ${digest_file} "${got}\n")
  message(STATUS "${name}: digest renewed, ${got}")
  return()
endif()
if(NOT EXISTS ${digest_file})
  message(FATAL_ERROR "${name}: no ${name}.digest beside the recording (renew it: RENEW=ON)")
endif()
file(STRINGS ${digest_file} want LIMIT_COUNT 1)
if(NOT got STREQUAL want)
  message(FATAL_ERROR "${name}: the replay's trace (${trace}) has digest ${got}, not the "
                      "committed ${want}: the game no longer plays this session as it did")
endif()
