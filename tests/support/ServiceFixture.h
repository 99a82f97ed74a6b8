// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string_view>

#include "Files.h"
#include "RecordingSink.h"
#include "SampleService.h"
#include "config/IniFile.h"
#include "config/Settings.h"

namespace korvelin::test {

// An in-process sample service on a free port and an empty program folder per test.
class ServiceTest : public ::testing::Test {
protected:
    explicit ServiceTest(sample::SampleService::Options options = {}) : service(options) {}

    void SetUp() override {
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(tempDir.isValid());
        settings.blogHost = service.baseUrl();
        settings.photoHost = service.baseUrl();
        settings.timeoutSeconds = 2;
        // Retries stay on, with waits short enough for tests.
        settings.retryDelaySeconds = 0.01;
        settings.retryAfterCapSeconds = 0.05;
    }

    QString dir() const { return tempDir.path(); }
    // What config.ini in `folder` (the test's own by default) holds as `user`'s resume point;
    // "(unreadable)" when the file cannot be read.
    QString storedResumePoint(const QString& user, const QString& folder = {}) const {
        auto stored = ini::readValue(
            (folder.isEmpty() ? dir() : folder) + QStringLiteral("/config.ini"), user, u"lastURL");
        return stored ? stored.value() : QStringLiteral("(unreadable)");
    }
    QString url(const std::string& path) const {
        return service.baseUrl() + QString::fromStdString(path);
    }
    // Requests the service saw for exactly this path, and for paths holding `part`.
    int requestsOf(const std::string& path) const {
        int n = 0;
        for (const auto& r : service.requests()) n += r.path == path;
        return n;
    }
    int requestsUnder(std::string_view part) const {
        int n = 0;
        for (const auto& r : service.requests()) n += r.path.find(part) != std::string::npos;
        return n;
    }

    sample::SampleService service;
    QTemporaryDir tempDir;  // the test's own folder, removed with all it holds
    Settings settings;
};

}  // namespace korvelin::test
