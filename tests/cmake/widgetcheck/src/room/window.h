#pragma once
// The room's window: a file of the windows.
struct RoomWindow {};
