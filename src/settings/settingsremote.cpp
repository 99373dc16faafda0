// The settings dialog's Remote tab: the button box. Polling and the
// extended buttons switch at the click; the actions, the debounce time and
// the stored on/off values wait for OK. While the dialog is open a pressed
// button lights its lamp instead of acting, so the wiring can be tested.
#include "settings/settingsview.h"

#include "api/ibuttonbox.h"
#include "core/attempt.h"
#include "core/settings.h"
#include "core/win.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zel {

using namespace settingsdlg;

namespace {

// The three lamp states: dark green for a button that is enabled and at rest, bright green for one
// being pressed, dark red for one that is disabled. The state is kept nowhere but in the label's
// palette, which lampColour reads back.
const QColor kLampIdle(0, 128, 0);
const QColor kLampLit(128, 255, 128);
const QColor kLampOff(128, 0, 0);

}  // namespace

void Settings::buildRemoteTab() {
    auto* tab = new QWidget;
    auto* outer = new QVBoxLayout(tab);
    joyEnable = make<QCheckBox>(tab, "joyEnable", QStringLiteral("Enable Gameport Control"));
    outer->addWidget(joyEnable);
    auto* frames = new QHBoxLayout;
    gameport = new QGroupBox(QStringLiteral("Buttons 1-4"), tab);
    gameport->setObjectName(QStringLiteral("gameport"));
    gameportEx = new QGroupBox(QStringLiteral("Extended Buttons 5-8"), tab);
    gameportEx->setObjectName(QStringLiteral("gameportEx"));
    auto* g = new QGridLayout(gameport);
    auto* gx = new QGridLayout(gameportEx);
    const QStringList actions = buttonActions();
    for (int n = 1; n <= 8; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        QGroupBox* frame = n <= 4 ? gameport : gameportEx;
        QGridLayout* grid = n <= 4 ? g : gx;
        // Button 3 lands in row 2 of its frame, button 5 in row 1 and button 8 in row 4. The extra
        // row for buttons 5 to 8 leaves row 0 of that frame free for the joyEnableEx box.
        const int row = (n - 1) % 4 + (n > 4 ? 1 : 0);
        bAction[i] = make<QComboBox>(frame, "bAction");
        // The arrays count from 0, but the "index" property and the lamp methods count buttons
        // from 1.
        bAction[i]->setProperty("index", n);
        bAction[i]->addItems(actions);
        joyLED[i] = make<QLabel>(frame, "joyLED");
        joyLED[i]->setProperty("index", n);
        joyLED[i]->setFixedSize(15, 11);
        // A label does not paint its background by default; without this the palette colour set by
        // setJoyLED would not show.
        joyLED[i]->setAutoFillBackground(true);
        grid->addWidget(new QLabel(QStringLiteral("Button %1:").arg(n), frame), row, 0);
        grid->addWidget(bAction[i], row, 1);
        grid->addWidget(joyLED[i], row, 2);
        setJoyLED(n, kLampIdle);
    }
    // The brackets that join the two buttons of one axis.
    for (int pair = 0; pair < 2; ++pair) {
        auto* bracket = new QFrame(gameportEx);
        bracket->setFrameShape(QFrame::VLine);
        // Pair 0 spans rows 1 and 2, buttons 5 and 6; pair 1 spans rows 3 and 4, buttons 7 and 8.
        gx->addWidget(bracket, 1 + pair * 2, 3, 2, 1);
    }
    debounceTime = make<QLineEdit>(gameport, "debounceTime");
    debounceTime->setMaxLength(3);
    debounceTime->setFixedWidth(40);
    debounceTime->setText(QStringLiteral("200"));
    g->addWidget(new QLabel(QStringLiteral("Debounce Time (GO, SEND) ms:"), gameport), 4, 0);
    g->addWidget(debounceTime, 4, 1, Qt::AlignLeft);
    joyEnableEx = make<QCheckBox>(gameportEx, "joyEnableEx", QStringLiteral("Enable Extended Button Support"));
    gx->addWidget(joyEnableEx, 0, 0, 1, 3);
    calibrate = make<QPushButton>(gameportEx, "calibrate", QStringLiteral("Calibrate"));
    gx->addWidget(new QLabel(QStringLiteral("To set, hold button 5 and press Calibrate:"), gameportEx), 5, 0, 1, 2);
    gx->addWidget(calibrate, 5, 2);
    frames->addWidget(gameport);
    frames->addWidget(gameportEx);
    outer->addLayout(frames);
    auto* warning = new QLabel(QStringLiteral("IF NO CONTROLLERS ARE CONNECTED TO THIS MACHINE THESE OPTIONS SHOULD BE "
                                              "LEFT DISABLED TO PREVENT AUDIO STUTTER!!"),
                               tab);
    warning->setWordWrap(true);
    warning->setAlignment(Qt::AlignCenter);
    warning->setStyleSheet(QStringLiteral("color: #ff0000;"));
    outer->addWidget(warning);
    outer->addStretch();
    SSTab1->addTab(tab, QStringLiteral("Remote"));

    // The clicked signal answers the operator but not setChecked, so fillRemoteTab has to call
    // these two handlers itself.
    connect(joyEnable, &QCheckBox::clicked, this, [this] { joyEnable_Click(); });
    connect(joyEnableEx, &QCheckBox::clicked, this, [this] { joyEnableEx_Click(); });
    connect(debounceTime, &QLineEdit::textChanged, this, [this] { debounceTime_Check(); });
    connect(debounceTime, &QLineEdit::editingFinished, this, [this] { debounceTime_Check(); });
    connect(calibrate, &QPushButton::clicked, this, [] { attempt([] { win<IButtonBox>().calibrateEx(); }); });
}

