// Every kind of field whose text the show stores names, in a note under it,
// the typed characters the show file cannot keep.
#include "core/showtextnotice.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

using namespace zel;

namespace {

void typeText(QWidget* w, const QString& text) {
    for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

TEST(ShowTextNoticeTest, EachKindOfFieldNamesWhatTheShowCannotKeep) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* line = new QLineEdit(&form);
    auto* notes = new QPlainTextEdit(&form);
    auto* list = new QComboBox(&form);
    list->setEditable(true);
    auto* tree = new QTreeWidget(&form);
    auto* item = new QTreeWidgetItem(tree, QStringList{QStringLiteral("Snapshot 1")});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    auto* elsewhere = new QLineEdit(&form);
    for (QWidget* w : std::initializer_list<QWidget*>{line, notes, list, tree, elsewhere}) layout->addWidget(w);
    ShowTextNotice::watch(line);
    ShowTextNotice::watch(notes);
    ShowTextNotice::watch(list);
    ShowTextNotice::watchEditors(tree);
    form.show();
    QApplication::setActiveWindow(&form);

    const auto treeEditor = [&]() -> QWidget* {
        tree->editItem(item, 0);
        return tree->findChild<QLineEdit*>();
    };
    const struct {
        const char* kind;
        std::function<QWidget*()> field;          // where keys go; the notice's field
        std::function<void(const QString&)> put;  // the program puts a text in (the editor goes with its focus)
    } fields[] = {{"line", [&] { return line; }, [&](const QString& t) { line->setText(t); }},
                  {"plain text", [&] { return notes; }, [&](const QString& t) { notes->setPlainText(t); }},
                  {"editable list", [&] { return list->lineEdit(); }, [&](const QString& t) { list->setEditText(t); }},
                  {"list item editor", treeEditor, {}}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.kind);
        QWidget* field = f.field();
        ASSERT_NE(field, nullptr);
        QWidget* owner = field == list->lineEdit() ? static_cast<QWidget*>(list) : field;
        field->setFocus();
        typeText(field, QStringLiteral("Ærø café "));
        EXPECT_EQ(ShowTextNotice::shownFor(owner), nullptr);
        typeText(field, QStringLiteral("Ωmega"));
        QLabel* note = ShowTextNotice::shownFor(owner);
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().contains(QStringLiteral("Ω"))) << note->text().toStdString();
        EXPECT_FALSE(note->isWindow());
        EXPECT_EQ(QApplication::focusWidget(), owner);
        EXPECT_EQ(note->focusPolicy(), Qt::NoFocus);
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_NE(ShowTextNotice::shownFor(owner), nullptr) << "Ω is still in the text";
        for (int i = 0; i < 4; ++i) QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(ShowTextNotice::shownFor(owner), nullptr) << "nothing left to name";
        // Every text that gains the character is named, however often the
        // field named it before.
        typeText(field, QStringLiteral("Ω"));
        EXPECT_NE(ShowTextNotice::shownFor(owner), nullptr) << "typed again";
        if (!f.put) continue;
        // The program's text (another cue's notes, as the notepad shows
        // them) raises no note, and typing into it does.
        elsewhere->setFocus();
        f.put(QStringLiteral("Ωmega"));
        EXPECT_EQ(ShowTextNotice::shownFor(owner), nullptr);
        f.put(QStringLiteral("Blackout "));
        field->setFocus();
        typeText(field, QStringLiteral("Ω"));
        EXPECT_NE(ShowTextNotice::shownFor(owner), nullptr) << "typed into another text";
        elsewhere->setFocus();
    }
}

// Every visible widget of `form`'s window that the note's rectangle meets,
// but the note, what it holds and what holds it.
QStringList controlsUnder(QWidget* form, QLabel* note) {
    QWidget* top = form->window();
    const QRect at(note->mapTo(top, QPoint(0, 0)), note->size());
    QStringList met;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (w == note || note->isAncestorOf(w) || w->isAncestorOf(note) || !w->isVisible() || w->window() != top)
            continue;
        if (QRect(w->mapTo(top, QPoint(0, 0)), w->size()).intersects(at))
            met << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    }
    return met;
}

