/*
 * Shows one wave player's event for the selected cue in a tool window and turns operator changes
 * into stored data and live output. Control signals run handlers that adjust the output and end in
 * saveWavEvent, which reads the boxes back into the event at the engine's shownPlayer and
 * eventRow; the engine's displayChanged signal brings transport state back through refresh.
 * Showing an event moves the same controls, so fillingControls is raised meanwhile to keep the
 * handlers from saving. eventRow has to match the selected cue before rowEvent or editEvent is
 * used.
 */
#include "audio/engine/dsplayerview.h"
#include "core/commandtable.h"

#include "api/iclistview.h"
#include "api/idslist.h"
#include "api/idsmixer.h"
#include "api/iexpandedview.h"
#include "audio/engine/playerstate.h"
#include "audio/engine/wavestream.h"
#include "audio/engine/zeldsound.h"
#include "core/attempt.h"
#include "core/commands.h"
#include "core/declarations.h"
#include "core/fittext.h"
#include "core/lifecycle.h"
#include "core/mainwindowbase.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/showstrings.h"
#include "core/text.h"
#include "core/twips.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "platform/platform.h"
#include "platform/timers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <cmath>

namespace zel {

namespace {

using namespace players;

// Doubles as a marker: eventFilter compares the name box with this text to decide whether there is
// a path to show as tooltip.
constexpr char kNoFileSelected[] = "<No File Selected>";

// A player's event in a row no longer follows on (one that did not is left
// as it is, taking no room).
void clearAutoFollow(int player, int row) {
    if (wavEvents(player, row).autoFollow) editWavEvent(player, row).autoFollow = false;
}

int16_t selectedCue() { return cuePositions().selectedCue; }
CueRecord& selectedRecord() { return zel::show().cueList.at(ix(selectedCue())); }

// A row holds one event for each player, so it may be given back only when the events of all
// players in it are empty.
bool rowInUse(int16_t row) {
    for (int p = 1; p <= kPlayerCount; ++p)
        if (!isEmptyWavEvent(wavEvents(p, row))) return true;
    return false;
}

bool mixerShown() { return registry().windowShown(WindowId::DSMixer); }

// The leading number of a text: "", "." and "x" read as 0.
double leadingNumber(const QString& text) {
    // Takes digits and at most one point from the front: "12.5.3" stops at the second point and
    // reads 12.5.
    int end = 0;
    bool point = false;
    while (end < text.size() && (text[end].isDigit() || (text[end] == QLatin1Char('.') && !point))) {
        if (text[end] == QLatin1Char('.')) point = true;
        ++end;
    }
    bool ok = false;
    const double v = text.left(end).toDouble(&ok);
    return ok ? v : 0.0;
}

QLineEdit* readOnlyBox(QWidget* parent, const char* name, const char* text, const char* tip = nullptr) {
    auto* box = named(new QLineEdit(QString::fromLatin1(text), parent), name, tip);
    box->setReadOnly(true);
    // Refusing focus keeps the box out of the Tab order; mouse presses still arrive, which the
    // volume and pan boxes depend on in eventFilter.
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

void label(QWidget* parent, const char* text, int left, int top, int width, int height) {
    place(new QLabel(QString::fromLatin1(text), parent), left, top, width, height);
}

void setFace(QPushButton* button, const QColor& colour) {
    // An unchanged face returns early, since refresh calls this on each display change and setting
    // a style sheet makes Qt restyle the button. A button never painted also reports an invalid
    // colour, equal to "no colour", so the property's validity is tested as well.
    if (DSplayer::faceOf(button) == colour && button->property("face").isValid()) return;
    button->setProperty("face", colour);
    button->setStyleSheet(colour.isValid() ? QStringLiteral("background-color: %1;").arg(colour.name()) : QString());
}

}  // namespace

const QColor DSplayer::kPlaying = QColor(192, 255, 192);
const QColor DSplayer::kPaused = QColor(255, 255, 128);
const QColor DSplayer::kStopped = QColor(255, 128, 128);

// Reads back the colour setFace stored on the button; it is invalid when the button has its normal
// look.
QColor DSplayer::faceOf(const QPushButton* button) { return button->property("face").value<QColor>(); }

DSplayer::DSplayer(WaveEngine* engine) : ToolWindow(WindowId::DSplayer), engine_(engine) {
    // engine_ is already set here, so the handlers connected in build would save half-filled
    // controls if this flag were not up first.
    fillingControls = true;
    build();
    // Has to exist before the level slider can move, because levelSliderChanged starts it when the
    // expanded view is on. The slider then asks for a delayed row update instead of redrawing on
    // each step.
    rowRefresh_ = platform().timers().createCountdown();
    rowRefresh_->setDuration(300);
    rowRefresh_->setInterval(50);
    rowRefresh_->setExpiredHandler([this] { rowRefreshExpired(); });
    // The item's index is stored as the event's action, so the order must match the kWav
    // constants; reordering would change what existing events do.
    actioncombo->addItems({QStringLiteral("Play"), QStringLiteral("Stop"), QStringLiteral("Fade"),
                           QStringLiteral("Pause"), QStringLiteral("Resume")});
    actioncombo->setCurrentIndex(kWavPlay);
    // Called directly because actionChanged returns before enabling anything when there is no
    // engine.
    enableFor(kWavPlay);
    attempt([&] { fillOutputs(); });
    playerscroll->setValue(-(engine_ ? engine_->shownPlayer : 1));
    setPanScroll(0);
    volslider->setValue(0);
    setCaption();
    // Lowered before the cue is shown below: showPlayerEvent raises and lowers the same flag
    // itself.
    fillingControls = false;
    isolated = false;
    if (engine_) {
        engine_->attachWindow(this);
        connect(engine_, &WaveEngine::displayChanged, this, &DSplayer::refresh);
        // Made after the engine started: it shows the selected cue at once.
        attempt([&] {
            // Set before showSelectedCue, which reads the event through this row.
            engine_->eventRow = selectedRecord().wavRow;
            showSelectedCue();
        });
    }
    refresh();
}

DSplayer::~DSplayer() {
    // Pairs with attachWindow in the constructor, so the engine is told before the window goes.
    if (engine_) engine_->detachWindow(this);
}

// Makes the controls first and connects them last, so the ranges and starting values set here
// reach no handler. The event filter goes on at the very end, because findChildren returns only
// children that already exist; a control added after that loop would miss the Escape, click and
// fade time handling.
void DSplayer::build() {
    label(this, "Player:", 120, 135, 555, 255);
    curplayer = place(readOnlyBox(this, "curplayer", "1"), 675, 105, 315, 285);
    curplayer->setAlignment(Qt::AlignCenter);
    playerscroll = place(named(new QScrollBar(Qt::Vertical, this), "playerscroll"), 990, 105, 240, 285);
    // Top value 16, bottom value 1: the up arrow steps to the next player.
    // A scroll bar's top is its minimum, so it holds the value negated.
    playerscroll->setRange(-kPlayerCount, -1);

    label(this, "Action:", 1365, 150, 585, 255);
    actioncombo = place(named(new QComboBox(this), "actioncombo"), 1965, 120, 1095, 315);
    label(this, "Out:", 3120, 150, 345, 255);
    patchcombo = place(named(new QComboBox(this), "patchcombo"), 3480, 120, 1215, 315);

    label(this, "Pan:", 4770, 150, 375, 255);
    pan = place(readOnlyBox(this, "pan", "<C>", "Shows Current Pan position or double click to reset to center <C>"), 5160,
                120, 495, 285);
    pan->setAlignment(Qt::AlignCenter);
    panscroll = place(named(new QScrollBar(Qt::Vertical, this), "panscroll"), 5640, 120, 240, 285);
    // Top value 100 (right), bottom value -100 (left): held negated, as the
    // player's.
    panscroll->setRange(-100, 100);
    panscroll->setPageStep(5);
    panscroll->setSingleStep(1);

    volume = place(readOnlyBox(this, "volume", "0.0",
                               "Shows current fader level or click to isolate fader and pan from Outputs"),
                   5985, 120, 450, 285);
    volume->setAlignment(Qt::AlignCenter);
    volslider = place(named(new QSlider(Qt::Vertical, this), "volslider"), 5910, 360, 585, 2055);
    // 0 (0 dB) at the top, 100 (silence) at the bottom.
    volslider->setRange(0, 100);
    volslider->setInvertedAppearance(true);
    // Keys and wheel follow the flipped look: up moves the value toward 0 and so raises the level.
    volslider->setInvertedControls(true);
    volslider->setTickPosition(QSlider::TicksBothSides);
    volslider->setTickInterval(10);
    // The labels are 310 apart: "dB" heads the column at 165, "0" follows at 475 and "-80" ends it
    // at 2025.
    int top = 165;
    for (const char* scale : {"dB", "0", "-10", "-20", "-30", "-40", "-80"}) {
        label(this, scale, 6480, top, 360, 195);
        top += 310;
    }

    label(this, "Cue:", 120, 630, 465, 255);
    cuenum = place(readOnlyBox(this, "cuenum", "0.00"), 600, 600, 735, 315);
    cuenum->setAlignment(Qt::AlignCenter);
    cuenum->setStyleSheet(QStringLiteral("background-color: #c0c0c0;"));
    wavename = place(readOnlyBox(this, "wavename", kNoFileSelected), 1440, 600, 3015, 315);
    // Without tracking, Qt reports mouse moves only while a button is held; eventFilter needs
    // plain hovering to keep the tooltip up to date.
    wavename->setMouseTracking(true);
    openfile = place(named(new QToolButton(this), "openfile", "Open Wave File"), 4560, 600, 615, 315);
    openfile->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    Clear = place(named(new QToolButton(this), "Clear", "Clear Current Player"), 5280, 600, 615, 315);
    Clear->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));

