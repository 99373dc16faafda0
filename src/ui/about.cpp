/*
 * Builds the About box in its constructor and fixes the window there at the size its finished
 * layout asks for. onLoad then supplies the title and version text, which the constructor leaves
 * blank, and centres the window on the primary screen. The OK button, Escape, Return and Enter all
 * close it through cmdOK_Click, while the other button only shows a message.
 */
#include "ui/about.h"

#include "core/attempt.h"
#include "core/declarations.h"
#include "core/windowregistry.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zel {

namespace {

// The style hint lets Qt fall back to another sans serif face where this family is not installed.
// The size is set through setPointSizeF because one caller asks for 9.75 points, which the integer
// setter cannot hold.
QFont sansSerif(double points, bool bold = false) {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// The frame is given no shape, so its colour comes from the filled background alone; without
// autoFillBackground the palette colour would not be painted. Only the height is fixed, so the
// layout can stretch the line across the window.
QFrame* etchedLine(QWidget* parent, const char* name, const QColor& colour, int thickness) {
    auto* line = named(new QFrame(parent), name);
    line->setFixedHeight(thickness);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, colour);
    line->setPalette(pal);
    return line;
}

}  // namespace

frmAbout::frmAbout() : ToolWindow(WindowId::frmAbout) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xFF));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 12, 18, 12);
    Label1 = named(new QLabel(QStringLiteral("Zel Show Control"), this), "Label1");
    Label1->setFont(sansSerif(24, true));
    Label1->setAlignment(Qt::AlignCenter);
    lblVersion = named(new QLabel(this), "lblVersion");
    lblVersion->setFont(sansSerif(12));
    lblVersion->setAlignment(Qt::AlignCenter);
    lblDescription = named(
        new QLabel(QStringLiteral("MIDI, Serial and Multi-Track Wave Playback Live  Performance Control Software"), this),
        "lblDescription");
    lblDescription->setFont(sansSerif(9.75));
    lblDescription->setAlignment(Qt::AlignCenter);
    lblDescription->setWordWrap(true);
    // The etched separator: a grey line over a white one.
    Line1_1 = etchedLine(this, "Line1(1)", QColor(0x80, 0x80, 0x80), 1);
    Line1_0 = etchedLine(this, "Line1(0)", Qt::white, 2);
    Label2 = named(new QLabel(QStringLiteral("Build: v2.4.2.1    30/09/07     File Ver: 1272"), this), "Label2");
    Label2->setFont(sansSerif(8));
    cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    cmdSysInfo = named(new QPushButton(QStringLiteral("&System Info..."), this), "cmdSysInfo");
    // With auto-default off, this button does not become the default when it gets the focus, which
    // leaves that part to OK.
    cmdSysInfo->setAutoDefault(false);
    for (QPushButton* b : {cmdOK, cmdSysInfo}) b->setMinimumWidth(110);

    layout->addWidget(Label1);
    layout->addWidget(lblVersion);
    layout->addSpacing(6);
    layout->addWidget(lblDescription);
    layout->addSpacing(8);
    auto* etched = new QVBoxLayout;
    etched->setSpacing(0);
    etched->addWidget(Line1_1);
    etched->addWidget(Line1_0);
    layout->addLayout(etched);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label2, 1, Qt::AlignBottom);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    bottom->addLayout(buttons);
    layout->addLayout(bottom);

    connect(cmdOK, &QPushButton::clicked, this, [this] { attempt([this] { cmdOK_Click(); }); });
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { attempt([this] { StartSysInfo(); }); });
    // This has to come last, since the size hint covers only what the layout already holds. The
    // width is at least 480 pixels: a hint of 430 gives 480, a hint of 520 stays 520.
    setFixedSize(std::max(480, layout->sizeHint().width()), layout->sizeHint().height());
}

void frmAbout::onLoad() {
    setWindowTitle(QStringLiteral("About Zel"));
    lblVersion->setText(QStringLiteral("Version 2.4"));
    attempt([this] {
        // With no primary screen the window stays where it is. On a 1920 by 1080 screen at the
        // origin, a box 480 wide gets its left edge at 959 - 239 = 720.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->geometry().center() - rect().center());
    });
}

void frmAbout::cmdOK_Click() { closeDialogWindow(*this); }

void frmAbout::StartSysInfo() {
    declarations::msgBox(QStringLiteral("System Information Is Unavailable At This Time"), MsgIcon::None,
                         MsgButtons::OK, QCoreApplication::applicationName());
}

void frmAbout::keyPressEvent(QKeyEvent* event) {
    // OK is both the default and the cancel button.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        cmdOK_Click();
        return;
    }
    ToolWindow::keyPressEvent(event);
}

}  // namespace zel
