#pragma once
// Fixture for the GO engine: a show of numbered cues in running order, a
// cue list display that keeps what it is told, and the engine over both.

#include "core/positions.h"
#include "core/processvalues.h"
#include "core/settings.h"
#include "core/show.h"
#include "fakes/all.h"
#include "cues/engine/goengine.h"
#include "support/zeltest.h"

#include <QMap>
#include <functional>
#include <memory>
#include <ostream>

#include "support/qstringprint.h"

namespace zel::test {

// Keeps the state of the list view and the boxes; the cue list operations
// GO calls go into the fakes' call log as "clist.<operation>" so that one
// list shows their order among the module calls.
class FakeCueList : public WindowlessDisplay {
public:
    explicit FakeCueList(QStringList* log = nullptr) : log_(log) {}
    void setListRedraw(bool on) override { redraw = on; }
    void deselectRow(int row) override {
        if (selectedRow == row) selectedRow = 0;
    }
    void selectRow(int row) override { selectedRow = row; }
    void setMarker(int row, const QString& text) override { markers[row] = text; }
    int rowCount() const override { return rows; }
    void ensureRowVisible(int row) override { shownRows << row; }
    void keepInSight(int row) override { sightRows << row; }
    void setTimeCell(int row, const QString& text) override { timeCells[row] = text; }
    void showCueNumber(const QString& number) override { cueNumberBox = number; }
    void setLinkTimeText(const QString& text) override { linkTimeBox = text; }
    void setLinkProgress(int maximum, int value) override { barMax = maximum, barValue = value; }
    void setLinkButtonsEnabled(bool on) override { linkButtons = on; }
    void showSelected(int16_t cue) override { *log_ << QStringLiteral("clist.showSelected(%1)").arg(cue); }
    void updatecuestatus() override { *log_ << "clist.updatecuestatus"; }

    bool redraw = true;
    int selectedRow = 0;
    QMap<int, QString> markers;
    QMap<int, QString> timeCells;
    QList<int> shownRows;
    QList<int> sightRows;
    int rows = 0;
    QString cueNumberBox, linkTimeBox;
    int barMax = 0, barValue = 0;
    bool linkButtons = false;

private:
    QStringList* log_;
};

class GoTest : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        list = FakeCueList{&calls()};
        engine = std::make_unique<GoEngine>(list);
        // The GO engine's calls to the modules are what these tests watch.
        useModuleFakes(fakes);
    }
    void TearDown() override {
        engine.reset();
        ZelTest::TearDown();
    }

    // Cues 1..n in running order, numbered "i.00", described "Cue i", in
    // rows 2..n+1 below the header's row 1.
    void buildShow(int n, const std::function<void(int, CueRecord&)>& edit = {}) {
        auto& cues = show().cueList;
        cues.resize(static_cast<std::size_t>(n) + 1);
        cues[0].listRow = 1;
        cues[0].nextCue = n > 0 ? 1 : kEndOfChain;
        for (int i = 1; i <= n; ++i) {
            CueRecord& c = cues[static_cast<std::size_t>(i)];
            c.cueNumber = QStringLiteral("%1.00").arg(i);
            c.description = QStringLiteral("Cue %1").arg(i);
            c.prevCue = static_cast<int16_t>(i - 1);
            c.nextCue = i < n ? static_cast<int16_t>(i + 1) : kEndOfChain;
            c.listRow = static_cast<int16_t>(i + 1);
            if (edit) edit(i, c);
        }
        list.rows = n + 1;
    }
    CueRecord& cue(int i) { return show().cueList.at(static_cast<std::size_t>(i)); }
    // The module windows showing the selected cue, in their order, as the
    // fakes log it; the wave players only with sound.
    static QStringList refreshed(bool sound) {
        QStringList r{"Comments.UpdateComments", "WavPlayer.SelWave", "MIDIControl.UpdateMIDI"};
        if (sound) r << "DSplayer.updatedsplayer";
        return r << "MSC.updatemsc"
                 << "midiSeq.updateSeqView"
                 << "serial.updateSerial";
    }
    // Puts the show on a cue as a GO to it would have.
    void standOn(int i) {
        cuePositions().currentCue = static_cast<int16_t>(i);
        cuePositions().currentRow = cue(i).listRow;
        list.markers[cue(i).listRow] = QStringLiteral(">");
    }
    // The history without its spare.
    std::vector<int16_t> history() const {
        auto h = show().cueHistory;
        h.pop_back();
        return h;
    }

    FakeCueList list;
    std::unique_ptr<GoEngine> engine;
};

}  // namespace zel::test
