#pragma once

namespace zel {

class WindowRegistry;

// External triggers, serial and network: each part registers its windows,
// components and menu items here.
void registerControl(WindowRegistry& reg);

// The network link and its messaging window.
void registerNetwork(WindowRegistry& reg);

// The serial engine as the serial window's component, the Serial Control
// window as its view, and its menu item.
void registerSerial(WindowRegistry& reg);

// The button box engine as the joystick's component (it has no window).
void registerButtonBox(WindowRegistry& reg);

}  // namespace zel

namespace zel {

// The trigger-list engine as the External Trigger Lists window's
// component, the window as its view, and its menu item.
void registerExtTrig(WindowRegistry& reg);

}  // namespace zel
