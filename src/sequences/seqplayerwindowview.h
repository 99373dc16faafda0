#pragma once
// The "MIDI Sequence Players" window: one row per player for the selected
// cue, drawn from the panel (seqplayerwindow.h), with the players' time
// boxes following the players' display tick. Closing only hides it: the
// players keep playing.

#include "core/toolwindow.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zel::sequences {

class MidiSeqEngine;
class SeqPlayerPanel;

class SeqPlayerWindow final : public ToolWindow {
    Q_OBJECT
public:
    SeqPlayerWindow(MidiSeqEngine* engine, SeqPlayerPanel& panel, QWidget* parent = nullptr);

    bool fixedBorder() const override { return true; }
    void onLoad() override;

    // The controls of player p (1..4).
    struct Row {
        QLabel* playerNum = nullptr;
        QPushButton* seqAdd = nullptr;
        QLineEdit* seqName = nullptr;
        QPushButton* seqEditBut = nullptr;
        QComboBox* seqAction = nullptr;
        QComboBox* seqPort = nullptr;
        QLineEdit* seqTime = nullptr;
    };
    const Row& row(int p) const { return rows_.at(static_cast<std::size_t>(p - 1)); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void draw();
    void drawTimes();

    MidiSeqEngine* engine_;
    SeqPlayerPanel& panel_;
    std::array<Row, 4> rows_{};
    // Set while the lists are drawn: their change signals store nothing then.
    bool drawing_ = false;
};

}  // namespace zel::sequences
