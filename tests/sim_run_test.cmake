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

# expect_refused("<what>" <args...>): status 2 and one line on stderr, and soon: a refusal that
# hangs is a fault too.
function(expect_refused what)
  execute_process(COMMAND ${SIM} ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE err
                  OUTPUT_QUIET TIMEOUT 120)
  expect("status EQUAL 2" "${what}: status ${status}: ${err}")
  string(STRIP "${err}" err)
  expect("NOT err STREQUAL \"\"" "${what}: no message")
  expect("NOT err MATCHES \"\n\"" "${what}: more than one line: ${err}")
  set(last_error "${err}" PARENT_SCOPE)
endfunction()

# --- Recording and replaying ---
# A race with taps and a held key, recorded while traced, replays to the same trace and the same
# pictures.
file(WRITE ${WORK}/race.keys "6 n\n9.6 up x8 0.03\n11.9 right x5 0.03\n13 hold up 2\n")
execute_process(COMMAND ${SIM} --keys ${WORK}/race.keys --until 18 --record ${WORK}/race.rec
                        --trace ${WORK}/live.trace --frames ${WORK}/live --frames-every 20
                RESULT_VARIABLE status ERROR_VARIABLE err)
expect("status EQUAL 0" "recorded run: status ${status}: ${err}")
execute_process(COMMAND ${SIM} --replay ${WORK}/race.rec --trace ${WORK}/replay.trace
                        --frames ${WORK}/replay --frames-every 20
                        --gif ${WORK}/race.gif --from 9.9 --to 17
                RESULT_VARIABLE status ERROR_VARIABLE err)
