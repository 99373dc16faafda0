// The settings dialog's Serial tab: four frames, one per port slot.
#include "settings/settingsview.h"

#include "core/attempt.h"
#include "core/show.h"
#include "core/showtextnotice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace zel {

using namespace settingsdlg;

namespace {

const QColor kLampOpen(0, 255, 0);
const QColor kLampClosed(192, 0, 0);

// The entry whose text is the value; a value the list lacks is added to
// it, so that OK keeps what the show holds.
void selectText(QComboBox* box, int value) {
    const QString text = QString::number(value);
    int at = box->findText(text);
    // A baud of 14400, say, is not among the ten entries, so it is appended and selected at
    // position 10.
    if (at < 0) {
        box->addItem(text);
        at = box->count() - 1;
    }
    box->setCurrentIndex(at);
}

void selectPosition(QComboBox* box, int position) {
    // A position outside the list selects nothing. The parity, handshake and port handlers skip
    // negative positions, so the form keeps the value it had.
    box->setCurrentIndex(position >= 0 && position < box->count() ? position : -1);
}

}  // namespace

// Makes the controls and connects them while their lists are still empty. fillSerialLists must run
// next and showSerialSettings after it, since values can only be selected once the entries exist.
void Settings::buildSerialTab() {
    serialTab = new QWidget;
    auto* grid = new QGridLayout(serialTab);
    for (int i = 0; i < 4; ++i) {
        const auto n = static_cast<std::size_t>(i);
        auto* frame = new QGroupBox(QStringLiteral("Comm %1").arg(i + 1), serialTab);
        frame->setObjectName(QStringLiteral("Comm%1").arg(i + 1));
        auto* g = new QGridLayout(frame);
        commEnabled[n] = make<QCheckBox>(frame, "commEnabled", QStringLiteral("Enabled"));
        commActive[n] = make<QLabel>(frame, "commActive");
        commActive[n]->setFixedSize(15, 11);
        commName[n] = make<QLineEdit>(frame, "commName");
        commName[n]->setFixedWidth(65);
        ShowTextNotice::watch(commName[n]);
        commBaud[n] = make<QComboBox>(frame, "commBaud");
        commPort[n] = make<QComboBox>(frame, "commPort");
        commParity[n] = make<QComboBox>(frame, "commParity");
        commDataBits[n] = make<QComboBox>(frame, "commDataBits");
        commHandshake[n] = make<QComboBox>(frame, "commHandshake");
        commStopBits[n] = make<QComboBox>(frame, "commStopBits");
        RTSEn[n] = make<QCheckBox>(frame, "RTSEn", QStringLiteral("RTSEn"));
        DTREn[n] = make<QCheckBox>(frame, "DTREn", QStringLiteral("DTREn"));
        nullDiscard[n] = make<QCheckBox>(frame, "nullDiscard", QStringLiteral("Null Discard"));
        auto* top = new QHBoxLayout;
        top->addWidget(commEnabled[n]);
        auto* joint = new QFrame(frame);
        joint->setFrameShape(QFrame::HLine);
        joint->setFixedWidth(12);
        top->addWidget(joint);
        top->addWidget(commActive[n]);
        top->addStretch();
        top->addWidget(new QLabel(QStringLiteral("Name:"), frame));
        top->addWidget(commName[n]);
        g->addLayout(top, 0, 0, 1, 4);
        const std::pair<const char*, QComboBox*> lists[] = {{"Baud:", commBaud[n]},     {"Port:", commPort[n]},
                                                            {"Parity:", commParity[n]}, {"Data:", commDataBits[n]},
                                                            {"Hand:", commHandshake[n]}, {"Stop:", commStopBits[n]}};
        for (int k = 0; k < 6; ++k) {
            // Two label and list pairs to a row, below the top line in row 0. Parity, k = 2, gets
            // row 2 with its label in column 0 and its list in column 1; Data, k = 3, sits beside
            // it in columns 2 and 3.
            g->addWidget(new QLabel(QString::fromLatin1(lists[k].first), frame), 1 + k / 2, (k % 2) * 2);
            g->addWidget(lists[k].second, 1 + k / 2, (k % 2) * 2 + 1);
        }
        auto* boxes = new QHBoxLayout;
        boxes->addWidget(RTSEn[n]);
        boxes->addWidget(DTREn[n]);
        boxes->addWidget(nullDiscard[n]);
        g->addLayout(boxes, 4, 0, 1, 4);
        // Two frames to a row: the third, i = 2, starts the second row.
        grid->addWidget(frame, i / 2, i % 2);

        // The frame's values go into the form as they change; only Enabled
        // and Port act on the port at once.
        connect(commEnabled[n], &QCheckBox::toggled, this, [this, i] { commEnabled_Click(i); });
        // currentIndexChanged fires for changes made by code too, not just for the operator's, so
        // the handler itself has to tell when the port may be touched.
        connect(commPort[n], &QComboBox::currentIndexChanged, this, [this, i] { commPort_Click(i); });
        connect(commName[n], &QLineEdit::textChanged, this, [this, n](const QString& t) { form_.comm[n].name = t; });
        connect(commBaud[n], &QComboBox::currentTextChanged, this, [this, n](const QString& t) {
            // The text is empty when the selection is cleared; toInt would then put 0 into the
            // form. The data bits and stop bits below have the same guard.
            if (!t.isEmpty()) form_.comm[n].baud = t.toInt();
        });
        connect(commDataBits[n], &QComboBox::currentTextChanged, this, [this, n](const QString& t) {
            if (!t.isEmpty()) form_.comm[n].dataBits = static_cast<int16_t>(t.toInt());
        });
        connect(commStopBits[n], &QComboBox::currentTextChanged, this, [this, n](const QString& t) {
            if (!t.isEmpty()) form_.comm[n].stopBits = static_cast<int16_t>(t.toInt());
        });
        // Parity and handshake are kept as list positions, whereas baud, data bits and stop bits
        // are kept as the numbers their entries spell.
        connect(commParity[n], &QComboBox::currentIndexChanged, this, [this, n](int p) {
            if (p >= 0) form_.comm[n].parity = static_cast<int16_t>(p);
        });
        connect(commHandshake[n], &QComboBox::currentIndexChanged, this, [this, n](int p) {
            if (p >= 0) form_.comm[n].handshake = static_cast<int16_t>(p);
        });
        connect(RTSEn[n], &QCheckBox::toggled, this, [this, n](bool on) { form_.comm[n].rtsEnable = on; });
        connect(DTREn[n], &QCheckBox::toggled, this, [this, n](bool on) { form_.comm[n].dtrEnable = on; });
        connect(nullDiscard[n], &QCheckBox::toggled, this, [this, n](bool on) { form_.comm[n].nullDiscard = on; });
    }
    SSTab1->addTab(serialTab, QStringLiteral("Serial"));
}

