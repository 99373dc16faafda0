// Starting inputs for the network wire fuzz target: every message, merged,
// split and with garbage between; chat lines with and without marked
// keywords.

#include <QDir>
#include <QFile>

bool writeFuzzSeeds(const QString& folder) {
    if (!QDir().mkpath(folder)) return false;
    const char* seeds[] = {
        "\x01ZELMASTERLINKZEL11Q1.00ZEL13ZEL14ZEL15Q2.50",
        "\x03ZEL2[desk] helloZEL3ZEL5ZEL6ZEL7215",
        "\x05junk\r\nZEL11Q12.50ZEL11Q13.00ZEL7",
        "\x00ZELMLOC:192.168.1.20",
        "\x00ZELFINDM",
        "\x07ZEL2ZEL2ZEL72-1ZEL7999999ZEL11QZEL15Q1.",
        "\x02ZEL2[LX] see ZEL11Q5.00 nowZEL2[LX] press ZEL13ZEL2[a] hiZEL11Q1.00",
        "\x04ZEL2[a] Z\xAD" "EL13 hiZEL11Q1.00ZEL2[b] x ZEL7215",
    };
    int n = 0;
    for (const char* s : seeds) {
        QFile f(QStringLiteral("%1/seed%2").arg(folder).arg(n++));
        const QByteArray bytes = QByteArray(s, 1) + QByteArray(s + 1);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return false;
    }
    return true;
}
