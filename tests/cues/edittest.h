#pragma once
// Fixture for the cue editor: the real cue list and editor windows over a
// show the test builds, the module windows as recording fakes.

#include "core/positions.h"
#include "core/show.h"
#include "cues/cuelistwindow.h"
#include "cues/edit.h"
#include "cues/editstate.h"
#include "cues/showbuilder.h"
#include "fakes/all.h"
#include "fakes/clist.h"
#include "fakes/expandedview.h"
#include "platform/testprompter.h"
#include "support/zeltest.h"

#include <QTreeWidget>
#include <utility>
#include <vector>

namespace zel::test {

class EditTest : public zel::test::ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        // The module windows record what a commit asks of them.
        useModuleFakes(fakes);
        // The cue list's refresh of the modules and the expanded view's
        // rows after a commit.
        fakes.use<Iclist>();
        fakes.use<IExpandedView>();
    }

public:
    clist* list() { return reg().get<clist>(WindowId::clist); }
    Edit* editor() { return reg().get<Edit>(WindowId::Edit); }

    // The cue list shown, as the operator has it, with its rows rebuilt.
    clist* showList() {
        reg().showWindow(WindowId::clist);
        list()->UpdateCuelist();
        return list();
    }
    void selectCue(int16_t slot) {
        clist* l = showList();
        l->cuelistlv->setCurrentItem(l->row(cue(show(), slot).listRow));
    }
    Edit* openAdd() {
        showList()->AddCue_Click();
        return editor();
    }
    Edit* openInsert(int16_t after) {
        selectCue(after);
        list()->InsertCue_Click();
        return editor();
    }
    Edit* openEdit(int16_t slot) {
        selectCue(slot);
        list()->EditCue();
        return editor();
    }
    bool editorOpen() { return reg().windowShown(WindowId::Edit) && editState().editMode != kEditNone; }

    // The parts of the show a refused commit must leave alone.
    struct Snapshot {
        std::vector<CueRecord> cues;
        std::vector<int16_t> freeCues;
        std::vector<std::pair<int16_t, int16_t>> trig;
        std::vector<QString> tcKeys;
        bool operator==(const Snapshot&) const = default;
    };
    static Snapshot snapshot() {
        Snapshot s{show().cueList, show().freeCues, {}, show().tcDict.keys()};
        for (const MidiTrigEntry& e : show().midiTrigMap) s.trig.emplace_back(e.noteCue, e.pcCue);
        return s;
    }
    const PromptRecord& onlyBox() {
        const auto boxes = prompter().boxes();
        EXPECT_EQ(boxes.size(), 1u);
        static PromptRecord none;
        return boxes.empty() ? none : (lastBox_ = boxes.back());
    }
    PromptRecord lastBox_;
};

}  // namespace zel::test
