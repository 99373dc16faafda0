#pragma once
// Fixture for the operator's keys, mouse and navigation: a show of numbered
// cues in the real cue list window, the modules as recording fakes, and
// keyboard events sent to the list as the keyboard sends them.

#include "core/positions.h"
#include "core/processvalues.h"
#include "core/settings.h"
#include "fakes/all.h"
#include "cues/cuelistwindow.h"
#include "cues/engine/cuerows.h"
#include "cues/showbuilder.h"
#include "support/zeltest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTreeWidget>
#include <functional>
#include <ostream>

#include "support/qstringprint.h"

namespace zel::test {

class OperatorTest : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        // The module calls of the operator's keys are what these tests read.
        useModuleFakes(fakes, realNotepad);
    }

    // Cues "1.00".."n.00", described "Cue i", in slots 1..n and rows 2..n+1;
    // edit changes a cue before the list is built.
    clist& load(int n, const std::function<void(int, CueRecord&)>& edit = {}) {
        for (int i = 1; i <= n; ++i) {
            const int16_t slot = appendCue(show(), QStringLiteral("%1.00").arg(i), QStringLiteral("Cue %1").arg(i));
            if (edit) edit(i, zel::test::cue(show(), slot));
        }
        list = cueListWindow();
        calls().clear();
        return *list;
    }

    // A key as the keyboard sends it to the focused list.
    void send(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool autoRepeat = false) {
        QKeyEvent event(type, key, mods, QString(), autoRepeat);
        QApplication::sendEvent(list->cuelistlv, &event);
    }
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        send(QEvent::KeyPress, key, mods);
        send(QEvent::KeyRelease, key, mods);
    }

    QString marker(int row) const { return list->row(row)->text(cues::colMarker); }
    QStringList markers() const {
        QStringList m;
        for (int r = 1; r <= list->rowCount(); ++r) m << marker(r);
        return m;
    }
    // The history without its spare.
    std::vector<int16_t> history() const {
        auto h = show().cueHistory;
        h.pop_back();
        return h;
    }
    // The calls to one window, in order.
    QStringList callsTo(const QString& window) const { return fakes.callsTo(window); }

    clist* list = nullptr;
    // Set before SetUp by tests of the notepad itself.
    bool realNotepad = false;
};

}  // namespace zel::test
