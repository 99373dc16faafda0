/*
 * Lays out the tone generator's window and connects its controls to a ToneEngine, which holds the
 * tone's whole state. A control's click goes to the engine first and then to follow, which copies
 * the result to the button colours and the output list and switches the start watch on or off.
 * onLoad begins with a fresh engine and default settings, or closes the window again when no sound
 * is available; onUnload stops the watch and then releases the buffers.
 */
#include "audio/mixing/tonegeneratorview.h"

#include "audio/engine/zeldsound.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/fittext.h"
#include "core/twips.h"
#include "core/windowregistry.h"
#include "platform/platform.h"
#include "platform/timers.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace zel {

namespace {
const QColor kActivateLit(0x80, 0xFF, 0x80);
const QColor kSlateLit(0xFF, 0xFF, 0xC0);
// How often a start that may still be refused as late is looked at.
constexpr int kStartWatchMs = 100;

void paint(QPushButton* b, bool on, const QColor& colour) {
    // An empty style sheet gives the button its normal look back.
    b->setStyleSheet(on ? QStringLiteral("QPushButton { background-color: %1; }").arg(colour.name()) : QString());
}
}  // namespace

toneGenerator::toneGenerator() : ToolWindow(WindowId::toneGenerator) {
    setWindowTitle(QStringLiteral("Line-Up Tone Generator"));
    setFixedSize(px(4560), px(3480));
    static const char* const kFreq[] = {"100Hz", "500Hz", "1kHz", "5kHz", "10kHz"};
    static const char* const kAtten[] = {"0dB FS", "-10dB", "-15dB", "-20dB", "-30dB"};
    auto* f = new QGroupBox(QStringLiteral("Frequency"), this);
    place(f, 120, 60, 2040, 1980);
    auto* a = new QGroupBox(QStringLiteral("Attenuation"), this);
    place(a, 2280, 60, 2160, 1980);
    // The position i links a label to the engine's tables, so both must keep the same order:
    // frequency 2 is "1kHz" and 1000, attenuation 2 is "-15dB" and -1500.
    for (int i = 0; i < 5; ++i) {
        auto* fb = new QRadioButton(QString::fromLatin1(kFreq[i]), f);
        fb->setObjectName(QStringLiteral("freq%1").arg(i));
        place(fb, 120, 300 + i * 330, 1800, 300);
        connect(fb, &QRadioButton::clicked, this, [this, i] { freq_Click(i); });
        freq[static_cast<std::size_t>(i)] = fb;
        auto* ab = new QRadioButton(QString::fromLatin1(kAtten[i]), a);
        ab->setObjectName(QStringLiteral("atten%1").arg(i));
        place(ab, 120, 300 + i * 330, 1900, 300);
        connect(ab, &QRadioButton::clicked, this, [this, i] { atten_Click(i); });
        atten[static_cast<std::size_t>(i)] = ab;
    }
    auto* out = new QGroupBox(QStringLiteral("Output To:"), this);
    place(out, 120, 2100, 4320, 660);
    outputCombo = named(new QComboBox(out), "outputCombo");
    outputCombo->setEditable(false);
    place(outputCombo, 120, 270, 4080, 315);
    // activated fires only for a choice by the user, so refilling the list in reEnumGen does not
    // start or move a tone.
    connect(outputCombo, &QComboBox::activated, this, [this](int i) { outputCombo_Click(i); });
    activate = named(new QPushButton(QStringLiteral("ACTIVATE"), this), "activate");
    QFont bold = activate->font();
    bold.setBold(true);
    activate->setFont(bold);
    place(activate, 120, 2880, 2520, 495);
    slate = named(new QPushButton(QStringLiteral("SLATE"), this), "slate");
    place(slate, 2760, 2880, 1680, 495);
    connect(activate, &QPushButton::clicked, this, [this] { activate_Click(); });
    connect(slate, &QPushButton::clicked, this, [this] { slate_Click(); });
    growToFitText(this);
    startWatch_ = platform().timers().createPeriodic();
    startWatch_->setInterval(kStartWatchMs);
    // When a late refusal has stopped the tone, follow puts out the ACTIVATE light and switches
    // this timer off as well.
    startWatch_->setHandler([this] {
        engine_.stopLateStart();
        follow();
    });
}

toneGenerator::~toneGenerator() = default;

void toneGenerator::onLoad() {
    if (!ZelDSound::dsAvailable()) {
        attempt([] {
            declarations::msgBox(QStringLiteral("No audio stream available!"), MsgIcon::Information, MsgButtons::OK,
                                 QStringLiteral("Tone Generator"));
        });
        // Queued because onLoad is still running on the window that is to be unloaded.
        QMetaObject::invokeMethod(this, [] { registry().unloadWindow(WindowId::toneGenerator); },
                                  Qt::QueuedConnection);
        return;
    }
    try {
        // Replaces the whole engine, so no selection, SLATE mode or buffer is carried over from
        // before.
        engine_ = tone::ToneEngine{};
        // setChecked does not emit clicked, so the handler is called by hand to give the engine
        // the same value, here 500 Hz. The engine is not active yet, so nothing sounds.
        freq[1]->setChecked(true);
        freq_Click(1);
        atten[2]->setChecked(true);
        atten_Click(2);
        reEnumGen();
    } catch (...) {
        logSkipped();
        attempt([] {
            declarations::showError(QStringLiteral("tonegenerator form_load"),
                                    QStringLiteral("Unable to create default view"));
        });
    }
}

void toneGenerator::onUnload() {
    // The watch goes off first, so that it does not look at buffers that are being released.
    startWatch_->setEnabled(false);
    if (ZelDSound::dsAvailable()) engine_.release();
    engine_.toneBuffers.clear();
}

void toneGenerator::closeEvent(QCloseEvent* event) {
    event->accept();
    registry().setWindowShown(WindowId::toneGenerator, false);
    QMetaObject::invokeMethod(this, [] { registry().unloadWindow(WindowId::toneGenerator); }, Qt::QueuedConnection);
}

void toneGenerator::follow() {
    // Asked anew after each action: the timer runs while the tone is lit and has a buffer, and
    // rests otherwise.
    startWatch_->setEnabled(engine_.startPending());
    paint(activate, engine_.activateLit, kActivateLit);
    paint(slate, engine_.slateMode, kSlateLit);
    outputCombo->setEnabled(engine_.outputsEnabled);
}

void toneGenerator::stopTone() {
    engine_.stopTone();
    follow();
}

void toneGenerator::stopFromSettings() {
    engine_.stopFromSettings();
    follow();
}

// The list is filled in the engine's order, so a position in it can be handed to outputClick
// unchanged. After a new enumeration selected is -1, which leaves the box without a choice.
void toneGenerator::reEnumGen() {
    engine_.reEnumGen();
    attempt([&] {
        outputCombo->clear();
        for (const QString& s : engine_.outputs) outputCombo->addItem(s);
        outputCombo->setCurrentIndex(engine_.selected);
    });
}

void toneGenerator::runTone() {
    engine_.runTone();
    follow();
}

void toneGenerator::activate_Click() {
    engine_.activateClick();
    follow();
}

void toneGenerator::freq_Click(int index) {
    engine_.freqClick(index);
    follow();
}

void toneGenerator::atten_Click(int index) {
    engine_.attenClick(index);
    follow();
}

void toneGenerator::outputCombo_Click(int index) {
    engine_.outputClick(index);
    follow();
}

// The engine may stop, restart or move the tone here, so follow repaints both buttons and locks or
// frees the output list.
void toneGenerator::slate_Click() {
    engine_.slateClick();
    follow();
}

}  // namespace zel
