/*
 * Shows the master level as a vertical fader with a read-out and passes the operator's moves to
 * systemlevel. onLoad sets the fader from the settings with its signal blocked; after that a
 * change of the slider runs sysLevelMoved, which updates the read-out and then the level. The
 * first showEvent puts the surrounding frame in place, and onUnload stores that frame's position
 * for the next opening.
 */
#include "audio/mixing/systemlevelview.h"

#include "audio/mixing/systemlevel.h"
#include "core/fittext.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/settings.h"
#include "core/twips.h"
#include "core/windowregistry.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace zel {

systemLevel::systemLevel() : ToolWindow(WindowId::systemLevel) {
    setWindowTitle(QStringLiteral(" System Level"));
    auto* frame = named(new QGroupBox(QStringLiteral("dBFS"), this), "Frame1");
    place(frame, 60, 0, 1335, 3735);
    sysLevel = named(new QSlider(Qt::Vertical, frame), "sysLevel");
    sysLevel->setRange(0, 100);
    sysLevel->setSingleStep(1);
    sysLevel->setPageStep(1);
    sysLevel->setTickPosition(QSlider::TicksBothSides);
    sysLevel->setTickInterval(5);
    sysLevel->setInvertedAppearance(true);  // 0 dB at the top
    // Wheel up and Page Up then lower the value, which moves the handle up towards 0 dB, in step
    // with the inverted appearance.
    sysLevel->setInvertedControls(true);
    place(sysLevel, 120, 240, 495, 3015);
    // The scale beside the positions that give those levels under the law.
    const struct {
        const char* text;
        double position;
    } scale[] = {{"0", 0}, {"-10", 20}, {"-20", 40}, {"-30", 60}, {"-40", 79.5}, {"-80", 94.6}};
    for (const auto& mark : scale) {
        auto* l = new QLabel(QString::fromLatin1(mark.text), frame);
        // The slider starts at 240 and the scale keeps 120 clear at both ends, leaving 2775 of
        // travel; 100 is about half a label's height. Position 20 gives 240 + 120 + 555 - 100 =
        // 815.
        place(l, 660, static_cast<int>(240 + 120 + mark.position / 100.0 * (3015 - 240) - 100), 555, 210);
    }
    outLevel = named(new QLineEdit(frame), "outLevel");
    outLevel->setReadOnly(true);
    outLevel->setAlignment(Qt::AlignCenter);
    outLevel->setFocusPolicy(Qt::NoFocus);
    QPalette pal = outLevel->palette();
    pal.setColor(QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase));
    outLevel->setPalette(pal);
    place(outLevel, 120, 3300, 735, 285);
    auto* db = new QLabel(QStringLiteral("dB"), frame);
    place(db, 900, 3330, 375, 240);
    resize(px(1455), px(3795));
    roomForCaption(this);
    // Moves by the operator only: the position set at load applies nothing.
    connect(sysLevel, &QSlider::valueChanged, this, [this] { sysLevelMoved(); });
}

QSize systemLevel::sizeHint() const { return {std::max(px(1455), minimumWidth()), px(3795)}; }

void systemLevel::onLoad() {
    try {
        RegistrySettings& st = settings();
        {
            // Without the blocker setValue would run sysLevelMoved, and the stored level would be
            // replaced by that of the nearest fader step.
            const QSignalBlocker quiet(sysLevel);
            sysLevel->setValue(systemlevel::positionOf(st.masterLevel));
        }
        // The level as stored, even between two fader steps.
        double shown = st.masterLevel;
        // Negative zero compares equal to 0, so the test catches it and the assignment drops its
        // sign.
        if (shown == 0) shown = 0;  // no "-0.0"
        outLevel->setText(QString::number(shown, 'f', 1));
        st.showSysLevel = true;
    } catch (const std::exception&) {
        logSkipped();
        declarations::showError(QStringLiteral("systemLevel Form_Load"), QStringLiteral("Unable to display default view"),
                                QStringLiteral("System Level"));
    }
}

void systemLevel::sysLevelMoved() {
    const int v = sysLevel->value();
    outLevel->setText(systemlevel::readout(v));
    systemlevel::moved(v);
}

void systemLevel::onUnload() {
    RegistrySettings& st = settings();
    // When the whole program closes the flag stays set, so the window counts as open at the next
    // start.
    if (!registry().appClosing) st.showSysLevel = false;
    const QWidget* frame = parentWidget() ? parentWidget() : this;
    st.sysLevelLeft = twips(frame->x());
    st.sysLevelTop = twips(frame->y());
}

void systemLevel::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    // Only the first show places the window; a later one must not undo a move by the operator.
    if (placed_) return;
    placed_ = true;
    // Where it last stood (a left or top of 0 is no place), else the top
    // right of the work area.
    QWidget* frame = parentWidget();
    if (!frame || !frame->parentWidget()) return;
    const RegistrySettings& st = settings();
    if (st.sysLevelLeft != 0 && st.sysLevelTop != 0)
        frame->move(px(st.sysLevelLeft), px(st.sysLevelTop));
    else
        frame->move(std::max(0, frame->parentWidget()->width() - frame->width()), 0);
}

void systemLevel::closeEvent(QCloseEvent* event) {
    registry().setWindowShown(WindowId::systemLevel, false);
    event->accept();
    // Queued, so that the window is not unloaded while its own close event is still running.
    QMetaObject::invokeMethod(this, [] { registry().unloadWindow(WindowId::systemLevel); }, Qt::QueuedConnection);
}

}  // namespace zel
