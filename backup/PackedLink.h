#pragma once

#include <QByteArray>

#include "backup/BlogLink.h"

namespace korvelin {

// A blogLink as a run keeps it until the index page is written: its three texts in one UTF-8
// block, so a run of 100,000 articles holds about 200 bytes for each instead of 450. Nothing
// is lost that the index page keeps, which is written in UTF-8 as well.
struct PackedLink {
    int id = 0;
    int titleEnd = 0;  // title is texts[0, titleEnd), localURL texts[titleEnd, localEnd),
    int localEnd = 0;  // webURL the rest
    QByteArray texts;

    static PackedLink pack(const blogLink& link);
    blogLink unpack() const;
};

}  // namespace korvelin
