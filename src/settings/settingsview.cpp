/*
 * Builds the tabbed settings dialog and carries values between its controls and form_. The
 * constructor creates the widgets and connections; the first showing runs Form_Load, which gets
 * form_ from loadForm and fills the controls. After that the MIDI, General and Audio controls
 * write changes into form_ or act at once, while the Network and Remote tabs are read into it when
 * OK is pressed. OK_Click hands form_ to applyOk and closes the dialog on a Closed result; Cancel
 * and a window close end the modal state without applying form_.
 */
#include "settings/settingsview.h"

#include "api/iclist.h"
#include "api/itonegenerator.h"
#include "audio/engine/zeldsound.h"
#include "core/fittext.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/showtextnotice.h"
#include "core/toolwindow.h"
#include "core/windowregistry.h"
#include "core/win.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zel {

using namespace settingsdlg;

namespace {

// Blue marks the virtual programming port in both device lists; physical devices are black.
const QColor kBlue(0, 0, 255);
const QColor kBlack(0, 0, 0);

// A position the list does not have becomes -1, which leaves the box without a selection: position
// 5 in a list of three entries shows a blank box.
void setPosition(QComboBox* box, int position) {
    box->setCurrentIndex(position >= 0 && position < box->count() ? position : -1);
}

}  // namespace

Settings::Settings() : ToolWindow(WindowId::Settings) {
    setWindowTitle(QStringLiteral("Zel Settings"));
    // No close box: only OK and Cancel close the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* outer = new QVBoxLayout(this);
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    outer->addWidget(SSTab1);
    // Each of these methods adds its page to SSTab1, so the tab widget must exist first and the
    // order of the calls is the order of the tabs.
    buildMidiTab();
    buildGeneralTab();
    buildAudioTab();
    buildNetworkTab();
    buildSerialTab();
    buildRemoteTab();
    auto* bottom = new QHBoxLayout;
    status = make<QLabel>(this, "status");
    OK = make<QPushButton>(this, "OK", QStringLiteral("OK"));
    cancel = make<QPushButton>(this, "cancel", QStringLiteral("Cancel"));
    bottom->addWidget(status, 1);
    bottom->addWidget(OK);
    bottom->addWidget(cancel);
    outer->addLayout(bottom);
    connect(OK, &QPushButton::clicked, this, [this] { OK_Click(); });
    connect(cancel, &QPushButton::clicked, this, [this] { cancel_Click(); });
    setMinimumSize(488, 359);
}

Settings::~Settings() = default;

