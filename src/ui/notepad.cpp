#include "ui/notepad.h"

#include "core/attempt.h"
#include "core/colour.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/showtextnotice.h"
#include "core/toolwindow.h"
#include "core/twips.h"
#include "core/windowregistry.h"
#include "api/iclistview.h"
#include "core/win.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <stdexcept>

namespace zel {

namespace {
// Design size and the size after a setting the box refuses, in twips.
constexpr int kDesignWidth = 4440;
constexpr int kDesignHeight = 2175;
constexpr int kFallbackWidth = 4455;
constexpr int kFallbackHeight = 2175;
constexpr int kFallbackPoints = 16;
// Larger than any size a font dialog offers: a stored value beyond it is damage.
constexpr int kLargestPoints = 500;
}  // namespace

Comments::Comments() : ToolWindow(WindowId::Comments) {
    setWindowTitle(QStringLiteral("Notepad"));
    Text1 = named(new QPlainTextEdit(this), "Text1");
    Text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    ShowTextNotice::watch(Text1);
    Text1->move(0, 0);
    resize(px(kDesignWidth), px(kDesignHeight));
    connect(Text1, &QPlainTextEdit::textChanged, this, [this] { storeNotes(); });
}

void Comments::onLoad() { applyAppearance(); }

void Comments::applyAppearance() {
    try {
        const RegistrySettings& st = settings();
        QFont f = Text1->font();
        f.setBold(st.notepadbold);
        f.setItalic(st.notepaditalic);
        if (st.notepadfont.trimmed().isEmpty()) throw std::invalid_argument("the notepad's font has no name");
        f.setFamily(st.notepadfont);
        if (st.notepadsize <= 0 || st.notepadsize > kLargestPoints)
            throw std::out_of_range("the notepad's font size is out of range");
        f.setPointSize(st.notepadsize);
        Text1->setFont(f);
        QPalette pal = Text1->palette();
        const auto bgr = static_cast<quint32>(st.notesBackground);
        if (bgr > 0xFFFFFFu) throw std::out_of_range("the notepad's background is not a colour");
        pal.setColor(QPalette::Base, colourFromShow(static_cast<std::int32_t>(bgr)));
        Text1->setPalette(pal);
        // A show without a stored layout keeps the window's laid-out size.
        const WorkspaceLayout& l = zel::show().workspaceLayout;
        if (l.commentsWidth > 0 && l.commentsHeight > 0) resize(px(l.commentsWidth), px(l.commentsHeight));
    } catch (...) {
        logSkipped();
        QFont f = Text1->font();
        f.setFamily(QStringLiteral("Tahoma"));
        f.setPointSize(kFallbackPoints);
        f.setBold(false);
        f.setItalic(false);
        Text1->setFont(f);
        resize(px(kFallbackWidth), px(kFallbackHeight));
    }
}

QWidget* Comments::frame() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return sub;
    return this;
}

void Comments::UpdateComments() {
    attempt([&] {
        const CueRecord& cue = cueAt(cuePositions().selectedCue);
        // The number as the cue list's "Selected Cue:" box shows it; before
        // the list exists, the cue's own.
        const QString number =
            registry().windowLoaded(WindowId::clist) ? win<IclistView>().selectedCueText() : cue.cueNumber;
        setWindowTitle(QStringLiteral("Notepad - Cue ") + number + QStringLiteral(" Page: ") + cue.page);
    });
    attempt([&] { Text1->setPlainText(cueAt(cuePositions().selectedCue).notes); });
}

void Comments::storeNotes() {
    // The text stays in the box when there is no cue to keep it.
    attempt([&] { cueAt(cuePositions().selectedCue).notes = Text1->toPlainText(); });
}

void Comments::resizeEvent(QResizeEvent* event) {
    ToolWindow::resizeEvent(event);
    fitTextBox();
}

void Comments::fitTextBox() {
    QWidget* f = frame();
    if (f->isMinimized()) return;
    attempt([&] {
        f->setMinimumSize(px(kMinWidth), px(kMinHeight));
        if (f->width() < px(kMinWidth) || f->height() < px(kMinHeight))
            f->resize(std::max(f->width(), px(kMinWidth)), std::max(f->height(), px(kMinHeight)));
    });
    // The box leaves free what the window keeps outside its contents (the
    // strip of a note about the typed text).
    attempt(
        [&] { Text1->resize(f->width() - px(kMinWidth), f->height() - px(kMinHeight) - contentsMargins().bottom()); });
}

void Comments::closeEvent(QCloseEvent* event) {
    // At the exit the main window asks every child before any goes: the
    // notepad agrees and stays on screen, so a child that refuses leaves it
    // as it was. Its unload does the rest.
    if (registry().appClosing) {
        event->accept();
        return;
    }
    hideOnClose(*event, WindowId::Comments, Cmd::mnuComments);
}

void Comments::onUnload() {
    attempt([&] {
        WorkspaceLayout& l = zel::show().workspaceLayout;
        l.commentsWidth = static_cast<float>(twips(frame()->width()));
        l.commentsHeight = static_cast<float>(twips(frame()->height()));
    });
    registry().setWindowShown(WindowId::Comments, false);
}

}  // namespace zel
