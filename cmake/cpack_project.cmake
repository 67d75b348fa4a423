# Read by cpack before it packs: the package's file and archive dates are the source date
# (source_date_epoch.cmake), which cpack's Debian generator takes from SOURCE_DATE_EPOCH.
include(${CMAKE_CURRENT_LIST_DIR}/source_date_epoch.cmake)
zephalin_source_date_epoch(epoch ${CPACK_ZEPHALIN_SOURCE_DIR})
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
