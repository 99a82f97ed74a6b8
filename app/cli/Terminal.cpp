// SPDX-License-Identifier: GPL-3.0-or-later
#include "Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

// Last: it defines a macro for every capability name.
#include <term.h>

namespace korvelin::cli {

namespace {

// Finds the bytes and the width needed to redraw one line of a terminal, giving up at the first
// thing the terminal lacks. tputs hands its output byte by byte to a plain function without a
// context argument, so capability() points this global at its own buffer for the length of that
// call; two threads must not do so at once.
QByteArray* expanded = nullptr;

int appendByte(int c) {
    expanded->append(char(c));
    return c;
}

// A capability with its padding worked out; empty when the terminal has none.
QByteArray capability(const char* name) {
    char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    QByteArray bytes;
    expanded = &bytes;
    tputs(value, 1, appendByte);
    expanded = nullptr;
    return bytes;
}

}  // namespace

std::optional<LineControls> terminalControls(int fd) {
    if (isatty(fd) != 1) return std::nullopt;
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) return std::nullopt;
    int status = 0;
    // Must come before any capability is looked up. Given a status pointer, setupterm returns an
    // error instead of printing a message and exiting.
    if (setupterm(nullptr, fd, &status) != 0) return std::nullopt;  // 0: OK
    const QByteArray toStart = capability("cr");
    const QByteArray clearToEnd = capability("el");
    if (toStart.isEmpty() || clearToEnd.isEmpty()) return std::nullopt;
    const int fallback = tigetnum("cols") > 0 ? tigetnum("cols") : 80;
    return LineControls{toStart + clearToEnd, [fd, fallback] {
                            winsize size{};
                            // Asked anew on each call, so the width follows a resized window; the
                            // fallback serves when the terminal reports no columns.
                            if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
                                return int(size.ws_col);
                            return fallback;
                        }};
}

}  // namespace korvelin::cli
