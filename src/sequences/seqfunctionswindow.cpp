/*
 * Builds the modal window for the sequence functions and carries its settings to the list editor.
 * onLoad fills the time fields from the editor's first and last row through filldetails. From then
 * on the end fields and the slider follow each other through syncStretchSlider and sliderMoved,
 * with lastEventTime as the base of both directions and syncing_ stopping the loop. The event
 * filter corrects a field when the focus leaves it. process_Click gathers the settings with
 * options(), runs fx::processEvents on the editor's own state, tells the views and closes the
 * window.
 */
#include "sequences/seqfunctionswindow.h"

#include "core/declarations.h"
#include "core/fittext.h"
#include "core/twips.h"
#include "core/windowregistry.h"
#include "platform/log.h"
#include "sequences/seqedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTimer>

namespace zel::sequences {

namespace {

// The number fields: the keys each takes, its longest text and its limits.
struct NumberField {
    const char* name;
    const char* text;
    // Pattern the whole text must match while typing; it limits the characters, not the value.
    const char* keys;
    int maxLength;
    // Inclusive limits, applied by leaveField once the focus goes, so a number outside them can
    // stand in the field while it is being typed.
    int lo, hi;
};
constexpr NumberField kFinalChan{"finalChan", "1", "[0-9]*", 2, 1, 16};
constexpr NumberField kFixedAmount{"fixedAmount", "100", "[0-9]*", 3, 0, 127};
constexpr NumberField kAddAmount{"addAmount", "0", "[-0-9]*", 4, -127, 127};
constexpr NumberField kCompressAmount{"compressAmount", "100", "[0-9]*", 3, 0, 999};
constexpr NumberField kTransposeAmount{"transposeAmount", "0", "[-0-9]*", 4, -127, 127};
constexpr NumberField kFindCC{"findCC", "0", "[0-9]*", 3, 0, 127};
constexpr NumberField kReplaceCC{"replaceCC", "0", "[0-9]*", 3, 0, 127};

QFont narrowFont() {
    QFont f(QStringLiteral("Arial Narrow"));
    f.setPointSizeF(8.25);
    return f;
}

}  // namespace

// The cast yields null for a null or differently typed component, so callers test the result
// before use.
SeqEdit* openEditor() { return dynamic_cast<SeqEdit*>(registry().component(WindowId::SeqEdit)); }

midiFx::midiFx() : ToolWindow(WindowId::midiFx) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(px(4560), px(7785));

    timeFrame = named(new QGroupBox(QStringLiteral("Time"), this), "Frame1");
    place(timeFrame, 120, 60, 4320, 2940);
    moveLeft = named(new QRadioButton(QStringLiteral("Move Left Locator to:"), timeFrame), "moveLeft");
    place(moveLeft, 120, 260, 2300, 255);
    moveLeft->setChecked(true);
    stretchTime = named(new QRadioButton(QStringLiteral("Stretch Time to:"), timeFrame), "stretchTime");
    place(stretchTime, 120, 960, 2300, 255);
    const char* leftNames[] = {"leftHr", "leftMin", "leftSec", "leftMs"};
    const char* endNames[] = {"endHr", "endMin", "endSec", "endMs"};
    const char* initial[] = {"00", "00", "00", "000"};
    // Pass 0 builds the left locator group and pass 1 the end group. The index i is also the part
    // number that leaveTimeField expects, so the order hours, minutes, seconds, milliseconds must
    // hold.
    for (int g = 0; g < 2; ++g) {
        auto* label = new QLabel(QStringLiteral("Time (h:m:s:ms):"), timeFrame);
        label->setFont(narrowFont());
        place(label, 2460, g == 0 ? 280 : 980, 1740, 240);
        for (int i = 0; i < 4; ++i) {
            auto* field = named(new QLineEdit(QString::fromLatin1(initial[i]), timeFrame), g == 0 ? leftNames[i] : endNames[i]);
            field->setAlignment(Qt::AlignCenter);
            field->setMaxLength(i == 3 ? 3 : 2);
            place(field, 480 + i * 600, g == 0 ? 560 : 1260, i == 3 ? 560 : 480, 300);
            field->installEventFilter(this);
            (g == 0 ? left : end)[static_cast<size_t>(i)] = field;
        }
    }
    for (QLineEdit* field : end) connect(field, &QLineEdit::textChanged, this, [this] { syncStretchSlider(); });
    Slider1 = named(new QSlider(Qt::Horizontal, timeFrame), "Slider1");
    place(Slider1, 120, 1620, 4080, 330);
    Slider1->setRange(50, 200);
    Slider1->setValue(100);
    Slider1->setSingleStep(1);
    Slider1->setPageStep(5);
    connect(Slider1, &QSlider::valueChanged, this, [this](int v) {
        // Skips moves made by syncStretchSlider. Otherwise typing would be overwritten with a
        // rounded time: with the last event at 60000 ms, an end of 61250 ms sets the slider to
        // 102, which would write back 61200 ms.
        if (!syncing_) sliderMoved(v);
    });
    // The scale is linear from 50 to 200, so 100% stands a third of the way along: (100 - 50) /
    // 150.
    const std::pair<const char*, int> marks[] = {{"50%", 120}, {"100%", 1300}, {"200%", 3660}};
    for (const auto& [text, x] : marks) place(new QLabel(QString::fromLatin1(text), timeFrame), x, 1950, 540, 240);
    startZero = named(new QRadioButton(QStringLiteral("Start sequence at zero\ntime (00:00:00:000)"), timeFrame),
                      "startZero");
    place(startZero, 120, 2220, 2600, 480);
    processSelect = named(new QCheckBox(QStringLiteral("Process from Selected Event Onwards"), timeFrame), "processSelect");
    place(processSelect, 120, 2640, 4080, 255);
    connect(moveLeft, &QRadioButton::clicked, this, [this] { processSelect->setEnabled(true); });
    connect(stretchTime, &QRadioButton::clicked, this, [this] { processSelect->setEnabled(true); });
    // Starting at zero moves the whole list, and timeOption does not look at fromSelected for it,
    // so the box is greyed out. Its tick is kept for the other two options.
    connect(startZero, &QRadioButton::clicked, this, [this] { processSelect->setEnabled(false); });