// Creates the controls without their list entries, which fillControls adds when the dialog loads.
// The connections at the end keep form_ in step with the controls, so OK has nothing to collect
// from this tab.
void Settings::buildMidiTab() {
    auto* tab = new QWidget;
    auto* layout = new QGridLayout(tab);
    auto* ports = new QGroupBox(QStringLiteral("MIDI Ports"), tab);
    auto* pl = new QGridLayout(ports);
    portaCombo = make<QComboBox>(ports, "portaCombo");
    portbCombo = make<QComboBox>(ports, "portbCombo");
    midiinCombo = make<QComboBox>(ports, "midiinCombo");
    listencombo = make<QComboBox>(ports, "listencombo");
    // Device names are only known once the dialog is filled, and change
    // between openings: the boxes follow their longest name.
    for (QComboBox* box : {portaCombo, portbCombo, midiinCombo}) box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    pl->addWidget(new QLabel(QStringLiteral("Out Port A:")), 0, 0);
    pl->addWidget(portaCombo, 0, 1);
    pl->addWidget(new QLabel(QStringLiteral("Out Port B:")), 1, 0);
    pl->addWidget(portbCombo, 1, 1);
    pl->addWidget(new QLabel(QStringLiteral("Input Port:")), 2, 0);
    pl->addWidget(midiinCombo, 2, 1);
    pl->addWidget(new QLabel(QStringLiteral("Respond to incoming MIDI on channel:")), 3, 0);
    pl->addWidget(listencombo, 3, 1);
    layout->addWidget(ports, 0, 0);

    auto* global = new QGroupBox(QStringLiteral("Global MIDI Options"), tab);
    auto* gl = new QVBoxLayout(global);
    mixerCC = make<QCheckBox>(global, "mixerCC", QStringLiteral("Include Bank CC for Mixer PC >128"));
    systemPC = make<QCheckBox>(global, "systemPC", QStringLiteral("System PC 0-127"));
    cuePC = make<QCheckBox>(global, "cuePC", QStringLiteral("Cues PC 0-127"));
    gl->addWidget(mixerCC);
    gl->addWidget(systemPC);
    gl->addWidget(cuePC);
    layout->addWidget(global, 0, 1);

    auto* thru = new QGroupBox(QStringLiteral("MIDI Thru (Port A)"), tab);
    auto* tl = new QHBoxLayout(thru);
    thruOff = make<QRadioButton>(thru, "thruOff", QStringLiteral("Off"));
    thruRecord = make<QRadioButton>(thru, "thruRecord", QStringLiteral("During Record"));
    thruAll = make<QRadioButton>(thru, "thruAll", QStringLiteral("Echo All"));
    // Done before the connections below exist, so it does not write to form_; the form's default
    // for thru is 0 as well.
    thruOff->setChecked(true);
    tl->addWidget(thruOff);
    tl->addWidget(thruRecord);
    tl->addWidget(thruAll);
    layout->addWidget(thru, 1, 0, 1, 2);

    auto* control = new QGroupBox(QStringLiteral("MIDI Control"), tab);
    auto* cl = new QGridLayout(control);
    cl->addWidget(new QLabel(QStringLiteral("Note On:")), 0, 1);
    cl->addWidget(new QLabel(QStringLiteral("PC:")), 0, 2);
    const char* rows[] = {"GO! Next:", "Stop:", "Back:", "Next Act:", "Triglist 1:", "Triglist 2:", "Triglist 3:",
                          "Triglist 4:"};
    for (int i = 0; i < 8; ++i) {
        // Two blocks of four, each with a label, a note box and a PC box side by side. For i = 5
        // the label is in row 2, column 3, and its boxes are in columns 4 and 5.
        const int col = i < 4 ? 0 : 3;
        const int row = 1 + i % 4;
        cl->addWidget(new QLabel(QString::fromLatin1(rows[i])), row, col);
        noteTrig[static_cast<std::size_t>(i)] = make<QComboBox>(control, "noteTrig");
        pcTrig[static_cast<std::size_t>(i)] = make<QComboBox>(control, "pcTrig");
        cl->addWidget(noteTrig[static_cast<std::size_t>(i)], row, col + 1);
        cl->addWidget(pcTrig[static_cast<std::size_t>(i)], row, col + 2);
    }
    layout->addWidget(control, 2, 0, 1, 2);
    SSTab1->addTab(tab, QStringLiteral("MIDI "));

    // The pointer to member lets one lambda serve four boxes. The signal also fires when a list is
    // cleared or refilled, so form_ receives passing values during fillControls, which puts the
    // loaded form back afterwards.
    auto bindList = [this](QComboBox* box, int Form::*field) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, field](int i) { form_.*field = i; });
    };
    bindList(portaCombo, &Form::portA);
    bindList(portbCombo, &Form::portB);
    bindList(midiinCombo, &Form::midiIn);
    bindList(listencombo, &Form::listen);
    for (std::size_t i = 0; i < 8; ++i) {
        connect(noteTrig[i], &QComboBox::currentIndexChanged, this, [this, i](int p) { form_.noteTrig[i] = p; });
        connect(pcTrig[i], &QComboBox::currentIndexChanged, this, [this, i](int p) { form_.pcTrig[i] = p; });
    }
    connect(mixerCC, &QCheckBox::toggled, this, [this](bool on) { form_.mixerCC = on; });
    connect(cuePC, &QCheckBox::toggled, this, [this](bool on) { form_.cuePC = on; });
    // The toggled signal answers setChecked too, so the PC lists are also relabelled when
    // fillControls ticks this box.
    connect(systemPC, &QCheckBox::toggled, this, [this](bool on) {
        form_.systemPC = on;
        systemPC_Click();
    });
    // Each choice toggles two buttons; the test lets the one going on write its number and ignores
    // the one going off.
    connect(thruOff, &QRadioButton::toggled, this, [this](bool on) { if (on) form_.thru = 0; });
    connect(thruRecord, &QRadioButton::toggled, this, [this](bool on) { if (on) form_.thru = 1; });
    connect(thruAll, &QRadioButton::toggled, this, [this](bool on) { if (on) form_.thru = 2; });
}

