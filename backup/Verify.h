#pragma once

#include <QString>
#include <vector>

#include "config/Settings.h"
#include "run/RunSink.h"

namespace korvelin {

// One thing a user's backup folder lacks.
struct Damage {
    enum class Kind {
        NoBackup,            // no user folder, or a record that cannot be read
        PageMissing,         // a recorded article's page is gone
        PageIncomplete,      // a recorded article's page does not end with its foot
        IndexLinkBroken,     // a local link of the index page names no file
        ContentsMissing,     // there is no contents page
        ContentsLinkBroken,  // a local link of the contents page names no file
        PictureMissing,      // a page shows a kept picture that is gone
        PictureNotKept,      // with ArticlePictures: a page still shows a picture from the web
    };
    Kind kind;
    QString line;  // what is wrong, for the user, paths relative to the user's folder

    // The article whose page a repair fetches again; no address: nothing to fetch.
    QString address;   // on the service, as recorded
    QString fileName;  // the page's file in html/
    QString title;     // the numbered title the page was saved with; empty when not known
};

struct VerifyReport {
    std::vector<Damage> damage;
    int pages = 0;     // article pages found whole
    int pictures = 0;  // kept pictures found
    int links = 0;     // local links of the index and contents pages that open a file

    bool whole() const { return damage.empty(); }
    // ">校验完好：…" or ">校验发现 N 处问题：…", with the counts.
    QString summary() const;
};

// Looks at {appDir}/{user} without any request: every article the record lists has its page,
// whole; every local link of the index page and of the contents page opens a file; every kept
// picture a recorded page shows is there; and, with `withPictures`, no recorded page still
// shows a picture from the web.
VerifyReport verifyBackup(const QString& appDir, const QString& userName, bool withPictures);

struct RepairResult {
    int fetched = 0;  // pages written again
    int failed = 0;
    bool contentsWritten = false;
};

// Fetches again exactly what `report` found missing or incomplete: each damaged article's page,
// written over its file under the title it was saved with, and its pictures (kept when
// ArticlePictures is on or the folder keeps pictures already); an article only the index page
// still listed goes back into the record; then the contents page is written again from the
// record. Requests go to settings' blog host, with its retries and pacing;
// one line per page goes to `sink`.
RepairResult repairBackup(const QString& appDir, const QString& userName, const Settings& settings,
                          const VerifyReport& report, RunSink& sink);

}  // namespace korvelin
