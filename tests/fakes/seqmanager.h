/*
 * Logs the requests to the sequence manager and loads no files. Opening and reloading share one
 * answer, so a test cannot make one succeed and the other fail through opens alone.
 */
#pragma once
#include "api/iseqmanager.h"
#include "fakes/recording.h"

namespace zel::test {

class FakeSeqManager : public RecordingFake, public IseqManager {
public:
    explicit FakeSeqManager(QStringList& log) : RecordingFake(WindowId::seqManager, log) {}
    void showGeneral() override { record("showGeneral"); }
    void quickRecord() override { record("quickRecord"); }
    void addSeqToCue(int16_t player, int16_t cue) override {
        record(QStringLiteral("addSeqToCue(%1,%2)").arg(player).arg(cue));
    }
    bool openSequence(const QString& path, const QString& title) override {
        // Path and title go in at one pass, so a "%2" in the path is kept as text.
        record(QStringLiteral("openSequence(%1,%2)").arg(path, title));
        return opens;
    }
    bool reloadSeq(int16_t index, const QString& path) override {
        // The call is logged before the answer is given, so a refused reload is in the log too.
        record(QStringLiteral("reloadSeq(%1,%2)").arg(index).arg(path));
        return opens;
    }
    // What openSequence and reloadSeq answer.
    bool opens = true;
};

template <>
struct FakeFor<IseqManager> {
    using type = FakeSeqManager;
};

}  // namespace zel::test
