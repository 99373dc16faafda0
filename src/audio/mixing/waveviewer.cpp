/*
 * Shows one wave event as a waveform and turns mouse, keys and text boxes into changes of the
 * cursor and of the event's start and end points. displayWave opens an event: it takes the peaks
 * from a stored peak file that still matches the wave, or lets scanSlice gather them on a timer,
 * and both ways end in finishOpening. Input goes to the shared view first; setScroll, showBoxes
 * and refresh then copy its state back to the controls. While scanner_ exists a scan is running,
 * and picture clicks, new points and playback have no effect.
 */
#include "audio/mixing/waveviewer.h"

#include "api/idsplayer.h"
#include "core/show.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/twips.h"
#include "core/win.h"
#include "core/windowregistry.h"
#include "platform/log.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

namespace zel {

namespace {

const char* const kLog = "zel.audio";

QFont arial(double points, bool bold = false) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QLabel* label(QWidget* parent, const char* text, int left, int top, int width, int height) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    place(l, left, top, width, height);
    return l;
}

}  // namespace

// ---- Pictures ----------------------------------------------------------------

WavePicture::WavePicture(const QImage* img, QWidget* parent) : QWidget(parent), image(img) {
    // Qt does not erase the background of an opaque widget, so the image has to cover the whole
    // picture or stale pixels would stay in the rest.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void WavePicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, *image);
    if (!labels) return;
    p.setPen(Qt::white);
    p.setFont(arial(6.75));
    const QFontMetrics fm(p.font());
    for (int i = 0; i < labelCount; ++i) {
        const WaveView::Label& l = labels[i];
        if (!l.visible || l.text.isEmpty()) continue;
        // The strip is filled before the text is drawn, so the label hides the image beneath it;
        // the two extra pixels leave room after the last letter.
        const QRect box(l.x, 0, fm.horizontalAdvance(l.text) + 2, fm.height());
        p.fillRect(box, WaveView::kStrip);
        p.drawText(box, Qt::AlignLeft | Qt::AlignTop, l.text);
    }
}

void WavePicture::mousePressEvent(QMouseEvent* e) {
    if (pressed) pressed(qRound(e->position().x()), e->button());
}

void WavePicture::mouseMoveEvent(QMouseEvent* e) {
    if (moved) moved(qRound(e->position().x()));
}

void WavePicture::keyPressEvent(QKeyEvent* e) {
    // A key the handler does not take goes to the base class, which by default ignores it so that
    // it travels on to the parent widget.
    if (keyPressed && keyPressed(e)) return;
    QWidget::keyPressEvent(e);
}

// ---- The window ----------------------------------------------------------------

waveDisplay::waveDisplay() : ToolWindow(WindowId::waveDisplay) {
    setWindowTitle(QStringLiteral("Waveform Viewer"));
    build();
}

waveDisplay::~waveDisplay() = default;

