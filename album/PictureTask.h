#pragma once

#include <QString>
#include <atomic>

#include "backup/RunSink.h"
#include "backup/RunTracker.h"
#include "page/PageAccess.h"

namespace korvelin {

// What the picture tasks of one album run share; owned by the run.
struct PictureTaskEnv {
    PageAccess& pages;
    QString userName;
    QString picDir;  // {appDir}/{userName}/pic
    TRunTracker& tracker;
    RunSink& sink;
    const std::atomic<bool>& cancelled;
    std::atomic<bool>& walking;
};

// The last 29 UTF-16 units of a picture link (the whole link when shorter).
QString pictureTail(const QString& url);
// Where a picture is downloaded from: photo host + "/" + user + "/pic/item" + tail.
QString pictureAddress(const QString& photoHost, const QString& userName, const QString& tail);
// Whether a tail stays inside the pic folder: no ".." segment, with either slash.
bool tailStaysInside(const QString& tail);

// Downloads one picture of the album into {picDir}{tail}, replacing an older copy. A failed
// download writes nothing and leaves a good older file untouched.
class TDownPic {
public:
    TDownPic(QString url0, int sum0, PictureTaskEnv& env)
        : url(std::move(url0)), sum(sum0), env_(env) {}

    void Execute();

    const QString url;
    const int sum;

private:
    PictureTaskEnv& env_;
};

}  // namespace korvelin
