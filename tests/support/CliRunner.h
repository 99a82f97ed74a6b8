#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace korvelin::test {

struct CliResult {
    int exitCode;
    QStringList lines;  // stdout, one entry per line
    QString errors;
    // stderr, one entry per line: failures, notices and the summary.
    QStringList errorLines() const { return errors.split(u'\n', Qt::SkipEmptyParts); }
};

// Runs korvelin-cli to the end; `inChild` runs in the child before exec (limits, signals).
inline CliResult runCli(const QStringList& args, std::function<void()> inChild = {}) {
    QProcess p;
    p.setProgram(QStringLiteral(KORVELIN_CLI));
    p.setArguments(args);
    if (inChild) p.setChildProcessModifier(inChild);
    p.start();
    p.waitForFinished(120'000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    return {p.exitCode(), out.split(u'\n', Qt::SkipEmptyParts),
            QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace korvelin::test
