#include "app/ConvexViewerApp.h"

#include <algorithm>

void ConvexViewerApp::createScene() {
    std::copy(kExchangeXY, kExchangeXY + 16, importMatrix);
    // The sphere keeps the defaults of a new body: origin, identity, mass 1, unit inertia.
    WorldObject* object = newObject();
    if (object != nullptr) {
        addModel(object, "assets\\sphere.3ds", true);
    }
}
