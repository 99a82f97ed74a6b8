#pragma once

#include <QString>
#include <atomic>

#include "backup/RunCancel.h"
#include "backup/RunSink.h"
#include "backup/RunTracker.h"
#include "config/Settings.h"

namespace korvelin {

class HttpClient;

// Album address segment: the default album's name "默认相册" in percent-encoded GBK.
inline constexpr char kDefaultAlbumSegment[] = "%C4%AC%C8%CF%CF%E0%B2%E1";

// One download of the user's default album. Like the backup run it captures its user name,
// folders and settings when its command starts; it reads and writes no resume point.
class AlbumRun {
public:
    AlbumRun(QString appDir, QString userName, Settings settings, RunSink& sink);

    // The command's preparation: creates {appDir}/{user}/pic.
    void prepare();
    // Walks the album pages and downloads every picture; blocks until all tasks have finished.
    void DownPics();
    void cancel();

    const RunSummary& summary() const { return summary_; }

private:
    const QString appDir_;
    const QString userName_;
    const Settings settings_;
    const QString picDir_;
    RunSink& sink_;

    TRunTracker tracker_;
    RunSummary summary_;
    RunCancel cancel_;
    std::atomic<bool> walking_ = false;
};

}  // namespace korvelin