void Settings::buildGeneralTab() {
    auto* tab = new QWidget;
    auto* layout = new QGridLayout(tab);
    auto* media = new QGroupBox(QStringLiteral("Legacy Media Player"), tab);
    auto* ml = new QVBoxLayout(media);
    audsearch = make<QCheckBox>(media, "audsearch", QStringLiteral("Audible Search"));
    canplay = make<QCheckBox>(media, "canplay", QStringLiteral("Cancel Play on Next Cue"));
    forceplayer = make<QCheckBox>(media, "forceplayer", QStringLiteral("Force Player to surface on Cue"));
    ml->addWidget(audsearch);
    ml->addWidget(canplay);
    ml->addWidget(forceplayer);
    layout->addWidget(media, 0, 0);

    auto* start = new QGroupBox(QStringLiteral("Start Up"), tab);
    auto* sl = new QVBoxLayout(start);
    loadshow = make<QCheckBox>(start, "loadshow", QStringLiteral("Load Previous Show at Startup"));
    loadwork = make<QCheckBox>(start, "loadwork", QStringLiteral("Load Workspace with Show"));
    sl->addWidget(loadshow);
    sl->addWidget(loadwork);
    layout->addWidget(start, 1, 0);

    auto* look = new QGroupBox(QStringLiteral("Window Appearance"), tab);
    auto* ll = new QGridLayout(look);
    cuelistfont = make<QPushButton>(look, "cuelistfont", QStringLiteral("Cuelist Font..."));
    notesfont = make<QPushButton>(look, "notesfont", QStringLiteral("Notes Font..."));
    messagefont = make<QPushButton>(look, "messagefont", QStringLiteral("Message Font..."));
    clistBground = make<QPushButton>(look, "clistBground", QStringLiteral("Cuelist Back Colour..."));
    notesBground = make<QPushButton>(look, "notesBground", QStringLiteral("Notes Back Colour..."));
    gridcheck = make<QCheckBox>(look, "gridcheck", QStringLiteral("Show grid in cuelist"));
    shiftodrag = make<QCheckBox>(look, "shiftodrag", QStringLiteral("Hold SHIFT to drag"));
    showExpBold = make<QCheckBox>(look, "showExpBold", QStringLiteral("Show Bold Cue in Expanded View"));
    ll->addWidget(cuelistfont, 0, 0);
    ll->addWidget(notesfont, 1, 0);
    ll->addWidget(messagefont, 2, 0);
    ll->addWidget(clistBground, 0, 1);
    ll->addWidget(notesBground, 1, 1);
    ll->addWidget(gridcheck, 3, 0, 1, 2);
    ll->addWidget(shiftodrag, 4, 0, 1, 2);
    ll->addWidget(showExpBold, 5, 0, 1, 2);
    layout->addWidget(look, 0, 1, 2, 1);

    auto* options = new QGroupBox(QStringLiteral("General Options"), tab);
    auto* ol = new QVBoxLayout(options);
    cancelLink = make<QCheckBox>(options, "cancelLink", QStringLiteral("Manual Go Cancels Link"));
    fireNextCue = make<QCheckBox>(options, "fireNextCue", QStringLiteral("Manual Fire Next Cue when AutoLink active"));
    showNext = make<QCheckBox>(options, "showNext", QStringLiteral("Highlight Next Cue"));
    cancelAuto = make<QCheckBox>(options, "cancelAuto", QStringLiteral("Manual Go Cancels Autofollow"));
    smoothStop = make<QCheckBox>(options, "smoothStop", QStringLiteral("Use Smooth Audio Stop"));
    // Hidden and not added to the layout, but still filled and connected, so the loaded value
    // stays in form_ and reaches applyOk unchanged.
    smoothStop->setVisible(false);
    for (QCheckBox* b : {cancelLink, fireNextCue, showNext, cancelAuto}) ol->addWidget(b);
    layout->addWidget(options, 2, 0, 1, 2);
    fadeshowprog = make<QCheckBox>(tab, "fadeshowprog", QStringLiteral("Fade shows progress"));
    layout->addWidget(fadeshowprog, 3, 0);
    SSTab1->addTab(tab, QStringLiteral("General"));

    // These boxes act through optionClicked the moment they are clicked and are not written into
    // form_. The clicked signal does not answer setChecked, which is why fillControls calls
    // click() on them.
    const std::pair<QCheckBox*, Option> now[] = {{audsearch, Option::audsearch},     {canplay, Option::canplay},
                                                 {forceplayer, Option::forceplayer}, {loadshow, Option::loadshow},
                                                 {loadwork, Option::loadwork},       {gridcheck, Option::gridcheck}};
    // Box and option are captured by value because the array is gone when this method returns,
    // long before the first click.
    for (const auto& [box, option] : now)
        connect(box, &QCheckBox::clicked, this, [box = box, option = option] { optionClicked(option, box->isChecked()); });
    // These boxes just write into form_ and take effect with OK. The toggled signal also answers
    // setChecked.
    const std::pair<QCheckBox*, bool Form::*> onOk[] = {
        {shiftodrag, &Form::shiftodrag}, {showExpBold, &Form::showExpBold}, {cancelLink, &Form::cancelLink},
        {fireNextCue, &Form::fireNextCue}, {showNext, &Form::showNext},    {cancelAuto, &Form::cancelAuto},
        {smoothStop, &Form::smoothStop},   {fadeshowprog, &Form::fadeshowprog}};
    for (const auto& [box, field] : onOk)
        connect(box, &QCheckBox::toggled, this, [this, field = field](bool on) { form_.*field = on; });
    connect(cuelistfont, &QPushButton::clicked, this, [] { chooseFont(FontTarget::cuelist); });
    connect(notesfont, &QPushButton::clicked, this, [] { chooseFont(FontTarget::notes); });
    connect(messagefont, &QPushButton::clicked, this, [] { chooseFont(FontTarget::message); });
    connect(clistBground, &QPushButton::clicked, this, [] { chooseColour(ColourTarget::cuelist); });
    connect(notesBground, &QPushButton::clicked, this, [] { chooseColour(ColourTarget::notes); });
}

