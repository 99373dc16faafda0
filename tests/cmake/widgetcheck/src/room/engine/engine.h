/*
 * Gives includers RoomEngine as a complete type with no members.
 */
#pragma once
struct RoomEngine {};
