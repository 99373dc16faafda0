/*
 * Edits the channel descriptions, their flags and the mixer choice in widgets, apart from the show
 * until Accept. Loading fills the combo boxes, freezes the other windows and copies the show and
 * settings into the widgets. Accept copies them back, rebuilds the per-port names and then calls
 * the MIDI control to update. Cancel and the title bar's close share one path that stores nothing.
 * Names, flags and mixer settings are each handled in an attempt of their own.
 */
#include "midi/midimapperview.h"

#include "api/imidicontrol.h"
#include "core/attempt.h"
#include "midi/childdialog.h"
#include "core/declarations.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/showtextnotice.h"
#include "core/win.h"
#include "midi/midimapper.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zel {

namespace {

// The flat index shared by names, pc0 and notes: port 0 is A and 1 is B, and channels count from
// 0. Port 1 with channel 2 gives 1 * 16 + 2 = 18, which is port B's channel 3. Nothing checks the
// range, so callers must stay below 2 and 16.
std::size_t at(int port, int channel) { return static_cast<std::size_t>(port * kMidiChannelCount + channel); }

}  // namespace

MIDIMapper::MIDIMapper() : ToolWindow(WindowId::MIDIMapper) {
    setWindowTitle(windowCaption(WindowId::MIDIMapper));
    auto* outer = new QVBoxLayout(this);
    auto* frames = new QHBoxLayout;
    for (int port = 0; port < 2; ++port) {
        auto* frame = new QGroupBox(port == 0 ? QStringLiteral("Port A") : QStringLiteral("Port B"), this);
        auto* grid = new QGridLayout(frame);
        grid->addWidget(new QLabel(QStringLiteral("Description of MIDI Device"), frame), 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("PC0"), frame), 0, 2);
        grid->addWidget(new QLabel(QStringLiteral("Notes"), frame), 0, 3);
        for (int c = 0; c < kMidiChannelCount; ++c) {
            grid->addWidget(new QLabel(QStringLiteral("Channel %1:").arg(c + 1), frame), c + 1, 0);
            // The frame owns these widgets as their Qt parent, so the arrays hold plain pointers
            // that must not be deleted here. Grid rows start at c + 1 because row 0 holds the
            // headings.
            names[at(port, c)] = new QLineEdit(frame);
            names[at(port, c)]->setMinimumWidth(160);
            ShowTextNotice::watch(names[at(port, c)]);
            pc0[at(port, c)] = new QCheckBox(frame);
            notes[at(port, c)] = new QCheckBox(frame);
            grid->addWidget(names[at(port, c)], c + 1, 1);
            grid->addWidget(pc0[at(port, c)], c + 1, 2);
            grid->addWidget(notes[at(port, c)], c + 1, 3);
        }
        frames->addWidget(frame);
    }
    outer->addLayout(frames);
    auto* bottom = new QHBoxLayout;
    mmChan = named(new QComboBox(this), "mmChan");
    mmPort = named(new QComboBox(this), "mmPort");
    Cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "Cancel");
    Accept = named(new QPushButton(QStringLiteral("Accept"), this), "Accept");
    QFont bold = Accept->font();
    bold.setBold(true);
    Accept->setFont(bold);
    bottom->addWidget(new QLabel(QStringLiteral("Display Mixer Program Changes on Channel:"), this));
    bottom->addWidget(mmChan);
    bottom->addWidget(new QLabel(QStringLiteral("Port:"), this));
    bottom->addWidget(mmPort);
    bottom->addStretch();
    bottom->addWidget(Cancel);
    bottom->addWidget(Accept);
    outer->addLayout(bottom);
    connect(Accept, &QPushButton::clicked, this, [this] { Accept_Click(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
}

// The combo boxes need their items before updatemapper runs, since choosing an index in an empty
// one selects nothing.
void MIDIMapper::onLoad() {
    mmPort->addItems({QStringLiteral("A"), QStringLiteral("B")});
    for (int c = 1; c <= kMidiChannelCount; ++c) mmChan->addItem(QString::number(c));
    mmPort->setCurrentIndex(0);
    mmChan->setCurrentIndex(0);
    adjustSize();
    attempt([] { declarations::disableAllWindows(); });
    updatemapper();
}

// Every way out unfreezes the other windows; enabling twice does no harm.
void MIDIMapper::onUnload() {
    attempt([] { declarations::enableAllWindows(); });
}

void MIDIMapper::startatcentre() {
    attempt([this] { centreChild(*this); });
}

void MIDIMapper::updatemapper() {
    // Qualified, because a plain show() inside a widget class finds QWidget's member instead of
    // the current show.
    const Show& s = zel::show();
    for (int i = 0; i < kMidiChannelNameCount; ++i)
        attempt([&] { names[static_cast<std::size_t>(i)]->setText(s.midiChannelNames[static_cast<std::size_t>(i)]); });
    for (int c = 0; c < kMidiChannelCount; ++c)
        attempt([&] {
            // One flags record covers a channel on both ports, so it is indexed by c alone, while
            // the check boxes need port and channel.
            const ChannelFlags& f = s.midiChannelFlags[static_cast<std::size_t>(c)];
            pc0[at(0, c)]->setChecked(f.pc0A);
            pc0[at(1, c)]->setChecked(f.pc0B);
            notes[at(0, c)]->setChecked(f.notesA);
            notes[at(1, c)]->setChecked(f.notesB);
        });
    // No channel chosen for a mixer channel of 0 (none).
    attempt([&] { mmChan->setCurrentIndex(std::clamp<int>(settings().mixerPC, 0, kMidiChannelCount) - 1); });
    // Any value but 0 means port A, the first entry; 0 means port B.
    attempt([&] { mmPort->setCurrentIndex(settings().mixerPort != 0 ? 0 : 1); });
}

// Writes straight into the current show, in an order that matters: the descriptions first, then
// what is derived from them, then the calls that announce the change.
void MIDIMapper::Accept_Click() {
    Show& s = zel::show();
    for (int i = 0; i < kMidiChannelNameCount; ++i)
        attempt([&] { s.midiChannelNames[static_cast<std::size_t>(i)] = names[static_cast<std::size_t>(i)]->text(); });
    // Must follow the loop above, or the per-port copies would be made from the old descriptions.
    attempt([&] { copyChannelNames(s); });
    for (int c = 0; c < kMidiChannelCount; ++c)
        attempt([&] {
            ChannelFlags& f = s.midiChannelFlags[static_cast<std::size_t>(c)];
            f.pc0A = pc0[at(0, c)]->isChecked();
            f.pc0B = pc0[at(1, c)]->isChecked();
            f.notesA = notes[at(0, c)]->isChecked();
            f.notesB = notes[at(1, c)]->isChecked();
        });
    attempt([&] {
        settings().mixerPC = static_cast<int16_t>(mmChan->currentIndex() + 1);  // 0 when none is chosen
        // Stored as 0 for B and 255 for A, the reverse of the combo box's order; updatemapper
        // reads it back the same way.
        settings().mixerPort = mmPort->currentText() == QLatin1String("B") ? 0 : 255;
    });
    // Both calls come after the stores, so they find the accepted values in the show and the
    // settings.
    attempt([] { win<IMIDIControl>().Device_Update(); });
    attempt([] { win<IMIDIControl>().UpdateMIDI(); });
    attempt([] { declarations::enableAllWindows(); });
    closeChild(*this);
}

void MIDIMapper::Cancel_Click() {
    attempt([] { declarations::enableAllWindows(); });
    closeChild(*this);
}

void MIDIMapper::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    // Centred once only: a later show event leaves the window where the operator has moved it.
    if (placed_) return;
    placed_ = true;
    startatcentre();
}

void MIDIMapper::closeEvent(QCloseEvent* event) {
    // Qt must not close the window by itself here; Cancel_Click unfreezes the others and closes it
    // through closeChild.
    event->ignore();
    Cancel_Click();
}

}  // namespace zel
