#pragma once
// "WavPlayer Snapshot List": the snapshot in memory over the saved list.
// It behaves as a modal editor inside the main window: every other window,
// the menus and the toolbar are frozen while it is open.

#include "api/isnapshot.h"
#include "core/toolwindow.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zel {

class SnapshotList : public ToolWindow, public Isnapshot {
    Q_OBJECT
public:
    SnapshotList();
    void onLoad() override;
    void onUnload() override;
    bool fixedBorder() const override { return true; }
    // Alt+F4 and Escape are EXIT.
    bool dismiss() override;

    void takeSnapShot() override;
    void captureSnapshot(int16_t n);
    void showSnapshot(int16_t n);
    void storeSnapshot();
    void removeSnapshot();
    void fillSnapList();
    void startatcentre();
    void jumpSnap_Click();
    void standbySnap_Click();
    void exitSnap_Click();

    QLineEdit* cCueNum = nullptr;
    QLineEdit* cueFadeTime = nullptr;
    QLineEdit* cSnapTime = nullptr;
    QTreeWidget* playerView = nullptr;
    QTreeWidget* snapList = nullptr;
    QPushButton* storeSnap = nullptr;
    QPushButton* removeSnap = nullptr;
    QPushButton* standbySnap = nullptr;
    QPushButton* jumpSnap = nullptr;
    QPushButton* takeSnap = nullptr;
    QPushButton* exitSnap = nullptr;
    QCheckBox* recallCue = nullptr;
    QCheckBox* includeData = nullptr;
    QCheckBox* resetPlayers = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The selected saved slot, 0 when none.
    int16_t selectedSlot() const;
    void close();
    bool filling_ = false;
    bool placed_ = false;
};

}  // namespace zel
