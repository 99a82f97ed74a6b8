// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolTip>

namespace korvelin {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(Window)
};

}  // namespace

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent) {}

void LogView::formatLastBlock(const QTextCharFormat& format) {
    QTextCursor cursor(document()->lastBlock());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.setCharFormat(format);
}

void LogView::appendLine(const QString& line, const QList<LogLink>& links) {
    appendPlainText(line);
    // A line added after a link would carry the link's format on.
    if (lastFormatted_) formatLastBlock(QTextCharFormat());
    lastFormatted_ = !links.isEmpty();
    const int blockStart = document()->lastBlock().position();
    for (const LogLink& link : links) {
        QTextCharFormat format;
        format.setAnchor(true);
        format.setAnchorHref(link.url.toString(QUrl::FullyEncoded));
        format.setForeground(palette().color(QPalette::Link));
        format.setFontUnderline(true);
        // The folder part of a path reads as a link of its own.
        if (link.folder) format.setUnderlineStyle(QTextCharFormat::DotLine);
        QTextCursor cursor(document());
        cursor.setPosition(blockStart + int(link.start));
        cursor.setPosition(blockStart + int(link.start + link.length), QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
}

void LogView::appendTable(const QList<QStringList>& rows) {
    // The columns stand at the log's tab stops, whatever the font and the script: the first and
    // the last read from the left, the counts between them end at their stop. The stops keep the
    // widest cell of every table so far, so that an earlier table stays straight.
    const QFontMetrics metrics(font());
    for (const QStringList& row : rows) {
        if (tableWidths_.size() < row.size()) tableWidths_.resize(row.size());
        for (qsizetype i = 0; i < row.size(); ++i)
            tableWidths_[i] = std::max(tableWidths_[i], metrics.horizontalAdvance(row[i]));
    }
    const int gap = metrics.horizontalAdvance(QStringLiteral("MM"));
    // A long name overflows its column rather than push the others out of sight.
    qreal stop = std::min(tableWidths_.value(0), metrics.averageCharWidth() * 24) + gap;
    QList<QTextOption::Tab> tabs;
    for (qsizetype i = 1; i + 1 < tableWidths_.size(); ++i) {
        stop += tableWidths_[i];
        tabs.append(QTextOption::Tab(stop, QTextOption::RightTab));
        stop += gap;
    }
    tabs.append(QTextOption::Tab(stop, QTextOption::LeftTab));
    QTextOption option = document()->defaultTextOption();
    if (option.tabs() != tabs) {
        option.setTabs(tabs);
        document()->setDefaultTextOption(option);
    }
    for (const QStringList& row : rows) appendLine(row.join(u'\t'));
}

QUrl LogView::linkAt(const QPoint& point) const {
    const QString href = anchorAt(point);
    return href.isEmpty() ? QUrl() : QUrl(href, QUrl::StrictMode);
}

void LogView::mousePressEvent(QMouseEvent* event) {
    pressedLink_ = event->button() == Qt::LeftButton ? linkAt(event->position().toPoint()) : QUrl();
    pressedAt_ = event->position().toPoint();
    QPlainTextEdit::mousePressEvent(event);
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseMoveEvent(event);
    viewport()->setCursor(linkAt(event->position().toPoint()).isEmpty() ? Qt::IBeamCursor
                                                                        : Qt::PointingHandCursor);
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseReleaseEvent(event);
    const QPoint at = event->position().toPoint();
    // A click, not the end of a selection dragged across the link.
    const bool click = (at - pressedAt_).manhattanLength() < QApplication::startDragDistance();
    if (event->button() == Qt::LeftButton && click && !pressedLink_.isEmpty() &&
        linkAt(at) == pressedLink_)
        Q_EMIT linkActivated(pressedLink_);
    pressedLink_.clear();
}

bool LogView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QUrl link = linkAt(help->pos());
        if (link.isEmpty()) {
            QToolTip::hideText();
        } else {
            const QString path = link.toLocalFile();
            QToolTip::showText(help->globalPos(),
                               path.endsWith(u'/') ? Text::tr("Open the folder %1").arg(path)
                                                   : Text::tr("Open %1").arg(path),
                               viewport());
        }
        return true;
    }
    return QPlainTextEdit::viewportEvent(event);
}

void LogView::addFooter(QWidget* footer) {
    footer->setParent(this);
    footer->hide();
    footers_.append(footer);
}

void LogView::showFooter(QWidget* footer, bool shown) {
    footer->setVisible(shown);
    layoutFooters();
}

void LogView::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    layoutFooters();
}

void LogView::layoutFooters() {
    int height = 0;
    for (const QWidget* footer : footers_)
        if (!footer->isHidden()) height += footer->sizeHint().height();
    // Keeps the newest line in sight when the text area gets shorter.
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    setViewportMargins(0, 0, 0, height);
    if (atEnd) bar->setValue(bar->maximum());
    const QRect area = viewport()->geometry();
    int bottom = area.bottom() + 1 + height;
    for (QWidget* footer : footers_) {
        if (footer->isHidden()) continue;
        const int h = footer->sizeHint().height();
        bottom -= h;
        footer->setGeometry(area.left(), bottom, area.width(), h);
    }
}

}  // namespace korvelin