// Creates the controls once, for the life of the window. The pictures hold pointers to images
// inside view, so view may be assigned to but must stay the same object.
void waveDisplay::build() {
    overallTime = named(new WavePicture(&view.overallTime, this), "overallTime");
    place(overallTime, 0, 0, 12015, 255);
    // The pointer and the count are read only here, so the label storage must neither move nor
    // change its size while the window lives; the same holds for editMarker below.
    overallTime->labels = view.overTime.data();
    overallTime->labelCount = static_cast<int>(view.overTime.size());
    PicOverall = named(new WavePicture(&view.picOverall, this), "PicOverall");
    place(PicOverall, 0, 285, 12015, 1095);
    PicOverall->setCursor(Qt::IBeamCursor);
    fileInfo = named(new QLabel(this), "fileInfo");
    place(fileInfo, 0, 1380, 12030, 255);
    fileInfo->setFont(arial(6.75));
    editTime = named(new WavePicture(&view.editTime, this), "editTime");
    place(editTime, 0, 1635, 12000, 375);
    editTime->labels = view.editMarker.data();
    editTime->labelCount = static_cast<int>(view.editMarker.size());
    PicWave = named(new WavePicture(&view.picWave, this), "PicWave");
    place(PicWave, 0, 2010, 12000, 5415);
    PicWave->setCursor(Qt::IBeamCursor);
    // Without tracking, Qt reports moves only while a button is held, and the resize cursor would
    // not appear on hovering.
    PicWave->setMouseTracking(true);
    PicWave->setFocusPolicy(Qt::ClickFocus);

    scanlabel = named(new QLabel(PicWave), "scanlabel");
    // These are pixels inside PicWave, the label's parent, so the scan message and the progress
    // bar lie over the waveform.
    scanlabel->setGeometry(0, 140, WaveView::kViewWidth, 40);
    scanlabel->setAlignment(Qt::AlignCenter);
    QFont scanFont(QStringLiteral("MS Sans Serif"));
    scanFont.setPointSize(12);
    scanFont.setBold(true);
    scanlabel->setFont(scanFont);
    scanlabel->setStyleSheet(QStringLiteral("color: #00ff00; background-color: #404040;"));
    scanlabel->hide();
    ProgressBar1 = named(new QProgressBar(PicWave), "ProgressBar1");
    ProgressBar1->setGeometry(200, 190, 400, 20);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    hscroll1 = named(new QScrollBar(Qt::Horizontal, this), "hscroll1");
    place(hscroll1, 0, 7440, 12000, 255);
    // An empty range keeps the bar still until initWaveView knows how far the peaks reach. One
    // page is one full view.
    hscroll1->setRange(0, 0);
    hscroll1->setPageStep(WaveView::kViewWidth);
    hscroll1->setSingleStep(10);

    auto* trim = new QGroupBox(QStringLiteral("Trim"), this);
    place(trim, 120, 7800, 8535, 1215);
    auto box = [this](const char* name, const char* tip, const QString& text, int left, int top, int width) {
        auto* e = named(new QLineEdit(text, this), name, tip);
        place(e, left, top, width, 315);
        return e;
    };
    label(this, "Start (S)  Samples:", 240, 8130, 1800, 255);
    startPt = box("startPt", "Start point in Samples", QStringLiteral("0"), 2100, 8100, 1680);
    label(this, "Time (m:s:h):", 3960, 8130, 1200, 255);
    startTime = box("startTime", "Start Time (mm:ss:hn)", QStringLiteral("00:00.00"), 5220, 8100, 1500);
    label(this, "End  (E)  Samples:", 240, 8550, 1800, 255);
    endPt = box("endPt", "End Point in Samples", QStringLiteral("0"), 2100, 8520, 1680);
    label(this, "Time (m:s:h):", 3960, 8550, 1200, 255);
    endTime = box("endTime", "End Time (mm:ss:hn)", QStringLiteral("00:00.00"), 5220, 8520, 1500);

    auto* transport = new QGroupBox(QStringLiteral("Transport"), this);
    place(transport, 8880, 7800, 3075, 1215);
    play = named(new QPushButton(this), "play", "Play from Cursor");
    place(play, 9000, 8100, 615, 615);
    play->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    // A click on the button leaves the focus where it is; play_Click then moves it to the waveform
    // itself.
    play->setFocusPolicy(Qt::NoFocus);
    cursorSamples = named(new QLabel(QStringLiteral("0"), this), "cursorSamples", "Current Position (Samples)");
    place(cursorSamples, 9720, 8040, 2115, 315);
    cursorSamples->setFont(arial(9.75));
    cursorTime = named(new QLabel(QStringLiteral("00:00.00"), this), "cursorTime", "Current Position (Time)");
    place(cursorTime, 9720, 8415, 2115, 420);
    cursorTime->setFont(arial(12, true));
    for (QLabel* l : {cursorSamples, cursorTime}) {
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("color: white; background-color: #808080;"));
    }
    setFixedSize(px(12015), px(9120));

    // overviewClick moves the view and returns the new scroll position, which setScroll shows
    // without calling scrollTo a second time.
    PicOverall->pressed = [this](int x, Qt::MouseButton b) {
        if (b == Qt::RightButton || scanning()) return;
        setScroll(view.overviewClick(x));
        refresh();
    };
    PicWave->pressed = [this](int x, Qt::MouseButton b) {
        // The focus is taken before the test, so a right click also leaves the keyboard with the
        // waveform, where S and E are handled.
        PicWave->setFocus();
        if (b == Qt::RightButton || scanning()) return;
        view.waveClick(x);
        refresh();
    };
    PicWave->moved = [this](int x) { PicWave->setCursor(view.resizeCursorAt(x) ? Qt::SizeHorCursor : Qt::IBeamCursor); };
    PicWave->keyPressed = [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_S) setStartPoint();
        else if (e->key() == Qt::Key_E) setEndPoint();
        else return false;
        return true;
    };
    connect(hscroll1, &QScrollBar::valueChanged, this, [this](int v) {
        if (settingScroll_) return;
        view.scrollTo(v);
        refresh();
    });
    connect(play, &QPushButton::clicked, this, &waveDisplay::play_Click);
    // textEdited fires for the operator's typing but not for setText, so showBoxes can write to
    // the boxes without its text coming back here.
    connect(startPt, &QLineEdit::textEdited, this, [this](const QString& t) { view.startPt = t; });
    connect(endPt, &QLineEdit::textEdited, this, [this](const QString& t) { view.endPt = t; });
    connect(startTime, &QLineEdit::textEdited, this, [this](const QString& t) { view.startTime = t; });
    connect(endTime, &QLineEdit::textEdited, this, [this](const QString& t) { view.endTime = t; });

    scanTimer_ = new QTimer(this);
    // With an interval of 0 the timer fires whenever the event loop has no other events waiting,
    // which spreads a long scan between them.
    scanTimer_->setInterval(0);
    connect(scanTimer_, &QTimer::timeout, this, &waveDisplay::scanSlice);

    // The window sees every key first: Space plays from any control.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    // findChildren leaves out the window itself, so it needs its own filter. Both steps come last
    // because a control created later would miss the Space key and the focus handling.
    installEventFilter(this);
}

