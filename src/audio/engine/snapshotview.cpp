/*
 * Builds the snapshot window and turns its buttons into calls on the snapshot list and the
 * players. The upper part shows one slot: the working slot 0 after a take, or the saved one
 * clicked. The lower list leaves slot 0 out, so its rows must stay in slot order, each one below
 * its slot number. Names typed there go to the snapshots through the list's change signal, which
 * filling_ mutes while the code itself writes rows. RESTORE and STANDBY act on the selected row
 * and then close the window.
 */
#include "audio/engine/snapshotview.h"

#include "api/idsplayer.h"
#include "audio/engine/playerstate.h"
#include "audio/engine/snapshotlist.h"
#include "core/attempt.h"
#include "core/declarations.h"
#include "core/show.h"
#include "core/showtextnotice.h"
#include "core/win.h"
#include "core/windowregistry.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <charconv>

namespace zel {

namespace {

using namespace players;

// Takes the button colour as its background, so it reads as a display and not as an input. The
// dashes stay until showSnapshot has a snapshot to show.
QLineEdit* infoBox(QWidget* parent, const char* tip) {
    auto* e = new QLineEdit(QStringLiteral("---"), parent);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignCenter);
    QFont bold = e->font();
    bold.setBold(true);
    e->setFont(bold);
    e->setToolTip(QString::fromLatin1(tip));
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    e->setPalette(pal);
    return e;
}

QPushButton* button(QWidget* parent, const char* text, const char* tip) {
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    b->setToolTip(QString::fromLatin1(tip));
    return b;
}

// Starts ticked, in step with the defaults of RecallOptions.
QCheckBox* option(QWidget* parent, const char* text, const char* tip) {
    auto* c = new QCheckBox(QString::fromLatin1(text), parent);
    c->setToolTip(QString::fromLatin1(tip));
    c->setChecked(true);
    return c;
}

// Seconds of a link time in ms, as the shortest single-precision text.
QString linkSeconds(float ms) {
    // The text written by to_chars has no closing zero, so its length comes from the returned end.
    // 2500 ms give "2.5s" and 3000 ms give "3s".
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, ms / 1000.0f);
    return QString::fromLatin1(text, end.ptr - text) + QLatin1Char('s');
}

// The numbers are those of StoredState in snapshots.cpp; an unknown one leaves the cell blank.
QString stateText(int16_t state) {
    switch (state) {
    case 0: return QStringLiteral("<Idle>");
    case 1: return QStringLiteral("Playing");
    case 2: return QStringLiteral("Fading");
    case 3: return QStringLiteral("Paused");
    default: return {};
    }
}

}  // namespace

