# Runs gravelsprint-sim as a user would and checks what it leaves behind.
# cmake -DSIM=<tool> -DWORK=<scratch dir> -P sim_run_test.cmake

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# expect("<if() condition>" "<message when it does not hold>")
function(expect condition message)
  set(failure_message "${message}")
  cmake_language(EVAL CODE "
    if(NOT (${condition}))
      message(FATAL_ERROR \"\${failure_message}\")
    endif()")
endfunction()

# "e" a second after start-up quits the game.
file(WRITE ${WORK}/k "# quit from the main menu\n\n1.0 e\n")
execute_process(COMMAND ${SIM} --keys ${WORK}/k --trace ${WORK}/t --frames ${WORK}/frames
                        --frames-every 2
                RESULT_VARIABLE status ERROR_VARIABLE err)
expect("status EQUAL 0" "quit run ended with status ${status}: ${err}")

file(STRINGS ${WORK}/t lines)
list(LENGTH lines count)
expect("count GREATER 10" "trace has only ${count} lines")
set(screens "")
set(copies 0)
set(copies_in_menu 0)
set(last_copy 0)
set(keys "")
set(menu_t "")
foreach(line IN LISTS lines)
  string(JSON ev ERROR_VARIABLE bad GET "${line}" ev)
  expect("bad STREQUAL NOTFOUND" "not a JSON event: ${line}")
  string(JSON t GET "${line}" t)
  if(ev STREQUAL "screen")
    string(JSON name GET "${line}" name)
    list(APPEND screens ${name})
    if(name STREQUAL "MainMenu")
      set(menu_t ${t})
    endif()
  elseif(ev STREQUAL "copy")
    math(EXPR copies "${copies} + 1")
    string(JSON n GET "${line}" n)
    math(EXPR expected "${last_copy} + 1")
    expect("n EQUAL expected" "copy numbers jump: ${line}")
    set(last_copy ${n})
    string(JSON crc GET "${line}" crc)
    expect("crc MATCHES \"^[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]$\""
           "bad crc in ${line}")
    string(JSON bg GET "${line}" bg)
    if(NOT menu_t STREQUAL "")
      math(EXPR copies_in_menu "${copies_in_menu} + 1")
      expect("bg EQUAL 14" "the menu shows attribute 0 as ${bg}, not yellow")
    endif()
  elseif(ev STREQUAL "key")
    string(JSON key GET "${line}" key)
    list(APPEND keys ${key})
  endif()
endforeach()
list(FIND screens MainMenu menu_at)
expect("menu_at GREATER -1" "no MainMenu screen in the trace: ${screens}")
list(GET screens -1 last_screen)
expect("last_screen STREQUAL Quit" "the run did not end in Quit: ${screens}")
expect("keys STREQUAL e" "keys polled: ${keys}")
# The "e", typed before the menu was reached, is acted on in the menu's first pass.
expect("copies_in_menu EQUAL 1" "${copies_in_menu} copies on the menu")
expect("copies GREATER 1" "only ${copies} copies")
# Every 2nd picture, named by its copy number.
expect("EXISTS ${WORK}/frames/000002.png" "no picture of the 2nd copy")
expect("NOT EXISTS ${WORK}/frames/000001.png" "picture of the 1st copy kept")

# Without keys the run stops when the time is up, also with status 0.
execute_process(COMMAND ${SIM} --until 0.5 RESULT_VARIABLE status)
expect("status EQUAL 0" "timed-out run ended with status ${status}")

# A malformed line is named, with status 2.
file(WRITE ${WORK}/bad "1.0 n\n\n2.0 up x3\n")
execute_process(COMMAND ${SIM} --keys ${WORK}/bad RESULT_VARIABLE status ERROR_VARIABLE err)
expect("status EQUAL 2" "malformed keys file: status ${status}")
expect("err MATCHES \"line 3\"" "the message does not name line 3: ${err}")

# Bad arguments: one line, status 2.
foreach(args "--until;soon" "--bogus" "--frames-every;3" "--start-time;-1")
  execute_process(COMMAND ${SIM} ${args} RESULT_VARIABLE status ERROR_VARIABLE err)
  expect("status EQUAL 2" "'${args}': status ${status}")
  string(STRIP "${err}" err)
  expect("NOT err MATCHES \"\n\"" "'${args}': more than one line: ${err}")
  expect("NOT err STREQUAL \"\"" "'${args}': no message")
endforeach()
