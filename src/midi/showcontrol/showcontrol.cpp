#include "midi/showcontrol/showcontrol.h"

#include "api/iclist.h"
#include "core/attempt.h"
#include "core/binarycodec.h"
#include "core/declarations.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/showevents.h"
#include "core/win.h"
#include "api/iexpandedview.h"
#include "midi/showcontrol/eventchain.h"
#include "midi/showcontrol/nametables.h"
#include "platform/midi/midisystem.h"
#include "platform/platform.h"

#include <algorithm>
#include <stdexcept>

namespace zel::showcontrol {

namespace {

MscEvent& eventAt(Show& s, int16_t slot) { return s.mscEvents.at(static_cast<std::size_t>(slot)); }

QString asStored(const QByteArray& bytes) { return fromWindows1252(bytes); }

bool isHeaderCue(int16_t cue) { return cue == 0 || cueAt(cue).cueNumber == QLatin1String(kHeaderCueNumber); }

void refuse(std::string_view text) {
    declarations::msgBox(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), MsgIcon::Critical,
                         MsgButtons::OK, QString::fromLatin1(kMscRefusalTitle.data(), kMscRefusalTitle.size()));
}

// The message of the event type's tab, or nothing when there is none to
// store or send (an MSC message refused with its box).
std::optional<QByteArray> buildFor(int16_t type, const EditorValues& editor) {
    switch (type) {
    case MscEventType: {
        const MscBuild built = buildMscMessage(editor.msc);
        if (built.status == MscBuildStatus::HighDataByte) {
            refuse(kMscHighDataByteText);
            return std::nullopt;
        }
        if (!built) return std::nullopt;
        return built.message;
    }
    case MmcEventType: return buildMmcMessage(editor.mmc);
    default: {
        // Stored as typed, a message the port refuses would fail only at GO.
        QByteArray message = buildSysexMessage(editor.sysexdata);
        if (!sysexSendable(message)) {
            refuse(kSysexRefusedText);
            return std::nullopt;
        }
        return message;
    }
    }
}


// The five time texts as the boxes show them, the message and its port.
void storeTimeAndMessage(MscEvent& e, const TimeBoxes& time, uint8_t port, const QByteArray& message) {
    e.hours = time.hours;
    e.mins = time.mins;
    e.secs = time.secs;
    e.frames = time.frames;
    e.subFrames = time.subframes;
    e.message = asStored(message);
    e.port = port;
}

void storeMsc(MscEvent& e, const EditorValues& editor, const QByteArray& message) {
    const MscFields& f = editor.msc;
    e.category = static_cast<int16_t>(f.catcombo);
    e.command = static_cast<int16_t>(f.comcombo);
    e.device = static_cast<int16_t>(f.devcombo);
    e.control1 = static_cast<int16_t>(f.cont1combo);
    e.control2 = static_cast<int16_t>(f.cont2combo);
    e.val1 = static_cast<int16_t>(f.val1Combo);
    e.val2 = static_cast<int16_t>(f.val2Combo);
    e.macro = static_cast<int16_t>(f.macrocombo);
    e.hexString = f.hexstring;
    e.qNumber = f.qnum;
    e.qList = f.qlist;
    e.qPath = f.qpath;
    storeTimeAndMessage(e, f.time, editor.mscPort, message);
}

void storeMmc(MscEvent& e, const EditorValues& editor, const QByteArray& message) {
    const MmcFields& f = editor.mmc;
    e.command = static_cast<int16_t>(f.actioncombo);
    e.device = static_cast<int16_t>(f.mmcdev);
    storeTimeAndMessage(e, f.time, editor.mmcPort, message);
}

void storeSysex(MscEvent& e, const QString& hexString, uint8_t port, const QByteArray& message) {
    e.hexString = hexString;
    e.message = asStored(message);
    e.port = port;
}

struct AddFailure {
    const char* location;
    const char* description;
};
AddFailure addFailureOf(int tab) {
    switch (tab) {
    case MscEventType: return {"MSC addModeMsc", "Unable to add MSC data to current cue entry"};
    case MmcEventType: return {"MSC addmmc", "Unable to add MMC data to current cue"};
    default: return {"MSC addSYSEX", "Unable to add SysEx data to current cue"};
    }
}

}  // namespace

void logUnsendableSysex(const Show& s) {
    for (std::size_t cue = 1; cue < s.cueList.size(); ++cue) {
        if (cue == kEndOfChain) continue;
        std::vector<int16_t> chain;
        attempt([&] { chain = chainOf(s, static_cast<int16_t>(cue)); });
        for (int16_t slot : chain) {
            const MscEvent& e = s.mscEvents[static_cast<std::size_t>(slot)];
            if (e.eventType != MscEventType && e.eventType != MmcEventType && !sysexSendable(toWindows1252(e.message)))
                writeLog("zel.midi", LogLevel::Warning,
                         QStringLiteral("Show control: the SysEx event of cue %1 is not F0, data bytes below 80, F7; "
                                        "it will not be sent")
                             .arg(s.cueList[cue].cueNumber.trimmed()));
        }
    }
}

