// Controls laid out for one font grow to fit the text of the font
// they have, and what stands beside them moves along.
#include "core/fittext.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace zel;

namespace {

TEST(GrowToFitTextTest, TextControlsGrowAndTheirRowAndFormMakeRoom) {
    QWidget form;
    form.setFixedSize(300, 120);
    auto* label = new QLabel("Starting Cue Number:", &form);
    label->setGeometry(8, 8, 40, 19);  // far too narrow for its text
    auto* edit = new QLineEdit("1.00", &form);
    edit->setGeometry(48, 8, 65, 19);
    auto* below = new QLineEdit(&form);  // another row, the edit's column: stays under it
    below->setGeometry(48, 32, 65, 19);
    auto* belowRight = new QLabel("x", &form);  // right of it in its row: moves along
    belowRight->setGeometry(120, 32, 20, 19);
    auto* left = new QLabel("y", &form);  // left of it, in a column that did not move: stays
    left->setGeometry(8, 32, 30, 19);
    auto* frame = new QGroupBox(&form);
    frame->setGeometry(8, 60, 100, 50);
    auto* option = new QRadioButton("Start at Selected Cue", frame);
    option->setGeometry(4, 20, 30, 17);
    auto* ok = new QPushButton("OK", &form);  // fits already: untouched
    ok->setGeometry(200, 60, 65, 25);

    growToFitText(&form);

    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_GE(edit->x(), label->geometry().right());
    EXPECT_EQ(edit->width(), 65);
    EXPECT_EQ(below->geometry(), QRect(edit->x(), 32, 65, 19));
    EXPECT_EQ(belowRight->x(), 120 + edit->x() - 48);
    EXPECT_EQ(left->geometry(), QRect(8, 32, 30, 19));
    EXPECT_GE(option->width(), option->sizeHint().width());
    EXPECT_GE(frame->width(), option->geometry().right() + 1);
    EXPECT_GE(ok->x(), frame->geometry().right());
    EXPECT_EQ(ok->size(), QSize(65, 25));
    EXPECT_GT(form.width(), ok->geometry().right());
    EXPECT_EQ(form.minimumWidth(), form.maximumWidth());
    EXPECT_EQ(form.height(), 120);
}

}  // namespace
