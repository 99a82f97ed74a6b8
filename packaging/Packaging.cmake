# SPDX-License-Identifier: GPL-3.0-or-later
# What is installed beside the programs (man pages, completions, metainfo, the package's
# documents) and the Debian package: `cmake --build build --target package` makes
# korvelin_VERSION_ARCH.deb. Expects GNUInstallDirs, KORVELIN_APP_ID and the program targets.

set(korvelin_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/korvelin)
set(korvelin_maintainer "Korvelin developers <korvelin-dev@example.org>")

# --- Releases, from NEWS.md -------------------------------------------------------------------
# Each heading "## VERSION (YYYY-MM-DD)" is a release of the metainfo; the first must be this
# version, and its bullets and date make the package's changelog (one entry: the earlier
# releases share its date, and a changelog's dates must grow).

# The RFC 5322 date of day YYYY-MM-DD at noon UTC, as a Debian changelog writes it.
function(korvelin_changelog_date out year month day)
    # Days since 1970-01-01 (the civil-from-days inverse of H. Hinnant's algorithm).
    math(EXPR y "${year}")
    math(EXPR m "${month}")
    math(EXPR d "${day}")
    if(m LESS_EQUAL 2)
        math(EXPR y "${y} - 1")
        math(EXPR shifted "${m} + 9")
    else()
        math(EXPR shifted "${m} - 3")
    endif()
    math(EXPR era "${y} / 400")
    math(EXPR year_of_era "${y} - ${era} * 400")
    math(EXPR day_of_year "(153 * ${shifted} + 2) / 5 + ${d} - 1")
    math(EXPR day_of_era
        "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
    math(EXPR epoch "(${era} * 146097 + ${day_of_era} - 719468) * 86400 + 43200")
    set(saved "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
    string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
    set(${out} "${date}" PARENT_SCOPE)
endfunction()

# One changelog item, its words refilled to lines of at most 80 characters (lintian's limit;
# the item's marks are wider than NEWS.md's): "  * " before the first line, "    " before others.
function(korvelin_changelog_item out text)
    # NEWS.md's semicolons come as "<semicolon>", which keeps them out of the list of words.
    string(REGEX REPLACE "[ \t]+" ";" words "${text}")
    set(item "")
    set(line "  *")
    foreach(word IN LISTS words)
        string(REPLACE "<semicolon>" ";" shown "${line} ${word}")
        string(LENGTH "${shown}" length)
        if(length GREATER 80 AND NOT line STREQUAL "  *" AND NOT line STREQUAL "   ")
            string(APPEND item "${line}\n")
            set(line "   ")
        endif()
        string(APPEND line " ${word}")
    endforeach()
    string(REPLACE "<semicolon>" ";" item "${item}${line}\n")
    set(${out} "${item}" PARENT_SCOPE)
endfunction()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md)
file(READ ${PROJECT_SOURCE_DIR}/NEWS.md news)
string(REPLACE ";" "<semicolon>" news "${news}")
string(REPLACE "`" "" news "${news}")
string(REPLACE "\n" ";" news_lines "${news}")
set(korvelin_changelog "")
set(KORVELIN_RELEASES "")
set(release "")
set(item "")
foreach(line IN LISTS news_lines)
    # An item ends where a line is not its continuation.
    if(NOT item STREQUAL "" AND NOT line MATCHES "^  ")
        korvelin_changelog_item(wrapped "${item}")
        string(APPEND korvelin_changelog "${wrapped}")
        set(item "")
    endif()
    if(line MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
        if(NOT release AND NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
            message(FATAL_ERROR "NEWS.md begins with release ${CMAKE_MATCH_1}, "
                                "but project(VERSION) is ${PROJECT_VERSION}")
        endif()
        if(NOT release)
            korvelin_changelog_date(release_date ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
            string(APPEND korvelin_changelog
                "korvelin (${CMAKE_MATCH_1}) unstable; urgency=medium\n\n")
        endif()
        set(release ${CMAKE_MATCH_1})
        string(APPEND KORVELIN_RELEASES "    <release version=\"${release}\" "
            "date=\"${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}\"/>\n")
    elseif(release STREQUAL PROJECT_VERSION AND line MATCHES "^- (.*)$")
        set(item "${CMAKE_MATCH_1}")
    elseif(NOT item STREQUAL "" AND line MATCHES "^  (.*)$")
        string(APPEND item " ${CMAKE_MATCH_1}")
    endif()
endforeach()
if(NOT item STREQUAL "")
    korvelin_changelog_item(wrapped "${item}")
    string(APPEND korvelin_changelog "${wrapped}")
endif()
if(NOT release)
    message(FATAL_ERROR "NEWS.md names no release (a heading \"## VERSION (YYYY-MM-DD)\")")
endif()
string(APPEND korvelin_changelog "\n -- ${korvelin_maintainer}  ${release_date}\n")
string(STRIP "${KORVELIN_RELEASES}" KORVELIN_RELEASES)
set(KORVELIN_RELEASES "    ${KORVELIN_RELEASES}")

set(korvelin_generated ${PROJECT_BINARY_DIR}/packaging)
file(CONFIGURE OUTPUT ${korvelin_generated}/changelog CONTENT "${korvelin_changelog}" @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/org.korvelin.korvelin.metainfo.xml.in
    ${korvelin_generated}/${KORVELIN_APP_ID}.metainfo.xml @ONLY)

# --- Manual pages, from the programs' --help and --version ------------------------------------
find_program(HELP2MAN help2man REQUIRED)
set(korvelin_man_pages "")
set(korvelin_programs korvelin-cli)
if(KORVELIN_BUILD_WINDOW)
    list(APPEND korvelin_programs korvelin)
endif()
foreach(program IN LISTS korvelin_programs)
    set(page ${korvelin_generated}/${program}.1)
    # In English whatever the builder's language; gzip -n leaves out the time, as Debian wants.
    # The help names the window's buttons in Chinese: help2man writes in its own --locale's
    # charset ("?" for all else under its default C), and the first line tells man's preconv
    # that the page is UTF-8.
    add_custom_command(OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E env --unset=LANGUAGE --unset=LC_MESSAGES LC_ALL=C.UTF-8
            LANG=C.UTF-8 ${HELP2MAN} --no-info --section=1 --locale=C.UTF-8
            --include=${PROJECT_SOURCE_DIR}/data/man/${program}.h2m --output=${page}
            $<TARGET_FILE:${program}>
        COMMAND sed -i "1i .\\\\\" -*- coding: UTF-8 -*-" ${page}
        COMMAND gzip -9nf ${page}
        DEPENDS ${program} ${PROJECT_SOURCE_DIR}/data/man/${program}.h2m
        COMMENT "Writing the manual page ${program}(1)"
        VERBATIM)
    list(APPEND korvelin_man_pages ${page}.gz)
endforeach()
add_custom_command(OUTPUT ${korvelin_generated}/changelog.gz
    COMMAND gzip -9nkf ${korvelin_generated}/changelog
    DEPENDS ${korvelin_generated}/changelog
    VERBATIM)
add_custom_target(korvelin_docs ALL DEPENDS ${korvelin_man_pages}
    ${korvelin_generated}/changelog.gz)

install(FILES ${korvelin_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/data/completions/korvelin-cli.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME korvelin-cli)
install(FILES ${PROJECT_SOURCE_DIR}/data/completions/_korvelin-cli
    DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${PROJECT_SOURCE_DIR}/data/completions/korvelin-cli.fish
    DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
if(KORVELIN_BUILD_WINDOW)
    install(FILES ${korvelin_generated}/${KORVELIN_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${korvelin_generated}/changelog.gz
    DESTINATION ${korvelin_doc_dir})

# --- Checks of what is installed (with the tests) ----------------------------------------------
if(BUILD_TESTING)
    add_test(NAME completions COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/check-completions.sh
        $<TARGET_FILE:korvelin-cli>)
    set(man_arguments "")
    foreach(program IN LISTS korvelin_programs)
        list(APPEND man_arguments ${korvelin_generated}/${program}.1.gz $<TARGET_FILE:${program}>)
    endforeach()
    add_test(NAME man-pages COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/check-man.sh
        ${man_arguments})
    # lintian's debian-changelog-line-too-long
    add_test(NAME changelog COMMAND bash -c
        "! LC_ALL=C.UTF-8 grep -nE '^  .{79}' \"$0\"" ${korvelin_generated}/changelog)
    find_program(APPSTREAMCLI appstreamcli)
    if(APPSTREAMCLI AND KORVELIN_BUILD_WINDOW)
        add_test(NAME metainfo COMMAND ${APPSTREAMCLI} validate --no-net --pedantic
            ${korvelin_generated}/${KORVELIN_APP_ID}.metainfo.xml)
    endif()
    find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
    if(DESKTOP_FILE_VALIDATE AND KORVELIN_BUILD_WINDOW)
        add_test(NAME desktop-file COMMAND ${DESKTOP_FILE_VALIDATE}
            ${PROJECT_SOURCE_DIR}/app/window/resources/korvelin.desktop)
    endif()
endif()

# --- The Debian package ------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvelin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Valdorin")
set(CPACK_PACKAGE_CONTACT "${korvelin_maintainer}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "back up a blog and its photo album")
# The summary is the synopsis; this is the extended description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Korvelin makes a local copy of a blog on a GBK blog service: every article as
a standalone UTF-8 page, a dated index page per backup and a contents page
with a search box; the next backup fetches only the new articles. It also
downloads the user's default photo album.
.
The package holds the desktop window (korvelin) and the command line
(korvelin-cli), in English and Simplified Chinese.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends names the packages of the shared libraries the programs link (Qt, libcurl, ICU, zlib,
# libdeflate, OpenSSL's libcrypto, libzip), as dpkg-shlibdeps finds them for the release built
# on; scripts/test-package.sh checks.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window needs a platform plugin; Qt's own texts in other languages are welcome.
if(KORVELIN_BUILD_WINDOW)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
# bash reads the completion only with bash-completion installed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, bash-completion")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
