/*
 * Builds sixteen player strips and a side panel, passes the operator's input to the mixer engine
 * and paints what the engine reports back. Input travels through Qt connections and an event
 * filter; the engine answers with stripChanged and panelChanged, on which syncStrip() and
 * syncPanel() copy its state into the widgets with signals blocked, so a refresh is not taken for
 * a new move. Layout is reckoned in twips and converted by px(). onLoad() has to settle the size
 * before the engine is opened and the strips are filled, and loading_ holds off resize handling
 * until then.
 */
#include "audio/mixing/dsmixerview.h"

#include "audio/mixing/mixerengine.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/show.h"
#include "core/fittext.h"
#include "core/twips.h"
#include "core/windowregistry.h"

#include <QCloseEvent>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <algorithm>

namespace zel {

namespace {

constexpr int kStripWidth = 1590;  // twips
// 16 * 1590 = 25440 twips, the full width that sizeMixer() scrolls through.
constexpr int kPictureWidth = kStripWidth * 16;
constexpr int kInnerHeight = 4755;
// Leaves 13970 - 1130 = 12840 twips for the strips, a little over eight of them.
constexpr int kDefaultWidth = 13970;

const QColor kLightRed(255, 192, 192), kRed(255, 0, 0);
const QColor kLightGreen(192, 255, 192), kGreen(0, 255, 0);
const QColor kLightMagenta(255, 192, 255), kYellow(255, 255, 0);
const QColor kPlayingFace(128, 255, 128), kPausedFace(255, 255, 128);

// The face of a button or the background of a text; an invalid colour gives
// the button face. Palettes, not style sheets: the refresh recolours many
// controls at once and a style sheet is laid out anew on every change.
void setFace(QWidget* w, const QColor& c) {
    // A line edit paints its background with Base and a button its face with Button. faceOf()
    // makes the same choice and has to stay in step.
    const QPalette::ColorRole role = qobject_cast<QLineEdit*>(w) ? QPalette::Base : QPalette::Button;
    const QColor colour = c.isValid() ? c : w->style()->standardPalette().color(QPalette::Button);
    if (w->palette().color(role) == colour) return;
    QPalette pal = w->palette();
    pal.setColor(role, colour);
    w->setPalette(pal);
}

// Leaves an unchanged text alone, which spares a repaint and keeps the cursor and any selection in
// the field.
void setText(QLineEdit* e, const QString& text) {
    if (e->text() != text) e->setText(text);
}

QLineEdit* readOnlyText(QWidget* parent, const char* name, const char* tip, const QString& text) {
    auto* e = named(new QLineEdit(text, parent), name, tip);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignCenter);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

QLabel* label(QWidget* parent, const QString& text, int left, int top, int width = 615, int height = 240) {
    auto* l = new QLabel(text, parent);
    place(l, left, top, width, height);
    return l;
}

// A label of the left-hand panel, centred across it in a smaller font so the
// fallback of the form's font still fits.
void panelLabel(QWidget* panel, const char* text, int top) {
    QLabel* l = label(panel, QString::fromLatin1(text), 15, top, 825, 240);
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setBold(false);
    f.setPointSizeF(f.pointSizeF() * 0.85);
    l->setFont(f);
}

QPushButton* colourButton(QWidget* parent, const char* name, const char* text, const char* tip, const QColor& face) {
    auto* b = named(new QPushButton(QString::fromLatin1(text), parent), name, tip);
    b->setFocusPolicy(Qt::NoFocus);
    setFace(b, face);
    return b;
}

}  // namespace

// ---- The fader with its saved-level mark -------------------------------------

MarkedFader::MarkedFader(QWidget* parent) : QSlider(Qt::Vertical, parent) {}

void MarkedFader::setMark(int start) {
    if (mark_ == start) return;
    mark_ = start;
    update();
}

// Draws the normal slider first, then a bar three pixels wide to the left of the groove. Values
// are turned into heights the way the style places the handle's centre. With a groove 200 pixels
// high, a handle of 20 and the range 0 to 100 with 0 at the top, the span is 180: a mark of 25
// gives 10 + 45 = 55 and the maximum gives 190, so the bar covers 55 to 190 below the groove's
// top.
void MarkedFader::paintEvent(QPaintEvent* event) {
    QSlider::paintEvent(event);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const int span = groove.height() - handle.height();
    auto y = [&](int v) {
        return groove.top() + handle.height() / 2 +
               QStyle::sliderPositionFromValue(minimum(), maximum(), v, span, opt.upsideDown);
    };
    // The mark is stored as given and limited to the slider's range just for drawing. Sorting the
    // two ends with min and max keeps the bar valid if the slider's direction is turned round.
    const int from = y(std::clamp(mark_, minimum(), maximum()));
    const int to = y(maximum());
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(groove.left() - 4, std::min(from, to)), QPoint(groove.left() - 2, std::max(from, to))),
                     QColor(0, 0, 255));
}

