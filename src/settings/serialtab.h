#pragma once
// The Serial tab's rules: its lists, the Enabled box and the Port list that
// act on the live ports at once, and what OK does with the four frames.

#include "core/records.h"

#include <QStringList>
#include <array>

namespace zel::settingsdlg {

using CommFrames = std::array<CommPortConfig, 4>;

QStringList serialBauds();       // "300" .. "115200"
QStringList serialParities();    // "None", "Odd", "Even", "Mark", "Space"
QStringList serialHandshakes();  // "None", "RTS", "RTSXonXoff", "XonXoff"
QStringList serialDataBits();    // "5" .. "8"
QStringList serialStopBits();    // "1", "2"
QStringList serialPortNumbers(); // "1" .. "8"

// Enabled of frame `slot` ticked (test-opens the frame's port with its
// settings) or cleared (closes it). True when the port is open after it;
// a tick that could not open shows the tab's box and gives false, and the
// caller clears the box, which closes the port again.
bool commEnabledClicked(const CommPortConfig& frame, int slot, bool ticked);
// Another port number chosen in frame `slot`: the slot's port closes.
void commPortChosen(int slot);
// OK: every slot's port closed, the frames written into the slot table
// (each slot's open flag kept), the enabled slots opened, the serial
// window's port list renamed.
void applySerialTab(const CommFrames& frames);

}  // namespace zel::settingsdlg
