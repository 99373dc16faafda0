#pragma once
// The Device & Buss Remapper on the offline sound system (Desk Left, Desk
// Right, Booth): its rules on their own (RemapTest) and its window
// (RemapWindowTest). The main window's opening of a show through it is
// tested in tests/ui.

#include "audio/engine/enginetest.h"
#include "audio/mixing/bussremapview.h"
#include "audio/mixing/remapper.h"
#include "core/show.h"

#include <QHeaderView>
#include <QStringList>
#include <QTreeWidget>

namespace zel::test {

class RemapTest : public EngineTest {
public:
    BussRemapper r;

    static BussEntry bus(BussEntry b, const char* name, const char* guid = "") {
        b.bussName = QString::fromLatin1(name);
        if (*guid) b.deviceGuid = QString::fromLatin1(guid);
        return b;
    }
    // Three busses on devices this machine lacks, with default names.
    void threeMissing() {
        show().newBussTable = bussTable({bus(device("Old A", 1), "Buss 1", "a"), bus(device("Old B", 2), "Buss 2", "b"),
                                         bus(device("Old C", 3), "Buss 3", "c")});
    }
    int target(const QString& text) const {
        for (std::size_t i = 0; i < r.lists.targets.size(); ++i)
            if (r.lists.targets[i].device == text) return static_cast<int>(i);
        ADD_FAILURE() << "no target " << text.toStdString();
        return -1;
    }
    // Maps row (from 1) onto the target whose Device text is given.
    void map(int row, const QString& to) { r.addDevice(row - 1, target(to)); }
    QStringList col(QString remap::Row::*field) const {
        QStringList out;
        for (const remap::Row& row : r.lists.rows) out << row.*field;
        return out;
    }
    std::vector<bool> greyed() const {
        std::vector<bool> out;
        for (const remap::Target& t : r.lists.targets) out.push_back(t.greyed);
        return out;
    }
    QStringList boxTexts() const {
        QStringList out;
        for (const PromptRecord& p : const_cast<RemapTest*>(this)->prompter().boxes()) out << p.text;
        return out;
    }
};

class RemapWindowTest : public RemapTest {
protected:
    bussRemap& window() { return *dynamic_cast<bussRemap*>(reg().window(WindowId::bussRemap)); }
    int columnMiddle(int c) {
        QHeaderView* h = window().bussList->header();
        return h->sectionViewportPosition(c) + h->sectionSize(c) / 2;
    }
    void select(int row) { window().bussList->setCurrentItem(window().bussList->topLevelItem(row)); }
};

}  // namespace zel::test
