// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogView.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolTip>

namespace korvelin {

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

void LogView::appendTable(const QStringList& lines) {
    QTextCharFormat format;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(font().pointSizeF());
    format.setFont(fixed);
    for (const QString& line : lines) {
        appendPlainText(line);
        formatLastBlock(format);
    }
    lastFormatted_ = true;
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
            QToolTip::showText(
                help->globalPos(),
                path.endsWith(u'/') ? tr("Open the folder %1").arg(path) : tr("Open %1").arg(path),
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
