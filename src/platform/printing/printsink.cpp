/*
 * Keeps printed pieces and lines in memory, with the font settings in force at each piece, so that
 * tests can read them back. A piece shows up in the finished lines only after endLine().
 */
#include "platform/printing/printsink.h"

#include <QStringList>

namespace zel {

PrintSink::~PrintSink() = default;

void RecordingPrintSink::text(int xTwips, const QString& text) {
    // With failAfter 2, two pieces succeed and the third throws, as does each later one, since a
    // failed piece is not counted. A negative value disables this.
    if (failAfter >= 0 && placed_ >= failAfter) throw PrintError("recorded printer failure");
    ++placed_;
    current_.push_back(Piece{xTwips, text, face_, points_, bold_, underline_});
}

int RecordingPrintSink::textWidthTwips(const QString& text) {
    // A point is 20 twips, so half the font height is points * 10: four characters at 10 points
    // take 400.
    return static_cast<int>(static_cast<double>(text.size()) * points_ * 10);
}

void RecordingPrintSink::endLine() {
    lines.push_back(current_);
    current_.clear();
}

std::vector<QString> RecordingPrintSink::texts() const {
    std::vector<QString> out;
    for (const Line& l : lines) {
        QStringList parts;
        for (const Piece& p : l) parts << p.text;
        out.push_back(parts.join(QLatin1Char('\t')));
    }
    return out;
}

}  // namespace zel