    channelFrame = named(new QGroupBox(QStringLiteral("Channel Status"), this), "Frame2");
    place(channelFrame, 120, 3120, 4320, 4140);
    place(new QLabel(QStringLiteral("Apply to Channel(s):"), channelFrame), 120, 280, 2400, 240);
    selectAll = named(new QPushButton(QStringLiteral("All"), channelFrame), "selectAll");
    place(selectAll, 2760, 240, 660, 285);
    selectNone = named(new QPushButton(QStringLiteral("None"), channelFrame), "selectNone");
    place(selectNone, 3480, 240, 660, 285);
    selectAll->setFont(narrowFont());
    selectNone->setFont(narrowFont());
    for (int i = 0; i < 16; ++i) {
        applyChan[static_cast<size_t>(i)] = named(new QCheckBox(QString::number(i + 1), channelFrame), "applyChan");
        // Two rows of eight: i = 9, channel 10, lands at 120 + 1 * 520 = 640 in the lower row.
        place(applyChan[static_cast<size_t>(i)], 120 + (i % 8) * 520, i < 8 ? 600 : 900, 520, 255);
    }
    connect(selectAll, &QPushButton::clicked, this, [this] {
        for (QCheckBox* c : applyChan) c->setChecked(true);
    });
    connect(selectNone, &QPushButton::clicked, this, [this] {
        for (QCheckBox* c : applyChan) c->setChecked(false);
    });

