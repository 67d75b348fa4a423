# The date a build stands for, as seconds since 1970 (SOURCE_DATE_EPOCH, as Debian's reproducible builds
# use it): the environment's SOURCE_DATE_EPOCH when it is set; otherwise the date of the last commit when
# the source tree is a git checkout; otherwise (a tree unpacked without its history) the date of the
# latest entry of packaging/changelog. Two builds of one commit thus print the same banner and give the
# same programs and package, wherever and whenever they are built.
function(zephalin_source_date_epoch out source_dir)
    if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
        set(${out} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
        return()
    endif()
    find_program(ZEPHALIN_GIT git)
    if(ZEPHALIN_GIT)
        # Only the tree's own history: a tree unpacked inside another checkout must not take its date.
        execute_process(COMMAND ${ZEPHALIN_GIT} -C ${source_dir} rev-parse --show-toplevel
                        OUTPUT_VARIABLE top RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(status EQUAL 0)
            file(REAL_PATH "${top}" top)
            file(REAL_PATH "${source_dir}" source)
        endif()
        if(status EQUAL 0 AND top STREQUAL source)
            execute_process(COMMAND ${ZEPHALIN_GIT} -C ${source_dir} log -1 --format=%ct
                            OUTPUT_VARIABLE epoch RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE
                            ERROR_QUIET)
            if(status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
                set(${out} ${epoch} PARENT_SCOPE)
                return()
            endif()
        endif()
    endif()
    # The changelog's trailer line: " -- NAME <ADDRESS>  Sat, 26 Dec 2026 00:00:00 +0000".
    file(STRINGS ${source_dir}/packaging/changelog trailer REGEX "^ -- .*>  " LIMIT_COUNT 1)
    string(REGEX REPLACE "^ -- .*>  " "" date "${trailer}")
    execute_process(COMMAND date -u -d "${date}" +%s OUTPUT_VARIABLE epoch RESULT_VARIABLE status
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
        set(${out} ${epoch} PARENT_SCOPE)
    else()
        set(${out} 0 PARENT_SCOPE)
    endif()
endfunction()

# Run as a script (cmake -P cmake/source_date_epoch.cmake), it prints the source tree's date.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    get_filename_component(zephalin_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
    zephalin_source_date_epoch(epoch ${zephalin_root})
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${epoch})
endif()
