// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/SettingsTable.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace korvelin {

namespace {

// Ties each field of Settings to its key, flag, kind, default, range and help, and reads and
// writes the fields through those rows. Small constexpr builders fill kRows, and their parameter
// types keep a row's kind and its field's type in step, which the std::get calls in assign() rely
// on. Text comes in through assign(), which picks its checks by the row's kind and stores through
// the member pointer; valueText() goes the other way. accepted() and rangeText() put a row's
// limits into words, so a refusal speaks from the same row that caused it.
constexpr SettingRow host(const char* key, const char* flag, QString Settings::*field,
                          const char* byDefault, const char* help) {
    return {key, flag, SettingKind::Host, field, byDefault, 0, 0, false, help};
}
// Takes no flag, so the file alone sets a page. Unlike a host, its address may carry a path, a
// query and a fragment.
constexpr SettingRow page(const char* key, QString Settings::*field, const char* byDefault,
                          const char* help) {
    return {key, nullptr, SettingKind::Page, field, byDefault, 0, 0, false, help};
}
// The bounds are held as doubles, which represent an int exactly, so the comparisons in assign()
// are exact and its cast back to int stays in range.
constexpr SettingRow integer(const char* key, const char* flag, int Settings::*field,
                             const char* byDefault, int min, int max, const char* help) {
    return {key,   flag, SettingKind::Integer, field, byDefault, double(min), double(max),
            false, help};
}
// Yes or no, written "1" or "0" in the file and read as a whole number from 0 to 1.
constexpr SettingRow yesNo(const char* key, bool Settings::*field, const char* byDefault,
                           const char* help) {
    return {key, nullptr, SettingKind::Integer, field, byDefault, 0, 1, false, help};
}
// min and max count mebibytes, while the field holds bytes. It is a qint64 because 65536 MiB, the
// largest bound here, is 68719476736 bytes, more than an int holds.
constexpr SettingRow mebibytes(const char* key, const char* flag, qint64 Settings::*field,
                               const char* byDefault, int min, int max, const char* help) {
    return {key, flag, SettingKind::MiB, field, byDefault, double(min), double(max), false, help};
}
// The range of a setting that takes fractions. {0, 60} accepts 0 itself; {0, 3600, true} refuses 0
// but accepts 0.5.
struct Span {
    double min;
    double max;
    bool aboveMin = false;
};
// The value is parsed as a decimal, so "0.5" is half a second.
constexpr SettingRow seconds(const char* key, const char* flag, double Settings::*field,
                             const char* byDefault, Span span, const char* help) {
    return {key,      flag,     SettingKind::Seconds, field, byDefault,
            span.min, span.max, span.aboveMin,        help};
}
constexpr SettingRow rate(const char* key, const char* flag, double Settings::*field,
                          const char* byDefault, Span span, const char* help) {
    return {key,      flag,     SettingKind::Rate, field, byDefault,
            span.min, span.max, span.aboveMin,     help};
}
// The two zeros stand where a number has its range and are not read for text, whose bound is
// kMaxTextLength.
constexpr SettingRow text(const char* key, const char* flag, QString Settings::*field,
                          const char* byDefault, const char* help) {
    return {key, flag, SettingKind::Text, field, byDefault, 0, 0, false, help};
}
// The range is not read for this kind: assign() looks at the form of the path, not at whether the
// folder exists.
constexpr SettingRow folder(const char* key, QString Settings::*field, const char* help) {
    return {key, nullptr, SettingKind::Folder, field, "", 0, 0, false, help};
}
// Works on a copy and returns it, so it can wrap another builder's row inside the constexpr table;
// the builders themselves leave the mark false.
constexpr SettingRow windowOnly(SettingRow row) {
    row.windowOnly = true;
    return row;
}

// Adding a setting: a field in Settings and one row here; the file, the flags and --help follow.
constexpr SettingRow kRows[] = {
    host("BlogHost", "blog-host", &Settings::blogHost, "http://127.0.0.1:8080",
         QT_TRANSLATE_NOOP("Settings", "Blog service address: scheme and host only")),
    host("PhotoHost", "photo-host", &Settings::photoHost, "http://127.0.0.1:8080",
         QT_TRANSLATE_NOOP("Settings", "Photo service address: scheme and host")),
    windowOnly(page("MakerPage", &Settings::makerPage, "http://127.0.0.1:8080/valdorin/blog",
                    QT_TRANSLATE_NOOP("Settings",
                                      "The maker's blog page, visited once when the window "
                                      "starts"))),
    windowOnly(yesNo("MakerVisit", &Settings::makerVisit, "1",
                     QT_TRANSLATE_NOOP("Settings",
                                       "0: the window does not visit the maker's page when it "
                                       "starts"))),
    windowOnly(page("FeedbackPage", &Settings::feedbackPage,
                    "http://127.0.0.1:8080/valdorin/blog/item/feedback.html",
                    QT_TRANSLATE_NOOP("Settings",
                                      "The maker's feedback article, shown in the window's "
                                      "notes"))),
    windowOnly(folder("BackupFolder", &Settings::backupFolder,
                      QT_TRANSLATE_NOOP("Settings",
                                        "The folder the window backs up into, with config.ini "
                                        "and a folder per user: an absolute path; empty: the "
                                        "folder of the window's korvelin.ini"))),
    integer("Jobs", "jobs", &Settings::jobs, "8", 1, 64,
            QT_TRANSLATE_NOOP("Settings",
                              "Downloads at once; with several blogs in one run, every request "
                              "at once to one host across them all")),
    seconds("Timeout", "timeout", &Settings::timeoutSeconds, "30", {0, 3600, true},
            QT_TRANSLATE_NOOP("Settings",
                              "Seconds to wait for a connection, and for data in a transfer")),
    integer("Retries", "retries", &Settings::retries, "3", 0, 20,
            QT_TRANSLATE_NOOP("Settings", "Further tries after a transient failure")),
    seconds("RetryDelay", "retry-delay", &Settings::retryDelaySeconds, "1", {0, 60},
            QT_TRANSLATE_NOOP("Settings",
                              "Seconds before the first retry, doubling with each further one")),
    seconds("RetryAfterCap", "retry-after-cap", &Settings::retryAfterCapSeconds, "60", {0, 60},
            QT_TRANSLATE_NOOP("Settings", "Longest Retry-After honoured, in seconds")),
    seconds("MaxTime", "max-time", &Settings::maxTimeSeconds, "300", {0, 86400, true},
            QT_TRANSLATE_NOOP("Settings", "Longest one download may take, in seconds")),
    seconds("RefusalTimeout", "refusal-timeout", &Settings::refusalTimeoutSeconds, "600",
            {0, 604800, true},
            QT_TRANSLATE_NOOP("Settings",
                              "Seconds without one successful request after which a run gives up")),
    integer(
        "ListLookahead", "lookahead", &Settings::listLookahead, "4", 1, 32,
        QT_TRANSLATE_NOOP("Settings", "List pages fetched ahead of the walk (1: one at a time)")),
    integer("ListPageSize", "list-page-size", &Settings::listPageSize, "0", 0, 1000,
            QT_TRANSLATE_NOOP("Settings",
                              "Articles a full list page of the service shows; a page with "
                              "fewer is the last (0: learned from the pages as they come)")),
    integer("MaxListPages", "max-list-pages", &Settings::maxListPages, "10000", 1, 1000000,
            QT_TRANSLATE_NOOP("Settings",
                              "Most list pages a backup reads; a longer list is a failure")),
    integer(
        "MaxArticles", "max-articles", &Settings::maxArticles, "1000000", 1, 100000000,
        QT_TRANSLATE_NOOP("Settings",
                          "Most article or picture addresses one run takes in; more is a failure")),
    mebibytes("MaxPageSize", "max-page-size", &Settings::maxPageBytes, "16", 1, 1024,
              QT_TRANSLATE_NOOP("Settings",
                                "Largest list or article page, in MiB; a larger one is a failure")),
    mebibytes("MaxPictureSize", "max-picture-size", &Settings::maxPictureBytes, "256", 1, 65536,
              QT_TRANSLATE_NOOP("Settings", "Largest picture, in MiB; a larger one is a failure")),
    rate("MaxRate", "max-rate", &Settings::maxRate, "0", {0, 1000},
         QT_TRANSLATE_NOOP("Settings",
                           "Most requests per second to one host, across every blog of the "
                           "run; 0: no limit")),
    text("UserAgent", "user-agent", &Settings::userAgent, Settings::kServiceUserAgent,
         QT_TRANSLATE_NOOP("Settings", "The User-Agent sent with every request")),
    // A switch: korvelin-cli sets it with --with-pictures rather than a flag with a value.
    yesNo("ArticlePictures", &Settings::articlePictures, "0",
          QT_TRANSLATE_NOOP("Settings", "1: keep the pictures inside articles beside their pages")),
    // A switch as well: --warc.
    yesNo("Warc", &Settings::warc, "0",
          QT_TRANSLATE_NOOP("Settings",
                            "1: keep every request and answer of a backup or album "
                            "run in a web archive file")),
    // A switch as well: --wacz.
    yesNo("Wacz", &Settings::wacz, "0",
          QT_TRANSLATE_NOOP("Settings",
                            "1: also package each run's web archive as a WACZ file beside "
                            "it, which replay tools open at once (implies Warc)")),
};

// Gives the free functions below a tr() in the context "Settings", the one QT_TRANSLATE_NOOP marks
// the help texts with.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(Settings)
};

