/*
 * Draws the player rows from the looks the panel computes and hands the operator's clicks and
 * choices back to the panel, so the widgets hold no rules of their own. Control runs in a circle:
 * a control calls the panel, the panel's change signal starts a full redraw, and the redraw copies
 * each row back into the widgets. Running times take a shorter path, from the engine's tick
 * straight into the time boxes. The engine may be null, and then the panel's text is all the time
 * boxes show. The panel is held by reference, so it must outlive the window.
 */
#include "sequences/seqplayerwindowview.h"

#include "core/attempt.h"
#include "core/commandtable.h"
#include "core/fittext.h"
#include "core/twips.h"
#include "core/windowregistry.h"
#include "sequences/midiseq.h"
#include "sequences/seqplayerwindow.h"

#include <QCloseEvent>
#include <algorithm>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zel::sequences {

namespace {

// Row p starts at kFirstTop + kRowStep * (p - 1), so the four tops are 120, 600, 1080 and 1560.
constexpr int kRowStep = 480;
constexpr int kFirstTop = 120;

QString timeStyle(TimeColour c) {
    switch (c) {
    case TimeColour::Idle: return QStringLiteral("QLineEdit { color: rgb(0, 128, 0); background: black; }");
    case TimeColour::Assigned: return QStringLiteral("QLineEdit { color: rgb(0, 192, 0); background: black; }");
    case TimeColour::Playing: break;
    }
    // Playing leaves the switch to land here, so a value outside the enumerators still gets a
    // style.
    return QStringLiteral("QLineEdit { color: rgb(0, 255, 0); background: black; }");
}

QString nameStyle(bool playing) {
    return playing ? QStringLiteral("QLineEdit { color: rgb(255, 0, 0); background: rgb(192, 255, 192); }")
                   : QStringLiteral("QLineEdit { color: black; background: white; }");
}

}  // namespace

SeqPlayerWindow::SeqPlayerWindow(MidiSeqEngine* engine, SeqPlayerPanel& panel, QWidget* parent)
    : ToolWindow(WindowId::midiSeq, parent), engine_(engine), panel_(panel) {
    setWindowTitle(QStringLiteral("MIDI Sequence Players"));
    QFont time(QStringLiteral("Arial"));
    time.setPointSizeF(9.75);
    for (int p = 1; p <= kPanelPlayers; ++p) {
        Row& r = rows_[static_cast<std::size_t>(p - 1)];
        const int top = kFirstTop + kRowStep * (p - 1);
        r.playerNum = place(named(new QLabel(QString::number(p), this), "playerNum"), 0, top, 255, 255);
        QFont bold = r.playerNum->font();
        bold.setPointSize(12);
        bold.setBold(true);
        r.playerNum->setFont(bold);
        r.seqAdd = place(named(new QPushButton(QStringLiteral("Seq"), this), "seqAdd"), 240, top, 495, 375);
        r.seqName = place(named(new QLineEdit(this), "seqName"), 840, top, 2415, 375);
        r.seqName->setReadOnly(true);
        r.seqEditBut = place(named(new QPushButton(QStringLiteral("Edit"), this), "seqEditBut"), 3360, top, 495, 375);
        r.seqAction = place(named(new QComboBox(this), "seqAction"), 3960, top, 735, 315);
        r.seqAction->addItems({QStringLiteral("Play"), QStringLiteral("Stop"), QStringLiteral("Loop")});
        r.seqPort = place(named(new QComboBox(this), "seqPort"), 4800, top, 615, 315);
        r.seqPort->addItems({QStringLiteral("A"), QStringLiteral("B")});
        r.seqTime = place(named(new QLineEdit(this), "seqTime"), 5520, top, 1335, 315);
        r.seqTime->setReadOnly(true);
        r.seqTime->setAlignment(Qt::AlignCenter);
        r.seqTime->setFont(time);
        r.seqTime->setFocusPolicy(Qt::NoFocus);

        // The handlers capture this copy by value, as they run long after the loop variable is
        // gone.
        const auto player = static_cast<int16_t>(p);
        connect(r.seqAdd, &QPushButton::clicked, this, [this, player] { attempt([&] { panel_.seqAdd(player); }); });
        connect(r.seqEditBut, &QPushButton::clicked, this, [this, player] { panel_.editOrStop(player); });
        // QComboBox::activated reports a user's pick, even of the entry already shown;
        // setCurrentIndex in draw() does not emit it, and drawing_ guards the handler as well.
        connect(r.seqAction, &QComboBox::activated, this, [this, player](int i) {
            if (!drawing_) attempt([&] { panel_.actionChosen(player, static_cast<int16_t>(i)); });
        });
        connect(r.seqPort, &QComboBox::activated, this, [this, player](int i) {
            if (!drawing_) panel_.portChosen(player, static_cast<int16_t>(i));
        });
    }
    // The window's outer size, less its frame and caption.
    setFixedSize(px(7035 - 90), px(600 + kRowStep * (kPanelPlayers - 1) + 400 - 405));
    // Text growth comes before the list fitting, which measures the widths the controls have by
    // then.
    growToFitText(this);
    fitListsToText();
    for (const Row& r : rows_) fitWidestText(r.seqTime, QStringLiteral("00:00 / 00:00"));
    connect(&panel_, &SeqPlayerPanel::changed, this, [this] { draw(); });
    if (engine_) connect(engine_, &MidiSeqEngine::timesChanged, this, [this] { drawTimes(); });
    // Fills the rows at once, since a change signal sent before the connection above was missed.
    draw();
}

