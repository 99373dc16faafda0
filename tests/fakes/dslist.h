/*
 * Turns calls on the Idslist interface into entries in the test's ordered log, with no list or
 * search state behind them. A test therefore checks which calls came and in what order, not any
 * resulting position.
 */
#pragma once
#include "api/idslist.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeDslist : public RecordingFake, public Idslist {
public:
    explicit FakeDslist(QStringList& log) : RecordingFake(WindowId::dslist, log) {}
    void updatedslist() override { record("updatedslist"); }
    void redrawDSlist() override { record("redrawDSlist"); }
    void updateposition() override { record("updateposition"); }
    void enSearchMode() override { record("enSearchMode"); }
    void disSearchMode() override { record("disSearchMode"); }
    // The arguments go in as given, so player 2, position 100 and clock 50 log
    // searchUpdate(2,100,50).
    void searchUpdate(int16_t plyr, int32_t searchpos, int32_t clockpos) override {
        record(QStringLiteral("searchUpdate(%1,%2,%3)").arg(plyr).arg(searchpos).arg(clockpos));
    }
    void updateSnapShot() override { record("updateSnapShot"); }
    void menuStop() override { record("menuStop"); }
    void menuPause() override { record("menuPause"); }
    void menuFade() override { record("menuFade"); }
    void cancelFade() override { record("cancelFade"); }
};

template <>
struct FakeFor<Idslist> {
    using type = FakeDslist;
};

}  // namespace zel::test
