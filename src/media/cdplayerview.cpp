/*
 * Builds the CD window's widgets and keeps them in step with a CdPlayer engine. The constructor
 * only lays out widgets with placeholder texts; onLoad creates the engine, connects buttons and
 * options to it and hangs refresh on its change callback. User actions go from the widgets to the
 * engine, and the result comes back through refresh, which copies texts and flags onto labels and
 * buttons. The time label and the two search buttons reach the engine through eventFilter instead
 * of clicked signals. The engine does not exist before onLoad, so refresh, eventFilter and
 * onUnload test for it first.
 */
#include "media/cdplayerview.h"
#include "core/commandtable.h"

#include "core/attempt.h"
#include "core/mainwindowbase.h"
#include "core/twips.h"
#include "core/windowregistry.h"
#include "media/cdplayer.h"
#include "platform/cd/cddrive.h"
#include "platform/platform.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace zel {

namespace {

const QColor kBack(0x80, 0x80, 0x80);
const QColor kDisplayText(0x00, 0xC0, 0x00);
const QColor kOptionText(0x00, 0xFF, 0xFF);
// Background of the play and pause buttons while the engine reports them lit.
const QColor kLit(0xC0, 0xFF, 0xC0);

enum class Glyph { Play, Stop, Pause, Rewind, Forward, Previous, Next };

// The picture of a transport button: white on black, black on a lit button.
QIcon glyph(Glyph g, const QColor& colour = Qt::white) {
    // The same 22 by 16 as the icon size set on the buttons, so the picture is shown unscaled.
    QPixmap pm(22, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // x is the left edge and w the width; the point sits at half height, y = 8, between corners at
    // 2 and 14.
    auto triangle = [&p](double x, double w, bool right) {
        QPainterPath path;
        if (right) {
            path.moveTo(x, 2);
            path.lineTo(x + w, 8);
            path.lineTo(x, 14);
        } else {
            path.moveTo(x + w, 2);
            path.lineTo(x, 8);
            path.lineTo(x + w, 14);
        }
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (g) {
    case Glyph::Play: triangle(6, 11, true); break;
    case Glyph::Stop: p.drawRect(QRectF(6, 3, 10, 10)); break;
    case Glyph::Pause:
        p.drawRect(QRectF(6, 3, 3.5, 10));
        p.drawRect(QRectF(12.5, 3, 3.5, 10));
        break;
    case Glyph::Rewind:
        // Two triangles that touch: 2 to 11, then 11 to 20.
        triangle(2, 9, false);
        triangle(11, 9, false);
        break;
    case Glyph::Forward:
        triangle(2, 9, true);
        triangle(11, 9, true);
        break;
    case Glyph::Previous:
        // Bar from 4 to 6.5 and triangle from 7 to 17: the mirror image of Next, which runs from 5
        // to 18 on the 22 wide picture.
        p.drawRect(QRectF(4, 2, 2.5, 12));
        triangle(7, 10, false);
        break;
    case Glyph::Next:
        triangle(5, 10, true);
        p.drawRect(QRectF(15.5, 2, 2.5, 12));
        break;
    }
    return QIcon(pm);
}

// Sets two roles because a push button fills itself from Button and a plain widget from Window.
// The colour shows only on a widget that fills its own background, so callers turn that on.
void setBack(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Button, c);
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
}

// The label paints no background of its own, so the black of the panel shows behind the green
// text. Positions given to it count from the panel's corner, not the window's.
QLabel* displayLabel(QWidget* parent, const char* name, const QString& text, double points, Qt::Alignment align) {
    auto* l = named(new QLabel(text, parent), name);
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, kDisplayText);
    l->setPalette(pal);
    l->setAlignment(align);
    return l;
}

// The rounded black panel with a white border behind the display.
class DisplayPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::black);
        // A pen 2 wide is centred on the outline; without the inset of 1 its outer half would be
        // cut off at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }
};

}  // namespace

