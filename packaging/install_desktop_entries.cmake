# Run by `cmake --install` and CPack (see CMakeLists.txt beside it) with
# roomwalkDataDir and roomwalkEntrySources set.
if(IS_ABSOLUTE "${roomwalkDataDir}")
    set(dataDir "${roomwalkDataDir}")
else()
    set(dataDir "${CMAKE_INSTALL_PREFIX}/${roomwalkDataDir}")
endif()
set(houseDir "${dataDir}/roomwalk/house")
foreach(entry roomwalk roomwalk-windowed)
    set(target "$ENV{DESTDIR}${dataDir}/applications/${entry}.desktop")
    message(STATUS "Installing: ${target}")
    configure_file("${roomwalkEntrySources}/${entry}.desktop.in" "${target}" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
endforeach()
