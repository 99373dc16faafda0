/*
 * Draws an engine it does not own and sends the operator's clicks to it. The controls hold no
 * state of their own: the engine calls the listener set in the constructor, and refresh() copies
 * its display into them, under a flag that keeps the Autoplay box from reporting that copy as a
 * click. Two further handlers let the engine raise this window or move the focus elsewhere. The
 * destructor takes all three back, so the engine must still exist when the window is destroyed.
 */
#include "media/wavplayerview.h"
#include "core/commandtable.h"
#include "core/declarations.h"

#include "core/attempt.h"
#include "core/mainwindowbase.h"
#include "core/toolwindow.h"
#include "core/twips.h"
#include "core/windowregistry.h"
#include "media/mediaplayer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>

namespace zel {

namespace {
// Brings a tool window to the front of the main window's children.
void activate(QWidget* w) {
    // Inside the main window it is the surrounding subwindow that has to be activated, since
    // raising the inner widget would not reorder the frames.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
        if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
    } else {
        w->raise();
        w->activateWindow();
    }
}
// The boxes set their own font, so the smaller one given to the window in the constructor reaches
// only the labels and buttons. The parent owns the box.
QLineEdit* lockedBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    box->setFont(QFont(QStringLiteral("Arial"), 10));
    return box;
}
}  // namespace

// The positions passed to place() use the same scale as the fixed size: the wide boxes end at 120
// + 3255 = 3375 of 3465, and the bottom row at 2280 + 375 = 2655 of 2775.
WavPlayer::WavPlayer(MediaPlayer* engine) : ToolWindow(WindowId::WavPlayer), engine_(engine) {
    setWindowTitle(QStringLiteral("Media Player"));
    // The laid-out size holds the controls whole; the labels take the small
    // dialog face, nearest to their laid-out widths.
    setFixedSize(px(3465), px(2775));
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    Dispfname = place(lockedBox(this, "Dispfname"), 120, 120, 3255, 375);
    OpenWav = place(new QPushButton(QStringLiteral("Open..."), this), 120, 600, 735, 255);
    Clear = place(new QPushButton(QStringLiteral("Clear"), this), 1080, 600, 735, 255);
    // Both labels are widened towards free space (and this one set flush
    // right) so that their text ends where the form puts it, colon shown.
    place(new QLabel(QStringLiteral(" Autoplay:"), this), 1980, 600, 1035, 255)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    autoBox = place(new QCheckBox(this), 3120, 600, 255, 255);
    cuenum = place(lockedBox(this, "cuenum"), 120, 960, 1215, 360);
    cuenum->setAlignment(Qt::AlignCenter);
    posit = place(lockedBox(this, "posit"), 1680, 960, 1695, 375);
    posit->setAlignment(Qt::AlignCenter);
    posit->setStyleSheet(QStringLiteral("color: #00ff00; background-color: black;"));
    waveprog = place(new QProgressBar(this), 120, 1440, 3255, 255);
    waveprog->setTextVisible(false);
    place(new QLabel(QStringLiteral("Playing:"), this), 120, 1845, 720, 255);
    fileplay = place(lockedBox(this, "fileplay"), 840, 1800, 2535, 330);
    fileplay->setStyleSheet(posit->styleSheet());
    Ply = place(new QPushButton(QStringLiteral("Play"), this), 120, 2280, 855, 375);
    Pause = place(new QPushButton(QStringLiteral("Pause"), this), 1080, 2280, 600, 375);
    Stp = place(new QPushButton(QStringLiteral("Stop"), this), 1800, 2280, 615, 375);
    Rewind = place(new QPushButton(QStringLiteral("<<"), this), 2520, 2280, 375, 375);
    Forward = place(new QPushButton(QStringLiteral(">>"), this), 3000, 2280, 375, 375);
    // A key press goes to the focused control first, so the filter sits on each child. This must
    // follow the last control created, or later ones would miss Escape.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

    connect(OpenWav, &QPushButton::clicked, this, [this] { engine_->OpenWav_Click(); });
    connect(Clear, &QPushButton::clicked, this, [this] { engine_->Clear_click(); });
    connect(Ply, &QPushButton::clicked, this, [this] { engine_->Ply_Click(); });
    connect(Pause, &QPushButton::clicked, this, [this] { engine_->Pause_Click(); });
    connect(Stp, &QPushButton::clicked, this, [this] { engine_->Stp_Click(); });
    connect(autoBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_) engine_->setAutoplay(on);
    });
    // Press and release are passed on separately, so the engine can search for as long as the
    // button is held; true means forward.
    connect(Forward, &QPushButton::pressed, this, [this] { engine_->searchPress(true); });
    connect(Forward, &QPushButton::released, this, [this] { engine_->searchRelease(true); });
    connect(Rewind, &QPushButton::pressed, this, [this] { engine_->searchPress(false); });
    connect(Rewind, &QPushButton::released, this, [this] { engine_->searchRelease(false); });

    engine_->setDisplayListener([this] { refresh(); });
    engine_->setSurfaceHandler([this] {
        attempt([this] { activate(this); });
        attempt(declarations::focusCueList);
    });
    // False tells the engine that no visible Comments window was there to take over. While a modal
    // window is open, Comments is not brought forward, yet the cue list is still given the focus
    // and the result is true.
    engine_->setRefocusHandler([] {
        ToolWindow* notes = registry().loadedWindow(WindowId::Comments);
        if (!notes || !notes->isVisible()) return false;
        if (!registry().modalOpen) activate(notes);
        attempt(declarations::focusCueList);
        return true;
    });
    move(px(500), y());
    refresh();
}

