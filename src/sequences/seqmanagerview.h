#pragma once
// The "MIDI Sequence Manager" window: the library's list and its buttons,
// and below them the assignment area that assign mode shows. It draws the
// engine (seqmanager.h) and hands it the selected row's library position.

#include "core/toolwindow.h"
#include "sequences/seqmanager.h"

#include <QSize>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace zel::sequences {

class SeqManagerView final : public ToolWindow, public SeqManagerWindow {
    Q_OBJECT
public:
    explicit SeqManagerView(SeqManager& engine, QWidget* parent = nullptr);
    ~SeqManagerView() override;

    bool fixedBorder() const override { return true; }
    void onLoad() override;

    // ---- SeqManagerWindow ----
    void placeForMode(int heightTwips) override;
    void closeWindow() override;

    // The selected row's "Array Index"; 0 when no row is selected.
    int16_t selectedIndex() const;

    QTreeWidget* seqList = nullptr;
    QPushButton* openSeq = nullptr;
    QPushButton* deleteSequence = nullptr;
    QPushButton* editSeqBut = nullptr;
    QPushButton* recordNew = nullptr;
    QPushButton* addToSeq = nullptr;
    QPushButton* remSeq = nullptr;
    QPushButton* Command8 = nullptr;
    QLabel* playerDisp = nullptr;
    QLabel* CueDisp = nullptr;
    QLabel* curSeq = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Whenever it is shown its rows are the library's now.
    void showEvent(QShowEvent* event) override;
    // Enabled again (the list editor over it has closed): it is the one
    // window the operator can use, so it comes to the front.
    void changeEvent(QEvent* event) override;

private:
    void fillList();
    void showAssignment();

    SeqManager& engine_;
    // What fitting the texts added to the laid-out size.
    QSize grownBy_;
    bool closing_ = false;
};

}  // namespace zel::sequences
