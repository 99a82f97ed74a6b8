# SPDX-License-Identifier: GPL-3.0-or-later
# The core library, shared by the programs, the tests, the benchmark and the fuzz build.
# Expects Qt6::Core, CURL::libcurl and ICU::uc to be found, and KORVELIN_VERSION to be set.
find_package(ZLIB REQUIRED)  # the WARC writer's gzip members
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)  # the WACZ package
get_filename_component(korvelin_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
# The core: page access, the shared run machinery, the backup and album runs. Qt Core only —
# never Widgets.
add_library(korvelin_core STATIC
    ${korvelin_root}/util/AtomicFile.cpp
    ${korvelin_root}/util/FileVersion.cpp
    ${korvelin_root}/util/Folder.cpp
    ${korvelin_root}/util/FileLock.cpp
    ${korvelin_root}/util/RegularFile.cpp
    ${korvelin_root}/util/Durable.cpp
    ${korvelin_root}/util/WriteAll.cpp
    ${korvelin_root}/util/LineSorter.cpp
    ${korvelin_root}/util/LineBlocks.cpp
    ${korvelin_root}/util/OneLine.cpp
    ${korvelin_root}/util/GbkDecode.cpp
    ${korvelin_root}/config/IniEncoding.cpp
    ${korvelin_root}/config/IniFile.cpp
    ${korvelin_root}/config/Settings.cpp
    ${korvelin_root}/config/SettingsTable.cpp
    ${korvelin_root}/page/Gbk.cpp
    ${korvelin_root}/page/PageText.cpp
    ${korvelin_root}/page/ServiceAddress.cpp
    ${korvelin_root}/page/HtmlStart.cpp
    ${korvelin_root}/page/HttpClient.cpp
    ${korvelin_root}/page/HttpHead.cpp
    ${korvelin_root}/page/WarcRecord.cpp
    ${korvelin_root}/page/Cdxj.cpp
    ${korvelin_root}/page/WarcWriter.cpp
    ${korvelin_root}/page/WaczPackage.cpp
    ${korvelin_root}/page/LinkList.cpp
    ${korvelin_root}/page/Extract.cpp
    ${korvelin_root}/page/ArticleDate.cpp
    ${korvelin_root}/page/PageAccess.cpp
    ${korvelin_root}/page/Pacer.cpp
    ${korvelin_root}/page/HostShare.cpp
    ${korvelin_root}/run/UserName.cpp
    ${korvelin_root}/run/LaunchList.cpp
    ${korvelin_root}/run/PageWindow.cpp
    ${korvelin_root}/run/ListWalk.cpp
    ${korvelin_root}/archive/BackupFolder.cpp
    ${korvelin_root}/archive/HtmlAttributes.cpp
    ${korvelin_root}/archive/ArticlePage.cpp
    ${korvelin_root}/archive/ArticlePictures.cpp
    ${korvelin_root}/archive/PictureStore.cpp
    ${korvelin_root}/archive/IndexPage.cpp
    ${korvelin_root}/archive/SavedRecord.cpp
    ${korvelin_root}/archive/RecordLine.cpp
    ${korvelin_root}/archive/SavedRecordIndex.cpp
    ${korvelin_root}/archive/ContentsPage.cpp
    ${korvelin_root}/archive/ResumeState.cpp
    ${korvelin_root}/archive/RecordFromIndex.cpp
    ${korvelin_root}/archive/Commit.cpp
    ${korvelin_root}/archive/FolderCheck.cpp
    ${korvelin_root}/backup/ArticleDownload.cpp
    ${korvelin_root}/backup/ArticleStore.cpp
    ${korvelin_root}/backup/ResumePoint.cpp
    ${korvelin_root}/backup/BackupRun.cpp
    ${korvelin_root}/backup/RepairRun.cpp
    ${korvelin_root}/album/PictureDownload.cpp
    ${korvelin_root}/album/AlbumRun.cpp
)
target_include_directories(korvelin_core PUBLIC ${korvelin_root})
target_link_libraries(korvelin_core PUBLIC Qt6::Core PRIVATE CURL::libcurl ICU::uc ZLIB::ZLIB
    PkgConfig::LIBZIP)
target_compile_definitions(korvelin_core PUBLIC KORVELIN_VERSION="${KORVELIN_VERSION}")