    const auto option = [this](const char* name, const char* text, int top) {
        auto* box = named(new QCheckBox(QString::fromLatin1(text), channelFrame), name);
        place(box, 120, top, 2600, 255);
        return box;
    };
    // Builds a number field from its rule. The field owns its validator, and the event filter is
    // what brings in the range check, since the pattern only restricts the keys.
    const auto field = [this](const NumberField& f, int leftTwips, int top, int width = 600) {
        auto* e = named(new QLineEdit(QString::fromLatin1(f.text), channelFrame), f.name);
        e->setMaxLength(f.maxLength);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(f.keys)), e));
        e->installEventFilter(this);
        place(e, leftTwips, top, width, 300);
        return e;
    };
    shiftChan = option("shiftChan", "Shift to MIDI Channel:", 1260);
    finalChan = field(kFinalChan, 2880, 1240);
    removeEvents = option("removeEvents", "Remove all Events", 1590);
    filterEvents = named(new QCheckBox(QStringLiteral("Filter  Events of Type:"), channelFrame), "filterEvents");
    place(filterEvents, 120, 1920, 2100, 255);
    filterType = named(new QComboBox(channelFrame), "filterType");
    place(filterType, 2280, 1890, 1860, 315);
    // Radio buttons exclude each other among siblings, so this pair under channelFrame is
    // independent of the three time options under timeFrame.
    removeFilter = named(new QRadioButton(QStringLiteral("Remove"), channelFrame), "removeFilter");
    place(removeFilter, 600, 2240, 1200, 255);
    removeFilter->setChecked(true);
    keepFilter = named(new QRadioButton(QStringLiteral("Keep"), channelFrame), "keepFilter");
    place(keepFilter, 1920, 2240, 1200, 255);
    addVel = option("addVel", "Add/Subtract Velocity:", 2570);
    addAmount = field(kAddAmount, 2880, 2550);
    useFixedVel = option("useFixedVel", "Use Fixed Velocity of:", 2900);
    fixedAmount = field(kFixedAmount, 2880, 2880);
    compressVel = option("compressVel", "Compress/Expand by:", 3230);
    compressAmount = field(kCompressAmount, 2880, 3210);
    place(new QLabel(QStringLiteral("%"), channelFrame), 3540, 3240, 240, 255);
    transposeNotes = option("transposeNotes", "Transpose Notes:", 3560);
    transposeAmount = field(kTransposeAmount, 2880, 3540);
    findReplace = named(new QCheckBox(QStringLiteral("Find and Replace Controller:"), channelFrame), "findReplace");
    place(findReplace, 120, 3860, 2460, 255);
    // The last row is narrower than the others: its two fields share the room of one.
    findCC = field(kFindCC, 2580, 3840, 540);
    place(new QLabel(QStringLiteral("-->"), channelFrame), 3150, 3870, 360, 255);
    replaceCC = field(kReplaceCC, 3540, 3840, 540);

    Cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "Cancel");
    place(Cancel, 1920, 7340, 1215, 375);
    process = named(new QPushButton(QStringLiteral("Process"), this), "process");
    place(process, 3240, 7340, 1200, 375);
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Click(); });
    connect(process, &QPushButton::clicked, this, [this] { process_Click(); });
    growToFitText(this);
}

void midiFx::onLoad() {
    try {
        // Cleared first so that another load does not list the entries twice.
        filterType->clear();
        filterType->addItems(fx::filterEntries());
        filterType->setCurrentIndex(0);
        centreOnMainWindow(*this);
        firstEventTime = 0;
        // While this is 0, sliderFor returns nothing, so the slider keeps its place as filldetails
        // writes the end fields.
        lastEventTime = 0;
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("midiFX Form_load"), QStringLiteral("Unable to draw default view"),
                                QStringLiteral("midi FX"));
    }
    // The editor opened the window on its rows: the times of the first and the last.
    if (SeqEdit* editor = openEditor(); editor && !editor->rows().empty())
        filldetails(cellInt(editor->rows().front()[colTimeFromZero]), cellInt(editor->rows().back()[colTimeFromZero]));
}

void midiFx::filldetails(int64_t startMs, int64_t finalMs) {
    const fx::TimeTexts l = fx::timeTexts(startMs);
    for (size_t i = 0; i < 4; ++i) left[i]->setText(l[i]);
    // Written before lastEventTime is stored. The setText calls pass through times that mix old
    // and new parts, and with the 0 from onLoad still in place none of them moves the slider.
    writeEnd(finalMs);
    firstEventTime = startMs;
    lastEventTime = finalMs;
}

// Each changed text fires textChanged, so syncStretchSlider also runs on partly written times; the
// last change sets the slider from the complete one.
void midiFx::writeEnd(int64_t ms) {
    const fx::TimeTexts e = fx::timeTexts(ms);
    for (size_t i = 0; i < 4; ++i) end[i]->setText(e[i]);
}

void midiFx::syncStretchSlider() {
    const std::optional<int> p =
        fx::sliderFor(fx::groupTime({end[0]->text(), end[1]->text(), end[2]->text(), end[3]->text()}), lastEventTime);
    if (!p) return;
    // valueChanged is emitted inside setValue, so the flag needs to be up only around that call.
    syncing_ = true;
    Slider1->setValue(*p);
    syncing_ = false;
}

// Writing the fields feeds back through syncStretchSlider, which sets the slider from the new
// text. With the last event at 60000 ms, position 150 writes 90000 ms as 00:01:30:000, and that
// gives 150 again. With a last time of 0, each position writes zeros.
void midiFx::sliderMoved(int value) { writeEnd(fx::endTimeFor(value, lastEventTime)); }

