// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/FolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace korvelin {

std::optional<FolderWatch> FolderWatch::start(const QString& folder) {
    FileDescriptor fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd) return std::nullopt;
    // IN_ONLYDIR makes the watch fail on anything but a folder, so start() returns nothing for a
    // plain file.
    const uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                          IN_MOVE_SELF | IN_ONLYDIR;
    if (::inotify_add_watch(fd.get(), QFile::encodeName(folder).constData(), mask) < 0)
        return std::nullopt;
    return FolderWatch(std::move(fd));
}

std::optional<std::vector<FolderWatch::Change>> FolderWatch::changes() {
    std::vector<Change> seen;
    // Once gone_ is set it stays set: later looks still drain the queue but return nothing.
    bool lost = gone_;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd_.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            // EAGAIN means the queue is drained, the normal way out of this loop; another error
            // ends the watch for good.
            if (errno != EAGAIN) gone_ = lost = true;
            break;
        }
        if (got == 0) break;
        for (ssize_t at = 0; at < got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof(inotify_event);
            // Events vary in length: the header, then `len` bytes of name. Stepping on here,
            // before the tests below, lets each `continue` reach the next event.
            at += ssize_t(sizeof(inotify_event) + event.len);
            // An overflow spoils this look alone, unlike the cases below that end the watch.
            if (event.mask & IN_Q_OVERFLOW) lost = true;
            if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) gone_ = lost = true;
            if (event.mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) continue;
            if (!(event.mask & IN_ISDIR) || event.len == 0) continue;
            // `len` counts the null bytes that pad the name, so the name is cut at the first of
            // them.
            seen.push_back(
                {QFile::decodeName(QByteArray(name, qsizetype(::strnlen(name, event.len)))),
                 (event.mask & (IN_CREATE | IN_MOVED_TO)) != 0});
        }
    }
    if (lost) return std::nullopt;
    return seen;
}

}  // namespace korvelin
