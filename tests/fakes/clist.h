/*
 * Gives tests two replacements for the cue list: one that records and one that does nothing.
 * FakeClist serves both the engine's and the window's interface from one object, writing commands
 * with their arguments as text to the log and answering queries from public fields that the test
 * fills. FakeFor picks it for Iclist, so a test that wants SilentClist has to put it in place
 * itself.
 */
#pragma once
#include "api/iclist.h"
#include "api/iclistview.h"
#include "fakes/recording.h"

#include <QHash>
#include <stdexcept>

namespace zel::test {

// The cue list's id in a test: its engine's operations and its window's rows
// and boxes, one log for both.
class FakeClist : public RecordingFake, public Iclist, public IclistView {
public:
    explicit FakeClist(QStringList& log) : RecordingFake(WindowId::clist, log) {}
    void cueadvance() override { record("cueadvance"); }
    void updateModules() override { record("updateModules"); }
    void UpdateCuelist() override { record("UpdateCuelist"); }
    // The way is spelled out so that an expected call reads like fireCue(3,goTo). Whatever is
    // neither goTo nor trigger is logged as dataOnly, so a new FireHow value would need its own
    // branch here.
    void fireCue(int16_t cue, FireHow how) override {
        const char* way = how == FireHow::goTo ? "goTo" : how == FireHow::trigger ? "trigger" : "dataOnly";
        record(QStringLiteral("fireCue(%1,%2)").arg(cue).arg(QLatin1String(way)));
    }
    void cueback() override { record("cueback"); }
    void RestartShow() override { record("RestartShow"); }
    void nextAct() override { record("nextAct"); }
    void SendCurrent() override { record("SendCurrent"); }
    void Standbycue() override { record("Standbycue"); }
    // The show's change: not recorded.
    void abandonShow() override {}
    void highlightPrev(bool standby) override { record(QStringLiteral("highlightPrev(%1)").arg(standby ? "true" : "false")); }
    void highlightNext(bool standby) override { record(QStringLiteral("highlightNext(%1)").arg(standby ? "true" : "false")); }
    void pressGo() override { record("pressGo"); }
    void pressBack() override { record("pressBack"); }
    void pressStop() override { record("pressStop"); }
    void showLink(bool state) override { record(QStringLiteral("showLink(%1)").arg(state ? "true" : "false")); }
    // A query: not recorded.
    int32_t getLinkTime() const override { return linkTime; }
    // The number logged is a snapshot's index, whereas snapshotCueData below logs a cue.
    void snapshotCuePosition(int16_t n) override { record(QStringLiteral("snapshotCuePosition(%1)").arg(n)); }
    void snapshotCueData(int16_t cue) override { record(QStringLiteral("snapshotCueData(%1)").arg(cue)); }
    void applySettings() override { record("applySettings"); }
    void refreshCuelist() override { record("refreshCuelist"); }
    void showMem(int16_t cue) override { record(QStringLiteral("showMem(%1)").arg(cue)); }
    void focusList() override { record("focusList"); }
    // The cues of the keys in `keys`; -1 for another.
    int16_t cueAtKey(const QString& key) const override { return keys.value(key, -1); }
    void clickRowOfKey(const QString& key) override { record(QStringLiteral("clickRowOfKey(%1)").arg(key)); }
    // Rows count from 1 and the list from 0, so row 1 reads the first entry; a row outside the
    // list gives an empty string.
    QString rowCueNumber(int row) const override { return cueNumbers.value(row - 1); }
    void showCueNumber(const QString& number) override { record(QStringLiteral("showCueNumber(%1)").arg(number)); }
    void showCueList() override { record("showCueList"); }
    // A query: not recorded.
    QString selectedCueText() const override { return selectedBox; }
    void showShowFile(const QString& title, const QString& lastSaved) override {
        // Both texts go in through one arg call, so a "%2" inside the title is not taken for a
        // placeholder.
        record(QStringLiteral("showShowFile(%1,%2)").arg(title, lastSaved));
    }
    void updatecuestatus() override { record("updatecuestatus"); }
    void resizeOuterTwips(int width, int height) override {
        record(QStringLiteral("resizeOuterTwips(%1,%2)").arg(width).arg(height));
    }
    void switchView() override { record("switchView"); }
    void applyStartView() override { record("applyStartView"); }
    void redrawKeepingPositions() override { record("redrawKeepingPositions"); }
    // There is no row list to return a reference to, so a test that gets here stops with an
    // exception.
    cues::EventRowList& eventRowList() override { throw std::logic_error("the fake cue list has no rows"); }
    // The pair holds references to fillCue and fillRow: what a caller writes through it stays in
    // the fake, where a test can read it or set it beforehand. The references are valid only as
    // long as the fake lives.
    std::pair<int16_t&, int16_t&> fillPosition() override { return {fillCue, fillRow}; }
    QHash<QString, int16_t> keys;
    QStringList cueNumbers;
    QString selectedBox;
    int16_t fillCue = 0;
    int16_t fillRow = 0;
    int32_t linkTime = 0;
};

// A cue list that does nothing, for a test that gives one of its operations
// a behaviour of its own (a GO that opens a box, one that notes its time).
class SilentClist : public Component, public Iclist {
public:
    // With each body empty, a test can derive from this class and override just the operation it
    // cares about. Nothing is logged, and IclistView is not implemented, so code that needs the
    // list's rows or boxes cannot be served by it.
    void cueadvance() override {}
    void updateModules() override {}
    void fireCue(int16_t, FireHow) override {}
    void cueback() override {}
    void RestartShow() override {}
    void nextAct() override {}
    void SendCurrent() override {}
    void Standbycue() override {}
    void abandonShow() override {}
    void highlightPrev(bool) override {}
    void highlightNext(bool) override {}
    void pressGo() override {}
    void pressBack() override {}
    void pressStop() override {}
    int32_t getLinkTime() const override { return 0; }
    void snapshotCuePosition(int16_t) override {}
    void snapshotCueData(int16_t) override {}
};

// Only Iclist is mapped here; FakeClist offers IclistView as a second base of the same object,
// which keeps both sides on one log.
template <>
struct FakeFor<Iclist> {
    using type = FakeClist;
};

}  // namespace zel::test