void SeqPlayerWindow::fitListsToText() {
    // The lists' laid-out widths are too narrow for "Play" and "Loop" in a
    // wider fallback font: they grow, and what stands to their right moves along.
    const Row& first = rows_[0];
    // One row stands for all, as they hold the same entries. A list 49 pixels wide with a hint of
    // 60 gives 11; a list already wide enough gives 0, never a shrink.
    const int action = std::max(0, first.seqAction->sizeHint().width() - first.seqAction->width());
    const int port = std::max(0, first.seqPort->sizeHint().width() - first.seqPort->width());
    if (action + port == 0) return;
    for (const Row& r : rows_) {
        r.seqAction->resize(r.seqAction->width() + action, r.seqAction->height());
        r.seqPort->move(r.seqPort->x() + action, r.seqPort->y());
        r.seqPort->resize(r.seqPort->width() + port, r.seqPort->height());
        // The time box is right of both lists, so it moves by both growths, while the port list
        // moves by the action list's alone. The window then widens by the same sum.
        r.seqTime->move(r.seqTime->x() + action + port, r.seqTime->y());
    }
    setFixedSize(width() + action + port, height());
}

void SeqPlayerWindow::onLoad() { panel_.updateSeqView(); }

void SeqPlayerWindow::draw() {
    // Stays set until every row is written, so that no list handler takes a drawn value for the
    // operator's choice.
    drawing_ = true;
    setWindowTitle(panel_.caption().isEmpty() ? QStringLiteral("MIDI Sequence Players") : panel_.caption());
    for (int p = 1; p <= kPanelPlayers; ++p) {
        const PlayerRow& look = panel_.row(p);
        const Row& r = row(p);
        r.seqName->setText(look.name);
        r.seqName->setStyleSheet(nameStyle(look.look == RowLook::Playing));
        r.seqAction->setCurrentIndex(look.action);
        r.seqAction->setEnabled(look.actionEnabled);
        r.seqPort->setCurrentIndex(look.port);
        r.seqPort->setEnabled(look.portEnabled);
        r.seqAdd->setEnabled(look.seqEnabled);
        r.seqEditBut->setText(look.button);
        r.seqEditBut->setEnabled(look.buttonEnabled);
        r.seqTime->setText(look.time);
        r.seqTime->setStyleSheet(timeStyle(look.timeColour));
    }
    drawing_ = false;
}

void SeqPlayerWindow::drawTimes() {
    if (!engine_) return;
    for (int p = 1; p <= kPanelPlayers; ++p) {
        const SeqPlayerView v = engine_->playerState(static_cast<int16_t>(p));
        // A player that is not playing keeps the text draw() gave it from the panel.
        if (v.playing) row(p).seqTime->setText(v.timeText);
    }
}

void SeqPlayerWindow::closeEvent(QCloseEvent* event) { hideOnClose(*event, WindowId::midiSeq, Cmd::mnuMidiSeq); }

}  // namespace zel::sequences
