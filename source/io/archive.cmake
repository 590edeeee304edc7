# The archive reader: 7z through the LZMA SDK's decoder, zip through minizip over zlib.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::MINIZIP)
    pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET GLOBAL minizip)
endif()

set(archive_sources ZipEntryInputStream.cpp ZipFile7Zip.cpp ZipFileInfoZip.cpp
    ZipFileInputStream.cpp)
list(TRANSFORM archive_sources PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
# The io library may already have picked these up with its own glob.
get_target_property(io_sources io SOURCES)
foreach(source ${archive_sources})
    if(NOT source IN_LIST io_sources)
        target_sources(io PRIVATE ${source})
    endif()
endforeach()
target_link_libraries(io PRIVATE lzma_sdk PkgConfig::MINIZIP)
