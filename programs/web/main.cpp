// The game in a browser page. main() runs the whole game as on any other host; its waits
// return to the browser's event loop through Asyncify, so the page stays responsive. After the
// end the page offers another game, which starts afresh as if the page had just been opened.

#include <emscripten/emscripten.h>

#include <array>
#include <cstddef>

#include "hostkit/view_layout.h"
#include "hosts/web/web_host.h"
#include "programs/web/web_session.h"

// Where the page puts the picture in a box of the given device pixels: the window's layout, one
// field of it a call (x, y, width, height, then the two whole-number factors), with the
// player's look (scaling 0 sharp, 1 integer, 2 smooth; aspect 0 4:3, 1 square).
extern "C" EMSCRIPTEN_KEEPALIVE int gs_layout_view(int width, int height, int field, int scaling,
                                                   int aspect) {
  gs::ViewLook look;
  if (scaling >= 0 && scaling <= 2) look.scaling = static_cast<gs::Scaling>(scaling);
  if (aspect == 1) look.aspect = gs::Aspect::Square;
  const gs::ViewLayout v = gs::layoutView(width, height, 16384, look);
  const std::array<int, 6> fields = {v.picture.x,      v.picture.y, v.picture.width,
                                     v.picture.height, v.scaleX,    v.scaleY};
  return field >= 0 && field < 6 ? fields[static_cast<std::size_t>(field)] : 0;
}

int main() {
  for (;;) {
    gs::WebHost host;
    if (!gs::playPageSession(host)) return 0;
    host.waitForPlayAgain();
  }
}
