// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a WARC of transfers from the sample service, for readers that check it on their own:
//   korvelin_warc_sample OUTDIR
// makes OUTDIR/sample.warc.gz, its OUTDIR/sample.cdxj and OUTDIR/expected.tsv: for each address
// whose answer must be kept byte for byte, the base32 SHA-1 of the bytes the service sent
// (decoded) and their length.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <cstdio>

#include "SampleService.h"
#include "config/Settings.h"
#include "http/HttpClient.h"
#include "warc/WarcRecord.h"
#include "warc/WarcWriter.h"

using namespace korvelin;
using korvelin::sample::Fault;

namespace {

int fail(const QString& why) {
    std::fprintf(stderr, "korvelin_warc_sample: %s\n", qPrintable(why));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return fail(QStringLiteral("usage: korvelin_warc_sample OUTDIR"));
    const QString out = QFile::decodeName(argv[1]);

    sample::SampleService service;
    if (!service.start()) return fail(QStringLiteral("the sample service did not start"));
    const QString user = QStringLiteral("alice");
    service.generate(user, 3, 2);
    const QString base = service.baseUrl();
    HttpClient http({5, 5, 10, 300, Settings::kServiceUserAgent});

    // Answers whose bytes are known before recording starts.
    QByteArray expected;
    auto expect = [&](const QString& url, const QByteArray& bytes) {
        expected += url.toUtf8() + '\t' +
                    warc::base32(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1)) + '\t' +
                    QByteArray::number(bytes.size()) + '\n';
    };
    const std::string article =
        sample::SampleService::articlePath(user, service.user(user).articles.first().id);
    auto plain = http.get(base + QString::fromStdString(article));
    if (!plain) return fail(plain.error().reason());

    auto writer = warc::WarcWriter::open(out + QStringLiteral("/sample.warc.gz"),
                                         {{"hosts", base.toUtf8()}, {"user", user.toUtf8()}});
    if (!writer) return fail(writer.error().reason());
    http.setListener(writer->get());

    (void)http.get(base + QString::fromStdString(sample::SampleService::listPath(user, 1)));
    for (const auto& a : service.user(user).articles)
        (void)http.get(base +
                       QString::fromStdString(sample::SampleService::articlePath(user, a.id)));
    expect(base + QString::fromStdString(article), plain->body);

    // Compressed although "identity" was asked, and chunked.
    Fault gzip{Fault::Kind::Encoded};
    gzip.encoding = "gzip";
    const QByteArray text =
        QByteArray("<html><title>Gzip</title><p>text</p></html>\n").repeated(50);
    service.setFile("/gzip.html", text);
    service.setFault("/gzip.html", gzip);
    (void)http.get(base + QStringLiteral("/gzip.html"));
    expect(base + QStringLiteral("/gzip.html"), text);
    service.setFault("/chunked.html", Fault::huge(200'000, false));
    (void)http.get(base + QStringLiteral("/chunked.html"));

    // Pictures stream through a file the writer reads back, as the runs write them.
    const QString pictureFile = out + QStringLiteral("/picture.part");
    for (int n = 0; n < 2; ++n) {
        const std::string path = "/" + user.toStdString() + "/pic/item/p" + std::to_string(n);
        const QByteArray picture = sample::samplePng(400 + n, 300, 0x3366cc).repeated(20 * n + 1);
        service.setFile(path, picture);
        const int fd = ::open(QFile::encodeName(pictureFile).constData(),
                              O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return fail(QStringLiteral("cannot create %1").arg(pictureFile));
        auto got = http.getToFile(base + QString::fromStdString(path), fd);
        ::close(fd);
        if (!got) return fail(got.error().reason());
        expect(base + QString::fromStdString(path), picture);
    }
    QFile::remove(pictureFile);

    // A redirect, an error page, a transfer cut short.
    service.setFault("/moved", {Fault::Kind::Redirect, 302, QString::fromStdString(article)});
    (void)http.get(base + QStringLiteral("/moved"));
    service.setFault("/missing", {Fault::Kind::Status, 404});
    (void)http.get(base + QStringLiteral("/missing"));
    service.setFault("/cut", {Fault::Kind::Truncated});
    (void)http.get(base + QStringLiteral("/cut"));

    http.setListener(nullptr);
    auto files = (*writer)->finish();
    if (!files) return fail(files.error().reason());
    QFile list(out + QStringLiteral("/expected.tsv"));
    if (!list.open(QIODevice::WriteOnly) || list.write(expected) != expected.size())
        return fail(QStringLiteral("cannot write %1").arg(list.fileName()));
    std::printf("%s\n", qPrintable(files->warc));
    return 0;
}
