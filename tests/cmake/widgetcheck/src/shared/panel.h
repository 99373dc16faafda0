#pragma once
// A header of no library that hands the window on to whoever includes it.
#include "room/window.h"
