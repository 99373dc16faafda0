/*
 * Lays out a fixed-size window with three view options, a refresh button and a list. An option,
 * Refresh or a sortable header ends up in build, which changes rows_ in place and then refills the
 * list from it. Sorting works on the rows already held, while the options and Refresh read the
 * show again and so drop an earlier sort.
 */
#include "control/triggermapview.h"

#include "core/attempt.h"
#include "core/declarations.h"
#include "core/fittext.h"
#include "core/settings.h"
#include "core/show.h"
#include "core/twips.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

namespace zel {

namespace {
const QString kTitle = QStringLiteral("Cuetrigger");
const QString kCannotDraw = QStringLiteral("Unable to draw list");
}  // namespace

cueTriggerMap::cueTriggerMap() : ToolWindow(WindowId::cueTriggerMap) {
    setWindowTitle(QStringLiteral("Cue MIDI Trigger Map"));
    Option2 = place(named(new QRadioButton(QStringLiteral("Note On"), this), "Option2"), 60, 60, 1095, 255);
    Option1 = place(named(new QRadioButton(QStringLiteral("Program Change"), this), "Option1"), 1200, 60, 1650, 255);
    Option3 = place(named(new QRadioButton(QStringLiteral("Time Code"), this), "Option3"), 2880, 60, 1200, 255);
    refresh = place(named(new QPushButton(QStringLiteral("Refresh"), this), "refresh"), 4080, 15, 945, 330);
    trigList = place(named(new QTreeWidget(this), "trigList"), 0, 390, 5055, 4575);
    trigList->setColumnCount(3);
    trigList->setHeaderLabels({QStringLiteral("Value"), QStringLiteral("Cue"), QStringLiteral("Description")});
    trigList->setRootIsDecorated(false);
    // Wide enough for a timecode in the font the list has.
    trigList->setColumnWidth(
        0, std::max(px(1050), trigList->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00:00")) + 12));
    trigList->setColumnWidth(1, px(900));
    trigList->setColumnWidth(2, px(3000));
    trigList->header()->setSectionsClickable(true);
    setFixedSize(px(5085), px(4965));
    // Has to run before the resize below, which reads the window's width as this call leaves it.
    growToFitText(this);
    // The list spans the window as it does at the laid-out width, and the
    // description takes what the first two columns leave, so the default
    // columns fit without a horizontal scroll bar, even beside a vertical one.
    trigList->resize(width() - px(30), trigList->height());
    // The scroll bar's width is taken off even when none is showing. A list 337 pixels wide with a
    // 1 pixel frame, a 16 pixel bar and columns of 70 and 60 leaves 337 - 2 - 16 - 70 - 60 = 189.
    const int room = trigList->width() - 2 * trigList->frameWidth() -
                     trigList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, trigList) -
                     trigList->columnWidth(0) - trigList->columnWidth(1);
    trigList->setColumnWidth(2, std::max(room, trigList->header()->sectionSizeHint(2)));

    // The clicked signal also comes when the chosen option is clicked again, so that rebuilds the
    // view too.
    connect(Option1, &QRadioButton::clicked, this, [this] { showPCMap(); });
    connect(Option2, &QRadioButton::clicked, this, [this] { showNoteMap(); });
    connect(Option3, &QRadioButton::clicked, this, [this] { showTCMap(); });
    connect(refresh, &QPushButton::clicked, this, [this] {
        if (Option1->isChecked()) showPCMap();
        else if (Option3->isChecked()) showTCMap();
        else showNoteMap();
    });
    connect(trigList->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column < 2) sortTrigMap(column);
    });
}

void cueTriggerMap::onLoad() {
    // Checking the button from code emits no clicked signal, so the first view has to be built
    // explicitly.
    Option2->setChecked(true);
    showNoteMap();
}

// Both outcomes refill the list, so it matches rows_ even after a failure: if the cue of note 60
// throws, the rows of lower notes stay visible. The list is filled before the error box is shown.
template <class Build>
void cueTriggerMap::build(Build&& rowsOf, const QString& location) {
    try {
        rowsOf(rows_);
    } catch (...) {
        logSkipped();
        fillList();
        declarations::showError(location, kCannotDraw, kTitle);
        return;
    }
    fillList();
}

void cueTriggerMap::showNoteMap() {
    // The qualified names matter: inside the class, plain show and showNoteMap would find the
    // window's own members.
    build([](auto& rows) { triggermap::showNoteMap(zel::show(), rows); }, QStringLiteral("Cuetrigger Show Note"));
}

void cueTriggerMap::showPCMap() {
    // cuePC0 is read at each build, so a changed setting shows at the next Refresh.
    build([](auto& rows) { triggermap::showPCMap(zel::show(), settings().cuePC0, rows); },
          QStringLiteral("Cuetrigger Show PC"));
}

void cueTriggerMap::showTCMap() {
    build([](auto& rows) { triggermap::showTCMap(zel::show(), rows); }, QStringLiteral("Cuetrigger Show TC"));
}

void cueTriggerMap::sortTrigMap(int key) {
    build([key](auto& rows) { triggermap::sortTrigMap(rows, key); }, QStringLiteral("Cuetrigger Sort"));
}

void cueTriggerMap::fillList() {
    trigList->clear();
    // The tree given as parent owns each item, and clear deletes the old ones.
    for (const triggermap::Row& r : rows_) new QTreeWidgetItem(trigList, {r.value, r.cue, r.description});
}

void cueTriggerMap::closeEvent(QCloseEvent* event) {
    event->accept();
    closeDialogWindow(*this);
}

}  // namespace zel