    fileplaying = place(readOnlyBox(this, "fileplaying", kNoFilePlaying, "File currently playing"), 120, 1080, 3015, 315);
    label(this, "Fade Time (secs):", 3240, 1110, 1290, 255);
    fadetime = place(named(new QLineEdit(QStringLiteral("0"), this), "fadetime"), 4560, 1080, 495, 315);
    fadetime->setAlignment(Qt::AlignCenter);
    fadetime->setMaxLength(3);
    label(this, "Loop:", 5190, 1125, 465, 255);
    Loopcheck = place(named(new QCheckBox(this), "Loopcheck"), 5670, 1125, 255, 255);

    fileprogress = place(named(new QProgressBar(this), "fileprogress"), 120, 1545, 3015, 255);
    fileprogress->setRange(0, 0);
    fileprogress->setTextVisible(false);
    // A progress bar with the range 0 to 0 shows Qt's busy animation. A maximum of 1 gives an
    // empty bar instead, and refresh keeps the same lower limit.
    fileprogress->setMaximum(1);
    fileprogress->setValue(0);
    play = place(named(new QPushButton(this), "play", "Play file from start"), 120, 1920, 495, 375);
    play->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    pause = place(named(new QPushButton(this), "pause", "Pause file at current position"), 660, 1920, 495, 375);
    pause->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
    stopS = place(named(new QPushButton(this), "stopS", "Stop file playing"), 1200, 1920, 495, 375);
    stopS->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    inspect = place(named(new QToolButton(this), "inspect", "Inspect Wave"), 3240, 1500, 615, 315);
    inspect->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    position = place(readOnlyBox(this, "position", "00:00 / 00:00", "Current file position"), 1740, 1950, 1395, 315);
    position->setAlignment(Qt::AlignCenter);
    for (QLineEdit* box : {fileplaying, position})
        box->setStyleSheet(QStringLiteral("color: #00ff00; background-color: black;"));
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSizeF(9.75);
    for (QLineEdit* box : {cuenum, wavename, fileplaying, position}) box->setFont(arial);
    // "-100.0" fits the level box.
    QFont small = volume->font();
    small.setPointSizeF(std::min(small.pointSizeF(), 7.5));
    for (QLineEdit* box : {volume, pan}) {
        box->setFont(small);
        box->setTextMargins(0, 0, 0, 0);
    }
    // In a fallback font 7.5 points can still be too wide: the minus went.
    fitWidestText(volume, QStringLiteral("-100.0"));
    fitWidestText(pan, QStringLiteral("R100"));

