/*
 * Lays out one grid row of labels per player and fills them from the engine. Each engine signal
 * leads to refresh, which rereads the title and time of all four players through playerState, so
 * the view keeps no copy of what plays. Without an engine the window still opens, with empty
 * boxes.
 */
#include "sequences/playersview.h"

#include "sequences/midiseq.h"

#include <QGridLayout>
#include <QLabel>

namespace zel::sequences {

SeqPlayersView::SeqPlayersView(MidiSeqEngine* engine, QWidget* parent)
    : ToolWindow(WindowId::midiSeq, parent), engine_(engine) {
    setWindowTitle(windowCaption(WindowId::midiSeq));
    auto* grid = new QGridLayout(this);
    for (int p = 1; p <= 4; ++p) {
        // Players count from 1, the arrays and grid rows from 0: player 4 sits at index 3.
        const auto i = static_cast<std::size_t>(p - 1);
        grid->addWidget(new QLabel(QString::number(p), this), p - 1, 0);
        seqTitle_[i] = named(new QLabel(this), "seqName");
        seqTitle_[i]->setMinimumWidth(160);
        grid->addWidget(seqTitle_[i], p - 1, 1);
        seqTime_[i] = named(new QLabel(this), "seqTime");
        seqTime_[i]->setMinimumWidth(90);
        grid->addWidget(seqTime_[i], p - 1, 2);
    }
    if (engine_) {
        connect(engine_, &MidiSeqEngine::seqViewUpdate, this, [this] { refresh(); });
        connect(engine_, &MidiSeqEngine::timesChanged, this, [this] { refresh(); });
        connect(engine_, &MidiSeqEngine::playerStarted, this, [this](int16_t p) {
            // Pure green while it plays.
            seqTime(p)->setStyleSheet(QStringLiteral("color: rgb(0, 255, 0); background: black"));
            refresh();
        });
    }
    refresh();
}

void SeqPlayersView::refresh() {
    if (!engine_) return;
    for (int16_t p = 1; p <= 4; ++p) {
        const SeqPlayerView v = engine_->playerState(p);
        seqTitle(p)->setText(v.playing ? v.title : QString());
        seqTime(p)->setText(v.playing ? v.timeText : QString());
        // Only playerStarted sets the green, so it stays through a pass and goes at the first
        // refresh that finds the player stopped.
        if (!v.playing) seqTime(p)->setStyleSheet(QString());
    }
}

}  // namespace zel::sequences
