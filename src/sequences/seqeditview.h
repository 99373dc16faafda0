#pragma once
// The "MIDI Sequence List Editor" window: the editor's toolbar, name box,
// test playback and recording controls, and its list of events (six
// visible columns and six hidden data columns). It draws the editor's rows
// and follows its signals; every command goes to the editor (SeqEdit).

#include "core/toolwindow.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace zel::sequences {

class SeqEdit;

class SeqEditView : public ToolWindow {
    Q_OBJECT
public:
    explicit SeqEditView(SeqEdit* editor, QWidget* parent = nullptr);

    void onLoad() override;
    void onUnload() override;
    bool fixedBorder() const override { return true; }

    // The toolbar's buttons by their place (1 to 10; 3, 6 and 9 are
    // separators and give null).
    QAction* toolButton(int position) const;
    // A click on the toolbar button at that place.
    void Toolbar1_ButtonClick(int position);

    QToolBar* Toolbar1 = nullptr;
    QLineEdit* seqName = nullptr;
    QPushButton* testSeq = nullptr;
    QPushButton* stopTest = nullptr;
    QLineEdit* previewTimer = nullptr;
    QComboBox* testPort = nullptr;
    QPushButton* generateSeq = nullptr;
    QCheckBox* seqGrid = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* startInput = nullptr;
    QPushButton* recInp = nullptr;
    QComboBox* sourceCombo = nullptr;
    QTreeWidget* seqList = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void drawRows();
    void appendRows(int first);
    void drawRow(int index);
    void showSelection(int index);
    void setItemRow(QTreeWidgetItem* item, int index);
    void showRecording(bool on);
    void fitListFont();

    SeqEdit* editor_;
    QAction* buttons_[11] = {};
    bool drawing_ = false;
};

}  // namespace zel::sequences
