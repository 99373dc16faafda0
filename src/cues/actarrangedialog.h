#pragma once
// The "Cue Management" dialog: the running order as a tree of acts and their
// cues; whole acts move up and down, and OK rebuilds the running order in the
// new act order with every cue renumbered from 1.00. The other windows are
// frozen while it is open.

#include "core/toolwindow.h"

#include <QString>
#include <vector>

class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zel {

class actArrange : public ToolWindow {
    Q_OBJECT
public:
    actArrange();

    QTabWidget* cueAssign = nullptr;
    QTreeWidget* cuesByAct = nullptr;
    QPushButton* moveDown = nullptr;
    QPushButton* moveUp = nullptr;
    QPushButton* expandList = nullptr;
    QPushButton* collapseList = nullptr;
    QPushButton* bCancel = nullptr;
    QPushButton* OK = nullptr;

    // Act names in display order (the first act first).
    std::vector<QString> actList;
    bool actsMoved = false;
    bool cuesShown = false;
    bool settingBoxes = false;

    void onLoad() override;
    void onUnload() override;

    void moveUp_Click();
    void moveDown_Click();
    void collapseList_Click();
    void expandList_Click();
    void OK_Click();
    void bCancel_Click();

    // The tree node of a key ("root", "$ACT$" + act, "$CUE$" + number).
    QTreeWidgetItem* node(const QString& key) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void collectActs();
    void showActTree();
    void addCueNodes();
    void moveSelectedAct(int delta);
    void setView(bool showCues, QPushButton* pressed);
    void closeDialog();
};

}  // namespace zel