void Settings::fillSerialLists() {
    const std::pair<std::array<QComboBox*, 4>*, QStringList> lists[] = {
        {&commBaud, serialBauds()},          {&commParity, serialParities()}, {&commHandshake, serialHandshakes()},
        {&commDataBits, serialDataBits()},   {&commStopBits, serialStopBits()}, {&commPort, serialPortNumbers()}};
    for (const auto& [boxes, entries] : lists) {
        for (QComboBox* box : *boxes) {
            // Without the blocker, clearing and refilling would run the handlers: the first entry
            // becomes current as it is added, so the form's baud would turn into 300.
            const QSignalBlocker quiet(box);
            box->clear();
            box->addItems(entries);
            // Drops the selection that adding entries made, so nothing shows as chosen before the
            // form's values go in, and selecting position 0 then counts as a change.
            box->setCurrentIndex(-1);
        }
    }
}

void Settings::showSerialSettings() {
    const CommFrames frames = form_.comm;  // the handlers write into form_ as the values go in
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const CommPortConfig& c = frames[i];
        selectText(commBaud[i], c.baud);
        selectPosition(commParity[i], c.parity);
        selectPosition(commHandshake[i], c.handshake);
        selectText(commDataBits[i], c.dataBits);
        selectText(commStopBits[i], c.stopBits);
        // setChecked emits toggled when the state changes, so commEnabled_Click runs from here as
        // well. With another tab in front it only writes the form.
        commEnabled[i]->setChecked(c.enabled);
        RTSEn[i]->setChecked(c.rtsEnable);
        DTREn[i]->setChecked(c.dtrEnable);
        nullDiscard[i]->setChecked(c.nullDiscard);
        commName[i]->setText(c.name);
        selectPosition(commPort[i], c.portIndex);
        // Comes after the box and the port list are set, because their handlers may set the lamp
        // too. The lamp follows the live slot table, not the form, and only an isOpen of exactly 1
        // lights it.
        setLamp(static_cast<int>(i), zel::show().commPorts[i].isOpen == 1);
    }
    // Puts the copy back whole, so that showing the values leaves the form as it was, whatever the
    // handlers wrote on the way.
    form_.comm = frames;
}

void Settings::setLamp(int slot, bool open) {
    QLabel* lamp = commActive[static_cast<std::size_t>(slot)];
    // The state is kept on the label as a dynamic property, so lampOn need not work it out from
    // the colour. Set the lamp only through here, or property and colour drift apart.
    lamp->setProperty("open", open);
    lamp->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 5px;")
                            .arg((open ? kLampOpen : kLampClosed).name()));
}

// A lamp never set has no such property; the invalid variant reads as false, so it counts as off.
bool Settings::lampOn(int slot) const { return commActive[static_cast<std::size_t>(slot)]->property("open").toBool(); }

// Runs for the operator's click and for changes made by code. After a failed opening it clears the
// box, which calls it a second time with ticked false: that pass sets the form's enabled to false,
// closes the slot and turns the lamp off. It goes no deeper, since an unticked box is not cleared
// again.
void Settings::commEnabled_Click(int slot) {
    const auto n = static_cast<std::size_t>(slot);
    form_.comm[n].enabled = commEnabled[n]->isChecked();
    // The form is already updated at this point; the live port is touched only while the Serial
    // tab is in front.
    if (SSTab1->currentWidget() != serialTab) return;
    const bool ticked = commEnabled[n]->isChecked();
    // Starts as false, so an attempt that ends before the assignment counts as not opened.
    bool open = false;
    attempt([&] { open = commEnabledClicked(form_.comm[n], slot, ticked); });
    setLamp(slot, open);
    // A tick that could not open: the box is cleared, which closes the port again.
    if (ticked && !open) commEnabled[n]->setChecked(false);
}

void Settings::commPort_Click(int slot) {
    const auto n = static_cast<std::size_t>(slot);
    // The position is stored, one less than the number shown: choosing "3" stores 2, and
    // commEnabledClicked adds the 1 back.
    if (commPort[n]->currentIndex() >= 0) form_.comm[n].portIndex = static_cast<int16_t>(commPort[n]->currentIndex());
    if (SSTab1->currentWidget() != serialTab) return;
    attempt([&] { commPortChosen(slot); });
    setLamp(slot, false);
    // Another port has to be enabled anew. If the box was ticked, this runs commEnabled_Click,
    // which clears the form's enabled and closes the slot once more; if it was clear, no signal is
    // sent.
    commEnabled[n]->setChecked(false);
}

}  // namespace zel
