// The Network tab: the machine's role in the master/slave network, applied
// the moment an option is selected, the port, the slave's filters and the
// link's status, refreshed twice a second.
#include "settings/settingsview.h"

#include "api/inetwork.h"
#include "core/attempt.h"
#include "core/commandtable.h"
#include "core/settings.h"
#include "core/win.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace zel {

namespace {

// The leading number of a typed text; 0 when it has none.
double leadingNumber(const QString& text) {
    // Only the front of the text counts: "680abc" gives 680, " 12.5x" gives 12.5, and "1e3" gives
    // 1 because the pattern knows no exponent. The static object is built once, at the first call.
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)"));
    const auto m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

}  // namespace

// The constructor calls this before any settings are loaded, so the texts and ticks set here are
// placeholders until fillNetworkTab runs. No option is selected here, which means that building
// the tab starts no network role. The three options share one parent, so Qt unticks the others
// when one is selected.
void Settings::buildNetworkTab() {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    nonetwork = settingsdlg::make<QRadioButton>(tab, "nonetwork",
                                      QStringLiteral("No networking - Disables all Zel LAN networking on this machine"));
    master = settingsdlg::make<QRadioButton>(tab, "master", QStringLiteral("Master - Set this machine as a Zel Master device"));
    slave = settingsdlg::make<QRadioButton>(tab, "slave", QStringLiteral("Slave - Allow this machine to track a network master"));
    layout->addWidget(nonetwork);
    layout->addWidget(master);
    layout->addWidget(slave);
    auto* portRow = new QHBoxLayout;
    lblallowin = settingsdlg::make<QLabel>(tab, "lblallowin", QStringLiteral("Transmit/Receive Zel Network Data on Port:"));
    networkPort = new QLineEdit(QStringLiteral("680"), tab);
    networkPort->setObjectName(QStringLiteral("networkPort"));
    networkPort->setAlignment(Qt::AlignCenter);
    networkPort->setMaximumWidth(80);
    // The dialog's eventFilter sees the box lose the focus through this and calls
    // networkPort_LostFocus; without it the 0 to 9999 rule would not run.
    networkPort->installEventFilter(this);
    portRow->addWidget(lblallowin);
    portRow->addWidget(networkPort);
    portRow->addStretch(1);
    layout->addLayout(portRow);
    filter = new QGroupBox(QStringLiteral("Filter"), tab);
    filter->setObjectName(QStringLiteral("filter"));
    auto* fl = new QGridLayout(filter);
    Lblallow = settingsdlg::make<QLabel>(filter, "Lblallow", QStringLiteral("Allow Incoming messages of type:"));
    filtercue = settingsdlg::make<QCheckBox>(filter, "filtercue", QStringLiteral("Cuelist Position"));
    filtermessage = settingsdlg::make<QCheckBox>(filter, "filtermessage", QStringLiteral("Messaging Text"));
    filtercall = settingsdlg::make<QCheckBox>(filter, "filtercall", QStringLiteral("Call Alerts"));
    filterwave = settingsdlg::make<QCheckBox>(filter, "filterwave", QStringLiteral("Wave Progress"));
    filterupdate = settingsdlg::make<QCheckBox>(filter, "filterupdate", QStringLiteral("Network File Update"));
    fl->addWidget(Lblallow, 0, 0, 1, 2);
    fl->addWidget(filtercue, 1, 0);
    fl->addWidget(filtermessage, 1, 1);
    fl->addWidget(filtercall, 2, 0);
    fl->addWidget(filterwave, 2, 1);
    fl->addWidget(filterupdate, 3, 0);
    for (QCheckBox* b : {filtercue, filtermessage, filtercall, filterwave, filterupdate}) b->setChecked(true);
    layout->addWidget(filter);
    connected = settingsdlg::make<QLabel>(tab, "connected", QStringLiteral("Connected to: --Not Connected--"));
    connectedto = new QComboBox(tab);
    connectedto->setObjectName(QStringLiteral("connectedto"));
    connectedto->setEditable(false);
    layout->addWidget(connected);
    layout->addWidget(connectedto);
    layout->addStretch(1);
    SSTab1->addTab(tab, QStringLiteral("Network"));
    // Created stopped. fillNetworkTab starts it once a role has been applied, and onUnload stops
    // it.
    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    // Changing the role toggles two buttons, the one going on and the one going off. The test on
    // the new state lets just the newly selected role run its handler.
    connect(master, &QRadioButton::toggled, this, [this](bool on) {
        if (on) master_Click();
    });
    connect(slave, &QRadioButton::toggled, this, [this](bool on) {
        if (on) slave_Click();
    });
    connect(nonetwork, &QRadioButton::toggled, this, [this](bool on) {
        if (on) nonetwork_Click();
    });
}

// Runs in Form_Load and takes its values straight from the settings, not from form_. For the role,
// the master flag wins over nonet, and slave is what remains when neither is set.
void Settings::fillNetworkTab() {
    const RegistrySettings& s = settings();
    networkPort->setText(QString::number(s.netport));
    filtercue->setChecked(s.netfiltercue);
    filtermessage->setChecked(s.netfiltermessage);
    filtercall->setChecked(s.netfiltercall);
    filterwave->setChecked(s.netfilterwave);
    filterupdate->setChecked(s.netfilterupdate);
    // Selecting the option applies the role afresh, as the operator's choice would.
    QRadioButton* role = s.netmaster ? master : s.nonet ? nonetwork : slave;
    // setChecked on a button that is already checked emits no toggled signal, so the handler has
    // to be called directly. In the other branch the signal connected in buildNetworkTab runs it.
    // Either way the role is applied once.
    if (role->isChecked()) {
        if (role == master) master_Click();
        else if (role == slave) slave_Click();
        else nonetwork_Click();
    } else {
        role->setChecked(true);
    }
    // Timer1_Timer refreshes the status label but not this list of machines, so it is filled here.
    updateconnections();
    Timer1->start();
}

