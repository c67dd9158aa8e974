// The lighting rig, set afresh every frame under the view transform.
#pragma once

void setupLights();
