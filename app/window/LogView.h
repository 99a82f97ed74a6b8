// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPlainTextEdit>
#include <QPoint>
#include <QStringList>
#include <QUrl>

namespace korvelin {

// A stretch of a log line that opens a file or a folder of the backup.
struct LogLink {
    qsizetype start;  // in the line as shown
    qsizetype length;
    QUrl url;     // a file:// address; a folder's ends in "/"
    bool folder;  // opens in the file manager rather than the browser
};

// The window's log: the run's lines, some of them with links to what the run wrote, and
// widgets along its lower edge (the runs' progress) that the text stops above while they show.
// It stays an editable text box.
class LogView : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit LogView(QWidget* parent = nullptr);

    // Adds a line at the end, as appendPlainText() does; `links` underlined and clickable.
    void appendLine(const QString& line, const QList<LogLink>& links = {});
    // Adds a table, a line for each row, its columns at tab stops: the first and the last column
    // aligned on the left, those between (counts) on the right.
    void appendTable(const QList<QStringList>& rows);
    // What a click at `point` (in the viewport) opens; empty where no link is.
    QUrl linkAt(const QPoint& point) const;

    // A widget along the lower edge, inside the frame, hidden until showFooter().
    void addFooter(QWidget* footer);
    void showFooter(QWidget* footer, bool shown);

Q_SIGNALS:
    void linkActivated(const QUrl& url);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The new last block in `format`, with no trace of the line before it.
    void formatLastBlock(const QTextCharFormat& format);
    void layoutFooters();

    QList<QWidget*> footers_;     // from the lower edge up
    QList<int> tableWidths_;      // the widest cell of each column of the tables shown
    bool lastFormatted_ = false;  // the last line has links a new one must not carry on
    QUrl pressedLink_;
    QPoint pressedAt_;
};

}  // namespace korvelin
