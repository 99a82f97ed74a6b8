#include "ConsoleSink.h"

#include <QRegularExpression>

namespace korvelin::cli {

namespace {

void write(std::FILE* to, const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

}  // namespace

LineKind kindOf(QStringView line) {
    static const QRegularExpression failure(
        QStringLiteral("^[0-9]+ (下载失败|保存失败|图片下载失败|图片保存失败) "));
    if (line.startsWith(u'>')) return LineKind::Notice;
    return failure.match(line).hasMatch() ? LineKind::Failed : LineKind::Saved;
}

ConsoleSink::ConsoleSink(std::FILE* out, std::FILE* err, std::optional<LineControls> status,
                         QString noun, bool quiet)
    : out_(out),
      err_(err),
      controls_(quiet ? std::nullopt : std::move(status)),
      quiet_(quiet),
      status_(std::move(noun)) {
    clock_.start();
}

void ConsoleSink::clearStatus() {
    if (!statusShown_) return;
    write(err_, controls_->clearLine);
    statusShown_ = false;
}

void ConsoleSink::drawStatus() {
    if (!controls_ || runEnded_) return;
    // One column short of the width: writing the last column makes some terminals wrap.
    const int width = std::max(controls_->width() - 1, 1);
    const QString text = status_.text(clock_.elapsed() / 1000.0).left(width);
    write(err_, controls_->clearLine + text.toUtf8());
    statusShown_ = true;
}

void ConsoleSink::log(const QString& line) {
    std::lock_guard lock(mutex_);
    const LineKind kind = kindOf(line);
    if (kind == LineKind::Saved && quiet_) return;
    clearStatus();
    write(kind == LineKind::Saved ? out_ : err_, line.toUtf8() + '\n');
    drawStatus();
}

void ConsoleSink::progress(const RunProgress& p) {
    std::lock_guard lock(mutex_);
    status_.update(p);
    drawStatus();
}

void ConsoleSink::finished(const RunSummary&) {
    std::lock_guard lock(mutex_);
    clearStatus();
    runEnded_ = true;
}

}  // namespace korvelin::cli
