// The user manual.
#include "app/manual.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextDocument>
#include <QUrl>

namespace qel {

QStringList ManualCandidates(const QString& programDir) {
    QStringList candidates;
    const QString named = qEnvironmentVariable("QEL_MANUAL");
    if (!named.isEmpty())
        candidates << named;
    const QDir dir(programDir);
    for (const char* name : {"manual.html", "manual.md"}) {
        const QString file = QString::fromLatin1(name);
        candidates << QDir::cleanPath(dir.filePath(QStringLiteral("../share/qel/manual/") + file))
                   << dir.filePath(file);
    }
    return candidates;
}

QString ManualPage(const QString& programDir, const QString& cacheDir) {
    for (const QString& candidate : ManualCandidates(programDir)) {
        const QFileInfo info(candidate);
        if (!info.isFile() || !info.isReadable())
            continue;
        if (info.suffix().compare(QStringLiteral("md"), Qt::CaseInsensitive) != 0)
            return info.absoluteFilePath();
        // Only the text is installed: Qt's Markdown reader makes the page.
        QFile text(info.absoluteFilePath());
        if (!text.open(QIODevice::ReadOnly))
            continue;
        QTextDocument document;
        document.setMarkdown(QString::fromUtf8(text.readAll()));
        if (!QDir().mkpath(cacheDir))
            return {};
        // The page lives elsewhere than the text: its pictures, named beside the text, are
        // named by their whole address.
        QString html = document.toHtml();
        const QString base = QUrl::fromLocalFile(info.absolutePath() + QLatin1Char('/')).toString();
        html.replace(QRegularExpression(QStringLiteral("src=\"(?![A-Za-z][A-Za-z0-9+.-]*:|/)")),
                     QStringLiteral("src=\"") + base);
        QSaveFile page(QDir(cacheDir).filePath(QStringLiteral("manual.html")));
        if (!page.open(QIODevice::WriteOnly) || page.write(html.toUtf8()) < 0 || !page.commit())
            return {};
        return page.fileName();
    }
    return {};
}

}  // namespace qel