    label(this, "Multi Sync:", 4800, 1830, 840, 195);
    syncPlayer = place(named(new QCheckBox(this), "syncPlayer"), 5685, 1830, 270, 195);
    autofollow = place(named(new QCheckBox(QStringLiteral("Autofollow:"), this), "autofollow"), 4800, 2085, 1080, 195);
    autofollow->setLayoutDirection(Qt::RightToLeft);

    setFixedSize(px(6840), px(2430));
    growToFitText(this);

    connect(playerscroll, &QScrollBar::valueChanged, this, [this](int v) {
        // The comparison ends the echo: showShownPlayer moves the bar to the player the engine
        // already shows, and that move must not select it again.
        if (engine_ && -v != engine_->shownPlayer) engine_->dslistselect(static_cast<int16_t>(-v));
    });
    connect(actioncombo, &QComboBox::currentIndexChanged, this, &DSplayer::actionChanged);
    connect(patchcombo, &QComboBox::currentIndexChanged, this, &DSplayer::patchChanged);
    connect(volslider, &QSlider::valueChanged, this, &DSplayer::levelSliderChanged);
    connect(panscroll, &QScrollBar::valueChanged, this, &DSplayer::panChanged);
    connect(fadetime, &QLineEdit::textChanged, this, &DSplayer::fadetimeChanged);
    connect(autofollow, &QCheckBox::toggled, this, &DSplayer::autofollowToggled);
    connect(Loopcheck, &QCheckBox::toggled, this, [this] { saveWavEvent(); });
    connect(syncPlayer, &QCheckBox::toggled, this, [this] { saveWavEvent(); });
    connect(openfile, &QToolButton::clicked, this, &DSplayer::openfile_Click);
    connect(Clear, &QToolButton::clicked, this, [this] {
        if (engine_) engine_->Clear_click();
    });
    connect(play, &QPushButton::clicked, this, &DSplayer::playSelectedPlayer);
    connect(inspect, &QToolButton::clicked, this, [this] {
        if (engine_) engine_->inspectWave();
    });
    connect(pause, &QPushButton::clicked, this, [this] {
        if (engine_) engine_->Pause_Click();
    });
    connect(stopS, &QPushButton::clicked, this, [this] {
        if (engine_) engine_->stopS_Click();
    });
    // The window sees every key before its controls.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

// Both accessors use engine_ unchecked, so callers test it first. They follow eventRow, not the
// selected cue, so a stale row would read or change another cue's event.
const WavEvent& DSplayer::rowEvent() const { return wavEvents(engine_->shownPlayer, engine_->eventRow); }
WavEvent& DSplayer::editEvent() const { return editWavEvent(engine_->shownPlayer, engine_->eventRow); }

void DSplayer::setCaption() {
    const int16_t p = engine_ ? engine_->shownPlayer : 1;
    QString caption = QStringLiteral("WavPlayer - Player ") + QString::number(p);
    // Names count from 0, so player 1 takes element 0. The name is added to a caption that is
    // already complete without it.
    if (settings().useWaveNames)
        attempt([&] { caption += QStringLiteral(" [") + zel::show().playerNames.at(ix(p - 1)) + QLatin1Char(']'); });
    setWindowTitle(caption);
}

void DSplayer::fillOutputs() {
    // Clearing the box and adding the first item both move its current index; the flag keeps
    // patchChanged from taking that for the operator's choice.
    refilling_ = true;
    patchcombo->clear();
    const auto& table = zel::show().bussTable;
    for (int b = 1; b <= ZelDSound::bussCount(table); ++b) patchcombo->addItem(table.at(ix(b)).bussName);
    // Qt selects the first item added to an empty box. Back at -1, no buss is shown until
    // showPlayerEvent picks one.
    patchcombo->setCurrentIndex(-1);
    refilling_ = false;
}

void DSplayer::refresh() {
    if (!engine_) return;
    setCaption();
    const WaveEngine::Display& d = engine_->display();
    if (fileplaying->text() != d.title) fileplaying->setText(d.title);
    if (position->text() != d.position) position->setText(d.position);
    // The maximum goes in before the value, because a progress bar ignores a value outside its
    // range. With barMax 0 and barValue 0 the bar gets maximum 1 and stands empty.
    if (fileprogress->maximum() != std::max(1, d.barMax)) fileprogress->setMaximum(std::max(1, d.barMax));
    fileprogress->setValue(std::min(d.barValue, fileprogress->maximum()));
    // The transport has one state at a time, so at most one of the three buttons is coloured and
    // the others go back to normal.
    setFace(play, d.transport == TransportState::Playing ? kPlaying : QColor());
    setFace(pause, d.transport == TransportState::Paused ? kPaused : QColor());
    setFace(stopS, d.transport == TransportState::Stopped ? kStopped : QColor());
}

void DSplayer::refreshOverview() {
    attempt([] {
        if (registry().windowShown(WindowId::dslist)) win<Idslist>().updatedslist();
    });
}

// ---- Showing ----------------------------------------------------------------

void DSplayer::showSelectedCue() {
    attempt([&] { cuenum->setText(selectedRecord().cueNumber); });
    showPlayerEvent();
}

void DSplayer::showShownPlayer() {
    if (!engine_) return;
    const int16_t p = engine_->shownPlayer;
    curplayer->setText(QString::number(p));
    playerscroll->setValue(-p);
    setCaption();
    showPlayerEvent();
}

void DSplayer::showPlayerEvent() {
    // With no sound available the boxes stay as they are, and no level or pan is sent.
    if (!engine_ || !ZelDSound::dsAvailable()) return;
    // The setters below still run their handlers, which is wanted: they write the level and pan
    // texts, enable boxes for the action and, for a player that is not active, send its level and
    // pan. The flag only keeps them from storing anything or moving an active player.
    fillingControls = true;
    attempt([&] {
        // A copy, so the values shown stay those read at the start, whatever the handlers do on
        // the way.
        const WavEvent e = rowEvent();
        const int16_t p = engine_->shownPlayer;
        attempt([&] { fillOutputs(); });
        setPanScroll(e.pan);
        volslider->setValue(e.level);
        // Sent here as well as from levelSliderChanged, because the slider emits nothing when the
        // new event has the same level as the one shown before.
        attempt([&] {
            if (mixerShown() && win<IDSMixer>().linkToOutput() && !active(p))
                win<IDSMixer>().setFaderLinkNP(p, volslider->value());
        });
        fadetime->setText(QString::number(e.fadeTime));
        Loopcheck->setChecked(e.loop);
        autofollow->setChecked(e.autoFollow);
        syncPlayer->setChecked(e.multiSync);
        wavename->setText(e.title.isEmpty() ? QString::fromLatin1(kNoFileSelected) : e.title);
        actioncombo->setCurrentIndex(e.action);
        // A buss that no longer exists shows as no buss; the event keeps it.
        patchcombo->setCurrentIndex(e.output >= 0 && e.output < patchcombo->count() ? e.output : -1);
        // An active player's display is left to the engine; resetting it would show a playing file
        // as stopped.
        if (!active(p)) engine_->showStopped();
    });
    fillingControls = false;
}

// Clears the window's own note of the chosen file; the stored event keeps its title and path.
void DSplayer::forgetFile(bool showNone) {
    wavefile.clear();
    wavepath.clear();
    if (showNone) wavename->setText(QString::fromLatin1(kNoFileSelected));
}

void DSplayer::setLevelSlider(int level) { volslider->setValue(level); }

// The bar holds pan negated because its minimum is at the top: R30 is pan 30 and bar value -30,
// and panValue turns it back into 30.
void DSplayer::setPanScroll(int value) { panscroll->setValue(-value); }

int DSplayer::panValue() const { return -panscroll->value(); }

int DSplayer::playerValue() const { return -playerscroll->value(); }

// ---- Saving -----------------------------------------------------------------

void DSplayer::saveWavEvent() {
    if (!engine_) return;
    if (fillingControls) {
        // A level moved by filling is no edit, so the row update levelSliderChanged has just asked
        // for is dropped.
        rowRefreshPending = false;
        return;
    }
    // The returns inside leave only the lambda; the overview step after it still runs and still
    // resets its flag.
    attempt([&] {
        // The header cue carries no events.
        if (selectedCue() == 0) {
            rowRefreshPending = false;
            return;
        }
        CueRecord& c = selectedRecord();
        if (c.wavRow == 0) {
            // Play without a file is no event, so it takes no row; openfile_Click takes one itself
            // once a file is chosen. Stop, Fade, Pause and Resume mean something on their own and
            // get a row here.
            if (actioncombo->currentIndex() == kWavPlay) {
                rowRefreshPending = false;
                return;
            }
            c.wavRow = takeWavRow();
        }
        // Must come before editEvent, which would otherwise write into the row last looked at.
        engine_->eventRow = c.wavRow;
        WavEvent& e = editEvent();
        e.loop = Loopcheck->isChecked();
        e.multiSync = syncPlayer->isChecked();
        e.matrix = 0;
        // A box with no selection reports -1; the event then gets 0.
        e.action = static_cast<int16_t>(std::max(0, actioncombo->currentIndex()));
        bool number = false;
        const float fade = fadetime->text().toFloat(&number);
        // Text that is no number, such as an empty box or a lone point during typing, leaves the
        // stored time alone.
        if (number) e.fadeTime = fade;
        e.pan = static_cast<int16_t>(panValue());
        // No buss shown (the event's buss is gone): the stored one stays
        // until the operator picks another.
        if (patchcombo->currentIndex() >= 0) e.output = static_cast<int16_t>(patchcombo->currentIndex());
        e.level = static_cast<int16_t>(volslider->value());
        if (isEmptyWavEvent(e) && !rowInUse(c.wavRow)) {
            // The row is released while its number is still known, and only then is the cue cut
            // loose from it.
            releaseWavRow(c.wavRow);
            c.wavRow = 0;
        }
    });
    if (!skipOverviewRefresh) refreshOverview();
    // The skip lasts for one save; the next change refreshes the overview again unless it asks for
    // the same.
    skipOverviewRefresh = false;
}

// ---- The action box ---------------------------------------------------------

void DSplayer::enableFor(int action) {
    const bool play = action == kWavPlay;
    const bool playOrFade = play || action == kWavFade;
    fadetime->setEnabled(playOrFade);
    openfile->setEnabled(play);
    Clear->setEnabled(true);
    patchcombo->setEnabled(play);
    for (QWidget* w : std::initializer_list<QWidget*>{pan, panscroll, volslider, volume}) w->setEnabled(playOrFade);
    wavename->setEnabled(play);
    Loopcheck->setEnabled(play);
    syncPlayer->setEnabled(play);
    autofollow->setEnabled(true);
}

void DSplayer::actionChanged(int index) {
    if (!engine_ || index < 0) return;
    // Taken before saveWavEvent overwrites the event, because syncExpandedRow compares the old
    // state with the new one.
    attempt([&] { prevEventState = WaveEngine::eventState(engine_->shownPlayer, selectedCue()); });
    // A different action ends the autofollow. The event is cleared directly, since
    // autofollowToggled returns early during a fill or when the event does not qualify, and
    // unchecking the box alone would then leave the event's flag set.
    if (prevEventState != index && autofollow->isChecked()) {
        attempt([&] {
            if (selectedRecord().wavRow != 0) clearAutoFollow(engine_->shownPlayer, selectedRecord().wavRow);
        });
        autofollow->setChecked(false);
        attempt([] { win<IclistView>().showLink(false); });
    }
    enableFor(index);
    // Runs before the save on purpose: the search starts at the selected cue, and a Fade already
    // stored there would be found as its own previous level. States 8 and 9 are the ones
    // syncExpandedRow treats as having no row.
    if (index == kWavFade && (prevEventState == 8 || prevEventState == 9)) findPreviousLevel(engine_->shownPlayer);
    saveWavEvent();
    if (!fillingControls) syncExpandedRow(index);
    refreshOverview();
}

// Brings the expanded view in line after a change of action, and relies on prevEventState from
// before the save. Setting Stop on a cue with no event for this player adds a row; going from Stop
// back to Play edits that row if the event holds a file and deletes it if not.
void DSplayer::syncExpandedRow(int kind) {
    if (!settings().expandedView || !engine_) return;
    attempt([&] {
        const int16_t now = WaveEngine::eventState(engine_->shownPlayer, selectedCue());
        if (now == prevEventState) return;
        const bool hadRow = prevEventState != 8 && prevEventState != 9;
        if (kind == kWavPlay) {
            if (prevEventState < kWavStop || prevEventState > kWavResume) return;
            if (now == kWavPlay) win<IExpandedView>().editexpanded();
            else win<IExpandedView>().delexpanded();
        } else if (hadRow) {
            win<IExpandedView>().editexpanded();
        } else {
            win<IExpandedView>().addexpanded();
        }
    });
}

// The setting picks a slider position in steps of 12, so 2 gives 24; an unlisted value leaves the
// slider where it is. Sending and storing happen in the slider's own handler when the position
// changes.
void DSplayer::setDefaultLevel() {
    switch (settings().defaultLevel) {
    case 0: volslider->setValue(0); break;
    case 1: volslider->setValue(12); break;
    case 2: volslider->setValue(24); break;
    case 3: volslider->setValue(36); break;
    default: break;
    }
}

// Gives a new Fade a sensible start by looking back for the level the shown player was last given.
// If the cue before plays a file at 20, the slider goes to 20; if a later fade took it to 35, that
// fade is met first and 35 wins.
void DSplayer::findPreviousLevel(int16_t) {
    // During a fill the stored level and time are being shown and must not be replaced by found
    // ones.
    if (fillingControls || !engine_) return;
    wavename->setText(QStringLiteral("<No previous level data>"));
    bool found = false;
    attempt([&] {
        const Show& s = zel::show();
        // The step limit in the loop matters if the prevCue links form a ring: the walk then ends
        // after as many steps as there are cues.
        int16_t c = selectedCue();
        // Back through the running order to the header cue, which is not
        // examined; a broken chain ends the search.
        for (std::size_t steps = 0; c > 0 && ix(c) < s.cueList.size() && steps < s.cueList.size(); ++steps) {
            const CueRecord& cue = s.cueList.at(ix(c));
            if (cue.wavRow != 0) {
                const WavEvent& e = wavEvents(engine_->shownPlayer, cue.wavRow);
                if (e.action == kWavPlay && !e.title.isEmpty()) {
                    volslider->setValue(e.level);
                    wavename->setText(QStringLiteral("<Level from File at Cue ") + cue.cueNumber + QLatin1Char('>'));
                    found = true;
                    return;
                }
                if (e.action == kWavFade && e.level != 100) {
                    volslider->setValue(e.level);
                    wavename->setText(QStringLiteral("<Level from Fade at Cue ") + cue.cueNumber + QLatin1Char('>'));
                    found = true;
                    return;
                }
                // Only a fade to 100, which is silence, gets this far. It leaves no level to
                // continue from, so the search stops with found still false and setDefaultLevel
                // runs.
                if (e.action == kWavFade) {
                    wavename->setText(QStringLiteral("<Previous fade includes STOP>"));
                    return;
                }
            }
            c = cue.prevCue;
        }
    });
    if (!found) setDefaultLevel();
    // Applies whether or not a level was found. A changed text is stored through fadetimeChanged,
    // and a time other than 0 is what autofollowToggled asks of a Fade.
    fadetime->setText(QStringLiteral("5"));
}

// ---- The other boxes --------------------------------------------------------

void DSplayer::patchChanged() {
    if (refilling_) return;
    saveWavEvent();
    if (settings().expandedView) attempt([] { win<IExpandedView>().editexpanded(); });
}

// Allows autofollow only on a Play with a file or a Fade with a time, and on one player per row.
// The flag is written straight to the event, because saveWavEvent does not handle it.
void DSplayer::autofollowToggled(bool on) {
    if (fillingControls || !engine_) return;
    const int16_t row = selectedRecord().wavRow;
    bool allowed = false;
    if (row != 0) {
        engine_->eventRow = row;
        const WavEvent& e = rowEvent();
        allowed = (e.action == kWavPlay && !e.title.isEmpty()) || (e.action == kWavFade && e.fadeTime != 0);
    }
    if (!allowed) {
        // Unchecking calls this handler again with on false; that call ends at the return below,
        // so it does not loop.
        if (on) autofollow->setChecked(false);
        return;
    }
    if (on) {
        // All players are cleared before the shown one is set, which keeps a single autofollow in
        // the row.
        for (int p = 1; p <= kPlayerCount; ++p) clearAutoFollow(p, row);
        editEvent().autoFollow = true;
        attempt([] { win<IclistView>().showLink(true); });
    } else {
        clearAutoFollow(engine_->shownPlayer, engine_->eventRow);
        // The link mark in the cue list belongs to the whole row, so it goes only when no player
        // there has autofollow left.
        bool any = false;
        for (int p = 1; p <= kPlayerCount; ++p) any = any || wavEvents(p, row).autoFollow;
        if (!any) attempt([] { win<IclistView>().showLink(false); });
    }
}

void DSplayer::fadetimeChanged() {
    if (fillingControls || !engine_) return;
    // Saved first, so the check for a Fade at the end reads the event as it now stands.
    saveWavEvent();
    // "7" keeps autofollow; "0", "." and an empty box all read as 0 and end it.
    if (leadingNumber(fadetime->text()) == 0) {
        autofollow->setChecked(false);
        attempt([&] {
            if (selectedRecord().wavRow != 0) clearAutoFollow(engine_->shownPlayer, selectedRecord().wavRow);
        });
        attempt([] { win<IclistView>().showLink(false); });
    }
    if (settings().expandedView)
        attempt([&] {
            if (selectedRecord().wavRow != 0 && rowEvent().action == kWavFade) win<IExpandedView>().editexpanded();
        });
}

// The limits apply when focus leaves, so typing is not disturbed: an empty box becomes 0 and 999
// becomes 600.
void DSplayer::fadetimeLeft() {
    const QString text = fadetime->text();
    if (text.isEmpty()) fadetime->setText(QStringLiteral("0"));
    else if (leadingNumber(text) > 600) fadetime->setText(QStringLiteral("600"));
}

// Returns true to swallow the key and false to let the box handle it, as eventFilter passes the
// result on.
bool DSplayer::fadetimeKey(QKeyEvent* key) {
    const QString text = fadetime->text();
    if (key->key() == Qt::Key_Backspace) {
        // Deleting the last character would leave the box empty, so it turns into a selected 0
        // that the next digit replaces.
        if (text.size() != 1) return false;
        fadetime->setText(QStringLiteral("0"));
        fadetime->selectAll();
        return true;
    }
    // Keys that type nothing (arrows, Tab) are not characters.
    if (key->text().isEmpty() || !key->text().at(0).isPrint()) return false;
    // A point and one digit, such as ".5", is full: a third character is refused unless it would
    // replace selected text.
    if (text.size() == 2 && text.startsWith(QLatin1Char('.')) && !fadetime->hasSelectedText()) return true;
    const QChar c = key->text().at(0);
    return !(c.isDigit() || c == QLatin1Char('.'));
}

// ---- Level and pan ----------------------------------------------------------

void DSplayer::levelSliderChanged() {
    if (!engine_) return;
    const int v = volslider->value();
    const int16_t p = engine_->shownPlayer;
    const double a = ZelDSound::faderToDB(v);
    // faderToDB gives the attenuation as a positive number, shown negated: 12.5 appears as -12.5.
    // Zero is written out so that it carries no minus sign.
    volume->setText(a == 0 ? QStringLiteral("0.0") : QString::number(-a, 'f', 1));
    // Showing an event never moves a player that is playing or paused.
    if (!isolated && !(active(p) && fillingControls)) {
        PlayerStatus& ps = status(p);
        // A muted or solo-silenced player stays quiet, but its new level is still noted in the
        // status.
        if (!ps.mute && !ps.soloSilenced) attempt([&] { ZelDSound::setPlayerLevel(a, p); });
        ps.level = v;
    }
    attempt([&] {
        // The mixer's fader follows an active player in any case, and an idle one only while the
        // mixer is linked to the output.
        if (mixerShown() && (active(p) || win<IDSMixer>().linkToOutput())) win<IDSMixer>().setFaderLinkNP(p, v);
    });
    // A drag makes many changes in a row, so this save leaves the overview out and the expanded
    // row waits for the countdown.
    skipOverviewRefresh = true;
    if (settings().expandedView) {
        rowRefreshPending = true;
        rowRefresh_->start();
    }
    // Stays last: saveWavEvent takes back the row update requested above when nothing is stored,
    // as during a fill, on the header cue or for a Play without a row.
    saveWavEvent();
}

void DSplayer::rowRefreshExpired() {
    rowRefresh_->stop();
    // The request may have been withdrawn by saveWavEvent while the countdown was running.
    if (!rowRefreshPending) return;
    rowRefreshPending = false;
    attempt([] { win<IExpandedView>().editexpanded(); });
}

void DSplayer::panChanged() {
    if (!engine_) return;
    const int v = panValue();
    const int16_t p = engine_->shownPlayer;
    // Pan -30 reads L30, 45 reads R45 and 0 reads <C>.
    pan->setText(v == 0 ? QStringLiteral("<C>")
                        : (v < 0 ? QStringLiteral("L") + QString::number(-v) : QStringLiteral("R") + QString::number(v)));
    // Same rule as for the level: isolation, or filling the boxes for an active player, leaves the
    // output alone while the text still changes.
    if (!isolated && !(active(p) && fillingControls))
        attempt([&] { ZelDSound::setPlayerPan(static_cast<int16_t>(v), p); });
    attempt([&] {
        if (mixerShown() && (active(p) || win<IDSMixer>().linkToOutput())) win<IDSMixer>().setPanLinkNP(p, v);
    });
    saveWavEvent();
}

// While isolated, the level and pan controls still change the stored event but not the output;
// both boxes turn yellow as a sign. Leaving isolation sends nothing by itself: the output follows
// at the next change.
void DSplayer::volume_Click() {
    isolated = !isolated;
    const QString sheet = isolated ? QStringLiteral("background-color: #ffff00;") : QString();
    volume->setStyleSheet(sheet);
    pan->setStyleSheet(sheet);
}

void DSplayer::pan_DblClick() {
    if (!engine_) return;
    setPanScroll(0);
    // Written here too, because a bar already at 0 emits no signal and panChanged then does not
    // run.
    pan->setText(QStringLiteral("<C>"));
    // Centres the output even while the window is isolated.
    attempt([&] { ZelDSound::setPlayerPan(0, engine_->shownPlayer); });
    saveWavEvent();
}

// ---- The file ---------------------------------------------------------------

void DSplayer::openfile_Click() {
    if (!engine_) return;
    // The header cue has no events; saveWavEvent would refuse it as well, but without telling the
    // operator.
    if (selectedCue() == 0) {
        declarations::msgBox(QStringLiteral("Cannot add data to default header cue!"), MsgIcon::Critical, MsgButtons::OK,
                             QStringLiteral("WavPlayer"));
        return;
    }
    std::optional<QString> chosen;
    try {
        FileDialogRequest request;
        request.title = QStringLiteral("Open Wave File");
        request.filter = QStringLiteral("Wave Files (*.wav)");
        // The folder of the last file chosen.
        request.directory = fileDialogFolder(lastFolder_);
        chosen = platform().prompter().openFile(request);
        // No value and an empty path both count as cancelling.
        if (!chosen || chosen->isEmpty()) return;
        if (!showCanHoldPath(*chosen, QStringLiteral("WavPlayer"))) return;
        // Reached only with a path that was chosen and accepted, so cancelling the dialog leaves
        // playback alone.
        engine_->stopS_Click();
    } catch (...) {
        logSkipped();
        return;
    }
    lastFolder_ = QFileInfo(*chosen).absolutePath();
    try {
        const int16_t p = engine_->shownPlayer;
        wavefile = QFileInfo(*chosen).fileName();
        wavepath = *chosen;
        // The outcome comes back in the shared waveValues, so it is read at once, before another
        // check or load can replace it.
        ZelDSound::verifyWaveFile(wavepath, p);
        const bool accepted = ZelDSound::waveValues().waveVerified;
        if (accepted) {
            const int32_t length = ZelDSound::waveValues().waveSeconds;
            // A length of 125 seconds is kept as 2 minutes and 5 seconds.
            engine_->fileSec = static_cast<int16_t>(length % 60);
            engine_->fileMin = static_cast<int16_t>(length / 60);
            engine_->showFileLength();
            wavename->setText(wavefile);
        } else {
            declarations::msgBox(QStringLiteral("The selected file is either corrupt or is in an incompatible format!"),
                                 MsgIcon::Critical, MsgButtons::OK, QStringLiteral("Zel DirectSound"));
            // A refused file empties the event too: these cleared names are stored in it below,
            // and saveWavEvent gives the row back if nothing else is in it.
            wavefile.clear();
            wavepath.clear();
            wavename->setText(QString::fromLatin1(kNoFileSelected));
        }
        CueRecord& c = selectedRecord();
        // Read before the title is overwritten; it later decides on the default level and on the
        // kind of change to the expanded view.
        bool hadFile = false;
        if (c.wavRow != 0) {
            hadFile = !wavEvents(p, c.wavRow).title.isEmpty();
        } else {
            c.wavRow = takeWavRow();
        }
        // saveWavEvent would not take a row for a Play without one, so row and eventRow are
        // settled here before the event is edited.
        engine_->eventRow = c.wavRow;
        WavEvent& e = editEvent();
        // Another file plays from its own start, not from the old one's points.
        if (e.path != wavepath) e.startPoint = e.endPoint = 0;
        e.title = wavefile;
        e.path = wavepath;
        e.lengthSecs = engine_->fileSec;
        e.lengthMins = engine_->fileMin;
        // Only a file that was taken brings the default level: a refused one
        // leaves the event's level as it was.
        if (accepted && volslider->value() == 0 && !hadFile) setDefaultLevel();
        saveWavEvent();
        refreshOverview();
        if (settings().expandedView) {
            // A first file adds a row and a replaced one edits it; a refused file deletes the row
            // only if an earlier file had put one there.
            if (accepted) hadFile ? win<IExpandedView>().editexpanded() : win<IExpandedView>().addexpanded();
            else if (hadFile) win<IExpandedView>().delexpanded();
        }
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("DSPlayer openfile"), QStringLiteral("Unable to save data to DS Array"),
                                QStringLiteral("WavPlayer"));
    }
}