// Fifteen digits keep large whole numbers free of an exponent: with the usual six, 100000000 would
// come out as "1e+08", a form decimal() refuses. Trailing zeros are dropped, so 30.0 is written
// "30".
QString number(double value) {
    return QString::number(value, 'g', 15);
}

constexpr qsizetype kMaxTextLength = 512;

// Accepts space to tilde, so tabs, line breaks, DEL and anything beyond ASCII fail, and so does an
// empty text.
bool isPrintableLine(QStringView text) {
    // A text of exactly 512 characters still passes; 513 do not.
    if (text.isEmpty() || text.size() > kMaxTextLength) return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
    return true;
}

// The path of a host setting's address ("/alice/blog"), which only a page may have.
QString pathOf(const QString& text) {
    return QUrl(text, QUrl::StrictMode).path(QUrl::FullyEncoded);
}

// Does not judge the path: assign() looks at that itself, to name it in a message of its own. A
// query or fragment on a host is refused here.
bool isHttpAddress(const QString& text, bool pageAllowed) {
    const QUrl url(text, QUrl::StrictMode);
    // Strict parsing refuses a malformed address instead of repairing it. A bare "localhost"
    // parses as a path with no host and is refused too.
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (url.scheme() != u"http" && url.scheme() != u"https") return false;
    return pageAllowed || (!url.hasQuery() && !url.hasFragment());
}