void Settings::buildAudioTab() {
    auto* tab = new QWidget;
    auto* layout = new QGridLayout(tab);
    layout->addWidget(new QLabel(QStringLiteral("The following Audio devices are available:")), 0, 0, 1, 4);
    dsavail = make<QTreeWidget>(tab, "dsavail");
    dsavail->setRootIsDecorated(false);
    dsavail->setHeaderLabels({QString(), QStringLiteral("Device"), QStringLiteral("winEnum"), QStringLiteral("GUID")});
    // The hidden columns carry the device's winEnum and GUID along with the row without showing
    // them.
    dsavail->setColumnHidden(2, true);
    dsavail->setColumnHidden(3, true);
    layout->addWidget(dsavail, 1, 0, 1, 4);
    addDevice = make<QPushButton>(tab, "addDevice", QStringLiteral("Add"));
    remDevice = make<QPushButton>(tab, "remDevice", QStringLiteral("Remove"));
    moveUp = make<QPushButton>(tab, "moveUp", QStringLiteral("UP"));
    moveDown = make<QPushButton>(tab, "moveDown", QStringLiteral("DOWN"));
    layout->addWidget(addDevice, 2, 0);
    layout->addWidget(remDevice, 2, 1);
    layout->addWidget(moveUp, 2, 2);
    layout->addWidget(moveDown, 2, 3);
    layout->addWidget(new QLabel(QStringLiteral("The following devices are in use:")), 3, 0, 1, 4);
    dsinuse = make<QTreeWidget>(tab, "dsinuse");
    dsinuse->setRootIsDecorated(false);
    dsinuse->setHeaderLabels({QString(), QStringLiteral("Device"), QStringLiteral("Description"),
                              QStringLiteral("winIndex"), QStringLiteral("GUID")});
    dsinuse->setColumnHidden(3, true);
    dsinuse->setColumnHidden(4, true);
    // A tree's mouse events go to its viewport, not to the tree itself, so the filter has to sit
    // there for eventFilter to see the button release.
    dsinuse->viewport()->installEventFilter(this);
    layout->addWidget(dsinuse, 4, 0, 1, 4);
    // A child of the viewport, so the cell positions that dsinuse_MouseUp gets from the header and
    // the item can be used directly as its geometry.
    editlist = make<QLineEdit>(dsinuse->viewport(), "editlist");
    editlist->setMaxLength(kBussNameLength);
    ShowTextNotice::watch(editlist);
    editlist->hide();
    editlist->installEventFilter(this);
    auto* options = new QHBoxLayout;
    softwareSync = make<QCheckBox>(tab, "softwareSync", QStringLiteral("Use Software Sync Buffer"));
    optimize = make<QComboBox>(tab, "optimize");
    defaultLevel = make<QComboBox>(tab, "defaultLevel");
    options->addWidget(softwareSync);
    options->addWidget(new QLabel(QStringLiteral("Optimize:")));
    options->addWidget(optimize);
    options->addWidget(new QLabel(QStringLiteral("Hz")));
    options->addWidget(new QLabel(QStringLiteral("Default Player Level:")));
    options->addWidget(defaultLevel);
    layout->addLayout(options, 5, 0, 1, 4);
    SSTab1->addTab(tab, QStringLiteral("Audio"));

    connect(addDevice, &QPushButton::clicked, this, [this] { addDevice_Click(); });
    connect(dsavail, &QTreeWidget::itemDoubleClicked, this, [this] { addDevice_Click(); });
    connect(remDevice, &QPushButton::clicked, this, [this] { remDevice_Click(); });
    connect(moveUp, &QPushButton::clicked, this, [this] { move_Click(-1); });
    connect(moveDown, &QPushButton::clicked, this, [this] { move_Click(1); });
    connect(softwareSync, &QCheckBox::toggled, this, [this](bool on) { form_.softwareSync = on; });
    connect(optimize, &QComboBox::currentIndexChanged, this, [this](int p) { form_.optimize = p; });
    connect(defaultLevel, &QComboBox::currentIndexChanged, this, [this](int p) { form_.defaultLevel = p; });
}