// The handlers capture this window, so they are emptied before it goes; a later call from the
// engine would otherwise reach a destroyed object.
WavPlayer::~WavPlayer() {
    engine_->setDisplayListener({});
    engine_->setSurfaceHandler({});
    engine_->setRefocusHandler({});
}

void WavPlayer::refresh() {
    const MediaPlayer::Display& d = engine_->display();
    refreshing_ = true;
    Dispfname->setText(d.fileBox);
    cuenum->setText(d.cueBox);
    posit->setText(d.positionBox);
    fileplay->setText(d.playingBox);
    autoBox->setChecked(d.autoplay);
    // A maximum of 0 would turn the bar into a busy indicator, so it is at least 1. With
    // progressMax 0 and progress 5 the bar gets maximum 1 and value 0, and shows empty. The
    // maximum is set first because the bar ignores a value outside its range.
    waveprog->setMaximum(static_cast<int>(std::max<int64_t>(d.progressMax, 1)));
    waveprog->setValue(static_cast<int>(std::min(d.progress, d.progressMax)));
    Ply->setEnabled(d.playEnabled);
    Pause->setEnabled(d.pauseEnabled);
    Stp->setEnabled(d.stopEnabled);
    Rewind->setEnabled(d.searchEnabled);
    Forward->setEnabled(d.searchEnabled);
    refreshing_ = false;
}

bool WavPlayer::eventFilter(QObject* watched, QEvent* ev) {
    // Escape anywhere in the window stops like the Stop button.
    if (ev->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(ev)->key() == Qt::Key_Escape) {
        engine_->Stp_Click();
        return true;
    }
    return ToolWindow::eventFilter(watched, ev);
}

// The menu tick is cleared on both paths. Only when the program is closing does the window really
// close; otherwise it is hidden and keeps its handlers on the engine.
void WavPlayer::closeEvent(QCloseEvent* ev) {
    attempt([] { commands().setTicked(Cmd::mnuWave, false); });
    if (registry().appClosing) {
        ev->accept();
        return;
    }
    attempt([] { registry().hideWindow(WindowId::WavPlayer); });
    ev->ignore();
}

void WavPlayer::onUnload() { engine_->closeControls(); }

}  // namespace zel