QString eventLine(const MscEvent& e, bool justAdded) {
    const QString device = QString::fromLatin1(justAdded ? "  [Device " : " [Device ") + rowText(hexValueRows, e.device) +
                           QLatin1Char(']');
    switch (e.eventType) {
    case MscEventType: {
        QString line = QStringLiteral("MSC ") + rowName(comcombo, e.command);
        if (!e.qNumber.isEmpty()) line += QLatin1Char(' ') + e.qNumber;
        return line + QStringLiteral(" - ") + rowText(catcombo, e.category) + device;
    }
    case MmcEventType: {
        QString line = QStringLiteral("MMC ") + rowName(actioncombo, e.command);
        if (e.command == kLocateRow)
            line += QLatin1Char(' ') + e.hours + QLatin1Char(':') + e.mins + QLatin1Char(':') + e.secs +
                    QLatin1Char(':') + e.frames + QLatin1Char(':') + e.subFrames;
        return line + device;
    }
    default: return QStringLiteral("SYSEX (%1 bytes)").arg(e.message.size());
    }
}

ShowControl::ShowControl() {
    // A replaced show holds none of the slots an edit was begun on.
    connect(&showEvents(), &ShowEvents::replaced, this, [this] { endEdit(); });
}

// ---- the cue list's calls --------------------------------------------------

void ShowControl::CueMSC(int16_t cue) {
    const Show& s = show();
    std::vector<int16_t> chain;
    attempt([&] { chain = chainOf(s, cue); });
    for (int16_t slot : chain) {
        attempt([&] {
            const MscEvent& e = s.mscEvents.at(static_cast<std::size_t>(slot));
            sendMessage(e.message, e.port);
        });
    }
}

void ShowControl::updatemsc() { emit cueShown(); }

void ShowControl::DeleteAll() {
    Show& s = show();
    std::vector<int16_t> chain;
    attempt([&] { chain = chainOf(s, cuePositions().selectedCue); });
    for (int16_t slot : chain) {
        attempt([&] {
            MscEvent& e = eventAt(s, slot);
            freeSlot(s.freeMscEvents, slot);
            e = MscEvent{};
            e.port = kPortA;
        });
    }
    endEditOfFreed(chain);
}

void ShowControl::DeleteMSCEvent(int row, int16_t& cue) {
    try {
        Show& s = show();
        // The row keeps the event's ordinal in the cue's chain.
        const int place = win<Iclist>().eventRowNumber(row) + 1;
        const std::vector<int16_t> chain = chainOf(s, cue);
        if (place < 1 || static_cast<std::size_t>(place) > chain.size())
            throw std::out_of_range("the row is no event of the cue's show-control chain");
        removeEvent(cue, chain[static_cast<std::size_t>(place - 1)]);
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("MSC DeleteMSCEvent"), QStringLiteral("Unable to delete MSC Event"),
                                QStringLiteral("MSC delete Event"));
        return;
    }
    updatemsc();
    win<IExpandedView>().delexpanded();
}

// ---- the window's buttons --------------------------------------------------

std::optional<int16_t> ShowControl::add(const EditorValues& editor) {
    Show& s = show();
    const int16_t cue = cuePositions().selectedCue;
    int16_t slot = 0;
    std::optional<QByteArray> message;
    try {
        if (isHeaderCue(cue)) {
            declarations::msgBox(QStringLiteral("Cannot add data to default header cue!"), MsgIcon::Critical,
                                 MsgButtons::OK, QStringLiteral("MSC Control"));
            return std::nullopt;
        }
        message = buildFor(static_cast<int16_t>(editor.tab), editor);
        if (!message) return std::nullopt;
        slot = takeMscEventSlot(s);
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("MSC add_click"), QStringLiteral("Unable to add current data to array"),
                                QStringLiteral("MSC Control"));
        return std::nullopt;
    }
    try {
        MscEvent& e = eventAt(s, slot);
        switch (editor.tab) {
        case MscEventType: storeMsc(e, editor, *message); break;
        case MmcEventType: storeMmc(e, editor, *message); break;
        default: storeSysex(e, editor.sysexdata, editor.sysexPort, *message); break;
        }
        e.eventType = static_cast<int16_t>(editor.tab == MscEventType || editor.tab == MmcEventType ? editor.tab
                                                                                                   : SysexEventType);
        appendToChain(s, cue, slot);
    } catch (...) {
        logSkipped();
        // The slot is in no chain: back on the stack, so that it is not lost.
        freeSlot(s.freeMscEvents, slot);
        const AddFailure failure = addFailureOf(editor.tab);
        declarations::showError(QString::fromLatin1(failure.location), QString::fromLatin1(failure.description));
        return std::nullopt;
    }
    emit eventAdded(slot);
    if (settings().expandedView) win<IExpandedView>().addexpanded();
    return slot;
}