expect("status EQUAL 0" "replay: status ${status}: ${err}")
expect("err STREQUAL \"\"" "replay: a message: ${err}")
file(READ ${WORK}/live.trace live)
file(READ ${WORK}/replay.trace again)
expect("live STREQUAL again" "the replay's trace is not the recorded run's")
file(GLOB live_frames RELATIVE ${WORK}/live ${WORK}/live/*.png)
file(GLOB replay_frames RELATIVE ${WORK}/replay ${WORK}/replay/*.png)
list(LENGTH live_frames frame_count)
expect("frame_count GREATER 10" "only ${frame_count} pictures of the recorded run")
expect("live_frames STREQUAL replay_frames" "the replay's pictures are others")
foreach(f IN LISTS live_frames)
  file(SHA256 ${WORK}/live/${f} a)
  file(SHA256 ${WORK}/replay/${f} b)
  expect("a STREQUAL b" "picture ${f} differs in the replay")
endforeach()
file(READ ${WORK}/race.gif gif_head LIMIT 6 HEX)
expect("gif_head STREQUAL 474946383961" "the GIF does not start as one: ${gif_head}")
file(SIZE ${WORK}/race.gif gif_size)
expect("gif_size GREATER 10000 AND gif_size LESS 1000000" "a GIF of 7 s of race is ${gif_size} bytes")
# A replay recorded again is the very same file: the same results, cut into the same blocks.
execute_process(COMMAND ${SIM} --replay ${WORK}/race.rec --record ${WORK}/again.rec
                RESULT_VARIABLE status)
expect("status EQUAL 0" "a replay recorded again: status ${status}")
file(SHA256 ${WORK}/race.rec rec_sum)
file(SHA256 ${WORK}/again.rec again_sum)
expect("rec_sum STREQUAL again_sum" "a replay recorded again is another file")
# --until stops a replay early, and the trace then is the start of the whole one.
execute_process(COMMAND ${SIM} --replay ${WORK}/race.rec --until 8 --trace ${WORK}/short.trace
                RESULT_VARIABLE status)
expect("status EQUAL 0" "a replay stopped by --until: status ${status}")
file(READ ${WORK}/short.trace short)
string(LENGTH "${short}" short_length)
string(SUBSTRING "${live}" 0 ${short_length} live_start)
expect("short_length GREATER 1000 AND short STREQUAL live_start"
       "the replay up to 8 s is not the start of the whole")

# Files that are not whole recordings: status 2, one line that names the file. The damaged
# copies are made with the shell's own tools (the corrupt one gets the file's first byte, a "G",
# in the middle).
file(SIZE ${WORK}/race.rec rec_size)
math(EXPR middle "${rec_size} / 2")
math(EXPR cut "${rec_size} - 3")
set(rec ${WORK}/race.rec)
set(damage
    "not|echo 6 n >BAD|is not a GRAVELSPRINT recording"
    "empty|: >BAD|is empty"
    "cut_header|head -c 12 ${rec} >BAD|truncated inside its header"
    "corrupt|cp ${rec} BAD && dd if=${rec} of=BAD bs=1 count=1 seek=${middle} conv=notrunc 2>/dev/null|is corrupt")
foreach(entry IN LISTS damage)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 name)
  list(GET entry 1 make)
  list(GET entry 2 message)
  string(REPLACE "BAD" "${WORK}/${name}.rec" make "${make}")
  execute_process(COMMAND sh -c "${make}" RESULT_VARIABLE made)
  expect("made EQUAL 0" "cannot make the recording ${name}: ${make}")
  expect_refused("recording ${name}" --replay ${WORK}/${name}.rec --trace ${WORK}/bad.trace)
  expect("last_error MATCHES \"${name}.rec\"" "recording ${name}: the file is not named: ${last_error}")
  expect("last_error MATCHES \"${message}\"" "recording ${name}: ${last_error}")
  expect("NOT EXISTS ${WORK}/bad.trace" "recording ${name}: a trace was left")
endforeach()

# A copy cut short inside a block (a partial download) replays its whole blocks, as the file cut
# at the last of them does, and says where it ends.
execute_process(COMMAND sh -c "head -c ${cut} ${rec} >${WORK}/cut_block.rec")
execute_process(COMMAND ${SIM} --replay ${WORK}/cut_block.rec --trace ${WORK}/cut_block.trace
                RESULT_VARIABLE status ERROR_VARIABLE err)
expect("status EQUAL 0" "a recording cut inside a block: status ${status}: ${err}")
expect("err MATCHES \"^gravelsprint-sim: [^\n]*cut_block.rec ends where its session was cut off, [0-9]+ bytes into block [0-9]+ at byte [0-9]+, which is left out; replayed the [0-9]+[.][0-9][0-9] s it holds\n$\""
       "a recording cut inside a block: ${err}")
file(READ ${WORK}/cut_block.trace cut_trace)
string(LENGTH "${cut_trace}" cut_length)
expect("cut_length GREATER 1000" "a recording cut inside a block replayed ${cut_length} bytes of trace")

# --- The inputs, as a careful user tries them ---
file(WRITE ${WORK}/k2 "1.0 e\n")
file(READ ${WORK}/k2 k2_before)
expect_refused("--trace naming the keys file" --keys ${WORK}/k2 --trace ${WORK}/k2)
expect_refused("--gif naming the keys file" --keys ${WORK}/k2 --gif ${WORK}/k2)
expect_refused("--record naming the keys file" --keys ${WORK}/k2 --record ${WORK}/./k2)
expect_refused("--trace naming the recording" --replay ${WORK}/race.rec --trace ${WORK}/race.rec)
expect_refused("--trace and --gif one file" --keys ${WORK}/k2 --trace ${WORK}/o --gif ${WORK}/o)
file(READ ${WORK}/k2 k2_after)
expect("k2_before STREQUAL k2_after" "the keys file was written over")
file(SIZE ${WORK}/race.rec rec_size)
expect("rec_size GREATER 100" "the recording was written over")
expect_refused("a folder as the script" --keys ${WORK})
expect_refused("an empty script name" --keys "")
expect_refused("a folder as the recording" --replay ${WORK})
expect_refused("an empty recording name" --replay "")
expect_refused("keys and a replay" --keys ${WORK}/k2 --replay ${WORK}/race.rec)
expect_refused("a replay with its own key repeat" --replay ${WORK}/race.rec --key-repeat system)
expect_refused("--from after --to" --keys ${WORK}/k2 --gif ${WORK}/g.gif --from 5 --to 2)
expect_refused("--gif-scale 0" --keys ${WORK}/k2 --gif ${WORK}/g.gif --gif-scale 0)

# A script of a few kilobytes that asks for millions of presses is refused at once.
string(REPEAT "6 up x100000 0\n" 20 many)
file(WRITE ${WORK}/many.keys "${many}")
expect_refused("too many presses" --keys ${WORK}/many.keys)
expect("last_error MATCHES \"line 11\" AND last_error MATCHES \"more than 1000000 key events\""
       "too many presses: ${last_error}")

# A bad line is quoted short, and what it holds of terminal escapes is shown, not sent.
string(ASCII 27 esc)
string(REPEAT "9" 100000 long_number)
file(WRITE ${WORK}/long.keys "1.0 e\n${esc}[31m${long_number} e\n")
expect_refused("a long bad line" --keys ${WORK}/long.keys)
string(LENGTH "${last_error}" error_length)
expect("error_length LESS 300" "the message of a long bad line is ${error_length} characters")
expect("NOT last_error MATCHES \"${esc}\"" "an escape byte reached the terminal")
expect("last_error MATCHES \"line 2\"" "the long line is not named: ${last_error}")
# A "script" with no line end at all, not even at the end of time, is refused at its first line.
expect_refused("an endless line" --keys /dev/zero)
expect("last_error MATCHES \"line 1 .*longer than 4096 characters\""
       "an endless line: ${last_error}")

# A picture's name taken already is refused before the run, which then leaves everything as it
# was; a run that fails at its end (a trace that a full disk does not take) leaves neither its
# other outputs nor its pictures, and an older file of that name stays as it was.
file(WRITE ${WORK}/kept.trace "an older trace\n")
file(MAKE_DIRECTORY ${WORK}/blocked/000002.png)
file(WRITE ${WORK}/blocked/000002.png/mine "not the simulator's\n")
expect_refused("a picture's name taken" --keys ${WORK}/race.keys --until 5 --trace ${WORK}/kept.trace
               --frames ${WORK}/blocked --gif ${WORK}/failed.gif)
expect("last_error MATCHES \"already holds 000002.png\"" "a picture's name taken: ${last_error}")
execute_process(COMMAND ${SIM} --keys ${WORK}/race.keys --until 5 --trace /dev/full
                        --record ${WORK}/kept.trace --frames ${WORK}/fresh --gif ${WORK}/failed.gif
                RESULT_VARIABLE status ERROR_VARIABLE err)
expect("status EQUAL 1" "a run whose trace cannot be written: status ${status}: ${err}")
file(READ ${WORK}/kept.trace kept)
expect("kept STREQUAL \"an older trace\n\"" "the older file was changed: ${kept}")
expect("NOT EXISTS ${WORK}/blocked/000001.png" "the refused run wrote a picture")
expect("NOT EXISTS ${WORK}/fresh" "the failed run's pictures were left")
expect("EXISTS ${WORK}/blocked/000002.png/mine" "the run took away what was not its own")
expect("NOT EXISTS ${WORK}/failed.gif" "the failed run's GIF was left")
file(GLOB partial ${WORK}/.*partial ${WORK}/blocked/.*partial)
expect("partial STREQUAL \"\"" "temporary files were left: ${partial}")
# Outputs are checked before the run: a trace in a missing folder is refused at once.
expect_refused("a trace in a missing folder" --keys ${WORK}/k2 --trace ${WORK}/no/such/t)
