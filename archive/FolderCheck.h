// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "archive/ArticleEntry.h"
#include "archive/BackupFolder.h"

namespace korvelin {

// One thing a user's backup folder lacks.
struct Damage {
    enum class Kind {
        NoBackup,            // no user folder, or a record that cannot be read
        PageMissing,         // a recorded article's page is gone
        PageIncomplete,      // a recorded article's page does not end with its foot
        NameOutside,         // a recorded file name that would leave html/
        RecordMissing,       // the index page lists a page on disk that the record lacks
        PageUnrecorded,      // a page in html/ that neither the record nor the index page lists
        RecordLineTooLong,   // a line of the record longer than any record line can be
        IndexLinkBroken,     // a local link of the index page names no file
        ContentsMissing,     // there is no contents page
        ContentsLinkBroken,  // a local link of the contents page names no file
        PictureMissing,      // a page shows a kept picture that is gone
        PictureNotKept,      // with ArticlePictures: a page still shows a picture from the web
    };
    Kind kind;
    QString line;  // what is wrong, for the user, paths relative to the user's folder

    // The article whose page a repair fetches again: its address as recorded (none: nothing to
    // fetch), its page's file in html/ and the numbered title the page was saved with (empty
    // when not known).
    ArticleEntry article;
};

// Takes each thing a check finds wrong as it is found.
using DamageSink = std::function<void(const Damage&)>;

struct VerifyReport {
    int problems = 0;            // things found wrong
    std::vector<Damage> damage;  // what they are, unless a DamageSink took them
    int pages = 0;               // article pages found whole
    int pictures = 0;            // kept pictures found
    int links = 0;               // local links of the index and contents pages that open a file

    bool whole() const { return problems == 0; }
    // words::checkedWhole() or words::checkedDamaged(), with the counts.
    QString summary() const;
};

// Looks at the user's folder without any request: every article the record lists has its page,
// whole; every page in html/ is one the record lists; every local link of the index page and of the
// contents page opens a file; every kept picture a recorded page shows is there; and, with
// `withPictures`, no recorded page still shows a picture from the web. What is wrong goes to
// `onDamage` as it is found, or without one into the report. A folder of any size is checked in
// bounded memory (a 1,000,000-article record takes some 50 MiB): the record, the index page and the
// contents page are read as streams.
VerifyReport verifyBackup(const BackupFolder& folder, bool withPictures,
                          const DamageSink& onDamage = {});

}  // namespace korvelin
