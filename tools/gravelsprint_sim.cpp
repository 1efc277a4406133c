// Placeholder: the simulator tool lands with the simulated host's tooling.
#include "app/game_flow.h"
#include "platform/sim/sim_host.h"

int main() {
  gs::SimHost host;
  gs::Services dos(host);
  gs::gameFlow(dos);
  return 0;
}
