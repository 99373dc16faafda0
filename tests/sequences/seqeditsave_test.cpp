// The list editor's save dialogs and its two closes: every answer to their
// questions, a save that fails or is cancelled, a file gone missing, and
// what reaches the library (the real manager) afterwards.
#include "core/lifecycle.h"
#include "core/show.h"
#include "core/win.h"
#include "sequences/library.h"
#include "sequences/seqbuilder.h"
#include "sequences/seqedit.h"
#include "sequences/seqmanager.h"
#include "sequences/sequencefile.h"
#include "support/zeltest.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <optional>

namespace zel::sequences {
namespace {

using A = MsgAnswer;
// The tests compare these with the text of the message boxes shown, character for character, so a
// change in the editor's wording has to be repeated here.
const QString kSaveNew = QStringLiteral("Do you wish to Save New Sequence?");
const QString kSaveChanges = QStringLiteral("Save changes to sequence?");
const QString kMissing = QStringLiteral("Original File missing...Resave before continuing!");
const QString kDuplicate = QStringLiteral("A Sequence with that name is already loaded into memory!");

// Drives the real editor against a temporary folder, with the prompter standing in for the user. A
// test scripts the answers first, runs a save or a close, then compares the boxes shown, the
// library's entries and the files on disk.
class SeqEditSave : public test::ZelTest {
protected:
    SeqEdit& ed() { return dynamic_cast<SeqEdit&>(win<ISeqEdit>()); }
    // Adds one note-on through the editor's own entry path: the shared edit event is filled, then
    // addEvent takes it from there. The reset to a default SeqEvent keeps fields of an earlier
    // entry out of the new row. The time is split into seconds and milliseconds, so 1500 becomes
    // secs 1 and ms 500; minutes are not filled in, so keep times below 60000.
    void add(int32_t ms) {
        SeqEvent& e = ed().seqEditEvent();
        e = SeqEvent{};
        e.eventType = kNoteOn;
        e.channel = 1;
        e.data1 = 60;
        e.data2 = 100;
        e.secs = int16_t(ms / 1000);
        e.ms = int16_t(ms % 1000);
        ed().addEvent();
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // A sequence file of `events` note-ons, read into the library; its position.
    int16_t libraryFile(const QString& name, int events) {
        std::vector<test::Ev> evs;
        for (int i = 0; i < events; ++i) evs.push_back({i * 1000, 0x90, 60, 100});
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeSequenceFile(test::records(evs)));
        // Closing flushes the buffered bytes to disk; openSequence reads the file by its path and
        // would otherwise find it incomplete.
        f.close();
        EXPECT_TRUE(win<IseqManager>().openSequence(path(name), name));
        // The sequence just opened is the last in library order, so the back of the list is its
        // position. The list must not be empty here.
        return libraryOrder(show()).back();
    }
    // The stored list starts with kHeaderRecords records that are not events, so they are
    // subtracted: a file of two note-ons gives 2. An entry that is no longer there gives -1, which
    // keeps it apart from an empty sequence at 0.
    int eventsOf(int16_t k) const {
        const auto* e = sequenceEvents(show(), k);
        return e ? int(e->size()) - kHeaderRecords : -1;
    }
    QStringList boxTexts() const {
        QStringList out;
        // prompter() is not const, hence the cast; the records are only read.
        for (const PromptRecord& r : const_cast<SeqEditSave*>(this)->prompter().boxes()) out << r.text;
        return out;
    }
    // Scripts the next step and forgets the boxes and dialogs recorded so far, so boxTexts()
    // afterwards shows only what that step raised. Call it after the setup and right before the
    // action under test. One file answer is always queued, and an empty optional stands for a
    // cancelled dialog.
    void answer(std::initializer_list<A> msgs, std::optional<QString> file = std::nullopt) {
        prompter().clear();
        prompter().msgAnswers = msgs;
        prompter().textAnswers = {file};
    }
    bool open() { return ed().editorMode() != kEditorNone; }