// Nothing to do on loading: the constructor has built the controls and displayWave fills them for
// an event.
void waveDisplay::onLoad() {}

// Every way out unfreezes the other windows; enabling twice does no harm.
void waveDisplay::onUnload() {
    scanTimer_->stop();
    scanner_.reset();
    attempt([] { declarations::enableAllWindows(); });
}

// Inside the main window the frame around the viewer moves, to the middle
// of the work area.
void waveDisplay::startatcentre() {
    attempt([this] {
        auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
        if (!frame || !frame->parentWidget()) {
            centreOnMainWindow(*this);
            return;
        }
        frame->adjustSize();
        const QWidget* area = frame->parentWidget();
        // The max keeps the top left corner reachable when the frame is larger than the area: 700
        // wide against a frame of 800 gives -50, which becomes 0.
        frame->move(std::max(0, (area->width() - frame->width()) / 2), std::max(0, (area->height() - frame->height()) / 2));
        frame->raise();
    });
}

void waveDisplay::closeEvent(QCloseEvent* event) {
    // The event is refused so that Qt leaves the window alone; hiding goes through the registry,
    // and unloading waits in the queue because this method still runs on the object to be deleted.
    event->ignore();
    // A scan cut short writes no peak file.
    scanTimer_->stop();
    scanner_.reset();
    registry().hideWindow(WindowId::waveDisplay);
    attempt([] { declarations::enableAllWindows(); });
    // Gone once the running event is over, unless it was opened again meanwhile.
    QMetaObject::invokeMethod(
        this,
        [] {
            if (!registry().windowShown(WindowId::waveDisplay)) registry().unloadWindow(WindowId::waveDisplay);
        },
        Qt::QueuedConnection);
}

// Returning true uses up the Space, so a text box gets no blank and a focused control does not
// react to it as well. Auto-repeat is left out because a held key would start and stop playback in
// turn.
bool waveDisplay::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
        !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        play_Click();
        return true;
    }
    if (event->type() == QEvent::FocusOut) {
        // Typing only copies the text into view; view acts on it when the box loses the focus, and
        // showBoxes then writes the resulting texts back. The event still goes on to the control,
        // which needs it for its own focus handling.
        if (watched == startPt || watched == startTime) {
            view.startBoxLeft();
            showBoxes();
        } else if (watched == endPt) {
            view.endBoxLeft();
            showBoxes();
        }
    }
    return ToolWindow::eventFilter(watched, event);
}

// ---- Opening -------------------------------------------------------------------