// ---- Play -------------------------------------------------------------------

void DSplayer::playSelectedPlayer() {
    if (!engine_) return;
    try {
        const int16_t p = engine_->shownPlayer;
        // Checked through the read-only accessor, so the event is opened for editing only when
        // there is a file to play.
        if (rowEvent().path.isEmpty() || !QFileInfo(rowEvent().path).isFile()) return;
        WavEvent& e = editEvent();
        // The event's buss is gone: nothing plays, as on a GO.
        if (patchcombo->currentIndex() < 0) {
            if (active(p)) engine_->stopfileALL(p);
            return;
        }
        // Box items count from 0 and busses from 1, so the third item, index 2, plays on buss 3.
        int16_t buss = static_cast<int16_t>(patchcombo->currentIndex() + 1);
        // Loading comes before level, pan and start, which all act on the buffer it prepares;
        // success is reported through waveValues.
        ZelDSound::loadWaveToBuffer(e.path, p, buss, e.startPoint);
        if (!ZelDSound::waveValues().bufferReady) {
            // The load released the old buffer and closed the file.
            if (active(p)) engine_->stopfileALL(p);
            return;
        }
        // A fade begun on the previous file must not carry over to this one.
        wavePlayers().playerFading.at(ix(p)) = false;
        PlayerStatus& ps = status(p);
        const int v = volslider->value();
        ps.level = v;
        // A player that is muted or silenced by another's solo, and not on solo itself, starts at
        // 100 instead of the slider's level; ps.level above keeps the real one. Level and pan are
        // both set before the start, so the first sound already has them.
        if ((ps.mute || ps.soloSilenced) && !ps.solo) ZelDSound::setPlayerLevel(100, p);
        else ZelDSound::setPlayerLevel(ZelDSound::faderToDB(v), p);
        ZelDSound::setPlayerPan(static_cast<int16_t>(panValue()), p);
        ZelDSound::startPlayerBuffer(p, e.loop);
        engine_->playerLoop.at(ix(p)) = e.loop;
        wavePlayers().playerActive.at(ix(p)) = true;
        // The load has measured the file, so the event's stored length is renewed here and copied
        // to the status.
        const int32_t length = ZelDSound::waveValues().waveSeconds;
        engine_->fileSec = static_cast<int16_t>(length % 60);
        engine_->fileMin = static_cast<int16_t>(length / 60);
        e.lengthMins = engine_->fileMin;
        e.lengthSecs = engine_->fileSec;
        if (!engine_->dstr->enabled()) engine_->dstr->setEnabled(true);
        ps.paused = false;
        ps.lengthMins = e.lengthMins;
        ps.lengthSecs = e.lengthSecs;
        // The status keeps loop as a number, with -1 for on and 0 for off.
        ps.loop = e.loop ? -1 : 0;
        ps.title = e.title;
        ps.rootCue = selectedCue();
        ps.lastCue = selectedCue();
        engine_->showTransport(TransportState::Playing);
        refreshOverview();
        attempt([] {
            if (mixerShown()) win<IDSMixer>().updateMixer();
        });
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("DSPlayer play_click"), QStringLiteral("Play error occurred"),
                                QStringLiteral("WavPlayer"));
    }
}

