# Gives a program folder the empty data files it lacks: cmake -Dtemplates=<folder> -Ddest=<folder> -P this file
# (the install sets both itself). An existing Dossaros.mdb or Dossaros.mdw, damaged or not, even a dangling
# link, is never touched: it is somebody's filing system.
if(NOT DEFINED templates OR NOT DEFINED dest)
    message(FATAL_ERROR "SeedDataFiles.cmake needs -Dtemplates=<folder> and -Ddest=<folder>")
endif()
set(dest "$ENV{DESTDIR}${dest}")
file(MAKE_DIRECTORY "${dest}")
foreach(name Dossaros.mdb Dossaros.mdw)
    set(target "${dest}/${name}")
    if(EXISTS "${target}" OR IS_SYMLINK "${target}")
        message(STATUS "Kept: ${target}")
        continue()
    endif()
    # The copy keeps the template's owner-only mode from its first byte and only appears under the data
    # file's name once complete; the rename refuses to replace a file that appeared meanwhile.
    set(part "${dest}/.${name}.part")
    file(REMOVE "${part}")
    file(COPY_FILE "${templates}/${name}" "${part}" RESULT copied)
    if(NOT copied STREQUAL "0")
        file(REMOVE "${part}")
        message(FATAL_ERROR "Cannot write ${part}: ${copied}")
    endif()
    file(CHMOD "${part}" PERMISSIONS OWNER_READ OWNER_WRITE)
    file(RENAME "${part}" "${target}" NO_REPLACE RESULT renamed)
    if(NOT renamed STREQUAL "0")
        file(REMOVE "${part}")
        message(STATUS "Kept: ${target}")
        continue()
    endif()
    # Some systems' no-replace rename is a hard link that leaves the old name behind.
    file(REMOVE "${part}")
    message(STATUS "Installing: ${target}")
endforeach()