QPushButton* button(QWidget* parent, const char* name) {
    auto* b = new QPushButton(QString::fromLatin1(name), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A watched text box that fills `window`, as the notepad's does.
QWidget* fillWithTextBox(QWidget* window) {
    auto* inner = new QVBoxLayout(window);
    inner->setContentsMargins(0, 0, 0, 0);
    auto* notes = new QPlainTextEdit(window);
    ShowTextNotice::watch(notes);
    inner->addWidget(notes);
    return notes;
}

// Wherever its field lies, however its window is laid out, the note covers
// no control and a click where it lies reaches the window under it, not the
// note and not a control; the window is its own size again once it goes.
TEST(ShowTextNoticeTest, TheNoteCoversNoControlAndTakesNoClick) {
    struct Built {
        QWidget* field;   // where keys go, watched
        QWidget* window;  // the window the field is in: a form, or one in a work area
    };
    const struct {
        const char* kind;
        std::function<Built(QWidget* top)> build;
    } forms[] = {
        {"fixed form, buttons under and beside the field",
         [](QWidget* top) {
             auto* line = new QLineEdit(top);
             line->setGeometry(8, 8, 270, 24);
             ShowTextNotice::watch(line);
             button(top, "Colour")->setGeometry(8, 34, 40, 26);
             button(top, "Cancel")->setGeometry(140, 34, 64, 26);
             button(top, "OK")->setGeometry(214, 34, 64, 26);
             button(top, "Side")->setGeometry(280, 8, 40, 52);
             top->setFixedSize(324, 64);
             return Built{line, top};
         }},
        {"laid out form, a list under the field",
         [](QWidget* top) {
             auto* layout = new QVBoxLayout(top);
             auto* line = new QLineEdit(top);
             ShowTextNotice::watch(line);
             layout->addWidget(line);
             layout->addWidget(new QTreeWidget(top), 1);
             layout->addWidget(button(top, "OK"));
             top->resize(300, 240);
             return Built{line, top};
         }},
        {"text box that fills a window in a work area",
         [](QWidget* top) {
             auto* layout = new QVBoxLayout(top);
             auto* area = new QMdiArea(top);
             layout->addWidget(area);
             auto* window = new QWidget;
             QWidget* notes = fillWithTextBox(window);
             area->addSubWindow(window)->resize(260, 140);
             top->resize(400, 300);
             return Built{notes, window};
         }},
        {"editor of a list item",
         [](QWidget* top) {
             auto* layout = new QVBoxLayout(top);
             auto* tree = new QTreeWidget(top);
             auto* item = new QTreeWidgetItem(tree, QStringList{QStringLiteral("Snapshot 1")});
             item->setFlags(item->flags() | Qt::ItemIsEditable);
             ShowTextNotice::watchEditors(tree);
             layout->addWidget(tree);
             layout->addWidget(button(top, "Done"));
             top->resize(300, 200);
             top->show();
             tree->editItem(item, 0);
             return Built{tree->findChild<QLineEdit*>(), top};
         }},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.kind);
        QWidget top;
        const Built built = f.build(&top);
        QWidget* field = built.field;
        ASSERT_NE(field, nullptr);
        top.show();
        QApplication::setActiveWindow(&top);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
        QWidget* frame = built.window->isWindow() ? built.window : built.window->parentWidget();
        const QSize before = frame->size();
        int clicks = 0;
        for (QPushButton* b : top.findChildren<QPushButton*>())
            QObject::connect(b, &QPushButton::clicked, &top, [&clicks] { ++clicks; });
        field->setFocus();
        typeText(field, QStringLiteral("Łódź cue"));
        QLabel* note = ShowTextNotice::shownFor(field);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(controlsUnder(built.window, note).join(QStringLiteral(", ")).toStdString(), "");
        EXPECT_TRUE(built.window->rect().contains(QRect(note->mapTo(built.window, QPoint(0, 0)), note->size())))
            << "the note lies inside its window";
        // Where the note lies the window itself is found, and a click there
        // leaves the typing where it was.
        const QPoint middle = note->mapToGlobal(note->rect().center());
        EXPECT_EQ(QApplication::widgetAt(middle), built.window);
        QTest::mouseClick(top.windowHandle(), Qt::LeftButton, Qt::NoModifier, top.mapFromGlobal(middle));
        EXPECT_EQ(clicks, 0);
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(ShowTextNotice::shownFor(field), note);
        field->clearFocus();
        EXPECT_EQ(ShowTextNotice::shownFor(field), nullptr);
        EXPECT_EQ(frame->size(), before);
    }
}

// The rectangle of `w` in the coordinates of its work area: the MDI area's
// viewport for a window in it, the screen for a window of its own.
QRect inArea(const QWidget* w, const QWidget* viewport) {
    const QPoint at = viewport ? w->mapTo(viewport, QPoint(0, 0)) : w->mapToGlobal(QPoint(0, 0));
    return QRect(at, w->size());
}

// A window at the bottom of its work area that grows a strip for the note
// keeps the strip, and the note, inside the area; once the note goes, the
// window is its own size again, where it was.
TEST(ShowTextNoticeTest, TheNoteOfAWindowAtTheBottomOfItsWorkAreaStaysInTheArea) {
    // A fixed form whose field has buttons under and above it: the note goes
    // into a strip.
    const auto fixedForm = [](QWidget* form) {
        button(form, "Above")->setGeometry(8, 2, 270, 20);
        auto* line = new QLineEdit(form);
        line->setGeometry(8, 24, 270, 24);
        ShowTextNotice::watch(line);
        button(form, "Cancel")->setGeometry(8, 50, 130, 26);
        button(form, "OK")->setGeometry(148, 50, 130, 26);
        form->setFixedSize(286, 80);
        return line;
    };
    const struct {
        const char* kind;
        bool inWorkArea;  // else a window of its own on the screen
        std::function<QWidget*(QWidget* form)> build;  // the field
    } windows[] = {
        {"text box that fills a window in a work area", true,
         [](QWidget* form) {
             QWidget* notes = fillWithTextBox(form);
             form->resize(260, 140);
             return notes;
         }},
        {"fixed-size window in a work area", true, fixedForm},
        {"fixed-size window of its own", false, fixedForm},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.kind);
        QWidget top;
        auto* layout = new QVBoxLayout(&top);
        auto* area = new QMdiArea(&top);
        auto* other = new QLineEdit(&top);
        layout->addWidget(area);
        layout->addWidget(other);
        top.resize(500, 400);
        top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
        QWidget* viewport = w.inWorkArea ? area->viewport() : nullptr;
        auto* form = new QWidget;
        QWidget* field = w.build(form);
        QWidget* frame = form;
        QRect workArea;
        if (w.inWorkArea) {
            frame = area->addSubWindow(form);
            frame->show();
            workArea = viewport->rect();
            frame->move(20, workArea.bottom() + 1 - frame->height());
        } else {
            form->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
            workArea = form->screen()->availableGeometry();
            form->move(workArea.left() + 20, workArea.bottom() + 1 - form->frameGeometry().height());
        }
        QWidget* window = frame->window();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        const QRect before = w.inWorkArea ? frame->geometry() : frame->frameGeometry();
        ASSERT_EQ(before.bottom(), workArea.bottom());
        field->setFocus();
        typeText(field, QStringLiteral("Łódź"));
        QLabel* note = ShowTextNotice::shownFor(field);
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible());
        EXPECT_TRUE(workArea.contains(inArea(note, viewport)))
            << "the note at " << inArea(note, viewport).y() << "+" << note->height() << ", the area's bottom at "
            << workArea.bottom();
        const QRect grown = w.inWorkArea ? frame->geometry() : frame->frameGeometry();
        EXPECT_TRUE(workArea.contains(grown)) << "the window lies inside its work area";
        EXPECT_EQ(QApplication::focusWidget(), field);
        // Typing on moves nothing more.
        typeText(field, QStringLiteral(" cue"));
        EXPECT_EQ(w.inWorkArea ? frame->geometry() : frame->frameGeometry(), grown);
        other->activateWindow();
        other->setFocus();
        field->clearFocus();
        EXPECT_EQ(ShowTextNotice::shownFor(field), nullptr);
        EXPECT_EQ(w.inWorkArea ? frame->geometry() : frame->frameGeometry(), before);
        if (!w.inWorkArea) delete form;
    }
}

}  // namespace