// ---- Keys, mouse and closing ------------------------------------------------

bool DSplayer::eventFilter(QObject* watched, QEvent* ev) {
    switch (ev->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(ev);
        if (key->key() == Qt::Key_Escape) {
            // Taken ahead of the control with focus, so Escape stops the players even where a box
            // would use the key itself.
            if (engine_) engine_->stopallplayers();
            return true;
        }
        if (watched == fadetime) return fadetimeKey(key);
        break;
    }
    case QEvent::FocusIn:
        // Queued, because the box sets its own cursor and selection while handling the click or
        // Tab that gave it focus and would undo a selection made now.
        if (watched == fadetime)
            QMetaObject::invokeMethod(fadetime, [box = fadetime] { box->setSelection(0, 2); }, Qt::QueuedConnection);
        break;
    case QEvent::FocusOut:
        if (watched == fadetime) fadetimeLeft();
        break;
    case QEvent::MouseButtonPress:
        // A line edit has no clicked signal, so the press is caught here.
        if (watched == volume) volume_Click();
        else if (watched == fileprogress && engine_)
            engine_->pickPosition(static_cast<QMouseEvent*>(ev)->position().x(), fileprogress->width(), true);
        break;
    case QEvent::MouseMove:
        // The bar has no mouse tracking, so moves arrive only during a drag; the last argument
        // tells these from the press that began it.
        if (watched == fileprogress && engine_)
            engine_->pickPosition(static_cast<QMouseEvent*>(ev)->position().x(), fileprogress->width(), false);
        else if (watched == wavename && engine_)
            attempt([&] {
                wavename->setToolTip(wavename->text() == QLatin1String(kNoFileSelected) ? QString() : rowEvent().path);
            });
        break;
    case QEvent::MouseButtonRelease:
        if (watched == fileprogress && engine_) engine_->releasePosition();
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == pan) pan_DblClick();
        break;
    default: break;
    }
    return ToolWindow::eventFilter(watched, ev);
}

// The filter sits on the child controls only; this covers Escape when the window itself receives
// the key.
void DSplayer::keyPressEvent(QKeyEvent* key) {
    if (key->key() == Qt::Key_Escape && engine_) {
        engine_->stopallplayers();
        return;
    }
    ToolWindow::keyPressEvent(key);
}

void DSplayer::closeEvent(QCloseEvent* ev) {
    // When the whole program closes, the event must be accepted, or this window would hold up the
    // shutdown.
    if (registry().appClosing) {
        ev->accept();
        return;
    }
    // Closing only hides the window: it keeps its player and controls.
    attempt([] { registry().hideWindow(WindowId::DSplayer); });
    attempt([] { commands().setTicked(Cmd::mnuDsplayer, false); });
    // An accepted close would have Qt close the window itself, although the registry has already
    // hidden it.
    ev->ignore();
}

}  // namespace zel
