// WorldMeasures: figures of the world's state for people watching the engine work (the live
// graphs), read from the bodies and the live contacts as they stand after a step. They only
// read: the step never calls them, and they cost nothing unless asked for.
#pragma once

class World;

/// Total kinetic energy of the bodies that are not fixed: the sum of 1/2 m v.v + 1/2 w.(I w)
/// over their committed velocities, with the inertia turned into the world frame by the
/// committed orientation (J). 0 for a world at rest.
double kineticEnergy(const World& world);

/// The deepest penetration among the world's live contact constraints at the bodies' predicted
/// poses (after a committed step, the committed ones), measured as the contacts measure it:
/// along both normals, the larger (m). 0 without a contact or when no contact overlaps.
float deepestPenetration(const World& world);