// The load waits for the first showing, so a dialog that is created but never shown loads nothing.
// A later showing finds loaded_ set and keeps the edits in form_.
void Settings::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    if (!loaded_) Form_Load();
}

void Settings::Form_Load() {
    if (loaded_) return;
    // Set before the work starts, so that a show event arriving during the load does not begin a
    // second one.
    loaded_ = true;
    declarations::attachTitleBar();
    form_ = loadForm();
    // However the dialog goes, the modal flag and the lamp test end with it.
    holdModal([] {
        // Cancel and onUnload can also unload the form; the test keeps it from being unloaded
        // twice.
        if (settingsOpen()) unloadForm();
    });
    // The fill methods need form_ from loadForm above. fillNetworkTab also applies the stored
    // network role, so opening the dialog already acts on the network.
    fillControls();
    fillNetworkTab();
    fillRemoteTab();
    centreOnMainWindow(*this);
}

// Works in two passes from a copy of the form: first the lists, then the positions and ticks that
// refer to them. A position set before its list exists would be turned into no selection by
// setPosition.
void Settings::fillControls() {
    const Form f = form_;  // the handlers below write into form_ as they go
    const auto fill = [](QComboBox* box, const QStringList& items) {
        box->clear();
        box->addItems(items);
    };
    fill(portaCombo, f.outA);
    fill(portbCombo, f.outB);
    fill(midiinCombo, f.in);
    fill(listencombo, listenChannels());
    for (std::size_t i = 0; i < 8; ++i) {
        fill(noteTrig[i], noteTriggerLabels());
        // The labels already follow the stored systemPC value, so they are right even when that
        // box stays unticked and its handler does not run.
        fill(pcTrig[i], pcTriggerLabels(f.systemPC));
    }
    fill(optimize, optimizeRates());
    fill(defaultLevel, defaultLevels());
    dsavail->clear();
    for (const AvailRow& a : f.avail) {
        auto* item = new QTreeWidgetItem(QStringList{a.label, a.device, a.winEnum, a.guid});
        item->setForeground(1, a.isVirtual() ? kBlue : kBlack);
        dsavail->addTopLevelItem(item);
    }
    fitColumnTexts(dsavail);
    // Filling the boxes has sent -1 and 0 into the positions in form_. This puts the loaded values
    // back before redrawInUse reads form_.inUse.
    form_ = f;
    redrawInUse();
    // The three visible columns share 93 percent of the width: a viewport of 400 gives 28, 244 and
    // 100 pixels, with fractions cut off.
    const int w = dsinuse->viewport()->width();
    dsinuse->setColumnWidth(0, static_cast<int>(w * 0.07));
    dsinuse->setColumnWidth(1, static_cast<int>(w * 0.61));
    dsinuse->setColumnWidth(2, static_cast<int>(w * 0.25));
    fitColumnTexts(dsinuse);

    // The values go in; the boxes that act at once run their handlers as the
    // operator's click would (a box that goes on stores its value again).
    setPosition(portaCombo, f.portA);
    setPosition(portbCombo, f.portB);
    setPosition(midiinCombo, f.midiIn);
    setPosition(listencombo, f.listen);
    const std::pair<QCheckBox*, bool> now[] = {{audsearch, f.audsearch}, {canplay, f.canplay},
                                               {loadshow, f.loadshow},   {loadwork, f.loadwork},
                                               {forceplayer, f.forceplayer}, {gridcheck, f.gridcheck}};
    // click() flips the box, so this counts on the boxes still being unticked, as they were built.
    // A box whose value is off needs no step.
    for (const auto& [box, on] : now)
        if (on) box->click();
    shiftodrag->setChecked(f.shiftodrag);
    fadeshowprog->setChecked(f.fadeshowprog);
    for (std::size_t i = 0; i < 8; ++i) {
        setPosition(noteTrig[i], f.noteTrig[i]);
        setPosition(pcTrig[i], f.pcTrig[i]);
    }
    cancelLink->setChecked(f.cancelLink);
    fireNextCue->setChecked(f.fireNextCue);
    showNext->setChecked(f.showNext);
    showExpBold->setChecked(f.showExpBold);
    cancelAuto->setChecked(f.cancelAuto);
    smoothStop->setChecked(f.smoothStop);
    mixerCC->setChecked(f.mixerCC);
    setPosition(defaultLevel, f.defaultLevel);
    (f.thru == 1 ? thruRecord : f.thru == 2 ? thruAll : thruOff)->setChecked(true);
    softwareSync->setChecked(f.softwareSync);
    setPosition(optimize, f.optimize);
    cuePC->setChecked(f.cuePC);
    // Comes after the trigger positions are set: a tick here runs systemPC_Click, which replaces
    // the PC labels but keeps each position.
    systemPC->setChecked(f.systemPC);
    form_.debounceTime = f.debounceTime;
    fillSerialLists();
    showSerialSettings();
}