// OK_Click calls this just before applyOk, which needs the values in form_. The port travels as
// text and is not converted here. Of the three options just the master tick is copied, so slave
// and no network both give false.
void Settings::readNetworkTab() {
    form_.networkPort = networkPort->text();
    form_.netmaster = master->isChecked();
    form_.filterCue = filtercue->isChecked();
    form_.filterMessage = filtermessage->isChecked();
    form_.filterCall = filtercall->isChecked();
    form_.filterWave = filterwave->isChecked();
    form_.filterUpdate = filterupdate->isChecked();
}

// A master works with the port but not with the incoming filters, so those are greyed out and the
// list of connected machines is shown.
void Settings::master_Click() {
    for (QWidget* w : std::initializer_list<QWidget*>{filter, filtercue, filtermessage, filtercall, filterwave,
                                                      filterupdate, Lblallow})
        w->setEnabled(false);
    networkPort->setEnabled(true);
    lblallowin->setEnabled(true);
    connectedto->setVisible(true);
    attempt([] { win<Inetwork>().enableMaster(); });
    // Notes the port in force when the role was switched on. applyNetworkPort compares against it
    // after OK to decide whether the role has to be started again.
    appliedPort_ = settings().netport;
    attempt([] { win<Inetwork>().setMessagingAvailable(true); });
}

// The mirror image of master_Click: port and filters are open to editing, and the list of
// connected machines is hidden.
void Settings::slave_Click() {
    for (QWidget* w : std::initializer_list<QWidget*>{lblallowin, filter, filtercue, filtermessage, filtercall,
                                                      filterwave, Lblallow, filterupdate, networkPort})
        w->setEnabled(true);
    connectedto->setVisible(false);
    attempt([] {
        Inetwork& n = win<Inetwork>();
        // A slave already linked to its master keeps its link.
        if (!(n.slaveState() == NetLinkState::connected && n.netConnected() == 1)) n.enableSlave();
    });
    appliedPort_ = settings().netport;
    attempt([] { win<Inetwork>().setMessagingAvailable(true); });
}

// Leaves appliedPort_ alone, since no role is started on a port here. The label is set at once so
// that it does not show the former role until the next timer tick.
void Settings::nonetwork_Click() {
    for (QWidget* w : std::initializer_list<QWidget*>{lblallowin, filter, filtercue, filtermessage, filtercall,
                                                      filterwave, Lblallow, filterupdate, networkPort})
        w->setEnabled(false);
    connectedto->setVisible(false);
    connected->setText(QStringLiteral("No Zel Network configured"));
    attempt([] { win<Inetwork>().disableNetwork(); });
    attempt([] { win<Inetwork>().setMessagingAvailable(false); });
}

// OK_Click calls this after applyOk has returned Closed, when the settings hold the port to use.
// If the role was applied on 680 and netport is now 700, the role is enabled again; with 680
// unchanged the function returns at once and a running link is not disturbed. With no networking
// selected, a new port starts nothing.
void Settings::applyNetworkPort() {
    if (settings().netport == appliedPort_) return;
    if (master->isChecked()) attempt([] { win<Inetwork>().enableMaster(); });
    // A slave searches on the new port; its link to the old one stays until
    // a master answers there.
    else if (slave->isChecked()) attempt([] { win<Inetwork>().enableSlave(); });
    else return;
    appliedPort_ = settings().netport;
}

// Called by eventFilter when the port box loses the focus. "abc" and "-5" become "0" and "12000"
// becomes "9999". A text whose leading number lies between stays as typed, even "680x", so the box
// can still hold something that is not a clean number when OK reads it.
void Settings::networkPort_LostFocus() {
    // Only the box follows the rule here: the port is stored by OK, so that
    // Cancel leaves it as it was.
    const double value = leadingNumber(networkPort->text());
    if (value <= 0) networkPort->setText(QStringLiteral("0"));
    if (value > 9999) networkPort->setText(QStringLiteral("9999"));
}

// Follows the option buttons, not the stored settings, so the label matches the role selected at
// the moment. The returns leave just the lambda given to attempt.
void Settings::Timer1_Timer() {
    attempt([&] {
        if (nonetwork->isChecked()) {
            connected->setText(QStringLiteral("No Zel Network Configured"));
            return;
        }
        Inetwork& n = win<Inetwork>();
        if (slave->isChecked()) {
            switch (n.slaveState()) {
            case NetLinkState::closed: connected->setText(QStringLiteral("Current Status: -- Not Connected --")); break;
            case NetLinkState::connecting: connected->setText(QStringLiteral("Current Status: Connecting...")); break;
            case NetLinkState::connected:
                // While the link state says connected but netConnected() is still 0, the label
                // keeps its previous text for this tick.
                if (n.netConnected() != 0)
                    connected->setText(QStringLiteral("Current Status: -- Connected to ") + n.slaveRemoteAddress() +
                                       QStringLiteral(" --"));
                break;
            }
            return;
        }
        // A slave shows the address of the far end; a master shows its own local address.
        if (master->isChecked()) connected->setText(QStringLiteral("Current Local IP: ") + n.masterLocalAddress());
    });
}

// Rebuilds the list from scratch, whatever the role; the role handlers decide whether the box is
// visible. With no machines the box is empty and selecting index 0 leaves it without a selection.
void Settings::updateconnections() {
    attempt([&] {
        connectedto->clear();
        connectedto->addItems(win<Inetwork>().connectedMachines());
        connectedto->setCurrentIndex(0);
        update();
    });
}

}  // namespace zel