// ---- The window ----------------------------------------------------------------

DSMixer::DSMixer(MixerEngine* engine) : ToolWindow(WindowId::DSMixer), engine_(engine) {
    setWindowTitle(QStringLiteral("WavPlayer Live Mixer"));
    build();
}

DSMixer::~DSMixer() = default;

void DSMixer::build() {
    // Stays set until onLoad() has sized the window, so resize events arriving before that do not
    // run sizeMixer() and overwrite the stored width.
    loading_ = true;
    auto* frame1 = named(new QGroupBox(QStringLiteral("Mixer"), this), "Frame1");
    QFont bold = frame1->font();
    bold.setBold(true);
    frame1->setFont(bold);
    place(frame1, 120, 120, 855, 4575);
    auto picButton = [&](const char* name, const char* text, const char* tip, int top) {
        auto* b = named(new QToolButton(frame1), name, tip);
        b->setText(QString::fromLatin1(text));
        b->setFocusPolicy(Qt::NoFocus);
        place(b, 120, top, 615, 420);
        return b;
    };
    isolate = picButton("isolate", "Link", "Link all changes directly to Players", 300);
    panelLabel(frame1, "Link", 735);
    saveToArray = picButton("saveToArray", "Save", "Save Mixer positions to Players", 1020);
    panelLabel(frame1, "Save", 1455);
    restore = picButton("restore", "Rest.", "Restore Mixer from Cue Positions", 1740);
    panelLabel(frame1, "Restore", 2175);
    exMIDI = picButton("exMIDI", "MIDI", "Use external MIDI Control", 2520);
    // Checkable, so its toggled signal carries the new state to the engine; the other panel
    // buttons send plain clicks and get their lit look from syncPanel().
    exMIDI->setCheckable(true);
    panelLabel(frame1, "RESET", 3120);
    muteOff = colourButton(frame1, "muteOff", "M", "ALL MUTE OFF", kLightRed);
    muteOff->setFont(bold);
    place(muteOff, 120, 3360, 300, 300);
    soloOff = colourButton(frame1, "soloOff", "S", "ALL SOLO OFF", kLightGreen);
    soloOff->setFont(bold);
    place(soloOff, 435, 3360, 300, 300);
    soloAdd = colourButton(frame1, "soloAdd", "+", "Add/Replace Solo'd Channels", QColor());
    place(soloAdd, 435, 3780, 300, 300);
    panelLabel(frame1, "Add Mode", 4140);

    // The container is the visible opening and clips its child. Picture1 holds the strips at full
    // width and is moved sideways inside it by scrolled().
    chanContainer = named(new QWidget(this), "chanContainer");
    Picture1 = named(new QWidget(chanContainer), "Picture1");
    place(Picture1, 0, 0, kPictureWidth, 4395);
    for (int i = 0; i < 16; ++i) buildStrip(i);
    HScroll1 = named(new QScrollBar(Qt::Horizontal, this), "HScroll1");

    if (engine_) {
        connect(isolate, &QToolButton::clicked, engine_, &MixerEngine::isolateClick);
        connect(saveToArray, &QToolButton::clicked, engine_, &MixerEngine::saveClick);
        connect(restore, &QToolButton::clicked, engine_, &MixerEngine::restoreClick);
        connect(exMIDI, &QToolButton::toggled, engine_, &MixerEngine::setExternalMidi);
        connect(muteOff, &QPushButton::clicked, engine_, &MixerEngine::muteOffClick);
        connect(soloOff, &QPushButton::clicked, engine_, &MixerEngine::soloOffClick);
        connect(soloAdd, &QPushButton::clicked, engine_, &MixerEngine::soloAddClick);
        connect(engine_, &MixerEngine::stripChanged, this, &DSMixer::syncStrip);
        connect(engine_, &MixerEngine::panelChanged, this, &DSMixer::syncPanel);
    }
    connect(HScroll1, &QScrollBar::valueChanged, this, &DSMixer::scrolled);
}