// Changes how the programs are labelled, not which ones are chosen. Position 0 is the empty entry,
// so position 5 reads "4" when counting from 0 and "5" when counting from 1, and stands for the
// same program.
void Settings::systemPC_Click() {
    const QStringList labels = pcTriggerLabels(systemPC->isChecked());
    for (QComboBox* box : pcTrig) {
        const int keep = box->currentIndex();
        // Without the blocker, clearing and refilling would write -1 and then 0 into form_.pcTrig.
        // The position ends where it began, so form_ needs no update.
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(labels);
        box->setCurrentIndex(keep);
    }
}

// Rebuilds the tree from form_.inUse in the same order, so row n of the tree is entry n of the
// vector. The methods that take a row from the tree and use it as an index depend on this. A
// select outside the rows leaves nothing selected.
void Settings::redrawInUse(int select) {
    dsinuse->clear();
    for (const BussRow& r : form_.inUse) {
        auto* item = new QTreeWidgetItem(QStringList{r.label, r.device, r.description, r.winIndex, r.guid});
        item->setForeground(1, r.isVirtual() ? kBlue : kBlack);
        dsinuse->addTopLevelItem(item);
    }
    fitColumnTexts(dsinuse);
    if (select >= 0 && select < dsinuse->topLevelItemCount()) {
        dsinuse->setCurrentItem(dsinuse->topLevelItem(select));
    } else {
        dsinuse->setCurrentItem(nullptr);
        dsinuse->clearSelection();
    }
}

