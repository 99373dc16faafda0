#include "midi/showcontrol/nametables.h"

#include "midi/showcontrol/textnumbers.h"

namespace zel::showcontrol {

namespace {

std::string_view row(std::span<const std::string_view> rows, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) return {};
    return rows[static_cast<std::size_t>(index)];
}

QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString rowText(std::span<const std::string_view> rows, int index) { return latin1(row(rows, index)); }

QString rowName(std::span<const std::string_view> rows, int index) {
    const std::string_view text = row(rows, index);
    return text.size() > 4 ? latin1(text.substr(4)) : QString();
}

bool isSeparatorRow(std::span<const std::string_view> rows, int index) {
    return row(rows, index).starts_with("--");
}

int rowCode(std::span<const std::string_view> rows, int index) {
    return readHex(rowText(rows, index).left(2));
}

MscData mscDataOf(int command) {
    using namespace msccommand;
    switch (command) {
    case Reserved: return MscData::HexString;
    case GO: case STOP: case RESUME: case LOAD: case GO_OFF: case GO_JAM_CLOCK: return MscData::Cue;
    case TIMED_GO: return MscData::TimedCue;
    case SET: return MscData::Set;
    case FIRE: return MscData::Macro;
    case SET_CLOCK: return MscData::TimedQList;
    case OPEN_CUE_PATH: case CLOSE_CUE_PATH: return MscData::QPath;
    default:
        return command >= STANDBY_PLUS && command <= CLOSE_CUE_LIST ? MscData::QList : MscData::None;
    }
}

}  // namespace zel::showcontrol
