// Walking at a speed independent of the frame rate.
#pragma once

// World units to move this frame; renews lastTicks.
float frameStep();
// Polls the walking keys, moves the view, then applies mouse look.
void updateMovement();
