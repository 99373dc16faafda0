// Every kind of field whose text the show stores names, in a note under it,
// the typed characters the show file cannot keep.
#include "core/showtextnotice.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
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
    for (QWidget* w : std::initializer_list<QWidget*>{line, notes, list, tree}) layout->addWidget(w);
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
        std::function<QWidget*()> field;  // where keys go; the notice's field
    } fields[] = {{"line", [&] { return line; }},
                  {"plain text", [&] { return notes; }},
                  {"editable list", [&] { return list->lineEdit(); }},
                  {"list item editor", treeEditor}};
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
        EXPECT_FALSE(note->isActiveWindow());
        EXPECT_EQ(note->focusPolicy(), Qt::NoFocus);
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_NE(ShowTextNotice::shownFor(owner), nullptr) << "Ω is still in the text";
        for (int i = 0; i < 4; ++i) QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(ShowTextNotice::shownFor(owner), nullptr) << "nothing left to name";
    }
}

}  // namespace
