// The list editor as an operator uses it, to the JACK test server: a
// library sequence opened, a Note On added through the event dialog, the
// row auditioned with the right button on port B (a JACK client of the test
// records what arrives), and the list written as a sequence file that reads
// back as the rows.

#include "core/show.h"
#include "core/win.h"
#include "platform/midi/jackmidi.h"
#include "platform/midi/midisink.h"
#include "platform/sound/servertest.h"
#include "sequences/library.h"
#include "sequences/seqedit.h"
#include "sequences/seqeditview.h"
#include "sequences/seqeventdialog.h"
#include "sequences/sequencefile.h"
#include "support/zeltest.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gmock/gmock.h>

namespace zel::test {
namespace {

using midi::test::Bytes;
using midi::test::MidiSink;
using sequences::SeqEdit;

class SeqEditJack : public ZelTest {
protected:
    zel::sound::test::JackTurn turn;  // see JackTurn
};

TEST_F(SeqEditJack, ANoteAddedThroughTheDialogIsHeardOnPortBAndSaved) {
    midi::JackMidiSystem& ports = midi::test::useJackMidi(std::shared_ptr<const Clock>(&time(), [](const Clock*) {}));
    ZEL_REQUIRE_SERVER(zel::sound::test::jackClientComes(ports), "the JACK test server");
    MidiSink sink(midi::test::uniqueName("seqedit"), 1);
    ASSERT_TRUE(sink.ok());
    midi::test::openOn(ports, midi::PortId::B, sink.port(0));

    // The fixture: a program change and a note, as a sequence file on disk,
    // read into the library as the manager reads one.
    QTemporaryDir dir;
    const QString fixture = dir.filePath("fixture.zms");
    std::vector<SeqEvent> records(sequences::kHeaderRecords);
    SeqEvent pc, note;
    pc.channel = 1, pc.eventType = sequences::kProgramChange, pc.data1 = 4, pc.byte1 = 4, pc.status = 0xC0;
    note.timeFromZero = 1000, note.secs = 1, note.channel = 1, note.eventType = sequences::kNoteOn;
    note.data1 = 60, note.byte1 = 60, note.data2 = 100, note.byte2 = 100, note.status = 0x90;
    records.insert(records.end(), {pc, note});
    ASSERT_TRUE(sequences::saveToFile("fixture.zms", fixture, records));
    std::optional<sequences::SequenceRead> read = sequences::readSequenceFile(fixture);
    ASSERT_TRUE(read);
    const int16_t k = sequences::addRead(show(), "fixture", fixture, std::move(*read));
    auto& ed = dynamic_cast<SeqEdit&>(win<ISeqEdit>());
    ed.editMIDI(k);
    auto* view = registry().get<sequences::SeqEditView>(WindowId::SeqEdit);
    ASSERT_NE(view, nullptr);

    view->toolButton(4)->trigger();  // Insert
    auto* dlg = registry().get<sequences::SeqEventDialog>(WindowId::seqDiag);
    dlg->eventCombo->setCurrentIndex(sequences::kNoteOn);
    dlg->chnCombo->setEditText("3");
    dlg->timeSec->setText("02");
    dlg->val1Combo->setEditText("64");
    dlg->val2Combo->setEditText("90");
    dlg->comment->setText("added");
    QTest::mouseClick(dlg->OK, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(ed.rowCount(), 3);

    view->testPort->setCurrentText("B");
    QTreeWidget* list = view->seqList;
    const QPoint at = list->visualItemRect(list->topLevelItem(2)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
    ASSERT_TRUE(sound::test::waitFor([&] { return sink.count(0) >= 1; }, 5000));
    EXPECT_THAT(sink.events(0), ::testing::ElementsAre(Bytes{0x92, 64, 90}));

    // The rows as the file writer takes them, written and read back.
    const QString path = dir.filePath("added.zms");
    ed.convertList();
    ASSERT_TRUE(sequences::saveToFile("added.zms", path, ed.seqSaveArray()));
    const std::optional<sequences::SequenceRead> back = sequences::readSequenceFile(path);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->records.size(), std::size_t(sequences::kHeaderRecords + 3));
    EXPECT_EQ(back->records[sequences::kFirstEvent], ed.seqSaveArray()[sequences::kFirstEvent]);  // the program, 0-based
    EXPECT_EQ(back->records[sequences::kFirstEvent].byte1, 4);
    const SeqEvent& added = back->records[sequences::kFirstEvent + 2];
    EXPECT_EQ(added.timeFromZero, 2000);
    EXPECT_EQ(added.status, 0x92);
    EXPECT_EQ(added.byte1, 64);
    EXPECT_EQ(added.byte2, 90);
    EXPECT_EQ(added.comment, "added");
    ports.port(midi::PortId::B).close();
}

}  // namespace
}  // namespace zel::test