// A tree can have a current item that is not selected; that counts as no choice and gives -1, as
// does an empty tree.
int Settings::selectedInUse() const {
    QTreeWidgetItem* item = dsinuse->currentItem();
    return item && item->isSelected() ? dsinuse->indexOfTopLevelItem(item) : -1;
}

void Settings::addDevice_Click() {
    QTreeWidgetItem* item = dsavail->currentItem();
    if (!item || !item->isSelected()) return;
    // The tree was filled in the order of form_.avail, so the item's index is also the index
    // there. The namespace must be written out because the button member addDevice hides the
    // function of that name.
    if (settingsdlg::addDevice(form_.inUse, form_.avail, dsavail->indexOfTopLevelItem(item))) redrawInUse();
}

// The row may be -1 when nothing is selected; removeDevice receives it as it is. The question is
// passed as a callback, so the rule about when to ask stays in removeDevice and the message box
// stays here.
void Settings::remDevice_Click() {
    const int row = selectedInUse();
    const bool removed = removeDevice(form_.inUse, row, [] {
        return declarations::msgBox(QStringLiteral("This will disable all audio. Are you sure?"), MsgIcon::Question,
                                    MsgButtons::YesNo, QStringLiteral("Zel Settings")) == MsgAnswer::Yes;
    });
    if (removed) redrawInUse();
}

void Settings::move_Click(int direction) {
    const int row = selectedInUse();
    // With two or more rows a move needs a selected one. With fewer there is no neighbour to swap
    // with, and moveDevice hands the row back unchanged.
    if (form_.inUse.size() >= 2 && row < 0) return;
    const int to = moveDevice(form_.inUse, row, direction);
    // The moved row is selected at its new place, so pressing UP again moves the same buss on:
    // from row 2 to 1, then to 0.
    if (to != row) redrawInUse(to);
    dsinuse->setFocus();
}

// Opens the name editor over the description cell of the selected row. x counts in the viewport's
// coordinates, and a click outside the description column, or exactly on its borders, opens
// nothing.
void Settings::dsinuse_MouseUp(int x) {
    const int row = selectedInUse();
    if (row < 0) return;
    QHeaderView* header = dsinuse->header();
    const int left = header->sectionViewportPosition(2);
    const int right = left + header->sectionSize(2);
    if (x <= left || x >= right) return;
    const QRect cell = dsinuse->visualItemRect(dsinuse->topLevelItem(row));
    editlist->setText(form_.inUse[static_cast<std::size_t>(row)].description);
    editlist->setGeometry(left + 1, cell.top() + 1, header->sectionSize(2) + 1, cell.height());
    // Counts from 1, unlike the row; commitBussName takes the 1 off again.
    editRow = row + 1;
    editlist->show();
    editlist->setFocus();
    editlist->selectAll();
}

