#include "room/window.h"
