// The game in a browser page. main() runs the whole game as on any other host; its waits
// return to the browser's event loop through Asyncify, so the page stays responsive.

#include "app/game_flow.h"
#include "platform/web/web_host.h"

int main() {
  gs::WebHost host;
  gs::Services dos(host);
  gs::gameFlow(dos);
  return 0;
}