// Ends an edit from Return, from loss of focus or from OK. The visible editor is the sign of an
// open edit, so a call without one does nothing.
void Settings::commitBussName() {
    if (editlist->isHidden()) return;
    // Hidden before anything else: hiding takes the focus away, and that focus loss leads back
    // into this method, where the hidden editor ends the second call at once.
    editlist->hide();
    // The range check drops the text if the edited row no longer exists in the list.
    if (editRow >= 1 && editRow <= static_cast<int>(form_.inUse.size()))
        form_.inUse[static_cast<std::size_t>(editRow - 1)].description = editlist->text();
    attempt([&] { redrawInUse(editRow - 1); });
}

// Serves the port box, the viewport of the in-use list and the buss name editor. Returning true
// swallows an event; what is not swallowed goes on to the base class.
bool Settings::eventFilter(QObject* watched, QEvent* event) {
    // The event is not consumed, so the box still handles its own loss of focus.
    if (watched == networkPort && event->type() == QEvent::FocusOut) networkPort_LostFocus();
    if (watched == dsinuse->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) dsinuse_MouseUp(mouse->position().toPoint().x());
    } else if (watched == editlist) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                commitBussName();
                // Swallowed so that Return just ends the edit and does not travel on from the line
                // edit to the dialog.
                return true;
            }
            // No key cancels: Escape leaves the text to be committed.
            if (key == Qt::Key_Escape) return true;
        } else if (event->type() == QEvent::FocusOut) {
            commitBussName();
        }
    }
    return ToolWindow::eventFilter(watched, event);
}

void Settings::OK_Click() {
    // The order matters: a name still being edited must reach form_.inUse, and the Network and
    // Remote values must be in form_, before applyOk checks and applies it.
    commitBussName();
    readNetworkTab();
    storeRemoteTab();
    const OkResult result = applyOk(form_, [this](const QString& text) { status->setText(text); });
    // After Refused or Failed the dialog stays open and modal with its edits in place, so the
    // operator can correct them and press OK again.
    if (result != OkResult::Closed) return;
    releaseModal();
    // Must follow applyOk, because it reads the port from the settings, and it reads the role from
    // the option buttons while the dialog still stands.
    applyNetworkPort();
    closeDialogWindow(*this);
}

// Drops form_ without applying it. Nothing here takes back what acted at once, such as a network
// role selected or a button box switched on while the dialog was open.
void Settings::cancel_Click() {
    releaseModal();
    if (settingsOpen()) unloadForm();
    closeDialogWindow(*this);
}

void Settings::closeEvent(QCloseEvent* event) {
    // The window manager's close (its frame, Alt+F4) and Escape are Cancel.
    event->ignore();
    // The event was ignored, so Qt does not close the window itself; cancel_Click does it through
    // closeDialogWindow. The test stops a close event that arrives after the dialog has closed
    // from cancelling again.
    if (!closed()) cancel_Click();
}

// Covers the ways out that do not pass through OK or Cancel. The timer stops first, so no further
// tick updates the status label. The loaded_ test leaves the form state alone for a dialog that
// was never shown.
void Settings::onUnload() {
    if (Timer1) Timer1->stop();
    releaseModal();
    if (loaded_ && settingsOpen()) unloadForm();
}

// Refuses while a player is playing: it tells the operator, gives the focus back to the cue list
// and closes this dialog, which has not loaded a form yet. Otherwise showing the window leads
// through showEvent to Form_Load.
void Settings::openFromMenu() {
    if (ZelDSound::anyPlayerPlaying()) {
        declarations::msgBox(QStringLiteral("Cannot alter Settings during audio playback! If you wish to continue, "
                                            "stop the DSPlayer."),
                             MsgIcon::Critical, MsgButtons::OK, QStringLiteral("Zel DirectSound"));
        attempt(declarations::focusCueList);
        closeDialogWindow(*this);
        return;
    }
    // The tone generator is asked for just when its window is loaded; otherwise there is nothing
    // to stop.
    if (registry().windowLoaded(WindowId::toneGenerator)) win<ItoneGenerator>().stopFromSettings();
    // Set before the window is shown, because Qt does not apply a changed modality to a window
    // that is already visible.
    setWindowModality(Qt::ApplicationModal);
    registry().showWindow(WindowId::Settings);
}

}  // namespace zel
