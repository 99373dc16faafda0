#pragma once
// The MIDI Input Monitor: one row per message the input dispatcher hands
// it while open, with its time stamp, status, data values, channel and a
// readable description, coloured by message kind. Quarter frames and SysEx
// can be left out; its first check box switches the input port's Active
// Sensing filter. The list never holds more than 5000 rows: the 5001st
// empties it. Triggers keep firing while it is open.

#include "api/imidimonitor.h"
#include "core/toolwindow.h"

#include <QColor>
#include <QString>
#include <optional>

class QCheckBox;
class QPushButton;
class QTreeWidget;

namespace zel {

namespace monitor {

inline constexpr int kMaxRows = 5000;

struct Row {
    QString stamp, status, val1, val2, chan, event;
    QColor colour;
    bool operator==(const Row&) const = default;
};

// The row of a message; none when the filters leave it out. A field that
// cannot be made (a time stamp that is no number) stays empty.
std::optional<Row> row(int status, int data1, int data2, const QString& sysBuffer, const QString& timestamp,
                       bool filterQuarterFrame, bool filterSysEx);

}  // namespace monitor

class midiMonitor : public ToolWindow, public ImidiMonitor {
    Q_OBJECT
public:
    midiMonitor();

    QTreeWidget* ListView1 = nullptr;
    QCheckBox* Check1 = nullptr;  // "Filter Active Sensing"
    QCheckBox* Check2 = nullptr;  // "Filter MTC Q-Frame"
    QCheckBox* Check3 = nullptr;  // "Filter SysEx"
    QPushButton* Command1 = nullptr;  // "Clear"

    bool filterQuarterFrame = true;
    bool filterSysEx = false;

    bool fixedBorder() const override { return true; }
    void onLoad() override;
    void onUnload() override;

    void receiveInput(int32_t nMsg, int32_t data1, int32_t data2, const QString& sysBuffer,
                      const QString& timestamp) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool scrollPending_ = false;
};

}  // namespace zel