// Fills strips[i] and places it i strip widths from the left, so index 3 starts at 4770 twips and
// is titled "Player 4". The index counts from 0 here and in the calls to the engine.
void DSMixer::buildStrip(int i) {
    Strip& s = strips[static_cast<std::size_t>(i)];
    s.channelFrame = named(new QGroupBox(QStringLiteral("Player %1").arg(i + 1), Picture1), "channelFrame");
    QFont bold = s.channelFrame->font();
    bold.setBold(true);
    s.channelFrame->setFont(bold);
    place(s.channelFrame, i * kStripWidth, 120, kStripWidth, 4215);
    QWidget* f = s.channelFrame;
    // The window's own font, given to the children because they would otherwise inherit the bold
    // of the frame.
    QFont plain = font();
    label(f, QStringLiteral("Pan:"), 120, 240)->setFont(plain);
    s.PanSlider = named(new QSlider(Qt::Horizontal, f), "PanSlider", "Pan/Balance for Player");
    s.PanSlider->setRange(-100, 100);
    s.PanSlider->setSingleStep(1);
    s.PanSlider->setPageStep(5);
    place(s.PanSlider, 60, 405, 1455, 315);
    s.PanText = readOnlyText(f, "PanText", "Pan position: Double Click to Reset", QStringLiteral("<C>"));
    place(s.PanText, 120, 720, 495, 285);
    s.fader = named(new MarkedFader(f), "fader", "Output Level of Player (Blue = Saved Level in Cue)");
    s.fader->setRange(0, 100);
    s.fader->setSingleStep(1);
    s.fader->setPageStep(20);
    s.fader->setTickPosition(QSlider::TicksBothSides);
    s.fader->setTickInterval(5);
    s.fader->setInvertedAppearance(true);  // 0 dB at the top
    // Keys and wheel are turned round together with the appearance, so that moving up still moves
    // the handle up although the value falls.
    s.fader->setInvertedControls(true);
    place(s.fader, 840, 720, 675, 3015);
    s.mute = colourButton(f, "mute", "M", "Mute Player Output", kLightRed);
    place(s.mute, 120, 1080, 495, 255);
    s.solo = colourButton(f, "solo", "S", "Solo Player Output", kLightGreen);
    place(s.solo, 120, 1380, 495, 255);
    s.manuFade = colourButton(f, "manuFade", "F", "Auto-Fade out Player", kLightMagenta);
    place(s.manuFade, 120, 1680, 495, 255);
    for (QWidget* b : {static_cast<QWidget*>(s.mute), static_cast<QWidget*>(s.solo), static_cast<QWidget*>(s.manuFade)})
        b->setFont(plain);
    label(f, QStringLiteral("dB:"), 120, 2040)->setFont(plain);
    s.dbText = readOnlyText(f, "dbText", "Actual Output level of Player", QStringLiteral("0.0"));
    place(s.dbText, 120, 2280, 615, 285);
    label(f, QStringLiteral("Cue:"), 120, 2640)->setFont(plain);
    s.cueText = readOnlyText(f, "cueText", "Last saved level/pan change", QStringLiteral("--"));
    place(s.cueText, 120, 2880, 615, 285);
    label(f, QStringLiteral("Saved:"), 120, 3240)->setFont(plain);
    s.SavedText = readOnlyText(f, "SavedText", "Saved output level in cue", QStringLiteral("--"));
    place(s.SavedText, 120, 3480, 615, 285);
    s.filePlaying = readOnlyText(f, "filePlaying", "File currently playing on player",
                                 QStringLiteral("<No File Playing>"));
    // A narrow face: "<No File Playing>" fits the field. Where that
    // face is missing, the fallback is condensed and a little smaller.
    QFont narrow(QStringLiteral("Arial Narrow"));
    narrow.setPointSizeF(8.25);
    // QFont accepts a family that is not installed and silently substitutes another; QFontInfo
    // tells whether the real face was found.
    if (!QFontInfo(narrow).exactMatch()) {
        narrow = font();
        narrow.setStretch(QFont::Condensed);
        narrow.setPointSizeF(font().pointSizeF() * 0.8);
    }
    s.filePlaying->setFont(narrow);
    place(s.filePlaying, 120, 3840, 1335, 285);
    // This loop also covers filePlaying, so its narrow font is set again straight after.
    for (QLineEdit* e : {s.PanText, s.dbText, s.cueText, s.SavedText, s.filePlaying}) e->setFont(plain);
    s.filePlaying->setFont(narrow);
    // The longest readings whole in whatever font the desktop has.
    fitWidestText(s.dbText, QStringLiteral("-100.0"));
    fitWidestText(s.SavedText, QStringLiteral("-100.0"));
    fitWidestText(s.PanText, QStringLiteral("R100"));

    s.PanText->installEventFilter(this);
    s.filePlaying->installEventFilter(this);
    s.fader->installEventFilter(this);
    s.PanSlider->installEventFilter(this);
    if (!engine_) return;
    // The lambdas capture a plain pointer, which is sound because the engine is also the context
    // object: Qt drops these connections when it is destroyed.
    MixerEngine* e = engine_;
    connect(s.fader, &QSlider::valueChanged, e, [e, i](int v) { e->setFader(i, v); });
    connect(s.PanSlider, &QSlider::valueChanged, e, [e, i](int v) { e->setPan(i, v); });
    connect(s.mute, &QPushButton::clicked, e, [e, i] { e->muteClick(i); });
    connect(s.solo, &QPushButton::clicked, e, [e, i] { e->soloClick(i); });
    connect(s.manuFade, &QPushButton::clicked, e, [e, i] { e->manuFadeClick(i); });
}

