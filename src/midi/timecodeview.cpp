/*
 * Shows the timecode engine's state and leaves all counting to the engine. The constructor builds
 * the labels and rate buttons and fills them once; after that each changed signal runs refresh,
 * which copies the shown time and the rate into the widgets. Closing unticks the menu command and
 * queues the unload, and onUnload puts the engine back to its load values.
 */
#include "midi/timecodeview.h"
#include "core/commandtable.h"

#include "core/attempt.h"
#include "core/commands.h"
#include "core/fittext.h"
#include "core/mainwindowbase.h"
#include "core/show.h"
#include "core/twips.h"
#include "core/windowregistry.h"
#include "midi/timecode.h"

#include <QCloseEvent>
#include <QLabel>
#include <QRadioButton>

namespace zel {

timecode::timecode(TimecodeEngine* engine) : ToolWindow(WindowId::timecode), engine_(engine) {
    setWindowTitle(QStringLiteral("Timecode"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(27.75);
    font.setBold(true);
    QLabel** labels[] = {&hors, &mins, &secs, &fras};
    const char* names[] = {"hors", "mins", "secs", "fras"};
    for (int i = 0; i < 4; ++i) {
        auto* l = named(new QLabel(QStringLiteral("00"), this), names[i]);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(font);
        l->setFrameShape(QFrame::Box);
        l->setAutoFillBackground(true);
        l->setStyleSheet(QStringLiteral("QLabel { color: rgb(0, 192, 0); background: black; }"));
        place(l, 720 * i, 0, 735, 735);
        *labels[i] = l;
    }
    struct Option {
        QRadioButton* timecode::*member;
        const char* name;
        const char* text;
    };
    static const Option kOptions[] = {{&timecode::Option1, "Option1", "24fps"},
                                      {&timecode::Option2, "Option2", "25fps"},
                                      {&timecode::Option4, "Option4", "30drp"},
                                      {&timecode::Option3, "Option3", "30fps"}};
    for (int i = 0; i < 4; ++i) {
        auto* b = named(new QRadioButton(QString::fromLatin1(kOptions[i].text), this), kOptions[i].name);
        place(b, 720 * i, 735, 720, 240);
        this->*kOptions[i].member = b;
    }
    // Matches the engine's starting rate, and is what stays shown when there is no engine.
    Option2->setChecked(true);
    setFixedSize(px(2880), px(975));
    growToFitText(this);
    if (engine_) {
        connect(engine_, &TimecodeEngine::changed, this, &timecode::refresh);
        refresh();
    }
}

void timecode::refresh() {
    const TimecodeTime& t = engine_->state.displayTime;
    const std::pair<QLabel*, int> fields[] = {{hors, t.hours}, {mins, t.mins}, {secs, t.secs}, {fras, t.frames}};
    for (const auto& [label, value] : fields) {
        const QString text = twoDigits(value);
        if (label->text() != text) label->setText(text);
    }
    // Indexed by TimecodeRate, so the order must be that of the enum: drop30 is 2 and picks
    // Option4, fps30 is 3 and picks Option3.
    QRadioButton* byRate[] = {Option1, Option2, Option4, Option3};
    QRadioButton* selected = byRate[static_cast<int>(engine_->state.rate)];
    if (!selected->isChecked()) selected->setChecked(true);
}

void timecode::onUnload() {
    // reset emits changed, so refresh runs once more from here and the widgets must still exist.
    if (engine_) engine_->reset();
}

void timecode::closeEvent(QCloseEvent* event) {
    WindowRegistry& reg = registry();
    reg.setWindowShown(WindowId::timecode, false);
    attempt([] { commands().setTicked(Cmd::mnuTimecode, false); });
    event->accept();
    // Queued so that the window is not unloaded inside its own close event; with this as context,
    // the call is dropped if the window goes first.
    QMetaObject::invokeMethod(this, [] { registry().unloadWindow(WindowId::timecode); }, Qt::QueuedConnection);
}

}  // namespace zel
