# cmake -P script: the manual pages tavex(1) and tavex-COMMAND(1), one per command the tool's
# help lists, made by help2man from the tool's own help texts, so that they say what the
# tool says, and NAME.1.gz of each. Given: TOOL, HELP2MAN, SED, GZIP, OUT_DIR, VERSION.
file(REMOVE_RECURSE ${OUT_DIR})
file(MAKE_DIRECTORY ${OUT_DIR}/programs)

execute_process(COMMAND ${TOOL} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TOOL} --help failed (${status})")
endif()
# The commands: the lines "  NAME   SUMMARY" between "Commands:" and the next blank line.
string(REGEX MATCH "\nCommands:\n([^\n]+\n)+" listing "${help}")
set(names "")
while(listing MATCHES "\n  ([a-z][a-z0-9-]*)  +([^\n]*)(.*)$")
  set(name ${CMAKE_MATCH_1})
  set(summary_${name} "${CMAKE_MATCH_2}")
  set(listing "${CMAKE_MATCH_3}")
  list(APPEND names ${name})
endwhile()
if(NOT names)
  message(FATAL_ERROR "no commands found in the output of ${TOOL} --help:\n${help}")
endif()

# help2man reads a program's --help; these programs give it the tool's text with GNU's
# "Usage:" heading and "  or:" for a further synopsis line, which it makes the SYNOPSIS of.
function(help_program page words)
  file(WRITE ${OUT_DIR}/programs/${page}
       "#!/bin/sh\n\"${TOOL}\" ${words} --help | \"${SED}\" -e '1s/^usage:/Usage:/' "
       "-e 's/^       tavex /  or:  tavex /'\n")
  file(CHMOD ${OUT_DIR}/programs/${page} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()

function(make_page page summary include_text)
  file(WRITE ${OUT_DIR}/programs/${page}.h2m "${include_text}")
  execute_process(
    COMMAND ${HELP2MAN} --no-info --section=1 "--name=${summary}" "--version-string=${VERSION}"
            "--include=${OUT_DIR}/programs/${page}.h2m" "--output=${OUT_DIR}/${page}.1"
            ${OUT_DIR}/programs/${page}
    RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "help2man failed for ${page} (${status}):\n${err}")
  endif()
  # help2man makes an indented block of the help (an example, a listing) an indented
  # paragraph, which man fills into one run of words: each such block is kept line by line
  # instead (.nf ... .fi), without the bold help2man gives to words starting with '-'.
  execute_process(COMMAND ${SED} -i -f ${OUT_DIR}/programs/examples.sed ${OUT_DIR}/${page}.1
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "sed failed for ${page}.1 (${status})")
  endif()
  # -n: no name or time stamp in the compressed file.
  execute_process(COMMAND ${GZIP} -9 -n -c ${OUT_DIR}/${page}.1
                  OUTPUT_FILE ${OUT_DIR}/${page}.1.gz RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed for ${page}.1 (${status})")
  endif()
endfunction()

file(WRITE ${OUT_DIR}/programs/examples.sed [=[
/^\.IP$/{
a\
.nf
:line
n
/^\./!{
s/\\f[BRI]//g
b line
}
i\
.fi
}
]=])

set(see_also "")
foreach(name ${names})
  string(APPEND see_also ".BR tavex-${name} (1)\n")
  help_program(tavex-${name} ${name})
  make_page(tavex-${name} "${summary_${name}}" "[SEE ALSO]\n.BR tavex (1)\n")
endforeach()
help_program(tavex "")
make_page(tavex "inspect, check, query, edit, convert and draw mechanical model files"
          "[SEE ALSO]\n${see_also}")
file(REMOVE_RECURSE ${OUT_DIR}/programs)