// Builds the controls first and connects them last. Each has the window or the group box as its
// parent, so Qt destroys them with it and the member pointers need no delete.
SnapshotList::SnapshotList() : ToolWindow(WindowId::snapshot) {
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("Snapshot in Memory:"), this));
    auto* info = new QHBoxLayout;
    cCueNum = infoBox(this, "Current Cue at time of Snapshot");
    cueFadeTime = infoBox(this, "Cuelist linktime at time of Snapshot");
    cSnapTime = infoBox(this, "Time and Date of Snapshot");
    info->addWidget(new QLabel(QStringLiteral("Cue:"), this));
    info->addWidget(cCueNum);
    info->addWidget(new QLabel(QStringLiteral("Linktime:"), this));
    info->addWidget(cueFadeTime);
    info->addWidget(new QLabel(QStringLiteral("Taken:"), this));
    info->addWidget(cSnapTime, 2);
    outer->addLayout(info);
    playerView = new QTreeWidget(this);
    playerView->setRootIsDecorated(false);
    playerView->setHeaderLabels({QString(), QStringLiteral("Rootcue"), QStringLiteral("Filename"), QStringLiteral("State"),
                                 QStringLiteral("Position"), QStringLiteral("Fade")});
    playerView->setToolTip(QStringLiteral("Details of all Players at time of Snapshot"));
    playerView->setColumnWidth(0, 30);
    playerView->setColumnWidth(2, 200);
    playerView->setColumnWidth(4, 110);
    playerView->setMinimumHeight(260);
    outer->addWidget(playerView);
    takeSnap = button(this, "TAKE SNAPSHOT", "Take fresh Snapshot and store in Memory");
    storeSnap = button(this, "STORE", "Add Snapshot in Memory to Saved Snapshots");
    auto* middle = new QHBoxLayout;
    middle->addWidget(takeSnap);
    middle->addStretch();
    middle->addWidget(storeSnap);
    outer->addLayout(middle);
    outer->addWidget(new QLabel(QStringLiteral("Saved Snapshots:"), this));
    auto* lower = new QHBoxLayout;
    snapList = new QTreeWidget(this);
    snapList->setRootIsDecorated(false);
    snapList->setHeaderLabels({QStringLiteral("Description"), QStringLiteral("Time/Date")});
    snapList->setToolTip(QStringLiteral("List of Saved Snapshots"));
    snapList->setColumnWidth(0, 200);
    // A single click is left free for showing a snapshot; only a double click or the edit key
    // opens the name. Rows also need the editable flag, which is set where they are made.
    snapList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    ShowTextNotice::watchEditors(snapList);
    lower->addWidget(snapList, 1);
    auto* side = new QVBoxLayout;
    removeSnap = button(this, "REMOVE", "Remove Selected Snapshot from Snapshot List");
    standbySnap = button(this, "STANDBY", "Set up Players as saved in Snapshot, but remain in Pause mode");
    jumpSnap = button(this, "RESTORE", "Set Up Players as saved in Snapshot and Begin Playback Immediately");
    exitSnap = button(this, "EXIT", "Exit Snapshot List");
    auto* frame = new QGroupBox(QStringLiteral("Scope to include during Restore"), this);
    auto* options = new QVBoxLayout(frame);
    recallCue = option(frame, "Recall Cue", "Send Cuelist to Selected Cue at time of Snapshot");
    includeData = option(frame, "Include Cue Data", "Send all other data when reaclling cue (MIDI, Serial, etc)");
    resetPlayers = option(frame, "Reset All Players",
                          "Reset All Players to exact State when Snapshot taken. If this is not checked, any \"Idle\" "
                          "players will be ignored.");
    options->addWidget(recallCue);
    options->addWidget(includeData);
    options->addWidget(resetPlayers);
    // The casts give the list a single element type. Its order is the order on the screen, from
    // top to bottom.
    for (QWidget* w : {static_cast<QWidget*>(removeSnap), static_cast<QWidget*>(standbySnap),
                       static_cast<QWidget*>(jumpSnap), static_cast<QWidget*>(frame), static_cast<QWidget*>(exitSnap)})
        side->addWidget(w);
    side->addStretch();
    lower->addLayout(side);
    outer->addLayout(lower);

    // Overwrites the working slot only; the saved snapshots stay as they are until STORE.
    connect(takeSnap, &QPushButton::clicked, this, [this] {
        captureSnapshot(0);
        showSnapshot(0);
    });
    // The plain names in these handlers are the window's own methods, which pass the work on to
    // their namesakes in the snapshots namespace.
    connect(storeSnap, &QPushButton::clicked, this, [this] { storeSnapshot(); });
    connect(removeSnap, &QPushButton::clicked, this, [this] { removeSnapshot(); });
    connect(jumpSnap, &QPushButton::clicked, this, [this] { jumpSnap_Click(); });
    connect(standbySnap, &QPushButton::clicked, this, [this] { standbySnap_Click(); });
    connect(exitSnap, &QPushButton::clicked, this, [this] { exitSnap_Click(); });
    // Slot 0 has no row, so the slot is the row index plus one: the top row shows slot 1.
    connect(snapList, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { showSnapshot(static_cast<int16_t>(snapList->indexOfTopLevelItem(item) + 1)); });
    // The end of an in-place edit names the snapshot; Escape keeps the old name.
    connect(snapList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // The signal also comes when the code adds or alters a row, which is not a rename. Column
        // 1 holds the time, not the name.
        if (filling_ || column != 0) return;
        snapshots::renameSnapshot(static_cast<int16_t>(snapList->indexOfTopLevelItem(item) + 1), item->text(0));
    });
    resize(640, 560);
}

void SnapshotList::onLoad() {
    // The other windows are frozen while this one is open; both close and onUnload release them.
    attempt([] { declarations::disableAllWindows(); });
    // The freeze ends with the window however it goes, its frame's close
    // box (which destroys the window without its own way out) included.
    if (registry().modalOpen) holdModal([] { declarations::enableAllWindows(); });
    fillSnapList();
}

void SnapshotList::showEvent(QShowEvent* event) {
    ToolWindow::showEvent(event);
    // Its frame in the work area exists only once it is shown.
    if (placed_) return;
    // Centres on the first show only, so the window is not moved back when it is shown again.
    placed_ = true;
    startatcentre();
}

void SnapshotList::onUnload() {
    // Repeats the release done in close, because the window can also be unloaded without going
    // through it.
    releaseModal();
    attempt([] { declarations::enableAllWindows(); });
}

void SnapshotList::startatcentre() {
    attempt([this] { centreChild(*this); });
}

void SnapshotList::close() {
    // The other windows are enabled first, since a disabled cue list could not take the focus
    // given to it below.
    releaseModal();
    attempt([] { declarations::enableAllWindows(); });
    registry().hideWindow(WindowId::snapshot);
    // The keys go back to the cue list, where the next Space is a GO.
    attempt(declarations::focusCueList);
    // Unloading destroys this window, and close is called from the click handlers of its own
    // buttons. The queued call lets the handler return first; with the window as its context, Qt
    // drops the call if the window is gone by then.
    QMetaObject::invokeMethod(this, [] { registry().unloadWindow(WindowId::snapshot); }, Qt::QueuedConnection);
}

void SnapshotList::takeSnapShot() {
    // Captures before the window opens, so that building and showing it does not delay the stored
    // positions.
    captureSnapshot(0);
    attempt([] { registry().showWindow(WindowId::snapshot); });
    showSnapshot(0);
}

