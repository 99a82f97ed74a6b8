// SPDX-License-Identifier: GPL-3.0-or-later
// korvelin-sample-service: serves generated blogs the way the blog service does, for the demo,
// the benchmark and manual trials.
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>

#include "SampleService.h"

using korvelin::sample::SampleService;

namespace {
// Turns the command line into service options and a set of generated or endless users, starts the
// service and sleeps until SIGINT or SIGTERM. The users are added before start(), so they are
// there for the first request. The handler can be empty because pause() returns once a caught
// signal has been handled; main() then stops the service and returns 0. A malformed --generate
// value ends the program with 2, a failure to listen with 1.
void onSignal(int) {}  // only wakes pause()
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves GBK blog, article and album pages of generated users."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free)."),
         QStringLiteral("port"), QStringLiteral("8080")},
        {QStringLiteral("host"), QStringLiteral("Address to listen on."), QStringLiteral("host"),
         QStringLiteral("127.0.0.1")},
        {QStringLiteral("generate"),
         QStringLiteral("Generate a user: NAME:ARTICLES[:PICTURES[:ARTICLE_PICTURES]], "
                        "PICTURES in the album, ARTICLE_PICTURES of its own in every article. "
                        "Repeatable."),
         QStringLiteral("spec")},
        {QStringLiteral("page-size"), QStringLiteral("Articles per list page."),
         QStringLiteral("n"), QStringLiteral("20")},
        {QStringLiteral("album-page-size"), QStringLiteral("Pictures per album page."),
         QStringLiteral("n"), QStringLiteral("20")},
        {QStringLiteral("latency-ms"), QStringLiteral("Delay before every answer."),
         QStringLiteral("ms"), QStringLiteral("0")},
        {QStringLiteral("past-the-end"),
         QStringLiteral("What pages past the last one show: empty or repeat."),
         QStringLiteral("mode"), QStringLiteral("empty")},
        {QStringLiteral("threads"), QStringLiteral("Connections served at once."),
         QStringLiteral("n"), QStringLiteral("80")},
        {QStringLiteral("article-pictures"),
         QStringLiteral("Generated articles show pictures of this host.")},
        {QStringLiteral("endless"),
         QStringLiteral("A user whose list never ends: every page shows new articles."),
         QStringLiteral("name")},
        {QStringLiteral("endless-terse"),
         QStringLiteral("As --endless, with short links in the least markup: many more a page."),
         QStringLiteral("name")},
        {QStringLiteral("photo-host"),
         QStringLiteral("Photo host written on album pages (default: this service)."),
         QStringLiteral("url")},
    });
    // Prints the help or reports an unknown option and exits by itself, so the code below sees
    // only options declared above.
    parser.process(app);

    SampleService::Options options;
    // toInt() gives 0 for text that is no number. For the two page sizes SiteContent raises
    // anything below 1 to 1.
    options.pageSize = parser.value(QStringLiteral("page-size")).toInt();
    options.albumPageSize = parser.value(QStringLiteral("album-page-size")).toInt();
    options.latencyMs = parser.value(QStringLiteral("latency-ms")).toInt();
    options.threads = parser.value(QStringLiteral("threads")).toInt();
    options.photoHost = parser.value(QStringLiteral("photo-host"));
    options.articlePictures = parser.isSet(QStringLiteral("article-pictures"));
    // Any word other than "repeat" counts as empty; a misspelt mode is not reported.
    options.pastTheEnd = parser.value(QStringLiteral("past-the-end")) == u"repeat"
                             ? SampleService::PastTheEnd::RepeatLast
                             : SampleService::PastTheEnd::Empty;
    SampleService service(options);
    for (const QString& spec : parser.values(QStringLiteral("generate"))) {
        const QStringList parts = spec.split(u':');
        // Name and article count are required, the other two default to 0: "ann:50:10" makes 50
        // articles and 10 album pictures, with none inside the articles. Parts after the fourth
        // are ignored.
        if (parts.size() < 2 || parts[0].isEmpty()) {
            std::fprintf(stderr, "bad --generate value: %s\n", qPrintable(spec));
            return 2;
        }
        service.generate(parts[0], parts[1].toInt(), parts.size() > 2 ? parts[2].toInt() : 0,
                         parts.size() > 3 ? parts[3].toInt() : 0);
    }

    for (const QString& name : parser.values(QStringLiteral("endless"))) {
        korvelin::sample::SampleUser endless;
        endless.endlessList = true;
        service.setUser(name, endless);
    }
    for (const QString& name : parser.values(QStringLiteral("endless-terse"))) {
        korvelin::sample::SampleUser endless;
        // Both flags are needed: the list page looks at terseList only for a user whose list is
        // endless.
        endless.endlessList = true;
        endless.terseList = true;
        service.setUser(name, endless);
    }

    const std::string host = parser.value(QStringLiteral("host")).toStdString();
    const int port = parser.value(QStringLiteral("port")).toInt();
    if (!service.start(host, port)) {
        std::fprintf(stderr, "cannot listen on %s:%d\n", host.c_str(), port);
        return 1;
    }
    // Prints the port the service reports, not the one asked for, since --port 0 leaves the choice
    // open.
    std::printf("listening on http://%s:%d\n", host.c_str(), service.port());
    // Output to a pipe is held in a buffer. Without the flush, a script waiting for this line
    // would not see it while the program sleeps in pause().
    std::fflush(stdout);
    // Without handlers, either signal would end the process at once and stop() would not run.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    pause();
    service.stop();
    return 0;
}