void waveDisplay::displayWave(int16_t row, int16_t player) {
    scanTimer_->stop();
    scanner_.reset();
    registry().showWindow(WindowId::waveDisplay);
    startatcentre();
    attempt([] { declarations::disableAllWindows(); });
    activateWindow();
    viewPlayer = player;
    viewRow = row;
    // Assigning in place clears the old event but keeps the addresses the pictures point to. The
    // refresh below then shows the cleared view while the peaks are still being found.
    view = WaveView{};
    const WavEvent& e = zel::show().wavEvents(player, row);
    wavePath = e.path;
    refresh();

    const QString peaksAt = peakPath(wavePath);
    // Filled by readWaveHeader in the second test below, then compared with the stored header, so
    // peaks made from an earlier state of the wave file are not shown. An unreadable wave header
    // also leads to the scan.
    PeakFileHeader current;
    if (QFileInfo::exists(peaksAt)) {
        Peaks stored;
        QString why;
        if (!loadPeakFile(peaksAt, stored, &why)) {
            writeLog(kLog, LogLevel::Info, QStringLiteral("Peak file %1 refused (%2): scanning again").arg(peaksAt, why));
        } else if (!readWaveHeader(wavePath, current) || !peaksMatchWave(stored.header, current)) {
            writeLog(kLog, LogLevel::Info, QStringLiteral("Peak file %1 does not describe its wave file now: scanning again").arg(peaksAt));
        } else {
            view.setPeaks(std::move(stored));
            finishOpening();
            return;
        }
    }
    setCursor(Qt::WaitCursor);
    scanlabel->setText(QStringLiteral("Scanning  Wave....50%"));
    scanlabel->show();
    scanner_ = std::make_unique<PeakScanner>();
    // A wave that cannot be opened still ends in finishOpening, with empty peaks, so the title,
    // the boxes and the cursor shape are set as for other events.
    if (!scanner_->open(wavePath)) {
        writeLog(kLog, LogLevel::Info, QStringLiteral("No peaks for %1: %2").arg(wavePath, scanner_->reason()));
        scanner_.reset();
        view.setPeaks(Peaks{});
        finishOpening();
        return;
    }
    ProgressBar1->setMaximum(scanner_->maximum());
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    scanTimer_->start();
}

// One timer tick of the scan. Until the last slice it only moves the progress display; the last
// one takes the peaks out, saves them if there are any and opens the view.
void waveDisplay::scanSlice() {
    if (!scanner_) {
        scanTimer_->stop();
        return;
    }
    // The first slice is a single block, so progress shows at once; later ones take kScanSlice
    // blocks. lastPeak is below 0 until then, hence the max in the next line.
    const bool done = scanner_->step(scanner_->lastPeak() < 0 ? 1 : kScanSlice);
    ProgressBar1->setValue(std::max(0, scanner_->lastPeak()));
    scanlabel->setText(scanner_->progressText());
    if (!done) return;
    scanTimer_->stop();
    ProgressBar1->hide();
    ProgressBar1->setValue(0);
    Peaks peaks = scanner_->take();
    scanner_.reset();
    // The title goes in before saving, so the peak file carries it too. Saving comes before the
    // peaks are moved into view, which would leave nothing to write; a failed save is logged and
    // the peaks are still shown.
    peaks.header.waveTitle = zel::show().wavEvents(viewPlayer, viewRow).title;
    if (!peaks.empty()) {
        QString why;
        if (!savePeakFile(peakPath(wavePath), peaks, &why))
            writeLog(kLog, LogLevel::Info, QStringLiteral("Peak file for %1 not written: %2").arg(wavePath, why));
    }
    view.setPeaks(std::move(peaks));
    finishOpening();
}

// The common end of opening, whether peaks were loaded, scanned or missing. view needs its peaks
// before open is called with the event's points, and the controls are filled from view after that.
void waveDisplay::finishOpening() {
    const WavEvent& e = zel::show().wavEvents(viewPlayer, viewRow);
    view.peaks.header.waveTitle = e.title;
    // Peaks without a path, such as the empty ones after a failed open, take the path of the
    // event.
    if (view.peaks.header.wavePath.isEmpty()) view.peaks.header.wavePath = wavePath;
    view.open(e.startPoint, e.endPoint);
    // The playback display moves the cursor only once the player's position
    // changes from what it is now.
    view.lastShownPeak = view.playedPeak(win<IDSplayer>().playPosBytes(viewPlayer));
    initWaveView();
    setWindowTitle(QStringLiteral("Wave Display - ") + e.title);
    fileInfo->setText(view.fileInfo());
    showBoxes();
    refresh();
}