// Plain decimals only: "inf", "nan", "1e3" and hexadecimal are refused, not read as numbers.
std::optional<double> decimal(QStringView text, bool whole) {
    // Both patterns are anchored and static, so they are built once. "5", "5." and ".5" are
    // fractions, "." is not, and "2.5" is no whole number.
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    static const QRegularExpression fraction(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    if (!(whole ? wholeNumber : fraction).match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    // Reads by the C locale, so the point is the decimal sign whatever the user's language.
    const double value = text.toDouble(&ok);
    // A very long run of digits fits the pattern but not a double, and is refused here.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

// The table has static storage, so the span, and the pointers settingRow() returns, stay valid as
// long as the program runs.
std::span<const SettingRow> settingRows() {
    return kRows;
}

const SettingRow* settingRow(QStringView key) {
    // The first match wins, so no two keys may differ in case alone: the later row could not be
    // reached from the file.
    for (const SettingRow& row : kRows)
        if (key.compare(QLatin1String(row.key), Qt::CaseInsensitive) == 0) return &row;
    return nullptr;
}

QString rangeText(const SettingRow& row) {
    // These kinds have no number range; their min and max are both 0 and would read as "0 to 0".
    if (row.kind == SettingKind::Host || row.kind == SettingKind::Page ||
        row.kind == SettingKind::Text || row.kind == SettingKind::Folder)
        return {};
    if (row.aboveMin) return Text::tr("above %1, at most %2").arg(number(row.min), number(row.max));
    return Text::tr("%1 to %2").arg(number(row.min), number(row.max));
}

// The phrase follows "expected" in a refusal, so it starts in lower case and has no full stop.
QString accepted(const SettingRow& row) {
    switch (row.kind) {
        case SettingKind::Host:
            return Text::tr("an http:// or https:// address of a host");
        case SettingKind::Page:
            return Text::tr("an http:// or https:// address");
        case SettingKind::Integer:
            return (row.aboveMin ? Text::tr("a whole number %1")
                                 : Text::tr("a whole number from %1"))
                .arg(rangeText(row));
        // An open range already starts with "above", so its phrase leaves out "from": "a number of
        // seconds above 0, at most 3600" against "a number of seconds from 0 to 60".
        case SettingKind::Seconds:
            return (row.aboveMin ? Text::tr("a number of seconds %1")
                                 : Text::tr("a number of seconds from %1"))
                .arg(rangeText(row));
        case SettingKind::MiB:
            return (row.aboveMin ? Text::tr("a whole number of MiB %1")
                                 : Text::tr("a whole number of MiB from %1"))
                .arg(rangeText(row));
        case SettingKind::Rate:
            return Text::tr("a number of requests per second from %1").arg(rangeText(row));
        case SettingKind::Text:
            return Text::tr("one line of printable ASCII, at most %1 characters")
                .arg(kMaxTextLength);
        case SettingKind::Folder:
            return Text::tr("an absolute path of a folder, on one line");
    }
    // The switch has no default, so a compiler can warn when a new kind lacks a phrase.
    return {};
}

// Addresses, text and folders are checked and stored in branches of their own; what is left is a
// number, parsed and range-checked once, then stored by kind and field type. Each branch writes
// only after its last check, so a refusal changes nothing.
Outcome assign(const SettingRow& row, QStringView text, Settings& settings) {
    // Built before the checks, so every branch can return the same failure; only a host with a
    // path gets a message of its own.
    const Failure refused{Text::tr("expected %1").arg(accepted(row))};
    text = text.trimmed();
    if (row.kind == SettingKind::Host || row.kind == SettingKind::Page) {
        QString address = text.toString();
        if (row.kind == SettingKind::Host)
            while (address.endsWith(u'/')) address.chop(1);
        if (!isHttpAddress(address, row.kind == SettingKind::Page)) return refused;
        // A blog's address pasted here would be doubled in every request.
        if (const QString path = pathOf(address); row.kind == SettingKind::Host && !path.isEmpty())
            return Failure{Text::tr("takes scheme and host only, not the path \"%1\"").arg(path)};
        settings.*std::get<QString Settings::*>(row.field) = address;
        return Done{};
    }
    if (row.kind == SettingKind::Text) {
        // Sent as a header's value: a line break would start a header of its own.
        if (!isPrintableLine(text)) return refused;
        settings.*std::get<QString Settings::*>(row.field) = text.toString();
        return Done{};
    }
    if (row.kind == SettingKind::Folder) {
        // Runs name their files under it in their lines: a line break would split them.
        const bool oneLine = std::none_of(text.begin(), text.end(), [](QChar c) {
            // Letters beyond ASCII pass, unlike in a text setting, since folder names may hold
            // them.
            return c.unicode() < 0x20 || c.unicode() == 0x7f;
        });
        // An empty text passes and stands for the program's own choice; a relative path such as
        // "backups" is refused.
        if (!oneLine || (!text.isEmpty() && !text.startsWith(u'/'))) return refused;
        settings.*std::get<QString Settings::*>(row.field) = text.toString();
        return Done{};
    }
    // Only seconds and rates may have a fraction. A yes/no setting is an integer row, so "1.0" is
    // refused for it.
    const auto value =
        decimal(text, row.kind != SettingKind::Seconds && row.kind != SettingKind::Rate);
    // For Timeout, 0 is refused by aboveMin and 3600.5 by max, while 0.5 and 3600 pass. This must
    // come before the casts below, which need a value that fits the target type.
    if (!value || *value > row.max || *value < row.min || (row.aboveMin && *value == row.min))
        return refused;
    // The order matters: yes/no rows share the kind Integer, so the bool field must be caught
    // before the int branch, where std::get would throw. For MiB, "16" is stored as 16777216; the
    // cast comes first, so the product is computed in 64 bits.
    if (row.kind == SettingKind::MiB)
        settings.*std::get<qint64 Settings::*>(row.field) = qint64(*value) * Settings::kMiB;
    else if (const auto* yes = std::get_if<bool Settings::*>(&row.field))
        settings.*(*yes) = *value != 0;
    else if (row.kind == SettingKind::Integer)
        settings.*std::get<int Settings::*>(row.field) = int(*value);
    else
        settings.*std::get<double Settings::*>(row.field) = *value;
    return Done{};
}

QString valueText(const SettingRow& row, const Settings& settings) {
    // The lambda is compiled once for each field type, and if constexpr drops the branches that
    // would not compile for it.
    return std::visit(
        [&](auto field) -> QString {
            // The field's type alone decides the form: a qint64 is taken as bytes and divided back
            // to whole mebibytes, rounding down, so 16777216 gives "16". A bool becomes "1" or
            // "0".
            const auto& value = settings.*field;
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, QString>)
                return value;
            else if constexpr (std::is_same_v<Value, qint64>)
                return number(double(value / Settings::kMiB));
            else
                return number(double(value));
        },
        row.field);
}

}  // namespace korvelin
