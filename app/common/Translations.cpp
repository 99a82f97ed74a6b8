// SPDX-License-Identifier: GPL-3.0-or-later
#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace korvelin {

void loadTranslations() {
    const QLocale locale;
    // The program's own texts are compiled in; Qt's come with Qt (qt6-translations-l10n).
    auto* own = new QTranslator(QCoreApplication::instance());
    if (own->load(locale, QStringLiteral("korvelin"), QStringLiteral("_"),
                  QStringLiteral(":/korvelin/i18n")))
        QCoreApplication::installTranslator(own);
    auto* qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
}

}  // namespace korvelin