// Handles the mouse on controls that have no signal for it. The double click on the pan text and
// the press on the file name are consumed; slider drags are just reported and go on to the slider.
// As a filter runs before its target, the engine hears of a drag before the slider's value
// changes.
bool DSMixer::eventFilter(QObject* watched, QEvent* event) {
    if (!engine_) return ToolWindow::eventFilter(watched, event);
    for (int i = 0; i < 16; ++i) {
        const Strip& s = strips[static_cast<std::size_t>(i)];
        if (watched == s.PanText && event->type() == QEvent::MouseButtonDblClick) {
            engine_->centrePan(i);
            return true;
        }
        if (watched == s.filePlaying && event->type() == QEvent::MouseButtonPress) {
            engine_->filePlayingClick(i);
            return true;
        }
        if (event->type() == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton) {
            // A drag runs the move handling on every mouse move, also where
            // the position stays.
            if (watched == s.fader) engine_->faderMoved(i);
            if (watched == s.PanSlider) engine_->panMoved(i);
        }
    }
    return ToolWindow::eventFilter(watched, event);
}

// Copies one strip's state from the engine into its widgets. An index outside 0 to 15 or a missing
// engine is ignored, and most setters are skipped when the value already matches.
void DSMixer::syncStrip(int i) {
    if (!engine_ || i < 0 || i >= 16) return;
    const MixerStrip& m = engine_->strip(i);
    Strip& s = strips[static_cast<std::size_t>(i)];
    if (s.channelFrame->title() != m.caption) s.channelFrame->setTitle(m.caption);
    {
        // Without the blockers setValue() would emit valueChanged and send the engine's own value
        // back to it through setFader() or setPan(). The braces end the blocking as soon as both
        // sliders are set.
        const QSignalBlocker a(s.fader), b(s.PanSlider);
        if (s.fader->value() != m.fader) s.fader->setValue(m.fader);
        if (s.PanSlider->value() != m.pan) s.PanSlider->setValue(m.pan);
    }
    s.fader->setMark(m.markStart);
    setText(s.dbText, m.dbText);
    setText(s.PanText, m.panText);
    setText(s.cueText, m.cueText);
    setText(s.SavedText, m.savedText);
    setText(s.filePlaying, m.fileText);
    // The idle text is centred, while a file name starts at the left so that its beginning shows
    // when it is too long for the field.
    const Qt::Alignment align = m.look == FileLook::Idle ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter);
    if (s.filePlaying->alignment() != align) s.filePlaying->setAlignment(align);
    setFace(s.filePlaying, m.look == FileLook::Playing  ? kPlayingFace
                           : m.look == FileLook::Paused ? kPausedFace
                                                        : QColor());
    setFace(s.mute, m.muteLit ? kRed : kLightRed);
    setFace(s.solo, m.soloLit ? kGreen : kLightGreen);
}

QColor DSMixer::faceOf(const QWidget* w) {
    return w->palette().color(qobject_cast<const QLineEdit*>(w) ? QPalette::Base : QPalette::Button);
}

void DSMixer::syncPanel() {
    if (!engine_) return;
    setFace(isolate, engine_->linkToOutput() ? kYellow : QColor());
    {
        // setChecked() would otherwise emit toggled and call setExternalMidi() from within a
        // refresh.
        const QSignalBlocker b(exMIDI);
        exMIDI->setChecked(engine_->externalMidi());
    }
    setFace(muteOff, engine_->muteOffLit() ? kRed : kLightRed);
    setFace(soloOff, engine_->soloOffLit() ? kGreen : kLightGreen);
    setFace(soloAdd, engine_->soloAddMode() ? kYellow : QColor());
}

