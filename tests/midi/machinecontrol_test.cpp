// The Machine Control window over the output ports on the recording backend:
// each button sends its transport command.

#include "midi/machinecontrol.h"
#include "midi/midiwire.h"

#include <QAbstractButton>
#include <gmock/gmock.h>

namespace zel::test {
namespace {

TEST_F(MidiOutTest, EachMachineControlButtonSendsItsTransportCommand) {
    openPorts(2, 0);
    auto* window = reg().get<machineControl>(WindowId::machineControl);
    ASSERT_NE(window, nullptr);
    const struct {
        QAbstractButton* button;
        std::uint8_t command;
    } cases[] = {{window->mmcRec, 6}, {window->mmcRwd, 5}, {window->mmcFwd, 4}, {window->mmcStop, 1},
                 {window->mmcPlay, 2}};
    for (const auto& c : cases) {
        midi().clear();
        c.button->click();
        EXPECT_THAT(midi().wire(), ::testing::ElementsAre(std::pair{PortId::A, mmc(c.command).front()}))
            << c.button->objectName().toStdString();
    }
}

}  // namespace
}  // namespace zel::test