bool midiFx::eventFilter(QObject* watched, QEvent* event) {
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field && event->type() == QEvent::FocusIn) {
        // Entering a field selects its whole text (after the click that placed the cursor).
        QTimer::singleShot(0, field, [field] { field->selectAll(); });
    } else if (field && event->type() == QEvent::FocusOut) {
        leaveField(field);
    }
    return ToolWindow::eventFilter(watched, event);
}

// Finds the rule by comparing pointers: the time fields first, where the index tells the part,
// then the table of number fields. A line edit in neither is left as it is.
void midiFx::leaveField(QLineEdit* field) {
    for (int i = 0; i < 4; ++i) {
        if (field == left[static_cast<size_t>(i)] || field == end[static_cast<size_t>(i)]) {
            field->setText(fx::leaveTimeField(field->text(), i));
            return;
        }
    }
    const std::pair<QLineEdit*, const NumberField*> numbers[] = {
        {finalChan, &kFinalChan},       {fixedAmount, &kFixedAmount}, {addAmount, &kAddAmount},
        {compressAmount, &kCompressAmount}, {transposeAmount, &kTransposeAmount}, {findCC, &kFindCC},
        {replaceCC, &kReplaceCC}};
    for (const auto& [f, rule] : numbers)
        if (f == field) f->setText(fx::leaveNumberField(f->text(), rule->lo, rule->hi));
}

// A field that still holds the focus has not had its rule applied yet, so options() runs them all
// here. A second pass changes nothing, because a corrected text already lies within its limits.
void midiFx::leaveFields() {
    for (QLineEdit* f : left) leaveField(f);
    for (QLineEdit* f : end) leaveField(f);
    for (QLineEdit* f : {finalChan, fixedAmount, addAmount, compressAmount, transposeAmount, findCC, replaceCC})
        leaveField(f);
}

fx::Options midiFx::options() {
    leaveFields();
    fx::Options o;
    o.time = stretchTime->isChecked() ? fx::TimeOption::Stretch
           : startZero->isChecked()   ? fx::TimeOption::StartZero
                                      : fx::TimeOption::MoveLeft;
    o.fromSelected = processSelect->isChecked();
    o.locatorMs = fx::groupTime({left[0]->text(), left[1]->text(), left[2]->text(), left[3]->text()});
    o.endMs = fx::groupTime({end[0]->text(), end[1]->text(), end[2]->text(), end[3]->text()});
    o.firstEventTime = firstEventTime;
    o.lastEventTime = lastEventTime;
    for (size_t i = 0; i < 16; ++i) o.channels[i] = applyChan[i]->isChecked();
    o.shiftChan = shiftChan->isChecked();
    o.finalChan = finalChan->text();
    o.fixedVelocity = useFixedVel->isChecked();
    // The leave rule has already held this to 0..127; the other amounts are held to their own
    // limits in the same way.
    o.fixedAmount = cellInt(fixedAmount->text());
    o.removeEvents = removeEvents->isChecked();
    o.filter = filterEvents->isChecked();
    o.filterEntry = filterType->currentText();
    o.keep = keepFilter->isChecked();
    o.transpose = transposeNotes->isChecked();
    o.transposeAmount = cellInt(transposeAmount->text());
    o.compress = compressVel->isChecked();
    o.compressAmount = cellInt(compressAmount->text());
    o.addVelocity = addVel->isChecked();
    o.addAmount = cellInt(addAmount->text());
    o.findReplace = findReplace->isChecked();
    o.findCC = cellInt(findCC->text());
    o.replaceCC = cellInt(replaceCC->text());
    return o;
}

void midiFx::process_Click() {
    try {
        const fx::Options o = options();
        SeqEdit* editor = openEditor();
        if (!editor) throw std::logic_error("the list editor is gone");
        // Works on the editor's own state, not on a copy, so the views must be told afterwards:
        // first that the rows changed, then which one is selected, since the selection refers to
        // the new rows.
        fx::processEvents(editor->state(), o);
        emit editor->rowsReset();
        emit editor->selectionChanged(editor->state().selected);
        editor->sizeCommentColumn();
    } catch (...) {
        logSkipped();
        declarations::showError(QStringLiteral("midiFX processEvents"),
                                QStringLiteral("Unable to successfully process events"), QStringLiteral("midiFX"));
    }
    // Reached after success and failure alike. It stands last because the window is destroyed when
    // it closes.
    closeDialogWindow(*this);
}

// The rows are not touched before Process, so there is nothing to undo.
void midiFx::Cancel_Click() { closeDialogWindow(*this); }

}  // namespace zel::sequences