void SnapshotList::captureSnapshot(int16_t n) {
    attempt([n] {
        // fillSnapshot does not create a missing slot, so slot 0 is made here when the list is
        // empty. The namespace is spelled out because a plain show would be the widget's own
        // method.
        auto& saved = zel::show().snapshots;
        if (saved.empty()) saved.emplace_back();
        win<IDSplayer>().fillSnapshot(n);
    });
}

void SnapshotList::showSnapshot(int16_t n) {
    // Adds a numbered row for each player even when the slot does not exist. In that case the
    // other cells stay blank and the info boxes keep their text.
    playerView->clear();
    const Show& s = zel::show();
    const Snapshot* snap = ix(n) < s.snapshots.size() ? &s.snapshots[ix(n)] : nullptr;
    for (int p = 1; p <= kPlayerCount; ++p) {
        auto* row = new QTreeWidgetItem(playerView);
        row->setText(0, QString::number(p));
        // A players array too short for this player leaves the row with its number only.
        if (!snap || ix(p) >= snap->players.size()) continue;
        const PlayerSnapshot& P = snap->players[ix(p)];
        attempt([&] {
            // The root cue's position may no longer exist in the show; the cell then stays blank
            // and the rest of the row is still filled.
            if (P.rootCue >= 1) row->setText(1, s.cueList.at(ix(P.rootCue)).cueNumber);
        });
        row->setText(2, P.title);
        row->setText(3, stateText(P.state));
        row->setText(4, P.positionText);
        // The percentage of a player in another state may be left over from an earlier take, so it
        // is not shown.
        if (P.state == 2) row->setText(5, QString::number(P.fadePercent) + QLatin1Char('%'));
    }
    if (!snap) return;
    attempt([&] { cCueNum->setText(s.cueList.at(ix(snap->cue)).cueNumber); });
    cueFadeTime->setText(linkSeconds(snap->linkTime));
    cSnapTime->setText(snap->taken);
}

void SnapshotList::storeSnapshot() {
    // The new snapshot goes to the end of the list and so does its row, which keeps rows and slots
    // in step.
    const int16_t n = snapshots::storeSnapshot();
    const Snapshot& s = zel::show().snapshots.at(ix(n));
    // Setting the flags raises the change signal, which would otherwise be taken for a rename.
    filling_ = true;
    auto* item = new QTreeWidgetItem(snapList, QStringList{s.description, s.taken});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    filling_ = false;
    snapList->setCurrentItem(item);
    snapList->setFocus();
    // Opens the name for typing at once. By now filling_ must be off again, or the typed name
    // would be ignored.
    snapList->editItem(item, 0);
}

int16_t SnapshotList::selectedSlot() const {
    QTreeWidgetItem* item = snapList->currentItem();
    // A row can be current without being selected. The 0 returned then means no choice to the
    // callers, which act on slots from 1 up.
    if (!item || !item->isSelected()) return 0;
    return static_cast<int16_t>(snapList->indexOfTopLevelItem(item) + 1);
}

void SnapshotList::removeSnapshot() {
    const int16_t k = selectedSlot();
    if (k < 1) return;
    snapshots::removeSnapshot(k);
    // The slots after the removed one have moved down, so the rows are rebuilt from the list.
    fillSnapList();
}

void SnapshotList::fillSnapList() {
    filling_ = true;
    snapList->clear();
    const auto& saved = zel::show().snapshots;
    // Starts at 1 because the working slot is not a saved snapshot.
    for (std::size_t n = 1; n < saved.size(); ++n) {
        auto* item = new QTreeWidgetItem(snapList, QStringList{saved[n].description, saved[n].taken});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    filling_ = false;
}

void SnapshotList::jumpSnap_Click() {
    const int16_t n = selectedSlot();
    if (n < 1) return;
    try {
        // The values go into RecallOptions by position, so their order must match its fields.
        snapshots::restoreSnapshot(n, {recallCue->isChecked(), includeData->isChecked(), resetPlayers->isChecked()});
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("snapshot jumpSnap"),
                                QStringLiteral("An error has occurred trying to recal snapshot state!"),
                                QStringLiteral("Restore State"));
    }
    // Reached after a failure too: the error is shown first, then the window closes.
    close();
}

void SnapshotList::standbySnap_Click() {
    const int16_t n = selectedSlot();
    if (n < 1) return;
    try {
        // Takes no options, because a standby leaves the cue list and the players idle in the
        // snapshot alone.
        snapshots::standbySnapshot(n);
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("snapshot standbySnap"),
                                QStringLiteral("An error has occurred trying to recall Snapshot state."),
                                QStringLiteral("Snapshot"));
    }
    close();
}

void SnapshotList::exitSnap_Click() { close(); }

bool SnapshotList::dismiss() {
    // The result tells whether a window was closed. One already hidden by close and waiting for
    // its queued unload answers false and is not closed twice.
    if (!isVisible()) return false;
    exitSnap_Click();
    return true;
}

}  // namespace zel
