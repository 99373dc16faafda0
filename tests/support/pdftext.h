#pragma once
// The text of a printed PDF, as a reader would search it. pdftotext keeps the
// font's ligatures ("ff" comes back as U+FB00), so the text is brought to
// compatibility form: a temporary folder named "…ff…" must still match.

#include <QProcess>
#include <QString>

namespace zel::test {

inline QString pdfText(const QString& pdfPath) {
    QProcess text;
    text.start("pdftotext", {"-layout", pdfPath, "-"});
    if (!text.waitForFinished(10000) || text.exitCode() != 0)
        return QString("<pdftotext failed: %1>").arg(QString::fromUtf8(text.readAllStandardError()));
    return QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

}  // namespace zel::test