void ShowControl::apply(const EditorValues& editor) {
    if (!editing_) return;
    const int16_t slot = editSlot_;
    const int16_t cue = editCue_;
    try {
        Show& s = show();
        if (!inChain(s, cue, slot)) {
            // Its cue or its slot changed hands since the edit began.
            endEdit();
            throw std::logic_error("the event being edited is no longer in its cue's chain");
        }
        MscEvent& e = eventAt(s, slot);
        const std::optional<QByteArray> message = buildFor(e.eventType, editor);
        if (!message) return;  // refused; the edit goes on
        switch (e.eventType) {
        case MscEventType: storeMsc(e, editor, *message); break;
        case MmcEventType: storeMmc(e, editor, *message); break;
        default: storeSysex(e, previewSysex(editor.sysexdata), editor.sysexPort, *message); break;
        }
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("MSC apply_click"), QStringLiteral("Unable to update MSC array"),
                                QStringLiteral("MSC Apply Update"));
        attempt([this] { updatemsc(); });
        return;
    }
    endEdit();
    updatemsc();
    if (settings().expandedView) win<IExpandedView>().editMIDIExp(cue);
}

void ShowControl::deleteEvent(int16_t slot, const EditorValues& editor) {
    try {
        Show& s = show();
        const MscEvent& e = eventAt(s, slot);
        // The line's event must still be the one the editor shows.
        if (e.eventType == MscEventType &&
            (e.category != editor.msc.catcombo || e.command != editor.msc.comcombo || e.device != editor.msc.devcombo))
            return;
        if (e.eventType == MmcEventType && (e.command != editor.mmc.actioncombo || e.device != editor.mmc.mmcdev))
            return;
        if (!removeEvent(cuePositions().selectedCue, slot)) return;
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("MSC del"), QStringLiteral("Unable to delete entry"),
                                QStringLiteral("Delete MSC"));
        return;
    }
    updatemsc();
    if (settings().expandedView) win<IExpandedView>().delexpanded();
}

namespace {
void showTestError() {
    declarations::showError(QStringLiteral("MSC test_click"), QStringLiteral("Test cue send error!"),
                            QStringLiteral("MSC Test Event"));
}
}  // namespace

void ShowControl::test(const EditorValues& editor) {
    try {
        const int16_t type = static_cast<int16_t>(editor.tab);
        const std::optional<QByteArray> message = buildFor(type, editor);
        if (!message) return;
        const uint8_t port = type == MscEventType ? editor.mscPort
                             : type == MmcEventType ? editor.mmcPort
                                                    : editor.sysexPort;
        // The port hands the message to its device after this returns; one
        // it drops then (the device took nothing) gets the same box.
        const auto droppedLater = [] {
            try {
                throw std::runtime_error("the port dropped the message");
            } catch (...) {
                logSkipped();
                showTestError();
            }
        };
        if (!sendMessage(asStored(*message), port, droppedLater)) throw std::runtime_error("the port took nothing");
    } catch (...) {
        logSkipped();
        showTestError();
    }
}

// ---- edit mode -------------------------------------------------------------

void ShowControl::beginEdit(int16_t slot) {
    editSlot_ = slot;
    editCue_ = cuePositions().selectedCue;
    editing_ = true;
    emit editModeChanged(true);
}

void ShowControl::endEdit() {
    if (!editing_) return;
    editing_ = false;
    emit editModeChanged(false);
}

// ---- helpers ---------------------------------------------------------------

bool ShowControl::sendMessage(const QString& message, uint8_t port, std::function<void()> dropped) {
    const QByteArray bytes = toWindows1252(message);
    const midi::PortId id = port != kPortB ? midi::PortId::A : midi::PortId::B;
    const auto notSent = [size = bytes.size(), letter = id == midi::PortId::A ? QLatin1Char('A') : QLatin1Char('B')] {
        writeLog("zel.midi", LogLevel::Warning,
                 QStringLiteral("Show control: a message of %1 bytes was not sent on port %2").arg(size).arg(letter));
    };
    const bool queued = platform().midi().port(id).sendSysEx(
        {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())},
        [notSent, dropped = std::move(dropped)] {
            notSent();
            if (dropped) dropped();
        });
    if (!queued) notSent();
    return queued;
}

bool ShowControl::removeEvent(int16_t cue, int16_t slot) {
    Show& s = show();
    if (!unlinkFromChain(s, cue, slot)) return false;
    freeSlot(s.freeMscEvents, slot);  // the record keeps its values
    endEditOfFreed({slot});
    return true;
}

void ShowControl::endEditOfFreed(const std::vector<int16_t>& freed) {
    // An edit of a freed event has nothing left to write to.
    if (editing_ && std::find(freed.begin(), freed.end(), editSlot_) != freed.end()) endEdit();
}

}  // namespace zel::showcontrol
