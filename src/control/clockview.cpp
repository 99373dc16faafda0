#include "control/clockview.h"

#include "control/clockrules.h"
#include "core/attempt.h"
#include "core/commandtable.h"
#include "core/declarations.h"
#include "core/twips.h"
#include "platform/platform.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMdiSubWindow>
#include <QStyle>
#include <algorithm>

namespace zel {

namespace {
constexpr int kLoadHeight = 1230;
}

clock::clock() : ToolWindow(WindowId::clock) {
    setWindowTitle(QStringLiteral("Clock"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    timeDisplay = named(new QLabel(this), "timeDisplay");
    timeDisplay->setAttribute(Qt::WA_TranslucentBackground);
    timeDisplay->setStyleSheet(QStringLiteral("QLabel { color: rgb(255, 255, 192); background: transparent; }"));
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(36);
    timeDisplay->setFont(f);
    timeDisplay->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    timeDisplay->setContentsMargins(px(45), 0, 0, 0);
    setMinimumSize(1, 1);
    resize(px(2955), px(825));
}

clock::~clock() = default;

void clock::onLoad() {
    try {
        showTime();
        Timer1 = platform().timers().createPeriodic();
        Timer1->setInterval(500);
        Timer1->setHandler([this] { attempt([this] { showTime(); }); });
        Timer1->setEnabled(true);
        resize(sizeHint());
    } catch (...) {
        logSkipped();
        declarations::msgBox(QStringLiteral("Unable to load Clock Display!"), MsgIcon::Critical, MsgButtons::OK,
                             QStringLiteral("Zel"));
    }
}

void clock::onUnload() {
    if (Timer1) Timer1->setEnabled(false);
    attempt([] { commands().setTicked(Cmd::mnuClock, false); });
}

QWidget* clock::frame() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return sub;
    return this;
}

void clock::showTime() {
    const QString text = clockrules::clockTimeText(platform().clock().wallTime().time());
    if (timeDisplay->text() != text) timeDisplay->setText(text);
}

void clock::fitToHeight() {
    QWidget* f = frame();
    const clockrules::ClockFit fit = clockrules::clockDisplayFit(twips(f->height()));
    attempt([&] { timeDisplay->setGeometry(rect()); });
    attempt([&] {
        if (!fit.fontPoints) return;
        QFont font = timeDisplay->font();
        font.setPointSizeF(*fit.fontPoints);
        // The proportions are the form's font's; a wider fallback font is
        // made smaller until the time fits the width. The size follows the
        // window's outer height, of which a low window's title bar takes a
        // large part: there the figures are made smaller until they fit
        // the height below the title too, never cut off.
        const double room = width() - timeDisplay->contentsMargins().left();
        const double roomDown = height();
        // Text does not scale quite linearly (hinting): a few steps settle it.
        for (int step = 0; step < 8 && room > 0 && roomDown > 0; ++step) {
            const QFontMetricsF fm(font);
            const double wide = fm.horizontalAdvance(QStringLiteral("00:00:00"));
            const double high = fm.ascent() + fm.descent();
            if ((wide <= room && high <= roomDown) || font.pointSizeF() <= 1.0) break;
            font.setPointSizeF(std::max(1.0, font.pointSizeF() * std::min(room / wide, roomDown / high) * 0.99));
        }
        timeDisplay->setFont(font);
    });
    attempt([&] {
        const QSize size(fit.width ? px(*fit.width) : f->width(), px(fit.height));
        // Resizing comes back here with the same height, and ends.
        if (size != f->size()) f->resize(size);
    });
}

void clock::resizeEvent(QResizeEvent* event) {
    ToolWindow::resizeEvent(event);
    fitToHeight();
}

QSize clock::tiledSize() const {
    // The size it loads with, its figures big enough to read across a desk.
    QSize outer(px(3075), px(kLoadHeight));
    if (const auto* sub = qobject_cast<const QMdiSubWindow*>(parentWidget())) {
        const QMargins m = sub->contentsMargins();
        outer -= QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    return outer;
}

QSize clock::sizeHint() const {
    // The frame the work area gives the window (its size hint and ours) is
    // about the height it loads with; the first resize snaps it exactly. A
    // restored layout sizes the frame itself, and its height holds.
    const QStyle* st = style();
    const int frameHeight = st->pixelMetric(QStyle::PM_TitleBarHeight) + st->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    return {px(3075), px(kLoadHeight) - frameHeight};
}

void clock::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    if (framed_) return;
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub) return;
    framed_ = true;
    // A sizable frame without minimise and maximise buttons.
    const QRect geometry = sub->geometry();
    sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint);
    sub->setGeometry(geometry);
    sub->show();
}

void clock::closeEvent(QCloseEvent* event) {
    attempt([] { commands().setTicked(Cmd::mnuClock, false); });
    event->accept();
    closeDialogWindow(*this);
}

}  // namespace zel
