// The game in a browser page. main() runs the whole game as on any other host; its waits
// return to the browser's event loop through Asyncify, so the page stays responsive. After the
// end the page offers another game, which starts afresh as if the page had just been opened.

#include "platform/web/web_host.h"
#include "platform/web/web_session.h"

int main() {
  for (;;) {
    gs::WebHost host;
    if (!gs::playPageSession(host)) return 0;
    host.waitForPlayAgain();
  }
}
