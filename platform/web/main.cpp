// The game in a browser page. main() runs the whole game as on any other host; its waits
// return to the browser's event loop through Asyncify, so the page stays responsive. After the
// end the page offers another game, which starts afresh as if the page had just been opened.

#include "app/game_flow.h"
#include "platform/web/web_host.h"

int main() {
  for (;;) {
    gs::WebHost host;
    // The PC's own repeat, whatever the browser's system is set to: the game feels as it did.
    gs::Services dos(host, gs::KeyRepeat{});
    gs::gameFlow(dos);
    host.waitForPlayAgain();
  }
}