// Sizes the window, lays it out, opens the engine and then fills the widgets, in that order. The
// stored width is taken from the show and replaced by the default when it is 1080 twips or less.
void DSMixer::onLoad() {
    loading_ = true;
    try {
        WorkspaceLayout& layout = zel::show().workspaceLayout;
        if (layout.dsMixerWidth <= 1080) layout.dsMixerWidth = kDefaultWidth;
        fixedHeight_ = px(kInnerHeight);
        setFixedHeight(fixedHeight_);
        // 25440 + 1130 = 26570 twips, the width at which the sixteen strips fit without scrolling.
        maxWidth_ = kPictureWidth + 1130;
        setMaximumWidth(px(maxWidth_));
        setMinimumWidth(px(1500));
        resize(px(std::min<int>(layout.dsMixerWidth, maxWidth_)), fixedHeight_);
        loading_ = false;
        // Called directly, because resizeEvent() did nothing while loading_ was set.
        sizeMixer();
        if (engine_) engine_->open();
        for (int i = 0; i < 16; ++i) syncStrip(i);
        syncPanel();
    } catch (const std::exception&) {
        logSkipped();
        // Cleared here too, since an exception may have come before the normal reset and later
        // resizes would then be ignored.
        loading_ = false;
        declarations::showError(QStringLiteral("Wave Mixer form_load"), QStringLiteral("Cannot create default layout"));
    }
}

QSize DSMixer::sizeHint() const {
    const int stored = zel::show().workspaceLayout.dsMixerWidth;
    // std::clamp needs its lower bound not to exceed the upper one. Before onLoad() maxWidth_ is
    // 0, so the inner max makes both bounds 1500; afterwards the upper one is 26570.
    return {px(std::clamp(stored > 1080 ? stored : kDefaultWidth, 1500, std::max(1500, maxWidth_))), px(kInnerHeight)};
}

void DSMixer::onUnload() {
    if (engine_) engine_->close();
}

// Gives the strips the width left beside the panel and sets the scroll range to the part of the
// picture that does not fit. At 13970 twips the view is 12840 wide, so the range is 25440 - 12840
// = 12600, a page is 1260 and a single step 159.
void DSMixer::sizeMixer() {
    const int inner = twips(width());
    chanContainer->setGeometry(px(1125), px(15), std::max(0, px(inner - 1130)), px(4395));
    scrollMax_ = kPictureWidth - (inner - 1130);
    // With next to nothing hidden the bar is disabled but keeps a small positive range. At the
    // full 26570 twips the difference is 0 and becomes 10.
    if (scrollMax_ <= 9) {
        scrollMax_ = 10;
        HScroll1->setEnabled(false);
    } else {
        HScroll1->setEnabled(true);
    }
    HScroll1->setGeometry(px(1080), px(4440), std::max(0, px(inner - 1130)), px(255));
    // scrollMax_ is already updated at this point: lowering the maximum can move the bar and call
    // scrolled(), which compares against it.
    HScroll1->setMaximum(scrollMax_);
    HScroll1->setSingleStep(kStripWidth / 10);
    HScroll1->setPageStep(std::max(1, static_cast<int>(std::lround(scrollMax_ / 10.0))));
    if (HScroll1->value() > scrollMax_) HScroll1->setValue(scrollMax_);
    // Called explicitly because valueChanged is not emitted when the bar's value stays the same.
    scrolled(HScroll1->value());
    // The width the next opening and the saved show use (the window's own
    // width: the frame around it depends on the desktop).
    zel::show().workspaceLayout.dsMixerWidth = static_cast<int16_t>(std::min(inner, 32767));
}

// Moves the picture left by the bar's value in twips: 1590 hides exactly the first strip. Values
// beyond the current range are ignored.
void DSMixer::scrolled(int value) {
    if (value > scrollMax_) return;
    Picture1->move(-px(value), 0);
}

void DSMixer::keyPressEvent(QKeyEvent* event) {
    // No control of the window takes Escape: it reaches the window, which
    // passes it on as the cue list's stop.
    if (event->key() == Qt::Key_Escape && engine_) {
        engine_->escapeKey();
        return;
    }
    ToolWindow::keyPressEvent(event);
}

void DSMixer::resizeEvent(QResizeEvent* event) {
    ToolWindow::resizeEvent(event);
    // A minimized window is skipped as well, so that its size does not replace the stored width.
    if (loading_ || isMinimized()) return;
    attempt([this] { sizeMixer(); });
}

void DSMixer::closeEvent(QCloseEvent* event) {
    registry().setWindowShown(WindowId::DSMixer, false);
    event->accept();
    // Unloading is queued, not called directly, because it destroys the window and this handler is
    // still running on it. With the window as context, the call is dropped if the window is gone
    // before its turn comes.
    QMetaObject::invokeMethod(this, [] { registry().unloadWindow(WindowId::DSMixer); }, Qt::QueuedConnection);
}

}  // namespace zel
