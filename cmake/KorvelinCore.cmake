# SPDX-License-Identifier: GPL-3.0-or-later
# The core library, shared by the programs, the tests, the benchmark and the fuzz build.
# Expects Qt6::Core, CURL::libcurl and ICU::uc to be found, and KORVELIN_VERSION to be set.
find_package(ZLIB REQUIRED)  # gzip members streamed, HTTP deflate bodies
find_package(OpenSSL REQUIRED COMPONENTS Crypto)  # SHA-1 digests of archived transfers
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)  # the WACZ package
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)  # a web archive's records
get_filename_component(korvelin_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
# The core: transport, the service's pages, the web archive, the shared run machinery, the
# backup and album runs. Qt Core only — never Widgets.
add_library(korvelin_core STATIC
    ${korvelin_root}/util/AtomicFile.cpp
    ${korvelin_root}/util/FileVersion.cpp
    ${korvelin_root}/util/Folder.cpp
    ${korvelin_root}/util/FileLock.cpp
    ${korvelin_root}/util/RegularFile.cpp
    ${korvelin_root}/util/Durable.cpp
    ${korvelin_root}/util/WriteAll.cpp
    ${korvelin_root}/util/FieldEscape.cpp
    ${korvelin_root}/util/GroupSync.cpp
    ${korvelin_root}/util/Executor.cpp
    ${korvelin_root}/util/RunSyncs.cpp
    ${korvelin_root}/util/ProcessMemory.cpp
    ${korvelin_root}/util/FolderWatch.cpp
    ${korvelin_root}/util/SliceWriter.cpp
    ${korvelin_root}/util/CompactStrings.cpp
    ${korvelin_root}/util/SystemError.cpp
    ${korvelin_root}/util/FileDescriptor.cpp
    ${korvelin_root}/util/LineSorter.cpp
    ${korvelin_root}/util/LineBlocks.cpp
    ${korvelin_root}/util/OneLine.cpp
    ${korvelin_root}/util/Deflater.cpp
    ${korvelin_root}/util/GzipMember.cpp
    ${korvelin_root}/util/Sha1.cpp
    ${korvelin_root}/util/GbkDecode.cpp
    ${korvelin_root}/words/RunLines.cpp
    ${korvelin_root}/words/RecordLines.cpp
    ${korvelin_root}/words/CheckLines.cpp
    ${korvelin_root}/words/ArticleLines.cpp
    ${korvelin_root}/words/FleetLines.cpp
    ${korvelin_root}/words/WindowLines.cpp
    ${korvelin_root}/config/IniEncoding.cpp
    ${korvelin_root}/config/IniFile.cpp
    ${korvelin_root}/config/Settings.cpp
    ${korvelin_root}/config/SettingsTable.cpp
    ${korvelin_root}/http/ExchangeCapture.cpp
    ${korvelin_root}/http/HtmlStart.cpp
    ${korvelin_root}/http/HttpClient.cpp
    ${korvelin_root}/http/HttpHead.cpp
    ${korvelin_root}/http/TransferFailure.cpp
    ${korvelin_root}/http/Pacer.cpp
    ${korvelin_root}/service/Gbk.cpp
    ${korvelin_root}/service/PageText.cpp
    ${korvelin_root}/service/ServiceAddress.cpp
    ${korvelin_root}/service/LinkList.cpp
    ${korvelin_root}/service/Extract.cpp
    ${korvelin_root}/service/ArticleDate.cpp
    ${korvelin_root}/service/PageAccess.cpp
    ${korvelin_root}/service/HostShare.cpp
    ${korvelin_root}/service/ListPageSize.cpp
    ${korvelin_root}/warc/WarcRecord.cpp
    ${korvelin_root}/warc/Cdxj.cpp
    ${korvelin_root}/warc/RecordBuilders.cpp
    ${korvelin_root}/warc/WarcWriter.cpp
    ${korvelin_root}/warc/WaczPackage.cpp
    ${korvelin_root}/run/UserName.cpp
    ${korvelin_root}/run/LaunchList.cpp
    ${korvelin_root}/run/PageWindow.cpp
    ${korvelin_root}/run/ListWalk.cpp
    ${korvelin_root}/run/WalkSource.cpp
    ${korvelin_root}/run/FixedSource.cpp
    ${korvelin_root}/run/RunFolders.cpp
    ${korvelin_root}/run/RunWarc.cpp
    ${korvelin_root}/run/ClosingLine.cpp
    ${korvelin_root}/run/DownloadSlots.cpp
    ${korvelin_root}/run/RunDriver.cpp
    ${korvelin_root}/run/Fleet.cpp
    ${korvelin_root}/archive/BackupFolder.cpp
    ${korvelin_root}/archive/HtmlAttributes.cpp
    ${korvelin_root}/archive/ArticlePage.cpp
    ${korvelin_root}/archive/ArticlePictures.cpp
    ${korvelin_root}/archive/ArticleEntry.cpp
    ${korvelin_root}/archive/IndexPage.cpp
    ${korvelin_root}/archive/SavedRecord.cpp
    ${korvelin_root}/archive/RecordLine.cpp
    ${korvelin_root}/archive/SavedRecordIndex.cpp
    ${korvelin_root}/archive/ContentsPage.cpp
    ${korvelin_root}/archive/ResumeBook.cpp
    ${korvelin_root}/archive/BlogsFolder.cpp
    ${korvelin_root}/archive/ResumeJournal.cpp
    ${korvelin_root}/archive/RecordFromIndex.cpp
    ${korvelin_root}/archive/PageJournal.cpp
    ${korvelin_root}/archive/RecordFromJournal.cpp
    ${korvelin_root}/archive/Commit.cpp
    ${korvelin_root}/archive/FolderCheck.cpp
    ${korvelin_root}/fetch/DownloadToFile.cpp
    ${korvelin_root}/fetch/PictureStore.cpp
    ${korvelin_root}/fetch/FolderRun.cpp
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
    OpenSSL::Crypto PkgConfig::LIBZIP PkgConfig::LIBDEFLATE)
target_compile_definitions(korvelin_core PUBLIC KORVELIN_VERSION="${KORVELIN_VERSION}")
