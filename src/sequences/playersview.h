#pragma once
// The sequence players window: for each of the four players its number,
// what it plays and its time box, following the engine. (The assignment
// editing of the selected cue comes with the window's full form.)

#include "core/toolwindow.h"

#include <array>

class QLabel;

namespace zel::sequences {

class MidiSeqEngine;

class SeqPlayersView : public ToolWindow {
    Q_OBJECT
public:
    explicit SeqPlayersView(MidiSeqEngine* engine, QWidget* parent = nullptr);

    // The time box of player p (1..4), for tests and the operator.
    QLabel* seqTime(int p) const { return seqTime_[static_cast<std::size_t>(p - 1)]; }
    QLabel* seqTitle(int p) const { return seqTitle_[static_cast<std::size_t>(p - 1)]; }

private:
    void refresh();

    MidiSeqEngine* engine_;
    std::array<QLabel*, 4> seqTitle_{};
    std::array<QLabel*, 4> seqTime_{};
};

}  // namespace zel::sequences