void waveDisplay::initWaveView() {
    // Going to 0 before changing the range matters: an old position beyond the new maximum would
    // be clamped by setRange, and that valueChanged would reach scrollTo because settingScroll_ is
    // not set there.
    setScroll(0);
    hscroll1->setRange(0, view.scrollMax());
    scanlabel->hide();
    unsetCursor();
}

// Moves the bar to a position view already has. The signal arrives during setValue, so the flag
// need only be set around it to keep the handler from scrolling view again.
void waveDisplay::setScroll(int32_t value) {
    settingScroll_ = true;
    hscroll1->setValue(value);
    settingScroll_ = false;
}

void waveDisplay::showBoxes() {
    const std::pair<QLineEdit*, const QString*> boxes[] = {
        {startPt, &view.startPt}, {endPt, &view.endPt}, {startTime, &view.startTime}, {endTime, &view.endTime}};
    // Writing only texts that differ spares the operator's insertion point and undo history, which
    // setText would reset.
    for (const auto& [box, text] : boxes)
        if (box->text() != *text) box->setText(*text);
}

void waveDisplay::refresh() {
    for (WavePicture* p : {overallTime, PicOverall, editTime, PicWave}) p->update();
    cursorSamples->setText(view.cursorSamples);
    cursorTime->setText(view.cursorTime);
}

// ---- Start and end points ----------------------------------------------------------

void waveDisplay::setStartPoint() {
    if (!scanning()) storePoint(view.setStartPoint(), &WavEvent::startPoint);
}

void waveDisplay::setEndPoint() {
    if (!scanning()) storePoint(view.setEndPoint(), &WavEvent::endPoint);
}

// An empty value means view took no point, and the event stays as it is. Otherwise the member
// pointer picks startPoint or endPoint, so both keys share this path.
void waveDisplay::storePoint(std::optional<int32_t> bytes, int32_t WavEvent::*point) {
    if (!bytes) return;
    attempt([&] { zel::show().wavEvents.edit(viewPlayer, viewRow).*point = *bytes; });
    showBoxes();
    refresh();
}

// ---- Playback ----------------------------------------------------------------

void waveDisplay::play_Click() {
    // Nothing to play during a scan or without peaks. Otherwise the same call starts or stops,
    // depending on viewerPlaying.
    if (scanning() || !view.hasPeaks()) return;
    if (view.viewerPlaying) {
        attempt([this] { win<IDSplayer>().stopfile(viewPlayer); });
        resetPlayButton();
    } else {
        attempt([this] {
            // The event's start point is lent to the cursor: it holds the cursor's byte position
            // while the player's play_Click runs, then gets the value of the start box back.
            zel::show().wavEvents.edit(viewPlayer, viewRow).startPoint = view.cursorBytes();
            win<IDSplayer>().play_Click();
            zel::show().wavEvents.edit(viewPlayer, viewRow).startPoint = view.startBoxBytes();
        });
        view.playbackStarted();
        play->setStyleSheet(QStringLiteral("background-color: #c0ffc0;"));
    }
    // Gives the keyboard to the waveform so that S and E work during playback even if a text box
    // had the focus before.
    PicWave->setFocus();
}

// view may change its scroll position when it ends playback, so the bar is set from scrollPeak
// after that call and not before.
void waveDisplay::resetPlayButton() {
    play->setStyleSheet(QString());
    view.resetPlayButton();
    setScroll(view.scrollPeak);
    refresh();
}

// Does nothing unless this viewer started the playback, so it may be called for other stops too.
void waveDisplay::stopPlayback() {
    if (view.viewerPlaying) resetPlayButton();
}

void waveDisplay::updateposition() {
    if (scanning() || !view.hasPeaks()) return;
    // updateposition returns true when the bar has to follow the playback; the pictures and the
    // cursor labels are refreshed either way.
    if (view.updateposition(win<IDSplayer>().playPosBytes(viewPlayer))) setScroll(view.scrollPeak);
    refresh();
}

}  // namespace zel
