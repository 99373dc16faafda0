/*
 * Draws the operators' messaging window as a view over NetworkEngine, which owns the chat log and
 * its colour. The log box is filled once from the engine and then follows its signals for appended
 * lines, trimmed lines and colour changes. Typing goes the other way: an event filter builds the
 * outgoing line in pendingText_, and the typing box is only a display rewritten from it. Enter and
 * the Send button both hand that line to the engine, which decides whether it was handled.
 */
#include "control/networkview.h"

#include "control/network.h"
#include "core/settings.h"
#include "core/twips.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>

namespace zel {

namespace {

void colourButton(QPushButton* b, const QColor& back) {
    QPalette pal = b->palette();
    pal.setColor(QPalette::Button, back);
    b->setPalette(pal);
    b->setAutoFillBackground(true);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
}

}  // namespace

network::network(NetworkEngine& engine) : ToolWindow(WindowId::network), engine_(engine) {
    setWindowTitle(QStringLiteral("Zel Network Messaging"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
    incoming = named(new QPlainTextEdit(this), "incoming");
    incoming->setReadOnly(true);
    // Lines from other machines are text, never markup.
    incoming->setUndoRedoEnabled(false);
    incoming->setAutoFillBackground(true);
    incoming->setGeometry(px(120), px(120), px(4815), px(1335));
    outgoing = named(new QPlainTextEdit(this), "outgoing");
    outgoing->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outgoing->setGeometry(px(120), px(1560), px(3735), px(855));
    outgoing->installEventFilter(this);
    // The window takes the focus for its typing box.
    setFocusProxy(outgoing);
    callalert = named(new QPushButton(QStringLiteral("CALL!"), this), "callalert");
    callalert->setGeometry(px(3960), px(1560), px(975), px(375));
    colourButton(callalert, QColor(192, 0, 0));
    send = named(new QPushButton(QStringLiteral("Send"), this), "send");
    send->setGeometry(px(3960), px(2040), px(975), px(375));
    colourButton(send, QColor(0, 192, 0));
    connect(send, &QPushButton::clicked, this, [this] { send_Click(); });
    connect(callalert, &QPushButton::clicked, this, [this] { callalert_Click(); });
    // Changes that bypass the key filter, such as a paste or a drop, arrive here and are
    // overwritten with pendingText_. The flag skips the changes showPending makes itself.
    connect(outgoing, &QPlainTextEdit::textChanged, this, [this] {
        if (!settingText_) showPending();
    });
    // The backlog is copied before the signals are connected; both happen in one run on the UI
    // thread, so no line is missed or shown twice.
    for (const QString& line : engine_.chatLog()) incoming->appendPlainText(line);
    connect(&engine_, &NetworkEngine::chatAppended, this, [this](const QString& line) {
        incoming->appendPlainText(line);
        incoming->verticalScrollBar()->setValue(incoming->verticalScrollBar()->maximum());
    });
    connect(&engine_, &NetworkEngine::chatTrimmed, this, [this](int lines) {
        // The log keeps what the engine keeps: the heading, then its newest lines.
        QTextCursor c(incoming->document()->findBlockByNumber(1));
        // Block 0 is the heading, so the selection starts at block 1. With lines = 2 it covers
        // blocks 1 and 2 with their line ends, and the old block 3 becomes block 1. This relies on
        // each log line being one block.
        c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, lines);
        c.removeSelectedText();
    });
    connect(&engine_, &NetworkEngine::logColourChanged, this, [this](const QColor& c) { setLogColour(c); });
    // The signal reports only later changes, so the present colour is read once here, for instance
    // when the window is built during a flash.
    setLogColour(engine_.logColour());
    setMinimumSize(px(1400), px(2000));
    resize(sizeHint());
}

QSize network::sizeHint() const { return {px(5130), px(2895)}; }

void network::onLoad() { applyFont(); }

void network::applyFont() {
    const RegistrySettings& s = settings();
    QFont f(s.messagefont);
    // Without a font name or a positive size the whole choice falls back to Arial 16, and the
    // stored bold and italic are ignored too.
    if (s.messagefont.isEmpty() || s.messagesize <= 0) {
        f = QFont(QStringLiteral("Arial"));
        f.setPointSize(16);
    } else {
        f.setPointSize(s.messagesize);
        f.setBold(s.messagebold);
        f.setItalic(s.messageitalic);
    }
    incoming->setFont(f);
    outgoing->setFont(f);
}

void network::setLogColour(const QColor& colour) {
    QPalette pal = incoming->palette();
    pal.setColor(QPalette::Base, colour);
    incoming->setPalette(pal);
}

void network::showPending() {
    // The box shows the typed line and nothing else: any edit but typing at
    // the end and Backspace is undone at once.
    settingText_ = true;
    outgoing->setPlainText(pendingText_);
    QTextCursor c = outgoing->textCursor();
    c.movePosition(QTextCursor::End);
    outgoing->setTextCursor(c);
    settingText_ = false;
}

bool network::eventFilter(QObject* watched, QEvent* event) {
    if (watched == outgoing && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            send_Click();
            return true;
        }
        if (key->key() == Qt::Key_Backspace) {
            if (!pendingText_.isEmpty()) pendingText_.chop(1);
            showPending();
            return true;
        }
        const QString text = key->text();
        if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() <= 126 &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Only printable ASCII gets here, so each character is one byte in the line. At 64
            // below the chat cap the line stops growing, and further keys are swallowed.
            if (pendingText_.size() < netwire::kChatCap - 64) pendingText_ += text;
            showPending();
            return true;
        }
        // Other keys (arrows, paste) change nothing the line keeps.
    }
    return ToolWindow::eventFilter(watched, event);
}

void network::send_Click() {
    if (pendingText_.isEmpty()) return;
    // When the engine returns false the typed line stays in the box, so the operator can try again
    // without retyping it.
    if (!engine_.sendChat(pendingText_)) return;
    pendingText_.clear();
    showPending();
    outgoing->setFocus();
}

void network::callalert_Click() { engine_.callAlert(); }

void network::closeEvent(QCloseEvent* event) { hideOnClose(*event, WindowId::network, Cmd::mnuMessaging); }

void network::showEvent(QShowEvent* event) {
    // Applied at each show, so a font changed in the settings while the window was hidden takes
    // effect.
    applyFont();
    ToolWindow::showEvent(event);
}

void network::resizeEvent(QResizeEvent* event) {
    ToolWindow::resizeEvent(event);
    if (isMinimized()) return;
    const int w = std::max(width(), px(1400));
    const int h = std::max(height(), px(2000));
    // The log takes the spare width and height, and the typing box and buttons are placed from its
    // lower edge, so it must be sized first. At a height of px(2895) it gets px(1200), and the
    // typing box starts at about px(120 + 1200 + 105) = px(1425).
    incoming->resize(w - px(315), std::max(px(200), h - px(1695)));
    outgoing->setGeometry(px(120), incoming->y() + incoming->height() + px(105), std::max(px(300), w - px(1395)),
                          px(855));
    callalert->move(w - px(1170), outgoing->y());
    send->move(w - px(1170), callalert->y() + px(480));
}

}  // namespace zel