    QTemporaryDir dir;
};

// A new recording: the first question, then the save and the hand-over.
TEST_F(SeqEditSave, TheCloseOfANewRecordingFollowsItsAnswers) {
    // Stays loaded through all the cases, so the last one, which saves under the same title, meets
    // a duplicate.
    libraryFile("dup.zms", 1);
    const QString saveFailed = kSaveFailedText;
    struct Case {
        const char* what;
        int rows;
        std::initializer_list<A> answers;
        std::optional<QString> file;
        bool closes;
        QStringList boxes;
        QString loaded;  // the title the library gained, if any
    } const cases[] = {
        {"an empty list asks nothing", 0, {}, std::nullopt, true, {}, {}},
        {"No discards it", 1, {A::No}, std::nullopt, true, {kSaveNew}, {}},
        {"Cancel keeps the editor open", 1, {A::Cancel}, std::nullopt, false, {kSaveNew}, {}},
        {"Yes saves and loads it", 1, {A::Yes}, path("new.zms"), true, {kSaveNew}, "new.zms"},
        {"a cancelled dialog keeps the list", 1, {A::Yes}, std::nullopt, false, {kSaveNew}, {}},
        {"a failed save keeps the list", 1, {A::Yes}, dir.path() + "/gone/x.zms", false, {kSaveNew, saveFailed}, {}},
        {"a title already loaded is refused, the editor closes", 1, {A::Yes}, path("dup.zms"), true,
         {kSaveNew, kDuplicate}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case that refuses to close leaves the editor open with its row. Starting a new
        // recording must drop that row: the failed save runs right after the cancelled dialog and
        // still expects exactly one row.
        ed().loadWindow();
        ed().recMIDI();
        for (int i = 0; i < c.rows; ++i) add(i * 500);
        // Counted afresh for each case, because a sequence loaded by an earlier one stays in the
        // library: new.zms raises the count from 1 to 2, and the cases after it start from 2.
        const std::size_t before = libraryOrder(show()).size();
        answer(c.answers, c.file);
        EXPECT_EQ(ed().closeRequest(), c.closes);
        EXPECT_EQ(open(), !c.closes);
        EXPECT_EQ(boxTexts(), c.boxes);
        EXPECT_EQ(libraryOrder(show()).size(), before + (c.loaded.isEmpty() ? 0 : 1));
        // A newly loaded sequence comes last in library order, so its title is read from the back.
        if (!c.loaded.isEmpty()) { EXPECT_EQ(show().seqDirectory[libraryOrder(show()).back()].title, c.loaded); }
        if (!c.closes) { EXPECT_EQ(ed().rowCount(), c.rows); }
    }
}

// A recording saved once and changed after: "Save Changes to <title>?".
TEST_F(SeqEditSave, AChangedSavedRecordingAsksToSaveItsChanges) {
    struct Case {
        const char* what;
        std::initializer_list<A> answers;
        bool removeFile;
        std::optional<QString> file;
        bool closes;
        int loadedEvents;  // -1: nothing loaded
        QStringList boxes;
    } const cases[] = {
        {"No closes without loading", {A::No}, false, std::nullopt, true, -1, {"Save Changes to r0.zms?"}},
        {"Cancel keeps it open", {A::Cancel}, false, std::nullopt, false, -1, {"Save Changes to r1.zms?"}},
        {"Yes rewrites its file and loads it", {A::Yes}, false, std::nullopt, true, 2, {"Save Changes to r2.zms?"}},
        {"Yes with its file gone asks for a new one", {A::Yes}, true, path("again.zms"), true, 2,
         {"Save Changes to r3.zms?", "File missing"}},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("r%1.zms").arg(i++);
        ed().loadWindow();
        ed().recMIDI();
        add(0);
        // The first save needs a file name but no message answers. It gives the recording a title
        // and a path, which makes the later close ask about changes instead of about a new
        // sequence.
        answer({}, path(name));
        ed().saveSeq();
        ASSERT_EQ(ed().state().seqTitle, name);
        EXPECT_FALSE(ed().state().seqChanged);
        // The second row raises the changed flag again after the save has cleared it. It also
        // tells the versions apart: the file holds one event from the first save and two once the
        // close has rewritten it.
        add(1000);
        if (c.removeFile) QFile::remove(path(name));
        // Scripted again after the first save, so that the boxes compared below come from the
        // close alone.
        answer(c.answers, c.file);
        EXPECT_EQ(ed().closeRequest(), c.closes);
        EXPECT_EQ(boxTexts(), c.boxes);
        // The library title is the file name of wherever the recording ended up: again.zms when a
        // new file was chosen, otherwise the name of the first save. For No and Cancel that name
        // must be absent from the library.
        const QString title = c.file ? QFileInfo(*c.file).fileName() : name;
        EXPECT_EQ(titleInLibrary(show(), title), c.loadedEvents >= 0);
        if (c.loadedEvents >= 0) { EXPECT_EQ(eventsOf(libraryOrder(show()).back()), c.loadedEvents); }
    }
}

// An edited library sequence: the question, a missing file, and the
// library's entry afterwards.
TEST_F(SeqEditSave, TheCloseOfAnEditedSequenceFollowsItsAnswers) {
    // A second folder, so that saving a gone file there changes the entry's path and not just its
    // name.
    QTemporaryDir elsewhere;
    const QString taken = path("taken.zms");
    // Creates an empty file, enough to raise the overwrite question when it is chosen. The
    // temporary QFile closes it at the end of the statement.
    QFile(taken).open(QIODevice::WriteOnly);
    const QString reloadFailed = QStringLiteral(
        "An error has occurred!\r\nModule: SeqEdit reloadSeqMan\r\nError: Unable to reload into Sequence Memory "
        "Space. Check destination Media.");
    // What happens to the sequence between opening it and closing the editor. The last two also
    // add a row, so the close has a change to ask about before it runs into the missing file or
    // entry.
    enum Setup { Unchanged, Changed, ChangedFileGone, ChangedEntryGone };
    struct Case {
        const char* what;
        Setup setup;
        std::initializer_list<A> answers;
        std::optional<QString> file;
        bool closes;
        int events;  // the entry's events afterwards
        QStringList boxes;
    } const cases[] = {
        {"unchanged asks nothing", Unchanged, {}, std::nullopt, true, 1, {}},
        {"No keeps the library's version", Changed, {A::No}, std::nullopt, true, 1, {kSaveChanges}},
        {"Cancel keeps the editor open", Changed, {A::Cancel}, std::nullopt, false, 1, {kSaveChanges}},
        {"Yes rewrites the file and re-reads the entry", Changed, {A::Yes}, std::nullopt, true, 2, {kSaveChanges}},
        {"a gone file is saved where chosen, then re-read", ChangedFileGone, {A::Yes, A::OK},
         elsewhere.path() + "/e4.zms", true, 2, {kSaveChanges, kMissing}},
        {"a gone file: No to replacing another keeps the editor open", ChangedFileGone, {A::Yes, A::OK, A::No}, taken,
         false, 1, {kSaveChanges, kMissing, "File already exisits. Overwrite?"}},
        {"a gone file: a cancelled dialog keeps the editor open", ChangedFileGone, {A::Yes, A::OK}, std::nullopt,
         false, 1, {kSaveChanges, kMissing}},
        {"an entry removed meanwhile cannot be re-read", ChangedEntryGone, {A::Yes}, std::nullopt, true, -1,
         {kSaveChanges, reloadFailed}},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("e%1.zms").arg(i++);
        const int16_t k = libraryFile(name, 1);
        ed().loadWindow();
        ed().editMIDI(k);
        ASSERT_EQ(ed().editorMode(), kEditorEdit);
        if (c.setup != Unchanged) add(5000);
        if (c.setup == ChangedFileGone) QFile::remove(path(name));
        // The editor still holds position k after the entry is gone. The file can be rewritten but
        // not read back, so the close reports the error and still goes through.
        if (c.setup == ChangedEntryGone) removeSequence(show(), k);
        answer(c.answers, c.file);
        EXPECT_EQ(ed().closeRequest(), c.closes);
        EXPECT_EQ(open(), !c.closes);
        EXPECT_EQ(boxTexts(), c.boxes);
        // The library's copy changes only when the close re-reads it: 1 event from the file plus
        // the added row gives 2, while No, Cancel and an abandoned save leave 1.
        EXPECT_EQ(eventsOf(k), c.events);
        // After a save to another file the entry must point to that file, or later reads would go
        // to the one that is gone.
        if (c.file && c.closes) { EXPECT_EQ(show().seqDirectory[std::size_t(k)].path, *c.file); }
        // Selects the case with a chosen file and no overwrite question. Its last prompt must be
        // the save dialog itself, so nothing more is asked once a new name is picked.
        if (c.setup == ChangedFileGone && c.answers.size() == 2 && c.file) {
            EXPECT_EQ(prompter().records.back().kind, "save");
        }
    }
}

// The program ends with no one to ask: a changed sequence goes to a copy of
// its own (beside its file, in the program's folder for one never saved),
// its file as it was, and nothing is asked; nothing changed, nothing kept.
TEST_F(SeqEditSave, AChangedSequenceIsKeptInACopyOfItsOwnWhenNoOneCanBeAsked) {
    const QString folderBefore = programFolder();
    // programFolder() returns a reference, so this redirects the setting itself, and the old value
    // is put back at the end. The test does not create the data folder, so finding a copy in it
    // also shows that the folder gets made.
    programFolder() = path("data");
    enum Setup { NewRecording, EmptyRecording, EditedEntry, UnchangedEntry };
    struct Case {
        const char* what;
        Setup setup;
        QString folder;  // where the copy goes; empty: no copy
        int events;      // the copy's events
    } const cases[] = {
        {"a new recording never saved", NewRecording, path("data"), 2},
        {"a new recording with no rows", EmptyRecording, {}, 0},
        {"a changed library sequence", EditedEntry, dir.path(), 2},
        {"an unchanged library sequence", UnchangedEntry, {}, 0},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("k%1.zms").arg(i++);
        ed().loadWindow();
        if (c.setup == NewRecording || c.setup == EmptyRecording) {
            ed().recMIDI();
        } else {
            ed().editMIDI(libraryFile(name, 1));
        }
        // Both changed setups end with two events: the new recording gets rows at 0 and 1000 ms,
        // the library sequence has one from its file and gains the one at 1000 ms.
        if (c.setup == NewRecording) add(0);
        if (c.setup == NewRecording || c.setup == EditedEntry) add(1000);
        QFile original(path(name));
        // A new recording has no file of this name, so its bytes are empty here and must be empty
        // again afterwards: the rows may not be written under that name.
        const QByteArray originalBytes = original.open(QIODevice::ReadOnly) ? original.readAll() : QByteArray();
        original.close();
        prompter().clear();
        const QString copy = ed().keepChangedSequence();
        EXPECT_TRUE(prompter().boxes().empty());
        if (c.folder.isEmpty()) {
            EXPECT_TRUE(copy.isEmpty());
        } else {
            ASSERT_FALSE(copy.isEmpty());
            EXPECT_EQ(QFileInfo(copy).absolutePath(), QDir(c.folder).absolutePath());
            EXPECT_TRUE(copy.endsWith(".zms"));
            // A copy beside the original shares its folder, so it needs a name of its own to leave
            // the original untouched.
            EXPECT_NE(copy, path(name));
            QFile f(copy);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const auto records = decodeSequenceFile(f.readAll());
            ASSERT_TRUE(records.has_value());
            EXPECT_EQ(int(records->size()) - kHeaderRecords, c.events);
        }
        QFile after(path(name));
        EXPECT_EQ(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), originalBytes);
        // Unloaded directly and not through closeRequest, which would ask about the changed list.
        ed().unloadWindow();
    }
    programFolder() = folderBefore;
}

// A save with the editor's Save button is handed over on close even when
// nothing changed after it: re-read under its own name, added under another.
TEST_F(SeqEditSave, ASaveBeforeAnUnchangedCloseReachesTheLibrary) {
    const int16_t k = libraryFile("mine.zms", 1);
    ed().editMIDI(k);
    add(2000);
    answer({}, path("mine.zms"));
    ed().saveSeq();
    EXPECT_EQ(prompter().records.back().title, "Save MIDI Sequence");
    // Clears the records of the save dialog, so the check below covers the close alone. With no
    // answers scripted, the close must manage without asking.
    answer({});
    EXPECT_TRUE(ed().closeRequest());
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_EQ(eventsOf(k), 2);

    ed().loadWindow();
    ed().editMIDI(k);
    add(3000);
    answer({}, path("copy.zms"));
    ed().saveSeq();
    EXPECT_TRUE(ed().closeRequest());
    EXPECT_EQ(eventsOf(k), 2);  // the edited entry stays as it was
    ASSERT_TRUE(titleInLibrary(show(), "copy.zms"));
    // The copy holds the two events re-read by the first close plus the one added at 3000 ms; the
    // edited entry still has two.
    EXPECT_EQ(eventsOf(libraryOrder(show()).back()), 3);
}

// A name typed without an extension is saved with ".zms", so the manager's
// Open dialog lists it; a name with an extension of its own keeps it.
TEST_F(SeqEditSave, ANameTypedWithoutAnExtensionIsSavedWithZms) {
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {{"song", "song.zms"}, {"song.zms", "song.zms"}, {"take.v2", "take.v2"}};
    // An extension is whatever follows the last dot: "song" has none and gains ".zms", while
    // "take.v2" already has one and is left alone. Path and title in the editor's state must
    // follow the name really used, since a later close works from them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ed().loadWindow();
        ed().recMIDI();
        add(1000);
        answer({}, path(c.typed));
        ed().saveSeq();
        EXPECT_TRUE(QFile::exists(path(c.saved)));
        EXPECT_EQ(ed().state().seqPath, path(c.saved));
        EXPECT_EQ(ed().state().seqTitle, QString(c.saved));
        if (QString(c.typed) != c.saved) {
            // The name as typed must not be left behind as a second file.
            EXPECT_FALSE(QFile::exists(path(c.typed)));
        }
        ed().state().seqChanged = false;
        ed().exitEditor();
    }
}

// Both ways of saving must stop at the message before they ask for a file. The prompter records
// boxes and dialogs in one list, so two records for two boxes leave no room for a dialog.
TEST_F(SeqEditSave, AnEmptyListHasNothingToSave) {
    ed().loadWindow();
    ed().recMIDI();
    ed().saveSeq();
    ed().saveMissingSeq("x.zms");
    EXPECT_EQ(boxTexts(), (QStringList{"Nothing to Save!", "Nothing to Save!"}));
    EXPECT_EQ(prompter().records.size(), 2u);  // no dialog opened
    EXPECT_TRUE(ed().ZMSfilemissing(path("none.zms")));
    EXPECT_TRUE(ed().ZMSfilemissing(QString()));
    EXPECT_TRUE(ed().ZMSfilemissing(dir.path()));  // a folder is no sequence file
}

}  // namespace
}  // namespace zel::sequences
