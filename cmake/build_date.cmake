# Run at every build (cmake -DSOURCE_DIR=... -DOUTPUT=... -P build_date.cmake): writes the banner's date,
# "Mmm dd yyyy hh:mm:ss" in UTC from the source date (source_date_epoch.cmake), into the header OUTPUT,
# and touches it only when the date changed, so that only a new commit rebuilds the banner.
include(${CMAKE_CURRENT_LIST_DIR}/source_date_epoch.cmake)
zephalin_source_date_epoch(epoch ${SOURCE_DIR})
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
# string(TIMESTAMP) takes the time from SOURCE_DATE_EPOCH; the month's name is spelt here, not by a locale.
string(TIMESTAMP month "%m" UTC)
string(TIMESTAMP rest "%d %Y %H:%M:%S" UTC)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
math(EXPR index "${month} - 1")
list(GET months ${index} name)
set(text "// Written by cmake/build_date.cmake at each build.\n#define ZEPHALIN_BUILD_DATE \"${name} ${rest}\"\n")
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
    file(WRITE ${OUTPUT} "${text}")
endif()