CDplayer::CDplayer() : ToolWindow(WindowId::CDplayer) {
    setWindowTitle(QStringLiteral("CD Player"));
    setAutoFillBackground(true);
    setBack(this, kBack);
    setFixedSize(px(5040), px(2640));

    auto* panel = new DisplayPanel(this);
    place(panel, 120, 120, 4800, 1320);
    auto* trackCaption = displayLabel(panel, "trackCaption", QStringLiteral("Track"), 8, Qt::AlignLeft);
    place(trackCaption, 180, 90, 900, 240);
    tracknum = displayLabel(panel, "tracknum", QStringLiteral("01"), 26.25, Qt::AlignLeft | Qt::AlignVCenter);
    place(tracknum, 120, 300, 1200, 720);
    auto* totalCaption = displayLabel(panel, "totalCaption", QStringLiteral("Total"), 8, Qt::AlignLeft);
    place(totalCaption, 180, 1000, 600, 240);
    total = displayLabel(panel, "total", QStringLiteral("12"), 14.25, Qt::AlignLeft | Qt::AlignVCenter);
    place(total, 780, 930, 600, 360);
    time = displayLabel(panel, "time", QStringLiteral("00:00"), 26.25, Qt::AlignRight | Qt::AlignVCenter);
    place(time, 1500, 300, 3120, 720);
    time->setCursor(Qt::PointingHandCursor);
    // A label has no clicked signal, so its presses are caught in eventFilter.
    time->installEventFilter(this);
    elapsed = displayLabel(panel, "elapsed", QStringLiteral("Elapsed"), 8, Qt::AlignRight);
    place(elapsed, 3300, 1000, 1320, 240);
    remaining = displayLabel(panel, "remaining", QStringLiteral("Remaining"), 8, Qt::AlignRight);
    // Lies exactly over the elapsed caption; refresh shows one of the two, by the engine's
    // timeremain.
    place(remaining, 3300, 1000, 1320, 240);
    remaining->hide();

    // Holds the address of the member pointer, so that the loop can create each button and store
    // it in its member.
    struct Button {
        QPushButton** to;
        const char* name;
        const char* tip;
        Glyph glyph;
    };
    const Button buttons[] = {
        {&play1, "play1", "Play", Glyph::Play},          {&stop1, "stop1", "Stop", Glyph::Stop},
        {&pause1, "pause1", "Pause", Glyph::Pause},      {&rwnd, "rwnd", "Rewind", Glyph::Rewind},
        {&fwd, "fwd", "Forward", Glyph::Forward},        {&prev1, "prev1", "Previous Track", Glyph::Previous},
        {&next1, "next1", "Next Track", Glyph::Next},
    };
    int i = 0;
    for (const Button& b : buttons) {
        auto* w = named(new QPushButton(this), b.name, b.tip);
        w->setIcon(glyph(b.glyph));
        w->setIconSize(QSize(22, 16));
        w->setFocusPolicy(Qt::NoFocus);
        w->setAutoFillBackground(true);
        // A flat button draws no frame or face of its own in most styles, which leaves the filled
        // background to show the black or lit colour.
        w->setFlat(true);
        setBack(w, Qt::black);
        // A step of 690 is 660 of button and 30 of gap. The seventh button starts at 120 + 6 * 690
        // = 4260 and ends at 4920, level with the panel's right edge.
        place(w, 120 + i * 690, 1560, 660, 450);
        *b.to = w;
        ++i;
    }
    rwnd->installEventFilter(this);
    fwd->installEventFilter(this);

    auto option = [this](const char* name, const QString& text, int left, int width, bool on) {
        auto* c = named(new QCheckBox(text, this), name);
        QPalette pal = c->palette();
        pal.setColor(QPalette::WindowText, kOptionText);
        c->setPalette(pal);
        c->setChecked(on);
        c->setFocusPolicy(Qt::NoFocus);
        place(c, left, 2160, width, 315);
        return c;
    };
    looptrack = option("looptrack", QStringLiteral("Loop Track"), 120, 1500, false);
    loopcd = option("loopcd", QStringLiteral("Loop  CD"), 1740, 1380, false);
    playall = option("playall", QStringLiteral("Continuous"), 3240, 1680, true);
}

// Defined here, where CdPlayer is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
CDplayer::~CDplayer() = default;

// The change callback and the options are in place before the engine loads, so loading already
// runs with the user's settings and can report to the window. The last refresh replaces the
// placeholder texts even if loading reported nothing.
void CDplayer::onLoad() {
    engine_ = std::make_unique<CdPlayer>(platform().cd().createDrive());
    engine_->changed = [this] { refresh(); };
    auto wireOption = [this](QCheckBox* box, bool CdPlayer::*flag) {
        connect(box, &QCheckBox::toggled, this, [this, flag](bool on) { engine_.get()->*flag = on; });
        // toggled fires on a change only, so the box's starting state is copied by hand; playall
        // starts checked.
        engine_.get()->*flag = box->isChecked();
    };
    wireOption(looptrack, &CdPlayer::looptrack);
    wireOption(loopcd, &CdPlayer::loopcd);
    wireOption(playall, &CdPlayer::playall);
    auto wire = [this](QPushButton* b, void (CdPlayer::*click)()) {
        connect(b, &QPushButton::clicked, this, [this, click] { (engine_.get()->*click)(); });
    };
    wire(play1, &CdPlayer::play1_Click);
    wire(stop1, &CdPlayer::stop1_Click);
    wire(pause1, &CdPlayer::pause1_Click);
    wire(prev1, &CdPlayer::prev1_Click);
    wire(next1, &CdPlayer::next1_Click);
    engine_->load();
    refresh();
}

// The engine is unloaded but not freed here; it goes with the window that owns it.
void CDplayer::onUnload() {
    attempt([] { commands().setTicked(Cmd::mnuCD, false); });
    if (engine_) engine_->unload();
}

void CDplayer::refresh() {
    if (!engine_) return;
    const CdPlayer& e = *engine_;
    total->setText(e.total);
    tracknum->setText(e.tracknum);
    time->setText(e.time);
    elapsed->setVisible(!e.timeremain);
    remaining->setVisible(e.timeremain);
    // Background and picture change together, since a white picture would hardly show on the light
    // colour.
    auto light = [](QPushButton* b, Glyph g, bool lit) {
        setBack(b, lit ? kLit : QColor(Qt::black));
        b->setIcon(glyph(g, lit ? QColor(Qt::black) : QColor(Qt::white)));
    };
    light(play1, Glyph::Play, e.playLit);
    light(pause1, Glyph::Pause, e.pauseLit);
}

bool CDplayer::eventFilter(QObject* watched, QEvent* ev) {
    if (engine_) {
        // Qt reports the second press of a quick pair as a double click, not as a press. Without
        // that case, rapid clicks on the time or a search button would lose every other press.
        const bool press = ev->type() == QEvent::MouseButtonPress || ev->type() == QEvent::MouseButtonDblClick;
        const bool release = ev->type() == QEvent::MouseButtonRelease;
        if (watched == time && press) {
            engine_->time_Click();
            return true;
        }
        // Any mouse button holds a search; the buttons are not clicked.
        if ((watched == rwnd || watched == fwd) && (press || release)) {
            if (press) engine_->searchPress(watched == fwd);
            else engine_->searchRelease();
            return true;
        }
    }
    return ToolWindow::eventFilter(watched, ev);
}

void CDplayer::closeEvent(QCloseEvent* ev) {
    ev->accept();
    closeDialogWindow(*this);
}

}  // namespace zel
