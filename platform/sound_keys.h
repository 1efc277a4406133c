#pragma once
// The speaker, keyboard, clock and random generator as the game uses them, in one include. All
// the timing rules live above the host seam, so every host (and every test) runs the same rules;
// each piece has a header of its own for code that needs only that piece.

#include "platform/clock_ticks.h"      // ticks, the retrace
#include "platform/key_codes.h"        // scan codes and the keys' strings
#include "platform/key_queue.h"        // the 15-press buffer
#include "platform/random.h"           // the generator
#include "platform/service_watcher.h"  // who watches the services
