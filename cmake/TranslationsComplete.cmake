# Fails when a station text has no translation, or a translation no text: runs lupdate over
# the sources into a copy of each .ts file and looks for unfinished or vanished entries.
# -D LUPDATE=... -D SOURCE_DIR=... -D WORK_DIR=... -D TS="a.ts;b.ts"
file(MAKE_DIRECTORY ${WORK_DIR})
# The sources whose texts are translated, as `make translations` reads them.
file(STRINGS ${SOURCE_DIR}/app/station/translations/sources.txt sources)
list(TRANSFORM sources PREPEND ${SOURCE_DIR}/)
foreach(ts IN LISTS TS)
  get_filename_component(name ${ts} NAME)
  set(copy ${WORK_DIR}/${name})
  configure_file(${ts} ${copy} COPYONLY)
  execute_process(
    COMMAND ${LUPDATE} -silent -I ${SOURCE_DIR}
            -tr-function-alias QT_TRANSLATE_NOOP+=QUORVANE_TRANSLATABLE -locations none
            ${sources} -ts ${copy}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "lupdate failed on ${name}")
  endif()
  file(READ ${copy} text)
  string(REGEX MATCHALL "<source>[^<]*</source>[ \n\r\t]*<translation type=\"(unfinished|vanished|obsolete)\"" open "${text}")
  list(LENGTH open count)
  if(count GREATER 0)
    string(REPLACE ";" "\n" open "${open}")
    message(FATAL_ERROR "${name}: ${count} entries without a translation or without a text; "
                        "run 'make translations':\n${open}")
  endif()
  message(STATUS "${name}: every station text has its translation")
endforeach()