// Needs form_ loaded, so Form_Load calls it after loadForm. An action position outside the list
// leaves its box without a selection.
void Settings::fillRemoteTab() {
    const Form& f = form_;
    for (std::size_t i = 0; i < 8; ++i)
        bAction[i]->setCurrentIndex(f.bAction[i] >= 0 && f.bAction[i] < bAction[i]->count() ? f.bAction[i] : -1);
    // A box that becomes ticked runs its handler, as the operator's tick would.
    joyEnable->setChecked(f.joyEnable);
    if (f.joyEnable) joyEnable_Click();
    // Comes after joyEnable because joyEnableEx_Click looks at that box before it turns the lamps
    // of buttons 5 to 8 to idle.
    joyEnableEx->setChecked(f.joyEnableEx);
    if (f.joyEnableEx) joyEnableEx_Click();
    // Needed above all when joyEnable is off: its handler has not run then, and the lamps would
    // keep the idle green that buildRemoteTab gave them.
    if (joyEnable->isChecked()) {
        resetJoyLEDs();
        if (settings().joyControlEx) enableExtLEDs();
    } else {
        disableJoyLEDs();
    }
    debounceTime->setText(f.debounceTime);
    attempt([this] {
        // The callback captures this dialog, so it must not be called once the dialog is gone.
        win<IButtonBox>().setLampTest([this](int button, bool lit) {
            if (lit) gameLEDON(button);
            else gameLEDOFF(button);
        });
    });
}

// The Remote controls do not write into form_ as they change, unlike those of the MIDI tab.
// OK_Click must call this before applyOk, or the edits would be lost.
void Settings::storeRemoteTab() {
    form_.joyEnable = joyEnable->isChecked();
    form_.joyEnableEx = joyEnableEx->isChecked();
    for (std::size_t i = 0; i < 8; ++i) form_.bAction[i] = bAction[i]->currentIndex();
    form_.debounceTime = debounceTime->text();
}

void Settings::joyEnable_Click() {
    if (joyEnable->isChecked()) {
        resetJoyLEDs();
        if (joyEnableEx->isChecked()) enableExtLEDs();
        attempt([] { win<IButtonBox>().joyEnable(); });
    } else {
        disableJoyLEDs();
        attempt([] { win<IButtonBox>().joyDisable(); });
    }
}

// Writes joyControlEx into the settings at once. The lamps of buttons 5 to 8 turn idle just when
// joyEnable is ticked too; otherwise they stay dark red.
void Settings::joyEnableEx_Click() {
    if (joyEnableEx->isChecked()) {
        if (joyEnable->isChecked()) enableExtLEDs();
        settings().joyControlEx = true;
    } else {
        disableExtLEDs();
        settings().joyControlEx = false;
    }
}

// setText emits textChanged, which runs this method again. The comparison ends that: typing "0" or
// emptying the box gives "200", and "200" passes the rule unchanged on the second pass.
void Settings::debounceTime_Check() {
    const QString checked = checkedDebounce(debounceTime->text());
    if (checked != debounceTime->text()) debounceTime->setText(checked);
}

void Settings::setJoyLED(int button, const QColor& colour) {
    // Button numbers also arrive from the button box's lamp test; one outside 1 to 8 is ignored
    // instead of indexing past the array.
    if (button < 1 || button > 8) return;
    QLabel* lamp = joyLED[static_cast<std::size_t>(button - 1)];
    QPalette p = lamp->palette();
    p.setColor(QPalette::Window, colour);
    lamp->setPalette(p);
}

// Unlike setJoyLED this has no range check: the caller must pass 1 to 8.
QColor Settings::lampColour(int button) const {
    return joyLED[static_cast<std::size_t>(button - 1)]->palette().color(QPalette::Window);
}

void Settings::gameLEDON(int button) { setJoyLED(button, kLampLit); }
// Off means released here, so the lamp returns to idle green and not to the dark red of a disabled
// button.
void Settings::gameLEDOFF(int button) { setJoyLED(button, kLampIdle); }

// The lamps for an enabled button box: 1 to 4 idle, 5 to 8 idle or dark red according to the
// joyEnableEx tick.
void Settings::resetJoyLEDs() {
    for (int n = 1; n <= 4; ++n) setJoyLED(n, kLampIdle);
    if (joyEnableEx->isChecked()) enableExtLEDs();
    else disableExtLEDs();
}

void Settings::disableJoyLEDs() {
    for (int n = 1; n <= 8; ++n) setJoyLED(n, kLampOff);
}

void Settings::enableExtLEDs() {
    for (int n = 5; n <= 8; ++n) setJoyLED(n, kLampIdle);
}

void Settings::disableExtLEDs() {
    for (int n = 5; n <= 8; ++n) setJoyLED(n, kLampOff);
}

}  // namespace zel
